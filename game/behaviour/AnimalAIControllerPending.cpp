// Placeholder bodies of the animal machine's decisions that are not written yet: each answers
// that it did nothing. Delete a body here when its real one is written in its own file.
#include "game/behaviour/AnimalAIController.h"
