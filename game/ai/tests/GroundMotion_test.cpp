// Ground, indoor, air and water motion: gaits by slope and run mode, the ground and height
// rules outdoors, flying, falling, jumping, swimming and diving by height above ground and
// water, and the floor levels and climbs inside a building.
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/GroundMotion.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

class GroundMotionTest : public aitest::WalkerTest
{
protected:
    void SetMove(float forward, float up)
    {
        *walker->FindVec3Variable(MOVETRANSLATION) = NiPoint3(forward, 0.0f, up);
        *walker->FindFloatVariable(BLENDTIME) = 0.0f;
    }
    NiPoint3& Translation() { return *walker->FindVec3Variable(TRANSLATION); }
    NiPoint3& Rotation() { return *walker->FindVec3Variable(ROTATION); }
};

TEST_F(GroundMotionTest, GaitsFollowSlopeRunModeAndTime)
{
    struct Case
    {
        float pitch;
        bool run;
        float moveTime;
        int32_t targetAnim, interactorDiff, next, expected;
    };
    const Case cases[] = {
        {0.3f, false, 1.0f, 110, 0, 114, 125},  {0.8f, true, 1.0f, 110, 0, 114, 124},
        {0.3f, true, 1.0f, 110, 0, 114, 121},   {-0.3f, true, 1.0f, 110, 0, 114, 121},
        {-0.3f, false, 1.0f, 110, 0, 121, 126}, {0.0f, true, 1.0f, 110, 0, 114, 121},
        {0.0f, true, 1.0f, 117, 0, 114, 114},   {0.0f, true, 2.0f, 117, 0, 114, 121},
        {0.0f, true, 0.4f, 110, 0, 114, 114},   {0.0f, true, 0.1f, 110, 0, 121, 121},
        {0.0f, false, 3.0f, 110, 0, 121, 114},  {0.1f, false, 1.0f, 110, 30, 114, 123},
        {0.3f, false, 1.0f, 110, 0, 116, 116},  {0.3f, false, 1.0f, 110, 0, 110, 110},
        {0.3f, false, 1.0f, 110, 0, 111, 111},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pitch << " " << c.run << " " << c.moveTime << " "
                                        << c.targetAnim << " " << c.next);
        Translation().z = 10.0f; // above the ground: its pitch stays
        Rotation().y = c.pitch;
        SetRunMode(walker, c.run);
        *walker->FindFloatVariable(MOVETIME) = c.moveTime;
        *walker->FindAnimCodeVariable(TARGETANIM) = AnimCode(c.targetAnim);
        *walker->FindLongVariable(INTERACTORDIFF) = c.interactorDiff;
        int32_t next = c.next;
        NavigateOutdoor(walker, next);
        EXPECT_EQ(next, c.expected);
    }
    // No gait change while the move still blends.
    *walker->FindFloatVariable(BLENDTIME) = 1.0f;
    *walker->FindFloatVariable(MOVETIME) = 0.5f;
    Rotation().y = 0.3f;
    int32_t next = 114;
    NavigateOutdoor(walker, next);
    EXPECT_EQ(next, 114);
}

TEST_F(GroundMotionTest, OutdoorsTheGroundLiftsButNeverLowers)
{
    SetGroundHeight(5 + 5 * 33, 60.0f); // the grid point at (1000, 1000)
    const float ground = GetGroundHeightUnder(walker);
    ASSERT_GT(ground, 0.0f);
    Translation().z = ground - 20.0f;
    int32_t next = 110;
    NavigateOutdoor(walker, next);
    EXPECT_FLOAT_EQ(Translation().z, ground);
    Translation().z = ground + 20.0f;
    NavigateOutdoor(walker, next);
    EXPECT_FLOAT_EQ(Translation().z, ground + 20.0f);
}

// Gravity mode over flat dry ground at 0, and over water whose surface is 200 (the walker
// swims 40 below it: swim height 160; dive depth 50).
TEST_F(GroundMotionTest, AirAndWaterByHeightAndVerticalMove)
{
    struct Case
    {
        const char* what;
        bool water, fly, dive;
        float z, up;
        int32_t anim, next, expected;
        bool pathDropped;
        float expectedZ;
    };
    const float same = -1.0f;
    const Case cases[] = {
        {"take off", false, true, false, 0.0f, 0.0f, 110, 114, 154, false, 0.0f},
        {"flying on", false, true, false, 0.0f, 0.0f, 152, 114, 152, false, 0.0f},
        {"walking on", false, false, false, 0.0f, 0.0f, 114, 114, 114, false, 0.0f},
        {"out of the water", false, false, false, 0.0f, 0.0f, 134, 134, 114, false, 0.0f},
        {"in the air", false, false, false, 20.0f, 0.0f, 114, 114, 145, true, same},
        {"landing", false, false, false, 0.0f, -8.0f, 147, 114, 110, false, 0.0f},
        {"falling", false, false, false, 50.0f, -8.0f, 114, 114, 147, true, same},
        {"jumping up", false, false, false, 0.0f, 8.0f, 114, 114, 146, true, same},
        {"rising flight", false, true, false, 100.0f, 8.0f, 114, 114, 154, false, same},
        {"rising stand", false, true, false, 100.0f, 8.0f, 110, 110, 148, false, same},
        {"swimming", true, false, false, 160.0f, 0.0f, 134, 114, 134, false, 160.0f},
        {"snap to surface", true, false, false, 157.0f, 0.0f, 134, 114, 134, false, 160.0f},
        {"diving down", true, false, true, 160.0f, 0.0f, 134, 114, 144, false, 160.0f},
        {"deep dive", true, false, true, 100.0f, 0.0f, 141, 114, 141, false, same},
        {"shallow dive", true, false, true, 130.0f, 0.0f, 144, 114, 144, false, same},
        {"no diving: rise", true, false, false, 100.0f, 0.0f, 134, 114, 143, false, same},
        {"dead floats", true, false, false, 160.0f, 0.0f, 200, 200, 226, false, 160.0f},
        {"running in water", true, false, false, 160.0f, 0.0f, 121, 121, 110, true, 160.0f},
        {"surfacing", true, false, false, 160.0f, 8.0f, 143, 114, 130, false, same},
        {"rising under water", true, false, false, 100.0f, 8.0f, 143, 114, 143, true, same},
        {"over the water", true, false, false, 300.0f, 0.0f, 114, 114, 145, true, same},
    };
    const int32_t cell = 5 + 5 * 33;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.water)
            SetWater(cell, 200.0f);
        else
            SetWater(cell, 0.0f);
        if (!c.water)
            WORLD().GetWaterSimulation()->GetCells()[cell].volume = 0.0f;
        SetGravityMode(walker, true);
        SetFlyMode(walker, c.fly);
        SetDiveMode(walker, c.dive);
        ASSERT_TRUE(GoTo(walker, At(1600.0f, 1000.0f), -1.0f, 110, nullptr, 0, false));
        Translation().z = c.z;
        SetMove(10.0f, c.up);
        *walker->FindAnimCodeVariable(ANIMATION) = AnimCode(c.anim);
        int32_t next = c.next;
        NavigateOutdoor(walker, next);
        EXPECT_EQ(next, c.expected);
        EXPECT_EQ(!HasNavigationPath(*walker), c.pathDropped);
        EXPECT_FLOAT_EQ(Translation().z, c.expectedZ == same ? c.z : c.expectedZ);
    }
}

// A diver dives only where the water holds its dive depth, and dives down (144) above that
// depth and on (141) below it; a non-diver's dive depth changes nothing. The walker swims at
// 160 in water 200 deep over ground at 0.
TEST_F(GroundMotionTest, TheDiveDepthCountsOnlyForDivers)
{
    struct Case
    {
        const char* what;
        bool dive;
        float diveDepth, z;
        int32_t expected;
    };
    const Case cases[] = {
        {"deeper than the water: rise", true, 200.0f, 100.0f, 143},
        {"within the water: dive on", true, 20.0f, 100.0f, 141},
        {"above the dive depth: dive down", true, 20.0f, 145.0f, 144},
        {"below the dive depth: dive on", true, 20.0f, 130.0f, 141},
        {"no diver: rise whatever the depth", false, 20.0f, 100.0f, 143},
    };
    const int32_t cell = 5 + 5 * 33;
    SetWater(cell, 200.0f);
    ASSERT_TRUE(walker->AddFloatVariable("divedepth", 0.0f));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetGravityMode(walker, true);
        SetFlyMode(walker, false);
        SetDiveMode(walker, c.dive);
        *walker->FindFloatVariable(DIVEDEPTH) = c.diveDepth;
        ASSERT_TRUE(GoTo(walker, At(1600.0f, 1000.0f), -1.0f, 110, nullptr, 0, false));
        Translation().z = c.z;
        SetMove(10.0f, 0.0f);
        *walker->FindAnimCodeVariable(ANIMATION) = AnimCode(134);
        int32_t next = 114;
        NavigateOutdoor(walker, next);
        EXPECT_EQ(next, c.expected);
    }
}

TEST_F(GroundMotionTest, IndoorsTheObjectSnapsToTheFloorLevels)
{
    ObjectPtr house = MakeObstacle(3000.0f, 3000.0f, 400.0f, 400.0f);
    ASSERT_TRUE(house->AddBoolVariable("building", true));
    ASSERT_TRUE(house->AddFloatVariable("entranceheight", 50.0f));
    ASSERT_TRUE(house->AddFloatVariable("stairheight", 250.0f));
    *house->FindVec3Variable(TRANSLATION) = NiPoint3(3000.0f, 3000.0f, 100.0f);
    house->FindVec3Variable(DIMENSION)->z = 225.0f; // roof at 100 + 50 + 450 = 600
    *walker->FindBoolVariable(INDOOR) = true;
    *walker->FindULongVariable(INTERACTORID) = house->GetId();
    SetGravityMode(walker, true);
    SetMove(10.0f, 0.0f);
    struct Case
    {
        float z, expected;
    };
    // Snap distance 5: roof 600, stair landing 400, entrance 150, else the floor 100.
    const Case cases[] = {{595.0f, 600.0f}, {594.0f, 400.0f}, {396.0f, 400.0f},
                          {149.0f, 150.0f}, {140.0f, 100.0f}, {90.0f, 100.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.z);
        Translation().z = c.z;
        int32_t next = 114;
        NavigateIndoor(walker, next);
        EXPECT_FLOAT_EQ(Translation().z, c.expected);
        EXPECT_EQ(next, 114);
    }

    // Climbing ends at the climb height.
    *walker->FindFloatVariable(CLIMBHEIGHT) = 300.0f;
    SetMove(10.0f, 5.0f);
    Translation().z = 200.0f;
    int32_t next = 124;
    NavigateIndoor(walker, next);
    EXPECT_FLOAT_EQ(Translation().z, 200.0f);
    // Nose up along the climb (the engine's angle approximation of atan(0.5)).
    EXPECT_GT(Rotation().y, 0.35f);
    EXPECT_LT(Rotation().y, 0.5f);
    Translation().z = 305.0f;
    NavigateIndoor(walker, next);
    EXPECT_FLOAT_EQ(Translation().z, 300.0f);
    EXPECT_EQ(next, 110);

    // Without its building the object is outdoors again.
    *walker->FindULongVariable(INTERACTORID) = 4711;
    NavigateIndoor(walker, next);
    EXPECT_FALSE(walker->GetBoolVariable(INDOOR));
    EXPECT_EQ(next, 110);
}

TEST_F(GroundMotionTest, RampHeightsLieBetweenFrontAndBack)
{
    ObjectPtr ramp = MakeObstacle(3000.0f, 3000.0f, 200.0f, 200.0f);
    NiPoint3 normal;
    *ramp->FindVec3Variable(TRANSLATION) = NiPoint3(0.0f, 0.0f, 100.0f);
    EXPECT_FLOAT_EQ(GetRampHeight(ramp, 50.0f, 0.0f, 0.0f, normal), 100.0f); // no ramp
    ASSERT_TRUE(ramp->AddVec3Variable("fronttranslation", NiPoint3(100.0f, 0.0f, 150.0f)));
    ASSERT_TRUE(ramp->AddVec3Variable("backtranslation", NiPoint3(-100.0f, 0.0f, 50.0f)));
    EXPECT_FLOAT_EQ(GetRampHeight(ramp, 50.0f, 7.0f, 0.0f, normal), 125.0f);
    EXPECT_NEAR(normal.x, -1.0f / std::sqrt(5.0f), 1e-5f);
    EXPECT_NEAR(normal.z, 2.0f / std::sqrt(5.0f), 1e-5f);
    EXPECT_FLOAT_EQ(GetRampHeight(ramp, 300.0f, 0.0f, 0.0f, normal), 150.0f); // clamped
    EXPECT_EQ(normal, NiPoint3(0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(GetRampHeight(ramp, -300.0f, 0.0f, 0.0f, normal), 50.0f);
}

// The ground under an actor is remembered while nothing it depends on changes: every input
// changed alone, every kind of ground change and a new map must give the world's own answer,
// bit for bit.
TEST_F(GroundMotionTest, TheGroundUnderAnActorFollowsEveryChange)
{
    World& world = WORLD();
    // A bumpy ground, so that every input moves the answer.
    for (int32_t point = 0; point < 33 * 33; ++point)
        world.m_GroundGrid.GetHeights()[static_cast<size_t>(point)] =
            static_cast<float>((point * 37) % 23) * 3.5f * world.m_InvWorldSize;
    *walker->FindVec3Variable(STANDSPACE) = NiPoint3(150.0f, 70.0f, 0.0f);
    *walker->FindFloatVariable(MORPHSCALE) = 1.0f;
    Translation() = NiPoint3(1010.0f, 990.0f, 0.0f);
    Rotation() = NiPoint3(0.0f, 0.0f, 0.3f);
    // The world's own height, pitch and roll for the actor as it stands; the remembered answer
    // must be the same bits, asked once and again.
    const auto expectTheWorldsAnswer = [&](const char* what) {
        SCOPED_TRACE(what);
        const NiPoint3 space =
            *walker->FindVec3Variable(STANDSPACE) * *walker->FindFloatVariable(MORPHSCALE);
        NiPoint3 answer;
        answer.x = world.GetFootprintHeightAndTilt(Translation(), Rotation(), space.x, space.y,
                                                   answer.y, answer.z);
        for (int asked = 0; asked < 2; ++asked) // worked out, then remembered
        {
            NiPoint3 got(0.0f, 1.0f, 1.0f);
            got.x = GetGroundHeightUnder(walker, got.y, got.z);
            EXPECT_EQ(std::bit_cast<uint32_t>(got.x), std::bit_cast<uint32_t>(answer.x));
            EXPECT_EQ(std::bit_cast<uint32_t>(got.y), std::bit_cast<uint32_t>(answer.y));
            EXPECT_EQ(std::bit_cast<uint32_t>(got.z), std::bit_cast<uint32_t>(answer.z));
        }
        return answer;
    };
    NiPoint3 last = expectTheWorldsAnswer("start");
    // Every change below moves the height or the tilt.
    const auto expectMoved = [&](const char* what) {
        const NiPoint3 answer = expectTheWorldsAnswer(what);
        EXPECT_NE(answer, last) << what;
        last = answer;
    };
    Translation().x += 40.0f;
    expectMoved("x");
    Translation().y -= 45.0f;
    expectMoved("y");
    Rotation().z = 1.4f;
    expectMoved("heading");
    *walker->FindVec3Variable(STANDSPACE) = NiPoint3(260.0f, 70.0f, 0.0f);
    expectMoved("length");
    *walker->FindVec3Variable(STANDSPACE) = NiPoint3(260.0f, 190.0f, 0.0f);
    expectMoved("width");
    *walker->FindFloatVariable(MORPHSCALE) = 0.75f;
    expectMoved("morph scale");
    // The grid point nearest the actor, raised by a writer of the heights: a standing actor
    // follows its ground.
    SetGroundHeight(5 + 5 * 33, 300.0f);
    expectMoved("height edited under the actor");
    Translation().z = 0.0f;
    int32_t next = 110;
    NavigateOutdoor(walker, next);
    EXPECT_EQ(Translation().z, last.x);
    // Off the map the default height holds: changed directly, it is seen as well.
    Translation().x = -500.0f;
    expectTheWorldsAnswer("off the map");
    world.m_DefaultWorldHeight += 15.0f;
    expectMoved("default height");
    // A new map of the same size: flat at the default height.
    Translation().x = 1010.0f;
    expectTheWorldsAnswer("back on the map");
    ASSERT_TRUE(world.Initialize(1, 33, 200.0f));
    expectMoved("new map");
}

TEST_F(GroundMotionTest, SwimHeightNeverBelowTheGround)
{
    const int32_t cell = 5 + 5 * 33;
    EXPECT_FLOAT_EQ(GetSwimHeight(walker, 0.0f), 0.0f); // dry
    SetWater(cell, 30.0f);
    EXPECT_FLOAT_EQ(GetSwimHeight(walker, 0.0f), 0.0f); // too shallow to swim
    SetWater(cell, 200.0f);
    EXPECT_FLOAT_EQ(GetSwimHeight(walker, 0.0f), 160.0f);
    *walker->FindFloatVariable(MORPHSCALE) = 0.5f;
    EXPECT_FLOAT_EQ(GetSwimHeight(walker, 0.0f), 180.0f);
}
} // namespace
