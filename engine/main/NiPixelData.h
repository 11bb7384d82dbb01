#pragma once
// An image in memory: every mipmap level in one pixel buffer with per-level sizes and offsets,
// a pixel format and an optional palette. Textures hold it, the image converter and readers
// make it, the renderer uploads it.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObject.h"
#include "engine/main/PixelFormatDesc.h"

#include <cstdint>
#include <vector>

class NiPalette;

class NiPixelData : public NiObject
{
    NiDeclareRTTI NiDeclareStream

        public : static constexpr uint32_t MAX_LEVELS = 15;

    NiPixelData();
    // A level count of 0 asks for the full chain (capped at MAX_LEVELS).
    NiPixelData(uint32_t uiWidth, uint32_t uiHeight, const PixelFormatDesc& kFormat,
                uint32_t uiLevels = 1);
    NiPixelData(const NiPixelData& kOther);
    NiPixelData& operator=(const NiPixelData&) = delete;
    ~NiPixelData() override;

    // 1 + log2 of the larger side for power-of-two sizes, 1 otherwise, 0 for an empty image.
    static uint32_t ComputeMipmapLevels(uint32_t uiWidth, uint32_t uiHeight);

    const PixelFormatDesc& GetPixelFormat() const { return m_kFormat; }
    uint32_t GetNumMipmapLevels() const { return m_uiLevels; }
    uint32_t GetPixelStride() const { return m_uiBytesPerPixel; }
    // 0 for a level that does not exist.
    uint32_t GetWidth(uint32_t uiLevel = 0) const;
    uint32_t GetHeight(uint32_t uiLevel = 0) const;
    uint32_t GetOffset(uint32_t uiLevel) const; // uiLevel == level count: the total size
    uint32_t GetTotalSizeInBytes() const { return GetOffset(m_uiLevels); }
    uint32_t GetSizeInBytes(uint32_t uiLevel = 0) const;
    // Null for a level that does not exist.
    uint8_t* GetPixels(uint32_t uiLevel = 0);
    const uint8_t* GetPixels(uint32_t uiLevel = 0) const;
    // Null for compressed formats and outside the level.
    uint8_t* GetPixelPointer(uint32_t uiX, uint32_t uiY, uint32_t uiLevel = 0);
    // The byte offset of that pixel; 0xFFFFFFFF where the pointer would be null.
    uint32_t GetPixelOffset(uint32_t uiX, uint32_t uiY, uint32_t uiLevel = 0) const;

    NiPalette* GetPalette() const;
    void SetPalette(NiPalette* pkPalette);
    uint32_t GetRevisionID() const { return m_uiRevision; }
    void RaiseRevision() { ++m_uiRevision; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    void ComputeLayout(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiLevels);

    PixelFormatDesc m_kFormat;
    NiPointer<NiPalette> m_spPalette;
    std::vector<uint8_t> m_kPixels;
    std::vector<uint32_t> m_kWidths;
    std::vector<uint32_t> m_kHeights;
    std::vector<uint32_t> m_kOffsets; // level count + 1 entries
    uint32_t m_uiLevels = 0;
    uint32_t m_uiBytesPerPixel = 0;
    uint32_t m_uiRevision = 1;
};

typedef NiPointer<NiPixelData> NiPixelDataPtr;
