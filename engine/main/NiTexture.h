#pragma once
// Textures: images that maps and effects hand to the renderer. NiTexture carries the format
// preferences that tell the renderer how to store the image, a slot for the renderer's own
// data (which answers the size), and membership in the process-wide texture list.
#include "engine/main/NiObjectNET.h"

#include <cstdint>
#include <memory>

class NiPixelData;

// How the renderer should store a texture's image.
struct TextureFormatPrefs
{
    // Pixel layouts.
    static constexpr uint32_t PIX_PALETTIZED = 0;
    static constexpr uint32_t PIX_HIGH_COLOR_16 = 1;
    static constexpr uint32_t PIX_TRUE_COLOR_32 = 2;
    static constexpr uint32_t PIX_COMPRESSED = 3;
    static constexpr uint32_t PIX_BUMPMAP = 4;
    static constexpr uint32_t PIX_DEFAULT = 6;
    // Mipmap choices.
    static constexpr uint32_t NO = 0;
    static constexpr uint32_t YES = 1;
    static constexpr uint32_t MIP_DEFAULT = 2;
    // Alpha choices.
    static constexpr uint32_t ALPHA_NONE = 0;
    static constexpr uint32_t ALPHA_BINARY = 1;
    static constexpr uint32_t ALPHA_SMOOTH = 2;
    static constexpr uint32_t ALPHA_DEFAULT = 3;

    uint32_t m_uiPixelLayout = PIX_DEFAULT;
    uint32_t m_uiMipMapped = MIP_DEFAULT;
    uint32_t m_uiAlphaFormat = ALPHA_DEFAULT;

    bool operator==(const TextureFormatPrefs& k) const
    {
        return m_uiPixelLayout == k.m_uiPixelLayout && m_uiMipMapped == k.m_uiMipMapped &&
               m_uiAlphaFormat == k.m_uiAlphaFormat;
    }
};

// What the renderer keeps for a texture; it answers the texture's size.
class TextureRendererData
{
public:
    virtual ~TextureRendererData() = default;
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
};

class NiTexture : public NiObjectNET
{
    NiDeclareRTTI

        public : ~NiTexture() override;

    const TextureFormatPrefs& GetFormatPrefs() const { return m_kPrefs; }
    void SetFormatPrefs(const TextureFormatPrefs& kPrefs) { m_kPrefs = kPrefs; }
    TextureRendererData* GetRendererData() const { return m_spRendererData.get(); }
    // Takes the data over (the previous data is deleted).
    void SetRendererData(TextureRendererData* pkData) { m_spRendererData.reset(pkData); }

    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;

    static bool GetMipmapByDefault() { return ms_bMipmapByDefault; }
    static void SetMipmapByDefault(bool bOn) { ms_bMipmapByDefault = bOn; }

    // Walks the texture list under its lock; the function returns false to stop.
    template <class F> static void ForEachTexture(F&& fnVisit)
    {
        ListLock();
        for (NiTexture* pk = ms_pkHead; pk; pk = pk->m_pkNext)
        {
            if (!fnVisit(pk))
                break;
        }
        ListUnlock();
    }
    static NiTexture* GetListHead() { return ms_pkHead; }
    static NiTexture* GetListTail() { return ms_pkTail; }
    NiTexture* GetListNext() const { return m_pkNext; }
    NiTexture* GetListPrevious() const { return m_pkPrev; }

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiTexture();
    static void ListLock();
    static void ListUnlock();

    TextureFormatPrefs m_kPrefs;
    std::unique_ptr<TextureRendererData> m_spRendererData;

private:
    NiTexture* m_pkPrev = nullptr;
    NiTexture* m_pkNext = nullptr;
    static NiTexture* ms_pkHead;
    static NiTexture* ms_pkTail;
    static bool ms_bMipmapByDefault;
};

typedef NiPointer<NiTexture> NiTexturePtr;
