// Image loading and conversion at texture size: a 1024 x 1024 DXT5 DDS file with its mipmaps,
// a 1024 x 1024 RGBA PNG file (both made in memory), and RGBA32 made 16-bit with a full
// mipmap chain.
#include "engine/dx9/DDSImageReader.h"
#include "engine/dx9/NiDevImageConverter.h"
#include "engine/dx9/PNGImageReader.h"
#include "engine/main/NiPixelData.h"
#include "engine/system/MemoryStream.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <vector>

namespace
{
// A power of two with eleven mipmap levels, 1024 down to 1. The literal 11 in DDSFile and in the
// level checks below depends on it, so change them together.
constexpr uint32_t kSize = 1024;

// Appends the value low byte first, whatever the host byte order, as DDS fields need: 0x21007
// becomes 07 10 02 00.
void PutU32(std::vector<uint8_t>& k, uint32_t ui)
{
    for (int i = 0; i < 4; ++i)
        k.push_back(static_cast<uint8_t>(ui >> (8 * i)));
}

// Appends the value high byte first, the order PNG uses for lengths, sizes and checksums: 1024
// becomes 00 00 04 00.
void PutBE32(std::vector<uint8_t>& k, uint32_t ui)
{
    for (int i = 3; i >= 0; --i)
        k.push_back(static_cast<uint8_t>(ui >> (8 * i)));
}

// The static local is filled by the lambda on the first call. Later calls return the same bytes,
// so benchmarks can share the file without building it again.
const std::vector<uint8_t>& DDSFile()
{
    static std::vector<uint8_t> s_k = []
    {
        std::vector<uint8_t> k = {'D', 'D', 'S', ' '};
        const uint32_t uiLevels = 11;
        for (uint32_t ui : {124u, 0x21007u, kSize, kSize, 0u, 0u, uiLevels})
            PutU32(k, ui);
        // The header after the four magic bytes must come to 124 bytes: 28 for the seven values
        // above, 44 here, 32 for the pixel format (4 + 4 + 4 + 20), 4 for the caps and 16 at the
        // end.
        k.insert(k.end(), 44, 0);
        PutU32(k, 32);
        PutU32(k, 4);
        k.insert(k.end(), {'D', 'X', 'T', '5'});
        k.insert(k.end(), 20, 0);
        PutU32(k, 0x401008);
        k.insert(k.end(), 16, 0);
        // A fixed seed gives the same pixel data on every run, which keeps timings comparable.
        uint32_t uiState = 12345;
        for (uint32_t i = 0; i < uiLevels; ++i)
        {
            // DXT5 stores 4 x 4 pixel blocks of 16 bytes. Level 0 has 256 * 256 = 65536 blocks.
            // Levels 9 and 10 are 2 and 1 pixels wide, where the division gives 0, so max keeps
            // the one block they still occupy.
            const uint32_t uiBlocks =
                std::max(1u, (kSize >> i) / 4) * std::max(1u, (kSize >> i) / 4);
            for (uint32_t b = 0; b < uiBlocks * 16; ++b)
            {
                uiState = uiState * 214013 + 2531011;
                // Takes bits 16 to 23, because the low bits of such a generator repeat after a
                // short period.
                k.push_back(static_cast<uint8_t>(uiState >> 16));
            }
        }
        return k;
    }();
    return s_k;
}

// Appends one PNG chunk: length, type, data, checksum. pcType must point to at least four
// characters. Empty data is valid and gives length 0, as for IEND.
void Chunk(std::vector<uint8_t>& k, const char* pcType, const std::vector<uint8_t>& kData)
{
    PutBE32(k, static_cast<uint32_t>(kData.size()));
    // Taken after the length is written, because the length counts only the data while the
    // checksum covers type and data but not the length.
    const size_t uiStart = k.size();
    k.insert(k.end(), pcType, pcType + 4);
    k.insert(k.end(), kData.begin(), kData.end());
    PutBE32(k, static_cast<uint32_t>(
                   crc32(0, k.data() + uiStart, static_cast<uInt>(k.size() - uiStart))));
}

const std::vector<uint8_t>& PNGFile()
{
    static std::vector<uint8_t> s_k = []
    {
        std::vector<uint8_t> kRaw;
        kRaw.reserve(static_cast<size_t>(kSize) * (kSize * 4 + 1));
        for (uint32_t y = 0; y < kSize; ++y)
        {
            // Each PNG row starts with a filter byte, and 0 means unfiltered. This is the + 1 in
            // the reserve above.
            kRaw.push_back(0);
            for (uint32_t x = 0; x < kSize; ++x)
                for (uint32_t c = 0; c < 4; ++c)
                    kRaw.push_back(
                        static_cast<uint8_t>((x * (c + 1) + y * 3 + ((x * y) >> 7)) & 0xFF));
        }
        // This is the worst-case size. compress2 replaces it with the size actually written, and
        // the resize below cuts the buffer to that, so no padding gets into the IDAT chunk.
        uLongf uiPacked = compressBound(static_cast<uLong>(kRaw.size()));
        std::vector<uint8_t> kPacked(uiPacked);
        compress2(kPacked.data(), &uiPacked, kRaw.data(), static_cast<uLong>(kRaw.size()), 6);
        kPacked.resize(uiPacked);
        std::vector<uint8_t> k = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        std::vector<uint8_t> kHeader;
        PutBE32(kHeader, kSize);
        PutBE32(kHeader, kSize);
        // Bit depth 8 and colour type 6 (RGBA), then default compression, default filtering and no
        // interlacing.
        kHeader.insert(kHeader.end(), {8, 6, 0, 0, 0});
        Chunk(k, "IHDR", kHeader);
        Chunk(k, "IDAT", kPacked);
        Chunk(k, "IEND", {});
        return k;
    }();
    return s_k;
}

void BM_LoadDXT5DDSWithMipmaps(benchmark::State& kState)
{
    // Fetched before the loop so that building the file is not timed.
    const std::vector<uint8_t>& kFile = DDSFile();
    DDSImageReader kReader;
    for (auto _ : kState)
    {
        MemoryStream kStream(kFile.data(), static_cast<uint32_t>(kFile.size()));
        NiPixelDataPtr spData = kReader.ReadFile(kStream, nullptr);
        if (!spData || spData->GetNumMipmapLevels() != 11)
            kState.SkipWithError("the DDS file was not read");
        benchmark::DoNotOptimize(spData.operator->());
    }
    // The rate counts bytes of the compressed file, unlike the PNG benchmark, which counts decoded
    // pixels. The two rates can't be compared directly.
    kState.SetBytesProcessed(static_cast<int64_t>(kState.iterations()) *
                             static_cast<int64_t>(kFile.size()));
}
BENCHMARK(BM_LoadDXT5DDSWithMipmaps)->Unit(benchmark::kMillisecond);

void BM_DecompressDXT5WithMipmaps(benchmark::State& kState)
{
    DDSImageReader kReader;
    MemoryStream kStream(DDSFile().data(), static_cast<uint32_t>(DDSFile().size()));
    // Read once outside the loop, so only the decompression is timed.
    NiPixelDataPtr spData = kReader.ReadFile(kStream, nullptr);
    DXTDecompressor kDecompressor;
    for (auto _ : kState)
    {
        NiPixelDataPtr spRGBA = kDecompressor.Decompress(*spData);
        benchmark::DoNotOptimize(spRGBA.operator->());
    }
}
BENCHMARK(BM_DecompressDXT5WithMipmaps)->Unit(benchmark::kMillisecond);

void BM_LoadRGBAPNG(benchmark::State& kState)
{
    const std::vector<uint8_t>& kFile = PNGFile();
    PNGImageReader kReader;
    for (auto _ : kState)
    {
        MemoryStream kStream(kFile.data(), static_cast<uint32_t>(kFile.size()));
        NiPixelDataPtr spData = kReader.ReadFile(kStream, nullptr);
        if (!spData)
            kState.SkipWithError("the PNG file was not read");
        benchmark::DoNotOptimize(spData.operator->());
    }
    // Counts the 4 MiB of decoded RGBA per iteration, not the size of the packed file.
    kState.SetBytesProcessed(static_cast<int64_t>(kState.iterations()) * kSize * kSize * 4);
}
BENCHMARK(BM_LoadRGBAPNG)->Unit(benchmark::kMillisecond);

void BM_ConvertRGBA32To16BitWithMipmaps(benchmark::State& kState)
{
    // The source has a single level, so the eleven levels checked in the loop have to be made by
    // the conversion.
    NiPixelDataPtr spSource = new NiPixelData(kSize, kSize, PixelFormatDesc::RGBA32(), 1);
    uint8_t* puc = spSource->GetPixels(0);
    for (uint32_t i = 0; i < spSource->GetTotalSizeInBytes(); ++i)
        puc[i] = static_cast<uint8_t>(i * 31 + (i >> 12));
    NiDevImageConverterPtr spConverter = new NiDevImageConverter;
    const PixelFormatDesc kTarget =
        kState.range(0) ? NiDevImageConverter::ARGB4444() : NiDevImageConverter::RGB565();
    for (auto _ : kState)
    {
        NiPixelDataPtr spResult = spConverter->ConvertPixelData(*spSource, kTarget, nullptr, true);
        if (!spResult || spResult->GetNumMipmapLevels() != 11)
            kState.SkipWithError("the conversion failed");
        benchmark::DoNotOptimize(spResult.operator->());
    }
    kState.SetBytesProcessed(static_cast<int64_t>(kState.iterations()) * kSize * kSize * 4);
}
// Argument 0 runs the RGB565 conversion and argument 1 the ARGB4444 one.
BENCHMARK(BM_ConvertRGBA32To16BitWithMipmaps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
