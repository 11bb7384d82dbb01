/*
 * Checks how keyframe sequences are stored, bound to a small bone model, played and blended. The
 * Make functions build three clips with easily computed key values; the fixture writes them to a
 * file, and AddAll loads them from it into the manager of a Rig. A test then activates or blends
 * clips, drives the model with Update at chosen application times, and reads the result from node
 * transforms, clip states and blend weights. A fade asked for between two updates starts at the
 * next one, so tests update once to start it and again to measure it. Some tests use sequences or
 * a string palette without any model.
 */
#include "AnimTestSupport.h"

#include "engine/animation/NiBlendAccumTransformInterpolator.h"
#include "engine/animation/NiBlendTransformInterpolator.h"
#include "engine/animation/NiControllerManager.h"
#include "engine/animation/NiControllerSequence.h"
#include "engine/animation/NiFloatInterpolator.h"
#include "engine/animation/NiMultiTargetTransformController.h"
#include "engine/animation/NiStringPalette.h"
#include "engine/animation/NiTextKeyExtraData.h"
#include "engine/animation/NiTransformController.h"
#include "engine/animation/NiTransformInterpolator.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiDefaultAVObjectPalette.h"
#include "engine/main/NiNode.h"
#include "engine/main/NifStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

using AK = AnimationKeys;
using Seq = NiControllerSequence;

namespace
{
constexpr const char* kTransformCtlr = "NiTransformController";

// Root -> Bip01 (the accumulation root, with its own transform controller) -> Spine -> Head.
struct Rig
{
    // The owning pointer of the rig. The raw pointers below stay valid through it, because the
    // nodes hang under the root and the manager is one of its controllers.
    NiNodePtr spRoot;
    NiNode* pkBip = nullptr;
    NiNode* pkSpine = nullptr;
    NiNode* pkHead = nullptr;
    NiControllerManager* pkManager = nullptr;

    // bCumulative goes to the manager and decides whether it accumulates root motion; the root
    // motion test passes true and expects a manager built with false to offer no accumulated
    // transform.
    explicit Rig(bool bCumulative)
    {
        spRoot = new NiNode;
        spRoot->SetName("Root");
        pkBip = new NiNode;
        pkBip->SetName("Bip01");
        pkSpine = new NiNode;
        pkSpine->SetName("Spine");
        pkHead = new NiNode;
        pkHead->SetName("Head");
        spRoot->AttachChild(pkBip);
        pkBip->AttachChild(pkSpine);
        pkSpine->AttachChild(pkHead);
        pkHead->SetTranslate(NiPoint3(0, 0, 5));

        // Bip01 gets its controller before any clip is bound, so binding finds one to take over
        // for the accumulation root. The other bones have none and are driven by the multi-target
        // controller.
        NiTransformController* pkOwn = new NiTransformController;
        pkOwn->SetInterpolator(pkOwn->CreatePoseInterpolator(0));
        pkOwn->SetTarget(pkBip);

        pkManager = new NiControllerManager(spRoot, bCumulative);
    }
    // fTime is an absolute application time, not a step since the last call, so a test passes
    // rising values.
    void Update(float fTime) { spRoot->Update(fTime); }
    // The cast relies on the lookup by run-time type. Tests call this after AddAll, when the clips
    // have been bound.
    NiMultiTargetTransformController* Multi() const
    {
        return static_cast<NiMultiTargetTransformController*>(
            spRoot->GetController(&NiMultiTargetTransformController::ms_RTTI));
    }
};

// Gives the signed angle in radians of a rotation about z. Such a quaternion is (cos(a/2), 0, 0,
// sin(a/2)), so twice the arctangent of z over w returns a. With any x or y part the result would
// not be the rotation angle, so the clips rotate about z alone.
float SequenceAngleZ(const NiAVObject* pkObject)
{
    Quaternion q;
    q.FromRotation(pkObject->GetRotate());
    return 2.0f * std::atan2(q.z, q.w);
}

// Builds an interpolator from pairs of time and z angle in radians, with linear keys. It has no
// position or scale keys, so the clip supplies only a rotation.
NiTransformInterpolatorPtr Rotating(std::initializer_list<std::pair<float, float>> kKeys)
{
    NiTransformDataPtr spData = new NiTransformData;
    spData->ReplaceRotKeys(animtest::MakeRotationKeysZ(AK::LINKEY, kKeys), static_cast<uint32_t>(kKeys.size()),
                           AK::LINKEY);
    return new NiTransformInterpolator(spData);
}

// Builds an interpolator from pairs of time and position, with linear keys. Rotation and scale
// have no keys here, so the constant pose below supplies them: no rotation and a scale of 1.
NiTransformInterpolatorPtr Moving(std::initializer_list<std::pair<float, NiPoint3>> kKeys)
{
    NiTransformDataPtr spData = new NiTransformData;
    spData->ReplacePosKeys(animtest::MakePositionKeys(AK::LINKEY, kKeys), static_cast<uint32_t>(kKeys.size()),
                           AK::LINKEY);
    NiTransformInterpolatorPtr sp = new NiTransformInterpolator(spData);
    sp->SetPoseRotate(Quaternion(1, 0, 0, 0));
    sp->SetPoseScale(1.0f);
    return sp;
}

// Builds the text keys in the order given; the clips list them by rising time. The array is handed
// over to the extra data object, and i, having counted the filled entries, serves as its length.
NiTextKeyExtraDataPtr TextKeys(std::initializer_list<std::pair<float, const char*>> kKeys)
{
    std::unique_ptr<NiTextKey[]> pk(new NiTextKey[kKeys.size()]);
    uint32_t i = 0;
    for (const auto& [fTime, pcText] : kKeys)
    {
        pk[i].SetTime(fTime);
        pk[i++].SetText(pcText);
    }
    return new NiTextKeyExtraData(std::move(pk), i);
}

// Walk: one cycle per second, the root moves 1 along x, the spine swings to 0.5 and back.
NiControllerSequencePtr MakeWalk()
{
    // Room for three interpolators and a growth step of 0, so the three added below fill the array
    // exactly and a fourth would be refused.
    NiControllerSequencePtr sp = new Seq("Walk", 3, 0);
    sp->AddInterpolator(Moving({{0, NiPoint3(0, 0, 0)}, {1, NiPoint3(1, 0, 0)}}), "Bip01", nullptr, kTransformCtlr, nullptr, nullptr);
    sp->AddInterpolator(Rotating({{0, 0}, {0.5f, 0.5f}, {1, 0}}), "Spine", nullptr, kTransformCtlr, nullptr, nullptr);
    sp->AddInterpolator(Rotating({{0, 0}, {1, 0.2f}}), "Head", nullptr, kTransformCtlr, nullptr, nullptr);
    sp->SetBeginKeyTime(0.0f);
    sp->SetEndKeyTime(1.0f);
    sp->SetCycleType(Seq::LOOP);
    sp->SetAccumRootName("Bip01");
    // Two keys share time 0, so a clip can carry an event and a morph mark at the same moment. The
    // morph keys at 0 and 0.5 split the cycle into the halves that Run is matched against.
    sp->SetTextKeys(TextKeys({{0.0f, "start"}, {0.0f, "morph:left"}, {0.5f, "morph:right"}, {1.0f, "end"}}));
    return sp;
}

// Run: half a second per cycle, the spine swings to 1.
NiControllerSequencePtr MakeRun()
{
    NiControllerSequencePtr sp = new Seq("Run", 2, 2);
    sp->AddInterpolator(Moving({{0, NiPoint3(0, 0, 0)}, {0.5f, NiPoint3(1, 0, 0)}}), "Bip01", nullptr, kTransformCtlr, nullptr, nullptr);
    sp->AddInterpolator(Rotating({{0, 0}, {0.25f, 1.0f}, {0.5f, 0}}), "Spine", nullptr, kTransformCtlr, nullptr, nullptr);
    sp->SetBeginKeyTime(0.0f);
    sp->SetEndKeyTime(0.5f);
    // No cycle type is set for Run, so it keeps the one the constructor gives it. It also has no
    // Head interpolator, so only Bip01 and Spine are shared with Walk.
    sp->SetAccumRootName("Bip01");
    sp->SetTextKeys(TextKeys({{0.0f, "morph:left"}, {0.25f, "morph:right"}, {0.4f, "hit"}}));
    return sp;
}

// Idle: a held pose of the spine, clamped, without morph keys.
NiControllerSequencePtr MakeIdle()
{
    NiControllerSequencePtr sp = new Seq("Idle", 1, 1);
    // Two equal keys make the angle -0.3 at any time in the clip, so blend results depend on the
    // weights and not on Idle's clock.
    sp->AddInterpolator(Rotating({{0, -0.3f}, {2, -0.3f}}), "Spine", nullptr, kTransformCtlr, nullptr, nullptr);
    sp->SetBeginKeyTime(0.0f);
    sp->SetEndKeyTime(2.0f);
    sp->SetCycleType(Seq::CLAMP);
    sp->SetAccumRootName("Bip01");
    sp->SetTextKeys(TextKeys({{1.5f, "blink"}}));
    return sp;
}

// Gives each test a scratch directory and the three clips. The directory name holds the process
// id, so test processes running side by side do not overwrite each other's file.
class SequenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        animtest::EnsureAnimationClasses();
        m_kDir = std::filesystem::temp_directory_path() / ("tamber_anim_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_kDir);
    }
    void TearDown() override { std::filesystem::remove_all(m_kDir); }

    // Walk, Run and Idle saved to one sequence file and added from it.
    std::string SaveSequences()
    {
        const std::string kPath = (m_kDir / "clips.kf").string();
        NifStream kOut;
        kOut.InsertObject(MakeWalk());
        kOut.InsertObject(MakeRun());
        kOut.InsertObject(MakeIdle());
        EXPECT_TRUE(kOut.SaveFile(kPath));
        return kPath;
    }
    // Loads the clips by file index and then looks them up by name, which checks both paths. The
    // rig's nodes must already be named and attached, since clips refer to them by name.
    void AddAll(Rig& kRig)
    {
        const std::string kPath = SaveSequences();
        for (uint32_t i = 0; i < 3; ++i)
            ASSERT_NE(kRig.pkManager->AddSequenceFromFile(kPath, i), nullptr) << i;
        m_pkWalk = kRig.pkManager->GetSequenceByName("Walk");
        m_pkRun = kRig.pkManager->GetSequenceByName("Run");
        m_pkIdle = kRig.pkManager->GetSequenceByName("Idle");
        ASSERT_TRUE(m_pkWalk && m_pkRun && m_pkIdle);
    }

    std::filesystem::path m_kDir;
    // Borrowed from the manager of the rig given to AddAll. A test that removes sequences has to
    // hold its own reference if it wants to look at one afterwards.
    Seq* m_pkWalk = nullptr;
    Seq* m_pkRun = nullptr;
    Seq* m_pkIdle = nullptr;
};

// ---- files and binding ---------------------------------------------------------------------

TEST_F(SequenceTest, SequencesComeBackFromTheirFileAndBindToTheModel)
{
    const std::string kPath = SaveSequences();
    NiTObjectArray<Seq> kLoaded(0, 4);
    ASSERT_TRUE(Seq::LoadAllSequencesFromFile(kPath, kLoaded));
    ASSERT_EQ(kLoaded.GetSize(), 3u);
    // Compared with freshly built clips, so every value that IsEqual looks at has to survive
    // saving and loading.
    EXPECT_TRUE(MakeWalk()->IsEqual(kLoaded.GetAt(0)));
    EXPECT_TRUE(MakeRun()->IsEqual(kLoaded.GetAt(1)));
    EXPECT_TRUE(MakeIdle()->IsEqual(kLoaded.GetAt(2)));
    // An index past the last of the three sequences gives null, and so does a file that does not
    // exist.
    EXPECT_EQ(Seq::LoadSequenceFromFile(kPath, 3), nullptr);
    EXPECT_EQ(Seq::LoadSequenceFromFile((m_kDir / "missing.kf").string(), 0), nullptr);

    Rig kRig(true);
    AddAll(kRig);
    // One multi-target controller right after the manager, for the bones but not the
    // accumulating root.
    NiMultiTargetTransformController* pkMulti = kRig.Multi();
    ASSERT_NE(pkMulti, nullptr);
    EXPECT_EQ(kRig.spRoot->GetControllers(), kRig.pkManager);
    EXPECT_EQ(kRig.pkManager->GetNext(), pkMulti);
    EXPECT_TRUE(pkMulti->IsManagerControlled());
    EXPECT_NE(pkMulti->GetTargetIndex(kRig.pkSpine), NiInterpController::INVALID_INDEX);
    EXPECT_NE(pkMulti->GetTargetIndex(kRig.pkHead), NiInterpController::INVALID_INDEX);
    // Bip01 is the accumulation root and must not have a slot here, or two controllers would drive
    // the same node.
    EXPECT_EQ(pkMulti->GetTargetIndex(kRig.pkBip), NiInterpController::INVALID_INDEX);
    EXPECT_EQ(pkMulti->GetInterpolatorIndex("Spine"), pkMulti->GetTargetIndex(kRig.pkSpine));
    EXPECT_EQ(pkMulti->GetInterpolatorIndex(nullptr), NiInterpController::INVALID_INDEX);
    EXPECT_TRUE(kRig.pkSpine->GetSelectiveUpdate());

    // The root keeps its own controller, now with a root-motion blend.
    NiTransformController* pkOwn =
        static_cast<NiTransformController*>(kRig.pkBip->GetController(&NiTransformController::ms_RTTI));
    ASSERT_NE(pkOwn, nullptr);
    EXPECT_TRUE(pkOwn->IsManagerControlled());
    EXPECT_NE(NiDynamicCast(NiBlendAccumTransformInterpolator, pkOwn->GetInterpolator()), nullptr);
    EXPECT_EQ(m_pkWalk->GetAccumRoot(), kRig.pkBip);

    // Slots follow the addresses of their blend interpolators.
    const void* pvPrevious = nullptr;
    for (uint32_t i = 0; i < m_pkWalk->GetArraySize(); ++i)
    {
        const void* pv = m_pkWalk->GetControlledBlock(i)->m_pkBlendInterp;
        // less_equal gives a total order even for pointers to unrelated objects, which the
        // built-in comparison does not promise. Equal neighbours are accepted.
        EXPECT_TRUE(std::less_equal<const void*>()(pvPrevious, pv));
        pvPrevious = pv;
    }
}

// ---- playback ------------------------------------------------------------------------------

TEST_F(SequenceTest, EaseInAndEaseOut)
{
    Rig kRig(false);
    AddAll(kRig);
    // The block's blend interpolator and blend index lead to the weight of this one clip on the
    // spine. The block is searched by name because binding may have reordered the slots.
    const Seq::ControlledBlock* pkSpine = nullptr;
    for (uint32_t i = 0; i < m_pkWalk->GetArraySize(); ++i)
    {
        const char* pcName = m_pkWalk->GetIDTag(i)->GetAVObjectName();
        if (pcName && std::string(pcName) == "Spine")
            pkSpine = m_pkWalk->GetControlledBlock(i);
    }
    ASSERT_NE(pkSpine, nullptr);

    // Idle has an ease-in of 0 and counts in full from the start, while Walk takes one second to
    // reach its full weight.
    ASSERT_TRUE(m_pkIdle->Activate(0, true, 1.0f, 0.0f, nullptr, false));
    ASSERT_TRUE(m_pkWalk->Activate(0, true, 1.0f, 1.0f, nullptr, false));
    EXPECT_FALSE(m_pkWalk->Activate(0, true, 1.0f, 1.0f, nullptr, false)); // already active
    EXPECT_EQ(m_pkWalk->GetState(), Seq::EASEIN);
    // The first update after activation fixes the start of the ease-in at 10, so Walk's weight is
    // still 0 here although it is already active.
    kRig.Update(10.0f);
    EXPECT_EQ(pkSpine->m_pkBlendInterp->GetEaseSpinner(pkSpine->m_ucBlendIdx), 0.0f);
    EXPECT_NEAR(SequenceAngleZ(kRig.pkSpine), -0.3f, 1e-3f); // all idle while the walk has not eased in
    kRig.Update(10.25f);
    EXPECT_FLOAT_EQ(pkSpine->m_pkBlendInterp->GetEaseSpinner(pkSpine->m_ucBlendIdx), 0.25f);
    // Equal priorities: weights 1 x 1 and 1 x 0.25; walk at key 0.25 (angle ~0.25).
    EXPECT_NEAR(SequenceAngleZ(kRig.pkSpine), (-0.3f * 1.0f + 0.25f * 0.25f) / 1.25f, 5e-3f);
    kRig.Update(11.0f);
    EXPECT_EQ(m_pkWalk->GetState(), Seq::ANIMATING);

    ASSERT_TRUE(m_pkWalk->Deactivate(0.5f, false));
    EXPECT_EQ(m_pkWalk->GetState(), Seq::EASEOUT);
    // The ease-out of 0.5 s starts at this update and not at the Deactivate call, so at 12.25 half
    // of it has passed and the weight is 0.5.
    kRig.Update(12.0f);
    kRig.Update(12.25f);
    EXPECT_FLOAT_EQ(pkSpine->m_pkBlendInterp->GetEaseSpinner(pkSpine->m_ucBlendIdx), 0.5f);
    // Read before the update that ends the ease-out, because that update takes Walk out of the
    // blend and lowers the count by one.
    const uint8_t ucBefore = pkSpine->m_pkBlendInterp->GetInterpCount();
    kRig.Update(12.5f);
    EXPECT_EQ(m_pkWalk->GetState(), Seq::INACTIVE);
    EXPECT_EQ(pkSpine->m_pkBlendInterp->GetInterpCount(), ucBefore - 1);
    // Walk is already inactive, so there is nothing left to stop and the call reports false.
    EXPECT_FALSE(m_pkWalk->Deactivate(0.0f, false));

    // An ease-in of 0 animates at once; an ease-out of 0 stops at once.
    ASSERT_TRUE(m_pkRun->Activate(0, true, 1.0f, 0.0f, nullptr, false));
    EXPECT_EQ(m_pkRun->GetState(), Seq::ANIMATING);
    ASSERT_TRUE(m_pkRun->Deactivate(0.0f, false));
    EXPECT_EQ(m_pkRun->GetState(), Seq::INACTIVE);
}

// A cross-fade eases the source out while it eases the destination in over the same time. It
// starts at the update at 2.0, so at 2.5 both weights are equal and at 3.0 only Run is left.
TEST_F(SequenceTest, CrossFadeHandsTheWeightOver)
{
    Rig kRig(false);
    AddAll(kRig);
    ASSERT_TRUE(m_pkWalk->Activate(0, true, 1.0f, 0.0f, nullptr, false));
    kRig.Update(1.0f);
    EXPECT_FALSE(kRig.pkManager->CrossFade(m_pkRun, m_pkWalk, 1.0f)); // the source is not active
    ASSERT_TRUE(kRig.pkManager->CrossFade("Walk", "Run", 1.0f, 0, true));
    EXPECT_FALSE(kRig.pkManager->CrossFade("Walk", "Nobody", 1.0f));
    kRig.Update(2.0f);
    kRig.Update(2.5f);
    NiBlendTransformInterpolator* pkBlend = kRig.Multi()->GetBlendInterpolatorAt(kRig.Multi()->GetTargetIndex(kRig.pkSpine));
    ASSERT_EQ(pkBlend->GetInterpCount(), 2);
    // The blend array can have more slots than clips in use, so empty slots are passed over. A
    // normalised weight is a clip's share of the total, which is one half for each of the two.
    for (uint8_t i = 0; i < pkBlend->GetArraySize(); ++i)
    {
        if (pkBlend->GetInterpolator(i))
        {
            EXPECT_NEAR(pkBlend->GetNormalizedWeight(i), 0.5f, 1e-6f);
        }
    }
    kRig.Update(3.0f);
    EXPECT_EQ(m_pkWalk->GetState(), Seq::INACTIVE);
    EXPECT_EQ(m_pkRun->GetState(), Seq::ANIMATING);
    EXPECT_EQ(pkBlend->GetInterpCount(), 1);
}

// Follows a blend that freezes the source and starts the destination at a named key. Run has "hit"
// at 0.4, so it waits there until the transition ends and only then runs on.
TEST_F(SequenceTest, BlendToATextKeyStartsTheDestinationThere)
{
    Rig kRig(false);
    AddAll(kRig);
    ASSERT_TRUE(m_pkWalk->Activate(0, true, 1.0f, 0.0f, nullptr, false));
    kRig.Update(0.0f);
    kRig.Update(0.3f);
    ASSERT_TRUE(kRig.pkManager->BlendFromSequence("Walk", "Run", 0.5f, "hit"));
    EXPECT_FLOAT_EQ(m_pkRun->GetDestFrame(), 0.4f);
    // The transition starts with the next update (0.5) and lasts until 1.0.
    kRig.Update(0.5f);
    kRig.Update(0.8f);
    // The source stands still, the destination is held at the text key's time.
    EXPECT_FLOAT_EQ(m_pkWalk->GetLastScaledTime(), 0.3f);
    EXPECT_FLOAT_EQ(m_pkRun->GetLastScaledTime(), 0.4f);
    EXPECT_EQ(m_pkWalk->GetState(), Seq::TRANSSOURCE);
    EXPECT_EQ(m_pkRun->GetState(), Seq::TRANSDEST);
    kRig.Update(1.0f);
    EXPECT_EQ(m_pkWalk->GetState(), Seq::INACTIVE);
    EXPECT_EQ(m_pkRun->GetState(), Seq::ANIMATING);
    // Run's clock starts moving from the held time when the transition ends at 1.0, so 0.05 s
    // later it stands at 0.4 + 0.05 = 0.45.
    kRig.Update(1.05f);
    EXPECT_NEAR(m_pkRun->GetLastScaledTime(), 0.45f, 1e-5f);

    // A text that no key has blends to key time 0; a non-positive duration becomes 0.0001.
    ASSERT_TRUE(m_pkRun->StartBlendToTextKey(m_pkWalk, 0.0f, "nowhere", 0, 1.0f, 1.0f, nullptr));
    EXPECT_FLOAT_EQ(m_pkWalk->GetDestFrame(), 0.0f);
    kRig.Update(1.1f);
    // With the replaced duration the transition runs from 1.1 to 1.1001, so this update lies just
    // past its end and both state changes are complete.
    kRig.Update(1.1002f);
    EXPECT_EQ(m_pkRun->GetState(), Seq::INACTIVE);
    EXPECT_EQ(m_pkWalk->GetState(), Seq::ANIMATING);
}

TEST_F(SequenceTest, MorphAlignsTheDestinationByMorphKeys)
{
    Rig kRig(false);
    AddAll(kRig);
    // Syncing needs matching morph keys in both clips. Walk and Run share morph:left and
    // morph:right; Idle has only "blink", so it cannot sync even to itself.
    EXPECT_TRUE(m_pkWalk->CanSyncTo(m_pkRun));
    EXPECT_FALSE(m_pkWalk->CanSyncTo(m_pkIdle));
    EXPECT_FALSE(m_pkIdle->CanSyncTo(m_pkIdle));
    EXPECT_FALSE(m_pkWalk->StartMorph(m_pkIdle, 0.5f, 0, 1.0f, 1.0f));

    ASSERT_TRUE(m_pkWalk->Activate(0, true, 1.0f, 0.0f, nullptr, false));
    kRig.Update(0.0f);
    kRig.Update(0.25f);
    ASSERT_TRUE(kRig.pkManager->StartMorph("Walk", "Run", 0.5f));
    EXPECT_EQ(m_pkWalk->GetState(), Seq::MORPHSOURCE);
    EXPECT_EQ(m_pkRun->GetState(), Seq::TRANSDEST);
    EXPECT_EQ(m_pkWalk->GetPartner(), m_pkRun);
    // The morph source waits for this update, which lines up the destination and starts the
    // transition. It lasts 0.5 s, so it ends at 0.8.
    kRig.Update(0.3f);
    EXPECT_EQ(m_pkWalk->GetState(), Seq::TRANSSOURCE);
    // Walk at 0.3 lies 60 % of the way from morph:left (0) to morph:right (0.5); Run's
    // matching time lies 60 % of the way from 0 to 0.25.
    EXPECT_NEAR(m_pkWalk->GetLastScaledTime(), 0.3f, 1e-5f);
    EXPECT_NEAR(m_pkRun->GetLastScaledTime(), 0.15f, 1e-5f);
    kRig.Update(0.4f);
    // Run moves on at its own speed, from 0.15 to 0.25, where its morph:right lies. Walk is
    // therefore placed at its own morph:right, 0.5, although its own clock would have reached only
    // 0.4.
    EXPECT_NEAR(m_pkRun->GetLastScaledTime(), 0.25f, 1e-5f);
    EXPECT_NEAR(m_pkWalk->GetLastScaledTime(), 0.5f, 1e-5f); // follows its partner
    kRig.Update(0.8f);
    EXPECT_EQ(m_pkWalk->GetState(), Seq::INACTIVE);
    EXPECT_EQ(m_pkRun->GetState(), Seq::ANIMATING);
}

TEST_F(SequenceTest, MultiTargetControllerSkipsTargetsNotSelectedForUpdate)
{
    Rig kRig(false);
    AddAll(kRig);
    ASSERT_TRUE(m_pkWalk->Activate(0, true, 1.0f, 0.0f, nullptr, false));
    // Cleared after the clips are bound, so the head has its slot in the multi-target controller
    // and is left out by the flag alone.
    kRig.pkHead->SetSelectiveUpdate(false);
    kRig.Update(0.0f);
    kRig.Update(0.5f);
    EXPECT_NEAR(SequenceAngleZ(kRig.pkSpine), 0.5f, 1e-3f);
    EXPECT_EQ(SequenceAngleZ(kRig.pkHead), 0.0f);
    kRig.pkHead->SetSelectiveUpdate(true);
    // Key time 1 is exactly the end of the loop and is not wrapped to 0, so the head reaches its
    // last key, 0.2.
    kRig.Update(1.0f);
    EXPECT_NEAR(SequenceAngleZ(kRig.pkHead), 0.2f, 1e-3f);
}

TEST_F(SequenceTest, RootMotionKeepsGoingAcrossLoopWraps)
{
    Rig kRig(true);
    AddAll(kRig);
    ASSERT_TRUE(m_pkWalk->Activate(0, true, 1.0f, 0.0f, nullptr, false));
    // Starts below any expected position so that the first comparison passes at x = 0. Later
    // rounds then catch a jump back where the loop wraps.
    float fPrevious = -1.0f;
    for (int i = 0; i <= 10; ++i)
    {
        const float t = 0.25f * static_cast<float>(i);
        kRig.Update(t);
        const float x = kRig.pkBip->GetTranslate().x;
        // Walk moves the root by 1 per one-second cycle, so position equals time. At 1.25 the clip
        // is back at key 0.25, and the finished cycle adds 1, giving 1.25.
        EXPECT_NEAR(x, t, 1e-4f) << t;
        EXPECT_GT(x, fPrevious) << t;
        fPrevious = x;
    }
    NiQuatTransform kAccum;
    ASSERT_TRUE(kRig.pkManager->GetAccumulatedTransform(kAccum));
    EXPECT_NEAR(kAccum.GetTranslate().x, 2.5f, 1e-4f);

    // Cleared: the motion starts again from where the root stands in its clip.
    kRig.pkManager->ClearCumulativeAnimations();
    // The first update after clearing only sets the new starting point and so gives 0. The next
    // one, 0.25 s later, adds 0.25.
    kRig.Update(2.75f);
    EXPECT_NEAR(kRig.pkBip->GetTranslate().x, 0.0f, 1e-4f);
    kRig.Update(3.0f);
    EXPECT_NEAR(kRig.pkBip->GetTranslate().x, 0.25f, 1e-4f);

    // A manager without root motion offers none.
    Rig kPlain(false);
    NiQuatTransform kNone;
    EXPECT_FALSE(kPlain.pkManager->GetAccumulatedTransform(kNone));
    kPlain.pkManager->ClearCumulativeAnimations();
}

TEST_F(SequenceTest, BlendFromPoseUsesAReusableTemporarySequence)
{
    Rig kRig(false);
    AddAll(kRig);
    ASSERT_TRUE(m_pkIdle->Activate(0, true, 1.0f, 0.0f, nullptr, false));
    kRig.Update(0.0f);
    EXPECT_NEAR(SequenceAngleZ(kRig.pkSpine), -0.3f, 1e-3f);
    // Stopping every clip leaves the spine where Idle put it. That held pose is what the temporary
    // sequence captures next.
    kRig.pkManager->DeactivateAll(0.0f);
    EXPECT_EQ(m_pkIdle->GetState(), Seq::INACTIVE);

    // Blends to Walk at key time 0.5 over 1 s. Both ends stand still during the transition, so
    // half way the angle is (-0.3 + 0.5) / 2 = 0.1.
    ASSERT_TRUE(kRig.pkManager->BlendFromPose(m_pkWalk, 0.5f, 1.0f));
    EXPECT_EQ(kRig.pkManager->GetTempBlendSequenceCount(), 1u);
    Seq* pkTemp = kRig.pkManager->GetSequenceByName(NiControllerManager::TEMP_BLEND_SEQUENCE_NAME);
    ASSERT_NE(pkTemp, nullptr);
    EXPECT_EQ(pkTemp->GetState(), Seq::TRANSSOURCE);
    kRig.Update(1.0f);
    kRig.Update(1.5f);
    // Half way from the held pose (-0.3) to the walk at key 0.5 (0.5).
    EXPECT_NEAR(SequenceAngleZ(kRig.pkSpine), 0.1f, 5e-3f);
    kRig.Update(2.0f);
    EXPECT_EQ(pkTemp->GetState(), Seq::INACTIVE);
    EXPECT_EQ(m_pkWalk->GetState(), Seq::ANIMATING);

    // Once inactive and big enough it is used again.
    kRig.pkManager->DeactivateAll(0.0f);
    ASSERT_TRUE(kRig.pkManager->BlendFromPose("Run", "hit", 0.5f));
    // The count stays at 1 and the lookup by name returns the same object, so the second blend
    // took the idle temporary sequence and did not create another.
    EXPECT_EQ(kRig.pkManager->GetTempBlendSequenceCount(), 1u);
    EXPECT_EQ(kRig.pkManager->GetSequenceByName(NiControllerManager::TEMP_BLEND_SEQUENCE_NAME), pkTemp);
}

// ---- the manager's bookkeeping -------------------------------------------------------------

TEST_F(SequenceTest, ManagerKeepsSequencesBySlotAndName)
{
    Rig kRig(false);
    AddAll(kRig);
    NiControllerManager* pkManager = kRig.pkManager;
    // The returned reference keeps Run alive after the manager has let go of it. Its slot is left
    // empty, and the sequences behind it keep their indices.
    NiControllerSequencePtr spRemoved = pkManager->RemoveSequence("Run");
    ASSERT_EQ(spRemoved, m_pkRun);
    EXPECT_EQ(spRemoved->GetOwner(), nullptr);
    EXPECT_EQ(pkManager->GetSequenceAt(1), nullptr);
    EXPECT_EQ(pkManager->GetSequenceByName("Run"), nullptr);
    EXPECT_EQ(pkManager->RemoveSequence("Run"), nullptr);

    // The next sequence fills the gap; a sequence of another manager is refused.
    NiControllerSequencePtr spExtra = MakeRun();
    spExtra->SetName("Extra");
    ASSERT_TRUE(pkManager->AddSequence(spExtra));
    EXPECT_EQ(pkManager->GetSequenceAt(1), spExtra);
    Rig kOther(false);
    // Refused because spExtra still has an owner; a sequence belongs to one manager at a time.
    EXPECT_FALSE(kOther.pkManager->AddSequence(spExtra));

    // Only present sequences are saved.
    const auto kLoaded = animtest::RoundTrip({kRig.spRoot});
    ASSERT_EQ(kLoaded.size(), 1u);
    NiNode* pkRoot = NiDynamicCast(NiNode, static_cast<NiObject*>(kLoaded[0]));
    ASSERT_NE(pkRoot, nullptr);
    NiControllerManager* pkLoadedManager =
        static_cast<NiControllerManager*>(pkRoot->GetController(&NiControllerManager::ms_RTTI));
    ASSERT_NE(pkLoadedManager, nullptr);
    EXPECT_TRUE(pkManager->IsEqual(pkLoadedManager));
    Seq* pkLoadedWalk = pkLoadedManager->GetSequenceByName("Walk");
    ASSERT_NE(pkLoadedWalk, nullptr);
    EXPECT_EQ(pkLoadedWalk->GetOwner(), pkLoadedManager);
    // The loaded model animates.
    ASSERT_TRUE(pkLoadedWalk->Activate(0, true, 1.0f, 0.0f, nullptr, false));
    pkRoot->Update(0.0f);
    pkRoot->Update(0.5f);
    NiAVObject* pkSpine = pkRoot->GetObjectByName("Spine");
    ASSERT_NE(pkSpine, nullptr);
    EXPECT_NEAR(SequenceAngleZ(pkSpine), 0.5f, 1e-3f);

    // Equal names: the map keeps the later index.
    NiControllerSequencePtr spTwin = MakeIdle();
    // Adds a second sequence under a name already in use. Lookup by name now gives the twin
    // instead of the sequence added first.
    ASSERT_TRUE(pkManager->AddSequence(spTwin, "Walk", true));
    EXPECT_EQ(pkManager->GetSequenceByName("Walk"), spTwin);

    // Pair weights are kept at or above 0.
    ASSERT_TRUE(pkManager->SetPairWeights("Idle", "Extra", 1.25f));
    // The first weight is taken as given, even above 1, while the second ends at 0 and not below
    // it.
    EXPECT_EQ(m_pkIdle->GetSequenceWeight(), 1.25f);
    EXPECT_EQ(spExtra->GetSequenceWeight(), 0.0f);
    EXPECT_FALSE(pkManager->SetPairWeights("Idle", "Nobody", 0.5f));

    // Taken before everything is removed, so that Idle still exists when its owner is checked.
    NiControllerSequencePtr spIdle = m_pkIdle;
    pkManager->RemoveAllSequences();
    EXPECT_EQ(pkManager->GetSequenceByName("Idle"), nullptr);
    EXPECT_EQ(spIdle->GetOwner(), nullptr);
}

TEST_F(SequenceTest, ClonedModelAnimatesOnItsOwn)
{
    Rig kRig(false);
    AddAll(kRig);
    // Exact copying keeps the node names, so the clone's spine can still be found as "Spine".
    CloningProcess kCloning(CloningProcess::COPY_EXACT, '$');
    NiNodePtr spClone = static_cast<NiNode*>(kRig.spRoot->Clone(kCloning));
    NiControllerManager* pkManager =
        static_cast<NiControllerManager*>(spClone->GetController(&NiControllerManager::ms_RTTI));
    ASSERT_NE(pkManager, nullptr);
    ASSERT_NE(pkManager, kRig.pkManager);
    Seq* pkWalk = pkManager->GetSequenceByName("Walk");
    ASSERT_NE(pkWalk, nullptr);
    // Only the clone's Walk is started and only the clone is updated. If the two models shared
    // sequences or targets, the original spine would move too.
    ASSERT_TRUE(pkWalk->Activate(0, true, 1.0f, 0.0f, nullptr, false));
    spClone->Update(0.0f);
    spClone->Update(0.5f);
    NiAVObject* pkSpine = spClone->GetObjectByName("Spine");
    ASSERT_NE(pkSpine, nullptr);
    EXPECT_NE(pkSpine, kRig.pkSpine);
    EXPECT_NEAR(SequenceAngleZ(pkSpine), 0.5f, 1e-3f);
    EXPECT_EQ(SequenceAngleZ(kRig.pkSpine), 0.0f); // the original did not move
}

// ---- sequence time and content -------------------------------------------------------------

TEST_F(SequenceTest, ScaledTimeLoopsClampsAndKeepsItsClock)
{
    NiControllerSequencePtr sp = MakeWalk();
    EXPECT_EQ(sp->ComputeScaledTime(1.0f, false), 1.0f); // exactly the end, not the begin
    EXPECT_FLOAT_EQ(sp->ComputeScaledTime(1.25f, false), 0.25f);
    // Begin and end are now both 0. A loop without length has nothing to wrap into, so any time
    // gives the begin key time.
    sp->SetEndKeyTime(0.0f);
    EXPECT_EQ(sp->ComputeScaledTime(0.7f, false), 0.0f);
    // A cycle type that is not accepted is refused and leaves the old one in place.
    EXPECT_FALSE(sp->SetCycleType(1));
    EXPECT_EQ(sp->GetCycleType(), Seq::LOOP);

    // A loop deactivated at key time 1 and reactivated 2 s later continues its clock.
    Rig kRig(false);
    AddAll(kRig);
    // With the end at 1.5, key time 1 lies inside the loop, so stopping there is not mixed up with
    // reaching the end.
    m_pkWalk->SetEndKeyTime(1.5f);
    ASSERT_TRUE(m_pkWalk->Activate(0, true, 1.0f, 0.0f, nullptr, false));
    kRig.Update(10.0f);
    kRig.Update(11.0f);
    EXPECT_FLOAT_EQ(m_pkWalk->GetLastScaledTime(), 1.0f);
    ASSERT_TRUE(m_pkWalk->Deactivate(0.0f, false));
    // Passing false as the second argument keeps the old clock. The 2 s spent inactive still
    // count, so the key time is 1 + 2 = 3, which is two full loops of 1.5.
    ASSERT_TRUE(m_pkWalk->Activate(0, false, 1.0f, 0.0f, nullptr, false));
    kRig.Update(13.0f);
    EXPECT_FLOAT_EQ(m_pkWalk->GetLastScaledTime(), 0.0f); // key 3 wrapped into [0, 1.5]
    ASSERT_TRUE(m_pkWalk->Deactivate(0.0f, false));
    m_pkWalk->SetPhase(0.5f);
    ASSERT_TRUE(m_pkWalk->Activate(0, true, 1.0f, 0.0f, nullptr, false));
    kRig.Update(20.0f);
    EXPECT_FLOAT_EQ(m_pkWalk->GetLastScaledTime(), 0.5f); // starts over at its phase
}

TEST_F(SequenceTest, TextKeyQueries)
{
    NiControllerSequencePtr sp = MakeWalk();
    EXPECT_EQ(sp->GetKeyTimeAt("morph:right"), 0.5f);
    EXPECT_EQ(sp->GetKeyTimeAt("absent"), -FLT_MAX);
    // Key times do not depend on frequency, but sequence times do: at frequency 2 the key at 0.5
    // is reached after 0.5 / 2 = 0.25 s.
    sp->SetFrequency(2.0f);
    EXPECT_EQ(sp->GetSequenceTimeAt("morph:right"), 0.25f);
    sp->SetFrequency(1.0f);
    NiControllerSequencePtr spBare = new Seq("Bare", 1, 1);
    // A sequence without text keys answers as if the text were absent, with -FLT_MAX, and not with
    // 0, which is a valid key time.
    EXPECT_EQ(spBare->GetKeyTimeAt("start"), -FLT_MAX);

    // Next "end" from application time 10 with the clock at 0.25: 0.75 s later; next "start"
    // (at 0): a whole loop later.
    Rig kRig(false);
    AddAll(kRig);
    ASSERT_TRUE(m_pkWalk->Activate(0, true, 1.0f, 0.0f, nullptr, false));
    kRig.Update(9.75f);
    // The clock started at 9.75, so the end at key time 1 falls at 10.75. The loop begins again at
    // that same moment, which is why "start" gives the same answer.
    EXPECT_FLOAT_EQ(m_pkWalk->GetTimeAtNextTextKey("end", 10.0f), 10.75f);
    EXPECT_FLOAT_EQ(m_pkWalk->GetTimeAtNextTextKey("start", 10.0f), 10.75f);
    // Idle never ran: its clock clamps to the begin key time 0, so "blink" (at 1.5) comes up
    // 1.5 s after application time 0.
    EXPECT_FLOAT_EQ(m_pkIdle->GetTimeAtNextTextKey("blink", 0.0f), 1.5f);
    EXPECT_EQ(m_pkWalk->GetTimeAtNextTextKey("absent", 10.0f), -FLT_MAX);
}

TEST_F(SequenceTest, InterpolatorIDTextsOfAnyLength)
{
    // One slot and a growth step of 4, so later additions enlarge the array and go into slots 1
    // and 2.
    NiControllerSequencePtr sp = new Seq("Props", 1, 4);
    sp->AddInterpolator(new NiFloatInterpolator(1.0f), "Lamp", "NiMaterialProperty", "NiAlphaController", nullptr, nullptr);
    std::unique_ptr<char[]> pcText = sp->GetInterpolatorIDText(0);
    ASSERT_NE(pcText, nullptr);
    // The parts are the object name, the mark PROP and the property type, separated by line
    // breaks.
    EXPECT_STREQ(pcText.get(), "Lamp\nPROP\nNiMaterialProperty");
    EXPECT_EQ(sp->GetInterpolatorIDText(3), nullptr);

    // The text splits back into a tag; names of any length survive.
    const std::string kLong(600, 'b');
    NiTransformControllerPtr spCtlr = new NiTransformController;
    spCtlr->SetInterpolator(new NiTransformInterpolator);
    // The text passed in is a temporary that is gone after this statement, so the tag needs its
    // own copies for the checks below to hold. The controller type is taken from the controller.
    ASSERT_TRUE(sp->AddInterpolatorsFrom((kLong + "\nPROP\n" + std::string(400, 'p')).c_str(), spCtlr));
    const Seq::InterpolatorIDTag* pkTag = sp->GetIDTag(1);
    EXPECT_EQ(std::string(pkTag->GetAVObjectName()), kLong);
    EXPECT_EQ(std::string(pkTag->GetPropertyType()), std::string(400, 'p'));
    EXPECT_STREQ(pkTag->GetCtlrType(), "NiTransformController");
    EXPECT_EQ(static_cast<NiInterpController*>(sp->GetControlledBlock(1)->m_spInterpCtlr), spCtlr);
    // A middle part other than "PROP" gives no property type.
    ASSERT_TRUE(sp->AddInterpolatorsFrom("Arm\nMISC\nNiFogProperty", spCtlr));
    EXPECT_EQ(sp->GetIDTag(2)->GetPropertyType(), nullptr);
    EXPECT_STREQ(sp->GetIDTag(2)->GetAVObjectName(), "Arm");
    EXPECT_FALSE(sp->AdoptController("Arm", nullptr));

    // Removing keeps the interpolator for the caller and clears the tag.
    NiInterpolatorPtr spOut = sp->RemoveInterpolator(0);
    EXPECT_NE(spOut, nullptr);
    EXPECT_EQ(sp->GetIDTag(0)->GetAVObjectName(), nullptr);

    // Full arrays that may not grow refuse.
    NiControllerSequencePtr spFixed = new Seq("Fixed", 1, 0);
    EXPECT_EQ(spFixed->AddInterpolator(new NiFloatInterpolator(1.0f), "a", nullptr, nullptr, nullptr, nullptr), 0);
    // Held by a smart pointer so that the refused interpolator still has an owner and is released
    // when the test ends.
    NiInterpolatorPtr spRefused = new NiFloatInterpolator(1.0f);
    EXPECT_EQ(spFixed->AddInterpolator(spRefused, "b", nullptr, nullptr, nullptr, nullptr), -1);
}

TEST_F(SequenceTest, PartnerCyclesAreRefused)
{
    NiControllerSequencePtr spA = MakeWalk();
    NiControllerSequencePtr spB = MakeRun();
    // spA now takes spB as its partner. Making spA the partner of spB as well would leave each
    // taking its time from the other, so that is refused and spB stays inactive.
    ASSERT_TRUE(spA->Activate(0, true, 1.0f, 0.0f, spB, false));
    EXPECT_EQ(spA->GetPartner(), spB);
    EXPECT_FALSE(spB->CanSyncTo(spA));
    EXPECT_FALSE(spB->Activate(0, true, 1.0f, 0.0f, spA, false));
    EXPECT_EQ(spB->GetState(), Seq::INACTIVE);
}

TEST_F(SequenceTest, StringPaletteFindsAndGrows)
{
    // The first capacity of 4 is smaller than "alpha", so the palette has to grow at once. Strings
    // are named by offset and not by pointer.
    NiStringPalettePtr sp = new NiStringPalette(4);
    const uint32_t a = sp->AddString("alpha");
    const uint32_t b = sp->AddString("beta");
    // Adding a string that is already present returns its existing offset and does not store it
    // twice.
    EXPECT_EQ(sp->AddString("alpha"), a);
    EXPECT_GE(sp->GetCapacity(), sp->GetLength());
    EXPECT_STREQ(sp->GetString(b), "beta");
    uint32_t uiOffset = 0;
    EXPECT_TRUE(sp->Find("beta", uiOffset));
    EXPECT_EQ(uiOffset, b);
    EXPECT_FALSE(sp->Find("gamma", uiOffset));
    EXPECT_EQ(sp->GetString(NiStringPalette::INVALID_OFFSET), nullptr);
    // The length is one past the last valid offset, so it gives null just as the invalid offset
    // does.
    EXPECT_EQ(sp->GetString(sp->GetLength()), nullptr);
}
} // namespace
