// The graphic utilities: angle, fade and colour helpers, name and path helpers, the file walk,
// the pixel canvas, and the device helpers (textures, surface copies, shader programs, filter
// queries) on a recording device.
#include "game/graphics/tests/GraphicsTestSupport.h"

#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicUtil.h"
#include "game/graphics/GraphicsQueries.h"

#include "engine/animation/NiGeomMorpherController.h"
#include "engine/animation/NiTransformController.h"
#include "engine/dx9/NiD3DPixelShader.h"
#include "engine/dx9/NiD3DShader.h"
#include "engine/dx9/NiD3DVertexShader.h"
#include "engine/dx9/NiDX9Direct3DTexture.h"
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9OnscreenTarget.h"
#include "engine/dx9/NiDX9RenderTarget.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDevImageConverter.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiRenderedTexture.h"
#include "engine/main/NiScreenSpaceCamera.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/particle/NiPSysAgeDeathModifier.h"
#include "engine/particle/NiPSysBoxEmitter.h"
#include "engine/particle/NiPSysEmitterCtlr.h"
#include "engine/particle/NiParticleSystem.h"
#include "platform/d3d9/RecordingDevice.h"
#include "platform/d3dx9/D3DXTexture.h"

#include <cmath>
#include <cstring>

namespace
{
using namespace graphicstest;
// Has more digits than a float holds, so the literal rounds to the nearest float.
constexpr float kGraphicUtilPi = 3.14159265358979f;

// Each check pins a boundary of one helper: the near-zero and null directions, both ends of the
// fade, the clamp limits and the settings outside the known range.
TEST(GraphicUtil, AnglesFadesColoursAndSettings)
{
    // A plain arctangent would be off by about 5e-5 for this y, far more than the 4 ULPs that
    // EXPECT_FLOAT_EQ allows, so a y this small has to count as zero.
    EXPECT_FLOAT_EQ(HeadingAngleFromDirection(1.0f, 0.00005f), -kGraphicUtilPi / 2.0f);
    // The null vector has no heading; the result is 0 rather than a NaN.
    EXPECT_FLOAT_EQ(HeadingAngleFromDirection(0.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(HeadingAngleFromDirection(-1.0f, 0.0f), kGraphicUtilPi / 2.0f);
    struct Fade
    {
        float value, expected;
    };
    // With a limit of 100 and a share of 0.2 the fade runs over the last 20 units: 80 gives (100 -
    // 80) / 20 = 1, 90 gives 10 / 20 = 0.5, and 120 would give -1 but is held at 0.
    for (const Fade& f : {Fade{90.0f, 0.5f}, Fade{80.0f, 1.0f}, Fade{120.0f, 0.0f}})
        EXPECT_FLOAT_EQ(FadeFactor(f.value, 100.0f, 0.2f), f.expected) << f.value;
    // One component below the range, one inside and one above, so that both clamps and the
    // untouched case show in a single call.
    float r = -0.5f, g = 0.5f, b = 2.0f;
    ClampColor(r, g, b);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(g, 0.5f);
    EXPECT_EQ(b, 1.0f);
    for (int32_t setting : {0, 1})
        EXPECT_EQ(FilterTypeFromSetting(setting), 1);
    // The negative setting lands with the high ones, so a value out of range yields 2, not the 1
    // that settings 0 and 1 get.
    for (int32_t setting : {2, 3, -1})
        EXPECT_EQ(FilterTypeFromSetting(setting), 2);
    // Along x the made-up vector is the world up; turned a quarter about the view it lies flat.
    EXPECT_NEAR(TiltAngle(NiPoint3(1.0f, 0.0f, 0.0f), 0.0f), kGraphicUtilPi / 2.0f, 1e-4f);
    EXPECT_NEAR(TiltAngle(NiPoint3(1.0f, 0.0f, 0.0f), kGraphicUtilPi / 2.0f), 0.0f, 1e-4f);
}

TEST(GraphicUtil, NamesAndPaths)
{
    struct Image
    {
        const char* name;
        bool image;
    };
    // A name without a dot has no extension and so is no image; the near miss "a.bm" shows that
    // part of an extension is not enough.
    for (const Image& c :
         {Image{"a.dds", true}, Image{"a.bm", false}, Image{"tree.PNG", false},
          Image{"rock.jpg", true}, Image{"rock.gif", false}, Image{"nodot", false}})
        EXPECT_EQ(IsImageFileName(c.name), c.image) << c.name;
    std::string text;
    // Folder and extension are cut off, and the case of the title is kept.
    ASSERT_TRUE(FileTitle("cast/animals/lion/Lion.DDS", text));
    EXPECT_EQ(text, "Lion");
    // A backslash separates folders just as a slash does, and a missing extension leaves the name
    // whole.
    ASSERT_TRUE(FileTitle("textures\\rock", text));
    EXPECT_EQ(text, "rock");
    // A title that is too long makes the call fail; it is not cut short.
    EXPECT_FALSE(FileTitle(std::string(300, 'a'), text));
    // The 5 is the length of "cast/", the root to skip. That leaves "a/b/x.dds", and dropping the
    // file name gives "a/b".
    ASSERT_TRUE(RelativeFolder("cast/a/b/x.dds", 5, text));
    EXPECT_EQ(text, "a/b");
    // A file directly in the root has no folder left after the skip; it is reported as "." and not
    // as an empty string.
    ASSERT_TRUE(RelativeFolder("cast/x.dds", 5, text));
    EXPECT_EQ(text, ".");
    // The literal is split because a hex escape takes in every hex digit that follows, so the f of
    // "fig" would become part of it. The byte E4 has to widen as unsigned: sign extension would
    // give U+FFE4.
    EXPECT_EQ(ToWideString("K\xE4"
                           "fig"),
              u"K\u00E4fig");
}

TEST(GraphicUtil, ListingWalksSubfoldersWhereTheyAreMet)
{
    // Files left by an interrupted run would appear in the listing, so the tree is removed before
    // it is built.
    RemoveTree("walk");
    for (const char* file :
         {"walk/b.DDS", "walk/a/x.dds", "walk/c.dds", "walk/c.png", "walk/a.dds"})
        WriteFile(file, "x");
    std::vector<std::string> files;
    // The extension is given in lower case and still has to match "b.DDS", while "c.png" stays
    // out.
    ListFilesByExtension("walk", "dds", true, files);
    // The folder "a" is listed before "a.dds" and walked where it is met.
    EXPECT_EQ(files,
              (std::vector<std::string>{"walk/a/x.dds", "walk/a.dds", "walk/b.DDS", "walk/c.dds"}));
    files.clear();
    // Without the walk into subfolders "walk/a/x.dds" drops out, which leaves the three .dds files
    // directly in the folder.
    ListFilesByExtension("walk", "dds", false, files);
    EXPECT_EQ(files.size(), 3u);
    // An empty folder or an empty extension adds nothing and leaves the entries of the earlier
    // call in the vector, so the count stays at three.
    ListFilesByExtension("", "dds", true, files);
    ListFilesByExtension("walk", "", true, files);
    EXPECT_EQ(files.size(), 3u);
    RemoveTree("walk");
}

// Whether exactly the pixels listed hold the colour (4 bytes per pixel).
void ExpectPixels(const PixelCanvas& canvas, std::vector<std::pair<int, int>> set)
{
    for (uint32_t y = 0; y < canvas.GetHeight(); ++y)
        for (uint32_t x = 0; x < canvas.GetWidth(); ++x)
        {
            // The search goes both ways: a listed pixel that was not drawn fails, and so does a
            // drawn pixel that is not listed.
            const bool wanted =
                std::find(set.begin(), set.end(), std::make_pair(int(x), int(y))) != set.end();
            // Looks at the first byte of a pixel only, so a test has to draw with 9 as its first
            // colour value. On a canvas 5 wide, pixel (4, 4) starts at byte (4 + 4 * 5) * 4 = 96.
            const uint8_t first = canvas.GetPixels()[(x + y * canvas.GetWidth()) * 4];
            EXPECT_EQ(first == 9, wanted) << x << "," << y;
        }
}

// Runs without creating a renderer, so it covers drawing, bounds checks and the upload into the
// pixel data but no device texture. Each shape is drawn on a canvas filled with zeros, because
// ExpectPixels also rejects marks left by the shape before.
TEST(GraphicUtil, PixelCanvasDrawsPointsLinesAndCircles)
{
    PixelCanvas canvas;
    // A canvas with a side of zero is refused.
    EXPECT_FALSE(canvas.Create(0, 4));
    ASSERT_TRUE(canvas.Create(5, 5));
    EXPECT_EQ(canvas.GetBytesPerPixel(), 4u);
    // Radius 0 comes down to the centre pixel.
    canvas.DrawCircle(2, 2, 0, 9, 0, 0, 255);
    ExpectPixels(canvas, {{2, 2}});
    canvas.Fill(0, 0, 0, 0);
    // The line rises one row for every two columns. At x = 1 and x = 3 the exact height lies
    // halfway between two rows, and the lower row number is kept: 0.5 gives 0 and 1.5 gives 1.
    canvas.DrawLine(0, 0, 4, 2, 9, 0, 0, 255);
    ExpectPixels(canvas, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}});
    canvas.Fill(0, 0, 0, 0);
    canvas.DrawCircle(2, 2, 1, 9, 0, 0, 255);
    // The loop ends with x = y = 1, which adds the four diagonal points.
    ExpectPixels(canvas, {{2, 3}, {2, 1}, {3, 2}, {1, 2}, {3, 3}, {1, 3}, {3, 1}, {1, 1}});
    canvas.Fill(0, 0, 0, 0);
    // Columns -1 and 5 lie just outside a width of 5. Without a check on x, column 5 of row 0
    // would run on into pixel (0, 1).
    canvas.SetPixel(-1, 0, 9, 0, 0, 0);
    canvas.SetPixel(5, 0, 9, 0, 0, 0);
    // The 25 pixels have the indices 0 to 24, so 25 is the first index to be ignored and 24 is the
    // corner (4, 4).
    canvas.SetPixelAt(25, 9, 0, 0, 0);
    canvas.SetPixelAt(24, 9, 1, 2, 3);
    ExpectPixels(canvas, {{4, 4}});
    canvas.Upload();
    NiPixelData* pixels = canvas.GetTexture()->GetSourcePixelData();
    ASSERT_NE(pixels, nullptr);
    // Byte 2 of pixel 24 is the third colour value, the 2 of (9, 1, 2, 3), so the upload keeps the
    // order in which the values were given.
    EXPECT_EQ(pixels->GetPixels(0)[24 * 4 + 2], 2);
    // The same picture drawn again (cleared first, as a view redrawn every tick) is not
    // uploaded again; one changed pixel is.
    const auto revision = pixels->GetRevisionID();
    // Clearing and redrawing touches the buffer but ends with the same bytes, so the upload has to
    // compare contents; a flag set on each write would raise the revision here.
    canvas.Fill(0, 0, 0, 0);
    canvas.SetPixelAt(24, 9, 1, 2, 3);
    canvas.Upload();
    EXPECT_EQ(pixels->GetRevisionID(), revision);
    canvas.SetPixel(0, 0, 9, 0, 0, 255);
    canvas.Upload();
    EXPECT_NE(pixels->GetRevisionID(), revision);
    EXPECT_EQ(pixels->GetPixels(0)[0], 9);
    // Release drops the texture as well, and the canvas then reports that it is not created.
    canvas.Release();
    EXPECT_FALSE(canvas.IsCreated());
    EXPECT_EQ(canvas.GetTexture(), nullptr);
}

// A renderer on the recording device for the device helpers.
class DeviceTest : public ::testing::Test
{
protected:
    // The order matters: the driver is installed and its caps are set before the engine starts and
    // the renderer is created on it. A fatal failure here keeps the test body from running, so
    // tests may use the renderer without checking it.
    void SetUp() override
    {
        driver.Install();
        platform::D3DCAPS9& caps = driver.Description().adapters[0].hal.caps;
        // The value comes from a member so that a derived fixture can choose other caps before it
        // calls this method.
        caps.TextureFilterCaps = filterCaps;
        // The upper limit that the anisotropy checks in FilterTest expect.
        caps.MaxAnisotropy = 8;
        NiProperty::CreateDefaultProperties();
        NiDX9Initialize();
        NiDX9Renderer::CreationArguments k = graphicstest::RecordingRendererArguments();
        k.m_uiUseFlags = NiDX9Renderer::USE_STENCIL;
        k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_ONE;
        renderer = NiDX9Renderer::Create(k);
        ASSERT_NE(renderer, nullptr);
        // Empties the logs after start-up, so that a test reading error.log finds only what it
        // caused itself.
        ClearLogs();
    }
    void TearDown() override
    {
        // The queried caps are kept outside the fixture and would carry over into the next test,
        // so they are reset here.
        UpdateDeviceCaps(true);
        // The renderer has to go before the library is shut down, and both before the objects are
        // counted.
        renderer = nullptr;
        NiDX9Shutdown();
        NiProperty::ReleaseDefaultProperties();
        // Every test in this fixture is also a leak check: a texture, surface or shader that a
        // test does not release makes the count differ from zero.
        EXPECT_EQ(driver.LiveObjectCount(), 0u) << "device objects left behind";
    }
    platform::IDirect3DDevice9* Device() const { return renderer->GetD3DDevice(); }
    // A default-pool render-target texture (what stretch copies work on).
    platform::IDirect3DTexture9* TargetTexture()
    {
        // The caller owns the returned reference and has to release it, or the count in TearDown
        // fails.
        platform::IDirect3DTexture9* texture = nullptr;
        EXPECT_TRUE(platform::SUCCEEDED(Device()->CreateTexture(
            8, 8, 1, platform::D3DUSAGE_RENDERTARGET, platform::D3DFMT_A8R8G8B8,
            platform::D3DPOOL_DEFAULT, &texture)));
        return texture;
    }

    // All filter caps are reported unless a derived fixture sets this before SetUp.
    uint32_t filterCaps = ~0u;
    // Declared before the renderer and therefore destroyed after it, since members are destroyed
    // in reverse order.
    platform::RecordingDriver driver;
    NiDX9RendererPtr renderer;
};

TEST_F(DeviceTest, TexturesAreMadeManagedWithTheAskedChainAndFormat)
{
    // The smallest size, 1 x 1, is refused and yields null.
    EXPECT_EQ(CreateTexture(1, 1, false, false), nullptr);
    // The third argument asks for the mip chain, which for 4 x 4 has the levels 4, 2 and 1, three
    // in all.
    platform::IDirect3DTexture9* plain = CreateTexture(4, 4, true, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetLevelCount(), 3u);
    platform::D3DSURFACE_DESC desc{};
    plain->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, platform::D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, platform::D3DPOOL_MANAGED);
    // The last argument asks for compression; both sides are multiples of 4, the block size of
    // DXT5.
    platform::IDirect3DTexture9* packed = CreateTexture(8, 4, false, true);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed->GetLevelCount(), 1u);
    packed->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, platform::D3DFMT_DXT5);
    // The source has three levels, but neither a chain nor compression is asked for the copy. The
    // copy carries a reference of its own, released separately below.
    platform::IDirect3DTexture9* copy = CopyTexture(plain, false, false);
    ASSERT_NE(copy, nullptr);
    copy->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 4u);
    copy->Release();
    packed->Release();
    plain->Release();
    // The wrapped textures are held by smart pointers, which let go at the end of the body, before
    // TearDown counts the device objects.
    NiPointer<NiTexture> wrapped = CreateEngineTexture(16, 16, false, false);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->GetWidth(), 16u);
    NiPointer<NiTexture> wrappedCopy = CopyEngineTexture(wrapped, false, true);
    ASSERT_NE(wrappedCopy, nullptr);
    EXPECT_EQ(wrappedCopy->GetHeight(), 16u);
}

TEST_F(DeviceTest, ThePixelCanvasFollowsTheTargetsBitDepth)
{
    PixelCanvas canvas;
    ASSERT_TRUE(canvas.Create(4, 4));
    EXPECT_EQ(canvas.GetBytesPerPixel(), 4u);
    // A 16-bit back buffer: the canvas is 16-bit, and Fill leaves its two-byte pixels alone.
    canvas.Release();
    // The renderer from SetUp is dropped before another one is created; the new one takes its
    // place in the member, so TearDown releases it as usual.
    renderer = nullptr;
    NiDX9Renderer::CreationArguments k = graphicstest::RecordingRendererArguments();
    k.m_uiUseFlags = NiDX9Renderer::USE_FULLSCREEN | NiDX9Renderer::USE_16BITBUFFERS;
    k.m_uiWidth = 800;
    k.m_uiHeight = 600;
    k.m_uiRefreshRate = 60;
    renderer = NiDX9Renderer::Create(k);
    ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
    // The precondition for the rest of the test: the canvas takes its pixel size from this depth
    // when it is created, which is why it was released and is created again.
    ASSERT_EQ(renderer->GetTargetDepthInfo(), 16u);
    ASSERT_TRUE(canvas.Create(4, 4));
    EXPECT_EQ(canvas.GetBytesPerPixel(), 2u);
    // 4 x 4 pixels of two bytes make 32 bytes.
    EXPECT_EQ(canvas.GetPixels().size(), 4u * 4u * 2u);
    EXPECT_EQ(canvas.GetTexture()->GetSourcePixelData()->GetPixelStride(), 2u);
    canvas.Fill(9, 9, 9, 9);
    EXPECT_EQ(canvas.GetPixels()[0], 0);
    // Pixel (1, 0) starts at byte 2 and takes only the first two values, 7 and 8. The 9 and the 10
    // are dropped, since byte 4 already belongs to the next pixel.
    canvas.SetPixel(1, 0, 7, 8, 9, 10);
    EXPECT_EQ(canvas.GetPixels()[2], 7);
    EXPECT_EQ(canvas.GetPixels()[3], 8);
    EXPECT_EQ(canvas.GetPixels()[4], 0) << "two bytes a pixel";
}

TEST_F(DeviceTest, TheColourKeyCopyMakesTheKeyTransparent)
{
    platform::IDirect3DTexture9* source = nullptr;
    ASSERT_EQ(Device()->CreateTexture(2, 2, 1, 0, platform::D3DFMT_X8R8G8B8,
                                      platform::D3DPOOL_MANAGED, &source),
              platform::D3D_OK);
    // Level 0's four texels, written or read row by row.
    const auto texels = [](platform::IDirect3DTexture9* texture, uint32_t* values, bool write)
    {
        platform::IDirect3DSurface9* surface = nullptr;
        // A fatal assertion inside the lambda leaves the lambda only; the test itself goes on.
        ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), platform::D3D_OK);
        platform::D3DLOCKED_RECT locked{};
        ASSERT_EQ(surface->LockRect(&locked, nullptr, write ? 0 : platform::D3DLOCK_READONLY),
                  platform::D3D_OK);
        for (uint32_t y = 0; y < 2; ++y)
        {
            // Rows are stepped by the pitch, which may be larger than the 8 bytes that two texels
            // take.
            uint8_t* row = static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch;
            if (write)
                std::memcpy(row, values + 2 * y, 8);
            else
                std::memcpy(values + 2 * y, row, 8);
        }
        surface->UnlockRect();
        surface->Release();
    };
    // Black (with any unused byte) is the key; red and white stay, opaque.
    uint32_t in[4] = {0x00000000u, 0x00FF0000u, 0x12000000u, 0x00FFFFFFu};
    texels(source, in, true);

    // The key is opaque black. Source texels count as opaque whatever their unused byte holds, so
    // both black ones match: they become 0, and the others get alpha FF, for example 0x00FF0000
    // turns into 0xFFFF0000.
    platform::IDirect3DTexture9* keyed = ConvertColorKey(source, 0xFF000000u);
    ASSERT_NE(keyed, nullptr);
    platform::D3DSURFACE_DESC desc{};
    keyed->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, platform::D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, platform::D3DPOOL_MANAGED);
    EXPECT_EQ(keyed->GetLevelCount(), 1u);
    uint32_t out[4] = {};
    texels(keyed, out, false);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[1], 0xFFFF0000u);
    EXPECT_EQ(out[2], 0u);
    EXPECT_EQ(out[3], 0xFFFFFFFFu);
    keyed->Release();

    // Smaller than 2 x 2: no copy.
    platform::IDirect3DTexture9* thin = nullptr;
    // The width is large enough here, so the height of 1 alone has to cause the refusal.
    ASSERT_EQ(Device()->CreateTexture(4, 1, 1, 0, platform::D3DFMT_X8R8G8B8,
                                      platform::D3DPOOL_MANAGED, &thin),
              platform::D3D_OK);
    EXPECT_EQ(ConvertColorKey(thin, 0xFF000000u), nullptr);
    EXPECT_EQ(ConvertColorKey(nullptr, 0xFF000000u), nullptr);
    thin->Release();
    source->Release();
}

TEST_F(DeviceTest, ImageFilesLoadWithoutRoundingTheirSize)
{
    // The device's file loads decode through the engine's image readers.
    NiImageConverter::SetImageConverter(new NiDevImageConverter);
    // Neither side is a power of two: rounding up would turn 3 x 5 into 4 x 8, which the size
    // checks below would catch.
    WriteFile("odd.tga", TgaImage(3, 5));
    platform::IDirect3DTexture9* texture = LoadTextureFile("odd.tga", true, false);
    ASSERT_NE(texture, nullptr);
    platform::D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 3u);
    EXPECT_EQ(desc.Height, 5u);
    EXPECT_EQ(desc.Format, platform::D3DFMT_A8R8G8B8);
    EXPECT_EQ(texture->GetLevelCount(), 3u); // 3 x 5, 1 x 2, 1 x 1
    platform::IDirect3DSurface9* top = nullptr;
    ASSERT_TRUE(platform::SUCCEEDED(texture->GetSurfaceLevel(0, &top)));
    platform::D3DLOCKED_RECT locked{};
    ASSERT_TRUE(platform::SUCCEEDED(top->LockRect(&locked, nullptr, 0)));
    // A8R8G8B8 lies in memory as blue, green, red, alpha, so index 0 is blue and index 3 is alpha.
    const auto* texel = static_cast<const uint8_t*>(locked.pBits);
    EXPECT_EQ(texel[0], 0x10); // blue
    EXPECT_EQ(texel[2], 0x30); // red
    EXPECT_EQ(texel[3], 0xFF);
    top->UnlockRect();
    top->Release();
    texture->Release();
    // The two flags change places: no mip chain this time, but compression.
    texture = LoadTextureFile("odd.tga", false, true);
    ASSERT_NE(texture, nullptr);
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, platform::D3DFMT_DXT5);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    texture->Release();
    // The length is passed because the text starts with a null byte; without it the string would
    // be empty. Three bytes are far less than the 18 of a TGA header, so decoding has to fail.
    WriteFile("broken.tga", std::string("\0\0\2", 3));
    EXPECT_EQ(LoadTextureFile("broken.tga", false, false), nullptr);
    EXPECT_EQ(LoadTextureFile("missing.tga", false, false), nullptr);
    // The engine-side loader keeps the odd width too.
    NiPointer<NiTexture> engine = LoadEngineTexture("odd.tga", false, false);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->GetWidth(), 3u);
}

TEST_F(DeviceTest, EveryCopyModeStretchesBetweenItsKinds)
{
    platform::IDirect3DTexture9* textures[2] = {TargetTexture(), TargetTexture()};
    NiPointer<NiTexture> engine[2];
    platform::IDirect3DSurface9* surfaces[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        // The wrapper takes over one reference. This extra one is for it, so that the reference
        // from TargetTexture stays with the test and is released at the end.
        textures[i]->AddRef();
        NiDX9Direct3DTexturePtr wrapped;
        renderer->CreateTextureFromD3D(wrapped, textures[i]);
        engine[i] = wrapped.operator NiDX9Direct3DTexture*();
        ASSERT_NE(engine[i], nullptr);
        // GetSurfaceLevel adds a reference to the surface, which the last loop releases.
        textures[i]->GetSurfaceLevel(0, &surfaces[i]);
    }
    // Gives object i in one of its three forms: 0 the engine texture, 1 the device texture, 2 the
    // surface. The copy takes untyped pointers, so the mode has to agree with the kinds passed.
    auto object = [&](int kind, int i) -> void*
    {
        return kind == 0   ? static_cast<void*>(engine[i].operator NiTexture*())
               : kind == 1 ? static_cast<void*>(textures[i])
                           : static_cast<void*>(surfaces[i]);
    };
    // The mode packs both kinds as first * 3 + second. Mode 5, for example, gives 5 / 3 = 1 and 5
    // % 3 = 2, a device texture paired with a surface.
    for (int32_t mode = 0; mode <= 8; ++mode)
    {
        const uint32_t before = driver.CallCount("StretchRect");
        EXPECT_TRUE(CopySurface(object(mode / 3, 0), object(mode % 3, 1), mode)) << mode;
        EXPECT_EQ(driver.CallCount("StretchRect"), before + 1) << mode;
    }
    // Modes just outside 0 to 8 and a null object have to fail before the device is reached, so
    // the count of stretches must not move.
    const uint32_t before = driver.CallCount("StretchRect");
    EXPECT_FALSE(CopySurface(object(0, 0), object(0, 1), 9));
    EXPECT_FALSE(CopySurface(object(0, 0), object(0, 1), -1));
    EXPECT_FALSE(CopySurface(nullptr, object(2, 1), 8));
    EXPECT_EQ(driver.CallCount("StretchRect"), before);
    for (int i = 0; i < 2; ++i)
    {
        surfaces[i]->Release();
        textures[i]->Release();
    }
}

TEST_F(DeviceTest, ShaderProgramsAssembleFromTheShaderFolder)
{
    // The loaders are given the bare name; the folder "shader/" and the extension for the kind of
    // program are added by them.
    WriteFile("shader/plain.vsh", "vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c0\n");
    WriteFile("shader/plain.psh", "ps_1_1\nmov r0, v0\n");
    WriteFile("shader/broken.vsh", "vs_1_1\nnonsense r0\n");
    NiPointer<NiD3DVertexShader> vertex;
    NiPointer<NiD3DPixelShader> pixel;
    ASSERT_TRUE(CreateVertexShaderFromFile(renderer, vertex, "plain"));
    ASSERT_NE(vertex, nullptr);
    EXPECT_NE(vertex->GetShaderHandle(), nullptr);
    // Kept as a raw pointer to compare identity, without adding a reference.
    NiD3DVertexShader* first = vertex;
    // A holder that already has a shader makes the call succeed without assembling the file: the
    // shader stays the same, and the empty error.log checked below shows that the broken source
    // was not tried.
    EXPECT_TRUE(CreateVertexShaderFromFile(renderer, vertex, "broken")); // the holder is full
    EXPECT_EQ(vertex.operator NiD3DVertexShader*(), first);
    ASSERT_TRUE(CreatePixelShaderFromFile(renderer, pixel, "plain"));
    EXPECT_NE(pixel->GetShaderHandle(), nullptr);
    EXPECT_EQ(LogText("error.log"), "");

    NiPointer<NiD3DVertexShader> failed;
    EXPECT_FALSE(CreateVertexShaderFromFile(renderer, failed, "broken"));
    EXPECT_EQ(failed, nullptr);
    NiPointer<NiD3DPixelShader> missing;
    // A file that does not exist is reported with the same message as one that does not assemble.
    EXPECT_FALSE(CreatePixelShaderFromFile(renderer, missing, "missing"));
    const std::string errors = LogText("error.log");
    EXPECT_NE(errors.find("Failed to assemble vertex shader! The error reported is ["),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("Failed to assemble pixel shader! The error reported is ["),
              std::string::npos)
        << errors;

    // The source is valid here and the device refuses the shader, so the other message, about
    // creating rather than assembling, is expected.
    driver.FailCall("CreateVertexShader", platform::E_FAIL, 1);
    NiPointer<NiD3DVertexShader> refused;
    EXPECT_FALSE(CreateVertexShaderFromFile(renderer, refused, "plain"));
    EXPECT_NE(LogText("error.log").find("Failed to create vertex shader!"), std::string::npos);
    vertex = nullptr;
    pixel = nullptr;
}

TEST_F(DeviceTest, PrecacheMarksTheDataAndSkipsAppCulledSubtrees)
{
    NiNodePtr root = new NiNode;
    NiNodePtr culled = new NiNode;
    // Culls the node and not the shape below it, so the test shows that the walk stops at the node
    // and leaves its whole subtree alone.
    culled->SetAppCulled(true);
    NiPointer<NiTriShape> plain = TexturedShape("a.dds");
    NiPointer<NiTriShape> morphed = TexturedShape("b.dds");
    NiPointer<NiTriShape> hidden = TexturedShape("c.dds");
    root->AttachChild(plain);
    root->AttachChild(morphed);
    root->AttachChild(culled);
    culled->AttachChild(hidden);
    NiPointer<NiGeomMorpherController> morph = new NiGeomMorpherController;
    // Setting the target also puts the controller into the shape's list, where the precache finds
    // it; the next line makes sure of that.
    morph->SetTarget(morphed);
    ASSERT_EQ(morphed->GetControllers(), morph);
    // A value that the precache is not expected to set, so that an unwanted visit to the hidden
    // shape would show.
    hidden->GetModelData()->SetConsistency(NiGeometryData::CONSISTENCY_MUTABLE);

    PrecacheGeometry(root);
    // The expected marks depend on what the renderer reports, so the test follows the flag instead
    // of assuming one answer.
    const bool hardware = (renderer->GetFlags() & NiDX9Renderer::CAPS_HWSKINNING) != 0;
    EXPECT_EQ(plain->GetModelData()->GetConsistency(),
              hardware ? NiGeometryData::CONSISTENCY_STATIC : NiGeometryData::CONSISTENCY_VOLATILE);
    // A morphed shape has changing vertices, so it is volatile with or without hardware skinning.
    EXPECT_EQ(morphed->GetModelData()->GetConsistency(), NiGeometryData::CONSISTENCY_VOLATILE);
    EXPECT_EQ(plain->GetModelData()->GetKeepFlags(), 31u);
    EXPECT_EQ(morphed->GetModelData()->GetKeepFlags(), 31u);
    EXPECT_EQ(hidden->GetModelData()->GetConsistency(), NiGeometryData::CONSISTENCY_MUTABLE);
    EXPECT_NE(hidden->GetModelData()->GetKeepFlags(), 31u);
    // Only the static shape is queued: the morphed one is volatile and the hidden one is not
    // reached. Without hardware skinning nothing is static, so the queue stays empty.
    EXPECT_EQ(renderer->GetPendingPrecacheCount(), hardware ? 1u : 0u);
}

TEST_F(DeviceTest, ShaderDrawsReachVisibleTriangleGeometryOnly)
{
    NiNodePtr root = new NiNode;
    NiPointer<NiTriShape> shown = TexturedShape("a.dds");
    NiPointer<NiTriShape> hidden = TexturedShape("b.dds");
    hidden->SetAppCulled(true);
    NiPointer<NiParticleSystem> particles = new NiParticleSystem;
    // The culled shape is attached first, so a search that ignores culling would pick it as the
    // first geometry.
    root->AttachChild(hidden);
    root->AttachChild(shown);
    root->AttachChild(particles);
    // World transforms and property states have to be brought up to date before the scene can be
    // drawn.
    root->Update(0.0f);
    root->UpdateProperties();
    NiPointer<NiD3DShader> own = new NiD3DShader;
    NiPointer<NiD3DShader> given = new NiD3DShader;
    own->SetName("own");
    given->SetName("given");

    // The draws below need an open frame, which is closed again once the last of them is done.
    ASSERT_TRUE(renderer->BeginFrame());
    uint32_t before = driver.CallCount("DrawIndexedPrimitive");
    DrawWithShader(renderer, root, nullptr);
    // One draw for three children: the culled shape and the particle system add none.
    EXPECT_EQ(driver.CallCount("DrawIndexedPrimitive"), before + 1);
    DrawWithShader(renderer, root, given);
    EXPECT_EQ(shown->GetShader(), nullptr); // the given shader was lent for the draw only

    NiPointer<NiGeometry> first;
    before = driver.CallCount("DrawIndexedPrimitive");
    // Also hands back the first triangle geometry it draws, through an empty holder that it fills.
    DrawTriGeometryWithShader(renderer, root, nullptr, first);
    EXPECT_EQ(driver.CallCount("DrawIndexedPrimitive"), before + 1);
    EXPECT_EQ(first.operator NiGeometry*(), static_cast<NiGeometry*>(shown));
    // The holder is already filled from the call before and still names the same shape afterwards.
    DrawTriGeometryWithShader(renderer, root, given, first);
    renderer->EndFrame();
    EXPECT_EQ(first.operator NiGeometry*(), static_cast<NiGeometry*>(shown));
    EXPECT_EQ(shown->GetShader(), given); // this draw hands the shader over for good
    EXPECT_EQ(hidden->GetShader(), nullptr);

    // Binding passes particle systems by.
    AssignShaderRecursive(root, own);
    EXPECT_EQ(shown->GetShader(), own);
    // Unlike the draws, the binding does not look at culling, so the hidden shape gets the shader
    // too.
    EXPECT_EQ(hidden->GetShader(), own);
    EXPECT_EQ(particles->GetShader(), nullptr);
}

// Returns a new object that nothing refers to yet; the caller has to hand it to a system or a
// smart pointer.
NiPSysBoxEmitter* BoxEmitter(const char* name)
{
    return new NiPSysBoxEmitter(name, nullptr, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                NiColorA(1, 1, 1, 1), 1.0f, 1.0f, 0.0f);
}

TEST(GraphicUtil, EmittersStartAndStopThroughTheWholeSubtree)
{
    NiNodePtr root = new NiNode;
    NiNodePtr inner = new NiNode;
    root->AttachChild(inner);
    NiPointer<NiParticleSystem> system = new NiParticleSystem;
    // The system hangs two levels below the root, so a walk over direct children alone would miss
    // it.
    inner->AttachChild(system);
    system->AddModifier(BoxEmitter("box"));
    // The controller finds its emitter by name, so this has to match the name of the modifier.
    NiPointer<NiPSysEmitterCtlr> emitter = new NiPSysEmitterCtlr("box");
    emitter->SetTarget(system);
    ASSERT_EQ(system->GetControllers(), emitter);
    // Switched off first, so that the following check cannot pass on the initial state.
    emitter->SetActive(false);
    EnableEmitters(root, true);
    EXPECT_TRUE(emitter->GetActive());
    EnableEmitters(root, false);
    EXPECT_FALSE(emitter->GetActive());
}

TEST(GraphicUtil, RemovingEmittersTakesTheirControllersAlong)
{
    NiPointer<NiParticleSystem> system = new NiParticleSystem;
    // These pointers keep the modifiers alive after the system drops them, so their back pointers
    // can still be read at the end.
    NiPointer<NiPSysModifier> box = BoxEmitter("box");
    NiPointer<NiPSysModifier> spare = BoxEmitter("spare");
    NiPointer<NiPSysModifier> death = new NiPSysAgeDeathModifier("death", false, nullptr);
    system->AddModifier(box);
    // The modifier that has to stay sits between the two emitters, so removing while walking the
    // list must neither skip the second emitter nor take this one.
    system->AddModifier(death);
    system->AddModifier(spare);
    NiPointer<NiPSysEmitterCtlr> boxCtlr = new NiPSysEmitterCtlr("box");
    NiPointer<NiPSysEmitterCtlr> spareCtlr = new NiPSysEmitterCtlr("spare");
    boxCtlr->SetTarget(system);
    spareCtlr->SetTarget(system);
    ASSERT_NE(system->GetControllers(), nullptr);

    RemoveAllEmitters(system);
    EXPECT_EQ(system->GetModifierCount(), 1u);
    EXPECT_EQ(system->FindModifier("death"), death);
    EXPECT_EQ(system->FindModifier("box"), nullptr);
    EXPECT_EQ(system->FindModifier("spare"), nullptr);
    EXPECT_EQ(system->GetControllers(), nullptr);
    // A removed modifier no longer points to the system, while the one that stayed still does.
    EXPECT_EQ(box->GetSystemPointer(), nullptr);
    EXPECT_EQ(death->GetSystemPointer(), system);
    // Null is accepted and does nothing.
    RemoveAllEmitters(nullptr);
}

// A managed 32-bit texture whose level 0 holds the given pixels (four bytes each).
platform::IDirect3DTexture9* PixelTexture(uint32_t width, uint32_t height,
                                          const std::vector<uint32_t>& pixels)
{
    // The caller owns the result. Sizes that CreateTexture refuses give null, and the pixel list
    // has to hold width * height values.
    platform::IDirect3DTexture9* texture = CreateTexture(width, height, false, false);
    if (!texture)
        return nullptr;
    platform::IDirect3DSurface9* surface = nullptr;
    texture->GetSurfaceLevel(0, &surface);
    platform::D3DLOCKED_RECT locked{};
    surface->LockRect(&locked, nullptr, 0);
    // Copied row by row, because the pitch of the locked surface may be larger than width * 4.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &pixels[y * width],
                    width * 4);
    surface->UnlockRect();
    surface->Release();
    return texture;
}

std::vector<uint32_t> PixelsOf(platform::IDirect3DTexture9* texture)
{
    platform::D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    // The result is packed without padding, so pixel (x, y) is found at x + y * width whatever the
    // pitch is.
    std::vector<uint32_t> pixels(desc.Width * desc.Height);
    platform::IDirect3DSurface9* surface = nullptr;
    texture->GetSurfaceLevel(0, &surface);
    platform::D3DLOCKED_RECT locked{};
    surface->LockRect(&locked, nullptr, 0);
    for (uint32_t y = 0; y < desc.Height; ++y)
        std::memcpy(&pixels[y * desc.Width], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                    desc.Width * 4);
    surface->UnlockRect();
    surface->Release();
    return pixels;
}

TEST_F(DeviceTest, RegionCopiesKeyTheAlphaAndFillKeyedPixels)
{
    // Little-endian A8R8G8B8: 0xAARRGGBB; the key is the bytes 01 02 03 (blue, green, red).
    const uint8_t key[3] = {0x01, 0x02, 0x03};
    const uint8_t fill[3] = {0x0A, 0x0B, 0x0C};
    // The three pixels have different alphas, 80, 40 and 00, so it can be seen whether a copy
    // keeps the alpha, sets it or fills over it.
    const uint32_t keyed = 0x80030201, other = 0x40112233, ground = 0x00777777;
    struct Case
    {
        bool colorKey;
        std::vector<uint32_t> expected; // the 4 x 2 destination afterwards
    } cases[] = {
        {false, {ground, keyed, other, ground, ground, other, keyed, ground}},
        {true,
         {0x000C0B0A, 0x000C0B0A, 0xFF112233, 0x000C0B0A, // pre-existing alpha 0 is filled too
          0x000C0B0A, 0xFF112233, 0x000C0B0A, 0x000C0B0A}},
    };
    // The 2 x 2 source lands at column 1 of the 4 x 2 target and covers columns 1 and 2. With the
    // key, matching pixels get alpha 0 and the others FF; then each pixel with alpha 0 takes the
    // fill bytes 0A 0B 0C, read back as 0x000C0B0A.
    for (const Case& c : cases)
    {
        platform::IDirect3DTexture9* source = PixelTexture(2, 2, {keyed, other, other, keyed});
        platform::IDirect3DTexture9* target = PixelTexture(4, 2, std::vector<uint32_t>(8, ground));
        ASSERT_NE(source, nullptr);
        ASSERT_NE(target, nullptr);
        EXPECT_TRUE(CopyTextureRegion(source, target, 1, 0, c.colorKey, key, fill));
        EXPECT_EQ(PixelsOf(target), c.expected) << c.colorKey;
        // Nothing is written when the source does not fit at the place.
        EXPECT_FALSE(CopyTextureRegion(source, target, 3, 0, c.colorKey, key, fill));
        // One row down the source would need rows 1 and 2 of a target with two rows; the call
        // before needs columns 3 and 4 of four.
        EXPECT_FALSE(CopyTextureRegion(source, target, 0, 1, c.colorKey, key, fill));
        EXPECT_FALSE(CopyTextureRegion(source, nullptr, 0, 0, c.colorKey, key, fill));
        EXPECT_EQ(PixelsOf(target), c.expected);
        target->Release();
        source->Release();
    }
}

TEST_F(DeviceTest, ScreenPassesDrawIntoTheTargetAndMayGoBackToTheBackBuffer)
{
    NiPointer<NiRenderedTexture> target = NiRenderedTexture::Create(32, 16, renderer);
    ASSERT_NE(target, nullptr);
    NiPointer<NiScreenSpaceCamera> camera = new NiScreenSpaceCamera;
    NiPointer<NiTriShape> quad = TexturedShape("a.dds");
    quad->SetScale(8.0f);
    camera->AttachScreenObject(quad);

    // Nothing happens without a target, a camera or the camera's renderer.
    EXPECT_FALSE(DrawScreenPass(target, camera, false));
    // From here on the camera has its renderer, so each refusal below is due to the one null
    // argument.
    camera->SetRenderer(renderer);
    EXPECT_FALSE(DrawScreenPass(nullptr, camera, false));
    EXPECT_FALSE(DrawScreenPass(target, nullptr, false));
    // The refused passes must not even have cleared a target.
    EXPECT_EQ(driver.CallCount("Clear"), 0u);

    // The pass without the way back comes first and leaves the texture bound, so the second pass
    // also starts from a target other than the back buffer.
    for (const bool restore : {false, true})
    {
        const uint32_t clears = driver.CallCount("Clear");
        const uint32_t draws = driver.CallCount("DrawIndexedPrimitive");
        ASSERT_TRUE(DrawScreenPass(target, camera, restore));
        EXPECT_GT(driver.CallCount("Clear"), clears);
        EXPECT_EQ(driver.CallCount("DrawIndexedPrimitive"), draws + 1);
        NiDX9RenderTarget* current = renderer->GetCurrentRenderTarget();
        NiDX9RenderTarget* backBuffer = renderer->GetBackBufferTarget();
        EXPECT_EQ(current == backBuffer, restore);
        if (!restore)
        {
            // The width of 32 shows that the bound target is the rendered texture.
            EXPECT_EQ(current->GetWidth(), 32u);
        }
    }
}

// One row of the table: the caps the device reports, the stage (0 minifying, 1 magnifying, 2 mip,
// as the cases below pair them), the filter asked for and the one expected.
struct FilterCase
{
    uint32_t caps;
    int32_t stage, wanted, expected;
};

class FilterTest : public DeviceTest, public ::testing::WithParamInterface<FilterCase>
{
protected:
    void SetUp() override
    {
        // Has to come before the base SetUp, which writes the value into the adapter description
        // before the renderer is created.
        filterCaps = GetParam().caps;
        DeviceTest::SetUp();
    }
};

TEST_P(FilterTest, TheBestSupportedFilterNotAboveTheWantedOne)
{
    EXPECT_EQ(GetSupportedFilter(GetParam().stage, GetParam().wanted), 0); // not queried yet
    EXPECT_EQ(GetSupportedAnisotropy(16), 1u);
    // The helpers answer from stored caps, so the answers change only after this query.
    ASSERT_TRUE(QueryDeviceCaps());
    EXPECT_EQ(GetSupportedFilter(GetParam().stage, GetParam().wanted), GetParam().expected);
    // The device limit of 8 caps a request for 16, while a request for 4 passes unchanged.
    EXPECT_EQ(GetSupportedAnisotropy(16), 8u);
    EXPECT_EQ(GetSupportedAnisotropy(4), 4u);
    // Stages run from 0 to 2; stage 3 gets no filter even when all caps are set.
    EXPECT_EQ(GetSupportedFilter(3, 2), 0);
    // Forgets the stored caps, so the answers fall back to those from before the query.
    EXPECT_TRUE(UpdateDeviceCaps(true));
    EXPECT_EQ(GetSupportedFilter(GetParam().stage, GetParam().wanted), 0);
    EXPECT_EQ(GetSupportedAnisotropy(16), 1u);
}

using namespace platform;
// Filters use the Direct3D 9 numbers: 0 none, 1 point, 2 linear, 3 anisotropic. The first case
// wants 3 but has only point and linear, so it steps down to 2. Mip filtering knows only point and
// linear, so even with all caps a wanted 3 becomes 2.
INSTANTIATE_TEST_SUITE_P(
    Caps, FilterTest,
    ::testing::Values(FilterCase{D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR, 1, 3, 2},
                      FilterCase{D3DPTFILTERCAPS_MAGFPOINT, 1, 3, 1}, FilterCase{0, 1, 3, 0},
                      FilterCase{D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MINFLINEAR, 0, 3,
                                 3},
                      FilterCase{~0u, 2, 3, 2}, FilterCase{D3DPTFILTERCAPS_MIPFPOINT, 2, 2, 1},
                      FilterCase{~0u, 0, 7, 7}));
} // namespace

namespace
{
TEST(GraphicUtil, SceneWalksReachEveryObjectBelowTheNode)
{
    NiNodePtr root = new NiNode;
    NiNodePtr inner = new NiNode;
    root->AttachChild(inner);
    NiPointer<NiTriShape> first = TexturedShape("a.dds");
    NiPointer<NiTriShape> second = TexturedShape("b.dds");
    second->SetTranslate(NiPoint3(100.0f, 0.0f, 0.0f)); // model space: not applied
    root->AttachChild(first);
    inner->AttachChild(second);

    // The box starts inside out, so the first vertex replaces both corners; the function widens
    // the box it is given.
    NiPoint3 min(1e9f, 1e9f, 1e9f), max(-1e9f, -1e9f, -1e9f);
    ComputeModelBox(root, min, max);
    EXPECT_EQ(min, NiPoint3(0.0f, 0.0f, 0.0f));
    // The shift of 100 on the second shape would have made the largest x 101.
    EXPECT_EQ(max, NiPoint3(1.0f, 1.0f, 0.0f));

    EXPECT_FALSE(HasBlendedGeometry(root));
    auto* alpha = new NiAlphaProperty;
    alpha->SetAlphaBlending(true);
    // The property goes on the nested shape, so the answer can change only if the walk goes below
    // the inner node.
    second->AddProperty(alpha);
    EXPECT_TRUE(HasBlendedGeometry(root));
    EXPECT_EQ(FindCollisionObject(root), nullptr);

    SetMaterialColor(root, NiColor(0.25f, 0.5f, 1.0f), 1);
    auto* material =
        static_cast<NiMaterialProperty*>(second->FindPropertyOfType(NiProperty::MATERIAL));
    EXPECT_EQ(material->GetDiffuseColor(), NiColor(0.25f, 0.5f, 1.0f));

    NiPointer<NiTexture> texture = NiSourceTexture::CreateFromFile("c.dds", TextureFormatPrefs());
    // With false the texture becomes the base map of the shapes below the node; with true, as in
    // the next call, it goes into the shader map with the given index.
    SetBaseTexture(root, texture, false, 0);
    SetBaseTexture(inner, texture, true, 3);
    auto* firstTexturing =
        static_cast<NiTexturingProperty*>(first->FindPropertyOfType(NiProperty::TEXTURING));
    auto* secondTexturing =
        static_cast<NiTexturingProperty*>(second->FindPropertyOfType(NiProperty::TEXTURING));
    EXPECT_EQ(firstTexturing->GetBaseMap()->GetTexture(), texture);
    // The second call started at the inner node, and this shape is not below it, so its shader map
    // 3 stays empty.
    EXPECT_EQ(firstTexturing->GetShaderMap(3), nullptr);
    ASSERT_NE(secondTexturing->GetShaderMap(3), nullptr);
    EXPECT_EQ(secondTexturing->GetShaderMap(3)->GetTexture(), texture);

    NiPointer<NiTransformController> controller = new NiTransformController;
    controller->SetTarget(second);
    // Called on the root, it has to reach a controller attached to a shape two levels down.
    SetCycleType(root, NiTimeController::CLAMP);
    EXPECT_EQ(controller->GetCycleType(), NiTimeController::CLAMP);
}

TEST(GraphicUtil, GraphicResourcesLoadOnFirstUseAndReportFailures)
{
    RemoveTree("cast");
    ClearLogs();
    // The content is no valid model, so loading it has to fail while the file itself is found by
    // the scan.
    WriteFile("cast/objects/crate.nif", "damaged");
    WriteFile("cast/objects/rock.dds", "x");
    // The data object is shared and outlives the test, so it is cleared before use and again at
    // the end.
    GraphicDataImpl& data = GRAPHICDATA();
    data.ClearAll();
    data.AddRootFolder("cast");
    ASSERT_TRUE(data.Initialize());
    // An entry is addressed by its folder below the root and its file title, without the
    // extension.
    GraphicDataEntry* rock = GetGraphicResource("objects", "rock");
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->GetUseCount(), 1u);
    EXPECT_EQ(GetGraphicResource("objects", "rock"), rock); // loaded: only looked up
    EXPECT_EQ(rock->GetUseCount(), 1u);
    // A file that fails to load still gives its entry; the failure shows only in error.log. A name
    // that the scan did not find gives null instead.
    EXPECT_NE(GetGraphicResource("objects", "crate"), nullptr);
    EXPECT_NE(LogText("error.log").find("load graphic data (objects/crate) failed"),
              std::string::npos);
    EXPECT_EQ(GetGraphicResource("objects", "missing"), nullptr);
    data.ClearAll();
    RemoveTree("cast");
}
} // namespace
