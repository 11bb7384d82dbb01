#pragma once
// Steering and stepping: one navigation step over the ground. With a target position the object
// follows its stored path (turning on the spot with a turn animation when the path bends away
// by 0.5 rad or more, correcting its heading while walking otherwise) and at the target turns
// to the heading asked for and starts the target animation; without one it turns on the spot
// to TARGETDIR or walks freely by its animation's move. Speed is never stored: it is the
// blended move of the animation (MoveBlending.h).
#include <cstdint>
#include <memory>

class GameObject;
struct BlendedMove;

void NavigateToTarget(const std::shared_ptr<GameObject>& object, int32_t& next);
void NavigateWithoutTarget(const std::shared_ptr<GameObject>& object, int32_t& next);
// The same with the step's blended move worked out by the caller. moveKept turns false when the
// step ran something that may start a new blend (an interaction prepared on arrival, a building
// entered on a bump): the move no longer holds for the rest of the step then. Everything else
// these steps run (turning, the path and collision queries, the vertical step) writes none of
// the blend's variables.
void NavigateToTarget(const std::shared_ptr<GameObject>& object, int32_t& next,
                      const BlendedMove& move, bool& moveKept);
void NavigateWithoutTarget(const std::shared_ptr<GameObject>& object, int32_t& next,
                           const BlendedMove& move, bool& moveKept);
// The turn from the heading to TARGETDIR in (-pi, pi]; 0 when TARGETDIR < 0.
float GetTurnToTargetDirection(const std::shared_ptr<GameObject>& object);
// The turn from the heading to the direction of the path's next point, in (-pi, pi].
float GetTurnToPath(const std::shared_ptr<GameObject>& object);
// The signed turn from heading to goal, in (-pi, pi].
float TurnBetween(float heading, float goal);
// Advances the object along its path by the distance (search area 50 around it), then applies
// the vertical step within MAXHEIGHT and the ground (or MINHEIGHT). Blocked: with AVOIDMODE one
// new path to the target, else the path is dropped; false when the step failed, with the
// blocking object's id (0 when unknown). side is not used.
bool StepAlongPath(const std::shared_ptr<GameObject>& object, float distance, float side, float up,
                   uint32_t& blocker);
// Moves the object by a step relative to its heading: an object with an agent through the
// collision system (sliding along what it meets when SLIDEMODE is set or the obstacle runs
// within pi/8 of the heading), one without freely within its height limits. False when
// blocked, with the direction to turn to (or -1) and the blocking object's id. With probe
// nothing changes.
bool MoveByStep(const std::shared_ptr<GameObject>& object, float forward, float side, float up,
                float& newDirection, uint32_t& blocker, bool probe);
// Sends a visitor that ran into an open building it wants to use to the building's door.
void EnterBuildingOnBump(const std::shared_ptr<GameObject>& visitor,
                         const std::shared_ptr<GameObject>& blocker);
