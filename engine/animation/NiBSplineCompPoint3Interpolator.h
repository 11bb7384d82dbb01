#pragma once
// The compact form of NiBSplinePoint3Interpolator: its control points are 16-bit integers in the
// pool's compact array, expanded as offset + half-range * stored / 32767.
#include "engine/animation/NiBSplinePoint3Interpolator.h"

class NiBSplineCompPoint3Interpolator : public NiBSplinePoint3Interpolator
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiBSplineCompPoint3Interpolator();
    explicit NiBSplineCompPoint3Interpolator(const NiPoint3& kValue);
    NiBSplineCompPoint3Interpolator(NiBSplineData* pkData, uint32_t uiHandle,
                                    NiBSplineBasisData* pkBasisData, float fOffset,
                                    float fHalfRange);
    ~NiBSplineCompPoint3Interpolator() override;

    bool UsesCompactControlPoints() const override { return true; }
    // FLT_MAX for a channel that does not exist.
    float GetOffset(uint16_t usChannel) const override;
    float GetHalfRange(uint16_t usChannel) const override;
    void SetOffset(float fOffset, uint16_t usChannel);
    void SetHalfRange(float fHalfRange, uint16_t usChannel);

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    float m_fOffset = FLT_MAX;
    float m_fHalfRange = FLT_MAX;
};

typedef NiPointer<NiBSplineCompPoint3Interpolator> NiBSplineCompPoint3InterpolatorPtr;
