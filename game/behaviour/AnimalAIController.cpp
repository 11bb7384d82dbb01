/*
 * Drives an animal by ticks through a state machine. GlobalTick takes the urgent cases in order of
 * priority and can pull the animal out of an unprotected state, while StateTick runs the handler
 * of the current state. From roaming or from inside a building an action is chosen and a walk
 * ordered; the walking states follow navigation until arrival and hand over to needs, rides,
 * stairs or doors, which lead back to roaming or indoors. Handlers share the animal's variables:
 * INTERACTORID names the object in use, TARGETANIM the animation wanted on arrival, and INDOOR
 * decides where a finished action returns to.
 */
#include "game/behaviour/AnimalAIController.h"

#include "game/ai/AnimalAgeController.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/InteractionPlacement.h"
#include "game/ai/MoveBlending.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NavigationVariables.h"
#include "game/ai/NeedTables.h"
#include "game/ai/SyncAnimController.h"
#include "game/behaviour/ActorWalk.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/IntersectLineSurface.h"
#include "game/world/ParameterKeys.h"

using namespace navvar;
using actorwalk::CheckWalk;
using actorwalk::CollisionQueryScope;
using actorwalk::Progress;

namespace
{
using ObjectPtr = AIController::ObjectPtr;

constexpr int32_t kStand = 110;
constexpr int32_t kFight = 117;
constexpr int32_t kHurt = 118;
constexpr int32_t kIdle = 130;
constexpr int32_t kOpenDoor = 167;
constexpr int32_t kStairUp = 165;
constexpr int32_t kStairDown = 166;
constexpr int32_t kStationArrive = 198;
constexpr int32_t kStationLeave = 199;
constexpr int32_t kRest = 202;
constexpr int32_t kCopulate = 218;
constexpr int32_t kCopulateFemale = 223;
constexpr int32_t kFightBack = 228;
constexpr int32_t kRestInWater = 229;
constexpr int32_t kRiding = 410;

constexpr int32_t kNeedRun = 1;
constexpr int32_t kNeedFly = 3;
constexpr int32_t kNeedClimb = 5;
constexpr int32_t kNeedSwim = 6;
constexpr int32_t kNeedDive = 7;
constexpr int32_t kNeedPerform = 9;
constexpr int32_t kNeedRest = 10;
constexpr int32_t kNeedCopulate = 34;
// Both ends belong to the range. PerformNeedTick ends these needs early when the food has fully
// decayed.
constexpr int32_t kFirstNutritionNeed = 16;
constexpr int32_t kLastNutritionNeed = 32;

// An interactor with this id stands for a piece of lawn; its CELL variable leads to the ground
// object that holds the offer and the decay.
constexpr int32_t kLawnCellObjectId = -7;
constexpr float kHalfPi = 1.5707964f;
// From this weather value on, an animal inside stays under a building with ROOFING.
constexpr float kBadWeather = 0.8f;

// The satisfaction of the need; false (and 0) when the animal has no such variable.
bool FindSat(const GameObject& animal, int32_t need, float& value)
{
    bool found = false;
    value = 0.0f;
    const int32_t id = NeedTables::GetSatisfactionVariable(need);
    if (id == NeedTables::kNoVariable)
        return false;
    value = animal.FindFloatVariable(id, found);
    return found;
}

// A missing variable reads as 0, the same as a wholly unsatisfied need. Where the two must differ,
// callers ask HasSat or IsPressingIfPresent.
float Sat(const GameObject& animal, int32_t need)
{
    float value = 0.0f;
    FindSat(animal, need, value);
    return value;
}

bool HasSat(const GameObject& animal, int32_t need)
{
    float value = 0.0f;
    return FindSat(animal, need, value);
}

// Whether the need's satisfaction exists and is at or below its threshold.
bool IsPressingIfPresent(const GameObject& animal, int32_t need)
{
    float value = 0.0f;
    return FindSat(animal, need, value) && value <= NeedTables::GetSatisfactionThreshold(need);
}

// Ids of 0 and below give null without a lookup, so an unset INTERACTORID and the negative lawn id
// both come back as no object.
ObjectPtr ObjectOf(int32_t id)
{
    ObjectPtr object;
    if (id > 0 && GAMEOBJECTMANAGER().GetObjectPtr(static_cast<uint32_t>(id), object))
        return object;
    return nullptr;
}

void SetModes(const ObjectPtr& animal, bool run, bool dive, bool fly)
{
    SetRunMode(animal, run);
    SetDiveMode(animal, dive);
    SetFlyMode(animal, fly);
}

void SetModes(const ObjectPtr& animal, bool run, bool dive, bool fly, bool avoid)
{
    SetModes(animal, run, dive, fly);
    SetAvoidMode(animal, avoid);
}

void ClearModes(const ObjectPtr& animal)
{
    SetModes(animal, false, false, false);
}

void ToOutdoorsOrInside(GameObject& animal)
{
    ChangeAIState(animal, GetBool(animal, INDOOR) ? AnimalState::Inside : AnimalState::Roam);
}

int32_t LyingAnimation(const GameObject& animal)
{
    return GetBool(animal, WATERNAVIGATOR) ? kRestInWater : kRest;
}

// The need an animation serves at its interactor: a show at a feat is a performance.
int32_t ServedNeed(int32_t animation, const ObjectPtr& interactor)
{
    // Away from a FEAT, a show animation serves whatever the table gives for it.
    if (AnimCodes::IsShowAnim(animation) && interactor && GetBool(*interactor, FEAT))
        return kNeedPerform;
    return NeedTables::GetAnimationNeed(animation);
}

// The stairs: true once the animal stands at the end of the flight.
bool CheckStairs(const ObjectPtr& animal)
{
    // A lost interactor sends the animal back to Roam from in here, so on false the caller must
    // not change the state again.
    if (!IsInteractorInPlace(animal))
    {
        StopMoving(animal);
        ChangeAIState(*animal, AnimalState::Roam);
        return false;
    }
    return HasArrived(animal) && !IsInMotion(animal);
}

// Where and facing which way an animal uses what a building offers inside.
void IndoorSpot(const GameObject& animal, const GameObject& building, cPosition& position,
                float& heading)
{
    position = GetPos(GetBool(building, INTERACTINDOORCENTER) ? building : animal, POSITION);
    // The first flag set wins, in the order reverse, left, right. With a building turned by 0,
    // left gives about 4.71, right about 1.57 and no flag 0; reverse gives -1 whatever the turn.
    const float turn = GetVec3(building, ROTATION).z;
    if (GetBool(building, INTERACTINDOORREVERSE))
        heading = -1.0f;
    else if (GetBool(building, INTERACTINDOORLEFT))
        heading = turn + 3.0f * kHalfPi;
    else if (GetBool(building, INTERACTINDOORRIGHT))
        heading = turn + kHalfPi;
    else
        heading = turn;
}
} // namespace

bool AnimalAIController::GoToObject(const ObjectPtr& animal, const ObjectPtr& object,
                                    AnimCode animation)
{
    bool moving = false;
    bool door = false;
    return GoToObject(animal, object, animation, moving, door);
}

bool AnimalAIController::ProcessState(const ObjectPtr& animal, StateEvent event, AIMessage* message,
                                      int32_t state)
{
    if (state == AnimalState::Global)
    {
        if (event == StateEvent::Message)
            return message && message->code == 3;
        if (event == StateEvent::Tick)
            return GlobalTick(animal);
        return false;
    }
    // 12 and 13 lie inside the range but have no handler here, so they are reported as not
    // handled.
    if (state < AnimalState::Start || state > AnimalState::Held || state == 12 || state == 13)
        return false;
    if (event != StateEvent::Tick)
        return false;
    StateTick(animal, state);
    return true;
}

bool AnimalAIController::GlobalTick(const ObjectPtr& animal)
{
    GameObject& a = *animal;
    GetAnimalConditionLabels(animal, 0);
    CollisionQueryScope bounds(a);
    const int32_t state = GetAIState(a);
    // Hatching animals, those in protected states and those without gravity are passed over, so
    // none of the branches below can interrupt them.
    if (AnimalAgeController::IsWithinHatchDuration(animal) || AIStates::IsProtected(state) ||
        !GetGravityMode(animal))
        return true;

    // The first branch that applies wins, so death comes before injury, and injury before flight,
    // birth, shelter, water, rest and dung. A dying animal is not also reported as injured.
    if (CheckDeath(animal))
    {
        SetModes(animal, false, false, false, false);
        ChangeAIState(a, AnimalState::Dead);
    }
    else if (GetFloat(a, INJURY) > 0.5f)
    {
        if (!GetBool(a, ENVIRONMENTANIMAL))
        {
            bool found = false;
            const std::u16string& name = a.FindWStringVariable(OBJECTNAME, found);
            MESSAGESYSTEM().AddMessage(u"injured", a.GetId(), false, name);
        }
        StopAt(animal, LyingAnimation(a), nullptr, 0);
        SetModes(animal, false, false, false, false);
        ChangeAIState(a, AnimalState::Injured);
    }
    else if (TryFlee(animal))
    {
        // A fleeing animal runs, and also flies if it has a satisfaction variable for flying at
        // all, whatever its value.
        SetModes(animal, true, false, HasSat(a, kNeedFly), false);
        ChangeAIState(a, AnimalState::WalkToTarget);
    }
    // A pregnancy whose time is up; an animal that carries none never gives birth (one without
    // a gestation length would otherwise count as due on every tick).
    else if (AnimalAgeController::IsGestating(animal) &&
             AnimalAgeController::GetGestationDaysLeft(animal) == 0 && !GetBool(a, INDOOR))
    {
        // Birth itself is left to the GiveBirth state; here the animal lies down.
        StopAt(animal, LyingAnimation(a), nullptr, 0);
        SetModes(animal, false, false, false, false);
        ChangeAIState(a, AnimalState::GiveBirth);
    }
    else if (TrySeekShelter(animal))
    {
        SetModes(animal, true, false, false, false);
        ChangeAIState(a, AnimalState::WalkToDoor);
    }
    else if (TryWaterEscape(animal) || TryRest(animal))
    {
        // TryRest is asked only when TryWaterEscape declines. WalkToTarget expects a walk already
        // ordered: without a valid task it drops back to Roam.
        SetModes(animal, false, false, false, false);
        ChangeAIState(a, AnimalState::WalkToTarget);
    }
    else if (TryDropDung(animal))
    {
        SetModes(animal, false, false, false, false);
        ChangeAIState(a, AnimalState::PerformNeed);
    }
    return true;
}

void AnimalAIController::StateTick(const ObjectPtr& animal, int32_t state)
{
    GameObject& a = *animal;
    switch (state)
    {
    case AnimalState::Start:
        SetWaterMode(animal, GetBool(a, WATERNAVIGATOR));
        SetSmoothMode(animal, true);
        ToOutdoorsOrInside(a);
        break;
    case AnimalState::Roam:
        RoamTick(animal);
        break;
    case AnimalState::Inside:
        InsideTick(animal);
        break;
    case AnimalState::Upstairs:
    {
        // No step down is forced: while ClimbDown fails the animal stays upstairs and tries again
        // on the next tick.
        CollisionQueryScope bounds(a);
        const ObjectPtr building = ObjectOf(GetObjectId(a, INTERACTORID));
        if (building && ClimbDown(animal, building))
            ChangeAIState(a, AnimalState::ClimbDown);
        break;
    }
    case AnimalState::WalkToTarget:
        WalkToTargetTick(animal);
        break;
    case AnimalState::FollowTarget:
        FollowTargetTick(animal);
        break;
    case AnimalState::FreeMove:
        // A move to the place where the animal stands has no path to walk: it has arrived, and
        // the walk's arrival plays the target animation there (a fence fought again and again).
        if (GameObjectHasPath(animal) || IsAtTarget(animal))
            ChangeAIState(a, AnimalState::WalkToTarget);
        else
        {
            StopMoving(animal);
            ChangeAIState(a, AnimalState::Roam);
        }
        break;
    case AnimalState::WalkToDoor:
        WalkToDoorTick(animal);
        break;
    case AnimalState::PassDoor:
        PassDoorTick(animal);
        break;
    case AnimalState::ClimbUp:
        if (CheckStairs(animal))
            ChangeAIState(a, AnimalState::Upstairs);
        break;
    case AnimalState::ClimbDown:
        if (CheckStairs(animal))
            ChangeAIState(a, AnimalState::Inside);
        break;
    case AnimalState::WalkToMount:
        WalkToMountTick(animal);
        break;
    case AnimalState::PerformNeed:
        PerformNeedTick(animal);
        break;
    case AnimalState::Interact:
        if (GetObjectId(a, INTERACTORID) == 0 || !IsInteractorInPlace(animal))
        {
            StopMoving(animal);
            ChangeAIState(a, AnimalState::Roam);
        }
        break;
    // Injury starts above 0.5 in GlobalTick but ends only at 0, so an animal healed to 0.3 stays
    // down and does not flip between the states.
    case AnimalState::Injured:
        if (CheckDeath(animal))
        {
            SetModes(animal, false, false, false, false);
            ChangeAIState(a, AnimalState::Dead);
        }
        else if (GetFloat(a, INJURY) <= 0.0f)
        {
            StopAt(animal, kStand, nullptr, 0);
            ChangeAIState(a, AnimalState::Roam);
        }
        break;
    case AnimalState::Dead:
        actorwalk::Decay(animal, GetInterval(), actorwalk::WithoutDecay::Stay);
        break;
    case AnimalState::GiveBirth:
        GiveBirth(animal);
        // Without this the pregnancy would still count as due, and GlobalTick would send the
        // animal to give birth again.
        AnimalAgeController::EndGestation(animal);
        StopMoving(animal);
        ChangeAIState(a, AnimalState::Roam);
        break;
    case AnimalState::Mounted:
        MountedTick(animal);
        break;
    case AnimalState::Dismount:
        if (!IsInMotion(animal))
        {
            // A mount that is itself indoors puts the rider inside: the rider takes over the
            // mount's interactor as its building, because InsideTick looks the building up by
            // INTERACTORID.
            const ObjectPtr mount = GetInteractor(animal);
            if (mount && GetBool(*mount, INDOOR))
            {
                SetObjectId(a, INTERACTORID, GetObjectId(*mount, INTERACTORID));
                ChangeAIState(a, AnimalState::Inside);
            }
            else
            {
                SetBool(a, INDOOR, false);
                ChangeAIState(a, AnimalState::Roam);
            }
        }
        break;
    default: // Held: the holder lets the animal go
        break;
    }
}

void AnimalAIController::RoamTick(const ObjectPtr& animal)
{
    GameObject& a = *animal;
    CollisionQueryScope bounds(a);
    if (!GetGravityMode(animal))
        return;
    // A walk already under way is carried on instead of being overwritten by a new choice.
    if (IsNavigating(animal))
    {
        ChangeAIState(a, AnimalState::WalkToTarget);
        return;
    }
    if (AnimalAgeController::IsWithinHatchDuration(animal))
        return;
    const int32_t animation = GetAnim(a, ANIMATION);
    // Any other animation is left to finish before a new action is chosen.
    if (animation != kStand && animation != kIdle && animation != kHurt)
        return;

    NeedCode need = NEED_NONE;
    bool moving = false;
    bool door = false;
    if (ChooseNeedAction(animal, need, moving, door))
    {
        float run1 = 0.0f;
        // The animal hurries after a moving target, when the need is at 0.5 or lower, or when
        // running itself is pressing. At 0.6 with a fixed target and no pressing urge to run, it
        // walks.
        const bool run =
            moving || Sat(a, need) <= 0.5f ||
            (FindSat(a, kNeedRun, run1) && run1 <= NeedTables::GetSatisfactionThreshold(kNeedRun));
        const bool dive = IsPressingIfPresent(a, kNeedDive);
        // Needs the flying variable, and swimming rules flight out. Otherwise running is enough to
        // take off, even when the urge to fly is satisfied.
        const bool fly =
            HasSat(a, kNeedFly) && need != kNeedSwim &&
            (run || Sat(a, kNeedFly) <= NeedTables::GetSatisfactionThreshold(kNeedFly));
        SetModes(animal, run, dive, fly, false);
        const ObjectPtr interactor = GetInteractor(animal);
        // The order decides: a mount or a moving target behind a door still begins with
        // WalkToDoor.
        if (door)
            ChangeAIState(a, AnimalState::WalkToDoor);
        else if (interactor && GetBool(*interactor, MOUNTABLE))
            ChangeAIState(a, AnimalState::WalkToMount);
        else if (moving)
            ChangeAIState(a, AnimalState::FollowTarget);
        else
            ChangeAIState(a, AnimalState::WalkToTarget);
        return;
    }
    if (ChooseFreeMove(animal))
    {
        SetAvoidMode(animal, false);
        SetModes(animal, false, false, false);
        if (IsPressingIfPresent(a, kNeedRun))
            SetRunMode(animal, true);
        if (IsPressingIfPresent(a, kNeedDive))
            SetDiveMode(animal, true);
        if (IsPressingIfPresent(a, kNeedFly))
            SetFlyMode(animal, true);
        ChangeAIState(a, AnimalState::FreeMove);
    }
}

void AnimalAIController::InsideTick(const ObjectPtr& animal)
{
    GameObject& a = *animal;
    CollisionQueryScope bounds(a);
    const ObjectPtr building = ObjectOf(GetObjectId(a, INTERACTORID));
    // The building is gone. INDOOR has to be cleared too, or later steps that go by it would send
    // the animal back inside.
    if (!building)
    {
        SetBool(a, INDOOR, false);
        ChangeAIState(a, AnimalState::Roam);
        return;
    }
    // Reasons to stay are tried before the way out: stairs, then what the building offers, then
    // rest, then shelter from weather or heat.
    if (TryClimbUp(animal, building))
    {
        ChangeAIState(a, AnimalState::ClimbUp);
        return;
    }
    if (UseIndoorInteractor(animal, building) || TryRestIndoors(animal, building))
    {
        ChangeAIState(a, AnimalState::WalkToTarget);
        return;
    }
    if (AIWEATHERSYSTEM().GetWeather() >= kBadWeather && GetBool(*building, ROOFING))
        return;
    if (GetFloat(a, HEAT) != 0.0f && GetBool(*building, ENCLOSED))
        return;
    // If no way to the door is found the state stays Inside, and the next tick tries it all again.
    if (GoToObject(animal, building, static_cast<AnimCode>(kOpenDoor)))
    {
        SetModes(animal, false, false, false, false);
        ChangeAIState(a, AnimalState::PassDoor);
    }
}

void AnimalAIController::WalkToTargetTick(const ObjectPtr& animal)
{
    GameObject& a = *animal;
    CollisionQueryScope bounds(a);
    switch (CheckWalk(animal))
    {
    case Progress::Lost:
    case Progress::NotReplanned:
        StopMoving(animal);
        ClearModes(animal);
        ChangeAIState(a, AnimalState::Roam);
        break;
    case Progress::Replanned:
    case Progress::Walking:
        break;
    case Progress::Arrived:
    {
        const int32_t target = GetAnim(a, TARGETANIM);
        ClearModes(animal);
        if ((GetBool(a, INDOOR) && AnimCodes::IsShowAnim(target)) ||
            NeedTables::GetAnimationNeed(target) != NEED_NONE)
            ChangeAIState(a, AnimalState::PerformNeed);
        else
            ToOutdoorsOrInside(a);
        break;
    }
    }
}

void AnimalAIController::FollowTargetTick(const ObjectPtr& animal)
{
    GameObject& a = *animal;
    CollisionQueryScope bounds(a);
    const ObjectPtr partner = GetInteractor(animal);
    bool giveUp = false;
    switch (CheckWalk(animal))
    {
    case Progress::Lost:
    {
        // A lost order is given again with the same animation, so the chase can outlive a partner
        // that walks away. With kStand as the target no action remains to repeat, and the chase is
        // dropped.
        const int32_t target = GetAnim(a, TARGETANIM);
        if (target == kStand || !GoToObject(animal, partner, static_cast<AnimCode>(target)))
            giveUp = true;
        else if (target == kFight && a.GetPath() != nullptr)
            SetFloat(a, TARGETDIR, -1.0f);
        break;
    }
    case Progress::NotReplanned:
        giveUp = true;
        break;
    case Progress::Replanned:
    case Progress::Walking:
        break;
    case Progress::Arrived:
    {
        const int32_t target = GetAnim(a, TARGETANIM);
        // On arrival the animal must already play the animation it came for. Two pairs also count
        // as a match: 223 for a target of 218, the female's part in mating, and 228 for a target
        // of 117, fighting back.
        const int32_t animation = GetAnim(a, ANIMATION);
        if (partner && GetBool(*partner, INDOOR))
            giveUp = true;
        else if (animation == target || (target == kCopulate && animation == kCopulateFemale) ||
                 (target == kFight && animation == kFightBack))
        {
            ClearModes(animal);
            ChangeAIState(a, AnimalState::PerformNeed);
        }
        else
            giveUp = true;
        break;
    }
    }
    // The failures above all leave through here, so none can skip stopping the animal and clearing
    // its modes.
    if (giveUp)
    {
        StopMoving(animal);
        ClearModes(animal);
        ChangeAIState(a, AnimalState::Roam);
    }
}

void AnimalAIController::WalkToDoorTick(const ObjectPtr& animal)
{
    GameObject& a = *animal;
    CollisionQueryScope bounds(a);
    switch (CheckWalk(animal))
    {
    case Progress::Lost:
    case Progress::NotReplanned:
        StopMoving(animal);
        ClearModes(animal);
        ChangeAIState(a, AnimalState::Roam);
        break;
    case Progress::Replanned:
    case Progress::Walking:
        break;
    case Progress::Arrived:
    {
        // Arrival at the door is not the end: the passage counts as done once the animal has
        // stopped moving.
        if (IsInMotion(animal))
            break;
        if (!GetBool(a, INDOOR))
        {
            ChangeAIState(a, AnimalState::Roam);
            break;
        }
        // Until now INTERACTORID named the door. It is replaced by the building linked to that
        // door, because InsideTick expects the building's id there.
        const uint32_t buildingId = LinkedObjects::FindFirstById(
            static_cast<uint32_t>(GetObjectId(a, INTERACTORID)), BUILDING, 0);
        SetObjectId(a, INTERACTORID, static_cast<int32_t>(buildingId));
        const ObjectPtr building = ObjectOf(static_cast<int32_t>(buildingId));
        if (building && GetBool(*building, BUILDING))
            ChangeAIState(a, AnimalState::Inside);
        break;
    }
    }
}

void AnimalAIController::PassDoorTick(const ObjectPtr& animal)
{
    GameObject& a = *animal;
    CollisionQueryScope bounds(a);
    if (!IsNavigationTaskValid(animal))
    {
        StopMoving(animal);
        ChangeAIState(a, AnimalState::Roam);
        return;
    }
    if (IsTargetMissed(animal))
    {
        // The result is not used: after a failed replan the animal stays in PassDoor, and the next
        // tick asks navigation again.
        ReplanPath(animal);
        return;
    }
    if (!HasArrived(animal) || IsInMotion(animal))
        return;
    // A door marked INDOOR does not lead out: the id it holds in its own INTERACTORID becomes the
    // animal's building.
    const ObjectPtr door = GetInteractor(animal);
    if (door && GetBool(*door, INDOOR))
    {
        SetObjectId(a, INTERACTORID, GetObjectId(*door, INTERACTORID));
        ChangeAIState(a, AnimalState::Inside);
    }
    else
    {
        SetBool(a, INDOOR, false);
        ChangeAIState(a, AnimalState::Roam);
    }
}

void AnimalAIController::WalkToMountTick(const ObjectPtr& animal)
{
    GameObject& a = *animal;
    CollisionQueryScope bounds(a);
    const ObjectPtr mount = GetInteractor(animal);
    switch (CheckWalk(animal))
    {
    case Progress::Lost:
    {
        const int32_t target = GetAnim(a, TARGETANIM);
        if (target != kStand && GoToObject(animal, mount, static_cast<AnimCode>(target)))
            break;
        StopMoving(animal);
        ChangeAIState(a, AnimalState::Roam);
        break;
    }
    case Progress::NotReplanned:
        StopMoving(animal);
        ChangeAIState(a, AnimalState::Roam);
        break;
    case Progress::Replanned:
    case Progress::Walking:
        break;
    case Progress::Arrived:
        if (IsInMotion(animal) || !mount)
            break;
        // The first rider sets a mount that is not an ACTOR going: from 0 to 1 it gets kRiding,
        // from 1 to 2 its animation is left alone. MountedTick takes the count down again when a
        // rider gets off.
        if (int32_t* riders = mount->FindLongVariable(INTERACTCOUNT))
        {
            ++*riders;
            if (*riders == 1 && !GetBool(*mount, ACTOR))
                SetAnim(*mount, ANIMATION, kRiding);
        }
        ChangeAIState(a, AnimalState::Mounted);
        break;
    }
}

void AnimalAIController::PerformNeedTick(const ObjectPtr& animal)
{
    GameObject& a = *animal;
    CollisionQueryScope bounds(a);
    const ObjectPtr interactor = GetInteractor(animal);
    // Indoors the interactor is passed on, since InsideTick looks up the building by it; outdoors
    // it is dropped.
    const auto finish = [&]
    {
        if (GetBool(a, INDOOR))
        {
            StopAt(animal, kStand, interactor, 0);
            ChangeAIState(a, AnimalState::Inside);
        }
        else
        {
            StopAt(animal, kStand, nullptr, 0);
            ChangeAIState(a, AnimalState::Roam);
        }
    };
    if (!IsInteractorInPlace(animal))
    {
        finish();
        return;
    }
    if (!HasArrived(animal))
    {
        ToOutdoorsOrInside(a);
        return;
    }
    // Read afresh on each tick from the animation playing now, so an animation changed elsewhere
    // ends the need.
    const int32_t need = ServedNeed(GetAnim(a, ANIMATION), interactor);
    if (need == NEED_NONE)
    {
        if (interactor && !GetBool(*interactor, ACTOR))
            StopObjectEffect(interactor);
        ToOutdoorsOrInside(a);
        return;
    }
    // Sat would read a missing variable as 0 for good, so the test for 1 below could not end the
    // action.
    if (!HasSat(a, need))
    {
        finish();
        return;
    }
    if (need == kNeedCopulate)
        TryConceive(animal);
    // The action goes on until satisfaction is full at 1, not just above the threshold that
    // started it.
    if (Sat(a, need) >= 1.0f)
    {
        if (interactor && !GetBool(*interactor, ACTOR))
            StopObjectEffect(interactor);
        finish();
        return;
    }
    if (!interactor)
        return;
    // GetId is unsigned, so the cast is needed to compare with the negative lawn id.
    if (static_cast<int32_t>(interactor->GetId()) == kLawnCellObjectId)
    {
        bool found = false;
        const int32_t cell = interactor->FindIntVariable(CELL, found);
        const ObjectPtr ground = CELLPARTITIONSYSTEM().GetCellObject(cell);
        if (!ground)
            return;
        const int32_t offer = NeedTables::GetOfferVariable(need);
        // The action stops when the ground no longer has the offer for this need or is used up at
        // a DECAY of 1.
        if (offer == NeedTables::kNoVariable || !ground->HasVariable(offer) ||
            GetFloat(*ground, DECAY) >= 1.0f)
        {
            StopAt(animal, kStand, nullptr, 0);
            ChangeAIState(a, AnimalState::Roam);
        }
        return;
    }
    bool hasDecay = false;
    // Fully decayed food ends a meal, while needs outside 16 to 32 carry on at a decayed object.
    // Without a DECAY variable the meal lasts until satisfaction is full.
    const float decay = interactor->FindFloatVariable(DECAY, hasDecay);
    if (hasDecay && need >= kFirstNutritionNeed && need <= kLastNutritionNeed && decay >= 1.0f)
        finish();
}

void AnimalAIController::MountedTick(const ObjectPtr& animal)
{
    GameObject& a = *animal;
    CollisionQueryScope bounds(a);
    const ObjectPtr mount = GetInteractor(animal);
    if (!mount)
    {
        StopMoving(animal);
        ChangeAIState(a, AnimalState::Roam);
        return;
    }
    // An ACTOR mount keeps its riders until it has arrived.
    if (GetBool(*mount, ACTOR) && !HasArrived(mount))
        return;
    const int32_t need = ServedNeed(GetAnim(a, ANIMATION), mount);
    float sat = 0.0f;
    // The ride lasts until the need is full at 1. An animal without the variable gets off at the
    // first chance.
    if (FindSat(a, need, sat) && sat < 1.0f)
        return;
    int32_t* riders = mount->FindLongVariable(INTERACTCOUNT);
    // A mount linked to a building lets riders off only at a STATION, and there only while the
    // station plays its arrive or leave animation.
    if (LinkedObjects::FindFirst(mount, BUILDING, 0) != 0)
    {
        const ObjectPtr station = ObjectOf(GetObjectId(*mount, INTERACTORID));
        if (!station || !GetBool(*station, STATION))
            return;
        const int32_t stationAnimation = GetAnim(*station, ANIMATION);
        if (stationAnimation != kStationArrive && stationAnimation != kStationLeave)
            return;
        SetAnim(a, TARGETANIM, kStand);
        if (riders)
            --*riders;
        ChangeAIState(a, AnimalState::Dismount);
        return;
    }
    SetAnim(a, TARGETANIM, kStand);
    if (riders)
    {
        // The reverse of boarding: from 1 to 0 a mount that is not an ACTOR goes back to kStand,
        // from 2 to 1 it keeps going.
        --*riders;
        if (*riders == 0 && !GetBool(*mount, ACTOR))
            SetAnim(*mount, ANIMATION, kStand);
    }
    ChangeAIState(a, AnimalState::Dismount);
}

bool AnimalAIController::TryClimbUp(const ObjectPtr& animal, const ObjectPtr& building)
{
    float score = 0.0f;
    const AnimCode action = FindObjectAction(animal, building, score);
    if (action == ANIM_NONE || score <= 0.0f)
        return false;
    const int32_t need = NeedTables::GetAnimationNeed(action);
    // Only climbing is taken here; another action is left to UseIndoorInteractor, which InsideTick
    // asks next. A satisfaction equal to the threshold still counts as pressing.
    if (need != kNeedClimb || Sat(*animal, need) > NeedTables::GetSatisfactionThreshold(need))
        return false;
    if (!building->HasVariable(STAIRHEIGHT))
        return false;
    cPosition position;
    float heading = 0.0f;
    if (!FindStairsPosition(animal, building, position, heading, true))
        return false;
    return GoTo(animal, position, heading, kStairUp, building, 0, true);
}

bool AnimalAIController::ClimbDown(const ObjectPtr& animal, const ObjectPtr& building)
{
    if (!building->HasVariable(STAIRHEIGHT))
        return false;
    cPosition position;
    float heading = 0.0f;
    if (!FindStairsPosition(animal, building, position, heading, false))
        return false;
    return GoTo(animal, position, heading, kStairDown, building, 0, true);
}

bool AnimalAIController::UseIndoorInteractor(const ObjectPtr& animal, const ObjectPtr& building)
{
    float score = 0.0f;
    const AnimCode action = FindObjectAction(animal, building, score);
    if (action == ANIM_NONE || score <= 0.0f)
        return false;
    const int32_t need = NeedTables::GetAnimationNeed(action);
    // An animal without the variable reads as 0 here, not as satisfied.
    if (Sat(*animal, need) > NeedTables::GetSatisfactionThreshold(need))
        return false;
    cPosition position;
    float heading = 0.0f;
    IndoorSpot(*animal, *building, position, heading);
    return GoTo(animal, position, heading, action, building, 0, true);
}

bool AnimalAIController::TryRestIndoors(const ObjectPtr& animal, const ObjectPtr& building)
{
    const int32_t offer = NeedTables::GetOfferVariable(kNeedRest);
    // Rest goes by the building's offer alone, without the score that FindObjectAction gives, so
    // it can succeed where UseIndoorInteractor has just declined.
    if (offer == NeedTables::kNoVariable || !building->HasVariable(offer))
        return false;
    if (Sat(*animal, kNeedRest) > NeedTables::GetSatisfactionThreshold(kNeedRest))
        return false;
    cPosition position;
    float heading = 0.0f;
    IndoorSpot(*animal, *building, position, heading);
    // Unlike the lying down in GlobalTick, this uses kRest for water navigators too.
    return GoTo(animal, position, heading, kRest, building, 0, true);
}
