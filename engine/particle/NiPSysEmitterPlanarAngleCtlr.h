/*
 * Declares a controller that differs from its float base only in which modifiers it accepts and
 * which value it reads and writes.
 */
#pragma once
// Animates an emitter's planar angle (not its variation).
#include "engine/particle/NiPSysModifierFloatCtlr.h"

class NiPSysEmitterPlanarAngleCtlr : public NiPSysModifierFloatCtlr
{
    // The stream overrides defined in the source file, such as LoadBinary and SaveBinary, get
    // their declarations from these macros.
    NiDeclareRTTI NiDeclareStream

        public : NiPSysEmitterPlanarAngleCtlr();
    explicit NiPSysEmitterPlanarAngleCtlr(const char* pcModifierName);
    ~NiPSysEmitterPlanarAngleCtlr() override;

    float ReadTargetValue() const override;
    void WriteTargetValue(float fValue) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    bool IsCompatibleModifier(const NiPSysModifier* pkModifier) const override;
};

typedef NiPointer<NiPSysEmitterPlanarAngleCtlr> NiPSysEmitterPlanarAngleCtlrPtr;
