/*
 * Small operations on a game object's variables, which are looked up by key, plus two that hand
 * the work to the effect and keeper code. No state is kept here between calls.
 */
#include "game/actors/ActorServices.h"

#include "game/ai/AnimCodes.h"
#include "game/ai/SyncAnimController.h"
#include "game/behaviour/StaffTrades.h"
#include "game/behaviour/StateMachine.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

namespace actors
{
bool IsDeadState(const GameObject& object)
{
    bool found = false;
    // A missing state decides the result by itself, so the value returned with it is never
    // compared.
    const int32_t state = object.FindLongVariable(AISTATE, found);
    return !found || state == AIStates::Dead;
}

void ClearActorTargets(GameObject& object)
{
    // Each lookup gives null for a variable the object lacks; it is then skipped, not created.
    if (cPosition* target = object.FindPositionVariable(TARGETPOS))
        *target = cPosition{};
    if (float* direction = object.FindFloatVariable(TARGETDIR))
        *direction = -1.0f;
    if (AnimCode* animation = object.FindAnimCodeVariable(TARGETANIM))
        *animation = AnimCode(0);
    if (uint32_t* interactor = object.FindULongVariable(INTERACTORID))
        *interactor = 0;
    object.SetPath(nullptr);
}

void SetGravityMode(GameObject& object, bool on)
{
    // Writes in place when present, so the variable is added only once.
    if (bool* mode = object.FindBoolVariable(GRAVITYMODE))
    {
        *mode = on;
        return;
    }
    object.AddBoolVariable("gravitymode", on);
}

void InitNewAnimal(const std::shared_ptr<GameObject>&) {}

void StartAutoStarter(const std::shared_ptr<GameObject>& object)
{
    StartObjectEffect(object, false);
}

void FillFeeder(const std::shared_ptr<GameObject>& feeder)
{
    KeeperAIController::RefillFeeder(feeder);
}
} // namespace actors
