#pragma once
// A modifier controller of a float setting: evaluates its interpolator and hands the value to
// the concrete controller, which writes it into the modifier.
#include "engine/particle/NiPSysModifierCtlr.h"

class NiPSysModifierFloatCtlr : public NiPSysModifierCtlr
{
    NiDeclareRTTI

        public : ~NiPSysModifierFloatCtlr() override;

    // The setting of the cached modifier (which the caller makes sure exists).
    virtual float ReadTargetValue() const = 0;
    virtual void WriteTargetValue(float fValue) = 0;

    void Update(float fTime) override;
    NiInterpolator* CreatePoseInterpolator(uint16_t usIndex) override;
    void SyncPoseInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) override;
    NiBlendInterpolator* CreateBlendInterpolator(uint16_t usIndex, bool bManagerControlled,
                                                 bool bAccumulate, float fWeightThreshold,
                                                 uint8_t ucArraySize) override;
    bool IsCompatibleInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) const override;

    // Files before 10.1.0.104 link the key data, which becomes the interpolator.
    void LoadBinary(NifStream& kStream) override;
    void LinkObject(NifStream& kStream) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiPSysModifierFloatCtlr();
    explicit NiPSysModifierFloatCtlr(const char* pcModifierName);
};

typedef NiPointer<NiPSysModifierFloatCtlr> NiPSysModifierFloatCtlrPtr;
