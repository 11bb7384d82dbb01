// Scenario "riding": a visitor who wants to ride walks up to a pony that offers rides, pays its fee
// and mounts it, sitting where the ride puts it (the pony's "interactoroffsetride" above it) and
// playing the ride; the pony walks off with its rider, who keeps to its seat. Once the ride has
// satisfied the need the visitor gets off and is set down at the pony's dismount place (its
// "interactoroffsetstand" beside it, turned by its "interactorheadingstand"), standing. The zoo's
// balance and the visitor's money change by exactly the fee. A replay of the recorded events
// repeats every day's save game.
#include "game/ai/tests/ScenarioHarness.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationVariables.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/StateMachine.h"
#include "game/behaviour/VisitorAIController.h"
#include "game/economy/EcoSimImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;
using navvar::GetAnim;
using navvar::GetVec3;

constexpr float kPi = 3.14159265f;
constexpr int32_t kStand = 110, kRide = 411, kRideNeed = 39;
constexpr int64_t kFee = 20, kMoney = 100;

class RidingScenario : public aitest::ScenarioTest
{
protected:
    struct Run
    {
        std::vector<uint64_t> digests;
        std::string finalSave;
        int64_t mounted = -1, rideBegun = -1, dismounted = -1; // ticks
        std::set<int32_t> animsWhileMounted;
        float worstSeatError = -1.0f; // the rider's distance from its seat during the ride
        float ponyTravel = 0.0f;      // while ridden
        NiPoint3 ponyAtDismount, ponyTurnAtDismount, riderAtDismount, riderTurnAtDismount;
        int32_t animAtDismount = 0;
        std::set<int32_t> states; // the visitor's states from the mount on
        float satRideAtDismount = 0.0f;
        int64_t balanceChange = 0, money = 0;
    };

    Run Day(const std::string& level, const std::string& record, const std::string& replay)
    {
        Run run;
        EXPECT_TRUE(Start(level, 58, record, replay));
        const ObjectPtr pony = Object("ridingpony"), rider = Object("ridingvisitor");
        EXPECT_TRUE(pony && rider);
        if (!pony || !rider)
            return run;
        const int64_t balance = ECOSIM().GetMoneyAccount();
        NiPoint3 ponyBefore = GetVec3(*pony, TRANSLATION);
        run.digests = RunDays(
            1,
            [&](int64_t tick)
            {
                const bool mounted = rider->GetBoolVariable(MOUNTED);
                const NiPoint3 ponyNow = GetVec3(*pony, TRANSLATION);
                const NiPoint3 riderNow = GetVec3(*rider, TRANSLATION);
                if (mounted && run.mounted < 0)
                    run.mounted = tick;
                // Once the ride has begun the pony sets off with its rider.
                if (run.rideBegun < 0 && GetAIState(*rider) == VisitorState::Ride)
                {
                    run.rideBegun = tick;
                    EXPECT_TRUE(AISYSTEM().MoveActorToPoint(pony, NiPoint3(2600.0f, 2400.0f, 0.0f)));
                }
                if (mounted)
                    run.animsWhileMounted.insert(GetAnim(*rider, ANIMATION));
                if (mounted && run.rideBegun >= 0)
                {
                    // The rider takes the pony's seat when its own turn comes: the pony's place
                    // of this tick or, when the pony moves after it, of the last one.
                    const float now = std::hypot(riderNow.x - ponyNow.x, riderNow.y - ponyNow.y,
                                                 riderNow.z - ponyNow.z - 80.0f);
                    const float last =
                        std::hypot(riderNow.x - ponyBefore.x, riderNow.y - ponyBefore.y,
                                   riderNow.z - ponyBefore.z - 80.0f);
                    run.worstSeatError = std::max(run.worstSeatError, std::min(now, last));
                    run.ponyTravel += std::hypot(ponyNow.x - ponyBefore.x, ponyNow.y - ponyBefore.y);
                }
                if (run.mounted >= 0)
                    run.states.insert(GetAIState(*rider));
                if (run.mounted >= 0 && !mounted && run.dismounted < 0)
                {
                    run.dismounted = tick;
                    run.ponyAtDismount = ponyNow;
                    run.ponyTurnAtDismount = GetVec3(*pony, ROTATION);
                    run.riderAtDismount = riderNow;
                    run.riderTurnAtDismount = GetVec3(*rider, ROTATION);
                    run.animAtDismount = GetAnim(*rider, ANIMATION);
                    run.satRideAtDismount =
                        navvar::GetFloat(*rider, NeedTables::GetSatisfactionVariable(kRideNeed));
                }
                ponyBefore = ponyNow;
            });
        run.balanceChange = ECOSIM().GetMoneyAccount() - balance;
        run.money = *rider->FindInt64Variable(MONEY);
        run.finalSave = SaveBytes("final");
        return run;
    }
};

TEST_F(RidingScenario, AVisitorPaysMountsRidesTheWalkingPonyAndIsSetDownBesideIt)
{
    const std::string level = BuildLevel("riding");
    ASSERT_FALSE(level.empty());
    const Run run = Day(level, "riding.rec", "");

    // Mounted and paid, riding on the seat 80 above the pony while it walks.
    ASSERT_GE(run.mounted, 0);
    EXPECT_EQ(run.animsWhileMounted, (std::set<int32_t>{kRide}));
    EXPECT_GE(run.worstSeatError, 0.0f);
    EXPECT_LE(run.worstSeatError, 1.5f);
    EXPECT_GT(run.ponyTravel, 300.0f);
    EXPECT_EQ(run.money, kMoney - kFee);
    EXPECT_EQ(run.balanceChange, kFee);
    EXPECT_GE(run.rideBegun, run.mounted);

    // Satisfied, it gets off: standing 80 to the pony's side (its offset (0, 80, 0) turned by
    // the pony's heading), facing a quarter turn from the pony.
    ASSERT_GT(run.dismounted, run.mounted);
    EXPECT_GE(run.satRideAtDismount, 1.0f);
    EXPECT_TRUE(run.states.count(VisitorState::Dismount));
    EXPECT_EQ(run.animAtDismount, kStand);
    const float h = run.ponyTurnAtDismount.z;
    EXPECT_NEAR(run.riderAtDismount.x, run.ponyAtDismount.x + 80.0f * std::sin(h), 1.5f);
    EXPECT_NEAR(run.riderAtDismount.y, run.ponyAtDismount.y + 80.0f * std::cos(h), 1.5f);
    EXPECT_NEAR(run.riderAtDismount.z, run.ponyAtDismount.z, 1.5f);
    EXPECT_NEAR(run.riderTurnAtDismount.z, std::fmod(h + 0.5f * kPi, 2.0f * kPi), 1e-3f);

    const Run replayed = Day(level, "", "riding.rec");
    EXPECT_EQ(replayed.digests, run.digests);
    EXPECT_TRUE(replayed.finalSave == run.finalSave);
    EXPECT_FALSE(run.finalSave.empty());
}
} // namespace
