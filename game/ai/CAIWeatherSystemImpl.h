#pragma once
// The simulated weather: a seasonal temperature and a "weather" value between fine (0) and
// foul (1) that comes and goes a set number of times a year, and from these wind, fog, rain,
// lightning with thunder and the rain sound. It drives the weather renderer (WEATHERSYSTEM())
// through three per-frame handlers that rest while the game is paused. Its settings travel in
// the save game's section "weatheroptions".
#include "game/shell/Singleton.h"

#include <cstdint>
#include <map>
#include <string>

struct EventData;

class CAIWeatherSystemImpl
{
public:
    CAIWeatherSystemImpl();
    // Unregisters the handlers.
    virtual ~CAIWeatherSystemImpl();
    CAIWeatherSystemImpl(const CAIWeatherSystemImpl&) = delete;
    CAIWeatherSystemImpl& operator=(const CAIWeatherSystemImpl&) = delete;

    bool Initialize() { return Start(); }
    // Resets the settings, sets the weather and the temperature to their targets and registers
    // the three handlers (again). True.
    bool Start();
    // Unregisters the three handlers.
    void Stop();

    // The settings entry of the key (created as 0 when new).
    float& GetSetting(const std::string& key);
    const std::map<std::string, float>& GetSettings() const { return m_Settings; }

    bool Save();
    bool Load(int32_t version);

    // The handlers.
    bool UpdateTemperature(const EventData& event);
    bool UpdateWeather(const EventData& event);
    bool UpdateFlashing(const EventData& event);

    // The weather value the current one moves towards, from the calendar's year fraction.
    float WeatherTarget() const;
    // The temperature the current one moves towards, from the calendar's month and a time in
    // seconds.
    float TemperatureTarget(float time) const;

    // Developer and option commands.
    void SetEnabled(bool on);
    void ToggleEnabled() { SetEnabled(!m_Enabled); }
    void StartLightning();
    void SetWarm(bool on);
    void StepWeather(bool up);
    void StepWind(bool up);
    void StepFog(bool up);
    // Holds the weather (0 fine to 1 foul) and the temperature where they are given: the
    // settings' ranges closed on them and the current values and targets moved there at once,
    // with the renderer told (the simulated weather's step then keeps them).
    void HoldWeather(float weather, float temperature);

    int32_t GetRainFrequency() const { return m_RainFrequency; }
    void SetRainFrequency(int32_t frequency) { m_RainFrequency = frequency; }
    float GetTemperature() const { return m_Temperature; }
    float GetTargetTemperature() const { return m_TargetTemperature; }
    float GetWeather() const { return m_Weather; }
    float GetTargetWeather() const { return m_TargetWeather; }
    float GetWind() const { return m_Wind; }
    float GetFog() const { return m_Fog; }
    float GetRain() const { return m_Rain; }
    bool IsEnabled() const { return m_Enabled; }
    bool IsStormPending() const { return m_StormPending; }
    bool IsFlashing() const { return m_Flashing; }
    bool WasThunderPlayed() const { return m_ThunderPlayed; }
    float GetFlashValue() const { return m_FlashValue; }
    float GetStormStartTime() const { return m_StormStartTime; }
    int32_t GetTemperatureInterval() const { return m_TemperatureInterval; }
    int32_t GetWeatherInterval() const { return m_WeatherInterval; }

protected:
    void ResetSettings();
    float Setting(const char* key) const;

    std::map<std::string, float> m_Settings;
    int32_t m_RainFrequency = 2;
    float m_Temperature = 1.0f;
    float m_TargetTemperature = 1.0f;
    float m_Weather = 0.0f;
    float m_TargetWeather = 0.0f;
    float m_Wind = 0.4f;
    float m_Fog = 0.2f;
    float m_Rain = 0.0f;
    int32_t m_TemperatureInterval = 5;
    int32_t m_WeatherInterval = 1;
    bool m_Enabled = true;
    bool m_ThunderPlayed = false;
    bool m_Flashing = false;
    int32_t m_LightningRate = 1;
    float m_StormStartTime = 0.0f;
    float m_FlashValue = 0.0f;
    bool m_StormPending = false;
    bool m_Registered = false;
};

TAMBER_DECLARE_SYSTEM(AIWEATHERSYSTEM, CAIWeatherSystemImpl)
