#pragma once
// One named animation clip, stored in sequence files apart from the models it animates. For
// every animated property it holds an interpolator and an ID tag that names the property (the
// target object, optionally a property class, the controller class, a controller ID and an
// interpolator ID). When a controller manager takes the sequence on, the sequence finds those
// targets in the model, puts a blend interpolator into each target's controller and from then
// on feeds its interpolators into them with a priority, a weight, an ease factor and its own
// time. Activation, ease-in and ease-out, blends and synchronised morphs are all changes of
// these per-sequence weights, ease factors and times.
#include "engine/animation/NiInterpController.h"
#include "engine/animation/NiInterpolator.h"
#include "engine/animation/NiStringPalette.h"
#include "engine/animation/NiTextKeyExtraData.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObject.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class NiAVObject;
class NiAVObjectPalette;
class NiSequence;
class NiBlendInterpolator;
class NiControllerManager;
class NiTimeController;
template <class T> class NiTObjectArray;

class NiControllerSequence : public NiObject
{
    NiDeclareRTTI
    NiDeclareStream

public:
    enum AnimState : uint32_t
    {
        INACTIVE = 0,
        ANIMATING = 1,
        EASEIN = 2,
        EASEOUT = 3,
        TRANSSOURCE = 4,
        TRANSDEST = 5,
        MORPHSOURCE = 6,
    };
    // Cycle types (reverse does not exist for sequences).
    static constexpr uint32_t LOOP = 0;
    static constexpr uint32_t CLAMP = 2;
    static constexpr uint8_t INVALID_BLEND_INDEX = 255;

    // The textual description of one animated property: five offsets into a string palette.
    class InterpolatorIDTag
    {
    public:
        enum Text : uint32_t
        {
            AVOBJECT_NAME = 0,
            PROPERTY_TYPE = 1,
            CONTROLLER_TYPE = 2,
            CONTROLLER_ID = 3,
            INTERPOLATOR_ID = 4,
            TEXT_COUNT = 5,
        };

        InterpolatorIDTag();
        ~InterpolatorIDTag();

        NiStringPalette* GetPalette() const { return m_spPalette; }
        void SetPalette(NiStringPalette* pkPalette);
        uint32_t GetOffset(uint32_t uiText) const { return m_auiOffsets[uiText]; }
        void SetOffset(uint32_t uiText, uint32_t uiOffset) { m_auiOffsets[uiText] = uiOffset; }
        void ClearOffsets();

        // Null for no text (and for an offset that names nothing in the palette).
        const char* GetText(uint32_t uiText) const;
        // Null stores no text; otherwise the text goes into the palette.
        void SetText(uint32_t uiText, const char* pcText);

        const char* GetAVObjectName() const { return GetText(AVOBJECT_NAME); }
        const char* GetPropertyType() const { return GetText(PROPERTY_TYPE); }
        const char* GetCtlrType() const { return GetText(CONTROLLER_TYPE); }
        const char* GetCtlrID() const { return GetText(CONTROLLER_ID); }
        const char* GetInterpolatorID() const { return GetText(INTERPOLATOR_ID); }
        void SetAVObjectName(const char* pcText) { SetText(AVOBJECT_NAME, pcText); }
        void SetPropertyType(const char* pcText) { SetText(PROPERTY_TYPE, pcText); }
        void SetCtlrType(const char* pcText) { SetText(CONTROLLER_TYPE, pcText); }
        void SetCtlrID(const char* pcText) { SetText(CONTROLLER_ID, pcText); }
        void SetInterpolatorID(const char* pcText) { SetText(INTERPOLATOR_ID, pcText); }

        // Equal palettes and equal offsets.
        bool IsEqual(const InterpolatorIDTag& kOther) const;

    private:
        NiStringPalettePtr m_spPalette;
        uint32_t m_auiOffsets[TEXT_COUNT];
    };

    // One animated property of the sequence.
    struct ControlledBlock
    {
        NiInterpolatorPtr m_spInterpolator;
        NiInterpControllerPtr m_spInterpCtlr;
        NiBlendInterpolator* m_pkBlendInterp = nullptr; // owned by the controller
        uint8_t m_ucBlendIdx = INVALID_BLEND_INDEX;

        void Clear() { *this = ControlledBlock(); }
    };

    // The stream constructor: an empty sequence.
    NiControllerSequence();
    // With a non-zero array size and no palette, a new palette of 320 bytes per slot.
    explicit NiControllerSequence(const char* pcName, uint32_t uiArraySize = 12,
                                  uint32_t uiArrayGrowBy = 12, NiStringPalette* pkPalette = nullptr);
    ~NiControllerSequence() override;

    // ---- content -------------------------------------------------------------------------
    // The slot index, -1 when the arrays are full and may not grow.
    int32_t AddInterpolator(NiInterpolator* pkInterpolator, const InterpolatorIDTag& kTag);
    int32_t AddInterpolator(NiInterpolator* pkInterpolator, const char* pcAVObjectName,
                            const char* pcPropertyType, const char* pcCtlrType,
                            const char* pcCtlrID, const char* pcInterpolatorID);
    // One slot per interpolator of the controller; the ID text is "name" or
    // "name\nPROP\nproperty type".
    bool AddInterpolatorsFrom(const char* pcIDText, NiInterpController* pkController);
    // Gives the controller this sequence's timing, then AddInterpolatorsFrom.
    bool AdoptController(const char* pcIDText, NiTimeController* pkController);
    NiInterpolatorPtr RemoveInterpolator(uint32_t uiIndex);
    // "name" or "name\nPROP\nproperty type"; null for an empty slot.
    std::unique_ptr<char[]> GetInterpolatorIDText(uint32_t uiIndex) const;
    void SetArraySize(uint32_t uiNewSize);

    uint32_t GetArraySize() const { return m_uiArraySize; }
    uint32_t GetArrayGrowBy() const { return m_uiArrayGrowBy; }
    NiInterpolator* GetInterpolatorAt(uint32_t uiIndex) const;
    void SetInterpolatorAt(uint32_t uiIndex, NiInterpolator* pkInterpolator);
    const ControlledBlock* GetControlledBlock(uint32_t uiIndex) const;
    const InterpolatorIDTag* GetIDTag(uint32_t uiIndex) const;
    // Slots with an interpolator.
    uint32_t GetInterpolatorCount() const;

    const char* GetName() const { return m_pcName.get(); }
    void SetName(const char* pcName);
    float GetSequenceWeight() const { return m_fSeqWeight; }
    // A negative weight stores 0.
    void SetSequenceWeight(float fWeight) { m_fSeqWeight = fWeight < 0.0f ? 0.0f : fWeight; }
    uint32_t GetCycleType() const { return m_uiCycleType; }
    // Loop and clamp only.
    bool SetCycleType(uint32_t uiCycleType);
    float GetFrequency() const { return m_fFrequency; }
    void SetFrequency(float fFrequency) { m_fFrequency = fFrequency; }
    float GetPhase() const { return m_fPhase; }
    void SetPhase(float fPhase) { m_fPhase = fPhase; }
    float GetBeginKeyTime() const { return m_fBeginKeyTime; }
    void SetBeginKeyTime(float fTime) { m_fBeginKeyTime = fTime; }
    float GetEndKeyTime() const { return m_fEndKeyTime; }
    void SetEndKeyTime(float fTime) { m_fEndKeyTime = fTime; }
    NiTextKeyExtraData* GetTextKeys() const { return m_spTextKeys; }
    void SetTextKeys(NiTextKeyExtraData* pkTextKeys) { m_spTextKeys = pkTextKeys; }
    NiStringPalette* GetStringPalette() const { return m_spStringPalette; }
    void SetStringPalette(NiStringPalette* pkPalette) { m_spStringPalette = pkPalette; }
    AnimState GetState() const { return m_eState; }
    NiControllerManager* GetOwner() const { return m_pkOwner; }
    // Refuses a second owner while one is set; null is always accepted.
    bool SetOwner(NiControllerManager* pkOwner);
    const char* GetAccumRootName() const { return m_pcAccumRootName.get(); }
    void SetAccumRootName(const char* pcName);
    NiAVObject* GetAccumRoot() const { return m_pkAccumRoot; }
    float GetLastTime() const { return m_fLastTime; }
    float GetLastScaledTime() const { return m_fLastScaledTime; }
    float GetTimeOffset() const { return m_fOffset; }
    float GetDestFrame() const { return m_fDestFrame; }
    NiControllerSequence* GetPartner() const { return m_pkPartnerSequence; }
    // (key time - phase) / frequency.
    float KeyTimeToSequenceTime(float fKeyTime) const { return (fKeyTime - m_fPhase) / m_fFrequency; }

    // ---- activation and playback ---------------------------------------------------------
    bool Activate(int8_t cPriority, bool bStartOver, float fWeight, float fEaseInTime,
                  NiControllerSequence* pkTimeSyncSeq, bool bTransition);
    bool Deactivate(float fEaseOutTime, bool bTransition);
    bool StartBlend(NiControllerSequence* pkDestination, float fDuration, float fDestFrame,
                    int8_t cPriority, float fSourceWeight, float fDestWeight,
                    NiControllerSequence* pkTimeSyncSeq);
    bool StartBlendToTextKey(NiControllerSequence* pkDestination, float fDuration,
                             const char* pcDestTextKey, int8_t cPriority, float fSourceWeight,
                             float fDestWeight, NiControllerSequence* pkTimeSyncSeq);
    bool StartMorph(NiControllerSequence* pkDestination, float fDuration, int8_t cPriority,
                    float fSourceWeight, float fDestWeight);
    // Once per frame for every active sequence; bUpdateInterpolators writes the blend inputs.
    void Update(float fTime, bool bUpdateInterpolators);
    // The "morph:" keys of both sequences match and no partner cycle would arise.
    bool CanSyncTo(NiControllerSequence* pkTargetSequence) const;

    // ---- time queries --------------------------------------------------------------------
    // Sequence time -> key time; bStore records it as the last computation.
    float ComputeScaledTime(float fTime, bool bStoreLastTime);
    // -FLT_MAX when there are no text keys or no key of that text.
    float GetKeyTimeAt(const char* pcTextKey) const;
    float GetSequenceTimeAt(const char* pcTextKey) const;
    // The application time at which a key of that text comes up next.
    float GetTimeAtNextTextKey(const char* pcTextKey, float fTime);
    // The key time of this sequence that matches the partner's position between its morph keys.
    float FindCorrespondingMorphFrame(NiControllerSequence* pkPartner, float fPartnerTime);

    // ---- binding (the controller manager's) ----------------------------------------------
    bool BindToTargets(NiAVObject* pkRoot);
    bool BindTransformControllers(NiAVObject* pkRoot, NiAVObjectPalette* pkPalette);
    void ClearBindings();
    void AttachInterpolators(int8_t cPriority);
    void DetachInterpolators();
    void SortBlocks();
    void FillPoseSequence(NiControllerSequence* pkPoseSequence, NiControllerSequence* pkFilter);

    // ---- files ---------------------------------------------------------------------------
    // Files before 5.0.0.0 hold legacy keyframe sequences, converted on the spot.
    static NiPointer<NiControllerSequence> LoadSequenceFromStream(NifStream& kStream, uint32_t uiIndex);
    // A sequence over the legacy one's (name, controller) pairs; the first complete pair gives
    // the timing (clamp stays clamp, any other cycle loops).
    static NiPointer<NiControllerSequence> CreateFromLegacySequence(NiSequence* pkLegacy);
    static bool LoadAllSequencesFromStream(NifStream& kStream,
                                           NiTObjectArray<NiControllerSequence>& kSequences);
    static NiPointer<NiControllerSequence> LoadSequenceFromFile(std::string_view kPath, uint32_t uiIndex);
    static bool LoadAllSequencesFromFile(std::string_view kPath,
                                         NiTObjectArray<NiControllerSequence>& kSequences);

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void PostLinkObject(NifStream& kStream) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiControllerSequence* pkDest, CloningProcess& kCloning);
    void AllocateArrays(uint32_t uiArraySize);
    bool PartnerChainReaches(const NiControllerSequence* pkStart) const;
    bool MorphKeysMatch(const NiControllerSequence* pkOther) const;
    void WriteBlendInputs(float fKeyTime, float fWeight, float fEase);

    std::unique_ptr<char[]> m_pcName;
    uint32_t m_uiArraySize = 0;
    uint32_t m_uiArrayGrowBy = 0;
    std::unique_ptr<ControlledBlock[]> m_pkInterpArray;
    std::unique_ptr<InterpolatorIDTag[]> m_pkIDTagArray;
    float m_fSeqWeight = 1.0f;
    NiTextKeyExtraDataPtr m_spTextKeys;
    uint32_t m_uiCycleType = LOOP;
    float m_fFrequency = 1.0f;
    float m_fPhase = 0.0f;
    float m_fBeginKeyTime = FLT_MAX;
    float m_fEndKeyTime = -FLT_MAX;
    float m_fLastTime = -FLT_MAX;
    float m_fWeightedLastTime = -FLT_MAX;
    float m_fLastScaledTime = -FLT_MAX;
    NiControllerManager* m_pkOwner = nullptr;
    AnimState m_eState = INACTIVE;
    float m_fOffset = -FLT_MAX;
    float m_fStartTime = -FLT_MAX;
    float m_fEndTime = -FLT_MAX;
    float m_fDestFrame = -FLT_MAX;
    NiControllerSequence* m_pkPartnerSequence = nullptr;
    std::unique_ptr<char[]> m_pcAccumRootName;
    NiAVObject* m_pkAccumRoot = nullptr;
    NiStringPalettePtr m_spStringPalette;

    // Files up to 10.1.0.103: one controller per slot, between the link and the post-link pass.
    std::vector<NiPointer<NiTimeController>> m_kLegacyControllers;
};

typedef NiPointer<NiControllerSequence> NiControllerSequencePtr;
