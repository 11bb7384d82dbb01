#pragma once
// A pixel buffer on the CPU bound to an engine texture: the statistics graph is drawn into the
// buffer (lines, fills, single pixels; red, green, blue and alpha per pixel) and copied into
// the texture's pixel data in one step, after which the renderer shows the new pixels.
//
// The texture is 32-bit RGBA, or 16-bit with one alpha bit while the renderer's target has 16
// bits per pixel; a 16-bit pixel gets the colour packed into its 5-5-5-1 bits. Everything
// outside the buffer is clipped. Main thread only.
#include "engine/main/NiPointer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class NiPixelData;
class NiSourceTexture;

class PixelBufferTexture
{
public:
    PixelBufferTexture();
    ~PixelBufferTexture();
    PixelBufferTexture(const PixelBufferTexture&) = delete;
    PixelBufferTexture& operator=(const PixelBufferTexture&) = delete;

    // Makes the texture and a zeroed buffer of the size; false for a zero width or height or
    // when the engine refuses the texture (the object is then as after Release).
    bool Create(uint16_t width, uint16_t height);
    // One pixel, when it lies inside the buffer.
    void SetPixel(uint16_t x, uint16_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // A line from the first point to the second, both ends included, in integer steps; the
    // pixels outside the buffer (negative coordinates among them) are skipped. Nothing before
    // Create.
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t r, uint8_t g,
                  uint8_t b, uint8_t a);
    // Every pixel of the buffer.
    void Fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // Copies the buffer into the texture's pixel data and marks it changed.
    void Upload();
    // Frees the buffer and lets go of the texture.
    void Release();

    bool IsCreated() const { return m_Created; }
    uint16_t GetWidth() const { return m_Width; }
    uint16_t GetHeight() const { return m_Height; }
    uint32_t GetBytesPerPixel() const { return m_BytesPerPixel; }
    uint32_t GetBufferSize() const { return static_cast<uint32_t>(m_Buffer.size()); }
    const std::vector<uint8_t>& GetBuffer() const { return m_Buffer; }
    // The buffer's pixel as red, green, blue and alpha (a 16-bit pixel widened again); false
    // outside the buffer.
    bool GetPixel(uint16_t x, uint16_t y, uint8_t rgba[4]) const;
    NiSourceTexture* GetTexture() const;
    NiPixelData* GetPixelData() const;

private:
    void Write(size_t index, const uint8_t rgba[4]);

    NiPointer<NiSourceTexture> m_Texture;
    NiPointer<NiPixelData> m_PixelData;
    uint32_t m_BytesPerPixel = 0;
    std::vector<uint8_t> m_Buffer;
    uint16_t m_Width = 0;
    uint16_t m_Height = 0;
    bool m_Created = false;
};
