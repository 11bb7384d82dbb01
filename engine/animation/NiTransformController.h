#pragma once
// Applies a transform interpolator to a scene object's local transform every frame. The old
// class name "NiKeyframeController" loads as this class; files before 10.1.0.104 keep the
// keys in a data link that becomes a transform interpolator on that data.
#include "engine/animation/NiSingleInterpController.h"

class NiTransformController : public NiSingleInterpController
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiTransformController();
    ~NiTransformController() override;

    void Update(float fTime) override;
    bool IsTransformController() const override { return true; }
    bool IsCompatibleTarget(NiObjectNET* pkTarget) const override;
    bool IsCompatibleInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) const override;

    // A transform interpolator holding the target's present local transform.
    NiInterpolator* CreatePoseInterpolator(uint16_t usIndex) override;
    void SyncPoseInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) override;
    // An accumulating blend interpolator with bAccumulate, else a plain transform blend.
    NiBlendInterpolator* CreateBlendInterpolator(uint16_t usIndex, bool bManagerControlled,
                                                 bool bAccumulate, float fWeightThreshold,
                                                 uint8_t ucArraySize) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;
};

typedef NiPointer<NiTransformController> NiTransformControllerPtr;
