// The ray tests, the bisection root finder and the box fit.
#include "engine/collision/BisectionRootFinder.h"
#include "engine/collision/BoxFit.h"
#include "engine/collision/RayIntersection.h"
#include "engine/collision/tests/CollisionTestSupport.h"
#include "engine/main/BoundingSphere.h"

#include <gtest/gtest.h>

#include <vector>

using colltest::Random;

TEST(RayKernels, RayHitsBoundCases)
{
    const BoundingSphere kBound(NiPoint3(0, 0, 0), 2.0f);
    struct Case
    {
        const char* pcName;
        NiPoint3 kOrigin, kDirection;
        bool bHit;
    };
    const Case aCases[] = {
        {"towards the centre", {10, 0, 0}, {-1, 0, 0}, true},
        {"away from it", {10, 0, 0}, {1, 0, 0}, false},
        {"passing beside", {10, 3, 0}, {-1, 0, 0}, false},
        {"grazing", {10, 2, 0}, {-5, 0, 0}, true},
        {"inside, pointing away", {1, 0, 0}, {1, 0, 0}, true},
        {"on the surface, pointing away", {0, 2, 0}, {0, 1, 0}, true},
        {"unnormalised direction", {0, 0, 50000}, {0, 0, -7}, true},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(RayHitsBound(kBound, c.kOrigin, c.kDirection), c.bHit) << c.pcName;
}

TEST(RayKernels, RayTriangleFrontBackAndEdgeOn)
{
    // Counter-clockwise seen from +z: the front faces +z.
    const NiPoint3 kV0(0, 0, 0), kV1(4, 0, 0), kV2(0, 4, 0);
    NiPoint3 kPoint;
    float t = -1, u = -1, v = -1;

    ASSERT_TRUE(RayTriangleIntersect({1, 2, 10}, {0, 0, -2}, kV0, kV1, kV2, true, kPoint, t, u, v));
    EXPECT_FLOAT_EQ(t, 5.0f); // in units of the direction's length
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.5f);
    EXPECT_POINT_NEAR(kPoint, NiPoint3(1, 2, 0), 1e-6f);

    // From behind: culled, or a hit with the same t when back faces count.
    EXPECT_FALSE(
        RayTriangleIntersect({1, 2, -10}, {0, 0, 2}, kV0, kV1, kV2, true, kPoint, t, u, v));
    ASSERT_TRUE(
        RayTriangleIntersect({1, 2, -10}, {0, 0, 2}, kV0, kV1, kV2, false, kPoint, t, u, v));
    EXPECT_FLOAT_EQ(t, 5.0f);
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.5f);

    // Origin on the plane: a hit at t = 0.
    ASSERT_TRUE(RayTriangleIntersect({1, 1, 0}, {0, 0, -1}, kV0, kV1, kV2, true, kPoint, t, u, v));
    EXPECT_EQ(t, 0.0f);

    // Behind the origin, outside, edge-on.
    EXPECT_FALSE(
        RayTriangleIntersect({1, 1, -1}, {0, 0, -1}, kV0, kV1, kV2, false, kPoint, t, u, v));
    EXPECT_FALSE(
        RayTriangleIntersect({3, 3, 5}, {0, 0, -1}, kV0, kV1, kV2, false, kPoint, t, u, v));
    EXPECT_FALSE(
        RayTriangleIntersect({-1, 1, 0}, {1, 0, 0}, kV0, kV1, kV2, false, kPoint, t, u, v));
}

// ---- root finder -------------------------------------------------------------------------------

namespace
{
struct Linear
{
    float fValueAt0;
    float fSlope;
    int iCalls = 0;
};

float LinearGap(float fTime, void* pvData)
{
    Linear& kF = *static_cast<Linear*>(pvData);
    ++kF.iCalls;
    return kF.fValueAt0 + kF.fSlope * fTime;
}

// Apart, then overlapping, then apart again (a pass through).
float PassGap(float fTime, void*)
{
    return (fTime - 0.6f) * (fTime - 0.6f) - 0.01f;
}
} // namespace

TEST(RootFinder, Cases)
{
    float fRoot = -1.0f;

    // Penetrating over the whole step: found, root 0.
    Linear kDeep{-1.0f, -0.5f};
    BisectionRootFinder kDeepFinder(&LinearGap, 4, 4, &kDeep);
    EXPECT_TRUE(kDeepFinder.Find(0.0f, -1.0f, 1.0f, -1.5f, fRoot));
    EXPECT_EQ(fRoot, 0.0f);

    // Apart at both ends and no sign change anywhere: not found.
    Linear kApart{2.0f, 0.5f};
    BisectionRootFinder kApartFinder(&LinearGap, 4, 4, &kApart);
    EXPECT_FALSE(kApartFinder.Find(0.0f, 2.0f, 1.0f, 2.5f, fRoot));

    // Touching within the tolerance at the start, or at the end.
    Linear kTouch{0.0005f, -1.0f};
    BisectionRootFinder kTouchFinder(&LinearGap, 4, 4, &kTouch);
    EXPECT_TRUE(kTouchFinder.Find(0.0f, 0.0005f, 1.0f, -0.9995f, fRoot));
    EXPECT_EQ(fRoot, 0.0f);
    Linear kEnd{1.0f, -1.0f};
    BisectionRootFinder kEndFinder(&LinearGap, 4, 4, &kEnd);
    EXPECT_TRUE(kEndFinder.Find(0.0f, 1.0f, 1.0f, 0.0f, fRoot));
    EXPECT_EQ(fRoot, 1.0f);

    // A crossing at 0.3: the root is the last sampled time that does not penetrate, at or
    // before the crossing and within the bisection's resolution of it.
    Linear kCross{0.3f, -1.0f};
    BisectionRootFinder kCrossFinder(&LinearGap, 4, 4, &kCross);
    ASSERT_TRUE(kCrossFinder.Find(0.0f, 0.3f, 1.0f, -0.7f, fRoot));
    EXPECT_LE(fRoot, 0.3f + BisectionRootFinder::TOLERANCE);
    EXPECT_GE(fRoot, 0.3f - 1.0f / 16.0f);
    EXPECT_EQ(kCross.iCalls, 4); // the four bisection steps

    // Apart at both ends, overlapping in between: the bracket search finds the entry.
    BisectionRootFinder kPassFinder(&PassGap, 4, 4, nullptr);
    ASSERT_TRUE(
        kPassFinder.Find(0.0f, PassGap(0.0f, nullptr), 1.0f, PassGap(1.0f, nullptr), fRoot));
    EXPECT_LE(fRoot, 0.5f + BisectionRootFinder::TOLERANCE);
    EXPECT_GE(fRoot, 0.5f - 1.0f / 16.0f);
    // Too shallow a bracket search misses it.
    BisectionRootFinder kShallow(&PassGap, 0, 4, nullptr);
    EXPECT_FALSE(kShallow.Find(0.0f, PassGap(0.0f, nullptr), 1.0f, PassGap(1.0f, nullptr), fRoot));
}

// ---- box fit -----------------------------------------------------------------------------------

TEST(BoxFit, CoplanarPointsGetTheAxisAlignedBox)
{
    const NiPoint3 akPoints[] = {{0, 0, 5}, {4, 0, 5}, {4, 2, 5}, {0, 2, 5}};
    NiPoint3 kCenter, akAxis[3];
    float afExtent[3];
    FitBoxToPoints(4, akPoints, kCenter, akAxis, afExtent);
    EXPECT_EQ(kCenter, NiPoint3(2, 1, 5));
    EXPECT_EQ(akAxis[0], NiPoint3::UNIT_X);
    EXPECT_EQ(akAxis[1], NiPoint3::UNIT_Y);
    EXPECT_EQ(akAxis[2], NiPoint3::UNIT_Z);
    EXPECT_EQ(afExtent[0], 2.0f);
    EXPECT_EQ(afExtent[1], 1.0f);
    EXPECT_EQ(afExtent[2], 0.1f);
}

TEST(BoxFit, RotatedBoxIsRecovered)
{
    // The corners of a box of half extents (3, 1, 0.5), turned.
    const NiPoint3 kA0 = NiPoint3(1, 1, 0) / NiSqrt(2.0f);
    const NiPoint3 kA1 = NiPoint3(-1, 1, 0) / NiSqrt(2.0f);
    const NiPoint3 kA2(0, 0, 1);
    const NiPoint3 kC(10, -4, 2);
    const float afE[3] = {3.0f, 1.0f, 0.5f};
    std::vector<NiPoint3> kPoints;
    for (int i = 0; i < 8; ++i)
    {
        kPoints.push_back(kC + kA0 * ((i & 1) ? afE[0] : -afE[0]) +
                          kA1 * ((i & 2) ? afE[1] : -afE[1]) + kA2 * ((i & 4) ? afE[2] : -afE[2]));
    }

    NiPoint3 kCenter, akAxis[3];
    float afExtent[3];
    FitBoxToPoints(static_cast<uint16_t>(kPoints.size()), kPoints.data(), kCenter, akAxis,
                   afExtent);
    EXPECT_POINT_NEAR(kCenter, kC, 1e-4f);
    // The axes form a right-handed orthonormal frame and each lies along one box axis.
    EXPECT_POINT_NEAR(akAxis[0].Cross(akAxis[1]), akAxis[2], 1e-4f);
    float fVolume = 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(akAxis[i].Length(), 1.0f, 1e-5f);
        const float fAlong =
            NiAbs(akAxis[i].Dot(kA0)) + NiAbs(akAxis[i].Dot(kA1)) + NiAbs(akAxis[i].Dot(kA2));
        EXPECT_NEAR(fAlong, 1.0f, 1e-4f);
        fVolume *= afExtent[i];
    }
    EXPECT_NEAR(fVolume, 1.5f, 1e-3f);
    for (const NiPoint3& kP : kPoints)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(NiAbs((kP - kCenter).Dot(akAxis[i])), afExtent[i] + 1e-4f);
    }
}
