#pragma once
// The control points of B-spline channels: one pool of floats and one of 16-bit integers
// (compact channels, each value offset + half-range * stored / 32767), shared by every channel
// of an animation. A channel is addressed by its handle, the index of its first value; control
// point i of a channel of dimension d has its component j at handle + i * d + j. Clones of
// interpolators share the pool.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObject.h"

#include <cstdint>
#include <vector>

class BSplineBasis;

class NiBSplineData : public NiObject
{
    NiDeclareRTTI
    NiDeclareStream

public:
    static constexpr uint32_t INVALID_HANDLE = 0xFFFF;

    NiBSplineData();
    ~NiBSplineData() override;

    uint32_t GetControlPointCount() const { return static_cast<uint32_t>(m_kControlPoints.size()); }
    uint32_t GetCompactControlPointCount() const
    {
        return static_cast<uint32_t>(m_kCompactControlPoints.size());
    }
    // True when the pool holds every control point of a channel of the basis.
    bool HoldsChannel(uint32_t uiHandle, uint32_t uiDimension, uint32_t uiControlPoints,
                      bool bCompact) const;

    // The channel's value at t into pfOut[0 .. dimension - 1]. False, with nothing written,
    // when the basis makes no curve or the channel does not lie inside the pool.
    bool GetValue(float fTime, float* pfOut, uint32_t uiDimension, BSplineBasis& kBasis,
                  uint32_t uiHandle) const;
    // The same for a compact channel (dimension at most 4).
    bool GetCompactValue(float fTime, float* pfOut, uint32_t uiDimension, BSplineBasis& kBasis,
                         uint32_t uiHandle, float fOffset, float fHalfRange) const;

    // Appends count x dimension floats; the handle of the new channel.
    uint32_t AppendControlPoints(const float* pfPoints, uint32_t uiCount, uint32_t uiDimension);
    // Compacts and appends count x dimension floats; the handle, offset and half-range.
    uint32_t AppendCompactControlPoints(const float* pfPoints, uint32_t uiCount,
                                        uint32_t uiDimension, float& rfOffset, float& rfHalfRange);
    // Control point uiIndex of a channel; null outside the pool.
    const float* GetControlPoint(uint32_t uiHandle, uint32_t uiIndex, uint32_t uiDimension) const;
    const int16_t* GetCompactControlPoint(uint32_t uiHandle, uint32_t uiIndex,
                                          uint32_t uiDimension) const;

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    std::vector<float> m_kControlPoints;
    std::vector<int16_t> m_kCompactControlPoints;
};

typedef NiPointer<NiBSplineData> NiBSplineDataPtr;
