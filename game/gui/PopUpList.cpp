/*
 * Binds the widgets of a loaded layout and uses them as a window over a longer list of entries.
 * Init comes first and clears entries already added, so they are added after it. Open sets the
 * scroll range from the entry count and fills the buttons, and each move of the scroll bar fills
 * them again. A press turns the button's column and the scroll position into the selected index,
 * hides the layer and fires its event. The selection is only an index, so the owner reads it
 * before changing the entries.
 */
#include "game/gui/PopUpList.h"

#include "game/data/LogFiles.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/LayoutSource.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/TextButton.h"

#include <algorithm>

PopUpList::PopUpList() = default;

PopUpList::~PopUpList() = default;

// Only forgets the pointers; the layer itself stays in the GUI unless it was removed before, as
// Destroy does.
void PopUpList::Reset()
{
    m_Texts.clear();
    m_Labels.clear();
    m_Values.clear();
    m_ListLayer = nullptr;
    m_Head = nullptr;
    m_ScrollBar = nullptr;
    m_Table.clear();
    m_Buttons.clear();
    m_Slots.clear();
    m_SelectedIndex = 0;
}

bool PopUpList::Init(const std::string& fileName, const std::string& folder)
{
    Reset();
    Layer* layer = gui::LoadLayout(fileName, folder);
    if (!layer)
        return false;
    m_Head = layer->FindPicture(u"popupbackmid");
    m_ScrollBar = layer->FindScrollBar(u"scroll");
    layer->CollectCellTable(u"text", m_Table);
    // The first row must have cells, because the slots and the page step are taken from it.
    if (!m_Head || !m_ScrollBar || m_Table.empty() || m_Table.front().empty())
    {
        // A half-usable list would answer nothing: its layer goes.
        GUI().RemoveLayer(layer);
        Reset();
        return false;
    }
    m_ListLayer = layer;
    m_Slots = m_Table.front();
    for (const std::vector<TextButton*>& row : m_Table)
        m_Buttons.insert(m_Buttons.end(), row.begin(), row.end());

    layer->SetIgnoreMouse(false);
    // The handlers keep this object's address, so the layer has to be gone, through Destroy,
    // before the object is.
    layer->AddEventHandler(GUIBase::EventLeftClick, [this] { OnLayerClicked(); });
    for (size_t row = 0; row < m_Table.size(); ++row)
        for (size_t column = 0; column < m_Table[row].size(); ++column)
        {
            TextButton* button = m_Table[row][column];
            button->SetBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
            button->SetSelectColor(0, 255, 0, 255);
            button->SetSourceText(u"Entry");
            button->AddEventHandlerWithSender(GUIBase::EventLeftPressed,
                                              [this](GUIBase* sender) { OnEntryPressed(sender); });
            // Packs the column into bits 8 to 15 and the row from bit 16 up: column 3 of row 1
            // becomes 0x10300. OnEntryPressed unpacks the column, so both must use the same
            // shifts.
            button->SetUserData(static_cast<uint32_t>(((column & 0xFF) << 8) | (row << 16)));
            button->SetTextAlignment(13);
        }
    // A page is as many entries as there are slots, so a page click moves on by one full window.
    m_ScrollBar->SetPageStep(static_cast<int32_t>(m_Slots.size()));
    m_ScrollBar->SetArrowStep(1);
    m_ScrollBar->AddEventHandler(GUIBase::EventMoved, [this] { FillEntries(); });
    Close();
    return true;
}

// The three vectors run in parallel, one index per entry. An open list shows a new entry only
// after UpdateScrollRange and FillEntries.
void PopUpList::AddEntry(const std::u16string& text, const std::u16string& label, int32_t value)
{
    m_Texts.push_back(text);
    m_Labels.push_back(label);
    m_Values.push_back(value);
}

// The selected index stays as it was; the getters check it against the current size.
void PopUpList::ClearEntries()
{
    m_Texts.clear();
    m_Labels.clear();
    m_Values.clear();
}

void PopUpList::Open()
{
    if (!m_ListLayer)
        return;
    m_ListLayer->SetVisible(true);
    m_ListLayer->Update();
    ShowAll();
    // The range goes before the filling, since FillEntries starts from the thumb position that is
    // limited here. The position is not reset, so a reopened list continues where it was scrolled
    // to.
    UpdateScrollRange();
    FillEntries();
}

void PopUpList::Close()
{
    if (!m_ListLayer)
        return;
    m_ListLayer->SetVisible(false);
    m_ListLayer->Update();
}

void PopUpList::UpdateScrollRange()
{
    if (!m_ScrollBar)
        return;
    // The last start that still fills the window: 25 entries in 10 slots give 15, showing entries
    // 15 to 24. The subtraction is signed, so a short list gives a negative number that is raised
    // to 0.
    const int32_t last =
        std::max(static_cast<int32_t>(m_Texts.size()) - static_cast<int32_t>(m_Slots.size()), 0);
    m_ScrollBar->SetThumbRange(0, last);
    // Needed when the list has become shorter than the old scroll position.
    m_ScrollBar->SetThumbPos(std::clamp(m_ScrollBar->GetThumbPos(), 0, last));
    m_ScrollBar->Update();
}

void PopUpList::FillEntries()
{
    if (!m_ScrollBar || m_Texts.empty() || m_Labels.empty())
        return;
    const size_t count = std::min(m_Texts.size(), m_Labels.size());
    // Slot i shows entry i plus the thumb position; slots past the last entry are blanked.
    size_t k = static_cast<size_t>(std::max(m_ScrollBar->GetThumbPos(), 0));
    for (TextButton* button : m_Buttons)
    {
        if (k < count)
            button->SetSourceText(m_Texts[k++]);
        else
            button->SetSourceText(std::u16string());
        button->SetHintText(std::u16string());
        button->Update();
        button->BringToFront();
    }
}

void PopUpList::ShowAll()
{
    if (!m_ListLayer)
        return;
    m_ListLayer->BringToFront();
    m_Head->BringToFront();
    m_ScrollBar->BringToFront();
    for (TextButton* button : m_Buttons)
        button->BringToFront();
}

// Only the head is placed absolutely. Its old position is read first to get the offset: a head
// going from 0.2 to 0.5 takes a button from 0.25 to 0.55. Checking the head is enough, as Init
// keeps either all widgets or none.
void PopUpList::SetPosition(float x, float y)
{
    if (!m_Head)
        return;
    float ox, oy;
    m_Head->GetPosition(ox, oy);
    m_Head->SetPosition(x, y);
    m_Head->Update();
    const float dx = x - ox, dy = y - oy;
    auto move = [dx, dy](GUIBase& widget)
    {
        float wx, wy;
        widget.GetPosition(wx, wy);
        widget.SetPosition(wx + dx, wy + dy);
        widget.Update();
    };
    move(*m_ScrollBar);
    for (TextButton* button : m_Buttons)
        move(*button);
}

void PopUpList::GetSize(float& x, float& y) const
{
    x = y = 0.0f;
    if (m_Head)
        m_Head->GetSize(x, y);
}

// The caller passes its own line, so the log tells which getter was out of range.
void PopUpList::LogOutOfRange(uint32_t line) const
{
    LogFiles& log = LOGFILES();
    log.m_File = u".\\Source\\PopUpList";
    log.m_Line = line;
    log.LogDebug(false, u"Out of Range!");
}

std::u16string PopUpList::GetSelectedText() const
{
    if (m_SelectedIndex < 0 || static_cast<size_t>(m_SelectedIndex) >= m_Texts.size())
    {
        LogOutOfRange(__LINE__);
        return std::u16string();
    }
    return m_Texts[static_cast<size_t>(m_SelectedIndex)];
}

int32_t PopUpList::GetSelectedValue() const
{
    if (m_SelectedIndex < 0 || static_cast<size_t>(m_SelectedIndex) >= m_Values.size())
    {
        LogOutOfRange(__LINE__);
        return 0;
    }
    return m_Values[static_cast<size_t>(m_SelectedIndex)];
}

// Callers check the layer and set the index first. The event comes last, so its handlers find the
// list hidden and the new selection in place.
void PopUpList::Choose()
{
    m_ListLayer->SetVisible(false);
    m_ListLayer->Update();
    m_ListLayer->FireEvent(GUIBase::EventMoved);
}

void PopUpList::OnEntryPressed(GUIBase* sender)
{
    if (!sender || !m_ListLayer)
        return;
    const int32_t column = static_cast<int32_t>((sender->GetUserData() >> 8) & 0xFF);
    // Slot 3 with the list scrolled to 15 selects entry 18. A blank slot can give an index past
    // the end, which the getters answer with their defaults.
    m_SelectedIndex = column + m_ScrollBar->GetThumbPos();
    Choose();
}

// A click on the layer itself also closes the list and fires the event, with the selected index
// unchanged.
void PopUpList::OnLayerClicked()
{
    if (m_ListLayer)
        Choose();
}

// The layer is removed before Reset, which clears the only pointer to it here.
void PopUpList::Destroy()
{
    if (m_ListLayer)
        GUI().RemoveLayer(m_ListLayer);
    Reset();
}
