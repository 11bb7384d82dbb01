/*
 * Implements the inner node of the scene graph, which holds child objects in indexed slots, some
 * possibly empty, and a list of dynamic effects. Both relations are two-way: a child points back
 * to its parent and an effect knows the nodes it affects, so attaching and detaching change both
 * sides. Updates run down the tree, with world transforms computed before the children and bounds
 * merged after them, while the accumulate functions and the upward pass climb through the parent.
 * Loading takes two steps, first reading link ids and then resolving them; cloning likewise copies
 * the children first and connects the effects in a later pass.
 */
#include "engine/main/NiNode.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/DynamicEffectSet.h"
#include "engine/main/NiDynamicEffect.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/main/RenderPropertyState.h"

#include <cstdio>

NiImplementRTTI(NiNode, NiAVObject);

NiObject* NiNode::CreateObject()
{
    return new NiNode(0);
}

NiObject* NiNode::CreateCollisionSwitch()
{
    NiNode* pkNode = new NiNode(0);
    pkNode->m_bReadAsCollisionSwitch = true;
    return pkNode;
}

namespace
{
// LinkObject compares the file version with this to choose the order in which effects enter the
// list.
constexpr uint32_t kVersion4_1_0_8 = NifStream::MakeVersion(4, 1, 0, 8);
}

NiNode::NiNode(uint32_t uiNumChildren) : m_kChildren(uiNumChildren, 1) {}

NiNode::~NiNode()
{
    // Each effect is told to drop this node, so none keeps a pointer to it after destruction.
    DetachAllEffects();
    for (uint32_t i = 0; i < m_kChildren.GetSize(); ++i)
    {
        NiAVObject* pkChild = m_kChildren.GetAt(i);
        // A child may outlive the node through another smart pointer, so its parent pointer is
        // cleared before the slots are released.
        if (pkChild)
            pkChild->SetParent(nullptr);
    }
    m_kChildren.RemoveAll();
}

// ---- children ------------------------------------------------------------------------------

void NiNode::AttachChild(NiAVObject* pkChild, bool bFirstAvailable)
{
    if (!pkChild)
        return;
    // Keeps the child alive while it leaves its old parent.
    NiAVObjectPtr spChild = pkChild;
    // A child has one parent at a time. If the old parent is this node, the child leaves its slot
    // and is added again, so it never occupies two. The caller must not pass this node or one of
    // its ancestors, as the walks up and down the tree would not end.
    if (NiNode* pkOldParent = pkChild->GetParent())
        pkOldParent->DetachChild(pkChild);
    pkChild->SetParent(this);
    if (bFirstAvailable)
        m_kChildren.AddFirstEmpty(spChild);
    else
        m_kChildren.Add(spChild);
}

NiAVObjectPtr NiNode::DetachChild(NiAVObject* pkChild)
{
    if (!pkChild)
        return nullptr;
    for (uint32_t i = 0; i < m_kChildren.GetSize(); ++i)
    {
        if (static_cast<NiAVObject*>(m_kChildren.GetAt(i)) == pkChild)
        {
            // The smart pointer takes over the reference from the slot. If the caller drops the
            // returned value and nobody else holds the child, it is destroyed.
            NiAVObjectPtr spChild = m_kChildren.RemoveAt(i);
            spChild->SetParent(nullptr);
            return spChild;
        }
    }
    return nullptr;
}

NiAVObjectPtr NiNode::DetachChildAt(uint32_t uiIndex)
{
    if (uiIndex >= m_kChildren.GetSize())
        return nullptr;
    // An empty slot and an index past the end both return null and change nothing.
    NiAVObject* pkChild = m_kChildren.GetAt(uiIndex);
    if (!pkChild)
        return nullptr;
    NiAVObjectPtr spChild = m_kChildren.RemoveAt(uiIndex);
    spChild->SetParent(nullptr);
    return spChild;
}

NiAVObjectPtr NiNode::SetAt(uint32_t uiIndex, NiAVObject* pkChild)
{
    // Holds the new child while DetachChild below takes it from its old parent, since the pointer
    // that call returns is discarded.
    NiAVObjectPtr spChild = pkChild;
    NiAVObjectPtr spPrevious;
    if (uiIndex < m_kChildren.GetSize())
    {
        spPrevious = m_kChildren.GetAt(uiIndex);
        // The old occupant loses its parent before the new child's parent is looked at. Putting a
        // child back into its own slot therefore finds no parent to detach from, and the child
        // simply gets this node again.
        if (spPrevious)
            spPrevious->SetParent(nullptr);
    }
    if (pkChild)
    {
        if (NiNode* pkOldParent = pkChild->GetParent())
            pkOldParent->DetachChild(pkChild);
        pkChild->SetParent(this);
    }
    // The size is read afresh, because the DetachChild call above may have worked on this same
    // array.
    if (uiIndex < m_kChildren.GetSize())
        m_kChildren.SetAt(uiIndex, spChild);
    else
        m_kChildren.SetAtGrow(uiIndex, spChild);
    return spPrevious;
}

void NiNode::UpdateUpwardPass()
{
    // The own bound comes first, because the parent merges it into its own on the next step up.
    UpdateWorldBound();
    if (m_pkParent)
        m_pkParent->UpdateUpwardPass();
}

bool NiNode::IsSelfOrAncestor(const NiAVObject* pkObject) const
{
    // Starts at the node itself, so a node counts as its own ancestor here; LinkObject relies on
    // this to refuse a node that lists itself as a child.
    for (const NiAVObject* pkNode = this; pkNode; pkNode = pkNode->GetParent())
    {
        if (pkNode == pkObject)
            return true;
    }
    return false;
}

// ---- effects -------------------------------------------------------------------------------

void NiNode::AttachEffect(NiDynamicEffect* pkEffect)
{
    if (!pkEffect || m_kEffectList.FindPos(pkEffect))
        return;
    // The search above keeps an effect from being listed twice. New effects go to the head, so the
    // latest one attached comes first.
    m_kEffectList.AddHead(pkEffect);
    pkEffect->AttachAffectedNode(this);
}

void NiNode::DetachEffect(NiDynamicEffect* pkEffect)
{
    NiTListIterator pos = pkEffect ? m_kEffectList.FindPos(pkEffect) : nullptr;
    // An effect that is not in the list is left alone, and its own record of affected nodes is not
    // touched.
    if (!pos)
        return;
    m_kEffectList.RemovePos(pos);
    pkEffect->DetachAffectedNode(this);
}

void NiNode::DetachAllEffects()
{
    while (!m_kEffectList.IsEmpty())
    {
        // The entry leaves the list before the effect is notified, so each turn shortens the list
        // and the loop ends even for null entries.
        NiDynamicEffect* pkEffect = m_kEffectList.RemoveHead();
        if (pkEffect)
            pkEffect->DetachAffectedNode(this);
    }
}

// ---- the walk from the root ----------------------------------------------------------------

RenderPropertyStatePtr NiNode::AccumulateProperties()
{
    // Recurses to the root, which starts an empty state; the local properties are then pushed on
    // the way back, root first and this node last.
    RenderPropertyStatePtr spState = m_pkParent ? m_pkParent->AccumulateProperties()
                                                : RenderPropertyStatePtr(new RenderPropertyState);
    return PushLocalProperties(spState, false);
}

DynamicEffectSetPtr NiNode::AccumulateEffects()
{
    DynamicEffectSetPtr spEffects;
    if (m_pkParent)
        spEffects = m_pkParent->AccumulateEffects();
    // The set can be extended in place, without a copy, because it was built for this walk alone.
    // It stays null while no node on the path has effects.
    return ApplyEffects(spEffects, false);
}

// Turns the set arriving from above into the one valid at this node. The incoming set itself is
// returned when nothing changes, so that whole subtrees can share it. With incoming effects 1 and
// 2, effect 2 not affecting this node and effect 3 in its own list, a copy is made, 2 is removed
// and 3 is added; the caller's set still holds 1 and 2.
DynamicEffectSetPtr NiNode::ApplyEffects(DynamicEffectSet* pkIncoming, bool bCopy)
{
    DynamicEffectSetPtr spResult = pkIncoming;
    bool bCopied = false;

    if (pkIncoming)
    {
        // Effects that list this node as unaffected stop here.
        pkIncoming->ForEachEffect(
            [&](NiDynamicEffect* pkEffect)
            {
                if (!pkEffect->IsUnaffectedNode(this))
                    return;
                // Copied at the first removal and at most once. Removing from the incoming set
                // would disturb the enumeration in progress and change the set for its other
                // users.
                if (!bCopied)
                {
                    spResult = pkIncoming->Copy();
                    bCopied = true;
                }
                spResult->Remove(pkEffect);
            });
    }

    if (!m_kEffectList.IsEmpty())
    {
        // With no incoming set a new one is started. An existing set is copied only if the caller
        // asked for it and the filter above has not done so already.
        if (!pkIncoming)
            spResult = new DynamicEffectSet;
        else if (!bCopied && bCopy)
            spResult = pkIncoming->Copy();
        for (NiTListIterator pos = m_kEffectList.GetHeadPos(); pos;)
            spResult->Add(m_kEffectList.GetNext(pos));
    }
    return spResult;
}

// ---- passes --------------------------------------------------------------------------------

void NiNode::MergeChildBound(const NiAVObject* pkChild)
{
    const BoundingSphere& kChildBound = pkChild->GetWorldBound();
    // Radius 0 marks an empty bound. The first non-empty child replaces the node's bound instead
    // of merging with it, because the callers reset only the radius and the old centre is still
    // there.
    if (kChildBound.m_fRadius == 0.0f)
        return;
    if (m_kWorldBound.m_fRadius == 0.0f)
        m_kWorldBound = kChildBound;
    else
        m_kWorldBound.Merge(kChildBound);
}

void NiNode::UpdateControllers(float fTime)
{
    // Runs controllers only; world transforms and bounds stay as they are until one of the update
    // passes.
    RunControllers(fTime, true);
    for (uint32_t i = 0; i < m_kChildren.GetSize(); ++i)
    {
        if (NiAVObject* pkChild = m_kChildren.GetAt(i))
            pkChild->UpdateControllers(fTime);
    }
}

void NiNode::UpdateLocalBound()
{
    for (uint32_t i = 0; i < m_kChildren.GetSize(); ++i)
    {
        if (NiAVObject* pkChild = m_kChildren.GetAt(i))
            pkChild->UpdateLocalBound();
    }
    // Takes the current world bound back into the node's own space, so world transforms and bounds
    // must be up to date before this call. UpdateRigid later does the reverse with the new world
    // transform.
    m_kLocalBound = m_kWorldBound.Transformed(m_kWorld.Invert());
}

// Applies a rotation and translation to the contents and leaves the node's own transform
// unchanged. With bOnContents false the children get the values as given; with true they are first
// converted from the parent's space into this node's space.
void NiNode::ApplyTransform(const Matrix33& kRotate, const NiPoint3& kTranslate, bool bOnContents)
{
    if (!bOnContents)
    {
        for (uint32_t i = 0; i < m_kChildren.GetSize(); ++i)
        {
            if (NiAVObject* pkChild = m_kChildren.GetAt(i))
                pkChild->ApplyTransform(kRotate, kTranslate, true);
        }
        return;
    }

    const Matrix33& kL = m_kLocal.m_Rotate;
    const NiPoint3& kT = m_kLocal.m_Translate;
    // Solves for the child-space motion that looks like the requested one from outside, with the
    // transpose serving as inverse of the rotation. Without rotation, a shift of 4 under scale 2
    // becomes a shift of 2 for the children. The scale must not be 0.
    const Matrix33 kRotateContents = kL.TransposeTimes(kRotate * kL);
    const NiPoint3 kTranslateContents =
        kL.Transpose() * (kRotate * kT + kTranslate - kT) / m_kLocal.m_fScale;
    for (uint32_t i = 0; i < m_kChildren.GetSize(); ++i)
    {
        if (NiAVObject* pkChild = m_kChildren.GetAt(i))
            pkChild->ApplyTransform(kRotateContents, kTranslateContents, true);
    }
}

NiAVObject* NiNode::GetObjectByName(const char* pcName)
{
    // The node itself is tested before its children, and those depth first in slot order, so with
    // duplicate names the first in that order wins.
    if (NiAVObject* pkFound = NiAVObject::GetObjectByName(pcName))
        return pkFound;
    if (!pcName)
        return nullptr;
    for (uint32_t i = 0; i < m_kChildren.GetSize(); ++i)
    {
        NiAVObject* pkChild = m_kChildren.GetAt(i);
        if (!pkChild)
            continue;
        if (NiAVObject* pkFound = pkChild->GetObjectByName(pcName))
            return pkFound;
    }
    return nullptr;
}

// Works out which selective update pass each node needs. The transform flag travels down, because
// a moving node moves everything beneath it; the selective and rigid results travel up through the
// two reference parameters.
void NiNode::SetSelectiveUpdateFlags(bool& bSelectiveUpdate, bool bSelectiveUpdateTransforms,
                                     bool& bRigid)
{
    const bool bTransformController = HasTransformController();
    const bool bTransforms = bSelectiveUpdateTransforms || bTransformController;
    bSelectiveUpdate = bTransforms;
    bRigid = true;

    for (uint32_t i = 0; i < m_kChildren.GetSize(); ++i)
    {
        NiAVObject* pkChild = m_kChildren.GetAt(i);
        if (!pkChild)
            continue;
        bool bChildSelective = false;
        bool bChildRigid = true;
        pkChild->SetSelectiveUpdateFlags(bChildSelective, bTransforms, bChildRigid);
        // One child that needs updating is enough to make this node selective, otherwise the pass
        // would never reach that child.
        if (bChildSelective)
            bSelectiveUpdate = true;
        if (!bChildRigid)
            bRigid = false;
    }

    const bool bPropertyControllers = HasPropertyControllers();
    if (bPropertyControllers || GetControllers())
    {
        bSelectiveUpdate = true;
        SetSelectiveUpdate(true);
    }
    else
    {
        SetSelectiveUpdate(bSelectiveUpdate);
    }
    SetSelectiveUpdateTransforms(bTransforms);
    SetSelectiveUpdatePropertyControllers(bPropertyControllers);
    // Stored before the parameter is changed below. A node with a transform controller over a
    // still subtree is itself rigid, as its contents keep their relative places, but it moves
    // within its parent, whose bound must then be merged anew.
    SetSelectiveUpdateRigid(bRigid);

    // The node itself may still be updated rigidly; its parent may not.
    if (bTransformController)
        bRigid = false;
}

void NiNode::Update(float fTime, bool bUpdateControllers)
{
    if (bUpdateControllers)
        RunControllers(fTime, true);
    // Must precede the loop, since the children build their world transforms on this one.
    UpdateWorldData();
    m_kWorldBound.m_fRadius = 0.0f;
    for (uint32_t i = 0; i < m_kChildren.GetSize(); ++i)
    {
        NiAVObject* pkChild = m_kChildren.GetAt(i);
        if (!pkChild)
            continue;
        pkChild->Update(fTime, bUpdateControllers);
        MergeChildBound(pkChild);
    }
}

void NiNode::UpdateSelected(float fTime)
{
    RunControllers(fTime, GetSelectiveUpdatePropertyControllers());
    if (GetSelectiveUpdateTransforms())
        UpdateWorldData();
    // The bound is rebuilt from nothing, so children that are not updated must still be merged
    // below with the bound they already have.
    m_kWorldBound.m_fRadius = 0.0f;
    for (uint32_t i = 0; i < m_kChildren.GetSize(); ++i)
    {
        NiAVObject* pkChild = m_kChildren.GetAt(i);
        if (!pkChild)
            continue;
        if (pkChild->GetSelectiveUpdate())
        {
            if (pkChild->GetSelectiveUpdateRigid())
                pkChild->UpdateRigid(fTime);
            else
                pkChild->UpdateSelected(fTime);
        }
        MergeChildBound(pkChild);
    }
}

void NiNode::UpdateRigid(float fTime)
{
    RunControllers(fTime, GetSelectiveUpdatePropertyControllers());
    if (GetSelectiveUpdateTransforms())
    {
        UpdateWorldData();
        // Moves the stored local bound along instead of merging the children, which is valid while
        // nothing inside moves relative to the node. UpdateLocalBound must have filled it
        // beforehand.
        m_kWorldBound = m_kLocalBound.Transformed(m_kWorld);
    }
    for (uint32_t i = 0; i < m_kChildren.GetSize(); ++i)
    {
        NiAVObject* pkChild = m_kChildren.GetAt(i);
        if (pkChild && pkChild->GetSelectiveUpdate())
            pkChild->UpdateRigid(fTime);
    }
}

void NiNode::UpdatePropertiesDownward(RenderPropertyState* pkState)
{
    RenderPropertyStatePtr spState = PushLocalProperties(pkState, true);
    for (uint32_t i = 0; i < m_kChildren.GetSize(); ++i)
    {
        if (NiAVObject* pkChild = m_kChildren.GetAt(i))
            pkChild->UpdatePropertiesDownward(spState);
    }
}

void NiNode::UpdateEffectsDownward(DynamicEffectSet* pkEffects)
{
    // Asks for a copy because the caller passes the same set to this node's siblings, and effects
    // added in place would reach them too.
    DynamicEffectSetPtr spEffects = ApplyEffects(pkEffects, true);
    for (uint32_t i = 0; i < m_kChildren.GetSize(); ++i)
    {
        if (NiAVObject* pkChild = m_kChildren.GetAt(i))
            pkChild->UpdateEffectsDownward(spEffects);
    }
}

void NiNode::UpdateWorldBound()
{
    // Uses the bounds the children currently store and does not descend, so they must have been
    // updated first.
    m_kWorldBound.m_fRadius = 0.0f;
    for (uint32_t i = 0; i < m_kChildren.GetSize(); ++i)
    {
        if (NiAVObject* pkChild = m_kChildren.GetAt(i))
            MergeChildBound(pkChild);
    }
}

void NiNode::OnVisible(NiCamera& kCamera)
{
    // A radius of 0 means no child contributed any extent, so the subtree is not culled at all.
    if (m_kWorldBound.m_fRadius == 0.0f)
        return;
    for (uint32_t i = 0; i < m_kChildren.GetSize(); ++i)
    {
        if (NiAVObject* pkChild = m_kChildren.GetAt(i))
            pkChild->Cull(kCamera);
    }
}

void NiNode::PurgeRendererData(NiRenderer* pkRenderer)
{
    NiAVObject::PurgeRendererData(pkRenderer);
    if (pkRenderer)
    {
        for (NiTListIterator pos = m_kEffectList.GetHeadPos(); pos;)
            pkRenderer->PurgeEffect(m_kEffectList.GetNext(pos));
    }
    for (uint32_t i = 0; i < m_kChildren.GetSize(); ++i)
    {
        if (NiAVObject* pkChild = m_kChildren.GetAt(i))
            pkChild->PurgeRendererData(pkRenderer);
    }
}

// ---- streaming -----------------------------------------------------------------------------

void NiNode::LoadBinary(NifStream& kStream)
{
    NiAVObject::LoadBinary(kStream);
    // Only ids are read here, as the objects they name may not exist yet. LinkObject uses them up
    // in the same order: base links, children, effects.
    kStream.ReadLinkIDList(); // children
    kStream.ReadLinkIDList(); // effects
}

void NiNode::LinkObject(NifStream& kStream)
{
    NiAVObject::LinkObject(kStream);

    const uint32_t uiChildCount = kStream.NextLinkCount();
    if (uiChildCount != 0)
        m_kChildren.SetSize(uiChildCount);
    for (uint32_t i = 0; i < uiChildCount; ++i)
    {
        NiAVObject* pkChild =
            static_cast<NiAVObject*>(kStream.ResolveNextLink(&NiAVObject::ms_RTTI));
        // An unresolved link leaves its slot empty, so the children after it keep their indices.
        if (!pkChild)
            continue;
        if (IsSelfOrAncestor(pkChild))
        {
            kStream.ReportBadData("a node is its own descendant");
            continue;
        }
        // SetAt keeps the slot number from the file. A child already listed under another node is
        // moved here, so the last one to link it becomes its parent.
        SetAt(i, pkChild);
    }

    const bool bAppend = kStream.GetFileVersion() < kVersion4_1_0_8;
    const uint32_t uiEffectCount = kStream.NextLinkCount();
    for (uint32_t i = 0; i < uiEffectCount; ++i)
    {
        NiDynamicEffect* pkEffect =
            static_cast<NiDynamicEffect*>(kStream.ResolveNextLink(&NiDynamicEffect::ms_RTTI));
        if (!pkEffect || m_kEffectList.FindPos(pkEffect))
            continue;
        if (bAppend)
            m_kEffectList.AddTail(pkEffect);
        else
            m_kEffectList.AddHead(pkEffect);
        pkEffect->AttachAffectedNode(this);
    }
}

bool NiNode::RegisterStreamables(NifStream& kStream)
{
    // A false result from the base ends the walk before children and effects. What those return
    // themselves does not affect this node's result.
    if (!NiAVObject::RegisterStreamables(kStream))
        return false;
    for (uint32_t i = 0; i < m_kChildren.GetSize(); ++i)
    {
        if (NiAVObject* pkChild = m_kChildren.GetAt(i))
            pkChild->RegisterStreamables(kStream);
    }
    for (NiTListIterator pos = m_kEffectList.GetHeadPos(); pos;)
    {
        if (NiDynamicEffect* pkEffect = m_kEffectList.GetNext(pos))
            pkEffect->RegisterStreamables(kStream);
    }
    return true;
}

void NiNode::SaveBinary(NifStream& kStream)
{
    NiAVObject::SaveBinary(kStream);
    // The count includes empty slots, and a null is saved for each of them, so positions survive a
    // round trip.
    kStream.WriteValue(m_kChildren.GetSize());
    for (uint32_t i = 0; i < m_kChildren.GetSize(); ++i)
        kStream.SaveLinkID(m_kChildren.GetAt(i));
    // Last to first, so that prepending on reading restores the order.
    kStream.WriteValue(m_kEffectList.GetSize());
    for (NiTListIterator pos = m_kEffectList.GetTailPos(); pos;)
        kStream.SaveLinkID(m_kEffectList.GetPrev(pos));
}

// ---- cloning, equality, viewer -------------------------------------------------------------

NiObject* NiNode::CreateClone(CloningProcess& kCloning)
{
    // Gives the clone as many slots as the source, so each cloned child lands at its old index.
    NiNode* pkClone = new NiNode(m_kChildren.GetSize());
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiNode::CopyMembers(NiNode* pkDest, CloningProcess& kCloning)
{
    NiAVObject::CopyMembers(pkDest, kCloning);
    for (uint32_t i = 0; i < m_kChildren.GetSize(); ++i)
    {
        // Children are cloned deeply, each under its new parent. Effects are left to ProcessClone,
        // because an effect's own clone may not have been made at this point.
        if (NiAVObject* pkChild = m_kChildren.GetAt(i))
            pkDest->SetAt(i, static_cast<NiAVObject*>(pkChild->CreateClone(kCloning)));
    }
}

void NiNode::ProcessClone(CloningProcess& kCloning)
{
    NiAVObject::ProcessClone(kCloning);

    NiObject* pkCloneObject = nullptr;
    kCloning.GetCloneMap().GetAt(this, pkCloneObject);
    NiNode* pkClone = NiDynamicCast(NiNode, pkCloneObject);
    if (pkClone)
    {
        for (NiTListIterator pos = m_kEffectList.GetHeadPos(); pos;)
        {
            NiDynamicEffect* pkEffect = m_kEffectList.GetNext(pos);
            NiObject* pkEffectClone = nullptr;
            // An effect that was cloned too is replaced by its clone; any other effect is shared
            // and from then on affects both the source and the cloned node.
            if (kCloning.GetCloneMap().GetAt(pkEffect, pkEffectClone))
                pkClone->AttachEffect(static_cast<NiDynamicEffect*>(pkEffectClone));
            else
                pkClone->AttachEffect(pkEffect);
        }
    }

    for (uint32_t i = 0; i < m_kChildren.GetSize(); ++i)
    {
        if (NiAVObject* pkChild = m_kChildren.GetAt(i))
            pkChild->ProcessClone(kCloning);
    }
}

bool NiNode::IsEqual(NiObject* pkObject)
{
    if (!NiAVObject::IsEqual(pkObject))
        return false;
    NiNode* pkOther = static_cast<NiNode*>(pkObject);

    if (m_kChildren.GetSize() != pkOther->m_kChildren.GetSize())
        return false;
    for (uint32_t i = 0; i < m_kChildren.GetSize(); ++i)
    {
        NiAVObject* pkA = m_kChildren.GetAt(i);
        NiAVObject* pkB = pkOther->m_kChildren.GetAt(i);
        // Empty slots must match in position, so the same children in different slots do not count
        // as equal.
        if ((pkA == nullptr) != (pkB == nullptr))
            return false;
        if (pkA && !pkA->IsEqual(pkB))
            return false;
    }

    if (m_kEffectList.GetSize() != pkOther->m_kEffectList.GetSize())
        return false;
    // Both lists are stepped together. The size check above guarantees that this position lasts as
    // long as the other.
    NiTListIterator posOther = pkOther->m_kEffectList.GetHeadPos();
    for (NiTListIterator pos = m_kEffectList.GetHeadPos(); pos;)
    {
        NiDynamicEffect* pkA = m_kEffectList.GetNext(pos);
        NiDynamicEffect* pkB = pkOther->m_kEffectList.GetNext(posOther);
        if ((pkA == nullptr) != (pkB == nullptr))
            return false;
        if (pkA && !pkA->IsEqual(pkB))
            return false;
    }
    return true;
}

void NiNode::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiAVObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiNode::ms_RTTI.GetName()));
    // The value is derived from the bound with the same test that OnVisible uses; it is not a
    // stored flag.
    pkStrings->Add(FormatViewerBool("m_bVisual", m_kWorldBound.m_fRadius != 0.0f));
    uint32_t uiIndex = 0;
    for (NiTListIterator pos = m_kEffectList.GetHeadPos(); pos; ++uiIndex)
    {
        // The longest label, with a ten-digit index, needs 19 bytes including the terminator.
        char acLabel[32];
        std::snprintf(acLabel, sizeof(acLabel), "effect[%u]", uiIndex);
        pkStrings->Add(FormatViewerPointer(acLabel, m_kEffectList.GetNext(pos)));
    }
}
