#pragma once
// The two motion modes of an interaction that replace steering. Animation-controlled motion
// carries an object along the recorded path of its animation, or glides it from the transform
// it had when the animation began (BASETRANSLATION, BASEROTATION) into the target transform of
// its interaction (TARGETTRANSLATION, TARGETROTATION), over ANIMTIME seconds of scaled move
// time; then the target animation starts. Mounted motion keeps a rider rigidly on the object it
// rides and sets it down at the dismount transform when TARGETANIM asks for "stand" (110).
#include <cstdint>
#include <memory>

class GameObject;

// One step of animation-controlled motion; next is the animation to play afterwards.
void NavigateAnimControlled(const std::shared_ptr<GameObject>& object, int32_t& next);
// One step of a rider. Without a ridden object (it vanished) nothing happens.
void NavigateMounted(const std::shared_ptr<GameObject>& object, int32_t& next);
// Puts the object at the position through its path-finding agent (the nearest free place when
// the point is blocked); an actor not yet colliding is marked COLLIDING when it now stands in a
// collision of its COLLISIONTYPE context.
void PlaceAgent(const std::shared_ptr<GameObject>& object, float x, float y, float z);
