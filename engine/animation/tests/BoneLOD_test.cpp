// Bone level of detail: controllers built from the scene's tags, the skin instances made per
// level (weights of inactive bones handed to active ancestors), the level switch with its
// refusals, the class-wide forced level, and the artists' error messages.
#include "ActorTestSupport.h"
#include "AnimTestSupport.h"

#include "engine/animation/NiBoneLODController.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiSkinData.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/NiTriShape.h"
#include "engine/system/EngineMessageBox.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
using actortest::Character;

struct Message
{
    std::string kText;
    std::string kTitle;
};
// Filled by CaptureMessage, which is a plain function and has no fixture to write to. SetUp
// empties it, and a test that checks several errors clears it between them so that each size check
// counts one case.
std::vector<Message> g_kMessages;

// Takes the place of the message box during the tests, so an error is recorded and no window waits
// for an answer. A null text or title becomes an empty string, because building a std::string from
// null is undefined.
int CaptureMessage(const char* pcText, const char* pcTitle, uint32_t)
{
    g_kMessages.push_back(Message{pcText ? pcText : "", pcTitle ? pcTitle : ""});
    return 0;
}

class BoneLODTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        animtest::EnsureAnimationClasses();
        // The old hook has to be saved before the next line overwrites it; TearDown puts it back,
        // also after a test that sets the hook to null.
        m_pfnOldHook = EngineMessageBox;
        EngineMessageBox = &CaptureMessage;
        g_kMessages.clear();
    }
    void TearDown() override
    {
        EngineMessageBox = m_pfnOldHook;
        // The forced level belongs to the class and not to one controller, so a level left set
        // here would reach the controllers of the next test. -1 means that no level is forced.
        NiBoneLODController::SetGlobalLOD(-1);
    }
    static NiBoneLODController* ControllerOf(NiNode* pkNode)
    {
        return static_cast<NiBoneLODController*>(pkNode->GetController(&NiBoneLODController::ms_RTTI));
    }
    // Vertex -> weight of one bone in a skin instance.
    static std::map<uint16_t, float> Weights(NiSkinInstance* pkSkin, const NiAVObject* pkBone)
    {
        std::map<uint16_t, float> kWeights;
        for (uint32_t b = 0; b < pkSkin->GetBoneCount(); ++b)
        {
            if (pkSkin->GetBone(b) != pkBone)
                continue;
            // Bone data runs parallel to the bone list, so index b names the same bone in both.
            // Weights are summed per vertex: a vertex listed twice for the bone shows up as one
            // total.
            const NiSkinData::SkinBoneData& kData = pkSkin->GetSkinData()->GetBoneData()[b];
            for (uint16_t w = 0; w < kData.m_usVerts; ++w)
                kWeights[kData.m_pkWeights[w].m_usVertex] += kData.m_pkWeights[w].m_fWeight;
        }
        return kWeights;
    }

    EngineMessageBoxFunction m_pfnOldHook = nullptr;
};

TEST_F(BoneLODTest, BuildsLevelsFromTagsAndHandsWeightsToActiveAncestors)
{
    Character k;
    actortest::Tag(k.pkSpine, "NiBoneLOD#Skin#0#2"); // not exact: stays
    // Taken before the build, which gives the body a new skin instance; the check on level 0 needs
    // the old pointer to compare with.
    NiSkinInstance* pkOriginal = k.pkBody->GetSkinInstance();
    ASSERT_TRUE(NiBoneLODController::CreateBoneLODControllers(k.spRoot));
    EXPECT_TRUE(g_kMessages.empty());

    NiBoneLODController* pkController = ControllerOf(k.pkBip);
    ASSERT_NE(pkController, nullptr);
    EXPECT_EQ(pkController->GetNumLODs(), 3u);
    EXPECT_EQ(pkController->GetBoneLOD(), 0);
    ASSERT_EQ(pkController->GetBoneLevelCount(), 3u);
    // A level lists the bones for which it is the last active level, not all bones active there:
    // Hand drops out after level 0, while Bip01 stays to level 2 and is still in the skins of
    // levels 0 and 1.
    EXPECT_EQ(pkController->GetBonesAt(0), std::vector<NiNode*>{k.pkHand});
    EXPECT_EQ(pkController->GetBonesAt(2), std::vector<NiNode*>{k.pkBip});
    ASSERT_EQ(pkController->GetSkinLevelCount(), 3u);
    EXPECT_EQ(pkController->GetSkinSetCount(), 1u);

    // The exact bone-root and skin tags are spent; bone tags and the inexact tag stay.
    EXPECT_FALSE(actortest::HasTag(k.pkBip, "NiBoneLOD#BoneRoot#"));
    EXPECT_FALSE(actortest::HasTag(k.pkBody, "NiBoneLOD#Skin#0#2#"));
    EXPECT_TRUE(actortest::HasTag(k.pkBip, "NiBoneLOD#Bone#2"));
    EXPECT_TRUE(actortest::HasTag(k.pkSpine, "NiBoneLOD#Skin#0#2"));

    // Level 0 keeps every bone; level 1 hands Hand's weight to Spine (merged on vertex 2);
    // level 2 hands everything to Bip01.
    NiSkinInstance* pkLevel0 = pkController->GetSkinsAt(0)[0].m_spSkinInstance;
    EXPECT_NE(pkLevel0, pkOriginal);
    EXPECT_EQ(k.pkBody->GetSkinInstance(), pkLevel0);
    EXPECT_EQ(pkLevel0->GetBoneCount(), 3u);
    EXPECT_EQ(pkLevel0->GetRootParent(), k.spRoot);
    NiSkinInstance* pkLevel1 = pkController->GetSkinsAt(1)[0].m_spSkinInstance;
    ASSERT_EQ(pkLevel1->GetBoneCount(), 2u);
    // Vertex 2 carries Hand's share plus Spine's own, which must add up to exactly 1, since the
    // maps are compared without tolerance. Vertex 0 is absent because at this level it belongs to
    // Bip01 alone.
    EXPECT_EQ(Weights(pkLevel1, k.pkSpine), (std::map<uint16_t, float>{{1, 1.0f}, {2, 1.0f}}));
    EXPECT_EQ(pkLevel1->GetSkinData()->GetBoneData()[1].m_kSkinToBone.m_Translate, NiPoint3(0, 0, -1));
    NiSkinInstance* pkLevel2 = pkController->GetSkinsAt(2)[0].m_spSkinInstance;
    ASSERT_EQ(pkLevel2->GetBoneCount(), 1u);
    EXPECT_EQ(Weights(pkLevel2, k.pkBip), (std::map<uint16_t, float>{{0, 1.0f}, {1, 1.0f}, {2, 1.0f}}));

    // Switching shows the level's skin instance and updates only the level's bones.
    ASSERT_TRUE(pkController->SetBoneLOD(1));
    EXPECT_EQ(k.pkBody->GetSkinInstance(), pkLevel1);
    EXPECT_FALSE(k.pkBody->GetAppCulled());
    EXPECT_TRUE(k.pkBody->GetSelectiveUpdate());
    // A bone is updated when its last active level is at least the current one: at level 1 Hand
    // (0) is switched off, while Spine (1) and Bip01 (2) stay on.
    EXPECT_FALSE(k.pkHand->GetSelectiveUpdate());
    EXPECT_TRUE(k.pkSpine->GetSelectiveUpdate());
    EXPECT_TRUE(k.pkBip->GetSelectiveUpdate());

    std::vector<NiGeometry*> kGeometries;
    std::vector<NiSkinInstance*> kSkins;
    pkController->GetSkinData(kGeometries, kSkins);
    EXPECT_EQ(kSkins, (std::vector<NiSkinInstance*>{pkLevel0, pkLevel1, pkLevel2}));
    EXPECT_EQ(kGeometries, (std::vector<NiGeometry*>(3, k.pkBody)));
    pkController->RemoveSkin(k.pkBody);
    // The same vectors go in again still holding three entries each, so GetSkinData must replace
    // their contents. RemoveSkin has taken the geometry's instances at all levels with it.
    pkController->GetSkinData(kGeometries, kSkins);
    EXPECT_TRUE(kSkins.empty());
    EXPECT_EQ(pkController->GetSkinSetCount(), 0u);
}

TEST_F(BoneLODTest, SetBoneLODRefusesBadLevelsAndForcedLevelOverrides)
{
    Character k;
    ASSERT_TRUE(NiBoneLODController::CreateBoneLODControllers(k.spRoot));
    NiBoneLODController* pkController = ControllerOf(k.pkBip);
    ASSERT_NE(pkController, nullptr);
    NiSkinInstance* pkShown = k.pkBody->GetSkinInstance();
    // The valid levels here are -1 to 2. Level 3 is one past the end, -2 lies below none, and 0 is
    // refused because it is already the current level. A refusal leaves level, skin and visibility
    // as they were.
    for (int32_t iBad : {0, 3, -2})
    {
        EXPECT_FALSE(pkController->SetBoneLOD(iBad)) << iBad;
        EXPECT_EQ(pkController->GetBoneLOD(), 0);
        EXPECT_EQ(k.pkBody->GetSkinInstance(), pkShown);
        EXPECT_FALSE(k.pkBody->GetAppCulled());
    }

    // None: every managed geometry hidden, no tagged bone updated.
    ASSERT_TRUE(pkController->SetBoneLOD(-1));
    EXPECT_TRUE(k.pkBody->GetAppCulled());
    EXPECT_FALSE(k.pkBody->GetSelectiveUpdate());
    for (NiNode* pkBone : {k.pkBip, k.pkSpine, k.pkHand})
        EXPECT_FALSE(pkBone->GetSelectiveUpdate()) << pkBone->GetName();

    // A forced level above the last one is cut to it, so both 3 and 7 give level 2.
    for (int32_t iForced : {3, 7})
    {
        // Without this the second pass would start at the level 2 left by the first and would
        // prove nothing about 7.
        pkController->SetBoneLOD(0);
        NiBoneLODController::SetGlobalLOD(iForced);
        pkController->Update(1.0f);
        EXPECT_EQ(pkController->GetBoneLOD(), 2) << iForced;
    }
    NiBoneLODController::SetGlobalLOD(1);
    k.spRoot->Update(2.0f);
    EXPECT_EQ(pkController->GetBoneLOD(), 1);
    NiBoneLODController::SetGlobalLOD(-1);
    // Lifting the forced level does not bring back an earlier one; the controller stays at level
    // 1, where the force left it.
    pkController->Update(3.0f);
    EXPECT_EQ(pkController->GetBoneLOD(), 1);
}

TEST_F(BoneLODTest, ArtistsErrorsAreReportedAndBuildNothing)
{
    const std::string kTitle = NiBoneLODController::kErrorTitle;
    {
        // No skin tag.
        Character k;
        k.pkBody->RemoveAllExtraData();
        EXPECT_FALSE(NiBoneLODController::CreateBoneLODControllers(k.spRoot));
        ASSERT_EQ(g_kMessages.size(), 1u);
        EXPECT_EQ(g_kMessages[0].kTitle, "Bone LOD Creation Error");
        EXPECT_EQ(g_kMessages[0].kText,
                  "No skin geometry has been defined for use with Bone LOD.\n\nFix this problem in the art "
                  "package and export again. No Bone\nLODs will be created at this time.");
        EXPECT_EQ(ControllerOf(k.pkBip), nullptr);
    }
    g_kMessages.clear();
    {
        // Spine and Hand at level 0 under Bip01 at level 1, which no skin uses as a bone: at
        // level 1 Spine's weights find no active skin bone above it.
        Character k;
        // Slot 0 now points to Spine in place of Bip01, so Bip01 no longer controls a vertex,
        // which the error text demands of the bone that takes the weights.
        k.pkBody->GetSkinInstance()->SetBone(0, k.pkSpine);
        k.pkSpine->RemoveAllExtraData();
        actortest::Tag(k.pkSpine, "NiBoneLOD#Bone#0");
        k.pkBip->RemoveAllExtraData();
        actortest::Tag(k.pkBip, "NiBoneLOD#BoneRoot#");
        actortest::Tag(k.pkBip, "NiBoneLOD#Bone#1");
        EXPECT_FALSE(NiBoneLODController::CreateBoneLODControllers(k.spRoot));
        // Hand is inactive at level 1 as well, yet a single message is expected, and it names
        // Spine.
        ASSERT_EQ(g_kMessages.size(), 1u);
        EXPECT_EQ(g_kMessages[0].kTitle, kTitle);
        EXPECT_EQ(g_kMessages[0].kText,
                  "\"Spine\" is not active at Bone LOD 1. It must have a bone above it that\nis active at "
                  "Bone LOD 1 and that controls at least one vertex in a skin that is\nactive at Bone LOD "
                  "1.\n\nFix this problem in the art package and export again. No Bone LODs will be\n"
                  "created at this time.");
        EXPECT_EQ(ControllerOf(k.pkBip), nullptr);
    }
    g_kMessages.clear();
    {
        // A level number beyond any sensible count is no tag: Hand counts as untagged (level 0
        // derived), and no level array of that size is made.
        Character k;
        k.pkHand->RemoveAllExtraData();
        actortest::Tag(k.pkHand, "NiBoneLOD#Bone#2000000000");
        ASSERT_TRUE(NiBoneLODController::CreateBoneLODControllers(k.spRoot));
        EXPECT_EQ(ControllerOf(k.pkBip)->GetNumLODs(), 3u);
    }
    g_kMessages.clear();
    {
        // Without a hook the errors are silent; a scene without a bone root builds nothing.
        EngineMessageBox = nullptr;
        Character k;
        k.pkBody->RemoveAllExtraData();
        EXPECT_FALSE(NiBoneLODController::CreateBoneLODControllers(k.spRoot));
        k.pkBip->RemoveAllExtraData();
        EXPECT_FALSE(NiBoneLODController::CreateBoneLODControllers(k.spRoot));
        EXPECT_TRUE(g_kMessages.empty());
    }
}

TEST_F(BoneLODTest, StreamedControllerReappliesItsLevelAndClonesFollowTheirScene)
{
    Character k;
    ASSERT_TRUE(NiBoneLODController::CreateBoneLODControllers(k.spRoot));
    ASSERT_TRUE(ControllerOf(k.pkBip)->SetBoneLOD(2));
    const std::vector<NiObjectPtr> kLoaded = animtest::RoundTrip({k.spRoot});
    ASSERT_EQ(kLoaded.size(), 1u);
    NiNode* pkRoot = NiDynamicCast(NiNode, static_cast<NiObject*>(kLoaded[0]));
    ASSERT_NE(pkRoot, nullptr);
    NiNode* pkBip = NiDynamicCast(NiNode, pkRoot->GetObjectByName("Bip01"));
    NiGeometry* pkBody = NiDynamicCast(NiGeometry, pkRoot->GetObjectByName("Body"));
    ASSERT_TRUE(pkBip && pkBody);
    NiBoneLODController* pkLoaded = ControllerOf(pkBip);
    ASSERT_NE(pkLoaded, nullptr);
    EXPECT_EQ(pkLoaded->GetBoneLOD(), 2);
    EXPECT_EQ(pkBody->GetSkinInstance(), pkLoaded->GetSkinsAt(2)[0].m_spSkinInstance);
    // The skin's bone link must lead to the loaded Bip01 and not to the one in the source scene,
    // which is still alive here.
    EXPECT_EQ(pkBody->GetSkinInstance()->GetBone(0), pkBip);

    CloningProcess kCloning(CloningProcess::COPY_EXACT, '$');
    NiNodePtr spClone = static_cast<NiNode*>(k.spRoot->Clone(kCloning));
    NiNode* pkCloneBip = NiDynamicCast(NiNode, spClone->GetObjectByName("Bip01"));
    NiGeometry* pkCloneBody = NiDynamicCast(NiGeometry, spClone->GetObjectByName("Body"));
    NiBoneLODController* pkClone = ControllerOf(pkCloneBip);
    ASSERT_NE(pkClone, nullptr);
    EXPECT_EQ(pkClone->GetBonesAt(2)[0], pkCloneBip);
    ASSERT_TRUE(pkClone->SetBoneLOD(1));
    EXPECT_EQ(pkCloneBody->GetSkinInstance(), pkClone->GetSkinsAt(1)[0].m_spSkinInstance);
    EXPECT_EQ(pkCloneBody->GetSkinInstance()->GetBone(1), spClone->GetObjectByName("Spine"));
    // The template keeps its own level and skin.
    EXPECT_EQ(ControllerOf(k.pkBip)->GetBoneLOD(), 2);
    EXPECT_EQ(k.pkBody->GetSkinInstance()->GetBone(0), k.pkBip);
}

TEST_F(BoneLODTest, ControllerOnItsOwnSkinIsRefusedAndFreed)
{
    // Counted before anything is built; equality later shows that neither the scene nor the
    // refused load left an object behind.
    const int32_t iLive = NiRefObject::GetTotalObjectCount();
    std::vector<uint8_t> kBytes;
    {
        Character k;
        ASSERT_TRUE(NiBoneLODController::CreateBoneLODControllers(k.spRoot));
        // The controller moves onto the skin it manages: the skin holds the controller and the
        // controller's skin set holds the skin.
        NiTimeControllerPtr spController = ControllerOf(k.pkBip);
        ASSERT_TRUE(spController);
        ASSERT_EQ(static_cast<NiBoneLODController*>(spController.operator->())->GetSkinSetAt(0),
                  k.pkBody);
        // spController keeps the controller alive between RemoveController, which gives up the
        // bone's reference, and PrependController, which hands it to the body.
        k.pkBip->RemoveController(spController);
        spController->SetTarget(k.pkBody);
        k.pkBody->PrependController(spController);
        EXPECT_TRUE(animtest::RoundTrip({k.spRoot}, &kBytes).empty());
        // The references of body and controller would otherwise hold each other up, and the
        // character's objects would outlive this block and fail the count below.
        k.pkBody->RemoveController(spController);
    }
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iLive);
    ASSERT_FALSE(kBytes.empty());
    std::string kError;
    // Loaded once more from the captured bytes to get the error text, which the RoundTrip call
    // above did not ask for.
    EXPECT_TRUE(animtest::LoadBytes(kBytes, &kError).empty());
    EXPECT_NE(kError.find("a bone LOD controller's skins lead back to it"), std::string::npos)
        << kError;
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iLive);
}
} // namespace
