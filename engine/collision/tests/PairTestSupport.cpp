/*
 * Runs one table row, volume against volume or volume against moving triangle, through
 * BoundingVolume's static entry points and reports mismatches through gtest. Each runner asks the
 * plain test first and then the find, and compares them separately because a row may expect
 * different answers. A find that succeeds as expected hands its outputs to a shared contact check.
 * The pair runner then repeats the find with the volumes exchanged and compares both results.
 */
#include "engine/collision/tests/PairTestSupport.h"

#include "engine/collision/tests/CollisionTestSupport.h"

#include <gtest/gtest.h>

namespace colltest
{
namespace
{
// Takes only the base shared by both kinds of row; expectations left unset are skipped.
void CheckContact(const Expectation& e, float fDeltaTime, float fTime, const NiPoint3& kPoint,
                  const NiPoint3& kNormalFirst, const NiPoint3& kNormalSecond)
{
    EXPECT_GE(fTime, 0.0f);
    EXPECT_LE(fTime, fDeltaTime);
    if (e.bUnitNormals)
    {
        EXPECT_NEAR(kNormalFirst.Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(kNormalSecond.Length(), 1.0f, 1e-5f);
    }
    // NaN is unequal even to itself, so a plain comparison could not detect the unset time.
    if (!std::isnan(e.fTime))
    {
        EXPECT_NEAR(fTime, e.fTime, e.fTimeTolerance);
    }
    if (e.kPoint)
    {
        EXPECT_POINT_NEAR(kPoint, *e.kPoint, e.fPointTolerance);
    }
    if (e.kNormal)
    {
        EXPECT_POINT_NEAR(kNormalFirst, *e.kNormal, 1e-4f);
        EXPECT_POINT_NEAR(kNormalSecond, -*e.kNormal, 1e-4f);
    }
}
} // namespace

void RunPairCase(const PairCase& c)
{
    SCOPED_TRACE(c.pcName);
    const BoundingVolume& kA = *c.spA;
    const BoundingVolume& kB = *c.spB;
    EXPECT_EQ(BoundingVolume::TestIntersect(c.fDeltaTime, kA, c.kVelocityA, kB, c.kVelocityB),
              c.bTest);
    EXPECT_EQ(BoundingVolume::TestIntersect(c.fDeltaTime, kB, c.kVelocityB, kA, c.kVelocityA),
              c.bTest);

    // Starts outside the valid range, so a find that answers true without writing a time fails the
    // contact check.
    float fTime = -1.0f;
    NiPoint3 kPoint, kNormalA, kNormalB;
    const bool bFound = BoundingVolume::FindIntersect(
        c.fDeltaTime, kA, c.kVelocityA, kB, c.kVelocityB, fTime, kPoint, true, kNormalA, kNormalB);
    ASSERT_EQ(bFound, c.bFind);
    if (!bFound)
        return;
    CheckContact(c, c.fDeltaTime, fTime, kPoint, kNormalA, kNormalB);

    // The swapped order hands back the same contact, each normal to its own volume.
    float fSwappedTime = -1.0f;
    NiPoint3 kSwappedPoint, kSwappedA, kSwappedB;
    // The normal outputs are passed as B, then A, so each variable still belongs to the volume it
    // is named for.
    ASSERT_TRUE(BoundingVolume::FindIntersect(c.fDeltaTime, kB, c.kVelocityB, kA, c.kVelocityA,
                                              fSwappedTime, kSwappedPoint, true, kSwappedB,
                                              kSwappedA));
    EXPECT_NEAR(fSwappedTime, fTime, 1e-6f);
    if (c.bSameFromEitherSide)
    {
        EXPECT_POINT_NEAR(kSwappedPoint, kPoint, 1e-5f);
        EXPECT_POINT_NEAR(kSwappedA, kNormalA, 1e-5f);
        EXPECT_POINT_NEAR(kSwappedB, kNormalB, 1e-5f);
    }
}

void RunTriangleCase(const TriangleCase& c)
{
    SCOPED_TRACE(c.pcName);
    EXPECT_EQ(BoundingVolume::TestTriangleIntersect(c.fDeltaTime, *c.spVolume, c.kVelocity, c.kV0,
                                                    c.kV1, c.kV2, c.kTriangleVelocity),
              c.bTest);
    float fTime = -1.0f;
    NiPoint3 kPoint, kNormalVolume, kNormalTriangle;
    const bool bFound = BoundingVolume::FindTriangleIntersect(
        c.fDeltaTime, *c.spVolume, c.kVelocity, c.kV0, c.kV1, c.kV2, c.kTriangleVelocity, fTime,
        kPoint, true, kNormalVolume, kNormalTriangle);
    ASSERT_EQ(bFound, c.bFind);
    if (!bFound)
        return;
    CheckContact(c, c.fDeltaTime, fTime, kPoint, kNormalVolume, kNormalTriangle);
    // Also covers rows that allow zero normals, where the unit length check is skipped.
    EXPECT_POINT_NEAR(kNormalTriangle, -kNormalVolume, 1e-6f);
}
} // namespace colltest
