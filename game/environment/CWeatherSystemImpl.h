#pragma once
// The weather renderer: precipitation, fog, cloudiness and lightning as pictures. It holds no
// weather of its own: the simulated weather pushes its values into it. It owns up to four
// precipitation particle systems that follow the camera (slot 0 shown for rain, slot 1 for
// snow), drives the device's fog from the fog density and the sky's size, dims the master light
// with the cloudiness, hands the cloudiness on to the sky and lets snow settle on and melt from
// the ground cells.
#include "game/shell/Singleton.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CWeatherParticleSystem;
class NiCamera;
struct EventData;

namespace platform
{
class IDirect3DDevice9;
} // namespace platform

class CWeatherSystemImpl
{
public:
    static constexpr int32_t kSlotCount = 4;
    static constexpr int32_t kRainSlot = 0;
    static constexpr int32_t kSnowSlot = 1;

    CWeatherSystemImpl();
    virtual ~CWeatherSystemImpl();

    // ReadIniData, then the per-frame handler "CWeatherSystemImpl::UpdatePS", then InitDevice.
    // False without the settings item "weather" or its list.
    bool Initialize();
    // Takes the renderer's device (after a reset too): exponential fog of density 0, white fog,
    // particles cleared. False, with an error entry, without a device.
    bool InitDevice();
    // Drops the particle systems and the per-frame handler.
    void Terminate();
    // The item "weather" of "." and, for each entry of its list "weather", the item of the
    // object file "particle" with the precipitation's emitter settings.
    bool ReadIniData();
    // The per-frame handler: places the particle systems at the master camera and updates
    // them with the intensity max(0, (cloudiness - 0.75) x 4). Always false.
    bool UpdatePS(const EventData& event);
    // The same for a given camera and time.
    void UpdateParticles(float time, const NiCamera* camera);
    // Each particle system draws itself; false unless initialised, particles enabled and the
    // drawing switched on.
    bool Render(NiCamera* culler);

    bool IsInitialized() const { return m_Initialized; }
    // The developer toggle writes the flag directly.
    void SetInitialized(bool on) { m_Initialized = on; }

    // Degrees; below 0 snow falls instead of rain. Nothing before initialisation.
    void SetTemperature(float temperature);
    // 0 to 1: dims the master light, shows the sun's flare only below 0.2, greys the fog and
    // darkens the sky.
    void SetCloudiness(float cloudiness);
    // 0 to 1: the fog's start and end from the sky dome's size.
    void SetFog(float density);
    // How strongly the fog shows, 0 to 1: it takes the shine off specular light.
    void SetFogIntensity(float intensity) { m_FogIntensity = intensity; }
    float GetFogIntensity() const { return m_FogIntensity; }
    // Nothing before Initialize.
    void SetWindStrength(float strength);
    // Switches the active precipitation on a change.
    void SetPrecipitation(bool on);
    // Deactivates every emitter; with precipitation on activates snow below 0 degrees, else
    // rain.
    void SelectParticleSystems();
    // The lightning state, written by the simulated weather every frame.
    void SetLightning(bool on) { m_Lightning = on; }
    void SetFlashIntensity(float intensity) { m_FlashIntensity = intensity; }

    // ---- the device's fog (nothing without a device, except the colour's ground copy) ------
    void SetFogColor(float r, float g, float b, float a);
    void SetFogStart(float start);
    void SetFogEnd(float end);
    void SetFogDensity(float density);
    void SetFogEnabledState(bool on);
    // The graphic system's fog switch.
    void SetFogEnabled(bool on) { m_FogEnabled = on; }
    // The option "WeatherParticle".
    void SetParticlesEnabled(bool on) { m_ParticlesEnabled = on; }
    // The developer's detail switch: while off the emitters are not drawn (they keep moving).
    void SetDrawEnabled(bool on) { m_DrawEnabled = on; }
    bool IsDrawEnabled() const { return m_DrawEnabled; }

    float GetTemperature() const { return m_Temperature; }
    float GetCloudiness() const { return m_Cloudiness; }
    float GetFogDensity() const { return m_FogDensity; }
    bool GetPrecipitation() const { return m_Precipitation; }
    bool GetLightning() const { return m_Lightning; }
    float GetFlashIntensity() const { return m_FlashIntensity; }
    bool GetFogState() const { return m_FogState; }
    bool GetFogEnabled() const { return m_FogEnabled; }
    bool GetParticlesEnabled() const { return m_ParticlesEnabled; }
    bool AreParticlesEnabled() const { return m_ParticlesEnabled; }
    uint8_t GetFlashProbability() const { return m_FlashProbability; }
    CWeatherParticleSystem* GetParticleSystem(int32_t slot) const;

    // The snow cover of a batch of ground cells of the map traversal, which passes a full map
    // every 1 / period seconds: snow grows under snowfall below 0 degrees and melts above;
    // a wet cell loses its snow at once. Changed cells are announced to the world (kinds 4,
    // then 0); the exterior ground takes the snow of cell 0 as its blend.
    void UpdateSnowCover(const std::vector<int32_t>& cells, float period);
    int64_t GetSnowUpdateCount() const { return m_SnowUpdates; }
    size_t GetSnowUpdateCells() const { return m_SnowCells; }

private:
    platform::IDirect3DDevice9* m_Device = nullptr;
    std::array<std::unique_ptr<CWeatherParticleSystem>, kSlotCount> m_Systems;
    float m_Temperature = 20.0f;
    float m_FogDensity = 0.0f;
    float m_Cloudiness = 0.0f;
    bool m_Precipitation = false;
    bool m_FogState = true;
    bool m_FogEnabled = true;
    bool m_ParticlesEnabled = true;
    bool m_DrawEnabled = true;
    bool m_Initialized = false;
    bool m_Lightning = false;
    float m_FlashIntensity = 0.0f;
    uint8_t m_FlashProbability = 1;
    // The sign class of the temperature at the last SetTemperature (true: below 0).
    bool m_Freezing = false;
    bool m_FreezingKnown = false;
    float m_FogIntensity = 0.0f;
    bool m_Registered = false;
    int64_t m_SnowUpdates = 0;
    size_t m_SnowCells = 0;

};

TAMBER_DECLARE_SYSTEM(WEATHERSYSTEM, CWeatherSystemImpl)
