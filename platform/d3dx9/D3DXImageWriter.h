#pragma once
// Surfaces and textures saved as image files: BMP, TGA and DDS by writers of our own, PNG through
// libpng and JPEG through libjpeg. Every writer stores the image top row first as its viewer
// shows it. Formats with an alpha channel (A8R8G8B8, A1R5G5B5, A4R4G4B4, A8L8, DXT3, DXT5)
// keep it in BMP (32-bit), TGA (32-bit), DDS and PNG; JPEG and the other formats store colour
// only. A file is written whole or not at all: the bytes go to a temporary file beside it,
// which is renamed over the target once every write succeeded.
#include "platform/d3d9/D3D9.h"
#include "platform/d3dx9/D3DXTexture.h"

#include <cstdint>
#include <vector>

namespace platform
{
// The JPEG quality used for saved files (libjpeg's scale, 1 to 100).
constexpr int kD3DXJpegQuality = 90;

// Encodes ARGB texels (top row first, width * height of them) as a file of the kind; false
// for an unknown kind, an empty or oversized image, or an encoder failure.
bool D3DXEncodeImage(D3DXIMAGE_FILEFORMAT kind, uint32_t width, uint32_t height,
                     const std::vector<uint32_t>& argb, bool alpha, std::vector<uint8_t>& file);

// Saves the surface (or the source rectangle of it) to the file (a Windows path). The palette
// is not used. D3DERR_INVALIDCALL for a null surface or path, a bad rectangle or a surface that
// cannot be locked, D3DERR_NOTAVAILABLE for a format not read, E_FAIL when the file cannot be
// written (nothing is left behind then).
HRESULT D3DXSaveSurfaceToFile(const char* path, D3DXIMAGE_FILEFORMAT kind,
                              IDirect3DSurface9* surface, const void* palette,
                              const RECT* sourceRect);

// Saves level 0 of a 2D texture; a block-compressed texture (DXT1, DXT3, DXT5) saved as DDS
// keeps its format and every level of its mip chain. Cube and volume textures are refused
// (D3DERR_INVALIDCALL).
HRESULT D3DXSaveTextureToFile(const char* path, D3DXIMAGE_FILEFORMAT kind,
                              IDirect3DBaseTexture9* texture, const void* palette);
} // namespace platform
