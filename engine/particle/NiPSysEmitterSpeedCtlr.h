/*
 * Declares the speed controller, which overrides the read, write and type test of its float base
 * and holds no fields.
 */
#pragma once
// Animates an emitter's speed (not its variation).
#include "engine/particle/NiPSysModifierFloatCtlr.h"

class NiPSysEmitterSpeedCtlr : public NiPSysModifierFloatCtlr
{
    // These macros also declare the stream methods and IsEqual, which the source file defines but
    // the class body does not list.
    NiDeclareRTTI NiDeclareStream

        public : NiPSysEmitterSpeedCtlr();
    explicit NiPSysEmitterSpeedCtlr(const char* pcModifierName);
    ~NiPSysEmitterSpeedCtlr() override;

    float ReadTargetValue() const override;
    void WriteTargetValue(float fValue) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    bool IsCompatibleModifier(const NiPSysModifier* pkModifier) const override;
};

typedef NiPointer<NiPSysEmitterSpeedCtlr> NiPSysEmitterSpeedCtlrPtr;
