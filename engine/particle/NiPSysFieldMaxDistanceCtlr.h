/*
 * Declares the maximum distance controller, which deals in the plain distance only and leaves its
 * square to the modifier's setter.
 */
#pragma once
// Animates a field modifier's maximum distance (and its square).
#include "engine/particle/NiPSysModifierFloatCtlr.h"

class NiPSysFieldMaxDistanceCtlr : public NiPSysModifierFloatCtlr
{
    // The source file defines stream overrides that are not listed in this class; these macros
    // supply their declarations.
    NiDeclareRTTI NiDeclareStream

        public : NiPSysFieldMaxDistanceCtlr();
    explicit NiPSysFieldMaxDistanceCtlr(const char* pcModifierName);
    ~NiPSysFieldMaxDistanceCtlr() override;

    float ReadTargetValue() const override;
    void WriteTargetValue(float fValue) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    bool IsCompatibleModifier(const NiPSysModifier* pkModifier) const override;
};

typedef NiPointer<NiPSysFieldMaxDistanceCtlr> NiPSysFieldMaxDistanceCtlrPtr;
