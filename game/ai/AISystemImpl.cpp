/*
 * Drives the simulation from a timer handler and owns the registry of AI controllers. Each timer
 * event advances the terraforming and then runs as many steps as the game speed says; a step moves
 * the clock, the world and the controllers in that order. Controllers must be registered before
 * Initialize, which loads their settings, and Stop empties the registry, so a restart needs them
 * registered again. Other code reaches controllers by name, through attach and detach calls,
 * object notifications and player commands to actors. Walks use a counted snapshot because
 * controllers may change the registry while they run.
 */
#include "game/ai/AISystemImpl.h"

#include "game/ai/AIController.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/ObjectScanController.h"
#include "game/behaviour/NeedActionInterface.h"
#include "game/behaviour/StaffAIController.h"
#include "game/construction/TerraformSystemImpl.h"
#include "game/environment/PlantSystemImpl.h"
#include "game/construction/LinkedObjects.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/navigation/Navigation.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include "engine/app/NiApplication.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiTMap.h"

#include <sstream>
#include <stdexcept>

TAMBER_DEFINE_SYSTEM(AISYSTEM, AISystemImpl)

namespace
{
constexpr char kTaskName[] = "AISystemImpl::Update";
constexpr uint32_t kRegistryBuckets = 101;
constexpr char kObjectScanName[] = "objectscan";

constexpr int32_t kAnimStand = 110;
constexpr int32_t kAnimOpenDoor = 167;
constexpr int32_t kShiftKey = 16;

} // namespace

struct AISystemImpl::Registry
{
    NiTStringMap<AIControllerPtr> map{kRegistryBuckets, true};

    // Counted references to the prototypes in walk order, so that a walk survives changes that
    // the controllers it calls make to the registry.
    std::vector<AIControllerPtr> Snapshot() const
    {
        std::vector<AIControllerPtr> controllers;
        controllers.reserve(map.GetCount());
        NiTMapIterator pos = map.GetFirstPos();
        while (pos)
        {
            const char* name = nullptr;
            AIControllerPtr controller;
            map.GetNext(pos, name, controller);
            controllers.push_back(controller);
        }
        return controllers;
    }

    // The returned pointer is not counted: it holds good only while the registry or someone else
    // keeps the controller. Methods here that call into a controller store it in an
    // AIControllerPtr first.
    AIController* Find(const std::string& name) const
    {
        AIControllerPtr controller;
        return map.GetAt(name.c_str(), controller) ? static_cast<AIController*>(controller)
                                                   : nullptr;
    }
};

AISystemImpl::AISystemImpl() : m_Controllers(std::make_unique<Registry>())
{
    MarkRegistryChanged();
}

void AISystemImpl::MarkRegistryChanged()
{
    // Shared by every system, so that a key never takes one system's state for another's.
    static uint64_t s_LastState = 0;
    // Incremented before use, so 0 is never given out and no two changes share a number, even
    // across systems.
    m_RegistryState = ++s_LastState;
}

AISystemImpl::~AISystemImpl()
{
    try
    {
        // Stop can throw on reaching the event system, and an exception leaving a destructor would
        // end the program.
        Stop();
    }
    catch (const std::logic_error&)
    {
        // The event system went first at process exit; the prototypes are released below.
    }
    m_Controllers.reset();
}

// Takes a counted reference to the controller; a null one is ignored. Registering a name again
// replaces the former prototype, whose attached ids are not carried over.
void AISystemImpl::RegisterController(const std::string& name, AIController* controller)
{
    if (!controller)
        return;
    // Held while the registry drops a former prototype of that name.
    AIControllerPtr keep(controller);
    m_Controllers->map.SetAt(name.c_str(), keep);
    MarkRegistryChanged();
    controller->SetName(name);
}

bool AISystemImpl::Initialize()
{
    // A second call while running is refused, which keeps the timer handler from being registered
    // twice.
    if (m_Running)
        return false;
    for (const AIControllerPtr& controller : m_Controllers->Snapshot())
    {
        // The base settings come first, so a LoadSettings hook can rely on the interval and
        // multiplicator.
        controller->ReadBaseSettings();
        controller->LoadSettings();
    }
    // The handler captures this object, so it must be unregistered before the object goes; the
    // destructor sees to that through Stop.
    EVENTSYSTEM().RegisterHandler(
        kTaskName, [this](EventData event) { return Update(event); }, evtTimer, 0, 0, 1, 1);
    m_Running = true;
    return true;
}

void AISystemImpl::Stop()
{
    if (!m_Running)
        return;
    // Cleared first, so a nested Stop returns at once, and so does a later one if the
    // unregistering below throws.
    m_Running = false;
    EVENTSYSTEM().UnregisterHandler(kTaskName, evtTimer);
    // The snapshot keeps the controllers alive through their stop hooks and until the map has been
    // emptied.
    const std::vector<AIControllerPtr> controllers = m_Controllers->Snapshot();
    for (const AIControllerPtr& controller : controllers)
        controller->Stop();
    m_Controllers->map.RemoveAll();
    MarkRegistryChanged();
}

float AISystemImpl::GetSimulationTime() const
{
    return static_cast<float>(m_SimulationTickCount) * m_SecondsPerTick;
}

bool AISystemImpl::Update(const EventData&)
{
    TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    // Runs on application time, so terraforming goes on while the game is paused.
    terraform.Advance(NiApplication::GetApplicationTime());

    // Paused: the clock stands still, so the plants get an unchanged simulation time and no
    // controller runs.
    if (m_GameSpeed <= 0)
    {
        PLANTSYSTEM().Update(GetSimulationTime());
        return false;
    }

    // Copied, so a controller that changes the game speed affects the next timer event and not the
    // steps of this one.
    const int32_t speed = m_GameSpeed;
    for (int32_t step = 0; step < speed; ++step)
    {
        AdvanceClock();
        // While the terrain is marked as changed the world's simulation is held back, but the
        // clock and the controllers go on.
        if (!terraform.HasChangedTerrain())
            WORLD().AdvanceSimulation(GetSimulationTime());
        // Plants are updated here in every step but the last: at speed 3 in steps 0 and 1, at
        // speed 1 not at all.
        if (speed > 1 && step < speed - 1)
            PLANTSYSTEM().Update(GetSimulationTime());
        // Taken anew in each step, so a controller registered or replaced during the walk counts
        // from the next step on.
        for (const AIControllerPtr& controller : m_Controllers->Snapshot())
            controller->Update();
    }
    return false;
}

// Moves both counters by one. They differ through SetTickCount: after SetTickCount(5000) and ten
// steps they stand at 5010 and 10.
void AISystemImpl::AdvanceClock()
{
    ++m_TickCount;
    ++m_SimulationTickCount;
    GLOBALDATE().Update(false);
}

void AISystemImpl::SetTickCount(int64_t ticks)
{
    m_TickCount = ticks;
    m_SimulationTickCount = 0;
    // The world (and its water) restart their clocks with the simulation time, which is 0 now.
    WORLD().SetSimulationTime(GetSimulationTime());
    for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjectList())
    {
        if (!object)
            continue;
        // Creation times are moved to the new count, so an age measured against it starts at 0
        // again. Objects without the variable are left alone.
        if (int64_t* creationTime = object->FindInt64Variable(CREATIONTIME))
            *creationTime = ticks;
    }
}

AIController* AISystemImpl::GetController(const std::string& name) const
{
    return m_Controllers->Find(name);
}

std::vector<AIController*> AISystemImpl::GetControllers() const
{
    std::vector<AIController*> controllers;
    for (const AIControllerPtr& controller : m_Controllers->Snapshot())
        controllers.push_back(controller);
    return controllers;
}

uint32_t AISystemImpl::GetControllerCount() const
{
    return m_Controllers->map.GetCount();
}

// True means that the controller exists, not that it accepted the object: AddObject reports
// nothing back. Attaching twice lists the id twice.
bool AISystemImpl::AttachController(const std::string& name, const ObjectPtr& object)
{
    if (!object)
        return false;
    AIControllerPtr controller = m_Controllers->Find(name);
    if (!controller)
        return false;
    controller->AddObject(object->GetId());
    return true;
}

bool AISystemImpl::DetachController(const std::string& name, uint32_t objectId)
{
    AIControllerPtr controller = m_Controllers->Find(name);
    if (!controller)
        return false;
    // The result is dropped, so the return value is true even when the id was not attached;
    // DetachObject is the call that tells.
    controller->RemoveObject(objectId);
    return true;
}

bool AISystemImpl::ClearController(const std::string& name)
{
    AIControllerPtr controller = m_Controllers->Find(name);
    if (!controller)
        return false;
    controller->RemoveAllObjects();
    return true;
}

void AISystemImpl::AttachControllers(const ObjectPtr& object)
{
    if (!object)
        return;
    bool found = false;
    // A copy: attaching runs hooks that may change the object's variables.
    const std::vector<std::string> names = object->FindStringListVariable(CONTROLLER, found);
    if (!found)
        return;
    // Names without a registered controller are skipped, and the rest are still attached.
    for (const std::string& name : names)
        AttachController(name, object);
}

bool AISystemImpl::DetachObject(uint32_t objectId)
{
    bool detached = false;
    for (const AIControllerPtr& controller : m_Controllers->Snapshot())
        detached = controller->RemoveObject(objectId) || detached;
    return detached;
}

// The notifications hand a counted copy of the object on, so that it lives through the call
// even when the caller's reference is dropped meanwhile.
void AISystemImpl::ForwardToObjectScan(ObjectPtr object,
                                       void (ObjectScanController::*entry)(const ObjectPtr&))
{
    AIControllerPtr controller = m_Controllers->Find(kObjectScanName);
    // The cast gives null both when nothing is registered under the name and when the controller
    // is of another type; the notification is then dropped.
    if (auto* scan = dynamic_cast<ObjectScanController*>(static_cast<AIController*>(controller)))
        (scan->*entry)(object);
}

void AISystemImpl::UpdateInteractors(const ObjectPtr& object)
{
    ForwardToObjectScan(object, &ObjectScanController::AnnounceObject);
}

void AISystemImpl::UpdateCellLists(const ObjectPtr& object)
{
    ForwardToObjectScan(object, &ObjectScanController::ResetScansAround);
}

void AISystemImpl::UpdateCellInteractors(const ObjectPtr& object)
{
    ForwardToObjectScan(object, &ObjectScanController::AnnounceCellObject);
}

void AISystemImpl::NotifyCellChange(const ObjectPtr& object)
{
    ForwardToObjectScan(object, &ObjectScanController::OnCellChange);
}

void AISystemImpl::OnObjectCreated(const ObjectPtr& object)
{
    ForwardToObjectScan(object, &ObjectScanController::OnObjectCreated);
}

void AISystemImpl::ResetTimings()
{
    for (const AIControllerPtr& controller : m_Controllers->Snapshot())
        controller->ResetCounters();
}

std::string AISystemImpl::FormatTimeLog() const
{
    std::ostringstream out;
    for (const AIControllerPtr& controller : m_Controllers->Snapshot())
    {
        // The controllers' times are kept in seconds and shown in milliseconds, hence the factor
        // of 1000.
        out << controller->GetName() << "controller"
            << ":\n"
            << "\t\t\t (interval = " << controller->GetInterval() << " ticks)"
            << "\t max/avg " << controller->GetLongestTime() * 1000.0f << " / "
            << controller->GetAverageTime() * 1000.0f << " ms "
            << " for " << controller->GetFurtherCount() << "\t of " << controller->GetObjectCount()
            << "\t gameobjects\n";
    }
    return out.str();
}

// Asks the actor's own controller which action it would take on the target. The first matching
// kind decides: staff named "keeper" would use "keeperai", while animals and visitors share one
// controller each. An animation of 0 means no action was found and gives false.
bool AISystemImpl::CommandActor(const ObjectPtr& actor, const ObjectPtr& target, int32_t& animation)
{
    if (!actor)
        return false;
    std::string name;
    if (actor->GetBoolVariable(STAFF))
        name = actor->GetName() + "ai";
    else if (actor->GetBoolVariable(ANIMAL))
        name = "animalai";
    else if (actor->GetBoolVariable(VISITOR))
        name = "visitorai";
    else
        return false;
    AIControllerPtr controller = m_Controllers->Find(name);
    auto* machine = dynamic_cast<NeedActionInterface*>(static_cast<AIController*>(controller));
    if (!machine)
        return false;
    float score = 0.0f;
    animation = machine->FindObjectAction(actor, target, score);
    return animation != 0;
}

bool AISystemImpl::SendActorTo(const ObjectPtr& actor, const cPosition& position,
                               int32_t animation)
{
    Navigation& navigation = Navigation::Get();
    // Water mode is off while the route is requested. Afterwards it is set from the actor's
    // WATERNAVIGATOR variable, whether or not the move began.
    navigation.SetWaterMode(actor, false);
    const bool moving = navigation.GoTo(actor, position, -1.0f, static_cast<AnimCode>(animation),
                                        nullptr, 0, true);
    if (moving)
    {
        // The run mode is fixed by the shift key's state at the moment of the order. These modes
        // are set only once a move has begun, so a refused order leaves them alone.
        navigation.SetRunMode(actor, EVENTSYSTEM().IsKeyDown(kShiftKey));
        navigation.SetAvoidMode(actor, false);
        navigation.SetWayMode(actor, false);
    }
    navigation.SetWaterMode(actor, actor->GetBoolVariable(WATERNAVIGATOR));
    return moving;
}

bool AISystemImpl::MoveActorToPoint(const ObjectPtr& actor, const NiPoint3& picked)
{
    if (!actor)
        return false;
    const cPosition position = Navigation::Get().PositionAt(picked.x, picked.y);
    // A cell of -1 means the point has no usable place in the navigation, so no move is tried.
    if (position.cell == -1)
        return false;
    return SendActorTo(actor, position, kAnimStand);
}

bool AISystemImpl::MoveActorTo(const ObjectPtr& actor, const ObjectPtr& target)
{
    if (!actor || !target)
        return false;
    Navigation& navigation = Navigation::Get();
    cPosition position;
    float heading = -1.0f;
    if (target->GetBoolVariable(BUILDING))
    {
        ObjectPtr door;
        const uint32_t doorId = LinkedObjects::FindFirst(target, DOOR, 0);
        // The order matters: the id is checked before the lookup, and the lookup must deliver the
        // door before a position beside it can be sought.
        if (doorId == 0 || !GAMEOBJECTMANAGER().GetObjectPtr(doorId, door) || !door ||
            !navigation.FindDoorPassPosition(actor, door, position, heading, true))
            return false;
        return SendActorTo(actor, position, kAnimOpenDoor);
    }

    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    const bool staff = actor->GetBoolVariable(STAFF);
    // The search area belongs to the shared collision system, so its values are kept here while a
    // staff member's influence area replaces them.
    const int32_t formerRadius = collision.GetSearchRadius();
    const cPosition formerCentre = collision.GetSearchCentre();
    if (staff)
        collision.SetUpdateParameters(StaffAIController::GetInfluenceRadius(actor),
                                      StaffAIController::GetInfluenceCentre(actor));
    bool found = false;
    const std::string context = actor->FindStringVariable(COLLISIONTYPE, found);
    const bool placed = navigation.FindPlaceForObject(position, heading, actor, target, context, 1,
                                                      -1.0f, -1.0f);
    // Restored before the result is tested, so that a failed search does not leave the staff
    // member's area behind for other users.
    if (staff)
        collision.SetUpdateParameters(static_cast<float>(formerRadius), formerCentre);
    if (!placed)
        return false;
    return SendActorTo(actor, position, kAnimStand);
}
