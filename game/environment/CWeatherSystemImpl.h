#pragma once
// The weather renderer: precipitation, fog, cloudiness and lightning as pictures. It holds no
// weather of its own: the simulated weather pushes its values into it.
// TODO: only the values the simulated weather hands over are kept; the particle systems, the
// fog of the device, the dimming of the master light, the snow cover and the per-frame task
// come with the environment rendering.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <vector>

class CWeatherSystemImpl
{
public:
    CWeatherSystemImpl() = default;
    virtual ~CWeatherSystemImpl() = default;

    bool Initialize();
    bool IsInitialized() const { return m_Initialized; }

    // Degrees; below 0 snow falls instead of rain.
    void SetTemperature(float temperature) { m_Temperature = temperature; }
    // 0 to 1.
    void SetCloudiness(float cloudiness) { m_Cloudiness = cloudiness; }
    void SetFog(float density) { m_FogDensity = density; }
    // How strongly the fog shows, 0 to 1: it takes the shine off specular light.
    // TODO: worked out by the fog rendering, which is not built yet.
    void SetFogIntensity(float intensity) { m_FogIntensity = intensity; }
    float GetFogIntensity() const { return m_FogIntensity; }
    // Nothing before Initialize.
    void SetWindStrength(float strength);
    void SetPrecipitation(bool on) { m_Precipitation = on; }
    // The lightning state, written by the simulated weather every frame.
    void SetLightning(bool on) { m_Lightning = on; }
    void SetFlashIntensity(float intensity) { m_FlashIntensity = intensity; }

    float GetTemperature() const { return m_Temperature; }
    float GetCloudiness() const { return m_Cloudiness; }
    float GetFogDensity() const { return m_FogDensity; }
    bool GetPrecipitation() const { return m_Precipitation; }
    bool GetLightning() const { return m_Lightning; }
    float GetFlashIntensity() const { return m_FlashIntensity; }

    // The snow cover of a batch of cells of the map traversal, which passes a full map every
    // 1 / rate seconds.
    // TODO: the snow cover itself (growing under snowfall, melting above 0 degrees) comes with
    // the weather renderer; until then the batches are only counted.
    void UpdateSnow(const std::vector<int32_t>& cells, float rate);
    int64_t GetSnowUpdateCount() const { return m_SnowUpdates; }
    size_t GetSnowUpdateCells() const { return m_SnowCells; }

private:
    bool m_Initialized = false;
    float m_Temperature = 20.0f;
    float m_FogDensity = 0.0f;
    float m_FogIntensity = 0.0f;
    float m_Cloudiness = 0.0f;
    bool m_Precipitation = false;
    bool m_Lightning = false;
    float m_FlashIntensity = 0.0f;
    int64_t m_SnowUpdates = 0;
    size_t m_SnowCells = 0;

    // The options' particle switch; kept until the weather particles read it.
public:
    void SetParticlesEnabled(bool on) { m_ParticlesEnabled = on; }
    bool AreParticlesEnabled() const { return m_ParticlesEnabled; }

private:
    bool m_ParticlesEnabled = true;
};

TAMBER_DECLARE_SYSTEM(WEATHERSYSTEM, CWeatherSystemImpl)
