/*
 * Gathers hardware needs as three minimum and maximum pairs, a bit mask and a few plain values.
 * The Add methods for versions only ever widen a pair, so a range cannot be narrowed again except
 * by LoadBinary, which replaces every field. The platform setters and queries all work on the same
 * mask.
 */
#pragma once
// What one shader implementation (or, widened over them, a whole shader or library) needs of
// the hardware: pixel-shader, vertex-shader and user version ranges, platform bits, bones per
// partition, the binormal-tangent method and the software vertex-processing answers.
#include "engine/shaders/ShaderInfoBase.h"

#include <cstdint>

class ShaderRequirementsInfo : public ShaderInfoBase
{
public:
    // Platform bits.
    static constexpr uint32_t PLATFORM_DX8 = 0x1;
    static constexpr uint32_t PLATFORM_DX9 = 0x2;
    static constexpr uint32_t PLATFORM_XBOX = 0x4;

    ShaderRequirementsInfo() = default;
    ~ShaderRequirementsInfo() override;

    // Name and description, then the eleven fields as u32 (booleans 0 or 1).
    bool SaveBinary(BinaryStream& kStream) override;
    bool LoadBinary(BinaryStream& kStream) override;

    // Until a version has been added or loaded, the minimum getters return 0xFFFFFFFF and the
    // maximum getters 0, so a minimum above the maximum means an empty range.
    virtual uint32_t GetMinPixelShaderVersion() const { return m_uiMinPixelVersion; }
    virtual uint32_t GetMaxPixelShaderVersion() const { return m_uiMaxPixelVersion; }
    virtual uint32_t GetMinVertexShaderVersion() const { return m_uiMinVertexVersion; }
    virtual uint32_t GetMaxVertexShaderVersion() const { return m_uiMaxVertexVersion; }
    virtual uint32_t GetMinUserVersion() const { return m_uiMinUserVersion; }
    virtual uint32_t GetMaxUserVersion() const { return m_uiMaxUserVersion; }
    virtual uint32_t GetPlatformFlags() const { return m_uiPlatformFlags; }
    virtual bool IsDX8() const { return (m_uiPlatformFlags & PLATFORM_DX8) != 0; }
    virtual bool IsDX9() const { return (m_uiPlatformFlags & PLATFORM_DX9) != 0; }
    virtual bool IsXBOX() const { return (m_uiPlatformFlags & PLATFORM_XBOX) != 0; }
    // Widen the range so that it holds the version (unsigned comparison).
    virtual void AddPixelShaderVersion(uint32_t uiVersion);
    virtual void AddVertexShaderVersion(uint32_t uiVersion);
    virtual void AddUserVersion(uint32_t uiVersion);
    // The argument is a mask, so several platforms can be added or removed in one call; bits
    // outside it keep their state.
    virtual void AddPlatformFlags(uint32_t uiFlags) { m_uiPlatformFlags |= uiFlags; }
    virtual void RemovePlatformFlags(uint32_t uiFlags) { m_uiPlatformFlags &= ~uiFlags; }
    virtual void SetDX8(bool bSet) { SetPlatform(PLATFORM_DX8, bSet); }
    virtual void SetDX9(bool bSet) { SetPlatform(PLATFORM_DX9, bSet); }
    virtual void SetXBOX(bool bSet) { SetPlatform(PLATFORM_XBOX, bSet); }
    virtual void SetBonesPerPartition(uint32_t uiBones) { m_uiBonesPerPartition = uiBones; }
    virtual void SetBinormalTangentMethod(uint32_t uiMethod) { m_uiBinormalTangentMethod = uiMethod; }
    virtual void SetSoftwareVPFallback(bool bSet) { m_bSoftwareVPFallback = bSet; }
    virtual void SetSoftwareVPRequired(bool bSet) { m_bSoftwareVPRequired = bSet; }

    // These getters are not virtual, unlike the ones above, so a derived class cannot change what
    // callers holding a base pointer see.
    uint32_t GetBonesPerPartition() const { return m_uiBonesPerPartition; }
    uint32_t GetBinormalTangentMethod() const { return m_uiBinormalTangentMethod; }
    bool GetSoftwareVPFallback() const { return m_bSoftwareVPFallback; }
    bool GetSoftwareVPRequired() const { return m_bSoftwareVPRequired; }

private:
    void SetPlatform(uint32_t uiBit, bool bSet)
    {
        // With flags 0x3, clearing PLATFORM_DX8 leaves 0x2, and setting PLATFORM_XBOX on that
        // gives 0x6.
        m_uiPlatformFlags = bSet ? (m_uiPlatformFlags | uiBit) : (m_uiPlatformFlags & ~uiBit);
    }

    // Each range starts inverted, the minimum at the largest value and the maximum at 0, so that
    // the first version added becomes both ends. Starting the minimum at 0 would pin it there for
    // good.
    uint32_t m_uiMinPixelVersion = 0xFFFFFFFF;
    uint32_t m_uiMaxPixelVersion = 0;
    uint32_t m_uiMinVertexVersion = 0xFFFFFFFF;
    uint32_t m_uiMaxVertexVersion = 0;
    uint32_t m_uiMinUserVersion = 0xFFFFFFFF;
    uint32_t m_uiMaxUserVersion = 0;
    // No platform is assumed: IsDX8, IsDX9 and IsXBOX all answer false until a bit is set.
    uint32_t m_uiPlatformFlags = 0;
    uint32_t m_uiBonesPerPartition = 0;
    uint32_t m_uiBinormalTangentMethod = 0;
    bool m_bSoftwareVPFallback = false;
    bool m_bSoftwareVPRequired = false;
};

typedef NiPointer<ShaderRequirementsInfo> ShaderRequirementsInfoPtr;
