/*
 * Gives the general float controller its typed target: the class adds no data, only the hooks that
 * accept, read and write an air field modifier.
 */
#pragma once
// Animates an air field's spread, kept within 0..1.
#include "engine/particle/NiPSysModifierFloatCtlr.h"

class NiPSysAirFieldSpreadCtlr : public NiPSysModifierFloatCtlr
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysAirFieldSpreadCtlr();
    explicit NiPSysAirFieldSpreadCtlr(const char* pcModifierName);
    ~NiPSysAirFieldSpreadCtlr() override;

    // Needs m_pkModifier to point at an air field modifier, as does WriteTargetValue.
    float ReadTargetValue() const override;
    void WriteTargetValue(float fValue) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    bool IsCompatibleModifier(const NiPSysModifier* pkModifier) const override;
};

typedef NiPointer<NiPSysAirFieldSpreadCtlr> NiPSysAirFieldSpreadCtlrPtr;
