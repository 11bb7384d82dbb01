// Path and look-at interpolators: movement along position keys (by key parameter and at constant
// speed), orientation along the curve, banking and normal smoothing; turning an axis towards
// another object with roll, translation and scale tracks.
#include "AnimTestSupport.h"

#include "engine/animation/NiControllerManager.h"
#include "engine/animation/NiControllerSequence.h"
#include "engine/animation/NiFloatInterpolator.h"
#include "engine/animation/NiLookAtInterpolator.h"
#include "engine/animation/NiPathInterpolator.h"
#include "engine/animation/NiPoint3Interpolator.h"
#include "engine/animation/NiQuatTransform.h"
#include "engine/animation/NiTransformController.h"
#include "engine/main/NiDefaultAVObjectPalette.h"
#include "engine/main/NiNode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using AK = AnimationKeys;

// Compares each component on its own and goes on after a failure, so a report can show several
// wrong components at once. Failures name a line in this function; the traces set in the loops
// tell which case was running.
void ExpectNear(const NiPoint3& kA, const NiPoint3& kB, float fTolerance = 1e-4f)
{
    EXPECT_NEAR(kA.x, kB.x, fTolerance);
    EXPECT_NEAR(kA.y, kB.y, fTolerance);
    EXPECT_NEAR(kA.z, kB.z, fTolerance);
}

// Column i of the matrix is where the object's axis i points after the turn. The tests read
// directions from the columns. Use it on values that carry a rotation; a path without follow gives
// none.
Matrix33 RotationOf(const NiQuatTransform& kValue)
{
    return kValue.GetRotate().ToRotationMatrix();
}

// A path over the keys, progress running linearly from p0 at time 0 to p1 at time 1.
NiPathInterpolatorPtr Path(uint32_t uiType, std::initializer_list<std::pair<float, NiPoint3>> kKeys, float fP0,
                           float fP1)
{
    // The first number of a position key is a parameter along the path, not a time. Time goes
    // through the progress keys first: with progress 0 to 2, time 0.25 gives 0.5, halfway between
    // the keys at 0 and 1. The same uiType must be used to build the keys and to hand them over.
    NiPathInterpolatorPtr sp = new NiPathInterpolator;
    sp->ReplacePathKeys(animtest::MakePositionKeys(uiType, kKeys), static_cast<uint32_t>(kKeys.size()), uiType);
    sp->ReplaceProgressKeys(animtest::MakeFloatKeys(AK::LINKEY, {{0, fP0}, {1, fP1}}), 2, AK::LINKEY);
    return sp;
}

NiQuatTransform EvaluatePath(NiInterpolator* pk, float fTime, NiObjectNET* pkTarget = nullptr)
{
    // Serves path and look-at interpolators alike. It expects the update to succeed, so the tests
    // for a missing value call UpdateTransform themselves. Look-at needs the target object; a path
    // can do without one.
    NiQuatTransform kValue;
    EXPECT_TRUE(pk->UpdateTransform(fTime, pkTarget, kValue));
    return kValue;
}

class PathLookAtTest : public ::testing::Test
{
protected:
    void SetUp() override { animtest::EnsureAnimationClasses(); }
};

TEST_F(PathLookAtTest, PathFollowsKeyParametersAndClampsOutsideTheKeys)
{
    // Progress = key time: 0..2 over time 0..1, then held.
    NiPathInterpolatorPtr sp =
        Path(AK::LINKEY, {{0, NiPoint3(0, 0, 0)}, {1, NiPoint3(1, 0, 0)}, {2, NiPoint3(1, 3, 0)}}, 0.0f, 2.0f);
    // The first and last keys lie at different points, so the curve counts as open.
    EXPECT_TRUE(sp->GetOpenCurve());
    // Time 0.25 gives progress 0.5, the middle of the first segment. Time 0.75 gives 1.5, halfway
    // from (1, 0, 0) to (1, 3, 0). Times 2 and -1 lie outside the progress keys and give the two
    // ends.
    ExpectNear(EvaluatePath(sp, 0.25f).GetTranslate(), NiPoint3(0.5f, 0, 0));
    ExpectNear(EvaluatePath(sp, 0.75f).GetTranslate(), NiPoint3(1, 1.5f, 0));
    ExpectNear(EvaluatePath(sp, 2.0f).GetTranslate(), NiPoint3(1, 3, 0));
    ExpectNear(EvaluatePath(sp, -1.0f).GetTranslate(), NiPoint3(0, 0, 0));
    // Translation only: the rotation and scale are left alone.
    NiQuatTransform kValue = EvaluatePath(sp, 0.5f);
    EXPECT_FALSE(kValue.IsRotateValid());
    EXPECT_FALSE(kValue.IsScaleValid());
    // The same time again gives the remembered value.
    ExpectNear(EvaluatePath(sp, 0.5f).GetTranslate(), NiPoint3(1, 0, 0));

    // Without keys the update fails and must leave the caller's value alone, which is why it
    // starts with a value that is easy to recognise.
    NiPathInterpolatorPtr spEmpty = new NiPathInterpolator;
    NiQuatTransform kUntouched(NiPoint3(7, 7, 7), Quaternion(1, 0, 0, 0), 1.0f);
    EXPECT_FALSE(spEmpty->UpdateTransform(0.0f, nullptr, kUntouched));
    EXPECT_EQ(kUntouched.GetTranslate(), NiPoint3(7, 7, 7));
}

TEST_F(PathLookAtTest, ConstantSpeedMovesByArcLengthAndWrapsProgress)
{
    // Unequal segments: 1 and 3 units long, the key parameters say 1 and 1.
    NiPathInterpolatorPtr sp =
        Path(AK::LINKEY, {{0, NiPoint3(0, 0, 0)}, {1, NiPoint3(1, 0, 0)}, {2, NiPoint3(4, 0, 0)}}, 0.0f, 1.0f);
    // With constant speed, progress is a fraction of the whole length and no longer a key
    // parameter. That is why this path runs from 0 to 1 although its keys go up to 2.
    sp->SetConstantSpeed(true);
    EXPECT_NEAR(sp->GetTotalLength(), 4.0f, 1e-4f);
    const struct
    {
        // Progress 0.5 is 2 of 4 units, a point inside the longer segment. Values outside 0..1
        // wrap: 1.25 acts as 0.25 and gives 1, and -0.25 acts as 0.75 and gives 3. Exactly 1 is
        // not wrapped to 0 but gives the end, 4.
        float fProgress;
        float fX;
    } kCases[] = {{0.0f, 0.0f}, {0.5f, 2.0f}, {1.0f, 4.0f}, {1.25f, 1.0f}, {-0.25f, 3.0f}, {0.1f, 0.4f}};
    float fTime = 0.0f;
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(kCase.fProgress);
        sp->ReplaceProgressKeys(animtest::MakeFloatKeys(AK::LINKEY, {{0, kCase.fProgress}}), 1, AK::LINKEY);
        // The interpolator remembers its value for the last time asked, so each case moves on to a
        // new time to get a fresh one. The single progress key holds the same progress at any
        // time.
        fTime += 1.0f;
        ExpectNear(EvaluatePath(sp, fTime).GetTranslate(), NiPoint3(kCase.fX, 0, 0));
    }

    // A curved segment: the length is the arc, and half the length is reached at the arc's middle.
    NiPathInterpolatorPtr spArc =
        Path(AK::TCBKEY, {{0, NiPoint3(0, 0, 0)}, {1, NiPoint3(1, 1, 0)}, {2, NiPoint3(2, 0, 0)}}, 0.5f, 0.5f);
    spArc->SetConstantSpeed(true);
    // The two straight lines between the keys measure 2 * sqrt(2), about 2.83, and a curve through
    // the same points cannot be shorter. The small margin leaves room for a length found by
    // numeric steps.
    EXPECT_GT(spArc->GetTotalLength(), 2.0f * std::sqrt(2.0f) - 1e-3f);
    // The keys lie evenly on both sides of x = 1, so half the arc length is reached at the middle
    // key.
    EXPECT_NEAR(EvaluatePath(spArc, 0.0f).GetTranslate().x, 1.0f, 1e-3f);
}

TEST_F(PathLookAtTest, FollowTurnsTheChosenAxisAlongTheCurve)
{
    // The path below runs straight along y, so its direction is the same at each point and the
    // time of the sample does not matter.
    const NiPoint3 kTangent(0, 1, 0);
    for (int16_t sAxis = 0; sAxis < 3; ++sAxis)
    {
        for (bool bFlip : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "axis " << sAxis << " flip " << bFlip);
            NiPathInterpolatorPtr sp = Path(AK::LINKEY, {{0, NiPoint3(0, 0, 0)}, {1, NiPoint3(0, 2, 0)}}, 0.0f, 1.0f);
            sp->SetFollow(true);
            sp->SetFollowAxis(sAxis);
            sp->SetFlip(bFlip);
            // Flipping reverses the chosen axis. The others must then be arranged so that axis 0
            // cross axis 1 is still axis 2; a mirrored frame could not be expressed as a
            // quaternion.
            const Matrix33 kM = RotationOf(EvaluatePath(sp, 0.5f));
            ExpectNear(kM.GetCol(static_cast<uint32_t>(sAxis)), bFlip ? -kTangent : kTangent);
            // A proper rotation.
            ExpectNear(kM.GetCol(0).Cross(kM.GetCol(1)), kM.GetCol(2));
        }
    }
}

TEST_F(PathLookAtTest, BankingScalesWithCurvature)
{
    const float fAngle = 0.5f;
    // A straight path has maximum curvature 0 and banks by the full angle everywhere.
    NiPathInterpolatorPtr sp = Path(AK::LINKEY, {{0, NiPoint3(0, 0, 0)}, {1, NiPoint3(2, 0, 0)}}, 0.0f, 1.0f);
    sp->SetFollow(true);
    sp->SetBank(true);
    sp->SetMaxBankAngle(fAngle);
    EXPECT_EQ(sp->GetMaxCurvature(), 0.0f);
    Matrix33 kM = RotationOf(EvaluatePath(sp, 0.5f));
    ExpectNear(kM.GetCol(0), NiPoint3(1, 0, 0));
    // Banking turns the frame about the direction of travel, here x. Column 1 has no z part before
    // the bank, so afterwards its z is plus or minus sin(0.5), about 0.479. The sign is left open
    // here.
    EXPECT_NEAR(std::fabs(kM.GetCol(1).z), std::sin(fAngle), 1e-4f);
    sp->SetBankDir(-1);
    // Reversing the bank direction must reverse the sign. The sample is taken at another time so
    // that the remembered value is not returned; on a straight path the frame is the same there.
    const Matrix33 kOther = RotationOf(EvaluatePath(sp, 0.25f));
    EXPECT_NEAR(kOther.GetCol(1).z, -kM.GetCol(1).z, 1e-4f);

    // A curved path: where the curvature reaches the maximum the full angle, less elsewhere.
    NiPathInterpolatorPtr spCurve =
        Path(AK::TCBKEY, {{0, NiPoint3(0, 0, 0)}, {1, NiPoint3(1, 1, 0)}, {2, NiPoint3(2, 0, 0)}}, 0.0f, 2.0f);
    spCurve->SetFollow(true);
    spCurve->SetBank(true);
    spCurve->SetMaxBankAngle(fAngle);
    ASSERT_GT(spCurve->GetMaxCurvature(), 0.0f);
    float fLargest = 0.0f;
    // Takes 21 samples from time 0 to 1, which cover the whole path as progress goes from 0 to 2.
    for (int i = 0; i <= 20; ++i)
    {
        // The curve lies in the xy plane, so the z part of column 1 comes from the bank alone and
        // its arc sine is the bank angle. The limit of 1 keeps a rounding error from giving asin a
        // value outside its range, which would yield NaN.
        const float fBank = std::asin(std::min(1.0f, std::fabs(RotationOf(EvaluatePath(spCurve, i / 20.0f)).GetCol(1).z)));
        EXPECT_LE(fBank, fAngle + 1e-3f);
        fLargest = std::max(fLargest, fBank);
    }
    // The upper limit alone would also hold for a path that never banks, so at least one sample
    // has to show some bank.
    EXPECT_GT(fLargest, 0.0f);
}

// Exposes the frame of a segment, which holds the blended normal as it is.
struct FramedPath : NiPathInterpolator
{
    using NiPathInterpolator::Frame;
};

// Neighbouring segments of a curve can have different normals where they meet, which would show as
// a sudden roll. The test compares the normals on both sides of a joint, first without smoothing
// and then with it. Frame takes the two keys of a segment and a position from 0 to 1 within it.
TEST_F(PathLookAtTest, SmoothingBlendsNormalsAcrossTheSeamOfAClosedCurve)
{
    // Normal (column 1 negated) at the end of the last segment and at the start of the first.
    auto SeamNormals = [](bool bOpen, float fSmoothing, NiPoint3& rkEnd, NiPoint3& rkStart) {
        NiPointer<FramedPath> sp = new FramedPath;
        sp->ReplacePathKeys(animtest::MakePositionKeys(AK::TCBKEY, {{0, NiPoint3(0, 0, 0)},
                                                                    {1, NiPoint3(2, 0, 1)},
                                                                    {2, NiPoint3(2, 2, 0)},
                                                                    {3, NiPoint3(0, 2, 1)},
                                                                    {4, NiPoint3(0, 0, 0)}}),
                            5, AK::TCBKEY);
        // The last key repeats the position of the first, which is enough for the new keys to be
        // taken as a closed curve. The next line then sets the state the caller asked for.
        EXPECT_FALSE(sp->GetOpenCurve());
        sp->SetOpenCurve(bOpen);
        sp->SetCurveFrame(true);
        sp->SetSmoothing(fSmoothing);
        // Segment 3 to 4 at its end and segment 0 to 1 at its start are the same point of the
        // closed curve, so any difference between the two normals is the seam.
        rkEnd = sp->Frame(3, 4, 1.0f).GetCol(1);
        rkStart = sp->Frame(0, 1, 0.0f).GetCol(1);
        // Within a segment, away from its ends, the segment's own normal.
        const Matrix33 kMiddle = sp->Frame(1, 2, 0.5f);
        // Smoothing is switched off to get the plain frame at the same place. The middle frame was
        // taken before with the caller's smoothing, and the two must agree.
        sp->SetSmoothing(0.0f);
        ExpectNear(kMiddle.GetCol(1), sp->Frame(1, 2, 0.5f).GetCol(1));
    };
    NiPoint3 kEnd, kStart;
    SeamNormals(false, 0.0f, kEnd, kStart);
    // A check on the test itself: without smoothing the normals have to differ clearly, or their
    // agreement with smoothing would mean nothing.
    EXPECT_GT((kEnd - kStart).Length(), 1e-2f) << "the fixture has no seam to smooth";
    SeamNormals(false, 0.25f, kEnd, kStart);
    ExpectNear(kEnd, kStart, 1e-4f);
    // The same points treated as an open curve have two separate ends, so smoothing must not pull
    // their normals together.
    SeamNormals(true, 0.25f, kEnd, kStart);
    EXPECT_GT((kEnd - kStart).Length(), 1e-2f) << "an open curve is smoothed at its ends";

    // Between the inner segments the same blend joins the normal at the end of one segment to
    // the normal at the start of the next.
    NiPointer<FramedPath> sp = new FramedPath;
    sp->ReplacePathKeys(animtest::MakePositionKeys(AK::TCBKEY, {{0, NiPoint3(0, 0, 0)},
                                                                {1, NiPoint3(2, 0, 1)},
                                                                {2, NiPoint3(2, 2, 0)},
                                                                {3, NiPoint3(0, 2, 1)}}),
                        4, AK::TCBKEY);
    sp->SetCurveFrame(true);
    // Four keys make three segments, which meet at keys 1 and 2. For each joint the end of segment
    // i - 1 is compared with the start of segment i.
    for (uint32_t i = 1; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        sp->SetSmoothing(0.0f);
        EXPECT_GT((sp->Frame(i - 1, i, 1.0f).GetCol(1) - sp->Frame(i, i + 1, 0.0f).GetCol(1)).Length(), 1e-2f)
            << "the fixture has no corner to smooth";
        sp->SetSmoothing(0.25f);
        ExpectNear(sp->Frame(i - 1, i, 1.0f).GetCol(1), sp->Frame(i, i + 1, 0.0f).GetCol(1));
    }
}

TEST_F(PathLookAtTest, SingleKeyPathYieldsThatPositionAndNoTurn)
{
    NiPathInterpolatorPtr sp = Path(AK::LINKEY, {{0, NiPoint3(3, 4, 5)}}, 0.0f, 1.0f);
    sp->SetFollow(true);
    for (bool bConstant : {false, true})
    {
        sp->SetConstantSpeed(bConstant);
        // A single point has no direction, so follow yields the identity rotation. The two passes
        // use different times, or the second could get the value remembered from the first.
        // Nothing is interpolated, so the values are compared exactly.
        const NiQuatTransform kValue = EvaluatePath(sp, bConstant ? 0.5f : 0.25f);
        EXPECT_EQ(kValue.GetTranslate(), NiPoint3(3, 4, 5));
        EXPECT_EQ(kValue.GetRotate(), Quaternion(1, 0, 0, 0));
    }
}

// ---- look-at ---------------------------------------------------------------------------------

struct LookAtScene
{
    // The object and the target are siblings under the root. The object stays at the origin, so a
    // target's position is also the direction to it as long as the root is not moved.
    LookAtScene()
    {
        spRoot = new NiNode;
        spRoot->SetName("Root");
        pkObject = new NiNode;
        pkObject->SetName("Eye");
        pkTarget = new NiNode;
        pkTarget->SetName("Target");
        spRoot->AttachChild(pkObject);
        spRoot->AttachChild(pkTarget);
    }
    void Place(const NiPoint3& kTarget)
    {
        pkTarget->SetTranslate(kTarget);
        // Look-at works with world positions, and these change only on an update. Changes to the
        // root, too, must be made before Place or be followed by an update.
        spRoot->Update(0.0f);
    }
    NiNodePtr spRoot;
    NiNode* pkObject;
    NiNode* pkTarget;
};

TEST_F(PathLookAtTest, LookAtPointsTheChosenAxisAtTheTarget)
{
    const struct
    {
        // The last three targets lie straight along the z axis, up or down. A frame built from the
        // look direction and z alone has no second direction there, so the check for a proper
        // rotation matters most in these cases.
        NiPoint3 kTarget;
        uint16_t usAxis;
    } kCases[] = {{NiPoint3(5, 0, 0), 0}, {NiPoint3(0, -5, 1), 1}, {NiPoint3(2, 3, 4), 2},
                  {NiPoint3(0, 0, 5), 0}, {NiPoint3(0, 0, -5), 2}, {NiPoint3(0, 0, -5), 1}};
    for (const auto& kCase : kCases)
    {
        for (bool bFlip : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "axis " << kCase.usAxis << " flip " << bFlip);
            LookAtScene k;
            k.Place(kCase.kTarget);
            NiLookAtInterpolatorPtr sp = new NiLookAtInterpolator(k.pkTarget, kCase.usAxis, bFlip);
            NiQuatTransform kValue = EvaluatePath(sp, 0.0f, k.pkObject);
            const Matrix33 kM = RotationOf(kValue);
            NiPoint3 kDir = kCase.kTarget;
            kDir.Normalize();
            // With flip on, the axis points to the target; with flip off, it points away from it.
            ExpectNear(kM.GetCol(kCase.usAxis), bFlip ? kDir : -kDir);
            ExpectNear(kM.GetCol(0).Cross(kM.GetCol(1)), kM.GetCol(2));
        }
    }
    // The target at the object: no turn.
    LookAtScene k;
    // The target is 0.01 away, not exactly at the object, so very small distances must count as no
    // direction as well.
    k.Place(NiPoint3(0, 0, 0.01f));
    NiLookAtInterpolatorPtr sp = new NiLookAtInterpolator(k.pkTarget, 2, true);
    EXPECT_EQ(EvaluatePath(sp, 0.0f, k.pkObject).GetRotate(), Quaternion(1, 0, 0, 0));
    // Nothing to look at: no value.
    NiLookAtInterpolatorPtr spNone = new NiLookAtInterpolator(nullptr, 0, false);
    NiQuatTransform kValue;
    EXPECT_FALSE(spNone->UpdateTransform(0.0f, k.pkObject, kValue));
    EXPECT_TRUE(kValue.IsInvalid());
}

TEST_F(PathLookAtTest, LookAtAccountsForTheParentAndAppliesItsTracks)
{
    LookAtScene k;
    Matrix33 kTurn;
    kTurn.MakeZRotation(1.0f);
    // The parent is turned and moved before Place, whose update brings the world transforms up to
    // date. A look-at that ignored the parent would give a wrong direction here.
    k.spRoot->SetRotate(kTurn);
    k.spRoot->SetTranslate(NiPoint3(1, 1, 1));
    k.Place(NiPoint3(3, -2, 0.5f));
    NiLookAtInterpolatorPtr sp = new NiLookAtInterpolator(k.pkTarget, 0, true);
    sp->SetTranslateInterpolator(new NiPoint3Interpolator(NiPoint3(0, 1, 0)));
    sp->SetScaleInterpolator(new NiFloatInterpolator(2.0f));
    NiQuatTransform kValue = EvaluatePath(sp, 0.0f, k.pkObject);
    EXPECT_EQ(kValue.GetTranslate(), NiPoint3(0, 1, 0));
    EXPECT_EQ(kValue.GetScale(), 2.0f);
    // In the world the X axis runs from the object's world position to the target's.
    const NiPoint3 kWorld = kTurn * NiPoint3(0, 1, 0) + NiPoint3(1, 1, 1);
    NiPoint3 kDir = k.pkTarget->GetWorldTranslate() - kWorld;
    kDir.Normalize();
    const Matrix33 kLocal = RotationOf(kValue);
    // The result is a rotation in the parent's space, so it is put behind the parent's rotation
    // before its x axis is compared with a world direction.
    ExpectNear((kTurn * kLocal).GetCol(0), kDir);

    // A roll turns the frame about its local Z axis.
    const float fRoll = 0.6f;
    sp->SetRollInterpolator(new NiFloatInterpolator(fRoll));
    // Evaluated at a new time, so that the roll track just set is taken into account.
    const Matrix33 kRolled = RotationOf(EvaluatePath(sp, 1.0f, k.pkObject));
    ExpectNear(kRolled.GetCol(2), kLocal.GetCol(2));
    // The rolled x axis is cos(0.6) times the old x axis plus sin(0.6) times the old y axis, about
    // 0.825 and 0.565. The chosen axis is x, so with a roll it no longer points at the target.
    EXPECT_NEAR(kRolled.GetCol(0).Dot(kLocal.GetCol(0)), std::cos(fRoll), 1e-4f);
    EXPECT_NEAR(kRolled.GetCol(0).Dot(kLocal.GetCol(1)), std::sin(fRoll), 1e-4f);

    // A track without a value voids the whole value.
    sp->SetScaleInterpolator(new NiFloatInterpolator);
    // The translation and look direction are still good, yet the update fails and the value it
    // keeps is invalid too, so no part of it can be applied.
    EXPECT_FALSE(sp->UpdateTransform(2.0f, k.pkObject, kValue));
    EXPECT_TRUE(sp->GetCurrentValue().IsInvalid());
}

TEST_F(PathLookAtTest, LookAtTargetIsStoredByNameAndBoundAgain)
{
    LookAtScene k;
    k.Place(NiPoint3(0, 4, 0));
    NiLookAtInterpolatorPtr sp = new NiLookAtInterpolator(k.pkTarget, 1, true);
    NiPointer<NiLookAtInterpolator> spCopy = static_cast<NiLookAtInterpolator*>(sp->CopyForTimeRange(0.0f, 1.0f));
    // The copy holds the target's name in place of the pointer, while the original keeps its
    // pointer.
    EXPECT_EQ(spCopy->GetLookAt(), nullptr);
    EXPECT_STREQ(spCopy->GetLookAtName(), "Target");
    EXPECT_EQ(sp->GetLookAt(), k.pkTarget);
    NiPointer<NiDefaultAVObjectPalette> spPalette = new NiDefaultAVObjectPalette(k.spRoot);
    // Binding looks the name up in the palette, sets the pointer and clears the name. After each
    // of these steps the copy holds either a pointer or a name, not both.
    EXPECT_TRUE(spCopy->BindNamedTargets(spPalette));
    EXPECT_EQ(spCopy->GetLookAt(), k.pkTarget);
    EXPECT_EQ(spCopy->GetLookAtName(), nullptr);
    k.pkTarget->SetName("Gone");
    EXPECT_TRUE(spCopy->StoreTargetNames());
    NiPointer<NiDefaultAVObjectPalette> spEmpty = new NiDefaultAVObjectPalette(nullptr);
    // The palette has no scene and so cannot find the name, and the failure is reported through
    // the return value.
    EXPECT_FALSE(spCopy->BindNamedTargets(spEmpty));
}

TEST_F(PathLookAtTest, BothRunUnderATransformController)
{
    LookAtScene k;
    k.Place(NiPoint3(0, 0, 6));
    NiTransformControllerPtr spLook = new NiTransformController;
    spLook->SetInterpolator(new NiLookAtInterpolator(k.pkTarget, 2, true));
    spLook->SetTarget(k.pkObject);
    NiPathInterpolatorPtr spPath = Path(AK::LINKEY, {{0, NiPoint3(0, 0, 0)}, {1, NiPoint3(4, 0, 0)}}, 0.0f, 1.0f);
    NiTransformControllerPtr spMove = new NiTransformController;
    spMove->SetInterpolator(spPath);
    spMove->SetTarget(k.pkTarget);
    // Takes the key time range from the path, whose progress keys run from 0 to 1.
    spMove->ResetKeyTimeRange();
    k.spRoot->Update(0.5f);
    // At 0.5 the path is halfway to x = 4. The position replaces the one set by Place, so the
    // target drops from z = 6 to the x axis.
    EXPECT_EQ(k.pkTarget->GetTranslate(), NiPoint3(2, 0, 0));
    k.spRoot->Update(0.75f);
    ExpectNear(k.pkTarget->GetTranslate(), NiPoint3(3, 0, 0));
    k.spRoot->Update(0.8f);
    NiPoint3 kDir = k.pkTarget->GetWorldTranslate();
    kDir.Normalize();
    // The look-at ran against the target's world position of the previous frame at the latest.
    const NiPoint3 kAxis = k.pkObject->GetRotate().GetCol(2);
    // At first the target was straight up, where the z axis has no x part. An x part above zero
    // shows that the look-at has followed the move. The exact direction is not checked, as it may
    // lag by one update.
    EXPECT_GT(kAxis.x, 0.0f);
    EXPECT_NEAR(kAxis.Length(), 1.0f, 1e-4f);
}

TEST_F(PathLookAtTest, BothRunInsideAControllerSequenceFromItsFile)
{
    // Patrol: Mover runs the path (+x, then +y) with follow; Eye, at (0, -3, 0), points its X axis
    // at Mover, which the file names instead of pointing to it.
    NiPathInterpolatorPtr spPath =
        Path(AK::LINKEY, {{0, NiPoint3(0, 0, 0)}, {1, NiPoint3(4, 0, 0)}, {2, NiPoint3(4, 4, 0)}},
             0.0f, 2.0f);
    spPath->SetFollow(true);
    NiLookAtInterpolatorPtr spLook = new NiLookAtInterpolator(nullptr, 0, true);
    // This node is in no scene; it lends its name. StoreTargetNames turns the pointer into the
    // text "Mover", and the sequence then goes through its file with that name alone.
    NiNodePtr spStandIn = new NiNode;
    spStandIn->SetName("Mover");
    spLook->SetLookAt(spStandIn);
    ASSERT_TRUE(spLook->StoreTargetNames());
    NiControllerSequencePtr spPatrol = new NiControllerSequence("Patrol", 2, 2);
    ASSERT_GE(spPatrol->AddInterpolator(spPath, "Mover", nullptr, "NiTransformController", nullptr,
                                        nullptr),
              0);
    ASSERT_GE(spPatrol->AddInterpolator(spLook, "Eye", nullptr, "NiTransformController", nullptr,
                                        nullptr),
              0);
    spPatrol->SetBeginKeyTime(0.0f);
    // Matches the progress keys: in one second the path runs from 0 to 2, so with looping each
    // pass covers the whole way.
    spPatrol->SetEndKeyTime(1.0f);
    spPatrol->SetCycleType(NiControllerSequence::LOOP);
    // Writing and reading gives new objects, so what plays below has nothing left of the
    // interpolators built here but what the file holds.
    const auto kLoaded = animtest::RoundTrip({spPatrol});
    ASSERT_EQ(kLoaded.size(), 1u);
    NiControllerSequence* pkLoaded =
        NiDynamicCast(NiControllerSequence, static_cast<NiObject*>(kLoaded[0]));
    ASSERT_NE(pkLoaded, nullptr);

    // The scene is built after loading, so the look-at has to find this Mover by name when the
    // sequence is used, not the node that lent the name above.
    NiNodePtr spRoot = new NiNode;
    spRoot->SetName("Root");
    NiNode* pkMover = new NiNode;
    pkMover->SetName("Mover");
    NiNode* pkEye = new NiNode;
    pkEye->SetName("Eye");
    pkEye->SetTranslate(NiPoint3(0, -3, 0));
    spRoot->AttachChild(pkMover);
    spRoot->AttachChild(pkEye);
    NiControllerManager* pkManager = new NiControllerManager(spRoot, false);
    ASSERT_TRUE(pkManager->AddSequence(pkLoaded));
    ASSERT_TRUE(pkLoaded->Activate(0, true, 1.0f, 0.0f, nullptr, false));
    spRoot->Update(0.0f);

    const struct
    {
        // Time 0.25 is progress 0.5, halfway along x; 0.75 is progress 1.5, halfway up the second
        // leg, where the heading has turned to y. Time 1.25 loops back to 0.25 and must repeat the
        // first sample.
        float fTime;
        NiPoint3 kAt, kHeading;
    } kSamples[] = {{0.25f, NiPoint3(2, 0, 0), NiPoint3(1, 0, 0)},
                    {0.75f, NiPoint3(4, 2, 0), NiPoint3(0, 1, 0)},
                    {1.25f, NiPoint3(2, 0, 0), NiPoint3(1, 0, 0)}};
    for (const auto& kSample : kSamples)
    {
        SCOPED_TRACE(kSample.fTime);
        // The second update at the same time sees where Mover went in the first.
        spRoot->Update(kSample.fTime);
        spRoot->Update(kSample.fTime);
        ExpectNear(pkMover->GetTranslate(), kSample.kAt);
        ExpectNear(pkMover->GetRotate().GetCol(0), kSample.kHeading);
        // The look-at has no translation track, so Eye must keep the position it was given in the
        // scene.
        EXPECT_EQ(pkEye->GetTranslate(), NiPoint3(0, -3, 0));
        // At the first sample the direction is (2, 0, 0) - (0, -3, 0) = (2, 3, 0), which
        // normalises to about (0.555, 0.832, 0). The root is not moved, so local and world
        // directions agree.
        NiPoint3 kDir = kSample.kAt - NiPoint3(0, -3, 0);
        kDir.Normalize();
        ExpectNear(pkEye->GetRotate().GetCol(0), kDir);
    }
}
} // namespace
