// The union against other volumes, another union and a triangle: the children, moving with
// the union, are tried in position order and the first that meets the other volume is
// recorded as the union's hit child.
#include "engine/collision/UnionVolume.h"
#include "engine/collision/VolumePairTests.h"

namespace
{
// The cast is unchecked, so the caller must pass a volume whose Type() is UNION_BV. Any other kind
// would be read through the wrong layout.
const UnionVolume& AsUnion(const BoundingVolume& kVolume)
{
    return static_cast<const UnionVolume&>(kVolume);
}
} // namespace

// Stops at the lowest position whose child meets kB, so later children are not tried. When no
// child meets it, the hit index is not written and still holds the value of an earlier test; read
// it only after a true result.
bool TestUnionOther(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                    const BoundingVolume& kB, const NiPoint3& kVelocityB)
{
    const UnionVolume& kUnion = AsUnion(kA);
    for (uint32_t i = 0; i < kUnion.GetChildCount(); ++i)
    {
        const BoundingVolume* pkChild = kUnion.GetChild(i);
        // An empty position comes back as null and has to be passed over before the child is
        // dereferenced.
        if (pkChild &&
            BoundingVolume::TestIntersect(fDeltaTime, *pkChild, kVelocityA, kB, kVelocityB))
        {
            // The setter is const and writes a mutable field, so the position can be recorded
            // through a const reference. With a miss at 0, a hole at 1 and a hit at 2, it stores
            // 2, because holes count as positions.
            kUnion.SetHitChildIndex(static_cast<int32_t>(i));
            return true;
        }
    }
    return false;
}

// The time, point and normals are those of the first child in position order that reports a
// contact, which need not be the earliest contact. If child 0 meets kB at 0.8 and child 1 at 0.2,
// the result is 0.8.
bool FindUnionOther(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                    const BoundingVolume& kB, const NiPoint3& kVelocityB, float& fTime,
                    NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalA, NiPoint3& kNormalB)
{
    const UnionVolume& kUnion = AsUnion(kA);
    for (uint32_t i = 0; i < kUnion.GetChildCount(); ++i)
    {
        const BoundingVolume* pkChild = kUnion.GetChild(i);
        // The output references go straight to the child's find, so the hit child's answer needs
        // no copying.
        if (pkChild &&
            BoundingVolume::FindIntersect(fDeltaTime, *pkChild, kVelocityA, kB, kVelocityB, fTime,
                                          kPoint, bCalcNormals, kNormalA, kNormalB))
        {
            kUnion.SetHitChildIndex(static_cast<int32_t>(i));
            return true;
        }
    }
    return false;
}

// Tries the pairs with kA's position in the outer loop, so (0, 1) comes before (1, 0) and the
// first pair that meets ends the search. An empty union on either side gives false.
bool TestUnionUnion(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                    const BoundingVolume& kB, const NiPoint3& kVelocityB)
{
    const UnionVolume& kUnionA = AsUnion(kA);
    const UnionVolume& kUnionB = AsUnion(kB);
    for (uint32_t i = 0; i < kUnionA.GetChildCount(); ++i)
    {
        const BoundingVolume* pkChildA = kUnionA.GetChild(i);
        // Skipping a hole here saves a useless pass over kB's children.
        if (!pkChildA)
            continue;
        for (uint32_t j = 0; j < kUnionB.GetChildCount(); ++j)
        {
            const BoundingVolume* pkChildB = kUnionB.GetChild(j);
            if (pkChildB && BoundingVolume::TestIntersect(fDeltaTime, *pkChildA, kVelocityA,
                                                          *pkChildB, kVelocityB))
            {
                // Both unions record their own half of the pair, and neither index changes unless
                // a pair meets.
                kUnionA.SetHitChildIndex(static_cast<int32_t>(i));
                kUnionB.SetHitChildIndex(static_cast<int32_t>(j));
                return true;
            }
        }
    }
    return false;
}

// Uses the same pair order as TestUnionUnion, and the outputs belong to the first pair that
// reports a contact, not to the earliest in time.
bool FindUnionUnion(float fDeltaTime, const BoundingVolume& kA, const NiPoint3& kVelocityA,
                    const BoundingVolume& kB, const NiPoint3& kVelocityB, float& fTime,
                    NiPoint3& kPoint, bool bCalcNormals, NiPoint3& kNormalA, NiPoint3& kNormalB)
{
    const UnionVolume& kUnionA = AsUnion(kA);
    const UnionVolume& kUnionB = AsUnion(kB);
    for (uint32_t i = 0; i < kUnionA.GetChildCount(); ++i)
    {
        const BoundingVolume* pkChildA = kUnionA.GetChild(i);
        if (!pkChildA)
            continue;
        for (uint32_t j = 0; j < kUnionB.GetChildCount(); ++j)
        {
            const BoundingVolume* pkChildB = kUnionB.GetChild(j);
            if (pkChildB && BoundingVolume::FindIntersect(fDeltaTime, *pkChildA, kVelocityA,
                                                          *pkChildB, kVelocityB, fTime, kPoint,
                                                          bCalcNormals, kNormalA, kNormalB))
            {
                kUnionA.SetHitChildIndex(static_cast<int32_t>(i));
                kUnionB.SetHitChildIndex(static_cast<int32_t>(j));
                return true;
            }
        }
    }
    return false;
}

// The triangle has no child index to record, so a hit changes the union alone. Each child tried
// gets the union's velocity.
bool TestUnionTriangle(float fDeltaTime, const BoundingVolume& kVolume, const NiPoint3& kVelocity,
                       const NiPoint3& kV0, const NiPoint3& kV1, const NiPoint3& kV2,
                       const NiPoint3& kTriangleVelocity)
{
    const UnionVolume& kUnion = AsUnion(kVolume);
    for (uint32_t i = 0; i < kUnion.GetChildCount(); ++i)
    {
        const BoundingVolume* pkChild = kUnion.GetChild(i);
        if (pkChild && BoundingVolume::TestTriangleIntersect(fDeltaTime, *pkChild, kVelocity, kV0,
                                                             kV1, kV2, kTriangleVelocity))
        {
            kUnion.SetHitChildIndex(static_cast<int32_t>(i));
            return true;
        }
    }
    return false;
}

// As in FindUnionOther, position order decides which child supplies the time, point and normals.
bool FindUnionTriangle(float fDeltaTime, const BoundingVolume& kVolume, const NiPoint3& kVelocity,
                       const NiPoint3& kV0, const NiPoint3& kV1, const NiPoint3& kV2,
                       const NiPoint3& kTriangleVelocity, float& fTime, NiPoint3& kPoint,
                       bool bCalcNormals, NiPoint3& kNormalVolume, NiPoint3& kNormalTriangle)
{
    const UnionVolume& kUnion = AsUnion(kVolume);
    for (uint32_t i = 0; i < kUnion.GetChildCount(); ++i)
    {
        const BoundingVolume* pkChild = kUnion.GetChild(i);
        if (pkChild && BoundingVolume::FindTriangleIntersect(
                           fDeltaTime, *pkChild, kVelocity, kV0, kV1, kV2, kTriangleVelocity, fTime,
                           kPoint, bCalcNormals, kNormalVolume, kNormalTriangle))
        {
            kUnion.SetHitChildIndex(static_cast<int32_t>(i));
            return true;
        }
    }
    return false;
}
