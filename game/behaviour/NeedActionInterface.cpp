#include "game/behaviour/NeedActionInterface.h"

#include "game/ai/AIController.h"
#include "game/ai/AILog.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/AnimalAIController.h"
#include "game/behaviour/StaffTrades.h"
#include "game/behaviour/VisitorAIController.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <boost/container/small_vector.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace
{
// The controller's need actions. The machines of the game are told by their exact class and
// converted plainly (the general cast across the two bases costs more than the rest of the
// look-up); any other controller goes through the general cast.
template <class Machine> bool Is(const std::type_info& type)
{
    return type == typeid(Machine);
}

NeedActionInterface* NeedActionsOf(AIController* controller)
{
    if (!controller)
        return nullptr;
    const std::type_info& type = typeid(*controller);
    if (Is<VisitorAIController>(type))
        return static_cast<VisitorAIController*>(controller);
    if (Is<AnimalAIController>(type))
        return static_cast<AnimalAIController*>(controller);
    if (Is<KeeperAIController>(type) || Is<GardenerAIController>(type) ||
        Is<DoctorAIController>(type) || Is<WorkmanAIController>(type) ||
        Is<GarbagemanAIController>(type) || Is<TrainerAIController>(type) ||
        Is<ResearcherAIController>(type) || Is<StaffAIController>(type))
        return static_cast<StaffAIController*>(controller);
    return dynamic_cast<NeedActionInterface*>(controller);
}

// A machine's registry key, with the need actions of the controller the key found last.
struct MachineKey
{
    AISystemImpl::ControllerKey key;
    NeedActionInterface* machine = nullptr;

    NeedActionInterface* Machine()
    {
        const uint64_t state = key.state;
        AIController* controller = AISYSTEM().GetController(key);
        // Looked up anew: the controller may be another one, even at the same address.
        if (key.state != state)
            machine = NeedActionsOf(controller);
        return machine;
    }
};

// The staff machine of the object name (name + "ai"); the keys are kept for the first few
// names, any other name is looked up each time.
NeedActionInterface* StaffMachine(std::vector<MachineKey>& keys, const std::string& objectName)
{
    constexpr size_t kKeptNames = 32;
    constexpr std::string_view kSuffix = "ai";
    for (MachineKey& kept : keys)
    {
        const std::string_view name = kept.key.name;
        if (name.size() == objectName.size() + kSuffix.size() && name.starts_with(objectName) &&
            name.ends_with(kSuffix))
            return kept.Machine();
    }
    if (keys.size() < kKeptNames)
    {
        keys.push_back(MachineKey{{objectName + std::string(kSuffix)}});
        return keys.back().Machine();
    }
    return NeedActionsOf(AISYSTEM().GetController(objectName + std::string(kSuffix)));
}

constexpr char16_t kSourceFile[] = u".\\Source\\StateMachine";

// The actor's needs in list order, without 0 and without codes outside the need table (each of
// those is reported). A copy, since the actions asked for may reorder the actor's list; kept
// on the stack for lists of the usual length, so that asking allocates nothing.
boost::container::small_vector<NeedCode, 64> ValidNeeds(const GameObject& actor)
{
    boost::container::small_vector<NeedCode, 64> needs;
    bool found = false;
    for (NeedCode need : actor.FindNeedListVariable(NEEDLIST, found))
    {
        if (need == NEED_NONE)
            continue;
        if (!NeedTables::IsValidNeedCode(need))
        {
            ai::LogConsoleNumber(kSourceFile, 40, u"StateMachine: invalid need code # dropped",
                                 need);
            continue;
        }
        needs.push_back(need);
    }
    return needs;
}

} // namespace

NeedActionInterface::SpotDepthScope::SpotDepthScope()
{
    ++s_Spot.scopes;
    s_Spot.kept = false;
    s_Limits = KeptLimits{};
}

NeedActionInterface::SpotDepthScope::~SpotDepthScope()
{
    --s_Spot.scopes;
    s_Spot.kept = false;
    s_Limits = KeptLimits{};
}

void NeedActionInterface::LookUpPlaceDepthLimits(const std::shared_ptr<GameObject>& actor,
                                                 float& least, float& greatest)
{
    GetWaterDepthLimits(actor, least, greatest);
    if (s_Spot.scopes > 0 && actor)
        s_Limits = KeptLimits{actor.get(), least, greatest};
}

bool NeedActionInterface::LookUpWaterDepthInRange(float x, float y, float least, float greatest)
{
    const float depth = WORLD().GetWaterDepthOverGround(x, y);
    if (s_Spot.scopes > 0)
        s_Spot = KeptSpot{s_Spot.scopes, true, x, y, depth};
    return CollisionSystemImpl::IsDepthInRange(depth, least, greatest);
}

AnimCode NeedActionInterface::FindObjectAction(const std::shared_ptr<GameObject>& actor,
                                               const std::shared_ptr<GameObject>& object,
                                               float& score)
{
    if (actor)
    {
        for (NeedCode need : ValidNeeds(*actor))
        {
            const AnimCode animation = GetObjectAction(actor, object, need, score);
            if (animation != ANIM_NONE)
                return animation;
        }
    }
    score = 0.0f;
    return ANIM_NONE;
}

AnimCode NeedActionInterface::FindPlaceAction(const std::shared_ptr<GameObject>& actor,
                                              const cPosition& position, float& score)
{
    if (actor)
    {
        for (NeedCode need : ValidNeeds(*actor))
        {
            const AnimCode animation = GetPlaceAction(actor, position, need, score);
            if (animation != ANIM_NONE)
                return animation;
        }
    }
    score = 0.0f;
    return ANIM_NONE;
}

namespace
{
// Each kind's machine, remembered with the registry state it was found in
// (AISystemImpl::ControllerKey) and looked up again only when the registry has changed since.
struct KindMachines
{
    MachineKey animal{{"animalai"}};
    MachineKey visitor{{"visitorai"}};
    MachineKey boat{{"boatai"}};
    // Staff by object name: the few trades of a zoo.
    std::vector<MachineKey> staff;
};

KindMachines& Machines()
{
    static KindMachines machines;
    return machines;
}

// The machine of the actor's kind; flag(id) answers whether the actor has the kind flag id.
// The flags are read in order, each only when the ones before it are false.
template <class Flag> NeedActionInterface* MachineOfKind(const GameObject& actor, Flag&& flag)
{
    KindMachines& machines = Machines();
    if (flag(ANIMAL))
        return machines.animal.Machine();
    if (flag(VISITOR))
        return machines.visitor.Machine();
    if (flag(STAFF))
        return StaffMachine(machines.staff, actor.GetName());
    if (flag(BOAT))
        return machines.boat.Machine();
    return nullptr;
}
} // namespace

NeedActionInterface* NeedActionInterface::ForActor(const GameObject& actor)
{
    // Asked several times by every actor's update: the machines are remembered.
    return MachineOfKind(actor, [&actor](int32_t id) { return actor.GetBoolVariable(id); });
}

NeedActionInterface* NeedActionInterface::ForActor(const GameObject& actor,
                                                   const KindFlags& flags)
{
    return MachineOfKind(actor,
                         [&flags](int32_t id)
                         {
                             const bool* flag = id == ANIMAL    ? flags.animal
                                                : id == VISITOR ? flags.visitor
                                                : id == STAFF   ? flags.staff
                                                                : flags.boat;
                             return flag && *flag;
                         });
}
