#pragma once
// Columns of bubbles rising from the floor of deep water. A bounded set of sources, each on one
// water cell for a random lifetime, owns a bubble model (graphic "deepseabubbles" of
// "environment") whose particle system is fed by a DeepSeaBubbleEmitter. Bubbles rise at a
// fixed speed and live exactly as long as they need to reach the surface. Updated in game time
// by the water viewer's per-frame handler.
#include "engine/main/NiColor.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiPointer.h"
#include "engine/particle/NiPSysEmitter.h"
#include "game/shell/Singleton.h"

#include <list>
#include <memory>

class GraphicObject;
class NiCamera;
class NiParticleSystem;

class DeepSeaBubbleEmitter : public NiPSysEmitter
{
public:
    static constexpr const char* kName = "DeepSeaBubbleEmitter";

    DeepSeaBubbleEmitter(int32_t cell, float bubblesPerSecond, float emitterRadius, float speed,
                         const NiColorA& color, float bubbleRadius);
    ~DeepSeaBubbleEmitter() override;

    // Emits floor(rate x elapsed) bubbles at the cell (elapsed capped at one second), each
    // living until it reaches the surface; the time not yet worth a bubble gathers. An
    // inactive emitter only moves its clock.
    void Update(float time, NiPSysData* data) override;
    // Within the emitter radius of the cell in x and y.
    void PlaceNewParticle(NiPoint3& position, NiPSysParticleRecord& record) override;

    void SetEmitting(bool on) { m_Emitting = on; }
    bool IsEmitting() const { return m_Emitting; }
    void SetLastEmissionTime(float time) { m_LastEmission = time; }
    float GetLastEmissionTime() const { return m_LastEmission; }

private:
    int32_t m_Cell;
    NiPoint3 m_EmissionPosition;
    float m_EmitterRadius;
    float m_LastEmission = 0.0f;
    float m_BubblesPerSecond;
    bool m_Emitting = true;
};

class DeepSeaBubbleSource
{
public:
    DeepSeaBubbleSource();
    virtual ~DeepSeaBubbleSource();
    DeepSeaBubbleSource(const DeepSeaBubbleSource&) = delete;
    DeepSeaBubbleSource& operator=(const DeepSeaBubbleSource&) = delete;

    bool Create(float lifetime, int32_t cell, float bubblesPerSecond, float emitterRadius,
                float bubbleSpeed, const NiColorA& color, float bubbleRadius);
    void Release();
    // Ages while the cell's water is at least the minimum depth; a shallower cell ends the
    // source's life at once (its bubbles keep rising).
    void Update(float t, float dt, float minimumDepth);
    void Cull(NiCamera* culler);
    uint32_t HasParticles() const;
    // Past its lifetime, or stopped by shallow water, with no bubble left.
    bool IsExpired() const { return (m_Age > m_Lifetime || m_Shallow) && HasParticles() == 0; }

    int32_t GetCell() const { return m_Cell; }
    float GetAge() const { return m_Age; }
    float GetLifetime() const { return m_Lifetime; }
    DeepSeaBubbleEmitter* GetEmitter() const { return m_Emitter; }
    NiParticleSystem* GetParticleSystem() const;

private:
    NiPointer<GraphicObject> m_Object;
    NiPointer<NiParticleSystem> m_System;
    NiPointer<DeepSeaBubbleEmitter> m_Emitter;
    int32_t m_Cell = -1;
    NiPoint3 m_Position;
    float m_Age = 0.0f;
    float m_Lifetime = 0.0f;
    bool m_Shallow = false;
};

class DeepSeaBubblesImpl
{
public:
    DeepSeaBubblesImpl();
    virtual ~DeepSeaBubblesImpl();

    // Removes the sources, resets the clock and reads the settings.
    bool Initialize();
    void Clear();
    void SetEnabled(bool on);
    bool IsEnabled() const { return m_Enabled; }
    // Removes expired sources, adds at most one on a deep enough random cell, updates all.
    void Update(float t);
    void Cull(NiCamera* culler);
    // The item "deepseabubbles" of "."; false at the first key that can neither be read nor
    // written back.
    bool LoadSettings();

    const std::list<std::shared_ptr<DeepSeaBubbleSource>>& GetSources() const { return m_Sources; }
    float GetLastUpdateTime() const { return m_LastUpdate; }

    bool m_Enabled = false;
    int32_t m_MaxSources = 10;
    float m_MinLifetime = 0.0f;
    float m_MaxLifetime = 0.0f;
    float m_MinWaterDepth = 0.0f;
    float m_MinSpawnDepth = 0.0f;
    float m_BubblesPerSecond = 0.0f;
    float m_EmitterRadius = 0.0f;
    float m_BubbleSpeed = 0.0f;
    float m_BubbleRadius = 0.0f;
    float m_HideDistance = 5000.0f;

private:
    std::list<std::shared_ptr<DeepSeaBubbleSource>> m_Sources;
    float m_LastUpdate = 0.0f;
};

TAMBER_DECLARE_SYSTEM(DEEP_SEA_BUBBLES, DeepSeaBubblesImpl)
