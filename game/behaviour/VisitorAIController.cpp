/*
 * Moves a park visitor through its visit, tick by tick: roaming, walking to what serves a need,
 * passing doors, stairs and passages, riding, and lying injured or dead. A state's handler looks
 * at how the current walk stands and requests the next state with ChangeAIState; a handled tick
 * then also reaches TickGlobal, whose interrupts can replace that request. INTERACTORID is the
 * thread between the states: it names in turn the door, the building behind it, the stretch of a
 * passage or the vehicle. The visitorai functions at the end start the walks onto stairs and into
 * vehicles.
 */
#include "game/behaviour/VisitorAIController.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/InteractionPlacement.h"
#include "game/ai/MoveBlending.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NavigationVariables.h"
#include "game/ai/NeedCodes.h"
#include "game/ai/NeedTables.h"
#include "game/ai/SyncAnimController.h"
#include "game/behaviour/ActorWalk.h"
#include "game/behaviour/VisitorBehaviour.h"
#include "game/construction/BuildTools.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace
{
using namespace navvar;
using actorwalk::CheckWalk;
using actorwalk::CollisionQueryScope;
using actorwalk::LiftOnto;
using actorwalk::Progress;
using ObjectPtr = std::shared_ptr<GameObject>;
namespace vs = VisitorState;

constexpr int32_t kStand = 110;
constexpr int32_t kHurt = 118;
constexpr int32_t kIdle = 130;
constexpr int32_t kStairUp = 165;
constexpr int32_t kStairDown = 166;
constexpr int32_t kOpenDoor = 167;
constexpr int32_t kInjuryAnim = 400;
constexpr int32_t kDiveWatch = 409;
constexpr int32_t kVehicleMounted = 410;
constexpr int32_t kDrive = 413;
constexpr int32_t kGetOffFirst = 198;
constexpr int32_t kGetOffLast = 199;
constexpr int32_t kDivingMorph = 20;
constexpr int32_t kGlobalMessage = 3;

constexpr int32_t kNeedClimb = 5;
constexpr int32_t kNeedRide = 39;
constexpr int32_t kNeedWatch = 40;

constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;

// Brings an angle into the range from 0 up to, but not including, a full turn. fmod keeps the
// sign, so -1 stays -1 and becomes about 5.283 when the turn is added.
float WrapVisitorAngle(float angle)
{
    angle = std::fmod(angle, kTwoPi);
    if (angle < 0.0f)
        angle += kTwoPi;
    // A tiny negative angle plus the full turn can round to the full turn itself, which has to
    // count as 0.
    if (angle >= kTwoPi)
        angle = 0.0f;
    return angle;
}

// Takes a 64-bit id so that values outside the 32-bit range are refused before the cast could cut
// them down to some other object's id. Zero, negative and unknown ids give null.
ObjectPtr ObjectById(int64_t id)
{
    ObjectPtr object;
    if (id <= 0 || id > UINT32_MAX ||
        !GAMEOBJECTMANAGER().GetObjectPtr(static_cast<uint32_t>(id), object))
        return nullptr;
    return object;
}

// The object named by the visitor's INTERACTORID (no cell objects).
ObjectPtr InteractorObject(const GameObject& visitor)
{
    bool found = false;
    return ObjectById(visitor.FindULongVariable(INTERACTORID, found));
}

void SetInteractorId(GameObject& visitor, uint32_t id)
{
    if (uint32_t* p = visitor.FindULongVariable(INTERACTORID))
        *p = id;
}

bool Flag(const ObjectPtr& object, int32_t id)
{
    return object && object->GetBoolVariable(id);
}

// The visitor's "sat" + need; found tells whether it has it.
float Satisfaction(const GameObject& visitor, int32_t need, bool& found)
{
    found = false;
    const int32_t id = NeedTables::GetSatisfactionVariable(need);
    if (id == NeedTables::kNoVariable)
        return 0.0f;
    return visitor.FindFloatVariable(id, found);
}

float Satisfaction(const GameObject& visitor, int32_t need)
{
    bool found = false;
    return Satisfaction(visitor, need, found);
}

// Run, avoid and way mode, always set together in this order.
void SetModes(const ObjectPtr& visitor, bool run, bool avoid, bool way)
{
    SetRunMode(visitor, run);
    SetAvoidMode(visitor, avoid);
    SetWayMode(visitor, way);
}

void SetMorph(GameObject& visitor, int32_t state)
{
    if (MorphState* morph = visitor.FindMorphStateVariable(MORPHSTATE))
        *morph = MorphState(state);
}

int32_t GetMorph(const GameObject& visitor)
{
    bool found = false;
    return visitor.FindMorphStateVariable(MORPHSTATE, found);
}

// Draws the visitor again in the variant of its MORPHSTATE.
void RefreshGraphic(const ObjectPtr& visitor)
{
    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    if (visitor->ReadDistanceSettings() && graphics.HasGraphic(visitor))
    {
        graphics.RemoveObject(visitor->GetId());
        graphics.AddObject(visitor);
    }
}

void ChangeMorph(const ObjectPtr& visitor, int32_t state)
{
    if (GetMorph(*visitor) == state)
        return;
    SetMorph(*visitor, state);
    RefreshGraphic(visitor);
}

// The visit length and the visitor's age come from saved values: out-of-range products and
// differences stop at the limits of 64 bits instead of wrapping.
int64_t SaturatedProduct(int64_t a, int64_t b)
{
    int64_t result = 0;
    // The builtin returns true on overflow; the signs of the factors then pick the limit, so a
    // huge negative product ends at INT64_MIN instead of turning positive.
    if (__builtin_mul_overflow(a, b, &result))
        return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
    return result;
}

int64_t SaturatedDifference(int64_t a, int64_t b)
{
    int64_t result = 0;
    // Only a negative b can push a difference past the upper limit: INT64_MAX minus -1 gives
    // INT64_MAX, while INT64_MIN minus 1 gives INT64_MIN.
    if (__builtin_sub_overflow(a, b, &result))
        return b < 0 ? INT64_MAX : INT64_MIN;
    return result;
}

int32_t CellOf(const GameObject& visitor)
{
    bool found = false;
    return visitor.FindIntVariable(CELL, found);
}

// The check of states 10 to 13: false when the visitor was sent back to Roam or is still on
// its way; true when it has arrived.
bool CheckPassageStep(const ObjectPtr& visitor)
{
    if (!IsInteractorInPlace(visitor))
    {
        StopMoving(visitor);
        ChangeAIState(*visitor, vs::Roam);
        return false;
    }
    return HasArrived(visitor) && !IsInMotion(visitor);
}

void BackOutdoorsOrInside(const ObjectPtr& visitor)
{
    ChangeAIState(*visitor, GetBool(*visitor, INDOOR) ? vs::Inside : vs::Roam);
}

// Enters the passage, catwalk or building b reached through a door or a station: the next
// state, or 0 to stay.
int32_t EnterFrom(const ObjectPtr& visitor, const ObjectPtr& b)
{
    if (Flag(b, CATWALK))
        return VisitorAIController::EnterPassage(visitor, b) ? vs::PassageStep : vs::Inside;
    if (Flag(b, BUILDING))
        return vs::Inside;
    return 0;
}

void ChangeUnlessZero(GameObject& visitor, int32_t state)
{
    if (state != 0)
        ChangeAIState(visitor, state);
}

// The passage kind of a stretch: the first of TUNNEL, BRIDGE and CATWALK that is set; 0 none.
int32_t PassageKind(const ObjectPtr& stretch)
{
    for (const int32_t kind : {TUNNEL, BRIDGE, CATWALK})
        if (Flag(stretch, kind))
            return kind;
    return 0;
}
} // namespace

bool VisitorAIController::OnObjectAdded(const ObjectPtr& object)
{
    return StateMachine::OnObjectAdded(object);
}

bool VisitorAIController::OnObjectRemoved(const ObjectPtr& object)
{
    return StateMachine::OnObjectRemoved(object);
}

bool VisitorAIController::OnMachineStart()
{
    return true;
}

void VisitorAIController::OnMachineStop() {}

// Apart from the global state, only Tick is handled. Enter and Leave do no work here, so whatever
// a state needs must be prepared by the handler that requests it. Messages fall through to the
// global state, which accepts kGlobalMessage without acting on it.
bool VisitorAIController::ProcessState(const ObjectPtr& object, StateEvent event,
                                       AIMessage* message, int32_t state)
{
    if (!object)
        return false;
    if (state == vs::Global)
    {
        if (event == StateEvent::Tick)
            return TickGlobal(object);
        return event == StateEvent::Message && message && message->code == kGlobalMessage;
    }
    if (event != StateEvent::Tick)
        return false;
    switch (state)
    {
    case vs::Start:
        return TickStart(object);
    case vs::Roam:
        return TickRoam(object);
    case vs::Inside:
        return TickInside(object);
    case vs::OnBridge:
        return TickOnBridge(object);
    case vs::WalkToTarget:
        return TickWalkToTarget(object);
    case vs::FollowTarget:
        return TickFollowTarget(object);
    case vs::Stroll:
        return TickStroll(object);
    case vs::WalkToDoor:
        return TickWalkToDoor(object);
    case vs::EnterBuilding:
        return TickEnterBuilding(object);
    case vs::ClimbStairs:
        return TickClimbStairs(object);
    case vs::DescendStairs:
        return TickDescendStairs(object);
    case vs::PassageStep:
        return TickPassageStep(object);
    case vs::PassageWalk:
        return TickPassageWalk(object);
    case vs::WalkToMount:
        return TickWalkToMount(object);
    case vs::PerformNeed:
        return TickPerformNeed(object);
    case vs::Interact:
        return TickInteract(object);
    case vs::Injured:
        return TickInjured(object);
    case vs::Dead:
        return TickDead(object);
    case vs::Ride:
        return TickRide(object);
    case vs::Dismount:
        return TickDismount(object);
    default:
        return false;
    }
}

// Runs after the state's own handler and starts at most one interrupt, in falling priority:
// injury, flight, shelter, rest, then relieving or littering. As the later request wins, an
// interrupt overrides the state that handler has just asked for.
bool VisitorAIController::TickGlobal(const ObjectPtr& visitor)
{
    visitorai::GetVisitorConditionLabels(visitor, 0);
    CollisionQueryScope radius(*visitor);
    GameObject& v = *visitor;
    const int32_t cell = CellOf(v);
    // Noted before the early return below, so the last way cell is kept up to date in protected
    // states too.
    if (COLLISIONSYSTEM().IsWayCell(cell))
        if (int32_t* last = v.FindIntVariable(LASTWAYCELL))
            *last = cell;
    if (AIStates::IsProtected(GetAIState(v)) || !GetGravityMode(visitor))
        return true;
    // Injury sets in above 0.5, while TickInjured waits for 0. Injured is a protected state, so
    // once it is entered the news is not posted again on each tick.
    if (GetFloat(v, INJURY) > 0.5f)
    {
        bool found = false;
        MESSAGESYSTEM().AddMessage(u"injured", v.GetId(), false,
                                   v.FindWStringVariable(OBJECTNAME, found));
        StopAt(visitor, kInjuryAnim, nullptr, 0);
        SetModes(visitor, false, false, false);
        ChangeAIState(v, vs::Injured);
    }
    else if (visitorai::TryFlee(visitor))
    {
        SetModes(visitor, true, false, false);
        ChangeAIState(v, vs::WalkToTarget);
    }
    else if (visitorai::TrySeekShelter(visitor))
    {
        SetModes(visitor, true, false, false);
        ChangeAIState(v, vs::WalkToDoor);
    }
    else if (visitorai::TryRest(visitor))
    {
        SetModes(visitor, false, false, false);
        ChangeAIState(v, vs::WalkToTarget);
    }
    else if (visitorai::TryRelieveOutdoors(visitor) || visitorai::TryDropLitter(visitor))
    {
        SetModes(visitor, true, false, false);
        ChangeAIState(v, vs::PerformNeed);
    }
    return true;
}

// Gravity must be switched on first: without it TickRoam chooses nothing and TickGlobal starts no
// interrupt.
bool VisitorAIController::TickStart(const ObjectPtr& visitor)
{
    SetGravityMode(visitor, true);
    SetSmoothMode(visitor, true);
    BackOutdoorsOrInside(visitor);
    return true;
}

// Takes the first activity that applies: ending the visit, resuming a walk, serving a need,
// rioting, strolling, going to the wayside, wandering. A choice that starts a new walk also sets
// the movement modes, since the next state does not do so on entry.
bool VisitorAIController::TickRoam(const ObjectPtr& visitor)
{
    CollisionQueryScope radius(*visitor);
    GameObject& v = *visitor;
    bool found = false;
    // DURATIONVISIT counts units of 30 days: a value of 2 gives 2 x 30 = 60 days, times the ticks
    // of a day. The cast comes first so that the multiplication by 30 is already done in 64 bits.
    const int64_t visit =
        SaturatedProduct(static_cast<int64_t>(v.FindLongVariable(DURATIONVISIT, found)) * 30,
                         GLOBALDATE().GetTicksPerDay());
    const int64_t age =
        SaturatedDifference(AISYSTEM().GetTickCount(), v.FindInt64Variable(CREATIONTIME, found));
    if (!GetGravityMode(visitor))
        return true;
    const StatisticImpl& statistics = STATISTIC();
    // A visitor goes once its age exceeds the visit length; a rioter also goes when there are
    // animals and their satisfaction is at least 0.5. This is tested only here, so a visitor in
    // another state outstays its visit until it roams again.
    if (age > visit || (GetBool(v, RIOTER) && statistics.GetAnimalSatisfaction() >= 0.5f &&
                        statistics.GetAnimalCount() > 0))
    {
        BuildTools::DeleteObject(v.GetId(), false);
        return true;
    }
    if (IsNavigating(visitor))
    {
        ChangeAIState(v, vs::WalkToTarget);
        return true;
    }
    const int32_t animation = GetAnim(v, ANIMATION);
    if (animation != kStand && animation != kHurt && animation != kIdle)
        return true;
    NeedCode need = NEED_NONE;
    bool moving = false;
    bool door = false;
    if (visitorai::ChooseNeedAction(visitor, need, moving, door))
    {
        // A moving target or a satisfaction of 0.2 or less makes the visitor run: at 0.15 it runs
        // to a fixed target too, at 0.3 it walks there.
        const bool run = moving || Satisfaction(v, need) <= 0.2f;
        SetModes(visitor, run, false, false);
        const ObjectPtr interactor = GetInteractor(visitor);
        // The door is tested before the target's own kind, because a walk to a door has to end in
        // WalkToDoor, where the building behind it is looked up.
        if (door)
            ChangeAIState(v, vs::WalkToDoor);
        else if (Flag(interactor, MOUNTABLE))
            ChangeAIState(v, vs::WalkToMount);
        else
            ChangeAIState(v, moving ? vs::FollowTarget : vs::WalkToTarget);
        return true;
    }
    if (visitorai::TryRiot(visitor))
    {
        SetModes(visitor, true, false, false);
        ChangeAIState(v, vs::WalkToTarget);
        return true;
    }
    if (COLLISIONSYSTEM().IsWayCell(CellOf(v)))
    {
        if (visitorai::StartStroll(visitor))
        {
            SetModes(visitor, false, true, true);
            ChangeAIState(v, vs::Stroll);
        }
        // On a way cell the choice ends here even if no stroll could start; wayside and wandering
        // are for visitors off the ways.
        return true;
    }
    if (visitorai::TryGoToWayside(visitor))
    {
        SetModes(visitor, false, false, false);
        ChangeAIState(v, vs::WalkToTarget);
    }
    else if (visitorai::WanderRandomly(visitor))
    {
        SetModes(visitor, false, true, false);
        ChangeAIState(v, vs::Stroll);
    }
    return true;
}

// Decides what to do indoors, in this order: board a waiting vehicle, use the object the visitor
// is in, or leave it. INTERACTORID names that object; if it is gone, the visitor is put outdoors
// instead of staying inside nothing.
bool VisitorAIController::TickInside(const ObjectPtr& visitor)
{
    CollisionQueryScope radius(*visitor);
    GameObject& v = *visitor;
    const ObjectPtr i = InteractorObject(v);
    if (!i)
    {
        SetBool(v, INDOOR, false);
        ChangeAIState(v, vs::Roam);
        return true;
    }
    if (visitorai::BoardVehicle(visitor, i))
    {
        ChangeAIState(v, vs::WalkToMount);
        return true;
    }
    if (visitorai::UseIndoorInteractor(visitor, i))
    {
        ChangeAIState(v, vs::WalkToTarget);
        return true;
    }
    if (Flag(i, BUILDING))
    {
        // In weather of 0.8 or more a roofed building keeps its visitors: no way out is looked for
        // until the value drops.
        if (AIWEATHERSYSTEM().GetWeather() >= 0.8f && Flag(i, ROOFING))
            return true;
        // Off only while the walk to the door is requested, and restored whether or not that walk
        // starts.
        SetSmoothMode(visitor, false);
        if (visitorai::GoToObject(visitor, i, static_cast<AnimCode>(kOpenDoor)))
        {
            // Going out takes off the diving variant that TickWalkToDoor may have put on.
            ChangeMorph(visitor, 0);
            SetModes(visitor, false, false, false);
            // EnterBuilding serves the way out as well: it ends in Roam when the interactor
            // reached is not INDOOR.
            ChangeAIState(v, vs::EnterBuilding);
        }
        SetSmoothMode(visitor, true);
        return true;
    }
    if (Flag(i, VEHICLE))
    {
        float score = 0.0f;
        const AnimCode a = FindObjectAction(visitor, i, score);
        const int32_t n = NeedTables::GetAnimationNeed(a);
        if (Satisfaction(v, n) >= 1.0f && AnimCodes::IsEatAnim(GetAnim(*i, ANIMATION)))
        {
            const ObjectPtr station = InteractorObject(*i);
            if (station &&
                visitorai::GoToObject(visitor, station, static_cast<AnimCode>(kOpenDoor)))
            {
                SetModes(visitor, false, false, false);
                ChangeAIState(v, vs::EnterBuilding);
            }
        }
    }
    return true;
}

bool VisitorAIController::TickOnBridge(const ObjectPtr& visitor)
{
    CollisionQueryScope radius(*visitor);
    const ObjectPtr stretch = InteractorObject(*visitor);
    if (stretch && visitorai::StairsDown(visitor, stretch))
        ChangeAIState(*visitor, vs::DescendStairs);
    return true;
}

bool VisitorAIController::TickWalkToTarget(const ObjectPtr& visitor)
{
    CollisionQueryScope radius(*visitor);
    GameObject& v = *visitor;
    switch (CheckWalk(visitor))
    {
    case Progress::Lost:
    case Progress::NotReplanned:
        StopMoving(visitor);
        ChangeAIState(v, vs::Roam);
        break;
    case Progress::Replanned:
    case Progress::Walking:
        break;
    case Progress::Arrived:
        if (NeedTables::GetAnimationNeed(GetAnim(v, TARGETANIM)) != NEED_NONE)
            ChangeAIState(v, vs::PerformNeed);
        else
            BackOutdoorsOrInside(visitor);
        break;
    }
    return true;
}

// Unlike in TickWalkToTarget, a lost walk is requested again with the same animation, since the
// target may merely have moved on. The visitor gives up when that fails, when the target animation
// is only kStand or when replanning failed.
bool VisitorAIController::TickFollowTarget(const ObjectPtr& visitor)
{
    CollisionQueryScope radius(*visitor);
    GameObject& v = *visitor;
    const ObjectPtr interactor = GetInteractor(visitor);
    const int32_t target = GetAnim(v, TARGETANIM);
    bool giveUp = false;
    switch (CheckWalk(visitor))
    {
    case Progress::Lost:
        giveUp = target == kStand ||
                 !visitorai::GoToObject(visitor, interactor, static_cast<AnimCode>(target));
        break;
    case Progress::NotReplanned:
        giveUp = true;
        break;
    case Progress::Replanned:
    case Progress::Walking:
        break;
    case Progress::Arrived:
        // Arrival counts only if the target has not gone indoors meanwhile and the visitor already
        // plays the animation it came for.
        if (Flag(interactor, INDOOR) || target != GetAnim(v, ANIMATION))
            giveUp = true;
        else
        {
            SetRunMode(visitor, false);
            ChangeAIState(v, vs::PerformNeed);
        }
        break;
    }
    if (giveUp)
    {
        StopMoving(visitor);
        SetRunMode(visitor, false);
        SetDiveMode(visitor, false);
        SetFlyMode(visitor, false);
        ChangeAIState(v, vs::Roam);
    }
    return true;
}

bool VisitorAIController::TickStroll(const ObjectPtr& visitor)
{
    GameObject& v = *visitor;
    const int32_t animation = GetAnim(v, ANIMATION);
    if (animation != kStand && animation != kIdle && COLLISIONSYSTEM().IsWayCell(CellOf(v)))
    {
        const int64_t tick = AISYSTEM().GetTickCount();
        const cPosition p = GetPos(v, POSITION);
        // The sum wraps as 32-bit integers do.
        const uint32_t sum = static_cast<uint32_t>(tick) / 173u + static_cast<uint32_t>(p.y) +
                             static_cast<uint32_t>(p.x);
        // The parity decides when to turn. At tick 346 (346 / 173 = 2) with y 10 and x 5 the sum
        // is 17, odd, and the visitor walks on; at x 6 it is 18, and the stroll ends so that
        // TickRoam can start a new one.
        if (sum % 2u != 0u)
            return true;
        if (float* preferred = v.FindFloatVariable(PREFERREDDIRECTION);
            preferred && *preferred >= 0.0f)
        {
            // The sine swings the turn between about -1.02 and +1.02 radians (1.5708 x 0.65). A
            // negative preferred direction does not get here and stays as it is.
            const float sway = static_cast<float>(std::sin(static_cast<double>(tick) * 0.01));
            *preferred = WrapVisitorAngle(*preferred + sway * kHalfPi * 0.65f);
        }
    }
    StopMoving(visitor);
    ChangeAIState(v, vs::Roam);
    return true;
}

// Takes the visitor from the door to what lies behind it: a tunnel or catwalk is entered, a bridge
// climbed, a plain building leads to Inside. Inside is also the fallback when a passage or the
// stairs refuse, so that the visitor does not get stuck at the door.
bool VisitorAIController::TickWalkToDoor(const ObjectPtr& visitor)
{
    CollisionQueryScope radius(*visitor);
    GameObject& v = *visitor;
    switch (CheckWalk(visitor))
    {
    case Progress::Lost:
    case Progress::NotReplanned:
        StopMoving(visitor);
        ChangeAIState(v, vs::Roam);
        break;
    case Progress::Replanned:
    case Progress::Walking:
        break;
    case Progress::Arrived:
    {
        if (IsInMotion(visitor))
            break;
        if (!GetBool(v, INDOOR))
        {
            ChangeAIState(v, vs::Roam);
            break;
        }
        bool found = false;
        // So far INTERACTORID names the door; from here on it has to name the building linked to
        // that door, which is what TickInside reads.
        const uint32_t door = v.FindULongVariable(INTERACTORID, found);
        SetInteractorId(v, LinkedObjects::FindFirstById(door, BUILDING, 0));
        const ObjectPtr b = InteractorObject(v);
        if (!b)
            break;
        if (Flag(b, TUNNEL))
            ChangeAIState(v, EnterPassage(visitor, b) ? vs::PassageStep : vs::Inside);
        else if (Flag(b, CATWALK))
        {
            if (EnterPassage(visitor, b))
            {
                if (b->GetName() == "divestation_j" || b->GetName() == "sharkcage_j")
                    ChangeMorph(visitor, kDivingMorph);
                ChangeAIState(v, vs::PassageStep);
            }
            else
                ChangeAIState(v, vs::Inside);
        }
        else if (Flag(b, BRIDGE))
            ChangeAIState(v, visitorai::StairsUp(visitor, b) ? vs::ClimbStairs : vs::Inside);
        else if (Flag(b, BUILDING))
            ChangeAIState(v, vs::Inside);
        break;
    }
    }
    return true;
}

// Ends a walk between indoor objects or to the way out. Failed replanning is no reason to give up
// here, unlike in TickWalkToDoor: only a lost walk sends the visitor back to Roam.
bool VisitorAIController::TickEnterBuilding(const ObjectPtr& visitor)
{
    CollisionQueryScope radius(*visitor);
    GameObject& v = *visitor;
    switch (CheckWalk(visitor))
    {
    case Progress::Lost:
        StopMoving(visitor);
        ChangeAIState(v, vs::Roam);
        break;
    case Progress::Replanned:
    case Progress::NotReplanned:
    case Progress::Walking:
        break;
    case Progress::Arrived:
    {
        if (IsInMotion(visitor))
            break;
        const ObjectPtr i = GetInteractor(visitor);
        if (!Flag(i, INDOOR))
        {
            SetBool(v, INDOOR, false);
            ChangeAIState(v, vs::Roam);
            break;
        }
        bool found = false;
        // Steps from the object reached to the one named by its own INTERACTORID; if that is
        // neither a catwalk nor a building, the visitor stays in this state.
        SetInteractorId(v, i->FindULongVariable(INTERACTORID, found));
        ChangeUnlessZero(v, EnterFrom(visitor, InteractorObject(v)));
        break;
    }
    }
    return true;
}

bool VisitorAIController::TickClimbStairs(const ObjectPtr& visitor)
{
    CollisionQueryScope radius(*visitor);
    if (!CheckPassageStep(visitor))
        return true;
    const ObjectPtr b = InteractorObject(*visitor);
    if (!b)
        return true;
    // At the top a bridge is crossed like other passages; if that walk cannot start, OnBridge
    // looks for the stairs down from here.
    if (Flag(b, BRIDGE))
        ChangeAIState(*visitor, EnterPassage(visitor, b) ? vs::PassageStep : vs::OnBridge);
    else
        ChangeAIState(*visitor, vs::OnBridge);
    return true;
}

bool VisitorAIController::TickDescendStairs(const ObjectPtr& visitor)
{
    if (CheckPassageStep(visitor))
        ChangeAIState(*visitor, vs::Inside);
    return true;
}

// First half of crossing a stretch: having reached it, the visitor is sent to its exit with the
// stretch kept as the target. If no exit or walk is found, the same is tried on the next tick.
bool VisitorAIController::TickPassageStep(const ObjectPtr& visitor)
{
    CollisionQueryScope radius(*visitor);
    if (!CheckPassageStep(visitor))
        return true;
    const ObjectPtr b = InteractorObject(*visitor);
    if (!b)
        return true;
    cPosition position;
    float heading = -1.0f;
    if (FindPassageExit(visitor, b, position, heading) &&
        GoTo(visitor, position, heading, kStand, b, 0, true))
        ChangeAIState(*visitor, vs::PassageWalk);
    return true;
}

bool VisitorAIController::TickPassageWalk(const ObjectPtr& visitor)
{
    CollisionQueryScope radius(*visitor);
    if (!CheckPassageStep(visitor))
        return true;
    // The stretch is fetched before ContinuePassage, which may replace INTERACTORID by the jamb.
    // Its flags are needed afterwards to tell a bridge, which ends on the upper level, from a
    // tunnel or catwalk, which ends inside.
    const ObjectPtr b = InteractorObject(*visitor);
    if (!b)
        return true;
    bool stepped = false;
    if (!ContinuePassage(visitor, b, stepped))
        return true;
    if (stepped)
        ChangeAIState(*visitor, vs::PassageStep);
    else if (Flag(b, BRIDGE))
        ChangeAIState(*visitor, vs::OnBridge);
    else if (Flag(b, TUNNEL) || Flag(b, CATWALK))
        ChangeAIState(*visitor, vs::Inside);
    return true;
}

bool VisitorAIController::TickWalkToMount(const ObjectPtr& visitor)
{
    CollisionQueryScope radius(*visitor);
    GameObject& v = *visitor;
    const ObjectPtr i = GetInteractor(visitor);
    switch (CheckWalk(visitor))
    {
    case Progress::Lost:
    {
        const int32_t target = GetAnim(v, TARGETANIM);
        if (target != kStand && visitorai::GoToObject(visitor, i, static_cast<AnimCode>(target)))
            break;
        StopMoving(visitor);
        ChangeAIState(v, vs::Roam);
        break;
    }
    case Progress::NotReplanned:
        StopMoving(visitor);
        ChangeAIState(v, vs::Roam);
        break;
    case Progress::Replanned:
    case Progress::Walking:
        break;
    case Progress::Arrived:
        if (IsInMotion(visitor) || !i)
            break;
        if (int32_t* count = i->FindLongVariable(INTERACTCOUNT))
        {
            // The count before the increment tells the first passenger: going from 0 to 1 switches
            // a vehicle that is no actor to its mounted animation, going from 1 to 2 leaves it
            // alone. TickRide takes the count down again.
            const int32_t before = (*count)++;
            if (before == 0 && !Flag(i, ACTOR))
                SetAnim(*i, ANIMATION, kVehicleMounted);
        }
        ChangeAIState(v, vs::Ride);
        break;
    }
    return true;
}

bool VisitorAIController::TickPerformNeed(const ObjectPtr& visitor)
{
    CollisionQueryScope radius(*visitor);
    GameObject& v = *visitor;
    const ObjectPtr interactor = GetInteractor(visitor);
    const bool indoor = GetBool(v, INDOOR);
    // Indoors the interactor is handed to StopAt and the visitor returns to Inside; outdoors it
    // stops with no interactor and roams.
    const auto finish = [&]
    {
        StopAt(visitor, kStand, indoor ? interactor : nullptr, 0);
        ChangeAIState(v, indoor ? vs::Inside : vs::Roam);
    };
    if (!IsInteractorInPlace(visitor))
    {
        finish();
        return true;
    }
    if (!HasArrived(visitor))
    {
        BackOutdoorsOrInside(visitor);
        return true;
    }
    const int32_t n = NeedTables::GetAnimationNeed(GetAnim(v, ANIMATION));
    const bool effect = interactor && !Flag(interactor, ACTOR);
    if (n == NEED_NONE)
    {
        if (effect)
            StopObjectEffect(interactor);
        BackOutdoorsOrInside(visitor);
        return true;
    }
    bool found = false;
    const float sat = Satisfaction(v, n, found);
    // Without the satisfaction variable nothing can tell when the need is met, so the visitor goes
    // on until one of the checks above ends it.
    if (!found)
        return true;
    if (sat >= 1.0f)
    {
        if (effect)
            StopObjectEffect(interactor);
        finish();
    }
    else if (interactor && interactor->HasFloatVariable(DECAY) &&
             Flag(interactor, WASTECONTAINER) && GetFloat(*interactor, DECAY) <= 0.0f)
        finish();
    return true;
}

bool VisitorAIController::TickInteract(const ObjectPtr& visitor)
{
    bool found = false;
    if (visitor->FindULongVariable(INTERACTORID, found) != 0 && IsInteractorInPlace(visitor))
        return true;
    StopMoving(visitor);
    ChangeAIState(*visitor, vs::Roam);
    return true;
}

bool VisitorAIController::TickInjured(const ObjectPtr& visitor)
{
    // The whole injury must be gone: at 0.3 a healthy visitor would not fall injured, but one
    // already injured stays so.
    if (GetFloat(*visitor, INJURY) <= 0.0f)
    {
        StopAt(visitor, kStand, nullptr, 0);
        ChangeAIState(*visitor, vs::Roam);
    }
    return true;
}

bool VisitorAIController::TickDead(const ObjectPtr& visitor)
{
    actorwalk::Decay(visitor, GetInterval(), actorwalk::WithoutDecay::Count);
    return true;
}

// Keeps the visitor aboard until the need served is full, then lets it off where the vehicle
// allows. A vehicle with linked objects does so only at a station, in one of the two getting-off
// animations or if it is a sharkcage; one without them does so anywhere.
bool VisitorAIController::TickRide(const ObjectPtr& visitor)
{
    CollisionQueryScope radius(*visitor);
    GameObject& v = *visitor;
    const ObjectPtr vehicle = GetInteractor(visitor);
    if (!vehicle)
    {
        StopMoving(visitor);
        ChangeAIState(v, vs::Roam);
        return true;
    }
    if (Flag(vehicle, ACTOR) && !HasArrived(vehicle))
        return true;
    const int32_t animation = GetAnim(v, ANIMATION);
    // Drive and dive-watch are the animations BoardVehicle substitutes for certain vehicles, so
    // they are mapped back to the watch need by hand.
    const int32_t n = animation == kDrive || animation == kDiveWatch
                          ? kNeedWatch
                          : NeedTables::GetAnimationNeed(animation);
    if (Satisfaction(v, n) < 1.0f)
        return true;
    // Returns the passengers left, or 0 when the vehicle keeps no count. With two aboard, the
    // first to leave gets 1 and the vehicle's animation stays; the second gets 0, and a vehicle
    // without linked objects that is no actor is set to stand.
    const auto getOff = [&]
    {
        SetAnim(v, TARGETANIM, kStand);
        int32_t* count = vehicle->FindLongVariable(INTERACTCOUNT);
        if (count)
            --*count;
        ChangeAIState(v, vs::Dismount);
        return count ? *count : 0;
    };
    if (ObjectById(LinkedObjects::GetAt(vehicle, 0)))
    {
        const ObjectPtr station = InteractorObject(*vehicle);
        const int32_t vehicleAnim = GetAnim(*vehicle, ANIMATION);
        if (Flag(station, STATION) && (vehicleAnim == kGetOffFirst || vehicleAnim == kGetOffLast ||
                                       vehicle->GetName() == "sharkcage"))
            getOff();
    }
    else if (getOff() == 0 && !Flag(vehicle, ACTOR))
        SetAnim(*vehicle, ANIMATION, kStand);
    return true;
}

bool VisitorAIController::TickDismount(const ObjectPtr& visitor)
{
    GameObject& v = *visitor;
    if (IsInMotion(visitor))
        return true;
    const ObjectPtr vehicle = GetInteractor(visitor);
    // An INDOOR vehicle passes on its own INTERACTORID, and the visitor goes on inside that
    // object; after any other vehicle it is outdoors.
    if (Flag(vehicle, INDOOR))
    {
        bool found = false;
        SetInteractorId(v, vehicle->FindULongVariable(INTERACTORID, found));
        ChangeUnlessZero(v, EnterFrom(visitor, InteractorObject(v)));
        return true;
    }
    SetBool(v, INDOOR, false);
    ChangeAIState(v, vs::Roam);
    return true;
}

// Starts the walk to the first stretch of a tunnel, bridge or catwalk and reports whether it
// started; the state change is left to the caller. Staff controllers use it as well, so nothing
// here may depend on variables that only visitors have.
bool VisitorAIController::EnterPassage(const ObjectPtr& visitor, const ObjectPtr& building)
{
    if (!visitor || !building)
        return false;
    const int32_t kind = PassageKind(building);
    if (kind == 0)
        return false;
    const ObjectPtr first = ObjectById(LinkedObjects::FindFirst(building, kind, 0));
    if (!first)
        return false;
    cPosition position;
    float heading = -1.0f;
    if (!FindPassagePosition(visitor, first, position, heading) ||
        !GoTo(visitor, position, heading, kStand, first, 0, true))
        return false;
    if (kind == BRIDGE)
        LiftOnto(*visitor, *first);
    return true;
}

// Continues from the end of one stretch into the next. The result tells whether the matter was
// settled, and stepped tells how: true for a walk to another stretch, false for the end of the
// passage. On a false result the caller stays in its state and asks again on the next tick.
bool VisitorAIController::ContinuePassage(const ObjectPtr& visitor, const ObjectPtr& stretch,
                                          bool& stepped)
{
    stepped = false;
    if (!visitor || !stretch)
        return false;
    const int32_t kind = PassageKind(stretch);
    // The jamb on the visitor's side. A single jamb counts whichever side it is on: the walk
    // goes on through it, or ends there.
    ObjectPtr jamb;
    uint32_t lastLookup = 0;
    if (!actorwalk::JambAtActorsEnd(stretch, visitor, jamb, lastLookup))
        return false;
    if (kind != 0 && jamb)
    {
        // The jamb can link this stretch as well as its neighbours: with A and B on it, a visitor
        // on A skips A at i = 0 and tries B at i = 1. The first neighbour to which a walk starts
        // is taken.
        const int32_t count = LinkedObjects::Count(jamb, kind);
        for (int32_t i = 0; i < count; ++i)
        {
            const ObjectPtr next = ObjectById(LinkedObjects::FindFirst(jamb, kind, i));
            if (!next || next == stretch)
                continue;
            cPosition position;
            float heading = -1.0f;
            if (FindPassagePosition(visitor, next, position, heading) &&
                GoTo(visitor, position, heading, kStand, next, 0, true))
            {
                if (kind == BRIDGE)
                    LiftOnto(*visitor, *stretch);
                stepped = true;
                return true;
            }
        }
    }
    SetInteractorId(*visitor, jamb ? jamb->GetId() : 0);
    return true;
}

namespace visitorai
{
// Sends the visitor up only if the bridge gives it something: there must be an action with a
// positive score, its need must be climbing or watching and not above the threshold, and the
// bridge must have a STAIRHEIGHT.
bool StairsUp(const ObjectPtr& visitor, const ObjectPtr& bridge)
{
    if (!visitor || !bridge)
        return false;
    NeedActionInterface* actions = NeedActionInterface::ForActor(*visitor);
    if (!actions)
        return false;
    float score = 0.0f;
    const AnimCode a = actions->FindObjectAction(visitor, bridge, score);
    if (a == ANIM_NONE || score <= 0.0f)
        return false;
    const int32_t n = NeedTables::GetAnimationNeed(a);
    if (Satisfaction(*visitor, n) > NeedTables::GetSatisfactionThreshold(n))
        return false;
    if (!bridge->HasFloatVariable(STAIRHEIGHT) || (n != kNeedClimb && n != kNeedWatch))
        return false;
    cPosition position;
    float heading = -1.0f;
    return FindStairsPosition(visitor, bridge, position, heading, true) &&
           GoTo(visitor, position, heading, kStairUp, bridge, 0, true);
}

bool StairsDown(const ObjectPtr& visitor, const ObjectPtr& stretch)
{
    if (!visitor || !stretch)
        return false;
    // Stairs are looked for only on a stretch with fewer than two linked BRIDGE objects, since one
    // in the middle of a bridge has neighbours on both sides.
    if (LinkedObjects::Count(stretch, BRIDGE) >= 2 || !stretch->HasFloatVariable(STAIRHEIGHT))
        return false;
    cPosition position;
    float heading = -1.0f;
    return FindStairsPosition(visitor, stretch, position, heading, false) &&
           GoTo(visitor, position, heading, kStairDown, stretch, 0, true);
}

ObjectPtr FindWaitingVehicle(const ObjectPtr& station)
{
    if (!station)
        return nullptr;
    ObjectPtr vehicle = ObjectById(LinkedObjects::FindFirst(station, VEHICLE, 0));
    bool found = false;
    // Being linked is not enough: the vehicle must name this station as its interactor, be INDOOR
    // and have arrived, otherwise a visitor would head for one that is away or still on its way
    // in.
    if (!vehicle || vehicle->FindULongVariable(INTERACTORID, found) != station->GetId() ||
        !GetBool(*vehicle, INDOOR) || !HasArrived(vehicle))
        return nullptr;
    return vehicle;
}

bool BoardVehicle(const ObjectPtr& visitor, const ObjectPtr& station)
{
    if (!visitor || !station)
        return false;
    const ObjectPtr vehicle = FindWaitingVehicle(station);
    if (!vehicle)
        return false;
    const int32_t rideVariable = NeedCodes::GetNeedVariable(kNeedRide);
    // A vehicle that carries the ride variable serves the ride need, any other the watch need; a
    // satisfaction above that need's threshold turns boarding down.
    const int32_t n =
        rideVariable >= 0 && vehicle->HasFloatVariable(rideVariable) ? kNeedRide : kNeedWatch;
    if (Satisfaction(*visitor, n) > NeedTables::GetSatisfactionThreshold(n))
        return false;
    cPosition position;
    float heading = 0.0f;
    if (!COLLISIONSYSTEM().FindFreePosition(position, heading, visitor, vehicle, 1, 1, 0.0f))
        return false;
    // A quarter turn is added to the heading of the free place and the sum is wrapped: 5.5 + 1.571
    // = 7.071 becomes 0.788.
    heading = WrapVisitorAngle(heading + kHalfPi);
    int32_t a = NeedTables::GetNeedAnimation(n);
    if (n == kNeedWatch)
    {
        // For these names the usual animation of the watch need is replaced; other vehicles keep
        // it. TickRide has to know each replacement to find the need again.
        const std::string& name = vehicle->GetName();
        if (name == "jeep" || name == "boat")
            a = kDrive;
        else if (name == "seascooter")
            a = kDiveWatch;
    }
    return GoTo(visitor, position, heading, a, vehicle, 0, true);
}
} // namespace visitorai
