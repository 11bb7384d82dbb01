/*
 * Declares a controller that samples a colour interpolator and stores the result in its extra
 * data, and that can build pose and blend interpolators to match.
 */
#pragma once
// Animates the colour of an NiColorExtraData.
#include "engine/animation/NiExtraDataController.h"

class NiColorExtraDataController : public NiExtraDataController
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiColorExtraDataController();
    explicit NiColorExtraDataController(const char* pcName);
    ~NiColorExtraDataController() override;

    void Update(float fTime) override;
    // Posed at the extra data's present value (zero without the extra data).
    NiInterpolator* CreatePoseInterpolator(uint16_t usIndex) override;
    // Changes only an NiColorInterpolator; other kinds are left alone.
    void SyncPoseInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) override;
    NiBlendInterpolator* CreateBlendInterpolator(uint16_t usIndex, bool bManagerControlled,
                                                 bool bAccumulate, float fWeightThreshold,
                                                 uint8_t ucArraySize) override;
    // False for null; otherwise the interpolator itself says whether it yields colours.
    bool IsCompatibleInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) const override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    // Read by both pose methods, so a pose matches the colour stored at that moment.
    NiColorA GetTargetValue() const;
};

typedef NiPointer<NiColorExtraDataController> NiColorExtraDataControllerPtr;
