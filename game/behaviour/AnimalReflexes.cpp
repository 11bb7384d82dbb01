// The animal's reflexes, which the global tick tries on every tick before anything the current
// state chose: flight from threats, shelter from heat, cold and bad weather, escape from the
// bank (water animals) or into swimming water (overheated land animals), rest when exhausted,
// and dropping dung.
#include "game/behaviour/AnimalAIController.h"

#include "engine/main/NiPoint3.h"
#include "game/ai/AIController.h"
#include "game/ai/AnimalAgeController.h"
#include "game/ai/EnvironmentRange.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NavigationVariables.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/ActorWalk.h"
#include "game/behaviour/WeatherTests.h"
#include "game/construction/BuildTools.h"
#include "game/construction/LinkedObjects.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr AnimCode kAnimStand = AnimCode(110);
constexpr AnimCode kAnimHurt = AnimCode(118);
constexpr AnimCode kAnimRun = AnimCode(121);
constexpr AnimCode kAnimOpenDoor = AnimCode(167);
constexpr AnimCode kAnimRest = AnimCode(202);
constexpr AnimCode kAnimDung = AnimCode(205);
constexpr AnimCode kAnimWaterRest = AnimCode(229);
constexpr NeedCode kNeedSwim = NeedCode(6);
constexpr NeedCode kNeedRest = NeedCode(10);
// TrySeekShelter applies this limit on both sides of zero, TryWaterEscape only as an upper limit.
// A land animal with HEAT -0.5 therefore looks for an enclosed building but not for swimming
// water.
constexpr float kShelterHeat = 0.2f;
constexpr float kExhausted = 0.2f;
constexpr float kRestDepth = 2.0f;
// 2 pi as the single-precision constant of the animal machine's deterministic choices.
constexpr double kTwoPi = static_cast<double>(6.2831855f);

AnimCode AnimationOf(const GameObject& object)
{
    bool found = false;
    return object.FindAnimCodeVariable(ANIMATION, found);
}

// Hands back a reference, not a copy. TryFlee stores both positions by value, so they stay fixed
// while it asks for a walk.
const cPosition& PositionOf(const GameObject& object)
{
    bool found = false;
    return object.FindPositionVariable(POSITION, found);
}

// The first BUILDING-flagged object linked to the door with the id.
std::shared_ptr<GameObject> BuildingOfDoor(uint32_t door)
{
    // The id 0 means that the door has no linked building, and the caller gets null without a
    // lookup.
    const uint32_t building = LinkedObjects::FindFirstById(door, BUILDING, 0);
    return building != 0 ? GAMEOBJECTMANAGER().FindObject(building) : nullptr;
}
} // namespace

bool AnimalAIController::IsInBadWeatherOutdoors(const ObjectPtr& animal)
{
    return animal && ::IsInBadWeatherOutdoors(*animal);
}

bool AnimalAIController::HasRoofedShelterNearby(const ObjectPtr& animal)
{
    return animal && ::HasRoofedShelterNearby(*animal);
}

// Goes through LISTESCAPE in list order and flees from the first threat in range that yields a
// walk, which need not be the nearest one. The animal must not be null. True means that a flight
// was ordered.
bool AnimalAIController::TryFlee(const ObjectPtr& animal)
{
    GameObject& a = *animal;
    if (!GetGravityMode(animal) || a.GetBoolVariable(INDOOR))
        return false;
    // An animal that already runs or plays the hurt animation is left alone. Without this test a
    // threat still in range could bring a new flight order on every tick of the run.
    const AnimCode animation = AnimationOf(a);
    if (animation == kAnimRun || animation == kAnimHurt)
        return false;

    bool found = false;
    // A copy: the walk may change the animal's variables.
    const std::vector<uint32_t> threats = a.FindIdListVariable(LISTESCAPE, found);
    const cPosition own = PositionOf(a);
    const float escape = navvar::GetFloat(a, ESCAPEDISTANCE);
    // Distances are compared squared, which saves a root: with ESCAPEDISTANCE 30 the limit is 900,
    // and a threat exactly 30 away still counts.
    const double reach = static_cast<double>(escape) * escape;
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    GameObjectManager& manager = GAMEOBJECTMANAGER();
    for (const uint32_t id : threats)
    {
        const ObjectPtr threat = manager.FindObject(id);
        // Ids in the list can outlive their objects, so a failed lookup is skipped just like a
        // threat that is dead or still within its hatch duration.
        if (!threat || AnimalAgeController::IsWithinHatchDuration(threat) ||
            AnimalAgeController::IsDeadState(threat))
            continue;
        const cPosition from = PositionOf(*threat);
        if (actorwalk::SquaredDistance(from, own) > reach)
            continue;
        // Cleared before each attempt, so that a true value afterwards belongs to this attempt. A
        // failed flight that raised the flag ends the loop, and the remaining threats are not
        // tried in this call.
        collision.m_PathQueryFlag = false;
        if (FleeFrom(animal, from, escape))
            return true;
        if (collision.m_PathQueryFlag)
            return false;
    }
    return false;
}

// Tries the buildings behind the LISTDOOR doors in list order and heads for the first one that has
// the flag, lies in reach and accepts the walk. The searched result becomes true only when a
// failed walk raised the path query flag and cut the list short; after a success it is false.
bool AnimalAIController::WalkIntoShelter(const ObjectPtr& animal, int32_t flag, bool& searched)
{
    searched = false;
    bool found = false;
    // A copy: the walk may change the animal's variables.
    const std::vector<uint32_t> doors = animal->FindIdListVariable(LISTDOOR, found);
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    for (const uint32_t door : doors)
    {
        const ObjectPtr building = BuildingOfDoor(door);
        if (!building || !building->GetBoolVariable(flag) ||
            !IsInReach(animal, PositionOf(*building)))
            continue;
        collision.m_PathQueryFlag = false;
        if (GoToObject(animal, building, kAnimOpenDoor))
            return true;
        if (collision.m_PathQueryFlag)
        {
            searched = true;
            return false;
        }
    }
    return false;
}

// Heat or cold asks for an ENCLOSED building, bad weather for one with ROOFING. The second search
// still runs when the first found nothing: an animal with HEAT -0.5 in bad weather tries enclosed
// buildings and then roofed ones.
bool AnimalAIController::TrySeekShelter(const ObjectPtr& animal)
{
    if (animal->GetBoolVariable(INDOOR))
        return false;
    bool searched = false;
    const float heat = navvar::GetFloat(*animal, HEAT);
    if ((heat > kShelterHeat || heat < -kShelterHeat) &&
        WalkIntoShelter(animal, ENCLOSED, searched))
        return true;
    if (IsInBadWeatherOutdoors(animal))
        return WalkIntoShelter(animal, ROOFING, searched);
    return false;
}

// WATERNAVIGATOR splits this into two separate reflexes. A water animal takes the waterside object
// of its own cell and walks to a place found there, whatever its HEAT is. A land animal must be
// hotter than the limit and heads for the water of a listed cell.
bool AnimalAIController::TryWaterEscape(const ObjectPtr& animal)
{
    GameObject& a = *animal;
    if (a.GetBoolVariable(INDOOR))
        return false;
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    bool found = false;
    if (a.GetBoolVariable(WATERNAVIGATOR))
    {
        const ObjectPtr bank = collision.GetCellObjects(a.FindIntVariable(CELL, found),
                                                        CollisionSystemImpl::ENV_WATERSIDE);
        if (!bank)
            return false;
        const std::string context = a.FindStringVariable(COLLISIONTYPE, found);
        cPosition place;
        float heading = 0.0f;
        float length = 0.0f;
        if (!collision.FindPlaceForObject(place, heading, length, animal, bank, context.c_str(), 1,
                                          0.0f, -1.0f))
            return false;
        // The path into the water is searched in the land context, straight.
        SetWaterMode(animal, false);
        SetSmoothMode(animal, false);
        const bool ok = GoTo(animal, place, -1.0f, kAnimStand, nullptr, 0, true);
        // Both modes are set back whether or not GoTo succeeded, so a refused walk does not leave
        // the animal in the land context. Smooth mode is switched on here rather than returned to
        // a remembered value.
        SetSmoothMode(animal, true);
        SetWaterMode(animal, a.GetBoolVariable(WATERNAVIGATOR));
        return ok;
    }

    if (navvar::GetFloat(a, HEAT) <= kShelterHeat)
        return false;
    const std::vector<int32_t>& cells = a.FindIntVectorVariable(LISTSWIMWATER, found);
    if (cells.empty())
        return false;
    // Only the first listed cell is considered. If it holds no water object, the reflex gives up
    // for this tick.
    const ObjectPtr water = collision.GetCellObjects(cells.front(), CollisionSystemImpl::ENV_WATER);
    if (!water)
        return false;
    float score = 0.0f;
    // GetObjectAction refuses water that is shallower than this animal needs for swimming. An
    // action with score 0 is turned down as well, so both results have to be tested.
    const AnimCode swim = GetObjectAction(animal, water, kNeedSwim, score);
    if (swim == ANIM_NONE || !(score > 0.0f))
        return false;
    return GoToObject(animal, water, swim);
}

// Prefers resting on the spot, then the place stored for the rest need, and last a free move that
// may lead to better ground. An animal that already plays a rest animation returns true at once,
// so its rest is not ordered anew.
bool AnimalAIController::TryRest(const ObjectPtr& animal)
{
    GameObject& a = *animal;
    if (a.GetBoolVariable(INDOOR) || navvar::GetFloat(a, SATREST) > kExhausted)
        return false;
    const AnimCode animation = AnimationOf(a);
    if (animation == kAnimRest || animation == kAnimWaterRest)
        return true;

    const float depth = environment::WaterDepthAt(a);
    const bool waterAnimal = a.GetBoolVariable(WATERNAVIGATOR);
    // A walk to the animal's own position serves as an order to play the rest animation where it
    // is. A land animal rests this way at depth 2.0, but at 2.1 it goes on to the stored place, as
    // does a water animal on dry ground.
    if (waterAnimal && depth > 0.0f)
        return GoTo(animal, PositionOf(a), -1.0f, kAnimWaterRest, nullptr, 0, true);
    if (!waterAnimal && depth <= kRestDepth)
        return GoTo(animal, PositionOf(a), -1.0f, kAnimRest, nullptr, 0, true);

    bool found = false;
    const cPosition place =
        a.FindPositionVariable(NeedTables::GetPositionVariable(kNeedRest), found);
    // A cell of -1 marks a position that names no place, so there is nothing to walk to.
    if (place.cell != -1 && GoToPlaceAction(animal, place, kNeedRest))
        return true;
    // The modes are switched off only after a free move was chosen; when none is found, this code
    // leaves them as they were.
    if (ChooseFreeMove(animal))
    {
        SetAvoidMode(animal, false);
        SetRunMode(animal, false);
        SetDiveMode(animal, false);
        SetFlyMode(animal, false);
        return true;
    }
    return false;
}

bool AnimalAIController::TryDropDung(const ObjectPtr& animal)
{
    GameObject& a = *animal;
    float* urge = a.FindFloatVariable(SATSHIT);
    if (a.GetBoolVariable(INDOOR) || !urge || *urge > 0.0f)
        return false;
    *urge = 1.0f;
    // The urge has already been reset to 1 here. An animal in water, or one whose CLEANNESS is 0
    // or less, thus uses up the urge without leaving an object, and is not tested again until
    // SATSHIT has sunk to 0.
    if (navvar::GetFloat(a, CLEANNESS) <= 0.0f || environment::GroundWaterDepthAt(a) > 0.0f)
        return false;

    bool found = false;
    const NiPoint3 at = a.FindVec3Variable(TRANSLATION, found);
    // The angle comes from the position instead of a random draw, so the same spot gives the same
    // rotation. fmod keeps the sign of the product: for x 10 and y -1 it gives about -3.72, and
    // adding a full turn makes that 2.57.
    double rotation = std::fmod(static_cast<double>(at.x) * at.y, kTwoPi);
    if (rotation < 0.0)
        rotation += kTwoPi;
    const std::string name =
        a.HasStringVariable(SHITTARGET) ? a.FindStringVariable(SHITTARGET, found) : "shit";
    const uint32_t id = BuildTools::CreateObject(name, "special", at, static_cast<float>(rotation),
                                                 0, false, false);
    // An id of 0 means that no object was created. The animal still plays the animation, and the
    // reflex still counts as done.
    if (id != 0)
        BuildTools::FinishPlacement(id, false);
    StopAt(animal, kAnimDung, nullptr, 0);
    return true;
}
