// The box's pair tests: against a sphere, a capsule, a box and a moving triangle, the region
// normal and the snapping of box-box contact points.
#include "engine/collision/BoxTests.h"
#include "engine/collision/BoxVolume.h"
#include "engine/collision/CapsuleVolume.h"
#include "engine/collision/SphereVolume.h"
#include "engine/collision/tests/CollisionTestSupport.h"
#include "engine/collision/tests/PairTestSupport.h"
#include "engine/main/Matrix33.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using colltest::PairCase;
using colltest::TriangleCase;
using colltest::VolumePtr;

namespace
{
const NiPoint3 kStill(0, 0, 0);

VolumePtr Sphere(float fRadius, NiPoint3 kCenter)
{
    return std::make_shared<SphereVolume>(fRadius, kCenter);
}
VolumePtr MakeCapsule(float fRadius, float fExtent, NiPoint3 kCenter, NiPoint3 kAxis)
{
    return std::make_shared<CapsuleVolume>(fRadius, fExtent, kCenter, kAxis);
}
// A box with the axes of the rotation's columns.
std::shared_ptr<BoxVolume> Box(NiPoint3 kExtents, NiPoint3 kCenter,
                               const Matrix33& kRotation = Matrix33::IDENTITY)
{
    return std::make_shared<BoxVolume>(kExtents, kCenter, kRotation.GetCol(0), kRotation.GetCol(1),
                                       kRotation.GetCol(2));
}
// Turns by +angle about the axis (the columns are the turned coordinate axes).
Matrix33 Turn(float fAngle, NiPoint3 kAxis)
{
    Matrix33 kM;
    kM.MakeRotation(fAngle, kAxis);
    return kM.Transpose();
}

class BoxTest : public ::testing::Test
{
protected:
    void SetUp() override { colltest::EnsureCollisionLibrary(); }
};
} // namespace

TEST_F(BoxTest, BoxSphere)
{
    auto A = [] { return Box({1, 1, 1}, {0, 0, 0}); };
    const std::vector<PairCase> kCases = {
        // A centre inside the box meets it whatever the motion (the nearest box point is the
        // centre itself, so the normal cannot be normalised).
        PairCase("centre inside, racing away", A(), kStill, Sphere(0.1f, {0.5f, 0.5f, 0}),
                 {100, 0, 0})
            .Meets(0)
            .MayGiveZeroNormals(),
        // Equal velocities: the still distance decides; equal speeds put the point halfway.
        PairCase("same velocity, touching", A(), {5, 0, 0}, Sphere(1, {2, 0, 0}), {5, 0, 0})
            .Meets(0)
            .At({1, 0, 0})
            .Normal({1, 0, 0}),
        PairCase("same velocity, apart", A(), {5, 0, 0}, Sphere(1, {2.5f, 0, 0}), {5, 0, 0})
            .Misses(),
        // The centre's path relative to the box passes the corner region.
        PairCase("past a corner, within reach", A(), kStill, Sphere(0.5f, {3, 1.3f, 0}), {-6, 0, 0})
            .Meets(),
        PairCase("past a corner, out of reach", A(), kStill, Sphere(0.5f, {3, 1.6f, 0}), {-6, 0, 0})
            .Misses(),
        // Onto a face: the point on the face below the sphere.
        PairCase("approaching a face", A(), kStill, Sphere(1, {0, 4, 0}), {0, -4, 0})
            .MeetsBefore(0.5f)
            .At({0, 1, 0})
            .Normal({0, 1, 0}),
        PairCase("separating", A(), kStill, Sphere(1, {0, 4, 0}), {0, 4, 0}).Misses(),
    };
    for (const PairCase& c : kCases)
        colltest::RunPairCase(c);
}

TEST_F(BoxTest, BoxSphereOverlapAtTheStartFollowsTheFasterVolume)
{
    const BoxVolume kBox(NiPoint3(1, 1, 1), NiPoint3(0, 0, 0), NiPoint3::UNIT_X, NiPoint3::UNIT_Y,
                         NiPoint3::UNIT_Z);
    const SphereVolume kSphere(1, NiPoint3(1.5f, 0, 0));
    float fTime;
    NiPoint3 kPoint, kNBox, kNSphere;

    // The box is the faster: the point lies on the sphere's surface, towards the point behind
    // the box's centre; the sphere's normal is written even without the flag.
    kNBox = NiPoint3(7, 7, 7);
    ASSERT_TRUE(FindBoxSphere(1, kBox, NiPoint3(2, 0, 0), kSphere, kStill, fTime, kPoint, false,
                              kNBox, kNSphere));
    EXPECT_EQ(fTime, 0.0f);
    EXPECT_POINT_NEAR(kNSphere, NiPoint3(-1, 0, 0), 1e-6f);
    EXPECT_POINT_NEAR(kPoint, NiPoint3(0.5f, 0, 0), 1e-6f);
    EXPECT_EQ(kNBox, NiPoint3(7, 7, 7));

    // The sphere is the faster: the point of the box nearest its centre.
    ASSERT_TRUE(FindBoxSphere(1, kBox, kStill, kSphere, NiPoint3(0, 3, 0), fTime, kPoint, true,
                              kNBox, kNSphere));
    EXPECT_POINT_NEAR(kPoint, NiPoint3(1, 0, 0), 1e-6f);
    EXPECT_POINT_NEAR(kNSphere, NiPoint3(-1, 0, 0), 1e-6f);
    EXPECT_POINT_NEAR(kNBox, NiPoint3(1, 0, 0), 1e-6f);

    // Equal speeds: halfway between the centres.
    ASSERT_TRUE(FindBoxSphere(1, kBox, NiPoint3(0, 1, 0), kSphere, NiPoint3(1, 0, 0), fTime, kPoint,
                              true, kNBox, kNSphere));
    EXPECT_POINT_NEAR(kPoint, NiPoint3(0.75f, 0, 0), 1e-6f);
}

TEST_F(BoxTest, BoxCapsule)
{
    auto A = [] { return Box({1, 1, 1}, {0, 0, 0}); };
    auto Upright = [](NiPoint3 kCenter) { return MakeCapsule(0.5f, 1, kCenter, {0, 0, 1}); };
    const std::vector<PairCase> kCases = {
        // The segment crosses the box: the crossing face's code is skipped along the motion.
        PairCase("capsule centre inside", A(), kStill,
                 MakeCapsule(0.2f, 3, {0.5f, 0, 0}, {1, 0, 0}), {0, 50, 0})
            .Meets(0)
            .MayGiveZeroNormals(),
        PairCase("still, touching a face", A(), kStill, Upright({0, 1.5f, 0.2f}), kStill)
            .Meets(0)
            .EitherSide(),
        // Falling onto the top face: the normal is that face's axis, signed outward.
        PairCase("falling onto the top", A(), kStill, Upright({0.2f, 4, 0}), {0, -4, 0})
            .MeetsBefore(0.625f)
            .Normal({0, 1, 0}),
        // Apart and too slow: |W|^2 dt <= 1e-5 answers false even when nearly touching.
        PairCase("too slow", A(), kStill, Upright({0, 1.501f, 0}), {0, -1e-3f, 0}).Misses(),
        PairCase("passing beside", A(), kStill, Upright({3, 4, 0}), {0, -8, 0}).Misses(),
    };
    for (const PairCase& c : kCases)
        colltest::RunPairCase(c);
}

TEST_F(BoxTest, RegionNormal)
{
    BoxShape kBox;
    // (+1, -1, 0) with a direction across A1: only A0 counts and comes back as it is.
    EXPECT_EQ(BoxRegionNormal(kBox, 1, -1, 0, NiPoint3(0, 0, 3)), NiPoint3(0, 0, 0));
    EXPECT_EQ(BoxRegionNormal(kBox, 1, -1, 0, NiPoint3(2, 0, 0)), NiPoint3(1, 0, 0));
    // Without a direction every coded axis counts; the sum is normalised.
    EXPECT_POINT_NEAR(BoxRegionNormal(kBox, 1, -1, 0, NiPoint3::ZERO),
                      NiPoint3(1, -1, 0) / NiSqrt(2.0f), 1e-6f);
    EXPECT_POINT_NEAR(BoxRegionNormal(kBox, -1, -1, 1, NiPoint3::ZERO),
                      NiPoint3(-1, -1, 1) / NiSqrt(3.0f), 1e-6f);
    EXPECT_EQ(BoxRegionNormal(kBox, 0, 0, 0, NiPoint3::ZERO), NiPoint3(0, 0, 0));
}

TEST_F(BoxTest, BoxBox)
{
    auto A = [] { return Box({1, 1, 1}, {0, 0, 0}); };
    const float r = NiSqrt(2.0f);
    const std::vector<PairCase> kCases = {
        PairCase("apart along A0 at both instants", A(), kStill, Box({1, 1, 1}, {5, 0, 0}),
                 {-1, 0, 0})
            .Misses(),
        // Exactly touching counts: p0 == R does not separate.
        PairCase("touching faces", A(), kStill, Box({1, 1, 1}, {2, 0.5f, 0}), kStill).Meets(0),
        // Overlapping: the midpoint and the unit vector between the centres.
        PairCase("overlapping", A(), kStill, Box({1, 1, 1}, {1, 1, 0}), kStill)
            .Meets(0)
            .At({0.5f, 0.5f, 0})
            .Normal(NiPoint3(1, 1, 0) / r),
        PairCase("equal centres", A(), kStill, Box({1, 2, 1}, {0, 0, 0}), kStill)
            .Meets(0)
            .At({0, 0, 0})
            .Normal({1, 0, 0})
            .EitherSide(),
        // B comes onto A's face along A0: time (R - p0) dt / (p1 - p0), the vertex of B
        // nearest A (the faces share an area: from B's side another vertex is named).
        PairCase("onto A's face", A(), kStill, Box({1, 1, 1}, {5, 0.5f, 0.5f}), {-4, 0, 0})
            .Meets(0.75f)
            .At({1, 0.5f, 0.5f})
            .Normal({1, 0, 0})
            .EitherSide(),
        // A, tilted, comes up onto B's lower face with its top vertex.
        PairCase("onto B's face", Box({1, 1, 1}, {0, 0, 0}, Turn(0.3f, {1, 0, 0})), {0, 0, 4},
                 Box({2, 2, 1}, {0, 0, 5}), kStill)
            .Meets((5.0f - (1.0f + std::sin(0.3f) + std::cos(0.3f))) / 4.0f, 1e-5f)
            .At({0, std::cos(0.3f) - std::sin(0.3f), 4})
            .Normal({0, 0, 1}),
        // Edge on edge: A's vertical edge and B's horizontal edge meet on the x axis.
        PairCase("edge on edge", Box({1, 1, 1}, {0, 0, 0}, Turn(0.7853982f, {0, 0, 1})), kStill,
                 Box({1, 1, 1}, {5, 0, 0}, Turn(0.7853982f, {0, 1, 0})), {-4, 0, 0})
            .Meets((5.0f - 2.0f * r) / 4.0f, 1e-5f)
            .At({r, 0, 0}, 1e-3f)
            .Normal({1, 0, 0}),
        PairCase("separating", A(), kStill, Box({1, 1, 1}, {3, 0, 0}), {1, 0, 0}).Misses(),
    };
    for (const PairCase& c : kCases)
        colltest::RunPairCase(c);
}

TEST_F(BoxTest, DiagonalPassSeparatedOnlyByAMotionAxis)
{
    // B passes A's corner diagonally: on every box and edge axis the two boxes change sides
    // during the step, only the axis W x A2 keeps them apart. The test answers false; the find,
    // which has no motion axes, reports a contact.
    const BoxVolume kA(NiPoint3(1, 1, 1), NiPoint3(0, 0, 0), NiPoint3::UNIT_X, NiPoint3::UNIT_Y,
                       NiPoint3::UNIT_Z);
    const float s = 1.0f / NiSqrt(2.0f);
    const NiPoint3 kStart = NiPoint3(1, 1, 0) * (3 * s) + NiPoint3(-1, 1, 0) * (6 * s);
    const BoxVolume kB(NiPoint3(1, 1, 1), kStart, NiPoint3::UNIT_X, NiPoint3::UNIT_Y,
                       NiPoint3::UNIT_Z);
    const NiPoint3 kVelocity = NiPoint3(-1, 1, 0) * (-12 * s);
    EXPECT_FALSE(TestBoxBox(1, kA, kStill, kB, kVelocity));
    float fTime;
    NiPoint3 kPoint, kNA, kNB;
    EXPECT_TRUE(FindBoxBox(1, kA, kStill, kB, kVelocity, fTime, kPoint, true, kNA, kNB));
    EXPECT_GT(fTime, 0.0f);
    EXPECT_LE(fTime, 1.0f);
}

TEST_F(BoxTest, SnapContactPoint)
{
    const BoxVolume kX(NiPoint3(1, 1, 1), NiPoint3(0, 0, 0), NiPoint3::UNIT_X, NiPoint3::UNIT_Y,
                       NiPoint3::UNIT_Z);
    const BoxVolume kY(NiPoint3(1, 1, 1), NiPoint3(5, 0, 0), NiPoint3::UNIT_X, NiPoint3::UNIT_Y,
                       NiPoint3::UNIT_Z);
    // A point on both: unchanged.
    NiPoint3 kPoint(1, 0.3f, 0.2f);
    SnapContactPoint(1, kX, kStill, kY, NiPoint3(-3, 0, 0), 1, kPoint);
    EXPECT_POINT_NEAR(kPoint, NiPoint3(1, 0.3f, 0.2f), 1e-6f);
    // A point beside X goes onto X's face (coordinates beyond 0.99 of an extent), and is then
    // within the reach of Y's motion.
    kPoint = NiPoint3(1.5f, 0.995f, 0.2f);
    SnapContactPoint(1, kX, kStill, kY, NiPoint3(-4, 0, 0), 1, kPoint);
    EXPECT_POINT_NEAR(kPoint, NiPoint3(1, 1, 0.2f), 1e-6f);
}

TEST_F(BoxTest, BoxTriangle)
{
    auto A = [] { return Box({1, 1, 1}, {0, 0, 0}); };
    // A triangle parallel to the top face, its normal (V1 - V0) x (V2 - V0) up: the box lies
    // behind it, so the box's normal (the negated face normal) points away from it.
    const NiPoint3 P0(-2, 3, -2), P1(0, 3, 2), P2(2, 3, -2);
    // A triangle with one vertex pointing down at the top face.
    const NiPoint3 Q0(0.2f, 3, 0.1f), Q1(-1, 5, 0), Q2(1, 5, 1);
    const std::vector<TriangleCase> kCases = {
        TriangleCase("parallel above, moving away", A(), kStill, P0, P1, P2, {0, 1, 0}).Misses(),
        // Flat onto the top face: the box vertex below the face, its coordinates along axes the
        // normal crosses at right angles 0.
        TriangleCase("flat onto the top", A(), kStill, P0, P1, P2, {0, -4, 0})
            .Meets(0.5f)
            .At({0, 1, 0})
            .Normal({0, -1, 0}),
        // A vertex first: the contact point is that vertex at the contact time.
        TriangleCase("vertex onto the top", A(), kStill, Q0, Q1, Q2, {0, -4, 0})
            .Meets(0.5f)
            .At({0.2f, 1, 0.1f}),
        // Overlapping: halfway between the triangle's centroid and the box centre.
        TriangleCase("overlapping", A(), kStill, {-2, 0.5f, -2}, {0, 0.5f, 2}, {2, 0.5f, -2},
                     kStill)
            .Meets(0)
            .At({0, 0.25f, -1.0f / 3.0f}),
        TriangleCase("passing beside", A(), kStill, {3, 3, 0}, {4, 3, 1}, {5, 3, 0}, {0, -6, 0})
            .Misses(),
    };
    for (const TriangleCase& c : kCases)
        colltest::RunTriangleCase(c);

    // The normals are the triangle's unit normal and its negation, in every class.
    float fTime;
    NiPoint3 kPoint, kNBox, kNTri;
    ASSERT_TRUE(FindBoxTriangle(1, *A(), kStill, Q0, Q1, Q2, {0, -4, 0}, fTime, kPoint, true, kNBox,
                                kNTri));
    NiPoint3 kN = (Q1 - Q0).Cross(Q2 - Q0);
    kN.Normalize();
    EXPECT_POINT_NEAR(kNTri, kN, 1e-6f);
    EXPECT_POINT_NEAR(kNBox, -kN, 1e-6f);
}

TEST_F(BoxTest, BoxTriangleEdgeContact)
{
    // A box turned 45 degrees about z meets, with its vertical edge, a triangle edge running
    // along y: the contact is the crossing of the two edges.
    const auto spBox = Box({1, 1, 1}, {0, 0, 0}, Turn(0.7853982f, {0, 0, 1}));
    const NiPoint3 V0(4, -3, 0), V1(4, 3, 0), V2(8, 0, 0);
    float fTime;
    NiPoint3 kPoint, kNBox, kNTri;
    ASSERT_TRUE(TestBoxTriangle(1, *spBox, kStill, V0, V1, V2, {-4, 0, 0}));
    ASSERT_TRUE(FindBoxTriangle(1, *spBox, kStill, V0, V1, V2, {-4, 0, 0}, fTime, kPoint, true,
                                kNBox, kNTri));
    const float r = NiSqrt(2.0f);
    EXPECT_NEAR(fTime, (4.0f - r) / 4.0f, 1e-5f);
    EXPECT_POINT_NEAR(kPoint, NiPoint3(r, 0, 0), 1e-4f);
}
