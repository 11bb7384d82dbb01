#include "game/navigation/tests/CollisionTestSupport.h"

#include "game/construction/LinkedObjects.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"
#include "platform/pathengine/PathEngine.h"

#include <cmath>

using collisiontest::CollisionFixture;

namespace
{
constexpr float kCollisionSpotsPi = 3.14159265f;

class SpotTest : public CollisionFixture
{
protected:
    void SetUp() override
    {
        CollisionFixture::SetUp();
        MakeWorld(1, 33, 200);
        collision().SetCallBackParameters(5, -1);
        keeper = Make("keeper", "animals", 1000.0f, 1000.0f, 20.0f, 30.0f);
        ASSERT_TRUE(collision().AddGameObject(keeper));
        stable = Make("stable", "buildings", 3000.0f, 3000.0f, 200.0f, 100.0f);
        ASSERT_TRUE(collision().AddGameObject(stable));
        collision().FixObject(stable);
    }

    // Water with its surface at the height given over the world cell under (x, y).
    void Flood(float x, float y, float surface)
    {
        World& world = WORLD();
        std::shared_ptr<WaterSimulation> water = world.GetWaterSimulation();
        ASSERT_TRUE(water);
        const int32_t cell = world.GetCellIndexAt(x, y);
        ASSERT_TRUE(water->IsValidCell(cell));
        WaterCell& w = water->GetCells()[static_cast<size_t>(cell)];
        w.volume = 1.0f;
        w.surface = surface;
    }

    std::shared_ptr<GameObject> keeper, stable;
};
} // namespace

TEST_F(SpotTest, InteractionSpotsLieOnTheTargetsSides)
{
    CollisionSystemImpl& c = collision();
    // Reach: interact distance 10 + own dimension x 20 = 30, above the agent radius 23.
    const struct
    {
        int32_t side;
        int32_t x, y;
        float heading;
    } cases[] = {{0, 3230, 3000, kCollisionSpotsPi}, {1, 3000, 2870, 3 * kCollisionSpotsPi / 2}, {2, 2770, 3000, 0.0f},
                 {3, 3000, 3130, kCollisionSpotsPi / 2}};
    for (const auto& k : cases)
    {
        cPosition spot;
        float heading = -1.0f;
        ASSERT_TRUE(c.FindFreePosition(spot, heading, keeper, stable, k.side, 1, 0.0f)) << k.side;
        EXPECT_EQ(spot.x, k.x) << k.side;
        EXPECT_EQ(spot.y, k.y) << k.side;
        EXPECT_NEAR(heading, k.heading, 1e-4f) << k.side;
    }
    // A target turned by a quarter: side 2 looks along 3 pi / 2 before facing the target;
    // reversed it stays so, flanked it turns a further quarter.
    stable->FindVec3Variable(ROTATION)->z = kCollisionSpotsPi / 2;
    cPosition spot;
    float heading = 0.0f;
    ASSERT_TRUE(c.FindFreePosition(spot, heading, keeper, stable, 2, 1, 0.0f));
    EXPECT_NEAR(heading, kCollisionSpotsPi / 2, 1e-4f);
    EXPECT_EQ(spot.x, 3000);
    EXPECT_EQ(spot.y, 3230);
    stable->AddBoolVariable("interactreverse", true);
    ASSERT_TRUE(c.FindFreePosition(spot, heading, keeper, stable, 2, 1, 0.0f));
    EXPECT_NEAR(heading, 3 * kCollisionSpotsPi / 2, 1e-4f);
    stable->AddBoolVariable("interactflank", true);
    ASSERT_TRUE(c.FindFreePosition(spot, heading, keeper, stable, 2, 1, 0.0f));
    EXPECT_NEAR(heading, 0.0f, 1e-4f);
    // Two spots side by side (n = 2) and half the reach (m = 0.5).
    stable->FindVec3Variable(ROTATION)->z = 0.0f;
    ASSERT_TRUE(c.FindFreePosition(spot, heading, keeper, stable, 0, 2, 0.5f));
    EXPECT_EQ(spot.x, 3215);
    EXPECT_EQ(spot.y, 3050);
    // Off the mesh.
    *stable->FindCellVariable(POSITION) = cPosition{6390, 3000, 0};
    EXPECT_FALSE(c.FindFreePosition(spot, heading, keeper, stable, 0, 1, 0.0f));
    EXPECT_EQ(spot.cell, -1);
}

TEST_F(SpotTest, PlaceSearchPrefersTheShortestReachableSide)
{
    CollisionSystemImpl& c = collision();
    cPosition place;
    float heading = -1.0f, length = 0.0f;
    c.m_PathQueryFlag = false;
    ASSERT_TRUE(c.FindPlaceForObject(place, heading, length, keeper, stable, "staff", 1, -1.0f, -1.0f));
    EXPECT_TRUE(c.m_PathQueryFlag);
    EXPECT_EQ(place.x, 2770); // the back, nearest the keeper
    EXPECT_NEAR(heading, 0.0f, 1e-4f);
    EXPECT_GT(length, 2600.0f);
    EXPECT_LT(length, 2800.0f);
    // One side only; reachable sides in order.
    ASSERT_TRUE(c.FindPlaceAtSide(place, heading, length, keeper, stable, "staff", -1.0f, -1.0f, 0));
    EXPECT_EQ(place.x, 3230);
    EXPECT_FALSE(c.FindPlaceAtSide(place, heading, length, keeper, stable, "staff", -1.0f, -1.0f, 4));
    EXPECT_EQ(length, 0.0f);
    ASSERT_TRUE(c.FindReachableSide(length, keeper, stable, "staff", -1.0f, -1.0f));
    EXPECT_GT(length, 2800.0f); // the front comes first
    // Water limits: the ground is dry, so a least depth of 0 finds nothing.
    EXPECT_FALSE(c.FindPlaceForObject(place, heading, length, keeper, stable, "staff", 1, 0.0f, -1.0f));
    EXPECT_EQ(length, 100000.0f);
    EXPECT_TRUE(c.IsWaterDepthInRange(-5000.0f, 1.0f, 0.0f, -1.0f, -1.0f));
    EXPECT_FALSE(c.IsWaterDepthInRange(100.0f, 100.0f, 0.0f, 0.0f, -1.0f));
    EXPECT_TRUE(c.IsWaterDepthInRange(100.0f, 100.0f, 0.0f, -1.0f, 10.0f));
    // A target without side flags, and a call limit of 0.
    auto rock = Make("rock", "buildings", 5000.0f, 5000.0f, 50.0f, 50.0f);
    EXPECT_FALSE(c.FindPlaceForObject(place, heading, length, keeper, rock, "staff", 1, -1.0f, -1.0f));
    EXPECT_EQ(length, 100000.0f);
    EXPECT_FALSE(c.FindReachableSide(length, keeper, rock, "staff", -1.0f, -1.0f));
    c.SetCallBackParameters(5, 0);
    EXPECT_FALSE(c.FindPlaceForObject(place, heading, length, keeper, stable, "staff", 1, -1.0f, -1.0f));
    EXPECT_EQ(place.cell, -1);
}

TEST_F(SpotTest, WaterDepthIsMeasuredFromTheGroundUnderTheSpot)
{
    CollisionSystemImpl& c = collision();
    World& world = WORLD();
    // Water up to 300 over ground raised to 100 around (1000, 1000): 200 deep. The corner cell
    // holds water too, but a spot off the map has none.
    for (float& height : world.m_GroundGrid.GetHeights())
        height = 100.0f * world.m_InvWorldSize;
    Flood(1000.0f, 1000.0f, 300.0f);
    Flood(0.0f, 0.0f, 300.0f);
    const struct
    {
        float x, least, greatest;
        bool inRange;
    } cases[] = {{1000.0f, 150.0f, -1.0f, true},  {1000.0f, 250.0f, -1.0f, false},
                 {1000.0f, -1.0f, 250.0f, true},  {1000.0f, -1.0f, 150.0f, false},
                 {1400.0f, 0.0f, -1.0f, false},   {1400.0f, -1.0f, 10.0f, true},
                 {-1.0f, 0.0f, -1.0f, false},     {0.0f, 150.0f, 250.0f, true}};
    for (const auto& k : cases)
        EXPECT_EQ(c.IsWaterDepthInRange(k.x, k.x, 0.0f, k.least, k.greatest), k.inRange)
            << k.x << " " << k.least << " " << k.greatest;
    // Higher ground under the same water: 50 deep.
    for (float& height : world.m_GroundGrid.GetHeights())
        height = 250.0f * world.m_InvWorldSize;
    EXPECT_FALSE(c.IsWaterDepthInRange(1000.0f, 1000.0f, 0.0f, 100.0f, -1.0f));
    EXPECT_TRUE(c.IsWaterDepthInRange(1000.0f, 1000.0f, 0.0f, 40.0f, 60.0f));
}

TEST_F(SpotTest, ReachableSidesKeepToTheActorsWater)
{
    // Water 300 deep over the front's spot (3230, 3000) only. Sides are tried in order: an
    // actor kept out of deep water goes on to the right side's spot (3000, 2870), one that
    // needs water stops at the front, and one that needs more than there is finds none.
    CollisionSystemImpl& c = collision();
    Flood(3230.0f, 3000.0f, 300.0f);
    const struct
    {
        float least, greatest;
        bool found;
        int32_t x, y;
    } cases[] = {{-1.0f, 10.0f, true, 3000, 2870},
                 {0.0f, -1.0f, true, 3230, 3000},
                 {400.0f, -1.0f, false, 0, 0}};
    for (const auto& k : cases)
    {
        float length = -1.0f;
        ASSERT_EQ(c.FindReachableSide(length, keeper, stable, "staff", k.least, k.greatest),
                  k.found)
            << k.least << " " << k.greatest;
        if (!k.found)
            continue;
        float direct = 0.0f;
        ASSERT_TRUE(c.TestPathTo(direct, keeper, c.PositionAt(static_cast<float>(k.x),
                                                              static_cast<float>(k.y)),
                                 "staff", false, -1.0f, -1.0f));
        EXPECT_FLOAT_EQ(length, direct) << k.least << " " << k.greatest;
    }
    // One side asked for: the front is in the water, the back is dry.
    cPosition place;
    float heading = 0.0f, length = 0.0f;
    EXPECT_FALSE(c.FindPlaceAtSide(place, heading, length, keeper, stable, "staff", -1.0f, 10.0f, 0));
    EXPECT_EQ(place.cell, -1);
    ASSERT_TRUE(c.FindPlaceAtSide(place, heading, length, keeper, stable, "staff", -1.0f, 10.0f, 2));
    EXPECT_EQ(place.x, 2770);
    EXPECT_EQ(place.y, 3000);
    EXPECT_GE(place.cell, 0);
}

TEST_F(SpotTest, DoorsAndPathTests)
{
    CollisionSystemImpl& c = collision();
    float length = 0.0f;
    EXPECT_FALSE(c.FindReachableDoor(length, keeper, stable, "staff", -1.0f, -1.0f));
    auto narrow = Make("door", "buildings", 3300.0f, 2900.0f, 20.0f, 20.0f);
    auto door = Make("door", "buildings", 3300.0f, 3000.0f, 20.0f, 60.0f);
    LinkedObjects::ForEach(stable, narrow);
    LinkedObjects::ForEach(stable, door);
    ASSERT_TRUE(c.FindReachableDoor(length, keeper, stable, "staff", -1.0f, -1.0f));
    // The wide door's spot, in front of it beside its middle: (3350, 3030).
    EXPECT_GT(length, 3000.0f);
    iPath* direct = c.FindPath(c.PositionAt(3350.0f, 3030.0f), keeper, "staff", false);
    ASSERT_TRUE(direct);
    EXPECT_FLOAT_EQ(length, CollisionSystemImpl::GetPathLength(direct));
    direct->destroy();

    // Path tests: blocked target, reachable target.
    EXPECT_FALSE(c.TestPathTo(length, keeper, c.PositionAt(3000.0f, 3000.0f), "staff", false, -1.0f, -1.0f));
    EXPECT_EQ(length, 0.0f);
    EXPECT_TRUE(c.TestPathTo(length, keeper, c.PositionAt(1500.0f, 1000.0f), "staff", false, -1.0f, -1.0f));
    EXPECT_FLOAT_EQ(length, 500.0f);
}

TEST_F(SpotTest, NextWayPointFollowsTheWayInEightSectors)
{
    CollisionSystemImpl& c = collision();
    const auto at = [](int32_t column, int32_t row) { return column + row * 33; };
    c.SetAgentPosition(keeper, c.GetGridPosition(at(10, 10)));
    for (int32_t i : {at(11, 10), at(11, 9), at(10, 9), at(9, 11)})
        SetSurface(i, 8);
    const struct
    {
        float heading;
        bool found;
        int32_t index;
    } cases[] = {
        {0.1f, true, at(11, 10)},             // straight on
        {kCollisionSpotsPi / 4, true, at(10, 9)},           // diagonal free, then its row neighbour
        {kCollisionSpotsPi / 2, true, at(10, 9)},
        {kCollisionSpotsPi, false, -1},                     // no way there
        {5 * kCollisionSpotsPi / 4, false, -1},             // diagonal (9, 11) free, (10, 11) and (9, 10) not
        {-kCollisionSpotsPi / 4 + 2 * kCollisionSpotsPi * 3, false, -1},  // (11, 11): not way
    };
    for (const auto& k : cases)
    {
        int32_t index = 77;
        EXPECT_EQ(c.FindNextWayPoint(keeper, k.heading, index, "staff", true, -1.0f, -1.0f), k.found)
            << k.heading;
        EXPECT_EQ(index, k.index) << k.heading;
    }
    // The row neighbour taken, the column neighbour as the last candidate.
    SetSurface(at(10, 9), 0);
    int32_t index = 0;
    EXPECT_TRUE(c.FindNextWayPoint(keeper, kCollisionSpotsPi / 4, index, "staff", true, -1.0f, -1.0f));
    EXPECT_EQ(index, at(11, 10));
    // A locked way point or one with something standing on it is not free.
    SetFlags(at(11, 10), GROUNDCELL_LOCKED);
    EXPECT_FALSE(c.IsFreeWayPoint(keeper, at(11, 10), "staff", true, -1.0f, -1.0f));
    auto blocker = Make("rock", "buildings", 2200.0f, 1800.0f, 50.0f, 50.0f);
    ASSERT_TRUE(c.AddGameObject(blocker));
    EXPECT_FALSE(c.IsFreeWayPoint(keeper, at(11, 9), "staff", true, -1.0f, -1.0f));
    EXPECT_FALSE(c.IsFreeWayPoint(keeper, -1, "staff", true, -1.0f, -1.0f));
}

TEST_F(SpotTest, StepTestsAndRidingPlaces)
{
    CollisionSystemImpl& c = collision();
    const auto at = [](int32_t column, int32_t row) { return column + row * 33; };
    c.SetAgentPosition(keeper, c.GetGridPosition(at(10, 10)));
    SetFlags(at(11, 9), GROUNDCELL_LOCKED); // north-east
    auto rock = Make("rock", "buildings", 1800.0f, 2200.0f, 50.0f, 50.0f); // (9, 11)
    ASSERT_TRUE(c.AddGameObject(rock));
    const struct
    {
        float heading;
        bool ok;
        int32_t cell;
    } cases[] = {
        {0.0f, true, at(11, 10)},
        {kCollisionSpotsPi / 4, false, at(11, 9)},      // locked
        {kCollisionSpotsPi / 2, true, at(10, 9)},
        {3 * kCollisionSpotsPi / 4, true, at(9, 9)},    // (9, 10) and (10, 9) free as well
        {5 * kCollisionSpotsPi / 4, false, at(9, 11)},  // the rock stands there
        {7 * kCollisionSpotsPi / 4, true, at(11, 11)},
    };
    for (const auto& k : cases)
    {
        int32_t cell = 0;
        EXPECT_EQ(c.TestStepInDirection(keeper, k.heading, cell, "staff", -1.0f, -1.0f), k.ok)
            << k.heading;
        EXPECT_EQ(cell, k.cell) << k.heading;
    }
    // A diagonal whose side neighbour is blocked.
    SetFlags(at(11, 10), GROUNDCELL_LOCKED);
    int32_t cell = 0;
    EXPECT_FALSE(c.TestStepInDirection(keeper, 7 * kCollisionSpotsPi / 4, cell, "staff", -1.0f, -1.0f));
    EXPECT_EQ(cell, at(11, 11));
    // Off the grid.
    c.SetAgentPosition(keeper, c.GetGridPosition(at(0, 5)));
    EXPECT_FALSE(c.TestStepInDirection(keeper, kCollisionSpotsPi, cell, "staff", -1.0f, -1.0f));
    EXPECT_EQ(cell, -1);

    // Behind an actor, facing it.
    c.SetAgentPosition(keeper, c.PositionAt(1000.0f, 1000.0f));
    auto zebra = Make("zebra", "animals", 2000.0f, 1000.0f, 20.0f, 35.0f);
    ASSERT_TRUE(c.AddGameObject(zebra));
    cPosition place;
    float heading = -1.0f;
    c.m_PathQueryFlag = false;
    ASSERT_TRUE(c.FindRidingPlace(place, heading, keeper, zebra, "staff", 1, -1.0f, -1.0f, 2));
    EXPECT_TRUE(c.m_PathQueryFlag);
    // Reach 30 + the zebra's radius 23 behind it, looking along its heading.
    EXPECT_EQ(place.x, 2000 - 53);
    EXPECT_EQ(place.y, 1000);
    EXPECT_NEAR(heading, 0.0f, 1e-4f);
    c.SetCallBackParameters(5, 0);
    EXPECT_FALSE(c.FindRidingPlace(place, heading, keeper, zebra, "staff", 1, -1.0f, -1.0f, 2));
}
