#pragma once
// The level editor's game-object browser: every variable of one game object as a two-column
// list (name, value) on a layer of its own built in code. A click on a value cell opens the
// edit box with the row's text; Return stores the text into the variable, the cancel button or
// a click on another value cell drops it. While the layer is visible a one-second timer reads
// the object again (new variables get their row at once). "LoadIni" reloads every object made
// from the shown object's item and folder from its object file; "SaveIni" writes the object's
// known parameters (names with a data type) back into its object file.
//
// Rows colour: blue when edited here, white for a known parameter, black for the others. Value
// cells carry their row's index in the user word; the edited row is remembered by its name.
// The object is chosen by id (SetGameObject): by the editor's object list, and by the game's
// selection (the id) and deselection (0).
#include "game/editor/BrowserValues.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <optional>
#include <string>

class EditBox;
class GUIBase;
class Layer;
class ListBox;
class Text;
class TextButton;

class LEGameObjectBrowserImpl
{
public:
    LEGameObjectBrowserImpl();
    virtual ~LEGameObjectBrowserImpl();
    LEGameObjectBrowserImpl(const LEGameObjectBrowserImpl&) = delete;
    LEGameObjectBrowserImpl& operator=(const LEGameObjectBrowserImpl&) = delete;

    // Builds the hidden layer and its widgets, binds the handlers and starts the refresh timer;
    // false as soon as a widget cannot be made (no timer then).
    bool Init();
    // Shows the layer and chooses the stored object again (nothing before Init).
    void Show();
    void Hide();
    Layer* GetLayer() const { return m_Layer; }
    // Chooses the object to show (0: none) and rebuilds the rows; while the layer is hidden it
    // only stores the id.
    void SetGameObject(uint32_t id);
    // The timer's step: caption and values of the shown object, then the list.
    void UpdateValues();
    // Writes the rows into the list box and the caption into the layer.
    void RefreshList();
    void BeginEdit();
    void EndEdit();
    // A value cell was clicked: its row becomes the edited row.
    void OnValueCellClicked(GUIBase* sender);
    // Return in the edit box: the text goes into the edited row and the object's variable.
    void OnValueEntered();
    // Reloads the definition of every object of the shown object's name and folder.
    void LoadIni();
    // Writes the shown object's known parameters into its object file.
    void SaveIni();
    // Stops the timer, removes the layer, forgets everything but the caption.
    void Shutdown();

    uint32_t GetObjectId() const { return m_ObjectId; }
    const std::u16string& GetCaption() const { return m_Caption; }
    const BrowserRows& GetRows() const { return m_Rows; }
    // The name of the edited row, if one was clicked since the object was chosen.
    const std::optional<std::u16string>& GetEditedRow() const { return m_EditedRow; }
    ListBox* GetListBox() const { return m_ListBox; }
    EditBox* GetEditBox() const { return m_EditBox; }
    Text* GetEditLabel() const { return m_EditLabel; }
    TextButton* GetLoadButton() const { return m_LoadButton; }
    TextButton* GetSaveButton() const { return m_SaveButton; }
    TextButton* GetCancelButton() const { return m_CancelButton; }
    TextButton* GetCloseButton() const { return m_CloseButton; }

private:
    void ClearWidgets();
    // The list box exists and it and all its parents are visible.
    bool IsListShown();
    BrowserRow* EditedRow();
    void EnableObjectButtons(bool enable);

    Layer* m_Layer = nullptr;
    ListBox* m_ListBox = nullptr;
    TextButton* m_LoadButton = nullptr;
    TextButton* m_SaveButton = nullptr;
    TextButton* m_CancelButton = nullptr;
    TextButton* m_CloseButton = nullptr;
    Text* m_EditLabel = nullptr;
    EditBox* m_EditBox = nullptr;
    uint32_t m_ObjectId = 0;
    std::u16string m_Caption;
    BrowserRows m_Rows;
    std::optional<std::u16string> m_EditedRow;
    uint32_t m_TimerId = 0;
    bool m_TimerRunning = false;
};

TAMBER_DECLARE_SYSTEM(LEGAMEOBJECTBROWSER, LEGameObjectBrowserImpl)
