/*
 * Packs the fog switch and the fog function into one 16-bit word and keeps depth and colour beside
 * it. The single setters change their own bits and leave the others alone, while SetFlags replaces
 * the whole word.
 */
#pragma once
// Fog: flags (bit 0 fog on, bits 1-2 fog function), fog depth and fog colour.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiProperty.h"

class NiFogProperty : public NiProperty
{
    NiDeclareRTTI NiDeclareStream

        public : enum FogFunction : uint16_t {
            FOG_Z_LINEAR = 0,
            FOG_RANGE_SQ = 1,
            FOG_VERTEX_ALPHA = 2,
            FOG_MAX_FUNCTIONS
        };

    static constexpr uint16_t FOG_MASK = 0x0001;
    // Mask and position describe the same field and must change together: FOG_VERTEX_ALPHA (2)
    // shifted by 1 gives 0x0004, or 0x0005 with fog on.
    static constexpr uint16_t FOG_FUNC_MASK = 0x0006;
    static constexpr uint16_t FOG_FUNC_POS = 1;

    NiFogProperty();

    uint32_t GetType() const override { return FOG; }
    static NiFogProperty* GetDefault();

    uint16_t GetFlags() const { return m_usFlags; }
    void SetFlags(uint16_t usFlags) { m_usFlags = usFlags; }
    void SetFog(bool bOn) { m_usFlags = SetBit(m_usFlags, bOn, FOG_MASK); }
    bool GetFog() const { return GetBit(m_usFlags, FOG_MASK); }
    void SetFogFunction(FogFunction eFunction)
    {
        m_usFlags = SetField(m_usFlags, eFunction, FOG_FUNC_MASK, FOG_FUNC_POS);
    }
    FogFunction GetFogFunction() const
    {
        return static_cast<FogFunction>(GetField(m_usFlags, FOG_FUNC_MASK, FOG_FUNC_POS));
    }
    void SetDepth(float fDepth) { m_fDepth = fDepth; }
    float GetDepth() const { return m_fDepth; }
    void SetFogColor(const NiColor& kColor) { m_kColor = kColor; }
    const NiColor& GetFogColor() const { return m_kColor; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiFogProperty* pkDest, CloningProcess& kCloning);

private:
    // All bits clear means fog off with the function FOG_Z_LINEAR.
    uint16_t m_usFlags = 0;
    float m_fDepth = 1.0f;
    NiColor m_kColor;
};

typedef NiPointer<NiFogProperty> NiFogPropertyPtr;
