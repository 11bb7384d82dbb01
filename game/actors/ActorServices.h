#pragma once
// The actor operations that the construction tools call on the objects they create, carry and
// place. They work on the object's variables only.
// TODO: InitNewAnimal and StartAutoStarter do nothing yet: the set-up of new animals and the
// auto-starter's play, time, loop, stop, particle and sound settings come with the AI framework
// and the actor behaviour.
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
void StartAutoStarter(const std::shared_ptr<GameObject>& object);
// Fills a newly placed feeder from the goods stocks, the way a keeper refills it.
void FillFeeder(const std::shared_ptr<GameObject>& feeder);
} // namespace actors
