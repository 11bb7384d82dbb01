#pragma once
// Particles that place a child mesh at every particle (through the data's mesh node) instead
// of drawing the particles themselves.
#include "engine/main/NiParticles.h"

class NiParticleMeshesData;

class NiParticleMeshes : public NiParticles
{
    NiDeclareRTTI NiDeclareStream

        public : NiParticleMeshes();
    explicit NiParticleMeshes(NiParticleMeshesData* pkData);
    NiParticleMeshes(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal,
                     NiColorA* pkColor, Quaternion* pkRotations);
    ~NiParticleMeshes() override;

    NiParticleMeshesData* GetMeshesData() const;

    void Update(float fTime, bool bUpdateControllers = true) override;
    void UpdateSelected(float fTime) override;
    void UpdateRigid(float fTime) override;
    void SetSelectiveUpdateFlags(bool& bSelectiveUpdate, bool bSelectiveUpdateTransforms,
                                 bool& bRigid) override;
    void UpdatePropertiesDownward(RenderPropertyState* pkState) override;
    void UpdateEffectsDownward(DynamicEffectSet* pkEffects) override;
    void UpdateWorldData() override;
    void OnVisible(NiCamera& kCamera) override;
    void PurgeRendererData(NiRenderer* pkRenderer) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    float m_fLastTime = 0.0f;
    bool m_bUpdateControllers = true;
};

typedef NiPointer<NiParticleMeshes> NiParticleMeshesPtr;
