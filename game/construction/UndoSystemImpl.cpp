/*
 * Records construction actions as steps and replays them backwards or forwards. BeginStep opens a
 * step, the Record calls fill it, and Commit files it at the back of the undo list. Undo applies
 * the newest step not yet undone and pushes what it overwrote onto the redo list; Redo applies
 * that inverse and makes the step current again. Both go through the same three Apply methods,
 * which restore objects, heights and surface cells in that order. The undone count and the redo
 * list's length stay equal throughout.
 */
#include "game/construction/UndoSystemImpl.h"

#include "game/ai/AISystemImpl.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/construction/LinkedObjects.h"
#include "game/construction/UndoStep.h"
#include "game/economy/EcoSimImpl.h"
#include "game/graphics/CursorSystemImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <vector>

TAMBER_DEFINE_SYSTEM(UNDOSYSTEM, UndoSystemImpl)

namespace
{
// Books the object's price again for an undone or redone action: jambs book nothing, fences,
// bridges and catwalks are priced per 100 units of length. Undoing takes a booking back (a
// purchase returns the PRICE, a sale costs the sell value it brought); redoing repeats the
// original booking (the PRICE for a purchase, the sell value for a sale), so that undoing and
// redoing an action again and again leaves the balance where the action left it.
void BookUndoPrice(const std::shared_ptr<GameObject>& object, bool charge, bool undoing)
{
    if (object->GetBoolVariable(JAMB))
        return;
    float weight = 1.0f;
    if (object->GetBoolVariable(FENCE) || object->GetBoolVariable(BRIDGE) ||
        object->GetBoolVariable(CATWALK))
    {
        bool found = false;
        // The x dimension counts as half the length: x = 150 gives 150 * 2 * 0.01 = 3 price units.
        weight = object->FindVec3Variable(DIMENSION, found).x * 2.0f * 0.01f;
    }
    ECOSIM().BookObject(object, weight, charge, undoing);
}

// Sets the flag for the whole of a scope.
class ReplayGuard
{
public:
    // While the flag is set, RecordObject and RecordRemovedObject refuse, so placements and
    // removals made by a replay do not end up in an open step. The destructor clears the flag
    // rather than restoring its former value, so guards must not be nested.
    explicit ReplayGuard(bool& flag) : m_Flag(flag) { m_Flag = true; }
    ~ReplayGuard() { m_Flag = false; }
    ReplayGuard(const ReplayGuard&) = delete;
    ReplayGuard& operator=(const ReplayGuard&) = delete;

private:
    bool& m_Flag;
};
} // namespace

// Defined here because the header only forward-declares UndoStep, and destroying the unique_ptr
// members needs the complete type.
UndoSystemImpl::UndoSystemImpl() = default;
UndoSystemImpl::~UndoSystemImpl() = default;

bool UndoSystemImpl::BeginStep()
{
    if (m_Open)
        return false;
    m_Open = std::make_unique<UndoStep>();
    return true;
}

bool UndoSystemImpl::Commit()
{
    if (!m_Open || m_Open->IsEmpty())
        return false;
    // Undone steps are the last m_Undone entries, so they come off the back. With five steps of
    // which two are undone, a commit drops those two and leaves four, the new one included.
    for (; m_Undone > 0 && !m_UndoList.empty(); --m_Undone)
        m_UndoList.pop_back();
    m_Undone = 0;
    // The move leaves m_Open null, which lets the next BeginStep succeed.
    m_UndoList.push_back(std::move(m_Open));
    if (m_UndoList.size() > m_Limit)
        m_UndoList.pop_front();
    m_RedoList.clear();
    return true;
}

void UndoSystemImpl::Reset()
{
    ++m_ResetCount;
    m_UndoList.clear();
    m_RedoList.clear();
    m_Open.reset();
    m_Undone = 0;
}

bool UndoSystemImpl::RecordObject(const std::shared_ptr<GameObject>& object, bool booked)
{
    if (m_Replaying || !m_Open || !object)
        return false;
    m_Open->m_Objects.push_back({object, false, booked});
    return true;
}

bool UndoSystemImpl::RecordRemovedObject(const std::shared_ptr<GameObject>& object, bool booked)
{
    if (m_Replaying || !m_Open || !object)
        return false;
    m_Open->m_Objects.push_back({std::make_shared<GameObject>(*object), true, booked});
    return true;
}

void UndoSystemImpl::SetUnbooked(uint32_t id)
{
    if (!m_Open)
        return;
    // An object may have more than one entry in the step, so the search does not stop at the first
    // match.
    for (UndoStep::ObjectEntry& entry : m_Open->m_Objects)
        if (entry.object && entry.object->GetId() == id)
            entry.booked = false;
}

bool UndoSystemImpl::RecordHeights(const std::set<int32_t>& cells)
{
    if (!m_Open || cells.empty())
        return false;
    const std::vector<float>& heights = WORLD().m_GroundGrid.GetHeights();
    // emplace ignores a cell that already has a value. A cell raised from 0.10 to 0.12 and then to
    // 0.15 within one step therefore returns to 0.10. Indices outside the grid are skipped.
    for (int32_t cell : cells)
        if (cell >= 0 && static_cast<size_t>(cell) < heights.size())
            m_Open->m_Heights.emplace(cell, heights[static_cast<size_t>(cell)]);
    return true;
}

bool UndoSystemImpl::RecordCells(const CellValueMap& cells)
{
    if (!m_Open || cells.empty())
        return false;
    for (const auto& entry : cells)
        m_Open->m_Cells.emplace(entry);
    return true;
}

const std::map<int32_t, float>& UndoSystemImpl::GetRecordedHeights() const
{
    // A static map, so the returned reference stays valid when no step is open.
    static const std::map<int32_t, float> none;
    return m_Open ? m_Open->m_Heights : none;
}

const CellValueMap& UndoSystemImpl::GetRecordedCells() const
{
    static const CellValueMap none;
    return m_Open ? m_Open->m_Cells : none;
}

size_t UndoSystemImpl::GetRecordedObjectCount() const
{
    return m_Open ? m_Open->m_Objects.size() : 0;
}

bool UndoSystemImpl::Undo()
{
    if (m_UndoList.empty() || m_Undone >= m_UndoList.size())
        return false;
    CursorSystemImpl& cursor = CURSORSYSTEM();
    cursor.SetCursor(CursorSystemImpl::CURSOR_WAIT, 0);
    // Counts back from the newest step: with four steps and one undone, this is index 2.
    const UndoStep& step = *m_UndoList[m_UndoList.size() - 1 - m_Undone];
    auto inverse = std::make_unique<UndoStep>();
    ApplyObjects(step, *inverse, true);
    if (!step.m_Heights.empty())
        ApplyHeights(step, *inverse);
    if (!step.m_Cells.empty())
        ApplyCells(step, *inverse);
    // Pushed even when nothing could be applied, because Redo relies on one inverse for each
    // undone step. The newest undone step is at the back, where Redo takes it first.
    m_RedoList.push_back(std::move(inverse));
    ++m_Undone;
    cursor.SetCursor(CursorSystemImpl::CURSOR_ARROW, 0);
    return true;
}

bool UndoSystemImpl::Redo()
{
    if (m_RedoList.empty())
        return false;
    CursorSystemImpl& cursor = CURSORSYSTEM();
    cursor.SetCursor(CursorSystemImpl::CURSOR_WAIT, 0);
    std::unique_ptr<UndoStep> step = std::move(m_RedoList.back());
    m_RedoList.pop_back();
    // The inverse of a redo is not kept: the undo list still holds the step being redone.
    UndoStep inverse;
    ApplyObjects(*step, inverse, false);
    if (!step->m_Heights.empty())
        ApplyHeights(*step, inverse);
    if (!step->m_Cells.empty())
        ApplyCells(*step, inverse);
    // The step in the undo list still holds the state from before the action, so lowering the
    // count is enough for the next Undo to use it again.
    if (m_Undone > 0)
        --m_Undone;
    cursor.SetCursor(CursorSystemImpl::CURSOR_ARROW, 0);
    return true;
}

// Works in two passes. The first puts removed objects back and copies those about to go; the
// second restores links and performs the removals. Taking all copies before any removal keeps them
// unaffected by the other removals of the step. Both passes run from the last entry to the first,
// and the inverse is filled in that reversed order, so replaying it backwards follows the original
// order again.
void UndoSystemImpl::ApplyObjects(const UndoStep& step, UndoStep& inverse, bool undoing)
{
    ReplayGuard guard(m_Replaying);
    GameObjectManager& manager = GAMEOBJECTMANAGER();
    BuildSystemImpl& build = BUILDSYSTEM();
    const auto& entries = step.m_Objects;
    // What the second pass removes: the objects as the manager holds them now.
    std::vector<std::shared_ptr<GameObject>> current(entries.size());
    for (size_t i = entries.size(); i-- > 0;)
    {
        const UndoStep::ObjectEntry& entry = entries[i];
        const std::shared_ptr<GameObject>& object = entry.object;
        if (!entry.reinsert)
        {
            // An object that is gone already (removed by a later action that was not undone)
            // is neither copied nor refunded.
            if (manager.GetObjectById(object->GetId(), current[i]))
                inverse.m_Objects.push_back(
                    {std::make_shared<GameObject>(*current[i]), true, entry.booked});
            continue;
        }
        // The copy goes back under its own id; an id taken meanwhile leaves it out.
        if (manager.ObjectExists(object->GetId()) || !manager.AddObject(object))
            continue;
        // The inverse shares the reinserted object instead of copying it; replaying the inverse
        // looks the live object up by id and removes it.
        inverse.m_Objects.push_back({object, false, entry.booked});
        COLLISIONSYSTEM().AddGameObject(object);
        AISYSTEM().AttachControllers(object);
        GRAPHICSYSTEM().AddObject(object);
        AUDIOSYSTEM().LoadObjectSounds(object);
        build.FinishPlacement(object->GetId(), true);
        if (entry.booked)
            BookUndoPrice(object, true, undoing);
    }
    for (size_t i = entries.size(); i-- > 0;)
    {
        const UndoStep::ObjectEntry& entry = entries[i];
        if (entry.reinsert)
        {
            // Links wait for the second pass because a linked partner may itself be a copy that
            // the first pass has just put back.
            bool found = false;
            const std::vector<uint32_t> links =
                entry.object->FindIdListVariable(LINKEDOBJECTS, found);
            if (manager.ObjectExists(entry.object->GetId()))
                for (uint32_t id : links)
                    LinkedObjects::LinkBothById(entry.object->GetId(), id);
            continue;
        }
        const std::shared_ptr<GameObject>& object = current[i];
        // A null slot is an object the first pass found gone. The second test covers one that has
        // disappeared since, for instance through an earlier removal in this loop.
        if (!object || !manager.ObjectExists(object->GetId()))
            continue;
        // The totals are updated while the manager still holds the object. The pointer in current
        // keeps it alive after the removal, so its price can still be booked.
        build.UpdateStatisticTotals(object, false);
        build.RemoveObject(object->GetId(), false);
        if (entry.booked)
            BookUndoPrice(object, false, undoing);
    }
}

void UndoSystemImpl::ApplyHeights(const UndoStep& step, UndoStep& inverse)
{
    World& world = WORLD();
    std::vector<float>& heights = world.m_GroundGrid.GetHeights();
    std::set<int32_t> changed;
    std::vector<int32_t> neighbours;
    for (const auto& [cell, height] : step.m_Heights)
    {
        if (cell < 0 || static_cast<size_t>(cell) >= heights.size())
            continue;
        // The present height must be saved before the next line overwrites it.
        inverse.m_Heights.emplace(cell, heights[static_cast<size_t>(cell)]);
        heights[static_cast<size_t>(cell)] = height;
        changed.insert(cell);
        // Neighbours are announced along with the cell although their own heights stay as they
        // are; the set merges cells reached more than once.
        world.GetGrid().GetNeighbourIndices(cell, neighbours);
        changed.insert(neighbours.begin(), neighbours.end());
    }
    if (!changed.empty())
        world.NotifyCellChanged(1, changed);
}

// Restores surface and snow and reverses each cell's booking. Undoing a cell painted from surface
// 5 to 7 for 20 brings back 5 and refunds 20; the inverse holds 7, the snow value and 20 with
// charged false, so redoing it books the 20 as a charge.
void UndoSystemImpl::ApplyCells(const UndoStep& step, UndoStep& inverse)
{
    World& world = WORLD();
    std::vector<GroundCell>& records = world.m_GroundGrid.GetCells();
    BuildSystemImpl& build = BUILDSYSTEM();
    std::set<int32_t> changed;
    std::vector<int32_t> neighbours;
    for (const auto& [cell, entry] : step.m_Cells)
    {
        // Only a charge needs the money: a refund is always possible, so a player short of
        // money can still take back a purchase.
        if (!entry.charged && !build.CanAfford(entry.price))
            break;
        if (cell < 0 || static_cast<size_t>(cell) >= records.size())
            continue;
        GroundCell& record = records[static_cast<size_t>(cell)];
        // Reads the record before it is overwritten below. layer[0] is where the snow value is
        // kept.
        inverse.m_Cells.emplace(
            cell, CellValueEntry{record.surface, record.layer[0], entry.price, false});
        build.BookAmount(entry.price, !entry.charged, true);
        record.surface = entry.surface;
        record.layer[0] = entry.snow;
        changed.insert(cell);
        world.GetGrid().GetNeighbourIndices(cell, neighbours);
        changed.insert(neighbours.begin(), neighbours.end());
    }
    world.NotifyCellChanged(4, changed);
    world.NotifyCellChanged(0, changed);
}
