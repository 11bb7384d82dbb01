/*
 * Holds a set of animation sequences for one target object and starts, blends, stops and updates
 * them. Sequences sit in an array with fixed slots, and a name map gives the slot for a name; both
 * change together on insertion and removal, and a removed sequence leaves an empty slot, which is
 * why the loops test for null. A sequence is tied to the manager by its owner pointer and to the
 * scene by its bindings, and removal undoes both. Calls by name resolve the names and pass on to
 * the calls by pointer. Loading inserts sequences first and binds them after linking.
 */
#include "engine/animation/NiControllerManager.h"

#include "engine/animation/NiBlendAccumTransformInterpolator.h"
#include "engine/animation/NiQuatTransform.h"
#include "engine/animation/NiTransformController.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiAVObject.h"
#include "engine/main/NiDefaultAVObjectPalette.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiControllerManager, NiTimeController);
NiImplementCreateObject(NiControllerManager)

namespace
{
constexpr uint32_t kVersionObjectPalette = NifStream::MakeVersion(10, 1, 0, 104);
}

NiControllerManager::NiControllerManager() : m_kSequenceArray(0, 1), m_kIndexMap(37, true), m_kTempBlendSeqs(0, 1)
{
}

NiControllerManager::NiControllerManager(NiAVObject* pkTarget, bool bCumulativeAnimations)
    : m_kSequenceArray(0, 1), m_kIndexMap(37, true), m_bCumulative(bCumulativeAnimations),
      m_kTempBlendSeqs(0, 1)
{
    // Named with the base class because this class's own SetTarget does nothing.
    NiTimeController::SetTarget(pkTarget);
    m_spObjectPalette = new NiDefaultAVObjectPalette(pkTarget);
}

// Sequences can outlive the manager through other references, so each one it owns is unbound and
// loses its pointer to this manager. Those with another owner are left alone.
NiControllerManager::~NiControllerManager()
{
    for (uint32_t i = 0; i < m_kSequenceArray.GetSize(); ++i)
    {
        if (NiControllerSequence* pkSequence = m_kSequenceArray.GetAt(i))
        {
            if (pkSequence->GetOwner() == this)
            {
                pkSequence->ClearBindings();
                pkSequence->SetOwner(nullptr);
            }
        }
    }
    // A temporary sequence can be in the sequence array too; the loop above has then cleared its
    // owner and it is skipped here. This loop serves the ones that are only in the pool.
    for (uint32_t i = 0; i < m_kTempBlendSeqs.GetSize(); ++i)
    {
        if (NiControllerSequence* pkSequence = m_kTempBlendSeqs.GetAt(i))
        {
            if (pkSequence->GetOwner() == this)
            {
                pkSequence->ClearBindings();
                pkSequence->SetOwner(nullptr);
            }
        }
    }
}

// Starting and stopping is done for single sequences, so the controller-wide calls do nothing.
void NiControllerManager::Start(float) {}

void NiControllerManager::Stop() {}

// Leaves the target as it was, since the palette and the bindings belong to the target the manager
// already has.
void NiControllerManager::SetTarget(NiObjectNET*) {}

bool NiControllerManager::TargetIsRequiredType() const
{
    return NiIsKindOf(NiAVObject, GetTarget());
}

void NiControllerManager::Update(float fTime)
{
    if (!GetActive())
        return;
    // Each sequence gets the caller's time unchanged; its state is not tested here.
    for (uint32_t i = 0; i < m_kSequenceArray.GetSize(); ++i)
    {
        if (NiControllerSequence* pkSequence = m_kSequenceArray.GetAt(i))
            pkSequence->Update(fTime, true);
    }
}

NiDefaultAVObjectPalette* NiControllerManager::GetObjectPalette() const
{
    return m_spObjectPalette;
}

void NiControllerManager::SetObjectPalette(NiDefaultAVObjectPalette* pkPalette)
{
    m_spObjectPalette = pkPalette;
}

// ---- sequences -----------------------------------------------------------------------------------

void NiControllerManager::InsertSequence(NiControllerSequence* pkSequence)
{
    // The name must be final by now, since the map keeps it as the key to the slot. An empty slot
    // is used before the array grows, so with slots 0 and 2 in use the new sequence goes into slot
    // 1.
    const uint32_t uiIndex = m_kSequenceArray.AddFirstEmpty(pkSequence);
    m_kIndexMap.SetAt(pkSequence->GetName(), uiIndex);
}

NiControllerSequence* NiControllerManager::GetSequenceByName(const char* pcName) const
{
    uint32_t uiIndex = 0;
    if (!m_kIndexMap.GetAt(pcName, uiIndex))
        return nullptr;
    return m_kSequenceArray.GetAt(uiIndex);
}

// Refuses a sequence that already has an owner, this manager included, so it has to be removed
// before it can be added again. With bBindNow false it is entered unbound, as cloning does. When
// binding fails the owner is taken back, but a root name filled in here stays.
bool NiControllerManager::AddSequence(NiControllerSequence* pkSequence, const char* pcName, bool bBindNow)
{
    if (!pkSequence || pkSequence->GetOwner())
        return false;
    // Keeps a sequence that nobody else holds alive until the array has its own reference. When
    // binding fails, such a sequence is destroyed on return.
    NiControllerSequencePtr spHold = pkSequence;
    if (!pkSequence->GetAccumRootName() && GetTarget())
        pkSequence->SetAccumRootName(GetTarget()->GetName());
    pkSequence->SetOwner(this);
    if (bBindNow && !pkSequence->BindToTargets(NiDynamicCast(NiAVObject, GetTarget())))
    {
        pkSequence->SetOwner(nullptr);
        return false;
    }
    // Renamed before InsertSequence, which takes the map key from the sequence.
    if (pcName)
        pkSequence->SetName(pcName);
    InsertSequence(pkSequence);
    return true;
}

// Shared by the loading calls. Unlike AddSequence it binds in every case, returns the sequence or
// null, and fills in a missing root name even for a sequence it then rejects for having an owner.
NiControllerSequence* NiControllerManager::AdoptLoadedSequence(NiControllerSequence* pkSequence, const char* pcName)
{
    if (!pkSequence)
        return nullptr;
    NiControllerSequencePtr spHold = pkSequence;
    if (!pkSequence->GetAccumRootName() && GetTarget())
        pkSequence->SetAccumRootName(GetTarget()->GetName());
    if (pkSequence->GetOwner())
        return nullptr;
    pkSequence->SetOwner(this);
    if (!pkSequence->BindToTargets(NiDynamicCast(NiAVObject, GetTarget())))
    {
        pkSequence->SetOwner(nullptr);
        return nullptr;
    }
    if (pcName)
        pkSequence->SetName(pcName);
    InsertSequence(pkSequence);
    return pkSequence;
}

NiControllerSequence* NiControllerManager::AddSequenceFromFile(std::string_view kPath, uint32_t uiIndex,
                                                               const char* pcName)
{
    // The smart pointer holds the loaded sequence through adoption. Afterwards the array keeps it,
    // so the raw result stays valid while the sequence is in the manager; on failure the sequence
    // goes with spSequence.
    NiControllerSequencePtr spSequence = NiControllerSequence::LoadSequenceFromFile(kPath, uiIndex);
    return AdoptLoadedSequence(spSequence, pcName);
}

NiControllerSequence* NiControllerManager::AddSequenceFromStream(NifStream& kStream, uint32_t uiIndex,
                                                                 const char* pcName)
{
    NiControllerSequencePtr spSequence = NiControllerSequence::LoadSequenceFromStream(kStream, uiIndex);
    return AdoptLoadedSequence(spSequence, pcName);
}

// Adds sequences in the order loaded until one is refused. With four sequences and a refusal of
// the third, the first two stay in the manager, the fourth only gets a root name, and the result
// is false.
bool NiControllerManager::AddAllSequencesFromFile(std::string_view kPath)
{
    NiTObjectArray<NiControllerSequence> kSequences(0, 4);
    if (!NiControllerSequence::LoadAllSequencesFromFile(kPath, kSequences))
        return false;
    bool bAllAdded = true;
    for (uint32_t i = 0; i < kSequences.GetSize(); ++i)
    {
        NiControllerSequence* pkSequence = kSequences.GetAt(i);
        if (!pkSequence)
            continue;
        if (!bAllAdded)
        {
            if (!pkSequence->GetAccumRootName() && GetTarget())
                pkSequence->SetAccumRootName(GetTarget()->GetName());
            continue;
        }
        if (!AdoptLoadedSequence(pkSequence, nullptr))
            bAllAdded = false;
    }
    return bAllAdded;
}

NiControllerSequencePtr NiControllerManager::RemoveSequence(const char* pcName)
{
    uint32_t uiIndex = 0;
    if (!m_kIndexMap.GetAt(pcName, uiIndex))
        return nullptr;
    // The reference taken here keeps the sequence alive once its slot is cleared, and passes to
    // the caller.
    NiControllerSequencePtr spSequence = m_kSequenceArray.GetAt(uiIndex);
    if (!spSequence)
        return nullptr;
    spSequence->ClearBindings();
    spSequence->SetOwner(nullptr);
    m_kSequenceArray.RemoveAt(uiIndex);
    m_kIndexMap.RemoveAt(pcName);
    return spSequence;
}

// Finds the slot by pointer and then the map entry by slot. Going by name could hit the entry of
// another sequence, since the temporary blend sequences are made with one common name. Null comes
// back when the sequence is not in the array.
NiControllerSequencePtr NiControllerManager::RemoveSequence(NiControllerSequence* pkSequence)
{
    if (!pkSequence)
        return nullptr;
    for (uint32_t i = 0; i < m_kSequenceArray.GetSize(); ++i)
    {
        if (m_kSequenceArray.GetAt(i) != pkSequence)
            continue;
        NiControllerSequencePtr spSequence = pkSequence;
        // The name-map entry that holds this index.
        for (NiTMapIterator pos = m_kIndexMap.GetFirstPos(); pos;)
        {
            const char* pcKey = nullptr;
            uint32_t uiIndex = 0;
            m_kIndexMap.GetNext(pos, pcKey, uiIndex);
            if (uiIndex == i)
            {
                // The loop ends right after this because the map has changed under the iterator.
                m_kIndexMap.RemoveAt(pcKey);
                break;
            }
        }
        spSequence->ClearBindings();
        spSequence->SetOwner(nullptr);
        m_kSequenceArray.RemoveAt(i);
        return spSequence;
    }
    return nullptr;
}

// The temporary pool keeps its references, so a pooled sequence loses its slot and owner here and
// is entered again when GetTempBlendSequence next uses it.
void NiControllerManager::RemoveAllSequences()
{
    for (uint32_t i = 0; i < m_kSequenceArray.GetSize(); ++i)
    {
        if (NiControllerSequence* pkSequence = m_kSequenceArray.GetAt(i))
        {
            pkSequence->ClearBindings();
            pkSequence->SetOwner(nullptr);
        }
    }
    m_kSequenceArray.RemoveAll();
    m_kIndexMap.RemoveAll();
}

// ---- playback ----------------------------------------------------------------------------------

bool NiControllerManager::CrossFade(NiControllerSequence* pkSource, NiControllerSequence* pkDest,
                                    float fDuration, int8_t cPriority, bool bStartOver, float fWeight,
                                    NiControllerSequence* pkTimeSyncSeq)
{
    // The source must be in some state other than inactive and the destination must be inactive;
    // otherwise nothing is touched.
    if (!pkSource || !pkDest || pkSource->GetState() == NiControllerSequence::INACTIVE ||
        pkDest->GetState() != NiControllerSequence::INACTIVE)
        return false;
    // Both sides use fDuration, so one eases out while the other eases in. The result is that of
    // the activation alone.
    pkSource->Deactivate(fDuration, true);
    return pkDest->Activate(cPriority, bStartOver, fWeight, fDuration, pkTimeSyncSeq, true);
}

bool NiControllerManager::StopBlend(NiControllerSequence* pkSource, NiControllerSequence* pkDest, float fEaseTime)
{
    if (!pkSource || !pkDest)
        return false;
    // Both calls are made before the results are combined, so a source that fails to stop does not
    // keep the destination running.
    const bool bSource = pkSource->Deactivate(fEaseTime, true);
    const bool bDest = pkDest->Deactivate(fEaseTime, true);
    return bSource && bDest;
}

bool NiControllerManager::StopMorph(NiControllerSequence* pkSource, NiControllerSequence* pkDest, float fEaseTime)
{
    return StopBlend(pkSource, pkDest, fEaseTime);
}

// Differs from StopBlend only in the last argument to Deactivate, which is false here as it is in
// the activations of StartPairBlend.
bool NiControllerManager::StopPairBlend(NiControllerSequence* pkA, NiControllerSequence* pkB, float fEaseTime)
{
    if (!pkA || !pkB)
        return false;
    const bool bA = pkA->Deactivate(fEaseTime, false);
    const bool bB = pkB->Deactivate(fEaseTime, false);
    return bA && bB;
}

bool NiControllerManager::StartMorph(NiControllerSequence* pkSource, NiControllerSequence* pkDest,
                                     float fDuration, int8_t cPriority, float fSourceWeight, float fDestWeight)
{
    return pkSource && pkSource->StartMorph(pkDest, fDuration, cPriority, fSourceWeight, fDestWeight);
}

// The weights add up to 1: fWeight 0.25 gives the first sequence 0.25 and the second 0.75. The
// first is synced to the second, which is started over and takes no sync of its own.
bool NiControllerManager::StartPairBlend(NiControllerSequence* pkA, NiControllerSequence* pkB, float fWeight,
                                         int8_t cPriority, float fEaseTime)
{
    if (!pkA || !pkB)
        return false;
    if (!pkA->Activate(cPriority, false, fWeight, fEaseTime, pkB, false))
        return false;
    return pkB->Activate(cPriority, true, 1.0f - fWeight, fEaseTime, nullptr, false);
}

bool NiControllerManager::BlendFromSequence(NiControllerSequence* pkSource, NiControllerSequence* pkDest,
                                            float fDuration, float fDestFrame, int8_t cPriority,
                                            float fSourceWeight, float fDestWeight,
                                            NiControllerSequence* pkTimeSyncSeq)
{
    return pkSource && pkSource->StartBlend(pkDest, fDuration, fDestFrame, cPriority, fSourceWeight,
                                            fDestWeight, pkTimeSyncSeq);
}

bool NiControllerManager::BlendFromSequence(NiControllerSequence* pkSource, NiControllerSequence* pkDest,
                                            float fDuration, const char* pcDestTextKey, int8_t cPriority,
                                            float fSourceWeight, float fDestWeight,
                                            NiControllerSequence* pkTimeSyncSeq)
{
    return pkSource && pkSource->StartBlendToTextKey(pkDest, fDuration, pcDestTextKey, cPriority,
                                                     fSourceWeight, fDestWeight, pkTimeSyncSeq);
}

// Blends from a pose rather than from a running sequence. A temporary sequence is filled with the
// pose and takes the source's part, with both weights at 1 and no time sync.
bool NiControllerManager::BlendFromPose(NiControllerSequence* pkDest, float fDestFrame, float fDuration,
                                        int8_t cPriority, NiControllerSequence* pkFilter)
{
    NiControllerSequence* pkTemp = GetTempBlendSequence(pkDest, pkFilter);
    return pkTemp && pkTemp->StartBlend(pkDest, fDuration, fDestFrame, cPriority, 1.0f, 1.0f, nullptr);
}

bool NiControllerManager::BlendFromPose(NiControllerSequence* pkDest, const char* pcDestTextKey,
                                        float fDuration, int8_t cPriority, NiControllerSequence* pkFilter)
{
    NiControllerSequence* pkTemp = GetTempBlendSequence(pkDest, pkFilter);
    return pkTemp && pkTemp->StartBlendToTextKey(pkDest, fDuration, pcDestTextKey, cPriority, 1.0f, 1.0f, nullptr);
}

// Reaches the temporary blend sequences too, as they are entered in the same array. The results of
// the single calls are not passed on.
void NiControllerManager::DeactivateAll(float fEaseTime)
{
    for (uint32_t i = 0; i < m_kSequenceArray.GetSize(); ++i)
    {
        if (NiControllerSequence* pkSequence = m_kSequenceArray.GetAt(i))
            pkSequence->Deactivate(fEaseTime, false);
    }
}

// Gives a sequence filled with a pose for pkDest, drawn from the pool or made new. It ends up in
// both the pool and the sequence array, so it is updated with the others and can be used again
// once inactive.
NiControllerSequence* NiControllerManager::GetTempBlendSequence(NiControllerSequence* pkDest,
                                                                NiControllerSequence* pkFilter)
{
    if (!pkDest)
        return nullptr;
    // The filter, when given, sets the needed size in place of the destination.
    const uint32_t uiNeeded = pkFilter ? pkFilter->GetArraySize() : pkDest->GetArraySize();

    NiControllerSequencePtr spTemp;
    for (uint32_t i = 0; i < m_kTempBlendSeqs.GetSize() && !spTemp; ++i)
    {
        NiControllerSequence* pkCandidate = m_kTempBlendSeqs.GetAt(i);
        // A temporary sequence still taking part in a blend must not be refilled.
        if (!pkCandidate || pkCandidate->GetState() != NiControllerSequence::INACTIVE)
            continue;
        NiControllerSequencePtr spHold = pkCandidate;
        // Removal clears the old bindings and the owner, so a reused sequence goes through the
        // same entry steps below as a new one.
        if (pkCandidate->GetOwner() == this)
            RemoveSequence(pkCandidate);
        // A sequence that is too small is dropped from the pool. Needing 20 with inactive ones of
        // 12 and 30 discards the first and takes the second.
        if (pkCandidate->GetArraySize() >= uiNeeded)
            spTemp = pkCandidate;
        else
            m_kTempBlendSeqs.RemoveAt(i);
    }
    if (!spTemp)
    {
        spTemp = new NiControllerSequence(TEMP_BLEND_SEQUENCE_NAME, uiNeeded, 12);
        m_kTempBlendSeqs.AddFirstEmpty(spTemp);
    }
    pkDest->FillPoseSequence(spTemp, pkFilter);
    // True for a new sequence and for one taken out of this manager above.
    if (!spTemp->GetOwner())
    {
        spTemp->SetOwner(this);
        if (!spTemp->GetAccumRootName() && GetTarget())
            spTemp->SetAccumRootName(GetTarget()->GetName());
        InsertSequence(spTemp);
    }
    return spTemp;
}

// ---- playback by name -------------------------------------------------------------------------

namespace
{
// Resolves a name; an absent name is null, a name not in the map fails.
bool Lookup(const NiControllerManager& kManager, const char* pcName, NiControllerSequence*& rpkSequence)
{
    // A null name and an unknown name both leave null here; only the result tells them apart.
    rpkSequence = nullptr;
    if (!pcName)
        return true;
    rpkSequence = kManager.GetSequenceByName(pcName);
    return rpkSequence != nullptr;
}
} // namespace

bool NiControllerManager::CrossFade(const char* pcSource, const char* pcDest, float fDuration, int8_t cPriority,
                                    bool bStartOver, float fWeight, const char* pcTimeSyncSeq)
{
    NiControllerSequence* pkSource = GetSequenceByName(pcSource);
    NiControllerSequence* pkDest = GetSequenceByName(pcDest);
    NiControllerSequence* pkSync = nullptr;
    // Names are resolved before anything changes. A sync name that is not found stops the call
    // instead of giving a fade without sync, while a null one asks for none.
    if (!pkSource || !pkDest || !Lookup(*this, pcTimeSyncSeq, pkSync))
        return false;
    return CrossFade(pkSource, pkDest, fDuration, cPriority, bStartOver, fWeight, pkSync);
}

bool NiControllerManager::StopBlend(const char* pcSource, const char* pcDest, float fEaseTime)
{
    NiControllerSequence* pkSource = GetSequenceByName(pcSource);
    NiControllerSequence* pkDest = GetSequenceByName(pcDest);
    return pkSource && pkDest && StopBlend(pkSource, pkDest, fEaseTime);
}

bool NiControllerManager::StopMorph(const char* pcSource, const char* pcDest, float fEaseTime)
{
    NiControllerSequence* pkSource = GetSequenceByName(pcSource);
    NiControllerSequence* pkDest = GetSequenceByName(pcDest);
    return pkSource && pkDest && StopMorph(pkSource, pkDest, fEaseTime);
}

bool NiControllerManager::StopPairBlend(const char* pcA, const char* pcB, float fEaseTime)
{
    NiControllerSequence* pkA = GetSequenceByName(pcA);
    NiControllerSequence* pkB = GetSequenceByName(pcB);
    return pkA && pkB && StopPairBlend(pkA, pkB, fEaseTime);
}

bool NiControllerManager::StartMorph(const char* pcSource, const char* pcDest, float fDuration, int8_t cPriority,
                                     float fSourceWeight, float fDestWeight)
{
    NiControllerSequence* pkSource = GetSequenceByName(pcSource);
    NiControllerSequence* pkDest = GetSequenceByName(pcDest);
    return pkSource && pkDest && StartMorph(pkSource, pkDest, fDuration, cPriority, fSourceWeight, fDestWeight);
}

bool NiControllerManager::StartPairBlend(const char* pcA, const char* pcB, float fWeight, int8_t cPriority,
                                         float fEaseTime)
{
    NiControllerSequence* pkA = GetSequenceByName(pcA);
    NiControllerSequence* pkB = GetSequenceByName(pcB);
    return pkA && pkB && StartPairBlend(pkA, pkB, fWeight, cPriority, fEaseTime);
}

// Changes the weights of a pair without starting or stopping it; 0.25 for the first gives 0.75 for
// the second.
bool NiControllerManager::SetPairWeights(const char* pcA, const char* pcB, float fWeight)
{
    NiControllerSequence* pkA = GetSequenceByName(pcA);
    NiControllerSequence* pkB = GetSequenceByName(pcB);
    if (!pkA || !pkB)
        return false;
    pkA->SetSequenceWeight(fWeight);
    pkB->SetSequenceWeight(1.0f - fWeight);
    return true;
}

bool NiControllerManager::BlendFromSequence(const char* pcSource, const char* pcDest, float fDuration,
                                            float fDestFrame, int8_t cPriority, float fSourceWeight,
                                            float fDestWeight, const char* pcTimeSyncSeq)
{
    NiControllerSequence* pkSource = GetSequenceByName(pcSource);
    NiControllerSequence* pkDest = GetSequenceByName(pcDest);
    NiControllerSequence* pkSync = nullptr;
    if (!pkSource || !pkDest || !Lookup(*this, pcTimeSyncSeq, pkSync))
        return false;
    return BlendFromSequence(pkSource, pkDest, fDuration, fDestFrame, cPriority, fSourceWeight, fDestWeight, pkSync);
}

bool NiControllerManager::BlendFromSequence(const char* pcSource, const char* pcDest, float fDuration,
                                            const char* pcDestTextKey, int8_t cPriority, float fSourceWeight,
                                            float fDestWeight, const char* pcTimeSyncSeq)
{
    NiControllerSequence* pkSource = GetSequenceByName(pcSource);
    NiControllerSequence* pkDest = GetSequenceByName(pcDest);
    NiControllerSequence* pkSync = nullptr;
    if (!pkSource || !pkDest || !Lookup(*this, pcTimeSyncSeq, pkSync))
        return false;
    return BlendFromSequence(pkSource, pkDest, fDuration, pcDestTextKey, cPriority, fSourceWeight, fDestWeight,
                             pkSync);
}

// A null filter name means no filter, so the destination's own size is used for the temporary
// sequence; an unknown one fails.
bool NiControllerManager::BlendFromPose(const char* pcDest, float fDestFrame, float fDuration, int8_t cPriority,
                                        const char* pcFilter)
{
    NiControllerSequence* pkDest = GetSequenceByName(pcDest);
    NiControllerSequence* pkFilter = nullptr;
    if (!pkDest || !Lookup(*this, pcFilter, pkFilter))
        return false;
    return BlendFromPose(pkDest, fDestFrame, fDuration, cPriority, pkFilter);
}

bool NiControllerManager::BlendFromPose(const char* pcDest, const char* pcDestTextKey, float fDuration,
                                        int8_t cPriority, const char* pcFilter)
{
    NiControllerSequence* pkDest = GetSequenceByName(pcDest);
    NiControllerSequence* pkFilter = nullptr;
    if (!pkDest || !Lookup(*this, pcFilter, pkFilter))
        return false;
    return BlendFromPose(pkDest, pcDestTextKey, fDuration, cPriority, pkFilter);
}

// ---- root motion -------------------------------------------------------------------------------

NiAVObject* NiControllerManager::GetAccumulationRoot() const
{
    for (uint32_t i = 0; i < m_kSequenceArray.GetSize(); ++i)
    {
        // The first filled slot decides, even when its root is null, so the sequences of one
        // manager are taken to share a root.
        if (NiControllerSequence* pkSequence = m_kSequenceArray.GetAt(i))
            return pkSequence->GetAccumRoot();
    }
    return nullptr;
}

// Walks from the root to its transform controller and on to that controller's first interpolator.
// Null from any step means there is no accumulated motion to work on, and the three methods below
// then do nothing or return false.
NiBlendAccumTransformInterpolator* NiControllerManager::GetAccumBlendInterpolator() const
{
    if (!m_bCumulative)
        return nullptr;
    NiAVObject* pkRoot = GetAccumulationRoot();
    if (!pkRoot)
        return nullptr;
    NiTransformController* pkController =
        static_cast<NiTransformController*>(pkRoot->GetController(&NiTransformController::ms_RTTI));
    if (!pkController)
        return nullptr;
    return NiDynamicCast(NiBlendAccumTransformInterpolator, pkController->GetInterpolator(0));
}

void NiControllerManager::ClearCumulativeAnimations()
{
    NiBlendAccumTransformInterpolator* pkBlend = GetAccumBlendInterpolator();
    if (!pkBlend)
        return;
    // A lone interpolator gets a default-constructed transform; otherwise the value is set to
    // identity, with no translation, no rotation and scale 1.
    if (pkBlend->GetInterpCount() == 1)
        pkBlend->SetAccumulatedValue(NiQuatTransform());
    else
        pkBlend->SetAccumulatedValue(
            NiQuatTransform(NiPoint3(0.0f, 0.0f, 0.0f), Quaternion(1.0f, 0.0f, 0.0f, 0.0f), 1.0f));
    pkBlend->RequestReset();
}

void NiControllerManager::SetAccumulatedTransform(const NiQuatTransform& kTransform)
{
    NiBlendAccumTransformInterpolator* pkBlend = GetAccumBlendInterpolator();
    if (!pkBlend)
        return;
    // Starts from the present value so that parts not valid in kTransform stay: one with only a
    // valid translation changes the position and keeps rotation and scale.
    NiQuatTransform kValue = pkBlend->GetAccumulatedValue();
    if (kTransform.IsTranslateValid())
        kValue.SetTranslate(kTransform.GetTranslate());
    if (kTransform.IsRotateValid())
        kValue.SetRotate(kTransform.GetRotate());
    if (kTransform.IsScaleValid())
        kValue.SetScale(kTransform.GetScale());
    pkBlend->SetAccumulatedValue(kValue);
    pkBlend->RequestReset();
}

bool NiControllerManager::GetAccumulatedTransform(NiQuatTransform& rkTransform) const
{
    NiBlendAccumTransformInterpolator* pkBlend = GetAccumBlendInterpolator();
    return pkBlend && pkBlend->GetAccumulatedTransform(rkTransform);
}

// ---- streaming ---------------------------------------------------------------------------------

void NiControllerManager::LoadBinary(NifStream& kStream)
{
    NiTimeController::LoadBinary(kStream);
    kStream.ReadBool(m_bCumulative);
    // Only the link ids are read; LinkObject takes them up in the same order, after those of the
    // base class.
    kStream.ReadLinkIDList();
    if (kStream.GetFileVersion() >= kVersionObjectPalette)
    {
        NiObject* pkObject = kStream.ReadLinkedObject();
        m_spObjectPalette = NiDynamicCast(NiDefaultAVObjectPalette, pkObject);
        // A null palette link is accepted, and PostLinkObject can make a palette then; an object
        // of another class is bad data.
        if (pkObject && !m_spObjectPalette)
            kStream.ReportBadData("a controller manager's palette names another class");
    }
}

void NiControllerManager::LinkObject(NifStream& kStream)
{
    NiTimeController::LinkObject(kStream);
    const uint32_t uiCount = kStream.NextLinkCount();
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        // Resolved before any test, so a skipped entry still uses up its link and the next ones
        // stay in step.
        NiControllerSequence* pkSequence =
            static_cast<NiControllerSequence*>(kStream.ResolveNextLink(&NiControllerSequence::ms_RTTI));
        if (!pkSequence)
            continue;
        // The sequence's own link pass may have set its owner already (when it comes first).
        if (pkSequence->GetOwner() && pkSequence->GetOwner() != this)
            continue;
        pkSequence->SetOwner(nullptr);
        pkSequence->SetOwner(this);
        if (!pkSequence->GetAccumRootName() && GetTarget())
            pkSequence->SetAccumRootName(GetTarget()->GetName());
        // Inserted without binding, which waits for PostLinkObject, because the objects to bind to
        // may not be linked yet.
        InsertSequence(pkSequence);
    }
}

// Binds the sequences entered by LinkObject. Without an NiAVObject as target they stay in the
// manager unbound.
void NiControllerManager::PostLinkObject(NifStream& kStream)
{
    NiTimeController::PostLinkObject(kStream);
    NiAVObject* pkTarget = NiDynamicCast(NiAVObject, GetTarget());
    if (!pkTarget)
        return;
    // Files before 10.1.0.104 store no palette; binding needs one.
    if (!m_spObjectPalette)
        m_spObjectPalette = new NiDefaultAVObjectPalette(pkTarget);
    for (uint32_t i = 0; i < m_kSequenceArray.GetSize(); ++i)
    {
        if (NiControllerSequence* pkSequence = m_kSequenceArray.GetAt(i))
            pkSequence->BindToTargets(pkTarget);
    }
}

bool NiControllerManager::RegisterStreamables(NifStream& kStream)
{
    if (!NiTimeController::RegisterStreamables(kStream))
        return false;
    // SaveBinary writes links to the sequences and the palette, so they are registered with the
    // stream here.
    for (uint32_t i = 0; i < m_kSequenceArray.GetSize(); ++i)
    {
        if (NiControllerSequence* pkSequence = m_kSequenceArray.GetAt(i))
            pkSequence->RegisterStreamables(kStream);
    }
    if (m_spObjectPalette)
        m_spObjectPalette->RegisterStreamables(kStream);
    return true;
}

void NiControllerManager::SaveBinary(NifStream& kStream)
{
    NiTimeController::SaveBinary(kStream);
    kStream.WriteBool(m_bCumulative);
    // Counts filled slots only, to match the links written below: three slots with an empty middle
    // one give a count of 2 and two links.
    kStream.WriteValue(m_kSequenceArray.GetEffectiveSize());
    for (uint32_t i = 0; i < m_kSequenceArray.GetSize(); ++i)
    {
        if (NiControllerSequence* pkSequence = m_kSequenceArray.GetAt(i))
            kStream.SaveLinkID(pkSequence);
    }
    // Written even when null, since loading reads a link at this place from kVersionObjectPalette
    // on.
    kStream.SaveLinkID(m_spObjectPalette);
}

// Slots are compared in pairs, so the same sequences in another order are not equal. Two empty
// slots match; an empty one against a filled one does not.
bool NiControllerManager::IsEqual(NiObject* pkObject)
{
    if (!NiTimeController::IsEqual(pkObject))
        return false;
    NiControllerManager* pkOther = static_cast<NiControllerManager*>(pkObject);
    if (m_kSequenceArray.GetSize() != pkOther->m_kSequenceArray.GetSize())
        return false;
    for (NiTMapIterator pos = m_kIndexMap.GetFirstPos(); pos;)
    {
        const char* pcName = nullptr;
        uint32_t uiIndex = 0;
        m_kIndexMap.GetNext(pos, pcName, uiIndex);
        uint32_t uiOther = 0;
        if (!pkOther->m_kIndexMap.GetAt(pcName, uiOther))
            return false;
    }
    for (uint32_t i = 0; i < m_kSequenceArray.GetSize(); ++i)
    {
        NiControllerSequence* a = m_kSequenceArray.GetAt(i);
        NiControllerSequence* b = pkOther->m_kSequenceArray.GetAt(i);
        if (!a || !b)
        {
            if (a || b)
                return false;
        }
        else if (!a->IsEqual(b))
        {
            return false;
        }
    }
    return true;
}

// ---- cloning -----------------------------------------------------------------------------------

NiObject* NiControllerManager::CreateClone(CloningProcess& kCloning)
{
    NiControllerManager* pkClone = new NiControllerManager;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

// Sequences are cloned and added unbound, with AddSequence setting the owner and building the new
// name map. Empty slots are not carried over, so sequences in slots 0 and 2 land in 0 and 1 of a
// new manager.
void NiControllerManager::CopyMembers(NiControllerManager* pkDest, CloningProcess& kCloning)
{
    NiTimeController::CopyMembers(pkDest, kCloning);
    pkDest->m_bCumulative = m_bCumulative;
    for (uint32_t i = 0; i < m_kSequenceArray.GetSize(); ++i)
    {
        NiControllerSequence* pkSequence = m_kSequenceArray.GetAt(i);
        if (!pkSequence)
            continue;
        NiControllerSequence* pkClone = static_cast<NiControllerSequence*>(pkSequence->CreateClone(kCloning));
        pkDest->AddSequence(pkClone, nullptr, false);
    }
    if (m_spObjectPalette)
        pkDest->m_spObjectPalette =
            static_cast<NiDefaultAVObjectPalette*>(m_spObjectPalette->CreateClone(kCloning));
}

void NiControllerManager::ProcessClone(CloningProcess& kCloning)
{
    NiTimeController::ProcessClone(kCloning);
    // Stays null when the map has no clone of this manager, and the temporary pool is then not
    // carried over.
    NiObject* pkCloneObject = nullptr;
    kCloning.GetCloneMap().GetAt(this, pkCloneObject);
    NiControllerManager* pkClone = static_cast<NiControllerManager*>(pkCloneObject);

    NiAVObject* pkTarget = NiDynamicCast(NiAVObject, GetTarget());
    for (uint32_t i = 0; i < m_kSequenceArray.GetSize(); ++i)
    {
        if (NiControllerSequence* pkSequence = m_kSequenceArray.GetAt(i))
        {
            pkSequence->ProcessClone(kCloning);
            if (pkTarget)
                pkSequence->BindToTargets(pkTarget);
        }
    }
    if (pkClone)
    {
        for (uint32_t i = 0; i < m_kTempBlendSeqs.GetSize(); ++i)
        {
            NiControllerSequence* pkTemp = m_kTempBlendSeqs.GetAt(i);
            if (!pkTemp)
                continue;
            NiObject* pkTempClone = nullptr;
            // If the sequence was cloned along with the array, the pool takes that same clone,
            // which keeps the pool and the array of the new manager in agreement.
            if (kCloning.GetCloneMap().GetAt(pkTemp, pkTempClone) && pkTempClone)
                pkClone->m_kTempBlendSeqs.AddFirstEmpty(static_cast<NiControllerSequence*>(pkTempClone));
            else
                pkClone->m_kTempBlendSeqs.AddFirstEmpty(pkTemp);
        }
    }
    if (m_spObjectPalette)
        m_spObjectPalette->ProcessClone(kCloning);
}

void NiControllerManager::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiTimeController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiControllerManager::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerBool("m_bCumulative", m_bCumulative));
    // Shows the number of filled slots, not the length of the array.
    pkStrings->Add(FormatViewerUnsigned("m_kSequenceArray", m_kSequenceArray.GetEffectiveSize()));
}
