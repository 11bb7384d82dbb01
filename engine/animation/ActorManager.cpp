/*
 * Plays the animations of one model: a main sequence that moves to a wanted code through blends,
 * morphs, cross-fades or chains of steps, with layered sequences running beside it.
 * SetTargetAnimation merely notes the wanted code; later Update calls carry out the change, and
 * the time passed to them is the clock for transitions and events alike. Registered callbacks are
 * turned into a time-sorted list of predicted events, which Update fires once their time has
 * passed. Changes to the target, the layers or the registrations mark that list stale, and a
 * rebuild predicts it again. A time of -FLT_MAX means "unknown" in the predictions, and a model
 * must be initialised before sequences can be loaded.
 */
#include "engine/animation/ActorManager.h"

#include "engine/animation/NiBoneLODController.h"
#include "engine/animation/NiControllerManager.h"
#include "engine/animation/NiControllerSequence.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiAVObject.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiText.h"
#include "engine/main/NifStream.h"
#include "engine/system/PathParts.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

// ---- private records -----------------------------------------------------------------------

class ActorManager::CallbackRegistration : public NiRefObject
{
public:
    // Holds its own copy of the key text, so the caller's string need not outlive the call.
    CallbackRegistration(EventType eType, int32_t iCode, const char* pcTextKey)
        : m_eType(eType), m_iCode(iCode), m_pcTextKey(NiCopyText(pcTextKey))
    {
    }
    // A registration without a key never matches a given key.
    bool Matches(EventType eType, int32_t iCode, const char* pcTextKey) const
    {
        if (m_eType != eType || m_iCode != iCode)
            return false;
        // A null key asked for acts as a wildcard: it matches on type and code alone, whatever key
        // the registration has.
        return !pcTextKey || (m_pcTextKey && std::strcmp(m_pcTextKey.get(), pcTextKey) == 0);
    }

    EventType m_eType;
    int32_t m_iCode;
    std::unique_ptr<char[]> m_pcTextKey;
};

// One predicted callback. The pending list is kept in ascending time order, which lets
// FireDueEvents look at the front element alone.
struct ActorManager::TimedEvent
{
    // Absolute time on the clock passed to Update, not a key time within the sequence.
    float m_fTime;
    EventType m_eType;
    // The code the event is about. A registration for AnySequence is expanded into separate
    // events, one for each loaded code that has a predictable time.
    int32_t m_iCode;
    // Keeps the text key alive while the event is pending.
    NiPointer<CallbackRegistration> m_spRegistration;
};

// What is known about one leg of a chain, the change from a source sequence to a destination.
// Values start as -FLT_MAX and stay so when the leg cannot be predicted.
struct ActorManager::CompletionInfo
{
    // Key time the destination is taken to stand at when the leg is done; the next leg starts from
    // it.
    float m_fDestKeyTime = -FLT_MAX;
    // Time from the source's start key until the transition out of it is complete, with the
    // transition's own duration included.
    float m_fCompletionDelay = -FLT_MAX;
    // Key time in the source at which the transition leaves it.
    float m_fSourceKeyTime = -FLT_MAX;
    float m_fChainTotal = -FLT_MAX;
    const KFMTool::BlendPair* m_pkBlendPair = nullptr;

    bool IsKnown() const
    {
        // The blend pair is no part of the test, since morphs, cross-fades and blends without
        // pairs are predictable and have none.
        return m_fDestKeyTime != -FLT_MAX && m_fCompletionDelay != -FLT_MAX && m_fSourceKeyTime != -FLT_MAX;
    }
};

// The times predicted along the chain (the next code first, then the later chain codes).
struct ActorManager::ChainWalk
{
    // The vectors here run in parallel: index i in each of them speaks of the code at i.
    std::vector<int32_t> m_kCodes;
    // Absolute time at which the transition into the code is complete; -FLT_MAX from the first leg
    // that could not be predicted.
    std::vector<float> m_kActivation;
    std::vector<float> m_kDeactivation;
    std::vector<float> m_kStartKeyTime; // key time the sequence starts at
    std::vector<float> m_kStepEndKeyTime; // -FLT_MAX: no step follows
    float m_fCurrentDeactivation = -FLT_MAX; // the current chain step's, when no transition runs
};

namespace
{
// A zero divisor leaves the value undivided, as if the frequency were 1: a key span of 2 at
// frequency 0 counts as 2 seconds instead of becoming infinite.
float SafeDivide(float fValue, float fDivisor)
{
    return fDivisor != 0.0f ? fValue / fDivisor : fValue;
}

// Searches depth first, the object itself before its children, and the first manager found wins.
NiControllerManager* FindControllerManager(NiAVObject* pkObject)
{
    // Covers empty child slots as well as a null root, because the recursion passes children on
    // unchecked.
    if (!pkObject)
        return nullptr;
    if (NiTimeController* pk = pkObject->GetController(&NiControllerManager::ms_RTTI))
        return static_cast<NiControllerManager*>(pk);
    if (NiNode* pkNode = NiDynamicCast(NiNode, pkObject))
        for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
            if (NiControllerManager* pk = FindControllerManager(pkNode->GetChildAt(i)))
                return pk;
    return nullptr;
}

// The same depth-first search as FindControllerManager; a null result just means that the model
// has no such controller.
NiBoneLODController* FindBoneLODController(NiAVObject* pkObject)
{
    if (!pkObject)
        return nullptr;
    if (NiTimeController* pk = pkObject->GetController(&NiBoneLODController::ms_RTTI))
        return static_cast<NiBoneLODController*>(pk);
    if (NiNode* pkNode = NiDynamicCast(NiNode, pkObject))
        for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
            if (NiBoneLODController* pk = FindBoneLODController(pkNode->GetChildAt(i)))
                return pk;
    return nullptr;
}
} // namespace

// ---- creation and loading ------------------------------------------------------------------

ActorManager::ActorManager(KFMTool* pkTool)
    : m_spTool(pkTool), m_fTime(-FLT_MAX), m_fEventRefreshTime(FLT_MAX), m_fTransStart(FLT_MAX),
      m_fTransEnd(-FLT_MAX), m_fTransStartKeyTime(-FLT_MAX), m_fChainStepEnd(-FLT_MAX)
{
}

// Pending events go before the registrations they point to, and the sequence table before the
// manager, the model and the tool it was filled from.
ActorManager::~ActorManager()
{
    m_kLayeredCodes.clear();
    m_kTimedEvents.clear();
    m_kRegistrations.clear();
    m_kSequences.RemoveAll();
    m_spBoneLOD = nullptr;
    m_spManager = nullptr;
    m_spModelRoot = nullptr;
    m_spTool = nullptr;
}

// Returns null when the description file does not load. The path is handed on because the model
// and sequence files are located relative to it.
ActorManagerPtr ActorManager::CreateFromKFM(std::string_view kPath, bool bCumulative,
                                            bool bLoadSequences, NifStream* pkReader)
{
    KFMToolPtr spTool = new KFMTool;
    if (spTool->LoadFile(kPath) != KFMTool::Success)
        return nullptr;
    return CreateFromTool(spTool, kPath, bCumulative, bLoadSequences, pkReader);
}

// Returns null without a tool or when the model cannot be set up. Sequences that fail to load do
// not fail the creation; their codes are simply absent.
ActorManagerPtr ActorManager::CreateFromTool(KFMTool* pkTool, std::string_view kPath, bool bCumulative,
                                             bool bLoadSequences, NifStream* pkReader)
{
    if (!pkTool)
        return nullptr;
    PathParts kParts;
    kParts.Split(kPath);
    // Has to come before Initialize, which asks the tool for the full model path.
    pkTool->SetBasePath((kParts.drive + kParts.directory).c_str());
    ActorManagerPtr spManager = new ActorManager(pkTool);
    // Declared at this level so that a reader made here lives until the sequences are loaded too;
    // pkReader merely points to it.
    std::unique_ptr<NifStream> spOwnReader;
    if (!pkReader)
    {
        spOwnReader = std::make_unique<NifStream>();
        pkReader = spOwnReader.get();
    }
    if (!spManager->Initialize(bCumulative, *pkReader))
        return nullptr;
    if (bLoadSequences)
        spManager->LoadAllSequences(*pkReader);
    return spManager;
}

// Loads the model and builds a controller manager for it. The members are replaced after the last
// check has passed, so a failure leaves the old model and manager in place, although Reset has
// already stopped what was playing.
bool ActorManager::Initialize(bool bCumulative, NifStream& kReader)
{
    Reset();
    const char* pcRootName = m_spTool->GetModelRoot();
    if (!m_spTool->GetModelPath() || !pcRootName)
        return false;
    const char* pcModelPath = m_spTool->GetFullModelPath();
    if (!pcModelPath || !kReader.LoadFile(pcModelPath) || kReader.GetObjectCount() == 0)
        return false;
    // The first object of the file is taken as the model root; a file that begins with another
    // kind of object is refused.
    NiAVObject* pkModelRoot = NiDynamicCast(NiAVObject, kReader.GetObjectAt(0));
    if (!pkModelRoot)
        return false;
    // The animation root is looked up by name within the model, so it may be a node below the
    // model root.
    NiAVObject* pkAnimRoot = pkModelRoot->GetObjectByName(pcRootName);
    if (!pkAnimRoot)
        return false;

    NiControllerManagerPtr spNewManager = new NiControllerManager(pkAnimRoot, bCumulative);
    if (m_spManager)
    {
        // Re-initialisation: the loaded sequences move over to the new model.
        std::vector<NiControllerSequencePtr> kSequences;
        // Gathered into a list of its own first, because the removals below change the manager
        // being counted through. The smart pointers also keep each sequence alive between leaving
        // the old manager and joining the new one.
        for (uint32_t i = 0; i < m_spManager->GetSequenceCount(); ++i)
            if (NiControllerSequence* pkSequence = m_spManager->GetSequenceAt(i))
                kSequences.push_back(pkSequence);
        for (NiControllerSequence* pkSequence : kSequences)
        {
            // The interpolators are noted before RemoveSequence and put back after it, so that the
            // sequence reaches the new manager with the ones it had, whatever the removal does to
            // them.
            std::vector<NiInterpolatorPtr> kInterpolators(pkSequence->GetArraySize());
            for (uint32_t s = 0; s < pkSequence->GetArraySize(); ++s)
                kInterpolators[s] = pkSequence->GetInterpolatorAt(s);
            m_spManager->RemoveSequence(pkSequence);
            for (uint32_t s = 0; s < pkSequence->GetArraySize() && s < kInterpolators.size(); ++s)
                pkSequence->SetInterpolatorAt(s, kInterpolators[s]);
            spNewManager->AddSequence(pkSequence);
        }
    }
    m_spModelRoot = pkModelRoot;
    m_spManager = spNewManager;
    m_spBoneLOD = FindBoneLODController(pkModelRoot);
    return true;
}

// Loads the model again with the cumulative setting of the present manager, or non-cumulative when
// there is none. Sequences already loaded are carried over by Initialize.
bool ActorManager::Reinitialize(NifStream* pkReader)
{
    std::unique_ptr<NifStream> spOwnReader;
    if (!pkReader)
    {
        spOwnReader = std::make_unique<NifStream>();
        pkReader = spOwnReader.get();
    }
    return Initialize(m_spManager ? m_spManager->GetCumulativeAnimations() : false, *pkReader);
}

bool ActorManager::InitializeAndLoad(bool bCumulative, bool bLoadSequences, NifStream& kReader)
{
    if (!Initialize(bCumulative, kReader))
        return false;
    if (bLoadSequences)
        LoadAllSequences(kReader);
    return true;
}

// Loads by file rather than by code: neighbouring codes with the same path share one read. Paths
// A, A, B, A cause three loads, since the reader's content is remembered for the latest path
// alone.
void ActorManager::LoadAllSequences(NifStream& kReader)
{
    std::string kPrevious;
    bool bFirst = true;
    bool bLoaded = false;
    for (int32_t iCode : m_spTool->GetSequenceIDs())
    {
        const char* pcPath = m_spTool->GetFullSequencePath(iCode);
        const std::string kPath = pcPath ? pcPath : "";
        if (bFirst || kPath != kPrevious)
        {
            // The path is remembered even when the load fails, so the following codes of the same
            // file do not try it again.
            bLoaded = pcPath && kReader.LoadFile(kPath);
            kPrevious = kPath;
            bFirst = false;
        }
        // A file that did not load leaves its sequences absent (the reader holds nothing of it).
        if (bLoaded)
            LoadSequence(iCode, false, &kReader);
    }
}

// With bLoadFile false the reader must already hold the sequence's file, as it does when
// LoadAllSequences calls; without a reader that combination is refused.
bool ActorManager::LoadSequence(int32_t iCode, bool bLoadFile, NifStream* pkReader)
{
    const KFMTool::Sequence* pkInfo = m_spTool->GetSequence(iCode);
    if (!pkInfo || !m_spManager || (!pkReader && !bLoadFile))
        return false;
    std::unique_ptr<NifStream> spOwnReader;
    if (!pkReader)
    {
        spOwnReader = std::make_unique<NifStream>();
        pkReader = spOwnReader.get();
    }
    if (bLoadFile)
    {
        const char* pcPath = m_spTool->GetFullSequencePath(iCode);
        if (!pcPath || !pkReader->LoadFile(pcPath))
            return false;
    }
    // Tested before the old sequence is unloaded, so a bad index leaves the one in place
    // untouched.
    if (pkInfo->GetAnimIndex() < 0 ||
        static_cast<uint32_t>(pkInfo->GetAnimIndex()) >= pkReader->GetObjectCount())
        return false;
    // A code holds one sequence, so loading it again replaces the old one. If the old one was in
    // use, UnloadSequence resets all playing.
    if (GetSequence(iCode))
        UnloadSequence(iCode);
    NiControllerSequence* pkSequence =
        m_spManager->AddSequenceFromStream(*pkReader, static_cast<uint32_t>(pkInfo->GetAnimIndex()));
    if (!pkSequence)
        return false;
    // The manager owns a place for the sequence and this table maps the code to it; both must be
    // kept in step, as UnloadSequence does.
    m_kSequences.SetAt(iCode, pkSequence);
    return true;
}

// Returns false when nothing is loaded under the code.
bool ActorManager::UnloadSequence(int32_t iCode)
{
    NiControllerSequence* pkSequence = GetSequence(iCode);
    if (!pkSequence)
        return false;
    // Playing stops altogether when the code is in use, because the current and next sequence
    // pointers would otherwise go on referring to a sequence the manager has given up.
    if (iCode == m_iCurrentCode || iCode == m_iNextCode || iCode == m_iTargetCode || IsLayered(iCode))
        Reset();
    for (int32_t iChainCode : m_kChainCodes)
        if (iChainCode == iCode)
            Reset();
    if (m_spManager)
        m_spManager->RemoveSequence(pkSequence);
    m_kSequences.RemoveAt(iCode);
    // Set after any Reset above, which clears the flag; pending events may still speak of the
    // removed code.
    m_bEventsStale = true;
    return true;
}

// Renames a code while playing goes on. The tool decides first: if it refuses, nothing here has
// been changed.
KFMTool::KFMResult ActorManager::ChangeSequenceID(int32_t iOldCode, int32_t iNewCode)
{
    const KFMTool::KFMResult eResult = m_spTool->ChangeSequenceID(iOldCode, iNewCode);
    if (eResult != KFMTool::Success)
        return eResult;
    // Applied to each place that stores a code: target, current, next, chain, layers, pending
    // events and registrations. A new member that holds a code has to be added to this list.
    auto kSwap = [iOldCode, iNewCode](int32_t& riCode)
    {
        if (riCode == iOldCode)
            riCode = iNewCode;
    };
    kSwap(m_iTargetCode);
    kSwap(m_iCurrentCode);
    kSwap(m_iNextCode);
    for (int32_t& riCode : m_kChainCodes)
        kSwap(riCode);
    for (int32_t& riCode : m_kLayeredCodes)
        kSwap(riCode);
    for (TimedEvent& kEvent : m_kTimedEvents)
        kSwap(kEvent.m_iCode);
    for (CallbackRegistration* pkRegistration : m_kRegistrations)
        if (pkRegistration)
            kSwap(pkRegistration->m_iCode);
    NiControllerSequence* pkSequence = nullptr;
    // The loaded sequence moves to the new key as it is, so the current and next pointers stay
    // valid and nothing restarts.
    if (m_kSequences.GetAt(iOldCode, pkSequence))
    {
        m_kSequences.RemoveAt(iOldCode);
        m_kSequences.SetAt(iNewCode, pkSequence);
    }
    return eResult;
}

// ---- queries -------------------------------------------------------------------------------

NiControllerSequence* ActorManager::GetSequence(int32_t iCode) const
{
    // Stays null for a code that is not in the table; callers use that as the test for "not
    // loaded".
    NiControllerSequence* pkSequence = nullptr;
    m_kSequences.GetAt(iCode, pkSequence);
    return pkSequence;
}

NiAVObject* ActorManager::GetModelRoot() const
{
    return m_spModelRoot;
}

NiControllerManager* ActorManager::GetControllerManager() const
{
    return m_spManager;
}

NiBoneLODController* ActorManager::GetBoneLODController() const
{
    return m_spBoneLOD;
}

// Layered codes are predicted differently from the main sequence: transitions and chain steps do
// not cut their text keys short.
bool ActorManager::IsLayered(int32_t iCode) const
{
    for (int32_t iLayered : m_kLayeredCodes)
        if (iLayered == iCode)
            return true;
    return false;
}

// ---- playing -------------------------------------------------------------------------------

void ActorManager::Reset()
{
    // There is no manager yet when the first Initialize calls this.
    if (m_spManager)
        m_spManager->DeactivateAll(0.0f);
    m_iTargetCode = NoSequence;
    m_fTime = -FLT_MAX;
    m_bEventsStale = false;
    // No refresh by time until a rebuild has found events.
    m_fEventRefreshTime = FLT_MAX;
    ClearTransition();
    m_iCurrentCode = NoSequence;
    m_pkCurrentSequence = nullptr;
    m_bChainActive = false;
    m_fChainStepEnd = -FLT_MAX;
    m_kChainCodes.clear();
    m_kChainDurations.clear();
    m_kLayeredCodes.clear();
}

// Puts the fields back to "no transition" without touching the sequences. Predictions read
// m_iNextCode to tell whether a transition runs, so whoever finishes one must take over the next
// code and sequence before calling this.
void ActorManager::ClearTransition()
{
    m_eTransitionState = NoTransition;
    m_bBlendWaiting = false;
    m_fTransStart = FLT_MAX;
    m_fTransEnd = -FLT_MAX;
    m_fTransStartKeyTime = -FLT_MAX;
    m_pcBlendTargetKey = nullptr;
    m_iNextCode = NoSequence;
    m_pkNextSequence = nullptr;
}

// Only notes the wish; Update acts on it, and a running transition or chain is finished first.
// NoSequence asks for a stop. For a code that is not loaded the old target stays and false is
// returned.
bool ActorManager::SetTargetAnimation(int32_t iCode)
{
    if (iCode == m_iTargetCode)
        return true;
    if (iCode != NoSequence && !GetSequence(iCode))
        return false;
    m_iTargetCode = iCode;
    m_bEventsStale = true;
    return true;
}

// One step of the player, to be called with advancing times. A running transition or an unfinished
// chain step ends the call early, so a new target waits its turn. At most one transition is
// started per call.
void ActorManager::Update(float fTime)
{
    m_fTime = fTime;
    // Done before any change of state, so that events predicted for the state so far are told
    // before that state is left.
    FireDueEvents();

    if (m_eTransitionState != NoTransition)
    {
        // A blend that waits for a start key is started here by the first call that reaches its
        // time.
        if (m_bBlendWaiting && fTime >= m_fTransStart)
        {
            if (m_eTransitionState == Blending && m_pkCurrentSequence)
            {
                // The duration is kept and the window moves to the actual start: planned for 2.0
                // to 2.3 and reached at 2.05, the blend runs from 2.05 to 2.35.
                const float fDuration = m_fTransEnd - m_fTransStart;
                m_pkCurrentSequence->StartBlendToTextKey(m_pkNextSequence, fDuration, m_pcBlendTargetKey, 0,
                                                         1.0f, 1.0f, nullptr);
                m_fTransStart = fTime;
                m_fTransEnd = fTime + fDuration;
            }
            m_bBlendWaiting = false;
        }
        // At exactly the end the transition still counts as running. FireDueEvents uses the same
        // strict comparison, so an activation predicted for the end is told in the call that makes
        // the switch below.
        if (fTime <= m_fTransEnd)
            return;
        // Taken over before ClearTransition wipes the next code and sequence. The target is looked
        // at again in the following call.
        m_iCurrentCode = m_iNextCode;
        m_pkCurrentSequence = m_pkNextSequence;
        ClearTransition();
        m_bEventsStale = true;
        return;
    }

    // Past the latest predicted event the list has run out, and repeating sequences need their
    // next times predicted.
    if (fTime > m_fEventRefreshTime)
        RebuildTimedEvents();

    int32_t iDesired = m_iTargetCode;
    // A step end of -FLT_MAX means that the front code has just been reached; any other value
    // means that its successor is being waited for. With codes 2, 3, 4 the player arrives at 2,
    // takes 2 off the list and sets the step end, and once that has passed starts the transition
    // to 3, which is now in front.
    if (m_bChainActive)
    {
        if (m_fChainStepEnd == -FLT_MAX)
        {
            // Codes and durations are parallel lists and must be shortened together.
            const int32_t iTaken = m_kChainCodes.front();
            const float fDuration = m_kChainDurations.front();
            m_kChainCodes.erase(m_kChainCodes.begin());
            m_kChainDurations.erase(m_kChainDurations.begin());
            if (!m_kChainCodes.empty())
            {
                float fStep = fDuration;
                // A duration of -1 means to play on to the "end" text key, less a small lead so
                // that the next transition begins before the sequence is over. Without such a key,
                // or when the lead exceeds what is left, the step lasts 0 and the next later call
                // moves on.
                if (fStep == -1.0f)
                {
                    NiControllerSequence* pkStep = GetSequence(iTaken);
                    const float fEnd = pkStep ? pkStep->GetTimeAtNextTextKey("end", fTime) : -FLT_MAX;
                    fStep = fEnd == -FLT_MAX ? 0.0f : fEnd - fTime - kChainEndLead;
                    if (fStep < 0.0f)
                        fStep = 0.0f;
                }
                m_fChainStepEnd = fTime + fStep;
                m_bEventsStale = true;
                return;
            }
            // The code taken was the last one, the chain's destination, so the chain is over and
            // the code is handled like an ordinary target.
            m_bChainActive = false;
            m_fChainStepEnd = -FLT_MAX;
            iDesired = iTaken;
        }
        else
        {
            if (fTime <= m_fChainStepEnd)
                return;
            // The front code stays in the list until its transition is complete. WalkChain relies
            // on this when it reads the next code's duration from the front.
            iDesired = m_kChainCodes.front();
            m_fChainStepEnd = -FLT_MAX;
        }
    }

    if (iDesired != m_iCurrentCode)
    {
        if (iDesired == NoSequence)
        {
            // Told before the code is cleared, because FireDirect reports on m_iCurrentCode. A
            // stop uses no transition.
            FireDirect(AnimDeactivated);
            m_iCurrentCode = NoSequence;
            if (m_pkCurrentSequence)
                m_pkCurrentSequence->Deactivate(0.0f, false);
            m_pkCurrentSequence = nullptr;
            return;
        }
        // With nothing playing there is nothing to blend from, so the sequence starts at full
        // weight without easing in. If it refuses, the state is unchanged and the next call tries
        // again.
        if (m_iCurrentCode == NoSequence)
        {
            NiControllerSequence* pkSequence = GetSequence(iDesired);
            if (pkSequence && pkSequence->Activate(0, true, 1.0f, 0.0f, nullptr, false))
            {
                m_iCurrentCode = iDesired;
                m_pkCurrentSequence = pkSequence;
                FireDirect(AnimActivated);
                // Brings the manager to the present time before the rebuild, which asks the new
                // sequence when its text keys are due.
                if (m_spManager)
                    m_spManager->Update(fTime);
                RebuildTimedEvents();
                FireDueEvents();
            }
            return;
        }
        bool bValid = false;
        // A change the tool does not allow is not made: the current sequence plays on.
        if (m_spTool->IsValidTransition(m_iCurrentCode, iDesired, bValid) == KFMTool::Success && bValid)
        {
            NiControllerSequence* pkDesired = GetSequence(iDesired);
            const KFMTool::Transition* pkTransition = m_spTool->GetTransition(m_iCurrentCode, iDesired);
            // A chain is unrolled into its steps followed by the destination. From 1 to 4 through
            // 2 for 0.5 and 3 for 1.0, the codes become 2, 3, 4 and the durations 0.5, 1.0, -1.
            // The transition actually started below is then the one from 1 to 2.
            if (KFMTool::GetTransitionType(pkTransition) == KFMTool::Chain)
            {
                m_kChainCodes.clear();
                m_kChainDurations.clear();
                for (uint32_t i = 0; i < pkTransition->GetChainStepCount(); ++i)
                {
                    m_kChainCodes.push_back(pkTransition->GetChainStepAt(i).m_iSequenceID);
                    m_kChainDurations.push_back(pkTransition->GetChainStepAt(i).m_fDuration);
                }
                m_kChainCodes.push_back(iDesired);
                m_kChainDurations.push_back(-1.0f);
                iDesired = m_kChainCodes.front();
                pkDesired = GetSequence(iDesired);
                pkTransition = m_spTool->GetTransition(m_iCurrentCode, iDesired);
                // Unset until the first step is reached, which is how the chain branch above
                // recognises the arrival.
                m_fChainStepEnd = -FLT_MAX;
                m_bChainActive = true;
                // A chain whose first step cannot be reached is given up (the target stays).
                if (!pkDesired || !pkTransition || KFMTool::GetTransitionType(pkTransition) == KFMTool::Chain ||
                    iDesired == m_iCurrentCode)
                {
                    m_bChainActive = false;
                    m_kChainCodes.clear();
                    m_kChainDurations.clear();
                    // Keeps StartTransition below from running for the chain just given up.
                    pkDesired = nullptr;
                }
            }
            if (pkDesired && pkTransition)
                StartTransition(iDesired, pkDesired, pkTransition);
            // A step whose sequence is not loaded ends the chain; the following call goes for the
            // target again.
            if (m_bChainActive && !pkDesired)
                m_bChainActive = false;
        }
    }

    // Comes after the changes of this call so that the predictions describe the new state. Where
    // the call returned early, the flag stays set and a later call rebuilds.
    if (m_bEventsStale)
        RebuildTimedEvents();
}

// Plans the start and end of one transition and starts it, or leaves a blend waiting for its start
// key. The caller has resolved chains, so the type is a blend, morph or cross-fade, and both
// pkDesired and pkTransition must be valid.
void ActorManager::StartTransition(int32_t iDesired, NiControllerSequence* pkDesired,
                                   const KFMTool::Transition* pkTransition)
{
    const float fTime = m_fTime;
    NiControllerSequence* pkCurrent = m_pkCurrentSequence;
    float fStart = fTime;
    const char* pcTargetKey = nullptr;
    const int32_t iType = pkTransition->GetType();
    if (iType == KFMTool::Blend && pkTransition->GetBlendPairCount() > 0 && pkCurrent)
    {
        // The source is brought to the present time first, since it is asked below for its next
        // text keys from here on.
        pkCurrent->Update(fTime, false);
        // The earliest start key still ahead wins. At time 5, with keys due at 5.8 and 5.3, the
        // blend is set for 5.3 with the second pair's target key. A pair without a start key ends
        // the search and means "now", even after pairs that have one.
        fStart = FLT_MAX;
        for (uint32_t i = 0; i < pkTransition->GetBlendPairCount(); ++i)
        {
            const KFMTool::BlendPair* pkPair = pkTransition->GetBlendPairAt(i);
            if (!pkPair->GetStartKey())
            {
                fStart = fTime;
                pcTargetKey = pkPair->GetTargetKey();
                break;
            }
            const float fKey = pkCurrent->GetTimeAtNextTextKey(pkPair->GetStartKey(), fTime);
            // The strict comparison lets the earlier pair in the list win when two keys fall on
            // the same time.
            if (fKey != -FLT_MAX && fKey >= fTime && fKey < fStart)
            {
                fStart = fKey;
                pcTargetKey = pkPair->GetTargetKey();
            }
        }
        // A source that never reaches any start key would wait for ever: blend at once.
        if (fStart == FLT_MAX)
        {
            fStart = fTime;
            pcTargetKey = pkTransition->GetBlendPairAt(0)->GetTargetKey();
        }
    }
    const float fDuration = pkTransition->GetDuration();
    m_fTransStart = fStart;
    m_fTransEnd = fStart + fDuration;
    // Kept as a pointer for a waiting blend, so the pair's text must stay in place until that
    // blend starts.
    m_pcBlendTargetKey = pcTargetKey;
    pkDesired->Update(fTime, false);

    // Key time the source is left at, from which WalkChain predicts the chain. For a blend that
    // waits it is moved forward below: at key time 1.0 and frequency 2, a wait of 0.3 gives 1.6.
    m_fTransStartKeyTime = pkCurrent ? pkCurrent->GetLastScaledTime() : -FLT_MAX;
    bool bStarted = true;
    switch (iType)
    {
    case KFMTool::Blend:
        // Exact comparison works here because "now" was copied from fTime and not computed.
        if (fStart == fTime)
        {
            bStarted = m_spManager->BlendFromSequence(pkCurrent, pkDesired, fDuration, pcTargetKey, 0, 1.0f,
                                                      1.0f, nullptr);
        }
        else
        {
            // Nothing is started yet; Update starts the blend when m_fTransStart is reached.
            m_bBlendWaiting = true;
            // Predictions use the key time the source reaches when the blend starts.
            if (pkCurrent && m_fTransStartKeyTime != -FLT_MAX)
                m_fTransStartKeyTime += (fStart - fTime) * pkCurrent->GetFrequency();
        }
        m_eTransitionState = Blending;
        break;
    case KFMTool::Morph:
        bStarted = m_spManager->StartMorph(pkCurrent, pkDesired, fDuration, 0, 1.0f, 1.0f);
        m_eTransitionState = Morphing;
        break;
    case KFMTool::CrossFade:
        bStarted = m_spManager->CrossFade(pkCurrent, pkDesired, fDuration, 0, true, 1.0f, nullptr);
        m_eTransitionState = CrossFading;
        break;
    default:
        break;
    }
    if (!bStarted)
    {
        // The sequences refused the transition (one of them still fading): switch at once.
        if (pkCurrent)
            pkCurrent->Deactivate(0.0f, false);
        // Deactivated at once before being activated, so that a destination caught in the middle
        // of a fade starts afresh.
        pkDesired->Deactivate(0.0f, false);
        pkDesired->Activate(0, true, 1.0f, 0.0f, nullptr, false);
        // An end at the present time lets the next later Update make the switch of codes in the
        // usual way.
        m_fTransEnd = fTime;
        m_bBlendWaiting = false;
    }
    // Set in the refused case as well: from here on Update and the predictions treat the
    // transition as running.
    m_iNextCode = iDesired;
    m_pkNextSequence = pkDesired;
    m_bEventsStale = true;
}

// ---- layered sequences ---------------------------------------------------------------------

bool ActorManager::ActivateSequence(int32_t iCode, int32_t iPriority, bool bStartOver, float fWeight,
                                    float fEaseInTime, int32_t iSyncCode)
{
    // Starts a sequence beside the main one, without transitions or chains. Failures leave the
    // list of layers as it was.
    NiControllerSequence* pkSequence = GetSequence(iCode);
    if (!pkSequence)
        return false;
    NiControllerSequence* pkSync = nullptr;
    // A partner to synchronise with must itself be loaded; this is checked before anything is
    // activated.
    if (iSyncCode != NoSequence)
    {
        pkSync = GetSequence(iSyncCode);
        if (!pkSync)
            return false;
    }
    // The priority is narrowed to 8 bits, so values outside -128 to 127 wrap: 200 would arrive as
    // -56.
    if (!pkSequence->Activate(static_cast<int8_t>(iPriority), bStartOver, fWeight, fEaseInTime, pkSync, false))
        return false;
    m_kLayeredCodes.push_back(iCode);
    m_bEventsStale = true;
    return true;
}

// Refused while the sequence is easing in or out. After a success the code no longer counts as
// layered, even if the sequence is still easing out.
bool ActorManager::DeactivateSequence(int32_t iCode, float fEaseOutTime)
{
    NiControllerSequence* pkSequence = GetSequence(iCode);
    if (!pkSequence || pkSequence->GetState() == NiControllerSequence::EASEIN ||
        pkSequence->GetState() == NiControllerSequence::EASEOUT)
        return false;
    if (!pkSequence->Deactivate(fEaseOutTime, false))
        return false;
    for (size_t i = 0; i < m_kLayeredCodes.size(); ++i)
    {
        if (m_kLayeredCodes[i] == iCode)
        {
            // The last entry fills the gap, so the order of the layers is not kept; they are only
            // searched for membership.
            m_kLayeredCodes[i] = m_kLayeredCodes.back();
            m_kLayeredCodes.pop_back();
            break;
        }
    }
    m_bEventsStale = true;
    return true;
}

// ---- events --------------------------------------------------------------------------------

void ActorManager::RegisterCallback(EventType eType, int32_t iCode, const char* pcTextKey)
{
    // Removes a matching registration first, so that registering the same type, code and key twice
    // does not tell the callback twice.
    UnregisterCallback(eType, iCode, pcTextKey);
    NiPointer<CallbackRegistration> spNew = new CallbackRegistration(eType, iCode, pcTextKey);
    // Slots emptied by UnregisterCallback are used again before the list grows.
    for (NiPointer<CallbackRegistration>& rspSlot : m_kRegistrations)
    {
        if (!rspSlot)
        {
            rspSlot = spNew;
            spNew = nullptr;
            break;
        }
    }
    if (spNew)
    {
        if (m_kRegistrations.size() == m_kRegistrations.capacity())
            m_kRegistrations.reserve(m_kRegistrations.size() + 3);
        m_kRegistrations.push_back(spNew);
    }
    // The new registration has no pending events until the next rebuild predicts them.
    m_bEventsStale = true;
}

// Removes the first match only. Its slot is emptied and not erased, so loops over the
// registrations have to skip null entries.
void ActorManager::UnregisterCallback(EventType eType, int32_t iCode, const char* pcTextKey)
{
    for (NiPointer<CallbackRegistration>& rspSlot : m_kRegistrations)
    {
        if (rspSlot && rspSlot->Matches(eType, iCode, pcTextKey))
        {
            // Its pending events go with it.
            std::erase_if(m_kTimedEvents, [&rspSlot](const TimedEvent& kEvent)
                          { return kEvent.m_spRegistration == rspSlot; });
            rspSlot = nullptr;
            break;
        }
    }
    m_bEventsStale = true;
}

// Goes by the code a registration was made with: one for AnySequence stays, along with the events
// it produced for this code. Emptied slots are dropped from the list as well.
void ActorManager::UnregisterCallbacks(int32_t iCode)
{
    // Pending events go first; each of them points to its registration, whose code is read here.
    std::erase_if(m_kTimedEvents, [iCode](const TimedEvent& kEvent)
                  { return kEvent.m_spRegistration->m_iCode == iCode; });
    std::erase_if(m_kRegistrations, [iCode](const NiPointer<CallbackRegistration>& rsp)
                  { return !rsp || rsp->m_iCode == iCode; });
    m_bEventsStale = true;
}

// Tells the callback of events whose predicted time lies before now. Without a callback the list
// is left as it is.
void ActorManager::FireDueEvents()
{
    if (!m_pkCallback || m_kTimedEvents.empty())
        return;
    bool bFired = false;
    // An event due exactly now waits for the next later call. The callback receives both times,
    // the present one and the one predicted, since an update may come well after the event.
    while (!m_kTimedEvents.empty() && m_kTimedEvents.front().m_fTime < m_fTime)
    {
        // Taken off first: the callback may change the registrations.
        const TimedEvent kEvent = m_kTimedEvents.front();
        m_kTimedEvents.erase(m_kTimedEvents.begin());
        bFired = true;
        switch (kEvent.m_eType)
        {
        case AnimActivated:
            m_pkCallback->AnimActivated(this, kEvent.m_iCode, m_fTime, kEvent.m_fTime);
            break;
        case AnimDeactivated:
            m_pkCallback->AnimDeactivated(this, kEvent.m_iCode, m_fTime, kEvent.m_fTime);
            break;
        case TextKeyEvent:
            // The key text is read through the event's own pointer to the registration, which
            // holds even when an earlier callback has unregistered it.
            m_pkCallback->TextKeyEvent(this, kEvent.m_iCode, kEvent.m_spRegistration->m_pcTextKey.get(), m_fTime,
                                       kEvent.m_fTime);
            break;
        case EndOfSequence:
            m_pkCallback->EndOfSequence(this, kEvent.m_iCode, m_fTime, kEvent.m_fTime);
            break;
        }
        // The callback may have been taken away from within the call just made.
        if (!m_pkCallback)
            break;
    }
    // A fired event leaves a gap: the same key of a repeating sequence will come round again and
    // has to be predicted anew.
    if (bFired)
        m_bEventsStale = true;
}

// Tells at once of a start or stop that happens in this very step and so was never predicted. It
// reports on m_iCurrentCode, so it must be called after that is set for a start and before it is
// cleared for a stop.
void ActorManager::FireDirect(EventType eType)
{
    if (!m_pkCallback || m_iCurrentCode == NoSequence)
        return;
    const bool bLoaded = GetSequence(m_iCurrentCode) != nullptr;
    // Works on a copy, because a callback may register or unregister during the loop; the copy
    // also keeps the registrations alive.
    const std::vector<NiPointer<CallbackRegistration>> kRegistrations = m_kRegistrations;
    for (CallbackRegistration* pkRegistration : kRegistrations)
    {
        if (!m_pkCallback || !pkRegistration || pkRegistration->m_eType != eType ||
            !(pkRegistration->m_iCode == m_iCurrentCode || (pkRegistration->m_iCode == AnySequence && bLoaded)))
            continue;
        if (eType == AnimActivated)
            m_pkCallback->AnimActivated(this, m_iCurrentCode, m_fTime, m_fTime);
        else
            m_pkCallback->AnimDeactivated(this, m_iCurrentCode, m_fTime, m_fTime);
    }
}

// Predicts the next time of each registration and code from scratch. A pair gives one event at
// most; later repeats appear through later rebuilds.
void ActorManager::RebuildTimedEvents()
{
    m_bEventsStale = false;
    m_kTimedEvents.clear();
    // Gathered once, for the registrations that stand for any sequence.
    const std::vector<int32_t> kAllCodes = [this]
    {
        std::vector<int32_t> kCodes;
        for (NiTMapIterator pos = m_kSequences.GetFirstPos(); pos;)
        {
            int32_t iCode = 0;
            NiControllerSequence* pkSequence = nullptr;
            m_kSequences.GetNext(pos, iCode, pkSequence);
            kCodes.push_back(iCode);
        }
        return kCodes;
    }();
    for (CallbackRegistration* pkRegistration : m_kRegistrations)
    {
        if (!pkRegistration)
            continue;
        const std::vector<int32_t> kCodes =
            pkRegistration->m_iCode == AnySequence ? kAllCodes : std::vector<int32_t>{pkRegistration->m_iCode};
        for (int32_t iCode : kCodes)
        {
            const float fTime = GetEventTime(pkRegistration->m_eType, iCode, pkRegistration->m_pcTextKey.get());
            if (fTime == -FLT_MAX)
                continue;
            // Inserted behind events of the same time, so simultaneous events fire in the order of
            // the registration slots.
            auto it = m_kTimedEvents.begin();
            while (it != m_kTimedEvents.end() && it->m_fTime <= fTime)
                ++it;
            m_kTimedEvents.insert(it, TimedEvent{fTime, pkRegistration->m_eType, iCode, pkRegistration});
        }
    }
    // The list is sorted, so the last entry is the latest; Update rebuilds once that time has
    // passed.
    m_fEventRefreshTime = m_kTimedEvents.empty() ? FLT_MAX : m_kTimedEvents.back().m_fTime;
}

// Gives the absolute time of the next such event, or -FLT_MAX when none can be foreseen from the
// present state.
float ActorManager::GetEventTime(EventType eType, int32_t iCode, const char* pcTextKey)
{
    // Layered sequences are started and stopped by direct calls, so their activation and
    // deactivation are not predicted; their text keys are.
    if (IsLayered(iCode))
    {
        if (eType == TextKeyEvent)
            return GetTextKeyTime(iCode, pcTextKey);
        if (eType == EndOfSequence)
            return GetTextKeyTime(iCode, "end");
        return -FLT_MAX;
    }
    switch (eType)
    {
    case AnimActivated:
    {
        if (iCode == m_iCurrentCode)
            return -FLT_MAX;
        // The next code counts as active when its transition is complete, not when it begins.
        if (iCode == m_iNextCode)
            return m_fTransEnd;
        if (m_iNextCode == NoSequence && !m_bChainActive)
            return -FLT_MAX;
        ChainWalk kWalk;
        if (!WalkChain(kWalk))
            return -FLT_MAX;
        // If a chain passes through the same code more than once, its first visit answers.
        for (size_t i = 0; i < kWalk.m_kCodes.size(); ++i)
            if (kWalk.m_kCodes[i] == iCode)
                return kWalk.m_kActivation[i];
        return -FLT_MAX;
    }
    case AnimDeactivated:
    {
        // The current sequence counts as left when the transition starts. Once that time is past
        // there is nothing more to foresee.
        if (iCode == m_iCurrentCode && m_iNextCode != NoSequence)
            return m_fTime <= m_fTransStart ? m_fTransStart : -FLT_MAX;
        if (!m_bChainActive)
            return -FLT_MAX;
        ChainWalk kWalk;
        if (!WalkChain(kWalk))
            return -FLT_MAX;
        if (iCode == m_iCurrentCode)
            return kWalk.m_fCurrentDeactivation;
        for (size_t i = 0; i < kWalk.m_kCodes.size(); ++i)
            if (kWalk.m_kCodes[i] == iCode)
                return kWalk.m_kDeactivation[i];
        return -FLT_MAX;
    }
    case TextKeyEvent:
        return GetTextKeyTime(iCode, pcTextKey);
    // The end of a sequence is simply its "end" text key.
    case EndOfSequence:
        return GetTextKeyTime(iCode, "end");
    }
    return -FLT_MAX;
}

// For the current and layered sequences the sequence itself is asked. A code still to come has no
// running time yet, so its key is placed by way of the predicted chain.
float ActorManager::GetTextKeyTime(int32_t iCode, const char* pcTextKey)
{
    NiControllerSequence* pkSequence = GetSequence(iCode);
    if (!pkSequence || !pcTextKey)
        return -FLT_MAX;
    if (IsLayered(iCode) || iCode == m_iCurrentCode)
    {
        const float fTime = pkSequence->GetTimeAtNextTextKey(pcTextKey, m_fTime);
        if (fTime == -FLT_MAX || fTime < m_fTime)
            return -FLT_MAX;
        if (IsLayered(iCode))
            return fTime;
        // A key that falls exactly on the present time counts only when it lies at the sequence's
        // first key time, as for a sequence that has just begun.
        if (fTime == m_fTime && pkSequence->GetKeyTimeAt(pcTextKey) != pkSequence->GetBeginKeyTime())
            return -FLT_MAX;
        // Keys beyond the start of the transition are not reported for the sequence being left;
        // the next test does the same for the end of a chain step.
        if (m_iNextCode != NoSequence && fTime > m_fTransStart)
            return -FLT_MAX;
        if (m_bChainActive && m_iNextCode == NoSequence && m_fChainStepEnd != -FLT_MAX && fTime > m_fChainStepEnd)
            return -FLT_MAX;
        return fTime;
    }
    if (iCode != m_iNextCode && !m_bChainActive)
        return -FLT_MAX;
    ChainWalk kWalk;
    if (!WalkChain(kWalk))
        return -FLT_MAX;
    for (size_t i = 0; i < kWalk.m_kCodes.size(); ++i)
    {
        if (kWalk.m_kCodes[i] != iCode)
            continue;
        const float fKey = pkSequence->GetKeyTimeAt(pcTextKey);
        if (fKey == -FLT_MAX || kWalk.m_kActivation[i] == -FLT_MAX || kWalk.m_kStartKeyTime[i] == -FLT_MAX)
            return -FLT_MAX;
        // The step is over before the key is reached.
        if (kWalk.m_kStepEndKeyTime[i] != -FLT_MAX && fKey > kWalk.m_kStepEndKeyTime[i])
            return -FLT_MAX;
        // A key behind the starting point is reached after wrapping round. With length 2, start
        // key 0.5 and key 0.2, the span is -0.3 + 2 = 1.7; at frequency 1 and phase 0, an
        // activation at 10 puts the key at 11.7.
        float fSpan = fKey - kWalk.m_kStartKeyTime[i];
        if (fSpan < 0.0f)
            fSpan += pkSequence->GetEndKeyTime() - pkSequence->GetBeginKeyTime();
        return kWalk.m_kActivation[i] + SafeDivide(fSpan - pkSequence->GetPhase(), pkSequence->GetFrequency());
    }
    return -FLT_MAX;
}

// Key time at which a chain step is over. Starting at 0.5 and lasting 2 at frequency 1.5 and phase
// 0, it ends at 3.5; the result may lie beyond the end key. For a duration of -1 the start cancels
// out and the sequence's length remains.
float ActorManager::StepEndKeyTime(NiControllerSequence* pkSequence, float fStartKey, float fDuration) const
{
    if (fDuration == -1.0f)
        return fStartKey + (pkSequence->GetEndKeyTime() - pkSequence->GetBeginKeyTime() - fStartKey);
    return fStartKey + (fDuration * pkSequence->GetFrequency() + pkSequence->GetPhase());
}

// Predicts the codes ahead leg by leg. False means that there are none. True may still leave
// entries at -FLT_MAX, because the walk stops at the first leg it cannot work out, so callers must
// test the values they read.
bool ActorManager::WalkChain(ChainWalk& kWalk)
{
    // The legs: from the current sequence through the next one (when a transition runs) and the
    // remaining chain codes.
    std::vector<int32_t> kCodes;
    std::vector<float> kDurations;
    if (m_iNextCode != NoSequence)
    {
        kCodes.push_back(m_iNextCode);
        // While a transition runs, the front of the chain is the next code itself; the loop below
        // therefore starts at 1.
        kDurations.push_back(m_bChainActive && !m_kChainDurations.empty() ? m_kChainDurations.front() : -1.0f);
        if (m_bChainActive)
            for (size_t i = 1; i < m_kChainCodes.size(); ++i)
            {
                kCodes.push_back(m_kChainCodes[i]);
                kDurations.push_back(m_kChainDurations[i]);
            }
    }
    else if (m_bChainActive && m_fChainStepEnd != -FLT_MAX && m_pkCurrentSequence)
    {
        kCodes = m_kChainCodes;
        kDurations = m_kChainDurations;
    }
    if (kCodes.empty())
        return false;

    const size_t uiCount = kCodes.size();
    kWalk.m_kCodes = kCodes;
    // Filled with "unknown" first, so that the early returns below leave the remaining codes
    // unpredicted.
    kWalk.m_kActivation.assign(uiCount, -FLT_MAX);
    kWalk.m_kDeactivation.assign(uiCount, -FLT_MAX);
    kWalk.m_kStartKeyTime.assign(uiCount, -FLT_MAX);
    kWalk.m_kStepEndKeyTime.assign(uiCount, -FLT_MAX);

    size_t uiFirstLeg = 0;
    float fActivation;
    float fDeactivation;
    float fBroughtIn;
    float s;
    if (m_iNextCode != NoSequence)
    {
        NiControllerSequence* pkNext = GetSequence(m_iNextCode);
        const KFMTool::Transition* pkTransition = m_spTool->GetTransition(m_iCurrentCode, m_iNextCode);
        if (!pkNext || !pkTransition)
            return true;
        const float fA0 = m_fTransStartKeyTime == -FLT_MAX ? 0.0f : m_fTransStartKeyTime;
        const CompletionInfo kFirst = ComputeCompletionInfo(m_pkCurrentSequence, pkNext, pkTransition, fA0, fA0);
        // Known from the running transition, so it is set even when the leg itself turns out
        // unpredictable.
        kWalk.m_kActivation[0] = m_fTransEnd;
        fActivation = m_fTransEnd;
        fDeactivation = m_fTransStart;
        fBroughtIn = pkTransition->GetDuration();
        if (!kFirst.IsKnown())
            return true;
        s = kFirst.m_fDestKeyTime;
        kWalk.m_kStartKeyTime[0] = s;
        uiFirstLeg = 1;
    }
    else
    {
        // The current sequence is a chain step that ends at the step end.
        fActivation = m_fChainStepEnd;
        fDeactivation = m_fChainStepEnd;
        fBroughtIn = 0.0f;
        s = m_pkCurrentSequence->GetLastScaledTime();
        if (s == -FLT_MAX)
            return true;
    }

    // Leg i leads from code i - 1 to code i; leg 0 starts from the current sequence. Here s is the
    // key time the source starts at and e the one at which its step is over.
    for (size_t i = uiFirstLeg; i < uiCount; ++i)
    {
        const int32_t iPrevious = i == 0 ? m_iCurrentCode : kCodes[i - 1];
        NiControllerSequence* pkPrevious = i == 0 ? m_pkCurrentSequence : GetSequence(iPrevious);
        NiControllerSequence* pkNext = GetSequence(kCodes[i]);
        const KFMTool::Transition* pkTransition = m_spTool->GetTransition(iPrevious, kCodes[i]);
        if (!pkPrevious || !pkNext || !pkTransition)
            return true;
        float e;
        if (i == 0)
            e = s + (m_fChainStepEnd - m_fTime) * pkPrevious->GetFrequency();
        else
            e = StepEndKeyTime(pkPrevious, s, kDurations[i - 1]);
        // GetTextKeyTime uses this to drop keys that the step does not reach.
        if (i > 0)
            kWalk.m_kStepEndKeyTime[i - 1] = e;
        const CompletionInfo kLeg = ComputeCompletionInfo(pkPrevious, pkNext, pkTransition, s, e);
        if (!kLeg.IsKnown())
            return true;
        fActivation += kLeg.m_fCompletionDelay;
        kWalk.m_kActivation[i] = fActivation;
        fDeactivation += fBroughtIn + (kLeg.m_fSourceKeyTime - s);
        if (i > 0)
            kWalk.m_kDeactivation[i - 1] = fDeactivation;
        else
            kWalk.m_fCurrentDeactivation = fDeactivation;
        fBroughtIn = pkTransition->GetDuration();
        // The destination of this leg is the source of the next, starting where this leg leaves
        // it.
        s = kLeg.m_fDestKeyTime;
        kWalk.m_kStartKeyTime[i] = s;
    }
    return true;
}

// Works out one leg: when the transition out of the source is complete, where the source is left
// and where the destination then stands. fStartKey is the key time the source began at,
// fRequestKey the one at which the change is asked for.
ActorManager::CompletionInfo ActorManager::ComputeCompletionInfo(NiControllerSequence* pkSource,
                                                                 NiControllerSequence* pkDest,
                                                                 const KFMTool::Transition* pkTransition,
                                                                 float fStartKey, float fRequestKey) const
{
    CompletionInfo kInfo;
    if (!pkSource || !pkDest || !pkTransition)
        return kInfo;
    const float A = fStartKey;
    const float B = fRequestKey;
    // The delay if the source is left right at the request: from 1 to 3 at frequency 2 and phase 0
    // takes 1, and a transition of 0.3 makes it 1.3.
    const float fDelayAtB =
        SafeDivide((B - A) - pkSource->GetPhase(), pkSource->GetFrequency()) + pkTransition->GetDuration();
    // A pair without a target key means the "start" key, and a key the destination lacks falls
    // back to its first key time.
    auto kDestKey = [pkDest](const char* pcKey)
    {
        const float f = pkDest->GetKeyTimeAt(pcKey ? pcKey : "start");
        return f == -FLT_MAX ? pkDest->GetBeginKeyTime() : f;
    };
    const float fDestLength = pkDest->GetEndKeyTime() - pkDest->GetBeginKeyTime();

    switch (pkTransition->GetType())
    {
    case KFMTool::Blend:
    {
        const uint32_t uiPairs = pkTransition->GetBlendPairCount();
        const KFMTool::BlendPair* pkFirst = uiPairs ? pkTransition->GetBlendPairAt(0) : nullptr;
        // No start key to wait for, so the source is left at the request.
        if (uiPairs == 0 || (uiPairs == 1 && !pkFirst->GetStartKey()))
        {
            kInfo.m_pkBlendPair = pkFirst;
            kInfo.m_fDestKeyTime = kDestKey(pkFirst ? pkFirst->GetTargetKey() : nullptr);
            kInfo.m_fCompletionDelay = fDelayAtB;
            kInfo.m_fSourceKeyTime = B;
            break;
        }
        const float L = pkSource->GetEndKeyTime() - pkSource->GetBeginKeyTime();
        const bool bPastEnd = B > pkSource->GetEndKeyTime();
        const bool bClamps = pkSource->GetCycleType() == NiControllerSequence::CLAMP;
        const KFMTool::BlendPair* pkChosen = nullptr;
        float C = B;
        if (!pkFirst->GetStartKey())
        {
            C = 0.0f;
        }
        else if (!(bPastEnd && bClamps))
        {
            // A source that has run past its end is folded back to its place within one cycle:
            // with length 2, a request at 5 becomes 1.
            const float b = bPastEnd && L > 0.0f ? std::fmod(B, L) : B;
            float fBest = FLT_MAX;
            for (uint32_t i = 0; i < uiPairs; ++i)
            {
                const KFMTool::BlendPair* pkPair = pkTransition->GetBlendPairAt(i);
                const float fKey = pkSource->GetKeyTimeAt(pkPair->GetStartKey());
                // A start key the source lacks is never reached.
                if (fKey == -FLT_MAX)
                    continue;
                // Distance ahead to the start key, through the wrap if the key is behind. From 1,
                // a key at 0.5 is 1.5 away with length 2. C then keeps counting without wrapping:
                // a request at 5 gives 6.5.
                float fDistance = fKey - b;
                if (fDistance < 0.0f)
                    fDistance += L;
                if (fDistance < fBest)
                {
                    fBest = fDistance;
                    pkChosen = pkPair;
                }
            }
            if (pkChosen)
                C = B + fBest;
        }
        kInfo.m_pkBlendPair = pkChosen;
        if (pkChosen)
        {
            const float fSourceKey = pkSource->GetKeyTimeAt(pkChosen->GetStartKey() ? pkChosen->GetStartKey() : "start");
            kInfo.m_fSourceKeyTime = fSourceKey == -FLT_MAX ? B : fSourceKey;
            kInfo.m_fDestKeyTime = kDestKey(pkChosen->GetTargetKey());
        }
        else
        {
            // With no pair chosen, as for a clamping source already past its end, the source is
            // taken at its end key and the destination at its beginning.
            kInfo.m_fSourceKeyTime = pkSource->GetEndKeyTime();
            kInfo.m_fDestKeyTime = pkDest->GetBeginKeyTime();
        }
        kInfo.m_fCompletionDelay =
            SafeDivide((C - A) - pkSource->GetPhase(), pkSource->GetFrequency()) + pkTransition->GetDuration();
        break;
    }
    case KFMTool::Morph:
    {
        kInfo.m_fSourceKeyTime = B;
        kInfo.m_fCompletionDelay = fDelayAtB;
        const float u = SafeDivide(B - pkSource->GetPhase(), pkSource->GetFrequency());
        const float m = pkDest->FindCorrespondingMorphFrame(pkSource, u);
        // Here m is the destination frame that matches the source, r the room left before the
        // destination's end, and k the key time it covers during the morph.
        const float r = pkDest->GetEndKeyTime() - m;
        const float k = pkTransition->GetDuration() == -1.0f
                            ? pkDest->GetEndKeyTime() - pkDest->GetBeginKeyTime() - A
                            : pkTransition->GetDuration() * pkDest->GetFrequency() + pkDest->GetPhase();
        // Beyond the end, whole lengths are taken off until the result is back in range. With end
        // and length 2, m = 1.5 and k = 3, r is 0.5, ceil(2.5 / 2) = 2, and 4.5 - 4 gives 0.5. A
        // sequence of no length skips this, which avoids a division by zero.
        if (k <= r || fDestLength <= 0.0f)
            kInfo.m_fDestKeyTime = m + k;
        else
            kInfo.m_fDestKeyTime = m + k - std::ceil((k - r) / fDestLength) * fDestLength;
        break;
    }
    case KFMTool::CrossFade:
    {
        kInfo.m_fSourceKeyTime = B;
        kInfo.m_fCompletionDelay = fDelayAtB;
        const float k = pkTransition->GetDuration() * pkDest->GetFrequency() + pkDest->GetPhase();
        // A cross-fade starts the destination afresh, so k alone says how far it has come. With
        // length 2, k = 5 stops at 2 when clamping and otherwise folds to 5 - 2 * 2 = 1; k = 4
        // gives 2, the end and not the beginning.
        if (k <= fDestLength || fDestLength <= 0.0f)
            kInfo.m_fDestKeyTime = fDestLength <= 0.0f ? pkDest->GetBeginKeyTime() : k;
        else if (pkDest->GetCycleType() == NiControllerSequence::CLAMP)
            kInfo.m_fDestKeyTime = fDestLength;
        else
            kInfo.m_fDestKeyTime = k - (std::ceil(k / fDestLength) - 1.0f) * fDestLength;
        break;
    }
    default:
        // A leg that is itself a chain: its own steps are not walked; every value the walks
        // read stays -FLT_MAX, so that the codes after it are not predicted.
        break;
    }
    return kInfo;
}

// ---- copying -------------------------------------------------------------------------------

ActorManagerPtr ActorManager::Clone()
{
    // Copies the model and finds the parts of the copy again. The tool is shared, and the playing
    // state is not copied, so the clone starts without a target, layers or chain. Null is returned
    // without a model or when the copy has no controller manager.
    if (!m_spModelRoot)
        return nullptr;
    CloningProcess kCloning(CloningProcess::COPY_EXACT, CloningProcess::DefaultAppendChar);
    NiAVObject* pkRootClone = static_cast<NiAVObject*>(m_spModelRoot->Clone(kCloning));
    // Holds the copied model from here on, so that it is released if no manager is found in it.
    NiPointer<NiAVObject> spRootClone = pkRootClone;
    NiControllerManager* pkManager = FindControllerManager(pkRootClone);
    if (!pkManager)
        return nullptr;
    ActorManagerPtr spClone = new ActorManager(m_spTool);
    spClone->m_spModelRoot = spRootClone;
    spClone->m_spManager = pkManager;
    spClone->m_spBoneLOD = FindBoneLODController(pkRootClone);
    spClone->m_pkCallback = m_pkCallback;
    for (NiTMapIterator pos = m_kSequences.GetFirstPos(); pos;)
    {
        int32_t iCode = 0;
        NiControllerSequence* pkSequence = nullptr;
        m_kSequences.GetNext(pos, iCode, pkSequence);
        // The copied sequences are matched to codes by name, since the copied manager knows
        // nothing of codes. A name it does not find leaves that code absent in the clone.
        if (NiControllerSequence* pkCloneSequence = pkManager->GetSequenceByName(pkSequence->GetName()))
            spClone->m_kSequences.SetAt(iCode, pkCloneSequence);
    }
    // The list is copied but the registrations in it are shared, so unregistering on one manager
    // leaves the other's list alone. Both report to the same callback, which can tell them apart
    // by the manager passed to it.
    spClone->m_kRegistrations = m_kRegistrations;
    return spClone;
}
