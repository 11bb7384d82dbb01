/*
 * Lists the game objects by folder in two list boxes of a loaded layout. OnRefreshTimer drives the
 * flow: CollectEntries copies the manager's objects into m_Entries, then FillFolders and
 * FillObjects turn those entries into buttons through the shared FillList. m_SelectedFolder
 * decides which entries reach the object list, and an entry holds its button's pointer while it is
 * shown there. A pick passes from the button to the game's selection, back to SelectObject for the
 * check mark, and on to the browser. Init must find the layout's widgets before Show has an
 * effect.
 */
#include "game/editor/LEGameObjectListImpl.h"

#include "game/data/Conversions.h"
#include "game/data/FileNameIndex.h"
#include "game/devtools/TestImpl.h"
#include "game/editor/LEGameObjectBrowserImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/ListBox.h"
#include "game/gui/TextButton.h"
#include "game/shell/TimerImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>

TAMBER_DEFINE_SYSTEM(LEGAMEOBJECTLIST, LEGameObjectListImpl)

namespace
{
constexpr char kLayoutFile[] = "GameObjectList.txt";
constexpr char16_t kInnerLayer[] = u"GameObjectList";
constexpr char16_t kFolderListName[] = u"GameObjectList_ListBox_Folders";
constexpr char16_t kObjectListName[] = u"GameObjectList_ListBox_Files";
// Both lists use this type; SelectObject clears the object list through UncheckRadioButtons before
// it checks a row.
constexpr uint8_t kRadioButton = 2;
// Left, vertically centred.
constexpr uint8_t kRowAlignment = 13;

uint16_t FontHeight(const TextBase& text)
{
    // GetFont fills all four variables; the rows need just the character height.
    uint16_t width = 0, height = 0;
    std::string face, folder;
    text.GetFont(width, height, face, folder);
    return height;
}

std::u16string RowText(const ObjectListEntry& entry)
{
    // An entry named "lamp" with id 12 becomes "lamp [IID: 12]", which keeps objects of the same
    // name apart in the list.
    return entry.name + u" [IID: " + NarrowToWide(std::to_string(entry.id)) + u"]";
}
} // namespace

LEGameObjectListImpl::LEGameObjectListImpl() = default;

LEGameObjectListImpl::~LEGameObjectListImpl()
{
    // StopTimer clears the flag, so after a Shutdown there is nothing left to do here.
    if (!m_TimerRunning)
        return;
    // The timer system may throw when it is already gone, and an exception must not leave a
    // destructor.
    try
    {
        TIMER().RemoveTimer(m_TimerId);
    }
    catch (const std::logic_error&)
    {
        // The timers are gone already at the end of the process: nothing to remove.
    }
}

// The entries go together with the list boxes because they hold pointers to buttons inside them.
// The timer is not stopped here; that is StopTimer's task.
void LEGameObjectListImpl::Clear()
{
    m_Entries.clear();
    m_RootLayer = nullptr;
    m_InnerLayer = nullptr;
    m_FolderList = nullptr;
    m_ObjectList = nullptr;
    m_SelectedFolder.clear();
    m_SelectedId = 0;
}

void LEGameObjectListImpl::StopTimer()
{
    if (m_TimerRunning)
        TIMER().RemoveTimer(m_TimerId);
    // With the flag cleared a second call does nothing, so Init and Shutdown can both call this
    // without knowing whether a timer exists.
    m_TimerRunning = false;
}

bool LEGameObjectListImpl::Init()
{
    Clear();
    m_RootLayer = GUI().LoadLayer(kLayoutFile, MenuFileIndex().FindDirectory(kLayoutFile));
    if (!m_RootLayer)
        return false;
    m_InnerLayer = m_RootLayer->FindChildLayer(kInnerLayer);
    if (m_InnerLayer)
    {
        m_FolderList = m_InnerLayer->GetListBoxes().FindByName(kFolderListName);
        m_ObjectList = m_InnerLayer->GetListBoxes().FindByName(kObjectListName);
    }
    // The root layer's pointer is kept on this failure, so Shutdown can still remove the loaded
    // layout.
    if (!m_InnerLayer || !m_FolderList || !m_ObjectList)
        return false;

    m_InnerLayer->SetUseCaption(true);
    m_InnerLayer->SetUseCaptionExit(true);
    m_InnerLayer->SetUseColorBackground(true);
    m_InnerLayer->SetCaptionText(u"GameObjectList");
    m_InnerLayer->Update();

    // The caption takes the top of the inner layer: the lists start below it.
    const uint16_t caption = m_InnerLayer->GetCaptionHeight();
    // Moves the top edge down and keeps the bottom where it was: y 0 and height 400 with a caption
    // of 20 become y 20 and height 380. A list no taller than the caption gets height 0, since the
    // unsigned result would otherwise wrap to a huge value.
    for (ListBox* list : {m_FolderList, m_ObjectList})
    {
        int16_t x = 0, y = 0;
        uint16_t width = 0, height = 0;
        list->GetPixelPosition(x, y);
        list->GetPixelSize(width, height);
        list->SetPixelPosition(x, static_cast<int16_t>(y + caption));
        list->SetPixelSize(width, static_cast<uint16_t>(height > caption ? height - caption : 0));
        list->Update();
    }

    // Reached once the widgets are known to exist. A timer from an earlier Init is replaced, so
    // two never run side by side.
    StopTimer();
    m_TimerId = TIMER().AddTimer(
        kRefreshInterval, [this](float, float, float) { OnRefreshTimer(); }, true);
    m_TimerRunning = true;
    return true;
}

void LEGameObjectListImpl::Show()
{
    if (!m_RootLayer || !m_InnerLayer)
        return;
    // Both layers are switched on because the inner one counts as visible in the hierarchy only
    // together with its parent.
    for (Layer* layer : {m_RootLayer, m_InnerLayer})
    {
        layer->SetVisible(true);
        layer->Update();
    }
    // Has to follow the loop: CollectEntries skips its work while the inner layer is hidden. The
    // call also saves waiting for the first timer step.
    OnRefreshTimer();
}

void LEGameObjectListImpl::Hide()
{
    // After a failed or missing Init one or both pointers are null, hence the test inside the
    // loop.
    for (Layer* layer : {m_RootLayer, m_InnerLayer})
        if (layer)
        {
            layer->SetVisible(false);
            layer->Update();
        }
}

void LEGameObjectListImpl::Shutdown()
{
    // The timer goes first, so no step can reach the list boxes of a removed layer. Clear comes
    // last because it drops the pointer that RemoveLayer needs.
    StopTimer();
    if (m_RootLayer)
        GUI().RemoveLayer(m_RootLayer);
    Clear();
}

void LEGameObjectListImpl::OnRefreshTimer()
{
    // Collecting comes first because both fills read m_Entries. It also resets the entries' button
    // pointers, which FillObjects then sets again.
    CollectEntries();
    FillFolders();
    FillObjects();
}

void LEGameObjectListImpl::CollectEntries()
{
    // While hidden, the entries of the last visible step are kept, so the fills that follow work
    // on unchanged data.
    if (!m_InnerLayer || !m_InnerLayer->IsVisibleInHierarchy())
        return;
    m_Entries.clear();
    for (const auto& [id, held] : GAMEOBJECTMANAGER().GetObjects())
    {
        // A shared pointer of its own keeps the object alive while its name, folder and id are
        // copied.
        const std::shared_ptr<GameObject> object = held;
        if (!object)
            continue;
        m_Entries.push_back(ObjectListEntry{NarrowToWide(object->GetName()),
                                            NarrowToWide(object->GetFolder()), object->GetId(),
                                            nullptr});
    }
    // The manager keeps no order of its own: rows come in the order of the ids.
    std::sort(m_Entries.begin(), m_Entries.end(),
              [](const ObjectListEntry& a, const ObjectListEntry& b) { return a.id < b.id; });
}

// Serves both lists; the flag objects decides which click handler a new button gets. The result
// can be shorter than texts when a button cannot be made, so callers must go by its size.
std::vector<TextButton*> LEGameObjectListImpl::FillList(ListBox& list,
                                                        const std::vector<std::u16string>& texts,
                                                        bool objects)
{
    uint16_t width = 0, height = 0, barWidth = 0, barHeight = 0;
    list.GetPixelSize(width, height);
    list.GetScrollBarSize(barWidth, barHeight);
    // Half of the width left of the scroll bar: 310 pixels with a bar of 10 give 150. A bar wider
    // than the list gives 0 instead of a wrapped value.
    const uint16_t buttonWidth = static_cast<uint16_t>((width > barWidth ? width - barWidth : 0) / 2);

    std::vector<TextButton*> buttons;
    // Row numbers have 16 bits, so the loop stops at 65535 rows; with 70000 texts the rest are not
    // listed.
    for (size_t i = 0; i < texts.size() && i < UINT16_MAX; ++i)
    {
        const auto row = static_cast<uint16_t>(i);
        TextButton* button = list.GetTextButtonCell(0, row);
        if (!button)
        {
            // The row may exist without a button in it, so a row is added only when the number
            // lies beyond the end.
            if (row >= list.GetRowCount())
                list.AddRow(row);
            button = list.CreateTextButtonCell(0, row, texts[i]);
            if (!button)
                break;
            // Noted for FillObjects, which brings the panel to the front. New folder rows count
            // too, since FillFolders runs before it in a refresh.
            m_RowsMade = true;
            button->SetPixelSize(buttonWidth, FontHeight(*button));
            button->SetButtonType(kRadioButton);
            button->SetUseBorder(false);
            button->SetAutoSize(true);
            // Dark rows on the light panel, left-aligned; the checked row in red.
            button->SetTextAlignment(kRowAlignment);
            button->SetTextColor(0, 0, 0, 255);
            button->SetSelectColor(200, 0, 0, 255);
            if (objects)
                button->AddEventHandlerWithSender(GUIBase::EventLeftClick, [this](GUIBase* sender)
                                                  { OnObjectPicked(sender); });
            else
                button->AddEventHandlerWithSender(GUIBase::EventLeftClick, [this](GUIBase* sender)
                                                  { OnFolderPicked(sender); });
        }
        // A reused button may still carry the text of the entry that stood in this row before. Its
        // handler and check mark stay.
        button->SetSourceText(texts[i]);
        buttons.push_back(button);
    }
    const auto count = static_cast<uint16_t>(buttons.size());
    // Removing at count shifts the later rows up: with 5 rows and 3 buttons, position 3 is removed
    // twice. A row added for a button that could not be made is removed here as well.
    while (list.GetRowCount() > count)
        list.RemoveItem(count);
    list.Update();
    list.SetVisible(true);
    list.Update();
    return buttons;
}

void LEGameObjectListImpl::FillFolders()
{
    if (!m_FolderList)
        return;
    // The set sorts the names and drops duplicates: entries in "b", "a", "b" give the rows "a",
    // "b".
    std::set<std::u16string> folders;
    for (const ObjectListEntry& entry : m_Entries)
        folders.insert(entry.folder);
    FillList(*m_FolderList, std::vector<std::u16string>(folders.begin(), folders.end()), false);
}

void LEGameObjectListImpl::FillObjects()
{
    if (!m_ObjectList)
        return;
    // shown and texts grow in step, so the button at index i belongs to shown[i]. The pointers
    // stay valid because m_Entries is not resized in this method.
    std::vector<ObjectListEntry*> shown;
    std::vector<std::u16string> texts;
    for (ObjectListEntry& entry : m_Entries)
    {
        // Cleared for entries of other folders too; their former button may now be reused for
        // another object or be removed.
        entry.button = nullptr;
        if (entry.folder == m_SelectedFolder)
        {
            shown.push_back(&entry);
            texts.push_back(RowText(entry));
        }
    }
    const std::vector<TextButton*> buttons = FillList(*m_ObjectList, texts, true);
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        // OnObjectPicked reads the id from here. It is rewritten on each fill because a reused
        // button can change its object.
        buttons[i]->SetUserData(shown[i]->id);
        shown[i]->button = buttons[i];
    }
    // New rows go to the end of the drawing list, behind the panel's background: the panel is
    // put in front again, which draws its rows over it.
    if (m_RowsMade && m_InnerLayer && m_InnerLayer->IsVisibleInHierarchy())
    {
        m_RootLayer->BringToFront();
        // Cleared only after the panel was raised, so rows made while it was hidden still raise it
        // at the next visible fill.
        m_RowsMade = false;
    }
}

void LEGameObjectListImpl::OnFolderPicked(GUIBase* sender)
{
    // The folder is identified by the button's text, which needs a TextButton; a null sender or
    // another widget is ignored.
    auto* button = dynamic_cast<TextButton*>(sender);
    if (!button)
        return;
    m_SelectedFolder = button->GetSourceText();
    FillObjects();
}

void LEGameObjectListImpl::OnObjectPicked(GUIBase* sender)
{
    if (!sender)
        return;
    // Read before the calls below, because they can refill the list and give this button another
    // object's id.
    const uint32_t id = sender->GetUserData();
    // The game's selection without its panels; its deselection step clears the list's check
    // marks, so the picked row is checked again afterwards.
    TEST().SelectObject(id, true);
    SelectObject(id);
    LEGAMEOBJECTBROWSER().SetGameObject(id);
}

void LEGameObjectListImpl::SelectObject(uint32_t id)
{
    // Unchecking comes before the search, so id 0 or an id without an entry leaves the object list
    // without a check mark.
    if (m_ObjectList)
        m_ObjectList->UncheckRadioButtons();
    // Stored even when no entry matches, so GetSelectedId reports the last id asked for.
    m_SelectedId = id;
    const ObjectListEntry* found = nullptr;
    for (const ObjectListEntry& entry : m_Entries)
        if (entry.id == id)
        {
            found = &entry;
            break;
        }
    if (!found)
        return;
    const std::u16string folder = found->folder;
    // Must come before the check mark: the entry has a button only once its folder is the one
    // being listed.
    SelectFolder(folder);
    // The fill may have moved the entry's button: look it up again.
    for (const ObjectListEntry& entry : m_Entries)
        if (entry.id == id && entry.button)
        {
            entry.button->SetChecked(true);
            entry.button->Update();
            break;
        }
}

void LEGameObjectListImpl::SelectFolder(const std::u16string& folder)
{
    if (!m_FolderList)
        return;
    // Finds the button by its text, which FillFolders set to the plain folder name. Without a
    // match the chosen folder and the object list stay as they are.
    for (uint16_t row = 0; row < m_FolderList->GetRowCount(); ++row)
        for (uint16_t column = 0; column < m_FolderList->GetColumnCount(); ++column)
        {
            TextButton* button = m_FolderList->GetTextButtonCell(column, row);
            if (!button || button->GetSourceText() != folder)
                continue;
            button->SetChecked(true);
            button->Update();
            // Set before the fill, because FillObjects picks its entries by this name.
            m_SelectedFolder = folder;
            FillObjects();
            return;
        }
}
