#include "game/behaviour/NeedActionInterface.h"

#include "game/ai/AIController.h"
#include "game/ai/AILog.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/NeedTables.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <string>
#include <vector>

namespace
{
constexpr char16_t kSourceFile[] = u".\\Source\\StateMachine";

// The actor's needs in list order, without 0 and without codes outside the need table (each of
// those is reported).
std::vector<NeedCode> ValidNeeds(const GameObject& actor)
{
    bool found = false;
    const std::vector<NeedCode>& list = actor.FindNeedListVariable(NEEDLIST, found);
    std::vector<NeedCode> needs;
    needs.reserve(list.size());
    for (NeedCode need : list)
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

NeedActionInterface* NeedActionInterface::ForActor(const GameObject& actor)
{
    std::string name;
    if (actor.GetBoolVariable(ANIMAL))
        name = "animalai";
    else if (actor.GetBoolVariable(VISITOR))
        name = "visitorai";
    else if (actor.GetBoolVariable(STAFF))
        name = actor.GetName() + "ai";
    else if (actor.GetBoolVariable(BOAT))
        name = "boatai";
    else
        return nullptr;
    return dynamic_cast<NeedActionInterface*>(AISYSTEM().GetController(name));
}
