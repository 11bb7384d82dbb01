/*
 * Declares the attenuation controller, whose target is the shared field base and not one
 * particular kind of field.
 */
#pragma once
// Animates a field modifier's attenuation.
#include "engine/particle/NiPSysModifierFloatCtlr.h"

class NiPSysFieldAttenuationCtlr : public NiPSysModifierFloatCtlr
{
    // Declarations for the stream overrides come from here, so removing the macros would leave
    // their definitions in the source file without a match.
    NiDeclareRTTI NiDeclareStream

        public : NiPSysFieldAttenuationCtlr();
    explicit NiPSysFieldAttenuationCtlr(const char* pcModifierName);
    ~NiPSysFieldAttenuationCtlr() override;

    float ReadTargetValue() const override;
    void WriteTargetValue(float fValue) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    bool IsCompatibleModifier(const NiPSysModifier* pkModifier) const override;
};

typedef NiPointer<NiPSysFieldAttenuationCtlr> NiPSysFieldAttenuationCtlrPtr;
