#pragma once
// The weather tests that the animal and visitor machines and the environment controllers share:
// whether an actor stands out in bad weather, and whether a roofed building is among the
// buildings of its candidate doors.
#include <memory>

class GameObject;

// Bad weather outdoors: the actor is not WEATHERPROOF, not INDOOR, and the simulated weather's
// value is at least 0.9. (Visitors never declare WEATHERPROOF, so for them it is INDOOR and the
// weather alone.)
bool IsInBadWeatherOutdoors(const GameObject& actor);

// For each index i of LISTDOOR, in order, whose LISTDOORVALUE[i] is above 0: true when the first
// BUILDING-flagged object linked to the door LISTDOOR[i] exists and is ROOFING-flagged. False
// otherwise; an index without a door value counts as value 0.
bool HasRoofedShelterNearby(const GameObject& actor);
