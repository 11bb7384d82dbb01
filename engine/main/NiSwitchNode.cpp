/*
 * Runs a node that shows one selected child, with m_iIndex as the selection and a negative value
 * for none. When the only-active flag is set, update passes reach just that child, and the others
 * catch up later. For this the node keeps a revision number and, per slot, the revision at which
 * the child was last brought up to date; a difference means stale. Update and UpdateActiveSelected
 * raise the number, and UpdateChildIfStale closes the gap before culling or bound work. With the
 * flag clear, the update passes go to NiNode.
 */
#include "engine/main/NiSwitchNode.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiSwitchNode, NiNode);
NiImplementCreateObject(NiSwitchNode)

    namespace
{
    constexpr uint32_t kVersion10_0_1_2 = NifStream::MakeVersion(10, 0, 1, 2);
}

NiSwitchNode::NiSwitchNode() : m_kChildRevisionIDs(1, 1) {}

NiSwitchNode::~NiSwitchNode() = default;

void NiSwitchNode::UpdateOnlyActiveChild(bool bOn)
{
    // The cast is needed because the bit operations work on int.
    m_usSwitchFlags = static_cast<uint16_t>(bOn ? (m_usSwitchFlags | UPDATE_ONLY_ACTIVE_MASK)
                                                : (m_usSwitchFlags & ~UPDATE_ONLY_ACTIVE_MASK));
}

NiAVObject* NiSwitchNode::GetActiveChild() const
{
    return m_iIndex >= 0 ? GetChildAt(static_cast<uint32_t>(m_iIndex)) : nullptr;
}

// Brings a child up to the node's latest pass. With the node at revision 5 and the slot at 3, the
// child is updated and the slot becomes 5, so a second call does nothing. Empty slots are skipped.
void NiSwitchNode::UpdateChildIfStale(uint32_t uiIndex)
{
    NiAVObject* pkChild = GetChildAt(uiIndex);
    if (!pkChild || m_kChildRevisionIDs.GetAt(uiIndex) == m_uiRevisionID)
        return;
    // Uses the time and controller setting saved from earlier passes, because callers such as
    // OnVisible have no time to hand over.
    pkChild->Update(m_fSavedTime, m_bUpdateControllers);
    m_kChildRevisionIDs.SetAtGrow(uiIndex, m_uiRevisionID);
}

// ---- children ------------------------------------------------------------------------------

void NiSwitchNode::AttachChild(NiAVObject* pkChild, bool bFirstAvailable)
{
    if (!pkChild)
        return;
    NiNode::AttachChild(pkChild, bFirstAvailable);
    // Adds an entry of 0, which differs from the revision of 1 set next, so it counts as stale.
    m_kChildRevisionIDs.SetAtGrow(m_kChildRevisionIDs.GetSize(), 0);
    m_uiRevisionID = 1;
}

NiAVObjectPtr NiSwitchNode::DetachChild(NiAVObject* pkChild)
{
    // The search is needed for the slot number, as the revision array is indexed by slot. Testing
    // pkChild as well keeps a null argument from matching an empty slot.
    for (uint32_t i = 0; i < GetChildCount(); ++i)
    {
        if (GetChildAt(i) == pkChild && pkChild)
        {
            // The smart pointer keeps the child alive until the caller receives it.
            NiAVObjectPtr spChild = NiNode::DetachChild(pkChild);
            m_kChildRevisionIDs.SetAt(i, 0);
            m_uiRevisionID = 1;
            CheckIndexAfterDetach();
            return spChild;
        }
    }
    return nullptr;
}

NiAVObjectPtr NiSwitchNode::DetachChildAt(uint32_t uiIndex)
{
    NiAVObjectPtr spChild = NiNode::DetachChildAt(uiIndex);
    // An empty slot changes nothing, so the revisions and the selection are left alone.
    if (spChild)
    {
        m_kChildRevisionIDs.SetAt(uiIndex, 0);
        m_uiRevisionID = 1;
        CheckIndexAfterDetach();
    }
    return spChild;
}

NiAVObjectPtr NiSwitchNode::SetAt(uint32_t uiIndex, NiAVObject* pkChild)
{
    NiAVObjectPtr spPrevious = NiNode::SetAt(uiIndex, pkChild);
    // The slot's new occupant has not been updated under this node, so its entry goes back to 0.
    // The selection stays on the same slot number.
    m_kChildRevisionIDs.SetAtGrow(uiIndex, 0);
    m_uiRevisionID = 1;
    return spPrevious;
}

void NiSwitchNode::CheckIndexAfterDetach()
{
    // Drops the selection if its slot no longer holds a child. Detaching some other child leaves
    // m_iIndex as it is while the selected slot is still filled.
    if (!GetActiveChild())
        m_iIndex = -1;
}

// ---- passes --------------------------------------------------------------------------------

void NiSwitchNode::UpdateControllers(float fTime)
{
    if (!GetUpdateOnlyActiveChild())
    {
        NiNode::UpdateControllers(fTime);
        return;
    }
    // Without a selection even the node's own controllers are skipped, unlike in Update. A
    // selected but empty slot still runs them.
    if (m_iIndex < 0)
        return;
    RunControllers(fTime, true);
    if (NiAVObject* pkChild = GetActiveChild())
        pkChild->UpdateControllers(fTime);
}

void NiSwitchNode::UpdateLocalBound()
{
    for (uint32_t i = 0; i < GetChildCount(); ++i)
    {
        NiAVObject* pkChild = GetChildAt(i);
        if (!pkChild)
            continue;
        // The child must be current before its bound is computed, as inactive children may have
        // missed earlier passes.
        UpdateChildIfStale(i);
        pkChild->UpdateLocalBound();
    }
    // Takes the world bound back into local space. With a pure translation of (10, 0, 0), a world
    // centre of (12, 0, 0) becomes (2, 0, 0).
    m_kLocalBound = m_kWorldBound.Transformed(m_kWorld.Invert());
}

void NiSwitchNode::Update(float fTime, bool bUpdateControllers)
{
    if (!GetUpdateOnlyActiveChild())
    {
        NiNode::Update(fTime, bUpdateControllers);
        return;
    }
    m_fSavedTime = fTime;
    m_bUpdateControllers = bUpdateControllers;
    // Makes the inactive children stale without visiting them. Going from 4 to 5, a sibling
    // recorded at 4 no longer matches, while the active child is recorded at 5 below.
    ++m_uiRevisionID;
    if (bUpdateControllers)
        RunControllers(fTime, true);
    // Must run before the child's update, which builds on this node's world transform.
    UpdateWorldData();
    if (NiAVObject* pkChild = GetActiveChild())
    {
        pkChild->Update(fTime, bUpdateControllers);
        m_kChildRevisionIDs.SetAtGrow(static_cast<uint32_t>(m_iIndex), m_uiRevisionID);
        m_kWorldBound = pkChild->GetWorldBound();
    }
}

// Shared body of UpdateSelected and UpdateRigid when the only-active flag is set. The caller's
// bRigid or the child's own rigid setting picks the rigid pass.
void NiSwitchNode::UpdateActiveSelected(float fTime, bool bRigid)
{
    m_fSavedTime = fTime;
    ++m_uiRevisionID;
    RunControllers(fTime, GetSelectiveUpdatePropertyControllers());
    UpdateWorldData();
    if (NiAVObject* pkChild = GetActiveChild())
    {
        // A child that does not want selective updates is left alone but still recorded as current
        // below, so culling will not update it for this revision.
        if (pkChild->GetSelectiveUpdate())
        {
            if (bRigid || pkChild->GetSelectiveUpdateRigid())
                pkChild->UpdateRigid(fTime);
            else
                pkChild->UpdateSelected(fTime);
        }
        m_kChildRevisionIDs.SetAtGrow(static_cast<uint32_t>(m_iIndex), m_uiRevisionID);
        m_kWorldBound = pkChild->GetWorldBound();
    }
}

void NiSwitchNode::UpdateSelected(float fTime)
{
    if (GetUpdateOnlyActiveChild())
        UpdateActiveSelected(fTime, false);
    else
        NiNode::UpdateSelected(fTime);
}

void NiSwitchNode::UpdateRigid(float fTime)
{
    if (GetUpdateOnlyActiveChild())
        UpdateActiveSelected(fTime, true);
    else
        NiNode::UpdateRigid(fTime);
}

void NiSwitchNode::UpdateWorldBound()
{
    if (!GetUpdateOnlyActiveChild())
    {
        NiNode::UpdateWorldBound();
        return;
    }
    // The node is as large as its active child. With none, the radius becomes 0 and the centre
    // keeps its old value.
    if (NiAVObject* pkChild = GetActiveChild())
        m_kWorldBound = pkChild->GetWorldBound();
    else
        m_kWorldBound.m_fRadius = 0.0f;
}

void NiSwitchNode::OnVisible(NiCamera& kCamera)
{
    NiAVObject* pkChild = GetActiveChild();
    if (!pkChild)
        return;
    // A child selected since the last update may be stale, so it catches up here before its bound
    // is used for culling.
    UpdateChildIfStale(static_cast<uint32_t>(m_iIndex));
    pkChild->Cull(kCamera);
}

// ---- streaming -----------------------------------------------------------------------------

void NiSwitchNode::LoadBinary(NifStream& kStream)
{
    NiNode::LoadBinary(kStream);
    if (kStream.GetFileVersion() >= kVersion10_0_1_2)
        kStream.ReadValue(m_usSwitchFlags);
    else
        m_usSwitchFlags = static_cast<uint16_t>(kStream.GetLegacyAVObjectFlags() >> 8);
    kStream.ReadValue(m_iIndex);
}

void NiSwitchNode::LinkObject(NifStream& kStream)
{
    NiNode::LinkObject(kStream);
}

bool NiSwitchNode::RegisterStreamables(NifStream& kStream)
{
    return NiNode::RegisterStreamables(kStream);
}

void NiSwitchNode::SaveBinary(NifStream& kStream)
{
    NiNode::SaveBinary(kStream);
    kStream.WriteValue(m_usSwitchFlags);
    kStream.WriteValue(m_iIndex);
}

// ---- cloning, equality, viewer -------------------------------------------------------------

NiObject* NiSwitchNode::CreateClone(CloningProcess& kCloning)
{
    NiSwitchNode* pkClone = new NiSwitchNode;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiSwitchNode::CopyMembers(NiSwitchNode* pkDest, CloningProcess& kCloning)
{
    NiNode::CopyMembers(pkDest, kCloning);
    // Flags and selection are copied here, but the revision records are not, as they describe this
    // node's own passes.
    pkDest->m_usSwitchFlags = m_usSwitchFlags;
    pkDest->m_iIndex = m_iIndex;
}

bool NiSwitchNode::IsEqual(NiObject* pkObject)
{
    if (!NiNode::IsEqual(pkObject))
        return false;
    NiSwitchNode* pkOther = static_cast<NiSwitchNode*>(pkObject);
    // Compares the only-active setting instead of the whole flags word, so a difference in other
    // bits does not count.
    return GetUpdateOnlyActiveChild() == pkOther->GetUpdateOnlyActiveChild() &&
           m_iIndex == pkOther->m_iIndex;
}

void NiSwitchNode::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiNode::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiSwitchNode::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerInt("m_iIndex", m_iIndex));
    pkStrings->Add(FormatViewerBool("m_bUpdateOnlyActive", GetUpdateOnlyActiveChild()));
}
