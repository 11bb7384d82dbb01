#pragma once
// A point light that shines in a cone along the first column of its world rotation.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiPointLight.h"

class NiSpotLight : public NiPointLight
{
    NiDeclareRTTI NiDeclareStream

        public : NiSpotLight();

    uint32_t GetEffectType() const override { return SPOT_LIGHT; }

    const NiPoint3& GetWorldDirection() const { return m_kWorldDir; }
    void SetSpotAngle(float fAngle) { m_fSpotAngle = fAngle; }
    float GetSpotAngle() const { return m_fSpotAngle; }
    void SetSpotExponent(float fExponent) { m_fSpotExponent = fExponent; }
    float GetSpotExponent() const { return m_fSpotExponent; }

    // The point light's update, then the world direction, then the revision once more.
    void UpdateWorldData() override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiSpotLight* pkDest, CloningProcess& kCloning);

private:
    NiPoint3 m_kWorldDir{1.0f, 0.0f, 0.0f};
    float m_fSpotAngle = 0.0f;
    float m_fSpotExponent = 1.0f;
};

typedef NiPointer<NiSpotLight> NiSpotLightPtr;
