#include "game/ai/StaffEnvironmentController.h"

#include "game/ai/NeedTables.h"
#include "game/construction/LinkedObjects.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <vector>

namespace
{
// The need whose object list holds a staff member's workplaces.
constexpr int32_t kWorkNeed = 53;

bool Offers(uint32_t id, int32_t offerVariable, std::shared_ptr<GameObject>& object)
{
    return id != 0 && GAMEOBJECTMANAGER().GetObjectPtr(id, object) && object &&
           object->HasFloatVariable(offerVariable);
}
} // namespace

bool StaffEnvironmentController::LoadSettings()
{
    m_WeightCleanness = kDefaultWeightCleanness;
    ReadSetting("weightcleanness", m_WeightCleanness);
    return true;
}

void StaffEnvironmentController::UpdateObject(const ObjectPtr& member)
{
    if (!member)
        return;
    UpdateCleanness(member);
    UpdateFreeSpace(member);
    UpdateSatisfaction(member);
}

void StaffEnvironmentController::UpdateCleanness(const ObjectPtr&) const {}

void StaffEnvironmentController::UpdateFreeSpace(const ObjectPtr&) const {}

void StaffEnvironmentController::UpdateSatisfaction(const ObjectPtr&) const {}

bool StaffEnvironmentController::WorkplaceOffersNeed(const std::shared_ptr<GameObject>& member,
                                                     NeedCode need)
{
    const int32_t offer = NeedTables::GetOfferVariable(need);
    const int32_t list = NeedTables::GetObjectListVariable(kWorkNeed);
    if (!member || offer == NeedTables::kNoVariable || list == NeedTables::kNoVariable)
        return false;
    bool found = false;
    // A copy: resolving ids must not be disturbed by a list that changes meanwhile.
    const std::vector<uint32_t> workplaces = member->FindIdListVariable(list, found);
    for (const uint32_t id : workplaces)
    {
        std::shared_ptr<GameObject> workplace;
        if (Offers(id, offer, workplace))
            return true;
        if (!workplace || !workplace->HasStringVariable(EMITTERTARGET))
            continue;
        std::shared_ptr<GameObject> actor;
        if (Offers(LinkedObjects::FindFirst(workplace, ACTOR, 0), offer, actor))
            return true;
    }
    return false;
}
