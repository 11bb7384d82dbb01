/*
 * Lends a surface's pixels out as a GDI context by keeping the whole surface locked from open to
 * close. The caller's held handle carries that state between the calls, so one context at most is
 * out per surface.
 */
#include "platform/d3d9/SurfaceDC.h"

#include "platform/gdi/Gdi.h"

namespace platform
{
HRESULT OpenSurfaceDC(IDirect3DSurface9& surface, HDC* dc, HDC& held)
{
    if (!dc || held)
        return D3DERR_INVALIDCALL;
    *dc = nullptr;
    D3DSURFACE_DESC desc{};
    if (surface.GetDesc(&desc) != D3D_OK ||
        (desc.Format != D3DFMT_X8R8G8B8 && desc.Format != D3DFMT_A8R8G8B8))
        return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT locked{};
    if (const HRESULT hr = surface.LockRect(&locked, nullptr, 0); hr != D3D_OK)
        return hr;
    held = CreateBitmapDC(locked.pBits, static_cast<int>(desc.Width), static_cast<int>(desc.Height),
                          locked.Pitch);
    if (!held)
    {
        // No context means no later close, so the lock is undone here.
        surface.UnlockRect();
        return D3DERR_INVALIDCALL;
    }
    *dc = held;
    return D3D_OK;
}

HRESULT CloseSurfaceDC(IDirect3DSurface9& surface, HDC dc, HDC& held)
{
    if (!dc || dc != held)
        return D3DERR_INVALIDCALL;
    // The context draws on the locked pixels, so it goes before the unlock.
    DeleteDC(held);
    held = nullptr;
    return surface.UnlockRect();
}

void DropSurfaceDC(HDC& held)
{
    if (held)
        DeleteDC(held);
    held = nullptr;
}
} // namespace platform
