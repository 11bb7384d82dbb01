#pragma once
// The base of the single-interpolator controllers that apply a float value: it makes and
// refreshes pose interpolators from the target's present value, makes the matching blend
// interpolator and accepts interpolators that produce float. Files before 10.1.0.104 keep a
// NiFloatData link in place of the interpolator; the members read it through LoadLegacyData and
// LinkLegacyData.
#include "engine/animation/NiSingleInterpController.h"

class NiFloatInterpController : public NiSingleInterpController
{
    NiDeclareRTTI

public:
    ~NiFloatInterpController() override;

    NiInterpolator* CreatePoseInterpolator(uint16_t usIndex) override;
    void SyncPoseInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) override;
    NiBlendInterpolator* CreateBlendInterpolator(uint16_t usIndex, bool bManagerControlled,
                                                 bool bAccumulate, float fWeightThreshold,
                                                 uint8_t ucArraySize) override;
    bool IsCompatibleInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) const override;

    // The target's present value.
    virtual void GetTargetFloatValue(float& rkValue) = 0;

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiFloatInterpController();

    // The update contract up to the value: false when nothing is to be written.
    bool UpdateValue(float fTime, float& rkValue);

    // Files before 10.1.0.104: the data link after the controller's fields, and the
    // interpolator made from it (its keys collapsed at once).
    static bool HasLegacyData(const NifStream& kStream);
    void LoadLegacyData(NifStream& kStream);
    void LinkLegacyData(NifStream& kStream);
};

typedef NiPointer<NiFloatInterpController> NiFloatInterpControllerPtr;
