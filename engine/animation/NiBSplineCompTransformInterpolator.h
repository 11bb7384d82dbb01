#pragma once
// The compact form of NiBSplineTransformInterpolator: each channel's control points are 16-bit
// integers in the pool's compact array, expanded with the channel's offset and half-range.
#include "engine/animation/NiBSplineTransformInterpolator.h"

class NiBSplineCompTransformInterpolator : public NiBSplineTransformInterpolator
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiBSplineCompTransformInterpolator();
    explicit NiBSplineCompTransformInterpolator(const NiQuatTransform& kPose);
    NiBSplineCompTransformInterpolator(NiBSplineData* pkData, uint32_t uiTransHandle,
                                       uint32_t uiRotHandle, uint32_t uiScaleHandle,
                                       NiBSplineBasisData* pkBasisData);
    ~NiBSplineCompTransformInterpolator() override;

    bool UsesCompactControlPoints() const override { return true; }
    // FLT_MAX for a channel that does not exist.
    float GetOffset(uint16_t usChannel) const override;
    float GetHalfRange(uint16_t usChannel) const override;
    void SetOffset(float fOffset, uint16_t usChannel);
    void SetHalfRange(float fHalfRange, uint16_t usChannel);

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    // By channel: translation, rotation, scale.
    float m_afOffset[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float m_afHalfRange[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
};

typedef NiPointer<NiBSplineCompTransformInterpolator> NiBSplineCompTransformInterpolatorPtr;
