/*
 * Receives the state changes of D3DX effects and passes them on to the renderer. Render, stage and
 * sampler states, textures and programs go to the render-state manager, program constants to its
 * constant cache, and transforms, materials, lights and the N-patch mode straight to the device.
 * One shared instance is made on demand by GetEffectStateManager and lives by its reference count;
 * the last Release deletes it and clears the global pointer, so that a later request makes a new
 * one.
 */
#include "engine/shaders/NiD3DXEffectStateManager.h"

#include "engine/dx9/NiD3DShaderPass.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9ShaderConstantCache.h"

using namespace platform;

namespace
{
// Not a counted reference: it does not keep the manager alive, and the destructor resets it.
NiD3DXEffectStateManager* g_pkManager = nullptr;
}

NiD3DXEffectStateManager* NiD3DXEffectStateManager::GetEffectStateManager(NiDX9Renderer* pkRenderer)
{
    // Once a manager exists it is returned whatever pkRenderer is, even null.
    if (g_pkManager)
        return g_pkManager;
    if (!pkRenderer || !pkRenderer->GetRenderStateManager() || !pkRenderer->GetD3DDevice())
        return nullptr;
    // Starts with a count of 0. An effect that installs it raises that to 1, and when that effect
    // lets go the count returns to 0 and the manager is deleted.
    g_pkManager = new NiD3DXEffectStateManager(pkRenderer->GetRenderStateManager(),
                                               pkRenderer->GetD3DDevice());
    return g_pkManager;
}

NiD3DXEffectStateManager* NiD3DXEffectStateManager::GetExisting()
{
    return g_pkManager;
}

NiD3DXEffectStateManager::NiD3DXEffectStateManager(NiDX9RenderStateManager* pkRenderState,
                                                   IDirect3DDevice9* pkDevice)
    : m_pkRenderState(pkRenderState), m_pkDevice(pkDevice)
{
    // Only the device is counted. The render-state manager is a plain pointer and must outlive
    // this object.
    m_pkDevice->AddRef();
}

NiD3DXEffectStateManager::~NiD3DXEffectStateManager()
{
    m_pkDevice->Release();
    // Without this GetEffectStateManager would go on handing out the deleted object.
    if (g_pkManager == this)
        g_pkManager = nullptr;
}

HRESULT NiD3DXEffectStateManager::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    if (iid == IID_IUnknown || iid == IID_ID3DXEffectStateManager)
    {
        // The caller gets its own reference and must release it.
        AddRef();
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

uint32_t NiD3DXEffectStateManager::AddRef()
{
    return ++m_uiRefCount;
}

uint32_t NiD3DXEffectStateManager::Release()
{
    // A count of 0 is not decremented, as it would wrap to 4294967295. Release on a manager that
    // nobody has referenced therefore deletes it as well.
    const uint32_t uiCount = m_uiRefCount == 0 ? 0 : --m_uiRefCount;
    if (uiCount == 0)
        delete this;
    // The object may be gone by now, so the local copy of the count is returned and no member is
    // read.
    return uiCount;
}

// This and the next four methods bypass the render-state manager and return the device's own
// result.
HRESULT NiD3DXEffectStateManager::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    return m_pkDevice->SetTransform(state, matrix);
}

HRESULT NiD3DXEffectStateManager::SetMaterial(const D3DMATERIAL9* material)
{
    return m_pkDevice->SetMaterial(material);
}

HRESULT NiD3DXEffectStateManager::SetLight(uint32_t index, const D3DLIGHT9* light)
{
    return m_pkDevice->SetLight(index, light);
}

HRESULT NiD3DXEffectStateManager::LightEnable(uint32_t index, bool enable)
{
    return m_pkDevice->LightEnable(index, enable);
}

HRESULT NiD3DXEffectStateManager::SetNPatchMode(float segments)
{
    return m_pkDevice->SetNPatchMode(segments);
}

HRESULT NiD3DXEffectStateManager::SetRenderState(D3DRENDERSTATETYPE state, uint32_t value)
{
    // The result of the render-state manager is not passed on; the effect gets S_OK. The same
    // holds for the other methods that go through it, except the constants.
    m_pkRenderState->SetRenderState(state, value, false);
    return S_OK;
}

HRESULT NiD3DXEffectStateManager::SetTexture(uint32_t stage, IDirect3DBaseTexture9* texture)
{
    // The cast makes the comparison signed, so that stage 0 counts as higher than the starting
    // value -1. Stages 0, 2 and 1 in turn leave 2. A null texture raises the mark as well.
    if (int32_t(stage) > m_iHighestStage)
        m_iHighestStage = int32_t(stage);
    m_pkRenderState->SetTexture(stage, texture);
    return S_OK;
}

HRESULT NiD3DXEffectStateManager::SetTextureStageState(uint32_t stage,
                                                       D3DTEXTURESTAGESTATETYPE type,
                                                       uint32_t value)
{
    m_pkRenderState->SetTextureStageState(stage, type, value, false);
    return S_OK;
}

HRESULT NiD3DXEffectStateManager::SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type,
                                                  uint32_t value)
{
    // The render-state manager caches the sampler states by their index (type - 1).
    const uint32_t uiType = uint32_t(type);
    // Type 1 goes to index 0, and the last cached type is kSamplerStateCount. Type 0 must be
    // excluded first, because 0 - 1 would wrap. A type outside the range goes to the device, past
    // the cache.
    if (uiType >= 1 && uiType - 1 < NiDX9RenderStateManager::kSamplerStateCount)
        m_pkRenderState->SetSamplerState(sampler, uiType - 1, value, false);
    else
        m_pkDevice->SetSamplerState(sampler, type, value);
    return S_OK;
}

HRESULT NiD3DXEffectStateManager::SetFVF(uint32_t fvf)
{
    m_pkRenderState->SetFVF(fvf, false);
    return S_OK;
}

HRESULT NiD3DXEffectStateManager::SetVertexShader(IDirect3DVertexShader9* shader)
{
    m_pkRenderState->SetVertexShader(shader, false);
    // Taking the program away with null leaves the stage settings as they are.
    if (shader)
    {
        // A vertex program takes its texture coordinates as they come.
        for (uint32_t i = 0; i < NiD3DShaderPass::GetMaxTextureStages(); ++i)
        {
            // Stage i reads coordinate set i with its texture transform off, which undoes what
            // fixed-function drawing may have set.
            m_pkRenderState->SetTextureStageState(i, D3DTSS_TEXCOORDINDEX, i, false);
            m_pkRenderState->SetTextureStageState(i, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE,
                                                  false);
        }
    }
    return S_OK;
}

HRESULT NiD3DXEffectStateManager::SetPixelShader(IDirect3DPixelShader9* shader)
{
    m_pkRenderState->SetPixelShader(shader, false);
    return S_OK;
}

// Defines one constant setter that forwards to the cache method of the same name. Unlike the state
// setters it reports failure: D3DERR_INVALIDCALL when there is no cache or the cache refuses the
// range.
#define NI_EFFECT_CONSTANTS(METHOD, TYPE)                                                          \
    HRESULT NiD3DXEffectStateManager::METHOD(uint32_t startRegister, const TYPE* data,             \
                                             uint32_t registerCount)                               \
    {                                                                                              \
        NiDX9ShaderConstantCache* pkCache = m_pkRenderState->GetShaderConstantCache();             \
        return pkCache && pkCache->METHOD(startRegister, data, registerCount, false)               \
                   ? S_OK                                                                          \
                   : D3DERR_INVALIDCALL;                                                           \
    }

// The boolean setters take int32_t because Direct3D passes shader booleans as 32-bit BOOL values.
NI_EFFECT_CONSTANTS(SetVertexShaderConstantF, float)
NI_EFFECT_CONSTANTS(SetVertexShaderConstantI, int32_t)
NI_EFFECT_CONSTANTS(SetVertexShaderConstantB, int32_t)
NI_EFFECT_CONSTANTS(SetPixelShaderConstantF, float)
NI_EFFECT_CONSTANTS(SetPixelShaderConstantI, int32_t)
NI_EFFECT_CONSTANTS(SetPixelShaderConstantB, int32_t)
#undef NI_EFFECT_CONSTANTS
