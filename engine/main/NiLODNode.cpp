/*
 * Chooses the active child of a switch node by level of detail and carries the record that makes
 * the choice through streaming, cloning and comparison. UpdateWorldData refreshes the record from
 * the node, and OnVisible then asks it for an index, which the process-wide forced level may
 * replace. Newer files store the record as a linked object, read in two passes by LoadBinary and
 * LinkObject; older ones hold the ranges inline.
 */
#include "engine/main/NiLODNode.h"

#include "engine/main/NiRangeLODData.h"
#include "engine/main/NiText.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <atomic>

NiImplementRTTI(NiLODNode, NiSwitchNode);
NiImplementCreateObject(NiLODNode)

    namespace
{
    // Shared by all LOD nodes; atomic, so it can be changed while another thread culls.
    std::atomic<int32_t> s_iGlobalLOD{-1};
    constexpr uint32_t kVersion10_0_1_12 = NifStream::MakeVersion(10, 0, 1, 12);
} // namespace

NiLODNode::NiLODNode()
{
    m_iIndex = 0;
}

NiLODNode::~NiLODNode() = default;

NiLODData* NiLODNode::GetLODData() const
{
    return m_spLODData;
}

void NiLODNode::SetLODData(NiLODData* pkData)
{
    m_spLODData = pkData;
}

int32_t NiLODNode::GetGlobalLOD()
{
    return s_iGlobalLOD.load();
}

void NiLODNode::SetGlobalLOD(int32_t iLevel)
{
    s_iGlobalLOD.store(iLevel);
}

// Without a record, or with LOD switched off, m_iIndex keeps its last value and the base class
// culls with that.
void NiLODNode::OnVisible(NiCamera& kCamera)
{
    if (m_bLODActive && m_spLODData)
    {
        int32_t iIndex = m_spLODData->GetLODLevel(kCamera, this);
        // Read once, so the test and the use below see the same level even if it changes
        // meanwhile.
        const int32_t iForced = s_iGlobalLOD.load();
        if (iForced >= 0)
            iIndex = m_spLODData->GetLODIndex(iForced);
        // An empty child slot counts as missing. With children at 0 and 1 only, index 3 steps to 2
        // and then 1; if no lower child exists it ends at -1.
        while (iIndex >= 0 && !GetChildAt(static_cast<uint32_t>(iIndex)))
            --iIndex;
        m_iIndex = iIndex;
    }
    NiSwitchNode::OnVisible(kCamera);
}

void NiLODNode::UpdateWorldData()
{
    NiSwitchNode::UpdateWorldData();
    if (m_spLODData)
        m_spLODData->UpdateWorldData(this);
}

void NiLODNode::LoadBinary(NifStream& kStream)
{
    NiSwitchNode::LoadBinary(kStream);
    if (kStream.GetFileVersion() >= kVersion10_0_1_12)
    {
        // Only notes the link here; LinkObject resolves it under the same version test, and the
        // two must agree or later links would be matched wrongly.
        kStream.ReadLinkID();
        return;
    }

    // Older files keep the ranges in the node itself.
    NiRangeLODData* pkData = new NiRangeLODData;
    // The node holds the record from the start, before the centre and ranges are filled in.
    m_spLODData = pkData;
    NiPoint3 kCenter;
    kStream.ReadPoint3(kCenter);
    pkData->SetCenter(kCenter);
    uint32_t uiCount = 0;
    // Each range takes two floats, near then far, hence 8 bytes per element.
    kStream.ReadCount(uiCount, 2 * sizeof(float));
    pkData->SetNumRanges(uiCount);
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        float fNear = 0.0f;
        float fFar = 0.0f;
        kStream.ReadValue(fNear);
        kStream.ReadValue(fFar);
        pkData->SetRange(i, fNear, fFar);
    }
}

void NiLODNode::LinkObject(NifStream& kStream)
{
    NiSwitchNode::LinkObject(kStream);
    if (kStream.GetFileVersion() >= kVersion10_0_1_12)
        m_spLODData = static_cast<NiLODData*>(kStream.ResolveNextLink(&NiLODData::ms_RTTI));
}

bool NiLODNode::RegisterStreamables(NifStream& kStream)
{
    if (!NiSwitchNode::RegisterStreamables(kStream))
        return false;
    if (m_spLODData)
        m_spLODData->RegisterStreamables(kStream);
    return true;
}

void NiLODNode::SaveBinary(NifStream& kStream)
{
    NiSwitchNode::SaveBinary(kStream);
    // Writes the linked form only; the inline ranges of older files are read but not written.
    kStream.SaveLinkID(m_spLODData);
}

NiObject* NiLODNode::CreateClone(CloningProcess& kCloning)
{
    NiLODNode* pkClone = new NiLODNode;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiLODNode::CopyMembers(NiLODNode* pkDest, CloningProcess& kCloning)
{
    NiSwitchNode::CopyMembers(pkDest, kCloning);
    // The clone gets its own record, since UpdateWorldData writes values that depend on the node's
    // position into it.
    pkDest->m_spLODData = m_spLODData ? m_spLODData->Duplicate() : nullptr;
}

bool NiLODNode::IsEqual(NiObject* pkObject)
{
    if (!NiSwitchNode::IsEqual(pkObject))
        return false;
    NiLODData* pkA = m_spLODData;
    NiLODData* pkB = static_cast<NiLODNode*>(pkObject)->m_spLODData;
    if ((pkA == nullptr) != (pkB == nullptr))
        return false;
    if (!pkA || pkA->GetRTTI() != pkB->GetRTTI())
        return true; // records of different classes are not compared
    return pkA->IsEqual(pkB);
}

void NiLODNode::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiSwitchNode::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiLODNode::ms_RTTI.GetName()));
    if (m_spLODData)
        m_spLODData->GetViewerStrings(pkStrings);
    else
        pkStrings->Add(NiCopyText("NULL LOD Data").release());
}
