/*
 * Makes precipitation in front of a camera from a particle model whose own emitters give way to
 * one driven by the simulation's tick. CWeatherParticleSystem::Create loads the model and installs
 * the emitter switched off, and SetActive starts it. Update hands the camera and the intensity to
 * the emitter and moves the model to the camera; Render passes the model on only while particles
 * live. The emitter keeps a plain pointer to the camera, so the camera has to outlive its use
 * there.
 */
#include "game/environment/WeatherParticles.h"

#include "engine/main/NiCamera.h"
#include "engine/main/NiNode.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysEmitterCtlr.h"
#include "engine/particle/NiParticleSystem.h"
#include "engine/particle/ParticleRandom.h"
#include "game/ai/AISystemImpl.h"
#include "game/graphics/GraphicObject.h"

#include <cmath>
#include <cstring>
#include <vector>

NiParticleSystem* FindParticleSystem(NiAVObject* object)
{
    if (!object)
        return nullptr;
    if (auto* system = NiDynamicCast(NiParticleSystem, object))
        return system;
    auto* node = NiDynamicCast(NiNode, object);
    if (!node)
        return nullptr;
    // A null child is turned away by the first check of the nested call, so the search simply goes
    // on to the next one.
    for (uint32_t i = 0; i < node->GetChildCount(); ++i)
        if (NiParticleSystem* found = FindParticleSystem(node->GetChildAt(i)))
            return found;
    return nullptr;
}

void RemoveArtistEmitters(NiParticleSystem* system)
{
    if (!system)
        return;
    auto modifiers = [system] {
        std::vector<NiPointer<NiPSysModifier>> list;
        for (NiTListIterator pos = system->GetModifiers().GetHeadPos(); pos;)
            list.push_back(system->GetModifiers().GetNext(pos));
        return list;
    };
    const size_t count = system->GetModifierCount();
    for (size_t p = 0; p < count; ++p)
    {
        // The list is copied afresh for each position because the removals below change it. Its
        // smart pointers hold the modifier until the pass ends, so it cannot be freed while it is
        // being removed.
        const std::vector<NiPointer<NiPSysModifier>> current = modifiers();
        // The count dates from before the removals: once 2 of 5 modifiers are gone, the walk ends
        // here at position 3.
        if (p >= current.size())
            break;
        NiPSysModifier* modifier = current[p];
        if (!modifier || !NiIsKindOf(NiPSysEmitter, modifier))
            continue;
        const char* name = modifier->GetName() ? modifier->GetName() : "";
        for (NiTimeController* c = system->GetControllers(); c; c = c->GetNext())
        {
            auto* emitterCtlr = NiDynamicCast(NiPSysEmitterCtlr, c);
            const char* bound = emitterCtlr ? emitterCtlr->GetModifierName() : nullptr;
            // Null names are compared as empty text because strcmp cannot take null. The loop is
            // left right after the removal, so GetNext is not called on a controller that has been
            // taken out.
            if (emitterCtlr && std::strcmp(bound ? bound : "", name) == 0)
            {
                system->RemoveController(c);
                break;
            }
        }
        system->RemoveModifier(modifier);
    }
}

// ---- CWeatherEmitter ----------------------------------------------------------------------------

CWeatherEmitter::CWeatherEmitter(float particlesPerSecond, float speed, float speedVar,
                                 float declination, float declinationVar, float planarAngle,
                                 float planarAngleVar, const NiColorA& initialColor,
                                 float initialRadius, float lifeSpan, float lifeSpanVar,
                                 float emitterRadius)
    : NiPSysEmitter(kName, ORDER_EMITTER, speed, speedVar, declination, declinationVar,
                    planarAngle, planarAngleVar, initialColor, initialRadius, lifeSpan,
                    lifeSpanVar),
      m_EmitterRadius(emitterRadius), m_ParticlesPerSecond(particlesPerSecond)
{
}

CWeatherEmitter::~CWeatherEmitter() = default;

void CWeatherEmitter::Update(float time, NiPSysData*)
{
    const AISystemImpl& ai = AISYSTEM();
    if (!GetActive() || ai.GetGameSpeed() <= 0)
        return;
    // The time argument plays no part in the count, and the fraction is not carried over: 0.05 s a
    // tick x 0.5 x 100 gives 2.5, so 2 are born, while at intensity 0.1 the result is 0.5 and none
    // are.
    const float births = ai.GetSecondsPerTick() * m_Intensity * m_ParticlesPerSecond;
    if (!(births >= 1.0f))
        return;
    const uint16_t count = births >= 65535.0f ? uint16_t(65535) : static_cast<uint16_t>(births);
    std::vector<float> ages(count);
    for (float& age : ages)
        age = ParticleRandom::Unit() * m_fLifeSpan;
    Emit(time, count, ages.data());
}

void CWeatherEmitter::PlaceNewParticle(NiPoint3& position, NiPSysParticleRecord&)
{
    if (!m_Camera)
        return;
    const ViewFrustum& frustum = m_Camera->GetViewFrustum();
    const float radius = m_EmitterRadius;
    const float a0 = radius != 0.0f ? (frustum.m_fNear + 200.0f) / radius : 0.0f;
    // Runs evenly from near + 200 to the radius: with near 100 and radius 1000, a0 is 0.3 and a
    // random 0.5 gives 1000 x (0.3 + 0.35) = 650. A radius of 0 makes b 0, which puts the particle
    // at the camera itself.
    const float b = radius * (a0 + ParticleRandom::Unit() * (1.0f - a0));
    // The frustum's left and top are used as extents at distance 1, so multiplying by b widens the
    // area with the view. The sign of left does not matter, as the random factor runs to both
    // sides of zero.
    const float side = (2.0f * ParticleRandom::Unit() - 1.0f) * 1.2f * frustum.m_fLeft * b;
    const float height = ParticleRandom::Unit() * 1.2f * frustum.m_fTop * b;
    position = m_Camera->GetWorldLocation() + m_Camera->GetWorldDirection() * b +
               m_Camera->GetWorldUpVector() * height + m_Camera->GetWorldRightVector() * side;
}

// ---- CWeatherParticleSystem ---------------------------------------------------------------------

CWeatherParticleSystem::CWeatherParticleSystem() = default;

CWeatherParticleSystem::~CWeatherParticleSystem()
{
    Destroy();
}

bool CWeatherParticleSystem::Create(const std::string& name, const std::string& folder,
                                    const WeatherEmitterSettings& s)
{
    Destroy();
    m_Object = new GraphicObject;
    if (!m_Object->LoadGraphic(name, folder))
        return false;
    m_Object->SetPosition(0.0f, 0.0f, -10000.0f);
    m_Object->SetDimension(1000.0f, 1000.0f, 1000.0f);
    m_Object->SetPlay(true);
    NiParticleSystem* system = FindParticleSystem(m_Object->GetRoot());
    // The object stays held after this failure, but without an emitter and a system both Update
    // and Render do nothing.
    if (!system)
        return false;
    m_System = system;
    system->SetWorldSpace(true);
    m_Emitter = new CWeatherEmitter(s.particlesPerSecond, s.speed, s.speedVar, s.declination,
                                    s.declinationVar, s.planarAngle, s.planarAngleVar,
                                    s.initialColor, s.initialRadius, s.lifeSpan, s.lifeSpanVar,
                                    s.emitterRadius);
    m_Emitter->SetActive(false);
    // The weather emitter is an NiPSysEmitter as well, so the model's own have to go before it is
    // added.
    RemoveArtistEmitters(system);
    system->AddModifier(m_Emitter);
    system->RequestReset();
    m_Object->Update(0.0f, nullptr);
    system->UpdateParticles(0.0f);
    return true;
}

void CWeatherParticleSystem::Destroy()
{
    if (m_System && m_Emitter)
        m_System->RemoveModifier(m_Emitter);
    m_System = nullptr;
    m_Emitter = nullptr;
    m_Object = nullptr;
}

void CWeatherParticleSystem::SetActive(bool active)
{
    if (m_Emitter)
        m_Emitter->SetActive(active);
}

bool CWeatherParticleSystem::IsActive() const
{
    return m_Emitter && m_Emitter->GetActive();
}

void CWeatherParticleSystem::Reset()
{
    if (m_System)
        m_System->RequestReset();
}

void CWeatherParticleSystem::Update(float time, const NiCamera* camera, float intensity)
{
    if (!camera || !m_Object || !m_Emitter)
        return;
    // Camera and intensity are set before the model is updated, so that births from here on use
    // this call's values.
    m_Emitter->SetCamera(camera);
    m_Emitter->SetIntensity(intensity);
    const NiPoint3& at = camera->GetWorldLocation();
    m_Object->SetPosition(at.x, at.y, at.z);
    m_Object->Update(time, nullptr);
}

NiParticleSystem* CWeatherParticleSystem::GetParticleSystem() const
{
    return m_System;
}

uint32_t CWeatherParticleSystem::GetLiveParticles() const
{
    const NiPSysData* data = m_System ? m_System->GetPSysData() : nullptr;
    return data ? data->GetActiveVertexCount() : 0u;
}

bool CWeatherParticleSystem::Render(NiCamera* culler)
{
    // The emitter's active flag is not asked: after SetActive(false) the particles already born
    // are still drawn until the last one is gone.
    if (!m_Object || !culler || GetLiveParticles() == 0)
        return false;
    m_Object->Cull(culler);
    return true;
}
