#include "engine/animation/BSplineBasis.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{
// Knot k of the clamped uniform cubic knot vector of n control points.
double Knot(int32_t k, int32_t n)
{
    if (k < 4)
        return 0.0;
    if (k >= n)
        return static_cast<double>(n - 3);
    return static_cast<double>(k - 3);
}
} // namespace

void BSplineBasis::SetControlPointCount(uint32_t uiCount)
{
    m_uiControlPoints = uiCount;
    m_fLastTime = -1.0f;
    m_iLastMin = 0;
    m_iLastMax = 3;
}

const float* BSplineBasis::Compute(float fTime, int32_t& riMin, int32_t& riMax)
{
    if (std::bit_cast<uint32_t>(fTime) == std::bit_cast<uint32_t>(m_fLastTime))
    {
        riMin = m_iLastMin;
        riMax = m_iLastMax;
        return m_afWeights;
    }
    m_fLastTime = fTime;
    const int32_t n = static_cast<int32_t>(m_uiControlPoints);
    const float fS = fTime * static_cast<float>(n - 3);
    int32_t iMax = n - 1;
    if (fTime < 1.0f)
    {
        // Rounding may carry s up to n - 3 just below t = 1; before the start the first span
        // is extrapolated.
        iMax = fS > 0.0f ? std::min(static_cast<int32_t>(fS), n - 4) + 3 : 3;
    }
    const int32_t iMin = iMax - 3;
    m_iLastMin = iMin;
    m_iLastMax = iMax;
    riMin = iMin;
    riMax = iMax;

    // Cox-de Boor over the span [knot(max), knot(max + 1)), extrapolating outside it.
    const double dS = fS;
    double adN[4] = {1.0, 0.0, 0.0, 0.0};
    double adLeft[4] = {0.0, 0.0, 0.0, 0.0};
    double adRight[4] = {0.0, 0.0, 0.0, 0.0};
    for (int32_t j = 1; j <= 3; ++j)
    {
        adLeft[j] = dS - Knot(iMax + 1 - j, n);
        adRight[j] = Knot(iMax + j, n) - dS;
        double dSaved = 0.0;
        for (int32_t r = 0; r < j; ++r)
        {
            const double dDenominator = adRight[r + 1] + adLeft[j - r];
            const double dTemp = dDenominator != 0.0 ? adN[r] / dDenominator : 0.0;
            adN[r] = dSaved + adRight[r + 1] * dTemp;
            dSaved = adLeft[j - r] * dTemp;
        }
        adN[j] = dSaved;
    }
    for (int32_t i = 0; i < 4; ++i)
        m_afWeights[i] = static_cast<float>(adN[i]);
    return m_afWeights;
}
