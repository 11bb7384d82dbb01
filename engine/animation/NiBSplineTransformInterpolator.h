#pragma once
// A B-spline transform: translation (dimension 3), rotation (w, x, y, z, normalised after
// evaluation) and uniform scale (dimension 1), each a curve or the posed part of the
// transform value. The three channels evaluate at the same normalised time.
#include "engine/animation/NiBSplineInterpolator.h"
#include "engine/animation/NiQuatTransform.h"

class NiBSplineTransformInterpolator : public NiBSplineInterpolator
{
    NiDeclareRTTI
    NiDeclareStream

public:
    enum Channel : uint16_t
    {
        POSITION = 0,
        ROTATION = 1,
        SCALE = 2,
    };

    NiBSplineTransformInterpolator();
    // A posed transform, no curves.
    explicit NiBSplineTransformInterpolator(const NiQuatTransform& kPose);
    NiBSplineTransformInterpolator(NiBSplineData* pkData, uint32_t uiTransHandle,
                                   uint32_t uiRotHandle, uint32_t uiScaleHandle,
                                   NiBSplineBasisData* pkBasisData);
    ~NiBSplineTransformInterpolator() override;

    // False when no part of the transform is valid.
    bool UpdateTransform(float fTime, NiObjectNET* pkTarget, NiQuatTransform& rkValue) override;
    bool SupportsTransform() const override { return true; }

    uint16_t GetChannelCount() const override { return 3; }
    uint32_t GetDimension(uint16_t usChannel) const override;
    uint32_t GetDegree(uint16_t usChannel) const override;
    // No control points and a valid posed part.
    bool IsChannelPosed(uint16_t usChannel) const override;
    uint32_t GetControlHandle(uint16_t usChannel) const override;
    void SetControlHandle(uint32_t uiHandle, uint16_t usChannel) override;

    // Stores the transform; with data, every curve is dropped (handles and data released).
    void SetPoseValue(const NiQuatTransform& kPose);
    // Store one part; with data, only that part's curve is dropped (the data stays).
    void SetPoseTranslate(const NiPoint3& kTranslate);
    void SetPoseRotate(const Quaternion& kRotate);
    void SetPoseScale(float fScale);
    const NiQuatTransform& GetPoseValue() const { return m_kTransformValue; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiBSplineTransformInterpolator* pkDest, CloningProcess& kCloning);

    NiQuatTransform m_kTransformValue;
    uint32_t m_kTransCPHandle = INVALID_HANDLE;
    uint32_t m_kRotCPHandle = INVALID_HANDLE;
    uint32_t m_kScaleCPHandle = INVALID_HANDLE;
};

typedef NiPointer<NiBSplineTransformInterpolator> NiBSplineTransformInterpolatorPtr;
