/*
 * Runs a changing set of bubble columns on random water cells, in three layers. The manager drops
 * finished sources, adds new ones and passes time on; each source owns a graphic object and feeds
 * its particle system through one emitter; the emitter decides how many bubbles are due and where
 * they start. A source ends in two stages: first its emitter is switched off, then the manager
 * removes it once its last bubble is gone. The manager must therefore keep updating stopped
 * sources, or their bubbles would never run out.
 */
#include "game/environment/DeepSeaBubblesImpl.h"

#include "engine/particle/NiPSysData.h"
#include "engine/main/NiNode.h"
#include "engine/particle/NiParticleSystem.h"
#include "engine/particle/ParticleRandom.h"
#include "game/data/ConfigObject.h"
#include "game/environment/WeatherParticles.h"
#include "game/graphics/GraphicObject.h"
#include "game/graphics/GraphicsQueries.h"
#include "game/world/World.h"

#include <cmath>
#include <vector>

TAMBER_DEFINE_SYSTEM(DEEP_SEA_BUBBLES, DeepSeaBubblesImpl)

namespace
{
constexpr float kTwoPi = 6.28318530718f;
} // namespace

// ---- DeepSeaBubbleEmitter -----------------------------------------------------------------------

DeepSeaBubbleEmitter::DeepSeaBubbleEmitter(int32_t cell, float bubblesPerSecond,
                                           float emitterRadius, float speed,
                                           const NiColorA& color, float bubbleRadius)
    : NiPSysEmitter(kName, ORDER_EMITTER, speed, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, color,
                    bubbleRadius, 0.0f, 0.0f),
      m_Cell(cell), m_EmitterRadius(emitterRadius), m_BubblesPerSecond(bubblesPerSecond)
{
}

DeepSeaBubbleEmitter::~DeepSeaBubbleEmitter() = default;

void DeepSeaBubbleEmitter::Update(float time, NiPSysData*)
{
    // Moving the clock while switched off keeps the pause from counting as time owed when emission
    // resumes.
    if (!m_Emitting)
    {
        m_LastEmission = time;
        return;
    }
    const float dt = std::min(time - m_LastEmission, 1.0f);
    // Only whole bubbles are emitted: at 5 per second and 0.5 seconds elapsed, 2.5 becomes 2.
    const float count = std::floor(m_BubblesPerSecond * dt);
    // A rate of zero or below also ends here, so the division by the rate further down never sees
    // zero. The negated test catches NaN as well.
    if (!(count >= 1.0f))
        return;
    // Position and depth are read anew for each batch, so the bubbles follow changes in the
    // terrain and the water level. PlaceNewParticle relies on this position being set before Emit.
    m_EmissionPosition = GetCellPosition(m_Cell);
    const float depth = GetCellWaterDepth(m_Cell);
    // Depth 50 at speed 5 gives a life of 10 seconds, just enough to rise to the surface.
    m_fLifeSpan = m_fSpeed != 0.0f ? depth / m_fSpeed : 0.0f;
    const uint16_t k = static_cast<uint16_t>(std::min(count, 65535.0f));
    std::vector<float> ages(k, 0.0f);
    Emit(time, k, ages.data());
    // The clock advances by the time the emitted bubbles are worth, not to the current time: 2
    // bubbles at 5 per second move it by 0.4 seconds, and the other 0.1 of an elapsed 0.5 counts
    // towards the next batch.
    m_LastEmission += count / m_BubblesPerSecond;
}

void DeepSeaBubbleEmitter::PlaceNewParticle(NiPoint3& position, NiPSysParticleRecord&)
{
    // The distance is drawn evenly along the radius, not over the disc's area, so bubbles start
    // more densely near the centre.
    const float r = float(ParticleRandom::Integer()) * m_EmitterRadius / 32767.0f;
    const float a = float(ParticleRandom::Integer()) * kTwoPi / 32767.0f;
    position = m_EmissionPosition + NiPoint3(r * std::cos(a), r * std::sin(a), 0.0f);
}

// ---- DeepSeaBubbleSource ------------------------------------------------------------------------

DeepSeaBubbleSource::DeepSeaBubbleSource() = default;

DeepSeaBubbleSource::~DeepSeaBubbleSource()
{
    Release();
}

bool DeepSeaBubbleSource::Create(float lifetime, int32_t cell, float bubblesPerSecond,
                                 float emitterRadius, float bubbleSpeed, const NiColorA& color,
                                 float bubbleRadius)
{
    // A source can be created again: its old emitter is detached and its old model dropped first.
    Release();
    m_Cell = cell;
    m_Position = GetCellPosition(cell);
    m_Age = 0.0f;
    m_Lifetime = lifetime;
    m_Shallow = false;
    m_Object = new GraphicObject;
    if (!m_Object->LoadGraphic("deepseabubbles", "environment"))
    {
        m_Object = nullptr;
        return false;
    }
    const float c = GetCellSize();
    m_Object->SetPosition(m_Position.x, m_Position.y, m_Position.z);
    m_Object->m_Particle = true;
    m_Object->m_DrawLast = true;
    m_Object->SetDimension(c, c, 10.0f * c);
    // Without a particle system the call fails but the object stays; the other methods check
    // m_System before using it.
    NiParticleSystem* system = FindParticleSystem(m_Object->GetRoot());
    if (!system)
        return false;
    m_System = system;
    system->SetWorldSpace(true);
    system->SetTranslate(m_Position);
    system->SetScale(10.0f * c);
    system->UpdateLocalBound();
    m_Emitter = new DeepSeaBubbleEmitter(cell, bubblesPerSecond, emitterRadius, bubbleSpeed,
                                         color, bubbleRadius);
    // Starting the clock at the current game time keeps the emitter from treating all the time
    // since 0 as owed bubbles.
    m_Emitter->SetLastEmissionTime(GetGameTime());
    // This runs before the new emitter is attached, so it cannot touch that one.
    RemoveArtistEmitters(system);
    system->AddModifier(m_Emitter);
    m_Object->Update(0.0f, nullptr);
    system->UpdateParticles(0.0f);
    return true;
}

void DeepSeaBubbleSource::Release()
{
    // The emitter is detached while both pointers are still held; after they are cleared there
    // would be nothing left to detach it with.
    if (m_System && m_Emitter)
        m_System->RemoveModifier(m_Emitter);
    m_System = nullptr;
    m_Emitter = nullptr;
    m_Object = nullptr;
}

void DeepSeaBubbleSource::Update(float t, float dt, float minimumDepth)
{
    const float depth = GetCellWaterDepth(m_Cell);
    // A source whose water became too shallow stops for good: it is removed once its last
    // bubble is gone, instead of holding its place until the water deepens again.
    if (depth >= minimumDepth && !m_Shallow)
        m_Age += dt;
    else
    {
        // Setting the age to the lifetime makes the test below switch the emitter off in this same
        // update. The flag is needed too, as IsExpired asks for an age strictly above the
        // lifetime.
        m_Age = m_Lifetime;
        m_Shallow = true;
    }
    // Ageing comes before this check, so a source whose model failed to load still reaches its end
    // and gives up its place.
    if (!m_Object || !m_System)
        return;
    if (m_Age >= m_Lifetime && m_Emitter)
        m_Emitter->SetEmitting(false);
    // The object and its particles are updated even after emission has stopped, so that the
    // remaining bubbles finish their rise.
    m_Object->Update(t, nullptr);
    m_System->UpdateParticles(t);
}

void DeepSeaBubbleSource::Cull(NiCamera* culler)
{
    if (m_Object)
        m_Object->Cull(culler);
}

uint32_t DeepSeaBubbleSource::HasParticles() const
{
    const NiPSysData* data = m_System ? m_System->GetPSysData() : nullptr;
    return data ? data->GetActiveVertexCount() : 0u;
}

NiParticleSystem* DeepSeaBubbleSource::GetParticleSystem() const
{
    return m_System;
}

// ---- DeepSeaBubblesImpl -------------------------------------------------------------------------

DeepSeaBubblesImpl::DeepSeaBubblesImpl() = default;

DeepSeaBubblesImpl::~DeepSeaBubblesImpl() = default;

bool DeepSeaBubblesImpl::Initialize()
{
    m_Sources.clear();
    m_LastUpdate = 0.0f;
    return LoadSettings();
}

void DeepSeaBubblesImpl::Clear()
{
    m_Sources.clear();
}

void DeepSeaBubblesImpl::SetEnabled(bool on)
{
    if (on == m_Enabled)
        return;
    m_Enabled = on;
    if (!on)
        m_Sources.clear();
}

bool DeepSeaBubblesImpl::LoadSettings()
{
    // Reading stops at the first key that fails; the settings after it keep their earlier values.
    ConfigObject config("deepseabubbles", ".");
    bool ok = false;
    m_Enabled = config.GetValue<bool>("isenabled", ok, false);
    if (!ok)
        return false;
    m_MaxSources = config.GetValue<int32_t>("maxnumbubblesources", ok, 10);
    if (!ok)
        return false;
    const struct
    {
        const char* key;
        float fallback;
        float* value;
    } keys[] = {{"minbubblesourcelifetime", 10.0f, &m_MinLifetime},
                {"maxbubblesourcelifetime", 100.0f, &m_MaxLifetime},
                {"minbubblewaterdepth", 0.0f, &m_MinWaterDepth},
                {"minbubblespawndepth", 1.0f, &m_MinSpawnDepth},
                {"numbubblespersecond", 5.0f, &m_BubblesPerSecond},
                {"emitterradius", 5.0f, &m_EmitterRadius},
                {"bubblespeed", 5.0f, &m_BubbleSpeed},
                {"bubbleradius", 5.0f, &m_BubbleRadius},
                {"hidedistance", 5000.0f, &m_HideDistance}};
    for (const auto& key : keys)
    {
        *key.value = config.GetValue<float>(key.key, ok, key.fallback);
        if (!ok)
            return false;
    }
    return true;
}

void DeepSeaBubblesImpl::Update(float t)
{
    if (!m_Enabled)
    {
        // The clock follows along while disabled, so that the sources do not age by the whole
        // pause at the first update after enabling.
        m_LastUpdate = t;
        return;
    }
    m_Sources.remove_if([](const std::shared_ptr<DeepSeaBubbleSource>& source) {
        return source->IsExpired();
    });
    if (int32_t(m_Sources.size()) < m_MaxSources)
    {
        float amount = 0.0f;
        const int32_t cell = GetRandomWaterCell(amount);
        const float depth = amount;
        // Spawning has its own depth limit, apart from the one that ends a source. With the
        // fallbacks 1 and 0, a source starts only in water deeper than 1 but lives on until the
        // depth falls below 0.
        if (depth > m_MinSpawnDepth && IsValidCell(cell))
        {
            // With limits 10 and 100, a draw of 16383 gives a lifetime of about 55.
            const float lifetime = m_MinLifetime + float(ParticleRandom::Integer()) *
                                                       (m_MaxLifetime - m_MinLifetime) / 32767.0f;
            auto source = std::make_shared<DeepSeaBubbleSource>();
            source->Create(lifetime, cell, m_BubblesPerSecond, m_EmitterRadius, m_BubbleSpeed,
                           NiColorA(0.0f, 0.0f, 0.0f, 0.0f), m_BubbleRadius);
            m_Sources.push_back(source);
        }
    }
    const float dt = t - m_LastUpdate;
    for (const auto& source : m_Sources)
        source->Update(t, dt, m_MinWaterDepth);
    m_LastUpdate = t;
}

void DeepSeaBubblesImpl::Cull(NiCamera* culler)
{
    if (!m_Enabled)
        return;
    for (const auto& source : m_Sources)
        source->Cull(culler);
}
