#pragma once
// The renderer data of source textures and source cube maps: a managed device texture made from
// the texture's pixel data (converted by the current image converter into the format the
// renderer's format table offers), or loaded directly from a BMP, TGA or DDS file. An image that
// cannot be used is replaced by the error image of its failure code in the renderer's default
// format, and the data is flagged as replaced so that Update never overwrites it. The mipmap
// skip level leaves out top levels of every texture made here.
#include "engine/dx9/NiDX9TextureData.h"
#include "engine/main/NiPalette.h"

class NiPixelData;
class NiSourceCubeMap;
class NiSourceTexture;
namespace platform
{
class IDirect3DSurface9;
}

class NiDX9SourceTextureData : public NiDX9TextureData
{
public:
    // Cube maps get NiDX9SourceCubeMapData. Null without a renderer and device, or for a cube
    // map whose data cannot be made.
    static NiDX9SourceTextureData* Create(NiSourceTexture* pkTexture, NiDX9Renderer* pkRenderer);
    ~NiDX9SourceTextureData() override;

    bool HasD3DTexture() const override { return m_pkD3DTexture != nullptr; }
    platform::IDirect3DBaseTexture9* GetD3DTexture() const override { return m_pkD3DTexture; }
    NiDX9SourceTextureData* GetAsSourceTextureData() override { return this; }
    // Also keeps the texture and counts its bytes.
    bool InitializeFromD3DTexture(platform::IDirect3DBaseTexture9* pkTexture) override;
    virtual NiPalette* GetPalette() const { return m_spPalette; }
    // Uploads the pixel data again when its revision or its palette changed.
    virtual void Update();

    // The managed texture for converted pixel data (skipping top levels); false (no texture)
    // when the device refuses it.
    bool CreateSurf(const NiPixelData& kPixels);
    // Copies level i + skipped levels of the pixel data into device level i.
    void CopyDataToSurface(const NiPixelData& kPixels);
    // Makes the device texture from a ".bmp", ".tga" or ".dds" file without the image
    // converter.
    bool LoadDirect(const char* pcFileName, NiDX9Renderer* pkRenderer,
                    const TextureFormatPrefs& kPrefs);
    // Keeps the palette; true when it is another one or has another revision.
    bool SetPalette(NiPalette* pkPalette);

    bool IsReplaced() const { return m_bReplaced; }
    bool IsMipmapped() const { return m_bMipmapped; }
    uint32_t GetTotalBytes() const { return m_uiTotalBytes; }
    uint32_t GetSkippedLevels() const { return m_uiSkippedLevels; }
    uint32_t GetPixelRevision() const { return m_uiPixelRevision; }

protected:
    NiDX9SourceTextureData(NiTexture* pkTexture, NiDX9Renderer* pkRenderer)
        : NiDX9TextureData(pkTexture, pkRenderer)
    {
    }
    // Takes the format of a table entry (not its table index).
    void SetFormat(const NiDX9FormatDesc& kEntry);
    // The pixel data converted into the data's format (null when that is impossible). Shared
    // error images are never offered as the pixel data to fill.
    NiPixelData* Convert(NiPixelData& kPixels, bool bShared) const;
    // One level of pixel data into one surface, never past the level or the surface.
    static void CopyLevel(platform::IDirect3DSurface9* pkSurface, const NiPixelData& kPixels,
                          uint32_t uiLevel, const char* pcClass);

    bool m_bReplaced = false;
    bool m_bMipmapped = false;
    uint32_t m_uiTotalBytes = 0;
    NiPalettePtr m_spPalette;
    uint32_t m_uiPaletteRevision = 0;
    uint32_t m_uiSkippedLevels = 0;
    platform::IDirect3DBaseTexture9* m_pkD3DTexture = nullptr; // counted
    uint32_t m_uiPixelRevision = 0;
};

class NiDX9SourceCubeMapData : public NiDX9SourceTextureData
{
public:
    static constexpr uint32_t kFaces = 6;

    // Null when the device has no cube formats or the cube texture cannot be made.
    static NiDX9SourceCubeMapData* Create(NiSourceCubeMap* pkCubeMap, NiDX9Renderer* pkRenderer);

    void Update() override;
    uint32_t GetFaceRevision(uint32_t uiFace) const
    {
        return uiFace < kFaces ? m_auiFaceRevisions[uiFace] : 0;
    }

private:
    NiDX9SourceCubeMapData(NiTexture* pkTexture, NiDX9Renderer* pkRenderer)
        : NiDX9SourceTextureData(pkTexture, pkRenderer)
    {
    }
    void CopyFaceToSurface(const NiPixelData& kPixels, uint32_t uiFace);

    // Faces in device order: +x, -x, +y, -y, +z, -z.
    uint32_t m_auiFaceRevisions[kFaces] = {};
};
