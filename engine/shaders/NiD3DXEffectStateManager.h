#pragma once
// The state manager installed on every compiled effect: routes the effect's render, stage and
// sampler states, textures, programs and program constants into the renderer's render-state
// manager and constant cache, so that the renderer's view of the device stays right and no
// state reaches the device twice. One per process, made for the first renderer that asks.
#include "platform/d3dx9/D3DXEffect.h"

#include <atomic>
#include <cstdint>

class NiDX9Renderer;
class NiDX9RenderStateManager;

class NiD3DXEffectStateManager : public platform::ID3DXEffectStateManager
{
public:
    // The process's manager, made when the renderer has a render-state manager and a device;
    // null otherwise. The effect that installs it adds the first reference.
    static NiD3DXEffectStateManager* GetEffectStateManager(NiDX9Renderer* pkRenderer);
    // The existing manager, or null.
    static NiD3DXEffectStateManager* GetExisting();

    platform::HRESULT QueryInterface(platform::REFIID iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    platform::HRESULT SetTransform(platform::D3DTRANSFORMSTATETYPE state,
                                   const platform::D3DMATRIX* matrix) override;
    platform::HRESULT SetMaterial(const platform::D3DMATERIAL9* material) override;
    platform::HRESULT SetLight(uint32_t index, const platform::D3DLIGHT9* light) override;
    platform::HRESULT LightEnable(uint32_t index, bool enable) override;
    platform::HRESULT SetRenderState(platform::D3DRENDERSTATETYPE state, uint32_t value) override;
    platform::HRESULT SetTexture(uint32_t stage, platform::IDirect3DBaseTexture9* texture) override;
    platform::HRESULT SetTextureStageState(uint32_t stage, platform::D3DTEXTURESTAGESTATETYPE type,
                                           uint32_t value) override;
    platform::HRESULT SetSamplerState(uint32_t sampler, platform::D3DSAMPLERSTATETYPE type,
                                      uint32_t value) override;
    platform::HRESULT SetNPatchMode(float segments) override;
    platform::HRESULT SetFVF(uint32_t fvf) override;
    platform::HRESULT SetVertexShader(platform::IDirect3DVertexShader9* shader) override;
    platform::HRESULT SetVertexShaderConstantF(uint32_t startRegister, const float* data,
                                               uint32_t registerCount) override;
    platform::HRESULT SetVertexShaderConstantI(uint32_t startRegister, const int32_t* data,
                                               uint32_t registerCount) override;
    platform::HRESULT SetVertexShaderConstantB(uint32_t startRegister, const int32_t* data,
                                               uint32_t registerCount) override;
    platform::HRESULT SetPixelShader(platform::IDirect3DPixelShader9* shader) override;
    platform::HRESULT SetPixelShaderConstantF(uint32_t startRegister, const float* data,
                                              uint32_t registerCount) override;
    platform::HRESULT SetPixelShaderConstantI(uint32_t startRegister, const int32_t* data,
                                              uint32_t registerCount) override;
    platform::HRESULT SetPixelShaderConstantB(uint32_t startRegister, const int32_t* data,
                                              uint32_t registerCount) override;

    // The highest texture stage the effect set since the last reset (-1: none).
    int32_t GetHighestTextureStage() const { return m_iHighestStage; }
    void ResetHighestTextureStage() { m_iHighestStage = -1; }
    uint32_t GetReferenceCount() const { return m_uiRefCount.load(); }

private:
    NiD3DXEffectStateManager(NiDX9RenderStateManager* pkRenderState,
                             platform::IDirect3DDevice9* pkDevice);
    ~NiD3DXEffectStateManager();

    std::atomic<uint32_t> m_uiRefCount{0};
    int32_t m_iHighestStage = -1;
    NiDX9RenderStateManager* m_pkRenderState;
    platform::IDirect3DDevice9* m_pkDevice; // counted
};
