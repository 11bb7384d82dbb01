#pragma once
// Onscreen render targets: the device's back buffer and the additional swap chain of another
// window. Each keeps a copy of the present parameters it was made with, and drops and remakes
// its surfaces around a device reset.
#include "engine/dx9/NiDX9RenderTarget.h"

namespace platform
{
class IDirect3DSwapChain9;
}

class NiDX9OnscreenTarget : public NiDX9RenderTarget
{
public:
    bool LoseDevice() override;

    const platform::D3DPRESENT_PARAMETERS& GetPresentParameters() const { return m_kParameters; }
    platform::D3DPRESENT_PARAMETERS& GetPresentParameters() { return m_kParameters; }

protected:
    NiDX9OnscreenTarget() = default;

    platform::D3DPRESENT_PARAMETERS m_kParameters{};
};

// The device's own back buffer; Display presents the device.
class NiDX9BackBufferTarget : public NiDX9OnscreenTarget
{
public:
    ~NiDX9BackBufferTarget() override;

    bool Display() override;
    void ReleaseSurfaces() override;
    bool Recreate(platform::IDirect3DDevice9* pkDevice) override;

    platform::IDirect3DDevice9* GetDevice() const { return m_pkDevice; }

private:
    NiDX9BackBufferTarget() = default;

    platform::IDirect3DDevice9* m_pkDevice = nullptr; // counted

    friend class NiDX9Renderer;
};

// An additional swap chain for another window, with a depth/stencil surface of its own when one
// can be made.
class NiDX9SwapChainTarget : public NiDX9OnscreenTarget
{
public:
    ~NiDX9SwapChainTarget() override;

    bool Display() override;
    void ReleaseSurfaces() override;
    bool Recreate(platform::IDirect3DDevice9* pkDevice) override;

    platform::IDirect3DSwapChain9* GetSwapChain() const { return m_pkSwapChain; }

private:
    NiDX9SwapChainTarget() = default;

    platform::IDirect3DSwapChain9* m_pkSwapChain = nullptr; // counted

    friend class NiDX9Renderer;
};
