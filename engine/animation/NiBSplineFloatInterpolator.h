#pragma once
// A B-spline curve of a float: one channel of dimension 1, or the posed value.
#include "engine/animation/NiBSplineInterpolator.h"
class NiBSplineFloatInterpolator : public NiBSplineInterpolator
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiBSplineFloatInterpolator();
    // A posed value, no curve.
    explicit NiBSplineFloatInterpolator(float fValue);
    NiBSplineFloatInterpolator(NiBSplineData* pkData, uint32_t uiHandle,
                               NiBSplineBasisData* pkBasisData);
    ~NiBSplineFloatInterpolator() override;

    bool UpdateFloat(float fTime, NiObjectNET* pkTarget, float& rkValue) override;
    bool SupportsFloat() const override { return true; }

    uint16_t GetChannelCount() const override { return 1; }
    uint32_t GetDimension(uint16_t usChannel) const override;
    uint32_t GetDegree(uint16_t usChannel) const override;
    bool IsChannelPosed(uint16_t usChannel) const override;
    uint32_t GetControlHandle(uint16_t usChannel) const override;
    void SetControlHandle(uint32_t uiHandle, uint16_t usChannel) override;

    // Stores the value; with data, the curve is dropped (handle and data released).
    void SetPoseValue(float fValue);
    const float& GetPoseValue() const { return m_fFloatValue; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiBSplineFloatInterpolator* pkDest, CloningProcess& kCloning);

    float m_fFloatValue{0.0f};
    uint32_t m_kFloatCPHandle = INVALID_HANDLE;
};

typedef NiPointer<NiBSplineFloatInterpolator> NiBSplineFloatInterpolatorPtr;
