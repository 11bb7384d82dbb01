/*
 * Drives a vehicle along a rail track piece by piece, with stops at stations and junctions.
 * ProcessState passes each tick to the handler of the current state. From AtStation the vehicle
 * goes to refuel or onto a rail; OntoPiece and AlongPiece then alternate until no piece leads on,
 * and AtStation decides again at that junction. The handlers share INTERACTORID, which names the
 * station, junction or piece in question, so it must be right before a state changes.
 */
#include "game/behaviour/JeepRailAIController.h"

#include "game/ai/InteractionPlacement.h"
#include "game/ai/MoveBlending.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NavigationVariables.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/ActorWalk.h"
#include "game/construction/BuildTools.h"
#include "game/construction/LinkedObjects.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <cstdint>

namespace
{
using namespace navvar;
using actorwalk::CheckWalk;
using actorwalk::CollisionQueryScope;
using actorwalk::Progress;
using ObjectPtr = std::shared_ptr<GameObject>;
namespace js = JeepRailState;

constexpr int32_t kStand = 110;
constexpr int32_t kRefuel = 198;
constexpr int32_t kNeedPetrol = 31;
constexpr int32_t kGlobalMessage = 3;

bool Flag(const ObjectPtr& object, int32_t id)
{
    return object && object->GetBoolVariable(id);
}

// The n-th object (from 0) linked to the object whose flag is set.
ObjectPtr Nth(const ObjectPtr& object, int32_t flag, int32_t n)
{
    return GAMEOBJECTMANAGER().FindObject(LinkedObjects::FindFirst(object, flag, n));
}

bool InFront(const ObjectPtr& a, const ObjectPtr& b)
{
    return COLLISIONSYSTEM().IsInFront(a, b);
}

uint32_t InteractorId(const GameObject& vehicle)
{
    bool found = false;
    return vehicle.FindULongVariable(INTERACTORID, found);
}

// Does nothing for a vehicle that lacks the variable.
void SetInteractorId(GameObject& vehicle, uint32_t id)
{
    if (uint32_t* p = vehicle.FindULongVariable(INTERACTORID))
        *p = id;
}

// The object named by the vehicle's INTERACTORID.
ObjectPtr InteractorObject(const GameObject& vehicle)
{
    return GAMEOBJECTMANAGER().FindObject(InteractorId(vehicle));
}

// The kind of a track piece: the first of TUNNEL, BRIDGE and RAIL that is set; 0 none.
int32_t TrackKind(const ObjectPtr& piece)
{
    // The order decides for pieces with several flags: one with both TUNNEL and RAIL counts as a
    // tunnel, and the vehicle then goes on only to pieces that have TUNNEL too.
    for (const int32_t kind : {TUNNEL, BRIDGE, RAIL})
        if (Flag(piece, kind))
            return kind;
    return 0;
}

// A drive to the position with the target animation "stand", the target as interactor.
bool DriveTo(const ObjectPtr& vehicle, const cPosition& position, const ObjectPtr& target)
{
    return GoTo(vehicle, position, -1.0f, kStand, target, 0, true);
}

// A drive onto the piece from the side the vehicle is on.
bool DriveOnto(const ObjectPtr& vehicle, const ObjectPtr& piece)
{
    cPosition position;
    float heading = -1.0f;
    // The drive is ordered only if a passage position was found, so false can mean either no way
    // onto the piece or a refused order.
    return FindPassagePosition(vehicle, piece, position, heading) &&
           DriveTo(vehicle, position, piece);
}

// INDOOR must agree with INTERACTORID here, because TickAtStation deletes a vehicle whose
// interactor cannot be found.
int32_t Home(const GameObject& vehicle)
{
    return GetBool(vehicle, INDOOR) ? js::AtStation : js::Idle;
}

// The check of states 12 and 13: false when the vehicle was stopped and sent to Idle or is
// still on its way; true when it has arrived and stands still.
bool CheckTrackStep(const ObjectPtr& vehicle)
{
    if (!IsInteractorInPlace(vehicle))
    {
        StopMoving(vehicle);
        ChangeAIState(*vehicle, js::Idle);
        return false;
    }
    // Waiting for standstill as well as arrival means that the next drive is ordered only once the
    // vehicle has stopped rolling.
    return HasArrived(vehicle) && !IsInMotion(vehicle);
}
} // namespace

bool JeepRailAIController::OnObjectAdded(const ObjectPtr& object)
{
    return StateMachine::OnObjectAdded(object);
}

bool JeepRailAIController::OnObjectRemoved(const ObjectPtr& object)
{
    return StateMachine::OnObjectRemoved(object);
}

bool JeepRailAIController::OnMachineStart()
{
    return true;
}

void JeepRailAIController::OnMachineStop() {}

// The global state accepts ticks without doing anything and, of the messages, only the one with
// the expected code. The other states react to ticks alone. False means that the event was not
// handled, which also goes for a state without a handler.
bool JeepRailAIController::ProcessState(const ObjectPtr& object, StateEvent event,
                                        AIMessage* message, int32_t state)
{
    if (!object)
        return false;
    if (state == js::Global)
    {
        if (event == StateEvent::Tick)
            return true;
        return event == StateEvent::Message && message && message->code == kGlobalMessage;
    }
    if (event != StateEvent::Tick)
        return false;
    switch (state)
    {
    case js::Start:
        return TickStart(object);
    case js::Idle:
        return TickIdle(object);
    case js::AtStation:
        return TickAtStation(object);
    case js::Drive:
        return TickDrive(object);
    case js::EnterBuilding:
        return TickEnterBuilding(object);
    case js::OntoPiece:
        return TickOntoPiece(object);
    case js::AlongPiece:
        return TickAlongPiece(object);
    case js::Refuel:
        return TickRefuel(object);
    case js::Placed:
        return TickPlaced(object);
    case js::Dead:
        return TickDead(object);
    default:
        return false;
    }
}

bool JeepRailAIController::TickStart(const ObjectPtr& vehicle)
{
    SetGravityMode(vehicle, true);
    SetSmoothMode(vehicle, true);
    // A vehicle that starts inside a building goes straight to the station state, others wait in
    // Idle.
    ChangeAIState(*vehicle, Home(*vehicle));
    return true;
}

bool JeepRailAIController::TickIdle(const ObjectPtr& vehicle)
{
    // The scope object has a name so that it lasts until the method returns; an unnamed temporary
    // would end before the queries below.
    CollisionQueryScope radius(*vehicle);
    // Idle orders no drive itself. It only follows a navigation that is already under way.
    if (IsNavigating(vehicle))
        ChangeAIState(*vehicle, js::Drive);
    return true;
}

bool JeepRailAIController::TickAtStation(const ObjectPtr& vehicle)
{
    CollisionQueryScope radius(*vehicle);
    GameObject& v = *vehicle;
    const ObjectPtr home = InteractorObject(v);
    // A vehicle whose station or junction no longer exists is deleted. The method returns at once,
    // since nothing may be done with the vehicle after that.
    if (!home)
    {
        BuildTools::DeleteObject(v.GetId(), false);
        return true;
    }
    if (Flag(home, STATION))
    {
        // Fuel comes before departure, so a vehicle low on petrol does not leave even if its
        // INTERACTCOUNT would let it go.
        if (TryRefuel(vehicle, home))
        {
            ChangeAIState(v, js::Drive);
            return true;
        }
        // With a count of 0 or less the vehicle stays and asks again on the next tick.
        if (GetLong(v, INTERACTCOUNT) <= 0)
            return true;
        // The rail that leaves the station forwards; the first when there is no second.
        ObjectPtr rail = Nth(home, RAIL, 0);
        // The second rail is taken without testing its direction. A station with a single rail
        // uses it even when it lies behind.
        if (rail && !InFront(home, rail))
            if (ObjectPtr second = Nth(home, RAIL, 1))
                rail = second;
        if (rail && DriveOntoTrack(vehicle, rail))
            ChangeAIState(v, js::OntoPiece);
        return true;
    }
    if (!Flag(home, JAMB))
        return true;
    // At a junction: to its station when it has one, else on along the track.
    ObjectPtr station = Nth(home, STATION, 0);
    // The test is made from the station's side: one that has the junction in front of it is passed
    // over for the second station, if there is one.
    if (station && InFront(station, home))
        if (ObjectPtr second = Nth(home, STATION, 1))
            station = second;
    if (station)
    {
        if (DriveTo(vehicle, GetPos(*station, POSITION), station))
            ChangeAIState(v, js::Drive);
        return true;
    }
    // The piece ahead of the vehicle; a single piece counts on either side, so a dead end
    // sends the vehicle back the way it came.
    ObjectPtr piece = Nth(home, FENCE, 0);
    // With two pieces and neither ahead, the result is null and the vehicle stays where it is. The
    // second piece is thus tested for direction, unlike the second rail of a station.
    if (piece && !InFront(vehicle, piece))
        if (ObjectPtr second = Nth(home, FENCE, 1))
            piece = InFront(vehicle, second) ? second : nullptr;
    // The piece at a junction is itself the next one to enter, so DriveOnto is called directly.
    // DriveOntoTrack would skip to the neighbour of the piece.
    if (Flag(piece, RAIL) && DriveOnto(vehicle, piece))
        ChangeAIState(v, js::OntoPiece);
    return true;
}

bool JeepRailAIController::TickDrive(const ObjectPtr& vehicle)
{
    CollisionQueryScope radius(*vehicle);
    GameObject& v = *vehicle;
    // A path that was lost or could not be planned again ends the trip in Idle. A replanned one
    // counts as still driving.
    switch (CheckWalk(vehicle))
    {
    case Progress::Lost:
    case Progress::NotReplanned:
        StopMoving(vehicle);
        ChangeAIState(v, js::Idle);
        break;
    case Progress::Replanned:
    case Progress::Walking:
        break;
    case Progress::Arrived:
        // The target animation tells what the drive was for. One that belongs to a need leads to
        // Refuel, which is how an order from TryRefuel gets there; a plain stand leads to the
        // station or to Idle.
        ChangeAIState(v, NeedTables::GetAnimationNeed(GetAnim(v, TARGETANIM)) != 0 ? js::Refuel
                                                                                   : Home(v));
        break;
    }
    return true;
}

bool JeepRailAIController::TickEnterBuilding(const ObjectPtr& vehicle)
{
    CollisionQueryScope radius(*vehicle);
    GameObject& v = *vehicle;
    // The task is checked before arrival, so a vehicle whose goal has become invalid stops at once
    // instead of finishing the drive.
    if (!IsNavigationTaskValid(vehicle))
    {
        StopMoving(vehicle);
        ChangeAIState(v, js::Idle);
        return true;
    }
    if (!HasArrived(vehicle) || IsInMotion(vehicle))
        return true;
    if (!GetBool(v, INDOOR))
    {
        ChangeAIState(v, js::Idle);
        return true;
    }
    const uint32_t building = LinkedObjects::FindFirstById(InteractorId(v), BUILDING, 0);
    // AtStation expects the id of the building itself, so the id of the object that was driven to
    // is replaced by that of the building linked to it before the state changes.
    SetInteractorId(v, building);
    if (GAMEOBJECTMANAGER().FindObject(building))
        ChangeAIState(v, js::AtStation);
    return true;
}

// Runs when the vehicle stands at the near end of a piece and sends it to the far end. The piece
// stays the interactor, so TickAlongPiece can look it up again. If no exit is found or the drive
// is refused, the state stays and the next tick tries again.
bool JeepRailAIController::TickOntoPiece(const ObjectPtr& vehicle)
{
    CollisionQueryScope radius(*vehicle);
    if (!CheckTrackStep(vehicle))
        return true;
    const ObjectPtr piece = InteractorObject(*vehicle);
    if (!piece)
        return true;
    cPosition position;
    float heading = -1.0f;
    if (FindPassageExit(vehicle, piece, position, heading) && DriveTo(vehicle, position, piece))
        ChangeAIState(*vehicle, js::AlongPiece);
    return true;
}

bool JeepRailAIController::TickAlongPiece(const ObjectPtr& vehicle)
{
    CollisionQueryScope radius(*vehicle);
    if (!CheckTrackStep(vehicle))
        return true;
    const ObjectPtr piece = InteractorObject(*vehicle);
    bool moved = false;
    // A vehicle that was sent onto another piece repeats the cycle with OntoPiece. One that found
    // no way on is handled as standing at the junction, whose id is then in INTERACTORID.
    if (piece && AdvanceAcrossJunction(vehicle, piece, moved))
        ChangeAIState(*vehicle, moved ? js::OntoPiece : js::AtStation);
    return true;
}

bool JeepRailAIController::TickRefuel(const ObjectPtr& vehicle)
{
    CollisionQueryScope radius(*vehicle);
    GameObject& v = *vehicle;
    const ObjectPtr station = GetInteractor(vehicle);
    // An indoor vehicle stands with the station as its interactor, because the station state looks
    // that up next. Outdoors there is nothing to hold on to.
    const auto finish = [&]
    {
        const bool indoor = GetBool(v, INDOOR);
        StopAt(vehicle, kStand, indoor ? station : nullptr, 0);
        ChangeAIState(v, indoor ? js::AtStation : js::Idle);
    };
    if (!IsInteractorInPlace(vehicle))
    {
        finish();
        return true;
    }
    if (!HasArrived(vehicle))
    {
        ChangeAIState(v, Home(v));
        return true;
    }
    // Reads the animation being played, not the target. If it serves no need, there is nothing to
    // wait for and the vehicle leaves the state.
    const int32_t need = NeedTables::GetAnimationNeed(GetAnim(v, ANIMATION));
    if (need == 0)
    {
        ChangeAIState(v, Home(v));
        return true;
    }
    bool found = false;
    const int32_t id = NeedTables::GetSatisfactionVariable(need);
    const float sat = id == NeedTables::kNoVariable ? 0.0f : v.FindFloatVariable(id, found);
    // Refuelling goes on until the satisfaction is a full 1, although it starts only at or below
    // the threshold. A vehicle that has just finished therefore does not turn back for more.
    if (!found || sat < 1.0f)
        return true;
    finish();
    return true;
}

bool JeepRailAIController::TickPlaced(const ObjectPtr& vehicle)
{
    // The vehicle stays in this state as long as it has an interactor that is in place. Once that
    // ends, it is stopped and becomes Idle.
    if (InteractorId(*vehicle) != 0 && IsInteractorInPlace(vehicle))
        return true;
    StopMoving(vehicle);
    ChangeAIState(*vehicle, js::Idle);
    return true;
}

bool JeepRailAIController::TickDead(const ObjectPtr& vehicle)
{
    actorwalk::Decay(vehicle, GetInterval(), actorwalk::WithoutDecay::Count);
    return true;
}

bool JeepRailAIController::TryRefuel(const ObjectPtr& vehicle, const ObjectPtr& station)
{
    if (!vehicle || !Flag(station, STATION))
        return false;
    const GameObject& v = *vehicle;
    const int32_t id = NeedTables::GetSatisfactionVariable(kNeedPetrol);
    // A need without a satisfaction variable is treated as empty, with the value 0.
    const float sat = id == NeedTables::kNoVariable ? 0.0f : GetFloat(v, id);
    if (sat > NeedTables::GetSatisfactionThreshold(kNeedPetrol))
        return false;
    // The vehicle stays where it is and refuels at the station, whether or not the order
    // could be given: the drive state sorts that out.
    GoTo(vehicle, GetPos(v, POSITION), -1.0f, kRefuel, station, 0, true);
    return true;
}

// The given piece is the one next to the station; the vehicle is sent to the first FENCE neighbour
// of that piece. Both must be of the same kind, so a tunnel piece followed by plain rail is
// refused.
bool JeepRailAIController::DriveOntoTrack(const ObjectPtr& vehicle, const ObjectPtr& piece)
{
    if (!vehicle || !piece)
        return false;
    const int32_t kind = TrackKind(piece);
    const ObjectPtr next = Nth(piece, FENCE, 0);
    if (!next || kind == 0 || !Flag(next, kind))
        return false;
    if (!DriveOnto(vehicle, next))
        return false;
    // The lift comes after the drive was accepted, so a refused order leaves the vehicle at its
    // height.
    if (kind == BRIDGE)
        actorwalk::LiftOnto(*vehicle, *next);
    return true;
}

// False means that the junction at the vehicle's end could not be determined, and the caller tries
// again. True with moved set means that the next piece is being entered; true without it means
// that the trip ends here.
bool JeepRailAIController::AdvanceAcrossJunction(const ObjectPtr& vehicle, const ObjectPtr& piece,
                                                 bool& moved)
{
    moved = false;
    if (!vehicle || !piece)
        return false;
    const int32_t kind = TrackKind(piece);
    ObjectPtr junction;
    uint32_t lastLookup = 0;
    if (!actorwalk::JambAtActorsEnd(piece, vehicle, junction, lastLookup))
        return false;
    if (kind != 0 && junction)
    {
        const int32_t count = LinkedObjects::Count(junction, kind);
        for (int32_t i = 0; i < count; ++i)
        {
            const ObjectPtr next = Nth(junction, kind, i);
            // Leaving out the current piece keeps the vehicle from turning back. Stations are left
            // to TickAtStation: at a junction that links only this piece and a station, the loop
            // finds nothing, the state becomes AtStation, and that handler orders the drive to the
            // station.
            if (!next || next == piece || Flag(next, STATION))
                continue;
            // The first piece that accepts the drive is taken; a refusal just moves the loop on to
            // the next link.
            if (DriveOnto(vehicle, next))
            {
                if (kind == BRIDGE)
                    actorwalk::LiftOnto(*vehicle, *piece);
                moved = true;
                return true;
            }
        }
    }
    // No way on: the trip ends at the junction last looked up.
    SetInteractorId(*vehicle, lastLookup);
    return true;
}
