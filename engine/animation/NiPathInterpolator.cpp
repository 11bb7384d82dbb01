/*
 * Turns a time into a position on a keyed curve and, when following is on, an orientation along
 * it. Progress keys map time to a progress value; Locate turns that into a segment and a parameter
 * between 0 and 1, from which the position is interpolated and Frame builds the rotation. Two
 * values derived from the path keys are cached: a table of cumulative lengths, rebuilt when
 * LENGTH_STALE is set and it is needed, and the maximum curvature, which scales banking. Code that
 * changes the path keys must refresh both, as ReplacePathKeys and AttachData do. The last result
 * is also kept and returned again for a repeated time.
 */
#include "engine/animation/NiPathInterpolator.h"

#include "engine/animation/NiQuatTransform.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <cmath>
#include <cstring>

NiImplementRTTI(NiPathInterpolator, NiKeyBasedInterpolator);
NiImplementCreateObject(NiPathInterpolator)

namespace
{
// Five-point Gauss-Legendre nodes and weights, shifted from the usual -1 to 1 onto 0 to 1. The
// weights add up to 1, so the weighted sum is an average over the interval.
const float kGaussX[5] = {0.04691007733f, 0.2307653427f, 0.5f, 0.7692346573f, 0.9530898929f};
const float kGaussW[5] = {0.1184634417f, 0.2393143326f, 0.2844444513f, 0.2393143326f, 0.1184634417f};
// Marks that no translation has been computed yet; UpdateTransform compares against it exactly.
const NiPoint3 kInvalidPoint(-FLT_MAX, -FLT_MAX, -FLT_MAX);

// Key types differ in size, so keys are stepped by the stride; indexing a PositionKey array
// directly would land inside the wrong key. The index is not checked.
PositionKey* PosKey(const NiPathInterpolator::Curve& kCurve, uint32_t i)
{
    return static_cast<PositionKey*>(AnimationKeys::GetKeyAt(kCurve.pkKeys, i, kCurve.ucStride));
}

// First derivative of the position by the segment's own parameter, from key i to key i + 1, so i +
// 1 must exist. A key type without a derivative function gives a zero vector, which makes its
// segments measure as length 0.
NiPoint3 Speed(const NiPathInterpolator::Curve& kCurve, uint32_t i, float fU)
{
    NiPoint3 kD(0, 0, 0);
    AnimationKeys::DerivativeFunction pfn = AnimationKeys::GetPositionFirstDerivative(kCurve.uiType);
    if (pfn)
        pfn(fU, PosKey(kCurve, i), PosKey(kCurve, i + 1), &kD);
    return kD;
}
} // namespace

NiPathInterpolator::NiPathInterpolator()
    : m_kLastRotate(NiQuatTransform::INVALID_ROTATION), m_kLastTranslate(kInvalidPoint)
{
}

NiPathInterpolator::NiPathInterpolator(NiPosData* pkPathData, NiFloatData* pkProgressData)
    : m_spPathData(pkPathData), m_spProgressData(pkProgressData),
      m_kLastRotate(NiQuatTransform::INVALID_ROTATION), m_kLastTranslate(kInvalidPoint)
{
    ComputeMaxCurvature();
}

NiPathInterpolator::~NiPathInterpolator() = default;

// The result borrows the key array and does not own it, so fetch it again after keys are replaced.
// Without path data the pointer is null and the count 0.
NiPathInterpolator::Curve NiPathInterpolator::GetCurve() const
{
    Curve kCurve;
    kCurve.pkKeys = GetPathKeys(kCurve.uiCount, kCurve.uiType, kCurve.ucStride);
    return kCurve;
}

// ---- curve mathematics -----------------------------------------------------------------------

float NiPathInterpolator::SegmentLength(const Curve& kCurve, uint32_t i, float fU)
{
    // Integrates the speed from 0 to fU: the average of five samples times the width. On a
    // straight segment with constant speed 10, fU = 0.5 gives 0.5 * 10 = 5.
    float fSum = 0.0f;
    for (uint32_t j = 0; j < 5; ++j)
        fSum += kGaussW[j] * Speed(kCurve, i, fU * kGaussX[j]).Length();
    return fU * fSum;
}

// Entry i is the length from key 0 to key i: segments of length 3 and 4 give 0, 3, 7 and a total
// of 7. A single key gives the one entry 0.
void NiPathInterpolator::RebuildLengthTable()
{
    const Curve kCurve = GetCurve();
    m_pfDistances.reset();
    m_uiDistanceCount = 0;
    m_fTotalLength = 0.0f;
    if (kCurve.pkKeys && kCurve.uiCount > 0)
    {
        m_pfDistances.reset(new float[kCurve.uiCount]);
        m_uiDistanceCount = kCurve.uiCount;
        m_pfDistances[0] = 0.0f;
        for (uint32_t i = 0; i + 1 < kCurve.uiCount; ++i)
            m_pfDistances[i + 1] = m_pfDistances[i] + SegmentLength(kCurve, i, 1.0f);
        m_fTotalLength = m_pfDistances[kCurve.uiCount - 1];
    }
    // Cleared even when there are no keys, so an empty path is not rebuilt on each request.
    m_usFlags = static_cast<uint16_t>(m_usFlags & ~LENGTH_STALE);
}

// Stays 0 without keys or without a curvature function for the key type. Frame divides by this
// value, but only for a curvature below it.
void NiPathInterpolator::ComputeMaxCurvature()
{
    const Curve kCurve = GetCurve();
    m_fMaxCurvature = 0.0f;
    if (!kCurve.pkKeys || kCurve.uiCount == 0)
        return;
    AnimationKeys::MaxCurvatureFunction pfn = AnimationKeys::GetMaxCurvature(AnimationKeys::POSKEY, kCurve.uiType);
    if (pfn)
        m_fMaxCurvature = pfn(kCurve.pkKeys, kCurve.uiCount);
}

// The table is built at once when the mode goes on, and left alone when it goes off, so switching
// back and forth costs nothing while the keys stay the same.
void NiPathInterpolator::SetConstantSpeed(bool bOn)
{
    SetBit(CONSTANT_SPEED, bOn);
    if (bOn && (m_usFlags & LENGTH_STALE))
        RebuildLengthTable();
}

// Not const, because a stale table is rebuilt on demand, whether or not constant speed is on.
float NiPathInterpolator::GetTotalLength()
{
    if (m_usFlags & LENGTH_STALE)
        RebuildLengthTable();
    return m_fTotalLength;
}

// Needs at least two keys, since n - 2 would wrap around below that; UpdateTransform handles a
// single key itself. Without constant speed, progress is measured against the path keys' m_fTime
// and held at the first or last key when outside them.
void NiPathInterpolator::Locate(float fProgress, uint32_t& ri0, uint32_t& ri1, float& rfT)
{
    if (m_usFlags & CONSTANT_SPEED)
    {
        LocateByLength(fProgress, ri0, ri1, rfT);
        m_uiLastPathIdx = ri0;
        return;
    }
    const Curve kCurve = GetCurve();
    const uint32_t n = kCurve.uiCount;
    if (fProgress <= PosKey(kCurve, 0)->m_fTime)
    {
        ri0 = 0;
        ri1 = 1;
        rfT = 0.0f;
        return;
    }
    if (fProgress >= PosKey(kCurve, n - 1)->m_fTime)
    {
        ri0 = n - 2;
        ri1 = n - 1;
        rfT = 1.0f;
        return;
    }
    // Starts at the segment found last time, so steady forward motion takes few steps. The bound
    // check covers an index left over from a longer curve.
    uint32_t i = m_uiLastPathIdx < n - 1 ? m_uiLastPathIdx : 0;
    bool bRestarted = false;
    for (;;)
    {
        const float fT0 = PosKey(kCurve, i)->m_fTime;
        const float fT1 = PosKey(kCurve, i + 1)->m_fTime;
        // The equality test also accepts a segment whose two keys share a time, which the strict
        // range alone can never match.
        if (fProgress == fT0 || (fT0 < fProgress && fProgress < fT1))
            break;
        // The last segment did not match either, so the search goes back to segment 0 once. With
        // keys at 0, 1, 3, last index 1 and progress 0.5, it restarts and finds segment 0.
        if (i + 2 >= n)
        {
            if (bRestarted)
                break; // unsorted keys: keep the last segment
            bRestarted = true;
            i = 0;
            continue;
        }
        ++i;
    }
    m_uiLastPathIdx = i;
    ri0 = i;
    ri1 = i + 1;
    const float fT0 = PosKey(kCurve, i)->m_fTime;
    const float fSpan = PosKey(kCurve, i + 1)->m_fTime - fT0;
    // With keys at 0, 1, 3 and progress 2, segment 1 gives (2 - 1) / (3 - 1) = 0.5. A segment of
    // zero width gives 0 instead of a division by zero.
    rfT = fSpan > 0.0f ? (fProgress - fT0) / fSpan : 0.0f;
}

// Here progress is a fraction of the whole length and wraps instead of stopping at the ends.
// Exactly 0 and 1 are answered before the table is used, so that 1 means the end of the curve and
// does not wrap to its start. At least two keys are needed.
void NiPathInterpolator::LocateByLength(float fProgress, uint32_t& ri0, uint32_t& ri1, float& rfT)
{
    const Curve kCurve = GetCurve();
    const uint32_t n = kCurve.uiCount;
    float p = fProgress;
    if (p == 0.0f)
    {
        ri0 = 0;
        ri1 = 1;
        rfT = 0.0f;
        return;
    }
    // Maps -0.25 to 0.75, and -1 to 1, which the next test then treats as the end.
    if (p < 0.0f)
        p = std::fmod(p, 1.0f) + 1.0f;
    if (p == 1.0f)
    {
        ri0 = n - 2;
        ri1 = n - 1;
        rfT = 1.0f;
        return;
    }
    // Maps 1.25 to 0.25; a whole number such as 2 becomes 0 and gives the start of the curve.
    if (p > 1.0f)
        p = std::fmod(p, 1.0f);
    // The count is compared as well, because the key data can be shared with a clone and change
    // size without this object's flag being set; the table would then be read past its end.
    if ((m_usFlags & LENGTH_STALE) || m_uiDistanceCount != n)
        RebuildLengthTable();

    // With the table 0, 3, 7 and p = 0.5 the length is 3.5, so d = 1, r = 0.5 and the first guess
    // for u is 0.5 / 4 = 0.125. The bound d + 2 < n keeps d + 1 a valid entry.
    const float fLength = p * m_fTotalLength;
    uint32_t d = 0;
    while (d + 2 < n && fLength > m_pfDistances[d + 1])
        ++d;
    const float r = fLength - m_pfDistances[d];
    const float fSpan = m_pfDistances[d + 1] - m_pfDistances[d];
    float u = fSpan > 0.0f ? r / fSpan : 0.0f;
    // Newton's method for the parameter at which the segment's length from its start equals r. The
    // derivative of that length is the speed, hence the division below. It stops within 0.0001
    // length units or after 32 steps.
    for (uint32_t uiStep = 0; uiStep < 32; ++uiStep)
    {
        const float g = SegmentLength(kCurve, d, u);
        if (std::fabs(g - r) <= 0.0001f)
            break;
        const float fSpeed = Speed(kCurve, d, u).Length();
        // Written as a negation so that a NaN speed ends the loop too.
        if (!(fSpeed > 0.0f))
            break; // a segment that does not move: no better parameter exists
        u -= (g - r) / fSpeed;
    }
    ri0 = d;
    ri1 = d + 1;
    rfT = u;
}

// Builds the orientation in stages: a base frame with the tangent in column 0, then flip, follow
// axis and bank. The order matters, because flip and follow axis work on the columns the stage
// before left. Fewer than two keys give the identity.
Matrix33 NiPathInterpolator::Frame(uint32_t i0, uint32_t i1, float fT) const
{
    const Curve kCurve = GetCurve();
    Matrix33 kM = Matrix33::IDENTITY;
    if (!kCurve.pkKeys || kCurve.uiCount < 2)
        return kM;
    const uint32_t n = kCurve.uiCount;
    auto FrameAt = [&](uint32_t a, float t, NiPoint3& rkT, NiPoint3& rkN, NiPoint3& rkB, float& rfC) {
        AnimationKeys::CurveFrame(t, PosKey(kCurve, a), PosKey(kCurve, a + 1), kCurve.uiType, rkT, rkN, rkB, rfC);
    };
    NiPoint3 kT, kN, kB;
    float fCurvature = 0.0f;
    FrameAt(i0, fT, kT, kN, kB, fCurvature);
    // On a closed curve, smoothing carries on across the joint between the last and the first key;
    // on an open one the two outer ends have no neighbour and stay unsmoothed.
    const bool bClosed = (m_usFlags & OPEN_CURVE) == 0;

    if (m_usFlags & CURVE_FRAME)
    {
        const float s = m_fSmoothing;
        // Within s of the segment's end the normal and curvature are blended with those of the
        // next segment, so the frame does not jump at the key. The tangent is not blended.
        if (s != 0.0f && fT >= 1.0f - s)
        {
            const uint32_t j = (bClosed && i1 == n - 1) ? 0 : i1;
            if (j < n - 1)
            {
                // With s = 0.1, w falls from 1 at fT = 0.9 to 0.5 at fT = 1. The branch for the
                // segment's start begins at the same half-and-half mix, so both sides agree at the
                // key.
                const float w = (1.0f - fT + s) / (2.0f * s);
                NiPoint3 kTA, kNA, kBA, kTB, kNB, kBB;
                float fCA, fCB;
                FrameAt(i0, 1.0f - s, kTA, kNA, kBA, fCA);
                FrameAt(j, s, kTB, kNB, kBB, fCB);
                kN = kNA * w + kNB * (1.0f - w);
                kN.Normalize();
                fCurvature = w * fCA + (1.0f - w) * fCB;
                kB = kT.Cross(kN);
            }
        }
        else if (s != 0.0f && fT <= s)
        {
            // Mirror case: j - 1 is the previous segment. On a closed curve the first segment
            // takes n - 1, which makes the previous one n - 2, the last.
            const uint32_t j = (bClosed && i0 == 0) ? n - 1 : i0;
            if (j >= 1)
            {
                // With s = 0.1 the previous segment's share falls from 0.5 at fT = 0 to 0 at fT =
                // 0.1.
                const float w = (s - fT) / (2.0f * s);
                NiPoint3 kTA, kNA, kBA, kTB, kNB, kBB;
                float fCA, fCB;
                FrameAt(i0, s, kTA, kNA, kBA, fCA);
                FrameAt(j - 1, 1.0f - s, kTB, kNB, kBB, fCB);
                kN = kNA * (1.0f - w) + kNB * w;
                kN.Normalize();
                fCurvature = (1.0f - w) * fCA + w * fCB;
                kB = kT.Cross(kN);
            }
        }
        kM.FromColumns(kT, -kN, -kB);
    }
    else
    {
        // Without the curve's own normal, column 1 is kept horizontal by crossing world Z with the
        // tangent. A tangent along X gives Y for column 1 and Z for column 2, the identity.
        const NiPoint3 kU = NiPoint3(0, 0, 1).UnitCross(kT);
        kM.FromColumns(kT, kU, kT.Cross(kU));
    }

    // Negating two columns is a half turn about the third and keeps the matrix a rotation;
    // negating one would mirror the object.
    if (m_usFlags & FLIP)
    {
        kM.SetCol(0, -kM.GetCol(0));
        kM.SetCol(1, -kM.GetCol(1));
    }

    // Moves the travel direction from column 0 to column 1 or 2. The displaced column is negated
    // on its way to column 0, which keeps the matrix a rotation. Other values leave the direction
    // in column 0.
    if (m_sFollowAxis == 1)
    {
        const NiPoint3 kOld0 = kM.GetCol(0);
        kM.SetCol(0, -kM.GetCol(1));
        kM.SetCol(1, kOld0);
    }
    else if (m_sFollowAxis == 2)
    {
        const NiPoint3 kOld0 = kM.GetCol(0);
        kM.SetCol(0, -kM.GetCol(2));
        kM.SetCol(2, kOld0);
    }

    if (m_usFlags & BANK)
    {
        float fAngle = static_cast<float>(m_iBankDir) * m_fMaxBankAngle;
        // Scales the bank angle by curvature: half the maximum gives (4 / pi) * atan(0.5), about
        // 0.59 of the full angle, and the factor reaches 1 at the maximum, where this branch ends.
        // A maximum of 0 does not get to the division as long as the curvature is not negative.
        if (fCurvature < m_fMaxCurvature)
        {
            const float fPi = 4.0f * std::atan(1.0f);
            fAngle *= (4.0f / fPi) * std::atan(fCurvature / m_fMaxCurvature);
        }
        Matrix33 kBank;
        // The axis is the original tangent, not a column of kM, so neither flip nor follow axis
        // changes the bank's direction. Multiplying from the left turns the finished frame about
        // that axis in the curve's own space.
        kBank.MakeRotation(fAngle, kT);
        kM = kBank * kM;
    }
    return kM;
}

// ---- evaluation ------------------------------------------------------------------------------

bool NiPathInterpolator::UpdateTransform(float fTime, NiObjectNET*, NiQuatTransform& rkValue)
{
    const bool bFollow = (m_usFlags & FOLLOW) != 0;
    // A repeated time returns the stored result without evaluating the curve. If nothing has been
    // computed yet, the value is made invalid and the call fails.
    if (fTime == m_fLastTime)
    {
        if (m_kLastTranslate == kInvalidPoint)
        {
            rkValue.MakeInvalid();
            return false;
        }
        rkValue.SetTranslate(m_kLastTranslate);
        if (bFollow)
            rkValue.SetRotate(m_kLastRotate);
        return true;
    }

    uint32_t uiProgressCount = 0, uiProgressType = 0;
    uint8_t ucProgressStride = 0;
    AnimationKey* pkProgress = GetProgressKeys(uiProgressCount, uiProgressType, ucProgressStride);
    const Curve kCurve = GetCurve();
    // Fails without touching rkValue or the stored time, so callers must test the return value.
    if (!pkProgress || uiProgressCount == 0 || !kCurve.pkKeys || kCurve.uiCount == 0)
        return false;

    // Turns time into progress along the path; m_uiLastProgressIdx carries the key search position
    // from one call to the next.
    const float fProgress = AnimationKeys::GenerateFloatValue(fTime, pkProgress, uiProgressType, uiProgressCount,
                                                              m_uiLastProgressIdx, ucProgressStride);
    if (kCurve.uiCount == 1)
    {
        // A single key: no segment to move along.
        m_kLastTranslate = PosKey(kCurve, 0)->m_kValue;
        m_kLastRotate = Quaternion(1, 0, 0, 0);
    }
    else
    {
        uint32_t i0 = 0, i1 = 1;
        float fT = 0.0f;
        Locate(fProgress, i0, i1, fT);
        // The frame costs far more than the position, so it is built only when the rotation will
        // be used.
        if (bFollow)
            m_kLastRotate.FromRotation(Frame(i0, i1, fT));
        // Starts from the segment's first key, so a key type without an interpolation function
        // still gives a defined position.
        NiPoint3 kPosition = PosKey(kCurve, i0)->m_kValue;
        AnimationKeys::InterpolateFunction pfn = AnimationKeys::GetPositionInterpolate(kCurve.uiType);
        if (pfn)
            pfn(fT, PosKey(kCurve, i0), PosKey(kCurve, i1), &kPosition);
        m_kLastTranslate = kPosition;
    }
    rkValue.SetTranslate(m_kLastTranslate);
    if (bFollow)
        rkValue.SetRotate(m_kLastRotate);
    m_fLastTime = fTime;
    return true;
}

// ---- keys ------------------------------------------------------------------------------------

AnimationKey* NiPathInterpolator::GetPathKeys(uint32_t& ruiCount, uint32_t& ruiType, uint8_t& rucStride) const
{
    // Cleared first, so callers can test the count even when there is no data object.
    ruiCount = 0;
    ruiType = 0;
    rucStride = 0;
    return m_spPathData ? m_spPathData->GetKeys(ruiCount, ruiType, rucStride) : nullptr;
}

AnimationKey* NiPathInterpolator::GetProgressKeys(uint32_t& ruiCount, uint32_t& ruiType, uint8_t& rucStride) const
{
    ruiCount = 0;
    ruiType = 0;
    rucStride = 0;
    return m_spProgressData ? m_spProgressData->GetKeys(ruiCount, ruiType, rucStride) : nullptr;
}

// Keys go into the existing data object when there is one, so whatever shares that object gets
// them too. The curve is marked stale before the rebuild so that, without constant speed, the
// table waits until it is needed.
void NiPathInterpolator::ReplacePathKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    if (!m_spPathData)
        m_spPathData = new NiPosData;
    m_spPathData->ReplaceKeys(pkKeys, uiCount, uiType);
    m_uiLastPathIdx = 0;
    const Curve kCurve = GetCurve();
    bool bOpen = false;
    if (kCurve.pkKeys && kCurve.uiCount > 0)
        bOpen = PosKey(kCurve, 0)->m_kValue != PosKey(kCurve, kCurve.uiCount - 1)->m_kValue;
    // Closed means that the first and last positions are exactly equal; a tiny difference makes
    // the curve open. One key, or none, counts as closed.
    SetBit(OPEN_CURVE, bOpen);
    m_usFlags |= LENGTH_STALE;
    if (m_usFlags & CONSTANT_SPEED)
        RebuildLengthTable();
    ComputeMaxCurvature();
}

// The search index is reset because it refers to the old keys. The length table and curvature
// depend on the path keys alone and stay valid.
void NiPathInterpolator::ReplaceProgressKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType)
{
    if (!m_spProgressData)
        m_spProgressData = new NiFloatData;
    m_spProgressData->ReplaceKeys(pkKeys, uiCount, uiType);
    m_uiLastProgressIdx = 0;
}

// Uses the progress keys, since those are the ones placed in time; the path keys' m_fTime holds
// progress. The first and last keys are taken as the limits, so the keys must be sorted.
void NiPathInterpolator::GetKeyTimeRange(float& rfBegin, float& rfEnd) const
{
    uint32_t uiCount, uiType;
    uint8_t ucStride;
    AnimationKey* pkKeys = GetProgressKeys(uiCount, uiType, ucStride);
    rfBegin = 0.0f;
    rfEnd = 0.0f;
    if (!pkKeys || uiCount == 0)
        return;
    rfBegin = pkKeys->m_fTime;
    rfEnd = AnimationKeys::GetKeyAt(pkKeys, uiCount - 1, ucStride)->m_fTime;
}

void NiPathInterpolator::EnsureKeysAtRange(float fStart, float fEnd)
{
    if (!m_spProgressData)
        return;
    uint32_t uiCount, uiType;
    uint8_t ucStride;
    AnimationKey* pkKeys = m_spProgressData->GetKeys(uiCount, uiType, ucStride);
    AnimationKeys::EnsureKeysAt(AnimationKeys::FLOATKEY, uiType, pkKeys, uiCount, fStart, fEnd);
    // Stores the array and count again, because the call above may have changed either to fit in
    // the boundary keys.
    m_spProgressData->SetKeys(pkKeys, uiCount, uiType);
}

NiInterpolator* NiPathInterpolator::CopyForTimeRange(float fStart, float fEnd)
{
    NiPathInterpolator* pkCopy = static_cast<NiPathInterpolator*>(Clone());
    // Cuts just the progress keys to the range; the copy still runs on the whole path. The search
    // index is reset below because key numbers differ in the cut data.
    if (m_spProgressData)
        pkCopy->m_spProgressData = m_spProgressData->GetSequenceData(fStart, fEnd);
    pkCopy->m_uiLastProgressIdx = 0;
    return pkCopy;
}

// Channel 0 is the path and channel 1 the progress, here and in the other channel queries. Another
// channel, or missing data, counts as 0 keys.
uint32_t NiPathInterpolator::GetKeyCount(uint16_t usChannel) const
{
    if (usChannel == 0)
        return m_spPathData ? m_spPathData->GetNumKeys() : 0;
    if (usChannel == 1)
        return m_spProgressData ? m_spProgressData->GetNumKeys() : 0;
    return 0;
}

uint32_t NiPathInterpolator::GetKeyType(uint16_t usChannel) const
{
    if (usChannel == 0)
        return m_spPathData ? m_spPathData->GetKeyType() : 0;
    if (usChannel == 1)
        return m_spProgressData ? m_spProgressData->GetKeyType() : 0;
    return 0;
}

// Depends on the channel alone, so it answers even without data; NUMKEYCONTENTS stands for no such
// channel.
uint32_t NiPathInterpolator::GetKeyContent(uint16_t usChannel) const
{
    if (usChannel == 0)
        return AnimationKeys::POSKEY;
    if (usChannel == 1)
        return AnimationKeys::FLOATKEY;
    return AnimationKeys::NUMKEYCONTENTS;
}

AnimationKey* NiPathInterpolator::GetKeyArray(uint16_t usChannel) const
{
    uint32_t uiCount, uiType;
    uint8_t ucStride;
    if (usChannel == 0)
        return GetPathKeys(uiCount, uiType, ucStride);
    if (usChannel == 1)
        return GetProgressKeys(uiCount, uiType, ucStride);
    return nullptr;
}

uint8_t NiPathInterpolator::GetKeyStride(uint16_t usChannel) const
{
    if (usChannel == 0)
        return m_spPathData ? m_spPathData->GetKeyStride() : 0;
    if (usChannel == 1)
        return m_spProgressData ? m_spProgressData->GetKeyStride() : 0;
    return 0;
}

// ---- cloning ---------------------------------------------------------------------------------

NiObject* NiPathInterpolator::CreateClone(CloningProcess& kCloning)
{
    NiPathInterpolator* pkClone = new NiPathInterpolator;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

// Both data objects are shared with the clone, not copied. The search positions and the last
// result are not carried over, so the clone does not start from the original's evaluation state.
void NiPathInterpolator::CopyMembers(NiPathInterpolator* pkDest, CloningProcess& kCloning)
{
    NiKeyBasedInterpolator::CopyMembers(pkDest, kCloning);
    pkDest->m_usFlags = m_usFlags;
    pkDest->m_spPathData = m_spPathData;
    pkDest->m_spProgressData = m_spProgressData;
    pkDest->m_iBankDir = m_iBankDir;
    pkDest->m_fMaxBankAngle = m_fMaxBankAngle;
    pkDest->m_fSmoothing = m_fSmoothing;
    pkDest->m_sFollowAxis = m_sFollowAxis;
    // Copying a stale table would be wasted work, so the clone builds its own. This needs the
    // flags and path data assigned above, and it clears the stale bit in the clone only. Otherwise
    // the table is copied along with the flag that tells whether it is stale.
    if ((m_usFlags & LENGTH_STALE) && (m_usFlags & CONSTANT_SPEED))
    {
        pkDest->RebuildLengthTable();
    }
    else
    {
        if (m_pfDistances)
        {
            pkDest->m_pfDistances.reset(new float[m_uiDistanceCount]);
            std::memcpy(pkDest->m_pfDistances.get(), m_pfDistances.get(), m_uiDistanceCount * sizeof(float));
        }
        pkDest->m_uiDistanceCount = m_uiDistanceCount;
        pkDest->m_fTotalLength = m_fTotalLength;
    }
    pkDest->m_fMaxCurvature = m_fMaxCurvature;
}

void NiPathInterpolator::ProcessClone(CloningProcess& kCloning)
{
    NiKeyBasedInterpolator::ProcessClone(kCloning);
    if (m_spPathData)
        m_spPathData->ProcessClone(kCloning);
    if (m_spProgressData)
        m_spProgressData->ProcessClone(kCloning);
}

// ---- streaming -------------------------------------------------------------------------------

void NiPathInterpolator::LoadBinary(NifStream& kStream)
{
    // Reads the settings in the order SaveBinary writes them. Nothing is derived yet, because the
    // keys arrive only when LinkObject resolves the two links, path first.
    NiKeyBasedInterpolator::LoadBinary(kStream);
    kStream.ReadValue(m_usFlags);
    kStream.ReadValue(m_iBankDir);
    kStream.ReadValue(m_fMaxBankAngle);
    kStream.ReadValue(m_fSmoothing);
    kStream.ReadValue(m_sFollowAxis);
    kStream.ReadLinkID();
    kStream.ReadLinkID();
}

void NiPathInterpolator::LinkObject(NifStream& kStream)
{
    NiKeyBasedInterpolator::LinkObject(kStream);
    NiPosData* pkPath = static_cast<NiPosData*>(kStream.ResolveNextLink(&NiPosData::ms_RTTI));
    NiFloatData* pkProgress = static_cast<NiFloatData*>(kStream.ResolveNextLink(&NiFloatData::ms_RTTI));
    AttachData(pkPath, pkProgress);
}

// Search positions restart at 0 because they belong to the former keys. The flags must be set
// beforehand, since CONSTANT_SPEED decides whether the table is built now. OPEN_CURVE is not
// worked out here and keeps the value it was given.
void NiPathInterpolator::AttachData(NiPosData* pkPathData, NiFloatData* pkProgressData)
{
    m_spPathData = pkPathData;
    m_spProgressData = pkProgressData;
    m_uiLastPathIdx = 0;
    m_uiLastProgressIdx = 0;
    m_usFlags |= LENGTH_STALE;
    if (m_usFlags & CONSTANT_SPEED)
        RebuildLengthTable();
    ComputeMaxCurvature();
}

bool NiPathInterpolator::RegisterStreamables(NifStream& kStream)
{
    if (!NiKeyBasedInterpolator::RegisterStreamables(kStream))
        return false;
    if (m_spPathData)
        m_spPathData->RegisterStreamables(kStream);
    if (m_spProgressData)
        m_spProgressData->RegisterStreamables(kStream);
    return true;
}

// The length table and curvature are not written. The stale bit goes out with the other flags, but
// its saved value does not matter, as AttachData sets it again after loading.
void NiPathInterpolator::SaveBinary(NifStream& kStream)
{
    NiKeyBasedInterpolator::SaveBinary(kStream);
    kStream.WriteValue(m_usFlags);
    kStream.WriteValue(m_iBankDir);
    kStream.WriteValue(m_fMaxBankAngle);
    kStream.WriteValue(m_fSmoothing);
    kStream.WriteValue(m_sFollowAxis);
    kStream.SaveLinkID(m_spPathData);
    kStream.SaveLinkID(m_spProgressData);
}

bool NiPathInterpolator::IsEqual(NiObject* pkObject)
{
    if (!NiKeyBasedInterpolator::IsEqual(pkObject))
        return false;
    NiPathInterpolator* pkOther = static_cast<NiPathInterpolator*>(pkObject);
    // Two missing data objects count as equal, one missing does not, and two present ones are
    // compared by content.
    auto DataEqual = [](NiObject* pkA, NiObject* pkB) { return (!pkA && !pkB) || (pkA && pkB && pkA->IsEqual(pkB)); };
    if (!DataEqual(m_spPathData, pkOther->m_spPathData) || !DataEqual(m_spProgressData, pkOther->m_spProgressData))
        return false;
    // Whether a table exists is part of the comparison, so it depends on what has been evaluated
    // as well as on the keys.
    if ((m_pfDistances != nullptr) != (pkOther->m_pfDistances != nullptr))
        return false;
    if (m_pfDistances)
    {
        // The counts are compared first so that memcmp stays inside both tables. The comparison is
        // bit by bit, with no tolerance.
        if (m_uiDistanceCount != pkOther->m_uiDistanceCount ||
            std::memcmp(m_pfDistances.get(), pkOther->m_pfDistances.get(), m_uiDistanceCount * sizeof(float)) != 0)
            return false;
    }
    // Only the low seven flag bits take part; higher bits may differ.
    return m_fTotalLength == pkOther->m_fTotalLength && (m_usFlags & 0x7F) == (pkOther->m_usFlags & 0x7F) &&
           m_iBankDir == pkOther->m_iBankDir && m_fMaxBankAngle == pkOther->m_fMaxBankAngle &&
           m_fSmoothing == pkOther->m_fSmoothing && m_sFollowAxis == pkOther->m_sFollowAxis;
}

void NiPathInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiKeyBasedInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPathInterpolator::ms_RTTI.GetName()));
}
