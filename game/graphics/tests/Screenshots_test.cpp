// Screenshots and level shots on the recording device: the writer's settings from the
// "screenshot" item, the file names, the files written and decoded again, the centred square
// thumbnail, the capture into a target texture and the cursors around the save.
#include "game/graphics/tests/GraphicsTestSupport.h"

#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/CursorSystemImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/ScreenshotWriter.h"

#include "engine/dx9/NiDX9Direct3DTexture.h"
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9OnscreenTarget.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDevImageConverter.h"
#include "engine/main/NiProperty.h"
#include "platform/d3d9/RecordingDevice.h"
#include "platform/d3dx9/D3DXTexture.h"

#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
using namespace graphicstest;
namespace fs = std::filesystem;
using platform::SUCCEEDED;

// Wider than tall, so that the centred square has something to cut off: (64 - 48) / 2 = 8 columns
// on either side, exactly the coloured borders.
constexpr uint32_t kScreenshotsWidth = 64;
constexpr uint32_t kScreenshotsHeight = 48;

// The back buffer's texel (x, y): the left and right eighths red and blue, green between,
// every row's own blue level so that the row order shows.
uint32_t Texel(uint32_t x, uint32_t y)
{
    const uint32_t colour = x < 8 ? 0xFF0000u : x >= kScreenshotsWidth - 8 ? 0x0000FFu : 0x00FF00u;
    // The row level goes up to 47 * 4 = 188, so it fits its byte and stays apart from the full
    // 0xFF of the blue border, which carries no row level. Texel(20, 1) is 0xFF00FF04.
    return 0xFF000000u | (colour & 0xFFFF00u) | ((colour & 0xFFu) ? 0xFFu : y * 4);
}

// A file that cannot be opened gives an empty vector. Binary mode keeps line ends as they are,
// which the settings test compares byte for byte.
std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the screenshot code against a small back buffer of known content. Tests choose the writer's
// settings through UseSettings, save, and read the files back with Decode.
class Screenshots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The driver has to be in place before the renderer is created, since the renderer gets
        // its device from it.
        driver.Install();
        NiProperty::CreateDefaultProperties();
        NiDX9Initialize();
        NiDX9Renderer::CreationArguments k = graphicstest::RecordingRendererArguments();
        k.m_uiWidth = kScreenshotsWidth;
        k.m_uiHeight = kScreenshotsHeight;
        renderer = NiDX9Renderer::Create(k);
        ASSERT_NE(renderer, nullptr);
        // The image converter is global to the engine; the reference held here keeps the old one
        // alive until TearDown puts it back.
        previousConverter = NiImageConverter::GetImageConverter();
        NiImageConverter::SetImageConverter(new NiDevImageConverter);
        FillBackBuffer();
        RemoveTree("shotdata");
        RemoveTree("screenshots");
        fs::create_directories("screenshots");
        // Without an item the writer runs on its defaults, PNG and a thumbnail side of 256.
        UseSettings(nullptr);
        // Comes last, so that the logs hold only what the test itself causes; one test expects an
        // empty error log.
        ClearLogs();
    }
    void TearDown() override
    {
        NiImageConverter::SetImageConverter(previousConverter);
        previousConverter = nullptr;
        // The system is a member and outlives this function, so the device objects it captured
        // into have to go here. Otherwise they would still count as left behind at the end.
        system.ReleaseCaptures();
        renderer = nullptr;
        NiDX9Shutdown();
        NiProperty::ReleaseDefaultProperties();
        DATA() = ObjectDefinitionStore(WorkFolder());
        RemoveTree("shotdata");
        RemoveTree("screenshots");
        EXPECT_EQ(driver.LiveObjectCount(), 0u) << "device objects left behind";
    }

    platform::IDirect3DSurface9* BackBuffer() const
    {
        return renderer->GetBackBufferTarget()->GetColorSurface();
    }

    // What a drawn frame would leave (the back buffer cannot be locked).
    void FillBackBuffer()
    {
        auto* surface = dynamic_cast<platform::RecordingSurface*>(BackBuffer());
        ASSERT_NE(surface, nullptr);
        // Rows are found through the pitch, because a surface row may be longer than its texels.
        for (uint32_t y = 0; y < kScreenshotsHeight; ++y)
            for (uint32_t x = 0; x < kScreenshotsWidth; ++x)
                reinterpret_cast<uint32_t*>(surface->Bytes().data() + y * surface->Pitch())[x] =
                    Texel(x, y);
    }

    // The "screenshot" item with the given lines (none: no item at all).
    void UseSettings(const char* lines)
    {
        // With null lines an older screenshot.ini is left in place, so callers that change
        // settings remove the shotdata tree first.
        WriteFile("shotdata/init/datatypes.ini", "texturesize=long\r\ntextureformat=string\r\n");
        if (lines)
            WriteFile("shotdata/init/screenshot.ini", lines);
        DATA() = ObjectDefinitionStore(WorkFolder() + "/shotdata");
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        ASSERT_TRUE(DATA().Init());
        system.ReleaseCaptures();
        // Made after Init, since the writer takes its settings from the store that was just
        // loaded.
        ASSERT_TRUE(system.CreateScreenshotWriter());
    }

    // ARGB texels of an image file, top row first: BMP, TGA and DDS through the texture-file
    // layer (with the engine's readers), PNG through libpng.
    std::vector<uint32_t> Decode(const fs::path& path, uint32_t& width, uint32_t& height)
    {
        // A file that is missing or cannot be decoded gives an empty result and leaves width and
        // height alone. The callers start them at 0, so their size checks fail.
        const std::vector<uint8_t> file = ReadBytes(path);
        std::vector<uint32_t> texels;
        // PNG is recognised by the letters in its signature, not by the file's extension.
        if (file.size() > 8 && file[1] == 'P' && file[2] == 'N' && file[3] == 'G')
        {
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
                return {};
            // Blue first in memory reads as 0xAARRGGBB in a little-endian integer, the same layout
            // that Texel produces.
            image.format = PNG_FORMAT_BGRA;
            texels.resize(size_t(image.width) * image.height);
            if (!png_image_finish_read(&image, nullptr, texels.data(), 0, nullptr))
                return {};
            width = image.width;
            height = image.height;
            return texels;
        }
        platform::IDirect3DTexture9* texture = nullptr;
        if (!SUCCEEDED(platform::D3DXCreateTextureFromFileInMemory(
                renderer->GetD3DDevice(), file.data(), uint32_t(file.size()), &texture)))
            return {};
        platform::IDirect3DSurface9* level = nullptr;
        texture->GetSurfaceLevel(0, &level);
        platform::D3DXReadSurfaceTexels(level, nullptr, width, height, texels);
        // GetSurfaceLevel added a reference, so the level and the texture are both released; a
        // forgotten one would fail the object count in TearDown.
        level->Release();
        texture->Release();
        return texels;
    }

    // Declared first and so destroyed last, after the renderer and the system whose device objects
    // it counts.
    platform::RecordingDriver driver;
    NiDX9RendererPtr renderer;
    NiImageConverterPtr previousConverter;
    GraphicSystemImpl system;
};

TEST(ScreenshotNames, DatedDefaultsFoldersAndCleanLevelNames)
{
    const platform::LocalDateTime when{2006, 12, 12, 14, 30, 5};
    struct Case
    {
        std::u16string folder, name, path;
    } cases[] = {
        {u"", u"", u"screenshots\\KRV2_061212_143005"},
        {u"cast\\levelshots", u"Savanne", u"cast\\levelshots\\Savanne"},
        {u"cast\\levelshots", u"..\\..\\init/evil", u"cast\\levelshots\\initevil"},
        {u"cast\\levelshots", u"a..b", u"cast\\levelshots\\ab"},
        {u"cast\\levelshots", u"..", u"cast\\levelshots\\KRV2_061212_143005"},
    };
    // Separators and double dots are taken out of the name, so it cannot leave its folder. A name
    // of which nothing remains, such as "..", falls back to the dated one.
    for (const Case& c : cases)
        EXPECT_EQ(ComposeScreenshotPath(c.folder, c.name, when), c.path);
    // Each part of the date is padded to two digits, and the year keeps only its last two.
    EXPECT_EQ(DefaultScreenshotName({2010, 1, 2, 3, 4, 5}), u"KRV2_100102_030405");
}

TEST_F(Screenshots, SettingsChooseFormatExtensionAndThumbnailSize)
{
    // Format and extension are settled separately: "gif" keeps the default format 3 but still gets
    // its own extension. Upper and lower case make no difference, and the extension comes out in
    // lower case.
    struct Case
    {
        const char* lines;
        uint32_t format;
        std::u16string extension;
        uint32_t size;
    } cases[] = {
        {nullptr, 3, u".png", 256},
        {"texturesize=128\r\n", 3, u".png", 128},
        {"textureformat=JPG\r\n", 1, u".jpg", 256},
        {"textureformat=gif\r\n", 3, u".gif", 256},
        {"textureformat=bmp\r\ntexturesize=64\r\n", 0, u".bmp", 64},
        {"textureformat=Tga\r\n", 2, u".tga", 256},
        {"textureformat=dds\r\n", 4, u".dds", 256},
    };
    for (const Case& c : cases)
    {
        // The item of the previous case has to go, or a case without lines would still find it.
        RemoveTree("shotdata");
        UseSettings(c.lines);
        const ScreenshotWriter* writer = system.GetScreenshotWriter();
        ASSERT_NE(writer, nullptr);
        EXPECT_EQ(writer->GetFormat(), c.format) << (c.lines ? c.lines : "none");
        EXPECT_EQ(writer->GetExtension(), c.extension);
        EXPECT_EQ(writer->GetThumbnailSize(), c.size);
    }
    // Nothing is written back: a missing key stays missing.
    EXPECT_EQ(ReadBytes(WorkFolder() + "/shotdata/init/screenshot.ini"),
              std::vector<uint8_t>({'t', 'e', 'x', 't', 'u', 'r', 'e', 'f', 'o', 'r', 'm', 'a', 't',
                                    '=', 'd', 'd', 's', '\r', '\n'}));
}

TEST_F(Screenshots, EveryFormatIsWrittenAndDecodesToTheBackBufferTopRowFirst)
{
    for (const char* format : {"png", "bmp", "tga", "dds"})
    {
        RemoveTree("shotdata");
        UseSettings((std::string("textureformat=") + format + "\r\n").c_str());
        // Of the two flags, the first only captures into a given target and the second makes the
        // square thumbnail. With both false the whole back buffer goes to the file.
        system.SaveScreenshot(u"screenshots", u"shot", nullptr, false, false);
        const fs::path path = fs::path("screenshots") / (std::string("shot.") + format);
        ASSERT_TRUE(fs::exists(path)) << format;
        uint32_t width = 0, height = 0;
        const std::vector<uint32_t> texels = Decode(path, width, height);
        ASSERT_EQ(width, kScreenshotsWidth) << format;
        ASSERT_EQ(height, kScreenshotsHeight) << format;
        ASSERT_EQ(texels.size(), size_t(kScreenshotsWidth) * kScreenshotsHeight) << format;
        // One column from each colour, and rows from both ends: swapped channels show in the
        // columns and a flipped image in the rows, whose blue levels are 0, 4 and 188. Alpha is
        // forced on because a format need not keep it.
        for (uint32_t y : {0u, 1u, kScreenshotsHeight - 1})
            for (uint32_t x : {0u, 20u, kScreenshotsWidth - 1})
                EXPECT_EQ(texels[y * kScreenshotsWidth + x] | 0xFF000000u, Texel(x, y))
                    << format << " at " << x << ", " << y;
    }
    // JPEG data under the ".jpg" extension.
    RemoveTree("shotdata");
    UseSettings("textureformat=JPG\r\n");
    system.SaveScreenshot(u"screenshots", u"shot", nullptr, false, false);
    const std::vector<uint8_t> jpeg = ReadBytes("screenshots/shot.jpg");
    // JPEG is lossy, so only the start-of-image marker FF D8 is checked instead of exact texels.
    ASSERT_GE(jpeg.size(), 3u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
}

TEST_F(Screenshots, WithoutNameTheFileIsDatedInTheScreenshotFolderAndTheArrowIsBack)
{
    // The save ends on the arrow even though the wait cursor was showing before it; the earlier
    // cursor is not brought back.
    CURSORSYSTEM().SetCursor(CursorSystemImpl::CURSOR_WAIT, 0);
    system.SaveScreenshot(u"", u"", nullptr, false, false);
    EXPECT_EQ(CURSORSYSTEM().GetCursor(), CursorSystemImpl::CURSOR_ARROW);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("screenshots"))
        names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    // KRV2_yyMMdd_hhmmss.png
    ASSERT_EQ(names[0].size(), 22u) << names[0];
    EXPECT_EQ(names[0].substr(0, 5), "KRV2_");
    EXPECT_EQ(names[0][11], '_');
    EXPECT_EQ(names[0].substr(18), ".png");
    // Positions 5 to 10 are the date and 12 to 17 the time; 11 is the underscore between them.
    for (size_t i : {5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17})
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(names[0][i]))) << names[0];
}

TEST_F(Screenshots, LevelShotIsTheCentredSquareScaledToTheThumbnail)
{
    RemoveTree("shotdata");
    UseSettings("texturesize=16\r\n");
    fs::create_directories("cast/levelshots");
    // The "../" is stripped from the name, so the file lands inside the levelshots folder.
    system.SaveScreenshot(u"cast\\levelshots", u"../Savanne", nullptr, false, true);
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> texels = Decode("cast/levelshots/Savanne.png", width, height);
    // Removed before the assertions, because a failing ASSERT leaves the test at once and the
    // folder would stay behind.
    RemoveTree("cast");
    ASSERT_EQ(width, 16u);
    ASSERT_EQ(height, 16u);
    ASSERT_EQ(texels.size(), 256u);
    // Columns 8 to 55 only: neither the red nor the blue border shows.
    for (uint32_t texel : texels)
        EXPECT_EQ(texel & 0x00FF0000u, 0u) << std::hex << texel;
    // The right edge would reach 0xFF if the blue border got in, while the row levels stop at 188.
    for (uint32_t y = 0; y < 16; ++y)
        EXPECT_NE(texels[y * 16 + 15] & 0xFFu, 0xFFu) << y;
    // Rows keep their order: the blue level grows downwards.
    EXPECT_LT(texels[0] & 0xFFu, texels[15 * 16] & 0xFFu);
}

TEST_F(Screenshots, ThumbnailSaveReportsAndLogsAFailure)
{
    ScreenshotWriter* writer = system.GetScreenshotWriter();
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(writer->SaveNow(u"screenshots\\thumb", BackBuffer(), true));
    EXPECT_TRUE(fs::exists("screenshots/thumb.png"));
    EXPECT_EQ(LogText("error.log"), "");
    // The folder does not exist and is not created. A failed thumbnail returns false and also
    // leaves a line in the error log.
    EXPECT_FALSE(writer->SaveNow(u"missing\\thumb", BackBuffer(), true));
    EXPECT_NE(LogText("error.log").find("thumbnail"), std::string::npos) << LogText("error.log");
    // The plain save reports its result too.
    EXPECT_FALSE(writer->SaveNow(u"missing\\plain", BackBuffer(), false));
    EXPECT_FALSE(fs::exists("missing"));
    // A thumbnail side that no texture can have is refused before anything is made.
    for (const char* lines : {"texturesize=-5\r\n", "texturesize=8192\r\n"})
    {
        RemoveTree("shotdata");
        UseSettings(lines);
        EXPECT_FALSE(system.GetScreenshotWriter()->SaveNow(u"screenshots\\big", BackBuffer(), true))
            << lines;
    }
    EXPECT_FALSE(fs::exists("screenshots/big.png"));
}

TEST_F(Screenshots, CaptureOnlyFillsTheTargetAndWritesNoFile)
{
    platform::IDirect3DTexture9* texture = nullptr;
    // The same size as the back buffer, so texels can be compared one to one without scaling.
    ASSERT_TRUE(SUCCEEDED(renderer->GetD3DDevice()->CreateTexture(
        kScreenshotsWidth, kScreenshotsHeight, 1, platform::D3DUSAGE_RENDERTARGET, platform::D3DFMT_X8R8G8B8,
        platform::D3DPOOL_DEFAULT, &texture)));
    NiPointer<NiDX9Direct3DTexture> target;
    renderer->CreateTextureFromD3D(target, texture);
    ASSERT_NE(target, nullptr);
    system.SaveScreenshot(u"", u"", NiPointer<NiTexture>(target), true, false);
    EXPECT_TRUE(fs::is_empty("screenshots"));
    auto* level = dynamic_cast<platform::RecordingTexture*>(texture)->Level(0);
    ASSERT_NE(level, nullptr);
    // Only the top row is read, which starts at the first byte, so the pitch is not needed. The
    // masks drop the top byte, which has no meaning in an X8R8G8B8 surface.
    const uint32_t* copied = reinterpret_cast<const uint32_t*>(level->Bytes().data());
    EXPECT_EQ(copied[0] & 0xFFFFFFu, Texel(0, 0) & 0xFFFFFFu);
    EXPECT_EQ(copied[kScreenshotsWidth - 1] & 0xFFFFFFu, Texel(kScreenshotsWidth - 1, 0) & 0xFFFFFFu);
    target = nullptr;
}
} // namespace
