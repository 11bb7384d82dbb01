// The navigation controller and the navigation services: the prototype and its setting, the
// move clock, the dispatch of dead, jumping and animation-controlled objects, and the mode
// flags, headings, jump heights, water limits and random ranges.
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/NavigationController.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/shell/AIControllerPrototypes.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "platform/win32/Random.h"

#include <set>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr float kNavigationControllerPi = 3.14159265359f;

// Reads the current animation by default; with TARGETANIM it reads the one the object is heading
// for.
int32_t NavigationControllerAnim(const ObjectPtr& o, int32_t id = ANIMATION)
{
    bool found = false;
    return o->FindAnimCodeVariable(id, found);
}

// Adds nothing to the base fixture and only gives these tests a suite name of their own.
class ControllerTest : public aitest::WalkerTest
{
protected:
};

TEST_F(ControllerTest, ThePrototypeAdvancesTheMoveClockOnEveryUpdate)
{
    AISystemImpl& ai = AISYSTEM();
    shell::RegisterControllerPrototypes(ai);
    // The cast gives null both when the name is not registered and when it belongs to another
    // controller type, so one assertion covers both.
    auto* navigation = dynamic_cast<NavigationController*>(ai.GetController("navigation"));
    ASSERT_TRUE(navigation);
    ASSERT_TRUE(ai.Initialize());
    EXPECT_FALSE(NavigationController::GetAdjustAnimTargetDeviation()); // the fixture's item
    EXPECT_EQ(navigation->GetEventLevel(), 1);
    ASSERT_TRUE(ai.AttachController("navigation", walker));
    // Five updates of 0.04 each bring the clock to 0.2.
    for (int32_t i = 0; i < 5; ++i)
        ai.Update(EventData{});
    EXPECT_NEAR(*walker->FindFloatVariable(MOVETIME), 0.2f, 1e-5f); // also while standing
    EXPECT_EQ(NavigationControllerAnim(walker), 110);
    ai.Stop();
}

TEST_F(ControllerTest, DeadObjectsKeepDyingUnlessSteeredByTheCamera)
{
    *walker->FindAnimCodeVariable(ANIMATION) = AnimCode(200);
    *walker->FindAnimCodeVariable(TARGETANIM) = AnimCode(117);
    Step(walker, 3);
    EXPECT_EQ(NavigationControllerAnim(walker), 200);
    // The controller overwrites the requested 117 with 200, so the order is dropped and not merely
    // postponed.
    EXPECT_EQ(NavigationControllerAnim(walker, TARGETANIM), 200);

    // The target must be set again below because the steps above replaced it. With "camera" true,
    // the same order is carried out in one step.
    ASSERT_TRUE(walker->AddBoolVariable("camera", true));
    *walker->FindAnimCodeVariable(TARGETANIM) = AnimCode(117);
    Step(walker);
    EXPECT_EQ(NavigationControllerAnim(walker), 117);
}

TEST_F(ControllerTest, JumpsFallByGravityOnlyInGravityMode)
{
    // The jumper starts 100 above the ground with an upward move of 14. Its blend time is 0, so
    // that move counts in full from the first step.
    ObjectPtr jumper = GAMEOBJECTMANAGER().CreateObject("walker", "animals", true, 0);
    *jumper->FindVec3Variable(TRANSLATION) = NiPoint3(500.0f, 500.0f, 100.0f);
    *jumper->FindAnimCodeVariable(ANIMATION) = AnimCode(146);
    *jumper->FindVec3Variable(MOVETRANSLATION) = NiPoint3(10.0f, 0.0f, 14.0f);
    *jumper->FindFloatVariable(BLENDTIME) = 0.0f;
    Step(jumper); // without gravity mode: no move, then stand
    EXPECT_EQ(*jumper->FindVec3Variable(TRANSLATION), NiPoint3(500.0f, 500.0f, 100.0f));
    EXPECT_EQ(NavigationControllerAnim(jumper), 110);

    *jumper->FindAnimCodeVariable(ANIMATION) = AnimCode(146);
    *jumper->FindVec3Variable(MOVETRANSLATION) = NiPoint3(10.0f, 0.0f, 14.0f);
    // The first step ended the jump in stand, so animation and move were set up again before
    // gravity is turned on.
    SetGravityMode(jumper, true);
    Step(jumper);
    // A step of 0.04 loses 0.04 * 0.04 * 981 = 1.5696 of upward move. The loss comes before the
    // move is applied, so the first step rises by 12.4304 to 112.4304.
    const float fall = 0.04f * 0.04f * 981.0f;
    EXPECT_FLOAT_EQ(jumper->FindVec3Variable(MOVETRANSLATION)->z, 14.0f - fall);
    EXPECT_FLOAT_EQ(jumper->FindVec3Variable(TRANSLATION)->x, 510.0f);
    EXPECT_FLOAT_EQ(jumper->FindVec3Variable(TRANSLATION)->z, 100.0f + 14.0f - fall);
    EXPECT_EQ(NavigationControllerAnim(jumper), 146);
    // By the same arithmetic the height is about 10.9 after 22 steps in all and would be below
    // zero after 23, so 30 more steps are enough to land.
    Step(jumper, 30); // it comes down and lands
    EXPECT_FLOAT_EQ(jumper->FindVec3Variable(TRANSLATION)->z, 0.0f);
}

TEST_F(ControllerTest, AnimationControlledObjectsAreNotSteered)
{
    // The order gives the walker somewhere to go, and it is also marked as mounted below.
    // Animation control has to win over both.
    ASSERT_TRUE(GoTo(walker, At(2000.0f, 1000.0f), -1.0f, 110, nullptr, 0, true));
    *walker->FindBoolVariable(ANIMCONTROLLED) = true;
    *walker->FindBoolVariable(MOUNTED) = true;
    // A copy of the starting cell position: three steps of steering along the path would change
    // it.
    const cPosition before = *walker->FindCellVariable(POSITION);
    Step(walker, 3);
    EXPECT_EQ(*walker->FindCellVariable(POSITION), before);
    EXPECT_TRUE(walker->GetBoolVariable(ANIMCONTROLLED));
    EXPECT_EQ(NavigationControllerAnim(walker), 110);
}

// A jump in place prepared on arrival starts a new blend in the middle of the step: the height
// motion after the steering must rise by the new move (leaving the height as it is), not stand
// by the one read before it (which snaps the actor onto the ground).
TEST_F(ControllerTest, AJumpPreparedOnArrivalRisesInTheSameStep)
{
    walker->AddFloatVariable("maxjumpheight", 60.0f); // a jump in place rises 6 a step
    SetGravityMode(walker, true);
    // StopAt leaves no target place, which is the first pass. The second pass puts the target
    // where the walker already stands, so arrival is reached both ways.
    for (const bool withTarget : {false, true})
    {
        SCOPED_TRACE(withTarget ? "at its target" : "without a target");
        *walker->FindAnimCodeVariable(ANIMATION) = AnimCode(110);
        *walker->FindVec3Variable(MOVETRANSLATION) = NiPoint3(0.0f, 0.0f, 0.0f);
        // Below the ground on purpose: a snap would lift the actor to 0, so a height still at -5
        // shows that the jump was recognised. It is set in each pass along with the stand
        // animation and the zero move, as the pass before ends in a jump.
        walker->FindVec3Variable(TRANSLATION)->z = -5.0f;
        StopAt(walker, 146, nullptr, 0);
        // Must follow StopAt, which clears the target place.
        if (withTarget)
            *walker->FindCellVariable(TARGETPOS) = *walker->FindCellVariable(POSITION);
        Step(walker);
        EXPECT_EQ(NavigationControllerAnim(walker), 146);
        // A tenth of "maxjumpheight" 60: the new blend's move is already visible after this step.
        EXPECT_FLOAT_EQ(walker->FindVec3Variable(MOVETRANSLATION)->z, 6.0f);
        EXPECT_FLOAT_EQ(walker->FindVec3Variable(TRANSLATION)->z, -5.0f);
    }
}

TEST_F(ControllerTest, ModeFlagsAndHeadings)
{
    auto bare = std::make_shared<GameObject>();
    SetRunMode(bare, true); // no variable: nothing is added
    EXPECT_FALSE(bare->HasVariable(RUNMODE));
    EXPECT_FALSE(GetRunMode(bare));
    using Setter = void (*)(const ObjectPtr&, bool);
    using Getter = bool (*)(const ObjectPtr&);
    // Each row ties a setter and a getter to the variable they must share. The variable is also
    // read directly, so a pair that agreed on the wrong key would still fail.
    const std::tuple<Setter, Getter, int32_t> modes[] = {
        {SetRunMode, GetRunMode, RUNMODE},       {SetFlyMode, GetFlyMode, FLYMODE},
        {SetAvoidMode, GetAvoidMode, AVOIDMODE}, {SetSmoothMode, GetSmoothMode, SMOOTHMODE},
        {SetSlideMode, GetSlideMode, SLIDEMODE}, {SetWayMode, GetWayMode, WAYMODE},
        {SetWaterMode, GetWaterMode, WATERMODE}, {SetGravityMode, GetGravityMode, GRAVITYMODE},
        {SetDiveMode, GetDiveMode, DIVEMODE}};
    for (const auto& [set, get, key] : modes)
    {
        set(walker, true);
        EXPECT_TRUE(walker->GetBoolVariable(key)) << key;
        EXPECT_TRUE(get(walker)) << key;
        set(walker, false);
        EXPECT_FALSE(get(walker)) << key;
    }
    SetHeading(walker, -0.5f);
    EXPECT_NEAR(GetHeading(walker), 2.0f * kNavigationControllerPi - 0.5f, 1e-5f);
    // More than one extra turn must be removed: two full turns plus 1 comes back as 1.
    SetHeading(walker, 4.0f * kNavigationControllerPi + 1.0f);
    EXPECT_NEAR(GetHeading(walker), 1.0f, 1e-5f);
}

TEST_F(ControllerTest, JumpHeightsOverObstacles)
{
    struct Case
    {
        // A traverse value of -1 stands for an obstacle without that variable.
        float maxJump, height, decay, traverse, expected;
    };
    // With a jump of 120, a height of 50 is cleared and 70 is not, unless a decay of 0.5 makes the
    // obstacle passable. Where a traverse height exists it becomes the result, provided the jump
    // reaches it: 80 for a jump of 100, but 0 for one of 60. An object that cannot jump gets 0.
    const Case cases[] = {{120.0f, 50.0f, 0.0f, -1.0f, 120.0f}, {120.0f, 70.0f, 0.0f, -1.0f, 0.0f},
                          {120.0f, 70.0f, 0.5f, -1.0f, 120.0f}, {60.0f, 10.0f, 0.0f, 80.0f, 0.0f},
                          {100.0f, 10.0f, 0.0f, 80.0f, 80.0f},  {0.0f, 0.0f, 0.0f, -1.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.maxJump << " " << c.height << " " << c.decay << " " << c.traverse);
        auto jumper = std::make_shared<GameObject>();
        jumper->AddFloatVariable("maxjumpheight", c.maxJump);
        auto fence = std::make_shared<GameObject>();
        fence->AddVec3Variable("dimension", NiPoint3(10.0f, 200.0f, c.height));
        fence->AddFloatVariable("decay", c.decay);
        // The variable is left out for negative values, because a missing one and one set to 0 are
        // different inputs.
        if (c.traverse >= 0.0f)
            fence->AddFloatVariable("traverseheight", c.traverse);
        EXPECT_FLOAT_EQ(GetJumpHeightOver(jumper, fence), c.expected);
    }
}

TEST_F(ControllerTest, WaterDepthLimitsByKind)
{
    float minimum = 0.0f, maximum = 0.0f;
    *walker->FindFloatVariable(MORPHSCALE) = 1.2f;
    *walker->FindFloatVariable(SWIMDEPTH) = 50.0f;
    // With swim depth 50 and scale 1.2 the maximum is 48, which is four fifths of the scaled depth
    // of 60.
    GetWaterDepthLimits(walker, minimum, maximum);
    EXPECT_FLOAT_EQ(minimum, -1.0f);
    EXPECT_FLOAT_EQ(maximum, 48.0f);
    auto dry = std::make_shared<GameObject>();
    // An object with no swim depth may not enter water: its maximum is 0.
    GetWaterDepthLimits(dry, minimum, maximum);
    EXPECT_FLOAT_EQ(maximum, 0.0f);
    auto diver = std::make_shared<GameObject>();
    diver->AddFloatVariable("needdive", 0.5f);
    GetWaterDepthLimits(diver, minimum, maximum);
    EXPECT_FLOAT_EQ(minimum, -1.0f);
    EXPECT_FLOAT_EQ(maximum, -1.0f);
    auto boat = std::make_shared<GameObject>();
    boat->AddBoolVariable("waternavigator", true);
    // The boat's maximum of -1 lies below its minimum of 0, so the two results cannot be read as a
    // plain interval.
    GetWaterDepthLimits(boat, minimum, maximum);
    EXPECT_FLOAT_EQ(minimum, 0.0f);
    EXPECT_FLOAT_EQ(maximum, -1.0f);
}

TEST_F(ControllerTest, RandomIntegersStayInTheirRange)
{
    platform::CrtSrand(11);
    // Collects the distinct results. Both ends belong to the range, so -2 to 3 holds six values,
    // and 200 draws must hit each of them.
    std::set<int32_t> seen;
    for (int32_t i = 0; i < 200; ++i)
    {
        const int32_t value = RandomIntInRange(-2, 3);
        EXPECT_GE(value, -2);
        EXPECT_LE(value, 3);
        seen.insert(value);
        // A range of a single value is valid input and returns that value.
        EXPECT_EQ(RandomIntInRange(3, 3), 3);
    }
    EXPECT_EQ(seen.size(), 6u);
    platform::CrtSrand(11);
    const int32_t first = platform::CrtRand();
    // The seed is set again so that the call uses the draw just read. The value is the draw modulo
    // the size of the range, here 999 - 0 + 1 = 1000, added to the lower end.
    platform::CrtSrand(11);
    EXPECT_EQ(RandomIntInRange(0, 999), first % 1000);
}
} // namespace
