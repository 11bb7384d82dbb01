/*
 * Checks the weather simulation from its yearly targets to what reaches the display and the
 * loudspeakers. A test fixes the calendar and the settings, calls an update method directly and
 * reads the result from the simulation, the global weather system or the audio system. Current
 * values move towards targets, and the targets are blends of a minimum and a maximum setting, so
 * making both equal pins a value. The remaining tests cover switching off, the life of the timer
 * handlers and saving and loading. Calendar, game speed and sound slots are global, so their order
 * of setting matters.
 */
#include "game/ai/tests/AITestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/audio/CSound.h"
#include "game/audio/tests/AudioTestSupport.h"
#include "game/data/XmlDocument.h"
#include "game/environment/CWeatherSystemImpl.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/LoadSaveImpl.h"

#include "platform/win32/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace
{
// Opens the protected state to the tests and begins with the default settings. It does not start
// the system, so no timer handler interferes and values change just when a test calls an update.
class TestWeather : public CAIWeatherSystemImpl
{
public:
    TestWeather() { ResetSettings(); }
    // Changes the current values and leaves the targets alone, so after Hold it creates a gap for
    // the updates to close.
    void Set(float temperature, float weather)
    {
        m_Temperature = temperature;
        m_Weather = weather;
    }
    // Weather and temperature targets equal to the values given.
    void Hold(float temperature, float weather)
    {
        Set(temperature, weather);
        // With minimum and maximum equal, the blend (1 - h) x w + h x w is w for every h, so the
        // date no longer matters.
        GetSetting("minweather") = weather;
        GetSetting("maxweather") = weather;
        GetSetting("mintemp") = temperature;
        GetSetting("maxtemp") = temperature;
    }
};

class WeatherTest : public aitest::AISystemsTest
{
protected:
    void SetUp() override
    {
        aitest::AISystemsTest::SetUp();
    }
    // The audio system with the weather's slots, on the recording sound device.
    void StartAudio()
    {
        // The files have to be on disk before the audio system is created on this folder and
        // initialized.
        for (const char* slot : {"rain", "thunder", "thunderaggressive"})
            audiotest::WriteFile(m_audioFolder / "sound" / (std::string(slot) + ".wav"),
                                 audiotest::Wave(1, 2000));
        m_audio = std::make_unique<audiotest::RecordingAudio>(m_audioFolder);
        ASSERT_TRUE(AUDIOSYSTEM().Initialize());
    }
    void TearDown() override
    {
        // The audio system goes first, so that it no longer uses the files when the folder is
        // removed. Tests that never called StartAudio pass here too: resetting an empty pointer
        // and removing a folder that does not exist do nothing.
        m_audio.reset();
        std::filesystem::remove_all(m_audioFolder);
        aitest::AISystemsTest::TearDown();
    }

    std::filesystem::path m_audioFolder = audiotest::ScratchFolder("tamber_weather_audio");
    std::unique_ptr<audiotest::RecordingAudio> m_audio;

    // Puts the calendar at the tick (the year starts at tick 0).
    static void AtTick(int64_t tick)
    {
        // The date is computed from the tick count, so the tick comes first and the forced update
        // second. Ticks per day must be set before this call.
        AISYSTEM().SetTickCount(tick);
        GLOBALDATE().Update(true);
    }
};

// Linear blend: h = 0 gives the minimum and h = 1 the maximum. It is worked out in double and
// rounded to float once at the end.
float Expected(double minimum, double maximum, double h)
{
    return static_cast<float>((1.0 - h) * minimum + h * maximum);
}
} // namespace

TEST_F(WeatherTest, WeatherTargetPeaksCyclesTimesAYear)
{
    TestWeather weather;
    weather.GetSetting("minweather") = 0.2f;
    weather.GetSetting("maxweather") = 0.9f;
    const struct
    {
        int32_t frequency;
        int32_t cycles;
    } cases[] = {{0, 4}, {1, 6}, {2, 12}, {3, 24}, {4, 36}, {7, 12}};
    // Two ticks a day put the middle of a cycle on a whole tick in every case: with 24 cycles it
    // is tick 360 / 24 = 15, which one tick a day would put at 7.5.
    GLOBALDATE().SetTicksPerDay(2); // a year of 720 ticks
    for (const auto& c : cases)
    {
        weather.SetRainFrequency(c.frequency);
        AtTick(0);
        EXPECT_FLOAT_EQ(weather.WeatherTarget(), 0.2f) << c.frequency; // between two peaks
        AtTick(360 / c.cycles); // the middle of the first cycle
        EXPECT_FLOAT_EQ(weather.WeatherTarget(), 0.9f) << c.frequency;
    }
    // A quarter into a cycle of rain frequency 2: h = 0.5 ^ 7.
    weather.SetRainFrequency(2);
    GLOBALDATE().SetTicksPerDay(4);
    AtTick(30); // 7.5 days of the 30-day cycle: a quarter
    // 0.5 ^ 7 is about 0.0078, so the target is 0.2 + 0.7 x 0.0078 = 0.2055: a quarter into the
    // cycle it has hardly left the minimum, and the peaks are narrow.
    EXPECT_NEAR(weather.WeatherTarget(), Expected(0.2, 0.9, std::pow(0.5, 7.0)), 1e-6);
}

TEST_F(WeatherTest, TemperatureTargetFollowsTheSeason)
{
    TestWeather weather; // -10 to 40 degrees
    AtTick(0);           // January
    // The season's sine is -1 in January, so h = 0.2 / 2.4 = 0.083 and the target about -5.8
    // degrees. Adding 1.2 and dividing by 2.4 maps the sum of both sines, which lies within -1.2
    // and 1.2, onto 0 to 1.
    const double january = (std::sin(-std::numbers::pi / 2.0) + 1.2) / 2.4;
    EXPECT_NEAR(weather.TemperatureTarget(0.0f), Expected(-10.0, 40.0, january), 1e-5);
    AtTick(180); // July (one tick a day)
    // July is month 6 counted from 0. The argument 1 adds 0.2 x sin(1) = 0.17 to the season's
    // 0.96, which gives h = 0.97 and about 38.5 degrees; the argument 0 used for January adds
    // nothing.
    const double july = (std::sin(2.0 * std::numbers::pi / 11.0 * 6.0 - std::numbers::pi / 2.0) +
                         0.2 * std::sin(1.0) + 1.2) /
                        2.4;
    EXPECT_NEAR(weather.TemperatureTarget(1.0f), Expected(-10.0, 40.0, july), 1e-5);
}

TEST_F(WeatherTest, ValuesMoveTowardsTheTargetsByBoundedSteps)
{
    GLOBALDATE().SetTicksPerDay(175);
    TestWeather weather;
    weather.Hold(10.0f, 1.0f);
    // Has to follow Hold, which sets the current values as well. The gaps are now 10 degrees and
    // 1, far wider than the steps of about 0.086 and 0.011, so the step and not the target limits
    // the move.
    weather.Set(0.0f, 0.0f);
    EventData event;
    weather.UpdateTemperature(event);
    EXPECT_FLOAT_EQ(weather.GetTemperature(), 5.0f / 175.0f * 3.0f);
    weather.UpdateWeather(event);
    EXPECT_FLOAT_EQ(weather.GetWeather(), 1.0f / 175.0f * 2.0f);

    // Paused, nothing moves.
    AISYSTEM().SetGameSpeed(0);
    weather.UpdateTemperature(event);
    weather.UpdateWeather(event);
    EXPECT_FLOAT_EQ(weather.GetTemperature(), 5.0f / 175.0f * 3.0f);
    EXPECT_FLOAT_EQ(weather.GetWeather(), 1.0f / 175.0f * 2.0f);
}

// Rain starts above 0.75, not at it, and then equals the weather value. Below zero degrees it
// still counts as precipitation but makes no sound; at exactly 0 it does.
TEST_F(WeatherTest, RainFogWindAndTheRainSound)
{
    const struct
    {
        float temperature, weather;
        float rain;
        bool precipitation, sound;
    } cases[] = {
        {5.0f, 0.8f, 0.8f, true, true},
        {5.0f, 0.75f, 0.0f, false, false},
        {-2.0f, 0.8f, 0.8f, true, false},
        {0.0f, 1.0f, 1.0f, true, true},
    };
    StartAudio();
    for (const auto& c : cases)
    {
        TestWeather weather;
        // Current value and target are equal, so the update derives rain, wind and sound from
        // exactly this weather without moving it.
        weather.Hold(c.temperature, c.weather);
        weather.GetSetting("minwind") = 0.25f;
        weather.UpdateWeather(EventData{});
        EXPECT_FLOAT_EQ(weather.GetRain(), c.rain) << c.weather << " at " << c.temperature;
        EXPECT_EQ(WEATHERSYSTEM().GetPrecipitation(), c.precipitation) << c.weather;
        EXPECT_EQ(AUDIOSYSTEM().IsSoundSlotPlaying(SOUNDSLOT_RAIN), c.sound) << c.weather;
        // The wind runs from its minimum to 1 with the weather: at 0.8 it is 0.2 x 0.25 + 0.8 =
        // 0.85.
        EXPECT_FLOAT_EQ(weather.GetWind(), (1.0f - c.weather) * 0.25f + c.weather);
        // A second update keeps the loop going instead of restarting or stopping it.
        weather.UpdateWeather(EventData{});
        EXPECT_EQ(AUDIOSYSTEM().IsSoundSlotPlaying(SOUNDSLOT_RAIN), c.sound) << c.weather;
        if (c.sound)
        {
            ASSERT_NE(AUDIOSYSTEM().GetSoundSlot(SOUNDSLOT_RAIN), nullptr);
            // The loop's volume does not follow the rain: 0.8 and 1.0 both give 0.35.
            EXPECT_EQ(AUDIOSYSTEM().GetSoundSlot(SOUNDSLOT_RAIN)->GetVolume(),
                      CAudioSystemImpl::VolumeToAttenuation(0.35f));
        }
        // The audio system is shared by all cases, so the loop is ended here to let the next case
        // begin in silence.
        AUDIOSYSTEM().StopSoundSlot(SOUNDSLOT_RAIN);
    }

    // Frost thickens the fog in foul weather only, up to 1.
    TestWeather frost;
    frost.GetSetting("minfog") = 0.2f;
    frost.GetSetting("maxfog") = 0.8f;
    frost.Hold(-5.0f, 1.0f);
    frost.UpdateWeather(EventData{});
    EXPECT_FLOAT_EQ(frost.GetFog(), 1.0f); // 0.5 x (1 + 1)
    frost.GetSetting("maxfog") = 0.4f;
    frost.UpdateWeather(EventData{});
    // The blend weighs the maximum with half the weather value: 0.5 x 0.2 + 0.5 x 0.4 = 0.3,
    // doubled by the frost to 0.6.
    EXPECT_FLOAT_EQ(frost.GetFog(), 0.6f);
    frost.Hold(-5.0f, 0.75f);
    frost.UpdateWeather(EventData{});
    // At 0.75 the frost adds nothing although it is as cold as before: the plain blend, 0.275,
    // remains.
    EXPECT_FLOAT_EQ(frost.GetFog(), (1.0f - 0.375f) * 0.2f + 0.375f * 0.4f);
}

TEST_F(WeatherTest, StormLastsTwoSecondsWithAtMostOneThunder)
{
    // A fixed seed makes the random storms the same in every run.
    platform::CrtSrand(12345);
    TestWeather weather;
    weather.Hold(10.0f, 0.9f);
    AISystemImpl& ai = AISYSTEM();
    int storms = 0;
    int flashes = 0;
    bool wasPending = false;
    int thundersThisStorm = 0;
    bool thunderWasPlayed = false;
    for (int frame = 0; frame < 5000; ++frame)
    {
        // Moves the simulation time on before the flashing is updated, so that the ages checked
        // below are measured against the time the storm logic has just used. 5000 frames make 200
        // seconds.
        ai.Update(EventData{}); // 0.04 s of simulation time a frame
        weather.UpdateFlashing(EventData{});
        const bool pending = weather.IsStormPending();
        // Storms are counted where the pending flag rises, and thunder likewise below, so a state
        // lasting many frames counts once.
        if (pending && !wasPending)
        {
            ++storms;
            thundersThisStorm = 0;
        }
        if (pending)
        {
            EXPECT_LT(ai.GetSimulationTime() - weather.GetStormStartTime(), 2.0f);
        }
        if (weather.WasThunderPlayed() && !thunderWasPlayed)
        {
            ++thundersThisStorm;
            // Together with the check above, thunder falls in the last half second of a storm's
            // two.
            EXPECT_GT(ai.GetSimulationTime() - weather.GetStormStartTime(), 1.5f);
        }
        EXPECT_LE(thundersThisStorm, 1);
        if (WEATHERSYSTEM().GetLightning())
        {
            ++flashes;
            EXPECT_GT(WEATHERSYSTEM().GetFlashIntensity(), 0.0f);
        }
        // Both flags are stored after the checks, as the next frame compares against them to find
        // a rise.
        thunderWasPlayed = weather.WasThunderPlayed();
        wasPending = pending;
    }
    EXPECT_GT(storms, 3);
    EXPECT_GT(flashes, 0);

    // No storm while it freezes or the weather is fair.
    weather.Hold(-1.0f, 0.9f);
    for (int frame = 0; frame < 500; ++frame)
    {
        weather.UpdateFlashing(EventData{});
        EXPECT_FALSE(WEATHERSYSTEM().GetLightning());
    }
}

TEST_F(WeatherTest, SwitchingOffResetsTheValues)
{
    TestWeather weather;
    weather.Hold(20.0f, 0.9f);
    // Gives the weather system and the rain something to lose, so the zeros below come from
    // switching off.
    weather.UpdateWeather(EventData{});
    weather.SetEnabled(false);
    EXPECT_FALSE(weather.IsEnabled());
    EXPECT_EQ(weather.GetWeather(), 0.0f);
    EXPECT_EQ(weather.GetRain(), 0.0f);
    EXPECT_EQ(weather.GetTemperature(), 1.0f);
    EXPECT_FLOAT_EQ(weather.GetWind(), 0.4f);
    EXPECT_FLOAT_EQ(weather.GetFog(), 0.2f);
    EXPECT_EQ(WEATHERSYSTEM().GetCloudiness(), 0.0f);
    // The simulation keeps a fog of 0.2 while the displayed density goes to 0: the two are reset
    // separately.
    EXPECT_EQ(WEATHERSYSTEM().GetFogDensity(), 0.0f);
    // Off, the handlers change nothing.
    weather.UpdateWeather(EventData{});
    EXPECT_EQ(weather.GetWeather(), 0.0f);
    weather.ToggleEnabled();
    EXPECT_TRUE(weather.IsEnabled());
}

TEST_F(WeatherTest, HandlersAreRegisteredOnceAndEndWithTheSystem)
{
    EventSystemImpl& events = EVENTSYSTEM();
    aitest::StartEvents();
    {
        TestWeather weather;
        weather.Start();
        weather.Start(); // each start registers the handlers anew
        events.Update(0.04f);
        // Two starts still leave three timer handlers, so the second start replaces those of the
        // first. The inner scope then destroys the weather while the event system lives on.
        EXPECT_EQ(events.GetHandlerCount(evtTimer), 3u);
        EXPECT_EQ(weather.GetSetting("maxtemp"), 40.0f);
    }
    // A handler left behind would call the destroyed system here.
    events.Update(0.04f);
    EXPECT_EQ(events.GetHandlerCount(evtTimer), 0u);
}

TEST_F(WeatherTest, SaveAndLoadTheSettings)
{
    LoadSaveImpl& save = XMLDOCUMENT();
    XmlDocument& document = aitest::NewSaveDocument();
    TestWeather saved;
    saved.GetSetting("maxtemp") = 5.0f;
    saved.GetSetting("minwind") = 0.25f;
    saved.SetRainFrequency(4);
    EXPECT_TRUE(saved.Save());
    // Written right after Save to show that it closed its section; otherwise this value would land
    // inside "weatheroptions", and the read after Load would miss it at the root.
    EXPECT_TRUE(save.WriteLong("after", 1)); // back at the root
    EXPECT_EQ(save.GetStackDepth(), 0u);
    EXPECT_TRUE(saved.Save()); // the section exists already: nothing written, still true
    EXPECT_TRUE(save.WriteLong("after2", 1));

    XmlNode* section = document.FindChild("weatheroptions");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->GetEntries().size(), 9u);
    int32_t frequency = 0;
    EXPECT_NE(document.ReadValue("rainfreq", frequency, section), nullptr);
    EXPECT_EQ(frequency, 4);

    TestWeather loaded;
    save.StartSections(true);
    EXPECT_TRUE(loaded.Load(49));
    EXPECT_EQ(loaded.GetSettings(), saved.GetSettings());
    EXPECT_EQ(loaded.GetRainFrequency(), 4);
    // Loading jumps straight to the targets of the current date instead of approaching them step
    // by step.
    EXPECT_EQ(loaded.GetWeather(), loaded.WeatherTarget());
    EXPECT_EQ(loaded.GetTemperature(), loaded.TemperatureTarget(0.0f));
    int32_t after = 0;
    EXPECT_TRUE(save.ReadValue("after", after));
    EXPECT_EQ(save.GetStackDepth(), 0u);

    // Without "rainfreq" the frequency is 2; missing settings keep their values.
    XmlDocument& older = aitest::NewSaveDocument();
    XmlNode* options = older.AddChild("weatheroptions");
    older.AddValue("maxtemp", 12.0f, options);
    save.StartSections(true);
    TestWeather fromOlder;
    // Set to something other than 2 first, so that the 2 expected below must come from Load and
    // not from the value before it.
    fromOlder.SetRainFrequency(4);
    EXPECT_TRUE(fromOlder.Load(20));
    EXPECT_EQ(fromOlder.GetRainFrequency(), 2);
    EXPECT_EQ(fromOlder.GetSetting("maxtemp"), 12.0f);
    EXPECT_EQ(fromOlder.GetSetting("mintemp"), -10.0f);
}
