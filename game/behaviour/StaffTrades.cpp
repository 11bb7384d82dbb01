/*
 * Finds a feeder's good and a worker's animation for the staff trades and posts their news. It
 * keeps no state: everything is read from the game object passed in.
 */
#include "game/behaviour/StaffTrades.h"

#include "game/ai/NavigationVariables.h"
#include "game/ai/NeedTables.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <string>

namespace stafftrades
{
const FeederGood* FindFeederGood(const GameObject& object, float& capacity)
{
    capacity = 0.0f;
    for (const FeederGood& good : kFeederGoods)
    {
        const int32_t offer = NeedTables::GetOfferVariable(good.need);
        if (offer == NeedTables::kNoVariable)
            continue;
        // Having the variable decides, not its value: an object whose first offer is 0 still
        // matches that good, with capacity 0.
        bool found = false;
        const float value = object.FindFloatVariable(offer, found);
        if (found)
        {
            capacity = value;
            return &good;
        }
    }
    return nullptr;
}

AnimCode WorkAnimation(const GameObject& staff)
{
    return navvar::GetAnim(staff, ANIMATION);
}

void PostNews(const GameObject& object, const char16_t* label)
{
    bool found = false;
    const std::u16string& name = object.FindWStringVariable(OBJECTNAME, found);
    MESSAGESYSTEM().AddMessage(label, object.GetId(), false, name);
}
} // namespace stafftrades
