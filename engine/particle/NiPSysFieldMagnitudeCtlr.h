/*
 * Declares the magnitude controller, a thin layer that names the target value and leaves the rest
 * to its float base.
 */
#pragma once
// Animates a field modifier's magnitude.
#include "engine/particle/NiPSysModifierFloatCtlr.h"

class NiPSysFieldMagnitudeCtlr : public NiPSysModifierFloatCtlr
{
    // LoadBinary, LinkObject, RegisterStreamables, SaveBinary and IsEqual are declared through
    // these macros, not in the body below.
    NiDeclareRTTI NiDeclareStream

        public : NiPSysFieldMagnitudeCtlr();
    explicit NiPSysFieldMagnitudeCtlr(const char* pcModifierName);
    ~NiPSysFieldMagnitudeCtlr() override;

    float ReadTargetValue() const override;
    void WriteTargetValue(float fValue) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    bool IsCompatibleModifier(const NiPSysModifier* pkModifier) const override;
};

typedef NiPointer<NiPSysFieldMagnitudeCtlr> NiPSysFieldMagnitudeCtlrPtr;
