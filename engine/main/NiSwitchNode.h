#pragma once
// A node that shows one child, picked by index (-1: none). With "update only active" set
// (switch flag bit 0, the default) the update passes visit only the active child; the other
// children catch up, through per-child update stamps, when they become active and are culled.
#include "engine/main/NiNode.h"

class NiSwitchNode : public NiNode
{
    NiDeclareRTTI NiDeclareStream

        public : static constexpr uint16_t UPDATE_ONLY_ACTIVE_MASK = 0x0001;

    NiSwitchNode();
    ~NiSwitchNode() override;

    uint16_t GetSwitchFlags() const { return m_usSwitchFlags; }
    void SetSwitchFlags(uint16_t usFlags) { m_usSwitchFlags = usFlags; }
    void UpdateOnlyActiveChild(bool bOn);
    bool GetUpdateOnlyActiveChild() const
    {
        return (m_usSwitchFlags & UPDATE_ONLY_ACTIVE_MASK) != 0;
    }

    // Stored without a check.
    void SetIndex(int32_t iIndex) { m_iIndex = iIndex; }
    int32_t GetIndex() const { return m_iIndex; }
    // The child the index names, or null.
    NiAVObject* GetActiveChild() const;

    uint32_t GetUpdateStamp() const { return m_uiRevisionID; }
    uint32_t GetChildUpdateStamp(uint32_t uiIndex) const
    {
        return m_kChildRevisionIDs.GetAt(uiIndex);
    }
    // A child whose stamp is not the node's gets Update with the last time and flag, and the
    // node's stamp.
    void UpdateChildIfStale(uint32_t uiIndex);

    void AttachChild(NiAVObject* pkChild, bool bFirstAvailable = false) override;
    NiAVObjectPtr DetachChild(NiAVObject* pkChild) override;
    NiAVObjectPtr DetachChildAt(uint32_t uiIndex) override;
    NiAVObjectPtr SetAt(uint32_t uiIndex, NiAVObject* pkChild) override;

    void UpdateControllers(float fTime) override;
    void UpdateLocalBound() override;
    void Update(float fTime, bool bUpdateControllers = true) override;
    void UpdateSelected(float fTime) override;
    void UpdateRigid(float fTime) override;
    void UpdateWorldBound() override;
    void OnVisible(NiCamera& kCamera) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiSwitchNode* pkDest, CloningProcess& kCloning);
    // The selective and rigid passes of the active child.
    void UpdateActiveSelected(float fTime, bool bRigid);
    // The active index no longer naming a child becomes -1.
    void CheckIndexAfterDetach();

    uint16_t m_usSwitchFlags = UPDATE_ONLY_ACTIVE_MASK;
    int32_t m_iIndex = -1;
    float m_fSavedTime = 0.0f;
    uint32_t m_uiRevisionID = 1;
    NiTPrimitiveArray<uint32_t> m_kChildRevisionIDs;
    bool m_bUpdateControllers = true;
};

typedef NiPointer<NiSwitchNode> NiSwitchNodePtr;
