#pragma once
// Pulls a fence piece, gate or jamb being placed onto a nearby fence: onto its axis, to one of
// its two ends or onto a jamb; and decides which of these objects may overlap each other at
// all. Objects are classified only by their boolean variables (GATE, FENCE, JAMB, BRIDGE,
// TUNNEL, RAIL, JAMBLESSRAIL, CATWALK, BUILDING); an object's length is its DIMENSION x.
// The result of the last snap is kept for the callers. Every operation answers false for an id
// that names no object.
#include "game/shell/Singleton.h"
#include "game/world/VariableTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class GameObject;

class FenceSnapper
{
public:
    using ObjectPtr = std::shared_ptr<GameObject>;

    static constexpr float kMinSearchSize = 85.0f;
    static constexpr float kEndSnapSquared = 90000.0f;
    static constexpr float kAxisMargin = 100.0f;

    FenceSnapper() = default;
    ~FenceSnapper() = default;
    FenceSnapper(const FenceSnapper&) = delete;
    FenceSnapper& operator=(const FenceSnapper&) = delete;

    // May object A (being placed) overlap object B.
    bool CanShareCells(uint32_t a, uint32_t b) const;
    // Snaps a placed fence, gate or jamb; count is the number of objects the search touched.
    bool FindSnapTarget(uint32_t id, int32_t& count);
    // Snaps the last point of a dragged line (the point is replaced by the snapped one).
    bool SnapDragEnd(std::vector<NiPoint3>& path, uint32_t id);
    // Puts the object on the fence's axis, turned along it.
    bool SnapAlong(uint32_t fence, uint32_t object);
    // Puts the object at the fence's front or back end, turned like the fence (back: reversed).
    bool SnapToEnd(uint32_t fence, uint32_t object, bool front);
    // False when the fence or building is linked to two or more bridges, rails or tunnels.
    bool CheckLinkedStructures(const ObjectPtr& object) const;
    bool CheckLinkedStructuresById(uint32_t id) const;
    // Application shutdown: forgets the two targets.
    void Shutdown();

    const ObjectPtr& GetSnapTarget() const { return m_SnapTarget; }
    const ObjectPtr& GetDragTarget() const { return m_DragTarget; }
    const NiPoint3& GetSnappedPosition() const { return m_SnappedPosition; }
    int32_t GetSnapEnd() const { return m_SnapEnd; }
    int32_t GetDragEnd() const { return m_DragEnd; }
    // The drag tools set the targets themselves (null clears one).
    void SetSnapTarget(const ObjectPtr& target) { m_SnapTarget = target; }
    void SetDragTarget(const ObjectPtr& target) { m_DragTarget = target; }
    // The end of the target that the next stretch continues from (1 front, 2 back, 0 none).
    void SetSnapEnd(int32_t end) { m_SnapEnd = end; }
    void SetDragEnd(int32_t end) { m_DragEnd = end; }

private:
    // The objects a search of the object's size touches at the point, in id order.
    std::vector<uint32_t> Search(const ObjectPtr& object, const NiPoint3& point) const;
    // The fence-end choice shared by fences and jambless rails: 0 skip, 1 front, 2 back; turn
    // tells whether the object is to be reversed after the snap.
    int32_t ChooseEnd(const ObjectPtr& object, const ObjectPtr& fence, bool& turn) const;

    ObjectPtr m_SnapTarget;
    ObjectPtr m_DragTarget;
    NiPoint3 m_SnappedPosition{0.0f, 0.0f, 0.0f};
    int32_t m_SnapEnd = 0;
    int32_t m_DragEnd = 0;
};

TAMBER_DECLARE_SYSTEM(FENCESNAPPER, FenceSnapper)
