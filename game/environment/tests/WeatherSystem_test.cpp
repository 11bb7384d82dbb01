/*
 * Drives the one weather system through its setters and reads the effect where it lands: in the
 * particle systems, the recorded render states, the master light, the ground viewer and the snow
 * layer of the cells. The fixture swaps in a small data store and two generated particle models
 * before a test and shuts the weather down after it. Since the system is a singleton, whatever a
 * test switches and the fixture does not reset has to be put back by the test itself. Tests call
 * Initialize themselves, because some need another weather list first.
 */
#include "game/environment/CWeatherSystemImpl.h"
#include "game/environment/EnvironmentModels.h"
#include "game/environment/WeatherParticles.h"
#include "game/environment/tests/EnvironmentTestSupport.h"

#include "engine/main/NiCamera.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysEmitterCtlr.h"
#include "engine/particle/NiParticleSystem.h"
#include "game/ai/AISystemImpl.h"
#include "game/environment/CExteriorAreaImpl.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/graphics/CLensFlareImpl.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"
#include "platform/win32/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Gives the store the type of each key, so that the typed reads find them: "weather" becomes a
// list of strings, "initialcolor" a colour with alpha.
constexpr char kWeatherTypes[] = "weather=string_vector\nflashprobability=uchar\nnumpps=float\n"
                          "speed=float\nspeedvar=float\nlifespan=float\nlifespanvar=float\n"
                          "emitterradius=float\ninitialradius=float\ninitialcolor=nicolora\n";

// The device takes float render states as raw 32-bit patterns; copying the bytes turns them back,
// so 0x3F800000 reads as 1.0.
float Bits(uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The recorder is a member, so it is built before SetUp and destroyed after TearDown: the renderer
// still stands while TearDown calls the weather.
class WeatherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One list covers four kinds of entry: slot 0 a full item, slot 1 "nil", slot 2 a name
        // without an item, slot 3 an item whose model has no particle system.
        UseWeather("flashprobability=250\nweather=rain,nil,hail,broken\n");
        ParticleModelSpec rain;
        rain.capacity = 64;
        ASSERT_TRUE(envtest::SaveCastModel("cast/particle/rain.nif", MakeParticleModel(rain)));
        ParticleModelSpec broken;
        broken.withSystem = false;
        ASSERT_TRUE(envtest::SaveCastModel("cast/particle/broken.nif", MakeParticleModel(broken)));
        AISYSTEM().SetGameSpeed(1);
        // The expected birth counts rest on this tick: 100 particles a second x 0.04 s = 4 births.
        AISYSTEM().SetSecondsPerTick(0.04f);
        envtest::ClearLogs();
    }
    void TearDown() override
    {
        CWeatherSystemImpl& weather = WEATHERSYSTEM();
        // The switches go back before Terminate, while the particle systems they act on still
        // exist.
        weather.SetPrecipitation(false);
        weather.SetFogEnabled(true);
        weather.Terminate();
        weather.SetInitialized(false);
        AISYSTEM().SetGameSpeed(0);
    }

    // Replaces the whole store. An empty string leaves weather.ini out altogether, which is a
    // different case from a file that lacks the list.
    static void UseWeather(const std::string& weather)
    {
        std::map<std::string, std::string> files = {
            {"datatypes.ini", kWeatherTypes},
            {"particle/rain.ini",
             "numpps=100\nspeed=0\nspeedvar=0\nlifespan=2\nlifespanvar=0\nemitterradius=3000\n"},
            {"particle/broken.ini", "numpps=100\n"}};
        if (!weather.empty())
            files["weather.ini"] = weather;
        envtest::UseStoreWith(files);
    }

    platform::RecordingDevice& Device() { return *recorder.driver.LastDevice(); }

    envtest::RecordingRenderer recorder;
};
} // namespace

// Checks slot by slot what Initialize made of the list, then that it refuses when the item or its
// list is absent.
TEST_F(WeatherTest, TheListFillsTheSlotsAndTheModelsOwnEmittersMakeWay)
{
    CWeatherSystemImpl& weather = WEATHERSYSTEM();
    ASSERT_TRUE(weather.Initialize());
    EXPECT_TRUE(weather.IsInitialized());
    EXPECT_EQ(weather.GetFlashProbability(), 100); // 250 held to 100
    // "nil", an entry without item and a model without particle system leave empty slots.
    for (int32_t slot : {1, 2, 3})
        EXPECT_EQ(weather.GetParticleSystem(slot), nullptr) << slot;
    CWeatherParticleSystem* rain = weather.GetParticleSystem(CWeatherSystemImpl::kRainSlot);
    ASSERT_NE(rain, nullptr);
    CWeatherEmitter* emitter = rain->GetEmitter();
    ASSERT_NE(emitter, nullptr);
    EXPECT_STREQ(emitter->GetName(), "WeatherSysEmitter");
    EXPECT_EQ(emitter->GetOrder(), 1000u);
    // Loading alone starts no rain; the emitter waits until precipitation is switched on.
    EXPECT_FALSE(emitter->GetActive());
    EXPECT_EQ(emitter->GetParticlesPerSecond(), 100.0f);
    EXPECT_EQ(emitter->GetEmitterRadius(), 3000.0f);
    EXPECT_EQ(emitter->GetLifeSpan(), 2.0f);
    EXPECT_EQ(emitter->GetSpeedVar(), 0.0f);
    EXPECT_EQ(emitter->GetInitialRadius(), 1.0f); // a missing key takes its default
    NiParticleSystem* system = rain->GetParticleSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->GetWorldSpace());
    // Were the model's own emitter still there, it would add births that neither cloudiness nor
    // temperature governs.
    EXPECT_EQ(system->FindModifier("ArtistEmitter"), nullptr);
    // The controllers that drove the removed emitter must be gone from the chain too.
    for (NiTimeController* c = system->GetControllers(); c; c = c->GetNext())
        EXPECT_FALSE(NiIsKindOf(NiPSysEmitterCtlr, c));
    EXPECT_EQ(rain->GetLiveParticles(), 0u);

    // Without the item the start-up step fails.
    weather.Terminate();
    // The store must be swapped before Initialize, which is where the items are read.
    UseWeather("");
    EXPECT_FALSE(weather.Initialize());
    // The item without its list fails as well.
    weather.Terminate();
    UseWeather("flashprobability=3\n");
    EXPECT_FALSE(weather.Initialize());
}

TEST_F(WeatherTest, PrecipitationShowsRainOrSnowByTheTemperature)
{
    CWeatherSystemImpl& weather = WEATHERSYSTEM();
    // The same item in both slots gives a rain and a snow system without a second model.
    UseWeather("weather=rain,rain\n");
    ASSERT_TRUE(weather.Initialize());
    CWeatherParticleSystem* rain = weather.GetParticleSystem(0);
    CWeatherParticleSystem* snow = weather.GetParticleSystem(1);
    ASSERT_TRUE(rain && snow);
    // The steps run in order on one system, so each starts from the state the last one left. Zero
    // degrees still counts as rain and -0.5 as snow, and the change from 5 to -2 swaps the two
    // while precipitation stays on.
    struct Step
    {
        float temperature;
        bool precipitation;
        bool rain, snow;
    } steps[] = {
        {5.0f, false, false, false}, {5.0f, true, true, false},   {-2.0f, true, false, true},
        {0.0f, true, true, false},   {-0.5f, true, false, true},  {-0.5f, false, false, false},
    };
    for (const Step& s : steps)
    {
        weather.SetTemperature(s.temperature);
        weather.SetPrecipitation(s.precipitation);
        EXPECT_EQ(rain->IsActive(), s.rain) << s.temperature << " " << s.precipitation;
        EXPECT_EQ(snow->IsActive(), s.snow) << s.temperature << " " << s.precipitation;
    }
    // Before initialisation the temperature is not taken.
    weather.SetInitialized(false);
    // The value checked below is the -0.5 of the last step, which shows that the call was ignored.
    weather.SetTemperature(-30.0f);
    EXPECT_EQ(weather.GetTemperature(), -0.5f);
}

TEST_F(WeatherTest, FogStatesOnTheDevice)
{
    CWeatherSystemImpl& weather = WEATHERSYSTEM();
    // Cleared before Initialize, so the log searched further down holds the states set at start-up
    // as well as those set by the cases.
    recorder.driver.ClearLog();
    ASSERT_TRUE(weather.Initialize());
    platform::RecordingDevice& device = Device();
    EXPECT_EQ(device.RenderState(platform::D3DRS_FOGTABLEMODE), platform::D3DFOG_EXP);
    EXPECT_EQ(device.RenderState(platform::D3DRS_FOGCOLOR), 0xFFFFFFFFu);
    // Without a sky dome the fog lies at the camera.
    const float radius = EXTERIORAREA().GetSkydomeRadius();
    // The device gets a thousandth of the density: 0.5 becomes 0.0005. Fog goes off both when it
    // is disabled, whatever the density, and when it is enabled with density 0.
    struct Case
    {
        bool enabled;
        float density;
        float deviceDensity;
        uint32_t fogOn;
    } cases[] = {{true, 0.5f, 0.0005f, 1u}, {true, 0.0f, 0.0f, 0u}, {false, 0.8f, 0.0f, 0u},
                 {true, 1.0f, 0.001f, 1u}};
    for (const Case& c : cases)
    {
        // Each case starts from fog off, so its result does not lean on the case before it.
        weather.SetFogEnabledState(false);
        weather.SetFogEnabled(c.enabled);
        weather.SetFog(c.density);
        const float end = 1.25f * radius;
        EXPECT_FLOAT_EQ(Bits(*device.RenderState(platform::D3DRS_FOGEND)), end) << c.density;
        // The start moves towards the camera as the density grows: 0.95 of the end distance at
        // density 0, 0.45 at 0.5, and -0.05, just behind the camera, at 1. It follows the density
        // asked for even while fog is disabled.
        EXPECT_FLOAT_EQ(Bits(*device.RenderState(platform::D3DRS_FOGSTART)),
                        (1.0f - c.density) * end - 0.05f * end)
            << c.density;
        EXPECT_FLOAT_EQ(Bits(*device.RenderState(platform::D3DRS_FOGDENSITY)), c.deviceDensity)
            << c.density;
        EXPECT_EQ(device.RenderState(platform::D3DRS_FOGENABLE), c.fogOn) << c.density;
        EXPECT_EQ(GROUNDVIEWER().m_FogEnabled, c.fogOn != 0u) << c.density;
        EXPECT_FLOAT_EQ(GROUNDVIEWER().m_FogDensity, c.deviceDensity) << c.density;
    }
    // The clouds grey the fog: red, green and blue truncated, alpha 255.
    weather.SetCloudiness(0.5f);
    // Cloudiness 0.5 takes a quarter off white: 0.75 x 255 = 191.25, cut to 191, which is 0xBF.
    EXPECT_EQ(device.RenderState(platform::D3DRS_FOGCOLOR), 0xFFBFBFBFu);
    EXPECT_FLOAT_EQ(GROUNDVIEWER().GetFogColor().g, 0.75f);
    // The six fog states, each set through the device.
    for (const char* state : {"D3DRS_FOGTABLEMODE", "D3DRS_FOGCOLOR", "D3DRS_FOGSTART",
                              "D3DRS_FOGEND", "D3DRS_FOGDENSITY", "D3DRS_FOGENABLE"})
        EXPECT_FALSE(recorder.driver.LogLines(std::string("SetRenderState(") + state).empty())
            << state;
    // After the end no fog call reaches the device, which may be gone with its renderer.
    weather.Terminate();
    // Empties the log of the calls made so far; otherwise the check for no calls would find them.
    recorder.driver.ClearLog();
    weather.SetFogColor(0.5f, 0.5f, 0.5f, 1.0f);
    weather.SetFog(0.5f);
    weather.SetFogEnabled(true);
    EXPECT_TRUE(recorder.driver.LogLines("SetRenderState(").empty());
}

// The dimmer falls by half the cloudiness, so 0.1 gives 0.95 and 1.0 gives 0.5, unless lightning
// holds it at 1. The sun's flare goes by cloudiness alone: it is still shown at 0.1, hidden at
// 0.2, and a flash does not bring it back.
TEST_F(WeatherTest, CloudinessDimsTheMasterLightAndHidesTheSunsFlare)
{
    // The light system has to start first, since it supplies the master light that the weather
    // dims.
    ASSERT_TRUE(LIGHTSYSTEM().Initialize());
    std::shared_ptr<GameObject> light = LIGHTSYSTEM().GetMasterLight();
    ASSERT_TRUE(light);
    CWeatherSystemImpl& weather = WEATHERSYSTEM();
    struct Case
    {
        float cloudiness;
        bool lightning;
        float dimmer;
        bool sun;
    } cases[] = {{0.0f, false, 1.0f, true},
                 {0.1f, false, 0.95f, true},
                 {0.2f, false, 0.9f, false},
                 {1.0f, false, 0.5f, false},
                 {1.0f, true, 1.0f, false}}; // a flash lights the scene fully
    for (const Case& c : cases)
    {
        // Set before the cloudiness, so the flash is already in force when the dimmer is worked
        // out.
        weather.SetLightning(c.lightning);
        weather.SetCloudiness(c.cloudiness);
        // The flag tells a dimmer that is really on the light from a value returned for a missing
        // variable.
        bool found = false;
        EXPECT_FLOAT_EQ(light->FindFloatVariableByName("DIMMER", found), c.dimmer) << c.cloudiness;
        EXPECT_TRUE(found);
        EXPECT_EQ(LENSFLARE().IsSunVisible(), c.sun) << c.cloudiness;
    }
    // TearDown does not reset lightning, and a flash left on would keep the light undimmed in
    // later tests.
    weather.SetLightning(false);
    LIGHTSYSTEM().Terminate();
}

TEST_F(WeatherTest, BirthsInViewFollowTheIntensity)
{
    CWeatherSystemImpl& weather = WEATHERSYSTEM();
    ASSERT_TRUE(weather.Initialize());
    NiPointer<NiCamera> camera = new NiCamera;
    camera->AssignFrustum(ViewFrustum(-0.5f, 0.5f, 0.4f, -0.4f, 10.0f, 10000.0f));
    camera->SetTranslate(NiPoint3(100.0f, 200.0f, 300.0f));
    camera->Update(0.0f);
    weather.SetTemperature(10.0f);
    weather.SetPrecipitation(true);
    CWeatherParticleSystem* rain = weather.GetParticleSystem(0);
    ASSERT_NE(rain, nullptr);
    // A fixed seed makes the random placement of the births the same on every run.
    platform::CrtSrand(7);

    // Full cloud at speed 1 gives 100 x 0.04 = 4 births. Cloudiness of 0.75 or less gives none,
    // and so does a game at speed 0 under full cloud. The 2 births at 0.9 fit a rise from nothing
    // at 0.75 to full at 1: 0.6 x 4 = 2.4, cut to 2.
    struct Case
    {
        float cloudiness;
        int32_t speed;
        uint32_t births; // 100 per second at full strength, 0.04 s a tick
    } cases[] = {{0.75f, 1, 0}, {0.5f, 1, 0}, {1.0f, 0, 0}, {1.0f, 1, 4}, {0.9f, 1, 2}};
    float time = 0.0f;
    for (const Case& c : cases)
    {
        // No cloud means no births during the clearing update, so the count starts from zero for
        // each case.
        weather.SetCloudiness(0.0f);
        rain->Reset();
        time += 1.0f;
        weather.UpdateParticles(time, camera); // clears
        weather.SetCloudiness(c.cloudiness);
        AISYSTEM().SetGameSpeed(c.speed);
        // The clock moves by only 0.01 s, yet 4 births are expected: the number follows the length
        // of a game tick and not the time passed between two updates.
        time += 0.01f;
        weather.UpdateParticles(time, camera);
        EXPECT_EQ(rain->GetLiveParticles(), c.births) << c.cloudiness << " " << c.speed;
    }

    // Each birth lies ahead of the camera, beyond near + 200, within the emitter radius, within
    // 1.2 times the view's half width and above the view axis.
    AISYSTEM().SetGameSpeed(1);
    weather.SetCloudiness(0.0f);
    rain->Reset();
    weather.UpdateParticles(time += 1.0f, camera);
    weather.SetCloudiness(1.0f);
    // Twenty updates of 4 births make 80, more than the 64 places the rain model has.
    for (int32_t i = 0; i < 20; ++i)
    {
        time += 0.01f;
        weather.UpdateParticles(time, camera);
    }
    NiPSysData* data = rain->GetParticleSystem()->GetPSysData();
    const uint32_t live = data->GetActiveVertexCount();
    ASSERT_GT(live, 40u); // 80 born, a few of the oldest gone again
    const NiPoint3 eye = camera->GetWorldLocation();
    for (uint16_t i = 0; i < data->GetActiveVertexCount(); ++i)
    {
        // The offset from the eye is split along the camera's three axes, so that each limit can
        // be checked by itself.
        const NiPoint3 d = data->GetVertices()[i] - eye;
        const float ahead = d.Dot(camera->GetWorldDirection());
        const float up = d.Dot(camera->GetWorldUpVector());
        const float side = d.Dot(camera->GetWorldRightVector());
        // The near plane at 10 plus 200 gives 210; the small allowance here and below is for
        // rounding.
        EXPECT_GE(ahead, 210.0f - 0.01f) << i;
        EXPECT_LE(ahead, 3000.0f + 0.01f) << i;
        EXPECT_GE(up, -0.01f) << i;
        // The frustum's 0.4 and 0.5 are half extents at distance 1 and grow with the distance: at
        // 1000 ahead a birth may lie up to 480 above the axis and 600 to either side.
        EXPECT_LE(up, 1.2f * 0.4f * ahead + 0.01f) << i;
        EXPECT_LE(std::fabs(side), 1.2f * 0.5f * ahead + 0.01f) << i;
    }

    // Switched off by the option: nothing is updated.
    weather.SetParticlesEnabled(false);
    // Reset only asks for the clearing, which the next update carries out. With updates switched
    // off the old count therefore stays.
    rain->Reset();
    weather.UpdateParticles(time + 1.0f, camera);
    EXPECT_EQ(rain->GetLiveParticles(), live);
    // The option outlives the test, and with it off no later test would see a birth.
    weather.SetParticlesEnabled(true);
}

TEST_F(WeatherTest, SnowSettlesAndMeltsWithTheCellNoticesInOrder)
{
    CWeatherSystemImpl& weather = WEATHERSYSTEM();
    ASSERT_TRUE(weather.Initialize());
    World& world = WORLD();
    ASSERT_TRUE(world.Initialize(1, 4, 100.0f));
    std::vector<GroundCell>& cells = world.m_GroundGrid.GetCells();
    // All cells start alike, so any difference in the results comes from the few cells changed
    // below.
    for (GroundCell& cell : cells)
        cell.surface = cell.shownSurface = 5;
    cells[1].shownSurface = 2; // a rock face: never snowy
    cells[2].surface = 8;      // at most half covered
    std::vector<WaterCell>& water = WaterSimulationOfWorld()->GetCells();
    water[3].volume = 1.0f; // wet
    // Snow put on the wet cell beforehand, so that its loss can be seen.
    cells[3].layer[0] = 0.7f;
    std::vector<std::pair<int32_t, CellSet>> notices;
    // The step refers to the local list, so it must be taken off again before the test returns;
    // the last line does that.
    world.CellChangeSteps().push_back(
        [&notices](int32_t kind, const CellSet& changed) { notices.emplace_back(kind, changed); });

    const std::vector<int32_t> batch = {0, 1, 2, 3};
    // Freezing and snowing: 0.04 / 0.1 = 0.4 a call.
    weather.SetTemperature(-5.0f);
    weather.SetPrecipitation(true);
    weather.UpdateSnowCover(batch, 0.1f);
    EXPECT_FLOAT_EQ(cells[0].layer[0], 0.4f);
    EXPECT_EQ(cells[1].layer[0], 0.0f);
    EXPECT_FLOAT_EQ(cells[2].layer[0], 0.4f);
    EXPECT_EQ(cells[3].layer[0], 0.0f); // a wet cell loses its snow at once
    // One call gives two notices, kind 4 before kind 0. The set names the cells that changed: the
    // rock cell 1 is left out, the wet cell 3 is in because it lost its snow.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].first, 4);
    EXPECT_EQ(notices[1].first, 0);
    EXPECT_EQ(notices[0].second, (CellSet{0, 2, 3}));
    EXPECT_FLOAT_EQ(EXTERIORAREA().GetTexBlendFactor(), 0.4f);

    // Three more steps of 0.4 would bring the cover to 1.6; it is held at 1 on cell 0 and at 0.5
    // on cell 2.
    for (int32_t i = 0; i < 3; ++i)
        weather.UpdateSnowCover(batch, 0.1f);
    EXPECT_FLOAT_EQ(cells[0].layer[0], 1.0f);
    EXPECT_FLOAT_EQ(cells[2].layer[0], 0.5f);

    // Freezing without snowfall: nothing changes, no notice.
    weather.SetPrecipitation(false);
    notices.clear();
    weather.UpdateSnowCover(batch, 0.1f);
    EXPECT_TRUE(notices.empty());

    // Thaw: 0.4 a call until bare.
    weather.SetTemperature(3.0f);
    weather.UpdateSnowCover(batch, 0.1f);
    // One step down from the limits: 1 - 0.4 = 0.6 and 0.5 - 0.4 = 0.1.
    EXPECT_FLOAT_EQ(cells[0].layer[0], 0.6f);
    EXPECT_FLOAT_EQ(cells[2].layer[0], 0.1f);
    // Cell 0 goes from 0.6 to 0.2 and then to 0, cell 2 from 0.1 straight to 0: the cover stops at
    // zero and does not turn negative.
    weather.UpdateSnowCover(batch, 0.1f);
    weather.UpdateSnowCover(batch, 0.1f);
    EXPECT_EQ(cells[0].layer[0], 0.0f);
    EXPECT_EQ(cells[2].layer[0], 0.0f);
    EXPECT_FLOAT_EQ(EXTERIORAREA().GetTexBlendFactor(), 0.0f);
    world.CellChangeSteps().pop_back();
}
