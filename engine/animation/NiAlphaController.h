/*
 * Declares a float controller for material targets: the base class supplies the value, and the
 * overrides check the target, read its current alpha and write the new one.
 */
#pragma once
// Animates the alpha of a material.
#include "engine/animation/NiFloatInterpController.h"

class NiAlphaController : public NiFloatInterpController
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiAlphaController();
    ~NiAlphaController() override;

    void Update(float fTime) override;
    bool IsCompatibleTarget(NiObjectNET* pkTarget) const override;
    void GetTargetFloatValue(float& rfValue) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;
};

typedef NiPointer<NiAlphaController> NiAlphaControllerPtr;
