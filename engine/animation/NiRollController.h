#pragma once
// An old controller that rolls its scene object about its local Z axis by a float track, on top
// of the rotation that the object holds when it updates (another controller sets it first).
// Files before 10.1.0.104 hold it; loading turns it into the roll track of a look-at
// interpolator (AnimationLegacyConversion).
#include "engine/animation/NiFloatController.h"

class NiRollController : public NiFloatController
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiRollController();
    ~NiRollController() override;

    void Update(float fTime) override;
    bool IsTransformController() const override { return true; }
    bool TargetIsRequiredType() const override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;
};

typedef NiPointer<NiRollController> NiRollControllerPtr;
