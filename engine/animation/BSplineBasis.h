#pragma once
// The cubic B-spline basis over n control points with clamped uniform knots
// (0, 0, 0, 0, 1, 2, ..., n-4, n-3, n-3, n-3, n-3), evaluated at a normalised time t in [0, 1]
// (t = 1 is the end; larger values extrapolate the last span). The last evaluation is cached:
// every channel of an interpolator, and every interpolator sharing the basis, evaluates at the
// same time, and the cache answers repeats by an exact bit comparison of t. Fewer than four
// control points make no curve.
#include <cstdint>

class BSplineBasis
{
public:
    static constexpr uint32_t DEGREE = 3;

    BSplineBasis() = default;
    explicit BSplineBasis(uint32_t uiControlPoints) : m_uiControlPoints(uiControlPoints) {}

    uint32_t GetControlPointCount() const { return m_uiControlPoints; }
    void SetControlPointCount(uint32_t uiCount);
    bool IsUsable() const { return m_uiControlPoints >= DEGREE + 1; }

    // The four weights of control points min .. min + 3 at t (max = min + 3). Only for a
    // usable basis.
    const float* Compute(float fTime, int32_t& riMin, int32_t& riMax);
    const float* GetWeights() const { return m_afWeights; }

    bool operator==(const BSplineBasis& kOther) const = default;

private:
    uint32_t m_uiControlPoints = 0;
    float m_afWeights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_fLastTime = -1.0f;
    int32_t m_iLastMin = 0;
    int32_t m_iLastMax = 3;
};
