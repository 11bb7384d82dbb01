#pragma once
// A particle system whose particles are scene objects: its NiMeshPSysData holds a node with one
// object per particle, which the mesh update modifier places and animates. The system's world
// transform is handed to that node, and its world bound is the node's.
#include "engine/particle/NiParticleSystem.h"

class NiMeshPSysData;
class NiNode;

class NiMeshParticleSystem : public NiParticleSystem
{
    NiDeclareRTTI NiDeclareStream

        public : NiMeshParticleSystem();
    NiMeshParticleSystem(NiMeshPSysData* pkData, bool bWorldSpace);
    // Builds its NiMeshPSysData from the arrays (taken over) and the pool settings.
    NiMeshParticleSystem(uint16_t usCapacity, NiPoint3* pkPositions, NiColorA* pkColors,
                         Quaternion* pkRotations, NiPSysParticleRecord* pkRecords,
                         uint32_t uiPoolCount, uint32_t uiDefaultPoolSize, bool bFillPoolsOnLoad,
                         bool bWorldSpace);
    ~NiMeshParticleSystem() override;

    NiMeshPSysData* GetMeshPSysData() const;

    void SetSelectiveUpdateFlags(bool& bSelectiveUpdate, bool bSelectiveUpdateTransforms,
                                 bool& bRigid) override;
    // Controllers first (the update controller last, after the world transform), then the
    // world bound.
    void Update(float fTime, bool bUpdateControllers = true) override;
    void UpdatePropertiesDownward(RenderPropertyState* pkState) override;
    void UpdateEffectsDownward(DynamicEffectSet* pkEffects) override;
    void UpdateWorldData() override;
    void UpdateWorldBound() override;
    void OnVisible(NiCamera& kCamera) override;
    void PurgeRendererData(NiRenderer* pkRenderer) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    NiNode* GetParticleMeshes() const;
};

typedef NiPointer<NiMeshParticleSystem> NiMeshParticleSystemPtr;
