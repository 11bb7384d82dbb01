/*
 * Makes devices from varied flags and present parameters and checks which are accepted, which
 * error comes back and what is written into the parameters. The driver's description states what
 * the pretend adapter supports, and tests change it before making a device to provoke a refusal.
 * MakeDevice leaves its outcome in the fixture's device and parameters members, and a refusal is
 * expected to leave device null even if an earlier device existed. Further tests cover loading and
 * freeing the runtime and failures injected by call name.
 */
#include "RecordingFixture.h"

using namespace platform;
using namespace platform::test;

using DeviceCreation = RecordingTest;

// Makes one kind of vertex processing fail per row, then tries a set of flags against it. Pure and
// plain hardware are separate kinds, so a failure of one leaves the other working even though both
// carry the hardware flag.
TEST_F(DeviceCreation, EachVertexProcessingKindCanBeMadeToFail)
{
    const struct
    {
        RecordingVertexProcessing failing;
        uint32_t flags;
        HRESULT expected;
    } table[] = {
        {RecordingVertexProcessing::Hardware, D3DCREATE_HARDWARE_VERTEXPROCESSING,
         D3DERR_NOTAVAILABLE},
        {RecordingVertexProcessing::Hardware,
         D3DCREATE_PUREDEVICE | D3DCREATE_HARDWARE_VERTEXPROCESSING, D3D_OK},
        {RecordingVertexProcessing::Hardware, D3DCREATE_MIXED_VERTEXPROCESSING, D3D_OK},
        {RecordingVertexProcessing::Pure,
         D3DCREATE_PUREDEVICE | D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DERR_NOTAVAILABLE},
        {RecordingVertexProcessing::Pure, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3D_OK},
        {RecordingVertexProcessing::Mixed, D3DCREATE_MIXED_VERTEXPROCESSING, D3DERR_NOTAVAILABLE},
        {RecordingVertexProcessing::Software, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         D3DERR_NOTAVAILABLE},
        {RecordingVertexProcessing::Software,
         D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED | D3DCREATE_FPU_PRESERVE,
         D3DERR_NOTAVAILABLE},
    };
    for (const auto& row : table)
    {
        RecordingDeviceTypeDesc& hal = driver.Description().adapters[0].hal;
        // All four results are put back first, or the kind that failed in the row before would go
        // on failing in this one.
        hal.createResult[0] = hal.createResult[1] = hal.createResult[2] = hal.createResult[3] =
            D3D_OK;
        hal.FailCreation(row.failing, D3DERR_NOTAVAILABLE);
        EXPECT_EQ(MakeDevice(WindowedParameters(window), row.flags), row.expected)
            << "flags " << row.flags;
        // The row before ended with a working reference device, so this also shows that a failed
        // attempt does not leave the old one behind.
        EXPECT_EQ(device != nullptr, row.expected == D3D_OK);
        // The reference device is described apart from the hardware one.
        EXPECT_EQ(MakeDevice(WindowedParameters(window), row.flags, D3DDEVTYPE_REF), D3D_OK);
        EXPECT_EQ(AsRecordingDevice(device)->DeviceType(), D3DDEVTYPE_REF);
    }
}

TEST_F(DeviceCreation, BehaviourFlagsMustNameOneVertexProcessingKind)
{
    // The first two name no kind at all and the third names two. The pure flag is only an addition
    // to hardware processing, so it is refused with the other kinds.
    const uint32_t invalid[] = {
        0,
        D3DCREATE_MULTITHREADED,
        D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING,
        D3DCREATE_PUREDEVICE | D3DCREATE_SOFTWARE_VERTEXPROCESSING,
        D3DCREATE_PUREDEVICE | D3DCREATE_MIXED_VERTEXPROCESSING,
    };
    for (uint32_t flags : invalid)
    {
        EXPECT_EQ(MakeDevice(WindowedParameters(window), flags), D3DERR_INVALIDCALL) << flags;
        EXPECT_EQ(device, nullptr);
    }
    // Two different errors: a software device type is an invalid call here, while a reference
    // device marked as absent is reported as not available.
    EXPECT_EQ(
        MakeDevice(WindowedParameters(window), D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DDEVTYPE_SW),
        D3DERR_INVALIDCALL);
    driver.Description().adapters[0].ref.available = false;
    EXPECT_EQ(
        MakeDevice(WindowedParameters(window), D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DDEVTYPE_REF),
        D3DERR_NOTAVAILABLE);
}

TEST_F(DeviceCreation, BackBufferCountIsWrittenBackAsTheDeviceTakesIt)
{
    D3DPRESENT_PARAMETERS pp = WindowedParameters(window);
    pp.BackBufferCount = 5;
    // MakeDevice works on the fixture's parameters, so pp still asks for 5 while the lowered count
    // is found in parameters.
    EXPECT_EQ(MakeDevice(pp), D3DERR_INVALIDCALL);
    EXPECT_EQ(parameters.BackBufferCount, 3u); // lowered to the maximum: the caller may retry
    // Retries with the corrected parameters themselves; going through MakeDevice with pp would ask
    // for 5 again.
    EXPECT_EQ(Direct3D()->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                       D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device),
              D3D_OK);
    // Buffers count from 0, so index 2 is the third and last of the three.
    EXPECT_NE(AsRecordingDevice(device)->ImplicitSwapChain()->BackBuffer(2), nullptr);

    // Zero is taken to mean one back buffer and is written back as 1.
    pp.BackBufferCount = 0;
    EXPECT_EQ(MakeDevice(pp), D3D_OK);
    EXPECT_EQ(parameters.BackBufferCount, 1u);
}

TEST_F(DeviceCreation, WindowedDeviceTakesTheWindowSizeAndTheDesktopFormat)
{
    // The size is set before the device is made, because creation reads the client area and fills
    // it into the parameters.
    driver.SetWindowClientSize(window, 320, 200);
    D3DPRESENT_PARAMETERS pp = WindowedParameters(window);
    // An unknown format asks for the desktop's, which the call writes back as X8R8G8B8.
    pp.BackBufferFormat = D3DFMT_UNKNOWN;
    ASSERT_EQ(MakeDevice(pp), D3D_OK);
    EXPECT_EQ(parameters.BackBufferWidth, 320u);
    EXPECT_EQ(parameters.BackBufferHeight, 200u);
    EXPECT_EQ(parameters.BackBufferFormat, D3DFMT_X8R8G8B8);

    RecordingDevice* d = AsRecordingDevice(device);
    // Render target 0 of a new device is its back buffer, so the size and format settled above
    // must show up in it.
    RecordingSurface* back = AsRecordingSurface(d->RenderTarget(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Desc().Width, 320u);
    EXPECT_EQ(back->Desc().Usage, uint32_t(D3DUSAGE_RENDERTARGET));
    EXPECT_EQ(back->Desc().Pool, D3DPOOL_DEFAULT);
    RecordingSurface* depth = AsRecordingSurface(d->DepthStencil());
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->Desc().Format, D3DFMT_D24S8);
    // The viewport starts out covering the whole back buffer.
    EXPECT_EQ(d->Viewport().Width, 320u);
    EXPECT_EQ(d->Viewport().Height, 200u);

    // Without a device window the focus window is used.
    driver.SetWindowClientSize(FakeWindow(0x200), 100, 50);
    pp = WindowedParameters(nullptr);
    // The fixture's window member is what MakeDevice passes as focus window, so changing it here
    // moves the fallback to the 100 by 50 window.
    window = FakeWindow(0x200);
    ASSERT_EQ(MakeDevice(pp), D3D_OK);
    EXPECT_EQ(parameters.BackBufferWidth, 100u);
    window = nullptr;
    // With neither a device window nor a focus window there is nothing to present to.
    EXPECT_EQ(MakeDevice(pp), D3DERR_INVALIDCALL);
}

TEST_F(DeviceCreation, PresentParametersAreChecked)
{
    const D3DPRESENT_PARAMETERS windowed = WindowedParameters(window);
    // Copies the accepted windowed parameters and applies one change to the copy, so that a
    // refused row can be blamed on the setting it names.
    const auto with = [&](auto change)
    {
        D3DPRESENT_PARAMETERS pp = windowed;
        change(pp);
        return pp;
    };
    // Rows come from a working set of parameters, windowed or full screen, and depart from it in
    // the point the text names. Accepted rows stand next to refused ones to mark where the limit
    // lies.
    const struct
    {
        const char* what;
        D3DPRESENT_PARAMETERS pp;
        HRESULT expected;
    } table[] = {
        {"windowed refresh rate", with([](auto& p) { p.FullScreen_RefreshRateInHz = 60; }),
         D3DERR_INVALIDCALL},
        {"windowed 16-bit back buffer on a 32-bit desktop",
         with([](auto& p) { p.BackBufferFormat = D3DFMT_R5G6B5; }), D3DERR_NOTAVAILABLE},
        {"full screen mode", FullScreenParameters(window, 800, 600, 75), D3D_OK},
        {"full screen default refresh", FullScreenParameters(window, 1024, 768, 0), D3D_OK},
        {"full screen 16-bit",
         with(
             [](auto& p)
             {
                 // Replaces the whole copy with full-screen parameters; the window is read from
                 // the old contents before the assignment overwrites them.
                 p = FullScreenParameters(p.hDeviceWindow, 640, 480, 60);
                 p.BackBufferFormat = D3DFMT_R5G6B5;
             }),
         D3D_OK},
        {"full screen refresh not listed", FullScreenParameters(window, 800, 600, 70),
         D3DERR_INVALIDCALL},
        {"full screen size not listed", FullScreenParameters(window, 1280, 1024, 60),
         D3DERR_INVALIDCALL},
        {"unsupported depth format", with([](auto& p) { p.AutoDepthStencilFormat = D3DFMT_D32; }),
         D3DERR_INVALIDCALL},
        {"colour format as depth",
         with([](auto& p) { p.AutoDepthStencilFormat = D3DFMT_X8R8G8B8; }), D3DERR_INVALIDCALL},
        {"no depth buffer wanted",
         with(
             [](auto& p)
             {
                 // The same D32 is refused above; with the automatic depth buffer turned off its
                 // format is not looked at.
                 p.EnableAutoDepthStencil = false;
                 p.AutoDepthStencilFormat = D3DFMT_D32;
             }),
         D3D_OK},
        {"multisample quality in range",
         with(
             [](auto& p)
             {
                 // Quality levels count from 0: 3 is accepted and 4 refused below, so the device
                 // offers four.
                 p.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
                 p.MultiSampleQuality = 3;
             }),
         D3D_OK},
        {"multisample quality out of range",
         with(
             [](auto& p)
             {
                 p.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
                 p.MultiSampleQuality = 4;
             }),
         D3DERR_INVALIDCALL},
        {"multisample without discard",
         with(
             [](auto& p)
             {
                 // Multisampling works only with the discard swap effect, so flip turns an
                 // otherwise valid sample type into an invalid call.
                 p.MultiSampleType = D3DMULTISAMPLE_2_SAMPLES;
                 p.SwapEffect = D3DSWAPEFFECT_FLIP;
             }),
         D3DERR_INVALIDCALL},
        {"multisampled lockable back buffer",
         with(
             [](auto& p)
             {
                 // A multisampled back buffer cannot be locked, so the flag and the sample type
                 // exclude each other.
                 p.MultiSampleType = D3DMULTISAMPLE_2_SAMPLES;
                 p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
             }),
         D3DERR_INVALIDCALL},
        {"quality without multisampling", with([](auto& p) { p.MultiSampleQuality = 1; }),
         D3DERR_INVALIDCALL},
        {"windowed interval two",
         with([](auto& p) { p.PresentationInterval = D3DPRESENT_INTERVAL_TWO; }),
         D3DERR_INVALIDCALL},
    };
    for (const auto& row : table)
    {
        EXPECT_EQ(MakeDevice(row.pp), row.expected) << row.what;
        EXPECT_EQ(device != nullptr, row.expected == D3D_OK) << row.what;
    }

    // Full-screen intervals must be among the device's.
    driver.Description().adapters[0].hal.caps.PresentationIntervals &= ~D3DPRESENT_INTERVAL_TWO;
    // The mode itself is accepted at other times; only the interval bit just taken out of the caps
    // makes this call fail.
    D3DPRESENT_PARAMETERS pp = FullScreenParameters(window, 800, 600, 60);
    pp.PresentationInterval = D3DPRESENT_INTERVAL_TWO;
    EXPECT_EQ(MakeDevice(pp), D3DERR_INVALIDCALL);
    // A depth format the device refuses together with this back buffer.
    driver.Description().adapters[0].hal.depthStencilMismatches.push_back(
        {D3DFMT_X8R8G8B8, D3DFMT_D24S8});
    // Each format alone is still supported. These parameters were accepted by the table's base, so
    // the refusal comes from the pair added above.
    EXPECT_EQ(MakeDevice(windowed), D3DERR_INVALIDCALL);
}

TEST_F(DeviceCreation, DeviceAnswersWithWhatItWasMadeFrom)
{
    // Changed before the device is made, so that its caps can be seen to come from the adapter's
    // description instead of fixed values.
    driver.Description().adapters[0].hal.caps.MaxVertexBlendMatrices = 2;
    RecordingDevice* d = Device(D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_MULTITHREADED);
    ASSERT_NE(d, nullptr);
    D3DCAPS9 caps{};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.MaxVertexBlendMatrices, 2u);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(d->BehaviorFlags(), D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_MULTITHREADED);
    // A mixed device starts with hardware processing and has to be switched to software.
    EXPECT_FALSE(d->SoftwareVertexProcessing());
    EXPECT_EQ(driver.LastDevice(), d);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
}

TEST_F(DeviceCreation, LoadingTheRuntimeCanFail)
{
    // Starts from an unloaded runtime. The call leaves no line in the log, which the count at the
    // end relies on.
    FreeDirect3D9();
    driver.Description().libraryAvailable = false;
    EXPECT_EQ(LoadDirect3D9(), nullptr);
    EXPECT_FALSE(driver.IsLoaded());
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);

    driver.Description().libraryAvailable = true;
    Direct3DCreate9Function create = LoadDirect3D9();
    ASSERT_NE(create, nullptr);
    EXPECT_TRUE(driver.IsLoaded());
    // The entry point refuses to create anything for a version other than D3D_SDK_VERSION.
    EXPECT_EQ(create(31), nullptr); // another SDK version
    // The entry point can be found and still return no object, so callers must check both steps.
    driver.Description().direct3DCreateFails = true;
    EXPECT_EQ(create(D3D_SDK_VERSION), nullptr);
    driver.Description().direct3DCreateFails = false;
    IDirect3D9* d = create(D3D_SDK_VERSION);
    ASSERT_NE(d, nullptr);
    d->Release();

    FreeDirect3D9();
    EXPECT_FALSE(driver.IsLoaded());
    // The pointer was obtained before the runtime was freed; calling it now gives null, not an
    // object.
    EXPECT_EQ(create(D3D_SDK_VERSION), nullptr);

    // Without an installed runtime there is nothing to load.
    SetDirect3DRuntime(nullptr);
    EXPECT_EQ(LoadDirect3D9(), nullptr);
    // The two lines are the refused load and the successful one; the last attempt found no runtime
    // and so did not reach the driver. Only the second free had something to unload.
    EXPECT_EQ(driver.LogLines("LoadLibrary").size(), 2u);
    EXPECT_EQ(driver.LogLines("FreeLibrary").size(), 1u);
}

TEST_F(DeviceCreation, InjectedCreationFailureFailsOnceThenCreates)
{
    // The count of 1 limits the failure to the first attempt, so the same parameters work on the
    // second. Both attempts are counted.
    driver.FailCall("CreateDevice", D3DERR_OUTOFVIDEOMEMORY, 1);
    EXPECT_EQ(MakeDevice(WindowedParameters(window)), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(MakeDevice(WindowedParameters(window)), D3D_OK);
    EXPECT_EQ(driver.CallCount("CreateDevice"), 2u);
}
