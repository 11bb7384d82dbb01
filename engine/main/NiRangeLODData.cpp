/*
 * Picks a level of detail from how deep a centre point lies in the camera's view. Centre and
 * distances are held in the node's own space, and UpdateWorldData derives world-space copies from
 * the node's transform. GetLODLevel reads only those copies, so a load, a SetRange or a move of
 * the node takes effect once UpdateWorldData has run. Streams store the local values alone.
 */
#include "engine/main/NiRangeLODData.h"

#include "engine/main/NiCamera.h"
#include "engine/main/NiLODNode.h"
#include "engine/main/NiText.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

NiImplementRTTI(NiRangeLODData, NiLODData);
NiImplementCreateObject(NiRangeLODData)

    NiRangeLODData::NiRangeLODData() = default;

NiRangeLODData::~NiRangeLODData() = default;

void NiRangeLODData::SetRange(uint32_t uiIndex, float fNear, float fFar)
{
    if (uiIndex >= m_kRanges.size())
        return;
    // The world distances keep their old values until the next UpdateWorldData.
    m_kRanges[uiIndex].m_fNear = fNear;
    m_kRanges[uiIndex].m_fFar = fFar;
}

void NiRangeLODData::UpdateWorldData(NiLODNode* pkNode)
{
    const float fScale = pkNode->GetWorldScale();
    // With scale 2, no rotation and translation (10, 0, 0), a centre of (1, 0, 0) lands at (12, 0,
    // 0) and a near distance of 10 becomes 20. Starting from the local values keeps repeated calls
    // from accumulating.
    m_kWorldCenter = pkNode->GetWorldRotate() * (m_kCenter * fScale) + pkNode->GetWorldTranslate();
    for (Range& kRange : m_kRanges)
    {
        kRange.m_fWorldNear = fScale * kRange.m_fNear;
        kRange.m_fWorldFar = fScale * kRange.m_fFar;
    }
}

int32_t NiRangeLODData::GetLODLevel(const NiCamera& kCamera, NiLODNode*)
{
    if (m_kRanges.empty())
        return -1;
    // Depth, not straight-line distance: with a unit view direction, a centre 30 ahead and 40 to
    // the side gives 30, which an LOD adjust of 2 turns into 60. A centre behind the camera counts
    // like one in front.
    const float fDistance =
        std::fabs((m_kWorldCenter - kCamera.GetWorldLocation()).Dot(kCamera.GetWorldDirection())) *
        kCamera.GetLODAdjust();
    for (size_t i = 0; i < m_kRanges.size(); ++i)
    {
        // A shared border belongs to one range: with [0, 50) and [50, 100), 50 picks index 1.
        // Where ranges overlap, the lowest index wins.
        if (m_kRanges[i].m_fWorldNear <= fDistance && fDistance < m_kRanges[i].m_fWorldFar)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t NiRangeLODData::GetLODIndex(int32_t iLevel) const
{
    if (m_kRanges.empty())
        return -1;
    const int32_t iLast = static_cast<int32_t>(m_kRanges.size()) - 1;
    iLevel = std::clamp(iLevel, 0, iLast);
    // Indices are sorted, not the ranges, whose order is what the levels refer to. Near distances
    // 50, 0, 20 give the order 1, 2, 0, so level 0 returns 1, and level 7, clamped to 2, returns
    // 0.
    std::vector<uint32_t> kOrder(m_kRanges.size());
    std::iota(kOrder.begin(), kOrder.end(), 0u);
    std::stable_sort(kOrder.begin(), kOrder.end(),
                     [this](uint32_t a, uint32_t b)
                     { return m_kRanges[a].m_fNear < m_kRanges[b].m_fNear; });
    return static_cast<int32_t>(kOrder[static_cast<size_t>(iLevel)]);
}

NiLODData* NiRangeLODData::Duplicate() const
{
    NiRangeLODData* pkCopy = new NiRangeLODData;
    pkCopy->m_kCenter = m_kCenter;
    pkCopy->m_kWorldCenter = m_kWorldCenter;
    pkCopy->m_kRanges = m_kRanges;
    return pkCopy;
}

void NiRangeLODData::LoadBinary(NifStream& kStream)
{
    NiLODData::LoadBinary(kStream);
    kStream.ReadPoint3(m_kCenter);
    uint32_t uiCount = 0;
    kStream.ReadCount(uiCount, 2 * sizeof(float));
    // Earlier ranges are dropped and the world distances start at 0, an empty interval that
    // matches no camera distance.
    m_kRanges.assign(uiCount, Range());
    for (Range& kRange : m_kRanges)
    {
        kStream.ReadValue(kRange.m_fNear);
        kStream.ReadValue(kRange.m_fFar);
    }
}

void NiRangeLODData::LinkObject(NifStream& kStream)
{
    NiLODData::LinkObject(kStream);
}

bool NiRangeLODData::RegisterStreamables(NifStream& kStream)
{
    return NiLODData::RegisterStreamables(kStream);
}

void NiRangeLODData::SaveBinary(NifStream& kStream)
{
    NiLODData::SaveBinary(kStream);
    kStream.WritePoint3(m_kCenter);
    // The count is written as 32 bits whatever the width of size_t, because LoadBinary reads a
    // uint32_t.
    kStream.WriteValue(static_cast<uint32_t>(m_kRanges.size()));
    for (const Range& kRange : m_kRanges)
    {
        kStream.WriteValue(kRange.m_fNear);
        kStream.WriteValue(kRange.m_fFar);
    }
}

NiObject* NiRangeLODData::CreateClone(CloningProcess& kCloning)
{
    NiRangeLODData* pkClone = new NiRangeLODData;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiRangeLODData::CopyMembers(NiRangeLODData* pkDest, CloningProcess& kCloning)
{
    NiLODData::CopyMembers(pkDest, kCloning);
    pkDest->m_kCenter = m_kCenter;
    pkDest->m_kWorldCenter = m_kWorldCenter;
    pkDest->m_kRanges = m_kRanges;
}

bool NiRangeLODData::IsEqual(NiObject* pkObject)
{
    // The exact-kind test is what makes the downcast below valid.
    if (!NiLODData::IsEqual(pkObject) || !NiIsExactKindOf(NiRangeLODData, pkObject))
        return false;
    NiRangeLODData* pkOther = static_cast<NiRangeLODData*>(pkObject);
    if (m_kRanges.size() != pkOther->m_kRanges.size())
        return false;
    for (size_t i = 0; i < m_kRanges.size(); ++i)
    {
        if (m_kRanges[i].m_fNear != pkOther->m_kRanges[i].m_fNear ||
            m_kRanges[i].m_fFar != pkOther->m_kRanges[i].m_fFar)
            return false;
    }
    return true;
}

void NiRangeLODData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiLODData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiRangeLODData::ms_RTTI.GetName()));
    pkStrings->Add(m_kCenter.FormatViewerString("m_kCenter"));
    pkStrings->Add(m_kWorldCenter.FormatViewerString("m_kWorldCenter"));
    for (size_t i = 0; i < m_kRanges.size(); ++i)
    {
        char acLine[96];
        std::snprintf(acLine, sizeof(acLine), "range[%d] = %g   %g", static_cast<int>(i),
                      m_kRanges[i].m_fNear, m_kRanges[i].m_fFar);
        // acLine is overwritten on the next turn, so the array gets a copy of its own.
        pkStrings->Add(NiCopyText(acLine).release());
    }
}
