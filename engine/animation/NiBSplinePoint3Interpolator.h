#pragma once
// A B-spline curve of a point: one channel of dimension 3, or the posed value.
#include "engine/animation/NiBSplineInterpolator.h"
#include "engine/main/NiPoint3.h"

class NiBSplinePoint3Interpolator : public NiBSplineInterpolator
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiBSplinePoint3Interpolator();
    // A posed value, no curve.
    explicit NiBSplinePoint3Interpolator(const NiPoint3& kValue);
    NiBSplinePoint3Interpolator(NiBSplineData* pkData, uint32_t uiHandle,
                                NiBSplineBasisData* pkBasisData);
    ~NiBSplinePoint3Interpolator() override;

    bool UpdatePoint3(float fTime, NiObjectNET* pkTarget, NiPoint3& rkValue) override;
    bool SupportsPoint3() const override { return true; }

    uint16_t GetChannelCount() const override { return 1; }
    uint32_t GetDimension(uint16_t usChannel) const override;
    uint32_t GetDegree(uint16_t usChannel) const override;
    bool IsChannelPosed(uint16_t usChannel) const override;
    uint32_t GetControlHandle(uint16_t usChannel) const override;
    void SetControlHandle(uint32_t uiHandle, uint16_t usChannel) override;

    // Stores the value; with data, the curve is dropped (handle and data released).
    void SetPoseValue(const NiPoint3& kValue);
    const NiPoint3& GetPoseValue() const { return m_kPoint3Value; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiBSplinePoint3Interpolator* pkDest, CloningProcess& kCloning);

    NiPoint3 m_kPoint3Value{0.0f, 0.0f, 0.0f};
    uint32_t m_kPoint3CPHandle = INVALID_HANDLE;
};

typedef NiPointer<NiBSplinePoint3Interpolator> NiBSplinePoint3InterpolatorPtr;
