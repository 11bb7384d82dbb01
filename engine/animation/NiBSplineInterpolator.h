#pragma once
// The base of the B-spline interpolators, the compressed form of animation curves: each
// animated channel is a cubic B-spline whose control points sit in a shared NiBSplineData
// pool, evaluated at the time normalised to the interpolator's start and end time (times
// before the start and a zero-length range evaluate at the start). A channel whose handle is
// INVALID_HANDLE has no curve, and so has a channel whose control points do not lie inside
// the pool or whose data is missing: the interpolator's posed value stands for it.
#include "engine/animation/NiBSplineBasisData.h"
#include "engine/animation/NiBSplineData.h"
#include "engine/animation/NiInterpolator.h"

class NiBSplineInterpolator : public NiInterpolator
{
    NiDeclareRTTI

public:
    static constexpr uint32_t INVALID_HANDLE = NiBSplineData::INVALID_HANDLE;

    ~NiBSplineInterpolator() override;

    virtual uint16_t GetChannelCount() const = 0;
    // The basis's count for a channel with a curve, else 0.
    virtual uint32_t GetControlPointCount(uint16_t usChannel) const;
    virtual uint32_t GetDimension(uint16_t usChannel) const = 0;
    virtual uint32_t GetDegree(uint16_t usChannel) const = 0;
    virtual bool IsChannelPosed(uint16_t usChannel) const = 0;
    virtual bool UsesCompactControlPoints() const { return false; }
    // Bytes of the channel's control points in the pool.
    virtual uint32_t GetAllocatedSize(uint16_t usChannel) const;
    // INVALID_HANDLE for a channel that does not exist.
    virtual uint32_t GetControlHandle(uint16_t usChannel) const = 0;
    // Ignored for a channel that does not exist.
    virtual void SetControlHandle(uint32_t uiHandle, uint16_t usChannel) = 0;
    // The compact encoding of a channel (FLT_MAX for full-precision channels).
    virtual float GetOffset(uint16_t usChannel) const;
    virtual float GetHalfRange(uint16_t usChannel) const;

    void CollapseKeys() override;
    void EnsureKeysAtRange(float fStart, float fEnd) override;
    // B-spline curves are never cut: no interpolator.
    NiInterpolator* CopyForTimeRange(float fStart, float fEnd) override;
    // (start, end), or (0, 0) while no range is set.
    void GetKeyTimeRange(float& rfBegin, float& rfEnd) const override;

    void SetTimeRange(float fStart, float fEnd);
    float GetStartTime() const { return m_fStartTime; }
    float GetEndTime() const { return m_fEndTime; }
    NiBSplineData* GetData() const { return m_spData; }
    NiBSplineBasisData* GetBasisData() const { return m_spBasisData; }
    void SetData(NiBSplineData* pkData, NiBSplineBasisData* pkBasisData);

    void LoadBinary(NifStream& kStream) override;
    void LinkObject(NifStream& kStream) override;
    bool RegisterStreamables(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) override;
    bool IsEqual(NiObject* pkObject) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiBSplineInterpolator();
    NiBSplineInterpolator(NiBSplineData* pkData, NiBSplineBasisData* pkBasisData);
    // Shares the data; the basis data is cloned once per cloning process.
    void CopyMembers(NiBSplineInterpolator* pkDest, CloningProcess& kCloning);

    // The time as a fraction of the range: 0 at and before the start and for an empty range.
    float NormalizedTime(float fTime) const;
    // The channel's value at t; false, with nothing written, when it has no usable curve.
    bool EvaluateChannel(uint16_t usChannel, float fT, float* pfOut) const;

    float m_fStartTime = FLT_MAX;
    float m_fEndTime = -FLT_MAX;
    NiBSplineDataPtr m_spData;
    NiBSplineBasisDataPtr m_spBasisData;
};

typedef NiPointer<NiBSplineInterpolator> NiBSplineInterpolatorPtr;
