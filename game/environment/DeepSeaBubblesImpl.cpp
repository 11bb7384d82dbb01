#include "game/environment/DeepSeaBubblesImpl.h"

TAMBER_DEFINE_SYSTEM(DEEP_SEA_BUBBLES, DeepSeaBubblesImpl)
