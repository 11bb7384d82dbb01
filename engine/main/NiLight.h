#pragma once
// The abstract base of the four lights: a dimmer and ambient, diffuse and specular colours,
// plus a word the renderer keeps its data in. A dying light has the current renderer forget
// that data.
#include "engine/main/NiColor.h"
#include "engine/main/NiDynamicEffect.h"

class NiLight : public NiDynamicEffect
{
    NiDeclareRTTI

        public : ~NiLight() override;

    void SetDimmer(float fDimmer) { m_fDimmer = fDimmer; }
    float GetDimmer() const { return m_fDimmer; }
    void SetAmbientColor(const NiColor& kColor) { m_kAmb = kColor; }
    const NiColor& GetAmbientColor() const { return m_kAmb; }
    void SetDiffuseColor(const NiColor& kColor) { m_kDiff = kColor; }
    const NiColor& GetDiffuseColor() const { return m_kDiff; }
    void SetSpecularColor(const NiColor& kColor) { m_kSpec = kColor; }
    const NiColor& GetSpecularColor() const { return m_kSpec; }

    void* GetRendererData() const { return m_pvRendererData; }
    void SetRendererData(void* pvData) { m_pvRendererData = pvData; }

    void LoadBinary(NifStream& kStream) override;
    void LinkObject(NifStream& kStream) override;
    bool RegisterStreamables(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) override;
    bool IsEqual(NiObject* pkObject) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiLight();
    void CopyMembers(NiLight* pkDest, CloningProcess& kCloning);

private:
    float m_fDimmer = 1.0f;
    NiColor m_kAmb{1.0f, 1.0f, 1.0f};
    NiColor m_kDiff{1.0f, 1.0f, 1.0f};
    NiColor m_kSpec{1.0f, 1.0f, 1.0f};
    void* m_pvRendererData = nullptr; // the renderer's; not copied by cloning
};

typedef NiPointer<NiLight> NiLightPtr;
