// Bounding spheres (building, merging, containment, transforms, plane sides, moving-sphere
// tests), culling against frustum planes, planes and the view frustum.
#include "engine/main/BoundingSphere.h"
#include "engine/main/Plane.h"
#include "engine/main/SpatialTransform.h"
#include "engine/main/ViewFrustum.h"
#include "engine/main/tests/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(BoundSphere, FromPointsUsesTheBoxCentre)
{
    const NiPoint3 akPoints[] = {{0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 4.0f, 0.0f}};
    BoundingSphere kB;
    kB.ComputeFromPoints(3, akPoints);
    EXPECT_EQ(kB.GetCenter(), NiPoint3(1.0f, 2.0f, 0.0f));
    // The box runs from (0,0,0) to (2,4,0), so its centre is (1,2,0), and all three points lie
    // sqrt(1 + 4) from it.
    EXPECT_SAME_BITS(kB.GetRadius(), std::sqrt(5.0f));

    // The box centre, not the mean: a cluster on one side does not pull it.
    const NiPoint3 akCluster[] = {
        {0.0f, 0.0f, 0.0f}, {0.1f, 0.0f, 0.0f}, {0.2f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}};
    kB.ComputeFromPoints(4, akCluster);
    // The box spans 0 to 10 in x, which gives centre 5 and radius 5; the mean of the points would
    // be 2.575.
    EXPECT_EQ(kB.GetCenter(), NiPoint3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(kB.GetRadius(), 5.0f);

    // A count of zero resets the sphere to the default one instead of keeping the previous result.
    kB.ComputeFromPoints(0, akPoints);
    EXPECT_EQ(kB, BoundingSphere());
    EXPECT_EQ(kB.GetRadius(), 0.0f);
}

TEST(BoundSphere, MergeCases)
{
    struct Case
    {
        const char* pcName;
        BoundingSphere kThis, kOther, kExpected;
    };
    // When one sphere holds the other, the larger is kept unchanged. Otherwise the result spans
    // both: "uneven" runs in y from -1 to 9, so its centre is 4 and its radius 5. The "other
    // order" row shows that swapping the two gives the same sphere here.
    const Case aCases[] = {
        {"same centre, grow", {{0, 0, 0}, 1}, {{0, 0, 0}, 3}, {{0, 0, 0}, 3}},
        {"same centre, keep", {{0, 0, 0}, 3}, {{0, 0, 0}, 1}, {{0, 0, 0}, 3}},
        {"other inside", {{1, 1, 1}, 5}, {{2, 1, 1}, 1}, {{1, 1, 1}, 5}},
        {"this inside", {{2, 1, 1}, 1}, {{1, 1, 1}, 5}, {{1, 1, 1}, 5}},
        {"apart", {{0, 0, 0}, 1}, {{4, 0, 0}, 1}, {{2, 0, 0}, 3}},
        {"apart, other order", {{4, 0, 0}, 1}, {{0, 0, 0}, 1}, {{2, 0, 0}, 3}},
        {"uneven", {{0, 0, 0}, 1}, {{0, 6, 0}, 3}, {{0, 4, 0}, 5}},
    };
    for (const Case& c : aCases)
    {
        BoundingSphere kB = c.kThis;
        kB.Merge(c.kOther);
        EXPECT_EQ(kB, c.kExpected) << c.pcName;
    }
}

TEST(BoundSphere, MergeOfOverlappingSpheresFollowsTheFormulaAndContainsBoth)
{
    // The centres are sqrt(10) = 3.162 apart and the radii add up to 3.5, so the spheres overlap,
    // but neither holds the other.
    const BoundingSphere kS(NiPoint3(0.0f, 0.0f, 0.0f), 2.0f);
    const BoundingSphere kO(NiPoint3(3.0f, 1.0f, 0.0f), 1.5f);
    BoundingSphere kB = kS;
    kB.Merge(kO);

    const NiPoint3 kD = kS.m_Center - kO.m_Center;
    const float fDist = std::sqrt(kD.x * kD.x + kD.y * kD.y + kD.z * kD.z);
    const float fDr = kO.m_fRadius - kS.m_fRadius;
    // The expected values repeat the formula with the same order of operations, because the bits
    // are compared. The factor is (3.162 + 0.5) / 6.325 = 0.579, which moves the centre from kO
    // towards kS to about (1.263, 0.421, 0); the radius is about 3.331.
    ExpectSameBits(kB.m_Center, kO.m_Center + kD * ((fDist - fDr) / (2.0f * fDist)));
    EXPECT_SAME_BITS(kB.m_fRadius, (fDist + kS.m_fRadius + kO.m_fRadius) * 0.5f);
    EXPECT_TRUE(kB.Contains(kS));
    EXPECT_TRUE(kB.Contains(kO));
}

TEST(BoundSphere, MergeOfNearlyCoincidentPointsKeepsTheFirstCentre)
{
    BoundingSphere kB(NiPoint3(0.0f, 0.0f, 0.0f), 0.0f);
    kB.Merge(BoundingSphere(NiPoint3(1e-7f, 0.0f, 0.0f), 0.0f));
    // The centre stays at the first point instead of moving to the middle, while the radius still
    // becomes half the distance. The squared distance, 1e-14, does not underflow in a float, so
    // the expected radius is not zero.
    EXPECT_EQ(kB.m_Center, NiPoint3::ZERO);
    const float fDistSquared = 1e-7f * 1e-7f;
    EXPECT_SAME_BITS(kB.m_fRadius, std::sqrt(fDistSquared) * 0.5f);
}

TEST(BoundSphere, FromSpheresMergesInOrder)
{
    const BoundingSphere akSpheres[] = {
        {{0, 0, 0}, 1}, {{4, 0, 0}, 1}, {{2, 5, 0}, 0.5f}, {{2, 0, 0}, 0.25f}};
    // The merges are repeated in array order, since the result can depend on it. The first two
    // give centre (2,0,0) and radius 3; the third stretches that in y from -3 to 5.5, giving
    // centre (2,1.25,0) and radius 4.25; the fourth already lies inside.
    BoundingSphere kExpected = akSpheres[0];
    for (int i = 1; i < 4; i++)
        kExpected.Merge(akSpheres[i]);
    BoundingSphere kB;
    kB.ComputeFromSpheres(4, akSpheres);
    EXPECT_EQ(kB, kExpected);
    for (const BoundingSphere& kS : akSpheres)
        EXPECT_TRUE(kB.Contains(kS));
    kB.ComputeFromSpheres(0, akSpheres);
    EXPECT_EQ(kB, BoundingSphere());
}

TEST(BoundSphere, ContainmentHasATolerance)
{
    const BoundingSphere kUnit(NiPoint3(0.0f, 0.0f, 0.0f), 1.0f);
    // With a shared centre, an excess radius of 0.00005 passes and 0.0002 does not, so the
    // tolerance lies between them.
    EXPECT_TRUE(kUnit.Contains(BoundingSphere(NiPoint3(0.0f, 0.0f, 0.0f), 1.00005f)));
    EXPECT_FALSE(kUnit.Contains(BoundingSphere(NiPoint3(0.0f, 0.0f, 0.0f), 1.0002f)));
    // Touching from inside counts as contained: 0.5 + 0.5 reaches exactly 1, while 0.6 + 0.5 = 1.1
    // sticks out.
    EXPECT_TRUE(kUnit.Contains(BoundingSphere(NiPoint3(0.5f, 0.0f, 0.0f), 0.5f)));
    EXPECT_FALSE(kUnit.Contains(BoundingSphere(NiPoint3(0.6f, 0.0f, 0.0f), 0.5f)));
    // The same test seen from the inner sphere: the outer one needs at least a radius of 0.5 + 1 =
    // 1.5.
    EXPECT_TRUE(kUnit.IsContainedBy(BoundingSphere(NiPoint3(0.5f, 0.0f, 0.0f), 1.5f)));
    EXPECT_FALSE(kUnit.IsContainedBy(BoundingSphere(NiPoint3(0.5f, 0.0f, 0.0f), 1.4f)));
}

TEST(BoundSphere, TransformedScalesRotatesTranslates)
{
    SpatialTransform kT;
    kT.m_Rotate.MakeZRotation(HALF_PI);
    kT.m_Translate = NiPoint3(1.0f, 2.0f, 3.0f);
    kT.m_fScale = 2.0f;
    const BoundingSphere kB(NiPoint3(1.0f, 0.0f, 0.0f), 0.5f);
    const BoundingSphere kWorld = kB.Transformed(kT);
    // The order is scale, rotate, translate. The centre becomes (2,0,0), the quarter turn takes it
    // to about (0,-2,0), and adding (1,2,3) gives (1,0,3). The second check needs a tolerance
    // because HALF_PI is rounded.
    ExpectSameBits(kWorld.m_Center, kT.m_Rotate * (kB.m_Center * 2.0f) + kT.m_Translate);
    ExpectNear(kWorld.m_Center, NiPoint3(1.0f, 0.0f, 3.0f), 1e-6f);
    EXPECT_EQ(kWorld.m_fRadius, 1.0f);
}

TEST(BoundSphere, SideOfAPlane)
{
    const Plane kPlane(NiPoint3(0.0f, 0.0f, 1.0f), 2.0f);
    struct Case
    {
        float fZ, fRadius;
        int32_t iSide;
    };
    // Here s = z - 2, the signed distance from the plane; x and y do not matter, since the normal
    // is +z. A sphere has a side when s <= -r or s >= r, and the negative test comes first: with r
    // = 0 and s = 0 both would hold. At z = 2.5 and r = 1, s = 0.5 lies between, so there is no
    // side.
    const Case aCases[] = {
        {1.0f, 1.0f, Plane::NEGATIVE_SIDE}, // touching from below: s = -r
        {0.0f, 1.0f, Plane::NEGATIVE_SIDE}, {3.0f, 1.0f, Plane::POSITIVE_SIDE}, // s = r
        {2.5f, 1.0f, Plane::NO_SIDE},       {1.5f, 1.0f, Plane::NO_SIDE},
        {2.0f, 0.0f, Plane::NEGATIVE_SIDE}, // a point on the plane: s = 0 <= -0
    };
    for (const Case& c : aCases)
        EXPECT_EQ(BoundingSphere(NiPoint3(5.0f, -7.0f, c.fZ), c.fRadius).WhichSide(kPlane), c.iSide)
            << "z=" << c.fZ << " r=" << c.fRadius;

    EXPECT_EQ(kPlane.WhichSide(NiPoint3(0.0f, 0.0f, 1.0f)), Plane::NEGATIVE_SIDE);
    EXPECT_EQ(kPlane.WhichSide(NiPoint3(0.0f, 0.0f, 3.0f)), Plane::POSITIVE_SIDE);
    // A point on the plane has no side, unlike the sphere of radius 0 above, which counts as
    // negative.
    EXPECT_EQ(kPlane.WhichSide(NiPoint3(9.0f, 9.0f, 2.0f)), Plane::NO_SIDE);
}

TEST(BoundSphere, CullingAgainstTheSixFrustumPlanes)
{
    // A camera at the origin looking along +x, up +y, right +z; planes point into the volume.
    const ViewFrustum kF(-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 10.0f);
    // Builds a side plane through the camera at the origin. The normal must have unit length,
    // because WhichSide compares the plane distance with a radius.
    auto Inward = [](NiPoint3 kN)
    {
        kN.Normalize();
        return Plane(kN, NiPoint3::ZERO);
    };
    // The near plane keeps x >= 1 and the far plane, with both signs turned, x <= 10. The left
    // plane has normal (0.5, 0, 1), which keeps z >= -0.5 x; the other three follow the same
    // pattern.
    const Plane akPlanes[6] = {
        Plane(NiPoint3(1.0f, 0.0f, 0.0f), kF.m_fNear),
        Plane(NiPoint3(-1.0f, 0.0f, 0.0f), -kF.m_fFar),
        Inward(NiPoint3(-kF.m_fLeft, 0.0f, 1.0f)),
        Inward(NiPoint3(kF.m_fRight, 0.0f, -1.0f)),
        Inward(NiPoint3(kF.m_fTop, -1.0f, 0.0f)),
        Inward(NiPoint3(-kF.m_fBottom, 1.0f, 0.0f)),
    };
    enum Verdict
    {
        CULLED,
        INSIDE,
        PARTLY
    };
    // One plane with the sphere wholly behind it is enough to cull. INSIDE needs the positive side
    // of all six, so PARTLY only says that no single plane ruled the sphere out.
    auto Classify = [&](const BoundingSphere& kB)
    {
        bool bInside = true;
        for (const Plane& kP : akPlanes)
        {
            const int32_t iSide = kB.WhichSide(kP);
            if (iSide == Plane::NEGATIVE_SIDE)
                return CULLED;
            if (iSide != Plane::POSITIVE_SIDE)
                bInside = false;
        }
        return bInside ? INSIDE : PARTLY;
    };
    struct Case
    {
        BoundingSphere kB;
        Verdict eVerdict;
    };
    // For centre (5,0,0) the side planes are 2.5 / sqrt(1.25) = 2.24 away, more than the radius 1,
    // so it is inside. Centre (5,0,2.5) lies on the right plane itself and is cut by it, and the
    // sphere of radius 100 crosses all six planes.
    const Case aCases[] = {
        {{{5, 0, 0}, 1}, INSIDE},       {{{-3, 0, 0}, 1}, CULLED},  {{{1, 0, 0}, 0.5f}, PARTLY},
        {{{5, 0, 10}, 1}, CULLED},      {{{5, 0, -10}, 1}, CULLED}, {{{5, 10, 0}, 1}, CULLED},
        {{{5, -10, 0}, 1}, CULLED},     {{{20, 0, 0}, 2}, CULLED},  {{{10, 0, 0}, 2}, PARTLY},
        {{{5, 0, 2.5f}, 0.5f}, PARTLY}, {{{0, 0, 0}, 100}, PARTLY},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(Classify(c.kB), c.eVerdict) << c.kB.m_Center.x << "," << c.kB.m_Center.y << ","
                                              << c.kB.m_Center.z << " r=" << c.kB.m_fRadius;
}

TEST(BoundSphere, MovingSpheresHeadOn)
{
    const BoundingSphere kS0(NiPoint3(0.0f, 0.0f, 0.0f), 1.0f);
    const BoundingSphere kS1(NiPoint3(10.0f, 0.0f, 0.0f), 1.0f);
    const NiPoint3 kVel0(1.0f, 0.0f, 0.0f);
    const NiPoint3 kVel1(-1.0f, 0.0f, 0.0f);

    EXPECT_TRUE(BoundingSphere::TestIntersect(10.0f, kS0, kVel0, kS1, kVel1));
    float fTime = -1.0f;
    NiPoint3 kPoint, kN0, kN1;
    ASSERT_TRUE(BoundingSphere::FindIntersect(10.0f, kS0, kVel0, kS1, kVel1, fTime, kPoint, true,
                                              kN0, kN1));
    // The gap is 10 - 2 = 8 and closes at speed 2, so contact comes at time 4. The centres are
    // then at x = 4 and x = 6, with the contact point midway. kN0 points from sphere 0 to sphere
    // 1, and kN1 the other way.
    EXPECT_EQ(fTime, 4.0f);
    EXPECT_EQ(kPoint, NiPoint3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(kN0, NiPoint3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(kN1, NiPoint3(-1.0f, 0.0f, 0.0f));

    // Too short a span: the closest approach lies after it.
    EXPECT_FALSE(BoundingSphere::TestIntersect(3.0f, kS0, kVel0, kS1, kVel1));
    EXPECT_FALSE(
        BoundingSphere::FindIntersect(3.0f, kS0, kVel0, kS1, kVel1, fTime, kPoint, true, kN0, kN1));
    // Just long enough.
    EXPECT_TRUE(BoundingSphere::TestIntersect(4.0f, kS0, kVel0, kS1, kVel1));

    // Normals are left alone when not asked for.
    kN0 = NiPoint3(7.0f, 7.0f, 7.0f);
    // The flag is false in this call, so the marker (7,7,7) must come through although there is a
    // hit.
    ASSERT_TRUE(BoundingSphere::FindIntersect(10.0f, kS0, kVel0, kS1, kVel1, fTime, kPoint, false,
                                              kN0, kN1));
    EXPECT_EQ(kN0, NiPoint3(7.0f, 7.0f, 7.0f));
}

TEST(BoundSphere, MovingSpheresOtherCases)
{
    const BoundingSphere kS0(NiPoint3(0.0f, 0.0f, 0.0f), 1.0f);
    const NiPoint3 kStill(0.0f, 0.0f, 0.0f);
    float fTime = -1.0f;
    NiPoint3 kPoint, kN0, kN1;

    // Overlapping at the start, not moving: time 0, midpoint of the centres.
    const BoundingSphere kNear(NiPoint3(0.0f, 1.5f, 0.0f), 1.0f);
    EXPECT_TRUE(BoundingSphere::TestIntersect(1.0f, kS0, kStill, kNear, kStill));
    ASSERT_TRUE(BoundingSphere::FindIntersect(1.0f, kS0, kStill, kNear, kStill, fTime, kPoint, true,
                                              kN0, kN1));
    // The centres are 1.5 apart, less than the radius sum 2, so contact already exists at the
    // start and no motion is needed.
    EXPECT_EQ(fTime, 0.0f);
    EXPECT_EQ(kPoint, NiPoint3(0.0f, 0.75f, 0.0f));
    EXPECT_EQ(kN0, NiPoint3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(kN1, NiPoint3(0.0f, -1.0f, 0.0f));

    // Overlapping and approaching: still time 0.
    ASSERT_TRUE(BoundingSphere::FindIntersect(1.0f, kS0, kStill, kNear, NiPoint3(0.0f, -1.0f, 0.0f),
                                              fTime, kPoint, false, kN0, kN1));
    // Traced back, the spheres first touched at time -0.5, when the centres were 2 apart; the
    // result is held at the start of the span.
    EXPECT_EQ(fTime, 0.0f);

    // Apart and moving apart.
    const BoundingSphere kFar(NiPoint3(5.0f, 0.0f, 0.0f), 1.0f);
    const NiPoint3 kAway(1.0f, 0.0f, 0.0f);
    // The centres are 5 + t apart, which equals the radius sum 2 at t = -3, before the span
    // begins.
    EXPECT_FALSE(BoundingSphere::TestIntersect(100.0f, kS0, kStill, kFar, kAway));
    EXPECT_FALSE(BoundingSphere::FindIntersect(100.0f, kS0, kStill, kFar, kAway, fTime, kPoint,
                                               false, kN0, kN1));

    // Passing by with a gap: no real root.
    const BoundingSphere kBeside(NiPoint3(10.0f, 5.0f, 0.0f), 1.0f);
    const NiPoint3 kLeft(-2.0f, 0.0f, 0.0f);
    // The path stays 5 away from sphere 0 in y, more than the radius sum 2, however long the span
    // is.
    EXPECT_FALSE(BoundingSphere::TestIntersect(100.0f, kS0, kStill, kBeside, kLeft));
    EXPECT_FALSE(BoundingSphere::FindIntersect(100.0f, kS0, kStill, kBeside, kLeft, fTime, kPoint,
                                               false, kN0, kN1));

    // Passing by closer than the radius sum: contact on the way, sphere 0 moving too.
    const BoundingSphere kGrazing(NiPoint3(10.0f, 1.0f, 0.0f), 1.0f);
    const NiPoint3 kVel0(0.5f, 0.0f, 0.0f);
    // The relative speed in x is 2.5 and the offset in y is 1. Contact comes when the x gap is
    // sqrt(4 - 1) = 1.732, so at time (10 - 1.732) / 2.5, about 3.31.
    EXPECT_TRUE(BoundingSphere::TestIntersect(100.0f, kS0, kVel0, kGrazing, kLeft));
    ASSERT_TRUE(BoundingSphere::FindIntersect(100.0f, kS0, kVel0, kGrazing, kLeft, fTime, kPoint,
                                              true, kN0, kN1));
    const NiPoint3 kC0 = kS0.m_Center + kVel0 * fTime;
    const NiPoint3 kC1 = kGrazing.m_Center + kLeft * fTime;
    EXPECT_NEAR((kC1 - kC0).Length(), 2.0f, 1e-5f); // just touching
    ExpectNear(kPoint, kC0 + (kC1 - kC0) * 0.5f, 1e-5f);
    EXPECT_NEAR(kN0.Length(), 1.0f, 1e-6f);
    EXPECT_EQ(kN1, -kN0);
}

TEST(BoundSphere, MovingPointsMeetAtAFinitePoint)
{
    // Radius sum 0: the contact point is where the two points meet, not a division by zero.
    const BoundingSphere kP0(NiPoint3(0.0f, 0.0f, 0.0f), 0.0f);
    const BoundingSphere kP1(NiPoint3(4.0f, 0.0f, 0.0f), 0.0f);
    float fTime = -1.0f;
    NiPoint3 kPoint, kN0, kN1;
    ASSERT_TRUE(BoundingSphere::FindIntersect(10.0f, kP0, NiPoint3(1.0f, 0.0f, 0.0f), kP1,
                                              NiPoint3(-1.0f, 0.0f, 0.0f), fTime, kPoint, true, kN0,
                                              kN1));
    // The points close a distance of 4 at speed 2 and meet at x = 2. The normals are left
    // unchecked, because coinciding centres define no direction.
    EXPECT_EQ(fTime, 2.0f);
    EXPECT_EQ(kPoint, NiPoint3(2.0f, 0.0f, 0.0f));
}

TEST(BoundSphere, StreamBytesAndViewerLine)
{
    const BoundingSphere kB(NiPoint3(1.0f, 2.5f, -3.0f), 4.0f);
    uint8_t aucBytes[BoundingSphere::STREAM_SIZE];
    kB.WriteToBytes(aucBytes);
    // The stream form is four little-endian floats, the centre at offsets 0, 4 and 8 and the
    // radius at 12.
    EXPECT_EQ(LoadFloatLE(aucBytes + 4), 2.5f);
    EXPECT_EQ(LoadFloatLE(aucBytes + 12), 4.0f);
    BoundingSphere kRead;
    kRead.ReadFromBytes(aucBytes);
    EXPECT_EQ(kRead, kB);

    ViewerText pText(kB.FormatViewerString("m_kWorldBound"));
    // The space before the comma belongs to the expected format.
    EXPECT_STREQ(pText.get(), "m_kWorldBound = (1, 2.5, -3) , 4");
}

TEST(BoundPlane, ConstructionAndStreamForm)
{
    const Plane kDefault;
    EXPECT_EQ(kDefault.GetNormal(), NiPoint3::ZERO);
    EXPECT_EQ(kDefault.GetConstant(), 0.0f);

    const Plane kThrough(NiPoint3(0.0f, 1.0f, 0.0f), NiPoint3(5.0f, 3.0f, -2.0f));
    // The constant is the dot product of normal and point: 0*5 + 1*3 + 0*(-2) = 3.
    EXPECT_EQ(kThrough.GetConstant(), 3.0f);

    Plane kFromPoints;
    kFromPoints.FromPoints(NiPoint3(0.0f, 0.0f, 5.0f), NiPoint3(2.0f, 0.0f, 5.0f),
                           NiPoint3(2.0f, 3.0f, 5.0f));
    // The edges (2,0,0) and (0,3,0) have the cross product (0,0,6), which is scaled to unit
    // length. The order of the points decides which way the normal faces.
    EXPECT_EQ(kFromPoints.GetNormal(),
              NiPoint3::UNIT_Z); // unit length, counter-clockwise seen from +z
    EXPECT_EQ(kFromPoints.GetConstant(), 5.0f);
    const Plane kConstructed(NiPoint3(0.0f, 0.0f, 5.0f), NiPoint3(0.0f, 2.0f, 5.0f),
                             NiPoint3(-3.0f, 2.0f, 5.0f));
    EXPECT_EQ(kConstructed.GetNormal(), NiPoint3::UNIT_Z);

    Plane kStretched;
    kStretched.FromPoints(NiPoint3(1.0f, 0.0f, 0.0f), NiPoint3(0.0f, 1.0f, 0.0f),
                          NiPoint3(0.0f, 0.0f, 1.0f));
    // The cross product of the edges is (1,1,1), with length sqrt(3). After scaling, the constant
    // for the point (1,0,0) is 1 / sqrt(3), about 0.577.
    EXPECT_NEAR(kStretched.GetNormal().Length(), 1.0f, 1e-6f);
    EXPECT_NEAR(kStretched.GetConstant(), 1.0f / std::sqrt(3.0f), 1e-6f);

    uint8_t aucBytes[Plane::STREAM_SIZE];
    kFromPoints.WriteToBytes(aucBytes);
    // The normal takes offsets 0 to 11, its z at 8, and the constant follows at 12.
    EXPECT_EQ(LoadFloatLE(aucBytes + 8), 1.0f);
    EXPECT_EQ(LoadFloatLE(aucBytes + 12), 5.0f);
    Plane kRead;
    kRead.ReadFromBytes(aucBytes);
    EXPECT_EQ(kRead, kFromPoints);

    ViewerText pText(kFromPoints.FormatViewerString());
    EXPECT_STREQ(pText.get(), "(0,0,1), 5");
}

TEST(BoundFrustum, FieldsAndViewerLine)
{
    ViewFrustum kF(-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 2000.0f);
    EXPECT_FALSE(kF.GetOrthographic());
    ViewerText pText(kF.FormatViewerString("m_kViewFrustum"));
    // The text starts with near and far, while the constructor takes them after the four offsets.
    // %g prints whole numbers without a decimal point.
    EXPECT_STREQ(pText.get(), "m_kViewFrustum = (N=1,F=2000,L=-0.5,R=0.5,T=0.375,B=-0.375,O=0)");

    kF.SetOrthographic(true);
    EXPECT_TRUE(kF.m_bOrtho);
    ViewerText pOrtho(kF.FormatViewerString("f"));
    EXPECT_STREQ(pOrtho.get(), "f = (N=1,F=2000,L=-0.5,R=0.5,T=0.375,B=-0.375,O=1)");
}
