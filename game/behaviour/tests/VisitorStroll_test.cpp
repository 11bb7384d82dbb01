// The visitor's strolling and its interrupts: the way direction's probes and sway, the heading
// when no way continues, wandering, fleeing, shelter from bad weather, relieving itself, litter,
// and rioters at fences.
#include "game/ai/tests/NavigationTestSupport.h"
#include "game/behaviour/tests/BehaviourTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationVariables.h"
#include "game/behaviour/VisitorBehaviour.h"
#include "game/construction/LinkedObjects.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundGrid.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace
{
using behaviourtest::HoldWeather;
using ObjectPtr = std::shared_ptr<GameObject>;
using behaviourtest::BoolVar;
using behaviourtest::FloatVar;
using behaviourtest::IdsVar;
using navvar::GetFloat;
using navvar::GetObjectId;
using navvar::GetPos;

constexpr float kVisitorStrollPi = std::numbers::pi_v<float>;
constexpr AnimCode kAnimWalk = AnimCode(114);
constexpr AnimCode kVisitorStrollAnimOpenDoor = AnimCode(167);

// An expected heading can fall below zero, as 0.1 - 0.471 = -0.371 does at tick 0 of the sway
// test, so it is wrapped before it is compared with TARGETDIR.
float Wrapped(float angle)
{
    return WrappedToPeriod(angle);
}

// Fixture with a visitor at (1000, 1000), rotation 1.0, in a flat test world with fine weather at
// tick 0. The tests call the visitorai functions directly and read the outcome from the visitor's
// target variables.
class VisitorStrollTest : public aitest::NavigationWorldTest
{
protected:
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        MakeWorld(); // 33 x 33 cells 200 apart
        COLLISIONSYSTEM().SetCallBackParameters(5, -1);
        // Weather and tick count belong to shared systems and influence the choices under test, so
        // both start from known values.
        HoldWeather(0.0f);
        visitor = MakeActor("visitor", 1000.0f, 1000.0f, 1.0f);
        ASSERT_TRUE(visitor);
        const int32_t points = COLLISIONSYSTEM().GetPointsPerSide();
        // The tests block points up to column and row 6, so at least seven points per side are
        // needed.
        ASSERT_GT(points, 6);
        home = 5 + 5 * points; // the grid point at (1000, 1000)
        *visitor->FindIntVariable(CELL) = home;
        FloatVar(*visitor, "influenceradius") = 3000.0f;
        FloatVar(*visitor, "interactdistance") = 40.0f;
        FloatVar(*visitor, "swimdepth") = 1.0f;
        // -1 stands for no preferred direction, as the tests on blocked ways show.
        FloatVar(*visitor, "preferreddirection") = -1.0f;
        AISYSTEM().SetTickCount(0);
    }
    void TearDown() override
    {
        visitor.reset();
        // Put back for the tests that follow, which share these systems.
        AISYSTEM().SetTickCount(0);
        HoldWeather(0.0f);
        NavigationWorldTest::TearDown();
    }
    // Blocks the grid point (column, row) with a rock.
    void Block(int32_t column, int32_t row)
    {
        // At 120 across with points 200 apart, the rock covers its own grid point and leaves the
        // neighbouring ones to their own rocks.
        ASSERT_TRUE(MakeObstacle(200.0f * static_cast<float>(column),
                                 200.0f * static_cast<float>(row), 120.0f, 120.0f));
    }
    float Preferred() const { return GetFloat(*visitor, PREFERREDDIRECTION); }
    float TargetDir() const { return GetFloat(*visitor, TARGETDIR); }
    AnimCode TargetAnim() const
    {
        bool found = false;
        return visitor->FindAnimCodeVariable(TARGETANIM, found);
    }
    // A door at (x, y) linked to a building there.
    ObjectPtr Door(float x, float y, bool roofed)
    {
        // The caller gets only the gate, since a visitor's door list names gates. The hall is
        // reached through the link and carries the roofing flag.
        const ObjectPtr gate = GAMEOBJECTMANAGER().CreateObject("gate", "buildings", true, 0);
        const ObjectPtr hall = GAMEOBJECTMANAGER().CreateObject("hall", "buildings", true, 0);
        EXPECT_TRUE(gate && hall);
        *gate->FindVec3Variable(DIMENSION) = NiPoint3(200.0f, 40.0f, 300.0f);
        *gate->FindVec3Variable(TRANSLATION) = NiPoint3(x, y, 0.0f);
        *gate->FindCellVariable(POSITION) = At(x, y);
        *hall->FindCellVariable(POSITION) = At(x, y);
        BoolVar(*hall, "roofing") = roofed;
        LinkedObjects::LinkBothById(gate->GetId(), hall->GetId());
        return gate;
    }

    ObjectPtr visitor;
    int32_t home = 0;
};

// The preferred direction is tried first and kept if it is free. Otherwise other headings are
// tried, and the one that passes becomes the new preference.
TEST_F(VisitorStrollTest, WayDirectionProbesInTurnAndForgetsWhenBlocked)
{
    // 0.1 is nearly due east, towards grid point (6, 5), which is blocked in the next step.
    FloatVar(*visitor, "preferreddirection") = 0.1f;
    EXPECT_TRUE(visitorai::ChooseWayDirection(visitor));
    EXPECT_FLOAT_EQ(Preferred(), 0.1f);

    // East blocked: both diagonals beside it fail too, so the next heading is a quarter turn.
    Block(6, 5);
    EXPECT_TRUE(visitorai::ChooseWayDirection(visitor));
    EXPECT_FLOAT_EQ(Preferred(), 0.1f + kVisitorStrollPi / 2.0f);

    // Boxed in: no heading passes and the preference is dropped.
    for (const auto& [c, r] : {std::pair{4, 4}, {5, 4}, {6, 4}, {4, 5}, {4, 6}, {5, 6}, {6, 6}})
        Block(c, r);
    // The step before replaced the preference by the quarter turn, so it is set anew. With (6, 5)
    // from above, the seven rocks close all eight neighbours.
    FloatVar(*visitor, "preferreddirection") = 0.1f;
    EXPECT_FALSE(visitorai::ChooseWayDirection(visitor));
    EXPECT_EQ(Preferred(), -1.0f);
}

TEST_F(VisitorStrollTest, WithoutAPreferenceTheHeadingGivesTheFirstProbe)
{
    // ROTATION z is 1.0: fmod(1.0, pi/2) x pi/2.
    EXPECT_TRUE(visitorai::ChooseWayDirection(visitor));
    // 1.0 is below pi/2, so the remainder is 1.0 itself and the first probe is about 1.571.
    EXPECT_FLOAT_EQ(Preferred(), 1.0f * kVisitorStrollPi / 2.0f);
}

// The sway runs from -1 up to just below 1 and then jumps back. At tick 500 it is 1.5 - 1 = 0.5,
// at 1000 it is 3 mod 2 - 1 = 0, at 1333 it is 3.999 mod 2 - 1 = 0.999.
TEST_F(VisitorStrollTest, StrollSwaysAroundThePreferredDirection)
{
    const struct
    {
        int64_t tick;
        float sway; // fmod(tick x 0.003, 2) - 1
    } cases[] = {{0, -1.0f}, {500, 0.5f}, {1000, 0.0f}, {1500, -0.5f}, {1333, 0.999f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tick);
        AISYSTEM().SetTickCount(c.tick);
        FloatVar(*visitor, "preferreddirection") = 0.1f;
        ASSERT_TRUE(visitorai::StartStroll(visitor));
        // The sway is scaled by pi/2 x 0.3, about 0.471, so the heading stays within 27 degrees of
        // the preference. At tick 500 it is 0.1 + 0.5 x 0.471 = 0.336.
        EXPECT_NEAR(TargetDir(), Wrapped(0.1f + c.sway * kVisitorStrollPi / 2.0f * 0.3f), 1e-4f);
        EXPECT_EQ(TargetAnim(), kAnimWalk);
        // Only the target heading sways. The preference stays put, or the swaying would add up
        // from one stroll to the next.
        EXPECT_FLOAT_EQ(Preferred(), 0.1f);
    }
}

TEST_F(VisitorStrollTest, BoxedInStrollTurnsFromItsTranslationAndTheTick)
{
    for (const auto& [c, r] :
         {std::pair{4, 4}, {5, 4}, {6, 4}, {4, 5}, {6, 5}, {4, 6}, {5, 6}, {6, 6}})
        Block(c, r);
    // With tick 0 the product below would be 0 and the spread would show nothing.
    AISYSTEM().SetTickCount(3);
    ASSERT_TRUE(visitorai::StartStroll(visitor));
    EXPECT_EQ(Preferred(), -1.0f);
    // 3 x 1000 x 1000 x 0.01 is 30000, which leaves about 0.932 modulo 1.5 pi. With rotation 1.0
    // added and 0.75 pi taken off, the heading is about -0.424 before wrapping. The spread lies
    // between 0 and 1.5 pi, so the turn stays within 135 degrees to either side of the rotation.
    const double spread = std::fmod(3.0 * 1000.0 * 1000.0 * 0.01, 1.5 * std::numbers::pi);
    EXPECT_NEAR(TargetDir(), Wrapped(static_cast<float>(spread) + 1.0f - 0.75f * kVisitorStrollPi), 1e-4f);
    EXPECT_EQ(TargetAnim(), kAnimWalk);
}

TEST_F(VisitorStrollTest, WanderingGoesThreeToSixHundredAwayAndSurvivesHugeProducts)
{
    const cPosition start = GetPos(*visitor, POSITION);
    int walks = 0;
    // Ticks whose products with x = y = 1000 are positive; the last wraps past 64 bits.
    for (const int64_t tick :
         {int64_t{1}, int64_t{7}, int64_t{123457}, INT64_C(0x3fffffffffffffff)})
    {
        SCOPED_TRACE(tick);
        AISYSTEM().SetTickCount(tick);
        // Cleared so that a target left by the previous tick is not measured.
        navvar::SetPos(*visitor, TARGETPOS, cPosition{});
        ASSERT_TRUE(visitorai::WanderRandomly(visitor));
        // Multiplied as unsigned, where an overflow wraps modulo 2^64, while a signed overflow
        // would be undefined.
        const uint64_t product = static_cast<uint64_t>(start.x) * static_cast<uint64_t>(start.y) *
                                 static_cast<uint64_t>(tick);
        // The sign decides the distance band below. The last tick is 2^62 - 1: a million times
        // 2^62 is a multiple of 2^64 and drops out, so k is -1000000.
        const int64_t k = static_cast<int64_t>(product);
        const cPosition target = GetPos(*visitor, TARGETPOS);
        // 110 means that a path to the target was found. Otherwise the visitor walks a heading
        // with 114 and there is no distance to check.
        if (TargetAnim() == AnimCode(110))
        {
            ++walks;
            const double distance = std::hypot(target.x - start.x, target.y - start.y);
            if (k >= 0)
            {
                // The band is 300 to 600, with 2 units of slack at either end for rounding.
                EXPECT_GE(distance, 298.0);
                EXPECT_LT(distance, 602.0);
            }
            else
            {
                // A negative product gives a shorter walk of up to 300, which must still lead away
                // from the start.
                EXPECT_GT(distance, 0.0);
                EXPECT_LE(distance, 302.0);
            }
        }
        else
            EXPECT_EQ(TargetAnim(), kAnimWalk); // no path: it walks the heading
    }
    // Without this the test could pass with no distance checked at all.
    EXPECT_GE(walks, 3); // open ground: the walks were found
}

TEST_F(VisitorStrollTest, FleesOnlyFromThreatsWithinItsEscapeDistance)
{
    BoolVar(*visitor, "gravitymode") = true;
    FloatVar(*visitor, "escapedistance") = 600.0f;
    // 500 units east of the visitor: inside an escape distance of 600, outside one of 400.
    const ObjectPtr lion = MakeActor("walker", 1500.0f, 1000.0f);
    ASSERT_TRUE(lion);
    // No object has the first id, so the search must go past it to the lion.
    IdsVar(*visitor, "listescape") = {424242, lion->GetId()};
    EXPECT_TRUE(visitorai::TryFlee(visitor));
    EXPECT_TRUE(HasNavigationPath(*visitor));

    const struct
    {
        const char* what;
        float escape;
        bool gravity;
        int32_t animation;
        bool indoor;
    } refused[] = {
        {"too far", 400.0f, true, 110, false}, {"no gravity", 600.0f, false, 110, false},
        {"running", 600.0f, true, 121, false}, {"hurt", 600.0f, true, 118, false},
        {"indoors", 600.0f, true, 110, true},
    };
    // Each row changes one value and keeps the others at 600, true, 110 and false. All four are
    // written every time, so nothing carries over from the row before.
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.what);
        FloatVar(*visitor, "escapedistance") = c.escape;
        BoolVar(*visitor, "gravitymode") = c.gravity;
        *visitor->FindAnimCodeVariable(ANIMATION) = AnimCode(c.animation);
        BoolVar(*visitor, "indoor") = c.indoor;
        EXPECT_FALSE(visitorai::TryFlee(visitor));
    }
}

TEST_F(VisitorStrollTest, BadWeatherSendsItToTheDoorOfARoofedBuilding)
{
    // The open hall is nearer, 600 away against 800, and stands first in the list, so picking the
    // other door shows that the roof decides.
    const ObjectPtr open = Door(1600.0f, 1000.0f, false);
    const ObjectPtr roofed = Door(1000.0f, 1800.0f, true);
    IdsVar(*visitor, "listdoor") = {open->GetId(), roofed->GetId()};
    EXPECT_FALSE(visitorai::TrySeekShelter(visitor)); // fine weather

    HoldWeather(0.95f);
    EXPECT_TRUE(visitorai::IsInBadWeatherOutdoors(visitor));
    ASSERT_TRUE(visitorai::TrySeekShelter(visitor));
    EXPECT_EQ(static_cast<uint32_t>(GetObjectId(*visitor, INTERACTORID)), roofed->GetId());
    EXPECT_EQ(TargetAnim(), kVisitorStrollAnimOpenDoor);

    // Out of reach of the roofed building, or already indoors: nothing.
    FloatVar(*visitor, "influenceradius") = 500.0f;
    // The roofed door is 800 away, beyond a radius of 500.
    EXPECT_FALSE(visitorai::TrySeekShelter(visitor));
    FloatVar(*visitor, "influenceradius") = 3000.0f;
    BoolVar(*visitor, "indoor") = true;
    // The radius is back at 3000 and the weather still bad, so being indoors is what stops it now.
    EXPECT_FALSE(visitorai::IsInBadWeatherOutdoors(visitor));
    EXPECT_FALSE(visitorai::TrySeekShelter(visitor));
}

TEST_F(VisitorStrollTest, RelievesItselfOnlyWhenTheToiletNeedIsEmpty)
{
    EXPECT_FALSE(visitorai::TryRelieveOutdoors(visitor)); // no SATTOILET
    // A reference into the visitor's own variable: the assignments below change what the code
    // under test reads.
    float& toilet = FloatVar(*visitor, "sattoilet");
    toilet = 0.01f;
    EXPECT_FALSE(visitorai::TryRelieveOutdoors(visitor));
    toilet = 0.0f;
    ASSERT_TRUE(visitorai::TryRelieveOutdoors(visitor));
    EXPECT_EQ(TargetAnim(), AnimCode(406));
    BoolVar(*visitor, "indoor") = true;
    EXPECT_FALSE(visitorai::TryRelieveOutdoors(visitor));
}

TEST_F(VisitorStrollTest, LitterIsDroppedOnlyInAZooThatIsNotAlreadyFilthy)
{
    GameObjectManager& objects = GAMEOBJECTMANAGER();
    EXPECT_FALSE(visitorai::TryDropLitter(visitor)); // no SATGARBAGE
    float& garbage = FloatVar(*visitor, "satgarbage");
    // A little satisfaction left is enough to hold the litter back.
    garbage = 0.1f;
    EXPECT_FALSE(visitorai::TryDropLitter(visitor));

    // CLEANNESS 0: the animation and the reset, no waste object.
    garbage = 0.0f;
    FloatVar(*visitor, "cleanness") = 0.0f;
    ASSERT_TRUE(visitorai::TryDropLitter(visitor));
    EXPECT_EQ(TargetAnim(), AnimCode(407));
    // Dropping litter fills the satisfaction up again, so it has to be emptied by hand before the
    // next drop.
    EXPECT_EQ(garbage, 1.0f);
    EXPECT_EQ(objects.CountObjects("waste", "special"), 0);

    garbage = 0.0f;
    // At 0.5 the same call also leaves one waste object behind, which it did not do at 0.
    FloatVar(*visitor, "cleanness") = 0.5f;
    ASSERT_TRUE(visitorai::TryDropLitter(visitor));
    EXPECT_EQ(objects.CountObjects("waste", "special"), 1);
    EXPECT_EQ(garbage, 1.0f);
}

TEST_F(VisitorStrollTest, RiotersJumpLowFencesAndBreakWeakOnes)
{
    const ObjectPtr fence = MakeObstacle(1600.0f, 1000.0f, 40.0f, 400.0f);
    ASSERT_TRUE(fence);
    BoolVar(*fence, "interactorfront") = true;
    fence->FindVec3Variable(DIMENSION)->z = 1.0f;
    FloatVar(*fence, "decay") = 0.5f;
    // The first id belongs to no object and has to be skipped.
    IdsVar(*visitor, "listfence") = {424242, fence->GetId()};
    BoolVar(*visitor, "rioter") = true;
    FloatVar(*visitor, "maxjumpheight") = 1.0f;
    // With strength 0 the fence cannot be broken, so the first success below can only be a jump.
    FloatVar(*visitor, "strength") = 0.0f;

    // Content rioters stay calm.
    FloatVar(*visitor, "satisfaction") = 0.5f;
    // The limit is strict: at 0.5 the rioter is calm, at 0.49 it acts.
    EXPECT_FALSE(visitorai::TryRiot(visitor));

    // (1 - 0.5) x 2 x 1 = 1 <= MAXJUMPHEIGHT 1: jumped.
    FloatVar(*visitor, "satisfaction") = 0.49f;
    ASSERT_TRUE(visitorai::TryRiot(visitor));
    EXPECT_EQ(TargetAnim(), AnimCode(146));
    EXPECT_EQ(static_cast<uint32_t>(GetObjectId(*visitor, INTERACTORID)), fence->GetId());

    // Too high to jump; STABILITY 1 (the default) and DECAY 0 give way only to STRENGTH above 1.
    FloatVar(*fence, "decay") = 0.0f;
    // With decay 0 the height to clear is (1 - 0) x 2 x 1 = 2, above the jump height of 1.
    // Strength equal to the stability of 1 is not enough either, while 1.01 is.
    FloatVar(*visitor, "strength") = 1.0f;
    EXPECT_FALSE(visitorai::TryRiot(visitor));
    FloatVar(*visitor, "strength") = 1.01f;
    ASSERT_TRUE(visitorai::TryRiot(visitor));
    EXPECT_EQ(TargetAnim(), AnimCode(117));

    // Not a rioter.
    BoolVar(*visitor, "rioter") = false;
    // Strength 1.01 would still break the fence, so the missing flag alone keeps the visitor calm.
    EXPECT_FALSE(visitorai::TryRiot(visitor));
}
} // namespace

TEST_F(VisitorStrollTest, OffTheWayItWalksToTheFirstWaysideInReach)
{
    // A gravel way along row 10; the visitor stands off it at (1000, 1400).
    for (int32_t column = 0; column < 33; ++column)
        WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(column + 10 * 33)].surface = 8;
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    // The surfaces were written straight into the grid, so the collision system has to work out
    // its environment again before the waysides exist.
    collision.RefreshEnvironment();
    ASSERT_TRUE(collision.GetEnvironmentObject(CollisionSystemImpl::ENV_WAYSIDE)
                    ->AddBoolVariable("interactorback", true)); // the side away from the way
    // Row 9 borders the way in row 10, while row 5 lies well away from it.
    const int32_t wayside = 5 + 9 * 33, inland = 5 + 5 * 33;
    ASSERT_TRUE(collision.HasEnvironment(wayside, CollisionSystemImpl::ENV_WAYSIDE));
    ASSERT_FALSE(collision.HasEnvironment(inland, CollisionSystemImpl::ENV_WAYSIDE));
    *visitor->FindCellVariable(POSITION) = At(1000.0f, 1400.0f);
    // The visitor's variable and the collision system each keep a position, and both must agree.
    collision.SetAgentPosition(visitor, At(1000.0f, 1400.0f));

    // The inland point comes first but is no wayside, so the search has to pass over it.
    behaviourtest::CellsVar(*visitor, "listwayside") = {inland, wayside};
    FloatVar(*visitor, "influenceradius") = 100.0f;
    // The wayside in row 9 lies at y = 1800, 400 from the visitor: out of reach at a radius of
    // 100, within it at 3000.
    EXPECT_FALSE(visitorai::TryGoToWayside(visitor));
    FloatVar(*visitor, "influenceradius") = 3000.0f;
    ASSERT_TRUE(visitorai::TryGoToWayside(visitor));
    EXPECT_EQ(TargetAnim(), AnimCode(110));
    const cPosition target = GetPos(*visitor, TARGETPOS);
    EXPECT_NEAR(target.x, 1000, 200);
    // The target lies between 1600 and 1800, on the visitor's side of the way.
    EXPECT_NEAR(target.y, 1700, 100);
}
