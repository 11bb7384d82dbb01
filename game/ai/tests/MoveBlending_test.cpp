// Animation switching and move blending: the moves of animations, the blend curves, the blend
// from and to stand, switches that keep the move, and the in-motion test.
#include "game/ai/tests/AITestSupport.h"

#include "game/ai/AnimTables.h"
#include "game/ai/MoveBlending.h"
#include "game/graphics/PathInterpolator.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "platform/win32/Random.h"

namespace
{
using aitest::AISystemsTest;

class MoveBlendTest : public AISystemsTest
{
protected:
    void SetUp() override
    {
        AISystemsTest::SetUp();
        walker = GAMEOBJECTMANAGER().CreateObject("walker", "animals", true, 0);
        // Translation and rotation get distinct values below, so that a later test can recognise
        // them as the base transform stored by a switch.
        ASSERT_TRUE(walker);
        *walker->FindVec3Variable(TRANSLATION) = NiPoint3(100.0f, 200.0f, 3.0f);
        *walker->FindVec3Variable(ROTATION) = NiPoint3(0.0f, 0.1f, 1.0f);
    }
    void TearDown() override
    {
        walker.reset();
        AISystemsTest::TearDown();
    }

    // Reads the translation that is visible at the current MOVETIME and drops the rotation.
    NiPoint3 Blended()
    {
        NiPoint3 t, r;
        GetBlendedMove(walker, t, r);
        return t;
    }
    // Sets the blend clock by hand, so a test can look at a chosen point of a blend without
    // running updates.
    void SetTime(float t) { *walker->FindFloatVariable(MOVETIME) = t; }
    int32_t Anim() const
    {
        bool found = false;
        return walker->FindAnimCodeVariable(ANIMATION, found);
    }

    std::shared_ptr<GameObject> walker;
};

TEST_F(MoveBlendTest, BlendCurvesShapeTheMoveBetweenTheLastAndTheNew)
{
    struct Case
    {
        int16_t curve;
        float blend, time, share;
    };
    // Curve 0 holds the last move until the blend time is reached. Curve 1 is linear: 0.25 of 0.5
    // gives 0.5. Curve 2 squares that ratio: 0.4 of 0.5 is 0.8, which gives 0.64. A blend time of
    // zero or less yields the new move at once, and the unknown curve 9 behaves like curve 0
    // during the blend.
    const Case cases[] = {
        {0, 0.5f, 0.25f, 0.0f}, {0, 0.5f, 0.5f, 1.0f},   {1, 0.5f, 0.25f, 0.5f},
        {1, 0.5f, 1.0f, 1.0f},  {2, 0.5f, 0.25f, 0.25f}, {2, 0.5f, 0.4f, 0.64f},
        {1, 0.0f, 0.0f, 1.0f},  {2, -1.0f, 0.0f, 1.0f},  {9, 0.5f, 0.25f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.curve << " " << c.blend << " " << c.time);
        *walker->FindVec3Variable(LASTMOVETRANSLATION) = NiPoint3(4.0f, 0.0f, 0.0f);
        *walker->FindVec3Variable(LASTMOVEROTATION) = NiPoint3(0.0f, 0.0f, 0.0f);
        *walker->FindVec3Variable(MOVETRANSLATION) = NiPoint3(20.0f, 0.0f, -8.0f);
        *walker->FindVec3Variable(MOVEROTATION) = NiPoint3(0.0f, 0.0f, 0.5f);
        *walker->FindShortVariable(MOVEINTERPOLATION) = c.curve;
        *walker->FindFloatVariable(BLENDTIME) = c.blend;
        SetTime(c.time);
        NiPoint3 t, r;
        GetBlendedMove(walker, t, r);
        // The share runs from the last move to the new one. With 0.64, x is 4 + 16 * 0.64 = 14.24
        // and z is -5.12.
        EXPECT_FLOAT_EQ(t.x, 4.0f + 16.0f * c.share);
        EXPECT_FLOAT_EQ(t.z, -8.0f * c.share);
        EXPECT_FLOAT_EQ(r.z, 0.5f * c.share);
        // The end is exclusive: at time 0.5 of a 0.5 blend the blend is already over. The result
        // is a float, 1 or 0.
        EXPECT_EQ(IsMoveBlending(walker), c.time < c.blend ? 1.0f : 0.0f);
    }
}

TEST_F(MoveBlendTest, MovesComeFromTheAnimationsVariables)
{
    NiPoint3 t, r;
    GetAnimationMove(walker, 114, t, r); // walk: a translation
    EXPECT_EQ(t, NiPoint3(16.0f, 0.0f, 0.0f));
    EXPECT_EQ(r, NiPoint3(0.0f, 0.0f, 0.0f));
    GetAnimationMove(walker, 112, t, r); // turnright: a rotation
    EXPECT_EQ(t, NiPoint3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(r, NiPoint3(0.0f, 0.0f, 0.25f));
    // r still holds the 0.25 of the turn, so the zeros prove that the outputs are overwritten when
    // an animation has no move.
    GetAnimationMove(walker, 117, t, r); // no variable
    EXPECT_EQ(t, NiPoint3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(r, NiPoint3(0.0f, 0.0f, 0.0f));
    // The adding variant keeps what is there: x becomes 1 + 32 = 33 from the run, and the left
    // turn takes r from 0 to -0.25.
    t = NiPoint3(1.0f, 1.0f, 1.0f);
    AddAnimationMove(walker, 121, t, r);
    AddAnimationMove(walker, 111, t, r);
    EXPECT_EQ(t, NiPoint3(33.0f, 1.0f, 1.0f));
    EXPECT_EQ(r, NiPoint3(0.0f, 0.0f, -0.25f));
}

TEST_F(MoveBlendTest, SwitchesBlendFromAndToStandOnly)
{
    ASSERT_TRUE(walker->AddFloatVariable("timestand2walk", 0.5f));
    *walker->FindFloatVariable(TIME2STAND) = 0.3f;
    // The walker has to begin in stand for the first switch to count as one from stand. Animation
    // control, its time and a path interpolator are set next, so that their reset by the switch
    // can be seen.
    ASSERT_EQ(Anim(), 110);
    *walker->FindBoolVariable(ANIMCONTROLLED) = true;
    *walker->FindFloatVariable(ANIMTIME) = 2.0f;
    walker->SetPathInterpolator(new PathInterpolator);

    SetAnimation(walker, 114); // from stand: the walk's own blend time and curve
    EXPECT_EQ(Anim(), 114);
    EXPECT_FLOAT_EQ(*walker->FindFloatVariable(BLENDTIME), 0.5f);
    EXPECT_EQ(*walker->FindShortVariable(MOVEINTERPOLATION), AnimTables::GetBlendFromStand(114));
    EXPECT_EQ(*walker->FindFloatVariable(MOVETIME), 0.0f);
    // The switch records where the object is, and this becomes the base for what follows.
    EXPECT_EQ(*walker->FindVec3Variable(BASETRANSLATION), NiPoint3(100.0f, 200.0f, 3.0f));
    EXPECT_EQ(*walker->FindVec3Variable(BASEROTATION), NiPoint3(0.0f, 0.1f, 1.0f));
    EXPECT_FALSE(walker->GetBoolVariable(ANIMCONTROLLED));
    EXPECT_EQ(*walker->FindFloatVariable(ANIMTIME), 0.0f);
    EXPECT_EQ(walker->GetPathInterpolator(), nullptr);

    // The same code again changes nothing, the blend runs on.
    SetTime(0.6f);
    // At 0.6 the clock is past the 0.5 blend time, so the full walk move shows. A restart would
    // set the clock back to 0 and show less.
    SetAnimation(walker, 114);
    EXPECT_FLOAT_EQ(*walker->FindFloatVariable(MOVETIME), 0.6f);
    EXPECT_EQ(Blended(), NiPoint3(16.0f, 0.0f, 0.0f));

    // Walk to run: no stand involved, the run move at once.
    SetAnimation(walker, 121);
    EXPECT_EQ(*walker->FindFloatVariable(BLENDTIME), 0.0f);
    EXPECT_EQ(Blended(), NiPoint3(32.0f, 0.0f, 0.0f));

    // Run to stand: no "timerun2stand", so TIME2STAND and the run's to-stand curve.
    SetAnimation(walker, 110);
    EXPECT_FLOAT_EQ(*walker->FindFloatVariable(BLENDTIME), 0.3f);
    EXPECT_EQ(*walker->FindShortVariable(MOVEINTERPOLATION), AnimTables::GetBlendToStand(121));
    // The last move is the one visible at the switch. The run began without a blend, so that is
    // its full 32.
    EXPECT_EQ(*walker->FindVec3Variable(LASTMOVETRANSLATION), NiPoint3(32.0f, 0.0f, 0.0f));
}

TEST_F(MoveBlendTest, ABlendStartsFromTheVisibleMove)
{
    // The walker had no move before, so a quarter of the way to 20 is 5.
    StartMoveBlend(walker, NiPoint3(20.0f, 0.0f, 0.0f), NiPoint3(), 1.0f, ANIMINTERP_LINEAR);
    SetTime(0.25f);
    ASSERT_FLOAT_EQ(Blended().x, 5.0f);
    // The new blend begins at time 0 from the visible 5. Starting from the old goal of 20 instead
    // would make the object leap.
    StartMoveBlend(walker, NiPoint3(0.0f, 0.0f, 0.0f), NiPoint3(), 1.0f, ANIMINTERP_LINEAR);
    EXPECT_FLOAT_EQ(Blended().x, 5.0f); // no jump
    EXPECT_EQ(*walker->FindVec3Variable(LASTMOVETRANSLATION), NiPoint3(5.0f, 0.0f, 0.0f));
}

TEST_F(MoveBlendTest, JumpsAndStairsKeepTheMove)
{
    SetAnimation(walker, 114);
    // Moves the clock past the walk's blend, so the full 16 is visible before the next switches.
    SetTime(1.0f);
    for (int32_t code : {146, 165})
    {
        // These codes start no new blend: the clock stays at 1.0 and the walk move carries on. The
        // second pass switches from 146 to 165, so the move also survives two such switches in a
        // row.
        SetAnimation(walker, code);
        EXPECT_EQ(Anim(), code);
        EXPECT_EQ(Blended(), NiPoint3(16.0f, 0.0f, 0.0f));
        EXPECT_FLOAT_EQ(*walker->FindFloatVariable(MOVETIME), 1.0f);
    }
}

TEST_F(MoveBlendTest, InMotionUnlessRestingWithoutMoveOrMovingTarget)
{
    struct Case
    {
        int32_t anim, targetAnim;
        float move;
        bool inMotion;
    };
    // A resting animation counts as still when its target is 0 or another resting code and there
    // is no move. Any one of a moving animation, a moving target or a leftover move makes it true.
    // The unknown code 5000 without a target counts as still.
    const Case cases[] = {
        {110, 0, 0.0f, false},   {110, 110, 0.0f, false}, {130, 129, 0.0f, false},
        {160, 201, 0.0f, false}, {114, 110, 0.0f, true},  {110, 114, 0.0f, true},
        {110, 110, 2.0f, true},  {152, 0, 0.0f, true},    {5000, 0, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.anim << " " << c.targetAnim);
        *walker->FindAnimCodeVariable(ANIMATION) = AnimCode(c.anim);
        *walker->FindAnimCodeVariable(TARGETANIM) = AnimCode(c.targetAnim);
        *walker->FindFloatVariable(BLENDTIME) = 0.0f;
        *walker->FindVec3Variable(MOVETRANSLATION) = NiPoint3(c.move, 0.0f, 0.0f);
        // The blend time was set to 0 above, so the move under test applies in full and no earlier
        // blend mixes in.
        EXPECT_EQ(IsInMotion(walker), c.inMotion);
    }
}

TEST_F(MoveBlendTest, AnOutOfRangeAnimationCountsAsNoneWithALogEntry)
{
    *walker->FindAnimCodeVariable(ANIMATION) = AnimCode(-7);
    SetAnimation(walker, 110); // from code 0, not from stand: no blend
    EXPECT_EQ(Anim(), 110);
    EXPECT_EQ(*walker->FindFloatVariable(BLENDTIME), 0.0f);
    // The log must name the code as it was found, -7, and not the 0 used in its place.
    EXPECT_NE(aitest::ConsoleLog().find("animation code -7 out of range"), std::string::npos);
}
} // namespace

namespace
{
// Only a switch to stand draws from the generator (its sound plays on odd draws): replays rely
// on the draws.
TEST_F(MoveBlendTest, OnlyStandDrawsForItsSound)
{
    platform::CrtRandom expected(21);
    platform::CrtSrand(21);
    SetAnimation(walker, 114);
    // The global generator and the local one share a seed, so equal first values show that the
    // switch to walk took no draw.
    EXPECT_EQ(platform::CrtRand(), expected.Next());
    platform::CrtSrand(21);
    SetAnimation(walker, 110);
    // Reseeding and dropping one value puts the local generator where the global one must be after
    // exactly one draw.
    expected.Seed(21);
    expected.Next();
    EXPECT_EQ(platform::CrtRand(), expected.Next());
    platform::CrtSrand(21);
    SetAnimation(walker, 110); // no switch, no draw
    EXPECT_EQ(platform::CrtRand(), platform::CrtRandom(21).Next());
}
} // namespace
