/*
 * Swaps the renderer's sorter while the children of the node are culled, so their geometry goes to
 * the current sorter, to none, or to the node's own accumulator. OnVisible makes the swap and
 * undoes it; the other methods carry the mode and accumulator through streaming, cloning and
 * comparison. Loading takes two steps: LoadBinary reads the link ID and LinkObject later turns it
 * into the accumulator pointer.
 */
#include "engine/main/NiSortAdjustNode.h"

#include "engine/main/NiAccumulator.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiSortAdjustNode, NiNode);
NiImplementCreateObject(NiSortAdjustNode)

    NiSortAdjustNode::NiSortAdjustNode() = default;

NiSortAdjustNode::~NiSortAdjustNode()
{
    m_spAccumulator = nullptr;
}

NiAccumulator* NiSortAdjustNode::GetAccumulator() const
{
    return m_spAccumulator;
}

void NiSortAdjustNode::SetAccumulator(NiAccumulator* pkAccumulator)
{
    m_spAccumulator = pkAccumulator;
}

void NiSortAdjustNode::OnVisible(NiCamera& kCamera)
{
    NiRenderer* pkRenderer = kCamera.GetRenderer();
    if (!pkRenderer)
    {
        NiNode::OnVisible(kCamera);
        return;
    }

    // The counted pointer keeps the previous sorter alive while SetSorter puts another in its
    // place, so it can be restored at the end.
    NiPointer<NiAccumulator> spPrevious = pkRenderer->GetSorter();
    switch (m_eSortingMode)
    {
    case SORTING_SUBSORT:
        pkRenderer->SetSorter(m_spAccumulator);
        if (m_spAccumulator && m_spAccumulator->StartAccumulating(&kCamera))
        {
            NiNode::OnVisible(kCamera);
            m_spAccumulator->FinishAccumulating();
            break;
        }
        // Reached when there is no accumulator or StartAccumulating fails; the children are then
        // culled as for SORTING_OFF instead of being skipped.
        [[fallthrough]];
    case SORTING_OFF:
        pkRenderer->SetSorter(nullptr);
        NiNode::OnVisible(kCamera);
        break;
    // SORTING_INHERIT lands here, as does an unknown number that LoadBinary cast from a file; the
    // sorter stays as it was.
    default:
        NiNode::OnVisible(kCamera);
        break;
    }
    pkRenderer->SetSorter(spPrevious);
}

void NiSortAdjustNode::LoadBinary(NifStream& kStream)
{
    NiNode::LoadBinary(kStream);
    uint32_t uiMode = 0;
    kStream.ReadValue(uiMode);
    m_eSortingMode = static_cast<SortingMode>(uiMode);
    kStream.ReadLinkID();
}

void NiSortAdjustNode::LinkObject(NifStream& kStream)
{
    NiNode::LinkObject(kStream);
    // Resolves the one ID read in LoadBinary, after the base class has resolved its own.
    m_spAccumulator = static_cast<NiAccumulator*>(kStream.ResolveNextLink(&NiAccumulator::ms_RTTI));
}

bool NiSortAdjustNode::RegisterStreamables(NifStream& kStream)
{
    if (!NiNode::RegisterStreamables(kStream))
        return false;
    if (m_spAccumulator)
        m_spAccumulator->RegisterStreamables(kStream);
    return true;
}

void NiSortAdjustNode::SaveBinary(NifStream& kStream)
{
    NiNode::SaveBinary(kStream);
    kStream.WriteValue(static_cast<uint32_t>(m_eSortingMode));
    kStream.SaveLinkID(m_spAccumulator);
}

NiObject* NiSortAdjustNode::CreateClone(CloningProcess& kCloning)
{
    NiSortAdjustNode* pkClone = new NiSortAdjustNode;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiSortAdjustNode::CopyMembers(NiSortAdjustNode* pkDest, CloningProcess& kCloning)
{
    NiNode::CopyMembers(pkDest, kCloning);
    pkDest->m_eSortingMode = m_eSortingMode;
    // The clone shares this accumulator through a counted pointer.
    pkDest->m_spAccumulator = m_spAccumulator;
}

void NiSortAdjustNode::ProcessClone(CloningProcess& kCloning)
{
    NiNode::ProcessClone(kCloning);
    if (m_spAccumulator)
        m_spAccumulator->ProcessClone(kCloning);
}

bool NiSortAdjustNode::IsEqual(NiObject* pkObject)
{
    if (!NiNode::IsEqual(pkObject))
        return false;
    NiSortAdjustNode* pkOther = static_cast<NiSortAdjustNode*>(pkObject);
    if (m_eSortingMode != pkOther->m_eSortingMode)
        return false;
    NiAccumulator* pkA = m_spAccumulator;
    NiAccumulator* pkB = pkOther->m_spAccumulator;
    if ((pkA == nullptr) != (pkB == nullptr))
        return false;
    return !pkA || pkA->IsEqual(pkB);
}
