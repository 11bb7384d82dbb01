// The graphic system's start-up and shut-down against a renderer on the recording device and
// recorded sibling systems: the order of the steps, the stop at the first failing step with
// its message, the optional parts, the sampler filters and the switches.
#include "game/graphics/GraphicSystemImpl.h"

#include "game/graphics/GraphicSettings.h"
#include "game/graphics/tests/GraphicSiblingsRecorder.h"
#include "game/graphics/tests/GraphicsTestSupport.h"
#include "game/shell/EventSystemImpl.h"

#include "engine/animation/NiBoneLODController.h"
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/tests/DX9TestSupport.h"
#include "engine/main/FrameRateMeter.h"
#include "engine/main/NiLODNode.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiWireframeProperty.h"
#include "engine/main/PixelFormatDesc.h"

#include <cstring>

namespace
{
using graphicstest::ClearLogs;
using graphicstest::LogText;
using graphicstest::SiblingLog;
using graphicstest::SiblingsRecorder;

// The sampler constants that the filter tests read back. SetUp and TearDown walk the same list, so
// a name added here is both registered and released.
const char* const kFilterConstants[] = {"MIN_FILTERTYPE", "MAG_FILTERTYPE", "MIP_FILTERTYPE",
                                        "MAX_ANISOTROPY"};

// Gives each test empty logs, default settings and a recorder in place of the sibling systems. The
// renderer is not made here, because the tests choose the device capabilities, and one of them
// needs to run without a renderer.
class GraphicSystemStartup : public dx9test::DX9Test
{
protected:
    void SetUp() override
    {
        DX9Test::SetUp();
        ClearLogs();
        GetGraphicSettings() = GraphicSettings{};
        // The graphic system takes ownership of the recorder, while the recorded calls end up in
        // the fixture's own log, where the tests read and clear them.
        GRAPHICSYSTEM().SetSiblings(std::make_unique<SiblingsRecorder>(log));
        for (const char* name : kFilterConstants)
        {
            // 99 is not a result that the tests expect, so a constant that was never set cannot
            // pass for a correct one.
            const uint32_t unset = 99;
            NiD3DShaderFactory::RegisterGlobalShaderConstant(name, 1, sizeof unset, &unset);
        }
    }

    void TearDown() override
    {
        // Terminate comes first, while the recorder is still in place to take the shut-down calls.
        // For a test that has already shut down, or never started, it just returns false. The
        // recorder is then removed before the log it reports to goes away with the fixture.
        GRAPHICSYSTEM().Terminate();
        GRAPHICSYSTEM().SetSiblings(nullptr);
        GetGraphicSettings() = GraphicSettings{};
        for (const char* name : kFilterConstants)
            NiD3DShaderFactory::ReleaseGlobalShaderConstant(name);
        DX9Test::TearDown();
    }

    // Windowed on the recording device; the device may offer the filters given.
    void MakeRenderer(uint32_t filterCaps = 0xFFFFFFFFu, uint32_t maxAnisotropy = 16)
    {
        // The capabilities are set on the recording device before the renderer is created on it.
        // The defaults offer all filters and an anisotropy of up to 16, so no fallback takes place
        // unless a test asks for one.
        Hal().caps.TextureFilterCaps = filterCaps;
        Hal().caps.MaxAnisotropy = maxAnisotropy;
        ASSERT_NE(Create(Windowed()), nullptr);
    }

    // Reads a constant as one 32-bit integer. A name that is not registered or has another size
    // gives 12345, which matches no expected value, so the comparison in the test fails with a
    // visible number.
    static uint32_t Constant(const char* name)
    {
        uint32_t size = 0;
        const void* data = nullptr;
        if (!NiD3DShaderFactory::GetGlobalShaderConstant(name, size, data) || size != 4)
            return 12345;
        uint32_t value = 0;
        std::memcpy(&value, data, sizeof value);
        return value;
    }

    // Holds the names of the sibling calls in the order they were made, with any arguments
    // appended. Steps named in failing report failure when they are reached.
    SiblingLog log;
};

// Compares the complete call lists, so an added, dropped or swapped step fails the test. A
// deliberate change to the start-up or shut-down order has to be made in these lists too.
TEST_F(GraphicSystemStartup, InitializeRunsItsStepsInOrderAndTerminateUndoesThem)
{
    MakeRenderer();
    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    ASSERT_TRUE(graphics.Initialize());
    EXPECT_TRUE(graphics.IsInitialized());
    // With the default settings the billboards are brought up but no post-processing step appears,
    // since blooming is not among the default features. The screenshot part comes last, which the
    // failure test further down relies on.
    const std::vector<std::string> startup = {
        "PICKER_CREATE",
        "LIGHTS_INITIALIZE",
        "FOCUS_INITIALIZE",
        "BUBBLES_RESET", // the new-ground response
        "VOLUMES_RESET",
        "GROUNDVIEWER_REBUILD",
        "GROUNDSURFACE_ATTACH",
        "WATER_REBUILD",
        "FOCUS_ATTACH_GROUND",
        "WEATHER_FIRST_STATE_OFF",
        "SHADERS_INITIALIZE",
        "PLANTS_WIND 0.5",
        "PLANTS_INITIALIZE sw 011", // wind usage, trees after water, grass, grass animation
        "PLANTS_UPDATE 0",
        "LENSFLARE_INITIALIZE",
        "EXTERIOR_INITIALIZE",
        "BUBBLES_INITIALIZE",
        "VOLUMES_INITIALIZE",
        "BILLBOARDS_INITIALIZE",
        "SCREENSHOT_CREATE"};
    EXPECT_EQ(log.calls, startup);
    EXPECT_NE(graphics.GetAlphaAccumulator(), nullptr);
    ASSERT_NE(graphics.GetWireframeProperty(), nullptr);
    EXPECT_FALSE(graphics.IsWireframe());
    ASSERT_NE(graphics.GetFrameRateMeter(), nullptr);
    EXPECT_TRUE(graphics.GetFrameRateMeter()->IsEnabled());
    EXPECT_EQ(LogText("error.log"), "");

    log.calls.clear();
    EXPECT_TRUE(graphics.Terminate());
    EXPECT_FALSE(graphics.IsInitialized());
    // The order is not the start-up order reversed: the lights, for example, are started second
    // and also ended second, and the picker, created first, is released fifth.
    const std::vector<std::string> shutdown = {
        "RENDER_BATCHES_CLEAR", "LIGHTS_TERMINATE",       "SCREENSHOT_DELETE",
        "BILLBOARDS_DELETE",    "PICKER_RELEASE",         "GROUNDSURFACE_TERMINATE",
        "CAUSTICS_TERMINATE",   "GROUNDVIEWER_TERMINATE", "WATER_TERMINATE",
        "PLANTS_TERMINATE",     "BUBBLES_TERMINATE",      "VOLUMES_TERMINATE",
        "FOCUS_TERMINATE",      "SHADERS_TERMINATE",      "LENSFLARE_TERMINATE",
        "EXTERIOR_TERMINATE"};
    EXPECT_EQ(log.calls, shutdown);
    EXPECT_EQ(graphics.GetAlphaAccumulator(), nullptr);
    EXPECT_EQ(graphics.GetWireframeProperty(), nullptr);
    EXPECT_EQ(graphics.GetFrameRateMeter(), nullptr);

    // A second shut-down does nothing.
    log.calls.clear();
    // The fixture's TearDown depends on this, as it calls Terminate after every test, including
    // those that have done so themselves.
    EXPECT_FALSE(graphics.Terminate());
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(GraphicSystemStartup, TheReflectionRecordStartsEmptyAndIsReleasedAtShutDown)
{
    MakeRenderer();
    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    ASSERT_TRUE(graphics.Initialize());
    // The reference stays valid across Terminate, because the record belongs to the graphic system
    // object and is emptied, not destroyed.
    ReflectionRecord& reflection = graphics.GetReflection();
    EXPECT_TRUE(reflection.m_Nodes.empty());
    EXPECT_EQ(reflection.m_Textures[0], nullptr);
    EXPECT_EQ(reflection.m_Textures[1], nullptr);
    EXPECT_EQ(reflection.m_Quad, nullptr);
    const float values[4] = {0.5f, 0.5f, 3.0f, 0.01f};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(reflection.m_Values[i], values[i]) << i;
        EXPECT_EQ(reflection.m_Colours[i], NiColorA(1.0f, 0.0f, 0.0f, 0.0f)) << i;
    }

    // What the record holds is given back at shut-down; its values stay.
    NiPointer<NiNode> node = new NiNode;
    NiPointer<NiNode> quad = new NiNode;
    NiPointer<NiSourceTexture> texture = NiSourceTexture::CreateFromPixelData(
        new NiPixelData(4, 4, PixelFormatDesc::RGBA32()), TextureFormatPrefs());
    ASSERT_NE(texture, nullptr);
    reflection.m_Nodes.push_back(node);
    reflection.m_Textures[0] = static_cast<NiSourceTexture*>(texture);
    reflection.m_Textures[1] = static_cast<NiSourceTexture*>(texture);
    reflection.m_Quad = static_cast<NiNode*>(quad);
    // One reference is held by the local pointer and one by each of the two slots, making 3. After
    // Terminate only the local one may be left, so a slot that was not cleared would show as 2 or
    // more.
    ASSERT_EQ(texture->GetRefCount(), 3u);
    EXPECT_TRUE(graphics.Terminate());
    EXPECT_TRUE(reflection.m_Nodes.empty());
    EXPECT_EQ(reflection.m_Textures[0], nullptr);
    EXPECT_EQ(reflection.m_Textures[1], nullptr);
    EXPECT_EQ(reflection.m_Quad, nullptr);
    EXPECT_EQ(node->GetRefCount(), 1u);
    EXPECT_EQ(quad->GetRefCount(), 1u);
    EXPECT_EQ(texture->GetRefCount(), 1u);
    EXPECT_EQ(reflection.m_Values[3], 0.01f);
}

TEST_F(GraphicSystemStartup, TheTickHandlersAreRegisteredWithTheirIntervalsAndLevels)
{
    MakeRenderer();
    EventSystemImpl& events = EVENTSYSTEM();
    // Other systems may have timer handlers of their own, so the count is taken before start-up
    // and compared as a difference of two.
    const size_t before = events.GetHandlerCount(evtTimer);
    ASSERT_TRUE(GRAPHICSYSTEM().Initialize());
    EXPECT_EQ(events.GetHandlerCount(evtTimer), before + 2);
    // The table lists handlers as text under a heading for their level, so a handler's level
    // follows from its position between two headings. Update runs at each tick on level 0, the
    // debug update at every 25th tick on level 1.
    const std::string table = events.GetCallbackTimeLog(evtTimer);
    const size_t level0 = table.find("Level 0:");
    const size_t level1 = table.find("Level 1:");
    const size_t level2 = table.find("Level 2:");
    const size_t update = table.find("GraphicSystemImpl::Update:\n\t\t\t\t(interval = 1 ticks)");
    const size_t debug =
        table.find("GraphicSystemImpl::UpdateDebugGraphics:\n\t\t\t\t(interval = 25 ticks)");
    ASSERT_NE(update, std::string::npos) << table;
    ASSERT_NE(debug, std::string::npos) << table;
    EXPECT_TRUE(update > level0 && update < level1);
    EXPECT_TRUE(debug > level1 && debug < level2);
}

// Runs one start-up for each step that can fail. The cases follow each other without a Terminate,
// so a failed Initialize must also leave the system in a state from which it can be tried again.
TEST_F(GraphicSystemStartup, AFailingStepLogsItsMessageAndStopsTheStartUp)
{
    struct Case
    {
        const char* failing;
        const char* message;
    };
    for (const Case& c : {
             Case{"PICKER_CREATE", "GRAPHICSYSTEM: InitializePicker() failed!"},
             Case{"LIGHTS_INITIALIZE", "GRAPHICSYSTEM: LIGHTSYSTEM().Initialize() failed!"},
             Case{"FOCUS_INITIALIZE", "GRAPHICSYSTEM: FOCUSSYSTEM().Initialize() failed!"},
             Case{"SHADERS_INITIALIZE", "GRAPHICSYSTEM: SHADERSYSTEM.Initialize() failed!"},
             Case{"PLANTS_INITIALIZE", "GRAPHICSYSTEM: PLANTSYSTEM().Initialize() failed!"},
             Case{"LENSFLARE_INITIALIZE", "GRAPHICSYSTEM: LENSFLARE.Initialize() failed!"},
             Case{"EXTERIOR_INITIALIZE", "GRAPHICSYSTEM: EXTERIORAREA().Initialize() failed!"},
             Case{"BUBBLES_INITIALIZE", "GRAPHICSYSTEM: DEEP_SEA_BUBBLES().Initialize() failed!"},
             Case{"VOLUMES_INITIALIZE", "GRAPHICSYSTEM: DEEP_SEA_VOLUMES().Initialize() failed!"},
         })
    {
        SCOPED_TRACE(c.failing);
        // The renderer is created on the first pass and used again as long as it is still there.
        if (!renderer)
            MakeRenderer();
        ClearLogs();
        log.calls.clear();
        // The list is replaced, not extended, so the step of the previous case succeeds again and
        // start-up gets as far as the current one.
        log.failing = {c.failing};
        EXPECT_FALSE(GRAPHICSYSTEM().Initialize());
        EXPECT_FALSE(GRAPHICSYSTEM().IsInitialized());
        EXPECT_NE(LogText("error.log").find(c.message), std::string::npos) << LogText("error.log");
        EXPECT_NE(LogText("error.log").find("Source\\GraphicSystem"), std::string::npos);
        // Nothing after the failing step ran.
        const std::vector<std::string> rest =
            log.From(std::string(c.failing) +
                     (std::strcmp(c.failing, "PLANTS_INITIALIZE") ? "" : " sw 011"));
        EXPECT_EQ(rest.size(), 1u);
        EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "SCREENSHOT_CREATE"), 0);
    }
}

TEST_F(GraphicSystemStartup, WithoutRendererOrDeviceTheStartUpFailsEarly)
{
    // No renderer at all.
    EXPECT_FALSE(GRAPHICSYSTEM().Initialize());
    EXPECT_NE(LogText("error.log").find("GRAPHICSYSTEM: GetRenderer() failed!"), std::string::npos);
    // The renderer is checked before the first sibling is touched, so there is nothing to undo
    // after this failure.
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(GraphicSystemStartup, ASecondInitializeFailsAndChangesNothing)
{
    MakeRenderer();
    ASSERT_TRUE(GRAPHICSYSTEM().Initialize());
    log.calls.clear();
    // The refused call returns false although the system is running, so the result alone does not
    // tell whether the system is usable; IsInitialized does.
    EXPECT_FALSE(GRAPHICSYSTEM().Initialize());
    EXPECT_NE(LogText("error.log").find("GRAPHICSYSTEM: Already initialized!"), std::string::npos);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_TRUE(GRAPHICSYSTEM().IsInitialized());
}

TEST_F(GraphicSystemStartup, TheOptionalPartsFollowTheFeatureBits)
{
    MakeRenderer();
    GraphicSettings& settings = GetGraphicSettings();
    // The supported bits must be widened first, because SetFeature drops bits that are not
    // supported when it turns features on.
    settings.supportedFeatures |= GraphicSettings::BLOOMING | GraphicSettings::TREES_AFTER_WATER;
    settings.SetFeature(GraphicSettings::BLOOMING | GraphicSettings::TREES_AFTER_WATER, true);
    settings.SetFeature(GraphicSettings::BILLBOARD_TEXTURES | GraphicSettings::GRASS, false);
    settings.speedTreeWindUsage = "gpu";
    log.failing = {"POSTPROCESS_CREATE"}; // bloom that does not come up is left out
    ASSERT_TRUE(GRAPHICSYSTEM().Initialize());
    // The bloom bit is enabled, yet the mode stays off because its creation failed. Unlike the
    // steps in the failure test, this one neither stops the start-up nor writes to the error log.
    EXPECT_FALSE(GRAPHICSYSTEM().GetPostProcessMode());
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "POSTPROCESS_CREATE"), 1);
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "BILLBOARDS_INITIALIZE"), 0);
    // The digits 101 mean trees after water on, grass off and grass animation still on from the
    // defaults; a default start-up logs 011.
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "PLANTS_INITIALIZE gpu 101"), 1);
    EXPECT_EQ(LogText("error.log"), "");

    log.calls.clear();
    GRAPHICSYSTEM().Terminate();
    // Shut-down skips the parts that were not brought up, whether they failed or were switched
    // off.
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "POSTPROCESS_DELETE"), 0);
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "BILLBOARDS_DELETE"), 0);
}

TEST_F(GraphicSystemStartup, AFeatureBitIsOnlyTurnedOnWhereSupported)
{
    GraphicSettings settings;
    EXPECT_EQ(settings.supportedFeatures, 0x17u);
    EXPECT_EQ(settings.enabledFeatures, 0x17u);
    // Turning off clears both bits, and turning on brings back just what is supported. If blooming
    // got through, the value would no longer be 0x17.
    settings.SetFeature(GraphicSettings::BLOOMING | GraphicSettings::ICONS, false);
    settings.SetFeature(GraphicSettings::BLOOMING | GraphicSettings::ICONS, true);
    EXPECT_EQ(settings.enabledFeatures, 0x17u);
}

// The filter numbers are those of Direct3D: 0 none, 1 point, 2 linear, 3 anisotropic. An
// anisotropy above 1 overrides the chosen kind with anisotropic filtering and a linear mip filter,
// as far as the device allows.
TEST_F(GraphicSystemStartup, SamplerFiltersFollowTheKindTheAnisotropyAndTheDevice)
{
    constexpr uint32_t kAll = 0xFFFFFFFFu;
    constexpr uint32_t kNoAnisotropic =
        ~(platform::D3DPTFILTERCAPS_MINFANISOTROPIC | platform::D3DPTFILTERCAPS_MAGFANISOTROPIC);
    struct Case
    {
        uint32_t caps, deviceMaxAnisotropy;
        uint32_t textureFilter, anisotropy; // settings at start-up
        uint32_t minMag, mip, maxAnisotropy;
    };
    // Setting 0 gives the same filters here as setting 1, whereas SetSamplerFilters(0, 1) gives
    // point filtering. In the fifth row 4 is asked for but the device stops at 2. In the sixth the
    // filter drops to linear while the anisotropy value stays 4.
    for (const Case& c : {
             Case{kAll, 16, 0, 1, 2, 0, 1}, Case{kAll, 16, 1, 1, 2, 0, 1},
             Case{kAll, 16, 2, 1, 2, 2, 1}, Case{kAll, 16, 1, 4, 3, 2, 4},
             Case{kAll, 2, 1, 4, 3, 2, 2},            // the device's maximum
             Case{kNoAnisotropic, 16, 1, 4, 2, 2, 4}, // falls back to linear
             Case{platform::D3DPTFILTERCAPS_MINFPOINT | platform::D3DPTFILTERCAPS_MAGFPOINT, 1, 2,
                  1, 1, 0, 1}, // linear to point, mip to none
         })
    {
        SCOPED_TRACE(::testing::Message()
                     << c.caps << " " << c.textureFilter << " " << c.anisotropy);
        MakeRenderer(c.caps, c.deviceMaxAnisotropy);
        GetGraphicSettings().textureFilter = c.textureFilter;
        GetGraphicSettings().anisotropy = c.anisotropy;
        ASSERT_TRUE(GRAPHICSYSTEM().Initialize());
        EXPECT_EQ(Constant("MIN_FILTERTYPE"), c.minMag);
        EXPECT_EQ(Constant("MAG_FILTERTYPE"), c.minMag);
        EXPECT_EQ(Constant("MIP_FILTERTYPE"), c.mip);
        EXPECT_EQ(Constant("MAX_ANISOTROPY"), c.maxAnisotropy);
        // The values in effect are written back to the settings, so a request for 4 on a device
        // limited to 2 leaves 2 there.
        EXPECT_EQ(GetGraphicSettings().minFilter, c.minMag);
        EXPECT_EQ(GetGraphicSettings().mipFilter, c.mip);
        EXPECT_EQ(GetGraphicSettings().anisotropy, c.maxAnisotropy);
        // The renderer is dropped after the shut-down so that the next row gets a new device with
        // its own capabilities.
        GRAPHICSYSTEM().Terminate();
        renderer = nullptr;
    }
}

TEST_F(GraphicSystemStartup, TheFilterKindsOfTheOptionsMenu)
{
    MakeRenderer();
    ASSERT_TRUE(GRAPHICSYSTEM().Initialize());
    // kind: minification and magnification, mip
    const uint32_t expected[][2] = {{1, 0}, {2, 0}, {2, 2}, {1, 1}, {1, 2}, {2, 1}, {0, 0}};
    for (uint32_t kind = 0; kind < 7; ++kind)
    {
        GRAPHICSYSTEM().SetSamplerFilters(kind, 1);
        EXPECT_EQ(Constant("MIN_FILTERTYPE"), expected[kind][0]) << kind;
        EXPECT_EQ(Constant("MIP_FILTERTYPE"), expected[kind][1]) << kind;
    }
    // Below 2 the anisotropy is 1 whatever the kind.
    GRAPHICSYSTEM().SetSamplerFilters(2, 0);
    EXPECT_EQ(Constant("MAX_ANISOTROPY"), 1u);
}

TEST_F(GraphicSystemStartup, DeviceResetReachesTheDeviceParts)
{
    // Anisotropic filtering is withheld, so after the reset a request for 8 gives linear (2) and
    // not 3, while the value 8 is kept because it is within the device's 16.
    MakeRenderer(
        ~(platform::D3DPTFILTERCAPS_MINFANISOTROPIC | platform::D3DPTFILTERCAPS_MAGFANISOTROPIC));
    GetGraphicSettings().supportedFeatures |= GraphicSettings::BLOOMING;
    GetGraphicSettings().SetFeature(GraphicSettings::BLOOMING, true);
    ASSERT_TRUE(GRAPHICSYSTEM().Initialize());
    log.calls.clear();
    // True announces that the device is about to go, false that it is back. Between the two calls
    // the device counts as having no capabilities, which is why the same filter request gives
    // different results.
    EXPECT_TRUE(GRAPHICSYSTEM().OnDeviceReset(true));
    // Without capabilities every filter is none.
    GRAPHICSYSTEM().SetSamplerFilters(2, 8);
    EXPECT_EQ(Constant("MIN_FILTERTYPE"), 0u);
    EXPECT_EQ(Constant("MAX_ANISOTROPY"), 1u);
    EXPECT_TRUE(GRAPHICSYSTEM().OnDeviceReset(false));
    GRAPHICSYSTEM().SetSamplerFilters(2, 8);
    EXPECT_EQ(Constant("MIN_FILTERTYPE"), 2u);
    EXPECT_EQ(Constant("MAX_ANISOTROPY"), 8u);
    // The picker hears only of the return of the device. Post-processing takes part because
    // blooming was enabled before start-up.
    const std::vector<std::string> expected = {"SCREENSHOT_DEVICE_LOST", "POSTPROCESS_DEVICE_LOST",
                                               "PICKER_DEVICE_RESET", "SCREENSHOT_DEVICE_RESET",
                                               "POSTPROCESS_DEVICE_RESET"};
    EXPECT_EQ(log.calls, expected);
}

TEST_F(GraphicSystemStartup, SwitchesAndTheirLimits)
{
    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    // Pairs each toggle method with the flag it flips, so one loop covers them all. The switches
    // work without Initialize, which this test never calls.
    struct Toggle
    {
        bool (GraphicSystemImpl::*toggle)();
        bool GraphicSystemImpl::*flag;
    };
    for (const Toggle& t :
         {Toggle{&GraphicSystemImpl::ToggleUpdate, &GraphicSystemImpl::m_UpdateSwitch},
          Toggle{&GraphicSystemImpl::ToggleGround, &GraphicSystemImpl::m_GroundSwitch},
          Toggle{&GraphicSystemImpl::ToggleWater, &GraphicSystemImpl::m_WaterSwitch},
          Toggle{&GraphicSystemImpl::ToggleSkydome, &GraphicSystemImpl::m_SkydomeSwitch},
          Toggle{&GraphicSystemImpl::ToggleShadows, &GraphicSystemImpl::m_ShadowsSwitch},
          Toggle{&GraphicSystemImpl::ToggleFog, &GraphicSystemImpl::m_FogSwitch}})
    {
        EXPECT_TRUE(graphics.*t.flag);
        EXPECT_FALSE((graphics.*t.toggle)()); // the key goes on to other handlers
        EXPECT_FALSE(graphics.*t.flag);
        (graphics.*t.toggle)();
        EXPECT_TRUE(graphics.*t.flag);
    }
    graphics.SetShadows(true); // the same value: nothing
    EXPECT_TRUE(graphics.m_ShadowsSwitch);

    // The global level of detail stops at -1 (no override) for scenes and bones.
    ASSERT_EQ(NiLODNode::GetGlobalLOD(), -1);
    // The level is already at its lower end, so lowering it changes nothing. Two raises then go
    // from -1 to 0 to 1, and of the three lowerings that follow the last one has no effect.
    graphics.ChangeGlobalLOD(false);
    EXPECT_EQ(NiLODNode::GetGlobalLOD(), -1);
    EXPECT_EQ(NiBoneLODController::GetGlobalLOD(), -1);
    graphics.ChangeGlobalLOD(true);
    graphics.ChangeGlobalLOD(true);
    EXPECT_EQ(NiLODNode::GetGlobalLOD(), 1);
    EXPECT_EQ(NiBoneLODController::GetGlobalLOD(), 1);
    graphics.ChangeGlobalLOD(false);
    graphics.ChangeGlobalLOD(false);
    graphics.ChangeGlobalLOD(false);
    EXPECT_EQ(NiLODNode::GetGlobalLOD(), -1);
    EXPECT_EQ(NiBoneLODController::GetGlobalLOD(), -1);

    // The global scale stays within 0 and 10.
    graphics.m_GlobalScale = 9.95f;
    graphics.ChangeGlobalScale(true);
    graphics.ChangeGlobalScale(true);
    EXPECT_FLOAT_EQ(graphics.m_GlobalScale, 10.0f);
    graphics.m_GlobalScale = 0.1f;
    graphics.ChangeGlobalScale(false);
    graphics.ChangeGlobalScale(false);
    EXPECT_FLOAT_EQ(graphics.m_GlobalScale, 0.0f);
    // The graphic system outlives the test and TearDown does not restore this scale, so it is set
    // back by hand, as is the water effect value at the end.
    graphics.m_GlobalScale = 1.0f;

    EXPECT_FLOAT_EQ(graphics.GetWaterEffectValue(1), 3.0f);
    graphics.SetWaterEffectValue(1, 4.0f);
    graphics.SetWaterEffectValue(3, 9.0f); // outside: ignored
    EXPECT_FLOAT_EQ(graphics.GetWaterEffectValue(1), 4.0f);
    // Reading an index outside the range gives 0, which also shows that the 9 was not stored.
    EXPECT_FLOAT_EQ(graphics.GetWaterEffectValue(3), 0.0f);
    graphics.SetWaterEffectValue(1, 3.0f);
}
} // namespace
