#pragma once
// One technique of an effect file: one implementation of a named shader. It knows which of the
// file's parameters its passes use and which passes run vertex or pixel programs, validates
// itself on the device (switching vertex processing where the technique allows it) and makes
// its effect shader once.
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"
#include "platform/d3dx9/D3DXShader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform
{
class ID3DXBaseEffect;
}
class NiD3DXEffectFile;
class NiD3DXEffectParameter;
class NiD3DXEffectShader;
class NiDX9Renderer;
class ShaderRequirementsInfo;

// What the technique's annotations and passes say.
struct NiD3DXEffectTechniqueDesc
{
    std::string m_kTechniqueName;
    std::string m_kShaderName; // "shadername"; empty when none
    std::string m_kDescription;
    uint32_t m_uiImplementation = 0;
    uint32_t m_uiPixelShaderVersion = 0;
    uint32_t m_uiVertexShaderVersion = 0;
    uint32_t m_uiUserVersion = 0;
    uint32_t m_uiBonesPerPartition = 0;
    uint32_t m_uiBinormalTangentMethod = 0;
    bool m_bUsesNiRenderState = false;
    bool m_bUsesNiLightState = false;
    bool m_bSoftwareVPRequired = false;
    bool m_bSoftwareVPFallback = false;

    static bool Build(platform::ID3DXBaseEffect* pkEffect, platform::D3DXHANDLE hTechnique,
                      NiD3DXEffectTechniqueDesc& rkDesc);
    static bool BuildAt(platform::ID3DXBaseEffect* pkEffect, uint32_t uiIndex,
                        NiD3DXEffectTechniqueDesc& rkDesc);
    // "VAV" 4096, "MAX" 8192, "ATI" 12288 in any letter case; 0 otherwise.
    static uint32_t BinormalTangentMethod(const char* pcText);
};

class NiD3DXEffectTechnique : public NiRefObject
{
public:
    NiD3DXEffectTechnique();
    ~NiD3DXEffectTechnique() override;

    void Initialize(const NiD3DXEffectTechniqueDesc& kDesc);
    void AddParameter(NiD3DXEffectParameter* pkParameter);
    // Rebinds the technique to the effect's handle and reads which passes run programs.
    void UpdateHandle(platform::ID3DXBaseEffect* pkEffect);
    // The effect was released: no handle, and the shader drops its effect references.
    void ClearHandle();

    bool HasVertexShader(uint32_t uiPass) const;
    bool HasPixelShader(uint32_t uiPass) const;
    bool AllPassesHaveVertexShader() const;
    bool AnyPassHasVertexShader() const;
    bool AllPassesHavePixelShader() const;
    bool AnyPassHasPixelShader() const;

    NiD3DXEffectParameter* GetFirstParameter();
    NiD3DXEffectParameter* GetNextParameter();
    const std::vector<NiD3DXEffectParameter*>& GetParameters() const { return m_kParameters; }
    NiD3DXEffectParameter* FindParameter(const char* pcName) const;

    // The technique's shader, made on the first request that validates; null when it does not.
    NiD3DXEffectShader* GetD3DShader(NiDX9Renderer* pkRenderer);

    const char* GetShaderName() const
    {
        return m_kShaderName.empty() ? nullptr : m_kShaderName.c_str();
    }
    const char* GetTechniqueName() const;
    uint32_t GetImplementation() const { return m_uiImplementation; }
    platform::D3DXHANDLE GetHandle() const { return m_hTechnique; }
    NiD3DXEffectFile* GetFile() const { return m_pkFile; }
    void SetFile(NiD3DXEffectFile* pkFile) { m_pkFile = pkFile; }
    NiD3DXEffectShader* GetExistingShader() const;
    uint32_t GetPassCount() const { return m_uiPassCount; }
    bool GetUsesTime() const { return m_bUsesTime; }
    void SetUsesTime(bool bUses) { m_bUsesTime = bUses; }
    bool GetUsesNiRenderState() const { return m_bUsesNiRenderState; }
    bool GetUsesNiLightState() const { return m_bUsesNiLightState; }
    bool GetSoftwareVPRequired() const { return m_bSoftwareVPRequired; }
    bool GetSoftwareVPFallback() const { return m_bSoftwareVPFallback; }
    ShaderRequirementsInfo* GetRequirements() const;

private:
    std::string m_kShaderName;
    uint32_t m_uiImplementation = 0;
    platform::D3DXHANDLE m_hTechnique = nullptr;
    NiD3DXEffectFile* m_pkFile = nullptr;
    NiPointer<NiD3DXEffectShader> m_spShader;
    std::vector<NiD3DXEffectParameter*> m_kParameters; // not owned
    size_t m_uiParameterCursor = 0;
    uint32_t m_uiPassCount = 0;
    std::vector<uint8_t> m_kVertexPasses;
    std::vector<uint8_t> m_kPixelPasses;
    bool m_bUsesTime = false;
    bool m_bUsesNiRenderState = false;
    bool m_bUsesNiLightState = false;
    bool m_bSoftwareVPRequired = false;
    bool m_bSoftwareVPFallback = false;
    NiPointer<ShaderRequirementsInfo> m_spRequirements;
};

typedef NiPointer<NiD3DXEffectTechnique> NiD3DXEffectTechniquePtr;
