/*
 * Checks how text options, a resolution list and a recorded graphics card are turned into the
 * process-wide ApplicationConfig and GraphicsSettings. ReadGraphicsSettings takes its three inputs
 * through interfaces, so most tests feed it in-memory sources owned by the fixture, while the last
 * one reads options and resolutions from files on disk. The return value says only whether reading
 * succeeded; the results are looked up in the two globals afterwards. The fixture resets those
 * globals before each test, but a second Read within one test starts from what the first left
 * behind.
 */
#include "game/data/ObjectDefinitionStore.h"
#include "game/menus/GUIOptionsImpl.h"
#include "game/shell/ApplicationConfig.h"
#include "game/shell/DefinitionFiles.h"
#include "game/shell/HardwareReport.h"
#include "RecordedHardware.h"
#include "ShellTestSupport.h"

#include "platform/win32/MessageBox.h"

#include <map>

namespace
{
struct MapOptions : OptionSource
{
    std::map<std::string, std::string> values;
    // An unset option and one set to empty text look the same to the caller. Using find also keeps
    // a lookup from inserting the missing name.
    std::string GetTextOption(std::string_view name) override
    {
        auto it = values.find(std::string(name));
        return it == values.end() ? std::string() : it->second;
    }
};

struct ListResolutions : ResolutionSource
{
    // The result is independent of the list, so a test can report a failed load while values are
    // still delivered. The list is flat, width then height: four numbers make two resolutions.
    bool loads = true;
    std::vector<int32_t> list{1024, 768, 800, 600};
    bool Load(std::vector<int32_t>& values) override
    {
        values = list;
        return loads;
    }
};

// "Test Card": 1024 x 768, 800 x 600 and 640 x 480 at 32 bits, anisotropy 8, 2 samples.
struct Card : RecordedHardware
{
    // Read on every GetDirect3DInfo call, so a test can change them at any point before Read.
    uint8_t vsMajor = 2, vsMinor = 0, psMajor = 1, psMinor = 4;
    const NiDX9SystemInfo* GetDirect3DInfo() override
    {
        platform::RecordingAdapterDesc& a = Adapter();
        a.description = "Test Card";
        // Adapter() hands out a reference and a test may call Read several times, so the modes are
        // emptied before being appended again.
        a.modes.clear();
        // Only the first element names std::pair; the list type is deduced from it and the bare
        // braces convert to it.
        for (auto [w, h] : {std::pair{1024u, 768u}, {800u, 600u}, {640u, 480u}})
            a.modes.push_back({w, h, 60, platform::D3DFMT_X8R8G8B8});
        a.hal.caps.VertexShaderVersion = platform::D3DVS_VERSION(vsMajor, vsMinor);
        a.hal.caps.PixelShaderVersion = platform::D3DPS_VERSION(psMajor, psMinor);
        a.hal.caps.MaxAnisotropy = 8;
        a.hal.multiSample = {{platform::D3DMULTISAMPLE_2_SAMPLES, 1}};
        return RecordedHardware::GetDirect3DInfo();
    }
};

struct GraphicsSettingsTest : ::testing::Test
{
    TempWorkingFolder work;
    MapOptions options;
    ListResolutions resolutions;
    Card card;
    void SetUp() override
    {
        GetApplicationConfig() = ApplicationConfig{};
        GetGraphicsSettings() = GraphicsSettings{};
        // Set before any test body runs, so that message boxes are recorded rather than shown. The
        // record is shared by all tests, and clearing it lets a test count its own boxes.
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        platform::ClearShownMessageBoxes();
    }
    void TearDown() override { platform::ClearQuitRequest(); }
    bool Read() { return ReadGraphicsSettings(options, resolutions, card); }
};
} // namespace

TEST(GraphicsParsers, AntialiasingTextureFilterAndMultisample)
{
    // The suffix must be a lower-case x and the count may not exceed 16; anything else here falls
    // back to 0. The word "simple" maps to 1, which is also the value that gets its own
    // multisample code below, while 4 passes through unchanged.
    EXPECT_EQ(ParseAntialiasing("4x"), 4u);
    EXPECT_EQ(ParseAntialiasing("4X"), 0u);
    EXPECT_EQ(ParseAntialiasing("16x"), 16u);
    EXPECT_EQ(ParseAntialiasing("17x"), 0u);
    EXPECT_EQ(ParseAntialiasing("simple"), 1u);
    EXPECT_EQ(AntialiasingName(1), "simple");
    EXPECT_EQ(AntialiasingName(3), "3x");
    EXPECT_EQ(AntialiasingName(0), "none");
    EXPECT_EQ(AntialiasingName(17), "none");
    EXPECT_EQ(MultisampleValueOf(1), 0x80000000u);
    EXPECT_EQ(MultisampleValueOf(4), 4u);
    EXPECT_EQ(ParseTextureFilter("Trilinear"), 2u);
    EXPECT_EQ(ParseTextureFilter("NONE"), 0u);
    EXPECT_EQ(ParseTextureFilter("anisotropic"), 1u);
    // Empty text selects filter 1, not "none", so a missing option still filters.
    EXPECT_EQ(ParseTextureFilter(""), 1u);
}

TEST_F(GraphicsSettingsTest, OptionsBecomeTheConfiguration)
{
    options.values = {{"Fullscreen", "1"},        {"taskswitchlocked", "1"},
                      {"Quality", "HIGH"},        {"Record", "run.rec"},
                      {"ScreenResolution", "1024x768"}, {"Antialiasing", "simple"},
                      {"TextureFilter", "Trilinear"},  {"AnisotropicFilter", "32x"},
                      {"ShadowDetail", "Ultra High"},  {"Manenabled", "1"}};
    ASSERT_TRUE(Read());
    const ApplicationConfig& c = GetApplicationConfig();
    EXPECT_TRUE(c.fullscreen);
    EXPECT_TRUE(c.taskSwitchLocked);
    EXPECT_TRUE(c.manEnabled);
    EXPECT_EQ(c.quality, "high");
    EXPECT_EQ(c.record, "run.rec");
    EXPECT_EQ(c.width, 1024);
    EXPECT_EQ(c.height, 768);
    // "simple" parses to 1, and MultisampleValueOf turns 1 into 0x80000000.
    EXPECT_EQ(c.multisample, 0x80000000u);
    EXPECT_EQ(GetGraphicsSettings().textureFilter, 2u);
    // "32x" is cut to 16, although the card reports a maximum of 8.
    EXPECT_EQ(GetGraphicsSettings().anisotropy, 16u);
    EXPECT_EQ(GetGraphicsSettings().shadowDetail, 8u);
    EXPECT_FLOAT_EQ(GetGraphicsSettings().vertexShaderVersion, 2.0f);
    EXPECT_FLOAT_EQ(GetGraphicsSettings().pixelShaderVersion, 1.4f);
}

TEST_F(GraphicsSettingsTest, MissingOptionsKeepDefaultsAndDebugForcesAWindow)
{
    options.values = {{"Debug", "1"}, {"Fullscreen", "1"}, {"ScreenResolution", "1024"},
                      {"AnisotropicFilter", "0"}, {"ShadowDetail", "high"}};
    ASSERT_TRUE(Read());
    const ApplicationConfig& c = GetApplicationConfig();
    // Debug wins over the Fullscreen option set beside it.
    EXPECT_FALSE(c.fullscreen);
    EXPECT_FALSE(c.taskSwitchLocked);
    // "1024" has no height, so the whole value is dropped and the default 800 x 600 stays, rather
    // than a width of 1024 being combined with a default height.
    EXPECT_EQ(c.width, 800);
    EXPECT_EQ(c.height, 600);
    EXPECT_EQ(c.multisample, 0u);
    // Zero is raised to 1, the lowest anisotropy.
    EXPECT_EQ(GetGraphicsSettings().anisotropy, 1u);
    EXPECT_EQ(GetGraphicsSettings().textureFilter, 1u);
    EXPECT_EQ(GetGraphicsSettings().shadowDetail, 0u); // exact and case-sensitive

    options.values = {{"AnisotropicFilter", "8x"}};
    ASSERT_TRUE(Read());
    EXPECT_EQ(GetGraphicsSettings().anisotropy, 8u);
}

TEST_F(GraphicsSettingsTest, TheBillboardOptionSwitchesOnlyItsFeatureBit)
{
    // The option controls bit 0x10 alone: 0x17 without it is 0x07, and the three low bits survive
    // both switches.
    ASSERT_EQ(GetGraphicsSettings().enabledFeatures, 0x17u);
    options.values = {{"Createbbtextures", "0"}};
    ASSERT_TRUE(Read());
    EXPECT_EQ(GetGraphicsSettings().enabledFeatures, 0x07u);
    options.values = {{"Createbbtextures", "1"}};
    ASSERT_TRUE(Read());
    EXPECT_EQ(GetGraphicsSettings().enabledFeatures, 0x17u);
    // A bit the settings do not support stays off.
    GetGraphicsSettings().supportedFeatures = 0x07;
    // The option is still "1" from the step above, so only the supported mask can keep bit 0x10
    // off.
    GetGraphicsSettings().enabledFeatures = 0x07;
    ASSERT_TRUE(Read());
    EXPECT_EQ(GetGraphicsSettings().enabledFeatures, 0x07u);
}

TEST_F(GraphicsSettingsTest, ResolutionListErrors)
{
    resolutions.loads = false;
    EXPECT_FALSE(Read());
    resolutions.loads = true;
    // Three numbers leave a width without a height; the empty list below fails the same check by
    // being shorter than one pair.
    resolutions.list = {1024, 768, 800};
    EXPECT_FALSE(Read());
    resolutions.list = {};
    EXPECT_FALSE(Read());
    // Read after all three failures: the first message must still be there, so later errors may
    // not overwrite the log.
    const std::string errors = work.Read("Logging/error.log");
    EXPECT_NE(errors.find("Resolution.ini nicht gefunden."), std::string::npos) << errors;
    EXPECT_NE(errors.find("Error in resolution.ini. The number of resolution arguments must "
                          "not be odd or < 2"),
              std::string::npos);

    // Repeated pairs are kept as separate entries, so list positions match the source.
    resolutions.list = {640, 480, 640, 480};
    ASSERT_TRUE(Read());
    ASSERT_EQ(GetApplicationConfig().resolutions.size(), 2u);
    EXPECT_EQ(GetApplicationConfig().resolutions[1].width, 640);
}

TEST_F(GraphicsSettingsTest, OldShadersAreRefusedWithAWindowedMessage)
{
    options.values = {{"Fullscreen", "1"}};
    card.psMajor = 1;
    // Pixel shader 1.0 is refused while the card's usual 1.4 passes; the vertex version stays at
    // 2.0, so the pixel version alone decides.
    card.psMinor = 0;
    EXPECT_FALSE(Read());
    // Fullscreen was requested, yet it must be off once the start is refused.
    EXPECT_FALSE(GetApplicationConfig().fullscreen);
    ASSERT_EQ(platform::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(platform::ShownMessageBoxes()[0], "InitError: ShaderRequirements");
}

TEST_F(GraphicsSettingsTest, FilesOnDiskConfigIniAndResolutionItem)
{
    shell::ResetDefinitionValues();
    shell::ReadDefinitionFile("game.exe"); // defaults: init folder "init"
    // Declares the type of the resolutions field, which the store needs to deliver the numbers as
    // a vector.
    work.Write("init/datatypes.ini", "resolutions=long_vector\n");
    work.Write("init/config/resolution.ini", "resolutions=1024,768,800,600\n");
    // Three layers give different answers: 640x480 here, 800x600 in init/config and 1024x768 in
    // settings. The expected 1024 and "low" show that the settings copy wins.
    work.Write("init/options.ini", "[Fullscreen]\nDefaultvalue=0\n[ScreenResolution]\n"
                                   "Defaultvalue=640x480\n[Quality]\nDefaultvalue=High\n");
    work.Write("init/config/config.ini", "config=medium.cfg\n");
    work.Write("init/config/medium.cfg", "fullscreen=0\nscreenresolution=800x600\n");
    work.Write("settings/medium.cfg", "fullscreen=1\nscreenresolution=1024x768\nquality=Low\n");
    DATA() = ObjectDefinitionStore(work.folder.string());
    // The directories are registered before Init, which loads from them.
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    ASSERT_TRUE(DATA().Init());
    GUIOptionsImpl table;
    EXPECT_EQ(table.GetCurrentOptionsFile(), "medium.cfg");
    // The source is given a pointer to the table, so the table must outlive it.
    GUIOptionsSource files(&table);
    ResolutionConfigSource list;
    ASSERT_TRUE(ReadGraphicsSettings(files, list, card));
    EXPECT_EQ(GetApplicationConfig().width, 1024);
    EXPECT_TRUE(GetApplicationConfig().fullscreen);
    EXPECT_EQ(GetApplicationConfig().quality, "low");
    ASSERT_EQ(GetApplicationConfig().resolutions.size(), 2u);
    EXPECT_EQ(GetApplicationConfig().resolutions[1].width, 800);
    EXPECT_EQ(GetApplicationConfig().resolutions[1].height, 600);

    // A missing item does not load.
    std::vector<int32_t> values{1};
    std::filesystem::remove(work.folder / "init/config/resolution.ini");
    // Deleting the file is not enough, since the store may still hold the item it loaded; it is
    // forgotten before Init runs again.
    DATA().ForgetItem("resolution", "config");
    ASSERT_TRUE(DATA().Init());
    EXPECT_FALSE(list.Load(values));
    // The store is global and points into the temporary folder, so it is replaced before that
    // folder goes away with the fixture.
    DATA() = ObjectDefinitionStore();
    shell::ResetDefinitionValues();
}
