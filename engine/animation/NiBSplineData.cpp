/*
 * Stores the control points of many B-spline channels in two flat arrays and evaluates a channel
 * at a given time. Appending returns the index of the channel's first value as its handle, and
 * evaluation takes that handle back with the dimension and a basis. The basis picks the span and
 * its four weights, and the result is the weighted sum of four neighbouring control points.
 * Compact channels also need the offset and half-range computed when they were appended. The pool
 * records neither dimensions nor channel lengths, so callers must pass the same ones each time.
 */
#include "engine/animation/NiBSplineData.h"

#include "engine/animation/BSplineBasis.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

NiImplementRTTI(NiBSplineData, NiObject);
NiImplementCreateObject(NiBSplineData)

    namespace
{
    constexpr float kCompactScale = 1.0f / 32767.0f;
    // Sizes the stack buffer in GetCompactValue, which refuses larger dimensions.
    constexpr uint32_t kMaxDimension = 4;
} // namespace

NiBSplineData::NiBSplineData() = default;

NiBSplineData::~NiBSplineData() = default;

bool NiBSplineData::HoldsChannel(uint32_t uiHandle, uint32_t uiDimension, uint32_t uiControlPoints,
                                 bool bCompact) const
{
    // The sum is made in 64 bits, since a large handle or count could wrap in 32 bits and pass the
    // test. The end is one past the last value: handle 10 with 5 points of dimension 3 ends at 25,
    // so a pool of exactly 25 values is enough.
    const uint64_t uiEnd =
        static_cast<uint64_t>(uiHandle) + static_cast<uint64_t>(uiControlPoints) * uiDimension;
    return uiEnd <= (bCompact ? m_kCompactControlPoints.size() : m_kControlPoints.size());
}

bool NiBSplineData::GetValue(float fTime, float* pfOut, uint32_t uiDimension, BSplineBasis& kBasis,
                             uint32_t uiHandle) const
{
    // The whole channel is checked before the basis is evaluated, so the loops below need no
    // bounds tests and pfOut stays untouched on failure.
    if (!kBasis.IsUsable() || uiDimension == 0 ||
        !HoldsChannel(uiHandle, uiDimension, kBasis.GetControlPointCount(), false))
        return false;
    int32_t iMin = 0;
    int32_t iMax = 0;
    const float* pfWeights = kBasis.Compute(fTime, iMin, iMax);
    // Points at the first control point of the span. With handle 10, dimension 3 and iMin 2 this
    // is index 16, and component 1 of the span's point 2 is then at 16 + 2 * 3 + 1 = 23.
    const float* pfSource =
        m_kControlPoints.data() + uiHandle + static_cast<size_t>(iMin) * uiDimension;
    for (uint32_t j = 0; j < uiDimension; ++j)
    {
        float fSum = 0.0f;
        for (int32_t k = 0; k < 4; ++k)
            fSum += pfWeights[k] * pfSource[static_cast<size_t>(k) * uiDimension + j];
        pfOut[j] = fSum;
    }
    return true;
}

bool NiBSplineData::GetCompactValue(float fTime, float* pfOut, uint32_t uiDimension,
                                    BSplineBasis& kBasis, uint32_t uiHandle, float fOffset,
                                    float fHalfRange) const
{
    // Unlike GetValue this also limits the dimension, because the expanded span must fit in
    // afSpan.
    if (!kBasis.IsUsable() || uiDimension == 0 || uiDimension > kMaxDimension ||
        !HoldsChannel(uiHandle, uiDimension, kBasis.GetControlPointCount(), true))
        return false;
    int32_t iMin = 0;
    int32_t iMax = 0;
    const float* pfWeights = kBasis.Compute(fTime, iMin, iMax);
    // Only the span's four control points are expanded.
    float afSpan[4 * kMaxDimension];
    const int16_t* psSource =
        m_kCompactControlPoints.data() + uiHandle + static_cast<size_t>(iMin) * uiDimension;
    // With offset 2 and half-range 4, a stored 0 gives 2, 32767 gives 6 and -32767 gives -2.
    for (uint32_t i = 0; i < 4 * uiDimension; ++i)
        afSpan[i] = fOffset + fHalfRange * (static_cast<float>(psSource[i]) * kCompactScale);
    for (uint32_t j = 0; j < uiDimension; ++j)
    {
        float fSum = 0.0f;
        for (uint32_t k = 0; k < 4; ++k)
            fSum += pfWeights[k] * afSpan[k * uiDimension + j];
        pfOut[j] = fSum;
    }
    return true;
}

uint32_t NiBSplineData::AppendControlPoints(const float* pfPoints, uint32_t uiCount,
                                            uint32_t uiDimension)
{
    // The handle is the size before the insert, so it must be read first. The source must not lie
    // inside this pool, as the insert may move the storage.
    const uint32_t uiHandle = GetControlPointCount();
    m_kControlPoints.insert(m_kControlPoints.end(), pfPoints,
                            pfPoints + static_cast<size_t>(uiCount) * uiDimension);
    return uiHandle;
}

uint32_t NiBSplineData::AppendCompactControlPoints(const float* pfPoints, uint32_t uiCount,
                                                   uint32_t uiDimension, float& rfOffset,
                                                   float& rfHalfRange)
{
    const size_t uiValues = static_cast<size_t>(uiCount) * uiDimension;
    // The extremes start reversed so that the first value replaces both. They run over all
    // components together, giving the channel one shared range.
    float fMin = FLT_MAX;
    float fMax = -FLT_MAX;
    for (size_t i = 0; i < uiValues; ++i)
    {
        fMin = std::min(fMin, pfPoints[i]);
        fMax = std::max(fMax, pfPoints[i]);
    }
    rfOffset = (fMin + fMax) * 0.5f;
    rfHalfRange = (fMax - fMin) * 0.5f;
    // When all values are equal the half-range is 0; the inverse is then set to 0 to avoid a
    // division by zero, every integer becomes 0 and each expands to the offset exactly.
    const float fInverse = rfHalfRange != 0.0f ? 1.0f / rfHalfRange : 0.0f;
    const uint32_t uiHandle = GetCompactControlPointCount();
    for (size_t i = 0; i < uiValues; ++i)
    {
        // Points 1, 2 and 5 give offset 3 and half-range 2, and are stored as -32767, -16383 and
        // 32767. The clamp keeps rounding errors from leaving the 16-bit range, and truncation
        // drops the fraction of -16383.5.
        const float fScaled =
            std::clamp((pfPoints[i] - rfOffset) * fInverse * 32767.0f, -32767.0f, 32767.0f);
        m_kCompactControlPoints.push_back(static_cast<int16_t>(std::trunc(fScaled)));
    }
    return uiHandle;
}

const float* NiBSplineData::GetControlPoint(uint32_t uiHandle, uint32_t uiIndex,
                                            uint32_t uiDimension) const
{
    // Widened before the multiplication so that a large index cannot wrap back into the pool. The
    // returned pointer is good only until the pool next grows or is reloaded.
    const uint64_t uiAt = uiHandle + static_cast<uint64_t>(uiIndex) * uiDimension;
    return uiAt + uiDimension <= m_kControlPoints.size() ? m_kControlPoints.data() + uiAt : nullptr;
}

const int16_t* NiBSplineData::GetCompactControlPoint(uint32_t uiHandle, uint32_t uiIndex,
                                                     uint32_t uiDimension) const
{
    const uint64_t uiAt = uiHandle + static_cast<uint64_t>(uiIndex) * uiDimension;
    return uiAt + uiDimension <= m_kCompactControlPoints.size()
               ? m_kCompactControlPoints.data() + uiAt
               : nullptr;
}

void NiBSplineData::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    uint32_t uiCount = 0;
    // If the count is refused, the pool keeps what it held and reading goes on with the compact
    // count.
    if (kStream.ReadCount(uiCount, sizeof(float)))
    {
        m_kControlPoints.resize(uiCount);
        kStream.ReadValues(m_kControlPoints.data(), uiCount);
    }
    uint32_t uiCompact = 0;
    if (kStream.ReadCount(uiCompact, sizeof(int16_t)))
    {
        m_kCompactControlPoints.resize(uiCompact);
        kStream.ReadValues(m_kCompactControlPoints.data(), uiCompact);
    }
}

void NiBSplineData::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
}

bool NiBSplineData::RegisterStreamables(NifStream& kStream)
{
    return NiObject::RegisterStreamables(kStream);
}

void NiBSplineData::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    // Each array is preceded by its count, floats before integers, as LoadBinary expects.
    kStream.WriteValue(GetControlPointCount());
    kStream.WriteValues(m_kControlPoints.data(), GetControlPointCount());
    kStream.WriteValue(GetCompactControlPointCount());
    kStream.WriteValues(m_kCompactControlPoints.data(), GetCompactControlPointCount());
}

bool NiBSplineData::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    const NiBSplineData* pkOther = static_cast<NiBSplineData*>(pkObject);
    return GetControlPointCount() == pkOther->GetControlPointCount() &&
           GetCompactControlPointCount() == pkOther->GetCompactControlPointCount();
}

void NiBSplineData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBSplineData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUnsigned("m_uiControlPointCount", GetControlPointCount()));
    pkStrings->Add(
        FormatViewerUnsigned("m_uiCompactControlPointCount", GetCompactControlPointCount()));
}
