#pragma once
// The interior object of the scene graph: children in indexed slots (which may be empty) and
// the dynamic effects attached here. Every pass recurses into the children in index order,
// skipping empty slots; the node's world bound is the merge of its children's.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiAVObject.h"
#include "engine/main/NiTArray.h"

class NiDynamicEffect;

class NiNode : public NiAVObject
{
    NiDeclareRTTI NiDeclareStream

        public : typedef NiTPointerList<NiDynamicEffect*>
                     EffectList;

    // The child array starts with that many slots and grows one slot at a time.
    explicit NiNode(uint32_t uiNumChildren = 0);
    // The create function of the old class name "NiCollisionSwitch": a node that converts the
    // old flags of its block as such a switch.
    static NiObject* CreateCollisionSwitch();
    // Detaches every effect and every child.
    ~NiNode() override;

    // ---- children (virtual, in slot order) -----------------------------------------------
    // Takes the child from its current parent. With bFirstAvailable the lowest empty slot
    // below the used size is taken, else (or when there is none) the slot at the used size.
    virtual void AttachChild(NiAVObject* pkChild, bool bFirstAvailable = false);
    // Clears the first slot holding the child; null when it is not a child.
    virtual NiAVObjectPtr DetachChild(NiAVObject* pkChild);
    virtual NiAVObjectPtr DetachChildAt(uint32_t uiIndex);
    // Puts the child into the slot and returns the child that stood there.
    virtual NiAVObjectPtr SetAt(uint32_t uiIndex, NiAVObject* pkChild);
    // The node's bound, then the parent's, up to the root.
    virtual void UpdateUpwardPass();

    // The used size: highest used slot + 1.
    uint32_t GetChildCount() const { return m_kChildren.GetSize(); }
    // Null for an empty slot and for an index at or above the used size.
    NiAVObject* GetChildAt(uint32_t uiIndex) const
    {
        return uiIndex < m_kChildren.GetSize()
                   ? static_cast<NiAVObject*>(m_kChildren.GetAt(uiIndex))
                   : nullptr;
    }
    uint32_t GetChildArraySize() const { return m_kChildren.GetAllocatedSize(); }

    // ---- effects -------------------------------------------------------------------------
    // Prepends the effect unless present and has it list this node as affected.
    void AttachEffect(NiDynamicEffect* pkEffect);
    void DetachEffect(NiDynamicEffect* pkEffect);
    void DetachAllEffects();
    const EffectList& GetEffectList() const { return m_kEffectList; }

    // ---- bounds --------------------------------------------------------------------------
    // The world bound in the node's own space, as UpdateLocalBound left it.
    const BoundingSphere& GetLocalBound() const { return m_kLocalBound; }

    // ---- the walk from the root (UpdateProperties / UpdateEffects of a descendant) -------
    // The state that the ancestors and this node give their subtree: a fresh default state
    // at the root, with each node's properties stored into it on the way down.
    NiPointer<RenderPropertyState> AccumulateProperties();
    // The same for dynamic effects; null when no effect reaches this node.
    NiPointer<DynamicEffectSet> AccumulateEffects();

    // ---- overrides -----------------------------------------------------------------------
    void UpdateControllers(float fTime) override;
    void UpdateLocalBound() override;
    void ApplyTransform(const Matrix33& kRotate, const NiPoint3& kTranslate,
                        bool bOnContents) override;
    NiAVObject* GetObjectByName(const char* pcName) override;
    void SetSelectiveUpdateFlags(bool& bSelectiveUpdate, bool bSelectiveUpdateTransforms,
                                 bool& bRigid) override;
    void Update(float fTime, bool bUpdateControllers = true) override;
    void UpdateSelected(float fTime) override;
    void UpdateRigid(float fTime) override;
    void UpdatePropertiesDownward(RenderPropertyState* pkState) override;
    void UpdateEffectsDownward(DynamicEffectSet* pkEffects) override;
    void UpdateWorldBound() override;
    void OnVisible(NiCamera& kCamera) override;
    void PurgeRendererData(NiRenderer* pkRenderer) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiNode* pkDest, CloningProcess& kCloning);
    // Merges the child's bound into the node's (a zero-radius bound is skipped).
    void MergeChildBound(const NiAVObject* pkChild);
    // Applies the node's effects to the incoming set (copying it first when it must change).
    NiPointer<DynamicEffectSet> ApplyEffects(DynamicEffectSet* pkIncoming, bool bCopy);
    // Whether pkObject is this node or one of its ancestors.
    bool IsSelfOrAncestor(const NiAVObject* pkObject) const;

    NiTObjectArray<NiAVObject> m_kChildren;
    EffectList m_kEffectList;
    BoundingSphere m_kLocalBound;
};

typedef NiPointer<NiNode> NiNodePtr;
