// The actor manager on a skinned model and sequences written by the engine's own writer:
// creation from a KFM file (and its refusals), scripted timelines through blends that wait for
// their text keys, morphs, cross-fades and chains, pending targets, callbacks at their
// predicted times, layered sequences, unloading, re-initialisation and clones.
#include "ActorTestSupport.h"
#include "AnimTestSupport.h"

#include "engine/animation/ActorManager.h"
#include "engine/animation/KFMTool.h"
#include "engine/animation/NiBoneLODController.h"
#include "engine/animation/NiControllerManager.h"
#include "engine/animation/NiControllerSequence.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using T = KFMTool::TransitionType;
using AM = ActorManager;

enum Code : int32_t
{
    Idle = 1,
    Walk = 2,
    Trot = 3,
    Eat = 4,
    Wave = 5,
};

struct Event
{
    std::string kWhat;
    int32_t iCode;
    float fCurrent;
    float fEvent;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& kOut, const Event& k)
{
    return kOut << k.kWhat << "(" << k.iCode << ", now " << k.fCurrent << ", at " << k.fEvent << ")";
}

class Recorder : public ActorManagerCallback
{
public:
    void AnimActivated(ActorManager*, int32_t iCode, float fNow, float fAt) override
    {
        m_kEvents.push_back({"activated", iCode, fNow, fAt});
    }
    void AnimDeactivated(ActorManager*, int32_t iCode, float fNow, float fAt) override
    {
        m_kEvents.push_back({"deactivated", iCode, fNow, fAt});
    }
    void TextKeyEvent(ActorManager*, int32_t iCode, const char* pcKey, float fNow, float fAt) override
    {
        m_kEvents.push_back({std::string("key ") + pcKey, iCode, fNow, fAt});
    }
    void EndOfSequence(ActorManager*, int32_t iCode, float fNow, float fAt) override
    {
        m_kEvents.push_back({"end", iCode, fNow, fAt});
    }
    std::vector<Event> m_kEvents;
};

// A model with bone levels of detail, four sequence files (one holding two sequences) and a
// KFM file that ties them together (Trot is the code of the sequence "Run"):
//   Idle -> Walk   blend 0.25 from Idle's "end" to Walk's "start"
//   Idle -> Trot   shared default B (cross-fade 0.25)
//   Walk -> Idle   morph 0.5
//   Walk -> Trot   blend 0.2 whose only pair has no start key (starts at once)
//   Trot -> Idle   chain through Walk and Eat (each until its "end" key)
//   Trot -> Walk   morph 0.1,  Walk -> Eat cross-fade 0.1,  Eat -> Idle blend 0.1 (no pairs)
//   Eat  -> Walk   blend 0.1 from a key Eat lacks (would never start)
// Idle lasts 1 s, Walk 0.5 s, Run 0.4 s, Eat 0.6 s, Wave 1 s (a layer).
class ActorManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        animtest::EnsureAnimationClasses();
        m_kDir = std::filesystem::temp_directory_path() /
                 ("actor_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_kDir);
        std::filesystem::create_directories(m_kDir / "anims");

        actortest::Character kCharacter;
        ASSERT_TRUE(NiBoneLODController::CreateBoneLODControllers(kCharacter.spRoot));
        ASSERT_TRUE(actortest::SaveObjects(Path("lion.nif"), {kCharacter.spRoot}));
        ASSERT_TRUE(actortest::SaveObjects(Path("anims/idle.kf"), {actortest::MakeSequence("Idle", 1.0f, 0.5f)}));
        ASSERT_TRUE(actortest::SaveObjects(Path("anims/move.kf"), {actortest::MakeSequence("Walk", 0.5f, 1.0f),
                                                                    actortest::MakeSequence("Run", 0.4f, 1.5f)}));
        ASSERT_TRUE(actortest::SaveObjects(Path("anims/eat.kf"), {actortest::MakeSequence("Eat", 0.6f, -0.5f)}));
        ASSERT_TRUE(actortest::SaveObjects(Path("anims/wave.kf"), {actortest::MakeSequence("Wave", 1.0f, 0.2f)}));

        m_spTool = new KFMTool;
        m_spTool->SetModelPath(Path("lion.nif").c_str());
        m_spTool->SetModelRoot("Bip01");
        m_spTool->AddSequence(Idle, "Idle", Path("anims/idle.kf").c_str(), 0);
        m_spTool->AddSequence(Walk, "Walk", Path("anims/move.kf").c_str(), 0);
        m_spTool->AddSequence(Trot, "Run", Path("anims/move.kf").c_str(), 1);
        m_spTool->AddSequence(Eat, "Eat", Path("anims/eat.kf").c_str(), 0);
        m_spTool->AddSequence(Wave, "Wave", Path("anims/wave.kf").c_str(), 0);
        m_spTool->AddTransition(Idle, Walk, T::Blend, 0.25f);
        m_spTool->AddBlendPair(Idle, Walk, "end", "start");
        m_spTool->AddTransition(Idle, Trot, T::DefaultB, 0.0f);
        m_spTool->AddTransition(Walk, Idle, T::Morph, 0.5f);
        m_spTool->AddTransition(Walk, Trot, T::Blend, 0.2f);
        m_spTool->AddBlendPair(Walk, Trot, nullptr, "start");
        m_spTool->AddTransition(Trot, Idle, T::Chain, 0.0f);
        m_spTool->AddChainStep(Trot, Idle, Walk, -1.0f);
        m_spTool->AddChainStep(Trot, Idle, Eat, -1.0f);
        m_spTool->AddTransition(Trot, Walk, T::Morph, 0.1f);
        m_spTool->AddTransition(Walk, Eat, T::CrossFade, 0.1f);
        m_spTool->AddTransition(Eat, Idle, T::Blend, 0.1f);
        m_spTool->AddTransition(Eat, Walk, T::Blend, 0.1f);
        m_spTool->AddBlendPair(Eat, Walk, "nokey", "start");
        ASSERT_EQ(m_spTool->SaveFile(Path("lion.kfm"), true), KFMTool::Success);
    }
    void TearDown() override { std::filesystem::remove_all(m_kDir); }

    std::string Path(const std::string& kName) const { return (m_kDir / kName).string(); }

    ActorManagerPtr Create() { return ActorManager::CreateFromKFM(Path("lion.kfm"), false, true); }

    // The manager's step, then the model's scene update, as the game runs them.
    static void Step(ActorManager& k, float fTime)
    {
        k.Update(fTime);
        k.GetModelRoot()->Update(fTime);
    }

    std::filesystem::path m_kDir;
    KFMToolPtr m_spTool;
};

TEST_F(ActorManagerTest, CreatesTheModelWithItsManagerSequencesAndBoneLOD)
{
    const int32_t iLiveBefore = NiRefObject::GetTotalObjectCount();
    {
        ActorManagerPtr sp = Create();
        ASSERT_NE(sp, nullptr);
        ASSERT_NE(sp->GetModelRoot(), nullptr);
        EXPECT_STREQ(sp->GetModelRoot()->GetName(), "Lion");
        ASSERT_NE(sp->GetControllerManager(), nullptr);
        EXPECT_STREQ(sp->GetControllerManager()->GetTarget()->GetName(), "Bip01");
        ASSERT_NE(sp->GetBoneLODController(), nullptr);
        EXPECT_EQ(sp->GetBoneLODController()->GetNumLODs(), 3u);
        for (int32_t iCode : {Idle, Walk, Trot, Eat, Wave})
            ASSERT_NE(sp->GetSequence(iCode), nullptr) << iCode;
        EXPECT_STREQ(sp->GetSequence(Trot)->GetName(), "Run");
        EXPECT_EQ(sp->GetCurAnimation(), AM::NoSequence);
        EXPECT_FALSE(sp->SetTargetAnimation(42));
        EXPECT_TRUE(sp->SetTargetAnimation(AM::NoSequence));
    }
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iLiveBefore) << "objects leaked";

    // Refusals: no KFM file, no model root name, no model file, a damaged model; a damaged or
    // missing sequence file leaves only its sequences absent.
    EXPECT_EQ(ActorManager::CreateFromKFM(Path("none.kfm"), false, true), nullptr);
    KFMToolPtr spTool = new KFMTool;
    ASSERT_EQ(spTool->LoadFile(Path("lion.kfm")), KFMTool::Success);
    spTool->SetModelRoot(nullptr);
    EXPECT_EQ(ActorManager::CreateFromTool(spTool, Path("lion.kfm"), false, true), nullptr);
    spTool->SetModelRoot("NoSuchNode");
    EXPECT_EQ(ActorManager::CreateFromTool(spTool, Path("lion.kfm"), false, true), nullptr);
    spTool->SetModelRoot("Bip01");
    spTool->SetModelPath("missing.nif");
    EXPECT_EQ(ActorManager::CreateFromTool(spTool, Path("lion.kfm"), false, true), nullptr);
    std::ofstream(Path("damaged.nif"), std::ios::binary) << "Devazive File Format, Version 10.2.0.0\n\x02";
    spTool->SetModelPath("damaged.nif");
    EXPECT_EQ(ActorManager::CreateFromTool(spTool, Path("lion.kfm"), false, true), nullptr);

    std::ofstream(Path("anims/move.kf"), std::ios::binary | std::ios::trunc) << "garbage";
    std::filesystem::remove(Path("anims/eat.kf"));
    ActorManagerPtr sp = Create();
    ASSERT_NE(sp, nullptr);
    EXPECT_NE(sp->GetSequence(Idle), nullptr);
    EXPECT_EQ(sp->GetSequence(Walk), nullptr);
    EXPECT_EQ(sp->GetSequence(Trot), nullptr);
    EXPECT_EQ(sp->GetSequence(Eat), nullptr);
    EXPECT_NE(sp->GetSequence(Wave), nullptr);
    EXPECT_FALSE(sp->SetTargetAnimation(Walk));
}

TEST_F(ActorManagerTest, FirstTargetActivatesAtOnceAndABlendWaitsForItsStartKey)
{
    ActorManagerPtr sp = Create();
    ASSERT_NE(sp, nullptr);
    Recorder kRecorder;
    sp->SetCallbackObject(&kRecorder);
    sp->RegisterCallback(AM::AnimActivated, Idle);
    sp->RegisterCallback(AM::AnimActivated, AM::AnySequence);
    sp->RegisterCallback(AM::AnimDeactivated, Idle);

    ASSERT_TRUE(sp->SetTargetAnimation(Idle));
    Step(*sp, 0.0f);
    EXPECT_EQ(sp->GetCurAnimation(), Idle);
    EXPECT_EQ(sp->GetSequence(Idle)->GetState(), NiControllerSequence::ANIMATING);
    EXPECT_EQ(kRecorder.m_kEvents, (std::vector<Event>{{"activated", Idle, 0, 0}, {"activated", Idle, 0, 0}}));
    kRecorder.m_kEvents.clear();
    Step(*sp, 0.25f);
    const float fAngle = actortest::AngleZ(sp->GetModelRoot()->GetObjectByName("Spine"));
    EXPECT_NEAR(fAngle, 0.25f, 1e-3f);

    // Idle next reaches "end" at 1.0: the blend waits for it, then lasts 0.25.
    ASSERT_TRUE(sp->SetTargetAnimation(Walk));
    Step(*sp, 0.3f);
    EXPECT_EQ(sp->GetTransitionState(), AM::Blending);
    EXPECT_EQ(sp->GetNextAnimation(), Walk);
    EXPECT_FLOAT_EQ(sp->GetEventTime(AM::AnimDeactivated, Idle), 1.0f);
    EXPECT_FLOAT_EQ(sp->GetEventTime(AM::AnimActivated, Walk), 1.25f);
    Step(*sp, 0.9f);
    EXPECT_EQ(sp->GetSequence(Walk)->GetState(), NiControllerSequence::INACTIVE);
    EXPECT_EQ(sp->GetSequence(Idle)->GetState(), NiControllerSequence::ANIMATING);
    Step(*sp, 1.0f);
    EXPECT_NE(sp->GetSequence(Walk)->GetState(), NiControllerSequence::INACTIVE);
    // A new target during the transition waits for its end.
    ASSERT_TRUE(sp->SetTargetAnimation(Trot));
    Step(*sp, 1.25f);
    EXPECT_EQ(sp->GetCurAnimation(), Idle);
    EXPECT_EQ(sp->GetTransitionState(), AM::Blending);
    Step(*sp, 1.26f);
    EXPECT_EQ(sp->GetCurAnimation(), Walk);
    EXPECT_EQ(sp->GetTransitionState(), AM::NoTransition);
    EXPECT_EQ(kRecorder.m_kEvents,
              (std::vector<Event>{{"deactivated", Idle, 1.25f, 1.0f}, {"activated", Walk, 1.26f, 1.25f}}));

    // Walk -> Run : the only pair has no start key, the blend starts at once.
    Step(*sp, 1.3f);
    EXPECT_EQ(sp->GetTransitionState(), AM::Blending);
    EXPECT_FLOAT_EQ(sp->GetEventTime(AM::AnimActivated, Trot), 1.5f);
    Step(*sp, 1.51f);
    EXPECT_EQ(sp->GetCurAnimation(), Trot);

    // -2 stops the current sequence on the next update, without easing.
    kRecorder.m_kEvents.clear();
    ASSERT_TRUE(sp->SetTargetAnimation(AM::NoSequence));
    Step(*sp, 1.6f);
    EXPECT_EQ(sp->GetCurAnimation(), AM::NoSequence);
    EXPECT_EQ(sp->GetSequence(Trot)->GetState(), NiControllerSequence::INACTIVE);
}

TEST_F(ActorManagerTest, MorphsAndCrossFadesRunTheirDurationAndPendingTargetsWait)
{
    ActorManagerPtr sp = Create();
    ASSERT_NE(sp, nullptr);
    sp->SetTargetAnimation(Walk);
    Step(*sp, 0.0f);
    ASSERT_EQ(sp->GetCurAnimation(), Walk);

    sp->SetTargetAnimation(Idle);
    Step(*sp, 0.1f);
    EXPECT_EQ(sp->GetTransitionState(), AM::Morphing);
    EXPECT_EQ(sp->GetSequence(Idle)->GetState(), NiControllerSequence::TRANSDEST);
    Step(*sp, 0.6f);
    EXPECT_EQ(sp->GetCurAnimation(), Walk);
    Step(*sp, 0.61f);
    EXPECT_EQ(sp->GetCurAnimation(), Idle);

    // Idle -> Run  is the shared default: a cross-fade of 0.25.
    sp->SetTargetAnimation(Trot);
    Step(*sp, 1.0f);
    EXPECT_EQ(sp->GetTransitionState(), AM::CrossFading);
    Step(*sp, 1.25f);
    EXPECT_EQ(sp->GetCurAnimation(), Idle);
    Step(*sp, 1.3f);
    EXPECT_EQ(sp->GetCurAnimation(), Trot);
    Step(*sp, 1.4f);
    EXPECT_EQ(sp->GetSequence(Idle)->GetState(), NiControllerSequence::INACTIVE);

    // Run  has no transition to Eat: the target stays pending.
    ASSERT_TRUE(sp->SetTargetAnimation(Eat));
    for (float t = 1.5f; t < 3.0f; t += 0.25f)
        Step(*sp, t);
    EXPECT_EQ(sp->GetCurAnimation(), Trot);
    EXPECT_EQ(sp->GetTargetAnimation(), Eat);
    EXPECT_EQ(sp->GetTransitionState(), AM::NoTransition);
}

TEST_F(ActorManagerTest, AChainPassesThroughItsStepsAndIgnoresNewTargets)
{
    ActorManagerPtr sp = Create();
    ASSERT_NE(sp, nullptr);
    Recorder kRecorder;
    sp->SetCallbackObject(&kRecorder);
    sp->RegisterCallback(AM::AnimActivated, AM::AnySequence);
    sp->SetTargetAnimation(Trot);
    Step(*sp, 0.0f);
    sp->SetTargetAnimation(Idle);

    // During the first leg the later chain codes are predicted in order; a leg that is itself
    // a chain is not walked, and the codes after it get no prediction.
    Step(*sp, 1 / 60.0f);
    ASSERT_EQ(sp->GetNextAnimation(), Walk);
    const float fWalk = sp->GetEventTime(AM::AnimActivated, Walk);
    const float fEat = sp->GetEventTime(AM::AnimActivated, Eat);
    const float fIdle = sp->GetEventTime(AM::AnimActivated, Idle);
    EXPECT_FLOAT_EQ(fWalk, 1 / 60.0f + 0.1f);
    EXPECT_GT(fEat, fWalk);
    EXPECT_GT(fIdle, fEat);
    EXPECT_GT(sp->GetEventTime(AM::AnimDeactivated, Walk), fWalk);
    sp->GetKFMTool()->SetTransition(Walk, Eat, T::Chain, 0.1f);
    EXPECT_EQ(sp->GetEventTime(AM::AnimActivated, Eat), -FLT_MAX);
    EXPECT_EQ(sp->GetEventTime(AM::AnimActivated, Idle), -FLT_MAX);
    sp->GetKFMTool()->SetTransition(Walk, Eat, T::CrossFade, 0.1f);

    std::vector<int32_t> kVisited{sp->GetCurAnimation()};
    bool bStepPredicted = false;
    for (int i = 2; i <= 240; ++i)
    {
        const float t = i / 60.0f;
        if (i == 20)
            sp->SetTargetAnimation(Walk); // ignored until Idle plays
        Step(*sp, t);
        if (sp->GetCurAnimation() != kVisited.back())
            kVisited.push_back(sp->GetCurAnimation());
        // While Walk plays its step, its end and Eat's start are predicted ahead.
        if (!bStepPredicted && sp->GetCurAnimation() == Walk && sp->GetTransitionState() == AM::NoTransition &&
            sp->GetEventTime(AM::AnimActivated, Eat) != -FLT_MAX)
        {
            EXPECT_GT(sp->GetEventTime(AM::AnimActivated, Eat), t);
            EXPECT_GE(sp->GetEventTime(AM::AnimDeactivated, Walk), t);
            bStepPredicted = true;
        }
        if (sp->GetCurAnimation() == Idle)
            break;
    }
    EXPECT_EQ(kVisited, (std::vector<int32_t>{Trot, Walk, Eat, Idle}));
    EXPECT_TRUE(bStepPredicted);
    EXPECT_EQ(sp->GetTargetAnimation(), Walk);
    std::vector<int32_t> kActivated;
    for (const Event& k : kRecorder.m_kEvents)
        kActivated.push_back(k.iCode);
    EXPECT_EQ(kActivated, (std::vector<int32_t>{Trot, Walk, Eat, Idle}));
    // Each event fired at the first update after the time it was predicted for.
    for (const Event& k : kRecorder.m_kEvents)
        EXPECT_LE(k.fEvent, k.fCurrent) << k;

    // Once Idle plays, the pending target is taken up.
    for (int i = 0; i < 120 && sp->GetCurAnimation() != Walk; ++i)
        Step(*sp, 5.0f + i / 60.0f);
    EXPECT_EQ(sp->GetCurAnimation(), Walk);
}

TEST_F(ActorManagerTest, CallbacksFireAtTheirPredictedTimesInOrder)
{
    ActorManagerPtr sp = Create();
    ASSERT_NE(sp, nullptr);
    Recorder kRecorder;
    sp->SetCallbackObject(&kRecorder);
    sp->RegisterCallback(AM::EndOfSequence, Idle);
    sp->RegisterCallback(AM::TextKeyEvent, Idle, "hit");
    sp->RegisterCallback(AM::TextKeyEvent, AM::AnySequence, "morph:b");
    // Registering the same again replaces it.
    sp->RegisterCallback(AM::TextKeyEvent, Idle, "hit");
    sp->SetTargetAnimation(Idle);
    Step(*sp, 0.0f);
    EXPECT_FLOAT_EQ(sp->GetEventTime(AM::TextKeyEvent, Idle, "hit"), 0.25f);
    EXPECT_FLOAT_EQ(sp->GetEventTime(AM::EndOfSequence, Idle), 1.0f);
    EXPECT_EQ(sp->GetEventTime(AM::TextKeyEvent, Idle, "nokey"), -FLT_MAX);
    for (float t : {0.25f, 0.3f, 0.7f, 1.05f, 1.3f})
        Step(*sp, t);
    // "hit" exactly at 0.25 waits for the update after it.
    EXPECT_EQ(kRecorder.m_kEvents, (std::vector<Event>{{"key hit", Idle, 0.3f, 0.25f},
                                                       {"key morph:b", Idle, 0.7f, 0.5f},
                                                       {"end", Idle, 1.05f, 1.0f},
                                                       {"key hit", Idle, 1.3f, 1.25f}}));

    kRecorder.m_kEvents.clear();
    sp->UnregisterCallback(AM::TextKeyEvent, Idle, "hit");
    sp->UnregisterCallbacks(AM::AnySequence);
    for (float t : {1.6f, 2.2f})
        Step(*sp, t);
    EXPECT_EQ(kRecorder.m_kEvents, (std::vector<Event>{{"end", Idle, 2.2f, 2.0f}}));
}

TEST_F(ActorManagerTest, LayersUnloadingReinitialisingAndChangingCodes)
{
    ActorManagerPtr sp = Create();
    ASSERT_NE(sp, nullptr);
    sp->SetTargetAnimation(Idle);
    Step(*sp, 0.0f);

    EXPECT_FALSE(sp->ActivateSequence(42, 1, true, 1.0f, 0.0f));
    EXPECT_FALSE(sp->ActivateSequence(Wave, 1, true, 1.0f, 0.0f, 42));
    ASSERT_TRUE(sp->ActivateSequence(Wave, 1, true, 0.5f, 0.2f));
    EXPECT_EQ(sp->GetLayeredCodes(), std::vector<int32_t>{Wave});
    EXPECT_EQ(sp->GetSequence(Wave)->GetState(), NiControllerSequence::EASEIN);
    Step(*sp, 0.5f);
    EXPECT_FALSE(sp->DeactivateSequence(Wave, 0.0f)); // still easing in
    Step(*sp, 0.8f);
    ASSERT_TRUE(sp->DeactivateSequence(Wave, 0.0f));
    EXPECT_TRUE(sp->GetLayeredCodes().empty());
    EXPECT_EQ(sp->GetSequence(Wave)->GetState(), NiControllerSequence::INACTIVE);
    EXPECT_EQ(sp->GetCurAnimation(), Idle);

    // Unloading the playing sequence resets the manager.
    ASSERT_TRUE(sp->UnloadSequence(Idle));
    EXPECT_EQ(sp->GetSequence(Idle), nullptr);
    EXPECT_EQ(sp->GetCurAnimation(), AM::NoSequence);
    EXPECT_EQ(sp->GetControllerManager()->GetSequenceByName("Idle"), nullptr);
    EXPECT_FALSE(sp->SetTargetAnimation(Idle));
    EXPECT_FALSE(sp->UnloadSequence(Idle));
    ASSERT_TRUE(sp->LoadSequence(Idle, true));
    EXPECT_TRUE(sp->SetTargetAnimation(Idle));

    // Re-initialising moves the sequences onto a freshly loaded model.
    NiControllerSequence* pkWalk = sp->GetSequence(Walk);
    ASSERT_TRUE(sp->Reinitialize());
    EXPECT_EQ(sp->GetSequence(Walk), pkWalk);
    EXPECT_EQ(pkWalk->GetOwner(), sp->GetControllerManager());
    EXPECT_EQ(sp->GetCurAnimation(), AM::NoSequence);
    sp->SetTargetAnimation(Walk);
    Step(*sp, 3.0f);
    Step(*sp, 3.125f);
    EXPECT_EQ(sp->GetCurAnimation(), Walk);
    EXPECT_NEAR(actortest::AngleZ(sp->GetModelRoot()->GetObjectByName("Spine")), 0.5f, 1e-3f);

    ASSERT_EQ(sp->ChangeSequenceID(Walk, 20), KFMTool::Success);
    EXPECT_EQ(sp->GetCurAnimation(), 20);
    EXPECT_EQ(sp->GetSequence(20), pkWalk);
    EXPECT_EQ(sp->GetKFMTool()->GetTransition(20, Idle)->GetType(), T::Morph);
    EXPECT_EQ(sp->ChangeSequenceID(Walk, 21), KFMTool::SequenceNotFound);
}

TEST_F(ActorManagerTest, AClonePlaysIndependentlyAndSharesRegistrations)
{
    ActorManagerPtr spTemplate = Create();
    ASSERT_NE(spTemplate, nullptr);
    Recorder kRecorder;
    spTemplate->SetCallbackObject(&kRecorder);
    spTemplate->RegisterCallback(AM::AnimActivated, Walk);

    ActorManagerPtr spClone = spTemplate->Clone();
    ASSERT_NE(spClone, nullptr);
    EXPECT_NE(spClone->GetModelRoot(), spTemplate->GetModelRoot());
    EXPECT_NE(spClone->GetSequence(Walk), spTemplate->GetSequence(Walk));
    EXPECT_STREQ(spClone->GetSequence(Walk)->GetName(), "Walk");
    EXPECT_EQ(spClone->GetSequence(Walk)->GetOwner(), spClone->GetControllerManager());
    ASSERT_NE(spClone->GetBoneLODController(), nullptr);
    EXPECT_NE(spClone->GetBoneLODController(), spTemplate->GetBoneLODController());

    spTemplate->SetTargetAnimation(Idle);
    spClone->SetTargetAnimation(Walk);
    Step(*spTemplate, 0.0f);
    Step(*spClone, 0.0f);
    Step(*spTemplate, 0.125f);
    Step(*spClone, 0.125f);
    EXPECT_EQ(spTemplate->GetCurAnimation(), Idle);
    EXPECT_EQ(spClone->GetCurAnimation(), Walk);
    EXPECT_EQ(spTemplate->GetSequence(Walk)->GetState(), NiControllerSequence::INACTIVE);
    EXPECT_NEAR(actortest::AngleZ(spTemplate->GetModelRoot()->GetObjectByName("Spine")), 0.125f, 1e-3f);
    EXPECT_NEAR(actortest::AngleZ(spClone->GetModelRoot()->GetObjectByName("Spine")), 0.5f, 1e-3f);
    // The clone reports through the same callback object and registrations.
    EXPECT_EQ(kRecorder.m_kEvents, (std::vector<Event>{{"activated", Walk, 0, 0}}));
}

TEST_F(ActorManagerTest, ABlendWhoseStartKeyIsNeverReachedStartsAtOnce)
{
    ActorManagerPtr sp = Create();
    ASSERT_NE(sp, nullptr);
    sp->SetTargetAnimation(Eat);
    Step(*sp, 0.0f);
    sp->SetTargetAnimation(Walk);
    Step(*sp, 0.1f);
    EXPECT_EQ(sp->GetTransitionState(), AM::Blending);
    EXPECT_NE(sp->GetSequence(Walk)->GetState(), NiControllerSequence::INACTIVE);
    Step(*sp, 0.21f);
    EXPECT_EQ(sp->GetCurAnimation(), Walk);
}
} // namespace
