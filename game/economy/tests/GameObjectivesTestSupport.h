#pragma once
// Shared set-up of the objectives tests: the economy tests' world with the objectives emptied,
// their kind table built, and the stand-ins they call (hunter overlay, mission end, level
// selection, objectives overview, game speed) back at their start state.
#include "game/economy/GameObjectivesImpl.h"
#include "game/economy/tests/EconomyTestSupport.h"

#include <string>

namespace objtest
{
// What the log file ("debug.log", "error.log", "console.log") gained since the previous call
// for that file.
std::string NewLogText(const std::string& file);
// An objective of the kind on the object with the target.
Objective Make(const std::u16string& kind, const std::u16string& object, uint32_t value,
               const std::u16string& folder = u"");

class ObjectivesTest : public ecotest::EconomyTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Mission-end openings, their last outcome and won levels since SetUp.
    int32_t MissionEnds() const;
    int32_t LastOutcome() const;
    int32_t LevelsWon() const;
    // Evaluations since SetUp (each one rebuilds the objectives overview's list once).
    int32_t Evaluations() const;

private:
    int32_t m_MissionEnds = 0;
    int32_t m_LevelsWon = 0;
    int32_t m_Evaluations = 0;
};
} // namespace objtest
