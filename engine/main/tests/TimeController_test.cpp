/*
 * Checks how a time controller turns application time into scaled time, when it lets an update be
 * skipped, how it moves between the chains of its targets, and what loading and cloning keep of
 * it. MakeController sets the cycle type and key range and then starts the controller, after which
 * the tests feed it times. Some results depend on the calls before them, so the order of calls
 * within a test matters. The loading test builds its files byte by byte for several stream
 * versions.
 */
#include "StreamTestSupport.h"

#include "engine/main/CloningProcess.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

using namespace niftest;

namespace
{
// Written in the hand-built files below as a link that points to no object.
constexpr uint32_t kTimeControllerNone = 0xFFFFFFFFu;

class TimeControllerTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureTestClasses(); }
};

NiPointer<NifTestController> MakeController(NiTimeController::CycleType eCycle, float fLo,
                                            float fHi)
{
    NiPointer<NifTestController> spC = new NifTestController;
    spC->SetCycleType(eCycle);
    spC->SetLoKeyTime(fLo);
    spC->SetHiKeyTime(fHi);
    spC->Start(0.0f);
    return spC;
}

// Scaled times fed one after the other (application time with frequency 1 and phase 0).
std::vector<float> Scale(NiTimeController& kC, const std::vector<float>& kTimes)
{
    std::vector<float> kResults;
    for (float fTime : kTimes)
        kResults.push_back(kC.ComputeScaledTime(fTime));
    return kResults;
}
} // namespace

// The flag word is traced through the setters. 0x000C is active (0x0008) with clamp (0x0004).
// APP_INIT sets 0x0001 and drops the active bit, giving 0x0005. APP_TIME undoes both, and then
// play-backwards (0x0010) and reverse (0x0002 in place of 0x0004) give 0x001A.
TEST_F(TimeControllerTest, DefaultsAndFlagSetters)
{
    NiPointer<NifTestController> spC = new NifTestController;
    EXPECT_EQ(spC->GetFlags(), 0x000C);
    EXPECT_EQ(spC->GetCycleType(), NiTimeController::CLAMP);
    EXPECT_TRUE(spC->GetActive());
    // The untouched range is inverted, with the low bound above the high one.
    EXPECT_EQ(spC->GetLoKeyTime(), FLT_MAX);
    EXPECT_EQ(spC->GetHiKeyTime(), -FLT_MAX);
    spC->SetAnimType(NiTimeController::APP_INIT);
    EXPECT_EQ(spC->GetFlags(), 0x0005);
    spC->SetAnimType(NiTimeController::APP_TIME);
    spC->SetPlayBackwards(true);
    spC->SetCycleType(NiTimeController::REVERSE);
    EXPECT_EQ(spC->GetFlags(), 0x001A);
    // With the default key range every time clamps to the high bound, tested first.
    NiPointer<NifTestController> spDefault = new NifTestController;
    spDefault->SetPlayBackwards(false);
    EXPECT_EQ(spDefault->ComputeScaledTime(3.0f), -FLT_MAX);
}

TEST_F(TimeControllerTest, ScaledTimeByCycleType)
{
    // A loop of length 2 takes 2.5 to 0.5 and wraps the negative -0.5 up to 1.5.
    auto spLoop = MakeController(NiTimeController::LOOP, 0.0f, 2.0f);
    EXPECT_EQ(Scale(*spLoop, {0.0f, 1.5f, 2.5f, -0.5f}),
              (std::vector<float>{0.0f, 1.5f, 0.5f, 1.5f}));

    // One reverse cycle is 4 long, up and back: 3 lies on the way back at 4 - 3 = 1, 5 is 1 again
    // in the next cycle, and 2.5 gives 4 - 2.5 = 1.5.
    auto spReverse = MakeController(NiTimeController::REVERSE, 0.0f, 2.0f);
    EXPECT_EQ(Scale(*spReverse, {1.0f, 3.0f, 5.0f, 2.5f}),
              (std::vector<float>{1.0f, 1.0f, 1.0f, 1.5f}));

    auto spClamp = MakeController(NiTimeController::CLAMP, 0.0f, 2.0f);
    EXPECT_EQ(Scale(*spClamp, {5.0f, -1.0f}), (std::vector<float>{2.0f, 0.0f}));
    // Playing backwards mirrors the time in the key range: 0 + 2 - 0.5 = 1.5.
    spClamp->SetPlayBackwards(true);
    EXPECT_EQ(spClamp->ComputeScaledTime(0.5f), 1.5f);

    // Cycle type 3 behaves as clamp; an empty span loops or reverses onto the low key time.
    auto spThree = MakeController(NiTimeController::CLAMP, 0.0f, 2.0f);
    // The cycle type takes up the bits 0x0006, and setting both of them makes type 3.
    spThree->SetFlags(spThree->GetFlags() | NiTimeController::CYCLETYPE_MASK);
    EXPECT_EQ(spThree->ComputeScaledTime(7.0f), 2.0f);
    auto spEmpty = MakeController(NiTimeController::LOOP, 1.0f, 1.0f);
    EXPECT_EQ(spEmpty->ComputeScaledTime(7.0f), 1.0f);

    // Frequency and phase.
    auto spFast = MakeController(NiTimeController::CLAMP, 0.0f, 100.0f);
    spFast->SetFrequency(2.0f);
    spFast->SetPhase(1.0f);
    // The scaled time is time * frequency + phase: 3 * 2 + 1 = 7 and 4 * 2 + 1 = 9. The range up
    // to 100 keeps the clamp out of the way.
    EXPECT_EQ(Scale(*spFast, {3.0f, 4.0f}), (std::vector<float>{7.0f, 9.0f}));
}

TEST_F(TimeControllerTest, AppInitStartsAtFirstUse)
{
    auto spC = MakeController(NiTimeController::LOOP, 0.0f, 2.0f);
    spC->SetAnimType(NiTimeController::APP_INIT);
    // SetAnimType(APP_INIT) clears the active bit, so it has to be set again afterwards.
    spC->SetActive(true);
    spC->SetPhase(2.5f);
    spC->Start(100.0f);
    EXPECT_EQ(spC->GetStartTime(), 100.0f);
    // The first call counts as time zero, whatever the start time of 100 says, so just the phase
    // is left: 2.5 wraps to 0.5. One unit later, 3.5 wraps to 1.5.
    EXPECT_EQ(spC->ComputeScaledTime(1234.0f), 0.5f);
    EXPECT_EQ(spC->ComputeScaledTime(1235.0f), 1.5f);
    spC->Stop();
    EXPECT_FALSE(spC->GetActive());
    EXPECT_EQ(spC->GetStartTime(), -FLT_MAX);
}

TEST_F(TimeControllerTest, UpdateSkipTest)
{
    auto spC = MakeController(NiTimeController::CLAMP, 0.0f, 2.0f);
    EXPECT_FALSE(spC->CanSkipUpdate(1.0f));
    EXPECT_TRUE(spC->CanSkipUpdate(1.0f));  // same time
    EXPECT_FALSE(spC->CanSkipUpdate(3.0f)); // clamped to 2
    EXPECT_TRUE(spC->CanSkipUpdate(4.0f));  // clamped to 2 again: unchanged
    spC->SetForceUpdate(true);
    // 5 clamps to 2 as before, so it is the force flag that asks for this update, and the call
    // itself clears the flag.
    EXPECT_FALSE(spC->CanSkipUpdate(5.0f));
    EXPECT_FALSE(spC->GetForceUpdate());
    spC->SetActive(false);
    // 0.5 would give a new scaled time, but an inactive controller is skipped all the same.
    EXPECT_TRUE(spC->CanSkipUpdate(0.5f));
}

TEST_F(TimeControllerTest, SetTargetMovesBetweenChains)
{
    NiPointer<NifTestNode> spA = new NifTestNode("A");
    NiPointer<NifTestNode> spB = new NifTestNode("B");
    NiPointer<NifTestController> spOther = new NifTestController;
    spOther->SetTarget(spB);
    NiPointer<NifTestController> spC = new NifTestController;
    spC->SetTarget(spA);
    // Setting the same target again must not link the controller twice, so its next pointer stays
    // null.
    spC->SetTarget(spA);
    EXPECT_EQ(spA->GetControllers(), spC);
    EXPECT_EQ(spC->GetNext(), nullptr);

    // The controller leaves the chain of spA and goes to the front of the one of spB, ahead of
    // spOther.
    spC->SetTarget(spB);
    EXPECT_EQ(spA->GetControllers(), nullptr);
    EXPECT_EQ(spB->GetControllers(), spC);
    EXPECT_EQ(spC->GetNext(), spOther);
    EXPECT_EQ(spC->GetTarget(), spB);

    spC->SetTarget(nullptr);
    EXPECT_EQ(spB->GetControllers(), spOther);
    EXPECT_EQ(spC->GetTarget(), nullptr);
    // The chain has given up its reference, and spC holds the last one.
    EXPECT_EQ(spC->GetRefCount(), 1u);

    NiTimeController::StopAnimations(spB);
    EXPECT_FALSE(spOther->GetActive());
    NiTimeController::StartAnimations(spB, 1.0f);
    EXPECT_TRUE(spOther->GetActive());
}

TEST_F(TimeControllerTest, FlagsOfOldFiles)
{
    struct Case
    {
        uint32_t uiVersion;
        uint16_t usStored;
        bool bExtraByte;
        uint8_t ucBackwards;
        uint16_t usExpected;
        uint16_t usLegacy; // kept by the stream before 10.0.1.2
    };
    const Case kCases[] = {
        {NifStream::MakeVersion(4, 0, 0, 2), 0x0018, false, 0, 0x0008, 0x0028},
        {NifStream::MakeVersion(10, 0, 1, 1), 0x0008, true, 1, 0x0018, 0x0018},
        {NifStream::MakeVersion(10, 0, 1, 1), 0x0018, true, 0, 0x0008, 0x0008},
        {NifStream::MakeVersion(10, 1, 0, 0), 0x0F2C, false, 0, 0x0F0C, 0},
        {NifStream::kCurrentVersion, 0x0F2C, false, 0, 0x0F2C, 0},
    };
    for (const Case& kCase : kCases)
    {
        const bool bTable = kCase.uiVersion >= NifStream::MakeVersion(5, 0, 0, 1);
        const bool bBlockIds = kCase.uiVersion >= NifStream::MakeVersion(5, 0, 0, 6) &&
                               kCase.uiVersion <= NifStream::MakeVersion(10, 1, 0, 113);
        Bytes k;
        k.Header(kCase.uiVersion, {"NifTestProp", "NifTestController"}, {0, 1});
        if (!bTable)
            k.Str("NifTestProp");
        if (bBlockIds)
            k.U32(0);
        k.Str("owner");
        if (kCase.uiVersion < NifStream::MakeVersion(5, 0, 0, 11))
            k.U32(kTimeControllerNone);
        else
            k.U32(0);
        k.U32(1).I32(0);
        if (!bTable)
            k.Str("NifTestController");
        if (bBlockIds)
            k.U32(0);
        // The closing zero makes record 0, the owner, the target, just as the 1 in the owner's
        // record leads to this controller.
        k.U32(kTimeControllerNone).U16(kCase.usStored).F32(1).F32(0).F32(0).F32(1).U32(0);
        if (kCase.bExtraByte)
            k.U8(kCase.ucBackwards);
        k.U32(1).U32(0);

        NifStream kIn;
        ASSERT_TRUE(LoadBytes(kIn, k.m_k))
            << std::hex << kCase.uiVersion << " " << kIn.GetLastErrorMessage();
        NifTestProp* pkOwner = NiDynamicCast(NifTestProp, kIn.GetObjectAt(0));
        ASSERT_NE(pkOwner, nullptr);
        NiTimeController* pkC = pkOwner->GetControllers();
        ASSERT_NE(pkC, nullptr);
        EXPECT_EQ(pkC->GetFlags(), kCase.usExpected) << std::hex << kCase.uiVersion;
        EXPECT_EQ(pkC->GetTarget(), pkOwner);
        EXPECT_EQ(kIn.GetLegacyControllerFlags(), kCase.usLegacy) << std::hex << kCase.uiVersion;
    }
}

TEST_F(TimeControllerTest, CloningRetargetsToTheClonedOwner)
{
    NiPointer<NifTestNode> spNode = new NifTestNode; // a plain clone carries no name
    NiPointer<NifTestController> spC1 = new NifTestController;
    NiPointer<NifTestController> spC2 = new NifTestController;
    // New controllers go to the front, so spC2 is attached first to get the chain spC1, spC2.
    spC2->SetTarget(spNode);
    spC1->SetTarget(spNode);
    spC1->SetFrequency(3.0f);
    spC1->SetLastTime(4.0f);
    spC1->SetScaledTime(9.0f);

    NiObjectPtr spClone = spNode->Clone();
    NifTestNode* pkClone = static_cast<NifTestNode*>(static_cast<NiObject*>(spClone));
    NiTimeController* pkC1 = pkClone->GetControllers();
    ASSERT_NE(pkC1, nullptr);
    EXPECT_NE(pkC1, spC1);
    EXPECT_EQ(pkC1->GetTarget(), pkClone);
    EXPECT_EQ(pkC1->GetFrequency(), 3.0f);
    EXPECT_EQ(pkC1->GetLastTime(), 4.0f);
    // The scaled time starts afresh in a clone, while frequency and last time are copied.
    EXPECT_EQ(pkC1->GetScaledTime(), -FLT_MAX);
    ASSERT_NE(pkC1->GetNext(), nullptr);
    EXPECT_NE(pkC1->GetNext(), spC2);
    EXPECT_EQ(pkC1->GetNext()->GetTarget(), pkClone);
    EXPECT_TRUE(pkClone->IsEqual(spNode));

    // Cloned without its owner, the controller has no cloned target to point to, and it must not
    // keep the original one.
    NiObjectPtr spAlone = spC2->Clone();
    EXPECT_EQ(static_cast<NiTimeController*>(static_cast<NiObject*>(spAlone))->GetTarget(),
              nullptr);
    EXPECT_FALSE(static_cast<NiObject*>(spAlone)->IsEqual(spC2));
}
