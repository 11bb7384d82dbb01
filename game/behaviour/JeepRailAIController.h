#pragma once
// The jeep rail's vehicles ("jeeprailai"). A vehicle waits at its station until passengers are
// aboard, then drives piece by piece along the track: onto a piece, along it, across the
// junction at its end onto the next piece, until a junction offers no further piece and the
// vehicle drives to that junction's station. It refuels at a station when its petrol runs low,
// and it is deleted when the station or junction it is at no longer exists. The driving itself
// is the navigation's; this machine chooses the targets and the states. Everything lives in the
// vehicle's variables, so a saved vehicle resumes where it was.
#include "game/behaviour/StateMachine.h"

#include <cstdint>
#include <memory>

class GameObject;

// The values of AISTATE for a vehicle; other numbers are not handled.
namespace JeepRailState
{
inline constexpr int32_t Global = 0;
inline constexpr int32_t Start = 1;
inline constexpr int32_t Idle = 2;      // outside, stopped, until someone gives it a task
inline constexpr int32_t AtStation = 3; // at its station or at a junction
inline constexpr int32_t Drive = 5;     // to a target: a station or the refuelling spot
inline constexpr int32_t EnterBuilding = 8;
inline constexpr int32_t OntoPiece = 12; // driving onto a track piece
inline constexpr int32_t AlongPiece = 13;
inline constexpr int32_t Refuel = 15;
inline constexpr int32_t Placed = 16; // placed in an interaction by the navigation
inline constexpr int32_t Dead = 18;
} // namespace JeepRailState

class JeepRailAIController : public StateMachine
{
public:
    // As the state machine's.
    bool OnObjectAdded(const ObjectPtr& object) override;
    bool OnObjectRemoved(const ObjectPtr& object) override;
    // States 1, 2, 3, 5, 8, 12, 13, 15, 16 and 18 handle only Tick (true, whatever they did);
    // state 0 handles Tick and a message of code 3; any other state or event answers false.
    bool ProcessState(const ObjectPtr& object, StateEvent event, AIMessage* message,
                      int32_t state) override;
    // True.
    bool OnMachineStart() override;
    // Nothing.
    void OnMachineStop() override;

    // At a station with its petrol satisfaction at or below the petrol threshold: the vehicle
    // stays where it is and starts refuelling there. False for anything but a station and for
    // a vehicle with enough petrol.
    static bool TryRefuel(const ObjectPtr& vehicle, const ObjectPtr& station);
    // Drives onto the first track piece linked to the piece, which must be of the piece's kind
    // (tunnel, bridge or rail); onto a bridge at that piece's deck height.
    static bool DriveOntoTrack(const ObjectPtr& vehicle, const ObjectPtr& piece);
    // From the end of the piece, across the junction on the vehicle's side onto another piece
    // of the same kind (never a station); moved tells whether a drive started. Without a
    // further piece the vehicle's INTERACTORID becomes the id of the last junction looked up
    // (0 when that lookup found none) and the answer is true; false when the piece has two
    // junctions and both lie on the other side.
    static bool AdvanceAcrossJunction(const ObjectPtr& vehicle, const ObjectPtr& piece,
                                      bool& moved);

private:
    bool TickStart(const ObjectPtr& vehicle);
    bool TickIdle(const ObjectPtr& vehicle);
    bool TickAtStation(const ObjectPtr& vehicle);
    bool TickDrive(const ObjectPtr& vehicle);
    bool TickEnterBuilding(const ObjectPtr& vehicle);
    bool TickOntoPiece(const ObjectPtr& vehicle);
    bool TickAlongPiece(const ObjectPtr& vehicle);
    bool TickRefuel(const ObjectPtr& vehicle);
    bool TickPlaced(const ObjectPtr& vehicle);
    bool TickDead(const ObjectPtr& vehicle);
};
