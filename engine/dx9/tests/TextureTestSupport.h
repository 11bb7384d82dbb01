/*
 * Supplies tests with predictable images and a pixel converter that records how it is used. A
 * conversion takes each pixel through one 8-bit-per-channel ARGB value, read by the source's masks
 * and written by the target's, so no pair of layouts needs its own code. ReadImage serves copies
 * from a table the test fills, and the read log and conversion counter let a test see what was
 * requested. ScopedConverter makes a converter current for a block, and MakeRgba builds images
 * whose pixels tell their own index and level.
 */
#pragma once
// A small image converter for the texture tests: images "read" from a table of names, and
// conversion between any two RGB/RGBA layouts of 8 to 32 bits by their channel masks (other
// formats only into themselves). Installed as the current converter for one test.
#include "engine/main/NiImageConverter.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/PixelFormatDesc.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace textest
{
// Guards the pixel functions below: they move a pixel through one 32-bit value, so it must be
// whole bytes and at most four.
inline bool IsPacked(const PixelFormatDesc& k)
{
    return (k.GetKind() == PixelFormatDesc::RGB || k.GetKind() == PixelFormatDesc::RGBA) &&
           k.GetBitsPerPixel() >= 8 && k.GetBitsPerPixel() <= 32 && k.GetBitsPerPixel() % 8 == 0;
}

// A pixel as 0xAARRGGBB (missing alpha reads 0xFF).
inline uint32_t ReadArgb(const PixelFormatDesc& k, const uint8_t* puc)
{
    uint32_t v = 0;
    // Copies only the pixel's own bytes. On a little-endian machine they land in the low end of v,
    // where the channel masks expect them.
    std::memcpy(&v, puc, k.GetBitsPerPixel() / 8);
    uint32_t uiOut = 0;
    for (uint32_t c = 0; c < 4; ++c)
    {
        const uint32_t m = k.GetMask(c);
        uint32_t ui8 = c == 3 ? 0xFF : 0;
        if (m)
        {
            const uint32_t uiShift = std::countr_zero(m);
            const uint32_t uiMax = m >> uiShift;
            // Stretches the channel to 0..255, rounding down: a 5-bit 16 becomes 16 * 255 / 31 =
            // 131.
            ui8 = ((v & m) >> uiShift) * 255 / uiMax;
        }
        // Alpha needs its own case, because 16 - 8 * c would wrap below zero for c = 3.
        const uint32_t uiPos = c == 3 ? 24 : 16 - 8 * c; // r 16, g 8, b 0, a 24
        uiOut |= ui8 << uiPos;
    }
    return uiOut;
}

// The inverse of ReadArgb; channels the format lacks are dropped.
inline void WriteArgb(const PixelFormatDesc& k, uint8_t* puc, uint32_t uiArgb)
{
    uint32_t v = 0;
    for (uint32_t c = 0; c < 4; ++c)
    {
        const uint32_t m = k.GetMask(c);
        if (!m)
            continue;
        const uint32_t uiPos = c == 3 ? 24 : 16 - 8 * c;
        const uint32_t ui8 = (uiArgb >> uiPos) & 0xFF;
        const uint32_t uiShift = std::countr_zero(m);
        const uint32_t uiMax = m >> uiShift;
        // Adding 127 rounds to the nearest step, which undoes the rounding down in ReadArgb: 131
        // gives (131 * 31 + 127) / 255 = 16 again.
        v |= ((ui8 * uiMax + 127) / 255) << uiShift;
    }
    std::memcpy(puc, &v, k.GetBitsPerPixel() / 8);
}

class TestConverter : public NiImageConverter
{
public:
    NiPixelData* ReadImage(const char* pcFileName, NiPixelData*) override
    {
        const std::string kName = pcFileName ? pcFileName : "";
        // Logged before the lookup, so names that are not in the table are recorded too; a null
        // name is logged as an empty one.
        m_kReads.push_back(kName);
        auto it = m_kFiles.find(kName);
        return it == m_kFiles.end() ? nullptr : new NiPixelData(*it->second);
    }

    bool CanConvertPixelData(const PixelFormatDesc& kSource,
                             const PixelFormatDesc& kTarget) override
    {
        // A test can set this function to replace the whole rule, for example to refuse a
        // conversion that would otherwise work.
        if (m_fnCanConvert)
            return m_fnCanConvert(kSource, kTarget);
        return kSource == kTarget || (IsPacked(kSource) && IsPacked(kTarget));
    }

    NiPixelData* ConvertPixelData(NiPixelData& kSource, const PixelFormatDesc& kTarget,
                                  NiPixelData* pkGiven, bool bMipmap) override
    {
        // Counts every call, including those that reuse the given data or fail.
        ++m_uiConversions;
        // The given data is handed back untouched when it already has the target format and, if
        // mipmaps are wanted, more than one level. Otherwise it is ignored and the result is a new
        // object.
        if (pkGiven && pkGiven->GetPixelFormat() == kTarget &&
            (!bMipmap || pkGiven->GetNumMipmapLevels() > 1))
            return pkGiven;
        if (!CanConvertPixelData(kSource.GetPixelFormat(), kTarget))
            return nullptr;
        if (kSource.GetPixelFormat() == kTarget)
            return new NiPixelData(kSource);
        // Takes over the source's level count; bMipmap does not add levels here.
        NiPixelData* pkOut = new NiPixelData(kSource.GetWidth(0), kSource.GetHeight(0), kTarget,
                                             kSource.GetNumMipmapLevels());
        const PixelFormatDesc& kFrom = kSource.GetPixelFormat();
        for (uint32_t uiLevel = 0; uiLevel < kSource.GetNumMipmapLevels(); ++uiLevel)
        {
            const uint32_t uiCount = kSource.GetWidth(uiLevel) * kSource.GetHeight(uiLevel);
            for (uint32_t ui = 0; ui < uiCount; ++ui)
                WriteArgb(
                    kTarget, pkOut->GetPixels(uiLevel) + ui * pkOut->GetPixelStride(),
                    ReadArgb(kFrom, kSource.GetPixels(uiLevel) + ui * kSource.GetPixelStride()));
        }
        return pkOut;
    }

    std::map<std::string, NiPixelDataPtr> m_kFiles;
    // A plain vector, so reads must come from one thread at a time, unlike the atomic counter
    // below.
    std::vector<std::string> m_kReads;
    std::function<bool(const PixelFormatDesc&, const PixelFormatDesc&)> m_fnCanConvert;
    std::atomic<uint32_t> m_uiConversions{0};
};

// RGBA32 pixel data (bytes r, g, b, a) of the size and levels, pixel i of each level holding
// (i, level, 0x40, 0xFF).
inline NiPixelData* MakeRgba(uint32_t uiWidth, uint32_t uiHeight, uint32_t uiLevels = 1)
{
    NiPixelData* pkData = new NiPixelData(uiWidth, uiHeight, PixelFormatDesc::RGBA32(), uiLevels);
    // Loops over the count the data reports, not the one asked for.
    for (uint32_t uiLevel = 0; uiLevel < pkData->GetNumMipmapLevels(); ++uiLevel)
    {
        uint8_t* puc = pkData->GetPixels(uiLevel);
        const uint32_t uiCount = pkData->GetWidth(uiLevel) * pkData->GetHeight(uiLevel);
        for (uint32_t ui = 0; ui < uiCount; ++ui)
        {
            // Wraps after 255, so pixel 256 holds 0 again. Pixel 5 of level 1 is 5, 1, 0x40, 0xFF,
            // which ReadArgb returns as 0xFF050140.
            puc[ui * 4 + 0] = uint8_t(ui);
            puc[ui * 4 + 1] = uint8_t(uiLevel);
            puc[ui * 4 + 2] = 0x40;
            puc[ui * 4 + 3] = 0xFF;
        }
    }
    return pkData;
}

// Installs a converter for the scope and puts the previous one back.
class ScopedConverter
{
public:
    // The previous converter is fetched in the initialiser list, before the body replaces it.
    explicit ScopedConverter(NiImageConverter* pkConverter)
        : m_spPrevious(NiImageConverter::GetImageConverter()), m_spConverter(pkConverter)
    {
        NiImageConverter::SetImageConverter(pkConverter);
    }
    ~ScopedConverter() { NiImageConverter::SetImageConverter(m_spPrevious); }
    // A copy would put the previous converter back a second time, at the end of its own life.
    ScopedConverter(const ScopedConverter&) = delete;
    ScopedConverter& operator=(const ScopedConverter&) = delete;

private:
    // Holds the replaced converter so that it is still there to be put back.
    NiImageConverterPtr m_spPrevious;
    NiImageConverterPtr m_spConverter;
};
} // namespace textest
