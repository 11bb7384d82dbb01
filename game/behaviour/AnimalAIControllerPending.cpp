// Placeholder bodies of the animal machine's decisions that are not written yet: each answers
// that it did nothing. Delete a body here when its real one is written in its own file.
#include "game/behaviour/AnimalAIController.h"

bool AnimalAIController::TryFlee(const ObjectPtr&)
{
    return false;
}
bool AnimalAIController::TrySeekShelter(const ObjectPtr&)
{
    return false;
}
bool AnimalAIController::TryWaterEscape(const ObjectPtr&)
{
    return false;
}
bool AnimalAIController::TryRest(const ObjectPtr&)
{
    return false;
}
bool AnimalAIController::TryDropDung(const ObjectPtr&)
{
    return false;
}
bool AnimalAIController::IsInBadWeatherOutdoors(const ObjectPtr&)
{
    return false;
}
bool AnimalAIController::HasRoofedShelterNearby(const ObjectPtr&)
{
    return false;
}

bool AnimalAIController::CheckDeath(const ObjectPtr&)
{
    return false;
}
void AnimalAIController::TryConceive(const ObjectPtr&) {}
void AnimalAIController::GiveBirth(const ObjectPtr&) {}

void AnimalAIController::GetAnimalConditionLabels(const ObjectPtr&, int32_t) {}
