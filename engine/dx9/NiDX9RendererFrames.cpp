// The renderer's frames, clears, render targets, screen copies and small settings, and the
// operations whose engine classes are not built yet.
#include "engine/dx9/NiDX9FormatDesc.h"
#include "engine/dx9/NiDX9LightManager.h"
#include "engine/dx9/NiDX9OnscreenTarget.h"
#include "engine/dx9/NiDX9RenderedTextureData.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9Trace.h"
#include "engine/dx9/NiDX9VertexBufferManager.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiRenderedTexture.h"
#include "platform/d3d9/D3D9.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace platform;

namespace
{
// How many of the largest mipmap levels source textures leave out (process-wide).
uint32_t g_uiMipmapSkipLevel = 0;

// A target fraction times the target size, truncated; values no pixel can have are held at the
// ends of the integer range.
int32_t ToPixel(float f)
{
    // The negated comparison is also true for NaN, so this one test catches NaN (returned as 0)
    // and values at or below the integer minimum. Both must be stopped before the cast, because
    // converting an out-of-range float to an integer is undefined in C++.
    if (!(f > -2147483648.0f))
        return f != f ? 0 : INT32_MIN;
    // As a float, 2147483647 rounds up to 2147483648, so a value that passes this test is at most
    // 2147483520 and fits an int32_t.
    if (f >= 2147483647.0f)
        return INT32_MAX;
    return int32_t(f);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Creating onscreen targets

NiDX9OnscreenTarget* NiDX9Renderer::CreateBackBufferTarget(IDirect3DDevice9* pkDevice,
                                                           const D3DPRESENT_PARAMETERS& kParams)
{
    if (!pkDevice)
        return nullptr;
    auto* pkTarget = new NiDX9BackBufferTarget;
    pkTarget->m_kParameters = kParams;
    // The target keeps its own pointer to the device, so it takes its own reference.
    pkDevice->AddRef();
    pkTarget->m_pkDevice = pkDevice;

    // GetRenderTarget returns whatever is bound at slot 0, so the device's back buffer must still
    // be bound there when this runs. The surface is adopted only if the query succeeded.
    IDirect3DSurface9* pkSurface = nullptr;
    if (FAILED(pkDevice->GetRenderTarget(0, &pkSurface)) || !pkTarget->AdoptColorSurface(pkSurface))
    {
        delete pkTarget;
        return nullptr;
    }
    NiDX9Trace("NiDX9Renderer::Create> Using %s backbuffer format\n",
               GetD3DFormatName(pkTarget->m_pkPixelFormat->GetD3DFormat()));
    // Depth is optional: if the device has no depth surface, the target is still returned, and
    // ClearBuffer later drops the depth and stencil flags for it.
    IDirect3DSurface9* pkDepth = nullptr;
    if (SUCCEEDED(pkDevice->GetDepthStencilSurface(&pkDepth)))
        pkTarget->m_pkDepth = pkDepth;
    // The binding limits are shared by all render targets. A limit of 0 is taken as not set yet,
    // so later back buffer targets leave the existing values alone.
    if (NiDX9RenderTarget::GetSimultaneousTargetLimit() == 0)
        NiDX9RenderTarget::SetBindingLimits(m_uiMaxSimultaneousRTs, m_bIndependentBitDepths);
    NiDX9Trace("NiDX9Renderer::Create> Using %s depth/stencil format\n",
               GetD3DFormatName(kParams.AutoDepthStencilFormat));
    return pkTarget;
}

NiDX9OnscreenTarget* NiDX9Renderer::CreateSwapChainTarget(IDirect3DDevice9* pkDevice,
                                                          const D3DPRESENT_PARAMETERS& kParams)
{
    if (!pkDevice)
        return nullptr;
    auto* pkTarget = new NiDX9SwapChainTarget;
    pkTarget->m_kParameters = kParams;
    IDirect3DSurface9* pkSurface = nullptr;
    // The target's own copy of the parameters is passed because Direct3D writes the values it
    // settled on, such as the back buffer size and format, back into the structure. The order of
    // the tests matters: the swap chain pointer is used only after its creation succeeded.
    if (pkDevice->CreateAdditionalSwapChain(&pkTarget->m_kParameters, &pkTarget->m_pkSwapChain) !=
            D3D_OK ||
        FAILED(pkTarget->m_pkSwapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &pkSurface)) ||
        !pkTarget->AdoptColorSurface(pkSurface))
    {
        delete pkTarget;
        return nullptr;
    }
    NiDX9Trace("NiDX9Renderer::Create> Using %s backbuffer format\n",
               GetD3DFormatName(pkTarget->m_pkPixelFormat->GetD3DFormat()));
    const D3DPRESENT_PARAMETERS& kCopy = pkTarget->m_kParameters;
    IDirect3DSurface9* pkDepth = nullptr;
    // An additional swap chain gets no automatic depth surface, so one is created here. It uses
    // the multisample settings of the colour surface, since Direct3D 9 needs them to match when
    // both are bound. A failure leaves the target usable without depth.
    if (pkDevice->CreateDepthStencilSurface(pkTarget->m_uiWidth, pkTarget->m_uiHeight,
                                            kCopy.AutoDepthStencilFormat, kCopy.MultiSampleType,
                                            kCopy.MultiSampleQuality, true, &pkDepth) == D3D_OK)
        pkTarget->m_pkDepth = pkDepth;
    NiDX9Trace("NiDX9Renderer::Create> Using %s depth/stencil format\n",
               GetD3DFormatName(kCopy.AutoDepthStencilFormat));
    return pkTarget;
}

// ---------------------------------------------------------------------------------------------
// Frames

bool NiDX9Renderer::BeginFrame()
{
    if (!LostDeviceCheck())
        return false;
    // The drawing preparation runs before BeginScene, so it has already happened when BeginScene
    // fails and the call returns false.
    BeginFrameDrawing();
    if (FAILED(m_pkD3DDevice9->BeginScene()))
        return false;
    // Set only after BeginScene succeeded. EndFrame needs this flag, while SetRenderTarget and
    // SetRenderTargetAt refuse to work as long as it is set.
    m_bFrameOpen = true;
    return true;
}

bool NiDX9Renderer::EndFrame()
{
    if (!m_bFrameOpen)
        return false;
    m_pkD3DDevice9->EndScene();
    m_bFrameOpen = false;
    return true;
}

bool NiDX9Renderer::PresentFrame()
{
    if (!LostDeviceCheck() || !m_pkCurrentRenderTarget)
        return false;
    // The frame counter advances after Display even if Display reports failure. A lost device or a
    // missing target returns earlier and leaves the counter alone.
    const bool bShown = m_pkCurrentRenderTarget->Display();
    // The frame counter that the per-frame caches compare.
    if (m_pkVBManager)
        m_pkVBManager->IncrementFrameID();
    return bShown;
}

bool NiDX9Renderer::ClearBuffer(const NiRect<float>* pkRect, uint32_t uiFlags)
{
    if (!LostDeviceCheck() || !m_pkCurrentRenderTarget)
        return false;
    const uint32_t uiWidth = m_pkCurrentRenderTarget->GetWidth();
    const uint32_t uiHeight = m_pkCurrentRenderTarget->GetHeight();

    D3DRECT kRect{0, 0, int32_t(uiWidth), int32_t(uiHeight)};
    if (pkRect)
    {
        // The rectangle is in fractions of the target with y pointing up, while Direct3D counts
        // pixels downwards, hence the 1 - y. On a 640x480 target, left 0.25, right 0.75, top 1 and
        // bottom 0.5 give x from 160 to 480 and y from 0 to 240.
        kRect.x1 = ToPixel(pkRect->m_left * float(uiWidth));
        kRect.y1 = ToPixel((1.0f - pkRect->m_top) * float(uiHeight));
        kRect.x2 = ToPixel(pkRect->m_right * float(uiWidth));
        kRect.y2 = ToPixel((1.0f - pkRect->m_bottom) * float(uiHeight));
    }

    const bool bDepthSurface = m_pkCurrentRenderTarget->GetDepthSurface() != nullptr;
    uint32_t uiD3DFlags = 0;
    if (uiFlags & CLEAR_BACKBUFFER)
        uiD3DFlags |= D3DCLEAR_TARGET;
    // Direct3D fails the whole Clear if depth or stencil is requested with no depth surface bound,
    // so these flags are dropped and the colour clear can still go through.
    if ((uiFlags & CLEAR_ZBUFFER) && bDepthSurface)
        uiD3DFlags |= D3DCLEAR_ZBUFFER;
    if ((uiFlags & CLEAR_STENCIL) && (m_uiRendFlags & CAPS_STENCIL) && bDepthSurface)
        uiD3DFlags |= D3DCLEAR_STENCIL;

    // Clear is clipped to the viewport, so a smaller one left by earlier drawing would cut the
    // cleared area. The full-size viewport stays set afterwards, both in the member and on the
    // device.
    m_kViewport = D3DVIEWPORT9{0, 0, uiWidth, uiHeight, 0.0f, 1.0f};
    m_pkD3DDevice9->SetViewport(&m_kViewport);
    return SUCCEEDED(
        m_pkD3DDevice9->Clear(1, &kRect, uiD3DFlags, m_uiBackground, m_fZClear, m_uiStencilClear));
}

// ---------------------------------------------------------------------------------------------
// Render targets

bool NiDX9Renderer::SetCurrentRenderTarget(NiDX9RenderTarget* pkTarget)
{
    if (!pkTarget)
        pkTarget = m_pkBackBufferTarget;
    // The target is bound first and recorded only on success, so after a failure
    // m_pkCurrentRenderTarget still names the previous one.
    if (!pkTarget || !pkTarget->SetAsRenderTarget(m_pkD3DDevice9, 0))
        return false;
    m_pkCurrentRenderTarget = pkTarget;
    return true;
}

bool NiDX9Renderer::SetRenderTargetAtIndex(uint32_t uiIndex, NiDX9RenderTarget* pkTarget)
{
    // Null at index 0 is refused here, although SetCurrentRenderTarget itself would read null as
    // the back buffer.
    if (uiIndex == 0)
        return pkTarget && SetCurrentRenderTarget(pkTarget);
    // Binding another index does not change m_pkCurrentRenderTarget, so sizes, clears and
    // presenting keep following the target at slot 0.
    if (pkTarget)
        return pkTarget->SetAsRenderTarget(m_pkD3DDevice9, uiIndex);
    NiDX9RenderTarget::ClearRenderTarget(m_pkD3DDevice9, uiIndex);
    return true;
}

bool NiDX9Renderer::SetRenderTarget(NiRenderedTexture* pkTexture)
{
    // Targets cannot be switched through textures between BeginFrame and EndFrame.
    if (m_bFrameOpen)
        return false;
    // The extra slots are emptied before slot 0 changes, so targets from an earlier multi-target
    // setup do not stay bound beside the new one. This happens even if the texture is refused
    // below.
    for (uint32_t uiSlot = 1; uiSlot < NiDX9RenderTarget::kMaxSlots; ++uiSlot)
        NiDX9RenderTarget::ClearRenderTarget(m_pkD3DDevice9, uiSlot);
    // A texture's target comes from its renderer data; data without a target (or no texture)
    // means the back buffer.
    NiDX9RenderTarget* pkTarget = m_pkBackBufferTarget;
    if (pkTexture)
    {
        auto* pkData = static_cast<NiDX9TextureData*>(pkTexture->GetRendererData());
        // A texture with no renderer data at all is an error and does not fall back to the back
        // buffer.
        if (!pkData)
            return false;
        NiDX9RenderedTextureData* pkRendered = pkData->GetAsRenderedTextureData();
        if (pkRendered && pkRendered->GetRenderTarget())
            pkTarget = pkRendered->GetRenderTarget();
    }
    return SetCurrentRenderTarget(pkTarget);
}

bool NiDX9Renderer::SetRenderTargetAt(uint32_t uiIndex, NiRenderedTexture* pkTexture)
{
    if (m_bFrameOpen)
        return false;
    // Index 0 goes through SetRenderTarget, which empties every other slot, so it has to be set
    // first. Setting 0 and then 1 keeps both; setting 1 and then 0 loses 1.
    if (uiIndex == 0)
        return SetRenderTarget(pkTexture);
    // Another index needs the texture's data and its target; the current target stays.
    auto* pkData =
        pkTexture ? static_cast<NiDX9TextureData*>(pkTexture->GetRendererData()) : nullptr;
    NiDX9RenderedTextureData* pkRendered = pkData ? pkData->GetAsRenderedTextureData() : nullptr;
    if (!pkRendered || !pkRendered->GetRenderTarget())
        return false;
    return pkRendered->GetRenderTarget()->SetAsRenderTarget(m_pkD3DDevice9, uiIndex);
}

NiDX9OnscreenTarget* NiDX9Renderer::GetSwapChainRenderTarget(HWND kWindow) const
{
    for (const auto& kEntry : m_kSwapChainTargets)
        if (kEntry.first == kWindow)
            return kEntry.second;
    return nullptr;
}

bool NiDX9Renderer::CreateSwapChainRenderTarget(uint32_t uiUseFlags, HWND kWindow,
                                                uint32_t uiFrameBufferFormat,
                                                uint32_t uiDepthStencilFormat,
                                                uint32_t uiPresentationInterval,
                                                uint32_t uiSwapEffect, uint32_t uiMultisample,
                                                uint32_t uiBackBufferCount, uint32_t uiRefreshRate)
{
    // A null window or one that already has a target counts as success. An existing target is kept
    // as it is, and the new settings are ignored.
    if (!kWindow || GetSwapChainRenderTarget(kWindow))
        return true;
    D3DPRESENT_PARAMETERS kParams{};
    if (!BuildPresentParameters(kWindow, 0, 0, uiUseFlags, uiMultisample, uiFrameBufferFormat,
                                uiDepthStencilFormat, uiBackBufferCount, uiSwapEffect,
                                uiRefreshRate, uiPresentationInterval, kParams))
        return false;
    NiDX9OnscreenTarget* pkTarget = CreateSwapChainTarget(m_pkD3DDevice9, kParams);
    if (!pkTarget)
        return false;
    // Only finished targets enter the list, one for each window. The list entry is what
    // DestroySwapChainRenderTarget later finds and deletes.
    m_kSwapChainTargets.emplace_back(kWindow, pkTarget);
    return true;
}

void NiDX9Renderer::DestroySwapChainRenderTarget(HWND kWindow)
{
    auto it = std::find_if(m_kSwapChainTargets.begin(), m_kSwapChainTargets.end(),
                           [kWindow](const auto& kEntry) { return kEntry.first == kWindow; });
    // The target now serving as the back buffer is not destroyed. Another one must first take its
    // place through UseSwapChainRenderTarget.
    if (it == m_kSwapChainTargets.end() || it->second == m_pkBackBufferTarget)
        return;
    // The pointer is copied out first, because erasing the entry invalidates the iterator.
    NiDX9OnscreenTarget* pkTarget = it->second;
    m_kSwapChainTargets.erase(it);
    if (pkTarget == m_pkCurrentRenderTarget)
    {
        // Drawing goes back to the back buffer, so that nothing points at the dead target.
        m_pkCurrentRenderTarget = m_pkBackBufferTarget;
        if (m_pkBackBufferTarget)
            m_pkBackBufferTarget->SetAsRenderTarget(m_pkD3DDevice9, 0);
    }
    delete pkTarget;
}

uint32_t NiDX9Renderer::UseSwapChainRenderTarget(HWND kWindow)
{
    NiDX9OnscreenTarget* pkTarget = GetSwapChainRenderTarget(kWindow);
    // The result is a code, not a flag: 0 means success, 1 that the window has no target, and 2
    // that binding failed.
    if (!pkTarget)
        return 1;
    for (uint32_t uiSlot = 1; uiSlot < NiDX9RenderTarget::kMaxSlots; ++uiSlot)
        NiDX9RenderTarget::ClearRenderTarget(m_pkD3DDevice9, uiSlot);
    if (!pkTarget->SetAsRenderTarget(m_pkD3DDevice9, 0))
        return 2;
    m_pkCurrentRenderTarget = pkTarget;
    // The window's target also becomes the back buffer, so a later request for a null target or
    // texture leads to this window.
    m_pkBackBufferTarget = pkTarget;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Screen copies

void NiDX9Renderer::CopyToRenderTarget(IDirect3DSurface9* pkSource, uint32_t uiSourceWidth,
                                       uint32_t uiSourceHeight, const NiRect<uint32_t>* pkRect,
                                       uint32_t uiX, uint32_t uiY)
{
    if (!pkSource || !m_pkCurrentRenderTarget || !m_pkCurrentRenderTarget->GetColorSurface() ||
        !m_pkBackBufferTarget)
        return;

    uint32_t uiLeft = 0, uiRight = uiSourceWidth, uiTop = 0, uiBottom = uiSourceHeight;
    if (pkRect)
    {
        // Edges beyond the source are pulled in to its size, so an oversized rectangle copies only
        // what exists.
        uiLeft = std::min(pkRect->m_left, uiSourceWidth);
        uiRight = std::min(pkRect->m_right, uiSourceWidth);
        uiTop = std::min(pkRect->m_top, uiSourceHeight);
        uiBottom = std::min(pkRect->m_bottom, uiSourceHeight);
    }
    // Fit into the back buffer at (x, y).
    const uint32_t uiWidth = m_pkBackBufferTarget->GetWidth();
    const uint32_t uiHeight = m_pkBackBufferTarget->GetHeight();
    // These tests must come before the subtractions below, because unsigned differences would wrap
    // to huge sizes. An empty or inverted rectangle also ends here.
    if (uiX >= uiWidth || uiY >= uiHeight || uiLeft >= uiRight || uiTop >= uiBottom)
        return;
    // The copy is cropped, not scaled. With a 256-pixel-wide source, a 640-pixel-wide back buffer
    // and x = 500, only min(256, 140) = 140 columns are copied.
    uiRight = uiLeft + std::min(uiRight - uiLeft, uiWidth - uiX);
    uiBottom = uiTop + std::min(uiBottom - uiTop, uiHeight - uiY);

    const RECT kSource{int32_t(uiLeft), int32_t(uiTop), int32_t(uiRight), int32_t(uiBottom)};
    const POINT kDest{int32_t(uiX), int32_t(uiY)};
    // UpdateSurface copies from system memory to default-pool memory without converting formats,
    // so the source must be a system-memory surface in the target's format.
    m_pkD3DDevice9->UpdateSurface(pkSource, &kSource, m_pkCurrentRenderTarget->GetColorSurface(),
                                  &kDest);
}

// ---------------------------------------------------------------------------------------------
// Settings

uint32_t NiDX9Renderer::GetWidth() const
{
    // The size is that of the target being drawn to, which may be a texture and not the window.
    // With no target it is 0.
    return m_pkCurrentRenderTarget ? m_pkCurrentRenderTarget->GetWidth() : 0;
}

uint32_t NiDX9Renderer::GetHeight() const
{
    return m_pkCurrentRenderTarget ? m_pkCurrentRenderTarget->GetHeight() : 0;
}

uint32_t NiDX9Renderer::GetBitDepth() const
{
    const NiDX9FormatDesc* pkFormat =
        m_pkCurrentRenderTarget ? m_pkCurrentRenderTarget->GetPixelFormat() : nullptr;
    return pkFormat ? pkFormat->GetBitsPerPixel() : 0;
}

const char* NiDX9Renderer::GetDriverInfo() const
{
    return GetDeviceDescription();
}

namespace
{
// A colour component in 0..1 as a byte (truncated); out-of-range values are clamped.
uint32_t ColourByte(float f)
{
    // Written as a negated test so that NaN also gives 0.
    if (!(f > 0.0f))
        return 0;
    // Values of 1 and above are handled before the multiplication, so the result never exceeds
    // 255. For example, 0.5 gives 127.5, which is cut to 127.
    return f >= 1.0f ? 255 : uint32_t(f * 255.0f);
}
} // namespace

void NiDX9Renderer::SetBackgroundColorA(const NiColorA& kColor)
{
    // The bytes are packed as alpha, red, green, blue from the top, the layout Clear expects.
    // Alpha 1, red 0.5, green 0 and blue 1 give 0xFF7F00FF.
    m_uiBackground = (ColourByte(kColor.a) << 24) | (ColourByte(kColor.r) << 16) |
                     (ColourByte(kColor.g) << 8) | ColourByte(kColor.b);
}

void NiDX9Renderer::SetBackgroundColor(const NiColor& kColor)
{
    // A colour without alpha is stored as fully opaque.
    m_uiBackground = 0xFF000000u | (ColourByte(kColor.r) << 16) | (ColourByte(kColor.g) << 8) |
                     ColourByte(kColor.b);
}

void NiDX9Renderer::GetBackgroundColor(NiColorA& kColor) const
{
    // The scale is about 1/255. Colours come back in byte steps, so 0.5 was stored as 127 and is
    // returned as about 0.498.
    constexpr float kScale = 0.003921569f;
    kColor.a = float((m_uiBackground >> 24) & 0xFF) * kScale;
    kColor.r = float((m_uiBackground >> 16) & 0xFF) * kScale;
    kColor.g = float((m_uiBackground >> 8) & 0xFF) * kScale;
    kColor.b = float(m_uiBackground & 0xFF) * kScale;
}

bool NiDX9Renderer::GetLeftRightSwap() const
{
    return m_spRenderState && m_spRenderState->GetLeftRightSwap();
}

bool NiDX9Renderer::SetLeftRightSwap(bool bSwap)
{
    if (m_spRenderState)
        m_spRenderState->SetLeftRightSwap(bSwap);
    return true;
}

bool NiDX9Renderer::SetUseWBuffer(bool bUseWBuffer)
{
    if (m_spRenderState)
        m_spRenderState->SetUseWBuffer(bUseWBuffer);
    // The request is passed on in either case, but the answer comes from the device capabilities:
    // switching off always succeeds, and switching on succeeds only with W-buffer support.
    return !bUseWBuffer || (m_uiRendFlags & CAPS_WBUFFER) != 0;
}

float NiDX9Renderer::GetMaxFogValue() const
{
    // Without a render state the answer is 1.0, and SetMaxFogValue then drops its value.
    return m_spRenderState ? m_spRenderState->GetMaxFogValue() : 1.0f;
}

void NiDX9Renderer::SetMaxFogValue(float fValue)
{
    if (m_spRenderState)
        m_spRenderState->SetMaxFogValue(fValue);
}

bool NiDX9Renderer::SetMipmapSkipLevel(uint32_t uiLevels)
{
    // This only stores the number, which is shared by every renderer in the process.
    g_uiMipmapSkipLevel = uiLevels;
    return true;
}

uint32_t NiDX9Renderer::GetMipmapSkipLevel() const
{
    return g_uiMipmapSkipLevel;
}

// ---------------------------------------------------------------------------------------------
// Operations of parts not built yet

bool NiDX9Renderer::SetCameraData(const NiPoint3& kWorldLoc, const NiPoint3& kWorldDir,
                                  const NiPoint3& kWorldUp, const NiPoint3& kWorldRight,
                                  const ViewFrustum& kFrustum, const NiRect<float>& kPort, bool)
{
    // The trailing bool is ignored, and ApplyCamera gets null as its last argument.
    return ApplyCamera(kWorldLoc, kWorldDir, kWorldUp, kWorldRight, kFrustum, kPort, nullptr);
}

void NiDX9Renderer::PurgeMaterial(NiMaterialProperty* pkMaterial)
{
    if (m_spRenderState)
        m_spRenderState->PurgeMaterial(pkMaterial);
}

void NiDX9Renderer::PurgeEffect(NiDynamicEffect* pkEffect)
{
    // The light manager forgets a light's device record.
    // Called from dying effects: no virtual call on the effect.
    if (m_pkLightManager && pkEffect)
        m_pkLightManager->RemoveEffect(pkEffect);
}

void NiDX9Renderer::PurgeSkinInstanceData(NiSkinInstance* pkSkin)
{
    PurgeBoneMatrices(pkSkin);
}



