/*
 * Tests how a renderer comes into being on a recording driver: which device, formats and present
 * parameters a set of creation arguments leads to, and which error text a failure leaves. A test
 * adjusts the described adapter or arms a failing call, creates the renderer, then compares the
 * driver's log, the device and the renderer's getters with fixed values. Renderer and driver are
 * shared through the fixture, so tests that create several renderers drop each one before the
 * next. Armed failures and changed capabilities stay in force within a test, which makes the order
 * of its blocks matter. Filter and address translation and library shutdown are covered at the
 * end.
 */
#include "engine/dx9/NiDX9FormatDesc.h"
#include "engine/dx9/NiDX9OnscreenTarget.h"
#include "engine/dx9/NiDX9SystemInfo.h"

#include "DX9TestSupport.h"

#include <string>

using namespace platform;
using dx9test::DX9Test;

namespace
{
class RendererCreation : public DX9Test
{
protected:
    // A failed creation: null and exactly this text.
    void ExpectFailure(const NiDX9Renderer::CreationArguments& k, const char* pcText)
    {
        EXPECT_EQ(Create(k), nullptr);
        EXPECT_STREQ(NiDX9Renderer::GetLastErrorString(), pcText);
    }

    // Leaves a known text behind.
    void MarkLastError()
    {
        // Adapter 5 does not exist here, which gives a text that no other failure in these tests
        // produces. A later check can then tell whether a failure wrote its own text or left this
        // one standing.
        NiDX9Renderer::CreationArguments k = Windowed();
        k.m_uiAdapter = 5;
        ExpectFailure(k, "Creation failed: Invalid Adapter");
    }

    // Reads through the renderer's back buffer target, so it needs a live renderer.
    const D3DPRESENT_PARAMETERS& Parameters() const
    {
        return renderer->GetBackBufferTarget()->GetPresentParameters();
    }
};
} // namespace

TEST_F(RendererCreation, WindowedDeviceWithChosenFormats)
{
    ASSERT_NE(Create(Windowed()), nullptr) << NiDX9Renderer::GetLastErrorString();
    EXPECT_EQ(NiRenderer::GetRenderer(), renderer);

    const std::vector<std::string> kCreate = driver.LogLines("CreateDevice");
    // A single CreateDevice call shows that the first kind tried, the pure device, was accepted
    // without any fallback.
    ASSERT_EQ(kCreate.size(), 1u);
    EXPECT_NE(kCreate[0].find("D3DDEVTYPE_HAL"), std::string::npos) << kCreate[0];
    EXPECT_EQ(Device()->BehaviorFlags(),
              D3DCREATE_PUREDEVICE | D3DCREATE_HARDWARE_VERTEXPROCESSING);

    // The window's size, the first windowed format and the closest format with stencil.
    const D3DPRESENT_PARAMETERS& kParams = Parameters();
    EXPECT_EQ(kParams.BackBufferWidth, 640u);
    EXPECT_EQ(kParams.BackBufferHeight, 480u);
    EXPECT_EQ(kParams.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(kParams.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_TRUE(kParams.EnableAutoDepthStencil);
    EXPECT_TRUE(kParams.Windowed);
    EXPECT_EQ(renderer->GetWidth(), 640u);
    EXPECT_EQ(renderer->GetHeight(), 480u);
    EXPECT_EQ(renderer->GetBitDepth(), 32u);
    EXPECT_EQ(renderer->GetCurrentRenderTarget(), renderer->GetBackBufferTarget());
    EXPECT_EQ(renderer->GetSwapChainRenderTarget(window), renderer->GetBackBufferTarget());

    // Always 0x6D; stencil (D24S8); four blend matrices.
    EXPECT_EQ(renderer->GetFlags(), 0x6Du | 0x80u | 0x200u);
    EXPECT_STREQ(renderer->GetDriverInfo(), "Recording Adapter (HAL-PURE HWVP)");
    EXPECT_FALSE(NiDX9Renderer::Get16BitDepth());
    EXPECT_EQ(NiDX9Renderer::GetMaxTextureStages(), 8u);
    EXPECT_EQ(NiDX9Renderer::GetMaxSamplers(), 16u); // pixel shader 2.0
    // This value depends on the projected-texture capability; SoftwareProcessingLimitsAndFlags
    // removes that capability and gets 2 instead.
    EXPECT_EQ(NiDX9Renderer::GetProjectedTextureFlags(), 0x103u);
    EXPECT_EQ(renderer->GetMaxSimultaneousRenderTargets(), 4u);

    const NiDX9Renderer::ShaderVersionWindow& kVersions = renderer->GetShaderVersionWindow();
    EXPECT_EQ(kVersions.m_uiMaxPixelShaderVersion, D3DPS_VERSION(2, 0));
    // 0xFFFF0000 is what D3DPS_VERSION(0, 0) gives, and 0xFFFE0000 is D3DVS_VERSION(0, 0), so the
    // lower bounds are version 0.0.
    EXPECT_EQ(kVersions.m_uiMinPixelShaderVersion, 0xFFFF0000u);
    EXPECT_EQ(kVersions.m_uiVertexShaderVersion, D3DVS_VERSION(2, 0));
    EXPECT_EQ(kVersions.m_uiMinVertexShaderVersion, 0xFFFE0000u);
    EXPECT_EQ(kVersions.m_uiUserVersion, 0xFFFE0000u);
    EXPECT_EQ(kVersions.m_uiPlatform, 2u);

    NiDX9Renderer::CreationArguments kBack;
    // The arguments can be read back from the renderer after creation, including the window and
    // the back buffer count.
    renderer->GetCreationArguments(kBack);
    EXPECT_EQ(kBack.m_uiUseFlags, NiDX9Renderer::USE_STENCIL);
    EXPECT_EQ(kBack.m_kFocusWindow, window);
    EXPECT_EQ(kBack.m_uiBackBufferCount, 1u);

    // Releasing the fixture's reference destroys the renderer, which must also clear the global
    // pointer.
    renderer = nullptr;
    EXPECT_EQ(NiRenderer::GetRenderer(), nullptr);
}

TEST_F(RendererCreation, FailureTexts)
{
    {
        NiDX9Renderer::CreationArguments k = Windowed();
        k.m_uiDeviceType = 7;
        ExpectFailure(k, "Creation failed: Invalid 3D device type");
    }
    // Puts a different text in place, so the full-screen failure that follows has to write its
    // own.
    MarkLastError();
    {
        // A 1280 x 1024 full-screen mode does not exist.
        ExpectFailure(FullScreen(1280, 1024, 60),
                      "Creation failed: Could not match desired fullscreen mode");
    }
    {
        // No frame-buffer format of 24 bits.
        NiDX9Renderer::CreationArguments k = FullScreen(800, 600, 60);
        k.m_uiFrameBufferFormat = 0;
        k.m_uiUseFlags |= NiDX9Renderer::USE_16BITBUFFERS;
        // This creation succeeds: with format 0 and the 16-bit flag, an 800 x 600 mode gets an
        // R5G6B5 back buffer.
        ASSERT_NE(Create(k), nullptr) << NiDX9Renderer::GetLastErrorString();
        EXPECT_EQ(Parameters().BackBufferFormat, D3DFMT_R5G6B5);
        renderer = nullptr;
    }
    {
        // Reference device kinds 5 and 6 both fail; 7 is no kind.
        Ref().FailCreation(RecordingVertexProcessing::Hardware, D3DERR_NOTAVAILABLE);
        Ref().FailCreation(RecordingVertexProcessing::Mixed, D3DERR_NOTAVAILABLE);
        // The log is emptied so that the count below covers only this creation.
        driver.ClearLog();
        NiDX9Renderer::CreationArguments k = Windowed();
        k.m_uiDeviceType = NiDX9Renderer::DEVDESC_REF_HWVERTEX;
        ExpectFailure(k, "Creation failed: Invalid 3D device type");
        // Two attempts, for kinds 5 and 6. Stepping on to 7 ends the search without a third
        // CreateDevice call and gives the invalid-type text.
        EXPECT_EQ(driver.LogLines("CreateDevice").size(), 2u);
    }
    {
        // Adds software processing to the hardware and mixed failures armed in the block before,
        // which are still in force.
        Ref().FailCreation(RecordingVertexProcessing::Software, D3DERR_NOTAVAILABLE);
        NiDX9Renderer::CreationArguments k = Windowed();
        // Asking for this kind directly ends in a text of its own, unlike the fallback chain
        // above.
        k.m_uiDeviceType = NiDX9Renderer::DEVDESC_REF;
        ExpectFailure(k, "Creation failed: Could not create reference device");
    }
}

TEST_F(RendererCreation, FailuresBeforeTheDevice)
{
    // Each case breaks one thing in an otherwise working driver and names the text expected for
    // it. Together they cover creation from loading the library to choosing texture formats.
    const struct
    {
        const char* pcName;
        // A plain function pointer, so the lambdas below can capture nothing and receive the
        // driver as their argument.
        void (*pfnBreak)(RecordingDriver&);
        const char* pcText;
    } kCases[] = {
        {"no library", [](RecordingDriver& d) { d.Description().libraryAvailable = false; },
         "Creation failed: Could not initialize DirectX9"},
        {"no Direct3D object",
         [](RecordingDriver& d) { d.Description().direct3DCreateFails = true; },
         "Creation failed: Could not initialize DirectX9"},
        {"no HAL", [](RecordingDriver& d) { d.Description().adapters[0].hal.available = false; },
         "Creation failed: Invalid 3D device type"},
        {"no windowed frame buffer",
         [](RecordingDriver& d) { d.Description().adapters[0].hal.deviceTypes.clear(); },
         "Creation failed: Could not find desired framebuffer format"},
        {"no depth format",
         [](RecordingDriver& d)
         {
             // All three depth formats go, so that no other one can be chosen as the closest
             // match.
             for (D3DFORMAT f : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8})
                 d.Description().adapters[0].hal.RemoveFormat(f);
         },
         "Creation failed: Could not find desired depth/stencil format"},
        {"single texture",
         [](RecordingDriver& d) { d.Description().adapters[0].hal.caps.MaxTextureBlendStages = 1; },
         "Creation failed: Device does not support single-pass multi-texture"},
        {"no texture format",
         [](RecordingDriver& d)
         {
             // Only the entries for textures are erased. The same formats stay usable for the
             // display and the back buffer, so creation gets past those steps and fails at the
             // texture tables.
             for (D3DFORMAT f : {D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, D3DFMT_A1R5G5B5,
                                 D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8})
                 std::erase_if(d.Description().adapters[0].hal.formats,
                               [f](const RecordingFormatSupport& s)
                               { return s.format == f && s.resourceType == D3DRTYPE_TEXTURE; });
         },
         "Creation failed: No usable texture format"},
    };
    for (const auto& k : kCases)
    {
        // A fresh driver for each case keeps one breakage from reaching the next. It takes the
        // place of the fixture's driver until the loop ends.
        RecordingDriver kDriver;
        kDriver.Install();
        k.pfnBreak(kDriver);
        EXPECT_EQ(NiDX9Renderer::Create(Windowed()), nullptr) << k.pcName;
        EXPECT_STREQ(NiDX9Renderer::GetLastErrorString(), k.pcText) << k.pcName;
        // Comes before the count because a Direct3D object can outlive a renderer; the check wants
        // nothing at all left alive on this driver.
        Redescribe();
        EXPECT_EQ(kDriver.LiveObjectCount(), 0u) << k.pcName;
    }
    // The drivers of the loop are gone by now, so the fixture's own must be put back. The loop
    // uses EXPECT and not ASSERT, so a failing case does not skip this line.
    driver.Install();
}

TEST_F(RendererCreation, DeviceFailuresAfterCreation)
{
    // The renderer's own GetDeviceCaps after the adapter description was made.
    ASSERT_NE(NiDX9Renderer::GetDirect3DInfo(), nullptr);
    // Armed only now, since the description also needs the caps; armed earlier, the failure would
    // strike there and not in the renderer's own query.
    driver.FailCall("GetDeviceCaps", D3DERR_INVALIDCALL);
    ExpectFailure(Windowed(), "Creation failed: Could not query device caps");
    // Without this the next creation would stop at the caps again and not reach GetRenderTarget.
    driver.ClearFailures();

    // No back buffer: a clean failure instead of a crash.
    driver.FailCall("GetRenderTarget", D3DERR_NOTFOUND);
    ExpectFailure(Windowed(), "Creation failed: Could not get back buffer");
    driver.ClearFailures();
    // The device already existed when its back buffer could not be fetched, so the failed creation
    // has to release it.
    EXPECT_EQ(driver.LiveObjectCount("Device"), 0u);
}

TEST_F(RendererCreation, HardwareKindsFallBackInOrder)
{
    Hal().FailCreation(RecordingVertexProcessing::Pure, D3DERR_NOTAVAILABLE);
    ASSERT_NE(Create(Windowed()), nullptr);
    // The pure device is refused and the plain hardware one accepted, which makes two calls. The
    // driver text loses its PURE part to match.
    EXPECT_EQ(driver.LogLines("CreateDevice").size(), 2u);
    EXPECT_EQ(Device()->BehaviorFlags(), D3DCREATE_HARDWARE_VERTEXPROCESSING);
    EXPECT_STREQ(renderer->GetDriverInfo(), "Recording Adapter (HAL- HWVP)");
    renderer = nullptr;

    // Kind 1 fails, then 2, then 3: null, and the earlier text stays.
    Hal().FailCreation(RecordingVertexProcessing::Hardware, D3DERR_NOTAVAILABLE);
    Hal().FailCreation(RecordingVertexProcessing::Mixed, D3DERR_NOTAVAILABLE);
    Hal().FailCreation(RecordingVertexProcessing::Software, D3DERR_NOTAVAILABLE);
    // Must come before ClearLog and after the renderer is gone: it leaves the text that the
    // failure below is expected not to touch.
    MarkLastError();
    driver.ClearLog();
    NiDX9Renderer::CreationArguments k = Windowed();
    // Starting at this kind skips the pure device, so three attempts are expected and not four.
    k.m_uiDeviceType = NiDX9Renderer::DEVDESC_HAL_HWVERTEX;
    k.m_uiUseFlags |= NiDX9Renderer::USE_MULTITHREADED | NiDX9Renderer::USE_FPU_PRESERVE;
    ExpectFailure(k, "Creation failed: Invalid Adapter");
    const std::vector<std::string> kCreate = driver.LogLines("CreateDevice");
    ASSERT_EQ(kCreate.size(), 3u);
    EXPECT_NE(kCreate[0].find("HARDWARE_VERTEXPROCESSING"), std::string::npos) << kCreate[0];
    EXPECT_NE(kCreate[1].find("MIXED_VERTEXPROCESSING"), std::string::npos) << kCreate[1];
    EXPECT_NE(kCreate[2].find("SOFTWARE_VERTEXPROCESSING"), std::string::npos) << kCreate[2];
    // The extra flags have to be passed on at every step of the fallback, not just on the first
    // attempt.
    for (const std::string& kLine : kCreate)
    {
        EXPECT_NE(kLine.find("MULTITHREADED"), std::string::npos) << kLine;
        EXPECT_NE(kLine.find("FPU_PRESERVE"), std::string::npos) << kLine;
    }
}

TEST_F(RendererCreation, BackBufferCountIsRetriedAsTheDeviceWritesItBack)
{
    Hal().maxBackBufferCount = 2;
    NiDX9Renderer::CreationArguments k = Windowed();
    k.m_uiBackBufferCount = 3;
    ASSERT_NE(Create(k), nullptr) << NiDX9Renderer::GetLastErrorString();
    // The first call asks for 3 back buffers and fails, with the count in the parameters lowered
    // to 2. The second call uses that count and succeeds.
    EXPECT_EQ(driver.LogLines("CreateDevice").size(), 2u);
    EXPECT_EQ(Parameters().BackBufferCount, 2u);
}

TEST_F(RendererCreation, PresentParameters)
{
    // Each row holds creation arguments and the present parameters they must lead to. The lambdas
    // are called on the spot to adjust a few fields; they capture because Windowed and FullScreen
    // come from the fixture.
    const struct
    {
        const char* pcName;
        NiDX9Renderer::CreationArguments kArgs;
        uint32_t uiBackBuffers, uiRefresh, uiInterval;
        D3DMULTISAMPLE_TYPE eMultisample;
        uint32_t uiQuality, uiFlags;
        D3DSWAPEFFECT eSwap;
    } kCases[] = {
        {"count 0",
         [&]
         {
             // A count of 0 is raised to 1.
             auto k = Windowed();
             k.m_uiBackBufferCount = 0;
             return k;
         }(),
         1, 0, D3DPRESENT_INTERVAL_IMMEDIATE, D3DMULTISAMPLE_NONE, 0, 0, D3DSWAPEFFECT_DISCARD},
        {"count 5",
         [&]
         {
             // A count of 5 is cut to 3, the most back buffers Direct3D 9 allows for an ordinary
             // device.
             auto k = Windowed();
             k.m_uiBackBufferCount = 5;
             return k;
         }(),
         3, 0, D3DPRESENT_INTERVAL_IMMEDIATE, D3DMULTISAMPLE_NONE, 0, 0, D3DSWAPEFFECT_DISCARD},
        {"windowed ignores rate and interval",
         [&]
         {
             // In a window the rate of 75 becomes 0 and the interval of two becomes immediate.
             auto k = Windowed();
             k.m_uiRefreshRate = 75;
             k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_TWO;
             return k;
         }(),
         1, 0, D3DPRESENT_INTERVAL_IMMEDIATE, D3DMULTISAMPLE_NONE, 0, 0, D3DSWAPEFFECT_DISCARD},
        {"full screen closest rate", FullScreen(800, 600, 70), 1, 75, D3DPRESENT_INTERVAL_ONE,
         D3DMULTISAMPLE_NONE, 0, 0, D3DSWAPEFFECT_DISCARD},
        {"full screen interval two",
         [&]
         {
             // A refresh rate of 0 is passed on as 0. Full screen keeps both the requested
             // interval and the flip swap effect.
             auto k = FullScreen(1024, 768, 0);
             k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_TWO;
             k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_FLIP;
             return k;
         }(),
         1, 0, D3DPRESENT_INTERVAL_TWO, D3DMULTISAMPLE_NONE, 0, 0, D3DSWAPEFFECT_FLIP},
        {"quality 10 of 4 levels",
         [&]
         {
             // Four levels are numbered 0 to 3, so quality 10 is cut to 3. The requested copy
             // becomes discard, because Direct3D 9 allows multisampling only with that swap
             // effect.
             auto k = Windowed();
             k.m_uiMultisample = NiDX9Renderer::FBMULTISAMPLES_NONMASKABLE | 10;
             k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_COPY;
             return k;
         }(),
         1, 0, D3DPRESENT_INTERVAL_IMMEDIATE, D3DMULTISAMPLE_NONMASKABLE, 3, 0,
         D3DSWAPEFFECT_DISCARD},
        {"lockable",
         [&]
         {
             // Lockable turns into a present flag and not a sample count. With no multisampling
             // the copy swap effect is kept.
             auto k = Windowed();
             k.m_uiMultisample = NiDX9Renderer::FBMULTISAMPLES_LOCKABLE;
             k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_COPY;
             return k;
         }(),
         1, 0, D3DPRESENT_INTERVAL_IMMEDIATE, D3DMULTISAMPLE_NONE, 0,
         D3DPRESENTFLAG_LOCKABLE_BACKBUFFER, D3DSWAPEFFECT_COPY},
        {"unsupported sample count",
         [&]
         {
             // Eight samples are not offered here, so creation goes on without multisampling
             // instead of failing.
             auto k = Windowed();
             k.m_uiMultisample = 8;
             return k;
         }(),
         1, 0, D3DPRESENT_INTERVAL_IMMEDIATE, D3DMULTISAMPLE_NONE, 0, 0, D3DSWAPEFFECT_DISCARD},
    };
    for (const auto& k : kCases)
    {
        ASSERT_NE(Create(k.kArgs), nullptr)
            << k.pcName << ": " << NiDX9Renderer::GetLastErrorString();
        // Taken from the device, so the values compared are those the device holds after creation.
        const D3DPRESENT_PARAMETERS& kParams = Device()->PresentParameters();
        EXPECT_EQ(kParams.BackBufferCount, k.uiBackBuffers) << k.pcName;
        EXPECT_EQ(kParams.FullScreen_RefreshRateInHz, k.uiRefresh) << k.pcName;
        EXPECT_EQ(kParams.PresentationInterval, k.uiInterval) << k.pcName;
        EXPECT_EQ(kParams.MultiSampleType, k.eMultisample) << k.pcName;
        EXPECT_EQ(kParams.MultiSampleQuality, k.uiQuality) << k.pcName;
        EXPECT_EQ(kParams.Flags, k.uiFlags) << k.pcName;
        EXPECT_EQ(kParams.SwapEffect, k.eSwap) << k.pcName;
        renderer = nullptr;
    }

    // An interval the device does not offer becomes one.
    Hal().caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    // The capabilities were changed after earlier creations in this test, so the adapter has to be
    // described again.
    Redescribe();
    auto k = FullScreen(1024, 768, 60);
    k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_FOUR;
    ASSERT_NE(Create(k), nullptr) << NiDX9Renderer::GetLastErrorString();
    EXPECT_EQ(Device()->PresentParameters().PresentationInterval, D3DPRESENT_INTERVAL_ONE);
    // Multisampled: one simultaneous render target.
    renderer = nullptr;
    k = Windowed();
    k.m_uiMultisample = 2;
    ASSERT_NE(Create(k), nullptr);
    // Without multisampling the same windowed setup reports 4.
    EXPECT_EQ(renderer->GetMaxSimultaneousRenderTargets(), 1u);
}

TEST_F(RendererCreation, TextureFormatTables)
{
    ASSERT_NE(Create(Windowed()), nullptr);
    // The table has a gap: slots 0 to 5 and 8 to 13 are filled, while 6 and 7 give null. A filled
    // slot must hold a format that reports the same index as its position.
    for (uint32_t uiIndex : {0u, 1u, 2u, 3u, 4u, 5u, 8u, 9u, 10u, 11u, 12u, 13u})
    {
        const NiDX9FormatDesc* pkFormat =
            renderer->GetTextureFormat(NiDX9Renderer::TEXTURE_TABLE, uiIndex);
        ASSERT_NE(pkFormat, nullptr) << uiIndex;
        EXPECT_EQ(pkFormat->GetFormatIndex(), uiIndex);
    }
    for (uint32_t uiIndex : {6u, 7u})
        EXPECT_EQ(renderer->GetTextureFormat(NiDX9Renderer::TEXTURE_TABLE, uiIndex), nullptr);
    EXPECT_EQ(renderer->GetTextureFormat(NiDX9Renderer::TEXTURE_TABLE, 1)->GetD3DFormat(),
              D3DFMT_R5G6B5);
    EXPECT_EQ(renderer->GetTextureFormat(NiDX9Renderer::TEXTURE_TABLE, 13)->GetD3DFormat(),
              D3DFMT_X8L8V8U8);
    EXPECT_EQ(renderer->GetTextureFormat(NiDX9Renderer::TEXTURE_TABLE, 5)->GetAlphaMask(),
              0xFF000000u);
    // Render targets take only the colour formats.
    EXPECT_EQ(renderer->GetTextureFormat(NiDX9Renderer::RENDERTARGET_TABLE, 8), nullptr);
    EXPECT_NE(renderer->GetTextureFormat(NiDX9Renderer::RENDERTARGET_CUBE_TABLE, 4), nullptr);

    // The loop runs over every table, so a new table before TABLE_COUNT is held to the same
    // default of 1.
    for (uint32_t uiTable = 0; uiTable < NiDX9Renderer::TABLE_COUNT; ++uiTable)
        EXPECT_EQ(renderer->GetDefaultTextureFormat(uiTable), 1u) << uiTable;
    EXPECT_EQ(renderer->GetDefaultRenderTargetFormat(), 5u); // the last colour format
    EXPECT_EQ(renderer->GetRenderTargetDepthFormat(2), D3DFMT_D24S8);
    // Index 8, which had no render-target format above, has no depth format either.
    EXPECT_EQ(renderer->GetRenderTargetDepthFormat(8), D3DFMT_UNKNOWN);
    renderer = nullptr;

    // Without 16-bit textures the default is the 32-bit one.
    for (D3DFORMAT f : {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5})
        std::erase_if(Hal().formats, [f](const RecordingFormatSupport& s)
                      { return s.format == f && s.resourceType == D3DRTYPE_TEXTURE; });
    // Formats 0 and 1 of the 2D table cannot be used now, which leaves 2 as the default. Only
    // entries for plain textures were erased, so the cube table still answers 1.
    ASSERT_NE(Create(Windowed()), nullptr);
    EXPECT_EQ(renderer->GetDefaultTextureFormat(NiDX9Renderer::TEXTURE_TABLE), 2u);
    EXPECT_EQ(renderer->GetDefaultTextureFormat(NiDX9Renderer::CUBE_TABLE), 1u);
}

TEST_F(RendererCreation, SixteenBitDepthPrefersTheWBuffer)
{
    Hal().caps.RasterCaps |= D3DPRASTERCAPS_WBUFFER;
    NiDX9Renderer::CreationArguments k = Windowed();
    // Assigned and not added with |=, so the stencil flag that Windowed sets is dropped.
    k.m_uiUseFlags = NiDX9Renderer::USE_16BITBUFFERS;
    ASSERT_NE(Create(k), nullptr);
    EXPECT_EQ(Parameters().AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_TRUE(NiDX9Renderer::Get16BitDepth());
    EXPECT_EQ(renderer->GetFlags(), 0x6Du | 0x100u | 0x200u); // no stencil, w-buffer
    // The state is optional: had the renderer not set it, the empty value would differ from
    // D3DZB_USEW and fail the check.
    EXPECT_EQ(Device()->RenderState(D3DRS_ZENABLE), std::optional<uint32_t>(D3DZB_USEW));
    EXPECT_TRUE(renderer->SetUseWBuffer(true));
}

TEST_F(RendererCreation, SoftwareProcessingLimitsAndFlags)
{
    // The device is limited in four ways before it is created, and the checks below follow those
    // limits into the renderer's counts and flags.
    Hal().caps.MaxVertexBlendMatrices = 2;
    Hal().caps.TextureCaps |= D3DPTEXTURECAPS_SQUAREONLY;
    Hal().caps.TextureCaps &= ~D3DPTEXTURECAPS_PROJECTED;
    Hal().caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
    NiDX9Renderer::CreationArguments k = Windowed();
    k.m_uiDeviceType = NiDX9Renderer::DEVDESC_HAL_MIXEDVERTEX;
    ASSERT_NE(Create(k), nullptr);
    EXPECT_TRUE(renderer->GetMixedVertexProcessing());
    EXPECT_TRUE(renderer->GetSWVertexProcessing());
    EXPECT_EQ(renderer->GetMaxVertexBlendMatrices(), 2u); // mixed: the device's count
    // 0x200 is absent because the device has only 2 blend matrices, not 4.
    EXPECT_EQ(renderer->GetFlags(), 0x6Du | 0x80u | 0x02u);
    // Pixel shader 1.4 gives 8 samplers, where version 2.0 gives 16.
    EXPECT_EQ(NiDX9Renderer::GetMaxSamplers(), 8u);
    EXPECT_EQ(NiDX9Renderer::GetProjectedTextureFlags(), 2u);
    renderer = nullptr;

    k.m_uiDeviceType = NiDX9Renderer::DEVDESC_HAL_SWVERTEX;
    // Only the device kind differs from the creation above. The device still reports 2 matrices,
    // but software processing does not go by that count, so 0x200 is set again.
    ASSERT_NE(Create(k), nullptr);
    EXPECT_EQ(renderer->GetMaxVertexBlendMatrices(), 4u); // software: always 4
    EXPECT_EQ(renderer->GetFlags() & 0x200u, 0x200u);
    EXPECT_STREQ(renderer->GetDriverInfo(), "Recording Adapter (HAL- SWVP)");
}

TEST_F(RendererCreation, SamplerTranslation)
{
    // One row for each mode, with the magnification, minification and mip filters in Direct3D's
    // own values: 0 is none, 1 point and 2 linear. Mode 5, {2, 2, 1}, is linear filtering with
    // point sampling between mip levels.
    const uint32_t kFilters[6][3] = {{1, 1, 0}, {2, 2, 0}, {2, 2, 2},
                                     {1, 1, 1}, {1, 1, 2}, {2, 2, 1}};
    for (uint32_t uiMode = 0; uiMode < 6; ++uiMode)
    {
        // 9 appears nowhere in the table, so an output that was not written shows up as a
        // mismatch.
        uint32_t uiMag = 9, uiMin = 9, uiMip = 9;
        ASSERT_TRUE(NiDX9Renderer::GetD3DFilters(uiMode, uiMag, uiMin, uiMip));
        EXPECT_EQ((std::vector<uint32_t>{uiMag, uiMin, uiMip}),
                  (std::vector<uint32_t>(kFilters[uiMode], kFilters[uiMode] + 3)));
    }
    // U and V for each mode, where 1 is wrap and 3 is clamp: mode 1 clamps U and wraps V.
    const uint32_t kAddress[4][2] = {{3, 3}, {3, 1}, {1, 3}, {1, 1}};
    for (uint32_t uiMode = 0; uiMode < 4; ++uiMode)
    {
        uint32_t uiU = 9, uiV = 9;
        ASSERT_TRUE(NiDX9Renderer::GetD3DAddressModes(uiMode, uiU, uiV));
        EXPECT_EQ(uiU, kAddress[uiMode][0]);
        EXPECT_EQ(uiV, kAddress[uiMode][1]);
    }
    uint32_t a, b, c;
    // 6 and 4 are the first values past the valid modes. Only the false result counts; the outputs
    // have no initial value and are not read.
    EXPECT_FALSE(NiDX9Renderer::GetD3DFilters(6, a, b, c));
    EXPECT_FALSE(NiDX9Renderer::GetD3DAddressModes(4, a, b));
}

TEST_F(RendererCreation, LibraryStartAndShutdown)
{
    EXPECT_TRUE(IsNiDX9Initialized());
    EXPECT_EQ(NiDX9SystemInfo::GetDisplayFormats(),
              (std::vector<D3DFORMAT>{D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}));
    EXPECT_TRUE(NiDX9Renderer::IsDirect3DAvailable());
    ASSERT_NE(Create(Windowed()), nullptr);
    renderer = nullptr;
    // The driver library stays loaded after the last renderer is gone; only the shutdown below
    // unloads it.
    EXPECT_TRUE(driver.IsLoaded());
    NiDX9Shutdown();
    EXPECT_FALSE(IsNiDX9Initialized());
    EXPECT_FALSE(driver.IsLoaded());
    // Shutdown also empties the cached list of display formats and leaves no driver object alive.
    EXPECT_TRUE(NiDX9SystemInfo::GetDisplayFormats().empty());
    EXPECT_EQ(driver.LiveObjectCount(), 0u);
    // Starts the library again, so the test ends in the initialized state it found.
    NiDX9Initialize();
}
