#pragma once
// The time controller on the root of an animated model that owns the model's controller
// sequences. It binds every sequence it takes on to the model once, keeps the sequences by
// name, and each frame lets every sequence write its weights, ease factors and times into the
// blend interpolators of the model's controllers; those controllers then mix and apply the
// values in their own updates. It offers the model's playback: cross-fades, blends (also from
// the current pose), synchronised morphs, pair blends, and the root motion that accumulates
// in the model's accumulation root.
#include "engine/animation/NiControllerSequence.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiTArray.h"
#include "engine/main/NiTMap.h"
#include "engine/main/NiTimeController.h"

#include <string_view>

class NiAVObject;
class NiAVObjectPalette;
class NiBlendAccumTransformInterpolator;
class NiDefaultAVObjectPalette;
class NiQuatTransform;

class NiControllerManager : public NiTimeController
{
    NiDeclareRTTI
    NiDeclareStream

public:
    static constexpr const char* TEMP_BLEND_SEQUENCE_NAME = "__TempBlendSequence__";

    // The stream constructor leaves the target unset.
    NiControllerManager();
    NiControllerManager(NiAVObject* pkTarget, bool bCumulativeAnimations);
    ~NiControllerManager() override;

    // The manager's timing is its sequences': start, stop and retargeting do nothing.
    void Start(float fTime) override;
    void Stop() override;
    void SetTarget(NiObjectNET* pkTarget) override;
    // Every present sequence writes its blend inputs (when the manager is active).
    void Update(float fTime) override;
    bool TargetIsRequiredType() const override;

    // ---- sequences -----------------------------------------------------------------------
    bool AddSequence(NiControllerSequence* pkSequence, const char* pcName = nullptr,
                     bool bBindNow = true);
    NiControllerSequence* AddSequenceFromFile(std::string_view kPath, uint32_t uiIndex,
                                              const char* pcName = nullptr);
    NiControllerSequence* AddSequenceFromStream(NifStream& kStream, uint32_t uiIndex,
                                                const char* pcName = nullptr);
    bool AddAllSequencesFromFile(std::string_view kPath);
    NiControllerSequencePtr RemoveSequence(const char* pcName);
    NiControllerSequencePtr RemoveSequence(NiControllerSequence* pkSequence);
    void RemoveAllSequences();

    // The length of the sequence array (slots may be empty).
    uint32_t GetSequenceCount() const { return m_kSequenceArray.GetSize(); }
    NiControllerSequence* GetSequenceAt(uint32_t uiIndex) const { return m_kSequenceArray.GetAt(uiIndex); }
    NiControllerSequence* GetSequenceByName(const char* pcName) const;
    uint32_t GetTempBlendSequenceCount() const { return m_kTempBlendSeqs.GetSize(); }

    // ---- playback with sequences ---------------------------------------------------------
    bool CrossFade(NiControllerSequence* pkSource, NiControllerSequence* pkDest, float fDuration,
                   int8_t cPriority = 0, bool bStartOver = false, float fWeight = 1.0f,
                   NiControllerSequence* pkTimeSyncSeq = nullptr);
    bool StopBlend(NiControllerSequence* pkSource, NiControllerSequence* pkDest, float fEaseTime);
    bool StopMorph(NiControllerSequence* pkSource, NiControllerSequence* pkDest, float fEaseTime);
    bool StopPairBlend(NiControllerSequence* pkA, NiControllerSequence* pkB, float fEaseTime);
    bool StartMorph(NiControllerSequence* pkSource, NiControllerSequence* pkDest, float fDuration,
                    int8_t cPriority = 0, float fSourceWeight = 1.0f, float fDestWeight = 1.0f);
    bool StartPairBlend(NiControllerSequence* pkA, NiControllerSequence* pkB, float fWeight,
                        int8_t cPriority = 0, float fEaseTime = 0.0f);
    bool BlendFromSequence(NiControllerSequence* pkSource, NiControllerSequence* pkDest,
                           float fDuration, float fDestFrame, int8_t cPriority = 0,
                           float fSourceWeight = 1.0f, float fDestWeight = 1.0f,
                           NiControllerSequence* pkTimeSyncSeq = nullptr);
    bool BlendFromSequence(NiControllerSequence* pkSource, NiControllerSequence* pkDest,
                           float fDuration, const char* pcDestTextKey, int8_t cPriority = 0,
                           float fSourceWeight = 1.0f, float fDestWeight = 1.0f,
                           NiControllerSequence* pkTimeSyncSeq = nullptr);
    bool BlendFromPose(NiControllerSequence* pkDest, float fDestFrame, float fDuration,
                       int8_t cPriority = 0, NiControllerSequence* pkFilter = nullptr);
    bool BlendFromPose(NiControllerSequence* pkDest, const char* pcDestTextKey, float fDuration,
                       int8_t cPriority = 0, NiControllerSequence* pkFilter = nullptr);
    // Every present sequence deactivates with the ease-out time (not as a transition).
    void DeactivateAll(float fEaseTime);

    // ---- the same by name (false for a name that is not known) ---------------------------
    bool CrossFade(const char* pcSource, const char* pcDest, float fDuration, int8_t cPriority = 0,
                   bool bStartOver = false, float fWeight = 1.0f, const char* pcTimeSyncSeq = nullptr);
    bool StopBlend(const char* pcSource, const char* pcDest, float fEaseTime);
    bool StopMorph(const char* pcSource, const char* pcDest, float fEaseTime);
    bool StopPairBlend(const char* pcA, const char* pcB, float fEaseTime);
    bool StartMorph(const char* pcSource, const char* pcDest, float fDuration, int8_t cPriority = 0,
                    float fSourceWeight = 1.0f, float fDestWeight = 1.0f);
    bool StartPairBlend(const char* pcA, const char* pcB, float fWeight, int8_t cPriority = 0,
                        float fEaseTime = 0.0f);
    bool SetPairWeights(const char* pcA, const char* pcB, float fWeight);
    bool BlendFromSequence(const char* pcSource, const char* pcDest, float fDuration,
                           float fDestFrame, int8_t cPriority = 0, float fSourceWeight = 1.0f,
                           float fDestWeight = 1.0f, const char* pcTimeSyncSeq = nullptr);
    bool BlendFromSequence(const char* pcSource, const char* pcDest, float fDuration,
                           const char* pcDestTextKey, int8_t cPriority = 0,
                           float fSourceWeight = 1.0f, float fDestWeight = 1.0f,
                           const char* pcTimeSyncSeq = nullptr);
    bool BlendFromPose(const char* pcDest, float fDestFrame, float fDuration, int8_t cPriority = 0,
                       const char* pcFilter = nullptr);
    bool BlendFromPose(const char* pcDest, const char* pcDestTextKey, float fDuration,
                       int8_t cPriority = 0, const char* pcFilter = nullptr);

    // A temporary sequence holding the bones' current values, sharing the destination's blend
    // interpolators (kept and reused once inactive).
    NiControllerSequence* GetTempBlendSequence(NiControllerSequence* pkDest,
                                               NiControllerSequence* pkFilter);

    // ---- root motion ---------------------------------------------------------------------
    NiAVObject* GetAccumulationRoot() const;
    void ClearCumulativeAnimations();
    void SetAccumulatedTransform(const NiQuatTransform& kTransform);
    bool GetAccumulatedTransform(NiQuatTransform& rkTransform) const;

    bool GetCumulativeAnimations() const { return m_bCumulative; }
    NiDefaultAVObjectPalette* GetObjectPalette() const;
    void SetObjectPalette(NiDefaultAVObjectPalette* pkPalette);

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void PostLinkObject(NifStream& kStream) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiControllerManager* pkDest, CloningProcess& kCloning);
    // Puts the sequence into the array and the name map.
    void InsertSequence(NiControllerSequence* pkSequence);
    // Owner, binding, name and insertion of a freshly loaded sequence; null on failure.
    NiControllerSequence* AdoptLoadedSequence(NiControllerSequence* pkSequence, const char* pcName);
    NiBlendAccumTransformInterpolator* GetAccumBlendInterpolator() const;

    NiTObjectArray<NiControllerSequence> m_kSequenceArray;
    NiTStringMap<uint32_t> m_kIndexMap;
    bool m_bCumulative = false;
    NiTObjectArray<NiControllerSequence> m_kTempBlendSeqs;
    NiPointer<NiDefaultAVObjectPalette> m_spObjectPalette;
};

typedef NiPointer<NiControllerManager> NiControllerManagerPtr;
