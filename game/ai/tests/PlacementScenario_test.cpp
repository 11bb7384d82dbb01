// Scenario "placement": orders at fixed ticks stand in for the behaviours. Over a game day an
// animal walks up to a trough and, driven by its animation, glides into the exact pose its eating
// animation asks for at the trough; a visitor with money mounts a pony, pays its fee, rides it
// and is set down beside it, while one without money is refused and charged nothing (the zoo's
// balance changes by exactly the one fee); an animal jumps a low fence and lands beyond it, and
// another stays before a high one. A replay of the recorded events repeats every day's save game.
#include "game/ai/tests/ScenarioHarness.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/NavigationController.h"
#include "game/ai/NavigationRequests.h"
#include "game/economy/EcoSimImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <cmath>
#include <set>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr float kPlacementScenarioPi = 3.14159265359f;
constexpr int32_t kPlacementScenarioStand = 110, kPlacementScenarioJumpUp = 146, kPlacementScenarioEatForage = 170, kRide = 411;
constexpr int64_t kPlacementScenarioGo = 5, kGlide = 80, kPonyLeaves = 90, kGetOff = 150;
// The glide into the eating pose takes this many ticks.
constexpr int32_t kGlideTicks = 12;

NiPoint3 PlacementScenarioVec(const ObjectPtr& o, int32_t id)
{
    return *o->FindVec3Variable(id);
}
int32_t PlacementScenarioAnim(const ObjectPtr& o)
{
    return *o->FindAnimCodeVariable(ANIMATION);
}
int64_t PlacementScenarioMoney(const ObjectPtr& o)
{
    return *o->FindInt64Variable(MONEY);
}

class PlacementScenario : public aitest::ScenarioTest
{
protected:
    void TearDown() override
    {
        NavigationController::SetAdjustAnimTargetDeviation(true);
        ScenarioTest::TearDown();
    }

    struct Run
    {
        std::vector<uint64_t> digests;
        std::string finalSave;
        int64_t balanceChange = 0;
        int64_t richMoney = 0, poorMoney = 0;
        NiPoint3 eaterArrival, eaterEnd, eaterEndRotation;
        int32_t eaterAnim = 0;
        bool eaterArrived = false;
        // The rider on the pony while it walks (the largest distance from its seat seen), and
        // after getting off.
        bool mounted = false, poorMounted = false;
        float riddenLag = -1.0f, seatHeight = 0.0f;
        NiPoint3 riderOff, ponyAtGetOff;
        float ponyHeadingAtGetOff = 0.0f;
        int32_t riderAnimOff = 0;
        bool stillMountedAfter = true;
        float ponyTravel = 0.0f;
        NiPoint3 lowJumperEnd, highJumperEnd;
        std::set<int32_t> lowJumperAnims, highJumperAnims;
        float lowJumperHighest = 0.0f;
    };

    Run Day(const std::string& level, const std::string& record, const std::string& replay)
    {
        Run run;
        EXPECT_TRUE(Start(level, 58, record, replay));
        // The level's navigation settings keep the animation path as recorded; the glide into the
        // eating pose corrects toward the target.
        NavigationController::SetAdjustAnimTargetDeviation(true);
        const ObjectPtr trough = Object("trough"), eater = Object("walker"),
                        pony = Object("pony", 0), poorPony = Object("pony", 1),
                        rider = Object("rider", 0), poor = Object("rider", 1),
                        lowFence = Object("fence", 0), highFence = Object("fence", 1),
                        lowJumper = Object("jumper", 0), highJumper = Object("jumper", 1);
        EXPECT_TRUE(trough && eater && pony && poorPony && rider && poor && lowFence && highFence &&
                    lowJumper && highJumper);
        if (!trough || !eater || !pony || !poorPony || !rider || !poor || !lowFence || !highFence ||
            !lowJumper || !highJumper)
            return run;
        const int64_t balance = ECOSIM().GetMoneyAccount();
        const NiPoint3 ponyStart = PlacementScenarioVec(pony, TRANSLATION);
        NiPoint3 ponyBefore = ponyStart;
        const auto at = [](float x, float y) { return COLLISIONSYSTEM().PositionAt(x, y); };
        run.digests = RunDays(
            1,
            [&](int64_t tick)
            {
                switch (tick)
                {
                case kPlacementScenarioGo:
                    *rider->FindInt64Variable(MONEY) = 100;
                    *poor->FindInt64Variable(MONEY) = 5;
                    // Facing the trough from the south, 70 beyond its eating place.
                    EXPECT_TRUE(
                        GoTo(eater, at(1600.0f, 1470.0f), 1.5f * kPlacementScenarioPi, kPlacementScenarioEatForage, trough, 0, true));
                    EXPECT_TRUE(GoTo(rider, at(2400.0f, 880.0f), 0.5f * kPlacementScenarioPi, kRide, pony, 0, true));
                    EXPECT_TRUE(
                        GoTo(poor, at(2800.0f, 1680.0f), 0.5f * kPlacementScenarioPi, kRide, poorPony, 0, true));
                    EXPECT_TRUE(GoTo(lowJumper, at(1000.0f, 2350.0f), 1.5f * kPlacementScenarioPi, kPlacementScenarioJumpUp, lowFence,
                                     0, true));
                    EXPECT_TRUE(GoTo(highJumper, at(2000.0f, 2350.0f), 1.5f * kPlacementScenarioPi, kPlacementScenarioJumpUp,
                                     highFence, 0, true));
                    break;
                case kGlide:
                {
                    // The eating animation is started anew, driven by the animation: the
                    // behaviour gives the motion the length of kGlideTicks steps.
                    run.eaterArrived = IsAtTarget(eater) && HasArrived(eater);
                    run.eaterArrival = PlacementScenarioVec(eater, TRANSLATION);
                    float length = 0.0f;
                    for (int32_t i = 0; i < kGlideTicks; ++i)
                        length += AISYSTEM().GetSecondsPerTick();
                    *eater->FindBoolVariable(ANIMCONTROLLED) = true;
                    *eater->FindFloatVariable(ANIMTIME) = length;
                    *eater->FindFloatVariable(MOVETIME) = 0.0f;
                    *eater->FindVec3Variable(BASETRANSLATION) = PlacementScenarioVec(eater, TRANSLATION);
                    *eater->FindVec3Variable(BASEROTATION) = PlacementScenarioVec(eater, ROTATION);
                    break;
                }
                case kPonyLeaves:
                    run.mounted = rider->GetBoolVariable(MOUNTED);
                    run.poorMounted = poor->GetBoolVariable(MOUNTED);
                    EXPECT_TRUE(AISYSTEM().MoveActorToPoint(pony, NiPoint3(3000.0f, 500.0f, 0.0f)));
                    break;
                case kGetOff:
                    StopAt(rider, kPlacementScenarioStand, pony, 0);
                    run.ponyAtGetOff = PlacementScenarioVec(pony, TRANSLATION);
                    run.ponyHeadingAtGetOff = PlacementScenarioVec(pony, ROTATION).z;
                    break;
                case kGetOff + 1:
                    run.riderOff = PlacementScenarioVec(rider, TRANSLATION);
                    run.riderAnimOff = PlacementScenarioAnim(rider);
                    break;
                default:
                    break;
                }
                // The rider takes the pony's place when its own turn comes: the pony's place of
                // this tick or, when the pony moves after it, of the last one.
                const NiPoint3 ponyNow = PlacementScenarioVec(pony, TRANSLATION);
                if (tick > kPonyLeaves && tick < kGetOff)
                {
                    const NiPoint3 r = PlacementScenarioVec(rider, TRANSLATION);
                    const NiPoint3 d = r - ponyNow, e = r - ponyBefore;
                    run.riddenLag = std::max(run.riddenLag,
                                             std::min(std::hypot(d.x, d.y), std::hypot(e.x, e.y)));
                    run.seatHeight = d.z;
                }
                ponyBefore = ponyNow;
                run.lowJumperAnims.insert(PlacementScenarioAnim(lowJumper));
                run.highJumperAnims.insert(PlacementScenarioAnim(highJumper));
                run.lowJumperHighest =
                    std::max(run.lowJumperHighest, PlacementScenarioVec(lowJumper, TRANSLATION).z);
            });
        run.balanceChange = ECOSIM().GetMoneyAccount() - balance;
        run.richMoney = PlacementScenarioMoney(rider);
        run.poorMoney = PlacementScenarioMoney(poor);
        run.eaterEnd = PlacementScenarioVec(eater, TRANSLATION);
        run.eaterEndRotation = PlacementScenarioVec(eater, ROTATION);
        run.eaterAnim = PlacementScenarioAnim(eater);
        run.stillMountedAfter = rider->GetBoolVariable(MOUNTED);
        const NiPoint3 travel = PlacementScenarioVec(pony, TRANSLATION) - ponyStart;
        run.ponyTravel = std::hypot(travel.x, travel.y);
        run.lowJumperEnd = PlacementScenarioVec(lowJumper, TRANSLATION);
        run.highJumperEnd = PlacementScenarioVec(highJumper, TRANSLATION);
        run.finalSave = SaveBytes("final");
        return run;
    }
};

TEST_F(PlacementScenario, EatRideAndJumpInPlaceAndTheReplayRepeats)
{
    const std::string level = BuildLevel("placement");
    ASSERT_FALSE(level.empty());
    const Run run = Day(level, "placement.rec", "");

    // The trough, turned a quarter turn, wants the eater 60 ahead of it (at (1600, 1540)) and
    // facing it (heading 3 pi / 2); the walk ends 70 short, the glide closes the gap exactly.
    EXPECT_TRUE(run.eaterArrived);
    EXPECT_NEAR(run.eaterArrival.y, 1470.0f, 5.0f);
    EXPECT_NEAR(run.eaterEnd.x, 1600.0f, 1.01f);
    EXPECT_NEAR(run.eaterEnd.y, 1540.0f, 1.01f);
    EXPECT_NEAR(run.eaterEndRotation.z, 1.5f * kPlacementScenarioPi, 1e-3f);
    EXPECT_EQ(run.eaterAnim, kPlacementScenarioEatForage);

    // The ride: mounted and paid, on the seat 80 up while the pony walks, set down 80 to its side
    // when getting off, and left behind by it afterwards.
    EXPECT_TRUE(run.mounted);
    EXPECT_FALSE(run.poorMounted);
    EXPECT_EQ(run.richMoney, 80);
    EXPECT_EQ(run.poorMoney, 5);
    EXPECT_EQ(run.balanceChange, 20);
    EXPECT_GT(run.ponyTravel, 300.0f);
    EXPECT_GE(run.riddenLag, 0.0f);
    EXPECT_LE(run.riddenLag, 1.5f);
    EXPECT_NEAR(run.seatHeight, 80.0f, 1e-3f);
    EXPECT_FALSE(run.stillMountedAfter);
    EXPECT_EQ(run.riderAnimOff, kPlacementScenarioStand);
    const float h = run.ponyHeadingAtGetOff;
    EXPECT_NEAR(run.riderOff.x, run.ponyAtGetOff.x + 80.0f * std::sin(h), 1.5f);
    EXPECT_NEAR(run.riderOff.y, run.ponyAtGetOff.y + 80.0f * std::cos(h), 1.5f);

    // The jumps: over the low fence (lands beyond its line at y 2400), not over the high one.
    EXPECT_TRUE(run.lowJumperAnims.count(kPlacementScenarioJumpUp));
    EXPECT_GT(run.lowJumperHighest, 50.0f);
    EXPECT_GT(run.lowJumperEnd.y, 2440.0f);
    EXPECT_FALSE(run.highJumperAnims.count(kPlacementScenarioJumpUp));
    EXPECT_LT(run.highJumperEnd.y, 2400.0f);

    const Run replayed = Day(level, "", "placement.rec");
    EXPECT_EQ(replayed.digests, run.digests);
    EXPECT_TRUE(replayed.finalSave == run.finalSave);
    EXPECT_FALSE(run.finalSave.empty());
}
} // namespace
