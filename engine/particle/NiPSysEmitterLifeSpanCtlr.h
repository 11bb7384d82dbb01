#pragma once
// Animates an emitter's life span (not its variation).
#include "engine/particle/NiPSysModifierFloatCtlr.h"

class NiPSysEmitterLifeSpanCtlr : public NiPSysModifierFloatCtlr
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysEmitterLifeSpanCtlr();
    explicit NiPSysEmitterLifeSpanCtlr(const char* pcModifierName);
    ~NiPSysEmitterLifeSpanCtlr() override;

    float ReadTargetValue() const override;
    void WriteTargetValue(float fValue) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    bool IsCompatibleModifier(const NiPSysModifier* pkModifier) const override;
};

typedef NiPointer<NiPSysEmitterLifeSpanCtlr> NiPSysEmitterLifeSpanCtlrPtr;
