/*
 * Checks what the Direct3D 9 enumeration calls answer before any device exists: adapters, display
 * modes, device types, formats, multisampling and caps. The answers come from a description held
 * by the fixture's driver, so a test states the hardware it wants and then compares results and
 * error codes. Tests that need something other than the typical adapter edit the description first
 * and call Direct3D() afterwards. The error codes matter as much as the successes, since an
 * invalid argument and an unsupported combination are reported differently.
 */
#include "RecordingFixture.h"

#include <string>

using namespace platform;
using namespace platform::test;

using Enumeration = RecordingTest;

TEST_F(Enumeration, TypicalAdapterDescribesItselfAndItsModes)
{
    IDirect3D9* d = Direct3D();
    // ASSERT is used where later lines depend on the result, EXPECT where the test can usefully go
    // on after a failure.
    ASSERT_EQ(d->GetAdapterCount(), 1u);

    D3DADAPTER_IDENTIFIER9 id{};
    ASSERT_EQ(d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_STREQ(id.Description, "Recording Adapter");
    EXPECT_EQ(d->GetAdapterIdentifier(1, 0, &id), D3DERR_INVALIDCALL);

    D3DDISPLAYMODE desktop{};
    ASSERT_EQ(d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);

    // An unoffered format or a nonexistent adapter gives a count of 0, because this call returns a
    // plain number and has no error code to give.
    ASSERT_EQ(d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 6u);
    EXPECT_EQ(d->GetAdapterModeCount(0, D3DFMT_X1R5G5B5), 0u);
    EXPECT_EQ(d->GetAdapterModeCount(3, D3DFMT_X8R8G8B8), 0u);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 1, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 640u);
    EXPECT_EQ(mode.RefreshRate, 75u);
    // Mode indexes are zero-based, so with six modes 5 is the last valid index and 6 is the first
    // one refused.
    EXPECT_EQ(d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 6, &mode), D3DERR_INVALIDCALL);
}

TEST_F(Enumeration, ConfiguredAdaptersAndModesAreAnsweredInOrder)
{
    RecordingSystemDesc& desc = driver.Description();
    desc.adapters.push_back(RecordingAdapterDesc::Typical());
    // Taken after the push_back, because growing the list may move its elements and leave an
    // earlier reference dangling.
    RecordingAdapterDesc& second = desc.adapters[1];
    second.description = "Second";
    second.desktop = {1280, 1024, 85, D3DFMT_R5G6B5};
    // The X8R8G8B8 mode sits between the two R5G6B5 ones on purpose for the index check below:
    // index 1 among R5G6B5 modes must skip it and give 800x600 at 75 Hz, while an unfiltered index
    // 1 would give 1024x768 at 60 Hz.
    second.modes = {{800, 600, 60, D3DFMT_R5G6B5},
                    {1024, 768, 60, D3DFMT_X8R8G8B8},
                    {800, 600, 75, D3DFMT_R5G6B5}};

    IDirect3D9* d = Direct3D();
    ASSERT_EQ(d->GetAdapterCount(), 2u);
    D3DADAPTER_IDENTIFIER9 id{};
    ASSERT_EQ(d->GetAdapterIdentifier(1, 0, &id), D3D_OK);
    EXPECT_STREQ(id.Description, "Second");
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(d->GetAdapterDisplayMode(1, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(mode.Width, 1280u);

    // Modes of one format, in the order given.
    ASSERT_EQ(d->GetAdapterModeCount(1, D3DFMT_R5G6B5), 2u);
    ASSERT_EQ(d->EnumAdapterModes(1, D3DFMT_R5G6B5, 0, &mode), D3D_OK);
    EXPECT_EQ(mode.RefreshRate, 60u);
    ASSERT_EQ(d->EnumAdapterModes(1, D3DFMT_R5G6B5, 1, &mode), D3D_OK);
    EXPECT_EQ(mode.RefreshRate, 75u);
    EXPECT_EQ(mode.Width, 800u);
}

TEST_F(Enumeration, DeviceTypesPairDisplayAndBackBufferFormats)
{
    // A desktop outside the usual display formats, whose windowed back buffers are 32-bit.
    RecordingAdapterDesc& a = driver.Description().adapters[0];
    a.desktop.Format = D3DFMT_A2R10G10B10;
    // The entry pairs a display format with a back buffer format, and its flag limits the pair to
    // windowed use. The same pair is therefore accepted below with windowed true and refused with
    // false.
    a.hal.deviceTypes.push_back({D3DFMT_A2R10G10B10, D3DFMT_X8R8G8B8, true});

    IDirect3D9* d = Direct3D();
    EXPECT_EQ(d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_A2R10G10B10, D3DFMT_X8R8G8B8, true),
              D3D_OK);
    EXPECT_EQ(d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_A2R10G10B10, D3DFMT_X8R8G8B8, false),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, false),
              D3D_OK);
    EXPECT_EQ(d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, false),
              D3DERR_NOTAVAILABLE);
    // An unsupported device type is an invalid call here, although GetDeviceCaps answers
    // D3DERR_NOTAVAILABLE for the same type.
    EXPECT_EQ(d->CheckDeviceType(0, D3DDEVTYPE_SW, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(d->CheckDeviceType(2, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false),
              D3DERR_INVALIDCALL);
}

TEST_F(Enumeration, FormatChecksFollowUsageResourceTypeAndDisplayFormat)
{
    RecordingDeviceTypeDesc& hal = driver.Description().adapters[0].hal;
    // The support entry is tied to one display format. The last two table rows ask for the same
    // floating-point render target, and only the one with an X8R8G8B8 display succeeds.
    hal.formats.push_back(
        {D3DFMT_A16B16G16R16F, D3DRTYPE_TEXTURE, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8});
    // Makes the D24S8 row fail while the D16 row, with the same usage and resource type, still
    // passes.
    hal.RemoveFormat(D3DFMT_D24S8);

    IDirect3D9* d = Direct3D();
    // Each row changes few inputs from a neighbour, so a wrong answer points at the input that was
    // ignored. DXT5, for example, is fine as a plain texture but not as a render target.
    const struct
    {
        D3DFORMAT display;
        uint32_t usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        HRESULT expected;
    } table[] = {
        {D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_CUBETEXTURE, D3DFMT_R5G6B5, D3D_OK},
        {D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT5, D3D_OK},
        {D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_DXT5,
         D3DERR_NOTAVAILABLE},
        {D3DFMT_X8R8G8B8, D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE,
         D3DFMT_A8R8G8B8, D3D_OK},
        {D3DFMT_X8R8G8B8, D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE,
         D3DFMT_A4R4G4B4, D3DERR_NOTAVAILABLE},
        {D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, D3D_OK},
        {D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8,
         D3DERR_NOTAVAILABLE},
        {D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32, D3DERR_NOTAVAILABLE},
        {D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16F, D3D_OK},
        {D3DFMT_R5G6B5, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16F,
         D3DERR_NOTAVAILABLE},
    };
    // All rows share one EXPECT_EQ, so the streamed values are what identify the failing row.
    for (const auto& row : table)
        EXPECT_EQ(
            d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, row.display, row.usage, row.type, row.format),
            row.expected)
            << "format " << row.format << " usage " << row.usage << " type " << row.type;
}

TEST_F(Enumeration, DepthStencilMatchAndMultisampleLevels)
{
    RecordingDeviceTypeDesc& hal = driver.Description().adapters[0].hal;
    // The mismatch names a render target format and a depth format. D24S8 thus stays usable with
    // an X8R8G8B8 target and is refused with an R5G6B5 one, under the same display format.
    hal.depthStencilMismatches.push_back({D3DFMT_R5G6B5, D3DFMT_D24S8});
    // Adds 8 samples with 2 quality levels for A8R8G8B8 alone, so the X8R8G8B8 row with 8 samples
    // must still be unavailable.
    hal.multiSample.push_back({D3DMULTISAMPLE_8_SAMPLES, 2, D3DFMT_A8R8G8B8});

    IDirect3D9* d = Direct3D();
    EXPECT_EQ(d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
                                        D3DFMT_D24S8),
              D3D_OK);
    EXPECT_EQ(
        d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_D24S8),
        D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
                                        D3DFMT_D15S1),
              D3DERR_NOTAVAILABLE);

    // Unsupported types and invalid ones must be told apart: 3 samples is a legal request that
    // this adapter lacks, while 17 lies just past D3DMULTISAMPLE_16_SAMPLES, the highest
    // enumerator for a sample count.
    const struct
    {
        D3DFORMAT format;
        D3DMULTISAMPLE_TYPE type;
        HRESULT expected;
        uint32_t levels;
    } table[] = {
        {D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, D3D_OK, 1},
        {D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONMASKABLE, D3D_OK, 4},
        {D3DFMT_X8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, D3D_OK, 1},
        {D3DFMT_X8R8G8B8, D3DMULTISAMPLE_3_SAMPLES, D3DERR_NOTAVAILABLE, 0},
        {D3DFMT_A8R8G8B8, D3DMULTISAMPLE_8_SAMPLES, D3D_OK, 2},
        {D3DFMT_X8R8G8B8, D3DMULTISAMPLE_8_SAMPLES, D3DERR_NOTAVAILABLE, 0},
        {D3DFMT_X8R8G8B8, static_cast<D3DMULTISAMPLE_TYPE>(17), D3DERR_INVALIDCALL, 0},
    };
    for (const auto& row : table)
    {
        // Starts at a value no row expects, so a failing call that leaves the output untouched is
        // caught: failures must write 0.
        uint32_t levels = 99;
        EXPECT_EQ(
            d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, row.format, true, row.type, &levels),
            row.expected)
            << row.type;
        EXPECT_EQ(levels, row.levels) << row.type;
    }
    // The quality level output is optional, so a null pointer must not turn a supported type into
    // an error.
    EXPECT_EQ(d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, false,
                                            D3DMULTISAMPLE_2_SAMPLES, nullptr),
              D3D_OK);
}

TEST_F(Enumeration, CapsComeFromTheDescriptionAndAMissingDeviceTypeHasNone)
{
    RecordingAdapterDesc& a = driver.Description().adapters[0];
    // Only these two caps are changed. The checks on blend stages and mipmapped cube maps below
    // show that the rest of the description survives beside them.
    a.hal.caps.MaxStreams = 4;
    a.hal.caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
    a.ref.available = false;

    IDirect3D9* d = Direct3D();
    D3DCAPS9 caps{};
    ASSERT_EQ(d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(caps.AdapterOrdinal, 0u);
    EXPECT_EQ(caps.MaxStreams, 4u);
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(1, 4));
    EXPECT_EQ(caps.MaxTextureBlendStages, 8u);
    EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_MIPCUBEMAP);

    // The adapter exists but its reference device was switched off, hence not available. Adapter 1
    // does not exist at all, hence an invalid call.
    EXPECT_EQ(d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d->GetDeviceCaps(0, D3DDEVTYPE_SW, &caps), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
    // The HAL device supports this plain A8R8G8B8 texture in the format test above, so the refusal
    // here comes from the missing device type and not from the format.
    EXPECT_EQ(d->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE,
                                   D3DFMT_A8R8G8B8),
              D3DERR_NOTAVAILABLE);
}
