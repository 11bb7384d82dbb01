#pragma once
// Interaction placement and preparation. An object that reaches its interactor must stand where
// and how its target animation expects (the interactor's node of the animation's name, moved by
// the "offset"/"heading" variables of the object and the "interactoroffset"/"interactorheading"
// variables of the interactor); when the target animation is about to start, the preparation
// takes the fee, mounts the object on what it rides, starts jumps and stair climbs with their
// moves, and puts a partner actor into its interaction state. The position finders answer where
// an object stands to pass a door, a passage or stairs.
//
// Nothing here keeps state: every decision is written into the variables of the objects.
#include "engine/main/NiPoint3.h"
#include "platform/pathengine/Position.h"

#include <cstdint>
#include <memory>

class GameObject;

// Sets TARGETTRANSLATION and TARGETROTATION of the object for playing the animation code at the
// interactor, and INTERACTORPOS and INTERACTORDIR from the interactor as it stands now.
void ComputeInteractionTransform(const std::shared_ptr<GameObject>& object,
                                 const std::shared_ptr<GameObject>& interactor, int32_t code);

// Prepares the start of the target animation next with the object's interactor; next may
// change. True when the interaction was handled here (the caller then reads the blended move
// again).
bool PrepareInteraction(const std::shared_ptr<GameObject>& object, int32_t& next);

// The per-step translation of a jump over the obstacle that rises jumpHeight above it: forward
// speed and upward speed times the seconds per tick (gravity is applied by the step).
NiPoint3 ComputeJumpMove(const std::shared_ptr<GameObject>& jumper,
                         const std::shared_ptr<GameObject>& obstacle, float jumpHeight);

// Sends a visitor standing in front of the door through it: on the way in the building's fee is
// taken (a visitor that cannot pay, or a closed building, stops it); on the way out it walks to
// the place beyond the door. Nothing happens unless the object stands at its target facing its
// target direction.
void PassDoor(const std::shared_ptr<GameObject>& object, const std::shared_ptr<GameObject>& door);

// The place from which the object passes the door (the outer side when front) and the heading
// through it. False when the door is lower or narrower than the object or there is no place on
// the mesh. A door at least twice as wide as the object is passed off-centre.
bool FindDoorPassPosition(const std::shared_ptr<GameObject>& object,
                          const std::shared_ptr<GameObject>& door, cPosition& position,
                          float& heading, bool front);
// As FindDoorPassPosition, with the heading turned about.
bool FindDoorExitPosition(const std::shared_ptr<GameObject>& object,
                          const std::shared_ptr<GameObject>& door, cPosition& position,
                          float& heading, bool front);
// The places at which the object enters and leaves a passable stretch (a bridge, tunnel or
// track piece) from the side it is on. False when the stretch is narrower than the object.
bool FindPassagePosition(const std::shared_ptr<GameObject>& object,
                         const std::shared_ptr<GameObject>& passage, cPosition& position,
                         float& heading);
bool FindPassageExit(const std::shared_ptr<GameObject>& object,
                     const std::shared_ptr<GameObject>& passage, cPosition& position,
                     float& heading);
// The foot (up) or head (down) of the stairs of a building, on the walking line of the object,
// and the heading onto the steps. False when the stairs are too narrow or the place is off the
// mesh.
bool FindStairsPosition(const std::shared_ptr<GameObject>& object,
                        const std::shared_ptr<GameObject>& stairs, cPosition& position,
                        float& heading, bool up);

// The animation code a ridden object keeps in an object-id variable (ANIMMOUNT, ANIMDISMOUNT):
// 0 when the object lacks the variable, and 0 with a console entry when the value lies outside
// the animation tables, so that it never indexes one.
int32_t GetStoredAnimCode(const std::shared_ptr<GameObject>& object, int32_t variable);

// Where the placement reads the world transform of a named node of an object's graphic: 13
// floats, the rotation row by row, the translation and the scale. The graphic system's by
// default; tests put their own in place. Returns the lookup it replaces (null: the default).
using NodeTransformLookup = bool (*)(const std::shared_ptr<GameObject>& object, const char* name,
                                     float out[13]);
NodeTransformLookup InstallNodeTransformLookup(NodeTransformLookup lookup);
