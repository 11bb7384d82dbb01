/*
 * Declares a property with a source mode and a lighting mode, held in fields of their own. The
 * flags word is separate from both: setting a mode does not change the flags, and setting the
 * flags does not change a mode.
 */
#pragma once
// Where vertex colours go (source) and which lighting terms apply. The flags word is carried
// only: streamed and copied, never compared.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiProperty.h"

class NiVertexColorProperty : public NiProperty
{
    NiDeclareRTTI NiDeclareStream

        public : enum SourceVertexMode : uint32_t {
            SOURCE_IGNORE = 0,
            SOURCE_EMISSIVE = 1,
            SOURCE_AMB_DIFF = 2,
            // Equals 3, the number of modes above; the viewer passes it along with the name table,
            // so new modes go before it.
            SOURCE_MAX
        };
    enum LightingMode : uint32_t
    {
        LIGHTING_E = 0,
        LIGHTING_E_A_D = 1,
        LIGHTING_MAX
    };
    // Handed to LoadFlags when the flags are read.
    static constexpr uint16_t LEGACY_MASK = 0x0007;

    NiVertexColorProperty();

    // The same type code that GetDefault looks up.
    uint32_t GetType() const override { return VERTEX_COLOR; }
    static NiVertexColorProperty* GetDefault();

    uint16_t GetFlags() const { return m_usFlags; }
    void SetFlags(uint16_t usFlags) { m_usFlags = usFlags; }
    void SetSourceMode(SourceVertexMode eMode) { m_eSource = eMode; }
    SourceVertexMode GetSourceMode() const { return m_eSource; }
    void SetLightingMode(LightingMode eMode) { m_eLighting = eMode; }
    LightingMode GetLightingMode() const { return m_eLighting; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiVertexColorProperty* pkDest, CloningProcess& kCloning);

private:
    uint16_t m_usFlags = 0;
    // A new property ignores the vertex colours and uses LIGHTING_E_A_D.
    SourceVertexMode m_eSource = SOURCE_IGNORE;
    LightingMode m_eLighting = LIGHTING_E_A_D;
};

typedef NiPointer<NiVertexColorProperty> NiVertexColorPropertyPtr;
