// Scenario "pursuit": a hungry predator under the animal machine finds its weaker prey and runs
// after it to fight it, making for the place in front of it. Once the chase is on, the prey is
// sent walking away into a pen through a gap too narrow for the predator. Each time the prey has
// left the place the approach was planned for by more than half the tolerated movement, the
// pursuer plans it again, so the predator keeps after the prey and gains on it; once the place
// in front of the prey lies in the gap, no way leads there and the predator gives up: it roams
// again with its run, dive and fly modes off, lets the prey go, and does not take up the chase
// again while the prey is in the pen.
#include "game/ai/tests/ScenarioHarness.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/behaviour/AnimalAIController.h"
#include "game/behaviour/StateMachine.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr int32_t kPursuitScenarioFight = 117;
// The pen's inside, and its middle, where the prey is sent.
constexpr float kPenWest = 3600.0f, kPenEast = 4400.0f, kPenSouth = 2800.0f, kPenNorth = 3600.0f;
const NiPoint3 kPenMiddle(4000.0f, 3200.0f, 0.0f);
// The middle of the gap in the pen's west side.
const NiPoint3 kGap(3600.0f, 3200.0f, 0.0f);

class PursuitScenario : public aitest::ScenarioTest
{
protected:
    static float Distance(const GameObject& a, const GameObject& b)
    {
        bool found = false;
        const NiPoint3 p = a.FindVec3Variable(TRANSLATION, found);
        const NiPoint3 q = b.FindVec3Variable(TRANSLATION, found);
        return std::hypot(p.x - q.x, p.y - q.y);
    }
    static bool InPen(const GameObject& o)
    {
        bool found = false;
        const NiPoint3 p = o.FindVec3Variable(TRANSLATION, found);
        return p.x > kPenWest && p.x < kPenEast && p.y > kPenSouth && p.y < kPenNorth;
    }
};

TEST_F(PursuitScenario, ThePredatorFollowsItsPreyAndGivesUpWhenNoWayLeadsToIt)
{
    const std::string level = BuildLevel("pursuit");
    ASSERT_FALSE(level.empty());
    ASSERT_TRUE(Start(level, 65, "", ""));
    const ObjectPtr predator = Object("predator"), prey = Object("prey");
    ASSERT_TRUE(predator && prey);

    int64_t chaseTick = -1, giveUpTick = -1;
    float chaseDistance = 0.0f, closest = 0.0f;
    // The places of the prey that the approach was planned for, and the goals planned, while
    // the prey walked.
    std::set<std::pair<int32_t, int32_t>> plannedFor, goals;
    // How far the prey got from the place the approach was last planned for.
    double lag = 0.0;
    int32_t stateAfterGiveUp = -1;
    float preyToGapAtGiveUp = 0.0f;
    bool modesOffAtGiveUp = false, letGoAtGiveUp = false, predatorInPen = false;
    int32_t chasesAfterGiveUp = 0;
    RunDays(2,
            [&](int64_t tick)
            {
                const int32_t state = GetAIState(*predator);
                const bool chasing =
                    state == AnimalState::FollowTarget && GetInteractor(predator) == prey;
                predatorInPen = predatorInPen || InPen(*predator);
                if (giveUpTick >= 0)
                {
                    chasesAfterGiveUp += chasing ? 1 : 0;
                    return;
                }
                if (chaseTick < 0)
                {
                    if (!chasing)
                        return;
                    bool found = false;
                    EXPECT_EQ(predator->FindAnimCodeVariable(TARGETANIM, found), kPursuitScenarioFight);
                    EXPECT_TRUE(GetRunMode(predator));
                    chaseTick = tick;
                    chaseDistance = closest = Distance(*predator, *prey);
                    EXPECT_TRUE(AISYSTEM().MoveActorToPoint(prey, kPenMiddle));
                    return;
                }
                if (chasing)
                {
                    closest = std::min(closest, Distance(*predator, *prey));
                    bool found = false;
                    const cPosition at = predator->FindPositionVariable(INTERACTORPOS, found);
                    plannedFor.emplace(at.x, at.y);
                    const cPosition preyAt = prey->FindPositionVariable(POSITION, found);
                    lag = std::max(lag, std::hypot(static_cast<double>(preyAt.x) - at.x,
                                                   static_cast<double>(preyAt.y) - at.y));
                    const cPosition goal = predator->FindPositionVariable(TARGETPOS, found);
                    goals.emplace(goal.x, goal.y);
                    return;
                }
                // Given up: back in Roam, where it may already have chosen a free move.
                giveUpTick = tick;
                stateAfterGiveUp = state;
                modesOffAtGiveUp =
                    !GetRunMode(predator) && !GetDiveMode(predator) && !GetFlyMode(predator);
                letGoAtGiveUp = GetInteractor(predator) != prey;
                bool found = false;
                const NiPoint3 at = prey->FindVec3Variable(TRANSLATION, found);
                preyToGapAtGiveUp = std::hypot(at.x - kGap.x, at.y - kGap.y);
            });

    // The chase started and the predator followed: the approach was planned again and again as
    // the prey walked, and the predator gained on it.
    ASSERT_GE(chaseTick, 0);
    EXPECT_GE(plannedFor.size(), 10u);
    EXPECT_GE(goals.size(), 10u);
    EXPECT_LT(closest, chaseDistance - 300.0f);
    // Planned again as soon as the prey was more than half the tolerated movement (50) from
    // the place of the last plan; it moves 8 a tick.
    EXPECT_GT(lag, 0.0);
    EXPECT_LE(lag, 25.0 + 8.0);
    // Once the place in front of the prey lay in the gap, no way led there: the predator gave
    // up near the pen, roaming again (not fighting) with its run, dive and fly modes off, and did
    // not take up the chase again while the prey stayed in the pen.
    ASSERT_GT(giveUpTick, chaseTick);
    EXPECT_TRUE(stateAfterGiveUp == AnimalState::Roam ||
                stateAfterGiveUp == AnimalState::FreeMove ||
                stateAfterGiveUp == AnimalState::WalkToTarget)
        << stateAfterGiveUp;
    EXPECT_LT(preyToGapAtGiveUp, 400.0f);
    EXPECT_TRUE(modesOffAtGiveUp);
    EXPECT_TRUE(letGoAtGiveUp);
    EXPECT_EQ(chasesAfterGiveUp, 0);
    EXPECT_TRUE(InPen(*prey));
    EXPECT_FALSE(predatorInPen);
}
} // namespace
