/*
 * Turns pixels into image files in memory and then puts the finished bytes on disk. Surface saves
 * read texels into 32-bit ARGB words, top row first, and D3DXEncodeImage checks the size before it
 * picks an encoder. Each encoder fills one byte vector, which WriteWhole stores under the target
 * name only when it is complete. Block-compressed textures saved as DDS bypass the texel path and
 * have their locked blocks copied level by level. The encoders rely on the size checks made before
 * them, so a new caller must go through D3DXEncodeImage.
 */
#include "platform/d3dx9/D3DXImageWriter.h"

#include "platform/win32/Paths.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform
{
namespace
{
// Images above this side are refused: the encoders' sizes and offsets stay far inside 32 bits.
constexpr uint32_t kMaxSide = 16384;

// Appends the low 16 bits, low byte first, whatever the byte order of the host; higher bits are
// dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Low half first, so 0x00FF8040 is stored as the bytes 40 80 FF 00.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The four channel readers take a texel laid out as 0xAARRGGBB; the cast to a byte discards the
// channels above the one wanted.
uint8_t Red(uint32_t t)
{
    return uint8_t(t >> 16);
}
uint8_t Green(uint32_t t)
{
    return uint8_t(t >> 8);
}
uint8_t Blue(uint32_t t)
{
    return uint8_t(t);
}
uint8_t Alpha(uint32_t t)
{
    return uint8_t(t >> 24);
}

// Uncompressed BMP with a 40-byte info header: 24-bit, or 32-bit with alpha; rows bottom up,
// each padded to 4 bytes.
void EncodeBmp(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, bool alpha,
               std::vector<uint8_t>& out)
{
    const uint32_t bytes = alpha ? 4 : 3;
    // Rounds the row up to a multiple of 4: three 24-bit pixels take 9 bytes and give 12, four
    // take exactly 12 and stay 12.
    const uint32_t rowBytes = (width * bytes + 3) & ~3u;
    // With both sides at most 16384 and 4 bytes per pixel this peaks at 2^30, which still fits 32
    // bits.
    const uint32_t imageBytes = rowBytes * height;
    out.clear();
    out.push_back('B');
    out.push_back('M');
    // The pixels begin at byte 54: a 14-byte file header followed by the 40-byte info header. The
    // total file size therefore adds 54 to the image bytes.
    Put32(out, 54 + imageBytes);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, width);
    Put32(out, height); // positive: bottom row first
    Put16(out, 1);
    Put16(out, bytes * 8);
    Put32(out, 0); // no compression
    Put32(out, imageBytes);
    Put32(out, 2835); // 72 dots per inch
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    // The test runs before the decrement, so the body sees height - 1 down to 0 and the unsigned
    // counter is not used after it wraps.
    for (uint32_t row = height; row-- > 0;)
    {
        const size_t start = out.size();
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t t = argb[size_t(row) * width + x];
            out.push_back(Blue(t));
            out.push_back(Green(t));
            out.push_back(Red(t));
            if (alpha)
                out.push_back(Alpha(t));
        }
        // Fills the row with zero bytes up to its padded length; the size is measured from the
        // start of this row because the header before it is not a multiple of 4.
        out.resize(start + rowBytes, 0);
    }
}

// Uncompressed true-colour TGA, top-left origin.
void EncodeTga(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, bool alpha,
               std::vector<uint8_t>& out)
{
    // The 18-byte header starts as zeros, so only the fields that differ from zero are set below:
    // no identification text, no colour map, origin at 0, 0.
    out.assign(18, 0);
    out[2] = 2; // uncompressed true colour
    // Width and height are 16-bit fields, low byte first; the side limit of 16384 keeps them in
    // range.
    out[12] = uint8_t(width);
    out[13] = uint8_t(width >> 8);
    out[14] = uint8_t(height);
    out[15] = uint8_t(height >> 8);
    out[16] = alpha ? 32 : 24;
    // Bit 0x20 marks the first stored row as the top one, which lets the texels be written in
    // their given order. The low four bits hold the number of alpha bits per pixel and must agree
    // with the depth set in byte 16.
    out[17] = uint8_t(0x20 | (alpha ? 8 : 0)); // rows from the top, alpha bits
    out.reserve(out.size() + argb.size() * (alpha ? 4 : 3));
    for (uint32_t t : argb)
    {
        out.push_back(Blue(t));
        out.push_back(Green(t));
        out.push_back(Red(t));
        if (alpha)
            out.push_back(Alpha(t));
    }
}

// DDS of one level in A8R8G8B8 or X8R8G8B8 (alpha written as 255).
void EncodeDds(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, bool alpha,
               std::vector<uint8_t>& out)
{
    out.clear();
    out.insert(out.end(), {'D', 'D', 'S', ' '});
    // The header size excludes the four signature bytes, so the pixels start at byte 128. The
    // fields below must keep their number and order: 31 values of 4 bytes make up the 124.
    Put32(out, 124);
    Put32(out, 0x100F); // caps, height, width, pitch, pixel format
    Put32(out, height);
    Put32(out, width);
    Put32(out, width * 4);
    Put32(out, 0); // depth
    Put32(out, 1); // levels
    for (int i = 0; i < 11; ++i)
        Put32(out, 0);
    Put32(out, 32);
    Put32(out, alpha ? 0x41u : 0x40u); // RGB, alpha pixels
    Put32(out, 0);
    Put32(out, 32);
    // The channel masks describe the texel as a little-endian 32-bit word, which is how Put32
    // stores it, so no channel needs to be swapped. Without alpha the last mask is zero and the
    // top byte is only filler.
    Put32(out, 0x00FF0000);
    Put32(out, 0x0000FF00);
    Put32(out, 0x000000FF);
    Put32(out, alpha ? 0xFF000000u : 0u);
    Put32(out, 0x1000); // texture
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    out.reserve(out.size() + argb.size() * 4);
    for (uint32_t t : argb)
        Put32(out, alpha ? t : (t | 0xFF000000u));
}

// Repacks the texels as R, G, B and optional A bytes, the order libpng's simplified interface
// expects for these formats, then encodes twice: once to learn the size and once into the buffer.
// On failure the output is left empty.
bool EncodePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, bool alpha,
               std::vector<uint8_t>& out)
{
    std::vector<uint8_t> pixels;
    pixels.reserve(argb.size() * (alpha ? 4 : 3));
    for (uint32_t t : argb)
    {
        pixels.push_back(Red(t));
        pixels.push_back(Green(t));
        pixels.push_back(Blue(t));
        if (alpha)
            pixels.push_back(Alpha(t));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the number of bytes needed in size. The row stride of
    // 0 means the rows are packed without gaps, as they were built above.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
    {
        png_image_free(&image);
        return false;
    }
    out.resize(size);
    const bool written =
        png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    // Trims the buffer to the size reported by the second call, or empties it if that call failed.
    out.resize(written ? size : 0);
    return written;
}

// libjpeg reports errors through a call that must not return: it jumps back to the encoder.
struct JpegError
{
    // Must stay the first member: JpegFail receives a pointer to this manager and casts it back to
    // the enclosing JpegError to reach the jump buffer.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Installed as error_exit, which libjpeg calls for fatal errors and expects not to return. The
// jump makes setjmp in JpegCompress return 1, so that frame must still be active.
void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Replaces libjpeg's message hook so that warnings and trace messages print nothing; fatal errors
// take the other route, through JpegFail.
void JpegSilence(j_common_ptr, int) {}

// Only plain data lives in this frame, so the jump back skips no destructor.
bool JpegCompress(uint32_t width, uint32_t height, const uint8_t* rgb, unsigned char** buffer,
                  unsigned long* size)
{
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    error.manager.emit_message = JpegSilence;
    // Returns 0 when first called and 1 after a jump from JpegFail. It has to come before the
    // library calls below, since any of them may report an error through the jump.
    if (setjmp(error.jump))
    {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    // libjpeg allocates the output memory itself because the caller passes a null buffer; the
    // final address and length are stored through these two pointers when compression finishes.
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so it is set first; quality comes afterwards
    // because the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kD3DXJpegQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // The library advances next_scanline itself as rows are accepted, so it serves both as the
    // loop counter and as the index of the row to pass.
    while (info.next_scanline < info.image_height)
    {
        // JSAMPROW is not const, hence the cast; the compressor only reads the row. The offset is
        // computed in size_t, with 3 bytes per pixel.
        JSAMPROW row = const_cast<uint8_t*>(rgb + size_t(info.next_scanline) * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// JPEG has no alpha channel, so the texels are reduced to RGB and alpha is dropped without
// blending. The pixel vectors are kept here, outside JpegCompress, whose frame may be left by a
// jump.
bool EncodeJpeg(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb,
                std::vector<uint8_t>& out)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(argb.size() * 3);
    for (uint32_t t : argb)
    {
        rgb.push_back(Red(t));
        rgb.push_back(Green(t));
        rgb.push_back(Blue(t));
    }
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool done = JpegCompress(width, height, rgb.data(), &buffer, &size);
    if (done && buffer)
        out.assign(buffer, buffer + size);
    // The memory came from libjpeg's malloc, so it is released with free once its bytes have been
    // copied.
    std::free(buffer);
    return done && !out.empty();
}

// Decides whether the saved file gets an alpha channel. A format not listed counts as opaque, DXT1
// included.
bool HasAlpha(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_DXT3:
    case D3DFMT_DXT5:
        return true;
    default:
        return false;
    }
}

// Through a temporary file beside the target, renamed over it when everything was written.
bool WriteWhole(const char* path, const std::vector<uint8_t>& bytes)
{
    const std::string target(path);
    const std::string temporary = target + ".tmp~";
    FILE* file = OpenFile(temporary, "wb");
    if (!file)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The call stands to the left of && so it runs even after a failed write; the same order on
    // the next line makes sure the file is closed either way. Buffered data may only fail to reach
    // the disk here, so both results count.
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    // The file is closed before this point, since Windows does not normally rename a file that is
    // still open. If the rename fails the temporary file is removed.
    if (!written || !RenameFile(temporary, target))
    {
        RemoveFile(temporary);
        return false;
    }
    return true;
}
} // namespace

bool D3DXEncodeImage(D3DXIMAGE_FILEFORMAT kind, uint32_t width, uint32_t height,
                     const std::vector<uint32_t>& argb, bool alpha, std::vector<uint8_t>& file)
{
    // Cleared before the checks, so a refused image leaves no bytes of an earlier result behind.
    file.clear();
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        argb.size() != size_t(width) * height)
        return false;
    switch (kind)
    {
    case D3DXIFF_BMP:
        EncodeBmp(width, height, argb, alpha, file);
        return true;
    case D3DXIFF_TGA:
        EncodeTga(width, height, argb, alpha, file);
        return true;
    case D3DXIFF_DDS:
        EncodeDds(width, height, argb, alpha, file);
        return true;
    case D3DXIFF_PNG:
        return EncodePng(width, height, argb, alpha, file);
    case D3DXIFF_JPG:
        return EncodeJpeg(width, height, argb, file);
    default:
        return false;
    }
}

// Reads the texels, encodes them and writes the file, stopping at the first step that fails; the
// disk is touched only in the last one. Width and height come from the read, not from the surface
// description, because a source rectangle may make them smaller.
HRESULT D3DXSaveSurfaceToFile(const char* path, D3DXIMAGE_FILEFORMAT kind,
                              IDirect3DSurface9* surface, const void*, const RECT* sourceRect)
{
    D3DSURFACE_DESC desc{};
    if (!path || !*path || !surface || FAILED(surface->GetDesc(&desc)))
        return D3DERR_INVALIDCALL;
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> argb;
    const HRESULT read = D3DXReadSurfaceTexels(surface, sourceRect, width, height, argb);
    if (FAILED(read))
        return read;
    std::vector<uint8_t> file;
    // The surface's own format decides about alpha, as the texels are ARGB words whether or not
    // the source had an alpha channel.
    if (!D3DXEncodeImage(kind, width, height, argb, HasAlpha(desc.Format), file))
        return kind > D3DXIFF_DDS ? D3DERR_INVALIDCALL : E_FAIL;
    return WriteWhole(path, file) ? D3D_OK : E_FAIL;
}

namespace
{
// A DDS file of a block-compressed texture with every level it holds, the blocks as stored.
HRESULT SaveBlockTexture(const char* path, IDirect3DTexture9* texture, D3DFORMAT format)
{
    D3DSURFACE_DESC top{};
    if (FAILED(texture->GetLevelDesc(0, &top)) || top.Width == 0 || top.Height == 0 ||
        top.Width > kMaxSide || top.Height > kMaxSide)
        return D3DERR_INVALIDCALL;
    const uint32_t levels = texture->GetLevelCount();
    // A block covers 4 x 4 pixels and takes 8 bytes in DXT1, 16 in DXT3 and DXT5.
    const uint32_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    // Partial blocks count as whole ones: a 5 x 5 DXT1 level has 2 x 2 blocks and takes 32 bytes,
    // and a 1 x 1 level still takes 8.
    auto levelBytes = [&](uint32_t width, uint32_t height) {
        return ((width + 3) / 4) * ((height + 3) / 4) * blockBytes;
    };
    std::vector<uint8_t> out;
    out.insert(out.end(), {'D', 'D', 'S', ' '});
    Put32(out, 124);
    // Caps, height, width, pixel format and linear size, plus the level count flag when there is
    // more than one level.
    Put32(out, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000 | (levels > 1 ? 0x20000u : 0u));
    Put32(out, top.Height);
    Put32(out, top.Width);
    Put32(out, levelBytes(top.Width, top.Height)); // linear size of the top level
    Put32(out, 0);                                 // depth
    Put32(out, levels);
    for (int i = 0; i < 11; ++i)
        Put32(out, 0);
    Put32(out, 32);
    Put32(out, 0x4); // four-character code
    // The D3DFMT_DXT values are themselves the four-character codes, so the format is written
    // unchanged.
    Put32(out, uint32_t(format));
    for (int i = 0; i < 5; ++i)
        Put32(out, 0);
    Put32(out, 0x1000 | (levels > 1 ? 0x400008u : 0u)); // texture, complex mip chain
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    // Levels follow one another from the largest down with no padding between them, which is the
    // order DDS readers expect. A failure on any level returns before the file is opened.
    for (uint32_t level = 0; level < levels; ++level)
    {
        D3DSURFACE_DESC desc{};
        IDirect3DSurface9* surface = nullptr;
        if (FAILED(texture->GetLevelDesc(level, &desc)) ||
            FAILED(texture->GetSurfaceLevel(level, &surface)) || !surface)
            return D3DERR_INVALIDCALL;
        D3DLOCKED_RECT locked{};
        const HRESULT lockedResult = surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        if (FAILED(lockedResult) || locked.Pitch <= 0)
        {
            // Reached with the lock held when only the pitch was unusable, so the unlock depends
            // on the lock result while the reference is released in both cases.
            if (SUCCEEDED(lockedResult))
                surface->UnlockRect();
            surface->Release();
            return D3DERR_INVALIDCALL;
        }
        // One row here is a row of blocks, four pixels high; the pitch likewise steps from one
        // block row to the next.
        const uint32_t rowBytes = ((desc.Width + 3) / 4) * blockBytes;
        const uint32_t rows = (desc.Height + 3) / 4;
        for (uint32_t row = 0; row < rows; ++row)
        {
            const uint8_t* p =
                static_cast<const uint8_t*>(locked.pBits) + size_t(row) * size_t(locked.Pitch);
            // Copies the blocks only and leaves out any extra bytes the pitch adds, and does not
            // read beyond one pitch per row.
            out.insert(out.end(), p, p + std::min<uint32_t>(rowBytes, uint32_t(locked.Pitch)));
        }
        surface->UnlockRect();
        surface->Release();
    }
    return WriteWhole(path, out) ? D3D_OK : E_FAIL;
}
} // namespace

HRESULT D3DXSaveTextureToFile(const char* path, D3DXIMAGE_FILEFORMAT kind,
                              IDirect3DBaseTexture9* texture, const void* palette)
{
    // The type check must come before the cast below, which is unchecked and valid only for a 2D
    // texture.
    if (!path || !*path || !texture || texture->GetType() != D3DRTYPE_TEXTURE)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{};
    auto* flat = static_cast<IDirect3DTexture9*>(texture);
    // Only DDS can hold the compressed blocks as they are; the same texture saved as another kind
    // goes through the texel path below.
    if (kind == D3DXIFF_DDS && SUCCEEDED(flat->GetLevelDesc(0, &desc)) &&
        (desc.Format == D3DFMT_DXT1 || desc.Format == D3DFMT_DXT3 || desc.Format == D3DFMT_DXT5))
        return SaveBlockTexture(path, flat, desc.Format);
    IDirect3DSurface9* level = nullptr;
    if (FAILED(static_cast<IDirect3DTexture9*>(texture)->GetSurfaceLevel(0, &level)) || !level)
        return D3DERR_INVALIDCALL;
    const HRESULT result = D3DXSaveSurfaceToFile(path, kind, level, palette, nullptr);
    // GetSurfaceLevel added a reference, which is given back whether or not the save succeeded.
    level->Release();
    return result;
}
} // namespace platform
