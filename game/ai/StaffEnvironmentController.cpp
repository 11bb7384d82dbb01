#include "game/ai/StaffEnvironmentController.h"

#include "game/ai/EnvironmentRange.h"
#include "game/ai/NavigationVariables.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/StaffTrades.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/EcoSimImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <string_view>
#include <vector>

namespace
{
// Half sides of the squares searched for dirt and for free cells.
constexpr float kDirtRange = 1000.0f;
constexpr float kFreeSpaceRange = 800.0f;
// The need whose object list holds a staff member's workplaces, and one that is no need.
constexpr int32_t kWorkNeed = 53;

// Whether the id names an existing object with the offer variable; the object, when it exists,
// is handed back either way.
bool Offers(uint32_t id, int32_t offerVariable, std::shared_ptr<GameObject>& object)
{
    return id != 0 && GAMEOBJECTMANAGER().GetObjectPtr(id, object) && object &&
           object->HasFloatVariable(offerVariable);
}

float Floor0(float v)
{
    return v < 0.0f ? 0.0f : v;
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
    // The satisfaction weighs the free space computed just before it.
    UpdateCleanness(member);
    UpdateFreeSpace(member);
    UpdateSatisfaction(member);
}

void StaffEnvironmentController::UpdateCleanness(const ObjectPtr& member) const
{
    GameObject& o = *member;
    CellRangeQuery query;
    query.wantDirt = true;
    if (!environment::QueryAround(o, kDirtRange, query))
        return;
    // Health suffers from the dirt measured, also for a member that keeps no CLEANNESS.
    const float cleanness = Floor0(1.0f - query.dirt * m_WeightCleanness);
    navvar::SetFloat(o, CLEANNESS, cleanness);
    if (cleanness < 0.5f)
        navvar::SetFloat(o, HEALTH,
                         Floor0(navvar::GetFloat(o, HEALTH) - (0.5f - cleanness) * 0.01f));
}

void StaffEnvironmentController::UpdateFreeSpace(const ObjectPtr& member) const
{
    GameObject& o = *member;
    float* sat = o.FindFloatVariable(SATFREESPACE);
    if (!sat)
        return;
    CellRangeQuery query;
    query.wantFreeShare = true;
    if (!environment::QueryAround(o, kFreeSpaceRange, query))
        return;
    *sat = 1.0f;
    const float wanted = navvar::GetFloat(o, MINFREESPACE);
    if (wanted > 0.0f && query.freeShare < wanted)
        *sat = Floor0(1.0f - (wanted - query.freeShare) / wanted);
}

void StaffEnvironmentController::UpdateSatisfaction(const ObjectPtr& member) const
{
    GameObject& o = *member;
    float s = 1.0f;
    bool found = false;
    // A copy: the list is the member's own and must not change under the walk.
    const std::vector<NeedCode> needs = o.FindNeedListVariable(NEEDLIST, found);
    for (const NeedCode code : needs)
    {
        const int32_t c = static_cast<int32_t>(code);
        if (c == 0 || c == kWorkNeed || !NeedTables::IsListedInPanels(c))
            continue;
        const float v = navvar::GetFloat(o, NeedTables::GetSatisfactionVariable(c));
        if (v < 0.5f)
            s *= v * 0.2f + 0.9f;
    }

    // A trade whose goods have run out: a keeper only for a good one of his workplaces hands
    // out (once, however many are missing), a gardener whenever there is no water.
    const EcoSimImpl& eco = ECOSIM();
    const std::string_view trade = o.GetName();
    if (trade == "keeper")
    {
        for (const stafftrades::FeederGood& good : stafftrades::kFeederGoods)
            if (eco.GetStock(good.good) == 0.0 && WorkplaceOffersNeed(member, NeedCode(good.need)))
            {
                s *= 0.5f;
                break;
            }
    }
    else if (trade == "gardener" && eco.GetWaterAccount() == 0.0)
        s *= 0.5f;

    if (o.HasFloatVariable(SATFREESPACE))
        s *= navvar::GetFloat(o, SATFREESPACE) * 0.1f + 0.9f;
    s *= 1.0f - navvar::GetFloat(o, INJURY);
    navvar::SetFloat(o, SATISFACTION, s);
}

bool StaffEnvironmentController::WorkplaceOffersNeed(const std::shared_ptr<GameObject>& member,
                                                     NeedCode need)
{
    const int32_t offer = NeedTables::GetOfferVariable(need);
    const int32_t list = NeedTables::GetObjectListVariable(kWorkNeed);
    if (!member || offer == NeedTables::kNoVariable || list == NeedTables::kNoVariable)
        return false;
    bool found = false;
    const std::vector<uint32_t>& workplaces = member->FindIdListVariable(list, found);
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
