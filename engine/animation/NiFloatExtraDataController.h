/*
 * Declares a controller that moves one float between an interpolator and a named extra data,
 * adding the float-specific steps to the name lookup and streaming of its base.
 */
#pragma once
// Animates the value of an NiFloatExtraData.
#include "engine/animation/NiExtraDataController.h"

class NiFloatExtraDataController : public NiExtraDataController
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiFloatExtraDataController();
    explicit NiFloatExtraDataController(const char* pcName);
    ~NiFloatExtraDataController() override;

    void Update(float fTime) override;
    // Posed at the extra data's present value (0.0 without the extra data).
    NiInterpolator* CreatePoseInterpolator(uint16_t usIndex) override;
    // Sets an existing pose interpolator to the extra data's present value; one that is not a
    // NiFloatInterpolator is ignored.
    void SyncPoseInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) override;
    NiBlendInterpolator* CreateBlendInterpolator(uint16_t usIndex, bool bManagerControlled,
                                                 bool bAccumulate, float fWeightThreshold,
                                                 uint8_t ucArraySize) override;
    // Null is not compatible.
    bool IsCompatibleInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) const override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    // Gives 0.0 when the extra data is missing or of another class.
    float GetTargetValue() const;
};

typedef NiPointer<NiFloatExtraDataController> NiFloatExtraDataControllerPtr;
