/*
 * Loads images from memory or disk into Direct3D 9 textures and copies texels between surfaces.
 * Decode2D supplies 2D images, from an installed decoder or by reading DDS itself, while cube and
 * volume textures come straight from ParseDds. Data in its final format is copied row by row;
 * other work goes through Argb, which ToArgb fills, Resample and HalveBox resize and FromArgb
 * writes out. ParseDds checks the file length against the whole mip chain, and the cursors that
 * later walk the pixels rely on that. A loader hands out its texture only after the levels are
 * filled and releases it on failure.
 */
#include "platform/d3dx9/D3DXTexture.h"

#include "platform/win32/Paths.h"

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cstring>

namespace platform
{
namespace
{
// The one piece of state shared between calls, atomic so that it can be set while other threads
// load. Null leaves only DDS files readable.
std::atomic<D3DXImageDecoder> g_decoder{nullptr};

// Put together byte by byte, so the pointer needs no alignment and the value is little-endian on
// any host.
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Looks at the first bytes only, and each test checks the size before it reads. Whatever matches
// nothing, very short data included, is called TGA, so that answer is no proof of a TGA file.
D3DXIMAGE_FILEFORMAT GuessKind(const uint8_t* data, uint32_t size)
{
    if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0)
        return D3DXIFF_DDS;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return D3DXIFF_BMP;
    // PNG and JPEG announce themselves; a TGA file has no signature and is what is left.
    if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0)
        return D3DXIFF_PNG;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return D3DXIFF_JPG;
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
// Six bits, one per cube face; ParseDds accepts a cube map only with all of them set.
constexpr uint32_t kCaps2AllFaces = 0xFC00;
constexpr uint32_t kCaps2Volume = 0x200000;

// One row of the table that turns a header's bit count and channel masks into a D3DFORMAT.
struct DdsFormat
{
    uint32_t flags; // kDdpfRgb, kDdpfLuminance or kDdpfBumpDuDv
    uint32_t bits, r, g, b, a;
    D3DFORMAT format;
};

// Formats with and without alpha differ only in the last mask: 32 bits with masks FF0000, FF00, FF
// and no alpha is X8R8G8B8. Luminance formats keep their mask in the red column.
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

// Describes a DDS file without copying it. After a successful parse exactly one of blockBytes and
// pixelBytes is non-zero, and the size functions choose their formula by that.
struct DdsImage
{
    uint32_t width = 0, height = 0, depth = 1, levels = 1, faces = 1;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE type = D3DRTYPE_TEXTURE;
    uint32_t blockBytes = 0; // 8 or 16 for block-compressed formats
    uint32_t pixelBytes = 0; // else bytes per pixel
    // Points into the caller's buffer, which must stay alive as long as the image is read.
    const uint8_t* pixels = nullptr;

    // Sides halve per level and stop at 1: level 2 of an 8 x 2 image is 2 x 1. ParseDds limits the
    // level count, which keeps the shift in range.
    uint32_t LevelWidth(uint32_t level) const { return std::max(width >> level, 1u); }
    uint32_t LevelHeight(uint32_t level) const { return std::max(height >> level, 1u); }
    uint32_t LevelDepth(uint32_t level) const
    {
        // Only volumes have slices; a 2D image or cube face counts as one slice at each level.
        return type == D3DRTYPE_VOLUMETEXTURE ? std::max(depth >> level, 1u) : 1u;
    }
    uint64_t RowBytes(uint32_t level) const
    {
        // Compressed rows are rows of 4 x 4 blocks, rounded up: a DXT1 level 10 texels wide has 3
        // blocks, or 24 bytes. Uncompressed rows are packed without padding.
        return blockBytes ? uint64_t((LevelWidth(level) + 3) / 4) * blockBytes
                          : uint64_t(LevelWidth(level)) * pixelBytes;
    }
    uint32_t Rows(uint32_t level) const
    {
        // Counts block rows for compressed formats, so RowBytes times Rows is the size of a slice
        // in both cases.
        return blockBytes ? (LevelHeight(level) + 3) / 4 : LevelHeight(level);
    }
    uint64_t SliceBytes(uint32_t level) const { return RowBytes(level) * Rows(level); }
    uint64_t LevelBytes(uint32_t level) const { return SliceBytes(level) * LevelDepth(level); }
};

// Levels down to 1 x 1 x 1, counted by halving the largest side: 256 gives 9, and 5 x 3 gives 3
// (5, 2, 1).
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
    // The size test comes first and covers the later header reads, which all lie within the first
    // 128 bytes. The header's own size field must be 124, which is 128 less the 4 bytes of magic.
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
    // Zero sides are refused, and the upper limit keeps the 64-bit byte counts below far from
    // overflow.
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384)
        return false;

    if (caps2 & kCaps2CubeMap)
    {
        // A cube needs all six faces and square sides; partial cube maps are refused.
        if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces || image.width != image.height)
            return false;
        image.type = D3DRTYPE_CUBETEXTURE;
        image.faces = 6;
    }
    else if ((caps2 & kCaps2Volume) && depth > 1)
    {
        // Only files more than one slice deep get here. A volume flag with a depth of 0 or 1
        // leaves an ordinary 2D texture.
        if (depth > 2048)
            return false;
        image.type = D3DRTYPE_VOLUMETEXTURE;
        image.depth = depth;
    }
    // The stored count is used only if its flag is set, and a count of 0 is read as 1.
    image.levels = (flags & kDdsdMipMapCount) && mipCount ? mipCount : 1;
    // A chain longer than the sides allow is refused, which bounds the loops and shifts over
    // levels.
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
        // For these formats the D3DFORMAT number is the FourCC itself.
        image.format = D3DFORMAT(fourCC);
    }
    else
    {
        // The alpha mask counts only with the alpha flag, so a stray mask does not turn an X8
        // format into an A8 one.
        const uint32_t alpha = (pfFlags & kDdpfAlphaPixels) ? masks[3] : 0;
        for (const DdsFormat& f : kDdsFormats)
        {
            // Bump formats compare the fourth mask as stored, since it holds a signed channel
            // there and not alpha.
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

    // Adds up the whole chain for each face. A DXT1 image of 8 x 8 with four levels needs 32 + 8 +
    // 8 + 8 = 56 bytes after the header.
    uint64_t total = 0;
    for (uint32_t level = 0; level < image.levels; ++level)
        total += image.LevelBytes(level);
    total *= image.faces;
    // The subtraction cannot wrap because the size was checked against the header at the top.
    // Extra bytes at the end are accepted and ignored.
    if (total > uint64_t(size) - kDdsHeaderBytes)
        return false;
    image.pixels = data + kDdsHeaderBytes;
    return true;
}

// Rows of one level into a locked surface, never past the row or the pitch.
void CopyRows(uint8_t* dest, int32_t pitch, const uint8_t* source, uint64_t rowBytes, uint32_t rows)
{
    // A destination row shorter than the source row cuts the copy, and a pitch of 0 or less copies
    // nothing.
    const uint64_t copy = std::min<uint64_t>(rowBytes, pitch > 0 ? uint64_t(pitch) : 0);
    for (uint32_t row = 0; row < rows; ++row)
        std::memcpy(dest + size_t(row) * size_t(pitch), source + row * rowBytes, copy);
}

// Fills one whole level from tightly packed rows. For compressed formats rowBytes and rows count
// blocks, as RowBytes and Rows of DdsImage give them.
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
    // Loaded once into a local, so the pointer that is tested is the one that is called even if it
    // is replaced meanwhile.
    if (D3DXImageDecoder decoder = g_decoder.load())
    {
        image = D3DXDecodedImage{};
        bool good = decoder(kind, data, size, image) && !image.levels.empty();
        // Each level must hold all the rows it claims, because FillSurface later reads rowBytes
        // times rows without another check.
        for (const D3DXDecodedLevel& level : image.levels)
            if (uint64_t(level.rowBytes) * level.rows > level.bytes.size() || !level.width ||
                !level.height)
                good = false;
        // A DDS file the decoder cannot take is still read here.
        if (good || kind != D3DXIFF_DDS)
            return good;
    }
    DdsImage dds;
    // Reached without a decoder, or for a DDS file it turned down. Cube and volume files stop
    // here, as they have loaders of their own.
    if (kind != D3DXIFF_DDS || !ParseDds(bytes, size, dds) || dds.type != D3DRTYPE_TEXTURE)
        return false;
    const uint8_t* cursor = dds.pixels;
    image.format = dds.format;
    // Drops levels that a failed decoder may have left behind.
    image.levels.clear();
    for (uint32_t level = 0; level < dds.levels; ++level)
    {
        D3DXDecodedLevel out;
        out.width = dds.LevelWidth(level);
        out.height = dds.LevelHeight(level);
        out.rowBytes = uint32_t(dds.RowBytes(level));
        out.rows = dds.Rows(level);
        // The bytes are copied, so the decoded image no longer depends on the input buffer. Levels
        // lie back to back, largest first, and the cursor steps over them.
        out.bytes.assign(cursor, cursor + dds.LevelBytes(level));
        cursor += dds.LevelBytes(level);
        image.levels.push_back(std::move(out));
    }
    return true;
}

// ---- texel conversion ------------------------------------------------------------------------
// An image as 32-bit ARGB texels (B, G, R, A in memory, as A8R8G8B8).
struct Argb
{
    // Rows follow each other without padding, so texel (x, y) is at y * width + x.
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> texels;
};

// Scales a channel of the given width to 0..255, rounding to nearest. For 5 bits, 31 gives 255 and
// 16 gives (4080 + 15) / 31 = 132.
uint32_t Expand(uint32_t value, uint32_t bits)
{
    const uint32_t max = (1u << bits) - 1;
    return (value * 255 + max / 2) / max;
}

// The channels are not masked, so each must already be at most 255 or it spills into its
// neighbour.
uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

bool IsBlockFormat(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
}

// Bytes per texel of the uncompressed formats read here; 0 for others.
uint32_t TexelBytes(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        return 4;
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8L8:
        return 2;
    case D3DFMT_L8:
        return 1;
    default:
        return 0;
    }
}

// Reads one texel as a little-endian word and spreads it to ARGB. Formats without alpha come out
// opaque, and 5-, 6- and 4-bit channels are scaled by Expand.
uint32_t ReadTexel(D3DFORMAT format, const uint8_t* p)
{
    // Only the format's own bytes are read. Reading four for a three-byte texel would run past the
    // end of the last row.
    const uint32_t w = format == D3DFMT_R8G8B8 ? uint32_t(p[0]) | (uint32_t(p[1]) << 8) |
                                                     (uint32_t(p[2]) << 16)
                       : TexelBytes(format) == 4 ? ReadU32(p)
                       : TexelBytes(format) == 2 ? uint32_t(p[0]) | (uint32_t(p[1]) << 8)
                                                 : p[0];
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
        return w;
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8:
        return w | 0xFF000000u;
    case D3DFMT_A8B8G8R8:
        // Red is in the low byte here, so red and blue change places.
        return Pack(w >> 24, w & 0xFF, (w >> 8) & 0xFF, (w >> 16) & 0xFF);
    case D3DFMT_X8B8G8R8:
        return Pack(255, w & 0xFF, (w >> 8) & 0xFF, (w >> 16) & 0xFF);
    case D3DFMT_R5G6B5:
        return Pack(255, Expand(w >> 11, 5), Expand((w >> 5) & 63, 6), Expand(w & 31, 5));
    case D3DFMT_A1R5G5B5:
        // A single alpha bit gives either 0 or 255.
        return Pack((w & 0x8000) ? 255 : 0, Expand((w >> 10) & 31, 5), Expand((w >> 5) & 31, 5),
                    Expand(w & 31, 5));
    case D3DFMT_X1R5G5B5:
        return Pack(255, Expand((w >> 10) & 31, 5), Expand((w >> 5) & 31, 5), Expand(w & 31, 5));
    case D3DFMT_A4R4G4B4:
        return Pack(Expand(w >> 12, 4), Expand((w >> 8) & 15, 4), Expand((w >> 4) & 15, 4),
                    Expand(w & 15, 4));
    case D3DFMT_A8L8:
        // The low byte is the luminance and goes to all three colour channels; the high byte is
        // alpha.
        return Pack(w >> 8, w & 0xFF, w & 0xFF, w & 0xFF);
    case D3DFMT_L8:
        return Pack(255, w, w, w);
    default:
        return 0;
    }
}

// Expands a block's end colour; alpha is 255 because the colour half has none of its own.
uint32_t From565(uint32_t c)
{
    return Pack(255, Expand(c >> 11, 5), Expand((c >> 5) & 63, 6), Expand(c & 31, 5));
}

// Weighted mean of the three colour channels, rounded down, with alpha set to 255. Channels of 255
// and 0 with weights 2 and 1 give 510 / 3 = 170.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb)
{
    uint32_t out = 0xFF000000u;
    for (uint32_t shift = 0; shift < 24; shift += 8)
        out |= ((((a >> shift) & 0xFF) * wa + ((b >> shift) & 0xFF) * wb) / (wa + wb)) << shift;
    return out;
}

// One 4 x 4 block into texels[16].
void DecodeBlock(D3DFORMAT format, const uint8_t* block, uint32_t* texels)
{
    // DXT1 blocks are 8 bytes of colour alone. DXT3 and DXT5 put 8 bytes of alpha in front.
    const uint8_t* colour = format == D3DFMT_DXT1 ? block : block + 8;
    const uint32_t c0 = uint32_t(colour[0]) | (uint32_t(colour[1]) << 8);
    const uint32_t c1 = uint32_t(colour[2]) | (uint32_t(colour[3]) << 8);
    uint32_t palette[4] = {From565(c0), From565(c1), 0, 0};
    // In DXT1 the order of the two end colours selects the mode: c0 > c1 gives two in-between
    // colours, otherwise one midpoint and a transparent entry. DXT3 and DXT5 use the first mode
    // whatever the order.
    if (format != D3DFMT_DXT1 || c0 > c1)
    {
        palette[2] = Mix(palette[0], palette[1], 2, 1);
        palette[3] = Mix(palette[0], palette[1], 1, 2);
    }
    else
    {
        palette[2] = Mix(palette[0], palette[1], 1, 1);
        palette[3] = 0; // transparent black
    }
    // Two bits per texel, with texel 0 in the lowest bits.
    const uint32_t indices = ReadU32(colour + 4);
    uint8_t alpha[8] = {};
    if (format == D3DFMT_DXT5)
    {
        alpha[0] = block[0];
        alpha[1] = block[1];
        // With the first alpha larger there are six steps between the ends: 255 and 0 give 218 for
        // code 2 and 36 for code 7. Otherwise there are four steps, and codes 6 and 7 are fixed at
        // 0 and 255.
        for (uint32_t i = 2; i < 8; ++i)
            alpha[i] = alpha[0] > alpha[1]
                           ? uint8_t(((8 - i) * alpha[0] + (i - 1) * alpha[1]) / 7)
                           : (i < 6 ? uint8_t(((6 - i) * alpha[0] + (i - 1) * alpha[1]) / 5)
                                    : (i == 6 ? 0 : 255));
    }
    uint64_t alphaBits = 0;
    // Collects the 48 bits of alpha codes. This also runs for DXT1, where the bytes are still
    // inside the block and the result goes unused.
    for (uint32_t i = 0; i < 6; ++i)
        alphaBits |= uint64_t(block[2 + i]) << (8 * i);
    for (uint32_t t = 0; t < 16; ++t)
    {
        uint32_t texel = palette[(indices >> (2 * t)) & 3];
        if (format == D3DFMT_DXT3)
        {
            // Two texels share a byte, the even one in the low half: texel 5 is the high half of
            // byte 2.
            const uint32_t a = (block[t / 2] >> ((t & 1) * 4)) & 15;
            texel = (texel & 0xFFFFFFu) | (Expand(a, 4) << 24);
        }
        else if (format == D3DFMT_DXT5)
            texel = (texel & 0xFFFFFFu) | (uint32_t(alpha[(alphaBits >> (3 * t)) & 7]) << 24);
        texels[t] = texel;
    }
}

// The rows of a level (rowBytes apart) as ARGB texels; false for a format not read here.
bool ToArgb(D3DFORMAT format, uint32_t width, uint32_t height, const uint8_t* bytes,
            size_t pitch, size_t available, Argb& out)
{
    out.width = width;
    out.height = height;
    out.texels.assign(size_t(width) * height, 0);
    if (IsBlockFormat(format))
    {
        const uint32_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
        const uint32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
        // The last row needs only its own bytes and not a full pitch, since a buffer may end right
        // after the last block.
        if (bh && (size_t(bh) - 1) * pitch + size_t(bw) * blockBytes > available)
            return false;
        uint32_t block[16];
        for (uint32_t by = 0; by < bh; ++by)
            for (uint32_t bx = 0; bx < bw; ++bx)
            {
                DecodeBlock(format, bytes + by * pitch + size_t(bx) * blockBytes, block);
                for (uint32_t t = 0; t < 16; ++t)
                {
                    const uint32_t x = bx * 4 + t % 4, y = by * 4 + t / 4;
                    // Blocks hang over the edge when a side is no multiple of 4. In an image 6
                    // texels wide, the second block supplies only columns 4 and 5.
                    if (x < width && y < height)
                        out.texels[size_t(y) * width + x] = block[t];
                }
            }
        return true;
    }
    const uint32_t size = TexelBytes(format);
    // A size of 0 marks a format that ReadTexel cannot read. The length test again asks only for
    // the used part of the last row.
    if (!size || (height && (size_t(height) - 1) * pitch + size_t(width) * size > available))
        return false;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            out.texels[size_t(y) * width + x] = ReadTexel(format, bytes + y * pitch + x * size);
    return true;
}

// A DXT5 block of texels[16]: the colour ends are the darkest and brightest texels, the alpha
// ends the smallest and largest alpha.
void EncodeDxt5Block(const uint32_t* texels, uint8_t* block)
{
    // Used only to rank texels by brightness, so the weights 3, 6 and 1 need no division.
    auto luma = [](uint32_t c) {
        return ((c >> 16) & 0xFF) * 3 + ((c >> 8) & 0xFF) * 6 + (c & 0xFF);
    };
    // Starting from texel 0 with strict comparisons below means that the earliest texel wins a
    // tie.
    uint32_t low = texels[0], high = texels[0];
    uint8_t minA = uint8_t(texels[0] >> 24), maxA = minA;
    for (uint32_t t = 1; t < 16; ++t)
    {
        if (luma(texels[t]) < luma(low))
            low = texels[t];
        if (luma(texels[t]) > luma(high))
            high = texels[t];
        minA = std::min<uint8_t>(minA, uint8_t(texels[t] >> 24));
        maxA = std::max<uint8_t>(maxA, uint8_t(texels[t] >> 24));
    }
    // Drops the low bits without rounding: 8-bit red 255 becomes 31.
    auto to565 = [](uint32_t c) {
        return uint16_t(((((c >> 16) & 0xFF) >> 3) << 11) | ((((c >> 8) & 0xFF) >> 2) << 5) |
                        ((c & 0xFF) >> 3));
    };
    uint16_t c0 = to565(high), c1 = to565(low);
    // The larger value is stored first. The palette is built after the swap, so the indices match
    // the order in the block.
    if (c0 < c1)
        std::swap(c0, c1);
    // Alpha: eight-value mode (a0 > a1), or all equal.
    block[0] = maxA;
    block[1] = minA;
    uint64_t alphaBits = 0;
    // The same four colours DecodeBlock derives, so the errors below are measured against what a
    // reader will see.
    uint32_t palette[4] = {From565(c0), From565(c1), Mix(From565(c0), From565(c1), 2, 1),
                           Mix(From565(c0), From565(c1), 1, 2)};
    uint32_t indices = 0;
    for (uint32_t t = 0; t < 16; ++t)
    {
        const uint32_t a = texels[t] >> 24;
        uint32_t code = 0;
        // With equal ends the code stays 0, which reads back as that one alpha value.
        if (maxA > minA)
        {
            // Nearest of the eight interpolated values.
            uint32_t best = 0, bestError = 0xFFFFFFFFu;
            for (uint32_t i = 0; i < 8; ++i)
            {
                // Codes 0 and 1 are the ends, 2 to 7 the steps between, by the formula DecodeBlock
                // uses. With ends 255 and 0, an alpha of 200 is 18 away from both 218 and 182, and
                // the lower code, 2, is kept.
                const uint32_t v = i == 0   ? maxA
                                   : i == 1 ? minA
                                            : ((8 - i) * maxA + (i - 1) * minA) / 7;
                const uint32_t error = v > a ? v - a : a - v;
                if (error < bestError)
                {
                    best = i;
                    bestError = error;
                }
            }
            code = best;
        }
        // Three bits per texel, so 16 texels fill the 48 bits written to bytes 2 to 7.
        alphaBits |= uint64_t(code) << (3 * t);
        uint32_t best = 0, bestError = 0xFFFFFFFFu;
        for (uint32_t i = 0; i < 4; ++i)
        {
            uint32_t error = 0;
            for (uint32_t shift = 0; shift < 24; shift += 8)
            {
                // Signed, because the palette colour can be the larger one. The sum of squares
                // covers only colour, as alpha has its own codes.
                const int32_t d = int32_t((texels[t] >> shift) & 0xFF) -
                                  int32_t((palette[i] >> shift) & 0xFF);
                error += uint32_t(d * d);
            }
            if (error < bestError)
            {
                best = i;
                bestError = error;
            }
        }
        indices |= best << (2 * t);
    }
    // Lowest byte first, the order in which DecodeBlock collects them.
    for (uint32_t i = 0; i < 6; ++i)
        block[2 + i] = uint8_t(alphaBits >> (8 * i));
    block[8] = uint8_t(c0);
    block[9] = uint8_t(c0 >> 8);
    block[10] = uint8_t(c1);
    block[11] = uint8_t(c1 >> 8);
    for (uint32_t i = 0; i < 4; ++i)
        block[12 + i] = uint8_t(indices >> (8 * i));
}

// A DXT3 block: the colour half as in DXT5, alpha as explicit 4-bit values.
void EncodeDxt3Block(const uint32_t* texels, uint8_t* block)
{
    // The colour half is taken from a complete DXT5 block; its alpha half is thrown away.
    uint8_t dxt5[16];
    EncodeDxt5Block(texels, dxt5);
    for (uint32_t i = 0; i < 8; ++i)
    {
        // Rounds 8 bits to 4: alpha 128 gives (1920 + 127) / 255 = 8. The even texel goes into the
        // low half of the byte, as DecodeBlock expects.
        const uint32_t low = ((texels[2 * i] >> 24) * 15 + 127) / 255;
        const uint32_t high = ((texels[2 * i + 1] >> 24) * 15 + 127) / 255;
        block[i] = uint8_t(low | (high << 4));
    }
    std::memcpy(block + 8, dxt5 + 8, 8);
}

// Writes the texels into a locked surface of a format written here.
bool FromArgb(const Argb& image, D3DFORMAT format, uint8_t* bits, int32_t pitch)
{
    // The row offsets below are unsigned, so a negative pitch cannot be followed.
    if (pitch <= 0)
        return false;
    if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8)
    {
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x)
            {
                uint32_t texel = image.texels[size_t(y) * image.width + x];
                // The unused byte is written as 255, matching how ReadTexel reports this format.
                if (format == D3DFMT_X8R8G8B8)
                    texel |= 0xFF000000u;
                uint8_t* p = bits + size_t(y) * size_t(pitch) + size_t(x) * 4;
                // Written byte by byte, so the memory order is B, G, R, A on any host.
                p[0] = uint8_t(texel);
                p[1] = uint8_t(texel >> 8);
                p[2] = uint8_t(texel >> 16);
                p[3] = uint8_t(texel >> 24);
            }
        return true;
    }
    if (format == D3DFMT_DXT5 || format == D3DFMT_DXT3)
    {
        uint32_t block[16];
        for (uint32_t by = 0; by < (image.height + 3) / 4; ++by)
            for (uint32_t bx = 0; bx < (image.width + 3) / 4; ++bx)
            {
                for (uint32_t t = 0; t < 16; ++t)
                {
                    // Texels past the edge repeat the last column or row, so a partial block
                    // brings no foreign colours into its palette. With a width of 6, the second
                    // block reads columns 4, 5, 5, 5. The image must not be empty, or width - 1
                    // would wrap.
                    const uint32_t x = std::min(bx * 4 + t % 4, image.width - 1);
                    const uint32_t y = std::min(by * 4 + t / 4, image.height - 1);
                    block[t] = image.texels[size_t(y) * image.width + x];
                }
                uint8_t* out = bits + size_t(by) * size_t(pitch) + size_t(bx) * 16;
                if (format == D3DFMT_DXT3)
                    EncodeDxt3Block(block, out);
                else
                    EncodeDxt5Block(block, out);
            }
        return true;
    }
    // The other formats are refused, including DXT1, which can be read but not written.
    return false;
}

// Point-sampled copy of a rectangle of the source into a new image of the given size.
Argb Resample(const Argb& source, const RECT& from, uint32_t width, uint32_t height)
{
    Argb out;
    out.width = width;
    out.height = height;
    out.texels.resize(size_t(width) * height);
    // The rectangle must lie inside the source and not be empty; it is not checked here.
    const uint32_t fw = uint32_t(from.right - from.left), fh = uint32_t(from.bottom - from.top);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            // Rounds down, so x < width keeps the result below the right edge: 8 columns shrunk to
            // 4 read columns 0, 2, 4 and 6. At equal size this is a plain crop. The product is
            // taken in 64 bits.
            const uint32_t sx = uint32_t(from.left) + uint32_t(uint64_t(x) * fw / width);
            const uint32_t sy = uint32_t(from.top) + uint32_t(uint64_t(y) * fh / height);
            out.texels[size_t(y) * width + x] = source.texels[size_t(sy) * source.width + sx];
        }
    return out;
}

// The next level down: 2 x 2 box filter (a side of 1 stays 1).
Argb HalveBox(const Argb& image)
{
    Argb out;
    // Odd sides round down, so a width of 5 becomes 2 and its last column is not read.
    out.width = std::max(image.width / 2, 1u);
    out.height = std::max(image.height / 2, 1u);
    out.texels.resize(size_t(out.width) * out.height);
    for (uint32_t y = 0; y < out.height; ++y)
        for (uint32_t x = 0; x < out.width; ++x)
        {
            uint32_t sum[4] = {};
            for (uint32_t d = 0; d < 4; ++d)
            {
                // The clamp matters for a side of 1, where the same texel is counted twice in
                // place of a missing neighbour.
                const uint32_t sx = std::min(x * 2 + d % 2, image.width - 1);
                const uint32_t sy = std::min(y * 2 + d / 2, image.height - 1);
                const uint32_t texel = image.texels[size_t(sy) * image.width + sx];
                for (uint32_t c = 0; c < 4; ++c)
                    sum[c] += (texel >> (8 * c)) & 0xFF;
            }
            // Each channel, alpha included, is averaged by itself, and adding 2 rounds to nearest:
            // a sum of 6 gives 2.
            out.texels[size_t(y) * out.width + x] = ((sum[3] + 2) / 4) << 24 |
                                                     ((sum[2] + 2) / 4) << 16 |
                                                     ((sum[1] + 2) / 4) << 8 | ((sum[0] + 2) / 4);
        }
    return out;
}

// Halves the sides just as HalveBox does, so the count equals the number of levels that repeated
// halving yields.
uint32_t FullChainLevels(uint32_t width, uint32_t height)
{
    uint32_t levels = 1;
    while (width > 1 || height > 1)
    {
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
        ++levels;
    }
    return levels;
}

// Reads a file in one piece and fails on a short read. Once the file is open, each path runs
// through the fclose at the end.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes)
{
    FILE* file = OpenFile(path, "rb");
    if (!file)
        return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    // Empty files and files of 1 GiB or more are refused, so callers can cast the size to 32 bits
    // without loss.
    ok = ok && size > 0 && size < (1L << 30) && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok)
    {
        bytes.resize(size_t(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return ok;
}
} // namespace

// Takes effect for images decoded from now on; null takes the decoder out again.
void D3DXSetImageDecoder(D3DXImageDecoder decoder)
{
    g_decoder.store(decoder);
}

D3DXImageDecoder D3DXGetImageDecoder()
{
    return g_decoder.load();
}

// Describes an image without creating a texture. A 2D image is decoded in full for this, so the
// call costs about as much as loading its texels.
HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, uint32_t size, D3DXIMAGE_INFO* info)
{
    if (!data || !size || !info)
        return D3DERR_INVALIDCALL;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const D3DXIMAGE_FILEFORMAT kind = GuessKind(bytes, size);
    DdsImage dds;
    // Cube and volume files are answered from the header, because Decode2D accepts only 2D images.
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

// Creates a managed texture with the image's own format and levels. Nothing is converted, so the
// device has to support that format.
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, uint32_t size,
                                          IDirect3DTexture9** texture)
{
    if (!device || !data || !size || !texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    D3DXDecodedImage image;
    if (!Decode2D(data, size, image))
        return D3DXERR_INVALIDDATA;
    // Kept in a local until the levels are filled, so the caller's pointer stays null after a
    // failure.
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
            // GetSurfaceLevel added a reference. It is given back before the result is examined,
            // so the failure path has only the texture to release.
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

// Reads DDS only and does not ask the installed decoder. Width alone sets the size, since ParseDds
// has made sure that the sides are equal.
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
    // A DDS cube stores the whole mip chain of one face before the next, so faces form the outer
    // loop and the cursor runs straight through.
    const uint8_t* cursor = dds.pixels;
    for (uint32_t face = 0; face < 6; ++face)
    {
        for (uint32_t level = 0; level < dds.levels; ++level)
        {
            IDirect3DSurface9* surface = nullptr;
            // The DDS face order is that of D3DCUBEMAP_FACES, so the loop index can be cast
            // directly.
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

// Like the cube loader, this takes DDS only; levels hold fewer slices as the depth halves.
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
        // Slices are SlicePitch apart in the locked box but packed in the file, so each side has
        // its own step. At level 1 a depth of 8 leaves 4 slices.
        for (uint32_t slice = 0; slice < dds.LevelDepth(level); ++slice)
            CopyRows(static_cast<uint8_t*>(box.pBits) + size_t(slice) * size_t(box.SlicePitch),
                     box.RowPitch, cursor + slice * dds.SliceBytes(level), dds.RowBytes(level),
                     dds.Rows(level));
        made->UnlockBox(level);
        // Moves over all slices of the level at once, since the loop above only computes offsets
        // from the cursor.
        cursor += dds.LevelBytes(level);
    }
    *texture = made;
    return D3D_OK;
}

// Reads the file and hands it to the in-memory loader. The buffer can go afterwards because the
// rows have been copied into the texture.
HRESULT D3DXCreateCubeTextureFromFile(IDirect3DDevice9* device, const char* path,
                                      IDirect3DCubeTexture9** texture)
{
    if (!device || !path || !texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
        return D3DXERR_INVALIDDATA;
    return D3DXCreateCubeTextureFromFileInMemory(device, bytes.data(), uint32_t(bytes.size()),
                                                 texture);
}

// Takes the same route as the cube version; an unreadable file and a malformed one both give
// D3DXERR_INVALIDDATA.
HRESULT D3DXCreateVolumeTextureFromFile(IDirect3DDevice9* device, const char* path,
                                        IDirect3DVolumeTexture9** texture)
{
    if (!device || !path || !texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
        return D3DXERR_INVALIDDATA;
    return D3DXCreateVolumeTextureFromFileInMemory(device, bytes.data(), uint32_t(bytes.size()),
                                                   texture);
}
} // namespace platform

namespace platform
{
// Needs explicit sides, as there is no image to take defaults from. The other arguments go to the
// device unchanged.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, uint32_t width, uint32_t height,
                          uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture)
{
    if (!device || !texture || !width || !height || width == D3DX_DEFAULT ||
        height == D3DX_DEFAULT)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // Both ways of asking for a complete chain become an explicit count: 256 x 64 gives 9 levels.
    if (levels == 0 || levels == D3DX_DEFAULT)
        levels = FullChainLevels(width, height);
    return device->CreateTexture(width, height, levels, usage, format, pool, texture);
}

// Either copies the file's own levels or converts the top level to ARGB and rebuilds the chain
// from it. The unnamed arguments have no effect; the mip levels are box-filtered in any case.
HRESULT D3DXCreateTextureFromFileEx(IDirect3DDevice9* device, const char* path, uint32_t width,
                                    uint32_t height, uint32_t levels, uint32_t usage,
                                    D3DFORMAT format, D3DPOOL pool, uint32_t, uint32_t,
                                    uint32_t colorKey, D3DXIMAGE_INFO* info, void*,
                                    IDirect3DTexture9** texture)
{
    if (!device || !path || !texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
        return D3DXERR_INVALIDDATA;
    D3DXDecodedImage image;
    if (!Decode2D(bytes.data(), uint32_t(bytes.size()), image))
        return D3DXERR_INVALIDDATA;
    const D3DXDecodedLevel& top = image.levels[0];
    // Filled before the size and format checks, so the caller learns about the image even if the
    // call then returns D3DERR_NOTAVAILABLE.
    if (info)
        *info = {top.width, top.height, 1, uint32_t(image.levels.size()), image.format,
                 D3DRTYPE_TEXTURE, GuessKind(bytes.data(), uint32_t(bytes.size()))};
    // True if the request leaves the side at the file's size. This function does not scale, so
    // another size is refused.
    auto keep = [](uint32_t asked, uint32_t own) {
        return asked == D3DX_DEFAULT || asked == D3DX_DEFAULT_NONPOW2 || asked == 0 || asked == own;
    };
    if (!keep(width, top.width) || !keep(height, top.height))
        return D3DERR_NOTAVAILABLE;
    // No conversion is needed when neither a format nor a colour key is given. One level copies
    // just the top, and D3DX_DEFAULT takes as many as the file has.
    if (format == D3DFMT_UNKNOWN && colorKey == 0 && (levels == 1 || levels == D3DX_DEFAULT))
    {
        // The file's own format and levels.
        IDirect3DTexture9* made = nullptr;
        HRESULT hr = device->CreateTexture(top.width, top.height,
                                           levels == 1 ? 1 : uint32_t(image.levels.size()),
                                           usage, image.format, pool, &made);
        if (FAILED(hr))
            return hr;
        for (uint32_t level = 0; level < (levels == 1 ? 1 : image.levels.size()); ++level)
        {
            IDirect3DSurface9* surface = nullptr;
            hr = made->GetSurfaceLevel(level, &surface);
            if (SUCCEEDED(hr))
            {
                hr = FillSurface(surface, image.levels[level].bytes.data(),
                                 image.levels[level].rowBytes, image.levels[level].rows);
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
    // The formats converted to here. D3DFMT_UNKNOWN also ends here if it came with a colour key or
    // another level count.
    if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8 && format != D3DFMT_DXT5)
        return D3DERR_NOTAVAILABLE;
    Argb argb;
    // Only the top level is converted; smaller levels in the file are not used on this path.
    if (!ToArgb(image.format, top.width, top.height, top.bytes.data(), top.rowBytes,
                top.bytes.size(), argb))
        return D3DXERR_INVALIDDATA;
    // The comparison covers alpha, and formats without alpha read as 255, so a key for them needs
    // FF in its top byte. This runs before the mip chain is built, so the smaller levels see the
    // cleared texels.
    if (colorKey != 0)
        for (uint32_t& texel : argb.texels)
            if (texel == colorKey)
                texel = 0;
    // A request for more levels than the size allows is cut down: 20 levels for 256 x 256 become
    // 9.
    const uint32_t count = levels == 0 || levels == D3DX_DEFAULT
                               ? FullChainLevels(argb.width, argb.height)
                               : std::min(levels, FullChainLevels(argb.width, argb.height));
    IDirect3DTexture9* made = nullptr;
    HRESULT hr = device->CreateTexture(argb.width, argb.height, count, usage, format, pool, &made);
    if (FAILED(hr))
        return hr;
    for (uint32_t level = 0; level < count; ++level)
    {
        // Each level is made from the one before, so the levels have to be written in ascending
        // order.
        if (level > 0)
            argb = HalveBox(argb);
        IDirect3DSurface9* surface = nullptr;
        hr = made->GetSurfaceLevel(level, &surface);
        if (SUCCEEDED(hr))
        {
            D3DLOCKED_RECT locked{};
            hr = surface->LockRect(&locked, nullptr, 0);
            if (SUCCEEDED(hr))
            {
                // The failure is only noted here, so that the surface is unlocked and released
                // before the function returns.
                if (!FromArgb(argb, format, static_cast<uint8_t*>(locked.pBits), locked.Pitch))
                    hr = D3DERR_INVALIDCALL;
                surface->UnlockRect();
            }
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

// Copies whole surfaces of equal layout directly. Otherwise the source is turned into ARGB, scaled
// to the target rectangle and written in the target's format.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const void*, const RECT* destRect,
                                   IDirect3DSurface9* source, const void*, const RECT* sourceRect,
                                   uint32_t filter, uint32_t colorKey)
{
    if (!dest || !source)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC to{}, from{};
    if (FAILED(dest->GetDesc(&to)) || FAILED(source->GetDesc(&from)))
        return D3DERR_INVALIDCALL;
    const RECT fromRect = sourceRect ? *sourceRect
                                     : RECT{0, 0, int32_t(from.Width), int32_t(from.Height)};
    const RECT toRect = destRect ? *destRect : RECT{0, 0, int32_t(to.Width), int32_t(to.Height)};
    // Signs are tested before the casts to unsigned, and empty rectangles fail. Resample relies on
    // both.
    auto inside = [](const RECT& r, const D3DSURFACE_DESC& d) {
        return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
               uint32_t(r.right) <= d.Width && uint32_t(r.bottom) <= d.Height;
    };
    if (!inside(fromRect, from) || !inside(toRect, to))
        return D3DERR_INVALIDCALL;
    // Passing a rectangle, even one that covers the surface, leads to the converting path.
    const bool whole = !sourceRect && !destRect;
    if (to.Format == from.Format && whole && to.Width == from.Width &&
        to.Height == from.Height && colorKey == 0)
    {
        // The same layout: rows copied as they are.
        D3DLOCKED_RECT in{}, out{};
        if (FAILED(source->LockRect(&in, nullptr, 0)))
            return D3DERR_INVALIDCALL;
        // The source is already locked at this point and must be unlocked before giving up.
        if (FAILED(dest->LockRect(&out, nullptr, 0)))
        {
            source->UnlockRect();
            return D3DERR_INVALIDCALL;
        }
        const bool blocks = IsBlockFormat(from.Format);
        // Compressed surfaces are locked as rows of blocks, so there are a quarter as many rows,
        // rounded up.
        const uint32_t rows = blocks ? (from.Height + 3) / 4 : from.Height;
        // The smaller pitch keeps each row copy inside both surfaces when their padding differs.
        const int32_t pitch = std::min(in.Pitch, out.Pitch);
        if (pitch > 0)
            for (uint32_t row = 0; row < rows; ++row)
                std::memcpy(static_cast<uint8_t*>(out.pBits) + size_t(row) * size_t(out.Pitch),
                            static_cast<const uint8_t*>(in.pBits) + size_t(row) * size_t(in.Pitch),
                            size_t(pitch));
        dest->UnlockRect();
        source->UnlockRect();
        return D3D_OK;
    }
    const bool blocks = to.Format == D3DFMT_DXT5 || to.Format == D3DFMT_DXT3;
    if (to.Format != D3DFMT_A8R8G8B8 && to.Format != D3DFMT_X8R8G8B8 && !blocks)
        return D3DERR_NOTAVAILABLE;
    // FromArgb writes blocks from the start of the surface, so part of a compressed surface cannot
    // be a target.
    if (blocks && destRect)
        return D3DERR_NOTAVAILABLE;
    D3DLOCKED_RECT in{};
    if (FAILED(source->LockRect(&in, nullptr, 0)))
        return D3DERR_INVALIDCALL;
    Argb image;
    // Times the pitch, this is the number of bytes ToArgb may read.
    const uint32_t rows = IsBlockFormat(from.Format) ? (from.Height + 3) / 4 : from.Height;
    const bool read = in.Pitch > 0 &&
                      ToArgb(from.Format, from.Width, from.Height,
                             static_cast<const uint8_t*>(in.pBits), size_t(in.Pitch),
                             size_t(in.Pitch) * rows, image);
    // The source is released before the target is locked, so this path never holds both locks at
    // once.
    source->UnlockRect();
    if (!read)
        return D3DERR_NOTAVAILABLE;
    // As in the file loader, the key must match all four channels, and matching texels become
    // transparent black.
    if (colorKey != 0)
        for (uint32_t& texel : image.texels)
            if (texel == colorKey)
                texel = 0;
    const uint32_t toWidth = uint32_t(toRect.right - toRect.left);
    const uint32_t toHeight = uint32_t(toRect.bottom - toRect.top);
    Argb scaled;
    if (filter != D3DX_FILTER_NONE && filter != D3DX_FILTER_POINT)
    {
        // A level of a mip chain (each side halved a number of times, down to 1): box-filtered
        // level by level. Other sizes are point-sampled.
        Argb part = sourceRect ? Resample(image, fromRect, uint32_t(fromRect.right - fromRect.left),
                                          uint32_t(fromRect.bottom - fromRect.top))
                               : image;
        // Halves while neither side would fall below the target. From 100 x 100 to 30 x 30 it
        // stops at 50, as 25 would be too small, and Resample does the rest. An enlargement skips
        // the loop.
        while ((part.width > toWidth || part.height > toHeight) &&
               std::max(part.width / 2, 1u) >= toWidth && std::max(part.height / 2, 1u) >= toHeight)
            part = HalveBox(part);
        scaled = part.width == toWidth && part.height == toHeight
                     ? std::move(part)
                     : Resample(part, RECT{0, 0, int32_t(part.width), int32_t(part.height)},
                                toWidth, toHeight);
    }
    else
        scaled = Resample(image, fromRect, toWidth, toHeight);
    D3DLOCKED_RECT out{};
    if (FAILED(dest->LockRect(&out, nullptr, 0)))
        return D3DERR_INVALIDCALL;
    HRESULT hr = D3D_OK;
    if (blocks)
    {
        if (!FromArgb(scaled, to.Format, static_cast<uint8_t*>(out.pBits), out.Pitch))
            hr = D3DERR_INVALIDCALL;
    }
    else
    {
        // Only 32-bit formats get here, so the left edge is 4 bytes per texel. The pitch stays
        // that of the whole surface.
        uint8_t* origin = static_cast<uint8_t*>(out.pBits) + size_t(toRect.top) * size_t(out.Pitch) +
                          size_t(toRect.left) * 4;
        if (!FromArgb(scaled, to.Format, origin, out.Pitch))
            hr = D3DERR_INVALIDCALL;
    }
    dest->UnlockRect();
    return hr;
}
// Converts the whole surface and then cuts out the rectangle. The three outputs are written only
// on success.
HRESULT D3DXReadSurfaceTexels(IDirect3DSurface9* surface, const RECT* rect, uint32_t& width,
                              uint32_t& height, std::vector<uint32_t>& argb)
{
    D3DSURFACE_DESC desc{};
    if (!surface || FAILED(surface->GetDesc(&desc)))
        return D3DERR_INVALIDCALL;
    const RECT r = rect ? *rect : RECT{0, 0, int32_t(desc.Width), int32_t(desc.Height)};
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
        uint32_t(r.right) > desc.Width || uint32_t(r.bottom) > desc.Height)
        return D3DERR_INVALIDCALL;
    // Formats that cannot be read are turned away before the surface is locked.
    if (!IsBlockFormat(desc.Format) && TexelBytes(desc.Format) == 0)
        return D3DERR_NOTAVAILABLE;
    D3DLOCKED_RECT locked{};
    if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return D3DERR_INVALIDCALL;
    Argb image;
    const uint32_t rows = IsBlockFormat(desc.Format) ? (desc.Height + 3) / 4 : desc.Height;
    const bool read = locked.Pitch > 0 &&
                      ToArgb(desc.Format, desc.Width, desc.Height,
                             static_cast<const uint8_t*>(locked.pBits), size_t(locked.Pitch),
                             size_t(locked.Pitch) * rows, image);
    surface->UnlockRect();
    if (!read)
        return D3DERR_NOTAVAILABLE;
    width = uint32_t(r.right - r.left);
    height = uint32_t(r.bottom - r.top);
    argb.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(argb.data() + size_t(y) * width,
                    image.texels.data() + size_t(r.top + int32_t(y)) * desc.Width + size_t(r.left),
                    size_t(width) * 4);
    return D3D_OK;
}
} // namespace platform
