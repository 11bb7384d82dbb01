/*
 * Normalises quaternions, converts them to and from angle-axis and matrix form, and interpolates
 * between orientations. Slerp blends linearly with a corrected parameter and leaves the length to
 * FastNormalize, which rests on an approximate inverse root. Intermediate builds inner control
 * points from Log and Exp, and Squad combines three Slerp calls. Log and the conversions to angle
 * and matrix expect unit quaternions and do not check for them.
 */
#include "engine/main/Quaternion.h"

namespace
{
// First-order approximation of 1/sqrt(s) around s = 0.959066: value 1.000311 / sqrt(0.959066)
// and slope -0.5 * 1.000311 / (0.959066 * sqrt(0.959066)), both as f32.
constexpr float RSQ_CENTRE = 0.959066f;
constexpr float RSQ_VALUE = 0x1.057cc6p+0f;  // 1.0214351
constexpr float RSQ_SLOPE = -0x1.10a5e2p-1f; // -0.5325156

float ApproximateInverseRoot(float fS)
{
    return RSQ_VALUE + RSQ_SLOPE * (fS - RSQ_CENTRE);
}

void SnapComponent(float& fValue)
{
    const float fAbs = NiAbs(fValue);
    if (fAbs > 0.0f && fAbs <= 1e-8f)
        fValue = 0.0f;
}
} // namespace

void Quaternion::Normalize()
{
    const float fSquared = w * w + x * x + y * y + z * z;
    // Without this return the reciprocal would be infinite and 0 times infinity would turn the
    // components into NaN.
    if (fSquared == 0.0f)
        return;
    const float fInv = 1.0f / NiSqrt(fSquared);
    w *= fInv;
    x *= fInv;
    y *= fInv;
    z *= fInv;
}

void Quaternion::FastNormalize()
{
    const float fS = w * w + x * x + y * y + z * z;
    float fG = ApproximateInverseRoot(fS);
    // Short quaternions lie far from the centre, so the estimate is applied again to the squared
    // length it would produce. For s = 0.25 the factor goes 1.399, 1.779, 1.976, towards the exact
    // 2.
    if (fS <= 0.915212f)
    {
        fG = fG * ApproximateInverseRoot(fS * (fG * fG));
        if (fS <= 0.6521197f)
            fG = fG * ApproximateInverseRoot(fS * (fG * fG));
    }
    w *= fG;
    x *= fG;
    y *= fG;
    z *= fG;
}

void Quaternion::FromAngleAxis(float fAngle, const NiPoint3& kAxis)
{
    const float fHalf = fAngle * 0.5f;
    const float fSin = std::sin(fHalf);
    w = std::cos(fHalf);
    x = fSin * kAxis.x;
    y = fSin * kAxis.y;
    z = fSin * kAxis.z;
}

void Quaternion::ToAngleAxis(float& fAngle, NiPoint3& kAxis) const
{
    const float fLength = NiSqrt(x * x + y * y + z * z);
    if (fLength < 0.001f)
    {
        fAngle = 0.0f;
        kAxis = NiPoint3(0.0f, 0.0f, 0.0f);
        return;
    }
    // The angle comes from w alone: w = 0.5 is a half angle of 60 degrees, so the turn is 120
    // degrees.
    fAngle = 2.0f * NiACos(w);
    kAxis = NiPoint3(x / fLength, y / fLength, z / fLength);
}

void Quaternion::FromRotation(const Matrix33& kM)
{
    const float fTrace = kM.m[0][0] + kM.m[1][1] + kM.m[2][2];
    // For a rotation matrix trace + 1 equals 4w^2, so a positive trace keeps the divisor well away
    // from zero. The identity has trace 3, root 2 and w = 1.
    if (fTrace > 0.0f)
    {
        const float fRoot = NiSqrt(fTrace + 1.0f);
        w = fRoot * 0.5f;
        const float fH = 0.5f / fRoot;
        x = (kM.m[2][1] - kM.m[1][2]) * fH;
        y = (kM.m[0][2] - kM.m[2][0]) * fH;
        z = (kM.m[1][0] - kM.m[0][1]) * fH;
        return;
    }

    // Here w may be near zero, so the largest diagonal element picks the largest of x, y and z to
    // divide by. The table keeps i, j, k in cyclic order, which the signs below depend on. A half
    // turn about x has diagonal (1, -1, -1): i = 0, root 2, x = 1 and w = 0.
    static const int s_aiNext[3] = {1, 2, 0};
    int i = 0;
    if (kM.m[1][1] > kM.m[0][0])
        i = 1;
    if (kM.m[2][2] > kM.m[i][i])
        i = 2;
    const int j = s_aiNext[i];
    const int k = s_aiNext[j];

    const float fRoot = NiSqrt(kM.m[i][i] - kM.m[j][j] - kM.m[k][k] + 1.0f);
    float* apfComponent[3] = {&x, &y, &z};
    *apfComponent[i] = fRoot * 0.5f;
    const float fH = 0.5f / fRoot;
    w = (kM.m[k][j] - kM.m[j][k]) * fH;
    *apfComponent[j] = (kM.m[i][j] + kM.m[j][i]) * fH;
    *apfComponent[k] = (kM.m[i][k] + kM.m[k][i]) * fH;
}

void Quaternion::ToRotationMatrix(Matrix33& kM) const
{
    const float fTX = 2.0f * x;
    const float fTY = 2.0f * y;
    const float fTZ = 2.0f * z;
    kM.m[0][0] = 1.0f - fTY * y - fTZ * z;
    kM.m[0][1] = fTX * y - 2.0f * w * z;
    kM.m[0][2] = fTX * z + 2.0f * w * y;
    kM.m[1][0] = fTX * y + 2.0f * w * z;
    kM.m[1][1] = 1.0f - fTX * x - fTZ * z;
    kM.m[1][2] = fTY * z - 2.0f * w * x;
    kM.m[2][0] = fTX * z - 2.0f * w * y;
    kM.m[2][1] = fTY * z + 2.0f * w * x;
    kM.m[2][2] = 1.0f - fTX * x - fTY * y;
}

Quaternion Quaternion::Log() const
{
    const float fAngle = NiACos(w);
    const float fSin = std::sin(fAngle);
    // The ratio tends to 1 for small angles; using 1 there avoids 0 / 0 for the identity.
    const float fFactor = NiAbs(fSin) < 0.001f ? 1.0f : fAngle / fSin;
    return Quaternion(0.0f, fFactor * x, fFactor * y, fFactor * z);
}

Quaternion Quaternion::Exp() const
{
    const float fAngle = NiSqrt(x * x + y * y + z * z);
    const float fSin = std::sin(fAngle);
    // The same guard for a zero vector part, which gives the identity.
    const float fFactor = NiAbs(fSin) < 0.001f ? 1.0f : fSin / fAngle;
    return Quaternion(std::cos(fAngle), fFactor * x, fFactor * y, fFactor * z);
}

Quaternion Quaternion::Slerp(float fT, const Quaternion& kP, const Quaternion& kQ)
{
    const float fDot = kP.Dot(kQ);
    const float fBase = 1.0f - 0.8227969f * fDot;
    // The correction grows as the quaternions move apart: about 0.018 for a dot product of 1 and
    // 0.585 for 0.
    const float fK = 0.5854922f * (fBase * fBase);

    float fCorrected;
    if (fT <= 0.5f)
    {
        // The inner polynomial is zero at t = 0.5, so the midpoint stays 0.5. With a dot product
        // of 0, t = 0.25 becomes about 0.305.
        fCorrected = fT * (fK * (fT * (2.0f * fT - 3.0f) + 1.0f) + 1.0f);
    }
    else
    {
        // The upper half mirrors the lower one, so swapping the ends and using 1 - t gives the
        // same blend.
        const float fU = 1.0f - fT;
        fCorrected = 1.0f - fU * (fK * (fU * (2.0f * fU - 3.0f) + 1.0f) + 1.0f);
    }

    Quaternion kResult(kP.w + fCorrected * (kQ.w - kP.w), kP.x + fCorrected * (kQ.x - kP.x),
                       kP.y + fCorrected * (kQ.y - kP.y), kP.z + fCorrected * (kQ.z - kP.z));
    kResult.FastNormalize();
    return kResult;
}

Quaternion Quaternion::Intermediate(const Quaternion& kPrev, const Quaternion& kCur,
                                    const Quaternion& kNext)
{
    const Quaternion kInv = kCur.UnitInverse();
    // Both neighbours are taken relative to the current key. When they lie at equal steps on
    // either side, the logs cancel and the result is the current key itself.
    const Quaternion kSum = (kInv * kPrev).Log() + (kInv * kNext).Log();
    return kCur * (kSum * -0.25f).Exp();
}

Quaternion Quaternion::Squad(float fT, const Quaternion& kP, const Quaternion& kA,
                             const Quaternion& kB, const Quaternion& kQ)
{
    // The outer parameter is 0 at both ends, so the curve starts at p and ends at q; its peak of
    // 0.5 at t = 0.5 gives a and b their greatest pull.
    return Slerp(2.0f * fT * (1.0f - fT), Slerp(fT, kP, kQ), Slerp(fT, kA, kB));
}

void Quaternion::ZeroTinyComponents()
{
    SnapComponent(w);
    SnapComponent(x);
    SnapComponent(y);
    SnapComponent(z);
}

void Quaternion::ReadFromBytes(const uint8_t* pIn)
{
    w = LoadFloatLE(pIn);
    x = LoadFloatLE(pIn + 4);
    y = LoadFloatLE(pIn + 8);
    z = LoadFloatLE(pIn + 12);
}

void Quaternion::WriteToBytes(uint8_t* pOut)
{
    ZeroTinyComponents();
    SaveFloatLE(pOut, w);
    SaveFloatLE(pOut + 4, x);
    SaveFloatLE(pOut + 8, y);
    SaveFloatLE(pOut + 12, z);
}

char* Quaternion::FormatViewerString(const char* pcLabel) const
{
    return FormatMathText("%s: (w=%g,x=%g,y=%g,z=%g)", pcLabel ? pcLabel : "", w, x, y, z);
}
