// Photos as the album loads them: a screen-sized PNG or JPEG file (as F12 writes them) read back
// through the image texture loader on the headless OpenGL device, compressed with one level and
// as a 32-bit full chain, and the refusals of missing and damaged files.
#include "game/graphics/DevImageConverter.h"
#include "game/graphics/GraphicUtil.h"
#include "game/graphics/ImageTextureLoader.h"
#include "game/graphics/tests/GraphicsTestSupport.h"

#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/JPEGImageReader.h"
#include "engine/dx9/PNGImageReader.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiTexture.h"
#include "platform/d3d9/OpenGLDevice.h"
#include "platform/d3dx9/D3DXTexture.h"

#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <filesystem>
#include <jpeglib.h>

namespace
{
using namespace graphicstest;
namespace fs = std::filesystem;

constexpr uint32_t kPhotoWidth = 1024;
constexpr uint32_t kPhotoHeight = 768;

// Left half red, right half blue, fully opaque (B, G, R, A in memory).
uint32_t PhotoTexel(uint32_t x)
{
    return x < kPhotoWidth / 2 ? 0xFFFF0000u : 0xFF0000FFu;
}

bool WritePhoto(const std::string& path)
{
    std::vector<uint32_t> texels(size_t(kPhotoWidth) * kPhotoHeight);
    for (uint32_t y = 0; y < kPhotoHeight; ++y)
        for (uint32_t x = 0; x < kPhotoWidth; ++x)
            texels[size_t(y) * kPhotoWidth + x] = PhotoTexel(x);
    return WritePng(path, kPhotoWidth, kPhotoHeight, texels.data(), true);
}

// The same picture as a JPEG of the usual quality and chroma sampling.
bool WriteJpegPhoto(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = kPhotoWidth;
    info.image_height = kPhotoHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(kPhotoWidth * 3);
    for (uint32_t x = 0; x < kPhotoWidth; ++x)
    {
        const uint32_t texel = PhotoTexel(x);
        row[x * 3] = uint8_t(texel >> 16);
        row[x * 3 + 1] = uint8_t(texel >> 8);
        row[x * 3 + 2] = uint8_t(texel);
    }
    while (info.next_scanline < kPhotoHeight)
    {
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&info, &rowPointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

// Each channel of two texels (B, G, R, A in memory) at most that many steps apart.
bool Near(uint32_t a, uint32_t b, int steps)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > steps)
            return false;
    return true;
}

class ImageTextureLoaderOnOpenGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RemoveTree("screenshots");
        fs::create_directories("screenshots");
        driver.Install();
        renderer = graphicstest::CreateImmediateRenderer(64, 64);
        ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
        previousConverter = NiImageConverter::GetImageConverter();
        // The game's converter: the engine's readers and the PNG and JPEG readers.
        DevImageConverter* converter = new DevImageConverter;
        NiImageConverter::SetImageConverter(converter);
        converter->AddReader(new PNGImageReader);
        converter->AddReader(new JPEGImageReader);
    }
    void TearDown() override
    {
        NiImageConverter::SetImageConverter(previousConverter);
        previousConverter = nullptr;
        ShutDownRenderer(renderer);
        RemoveTree("screenshots");
    }

    platform::OpenGLDriver driver{platform::OpenGLPresentation::Headless};
    NiDX9RendererPtr renderer;
    NiImageConverterPtr previousConverter;
};

// The photo's texture in both forms the album asks for: its own size, the level count and
// format, and both halves in their colour (within that many steps per channel).
void ExpectPhotoTextures(const std::string& path, int steps)
{
    const ImageTextureLoader loader;
    struct Case
    {
        bool mipmaps, compressed;
        uint32_t levels;
        platform::D3DFORMAT format;
    };
    for (const Case& c : {Case{false, true, 1, platform::D3DFMT_DXT5},
                          Case{true, false, 11, platform::D3DFMT_A8R8G8B8}})
    {
        SCOPED_TRACE(c.compressed ? "compressed" : "32-bit");
        NiPointer<NiTexture> texture = loader.LoadTexture(path, c.mipmaps, c.compressed);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), kPhotoWidth);
        EXPECT_EQ(texture->GetHeight(), kPhotoHeight);
        platform::IDirect3DTexture9* d3d = GetD3DTexture(texture);
        ASSERT_NE(d3d, nullptr);
        EXPECT_EQ(d3d->GetLevelCount(), c.levels);
        platform::D3DSURFACE_DESC desc{};
        ASSERT_TRUE(platform::SUCCEEDED(d3d->GetLevelDesc(0, &desc)));
        EXPECT_EQ(desc.Format, c.format);
        // The picture itself, not just its size: both halves keep their colour.
        platform::IDirect3DSurface9* level = nullptr;
        ASSERT_TRUE(platform::SUCCEEDED(d3d->GetSurfaceLevel(0, &level)));
        uint32_t width = 0, height = 0;
        std::vector<uint32_t> texels;
        platform::D3DXReadSurfaceTexels(level, nullptr, width, height, texels);
        level->Release();
        ASSERT_EQ(texels.size(), size_t(kPhotoWidth) * kPhotoHeight);
        for (uint32_t y : {0u, kPhotoHeight / 2, kPhotoHeight - 1})
            for (uint32_t x : {0u, kPhotoWidth / 2 - 4, kPhotoWidth / 2 + 4, kPhotoWidth - 1})
                EXPECT_TRUE(Near(texels[size_t(y) * kPhotoWidth + x], PhotoTexel(x), steps))
                    << "at " << x << ", " << y << ": " << std::hex
                    << texels[size_t(y) * kPhotoWidth + x];
    }
}

TEST_F(ImageTextureLoaderOnOpenGL, AScreenSizedPngPhotoLoadsInItsOwnSize)
{
    const std::string path = "screenshots/KRV2_261216_010203.png";
    ASSERT_TRUE(WritePhoto(path));
    ExpectPhotoTextures(path, 0);
}

// A photo written with the "jpg" texture format gives the album its thumbnail too.
TEST_F(ImageTextureLoaderOnOpenGL, AScreenSizedJpegPhotoLoadsInItsOwnSize)
{
    const std::string path = "screenshots/KRV2_261216_010203.jpg";
    ASSERT_TRUE(WriteJpegPhoto(path));
    ExpectPhotoTextures(path, 6);
}

TEST_F(ImageTextureLoaderOnOpenGL, MissingAndDamagedFilesGiveNoTexture)
{
    WriteFile("screenshots/cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    WriteFile("screenshots/words.png", "not a picture");
    WriteFile("screenshots/cut.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11));
    const ImageTextureLoader loader;
    for (const char* path : {"screenshots/missing.png", "screenshots/cut.png",
                             "screenshots/words.png", "screenshots/cut.jpg", ""})
        EXPECT_EQ(loader.LoadTexture(path, false, true), nullptr) << path;
}
} // namespace
