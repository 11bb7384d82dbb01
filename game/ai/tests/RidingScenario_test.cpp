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
#include "game/navigation/CollisionSystemImpl.h"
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

constexpr float kRidingScenarioPi = 3.14159265f;
constexpr int32_t kRidingScenarioStand = 110, kRidingScenarioRide = 411, kRideNeed = 39;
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
                    EXPECT_TRUE(
                        AISYSTEM().MoveActorToPoint(pony, NiPoint3(2600.0f, 2400.0f, 0.0f)));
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
                    run.ponyTravel +=
                        std::hypot(ponyNow.x - ponyBefore.x, ponyNow.y - ponyBefore.y);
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
    EXPECT_EQ(run.animsWhileMounted, (std::set<int32_t>{kRidingScenarioRide}));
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
    EXPECT_EQ(run.animAtDismount, kRidingScenarioStand);
    const float h = run.ponyTurnAtDismount.z;
    EXPECT_NEAR(run.riderAtDismount.x, run.ponyAtDismount.x + 80.0f * std::sin(h), 1.5f);
    EXPECT_NEAR(run.riderAtDismount.y, run.ponyAtDismount.y + 80.0f * std::cos(h), 1.5f);
    EXPECT_NEAR(run.riderAtDismount.z, run.ponyAtDismount.z, 1.5f);
    EXPECT_NEAR(run.riderTurnAtDismount.z, std::fmod(h + 0.5f * kRidingScenarioPi, 2.0f * kRidingScenarioPi), 1e-3f);

    const Run replayed = Day(level, "", "riding.rec");
    EXPECT_EQ(replayed.digests, run.digests);
    EXPECT_TRUE(replayed.finalSave == run.finalSave);
    EXPECT_FALSE(run.finalSave.empty());
}

// Scenario "mounting": a rider sent to a pony that names its own animations to get on and off
// ("animmount" 406, "animdismount" 407) mounts it paying the fee and plays the mount animation,
// riding on the pony's own place as it walks (the animation has no name, so no offset of the
// pony's moves it); told to get off, it plays the dismount animation where it sits, no longer
// mounted, and is not set down: the dismount animation carries it. A replay repeats every day's
// save game.
class MountingScenario : public aitest::ScenarioTest
{
protected:
    static constexpr int32_t kMount = 406, kDismount = 407;
    static constexpr int64_t kGo = 5, kGetOff = 150;

    struct Run
    {
        std::vector<uint64_t> digests;
        int64_t mounted = -1;
        std::set<int32_t> animsWhileMounted;
        int32_t targetWhileMounted = 0;
        float worstPlaceError = -1.0f; // the rider's distance from the pony's place
        float ponyTravel = 0.0f;       // while ridden
        int32_t animOff = 0;
        bool mountedAfter = true;
        float movedOnGettingOff = -1.0f;
        int64_t money = 0, balanceChange = 0;
    };

    Run Day(const std::string& level, const std::string& record, const std::string& replay)
    {
        Run run;
        EXPECT_TRUE(Start(level, 58, record, replay));
        const ObjectPtr pony = Object("saddledpony"), rider = Object("rider");
        EXPECT_TRUE(pony && rider);
        if (!pony || !rider)
            return run;
        const int64_t balance = ECOSIM().GetMoneyAccount();
        NiPoint3 seat, ponyBefore = GetVec3(*pony, TRANSLATION);
        run.digests = RunDays(
            1,
            [&](int64_t tick)
            {
                if (tick == kGo)
                {
                    *rider->FindInt64Variable(MONEY) = kMoney;
                    EXPECT_TRUE(GoTo(rider, COLLISIONSYSTEM().PositionAt(1600.0f, 1520.0f),
                                     0.5f * kRidingScenarioPi, kRidingScenarioRide, pony, 0, true));
                }
                const bool mounted = rider->GetBoolVariable(MOUNTED);
                if (mounted && run.mounted < 0)
                    run.mounted = tick;
                // The pony walks off with its rider.
                if (run.mounted >= 0 && tick == run.mounted + 10)
                {
                    EXPECT_TRUE(
                        AISYSTEM().MoveActorToPoint(pony, NiPoint3(2400.0f, 1600.0f, 0.0f)));
                }
                const NiPoint3 ponyNow = GetVec3(*pony, TRANSLATION);
                if (mounted && tick > run.mounted)
                {
                    run.animsWhileMounted.insert(GetAnim(*rider, ANIMATION));
                    run.targetWhileMounted = GetAnim(*rider, TARGETANIM);
                    // The pony's place of this tick or, when the pony moves after the rider, of
                    // the last one.
                    const NiPoint3 r = GetVec3(*rider, TRANSLATION);
                    const NiPoint3 d = r - ponyNow, e = r - ponyBefore;
                    run.worstPlaceError =
                        std::max(run.worstPlaceError,
                                 std::min(std::hypot(d.x, d.y, d.z), std::hypot(e.x, e.y, e.z)));
                    run.ponyTravel +=
                        std::hypot(ponyNow.x - ponyBefore.x, ponyNow.y - ponyBefore.y);
                }
                ponyBefore = ponyNow;
                if (tick == kGetOff)
                {
                    seat = GetVec3(*rider, TRANSLATION);
                    StopAt(rider, kRidingScenarioStand, pony, 0);
                }
                if (tick == kGetOff + 1)
                {
                    run.animOff = GetAnim(*rider, ANIMATION);
                    run.mountedAfter = mounted;
                    const NiPoint3 d = GetVec3(*rider, TRANSLATION) - seat;
                    run.movedOnGettingOff = std::hypot(d.x, d.y, d.z);
                }
            });
        run.money = *rider->FindInt64Variable(MONEY);
        run.balanceChange = ECOSIM().GetMoneyAccount() - balance;
        return run;
    }
};

TEST_F(MountingScenario, ThePonysOwnAnimationsCarryTheRiderOnAndOff)
{
    const std::string level = BuildLevel("mounting");
    ASSERT_FALSE(level.empty());
    const Run run = Day(level, "mounting.rec", "");

    // On: paid, playing the mount animation with the ride still its target, on the pony's place.
    ASSERT_GE(run.mounted, 0);
    EXPECT_LT(run.mounted, kGetOff);
    EXPECT_EQ(run.money, kMoney - kFee);
    EXPECT_EQ(run.balanceChange, kFee);
    EXPECT_EQ(run.animsWhileMounted, (std::set<int32_t>{kMount}));
    EXPECT_EQ(run.targetWhileMounted, kRidingScenarioRide);
    EXPECT_GE(run.worstPlaceError, 0.0f);
    EXPECT_LE(run.worstPlaceError, 0.5f);
    EXPECT_GT(run.ponyTravel, 300.0f);
    // Off: the dismount animation where it sat, no longer mounted.
    EXPECT_EQ(run.animOff, kDismount);
    EXPECT_FALSE(run.mountedAfter);
    EXPECT_GE(run.movedOnGettingOff, 0.0f);
    EXPECT_LE(run.movedOnGettingOff, 0.5f);

    const Run replayed = Day(level, "", "mounting.rec");
    EXPECT_EQ(replayed.digests, run.digests);
    EXPECT_FALSE(run.digests.empty());
}
} // namespace
