#pragma once
// The keyframe sequence of animation files before 5.0.0.0: a name, pairs of target name and
// keyframe controller, and text keys. It is read, never written; a requested sequence is turned
// into an NiControllerSequence (NiControllerSequence::CreateFromLegacySequence).
#include "engine/animation/NiTextKeyExtraData.h"
#include "engine/animation/NiTransformController.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObject.h"

#include <string>
#include <string_view>
#include <vector>

class NifStream;

class NiSequence : public NiObject
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiSequence();
    NiSequence(const char* pcName, uint32_t uiArraySize, uint32_t uiArrayGrowBy);
    ~NiSequence() override;

    const char* GetName() const { return m_pcName.get(); }
    void SetName(const char* pcName);
    NiTextKeyExtraData* GetTextKeys() const { return m_spTextKeys; }
    void SetTextKeys(NiTextKeyExtraData* pkKeys) { m_spTextKeys = pkKeys; }
    uint32_t GetValue() const { return m_uiValue; }
    void SetValue(uint32_t uiValue) { m_uiValue = uiValue; }

    // Appends a copy of the name and the controller (which may be null); the pair's index.
    uint32_t AddNameAndController(const char* pcName, NiTransformController* pkController);
    uint32_t GetCount() const { return static_cast<uint32_t>(m_kNames.size()); }
    const char* GetNameAt(uint32_t uiIndex) const;
    NiTransformController* GetControllerAt(uint32_t uiIndex) const;

    // The sequence at a top-level position of a loaded file: from 4.1.0.3 an NiSequence, before
    // it an NiSequenceStreamHelper converted on the spot. Null for an index past the top-level
    // objects or an object of another class. A given name renames the sequence.
    static NiPointer<NiSequence> LoadFromStream(NifStream& kStream, uint32_t uiIndex, const char* pcName);
    static NiPointer<NiSequence> LoadFromFile(std::string_view kPath, uint32_t uiIndex, const char* pcName);

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

    // An embedded sequence as the stream holds it, before its links are resolved.
    struct Pending
    {
        std::string kName;
        uint32_t uiValue = 0;
        std::vector<std::string> kTargets;
    };
    // Reads value, text keys link, and the pairs (queuing their links); false on a damaged count.
    static bool ReadPairs(NifStream& kStream, Pending& rkPending);
    // Builds the sequence of a read description, resolving its links in order.
    static NiPointer<NiSequence> LinkPending(NifStream& kStream, const Pending& rkPending);

private:
    std::unique_ptr<char[]> m_pcName;
    std::vector<std::unique_ptr<char[]>> m_kNames;
    std::vector<NiTransformControllerPtr> m_kControllers;
    NiTextKeyExtraDataPtr m_spTextKeys;
    uint32_t m_uiValue = 0;
    // Target names read from the stream, waiting for their controller links.
    std::vector<std::string> m_kPendingTargets;
};

typedef NiPointer<NiSequence> NiSequencePtr;
