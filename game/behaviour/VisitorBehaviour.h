#pragma once
// The visitors' decisions, called by the states of VisitorAIController: the choice of a need
// and the walk to where it is served, strolling and wandering, the interrupts (flee, shelter,
// rest, toilet, litter), riots, stairs, vehicles and the condition labels. Each decision that
// starts a navigation request answers whether it did; the machine picks the next state from
// the answer.
#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"
#include "platform/pathengine/Position.h"

#include <cstdint>
#include <memory>
#include <vector>

class GameObject;

namespace visitorai
{
using ObjectPtr = std::shared_ptr<GameObject>;

// Need choice and interactions (VisitorNeedChoice.cpp).
// Picks a pressing need and starts the walk to where it is served; moving tells that the
// target is an animal or a visitor, door that the walk goes through a door.
bool ChooseNeedAction(const ObjectPtr& visitor, NeedCode& need, bool& moving, bool& door);
// Starts the walk to the object (through its door when it is a building) to play the
// animation there.
bool GoToObject(const ObjectPtr& visitor, const ObjectPtr& object, AnimCode animation, bool& moving,
                bool& door);
// GoToObject without the two flags.
bool GoToObject(const ObjectPtr& visitor, const ObjectPtr& object, AnimCode animation);
bool GoToPlaceAction(const ObjectPtr& visitor, const cPosition& position, NeedCode need);
// Uses the interactor of the building the visitor is in.
bool UseIndoorInteractor(const ObjectPtr& visitor, const ObjectPtr& interactor);
bool TryRest(const ObjectPtr& visitor);

// Strolling, fleeing and misbehaviour (VisitorStroll.cpp).
bool StartStroll(const ObjectPtr& visitor);
bool ChooseWayDirection(const ObjectPtr& visitor);
bool TryGoToWayside(const ObjectPtr& visitor);
bool WanderRandomly(const ObjectPtr& visitor);
bool TryFlee(const ObjectPtr& visitor);
bool TrySeekShelter(const ObjectPtr& visitor);
bool TryRelieveOutdoors(const ObjectPtr& visitor);
bool TryDropLitter(const ObjectPtr& visitor);
// INDOOR false and the weather value at least 0.9.
bool IsInBadWeatherOutdoors(const ObjectPtr& visitor);
bool TryRiot(const ObjectPtr& visitor);

// Bridges (VisitorAIController.cpp).
// Walks up the bridge's stairs when the bridge serves a pressing "climb" or "watch" need.
bool StairsUp(const ObjectPtr& visitor, const ObjectPtr& bridge);
// Walks down the stairs at the end of a bridge (a stretch with STAIRHEIGHT linked to fewer
// than two bridge stretches).
bool StairsDown(const ObjectPtr& visitor, const ObjectPtr& stretch);

// Vehicles (VisitorAIController.cpp).
// The first vehicle linked to the station that stands in it (its INTERACTORID the station,
// INDOOR) and has arrived; null otherwise.
ObjectPtr FindWaitingVehicle(const ObjectPtr& station);
// Starts the walk to the free place beside a waiting vehicle of the station.
bool BoardVehicle(const ObjectPtr& visitor, const ObjectPtr& station);

// Condition labels (VisitorConditionLabels.cpp).
// limit 0: refreshes the visitor's condition code; above 0: rebuilds its message labels, at
// most limit of them.
void GetVisitorConditionLabels(const ObjectPtr& visitor, int32_t limit);
std::vector<uint32_t> CollectOverpricedObjects(const ObjectPtr& visitor);
bool HasRoofedShelterNearby(const ObjectPtr& visitor);
} // namespace visitorai
