#include "platform/d3dx9/D3DXTexture.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace platform
{
namespace
{
std::atomic<D3DXImageDecoder> g_decoder{nullptr};

uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

D3DXIMAGE_FILEFORMAT GuessKind(const uint8_t* data, uint32_t size)
{
    if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0)
        return D3DXIFF_DDS;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return D3DXIFF_BMP;
    return D3DXIFF_TGA;
}

// ---- DDS files -------------------------------------------------------------------------------

constexpr uint32_t kDdsHeaderBytes = 128; // magic and header
constexpr uint32_t kDdsdMipMapCount = 0x20000;
constexpr uint32_t kDdpfAlphaPixels = 0x1;
constexpr uint32_t kDdpfFourCC = 0x4;
constexpr uint32_t kDdpfRgb = 0x40;
constexpr uint32_t kDdpfLuminance = 0x20000;
constexpr uint32_t kDdpfBumpDuDv = 0x80000;
constexpr uint32_t kCaps2CubeMap = 0x200;
constexpr uint32_t kCaps2AllFaces = 0xFC00;
constexpr uint32_t kCaps2Volume = 0x200000;

struct DdsFormat
{
    uint32_t flags; // kDdpfRgb, kDdpfLuminance or kDdpfBumpDuDv
    uint32_t bits, r, g, b, a;
    D3DFORMAT format;
};

constexpr DdsFormat kDdsFormats[] = {
    {kDdpfRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DFMT_A8R8G8B8},
    {kDdpfRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_X8R8G8B8},
    {kDdpfRgb, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, D3DFMT_A8B8G8R8},
    {kDdpfRgb, 32, 0xFF, 0xFF00, 0xFF0000, 0, D3DFMT_X8B8G8R8},
    {kDdpfRgb, 24, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_R8G8B8},
    {kDdpfRgb, 16, 0xF800, 0x7E0, 0x1F, 0, D3DFMT_R5G6B5},
    {kDdpfRgb, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, D3DFMT_A1R5G5B5},
    {kDdpfRgb, 16, 0x7C00, 0x3E0, 0x1F, 0, D3DFMT_X1R5G5B5},
    {kDdpfRgb, 16, 0xF00, 0xF0, 0xF, 0xF000, D3DFMT_A4R4G4B4},
    {kDdpfLuminance, 8, 0xFF, 0, 0, 0, D3DFMT_L8},
    {kDdpfLuminance, 16, 0xFF, 0, 0, 0xFF00, D3DFMT_A8L8},
    {kDdpfBumpDuDv, 16, 0xFF, 0xFF00, 0, 0, D3DFMT_V8U8},
    {kDdpfBumpDuDv, 32, 0xFFFF, 0xFFFF0000, 0, 0, D3DFMT_V16U16},
    {kDdpfBumpDuDv, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, D3DFMT_Q8W8V8U8},
};

struct DdsImage
{
    uint32_t width = 0, height = 0, depth = 1, levels = 1, faces = 1;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE type = D3DRTYPE_TEXTURE;
    uint32_t blockBytes = 0; // 8 or 16 for block-compressed formats
    uint32_t pixelBytes = 0; // else bytes per pixel
    const uint8_t* pixels = nullptr;

    uint32_t LevelWidth(uint32_t level) const { return std::max(width >> level, 1u); }
    uint32_t LevelHeight(uint32_t level) const { return std::max(height >> level, 1u); }
    uint32_t LevelDepth(uint32_t level) const
    {
        return type == D3DRTYPE_VOLUMETEXTURE ? std::max(depth >> level, 1u) : 1u;
    }
    uint64_t RowBytes(uint32_t level) const
    {
        return blockBytes ? uint64_t((LevelWidth(level) + 3) / 4) * blockBytes
                          : uint64_t(LevelWidth(level)) * pixelBytes;
    }
    uint32_t Rows(uint32_t level) const
    {
        return blockBytes ? (LevelHeight(level) + 3) / 4 : LevelHeight(level);
    }
    uint64_t SliceBytes(uint32_t level) const { return RowBytes(level) * Rows(level); }
    uint64_t LevelBytes(uint32_t level) const { return SliceBytes(level) * LevelDepth(level); }
};

uint32_t FullChain(uint32_t width, uint32_t height, uint32_t depth)
{
    uint32_t largest = std::max({width, height, depth});
    uint32_t levels = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

// The header checked against the bytes that are there; false for anything damaged or unknown.
bool ParseDds(const uint8_t* data, uint32_t size, DdsImage& image)
{
    if (!data || size < kDdsHeaderBytes || std::memcmp(data, "DDS ", 4) != 0 ||
        ReadU32(data + 4) != 124)
        return false;
    const uint32_t flags = ReadU32(data + 8);
    image.height = ReadU32(data + 12);
    image.width = ReadU32(data + 16);
    const uint32_t depth = ReadU32(data + 24);
    const uint32_t mipCount = ReadU32(data + 28);
    const uint32_t pfFlags = ReadU32(data + 80);
    const uint32_t fourCC = ReadU32(data + 84);
    const uint32_t bits = ReadU32(data + 88);
    const uint32_t masks[4] = {ReadU32(data + 92), ReadU32(data + 96), ReadU32(data + 100),
                               ReadU32(data + 104)};
    const uint32_t caps2 = ReadU32(data + 112);
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384)
        return false;

    if (caps2 & kCaps2CubeMap)
    {
        if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces || image.width != image.height)
            return false;
        image.type = D3DRTYPE_CUBETEXTURE;
        image.faces = 6;
    }
    else if ((caps2 & kCaps2Volume) && depth > 1)
    {
        if (depth > 2048)
            return false;
        image.type = D3DRTYPE_VOLUMETEXTURE;
        image.depth = depth;
    }
    image.levels = (flags & kDdsdMipMapCount) && mipCount ? mipCount : 1;
    if (image.levels > FullChain(image.width, image.height, image.depth))
        return false;

    if (pfFlags & kDdpfFourCC)
    {
        if (fourCC == uint32_t(D3DFMT_DXT1))
            image.blockBytes = 8;
        else if (fourCC == uint32_t(D3DFMT_DXT3) || fourCC == uint32_t(D3DFMT_DXT5))
            image.blockBytes = 16;
        else
            return false;
        image.format = D3DFORMAT(fourCC);
    }
    else
    {
        const uint32_t alpha = (pfFlags & kDdpfAlphaPixels) ? masks[3] : 0;
        for (const DdsFormat& f : kDdsFormats)
        {
            if ((pfFlags & f.flags) && f.bits == bits && f.r == masks[0] && f.g == masks[1] &&
                f.b == masks[2] && (f.flags == kDdpfBumpDuDv ? f.a == masks[3] : f.a == alpha))
            {
                image.format = f.format;
                image.pixelBytes = bits / 8;
                break;
            }
        }
        if (image.format == D3DFMT_UNKNOWN)
            return false;
    }

    uint64_t total = 0;
    for (uint32_t level = 0; level < image.levels; ++level)
        total += image.LevelBytes(level);
    total *= image.faces;
    if (total > uint64_t(size) - kDdsHeaderBytes)
        return false;
    image.pixels = data + kDdsHeaderBytes;
    return true;
}

// Rows of one level into a locked surface, never past the row or the pitch.
void CopyRows(uint8_t* dest, int32_t pitch, const uint8_t* source, uint64_t rowBytes, uint32_t rows)
{
    const uint64_t copy = std::min<uint64_t>(rowBytes, pitch > 0 ? uint64_t(pitch) : 0);
    for (uint32_t row = 0; row < rows; ++row)
        std::memcpy(dest + size_t(row) * size_t(pitch), source + row * rowBytes, copy);
}

HRESULT FillSurface(IDirect3DSurface9* surface, const uint8_t* source, uint64_t rowBytes,
                    uint32_t rows)
{
    D3DLOCKED_RECT locked{};
    const HRESULT hr = surface->LockRect(&locked, nullptr, 0);
    if (FAILED(hr))
        return hr;
    CopyRows(static_cast<uint8_t*>(locked.pBits), locked.Pitch, source, rowBytes, rows);
    surface->UnlockRect();
    return D3D_OK;
}

// The 2D image of a file: the decoder's, or (for a DDS file without one) read here.
bool Decode2D(const void* data, uint32_t size, D3DXDecodedImage& image)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    const D3DXIMAGE_FILEFORMAT kind = GuessKind(bytes, size);
    if (D3DXImageDecoder decoder = g_decoder.load())
    {
        image = D3DXDecodedImage{};
        bool good = decoder(kind, data, size, image) && !image.levels.empty();
        for (const D3DXDecodedLevel& level : image.levels)
            if (uint64_t(level.rowBytes) * level.rows > level.bytes.size() || !level.width ||
                !level.height)
                good = false;
        // A DDS file the decoder cannot take is still read here.
        if (good || kind != D3DXIFF_DDS)
            return good;
    }
    DdsImage dds;
    if (kind != D3DXIFF_DDS || !ParseDds(bytes, size, dds) || dds.type != D3DRTYPE_TEXTURE)
        return false;
    const uint8_t* cursor = dds.pixels;
    image.format = dds.format;
    image.levels.clear();
    for (uint32_t level = 0; level < dds.levels; ++level)
    {
        D3DXDecodedLevel out;
        out.width = dds.LevelWidth(level);
        out.height = dds.LevelHeight(level);
        out.rowBytes = uint32_t(dds.RowBytes(level));
        out.rows = dds.Rows(level);
        out.bytes.assign(cursor, cursor + dds.LevelBytes(level));
        cursor += dds.LevelBytes(level);
        image.levels.push_back(std::move(out));
    }
    return true;
}
} // namespace

void D3DXSetImageDecoder(D3DXImageDecoder decoder)
{
    g_decoder.store(decoder);
}

D3DXImageDecoder D3DXGetImageDecoder()
{
    return g_decoder.load();
}

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, uint32_t size, D3DXIMAGE_INFO* info)
{
    if (!data || !size || !info)
        return D3DERR_INVALIDCALL;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const D3DXIMAGE_FILEFORMAT kind = GuessKind(bytes, size);
    DdsImage dds;
    if (kind == D3DXIFF_DDS && ParseDds(bytes, size, dds) && dds.type != D3DRTYPE_TEXTURE)
    {
        *info = {dds.width, dds.height, dds.depth, dds.levels, dds.format, dds.type, kind};
        return D3D_OK;
    }
    D3DXDecodedImage image;
    if (!Decode2D(data, size, image))
        return D3DXERR_INVALIDDATA;
    *info = {image.levels[0].width, image.levels[0].height, 1,   uint32_t(image.levels.size()),
             image.format,          D3DRTYPE_TEXTURE,       kind};
    return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, uint32_t size,
                                          IDirect3DTexture9** texture)
{
    if (!device || !data || !size || !texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    D3DXDecodedImage image;
    if (!Decode2D(data, size, image))
        return D3DXERR_INVALIDDATA;
    IDirect3DTexture9* made = nullptr;
    HRESULT hr = device->CreateTexture(image.levels[0].width, image.levels[0].height,
                                       uint32_t(image.levels.size()), 0, image.format,
                                       D3DPOOL_MANAGED, &made);
    if (FAILED(hr))
        return hr;
    for (uint32_t level = 0; level < image.levels.size(); ++level)
    {
        IDirect3DSurface9* surface = nullptr;
        hr = made->GetSurfaceLevel(level, &surface);
        if (SUCCEEDED(hr))
        {
            const D3DXDecodedLevel& in = image.levels[level];
            hr = FillSurface(surface, in.bytes.data(), in.rowBytes, in.rows);
            surface->Release();
        }
        if (FAILED(hr))
        {
            made->Release();
            return hr;
        }
    }
    *texture = made;
    return D3D_OK;
}

HRESULT D3DXCreateCubeTextureFromFileInMemory(IDirect3DDevice9* device, const void* data,
                                              uint32_t size, IDirect3DCubeTexture9** texture)
{
    if (!device || !data || !size || !texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    DdsImage dds;
    if (!ParseDds(static_cast<const uint8_t*>(data), size, dds) || dds.type != D3DRTYPE_CUBETEXTURE)
        return D3DXERR_INVALIDDATA;
    IDirect3DCubeTexture9* made = nullptr;
    HRESULT hr =
        device->CreateCubeTexture(dds.width, dds.levels, 0, dds.format, D3DPOOL_MANAGED, &made);
    if (FAILED(hr))
        return hr;
    const uint8_t* cursor = dds.pixels;
    for (uint32_t face = 0; face < 6; ++face)
    {
        for (uint32_t level = 0; level < dds.levels; ++level)
        {
            IDirect3DSurface9* surface = nullptr;
            hr = made->GetCubeMapSurface(D3DCUBEMAP_FACES(face), level, &surface);
            if (SUCCEEDED(hr))
            {
                hr = FillSurface(surface, cursor, dds.RowBytes(level), dds.Rows(level));
                surface->Release();
            }
            if (FAILED(hr))
            {
                made->Release();
                return hr;
            }
            cursor += dds.LevelBytes(level);
        }
    }
    *texture = made;
    return D3D_OK;
}

HRESULT D3DXCreateVolumeTextureFromFileInMemory(IDirect3DDevice9* device, const void* data,
                                                uint32_t size, IDirect3DVolumeTexture9** texture)
{
    if (!device || !data || !size || !texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    DdsImage dds;
    if (!ParseDds(static_cast<const uint8_t*>(data), size, dds) ||
        dds.type != D3DRTYPE_VOLUMETEXTURE)
        return D3DXERR_INVALIDDATA;
    IDirect3DVolumeTexture9* made = nullptr;
    HRESULT hr = device->CreateVolumeTexture(dds.width, dds.height, dds.depth, dds.levels, 0,
                                             dds.format, D3DPOOL_MANAGED, &made);
    if (FAILED(hr))
        return hr;
    const uint8_t* cursor = dds.pixels;
    for (uint32_t level = 0; level < dds.levels; ++level)
    {
        D3DLOCKED_BOX box{};
        hr = made->LockBox(level, &box, nullptr, 0);
        if (FAILED(hr))
        {
            made->Release();
            return hr;
        }
        for (uint32_t slice = 0; slice < dds.LevelDepth(level); ++slice)
            CopyRows(static_cast<uint8_t*>(box.pBits) + size_t(slice) * size_t(box.SlicePitch),
                     box.RowPitch, cursor + slice * dds.SliceBytes(level), dds.RowBytes(level),
                     dds.Rows(level));
        made->UnlockBox(level);
        cursor += dds.LevelBytes(level);
    }
    *texture = made;
    return D3D_OK;
}
} // namespace platform
