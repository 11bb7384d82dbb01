/*
 * Wraps Direct3D 9 colour and depth surfaces as targets and binds them to the device through one
 * process-wide record of what is bound. SetAsRenderTarget compares a target with that record,
 * checks it against the other slots, calls the device only where something differs, and updates
 * the record after the call succeeds. The limits must be set before the first bind, because a
 * limit of 0 rejects each slot. Texture targets are built in two steps: a helper takes the texture
 * and its top-level surface, then the factory adds a new, shared or checked depth surface. Targets
 * hold counted references, while the binding record holds plain pointers.
 */
#include "engine/dx9/NiDX9RenderTarget.h"

#include "engine/dx9/D3DResultName.h"
#include "engine/dx9/NiDX9FormatDesc.h"
#include "engine/dx9/NiDX9OnscreenTarget.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9SystemInfo.h"
#include "engine/dx9/NiDX9Trace.h"
#include "platform/d3d9/D3D9.h"

#include <algorithm>

using namespace platform;

namespace
{
// What is bound to the device, for every renderer of the program.
struct BindingState
{
    // These pointers are compared for identity and hold no reference, so an entry has to be
    // cleared before its surface goes away. Otherwise a new surface at the same address would look
    // as if it were already bound.
    IDirect3DSurface9* apkColor[NiDX9RenderTarget::kMaxSlots] = {};
    IDirect3DSurface9* pkDepth = nullptr;
    uint32_t uiLimit = 0;
    bool bIndependentBitDepths = false;
};

BindingState g_kBinding;

// Takes the pointer by reference so that the caller's member becomes null, which makes a second
// release of the same member do nothing.
template <class T> void ReleaseAndClear(T*& pkObject)
{
    if (pkObject)
    {
        pkObject->Release();
        pkObject = nullptr;
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Binding state

IDirect3DSurface9* NiDX9RenderTarget::GetBoundColorSurface(uint32_t uiSlot)
{
    return uiSlot < kMaxSlots ? g_kBinding.apkColor[uiSlot] : nullptr;
}

IDirect3DSurface9* NiDX9RenderTarget::GetBoundDepthSurface()
{
    return g_kBinding.pkDepth;
}

uint32_t NiDX9RenderTarget::GetSimultaneousTargetLimit()
{
    return g_kBinding.uiLimit;
}

bool NiDX9RenderTarget::GetIndependentBitDepths()
{
    return g_kBinding.bIndependentBitDepths;
}

// The limit returns to 0 as well, so SetAsRenderTarget fails for each slot until SetBindingLimits
// runs again.
void NiDX9RenderTarget::ResetBindingState()
{
    g_kBinding = BindingState{};
}

// Changes the record and leaves the device alone. The next SetAsRenderTarget for the slot then
// finds a difference and calls the device again.
void NiDX9RenderTarget::ForgetBinding(uint32_t uiSlot)
{
    if (uiSlot < kMaxSlots)
        g_kBinding.apkColor[uiSlot] = nullptr;
}

void NiDX9RenderTarget::ForgetBoundDepth()
{
    g_kBinding.pkDepth = nullptr;
}

void NiDX9RenderTarget::SetBindingLimits(uint32_t uiLimit, bool bIndependentBitDepths)
{
    // Clamping keeps any slot below the limit a valid index into apkColor: a device limit of 8 is
    // stored as 4, so slot 4 is refused.
    g_kBinding.uiLimit = std::min(uiLimit, kMaxSlots);
    g_kBinding.bIndependentBitDepths = bIndependentBitDepths;
}

// ---------------------------------------------------------------------------------------------
// Base

NiDX9RenderTarget::~NiDX9RenderTarget()
{
    ReleaseBaseSurfaces();
}

// Not virtual, so the destructor and the subclass can both use it. As the pointers are cleared,
// running it again after ReleaseSurfaces has no effect.
void NiDX9RenderTarget::ReleaseBaseSurfaces()
{
    ReleaseAndClear(m_pkDepth);
    ReleaseAndClear(m_pkColor);
    delete m_pkPixelFormat;
    m_pkPixelFormat = nullptr;
}

void NiDX9RenderTarget::ReleaseSurfaces()
{
    ReleaseBaseSurfaces();
}

// Ownership of the passed reference moves here even on failure, so callers must not release the
// surface themselves. A null surface also gives false. Width and height change only on success.
bool NiDX9RenderTarget::AdoptColorSurface(IDirect3DSurface9* pkSurface)
{
    ReleaseAndClear(m_pkColor);
    delete m_pkPixelFormat;
    m_pkPixelFormat = nullptr;
    m_pkColor = pkSurface;
    D3DSURFACE_DESC kDesc{};
    if (!m_pkColor || FAILED(m_pkColor->GetDesc(&kDesc)))
    {
        ReleaseAndClear(m_pkColor);
        return false;
    }
    m_uiWidth = kDesc.Width;
    m_uiHeight = kDesc.Height;
    m_pkPixelFormat = new NiDX9FormatDesc;
    m_pkPixelFormat->SetFromD3DFormat(kDesc.Format);
    return true;
}

bool NiDX9RenderTarget::SetAsRenderTarget(IDirect3DDevice9* pkDevice, uint32_t uiSlot)
{
    // The limit is at most kMaxSlots, so this test also guards the array index below.
    if (!pkDevice || !m_pkColor || uiSlot >= g_kBinding.uiLimit)
        return false;

    if (g_kBinding.apkColor[uiSlot] != m_pkColor)
    {
        if (uiSlot == 0)
        {
            // A new surface in slot 0 must fit slots 1 to 3, while one in another slot is compared
            // with slot 0 alone. As the bound extras already match slot 0 in size, matching slot 0
            // is enough to match them too.
            if (!IsCompatibleWith(1) || !IsCompatibleWith(2) || !IsCompatibleWith(3))
                return false;
        }
        else if (!IsCompatibleWith(0))
        {
            return false;
        }
        if (FAILED(pkDevice->SetRenderTarget(uiSlot, m_pkColor)))
            return false;
        g_kBinding.apkColor[uiSlot] = m_pkColor;
    }

    // Depth is compared separately from colour, because targets can share a depth surface and one
    // target's depth can change while its colour stays bound. A null m_pkDepth is passed on too,
    // which unbinds the previous target's depth.
    if (uiSlot == 0 && g_kBinding.pkDepth != m_pkDepth)
    {
        if (FAILED(pkDevice->SetDepthStencilSurface(m_pkDepth)))
            return false;
        g_kBinding.pkDepth = m_pkDepth;
    }
    return true;
}

// Compares this target with the surface in the record, not with the device. An unreadable
// description counts as incompatible.
bool NiDX9RenderTarget::IsCompatibleWith(uint32_t uiSlot) const
{
    IDirect3DSurface9* pkBound = GetBoundColorSurface(uiSlot);
    if (!pkBound)
        return true;
    D3DSURFACE_DESC kDesc{};
    if (FAILED(pkBound->GetDesc(&kDesc)))
        return false;
    if (kDesc.MultiSampleType != D3DMULTISAMPLE_NONE || kDesc.Width != m_uiWidth ||
        kDesc.Height != m_uiHeight)
        return false;
    if (g_kBinding.bIndependentBitDepths)
        return true;
    // Bit counts are compared rather than formats, so two different formats of equal depth fit
    // together.
    return m_pkPixelFormat &&
           NiDX9Renderer::GetD3DFormatBitCount(kDesc.Format) == m_pkPixelFormat->GetBitsPerPixel();
}

void NiDX9RenderTarget::ClearRenderTarget(IDirect3DDevice9* pkDevice, uint32_t uiSlot)
{
    // Slot 0 is left alone because Direct3D 9 does not accept a null render target at index 0.
    if (uiSlot == 0 || uiSlot >= kMaxSlots || !g_kBinding.apkColor[uiSlot] || !pkDevice)
        return;
    pkDevice->SetRenderTarget(uiSlot, nullptr);
    g_kBinding.apkColor[uiSlot] = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Texture targets

NiDX9TextureRenderTarget::~NiDX9TextureRenderTarget()
{
    ReleaseAndClear(m_pkTexture);
}

// Repeats the base's work and then drops the texture, leaving a target without surfaces that
// SetAsRenderTarget refuses.
void NiDX9TextureRenderTarget::ReleaseSurfaces()
{
    ReleaseBaseSurfaces();
    ReleaseAndClear(m_pkTexture);
}

NiDX9TextureRenderTarget* NiDX9TextureRenderTarget::CreateLevelColor(IDirect3DTexture9* pkTexture)
{
    auto* pkTarget = new NiDX9TextureRenderTarget;
    // The target takes its own reference, and the caller keeps the one it has. From here on
    // deleting the target gives this reference back, so the error paths need no separate Release.
    pkTexture->AddRef();
    pkTarget->m_pkTexture = pkTexture;

    IDirect3DSurface9* pkSurface = nullptr;
    const HRESULT hr = pkTexture->GetSurfaceLevel(0, &pkSurface);
    if (FAILED(hr))
    {
        NiDX9Trace("NiDX9TextureRenderTarget::Create> FAILED- GetSurfaceLevel - %s",
                   D3DResultName(hr));
        delete pkTarget;
        return nullptr;
    }
    // On failure AdoptColorSurface has already released pkSurface, so deleting the target is all
    // that remains.
    if (!pkTarget->AdoptColorSurface(pkSurface))
    {
        delete pkTarget;
        return nullptr;
    }
    return pkTarget;
}

NiDX9TextureRenderTarget* NiDX9TextureRenderTarget::Create(IDirect3DTexture9* pkTexture,
                                                           D3DFORMAT eDepthFormat,
                                                           IDirect3DDevice9* pkDevice)
{
    if (!pkTexture || !pkDevice)
        return nullptr;
    NiDX9TextureRenderTarget* pkTarget = CreateLevelColor(pkTexture);
    if (!pkTarget)
        return nullptr;
    IDirect3DSurface9* pkDepth = nullptr;
    // A failure here is tolerated: the target is returned without depth, and binding it at slot 0
    // leaves no depth surface bound. The true argument lets the device discard depth contents when
    // another depth surface is set.
    if (SUCCEEDED(pkDevice->CreateDepthStencilSurface(pkTarget->m_uiWidth, pkTarget->m_uiHeight,
                                                      eDepthFormat, D3DMULTISAMPLE_NONE, 0, true,
                                                      &pkDepth)))
        pkTarget->m_pkDepth = pkDepth;
    return pkTarget;
}

// Refusal is silent and leaves m_pkDepth as it was, so callers get a target without depth rather
// than an error.
void NiDX9TextureRenderTarget::ShareCheckedDepth(IDirect3DSurface9* pkDepth)
{
    if (!pkDepth)
        return;
    D3DSURFACE_DESC kDepthDesc{};
    if (FAILED(pkDepth->GetDesc(&kDepthDesc)))
        return;

    bool bAccepted = false;
    NiRenderer* pkCurrent = NiRenderer::GetRenderer();
    // The current renderer may be null or of another kind, so the kind is tested before the cast.
    // Without a DX9 renderer there is nothing to check the format against and the depth surface is
    // refused.
    auto* pkRenderer =
        NiIsKindOf(NiDX9Renderer, pkCurrent) ? static_cast<NiDX9Renderer*>(pkCurrent) : nullptr;
    const NiDX9OnscreenTarget* pkBackBuffer =
        pkRenderer ? static_cast<const NiDX9OnscreenTarget*>(pkRenderer->GetBackBufferTarget())
                   : nullptr;
    if (pkBackBuffer && pkRenderer->GetDeviceDesc() && m_pkPixelFormat)
    {
        const D3DPRESENT_PARAMETERS& kParams = pkBackBuffer->GetPresentParameters();
        const NiDX9DisplayFormatInfo* pkInfo =
            pkRenderer->GetDeviceDesc()->GetDisplayFormatInfo(kParams.BackBufferFormat);
        bAccepted = pkInfo && pkInfo->IsDepthStencilFormatValid(kParams.Windowed,
                                                                m_pkPixelFormat->GetD3DFormat(),
                                                                kDepthDesc.Format);
    }
    // Direct3D 9 needs a depth surface at least as large as the colour surface in both directions.
    // A 512 x 512 target takes a 1024 x 768 depth surface but not a 1024 x 256 one.
    if (bAccepted && kDepthDesc.Width >= m_uiWidth && kDepthDesc.Height >= m_uiHeight)
    {
        pkDepth->AddRef();
        m_pkDepth = pkDepth;
    }
}

NiDX9TextureRenderTarget* NiDX9TextureRenderTarget::Create(IDirect3DTexture9* pkTexture,
                                                           IDirect3DSurface9* pkDepth)
{
    if (!pkTexture)
        return nullptr;
    NiDX9TextureRenderTarget* pkTarget = CreateLevelColor(pkTexture);
    if (!pkTarget)
        return nullptr;
    if (pkDepth)
    {
        D3DSURFACE_DESC kDepthDesc{};
        // An unreadable depth surface fails the whole creation, whereas a readable but unsuitable
        // one just leaves the target without depth.
        if (FAILED(pkDepth->GetDesc(&kDepthDesc)))
        {
            delete pkTarget;
            return nullptr;
        }
        pkTarget->ShareCheckedDepth(pkDepth);
    }
    return pkTarget;
}

NiDX9TextureRenderTarget* NiDX9TextureRenderTarget::CreateFaceColor(IDirect3DCubeTexture9* pkCube,
                                                                    D3DCUBEMAP_FACES eFace)
{
    auto* pkTarget = new NiDX9TextureRenderTarget;
    pkCube->AddRef();
    pkTarget->m_pkTexture = pkCube;

    IDirect3DSurface9* pkSurface = nullptr;
    const HRESULT hr = pkCube->GetCubeMapSurface(eFace, 0, &pkSurface);
    if (FAILED(hr))
    {
        NiDX9Trace("NiDX9Renderer::CreateRenderedTextureRendererData> FAILED- GetSurfaceLevel "
                   "- %s",
                   D3DResultName(hr));
        delete pkTarget;
        return nullptr;
    }
    if (!pkTarget->AdoptColorSurface(pkSurface))
    {
        delete pkTarget;
        return nullptr;
    }
    return pkTarget;
}

NiDX9TextureRenderTarget*
NiDX9TextureRenderTarget::CreateCubeFace(IDirect3DCubeTexture9* pkCube, D3DCUBEMAP_FACES eFace,
                                         NiDX9TextureRenderTarget* pkShareDepth,
                                         IDirect3DDevice9* pkDevice)
{
    if (!pkCube || !pkDevice)
        return nullptr;
    NiDX9TextureRenderTarget* pkTarget = CreateFaceColor(pkCube, eFace);
    if (!pkTarget)
        return nullptr;
    if (pkShareDepth && pkShareDepth->m_pkDepth)
    {
        // Each sharing target holds its own count, so the targets can be deleted in any order.
        // Size and format are not compared here, so the caller must pass a target of matching
        // size, such as another face of the same cube.
        pkShareDepth->m_pkDepth->AddRef();
        pkTarget->m_pkDepth = pkShareDepth->m_pkDepth;
    }
    else
    {
        // Reached also when pkShareDepth is given but has no depth surface of its own.
        IDirect3DSurface9* pkDepth = nullptr;
        if (SUCCEEDED(pkDevice->CreateDepthStencilSurface(pkTarget->m_uiWidth, pkTarget->m_uiHeight,
                                                          D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, true,
                                                          &pkDepth)))
            pkTarget->m_pkDepth = pkDepth;
    }
    return pkTarget;
}

NiDX9TextureRenderTarget*
NiDX9TextureRenderTarget::CreateCubeFace(IDirect3DCubeTexture9* pkCube, D3DCUBEMAP_FACES eFace,
                                         NiDX9TextureRenderTarget* pkShareDepth,
                                         IDirect3DSurface9* pkDepth)
{
    if (!pkCube)
        return nullptr;
    NiDX9TextureRenderTarget* pkTarget = CreateFaceColor(pkCube, eFace);
    if (!pkTarget)
        return nullptr;
    // A given pkShareDepth decides alone: if it has no depth, the new face has none either and
    // pkDepth is ignored.
    if (pkShareDepth)
    {
        if (pkShareDepth->m_pkDepth)
        {
            pkShareDepth->m_pkDepth->AddRef();
            pkTarget->m_pkDepth = pkShareDepth->m_pkDepth;
        }
    }
    else if (pkDepth)
    {
        D3DSURFACE_DESC kDepthDesc{};
        if (FAILED(pkDepth->GetDesc(&kDepthDesc)))
        {
            delete pkTarget;
            return nullptr;
        }
        pkTarget->ShareCheckedDepth(pkDepth);
    }
    return pkTarget;
}
