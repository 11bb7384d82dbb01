#pragma once
// The undo system of the construction tools: the last ten building and terraforming actions,
// each one step, and the inverses of the undone ones for redo. The build system opens a step
// when an action begins and commits it when the action is done; placements, removals (as
// copies), ground heights and repainted cells are recorded into the open step. Undoing applies
// a step and keeps its inverse in the redo list; the step itself stays in the undo list, marked
// undone, until a new commit drops it.
#include "game/construction/TerraformSystemImpl.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>

class GameObject;
class UndoStep;

class UndoSystemImpl
{
public:
    static constexpr uint32_t kLimit = 10;

    UndoSystemImpl();
    virtual ~UndoSystemImpl();
    UndoSystemImpl(const UndoSystemImpl&) = delete;
    UndoSystemImpl& operator=(const UndoSystemImpl&) = delete;

    // Opens a new empty step; false when one is open.
    bool BeginStep();
    // Files the open step as the newest (dropping the undone steps and the whole redo list,
    // and the oldest step beyond ten); false without an open step and for an empty one, which
    // stays open.
    bool Commit();
    // Deletes every step of both lists and the open step.
    void Reset();
    // The placed object (undoing removes it); false while replaying or without an open step.
    bool RecordObject(const std::shared_ptr<GameObject>& object, bool booked = true);
    // A copy of the object about to be removed (undoing puts it back); false while replaying
    // or without an open step. Booked: whether the removal brought its sell value.
    bool RecordRemovedObject(const std::shared_ptr<GameObject>& object, bool booked = true);
    // Marks the open step's entries of the object as placed without a price, so that undoing
    // and redoing them books nothing.
    void SetUnbooked(uint32_t id);
    // Each cell's current height unless the step has one for it; false without an open step
    // or for an empty set.
    bool RecordHeights(const std::set<int32_t>& cells);
    // Each entry unless the step has one for that cell; false without an open step or for an
    // empty map.
    bool RecordCells(const CellValueMap& cells);
    bool Undo();
    bool Redo();

    bool HasOpenStep() const { return m_Open != nullptr; }
    bool IsReplaying() const { return m_Replaying; }
    uint32_t GetUndoCount() const { return static_cast<uint32_t>(m_UndoList.size()); }
    uint32_t GetRedoCount() const { return static_cast<uint32_t>(m_RedoList.size()); }
    uint32_t GetUndoneCount() const { return m_Undone; }
    // What the open step holds (empty without one).
    const std::map<int32_t, float>& GetRecordedHeights() const;
    const CellValueMap& GetRecordedCells() const;
    size_t GetRecordedObjectCount() const;
    int32_t m_ResetCount = 0;

private:
    // undoing: the bookings take the step's back; otherwise (redo) they repeat them.
    void ApplyObjects(const UndoStep& step, UndoStep& inverse, bool undoing);
    void ApplyHeights(const UndoStep& step, UndoStep& inverse);
    void ApplyCells(const UndoStep& step, UndoStep& inverse);

    uint32_t m_Limit = kLimit;
    uint32_t m_Undone = 0;
    std::unique_ptr<UndoStep> m_Open;
    std::deque<std::unique_ptr<UndoStep>> m_UndoList;
    std::deque<std::unique_ptr<UndoStep>> m_RedoList;
    bool m_Replaying = false;
};

TAMBER_DECLARE_SYSTEM(UNDOSYSTEM, UndoSystemImpl)
