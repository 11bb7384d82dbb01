// Quaternion conventions, conversions and the approximate interpolation, bit for bit where
// the results are approximations.
#include "engine/main/Quaternion.h"
#include "engine/main/tests/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The fast normalisation factor, from its definition: a first-order approximation of
// 1/sqrt(s) around 0.959066, refined once below 0.915212 and again below 0.6521197.
float ExpectedFastFactor(float s)
{
    // f is the tangent to 1/sqrt(s) at 0.959066, scaled by 1.000311. At s = 1 it gives about
    // 1.021435 - 0.532516 * 0.040934 = 0.99964, so unit input comes out slightly short.
    const float fR0 = 1.000311f / std::sqrt(0.959066f);
    const float fR1 = -0.5f * 1.000311f / (0.959066f * std::sqrt(0.959066f));
    auto f = [&](float v) { return fR0 + fR1 * (v - 0.959066f); };
    float g = f(s);
    if (s <= 0.915212f)
    {
        // s * (g * g) is the squared length left after scaling by g, so f of it corrects the
        // remainder. For s = 0.36, g goes 1.3404, 1.5920, 1.6657, against a true 1.6667.
        g = g * f(s * (g * g));
        if (s <= 0.6521197f)
            g = g * f(s * (g * g));
    }
    return g;
}

// The order of the sum matters: float addition rounds at each step, and bit comparisons are built
// on this value.
float SquaredLength(const Quaternion& q)
{
    return q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
}

Quaternion ScaledBy(const Quaternion& q, float g)
{
    return Quaternion(q.w * g, q.x * g, q.y * g, q.z * g);
}

// The approximate slerp written out step by step.
Quaternion ExpectedSlerp(float t, const Quaternion& p, const Quaternion& q)
{
    // For unit keys d is the cosine of the angle between them; it sets the strength k of the
    // correction to t, about 0.018 at d = 1 and 0.585 at d = 0. A negative d does not flip a key
    // to the shorter way.
    const float d = p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z;
    const float fBase = 1.0f - 0.8227969f * d;
    const float k = 0.5854922f * (fBase * fBase);
    float tc;
    if (t <= 0.5f)
    {
        // Factored, this is (2t - 1)(t - 1): 1 at t = 0 and 0 at t = 0.5. So tc is 0 at the start
        // and 0.5 in the middle, where the two branches meet.
        const float fPoly = t * (2.0f * t - 3.0f) + 1.0f; // 2t^2 - 3t + 1
        tc = t * (k * fPoly + 1.0f);
    }
    else
    {
        // The second half mirrors the first, so t = 1 gives u = 0 and a tc of exactly 1.
        const float u = 1.0f - t;
        const float fPoly = u * (2.0f * u - 3.0f) + 1.0f;
        tc = 1.0f - u * (k * fPoly + 1.0f);
    }
    const Quaternion r(p.w + tc * (q.w - p.w), p.x + tc * (q.x - p.x), p.y + tc * (q.y - p.y),
                       p.z + tc * (q.z - p.z));
    return ScaledBy(r, ExpectedFastFactor(SquaredLength(r)));
}

// Spherical interpolation by the trigonometric formula, in double precision.
Quaternion TrueSlerp(double t, const Quaternion& p, const Quaternion& q)
{
    // The keys must have unit length and be neither equal nor opposite, because both weights
    // divide by the sine of the angle between them.
    const double dTheta =
        std::acos(static_cast<double>(p.w) * q.w + static_cast<double>(p.x) * q.x +
                  static_cast<double>(p.y) * q.y + static_cast<double>(p.z) * q.z);
    const double a = std::sin((1 - t) * dTheta) / std::sin(dTheta);
    const double b = std::sin(t * dTheta) / std::sin(dTheta);
    return Quaternion(static_cast<float>(a * p.w + b * q.w), static_cast<float>(a * p.x + b * q.x),
                      static_cast<float>(a * p.y + b * q.y), static_cast<float>(a * p.z + b * q.z));
}

// The axis is a copy, so normalising it leaves the caller's vector alone and lets tests pass axes
// of other lengths.
Quaternion AxisAngle(float fAngle, NiPoint3 kAxis)
{
    kAxis.Normalize();
    Quaternion q;
    q.FromAngleAxis(fAngle, kAxis);
    return q;
}

void ExpectNearQuat(const Quaternion& a, const Quaternion& b, float fTol)
{
    EXPECT_NEAR(a.w, b.w, fTol);
    EXPECT_NEAR(a.x, b.x, fTol);
    EXPECT_NEAR(a.y, b.y, fTol);
    EXPECT_NEAR(a.z, b.z, fTol);
}

// Same rotation: q or -q.
void ExpectSameRotation(const Quaternion& a, const Quaternion& b, float fTol)
{
    // For the same rotation the dot product of unit quaternions is near 1 or -1, so its sign tells
    // whether to compare with b or -b.
    if (a.Dot(b) < 0.0f)
        ExpectNearQuat(a, -b, fTol);
    else
        ExpectNearQuat(a, b, fTol);
}
} // namespace

TEST(MathQuaternion, LayoutIsWFirst)
{
    EXPECT_EQ(sizeof(Quaternion), 16u);
    const Quaternion q(1.0f, 2.0f, 3.0f, 4.0f);
    float afRaw[4];
    std::memcpy(afRaw, &q, sizeof(afRaw));
    EXPECT_EQ(afRaw[0], 1.0f);
    EXPECT_EQ(afRaw[3], 4.0f);
    EXPECT_EQ(q.GetW(), 1.0f);
    EXPECT_EQ(q.GetZ(), 4.0f);
}

TEST(MathQuaternion, HamiltonProductOfTheBasis)
{
    const Quaternion one(1, 0, 0, 0), i(0, 1, 0, 0), j(0, 0, 1, 0), k(0, 0, 0, 1);
    struct Case
    {
        Quaternion a, b, product;
    };
    const Case aCases[] = {
        {i, j, k}, {j, k, i}, {k, i, j}, {j, i, -k}, {i, i, -one}, {one, k, k},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(c.a * c.b, c.product);

    // These binary fractions multiply and add without rounding, so plain equality works; the
    // product is (2.75, 0.4375, 4.75, 0.75).
    const Quaternion a(0.5f, -1.0f, 2.0f, 0.25f), b(2.0f, 0.5f, -0.75f, 1.0f);
    EXPECT_EQ(a * b, Quaternion(0.5f * 2.0f - -1.0f * 0.5f - 2.0f * -0.75f - 0.25f * 1.0f,
                                0.5f * 0.5f + -1.0f * 2.0f + 2.0f * 1.0f - 0.25f * -0.75f,
                                0.5f * -0.75f - -1.0f * 1.0f + 2.0f * 2.0f + 0.25f * 0.5f,
                                0.5f * 1.0f + -1.0f * -0.75f - 2.0f * 0.5f + 0.25f * 2.0f));
    EXPECT_EQ(a + b, Quaternion(2.5f, -0.5f, 1.25f, 1.25f));
    EXPECT_EQ(a - b, Quaternion(-1.5f, -1.5f, 2.75f, -0.75f));
    EXPECT_EQ(2.0f * a, Quaternion(1.0f, -2.0f, 4.0f, 0.5f));
    EXPECT_EQ(a.Dot(b), 1.0f - 0.5f - 1.5f + 0.25f);
    // a has squared length 5.3125, yet only the signs of x, y and z change: the result is an
    // inverse for unit input only.
    EXPECT_EQ(a.UnitInverse(), Quaternion(0.5f, 1.0f, -2.0f, -0.25f));
}

// A positive angle about z turns x towards y here, while MakeRotation turns the other way.
// Carrying an angle across therefore needs its sign flipped or the matrix transposed; both forms
// are checked.
TEST(MathQuaternion, TurnsByPlusAngleUnlikeTheMatrixRotations)
{
    const Quaternion q = AxisAngle(HALF_PI, NiPoint3::UNIT_Z);
    ExpectNear(q.ToRotationMatrix() * NiPoint3::UNIT_X, NiPoint3::UNIT_Y, 1e-6f);

    NiPoint3 kAxis(0.3f, -1.0f, 0.5f);
    kAxis.Normalize();
    const Quaternion r = AxisAngle(0.9f, kAxis);
    Matrix33 kMinus;
    kMinus.MakeRotation(-0.9f, kAxis);
    ExpectNear(r.ToRotationMatrix(), kMinus, 1e-6f);
    Matrix33 kPlus;
    kPlus.MakeRotation(0.9f, kAxis);
    ExpectNear(r.ToRotationMatrix(), kPlus.Transpose(), 1e-6f);
}

TEST(MathQuaternion, ToRotationMatrixFollowsTheFormula)
{
    // The squared length is 0.84, so this also shows that the conversion does not normalise first:
    // the top left element is 1 - 0.98 - 0.18 = -0.16.
    const Quaternion q(0.5f, 0.1f, -0.7f, 0.3f);
    Matrix33 kM;
    q.ToRotationMatrix(kM);
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    const Matrix33 kExpected(
        1 - 2 * y * y - 2 * z * z, 2 * x * y - 2 * w * z, 2 * x * z + 2 * w * y,
        2 * x * y + 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z - 2 * w * x,
        2 * x * z - 2 * w * y, 2 * y * z + 2 * w * x, 1 - 2 * x * x - 2 * y * y);
    EXPECT_EQ(kM, kExpected);
}

TEST(MathQuaternion, FromRotationCoversEveryBranch)
{
    struct Case
    {
        float fAngle;
        NiPoint3 kAxis;
    };
    // The trace is 1 + 2 cos(angle): about 2.84 for 0.4, -1 for PI, -0.88 for 2.8 and -0.71 for
    // -2.6. In the last two rows the largest diagonal element is y, then x.
    const Case aCases[] = {
        {0.4f, {1.0f, 2.0f, 3.0f}},  // trace > 0
        {PI, {1.0f, 0.0f, 0.0f}},    // x largest
        {PI, {0.0f, 1.0f, 0.0f}},    // y largest
        {PI, {0.0f, 0.0f, 1.0f}},    // z largest
        {2.8f, {0.2f, 0.9f, -0.3f}}, // trace < 0, mixed axis
        {-2.6f, {-0.7f, 0.1f, 0.6f}},
    };
    for (const Case& c : aCases)
    {
        const Quaternion q = AxisAngle(c.fAngle, c.kAxis);
        Quaternion kBack;
        kBack.FromRotation(q.ToRotationMatrix());
        ExpectSameRotation(kBack, q, 1e-5f);
    }
}

TEST(MathQuaternion, AngleAxisRoundTrip)
{
    // The nines make sure that the call really writes both outputs, even for a rotation without an
    // axis.
    float fAngle = 9.0f;
    NiPoint3 kAxis(9.0f, 9.0f, 9.0f);
    Quaternion::IDENTITY.ToAngleAxis(fAngle, kAxis);
    EXPECT_EQ(fAngle, 0.0f);
    EXPECT_EQ(kAxis, NiPoint3::ZERO);

    NiPoint3 kIn(2.0f, -1.0f, 2.0f);
    kIn.Normalize();
    const Quaternion q = AxisAngle(1.2f, kIn);
    // w is the cosine of the half angle, and 0.6f is exactly half of 1.2f in binary, so the bits
    // can be compared.
    EXPECT_SAME_BITS(q.w, std::cos(0.6f));
    q.ToAngleAxis(fAngle, kAxis);
    EXPECT_NEAR(fAngle, 1.2f, 1e-6f);
    ExpectNear(kAxis, kIn, 1e-6f);
}

TEST(MathQuaternion, NormalizeIsExactAndFastNormalizeMatchesItsApproximation)
{
    // The squared length is 1 + 4 + 4 + 16 = 25, so the factor is 0.2; scaling it by powers of two
    // adds no rounding.
    Quaternion q(1.0f, 2.0f, 2.0f, 4.0f);
    q.Normalize();
    ExpectSameBits(q, Quaternion(1.0f * 0.2f, 2.0f * 0.2f, 2.0f * 0.2f, 4.0f * 0.2f));
    Quaternion kZero;
    kZero.Normalize();
    EXPECT_EQ(kZero, Quaternion(0.0f, 0.0f, 0.0f, 0.0f));

    // Unit input: no refinement, length 0.99964.
    Quaternion kUnit = AxisAngle(0.7f, NiPoint3(1.0f, 1.0f, 0.0f));
    // FastNormalize works in place, so the input is kept for the expected value and for the scaled
    // copies below.
    const Quaternion kUnitIn = kUnit;
    kUnit.FastNormalize();
    ExpectSameBits(kUnit, ScaledBy(kUnitIn, ExpectedFastFactor(SquaredLength(kUnitIn))));
    EXPECT_NEAR(std::sqrt(SquaredLength(kUnit)), 0.99964f, 1e-5f);

    // Squared lengths 0.81 (one refinement), 0.36 (two refinements) and 1.21 (none: the
    // approximation is meant for lengths up to about 1 and comes out 2% short there).
    for (float fScale : {0.9f, 0.6f, 1.1f})
    {
        const Quaternion kIn = ScaledBy(kUnitIn, fScale);
        Quaternion kOut = kIn;
        kOut.FastNormalize();
        ExpectSameBits(kOut, ScaledBy(kIn, ExpectedFastFactor(SquaredLength(kIn))));
        // Lengths 0.9 and 0.6 come out near 1.0001 and 0.9994, but 1.1 gives about 0.977 and needs
        // the wider tolerance.
        EXPECT_NEAR(std::sqrt(SquaredLength(kOut)), 1.0f, fScale < 1.0f ? 2e-3f : 0.03f) << fScale;
    }
}

TEST(MathQuaternion, SlerpIsTheApproximationBitForBit)
{
    const Quaternion p = AxisAngle(0.3f, NiPoint3(0.0f, 0.0f, 1.0f));
    const Quaternion q = AxisAngle(1.7f, NiPoint3(1.0f, 2.0f, 0.5f));
    // 0.5 and 0.50001 sit on either side of the switch between the two halves of the formula.
    for (float t : {0.0f, 0.1f, 0.3f, 0.5f, 0.50001f, 0.7f, 0.95f, 1.0f})
        ExpectSameBits(Quaternion::Slerp(t, p, q), ExpectedSlerp(t, p, q));

    // The ends are the inputs, normalised only approximately.
    const Quaternion kStart = Quaternion::Slerp(0.0f, p, q);
    ExpectSameBits(kStart, ScaledBy(p, ExpectedFastFactor(SquaredLength(p))));
    EXPECT_NEAR(std::sqrt(SquaredLength(kStart)), 0.99964f, 1e-5f);
    // Here p + (q - p) may round, so the end is compared with a tolerance, unlike the start, where
    // the blend adds zero.
    ExpectNearQuat(Quaternion::Slerp(1.0f, p, q), q * 0.99964f, 1e-5f);
}

TEST(MathQuaternion, SlerpStaysCloseToTheTrueInterpolation)
{
    const Quaternion p = AxisAngle(-0.4f, NiPoint3(0.0f, 1.0f, 0.0f));
    const Quaternion q = AxisAngle(1.1f, NiPoint3(1.0f, 0.0f, 1.0f));
    for (int i = 0; i <= 10; i++)
    {
        const float t = i / 10.0f;
        ExpectNearQuat(Quaternion::Slerp(t, p, q), TrueSlerp(t, p, q), 2e-3f);
    }
}

TEST(MathQuaternion, LogAndExp)
{
    NiPoint3 kAxis(1.0f, -2.0f, 0.5f);
    kAxis.Normalize();
    const Quaternion q = AxisAngle(1.4f, kAxis); // (cos 0.7, sin 0.7 axis)
    const Quaternion kLog = q.Log();
    EXPECT_EQ(kLog.w, 0.0f);
    ExpectNear(NiPoint3(kLog.x, kLog.y, kLog.z), kAxis * 0.7f, 1e-6f);
    ExpectNearQuat(kLog.Exp(), q, 1e-6f);

    // A zero angle has no axis, so both directions must handle it without dividing by a zero sine
    // or length.
    EXPECT_EQ(Quaternion::IDENTITY.Log(), Quaternion(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Quaternion(0.0f, 0.0f, 0.0f, 0.0f).Exp(), Quaternion::IDENTITY);
}

TEST(MathQuaternion, IntermediateAndSquad)
{
    // Even steps about one axis: the control point is the middle key itself.
    const NiPoint3 kAxis(0.0f, 0.6f, 0.8f);
    // Seen from the middle key, its neighbours lie at -0.5 and +0.5 about the same axis, and these
    // turns cancel.
    const Quaternion kPrev = AxisAngle(0.2f, kAxis), kCur = AxisAngle(0.7f, kAxis),
                     kNext = AxisAngle(1.2f, kAxis);
    ExpectNearQuat(Quaternion::Intermediate(kPrev, kCur, kNext), kCur, 1e-5f);

    // Uneven keys bend the control point away from the key, keeping unit length.
    const Quaternion kOff = AxisAngle(1.0f, NiPoint3(1.0f, 0.0f, 0.0f));
    const Quaternion kCtl = Quaternion::Intermediate(kPrev, kCur, kOff);
    EXPECT_NEAR(SquaredLength(kCtl), 1.0f, 1e-5f);
    EXPECT_LT(kCtl.Dot(kCur), 0.9999f);

    // Without tangents squad follows slerp, each stage normalised approximately; with them it
    // still starts and ends at the keys.
    for (float t : {0.0f, 0.25f, 0.6f, 1.0f})
        ExpectNearQuat(Quaternion::Squad(t, kPrev, kPrev, kNext, kNext),
                       Quaternion::Slerp(t, kPrev, kNext), 2e-3f);
    // The arguments run key, control, control, key. The weight of the control curve, 2t(1 - t), is
    // zero at both ends, so the controls have no influence there.
    ExpectNearQuat(Quaternion::Squad(0.0f, kPrev, kCtl, kOff, kNext), kPrev, 2e-3f);
    ExpectNearQuat(Quaternion::Squad(1.0f, kPrev, kCtl, kOff, kNext), kNext, 2e-3f);
    // Halfway: half way between the key slerp and the control slerp.
    const Quaternion kMid =
        TrueSlerp(0.5, TrueSlerp(0.5, kPrev, kNext), TrueSlerp(0.5, kCtl, kOff));
    // At t = 0.5 the weight 2t(1 - t) is 0.5, which explains the outer 0.5 in kMid. The tolerance
    // covers the errors of the stacked approximate slerps.
    ExpectNearQuat(Quaternion::Squad(0.5f, kPrev, kCtl, kOff, kNext), kMid, 3e-3f);
}

TEST(MathQuaternion, WritingZeroesTinyComponentsInPlace)
{
    // Together with kKept below this brackets the cut-off: 5e-9 is zeroed and 2e-8 survives. q is
    // not const because writing changes the object itself, not just the bytes.
    Quaternion q(1.0f, 1e-9f, -5e-9f, 0.25f);
    uint8_t aucBytes[Quaternion::STREAM_SIZE];
    q.WriteToBytes(aucBytes);
    EXPECT_EQ(q, Quaternion(1.0f, 0.0f, 0.0f, 0.25f));
    EXPECT_EQ(LoadFloatLE(aucBytes), 1.0f); // w first
    EXPECT_EQ(LoadLE32(aucBytes + 4), 0u);
    EXPECT_EQ(LoadFloatLE(aucBytes + 12), 0.25f);
    Quaternion kRead;
    kRead.ReadFromBytes(aucBytes);
    EXPECT_EQ(kRead, q);

    Quaternion kKept(1e-7f, 0.0f, -2e-8f, 1.0f);
    kKept.ZeroTinyComponents();
    EXPECT_EQ(kKept, Quaternion(1e-7f, 0.0f, -2e-8f, 1.0f));

    ViewerText pText(Quaternion(1.0f, 0.0f, 0.5f, -0.25f).FormatViewerString("m_kRot"));
    EXPECT_STREQ(pText.get(), "m_kRot: (w=1,x=0,y=0.5,z=-0.25)");
}
