#include "game/ai/SyncAnimController.h"

void StartObjectEffectById(uint32_t, bool) {}

void StopObjectEffectById(uint32_t) {}
