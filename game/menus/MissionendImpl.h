#pragma once
// The mission end: the objectives open it when the level is won or lost. It shows the headline,
// the level's closing text (also spoken) with the music of the outcome, and on request a
// summary of the whole game: play time, totals of animals, visitors, hired staff, buildings and
// devices and plants, revenues, expenses and their balance. "continue" plays on in the same
// level; "nextlevel" starts the next campaign level after a won level (hidden after the last
// one) or restarts the level after a lost one.
#include "game/hud/GUIScreen.h"
#include "game/menus/MenuGrids.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <string>

class GUIBase;
class GraphicButton;
class Picture;
class ScrollBar;
class Text;

class MissionendImpl : public GUIScreen
{
public:
    // The summary's cells: row 0, even columns 0 to 16.
    static constexpr size_t kSummaryColumns = 17;

    MissionendImpl();
    ~MissionendImpl() override;

    // Loads "missionend.txt" and looks up its widgets and tables; false at the first one
    // missing and when a table has fewer than 17 columns in row 0. Ends hidden.
    bool Init();
    // Opens the screen for a won (true) or lost level; the game pauses.
    void Show(bool won);
    // "continue": the game goes on in the same level.
    void Hide();
    void Close();
    void Reset();
    void NextLevelPressed();
    void StatisticTogglePressed(GUIBase* sender);
    void RefreshStatisticPanel();
    void DescriptionScrolled();

    // The play time of the given ticks as "h Hours m Minutes s Seconds " (every part truncated,
    // the hours held in single precision).
    static void PlayTimeParts(int64_t ticks, float secondsPerTick, uint32_t& hours,
                              uint32_t& minutes, uint32_t& seconds);
    static std::u16string FormatPlayTime();
    // The game's revenues and expenses: the current month's accounts and every closed month's
    // record (the statistics' records after a recount; the last is the running month's).
    static uint32_t ClosedMonths();
    static int64_t TotalRevenues();
    static int64_t TotalExpenses();

    bool IsWon() const { return m_Won; }
    Text* GetValueCell(size_t column) const { return GridCell(m_Values, 0, column); }
    GraphicButton* GetNextLevelButton() const { return m_NextLevel; }
    Text* GetDescription() const { return m_Description; }
    Text* GetWonHeadline() const { return m_WonHeadline; }
    Text* GetLostHeadline() const { return m_Lost; }
    Text* GetNextLevelText() const { return m_NextLevelText; }

    // How often the screen was asked to open and the last outcome (1 won, 0 lost; -1 before);
    // the objectives' tests read them.
    int32_t m_OutcomeCount = 0;
    int32_t m_LastOutcome = -1;

private:
    void PlayOutcomeMusic();
    // The file test and the load of a level file; false with the error box when it is missing.
    bool LoadLevelFile(const std::u16string& file, bool logged);

    GraphicButton* m_Continue = nullptr;
    GraphicButton* m_NextLevel = nullptr;
    ScrollBar* m_Scroll = nullptr;
    Text* m_ContinueText = nullptr;
    Text* m_Description = nullptr;
    Text* m_NextLevelText = nullptr;
    Text* m_WonHeadline = nullptr;
    Text* m_Lost = nullptr;
    GraphicButton* m_StatisticOpen = nullptr;
    GraphicButton* m_StatisticClose = nullptr;
    Text* m_StatisticText = nullptr;
    Picture* m_StatisticBack = nullptr;
    WidgetGrid<Picture> m_ToolTips;
    WidgetGrid<Text> m_Labels;
    WidgetGrid<Text> m_Values;
    bool m_Won = false;
};

TAMBER_DECLARE_SYSTEM(MISSIONEND, MissionendImpl)
