// B-spline curves: the cubic basis and its cache, full and compact control points, the float
// and transform members, posed channels, repeated times, clones and damaged handles.
#include "AnimTestSupport.h"
#include "ControllerTestSupport.h"

#include "engine/animation/BSplineBasis.h"
#include "engine/animation/NiBSplineColorInterpolator.h"
#include "engine/animation/NiBSplineCompFloatInterpolator.h"
#include "engine/animation/NiBSplineCompTransformInterpolator.h"
#include "engine/animation/NiBSplineFloatInterpolator.h"
#include "engine/animation/NiBSplinePoint3Interpolator.h"
#include "engine/animation/NiBSplineTransformInterpolator.h"
#include "engine/main/CloningProcess.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// SetUp runs before each test of the fixture, so the registration it calls has to tolerate being
// repeated.
class BSplineTest : public ::testing::Test
{
protected:
    void SetUp() override { animtest::EnsureAnimationClasses(); }
};

// The check does not stop the test: when the update fails and writes nothing, the caller gets -1,
// which matches none of the expected values here.
float Evaluate(NiInterpolator* pk, float fTime)
{
    float fValue = -1.0f;
    EXPECT_TRUE(pk->UpdateFloat(fTime, nullptr, fValue));
    return fValue;
}

TEST_F(BSplineTest, TheBasisMatchesTheCubicBSplineAndCachesItsLastTime)
{
    // One expected result: n control points, a normalised time t, the first of the four control
    // points in play and their weights.
    struct Case
    {
        uint32_t n;
        float t;
        int32_t iMin;
        float afWeights[4];
    };
    // A curve of n points has n - 3 spans, and t times that count picks one. For n 7 and t 0.325,
    // 4 * 0.325 = 1.3 gives span 1 at local 0.3, with last weight 0.3 cubed / 6 = 0.0045. At t 1
    // the product is 4, one span too far, so the expected span is 3 with the whole weight on its
    // last point.
    const Case kCases[] = {
        {4, 0.5f, 0, {0.125f, 0.375f, 0.375f, 0.125f}},
        {7, 0.5f, 2, {1.0f / 6, 2.0f / 3, 1.0f / 6, 0.0f}},
        {7, 0.0f, 0, {1, 0, 0, 0}},
        {7, 1.0f, 3, {0, 0, 0, 1}},
        {5, 0.25f, 0, {0.125f, 0.59375f, 0.25f, 0.03125f}},
        {7, 0.325f, 1, {0.08575f, 0.56158333f, 0.34816667f, 0.0045f}},
    };
    for (const Case& kCase : kCases)
    {
        SCOPED_TRACE(testing::Message() << "n " << kCase.n << " t " << kCase.t);
        BSplineBasis kBasis(kCase.n);
        int32_t iMin = -1;
        int32_t iMax = -1;
        const float* pfWeights = kBasis.Compute(kCase.t, iMin, iMax);
        EXPECT_EQ(iMin, kCase.iMin);
        // A cubic span is always fed by four neighbouring points, so the last index follows from
        // the first.
        EXPECT_EQ(iMax, kCase.iMin + 3);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(pfWeights[i], kCase.afWeights[i], 1e-6f) << i;
    }
    // Any time: the weights sum to 1; a time just below 1 stays inside the control points.
    for (uint32_t n : {4u, 5u, 6u, 9u, 1000u})
    {
        BSplineBasis kBasis(n);
        // 0.99999994 is the largest float below 1. It must still fall in the last span, or iMax
        // would go past n - 1.
        for (float t : {0.1f, 0.37f, 0.5f, 0.81f, 0.99999994f})
        {
            int32_t iMin, iMax;
            const float* pf = kBasis.Compute(t, iMin, iMax);
            EXPECT_NEAR(pf[0] + pf[1] + pf[2] + pf[3], 1.0f, 1e-5f);
            EXPECT_GE(iMin, 0);
            EXPECT_LE(iMax, static_cast<int32_t>(n) - 1);
        }
    }
    // The same time again: the stored span and weights.
    BSplineBasis kBasis(7);
    int32_t iMin, iMax;
    const float* pf = kBasis.Compute(0.5f, iMin, iMax);
    // The weight is copied out before the next call, since the returned pointer may refer to
    // storage inside the basis that a later Compute writes again.
    const float fFirst = pf[0];
    pf = kBasis.Compute(0.5f, iMin, iMax);
    EXPECT_EQ(iMin, 2);
    EXPECT_EQ(pf[0], fFirst);
}

TEST_F(BSplineTest, AFloatCurveRunsFromItsFirstToItsLastControlPoint)
{
    // Handle 0 is the start of the pool, where its four float control points lie.
    NiBSplineFloatInterpolatorPtr sp =
        new NiBSplineFloatInterpolator(ctltest::SplinePool(), 0, new NiBSplineBasisData(4));
    // The range maps time to the curve's 0 to 1: time 2 in the range 1 to 3 is 0.5, where the
    // weights are 1/8, 3/8, 3/8 and 1/8.
    sp->SetTimeRange(1.0f, 3.0f);
    EXPECT_EQ(Evaluate(sp, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(Evaluate(sp, 2.0f), 5.0f);
    EXPECT_EQ(Evaluate(sp, 3.0f), 10.0f);
    // Before the start: the start.
    EXPECT_EQ(Evaluate(sp, -4.0f), 0.0f);
    float fBegin, fEnd;
    sp->GetKeyTimeRange(fBegin, fEnd);
    EXPECT_EQ(fBegin, 1.0f);
    EXPECT_EQ(fEnd, 3.0f);
    // A zero-length range evaluates at the start.
    sp->SetTimeRange(2.0f, 2.0f);
    EXPECT_EQ(Evaluate(sp, 5.0f), 0.0f);
    // The compact copy of the same curve.
    NiBSplineDataPtr spPool = ctltest::SplinePool();
    // The offset and half range of 5 map stored values of -1 to 1 onto 0 to 10, the span of the
    // full curve above.
    NiBSplineCompFloatInterpolatorPtr spCompact =
        new NiBSplineCompFloatInterpolator(spPool, 0, new NiBSplineBasisData(4), 5.0f, 5.0f);
    spCompact->SetTimeRange(0.0f, 1.0f);
    EXPECT_NEAR(Evaluate(spCompact, 0.5f), 5.0f, 1e-5f);
    EXPECT_NEAR(Evaluate(spCompact, 1.0f), 10.0f, 1e-5f);
    // A compact control point takes 2 bytes and a full one 4, so the same four points need 8 bytes
    // against 16.
    EXPECT_EQ(spCompact->GetAllocatedSize(0), 2u * 4u);
    EXPECT_EQ(sp->GetAllocatedSize(0), 4u * 4u);
}

TEST_F(BSplineTest, CompactionKeepsTheValuesToSinglePrecision)
{
    NiBSplineDataPtr sp = new NiBSplineData;
    const float afValues[3] = {2.0f, 4.0f, 6.0f};
    float fOffset = 0, fHalfRange = 0;
    // The returned handle is the position of the first new point in the pool. The offset is the
    // middle of the values, (2 + 6) / 2 = 4, and the half range is the distance from there to
    // either end, 2.
    EXPECT_EQ(sp->AppendCompactControlPoints(afValues, 3, 1, fOffset, fHalfRange), 0u);
    EXPECT_EQ(fOffset, 4.0f);
    EXPECT_EQ(fHalfRange, 2.0f);
    // Each value is stored as (value - offset) / half range, scaled by 32767: 2 becomes -1 and is
    // stored as -32767, 4 becomes 0, and 6 becomes 32767.
    const int16_t asExpected[3] = {-32767, 0, 32767};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(*sp->GetCompactControlPoint(0, i, 1), asExpected[i]);
        EXPECT_NEAR(fOffset + fHalfRange * (asExpected[i] * (1.0f / 32767.0f)), afValues[i], 1e-6f);
    }
    const float afEqual[4] = {1.5f, 1.5f, 1.5f, 1.5f};
    // Equal values give a half range of 0, which cannot be divided by, so 0 is stored and decoding
    // returns the offset alone. The handle is 3 because three points are already in the pool.
    EXPECT_EQ(sp->AppendCompactControlPoints(afEqual, 4, 1, fOffset, fHalfRange), 3u);
    EXPECT_EQ(fHalfRange, 0.0f);
    EXPECT_EQ(*sp->GetCompactControlPoint(3, 2, 1), 0);
    NiBSplineCompFloatInterpolatorPtr spCurve =
        new NiBSplineCompFloatInterpolator(sp, 3, new NiBSplineBasisData(4), fOffset, fHalfRange);
    spCurve->SetTimeRange(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(Evaluate(spCurve, 0.3f), 1.5f);
    // Index 4 from handle 3 is position 7, one past the seven points held, so the answer is null.
    EXPECT_EQ(sp->GetCompactControlPoint(3, 4, 1), nullptr);
}

TEST_F(BSplineTest, ATransformKeepsItsPosedPartsAndEvaluatesNothingForARepeatedTime)
{
    NiBSplineDataPtr spPool = new NiBSplineData;
    // The x values are 0, 0, 4, 4. Halfway along, the last two weights add up to 1/2, which gives
    // x = 2; the scales 1, 1, 3, 3 give 2 in the same way.
    const float afTranslate[12] = {0, 0, 0, 0, 0, 0, 4, 0, 0, 4, 0, 0};
    const uint32_t uiTrans = spPool->AppendControlPoints(afTranslate, 4, 3);
    const float afScale[4] = {1, 1, 3, 3};
    const uint32_t uiScale = spPool->AppendControlPoints(afScale, 4, 1);
    NiBSplineTransformInterpolatorPtr sp = new NiBSplineTransformInterpolator(
        spPool, uiTrans, NiBSplineInterpolator::INVALID_HANDLE, uiScale, new NiBSplineBasisData(4));
    sp->SetTimeRange(0.0f, 2.0f);
    // A channel with an invalid handle has no curve, but it counts as posed only after a pose
    // value is set, as the calls below show.
    EXPECT_FALSE(sp->IsChannelPosed(NiBSplineTransformInterpolator::ROTATION));
    EXPECT_EQ(sp->GetControlPointCount(NiBSplineTransformInterpolator::ROTATION), 0u);
    NiQuatTransform kValue;
    EXPECT_FALSE(NiBSplineTransformInterpolatorPtr(new NiBSplineTransformInterpolator)
                     ->UpdateTransform(0.0f, nullptr, kValue));

    const Quaternion kPosed = animtest::RotationZ(0.5f);
    sp->SetPoseRotate(kPosed);
    EXPECT_TRUE(sp->IsChannelPosed(NiBSplineTransformInterpolator::ROTATION));
    EXPECT_EQ(sp->GetData(), spPool); // only that channel's curve is dropped
    ASSERT_TRUE(sp->UpdateTransform(1.0f, nullptr, kValue));
    EXPECT_FLOAT_EQ(kValue.GetTranslate().x, 2.0f);
    EXPECT_FLOAT_EQ(kValue.GetScale(), 2.0f);
    EXPECT_EQ(kValue.GetRotate().z, kPosed.z);

    // The same time again gives the stored transform: a new pool is not read.
    NiBSplineDataPtr spOther = new NiBSplineData;
    // Sixteen values cover what the two old handles reach: translation takes 12 from position 0
    // and scale takes 4 from position 12.
    const float afFar[16] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    spOther->AppendControlPoints(afFar, 16, 1);
    // The basis stays the same, so the handles and control point counts remain valid for the new
    // pool.
    sp->SetData(spOther, sp->GetBasisData());
    ASSERT_TRUE(sp->UpdateTransform(1.0f, nullptr, kValue));
    EXPECT_FLOAT_EQ(kValue.GetTranslate().x, 2.0f);
    // A different time forces a new evaluation. The weights sum to 1, so equal control points give
    // 9 wherever the time falls.
    ASSERT_TRUE(sp->UpdateTransform(1.5f, nullptr, kValue));
    EXPECT_FLOAT_EQ(kValue.GetTranslate().x, 9.0f);
}

TEST_F(BSplineTest, ACompactRotationIsNormalised)
{
    NiBSplineCompTransformInterpolatorPtr sp = new NiBSplineCompTransformInterpolator(
        ctltest::SplinePool(), NiBSplineInterpolator::INVALID_HANDLE, 4,
        NiBSplineInterpolator::INVALID_HANDLE, new NiBSplineBasisData(4));
    // The rotations of the pool lie in [0, 1].
    sp->SetOffset(0.5f, NiBSplineTransformInterpolator::ROTATION);
    sp->SetHalfRange(0.5f, NiBSplineTransformInterpolator::ROTATION);
    sp->SetTimeRange(0.0f, 1.0f);
    NiQuatTransform kValue;
    ASSERT_TRUE(sp->UpdateTransform(0.5f, nullptr, kValue));
    const Quaternion& q = kValue.GetRotate();
    // Mixing unit quaternions by weights gives a shorter one, so the result must be scaled back to
    // unit length. The tolerance leaves room for an approximate normalisation.
    EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0f, 2e-3f);
    EXPECT_FALSE(kValue.IsTranslateValid());
    // At the end of the range only the last control point has any weight, so this reads that
    // rotation unmixed.
    ASSERT_TRUE(sp->UpdateTransform(1.0f, nullptr, kValue));
    EXPECT_NEAR(kValue.GetRotate().z, 1.0f, 2e-3f);
}

TEST_F(BSplineTest, HandlesOutsideThePoolOrWithoutDataLeaveTheChannelPosed)
{
    struct Case
    {
        const char* pcWhat;
        uint32_t uiHandle;
        uint32_t uiControlPoints;
        bool bData;
    };
    // The pool holds 4 floats and 16 rotation values (20 floats).
    const Case kCases[] = {
        {"handle plus count past the pool", 18, 4, true},
        {"handle far past the pool", 0xFFFE, 4, true},
        {"more control points than the pool", 0, 40, true},
        {"fewer than four control points", 0, 3, true},
        {"no data", 0, 4, false},
    };
    for (const Case& kCase : kCases)
    {
        SCOPED_TRACE(kCase.pcWhat);
        // A point curve needs three floats per control point: handle 18 with 4 points would end at
        // float 30, and 40 points from handle 0 need 120, both beyond the 20 in the pool.
        NiBSplinePoint3InterpolatorPtr sp = new NiBSplinePoint3Interpolator(
            kCase.bData ? ctltest::SplinePool() : nullptr, kCase.uiHandle,
            new NiBSplineBasisData(kCase.uiControlPoints));
        sp->SetTimeRange(0.0f, 1.0f);
        // The start value differs from zero, so the check shows that the update wrote the zero
        // pose and did not merely leave its argument alone.
        NiPoint3 kValue(5, 5, 5);
        ASSERT_TRUE(sp->UpdatePoint3(0.99f, nullptr, kValue));
        EXPECT_EQ(kValue, NiPoint3(0, 0, 0));
        // A colour takes four floats per control point, so the same handles reach even further
        // past the pool.
        NiBSplineColorInterpolatorPtr spColor = new NiBSplineColorInterpolator(
            kCase.bData ? ctltest::SplinePool() : nullptr, kCase.uiHandle,
            new NiBSplineBasisData(kCase.uiControlPoints));
        spColor->SetTimeRange(0.0f, 1.0f);
        NiColorA kColor(1, 1, 1, 1);
        ASSERT_TRUE(spColor->UpdateColor(0.5f, nullptr, kColor));
        EXPECT_TRUE(kColor == NiColorA(0, 0, 0, 0));
    }
}

TEST_F(BSplineTest, InterpolatorsClonedTogetherShareOneBasisCopyAndThePool)
{
    NiBSplineDataPtr spPool = ctltest::SplinePool();
    NiBSplineBasisDataPtr spBasis = new NiBSplineBasisData(4);
    NiBSplineFloatInterpolatorPtr spA = new NiBSplineFloatInterpolator(spPool, 0, spBasis);
    NiBSplinePoint3InterpolatorPtr spB = new NiBSplinePoint3Interpolator(spPool, 4, spBasis);
    // One process serves both clones. It remembers the basis copied for the first and hands it to
    // the second; the pool is shared with the originals and not copied.
    CloningProcess kCloning;
    NiBSplineInterpolatorPtr spCloneA = static_cast<NiBSplineInterpolator*>(spA->Clone(kCloning));
    NiBSplineInterpolatorPtr spCloneB = static_cast<NiBSplineInterpolator*>(spB->Clone(kCloning));
    EXPECT_EQ(spCloneA->GetData(), spPool);
    EXPECT_NE(spCloneA->GetBasisData(), spBasis);
    EXPECT_EQ(spCloneA->GetBasisData(), spCloneB->GetBasisData());
    EXPECT_EQ(spCloneA->GetBasisData()->GetBasis().GetControlPointCount(), 4u);
    EXPECT_EQ(spA->CopyForTimeRange(0.0f, 1.0f), nullptr);

    // A posed value drops the curve and the pool.
    spA->SetPoseValue(3.0f);
    EXPECT_EQ(spA->GetData(), nullptr);
    EXPECT_EQ(spA->GetControlHandle(0), NiBSplineInterpolator::INVALID_HANDLE);
    EXPECT_TRUE(spA->IsChannelPosed(0));
    EXPECT_EQ(Evaluate(spA, 0.5f), 3.0f);
}
} // namespace
