/*
 * Declares a light whose three factors are plain stored values: nothing here evaluates them. The
 * setters neither check the range nor raise the revision, which happens in UpdateWorldData.
 */
#pragma once
// Light from a point, weakened with distance by constant, linear and quadratic attenuation.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiLight.h"

class NiPointLight : public NiLight
{
    NiDeclareRTTI NiDeclareStream

        public : NiPointLight();

    uint32_t GetEffectType() const override { return POINT_LIGHT; }

    void SetConstantAttenuation(float fValue) { m_fAtten0 = fValue; }
    float GetConstantAttenuation() const { return m_fAtten0; }
    void SetLinearAttenuation(float fValue) { m_fAtten1 = fValue; }
    float GetLinearAttenuation() const { return m_fAtten1; }
    void SetQuadraticAttenuation(float fValue) { m_fAtten2 = fValue; }
    float GetQuadraticAttenuation() const { return m_fAtten2; }

    // The base update, then the revision.
    void UpdateWorldData() override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    // Takes the concrete type because it writes the private factors of the destination directly.
    void CopyMembers(NiPointLight* pkDest, CloningProcess& kCloning);

private:
    // By default only the linear factor is set, with the constant and quadratic ones at 0.
    float m_fAtten0 = 0.0f;
    float m_fAtten1 = 1.0f;
    float m_fAtten2 = 0.0f;
};

typedef NiPointer<NiPointLight> NiPointLightPtr;
