#pragma once
// Ground, indoor, air and water motion: the height step after the steering step. Outdoors an
// object keeps to the ground, tilts with the slope and takes its gait from it (walk, run, sneak,
// climb, walk up, walk down); in GRAVITYMODE it instead flies, falls, jumps, swims and dives by
// its height above the ground and the water, and stops when a gait of the wrong medium would
// result. Indoors (inside its interactor) it climbs to CLIMBHEIGHT and snaps to the building's
// ramp and floor levels. Heights are world units (centimetres).
#include "engine/main/NiPoint3.h"

#include <cstdint>
#include <memory>

class GameObject;
struct BlendedMove;

// move: the step's blended move when the caller has worked it out already; null: read here.
void NavigateOutdoor(const std::shared_ptr<GameObject>& object, int32_t& next,
                     const BlendedMove* move = nullptr);
void NavigateIndoor(const std::shared_ptr<GameObject>& object, int32_t& next);
void NavigateAirWater(const std::shared_ptr<GameObject>& object, int32_t& next,
                      const BlendedMove* move = nullptr);

// The ground height under the object's footprint (STANDSPACE x along the heading, y across,
// scaled by MORPHSCALE) with the ground's slope along and across its heading.
float GetGroundHeightUnder(const std::shared_ptr<GameObject>& object, float& pitch, float& roll);
float GetGroundHeightUnder(const std::shared_ptr<GameObject>& object);
// The height at which the object swims: the water surface less its SWIMDEPTH (x MORPHSCALE),
// never below the ground; the ground where there is no water.
float GetSwimHeight(const std::shared_ptr<GameObject>& object, float ground);
// The height of the building's floor ramp at (x, y), between its front and back heights, and
// the ramp's unit normal ((0, 0, 1) when the height was clamped or there is no ramp).
float GetRampHeight(const std::shared_ptr<GameObject>& building, float x, float y, float z,
                    NiPoint3& normal);
// Animation types 0, 2 and 3.
bool IsGroundAnimType(int32_t code);
// Animation types 1, 4 and 5.
bool IsWaterAnimType(int32_t code);
// The interactor exists, is neither an actor nor water, and the object is no boat.
bool InteractorIsDryObject(const std::shared_ptr<GameObject>& object);
// The interactor exists and is an actor or water.
bool InteractorIsActorOrWater(const std::shared_ptr<GameObject>& object);
