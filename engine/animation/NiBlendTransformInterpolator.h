#pragma once
// Mixes transform sources part by part: translations and scales as weighted sums
// re-normalised over the sources that supplied the part, rotations as a normalised sum turned
// into one hemisphere. Only the parts some source supplied are valid in the result.
#include "engine/animation/NiBlendInterpolator.h"
#include "engine/main/ClassRegistry.h"
#include "engine/animation/NiQuatTransform.h"

class NiBlendTransformInterpolator : public NiBlendInterpolator
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiBlendTransformInterpolator();
    NiBlendTransformInterpolator(bool bManagerControlled, float fWeightThreshold, uint8_t ucArraySize);
    ~NiBlendTransformInterpolator() override;

    bool UpdateTransform(float fTime, NiObjectNET* pkTarget, NiQuatTransform& rkValue) override;
    bool SupportsTransform() const override { return true; }
    bool IsCompatibleInterpolator(NiInterpolator* pkInterpolator) const override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiBlendTransformInterpolator* pkDest, CloningProcess& kCloning);
    bool UpdateSingle(float fTime, NiObjectNET* pkTarget, NiQuatTransform& rkValue);
    bool BlendValues(float fTime, NiObjectNET* pkTarget, NiQuatTransform& rkValue);
};

typedef NiPointer<NiBlendTransformInterpolator> NiBlendTransformInterpolatorPtr;
