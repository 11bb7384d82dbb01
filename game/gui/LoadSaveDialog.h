#pragma once
// A file chooser: a list of the files of one folder with one extension (matched without case),
// an edit box with the chosen name, a "Load" or "Save" button, a "Cancel" button and, when
// asked for, two buttons switching between level files (".krv") and save games (".sav"). It
// reports the choice with event 14 (confirm) and event 15 (cancel); its user reads the name and
// the folder. Names are narrow Windows-1252 text: a typed character without a Windows-1252 form
// is refused.
#include "game/gui/Layer.h"

#include <set>
#include <string>
#include <vector>

class EditBox;
class ListBox;

class LoadSaveDialog : public Layer
{
public:
    LoadSaveDialog(const std::u16string& name, GUIBase* parent);
    ~LoadSaveDialog() override;

    // Also moves the dialog to the end of its parent's dialogs.
    void BringToFront() override;
    bool Update() override;

    // The next update scans the folder again.
    void SetFolder(const std::string& folder);
    const std::string& GetFolder() const { return m_Folder; }
    // Kept in lower case, without the dot.
    void SetExtension(const std::string& extension);
    const std::string& GetExtension() const { return m_Extension; }
    void SetLoadMode(bool load) { m_LoadMode = load; }
    bool IsLoadMode() const { return m_LoadMode; }
    void SetShowTypeChoice(bool show) { m_ShowTypeChoice = show; }
    // The chosen name, with "." and the extension added unless it holds them already.
    std::string GetFileName() const;
    const std::set<std::string>& GetFileNames() const { return m_FileNames; }

    ListBox* GetList() const { return m_List; }
    EditBox* GetNameEdit() const { return m_NameEdit; }
    TextButton* GetConfirmButton() const { return m_Confirm; }
    TextButton* GetCancelButton() const { return m_Cancel; }
    TextButton* GetLevelTypeButton() const { return m_LevelType; }
    TextButton* GetSaveTypeButton() const { return m_SaveType; }
    const std::vector<TextButton*>& GetItems() const { return m_Items; }

    // Windows-1252 of a wide text; false (and nothing written) when a character has no
    // Windows-1252 form.
    static bool WideToNarrow(const std::u16string& text, std::string& narrow);

private:
    void Scan();
    void Fill();
    void OnItemPressed();
    void OnTypeSwitch();
    void OnNameEdited();

    std::set<std::string> m_FileNames;
    std::vector<TextButton*> m_Items;
    ListBox* m_List = nullptr;
    TextButton* m_Confirm = nullptr;
    TextButton* m_Cancel = nullptr;
    EditBox* m_NameEdit = nullptr;
    TextButton* m_LevelType = nullptr;
    TextButton* m_SaveType = nullptr;
    std::string m_Folder;
    std::string m_FileName;
    std::string m_Extension = "sav";
    bool m_LoadMode = true;
    bool m_Rescan = true;
    bool m_ShowTypeChoice = false;
};
