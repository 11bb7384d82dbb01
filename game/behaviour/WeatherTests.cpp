/*
 * Two stateless tests that read an actor's variables, one against the current weather and the
 * other through its candidate doors to the buildings linked to them.
 */
#include "game/behaviour/WeatherTests.h"

#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/construction/LinkedObjects.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

namespace
{
constexpr float kBadWeather = 0.9f;
} // namespace

bool IsInBadWeatherOutdoors(const GameObject& actor)
{
    // Either flag settles the answer before the weather system is asked.
    if (actor.GetBoolVariable(WEATHERPROOF) || actor.GetBoolVariable(INDOOR))
        return false;
    return AIWEATHERSYSTEM().GetWeather() >= kBadWeather;
}

bool HasRoofedShelterNearby(const GameObject& actor)
{
    bool found = false;
    const std::vector<uint32_t>& doors = actor.FindIdListVariable(LISTDOOR, found);
    const std::vector<float>& values = actor.FindFloatVectorVariable(LISTDOORVALUE, found);
    GameObjectManager& manager = GAMEOBJECTMANAGER();
    for (size_t i = 0; i < doors.size(); ++i)
    {
        // The bounds check must precede the read, as the lists may differ in length; with three
        // doors and values {0, 0.4}, only index 1 goes on.
        if (i >= values.size() || !(values[i] > 0.0f))
            continue;
        const uint32_t building = LinkedObjects::FindFirstById(doors[i], BUILDING, 0);
        if (building == 0)
            continue;
        const std::shared_ptr<GameObject> b = manager.FindObject(building);
        // A building id without an object just moves on to the next door.
        if (b && b->GetBoolVariable(ROOFING))
            return true;
    }
    return false;
}
