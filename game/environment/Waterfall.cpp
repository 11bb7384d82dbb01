/*
 * Feeds a steam model's particle system from a rotating queue of waterfall cells. Create loads the
 * model and puts the emitter into the first particle system found in it; AddSource and
 * ClearSources then fill and empty the emitter's queue. The emitter turns the time since its own
 * clock into births, each placed around the queue's front source. Create has to come before
 * AddSource, which drops cells while there is no emitter.
 */
#include "game/environment/Waterfall.h"

#include "engine/main/NiNode.h"
#include "engine/particle/NiParticleSystem.h"
#include "engine/particle/ParticleRandom.h"
#include "game/environment/WeatherParticles.h"
#include "game/graphics/GraphicObject.h"
#include "game/graphics/GraphicsQueries.h"
#include "game/world/World.h"

#include <cmath>

namespace
{
constexpr float kTwoPi = 6.28318530718f;
} // namespace

WaterSteamEmitter::WaterSteamEmitter(const WaterSteamSettings& s)
    : NiPSysEmitter(kName, ORDER_EMITTER, s.speed, s.speedVar, s.declination, s.declinationVar,
                    s.planarAngle, s.planarAngleVar, s.initialColor, s.initialRadius, s.lifeSpan,
                    s.lifeSpanVar),
      m_ParticlesPerSecond(s.particlesPerSecond)
{
}

WaterSteamEmitter::~WaterSteamEmitter()
{
    m_Sources.clear();
}

void WaterSteamEmitter::Update(float time, NiPSysData*)
{
    float dt = time - m_LastEmission;
    if (dt >= 1.0f)
        dt = 1.0f;
    if (m_Sources.empty())
    {
        // The clock keeps moving while the queue is empty, so sources added later do not release a
        // burst for the idle time.
        m_LastEmission += dt;
        return;
    }
    const float rate = float(m_Sources.size()) * m_ParticlesPerSecond;
    const float x = dt * rate;
    // The clock is left alone here, so short frames add up until one whole particle is due. The
    // negated comparisons also turn NaN away, and the division below needs a positive rate.
    if (!(x >= 1.0f) || !(rate > 0.0f))
        return;
    const float count = std::floor(std::min(x, 65535.0f));
    const uint16_t k = static_cast<uint16_t>(count);
    std::vector<float> ages(k, 0.0f);
    Emit(time, k, ages.data());
    // Only the time paid for by whole particles is used up: 4 sources at 5 a second make a rate of
    // 20, so 0.12 s gives 2.4, 2 are born, the clock moves 0.1 s and 0.02 s stays.
    m_LastEmission += count / rate;
}

void WaterSteamEmitter::PlaceNewParticle(NiPoint3& position, NiPSysParticleRecord&)
{
    if (m_Sources.empty())
        return;
    const Source source = m_Sources.front();
    m_Sources.pop_front();
    m_Sources.push_back(source);
    const float r = float(ParticleRandom::Integer()) * source.radius / 32767.0f;
    const float a = float(ParticleRandom::Integer()) * kTwoPi / 32767.0f;
    position = NiPoint3(source.x + r * std::cos(a), source.y + r * std::sin(a), source.z);
}

// ---- WaterfallNode ------------------------------------------------------------------------------

WaterfallNode::WaterfallNode() = default;

WaterfallNode::~WaterfallNode()
{
    Release();
}

bool WaterfallNode::Create(const NiPoint3& position, float size, const WaterSteamSettings& s)
{
    Release();
    m_Position = position;
    m_Object = new GraphicObject;
    if (!m_Object->LoadGraphic("watersteam", "environment"))
    {
        m_Object = nullptr;
        return true;
    }
    m_Object->SetPosition(position.x, position.y, position.z);
    m_Object->m_Particle = true;
    m_Object->m_DrawLast = true;
    m_Object->SetDimension(size * 0.5f, size * 0.5f, size * 0.5f);
    NiParticleSystem* system = FindParticleSystem(m_Object->GetRoot());
    if (!system)
        return true;
    m_System = system;
    system->SetWorldSpace(true);
    system->SetTranslate(position);
    system->SetScale(size);
    system->UpdateLocalBound();
    m_Emitter = new WaterSteamEmitter(s);
    // This has to run before AddModifier, since the steam emitter is an NiPSysEmitter too and
    // could be removed with the model's own.
    if (s.removeArtistEmitters)
        RemoveArtistEmitters(system);
    system->AddModifier(m_Emitter);
    m_Object->Update(0.0f, nullptr);
    return true;
}

void WaterfallNode::Release()
{
    if (m_System && m_Emitter)
        m_System->RemoveModifier(m_Emitter);
    m_System = nullptr;
    m_Emitter = nullptr;
    m_Object = nullptr;
}

void WaterfallNode::ClearSources()
{
    if (m_Emitter)
        m_Emitter->ClearSources();
}

void WaterfallNode::AddSource(int32_t cell)
{
    if (!m_Emitter)
        return;
    const NiPoint3 centre = GetCellPosition(cell);
    const World& world = WORLD();
    const int32_t n = world.GetNumCellsPerSide();
    // With 129 cells a side and a world size of 12800 this is 0.5 x 12800 / 128 = 50; a single
    // cell has no spacing to divide by and gets 0.
    const float radius = n > 1 ? 0.5f * world.GetWorldSize() / float(n - 1) : 0.0f;
    m_Emitter->AddSource({centre.x, centre.y, centre.z, radius});
}

void WaterfallNode::Update(float t)
{
    if (!m_Object || !m_System)
        return;
    m_Object->Update(t, nullptr);
    m_System->UpdateParticles(t);
}

void WaterfallNode::Cull(NiCamera* culler)
{
    if (m_Object)
        m_Object->Cull(culler);
}

NiParticleSystem* WaterfallNode::GetParticleSystem() const
{
    return m_System;
}
