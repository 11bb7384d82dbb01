#pragma once
// One particle per active vertex of its NiParticlesData, drawn through the renderer's
// RenderParticles. Always volatile; receives only the lights of its effect state.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiGeometry.h"

class NiColorA;
class NiParticlesData;
class Quaternion;

class NiParticles : public NiGeometry
{
    NiDeclareRTTI NiDeclareStream

        public : explicit NiParticles(NiParticlesData* pkData);
    NiParticles(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal, NiColorA* pkColor,
                Quaternion* pkRotations);
    ~NiParticles() override;

    NiParticlesData* GetParticlesData() const;

    void RenderImmediate(NiRenderer* pkRenderer) override;
    void SetConsistencyFromControllers(bool bIgnoreRendererCaps) override;
    void UpdateEffectsDownward(DynamicEffectSet* pkEffects) override;
    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiParticles() = default;
};

typedef NiPointer<NiParticles> NiParticlesPtr;
