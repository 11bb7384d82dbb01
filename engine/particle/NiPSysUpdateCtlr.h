#pragma once
// Runs its particle system's per-frame update at its own controller time. It keeps itself
// last in the system's controller chain, so that the emitter and parameter controllers have run
// before the modifiers move the particles.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiTimeController.h"

class NiPSysUpdateCtlr : public NiTimeController
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysUpdateCtlr();
    ~NiPSysUpdateCtlr() override;

    void Update(float fTime) override;
    void SetTarget(NiObjectNET* pkTarget) override;
    bool TargetIsRequiredType() const override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;
};

typedef NiPointer<NiPSysUpdateCtlr> NiPSysUpdateCtlrPtr;
