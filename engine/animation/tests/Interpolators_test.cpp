/*
 * Exercises the interpolators and transform controllers at three levels: the transform value with
 * its separately invalid parts, the interpolators that turn keys or a pose into a value at a given
 * time, and the controller that feeds time to an interpolator and writes the result to its node.
 * Many tests build small key arrays, hand them to a data object or interpolator, and compare the
 * sampled value with one worked out by hand. Others assemble the bytes of an older file version,
 * load them and check the object that results. Several interpolators and the controller remember
 * the last time they were asked for, so the order of the update calls within a test is part of
 * what it checks.
 */
#include "AnimTestSupport.h"

#include "engine/animation/NiBoolData.h"
#include "engine/animation/NiBoolInterpolator.h"
#include "engine/animation/NiBoolTimelineInterpolator.h"
#include "engine/animation/NiColorInterpolator.h"
#include "engine/animation/NiFloatInterpolator.h"
#include "engine/animation/NiPoint3Interpolator.h"
#include "engine/animation/NiQuatTransform.h"
#include "engine/animation/NiQuaternionInterpolator.h"
#include "engine/animation/NiTransformController.h"
#include "engine/animation/NiTransformInterpolator.h"
#include "engine/main/NiNode.h"
#include "engine/main/NifStream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

using AK = AnimationKeys;
using animtest::Bytes;

namespace
{
// Versions packed this way are compared as plain integers further down, so a later version has to
// give a larger number.
constexpr uint32_t InterpolatorsV(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return NifStream::MakeVersion(a, b, c, d);
}

class InterpolatorTest : public ::testing::Test
{
protected:
    void SetUp() override { animtest::EnsureAnimationClasses(); }
};

// Records the times it is asked for; optionally wants an update every frame.
class ProbeInterpolator : public NiInterpolator
{
public:
    // Leaves rotation and scale invalid, because a default NiQuatTransform has no valid part and
    // only the translation is set. A controller driving a node with this probe therefore moves the
    // node without touching the other two parts.
    bool UpdateTransform(float fTime, NiObjectNET*, NiQuatTransform& rkValue) override
    {
        // The length of this list is the number of updates that reached the interpolator, which is
        // how the controller tests tell a skipped update from one that was passed on.
        m_kTimes.push_back(fTime);
        rkValue = NiQuatTransform();
        rkValue.SetTranslate(NiPoint3(fTime, 0.0f, 0.0f));
        return true;
    }
    bool SupportsTransform() const override { return true; }
    // Read by the controller's skip test; switching the flag between two updates at the same time
    // shows whether that test respects it.
    bool NeedsUpdateEveryFrame() const override { return m_bEveryFrame; }
    std::vector<float> m_kTimes;
    bool m_bEveryFrame = false;
};

// ---- the transform value -------------------------------------------------------------------

TEST_F(InterpolatorTest, QuatTransformPartsAndOperations)
{
    NiQuatTransform kInvalid;
    EXPECT_TRUE(kInvalid.IsInvalid());
    // The bits are those of -FLT_MAX, the marker for an invalid part. Comparing bits instead of
    // floats demands exactly that value.
    EXPECT_EQ(std::bit_cast<uint32_t>(kInvalid.GetScale()), 0xFF7FFFFFu);

    const Quaternion q = animtest::RotationZ(0.5f * PI);
    NiQuatTransform kA(NiPoint3(1, 0, 0), q, 2.0f);
    // Invalidating the rotation writes the sentinel into x only.
    NiQuatTransform kB = kA;
    kB.SetRotateValid(false);
    EXPECT_FALSE(kB.IsRotateValid());
    EXPECT_EQ(kB.GetRotate().w, q.w);
    EXPECT_EQ(kB.GetRotate().z, q.z);

    // Composition with an invalid scale: scale invalid, translation t + M t' (factor 1).
    NiQuatTransform kChild(NiPoint3(1, 0, 0), Quaternion(1, 0, 0, 0), 3.0f);
    NiQuatTransform kNoScale = kA;
    kNoScale.SetScaleValid(false);
    const NiQuatTransform kC = kNoScale.Compose(kChild);
    EXPECT_FALSE(kC.IsScaleValid());
    // The turned vector comes from the same quaternion's matrix, so the expected values hold
    // whichever way the rotation turns.
    const NiPoint3 kTurned = q.ToRotationMatrix() * NiPoint3(1, 0, 0);
    EXPECT_NEAR(kC.GetTranslate().x, 1.0f + kTurned.x, 1e-6f);
    // The child's scale of 3 does not get in either: with one scale invalid the factor is 1, so y
    // is kTurned.y and not three times that.
    EXPECT_NEAR(kC.GetTranslate().y, kTurned.y, 1e-6f);
    // With both scales the product of the scales multiplies the child's translation.
    const NiQuatTransform kD = kA.Compose(kChild);
    // 2 from the parent times 3 from the child. The same 6 then stretches the child's offset,
    // while the parent's own translation of 1 along x is added unscaled.
    EXPECT_FLOAT_EQ(kD.GetScale(), 6.0f);
    EXPECT_NEAR(kD.GetTranslate().y, 6.0f * kTurned.y, 1e-5f);

    // The hierarchical inverse undoes a transform of unit scale (composition multiplies the
    // child's translation by both scales).
    const NiQuatTransform kUnit(NiPoint3(1, 0, 0), q, 1.0f);
    const NiQuatTransform kIdentity = kUnit.Compose(kUnit.HierarchicalInverse());
    EXPECT_NEAR(kIdentity.GetTranslate().Length(), 0.0f, 1e-5f);
    EXPECT_NEAR(kIdentity.GetScale(), 1.0f, 1e-6f);
    // A quaternion and its negative describe the same rotation, so w may come out as 1 or -1 for
    // the identity.
    EXPECT_NEAR(std::fabs(kIdentity.GetRotate().w), 1.0f, 1e-6f);

    // Part by part.
    const NiQuatTransform kParts = kA.InvertParts();
    // Each part is inverted on its own: the translation is negated without being rotated or
    // scaled, and the scale of 2 becomes 1/2.
    EXPECT_EQ(kParts.GetTranslate(), NiPoint3(-1, 0, 0));
    EXPECT_FLOAT_EQ(kParts.GetScale(), 0.5f);
    const NiQuatTransform kSum = kA.ComposeAdditive(kParts);
    // 1 + (-1) gives exactly 0 because the additive form ignores kA's rotation and scale. Compose
    // would have turned and stretched the second translation first.
    EXPECT_EQ(kSum.GetTranslate(), NiPoint3(0, 0, 0));
    // One invalid operand is enough to make that part of the sum invalid, even though kA's
    // translation is valid.
    EXPECT_FALSE(kA.ComposeAdditive(kInvalid).IsTranslateValid());
}

TEST_F(InterpolatorTest, QuatTransformValidBytesOfOlderFiles)
{
    // A transform interpolator in a 10.1.0.106 file whose rotation-valid byte is 0.
    const uint32_t uiVersion = InterpolatorsV(10, 1, 0, 106);
    Bytes b;
    b.Header(uiVersion, {"NiTransformInterpolator"}, {0}).Object(uiVersion);
    // Translation (1, 2, 3), the identity rotation with w first, scale 1, then one valid byte for
    // each part in the same order, and a link to no data. The stored rotation is a usable
    // quaternion, so only its zero byte can make it invalid.
    b.F32s({1, 2, 3, 1, 0, 0, 0, 1}).U8(1).U8(0).U8(1).U32(0xFFFFFFFF).Roots({0});
    const auto kLoaded = animtest::LoadBytes(b.m_k);
    ASSERT_EQ(kLoaded.size(), 1u);
    auto* pk = NiDynamicCast(NiTransformInterpolator, static_cast<NiObject*>(kLoaded[0]));
    ASSERT_NE(pk, nullptr);
    EXPECT_FALSE(pk->GetPoseValue().IsRotateValid());
    EXPECT_TRUE(pk->GetPoseValue().IsTranslateValid());
    EXPECT_EQ(pk->GetPoseValue().GetScale(), 1.0f);
}

// ---- float, colour and bool interpolators --------------------------------------------------

TEST_F(InterpolatorTest, FloatInterpolatorCachesItsValueForTheSameTime)
{
    NiFloatInterpolatorPtr sp = new NiFloatInterpolator;
    // A straight line from 0 to 10 over one second, so time 0.5 gives 5.
    sp->SetKeys(animtest::MakeFloatKeys(AK::LINKEY, {{0, 0}, {1, 10}}), 2, AK::LINKEY);
    float f = 0;
    ASSERT_TRUE(sp->UpdateFloat(0.5f, nullptr, f));
    EXPECT_FLOAT_EQ(f, 5.0f);
    // Changing the keys does not reset the cache: the same time hands out the cached value.
    static_cast<FloatKey*>(AK::GetKeyAt(sp->GetKeyArray(0), 1, 8))->m_fValue = 100.0f;
    // A fresh search would now give 50, halfway to the changed key of 100. Getting 5 again proves
    // that the keys were not looked at. Code that edits keys in place must expect the old value
    // until another time is asked for.
    ASSERT_TRUE(sp->UpdateFloat(0.5f, nullptr, f));
    EXPECT_FLOAT_EQ(f, 5.0f);
    // A different time misses the cache and reads the edited key: 0.6 * 100 = 60.
    ASSERT_TRUE(sp->UpdateFloat(0.6f, nullptr, f));
    EXPECT_FLOAT_EQ(f, 60.0f);

    // Without data and value there is nothing to give.
    NiFloatInterpolatorPtr spEmpty = new NiFloatInterpolator;
    f = 3.0f;
    EXPECT_FALSE(spEmpty->UpdateFloat(0.0f, nullptr, f));
    // The outputs start at 9 so that a null return which left them unwritten would show up as a
    // sum of 27 instead of 0.
    uint32_t uiCount = 9, uiType = 9;
    uint8_t ucStride = 9;
    EXPECT_EQ(spEmpty->GetKeys(uiCount, uiType, ucStride), nullptr);
    EXPECT_EQ(uiCount + uiType + ucStride, 0u);
}

TEST_F(InterpolatorTest, CollapseKeepsOnlyConstantLinearOrStepTracks)
{
    // The initializer_list member refers to an array that lives as long as akCases. A Case copied
    // out of this function would be left pointing at a dead array.
    struct Case
    {
        uint32_t uiType;
        std::initializer_list<std::pair<float, float>> kKeys;
        bool bCollapses;
    };
    // The Bezier track stays although both keys are 5, since equal values alone do not make such a
    // curve flat. The step track stays because its values differ. The lone TCB key collapses
    // whatever its type, as a single key cannot vary.
    const Case akCases[] = {
        {AK::LINKEY, {{0, 5}, {1, 5}}, true},
        {AK::BEZKEY, {{0, 5}, {1, 5}}, false},
        {AK::STEPKEY, {{0, 5}, {1, 6}}, false},
        {AK::TCBKEY, {{2, 7}}, true},
    };
    for (const Case& kCase : akCases)
    {
        NiFloatInterpolatorPtr sp = new NiFloatInterpolator;
        sp->SetKeys(animtest::MakeFloatKeys(kCase.uiType, kCase.kKeys), static_cast<uint32_t>(kCase.kKeys.size()),
                    kCase.uiType);
        sp->CollapseKeys();
        // Collapsing moves the constant into the pose value and lets go of the data, so a missing
        // data object and a posed channel go together in every case.
        EXPECT_EQ(sp->GetFloatData() == nullptr, kCase.bCollapses) << kCase.uiType;
        EXPECT_EQ(sp->IsChannelPosed(0), kCase.bCollapses);
        if (kCase.bCollapses)
        {
            EXPECT_EQ(sp->GetPoseValue(), kCase.kKeys.begin()->second);
        }
    }
}

TEST_F(InterpolatorTest, ColorInterpolatorMixesByComponent)
{
    NiColorDataPtr spData = new NiColorData;
    animtest::Track k(AK::COLORKEY, AK::LINKEY, 2);
    k.At<ColorKey>(0) = ColorKey{{0.0f}, NiColorA(1, 0, 0, 1)};
    k.At<ColorKey>(1) = ColorKey{{2.0f}, NiColorA(0, 0, 1, 0)};
    spData->ReplaceKeys(k.Release(), 2, AK::LINKEY);
    NiColorInterpolatorPtr sp = new NiColorInterpolator(spData);
    NiColorA kColor;
    ASSERT_TRUE(sp->UpdateColor(1.0f, nullptr, kColor));
    // Time 1 is halfway between the keys at 0 and 2, so each component, alpha included, is the
    // mean of the two. Halves are exact in binary floats, which allows an exact comparison.
    EXPECT_EQ(kColor, NiColorA(0.5f, 0, 0.5f, 0.5f));
    float fStart = 0, fEnd = 0;
    sp->GetKeyTimeRange(fStart, fEnd);
    EXPECT_EQ(fEnd, 2.0f);
}

// The true key at 1.0 is switched off again at 1.1, between two updates. The plain interpolator
// samples the current key and misses it, while the timeline one also looks at the keys passed
// since the previous call.
TEST_F(InterpolatorTest, BoolTimelineNeverMissesAShortSwitch)
{
    auto MakeData = [] {
        NiBoolDataPtr spData = new NiBoolData;
        animtest::Track k(AK::BOOLKEY, AK::STEPKEY, 4);
        const float afTime[4] = {0.0f, 1.0f, 1.1f, 3.0f};
        const uint8_t aucValue[4] = {0, 1, 0, 0};
        for (uint32_t i = 0; i < 4; ++i)
            k.At<BoolKey>(i) = BoolKey{{afTime[i]}, aucValue[i]};
        spData->ReplaceKeys(k.Release(), 4, AK::STEPKEY);
        return spData;
    };
    NiBoolInterpolatorPtr spPlain = new NiBoolInterpolator(MakeData());
    NiBoolTimelineInterpolatorPtr spTimeline = new NiBoolTimelineInterpolator(MakeData());
    // The step from 0.5 to 2.0 passes the true key at 1.0, so the second answer is true although
    // the value at 2.0 is false. No key lies between 2.0 and 2.5, so the third is false again.
    const bool abTimeline[3] = {false, true, false};
    const float afTimes[3] = {0.5f, 2.0f, 2.5f};
    // The times must be asked for in rising order on the same interpolator, because the timeline
    // answer depends on the time of the call before.
    for (int i = 0; i < 3; ++i)
    {
        // The starting values are the opposite of what matters: true for the plain answer, which
        // must become false, and false for the timeline answer, which must become true at 2.0.
        bool bPlain = true, bTimeline = false;
        ASSERT_TRUE(spPlain->UpdateBool(afTimes[i], nullptr, bPlain));
        ASSERT_TRUE(spTimeline->UpdateBool(afTimes[i], nullptr, bTimeline));
        EXPECT_FALSE(bPlain) << afTimes[i];
        EXPECT_EQ(bTimeline, abTimeline[i]) << afTimes[i];
    }

    // An interpolator without a value answers false and false.
    NiBoolInterpolatorPtr spEmpty = new NiBoolInterpolator;
    // Starts true so that the check below proves the failing call wrote false instead of leaving
    // the variable alone.
    bool b = true;
    EXPECT_FALSE(spEmpty->UpdateBool(0.0f, nullptr, b));
    EXPECT_FALSE(b);
}

TEST_F(InterpolatorTest, BoolDataOfOlderFilesHoldsStepKeys)
{
    // 10.1.0.103: no key type; any non-zero byte is true.
    const uint32_t uiVersion = InterpolatorsV(10, 1, 0, 103);
    Bytes b;
    b.Header(uiVersion, {"NiVisData"}, {0}).Object(uiVersion);
    // Two keys as a time and a byte each, directly after the count. The 7 must come out as 1, so
    // loading normalises the byte instead of copying it.
    b.U32(2).F32(0.0f).U8(0).F32(1.0f).U8(7).Roots({0});
    const auto kLoaded = animtest::LoadBytes(b.m_k);
    ASSERT_EQ(kLoaded.size(), 1u);
    NiBoolData* pkData = NiDynamicCast(NiBoolData, static_cast<NiObject*>(kLoaded[0]));
    ASSERT_NE(pkData, nullptr);
    uint32_t uiCount, uiType;
    uint8_t ucStride;
    AnimationKey* pk = pkData->GetKeys(uiCount, uiType, ucStride);
    ASSERT_EQ(uiCount, 2u);
    EXPECT_EQ(uiType, AK::STEPKEY);
    EXPECT_EQ(static_cast<BoolKey*>(AK::GetKeyAt(pk, 1, ucStride))->m_ucValue, 1);

    // Saving writes the type and "NiBoolData".
    std::vector<uint8_t> kBytes;
    const auto kAgain = animtest::RoundTrip({pkData}, &kBytes);
    ASSERT_EQ(kAgain.size(), 1u);
    EXPECT_TRUE(pkData->IsEqual(kAgain[0]));
    EXPECT_NE(std::search(kBytes.begin(), kBytes.end(), "NiBoolData", "NiBoolData" + 10), kBytes.end());
}

// ---- transform, rotation and point interpolators ------------------------------------------

TEST_F(InterpolatorTest, TransformInterpolatorFillsOnlyTheKeyedParts)
{
    // Only rotation has keys. Position has to come from the pose, and scale has neither keys nor a
    // valid pose, so the three parts take three different paths through UpdateTransform.
    NiTransformDataPtr spData = new NiTransformData;
    spData->ReplaceRotKeys(animtest::MakeRotationKeysZ(AK::LINKEY, {{0, 0}, {1, 1}}), 2, AK::LINKEY);
    NiQuatTransform kPose(NiPoint3(1, 2, 3), Quaternion(1, 0, 0, 0), 1.0f);
    kPose.SetScaleValid(false);
    NiTransformInterpolatorPtr sp = new NiTransformInterpolator(kPose);
    sp->SetTransformData(spData);
    NiQuatTransform kValue;
    ASSERT_TRUE(sp->UpdateTransform(1.0f, nullptr, kValue));
    EXPECT_EQ(kValue.GetTranslate(), NiPoint3(1, 2, 3));
    EXPECT_FALSE(kValue.IsScaleValid());
    // At a key's time: that key's value, up to the approximate slerp's normalisation.
    EXPECT_NEAR(kValue.GetRotate().z, animtest::RotationZ(1.0f).z, 1e-3f);
    // A channel counts as posed when it has no keys but a valid pose value. Rotation fails the
    // first condition and scale the second.
    EXPECT_TRUE(sp->IsChannelPosed(NiTransformInterpolator::POSITION));
    EXPECT_FALSE(sp->IsChannelPosed(NiTransformInterpolator::ROTATION));
    EXPECT_FALSE(sp->IsChannelPosed(NiTransformInterpolator::SCALE));
    // 7 is not a channel index; the answer is the NUMKEYCONTENTS end value instead of a real key
    // content.
    EXPECT_EQ(sp->GetKeyContent(7), AK::NUMKEYCONTENTS);

    // The controller leaves an invalid part of its target alone and applies |scale|.
    NiNodePtr spNode = new NiNode;
    // A scale other than the default of 1 makes it visible if the controller wrote to the invalid
    // part.
    spNode->SetScale(4.0f);
    NiTransformControllerPtr spCtlr = new NiTransformController;
    spCtlr->SetInterpolator(sp);
    spCtlr->SetTarget(spNode);
    // Takes the range from the interpolator's keys, so it has to follow SetInterpolator; the high
    // time becomes 1, the time of the last rotation key.
    spCtlr->ResetKeyTimeRange();
    EXPECT_EQ(spCtlr->GetHiKeyTime(), 1.0f);
    spCtlr->Update(1.0f);
    EXPECT_EQ(spNode->GetScale(), 4.0f);
    EXPECT_EQ(spNode->GetTranslate(), NiPoint3(1, 2, 3));
    // Makes the scale part valid. The next update uses another time because a repeat of 1.0 would
    // be skipped and the node would keep its scale of 4. The pose of -2 then reaches the node as
    // 2.
    sp->SetPoseScale(-2.0f);
    spCtlr->Update(0.5f);
    EXPECT_EQ(spNode->GetScale(), 2.0f);
}

TEST_F(InterpolatorTest, TransformCollapseAndTimeRange)
{
    NiTransformDataPtr spData = new NiTransformData;
    spData->ReplacePosKeys(animtest::MakePositionKeys(AK::LINKEY, {{0, NiPoint3(1, 2, 3)}, {1, NiPoint3(1, 2, 3)}, {2, NiPoint3(1, 2, 3)}}),
                           3, AK::LINKEY);
    spData->ReplaceRotKeys(animtest::MakeRotationKeysZ(AK::STEPKEY, {{0, 0}, {1, 0}, {2, 0.5f}}), 3, AK::STEPKEY);
    spData->ReplaceScaleKeys(animtest::MakeFloatKeys(AK::LINKEY, {{1, 1}, {3, 2}}), 2, AK::LINKEY);
    NiTransformInterpolatorPtr sp = new NiTransformInterpolator(spData);
    float fBegin = 0, fEnd = 0;
    // The range spans all channels: the earliest key, at 0, belongs to position and rotation, and
    // the latest, at 3, to scale.
    sp->GetKeyTimeRange(fBegin, fEnd);
    EXPECT_EQ(fBegin, 0.0f);
    EXPECT_EQ(fEnd, 3.0f);

    // Position holds the same point three times and moves into the pose. Rotation stays because
    // its last key differs. The change shows through spData, so the interpolator works on that
    // object itself, and anything else sharing the data would see it too.
    sp->CollapseKeys();
    EXPECT_EQ(spData->GetNumPosKeys(), 0u);
    EXPECT_EQ(sp->GetPoseValue().GetTranslate(), NiPoint3(1, 2, 3));
    EXPECT_EQ(spData->GetNumRotKeys(), 3u);

    // One Euler key is never collapsed.
    NiTransformDataPtr spEuler = new NiTransformData;
    // A single Euler key can still vary over time, since it carries a key track for each axis.
    // Here the x axis runs from 0 to 1 over one second and the other two have no keys.
    animtest::Track k(AK::ROTKEY, AK::EULERKEY, 1);
    k.At<EulerRotationKey>(0).SetAxes(static_cast<FloatKey*>(animtest::MakeFloatKeys(AK::LINKEY, {{0, 0}, {1, 1}})), 2,
                                      AK::LINKEY, nullptr, 0, 0, nullptr, 0, 0);
    spEuler->ReplaceRotKeys(k.Release(), 1, AK::EULERKEY);
    NiTransformInterpolatorPtr spE = new NiTransformInterpolator(spEuler);
    spE->CollapseKeys();
    EXPECT_EQ(spE->GetTransformData(), spEuler);
    // The end of 1 comes from the keys of the x axis inside the Euler key.
    spE->GetKeyTimeRange(fBegin, fEnd);
    EXPECT_EQ(fEnd, 1.0f);

    // fEnd still holds 1 from the call above, so the 0 below has to be written by an interpolator
    // that has no data.
    NiTransformInterpolatorPtr spNone = new NiTransformInterpolator;
    spNone->GetKeyTimeRange(fBegin, fEnd);
    EXPECT_EQ(fBegin, 0.0f);
    EXPECT_EQ(fEnd, 0.0f);
}

TEST_F(InterpolatorTest, CopyForTimeRangeCutsTheDataAndKeepsTheOriginal)
{
    NiTransformDataPtr spData = new NiTransformData;
    spData->ReplacePosKeys(animtest::MakePositionKeys(AK::LINKEY, {{0, NiPoint3(0, 0, 0)}, {1, NiPoint3(1, 0, 0)},
                                                                   {2, NiPoint3(2, 0, 0)}, {3, NiPoint3(3, 0, 0)}}),
                           4, AK::LINKEY);
    NiTransformInterpolatorPtr sp = new NiTransformInterpolator(spData);
    NiInterpolatorPtr spCut = sp->CopyForTimeRange(1.0f, 2.0f);
    NiTransformInterpolator* pkCut = NiDynamicCast(NiTransformInterpolator, static_cast<NiInterpolator*>(spCut));
    ASSERT_NE(pkCut, nullptr);
    // The keys at 1 and 2 fall on the cut's borders and are kept, while those at 0 and 3 are
    // dropped.
    EXPECT_EQ(pkCut->GetTransformData()->GetNumPosKeys(), 2u);
    EXPECT_EQ(spData->GetNumPosKeys(), 4u);
    NiQuatTransform kValue;
    // The copy starts at time 0, so 0.5 in it is 1.5 in the original, where x is 1.5. With
    // unshifted keys, 0.5 would lie before the first one.
    ASSERT_TRUE(pkCut->UpdateTransform(0.5f, nullptr, kValue));
    EXPECT_FLOAT_EQ(kValue.GetTranslate().x, 1.5f);

    // Unlike the cut above, this changes the interpolator's own data: no key stands at 0.5 or 2.5,
    // so two are inserted and 4 becomes 6.
    sp->EnsureKeysAtRange(0.5f, 2.5f);
    EXPECT_EQ(spData->GetNumPosKeys(), 6u);
}

TEST_F(InterpolatorTest, QuaternionAndPointInterpolators)
{
    NiRotDataPtr spRot = new NiRotData;
    spRot->ReplaceKeys(animtest::MakeRotationKeysZ(AK::LINKEY, {{0, 0}, {1, 1}}), 2, AK::LINKEY);
    NiQuaternionInterpolatorPtr spQ = new NiQuaternionInterpolator(spRot);
    Quaternion q;
    ASSERT_TRUE(spQ->UpdateQuaternion(0.25f, nullptr, q));
    const Quaternion kFirst = q;
    // 20 is the stride of a linear rotation key, 4 bytes of time and 16 of quaternion, and has to
    // match the key type chosen above.
    static_cast<RotationKey*>(AK::GetKeyAt(spQ->GetKeyArray(0), 1, 20))->m_kValue = Quaternion(0, 1, 0, 0);
    ASSERT_TRUE(spQ->UpdateQuaternion(0.25f, nullptr, q));
    EXPECT_EQ(q, kFirst); // cached: the keys were not searched again

    NiPoint3InterpolatorPtr spP = new NiPoint3Interpolator;
    spP->SetKeys(animtest::MakePositionKeys(AK::STEPKEY, {{0, NiPoint3(1, 1, 1)}, {1, NiPoint3(2, 2, 2)}}), 2, AK::STEPKEY);
    NiPoint3 p;
    ASSERT_TRUE(spP->UpdatePoint3(1.0f, nullptr, p));
    // A step key takes effect exactly at its own time, so the second value is returned at 1.0 and
    // not the first.
    EXPECT_EQ(p, NiPoint3(2, 2, 2));
    spP->SetKeys(nullptr, 0, 0);
    EXPECT_EQ(spP->GetKeyCount(0), 0u);
    // With neither keys nor a pose value the update reports failure.
    NiPoint3InterpolatorPtr spInvalid = new NiPoint3Interpolator;
    EXPECT_FALSE(spInvalid->UpdatePoint3(0.0f, nullptr, p));
}

// ---- the controller update contract --------------------------------------------------------

TEST_F(InterpolatorTest, ControllerSkipTestAndManagerControl)
{
    NiNodePtr spNode = new NiNode;
    NiTransformControllerPtr spCtlr = new NiTransformController;
    NiPointer<ProbeInterpolator> spProbe = new ProbeInterpolator;
    spCtlr->SetInterpolator(spProbe);
    spCtlr->SetTarget(spNode);
    spCtlr->SetLoKeyTime(0.0f);
    spCtlr->SetHiKeyTime(10.0f);

    EXPECT_EQ(spCtlr->GetInterpolatorCount(), 1);
    // A controller with one interpolator has no names to tell apart: the ID is null, and whatever
    // name is asked for gives index 0.
    EXPECT_EQ(spCtlr->GetInterpolatorID(0), nullptr);
    EXPECT_EQ(spCtlr->GetInterpolatorIndex("anything"), 0);
    EXPECT_TRUE(spCtlr->HasCompatibleTarget());

    spCtlr->Update(1.0f);
    spCtlr->Update(1.0f); // same time: skipped
    ASSERT_EQ(spProbe->m_kTimes.size(), 1u);
    // The flag serves a single update. If it stayed set, the update at 30 below would not be
    // skipped and the count would be 4 instead of 3.
    spCtlr->SetForceUpdate(true);
    spCtlr->Update(1.0f);
    EXPECT_EQ(spProbe->m_kTimes.size(), 2u);

    // A time that clamps to the same scaled time is skipped as well.
    spCtlr->Update(20.0f);
    // Both 20 and 30 clamp to the high key time of 10, so the interpolator has already been asked
    // for this time.
    spCtlr->Update(30.0f);
    EXPECT_EQ(spProbe->m_kTimes.size(), 3u);

    // An interpolator that needs every frame is updated anyway.
    spProbe->m_bEveryFrame = true;
    spCtlr->Update(30.0f);
    EXPECT_EQ(spProbe->m_kTimes.size(), 4u);

    // Inactive: skipped whatever the time.
    spProbe->m_bEveryFrame = false;
    // The time passed next is a new one, so nothing but the inactive state can stop the update.
    spCtlr->SetActive(false);
    spCtlr->Update(2.0f);
    EXPECT_EQ(spProbe->m_kTimes.size(), 4u);

    // Manager controlled: no skip test, and the interpolator gets -FLT_MAX.
    spCtlr->SetManagerControlled(true);
    // The controller is still inactive here, and the update goes through all the same, so manager
    // control bypasses the active check as well as the time check.
    spCtlr->Update(2.0f);
    ASSERT_EQ(spProbe->m_kTimes.size(), 5u);
    EXPECT_EQ(spProbe->m_kTimes.back(), -FLT_MAX);
}

TEST_F(InterpolatorTest, BackwardsControllerNeverGetsAForwardControllersCachedTime)
{
    // Gives both controllers the same range of 0 to 4, so that direction is the one setting in
    // which they differ.
    auto MakeController = [](bool bBackwards, NiObjectNET* pkTarget, ProbeInterpolator* pkProbe) {
        NiTransformControllerPtr sp = new NiTransformController;
        sp->SetInterpolator(pkProbe);
        sp->SetTarget(pkTarget);
        sp->SetLoKeyTime(0.0f);
        sp->SetHiKeyTime(4.0f);
        sp->SetPlayBackwards(bBackwards);
        return sp;
    };
    NiNodePtr spA = new NiNode;
    NiNodePtr spB = new NiNode;
    NiPointer<ProbeInterpolator> spForwardProbe = new ProbeInterpolator;
    NiPointer<ProbeInterpolator> spBackwardProbe = new ProbeInterpolator;
    NiTransformControllerPtr spForward = MakeController(false, spA, spForwardProbe);
    NiTransformControllerPtr spBackward = MakeController(true, spB, spBackwardProbe);
    // The two updates follow each other directly with the same time. A result shared between
    // controllers without regard to direction would hand 1 to the second, which needs 4 - 1 = 3.
    spForward->Update(1.0f);
    spBackward->Update(1.0f);
    ASSERT_EQ(spForwardProbe->m_kTimes.size(), 1u);
    ASSERT_EQ(spBackwardProbe->m_kTimes.size(), 1u);
    EXPECT_EQ(spForwardProbe->m_kTimes[0], 1.0f);
    EXPECT_EQ(spBackwardProbe->m_kTimes[0], 3.0f);
}

TEST_F(InterpolatorTest, ManagerControlledByteOfTheFilesThatHaveIt)
{
    struct Case
    {
        uint32_t uiVersion;
        bool bByte;
        bool bExpected;
    };
    for (const Case& kCase : {Case{InterpolatorsV(10, 1, 0, 104), true, true}, Case{InterpolatorsV(10, 1, 0, 104), false, false},
                              Case{InterpolatorsV(10, 1, 0, 109), false, false}})
    {
        Bytes b;
        b.Header(kCase.uiVersion, {"NiTransformController"}, {0}).Object(kCase.uiVersion);
        // The fields that come before the byte in question. The byte, where it exists, stands
        // between these and the link to the interpolator.
        b.U32(0xFFFFFFFF).U16(0x0008).F32s({1, 0, 0, 1}).U32(0xFFFFFFFF);
        // Has to agree with the version up to which the reader expects the byte. One byte too many
        // or too few would shift the link that follows.
        if (kCase.uiVersion <= InterpolatorsV(10, 1, 0, 108))
            b.U8(kCase.bByte ? 1 : 0);
        b.U32(0xFFFFFFFF).Roots({0});
        const auto kLoaded = animtest::LoadBytes(b.m_k);
        ASSERT_EQ(kLoaded.size(), 1u);
        NiTransformController* pk = NiDynamicCast(NiTransformController, static_cast<NiObject*>(kLoaded[0]));
        ASSERT_NE(pk, nullptr);
        EXPECT_EQ(pk->IsManagerControlled(), kCase.bExpected) << std::hex << kCase.uiVersion;
    }
}

TEST_F(InterpolatorTest, KeyframeControllerOfOlderFilesBecomesATransformController)
{
    const uint32_t uiVersion = InterpolatorsV(10, 1, 0, 0);
    Bytes b;
    b.Header(uiVersion, {"NiKeyframeController", "NiKeyframeData"}, {0, 1});
    // The last value links to object 1, the keyframe data written next. This version has no
    // interpolator object between the controller and its keys.
    b.Object(uiVersion).U32(0xFFFFFFFF).U16(0x0008).F32s({1, 0, 0, 2}).U32(0xFFFFFFFF).U32(1);
    // No rotation keys, two linear position keys, at time 0 in the origin and at time 2 in (4, 0,
    // 0), and no scale keys.
    b.Object(uiVersion).U32(0).U32(2).U32(AK::LINKEY).F32s({0, 0, 0, 0, 2, 4, 0, 0}).U32(0);
    b.Roots({0});
    const auto kLoaded = animtest::LoadBytes(b.m_k);
    ASSERT_EQ(kLoaded.size(), 1u);
    NiTransformController* pk = NiDynamicCast(NiTransformController, static_cast<NiObject*>(kLoaded[0]));
    ASSERT_NE(pk, nullptr);
    EXPECT_TRUE(NiIsExactKindOf(NiTransformController, pk));
    // The file holds no interpolator, so loading has to create one around the keyframe data.
    NiTransformInterpolator* pkInterp = NiDynamicCast(NiTransformInterpolator, pk->GetInterpolator());
    ASSERT_NE(pkInterp, nullptr);
    NiQuatTransform kValue;
    ASSERT_TRUE(pkInterp->UpdateTransform(1.0f, nullptr, kValue));
    // Time 1 is halfway between the keys at 0 and 2, so x is half of 4.
    EXPECT_EQ(kValue.GetTranslate(), NiPoint3(2, 0, 0));

    // Saved again it is an NiTransformController with its interpolator.
    std::vector<uint8_t> kBytes;
    const auto kAgain = animtest::RoundTrip({pk}, &kBytes);
    ASSERT_EQ(kAgain.size(), 1u);
    EXPECT_TRUE(pk->IsEqual(kAgain[0]));
    const std::string kName = "NiTransformController";
    EXPECT_NE(std::search(kBytes.begin(), kBytes.end(), kName.begin(), kName.end()), kBytes.end());
}
} // namespace
