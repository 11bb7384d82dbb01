#pragma once
// The load/save screen ("loadsavemenu.txt"): the files of one folder with one extension, in
// name order, a page of file buttons at a time; the player picks a file, types a name, deletes a
// file after a question, and for level files switches between the level folder and the save
// folder. It loads and saves nothing itself: accepting fires event 14 and cancelling event 15 on
// its root layer, and the owner reads GetCurrentFolder and GetFileNameWithExtension. Every owner
// (the main GUI, the options screen, the pin board) keeps an instance of its own.
//
// A file button remembers the full name of the file it shows, so that deleting and loading act
// on exactly the listed file, whatever its extension's letter case or its other dots.
#include "game/hud/LoadSaveScreen.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class EditBox;
class GUIBase;
class GraphicButton;
class Layer;
class Picture;
class ScrollBar;
class Text;
class TextButton;

class GUILoadSaveDialog : public LoadSaveScreen
{
public:
    GUILoadSaveDialog();
    ~GUILoadSaveDialog() override;
    GUILoadSaveDialog(const GUILoadSaveDialog&) = delete;
    GUILoadSaveDialog& operator=(const GUILoadSaveDialog&) = delete;

    // Loads the layout from its folder in the menu file index and prepares the widgets; false on
    // a missing layout or widget (the loaded layer then stays in the GUI, unused).
    bool Build() override;
    // Shows the screen in the current mode with a fresh listing; nothing before Build.
    void Open() override;
    void Close() override;
    // Load mode, level folder not chosen, no widgets, empty list and tables.
    void Reset();
    // Removes the root layer from the GUI, then Reset.
    void DestroyLayout();

    void SetFolders(const std::u16string& saveFolder, const std::u16string& levelFolder) override;
    void SetExtension(const std::u16string& extension);
    void SetExtensions(const std::u16string& saveExtension, const std::u16string& levelExtension);
    void SetLoadMode(bool load) override { m_LoadMode = load; }
    bool IsLoadMode() const override { return m_LoadMode; }
    void SetLevelFolderChosen(bool chosen) override { m_LevelFolderChosen = chosen; }
    bool IsLevelFolderChosen() const { return m_LevelFolderChosen; }
    void SetFileName(const std::u16string& name) override;
    void SetOwnerFlag(bool flag) { m_OwnerFlag = flag; }
    bool GetOwnerFlag() const { return m_OwnerFlag; }

    // The level folder when it is chosen and the level switch is on, else the save folder.
    std::u16string GetCurrentFolder() const override;
    // The picked file's full listed name while the name box still shows it; otherwise the
    // entered name, with "." and the current extension appended unless the name holds them.
    std::u16string GetFileNameWithExtension() const override;
    // A name that stays inside its folder: not empty, not "." or "..", no path separator or
    // drive colon. Accepting refuses other names.
    static bool IsPlainFileName(const std::u16string& name);
    std::u16string GetCurrentExtension() const override { return m_CurrentExtension; }
    const std::u16string& GetEnteredName() const { return m_EnteredName; }
    Layer* GetLayer() const override { return m_Layer; }
    bool IsOpen() const;

    // The listing and the widgets, for the owner and the tests.
    const std::set<std::u16string>& GetFileList() const { return m_FileList; }
    const std::vector<std::vector<TextButton*>>& GetFileButtons() const { return m_FileButtons; }
    const std::vector<std::vector<GraphicButton*>>& GetDeleteButtons() const
    {
        return m_DeleteButtons;
    }
    // The full file name a file button shows ("" for a hidden button or an unknown widget).
    std::u16string GetListedFile(const GUIBase* fileButton) const;
    GraphicButton* GetAcceptButton() const { return m_AcceptButton; }
    GraphicButton* GetCancelButton() const { return m_CancelButton; }
    GraphicButton* GetExitButton() const { return m_ExitButton; }
    GraphicButton* GetLevelSwitch() const { return m_LevelSwitch; }
    GraphicButton* GetSaveSwitch() const { return m_SaveSwitch; }
    EditBox* GetNameBox() const { return m_NameBox; }
    ScrollBar* GetScrollBar() const { return m_Scroll; }
    Text* GetCaption() const { return m_Caption; }
    Text* GetAcceptLabel() const { return m_AcceptLabel; }

    // The widgets' handlers.
    void RefreshFileList();
    void UpdateFileButtons();
    void OnFileSelected(GUIBase* sender);
    void OnNameChanged();
    void OnAccept();
    void OnCancel();
    void OnDeleteFile(GUIBase* sender);
    void OnFolderSwitch(GUIBase* sender);

private:
    // Build's look-up and preparation of the widgets; false on a missing one.
    bool FindWidgets(Layer* layer);
    void UpdateFolderSwitches();
    void UpdateAcceptButton();
    // The cell of a file or delete button by its user data; false outside the tables.
    bool CellOf(const GUIBase* sender, size_t& row, size_t& column) const;
    size_t PageSize() const;

    std::set<std::u16string> m_FileList;
    std::vector<std::vector<GraphicButton*>> m_DeleteButtons;
    std::vector<std::vector<TextButton*>> m_FileButtons;
    // The full name shown by each file button, by row and column ("" when hidden).
    std::vector<std::vector<std::u16string>> m_CellFiles;
    Layer* m_Layer = nullptr;
    Picture* m_Background = nullptr;
    GraphicButton* m_ExitButton = nullptr;
    GraphicButton* m_AcceptButton = nullptr;
    GraphicButton* m_CancelButton = nullptr;
    Text* m_AcceptLabel = nullptr;
    Text* m_CancelLabel = nullptr;
    Text* m_Caption = nullptr;
    GraphicButton* m_LevelSwitch = nullptr;
    GraphicButton* m_SaveSwitch = nullptr;
    Text* m_LevelLabel = nullptr;
    Text* m_SaveLabel = nullptr;
    EditBox* m_NameBox = nullptr;
    ScrollBar* m_Scroll = nullptr;
    std::u16string m_SaveFolder;
    std::u16string m_LevelFolder;
    std::u16string m_EnteredName;
    // The file last picked; it stands for the entered name while that is its shown name.
    std::u16string m_PickedFile;
    std::u16string m_CurrentExtension = u"sav";
    std::u16string m_SaveExtension = u"sav";
    std::u16string m_LevelExtension = u"krv";
    bool m_LoadMode = true;
    bool m_LevelFolderChosen = false;
    bool m_OwnerFlag = false;
};
