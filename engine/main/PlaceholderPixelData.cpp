#include "engine/main/PlaceholderPixelData.h"

#include "engine/main/NiPixelData.h"
#include "engine/main/PixelFormatDesc.h"

#include <bit>
#include <cstring>
#include <mutex>

namespace
{
constexpr uint32_t kPlaceholderCount = 7;
constexpr uint32_t kPlaceholderSize = 8;

struct Rgba
{
    float r, g, b, a;
};

// Colour A (most of the image) and colour B (the top-left and bottom-right quarters) by index.
constexpr Rgba kMagenta{1, 0, 1, 1}, kYellow{1, 1, 0, 1}, kBlue{0, 0, 1, 1}, kRed{1, 0, 0, 1},
    kGreen{0, 1, 0, 1}, kCyan{0, 1, 1, 1};
// Rows with two equal colours (0, 5 and 6) give a plain image without visible quarters.
constexpr Rgba kColours[kPlaceholderCount][2] = {
    {kMagenta, kMagenta}, {kYellow, kBlue}, {kRed, kGreen},    {kYellow, kCyan},
    {kYellow, kRed},      {kMagenta, kMagenta}, {kCyan, kCyan}};

struct Placeholders
{
    std::mutex kLock;
    PlaceholderGenerator pfnGenerator = nullptr;
    PixelFormatDesc kFormat = PixelFormatDesc::RGBA32();
    // No destructor gives these references back; DropCache does, on a format change or through
    // ReleasePlaceholders.
    NiPixelData* apkCache[kPlaceholderCount] = {}; // counted
};

Placeholders& GetPlaceholders()
{
    static Placeholders s_kPlaceholders;
    return s_kPlaceholders;
}

// The caller holds the lock.
void DropCache(Placeholders& k)
{
    for (NiPixelData*& pkData : k.apkCache)
    {
        if (pkData)
            pkData->DecRefCount();
        pkData = nullptr;
    }
}

uint32_t PackChannel(float fValue, uint32_t uiMask)
{
    if (uiMask == 0)
        return 0;
    // Masking keeps the low bits of the 0..255 value, which works because the table uses only 0
    // and 1: for mask 0x3E0, 255 << 5 masked is 0x3E0, the full channel.
    const uint32_t uiValue = static_cast<uint32_t>(fValue * 255.0f);
    return (uiValue << std::countr_zero(uiMask)) & uiMask;
}

uint32_t Pack(const Rgba& k, const PixelFormatDesc& kFormat)
{
    return PackChannel(k.r, kFormat.GetMask(0)) | PackChannel(k.g, kFormat.GetMask(1)) |
           PackChannel(k.b, kFormat.GetMask(2)) | PackChannel(k.a, kFormat.GetMask(3));
}
} // namespace

NiPixelData* GetPlaceholderPixelData(NiTexture* pkTexture, uint32_t uiId)
{
    // The signed test accepts only ids with the top bit set.
    if (static_cast<int32_t>(uiId) >= 0)
        return nullptr;
    PlaceholderGenerator pfnGenerator;
    {
        Placeholders& k = GetPlaceholders();
        std::lock_guard<std::mutex> kGuard(k.kLock);
        if (!k.pfnGenerator)
            k.pfnGenerator = &MakeDefaultPlaceholder;
        pfnGenerator = k.pfnGenerator;
    }
    // Called after the lock is released, because the default generator takes the same
    // non-recursive mutex.
    return pfnGenerator(pkTexture, uiId);
}

void SetPlaceholderGenerator(PlaceholderGenerator pfnGenerator)
{
    Placeholders& k = GetPlaceholders();
    std::lock_guard<std::mutex> kGuard(k.kLock);
    // Null brings the default generator back at the next request. Cached images stay.
    k.pfnGenerator = pfnGenerator;
}

void SetPlaceholderPixelFormat(const PixelFormatDesc& kFormat)
{
    Placeholders& k = GetPlaceholders();
    std::lock_guard<std::mutex> kGuard(k.kLock);
    k.kFormat = kFormat;
    // Cached images are in the old format and would otherwise still be handed out.
    DropCache(k);
}

void ReleasePlaceholders()
{
    Placeholders& k = GetPlaceholders();
    std::lock_guard<std::mutex> kGuard(k.kLock);
    DropCache(k);
}

NiPixelData* MakeDefaultPlaceholder(NiTexture*, uint32_t uiId)
{
    // Id 0x80000002 becomes index 2, red with green quarters.
    const uint32_t uiIndex = uiId & 0x7FFFFFFF;
    if (uiIndex >= kPlaceholderCount)
        return nullptr;
    Placeholders& k = GetPlaceholders();
    std::lock_guard<std::mutex> kGuard(k.kLock);
    if (k.apkCache[uiIndex])
        return k.apkCache[uiIndex];

    // Formats of 0 or 4 bits give 0 bytes here. The null result is not cached, so a later format
    // change can still succeed.
    const uint32_t uiBytes = k.kFormat.GetBitsPerPixel() / 8;
    if (uiBytes == 0 || uiBytes > 4)
        return nullptr; // compressed or palettised formats cannot hold a packed colour
    const uint32_t auiPacked[2] = {Pack(kColours[uiIndex][0], k.kFormat),
                                   Pack(kColours[uiIndex][1], k.kFormat)};
    NiPixelData* pkData = new NiPixelData(kPlaceholderSize, kPlaceholderSize, k.kFormat, 1);
    uint8_t* pucPixel = pkData->GetPixels(0);
    for (uint32_t i = 0; i < kPlaceholderSize; ++i)
    {
        for (uint32_t j = 0; j < kPlaceholderSize; ++j, pucPixel += uiBytes)
        {
            // Equal halves select colour B: pixel (0, 0) compares 0 with 0 and gets it, pixel (0,
            // 4) compares 0 with 1 and gets colour A.
            const uint32_t uiValue = auiPacked[i / 4 == j / 4 ? 1 : 0];
            // Lowest byte first whatever the host's byte order; red in RGBA32 packs to 0xFF0000FF
            // and is stored as FF 00 00 FF.
            for (uint32_t b = 0; b < uiBytes; ++b)
                pucPixel[b] = static_cast<uint8_t>(uiValue >> (8 * b));
        }
    }
    // The cache's own reference, matched by the DecRefCount in DropCache.
    pkData->IncRefCount();
    k.apkCache[uiIndex] = pkData;
    return pkData;
}
