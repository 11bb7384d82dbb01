/*
 * Wears a fence segment down and refits its shape to the wear. UpdateObject first advances DECAY
 * and reports the moment the limit is reached, then hands the new value to Sag, which works out
 * the two ends from the posts and passes them to FenceBuildController.
 */
#include "game/ai/FenceDecayController.h"

#include "game/ai/GlobalDateImpl.h"
#include "game/construction/FenceBuildController.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <vector>

void FenceDecayController::UpdateObject(const ObjectPtr& object)
{
    if (!object)
        return;
    GameObject& segment = *object;
    float* decay = segment.FindFloatVariable(DECAY);
    if (!decay)
        return;
    bool hasMax = false;
    const float maxDecay = segment.FindFloatVariable(MAXDECAY, hasMax);
    const float max = hasMax ? maxDecay : 1.0f;
    if (*decay < max)
    {
        bool found = false;
        const float speed = segment.FindFloatVariable(DECAYSPEED, found);
        const double days =
            static_cast<double>(GetInterval()) / static_cast<double>(GLOBALDATE().GetTicksPerDay());
        *decay += static_cast<float>(days * speed);
        // With a limit of 1, a step from 0.98 to 1.03 posts the news and stores 1. The next update
        // then fails the test above, so the news is not repeated.
        if (*decay >= max)
        {
            const std::u16string& name = segment.FindWStringVariable(OBJECTNAME, found);
            MESSAGESYSTEM().AddMessage(u"decayed", segment.GetId(), false, name);
            *decay = max;
        }
    }
    // Also runs at the limit, so a worn-out segment still follows its posts.
    Sag(object, *decay);
}

void FenceDecayController::Sag(const ObjectPtr& segment, float decay) const
{
    bool found = false;
    const std::vector<uint32_t>& linked = segment->FindIdListVariable(LINKEDOBJECTS, found);
    if (!found || linked.size() < 2)
        return;
    GameObjectManager& manager = GAMEOBJECTMANAGER();
    ObjectPtr first, second;
    if (!manager.GetObjectPtr(linked[0], first) || !first ||
        !manager.GetObjectPtr(linked[1], second) || !second)
        return;
    // Measured from the posts and not from the segment, so repeated updates do not add up: a
    // DIMENSION.z of 50 and a DECAY of 0.5 give a drop of 50.
    const float drop = 2.0f * segment->FindVec3Variable(DIMENSION, found).z * decay;
    NiPoint3 a = first->FindVec3Variable(TRANSLATION, found);
    NiPoint3 b = second->FindVec3Variable(TRANSLATION, found);
    a.z -= drop;
    b.z -= drop;
    if (COLLISIONSYSTEM().IsInFront(segment, first))
        FenceBuildController::SnapToGround(segment, a, b, true, false);
    else
        FenceBuildController::SnapToGround(segment, b, a, true, false);
}
