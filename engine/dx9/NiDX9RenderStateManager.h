#pragma once
// Every device state change of the renderer and its shaders goes through this object, one per
// renderer. It caches the device's render states, texture-stage states, sampler states, bound
// textures, shaders and vertex format, so that a state reaches the device only when its value
// changes; every cached value has a saved twin, so that a shader can set a state for one
// geometry (save = true) and put the previous value back afterwards (Restore...). It also turns
// the engine's render properties into render states and owns the material cache.
//
// Sampler states are addressed by the engine's sampler-state number: 0 to 12 stand for
// D3DSAMP_ADDRESSU to D3DSAMP_DMAPOFFSET (number + 1), 13 to 16 are cached without a device
// state; larger numbers, stages of 16 and more and render states of 256 and more are ignored.
#include "engine/dx9/NiDX9MaterialCache.h"
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"
#include "platform/d3d9/D3D9Types.h"

#include <cstdint>

class NiAlphaProperty;
class NiDitherProperty;
class NiDX9Renderer;
class NiDX9ShaderConstantCache;
class NiFogProperty;
class NiMaterialProperty;
class NiShadeProperty;
class NiSpecularProperty;
class NiStencilProperty;
class NiWireframeProperty;
class NiZBufferProperty;
class RenderPropertyState;
class SpatialTransform;
namespace platform
{
class IDirect3DBaseTexture9;
class IDirect3DDevice9;
class IDirect3DPixelShader9;
class IDirect3DVertexDeclaration9;
class IDirect3DVertexShader9;
} // namespace platform

class NiDX9RenderStateManager : public NiRefObject
{
public:
    static constexpr uint32_t kRenderStateCount = 256;
    static constexpr uint32_t kMaxStages = 16;
    static constexpr uint32_t kStageStateCount = 33;
    static constexpr uint32_t kSamplerStateCount = 17;

    // flags bits.
    static constexpr uint32_t kTableFog = 0x01;
    static constexpr uint32_t kFlag1 = 0x02;
    static constexpr uint32_t kFlag3 = 0x04;
    static constexpr uint32_t kDepthBuffer = 0x08;
    static constexpr uint32_t kWBufferSupported = 0x10;
    static constexpr uint32_t kBorderAddressing = 0x20;

    // Made once by the renderer's initialisation from its device; reads the capabilities.
    // The renderer decides the texture-stage count (InitTextureStageStates).
    static NiDX9RenderStateManager* Create(NiDX9Renderer* pkRenderer,
                                           const platform::D3DCAPS9& kCaps, bool bFlag1,
                                           bool bDepthBuffer, bool bPreferWBuffer, bool bFlag3);
    ~NiDX9RenderStateManager() override;

    // Properties.
    virtual void UpdateRenderState(const RenderPropertyState* pkState);
    virtual void ApplyAlpha(const NiAlphaProperty* pkAlpha);
    virtual void ApplyDither(const NiDitherProperty* pkDither);
    virtual void ApplyFog(const NiFogProperty* pkFog);
    virtual void ApplyMaterial(NiMaterialProperty* pkMaterial);
    virtual void ApplyShade(const NiShadeProperty* pkShade);
    virtual void ApplySpecular(const NiSpecularProperty* pkSpecular);
    virtual void ApplyStencil(const NiStencilProperty* pkStencil);
    virtual void ApplyWireframe(const NiWireframeProperty* pkWireframe);
    virtual void ApplyZBuffer(const NiZBufferProperty* pkZBuffer);
    virtual void ApplyDefaultAlpha();

    virtual void SetBoneCount(uint16_t usCount);
    virtual void SetModelTransform(const SpatialTransform& kTransform);
    virtual float GetDepthBias() const;
    virtual void SetDepthBias(float fBias);
    virtual void SetAntiAlias(bool) {} // has no effect
    virtual void SetUseWBuffer(bool bUseWBuffer);
    virtual float GetMaxFogValue() const { return m_fMaxFogValue; }
    virtual void SetMaxFogValue(float fValue);
    virtual void SetCameraNearAndFar(float fNear, float fFar);
    virtual bool GetLeftRightSwap() const { return m_bLeftRightSwap; }
    virtual void SetLeftRightSwap(bool bSwap) { m_bLeftRightSwap = bSwap; }
    virtual void PurgeMaterial(NiMaterialProperty* pkMaterial);

    // Render states.
    virtual void InitRenderStates();
    virtual void SaveRenderStates();
    virtual void RestoreRenderState(platform::D3DRENDERSTATETYPE eState);
    virtual void RestoreRenderStates();
    virtual void SetRenderState(platform::D3DRENDERSTATETYPE eState, uint32_t uiValue, bool bSave);
    virtual uint32_t GetRenderState(platform::D3DRENDERSTATETYPE eState) const;

    // Shaders and vertex format.
    virtual void InitShaderState();
    virtual void SaveShaderState();
    virtual void RestoreShaderState();
    virtual void SetPixelShader(platform::IDirect3DPixelShader9* pkShader, bool bSave);
    virtual platform::IDirect3DPixelShader9* GetPixelShader() const
    {
        return m_kPixelShader.m_pkCurrent;
    }
    virtual void RestorePixelShader();
    virtual void ClearPixelShader(platform::IDirect3DPixelShader9* pkShader);
    virtual void SetVertexShader(platform::IDirect3DVertexShader9* pkShader, bool bSave);
    virtual platform::IDirect3DVertexShader9* GetVertexShader() const
    {
        return m_kVertexShader.m_pkCurrent;
    }
    virtual void RestoreVertexShader();
    virtual void ClearVertexShader(platform::IDirect3DVertexShader9* pkShader);
    virtual void SetFVF(uint32_t uiFVF, bool bSave);
    virtual uint32_t GetFVF() const;
    virtual void RestoreFVF();
    virtual void ClearFVF(uint32_t uiFVF);
    virtual void SetDeclaration(platform::IDirect3DVertexDeclaration9* pkDecl, bool bSave);
    virtual platform::IDirect3DVertexDeclaration9* GetDeclaration() const;
    virtual void RestoreDeclaration();
    virtual void ClearDeclaration(platform::IDirect3DVertexDeclaration9* pkDecl);

    // Texture stages, samplers and textures.
    virtual void InitTextureStageStates();
    virtual void SaveTextureStageStates();
    virtual void RestoreTextureStageState(uint32_t uiStage, uint32_t uiState);
    virtual void RestoreTextureStageStates();
    virtual void SetTextureStageState(uint32_t uiStage, uint32_t uiState, uint32_t uiValue,
                                      bool bSave);
    virtual uint32_t GetTextureStageState(uint32_t uiStage, uint32_t uiState) const;
    virtual void SetSamplerState(uint32_t uiSampler, uint32_t uiState, uint32_t uiValue,
                                 bool bSave);
    virtual uint32_t GetSamplerState(uint32_t uiSampler, uint32_t uiState) const;
    virtual void RestoreSamplerState(uint32_t uiSampler, uint32_t uiState);
    virtual void ClearTextures();
    virtual void SetTexture(uint32_t uiStage, platform::IDirect3DBaseTexture9* pkTexture);
    virtual platform::IDirect3DBaseTexture9* GetTexture(uint32_t uiStage) const;
    virtual void RemoveTexture(platform::IDirect3DBaseTexture9* pkTexture);

    virtual void SetSoftwareVertexProcessing(bool bSoftware);
    virtual bool GetSoftwareVertexProcessing() const { return m_bSoftwareVertexProcessing; }
    virtual void SetAlwaysNormalizeNormals(bool bOn) { m_bAlwaysNormalizeNormals = bOn; }
    virtual bool GetAlwaysNormalizeNormals() const { return m_bAlwaysNormalizeNormals; }
    virtual void SetSkinNeedsNormalize(bool bOn) { m_bSkinNeedsNormalize = bOn; }
    virtual bool GetSkinNeedsNormalize() const { return m_bSkinNeedsNormalize; }

    // Every default again, on the device as in the cache.
    virtual void InitializeStates();
    virtual void ReadCapabilities();

    uint32_t GetFlags() const { return m_uiFlags; }
    bool GetUseWBuffer() const { return m_bUseWBuffer; }
    bool GetPreferWBuffer() const { return m_bPreferWBuffer; }
    uint32_t GetFogColor() const { return m_uiFogColor; }
    NiDX9MaterialCache& GetMaterialCache() { return m_kMaterialCache; }
    // The copy of the shader constants that the renderer commits once per draw; made with the
    // manager.
    NiDX9ShaderConstantCache* GetShaderConstantCache() const { return m_spShaderConstantCache; }
    // How many requests found the state, texture, shader or vertex format already set and did
    // not reach the device.
    uint64_t GetRedundantRequestCount() const { return m_uiRedundantRequests; }
    void ResetRedundantRequestCount() { m_uiRedundantRequests = 0; }
    // The number of stages the stage and sampler operations cover (the renderer's stage count).
    uint32_t GetStageCount() const { return m_uiStageCount; }
    void SetStageCount(uint32_t uiCount);
    // The value every render state gets from InitRenderStates.
    uint32_t GetDefaultRenderState(platform::D3DRENDERSTATETYPE eState) const;

protected:
    NiDX9RenderStateManager(NiDX9Renderer* pkRenderer, platform::IDirect3DDevice9* pkDevice,
                            const platform::D3DCAPS9& kCaps);

private:
    template <class T> struct Cached
    {
        T m_kCurrent{};
        T m_kSaved{};
    };
    template <class I> struct CachedObject
    {
        I* m_pkCurrent = nullptr;
        I* m_pkSaved = nullptr;
        bool m_bSavedKnown = false; // false until something was saved
    };

    static uint32_t PackColour(float fR, float fG, float fB);

    uint32_t m_uiFlags = 0;
    bool m_bPreferWBuffer = false;
    NiPointer<NiAlphaProperty> m_spDefaultAlpha;

    float m_fCameraNear = 0.0f;
    float m_fCameraFar = 1.0f;
    float m_fCameraDepthRange = 1.0f;
    float m_fMaxFogValue = 1.0f;
    float m_fMaxFogFactor = 0.0f; // 1 / max - 1
    float m_afLastFogColor[3] = {-1.0f, -1.0f, -1.0f};
    uint32_t m_uiFogColor = 0xFF000000;

    bool m_bLeftRightSwap = false;
    NiDX9MaterialCache m_kMaterialCache;
    bool m_bUseWBuffer = false;

    uint32_t m_auiDefaultRenderStates[kRenderStateCount] = {};
    Cached<uint32_t> m_akRenderStates[kRenderStateCount];
    Cached<uint32_t> m_aakStageStates[kMaxStages][kStageStateCount];
    Cached<uint32_t> m_aakSamplerStates[kMaxStages][kSamplerStateCount];
    platform::IDirect3DBaseTexture9* m_apkTextures[kMaxStages] = {};
    CachedObject<platform::IDirect3DPixelShader9> m_kPixelShader;
    CachedObject<platform::IDirect3DVertexShader9> m_kVertexShader;

    bool m_bAlwaysNormalizeNormals = false;
    bool m_bSkinNeedsNormalize = false;

    NiPointer<NiDX9ShaderConstantCache> m_spShaderConstantCache;

    platform::IDirect3DDevice9* m_pkDevice; // counted
    NiDX9Renderer* m_pkRenderer;

    bool m_bUsingDeclaration = false;
    Cached<uint32_t> m_kFVF;
    CachedObject<platform::IDirect3DVertexDeclaration9> m_kDeclaration;

    bool m_bSoftwareVertexProcessing = false;
    bool m_bMixedVertexProcessing = false;
    platform::D3DCAPS9 m_kCaps;
    uint32_t m_uiStageCount = 8;
    uint64_t m_uiRedundantRequests = 0;
};

typedef NiPointer<NiDX9RenderStateManager> NiDX9RenderStateManagerPtr;
