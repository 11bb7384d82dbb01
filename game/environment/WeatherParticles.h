#pragma once
// Precipitation: a particle model loaded as a graphic object whose particle system is fed by a
// CWeatherEmitter in place of the model's own emitters. The emitter gives birth only inside the
// camera's view, ahead of the camera and above its line of sight, at a rate that follows the
// weather's intensity and the simulation's tick length (not the frame's real duration).
#include "engine/main/NiColor.h"
#include "engine/main/NiPointer.h"
#include "engine/particle/NiPSysEmitter.h"

#include <string>

class GraphicObject;
class NiAVObject;
class NiCamera;
class NiParticleSystem;

// The first particle system below the object, depth first, descending only into nodes; null
// when there is none.
NiParticleSystem* FindParticleSystem(NiAVObject* object);
// Removes the emitters that came with a model and, for each, the first emitter controller of
// the system bound to it by name. Positions are not adjusted after a removal, so a modifier
// that moves into a removed emitter's place is not looked at.
void RemoveArtistEmitters(NiParticleSystem* system);

class CWeatherEmitter : public NiPSysEmitter
{
public:
    static constexpr const char* kName = "WeatherSysEmitter";

    CWeatherEmitter(float particlesPerSecond, float speed, float speedVar, float declination,
                    float declinationVar, float planarAngle, float planarAngleVar,
                    const NiColorA& initialColor, float initialRadius, float lifeSpan,
                    float lifeSpanVar, float emitterRadius);
    ~CWeatherEmitter() override;

    // Births of one update: trunc(seconds per tick x intensity x particles per second), each
    // with an age uniform in 0 ... life span; none while the game is paused.
    void Update(float time, NiPSysData* data) override;
    // Ahead of the camera between near + 200 and the emitter radius, within 1.2 times the
    // view's width and above the view axis up to 1.2 times its height. Unchanged without a
    // camera; the velocity is not touched.
    void PlaceNewParticle(NiPoint3& position, NiPSysParticleRecord& record) override;

    void SetCamera(const NiCamera* camera) { m_Camera = camera; }
    void SetIntensity(float intensity) { m_Intensity = intensity; }
    float GetIntensity() const { return m_Intensity; }
    float GetEmitterRadius() const { return m_EmitterRadius; }
    float GetParticlesPerSecond() const { return m_ParticlesPerSecond; }

private:
    const NiCamera* m_Camera = nullptr; // not owned
    float m_EmitterRadius;
    float m_ParticlesPerSecond;
    float m_Intensity = 1.0f;
};

// The settings of one precipitation effect (an item of the object file "particle").
struct WeatherEmitterSettings
{
    float particlesPerSecond = 100.0f;
    float speed = 100.0f;
    float speedVar = 10.0f;
    float declination = 0.0f;
    float declinationVar = 0.0f;
    float planarAngle = 0.0f;
    float planarAngleVar = 0.0f;
    NiColorA initialColor{0.0f, 0.0f, 0.0f, 0.0f};
    float initialRadius = 1.0f;
    float lifeSpan = 2.0f;
    float lifeSpanVar = 0.0f;
    float emitterRadius = 100.0f;
};

class CWeatherParticleSystem
{
public:
    CWeatherParticleSystem();
    ~CWeatherParticleSystem();
    CWeatherParticleSystem(const CWeatherParticleSystem&) = delete;
    CWeatherParticleSystem& operator=(const CWeatherParticleSystem&) = delete;

    // Loads the model, puts an inactive weather emitter in place of its own and clears its
    // particles. False when the model cannot be loaded or holds no particle system.
    bool Create(const std::string& name, const std::string& folder,
                const WeatherEmitterSettings& settings);
    void Destroy();
    void SetActive(bool active);
    bool IsActive() const;
    // The particles are cleared on the next update.
    void Reset();
    // Follows the camera and updates the model; nothing without camera, object or emitter.
    void Update(float time, const NiCamera* camera, float intensity);
    // Hands the model to the culler while a particle lives; whether it did.
    bool Render(NiCamera* culler);

    GraphicObject* GetGraphicObject() const { return m_Object; }
    NiParticleSystem* GetParticleSystem() const;
    CWeatherEmitter* GetEmitter() const { return m_Emitter; }
    uint32_t GetLiveParticles() const;

private:
    NiPointer<GraphicObject> m_Object;
    NiPointer<NiParticleSystem> m_System;
    NiPointer<CWeatherEmitter> m_Emitter;
};
