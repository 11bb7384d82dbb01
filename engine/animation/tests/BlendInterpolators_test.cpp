/*
 * Tests how blend interpolators turn several source interpolators into one value. Sources are
 * added with a weight, priority and ease factor; the blender normalises the weights, evaluates the
 * sources and mixes what they return, while a lone source is passed straight through.
 * Manager-controlled blenders need a time set for a source before an update yields a value. The
 * accumulating transform blender also carries motion from one update to the next, so the order of
 * its SetTime and UpdateTransform calls matters. The last test loads the older, wider file layout.
 */
#include "AnimTestSupport.h"

#include "engine/animation/NiBlendAccumTransformInterpolator.h"
#include "engine/animation/NiBlendBoolInterpolator.h"
#include "engine/animation/NiBlendColorInterpolator.h"
#include "engine/animation/NiBlendFloatInterpolator.h"
#include "engine/animation/NiBlendPoint3Interpolator.h"
#include "engine/animation/NiBlendQuaternionInterpolator.h"
#include "engine/animation/NiBlendTransformInterpolator.h"
#include "engine/animation/NiBoolInterpolator.h"
#include "engine/animation/NiColorInterpolator.h"
#include "engine/animation/NiFloatInterpolator.h"
#include "engine/animation/NiQuaternionInterpolator.h"
#include "engine/animation/NiTransformInterpolator.h"
#include "engine/main/NifStream.h"

#include <gtest/gtest.h>

using AK = AnimationKeys;
using animtest::Bytes;

namespace
{
class BlendTest : public ::testing::Test
{
protected:
    void SetUp() override { animtest::EnsureAnimationClasses(); }
};

NiInterpolatorPtr Float(float f)
{
    return new NiFloatInterpolator(f);
}

// One blend set-up with the normalised weight expected for each item, in the order the items are
// added.
struct WeightCase
{
    const char* pcName;
    std::vector<std::tuple<float, int8_t, float>> kItems; // weight, priority, ease
    float fThreshold;
    bool bOnlyHighest;
    std::vector<float> kExpected;
};

TEST_F(BlendTest, NormalisedWeights)
{
    // Lower priorities get what the top one leaves free. For "higher easing in" the top item
    // counts 1 * 0.5 * 0.5 = 0.25 and the other 1 * (1 - 0.5) = 0.5; divided by their sum 0.75
    // this gives 1/3 and 2/3. For "threshold" the shares are 0.2 and 0.8; 0.2 is below 0.3 and
    // drops out, and the rest is normalised again to 1.
    const WeightCase akCases[] = {
        {"equal priorities", {{1, 0, 1}, {3, 0, 1}}, 0.0f, false, {0.25f, 0.75f}},
        // The easing item's eased weight is weighed by its ease factor once more.
        {"higher easing in", {{1, 1, 0.5f}, {1, 0, 1}}, 0.0f, false, {1.0f / 3.0f, 2.0f / 3.0f}},
        {"higher fully in", {{1, 1, 1.0f}, {1, 0, 1}}, 0.0f, false, {1.0f, 0.0f}},
        {"second higher", {{1, 0, 1}, {1, 2, 0.25f}}, 0.0f, false, {0.75f / 0.8125f, 0.0625f / 0.8125f}},
        {"threshold", {{1, 0, 1}, {4, 0, 1}}, 0.3f, false, {0.0f, 1.0f}},
        {"only highest", {{1, 0, 1}, {4, 0, 1}}, 0.0f, true, {0.0f, 1.0f}},
        {"both zero", {{0, 0, 1}, {0, 0, 1}}, 0.0f, false, {0.0f, 0.0f}},
        {"three, top eased in", {{1, 5, 1}, {1, 5, 1}, {1, 1, 1}}, 0.0f, false, {0.5f, 0.5f, 0.0f}},
        {"three, top easing", {{1, 5, 0.5f}, {1, 5, 0.5f}, {2, 1, 1}}, 0.0f, false, {1.0f / 6, 1.0f / 6, 2.0f / 3}},
        {"three, lowest ignored", {{1, 5, 1}, {1, 3, 1}, {1, 1, 1}}, 0.0f, false, {1.0f, 0.0f, 0.0f}},
        {"three, threshold", {{1, 0, 1}, {1, 0, 1}, {8, 0, 1}}, 0.2f, false, {0.0f, 0.0f, 1.0f}},
    };
    for (const WeightCase& kCase : akCases)
    {
        // The array starts with two places, so the cases with three items also go through growing
        // it.
        NiBlendFloatInterpolatorPtr sp = new NiBlendFloatInterpolator(false, kCase.fThreshold, 2);
        sp->SetOnlyUseHighestWeight(kCase.bOnlyHighest);
        // The items are added in table order to an empty blender, so item i of the table is also
        // index i when the results are read.
        for (const auto& [fWeight, cPriority, fEase] : kCase.kItems)
            ASSERT_NE(sp->AddInterpInfo(Float(1.0f), fWeight, cPriority, fEase), NiBlendInterpolator::INVALID_INDEX);
        sp->ComputeNormalizedWeights();
        for (uint8_t i = 0; i < kCase.kExpected.size(); ++i)
            EXPECT_NEAR(sp->GetNormalizedWeight(i), kCase.kExpected[i], 1e-6f) << kCase.pcName << " item " << int(i);
    }
}

// Follows one blender through adding, changing priority and removing. The cached values, which are
// the two highest priorities and the single item, must be right after each step.
TEST_F(BlendTest, ItemsAndPriorities)
{
    NiBlendFloatInterpolatorPtr sp = new NiBlendFloatInterpolator(false, 0.0f, 2);
    // An empty blender has no item to name, so it answers with the invalid index.
    EXPECT_EQ(sp->GetHighestWeightedIndex(), NiBlendInterpolator::INVALID_INDEX);
    NiInterpolatorPtr spA = Float(1.0f);
    const uint8_t a = sp->AddInterpInfo(spA, 1.0f, 3);
    EXPECT_EQ(sp->GetSingleIdx(), a);
    EXPECT_EQ(sp->GetSingleInterpolator(), spA);
    const uint8_t b = sp->AddInterpInfo(Float(2.0f), 1.0f, 1);
    const uint8_t c = sp->AddInterpInfo(Float(3.0f), 1.0f, 2); // grows the array
    EXPECT_EQ(c, 2);
    EXPECT_EQ(sp->GetArraySize(), 4);
    // A single item exists only while exactly one is present, so adding the second clears it.
    EXPECT_EQ(sp->GetSingleIdx(), NiBlendInterpolator::INVALID_INDEX);
    EXPECT_EQ(sp->GetHighPriority(), 3);
    EXPECT_EQ(sp->GetNextHighPriority(), 2);
    // The item with the lowest priority becomes the highest, so 7 takes first place and the old
    // top of 3 moves down to second.
    sp->SetPriority(7, b);
    EXPECT_EQ(sp->GetHighPriority(), 7);
    EXPECT_EQ(sp->GetNextHighPriority(), 3);

    // All normalised weights 0: no highest.
    sp->SetWeight(0.0f, a);
    sp->SetWeight(0.0f, b);
    sp->SetWeight(0.0f, c);
    // The sum of the weights is 0 here. They must stay 0 and not be divided by it, and an item
    // with no weight does not count as the highest.
    sp->ComputeNormalizedWeights();
    EXPECT_EQ(sp->GetHighestWeightedIndex(), NiBlendInterpolator::INVALID_INDEX);

    // Removing down to one item makes it the single one, with its time.
    sp->SetTime(4.5f, c);
    // With priority 3 gone, 7 and 2 remain, so the second highest has to be searched for again
    // among the items left.
    EXPECT_NE(sp->RemoveInterpInfo(a), nullptr);
    EXPECT_EQ(sp->GetHighPriority(), 7);
    EXPECT_EQ(sp->GetNextHighPriority(), 2);
    EXPECT_NE(sp->RemoveInterpInfo(b), nullptr);
    EXPECT_EQ(sp->GetSingleIdx(), c);
    EXPECT_EQ(sp->GetSingleTime(), 4.5f);
    EXPECT_EQ(sp->RemoveInterpInfo(b), nullptr); // already free

    // A full array that may not grow refuses.
    const uint8_t ucGrowBy = NiBlendInterpolator::ms_ucArrayGrowBy;
    // The step is a static shared by all blenders. It is saved and put back, and the checks in
    // between do not end the test, so the old value is restored even if one of them fails.
    NiBlendInterpolator::ms_ucArrayGrowBy = 0;
    NiBlendFloatInterpolatorPtr spFull = new NiBlendFloatInterpolator(false, 0.0f, 1);
    EXPECT_EQ(spFull->AddInterpInfo(Float(1.0f), 1.0f), 0);
    EXPECT_EQ(spFull->AddInterpInfo(Float(1.0f), 1.0f), NiBlendInterpolator::INVALID_INDEX);
    NiBlendInterpolator::ms_ucArrayGrowBy = ucGrowBy;
}

TEST_F(BlendTest, SingleItemPassesItsSourceThrough)
{
    NiBlendFloatInterpolatorPtr sp = new NiBlendFloatInterpolator(false, 0.0f, 2);
    // With one item, weight and ease are not applied: the result is 7 and not 7 * 0.1 * 0.2.
    sp->AddInterpInfo(Float(7.0f), 0.1f, 0, 0.2f);
    float f = 0.0f;
    ASSERT_TRUE(sp->UpdateFloat(1.0f, nullptr, f));
    EXPECT_EQ(f, 7.0f);
    EXPECT_EQ(sp->GetLastTime(), 1.0f);

    // Manager controlled: the single time decides; without one the item contributes nothing.
    NiBlendFloatInterpolatorPtr spManaged = new NiBlendFloatInterpolator(true, 0.0f, 2);
    const uint8_t i = spManaged->AddInterpInfo(Float(7.0f), 1.0f);
    f = 3.0f;
    // The item was added without a time. The update time of 1.0 does not replace it, so the call
    // fails and f keeps its 3.
    EXPECT_FALSE(spManaged->UpdateFloat(1.0f, nullptr, f));
    EXPECT_EQ(f, 3.0f);
    spManaged->SetTime(0.5f, i);
    EXPECT_TRUE(spManaged->UpdateFloat(1.0f, nullptr, f));
    EXPECT_EQ(f, 7.0f);

    // A failing source: the invalid value and false.
    NiBlendQuaternionInterpolatorPtr spRot = new NiBlendQuaternionInterpolator(false, 0.0f, 2);
    // This source has neither keys nor a value. Unlike the managed case above, the output is
    // overwritten, so a caller must look at the return value before using it.
    spRot->AddInterpInfo(new NiQuaternionInterpolator, 1.0f);
    Quaternion q(1, 0, 0, 0);
    EXPECT_FALSE(spRot->UpdateQuaternion(0.0f, nullptr, q));
    EXPECT_EQ(q.x, -FLT_MAX);
}

TEST_F(BlendTest, MixesOfEveryKind)
{
    // Float: a failing source leaves the others re-normalised.
    NiBlendFloatInterpolatorPtr spFloat = new NiBlendFloatInterpolator(false, 0.0f, 2);
    spFloat->AddInterpInfo(Float(2.0f), 1.0f);
    spFloat->AddInterpInfo(Float(6.0f), 1.0f);
    // The failing source holds half of the weight. The others have 1/4 each and add up to 2 * 0.25
    // + 6 * 0.25 = 2; dividing by the 0.5 that took part gives 4, where leaving that out would
    // give 2.
    spFloat->AddInterpInfo(new NiFloatInterpolator, 2.0f);
    float f = 0.0f;
    ASSERT_TRUE(spFloat->UpdateFloat(0.0f, nullptr, f));
    EXPECT_FLOAT_EQ(f, 4.0f);

    // Bool: true at one half is true.
    NiBlendBoolInterpolatorPtr spBool = new NiBlendBoolInterpolator(false, 0.0f, 2);
    spBool->AddInterpInfo(new NiBoolInterpolator(true), 1.0f);
    spBool->AddInterpInfo(new NiBoolInterpolator(false), 1.0f);
    bool b = false;
    // Equal weights put the mix at exactly 0.5, the boundary case, which has to round towards
    // true.
    ASSERT_TRUE(spBool->UpdateBool(0.0f, nullptr, b));
    EXPECT_TRUE(b);

    // Colour: alpha 1 stays 1.
    NiBlendColorInterpolatorPtr spColor = new NiBlendColorInterpolator(false, 0.0f, 2);
    spColor->AddInterpInfo(new NiColorInterpolator(NiColorA(1, 0, 0, 1)), 1.0f);
    spColor->AddInterpInfo(new NiColorInterpolator(NiColorA(0, 0, 1, 1)), 1.0f);
    NiColorA kColor;
    ASSERT_TRUE(spColor->UpdateColor(0.0f, nullptr, kColor));
    EXPECT_EQ(kColor, NiColorA(0.5f, 0, 0.5f, 1));

    // Rotation: opposite signs of the same rotation do not cancel.
    NiBlendQuaternionInterpolatorPtr spRot = new NiBlendQuaternionInterpolator(false, 0.0f, 2);
    const Quaternion q = animtest::RotationZ(1.0f);
    spRot->AddInterpInfo(new NiQuaternionInterpolator(q), 1.0f);
    // A quaternion and its negative are the same rotation, but adding them half and half gives
    // zero. The second has to be turned to the sign of the first before the sum.
    spRot->AddInterpInfo(new NiQuaternionInterpolator(-q), 1.0f);
    Quaternion kRot;
    ASSERT_TRUE(spRot->UpdateQuaternion(0.0f, nullptr, kRot));
    EXPECT_NEAR(kRot.Dot(q), 1.0f, 1e-6f);

    // Transform: parts mixed separately; a part no source has stays invalid.
    NiBlendTransformInterpolatorPtr spXform = new NiBlendTransformInterpolator(false, 0.0f, 2);
    NiQuatTransform kA(NiPoint3(2, 0, 0), Quaternion(1, 0, 0, 0), 1.0f);
    kA.SetScaleValid(false);
    NiQuatTransform kB(NiPoint3(0, 0, 0), Quaternion(1, 0, 0, 0), 1.0f);
    kB.SetScaleValid(false);
    // Only the first source has a translation, and neither has a scale, so each part needs its own
    // sum of weights.
    kB.SetTranslateValid(false);
    spXform->AddInterpInfo(new NiTransformInterpolator(kA), 1.0f);
    spXform->AddInterpInfo(new NiTransformInterpolator(kB), 1.0f);
    NiQuatTransform kValue;
    ASSERT_TRUE(spXform->UpdateTransform(0.0f, nullptr, kValue));
    EXPECT_EQ(kValue.GetTranslate(), NiPoint3(2, 0, 0)); // re-normalised over the one source
    EXPECT_FALSE(kValue.IsScaleValid());
    EXPECT_EQ(kValue.GetRotate(), Quaternion(1, 0, 0, 0));
}

// A walk along x from 0 to fSpeed in one second. The interpolator holds no loop of its own; the
// tests make it loop by handing in times that jump back. The posed rotation and scale make all
// three parts valid.
NiTransformInterpolatorPtr LoopingWalk(float fSpeed)
{
    NiTransformDataPtr spData = new NiTransformData;
    spData->ReplacePosKeys(
        animtest::MakePositionKeys(AK::LINKEY, {{0.0f, NiPoint3(0, 0, 0)}, {1.0f, NiPoint3(fSpeed, 0, 0)}}), 2,
        AK::LINKEY);
    NiTransformInterpolatorPtr sp = new NiTransformInterpolator(spData);
    sp->SetPoseRotate(Quaternion(1, 0, 0, 0));
    sp->SetPoseScale(1.0f);
    return sp;
}

TEST_F(BlendTest, RootMotionOfOneLoopingSourceKeepsGoingAcrossTheWrap)
{
    NiBlendAccumTransformInterpolatorPtr sp = new NiBlendAccumTransformInterpolator(true, 0.0f, 2);
    const uint8_t i = sp->AddInterpInfo(LoopingWalk(1.0f), 1.0f);
    // The list falls from 1.0 to 0.25 twice. Each fall means the cycle ended and went on for
    // another 0.25.
    const float afTimes[] = {0.25f, 0.5f, 0.75f, 1.0f, 0.25f, 0.5f, 1.0f, 0.25f};
    float fPrevious = -1.0f;
    for (float t : afTimes)
    {
        sp->SetTime(t, i);
        NiQuatTransform kValue;
        ASSERT_TRUE(sp->UpdateTransform(0.0f, nullptr, kValue));
        // The first update has nothing before it to compare with, which the starting value of -1
        // marks.
        if (fPrevious >= 0.0f)
        {
            EXPECT_GT(kValue.GetTranslate().x, fPrevious) << t;
        }
        fPrevious = kValue.GetTranslate().x;
    }
    // 0.25 .. 1.0, then a wrap: 0.25 past the end twice.
    EXPECT_NEAR(fPrevious, 2.0f, 1e-5f);
    NiQuatTransform kAccum;
    // The accumulated transform must agree with the last value returned, since both describe the
    // same root motion.
    ASSERT_TRUE(sp->GetAccumulatedTransform(kAccum));
    EXPECT_NEAR(kAccum.GetTranslate().x, 2.0f, 1e-5f);
}

TEST_F(BlendTest, RootMotionOfTwoSourcesMovesAtTheBlendedSpeed)
{
    NiBlendAccumTransformInterpolatorPtr sp = new NiBlendAccumTransformInterpolator(true, 0.0f, 2);
    const uint8_t a = sp->AddInterpInfo(LoopingWalk(1.0f), 1.0f);
    const uint8_t b = sp->AddInterpInfo(LoopingWalk(2.0f), 1.0f);
    std::vector<float> kX;
    for (float t : {0.25f, 0.5f, 0.75f, 1.0f, 0.25f, 0.5f})
    {
        // Both sources get their new time before the update, because the step of each is measured
        // against its own previous time.
        sp->SetTime(t, a);
        sp->SetTime(t, b);
        NiQuatTransform kValue;
        ASSERT_TRUE(sp->UpdateTransform(0.0f, nullptr, kValue));
        kX.push_back(kValue.GetTranslate().x);
    }
    // Each quarter of the cycle moves (0.25 + 0.5) / 2, also across the wrap.
    for (size_t i = 1; i < kX.size(); ++i)
        EXPECT_NEAR(kX[i] - kX[i - 1], 0.375f, 1e-5f) << i;
}

TEST_F(BlendTest, PrioritiesOfOlderFilesAreWide)
{
    // 10.1.0.109: u16 array size and grow step, i32 priorities with 0x80000000 for none.
    const uint32_t uiVersion = NifStream::MakeVersion(10, 1, 0, 109);
    // The fields are written in the order the reader takes them. The wide ones matter most, since
    // reading a priority as one byte would shift everything after it.
    Bytes b;
    b.Header(uiVersion, {"NiBlendFloatInterpolator", "NiFloatInterpolator"}, {0, 1});
    // The array size and the grow step take two bytes each, so two full items must follow even
    // though the second is empty.
    b.Object(uiVersion).U16(2).U16(2);
    b.U32(1).F32(1.0f).F32(1.0f).I32(5).F32(1.0f);             // item 0
    b.U32(0xFFFFFFFF).F32(0).F32(0).I32(static_cast<int32_t>(0x80000000)).F32(0); // item 1
    b.U8(0).F32(0.0f).U8(0);                                   // manager, threshold, highest
    b.U16(1).U16(0);                                           // count, single index
    // The single link repeats the link of item 0, because a loaded blender with one item must name
    // that item as its single interpolator.
    b.U32(1).F32(2.0f);                                        // single link and time
    b.I32(5).I32(static_cast<int32_t>(0x80000000));            // priorities
    b.F32(-FLT_MAX);                                           // cached value
    b.Object(uiVersion).F32(3.0f).U32(0xFFFFFFFF);
    b.Roots({0});
    const auto kLoaded = animtest::LoadBytes(b.m_k);
    ASSERT_EQ(kLoaded.size(), 1u);
    NiBlendFloatInterpolator* pk = NiDynamicCast(NiBlendFloatInterpolator, static_cast<NiObject*>(kLoaded[0]));
    ASSERT_NE(pk, nullptr);
    EXPECT_EQ(pk->GetHighPriority(), 5);
    // The old mark for no priority is a 32-bit number that does not fit the narrow priority, so it
    // has to be mapped to NO_PRIORITY for the blender and for the empty item alike.
    EXPECT_EQ(pk->GetNextHighPriority(), NiBlendInterpolator::NO_PRIORITY);
    EXPECT_EQ(pk->GetPriority(1), NiBlendInterpolator::NO_PRIORITY);
    EXPECT_EQ(pk->GetSingleIdx(), 0);
    float f = 0;
    // The blender is not manager controlled and has one item, so the update passes on the constant
    // 3 of the loaded source, which shows that the links were resolved too.
    ASSERT_TRUE(pk->UpdateFloat(1.0f, nullptr, f));
    EXPECT_EQ(f, 3.0f);
}
} // namespace
