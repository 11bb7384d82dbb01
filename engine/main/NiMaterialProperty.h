#pragma once
// Material colours, shininess and alpha. Every setter raises the revision, so the renderer can
// tell a changed material from the one it cached; the renderer keeps its own data in the
// renderer-data word and is told when the material dies.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiProperty.h"

class NiMaterialProperty : public NiProperty
{
    NiDeclareRTTI NiDeclareStream

        public : NiMaterialProperty();
    // Has the current renderer forget its data for this material first.
    ~NiMaterialProperty() override;

    uint32_t GetType() const override { return MATERIAL; }
    static NiMaterialProperty* GetDefault();

    // A process-wide number of its own, taken at construction (the first material gets 2).
    uint32_t GetIndex() const { return m_uiIndex; }
    uint32_t GetRevisionID() const { return m_uiRevision; }

    void SetAmbientColor(const NiColor& kColor);
    const NiColor& GetAmbientColor() const { return m_kAmbient; }
    void SetDiffuseColor(const NiColor& kColor);
    const NiColor& GetDiffuseColor() const { return m_kDiffuse; }
    void SetSpecularColor(const NiColor& kColor);
    const NiColor& GetSpecularColor() const { return m_kSpecular; }
    void SetEmittance(const NiColor& kColor);
    const NiColor& GetEmittance() const { return m_kEmissive; }
    void SetShininess(float fShine);
    float GetShininess() const { return m_fShine; }
    void SetAlpha(float fAlpha);
    float GetAlpha() const { return m_fAlpha; }

    void* GetRendererData() const { return m_pvRendererData; }
    void SetRendererData(void* pvData) { m_pvRendererData = pvData; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiMaterialProperty* pkDest, CloningProcess& kCloning);

private:
    uint32_t m_uiIndex;
    NiColor m_kAmbient{0.5f, 0.5f, 0.5f};
    NiColor m_kDiffuse{0.5f, 0.5f, 0.5f};
    NiColor m_kSpecular;
    NiColor m_kEmissive;
    float m_fShine = 4.0f;
    float m_fAlpha = 1.0f;
    uint32_t m_uiRevision = 1;
    void* m_pvRendererData = nullptr; // owned by the renderer
};

typedef NiPointer<NiMaterialProperty> NiMaterialPropertyPtr;
