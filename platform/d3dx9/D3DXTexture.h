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

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, uint32_t size, D3DXIMAGE_INFO* info);
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, uint32_t size,
                                          IDirect3DTexture9** texture);
HRESULT D3DXCreateCubeTextureFromFileInMemory(IDirect3DDevice9* device, const void* data,
                                              uint32_t size, IDirect3DCubeTexture9** texture);
HRESULT D3DXCreateVolumeTextureFromFileInMemory(IDirect3DDevice9* device, const void* data,
                                                uint32_t size, IDirect3DVolumeTexture9** texture);
} // namespace platform
