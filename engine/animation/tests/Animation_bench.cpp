// Per-frame cost of animating a crowd: 200 actors, each a 30-bone skeleton with a controller
// manager playing two sequences blended at equal priority (a walk and a look-around), with
// root motion on the first bone.
#include "engine/animation/NiAnimationLibrary.h"
#include "engine/animation/NiControllerManager.h"
#include "engine/animation/NiControllerSequence.h"
#include "engine/animation/NiTransformController.h"
#include "engine/animation/NiTransformInterpolator.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiProperty.h"
#include "engine/main/SceneGraphClasses.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The actor count is multiplied by the iteration count in the per-actor counter, so changing it
// changes the load of a frame but leaves that figure comparable.
constexpr int kActors = 200;
// Skeleton and Clip share this count, which keeps each track paired with a bone. Skeleton branches
// at fixed bone numbers 10 and 20, so a different count changes the shape of the tree as well as
// its size.
constexpr int kAnimationBones = 30;
constexpr float kAnimationFrame = 1.0f / 30.0f;

void AnimationEnsureLibraries()
{
    static bool s_bDone = false;
    if (s_bDone)
        return;
    // The flag is set before the calls below, so the set-up runs once per process however many
    // crowds are built.
    s_bDone = true;
    NiMainInitialize();
    RegisterSceneGraphClasses();
    // The ALPHA default is tested in place of the whole set: if it exists, the default properties
    // are not created a second time.
    if (!NiProperty::GetDefaultProperty(NiProperty::ALPHA))
        NiProperty::CreateDefaultProperties();
    AnimationLibrary::Init();
}

// The name is the only link between a track and its node: Clip tags interpolators with it and
// Skeleton gives it to the nodes, so both must build it here.
std::string AnimationBoneName(int i)
{
    return "Bone" + std::to_string(i);
}

Quaternion AxisAngle(float fAngle, const NiPoint3& kAxis)
{
    Quaternion q;
    q.FromAngleAxis(fAngle, kAxis);
    return q;
}

// A bone track of the given type: rotation keys every 0.1 s, translation keys on the root.
NiTransformInterpolatorPtr BoneTrack(int iBone, float fLength, float fAmplitude, uint32_t uiRotType)
{
    // One key per tenth of a second plus one for the end: 1.2 s gives 13 keys and 3.0 s gives 31.
    // The length must be at least 0.1, or uiKeys - 1 below becomes 0 and is divided by.
    const uint32_t uiKeys = static_cast<uint32_t>(fLength / 0.1f) + 1;
    NiTransformDataPtr spData = new NiTransformData;
    AnimationKey* pkRot = AnimationKeys::GetCreateKeyArray(AnimationKeys::ROTKEY, uiRotType)(uiKeys);
    // Linear, Bezier and TCB keys differ in size, so the loop steps through the array by this
    // stride; plain indexing through the base key type would land inside a key.
    const uint8_t ucStride = AnimationKeys::GetRotationKeySize(uiRotType);
    const NiPoint3 kAxis = (iBone % 3 == 0) ? NiPoint3(1, 0, 0) : (iBone % 3 == 1 ? NiPoint3(0, 1, 0) : NiPoint3(0, 0, 1));
    for (uint32_t k = 0; k < uiKeys; ++k)
    {
        RotationKey* pk = static_cast<RotationKey*>(AnimationKeys::GetKeyAt(pkRot, k, ucStride));
        // Scaling by k / (uiKeys - 1) puts the last key at fLength itself, where adding up 0.1
        // steps would drift.
        pk->m_fTime = fLength * static_cast<float>(k) / static_cast<float>(uiKeys - 1);
        // One full sine cycle over the clip makes the first and last pose agree, so a loop has no
        // jump. The 0.3 per bone shifts the phase. Bone 0 of the walk peaks at key 3: time 0.3 of
        // 1.2 is a quarter cycle, sine 1, angle 0.6.
        pk->m_kValue = AxisAngle(fAmplitude * std::sin(6.2831853f * pk->m_fTime / fLength + 0.3f * iBone), kAxis);
    }
    // This has to follow the loop, because the derived values are worked out from finished key
    // times and values.
    AnimationKeys::GetFillDerivedValues(AnimationKeys::ROTKEY, uiRotType)(pkRot, uiKeys, ucStride);
    spData->ReplaceRotKeys(pkRot, uiKeys, uiRotType);
    if (iBone == 0)
    {
        // Two linear keys are enough for constant speed. The stride of 16 is a 4-byte time plus
        // three 4-byte coordinates.
        AnimationKey* pkPos = AnimationKeys::GetCreateKeyArray(AnimationKeys::POSKEY, AnimationKeys::LINKEY)(2);
        static_cast<PositionKey*>(AnimationKeys::GetKeyAt(pkPos, 0, 16))->m_fTime = 0.0f;
        PositionKey* pkEnd = static_cast<PositionKey*>(AnimationKeys::GetKeyAt(pkPos, 1, 16));
        pkEnd->m_fTime = fLength;
        // The distance grows with the length, so both clips move at 1.5 units per second: 1.8
        // units for the walk, 4.5 for the look-around.
        pkEnd->m_kValue = NiPoint3(fLength * 1.5f, 0, 0);
        spData->ReplacePosKeys(pkPos, 2, AnimationKeys::LINKEY);
    }
    NiTransformInterpolatorPtr sp = new NiTransformInterpolator(spData);
    sp->SetPoseScale(1.0f);
    // Bone 0 is left out because its translation comes from the keys above; the other bones have
    // no translation keys and take this constant offset.
    if (iBone != 0)
        sp->SetPoseTranslate(NiPoint3(0, 0, 1));
    return sp;
}

NiControllerSequencePtr Clip(const char* pcName, float fLength, float fAmplitude, uint32_t uiRotType)
{
    NiControllerSequencePtr sp = new NiControllerSequence(pcName, kAnimationBones, 0);
    for (int i = 0; i < kAnimationBones; ++i)
        sp->AddInterpolator(BoneTrack(i, fLength, fAmplitude, uiRotType), AnimationBoneName(i).c_str(), nullptr,
                            "NiTransformController", nullptr, nullptr);
    sp->SetBeginKeyTime(0.0f);
    sp->SetEndKeyTime(fLength);
    // Bone 0 is named as the accumulation root because it is the one bone whose track has
    // translation keys.
    sp->SetAccumRootName(AnimationBoneName(0).c_str());
    return sp;
}

// The model of one actor: a root and a skeleton of 30 bones (a spine of 10 with two arms of 10).
NiNodePtr Skeleton()
{
    NiNodePtr spRoot = new NiNode;
    spRoot->SetName("Root");
    std::vector<NiNode*> kBonesMade;
    for (int i = 0; i < kAnimationBones; ++i)
    {
        NiNode* pkBone = new NiNode;
        pkBone->SetName(AnimationBoneName(i).c_str());
        // Bones 10 and 20 both hang from bone 5 and the rest from the bone before: 9 hangs from 8,
        // 10 from 5, 11 from 10, 20 from 5.
        NiNode* pkParent = i == 0 ? spRoot.operator NiNode*() : (i == 10 || i == 20 ? kBonesMade[5] : kBonesMade.back());
        pkParent->AttachChild(pkBone);
        kBonesMade.push_back(pkBone);
    }
    NiTransformController* pkRootCtlr = new NiTransformController;
    pkRootCtlr->SetInterpolator(pkRootCtlr->CreatePoseInterpolator(0));
    pkRootCtlr->SetTarget(kBonesMade[0]);
    return spRoot;
}

// Holds the actors for the length of a run. The two clips are built once and cloned per actor, so
// each manager gets sequence objects of its own.
struct Crowd
{
    std::vector<NiNodePtr> m_kActors;

    explicit Crowd(uint32_t uiRotType)
    {
        AnimationEnsureLibraries();
        NiControllerSequencePtr spWalk = Clip("Walk", 1.2f, 0.6f, uiRotType);
        NiControllerSequencePtr spLook = Clip("Look", 3.0f, 0.3f, uiRotType);
        for (int a = 0; a < kActors; ++a)
        {
            NiNodePtr spRoot = Skeleton();
            NiControllerManager* pkManager = new NiControllerManager(spRoot, true);
            // Objects cloned through one process can share their copies, so each actor starts a
            // new process while its two sequences use the same one.
            CloningProcess kCloning(CloningProcess::COPY_EXACT, '$');
            NiControllerSequence* pkWalk = static_cast<NiControllerSequence*>(spWalk->Clone(kCloning));
            NiControllerSequence* pkLook = static_cast<NiControllerSequence*>(spLook->Clone(kCloning));
            pkManager->AddSequence(pkWalk);
            pkManager->AddSequence(pkLook);
            // Both sequences run at priority 0, so their weights are simply normalised: 1.0 and
            // 0.5 become 2/3 and 1/3.
            pkWalk->Activate(0, true, 1.0f, 0.0f, nullptr, false);
            pkLook->Activate(0, true, 0.5f, 0.0f, nullptr, false);
            // The first update happens here, which keeps one-time work out of the measured loop;
            // the loop then goes on from time 0.
            spRoot->Update(0.0f);
            m_kActors.push_back(spRoot);
        }
    }
};

void AnimateCrowd(benchmark::State& kState, uint32_t uiRotType)
{
    Crowd kCrowd(uiRotType);
    float fTime = 0.0f;
    for (auto _ : kState)
    {
        // Time runs on across iterations, so no update repeats the time of the one before and gets
        // away with stored results.
        fTime += kAnimationFrame;
        for (NiNode* pkActor : kCrowd.m_kActors)
            pkActor->Update(fTime);
        // Makes the compiler assume that memory is read here, so the writes of the updates cannot
        // be dropped.
        benchmark::ClobberMemory();
    }
    kState.counters["actors"] = kActors;
    kState.counters["bones"] = kActors * kAnimationBones;
    // The rate is actor updates per second, and inverting it gives seconds per update. A frame of
    // 2 ms over 200 actors shows as 0.00001 s, which is 10 microseconds.
    kState.counters["us_per_actor"] =
        benchmark::Counter(static_cast<double>(kState.iterations()) * kActors, benchmark::Counter::kIsRate |
                                                                                   benchmark::Counter::kInvert);
}

void BM_CrowdFrame_LinearRotations(benchmark::State& kState)
{
    AnimateCrowd(kState, AnimationKeys::LINKEY);
}
void BM_CrowdFrame_BezierRotations(benchmark::State& kState)
{
    AnimateCrowd(kState, AnimationKeys::BEZKEY);
}
void BM_CrowdFrame_TCBRotations(benchmark::State& kState)
{
    AnimateCrowd(kState, AnimationKeys::TCBKEY);
}
} // namespace

BENCHMARK(BM_CrowdFrame_LinearRotations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdFrame_BezierRotations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdFrame_TCBRotations)->Unit(benchmark::kMillisecond);
