#pragma once
// The compact form of NiBSplineColorInterpolator: its control points are 16-bit integers in the
// pool's compact array, expanded as offset + half-range * stored / 32767.
#include "engine/animation/NiBSplineColorInterpolator.h"

class NiBSplineCompColorInterpolator : public NiBSplineColorInterpolator
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiBSplineCompColorInterpolator();
    explicit NiBSplineCompColorInterpolator(const NiColorA& kValue);
    NiBSplineCompColorInterpolator(NiBSplineData* pkData, uint32_t uiHandle,
                                   NiBSplineBasisData* pkBasisData, float fOffset,
                                   float fHalfRange);
    ~NiBSplineCompColorInterpolator() override;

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

typedef NiPointer<NiBSplineCompColorInterpolator> NiBSplineCompColorInterpolatorPtr;
