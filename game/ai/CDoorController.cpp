#include "game/ai/CDoorController.h"

#include "game/ai/AISystemImpl.h"
#include "game/construction/GroundArea.h"
#include "game/construction/LinkedObjects.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <string>
#include <vector>

namespace
{
// Whether the object animates under this controller: not playing by itself and with a MAXTIME.
bool IsDriven(const GameObject& object)
{
    return !object.GetBoolVariable(PLAY) && object.HasFloatVariable(MAXTIME);
}

// Moves TIME one step toward MAXTIME (opening) or toward 0. TIME is written only where the
// object has it.
void StepTime(GameObject& object, bool opening, float step)
{
    float* time = object.FindFloatVariable(TIME);
    if (!time)
        return;
    bool found = false;
    const float maxTime = object.FindFloatVariable(MAXTIME, found);
    if (opening)
    {
        const float next = *time + step;
        *time = next < maxTime ? next : maxTime;
    }
    else
    {
        const float next = *time - step;
        *time = next > 0.0f ? next : 0.0f;
    }
}

// Whether an object listed in the cells has one of the named boolean variables set. The
// occupants are only read (nothing here can destroy an object), so they are looked at without
// taking a reference to them.
bool AnyoneToOpenFor(const std::vector<int32_t>& cells, const std::vector<std::string>& names)
{
    const CCellPartitionSystemImpl& partition = CELLPARTITIONSYSTEM();
    const GameObjectManager& objects = GAMEOBJECTMANAGER();
    for (int32_t cell : cells)
    {
        const CCellPartitionSystemImpl::PartitionCell* record = partition.GetCell(cell);
        if (!record)
            continue;
        for (uint32_t id : record->occupants)
        {
            const GameObject* object = objects.PeekObject(id);
            if (!object)
                continue;
            for (const std::string& name : names)
                if (object->GetBoolVariableByName(name))
                    return true;
        }
    }
    return false;
}
} // namespace

void CDoorController::UpdateObject(const ObjectPtr& door)
{
    if (!door->GetBoolVariable(GRAPHIC))
        return;
    const bool doorDriven = IsDriven(*door);
    // The building is only read and its TIME written below: nothing of this update can destroy
    // it, so it is looked at without taking a reference to it.
    GameObject* building = nullptr;
    if (const uint32_t id = LinkedObjects::FindFirst(door, BUILDING, 0))
        building = GAMEOBJECTMANAGER().PeekObject(id);
    const bool buildingDriven = building && IsDriven(*building);
    if (!doorDriven && !buildingDriven)
        return;

    bool opening = false;
    if (!door->HasLongVariable(MAINTENANCE) || door->GetBoolVariable(OPEN))
    {
        bool found = false;
        const std::vector<std::string>& names =
            door->FindStringListVariableByName("openfor", found);
        if (!found || names.empty())
            return;
        const NiPoint3 centre = door->FindVec3Variable(TRANSLATION, found);
        const NiPoint3 size = door->FindVec3Variable(DIMENSION, found);
        m_Cells.clear();
        if (!GroundArea::CollectCellsInRect(m_Cells, centre.x, centre.y, size.x + 50.0f,
                                            size.y + 100.0f))
            return;
        opening = AnyoneToOpenFor(m_Cells, names);
    }

    const float step = AISYSTEM().GetSecondsPerTick() * static_cast<float>(GetInterval());
    if (doorDriven)
        StepTime(*door, opening, step);
    if (buildingDriven)
        StepTime(*building, opening, step);
}
