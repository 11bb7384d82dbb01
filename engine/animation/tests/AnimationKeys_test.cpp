/*
 * Checks the key families of AnimationKeys against formulas worked out by hand or against the
 * engine's own quaternion operations. Tests build small tracks, fill the derived values, then
 * evaluate them with a search hint that the caller owns and that each call updates. The later
 * tests cover the hint itself, times outside the track, and editing that may replace the array.
 * Raw arrays are freed with the content and type they were made with, and literal strides such as
 * 8, 16 or 64 must match the key type.
 */
#include "AnimTestSupport.h"

#include "engine/animation/AnimationKeys.h"

#include <gtest/gtest.h>

#include <cmath>

using animtest::Track;
using AK = AnimationKeys;

namespace
{
// Makes sure the key families are registered before a test looks one up, whichever test runs
// first.
class AnimationKeysTest : public ::testing::Test
{
protected:
    void SetUp() override { animtest::EnsureAnimationClasses(); }
};

float Hermite(float u, float v0, float v1, float o, float i)
{
    // Cubic Hermite basis with the tangents per segment.
    const float u2 = u * u;
    const float u3 = u2 * u;
    return (2 * u3 - 3 * u2 + 1) * v0 + (u3 - 2 * u2 + u) * o + (-2 * u3 + 3 * u2) * v1 + (u3 - u2) * i;
}

// Compares component by component, so q and -q count as different although they describe the same
// rotation.
void ExpectQuatNear(const Quaternion& a, const Quaternion& b, float fTol = 1e-5f)
{
    EXPECT_NEAR(a.w, b.w, fTol);
    EXPECT_NEAR(a.x, b.x, fTol);
    EXPECT_NEAR(a.y, b.y, fTol);
    EXPECT_NEAR(a.z, b.z, fTol);
}

TEST_F(AnimationKeysTest, RowsHaveTheirKeySizesAndRegisterOnce)
{
    // The sizes follow from the fields: a linear float key is time and value, a Bezier one adds
    // two tangents, and a TCB one adds three parameters and two derived tangents, giving 2, 4 and
    // 7 floats.
    EXPECT_EQ(AK::GetKeySize(AK::FLOATKEY, AK::LINKEY), 8);
    EXPECT_EQ(AK::GetKeySize(AK::FLOATKEY, AK::BEZKEY), 16);
    EXPECT_EQ(AK::GetKeySize(AK::FLOATKEY, AK::TCBKEY), 28);
    // Time plus five vectors: value, two tangents and the precomputed coefficients A and B, so 4 +
    // 5 * 12 = 64.
    EXPECT_EQ(AK::GetKeySize(AK::POSKEY, AK::BEZKEY), 64);
    EXPECT_EQ(AK::GetKeySize(AK::POSKEY, AK::TCBKEY), 76);
    EXPECT_EQ(AK::GetKeySize(AK::ROTKEY, AK::BEZKEY), 36);
    EXPECT_EQ(AK::GetKeySize(AK::ROTKEY, AK::TCBKEY), 64);
    EXPECT_EQ(AK::GetKeySize(AK::COLORKEY, AK::STEPKEY), 20);
    EXPECT_EQ(AK::GetKeySize(AK::BOOLKEY, AK::STEPKEY), 8);
    // Empty rows.
    EXPECT_EQ(AK::GetKeySize(AK::COLORKEY, AK::BEZKEY), 0);
    EXPECT_EQ(AK::GetInterpolate(AK::BOOLKEY, AK::LINKEY), nullptr);
    EXPECT_EQ(AK::GetInsertKey(AK::FLOATKEY, AK::NOINTERP), nullptr);
    // A content number without a row gives size 0, just like an empty row.
    EXPECT_EQ(AK::GetKeySize(7, 0), 0);
    // A second registration of a row does nothing.
    EXPECT_FALSE(AK::RegisterTCBRotationKeys());
}

// ---- every family evaluates by its formula -------------------------------------------------

TEST_F(AnimationKeysTest, FloatFamiliesFollowTheirFormulas)
{
    uint32_t uiHint = 0;
    {
        Track k(AK::FLOATKEY, AK::LINKEY, 2);
        k.At<FloatKey>(0) = FloatKey{{0.0f}, 1.0f};
        k.At<FloatKey>(1) = FloatKey{{2.0f}, 5.0f};
        // Time 0.5 is a quarter of the way from 0 to 2, so the value is 1 + 0.25 * 4 = 2.
        EXPECT_FLOAT_EQ(AK::GenerateFloatValue(0.5f, k.m_pkKeys, AK::LINKEY, 2, uiHint, k.m_ucStride), 2.0f);
    }
    {
        Track k(AK::FLOATKEY, AK::STEPKEY, 2);
        k.At<FloatKey>(0) = FloatKey{{0.0f}, 1.0f};
        k.At<FloatKey>(1) = FloatKey{{2.0f}, 5.0f};
        uiHint = 0;
        EXPECT_EQ(AK::GenerateFloatValue(1.9f, k.m_pkKeys, AK::STEPKEY, 2, uiHint, k.m_ucStride), 1.0f);
        // Exactly at the later key's time the step has switched.
        EXPECT_EQ(AK::GenerateFloatValue(2.0f, k.m_pkKeys, AK::STEPKEY, 2, uiHint, k.m_ucStride), 5.0f);
    }
    {
        Track k(AK::FLOATKEY, AK::BEZKEY, 2);
        // The two numbers after the value are the incoming and the outgoing tangent. Only key 0's
        // outgoing 2 and key 1's incoming 4 shape the segment.
        k.At<BezierFloatKey>(0) = BezierFloatKey{{{0.0f}, 1.0f}, 0.0f, 2.0f};
        k.At<BezierFloatKey>(1) = BezierFloatKey{{{1.0f}, 3.0f}, 4.0f, 0.0f};
        k.Fill();
        // The segment runs from 0 to 1, so the time can be passed to Hermite directly as its
        // parameter.
        for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f})
        {
            uiHint = 0;
            EXPECT_NEAR(AK::GenerateFloatValue(t, k.m_pkKeys, AK::BEZKEY, 2, uiHint, k.m_ucStride),
                        Hermite(t, 1.0f, 3.0f, 2.0f, 4.0f), 1e-5f)
                << t;
        }
    }
    {
        // Plain TCB (all parameters 0) over 0, 1, 0: the first key's tangents continue the
        // mirrored neighbour, the peak's are flat.
        Track k(AK::FLOATKEY, AK::TCBKEY, 3);
        // The zeros are the three TCB parameters and the two tangents that Fill computes.
        for (uint32_t i = 0; i < 3; ++i)
            k.At<TCBFloatKey>(i) = TCBFloatKey{{{static_cast<float>(i)}, i == 1 ? 1.0f : 0.0f}, 0, 0, 0, 0, 0};
        k.Fill();
        EXPECT_FLOAT_EQ(k.At<TCBFloatKey>(0).m_fDD, 1.0f);
        // The peak has a rise of 1 before it and a fall of 1 after it, and their average is 0.
        EXPECT_FLOAT_EQ(k.At<TCBFloatKey>(1).m_fDS, 0.0f);
        uiHint = 0;
        // The segment takes the outgoing DD of key 0 and the incoming DS of key 1: 0.5 * 1 + 0.125
        // * 1 = 0.625.
        EXPECT_NEAR(AK::GenerateFloatValue(0.5f, k.m_pkKeys, AK::TCBKEY, 3, uiHint, k.m_ucStride),
                    Hermite(0.5f, 0.0f, 1.0f, 1.0f, 0.0f), 1e-6f);
    }
}

TEST_F(AnimationKeysTest, TCBTangentsWeighUnevenIntervals)
{
    // Keys at 0, 1, 3 with values 0, 1, 3: the middle key's tangents are scaled by
    // 2a/(a+b) and 2b/(a+b) with a = 1, b = 2.
    Track k(AK::FLOATKEY, AK::TCBKEY, 3);
    // Values equal times, so the keys lie on a straight line. The weighted tangents come out as 1
    // for the segment of length 1 and 2 for the one of length 2, which is the same slope on both
    // sides.
    const float afTime[3] = {0.0f, 1.0f, 3.0f};
    const float afValue[3] = {0.0f, 1.0f, 3.0f};
    for (uint32_t i = 0; i < 3; ++i)
        k.At<TCBFloatKey>(i) = TCBFloatKey{{{afTime[i]}, afValue[i]}, 0, 0, 0, 0, 0};
    k.Fill();
    // D1 = 1, D2 = 2: DS = DD = 1.5 before weighting.
    EXPECT_FLOAT_EQ(k.At<TCBFloatKey>(1).m_fDS, 1.5f * 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(k.At<TCBFloatKey>(1).m_fDD, 1.5f * 4.0f / 3.0f);
}

TEST_F(AnimationKeysTest, PositionFamiliesFollowTheirFormulas)
{
    uint32_t uiHint = 0;
    {
        AnimationKey* pk = animtest::MakePositionKeys(AK::LINKEY, {{0.0f, NiPoint3(0, 0, 0)}, {4.0f, NiPoint3(4, 8, -4)}});
        // Parameter 1/4 along the way to (4, 8, -4). The hint is still 0 from its declaration;
        // later blocks reset it because they search a different array.
        const NiPoint3 k = AK::GeneratePositionValue(1.0f, pk, AK::LINKEY, 2, uiHint, 16);
        EXPECT_EQ(k, NiPoint3(1, 2, -1));
        AK::DeleteKeys(AK::POSKEY, AK::LINKEY, pk);
    }
    {
        Track k(AK::POSKEY, AK::BEZKEY, 2);
        auto& k0 = k.At<BezierPositionKey>(0);
        auto& k1 = k.At<BezierPositionKey>(1);
        k0.m_fTime = 0.0f;
        k0.m_kValue = NiPoint3(0, 0, 0);
        k0.m_kOutTan = NiPoint3(3, 0, 0);
        k1.m_fTime = 1.0f;
        k1.m_kValue = NiPoint3(1, 2, 0);
        k1.m_kInTan = NiPoint3(0, 3, 0);
        // Must come after the tangents are set, because A and B are computed from them. The
        // segment's coefficients are stored in its earlier key.
        k.Fill();
        // A = 3d - 2O - I, B = O + I - 2d.
        EXPECT_EQ(k0.m_kA, NiPoint3(3 - 6, 6 - 3, 0));
        // With d = (1,2,0), O = (3,0,0) and I = (0,3,0), A is (-3,3,0) and B is (1,-1,0). The x
        // curve is then 3u - 3u^2 + u^3, which reaches 1 at u = 1 as it should.
        EXPECT_EQ(k0.m_kB, NiPoint3(3 - 2, 3 - 4, 0));
        for (float t : {0.3f, 0.7f})
        {
            uiHint = 0;
            const NiPoint3 kValue = AK::GeneratePositionValue(t, k.m_pkKeys, AK::BEZKEY, 2, uiHint, k.m_ucStride);
            EXPECT_NEAR(kValue.x, Hermite(t, 0, 1, 3, 0), 1e-5f);
            EXPECT_NEAR(kValue.y, Hermite(t, 0, 2, 0, 3), 1e-5f);
        }
        NiPoint3 kD1, kD2;
        // The derivative functions take the two keys of the segment and a parameter from 0 to 1,
        // not a time, and write the result through the last pointer.
        AK::GetFirstDerivative(AK::POSKEY, AK::BEZKEY)(0.0f, &k0, &k1, &kD1);
        AK::GetSecondDerivative(AK::POSKEY, AK::BEZKEY)(0.5f, &k0, &k1, &kD2);
        EXPECT_EQ(kD1, NiPoint3(3, 0, 0));
        // The second derivative of the cubic is 2A + 6Bu, which at u = 0.5 is 2A + 3B.
        EXPECT_EQ(kD2, k0.m_kA * 2.0f + k0.m_kB * 3.0f);
    }
    {
        Track k(AK::POSKEY, AK::STEPKEY, 2);
        k.At<PositionKey>(0) = PositionKey{{0.0f}, NiPoint3(1, 1, 1)};
        k.At<PositionKey>(1) = PositionKey{{1.0f}, NiPoint3(2, 2, 2)};
        uiHint = 0;
        EXPECT_EQ(AK::GeneratePositionValue(0.99f, k.m_pkKeys, AK::STEPKEY, 2, uiHint, 16), NiPoint3(1, 1, 1));
        // The step row's first derivative points from the later key back to the earlier one.
        NiPoint3 kD1;
        AK::GetFirstDerivative(AK::POSKEY, AK::STEPKEY)(0.5f, k.m_pkKeys, &k.At<PositionKey>(1), &kD1);
        EXPECT_EQ(kD1, NiPoint3(-1, -1, -1));
    }
}

TEST_F(AnimationKeysTest, RotationFamiliesUseTheApproximateQuaternionOperations)
{
    const Quaternion q0 = animtest::RotationZ(0.0f);
    const Quaternion q1 = animtest::RotationZ(1.2f);
    const Quaternion q2 = animtest::RotationZ(0.4f);
    uint32_t uiHint = 0;
    {
        AnimationKey* pk = animtest::MakeRotationKeysZ(AK::LINKEY, {{0.0f, 0.0f}, {1.0f, 1.2f}});
        // Bit for bit the engine's approximate slerp.
        EXPECT_EQ(AK::GenerateRotationValue(0.3f, pk, AK::LINKEY, 2, uiHint, 20), Quaternion::Slerp(0.3f, q0, q1));
        AK::DeleteKeys(AK::ROTKEY, AK::LINKEY, pk);
    }
    {
        AnimationKey* pk = animtest::MakeRotationKeysZ(AK::BEZKEY, {{0.0f, 0.0f}, {1.0f, 1.2f}, {2.0f, 0.4f}});
        const Quaternion kS1 = Quaternion::Intermediate(q0, q1, q2);
        // The first key has no predecessor, so it stands in as its own neighbour.
        const Quaternion kS0 = Quaternion::Intermediate(q0, q0, q1);
        EXPECT_EQ(static_cast<BezierRotationKey*>(AK::GetKeyAt(pk, 1, 36))->m_kIntermediate, kS1);
        uiHint = 0;
        // Squad gets the two key values on the outside and the two intermediates between them.
        // Exact equality is expected because the engine should run these same operations.
        EXPECT_EQ(AK::GenerateRotationValue(0.6f, pk, AK::BEZKEY, 3, uiHint, 36),
                  Quaternion::Squad(0.6f, q0, kS0, kS1, q1));
        AK::DeleteKeys(AK::ROTKEY, AK::BEZKEY, pk);
    }
    {
        Track k(AK::ROTKEY, AK::TCBKEY, 3);
        const Quaternion aq[3] = {q0, q1, q2};
        for (uint32_t i = 0; i < 3; ++i)
        {
            k.At<TCBRotationKey>(i).m_fTime = static_cast<float>(i);
            k.At<TCBRotationKey>(i).m_kValue = aq[i];
        }
        k.Fill();
        // Zero angular velocity at the ends: the first key's outgoing control and the last
        // key's incoming control are built from one side only.
        const Quaternion kL2 = (q0.UnitInverse() * q1).Log();
        // Half the first turn, taken backwards: q0 is the identity and q1 a turn of 1.2, so this
        // control is a turn of about -0.6 about z.
        const Quaternion kA0 = q0 * ((kL2 * -1.0f) * 0.5f).Exp();
        ExpectQuatNear(k.At<TCBRotationKey>(0).m_kA, kA0);
        uiHint = 0;
        // Time 1.5 falls in the second segment at parameter 0.5. Its controls are the outgoing A
        // of key 1 and the incoming B of key 2.
        EXPECT_EQ(AK::GenerateRotationValue(1.5f, k.m_pkKeys, AK::TCBKEY, 3, uiHint, k.m_ucStride),
                  Quaternion::Squad(0.5f, q1, k.At<TCBRotationKey>(1).m_kA, k.At<TCBRotationKey>(2).m_kB, q2));
    }
    {
        AnimationKey* pk = animtest::MakeRotationKeysZ(AK::STEPKEY, {{0.0f, 0.0f}, {1.0f, 1.2f}});
        uiHint = 0;
        // Zero tolerance, since a step must return the stored key untouched until the next key's
        // time.
        ExpectQuatNear(AK::GenerateRotationValue(0.5f, pk, AK::STEPKEY, 2, uiHint, 20), q0, 0.0f);
        AK::DeleteKeys(AK::ROTKEY, AK::STEPKEY, pk);
    }
}

TEST_F(AnimationKeysTest, ColorAndBoolFamilies)
{
    uint32_t uiHint = 0;
    Track c(AK::COLORKEY, AK::LINKEY, 2);
    c.At<ColorKey>(0) = ColorKey{{0.0f}, NiColorA(0, 0, 0, 1)};
    c.At<ColorKey>(1) = ColorKey{{1.0f}, NiColorA(1, 0.5f, 0, 1)};
    // Each channel is blended on its own, alpha included; it stays 1 because both keys hold 1.
    EXPECT_EQ(AK::GenerateColorValue(0.5f, c.m_pkKeys, AK::LINKEY, 2, uiHint, 20), NiColorA(0.5f, 0.25f, 0, 1));

    Track b(AK::BOOLKEY, AK::STEPKEY, 2);
    b.At<BoolKey>(0) = BoolKey{{0.0f}, 0};
    b.At<BoolKey>(1) = BoolKey{{1.0f}, 1};
    uiHint = 0;
    EXPECT_FALSE(AK::GenerateBoolValue(0.5f, b.m_pkKeys, AK::STEPKEY, 2, uiHint, 8));
    // The switch happens exactly at the later key's time, as in the float step family.
    EXPECT_TRUE(AK::GenerateBoolValue(1.0f, b.m_pkKeys, AK::STEPKEY, 2, uiHint, 8));
}

TEST_F(AnimationKeysTest, EulerRotationWithOnlyZKeysTurnsAboutZ)
{
    // An Euler track is a single key that holds up to three float tracks, so the count passed to
    // the evaluation is 1 however many keys an axis has.
    Track k(AK::ROTKEY, AK::EULERKEY, 1);
    EulerRotationKey& kEuler = k.At<EulerRotationKey>(0);
    // Each axis is given as array, count and type. The x and y axes are empty and must add no
    // rotation, and the test does not free the z array itself once it is handed to the key.
    kEuler.SetAxes(nullptr, 0, 0, nullptr, 0, 0,
                   static_cast<FloatKey*>(animtest::MakeFloatKeys(AK::LINKEY, {{0.0f, 0.0f}, {1.0f, 1.0f}})), 2,
                   AK::LINKEY);
    uint32_t uiHint = 0;
    const Quaternion kValue = AK::GenerateRotationValue(0.5f, k.m_pkKeys, AK::EULERKEY, 1, uiHint, k.m_ucStride);
    ExpectQuatNear(kValue, animtest::RotationZ(0.5f), 1e-6f);
    // Every axis keeps its own search position; for z it stays on segment 0.
    EXPECT_EQ(kEuler.LastIndex(2), 0u);
}

// ---- the hinted search -----------------------------------------------------------------------

TEST_F(AnimationKeysTest, HintMovesForwardAndRestartsOnASmallerTime)
{
    AnimationKey* pk = animtest::MakeFloatKeys(AK::LINKEY, {{0.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 20.0f}, {3.0f, 30.0f}});
    uint32_t uiHint = 0;
    EXPECT_FLOAT_EQ(AK::GenerateFloatValue(2.5f, pk, AK::LINKEY, 4, uiHint, 8), 25.0f);
    // The hint is the index of the segment's earlier key: 2.5 lies between keys 2 and 3.
    EXPECT_EQ(uiHint, 2u);
    // Exactly at a key: the segment ending there, parameter 1.
    EXPECT_FLOAT_EQ(AK::GenerateFloatValue(3.0f, pk, AK::LINKEY, 4, uiHint, 8), 30.0f);
    EXPECT_EQ(uiHint, 2u);
    // A smaller time restarts at key 0 and still finds its segment.
    EXPECT_FLOAT_EQ(AK::GenerateFloatValue(0.5f, pk, AK::LINKEY, 4, uiHint, 8), 5.0f);
    EXPECT_EQ(uiHint, 0u);
    // Before the first key the first segment extrapolates; the sampler clamps.
    EXPECT_FLOAT_EQ(AK::GenerateFloatValue(-1.0f, pk, AK::LINKEY, 4, uiHint, 8), -10.0f);
    EXPECT_FLOAT_EQ(AK::SampleFloatKeys(-1.0f, pk, AK::LINKEY, 4, 8), 0.0f);
    // A hint left over from a longer array is not trusted.
    uiHint = 77;
    // Index 77 lies outside the four keys, so the search has to start over before it reads
    // anything.
    EXPECT_FLOAT_EQ(AK::GenerateFloatValue(1.5f, pk, AK::LINKEY, 4, uiHint, 8), 15.0f);
    AK::DeleteKeys(AK::FLOATKEY, AK::LINKEY, pk);
}

TEST_F(AnimationKeysTest, TimesPastTheLastKeyGiveTheLastValueWithoutReadingBeyondTheArray)
{
    // ASan checks the reads: the array holds exactly three keys.
    AnimationKey* pk = animtest::MakeFloatKeys(AK::BEZKEY, {{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 4.0f}});
    uint32_t uiHint = 0;
    EXPECT_FLOAT_EQ(AK::GenerateFloatValue(5.0f, pk, AK::BEZKEY, 3, uiHint, 16), 4.0f);
    // The next call starts its search from this hint, so it has to stay an index inside the array.
    EXPECT_LT(uiHint, 3u);
    EXPECT_FLOAT_EQ(AK::GenerateFloatValue(6.0f, pk, AK::BEZKEY, 3, uiHint, 16), 4.0f);
    // Comparisons with NaN are false, so a search loop that relies on them could run on or pick no
    // segment. The expected result is the last value.
    EXPECT_FLOAT_EQ(AK::GenerateFloatValue(std::nanf(""), pk, AK::BEZKEY, 3, uiHint, 16), 4.0f);
    AK::DeleteKeys(AK::FLOATKEY, AK::BEZKEY, pk);

    AnimationKey* pkRot = animtest::MakeRotationKeysZ(AK::TCBKEY, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    uiHint = 0;
    ExpectQuatNear(AK::GenerateRotationValue(9.0f, pkRot, AK::TCBKEY, 2, uiHint, 64), animtest::RotationZ(1.0f));
    AK::DeleteKeys(AK::ROTKEY, AK::TCBKEY, pkRot);
}

TEST_F(AnimationKeysTest, OneKeyTracksGiveTheirValueAtEveryTime)
{
    AnimationKey* pk = animtest::MakePositionKeys(AK::BEZKEY, {{1.0f, NiPoint3(1, 2, 3)}});
    uint32_t uiHint = 0;
    // A single key has no segment to interpolate, so the same value is expected before, at and
    // after its time.
    for (float t : {-5.0f, 1.0f, 7.0f})
        EXPECT_EQ(AK::GeneratePositionValue(t, pk, AK::BEZKEY, 1, uiHint, 64), NiPoint3(1, 2, 3));
    AK::DeleteKeys(AK::POSKEY, AK::BEZKEY, pk);
    // Empty tracks sample the defaults.
    EXPECT_EQ(AK::SampleRotationKeys(0.0f, nullptr, AK::LINKEY, 0, 20), Quaternion(1, 0, 0, 0));
    EXPECT_EQ(AK::SampleColorKeys(0.0f, nullptr, AK::LINKEY, 0, 20), NiColorA(0, 0, 0, 1));
}

// q and -q are the same rotation, but blending between their raw components would leave it on the
// way. Filling flips a key whose sign is opposite to its predecessor's.
TEST_F(AnimationKeysTest, HemisphereStepTakesTheShortWay)
{
    Track k(AK::ROTKEY, AK::LINKEY, 3);
    const Quaternion q = animtest::RotationZ(0.5f);
    k.At<RotationKey>(0).m_kValue = q;
    k.At<RotationKey>(1).m_kValue = -q;
    k.At<RotationKey>(2).m_kValue = q;
    for (uint32_t i = 0; i < 3; ++i)
        k.At<RotationKey>(i).m_fTime = static_cast<float>(i);
    k.Fill();
    // Key 2 keeps its sign only if it is compared with key 1 after that key was flipped. Against
    // the old -q it would have been flipped too.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(k.At<RotationKey>(i).m_kValue, q) << i;
}

// ---- editing -----------------------------------------------------------------------------------

TEST_F(AnimationKeysTest, InsertingIntoBezierTracksKeepsTheCurve)
{
    // One insertion per content type: 0.7 splits the first segment of the float track and 1.3 the
    // second segment of the position track.
    struct Case
    {
        uint32_t uiContent;
        float fInsert;
    };
    for (const Case& kCase : {Case{AK::FLOATKEY, 0.7f}, Case{AK::POSKEY, 1.3f}})
    {
        AnimationKey* pkKeys = nullptr;
        uint32_t uiCount = 3;
        const uint8_t ucStride = AK::GetKeySize(kCase.uiContent, AK::BEZKEY);
        if (kCase.uiContent == AK::FLOATKEY)
        {
            pkKeys = animtest::MakeFloatKeys(AK::BEZKEY, {{0.0f, 0.0f}, {1.0f, 2.0f}, {2.0f, 1.0f}});
            for (uint32_t i = 0; i < 3; ++i)
            {
                auto* pk = static_cast<BezierFloatKey*>(AK::GetKeyAt(pkKeys, i, ucStride));
                // Uneven, mostly non-zero tangents make the curve bend, so an insertion that fails
                // to rescale tangents for the shorter segments shows up as a difference.
                pk->m_fInTan = 1.0f + i;
                pk->m_fOutTan = 2.0f - i;
            }
        }
        else
        {
            pkKeys = animtest::MakePositionKeys(AK::BEZKEY, {{0.0f, NiPoint3(0, 0, 0)}, {1.0f, NiPoint3(2, 1, 0)},
                                                             {2.0f, NiPoint3(1, 3, 1)}});
            for (uint32_t i = 0; i < 3; ++i)
            {
                auto* pk = static_cast<BezierPositionKey*>(AK::GetKeyAt(pkKeys, i, ucStride));
                pk->m_kInTan = NiPoint3(1.0f + i, 0.5f, -1.0f);
                pk->m_kOutTan = NiPoint3(2.0f - i, 1.0f, 0.0f);
            }
        }
        // The Make functions filled the array before these tangents were written, so it has to be
        // filled again.
        AK::GetFillDerivedValues(kCase.uiContent, AK::BEZKEY)(pkKeys, uiCount, ucStride);

        std::vector<NiPoint3> kBefore;
        // The step 0.125 is exact in binary, so this loop and the one after the insertion visit
        // the same 17 times, 2.0 included, and index i pairs them up.
        for (float t = 0.0f; t <= 2.0f; t += 0.125f)
        {
            if (kCase.uiContent == AK::FLOATKEY)
                kBefore.push_back(NiPoint3(AK::SampleFloatKeys(t, pkKeys, AK::BEZKEY, uiCount, ucStride), 0, 0));
            else
                kBefore.push_back(AK::SamplePositionKeys(t, pkKeys, AK::BEZKEY, uiCount, ucStride));
        }
        // Array pointer and count are passed by reference and can both change, so pointers to keys
        // taken earlier must not be used after this. The stride stays the same.
        ASSERT_TRUE(AK::GetInsertKey(kCase.uiContent, AK::BEZKEY)(kCase.fInsert, pkKeys, uiCount));
        EXPECT_EQ(uiCount, 4u);
        size_t i = 0;
        for (float t = 0.0f; t <= 2.0f; t += 0.125f, ++i)
        {
            NiPoint3 kAfter;
            if (kCase.uiContent == AK::FLOATKEY)
                kAfter = NiPoint3(AK::SampleFloatKeys(t, pkKeys, AK::BEZKEY, uiCount, ucStride), 0, 0);
            else
                kAfter = AK::SamplePositionKeys(t, pkKeys, AK::BEZKEY, uiCount, ucStride);
            EXPECT_NEAR(kAfter.x, kBefore[i].x, 1e-5f) << kCase.uiContent << " at " << t;
            EXPECT_NEAR(kAfter.y, kBefore[i].y, 1e-5f) << kCase.uiContent << " at " << t;
            EXPECT_NEAR(kAfter.z, kBefore[i].z, 1e-5f) << kCase.uiContent << " at " << t;
        }
        // A key at an existing time is refused and nothing changes.
        AnimationKey* pkSame = pkKeys;
        // Time 1.0 already has a key in both tracks.
        EXPECT_FALSE(AK::GetInsertKey(kCase.uiContent, AK::BEZKEY)(1.0f, pkKeys, uiCount));
        EXPECT_EQ(pkKeys, pkSame);
        EXPECT_EQ(uiCount, 4u);
        AK::DeleteKeys(kCase.uiContent, AK::BEZKEY, pkKeys);
    }
}

// A null array with count 0 is a valid start for insertion. The new key gets the requested time,
// the identity rotation and zero parameters.
TEST_F(AnimationKeysTest, InsertingIntoAnEmptyTrackMakesOneDefaultKey)
{
    AnimationKey* pkKeys = nullptr;
    uint32_t uiCount = 0;
    ASSERT_TRUE(AK::GetInsertKey(AK::ROTKEY, AK::TCBKEY)(0.5f, pkKeys, uiCount));
    ASSERT_EQ(uiCount, 1u);
    const TCBRotationKey* pk = static_cast<TCBRotationKey*>(pkKeys);
    EXPECT_EQ(pk->m_fTime, 0.5f);
    EXPECT_EQ(pk->m_kValue, Quaternion(1, 0, 0, 0));
    EXPECT_EQ(pk->m_fTension, 0.0f);
    AK::DeleteKeys(AK::ROTKEY, AK::TCBKEY, pkKeys);
}

TEST_F(AnimationKeysTest, CopyKeyRangeCutsAndShiftsTheRange)
{
    AnimationKey* pk = animtest::MakeFloatKeys(AK::LINKEY, {{1, 10}, {2, 20}, {2.5f, 25}, {3, 30}, {4, 40}});
    AnimationKey* pkCut = nullptr;
    uint32_t uiCut = 0;
    AK::CopyKeyRange(AK::FLOATKEY, AK::LINKEY, pk, 5, 2.0f, 3.0f, pkCut, uiCut);
    ASSERT_EQ(uiCut, 3u);
    const float afTimes[3] = {0.0f, 0.5f, 1.0f};
    const float afValues[3] = {20, 25, 30};
    for (uint32_t i = 0; i < 3; ++i)
    {
        const FloatKey* pkKey = static_cast<FloatKey*>(AK::GetKeyAt(pkCut, i, 8));
        EXPECT_EQ(pkKey->m_fTime, afTimes[i]);
        EXPECT_EQ(pkKey->m_fValue, afValues[i]);
    }
    AK::DeleteKeys(AK::FLOATKEY, AK::LINKEY, pkCut);
    // A range between keys gives nothing.
    AK::CopyKeyRange(AK::FLOATKEY, AK::LINKEY, pk, 5, 3.2f, 3.8f, pkCut, uiCut);
    EXPECT_EQ(pkCut, nullptr);
    EXPECT_EQ(uiCut, 0u);
    AK::DeleteKeys(AK::FLOATKEY, AK::LINKEY, pk);
}

TEST_F(AnimationKeysTest, EnsureKeysAtAddsTheEndsOnlyWhenNeeded)
{
    AnimationKey* pk = animtest::MakeFloatKeys(AK::LINKEY, {{0.0f, 3.0f}});
    uint32_t uiCount = 1;
    // A lone key at the start already holds its value for the whole range, so no key is added at
    // 2.
    AK::EnsureKeysAt(AK::FLOATKEY, AK::LINKEY, pk, uiCount, 0.0f, 2.0f);
    EXPECT_EQ(uiCount, 1u);
    // Now the start lies before the only key, and both ends are added: times -1, 0 and 2, with the
    // new last key taking the value 3.
    AK::EnsureKeysAt(AK::FLOATKEY, AK::LINKEY, pk, uiCount, -1.0f, 2.0f);
    ASSERT_EQ(uiCount, 3u);
    EXPECT_EQ(pk->m_fTime, -1.0f);
    EXPECT_EQ(static_cast<FloatKey*>(AK::GetKeyAt(pk, 2, 8))->m_fTime, 2.0f);
    EXPECT_EQ(static_cast<FloatKey*>(AK::GetKeyAt(pk, 2, 8))->m_fValue, 3.0f);
    AK::DeleteKeys(AK::FLOATKEY, AK::LINKEY, pk);

    // Euler tracks apply it to each axis with keys.
    Track k(AK::ROTKEY, AK::EULERKEY, 1);
    // The x track covers 0.5 to 1, so the range 0 to 2 adds a key on each side and makes 4. The
    // empty y track stays empty instead of gaining default keys.
    k.At<EulerRotationKey>(0).SetAxes(
        static_cast<FloatKey*>(animtest::MakeFloatKeys(AK::LINKEY, {{0.5f, 1.0f}, {1.0f, 2.0f}})), 2, AK::LINKEY,
        nullptr, 0, 0, nullptr, 0, 0);
    uint32_t uiEulerCount = 1;
    AK::EnsureKeysAt(AK::ROTKEY, AK::EULERKEY, k.m_pkKeys, uiEulerCount, 0.0f, 2.0f);
    EXPECT_EQ(k.At<EulerRotationKey>(0).GetNumKeys(0), 4u);
    EXPECT_EQ(k.At<EulerRotationKey>(0).GetNumKeys(1), 0u);
}

TEST_F(AnimationKeysTest, CurvatureAndCurveFrame)
{
    AnimationKey* pkLine = animtest::MakePositionKeys(AK::LINKEY, {{0, NiPoint3(0, 0, 0)}, {1, NiPoint3(3, 4, 0)}});
    EXPECT_EQ(AK::GetMaxCurvature(AK::POSKEY, AK::LINKEY)(pkLine, 2), 0.0f);
    NiPoint3 kT, kN, kB;
    // Starts away from 0 so that the check below proves the function wrote the curvature.
    float fC = 7.0f;
    AK::CurveFrame(0.5f, pkLine, AK::GetKeyAt(pkLine, 1, 16), AK::LINKEY, kT, kN, kB, fC);
    EXPECT_EQ(fC, 0.0f);
    // The direction (3,4,0) has length 5, so T is (0.6, 0.8, 0), N is (0.8, -0.6, 0) and the z of
    // their cross product is -0.36 - 0.64 = -1.
    EXPECT_NEAR(kT.x, 0.6f, 1e-6f);
    EXPECT_NEAR(kN.x, 0.8f, 1e-6f); // (T.y, -T.x, 0)
    EXPECT_NEAR(kN.y, -0.6f, 1e-6f);
    EXPECT_NEAR(kB.z, kT.x * kN.y - kT.y * kN.x, 1e-6f);
    AK::DeleteKeys(AK::POSKEY, AK::LINKEY, pkLine);

    AnimationKey* pkUp = animtest::MakePositionKeys(AK::LINKEY, {{0, NiPoint3(0, 0, 0)}, {1, NiPoint3(0, 0, 2)}});
    AK::CurveFrame(0.5f, pkUp, AK::GetKeyAt(pkUp, 1, 16), AK::LINKEY, kT, kN, kB, fC);
    // For a line along z the formula used above would give a zero vector, so a second one supplies
    // the normal: T = (0,0,1) gives (0,-1,0).
    EXPECT_EQ(kN, NiPoint3(0, -1, 0)); // (0, -T.z, T.y)
    AK::DeleteKeys(AK::POSKEY, AK::LINKEY, pkUp);

    AnimationKey* pkOne = animtest::MakePositionKeys(AK::BEZKEY, {{0, NiPoint3(1, 1, 1)}});
    // One key forms no segment, so there is nothing to bend and the result is 0.
    EXPECT_EQ(AK::GetMaxCurvature(AK::POSKEY, AK::BEZKEY)(pkOne, 1), 0.0f);
    AK::DeleteKeys(AK::POSKEY, AK::BEZKEY, pkOne);

    // A quarter circle made of a Bezier segment bends.
    AnimationKey* pkArc = animtest::MakePositionKeys(AK::BEZKEY, {{0, NiPoint3(1, 0, 0)}, {1, NiPoint3(0, 1, 0)}});
    // The tangents leave along +y and arrive along -x, as on a unit circle, whose curvature is 1.
    // The curve only comes close to that circle, so the check below asks for more than 0.5.
    static_cast<BezierPositionKey*>(pkArc)->m_kOutTan = NiPoint3(0, 1.6f, 0);
    static_cast<BezierPositionKey*>(AK::GetKeyAt(pkArc, 1, 64))->m_kInTan = NiPoint3(-1.6f, 0, 0);
    // The curvature and frame depend on the coefficients derived from the tangents, which were
    // changed after the array was made.
    AK::GetFillDerivedValues(AK::POSKEY, AK::BEZKEY)(pkArc, 2, 64);
    EXPECT_GT(AK::GetMaxCurvature(AK::POSKEY, AK::BEZKEY)(pkArc, 2), 0.5f);
    // The frame is taken inside one segment, given by its two keys, at a parameter from 0 to 1.
    AK::CurveFrame(0.5f, pkArc, AK::GetKeyAt(pkArc, 1, 64), AK::BEZKEY, kT, kN, kB, fC);
    EXPECT_GT(fC, 0.0f);
    EXPECT_NEAR(kN.Length(), 1.0f, 1e-5f);
    AK::DeleteKeys(AK::POSKEY, AK::BEZKEY, pkArc);
}

} // namespace
