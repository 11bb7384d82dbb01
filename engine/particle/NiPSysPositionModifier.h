#pragma once
// Moves every live particle by its velocity over its time step and marks it integrated up to
// the update time; first it makes particles spawned earlier in this update live.
#include "engine/particle/NiPSysModifier.h"

class NiPSysPositionModifier : public NiPSysModifier
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysPositionModifier();
    explicit NiPSysPositionModifier(const char* pcName);
    ~NiPSysPositionModifier() override;

    void Update(float fTime, NiPSysData* pkData) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;
};

typedef NiPointer<NiPSysPositionModifier> NiPSysPositionModifierPtr;
