/*
 * Shadows the render, stage, sampler, shader, vertex format and texture state of the device, so
 * that a set call normally reaches Direct3D only when the value differs. Properties enter through
 * UpdateRenderState, are translated by the tables below and end in SetRenderState. Most cached
 * values have one saved value beside them: bSave or a Save call fills it, and a Restore call sends
 * it back through the ordinary setter. The cache holds true only while nothing else changes these
 * states on the device, and InitializeStates brings the two into step, after SetStageCount has
 * fixed how many stages it covers.
 */
#include "engine/dx9/NiDX9RenderStateManager.h"

#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9ShaderConstantCache.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiDitherProperty.h"
#include "engine/main/NiFogProperty.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiShadeProperty.h"
#include "engine/main/NiSpecularProperty.h"
#include "engine/main/NiStencilProperty.h"
#include "engine/main/NiWireframeProperty.h"
#include "engine/main/NiZBufferProperty.h"
#include "engine/main/RenderPropertyState.h"
#include "engine/main/SpatialTransform.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/D3D9Info.h"

#include <algorithm>
#include <cstring>

using namespace platform;

namespace
{
// Engine alpha functions 0-10 to blend factors.
constexpr uint32_t kAlphaFunctions[11] = {
    D3DBLEND_ONE,       D3DBLEND_ZERO,         D3DBLEND_SRCCOLOR,   D3DBLEND_INVSRCCOLOR,
    D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTCOLOR, D3DBLEND_SRCALPHA,   D3DBLEND_INVSRCALPHA,
    D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA, D3DBLEND_SRCALPHASAT};
// Engine test functions 0-7 (alpha and z tests) to comparisons.
constexpr uint32_t kTestFunctions[8] = {D3DCMP_ALWAYS,       D3DCMP_LESS,    D3DCMP_EQUAL,
                                        D3DCMP_LESSEQUAL,    D3DCMP_GREATER, D3DCMP_NOTEQUAL,
                                        D3DCMP_GREATEREQUAL, D3DCMP_NEVER};
// Engine stencil functions 0-7.
constexpr uint32_t kStencilFunctions[8] = {D3DCMP_NEVER,        D3DCMP_LESS,    D3DCMP_EQUAL,
                                           D3DCMP_LESSEQUAL,    D3DCMP_GREATER, D3DCMP_NOTEQUAL,
                                           D3DCMP_GREATEREQUAL, D3DCMP_ALWAYS};
// Engine stencil actions 0-5.
constexpr uint32_t kStencilActions[6] = {D3DSTENCILOP_KEEP,    D3DSTENCILOP_ZERO,
                                         D3DSTENCILOP_REPLACE, D3DSTENCILOP_INCRSAT,
                                         D3DSTENCILOP_DECRSAT, D3DSTENCILOP_INVERT};
// Stencil draw mode * 2 + left-right swap.
constexpr uint32_t kCullModes[8] = {D3DCULL_CW,  D3DCULL_CCW, D3DCULL_CW,   D3DCULL_CCW,
                                    D3DCULL_CCW, D3DCULL_CW,  D3DCULL_NONE, D3DCULL_NONE};
// Bone count 0-4 to vertex blend.
constexpr uint32_t kVertexBlend[5] = {D3DVBF_DISABLE, D3DVBF_1WEIGHTS, D3DVBF_1WEIGHTS,
                                      D3DVBF_2WEIGHTS, D3DVBF_3WEIGHTS};

// A value from a table; a number past its end (a damaged file) takes the first entry, so
// nothing is read outside the table.
template <size_t N> uint32_t Lookup(const uint32_t (&table)[N], uint32_t uiIndex)
{
    return uiIndex < N ? table[uiIndex] : table[0];
}

// Render states travel as 32-bit integers even when Direct3D reads them as floats, so the bits are
// kept and the number is not converted: 1.0f becomes 0x3F800000, not 1. The memcpy avoids the
// undefined behaviour of a pointer cast.
uint32_t FloatBits(float f)
{
    uint32_t ui;
    std::memcpy(&ui, &f, 4);
    return ui;
}

// The inverse of FloatBits, for reading a float state back out of the cache.
float BitsFloat(uint32_t ui)
{
    float f;
    std::memcpy(&f, &ui, 4);
    return f;
}

// Published defaults of every render state.
uint32_t PublishedDefault(D3DRENDERSTATETYPE eState)
{
    // A state needs a case here only when its default is not zero; the rest fall through to the
    // last return.
    const uint32_t kOne = FloatBits(1.0f);
    switch (eState)
    {
    case D3DRS_ZENABLE:
        return D3DZB_TRUE;
    case D3DRS_FILLMODE:
        return D3DFILL_SOLID;
    case D3DRS_SHADEMODE:
        return D3DSHADE_GOURAUD;
    case D3DRS_ZWRITEENABLE:
        return 1;
    case D3DRS_LASTPIXEL:
        return 1;
    case D3DRS_SRCBLEND:
        return D3DBLEND_ONE;
    case D3DRS_DESTBLEND:
        return D3DBLEND_ZERO;
    case D3DRS_CULLMODE:
        return D3DCULL_CCW;
    case D3DRS_ZFUNC:
        return D3DCMP_LESSEQUAL;
    case D3DRS_ALPHAFUNC:
        return D3DCMP_ALWAYS;
    case D3DRS_FOGEND:
        return kOne;
    case D3DRS_FOGDENSITY:
        return kOne;
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_CCW_STENCILFAIL:
    case D3DRS_CCW_STENCILZFAIL:
    case D3DRS_CCW_STENCILPASS:
        return D3DSTENCILOP_KEEP;
    case D3DRS_STENCILFUNC:
    case D3DRS_CCW_STENCILFUNC:
        return D3DCMP_ALWAYS;
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_TEXTUREFACTOR:
    case D3DRS_MULTISAMPLEMASK:
    case D3DRS_BLENDFACTOR:
        return 0xFFFFFFFF;
    case D3DRS_CLIPPING:
    case D3DRS_LIGHTING:
    case D3DRS_COLORVERTEX:
    case D3DRS_LOCALVIEWER:
    case D3DRS_MULTISAMPLEANTIALIAS:
        return 1;
    case D3DRS_DIFFUSEMATERIALSOURCE:
        return D3DMCS_COLOR1;
    case D3DRS_SPECULARMATERIALSOURCE:
        return D3DMCS_COLOR2;
    case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSCALE_A:
    case D3DRS_MINTESSELLATIONLEVEL:
    case D3DRS_MAXTESSELLATIONLEVEL:
    case D3DRS_ADAPTIVETESS_Z:
        return kOne;
    case D3DRS_POINTSIZE_MAX:
        return FloatBits(64.0f);
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_COLORWRITEENABLE1:
    case D3DRS_COLORWRITEENABLE2:
    case D3DRS_COLORWRITEENABLE3:
        return 0x0000000F;
    case D3DRS_BLENDOP:
    case D3DRS_BLENDOPALPHA:
        return D3DBLENDOP_ADD;
    case D3DRS_POSITIONDEGREE:
        return D3DDEGREE_CUBIC;
    case D3DRS_NORMALDEGREE:
        return D3DDEGREE_LINEAR;
    case D3DRS_SRCBLENDALPHA:
        return D3DBLEND_ONE;
    case D3DRS_DESTBLENDALPHA:
        return D3DBLEND_ZERO;
    default:
        return 0; // FALSE, 0, 0.0f, D3DFOG_NONE, D3DMCS_MATERIAL, ...
    }
}

// Published defaults of the sampler states, by engine sampler-state number 0-12.
constexpr uint32_t kSamplerDefaults[13] = {D3DTADDRESS_WRAP,
                                           D3DTADDRESS_WRAP,
                                           D3DTADDRESS_WRAP,
                                           0,
                                           D3DTEXF_POINT,
                                           D3DTEXF_POINT,
                                           D3DTEXF_NONE,
                                           0,
                                           0,
                                           1,
                                           0,
                                           0,
                                           256};

// Engine sampler-state number to device state (0 for 13 to 16: none).
uint32_t SamplerStateOf(uint32_t uiState)
{
    // Direct3D numbers its sampler states from 1 and the engine from 0, so engine state 0 becomes
    // device state 1 (address U) and 12 becomes 13. Zero is free to mean that there is no device
    // state.
    return uiState <= 12 ? uiState + 1 : 0;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Creation

NiDX9RenderStateManager* NiDX9RenderStateManager::Create(NiDX9Renderer* pkRenderer,
                                                         const D3DCAPS9& kCaps, bool bFlag1,
                                                         bool bDepthBuffer, bool bPreferWBuffer,
                                                         bool bFlag3)
{
    // Without a renderer and a device there is nothing to manage, and the constructor calls AddRef
    // on the device without testing it again.
    if (!pkRenderer || !pkRenderer->GetD3DDevice())
        return nullptr;
    auto* pkManager = new NiDX9RenderStateManager(pkRenderer, pkRenderer->GetD3DDevice(), kCaps);
    if (bFlag1)
        pkManager->m_uiFlags |= kFlag1;
    if (bDepthBuffer)
        pkManager->m_uiFlags |= kDepthBuffer;
    // Has to come before the shader constant cache is made, because it sets the two vertex
    // processing members passed to that constructor. The flags set above survive it, as it clears
    // only the three it works out itself.
    pkManager->ReadCapabilities();
    // Replaces the published default that the constructor stored. Nothing is sent to the device
    // yet; InitRenderStates does that from this table.
    pkManager->m_auiDefaultRenderStates[D3DRS_ZENABLE] = bDepthBuffer ? 1 : 0;
    if (bFlag3)
    {
        // Comes after the line above so that bFlag3 wins: the default is 1 even when bDepthBuffer
        // is false.
        pkManager->m_auiDefaultRenderStates[D3DRS_ZENABLE] = 1;
        pkManager->m_uiFlags |= kFlag3;
    }
    pkManager->m_bPreferWBuffer = bPreferWBuffer;
    pkManager->m_spShaderConstantCache = new NiDX9ShaderConstantCache(
        pkRenderer, pkManager->m_pkDevice, kCaps,
        pkManager->m_bSoftwareVertexProcessing || pkManager->m_bMixedVertexProcessing, pkManager);
    return pkManager;
}

NiDX9RenderStateManager::NiDX9RenderStateManager(NiDX9Renderer* pkRenderer,
                                                 IDirect3DDevice9* pkDevice, const D3DCAPS9& kCaps)
    : m_pkDevice(pkDevice), m_pkRenderer(pkRenderer), m_kCaps(kCaps)
{
    // Balanced by the Release in the destructor, so the device outlives the manager's use of it.
    m_pkDevice->AddRef();
    m_spDefaultAlpha = new NiAlphaProperty; // flags 236: no blending or test, SRCALPHA/INVSRCALPHA
    m_spDefaultAlpha->SetFlags(236);
    m_spDefaultAlpha->SetTestRef(0);
    // Fills only the table of defaults. The cache and the device stay untouched until
    // InitializeStates runs.
    for (uint32_t i = 0; i < kD3DRenderStateCount; ++i)
        m_auiDefaultRenderStates[kD3DRenderStates[i]] = PublishedDefault(kD3DRenderStates[i]);
    // Sets the fog factor to 1/1 - 1 = 0, which makes fog end exactly at the far plane.
    SetMaxFogValue(1.0f);
}

// The constant cache was given the device, so the manager's hold on it goes before the device
// reference does. The material cache is a member and is destroyed after this body; its destructor
// makes no device call.
NiDX9RenderStateManager::~NiDX9RenderStateManager()
{
    m_spDefaultAlpha = nullptr;
    m_spShaderConstantCache = nullptr;
    if (m_pkDevice)
        m_pkDevice->Release();
}

void NiDX9RenderStateManager::ReadCapabilities()
{
    // Clears just the bits decided below, so a repeated call cannot leave an old answer behind and
    // does not disturb the flags set by Create.
    m_uiFlags &= ~(kTableFog | kWBufferSupported | kBorderAddressing);
    const uint32_t uiFogBits = D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG;
    // Both capabilities are needed: a device reporting table fog without w-based fog does not get
    // kTableFog, and ApplyFog then leaves the fog modes alone.
    if ((m_kCaps.RasterCaps & uiFogBits) == uiFogBits)
        m_uiFlags |= kTableFog;
    if (m_kCaps.RasterCaps & D3DPRASTERCAPS_WBUFFER)
        m_uiFlags |= kWBufferSupported;
    if (m_kCaps.TextureAddressCaps & 0x10)
        m_uiFlags |= kBorderAddressing;
    m_bMixedVertexProcessing = m_pkRenderer && m_pkRenderer->GetMixedVertexProcessing();
    // Mixed processing takes precedence. The software member then starts false and
    // SetSoftwareVertexProcessing may switch it later.
    m_bSoftwareVertexProcessing =
        m_pkRenderer && m_pkRenderer->GetSWVertexProcessing() && !m_bMixedVertexProcessing;
}

void NiDX9RenderStateManager::SetStageCount(uint32_t uiCount)
{
    // The per-stage arrays have kMaxStages entries and the loops below run to this count, so a
    // larger count would index past their end.
    m_uiStageCount = std::min(uiCount, kMaxStages);
}

uint32_t NiDX9RenderStateManager::GetDefaultRenderState(D3DRENDERSTATETYPE eState) const
{
    // The starting value from the table, not what the device has now; GetRenderState gives the
    // latter.
    return eState < kRenderStateCount ? m_auiDefaultRenderStates[eState] : 0;
}

// Packs three 0 to 1 channels into an opaque ARGB colour. For example (1, 0.5, 0) gives 255, 127
// and 0, that is 0xFFFF7F00.
uint32_t NiDX9RenderStateManager::PackColour(float fR, float fG, float fB)
{
    auto channel = [](float f) -> uint32_t
    {
        // Written as a negated comparison so that NaN also ends up as 0 and never reaches the
        // conversion to an integer, which would be undefined.
        if (!(f > 0.0f))
            return 0;
        // Values from 1 up are cut to 255, so a bright colour cannot spill into the next channel.
        // Below that the fraction is dropped: 127.5 becomes 127.
        return f >= 1.0f ? 255 : uint32_t(f * 255.0f);
    };
    return 0xFF000000u | (channel(fR) << 16) | (channel(fG) << 8) | channel(fB);
}

// ---------------------------------------------------------------------------------------------
// Properties

void NiDX9RenderStateManager::UpdateRenderState(const RenderPropertyState* pkState)
{
    if (!pkState)
        return;
    // A property that is null leaves its states as the last geometry set them. The handlers write
    // separate groups of states, so their order does not matter; culling belongs to the stencil
    // handler. The casts rely on each slot holding the type its index names.
    ApplyWireframe(static_cast<NiWireframeProperty*>(pkState->GetProperty(NiProperty::WIREFRAME)));
    ApplyShade(static_cast<NiShadeProperty*>(pkState->GetProperty(NiProperty::SHADE)));
    ApplyAlpha(static_cast<NiAlphaProperty*>(pkState->GetProperty(NiProperty::ALPHA)));
    ApplyZBuffer(static_cast<NiZBufferProperty*>(pkState->GetProperty(NiProperty::ZBUFFER)));
    ApplyDither(static_cast<NiDitherProperty*>(pkState->GetProperty(NiProperty::DITHER)));
    ApplySpecular(static_cast<NiSpecularProperty*>(pkState->GetProperty(NiProperty::SPECULAR)));
    ApplyStencil(static_cast<NiStencilProperty*>(pkState->GetProperty(NiProperty::STENCIL)));
    ApplyMaterial(static_cast<NiMaterialProperty*>(pkState->GetProperty(NiProperty::MATERIAL)));
    ApplyFog(static_cast<NiFogProperty*>(pkState->GetProperty(NiProperty::FOG)));
}

void NiDX9RenderStateManager::ApplyAlpha(const NiAlphaProperty* pkAlpha)
{
    if (!pkAlpha)
        return;
    if (pkAlpha->GetAlphaBlending())
    {
        // The factors are written only while blending is on. When it is off they have no effect,
        // so leaving them saves device calls and the next blended geometry sets its own.
        SetRenderState(D3DRS_ALPHABLENDENABLE, 1, false);
        SetRenderState(D3DRS_SRCBLEND, Lookup(kAlphaFunctions, pkAlpha->GetSrcBlendMode()), false);
        SetRenderState(D3DRS_DESTBLEND, Lookup(kAlphaFunctions, pkAlpha->GetDestBlendMode()),
                       false);
    }
    else
    {
        SetRenderState(D3DRS_ALPHABLENDENABLE, 0, false);
    }
    if (pkAlpha->GetAlphaTesting())
    {
        // Same pattern as blending: the function and reference value go out only when the test is
        // on.
        SetRenderState(D3DRS_ALPHATESTENABLE, 1, false);
        SetRenderState(D3DRS_ALPHAFUNC, Lookup(kTestFunctions, pkAlpha->GetTestMode()), false);
        SetRenderState(D3DRS_ALPHAREF, pkAlpha->GetTestRef(), false);
    }
    else
    {
        SetRenderState(D3DRS_ALPHATESTENABLE, 0, false);
    }
}

void NiDX9RenderStateManager::ApplyDither(const NiDitherProperty* pkDither)
{
    if (pkDither)
        SetRenderState(D3DRS_DITHERENABLE, pkDither->GetDithering() ? 1 : 0, false);
}

// Places the fog band around the far plane from the camera depth range, so SetCameraNearAndFar
// must have been called for the current camera first. A change of camera or maximum fog shows only
// when this runs again.
void NiDX9RenderStateManager::ApplyFog(const NiFogProperty* pkFog)
{
    if (!pkFog)
        return;
    if (!pkFog->GetFog())
    {
        SetRenderState(D3DRS_FOGENABLE, 0, false);
        return;
    }
    SetRenderState(D3DRS_FOGENABLE, 1, false);
    // With near 1, far 1001 and fog depth 0.5 the range is 1000 * 0.5 = 500, so fog starts at 501
    // and the density is 0.002.
    const float fRange = m_fCameraDepthRange * pkFog->GetDepth();
    SetRenderState(D3DRS_FOGDENSITY, FloatBits(1.0f / fRange), false);
    SetRenderState(D3DRS_FOGSTART, FloatBits(m_fCameraFar - fRange), false);
    // Pushing the end past the far plane limits how thick linear fog gets there. With a maximum of
    // 0.8 the factor is 0.25 and the end 1001 + 125 = 1126; at 1001 fog has covered 500 of 625
    // units, which is 0.8.
    SetRenderState(D3DRS_FOGEND, FloatBits(m_fCameraFar + fRange * m_fMaxFogFactor), false);

    // Without table fog the two mode states are not touched here and stay as InitializeStates left
    // them: table mode none, vertex mode linear.
    const bool bTableFog = (m_uiFlags & kTableFog) != 0;
    switch (pkFog->GetFogFunction())
    {
    case 0: // z linear
        SetRenderState(D3DRS_RANGEFOGENABLE, 0, false);
        if (bTableFog)
        {
            SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR, false);
            SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE, false);
        }
        break;
    // Direct3D 9 offers range-based fog only for vertex fog, so the table mode has to be off here
    // and the linear formula moves to the vertex mode.
    case 1: // range squared
        SetRenderState(D3DRS_RANGEFOGENABLE, 1, false);
        if (bTableFog)
        {
            SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE, false);
            SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR, false);
        }
        break;
    // Undoes the enable made above, so device fog is off for the remaining functions. The range
    // and colour states are still written.
    default: // vertex alpha
        SetRenderState(D3DRS_FOGENABLE, 0, false);
        break;
    }

    const NiColor& kColor = pkFog->GetFogColor();
    // Packing is repeated only when a component differs. The three floats and m_uiFogColor must be
    // changed together, as here and in InitializeStates, or an old packed colour would be sent.
    if (kColor.r != m_afLastFogColor[0] || kColor.g != m_afLastFogColor[1] ||
        kColor.b != m_afLastFogColor[2])
    {
        m_afLastFogColor[0] = kColor.r;
        m_afLastFogColor[1] = kColor.g;
        m_afLastFogColor[2] = kColor.b;
        m_uiFogColor = PackColour(kColor.r, kColor.g, kColor.b);
    }
    SetRenderState(D3DRS_FOGCOLOR, m_uiFogColor, false);
}

void NiDX9RenderStateManager::ApplyMaterial(NiMaterialProperty* pkMaterial)
{
    // A null material makes Update return false, so the previous device material stays in force.
    if (m_kMaterialCache.Update(pkMaterial))
        m_kMaterialCache.Apply(m_pkDevice);
}

void NiDX9RenderStateManager::ApplyShade(const NiShadeProperty* pkShade)
{
    if (pkShade)
        SetRenderState(D3DRS_SHADEMODE, pkShade->GetSmooth() ? D3DSHADE_GOURAUD : D3DSHADE_FLAT,
                       false);
}

void NiDX9RenderStateManager::ApplySpecular(const NiSpecularProperty* pkSpecular)
{
    if (pkSpecular)
        SetRenderState(D3DRS_SPECULARENABLE, pkSpecular->GetSpecular() ? 1 : 0, false);
}

void NiDX9RenderStateManager::ApplyStencil(const NiStencilProperty* pkStencil)
{
    if (!pkStencil)
        return;
    if (pkStencil->GetStencilOn())
    {
        SetRenderState(D3DRS_STENCILENABLE, 1, false);
        SetRenderState(D3DRS_STENCILFUNC,
                       Lookup(kStencilFunctions, pkStencil->GetStencilFunction()), false);
        SetRenderState(D3DRS_STENCILREF, pkStencil->GetStencilReference(), false);
        SetRenderState(D3DRS_STENCILMASK, pkStencil->GetStencilMask(), false);
        SetRenderState(D3DRS_STENCILFAIL,
                       Lookup(kStencilActions, pkStencil->GetStencilFailAction()), false);
        SetRenderState(D3DRS_STENCILZFAIL,
                       Lookup(kStencilActions, pkStencil->GetStencilPassZFailAction()), false);
        SetRenderState(D3DRS_STENCILPASS,
                       Lookup(kStencilActions, pkStencil->GetStencilPassAction()), false);
    }
    else
    {
        SetRenderState(D3DRS_STENCILENABLE, 0, false);
    }
    // Runs whether stencilling is on or off, because the same property carries the draw mode. The
    // clamp to 3 keeps the index within the table's eight entries, the highest being 3 * 2 + 1 =
    // 7.
    const uint32_t uiMode = std::min<uint32_t>(pkStencil->GetDrawMode(), 3);
    // The swap picks the odd entry of a pair, since mirroring reverses the winding of triangles.
    // Mode 2 reads entry 4 (CCW) normally and entry 5 (CW) when swapped; mode 3 culls nothing
    // either way.
    SetRenderState(D3DRS_CULLMODE, kCullModes[uiMode * 2 + (m_bLeftRightSwap ? 1 : 0)], false);
}

void NiDX9RenderStateManager::ApplyWireframe(const NiWireframeProperty* pkWireframe)
{
    if (pkWireframe)
        SetRenderState(D3DRS_FILLMODE,
                       pkWireframe->GetWireframe() ? D3DFILL_WIREFRAME : D3DFILL_SOLID, false);
}

void NiDX9RenderStateManager::ApplyZBuffer(const NiZBufferProperty* pkZBuffer)
{
    if (!pkZBuffer)
        return;
    if (pkZBuffer->GetZBufferTest())
    {
        // The w-buffer choice is read here, so a call to SetUseWBuffer takes effect with the next
        // property that has testing on.
        SetRenderState(D3DRS_ZENABLE, m_bUseWBuffer ? D3DZB_USEW : D3DZB_TRUE, false);
        SetRenderState(D3DRS_ZFUNC, Lookup(kTestFunctions, pkZBuffer->GetTestFunction()), false);
    }
    else
    {
        // In Direct3D this turns off depth writes as well, whatever the write state below says.
        // Writing depth without rejecting pixels needs testing on with the always function.
        SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE, false);
    }
    SetRenderState(D3DRS_ZWRITEENABLE, pkZBuffer->GetZBufferWrite() ? 1 : 0, false);
}

void NiDX9RenderStateManager::ApplyDefaultAlpha()
{
    // Blending and testing are both off in this property, so only the two enable states are
    // written.
    ApplyAlpha(m_spDefaultAlpha);
}

void NiDX9RenderStateManager::SetBoneCount(uint16_t usCount)
{
    // The last bone's weight is implied by the others, so three bones need two weights and four
    // need three. Zero bones turns blending off, one shares the one-weight entry with two, and
    // counts above 4 are treated as 4.
    SetRenderState(D3DRS_VERTEXBLEND, kVertexBlend[std::min<uint16_t>(usCount, 4)], false);
}

void NiDX9RenderStateManager::SetModelTransform(const SpatialTransform& kTransform)
{
    const float fScale = kTransform.m_fScale;
    // A uniform scale also stretches normals, which would change the lighting. Within one percent
    // of 1 the error is accepted and the cost of normalising avoided: 1.005 passes as unit, 2.0
    // does not.
    const bool bUnit = fScale >= 0.99f && fScale <= 1.01f;
    const bool bNormalize = !bUnit || m_bAlwaysNormalizeNormals || m_bSkinNeedsNormalize;
    SetRenderState(D3DRS_NORMALIZENORMALS, bNormalize ? 1 : 0, false);
}

float NiDX9RenderStateManager::GetDepthBias() const
{
    // Reads the cache, not the device, and turns the stored bits back into the float given to
    // SetDepthBias.
    return BitsFloat(GetRenderState(D3DRS_DEPTHBIAS));
}

void NiDX9RenderStateManager::SetDepthBias(float fBias)
{
    SetRenderState(D3DRS_DEPTHBIAS, FloatBits(fBias), false);
}

void NiDX9RenderStateManager::SetUseWBuffer(bool bUseWBuffer)
{
    // A request for w-buffering on a device without it quietly becomes false, so ApplyZBuffer
    // needs no capability test of its own.
    m_bUseWBuffer = (m_uiFlags & kWBufferSupported) ? bUseWBuffer : false;
}

void NiDX9RenderStateManager::SetMaxFogValue(float fValue)
{
    // Keeps the division below away from zero and negative values; anything at or below 0 becomes
    // 0.00001.
    if (fValue <= 0.0f)
        fValue = 0.00001f;
    m_fMaxFogValue = fValue;
    // How far past the far plane fog ends, as a multiple of the fog range: 1 gives 0, 0.5 gives 1.
    // ApplyFog uses it for the fog end.
    m_fMaxFogFactor = 1.0f / fValue - 1.0f;
}

void NiDX9RenderStateManager::SetCameraNearAndFar(float fNear, float fFar)
{
    m_fCameraNear = fNear;
    m_fCameraFar = fFar;
    // Stored for ApplyFog; no state is sent from here.
    m_fCameraDepthRange = fFar - fNear;
}

void NiDX9RenderStateManager::PurgeMaterial(NiMaterialProperty* pkMaterial)
{
    m_kMaterialCache.Purge(pkMaterial);
}

// ---------------------------------------------------------------------------------------------
// Render states

void NiDX9RenderStateManager::InitRenderStates()
{
    for (uint32_t i = 0; i < kD3DRenderStateCount; ++i)
    {
        const D3DRENDERSTATETYPE eState = kD3DRenderStates[i];
        const uint32_t uiValue = m_auiDefaultRenderStates[eState];
        // Current and saved both take the default, so a restore before any save brings back a
        // known value.
        m_akRenderStates[eState].m_kCurrent = uiValue;
        m_akRenderStates[eState].m_kSaved = uiValue;
        // Goes straight to the device without comparing, because at this point the cache cannot be
        // trusted to match it. Later calls may skip equal values only because of this write.
        m_pkDevice->SetRenderState(eState, uiValue);
    }
}

void NiDX9RenderStateManager::SaveRenderStates()
{
    // There is a single saved value per state, so this overwrites whatever an earlier bSave kept;
    // saves do not nest. No device call is made.
    for (Cached<uint32_t>& kState : m_akRenderStates)
        kState.m_kSaved = kState.m_kCurrent;
}

void NiDX9RenderStateManager::RestoreRenderState(D3DRENDERSTATETYPE eState)
{
    if (eState < kRenderStateCount)
        SetRenderState(eState, m_akRenderStates[eState].m_kSaved, false);
}

void NiDX9RenderStateManager::RestoreRenderStates()
{
    // Walks the list of real render states, not the whole array, so numbers that Direct3D does not
    // define are never sent. States already at their saved value cost no device call.
    for (uint32_t i = 0; i < kD3DRenderStateCount; ++i)
        RestoreRenderState(kD3DRenderStates[i]);
}

void NiDX9RenderStateManager::SetRenderState(D3DRENDERSTATETYPE eState, uint32_t uiValue,
                                             bool bSave)
{
    // The state number indexes the cache directly, so one past its end is ignored.
    if (eState >= kRenderStateCount)
        return;
    Cached<uint32_t>& kState = m_akRenderStates[eState];
    // Saving happens before the comparison, so a caller that asks for it can restore later even
    // when the new value equals the current one.
    if (bSave)
        kState.m_kSaved = kState.m_kCurrent;
    if (kState.m_kCurrent != uiValue)
        m_pkDevice->SetRenderState(eState, uiValue);
    else
        ++m_uiRedundantRequests;
    // The device's result is not examined; the cache records what was asked for.
    kState.m_kCurrent = uiValue;
}

uint32_t NiDX9RenderStateManager::GetRenderState(D3DRENDERSTATETYPE eState) const
{
    return eState < kRenderStateCount ? m_akRenderStates[eState].m_kCurrent : 0;
}

// ---------------------------------------------------------------------------------------------
// Shaders and vertex format

void NiDX9RenderStateManager::InitShaderState()
{
    m_bUsingDeclaration = false;
    m_kFVF.m_kCurrent = 0;
    m_kFVF.m_kSaved = 1;
    m_kDeclaration = {};
    m_kVertexShader = {};
    m_kPixelShader = {};
}

void NiDX9RenderStateManager::SaveShaderState()
{
    m_kFVF.m_kSaved = m_kFVF.m_kCurrent;
    m_kDeclaration.m_pkSaved = m_kDeclaration.m_pkCurrent;
    // Marks the saved pointer as meaningful even when it is null. Without the flag a restore could
    // not tell a saved null from nothing saved.
    m_kDeclaration.m_bSavedKnown = true;
}

void NiDX9RenderStateManager::RestoreShaderState()
{
    // The format goes first and the declaration second. Each replaces the other on the device, so
    // a saved declaration that is not null is the one left bound.
    RestoreFVF();
    RestoreDeclaration();
}

void NiDX9RenderStateManager::SetPixelShader(IDirect3DPixelShader9* pkShader, bool bSave)
{
    if (bSave)
    {
        m_kPixelShader.m_pkSaved = m_kPixelShader.m_pkCurrent;
        m_kPixelShader.m_bSavedKnown = true;
    }
    // Shaders are compared by address and no AddRef is made here. A shader about to be destroyed
    // must therefore go through ClearPixelShader, or a new one at the same address would be taken
    // for already bound.
    if (m_kPixelShader.m_pkCurrent != pkShader)
        m_pkDevice->SetPixelShader(pkShader);
    else
        ++m_uiRedundantRequests;
    m_kPixelShader.m_pkCurrent = pkShader;
}

void NiDX9RenderStateManager::RestorePixelShader()
{
    if (m_kPixelShader.m_bSavedKnown)
        SetPixelShader(m_kPixelShader.m_pkSaved, false);
}

void NiDX9RenderStateManager::ClearPixelShader(IDirect3DPixelShader9* pkShader)
{
    // The device is unbound only when this shader is the current one. The saved slot is checked
    // separately, since a shader can be saved without being bound and a later restore would set a
    // dead pointer.
    if (m_kPixelShader.m_pkCurrent == pkShader)
    {
        m_kPixelShader.m_pkCurrent = nullptr;
        m_pkDevice->SetPixelShader(nullptr);
    }
    if (m_kPixelShader.m_pkSaved == pkShader)
        m_kPixelShader.m_pkSaved = nullptr;
}

void NiDX9RenderStateManager::SetVertexShader(IDirect3DVertexShader9* pkShader, bool bSave)
{
    if (bSave)
    {
        m_kVertexShader.m_pkSaved = m_kVertexShader.m_pkCurrent;
        m_kVertexShader.m_bSavedKnown = true;
    }
    // Follows the same rules as SetPixelShader: comparison by address, a null shader allowed, and
    // the cache updated after the call.
    if (m_kVertexShader.m_pkCurrent != pkShader)
        m_pkDevice->SetVertexShader(pkShader);
    else
        ++m_uiRedundantRequests;
    m_kVertexShader.m_pkCurrent = pkShader;
}

void NiDX9RenderStateManager::RestoreVertexShader()
{
    if (m_kVertexShader.m_bSavedKnown)
        SetVertexShader(m_kVertexShader.m_pkSaved, false);
}

void NiDX9RenderStateManager::ClearVertexShader(IDirect3DVertexShader9* pkShader)
{
    // The counterpart of ClearPixelShader. SetSoftwareVertexProcessing also uses it to unbind
    // whatever shader is current.
    if (m_kVertexShader.m_pkCurrent == pkShader)
    {
        m_kVertexShader.m_pkCurrent = nullptr;
        m_pkDevice->SetVertexShader(nullptr);
    }
    if (m_kVertexShader.m_pkSaved == pkShader)
        m_kVertexShader.m_pkSaved = nullptr;
}

void NiDX9RenderStateManager::SetFVF(uint32_t uiFVF, bool bSave)
{
    // Zero means no format, as in GetFVF while a declaration is in use, so it is ignored and the
    // present binding stays.
    if (uiFVF == 0)
        return;
    // An equal format is redundant only if no declaration has come in between. Setting format A,
    // then a declaration, then A again must reach the device, because the declaration displaced A.
    if (!m_bUsingDeclaration && m_kFVF.m_kCurrent == uiFVF)
    {
        ++m_uiRedundantRequests;
        return;
    }
    m_bUsingDeclaration = false;
    if (bSave)
        m_kFVF.m_kSaved = m_kFVF.m_kCurrent;
    m_kFVF.m_kCurrent = uiFVF;
    m_pkDevice->SetFVF(uiFVF);
}

uint32_t NiDX9RenderStateManager::GetFVF() const
{
    // The old format stays in the cache while a declaration is bound, so the flag decides whether
    // it is still in force.
    return m_bUsingDeclaration ? 0 : m_kFVF.m_kCurrent;
}

void NiDX9RenderStateManager::RestoreFVF()
{
    SetFVF(m_kFVF.m_kSaved, false);
}

void NiDX9RenderStateManager::ClearFVF(uint32_t uiFVF)
{
    if (m_kFVF.m_kCurrent == uiFVF)
    {
        // Zero would be refused by SetFVF, so a plain position format stands in for the removed
        // one and a later restore still has something valid to set.
        m_kFVF.m_kCurrent = D3DFVF_XYZ;
        // While a declaration is bound only the cache changes; a SetFVF call here would knock that
        // declaration off the device.
        if (!m_bUsingDeclaration)
            m_pkDevice->SetFVF(D3DFVF_XYZ);
    }
    if (m_kFVF.m_kSaved == uiFVF)
        m_kFVF.m_kSaved = D3DFVF_XYZ;
}

void NiDX9RenderStateManager::SetDeclaration(IDirect3DVertexDeclaration9* pkDecl, bool bSave)
{
    if (!pkDecl)
        return;
    // The mirror of the test in SetFVF: the same pointer is redundant only while declarations are
    // the active kind.
    if (m_bUsingDeclaration && m_kDeclaration.m_pkCurrent == pkDecl)
    {
        ++m_uiRedundantRequests;
        return;
    }
    m_bUsingDeclaration = true;
    if (bSave)
    {
        m_kDeclaration.m_pkSaved = m_kDeclaration.m_pkCurrent;
        m_kDeclaration.m_bSavedKnown = true;
    }
    m_kDeclaration.m_pkCurrent = pkDecl;
    m_pkDevice->SetVertexDeclaration(pkDecl);
}

IDirect3DVertexDeclaration9* NiDX9RenderStateManager::GetDeclaration() const
{
    return m_bUsingDeclaration ? m_kDeclaration.m_pkCurrent : nullptr;
}

void NiDX9RenderStateManager::RestoreDeclaration()
{
    if (m_kDeclaration.m_bSavedKnown)
        SetDeclaration(m_kDeclaration.m_pkSaved, false);
}

void NiDX9RenderStateManager::ClearDeclaration(IDirect3DVertexDeclaration9* pkDecl)
{
    if (!m_bUsingDeclaration || !pkDecl)
        return;
    if (m_kDeclaration.m_pkCurrent == pkDecl)
    {
        // m_bUsingDeclaration stays true, so GetDeclaration returns null and the next format or
        // declaration is sent to the device without being mistaken for a repeat.
        m_kDeclaration.m_pkCurrent = nullptr;
        m_pkDevice->SetVertexDeclaration(nullptr);
    }
    if (m_kDeclaration.m_pkSaved == pkDecl)
        m_kDeclaration.m_pkSaved = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Texture stages, samplers and textures

void NiDX9RenderStateManager::InitTextureStageStates()
{
    // Covers only the stages counted by SetStageCount; with a count of zero nothing is initialised
    // here.
    for (uint32_t uiStage = 0; uiStage < m_uiStageCount; ++uiStage)
    {
        // Writes both cached values and the device unconditionally, for the same reason as
        // InitRenderStates.
        auto write = [this, uiStage](uint32_t uiState, uint32_t uiValue)
        {
            m_aakStageStates[uiStage][uiState].m_kCurrent = uiValue;
            m_aakStageStates[uiStage][uiState].m_kSaved = uiValue;
            m_pkDevice->SetTextureStageState(
                uiStage, static_cast<D3DTEXTURESTAGESTATETYPE>(uiState), uiValue);
        };
        // Stage 0 multiplies the texture by the current colour, which at the first stage is the
        // diffuse colour. A disabled colour operation ends the chain, so the stages after it add
        // nothing until they are set up.
        write(D3DTSS_COLOROP, uiStage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE);
        write(D3DTSS_COLORARG1, D3DTA_TEXTURE);
        write(D3DTSS_COLORARG2, D3DTA_CURRENT);
        write(D3DTSS_ALPHAOP, uiStage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE);
        write(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        write(D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        write(D3DTSS_BUMPENVMAT00, 0);
        write(D3DTSS_BUMPENVMAT01, 0);
        write(D3DTSS_BUMPENVMAT10, 0);
        write(D3DTSS_BUMPENVMAT11, 0);
        // Each stage reads the texture coordinate set of its own number: stage 2 uses set 2.
        write(D3DTSS_TEXCOORDINDEX, uiStage);
        write(D3DTSS_BUMPENVLSCALE, 0);
        write(D3DTSS_BUMPENVLOFFSET, 0);
        write(D3DTSS_TEXTURETRANSFORMFLAGS, 0);
        write(D3DTSS_COLORARG0, D3DTA_CURRENT);
        write(D3DTSS_ALPHAARG0, D3DTA_CURRENT);
        write(D3DTSS_RESULTARG, D3DTA_CURRENT);

        for (uint32_t uiState = 0; uiState < 13; ++uiState)
        {
            // A cached value that differs, so that the set below reaches the device.
            m_aakSamplerStates[uiStage][uiState].m_kCurrent = kSamplerDefaults[uiState] + 1;
            SetSamplerState(uiStage, uiState, kSamplerDefaults[uiState], false);
        }
    }
}

void NiDX9RenderStateManager::SaveTextureStageStates()
{
    for (uint32_t uiStage = 0; uiStage < m_uiStageCount; ++uiStage)
    {
        // Stage and sampler states are saved together, and RestoreTextureStageStates brings both
        // back. As with render states, there is one level of saving.
        for (Cached<uint32_t>& kState : m_aakStageStates[uiStage])
            kState.m_kSaved = kState.m_kCurrent;
        for (Cached<uint32_t>& kState : m_aakSamplerStates[uiStage])
            kState.m_kSaved = kState.m_kCurrent;
    }
}

void NiDX9RenderStateManager::RestoreTextureStageState(uint32_t uiStage, uint32_t uiState)
{
    if (uiStage < kMaxStages && uiState < kStageStateCount)
        SetTextureStageState(uiStage, uiState, m_aakStageStates[uiStage][uiState].m_kSaved, false);
}

void NiDX9RenderStateManager::RestoreTextureStageStates()
{
    for (uint32_t uiStage = 0; uiStage < m_uiStageCount; ++uiStage)
    {
        // Goes through the caching setters, so unchanged entries are only counted as redundant and
        // the device sees just the differences.
        for (uint32_t uiState = 0; uiState < kStageStateCount; ++uiState)
            RestoreTextureStageState(uiStage, uiState);
        for (uint32_t uiState = 0; uiState < kSamplerStateCount; ++uiState)
            RestoreSamplerState(uiStage, uiState);
    }
}

void NiDX9RenderStateManager::SetTextureStageState(uint32_t uiStage, uint32_t uiState,
                                                   uint32_t uiValue, bool bSave)
{
    // Checked against the array size and not the stage count, so stages that
    // InitTextureStageStates left out can still be set.
    if (uiStage >= kMaxStages || uiState >= kStageStateCount)
        return;
    Cached<uint32_t>& kState = m_aakStageStates[uiStage][uiState];
    if (bSave)
        kState.m_kSaved = kState.m_kCurrent;
    if (kState.m_kCurrent != uiValue)
        m_pkDevice->SetTextureStageState(uiStage, static_cast<D3DTEXTURESTAGESTATETYPE>(uiState),
                                         uiValue);
    else
        ++m_uiRedundantRequests;
    kState.m_kCurrent = uiValue;
}

uint32_t NiDX9RenderStateManager::GetTextureStageState(uint32_t uiStage, uint32_t uiState) const
{
    if (uiStage >= kMaxStages || uiState >= kStageStateCount)
        return 0;
    return m_aakStageStates[uiStage][uiState].m_kCurrent;
}

void NiDX9RenderStateManager::SetSamplerState(uint32_t uiSampler, uint32_t uiState,
                                              uint32_t uiValue, bool bSave)
{
    if (uiSampler >= kMaxStages || uiState >= kSamplerStateCount)
        return;
    Cached<uint32_t>& kState = m_aakSamplerStates[uiSampler][uiState];
    // Returns before bSave is looked at: with an equal value the saved one is kept, unlike in
    // SetTextureStageState.
    if (kState.m_kCurrent == uiValue)
    {
        ++m_uiRedundantRequests;
        return;
    }
    if (bSave)
        kState.m_kSaved = kState.m_kCurrent;
    kState.m_kCurrent = uiValue;
    // Engine states 13 to 16 have no device counterpart; they are remembered for GetSamplerState
    // but not sent.
    if (const uint32_t uiD3DState = SamplerStateOf(uiState))
        m_pkDevice->SetSamplerState(uiSampler, static_cast<D3DSAMPLERSTATETYPE>(uiD3DState),
                                    uiValue);
}

uint32_t NiDX9RenderStateManager::GetSamplerState(uint32_t uiSampler, uint32_t uiState) const
{
    if (uiSampler >= kMaxStages || uiState >= kSamplerStateCount)
        return 0;
    return m_aakSamplerStates[uiSampler][uiState].m_kCurrent;
}

void NiDX9RenderStateManager::RestoreSamplerState(uint32_t uiSampler, uint32_t uiState)
{
    if (uiSampler < kMaxStages && uiState < kSamplerStateCount)
        SetSamplerState(uiSampler, uiState, m_aakSamplerStates[uiSampler][uiState].m_kSaved, false);
}

void NiDX9RenderStateManager::ClearTextures()
{
    for (uint32_t uiStage = 0; uiStage < kMaxStages; ++uiStage)
    {
        // The cache is emptied for every stage, the device only for those in use. The device call
        // is unconditional, so this also works when the cached pointers no longer match it.
        m_apkTextures[uiStage] = nullptr;
        if (uiStage < m_uiStageCount)
            m_pkDevice->SetTexture(uiStage, nullptr);
    }
}

void NiDX9RenderStateManager::SetTexture(uint32_t uiStage, IDirect3DBaseTexture9* pkTexture)
{
    if (uiStage >= kMaxStages)
        return;
    // Textures are compared by address like shaders, and no reference is taken here, so
    // RemoveTexture must be called before a texture is freed.
    if (m_apkTextures[uiStage] == pkTexture)
    {
        ++m_uiRedundantRequests;
        return;
    }
    m_apkTextures[uiStage] = pkTexture;
    m_pkDevice->SetTexture(uiStage, pkTexture);
}

IDirect3DBaseTexture9* NiDX9RenderStateManager::GetTexture(uint32_t uiStage) const
{
    return uiStage < kMaxStages ? m_apkTextures[uiStage] : nullptr;
}

void NiDX9RenderStateManager::RemoveTexture(IDirect3DBaseTexture9* pkTexture)
{
    // Null would match every empty stage and merely add redundant requests.
    if (!pkTexture)
        return;
    // One texture may be bound to several stages, so the search does not stop at the first match.
    // SetTexture clears the cache entry and the device binding together.
    for (uint32_t uiStage = 0; uiStage < kMaxStages; ++uiStage)
        if (m_apkTextures[uiStage] == pkTexture)
            SetTexture(uiStage, nullptr);
}

void NiDX9RenderStateManager::SetSoftwareVertexProcessing(bool bSoftware)
{
    // Only a device created for mixed processing can switch while running; on others the request
    // is ignored.
    if (bSoftware == m_bSoftwareVertexProcessing || !m_bMixedVertexProcessing)
        return;
    m_bSoftwareVertexProcessing = bSoftware;
    m_pkDevice->SetSoftwareVertexProcessing(bSoftware);
    // Passing the current shader makes the match certain, so the device is left with no vertex
    // shader and the next one set reaches it even if it is the same as before.
    ClearVertexShader(m_kVertexShader.m_pkCurrent);
}

// ---------------------------------------------------------------------------------------------
// Defaults

void NiDX9RenderStateManager::InitializeStates()
{
    // These calls write to the device without trusting the cache and must come first. The settings
    // below go through the cache and reach the device only where they differ from the defaults:
    // culling changes from CCW to CW, while solid fill is already in place.
    InitRenderStates();
    InitShaderState();
    InitTextureStageStates();
    ClearTextures();
    m_kMaterialCache.Reset();

    SetRenderState(D3DRS_CULLMODE, D3DCULL_CW, false);
    SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID, false);
    SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD, false);
    SetRenderState(D3DRS_ALPHABLENDENABLE, 0, false);
    // The factors are set although blending is off, matching those of the default alpha property.
    SetRenderState(D3DRS_SRCBLEND, kAlphaFunctions[NiAlphaProperty::ALPHA_SRCALPHA], false);
    SetRenderState(D3DRS_DESTBLEND, kAlphaFunctions[NiAlphaProperty::ALPHA_INVSRCALPHA], false);
    SetRenderState(D3DRS_ALPHATESTENABLE, 0, false);
    SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS, false);
    SetRenderState(D3DRS_ALPHAREF, 0, false);
    // Depth starts with every pixel passing and nothing written; a z-buffer property given to
    // UpdateRenderState replaces both settings.
    SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS, false);
    SetRenderState(D3DRS_ZWRITEENABLE, 0, false);
    SetRenderState(D3DRS_DITHERENABLE, 0, false);
    SetRenderState(D3DRS_SPECULARENABLE, 0, false);
    SetRenderState(D3DRS_FOGENABLE, 0, false);
    // Linear table fog is chosen only where ReadCapabilities found support. ApplyFog relies on
    // these modes when it has no table fog to switch.
    SetRenderState(D3DRS_FOGTABLEMODE, (m_uiFlags & kTableFog) ? D3DFOG_LINEAR : D3DFOG_NONE,
                   false);
    SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR, false);
    SetRenderState(D3DRS_RANGEFOGENABLE, 0, false);
    SetRenderState(D3DRS_FOGCOLOR, 0, false);
    SetRenderState(D3DRS_NORMALIZENORMALS, 1, false);
    // A preference for w-buffering counts only when the device reports it; otherwise ordinary
    // z-buffering is used.
    SetRenderState(D3DRS_ZENABLE,
                   m_bPreferWBuffer && (m_uiFlags & kWBufferSupported) ? D3DZB_USEW : D3DZB_TRUE,
                   false);
    SetRenderState(D3DRS_COLORVERTEX, 1, false);

    NiColor kFog;
    // If there is no default fog property, the colour kFog was constructed with is used.
    if (const NiFogProperty* pkDefaultFog = NiFogProperty::GetDefault())
        kFog = pkDefaultFog->GetFogColor();
    m_afLastFogColor[0] = kFog.r;
    m_afLastFogColor[1] = kFog.g;
    m_afLastFogColor[2] = kFog.b;
    // Fills the packed colour along with its three components, so the first ApplyFog can compare
    // against a matching pair.
    m_uiFogColor = PackColour(kFog.r, kFog.g, kFog.b);
}
