#pragma once
// The renderer data of a blit source: a system-memory surface in the back buffer's format that
// the renderer copies into its render target.
#include "engine/main/NiTexture.h"

#include <cstdint>

class NiBltSource;
class NiDX9Renderer;
class NiPixelData;
namespace platform
{
class IDirect3DSurface9;
enum D3DFORMAT : uint32_t;
} // namespace platform

class NiDX9BltSourceData : public TextureRendererData
{
public:
    // The source's pixels (or its file's) converted to the back buffer's format and registered
    // with the source; null when there is no image or it cannot be converted.
    static NiDX9BltSourceData* Create(NiBltSource* pkSource, NiDX9Renderer* pkRenderer);
    ~NiDX9BltSourceData() override;
    NiDX9BltSourceData(const NiDX9BltSourceData&) = delete;
    NiDX9BltSourceData& operator=(const NiDX9BltSourceData&) = delete;

    uint32_t GetWidth() const override { return m_uiWidth; }
    uint32_t GetHeight() const override { return m_uiHeight; }
    platform::IDirect3DSurface9* GetSurface() const { return m_pkSurface; }
    // The system-memory surface filled from the top level of the converted pixel data.
    bool CreateSurf(const NiPixelData& kPixels, platform::D3DFORMAT eFormat);

private:
    NiDX9BltSourceData(NiBltSource* pkSource, NiDX9Renderer* pkRenderer)
        : m_pkSource(pkSource), m_pkRenderer(pkRenderer)
    {
    }

    NiBltSource* m_pkSource;                            // not counted: the source holds the data
    NiDX9Renderer* m_pkRenderer;                        // not counted
    platform::IDirect3DSurface9* m_pkSurface = nullptr; // counted
    uint32_t m_uiReserved = 0;
    uint32_t m_uiWidth = 0;
    uint32_t m_uiHeight = 0;
};
