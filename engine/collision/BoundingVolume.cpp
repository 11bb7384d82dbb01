/*
 * Routes work on bounding volumes to functions looked up by kind. Reading takes the kind from the
 * stream and hands the rest of the record to that kind's creator; the sphere and box factories go
 * through hooks in the same way. Pair tests look up a cell made from both kinds and, if it is
 * empty, the mirrored cell with the two volumes exchanged. A missing function gives null or false,
 * so the library's tables must be filled before any of this yields a result.
 */
#include "engine/collision/BoundingVolume.h"

#include "engine/collision/BoxVolume.h"
#include "engine/collision/CollisionLibrary.h"
#include "engine/collision/SphereVolume.h"
#include "engine/main/NifStream.h"

#include <cstdio>

BoundingVolume::~BoundingVolume() = default;

// The base has no payload, so nothing is read and nothing can be short.
bool BoundingVolume::LoadBinary(NifStream&)
{
    return true;
}

void BoundingVolume::SaveBinary(NifStream& kStream) const
{
    // The kind must come first, because CreateFromStream reads it before it can choose a creator.
    kStream.WriteValue(static_cast<int32_t>(Type()));
}

const char* BoundingVolume::KindName(int32_t iKind)
{
    switch (iKind)
    {
    case SPHERE_BV:
        return "SPHERE_BV";
    case BOX_BV:
        return "BOX_BV";
    case CAPSULE_BV:
        return "CAPSULE_BV";
    case UNION_BV:
        return "UNION_BV";
    case HALFSPACE_BV:
        return "HALFSPACE_BV";
    // Kind 3 ends here together with the kinds outside the range.
    default:
        return nullptr;
    }
}

BoundingVolume* BoundingVolume::CreateFromStream(NifStream& kStream)
{
    // An outermost volume starts at depth 0; the depth is only passed on here, and the creator
    // receives it.
    return CreateFromStream(kStream, 0);
}

BoundingVolume* BoundingVolume::CreateFromStream(NifStream& kStream, uint32_t uiDepth)
{
    int32_t iKind = 0;
    if (!kStream.ReadValue(iKind))
        return nullptr; // the stream has noted the short read
    // The range is checked before the kind is used for a lookup. Kind 3 passes and is left to the
    // creator found for it.
    if (iKind < 0 || iKind >= MAX_BV)
    {
        char acWhat[64];
        std::snprintf(acWhat, sizeof(acWhat), "bounding-volume kind %d is not 0 to 5",
                      static_cast<int>(iKind));
        kStream.ReportBadData(acWhat);
        return nullptr;
    }
    const VolumeCreateFunction pfnCreate = GetVolumeCreateFunction(iKind);
    if (!pfnCreate)
    {
        kStream.ReportBadData("a bounding volume cannot be read: the collision library is "
                              "not initialised");
        return nullptr;
    }
    return pfnCreate(kStream, uiDepth);
}

SphereVolume* BoundingVolume::SphereFromBound(const BoundingSphere& kBound)
{
    // Without a hook the answer is null, so a caller must be ready for no sphere.
    const SphereFromBoundHook pfnHook = GetSphereFromBoundHook();
    return pfnHook ? pfnHook(kBound) : nullptr;
}

SphereVolume* BoundingVolume::NewSphereFromBound(const BoundingSphere& kBound)
{
    const SphereFromBoundHook pfnHook = GetNewSphereFromBoundHook();
    return pfnHook ? pfnHook(kBound) : nullptr;
}

BoxVolume* BoundingVolume::BoxFromPoints(uint16_t usCount, const NiPoint3* pkPoints)
{
    const BoxFromPointsHook pfnHook = GetBoxFromPointsHook();
    return pfnHook ? pfnHook(usCount, pkPoints) : nullptr;
}

namespace
{
// Cell of the pair (A, B); false for kinds outside the tables.
bool PairCell(const BoundingVolume& kA, const BoundingVolume& kB, uint32_t& uiCell,
              uint32_t& uiSwapped)
{
    const int32_t iA = kA.Type();
    const int32_t iB = kB.Type();
    if (iA < 0 || iA >= BoundingVolume::MAX_BV || iB < 0 || iB >= BoundingVolume::MAX_BV)
        return false;
    // Rows are the first volume's kind, columns the second's, six to a row. A box (1) against a
    // capsule (2) gives cell 1 * 6 + 2 = 8 and swapped cell 2 * 6 + 1 = 13.
    uiCell = static_cast<uint32_t>(iA * BoundingVolume::MAX_BV + iB);
    uiSwapped = static_cast<uint32_t>(iB * BoundingVolume::MAX_BV + iA);
    return true;
}
} // namespace

bool BoundingVolume::TestIntersect(float fDeltaTime, const BoundingVolume& kA,
                                   const NiPoint3& kVelocityA, const BoundingVolume& kB,
                                   const NiPoint3& kVelocityB)
{
    uint32_t uiCell = 0, uiSwapped = 0;
    if (!PairCell(kA, kB, uiCell, uiSwapped))
        return false;
    if (const PairTestFunction pfnTest = GetPairTestFunction(uiCell))
        return pfnTest(fDeltaTime, kA, kVelocityA, kB, kVelocityB);
    // One filled cell serves both orders of a pair. Each velocity has to move together with its
    // volume, or the relative motion would be reversed.
    if (const PairTestFunction pfnTest = GetPairTestFunction(uiSwapped))
        return pfnTest(fDeltaTime, kB, kVelocityB, kA, kVelocityA);
    return false;
}

bool BoundingVolume::FindIntersect(float fDeltaTime, const BoundingVolume& kA,
                                   const NiPoint3& kVelocityA, const BoundingVolume& kB,
                                   const NiPoint3& kVelocityB, float& fTime, NiPoint3& kPoint,
                                   bool bCalcNormals, NiPoint3& kNormalA, NiPoint3& kNormalB)
{
    uint32_t uiCell = 0, uiSwapped = 0;
    // On this path, and when both cells are empty, none of the outputs is written.
    if (!PairCell(kA, kB, uiCell, uiSwapped))
        return false;
    if (const PairFindFunction pfnFind = GetPairFindFunction(uiCell))
    {
        return pfnFind(fDeltaTime, kA, kVelocityA, kB, kVelocityB, fTime, kPoint, bCalcNormals,
                       kNormalA, kNormalB);
    }
    // The swapped cell writes each normal to its own volume's output.
    if (const PairFindFunction pfnFind = GetPairFindFunction(uiSwapped))
    {
        return pfnFind(fDeltaTime, kB, kVelocityB, kA, kVelocityA, fTime, kPoint, bCalcNormals,
                       kNormalB, kNormalA);
    }
    return false;
}

bool BoundingVolume::TestTriangleIntersect(float fDeltaTime, const BoundingVolume& kVolume,
                                           const NiPoint3& kVelocity, const NiPoint3& kV0,
                                           const NiPoint3& kV1, const NiPoint3& kV2,
                                           const NiPoint3& kTriangleVelocity)
{
    // A triangle has no kind, so one lookup by the volume's kind is enough and there is no swapped
    // case.
    const TriangleTestFunction pfnTest = GetTriangleTestFunction(kVolume.Type());
    return pfnTest && pfnTest(fDeltaTime, kVolume, kVelocity, kV0, kV1, kV2, kTriangleVelocity);
}

bool BoundingVolume::FindTriangleIntersect(float fDeltaTime, const BoundingVolume& kVolume,
                                           const NiPoint3& kVelocity, const NiPoint3& kV0,
                                           const NiPoint3& kV1, const NiPoint3& kV2,
                                           const NiPoint3& kTriangleVelocity, float& fTime,
                                           NiPoint3& kPoint, bool bCalcNormals,
                                           NiPoint3& kNormalVolume, NiPoint3& kNormalTriangle)
{
    const TriangleFindFunction pfnFind = GetTriangleFindFunction(kVolume.Type());
    return pfnFind && pfnFind(fDeltaTime, kVolume, kVelocity, kV0, kV1, kV2, kTriangleVelocity,
                              fTime, kPoint, bCalcNormals, kNormalVolume, kNormalTriangle);
}
