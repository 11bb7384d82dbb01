/*
 * Declares a controller that adds no data and only tells its base class how to read and write the
 * animated float.
 */
#pragma once
// Animates a gravity modifier's strength.
#include "engine/particle/NiPSysModifierFloatCtlr.h"

class NiPSysGravityStrengthCtlr : public NiPSysModifierFloatCtlr
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysGravityStrengthCtlr();
    explicit NiPSysGravityStrengthCtlr(const char* pcModifierName);
    ~NiPSysGravityStrengthCtlr() override;

    float ReadTargetValue() const override;
    void WriteTargetValue(float fValue) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    // Must stay in step with the type that ReadTargetValue and WriteTargetValue cast to.
    bool IsCompatibleModifier(const NiPSysModifier* pkModifier) const override;
};

typedef NiPointer<NiPSysGravityStrengthCtlr> NiPSysGravityStrengthCtlrPtr;
