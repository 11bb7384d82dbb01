#pragma once
// Spawns new particles from a given particle when asked (by the age/death modifier for dying
// particles, by colliders for colliding ones); nothing per frame. New particles belong to this
// modifier's own system, one generation after their parent, with a velocity turned away from
// the parent's by up to the direction chaos.
#include "engine/particle/NiPSysModifier.h"

class NiPSysSpawnModifier : public NiPSysModifier
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysSpawnModifier();
    NiPSysSpawnModifier(const char* pcName, uint16_t usNumSpawnGenerations,
                        float fPercentageSpawned, uint16_t usMinNumToSpawn,
                        uint16_t usMaxNumToSpawn, float fSpawnSpeedChaos, float fSpawnDirChaos,
                        float fLifeSpan, float fLifeSpanVar);
    ~NiPSysSpawnModifier() override;

    // Decides how many particles to spawn from the particle in the slot of the source system
    // and spawns them; fBirthTime is when they are born (at or before fTime).
    virtual void SpawnFrom(float fTime, float fBirthTime, uint16_t usSlot,
                           NiParticleSystem* pkSource);
    // One particle into this modifier's system.
    virtual void SpawnOne(float fTime, float fBirthTime, uint16_t usSlot,
                          NiParticleSystem* pkSource);

    void Update(float fTime, NiPSysData* pkData) override;

    uint16_t GetNumSpawnGenerations() const { return m_usNumSpawnGenerations; }
    void SetNumSpawnGenerations(uint16_t us) { m_usNumSpawnGenerations = us; }
    float GetPercentageSpawned() const { return m_fPercentageSpawned; }
    void SetPercentageSpawned(float f) { m_fPercentageSpawned = f; }
    uint16_t GetMinNumToSpawn() const { return m_usMinNumToSpawn; }
    void SetMinNumToSpawn(uint16_t us) { m_usMinNumToSpawn = us; }
    uint16_t GetMaxNumToSpawn() const { return m_usMaxNumToSpawn; }
    void SetMaxNumToSpawn(uint16_t us) { m_usMaxNumToSpawn = us; }
    float GetSpawnSpeedChaos() const { return m_fSpawnSpeedChaos; }
    void SetSpawnSpeedChaos(float f) { m_fSpawnSpeedChaos = f; }
    float GetSpawnDirChaos() const { return m_fSpawnDirChaos; }
    void SetSpawnDirChaos(float f) { m_fSpawnDirChaos = f; }
    float GetLifeSpan() const { return m_fLifeSpan; }
    void SetLifeSpan(float f) { m_fLifeSpan = f; }
    float GetLifeSpanVar() const { return m_fLifeSpanVar; }
    void SetLifeSpanVar(float f) { m_fLifeSpanVar = f; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiPSysSpawnModifier* pkDest, CloningProcess& kCloning);

    uint16_t m_usNumSpawnGenerations = 1;
    float m_fPercentageSpawned = 1.0f;
    uint16_t m_usMinNumToSpawn = 1;
    uint16_t m_usMaxNumToSpawn = 1;
    float m_fSpawnSpeedChaos = 0.0f;
    float m_fSpawnDirChaos = 0.0f;
    float m_fLifeSpan = 0.0f;
    float m_fLifeSpanVar = 0.0f;
};

typedef NiPointer<NiPSysSpawnModifier> NiPSysSpawnModifierPtr;
