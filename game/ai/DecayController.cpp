/*
 * Ages objects in proportion to game time. Each update turns the controller's interval into a
 * fraction of a game day, multiplies it by the object's DECAYSPEED and adds the result to DECAY.
 * The controllers keep no state of their own: the first two write DECAY on the object and the
 * third copies it into TIME.
 */
#include "game/ai/DecayController.h"

#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/construction/BuildTools.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

namespace
{
// Game days covered by one update of a controller.
double DaysPerUpdate(const AIController& controller)
{
    // GlobalDateImpl keeps the divisor at 1 or more. An interval of 50 ticks with 1000 ticks a day
    // gives 0.05 days.
    return static_cast<double>(controller.GetInterval()) /
           static_cast<double>(GLOBALDATE().GetTicksPerDay());
}

float ReadFloat(const GameObject& object, int32_t id)
{
    bool found = false;
    return object.FindFloatVariable(id, found);
}

// Depth of the water over the ground at the object's position.
float WaterDepthUnder(const GameObject& object)
{
    bool found = false;
    const NiPoint3 position = object.FindVec3Variable(TRANSLATION, found);
    return WORLD().GetWaterDepthOverGround(position.x, position.y);
}
} // namespace

void DecayController::UpdateObject(const ObjectPtr& object)
{
    float* decay = object->FindFloatVariable(DECAY);
    if (!decay)
        return;
    const float speed = ReadFloat(*object, DECAYSPEED);
    bool hasMax = false;
    const float maxDecay = object->FindFloatVariable(MAXDECAY, hasMax);
    const float max = hasMax ? maxDecay : 1.0f;
    // A value already above the limit stays as it is; only a step that crosses the limit is cut
    // back to it.
    if (*decay < max)
    {
        *decay += static_cast<float>(DaysPerUpdate(*this) * speed);
        if (*decay > max)
            *decay = max;
    }
}

void DecayDestroyController::UpdateObject(const ObjectPtr& object)
{
    float* decay = object->FindFloatVariable(DECAY);
    if (!decay)
        return;
    float speed = ReadFloat(*object, DECAYSPEED);
    // Setting the limit here lets the test at the end delete the object in this same update.
    if (object->GetBoolVariable(SOLUBLE) &&
        WaterDepthUnder(*object) > ReadFloat(*object, MAXWATERDEPTH))
        *decay = 1.0f;
    if (object->GetBoolVariable(SHIT) && AIWEATHERSYSTEM().GetRain() > 0.0f)
        speed *= 100.0f;
    *decay += static_cast<float>(DaysPerUpdate(*this) * speed);
    if (*decay >= 1.0f)
    {
        *decay = 1.0f;
        BuildTools::DeleteObject(object->GetId(), false);
    }
}

void DecayAnimController::UpdateObject(const ObjectPtr& object)
{
    bool found = false;
    const float decay = object->FindFloatVariable(DECAY, found);
    if (!found)
        return;
    if (float* time = object->FindFloatVariable(TIME))
        *time = decay;
}
