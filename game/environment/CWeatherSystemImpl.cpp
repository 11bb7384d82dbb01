/*
 * Turns weather values such as temperature, cloudiness, precipitation and fog density into
 * particle systems, light dimming, Direct3D fog states and snow on the ground cells. Settings are
 * read first, then a timer handler is registered and the device is prepared; from then on each
 * timer event moves the particles with the master camera. The setters store their value and pass
 * it on to the other systems. Two guards run through the code: m_Initialized holds back most work
 * until the device step has succeeded, while the low-level fog setters test m_Device, so the fog
 * colour can already be set during that step.
 */
#include "game/environment/CWeatherSystemImpl.h"

#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiRenderer.h"
#include "game/data/ConfigObject.h"
#include "game/data/LogFiles.h"
#include "game/environment/CExteriorAreaImpl.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/environment/WeatherParticles.h"
#include "game/focus/CFocusSystemImpl.h"
#include "game/graphics/CLensFlareImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/World.h"
#include "platform/d3d9/D3D9.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TAMBER_DEFINE_SYSTEM(WEATHERSYSTEM, CWeatherSystemImpl)

namespace
{
// Registration and removal both use this name, so the two calls must keep sharing it.
constexpr char kHandlerName[] = "CWeatherSystemImpl::UpdatePS";
constexpr char kSettingsItem[] = "weather";
constexpr char kParticleFolder[] = "particle";

// SetRenderState takes a 32-bit integer, and Direct3D reads the float fog states from its raw
// bits. A numeric cast would turn 0.5 into 0; the copy keeps the pattern, for example 1.0 becomes
// 0x3F800000.
uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

uint32_t ColorChannel(float value)
{
    // Clamping first keeps the result within 0..255, so a channel cannot spill into its neighbour
    // when the colour is packed. The cast truncates: 0.75 gives 191.25 and then 191.
    const float scaled = 255.0f * std::clamp(value, 0.0f, 1.0f);
    return static_cast<uint32_t>(scaled);
}
} // namespace

CWeatherSystemImpl::CWeatherSystemImpl() = default;

// At process exit the event system may be gone before this one: the particle systems are
// dropped here, the handler was removed by the shut-down's Terminate.
CWeatherSystemImpl::~CWeatherSystemImpl()
{
    for (auto& system : m_Systems)
        system.reset();
}

bool CWeatherSystemImpl::Initialize()
{
    if (!ReadIniData())
        return false;
    EVENTSYSTEM().RegisterHandler(
        kHandlerName, [this](EventData event) { return UpdatePS(event); }, evtTimer, 0, 0, 1, 1);
    // Set before the device step, so that Terminate removes the handler even when InitDevice
    // fails. Until that step succeeds the handler does nothing, because m_Initialized is false.
    m_Registered = true;
    return InitDevice();
}

bool CWeatherSystemImpl::InitDevice()
{
    // Cleared first: a failed attempt leaves the system switched off, and the SetFog call below
    // depends on it.
    m_Initialized = false;
    // The cast gives null when there is no renderer or it is of another type; both cases end in
    // the error branch.
    auto* renderer = dynamic_cast<NiDX9Renderer*>(NiRenderer::GetRenderer());
    m_Device = renderer ? renderer->GetD3DDevice() : nullptr;
    if (!m_Device)
    {
        LogFiles& log = LOGFILES();
        log.m_File = u"Source/WeatherSystem";
        log.m_Line = 98;
        log.LogError(false, u"WEATHERSYSTEM: GetD3DDevice9() failed!");
        return false;
    }
    m_Device->SetRenderState(platform::D3DRS_FOGTABLEMODE, platform::D3DFOG_EXP);
    // Not initialised yet: this only stores the density.
    SetFog(0.0f);
    SetFogColor(1.0f, 1.0f, 1.0f, 1.0f);
    for (auto& system : m_Systems)
        if (system)
            system->Reset();
    m_Initialized = true;
    return true;
}

void CWeatherSystemImpl::Terminate()
{
    for (auto& system : m_Systems)
        system.reset();
    if (m_Registered)
        EVENTSYSTEM().UnregisterHandler(kHandlerName, evtTimer);
    m_Registered = false;
    // The device goes with the renderer: fog calls after the end must not reach it.
    m_Device = nullptr;
    m_Initialized = false;
}

bool CWeatherSystemImpl::ReadIniData()
{
    if (!ConfigObject::ItemExists(kSettingsItem, "."))
        return false;
    ConfigObject config(kSettingsItem, ".");
    bool ok = false;
    // The cap keeps the value within 0..100. Here ok is not looked at; only the result of the list
    // read below decides whether reading fails.
    m_FlashProbability =
        std::min<uint8_t>(config.GetValue<uint8_t>("flashprobability", ok, m_FlashProbability),
                          100);
    std::vector<std::string> list = config.GetList("weather", ok);
    if (!ok)
        return false;
    // Missing entries become empty names, which the loop skips, so a short list leaves its last
    // slots without a system. Entries beyond kSlotCount are ignored.
    if (list.size() < kSlotCount)
        list.resize(kSlotCount);
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        m_Systems[size_t(slot)].reset();
        const std::string& name = list[size_t(slot)];
        if (name.empty() || name == "nil" || !ConfigObject::ItemExists(name, kParticleFolder))
            continue;
        ConfigObject item(name, kParticleFolder);
        WeatherEmitterSettings s;
        s.particlesPerSecond = item.GetValue<float>("numpps", ok, s.particlesPerSecond);
        s.speed = item.GetValue<float>("speed", ok, s.speed);
        s.speedVar = item.GetValue<float>("speedvar", ok, s.speedVar);
        s.declination = item.GetValue<float>("declination", ok, s.declination);
        s.declinationVar = item.GetValue<float>("declinationvar", ok, s.declinationVar);
        s.planarAngle = item.GetValue<float>("planarangle", ok, s.planarAngle);
        s.planarAngleVar = item.GetValue<float>("planaranglevar", ok, s.planarAngleVar);
        s.initialColor = item.GetValue<NiColorA>("initialcolor", ok, s.initialColor);
        s.initialRadius = item.GetValue<float>("initialradius", ok, s.initialRadius);
        s.lifeSpan = item.GetValue<float>("lifespan", ok, s.lifeSpan);
        s.lifeSpanVar = item.GetValue<float>("lifespanvar", ok, s.lifeSpanVar);
        s.emitterRadius = item.GetValue<float>("emitterradius", ok, s.emitterRadius);
        auto system = std::make_unique<CWeatherParticleSystem>();
        // A system that cannot be created leaves its slot null, and reading still succeeds. Code
        // that walks m_Systems must therefore test each pointer.
        if (system->Create(name, kParticleFolder, s))
            m_Systems[size_t(slot)] = std::move(system);
    }
    return true;
}

bool CWeatherSystemImpl::UpdatePS(const EventData& event)
{
    if (m_Initialized && m_ParticlesEnabled)
        UpdateParticles(event.time, CAMERASYSTEM().GetMasterCamera());
    return false;
}

void CWeatherSystemImpl::UpdateParticles(float time, const NiCamera* camera)
{
    if (!m_Initialized || !m_ParticlesEnabled || !camera)
        return;
    // Particles need heavy cloud: the intensity is 0 up to a cloudiness of 0.75, 0.6 at 0.9 and 1
    // at 1.0.
    const float intensity = std::max(0.0f, (m_Cloudiness - 0.75f) * 4.0f);
    for (auto& system : m_Systems)
        if (system)
            system->Update(time, camera, intensity);
}

bool CWeatherSystemImpl::Render(NiCamera* culler)
{
    // m_DrawEnabled stops only the drawing; UpdateParticles does not test it, so the particles
    // keep moving while hidden.
    if (!m_Initialized || !m_ParticlesEnabled || !m_DrawEnabled)
        return false;
    for (auto& system : m_Systems)
        if (system)
            system->Render(culler);
    return true;
}

// The slot keeps ownership. The pointer is null for an index out of range or an empty slot, and it
// dangles after Terminate or another ReadIniData.
CWeatherParticleSystem* CWeatherSystemImpl::GetParticleSystem(int32_t slot) const
{
    return slot >= 0 && slot < kSlotCount ? m_Systems[size_t(slot)].get() : nullptr;
}

void CWeatherSystemImpl::SetTemperature(float temperature)
{
    if (!m_Initialized)
        return;
    // The first call has no remembered state and derives it from the stored temperature, so this
    // must run before the new value is written. Exactly 0 counts as not freezing.
    const bool before = m_FreezingKnown ? m_Freezing : m_Temperature < 0.0f;
    m_Temperature = temperature;
    const bool now = temperature < 0.0f;
    // Only a change of sign matters: going from 2 to -1 swaps rain for snow, from -1 to -5 swaps
    // nothing. The new temperature must already be stored, because the selection reads it.
    if (now != before)
        SelectParticleSystems();
    m_Freezing = now;
    m_FreezingKnown = true;
}

void CWeatherSystemImpl::SetPrecipitation(bool on)
{
    if (on == m_Precipitation)
        return;
    m_Precipitation = on;
    SelectParticleSystems();
}

// Everything is switched off before one slot is switched on, so rain and snow are never both
// active. An empty slot simply means no particles.
void CWeatherSystemImpl::SelectParticleSystems()
{
    for (auto& system : m_Systems)
        if (system)
            system->SetActive(false);
    if (!m_Precipitation)
        return;
    if (CWeatherParticleSystem* active =
            m_Systems[size_t(m_Temperature < 0.0f ? kSnowSlot : kRainSlot)].get())
        active->SetActive(true);
}

void CWeatherSystemImpl::SetCloudiness(float cloudiness)
{
    m_Cloudiness = cloudiness;
    if (std::shared_ptr<GameObject> light = LIGHTSYSTEM().GetMasterLight())
    {
        // Full cloud halves the light: cloudiness 0.5 gives 0.75 and 1.0 gives 0.5. During
        // lightning the light stays at full strength. This part and the lens flare also run before
        // initialisation.
        const float dimmer = m_Lightning ? 1.0f : 1.0f - 0.5f * cloudiness;
        if (float* value = light->FindFloatVariableByName("DIMMER"))
            *value = dimmer;
        else
            light->AddFloatVariable("DIMMER", dimmer);
    }
    LENSFLARE().SetSunVisible(cloudiness < 0.2f);
    if (!m_Initialized)
        return;
    EXTERIORAREA().SetCloudiness(cloudiness);
    const float grey = 1.0f - 0.5f * cloudiness;
    SetFogColor(grey, grey, grey, 1.0f);
    SelectParticleSystems();
}

void CWeatherSystemImpl::SetFog(float density)
{
    m_FogDensity = density;
    if (!m_Initialized)
        return;
    const float radius = EXTERIORAREA().GetSkydomeRadius();
    // The distances scale with the sky dome. With radius 1000 and density 0.2, end is 1250 and
    // start is 0.8 * 1250 - 62.5 = 937.5; at density 1 the start falls to -62.5.
    const float end = 1.25f * radius;
    const float start = (1.0f - density) * end - 0.05f * end;
    SetFogStart(start);
    SetFogEnd(end);
    SetFogDensity(m_FogEnabled ? density : 0.0f);
    if (m_FogEnabled)
        SetFogEnabledState(density > 0.0f);
}

// The graphic system hands the wind on to the plants and the graphic objects.
void CWeatherSystemImpl::SetWindStrength(float strength)
{
    if (m_Initialized)
        GRAPHICSYSTEM().SetWindStrength(strength);
}

void CWeatherSystemImpl::SetFogColor(float r, float g, float b, float a)
{
    if (m_Device)
    {
        // The alpha byte is fixed at FF; the given alpha reaches only the ground viewer, which
        // gets the colour even without a device. Grey 0.75 packs to 0xFFBFBFBF.
        const uint32_t color = 0xFF000000u | (ColorChannel(r) << 16) | (ColorChannel(g) << 8) |
                               ColorChannel(b);
        m_Device->SetRenderState(platform::D3DRS_FOGCOLOR, color);
    }
    GROUNDVIEWER().SetFogColor(NiColorA{r, g, b, a});
}

void CWeatherSystemImpl::SetFogStart(float start)
{
    if (!m_Device)
        return;
    m_Device->SetRenderState(platform::D3DRS_FOGSTART, FloatBits(start));
    GROUNDVIEWER().m_FogNearDist = start;
}

void CWeatherSystemImpl::SetFogEnd(float end)
{
    if (!m_Device)
        return;
    m_Device->SetRenderState(platform::D3DRS_FOGEND, FloatBits(end));
    GROUNDVIEWER().m_FogFarDist = end;
}

void CWeatherSystemImpl::SetFogDensity(float density)
{
    if (!m_Device)
        return;
    // The device and the ground viewer must get the same scaled value: a density of 0.5 becomes
    // 0.0005. m_FogDensity of this class keeps the unscaled one.
    const float scaled = 0.001f * density;
    m_Device->SetRenderState(platform::D3DRS_FOGDENSITY, FloatBits(scaled));
    GROUNDVIEWER().m_FogDensity = scaled;
}

void CWeatherSystemImpl::SetFogEnabledState(bool on)
{
    if (!m_Device)
        return;
    // Records the state last sent to the device, unlike m_FogEnabled, which decides whether SetFog
    // may change it.
    m_FogState = on;
    m_Device->SetRenderState(platform::D3DRS_FOGENABLE, on ? 1u : 0u);
    GROUNDVIEWER().m_FogEnabled = on;
}

// Moves the snow layer of the listed cells one step, up or down by temperature, then reports the
// changed ones together. Values are written in place, so a cell listed twice moves twice.
void CWeatherSystemImpl::UpdateSnowCover(const std::vector<int32_t>& cells, float period)
{
    ++m_SnowUpdates;
    m_SnowCells += cells.size();
    if (!m_Initialized)
        return;
    World& world = WORLD();
    std::vector<GroundCell>& records = world.m_GroundGrid.GetCells();
    const bool freezing = m_Temperature < 0.0f;
    // A longer period gives a smaller step: period 2 gives 0.02 per call. Zero gives no step
    // instead of a division by zero.
    const float magnitude = period != 0.0f ? 0.04f / period : 0.0f;
    const float rate = freezing ? magnitude : -magnitude;
    const CFocusSystemImpl& focus = FOCUSSYSTEM();
    const auto& heat = focus.GetInfluenceCells(true);
    const auto& cooling = focus.GetInfluenceCells(false);
    CellSet changed;
    for (int32_t i : cells)
    {
        if (i < 0 || size_t(i) >= records.size())
            continue;
        GroundCell& cell = records[size_t(i)];
        if (cell.shownSurface < 4)
            continue;
        float& snow = cell.layer[0];
        if (!world.IsCellDry(i))
        {
            // A cell that is not dry loses its snow at once, whatever the temperature, and is
            // reported only if it had some.
            if (snow != 0.0f)
            {
                snow = 0.0f;
                changed.insert(i);
            }
            continue;
        }
        float v = snow;
        if (freezing)
        {
            // In frost the rate is positive, so heated cells melt at about a third of the normal
            // step, even while it snows. Other cells gain snow only during precipitation.
            if (heat.count(i))
                v = snow - 0.33f * rate;
            else if (m_Precipitation)
                v = snow + rate;
        }
        else if (!cooling.count(i))
            v = snow + rate;
        v = std::clamp(v, 0.0f, 1.0f);
        if (v == snow)
            continue;
        // This surface holds at most half a layer: 0.49 plus a step of 0.02 ends at 0.5.
        if (cell.surface == 8)
            v = std::min(v, 0.5f);
        snow = v;
        changed.insert(i);
    }
    if (!changed.empty())
    {
        world.NotifyCellChanged(4, changed);
        world.NotifyCellChanged(0, changed);
    }
    // The first grid cell stands for the whole exterior area here, whether or not it was in the
    // list.
    if (!records.empty())
        EXTERIORAREA().SetTexBlendFactor(records[0].layer[0]);
}
