/*
 * Checks how the recording device behaves when it is lost, reset and presented again. A test
 * forces the cooperative level or provokes a failing Reset, then compares what Present, Reset and
 * TestCooperativeLevel return. The way back is fixed: a lost device must first become ready for
 * reset, and then a Reset must succeed. A Reset that fails for held resources or bad parameters
 * leaves the device in the not-reset state, from which it can be tried again. Live object counts
 * show which references a reset or a release has dropped.
 */
#include "RecordingFixture.h"

#include <functional>
#include <string>

using namespace platform;
using namespace platform::test;

using LostDevice = RecordingTest;

TEST_F(LostDevice, LostDeviceRefusesPresentAndResetUntilItCanBeReset)
{
    RecordingDevice* d = Device();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(d->PresentCount(), 1u);

    d->SetCooperativeLevel(D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS pp = WindowedParameters(window);
    // Resetting is too early while the device is still lost. The refusal must neither count as a
    // reset nor change the state.
    EXPECT_EQ(device->Reset(&pp), D3DERR_DEVICELOST);
    EXPECT_EQ(d->ResetCount(), 0u);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);

    d->SetCooperativeLevel(D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Present answers device lost in this state too. TestCooperativeLevel is what tells a caller
    // that Reset may now be tried.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(d->ResetCount(), 1u);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Two of the four Present calls succeeded, and refused ones are not counted.
    EXPECT_EQ(d->PresentCount(), 2u);
}

// Each kind of resource is held alone through one failing and one succeeding Reset, so a failure
// names the kind that caused it.
TEST_F(LostDevice, ResetFailsWhileDefaultPoolResourcesAreHeld)
{
    ASSERT_NE(Device(), nullptr);
    D3DPRESENT_PARAMETERS chainParameters = WindowedParameters(FakeWindow(0x300));
    const struct
    {
        const char* what;
        // Makes the resource when its row is reached and passes the reference to the loop.
        // Creating them all in advance would let one row's resource block the reset of another.
        std::function<IUnknown*()> make;
    } table[] = {
        {"render-target texture",
         [&]
         {
             IDirect3DTexture9* t = nullptr;
             device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                   D3DPOOL_DEFAULT, &t);
             return static_cast<IUnknown*>(t);
         }},
        {"dynamic vertex buffer",
         [&]
         {
             IDirect3DVertexBuffer9* b = nullptr;
             device->CreateVertexBuffer(2048, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                        D3DPOOL_DEFAULT, &b);
             return static_cast<IUnknown*>(b);
         }},
        {"depth surface",
         [&]
         {
             IDirect3DSurface9* s = nullptr;
             device->CreateDepthStencilSurface(64, 64, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, true,
                                               &s);
             return static_cast<IUnknown*>(s);
         }},
        {"additional swap chain",
         [&]
         {
             IDirect3DSwapChain9* c = nullptr;
             // A copy, because creating a swap chain can write the sizes it chose back into the
             // parameters.
             D3DPRESENT_PARAMETERS pp = chainParameters;
             device->CreateAdditionalSwapChain(&pp, &c);
             return static_cast<IUnknown*>(c);
         }},
        {"back buffer",
         [&]
         {
             IDirect3DSurface9* s = nullptr;
             // This creates nothing. It adds a reference to the device's own back buffer, which is
             // enough to block a reset.
             device->GetRenderTarget(0, &s);
             return static_cast<IUnknown*>(s);
         }},
        {"automatic depth buffer",
         [&]
         {
             IDirect3DSurface9* s = nullptr;
             device->GetDepthStencilSurface(&s);
             return static_cast<IUnknown*>(s);
         }},
    };
    for (const auto& row : table)
    {
        IUnknown* held = row.make();
        // The makers ignore the result of the creating call, so a failed creation shows up here as
        // a null pointer.
        ASSERT_NE(held, nullptr) << row.what;
        D3DPRESENT_PARAMETERS pp = WindowedParameters(window);
        EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL) << row.what;
        EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET) << row.what;
        held->Release();
        // The same call that failed a moment ago, with the release as the sole difference between
        // them.
        EXPECT_EQ(device->Reset(&pp), D3D_OK) << row.what;
        EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK) << row.what;
    }

    // Managed and system-memory resources survive a reset, with their contents.
    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed),
              D3D_OK);
    // Written straight into the recorded level, so the check after the reset does not depend on
    // locking.
    static_cast<RecordingTexture*>(managed)->Level(0)->Bytes()[0] = 0x5A;
    D3DPRESENT_PARAMETERS pp = WindowedParameters(window);
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(static_cast<RecordingTexture*>(managed)->Level(0)->Bytes()[0], 0x5A);
    managed->Release();
}

TEST_F(LostDevice, ResetDropsBindingsAndStatesAndMakesNewBackBuffers)
{
    RecordingDevice* d = Device();
    ASSERT_NE(d, nullptr);
    // The name is copied as a string because the old buffer is gone after the reset, and a new one
    // might reuse its address.
    const std::string oldBack = AsRecordingObject(d->RenderTarget(0))->Name();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    texture->Release(); // only the device holds it now
    ASSERT_EQ(driver.LiveObjectCount("Texture"), 1u);
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, 1), D3D_OK);
    // Left open on purpose: the reset must end the scene without an EndScene.
    ASSERT_EQ(device->BeginScene(), D3D_OK);

    D3DPRESENT_PARAMETERS pp = WindowedParameters(window);
    pp.BackBufferWidth = 200;
    pp.BackBufferHeight = 100;
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(driver.LiveObjectCount("Texture"), 0u);
    EXPECT_EQ(d->Texture(0), nullptr);
    // An empty value means that the state has not been set since the reset, which differs from a
    // state set to its default.
    EXPECT_FALSE(d->RenderState(D3DRS_LIGHTING).has_value());
    EXPECT_FALSE(d->InScene());
    EXPECT_NE(AsRecordingObject(d->RenderTarget(0))->Name(), oldBack);
    EXPECT_EQ(AsRecordingSurface(d->RenderTarget(0))->Desc().Width, 200u);
    EXPECT_EQ(d->Viewport().Width, 200u);
    EXPECT_EQ(d->Viewport().Height, 100u);
    EXPECT_EQ(d->PresentParameters().BackBufferWidth, 200u);
}

TEST_F(LostDevice, FailedResetKeepsTheOldBackBufferAndCanBeRetried)
{
    RecordingDevice* d = Device();
    ASSERT_NE(d, nullptr);
    // Pointers can be compared here, since a failed reset must leave this very object in place.
    IDirect3DSurface9* back = d->RenderTarget(0);

    D3DPRESENT_PARAMETERS bad = FullScreenParameters(window, 1600, 1200, 60); // no such mode
    EXPECT_EQ(device->Reset(&bad), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(d->RenderTarget(0), back);

    // The last argument limits the failure to one call, so the retry with the same parameters goes
    // through.
    driver.FailCall("Reset", D3DERR_DRIVERINTERNALERROR, 1);
    D3DPRESENT_PARAMETERS pp = WindowedParameters(window);
    EXPECT_EQ(device->Reset(&pp), D3DERR_DRIVERINTERNALERROR);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    // Three resets were tried after the refused mode was added in, and the single success is what
    // counts.
    EXPECT_EQ(d->ResetCount(), 1u);
}

TEST_F(LostDevice, SwapChainsPresentUntilTheDeviceIsLost)
{
    RecordingDevice* d = Device();
    ASSERT_NE(d, nullptr);
    D3DPRESENT_PARAMETERS pp = WindowedParameters(FakeWindow(0x400));
    pp.BackBufferWidth = pp.BackBufferHeight = 0;
    // Set before the chain is created, because a size of 0 x 0 is taken from the window's client
    // area. The chosen 300 is written back into the parameters.
    driver.SetWindowClientSize(FakeWindow(0x400), 300, 150);
    IDirect3DSwapChain9* chain = nullptr;
    ASSERT_EQ(device->CreateAdditionalSwapChain(&pp, &chain), D3D_OK);
    EXPECT_EQ(pp.BackBufferWidth, 300u);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    EXPECT_EQ(AsRecordingSurface(back)->Desc().Height, 150u);
    // Starts non-null so that the check below proves the failing call cleared it. Index 1 is
    // refused because the chain has a single back buffer, at index 0.
    IDirect3DSurface9* none = back;
    EXPECT_EQ(chain->GetBackBuffer(1, D3DBACKBUFFER_TYPE_MONO, &none), D3DERR_INVALIDCALL);
    EXPECT_EQ(none, nullptr);

    EXPECT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);
    d->SetCooperativeLevel(D3DERR_DEVICELOST);
    EXPECT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3DERR_DEVICELOST);
    EXPECT_EQ(static_cast<RecordingSwapChain*>(chain)->PresentCount(), 1u);
    // The remaining reference is the one taken by GetBackBuffer, as back buffer and chain share a
    // count. Two chains are then alive, this one and the device's own, until the buffer is
    // released.
    EXPECT_EQ(chain->Release(), 1u);
    // A held back buffer keeps its swap chain alive.
    EXPECT_EQ(driver.LiveObjectCount("SwapChain"), 2u);
    EXPECT_EQ(back->Release(), 0u);
    EXPECT_EQ(driver.LiveObjectCount("SwapChain"), 1u);
}
