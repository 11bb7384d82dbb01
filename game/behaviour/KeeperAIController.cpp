/*
 * Rates and performs a keeper's work on a target: filling feeders and deleting objects flagged
 * SHIT. GetObjectAction answers an animation and a score; DoWork branches on the staff member's
 * work animation, so the two meet in kFillAnimation and kCleanAnimation. For a feeder DECAY is the
 * state they share, 0 when full and 1 when empty. A feeder that hands out a device needs two
 * steps, since one DoWork call creates the device and a later one fills it.
 */
#include "game/actors/ActorServices.h"
#include "game/ai/NavigationVariables.h"
#include "game/behaviour/StaffTrades.h"
#include "game/construction/BuildTools.h"
#include "game/construction/LinkedObjects.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <string>

using navvar::GetFloat;
using navvar::SetFloat;

namespace
{
// A feeder that hands out a device (a drinking bottle, a toy) names the device's item in the
// folder "animaldevice"; the device handed out is linked to it as its ACTOR.
constexpr const char* kDeviceFolder = "animaldevice";

bool HandsOutDevice(const GameObject& feeder)
{
    return feeder.HasStringVariable(EMITTERTARGET);
}

// Places a new device of the feeder's item where the feeder stands, linked to it both ways and
// empty, so that the next working step fills it; false when the item cannot be made.
bool HandOutDevice(const GameObject& feeder)
{
    bool found = false;
    const std::string& item = feeder.FindStringVariable(EMITTERTARGET, found);
    const NiPoint3 rotation = navvar::GetVec3(feeder, ROTATION);
    const uint32_t id = BuildTools::CreateObject(
        item, kDeviceFolder, navvar::GetVec3(feeder, TRANSLATION), rotation.z, 0, true, false);
    if (id == 0)
        return false;
    BuildTools::FinishPlacement(id, false);
    const std::shared_ptr<GameObject> device = GAMEOBJECTMANAGER().FindObject(id);
    if (!device)
        return false;
    navvar::SetObjectId(*device, INTERACTORID, static_cast<int32_t>(feeder.GetId()));
    // GetObjectAction and DoWork find the device again through this link; without it each working
    // step would hand out another one.
    LinkedObjects::LinkBothById(device->GetId(), feeder.GetId());
    SetFloat(*device, DECAY, 1.0f);
    actors::SetGravityMode(*device, true);
    return true;
}
} // namespace

AnimCode KeeperAIController::GetObjectAction(const ObjectPtr&, const ObjectPtr& target, NeedCode,
                                             float& score)
{
    score = 0.0f;
    if (!target)
        return ANIM_NONE;
    GameObject& t = *target;
    if (t.GetBoolVariable(FEEDER))
    {
        if (HandsOutDevice(t))
        {
            const uint32_t device = LinkedObjects::FindFirst(target, ACTOR, 0);
            if (device == 0)
            {
                // With no device out yet the job gets the full score, whatever the feeder's own
                // DECAY or the stock.
                score = 1.0f;
                return AnimCode(kFillAnimation);
            }
            if (!GAMEOBJECTMANAGER().FindObject(device))
                return ANIM_NONE;
        }
        const float decay = GetFloat(t, DECAY);
        // Below 0.2 the score stays 0 although the fill animation is still answered: a DECAY of
        // 0.15 scores 0, one of 0.5 scores 0.5.
        if (decay >= 0.2f)
            score = decay;
        float capacity = 0.0f;
        if (const stafftrades::FeederGood* good = stafftrades::FindFeederGood(t, capacity);
            good && ECOSIM().GetStock(good->good) == 0.0)
            score = 0.0f;
        return AnimCode(kFillAnimation);
    }
    if (t.GetBoolVariable(SHIT))
    {
        score = GetFloat(t, DECAY);
        return AnimCode(kCleanAnimation);
    }
    return ANIM_NONE;
}

// True only when a device was just handed out; refilling, cleaning and any other animation answer
// false.
bool KeeperAIController::DoWork(const ObjectPtr& staff, const ObjectPtr& target)
{
    if (!staff || !target)
        return false;
    switch (static_cast<int32_t>(stafftrades::WorkAnimation(*staff)))
    {
    case kFillAnimation:
        if (HandsOutDevice(*target))
        {
            const uint32_t id = LinkedObjects::FindFirst(target, ACTOR, 0);
            if (id == 0)
                return HandOutDevice(*target);
            RefillFeeder(GAMEOBJECTMANAGER().FindObject(id));
            return false;
        }
        RefillFeeder(target);
        return false;
    case kCleanAnimation:
        BuildTools::DeleteObject(target->GetId(), false);
        return false;
    default:
        return false;
    }
}

void KeeperAIController::RefillFeeder(const ObjectPtr& feeder)
{
    if (!feeder)
        return;
    GameObject& f = *feeder;
    float capacity = 0.0f;
    const stafftrades::FeederGood* good = stafftrades::FindFeederGood(f, capacity);
    if (!good)
        return;
    const float decay = GetFloat(f, DECAY);
    const float amount = capacity * decay;
    const float taken = ECOSIM().Consume(good->good, amount);
    // Guards the division below against a capacity of zero; DECAY then stays as it is.
    if (capacity <= 0.0f)
        return;
    // In a shortage only the share received comes off: capacity 50 and DECAY 0.8 ask for 40, and
    // if 10 are taken DECAY falls to 0.8 - 10 / 50 = 0.6.
    if (taken < amount)
    {
        SetFloat(f, DECAY, decay - taken / capacity);
        stafftrades::PostNews(f, good->shortageLabel);
    }
    else
        SetFloat(f, DECAY, 0.0f);
}
