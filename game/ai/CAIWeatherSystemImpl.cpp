#include "game/ai/CAIWeatherSystemImpl.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/environment/CWeatherSystemImpl.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/LoadSaveImpl.h"

#include "platform/win32/Random.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

TAMBER_DEFINE_SYSTEM(AIWEATHERSYSTEM, CAIWeatherSystemImpl)

namespace
{
constexpr char kUpdateTemperature[] = "CAIWeatherSystemImpl::UpdateTemperature";
constexpr char kUpdateWeather[] = "CAIWeatherSystemImpl::UpdateWeather";
constexpr char kUpdateFlashing[] = "CAIWeatherSystemImpl::UpdateFlashing";
constexpr char kSection[] = "weatheroptions";
constexpr char kRainFrequencyKey[] = "rainfreq";
constexpr int32_t kDefaultRainFrequency = 2;

constexpr double kPi = std::numbers::pi;

// Moves the value towards the target by at most the step.
float MoveTowards(float value, float target, float step)
{
    if (target >= value)
        return std::min(value + step, target);
    return std::max(value - step, target);
}

float TicksPerDay()
{
    return static_cast<float>(GLOBALDATE().GetTicksPerDay());
}

bool IsPaused()
{
    return AISYSTEM().GetGameSpeed() == 0;
}
} // namespace

CAIWeatherSystemImpl::CAIWeatherSystemImpl() = default;

CAIWeatherSystemImpl::~CAIWeatherSystemImpl()
{
    try
    {
        Stop();
    }
    catch (const std::logic_error&)
    {
        // The event system is gone already (process exit).
    }
}

void CAIWeatherSystemImpl::ResetSettings()
{
    m_Settings["mintemp"] = -10.0f;
    m_Settings["maxtemp"] = 40.0f;
    m_Settings["minweather"] = 0.0f;
    m_Settings["maxweather"] = 1.0f;
    m_Settings["minwind"] = 0.0f;
    m_Settings["maxwind"] = 1.0f;
    m_Settings["minfog"] = 0.01f;
    m_Settings["maxfog"] = 0.01f;
}

float CAIWeatherSystemImpl::Setting(const char* key) const
{
    const auto it = m_Settings.find(key);
    return it != m_Settings.end() ? it->second : 0.0f;
}

float& CAIWeatherSystemImpl::GetSetting(const std::string& key)
{
    return m_Settings[key];
}

bool CAIWeatherSystemImpl::Start()
{
    Stop();
    CWeatherSystemImpl& renderer = WEATHERSYSTEM();
    renderer.InitDevice();

    ResetSettings();
    renderer.SetTemperature(1.0f);
    renderer.SetCloudiness(0.0f);
    renderer.SetWindStrength(0.4f);
    renderer.SetFog(0.01f);

    m_TargetWeather = WeatherTarget();
    m_Weather = m_TargetWeather;
    renderer.SetCloudiness(m_Weather);
    m_TargetTemperature = TemperatureTarget(0.0f);
    m_Temperature = m_TargetTemperature;
    renderer.SetTemperature(m_Temperature);

    EventSystemImpl& events = EVENTSYSTEM();
    const auto interval = [](int32_t value)
    { return static_cast<uint16_t>(std::clamp<int32_t>(value, 1, 0xFFFF)); };
    events.RegisterHandler(
        kUpdateTemperature, [this](EventData e) { return UpdateTemperature(e); }, evtTimer, 0, 0,
        interval(m_TemperatureInterval), 0);
    events.RegisterHandler(
        kUpdateWeather, [this](EventData e) { return UpdateWeather(e); }, evtTimer, 0, 0,
        interval(m_WeatherInterval), 0);
    events.RegisterHandler(
        kUpdateFlashing, [this](EventData e) { return UpdateFlashing(e); }, evtTimer, 0, 0, 1, 0);
    m_Registered = true;
    return true;
}

void CAIWeatherSystemImpl::Stop()
{
    if (!m_Registered)
        return;
    m_Registered = false;
    EventSystemImpl& events = EVENTSYSTEM();
    events.UnregisterHandler(kUpdateTemperature, evtTimer);
    events.UnregisterHandler(kUpdateWeather, evtTimer);
    events.UnregisterHandler(kUpdateFlashing, evtTimer);
}

float CAIWeatherSystemImpl::WeatherTarget() const
{
    double cycles = 12.0;
    double sharpness = 7.0;
    switch (m_RainFrequency)
    {
    case 0:
        cycles = 4.0;
        sharpness = 64.0;
        break;
    case 1:
        cycles = 6.0;
        sharpness = 28.0;
        break;
    case 2:
        cycles = 12.0;
        sharpness = 7.0;
        break;
    case 3:
        cycles = 24.0;
        sharpness = 1.7;
        break;
    case 4:
        cycles = 36.0;
        sharpness = 1.0;
        break;
    default:
        break;
    }
    const double y = GLOBALDATE().GetYearFraction();
    const double s = std::sin(cycles * 2.0 * kPi * y - kPi / 2.0);
    const double h = std::pow((s + 1.0) * 0.5, sharpness);
    return static_cast<float>((1.0 - h) * Setting("minweather") + h * Setting("maxweather"));
}

float CAIWeatherSystemImpl::TemperatureTarget(float time) const
{
    const double m = GLOBALDATE().GetMonth();
    const double d =
        (std::sin(2.0 * kPi / 11.0 * (m - 1.0) - kPi / 2.0) + 0.2 * std::sin(time) + 1.2) / 2.4;
    return static_cast<float>((1.0 - d) * Setting("mintemp") + d * Setting("maxtemp"));
}

bool CAIWeatherSystemImpl::UpdateTemperature(const EventData& event)
{
    if (IsPaused() || !m_Enabled)
        return false;
    m_TargetTemperature = TemperatureTarget(event.time);
    if (m_Temperature != m_TargetTemperature)
    {
        const float step = static_cast<float>(m_TemperatureInterval) / TicksPerDay() * 3.0f;
        m_Temperature = MoveTowards(m_Temperature, m_TargetTemperature, step);
    }
    WEATHERSYSTEM().SetTemperature(m_Temperature);
    return false;
}

bool CAIWeatherSystemImpl::UpdateWeather(const EventData&)
{
    if (IsPaused() || !m_Enabled)
        return false;
    m_TargetWeather = WeatherTarget();
    if (m_Weather != m_TargetWeather)
    {
        const float step = static_cast<float>(m_WeatherInterval) / TicksPerDay() * 2.0f;
        m_Weather = MoveTowards(m_Weather, m_TargetWeather, step);
    }

    const float x = m_Weather * 0.5f;
    m_Fog = (1.0f - x) * Setting("minfog") + x * Setting("maxfog");
    if (m_Temperature < 0.0f)
    {
        const float c = std::max((m_Weather - 0.75f) * 4.0f, 0.0f);
        m_Fog = std::min(m_Fog * (1.0f + c), 1.0f);
    }
    m_Wind = (1.0f - m_Weather) * Setting("minwind") + m_Weather * Setting("maxwind");
    m_Rain = m_Weather > 0.75f ? m_Weather : 0.0f;

    CWeatherSystemImpl& renderer = WEATHERSYSTEM();
    const bool raining = m_Rain > 0.75f;
    renderer.SetPrecipitation(raining);
    // The rain loop plays while it rains above freezing and is stopped otherwise.
    const bool rainSound = raining && m_Temperature >= 0.0f;
    if (rainSound)
    {
        if (!AUDIOSYSTEM().IsSoundSlotPlaying(SOUNDSLOT_RAIN))
            AUDIOSYSTEM().PlaySoundSlot(SOUNDSLOT_RAIN, false, false, 0.35f);
    }
    else if (AUDIOSYSTEM().IsSoundSlotPlaying(SOUNDSLOT_RAIN))
    {
        AUDIOSYSTEM().StopSoundSlot(SOUNDSLOT_RAIN);
    }
    renderer.SetCloudiness(m_Weather);
    renderer.SetWindStrength(m_Wind);
    renderer.SetFog(m_Fog);
    return false;
}

bool CAIWeatherSystemImpl::UpdateFlashing(const EventData&)
{
    CWeatherSystemImpl& renderer = WEATHERSYSTEM();
    renderer.SetFlashIntensity(0.0f);
    renderer.SetLightning(false);

    if (IsPaused() || !(m_Weather > 0.85f) || !(m_Temperature > 0.0f))
    {
        m_Flashing = false;
        return false;
    }

    const float now = AISYSTEM().GetSimulationTime();
    if (!m_StormPending)
    {
        const int32_t chance = std::max(1, 100 / std::max(1, m_LightningRate));
        if (platform::CrtRand() % chance == 0)
        {
            m_StormPending = true;
            m_StormStartTime = now;
            return false;
        }
    }

    const float elapsed = now - m_StormStartTime;
    if (elapsed >= 2.0f)
    {
        m_ThunderPlayed = false;
        m_StormPending = false;
        m_Flashing = false;
        return false;
    }

    if (!m_Flashing)
    {
        if (platform::CrtRand() % 11 == 0)
        {
            m_Flashing = true;
            m_FlashValue = 1.0f;
        }
    }
    else
    {
        if (m_FlashValue > 0.0f)
            m_FlashValue -= 0.2f;
        if (m_FlashValue <= 0.0f)
        {
            m_FlashValue = 0.0f;
            m_Flashing = false;
        }
    }
    renderer.SetFlashIntensity(m_FlashValue);
    renderer.SetLightning(m_Flashing);

    if (elapsed > 1.5f && !m_ThunderPlayed)
    {
        const int32_t r = platform::CrtRand() % 32;
        if (r == 0)
        {
            AUDIOSYSTEM().PlaySoundSlot(SOUNDSLOT_THUNDERAGGRESSIVE, false, false, 0.5f);
            m_ThunderPlayed = true;
        }
        else if (r >= 29)
        {
            AUDIOSYSTEM().PlaySoundSlot(SOUNDSLOT_THUNDER, false, false, 0.5f);
            m_ThunderPlayed = true;
        }
    }
    return false;
}

void CAIWeatherSystemImpl::SetEnabled(bool on)
{
    m_Enabled = on;
    if (!on)
    {
        m_Weather = 0.0f;
        m_Rain = 0.0f;
        m_Temperature = 1.0f;
        m_Wind = 0.4f;
        m_Fog = 0.2f;
        m_ThunderPlayed = false;
        m_Flashing = false;
        m_FlashValue = 0.0f;
    }
    CWeatherSystemImpl& renderer = WEATHERSYSTEM();
    renderer.SetTemperature(1.0f);
    renderer.SetCloudiness(0.0f);
    renderer.SetWindStrength(0.4f);
    renderer.SetFog(0.0f);
}

void CAIWeatherSystemImpl::StartLightning()
{
    m_Flashing = true;
    m_FlashValue = 1.0f;
    m_StormStartTime = AISYSTEM().GetSimulationTime();
}

void CAIWeatherSystemImpl::SetWarm(bool on)
{
    m_Temperature = on ? 1.0f : -1.0f;
    WEATHERSYSTEM().SetTemperature(m_Temperature);
}

void CAIWeatherSystemImpl::StepWeather(bool up)
{
    m_Weather = std::clamp(m_Weather + (up ? 0.1f : -0.1f), 0.0f, 1.0f);
    WEATHERSYSTEM().SetCloudiness(m_Weather);
}

void CAIWeatherSystemImpl::StepWind(bool up)
{
    m_Wind = std::clamp(m_Wind + (up ? 0.1f : -0.1f), 0.0f, 1.0f);
    WEATHERSYSTEM().SetWindStrength(m_Wind);
}

void CAIWeatherSystemImpl::StepFog(bool up)
{
    m_Fog = std::clamp(m_Fog + (up ? 0.1f : -0.1f), 0.0f, 1.0f);
    WEATHERSYSTEM().SetFog(m_Fog);
}

void CAIWeatherSystemImpl::HoldWeather(float weather, float temperature)
{
    weather = std::clamp(weather, 0.0f, 1.0f);
    m_Settings["minweather"] = m_Settings["maxweather"] = weather;
    m_Settings["mintemp"] = m_Settings["maxtemp"] = temperature;
    m_Temperature = m_TargetTemperature = temperature;
    m_Weather = m_TargetWeather = weather;
    WEATHERSYSTEM().SetTemperature(m_Temperature);
    UpdateWeather(EventData{});
    // A paused game skips the step: the renderer still gets the held weather.
    m_Rain = m_Weather > 0.75f ? m_Weather : 0.0f;
    WEATHERSYSTEM().SetPrecipitation(m_Rain > 0.75f);
    WEATHERSYSTEM().SetCloudiness(m_Weather);
}

bool CAIWeatherSystemImpl::Save()
{
    LoadSaveImpl::ScopedSection section(kSection);
    if (!section.IsOpen())
        return true;
    LoadSaveImpl& save = XMLDOCUMENT();
    for (const auto& [key, value] : m_Settings)
        save.WriteFloat(key, value);
    save.WriteLong(kRainFrequencyKey, m_RainFrequency);
    return true;
}

bool CAIWeatherSystemImpl::Load(int32_t)
{
    {
        LoadSaveImpl::ScopedSection section(kSection);
        if (section.IsOpen())
        {
            LoadSaveImpl& save = XMLDOCUMENT();
            for (auto& [key, value] : m_Settings)
                save.ReadFloat(key, value);
            m_RainFrequency = kDefaultRainFrequency;
            save.ReadValue(kRainFrequencyKey, m_RainFrequency);
        }
    }
    CWeatherSystemImpl& renderer = WEATHERSYSTEM();
    m_TargetWeather = WeatherTarget();
    m_Weather = m_TargetWeather;
    renderer.SetCloudiness(m_Weather);
    m_TargetTemperature = TemperatureTarget(0.0f);
    m_Temperature = m_TargetTemperature;
    renderer.SetTemperature(m_Temperature);
    return true;
}
