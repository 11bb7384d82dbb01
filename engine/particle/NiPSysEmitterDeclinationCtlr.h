#pragma once
// Animates an emitter's declination (not its variation).
#include "engine/particle/NiPSysModifierFloatCtlr.h"

class NiPSysEmitterDeclinationCtlr : public NiPSysModifierFloatCtlr
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysEmitterDeclinationCtlr();
    explicit NiPSysEmitterDeclinationCtlr(const char* pcModifierName);
    ~NiPSysEmitterDeclinationCtlr() override;

    float ReadTargetValue() const override;
    void WriteTargetValue(float fValue) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    bool IsCompatibleModifier(const NiPSysModifier* pkModifier) const override;
};

typedef NiPointer<NiPSysEmitterDeclinationCtlr> NiPSysEmitterDeclinationCtlrPtr;
