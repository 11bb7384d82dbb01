/*
 * Declares a controller that plugs one air field property into the shared float controller through
 * a type check, a read and a write.
 */
#pragma once
// Animates an air field's air friction, kept within 0..1.
#include "engine/particle/NiPSysModifierFloatCtlr.h"

class NiPSysAirFieldAirFrictionCtlr : public NiPSysModifierFloatCtlr
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysAirFieldAirFrictionCtlr();
    explicit NiPSysAirFieldAirFrictionCtlr(const char* pcModifierName);
    ~NiPSysAirFieldAirFrictionCtlr() override;

    float ReadTargetValue() const override;
    void WriteTargetValue(float fValue) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    // Must stay in step with the type that ReadTargetValue and WriteTargetValue cast to.
    bool IsCompatibleModifier(const NiPSysModifier* pkModifier) const override;
};

typedef NiPointer<NiPSysAirFieldAirFrictionCtlr> NiPSysAirFieldAirFrictionCtlrPtr;
