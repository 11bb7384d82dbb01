#pragma once
// Particles with a simulation: the model data is an NiPSysData, and an ordered list of
// modifiers (emitters, forces, ageing, colliders, bound updates) changes it once per frame in
// UpdateParticles, which the system's update controller calls. In world space (the default)
// the system's world transform keeps only its scale, so particles already emitted stay where
// they are when the parent moves.
#include "engine/main/NiParticles.h"
#include "engine/main/NiTMap.h"
#include "engine/main/NiTPointerList.h"

#include <cstdint>

class NiPSysData;
class NiPSysModifier;
struct NiPSysParticleRecord;

class NiParticleSystem : public NiParticles
{
    NiDeclareRTTI NiDeclareStream

        public :
        // Unset time: the system has not been updated since construction or its last reset.
        static constexpr float NEVER_UPDATED = -3.4028235e38f;

    typedef NiTPointerList<NiPointer<NiPSysModifier>> ModifierList;

    // World space, no modifiers, no data.
    NiParticleSystem();
    NiParticleSystem(NiPSysData* pkData, bool bWorldSpace);
    // Builds its NiPSysData from the arrays (taken over).
    NiParticleSystem(uint16_t usCapacity, NiPoint3* pkPositions, NiColorA* pkColors,
                     Quaternion* pkRotations, NiPSysParticleRecord* pkRecords, bool bWorldSpace);
    ~NiParticleSystem() override;

    NiPSysData* GetPSysData() const;
    bool GetWorldSpace() const { return m_bWorldSpace; }
    void SetWorldSpace(bool bWorldSpace) { m_bWorldSpace = bWorldSpace; }
    float GetLastTime() const { return m_fLastTime; }
    bool GetResetPending() const { return m_bResetPending; }

    // ---- modifiers -----------------------------------------------------------------------
    // Inserts after every modifier of lower or equal order, enters its name (replacing an
    // entry of the same name) and makes this system its owner. Null is ignored.
    void AddModifier(NiPSysModifier* pkModifier);
    // Takes the modifier out of the list and the name table (a remaining modifier of the same
    // name takes its place there) and clears its owner. One not held is ignored.
    void RemoveModifier(NiPSysModifier* pkModifier);
    // By name (the one added last of that name), or null.
    NiPSysModifier* FindModifier(const char* pcName) const;
    const ModifierList& GetModifiers() const { return m_kModifierList; }
    uint32_t GetModifierCount() const { return m_kModifierList.GetSize(); }

    // ---- simulation ----------------------------------------------------------------------
    // The per-frame step: commits the added particles, resets when asked or when time ran
    // backwards, runs the active modifiers in order, marks the data changed, keeps the time.
    virtual void UpdateParticles(float fTime);
    // Removes every particle and starts the simulation again.
    void RestartSimulation();
    // The next UpdateParticles restarts the simulation.
    void RequestReset() { m_bResetPending = true; }
    // Hands a newly emitted particle to every modifier, active or not.
    void AnnounceNewParticle(uint16_t usSlot);

    // ---- scene object --------------------------------------------------------------------
    void SetSelectiveUpdateFlags(bool& bSelectiveUpdate, bool bSelectiveUpdateTransforms,
                                 bool& bRigid) override;
    void Update(float fTime, bool bUpdateControllers = true) override;
    void UpdateSelected(float fTime) override;
    void UpdateRigid(float fTime) override;
    void UpdateWorldData() override;
    void UpdateWorldBound() override;
    void SetModelData(NiGeometryData* pkData) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    // Refuses a file whose modifiers or data lead back to this system.
    void PostLinkObject(NifStream& kStream) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiParticleSystem* pkDest, CloningProcess& kCloning);
    // The world transform as for any scene object, then the world-space rule.
    void ComputeWorldTransform();

    bool m_bWorldSpace = true;
    ModifierList m_kModifierList;
    NiTStringPointerMap<NiPSysModifier*> m_kModifierMap;
    float m_fLastTime = NEVER_UPDATED;
    bool m_bResetPending = false;
};

typedef NiPointer<NiParticleSystem> NiParticleSystemPtr;
