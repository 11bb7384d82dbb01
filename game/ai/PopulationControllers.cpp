#include "game/ai/PopulationControllers.h"

#include "game/actors/ActorServices.h"
#include "game/ai/MoveBlending.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationVariables.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/construction/BuildTools.h"
#include "game/construction/LinkedObjects.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include "engine/main/NiPoint3.h"

#include <string>

namespace
{
using ObjectPtr = AIController::ObjectPtr;

bool IsServed(const ObjectPtr& object)
{
    return object && !BUILDSYSTEM().IsHeldForPlacement(object->GetId());
}

bool IsOpen(const GameObject& building)
{
    return building.GetBoolVariable(OPEN);
}

uint32_t WantedCount(const GameObject& emitter)
{
    bool found = false;
    return emitter.FindULongVariable(EMITTERCOUNT, found);
}

// The folder of the objects to create: EMITTERFOLDER, or the emitter's own one.
std::string TargetFolder(const GameObject& emitter)
{
    const std::string folder = navvar::GetString(emitter, EMITTERFOLDER);
    return folder.empty() ? emitter.GetFolder() : folder;
}

// Creates one member of the emitter's population at the position, facing the emitter's
// heading, and links it to the emitter both ways; null when the build tools made nothing.
ObjectPtr CreateMember(const ObjectPtr& emitter, const std::string& name, const std::string& folder,
                       const NiPoint3& position, int16_t sex = 0, bool adult = false)
{
    const float heading = navvar::GetVec3(*emitter, ROTATION).z;
    const uint32_t id =
        BuildTools::CreateObject(name, folder, position, heading, sex, adult, false);
    BuildTools::FinishPlacement(id, false);
    ObjectPtr member;
    if (id == 0 || !GAMEOBJECTMANAGER().GetObjectPtr(id, member) || !member)
        return nullptr;
    LinkedObjects::ForEach(emitter, member);
    return member;
}

// A worker or vehicle belongs to its emitter: it starts indoors with the emitter as its
// interactor.
void Employ(GameObject& member, const GameObject& emitter)
{
    navvar::SetBool(member, INDOOR, true);
    navvar::SetObjectId(member, INTERACTORID, static_cast<int32_t>(emitter.GetId()));
}

// The step of the staff home and the service building: one worker of the flag while the
// building is open (the new one is returned), none while it is closed (one leaves per update).
ObjectPtr KeepOneWorker(const ObjectPtr& building, const std::string& name,
                        const std::string& folder)
{
    if (!IsOpen(*building))
    {
        if (const uint32_t worker = LinkedObjects::FindFirst(building, STAFF, 0); worker != 0)
            BuildTools::DeleteObject(worker, false);
        return nullptr;
    }
    if (LinkedObjects::Count(building, STAFF) > 0)
        return nullptr;
    ObjectPtr worker =
        CreateMember(building, name, folder, navvar::GetVec3(*building, TRANSLATION));
    if (worker)
        Employ(*worker, *building);
    return worker;
}

bool IsBelowWanted(const ObjectPtr& emitter, int32_t flag)
{
    const int32_t linked = LinkedObjects::Count(emitter, flag);
    return static_cast<uint32_t>(linked) < WantedCount(*emitter);
}
} // namespace

void StaffHomeController::UpdateObject(const ObjectPtr& home)
{
    if (IsServed(home))
        KeepOneWorker(home, home->GetName(), "staff");
}

void ServiceEmitterController::UpdateObject(const ObjectPtr& building)
{
    if (!IsServed(building))
        return;
    if (const ObjectPtr worker =
            KeepOneWorker(building, navvar::GetString(*building, EMITTERTARGET), "special"))
        StopAt(worker, ServiceAIController::kServiceAnim, building, 0);
}

void AnimalEmitterController::UpdateObject(const ObjectPtr& emitter)
{
    if (!IsServed(emitter))
        return;
    const std::string target = navvar::GetString(*emitter, EMITTERTARGET);
    NiPoint3 position = navvar::GetVec3(*emitter, TRANSLATION);
    if (target == "vulture")
    {
        // Vultures come only to a dead animal (or to an emitter that is no animal).
        if (emitter->GetBoolVariable(ANIMAL) && !actors::IsDeadState(*emitter))
            return;
        position.z += WORLD().GetWaterDepthAt(position.x, position.y, position.z) + kVultureHeight;
    }
    if (!IsBelowWanted(emitter, ANIMAL))
        return;
    // The build tools give the new animal the AI's set-up of new animals.
    const int16_t sex = emitter->GetId() % 2 == 1 ? 1 : 0;
    CreateMember(emitter, target, TargetFolder(*emitter), position, sex, true);
}

void RailHomeController::UpdateObject(const ObjectPtr& home)
{
    if (!IsServed(home) || !IsBelowWanted(home, VEHICLE))
        return;
    const ObjectPtr vehicle =
        CreateMember(home, navvar::GetString(*home, EMITTERTARGET), TargetFolder(*home),
                     navvar::GetVec3(*home, TRANSLATION));
    if (vehicle)
        Employ(*vehicle, *home);
}

void ServiceAIController::UpdateObject(const ObjectPtr& object)
{
    if (!IsServed(object))
        return;
    if (navvar::GetAnim(*object, ANIMATION) == kUndisturbedAnim &&
        !(GetMoveTime(object) > kUndisturbedTime))
        return;
    StopAt(object, kServiceAnim, nullptr, 0);
}
