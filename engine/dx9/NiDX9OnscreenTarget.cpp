/*
 * Obtains the colour and depth surfaces of a window and presents them, through the device itself
 * or through a swap chain. Recreate follows the same path for both targets: it drops old surfaces,
 * forgets what was bound, adopts a new colour surface and then tries for a depth surface.
 * LoseDevice gives the surfaces up again, so the two calls bracket a device reset.
 */
#include "engine/dx9/NiDX9OnscreenTarget.h"

#include "engine/dx9/NiDX9FormatDesc.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9Trace.h"
#include "platform/d3d9/D3D9.h"

using namespace platform;

namespace
{
template <class T> void ReleaseAndClear(T*& pkObject)
{
    if (pkObject)
    {
        pkObject->Release();
        pkObject = nullptr;
    }
}
} // namespace

// Direct3D 9 does not reset a device while such surfaces are held, so they are released first. The
// virtual call lets a swap chain target drop its chain as well.
bool NiDX9OnscreenTarget::LoseDevice()
{
    ReleaseSurfaces();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Back buffer

NiDX9BackBufferTarget::~NiDX9BackBufferTarget()
{
    ReleaseBaseSurfaces();
    ReleaseAndClear(m_pkDevice);
}

bool NiDX9BackBufferTarget::Display()
{
    return m_pkDevice && SUCCEEDED(m_pkDevice->Present(nullptr, nullptr, nullptr, nullptr));
}

void NiDX9BackBufferTarget::ReleaseSurfaces()
{
    ReleaseBaseSurfaces();
}

bool NiDX9BackBufferTarget::Recreate(IDirect3DDevice9* pkDevice)
{
    if (m_pkColor)
        ReleaseSurfaces();
    ForgetBinding(0);
    ForgetBoundDepth();
    // The new reference is taken before the old one is dropped, so passing the device already held
    // cannot bring its count to zero in between.
    if (pkDevice)
        pkDevice->AddRef();
    ReleaseAndClear(m_pkDevice);
    m_pkDevice = pkDevice;
    if (!m_pkDevice)
        return false;

    IDirect3DSurface9* pkSurface = nullptr;
    if (FAILED(m_pkDevice->GetRenderTarget(0, &pkSurface)))
        return false;
    if (!AdoptColorSurface(pkSurface))
        return false;
    NiDX9Trace("NiDX9Renderer::Recreate> Using %s backbuffer format\n",
               NiDX9Renderer::GetD3DFormatName(m_pkPixelFormat->GetD3DFormat()));
    IDirect3DSurface9* pkDepth = nullptr;
    // A missing depth surface does not fail the call; only the colour surface is required.
    if (SUCCEEDED(m_pkDevice->GetDepthStencilSurface(&pkDepth)) && pkDepth)
    {
        m_pkDepth = pkDepth;
        D3DSURFACE_DESC kDesc{};
        if (SUCCEEDED(pkDepth->GetDesc(&kDesc)))
            NiDX9Trace("NiDX9Renderer::Recreate> Using %s depth/stencil format\n",
                       NiDX9Renderer::GetD3DFormatName(kDesc.Format));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Swap chains

NiDX9SwapChainTarget::~NiDX9SwapChainTarget()
{
    ReleaseBaseSurfaces();
    ReleaseAndClear(m_pkSwapChain);
}

bool NiDX9SwapChainTarget::Display()
{
    return m_pkSwapChain &&
           SUCCEEDED(m_pkSwapChain->Present(nullptr, nullptr, nullptr, nullptr, 0));
}

void NiDX9SwapChainTarget::ReleaseSurfaces()
{
    ReleaseBaseSurfaces();
    ReleaseAndClear(m_pkSwapChain);
}

bool NiDX9SwapChainTarget::Recreate(IDirect3DDevice9* pkDevice)
{
    if (m_pkColor)
        ReleaseSurfaces();
    ForgetBinding(0);
    ForgetBoundDepth();
    // Also frees a chain left without a colour surface, which the test above passes over.
    ReleaseSurfaces();
    m_uiWidth = 0;
    m_uiHeight = 0;
    if (!pkDevice)
        return false;

    // A working copy is passed because Direct3D can write into it, for instance replacing a zero
    // back buffer size with the window's; the stored request stays as given.
    D3DPRESENT_PARAMETERS kParams = m_kParameters;
    if (pkDevice->CreateAdditionalSwapChain(&kParams, &m_pkSwapChain) != D3D_OK)
    {
        m_pkSwapChain = nullptr;
        return false;
    }
    IDirect3DSurface9* pkSurface = nullptr;
    if (FAILED(m_pkSwapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &pkSurface)) ||
        !AdoptColorSurface(pkSurface))
    {
        ReleaseAndClear(m_pkSwapChain);
        return false;
    }
    NiDX9Trace("NiDX9Renderer::Recreate> Using %s backbuffer format\n",
               NiDX9Renderer::GetD3DFormatName(m_pkPixelFormat->GetD3DFormat()));
    IDirect3DSurface9* pkDepth = nullptr;
    // Comes after AdoptColorSurface because the size was zeroed above. A failure leaves the target
    // without this depth surface, yet the call still succeeds.
    if (pkDevice->CreateDepthStencilSurface(
            m_uiWidth, m_uiHeight, m_kParameters.AutoDepthStencilFormat,
            m_kParameters.MultiSampleType, m_kParameters.MultiSampleQuality, true,
            &pkDepth) == D3D_OK)
        m_pkDepth = pkDepth;
    NiDX9Trace("NiDX9Renderer::Recreate> Using %s depth/stencil format\n",
               NiDX9Renderer::GetD3DFormatName(m_kParameters.AutoDepthStencilFormat));
    return true;
}
