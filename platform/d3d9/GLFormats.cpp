// The formats of the OpenGL device and how each is kept.
#include "platform/d3d9/GLCommon.h"

#include "platform/d3d9/D3D9Info.h"
#include "platform/d3d9/GLContext.h"

#include <algorithm>

namespace platform::gl
{
namespace
{
// Short names for the swizzle column of the table: which stored channel, or constant, a shader
// sees as red, green, blue and alpha.
constexpr GLint R = GL_RED, G = GL_GREEN, B = GL_BLUE, A = GL_ALPHA, ONE = GL_ONE, ZERO = GL_ZERO;

void ConvertA4L4(const uint8_t* from, uint8_t* to, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x, to += 4)
    {
        // Luminance is in the low four bits and alpha in the high four. Times 17 spreads 0 to 15
        // over 0 to 255: 0xF8 gives luminance 8 * 17 = 136 and alpha 15 * 17 = 255.
        const uint8_t l = uint8_t((from[x] & 0x0F) * 17), a = uint8_t((from[x] >> 4) * 17);
        to[0] = to[1] = to[2] = l;
        to[3] = a;
    }
}

// Signed U and V, unsigned luminance (halved into the signed range).
void ConvertX8L8V8U8(const uint8_t* from, uint8_t* to, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x, from += 4, to += 4)
    {
        to[0] = from[0];
        to[1] = from[1];
        // The target bytes are signed, so 255 must become 127, which reads as 1.0; left whole,
        // values above 127 would read as negative.
        to[2] = uint8_t(from[2] >> 1);
        to[3] = 127;
    }
}

// A 16-bit little-endian texel has U in bits 0 to 4, V in 5 to 9 and luminance in 10 to 15. The
// value 0xFE0F holds U = 15, V = -16 and luminance 63, which come out as 127, -127 and 127.
void ConvertL6V5U5(const uint8_t* from, uint8_t* to, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x, from += 2, to += 4)
    {
        const uint32_t v = uint32_t(from[0]) | (uint32_t(from[1]) << 8);
        const auto signed5 = [](uint32_t bits) {
            const int value = int(bits & 0x1F);
            return value >= 16 ? value - 32 : value;
        };
        // -16 * 127 / 15 is -135, past the signed byte, so the clamp brings it to -127.
        to[0] = uint8_t(int8_t(std::clamp(signed5(v) * 127 / 15, -127, 127)));
        to[1] = uint8_t(int8_t(std::clamp(signed5(v >> 5) * 127 / 15, -127, 127)));
        to[2] = uint8_t(((v >> 10) & 0x3F) * 127 / 63);
        to[3] = 127;
    }
}

// Rows with a converter describe the texels after conversion, not the Direct3D layout. The DXT
// rows have no client format or type, as OpenGL's compressed uploads take neither. Formats with an
// unused X channel are stored with alpha but swizzled to ONE, so stray bits in it read as opaque.
// A8 is kept in red and moved to alpha by the swizzle.
const FormatInfo kFormats[] = {
    {D3DFMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {R, G, B, A}, true, false, nullptr},
    {D3DFMT_X8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {R, G, B, ONE}, true, false, nullptr},
    {D3DFMT_A8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, A}, true, false, nullptr},
    {D3DFMT_X8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, ONE}, true, false, nullptr},
    {D3DFMT_R8G8B8, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, {R, G, B, ONE}, false, false, nullptr},
    {D3DFMT_R5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {R, G, B, ONE}, true, false, nullptr},
    {D3DFMT_X1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, ONE}, true, false, nullptr},
    {D3DFMT_A1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, A}, true, false, nullptr},
    {D3DFMT_A4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, A}, true, false, nullptr},
    {D3DFMT_X4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, ONE}, true, false, nullptr},
    {D3DFMT_A2R10G10B10, GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}, true, false, nullptr},
    {D3DFMT_A2B10G10R10, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}, true, false, nullptr},
    {D3DFMT_A16B16G16R16, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, {R, G, B, A}, true, false, nullptr},
    {D3DFMT_G16R16, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, {R, G, ONE, ONE}, true, false, nullptr},
    {D3DFMT_A8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {ZERO, ZERO, ZERO, R}, false, false, nullptr},
    {D3DFMT_L8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {R, R, R, ONE}, false, false, nullptr},
    {D3DFMT_A8L8, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {R, R, R, G}, false, false, nullptr},
    {D3DFMT_L16, GL_R16, GL_RED, GL_UNSIGNED_SHORT, {R, R, R, ONE}, false, false, nullptr},
    {D3DFMT_A4L4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, A}, false, false, &ConvertA4L4},
    {D3DFMT_V8U8, GL_RG8_SNORM, GL_RG, GL_BYTE, {R, G, ONE, ONE}, false, false, nullptr},
    {D3DFMT_Q8W8V8U8, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, {R, G, B, A}, false, false, nullptr},
    {D3DFMT_V16U16, GL_RG16_SNORM, GL_RG, GL_SHORT, {R, G, ONE, ONE}, false, false, nullptr},
    {D3DFMT_X8L8V8U8, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, {R, G, B, ONE}, false, false, &ConvertX8L8V8U8},
    {D3DFMT_L6V5U5, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, {R, G, B, ONE}, false, false, &ConvertL6V5U5},
    {D3DFMT_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, {R, G, B, A}, false, false, nullptr},
    {D3DFMT_DXT2, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, {R, G, B, A}, false, false, nullptr},
    {D3DFMT_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, {R, G, B, A}, false, false, nullptr},
    {D3DFMT_DXT4, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, {R, G, B, A}, false, false, nullptr},
    {D3DFMT_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, {R, G, B, A}, false, false, nullptr},
    {D3DFMT_R16F, GL_R16F, GL_RED, GL_HALF_FLOAT, {R, ONE, ONE, ONE}, true, false, nullptr},
    {D3DFMT_G16R16F, GL_RG16F, GL_RG, GL_HALF_FLOAT, {R, G, ONE, ONE}, true, false, nullptr},
    {D3DFMT_A16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, {R, G, B, A}, true, false, nullptr},
    {D3DFMT_R32F, GL_R32F, GL_RED, GL_FLOAT, {R, ONE, ONE, ONE}, true, false, nullptr},
    {D3DFMT_G32R32F, GL_RG32F, GL_RG, GL_FLOAT, {R, G, ONE, ONE}, true, false, nullptr},
    {D3DFMT_A32B32G32R32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, {R, G, B, A}, true, false, nullptr},
    // Every depth format is kept with 24 bits of depth and 8 of stencil.
    {D3DFMT_D16, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, G, B, A}, true, true, nullptr},
    {D3DFMT_D16_LOCKABLE, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, G, B, A}, true, true, nullptr},
    {D3DFMT_D15S1, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, G, B, A}, true, true, nullptr},
    {D3DFMT_D24S8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, G, B, A}, true, true, nullptr},
    {D3DFMT_D24X8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, G, B, A}, true, true, nullptr},
    {D3DFMT_D24X4S4, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, G, B, A}, true, true, nullptr},
    {D3DFMT_D32, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, G, B, A}, true, true, nullptr},
    {D3DFMT_D24FS8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, G, B, A}, true, true, nullptr},
};
} // namespace

// The pointer leads into the static table, so it stays valid and must not be freed. A format
// without a row gives null, which callers have to test.
const FormatInfo* FindFormat(D3DFORMAT format)
{
    for (const FormatInfo& info : kFormats)
        if (info.format == format)
            return &info;
    return nullptr;
}

uint64_t SurfaceBytes(D3DFORMAT format, uint32_t width, uint32_t height)
{
    // Widened before the multiplication, so the product is formed in 64 bits.
    return uint64_t(D3DFormatRowBytes(format, width)) * D3DFormatRowCount(format, height);
}

// Counts the halvings of the largest side down to 1: 256 by 64 gives 9 levels, and 5 goes 5, 2, 1
// and so gives 3. An extent of 0 still counts as one level.
uint32_t FullLevelCount(uint32_t width, uint32_t height, uint32_t depth)
{
    uint32_t extent = std::max({width, height, depth});
    uint32_t levels = 1;
    while (extent > 1)
    {
        extent >>= 1;
        ++levels;
    }
    return levels;
}

bool SharedState::OnOwnerThread()
{
    // The order matters: alive and context are tested before context is used, and the thread is
    // compared before MakeCurrentIfNeeded, so another thread does not try to make the context
    // current.
    return alive && context && std::this_thread::get_id() == owner && context->MakeCurrentIfNeeded();
}

// Deletes the object at once on the owner thread; elsewhere, or when the context cannot be made
// current, it queues the name for DrainDeletions.
void SharedState::Delete(Deletion::Kind kind, GLuint name)
{
    if (name == 0)
        return;
    // DrainDeletions holds this lock when it calls here, so the mutex must allow the same thread
    // to lock it twice.
    Lock lock(mutex);
    if (!alive)
        return; // the context and its names are gone
    if (!OnOwnerThread())
    {
        deletions.push_back({kind, name});
        return;
    }
    switch (kind)
    {
    case Deletion::Texture:
        glDeleteTextures(1, &name);
        break;
    case Deletion::Buffer:
        glDeleteBuffers(1, &name);
        break;
    case Deletion::Renderbuffer:
        glDeleteRenderbuffers(1, &name);
        break;
    case Deletion::Query:
        glDeleteQueries(1, &name);
        break;
    }
}

void SharedState::DrainDeletions()
{
    Lock lock(mutex);
    std::vector<Deletion> pending;
    // The list is emptied before the loop because Delete appends to deletions when it is not on
    // the owner thread; appending to the vector being walked would break the iteration. Such names
    // wait for the next call.
    pending.swap(deletions);
    for (const Deletion& d : pending)
        Delete(d.kind, d.name);
}
} // namespace platform::gl
