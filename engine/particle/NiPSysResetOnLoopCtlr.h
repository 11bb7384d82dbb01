#pragma once
// Asks its particle system for a full reset whenever its looping controller time wraps around.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiTimeController.h"

class NiPSysResetOnLoopCtlr : public NiTimeController
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysResetOnLoopCtlr();
    ~NiPSysResetOnLoopCtlr() override;

    void Update(float fTime) override;
    float GetLastControllerTime() const { return m_fLastControllerTime; }
    bool TargetIsRequiredType() const override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    float m_fLastControllerTime = -3.4028235e38f; // unset
};

typedef NiPointer<NiPSysResetOnLoopCtlr> NiPSysResetOnLoopCtlrPtr;
