/*
 * Shows the result of a won or lost level with its text, voice, music and a fold-out statistic,
 * and leads on to the next level or a restart. Init checks the layout's tables so thoroughly that
 * the later code can index them without bounds tests. Show records the outcome in m_Won, which
 * then decides the music and what the next-level button does. The totals join the economy's
 * current accounts with the closed months of the statistic, so the statistic is refreshed before
 * they are read. Loading a level closes this screen and ends in either the briefing or the main
 * menu.
 */
#include "game/menus/MissionendImpl.h"

#include "game/ai/AISystemImpl.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/data/Conversions.h"
#include "game/data/LogFiles.h"
#include "game/devtools/TestImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/LevelDescription.h"
#include "game/economy/StatisticImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/hud/GUIMainImpl.h"
#include "game/menus/GUILevelSelectionImpl.h"
#include "game/menus/LastGame.h"
#include "game/menus/LevelHead.h"
#include "game/menus/MainMenuImpl.h"
#include "game/menus/MissionbriefingImpl.h"
#include "game/shell/EventData.h"
#include "game/shell/FormattedLog.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/LoadSaveImpl.h"

#include <algorithm>

TAMBER_DEFINE_SYSTEM(MISSIONEND, MissionendImpl)

namespace
{
constexpr uint8_t kMissionEndCentred = 15;
constexpr uint8_t kMissionEndLeft = 13;
constexpr uint8_t kRight = 14;
constexpr int32_t kMissionEndExclusiveVoice = 2;

// The position is kept on the shared log object, so it applies to whatever entry is written next.
LogFiles& MissionEndLogAt(uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = u".\\Application\\Source\\Missionend.cpp";
    log.m_Line = line;
    return log;
}

// Signed: the screen's own Decimal of GUIScreen takes sizes only.
std::u16string MissionEndSignedDecimal(int64_t value)
{
    return NarrowToWide(std::to_string(value));
}

// A path split at its last "\" into folder and file name.
void SplitAudio(const std::string& path, std::string& folder, std::string& file)
{
    folder = MissionbriefingImpl::FolderPart(path);
    file = MissionbriefingImpl::FileNamePart(path);
}
} // namespace

MissionendImpl::MissionendImpl() : GUIScreen("missionend.txt")
{
    Reset();
}

MissionendImpl::~MissionendImpl() = default;

// The tables hold plain pointers to the layout's widgets, so they are emptied together with the
// single pointers. The outcome count and the last outcome are left alone and outlive a rebuild of
// the screen.
void MissionendImpl::Reset()
{
    m_Continue = m_NextLevel = m_StatisticOpen = m_StatisticClose = nullptr;
    m_Scroll = nullptr;
    m_ContinueText = m_Description = m_NextLevelText = m_WonHeadline = m_Lost = m_StatisticText =
        nullptr;
    m_StatisticBack = nullptr;
    m_ToolTips.clear();
    m_Labels.clear();
    m_Values.clear();
    m_Won = false;
}

// The layout is taken down first; afterwards Reset drops the pointers that referred to it.
void MissionendImpl::Close()
{
    Exit();
    Reset();
}

bool MissionendImpl::Init()
{
    Reset();
    if (!LoadLayout())
        return false;
    Layer* layer = GetLayer();
    m_ToolTips = CollectWidgetGrid(layer->GetPictures(), u"tooltip");
    m_Labels = CollectWidgetGrid(layer->GetTexts(), u"valuedescription");
    m_Values = CollectWidgetGrid(layer->GetTexts(), u"value");
    // The summary fills row 0 up to column 16 in all three tables.
    const auto wide = [](const auto& table)
    { return !table.empty() && table[0].size() >= kSummaryColumns; };
    // The names must match the layout's spelling exactly, spaces and underscores included, since
    // one widget not found fails the whole screen.
    const bool found =
        Find(m_ContinueText, u"continuetext") && Find(m_Continue, u"continue") &&
        Find(m_Scroll, u"scroll") && Find(m_Description, u"missiondiscription") &&
        Find(m_NextLevel, u"nextlevel") && Find(m_NextLevelText, u"nextleveltext") &&
        Find(m_WonHeadline, u"missionwon") && Find(m_Lost, u"missionlost") && wide(m_ToolTips) &&
        wide(m_Labels) && wide(m_Values) && Find(m_StatisticOpen, u"statistic open") &&
        Find(m_StatisticClose, u"statistic_close") && Find(m_StatisticText, u"statistictext") &&
        Find(m_StatisticBack, u"satisticback");
    // Every label cell needs its value and its tool tip.
    bool matching = found;
    // Both loops end at the first gap. Once this passes, the label table's row and column are
    // valid indices into the other two tables, which the loops below and RefreshStatisticPanel
    // rely on. Additional value or tool tip cells are not an error.
    for (size_t row = 0; matching && row < m_Labels.size(); ++row)
        for (size_t column = 0; matching && column < m_Labels[row].size(); ++column)
            matching = GridCell(m_Values, row, column) && GridCell(m_ToolTips, row, column);
    if (!matching)
    {
        // The layout itself did load, so the flag is taken back by hand; otherwise the
        // IsInitialised guards would let later calls through to null widgets.
        SetInitialised(false);
        return false;
    }
    m_Continue->AddEventHandler(GUIBase::EventLeftClick, [this] { Hide(); });
    m_NextLevel->AddEventHandler(GUIBase::EventLeftClick, [this] { NextLevelPressed(); });
    m_Scroll->AddEventHandler(GUIBase::EventMoved, [this] { DescriptionScrolled(); });
    // Both buttons share one handler, which tells them apart by the sender's user data.
    for (GraphicButton* toggle : {m_StatisticOpen, m_StatisticClose})
        toggle->AddEventHandlerWithSender(
            GUIBase::EventLeftClick, [this](GUIBase* sender) { StatisticTogglePressed(sender); });
    // User data 0 marks the button that opens the panel and 1 the one that closes it. Exactly one
    // of the two is visible, and that visibility is the only record of the panel's state.
    m_StatisticOpen->SetUserData(0);
    m_StatisticOpen->SetVisible(true);
    m_StatisticClose->SetUserData(1);
    m_StatisticClose->SetVisible(false);

    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"global");
    m_ContinueText->SetSourceText(language.GetText(u"continue"));
    m_ContinueText->SetTextAlignment(kMissionEndCentred);
    m_NextLevelText->SetTextAlignment(kMissionEndCentred);
    m_ContinueText->SetTextColor(0, 0, 0, 255);
    m_NextLevelText->SetTextColor(0, 0, 0, 255);
    layer->SetIgnoreMouse(false);
    m_StatisticBack->SetVisible(false);
    // Clears every cell, including those between the summary's entries that never receive a text
    // here.
    for (size_t row = 0; row < m_Labels.size(); ++row)
        for (size_t column = 0; column < m_Labels[row].size(); ++column)
        {
            m_Labels[row][column]->SetSourceText(u"");
            m_Labels[row][column]->SetTextAlignment(kMissionEndLeft);
            m_Values[row][column]->SetSourceText(u"");
            m_Values[row][column]->SetTextAlignment(kRight);
        }
    // The labels and hints come from the screen's own folder, no longer from the global one
    // selected above.
    language.SelectFolder(layer->GetName());
    struct Label
    {
        size_t column;
        const char16_t* label;
        uint8_t red, green, blue;
    };
    // The column numbers are shared with the value list in Show: an entry that is added or moved
    // has to change in both, and its column must stay below kSummaryColumns.
    const Label labels[] = {{0, u"totalplaytime", 255, 255, 0},
                            {2, u"totalanimal", 255, 255, 255},
                            {4, u"totalvisitors", 255, 255, 255},
                            {6, u"totalhiredstaff", 255, 255, 255},
                            {8, u"totalbuildingsanddevices", 255, 255, 255},
                            {10, u"totalplants", 255, 255, 255},
                            {12, u"totalrevenues", 0, 255, 0},
                            {14, u"totalexpenses", 0, 255, 0},
                            {16, u"totalsummary", 20, 215, 220}};
    for (const Label& entry : labels)
    {
        Text* cell = m_Labels[0][entry.column];
        cell->SetSourceText(language.GetText(entry.label));
        cell->SetTextColor(entry.red, entry.green, entry.blue, 255);
        m_ToolTips[0][entry.column]->SetHintText(language.GetHint(entry.label));
    }
    m_Scroll->SetPageStep(1);
    m_Scroll->SetThumbStep(1);
    m_Scroll->SetArrowStep(1);
    Hide();
    return true;
}

// Each unit is cut to a whole number and its fraction is handed down to the next. 11025 ticks of
// 0.5 seconds are 5512.5 seconds, or 1.53125 hours: 1 hour, then 0.53125 x 60 = 31.875 gives 31
// minutes, then 0.875 x 60 = 52.5 gives 52 seconds.
void MissionendImpl::PlayTimeParts(int64_t ticks, float secondsPerTick, uint32_t& hours,
                                   uint32_t& minutes, uint32_t& seconds)
{
    const float totalSeconds = static_cast<float>(ticks) * secondsPerTick;
    const float h = totalSeconds / 60.0f / 60.0f;
    hours = static_cast<uint32_t>(h);
    const float m = (h - static_cast<float>(hours)) * 60.0f;
    minutes = static_cast<uint32_t>(m);
    seconds = static_cast<uint32_t>((m - static_cast<float>(minutes)) * 60.0f);
}

// Leaves the shared language object on the "Global" folder, so a caller that needs the screen's
// own texts afterwards must select its folder again, as PlayOutcomeMusic does.
std::u16string MissionendImpl::FormatPlayTime()
{
    const AISystemImpl& ai = AISYSTEM();
    uint32_t hours = 0, minutes = 0, seconds = 0;
    PlayTimeParts(ai.GetTickCount(), ai.GetSecondsPerTick(), hours, minutes, seconds);
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"Global");
    return MissionEndSignedDecimal(hours) + u" " + language.GetText(u"Hours") + u" " +
           MissionEndSignedDecimal(minutes) + u" " + language.GetText(u"Minutes") + u" " +
           MissionEndSignedDecimal(seconds) + u" " + language.GetText(u"Seconds") + u" ";
}

uint32_t MissionendImpl::ClosedMonths()
{
    // The last record is the running month's, refreshed with the current accounts by every
    // recount: counted with the current month already, it is left out so that no month counts
    // twice.
    const uint32_t records = STATISTIC().GetMonthDataSize();
    // The count is unsigned: without the test, no records would wrap to 4294967295 months and the
    // loops over them would read far past the end. Five records give four closed months.
    return records == 0 ? 0 : records - 1;
}

// The running month comes from the economy's live accounts, the earlier ones from the records.
// With 300 in the accounts now and two closed months of 1000 and 500, the total is 1800. Both sums
// must name the same four accounts, or a category would drop out when its month closes.
int64_t MissionendImpl::TotalRevenues()
{
    const EcoSimImpl& economy = ECOSIM();
    int64_t total = economy.GetEntryMoneyAccount() + economy.GetAnimalSellAccount() +
                    economy.GetBackRefundingAccount() + economy.GetConversionAccount();
    const StatisticImpl& statistic = STATISTIC();
    for (uint32_t i = 0; i < ClosedMonths(); ++i)
    {
        const StatisticMonthRecord& month = statistic.GetMonthData(i);
        total += month.entrymoneyaccount + month.animalsellaccount + month.backrefundingaccount +
                 month.conversionaccount;
    }
    return total;
}

// Works like TotalRevenues with the three cost accounts. The costs are added as they are stored,
// and Show subtracts the sum from the revenues.
int64_t MissionendImpl::TotalExpenses()
{
    const EcoSimImpl& economy = ECOSIM();
    int64_t total = economy.GetBuildCostsAccount() + economy.GetAnimalCostsAccount() +
                    economy.GetMaintenanceCostsAccount();
    const StatisticImpl& statistic = STATISTIC();
    for (uint32_t i = 0; i < ClosedMonths(); ++i)
    {
        const StatisticMonthRecord& month = statistic.GetMonthData(i);
        total += month.buildcostsaccount + month.animalcostsaccount + month.maintenancecostsaccount;
    }
    return total;
}

// Chooses the track by m_Won, so that has to be set first. It also selects the screen's language
// folder itself, and with no track named the current music is left as it is.
void MissionendImpl::PlayOutcomeMusic()
{
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(GetLayer()->GetName());
    const std::string audio = WideToNarrow(language.GetAudio(m_Won ? u"LEVEL_WON" : u"LEVEL_LOST"));
    if (audio.empty())
        return;
    std::string folder, file;
    SplitAudio(audio, folder, file);
    AUDIOSYSTEM().PlayNamedTrack(file, folder);
}

void MissionendImpl::Show(bool won)
{
    // The outcome is counted and stored ahead of the IsInitialised test, so it is recorded even
    // when the screen could not be built.
    ++m_OutcomeCount;
    m_LastOutcome = won ? 1 : 0;
    TEST().Deselect(EventData());
    m_Won = won;
    const bool last = LEVELSELECTION().IsLastLevel();
    if (!IsInitialised())
        return;
    m_NextLevel->SetVisible(!last);
    m_NextLevelText->SetVisible(!last);

    LanguageImpl& language = LANGUAGE();
    LevelDescriptionImpl& level = LEVELDESCRIPTION();
    language.SelectFolder(u"global");
    m_NextLevelText->SetSourceText(language.GetText(won ? u"nextlevel" : u"restartlevel"));
    language.SelectFolder(GetLayer()->GetName());
    const char16_t* headline = won ? u"LEVEL_WON" : u"LEVEL_LOST";
    // Each outcome has a headline widget of its own; only the matching one is filled, and the
    // visibility calls below hide the other.
    Text* headlineText = won ? m_WonHeadline : m_Lost;
    // A language without this entry gives an empty headline.
    headlineText->SetSourceText(language.HasText(headline) ? language.GetText(headline)
                                                           : std::u16string());
    m_Description->SetSourceText(won ? level.GetLevelWon() : level.GetLevelLost());
    PlayOutcomeMusic();
    const std::string& voice = won ? level.LevelWonSound() : level.LevelLostSound();
    if (!voice.empty())
    {
        std::string folder, file;
        SplitAudio(voice, folder, file);
        AUDIOSYSTEM().PlaySoundFile(file, folder, kMissionEndExclusiveVoice, 1.0f);
    }
    m_WonHeadline->SetVisible(won);
    m_Lost->SetVisible(!won);

    // Must run before the totals are read: it brings the statistic up to date, and ClosedMonths
    // counts on the last record being the running month's.
    STATISTIC().UpdateCurrentValues();
    RefreshStatisticPanel();
    const StatisticImpl& statistic = STATISTIC();
    // Both sums are kept because the last column needs their difference. Revenues of 5000 and
    // expenses of 6200 show -1200, hence the signed formatting.
    const int64_t revenues = TotalRevenues();
    const int64_t expenses = TotalExpenses();
    const std::pair<size_t, std::u16string> values[] = {
        {0, FormatPlayTime()},
        {2, MissionEndSignedDecimal(statistic.GetTotalAnimals())},
        {4, MissionEndSignedDecimal(statistic.GetTotalVisitors())},
        {6, MissionEndSignedDecimal(statistic.GetTotalHiredStaff())},
        {8, MissionEndSignedDecimal(statistic.GetTotalBuildingsAndDevices())},
        {10, MissionEndSignedDecimal(statistic.GetTotalPlants())},
        {12, MissionEndSignedDecimal(revenues)},
        {14, MissionEndSignedDecimal(expenses)},
        {16, MissionEndSignedDecimal(revenues - expenses)}};
    // Column 16 is the highest one used, and Init has already made sure that row 0 is wide enough.
    for (const auto& [column, text] : values)
    {
        m_Values[0][column]->SetSourceText(text);
        m_Values[0][column]->Update();
    }

    OpenModal();
    m_Description->Update();
    // The line count is read after the text was updated, and an empty text is held at 0.
    const int32_t lastLine = std::max(m_Description->GetLineCount() - 1, 0);
    m_Scroll->SetThumbRange(0, lastLine);
    // Keeps the previous thumb position but pulls it into the new range: position 20 with a text
    // of 12 lines becomes 11.
    m_Scroll->SetThumbPos(std::min(m_Scroll->GetThumbPos(), lastLine));
    m_Scroll->Update();
    GUIMAIN().HideHUD();
    // The outcome's music replaces the screen's own.
    PlayOutcomeMusic();
}

// Acts only on an open screen, so the HUD is brought back just when Show had hidden it. This also
// makes the call at the end of Init harmless.
void MissionendImpl::Hide()
{
    if (!IsOpen())
        return;
    CloseModal();
    GUIMAIN().ShowHUD();
}

void MissionendImpl::RefreshStatisticPanel()
{
    if (!IsInitialised())
        return;
    // The state is read from the closing button, so the buttons have to be switched before this is
    // called.
    const bool shown = m_StatisticClose->IsVisible();
    for (size_t row = 0; row < m_Labels.size(); ++row)
        for (size_t column = 0; column < m_Labels[row].size(); ++column)
            for (GUIBase* cell : std::initializer_list<GUIBase*>{
                     m_Labels[row][column], m_Values[row][column], m_ToolTips[row][column]})
            {
                cell->SetVisible(shown);
                cell->Update();
            }
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(GetLayer()->GetName());
    // The visible button's widget name doubles as the language key, so renaming either button in
    // the layout also needs a matching text entry.
    m_StatisticText->SetSourceText(
        language.GetText(shown ? m_StatisticClose->GetName() : m_StatisticOpen->GetName()));
    m_StatisticText->Update();
}

void MissionendImpl::StatisticTogglePressed(GUIBase* sender)
{
    if (!sender || !IsInitialised())
        return;
    // A press on the opening button, with user data 0, shows the background and swaps the two
    // buttons; a press on the other one reverses this.
    const bool open = sender->GetUserData() == 0;
    m_StatisticBack->SetVisible(open);
    m_StatisticOpen->SetVisible(!open);
    m_StatisticClose->SetVisible(open);
    for (GUIBase* widget :
         std::initializer_list<GUIBase*>{m_StatisticBack, m_StatisticOpen, m_StatisticClose})
        widget->Update();
    // Comes last because it derives the cells' visibility and the caption from the buttons set
    // above.
    RefreshStatisticPanel();
}

void MissionendImpl::DescriptionScrolled()
{
    if (!IsInitialised())
        return;
    // The thumb position is used directly as the index of the first visible line.
    m_Description->SetFirstLine(m_Scroll->GetThumbPos());
    m_Description->Update();
}

// Returns true only when the level runs. The file comes with its extension, while the folder
// lookups want the bare name, so "level3.krv" is looked up as "level3". The logged flag governs
// only the console entry; the player sees the error box after either kind of failure.
bool MissionendImpl::LoadLevelFile(const std::u16string& file, bool logged)
{
    const std::u16string name = RemoveExtension(file);
    // The running game ends only for a level file that is there.
    if (!LevelFileExists(name))
    {
        ShowFileErrorBox(u"LoadError", file);
        return false;
    }
    // Closed before the load, so that the modal covers neither the new level nor the main menu if
    // loading fails.
    Hide();
    const bool loaded = GUIMAIN().GetHost().loadGame(file, LevelFolderW(name));
    if (logged)
        MissionEndLogAt(__LINE__).LogConsole(loaded, u"Spielstand wurde nicht geladen");
    if (!loaded)
    {
        // A half-loaded game does not run on: the player is told and taken to the main menu.
        ShowFileErrorBox(u"LoadError", file);
        MAINMENU().Enter();
        return false;
    }
    MISSIONBRIEFING().Show();
    return true;
}

// One button serves both outcomes, in line with the caption Show gave it: after a defeat it
// reloads the current level, after a win it moves on.
void MissionendImpl::NextLevelPressed()
{
    if (!IsInitialised())
        return;
    if (!m_Won)
    {
        // The current level's name is kept without an extension, so it is added for the load.
        const std::u16string file = XMLDOCUMENT().GetLevelName() + u".krv";
        // Called only for the position it stores on the shared log object ahead of the formatted
        // entry.
        MissionEndLogAt(__LINE__);
        shell::WriteConsoleFormatted(false, u"Lade Spielstand: #", file);
        LoadLevelFile(file, true);
        return;
    }
    const std::u16string next = LEVELSELECTION().GetNextLevelFile();
    if (next.empty())
    {
        // Outside the campaign there is no next level: the game goes on.
        Hide();
        MISSIONBRIEFING().Show();
        return;
    }
    LoadLevelFile(next, false);
}
