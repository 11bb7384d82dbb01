#pragma once
// An old controller that moves its scene object along a curve and, on request, turns it along
// the curve, writing the object's local transform directly. It keeps the same path state and
// mathematics as NiPathInterpolator, which it holds. Files before 10.1.0.104 hold it; loading
// turns it into a transform controller with a path interpolator.
#include "engine/animation/NiPathInterpolator.h"
#include "engine/main/NiTimeController.h"

class NiPathController : public NiTimeController
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiPathController();
    ~NiPathController() override;

    void Update(float fTime) override;
    bool IsTransformController() const override { return true; }
    bool TargetIsRequiredType() const override;

    // The path state: flags, bank, smoothing, follow axis, data and the length table.
    NiPathInterpolator* GetPath() const { return m_spPath; }
    // Also sets the key range to the first and last progress key times.
    void ReplaceProgressKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType);

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    NiPathInterpolatorPtr m_spPath;
};

typedef NiPointer<NiPathController> NiPathControllerPtr;
