/*
 * Drives a staff member one tick at a time: ProcessState hands the tick to the handler of the
 * current state, and the handler's ChangeAIState call decides which one runs next. The free states
 * look for something to do and start a walk, the walking, door and passage states wait for its
 * end, and the work state repeats DoWork until it returns false. The tick of state 0 is separate
 * from these and can put the member into the injured state. Handlers pass information on through
 * the member's variables, chiefly INTERACTORID, INDOOR and TARGETANIM, so these have to be right
 * before the state changes.
 */
#include "game/behaviour/StaffAIController.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/InfluenceArea.h"
#include "game/ai/InteractionPlacement.h"
#include "game/ai/MoveBlending.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NavigationVariables.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/ActorWalk.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/IntersectLineSurface.h"
#include "game/world/ParameterKeys.h"

#include <cmath>
#include <numbers>
#include <string>

using namespace navvar;
namespace S = StaffState;

namespace
{
using ObjectPtr = AIController::ObjectPtr;

constexpr int32_t kStand = 110;
constexpr int32_t kOpenDoor = 167;
constexpr int32_t kHurt = 400;
constexpr int32_t kIdleLong = 441;
constexpr int32_t kIdleShort = 440;
constexpr float kIdleRange = 500.0f;

// Turns a stored id into an object, or null. The range is checked before the cast because
// narrowing would alias ids: 4294967297 would become 1 and find an unrelated object.
ObjectPtr ObjectOf(int64_t id)
{
    ObjectPtr object;
    if (id > 0 && id <= UINT32_MAX &&
        GAMEOBJECTMANAGER().GetObjectPtr(static_cast<uint32_t>(id), object))
        return object;
    return nullptr;
}

// A null object counts as not having the flag, so handlers can test a partner that may be gone
// without a check of their own.
bool Flag(const ObjectPtr& object, int32_t id)
{
    return object && object->GetBoolVariable(id);
}

// The staff member's home: the first entry of its linked objects.
ObjectPtr HomeOf(const ObjectPtr& staff)
{
    return ObjectOf(LinkedObjects::GetAt(staff, 0));
}

// The first object with the flag linked to the object with the id.
ObjectPtr LinkedTo(const ObjectPtr& object, int32_t flag)
{
    if (!object)
        return nullptr;
    // The search goes by the object's id and yields an id again; ObjectOf turns a result without a
    // valid object into null.
    return ObjectOf(LinkedObjects::FindFirstById(object->GetId(), flag, 0));
}

// The collision queries of one tick handler stay inside the staff member's work area; the
// limit is lifted when the handler ends.
class WorkAreaScope
{
public:
    // Sets the limit on the one shared collision system, so queries made by the functions a
    // handler calls are limited too.
    explicit WorkAreaScope(const ObjectPtr& staff)
    {
        COLLISIONSYSTEM().SetUpdateParameters(StaffAIController::GetInfluenceRadius(staff),
                                              StaffAIController::GetInfluenceCentre(staff));
    }
    // Runs on every early return of a handler. It resets to zero rather than to the previous
    // values, so scopes must not be nested: the inner one would lift the outer one's limit.
    ~WorkAreaScope() { COLLISIONSYSTEM().SetUpdateParameters(0.0f, cPosition{}); }
    WorkAreaScope(const WorkAreaScope&) = delete;
    WorkAreaScope& operator=(const WorkAreaScope&) = delete;
};

// Picks the free state from INDOOR, so that flag has to be up to date before the call.
void Back(GameObject& staff)
{
    ChangeAIState(staff, GetBool(staff, INDOOR) ? S::FreeIndoors : S::FreeOutdoors);
}

void StopAndFree(const ObjectPtr& staff)
{
    StopMoving(staff);
    ChangeAIState(*staff, S::FreeOutdoors);
}

// The way out of a run to a job. GoOnWithJob switched run mode on for it, so it is cleared here
// together with the dive and fly modes before the member is free again.
void GiveUp(const ObjectPtr& staff)
{
    StopMoving(staff);
    SetRunMode(staff, false);
    SetDiveMode(staff, false);
    SetFlyMode(staff, false);
    ChangeAIState(*staff, S::FreeOutdoors);
}

// Stricter than HasArrived alone: the door and passage handlers also wait until the motion has
// ended before they change partner or start the next walk.
bool IsSettled(const ObjectPtr& staff)
{
    return HasArrived(staff) && !IsInMotion(staff);
}

// Whether the walk goes on: false (after stopping and freeing the staff member) when the task
// is lost or a missed target finds no new path.
bool KeepWalking(const ObjectPtr& staff)
{
    // ReplanPath is reached only with a valid task and a missed target, so an undisturbed walk is
    // never planned again. After false the state has already changed, and the caller must return
    // without touching it.
    if (!IsNavigationTaskValid(staff) || (IsTargetMissed(staff) && !ReplanPath(staff)))
    {
        StopAndFree(staff);
        return false;
    }
    return true;
}

// Where a finished or interrupted job leaves the staff member standing: beside the partner
// indoors, free outdoors.
void StandAfterWork(const ObjectPtr& staff, const ObjectPtr& partner)
{
    // partner may be null here, since TickWork also calls this when the interactor is no longer in
    // place.
    StopAt(staff, kStand, GetBool(*staff, INDOOR) ? partner : nullptr, 0);
    Back(*staff);
}
} // namespace

bool StaffAIController::ProcessState(const ObjectPtr& staff, StateEvent event, AIMessage* message,
                                     int32_t state)
{
    // The handlers dereference staff without a check of their own, so this guard has to come
    // before the dispatch.
    if (!staff)
        return false;
    if (state == S::Global)
    {
        // A message of code 3 is only acknowledged: the result is true, but nothing about the
        // staff member changes.
        if (event == StateEvent::Message)
            return message && message->code == 3;
        if (event == StateEvent::Tick)
            return TickGlobal(staff);
        return false;
    }
    if (event != StateEvent::Tick)
        return false;
    switch (state)
    {
    case S::Start:
        TickStart(staff);
        return true;
    case S::FreeOutdoors:
        TickFreeOutdoors(staff);
        return true;
    case S::FreeIndoors:
        TickFreeIndoors(staff);
        return true;
    case S::WalkToJob:
        TickWalkToJob(staff);
        return true;
    case S::RunToJob:
        TickRunToJob(staff);
        return true;
    case S::WalkIdle:
        TickWalkIdle(staff);
        return true;
    case S::DoorIn:
        TickDoorIn(staff);
        return true;
    case S::DoorOut:
        TickDoorOut(staff);
        return true;
    case S::PassageEntry:
        TickPassageEntry(staff);
        return true;
    case S::PassageWalk:
        TickPassageWalk(staff);
        return true;
    case S::Work:
        TickWork(staff);
        return true;
    case S::Held:
        TickHeld(staff);
        return true;
    case S::Injured:
        TickInjured(staff);
        return true;
    case S::Dead:
        actorwalk::Decay(staff, GetInterval(), actorwalk::WithoutDecay::Stay);
        return true;
    default: // 4 (after a bridge), 10, 11 and 14: the staff member stays as it is
        return false;
    }
}

bool StaffAIController::OnMachineStart()
{
    return true;
}

void StaffAIController::OnMachineStop() {}

bool StaffAIController::OnObjectRemoved(const ObjectPtr&)
{
    return true;
}

bool StaffAIController::DoWork(const ObjectPtr&, const ObjectPtr&)
{
    return false;
}

AnimCode StaffAIController::GetObjectAction(const ObjectPtr&, const ObjectPtr&, NeedCode,
                                            float& score)
{
    score = 0.0f;
    return ANIM_NONE;
}

cPosition StaffAIController::GetInfluenceCentre(const std::shared_ptr<GameObject>& staff)
{
    return InfluenceArea::GetInfluencePosition(staff);
}

float StaffAIController::GetInfluenceRadius(const std::shared_ptr<GameObject>& staff)
{
    return InfluenceArea::GetInfluenceRadius(staff);
}

// Looks up the home itself instead of going through InfluenceArea; a null staff member and a
// missing home both give 0.
float StaffAIController::GetMaxInfluenceRadius(const std::shared_ptr<GameObject>& staff)
{
    const ObjectPtr home = staff ? HomeOf(staff) : nullptr;
    return home ? GetFloat(*home, MAXINFLUENCERADIUS) : 0.0f;
}

// Takes the tick count modulo 2 pi and compares it with pi/4 (about 0.785) and pi/2 (about 1.571).
// Tick 7 leaves 0.717 and gives 441, tick 1 gives 440, tick 2 gives stand. Over many ticks each
// idle comes up about one time in eight and stand the other six.
AnimCode StaffAIController::IdleAnimation(int64_t tickCount)
{
    constexpr double kQuarterPi = std::numbers::pi / 4.0;
    const double x = std::fmod(static_cast<double>(tickCount), 2.0 * std::numbers::pi);
    if (x < kQuarterPi)
        return static_cast<AnimCode>(kIdleLong);
    if (x < 2.0 * kQuarterPi)
        return static_cast<AnimCode>(kIdleShort);
    return static_cast<AnimCode>(kStand);
}

bool StaffAIController::GoIdleAtCentre(const ObjectPtr& staff)
{
    const cPosition centre = GetInfluenceCentre(staff);
    // Cell -1 means there is no usable centre on the mesh, so no search for a free place is
    // started.
    if (centre.cell == -1)
        return false;
    return GoToNearestFree(staff, centre, kIdleRange, -1.0f,
                           IdleAnimation(AISYSTEM().GetTickCount()), true);
}

bool StaffAIController::GoToHomeDoor(const ObjectPtr& staff)
{
    // A missing home needs no check of its own, as LinkedTo passes null through.
    const ObjectPtr door = LinkedTo(HomeOf(staff), DOOR);
    if (!door)
        return false;
    cPosition position;
    float heading = -1.0f;
    if (!FindDoorExitPosition(staff, door, position, heading, true))
        return false;
    return GoTo(staff, position, heading, IdleAnimation(AISYSTEM().GetTickCount()), door, 0, false);
}

void StaffAIController::GoOnWithJob(const ObjectPtr& staff, bool run, bool door)
{
    SetRunMode(staff, run);
    SetAvoidMode(staff, false);
    // door wins over run: a job with both flags goes to DoorIn, though run mode stays on for the
    // way there.
    ChangeAIState(*staff, door ? S::DoorIn : run ? S::RunToJob : S::WalkToJob);
}

bool StaffAIController::TickGlobal(const ObjectPtr& staff)
{
    GameObject& s = *staff;
    // Comes before the early return, so the condition code is refreshed even for a protected state
    // or with gravity mode off. The 0 asks for the code alone, without panel labels.
    GetStaffConditionLabels(staff, 0);
    if (AIStates::IsProtected(GetAIState(s)) || !GetGravityMode(staff))
        return true;
    // The condition code already shows an injury above 0, but only one above 0.5 stops the member:
    // at 0.3 it is marked injured and carries on.
    if (GetFloat(s, INJURY) > 0.5f)
    {
        bool found = false;
        const std::u16string& name = s.FindWStringVariable(OBJECTNAME, found);
        MESSAGESYSTEM().AddMessage(u"injured", s.GetId(), false, name);
        StopAt(staff, kHurt, nullptr, 0);
        SetRunMode(staff, false);
        SetAvoidMode(staff, false);
        SetWayMode(staff, false);
        ChangeAIState(s, S::Injured);
    }
    return true;
}

// Gravity mode has to be on before the first free state, because TickFreeOutdoors does nothing
// without it and TickGlobal skips the injury check. INDOOR then decides where the member begins.
void StaffAIController::TickStart(const ObjectPtr& staff)
{
    SetGravityMode(staff, true);
    SetSmoothMode(staff, true);
    Back(*staff);
}

void StaffAIController::TickFreeOutdoors(const ObjectPtr& staff)
{
    WorkAreaScope area(staff);
    GameObject& s = *staff;
    if (!GetGravityMode(staff))
        return;
    // A walk already under way is taken over as it is; searching for a job here could replace its
    // target. TickWalkToJob sorts out on arrival whether it was a job.
    if (IsNavigating(staff))
    {
        ChangeAIState(s, S::WalkToJob);
        return;
    }
    NeedCode need = NEED_NONE;
    bool run = false;
    bool door = false;
    // On success FindJob has already started the walk, so only the modes and the state are left to
    // set.
    if (FindJob(staff, need, run, door))
    {
        GoOnWithJob(staff, run, door);
        return;
    }
    // Nothing to do: a walk about the home, within its wider radius of the member's position.
    COLLISIONSYSTEM().SetUpdateParameters(GetMaxInfluenceRadius(staff), GetPos(s, POSITION));
    // The door of the home is tried only when no walk to the centre could be started. If both
    // fail, the state stays and the next tick begins with a new job search.
    if (GoIdleAtCentre(staff) || GoToHomeDoor(staff))
    {
        SetRunMode(staff, false);
        SetAvoidMode(staff, false);
        ChangeAIState(s, S::WalkIdle);
    }
}

void StaffAIController::TickFreeIndoors(const ObjectPtr& staff)
{
    WorkAreaScope area(staff);
    GameObject& s = *staff;
    // INTERACTORID has to hold the building here, not the door used to enter it; TickDoorIn and
    // TickDoorOut store it before they switch to this state.
    const ObjectPtr building = ObjectOf(GetObjectId(s, INTERACTORID));
    if (!building)
    {
        SetBool(s, INDOOR, false);
        ChangeAIState(s, S::FreeOutdoors);
        return;
    }
    // The order sets the priority: a job inside, then leaving through a door, then a passage. Each
    // condition starts its own walk when it succeeds, so at most one may succeed per tick. When
    // none does, the member stays free indoors and tries again.
    if (StartIndoorJob(staff, building))
        ChangeAIState(s, S::WalkToJob);
    else if (Flag(building, BUILDING) &&
             StartJobAt(staff, building, static_cast<AnimCode>(kOpenDoor)))
    {
        SetRunMode(staff, false);
        SetAvoidMode(staff, false);
        ChangeAIState(s, S::DoorOut);
    }
    else if (EnterPassage(staff, building))
        ChangeAIState(s, S::PassageEntry);
}

void StaffAIController::TickWalkToJob(const ObjectPtr& staff)
{
    WorkAreaScope area(staff);
    GameObject& s = *staff;
    if (!KeepWalking(staff))
        return;
    if (HasArrived(staff))
    {
        // The target animation tells a job from a plain walk: one that serves a need leads to
        // Work, while one without a need, such as a walk taken over by TickFreeOutdoors may have,
        // only frees the member.
        if (NeedTables::GetAnimationNeed(GetAnim(s, TARGETANIM)) != NEED_NONE)
            ChangeAIState(s, S::Work);
        else
            Back(s);
        return;
    }
    // A job inside a staff home is no job for this walk.
    const ObjectPtr building = LinkedTo(GetInteractor(staff), BUILDING);
    // Reached only while still on the way; a member that has arrived was handled above and is not
    // stopped by this.
    if (building && building->GetFolder() == "staffhome")
        StopAndFree(staff);
}

// Follows a target that may move during the approach. Each tick does one thing: plan anew, replan
// a missed path, or check the arrival; a successful new plan keeps the state and is judged on the
// next tick.
void StaffAIController::TickRunToJob(const ObjectPtr& staff)
{
    WorkAreaScope area(staff);
    GameObject& s = *staff;
    const ObjectPtr partner = GetInteractor(staff);
    if (!IsNavigationTaskValid(staff))
    {
        // The target has moved: the way to it is planned anew.
        const int32_t target = GetAnim(s, TARGETANIM);
        // Stand as target animation means there is no job left to resume, so no new walk is tried.
        // Otherwise the stored animation is reused, which keeps the job the same.
        if (target == kStand || !StartJobAt(staff, partner, static_cast<AnimCode>(target)))
            GiveUp(staff);
        return;
    }
    if (IsTargetMissed(staff))
    {
        if (!ReplanPath(staff))
            GiveUp(staff);
        return;
    }
    if (!HasArrived(staff))
        return;
    // Arrival alone is not enough: a partner that is now indoors, or a member not yet playing the
    // target animation, ends the job here instead of starting Work.
    if (Flag(partner, INDOOR) || GetAnim(s, ANIMATION) != GetAnim(s, TARGETANIM))
        GiveUp(staff);
    else
    {
        SetRunMode(staff, false);
        ChangeAIState(s, S::Work);
    }
}

// An idle walk can be interrupted: a job is looked for on every tick of it. Once the path is gone,
// the member is freed and TickFreeOutdoors chooses again.
void StaffAIController::TickWalkIdle(const ObjectPtr& staff)
{
    WorkAreaScope area(staff);
    if (!GameObjectHasPath(staff))
    {
        StopAndFree(staff);
        return;
    }
    NeedCode need = NEED_NONE;
    bool run = false;
    bool door = false;
    if (FindJob(staff, need, run, door))
        GoOnWithJob(staff, run, door);
}

void StaffAIController::TickDoorIn(const ObjectPtr& staff)
{
    WorkAreaScope area(staff);
    GameObject& s = *staff;
    if (!KeepWalking(staff) || !IsSettled(staff))
        return;
    // INDOOR is only read here. If it is still unset once the member has settled, the entry did
    // not take place and the member is free outdoors.
    if (!GetBool(s, INDOOR))
    {
        ChangeAIState(s, S::FreeOutdoors);
        return;
    }
    const ObjectPtr building = LinkedTo(GetInteractor(staff), BUILDING);
    // The state is kept, so the link from the door to its building is looked up again on the next
    // tick.
    if (!building)
        return;
    // Inside, the building is the partner the free indoor state works from.
    if (Flag(building, CATWALK))
    {
        SetObjectId(s, INTERACTORID, static_cast<int32_t>(building->GetId()));
        // The partner is changed from door to building before this call. If the passage cannot be
        // entered now, FreeIndoors can try it again from the same partner.
        ChangeAIState(s, EnterPassage(staff, building) ? S::PassageEntry : S::FreeIndoors);
    }
    else if (Flag(building, BUILDING))
    {
        SetObjectId(s, INTERACTORID, static_cast<int32_t>(building->GetId()));
        ChangeAIState(s, S::FreeIndoors);
    }
}

void StaffAIController::TickDoorOut(const ObjectPtr& staff)
{
    WorkAreaScope area(staff);
    GameObject& s = *staff;
    if (!IsNavigationTaskValid(staff))
    {
        StopAndFree(staff);
        return;
    }
    if (IsTargetMissed(staff))
    {
        // The result is not used: unlike in KeepWalking, a failed replan does not free the member,
        // and the next tick looks at the walk again.
        ReplanPath(staff);
        return;
    }
    if (!IsSettled(staff))
        return;
    const ObjectPtr door = GetInteractor(staff);
    // A door that is gone counts as an outer one, so the member ends up outdoors with INDOOR
    // cleared.
    if (Flag(door, INDOOR))
    {
        // An inner door leads into the building it stands in.
        SetObjectId(s, INTERACTORID, GetObjectId(*door, INTERACTORID));
        ChangeAIState(s, S::FreeIndoors);
    }
    else
    {
        SetBool(s, INDOOR, false);
        ChangeAIState(s, S::FreeOutdoors);
    }
}

// Takes turns with TickPassageWalk, one round per stretch: for two stretches the states run entry,
// walk, entry, walk, and then leave the passage.
void StaffAIController::TickPassageEntry(const ObjectPtr& staff)
{
    WorkAreaScope area(staff);
    if (!IsInteractorInPlace(staff))
    {
        StopAndFree(staff);
        return;
    }
    const ObjectPtr passage = GetInteractor(staff);
    if (!passage || !IsSettled(staff))
        return;
    cPosition position;
    float heading = -1.0f;
    // If no exit is found or the walk cannot start, the state stays and the next tick tries again.
    if (FindPassageExit(staff, passage, position, heading) &&
        GoTo(staff, position, heading, kStand, passage, 0, true))
        ChangeAIState(*staff, S::PassageWalk);
}

void StaffAIController::TickPassageWalk(const ObjectPtr& staff)
{
    WorkAreaScope area(staff);
    if (!IsInteractorInPlace(staff))
    {
        StopAndFree(staff);
        return;
    }
    const ObjectPtr passage = GetInteractor(staff);
    bool more = false;
    // ContinuePassage comes last because it may start the next walk, which must wait until the
    // member has settled. passage was read before it, so the flags below belong to the stretch
    // just walked even if the call changes the partner.
    if (!passage || !IsSettled(staff) || !ContinuePassage(staff, passage, more))
        return;
    if (more)
        ChangeAIState(*staff, S::PassageEntry);
    else if (Flag(passage, BRIDGE))
        ChangeAIState(*staff, S::OffBridge);
    else if (Flag(passage, TUNNEL) || Flag(passage, CATWALK))
        ChangeAIState(*staff, S::FreeIndoors);
}

void StaffAIController::TickWork(const ObjectPtr& staff)
{
    WorkAreaScope area(staff);
    const ObjectPtr partner = GetInteractor(staff);
    // Checked on every step, because the partner can move or vanish while the job goes on.
    if (!IsInteractorInPlace(staff))
    {
        StandAfterWork(staff, partner);
        return;
    }
    if (!HasArrived(staff) || !partner)
    {
        Back(*staff);
        return;
    }
    // One step per tick: true keeps the member in Work, false ends the job. The base version
    // returns false at once, so a trade without its own DoWork is freed after one tick.
    if (!DoWork(staff, partner))
        StandAfterWork(staff, partner);
}

void StaffAIController::TickHeld(const ObjectPtr& staff)
{
    // The hold lasts as long as the partner is set and in place; clearing INTERACTORID is enough
    // to release the member on its next tick.
    if (GetObjectId(*staff, INTERACTORID) == 0 || !IsInteractorInPlace(staff))
        StopAndFree(staff);
}

void StaffAIController::TickInjured(const ObjectPtr& staff)
{
    // Recovery needs INJURY to fall to 0, although the state was entered above 0.5. The gap keeps
    // a member at 0.4 lying down instead of letting it switch back and forth around one limit.
    if (GetFloat(*staff, INJURY) <= 0.0f)
    {
        StopAt(staff, kStand, nullptr, 0);
        ChangeAIState(*staff, S::FreeOutdoors);
    }
}
