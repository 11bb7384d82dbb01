/*
 * Gives each objectives test a known start and reports what happened since then. SetUp empties the
 * objectives and notes the running counters of the mission end, the level selection and the
 * overview; the accessors subtract those notes, so counts from earlier tests drop out. Log text
 * works alike, with a remembered read position for each file.
 */
#include "game/economy/tests/GameObjectivesTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/menus/GUILevelSelectionImpl.h"
#include "game/menus/MissionendImpl.h"
#include "game/panels/GUIObjectivesImpl.h"
#include "game/panels/HuntermodeImpl.h"
#include "game/shell/Application.h"

#include <map>

namespace objtest
{
std::string NewLogText(const std::string& file)
{
    static std::map<std::string, size_t> seen;
    const std::string text = ecotest::LogText(file);
    size_t& from = seen[file];
    // A log shorter than the remembered position was begun anew, so it is read from its start;
    // substr would throw for a position past the end.
    if (from > text.size())
        from = 0;
    std::string added = text.substr(from);
    from = text.size();
    return added;
}

Objective Make(const std::u16string& kind, const std::u16string& object, uint32_t value,
               const std::u16string& folder)
{
    Objective objective;
    objective.objectiv = kind;
    objective.object = object;
    objective.value = value;
    objective.folder = folder;
    return objective;
}

namespace
{
void ResetStandIns()
{
    HUNTERMODE().SetPresent(false);
    HUNTERMODE().SetMode(0);
    AISYSTEM().SetGameSpeed(1);
    shell::InGame() = false;
}
} // namespace

void ObjectivesTest::SetUp()
{
    EconomyTest::SetUp();
    ResetStandIns();
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    objectives.BuildKindTable();
    objectives.Reset(false);
    m_MissionEnds = MISSIONEND().m_OutcomeCount;
    m_LevelsWon = LEVELSELECTION().m_LevelsWon;
    m_Evaluations = GUIOBJECTIVES().m_UpdateCount;
    // Skips what was logged before the test body, so a test finds only its own lines.
    for (const char* file : {"debug.log", "error.log", "console.log"})
        NewLogText(file);
}

void ObjectivesTest::TearDown()
{
    GAMEOBJECTIVES().Reset(false);
    ResetStandIns();
    EconomyTest::TearDown();
}

int32_t ObjectivesTest::MissionEnds() const
{
    return MISSIONEND().m_OutcomeCount - m_MissionEnds;
}

// Handed on without a baseline, so it tells something about this test only once MissionEnds is
// above 0.
int32_t ObjectivesTest::LastOutcome() const
{
    return MISSIONEND().m_LastOutcome;
}

int32_t ObjectivesTest::LevelsWon() const
{
    return LEVELSELECTION().m_LevelsWon - m_LevelsWon;
}

int32_t ObjectivesTest::Evaluations() const
{
    return GUIOBJECTIVES().m_UpdateCount - m_Evaluations;
}
} // namespace objtest
