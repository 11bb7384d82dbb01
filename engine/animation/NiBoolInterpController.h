#pragma once
// The base of the single-interpolator controllers that apply a bool value: it makes and
// refreshes pose interpolators from the target's present value, makes the matching blend
// interpolator and accepts interpolators that produce bool. Files before 10.1.0.104 keep a
// NiBoolData link in place of the interpolator; the members read it through LoadLegacyData and
// LinkLegacyData.
#include "engine/animation/NiSingleInterpController.h"

class NiBoolInterpController : public NiSingleInterpController
{
    NiDeclareRTTI

public:
    ~NiBoolInterpController() override;

    NiInterpolator* CreatePoseInterpolator(uint16_t usIndex) override;
    void SyncPoseInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) override;
    NiBlendInterpolator* CreateBlendInterpolator(uint16_t usIndex, bool bManagerControlled,
                                                 bool bAccumulate, float fWeightThreshold,
                                                 uint8_t ucArraySize) override;
    bool IsCompatibleInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) const override;

    // The target's present value.
    virtual void GetTargetBoolValue(bool& rkValue) = 0;

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiBoolInterpController();

    // The update contract up to the value: false when nothing is to be written.
    bool UpdateValue(float fTime, bool& rkValue);

    // Files before 10.1.0.104: the data link after the controller's fields, and the
    // interpolator made from it (its keys collapsed at once).
    static bool HasLegacyData(const NifStream& kStream);
    void LoadLegacyData(NifStream& kStream);
    void LinkLegacyData(NifStream& kStream);
};

typedef NiPointer<NiBoolInterpController> NiBoolInterpControllerPtr;
