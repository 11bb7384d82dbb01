/*
 * Drives the renderer through frames, clears, device loss, resets, recreation, swap chains,
 * captures and surface copies, on a Direct3D 9 device whose calls are logged and can be told to
 * fail. Tests start from a newly created windowed renderer with an empty log; two of them replace
 * it with one built from other arguments. A check usually pairs the renderer's return value with
 * what reached the device: logged calls, counters, state or the pixels of the back buffer.
 * Surfaces may be replaced by a reset or a change of target, so the back buffer is looked up at
 * each use and not kept.
 */
#include "engine/dx9/NiDX9FormatDesc.h"
#include "engine/dx9/NiDX9OnscreenTarget.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiPixelData.h"

#include "DX9TestSupport.h"
#include "platform/d3d9/D3D9.h"

#include <cstring>
#include <string>

using namespace platform;
using dx9test::DX9Test;

namespace
{
class RendererFrames : public DX9Test
{
protected:
    // The base set-up runs first because the driver and the creation arguments come from it. The
    // log is emptied last, so that counts such as "no SetRenderTarget call" cover the test's own
    // calls and not those of device creation.
    void SetUp() override
    {
        DX9Test::SetUp();
        ASSERT_NE(Create(Windowed()), nullptr) << NiDX9Renderer::GetLastErrorString();
        driver.ClearLog();
    }

    // The 32-bit pixel of a surface.
    static uint32_t Pixel(IDirect3DSurface9* pkSurface, uint32_t x, uint32_t y)
    {
        // The offset is y rows of Pitch bytes plus four bytes per column: with a pitch of 2560,
        // pixel (160, 240) starts at 240 * 2560 + 640 = 615040. Nothing checks the range, so x and
        // y must lie inside a surface with 32-bit pixels. The memcpy reads the value without an
        // unaligned or aliased access.
        RecordingSurface* pkRecording = AsRecordingSurface(pkSurface);
        uint32_t ui;
        std::memcpy(&ui, pkRecording->Bytes().data() + y * pkRecording->Pitch() + x * 4, 4);
        return ui;
    }

    // Follows whichever target is the back buffer target at the moment, which after
    // UseSwapChainRenderTarget is a swap chain's. Fetch it again after a reset instead of keeping
    // the pointer.
    IDirect3DSurface9* BackBuffer() const
    {
        return renderer->GetBackBufferTarget()->GetColorSurface();
    }
};

// Handed to the callbacks as pvData. The calls are kept in order, so a test can check the sequence
// as well as the number, and bAnswer lets it make OnReset refuse.
struct Counter
{
    std::vector<std::string> kCalls;
    bool bAnswer = true;
};

// One function serves both sides of a reset; bBefore tells them apart. Returning false from the
// "before" call stops the reset.
bool OnReset(bool bBefore, void* pvData)
{
    auto* pkCounter = static_cast<Counter*>(pvData);
    pkCounter->kCalls.push_back(bBefore ? "before" : "after");
    return pkCounter->bAnswer;
}

bool OnLost(void* pvData)
{
    static_cast<Counter*>(pvData)->kCalls.push_back("lost");
    return true;
}
} // namespace

TEST_F(RendererFrames, FrameProtocol)
{
    // Ending a frame that was never begun is refused.
    EXPECT_FALSE(renderer->EndFrame());
    ASSERT_TRUE(renderer->BeginFrame());
    EXPECT_TRUE(Device()->InScene());
    EXPECT_TRUE(renderer->IsFrameOpen());

    // No target changes inside a frame.
    EXPECT_FALSE(renderer->SetRenderTarget(nullptr));
    EXPECT_FALSE(renderer->SetRenderTargetAt(0, nullptr));
    // The refusal must come before the device is reached: a false result alone would not show that
    // the target stayed bound.
    EXPECT_EQ(driver.CallCount("SetRenderTarget"), 0u);

    EXPECT_TRUE(renderer->EndFrame());
    EXPECT_FALSE(Device()->InScene());
    EXPECT_TRUE(renderer->DisplayFrame());
    EXPECT_EQ(Device()->PresentCount(), 1u);
    // The very call that was refused above now succeeds, so the open frame was the reason for the
    // refusal.
    EXPECT_TRUE(renderer->SetRenderTarget(nullptr));
}

TEST_F(RendererFrames, ClearBufferRectanglesAndFlags)
{
    renderer->SetBackgroundColor(NiColor(1.0f, 0.0f, 0.0f));
    // Rectangles are given as left, right, top, bottom in fractions of the target with y pointing
    // up, while the device wants pixels with y down. In the last case left 0.25 * 640 = 160, right
    // 0.75 * 640 = 480, top (1 - 0.5) * 480 = 240 and bottom (1 - 0.25) * 480 = 360.
    const struct
    {
        bool bWhole;
        NiRect<float> kRect;
        const char* pcRect;
    } kCases[] = {
        {true, {}, "[0 0 640 480]"},
        {false, {0.0f, 1.0f, 1.0f, 0.0f}, "[0 0 640 480]"},
        {false, {0.0f, 0.5f, 1.0f, 0.5f}, "[0 0 320 240]"},
        {false, {0.25f, 0.75f, 0.5f, 0.25f}, "[160 240 480 360]"},
    };
    for (const auto& k : kCases)
    {
        // Emptied per case, so that the single Clear line found below belongs to this rectangle.
        driver.ClearLog();
        ASSERT_TRUE(renderer->ClearBuffer(k.bWhole ? nullptr : &k.kRect, NiRenderer::CLEAR_ALL));
        const std::vector<std::string> kLines = driver.LogLines("Clear(");
        ASSERT_EQ(kLines.size(), 1u);
        // The leading 1 is the rectangle count. Even a clear without a rectangle reaches the
        // device with the full target spelled out.
        EXPECT_NE(kLines[0].find(std::string("1, ") + k.pcRect), std::string::npos) << kLines[0];
        EXPECT_NE(kLines[0].find("D3DCLEAR_STENCIL"), std::string::npos) << kLines[0];
    }
    // Fractions no pixel can have are held at the ends of the range, not overflowed.
    const NiRect<float> kHuge(-1e30f, 1e30f, 1e30f, -1e30f);
    // Converting a float such as 1e30 * 640 to an integer is undefined in C++, so the limit has to
    // be applied before the conversion. The background is still red here, which gives the pixels
    // outside the next clear their expected colour.
    EXPECT_TRUE(renderer->ClearBuffer(&kHuge, NiRenderer::CLEAR_BACKBUFFER));

    // A clear of the middle changes the middle only.
    renderer->SetBackgroundColor(NiColor(0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(renderer->ClearBuffer(&kCases[3].kRect, NiRenderer::CLEAR_ALL));
    // The right and bottom edges are exclusive. Columns 160 to 479 and rows 240 to 359 turn blue,
    // while column 159, column 480 and row 360 keep the red of the earlier clears.
    EXPECT_EQ(Pixel(BackBuffer(), 160, 240), 0xFF0000FFu);
    EXPECT_EQ(Pixel(BackBuffer(), 479, 359), 0xFF0000FFu);
    EXPECT_EQ(Pixel(BackBuffer(), 159, 240), 0xFFFF0000u);
    EXPECT_EQ(Pixel(BackBuffer(), 480, 359), 0xFFFF0000u);
    EXPECT_EQ(Pixel(BackBuffer(), 160, 360), 0xFFFF0000u);
    // A partial clear must leave the full viewport in place, both on the device and in the
    // renderer's own copy, or later drawing would be cut to the cleared part.
    const D3DVIEWPORT9 kViewport = Device()->Viewport();
    EXPECT_EQ(kViewport.Width, 640u);
    EXPECT_EQ(kViewport.Height, 480u);
    EXPECT_EQ(renderer->GetViewport().Width, 640u);
}

TEST_F(RendererFrames, ClearWithoutStencilClearsColourAndDepth)
{
    // Lets go of the renderer made in SetUp before another is created with different arguments.
    renderer = nullptr;
    NiDX9Renderer::CreationArguments k = Windowed();
    k.m_uiUseFlags = 0; // D24X8, no stencil
    ASSERT_NE(Create(k), nullptr);
    ASSERT_TRUE(renderer->ClearBuffer(nullptr, NiRenderer::CLEAR_ALL));
    const std::vector<std::string> kLines = driver.LogLines("Clear(");
    ASSERT_EQ(kLines.size(), 1u);
    EXPECT_NE(kLines[0].find("D3DCLEAR_TARGET"), std::string::npos);
    EXPECT_NE(kLines[0].find("D3DCLEAR_ZBUFFER"), std::string::npos);
    // CLEAR_ALL has to be narrowed to what the depth format holds: Direct3D 9 fails the whole
    // Clear when the stencil flag is passed for a depth buffer without stencil bits, so colour and
    // depth would stay uncleared too.
    EXPECT_EQ(kLines[0].find("D3DCLEAR_STENCIL"), std::string::npos) << kLines[0];
}

TEST_F(RendererFrames, ClearValuesAndSettings)
{
    renderer->SetBackgroundColor(NiColor(0.5f, 0.5f, 0.5f));
    NiColorA kColor;
    renderer->GetBackgroundColor(kColor);
    // The colour is kept as packed bytes and truncated on the way in: 0.5 * 255 = 127.5 becomes
    // 127, which reads back as 127/255 and not 0.5. A colour given without alpha gets alpha 1.
    EXPECT_FLOAT_EQ(kColor.r, 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(kColor.b, 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(kColor.a, 1.0f);
    renderer->SetBackgroundColorA(NiColorA(1.0f, 0.0f, 0.25f, 0.5f));
    // Alpha 0.5 gives 0x7F, red 1 gives 0xFF, green 0 gives 0x00, and blue 0.25 * 255 = 63.75 is
    // cut to 63, which is 0x3F.
    EXPECT_EQ(renderer->GetBackgroundColorARGB(), 0x7FFF003Fu);

    renderer->SetDepthClear(0.5f);
    renderer->SetStencilClear(3);
    renderer->ClearBuffer(nullptr, NiRenderer::CLEAR_ZBUFFER | NiRenderer::CLEAR_STENCIL);
    const std::vector<std::string> kLines = driver.LogLines("Clear(");
    ASSERT_EQ(kLines.size(), 1u);
    // The end of the logged call holds colour, depth and stencil value, in the argument order of
    // the device's Clear.
    EXPECT_NE(kLines[0].find("0x7FFF003F, 0.5, 3)"), std::string::npos) << kLines[0];

    // Zero is not accepted as it stands but raised to a small positive minimum.
    renderer->SetStateValue(0.0f);
    EXPECT_FLOAT_EQ(renderer->GetStateValue(), 0.00001f);
    renderer->SetMaxFogValue(0.5f);
    EXPECT_FLOAT_EQ(renderer->GetMaxFogValue(), 0.5f);
    EXPECT_TRUE(renderer->SetRenderStateFlag(true));
    EXPECT_TRUE(renderer->GetRenderStateFlag());
    // The flag is also passed on to the render state manager, where it appears as the left-right
    // swap.
    EXPECT_TRUE(renderer->GetRenderStateManager()->GetLeftRightSwap());
    // No w-buffer on this device.
    EXPECT_FALSE(renderer->SetGatedRenderStateFlag(true));
    // Switching the feature off succeeds even on a device that cannot switch it on.
    EXPECT_TRUE(renderer->SetGatedRenderStateFlag(false));
    EXPECT_TRUE(renderer->SetMipmapSkipLevel(2));
    EXPECT_EQ(renderer->GetMipmapSkipLevel(), 2u);
    renderer->SetMipmapSkipLevel(0);
    EXPECT_EQ(renderer->GetTargetDepthInfo(), 32u);
}

TEST_F(RendererFrames, LostDeviceProtocol)
{
    Counter kLost, kReset;
    EXPECT_EQ(renderer->AddDeviceLostCallback(&OnLost, &kLost), 0u);
    EXPECT_EQ(renderer->AddResetCallback(&OnReset, &kReset), 0u);
    // Registering the same function and data again is not merged with the first: it gets its own
    // index, and both entries are called during a reset.
    EXPECT_EQ(renderer->AddResetCallback(&OnReset, &kReset), 1u);

    Device()->SetCooperativeLevel(D3DERR_DEVICELOST);
    // Four calls in a row run into the same loss, yet the lost callback below is recorded once, so
    // the notification depends on the change to lost and not on each failing call.
    EXPECT_FALSE(renderer->BeginFrame());
    EXPECT_FALSE(renderer->BeginFrame());
    EXPECT_FALSE(renderer->ClearBuffer(nullptr, NiRenderer::CLEAR_ALL));
    EXPECT_FALSE(renderer->DisplayFrame());
    EXPECT_TRUE(renderer->IsDeviceLost());
    EXPECT_EQ(kLost.kCalls, (std::vector<std::string>{"lost"})); // once per loss
    // The loss is noticed before a scene is opened, so no BeginScene reaches the lost device.
    EXPECT_EQ(driver.CallCount("BeginScene"), 0u);

    // The device can be reset: the next frame start resets it.
    Device()->SetCooperativeLevel(D3DERR_DEVICENOTRESET);
    ASSERT_TRUE(renderer->BeginFrame());
    EXPECT_FALSE(renderer->IsDeviceLost());
    EXPECT_EQ(renderer->GetResetCounter(), 1u);
    EXPECT_EQ(Device()->ResetCount(), 1u);
    // Two registrations give two notifications on each side of the single reset, and both "before"
    // calls finish before the first "after".
    EXPECT_EQ(kReset.kCalls, (std::vector<std::string>{"before", "before", "after", "after"}));
    renderer->EndFrame();
    // The states were set again on the reset device.
    EXPECT_EQ(Device()->RenderState(D3DRS_CULLMODE), std::optional<uint32_t>(D3DCULL_CW));
    // Direct3D 9 requires the back buffer references to be released before Reset, so the target
    // must have fetched its surface again.
    EXPECT_NE(renderer->GetBackBufferTarget()->GetColorSurface(), nullptr);
}

TEST_F(RendererFrames, FailedResetIsTriedAgain)
{
    Counter kReset;
    renderer->AddResetCallback(&OnReset, &kReset);
    Device()->SetCooperativeLevel(D3DERR_DEVICENOTRESET);
    // The last argument limits the failure to one call, so the Reset of the second attempt goes
    // through.
    driver.FailCall("Reset", D3DERR_DEVICELOST, 1);
    EXPECT_FALSE(renderer->BeginFrame());
    EXPECT_TRUE(renderer->IsDeviceLost());
    // The device stays lost in the layer until it answers not-reset again.
    Device()->SetCooperativeLevel(D3DERR_DEVICENOTRESET);
    EXPECT_TRUE(renderer->BeginFrame());
    // Successful resets are what counts: one failed and one successful attempt leave the counter
    // at 1.
    EXPECT_EQ(renderer->GetResetCounter(), 1u);
    renderer->EndFrame();

    // A notification that refuses fails the reset before the device is touched.
    kReset.bAnswer = false;
    // Taken just before the refused attempt, because the device has already seen resets in this
    // test.
    const uint32_t uiResets = Device()->ResetCount();
    EXPECT_FALSE(renderer->ResetDevice());
    EXPECT_EQ(Device()->ResetCount(), uiResets);
}

TEST_F(RendererFrames, RecreateWithNewAndFailingParameters)
{
    EXPECT_EQ(renderer->RecreateWithSize(800, 600), NiDX9Renderer::RECREATE_OK);
    EXPECT_EQ(renderer->GetWidth(), 800u);
    // Looks at the surface as well as the stored width, since the two could disagree after a
    // recreation.
    EXPECT_EQ(AsRecordingSurface(BackBuffer())->Desc().Width, 800u);

    // The new mode fails at the device: the old one is back.
    driver.FailCall("Reset", D3DERR_INVALIDCALL, 1);
    // One Reset fails, namely the one with the new mode. The second Reset, with the old
    // parameters, succeeds, and that is what separates RECREATE_RESTORED from RECREATE_FAILED.
    EXPECT_EQ(
        renderer->Recreate(1024, 768, NiDX9Renderer::USE_FULLSCREEN, window, 3, 0, 1, 1, 0, 1, 60),
        NiDX9Renderer::RECREATE_RESTORED);
    EXPECT_EQ(renderer->GetWidth(), 800u);
    EXPECT_TRUE(renderer->GetBackBufferTarget()->GetPresentParameters().Windowed);

    // Parameters that cannot be built: nothing changes.
    EXPECT_EQ(
        renderer->Recreate(1280, 1024, NiDX9Renderer::USE_FULLSCREEN, window, 3, 0, 1, 1, 0, 1, 60),
        NiDX9Renderer::RECREATE_FAILED);
    // The stored parameters must keep describing the buffers that exist, so a failed build may not
    // leave 1280 in them.
    EXPECT_EQ(renderer->GetBackBufferTarget()->GetPresentParameters().BackBufferWidth, 800u);

    // Both resets fail.
    driver.FailCall("Reset", D3DERR_INVALIDCALL, 2);
    // Two failures use up both the new mode and the way back. The parameters still hold the last
    // working size of 800.
    EXPECT_EQ(renderer->RecreateWithSize(640, 480), NiDX9Renderer::RECREATE_FAILED);
    EXPECT_EQ(renderer->GetBackBufferTarget()->GetPresentParameters().BackBufferWidth, 800u);

    // Full screen with the closest rate.
    EXPECT_EQ(
        renderer->Recreate(1024, 768, NiDX9Renderer::USE_FULLSCREEN, window, 3, 0, 1, 1, 0, 1, 70),
        NiDX9Renderer::RECREATE_OK);
    // 70 Hz was asked for and the device was given 75. The success also shows that a renderer
    // whose last recreation failed can be recreated.
    EXPECT_EQ(Device()->PresentParameters().FullScreen_RefreshRateInHz, 75u);
    EXPECT_EQ(renderer->GetWidth(), 1024u);
}

TEST_F(RendererFrames, SwapChainTargets)
{
    const HWND kOther = dx9test::Window(0x200);
    driver.SetWindowClientSize(kOther, 320, 200);
    // A null window is answered with true but adds no swap chain: these three calls lead to one
    // CreateAdditionalSwapChain, and the repeated call for kOther reuses the existing target.
    EXPECT_TRUE(renderer->CreateSwapChainRenderTarget(0, nullptr, 0, 0, 0, 1, 0, 1, 0));
    ASSERT_TRUE(renderer->CreateSwapChainRenderTarget(0, kOther, 0, 0, 0, 1, 0, 1, 0));
    EXPECT_TRUE(renderer->CreateSwapChainRenderTarget(0, kOther, 0, 0, 0, 1, 0, 1, 0));
    EXPECT_EQ(driver.CallCount("CreateAdditionalSwapChain"), 1u);
    NiDX9OnscreenTarget* pkChain = renderer->GetSwapChainRenderTarget(kOther);
    ASSERT_NE(pkChain, nullptr);
    // The width comes from the client area of the window, set to 320 by 200 above.
    EXPECT_EQ(pkChain->GetWidth(), 320u);
    EXPECT_NE(pkChain->GetDepthSurface(), nullptr);

    // The result is not a bool: 0 means success and 1 means that the window has no target.
    EXPECT_EQ(renderer->UseSwapChainRenderTarget(dx9test::Window(0x300)), 1u);
    ASSERT_EQ(renderer->UseSwapChainRenderTarget(kOther), 0u);
    // The chain becomes the current target and the back buffer target at once, so the renderer's
    // size and DisplayFrame follow it too.
    EXPECT_EQ(renderer->GetCurrentRenderTarget(), pkChain);
    EXPECT_EQ(renderer->GetBackBufferTarget(), pkChain);
    EXPECT_EQ(renderer->GetWidth(), 320u);
    EXPECT_TRUE(renderer->DisplayFrame());
    EXPECT_EQ(driver.CallCount("SwapChain.Present"), 1u);

    // A reset drops and remakes the swap chain (the device refuses while it lives).
    ASSERT_TRUE(renderer->ResetDevice());
    // The second creation belongs to the reset. The target object survives it, so pkChain stays
    // valid while the surfaces behind it are replaced.
    EXPECT_EQ(driver.CallCount("CreateAdditionalSwapChain"), 2u);
    EXPECT_NE(pkChain->GetColorSurface(), nullptr);

    // The device window's target is no longer the back buffer and may go; the current one
    // may not.
    renderer->DestroySwapChainRenderTarget(kOther);
    // The destroy call has no result to check; the refusal shows in the target still being found.
    EXPECT_EQ(renderer->GetSwapChainRenderTarget(kOther), pkChain);
    // Moving back to the device window makes it the back buffer target again, after which the
    // other target can be destroyed.
    ASSERT_EQ(renderer->UseSwapChainRenderTarget(window), 0u);
    renderer->DestroySwapChainRenderTarget(kOther);
    EXPECT_EQ(renderer->GetSwapChainRenderTarget(kOther), nullptr);
}

TEST_F(RendererFrames, SwapChainWithoutDepthSurfaceStillDisplays)
{
    const HWND kOther = dx9test::Window(0x200);
    // Losing the depth surface does not fail the creation; the target is kept with a null depth
    // surface, which users of GetDepthSurface must expect.
    driver.FailCall("CreateDepthStencilSurface", D3DERR_OUTOFVIDEOMEMORY);
    ASSERT_TRUE(renderer->CreateSwapChainRenderTarget(0, kOther, 0, 0, 0, 1, 0, 1, 0));
    NiDX9OnscreenTarget* pkChain = renderer->GetSwapChainRenderTarget(kOther);
    EXPECT_EQ(pkChain->GetDepthSurface(), nullptr);
    EXPECT_TRUE(pkChain->Display());
}

TEST_F(RendererFrames, DestroyingTheCurrentSwapChainTargetReturnsToTheBackBuffer)
{
    const HWND kOther = dx9test::Window(0x200);
    ASSERT_TRUE(renderer->CreateSwapChainRenderTarget(0, kOther, 0, 0, 0, 1, 0, 1, 0));
    NiDX9RenderTarget* pkBackBuffer = renderer->GetBackBufferTarget();
    // Here the chain is only the current render target and not the back buffer target, so unlike
    // in SwapChainTargets it may be destroyed at once.
    ASSERT_TRUE(renderer->SetCurrentRenderTarget(renderer->GetSwapChainRenderTarget(kOther)));
    renderer->DestroySwapChainRenderTarget(kOther);
    EXPECT_EQ(renderer->GetCurrentRenderTarget(), pkBackBuffer);
    // The device's own slot 0 must be switched as well as the renderer's record, or it would keep
    // pointing at the destroyed chain's surface.
    EXPECT_EQ(Device()->RenderTarget(0), BackBuffer());
    EXPECT_TRUE(renderer->ClearBuffer(nullptr, NiRenderer::CLEAR_BACKBUFFER));
}

TEST_F(RendererFrames, CaptureBackBuffer)
{
    renderer = nullptr;
    NiDX9Renderer::CreationArguments k = Windowed();
    // Capturing needs a lockable back buffer, which the renderer made in SetUp does not have.
    k.m_uiMultisample = NiDX9Renderer::FBMULTISAMPLES_LOCKABLE;
    ASSERT_NE(Create(k), nullptr);
    renderer->SetBackgroundColor(NiColor(0.0f, 1.0f, 0.0f));
    // Left 0, right 0.5, top 1, bottom 0: columns 0 to 319 over the full height turn green.
    const NiRect<float> kLeftHalf(0.0f, 0.5f, 1.0f, 0.0f);
    renderer->ClearBuffer(&kLeftHalf, NiRenderer::CLEAR_BACKBUFFER);

    NiPixelDataPtr spImage = renderer->CaptureBackBuffer(nullptr);
    ASSERT_NE(spImage, nullptr);
    EXPECT_EQ(spImage->GetWidth(0), 640u);
    EXPECT_EQ(spImage->GetHeight(0), 480u);
    EXPECT_EQ(NiDX9Renderer::GetD3DFormat(spImage->GetPixelFormat()), D3DFMT_X8R8G8B8);
    ASSERT_EQ(spImage->GetSizeInBytes(0), 640u * 480u * 4u);

    // Right beyond the width: up to the last column.
    const NiRect<uint32_t> kEdge(318, 1000, 10, 11);
    // Capture rectangles are in pixels with inclusive ends. The right end 1000 is held at column
    // 639, giving 639 - 318 + 1 = 322 columns, and rows 10 to 11 give 2.
    spImage = renderer->CaptureBackBuffer(&kEdge);
    ASSERT_NE(spImage, nullptr);
    EXPECT_EQ(spImage->GetWidth(0), 322u);
    EXPECT_EQ(spImage->GetHeight(0), 2u);
    uint32_t auiRow[4];
    // The first four pixels of the image are columns 318 to 321, two on each side of the edge at
    // 320.
    std::memcpy(auiRow, spImage->GetPixels(0), sizeof auiRow);
    EXPECT_EQ(auiRow[0], 0xFF00FF00u);
    EXPECT_EQ(auiRow[1], 0xFF00FF00u);
    EXPECT_NE(auiRow[2], 0xFF00FF00u); // column 320 lies outside the cleared half

    // The left end equals the width, so no column is left to clamp to and the capture fails
    // instead of returning an empty image.
    const NiRect<uint32_t> kOutside(640, 700, 0, 10);
    EXPECT_EQ(renderer->CaptureBackBuffer(&kOutside), nullptr);
    const NiRect<uint32_t> kBelow(0, 10, 480, 500);
    EXPECT_EQ(renderer->CaptureBackBuffer(&kBelow), nullptr);
    // Reversed ends must be rejected before a size is worked out: the values are unsigned, and 10
    // - 20 would wrap to a huge width.
    const NiRect<uint32_t> kReversed(20, 10, 0, 10);
    EXPECT_EQ(renderer->CaptureBackBuffer(&kReversed), nullptr);
    const NiRect<uint32_t> kUpsideDown(0, 10, 20, 10);
    EXPECT_EQ(renderer->CaptureBackBuffer(&kUpsideDown), nullptr);
}

TEST_F(RendererFrames, CaptureNeedsALockableBackBuffer)
{
    EXPECT_EQ(renderer->CaptureBackBuffer(nullptr), nullptr);
    EXPECT_EQ(renderer->TakeScreenShot(nullptr), nullptr);
}

TEST_F(RendererFrames, CopyToRenderTargetIsCutToTheBackBuffer)
{
    IDirect3DSurface9* pkSource = nullptr;
    ASSERT_EQ(renderer->GetD3DDevice()->CreateOffscreenPlainSurface(64, 32, D3DFMT_X8R8G8B8,
                                                                    D3DPOOL_SYSTEMMEM, &pkSource),
              D3D_OK);
    RecordingSurface* pkRecording = AsRecordingSurface(pkSource);
    // Each pixel carries its own position, y in the green byte and x in the blue, so a copied
    // pixel tells where it came from.
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x)
        {
            const uint32_t uiValue = 0xFF000000u | (y << 8) | x;
            std::memcpy(pkRecording->Bytes().data() + y * pkRecording->Pitch() + x * 4, &uiValue,
                        4);
        }

    // Rectangle clamped to the source, then cut at the back buffer's right and bottom edges.
    const NiRect<uint32_t> kRect(10, 100, 4, 30);
    // The right end 100 is first held at the source width 64. From x 620 there is room for 20
    // columns and from y 470 for 10 rows, so the source part becomes 10 to 30 by 4 to 14, with
    // exclusive ends unlike those of a capture.
    renderer->CopyToRenderTarget(pkSource, 64, 32, &kRect, 620, 470);
    const std::vector<std::string> kLines = driver.LogLines("UpdateSurface");
    ASSERT_EQ(kLines.size(), 1u);
    EXPECT_NE(kLines[0].find("{10 4 30 14}, Surface"), std::string::npos) << kLines[0];
    EXPECT_EQ(Pixel(BackBuffer(), 620, 470), 0xFF00040Au);
    // The last copied pixel is source column 10 + 19 = 29 (0x1D) and row 4 + 9 = 13 (0x0D).
    EXPECT_EQ(Pixel(BackBuffer(), 639, 479), 0xFF000D1Du);

    // Nothing to copy: no device call.
    const NiRect<uint32_t> kEmpty(70, 80, 0, 10);
    // Three ways to have nothing to copy: a rectangle starting beyond the 64 source columns, a
    // destination just past the right edge, and no source at all. The log keeps the single line of
    // the real copy.
    renderer->CopyToRenderTarget(pkSource, 64, 32, &kEmpty, 0, 0);
    renderer->CopyToRenderTarget(pkSource, 64, 32, nullptr, 640, 0);
    renderer->CopyToRenderTarget(nullptr, 64, 32, nullptr, 0, 0);
    EXPECT_EQ(driver.LogLines("UpdateSurface").size(), 1u);
    pkSource->Release();
}
