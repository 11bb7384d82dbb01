#pragma once
// A B-spline curve of a colour (r, g, b, a): one channel of dimension 4, or the posed value.
#include "engine/animation/NiBSplineInterpolator.h"
#include "engine/main/NiColor.h"

class NiBSplineColorInterpolator : public NiBSplineInterpolator
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiBSplineColorInterpolator();
    // A posed value, no curve.
    explicit NiBSplineColorInterpolator(const NiColorA& kValue);
    NiBSplineColorInterpolator(NiBSplineData* pkData, uint32_t uiHandle,
                               NiBSplineBasisData* pkBasisData);
    ~NiBSplineColorInterpolator() override;

    bool UpdateColor(float fTime, NiObjectNET* pkTarget, NiColorA& rkValue) override;
    bool SupportsColor() const override { return true; }

    uint16_t GetChannelCount() const override { return 1; }
    uint32_t GetDimension(uint16_t usChannel) const override;
    uint32_t GetDegree(uint16_t usChannel) const override;
    bool IsChannelPosed(uint16_t usChannel) const override;
    uint32_t GetControlHandle(uint16_t usChannel) const override;
    void SetControlHandle(uint32_t uiHandle, uint16_t usChannel) override;

    // Stores the value; with data, the curve is dropped (handle and data released).
    void SetPoseValue(const NiColorA& kValue);
    const NiColorA& GetPoseValue() const { return m_kColorAValue; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiBSplineColorInterpolator* pkDest, CloningProcess& kCloning);

    NiColorA m_kColorAValue{0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t m_kColorACPHandle = INVALID_HANDLE;
};

typedef NiPointer<NiBSplineColorInterpolator> NiBSplineColorInterpolatorPtr;
