// Animation-controlled motion: gliding from the base into the target transform, following an
// animation path (absolute or relative, sampled late), spreading the deviation of the target
// from the path's end, the end of the motion with the target animation, and actors placed into
// obstacles marked colliding.
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/NavigationController.h"
#include "game/graphics/PathInterpolator.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include "engine/animation/NiQuatTransform.h"
#include "engine/animation/NiTransformInterpolator.h"
#include "engine/main/CloningProcess.h"

#include <cmath>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr float kPi = 3.14159265359f;
constexpr float kTick = 0.04f;
// Agents stand on whole mesh units.
constexpr float kPlace = 1.01f;

// A track moving by (vx, vy, 0) per second (or, squared, by (vx, vy, 0) x time^2) and turning
// about z by w radians per second.
class LinearTrack : public NiTransformInterpolator
{
public:
    LinearTrack(float vx, float vy, float w, bool squared = false)
        : m_Vx(vx), m_Vy(vy), m_W(w), m_Squared(squared)
    {
    }
    bool UpdateTransform(float time, NiObjectNET*, NiQuatTransform& value) override
    {
        const float s = m_Squared ? time * time : time;
        value.SetTranslate(NiPoint3(m_Vx * s, m_Vy * s, 0.0f));
        value.SetRotate(
            Quaternion(std::cos(m_W * time / 2.0f), 0.0f, 0.0f, std::sin(m_W * time / 2.0f)));
        value.SetScale(1.0f);
        return true;
    }
    NiObject* CreateClone(CloningProcess&) override
    {
        return new LinearTrack(m_Vx, m_Vy, m_W, m_Squared);
    }

private:
    float m_Vx, m_Vy, m_W;
    bool m_Squared;
};

PathInterpolatorPtr MakePath(LinearTrack* track, uint32_t flag)
{
    const NiPointer<LinearTrack> held = track; // the path keeps a clone
    return new PathInterpolator(held, 2.0f, flag);
}

int32_t Anim(const ObjectPtr& o, int32_t id = ANIMATION)
{
    bool found = false;
    return o->FindAnimCodeVariable(id, found);
}

NiPoint3 Vec(const ObjectPtr& o, int32_t id)
{
    return *o->FindVec3Variable(id);
}

#define EXPECT_AT(object, X, Y)                                                                    \
    do                                                                                             \
    {                                                                                              \
        EXPECT_NEAR(Vec(object, TRANSLATION).x, X, kPlace);                                        \
        EXPECT_NEAR(Vec(object, TRANSLATION).y, Y, kPlace);                                        \
    } while (0)

class AnimControlledTest : public aitest::WalkerTest
{
protected:
    void SetUp() override
    {
        WalkerTest::SetUp();
        NavigationController::SetAdjustAnimTargetDeviation(true);
    }
    void TearDown() override
    {
        NavigationController::SetAdjustAnimTargetDeviation(true);
        WalkerTest::TearDown();
    }

    // The walker plays "walk" (a code that is neither the target animation nor "stand"), driven
    // by its animation for animTime seconds, from (1000, 1000) heading base towards the target.
    // The next step advances the move clock to moveTime.
    void StartMotion(float animTime, float moveTime, float baseHeading, const NiPoint3& target,
                     float targetHeading, int32_t targetAnim = 110)
    {
        *walker->FindAnimCodeVariable(ANIMATION) = AnimCode(114);
        *walker->FindAnimCodeVariable(TARGETANIM) = AnimCode(targetAnim);
        *walker->FindBoolVariable(ANIMCONTROLLED) = true;
        *walker->FindFloatVariable(ANIMTIME) = animTime;
        *walker->FindFloatVariable(TIMESCALE) = 1.0f;
        *walker->FindFloatVariable(MOVETIME) = moveTime - kTick;
        *walker->FindVec3Variable(BASETRANSLATION) = NiPoint3(1000.0f, 1000.0f, 0.0f);
        *walker->FindVec3Variable(BASEROTATION) = NiPoint3(0.0f, 0.0f, baseHeading);
        *walker->FindVec3Variable(TARGETTRANSLATION) = target;
        *walker->FindVec3Variable(TARGETROTATION) = NiPoint3(0.0f, 0.0f, targetHeading);
        walker->FindVec3Variable(ROTATION)->z = baseHeading;
    }
};

TEST_F(AnimControlledTest, WithoutAPathTheObjectGlidesFromBaseToTargetWhenAdjusting)
{
    struct Case
    {
        bool adjust;
        float moveTime, timeScale;
        float x, y, heading;
    };
    // Base (1000, 1000) heading 0.2, target (1400, 1200) heading 2 pi - 0.2: the shorter turn
    // is -0.4.
    const Case cases[] = {
        {true, 1.0f, 1.0f, 1200.0f, 1100.0f, 0.0f},
        {true, 0.5f, 2.0f, 1200.0f, 1100.0f, 0.0f}, // scaled move time
        {true, 1.5f, 1.0f, 1300.0f, 1150.0f, 2.0f * kPi - 0.1f},
        {false, 1.0f, 1.0f, 1000.0f, 1000.0f, 0.2f},
        {true, 0.5f, 0.0f, 1400.0f, 1200.0f, 2.0f * kPi - 0.2f}, // no time: at once there
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "adjust " << c.adjust << " at " << c.moveTime);
        NavigationController::SetAdjustAnimTargetDeviation(c.adjust);
        StartMotion(c.timeScale == 0.0f ? 0.0f : 2.0f, c.moveTime, 0.2f,
                    NiPoint3(1400.0f, 1200.0f, 0.0f), 2.0f * kPi - 0.2f);
        *walker->FindFloatVariable(TIMESCALE) = c.timeScale;
        if (c.timeScale != 0.0f)
            *walker->FindFloatVariable(MOVETIME) = c.moveTime - kTick;
        Step(walker);
        EXPECT_AT(walker, c.x, c.y);
        EXPECT_NEAR(Vec(walker, ROTATION).z, c.heading, 1e-4f);
        EXPECT_EQ(Anim(walker), 114); // the animation plays on
        EXPECT_TRUE(walker->GetBoolVariable(ANIMCONTROLLED));
    }
}

TEST_F(AnimControlledTest, AnAbsolutePathMovesFromTheBaseAndTurnsTheHeading)
{
    NavigationController::SetAdjustAnimTargetDeviation(false);
    // 100 units per second along x, a quarter turn per second; base heading a quarter turn.
    walker->SetPathInterpolator(MakePath(new LinearTrack(100.0f, 0.0f, 0.5f), 0));
    StartMotion(2.0f, 1.0f, kPi / 2.0f, NiPoint3(0.0f, 0.0f, 0.0f), 0.0f);
    Step(walker);
    const PathInterpolator* path = walker->GetPathInterpolator();
    ASSERT_TRUE(path);
    EXPECT_FLOAT_EQ(path->GetLastTime(), 1.0f);
    Matrix33 m;
    m.FromEulerAnglesXYZ(0.0f, 0.0f, kPi / 2.0f);
    const NiPoint3 moved = m * NiPoint3(100.0f, 0.0f, 0.0f);
    EXPECT_NEAR(std::fabs(moved.x) + std::fabs(moved.y), 100.0f, 1e-3f); // a turned x step
    EXPECT_AT(walker, 1000.0f + moved.x, 1000.0f + moved.y);
    const float heading =
        std::fmod(kPi / 2.0f + path->GetAngles().z + kPi / 2.0f + 2.0f * kPi, 2.0f * kPi);
    EXPECT_NEAR(std::fabs(path->GetAngles().z), 0.5f, 1e-4f);
    EXPECT_NEAR(Vec(walker, ROTATION).z, heading, 1e-4f);
    EXPECT_EQ(Vec(walker, PIVOTROTATION), NiPoint3(0.0f, 0.0f, 0.0f));
}

TEST_F(AnimControlledTest, ARelativePathIsSampledLateTurnedAndPivotsTheGraphics)
{
    NavigationController::SetAdjustAnimTargetDeviation(false);
    walker->SetPathInterpolator(MakePath(new LinearTrack(100.0f, 0.0f, 0.5f), 1));
    StartMotion(2.0f, 0.1f, 0.0f, NiPoint3(0.0f, 0.0f, 0.0f), 0.0f);
    Step(walker); // move time 0.1: sampled at 0
    const PathInterpolator* path = walker->GetPathInterpolator();
    EXPECT_FLOAT_EQ(path->GetLastTime(), 0.0f);
    EXPECT_AT(walker, 1000.0f, 1000.0f);

    *walker->FindFloatVariable(MOVETIME) = 1.12f - kTick;
    Step(walker); // sampled at 1: 100 along x, turned a quarter turn clockwise to +y
    EXPECT_NEAR(path->GetLastTime(), 1.0f, 1e-5f);
    EXPECT_AT(walker, 1000.0f, 1100.0f);
    EXPECT_NEAR(Vec(walker, ROTATION).z, 0.0f, 1e-5f); // the base heading stays
    EXPECT_NEAR(std::fabs(Vec(walker, PIVOTROTATION).z), 0.5f, 1e-4f);

    // A path 2 s long ends at move time 2.12: the pivot goes back to rest.
    *walker->FindFloatVariable(MOVETIME) = 2.2f - kTick;
    Step(walker);
    EXPECT_EQ(Vec(walker, PIVOTROTATION), NiPoint3(0.0f, 0.0f, 0.0f));
}

TEST_F(AnimControlledTest, TheTargetDeviationIsSpreadByProgressOrByTime)
{
    // The path speeds up along x (50 t^2: 200 in 2 s) and does not move along y nor turn; the
    // target lies 40 beyond its end along x and 60 off along y, turned by 0.4.
    walker->SetPathInterpolator(MakePath(new LinearTrack(50.0f, 0.0f, 0.0f, true), 0));
    StartMotion(2.0f, 0.5f, 0.0f, NiPoint3(1240.0f, 1060.0f, 0.0f), 0.4f);
    Step(walker);
    // At 0.5 s the path has gone 12.5 of 200 along x: the x deviation by that progress, the y
    // deviation by time (k = 0.25).
    EXPECT_AT(walker, 1000.0f + 12.5f + 40.0f * 12.5f / 200.0f, 1000.0f + 60.0f * 0.25f);
    // The heading: base + pi/2 from the path; the path does not turn, so the turn by time.
    EXPECT_NEAR(Vec(walker, ROTATION).z, kPi / 2.0f + 0.25f * 0.4f, 1e-4f);
}

TEST_F(AnimControlledTest, TheEndStartsTheTargetAnimationExactlyAtTheInteractor)
{
    ObjectPtr trough = MakeActor("walker", 1600.0f, 1300.0f, 5.0f);
    ASSERT_TRUE(trough);
    trough->FindVec3Variable(ROTATION)->z = -0.5f;
    *walker->FindULongVariable(INTERACTORID) = trough->GetId();
    StartMotion(1.0f, 1.2f, 0.0f, NiPoint3(1100.0f, 1100.0f, 0.0f), 0.0f, 110);
    *walker->FindVec3Variable(PIVOTROTATION) = NiPoint3(0.0f, 0.0f, 1.0f);
    Step(walker);
    EXPECT_EQ(Anim(walker), 110);
    EXPECT_FALSE(walker->GetBoolVariable(ANIMCONTROLLED)); // the animation changed
    EXPECT_EQ(Vec(walker, PIVOTROTATION), NiPoint3(0.0f, 0.0f, 0.0f));
    EXPECT_AT(walker, 1600.0f, 1300.0f);
    EXPECT_NEAR(Vec(walker, ROTATION).z, 2.0f * kPi - 0.5f, 1e-5f);
}

TEST_F(AnimControlledTest, OtherTargetAnimationsAndMissingInteractorsLeaveTheObjectInPlace)
{
    struct Case
    {
        int32_t targetAnim;
        bool interactor;
        int32_t next;
    };
    const Case cases[] = {{117, true, 117}, {110, false, 110}, {0, true, 114}};
    ObjectPtr other = MakeActor("walker", 1600.0f, 1300.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.targetAnim);
        *walker->FindULongVariable(INTERACTORID) = c.interactor ? other->GetId() : 0;
        StartMotion(1.0f, 1.2f, 0.3f, NiPoint3(1100.0f, 1100.0f, 0.0f), 0.0f, c.targetAnim);
        const NiPoint3 before = Vec(walker, TRANSLATION);
        Step(walker);
        EXPECT_EQ(Anim(walker), c.next);
        EXPECT_EQ(Vec(walker, TRANSLATION), before);
        EXPECT_NEAR(Vec(walker, ROTATION).z, 0.3f, 1e-6f);
    }
}

TEST_F(AnimControlledTest, AnActorPlacedIntoAnObstacleIsMarkedColliding)
{
    ASSERT_TRUE(MakeObstacle(1400.0f, 1200.0f, 60.0f, 60.0f));
    const struct
    {
        float x, y;
        bool colliding;
    } cases[] = {{1800.0f, 1600.0f, false}, {1400.0f, 1200.0f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        *walker->FindBoolVariable(COLLIDING) = false;
        // No move time: the object is put on its target at once.
        StartMotion(0.0f, 0.0f, 0.0f, NiPoint3(c.x, c.y, 0.0f), 0.0f);
        *walker->FindFloatVariable(TIMESCALE) = 0.0f;
        Step(walker);
        EXPECT_AT(walker, c.x, c.y);
        EXPECT_EQ(walker->GetBoolVariable(COLLIDING), c.colliding);
    }
}
} // namespace
