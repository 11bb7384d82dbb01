#pragma once
// The base of the single-interpolator controllers that apply a point value: it makes and
// refreshes pose interpolators from the target's present value, makes the matching blend
// interpolator and accepts interpolators that produce points. Files before 10.1.0.104 keep a
// NiPosData link in place of the interpolator; the members read it through LoadLegacyData and
// LinkLegacyData.
#include "engine/animation/NiSingleInterpController.h"

class NiPoint3;

class NiPoint3InterpController : public NiSingleInterpController
{
    NiDeclareRTTI

public:
    ~NiPoint3InterpController() override;

    NiInterpolator* CreatePoseInterpolator(uint16_t usIndex) override;
    void SyncPoseInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) override;
    NiBlendInterpolator* CreateBlendInterpolator(uint16_t usIndex, bool bManagerControlled,
                                                 bool bAccumulate, float fWeightThreshold,
                                                 uint8_t ucArraySize) override;
    bool IsCompatibleInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) const override;

    // The target's present value.
    virtual void GetTargetPoint3Value(NiPoint3& rkValue) = 0;

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiPoint3InterpController();

    // The update contract up to the value: false when nothing is to be written.
    bool UpdateValue(float fTime, NiPoint3& rkValue);

    // Files before 10.1.0.104: the data link after the controller's fields, and the
    // interpolator made from it (its keys collapsed at once).
    static bool HasLegacyData(const NifStream& kStream);
    void LoadLegacyData(NifStream& kStream);
    void LinkLegacyData(NifStream& kStream);
};

typedef NiPointer<NiPoint3InterpController> NiPoint3InterpControllerPtr;
