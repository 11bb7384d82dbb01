/*
 * Shows the objectives of the current setting in a scrolling list, with a picture for reached or
 * unreached and the current value, beside a scrolling level description. Init finds the widgets in
 * the layout and connects the scroll bars; until it succeeds, opening and updating do nothing.
 * Open makes the screen modal and then fills it from the objectives and level description systems.
 * Moving the list's scroll bar fills it again from the new position, while the other bar only
 * shifts the description's first line. Release closes the screen down and forgets the widgets.
 */
#include "game/panels/GUIObjectivesImpl.h"

#include "game/audio/ScreenMusic.h"
#include "game/devtools/TestImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/economy/LevelDescription.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/hud/GUIMainImpl.h"
#include "game/shell/EventData.h"

#include <algorithm>
#include <string>
#include <vector>

TAMBER_DEFINE_SYSTEM(GUIOBJECTIVES, GUIObjectivesImpl)

namespace
{
// Position stays unless past the new maximum.
void SetRange(ScrollBar* bar, int64_t maximum)
{
    // A list shorter than the screen gives a negative maximum, which becomes 0: 3 entries on 8
    // rows give -5 and so no scrolling, 10 entries give 2. The clamp is done in 64 bits, before
    // the cast could cut the number.
    const int32_t top = static_cast<int32_t>(std::clamp<int64_t>(maximum, 0, INT32_MAX));
    bar->SetThumbRange(0, top);
    // If the thumb stood at 5 and the list now allows only 2, it moves to 2; otherwise the rows
    // would start too far down.
    if (bar->GetThumbPos() > top)
        bar->SetThumbPos(top);
    bar->ResetInputState();
    bar->Update();
}
} // namespace

GUIObjectivesImpl::GUIObjectivesImpl() : GUIScreen("objectives.txt") {}

GUIObjectivesImpl::~GUIObjectivesImpl() = default;

// Only forgets the widgets, nothing is deleted here. Init calls it first so that a failed attempt
// leaves no pointers from an earlier layout.
void GUIObjectivesImpl::Reset()
{
    m_Background = nullptr;
    m_Exit = nullptr;
    m_ListScroll = m_TextScroll = nullptr;
    m_Caption = m_StateTitle = m_ObjectiveTitle = m_Description = nullptr;
    m_Reached.clear();
    m_Unreached.clear();
    m_ObjectiveTexts.clear();
    m_StateTexts.clear();
}

bool GUIObjectivesImpl::Init()
{
    Reset();
    if (!LoadLayout())
        return false;
    Layer* layer = GetLayer();
    // Stores a grid and requires its first row to have a widget, because UpdateObjectives reads
    // row 0 of these grids without asking. A failure also clears the initialised flag, which turns
    // off Open and the updates.
    const auto table = [this](auto& grid, auto&& collected) {
        grid = collected;
        if (grid.empty() || grid[0].empty())
            SetInitialised(false);
        return !grid.empty() && !grid[0].empty();
    };
    // The chain stops at the first widget that is missing, and Init fails. The names have to match
    // the layout letter for letter, including "unreachtedobjective".
    if (!Find(m_Background, u"objectivemenueback") || !Find(m_Exit, u"exit") ||
        !table(m_Reached, CollectWidgetGrid(layer->GetPictures(), u"reachedobjective")) ||
        !table(m_Unreached, CollectWidgetGrid(layer->GetPictures(), u"unreachtedobjective")) ||
        !Find(m_ListScroll, u"objectivesscroll") || !Find(m_TextScroll, u"textscroll") ||
        !Find(m_Caption, u"captiontext") ||
        !table(m_ObjectiveTexts, CollectWidgetGrid(layer->GetTexts(), u"gameobjective1")) ||
        !table(m_StateTexts, CollectWidgetGrid(layer->GetTexts(), u"stateobjective1")) ||
        !Find(m_StateTitle, u"tabtextcurrentstate") ||
        !Find(m_ObjectiveTitle, u"tabtextgameobjective") ||
        !Find(m_Description, u"leveldescription"))
        return false;

    for (Text* text : {m_Caption, m_StateTitle, m_ObjectiveTitle})
        text->SetTextAlignment(13);
    // The text grids can be smaller than the picture grid, so row and column are checked against
    // each of them.
    for (size_t row = 0; row < m_Reached.size(); ++row)
        for (size_t column = 0; column < m_Reached[row].size(); ++column)
            for (const WidgetGrid<Text>* grid : {&m_ObjectiveTexts, &m_StateTexts})
                if (row < grid->size() && column < (*grid)[row].size())
                    (*grid)[row][column]->SetTextAlignment(13);

    m_Exit->AddEventHandler(GUIBase::EventLeftClick, [this] { Hide(); });
    m_TextScroll->AddEventHandler(GUIBase::EventMoved, [this] {
        m_Description->SetFirstLine(m_TextScroll->GetThumbPos());
        m_Description->ResetInputState();
        m_Description->Update();
    });
    m_ListScroll->AddEventHandler(GUIBase::EventMoved, [this] { UpdateObjectives(); });

    LanguageImpl& language = LANGUAGE();
    // The folder is selected before the lookups, which name only the text and not where it is.
    language.SelectFolder(u"objectives");
    m_Caption->SetSourceText(language.GetText(u"Captiontext"));
    m_StateTitle->SetSourceText(language.GetText(u"tabtextcurrentstate"));
    m_ObjectiveTitle->SetSourceText(language.GetText(u"tabtextgameobjective"));

    m_Description->SetUseColorBackground(true);
    m_Description->SetBackgroundColor(255, 255, 255, 255);
    for (ScrollBar* bar : {m_TextScroll, m_ListScroll})
    {
        bar->SetThumbStep(1);
        bar->SetArrowStep(1);
    }
    m_TextScroll->SetPageStep(1);
    // Paging moves the list by as many entries as it has rows. This needs the grids, so it comes
    // after they have been found.
    m_ListScroll->SetPageStep(static_cast<int32_t>(Lines()));

    layer->SetIgnoreMouse(false);
    layer->SetUseColorBackground(true);
    layer->SetBackgroundColor(0.0f, 0.0f, 0.0f, 0.2f);
    Hide();
    return true;
}

void GUIObjectivesImpl::Open()
{
    if (!IsInitialised())
        return;
    // The screen has to be open before the update, because UpdateObjectives returns early on a
    // closed one.
    OpenModal();
    UpdateObjectives();
    Show();
}

// Redraws the layer and its widgets but does not open anything; Open does that. The four lists are
// handled through their common base, so a new kind of widget in the layout needs its list added
// here.
void GUIObjectivesImpl::Show()
{
    if (!IsInitialised())
        return;
    Layer* layer = GetLayer();
    layer->Update();
    for (WidgetList* widgets : std::initializer_list<WidgetList*>{
             &layer->GetPictures(), &layer->GetGraphicButtons(), &layer->GetScrollBars(),
             &layer->GetTexts()})
        for (size_t i = 0; i < widgets->GetCount(); ++i)
            widgets->GetBase(i)->Update();
}

void GUIObjectivesImpl::Hide()
{
    if (IsOpen())
        CloseModal();
}

// The base class closes the screen down first, and the widget pointers are cleared after that.
void GUIObjectivesImpl::Release()
{
    GUIScreen::Exit();
    Reset();
}

void GUIObjectivesImpl::UpdateObjectives()
{
    // Counts calls, including those that return on the next line because the screen is closed.
    ++m_UpdateCount;
    if (!IsInitialised() || !IsOpen())
        return;
    struct Entry
    {
        std::u16string text, state;
        bool reached;
    };
    // The shown objectives are collected before the rows are filled, so hidden or disabled ones
    // leave no gap and the scroll position counts visible entries only. A setting number out of
    // range leaves the list empty, which blanks all rows.
    std::vector<Entry> entries;
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    const uint16_t settingNr = objectives.GetSettingNr();
    if (settingNr < objectives.GetSettingCount())
    {
        const std::vector<Objective>& list = objectives.GetSetting(settingNr).objectives;
        // The index is passed on as 16 bits. Past 65535 it would wrap round and fetch the texts of
        // the first objectives again.
        for (size_t i = 0; i < list.size() && i <= UINT16_MAX; ++i)
            if (list[i].objectiveenabled && list[i].objectivevisible)
                entries.push_back({objectives.GetObjectiveText(settingNr, uint16_t(i)),
                                   objectives.GetCurrentValueText(settingNr, uint16_t(i)),
                                   list[i].reached});
    }
    const size_t lines = Lines();
    // Both counts are made signed first: 3 - 8 has to be -5 and not a huge unsigned number.
    SetRange(m_ListScroll, int64_t(entries.size()) - int64_t(lines));
    // Read after SetRange, which may have moved the thumb. At position 2 with 8 rows the list
    // shows entries 2 to 9.
    const size_t first = static_cast<size_t>(std::max(m_ListScroll->GetThumbPos(), 0));
    for (size_t k = 0; k < lines; ++k)
    {
        Picture* reached = k < m_Reached[0].size() ? m_Reached[0][k] : nullptr;
        Picture* unreached = k < m_Unreached[0].size() ? m_Unreached[0][k] : nullptr;
        // Lines() must not exceed the columns of this grid, since it is read without a check. The
        // pictures and state texts may have fewer and are then null.
        Text* text = m_ObjectiveTexts[0][k];
        Text* state = k < m_StateTexts[0].size() ? m_StateTexts[0][k] : nullptr;
        const size_t index = first + k;
        // Rows past the last entry are hidden and emptied, so nothing stays from a longer list or
        // another scroll position.
        const bool exists = index < entries.size();
        if (reached)
            reached->SetVisible(exists && entries[index].reached);
        if (unreached)
            unreached->SetVisible(exists && !entries[index].reached);
        text->SetSourceText(exists ? entries[index].text : std::u16string());
        if (state)
            state->SetSourceText(exists ? entries[index].state : std::u16string());
        for (GUIBase* widget : std::initializer_list<GUIBase*>{reached, unreached, text, state})
            if (widget)
            {
                widget->ResetInputState();
                widget->Update();
            }
    }
    UpdateLevelDescription();
}

// Unlike UpdateObjectives this does not ask whether the screen is open, so the text can also be
// set while it is closed.
void GUIObjectivesImpl::UpdateLevelDescription()
{
    if (!IsInitialised())
        return;
    LevelDescriptionImpl& level = LEVELDESCRIPTION();
    const uint16_t settingNr = GAMEOBJECTIVES().GetSettingNr();
    // If the setting has no description of its own, the abstract is shown alone.
    std::u16string text = level.GetAbstract() + u"\n\n";
    if (settingNr < level.GetSettingCount())
        text += level.GetSettingDescription(settingNr);
    m_Description->SetSourceText(text);
    m_Description->ResetInputState();
    m_Description->Update();
    // The line count is read after the new text has been set and updated. One less than the count
    // lets the last line scroll up to the top: 12 lines give positions 0 to 11, and an empty text
    // ends at 0.
    SetRange(m_TextScroll, int64_t(m_Description->GetLineCount()) - 1);
}
