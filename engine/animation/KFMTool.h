#pragma once
// The description of one animated model in a KFM file: the model's scene-graph file and the
// name of its animation root, the sequences (each known by an integer event code and found at
// an index of a sequence file), the transitions between them (blend, morph, cross-fade, chain,
// or one of two shared default transitions) with their text-key pairs and chain steps, and the
// groups of sequences that play as layers. It reads the old text form and the binary form,
// writes the binary form, and offers the editing operations of an authoring tool. Paths are
// kept as the files store them (Windows style); either separator is accepted.
#include "engine/main/NiRefObject.h"
#include "engine/main/NiPointer.h"
#include "engine/main/NiTMap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class BinaryStream;

class KFMTool : public NiRefObject
{
public:
    enum KFMResult : int32_t
    {
        Success = 0,
        SequenceNotFound = 2,
        TransitionNotFound = 3,
        WrongTransitionType = 4,
        BlendPairNotFound = 5,
        NullTextKeys = 6,
        ChainStepNotFound = 8,
        ChainTooLong = 10,
        LayerGroupNotFound = 11,
        FileNotOpened = 13,
        InvalidFile = 14,
        BadVersion = 15,
    };

    enum TransitionType : int32_t
    {
        Blend = 0,
        Morph = 1,
        CrossFade = 2,
        Chain = 3,
        DefaultA = 4,
        DefaultB = 5,
        None = 6,
    };

    // A chain may expand to at most this many entries.
    static constexpr uint32_t kMaxChainExpansion = 1000;
    // The largest code FindUnused... answer.
    static constexpr int32_t kMaxUnusedID = 59999;

    class BlendPair
    {
    public:
        BlendPair(const char* pcStartKey, const char* pcTargetKey);
        const char* GetStartKey() const { return m_pcStartKey.get(); }
        const char* GetTargetKey() const { return m_pcTargetKey.get(); }

    private:
        std::unique_ptr<char[]> m_pcStartKey;
        std::unique_ptr<char[]> m_pcTargetKey;
    };

    struct ChainStep
    {
        int32_t m_iSequenceID = 0;
        // -1.0: until the sequence reaches its "end" text key.
        float m_fDuration = -1.0f;
    };

    class Transition
    {
    public:
        Transition(int32_t iType, float fDuration, int32_t iMarker = None)
            : m_iType(iType), m_fDuration(fDuration), m_iMarker(iMarker)
        {
        }
        int32_t GetType() const { return m_iType; }
        void SetType(int32_t iType) { m_iType = iType; }
        float GetDuration() const { return m_fDuration; }
        void SetDuration(float fDuration) { m_fDuration = fDuration; }
        // DefaultA or DefaultB on the two shared records, None on every other.
        int32_t GetMarker() const { return m_iMarker; }

        uint32_t GetBlendPairCount() const { return static_cast<uint32_t>(m_kBlendPairs.size()); }
        const BlendPair* GetBlendPairAt(uint32_t i) const { return m_kBlendPairs[i].get(); }
        uint32_t GetChainStepCount() const { return static_cast<uint32_t>(m_kChainSteps.size()); }
        const ChainStep& GetChainStepAt(uint32_t i) const { return m_kChainSteps[i]; }

    private:
        friend class KFMTool;
        int32_t m_iType;
        float m_fDuration;
        std::vector<std::unique_ptr<BlendPair>> m_kBlendPairs;
        std::vector<ChainStep> m_kChainSteps;
        int32_t m_iMarker;
    };

    // Destination code -> transition (an own record or one of the shared defaults).
    typedef NiTMap<int32_t, Transition*> TransitionMap;

    class Sequence
    {
    public:
        int32_t GetSequenceID() const { return m_iSequenceID; }
        const char* GetName() const { return m_pcName.get(); }
        const char* GetFilename() const { return m_pcFilename.get(); }
        int32_t GetAnimIndex() const { return m_iAnimIndex; }
        const TransitionMap& GetTransitions() const { return m_kTransitions; }

    private:
        friend class KFMTool;
        int32_t m_iSequenceID = 0;
        std::unique_ptr<char[]> m_pcName;
        std::unique_ptr<char[]> m_pcFilename;
        int32_t m_iAnimIndex = 0;
        TransitionMap m_kTransitions;
    };

    struct LayerGroupMember
    {
        int32_t m_iSequenceID = 0;
        int32_t m_iPriority = 0;
        float m_fWeight = 1.0f;
        float m_fEaseInTime = 0.0f;
        float m_fEaseOutTime = 0.0f;
        int32_t m_iSynchronizeSequenceID = -2;
    };

    class LayerGroup
    {
    public:
        int32_t GetGroupID() const { return m_iGroupID; }
        const char* GetName() const { return m_pcName.get(); }
        uint32_t GetMemberCount() const { return static_cast<uint32_t>(m_kMembers.size()); }
        const LayerGroupMember& GetMemberAt(uint32_t i) const { return m_kMembers[i]; }

    private:
        friend class KFMTool;
        int32_t m_iGroupID = 0;
        std::unique_ptr<char[]> m_pcName;
        std::vector<LayerGroupMember> m_kMembers;
    };

    explicit KFMTool(const char* pcBasePath = nullptr);
    ~KFMTool() override;
    KFMTool(const KFMTool&) = delete;
    KFMTool& operator=(const KFMTool&) = delete;

    // ---- files ---------------------------------------------------------------------------
    // Adds what the file describes to this tool (entries with the same keys are replaced).
    KFMResult LoadFile(std::string_view kPath);
    // The same from an open stream; kPath only gives the base path.
    KFMResult Load(BinaryStream& kInput, std::string_view kPath);
    // Only the binary form is written (bBinary false gives InvalidFile and writes nothing).
    KFMResult SaveFile(std::string_view kPath, bool bBinary = true);
    // The binary form into a stream; the paths must already be as they are to be stored.
    KFMResult Save(BinaryStream& kOutput);

    // ---- paths ---------------------------------------------------------------------------
    void SetBasePath(const char* pcPath);
    void SetModelPath(const char* pcPath);
    void SetModelRoot(const char* pcName);
    const char* GetBasePath() const { return m_pcBasePath.get(); }
    const char* GetModelPath() const { return m_pcModelPath.get(); }
    const char* GetModelRoot() const { return m_pcModelRoot.get(); }
    // Resolved against the base path; null when missing or relative without a base path. The
    // text lives until the next resolution.
    const char* GetFullModelPath();
    const char* GetFullSequencePath(int32_t iSequenceID);

    // ---- queries -------------------------------------------------------------------------
    Sequence* GetSequence(int32_t iSequenceID) const;
    Transition* GetTransition(int32_t iSrcID, int32_t iDesID) const;
    KFMResult IsValidTransition(int32_t iSrcID, int32_t iDesID, bool& rbValid) const;
    // The marker of a shared default, else the record's type.
    static int32_t GetTransitionType(const Transition* pkTransition);
    // Every key in map order (an empty vector when there is none).
    std::vector<int32_t> GetSequenceIDs() const;
    std::vector<int32_t> GetLayerGroupIDs() const;
    uint32_t GetSequenceCount() const { return m_kSequences.GetCount(); }
    uint32_t GetLayerGroupCount() const { return m_kLayerGroups.GetCount(); }
    int32_t FindUnusedSequenceID() const;
    int32_t FindUnusedLayerGroupID() const;
    LayerGroup* GetLayerGroup(int32_t iGroupID) const;
    Transition* GetDefaultTransitionA() const { return m_pkDefaultA; }
    Transition* GetDefaultTransitionB() const { return m_pkDefaultB; }
    // The entries a chain transition expands to (source, steps or nested chains,
    // destination), cut off once longer than kMaxChainExpansion.
    std::vector<int32_t> ExpandChain(int32_t iSrcID, int32_t iDesID, const Transition* pkChain) const;

    // ---- editing -------------------------------------------------------------------------
    KFMResult AddSequence(int32_t iSequenceID, const char* pcName, const char* pcFilename,
                          int32_t iAnimIndex);
    KFMResult SetSequenceInfo(int32_t iSequenceID, const char* pcName, const char* pcFilename,
                              int32_t iAnimIndex);
    KFMResult ChangeSequenceID(int32_t iOldID, int32_t iNewID);
    KFMResult RemoveSequence(int32_t iSequenceID);
    KFMResult AddTransition(int32_t iSrcID, int32_t iDesID, int32_t iType, float fDuration);
    KFMResult SetTransition(int32_t iSrcID, int32_t iDesID, int32_t iType, float fDuration);
    KFMResult RemoveTransition(int32_t iSrcID, int32_t iDesID);
    KFMResult AddBlendPair(int32_t iSrcID, int32_t iDesID, const char* pcStartKey,
                           const char* pcTargetKey);
    KFMResult RemoveBlendPair(int32_t iSrcID, int32_t iDesID, const char* pcStartKey,
                              const char* pcTargetKey);
    KFMResult RemoveAllBlendPairs(int32_t iSrcID, int32_t iDesID);
    KFMResult AddChainStep(int32_t iSrcID, int32_t iDesID, int32_t iSequenceID, float fDuration);
    KFMResult RemoveChainStep(int32_t iSrcID, int32_t iDesID, int32_t iSequenceID);
    KFMResult RemoveAllChainSteps(int32_t iSrcID, int32_t iDesID);
    KFMResult AddLayerGroup(int32_t iGroupID, const char* pcName);
    KFMResult RemoveLayerGroup(int32_t iGroupID);
    KFMResult ChangeLayerGroupID(int32_t iOldID, int32_t iNewID);
    KFMResult AddLayerGroupMember(int32_t iGroupID, int32_t iSequenceID, int32_t iPriority,
                                  float fWeight, float fEaseInTime, float fEaseOutTime,
                                  int32_t iSynchronizeSequenceID);
    KFMResult RemoveLayerGroupMember(int32_t iGroupID, int32_t iSequenceID);
    KFMResult RemoveAllLayerGroupMembers(int32_t iGroupID);

private:
    class TextReader;

    KFMResult ReadText(BinaryStream& kInput, bool bNewFields, bool bDefaultPaths);
    KFMResult ReadBinary(BinaryStream& kInput, uint32_t uiVersion);
    void FixChainDurations();
    void FreeTransition(Transition* pkTransition) const;
    void DestroySequence(Sequence* pkSequence) const;
    void RemoveAllEntries();
    const char* ResolvePath(const char* pcPath);
    void ExpandInto(int32_t iSrcID, int32_t iDesID, const Transition* pkChain,
                    std::vector<int32_t>& kList) const;
    // The path made relative to the folder (which ends with a separator).
    std::string MakeRelative(const char* pcFullPath, const std::string& kFolder) const;

    std::unique_ptr<char[]> m_pcBasePath;
    std::string m_kFullPath;
    std::unique_ptr<char[]> m_pcModelPath;
    std::unique_ptr<char[]> m_pcModelRoot;
    NiTMap<int32_t, Sequence*> m_kSequences;
    NiTMap<int32_t, LayerGroup*> m_kLayerGroups;
    Transition* m_pkDefaultA;
    Transition* m_pkDefaultB;
};

typedef NiPointer<KFMTool> KFMToolPtr;
