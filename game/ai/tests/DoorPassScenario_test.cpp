// Scenario "doorpass": orders at fixed ticks stand in for the visitors' behaviour. Two visitors
// head for the entrances of a hall that charges a fee: the one with money pays at the door and,
// once its behaviour passes the door, walks through it, the one without is stopped in front of it
// and charged nothing, so the zoo's balance changes by exactly the one fee. A replay of the
// recorded events repeats every day's save game.
#include "game/ai/tests/ScenarioHarness.h"

#include "game/ai/InteractionPlacement.h"
#include "game/ai/NavigationRequests.h"
#include "game/behaviour/StateMachine.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/EcoSimImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <cmath>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr int32_t kOpenDoor = 167;
constexpr int64_t kGo = 5, kPass = 120;

NiPoint3 DoorPassScenarioVec(const ObjectPtr& o, int32_t id)
{
    return *o->FindVec3Variable(id);
}

class DoorPassScenario : public aitest::ScenarioTest
{
protected:
    struct Visit
    {
        bool ordered = false, indoor = false;
        int64_t money = 0;
        NiPoint3 atDoor; // where it stood when it reached the door
        NiPoint3 end;
        bool reachedDoor = false;
    };
    struct Run
    {
        std::vector<uint64_t> digests;
        std::string finalSave;
        int64_t balanceChange = 0;
        Visit payer, broke;
    };

    // Sends the visitor to the place from which it passes the door, to open it there.
    static bool SendToDoor(const ObjectPtr& visitor, const ObjectPtr& door, int64_t money)
    {
        *visitor->FindInt64Variable(MONEY) = money;
        *visitor->FindLongVariable(AISTATE) = AIStates::ToDoor;
        cPosition position;
        float heading = -1.0f;
        return FindDoorPassPosition(visitor, door, position, heading, true) &&
               GoTo(visitor, position, heading, kOpenDoor, door, 0, true);
    }

    Run Day(const std::string& level, const std::string& record, const std::string& replay)
    {
        Run run;
        EXPECT_TRUE(Start(level, 58, record, replay));
        const ObjectPtr hall = Object("hall"), payerDoor = Object("entrance", 0),
                        brokeDoor = Object("entrance", 1), payer = Object("rider", 0),
                        broke = Object("rider", 1);
        EXPECT_TRUE(hall && payerDoor && brokeDoor && payer && broke);
        if (!hall || !payerDoor || !brokeDoor || !payer || !broke)
            return run;
        const int64_t balance = ECOSIM().GetMoneyAccount();
        run.digests = RunDays(
            1,
            [&](int64_t tick)
            {
                if (tick == kGo)
                {
                    LinkedObjects::LinkBothById(payerDoor->GetId(), hall->GetId());
                    LinkedObjects::LinkBothById(brokeDoor->GetId(), hall->GetId());
                    run.payer.ordered = SendToDoor(payer, payerDoor, 100);
                    run.broke.ordered = SendToDoor(broke, brokeDoor, 5);
                }
                if (tick == kPass)
                {
                    // Both behaviours move on to passing their doors.
                    for (auto [visitor, door] :
                         {std::pair{payer, payerDoor}, std::pair{broke, brokeDoor}})
                    {
                        *visitor->FindLongVariable(AISTATE) = AIStates::PassDoor;
                        PassDoor(visitor, door);
                    }
                }
                for (auto [visitor, visit] : {std::pair{payer, &run.payer}, {broke, &run.broke}})
                {
                    bool found = false;
                    const int32_t targetAnim = visitor->FindAnimCodeVariable(TARGETANIM, found);
                    // The door is reached when the visitor stops wanting to open it.
                    if (tick > kGo && !visit->reachedDoor && targetAnim != kOpenDoor)
                    {
                        visit->reachedDoor = true;
                        visit->atDoor = DoorPassScenarioVec(visitor, TRANSLATION);
                    }
                }
            });
        run.balanceChange = ECOSIM().GetMoneyAccount() - balance;
        for (auto [visitor, visit] : {std::pair{payer, &run.payer}, {broke, &run.broke}})
        {
            visit->indoor = visitor->GetBoolVariable(INDOOR);
            visit->money = *visitor->FindInt64Variable(MONEY);
            visit->end = DoorPassScenarioVec(visitor, TRANSLATION);
        }
        run.finalSave = SaveBytes("final");
        return run;
    }
};

TEST_F(DoorPassScenario, APayingVisitorPassesAndOneWithoutMoneyIsStoppedAndTheReplayRepeats)
{
    const std::string level = BuildLevel("doorpass");
    ASSERT_FALSE(level.empty());
    const Run run = Day(level, "doorpass.rec", "");

    EXPECT_TRUE(run.payer.ordered);
    EXPECT_TRUE(run.broke.ordered);
    EXPECT_TRUE(run.payer.reachedDoor);
    EXPECT_TRUE(run.broke.reachedDoor);
    EXPECT_EQ(run.payer.money, 85);
    EXPECT_EQ(run.broke.money, 5);
    EXPECT_EQ(run.balanceChange, 15);
    // Through the door: inside, and on the door's other side, mirrored through its centre
    // (1000, 2000) from where it paid.
    EXPECT_TRUE(run.payer.indoor);
    EXPECT_NEAR(run.payer.end.x - 1000.0f, 1000.0f - run.payer.atDoor.x, 2.0f);
    EXPECT_NEAR(run.payer.end.y - 2000.0f, 2000.0f - run.payer.atDoor.y, 2.0f);
    EXPECT_GT(
        std::hypot(run.payer.end.x - run.payer.atDoor.x, run.payer.end.y - run.payer.atDoor.y),
        20.0f);
    // Stopped: outside, where it stood at the door.
    EXPECT_FALSE(run.broke.indoor);
    EXPECT_LT(
        std::hypot(run.broke.end.x - run.broke.atDoor.x, run.broke.end.y - run.broke.atDoor.y),
        1.0f);

    const Run replayed = Day(level, "", "doorpass.rec");
    EXPECT_EQ(replayed.digests, run.digests);
    EXPECT_TRUE(replayed.finalSave == run.finalSave);
    EXPECT_FALSE(run.finalSave.empty());
}
} // namespace
