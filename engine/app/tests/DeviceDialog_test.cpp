// The device selection dialog on a recording graphics device layer: its lists, the preselected
// resolution, the refills, the choice it hands back and the box in front of it.
#include "engine/app/DeviceDialog.h"
#include "engine/app/NiRendererCreation.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9SystemInfo.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/RecordingDevice.h"
#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace
{
// Each test shapes the driver's description first and calls Describe afterwards, because the
// dialog works from the description built at that moment.
struct DeviceDialogTest : ::testing::Test
{
    // Declared before info, so it is destroyed after it.
    RecordingDriver driver;
    std::unique_ptr<NiDX9SystemInfo> info;

    // Headless boxes answer themselves and the empty sink keeps their log quiet. Clearing the
    // shown boxes lets a test count from zero.
    void SetUp() override
    {
        driver.Install();
        NiDX9SystemInfo::EnterDefaultDisplayFormats();
        SetHeadless(true);
        SetMessageBoxLogSink([](std::string_view) {});
        ClearShownMessageBoxes();
    }
    // The test's own description goes first, then the shared Direct3D state. The empty script
    // keeps an unused answer from reaching the next test's box.
    void TearDown() override
    {
        info.reset();
        NiDX9Renderer::ShutdownDirect3D(); // drops the description made from this driver
        SetMessageBoxScript({});
    }
    // Gives a reference into the driver's description, so changes through it take effect at the
    // next Describe. An index past the end throws.
    RecordingAdapterDesc& Adapter(size_t i = 0) { return driver.Description().adapters.at(i); }
    // Builds a new description from the driver as it is now, or returns null when the library or
    // the Direct3D object can't be had. The fixture owns the result and the next call replaces it,
    // so a dialog must not be used past that call.
    const NiDX9SystemInfo* Describe()
    {
        Direct3DCreate9Function create = LoadDirect3D9();
        IDirect3D9* d3d = create ? create(D3D_SDK_VERSION) : nullptr;
        if (!d3d)
            return nullptr;
        info = std::make_unique<NiDX9SystemInfo>(d3d);
        d3d->Release();
        return info.get();
    }
    // Keeps only the texts, in list order, so a whole list can be compared at once.
    static std::vector<std::string> Texts(const std::vector<DeviceDialog::Entry>& list)
    {
        std::vector<std::string> texts;
        for (const DeviceDialog::Entry& e : list)
            texts.push_back(e.text);
        return texts;
    }
};
} // namespace

TEST_F(DeviceDialogTest, InitialListsWindowedAndFullScreen)
{
    DeviceDialog dialog(Describe());
    dialog.Initialize();
    EXPECT_EQ(dialog.GetTitle(), "Select DX9 Display Device");
    EXPECT_TRUE(dialog.IsReady());
    EXPECT_TRUE(dialog.GetDepthOption());
    EXPECT_EQ(Texts(dialog.GetModes()), (std::vector<std::string>{"Windowed", "Fullscreen"}));
    EXPECT_EQ(Texts(dialog.GetAdapters()), (std::vector<std::string>{"Recording Adapter"}));
    EXPECT_TRUE(dialog.GetResolutions().empty()); // windowed: no resolutions
    EXPECT_EQ(Texts(dialog.GetMultisamples()),
              (std::vector<std::string>{"No Multisampling", "Nonmaskable Level 0",
                                        "Nonmaskable Level 1", "Nonmaskable Level 2",
                                        "Nonmaskable Level 3", "2 Multisamples",
                                        "4 Multisamples"}));
    // The high bit marks a nonmaskable level and the low bits give the level: entry 2 is level 1,
    // hence 0x80000001. Plain sample counts are stored as they are.
    EXPECT_EQ(dialog.GetMultisamples()[2].value, 0x80000001u);
    EXPECT_EQ(dialog.GetSelectedMultisample(), 0);

    // The resolution list is filled only now, since a window takes no display mode.
    dialog.SelectMode(true);
    EXPECT_EQ(Texts(dialog.GetResolutions()),
              (std::vector<std::string>{"640 x 480 x 32 bpp", "800 x 600 x 32 bpp",
                                        "1024 x 768 x 32 bpp", "640 x 480 x 16 bpp",
                                        "800 x 600 x 16 bpp", "1024 x 768 x 16 bpp"}));
    EXPECT_EQ(dialog.GetSelectedResolution(), 0);

    // Entry 5 is 1024 x 768 x 16 bpp, which comes back as the R5G6B5 format; entry 6 is "4
    // Multisamples", which comes back as 4.
    dialog.SelectResolution(5);
    dialog.SelectMultisample(6);
    const DeviceDialogChoice choice = dialog.Accept();
    EXPECT_TRUE(choice.fullscreen);
    EXPECT_TRUE(choice.modeChosen);
    EXPECT_EQ(choice.width, 1024u);
    EXPECT_EQ(choice.height, 768u);
    EXPECT_EQ(choice.d3dFormat, static_cast<uint32_t>(D3DFMT_R5G6B5));
    EXPECT_EQ(choice.multisample, 4u);
    EXPECT_FALSE(choice.referenceDevice);
    // Accept also empties the lists and leaves the dialog not ready, so the selection has to be
    // taken from its return value.
    EXPECT_FALSE(dialog.IsReady());
    EXPECT_TRUE(dialog.GetAdapters().empty());
}

TEST_F(DeviceDialogTest, PreselectedResolution)
{
    struct Case
    {
        std::vector<D3DDISPLAYMODE> modes;
        std::string selected; // empty: none
    };
    // 640 x 480 is preselected wherever it stands in the list. The first case has it in both
    // depths and takes 32 bpp, the third has it only in 16 bpp and takes that, and the last lacks
    // it, so nothing is selected.
    const Case cases[] = {
        {{{1024, 768, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_X8R8G8B8},
          {640, 480, 60, D3DFMT_R5G6B5}},
         "640 x 480 x 32 bpp"},
        {{{640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}}, "640 x 480 x 32 bpp"},
        {{{800, 600, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_R5G6B5}}, "640 x 480 x 16 bpp"},
        {{{800, 600, 60, D3DFMT_X8R8G8B8}}, ""},
    };
    for (const Case& c : cases)
    {
        // Has to come before Describe, which reads the modes.
        Adapter().modes = c.modes;
        DeviceDialog dialog(Describe());
        dialog.Initialize();
        dialog.SelectMode(true);
        const int index = dialog.GetSelectedResolution();
        if (c.selected.empty())
        {
            EXPECT_EQ(index, DeviceDialog::kNone);
            // Full screen without a selected resolution still returns a choice, but modeChosen
            // tells the caller that its width and height were not picked.
            EXPECT_FALSE(dialog.Accept().modeChosen);
        }
        else
        {
            ASSERT_NE(index, DeviceDialog::kNone) << c.selected;
            EXPECT_EQ(dialog.GetResolutions()[index].text, c.selected);
        }
    }
}

TEST_F(DeviceDialogTest, ResolutionAndDepthOptionRefillTheMultisampleList)
{
    // 4 samples only with D24X8, the closest depth format to 32 bits; D16 has none.
    Adapter().hal.multiSample = {{D3DMULTISAMPLE_4_SAMPLES, 1, D3DFMT_D24X8}};
    DeviceDialog dialog(Describe());
    dialog.Initialize();
    dialog.SelectMode(true);
    EXPECT_EQ(Texts(dialog.GetMultisamples()),
              (std::vector<std::string>{"No Multisampling", "4 Multisamples"}));
    // Entry 1 is the 4-sample mode, which the refill below removes from the list.
    dialog.SelectMultisample(1);
    dialog.SetDepthOption(false);
    dialog.SelectResolution(1); // another mode: the list is made again, for 16-bit depth
    EXPECT_EQ(Texts(dialog.GetMultisamples()), (std::vector<std::string>{"No Multisampling"}));
    // The earlier selection no longer exists, so the choice falls back to 0 samples and does not
    // keep the old 4.
    const DeviceDialogChoice choice = dialog.Accept();
    EXPECT_EQ(choice.multisample, 0u);
    EXPECT_FALSE(choice.depth24);
    EXPECT_EQ(choice.width, 800u);
}

TEST_F(DeviceDialogTest, AdapterListKeepsUsableDevices)
{
    // The second adapter can only run full screen and the third has no usable hardware device, so
    // the windowed list has one entry, the full-screen list two, and the third is in neither.
    RecordingAdapterDesc second = RecordingAdapterDesc::Typical();
    second.description = "No Window Adapter";
    // Drops only the windowed pairs; the full-screen ones stay, which is what lets the adapter
    // appear after SelectMode(true).
    auto& pairs = second.hal.deviceTypes;
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [](const RecordingDeviceTypePair& p) { return p.windowed; }),
                pairs.end());
    RecordingAdapterDesc third = RecordingAdapterDesc::Typical();
    third.description = "Broken Adapter";
    third.hal.available = false;
    driver.Description().adapters.push_back(second);
    driver.Description().adapters.push_back(third);

    DeviceDialog dialog(Describe());
    dialog.Initialize();
    EXPECT_EQ(Texts(dialog.GetAdapters()), (std::vector<std::string>{"Recording Adapter"}));
    dialog.SelectMode(true);
    EXPECT_EQ(Texts(dialog.GetAdapters()),
              (std::vector<std::string>{"Recording Adapter", "No Window Adapter"}));
    dialog.SelectAdapter(1);
    // The entry's value is the adapter number that Accept returns.
    EXPECT_EQ(dialog.GetAdapters()[1].value, 1u);
    EXPECT_EQ(dialog.Accept().adapter, 1u);
}

TEST_F(DeviceDialogTest, TheBoxAnswersWindowedFullScreenOrCancel)
{
    DeviceDialogChoice choice;
    // A number no adapter has here, to show that the call overwrites what the caller passed in.
    choice.adapter = 7;
    ASSERT_EQ(RunDeviceDialog(nullptr, choice), 0); // headless: the first button
    EXPECT_FALSE(choice.fullscreen);
    EXPECT_EQ(choice.adapter, 0u);
    ASSERT_EQ(ShownMessageBoxes().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks how the text
    // begins and leaves the rest open.
    EXPECT_EQ(ShownMessageBoxes()[0].rfind("Select DX9 Display Device: Adapter: Recording Adapter",
                                           0),
              0u)
        << ShownMessageBoxes()[0];

    // IDNO picks full screen, and the width is then that of the preselected 640 x 480 mode.
    SetMessageBoxScript({IDNO});
    ASSERT_EQ(RunDeviceDialog(nullptr, choice), 0);
    EXPECT_TRUE(choice.fullscreen);
    EXPECT_TRUE(choice.modeChosen);
    EXPECT_EQ(choice.width, 640u);

    SetMessageBoxScript({IDCANCEL});
    EXPECT_EQ(RunDeviceDialog(nullptr, choice), 2);
    bool fullscreen = false;
    // An answer for the box this next call opens. Cancelling gives a null renderer, which callers
    // have to expect.
    SetMessageBoxScript({IDCANCEL});
    EXPECT_EQ(CreateRendererFromDialog(nullptr, nullptr, false, false, false, false, fullscreen),
              nullptr);
}

TEST_F(DeviceDialogTest, NoDescriptionNoDialog)
{
    // Drops any description made earlier, so the dialog has to ask the driver again and finds the
    // library gone.
    NiDX9Renderer::ShutdownDirect3D();
    driver.Description().libraryAvailable = false;
    DeviceDialogChoice choice;
    EXPECT_EQ(RunDeviceDialog(nullptr, choice), 2);
    // No box was shown, so the 2 above comes from the absent description and not from a cancel.
    EXPECT_TRUE(ShownMessageBoxes().empty());
}
