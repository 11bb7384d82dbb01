#pragma once
// Objects with an animation or effect of their own.
//
// The synchronised animation controller ("syncanim") advances an object's TIME (seconds, read
// by the graphics each frame) against MAXTIME with the game clock, so that the animation follows
// the game speed and stands still while the game is paused. LOOP wraps it round; otherwise it
// ends on its last frame. A free-running effect (PLAY) is not advanced here, nor one held by
// STOP.
//
// StartObjectEffect and StopObjectEffect switch an object's effect on and off: the animation
// (TIME, STOP), a particle effect (PLAY with PARTICLE), the object's first sound, and the same
// for the object its CHILDID names, and that one's child and so on. A chain that leads back to
// an object already visited ends there. Only variables the object has are written.
#include "game/ai/AIController.h"

#include <cstdint>
#include <memory>

class SyncAnimController : public AIController
{
public:
    bool LoadSettings() override { return true; }
    void OnStop() override {}
    bool OnObjectAdded(const ObjectPtr&) override { return true; }
    bool OnObjectRemoved(const ObjectPtr&) override { return true; }
    void UpdateObject(const ObjectPtr& object) override;
};

// Starts the object's effect, its children's and its sound. When silent, particle effects are
// not restarted and one-shot sounds are not played (looping sounds still are).
void StartObjectEffect(const std::shared_ptr<GameObject>& object, bool silent);
// Stops the object's effect, its children's and its sound. A one-shot animation runs to its end.
void StopObjectEffect(const std::shared_ptr<GameObject>& object);
// Starts the effect of the object with the id; nothing when no object has it.
void StartObjectEffectById(uint32_t id, bool silent);
// Stops the effect of the object with the id; nothing when no object has it.
void StopObjectEffectById(uint32_t id);

// Moves an animation time on by the step against its length: past the end it wraps round when
// looping with a positive length, and otherwise stays on the last frame.
float AdvanceAnimationTime(float time, float step, float maxTime, bool loop);
