/*
 * Sets up one texture stage for drawing: its states, its texture and its texture matrix.
 * ApplyStage first sends the stage's state set, then picks a texture, either its own or a map of
 * the texturing property, has the renderer's preparer turn it into a device texture, binds it, and
 * finally sets the texture transform. Setups come from a pool and are reset when they return to
 * it. Renderer, device and render-state manager are shared by all setups and must be bound through
 * SetRenderer first; without a manager nothing is bound.
 */
#include "engine/dx9/NiD3DTextureStageSetup.h"

#include "engine/dx9/NiD3DStageStateSet.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9TexturePreparer.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "platform/d3d9/D3D9.h"

#include <cstring>

using namespace platform;

NiDX9Renderer* NiD3DTextureStageSetup::ms_pkRenderer = nullptr;
// The setup holds a COM reference on the device, whereas the renderer and manager are plain
// pointers.
IDirect3DDevice9* NiD3DTextureStageSetup::ms_pkDevice = nullptr;
NiDX9RenderStateManager* NiD3DTextureStageSetup::ms_pkRenderState = nullptr;
NiD3DObjectPool<NiD3DTextureStageSetup>* NiD3DTextureStageSetup::ms_pkPool = nullptr;

namespace
{
// The last generated texture matrix (one for the process, as the device only reads it once).
D3DMATRIX g_kGenerated{};
} // namespace

// Each setup owns a state set from the start; the state setters and ApplyStage use it without a
// null check.
NiD3DTextureStageSetup::NiD3DTextureStageSetup()
    : m_pkStates(NiD3DStageStateSet::AcquireStageStateSet())
{
}

NiD3DTextureStageSetup::~NiD3DTextureStageSetup()
{
    ReleaseGlobal();
    // Sets of the pool are freed with their pool; a set made without one belongs to us.
    if (m_pkStates && !m_pkStates->IsPooled())
        NiD3DStageStateSet::ReleaseStageStateSet(m_pkStates);
    m_pkStates = nullptr;
}

void NiD3DTextureStageSetup::SetRenderer(NiDX9Renderer* pkRenderer)
{
    ms_pkRenderer = pkRenderer;
    SetD3DDevice(pkRenderer ? pkRenderer->GetD3DDevice() : nullptr);
    SetRenderStateManager(pkRenderer ? pkRenderer->GetRenderStateManager() : nullptr);
}

void NiD3DTextureStageSetup::SetD3DDevice(IDirect3DDevice9* pkDevice)
{
    // The new reference is taken before the old one is dropped, so setting the same device again
    // cannot let its count reach zero in between.
    if (pkDevice)
        pkDevice->AddRef();
    if (ms_pkDevice)
        ms_pkDevice->Release();
    ms_pkDevice = pkDevice;
}

void NiD3DTextureStageSetup::SetRenderStateManager(NiDX9RenderStateManager* pkManager)
{
    ms_pkRenderState = pkManager;
}

void NiD3DTextureStageSetup::CreatePool()
{
    if (!ms_pkPool)
        ms_pkPool = new NiD3DObjectPool<NiD3DTextureStageSetup>(8);
}

void NiD3DTextureStageSetup::DestroyPool()
{
    delete ms_pkPool;
    ms_pkPool = nullptr;
}

NiD3DTextureStageSetup* NiD3DTextureStageSetup::AcquireTextureStage()
{
    NiD3DTextureStageSetup* pkStage = ms_pkPool ? ms_pkPool->Acquire() : new NiD3DTextureStageSetup;
    pkStage->m_bPooled = ms_pkPool != nullptr;
    // The count starts at zero, so the caller does not yet hold a counted reference.
    pkStage->m_uiRefCount = 0;
    return pkStage;
}

void NiD3DTextureStageSetup::ReleaseGlobal()
{
    if (m_pkGlobal)
    {
        // Released by name, matching the registration in SetTextureTransformSource. The pointer is
        // cleared afterwards, so a second call does not release again.
        NiD3DShaderFactory::ReleaseGlobalShaderConstant(m_pkGlobal->GetName());
        m_pkGlobal = nullptr;
    }
}

// Brings a setup back to its starting values but keeps the state set object, which is only emptied
// and serves the next user.
void NiD3DTextureStageSetup::Reset()
{
    m_spTexture = nullptr;
    if (m_pkStates)
    {
        m_pkStates->ClearStageStates();
        m_pkStates->ClearSamplerStates();
    }
    ReleaseGlobal();
    m_uiStage = 0;
    m_uiTextureSource = 0;
    m_uiTransformSource = 0;
    m_uiCoordIndex = 0;
    m_bSaveCoordIndex = false;
    m_bTransformEnabled = false;
    m_kMatrix = D3DMATRIX{};
}

void NiD3DTextureStageSetup::ReleaseTextureStage(NiD3DTextureStageSetup* pkStage)
{
    if (!pkStage)
        return;
    if (pkStage->m_bPooled && ms_pkPool)
    {
        // Resetting before the return keeps an idle setup from holding on to a texture or a global
        // constant.
        pkStage->Reset();
        ms_pkPool->Return(pkStage);
        return;
    }
    if (pkStage->m_bPooled)
    {
        // The pool is gone (shut-down); its objects went with it.
        pkStage->Reset();
        return;
    }
    pkStage->ReleaseGlobal();
    NiD3DStageStateSet::ReleaseStageStateSet(pkStage->m_pkStates);
    // Cleared so that the destructor does not release the same set a second time.
    pkStage->m_pkStates = nullptr;
    pkStage->m_spTexture = nullptr;
    delete pkStage;
}

NiTexture* NiD3DTextureStageSetup::GetTexture() const
{
    return m_spTexture;
}

void NiD3DTextureStageSetup::SetTexture(NiTexture* pkTexture)
{
    m_spTexture = pkTexture;
}

// A source from 0x10000000 to 0x1FFFFFFF together with a name takes the matrix from a global
// shader constant; any other combination gives up the constant held so far.
void NiD3DTextureStageSetup::SetTextureTransformSource(uint32_t uiSource, const char* pcGlobalName)
{
    // A nonzero source switches the transform on, but a zero source does not switch it off again.
    if (uiSource)
        m_bTransformEnabled = true;
    m_uiTransformSource = uiSource;
    if (pcGlobalName && uiSource >= 0x10000000 && uiSource <= 0x1FFFFFFF)
    {
        NiD3DShaderFactory::GlobalConstantEntry* pkEntry =
            NiD3DShaderFactory::FindGlobalShaderConstant(pcGlobalName);
        // The same constant is already held; registering it again would add a use that the single
        // release by name does not cover.
        if (pkEntry == m_pkGlobal)
            return;
        ReleaseGlobal();
        if (pkEntry)
        {
            // Held the way the factory counts its users, so that a release by name matches.
            NiD3DShaderFactory::RegisterGlobalShaderConstant(pcGlobalName, pkEntry->GetType(), 0,
                                                             nullptr);
            m_pkGlobal = pkEntry;
        }
        return;
    }
    ReleaseGlobal();
}

// Translates the engine's clamp mode into the two address modes, stored under sampler indices 0
// for U and 1 for V. A mode without a translation leaves the old values in place.
void NiD3DTextureStageSetup::SetClampMode(uint32_t uiClampMode)
{
    uint32_t uiU = 0, uiV = 0;
    if (!NiDX9Renderer::GetD3DAddressModes(uiClampMode, uiU, uiV))
        return;
    m_pkStates->SetSamplerState(0, uiU, false);
    m_pkStates->SetSamplerState(1, uiV, false);
}

void NiD3DTextureStageSetup::SetFilterMode(uint32_t uiFilterMode)
{
    uint32_t uiMag = 0, uiMin = 0, uiMip = 0;
    if (!NiDX9Renderer::GetD3DFilters(uiFilterMode, uiMag, uiMin, uiMip))
        return;
    // Engine sampler indices are one below the Direct3D numbers: D3DSAMP_MAGFILTER is 5 and is
    // stored at 4, followed by the minification and mip filters at 5 and 6.
    m_pkStates->SetSamplerState(4, uiMag, false);
    m_pkStates->SetSamplerState(5, uiMin, false);
    m_pkStates->SetSamplerState(6, uiMip, false);
}

void NiD3DTextureStageSetup::SetSamplerStateOfStage(uint32_t uiIndex, uint32_t uiValue,
                                                    bool bRestore)
{
    m_pkStates->SetSamplerState(uiIndex, uiValue, bRestore);
}

void NiD3DTextureStageSetup::SetStageState(uint32_t uiState, uint32_t uiValue, bool bRestore)
{
    m_pkStates->SetStageState(uiState, uiValue, bRestore);
}

// Picks the mip filter in a fixed order: none for a texture without mip levels, then the requested
// filter, then a nonzero filter from the state set, and point filtering as the last resort. Only
// the first and last cases write to the manager; in the others the caller just gets the value.
// With mip levels, a request of 0 and D3DTEXF_LINEAR in the set, the result is D3DTEXF_LINEAR.
uint32_t NiD3DTextureStageSetup::ChooseMipFilter(bool bHasMipLevels, uint32_t uiRequested)
{
    if (!bHasMipLevels)
    {
        if (ms_pkRenderState)
            ms_pkRenderState->SetSamplerState(m_uiStage, 6, D3DTEXF_NONE, false);
        return D3DTEXF_NONE;
    }
    if (uiRequested)
        return uiRequested;
    uint32_t uiValue = 0;
    bool bRestore = false;
    if (m_pkStates->GetSamplerState(6, uiValue, bRestore) && uiValue)
        return uiValue;
    if (ms_pkRenderState)
        ms_pkRenderState->SetSamplerState(m_uiStage, 6, D3DTEXF_POINT, false);
    return D3DTEXF_POINT;
}

namespace
{
// Decodes a source number into a map. Bits 24 to 27 choose the group, where 1 is decal maps and 2
// is shader maps, both indexed by the low 16 bits; in group 0, bits 20 to 23 name a standard map.
// So 0x01000002 is decal map 2, 0x02000001 is shader map 1 and 0x00200000 is the base map. The top
// four bits are ignored here, and an unknown group or an index past the count gives null.
NiTexturingProperty::Map* MapOfSource(const NiTexturingProperty* pkTexturing, uint32_t uiSource)
{
    if (!pkTexturing)
        return nullptr;
    const uint32_t uiGroup = (uiSource >> 24) & 0xF;
    const uint32_t uiIndex = uiSource & 0xFFFF;
    if (uiGroup == 1)
        return uiIndex < pkTexturing->GetDecalMapCount() ? pkTexturing->GetDecalMap(uiIndex)
                                                         : nullptr;
    if (uiGroup == 2)
        return uiIndex < pkTexturing->GetShaderMapCount() ? pkTexturing->GetShaderMap(uiIndex)
                                                          : nullptr;
    if (uiGroup != 0)
        return nullptr;
    switch ((uiSource >> 20) & 0xF)
    {
    case 2:
        return pkTexturing->GetMap(NiTexturingProperty::BASE_INDEX);
    case 3:
        return pkTexturing->GetMap(NiTexturingProperty::DARK_INDEX);
    case 4:
        return pkTexturing->GetMap(NiTexturingProperty::DETAIL_INDEX);
    case 5:
        return pkTexturing->GetMap(NiTexturingProperty::GLOSS_INDEX);
    case 6:
        return pkTexturing->GetMap(NiTexturingProperty::GLOW_INDEX);
    case 7:
        return pkTexturing->GetMap(NiTexturingProperty::BUMP_INDEX);
    default:
        return nullptr;
    }
}
} // namespace

// The state set goes first because later steps write some of the same states, namely the
// coordinate index, the mip filter and the transform flags, and their values have to win. Having
// no texture is not an error: the stage is then bound to null and true is returned.
bool NiD3DTextureStageSetup::ApplyStage(NiD3DShaderPass*, const NiTexturingProperty* pkTexturing)
{
    // 1. States.
    if (m_pkStates->Apply(m_uiStage) != 0)
        return false;
    if (!ms_pkRenderState)
        return true;

    // 2. Texture choice.
    NiTexture* pkTexture = nullptr;
    if (m_uiTextureSource == TEXTURE_OWN)
    {
        pkTexture = m_spTexture;
        ms_pkRenderState->SetTextureStageState(m_uiStage, D3DTSS_TEXCOORDINDEX, m_uiCoordIndex,
                                               m_bSaveCoordIndex);
    }
    else if (NiTexturingProperty::Map* pkMap = MapOfSource(pkTexturing, m_uiTextureSource))
    {
        pkTexture = pkMap->GetTexture();
        // For these sources the map supplies the coordinate set, while the upper half of the
        // stage's own index, where Direct3D keeps the coordinate generation flags, is preserved.
        // An index of 0x00020001 with a map using set 3 becomes 0x00020003.
        if (m_uiTextureSource >= 0x10000000 && m_uiTextureSource <= 0x1FFFFFFF)
            ms_pkRenderState->SetTextureStageState(m_uiStage, D3DTSS_TEXCOORDINDEX,
                                                   (m_uiCoordIndex & 0xFFFF0000) |
                                                       (pkMap->GetTextureIndex() & 0xFFFF),
                                                   m_bSaveCoordIndex);
    }

    // 3. The device texture.
    IDirect3DBaseTexture9* pkD3DTexture = nullptr;
    bool bMultiLevel = false;
    // Without a texture, a renderer or a preparer the device texture stays null, and the binding
    // below then clears whatever the stage held.
    if (pkTexture && ms_pkRenderer && ms_pkRenderer->GetTexturePreparer())
    {
        bool bChanged = false;
        pkD3DTexture =
            ms_pkRenderer->GetTexturePreparer()->PrepareTexture(pkTexture, bChanged, bMultiLevel);
    }

    // 4.-6.
    ms_pkRenderState->SetTexture(m_uiStage, pkD3DTexture);
    if (!pkD3DTexture)
        return true;
    // A single-level texture has nothing to filter between, so this overrides a mip filter that
    // the state set wrote in step 1.
    if (!bMultiLevel)
        ms_pkRenderState->SetSamplerState(m_uiStage, 6, D3DTEXF_NONE, false);

    // 7.
    ApplyTextureTransform();
    return true;
}

// Builds a texture matrix from the stage's matrix kM and the matrix kC. Kind 4 is a constant,
// kinds 1 and 2 use the translation of both matrices, and kinds 3, 5 and 6 use only that of kM.
// Other kinds return false and leave kResult alone. The work is done in a local matrix, so kResult
// may be the same object as an input.
bool NiD3DTextureStageSetup::ComputeGeneratedMatrix(uint32_t uiKind, const D3DMATRIX& kM,
                                                    const D3DMATRIX& kC, D3DMATRIX& kResult)
{
    if (uiKind < 1 || uiKind > 6)
        return false;
    D3DMATRIX kOut{};
    if (uiKind == 4)
    {
        // With Direct3D's row vectors this gives u = 0.5 z + 0.5 and v = 0.5 y + 0.5, which maps
        // -1 to 1 onto 0 to 1; y = 1 and z = -1 give v = 1 and u = 0. Neither input matrix is
        // used.
        kOut.m[1][1] = 0.5f;
        kOut.m[2][0] = 0.5f;
        kOut.m[3][0] = 0.5f;
        kOut.m[3][1] = 0.5f;
        kResult = kOut;
        return true;
    }
    // Upper 3 x 3: C3 x M3.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            float f = 0.0f;
            for (int k = 0; k < 3; ++k)
                f += kC.m[r][k] * kM.m[k][c];
            kOut.m[r][c] = f;
        }
    // Translation row: c x M3 + m for kinds 1 and 2, m for the others.
    for (int c = 0; c < 3; ++c)
    {
        // If kC moves by 1 along x, kM scales x by 2 and its own x translation is 0.5, kinds 1 and
        // 2 give 1 * 2 + 0.5 = 2.5, the others 0.5.
        float f = kM.m[3][c];
        if (uiKind <= 2)
            for (int k = 0; k < 3; ++k)
                f += kC.m[3][k] * kM.m[k][c];
        kOut.m[3][c] = f;
    }
    kResult = kOut;
    return true;
}

void NiD3DTextureStageSetup::ApplyTextureTransform()
{
    if (!ms_pkRenderState)
        return;
    // The flag is written even for a disabled transform, so that one left over from an earlier
    // draw does not act on this stage.
    if (!m_bTransformEnabled)
    {
        ms_pkRenderState->SetTextureStageState(m_uiStage, D3DTSS_TEXTURETRANSFORMFLAGS,
                                               D3DTTFF_DISABLE, false);
        return;
    }
    // The top four bits choose the matrix, 1 for the global constant and 0 or 2 for the stage's
    // own, and the low 28 bits choose the generated kind. So 0x20000001 combines the stage's own
    // matrix with kind 1, and 0x10000000 uses the global constant as it is.
    const uint32_t uiMatrixKind = m_uiTransformSource >> 28;
    const uint32_t uiGenerate = m_uiTransformSource & 0x0FFFFFFF;
    const D3DMATRIX* pkMatrix = &m_kMatrix;
    D3DMATRIX kGlobal{};
    if (uiMatrixKind == 1)
    {
        // The copy is limited to the smaller of the two sizes; a shorter constant leaves the
        // remaining elements at zero, and without data the whole matrix is zero.
        if (m_pkGlobal && m_pkGlobal->GetData())
            std::memcpy(&kGlobal, m_pkGlobal->GetData(),
                        m_pkGlobal->GetDataSize() < sizeof(D3DMATRIX) ? m_pkGlobal->GetDataSize()
                                                                      : sizeof(D3DMATRIX));
        pkMatrix = &kGlobal;
    }
    else if (uiMatrixKind != 2 && uiMatrixKind != 0)
        return;
    if ((uiMatrixKind == 1 || uiMatrixKind == 2) && uiGenerate)
    {
        // An unknown kind or a missing renderer ends here, and the device keeps the transform it
        // had.
        if (!ms_pkRenderer || !ComputeGeneratedMatrix(uiGenerate, *pkMatrix,
                                                      ms_pkRenderer->GetInvView(), g_kGenerated))
            return;
        pkMatrix = &g_kGenerated;
    }
    // This goes straight to the device and not through the manager. SetTransform copies the matrix
    // during the call, so a local one is good enough. Stage 2 becomes D3DTS_TEXTURE2.
    if (ms_pkDevice)
        ms_pkDevice->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + m_uiStage),
                                  pkMatrix);
}

// Switches off what earlier draws may have left on the stages from uiFirstStage up. With 8 texture
// stages, 16 samplers and a first stage of 3, stages 3 to 7 lose texture, operations and
// transform, and 8 to 15 only their texture.
void NiD3DTextureStageSetup::DisableStagesFrom(uint32_t uiFirstStage)
{
    if (!ms_pkRenderState)
        return;
    const uint32_t uiStages = NiDX9Renderer::GetMaxTextureStages();
    const uint32_t uiSamplers = NiDX9Renderer::GetMaxSamplers();
    uint32_t uiStage = uiFirstStage;
    for (; uiStage < uiStages; ++uiStage)
    {
        ms_pkRenderState->SetTexture(uiStage, nullptr);
        ms_pkRenderState->SetTextureStageState(uiStage, D3DTSS_COLOROP, D3DTOP_DISABLE, false);
        ms_pkRenderState->SetTextureStageState(uiStage, D3DTSS_ALPHAOP, D3DTOP_DISABLE, false);
        ms_pkRenderState->SetTextureStageState(uiStage, D3DTSS_TEXTURETRANSFORMFLAGS,
                                               D3DTTFF_DISABLE, false);
    }
    // Continues from where the first loop stopped, because samplers beyond the texture stages have
    // no stage operations to disable.
    for (; uiStage < uiSamplers; ++uiStage)
        ms_pkRenderState->SetTexture(uiStage, nullptr);
}
