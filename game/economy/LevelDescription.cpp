#include "game/economy/LevelDescription.h"

TAMBER_DEFINE_SYSTEM(LEVELDESCRIPTION, LevelDescription)
