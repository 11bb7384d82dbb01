/*
 * Owns the function tables and hooks through which volumes are created from a stream, tested
 * against each other or triangles, and built from bounds or points. CollisionLibraryInit fills
 * them and CollisionLibraryShutdown empties them, with g_bInitialized making a repeated call of
 * either harmless. Other code reaches the entries through the Get functions, which answer null for
 * a bad index, an unfilled cell or a library that is not running. The creation table is a static
 * array, whereas the four test tables live on the heap between init and shutdown.
 */
#include "engine/collision/CollisionLibrary.h"

#include "engine/collision/BoxFit.h"
#include "engine/collision/BoxTests.h"
#include "engine/collision/BoxVolume.h"
#include "engine/collision/CapsuleVolume.h"
#include "engine/collision/HalfSpaceVolume.h"
#include "engine/collision/NiCollisionData.h"
#include "engine/collision/SphereVolume.h"
#include "engine/collision/UnionVolume.h"
#include "engine/collision/VolumePairTests.h"
#include "engine/main/BoundingSphere.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/NifStream.h"
#include "engine/system/EngineLibraryRegistry.h"

#include <cstdio>

namespace
{
constexpr uint32_t kKindCount = BoundingVolume::MAX_BV;
// Square table: the first volume's kind picks the row, the second's the column.
constexpr uint32_t kCellCount = kKindCount * kKindCount;

bool g_bInitialized = false;

VolumeCreateFunction g_apfnCreate[kKindCount] = {};
PairTestFunction* g_apfnPairTest = nullptr;
PairFindFunction* g_apfnPairFind = nullptr;
TriangleTestFunction* g_apfnTriangleTest = nullptr;
TriangleFindFunction* g_apfnTriangleFind = nullptr;

SphereFromBoundHook g_pfnSphereFromBound = nullptr;
SphereFromBoundHook g_pfnNewSphereFromBound = nullptr;
BoxFromPointsHook g_pfnBoxFromPoints = nullptr;

// The one sphere SphereFromBound hands out.
SphereVolume* g_pkSharedSphere = nullptr;

// constinit has the object initialised before any dynamic initialiser runs, so registering does
// not depend on the order in which source files are initialised.
constinit EngineLibraryRegistration g_kCollisionRegistration(&CollisionLibraryInit,
                                                             &CollisionLibraryShutdown);

// ---- creation table ------------------------------------------------------------------------
template <class T> BoundingVolume* CreateAndLoad(NifStream& kStream, uint32_t)
{
    // The unnamed depth parameter only makes the signature fit the table, since these kinds hold
    // no nested volumes. A failed load frees the half-read volume, so the caller gets either a
    // complete object it owns or null.
    T* pkVolume = new T;
    if (!pkVolume->LoadBinary(kStream))
    {
        delete pkVolume;
        return nullptr;
    }
    return pkVolume;
}

BoundingVolume* CreateLegacySphere(NifStream& kStream, uint32_t)
{
    // A legacy record has its own layout but yields an ordinary SphereVolume, so no separate class
    // is needed for that kind.
    SphereVolume* pkSphere = new SphereVolume;
    if (!pkSphere->LoadLegacyRecord(kStream))
    {
        delete pkSphere;
        return nullptr;
    }
    return pkSphere;
}

BoundingVolume* CreateUnion(NifStream& kStream, uint32_t uiDepth)
{
    // Limits recursion driven by stream data. Depths 0 to MAX_UNION_DEPTH - 1 pass; the check
    // comes before the allocation, so a refusal leaves nothing to free.
    if (uiDepth >= BoundingVolume::MAX_UNION_DEPTH)
    {
        char acWhat[96];
        std::snprintf(acWhat, sizeof(acWhat), "bounding-volume unions nested deeper than %u levels",
                      BoundingVolume::MAX_UNION_DEPTH);
        kStream.ReportBadData(acWhat);
        return nullptr;
    }
    UnionVolume* pkUnion = new UnionVolume;
    if (!pkUnion->LoadBinary(kStream, uiDepth))
    {
        delete pkUnion;
        return nullptr;
    }
    return pkUnion;
}

// ---- factory hooks -------------------------------------------------------------------------
SphereVolume* SharedSphereFromBound(const BoundingSphere& kBound)
{
    // Each call overwrites the same sphere, so two results held at once are one object showing the
    // latest bound. The library keeps ownership: callers must not delete it or use it after
    // shutdown.
    g_pkSharedSphere->SetCenter(kBound.m_Center);
    g_pkSharedSphere->SetRadius(kBound.m_fRadius);
    return g_pkSharedSphere;
}

SphereVolume* NewSphereFromBoundImpl(const BoundingSphere& kBound)
{
    // Unlike the shared sphere, this one belongs to the caller and stays independent of later
    // calls.
    return new SphereVolume(kBound.m_fRadius, kBound.m_Center);
}

BoxVolume* BoxFromPointsImpl(uint16_t usCount, const NiPoint3* pkPoints)
{
    // An empty point set has no box to fit, so callers must expect null.
    if (usCount == 0 || !pkPoints)
        return nullptr;
    BoxShape kBox;
    FitBoxToPoints(usCount, pkPoints, kBox.m_kCenter, kBox.m_akAxis, kBox.m_afExtent);
    BoxVolume* pkVolume = new BoxVolume;
    pkVolume->SetBox(kBox);
    return pkVolume;
}

constexpr uint32_t Cell(int32_t iA, int32_t iB)
{
    // With six kinds, box (1) against capsule (2) lands in cell 1 * 6 + 2 = 8, while capsule
    // against box is cell 13. The order of the arguments therefore matters.
    return static_cast<uint32_t>(iA) * kKindCount + static_cast<uint32_t>(iB);
}

void FillPairTables()
{
    using BV = BoundingVolume;
    // The trailing parentheses zero the arrays, so each cell not set below reads as null, which
    // the Get functions pass on as "no test".
    g_apfnPairTest = new PairTestFunction[kCellCount]();
    g_apfnPairFind = new PairFindFunction[kCellCount]();
    g_apfnTriangleTest = new TriangleTestFunction[kKindCount]();
    g_apfnTriangleFind = new TriangleFindFunction[kKindCount]();

    // Writes the test and find entries of a cell together, which keeps the two tables in step.
    auto Set = [](int32_t iA, int32_t iB, PairTestFunction pfnTest, PairFindFunction pfnFind)
    {
        g_apfnPairTest[Cell(iA, iB)] = pfnTest;
        g_apfnPairFind[Cell(iA, iB)] = pfnFind;
    };
    // Each mixed pair is entered in one order only: box against sphere is filled, sphere against
    // box stays null. A new pair needs its function's parameter order to match the cell chosen
    // here.
    Set(BV::SPHERE_BV, BV::SPHERE_BV, &TestSphereSphere, &FindSphereSphere);
    Set(BV::BOX_BV, BV::SPHERE_BV, &TestBoxSphere, &FindBoxSphere);
    Set(BV::BOX_BV, BV::BOX_BV, &TestBoxBox, &FindBoxBox);
    Set(BV::BOX_BV, BV::CAPSULE_BV, &TestBoxCapsule, &FindBoxCapsule);
    Set(BV::CAPSULE_BV, BV::SPHERE_BV, &TestCapsuleSphere, &FindCapsuleSphere);
    Set(BV::CAPSULE_BV, BV::CAPSULE_BV, &TestCapsuleCapsule, &FindCapsuleCapsule);
    Set(BV::UNION_BV, BV::SPHERE_BV, &TestUnionOther, &FindUnionOther);
    Set(BV::UNION_BV, BV::BOX_BV, &TestUnionOther, &FindUnionOther);
    Set(BV::UNION_BV, BV::CAPSULE_BV, &TestUnionOther, &FindUnionOther);
    Set(BV::UNION_BV, BV::HALFSPACE_BV, &TestUnionOther, &FindUnionOther);
    Set(BV::UNION_BV, BV::UNION_BV, &TestUnionUnion, &FindUnionUnion);
    Set(BV::HALFSPACE_BV, BV::SPHERE_BV, &TestHalfSpaceSphere, &FindHalfSpaceSphere);
    Set(BV::HALFSPACE_BV, BV::BOX_BV, &TestHalfSpaceBox, &FindHalfSpaceBox);
    Set(BV::HALFSPACE_BV, BV::CAPSULE_BV, &TestHalfSpaceCapsule, &FindHalfSpaceCapsule);
    Set(BV::HALFSPACE_BV, BV::HALFSPACE_BV, &TestHalfSpaceHalfSpace, &FindHalfSpaceHalfSpace);
    // The find table alone has the union against the stream-only kind.
    g_apfnPairFind[Cell(BV::UNION_BV, BV::LEGACY_BV)] = &FindUnionOther;

    // The triangle tables are indexed by kind alone. LEGACY_BV gets no entry in either.
    g_apfnTriangleTest[BV::SPHERE_BV] = &TestSphereTriangle;
    g_apfnTriangleFind[BV::SPHERE_BV] = &FindSphereTriangle;
    g_apfnTriangleTest[BV::BOX_BV] = &TestBoxTriangle;
    g_apfnTriangleFind[BV::BOX_BV] = &FindBoxTriangle;
    g_apfnTriangleTest[BV::CAPSULE_BV] = &TestCapsuleTriangle;
    g_apfnTriangleFind[BV::CAPSULE_BV] = &FindCapsuleTriangle;
    g_apfnTriangleTest[BV::UNION_BV] = &TestUnionTriangle;
    g_apfnTriangleFind[BV::UNION_BV] = &FindUnionTriangle;
    g_apfnTriangleTest[BV::HALFSPACE_BV] = &TestHalfSpaceTriangle;
    g_apfnTriangleFind[BV::HALFSPACE_BV] = &FindHalfSpaceTriangle;
}

void FreePairTables()
{
    delete[] g_apfnPairTest;
    delete[] g_apfnPairFind;
    delete[] g_apfnTriangleTest;
    delete[] g_apfnTriangleFind;
    // The Get functions test these pointers before indexing, so they must become null once the
    // arrays are gone.
    g_apfnPairTest = nullptr;
    g_apfnPairFind = nullptr;
    g_apfnTriangleTest = nullptr;
    g_apfnTriangleFind = nullptr;
}
} // namespace

void RegisterCollisionLibrary()
{
    g_kCollisionRegistration.Register();
}

bool CollisionLibraryInit()
{
    // A second run would allocate new tables and a new shared sphere and lose the old ones.
    if (g_bInitialized)
        return true;
    g_bInitialized = true;

    RegisterCreateFunction("NiCollisionData", &NiCollisionData::CreateObject);

    g_apfnCreate[BoundingVolume::SPHERE_BV] = &CreateAndLoad<SphereVolume>;
    g_apfnCreate[BoundingVolume::BOX_BV] = &CreateAndLoad<BoxVolume>;
    g_apfnCreate[BoundingVolume::CAPSULE_BV] = &CreateAndLoad<CapsuleVolume>;
    g_apfnCreate[BoundingVolume::LEGACY_BV] = &CreateLegacySphere;
    g_apfnCreate[BoundingVolume::UNION_BV] = &CreateUnion;
    g_apfnCreate[BoundingVolume::HALFSPACE_BV] = &CreateAndLoad<HalfSpaceVolume>;

    FillPairTables();

    // The sphere must exist before its hook is published, because SharedSphereFromBound
    // dereferences it unchecked.
    g_pkSharedSphere = new SphereVolume;
    g_pfnSphereFromBound = &SharedSphereFromBound;
    g_pfnNewSphereFromBound = &NewSphereFromBoundImpl;
    g_pfnBoxFromPoints = &BoxFromPointsImpl;
    return true;
}

void CollisionLibraryShutdown()
{
    if (!g_bInitialized)
        return;
    g_bInitialized = false;

    UnregisterCreateFunction("NiCollisionData");

    // A static array, so its entries are cleared rather than freed; lookups then give null, as
    // before init.
    for (VolumeCreateFunction& pfnCreate : g_apfnCreate)
        pfnCreate = nullptr;
    FreePairTables();

    // The hooks are withdrawn before the shared sphere is deleted, mirroring the order in init.
    g_pfnSphereFromBound = nullptr;
    g_pfnNewSphereFromBound = nullptr;
    g_pfnBoxFromPoints = nullptr;
    delete g_pkSharedSphere;
    g_pkSharedSphere = nullptr;
}

bool IsCollisionLibraryInitialized()
{
    return g_bInitialized;
}

VolumeCreateFunction GetVolumeCreateFunction(int32_t iKind)
{
    // The kind is signed and may come straight from a record, so both ends are checked. No table
    // pointer needs testing, as the array always exists.
    if (iKind < 0 || iKind >= static_cast<int32_t>(kKindCount))
        return nullptr;
    return g_apfnCreate[iKind];
}

PairTestFunction GetPairTestFunction(uint32_t uiCell)
{
    // The table pointer is tested first, which covers calls before init or after shutdown. With 36
    // cells, index 35 is the last one accepted.
    return (g_apfnPairTest && uiCell < kCellCount) ? g_apfnPairTest[uiCell] : nullptr;
}

PairFindFunction GetPairFindFunction(uint32_t uiCell)
{
    return (g_apfnPairFind && uiCell < kCellCount) ? g_apfnPairFind[uiCell] : nullptr;
}

TriangleTestFunction GetTriangleTestFunction(int32_t iKind)
{
    if (!g_apfnTriangleTest || iKind < 0 || iKind >= static_cast<int32_t>(kKindCount))
        return nullptr;
    return g_apfnTriangleTest[iKind];
}

TriangleFindFunction GetTriangleFindFunction(int32_t iKind)
{
    if (!g_apfnTriangleFind || iKind < 0 || iKind >= static_cast<int32_t>(kKindCount))
        return nullptr;
    return g_apfnTriangleFind[iKind];
}

SphereFromBoundHook GetSphereFromBoundHook()
{
    return g_pfnSphereFromBound;
}

SphereFromBoundHook GetNewSphereFromBoundHook()
{
    return g_pfnNewSphereFromBound;
}

BoxFromPointsHook GetBoxFromPointsHook()
{
    return g_pfnBoxFromPoints;
}
