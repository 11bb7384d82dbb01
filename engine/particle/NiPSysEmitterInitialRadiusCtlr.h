#pragma once
// Animates an emitter's initial radius (not its variation).
#include "engine/particle/NiPSysModifierFloatCtlr.h"

class NiPSysEmitterInitialRadiusCtlr : public NiPSysModifierFloatCtlr
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysEmitterInitialRadiusCtlr();
    explicit NiPSysEmitterInitialRadiusCtlr(const char* pcModifierName);
    ~NiPSysEmitterInitialRadiusCtlr() override;

    float ReadTargetValue() const override;
    void WriteTargetValue(float fValue) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    bool IsCompatibleModifier(const NiPSysModifier* pkModifier) const override;
};

typedef NiPointer<NiPSysEmitterInitialRadiusCtlr> NiPSysEmitterInitialRadiusCtlrPtr;
