#pragma once
// A switch node whose active child a level-of-detail record picks from the camera each time
// the node is culled. A process-wide forced level (developer commands step it; -1 = off)
// overrides the record's choice.
#include "engine/main/NiSwitchNode.h"

class NiLODData;

class NiLODNode : public NiSwitchNode
{
    NiDeclareRTTI NiDeclareStream

        public : NiLODNode();
    ~NiLODNode() override;

    NiLODData* GetLODData() const;
    void SetLODData(NiLODData* pkData);
    void SetLODActive(bool bActive) { m_bLODActive = bActive; }
    bool GetLODActive() const { return m_bLODActive; }

    static int32_t GetGlobalLOD();
    static void SetGlobalLOD(int32_t iLevel);

    // Picks the index (stepping down to the nearest level that names a child), then culls as
    // a switch node.
    void OnVisible(NiCamera& kCamera) override;
    // The base update, then the record's world values.
    void UpdateWorldData() override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiLODNode* pkDest, CloningProcess& kCloning);

private:
    NiPointer<NiLODData> m_spLODData;
    bool m_bLODActive = true;
};

typedef NiPointer<NiLODNode> NiLODNodePtr;
