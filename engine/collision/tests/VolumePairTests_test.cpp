// Sphere, capsule, half-space and union pairs, and those volumes against a moving triangle,
// by tables of still, approaching, passing and separating cases.
#include "engine/collision/BoxVolume.h"
#include "engine/collision/CapsuleVolume.h"
#include "engine/collision/HalfSpaceVolume.h"
#include "engine/collision/SphereVolume.h"
#include "engine/collision/UnionVolume.h"
#include "engine/collision/VolumePairTests.h"
#include "engine/collision/tests/CollisionTestSupport.h"
#include "engine/collision/tests/PairTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using colltest::PairCase;
using colltest::TriangleCase;
using colltest::VolumePtr;

namespace
{
VolumePtr VolumePairTestsSphere(float fRadius, NiPoint3 kCenter)
{
    return std::make_shared<SphereVolume>(fRadius, kCenter);
}
VolumePtr VolumePairTestsMakeCapsule(float fRadius, float fExtent, NiPoint3 kCenter, NiPoint3 kAxis)
{
    return std::make_shared<CapsuleVolume>(fRadius, fExtent, kCenter, kAxis);
}
VolumePtr VolumePairTestsBox(NiPoint3 kExtents, NiPoint3 kCenter)
{
    return std::make_shared<BoxVolume>(kExtents, kCenter, NiPoint3::UNIT_X, NiPoint3::UNIT_Y,
                                       NiPoint3::UNIT_Z);
}
VolumePtr HalfSpace(NiPoint3 kPoint, NiPoint3 kNormal)
{
    return std::make_shared<HalfSpaceVolume>(kPoint, kNormal);
}
std::shared_ptr<UnionVolume> Union(std::initializer_list<BoundingVolume*> kChildren)
{
    auto spUnion = std::make_shared<UnionVolume>();
    for (BoundingVolume* pkChild : kChildren)
        spUnion->AddChild(pkChild);
    return spUnion;
}

const NiPoint3 kVolumePairTestsStill(0, 0, 0);
const NiPoint3 kUp(0, 1, 0);
const NiPoint3 kVolumePairTestsDown(0, -1, 0);

class PairTest : public ::testing::Test
{
protected:
    void SetUp() override { colltest::EnsureCollisionLibrary(); }
};
} // namespace

TEST_F(PairTest, SphereSphere)
{
    auto A = [] { return VolumePairTestsSphere(1, {0, 0, 0}); };
    const std::vector<PairCase> kCases = {
        PairCase("still, touching", A(), kVolumePairTestsStill, VolumePairTestsSphere(1, {2, 0, 0}), kVolumePairTestsStill)
            .Meets(0)
            .At({1, 0, 0})
            .Normal({1, 0, 0}),
        PairCase("still, apart", A(), kVolumePairTestsStill, VolumePairTestsSphere(1, {2.01f, 0, 0}), kVolumePairTestsStill).Misses(),
        // The closest approach lies after the step, the end positions overlap.
        PairCase("approaching", A(), kVolumePairTestsStill, VolumePairTestsSphere(1, {3, 0, 0}), {-2, 0, 0})
            .Meets(0.5f)
            .At({1, 0, 0})
            .Normal({1, 0, 0}),
        PairCase("both approaching", VolumePairTestsSphere(1, {-2, 0, 0}), {2, 0, 0}, VolumePairTestsSphere(1, {2, 0, 0}),
                 {-2, 0, 0})
            .Meets(0.5f)
            .At({0, 0, 0})
            .Normal({1, 0, 0}),
        PairCase("too slow", A(), kVolumePairTestsStill, VolumePairTestsSphere(1, {5, 0, 0}), {-2, 0, 0}).Misses(),
        PairCase("passing beside", A(), kVolumePairTestsStill, VolumePairTestsSphere(1, {3, 5, 0}), {-6, 0, 0}).Misses(),
        // Passing through, the closest approach inside the step.
        PairCase("passing through", A(), kVolumePairTestsStill, VolumePairTestsSphere(0.5f, {-4, 1, 0}), {8, 0, 0}).Meets(),
        PairCase("separating", A(), kVolumePairTestsStill, VolumePairTestsSphere(1, {3, 0, 0}), {2, 0, 0}).Misses(),
        // Overlapping and not approaching: time 0, the contact placed by the faster sphere's
        // motion (a point 2 rA behind B's centre along B's velocity).
        PairCase("overlapping, B leaving", A(), kVolumePairTestsStill, VolumePairTestsSphere(1, {1, 0, 0}), {3, 0, 0})
            .Meets(0)
            .At({-1, 0, 0})
            .Normal({-1, 0, 0}),
        PairCase("dt = 0 reduces to overlap", A(), kVolumePairTestsStill, VolumePairTestsSphere(1, {3, 0, 0}), {-10, 0, 0}, 0)
            .Misses(),
    };
    for (const PairCase& c : kCases)
        colltest::RunPairCase(c);
}

TEST_F(PairTest, CapsuleSphere)
{
    // A capsule along x from -1.5 to 1.5 (radius 0.5).
    auto A = [] { return VolumePairTestsMakeCapsule(0.5f, 2.0f, {0, 0, 0}, {1, 0, 0}); };
    const std::vector<PairCase> kCases = {
        PairCase("approaching the middle", A(), kVolumePairTestsStill, VolumePairTestsSphere(0.5f, {0, 3, 0}), {0, -4, 0})
            .Meets(0.5f)
            .At({0, 0.5f, 0})
            .Normal({0, 1, 0}),
        PairCase("approaching an end cap", A(), kVolumePairTestsStill, VolumePairTestsSphere(0.5f, {4, 0, 0}), {-4, 0, 0})
            .Meets(0.375f)
            .At({2, 0, 0})
            .Normal({1, 0, 0}),
        PairCase("capsule approaching", A(), {0, 4, 0}, VolumePairTestsSphere(0.5f, {0, 3, 0}), kVolumePairTestsStill)
            .Meets(0.5f)
            .At({0, 2.5f, 0})
            .Normal({0, 1, 0}),
        // An exact touch counts as contact at time 0.
        PairCase("still, exactly touching", A(), kVolumePairTestsStill, VolumePairTestsSphere(0.5f, {0, 1, 0}), kVolumePairTestsStill)
            .Meets(0)
            .At({0, 0.5f, 0})
            .Normal({0, 1, 0}),
        PairCase("still, apart", A(), kVolumePairTestsStill, VolumePairTestsSphere(0.5f, {0, 1.01f, 0}), kVolumePairTestsStill).Misses(),
        PairCase("passing beyond the end", A(), kVolumePairTestsStill, VolumePairTestsSphere(0.5f, {3, 3, 0}), {0, -6, 0})
            .Misses(),
        PairCase("separating", A(), kVolumePairTestsStill, VolumePairTestsSphere(0.5f, {0, 3, 0}), kUp).Misses(),
        // A zero-length segment (the default capsule) against a sweeping sphere.
        PairCase("sphere-like capsule", VolumePairTestsMakeCapsule(1, 1, {0, 0, 0}, {1, 0, 0}), kVolumePairTestsStill,
                 VolumePairTestsSphere(1, {5, 0, 0}), {-6, 0, 0})
            .Meets(0.5f)
            .At({1, 0, 0})
            .Normal({1, 0, 0}),
    };
    for (const PairCase& c : kCases)
        colltest::RunPairCase(c);
}

TEST_F(PairTest, CapsuleCapsule)
{
    auto A = [] { return VolumePairTestsMakeCapsule(0.5f, 2.0f, {0, 0, 0}, {1, 0, 0}); };
    auto Across = [](NiPoint3 kCenter) { return VolumePairTestsMakeCapsule(0.5f, 2.0f, kCenter, {0, 0, 1}); };
    const std::vector<PairCase> kCases = {
        PairCase("crossed, approaching", A(), kVolumePairTestsStill, Across({0, 3, 0}), {0, -4, 0})
            .Meets(0.5f)
            .At({0, 0.5f, 0})
            .Normal({0, 1, 0}),
        PairCase("parallel, approaching", A(), kVolumePairTestsStill,
                 VolumePairTestsMakeCapsule(0.5f, 2.0f, {0.5f, 3, 0}, {1, 0, 0}), {0, -4, 0})
            .Meets(0.5f)
            .Normal({0, 1, 0})
            .EitherSide(),
        PairCase("still, overlapping", A(), kVolumePairTestsStill, Across({0, 0.8f, 0}), kVolumePairTestsStill)
            .Meets(0)
            .At({0, 0.4f, 0})
            .Normal({0, 1, 0}),
        // Already touching while moving: time 0 as well.
        PairCase("overlapping, moving", A(), kVolumePairTestsStill, Across({0, 0.8f, 0}), {5, 0, 0})
            .Meets(0)
            .At({0, 0.4f, 0})
            .Normal({0, 1, 0}),
        PairCase("passing", A(), kVolumePairTestsStill, Across({0, 3, 0}), {0, 0, 10}).Misses(),
        PairCase("still, apart", A(), kVolumePairTestsStill, Across({0, 3, 0}), kVolumePairTestsStill).Misses(),
        PairCase("separating", A(), kVolumePairTestsStill, Across({0, 3, 0}), kUp).Misses(),
    };
    for (const PairCase& c : kCases)
        colltest::RunPairCase(c);
}

TEST_F(PairTest, HalfSpacePairs)
{
    // The solid y >= 0; its normal in every contact is -n, the other volume's n.
    auto H = [] { return HalfSpace({0, 0, 0}, {0, 1, 0}); };
    const NiPoint3 kOut(0, -1, 0);
    const std::vector<PairCase> kCases = {
        PairCase("sphere approaching", H(), kVolumePairTestsStill, VolumePairTestsSphere(1, {0, -3, 0}), {0, 4, 0})
            .Meets(0.5f)
            .At({0, 0, 0})
            .Normal(kOut),
        PairCase("sphere touching", H(), kVolumePairTestsStill, VolumePairTestsSphere(1, {2, -0.5f, 0}), kVolumePairTestsStill)
            .Meets(0)
            .At({2, 0, 0})
            .Normal(kOut),
        PairCase("sphere moving away", H(), kVolumePairTestsStill, VolumePairTestsSphere(1, {0, -3, 0}), kVolumePairTestsDown).Misses(),
        PairCase("half-space approaching", H(), {0, -4, 0}, VolumePairTestsSphere(1, {0, -3, 0}), kVolumePairTestsStill)
            .Meets(0.5f)
            .At({0, -2, 0})
            .Normal(kOut),
        PairCase("sphere too slow", H(), kVolumePairTestsStill, VolumePairTestsSphere(1, {0, -5, 0}), {0, 2, 0}).Misses(),
        // A box: its face nearest the solid comes in; the box's normal is n.
        PairCase("box approaching", H(), kVolumePairTestsStill, VolumePairTestsBox({1, 1, 1}, {0, -3, 0}), {0, 4, 0})
            .Meets(0.5f)
            .At({0, 0, 0})
            .Normal(kOut),
        PairCase("box touching", H(), kVolumePairTestsStill, VolumePairTestsBox({1, 1, 1}, {3, -0.5f, 0}), kVolumePairTestsStill)
            .Meets(0)
            .At({3, 0, 0})
            .Normal(kOut),
        PairCase("box moving away", H(), kVolumePairTestsStill, VolumePairTestsBox({1, 1, 1}, {0, -3, 0}), kVolumePairTestsDown).Misses(),
        // A capsule lying parallel to the plane: its middle comes in.
        PairCase("capsule flat, approaching", H(), kVolumePairTestsStill,
                 VolumePairTestsMakeCapsule(0.5f, 2.0f, {0, -3, 0}, {1, 0, 0}), {0, 4, 0})
            .Meets(0.625f)
            .At({0, 0, 0})
            .Normal(kOut),
        // A standing capsule: the end nearer the plane comes in, whichever way it points.
        PairCase("capsule upright, approaching", H(), kVolumePairTestsStill,
                 VolumePairTestsMakeCapsule(0.5f, 2.0f, {0, -3, 0}, {0, 1, 0}), {0, 4, 0})
            .Meets(0.25f)
            .At({0, 0, 0})
            .Normal(kOut),
        PairCase("capsule upside down, approaching", H(), kVolumePairTestsStill,
                 VolumePairTestsMakeCapsule(0.5f, 2.0f, {0, -3, 0}, {0, -1, 0}), {0, 4, 0})
            .Meets(0.25f)
            .At({0, 0, 0})
            .Normal(kOut),
        PairCase("capsule crossing the plane", H(), kVolumePairTestsStill,
                 VolumePairTestsMakeCapsule(0.5f, 2.0f, {1, 0, 0}, {0, 1, 0}), kVolumePairTestsStill)
            .Meets(0)
            .At({1, 0, 0})
            .Normal(kOut),
        PairCase("capsule near the plane", H(), kVolumePairTestsStill,
                 VolumePairTestsMakeCapsule(0.5f, 2.0f, {1, -0.3f, 0}, {1, 0, 0}), kVolumePairTestsStill)
            .Meets(0)
            .At({1, 0, 0})
            .Normal(kOut),
        PairCase("capsule moving away", H(), kVolumePairTestsStill, VolumePairTestsMakeCapsule(0.5f, 2.0f, {0, -3, 0}, {1, 0, 0}),
                 kVolumePairTestsDown)
            .Misses(),
    };
    for (const PairCase& c : kCases)
        colltest::RunPairCase(c);
}

TEST_F(PairTest, HalfSpaceAgainstHalfSpace)
{
    auto P = [] { return HalfSpace({0, 0, 0}, {0, 1, 0}); };
    const std::vector<PairCase> kCases = {
        // Not opposite: always meeting, at a point of both planes.
        PairCase("perpendicular", P(), kVolumePairTestsStill, HalfSpace({1, 0, 0}, {1, 0, 0}), kVolumePairTestsStill)
            .Meets(0)
            .At({1, 0, 0}),
        PairCase("slanted", P(), kVolumePairTestsStill, HalfSpace({0, 0, 2}, {0, 1, 1}), kVolumePairTestsStill)
            .Meets(0)
            .At({0, 0, 2}),
        // Facing the same way: no common line; the point lies on the deeper plane.
        PairCase("same normal", P(), kVolumePairTestsStill, HalfSpace({0, 2, 0}, {0, 1, 0}), kVolumePairTestsStill)
            .Meets(0)
            .At({0, 2, 0}),
        // Opposite and overlapping: half-way between the planes.
        PairCase("opposite, overlapping", P(), kVolumePairTestsStill, HalfSpace({0, 3, 0}, {0, -1, 0}), kVolumePairTestsStill)
            .Meets(0)
            .At({0, 1.5f, 0})
            .Normal({0, -1, 0}),
        PairCase("opposite, approaching", P(), kVolumePairTestsStill, HalfSpace({0, -2, 0}, {0, -1, 0}), {0, 4, 0})
            .Meets(0.5f)
            .At({0, 0, 0})
            .Normal({0, -1, 0}),
        PairCase("opposite, apart", P(), kVolumePairTestsStill, HalfSpace({0, -2, 0}, {0, -1, 0}), kVolumePairTestsStill)
            .Misses(),
        PairCase("opposite, separating", P(), kVolumePairTestsStill, HalfSpace({0, -2, 0}, {0, -1, 0}), kVolumePairTestsDown)
            .Misses(),
    };
    for (const PairCase& c : kCases)
        colltest::RunPairCase(c);

    // The normals of two solids that are not opposite: each half-space's -n.
    const HalfSpaceVolume kP(NiPoint3::ZERO, NiPoint3::UNIT_Y);
    const HalfSpaceVolume kQ(NiPoint3::ZERO, NiPoint3::UNIT_X);
    float fTime;
    NiPoint3 kPoint, kNP, kNQ;
    ASSERT_TRUE(
        BoundingVolume::FindIntersect(1, kP, kVolumePairTestsStill, kQ, kVolumePairTestsStill, fTime, kPoint, true, kNP, kNQ));
    EXPECT_EQ(kNP, NiPoint3(0, -1, 0));
    EXPECT_EQ(kNQ, NiPoint3(-1, 0, 0));
}

TEST_F(PairTest, UnionsRecordTheHitChild)
{
    // A sphere on the left, a box on the right.
    auto spUnion = Union({new SphereVolume(1, {-5, 0, 0}), new BoxVolume});
    static_cast<BoxVolume*>(spUnion->GetChild(1))->SetCenter({5, 0, 0});

    // A sphere that meets only the box: child 1.
    SphereVolume kSphere(1, {5, 4, 0});
    EXPECT_TRUE(BoundingVolume::TestIntersect(1, *spUnion, kVolumePairTestsStill, kSphere, {0, -4, 0}));
    EXPECT_EQ(spUnion->HitChildIndex(), 1);
    spUnion->SetHitChildIndex(0);
    float fTime;
    NiPoint3 kPoint, kNU, kNS;
    // The sphere first: the union's own function runs (cell (0, 4) is empty), the normals come
    // back in the caller's order.
    ASSERT_TRUE(BoundingVolume::FindIntersect(1, kSphere, {0, -4, 0}, *spUnion, kVolumePairTestsStill, fTime,
                                              kPoint, true, kNS, kNU));
    EXPECT_EQ(spUnion->HitChildIndex(), 1);
    EXPECT_GE(fTime, 0.5f - 1.0f / 16.0f);
    EXPECT_LE(fTime, 0.5f);
    EXPECT_POINT_NEAR(kNS, NiPoint3(0, -1, 0), 1e-5f);
    EXPECT_POINT_NEAR(kNU, NiPoint3(0, 1, 0), 1e-5f);

    // The first child in position order wins.
    SphereVolume kBig(20, {0, 0, 0});
    EXPECT_TRUE(BoundingVolume::TestIntersect(1, *spUnion, kVolumePairTestsStill, kBig, kVolumePairTestsStill));
    EXPECT_EQ(spUnion->HitChildIndex(), 0);

    // A half-space first and a union second: cell (5, 4) is empty, the union cell runs.
    HalfSpaceVolume kFloor(NiPoint3(0, -2, 0), NiPoint3(0, -1, 0)); // solid y <= -2
    ASSERT_TRUE(BoundingVolume::FindIntersect(1, kFloor, kVolumePairTestsStill, *spUnion, {0, -2, 0}, fTime,
                                              kPoint, true, kNS, kNU));
    EXPECT_EQ(spUnion->HitChildIndex(), 0);
    EXPECT_FLOAT_EQ(fTime, 0.5f);
    EXPECT_POINT_NEAR(kNS, NiPoint3(0, 1, 0), 1e-6f);  // the half-space's normal, -n
    EXPECT_POINT_NEAR(kNU, NiPoint3(0, -1, 0), 1e-6f); // the union's, n

    // Union against union: both hit indices.
    auto spOther =
        Union({new CapsuleVolume(0.5f, 2, {0, 50, 0}, {1, 0, 0}), new SphereVolume(1, {5, 2, 0})});
    spUnion->SetHitChildIndex(0);
    EXPECT_TRUE(BoundingVolume::TestIntersect(1, *spOther, kVolumePairTestsStill, *spUnion, kVolumePairTestsStill));
    EXPECT_EQ(spUnion->HitChildIndex(), 1);
    EXPECT_EQ(spOther->HitChildIndex(), 1);
    ASSERT_TRUE(BoundingVolume::FindIntersect(1, *spUnion, kVolumePairTestsStill, *spOther, kVolumePairTestsStill, fTime, kPoint,
                                              true, kNU, kNS));
    EXPECT_EQ(fTime, 0.0f);

    // Nothing met: false, with empty positions skipped.
    spOther->RemoveChild(spOther->GetChild(1));
    EXPECT_FALSE(BoundingVolume::TestIntersect(1, *spOther, kVolumePairTestsStill, *spUnion, kVolumePairTestsStill));
    UnionVolume kEmpty;
    EXPECT_FALSE(BoundingVolume::TestIntersect(1, kEmpty, kVolumePairTestsStill, kSphere, kVolumePairTestsStill));

    // Union against a triangle.
    spUnion->SetHitChildIndex(0);
    EXPECT_TRUE(BoundingVolume::TestTriangleIntersect(1, *spUnion, kVolumePairTestsStill, {4, 3, -1}, {6, 3, -1},
                                                      {5, 3, 1}, {0, -4, 0}));
    EXPECT_EQ(spUnion->HitChildIndex(), 1);
    spUnion->SetHitChildIndex(0);
    ASSERT_TRUE(BoundingVolume::FindTriangleIntersect(1, *spUnion, kVolumePairTestsStill, {4, 3, -1}, {6, 3, -1},
                                                      {5, 3, 1}, {0, -4, 0}, fTime, kPoint, true,
                                                      kNU, kNS));
    EXPECT_EQ(spUnion->HitChildIndex(), 1);
    EXPECT_NEAR(fTime, 0.5f, 1e-5f);
}

// ---- volumes against a moving triangle ---------------------------------------------------------

TEST_F(PairTest, VolumesAgainstATriangle)
{
    // A triangle in the plane y = 0 whose normal (V1 - V0) x (V2 - V0) is +y. The volume's
    // normal is always -N, the triangle's N.
    const NiPoint3 V0(-2, 0, -2), V1(0, 0, 2), V2(2, 0, -2);
    const NiPoint3 kMinusN(0, -1, 0);
    auto Flat = [](NiPoint3 kCenter) { return VolumePairTestsMakeCapsule(0.5f, 2, kCenter, {1, 0, 0}); };
    const std::vector<TriangleCase> kCases = {
        TriangleCase("sphere falling", VolumePairTestsSphere(1, {0, 3, 0}), {0, -5, 0}, V0, V1, V2, kVolumePairTestsStill)
            .MeetsBefore(0.4f)
            .At({0, 0, 0})
            .Normal(kMinusN),
        // Resting on the plane inside the triangle: time 0, the point below the centre.
        TriangleCase("sphere resting", VolumePairTestsSphere(1, {0.5f, 1, -0.5f}), kVolumePairTestsStill, V0, V1, V2, kVolumePairTestsStill)
            .Meets(0)
            .At({0.5f, 0, -0.5f})
            .Normal(kMinusN),
        // Above the plane and moving parallel to it: the plane test rejects it.
        TriangleCase("sphere gliding above", VolumePairTestsSphere(1, {0, 3, 0}), {4, 0, 0}, V0, V1, V2, kVolumePairTestsStill)
            .Misses(),
        TriangleCase("sphere rising away", VolumePairTestsSphere(1, {0, 3, 0}), kUp, V0, V1, V2, kVolumePairTestsStill).Misses(),
        TriangleCase("sphere passing beside", VolumePairTestsSphere(1, {10, 3, 0}), {0, -6, 0}, V0, V1, V2, kVolumePairTestsStill)
            .Misses(),
        // The triangle moves up into a still sphere; the point moves with the triangle.
        TriangleCase("triangle rising", VolumePairTestsSphere(1, {0, 3, 0}), kVolumePairTestsStill, V0, V1, V2, {0, 5, 0})
            .MeetsBefore(0.4f)
            .Normal(kMinusN),
        TriangleCase("sphere too slow", VolumePairTestsSphere(1, {0, 3, 0}), {0, -1e-3f, 0}, V0, V1, V2, kVolumePairTestsStill)
            .Misses(),
        TriangleCase("capsule falling flat", Flat({0, 3, 0}), {0, -4, 0}, V0, V1, V2, kVolumePairTestsStill)
            .MeetsBefore(0.625f)
            .Normal(kMinusN),
        TriangleCase("capsule touching", Flat({0, 0.3f, 0}), kVolumePairTestsStill, V0, V1, V2, kVolumePairTestsStill)
            .Meets(0)
            .Normal(kMinusN),
        TriangleCase("capsule gliding above", Flat({0, 3, 0}), {4, 0, 0}, V0, V1, V2, kVolumePairTestsStill)
            .Misses(),
        TriangleCase("capsule below, rising", Flat({0, -3, 0}), {0, 4, 0}, V0, V1, V2, kVolumePairTestsStill)
            .MeetsBefore(0.625f),
        // The box meets the face with its lower face: the box vertex below its centre.
        TriangleCase("box falling", VolumePairTestsBox({1, 1, 1}, {0, 3, 0}), {0, -4, 0}, V0, V1, V2, kVolumePairTestsStill)
            .Meets(0.5f)
            .At({0, 0, 0})
            .Normal(kMinusN),
        TriangleCase("box rising away", VolumePairTestsBox({1, 1, 1}, {0, 3, 0}), kUp, V0, V1, V2, kVolumePairTestsStill)
            .Misses(),
        TriangleCase("box overlapping", VolumePairTestsBox({1, 1, 1}, {0, 0.5f, 0}), kVolumePairTestsStill, V0, V1, V2, kVolumePairTestsStill)
            .Meets(0)
            .At({0, 0.25f, -1.0f / 3.0f}),
        // The half-space y >= 5: the triangle rises into it, V0 wins the tie.
        TriangleCase("half-space, triangle rising", HalfSpace({0, 5, 0}, {0, 1, 0}), kVolumePairTestsStill, V0, V1,
                     V2, {0, 10, 0})
            .Meets(0.5f)
            .At({-2, 5, -2})
            .Normal({0, -1, 0}),
        TriangleCase("half-space, triangle falling", HalfSpace({0, 5, 0}, {0, 1, 0}), kVolumePairTestsStill, V0,
                     V1, V2, {0, -10, 0})
            .Misses(),
        // V1 lies exactly on the plane z = 2: the point is V1 at time 0.
        TriangleCase("half-space through V1", HalfSpace({0, 0, 2}, {0, 0, 1}), kVolumePairTestsStill, V0, V1, V2,
                     kVolumePairTestsStill)
            .Meets(0)
            .At(V1)
            .Normal({0, 0, -1}),
    };
    for (const TriangleCase& c : kCases)
        colltest::RunTriangleCase(c);
}

TEST_F(PairTest, SwappedCellsAndRelativeMotion)
{
    // The same encounter seen from either side, and with the motion given to the other volume:
    // the same time; the normals follow their volumes.
    SphereVolume kA(1, {0, 0, 0});
    CapsuleVolume kB(0.5f, 2, {0, 4, 0}, {0, 0, 1});
    float fT1, fT2;
    NiPoint3 kP1, kP2, kNA1, kNB1, kNA2, kNB2;
    ASSERT_TRUE(
        BoundingVolume::FindIntersect(1, kA, {0, 4, 0}, kB, kVolumePairTestsStill, fT1, kP1, true, kNA1, kNB1));
    ASSERT_TRUE(
        BoundingVolume::FindIntersect(1, kA, kVolumePairTestsStill, kB, {0, -4, 0}, fT2, kP2, true, kNA2, kNB2));
    EXPECT_FLOAT_EQ(fT1, 0.625f);
    EXPECT_FLOAT_EQ(fT2, 0.625f);
    EXPECT_POINT_NEAR(kNA1, NiPoint3(0, 1, 0), 1e-6f);
    EXPECT_POINT_NEAR(kNA2, NiPoint3(0, 1, 0), 1e-6f);
    EXPECT_POINT_NEAR(kP1, NiPoint3(0, 3.5f, 0), 1e-5f);
    EXPECT_POINT_NEAR(kP2, NiPoint3(0, 1, 0), 1e-5f);

    // Without normals wanted the normal outputs stay untouched by the approaching path.
    NiPoint3 kUntouchedA(7, 7, 7), kUntouchedB(7, 7, 7);
    ASSERT_TRUE(BoundingVolume::FindIntersect(1, kA, kVolumePairTestsStill, kB, {0, -4, 0}, fT2, kP2, false,
                                              kUntouchedA, kUntouchedB));
    EXPECT_EQ(kUntouchedA, NiPoint3(7, 7, 7));
    EXPECT_EQ(kUntouchedB, NiPoint3(7, 7, 7));
}

TEST_F(PairTest, CapsuleSphereGrazingPassesKeepTheirTimeInTheStep)
{
    // Sphere paths that pass a capsule's segment at the radius sum, so that the swept test
    // answers true by a rounding margin while none of the sample spheres may report a contact.
    // The find must answer true as well, with its contact halfway along the step, where the
    // path passes the segment, and between the two surfaces.
    struct Graze
    {
        NiPoint3 kCapsuleCenter, kAxis, kSphereCenter, kVelocity;
    };
    std::vector<Graze> kGrazes = {
        {{-0.907800078f, -1.84378088f, 1.3184135f},
         {-0.628259182f, 0.498341233f, 0.59744978f},
         {-0.765469074f, -0.20391798f, -1.55764246f},
         {-0.583858788f, -4.8733778f, 3.45098519f}},
        {{1.82614255f, -1.4130857f, 0.455753326f},
         {0.16199927f, 0.144064263f, -0.976218104f},
         {-0.288409472f, 0.936992466f, 0.177219093f},
         {5.23675489f, -2.89503384f, 0.441786051f}},
        {{1.16961432f, 0.0595564842f, -1.44013548f},
         {0.338006437f, -0.938224077f, 0.0740758106f},
         {4.18438053f, -0.400247276f, -3.01453876f},
         {-3.70836782f, -0.971564651f, 4.61563349f}},
    };
    for (float fX : {-1.2f, 0.3f, 0.77f})
        kGrazes.push_back({{0, 0, 0}, {1, 0, 0}, {fX, -3, 1}, {0, 6, 0}});

    for (const Graze& g : kGrazes)
    {
        const CapsuleVolume kCapsule(0.5f, 2, g.kCapsuleCenter, g.kAxis);
        const SphereVolume kSphere(0.5f, g.kSphereCenter);
        float fTime = -1.0f;
        NiPoint3 kPoint, kNA, kNB;
        ASSERT_TRUE(BoundingVolume::TestIntersect(1, kCapsule, kVolumePairTestsStill, kSphere, g.kVelocity));
        ASSERT_TRUE(BoundingVolume::FindIntersect(1, kCapsule, kVolumePairTestsStill, kSphere, g.kVelocity, fTime,
                                                  kPoint, true, kNA, kNB));
        EXPECT_GE(fTime, 0.0f);
        EXPECT_LE(fTime, 1.0f);
        EXPECT_NEAR(fTime, 0.5f, 1e-3f);
        // Half a radius sum from the sphere's centre at that time, towards the capsule.
        const NiPoint3 kSphereAtT = g.kSphereCenter + g.kVelocity * fTime;
        EXPECT_NEAR((kPoint - kSphereAtT).Length(), 0.5f, 1e-3f);
        float fU;
        EXPECT_NEAR(PointSegmentDistanceSquared(kPoint, kCapsule.GetSegment(), fU), 0.25f, 1e-3f);
        EXPECT_NEAR(kNA.Length(), 1.0f, 1e-5f);
        EXPECT_POINT_NEAR(kNB, -kNA, 1e-6f);
    }
}
