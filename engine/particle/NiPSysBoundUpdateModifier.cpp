/*
 * Computes a bounding sphere for the live particles a part at a time. Update gets the subset count
 * c from SubsetCount, rebuilds the sphere of one subset, merges it with the others and moves
 * m_usUpdatePosition on. Plain particles are bounded from positions and sizes, and the result goes
 * to the particle data; mesh particles go through UpdateMesh, which merges the children's world
 * bounds and sets the node's. The other subsets' spheres date from earlier updates, so the bound
 * can trail moving particles.
 */
#include "engine/particle/NiPSysBoundUpdateModifier.h"

#include "engine/main/BoundingSphere.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiMeshPSysData.h"
#include "engine/particle/NiPSysData.h"

#include <algorithm>

NiImplementRTTI(NiPSysBoundUpdateModifier, NiPSysModifier);
NiImplementCreateObject(NiPSysBoundUpdateModifier)

    NiPSysBoundUpdateModifier::NiPSysBoundUpdateModifier()
{
    // m_spSpheres starts null and both update paths index it, so even the default skip has to
    // allocate its one sphere.
    SetUpdateSkip(0);
}

NiPSysBoundUpdateModifier::NiPSysBoundUpdateModifier(const char* pcName, int16_t sUpdateSkip)
    : NiPSysModifier(pcName, ORDER_BOUND_UPDATE)
{
    SetUpdateSkip(sUpdateSkip);
}

NiPSysBoundUpdateModifier::~NiPSysBoundUpdateModifier() = default;

void NiPSysBoundUpdateModifier::SetUpdateSkip(int16_t sUpdateSkip)
{
    m_sUpdateSkip = sUpdateSkip;
    m_uiSphereCount = static_cast<uint32_t>(std::max<int32_t>(sUpdateSkip, 1));
    m_spSpheres.reset(new BoundingSphere[m_uiSphereCount]);
    // The old position could lie beyond a shorter array.
    m_usUpdatePosition = 0;
}

// With 50 per step, capacity 1000 and skip -1 fix the skip at 21; 120 live particles then need 120
// / 50 + 1 = 3 subsets of 40. A skip of 2 would hold that to 2 subsets, and a skip of 0 gives 1, a
// full pass on each update.
uint16_t NiPSysBoundUpdateModifier::SubsetCount(uint32_t uiActive, uint32_t uiPerStep,
                                                uint32_t uiCapacity)
{
    if (m_sUpdateSkip == -1)
    {
        // The automatic skip, fixed from the capacity the first time it is needed.
        m_sUpdateSkip =
            static_cast<int16_t>(std::min<uint32_t>(uiCapacity / uiPerStep + 1, 0x7FFF));
        m_uiSphereCount = static_cast<uint32_t>(m_sUpdateSkip);
        m_spSpheres.reset(new BoundingSphere[m_uiSphereCount]);
        m_usUpdatePosition = 0;
    }
    const int32_t iSkip = m_sUpdateSkip;
    int32_t iSubsets = std::min<int32_t>(iSkip, static_cast<int32_t>(uiActive / uiPerStep + 1));
    iSubsets = std::max(iSubsets, 1);
    return static_cast<uint16_t>(std::min<uint32_t>(iSubsets, m_uiSphereCount));
}

BoundingSphere NiPSysBoundUpdateModifier::MergeSpheres(uint16_t usSubsets) const
{
    BoundingSphere kBound;
    bool bFirst = true;
    for (uint16_t i = 0; i < usSubsets; ++i)
    {
        // A zero radius marks a subset without a usable sphere. The first real sphere is copied,
        // not merged, which keeps the default sphere's centre out of the bound.
        if (m_spSpheres[i].m_fRadius == 0.0f)
            continue;
        if (bFirst)
            kBound = m_spSpheres[i];
        else
            kBound.Merge(m_spSpheres[i]);
        bFirst = false;
    }
    return kBound;
}

void NiPSysBoundUpdateModifier::Update(float, NiPSysData* pkData)
{
    const uint16_t usActive = pkData->GetActiveVertexCount();
    if (usActive == 0)
    {
        pkData->SetBound(BoundingSphere(NiPoint3(0.0f, 0.0f, 0.0f), 0.0f));
        m_usUpdatePosition = 0;
        return;
    }
    if (NiMeshPSysData* pkMeshData = NiDynamicCast(NiMeshPSysData, pkData))
    {
        UpdateMesh(pkMeshData);
        return;
    }
    const NiPoint3* pkPositions = pkData->GetVertices();
    const float* pfRadii = pkData->GetRadii();
    const float* pfSizes = pkData->GetSizes();
    if (!pkPositions)
        return;
    auto kExtent = [pfRadii, pfSizes](uint32_t i)
    { return (pfRadii ? pfRadii[i] : 1.0f) * (pfSizes ? pfSizes[i] : 1.0f); };

    const uint16_t usSubsets = SubsetCount(usActive, 50, pkData->GetCapacity());
    // The live count may have dropped since the last update. After this the position is also below
    // the live count, so the loop starts on a live particle.
    if (m_usUpdatePosition >= usSubsets)
        m_usUpdatePosition = 0;

    NiPoint3 kMin = pkPositions[0];
    NiPoint3 kMax = pkPositions[0];
    // With c = 3 and 7 live particles, successive updates visit 0, 3, 6, then 1, 4, then 2, 5. c
    // is at least 1, so the loop always advances.
    for (uint32_t i = m_usUpdatePosition; i < usActive; i += usSubsets)
    {
        const float fHalf = kExtent(i);
        const NiPoint3& kP = pkPositions[i];
        kMin = NiPoint3(std::min(kMin.x, kP.x - fHalf), std::min(kMin.y, kP.y - fHalf),
                        std::min(kMin.z, kP.z - fHalf));
        kMax = NiPoint3(std::max(kMax.x, kP.x + fHalf), std::max(kMax.y, kP.y + fHalf),
                        std::max(kMax.z, kP.z + fHalf));
    }
    // Sphere around the box: corners (0, 0, 0) and (2, 4, 4) give centre (1, 2, 2) and radius 6 /
    // 2 = 3.
    m_spSpheres[m_usUpdatePosition] =
        BoundingSphere((kMin + kMax) * 0.5f, (kMax - kMin).Length() * 0.5f);
    // Clears spheres left from a larger c, which would be merged while outdated if c grew again.
    for (uint32_t i = usSubsets; i < m_uiSphereCount; ++i)
        m_spSpheres[i] = BoundingSphere(NiPoint3(0.0f, 0.0f, 0.0f), 0.0f);

    BoundingSphere kBound = MergeSpheres(usSubsets);
    if (kBound.m_fRadius == 0.0f)
        kBound.m_fRadius = kExtent(0);
    pkData->SetBound(kBound);

    if (++m_usUpdatePosition >= usSubsets)
        m_usUpdatePosition = 0;
}

void NiPSysBoundUpdateModifier::UpdateMesh(NiMeshPSysData* pkData)
{
    NiNode* pkNode = pkData->GetParticleMeshes();
    if (!pkNode)
        return;
    const uint16_t usActive = pkData->GetActiveVertexCount();
    const uint16_t usSubsets = SubsetCount(usActive, 20, pkData->GetCapacity());
    if (m_usUpdatePosition >= usSubsets)
        m_usUpdatePosition = 0;

    NiAVObject* pkFirst = pkNode->GetChildCount() ? pkNode->GetChildAt(0) : nullptr;
    BoundingSphere kSphere = pkFirst ? pkFirst->GetWorldBound() : BoundingSphere();
    // The node may have fewer children than there are live particles, and a slot within range may
    // be null.
    const uint32_t uiEnd = std::min<uint32_t>(usActive, pkNode->GetChildCount());
    for (uint32_t i = m_usUpdatePosition; i < uiEnd; i += usSubsets)
    {
        if (NiAVObject* pkChild = pkNode->GetChildAt(i))
            kSphere.Merge(pkChild->GetWorldBound());
    }
    m_spSpheres[m_usUpdatePosition] = kSphere;
    for (uint32_t i = usSubsets; i < m_uiSphereCount; ++i)
        m_spSpheres[i] = BoundingSphere(NiPoint3(0.0f, 0.0f, 0.0f), 0.0f);

    BoundingSphere kBound = MergeSpheres(usSubsets);
    // When no merged sphere has a radius, particle 0's radius times its size stands in, a missing
    // array counting as 1.
    if (kBound.m_fRadius == 0.0f)
    {
        const float* pfRadii = pkData->GetRadii();
        const float* pfSizes = pkData->GetSizes();
        kBound.m_fRadius = (pfRadii ? pfRadii[0] : 1.0f) * (pfSizes ? pfSizes[0] : 1.0f);
    }
    pkNode->SetWorldBound(kBound);

    if (++m_usUpdatePosition >= usSubsets)
        m_usUpdatePosition = 0;
}

NiObject* NiPSysBoundUpdateModifier::CreateClone(CloningProcess& kCloning)
{
    NiPSysBoundUpdateModifier* pkClone = new NiPSysBoundUpdateModifier;
    CopyMembers(pkClone, kCloning);
    // Gives the clone its own empty spheres, since the array belongs to one modifier through its
    // unique_ptr.
    pkClone->SetUpdateSkip(m_sUpdateSkip);
    return pkClone;
}

void NiPSysBoundUpdateModifier::LoadBinary(NifStream& kStream)
{
    NiPSysModifier::LoadBinary(kStream);
    int16_t sSkip = 0;
    kStream.ReadValue(sSkip);
    // Goes through the setter so that the sphere array matches the loaded skip.
    SetUpdateSkip(sSkip);
}

void NiPSysBoundUpdateModifier::LinkObject(NifStream& kStream)
{
    NiPSysModifier::LinkObject(kStream);
}

bool NiPSysBoundUpdateModifier::RegisterStreamables(NifStream& kStream)
{
    return NiPSysModifier::RegisterStreamables(kStream);
}

void NiPSysBoundUpdateModifier::SaveBinary(NifStream& kStream)
{
    NiPSysModifier::SaveBinary(kStream);
    kStream.WriteValue(m_sUpdateSkip);
}

bool NiPSysBoundUpdateModifier::IsEqual(NiObject* pkObject)
{
    if (!NiPSysModifier::IsEqual(pkObject))
        return false;
    return m_sUpdateSkip == static_cast<NiPSysBoundUpdateModifier*>(pkObject)->m_sUpdateSkip;
}

void NiPSysBoundUpdateModifier::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysModifier::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysBoundUpdateModifier::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerShort("Update Skip", m_sUpdateSkip));
}
