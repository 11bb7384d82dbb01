/*
 * Shows one object's variables as editable rows on a layer built in code. SetGameObject stores the
 * id and, while the list is visible, fills m_Rows from the object; the timer's UpdateValues
 * refreshes those rows, and both end in RefreshList, which copies m_Rows into the list box. The
 * position of an entry in m_Rows is its list row index, which is how a click finds its variable
 * again. An edit runs from OnValueCellClicked through the edit box to OnValueEntered, which
 * changes row and object. Init has to succeed before the layer can be shown, and Shutdown undoes
 * it.
 */
#include "game/editor/LEGameObjectBrowserImpl.h"

#include "game/gui/EditBox.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/ListBox.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/shell/TimerImpl.h"
#include "game/world/GameObjectManager.h"

#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

TAMBER_DEFINE_SYSTEM(LEGAMEOBJECTBROWSER, LEGameObjectBrowserImpl)

namespace
{
// Text colours of the rows.
struct Rgba
{
    uint8_t r, g, b, a;
};
constexpr Rgba kKnownColor{255, 255, 255, 255};
// The edit label and the edit box use this colour too, so a change here recolours them along with
// the rows.
constexpr Rgba kOtherColor{0, 0, 0, 255};
constexpr Rgba kModifiedColor{0, 0, 255, 255};
// Text layout of the cells: formatting flags and left, vertically centred.
constexpr uint8_t kCellFormatting = 18;
constexpr uint8_t kCellAlignment = 13;
// Button type of the value cells. RefreshList unchecks them on its next pass, so a clicked cell
// does not stay pressed.
constexpr uint8_t kToggleButton = 1;
constexpr float kRefreshInterval = 1.0f;
constexpr char16_t kDefaultTitle[] = u"GameObject-Browser";
// The sub-folder of the data root that holds the object files.
constexpr char kObjectDirectory[] = "init";

void Place(GUIBase& widget, float x, float y, float width, float height)
{
    widget.SetPosition(x, y);
    widget.SetSize(width, height);
}

// The height of a cell: its font's character cell.
uint16_t CellHeight(const TextBase& cell)
{
    // GetFont hands back four values through its parameters; the height alone is used here.
    uint16_t width = 0, height = 0;
    std::string face, folder;
    cell.GetFont(width, height, face, folder);
    return height;
}

template <class Widget>
void SetTextColor(Widget& widget, const Rgba& color)
{
    widget.SetTextColor(color.r, color.g, color.b, color.a);
}
} // namespace

LEGameObjectBrowserImpl::LEGameObjectBrowserImpl() = default;

LEGameObjectBrowserImpl::~LEGameObjectBrowserImpl()
{
    // Init sets the flag and Shutdown clears it, so after a Shutdown the timer system is not
    // touched here.
    if (!m_TimerRunning)
        return;
    // An exception that left a destructor would end the process, hence the catch around the timer
    // access.
    try
    {
        TIMER().RemoveTimer(m_TimerId);
    }
    catch (const std::logic_error&)
    {
        // The timers are gone already at the end of the process: nothing to remove.
    }
}

// Forgets the pointers without deleting a widget. The layer itself goes through GUI().RemoveLayer,
// which needs m_Layer, so Shutdown calls that first.
void LEGameObjectBrowserImpl::ClearWidgets()
{
    m_Layer = nullptr;
    m_ListBox = nullptr;
    m_LoadButton = nullptr;
    m_SaveButton = nullptr;
    m_CancelButton = nullptr;
    m_CloseButton = nullptr;
    m_EditLabel = nullptr;
    m_EditBox = nullptr;
}

// Each creation is checked before the widget is used, and a failure returns at once. The pointers
// not reached stay null, which the other methods test for.
bool LEGameObjectBrowserImpl::Init()
{
    ClearWidgets();
    m_EditedRow.reset();
    m_ObjectId = 0;
    m_Rows.clear();
    m_Caption.clear();

    m_Layer = GUI().GetLayers().CreateWidget(u"GameObjectLayer", nullptr);
    if (!m_Layer)
        return false;
    m_Layer->AddEventHandler(GUIBase::EventCancel, [this] { Hide(); });
    // Position and size are fractions: 0.7 + 0.3 ends at 1.0 both across and down.
    Place(*m_Layer, 0.7f, 0.3f, 0.3f, 0.7f);
    m_Layer->SetVisible(true);
    m_Layer->SetUseCaption(true);
    m_Layer->SetUseCaptionExit(true);
    m_Layer->SetUseColorBackground(true);
    m_Layer->SetMoveable(true);
    m_Layer->Update();
    // The layer ends up hidden, so IsListShown is false and timer steps do nothing until Show.
    m_Layer->SetVisible(false);
    m_Layer->Update();

    m_ListBox = m_Layer->CreateListBox(u"GameObjectListBox");
    if (!m_ListBox)
        return false;
    // The list begins below the caption and ends at 0.88 whatever the caption's height: a caption
    // of 0.05 gives a height of 0.83, and 0.05 + 0.83 = 0.88, where the edit label starts.
    const float caption = m_Layer->GetCaptionRelativeHeight();
    Place(*m_ListBox, 0.01f, caption, 0.99f, 0.88f - caption);
    m_ListBox->SetUseColorBackground(true);
    m_ListBox->SetAlwaysShowVertical(true);
    m_ListBox->Update();

    m_EditLabel = m_Layer->CreateText(u"Text");
    if (!m_EditLabel)
        return false;
    Place(*m_EditLabel, 0.05f, 0.88f, 0.9f, 0.03f);
    m_EditLabel->SetSourceText(u"Variable:");
    SetTextColor(*m_EditLabel, kOtherColor);
    m_EditLabel->SetVisible(false);
    m_EditLabel->Update();

    m_EditBox = m_Layer->CreateEditBox(u"EditBox");
    if (!m_EditBox)
        return false;
    // The lower strip is stacked without overlap: label 0.88 to 0.91, edit box 0.91 to 0.94,
    // buttons 0.95 to 0.99.
    Place(*m_EditBox, 0.05f, 0.91f, 0.9f, 0.03f);
    m_EditBox->SetSourceText(u"Value");
    m_EditBox->SetUseColorBackground(true);
    m_EditBox->SetBackgroundColor(255.0f, 255.0f, 255.0f, 1.0f);
    SetTextColor(*m_EditBox, kOtherColor);
    m_EditBox->SetCaretColor(0.0f, 0.0f, 0.0f, 1.0f);
    m_EditBox->SetVisible(false);
    m_EditBox->AddEventHandler(GUIBase::EventConfirm, [this] { OnValueEntered(); });
    m_EditBox->Update();

    // Makes a button in the bottom row, or returns null. The x values passed below continue where
    // the previous width ends: 0.05 + 0.25 = 0.3, 0.3 + 0.25 = 0.55, 0.55 + 0.2 = 0.75. The caller
    // adds its handler and state and then calls Update.
    const auto makeButton = [this](const char16_t* name, float x, float width,
                                   const char16_t* text) -> TextButton*
    {
        TextButton* button = m_Layer->CreateTextButton(name);
        if (!button)
            return nullptr;
        Place(*button, x, 0.95f, width, 0.04f);
        button->SetSourceText(text);
        return button;
    };
    m_LoadButton = makeButton(u"LoadButton", 0.05f, 0.25f, u"LoadIni");
    if (!m_LoadButton)
        return false;
    m_LoadButton->AddEventHandler(GUIBase::EventLeftClick, [this] { LoadIni(); });
    m_LoadButton->Update();

    m_SaveButton = makeButton(u"SaveButton", 0.3f, 0.25f, u"SaveIni");
    if (!m_SaveButton)
        return false;
    // There is no object to save yet; SetGameObject enables the button once it has found one.
    m_SaveButton->SetDisabled(true);
    m_SaveButton->AddEventHandler(GUIBase::EventLeftClick, [this] { SaveIni(); });
    m_SaveButton->Update();

    m_CancelButton = makeButton(u"EditButton", 0.55f, 0.2f, u"Cancel");
    if (!m_CancelButton)
        return false;
    // Cancelling just hides the edit widgets. The typed text is dropped because OnValueEntered is
    // the place that copies it into a row.
    m_CancelButton->AddEventHandler(GUIBase::EventLeftClick, [this] { EndEdit(); });
    m_CancelButton->SetVisible(false);
    m_CancelButton->Update();

    m_CloseButton = makeButton(u"CloseButton", 0.75f, 0.2f, u"Close");
    if (!m_CloseButton)
        return false;
    // Fires the layer's cancel event instead of calling Hide, so closing has one path: the handler
    // bound to the layer above.
    m_CloseButton->AddEventHandler(GUIBase::EventLeftClick, [this]
                                   { m_Layer->FireEvent(GUIBase::EventCancel); });
    m_CloseButton->Update();

    // A timer left from an earlier Init is removed first, otherwise two would refresh the list and
    // the id of the older one would be lost.
    if (m_TimerRunning)
        TIMER().RemoveTimer(m_TimerId);
    // The callback holds this, so the timer must be removed before the object dies; Shutdown and
    // the destructor see to that.
    m_TimerId = TIMER().AddTimer(
        kRefreshInterval, [this](float, float, float) { UpdateValues(); }, true);
    m_TimerRunning = true;
    return true;
}

void LEGameObjectBrowserImpl::Show()
{
    if (!m_Layer)
        return;
    // The layer must be visible before SetGameObject runs, because that method reads no rows while
    // the list is hidden.
    m_Layer->SetVisible(true);
    m_Layer->Update();
    SetGameObject(m_ObjectId);
}

void LEGameObjectBrowserImpl::Hide()
{
    // The id and the rows are kept, so Show can bring the same object back. The timer goes on
    // running, but UpdateValues returns early.
    if (!m_Layer)
        return;
    m_Layer->SetVisible(false);
    m_Layer->Update();
}

void LEGameObjectBrowserImpl::BeginEdit()
{
    // The casts give the braced list one element type; three different pointer types would not
    // compile in this loop.
    for (GUIBase* widget : {static_cast<GUIBase*>(m_EditLabel), static_cast<GUIBase*>(m_EditBox),
                            static_cast<GUIBase*>(m_CancelButton)})
        if (widget)
        {
            widget->SetVisible(true);
            widget->Update();
        }
}

// Changes visibility and nothing else: m_EditedRow and the text in the box stay as they are. The
// null test lets SetGameObject call this before the widgets exist.
void LEGameObjectBrowserImpl::EndEdit()
{
    for (GUIBase* widget : {static_cast<GUIBase*>(m_EditLabel), static_cast<GUIBase*>(m_EditBox),
                            static_cast<GUIBase*>(m_CancelButton)})
        if (widget)
        {
            widget->SetVisible(false);
            widget->Update();
        }
}

bool LEGameObjectBrowserImpl::IsListShown()
{
    // The test covers the parents as well, because hiding the layer does not change the list box's
    // own visible flag.
    return m_ListBox && m_ListBox->IsVisibleInHierarchy();
}

// The load button is left out; LoadIni looks for the object itself and returns when there is none.
void LEGameObjectBrowserImpl::EnableObjectButtons(bool enable)
{
    for (TextButton* button : {m_CancelButton, m_SaveButton})
        if (button)
        {
            button->SetDisabled(!enable);
            button->Update();
        }
}

// The edited row is found by name on each call, because an iterator or pointer kept from the click
// would dangle once SetGameObject clears m_Rows. Null means that no row was chosen or that its
// name is gone.
BrowserRow* LEGameObjectBrowserImpl::EditedRow()
{
    if (!m_EditedRow)
        return nullptr;
    auto it = m_Rows.find(*m_EditedRow);
    return it == m_Rows.end() ? nullptr : &it->second;
}

void LEGameObjectBrowserImpl::SetGameObject(uint32_t id)
{
    EndEdit();
    // Stored before the visibility test, so an id chosen while the layer is hidden is still there
    // when Show passes it in again.
    m_ObjectId = id;
    m_EditedRow.reset();
    if (!IsListShown())
        return;
    // Another object means other variables: cells and rows both start empty here, while the timer
    // path reuses them.
    m_ListBox->Clear();
    m_Rows.clear();
    std::shared_ptr<GameObject> object;
    if (GAMEOBJECTMANAGER().GetObjectPtr(id, object) && object)
    {
        browser::ReadAllRows(m_Rows, *object);
        EnableObjectButtons(true);
    }
    else
        EnableObjectButtons(false);
    // Also needed when no object was found: m_Rows is then empty and the list must show that.
    RefreshList();
}

void LEGameObjectBrowserImpl::UpdateValues()
{
    if (!IsListShown())
        return;
    std::shared_ptr<GameObject> object;
    if (GAMEOBJECTMANAGER().GetObjectPtr(m_ObjectId, object) && object)
    {
        // For folder "props", name "lamp" and id 12 the caption reads "props/lamp IID: 12".
        m_Caption = NarrowToWide(object->GetFolder()) + u"/" + NarrowToWide(object->GetName()) +
                    u" IID: " + ValueToWide(object->GetId());
        // Works on the existing rows without clearing m_Rows first, unlike SetGameObject, so the
        // refresh does not start from an empty set.
        browser::RefreshAllRows(m_Rows, *object);
    }
    else
        m_Caption.clear();
    RefreshList();
}

void LEGameObjectBrowserImpl::RefreshList()
{
    if (!m_ListBox || !m_Layer)
        return;
    uint16_t width = 0, height = 0, barWidth = 0, barHeight = 0;
    m_ListBox->GetPixelSize(width, height);
    m_ListBox->GetScrollBarSize(barWidth, barHeight);
    // The two columns share the width left of the scroll bar: a list 410 pixels wide with a bar of
    // 10 gives cells of 200.
    const uint16_t cellWidth = static_cast<uint16_t>(static_cast<uint16_t>(width - barWidth) / 2);

    uint16_t index = 0;
    for (const auto& [name, row] : m_Rows)
    {
        const Rgba& plain = row.knownParameter ? kKnownColor : kOtherColor;
        // Cells are looked up by position and reused. Size, format and click handler are set once
        // at creation; text, colour and index are rewritten on each pass because another variable
        // may now stand in that position.
        Text* nameCell = m_ListBox->GetTextCell(0, index);
        if (!nameCell)
        {
            m_ListBox->AddRow(index);
            nameCell = m_ListBox->CreateTextCell(0, index, name);
            if (!nameCell)
                break;
            nameCell->SetSourceText(name);
            nameCell->SetPixelSize(cellWidth, CellHeight(*nameCell));
            nameCell->SetIgnoreMouse(true);
            nameCell->SetTextFormatting(kCellFormatting);
            nameCell->SetTextAlignment(kCellAlignment);
        }
        else if (nameCell->GetName() != name)
            nameCell->SetName(name); // a row was added above: the cells moved down a name
        nameCell->SetSourceText(name);
        SetTextColor(*nameCell, plain);

        TextButton* valueCell = m_ListBox->GetTextButtonCell(1, index);
        if (!valueCell)
        {
            valueCell = m_ListBox->CreateTextButtonCell(1, index, row.text);
            if (!valueCell)
                break;
            valueCell->SetSourceText(row.text);
            valueCell->SetPixelSize(cellWidth, CellHeight(*nameCell));
            valueCell->SetUseBorder(false);
            valueCell->SetButtonType(kToggleButton);
            // One handler serves the whole column; the sender's user word tells which row was
            // clicked.
            valueCell->AddEventHandlerWithSender(GUIBase::EventLeftClick, [this](GUIBase* sender)
                                                 { OnValueCellClicked(sender); });
        }
        valueCell->SetChecked(false);
        valueCell->SetSourceText(row.text);
        valueCell->SetHintText(row.text);
        // Must be renewed on each pass: when a new name sorts in before the entry at index 1, that
        // entry moves to 2 and a click has to resolve to the new place.
        valueCell->SetUserData(index);
        // An edit outranks the parameter kind, so a known parameter that was edited shows as
        // modified.
        SetTextColor(*valueCell, row.modified ? kModifiedColor : plain);
        // Stops before the 16-bit index wraps to 0 and the loop starts overwriting the first rows.
        if (index == UINT16_MAX)
            break;
        ++index;
    }
    // Drops surplus rows from an earlier pass. With 5 rows and index 3, position 3 is removed
    // twice, as the next row moves up. After a failed cell creation index still names the
    // incomplete row, so that one goes as well.
    while (m_ListBox->GetRowCount() > index)
        m_ListBox->RemoveItem(index);

    m_Layer->SetCaptionText(m_Caption.empty() ? std::u16string(kDefaultTitle) : m_Caption);
    m_Layer->Update();
    m_Layer->BringToFront();
}

void LEGameObjectBrowserImpl::OnValueCellClicked(GUIBase* sender)
{
    BeginEdit();
    m_EditedRow.reset();
    // The index dates from the last RefreshList, so it is checked against the present size before
    // stepping; std::next beyond the end would be undefined. Index 2 picks the third name.
    if (sender && sender->GetUserData() < m_Rows.size())
        m_EditedRow = std::next(m_Rows.begin(), sender->GetUserData())->first;
    const BrowserRow* row = EditedRow();
    if (!row || !m_EditLabel || !m_EditBox)
        return;
    m_EditLabel->SetSourceText(browser::WideName(row->variableId));
    m_EditLabel->Update();
    // The box gets a copy of the text. The timer rewrites the cells but not this box, so typing is
    // not overwritten by a refresh.
    m_EditBox->SetSourceText(row->text);
    m_EditBox->Update();
}

void LEGameObjectBrowserImpl::OnValueEntered()
{
    BrowserRow* row = EditedRow();
    if (!row || !m_EditBox)
        return;
    // The object may have gone since the click, so it is looked up again. If it is missing, the
    // row stays unchanged and the edit stays open.
    std::shared_ptr<GameObject> object;
    if (!GAMEOBJECTMANAGER().GetObjectPtr(m_ObjectId, object) || !object)
        return;
    row->text = m_EditBox->GetSourceText();
    row->modified = true;
    browser::ApplyToAll(*row, *object);
    EndEdit();
    // Refreshes at once instead of leaving the change to the next timer step.
    UpdateValues();
}

void LEGameObjectBrowserImpl::LoadIni()
{
    std::shared_ptr<GameObject> shown;
    if (!GAMEOBJECTMANAGER().GetObjectPtr(m_ObjectId, shown) || !shown)
        return;
    // Name and folder are compared together, since objects in different folders may share a name.
    const std::string name = shown->GetName(), folder = shown->GetFolder();
    // A copy of the instances: reloading must not walk the manager's map while it runs.
    std::vector<std::shared_ptr<GameObject>> instances;
    for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
        if (object && object->GetName() == name && object->GetFolder() == folder)
            instances.push_back(object);
    // The vector's shared pointers keep the instances alive during the loop, even if the manager
    // lets go of one. The rows are not touched here; the next timer step reads the new values.
    for (const std::shared_ptr<GameObject>& object : instances)
        object->SetBuiltInVariables(true, true);
}

void LEGameObjectBrowserImpl::SaveIni()
{
    std::shared_ptr<GameObject> object;
    if (!GAMEOBJECTMANAGER().GetObjectPtr(m_ObjectId, object) || !object)
        return;
    // The rows are handed over first and the file is written once after the loop, so one save
    // covers all known parameters.
    for (const auto& [name, row] : m_Rows)
        if (row.knownParameter)
            browser::SaveToAll(row, *object);
    DATA().SaveObjectFile(object->GetName(), object->GetFolder(), kObjectDirectory);
}

// The order matters: the timer stops first so that no step runs on a removed layer, and the layer
// is removed while its pointer is still set. After that the pointers to its widgets are dropped.
void LEGameObjectBrowserImpl::Shutdown()
{
    if (m_TimerRunning)
        TIMER().RemoveTimer(m_TimerId);
    m_TimerRunning = false;
    if (m_Layer)
        GUI().RemoveLayer(m_Layer);
    ClearWidgets();
    m_EditedRow.reset();
    m_ObjectId = 0;
    m_Rows.clear();
    m_Caption.clear();
}
