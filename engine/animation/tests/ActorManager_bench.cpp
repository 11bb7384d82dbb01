// Per-frame cost of a herd of animated actors: 300 clones of one actor manager (a 20-bone
// skeleton, four looping sequences over every bone, a KFM file with blends that wait for their
// text keys, morphs and cross-fades between them), each asking for a new target every three
// seconds, staggered. One iteration is one frame: every actor's ActorManager::Update and its
// model's scene update.
#include "engine/animation/ActorManager.h"
#include "engine/animation/KFMTool.h"
#include "engine/animation/NiAnimationLibrary.h"
#include "engine/animation/NiControllerSequence.h"
#include "engine/animation/NiTextKeyExtraData.h"
#include "engine/animation/NiTransformData.h"
#include "engine/animation/NiTransformInterpolator.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NifStream.h"
#include "engine/main/SceneGraphClasses.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kActorCount = 300;
constexpr int kBones = 20;
constexpr int kSequences = 4;
// The animation clock advances by this fixed step, however long a frame takes to compute.
constexpr float kFrame = 1.0f / 30.0f;
constexpr float kTargetPeriod = 3.0f;

void EnsureLibraries()
{
    // The benchmark library may call BM_HerdUpdate several times while it settles on an iteration
    // count, so the set-up is guarded to run once per process.
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    NiMainInitialize();
    RegisterSceneGraphClasses();
    if (!NiProperty::GetDefaultProperty(NiProperty::ALPHA))
        NiProperty::CreateDefaultProperties();
    AnimationLibrary::Init();
}

std::string BoneName(int i)
{
    // The model's nodes and the sequences' interpolators both take their names from here, which
    // keeps the two in step.
    return "Bone" + std::to_string(i);
}

NiControllerSequencePtr MakeSequence(int iIndex)
{
    // Lengths run from 0.8 s for sequence 0 to 1.4 s for sequence 3, so the loops drift apart.
    const float fLength = 0.8f + 0.2f * static_cast<float>(iIndex);
    NiControllerSequencePtr sp = new NiControllerSequence(("Seq" + std::to_string(iIndex)).c_str(), kBones, 0);
    for (int b = 0; b < kBones; ++b)
    {
        AnimationKey* pkKeys = AnimationKeys::GetCreateKeyArray(AnimationKeys::ROTKEY, AnimationKeys::LINKEY)(3);
        const uint8_t ucStride = AnimationKeys::GetRotationKeySize(AnimationKeys::LINKEY);
        const float afTimes[3] = {0.0f, fLength / 2, fLength};
        for (uint32_t k = 0; k < 3; ++k)
        {
            // Only the middle key turns the bone; the first and last are both 0, so the loop
            // closes without a jump. Bone 7 of sequence 2 peaks at 0.1 * (2 + 2) = 0.4 radians,
            // while bone 0 of sequence 0 does not move.
            const float fAngle = k == 1 ? 0.1f * static_cast<float>(b % 5 + iIndex) : 0.0f;
            // The key size depends on the key type, so elements are reached through the stride;
            // indexing the base pointer would step by the wrong size.
            RotationKey* pkKey = static_cast<RotationKey*>(AnimationKeys::GetKeyAt(pkKeys, k, ucStride));
            pkKey->m_fTime = afTimes[k];
            pkKey->m_kValue = Quaternion(std::cos(fAngle / 2), 0, 0, std::sin(fAngle / 2));
        }
        // Derived values are computed from the finished keys, so this follows the loop. The lookup
        // can yield no function, hence the test.
        if (auto pfn = AnimationKeys::GetFillDerivedValues(AnimationKeys::ROTKEY, AnimationKeys::LINKEY))
            pfn(pkKeys, 3, ucStride);
        NiTransformDataPtr spData = new NiTransformData;
        spData->ReplaceRotKeys(pkKeys, 3, AnimationKeys::LINKEY);
        sp->AddInterpolator(new NiTransformInterpolator(spData), BoneName(b).c_str(), nullptr,
                            "NiTransformController", nullptr, nullptr);
    }
    sp->SetBeginKeyTime(0.0f);
    sp->SetEndKeyTime(fLength);
    sp->SetCycleType(NiControllerSequence::LOOP);
    std::unique_ptr<NiTextKey[]> pkKeys(new NiTextKey[4]);
    // Times are in ascending order, with two keys sharing time 0. "start" and "end" are the names
    // that the blend pairs in WriteActor refer to.
    const std::pair<float, const char*> kKeys[] = {
        {0.0f, "start"}, {0.0f, "morph:a"}, {fLength / 2, "morph:b"}, {fLength, "end"}};
    for (int i = 0; i < 4; ++i)
    {
        pkKeys[i].SetTime(kKeys[i].first);
        pkKeys[i].SetText(kKeys[i].second);
    }
    sp->SetTextKeys(new NiTextKeyExtraData(std::move(pkKeys), 4));
    return sp;
}

// Writes the model, the sequences and the KFM file; the KFM file's path.
std::string WriteActor(const std::filesystem::path& kDir)
{
    std::filesystem::create_directories(kDir);
    NiNodePtr spRoot = new NiNode;
    spRoot->SetName("Root");
    NiNode* pkParent = spRoot;
    for (int b = 0; b < kBones; ++b)
    {
        NiNode* pkBone = new NiNode;
        pkBone->SetName(BoneName(b).c_str());
        pkBone->SetTranslate(NiPoint3(0, 0, 1));
        // Each bone hangs from the one before, so the skeleton is a single chain 20 deep and not
        // 20 children of the root.
        pkParent->AttachChild(pkBone);
        pkParent = pkBone;
    }
    NifStream kModel;
    kModel.InsertObject(spRoot);
    kModel.SaveFile((kDir / "actor.nif").string());
    NifStream kAnims;
    // Holds a reference to each sequence until SaveFile has run.
    std::vector<NiControllerSequencePtr> kKeep;
    for (int i = 0; i < kSequences; ++i)
    {
        kKeep.push_back(MakeSequence(i));
        kAnims.InsertObject(kKeep.back());
    }
    kAnims.SaveFile((kDir / "actor.kf").string());

    KFMToolPtr spTool = new KFMTool;
    spTool->SetModelPath((kDir / "actor.nif").string().c_str());
    spTool->SetModelRoot("Root");
    // All four codes name the same file, and the last argument selects the sequence by its
    // position there, so it has to follow the insertion order above.
    for (int i = 0; i < kSequences; ++i)
        spTool->AddSequence(i, nullptr, (kDir / "actor.kf").string().c_str(), i);
    for (int a = 0; a < kSequences; ++a)
        for (int b = 0; b < kSequences; ++b)
        {
            if (a == b)
                continue;
            // The sum is symmetric, so both directions of a pair get the same type: 0 and 3 give
            // 0, 0 and 1 give 1, 0 and 2 give 2. The 12 transitions split into four of each type.
            const int32_t iType = (a + b) % 3; // blend, morph or cross-fade
            spTool->AddTransition(a, b, iType, 0.3f);
            if (iType == KFMTool::Blend)
                spTool->AddBlendPair(a, b, "end", "start");
        }
    const std::string kPath = (kDir / "actor.kfm").string();
    spTool->SaveFile(kPath, true);
    return kPath;
}

void BM_HerdUpdate(benchmark::State& kState)
{
    EnsureLibraries();
    // The process id keeps runs at the same time out of each other's files.
    const std::filesystem::path kDir =
        std::filesystem::temp_directory_path() / ("actor_bench_" + std::to_string(::getpid()));
    const std::string kPath = WriteActor(kDir);
    // The files are loaded once and the herd is cloned from the result. All of this comes before
    // the timed loop and stays out of the measurement.
    ActorManagerPtr spTemplate = ActorManager::CreateFromKFM(kPath, false, true);
    if (!spTemplate)
    {
        kState.SkipWithError("the actor did not load");
        return;
    }
    std::vector<ActorManagerPtr> kActors;
    for (int i = 0; i < kActorCount; ++i)
        kActors.push_back(spTemplate->Clone());

    float fTime = 0.0f;
    int iFrame = 0;
    int64_t iSwitches = 0;
    // In float arithmetic the quotient lands just below 90 and the cast drops the fraction, which
    // gives 89 frames.
    const int iFramesPerTarget = static_cast<int>(kTargetPeriod / kFrame);
    for (auto _ : kState)
    {
        for (int i = 0; i < kActorCount; ++i)
        {
            // Three or four of the 300 actors have their turn on any one frame, and one still in a
            // transition then waits for its next turn. From a playing sequence, even actors step
            // by 1 and visit all four, while odd ones step by 2 and alternate between two.
            ActorManager& kActor = *kActors[static_cast<size_t>(i)];
            // Staggered: each actor asks for its next target on its own frame of the period.
            if ((iFrame + i) % iFramesPerTarget == 0 && kActor.GetTransitionState() == ActorManager::NoTransition)
                kActor.SetTargetAnimation((kActor.GetCurAnimation() + 1 + i % 2) % kSequences);
            else if (kActor.GetCurAnimation() == ActorManager::NoSequence)
                kActor.SetTargetAnimation(i % kSequences);
            // Taken after the request but before the update, so a change made inside Update is
            // counted, including an actor's first activation.
            const int32_t iBefore = kActor.GetCurAnimation();
            kActor.Update(fTime);
            // The manager steps first, so the scene update at the same time works with the
            // sequence states it has just set.
            kActor.GetModelRoot()->Update(fTime);
            iSwitches += kActor.GetCurAnimation() != iBefore;
        }
        fTime += kFrame;
        ++iFrame;
    }
    // An item is one actor for one frame, so the item rate stays comparable if the herd size
    // changes.
    kState.SetItemsProcessed(kState.iterations() * kActorCount);
    // Sequence changes per second of animation, over the herd.
    kState.counters["switches/s"] =
        static_cast<double>(iSwitches) / (static_cast<double>(kState.iterations()) * kFrame);
    kActors.clear();
    spTemplate = nullptr;
    std::filesystem::remove_all(kDir);
}
// One iteration is a frame, so the time reads directly against the 33.3 ms that a frame lasts at
// 30 per second.
BENCHMARK(BM_HerdUpdate)->Unit(benchmark::kMillisecond);
} // namespace
