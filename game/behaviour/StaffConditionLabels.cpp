// What is wrong with a staff member: its condition code, which the graphics show over it, and
// the condition labels of the panels. An injury comes first; a keeper or gardener then reports
// the goods its work runs short of, then come its unmet needs and the crowding about it. One
// with nothing short is "happy".
#include "game/behaviour/StaffAIController.h"

#include "game/ai/NavigationVariables.h"
#include "game/ai/NeedTables.h"
#include "game/ai/StaffEnvironmentController.h"
#include "game/behaviour/StaffTrades.h"
#include "game/data/Conversions.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <string>
#include <string_view>
#include <vector>

namespace
{
// Condition codes.
constexpr int32_t kShort = 2;
constexpr int32_t kOutOfStock = 3;
constexpr int32_t kInjured = 5;

constexpr NeedCode kNeedWork = NeedCode(53);
constexpr float kShortLevel = 0.5f;

// Out of stock; a stock below 0 (sandbox mode) is out of stock as well.
bool IsOutOfStock(EcoSimImpl::Good good)
{
    return ECOSIM().GetStock(good) <= 0.0;
}

// The labels of one evaluation: with maxLabels 0 the first shortcoming's code is set and the
// evaluation ends; otherwise each label is added until maxLabels are there.
class Report
{
public:
    Report(GameObject& staff, int32_t maxLabels) : m_Staff(staff), m_Max(maxLabels) {}

    // True when the evaluation ends here.
    bool Add(std::u16string_view label, int32_t code)
    {
        if (m_Max <= 0)
        {
            m_Staff.SetConditionCode(code);
            return true;
        }
        MESSAGESYSTEM().AddObjectMessage(std::u16string(label), m_Staff.GetId());
        return ++m_Count >= m_Max;
    }
    // The need's name as the label: the text is made only when it is listed.
    bool AddNeed(NeedCode need, int32_t code)
    {
        if (m_Max <= 0)
            return Add(std::u16string_view(), code);
        return Add(NarrowToWide(NeedCodes::GetName(need)), code);
    }
    int32_t Count() const { return m_Count; }

private:
    GameObject& m_Staff;
    int32_t m_Max;
    int32_t m_Count = 0;
};
} // namespace

void StaffAIController::GetStaffConditionLabels(const ObjectPtr& staff, int32_t maxLabels)
{
    if (!staff)
        return;
    GameObject& s = *staff;
    if (maxLabels > 0)
        MESSAGESYSTEM().RemoveObject(s.GetId());
    else
        s.SetConditionCode(0);
    Report report(s, maxLabels);

    // An injured staff member reports its injury and, with room for more, its crowding only.
    const bool injured = navvar::GetFloat(s, INJURY) > 0.0f;
    if (injured && report.Add(u"injury", kInjured))
        return;
    if (!injured)
    {
        if (s.GetName() == "keeper")
        {
            for (const stafftrades::FeederGood& good : stafftrades::kFeederGoods)
                if (IsOutOfStock(good.good) &&
                    StaffEnvironmentController::WorkplaceOffersNeed(staff, NeedCode(good.need)) &&
                    report.Add(good.shortageLabel, kOutOfStock))
                    return;
        }
        else if (s.GetName() == "gardener" && IsOutOfStock(EcoSimImpl::GoodWater) &&
                 report.Add(u"lowwater", kOutOfStock))
            return;

        bool found = false;
        // Read in place: nothing below changes the staff member's variables.
        const std::vector<NeedCode>& needs = s.FindNeedListVariable(NEEDLIST, found);
        for (const NeedCode need : needs)
        {
            if (need == kNeedWork || !NeedTables::IsValidNeedCode(need) ||
                !NeedTables::IsListedInPanels(need))
                continue;
            const float sat = navvar::GetFloat(s, NeedTables::GetSatisfactionVariable(need));
            if (sat < kShortLevel && report.AddNeed(need, kShort))
                return;
        }
    }

    bool hasFreeSpace = false;
    const float freeSpace = s.FindFloatVariable(SATFREESPACE, hasFreeSpace);
    if (hasFreeSpace && freeSpace < 1.0f && report.Add(u"lowfreespace", kShort))
        return;
    if (report.Count() == 0 && maxLabels > 0)
        report.Add(u"happy", 0);
}
