#pragma once
// Runs a particle system's collider chain: for every particle the earliest hit within the step
// is resolved and the particle is marked integrated up to the hit, so that the position step
// moves it only for the rest of the step.
#include "engine/particle/NiPSysModifier.h"

class NiPSysCollider;

class NiPSysColliderManager : public NiPSysModifier
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysColliderManager();
    NiPSysColliderManager(const char* pcName, NiPSysCollider* pkCollider);
    ~NiPSysColliderManager() override;

    NiPSysCollider* GetColliders() const;
    // Appends the collider to the end of the chain and makes this manager its owner. Null is
    // ignored.
    void AddCollider(NiPSysCollider* pkCollider);
    // Takes the collider out of the chain (its successor takes its place).
    void RemoveCollider(NiPSysCollider* pkCollider);

    void Update(float fTime, NiPSysData* pkData) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiPointer<NiPSysCollider> m_spColliders;
};

typedef NiPointer<NiPSysColliderManager> NiPSysColliderManagerPtr;
