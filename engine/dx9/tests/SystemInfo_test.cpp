/*
 * Checks what NiDX9SystemInfo reports about adapters, display modes, devices, depth formats and
 * multisampling, using the recording driver that the test fixture supplies. A test edits the
 * driver's description first and then calls Describe, so each edit has to come before the info
 * object that should show it. Queries go from the adapter to its HAL or REF device info and on to
 * the records of one display format. The list of accepted display formats is static and belongs to
 * no single info object. The last test needs no driver and checks the format tables alone.
 */
#include "engine/dx9/NiDX9SystemInfo.h"

#include "DX9TestSupport.h"
#include "platform/d3d9/D3D9.h"

#include <memory>

using namespace platform;

namespace
{
class SystemInfoTest : public dx9test::DX9Test
{
protected:
    // A description made from the driver as it stands.
    std::unique_ptr<NiDX9SystemInfo> Describe()
    {
        Direct3DCreate9Function pfnCreate = LoadDirect3D9();
        // A fatal assertion returns without a value and compiles only in void functions, so this
        // check has to be an EXPECT.
        EXPECT_NE(pfnCreate, nullptr);
        IDirect3D9* pkD3D = pfnCreate(D3D_SDK_VERSION);
        auto spInfo = std::make_unique<NiDX9SystemInfo>(pkD3D);
        // Drops the reference that the create call returned. This comes after the constructor has
        // run, so the interface is alive for the whole construction.
        pkD3D->Release();
        return spInfo;
    }

    // Only these depth formats, on every display format.
    void SetDepthFormats(RecordingDeviceTypeDesc& kType, std::initializer_list<D3DFORMAT> kFormats)
    {
        // Clears every depth format the engine knows before adding the wanted ones. The helper is
        // called repeatedly on one description, and a format left over from the previous case
        // could win the next search.
        for (const NiDX9DepthStencilSlot& kSlot : kNiDX9DepthStencilSlots)
            kType.RemoveFormat(kSlot.eFormat);
        for (D3DFORMAT eFormat : kFormats)
            kType.formats.push_back({eFormat, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL});
    }
};
} // namespace

TEST_F(SystemInfoTest, ModesMergeRefreshRatesAndFindTheClosest)
{
    auto spInfo = Describe();
    ASSERT_EQ(spInfo->GetAdapterCount(), 1u);
    // The count is 1, so index 1 is the first one out of range and gives null.
    EXPECT_EQ(spInfo->GetAdapterInfo(1), nullptr);
    const NiDX9AdapterInfo* pkAdapter = spInfo->GetAdapterInfo(0);
    ASSERT_NE(pkAdapter, nullptr);
    EXPECT_STREQ(pkAdapter->GetDescription(), "Recording Adapter");

    // Three sizes in two formats, each at 60 and 75 Hz.
    ASSERT_EQ(pkAdapter->GetModeCount(), 6u);
    const NiDX9DisplayModeInfo* pkMode = pkAdapter->GetMode(0);
    EXPECT_EQ(pkMode->GetFormat(), D3DFMT_X8R8G8B8);
    EXPECT_EQ(pkMode->GetBitsPerPixel(), 32);
    // Modes that differ only in refresh rate share one record: 3 sizes x 2 formats x 2 rates are
    // 12 driver modes but 6 records, each with its own list of rates.
    EXPECT_EQ(pkMode->GetRefreshRates(), (std::vector<uint32_t>{60, 75}));

    // FindMode replaces the asked rate with the nearest one the mode has: 70 is 10 away from 60
    // but 5 from 75, so it becomes 75, while 67 is 7 from 60 and 8 from 75, so it becomes 60. A
    // rate of 0 is left at 0.
    const struct
    {
        uint32_t uiAsked, uiGiven;
    } kRates[] = {{70, 75}, {0, 0}, {60, 60}, {67, 60}, {200, 75}};
    for (const auto& k : kRates)
    {
        // The rate is passed by reference and overwritten, so each case works on a copy and
        // k.uiAsked stays intact for the failure message.
        uint32_t uiRate = k.uiAsked;
        EXPECT_NE(pkAdapter->FindMode(D3DFMT_R5G6B5, 800, 600, uiRate), nullptr);
        EXPECT_EQ(uiRate, k.uiGiven) << k.uiAsked;
    }
    // Only the rate is matched loosely. A size or a format that no mode has gives null instead of
    // a near match.
    uint32_t uiRate = 60;
    EXPECT_EQ(pkAdapter->FindMode(D3DFMT_X8R8G8B8, 1280, 1024, uiRate), nullptr);
    EXPECT_EQ(pkAdapter->FindMode(D3DFMT_A8R8G8B8, 640, 480, uiRate), nullptr);
}

TEST_F(SystemInfoTest, OnlyAcceptedDisplayFormatsAreDescribed)
{
    // Adds a mode whose format is not on the accepted list set up below, so it must not appear in
    // the result.
    driver.Description().adapters[0].modes.push_back({640, 480, 60, D3DFMT_A8R8G8B8});
    NiDX9SystemInfo::RemoveAllDisplayFormats();
    NiDX9SystemInfo::AddDisplayFormat(D3DFMT_R5G6B5);
    // Adding a format a second time leaves the list at one entry.
    NiDX9SystemInfo::AddDisplayFormat(D3DFMT_R5G6B5);
    ASSERT_EQ(NiDX9SystemInfo::GetDisplayFormats().size(), 1u);

    auto spInfo = Describe();
    const NiDX9AdapterInfo* pkAdapter = spInfo->GetAdapterInfo(0);
    // The three R5G6B5 sizes remain, with their two rates merged. The X8R8G8B8 modes and the added
    // A8R8G8B8 mode are left out.
    ASSERT_EQ(pkAdapter->GetModeCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(pkAdapter->GetMode(i)->GetFormat(), D3DFMT_R5G6B5);
    const NiDX9DeviceInfo* pkHal = pkAdapter->GetHALDeviceInfo();
    ASSERT_EQ(pkHal->GetDisplayFormatCount(), 1u);
    EXPECT_EQ(pkHal->GetDisplayFormatInfoAt(0)->GetFormat(), D3DFMT_R5G6B5);
    // The desktop (X8R8G8B8) is not described.
    EXPECT_FALSE(pkHal->IsDesktopWindowed());
}

TEST_F(SystemInfoTest, DisplayFormatSearch)
{
    auto spInfo = Describe();
    const NiDX9DeviceInfo* pkHal = spInfo->GetAdapterInfo(0)->GetHALDeviceInfo();
    ASSERT_TRUE(pkHal->IsValid());
    EXPECT_EQ(pkHal->GetDeviceType(), D3DDEVTYPE_HAL);
    EXPECT_EQ(pkHal->GetCaps().MaxAnisotropy, 16u);
    EXPECT_TRUE(pkHal->IsDesktopWindowed());
    EXPECT_EQ(pkHal->FindDisplayFormat(true, 32), 3u);  // X8R8G8B8
    EXPECT_EQ(pkHal->FindDisplayFormat(true, 16), 3u);  // windowed ignores the bits
    EXPECT_EQ(pkHal->FindDisplayFormat(false, 16), 4u); // R5G6B5
    // Zero is the answer for no match: the modes have 32 or 16 bits, and a full-screen search does
    // not settle for the nearest count.
    EXPECT_EQ(pkHal->FindDisplayFormat(false, 24), 0u);
    EXPECT_NE(pkHal->GetDisplayFormatInfo(D3DFMT_X8R8G8B8), nullptr);
    EXPECT_EQ(pkHal->GetDisplayFormatInfo(D3DFMT_X1R5G5B5), nullptr); // no mode of it
}

TEST_F(SystemInfoTest, DesktopOutsideTheAcceptedFormats)
{
    RecordingAdapterDesc& kAdapter = driver.Description().adapters[0];
    kAdapter.desktop.Format = D3DFMT_A8R8G8B8;
    // Against the new desktop the device now accepts an R5G6B5 back buffer in a window. That is
    // why the windowed search below gives 4, the R5G6B5 result, although it asks for 32 bits.
    kAdapter.hal.deviceTypes.push_back({D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, true});

    auto spInfo = Describe();
    const NiDX9DeviceInfo* pkHal = spInfo->GetAdapterInfo(0)->GetHALDeviceInfo();
    EXPECT_FALSE(pkHal->IsDesktopWindowed());
    // The first description that the device accepts windowed against that desktop.
    EXPECT_EQ(pkHal->FindDisplayFormat(true, 32), 4u);
}

TEST_F(SystemInfoTest, AnUnavailableDeviceKindIsInvalid)
{
    Ref().available = false;
    auto spInfo = Describe();
    const NiDX9DeviceInfo* pkRef = spInfo->GetAdapterInfo(0)->GetREFDeviceInfo();
    // An unavailable device kind still has an info object, so callers have to test IsValid and not
    // just the pointer. Its searches answer 0, and the HAL info of the same adapter is unaffected.
    EXPECT_FALSE(pkRef->IsValid());
    EXPECT_EQ(pkRef->GetDisplayFormatCount(), 0u);
    EXPECT_EQ(pkRef->FindDisplayFormat(true, 32), 0u);
    EXPECT_TRUE(spInfo->GetAdapterInfo(0)->GetHALDeviceInfo()->IsValid());
}

TEST_F(SystemInfoTest, ClosestDepthStencilFormat)
{
    // The request is adjusted first and the closest valid format is then taken. For 32/1 the
    // request becomes 24/1, where D24X8 is one stencil bit off, D24X4S4 three and D24S8 seven, so
    // the format without stencil wins. For 16/4 it becomes 24/8, which D24S8 meets exactly. With
    // no valid format the answer is D3DFMT_UNKNOWN.
    const struct
    {
        std::initializer_list<D3DFORMAT> kValid;
        uint32_t uiDepth, uiStencil;
        D3DFORMAT eExpected;
    } kCases[] = {
        // The later slot wins a tie.
        {{D3DFMT_D16_LOCKABLE, D3DFMT_D16}, 16, 0, D3DFMT_D16},
        // Stencil with 16 depth bits asks for 15 and 1.
        {{D3DFMT_D15S1, D3DFMT_D24S8, D3DFMT_D16}, 16, 1, D3DFMT_D15S1},
        // D24S8's stencil distance 7 is worse than the starting distance 1.
        {{D3DFMT_D24S8, D3DFMT_D16}, 16, 1, D3DFMT_D16},
        // More than 16 depth bits with one stencil bit ask for 24 and 1.
        {{D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D24X4S4}, 32, 1, D3DFMT_D24X8},
        // Any other stencil request asks for 24 and 8.
        {{D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D32}, 16, 4, D3DFMT_D24S8},
        {{D3DFMT_D24X8, D3DFMT_D32}, 32, 0, D3DFMT_D32},
        {{}, 16, 0, D3DFMT_UNKNOWN},
    };
    for (const auto& k : kCases)
    {
        SetDepthFormats(Hal(), k.kValid);
        // The info object is built anew for every case, after the driver's formats have been
        // replaced.
        auto spInfo = Describe();
        const NiDX9DeviceInfo* pkHal = spInfo->GetAdapterInfo(0)->GetHALDeviceInfo();
        EXPECT_EQ(
            pkHal->GetDepthStencilFormat(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, k.uiDepth, k.uiStencil),
            k.eExpected)
            << k.uiDepth << "/" << k.uiStencil;
    }
    // An undescribed display format or back buffer answers nothing.
    auto spInfo = Describe();
    const NiDX9DeviceInfo* pkHal = spInfo->GetAdapterInfo(0)->GetHALDeviceInfo();
    EXPECT_EQ(pkHal->GetDepthStencilFormat(D3DFMT_X1R5G5B5, D3DFMT_X1R5G5B5, 16, 0),
              D3DFMT_UNKNOWN);
    EXPECT_EQ(pkHal->GetDisplayFormatInfo(D3DFMT_X8R8G8B8)
                  ->FindClosestDepthStencilFormat(D3DFMT_A4R4G4B4, 16, 0),
              D3DFMT_UNKNOWN);
}

TEST_F(SystemInfoTest, DepthRecordsAndMultisampling)
{
    // A display format usable windowed only: its full-screen entries stay invalid.
    RecordingDeviceTypeDesc& kHal = Hal();
    kHal.deviceTypes.erase(std::remove_if(kHal.deviceTypes.begin(), kHal.deviceTypes.end(),
                                          [](const RecordingDeviceTypePair& p)
                                          { return !p.windowed; }),
                           kHal.deviceTypes.end());
    // Makes the driver refuse D24S8 with an R5G6B5 back buffer. Below, that pair is invalid while
    // R5G6B5 with D16 stays valid, so validity belongs to the pair and not to the depth format
    // alone.
    kHal.depthStencilMismatches.push_back({D3DFMT_R5G6B5, D3DFMT_D24S8});

    auto spInfo = Describe();
    const NiDX9DisplayFormatInfo* pkFormat =
        spInfo->GetAdapterInfo(0)->GetHALDeviceInfo()->GetDisplayFormatInfo(D3DFMT_X8R8G8B8);
    ASSERT_NE(pkFormat, nullptr);
    EXPECT_TRUE(pkFormat->IsWindowed());
    EXPECT_FALSE(pkFormat->IsFullscreen());

    // The first argument selects the windowed or the full-screen records. The same pair of formats
    // is valid in one and invalid in the other.
    EXPECT_TRUE(pkFormat->IsDepthStencilFormatValid(true, D3DFMT_X8R8G8B8, D3DFMT_D24S8));
    EXPECT_FALSE(pkFormat->IsDepthStencilFormatValid(false, D3DFMT_X8R8G8B8, D3DFMT_D24S8));
    EXPECT_FALSE(pkFormat->IsDepthStencilFormatValid(true, D3DFMT_X8R8G8B8, D3DFMT_D32));
    EXPECT_FALSE(pkFormat->IsDepthStencilFormatValid(true, D3DFMT_R5G6B5, D3DFMT_D24S8));
    EXPECT_TRUE(pkFormat->IsDepthStencilFormatValid(true, D3DFMT_R5G6B5, D3DFMT_D16));
    EXPECT_FALSE(pkFormat->IsDepthStencilFormatValid(true, D3DFMT_R8G8B8, D3DFMT_D16));

    // Non-maskable with 4 quality levels, 2 and 4 samples.
    EXPECT_EQ(pkFormat->GetNonMaskableQualityLevels(true, D3DFMT_X8R8G8B8, D3DFMT_D24S8), 4u);
    // The 4 here is a sample count, while the 4 above is a number of quality levels. Type 0 stands
    // for non-maskable, and 3 is refused because the device offers only 2 and 4 samples.
    EXPECT_EQ(pkFormat->GetMaxMultisampleType(true, D3DFMT_X8R8G8B8, D3DFMT_D24S8), 4u);
    EXPECT_TRUE(pkFormat->IsMultisampleTypeValid(true, 0, D3DFMT_X8R8G8B8, D3DFMT_D24S8));
    EXPECT_TRUE(pkFormat->IsMultisampleTypeValid(true, 2, D3DFMT_X8R8G8B8, D3DFMT_D24S8));
    EXPECT_FALSE(pkFormat->IsMultisampleTypeValid(true, 3, D3DFMT_X8R8G8B8, D3DFMT_D24S8));
    EXPECT_FALSE(pkFormat->IsMultisampleTypeValid(true, 0, D3DFMT_R8G8B8, D3DFMT_D24S8));
    // A back buffer format without a record gives 0 samples, just as its validity queries give
    // false.
    EXPECT_EQ(pkFormat->GetMaxMultisampleType(true, D3DFMT_R8G8B8, D3DFMT_D24S8), 0u);
    // The full-screen search finds nothing when no entry is valid full screen.
    EXPECT_EQ(pkFormat->GetClosestDepthStencilFormat(24, 8), D3DFMT_UNKNOWN);
}

TEST(FormatTables, BitCountsAndNames)
{
    EXPECT_EQ(NiDX9Renderer::GetD3DFormatBitCount(D3DFMT_A8R8G8B8), 32u);
    EXPECT_EQ(NiDX9Renderer::GetD3DFormatBitCount(D3DFMT_R8G8B8), 24u);
    EXPECT_EQ(NiDX9Renderer::GetD3DFormatBitCount(D3DFMT_D15S1), 16u);
    EXPECT_EQ(NiDX9Renderer::GetD3DFormatBitCount(D3DFMT_A32B32G32R32F), 128u);
    EXPECT_EQ(NiDX9Renderer::GetD3DFormatBitCount(D3DFMT_VERTEXDATA), 0u);
    EXPECT_EQ(NiDX9Renderer::GetD3DFormatBitCount(static_cast<D3DFORMAT>(200)), 0u);
    EXPECT_EQ(NiDX9Renderer::GetD3DFormatBitCount(D3DFMT_DXT1), 0u);

    // This function is signed because it tells two cases apart: 0 for a listed format without a
    // fixed size per pixel, such as DXT5, and -1 for a value that is not listed, such as 42.
    // GetD3DFormatBitCount gives 0 for both kinds.
    EXPECT_EQ(NiDX9FormatBitsPerPixel(D3DFMT_X8R8G8B8), 32);
    EXPECT_EQ(NiDX9FormatBitsPerPixel(D3DFMT_DXT5), 0);
    EXPECT_EQ(NiDX9FormatBitsPerPixel(D3DFMT_CxV8U8), 16);
    EXPECT_EQ(NiDX9FormatBitsPerPixel(D3DFMT_UNKNOWN), 0);
    EXPECT_EQ(NiDX9FormatBitsPerPixel(static_cast<D3DFORMAT>(42)), -1);

    EXPECT_STREQ(NiDX9Renderer::GetD3DFormatName(D3DFMT_UNKNOWN), "UNKNOWN");
    EXPECT_STREQ(NiDX9Renderer::GetD3DFormatName(D3DFMT_A32B32G32R32F), "D3DFMT_A32B32G32R32F");
    EXPECT_STREQ(NiDX9Renderer::GetD3DFormatName(D3DFMT_D24S8), "D3DFMT_D24S8");
    // DXT formats are four-character codes, numerically far above the small enum values, so a name
    // lookup cannot reach them through a short table indexed by value.
    EXPECT_STREQ(NiDX9Renderer::GetD3DFormatName(D3DFMT_DXT5), "D3DFMT_DXT5");
    EXPECT_STREQ(NiDX9Renderer::GetD3DFormatName(static_cast<D3DFORMAT>(42)), "UNKNOWN");

    // Engine format numbers map up to 11, and 12 gives D3DFMT_UNKNOWN. In the other direction 0 is
    // the answer for a device format that has no engine number.
    EXPECT_EQ(EngineFrameBufferFormatToD3D(1), D3DFMT_R8G8B8);
    EXPECT_EQ(EngineFrameBufferFormatToD3D(11), D3DFMT_X4R4G4B4);
    EXPECT_EQ(EngineFrameBufferFormatToD3D(12), D3DFMT_UNKNOWN);
    EXPECT_EQ(D3DToEngineFrameBufferFormat(D3DFMT_X8R8G8B8), 3u);
    EXPECT_EQ(D3DToEngineFrameBufferFormat(D3DFMT_A2B10G10R10), 0u);
}
