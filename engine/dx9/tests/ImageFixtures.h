/*
 * Derives expected pixel, grey and palette values from coordinates, and feeds test images to an
 * ImageReader through an engine file stream or a MemoryStream. FixtureBytes loads a whole file so
 * that a test can damage a copy and pass it to ReadBytes or ReadHeaderOf, while ReadFixture
 * streams the file directly. PixelAt then turns a stored pixel back into four channels that
 * compare directly with the formulas.
 */
#pragma once
// The pixel formulas the fixture images are made from (fixtures/make_images.py uses the same
// ones) and helpers to read a fixture through a reader, from its file or from bytes in memory.
#include "engine/main/ImageReader.h"
#include "engine/main/NiPixelData.h"
#include "engine/system/BinaryStream.h"
#include "engine/system/EngineFile.h"
#include "engine/system/MemoryStream.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace imagetest
{
using RGBA = std::array<uint8_t, 4>;

// The casts keep each sum modulo 256, so channels may wrap: Colour(4, 2) is {240, 238, 147, 94},
// its alpha sum being 350.
inline RGBA Colour(uint32_t x, uint32_t y)
{
    return {static_cast<uint8_t>(x * 50 + y * 20), static_cast<uint8_t>(x * 30 + y * 9 + 100),
            static_cast<uint8_t>(y * 60 + x * 5 + 7), static_cast<uint8_t>(x * 70 + y * 30 + 10)};
}
inline uint8_t Grey(uint32_t x, uint32_t y)
{
    return static_cast<uint8_t>(x * 40 + y * 25 + 3);
}
inline RGBA PaletteEntry(uint32_t i)
{
    return {static_cast<uint8_t>(i * 16 + 1), static_cast<uint8_t>(255 - i * 8),
            static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i * 10)};
}
inline uint32_t Index(uint32_t x, uint32_t y, uint32_t n)
{
    return (x + 2 * y) % n;
}

inline std::string FixturePath(const std::string& kName)
{
    return std::string(TAMBER_TEST_DIR) + "/fixtures/" + kName;
}

inline std::vector<uint8_t> FixtureBytes(const std::string& kName)
{
    std::unique_ptr<BinaryStream> spFile = OpenEngineFile(FixturePath(kName), 0, 0x8000);
    std::vector<uint8_t> kBytes;
    // An empty vector stands for a file that would not open.
    if (!spFile || !spFile->IsGood())
        return kBytes;
    kBytes.resize(static_cast<size_t>(spFile->GetRemaining()));
    spFile->ReadBytes(kBytes.data(), static_cast<uint32_t>(kBytes.size()));
    return kBytes;
}

// Reads the file and holds the result (null when the reader refused it).
inline NiPixelDataPtr ReadFixture(ImageReader& kReader, const std::string& kName)
{
    std::unique_ptr<BinaryStream> spFile = OpenEngineFile(FixturePath(kName), 0, 0x8000);
    EXPECT_TRUE(spFile && spFile->IsGood()) << kName;
    if (!spFile || !spFile->IsGood())
        return nullptr;
    return kReader.ReadFile(*spFile, nullptr);
}

inline NiPixelDataPtr ReadBytes(ImageReader& kReader, const std::vector<uint8_t>& kBytes)
{
    MemoryStream kStream(kBytes.data(), static_cast<uint32_t>(kBytes.size()));
    return kReader.ReadFile(kStream, nullptr);
}

// What a reader's header read gave for the bytes.
struct HeaderRead
{
    bool bRead = false;
    uint32_t uiWidth = 0, uiHeight = 0;
    PixelFormatDesc kFormat;
    // Starts true so that a reader that leaves the flag untouched fails a check for false.
    bool bMipmapped = true;
};

inline HeaderRead ReadHeaderOf(ImageReader& kReader, const std::vector<uint8_t>& kBytes)
{
    MemoryStream kStream(kBytes.data(), static_cast<uint32_t>(kBytes.size()));
    HeaderRead k;
    k.bRead = kReader.ReadHeader(kStream, k.uiWidth, k.uiHeight, k.kFormat, k.bMipmapped);
    return k;
}

inline RGBA PixelAt(const NiPixelData& kData, uint32_t x, uint32_t y, uint32_t uiLevel = 0)
{
    const uint32_t uiStride = kData.GetPixelStride();
    // Rows are taken as tightly packed: in a 5-wide RGB24 level, pixel (2, 1) starts at byte (5 +
    // 2) * 3 = 21.
    const uint8_t* puc = kData.GetPixels(uiLevel) + (y * kData.GetWidth(uiLevel) + x) * uiStride;
    // Channels the format lacks keep these defaults, so an RGB24 pixel reads as opaque.
    RGBA k{0, 0, 0, 255};
    for (uint32_t c = 0; c < uiStride && c < 4; ++c)
        k[c] = puc[c];
    return k;
}
} // namespace imagetest
