/*
 * Decides at an entrance's update whether a visitor arrives and, if so, creates and equips it. The
 * step is a chain of early returns, from the entrance's state through the campaign, the target
 * number and the fee to the creation of the object. The choice of campaign and of visitor kind is
 * derived from the game tick, not from a stored counter or a random number. Once the object
 * exists, its placement is finished, it is counted in the totals, given its variables and finally
 * charged.
 */
#include "game/ai/VisitorHomeController.h"

#include "game/ai/AILog.h"
#include "game/ai/AIMarketingSystemImpl.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/construction/BuildTools.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include "engine/main/NiPoint3.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr char16_t kSourceFile[] = u".\\Source\\VisitorHomeController";
constexpr float kHalfPi = 1.5707963267948966f;
constexpr int64_t kDaysPerMonth = 30;

// A float truncated toward zero into 0 .. 2^32 - 1 (NaN gives 0).
uint32_t TruncateToUnsigned(double value)
{
    if (!(value > 0.0))
        return 0;
    // Converting a value outside the target's range is undefined in C++, so the upper end is cut
    // off first. A double holds this limit exactly, which a float would not.
    if (value >= 4294967295.0)
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

uint32_t ULongOf(const GameObject& object, int32_t id)
{
    bool found = false;
    return object.FindULongVariable(id, found);
}

// Sets the variable, adding it under the name when the object lacks it.
void SetHomeBool(GameObject& object, int32_t id, const char* name, bool value)
{
    // The lookup goes by id and the addition by name, so callers must pass an id and a name that
    // belong to the same variable.
    if (bool* member = object.FindBoolVariable(id))
        *member = value;
    else
        object.AddBoolVariable(name, value);
}

void SetULong(GameObject& object, int32_t id, const char* name, uint32_t value)
{
    if (uint32_t* member = object.FindULongVariable(id))
        *member = value;
    else
        object.AddULongVariable(name, value);
}

void SetInt64(GameObject& object, int32_t id, const char* name, int64_t value)
{
    if (int64_t* member = object.FindInt64Variable(id))
        *member = value;
    else
        object.AddInt64Variable(name, value);
}

void SetHomeLong(GameObject& object, int32_t id, const char* name, int32_t value)
{
    if (int32_t* member = object.FindLongVariable(id))
        *member = value;
    else
        object.AddLongVariable(name, value);
}
} // namespace

bool VisitorHomeController::LoadSettings()
{
    m_VisitorBaseMoney = kDefaultBaseMoney;
    if (!ReadSetting("visitorbasemoney", m_VisitorBaseMoney))
        ai::LogConsole(kSourceFile, 40, u"VisitorHomeController: setting missing, taken as #",
                       u"visitorbasemoney = 0");
    m_VisitorAttractionScale = kDefaultAttractionScale;
    if (!ReadSetting("visitorattractionscale", m_VisitorAttractionScale))
        ai::LogConsole(kSourceFile, 44, u"VisitorHomeController: setting missing, taken as #",
                       u"visitorattractionscale = 1");
    return true;
}

// With 100 visitors, scale 1 and satisfaction 0.75 the base is 75. A campaign with range 40 and a
// duration of 2 months (60 days) has a share of 0.25 behind it after 15 days and adds 0.75 * 40 =
// 30, which makes 105.
uint32_t VisitorHomeController::ArrivalTarget(uint32_t count, float scale, float satisfaction,
                                              const GameObject& campaign, int64_t tick,
                                              int64_t ticksPerDay)
{
    uint32_t target = TruncateToUnsigned(static_cast<float>(count) * scale * satisfaction);
    const uint32_t range = ULongOf(campaign, MARKETINGRANGE);
    float share = 0.0f;
    bool found = false;
    const uint32_t months = campaign.FindULongVariable(MARKETINGDURATION, found);
    // Without a duration, or with 0, the share stays 0 and the campaign's bonus does not wear off.
    if (found && months > 0)
    {
        const int64_t created = campaign.FindInt64Variable(CREATIONTIME, found);
        const float elapsed = static_cast<float>(tick - created);
        const uint32_t days = static_cast<uint32_t>(months * static_cast<uint32_t>(kDaysPerMonth));
        const int64_t total = static_cast<int64_t>(days) * ticksPerDay;
        // A total of 0 would divide by zero; such a campaign counts as fully worn off.
        share = total > 0 ? elapsed / static_cast<float>(total) : 1.0f;
        if (!(share >= 0.0f)) // below 0 (or not a number)
            share = 0.0f;
        else if (share > 1.0f)
            share = 1.0f;
    }
    // With no visitors present the first term is 0, so this bonus alone can raise the target.
    return target + TruncateToUnsigned((1.0f - share) * static_cast<float>(range));
}

void VisitorHomeController::UpdateObject(const ObjectPtr& entrance)
{
    if (!entrance || BUILDSYSTEM().IsHeldForPlacement(entrance->GetId()))
        return;
    bool found = false;
    // An entrance that lacks the OPEN variable is treated as closed.
    if (!entrance->FindBoolVariable(OPEN, found) || !found)
        return;

    const std::vector<AIMarketingSystemImpl::CampaignPtr>& campaigns =
        AIMARKETINGSYSTEM().GetCampaigns();
    // Comes before the protest rule, so without a campaign no protester arrives either.
    if (campaigns.empty())
        return;
    const int64_t tick = AISYSTEM().GetTickCount();
    const int32_t interval = GetInterval() > 0 ? GetInterval() : 1;
    // Dividing by the interval gives a number that rises by one from one of the entrance's updates
    // to the next. With interval 4 and updates at ticks 1, 5 and 9 it is 0, 1 and 2; the bare tick
    // modulo 2 campaigns would pick the same one each time.
    const int32_t step = static_cast<int32_t>(static_cast<uint32_t>(tick)) / interval;
    // Unsigned, so that the modulo below gives a valid index even when the truncated tick is
    // negative.
    const uint32_t k = static_cast<uint32_t>(step);
    // A copy: creating the visitor may start a campaign and move the list.
    const AIMarketingSystemImpl::CampaignPtr campaign =
        campaigns[k % static_cast<uint32_t>(campaigns.size())];
    if (!campaign)
        return;

    const StatisticImpl& statistic = STATISTIC();
    const uint32_t count = statistic.GetVisitorCount();
    const uint32_t maxVisitors = static_cast<uint32_t>(statistic.GetMaxVisitors());
    uint32_t target =
        ArrivalTarget(count, m_VisitorAttractionScale, statistic.GetVisitorSatisfaction(),
                      *campaign, tick, GLOBALDATE().GetTicksPerDay());

    bool demonstrator = false;
    if (statistic.GetAnimalSatisfaction() < kProtestSatisfaction && statistic.GetAnimalCount() > 0)
    {
        // One more than are present, so a protest overrides the attraction result; the maximum
        // below still applies.
        target = count + 1;
        demonstrator = true;
    }
    if (target > maxVisitors)
        target = maxVisitors;
    // Keeps an empty zoo from staying empty: with count 0 the target 1 lets a first visitor in.
    // With anyone present it changes nothing, as the next test then returns.
    if (target == 0)
        target = 1;
    if (target <= count)
        return;

    const std::vector<std::string>& kinds =
        campaign->FindStringListVariable(MARKETINGTARGET, found);
    // Ends the step for protesters too, and keeps the modulo by the list's size below from
    // dividing by zero.
    if (kinds.empty())
        return;
    // Protesters keep these initial values and so arrive with bracket 0 and no money.
    std::string name = "demonstrator";
    uint32_t bracket = 0;
    uint64_t money = 0;
    if (!demonstrator)
    {
        name = kinds[k % static_cast<uint32_t>(kinds.size())];
        bracket = ULongOf(*campaign, MARKETINGBRACKET);
        // Widened before multiplying, so that the product is not cut to 32 bits. Bracket 3 with
        // base money 200 gives 3000, and a fee above 600 turns the visitor away.
        money = static_cast<uint64_t>(bracket) * m_VisitorBaseMoney * 5u;
        const int64_t fee = entrance->FindLongVariable(FEE, found);
        // With the default base money of 0 the limit is 0, and a fee above 0 keeps these visitors
        // out.
        if (fee > static_cast<int64_t>(money) / 5)
            return;
    }

    const NiPoint3 position = entrance->FindVec3Variable(TRANSLATION, found);
    const NiPoint3 rotation = entrance->FindVec3Variable(ROTATION, found);
    const uint32_t id =
        BuildTools::CreateObject(name, "visitor", position, rotation.z - kHalfPi, 0, false, false);
    if (id == 0)
        return;
    // A completed placement has counted the visitor in the statistics' totals already.
    const bool counted = BuildTools::FinishPlacement(id, false);
    ObjectPtr visitor;
    if (!GAMEOBJECTMANAGER().GetObjectPtr(id, visitor) || !visitor)
        return;

    const std::vector<std::string>& textures = visitor->FindStringListVariable(TEXTURELIST, found);
    if (!textures.empty())
    {
        // One more variant than there are textures, because the index runs from -1, which names no
        // list entry. With 3 textures there are 4 variants: id 8 gives -1 and id 10 gives 1. The
        // same id gives the same look.
        const uint32_t variants = static_cast<uint32_t>(textures.size()) + 1;
        SetHomeLong(*visitor, TEXTUREINDEX, "textureindex",
                    static_cast<int32_t>(id % variants) - 1);
    }
    if (!counted)
        STATISTIC().AddToTotals(visitor);
    LinkedObjects::ForEach(entrance, visitor);
    SetHomeBool(*visitor, INDOOR, "indoor", true);
    SetULong(*visitor, INTERACTORID, "interactorid", entrance->GetId());
    SetULong(*visitor, BRACKET, "bracket", bracket);
    SetInt64(*visitor, MAXMONEY, "maxmoney", static_cast<int64_t>(money));
    SetInt64(*visitor, MONEY, "money", static_cast<int64_t>(money));
    // Comes last, when MONEY already holds the starting sum; protesters enter without paying.
    if (!demonstrator)
        ECOSIM().ChargeEntranceFee(visitor, entrance);
}
