#pragma once
// The particles of one particle system: the drawn arrays of NiParticlesData plus one
// simulation record per slot, kept as a dense pool. Slots 0 .. active count - 1 hold the live
// particles; new particles are appended behind them (ReserveParticleSlot) and become live at
// the next CommitAddedParticles; a dead particle's slot takes the last live particle.
#include "engine/main/NiParticlesData.h"
#include "engine/particle/NiPSysParticleRecord.h"

#include <cstdint>

class NiPSysData : public NiParticlesData
{
    NiDeclareRTTI NiDeclareStream

        public :
        // ReserveParticleSlot's answer when the pool is full.
        static constexpr uint16_t INVALID_PARTICLE = 0xFFFF;

    NiPSysData();
    // Takes the arrays over (new[]); radii and sizes 1.0, every slot active, nothing added.
    NiPSysData(uint16_t usCapacity, NiPoint3* pkPositions, NiColorA* pkColors,
               Quaternion* pkRotations, NiPSysParticleRecord* pkRecords);
    ~NiPSysData() override;

    uint16_t GetCapacity() const { return m_usVertices; }
    NiPSysParticleRecord* GetParticleRecords() const { return m_pkRecords; }
    // Frees the old array (when it differs) and takes the new one.
    void SetParticleRecords(NiPSysParticleRecord* pkRecords);
    uint16_t GetAddedCount() const { return m_usAddedCount; }
    uint16_t GetAddedBase() const { return m_usAddedBase; }

    // A slot for a new particle behind the live ones, or INVALID_PARTICLE when full.
    uint16_t ReserveParticleSlot();
    // Moves the last live particle (arrays and record) into the slot; one fewer is live.
    virtual void RemoveParticleAt(uint16_t usSlot);
    // Makes the appended particles live, closing any gap that removals left below them.
    virtual void CommitAddedParticles();
    // Empties the pool: nothing live, nothing appended.
    void ResetParticles();

    void RemoveParticle(uint16_t usIndex) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiPSysData* pkDest, CloningProcess& kCloning);

    NiPSysParticleRecord* m_pkRecords = nullptr;
    uint16_t m_usAddedCount = 0;
    uint16_t m_usAddedBase = 0;
};

typedef NiPointer<NiPSysData> NiPSysDataPtr;
