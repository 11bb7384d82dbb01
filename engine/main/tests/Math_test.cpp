// Scalar helpers, the table square root, points and colours.
#include "engine/main/NiColor.h"
#include "engine/main/NiMath.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/tests/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// ---- constants and scalar helpers -----------------------------------------------------------

TEST(MathScalar, AngleConstantsAreTheSinglePrecisionValuesOfFourAtanOne)
{
    EXPECT_SAME_BITS(PI, static_cast<float>(4.0 * std::atan(1.0)));
    EXPECT_SAME_BITS(PI, 4.0f * std::atan(1.0f));
    // Halving and doubling change only the exponent, so both constants carry the very mantissa of
    // PI.
    EXPECT_SAME_BITS(HALF_PI, PI * 0.5f);
    EXPECT_SAME_BITS(TWO_PI, PI + PI);
}

TEST(MathScalar, FastAtan2SpecialDirections)
{
    struct Case
    {
        float fY, fX, fExpected;
    };
    // The arguments are y, then x. Directions on an axis must give the exact constants at lengths
    // 1, 3 and 5 alike, and the origin gives 0 instead of a NaN from 0/0.
    const Case aCases[] = {
        {0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, PI}, {1.0f, 0.0f, HALF_PI}, {-1.0f, 0.0f, -HALF_PI},
        {0.0f, 1.0f, 0.0f}, {0.0f, -5.0f, PI}, {3.0f, 0.0f, HALF_PI},
    };
    for (const Case& c : aCases)
        EXPECT_SAME_BITS(FastAtan2(c.fY, c.fX), c.fExpected) << "y=" << c.fY << " x=" << c.fX;
}

TEST(MathScalar, FastAtan2MatchesThePolynomialBitForBit)
{
    // p(r) = r((((0.0208351 g - 0.085133) g + 0.180141) g - 0.3302995) g + 0.999866), g = r^2.
    auto Poly = [](float r)
    {
        // The operations follow the formula from the inside out, one rounding after another;
        // regrouping them could change the last bit and fail the comparisons below.
        const float g = r * r;
        float fAcc = 0.0208351f * g;
        fAcc = fAcc - 0.085133f;
        fAcc = fAcc * g;
        fAcc = fAcc + 0.180141f;
        fAcc = fAcc * g;
        fAcc = fAcc - 0.3302995f;
        fAcc = fAcc * g;
        fAcc = fAcc + 0.999866f;
        return r * fAcc;
    };
    // First octant: |x| >= |y|, r = y/x, no offset.
    EXPECT_SAME_BITS(FastAtan2(1.0f, 2.0f), Poly(0.5f));
    // The tie |x| = |y| belongs to the y/x branch: Poly(1) is about 0.785410, whereas HALF_PI -
    // Poly(1) would give about 0.785387.
    EXPECT_SAME_BITS(FastAtan2(1.0f, 1.0f), Poly(1.0f));
    // |x| < |y| with r = x/y > 0: HALF_PI - p.
    EXPECT_SAME_BITS(FastAtan2(2.0f, 1.0f), HALF_PI - Poly(0.5f));
    // |x| < |y| with r < 0 (y < 0, x > 0): -HALF_PI - p.
    EXPECT_SAME_BITS(FastAtan2(-2.0f, 1.0f), -HALF_PI - Poly(-0.5f));
    // Second quadrant through |x| >= |y|: p + PI.
    EXPECT_SAME_BITS(FastAtan2(1.0f, -2.0f), Poly(-0.5f) + PI);
    // Third quadrant through |x| < |y|: (HALF_PI - p) - PI.
    EXPECT_SAME_BITS(FastAtan2(-2.0f, -1.0f), (HALF_PI - Poly(0.5f)) - PI);
}

TEST(MathScalar, FastAtan2StaysCloseToAtan2AllAround)
{
    for (int i = 0; i < 720; i++)
    {
        // The half step keeps the samples, half a degree apart from -179.75 degrees on, off the
        // axes and off the seam at PI, where a rounded sign could turn the result by a full
        // circle.
        const double dAngle = -M_PI + (i + 0.5) * (2.0 * M_PI / 720.0);
        for (float fLength : {0.01f, 1.0f, 250.0f})
        {
            const float fY = fLength * static_cast<float>(std::sin(dAngle));
            const float fX = fLength * static_cast<float>(std::cos(dAngle));
            EXPECT_NEAR(FastAtan2(fY, fX), std::atan2(fY, fX), 2e-5f) << "angle " << dAngle;
        }
    }
}

TEST(MathScalar, ApproximateAtan2IsLinearPerOctantFromPlusY)
{
    // One octant, PI/4. Here x comes first and angles run from +y towards +x. Within an octant the
    // result is linear in the ratio of the coordinates: (1, 2) has ratio 0.5 and gives half an
    // octant, 0.3927, where the true angle is 0.4636.
    const float fQuarter = 0.7853982f;
    struct Case
    {
        float fX, fY, fOctants;
    };
    // The range starts just above -1 octant: (-1, 1) counts as 7, but (-1, 2), which is closer to
    // +y, comes back as -0.5 and not as 7.5.
    const Case aCases[] = {
        {0.0f, 1.0f, 0.0f},   {1.0f, 1.0f, 1.0f},   {1.0f, 0.0f, 2.0f},  {1.0f, -1.0f, 3.0f},
        {0.0f, -1.0f, 4.0f},  {-1.0f, -1.0f, 5.0f}, {-1.0f, 0.0f, 6.0f}, {-1.0f, 1.0f, 7.0f},
        {1.0f, 2.0f, 0.5f},   {2.0f, 1.0f, 1.5f},   {2.0f, -1.0f, 2.5f}, {1.0f, -2.0f, 3.5f},
        {-1.0f, -2.0f, 4.5f}, {-2.0f, -1.0f, 5.5f}, {-2.0f, 1.0f, 6.5f}, {-1.0f, 2.0f, -0.5f},
    };
    for (const Case& c : aCases)
        EXPECT_SAME_BITS(ApproximateAtan2(c.fX, c.fY), c.fOctants * fQuarter)
            << "x=" << c.fX << " y=" << c.fY;
    EXPECT_EQ(ApproximateAtan2(0.0f, 0.0f), 0.0f);
}

TEST(MathScalar, ApproximateAtan2FollowsTheTrueAngleWithinTheOctantError)
{
    for (int i = 0; i < 800; i++)
    {
        // Angle from +y towards +x, in (-pi/4, 7pi/4].
        const double dAngle = -M_PI / 4 + (i + 0.5) * (2.0 * M_PI / 800.0);
        const float fX = static_cast<float>(std::sin(dAngle));
        const float fY = static_cast<float>(std::cos(dAngle));
        // Within an octant the error is atan(r) - r * PI/4, which peaks at about 0.0711 near r =
        // 0.52, just below the tolerance.
        EXPECT_NEAR(ApproximateAtan2(fX, fY), dAngle, 0.072) << "angle " << dAngle;
    }
}

TEST(MathScalar, GuardedInverseTrigonometryAndSmallHelpers)
{
    // Arguments outside [-1, 1] are treated as the nearest end, where std::acos and std::asin
    // would return NaN. Inside the range the results equal the library's.
    EXPECT_EQ(NiACos(-1.0f), PI);
    EXPECT_EQ(NiACos(-3.0f), PI);
    EXPECT_EQ(NiACos(1.0f), 0.0f);
    EXPECT_EQ(NiACos(2.0f), 0.0f);
    EXPECT_EQ(NiACos(0.5f), std::acos(0.5f));
    EXPECT_EQ(NiASin(-1.0f), -HALF_PI);
    EXPECT_EQ(NiASin(-1.5f), -HALF_PI);
    EXPECT_EQ(NiASin(1.0f), HALF_PI);
    EXPECT_EQ(NiASin(0.25f), std::asin(0.25f));

    EXPECT_EQ(Lerp(2.0f, 6.0f, 0.25f), 3.0f);
    EXPECT_EQ(Lerp(2.0f, 6.0f, 0.0f), 2.0f);

    // The first differing element decides. Against afSmaller that is 3 < 4, giving -1; against
    // afLargerFirst it is 1 > 0.5, giving 1 whatever follows. With a count of 2 the difference in
    // the third element is not reached.
    const float afA[] = {1.0f, 2.0f, 3.0f};
    const float afSmaller[] = {1.0f, 2.0f, 4.0f};
    const float afLargerFirst[] = {0.5f, 9.0f, 9.0f};
    EXPECT_EQ(CompareFloatArrays(afA, afA, 3), 0);
    EXPECT_EQ(CompareFloatArrays(afA, afSmaller, 3), -1);
    EXPECT_EQ(CompareFloatArrays(afSmaller, afA, 3), 1);
    EXPECT_EQ(CompareFloatArrays(afA, afLargerFirst, 3), 1);
    EXPECT_EQ(CompareFloatArrays(afA, afSmaller, 2), 0);
}

TEST(MathScalar, LittleEndianByteHelpers)
{
    uint8_t aucBytes[4];
    // 1.0f has the bit pattern 0x3F800000, so the lowest byte comes first and 0x3F last.
    SaveFloatLE(aucBytes, 1.0f);
    EXPECT_EQ(aucBytes[0], 0x00);
    EXPECT_EQ(aucBytes[1], 0x00);
    EXPECT_EQ(aucBytes[2], 0x80);
    EXPECT_EQ(aucBytes[3], 0x3F);
    EXPECT_EQ(LoadFloatLE(aucBytes), 1.0f);

    const uint16_t ausIn[2] = {0x1234, 0xABCD};
    uint8_t aucShorts[4];
    // The count is in elements, not bytes: two values fill the four bytes as 34 12 CD AB.
    SaveLE16Array(aucShorts, ausIn, 2);
    EXPECT_EQ(aucShorts[0], 0x34);
    EXPECT_EQ(aucShorts[1], 0x12);
    EXPECT_EQ(aucShorts[3], 0xAB);
    uint16_t ausOut[2] = {};
    LoadLE16Array(aucShorts, ausOut, 2);
    EXPECT_EQ(ausOut[1], 0xABCD);
}

// ---- table square root ----------------------------------------------------------------------

// Leaves the table as it found it: other tests of this executable may have set up the core
// library.
class FastSqrtTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The flag must be read before the create call, since afterwards the table exists in
        // either case. TearDown uses it to destroy only a table that this fixture brought in.
        m_bHadTable = FastSqrtTable != nullptr;
        CreateFastSqrtTable();
    }
    void TearDown() override
    {
        if (!m_bHadTable)
            DestroyFastSqrtTable();
    }
    bool m_bHadTable = false;
};

TEST_F(FastSqrtTest, TableHoldsTheMantissasOfTheTwoRanges)
{
    ASSERT_NE(FastSqrtTable, nullptr);
    // The first 128 entries cover [1, 2) in steps of 1/128, the next 128 cover [2, 4) in steps of
    // 1/64. Their roots lie in [1, 2) and share one exponent, so the low 23 bits are enough to
    // store.
    for (uint32_t i = 0; i < 128; i++)
    {
        EXPECT_EQ(FastSqrtTable[i], Bits(std::sqrt(1.0f + i / 128.0f)) & 0x7FFFFF) << i;
        EXPECT_EQ(FastSqrtTable[128 + i], Bits(std::sqrt(2.0f + i / 64.0f)) & 0x7FFFFF) << i;
    }
    EXPECT_EQ(FastSqrtTable[0], 0u);
    EXPECT_EQ(FastSqrtTable[128], Bits(std::sqrt(2.0f)) & 0x7FFFFF);
}

TEST_F(FastSqrtTest, ValuesWithSevenMantissaBitsAreExactTheRestTruncated)
{
    struct Case
    {
        float fIn, fExpected;
    };
    // A value is split into a power of two and its top seven mantissa bits. 3 = 1.5 * 2 has an odd
    // exponent and 0.5 * 128 = 64, hence entry 192; 0.375 = 1.5 / 4 has an even one, so entry 64
    // is used and halved.
    const Case aCases[] = {
        {0.0f, 0.0f},
        {1.0f, 1.0f},
        {4.0f, 2.0f},
        {0.25f, 0.5f},
        {2.0f, std::sqrt(2.0f)}, // odd exponent: entry 128 + 0
        {3.0f, std::sqrt(3.0f)}, // entry 128 + 64
        {5.0f, std::sqrt(5.0f)}, // even exponent: entry 32, times 2
        {0.375f, std::sqrt(0.375f)},
        {1024.0f, 32.0f},
        // Mantissa bits below the top seven are ignored.
        {1.0f + 1.0f / 128 + 1.0f / 256, std::sqrt(1.0f + 1.0f / 128)},
        {2.0f + 3.0f / 64 + 1.0f / 1024, std::sqrt(2.0f + 3.0f / 64)},
    };
    for (const Case& c : aCases)
        EXPECT_SAME_BITS(FastSqrt(c.fIn), c.fExpected) << "sqrt of " << c.fIn;
}

TEST_F(FastSqrtTest, RelativeErrorStaysWithinTheTableStep)
{
    // The factor is not a power of two, so the samples move through the mantissas as well as the
    // exponents.
    for (float fX = 1e-6f; fX < 1e7f; fX *= 1.0137f)
    {
        const float fExact = std::sqrt(fX);
        // Dropping mantissa bits can only lower the input, so the result does not exceed the exact
        // root. The input loses less than 1/128 of its value, and the root therefore less than
        // about half of that, 1/256.
        EXPECT_LE(FastSqrt(fX), fExact);
        EXPECT_NEAR(FastSqrt(fX) / fExact, 1.0f, 1.0f / 256) << fX;
    }
}

// This test stays outside the fixture because it has to start without a table. The results without
// it must be collected before the create call, and the end restores the state found at the start.
TEST(FastSqrtWithoutTable, GivesTheSameResultsAsTheTable)
{
    const bool bHadTable = FastSqrtTable != nullptr;
    DestroyFastSqrtTable();
    EXPECT_EQ(FastSqrtTable, nullptr);
    std::vector<float> afValues;
    for (float fX = 1e-3f; fX < 1e4f; fX *= 1.37f)
        afValues.push_back(fX);
    std::vector<float> afWithout;
    for (float fX : afValues)
        afWithout.push_back(FastSqrt(fX));

    CreateFastSqrtTable();
    for (size_t i = 0; i < afValues.size(); i++)
        EXPECT_SAME_BITS(FastSqrt(afValues[i]), afWithout[i]);
    if (!bHadTable)
        DestroyFastSqrtTable();
}

// ---- NiPoint3 -------------------------------------------------------------------------------

TEST(MathPoint, LayoutIsThreeFloats)
{
    EXPECT_EQ(sizeof(NiPoint3), 12u);
    const NiPoint3 kP(1.0f, 2.0f, 3.0f);
    float afRaw[3];
    std::memcpy(afRaw, &kP, sizeof(afRaw));
    EXPECT_EQ(afRaw[0], 1.0f);
    EXPECT_EQ(afRaw[2], 3.0f);
}

TEST(MathPoint, ArithmeticAndProducts)
{
    const NiPoint3 kA(1.0f, 2.0f, 3.0f);
    const NiPoint3 kB(4.0f, -5.0f, 6.0f);
    EXPECT_EQ(kA + kB, NiPoint3(5.0f, -3.0f, 9.0f));
    EXPECT_EQ(kA - kB, NiPoint3(-3.0f, 7.0f, -3.0f));
    EXPECT_EQ(-kA, NiPoint3(-1.0f, -2.0f, -3.0f));
    EXPECT_EQ(kA * 2.0f, NiPoint3(2.0f, 4.0f, 6.0f));
    EXPECT_EQ(2.0f * kA, NiPoint3(2.0f, 4.0f, 6.0f));
    // The products of these small integers are exact in float, so equality is enough here and for
    // the cross product, which is (27, 6, -13).
    EXPECT_EQ(kA.Dot(kB), 4.0f - 10.0f + 18.0f);
    // Right-handed cross product: x cross y = z.
    EXPECT_EQ(NiPoint3::UNIT_X.Cross(NiPoint3::UNIT_Y), NiPoint3::UNIT_Z);
    EXPECT_EQ(NiPoint3::UNIT_Y.Cross(NiPoint3::UNIT_Z), NiPoint3::UNIT_X);
    EXPECT_EQ(kA.Cross(kB), NiPoint3(2.0f * 6.0f - 3.0f * -5.0f, 3.0f * 4.0f - 1.0f * 6.0f,
                                     1.0f * -5.0f - 2.0f * 4.0f));

    NiPoint3 kC = kA;
    kC += kB;
    EXPECT_EQ(kC, kA + kB);
    EXPECT_NE(kC, kA);
    EXPECT_TRUE(NiPoint3(1.0f, 2.0f, 3.0f) != NiPoint3(1.0f, 2.0f, 3.5f));
}

TEST(MathPoint, DivisionMultipliesByTheReciprocal)
{
    // 3/7 and 3 * (1/7) differ in the last bit.
    const float fSeven = 7.0f;
    const float fInv = 1.0f / fSeven;
    // Guards the test itself: if both ways gave the same bits, the check below could not tell them
    // apart.
    ASSERT_NE(Bits(3.0f / fSeven), Bits(3.0f * fInv));
    const NiPoint3 kQ = NiPoint3(3.0f, 3.0f, 3.0f) / fSeven;
    EXPECT_SAME_BITS(kQ.x, 3.0f * fInv);
}

TEST(MathPoint, NormalizeAndUnitCross)
{
    NiPoint3 kV(3.0f, 0.0f, 4.0f);
    // The return value is the length before normalising.
    EXPECT_EQ(kV.Normalize(), 5.0f);
    ExpectNear(kV, NiPoint3(0.6f, 0.0f, 0.8f), 1e-7f);

    // A length of 1e-7 counts as zero: the vector is cleared and 0 is returned, so callers can
    // detect the case instead of receiving a direction made of noise.
    NiPoint3 kTiny(0.0f, 0.0f, 1e-7f);
    EXPECT_EQ(kTiny.Normalize(), 0.0f);
    EXPECT_EQ(kTiny, NiPoint3::ZERO);

    EXPECT_EQ(NiPoint3(2.0f, 0.0f, 0.0f).UnitCross(NiPoint3(0.0f, 3.0f, 0.0f)), NiPoint3::UNIT_Z);
    // Parallel vectors have a zero cross product and so no unit normal; the result is the zero
    // vector, not NaN.
    EXPECT_EQ(NiPoint3(1.0f, 2.0f, 3.0f).UnitCross(NiPoint3(2.0f, 4.0f, 6.0f)), NiPoint3::ZERO);

    EXPECT_EQ(NiPoint3(1.0f, 2.0f, 2.0f).Length(), 3.0f);
    EXPECT_EQ(NiPoint3(1.0f, 2.0f, 2.0f).SquaredLength(), 9.0f);
}

TEST(MathPoint, FastLengthUsesTheTableRoot)
{
    // 25 = 1.5625 * 16 fits in seven mantissa bits, so the table root is exactly 5.
    EXPECT_EQ(NiPoint3(3.0f, 4.0f, 0.0f).FastLength(), 5.0f);
    EXPECT_EQ(NiPoint3(0.0f, 0.0f, 0.0f).FastLength(), 0.0f);
    const NiPoint3 kP(1.0f, 1.3f, -0.7f);
    EXPECT_SAME_BITS(kP.FastLength(), FastSqrt(kP.SquaredLength()));
    EXPECT_NEAR(kP.FastLength(), kP.Length(), kP.Length() / 256);
}

TEST(MathPoint, NormalizeFastDividesByTheTableRoot)
{
    NiPoint3 kZero;
    kZero.NormalizeFast();
    EXPECT_EQ(kZero, NiPoint3::ZERO);

    NiPoint3 kV(3.0f, 0.0f, 4.0f);
    kV.NormalizeFast();
    const float fInv = 1.0f / FastSqrt(25.0f);
    ExpectSameBits(kV, NiPoint3(3.0f * fInv, 0.0f, 4.0f * fInv));
    ExpectNear(kV, NiPoint3(0.6f, 0.0f, 0.8f), 0.006f);

    NiPoint3 kW(0.3f, -1.7f, 2.2f);
    // The factor has to be computed before NormalizeFast overwrites kW.
    const float fWInv = 1.0f / FastSqrt(kW.Dot(kW));
    const NiPoint3 kExpected(0.3f * fWInv, -1.7f * fWInv, 2.2f * fWInv);
    kW.NormalizeFast();
    ExpectSameBits(kW, kExpected);
}

TEST(MathPoint, NormalizeArrayFastWalksTheStrideAndLeavesOtherBytes)
{
    // Interleaved records of 13 bytes: a vector and one tag byte, so most vectors are unaligned.
    const uint32_t uiStride = 13;
    const NiPoint3 akIn[4] = {
        {3.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 2.0f}, {-5.0f, 1.0f, 0.5f}};
    // The filler 0xEE marks the tag bytes, so a write past the twelve bytes of a vector shows up.
    std::vector<unsigned char> aucBuffer(uiStride * 4, 0xEE);
    for (uint32_t i = 0; i < 4; i++)
        std::memcpy(&aucBuffer[i * uiStride], &akIn[i], sizeof(NiPoint3));

    // The count is 3 of 4 records, so the last one must keep its input. The second is a zero
    // vector, which has to pass through the loop unchanged.
    NiPoint3::NormalizeArrayFast(reinterpret_cast<NiPoint3*>(aucBuffer.data()), 3, uiStride);

    for (uint32_t i = 0; i < 4; i++)
    {
        NiPoint3 kOut;
        // Records start at 0, 13, 26 and 39, so they are copied out and not read through a float
        // pointer, which needs alignment.
        std::memcpy(&kOut, &aucBuffer[i * uiStride], sizeof(kOut));
        NiPoint3 kExpected = akIn[i];
        if (i < 3)
            kExpected.NormalizeFast();
        ExpectSameBits(kOut, kExpected);
        EXPECT_EQ(aucBuffer[i * uiStride + 12], 0xEE);
    }
}

TEST(MathPoint, AddScaledAndBlendArrays)
{
    const NiPoint3 akSource[3] = {{1.0f, 2.0f, 3.0f}, {-1.0f, 0.5f, 0.0f}, {10.0f, 20.0f, 30.0f}};
    NiPoint3 akDest[3] = {{0.1f, 0.2f, 0.3f}, {1.0f, 1.0f, 1.0f}, {-2.0f, 0.0f, 2.0f}};
    const NiPoint3 akOriginal[3] = {akDest[0], akDest[1], akDest[2]};

    // Adds the scaled source to the destination: the last x becomes -2 + 0.3 * 10 = 1.
    NiPoint3::AddScaledArray(akDest, 0.3f, akSource, 3);
    for (int i = 0; i < 3; i++)
        ExpectSameBits(akDest[i], NiPoint3(akOriginal[i].x + 0.3f * akSource[i].x,
                                           akOriginal[i].y + 0.3f * akSource[i].y,
                                           akOriginal[i].z + 0.3f * akSource[i].z));

    NiPoint3 akBlend[3] = {akOriginal[0], akOriginal[1], akOriginal[2]};
    // The weight belongs to the destination and the rest, 1 - weight, to the source. A weight of 1
    // therefore leaves the destination as it was, and the next blend starts from the original
    // values.
    NiPoint3::BlendArray(akBlend, 1.0f, akSource, 3);
    for (int i = 0; i < 3; i++)
        ExpectSameBits(akBlend[i], akOriginal[i]);

    // The first x becomes 0.25 * 0.1 + 0.75 * 1 = 0.775.
    NiPoint3::BlendArray(akBlend, 0.25f, akSource, 3);
    for (int i = 0; i < 3; i++)
        ExpectSameBits(akBlend[i], NiPoint3(0.25f * akOriginal[i].x + 0.75f * akSource[i].x,
                                            0.25f * akOriginal[i].y + 0.75f * akSource[i].y,
                                            0.25f * akOriginal[i].z + 0.75f * akSource[i].z));
}

TEST(MathPoint, StreamBytesAndViewerLine)
{
    const NiPoint3 kP(1.0f, -2.5f, 1e-3f);
    uint8_t aucBytes[NiPoint3::STREAM_SIZE];
    kP.WriteToBytes(aucBytes);
    // Components are stored in x, y, z order, four bytes each, so y starts at offset 4.
    EXPECT_EQ(LoadFloatLE(aucBytes), 1.0f);
    EXPECT_EQ(LoadFloatLE(aucBytes + 4), -2.5f);
    NiPoint3 kRead;
    kRead.ReadFromBytes(aucBytes);
    EXPECT_EQ(kRead, kP);

    ViewerText pText(kP.FormatViewerString("m_kPos"));
    EXPECT_STREQ(pText.get(), "m_kPos = (1,-2.5,0.001)");
}

// ---- colours --------------------------------------------------------------------------------

TEST(MathColor, ClampOnlyCutsAboveOne)
{
    // There is no lower bound: the negative channel passes through.
    NiColor kC(1.5f, -0.5f, 0.5f);
    kC.Clamp();
    EXPECT_EQ(kC, NiColor(1.0f, -0.5f, 0.5f));
}

TEST(MathColor, ScaleDividesByTheLargestChannelAboveOne)
{
    NiColor kC(2.0f, 1.0f, 0.5f);
    kC.Scale();
    EXPECT_EQ(kC, NiColor(1.0f, 0.5f, 0.25f));

    // With no channel above 1 nothing changes; a dark colour is not brightened up to 1.
    NiColor kInRange(0.9f, 0.2f, 0.1f);
    kInRange.Scale();
    EXPECT_EQ(kInRange, NiColor(0.9f, 0.2f, 0.1f));

    // The divisor is the largest of the three colour channels, 4, so 0.5 becomes 0.125 and 1
    // becomes 0.25. Alpha has no part in choosing it.
    NiColorA kA(0.5f, 4.0f, 1.0f, 3.0f);
    kA.Scale();
    EXPECT_EQ(kA, NiColorA(0.125f, 1.0f, 0.25f, 1.0f)); // alpha clamped, not scaled
}

TEST(MathColor, ColorAEqualityComparesAllFour)
{
    const NiColorA kBase(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_TRUE(kBase == NiColorA(0.1f, 0.2f, 0.3f, 0.4f));
    // Each entry differs from kBase in a single channel, so a comparison that skipped one would be
    // caught.
    const NiColorA akOthers[] = {{0.0f, 0.2f, 0.3f, 0.4f},
                                 {0.1f, 0.0f, 0.3f, 0.4f},
                                 {0.1f, 0.2f, 0.0f, 0.4f},
                                 {0.1f, 0.2f, 0.3f, 0.0f}};
    for (const NiColorA& kOther : akOthers)
    {
        EXPECT_FALSE(kBase == kOther);
        EXPECT_TRUE(kBase != kOther);
    }
    // Addition does not clamp: the alpha sum stays at 2.
    EXPECT_EQ(NiColorA(0.25f, 0.5f, 0.0f, 1.0f) + NiColorA(0.25f, 0.0f, 1.0f, 1.0f),
              NiColorA(0.5f, 0.5f, 1.0f, 2.0f));
    EXPECT_EQ(NiColor(0.25f, 0.5f, 1.0f) * 2.0f, NiColor(0.5f, 1.0f, 2.0f));
}

TEST(MathColor, StreamBytesAndViewerLines)
{
    const NiColorA kA(0.25f, 0.5f, 0.75f, 1.0f);
    uint8_t aucBytes[NiColorA::STREAM_SIZE];
    kA.WriteToBytes(aucBytes);
    // Alpha is the fourth float and starts at offset 12.
    EXPECT_EQ(LoadFloatLE(aucBytes + 12), 1.0f);
    NiColorA kRead;
    kRead.ReadFromBytes(aucBytes);
    EXPECT_EQ(kRead, kA);

    ViewerText pA(kA.FormatViewerString("Color"));
    // Colours are printed with three fixed decimals, unlike points, whose 1 appears without any.
    EXPECT_STREQ(pA.get(), "Color = (0.250,0.500,0.750,1.000)");
    ViewerText pC(NiColor(1.0f, 0.0f, 0.5f).FormatViewerString("m_kAmbient"));
    EXPECT_STREQ(pC.get(), "m_kAmbient = (1.000,0.000,0.500)");
}
