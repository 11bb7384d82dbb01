#pragma once
// Steam over waterfalls: one WaterfallNode per water tile owns a steam model (the graphic
// "watersteam" of "environment") whose particle system is fed by a WaterSteamEmitter. The
// emitter's sources are the tile's waterfall cells, refreshed whenever the water viewer refills
// the tile; particles are born at the sources in turn, at a rate per source, in game time.
#include "engine/main/NiColor.h"
#include "engine/main/NiPointer.h"
#include "engine/main/NiPoint3.h"
#include "engine/particle/NiPSysEmitter.h"

#include <deque>
#include <string>

class GraphicObject;
class NiCamera;
class NiParticleSystem;

// The steam emitter's settings (the water viewer's settings item).
struct WaterSteamSettings
{
    float particlesPerSecond = 0.0f;
    float speed = 0.0f;
    float speedVar = 0.0f;
    float declination = 0.0f;
    float declinationVar = 0.0f;
    float planarAngle = 0.0f;
    float planarAngleVar = 0.0f;
    NiColorA initialColor{0.0f, 0.0f, 0.0f, 0.0f};
    float initialRadius = 0.0f;
    float lifeSpan = 0.0f;
    float lifeSpanVar = 0.0f;
    bool removeArtistEmitters = false;
};

class WaterSteamEmitter : public NiPSysEmitter
{
public:
    static constexpr const char* kName = "WaterSteamEmitter";
    struct Source
    {
        float x = 0.0f, y = 0.0f, z = 0.0f, radius = 0.0f;
    };

    explicit WaterSteamEmitter(const WaterSteamSettings& settings);
    ~WaterSteamEmitter() override;

    // Emits floor(elapsed x sources x rate) particles, the elapsed time capped at one second;
    // the time not yet worth a particle gathers. Without sources the clock only advances.
    void Update(float time, NiPSysData* data) override;
    // At the next source in turn (which goes to the back of the queue), within its radius in
    // x and y; unchanged without sources.
    void PlaceNewParticle(NiPoint3& position, NiPSysParticleRecord& record) override;

    void ClearSources() { m_Sources.clear(); }
    void AddSource(const Source& source) { m_Sources.push_back(source); }
    const std::deque<Source>& GetSources() const { return m_Sources; }
    float GetLastEmissionTime() const { return m_LastEmission; }
    float GetParticlesPerSecond() const { return m_ParticlesPerSecond; }

private:
    float m_LastEmission = 0.0f;
    float m_ParticlesPerSecond;
    std::deque<Source> m_Sources;
};

class WaterfallNode
{
public:
    WaterfallNode();
    virtual ~WaterfallNode();
    WaterfallNode(const WaterfallNode&) = delete;
    WaterfallNode& operator=(const WaterfallNode&) = delete;

    // Loads the steam model at the tile centre with the tile's size and puts the steam emitter
    // into its particle system. True also when no steam object or no particle system could be
    // had (the node then does nothing).
    bool Create(const NiPoint3& position, float size, const WaterSteamSettings& settings);
    void Release();
    void ClearSources();
    // The cell's centre with half a cell's width as the radius.
    void AddSource(int32_t cell);
    // The steam object, then its particle system, to game time t.
    void Update(float t);
    void Cull(NiCamera* culler);

    GraphicObject* GetSteamObject() const { return m_Object; }
    NiParticleSystem* GetParticleSystem() const;
    WaterSteamEmitter* GetEmitter() const { return m_Emitter; }
    const NiPoint3& GetPosition() const { return m_Position; }

private:
    NiPointer<NiParticleSystem> m_System;
    NiPointer<WaterSteamEmitter> m_Emitter;
    NiPoint3 m_Position;
    NiPointer<GraphicObject> m_Object;
};
