/*
 * Holds plain values behind getters and setters that check nothing, so ranges are up to the
 * callers. A new object has its numbers at 0 and its flags false. SaveBinary and LoadBinary move
 * the whole record through a BinaryStream in one fixed order without field tags, so a new member
 * needs the same place in both and a version test in the load.
 */
#pragma once
// What one implementation of a binary shader needs of the hardware and of the engine.
#include <cstdint>

class BinaryStream;

class NSBShaderRequirements
{
public:
    // Platform bits; 0 means every platform.
    static constexpr uint32_t PLATFORM_DX8 = 0x1;
    static constexpr uint32_t PLATFORM_DX9 = 0x2;
    // These bits are not 1 shifted by NSBShaderPass::Platform: there Xbox is 0, DX8 1 and DX9 2,
    // while here they are 0x4, 0x1 and 0x2. Shifting 1 by PROGRAM_DX8 would give 0x2, the DX9 bit.
    static constexpr uint32_t PLATFORM_XBOX = 0x4;

    // Version tokens (0 means none).
    uint32_t GetPSVersion() const { return m_uiPSVersion; }
    void SetPSVersion(uint32_t uiVersion) { m_uiPSVersion = uiVersion; }
    uint32_t GetVSVersion() const { return m_uiVSVersion; }
    void SetVSVersion(uint32_t uiVersion) { m_uiVSVersion = uiVersion; }
    uint32_t GetUserVersion() const { return m_uiUserVersion; }
    void SetUserVersion(uint32_t uiVersion) { m_uiUserVersion = uiVersion; }
    uint32_t GetPlatformFlags() const { return m_uiPlatformFlags; }
    void SetPlatformFlags(uint32_t uiFlags) { m_uiPlatformFlags = uiFlags; }
    bool UsesNiRenderState() const { return m_bUsesNiRenderState; }
    void SetUsesNiRenderState(bool bUses) { m_bUsesNiRenderState = bUses; }
    bool UsesNiLightState() const { return m_bUsesNiLightState; }
    void SetUsesNiLightState(bool bUses) { m_bUsesNiLightState = bUses; }
    uint32_t GetBonesPerPartition() const { return m_uiBonesPerPartition; }
    void SetBonesPerPartition(uint32_t uiBones) { m_uiBonesPerPartition = uiBones; }
    uint32_t GetBoneMatrixRegisters() const { return m_uiBoneMatrixRegisters; }
    void SetBoneMatrixRegisters(uint32_t uiRegisters) { m_uiBoneMatrixRegisters = uiRegisters; }
    // 1: bone matrices in world space, 0: skinning matrices.
    uint32_t GetBoneCalcMethod() const { return m_uiBoneCalcMethod; }
    void SetBoneCalcMethod(uint32_t uiMethod) { m_uiBoneCalcMethod = uiMethod; }
    uint32_t GetBinormalTangentMethod() const { return m_uiBinormalTangentMethod; }
    void SetBinormalTangentMethod(uint32_t uiMethod) { m_uiBinormalTangentMethod = uiMethod; }
    bool GetSoftwareVPFallback() const { return m_bSoftwareVPFallback; }
    void SetSoftwareVPFallback(bool bSet) { m_bSoftwareVPFallback = bSet; }
    bool GetSoftwareVPRequired() const { return m_bSoftwareVPRequired; }
    void SetSoftwareVPRequired(bool bSet) { m_bSoftwareVPRequired = bSet; }

    // The software vertex-processing answers exist from file version 0x00010007.
    bool SaveBinary(BinaryStream& kStream) const;
    // After false the object may hold a mix of old and new values, so it should not be used
    // further.
    bool LoadBinary(BinaryStream& kStream);

private:
    uint32_t m_uiPSVersion = 0;
    uint32_t m_uiVSVersion = 0;
    uint32_t m_uiUserVersion = 0;
    uint32_t m_uiPlatformFlags = 0;
    bool m_bUsesNiRenderState = false;
    bool m_bUsesNiLightState = false;
    uint32_t m_uiBonesPerPartition = 0;
    uint32_t m_uiBoneMatrixRegisters = 0;
    uint32_t m_uiBoneCalcMethod = 0;
    uint32_t m_uiBinormalTangentMethod = 0;
    // Not part of data older than 0x00010007, so in a new object this initial value is still the
    // answer after such a load; the same goes for the next member.
    bool m_bSoftwareVPFallback = false;
    bool m_bSoftwareVPRequired = false;
};
