#pragma once
// Shows and hides a scene object: true clears its app-culled flag, false sets it.
#include "engine/animation/NiBoolInterpController.h"

class NiVisController : public NiBoolInterpController
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiVisController();
    ~NiVisController() override;

    void Update(float fTime) override;
    bool IsCompatibleTarget(NiObjectNET* pkTarget) const override;
    void GetTargetBoolValue(bool& rbValue) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;
};

typedef NiPointer<NiVisController> NiVisControllerPtr;
