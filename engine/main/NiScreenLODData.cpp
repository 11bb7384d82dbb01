/*
 * Chooses a level of detail from how large a node's bounding sphere appears to a camera.
 * UpdateWorldData first produces the world bound from the model bound, building the latter from
 * the children if its radius is 0. GetLODLevel then measures that world bound against the
 * proportions, and GetLODIndex limits a level to the valid range. The world bound must therefore
 * be current before a level is asked for.
 */
#include "engine/main/NiScreenLODData.h"

#include "engine/main/NiCamera.h"
#include "engine/main/NiLODNode.h"
#include "engine/main/NiStreamHelpers.h"
#include "engine/main/NiText.h"
#include "engine/main/NiViewerStrings.h"

#include <algorithm>
#include <cstdio>

NiImplementRTTI(NiScreenLODData, NiLODData);
NiImplementCreateObject(NiScreenLODData)

    NiScreenLODData::NiScreenLODData() = default;

NiScreenLODData::~NiScreenLODData() = default;

void NiScreenLODData::SetProportion(uint32_t uiIndex, float fProportion)
{
    if (uiIndex < m_kProportions.size())
        m_kProportions[uiIndex] = fProportion;
}

void NiScreenLODData::UpdateWorldData(NiLODNode* pkNode)
{
    // A radius of 0 marks a model bound that is not set. Once it is set, changes to the children
    // no longer enter it, and only the node's transform is applied.
    if (m_kBound.m_fRadius != 0.0f)
    {
        m_kWorldBound = m_kBound.Transformed(pkNode->GetWorldTransform());
        return;
    }

    // Built once, from the children brought up to date.
    m_kWorldBound.m_fRadius = 0.0f;
    for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
    {
        NiAVObject* pkChild = pkNode->GetChildAt(i);
        if (!pkChild)
            continue;
        // Must come before the child's bound is read, or a stale bound would be merged and then
        // kept in m_kBound.
        pkNode->UpdateChildIfStale(i);
        // A radius of 0 is no bound: the first real bound is taken as it is.
        const BoundingSphere& kChildBound = pkChild->GetWorldBound();
        if (kChildBound.m_fRadius == 0.0f)
            continue;
        if (m_kWorldBound.m_fRadius == 0.0f)
            m_kWorldBound = kChildBound;
        else
            m_kWorldBound.Merge(kChildBound);
    }
    // The children's bounds are in world space; the inverse transform brings the result into the
    // node's space, so later updates can follow the node without visiting the children.
    m_kBound = m_kWorldBound.Transformed(pkNode->GetWorldTransform().Invert());
}

int32_t NiScreenLODData::GetLODLevel(const NiCamera& kCamera, NiLODNode*)
{
    const float fDistance = (m_kWorldBound.m_Center - kCamera.GetWorldLocation()).Length();
    const float fRadius = m_kWorldBound.m_fRadius;
    // The distance limit also guards the division below when the radius is 0 and the camera sits
    // on the centre.
    if (fDistance < fRadius || fDistance <= 1e-6f || m_kProportions.empty())
        return 0;

    const ViewFrustum& kFrustum = kCamera.GetViewFrustum();
    const float fScaleX = 2.0f / (kFrustum.m_fRight - kFrustum.m_fLeft);
    const float fScaleY = 2.0f / (kFrustum.m_fTop - kFrustum.m_fBottom);
    // With radius 10, distance 100, a frustum from -0.5 to 0.5 on both axes and an adjust of 1,
    // the size is 0.1 * 2 = 0.2. Proportions 0.5 and 0.1 then give level 1; at distance 400 the
    // size is 0.05 and the level 2. An orthographic view leaves distance out, as it does not
    // change the size there.
    const float fSize = (kFrustum.m_bOrtho ? fRadius : fRadius / fDistance) *
                        kCamera.GetLODAdjust() * std::max(fScaleX, fScaleY);
    for (size_t i = 0; i < m_kProportions.size(); ++i)
    {
        if (m_kProportions[i] <= fSize)
            return static_cast<int32_t>(i);
    }
    // Smaller than the last proportion: n proportions separate n + 1 levels, so the count itself
    // is a valid level.
    return static_cast<int32_t>(m_kProportions.size());
}

int32_t NiScreenLODData::GetLODIndex(int32_t iLevel) const
{
    if (iLevel < 0)
        return 0;
    // With two proportions the range is 0 to 2, so level 5 becomes 2.
    return std::min(iLevel, static_cast<int32_t>(m_kProportions.size()));
}

// Copies the fields directly instead of through CopyMembers, as there is no cloning process here;
// a new field has to be added in both places.
NiLODData* NiScreenLODData::Duplicate() const
{
    NiScreenLODData* pkCopy = new NiScreenLODData;
    pkCopy->m_kBound = m_kBound;
    pkCopy->m_kWorldBound = m_kWorldBound;
    pkCopy->m_kProportions = m_kProportions;
    return pkCopy;
}

void NiScreenLODData::LoadBinary(NifStream& kStream)
{
    NiLODData::LoadBinary(kStream);
    NiReadBound(kStream, m_kBound);
    NiReadBound(kStream, m_kWorldBound);
    uint32_t uiCount = 0;
    kStream.ReadCount(uiCount, sizeof(float));
    // Gives the list its final size first, because ReadValues writes straight into its storage.
    m_kProportions.assign(uiCount, 0.0f);
    if (uiCount)
        kStream.ReadValues(m_kProportions.data(), uiCount);
}

void NiScreenLODData::LinkObject(NifStream& kStream)
{
    NiLODData::LinkObject(kStream);
}

bool NiScreenLODData::RegisterStreamables(NifStream& kStream)
{
    return NiLODData::RegisterStreamables(kStream);
}

void NiScreenLODData::SaveBinary(NifStream& kStream)
{
    NiLODData::SaveBinary(kStream);
    NiWriteBound(kStream, m_kBound);
    NiWriteBound(kStream, m_kWorldBound);
    kStream.WriteValue(static_cast<uint32_t>(m_kProportions.size()));
    if (!m_kProportions.empty())
        kStream.WriteValues(m_kProportions.data(), static_cast<uint32_t>(m_kProportions.size()));
}

NiObject* NiScreenLODData::CreateClone(CloningProcess& kCloning)
{
    NiScreenLODData* pkClone = new NiScreenLODData;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiScreenLODData::CopyMembers(NiScreenLODData* pkDest, CloningProcess& kCloning)
{
    NiLODData::CopyMembers(pkDest, kCloning);
    pkDest->m_kBound = m_kBound;
    pkDest->m_kWorldBound = m_kWorldBound;
    pkDest->m_kProportions = m_kProportions;
}

bool NiScreenLODData::IsEqual(NiObject* pkObject)
{
    // The exact type is confirmed before the cast below relies on it.
    if (!NiLODData::IsEqual(pkObject) || !NiIsExactKindOf(NiScreenLODData, pkObject))
        return false;
    NiScreenLODData* pkOther = static_cast<NiScreenLODData*>(pkObject);
    return m_kBound == pkOther->m_kBound && m_kWorldBound == pkOther->m_kWorldBound &&
           m_kProportions == pkOther->m_kProportions;
}

void NiScreenLODData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiLODData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiScreenLODData::ms_RTTI.GetName()));
    pkStrings->Add(m_kBound.FormatViewerString("Bound"));
    pkStrings->Add(m_kWorldBound.FormatViewerString("World Bound"));
    for (size_t i = 0; i < m_kProportions.size(); ++i)
    {
        char acLine[64];
        std::snprintf(acLine, sizeof(acLine), "Proportion[%d] = %g", static_cast<int>(i),
                      m_kProportions[i]);
        // The line buffer ends with this iteration, so a copy is added; release keeps that copy
        // alive after the temporary owner is gone.
        pkStrings->Add(NiCopyText(acLine).release());
    }
}
