#pragma once
// One step of a particle system's per-frame update. The system runs its active modifiers in
// ascending order value (NiParticleSystem::UpdateParticles); every modifier works on the live
// particles and takes each particle's time step from its record's last update time, which only
// the position step advances.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObject.h"

#include <cstdint>
#include <memory>

class NiParticleSystem;
class NiPSysData;

class NiPSysModifier : public NiObject
{
    NiDeclareRTTI

        public :
        // Order values of the library's modifiers.
        static constexpr uint32_t ORDER_KILLOLDPARTICLES = 0;
    static constexpr uint32_t ORDER_EMITTER = 1000;
    static constexpr uint32_t ORDER_SPAWN = 1000;
    static constexpr uint32_t ORDER_GENERAL = 3000;
    static constexpr uint32_t ORDER_FORCE = 4000;
    static constexpr uint32_t ORDER_COLLIDER = 5000;
    static constexpr uint32_t ORDER_POS_UPDATE = 6000;
    static constexpr uint32_t ORDER_MESH_UPDATE = 6500;
    static constexpr uint32_t ORDER_BOUND_UPDATE = 7000;

    ~NiPSysModifier() override;

    const char* GetName() const { return m_spName.get(); }
    // Keeps its own copy; null clears the name.
    void SetName(const char* pcName);
    uint32_t GetOrder() const { return m_uiOrder; }
    void SetOrder(uint32_t uiOrder) { m_uiOrder = uiOrder; }
    NiParticleSystem* GetSystemPointer() const { return m_pkTarget; }
    void SetSystemPointer(NiParticleSystem* pkSystem) { m_pkTarget = pkSystem; }
    bool GetActive() const { return m_bActive; }

    // The step itself, at time fTime on the system's particles.
    virtual void Update(float fTime, NiPSysData* pkData) = 0;
    // A new particle in the slot (every modifier hears of it, active or not).
    virtual void OnParticleBorn(NiPSysData* pkData, uint16_t usSlot);
    // The system emptied itself and starts again.
    virtual void OnSystemRestart();
    virtual void SetActive(bool bActive);

    void LoadBinary(NifStream& kStream) override;
    void LinkObject(NifStream& kStream) override;
    bool RegisterStreamables(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) override;
    bool IsEqual(NiObject* pkObject) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiPSysModifier();
    NiPSysModifier(const char* pcName, uint32_t uiOrder);
    void CopyMembers(NiPSysModifier* pkDest, CloningProcess& kCloning);

    std::unique_ptr<char[]> m_spName;
    uint32_t m_uiOrder = 0;
    NiParticleSystem* m_pkTarget = nullptr; // the owning system, not counted
    bool m_bActive = true;
};

typedef NiPointer<NiPSysModifier> NiPSysModifierPtr;
