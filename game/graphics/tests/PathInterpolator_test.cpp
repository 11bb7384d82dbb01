// Path interpolators: evaluation once per new time, start and end poses, refused track kinds
// and copies that live on without their original.
#include "game/graphics/tests/GraphicsTestSupport.h"

#include "game/graphics/PathInterpolator.h"

#include "engine/animation/NiFloatInterpolator.h"
#include "engine/animation/NiQuatTransform.h"
#include "engine/animation/NiTransformInterpolator.h"
#include "engine/main/CloningProcess.h"

#include <cmath>

namespace
{
// A track that moves along (1, 2, 3) per second and turns about z by one radian per second,
// and counts its evaluations (clones share the counter).
class CountingTrack : public NiTransformInterpolator
{
public:
    explicit CountingTrack(int* evaluations) : m_Evaluations(evaluations) {}
    bool UpdateTransform(float time, NiObjectNET*, NiQuatTransform& value) override
    {
        ++*m_Evaluations;
        value.SetTranslate(NiPoint3(time, 2.0f * time, 3.0f * time));
        // A unit quaternion holds half the turn angle, w first: at time 2 it is (cos 1, 0, 0, sin
        // 1), a turn of 2 radians about z.
        value.SetRotate(Quaternion(std::cos(time / 2.0f), 0.0f, 0.0f, std::sin(time / 2.0f)));
        value.SetScale(1.0f);
        return true;
    }
    // The clone gets the same counter pointer, so evaluations made by the clone that a path keeps
    // still show up in the test's own count.
    NiObject* CreateClone(CloningProcess&) override { return new CountingTrack(m_Evaluations); }

private:
    // Not owned. The tests declare the counter before the pointers to track and path, so it is
    // destroyed after them.
    int* m_Evaluations;
};

TEST(PathInterpolator, StartAndEndPosesAreEvaluatedAtConstruction)
{
    int evaluations = 0;
    NiPointer<CountingTrack> track = new CountingTrack(&evaluations);
    PathInterpolatorPtr path = new PathInterpolator(track, 2.0f, 1);
    EXPECT_NE(path->GetInterpolator(), track.operator CountingTrack*()); // a clone is kept
    // One evaluation for the end pose at time 2 and one for the start pose at time 0. The last
    // time of 0 below shows that the start came last.
    EXPECT_EQ(evaluations, 2);
    EXPECT_EQ(path->GetFlag(), 1u);
    EXPECT_EQ(path->GetEndTime(), 2.0f);
    EXPECT_EQ(path->GetEndPosition(), NiPoint3(2.0f, 4.0f, 6.0f));
    EXPECT_EQ(path->GetStartPosition(), NiPoint3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(path->GetLastTime(), 0.0f);
    // The Euler angles of a turn about z.
    EXPECT_NEAR(path->GetEndAngles().x, 0.0f, 1e-5f);
    EXPECT_NEAR(path->GetEndAngles().y, 0.0f, 1e-5f);
    // Only the size of the angle is checked, so either sign convention for the turn passes. Two
    // radians is below pi, so the angle does not wrap.
    EXPECT_NEAR(std::fabs(path->GetEndAngles().z), 2.0f, 1e-5f);

    // One evaluation per new time.
    path->Update(1.0f);
    // The time equals the last one, so the pose is kept and the count rises only from 2 to 3.
    path->Update(1.0f);
    EXPECT_EQ(evaluations, 3);
    EXPECT_EQ(path->GetPosition(), NiPoint3(1.0f, 2.0f, 3.0f));
    // An earlier time counts as new too: only an equal time skips the evaluation.
    path->Update(0.5f);
    EXPECT_EQ(evaluations, 4);
}

TEST(PathInterpolator, EndTimeZeroGivesTheSamePoseTwice)
{
    int evaluations = 0;
    NiPointer<CountingTrack> track = new CountingTrack(&evaluations);
    PathInterpolatorPtr path = new PathInterpolator(track, 0.0f, 0);
    // Start and end are both time 0, so the second pose reuses the first evaluation.
    EXPECT_EQ(evaluations, 1);
    EXPECT_EQ(path->GetStartPosition(), path->GetEndPosition());
    EXPECT_EQ(path->GetStartAngles(), path->GetEndAngles());
}

TEST(PathInterpolator, OtherTrackKindsLeaveEveryPoseAtZero)
{
    NiPointer<NiFloatInterpolator> other = new NiFloatInterpolator(2.0f);
    PathInterpolatorPtr path = new PathInterpolator(other, 1.0f, 0);
    path->Update(0.5f);
    EXPECT_EQ(path->GetInterpolator(), nullptr);
    EXPECT_EQ(path->GetPosition(), NiPoint3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(path->GetEndPosition(), NiPoint3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(path->GetEndTime(), 0.0f);
    // The update to 0.5 left no trace: without a track the last time stays at -1, and the end time
    // of 1 passed in is not kept either.
    EXPECT_EQ(path->GetLastTime(), -1.0f);
    PathInterpolatorPtr none = new PathInterpolator(nullptr, 1.0f, 0);
    EXPECT_EQ(none->GetInterpolator(), nullptr);
}

TEST(PathInterpolator, ACopyKeepsItsOwnTrack)
{
    int evaluations = 0;
    NiPointer<CountingTrack> track = new CountingTrack(&evaluations);
    PathInterpolatorPtr original = new PathInterpolator(track, 2.0f, 7);
    track = nullptr;
    original->Update(1.0f);
    PathInterpolatorPtr copy = new PathInterpolator(*original);
    EXPECT_NE(copy->GetInterpolator(), original->GetInterpolator());
    EXPECT_EQ(copy->GetFlag(), 7u);
    EXPECT_EQ(copy->GetLastTime(), 1.0f);
    EXPECT_EQ(copy->GetPosition(), NiPoint3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(copy->GetEndPosition(), NiPoint3(2.0f, 4.0f, 6.0f));
    // With the track pointer already cleared, this drops the test's last reference to the
    // original, so the update below has to run on the copy's own clone.
    original = nullptr;
    copy->Update(1.5f);
    EXPECT_EQ(copy->GetPosition(), NiPoint3(1.5f, 3.0f, 4.5f));
}
} // namespace
