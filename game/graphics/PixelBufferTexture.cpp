/*
 * Draws into a byte vector on the CPU and copies the whole of it into the engine's pixel data on
 * request. Create takes the pixel stride from the engine's pixel data, and that stride then
 * selects the encoding in Write and the decoding in GetPixel. Lines, fills and single pixels
 * change the vector alone, so Upload has to follow before they can be seen.
 */
#include "game/graphics/PixelBufferTexture.h"

#include "game/graphics/GraphicUtil.h"

#include "engine/main/NiPixelData.h"
#include "engine/main/NiSourceTexture.h"

#include <cstdlib>
#include <cstring>

PixelBufferTexture::PixelBufferTexture() = default;

PixelBufferTexture::~PixelBufferTexture()
{
    Release();
}

NiSourceTexture* PixelBufferTexture::GetTexture() const
{
    return m_Texture;
}

NiPixelData* PixelBufferTexture::GetPixelData() const
{
    return m_PixelData;
}

bool PixelBufferTexture::Create(uint16_t width, uint16_t height)
{
    Release();
    if (!CreateTargetDepthTexture(width, height, m_PixelData, m_Texture))
        return false;
    m_Width = width;
    m_Height = height;
    m_BytesPerPixel = m_PixelData->GetPixelStride();
    // Widened to size_t before multiplying; 256 by 128 pixels of 4 bytes need 131072 bytes.
    m_Buffer.assign(size_t(width) * height * m_BytesPerPixel, 0);
    m_PixelData->RaiseRevision();
    m_Created = true;
    return true;
}

// The index is not checked here: callers clip to the buffer first.
void PixelBufferTexture::Write(size_t index, const uint8_t rgba[4])
{
    uint8_t* pixel = &m_Buffer[index * m_BytesPerPixel];
    if (m_BytesPerPixel == 2)
    {
        // Alpha becomes one bit, set from 128 up, and each colour keeps its top five bits. Red
        // 255, green 128, blue 8, alpha 255 pack to 0xFE01, stored low byte first as 01 FE.
        const uint16_t packed = static_cast<uint16_t>(
            (rgba[3] >= 128 ? 0x8000 : 0) | (rgba[0] >> 3) << 10 | (rgba[1] >> 3) << 5 |
            rgba[2] >> 3);
        pixel[0] = static_cast<uint8_t>(packed & 0xFF);
        pixel[1] = static_cast<uint8_t>(packed >> 8);
        return;
    }
    std::memcpy(pixel, rgba, m_BytesPerPixel < 4 ? m_BytesPerPixel : 4);
}

void PixelBufferTexture::SetPixel(uint16_t x, uint16_t y, uint8_t r, uint8_t g, uint8_t b,
                                  uint8_t a)
{
    if (!m_Created || x >= m_Width || y >= m_Height)
        return;
    const uint8_t rgba[4] = {r, g, b, a};
    Write(size_t(y) * m_Width + x, rgba);
}

void PixelBufferTexture::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t r,
                                  uint8_t g, uint8_t b, uint8_t a)
{
    if (!m_Created)
        return;
    const uint8_t rgba[4] = {r, g, b, a};
    // Negative coordinates turn into large unsigned ones and fail the bounds test.
    const auto plot = [&](int64_t x, int64_t y) {
        if (static_cast<uint64_t>(x) < m_Width && static_cast<uint64_t>(y) < m_Height)
            Write(size_t(y) * m_Width + size_t(x), rgba);
    };
    // Differences are taken in 64 bits, so end points at the far ends of the int32_t range do not
    // overflow.
    const int64_t dx = std::llabs(int64_t(x1) - x0), dy = -std::llabs(int64_t(y1) - y0);
    const int64_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int64_t error = dx + dy;
    int64_t x = x0, y = y0;
    // Bresenham's algorithm, with dy kept negative so one error term serves both axes. From (0,0)
    // to (3,1) the error starts at 3 - 1 = 2, and the pixels are (0,0), (1,0), (2,1) and (3,1).
    while (x != x1 || y != y1)
    {
        plot(x, y);
        const int64_t twice = 2 * error;
        if (twice >= dy)
        {
            error += dy;
            x += sx;
        }
        if (twice <= dx)
        {
            error += dx;
            y += sy;
        }
    }
    // The loop stops on reaching the end point without drawing it; this also gives a line of equal
    // ends its single pixel.
    plot(x1, y1);
}

void PixelBufferTexture::Fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    if (!m_Created)
        return;
    const uint8_t rgba[4] = {r, g, b, a};
    const size_t count = size_t(m_Width) * m_Height;
    for (size_t i = 0; i < count; ++i)
        Write(i, rgba);
    m_PixelData->RaiseRevision();
}

void PixelBufferTexture::Upload()
{
    if (!m_Created)
        return;
    std::memcpy(m_PixelData->GetPixels(0), m_Buffer.data(), m_Buffer.size());
    m_PixelData->RaiseRevision();
}

bool PixelBufferTexture::GetPixel(uint16_t x, uint16_t y, uint8_t rgba[4]) const
{
    if (!m_Created || x >= m_Width || y >= m_Height)
        return false;
    const uint8_t* pixel = &m_Buffer[(size_t(y) * m_Width + x) * m_BytesPerPixel];
    if (m_BytesPerPixel == 2)
    {
        const uint16_t packed = static_cast<uint16_t>(pixel[0] | pixel[1] << 8);
        // The three low bits lost in packing come back as zeros: 255 was stored as 31 and reads as
        // 248.
        rgba[0] = static_cast<uint8_t>((packed >> 10 & 0x1F) << 3);
        rgba[1] = static_cast<uint8_t>((packed >> 5 & 0x1F) << 3);
        rgba[2] = static_cast<uint8_t>((packed & 0x1F) << 3);
        rgba[3] = packed & 0x8000 ? 255 : 0;
        return true;
    }
    // Preset for pixels of fewer than four bytes, where the copy below does not reach alpha.
    rgba[3] = 255;
    std::memcpy(rgba, pixel, m_BytesPerPixel < 4 ? m_BytesPerPixel : 4);
    return true;
}

void PixelBufferTexture::Release()
{
    m_Buffer.clear();
    m_Buffer.shrink_to_fit();
    m_Texture = nullptr;
    m_PixelData = nullptr;
    m_Width = m_Height = 0;
    m_BytesPerPixel = 0;
    m_Created = false;
}
