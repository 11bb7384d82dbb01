/*
 * Declares the concrete controller that supplies the value access and the modifier check which its
 * abstract bases leave open.
 */
#pragma once
// Switches a modifier on and off.
#include "engine/particle/NiPSysModifierBoolCtlr.h"

class NiPSysModifierActiveCtlr : public NiPSysModifierBoolCtlr
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysModifierActiveCtlr();
    explicit NiPSysModifierActiveCtlr(const char* pcModifierName);
    ~NiPSysModifierActiveCtlr() override;

    // Both accessors work on the cached modifier, so they may be called only after it has been
    // resolved.
    bool ReadTargetValue() const override;
    void WriteTargetValue(bool bValue) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    bool IsCompatibleModifier(const NiPSysModifier* pkModifier) const override;
};

typedef NiPointer<NiPSysModifierActiveCtlr> NiPSysModifierActiveCtlrPtr;
