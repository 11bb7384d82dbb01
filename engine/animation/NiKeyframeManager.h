#pragma once
// The sequence table of animation files before 5.0.0.0: keyframe sequences by name, embedded in
// the file or loaded from other files. It is read, never written beyond its time-controller
// fields, and does nothing on update.
#include "engine/animation/NiSequence.h"
#include "engine/main/NiTimeController.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class NiKeyframeManager : public NiTimeController
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiKeyframeManager();
    ~NiKeyframeManager() override;

    void Update(float) override {}
    bool TargetIsRequiredType() const override;

    // Stores the sequence under its name, replacing one of that name; a sequence without a
    // name is not stored.
    void AddSequence(NiSequence* pkSequence);
    // Loads the sequence at the top-level index of the file (named when a name is given) and
    // stores it; false when none could be loaded.
    bool AddSequenceFromFile(std::string_view kPath, const char* pcName, uint32_t uiIndex);
    NiSequence* GetSequence(const char* pcName) const;
    uint32_t GetSequenceCount() const { return static_cast<uint32_t>(m_kSequences.size()); }

    // Drops, as bad data, a sequence that leads back to this manager (see Reaches).
    void PostLinkObject(NifStream& kStream) override;
    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    // Whether the manager is reached from the sequence through the references it holds: its
    // controllers, their successors and the sequences of any keyframe manager met on the way.
    // A damaged file can link a sequence's controller on to the manager that holds the
    // sequence, and the objects would then keep each other alive.
    static bool Reaches(const NiSequence* pkSequence, const NiKeyframeManager* pkManager,
                        std::unordered_set<const NiObject*>& rkSeen);

    std::unordered_map<std::string, NiSequencePtr> m_kSequences;
    // Embedded sequences of files before 4.1.0.3, waiting for their links.
    std::vector<NiSequence::Pending> m_kPending;
};

typedef NiPointer<NiKeyframeManager> NiKeyframeManagerPtr;
