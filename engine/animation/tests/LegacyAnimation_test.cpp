// Old animation forms: path, look-at and roll controllers of scene files before 10.1.0.104
// turned into transform controllers on load, and legacy keyframe sequences turned into
// controller sequences.
#include "AnimTestSupport.h"

#include "engine/animation/NiControllerManager.h"
#include "engine/animation/NiControllerSequence.h"
#include "engine/animation/NiFloatInterpolator.h"
#include "engine/animation/NiKeyframeManager.h"
#include "engine/animation/NiLookAtController.h"
#include "engine/animation/NiLookAtInterpolator.h"
#include "engine/animation/NiPathController.h"
#include "engine/animation/NiPathInterpolator.h"
#include "engine/animation/NiRollController.h"
#include "engine/animation/NiSequence.h"
#include "engine/animation/NiSequenceStreamHelper.h"
#include "engine/animation/NiTextKeyExtraData.h"
#include "engine/animation/NiTransformController.h"
#include "engine/animation/NiTransformInterpolator.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiStringExtraData.h"
#include "engine/main/NifStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace
{
using AK = AnimationKeys;
using animtest::Bytes;

constexpr uint32_t kV = NifStream::MakeVersion(10, 0, 1, 0);
// Link value for no object. Links are indices into the file's object list and 0 is a valid index,
// so an absent link cannot be written as 0.
constexpr uint32_t kLegacyAnimationNone = 0xFFFFFFFF;

// Appends one NiNode record. The field order is the file layout itself, so adding, dropping or
// reordering a write shifts everything the loader reads after it. Controller and child arguments
// are object indices and must match the type table passed to Header.
void Node(Bytes& b, const char* pcName, uint32_t uiController, std::initializer_list<uint32_t> kChildren,
          float fX = 0.0f, uint32_t uiVersion = kV)
{
    b.Object(uiVersion).Str(pcName).U32(0).U32(uiController).U16(0);
    // Thirteen floats: translation (fX, 0, 0), the nine values of an identity rotation, then scale
    // 1.
    b.F32s({fX, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1}).U32(0).U32(kLegacyAnimationNone);
    b.U32(static_cast<uint32_t>(kChildren.size()));
    for (uint32_t u : kChildren)
        b.U32(u);
    b.U32(0);
}

// Time-controller fields: next, flag word, frequency, phase, key range 0..1, target.
void TimeController(Bytes& b, uint32_t uiNext, uint16_t usFlags, uint32_t uiTarget, uint32_t uiVersion = kV)
{
    // Only the shared base fields are written. The caller must append the fields of the concrete
    // controller straight afterwards, or the next record is read from the wrong offset.
    b.Object(uiVersion).U32(uiNext).U16(usFlags).F32s({1, 0, 0, 1}).U32(uiTarget);
}

// Loads a byte image and returns its first top-level object. The result must be kept in a smart
// pointer while raw pointers into the graph are in use, because the list of loaded objects dies on
// return.
NiObjectPtr LoadFirst(const std::vector<uint8_t>& kBytes)
{
    std::string kError;
    // A failed load is reported with EXPECT, since gtest's ASSERT macros need a function returning
    // void. The caller then gets null and has to stop at its own ASSERT.
    auto kLoaded = animtest::LoadBytes(kBytes, &kError);
    EXPECT_FALSE(kLoaded.empty()) << kError;
    return kLoaded.empty() ? nullptr : kLoaded[0];
}

// Walks the controller chain to its null end. The tests use the count to show that old controllers
// were replaced or merged, rather than kept beside the new one.
uint32_t CountControllers(NiObjectNET* pk)
{
    uint32_t u = 0;
    for (NiTimeController* pkC = pk->GetControllers(); pkC; pkC = pkC->GetNext())
        ++u;
    return u;
}

class LegacyAnimationTest : public ::testing::Test
{
protected:
    // gtest calls this before each test, so the helper has to tolerate being run repeatedly in one
    // process.
    void SetUp() override { animtest::EnsureAnimationClasses(); }
};

TEST_F(LegacyAnimationTest, PathControllerOfA10010FileBecomesATransformControllerWithAPath)
{
    Bytes b;
    // The second list gives the type index of each object in file order: 0 is the node, 1 the path
    // controller, 2 the position data and 3 the float data. The links written below use these
    // object numbers.
    b.Header(kV, {"NiNode", "NiPathController", "NiPosData", "NiFloatData"}, {0, 1, 2, 3});
    Node(b, "Mover", 1, {});
    // Path flags follow and open curve, carried in the flag word above the timing bits (before
    // 10.0.1.1 the word has no play-backwards bit, so they start at bit 4 in the file).
    TimeController(b, kLegacyAnimationNone, static_cast<uint16_t>(0x0008 | (0x22 << 4)), 0);
    // Bank direction 1, maximum bank angle 0, smoothing 0 and follow axis 0 (X), then links to the
    // position data (object 2) and the float data (object 3).
    b.I32(1).F32(0).F32(0).U16(0).U32(2).U32(3);
    // Two linear position keys, each a time and a point: the origin at time 0 and (0, 4, 0) at
    // time 1.
    b.Object(kV).U32(2).U32(AK::LINKEY).F32s({0, 0, 0, 0, 1, 0, 4, 0});
    // The float track gives the position along the path, from 0 at time 0 to 1 at time 1.
    b.Object(kV).U32(2).U32(AK::LINKEY).F32s({0, 0, 1, 1});
    b.Roots({0});
    NiObjectPtr sp = LoadFirst(b.m_k);
    NiNode* pkNode = NiDynamicCast(NiNode, static_cast<NiObject*>(sp));
    ASSERT_NE(pkNode, nullptr);
    // The new controller must take the place of the old one in the chain, not join it.
    EXPECT_EQ(CountControllers(pkNode), 1u);
    NiTransformController* pkCtlr = NiDynamicCast(NiTransformController, pkNode->GetControllers());
    ASSERT_NE(pkCtlr, nullptr);
    EXPECT_EQ(pkCtlr->GetTarget(), pkNode);
    EXPECT_TRUE(pkCtlr->GetActive());
    // The upper key time comes from the range 0..1 that TimeController wrote, so timing survives
    // the conversion.
    EXPECT_EQ(pkCtlr->GetHiKeyTime(), 1.0f);
    NiPathInterpolator* pkPath = NiDynamicCast(NiPathInterpolator, pkCtlr->GetInterpolator());
    ASSERT_NE(pkPath, nullptr);
    EXPECT_TRUE(pkPath->GetFollow());
    EXPECT_TRUE(pkPath->GetOpenCurve());
    // 0x22 leaves bit 0x10 clear. The flag test further down uses 0x32, which differs by that bit
    // alone and expects constant speed to be on.
    EXPECT_FALSE(pkPath->GetConstantSpeed());
    // At time 0.5 the float track yields 0.5, which is halfway along the segment from y = 0 to y =
    // 4, hence y = 2.
    pkNode->Update(0.5f);
    EXPECT_NEAR(pkNode->GetTranslate().y, 2.0f, 1e-5f);
    // Following the curve along +Y turns the X axis onto it.
    EXPECT_NEAR(pkNode->GetRotate().GetCol(0).y, 1.0f, 1e-5f);
}

TEST_F(LegacyAnimationTest, LookAtAndRollInEitherOrderBecomeOneControllerWithTheRollTrack)
{
    for (bool bRollFirst : {false, true})
    {
        SCOPED_TRACE(bRollFirst ? "roll first" : "look-at first");
        // Objects 3 and 4 are the two controllers. Their order is the order in Eye's chain, so
        // swapping the indices swaps which one the loader meets first.
        const uint32_t uiLook = bRollFirst ? 4 : 3;
        Bytes b;
        // Objects 0 to 2 are Root, Eye and Target, 3 and 4 the controllers, and 5 the roll data.
        // The two middle type indices must swap together with uiLook, or the records written below
        // would be read as the wrong class.
        b.Header(kV, {"NiNode", "NiLookAtController", "NiRollController", "NiFloatData"},
                 {0, 0, 0, static_cast<uint16_t>(bRollFirst ? 2 : 1), static_cast<uint16_t>(bRollFirst ? 1 : 2), 3});
        Node(b, "Root", kLegacyAnimationNone, {1, 2});
        Node(b, "Eye", 3, {});
        Node(b, "Target", kLegacyAnimationNone, {}, 5.0f);
        // Records must be written in index order, so the loop runs over object numbers and picks
        // the body by index. Object 3 links on to 4, and 4 ends the chain.
        for (uint32_t u = 3; u <= 4; ++u)
        {
            const uint32_t uiNext = u == 3 ? 4 : kLegacyAnimationNone;
            if (u == uiLook)
            {
                // Look-at flags: flip, axis X.
                TimeController(b, uiNext, static_cast<uint16_t>(0x0008 | (0x01 << 4)), 1);
                // The look-at link names object 2, the Target node at x = 5.
                b.U32(2);
            }
            else
            {
                TimeController(b, uiNext, 0x0008, 1);
                b.U32(5);
            }
        }
        // Both roll keys hold 0.5, so the expected rotation does not depend on the time sampled.
        b.Object(kV).U32(2).U32(AK::LINKEY).F32s({0, 0.5f, 1, 0.5f});
        b.Roots({0});
        NiObjectPtr sp = LoadFirst(b.m_k);
        NiNode* pkRoot = NiDynamicCast(NiNode, static_cast<NiObject*>(sp));
        ASSERT_NE(pkRoot, nullptr);
        NiAVObject* pkEye = pkRoot->GetObjectByName("Eye");
        ASSERT_NE(pkEye, nullptr);
        // Two controllers went in and one must come out, whichever came first.
        ASSERT_EQ(CountControllers(pkEye), 1u);
        NiTransformController* pkCtlr = NiDynamicCast(NiTransformController, pkEye->GetControllers());
        ASSERT_NE(pkCtlr, nullptr);
        NiLookAtInterpolator* pkLook = NiDynamicCast(NiLookAtInterpolator, pkCtlr->GetInterpolator());
        ASSERT_NE(pkLook, nullptr);
        EXPECT_EQ(pkLook->GetLookAt(), pkRoot->GetObjectByName("Target"));
        EXPECT_TRUE(pkLook->GetFlip());
        ASSERT_NE(pkLook->GetRollInterpolator(), nullptr);
        pkRoot->Update(0.0f);
        pkRoot->Update(0.5f);
        // X pointed at the target (frame X, Z, -Y), then rolled by 0.5 about the local Z axis.
        const Matrix33& kR = pkEye->GetRotate();
        // Rolling the frame (X, Z, -Y) by 0.5 turns the first column into cos 0.5 along X plus sin
        // 0.5 along Z, about (0.878, 0, 0.479). The third column is the roll axis and stays at -Y.
        EXPECT_NEAR(kR.GetCol(0).x, std::cos(0.5f), 1e-4f);
        EXPECT_NEAR(kR.GetCol(0).z, std::sin(0.5f), 1e-4f);
        EXPECT_NEAR(kR.GetCol(2).y, -1.0f, 1e-4f);
    }
}

TEST_F(LegacyAnimationTest, PathAndLookAtFlagsComeFromTheWordOrTheirOwnField)
{
    // Before 10.0.1.2 the flags ride in the time controller's word (from bit 4 up in the file);
    // later files store them in a field of their own.
    for (uint32_t uiVersion : {kV, NifStream::MakeVersion(10, 1, 0, 0)})
    {
        SCOPED_TRACE(testing::Message() << std::hex << uiVersion);
        const bool bField = uiVersion >= NifStream::MakeVersion(10, 0, 1, 2);
        // Path: open curve, constant speed, follow. Look-at: flip, axis Z.
        const uint16_t usPath = 0x32, usLook = 0x05;
        Bytes b;
        // Object order: Root, Mover, Eye, path controller 3, look-at controller 4, position data
        // 5, float data 6.
        b.Header(uiVersion, {"NiNode", "NiPathController", "NiLookAtController", "NiPosData", "NiFloatData"},
                 {0, 0, 0, 1, 2, 3, 4});
        Node(b, "Root", kLegacyAnimationNone, {1, 2}, 0.0f, uiVersion);
        Node(b, "Mover", 3, {}, 0.0f, uiVersion);
        Node(b, "Eye", 4, {}, 0.0f, uiVersion);
        // For the later version the flag word keeps just its timing bits and the flags follow as a
        // separate 16-bit value. Writing both forms, or neither, would shift the remaining fields.
        TimeController(b, kLegacyAnimationNone, static_cast<uint16_t>(0x0008 | (bField ? 0 : usPath << 4)), 1, uiVersion);
        if (bField)
            b.U16(usPath);
        // The path settings differ from one another, so a field read from the wrong place fails
        // one of the checks below. The last two values are the links to objects 5 and 6.
        b.I32(-1).F32(0.25f).F32(0.1f).U16(1).U32(5).U32(6);
        TimeController(b, kLegacyAnimationNone, static_cast<uint16_t>(0x0008 | (bField ? 0 : usLook << 4)), 2, uiVersion);
        if (bField)
            b.U16(usLook);
        // Eye looks at object 1, the Mover node, which is itself moved by the path.
        b.U32(1);
        b.Object(uiVersion).U32(2).U32(AK::LINKEY).F32s({0, 0, 0, 0, 1, 0, 4, 0});
        b.Object(uiVersion).U32(2).U32(AK::LINKEY).F32s({0, 0, 1, 1});
        b.Roots({0});
        NiObjectPtr sp = LoadFirst(b.m_k);
        NiNode* pkRoot = NiDynamicCast(NiNode, static_cast<NiObject*>(sp));
        ASSERT_NE(pkRoot, nullptr);
        NiAVObject* pkMover = pkRoot->GetObjectByName("Mover");
        NiAVObject* pkEye = pkRoot->GetObjectByName("Eye");
        ASSERT_TRUE(pkMover && pkEye);
        auto* pkMove = NiDynamicCast(NiTransformController, pkMover->GetControllers());
        auto* pkLook = NiDynamicCast(NiTransformController, pkEye->GetControllers());
        ASSERT_TRUE(pkMove && pkLook);
        NiPathInterpolator* pkPath = NiDynamicCast(NiPathInterpolator, pkMove->GetInterpolator());
        NiLookAtInterpolator* pkLookAt = NiDynamicCast(NiLookAtInterpolator, pkLook->GetInterpolator());
        ASSERT_TRUE(pkPath && pkLookAt);
        EXPECT_TRUE(pkPath->GetOpenCurve());
        EXPECT_TRUE(pkPath->GetConstantSpeed());
        EXPECT_TRUE(pkPath->GetFollow());
        // Flip and bank are not set in 0x32. A flag word shifted by one bit would disturb these
        // checks or the ones above.
        EXPECT_FALSE(pkPath->GetFlip());
        EXPECT_FALSE(pkPath->GetBank());
        EXPECT_EQ(pkPath->GetBankDir(), -1);
        EXPECT_EQ(pkPath->GetMaxBankAngle(), 0.25f);
        EXPECT_EQ(pkPath->GetSmoothing(), 0.1f);
        EXPECT_EQ(pkPath->GetFollowAxis(), 1);
        EXPECT_TRUE(pkLookAt->GetFlip());
        EXPECT_EQ(pkLookAt->GetAxis(), 2u);
        EXPECT_EQ(pkLookAt->GetLookAt(), pkMover);
    }
}

TEST_F(LegacyAnimationTest, LookAtTakesTheObjectsKeyframeTracksInEitherOrder)
{
    for (bool bLookFirst : {false, true})
    {
        SCOPED_TRACE(bLookFirst ? "look-at first" : "keyframes first");
        // Index of the keyframe controller; the look-at controller takes the other of 3 and 4. As
        // in the roll test, the type table has to swap in step.
        const uint32_t uiKeys = bLookFirst ? 4 : 3;
        Bytes b;
        b.Header(kV, {"NiNode", "NiKeyframeController", "NiLookAtController", "NiKeyframeData"},
                 {0, 0, 0, static_cast<uint16_t>(bLookFirst ? 2 : 1), static_cast<uint16_t>(bLookFirst ? 1 : 2), 3});
        Node(b, "Root", kLegacyAnimationNone, {1, 2});
        Node(b, "Eye", 3, {});
        Node(b, "Target", kLegacyAnimationNone, {}, 5.0f);
        for (uint32_t u = 3; u <= 4; ++u)
        {
            const uint32_t uiNext = u == 3 ? 4 : kLegacyAnimationNone;
            if (u == uiKeys)
            {
                TimeController(b, uiNext, 0x0008, 1);
                b.U32(5);
            }
            else
            {
                // Look-at flags: flip, axis X.
                TimeController(b, uiNext, static_cast<uint16_t>(0x0008 | (0x01 << 4)), 1);
                b.U32(2);
            }
        }
        // A rotation key (dropped), z rising 0..2 and scale 1..3 over 0..1.
        b.Object(kV).U32(1).U32(AK::LINKEY).F32s({0, 0, 0, 0, 1});
        b.U32(2).U32(AK::LINKEY).F32s({0, 0, 0, 0, 1, 0, 0, 2});
        b.U32(2).U32(AK::LINKEY).F32s({0, 1, 1, 3});
        b.Roots({0});
        NiObjectPtr sp = LoadFirst(b.m_k);
        NiNode* pkRoot = NiDynamicCast(NiNode, static_cast<NiObject*>(sp));
        ASSERT_NE(pkRoot, nullptr);
        NiAVObject* pkEye = pkRoot->GetObjectByName("Eye");
        ASSERT_NE(pkEye, nullptr);
        ASSERT_EQ(CountControllers(pkEye), 1u);
        NiTransformController* pkCtlr = NiDynamicCast(NiTransformController, pkEye->GetControllers());
        ASSERT_NE(pkCtlr, nullptr);
        NiLookAtInterpolator* pkLook = NiDynamicCast(NiLookAtInterpolator, pkCtlr->GetInterpolator());
        ASSERT_NE(pkLook, nullptr);
        EXPECT_NE(pkLook->GetTranslateInterpolator(), nullptr);
        EXPECT_NE(pkLook->GetScaleInterpolator(), nullptr);
        // The dropped rotation track must not reappear as a roll.
        EXPECT_EQ(pkLook->GetRollInterpolator(), nullptr);
        pkRoot->Update(0.0f);
        pkRoot->Update(0.5f);
        // Halfway through the tracks z is 1, between 0 and 2, and scale is 2, between 1 and 3.
        EXPECT_NEAR(pkEye->GetTranslate().z, 1.0f, 1e-5f);
        EXPECT_NEAR(pkEye->GetScale(), 2.0f, 1e-5f);
        // The aim must start from the animated position. From (0, 0, 1) to (5, 0, 0) the direction
        // is about (0.981, 0, -0.196); aiming from the unmoved origin would give (1, 0, 0) and
        // miss the z tolerance.
        NiPoint3 kDir = NiPoint3(5, 0, 0) - pkEye->GetTranslate();
        kDir.Normalize();
        const NiPoint3 kAxis = pkEye->GetRotate().GetCol(0);
        EXPECT_NEAR(kAxis.x, kDir.x, 1e-4f);
        EXPECT_NEAR(kAxis.y, kDir.y, 1e-4f);
        EXPECT_NEAR(kAxis.z, kDir.z, 1e-4f);
    }
}

TEST_F(LegacyAnimationTest, DamagedOldControllersAreRefused)
{
    // The look-at link names a float data object; the float data's count runs past the file.
    Bytes b;
    b.Header(kV, {"NiNode", "NiLookAtController", "NiFloatData"}, {0, 1, 2});
    Node(b, "Eye", 1, {});
    TimeController(b, kLegacyAnimationNone, 0x0008, 0);
    b.U32(2);
    // The count claims 1000 keys, but the record holds a single key of two floats.
    b.Object(kV).U32(1000).U32(AK::LINKEY).F32s({0, 0});
    b.Roots({0});
    std::string kError;
    // A refused load yields no objects at all and leaves a message, rather than returning a partly
    // linked scene.
    EXPECT_TRUE(animtest::LoadBytes(b.m_k, &kError).empty());
    EXPECT_FALSE(kError.empty());
}

// Builds a controller that moves its target along X from 0 to fTo over times 0 to 1. It has no
// target yet; the caller attaches it with SetTarget, which also decides its place in the chain.
NiTransformControllerPtr MoveX(float fTo, NiTimeController::CycleType eCycle)
{
    NiTransformDataPtr spData = new NiTransformData;
    // The key count passed here must match the number of keys in the list above it.
    spData->ReplacePosKeys(animtest::MakePositionKeys(AK::LINKEY, {{0, NiPoint3(0, 0, 0)}, {1, NiPoint3(fTo, 0, 0)}}),
                           2, AK::LINKEY);
    NiTransformControllerPtr sp = new NiTransformController;
    sp->SetInterpolator(new NiTransformInterpolator(spData));
    sp->SetLoKeyTime(0.0f);
    sp->SetHiKeyTime(1.0f);
    sp->SetCycleType(eCycle);
    return sp;
}

TEST_F(LegacyAnimationTest, StreamHelperBecomesAControllerSequenceThatTheManagerPlays)
{
    NiNodePtr spRoot = new NiNode;
    spRoot->SetName("Root");
    NiNode* pkA = new NiNode;
    pkA->SetName("A");
    NiNode* pkB = new NiNode;
    pkB->SetName("B");
    spRoot->AttachChild(pkA);
    spRoot->AttachChild(pkB);

    // Extra data (text keys, A, B) pair with the controllers (C1, C2) in chain order.
    NiSequenceStreamHelperPtr spHelper = new NiSequenceStreamHelper;
    spHelper->SetName("Walk");
    std::unique_ptr<NiTextKey[]> pkKeys(new NiTextKey[1]);
    pkKeys[0] = NiTextKey(0.5f, "step");
    NiTextKeyExtraDataPtr spTextKeys = new NiTextKeyExtraData(std::move(pkKeys), 1);
    // Text keys go in ahead of the names. They take no controller, so A still pairs with the first
    // one.
    spHelper->AddExtraData(spTextKeys);
    spHelper->AddExtraData(new NiStringExtraData("A"));
    spHelper->AddExtraData(new NiStringExtraData("B"));
    NiTransformControllerPtr spC1 = MoveX(2.0f, NiTimeController::REVERSE);
    NiTransformControllerPtr spC2 = MoveX(-4.0f, NiTimeController::CLAMP);
    // SetTarget puts a controller at the head of the target's chain, so C2 is attached first to
    // end up behind C1. Reversing the two calls would pair A with C2 and B with C1.
    spC2->SetTarget(spHelper);
    spC1->SetTarget(spHelper);
    ASSERT_EQ(spC1->GetNext(), spC2);

    NifStream kStream;
    // Insertion order sets the indices used below: Root is 0 and the helper is 1.
    kStream.InsertObject(spRoot);
    kStream.InsertObject(spHelper);
    ASSERT_LT(kStream.GetFileVersion(), NifStream::MakeVersion(4, 1, 0, 3));
    // Index 0 holds a plain node and index 3 lies past the two inserted objects. Both give null.
    EXPECT_EQ(NiSequence::LoadFromStream(kStream, 0, nullptr), nullptr);
    EXPECT_EQ(NiSequence::LoadFromStream(kStream, 3, nullptr), nullptr);
    NiControllerSequencePtr spSequence = NiControllerSequence::LoadSequenceFromStream(kStream, 1);
    ASSERT_NE(spSequence, nullptr);
    EXPECT_STREQ(spSequence->GetName(), "Walk");
    EXPECT_EQ(spSequence->GetTextKeys(), spTextKeys);
    // The controllers were made with REVERSE and CLAMP, neither of which reaches the sequence; it
    // comes out as LOOP.
    EXPECT_EQ(spSequence->GetCycleType(), NiControllerSequence::LOOP);
    ASSERT_EQ(spSequence->GetInterpolatorCount(), 2u);
    EXPECT_STREQ(spSequence->GetIDTag(0)->GetAVObjectName(), "A");
    EXPECT_STREQ(spSequence->GetIDTag(1)->GetAVObjectName(), "B");
    // Conversion takes the helper apart: its extra data is gone and C1 no longer links to C2, so
    // the helper cannot be converted a second time with the same result.
    EXPECT_EQ(spHelper->GetExtraDataCount(), 0u);
    EXPECT_EQ(spC1->GetNext(), nullptr);

    // The sequence stores object names, not pointers. The manager is built on Root, beneath which
    // A and B are found.
    NiControllerManagerPtr spManager = new NiControllerManager(spRoot, false);
    ASSERT_TRUE(spManager->AddSequence(spSequence));
    ASSERT_TRUE(spSequence->Activate(0, true, 1.0f, 0.0f, nullptr, false));
    spRoot->Update(0.0f);
    spRoot->Update(0.5f);
    // Half of the way to 2 is 1 and half of the way to -4 is -2, which also shows that each track
    // reached its own node.
    EXPECT_NEAR(pkA->GetTranslate().x, 1.0f, 1e-5f);
    EXPECT_NEAR(pkB->GetTranslate().x, -2.0f, 1e-5f);
}

TEST_F(LegacyAnimationTest, StreamHelperWithMoreNamesThanControllersPairsTheRestWithNone)
{
    NiSequenceStreamHelperPtr spHelper = new NiSequenceStreamHelper;
    spHelper->AddExtraData(new NiStringExtraData("A"));
    spHelper->AddExtraData(new NiStringExtraData("B"));
    // One controller for two names: A gets it and B is left without.
    NiTransformControllerPtr spC1 = MoveX(1.0f, NiTimeController::LOOP);
    spC1->SetTarget(spHelper);
    NifStream kStream;
    kStream.InsertObject(spHelper);
    // The helper has no name of its own here, and the sequence takes the one passed in.
    NiSequencePtr sp = NiSequence::LoadFromStream(kStream, 0, "Named");
    ASSERT_NE(sp, nullptr);
    EXPECT_STREQ(sp->GetName(), "Named");
    ASSERT_EQ(sp->GetCount(), 2u);
    EXPECT_EQ(sp->GetControllerAt(0), spC1);
    EXPECT_EQ(sp->GetControllerAt(1), nullptr);
    // Index 2 is past the end and also gives null, so a null controller alone does not tell an
    // unpaired name from a bad index; compare with GetCount.
    EXPECT_EQ(sp->GetControllerAt(2), nullptr);
    EXPECT_EQ(NiSequence::LoadFromFile("no/such/file.kf", 0, nullptr), nullptr);
}
// A manager with two embedded sequences of one name and an external sequence that names the
// manager's own file.
std::vector<uint8_t> ManagerFile(const std::string& kSelf)
{
    Bytes b;
    // Object 0 is the node, 1 the manager, 2 and 3 the two sequences.
    b.Header(kV, {"NiNode", "NiKeyframeManager", "NiSequence"}, {0, 1, 2, 2});
    Node(b, "Root", 1, {});
    TimeController(b, kLegacyAnimationNone, 0x0008, 0);
    // Three entries, each led by a byte that tells its kind. 0 is followed by a link to an
    // embedded sequence, here objects 2 and 3; 1 is followed by a name, a file path and an index
    // into that file's top-level objects.
    b.U32(3).U8(0).U32(2).U8(0).U32(3).U8(1).Str("Ext").Str(kSelf).U32(1);
    // The values 7 and 9 tell the two Walk sequences apart. The first has no pairs; the second has
    // one, the name Root with no controller.
    b.Object(kV).Str("Walk").U32(7).U32(kLegacyAnimationNone).U32(0);
    b.Object(kV).Str("Walk").U32(9).U32(kLegacyAnimationNone).U32(1).Str("Root").U32(kLegacyAnimationNone);
    // Object 2 is a root as well, so index 1 of the external entry leads to the sequence with
    // value 7.
    b.Roots({0, 2});
    return b.m_k;
}

TEST_F(LegacyAnimationTest, KeyframeManagerStoresSequencesByNameAndRefusesFilesThatNameThemselves)
{
    // The same string is written into the file and used to open it, which makes the external entry
    // refer back to the file being loaded.
    const std::string kPath = ::testing::TempDir() + "keyframe_manager_self.nif";
    const std::vector<uint8_t> kBytes = ManagerFile(kPath);
    {
        // The inner scope closes the stream, so the bytes are flushed to disk before LoadFile
        // reads them.
        std::ofstream kOut(kPath, std::ios::binary);
        kOut.write(reinterpret_cast<const char*>(kBytes.data()), static_cast<std::streamsize>(kBytes.size()));
    }
    NifStream kStream;
    ASSERT_TRUE(kStream.LoadFile(kPath)) << kStream.GetLastErrorMessage();
    NiNode* pkRoot = NiDynamicCast(NiNode, kStream.GetObjectAt(0));
    ASSERT_NE(pkRoot, nullptr);
    NiKeyframeManager* pkManager = NiDynamicCast(NiKeyframeManager, pkRoot->GetControllers());
    ASSERT_NE(pkManager, nullptr);
    // Three entries give two sequences, because both Walk entries share one name.
    EXPECT_EQ(pkManager->GetSequenceCount(), 2u);
    NiSequence* pkWalk = pkManager->GetSequence("Walk");
    ASSERT_NE(pkWalk, nullptr);
    EXPECT_EQ(pkWalk->GetValue(), 9u) << "the later sequence of a name replaces the earlier";
    ASSERT_EQ(pkWalk->GetCount(), 1u);
    EXPECT_STREQ(pkWalk->GetNameAt(0), "Root");
    // The external sequence loads once; inside that load the file's own reference is refused.
    NiSequence* pkExt = pkManager->GetSequence("Ext");
    ASSERT_NE(pkExt, nullptr);
    // Index 1 of the top-level list (0, 2) is object 2, whose value is 7. The value 9 would mean
    // the index had been taken some other way.
    EXPECT_EQ(pkExt->GetValue(), 7u);
    std::remove(kPath.c_str());
}

TEST_F(LegacyAnimationTest, DamagedSequencePairCountIsRefused)
{
    Bytes b;
    b.Header(kV, {"NiSequence"}, {0});
    // The pair count claims 268,435,456 entries while one name follows, so the loader has to
    // reject it instead of trusting it for a buffer size.
    b.Object(kV).Str("Walk").U32(0).U32(kLegacyAnimationNone).U32(0x10000000).Str("Root");
    b.Roots({0});
    std::string kError;
    EXPECT_TRUE(animtest::LoadBytes(b.m_k, &kError).empty());
    EXPECT_FALSE(kError.empty());
}
} // namespace
