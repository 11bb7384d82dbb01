#pragma once
// Plays one animated model described by a KFM file. It loads the model and the sequence files,
// puts a controller manager on the model's animation root and, once per frame before the
// model's scene update, moves the model from the sequence it plays towards the one its owner
// asks for, through the KFM transitions: blends that wait for their text keys, morphs,
// cross-fades and chains of intermediate sequences. It also plays extra layered sequences and
// reports animation events (activation, deactivation, text keys, end of a sequence) to a
// callback object at the times it predicts for them.
#include "engine/animation/KFMTool.h"
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"
#include "engine/main/NiTMap.h"

#include <cstdint>
#include <string_view>
#include <vector>

class ActorManager;
class NiAVObject;
class NiBoneLODController;
class NiControllerManager;
class NiControllerSequence;
class NifStream;

// Receives an actor manager's events. Installed with ActorManager::SetCallbackObject; the
// manager does not own it.
class ActorManagerCallback
{
public:
    virtual ~ActorManagerCallback() = default;
    virtual void AnimActivated(ActorManager* pkManager, int32_t iCode, float fCurrentTime,
                               float fEventTime) = 0;
    virtual void AnimDeactivated(ActorManager* pkManager, int32_t iCode, float fCurrentTime,
                                 float fEventTime) = 0;
    virtual void TextKeyEvent(ActorManager* pkManager, int32_t iCode, const char* pcTextKey,
                              float fCurrentTime, float fEventTime) = 0;
    virtual void EndOfSequence(ActorManager* pkManager, int32_t iCode, float fCurrentTime,
                               float fEventTime) = 0;
};

class ActorManager : public NiRefObject
{
public:
    static constexpr int32_t NoSequence = -2;
    static constexpr int32_t AnySequence = -1;

    enum TransitionState : int32_t
    {
        NoTransition = 0,
        Blending = 1,
        Morphing = 2,
        CrossFading = 3,
    };

    enum EventType : int32_t
    {
        AnimActivated = 0,
        AnimDeactivated = 1,
        TextKeyEvent = 2,
        EndOfSequence = 3,
    };

    // A chain step that lasts until its sequence's "end" key ends this long before it.
    static constexpr float kChainEndLead = 0.0333f;

    // None when the KFM file does not load or the model cannot be set up.
    static NiPointer<ActorManager> CreateFromKFM(std::string_view kPath, bool bCumulative,
                                                 bool bLoadSequences, NifStream* pkReader = nullptr);
    static NiPointer<ActorManager> CreateFromTool(KFMTool* pkTool, std::string_view kPath,
                                                  bool bCumulative, bool bLoadSequences,
                                                  NifStream* pkReader = nullptr);

    explicit ActorManager(KFMTool* pkTool);
    ~ActorManager() override;
    ActorManager(const ActorManager&) = delete;
    ActorManager& operator=(const ActorManager&) = delete;

    // ---- loading -------------------------------------------------------------------------
    bool Initialize(bool bCumulative, NifStream& kReader);
    bool Reinitialize(NifStream* pkReader = nullptr);
    bool InitializeAndLoad(bool bCumulative, bool bLoadSequences, NifStream& kReader);
    void LoadAllSequences(NifStream& kReader);
    bool LoadSequence(int32_t iCode, bool bLoadFile, NifStream* pkReader = nullptr);
    bool UnloadSequence(int32_t iCode);
    KFMTool::KFMResult ChangeSequenceID(int32_t iOldCode, int32_t iNewCode);

    // ---- playing -------------------------------------------------------------------------
    // The target is a request; Update moves towards it.
    bool SetTargetAnimation(int32_t iCode);
    void Update(float fTime);
    void Reset();
    bool ActivateSequence(int32_t iCode, int32_t iPriority, bool bStartOver, float fWeight,
                          float fEaseInTime, int32_t iSyncCode = NoSequence);
    bool DeactivateSequence(int32_t iCode, float fEaseOutTime);

    NiControllerSequence* GetSequence(int32_t iCode) const;
    NiAVObject* GetModelRoot() const;
    NiControllerManager* GetControllerManager() const;
    NiBoneLODController* GetBoneLODController() const;
    KFMTool* GetKFMTool() const { return m_spTool; }
    int32_t GetTargetAnimation() const { return m_iTargetCode; }
    int32_t GetCurAnimation() const { return m_iCurrentCode; }
    int32_t GetNextAnimation() const { return m_iNextCode; }
    TransitionState GetTransitionState() const { return m_eTransitionState; }
    const std::vector<int32_t>& GetLayeredCodes() const { return m_kLayeredCodes; }

    // ---- events --------------------------------------------------------------------------
    void SetCallbackObject(ActorManagerCallback* pkCallback) { m_pkCallback = pkCallback; }
    ActorManagerCallback* GetCallbackObject() const { return m_pkCallback; }
    void RegisterCallback(EventType eType, int32_t iCode, const char* pcTextKey = nullptr);
    void UnregisterCallback(EventType eType, int32_t iCode, const char* pcTextKey = nullptr);
    void UnregisterCallbacks(int32_t iCode);
    // The world time at which the event is expected, -FLT_MAX when none is.
    float GetEventTime(EventType eType, int32_t iCode, const char* pcTextKey = nullptr);

    // A manager on a clone of the model that plays independently and shares the registrations.
    NiPointer<ActorManager> Clone();

private:
    class CallbackRegistration;
    struct TimedEvent;
    struct CompletionInfo;
    struct ChainWalk;

    void FireDueEvents();
    void FireDirect(EventType eType);
    void RebuildTimedEvents();
    float GetTextKeyTime(int32_t iCode, const char* pcTextKey);
    CompletionInfo ComputeCompletionInfo(NiControllerSequence* pkSource, NiControllerSequence* pkDest,
                                         const KFMTool::Transition* pkTransition, float fStartKey,
                                         float fRequestKey) const;
    // The predictions along the remaining chain: activation and deactivation times and the
    // key time each chain sequence starts at; false when there is nothing to walk.
    bool WalkChain(ChainWalk& kWalk);
    float StepEndKeyTime(NiControllerSequence* pkSequence, float fStartKey, float fDuration) const;
    void ClearTransition();
    bool IsLayered(int32_t iCode) const;
    void StartTransition(int32_t iDesired, NiControllerSequence* pkDesired,
                         const KFMTool::Transition* pkTransition);

    NiPointer<KFMTool> m_spTool;
    NiPointer<NiAVObject> m_spModelRoot;
    NiPointer<NiControllerManager> m_spManager;
    NiPointer<NiBoneLODController> m_spBoneLOD;
    ActorManagerCallback* m_pkCallback = nullptr;

    int32_t m_iTargetCode = NoSequence;
    float m_fTime;
    bool m_bEventsStale = false;
    float m_fEventRefreshTime;
    TransitionState m_eTransitionState = NoTransition;
    bool m_bBlendWaiting = false;
    float m_fTransStart;
    float m_fTransEnd;
    float m_fTransStartKeyTime;
    const char* m_pcBlendTargetKey = nullptr; // owned by the KFM tool
    int32_t m_iCurrentCode = NoSequence;
    NiControllerSequence* m_pkCurrentSequence = nullptr;
    int32_t m_iNextCode = NoSequence;
    NiControllerSequence* m_pkNextSequence = nullptr;
    bool m_bChainActive = false;
    float m_fChainStepEnd;
    std::vector<int32_t> m_kChainCodes;
    std::vector<float> m_kChainDurations;
    NiTMap<int32_t, NiControllerSequence*> m_kSequences;
    std::vector<NiPointer<CallbackRegistration>> m_kRegistrations;
    std::vector<TimedEvent> m_kTimedEvents;
    std::vector<int32_t> m_kLayeredCodes;
};

typedef NiPointer<ActorManager> ActorManagerPtr;
