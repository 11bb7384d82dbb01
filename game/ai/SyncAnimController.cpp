/*
 * Advances the animation time of objects by the AI clock, and starts or stops an object's effect
 * together with those linked behind it through CHILDID. Starting and stopping list the chain once,
 * handle the flags and emitters from the front, and then the sounds from the back. STOP connects
 * the two halves: stopping sets it, the update skips objects that carry it, and starting clears
 * it.
 */
#include "game/ai/SyncAnimController.h"

#include "game/ai/AISystemImpl.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The object and the objects its CHILDID chain reaches, each once, in chain order. A chain that
// comes back to an object already listed ends there.
std::vector<std::shared_ptr<GameObject>> EffectChain(const std::shared_ptr<GameObject>& object)
{
    std::vector<std::shared_ptr<GameObject>> chain;
    std::vector<uint32_t> visited;
    std::shared_ptr<GameObject> current = object;
    while (current)
    {
        const uint32_t id = current->GetId();
        // Compared by id, so a chain A, B, A yields A and B and the loop ends.
        if (std::find(visited.begin(), visited.end(), id) != visited.end())
            break;
        visited.push_back(id);
        chain.push_back(current);
        bool found = false;
        const uint32_t child = current->FindObjectIdVariable(CHILDID, found);
        std::shared_ptr<GameObject> next;
        // A missing variable, the id 0 and an object that cannot be found all end the chain; the
        // links collected so far are still used.
        if (!found || child == 0 || !GAMEOBJECTMANAGER().GetObjectById(child, next))
            break;
        current = std::move(next);
    }
    return chain;
}

void SetSyncBool(GameObject& object, int32_t id, bool value)
{
    if (bool* variable = object.FindBoolVariable(id))
        *variable = value;
}

void StartOne(const std::shared_ptr<GameObject>& object, bool silent)
{
    GameObject& o = *object;
    // Objects with PLAY do not get their time from the update below, so TIME is left alone and
    // just their emitters are switched on.
    if (o.GetBoolVariable(PLAY))
    {
        if (!silent && o.GetBoolVariable(PARTICLE))
        {
            SetSyncBool(o, STOP, false);
            GRAPHICSYSTEM().SetObjectEmitters(object, true);
        }
        return;
    }
    SetSyncBool(o, STOP, false);
    if (float* time = o.FindFloatVariable(TIME))
    {
        bool hasMax = false;
        const float maxTime = o.FindFloatVariable(MAXTIME, hasMax);
        // A time inside the range continues where it stood. One that ran out rests at MAXTIME,
        // which the update refuses, so without the rewind the animation could not run again.
        if (*time < 0.0f || (hasMax && *time >= maxTime))
            *time = 0.0f;
    }
}

void StartSound(const std::shared_ptr<GameObject>& object, bool silent)
{
    const bool loop = object->GetBoolVariable(LOOP);
    // Silent starting drops one-time sounds but still lets looping ones begin.
    if (silent && !loop)
        return;
    CAudioSystemImpl& audio = AUDIOSYSTEM();
    const int32_t sound = audio.GetObjectSound(object->GetId(), 0);
    // A sound already playing is not started again, so repeated starts do not restart a loop.
    if (sound != 0 && !audio.IsSoundPlaying(sound))
        audio.PlayObjectSound(object, sound, loop);
}

void StopOne(const std::shared_ptr<GameObject>& object)
{
    GameObject& o = *object;
    if (o.GetBoolVariable(PLAY))
    {
        if (o.GetBoolVariable(PARTICLE))
        {
            SetSyncBool(o, STOP, true);
            GRAPHICSYSTEM().SetObjectEmitters(object, false);
        }
    }
    else if (o.GetBoolVariable(LOOP))
        SetSyncBool(o, STOP, true);
}
} // namespace

float AdvanceAnimationTime(float time, float step, float maxTime, bool loop)
{
    time += step;
    // With maxTime 4, a time of 4.2 becomes 0.2 in a loop and 4 otherwise. The test for a positive
    // maxTime avoids fmod by zero, which would give NaN.
    if (time >= maxTime)
        time = loop && maxTime > 0.0f ? std::fmod(time, maxTime) : maxTime;
    return time;
}

void SyncAnimController::UpdateObject(const ObjectPtr& object)
{
    GameObject& o = *object;
    if (o.GetBoolVariable(PLAY) || o.GetBoolVariable(STOP))
        return;
    bool hasMax = false;
    const float maxTime = o.FindFloatVariable(MAXTIME, hasMax);
    float* time = o.FindFloatVariable(TIME);
    // A negative time and one that has reached MAXTIME both stay put until a start rewinds them.
    if (!hasMax || !time || !(*time >= 0.0f && *time < maxTime))
        return;
    // The step covers all the ticks of one update interval: 0.05 seconds per tick and an interval
    // of 4 give 0.2.
    const float step = AISYSTEM().GetSecondsPerTick() * static_cast<float>(GetInterval());
    *time = AdvanceAnimationTime(*time, step, maxTime, o.GetBoolVariable(LOOP));
}

void StartObjectEffect(const std::shared_ptr<GameObject>& object, bool silent)
{
    if (!object)
        return;
    const auto chain = EffectChain(object);
    for (const auto& link : chain)
        StartOne(link, silent);
    // The sounds start from the end of the chain back to the object itself.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        StartSound(*it, silent);
}

void StopObjectEffect(const std::shared_ptr<GameObject>& object)
{
    if (!object)
        return;
    const auto chain = EffectChain(object);
    for (const auto& link : chain)
        StopOne(link);
    CAudioSystemImpl& audio = AUDIOSYSTEM();
    // Sounds are stopped for the whole chain, including links whose animation runs on.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        audio.StopSound(audio.GetObjectSound((*it)->GetId(), 0));
}

void StartObjectEffectById(uint32_t id, bool silent)
{
    std::shared_ptr<GameObject> object;
    // An unknown id is ignored.
    if (GAMEOBJECTMANAGER().GetObjectById(id, object))
        StartObjectEffect(object, silent);
}

void StopObjectEffectById(uint32_t id)
{
    std::shared_ptr<GameObject> object;
    if (GAMEOBJECTMANAGER().GetObjectById(id, object))
        StopObjectEffect(object);
}
