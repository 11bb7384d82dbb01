#pragma once
// The actor operations that the construction tools call on the objects they create, carry and
// place.
// A new animal needs no step of its own here: its start state comes with its object definition
// and its controllers are attached as the build system places it, so InitNewAnimal does nothing.
#include <memory>

class GameObject;

namespace actors
{
// The object's AISTATE is the dead state (18), or it has none.
bool IsDeadState(const GameObject& object);
// Clears the target position, direction, animation and interactor and drops the path.
void ClearActorTargets(GameObject& object);
// Sets GRAVITYMODE (created when absent).
void SetGravityMode(GameObject& object, bool on);
void InitNewAnimal(const std::shared_ptr<GameObject>& animal);
// Starts a placed auto-starter's effect as an object effect (its play, time, loop, stop,
// particle and sound settings, and its children's).
void StartAutoStarter(const std::shared_ptr<GameObject>& object);
// Fills a newly placed feeder from the goods stocks, the way a keeper refills it.
void FillFeeder(const std::shared_ptr<GameObject>& feeder);
} // namespace actors
