// The bloom pass: the "postprocess" settings with their write-back, the blur taps for both
// target sides, release and re-initialisation, and on the headless OpenGL device a bright
// square that gains a measured glow, a chain that goes on without one of its shaders and the
// stage dumps written once.
#include "game/graphics/PostProcess.h"
#include "game/graphics/tests/GraphicsTestSupport.h"

#include "game/data/ConfigObject.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/CShaderSystemImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/ShaderHelper.h"
#include "game/world/GameObject.h"

#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiRenderedTexture.h"
#include "engine/system/EngineMessageBox.h"
#include "platform/d3d9/OpenGLDevice.h"
#include "platform/d3d9/RecordingDevice.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
using namespace graphicstest;
namespace fs = std::filesystem;

// These types stand in the same init folder as the item, which UseSettings registers both for
// objects and for data types.
constexpr char kTypes[] = "contrast=float\r\nbrightness=float\r\nluminance=float\r\n"
                          "threshold=float\r\ncoloroffset=float\r\n";

// The "postprocess" item with the given lines (null: no item at all) in a store of its own.
void UseSettings(const char* lines)
{
    // Without this a postprocess.ini from an earlier call would survive a call with null, which
    // writes no item of its own.
    RemoveTree("ppdata");
    WriteFile("ppdata/init/datatypes.ini", kTypes);
    if (lines)
        WriteFile("ppdata/init/postprocess.ini", lines);
    // The store is global, so a fresh one drops what an earlier test read or wrote back. Both
    // directories are named before Init reads them.
    DATA() = ObjectDefinitionStore(WorkFolder() + "/ppdata");
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    // A failed ASSERT leaves only this helper: the calling test goes on with the failure recorded.
    ASSERT_TRUE(DATA().Init());
}

// Settings and resources of the pass on a recording device, where no pixels are checked. SetUp
// loads no item, so each test calls UseSettings before it reads settings or makes a pass.
class PostProcessSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The values are global and the tests change them through ReadSettings and SetHighQuality,
        // so they are kept here and put back in TearDown.
        saved = GetPostProcessValues();
        driver.Install();
        NiProperty::CreateDefaultProperties();
        NiDX9Initialize();
        NiDX9Renderer::CreationArguments k = RecordingRendererArguments();
        // Width and height differ from each other and from the blur sides 128 and 512, so a
        // mixed-up size shows in the checks.
        k.m_uiWidth = 320;
        k.m_uiHeight = 200;
        renderer = NiDX9Renderer::Create(k);
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override
    {
        // The pass goes while its renderer still exists. The system itself is a member and lives
        // on until after the library is shut down.
        system.DeletePostProcess();
        renderer = nullptr;
        NiDX9Shutdown();
        NiProperty::ReleaseDefaultProperties();
        DATA() = ObjectDefinitionStore(WorkFolder());
        RemoveTree("ppdata");
        GetPostProcessValues() = saved;
        // The switch sets the flag and the size reported by GetTextureSize together, so the
        // restored quality goes through it as well.
        PostProcess::SetHighQuality(saved.highQuality);
    }

    PostProcessValues saved;
    // Declared before the renderer, and therefore destroyed after it.
    platform::RecordingDriver driver;
    NiDX9RendererPtr renderer;
    GraphicSystemImpl system;
};

TEST_F(PostProcessSettings, WithoutTheItemNoPassIsKeptAndApplyingDoesNothing)
{
    UseSettings(nullptr);
    PostProcess pass;
    EXPECT_FALSE(pass.ReadSettings());
    EXPECT_FALSE(pass.Initialize());
    EXPECT_FALSE(system.CreatePostProcess());
    EXPECT_EQ(system.GetPostProcess(), nullptr);
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetRenderer(renderer);
    system.ApplyPostProcess(camera); // nothing to do, nothing to crash
    // Reading the settings must not create the item when there is none: the write-back only
    // completes an existing one.
    EXPECT_FALSE(ConfigObject::ItemExists("postprocess", "."));
}

TEST_F(PostProcessSettings, MissingKeysTakeTheirDefaultsAndAreWrittenIntoTheItem)
{
    UseSettings("contrast=2.5\r\n");
    PostProcess pass;
    ASSERT_TRUE(pass.ReadSettings());
    // ReadSettings fills the global values, not members of the pass.
    const PostProcessValues& values = GetPostProcessValues();
    EXPECT_FLOAT_EQ(values.contrast, 2.5f);
    // The fallbacks for missing keys are not the initial values of the struct: brightness becomes
    // 0.38 here, while a fresh PostProcessValues holds 0.09.
    EXPECT_FLOAT_EQ(values.brightness, 0.38f);
    EXPECT_FLOAT_EQ(values.luminance, 11.41f);
    EXPECT_FLOAT_EQ(values.threshold, 0.3f);
    EXPECT_FLOAT_EQ(values.colorOffset, 0.41f);

    // Looked up anew in the store, so the keys found here were written into the item and not just
    // into the values.
    ConfigObject config("postprocess", ".");
    ASSERT_NE(config.GetObject(), nullptr);
    for (const char* key : {"contrast", "brightness", "luminance", "threshold", "coloroffset"})
        EXPECT_TRUE(config.GetObject()->HasVariableByName(key)) << key;
    bool ok = false;
    // The fallback passed is 0, so 11.41 can come only from the item.
    EXPECT_FLOAT_EQ(config.GetValue<float>("luminance", ok, 0.0f), 11.41f);
    EXPECT_TRUE(ok);
}

TEST_F(PostProcessSettings, TapsFollowTheSideAndAReleasedPassIsMadeAgain)
{
    UseSettings("contrast=1\r\nbrightness=0\r\nluminance=1\r\nthreshold=0\r\ncoloroffset=0\r\n");
    // Set before the pass is made, because the side is taken over at initialisation.
    PostProcess::SetHighQuality(false);
    ASSERT_TRUE(system.CreatePostProcess());
    PostProcess& pass = *system.GetPostProcess();
    ASSERT_TRUE(pass.IsInitialized());
    EXPECT_EQ(pass.GetSide(), 128u);
    ASSERT_NE(pass.GetTargetA(), nullptr);
    EXPECT_EQ(pass.GetTargetA()->GetWidth(), 128u);
    ASSERT_NE(pass.GetFullScreenTexture(), nullptr);
    EXPECT_EQ(pass.GetFullScreenTexture()->GetWidth(), 320u);
    EXPECT_EQ(pass.GetFullScreenTexture()->GetHeight(), 200u);
    // Tap k lies k - 6 texels from the centre, in texture coordinates: tap 0 at -6 / 128 =
    // -0.046875 and tap 12 at the same distance on the other side.
    EXPECT_FLOAT_EQ(pass.GetPixelOffsets()[0], -6.0f / 128.0f);
    EXPECT_FLOAT_EQ(pass.GetPixelOffsets()[12], 6.0f / 128.0f);
    // The weights follow a Gaussian with a deviation of 2 texels: 1 / (2 x sqrt(2 pi)) = 0.1994711
    // in the centre. Six texels out the factor is exp(-36 / 8) = exp(-4.5), which gives about
    // 0.0022.
    EXPECT_NEAR(pass.GetPixelWeights()[6], 0.1994711f, 1e-7f);
    EXPECT_NEAR(pass.GetPixelWeights()[0], 0.1994711f * std::exp(-4.5f), 1e-7f);
    EXPECT_NEAR(pass.GetPixelWeights()[12], 0.0022f, 0.0001f);

    // A device reset lets everything go and makes it again.
    system.OnPostProcessDeviceReset(true);
    // The system keeps the pass object and only empties it, so the reference taken above stays
    // valid through both halves of the reset.
    EXPECT_FALSE(pass.IsInitialized());
    EXPECT_EQ(pass.GetTargetA(), nullptr);
    EXPECT_EQ(pass.GetFullQuad(), nullptr);
    // Between the two halves the pass is released, and applying it has to return before it uses
    // the camera, which is null here.
    system.ApplyPostProcess(nullptr);
    system.OnPostProcessDeviceReset(false);
    EXPECT_TRUE(pass.IsInitialized());
    EXPECT_NE(pass.GetTargetB(), nullptr);

    // High quality: 512 texels a side after the pass is made again.
    PostProcess::SetHighQuality(true);
    pass.Release();
    ASSERT_TRUE(pass.Initialize());
    EXPECT_EQ(pass.GetTargetB()->GetWidth(), 512u);
    // Tap 7 is one texel right of the centre, so the offsets were computed again for the new side.
    EXPECT_FLOAT_EQ(pass.GetPixelOffsets()[7], 1.0f / 512.0f);
    // Unknown kinds and a missing quad draw nothing.
    EXPECT_FALSE(pass.RenderPass(4, pass.GetSmallQuad(), false, ""));
    // Both bad kinds come with a valid quad and the missing quad with a valid kind, so each
    // refusal has a single cause.
    EXPECT_FALSE(pass.RenderPass(-1, pass.GetSmallQuad(), false, ""));
    EXPECT_FALSE(pass.RenderPass(PostProcess::PASS_BLURX, nullptr, false, ""));
}

TEST(PostProcessTaps, TheThirteenTapsOfBothEdgesAndNothingWithoutATable)
{
    // A fresh struct and not the global values, which other tests may have filled from an item.
    const PostProcessValues defaults;
    EXPECT_FLOAT_EQ(defaults.contrast, 1.47f);
    EXPECT_FLOAT_EQ(defaults.brightness, 0.09f);
    EXPECT_FLOAT_EQ(defaults.luminance, 20.0f);
    EXPECT_FLOAT_EQ(defaults.threshold, 1.19f);
    EXPECT_FLOAT_EQ(defaults.colorOffset, 0.52f);
    EXPECT_FALSE(defaults.dumpStages);
    EXPECT_FALSE(defaults.highQuality);

    // |i|, weight, offset at 512, offset at 128.
    const float kTable[7][4] = {{0, 0.1994711f, 0.0f, 0.0f},
                                {1, 0.1760327f, 0.001953125f, 0.0078125f},
                                {2, 0.1209854f, 0.00390625f, 0.015625f},
                                {3, 0.0647588f, 0.005859375f, 0.0234375f},
                                {4, 0.02699548f, 0.0078125f, 0.03125f},
                                {5, 0.008764151f, 0.009765625f, 0.0390625f},
                                {6, 0.002215924f, 0.01171875f, 0.046875f}};
    for (const uint32_t edge : {512u, 128u})
    {
        std::array<float, 13> offsets{}, weights{};
        ASSERT_TRUE(PostProcess::ComputeBlurTaps(edge, edge, offsets.data(), weights.data(), 1.0f));
        float sum = 0.0f;
        for (const auto& row : kTable)
        {
            // Each row stands for the two taps at this distance from the centre, as the kernel is
            // symmetric.
            const int32_t i = int32_t(row[0]);
            const float offset = edge == 512 ? row[2] : row[3];
            for (const int32_t sign : {-1, 1})
            {
                // Row 3 checks taps 3 and 9. Row 0 checks tap 6 twice, first against -0.0, which
                // compares equal to 0.0.
                const size_t k = size_t(6 + sign * i);
                EXPECT_FLOAT_EQ(offsets[k], float(sign) * offset) << edge << " " << k;
                EXPECT_NEAR(weights[k], row[1], 5e-8f) << edge << " " << k;
            }
        }
        for (float w : weights)
            sum += w;
        // The weights are not scaled to a sum of 1: 0.1994711 + 2 x 0.3997525 = 0.99898, the rest
        // being the tails cut off beyond six texels.
        EXPECT_NEAR(sum, 0.99898f, 1e-5f);
        // Neither the second edge nor the multiplier enters.
        std::array<float, 13> otherOffsets{}, otherWeights{};
        ASSERT_TRUE(PostProcess::ComputeBlurTaps(edge, 7, otherOffsets.data(),
                                                 otherWeights.data(), 2.0f));
        // Compared exactly, without a tolerance: the ignored arguments must not change even the
        // last bit.
        EXPECT_EQ(otherOffsets, offsets);
        EXPECT_EQ(otherWeights, weights);
    }
    // A missing table: refused, the other one keeps what it held.
    std::array<float, 13> offsets{};
    // No offset or weight comes near 9, so even a partial write would be seen.
    offsets.fill(9.0f);
    EXPECT_FALSE(PostProcess::ComputeBlurTaps(512, 512, offsets.data(), nullptr, 1.0f));
    // The same array now takes the place of the weights, so the loop below covers both refusals.
    EXPECT_FALSE(PostProcess::ComputeBlurTaps(512, 512, nullptr, offsets.data(), 1.0f));
    for (float o : offsets)
        EXPECT_EQ(o, 9.0f);
}

TEST_F(PostProcessSettings, TheQualitySwitchTakesEffectAtTheNextInitialisation)
{
    UseSettings("contrast=1\r\nbrightness=0\r\nluminance=1\r\nthreshold=0\r\ncoloroffset=0\r\n");
    PostProcess::SetHighQuality(false);
    EXPECT_EQ(PostProcess::GetTextureSize(), 128u);
    PostProcess pass;
    ASSERT_TRUE(pass.Initialize());
    PostProcess::SetHighQuality(true);
    // The flag and the reported size change at once, while a pass already made is left alone.
    EXPECT_TRUE(GetPostProcessValues().highQuality);
    EXPECT_EQ(PostProcess::GetTextureSize(), 512u);
    // The targets made keep their edge until the pass is initialised again.
    EXPECT_EQ(pass.GetSide(), 128u);
    EXPECT_EQ(pass.GetTargetA()->GetWidth(), 128u);
    pass.Release();
    ASSERT_TRUE(pass.Initialize());
    EXPECT_EQ(pass.GetTargetA()->GetWidth(), 512u);
    // Setting the same quality twice is no toggle: the size stays at 512.
    PostProcess::SetHighQuality(true);
    EXPECT_EQ(PostProcess::GetTextureSize(), 512u);
    PostProcess::SetHighQuality(false);
    EXPECT_FALSE(GetPostProcessValues().highQuality);
    EXPECT_EQ(PostProcess::GetTextureSize(), 128u);
}

// ---- on the OpenGL device -------------------------------------------------------------------

constexpr uint32_t kSize = 128;
// The bright square: 16 x 16 pixels in the middle of the frame.
constexpr uint32_t kSquareFirst = 56, kSquareLast = 71;

// Renders the whole chain and reads the back buffer. Shaders are not compiled in SetUp, so a test
// can still change the copied shader file before it calls CompileShaders. The usual order is then
// CreatePostProcess, DrawFrame, ApplyPostProcess and Take.
class PostProcessOnOpenGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = GetPostProcessValues();
        // Starts from the initial values, so no dump request is carried over from another test.
        GetPostProcessValues() = PostProcessValues{};
        // The glow test expects an empty error log at its end, so entries of earlier tests have to
        // go.
        ClearLogs();
        oldBox = EngineMessageBox;
        EngineMessageBox = &graphicstest::SilentBox;
        // The tests work on copies, since one of them rewrites PostProcess.nsf; TearDown removes
        // the folder.
        CopyShippedShaders();
        std::ifstream in(TAMBER_SOURCE_DIR "/data/init/postprocess.ini", std::ios::binary);
        std::stringstream item;
        item << in.rdbuf();
        // The glow limits in these tests are measured with the project's own item, so a change to
        // its values can move them.
        UseSettings(item.str().c_str());

        driver.Install();
        renderer = graphicstest::CreateImmediateRenderer(kSize, kSize);
        ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
        camera = new NiCamera;
        camera->SetRenderer(renderer);
    }
    void TearDown() override
    {
        // Whatever was made on the device is let go before ShutDownRenderer. The message box is
        // put back after that, so messages during the shutdown still reach the silent one.
        system.DeletePostProcess();
        camera = nullptr;
        SHADERSYSTEM().ReleaseShaders();
        ShutDownRenderer(renderer);
        EngineMessageBox = oldBox;
        RemoveTree("shader");
        DATA() = ObjectDefinitionStore(WorkFolder());
        RemoveTree("ppdata");
        GetPostProcessValues() = saved;
        PostProcess::SetHighQuality(saved.highQuality);
    }

    void CompileShaders()
    {
        // The helper runs before the shader system, and the shader text has to be final by then: a
        // shader cut from the file is afterwards null in GetShader.
        ShaderHelper helper;
        ASSERT_TRUE(helper.Initialize(""));
        ASSERT_TRUE(SHADERSYSTEM().Initialize());
    }

    // A black frame with the white square, drawn and closed.
    void DrawFrame()
    {
        renderer->SetBackgroundColor(NiColor(0.0f, 0.0f, 0.0f));
        ASSERT_TRUE(renderer->ClearBuffer(nullptr, NiRenderer::CLEAR_BACKBUFFER |
                                                       NiRenderer::CLEAR_ZBUFFER));
        // ClearBuffer fills with the background colour, so the square is a second clear limited to
        // a rectangle and needs neither geometry nor a shader.
        renderer->SetBackgroundColor(NiColor(1.0f, 1.0f, 1.0f));
        // The last pixel is included, hence the + 1: 56 / 128 = 0.4375 to 72 / 128 = 0.5625.
        const float first = float(kSquareFirst) / kSize, end = float(kSquareLast + 1) / kSize;
        // The order is left, right, top, bottom with y pointing up, so the rows, counted from the
        // top, are subtracted from 1.
        const NiRect<float> square(first, end, 1.0f - first, 1.0f - end);
        ASSERT_TRUE(renderer->ClearBuffer(&square, NiRenderer::CLEAR_BACKBUFFER));
    }

    // Red of the back buffer's pixel, rows from the top.
    struct Shot
    {
        NiPixelDataPtr pixels;
        int Red(uint32_t x, uint32_t y) const
        {
            // Four bytes a pixel with red in the third: pixel (64, 64) of a 128 wide frame is byte
            // (64 x 128 + 64) x 4 + 2 = 33026.
            return pixels->GetPixels(0)[(size_t(y) * pixels->GetWidth(0) + x) * 4 + 2];
        }
    };
    Shot Take()
    {
        Shot shot{renderer->TakeScreenShot(nullptr)};
        // ASSERT cannot be used in a function that returns a value, so callers check the pixels
        // again before they read from them.
        EXPECT_NE(shot.pixels, nullptr);
        return shot;
    }

    PostProcessValues saved;
    platform::OpenGLDriver driver{platform::OpenGLPresentation::Headless};
    NiDX9RendererPtr renderer;
    NiPointer<NiCamera> camera;
    GraphicSystemImpl system;
    decltype(EngineMessageBox) oldBox = nullptr;
};

TEST_F(PostProcessOnOpenGL, ABrightSquareGainsAGlowThatFadesWithDistance)
{
    CompileShaders();
    // Checked up front because the chain also runs with a shader missing; the glow would then be
    // off with no hint of the cause.
    for (int32_t shader : {SHADER_BRIGHTPASSFILTER, SHADER_BLURX, SHADER_BLURY, SHADER_BLOOM})
        ASSERT_NE(SHADERSYSTEM().GetShader(shader), nullptr)
            << CShaderSystemImpl::GetShaderName(shader);
    ASSERT_TRUE(system.CreatePostProcess());

    DrawFrame();
    const Shot before = Take();
    ASSERT_NE(before.pixels, nullptr);
    ASSERT_EQ(before.Red(64, 64), 255);
    // Column 73 is black before the pass, so any light found there later was added by it.
    ASSERT_EQ(before.Red(kSquareLast + 2, 64), 0);

    system.ApplyPostProcess(camera);
    const Shot after = Take();
    ASSERT_NE(after.pixels, nullptr);
    EXPECT_EQ(after.Red(64, 64), 255);
    // Beside the square the frame is lit, less so the farther out, and the corner stays dark.
    const int near = after.Red(kSquareLast + 2, 64);
    const int farther = after.Red(kSquareLast + 6, 64);
    EXPECT_GT(near, 10);
    EXPECT_GT(near, farther);
    EXPECT_GT(after.Red(64, kSquareFirst - 2), 10); // above it too
    EXPECT_LE(after.Red(2, 2), 2);
    EXPECT_EQ(LogText("error.log"), "");
}

TEST_F(PostProcessOnOpenGL, AMissingBlurLeavesTheChainRunningWithTheTargetsAsTheyAre)
{
    // The shader file without its x blur.
    std::ifstream in("shader/PostProcess.nsf", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Closed before the same path is opened again for writing.
    in.close();
    std::string nsf = text.str();
    const size_t from = nsf.find("NSFShader BlurX");
    const size_t to = nsf.find("NSFShader BlurY");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // Cuts from the name of the x blur up to that of the y blur, which relies on BlurX standing
    // directly before BlurY in the file.
    nsf.erase(from, to - from);
    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // closed before the shaders are compiled.
    std::ofstream("shader/PostProcess.nsf", std::ios::binary) << nsf;
    CompileShaders();
    ASSERT_EQ(SHADERSYSTEM().GetShader(SHADER_BLURX), nullptr);
    // The y blur still loads, so the file stayed readable and just one stage is missing.
    ASSERT_NE(SHADERSYSTEM().GetShader(SHADER_BLURY), nullptr);
    ASSERT_TRUE(system.CreatePostProcess());
    EXPECT_FALSE(system.GetPostProcess()->RenderPass(
        PostProcess::PASS_BLURX, system.GetPostProcess()->GetSmallQuad(), false, ""));

    DrawFrame();
    system.ApplyPostProcess(camera);
    const Shot after = Take();
    ASSERT_NE(after.pixels, nullptr);
    // The glow still arrives, spread along y only: above the square more than beside it.
    const int above = after.Red(64, kSquareFirst - 3);
    const int beside = after.Red(kSquareLast + 3, 64);
    EXPECT_GT(above, 10);
    EXPECT_GT(above, beside + 5);
    EXPECT_EQ(after.Red(64, 64), 255);
}

TEST_F(PostProcessOnOpenGL, StageDumpsAreWrittenOnceWhenAsked)
{
    CompileShaders();
    ASSERT_TRUE(system.CreatePostProcess());
    const char* files[] = {"10_oldbackbuf.dds", "02_backbufcopy.dds", "03_brightpass.dds",
                           "04_blurx1.dds",     "05_blury1.dds",      "06_blurx2.dds",
                           "07_blury2.dds",     "08_blurfinal.dds",   "09_newbackbuf.dds"};
    // Leftovers of an aborted run would pass for new dumps. Removing a file that is not there is
    // no error.
    for (const char* file : files)
        fs::remove(file);

    GetPostProcessValues().dumpStages = true;
    DrawFrame();
    system.ApplyPostProcess(camera);
    // Applying the pass clears the request itself, which is what limits the dumps to one frame.
    EXPECT_FALSE(GetPostProcessValues().dumpStages);
    for (const char* file : files)
    {
        EXPECT_TRUE(fs::exists(file)) << file;
        // A DDS file begins with 128 bytes of magic number and header, so anything larger holds
        // pixel data. The condition keeps file_size from throwing on a file that is missing.
        EXPECT_GT(fs::exists(file) ? fs::file_size(file) : 0u, 128u) << file;
        // Removed so that the second frame, drawn without a new request, can be seen to write
        // none.
        fs::remove(file);
    }
    DrawFrame();
    system.ApplyPostProcess(camera);
    for (const char* file : files)
        EXPECT_FALSE(fs::exists(file)) << file;
}
} // namespace
