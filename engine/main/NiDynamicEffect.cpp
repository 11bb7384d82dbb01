/*
 * Maintains the two node lists of an effect and streams its state. The affected list is two-sided:
 * attaching or detaching a node here also updates the node's own effect list. The unaffected list
 * is one-sided, and it is the only one of the two that is saved. Its links are read as ids in
 * LoadBinary and become pointers in LinkObject, once the objects exist.
 */
#include "engine/main/NiDynamicEffect.h"

#include "engine/main/NiNode.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <atomic>
#include <cstdio>

NiImplementRTTI(NiDynamicEffect, NiAVObject);

namespace
{
// Atomic, so effects constructed on different threads still draw different numbers.
std::atomic<int32_t> s_iEffectCounter{0};

constexpr uint32_t kVersion4_1_0_0 = NifStream::MakeVersion(4, 1, 0, 0);
constexpr uint32_t kVersion10_0_1_14 = NifStream::MakeVersion(10, 0, 1, 14);
constexpr uint32_t kVersion10_1_0_102 = NifStream::MakeVersion(10, 1, 0, 102);

// Compares the length and the positions of null entries, not the nodes: {A, null} matches {B,
// null} but not {null, B}.
bool SameNullPattern(const NiDynamicEffect::NodeList& kA, const NiDynamicEffect::NodeList& kB)
{
    if (kA.GetSize() != kB.GetSize())
        return false;
    // The sizes are equal here, so the second position cannot run out before the first.
    NiTListIterator posB = kB.GetHeadPos();
    for (NiTListIterator posA = kA.GetHeadPos(); posA;)
    {
        if ((kA.GetNext(posA) == nullptr) != (kB.GetNext(posB) == nullptr))
            return false;
    }
    return true;
}
} // namespace

// fetch_add returns the value before the addition, so the first effect gets index 1.
NiDynamicEffect::NiDynamicEffect() : m_iIndex(s_iEffectCounter.fetch_add(1) + 1) {}

NiDynamicEffect::~NiDynamicEffect()
{
    // The nodes keep plain pointers to their effects: none may outlive the effect.
    DetachAllAffectedNodes();
    // Nodes are not told about this list, so there is nothing to undo on their side.
    m_kUnaffectedNodes.RemoveAll();
}

// ---- nodes ---------------------------------------------------------------------------------

void NiDynamicEffect::AttachAffectedNode(NiNode* pkNode)
{
    if (!pkNode || m_kAffectedNodes.FindPos(pkNode))
        return;
    // Listed before the node is called: should the node call back into this method, the check
    // above ends the recursion.
    m_kAffectedNodes.AddHead(pkNode);
    pkNode->AttachEffect(this);
}

void NiDynamicEffect::DetachAffectedNode(NiNode* pkNode)
{
    NiTListIterator pos = pkNode ? m_kAffectedNodes.FindPos(pkNode) : nullptr;
    if (!pos)
        return;
    // Removed before the node is told, so that a call back from the node finds nothing left to
    // detach.
    m_kAffectedNodes.RemovePos(pos);
    pkNode->DetachEffect(this);
}

void NiDynamicEffect::DetachAllAffectedNodes()
{
    while (!m_kAffectedNodes.IsEmpty())
    {
        // Taking the head off before the call shortens the list on every pass, so the loop ends
        // even if the node calls back.
        NiNode* pkNode = m_kAffectedNodes.RemoveHead();
        if (pkNode)
            pkNode->DetachEffect(this);
    }
}

void NiDynamicEffect::AttachUnaffectedNode(NiNode* pkNode)
{
    if (pkNode && !m_kUnaffectedNodes.FindPos(pkNode))
        m_kUnaffectedNodes.AddHead(pkNode);
}

void NiDynamicEffect::DetachUnaffectedNode(NiNode* pkNode)
{
    if (NiTListIterator pos = pkNode ? m_kUnaffectedNodes.FindPos(pkNode) : nullptr)
        m_kUnaffectedNodes.RemovePos(pos);
}

bool NiDynamicEffect::IsUnaffectedNode(const NiNode* pkNode) const
{
    // The cast only satisfies FindPos; the node is not changed.
    return pkNode && m_kUnaffectedNodes.FindPos(const_cast<NiNode*>(pkNode)) != nullptr;
}

// ---- streaming -----------------------------------------------------------------------------

void NiDynamicEffect::LoadBinary(NifStream& kStream)
{
    NiAVObject::LoadBinary(kStream);
    const uint32_t uiVersion = kStream.GetFileVersion();
    // Older files store no switch, and the effect keeps its initial value, on.
    if (uiVersion >= kVersion10_1_0_102)
        kStream.ReadBool(m_bOn);
    if (uiVersion < kVersion4_1_0_0)
    {
        // An old list of light pointers: read and dropped.
        uint32_t uiCount = 0;
        kStream.ReadCount(uiCount, sizeof(uint32_t));
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            uint32_t uiDropped = 0;
            kStream.ReadValue(uiDropped);
        }
    }
    if (uiVersion >= kVersion10_0_1_14)
        kStream.ReadLinkIDList();
}

void NiDynamicEffect::LinkObject(NifStream& kStream)
{
    NiAVObject::LinkObject(kStream);
    // Must be the same test as in LoadBinary. Links are resolved in the order they were read,
    // after those of the base, so a mismatch would shift every later link.
    if (kStream.GetFileVersion() >= kVersion10_0_1_14)
    {
        const uint32_t uiCount = kStream.NextLinkCount();
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            NiNode* pkNode = static_cast<NiNode*>(kStream.ResolveNextLink(&NiNode::ms_RTTI));
            // Null links and repeated nodes are skipped, which keeps each node at most once in the
            // list.
            if (pkNode && !m_kUnaffectedNodes.FindPos(pkNode))
                m_kUnaffectedNodes.AddHead(pkNode);
        }
    }
}

bool NiDynamicEffect::RegisterStreamables(NifStream& kStream)
{
    return NiAVObject::RegisterStreamables(kStream);
}

void NiDynamicEffect::SaveBinary(NifStream& kStream)
{
    NiAVObject::SaveBinary(kStream);
    kStream.WriteBool(m_bOn);
    // Last to first, so that prepending on reading restores the order.
    kStream.WriteValue(m_kUnaffectedNodes.GetSize());
    // A list A, B, C is written as C, B, A; LinkObject puts each at the head and arrives at A, B,
    // C again.
    for (NiTListIterator pos = m_kUnaffectedNodes.GetTailPos(); pos;)
        kStream.SaveLinkID(m_kUnaffectedNodes.GetPrev(pos));
}

// ---- cloning, equality, viewer -------------------------------------------------------------

void NiDynamicEffect::CopyMembers(NiDynamicEffect* pkDest, CloningProcess& kCloning)
{
    NiAVObject::CopyMembers(pkDest, kCloning);
    pkDest->m_bOn = m_bOn;
    pkDest->m_uiSpare = m_uiSpare;
    // The index and both node lists are not copied: the clone keeps the number from its own
    // construction and starts attached to no node.
    pkDest->m_uiRevision = m_uiRevision;
}

bool NiDynamicEffect::IsEqual(NiObject* pkObject)
{
    if (!NiAVObject::IsEqual(pkObject))
        return false;
    NiDynamicEffect* pkOther = static_cast<NiDynamicEffect*>(pkObject);
    return SameNullPattern(m_kAffectedNodes, pkOther->m_kAffectedNodes) &&
           SameNullPattern(m_kUnaffectedNodes, pkOther->m_kUnaffectedNodes);
}

void NiDynamicEffect::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiAVObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiDynamicEffect::ms_RTTI.GetName()));
    if (m_kAffectedNodes.IsEmpty())
        return;
    uint32_t uiIndex = 0;
    char acLabel[40];
    for (NiTListIterator pos = m_kAffectedNodes.GetHeadPos(); pos; ++uiIndex)
    {
        std::snprintf(acLabel, sizeof(acLabel), "affected node[%u]", uiIndex);
        pkStrings->Add(FormatViewerPointer(acLabel, m_kAffectedNodes.GetNext(pos)));
    }
    for (NiTListIterator pos = m_kUnaffectedNodes.GetHeadPos(); pos; ++uiIndex)
    {
        std::snprintf(acLabel, sizeof(acLabel), "unaffected node[%u]", uiIndex);
        pkStrings->Add(FormatViewerPointer(acLabel, m_kUnaffectedNodes.GetNext(pos)));
    }
}
