// Surfaces saved as image files on the recording device, and read back: PNG and JPEG through
// their libraries, DDS through our own reader. BMP and TGA files are decoded by the engine's
// readers in the game's screenshot tests.
#include "platform/d3d9/RecordingDevice.h"
#include "platform/d3dx9/D3DXImageWriter.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace
{
// A file that cannot be opened gives an empty vector instead of an error, so callers notice it
// through the size or the contents.
std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test its own driver, device and empty folder. TearDown expects no live objects on the
// driver, so a test has to release every surface and texture it obtains, including level surfaces.
class D3DXImageWriter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_kDriver.Install();
        Direct3DCreate9Function pfnCreate = LoadDirect3D9();
        ASSERT_NE(pfnCreate, nullptr);
        m_pkD3D = pfnCreate(D3D_SDK_VERSION);
        ASSERT_NE(m_pkD3D, nullptr);
        D3DPRESENT_PARAMETERS kParams{};
        kParams.BackBufferCount = 1;
        kParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
        kParams.hDeviceWindow = reinterpret_cast<HWND>(0x100);
        kParams.Windowed = true;
        ASSERT_EQ(m_pkD3D->CreateDevice(0, D3DDEVTYPE_HAL, kParams.hDeviceWindow,
                                        D3DCREATE_HARDWARE_VERTEXPROCESSING, &kParams, &m_pkDevice),
                  D3D_OK);
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folder, which matters because some tests count the files in it.
        m_kFolder = fs::temp_directory_path() /
                    ("d3dx_writer_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_kFolder);
    }

    void TearDown() override
    {
        fs::remove_all(m_kFolder);
        // GoogleTest calls TearDown even when an ASSERT stopped SetUp half-way, so either pointer
        // may still be null.
        if (m_pkDevice)
            m_pkDevice->Release();
        if (m_pkD3D)
            m_pkD3D->Release();
        FreeDirect3D9();
        // Counted last, after the device, the Direct3D object and the library are let go, so that
        // anything left is a reference a test or the writer kept.
        EXPECT_EQ(m_kDriver.LiveObjectCount(), 0u);
    }

    // A 5 x 3 surface whose texel (x, y) is the ARGB value Texel(x, y).
    static uint32_t Texel(uint32_t x, uint32_t y)
    {
        // Each channel varies with the position so that swapped channels, rows or columns show up.
        // Texel(1, 1) is 0x706040C8. Alpha runs 0x40, 0x70, 0xA0, 0xD0 over x = 0 to 3; at x = 4
        // the sum is 0x100, whose set bit is shifted out of the 32 bits, so that column has alpha
        // 0 while its colour stays, as in Texel(4, 2) = 0x00A0D090.
        return (uint32_t(0x40 + 0x30 * x) << 24) | (uint32_t(0x20 + 0x40 * y) << 16) |
               (uint32_t(0x10 + 0x30 * x) << 8) | uint32_t(0xF0 - 0x20 * y - 0x08 * x);
    }

    // Stores a 32-bit value per texel, so the format passed must take four bytes per texel. The
    // caller owns the returned surface. The checks are EXPECT because ASSERT can only be used in
    // functions that return void.
    IDirect3DSurface9* MakeSurface(D3DFORMAT eFormat)
    {
        IDirect3DSurface9* pkSurface = nullptr;
        EXPECT_EQ(
            m_pkDevice->CreateOffscreenPlainSurface(5, 3, eFormat, D3DPOOL_SYSTEMMEM, &pkSurface),
            D3D_OK);
        D3DLOCKED_RECT kLocked{};
        EXPECT_EQ(pkSurface->LockRect(&kLocked, nullptr, 0), D3D_OK);
        // Rows are stepped by the locked pitch, which may be larger than the 20 bytes that five
        // texels take.
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 5; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(kLocked.pBits) +
                                            y * kLocked.Pitch)[x] = Texel(x, y);
        pkSurface->UnlockRect();
        return pkSurface;
    }

    RecordingDriver m_kDriver;
    IDirect3D9* m_pkD3D = nullptr;
    IDirect3DDevice9* m_pkDevice = nullptr;
    fs::path m_kFolder;
};

// RGBA bytes of a PNG file, top row first.
std::vector<uint8_t> ReadPng(const fs::path& path, uint32_t& width, uint32_t& height,
                             uint32_t& format)
{
    // libpng's simplified interface wants the structure zeroed and its version set before the
    // first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // On failure the result is empty and width, height and format keep the caller's values, so
    // callers assert the size first.
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    // Taken before the next line replaces it: this is what the file itself stores, and tests read
    // the alpha flag from it. Setting PNG_FORMAT_RGBA asks libpng to convert, so the pixels have
    // four channels even when the file has three.
    format = image.format;
    image.format = PNG_FORMAT_RGBA;
    // The macro depends on the format just set; 5 x 3 RGBA pixels need 60 bytes.
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    width = image.width;
    height = image.height;
    return pixels;
}
} // namespace

TEST_F(D3DXImageWriter, PngKeepsEveryTexelAndAlphaTopRowFirst)
{
    IDirect3DSurface9* pkSurface = MakeSurface(D3DFMT_A8R8G8B8);
    const fs::path kPath = m_kFolder / "shot.png";
    ASSERT_EQ(D3DXSaveSurfaceToFile(kPath.c_str(), D3DXIFF_PNG, pkSurface, nullptr, nullptr),
              D3D_OK);
    pkSurface->Release();
    uint32_t uiWidth = 0, uiHeight = 0, uiFormat = 0;
    const std::vector<uint8_t> kPixels = ReadPng(kPath, uiWidth, uiHeight, uiFormat);
    ASSERT_EQ(kPixels.size(), 5u * 3u * 4u);
    EXPECT_EQ(uiWidth, 5u);
    EXPECT_EQ(uiHeight, 3u);
    EXPECT_TRUE(uiFormat & PNG_FORMAT_FLAG_ALPHA);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x)
        {
            // Pixels are packed without row padding, so (2, 1) starts at byte (1 * 5 + 2) * 4 =
            // 28. The RGBA bytes are then reassembled in the ARGB order of Texel.
            const uint8_t* p = &kPixels[(y * 5 + x) * 4];
            const uint32_t uiRead =
                (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            EXPECT_EQ(uiRead, Texel(x, y)) << x << ", " << y;
        }
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_kFolder), fs::directory_iterator()), 1);
}

TEST_F(D3DXImageWriter, ColourOnlyFormatsAndRectanglesWriteColourOfTheRectangle)
{
    IDirect3DSurface9* pkSurface = MakeSurface(D3DFMT_X8R8G8B8);
    // Right and bottom are exclusive: columns 1 to 3 and rows 1 to 2, hence the 3 x 2 image
    // expected below.
    const RECT kRect{1, 1, 4, 3};
    const fs::path kPath = m_kFolder / "part.png";
    ASSERT_EQ(D3DXSaveSurfaceToFile(kPath.c_str(), D3DXIFF_PNG, pkSurface, nullptr, &kRect),
              D3D_OK);
    // The right edge 6 lies beyond the width of 5. The call must refuse the rectangle, not clip
    // it, and must not create x.png, which the last check confirms.
    const RECT kOutside{3, 0, 6, 3};
    EXPECT_EQ(D3DXSaveSurfaceToFile((m_kFolder / "x.png").c_str(), D3DXIFF_PNG, pkSurface, nullptr,
                                    &kOutside),
              D3DERR_INVALIDCALL);
    pkSurface->Release();
    uint32_t uiWidth = 0, uiHeight = 0, uiFormat = 0;
    const std::vector<uint8_t> kPixels = ReadPng(kPath, uiWidth, uiHeight, uiFormat);
    ASSERT_EQ(kPixels.size(), 3u * 2u * 4u);
    EXPECT_FALSE(uiFormat & PNG_FORMAT_FLAG_ALPHA);
    const uint8_t* p = &kPixels[0];
    // The first pixel of the file is the rectangle's corner, texel (1, 1). The surface holds
    // 0x706040C8 there, but its top byte is no alpha in X8R8G8B8, so only 0x6040C8 is compared and
    // the converted alpha must be 255.
    EXPECT_EQ((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2], Texel(1, 1) & 0xFFFFFF);
    EXPECT_EQ(p[3], 255);
    EXPECT_FALSE(fs::exists(m_kFolder / "x.png"));
}

TEST_F(D3DXImageWriter, DdsReadsBackThroughTheTextureReader)
{
    IDirect3DSurface9* pkSurface = MakeSurface(D3DFMT_A8R8G8B8);
    const fs::path kPath = m_kFolder / "shot.dds";
    ASSERT_EQ(D3DXSaveSurfaceToFile(kPath.c_str(), D3DXIFF_DDS, pkSurface, nullptr, nullptr),
              D3D_OK);
    pkSurface->Release();
    const std::vector<uint8_t> kFile = ReadFile(kPath);
    D3DXIMAGE_INFO kInfo{};
    // The description must name the format with alpha; otherwise the texel comparison below could
    // not hold for the top byte.
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(kFile.data(), uint32_t(kFile.size()), &kInfo),
              D3D_OK);
    EXPECT_EQ(kInfo.Format, D3DFMT_A8R8G8B8);
    IDirect3DTexture9* pkTexture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemory(m_pkDevice, kFile.data(), uint32_t(kFile.size()),
                                                &pkTexture),
              D3D_OK);
    IDirect3DSurface9* pkLevel = nullptr;
    ASSERT_EQ(pkTexture->GetSurfaceLevel(0, &pkLevel), D3D_OK);
    uint32_t uiWidth = 0, uiHeight = 0;
    std::vector<uint32_t> kTexels;
    ASSERT_EQ(D3DXReadSurfaceTexels(pkLevel, nullptr, uiWidth, uiHeight, kTexels), D3D_OK);
    ASSERT_EQ(kTexels.size(), 15u);
    // Texels come back row by row, so index 7 is x = 2, y = 1.
    for (uint32_t i = 0; i < 15; ++i)
        EXPECT_EQ(kTexels[i], Texel(i % 5, i / 5)) << i;
    // The same file through the texture form.
    const fs::path kAgain = m_kFolder / "again.dds";
    EXPECT_EQ(D3DXSaveTextureToFile(kAgain.c_str(), D3DXIFF_DDS, pkTexture, nullptr), D3D_OK);
    // Equal bytes show that saving the texture writes the same header and data as saving the
    // original surface did.
    EXPECT_EQ(ReadFile(kAgain), kFile);
    // GetSurfaceLevel handed out a reference of its own, so the level is released as well as the
    // texture.
    pkLevel->Release();
    pkTexture->Release();
}

TEST_F(D3DXImageWriter, JpegDecodesCloseToTheColours)
{
    // A flat colour survives the lossy coding within a few steps.
    IDirect3DSurface9* pkSurface = nullptr;
    ASSERT_EQ(m_pkDevice->CreateOffscreenPlainSurface(16, 8, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                      &pkSurface),
              D3D_OK);
    D3DLOCKED_RECT kLocked{};
    ASSERT_EQ(pkSurface->LockRect(&kLocked, nullptr, 0), D3D_OK);
    // Two flat halves, columns 0 to 7 and 8 to 15. The checks at the end look at columns 0 and 15,
    // the farthest from the edge between them, where lossy coding would disturb the colours.
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(kLocked.pBits) +
                                        y * kLocked.Pitch)[x] = x < 8 ? 0x00C04020u : 0x002080E0u;
    pkSurface->UnlockRect();
    const fs::path kPath = m_kFolder / "shot.jpg";
    ASSERT_EQ(D3DXSaveSurfaceToFile(kPath.c_str(), D3DXIFF_JPG, pkSurface, nullptr, nullptr),
              D3D_OK);
    pkSurface->Release();

    std::vector<uint8_t> kFile = ReadFile(kPath);
    ASSERT_GT(kFile.size(), 4u);
    jpeg_decompress_struct kInfo;
    jpeg_error_mgr kError;
    // The error manager has to be in place before jpeg_create_decompress, which may already report
    // through it. The standard one ends the process on a fatal error, so a file that cannot be
    // decoded stops the whole test program.
    kInfo.err = jpeg_std_error(&kError);
    jpeg_create_decompress(&kInfo);
    // The decoder reads straight from kFile, which must stay alive and unchanged until decoding
    // ends.
    jpeg_mem_src(&kInfo, kFile.data(), kFile.size());
    ASSERT_EQ(jpeg_read_header(&kInfo, TRUE), JPEG_HEADER_OK);
    // Belongs between the two calls: reading the header picks a default colour space, and starting
    // the decompression fixes the choice.
    kInfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&kInfo);
    ASSERT_EQ(kInfo.output_width, 16u);
    ASSERT_EQ(kInfo.output_height, 8u);
    std::vector<uint8_t> kRow(16 * 3);
    std::vector<uint8_t> kFirst;
    // All eight rows are read although only the first is kept, because jpeg_finish_decompress
    // treats unread rows as an error.
    while (kInfo.output_scanline < kInfo.output_height)
    {
        JSAMPROW pRow = kRow.data();
        jpeg_read_scanlines(&kInfo, &pRow, 1);
        if (kFirst.empty())
            kFirst = kRow;
    }
    jpeg_finish_decompress(&kInfo);
    jpeg_destroy_decompress(&kInfo);
    EXPECT_NEAR(kFirst[0], 0xC0, 8);
    EXPECT_NEAR(kFirst[1], 0x40, 8);
    EXPECT_NEAR(kFirst[2], 0x20, 8);
    // Column 15 starts at byte 45 of the row, three bytes to a pixel.
    EXPECT_NEAR(kFirst[15 * 3], 0x20, 8);
    EXPECT_NEAR(kFirst[15 * 3 + 1], 0x80, 8);
    EXPECT_NEAR(kFirst[15 * 3 + 2], 0xE0, 8);
}

TEST_F(D3DXImageWriter, RefusalsLeaveNoFile)
{
    IDirect3DSurface9* pkSurface = MakeSurface(D3DFMT_A8R8G8B8);
    // A missing folder, an unknown kind, no surface, no path.
    const fs::path kMissing = m_kFolder / "missing" / "shot.png";
    EXPECT_EQ(D3DXSaveSurfaceToFile(kMissing.c_str(), D3DXIFF_PNG, pkSurface, nullptr, nullptr),
              E_FAIL);
    const fs::path kOdd = m_kFolder / "odd.xyz";
    // 9 is none of the enumerators. Only a failure is required here, not a particular code.
    EXPECT_TRUE(FAILED(
        D3DXSaveSurfaceToFile(kOdd.c_str(), D3DXIMAGE_FILEFORMAT(9), pkSurface, nullptr, nullptr)));
    EXPECT_EQ(D3DXSaveSurfaceToFile(kOdd.c_str(), D3DXIFF_PNG, nullptr, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveSurfaceToFile(nullptr, D3DXIFF_PNG, pkSurface, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    // A format the reader does not know.
    IDirect3DSurface9* pkOther = nullptr;
    // Made directly because MakeSurface writes four bytes per texel and this format has eight. It
    // stays unfilled, since the call must fail on the format alone.
    ASSERT_EQ(m_pkDevice->CreateOffscreenPlainSurface(4, 4, D3DFMT_A16B16G16R16, D3DPOOL_SYSTEMMEM,
                                                      &pkOther),
              D3D_OK);
    EXPECT_EQ(D3DXSaveSurfaceToFile(kOdd.c_str(), D3DXIFF_PNG, pkOther, nullptr, nullptr),
              D3DERR_NOTAVAILABLE);
    pkOther->Release();
    pkSurface->Release();
    // One check covers all the refusals above, temporary files included.
    EXPECT_TRUE(fs::is_empty(m_kFolder));
}
