#pragma once
// Ages the particles and removes those older than their life span, optionally spawning new
// particles from each at the moment it expired.
#include "engine/particle/NiPSysModifier.h"

class NiPSysSpawnModifier;

class NiPSysAgeDeathModifier : public NiPSysModifier
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysAgeDeathModifier();
    NiPSysAgeDeathModifier(const char* pcName, bool bSpawnOnDeath,
                           NiPSysSpawnModifier* pkSpawnModifier);
    ~NiPSysAgeDeathModifier() override;

    bool GetSpawnOnDeath() const { return m_bSpawnOnDeath; }
    void SetSpawnOnDeath(bool b) { m_bSpawnOnDeath = b; }
    NiPSysSpawnModifier* GetSpawnModifier() const { return m_pkSpawnModifier; }
    void SetSpawnModifier(NiPSysSpawnModifier* pk) { m_pkSpawnModifier = pk; }

    void Update(float fTime, NiPSysData* pkData) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    bool m_bSpawnOnDeath = false;
    NiPSysSpawnModifier* m_pkSpawnModifier = nullptr; // not counted
};

typedef NiPointer<NiPSysAgeDeathModifier> NiPSysAgeDeathModifierPtr;
