#pragma once
// Starting and stopping an object's own animation or effect.
// TODO: the synchronised animation controller ("syncanim") and the object effects it starts
// and stops (TIME, STOP, PLAY, PARTICLE, the child object and the object's sound) are not
// built yet; until they are, these calls do nothing.
#include <cstdint>

// Starts the effect of the object with the id; nothing when no object has it.
void StartObjectEffectById(uint32_t id, bool silent);
// Stops the effect of the object with the id; nothing when no object has it.
void StopObjectEffectById(uint32_t id);
