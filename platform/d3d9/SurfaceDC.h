#pragma once
// GetDC and ReleaseDC of both devices' surfaces: a lock of the whole surface with a GDI bitmap
// context on its pixels.
#include "platform/d3d9/D3D9.h"

namespace platform
{
// held is the surface's context member: null while none is out.
HRESULT OpenSurfaceDC(IDirect3DSurface9& surface, HDC* dc, HDC& held);
HRESULT CloseSurfaceDC(IDirect3DSurface9& surface, HDC dc, HDC& held);
// For a surface destroyed with its context still out.
void DropSurfaceDC(HDC& held);
} // namespace platform
