#pragma once
// Textures from image files in memory: the image's description, and 2D, cube and volume
// textures made on a device (managed pool, the file's own levels and format). DDS files are
// read here; BMP and TGA images (and 2D DDS images, when one is installed) are decoded by the
// image decoder the program hands over at start-up, so that this layer needs no image code of
// its own.
#include "platform/d3d9/D3D9.h"

#include <cstdint>
#include <vector>

namespace platform
{
constexpr HRESULT D3DXERR_INVALIDDATA = MakeFailure(0x88760B59u);

enum D3DXIMAGE_FILEFORMAT : uint32_t
{
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
};

struct D3DXIMAGE_INFO
{
    uint32_t Width;
    uint32_t Height;
    uint32_t Depth;
    uint32_t MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

// A decoded 2D image: levels from the largest, rows packed (for block-compressed formats a row
// is a row of 4 x 4 blocks).
struct D3DXDecodedLevel
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowBytes = 0;
    uint32_t rows = 0;
    std::vector<uint8_t> bytes; // rowBytes * rows
};

struct D3DXDecodedImage
{
    D3DFORMAT format = D3DFMT_UNKNOWN;
    std::vector<D3DXDecodedLevel> levels;
};

// Decodes a file of the kind (guessed from its first bytes: DDS, BMP, else TGA); false when it
// cannot. Called from any thread.
using D3DXImageDecoder = bool (*)(D3DXIMAGE_FILEFORMAT kind, const void* data, uint32_t size,
                                  D3DXDecodedImage& image);
void D3DXSetImageDecoder(D3DXImageDecoder decoder); // null removes it
D3DXImageDecoder D3DXGetImageDecoder();

// "Default" for sizes, levels, format and filters; sizes taken from the file as they are.
constexpr uint32_t D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr uint32_t D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFEu;
constexpr uint32_t D3DX_FILTER_NONE = 1;
constexpr uint32_t D3DX_FILTER_POINT = 2;
constexpr uint32_t D3DX_FILTER_LINEAR = 3;
constexpr uint32_t D3DX_FILTER_BOX = 5;

// A texture on the device; levels 0 asks for the full chain down to 1 x 1.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, uint32_t width, uint32_t height,
                          uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture);

// A 2D texture from an image file. Width and height D3DX_DEFAULT_NONPOW2 (or D3DX_DEFAULT)
// keep the file's size; other sizes are refused unless they equal it. Levels 0 makes the full
// chain (box-filtered), 1 only the top level. Formats made: the file's own (D3DFMT_UNKNOWN),
// A8R8G8B8, X8R8G8B8 or DXT5. The colour key (ARGB, 0 for none) turns matching texels
// transparent black. info (optional) receives the file's description. The palette is not used.
HRESULT D3DXCreateTextureFromFileEx(IDirect3DDevice9* device, const char* path, uint32_t width,
                                    uint32_t height, uint32_t levels, uint32_t usage,
                                    D3DFORMAT format, D3DPOOL pool, uint32_t filter,
                                    uint32_t mipFilter, uint32_t colorKey, D3DXIMAGE_INFO* info,
                                    void* palette, IDirect3DTexture9** texture);

// Copies the source surface (or rectangle) into the destination (or rectangle), converting the
// format and scaling by point sampling. Uncompressed 8-, 16-, 24- and 32-bit colour formats and
// DXT1, DXT3 and DXT5 are read; A8R8G8B8, X8R8G8B8 and DXT5 are written, and any format is
// copied to itself at the same size. Palettes are not used.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const void* destPalette,
                                   const RECT* destRect, IDirect3DSurface9* source,
                                   const void* sourcePalette, const RECT* sourceRect,
                                   uint32_t filter, uint32_t colorKey);

// The texels of a lockable surface (or a rectangle of it) as 32-bit ARGB values, top row first;
// the formats D3DXLoadSurfaceFromSurface reads. D3DERR_INVALIDCALL for a bad rectangle or a
// surface that cannot be locked, D3DERR_NOTAVAILABLE for a format not read.
HRESULT D3DXReadSurfaceTexels(IDirect3DSurface9* surface, const RECT* rect, uint32_t& width,
                              uint32_t& height, std::vector<uint32_t>& argb);

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, uint32_t size, D3DXIMAGE_INFO* info);
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, uint32_t size,
                                          IDirect3DTexture9** texture);
HRESULT D3DXCreateCubeTextureFromFileInMemory(IDirect3DDevice9* device, const void* data,
                                              uint32_t size, IDirect3DCubeTexture9** texture);
HRESULT D3DXCreateVolumeTextureFromFileInMemory(IDirect3DDevice9* device, const void* data,
                                                uint32_t size, IDirect3DVolumeTexture9** texture);

// The same from a file (a Windows path, through the path layer): D3DXERR_INVALIDDATA for a
// missing, empty or unreadable file and for a file of another kind or with damaged data.
HRESULT D3DXCreateCubeTextureFromFile(IDirect3DDevice9* device, const char* path,
                                      IDirect3DCubeTexture9** texture);
HRESULT D3DXCreateVolumeTextureFromFile(IDirect3DDevice9* device, const char* path,
                                        IDirect3DVolumeTexture9** texture);
} // namespace platform
