/*
 * Declares a float controller for one air field property, adding to its base a type check and the
 * access to the value.
 */
#pragma once
// Animates an air field's inherited velocity share, kept within 0..1.
#include "engine/particle/NiPSysModifierFloatCtlr.h"

class NiPSysAirFieldInheritVelocityCtlr : public NiPSysModifierFloatCtlr
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysAirFieldInheritVelocityCtlr();
    explicit NiPSysAirFieldInheritVelocityCtlr(const char* pcModifierName);
    ~NiPSysAirFieldInheritVelocityCtlr() override;

    float ReadTargetValue() const override;
    void WriteTargetValue(float fValue) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    // ReadTargetValue and WriteTargetValue cast without checking, so this must accept nothing but
    // air field modifiers.
    bool IsCompatibleModifier(const NiPSysModifier* pkModifier) const override;
};

typedef NiPointer<NiPSysAirFieldInheritVelocityCtlr> NiPSysAirFieldInheritVelocityCtlrPtr;
