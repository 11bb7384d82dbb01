#pragma once
// One texture stage of a binary shader pass: which texture it samples, its stage and sampler
// states and its texture transform (a fixed matrix or one read from a global constant).
#include "engine/shaders/NSBStateGroup.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class BinaryStream;

class NSBShaderStage
{
public:
    NSBShaderStage();
    NSBShaderStage(const NSBShaderStage&) = delete;
    NSBShaderStage& operator=(const NSBShaderStage&) = delete;
    ~NSBShaderStage();

    const std::string& GetName() const { return m_kName; }
    void SetName(std::string_view kName) { m_kName = kName; }
    uint32_t GetStage() const { return m_uiStage; }
    void SetStage(uint32_t uiStage) { m_uiStage = uiStage; }
    uint32_t GetTextureFlags() const { return m_uiTextureFlags; }
    void SetTextureFlags(uint32_t uiFlags) { m_uiTextureFlags = uiFlags; }

    // Created empty on first call.
    NSBStateGroup* GetStageStateGroup();
    NSBStateGroup* GetSamplerStateGroup();
    // Null when none was made.
    const NSBStateGroup* FindStageStateGroup() const { return m_pkStageStates.get(); }
    const NSBStateGroup* FindSamplerStateGroup() const { return m_pkSamplerStates.get(); }

    bool GetTextureTransform() const { return m_bTextureTransform; }
    void SetTextureTransform(bool bEnabled) { m_bTextureTransform = bEnabled; }
    // 16 floats, 4 rows of 4; identity when made.
    const float* GetTextureTransformMatrix() const { return m_afTransform; }
    void SetTextureTransformMatrix(const float* pfMatrix);
    uint32_t GetTextureTransformFlags() const { return m_uiTransformFlags; }
    void SetTextureTransformFlags(uint32_t uiFlags) { m_uiTransformFlags = uiFlags; }
    const std::string& GetGlobalName() const { return m_kGlobalName; }
    void SetGlobalName(std::string_view kName) { m_kGlobalName = kName; }

    // Reading replaces both state groups; only a stored 1 enables the texture transform.
    bool SaveBinary(BinaryStream& kStream) const;
    bool LoadBinary(BinaryStream& kStream);

private:
    std::string m_kName;
    uint32_t m_uiStage = 0;
    uint32_t m_uiTextureFlags = 0;
    std::unique_ptr<NSBStateGroup> m_pkStageStates;
    std::unique_ptr<NSBStateGroup> m_pkSamplerStates;
    bool m_bTextureTransform = false;
    float m_afTransform[16];
    uint32_t m_uiTransformFlags = 0;
    std::string m_kGlobalName;
};
