#pragma once
// The level editor's object list: every game object of the running level, folder by folder.
// The layout "GameObjectList.txt" holds the inner layer "GameObjectList" with two list boxes
// side by side: the folders (ascending, each once) and the objects of the chosen folder in the
// order of their ids, each a row "name [IID: id]" whose button carries the id in its user word.
// While the list is visible a two-second timer rebuilds the entries from the game-object
// manager; rows and their buttons are reused from one fill to the next, so a checked row stays
// checked while its text changes. Picking an object selects it in the game
// (TestImpl::SelectObject without the panels) and shows it in the browser; the game's selection
// and deselection check and clear rows through SelectObject.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

class GUIBase;
class Layer;
class ListBox;
class TextButton;

struct ObjectListEntry
{
    std::u16string name;
    std::u16string folder;
    uint32_t id = 0;
    // The entry's button in the object list box while it is shown there.
    TextButton* button = nullptr;
};

class LEGameObjectListImpl
{
public:
    static constexpr float kRefreshInterval = 2.0f;

    LEGameObjectListImpl();
    virtual ~LEGameObjectListImpl();
    LEGameObjectListImpl(const LEGameObjectListImpl&) = delete;
    LEGameObjectListImpl& operator=(const LEGameObjectListImpl&) = delete;

    // Loads the layout (hidden), finds its three widgets, sets the caption and starts the
    // refresh timer; false when the layout does not load or a widget is missing.
    bool Init();
    // Shows the layers and rebuilds entries, folders and objects.
    void Show();
    void Hide();
    // The inner layer "GameObjectList".
    Layer* GetLayer() const { return m_InnerLayer; }
    // Stops the timer, removes the layout's layer and forgets everything.
    void Shutdown();
    // Checks the row of the object (0: none) and shows its folder.
    void SelectObject(uint32_t id);
    // Checks the folder's button and lists its objects.
    void SelectFolder(const std::u16string& folder);

    // The timer's step (also Show's): entries (only while visible), folders, objects.
    void OnRefreshTimer();
    void CollectEntries();
    void FillFolders();
    void FillObjects();
    void OnFolderPicked(GUIBase* sender);
    void OnObjectPicked(GUIBase* sender);

    const std::vector<ObjectListEntry>& GetEntries() const { return m_Entries; }
    Layer* GetRootLayer() const { return m_RootLayer; }
    ListBox* GetFolderList() const { return m_FolderList; }
    ListBox* GetObjectList() const { return m_ObjectList; }
    const std::u16string& GetSelectedFolder() const { return m_SelectedFolder; }
    uint32_t GetSelectedId() const { return m_SelectedId; }

private:
    void Clear();
    void StopTimer();
    // The list box's rows hold buttons with these texts (reused or made); the rest are
    // removed. Returns the buttons in row order.
    std::vector<TextButton*> FillList(ListBox& list, const std::vector<std::u16string>& texts,
                                      bool objects);

    std::vector<ObjectListEntry> m_Entries;
    Layer* m_RootLayer = nullptr;
    Layer* m_InnerLayer = nullptr;
    ListBox* m_FolderList = nullptr;
    ListBox* m_ObjectList = nullptr;
    std::u16string m_SelectedFolder;
    uint32_t m_SelectedId = 0;
    uint32_t m_TimerId = 0;
    bool m_TimerRunning = false;
    // A fill made new rows that are not drawn over the panel yet.
    bool m_RowsMade = false;
};

TAMBER_DECLARE_SYSTEM(LEGAMEOBJECTLIST, LEGameObjectListImpl)
