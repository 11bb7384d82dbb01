// Why a visitor is unhappy: its condition code for the graphic system, or the labels of its
// complaints for the panels.
#include "game/behaviour/VisitorBehaviour.h"

#include "game/ai/NavigationVariables.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/WeatherTests.h"
#include "game/construction/LinkedObjects.h"
#include "game/data/Conversions.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <string>
#include <string_view>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

// Turns a visitor's state into either one condition code or a list of message labels, with the
// limit choosing which. GetVisitorConditionLabels first resets the old result, then tests injury,
// low needs, overpriced objects, surroundings and weather in that order, and sends complaints
// through Reporter. Reporter counts them and tells the caller when to stop, so with a short limit
// the earlier tests win. Injury bypasses it and ends the work at once. CollectOverpricedObjects
// supplies the ids for the price complaints, which are made in list mode only.
constexpr int32_t kConditionContent = 0;
constexpr int32_t kConditionComplaint = 2;
constexpr int32_t kConditionInjured = 5;
// Compared with a strict less-than: a satisfaction of exactly 0.5 is no complaint.
constexpr float kLowNeed = 0.5f;

ObjectPtr FindObject(uint32_t id)
{
    return id == 0 ? nullptr : GAMEOBJECTMANAGER().FindObject(id);
}

// Read in place: the walks over it change no variable of the visitor.
const std::vector<NeedCode>& NeedsOf(const GameObject& visitor)
{
    bool found = false;
    return visitor.FindNeedListVariable(NEEDLIST, found);
}

// The need's satisfaction; false when the visitor has no "sat" variable for it.
bool Satisfaction(const GameObject& visitor, NeedCode need, float& satisfaction)
{
    bool found = false;
    satisfaction = visitor.FindFloatVariable(NeedTables::GetSatisfactionVariable(need), found);
    return found;
}

// Counts the reports and says when the limit is reached.
class Reporter
{
public:
    // Holds a reference to the visitor, so a Reporter must not outlive it.
    Reporter(GameObject& visitor, int32_t limit) : m_Visitor(visitor), m_Limit(limit) {}

    bool ListMode() const { return m_Limit > 0; }
    int32_t Count() const { return m_Count; }
    // Reports the label; true when the operation ends here.
    bool Report(std::u16string_view label)
    {
        if (ListMode())
            MESSAGESYSTEM().AddObjectMessage(std::u16string(label), m_Visitor.GetId());
        else
            m_Visitor.SetConditionCode(kConditionComplaint);
        return Counted();
    }
    // The need's name as the label: the text is made only when it is listed.
    bool ReportNeed(NeedCode need)
    {
        return Report(ListMode() ? NarrowToWide(NeedCodes::GetName(need)) : std::u16string());
    }
    // Called in list mode only, as it adds a message and sets no condition code.
    bool ReportOverpriced(const std::u16string& name)
    {
        MESSAGESYSTEM().AddObjectMessageWithName(u"overpriced", m_Visitor.GetId(), name);
        return Counted();
    }

private:
    // Counts first, then compares: with limit 3 the third report answers true, with limit 0 the
    // first one does, since one complaint settles the code.
    bool Counted() { return ++m_Count >= m_Limit; }

    GameObject& m_Visitor;
    int32_t m_Limit;
    int32_t m_Count = 0;
};
} // namespace

namespace visitorai
{
void GetVisitorConditionLabels(const ObjectPtr& visitor, int32_t limit)
{
    // A negative limit leaves the old code and messages untouched.
    if (!visitor || limit < 0)
        return;
    GameObject& v = *visitor;
    Reporter reporter(v, limit);
    if (reporter.ListMode())
        MESSAGESYSTEM().RemoveObject(v.GetId());
    else
        v.SetConditionCode(kConditionContent);

    // An injured visitor gets this one label or code; not even "happy" is considered after the
    // return.
    if (navvar::GetFloat(v, INJURY) > 0.0f)
    {
        if (reporter.ListMode())
            MESSAGESYSTEM().AddObjectMessage(u"injury", v.GetId());
        else
            v.SetConditionCode(kConditionInjured);
        return;
    }

    for (const NeedCode need : NeedsOf(v))
    {
        float satisfaction = 0.0f;
        // A need without a satisfaction variable is skipped rather than taken as 0.
        if (!NeedTables::IsListedInPanels(need) || !Satisfaction(v, need, satisfaction) ||
            !(satisfaction < kLowNeed))
            continue;
        if (reporter.ReportNeed(need))
            return;
    }

    if (reporter.ListMode())
    {
        for (const uint32_t id : CollectOverpricedObjects(visitor))
        {
            ObjectPtr object = FindObject(id);
            if (!object)
                continue;
            if (object->GetBoolVariable(DOOR))
            {
                // A door stands for its building; a door without one shows its own name.
                if (ObjectPtr building = FindObject(LinkedObjects::FindFirst(object, BUILDING, 0)))
                    object = building;
            }
            bool found = false;
            if (reporter.ReportOverpriced(object->FindWStringVariable(OBJECTNAME, found)))
                return;
        }
    }

    // A rioter does not complain about surroundings or weather; with no earlier complaint it is
    // still listed as "happy".
    if (!v.GetBoolVariable(RIOTER))
    {
        // The order matters when few reports are left: with one left, and both plants and
        // cleanness below 1, only "satplants" is listed.
        const struct
        {
            int32_t variable;
            const char16_t* label;
        } kSurroundings[] = {{ANIMALWORLD, u"lowanimalworld"},
                             {SATDECORATION, u"satdecoration"},
                             {SATPLANTS, u"satplants"},
                             {CLEANNESS, u"cleanness"}};
        for (const auto& entry : kSurroundings)
        {
            if (navvar::GetFloat(v, entry.variable) < 1.0f && reporter.Report(entry.label))
                return;
        }
        // The leading :: picks the tests that take the object itself instead of the pointer
        // versions in visitorai.
        if (::IsInBadWeatherOutdoors(v) && !::HasRoofedShelterNearby(v) &&
            reporter.Report(u"badweather"))
            return;
    }

    if (reporter.ListMode() && reporter.Count() == 0)
        MESSAGESYSTEM().AddObjectMessage(u"happy", v.GetId());
}

bool HasRoofedShelterNearby(const ObjectPtr& visitor)
{
    return visitor && ::HasRoofedShelterNearby(*visitor);
}

std::vector<uint32_t> CollectOverpricedObjects(const ObjectPtr& visitor)
{
    std::vector<uint32_t> overpriced;
    if (!visitor)
        return overpriced;
    const GameObject& v = *visitor;
    for (const NeedCode need : NeedsOf(v))
    {
        float satisfaction = 0.0f;
        // Pressing here means at or below the need's own threshold, not the fixed 0.5 used for the
        // labels.
        if (need == NEED_NONE || !NeedTables::IsListedInPanels(need) ||
            !NeedCodes::HasObjectList(need) || !Satisfaction(v, need, satisfaction) ||
            satisfaction > NeedTables::GetSatisfactionThreshold(need))
            continue;
        bool found = false;
        const std::vector<uint32_t>& list =
            v.FindIdListVariable(NeedTables::GetObjectListVariable(need), found);
        if (list.empty())
            continue;
        // Only the first object of the need's list is checked. Two needs with the same first
        // object yield its id twice.
        const ObjectPtr object = FindObject(list.front());
        if (object && ECOSIM().IsOverpriced(visitor, object))
            overpriced.push_back(object->GetId());
    }
    return overpriced;
}
} // namespace visitorai
