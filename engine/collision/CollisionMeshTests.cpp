/*
 * Runs the narrow collision tests for a pair of scene objects: triangles against triangles, a
 * volume against triangles, or volume against volume. The Test functions stop at the first hit,
 * while the triangle Find functions fill a ContactRecord for each hit, invoke the contact
 * callbacks and let their answer decide whether to go on. An object without NiCollisionData makes
 * the pair a miss. In the triangle functions rbCollided is only ever set to true, so the caller
 * must initialise it, and it can be true although the return value is false or 0.
 */
#include "engine/collision/CollisionMeshTests.h"

#include "engine/collision/BoundingVolume.h"
#include "engine/collision/NiCollisionData.h"
#include "engine/collision/SphereVolume.h"
#include "engine/collision/TrianglePairIntersector.h"
#include "engine/main/BoundingSphere.h"
#include "engine/main/NiAVObject.h"

#include <memory>

namespace
{
using CD = NiCollisionData;

// Holds pointers, not copies, so a triangle is usable only while the vertices it refers to stay in
// place.
struct Triangle3
{
    const NiPoint3* p[3];
};

bool WorldTriangle(const CD& kData, uint16_t usTriangle, Triangle3& rkTriangle)
{
    return kData.GetWorldTriangle(usTriangle, rkTriangle.p[0], rkTriangle.p[1], rkTriangle.p[2]);
}

void SetTriangle(const NiPoint3* apkDest[3], const Triangle3* pkTriangle)
{
    // A null triangle clears all three slots, which marks a side that has no triangle and removes
    // what an earlier contact left there.
    for (int i = 0; i < 3; ++i)
        apkDest[i] = pkTriangle ? pkTriangle->p[i] : nullptr;
}

// The outcome of a contact for the loop: 1 ends with 1, 2 ends with 0, else go on (-1).
int32_t LoopAnswer(int32_t iCallbacks)
{
    // Three outcomes are needed because 0 is itself a final answer; -1 is what keeps the loops
    // running.
    if (iCallbacks == CD::CONTACT_END_WALK)
        return 1;
    if (iCallbacks == CD::CONTACT_END_PAIR)
        return 0;
    return -1;
}

// The volume side and the triangle side of a pair; false when the pair cannot be tested.
struct VolumeTriangleSides
{
    CD* m_pkVolume = nullptr;
    CD* m_pkTriangles = nullptr;
    bool m_bTrianglesAreA = false;

    bool Set(NiAVObject* pkA, NiAVObject* pkB)
    {
        CD* pkDataA = CD::Of(pkA);
        CD* pkDataB = CD::Of(pkB);
        if (!pkDataA || !pkDataB)
            return false;
        const int32_t eModeA = pkDataA->GetCollisionMode();
        // A is the triangle side if its mode is USE_OBB or USE_TRI; otherwise B is, whatever B's
        // own mode. If both use triangles, A supplies them and B must supply the volume.
        m_bTrianglesAreA = eModeA == CD::USE_OBB || eModeA == CD::USE_TRI;
        m_pkTriangles = m_bTrianglesAreA ? pkDataA : pkDataB;
        m_pkVolume = m_bTrianglesAreA ? pkDataB : pkDataA;
        // Checked before any refresh, so a pair without a usable volume costs no vertex work.
        if (!m_pkVolume->GetModelABV() || !m_pkVolume->GetWorldABV())
            return false;
        // Brings both sides up to date before the caller's loop reads them. The world vertices are
        // created before they are updated.
        m_pkVolume->RefreshWorldABV();
        m_pkTriangles->CreateWorldVertices();
        m_pkTriangles->UpdateWorldVertices();
        return true;
    }
};
} // namespace

// Compares each triangle of A with each of B until one pair hits, so a miss between meshes of 100
// and 200 triangles costs 20000 tests. No callbacks are invoked, and unlike the volume version it
// does not refresh world vertices itself.
bool TestTrianglePairs(float fDeltaTime, NiAVObject* pkA, NiAVObject* pkB, bool& rbCollided)
{
    const CD* pkDataA = CD::Of(pkA);
    const CD* pkDataB = CD::Of(pkB);
    if (!pkDataA || !pkDataB)
        return false;
    const uint16_t usCountA = pkDataA->GetTriangleCount();
    const uint16_t usCountB = pkDataB->GetTriangleCount();
    for (uint16_t i = 0; i < usCountA; ++i)
    {
        Triangle3 kA;
        // A triangle that yields no world vertices is skipped; here that saves the whole inner
        // loop.
        if (!WorldTriangle(*pkDataA, i, kA))
            continue;
        for (uint16_t j = 0; j < usCountB; ++j)
        {
            Triangle3 kB;
            if (!WorldTriangle(*pkDataB, j, kB))
                continue;
            TrianglePairIntersector kPair(kA.p[0], kA.p[1], kA.p[2], &pkDataA->GetWorldVelocity(),
                                          kB.p[0], kB.p[1], kB.p[2], &pkDataB->GetWorldVelocity());
            if (kPair.Test(fDeltaTime))
            {
                rbCollided = true;
                return true;
            }
        }
    }
    return false;
}

// Returns 1 when a callback ends the whole walk and 0 otherwise, whether the pair was ended early,
// ran to its end or never touched. Only rbCollided tells a contact from a miss.
int32_t FindTrianglePairs(float fDeltaTime, NiAVObject* pkA, NiAVObject* pkB,
                          ContactRecord& kRecord, bool& rbCollided)
{
    const CD* pkDataA = CD::Of(pkA);
    const CD* pkDataB = CD::Of(pkB);
    if (!pkDataA || !pkDataB)
        return 0;
    const uint16_t usCountA = pkDataA->GetTriangleCount();
    const uint16_t usCountB = pkDataB->GetTriangleCount();
    for (uint16_t i = 0; i < usCountA; ++i)
    {
        Triangle3 kA;
        if (!WorldTriangle(*pkDataA, i, kA))
            continue;
        for (uint16_t j = 0; j < usCountB; ++j)
        {
            Triangle3 kB;
            if (!WorldTriangle(*pkDataB, j, kB))
                continue;
            TrianglePairIntersector kPair(kA.p[0], kA.p[1], kA.p[2], &pkDataA->GetWorldVelocity(),
                                          kB.p[0], kB.p[1], kB.p[2], &pkDataB->GetWorldVelocity());
            // Time, point and normals go straight into the record, which is reused for each
            // contact, so a callback must copy what it wants to keep.
            if (!kPair.Find(fDeltaTime, kRecord.m_fTime, kRecord.m_kPoint, true, kRecord.m_kNormalA,
                            kRecord.m_kNormalB))
                continue;
            // The vertex pointers are copied out of kA and kB, so the record does not refer to
            // these loop locals.
            SetTriangle(kRecord.m_apkTriangleA, &kA);
            SetTriangle(kRecord.m_apkTriangleB, &kB);
            rbCollided = true;
            const int32_t iAnswer = LoopAnswer(CD::InvokeContactCallbacks(
                kRecord, pkDataA->GetPropagationMode(), pkDataB->GetPropagationMode()));
            // Both 0 and 1 leave the two loops at once; only -1 moves on to the next triangle of
            // B.
            if (iAnswer >= 0)
                return iAnswer;
        }
    }
    return 0;
}

bool TestVolumeAgainstTriangles(float fDeltaTime, NiAVObject* pkA, NiAVObject* pkB,
                                bool& rbCollided)
{
    VolumeTriangleSides kSides;
    if (!kSides.Set(pkA, pkB))
        return false;
    const CD& kVolume = *kSides.m_pkVolume;
    const CD& kTriangles = *kSides.m_pkTriangles;
    const uint16_t usCount = kTriangles.GetTriangleCount();
    for (uint16_t i = 0; i < usCount; ++i)
    {
        Triangle3 kT;
        if (!WorldTriangle(kTriangles, i, kT))
            continue;
        if (BoundingVolume::TestTriangleIntersect(fDeltaTime, *kVolume.GetWorldABV(),
                                                  kVolume.GetWorldVelocity(), *kT.p[0], *kT.p[1],
                                                  *kT.p[2], kTriangles.GetWorldVelocity()))
        {
            // The hit is recorded even when the return value turns out false because no callback
            // applies.
            rbCollided = true;
            // Without callbacks that apply the answer stays false whatever follows.
            return CD::CallbacksApply(CD::Of(pkA)->GetPropagationMode(),
                                      CD::Of(pkB)->GetPropagationMode());
        }
    }
    return false;
}

int32_t FindVolumeAgainstTriangles(float fDeltaTime, NiAVObject* pkA, NiAVObject* pkB,
                                   ContactRecord& kRecord, bool& rbCollided)
{
    VolumeTriangleSides kSides;
    if (!kSides.Set(pkA, pkB))
        return 0;
    const CD& kVolume = *kSides.m_pkVolume;
    const CD& kTriangles = *kSides.m_pkTriangles;
    // Read from pkA and pkB rather than from the sorted sides, so callbacks see the caller's
    // order. Set has already shown that both have collision data.
    const int32_t ePropagationA = CD::Of(pkA)->GetPropagationMode();
    const int32_t ePropagationB = CD::Of(pkB)->GetPropagationMode();
    const uint16_t usCount = kTriangles.GetTriangleCount();
    for (uint16_t i = 0; i < usCount; ++i)
    {
        Triangle3 kT;
        if (!WorldTriangle(kTriangles, i, kT))
            continue;
        // The intersection reports normals as volume and triangle, not as A and B, so they are
        // held here until they can be assigned to the right side.
        NiPoint3 kNormalVolume, kNormalTriangle;
        if (!BoundingVolume::FindTriangleIntersect(
                fDeltaTime, *kVolume.GetWorldABV(), kVolume.GetWorldVelocity(), *kT.p[0], *kT.p[1],
                *kT.p[2], kTriangles.GetWorldVelocity(), kRecord.m_fTime, kRecord.m_kPoint, true,
                kNormalVolume, kNormalTriangle))
            continue;
        // If A has the triangles, A receives the triangle normal and B the volume normal;
        // otherwise the reverse.
        kRecord.m_kNormalA = kSides.m_bTrianglesAreA ? kNormalTriangle : kNormalVolume;
        kRecord.m_kNormalB = kSides.m_bTrianglesAreA ? kNormalVolume : kNormalTriangle;
        // The volume side gets null vertex pointers, which tells a callback which side the
        // triangle belongs to.
        SetTriangle(kRecord.m_apkTriangleA, kSides.m_bTrianglesAreA ? &kT : nullptr);
        SetTriangle(kRecord.m_apkTriangleB, kSides.m_bTrianglesAreA ? nullptr : &kT);
        rbCollided = true;
        const int32_t iAnswer =
            LoopAnswer(CD::InvokeContactCallbacks(kRecord, ePropagationA, ePropagationB));
        if (iAnswer >= 0)
            return iAnswer;
    }
    return 0;
}

namespace
{
// The pair's volumes: world volumes, or a sphere of the world bound for an object without
// one. Both null when neither has a volume.
struct VolumePair
{
    const BoundingVolume* m_pkA = nullptr;
    const BoundingVolume* m_pkB = nullptr;
    bool m_bNeither = false;
    std::unique_ptr<SphereVolume> m_spBound;

    void Set(const CD& kA, const CD& kB)
    {
        m_pkA = kA.GetWorldABV();
        m_pkB = kB.GetWorldABV();
        // With no volume on either side the callers compare the world bounds directly and no
        // sphere is allocated.
        m_bNeither = !m_pkA && !m_pkB;
        if (m_bNeither)
            return;
        if (!m_pkA)
            m_pkA = Bound(kA);
        if (!m_pkB)
            m_pkB = Bound(kB);
    }

    const BoundingVolume* Bound(const CD& kData)
    {
        // Must be the allocating variant: the shared sphere belongs to the collision library, and
        // unique_ptr would delete it.
        m_spBound.reset(
            BoundingVolume::NewSphereFromBound(kData.GetSceneObject()->GetWorldBound()));
        return m_spBound.get();
    }
};
} // namespace

bool TestVolumePair(float fDeltaTime, NiAVObject* pkA, NiAVObject* pkB)
{
    const CD* pkDataA = CD::Of(pkA);
    const CD* pkDataB = CD::Of(pkB);
    if (!pkDataA || !pkDataB)
        return false;
    VolumePair kPair;
    kPair.Set(*pkDataA, *pkDataB);
    if (kPair.m_bNeither)
        return BoundingSphere::TestIntersect(fDeltaTime, pkA->GetWorldBound(),
                                             pkDataA->GetWorldVelocity(), pkB->GetWorldBound(),
                                             pkDataB->GetWorldVelocity());
    // A side is still null here if the sphere hook gave nothing, as happens while the collision
    // library is not initialised.
    if (!kPair.m_pkA || !kPair.m_pkB)
        return false;
    return BoundingVolume::TestIntersect(fDeltaTime, *kPair.m_pkA, pkDataA->GetWorldVelocity(),
                                         *kPair.m_pkB, pkDataB->GetWorldVelocity());
}

// Chooses volumes as TestVolumePair does, but also passes out time, point and normals. When it
// returns before reaching an intersection call, those outputs are left untouched, so read them
// only after true. Callbacks are left to the caller.
bool FindVolumePair(float fDeltaTime, NiAVObject* pkA, NiAVObject* pkB, float& rfTime,
                    NiPoint3& rkPoint, bool bCalcNormals, NiPoint3& rkNormalA, NiPoint3& rkNormalB)
{
    const CD* pkDataA = CD::Of(pkA);
    const CD* pkDataB = CD::Of(pkB);
    if (!pkDataA || !pkDataB)
        return false;
    VolumePair kPair;
    kPair.Set(*pkDataA, *pkDataB);
    if (kPair.m_bNeither)
        return BoundingSphere::FindIntersect(
            fDeltaTime, pkA->GetWorldBound(), pkDataA->GetWorldVelocity(), pkB->GetWorldBound(),
            pkDataB->GetWorldVelocity(), rfTime, rkPoint, bCalcNormals, rkNormalA, rkNormalB);
    if (!kPair.m_pkA || !kPair.m_pkB)
        return false;
    return BoundingVolume::FindIntersect(fDeltaTime, *kPair.m_pkA, pkDataA->GetWorldVelocity(),
                                         *kPair.m_pkB, pkDataB->GetWorldVelocity(), rfTime, rkPoint,
                                         bCalcNormals, rkNormalA, rkNormalB);
}
