#include "game/navigation/Navigation.h"

#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

namespace
{
Navigation g_builtIn;
Navigation* g_current = nullptr;

void SetFlag(const Navigation::ObjectPtr& object, int32_t id, bool on)
{
    if (!object)
        return;
    if (bool* flag = object->FindBoolVariable(id))
        *flag = on;
}
} // namespace

Navigation& Navigation::Get()
{
    return g_current ? *g_current : g_builtIn;
}

Navigation* Navigation::Install(Navigation* navigation)
{
    Navigation* former = g_current ? g_current : &g_builtIn;
    g_current = navigation == &g_builtIn ? nullptr : navigation;
    return former;
}

cPosition Navigation::PositionAt(float x, float y)
{
    return COLLISIONSYSTEM().PositionAt(x, y);
}

bool Navigation::FindPlaceForObject(cPosition& position, float& heading, const ObjectPtr& actor,
                                    const ObjectPtr& target, const std::string& context,
                                    int32_t flag, float minDepth, float maxDepth)
{
    float length = 0.0f;
    return COLLISIONSYSTEM().FindPlaceForObject(position, heading, length, actor, target,
                                                context.c_str(), flag, minDepth, maxDepth);
}

bool Navigation::FindDoorPassPosition(const ObjectPtr&, const ObjectPtr&, cPosition&, float&,
                                      bool)
{
    return false;
}

bool Navigation::GoTo(const ObjectPtr&, const cPosition&, float, AnimCode, const ObjectPtr&,
                      int32_t, bool)
{
    return false;
}

void Navigation::SetRunMode(const ObjectPtr& object, bool on)
{
    SetFlag(object, RUNMODE, on);
}

void Navigation::SetAvoidMode(const ObjectPtr& object, bool on)
{
    SetFlag(object, AVOIDMODE, on);
}

void Navigation::SetWayMode(const ObjectPtr& object, bool on)
{
    SetFlag(object, WAYMODE, on);
}

void Navigation::SetWaterMode(const ObjectPtr& object, bool on)
{
    SetFlag(object, WATERMODE, on);
}
