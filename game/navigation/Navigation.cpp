/*
 * Forwards navigation requests through one replaceable object: position and placement queries go
 * to the collision system, while door passing, movement orders and mode switches go to free
 * functions of the same names. Get picks the object that Install last set, or the built-in one.
 */
#include "game/navigation/Navigation.h"

#include "game/ai/InteractionPlacement.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/navigation/CollisionSystemImpl.h"

namespace
{
Navigation g_builtIn;
// Null means the built-in object is in use; Get never returns this null.
Navigation* g_current = nullptr;
} // namespace

Navigation& Navigation::Get()
{
    return g_current ? *g_current : g_builtIn;
}

Navigation* Navigation::Install(Navigation* navigation)
{
    Navigation* former = g_current ? g_current : &g_builtIn;
    // Null and the built-in's own address both restore the built-in. The pointer is only borrowed,
    // so an installed object must outlive its use here, and passing the returned pointer back
    // undoes the swap.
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
    // Receives the length the collision system reports, which callers of this method don't get.
    float length = 0.0f;
    return COLLISIONSYSTEM().FindPlaceForObject(position, heading, length, actor, target,
                                                context.c_str(), flag, minDepth, maxDepth);
}

bool Navigation::FindDoorPassPosition(const ObjectPtr& object, const ObjectPtr& door,
                                      cPosition& position, float& heading, bool front)
{
    // The leading :: is essential: without it the name would find this member and recurse
    // endlessly. The forwarders below rely on it too.
    return ::FindDoorPassPosition(object, door, position, heading, front);
}

bool Navigation::GoTo(const ObjectPtr& object, const cPosition& target, float targetDir,
                      AnimCode targetAnim, const ObjectPtr& interactor, int32_t interactorDiff,
                      bool exact)
{
    return ::GoTo(object, target, targetDir, targetAnim, interactor, interactorDiff, exact);
}

void Navigation::SetRunMode(const ObjectPtr& object, bool on)
{
    ::SetRunMode(object, on);
}

void Navigation::SetAvoidMode(const ObjectPtr& object, bool on)
{
    ::SetAvoidMode(object, on);
}

void Navigation::SetWayMode(const ObjectPtr& object, bool on)
{
    ::SetWayMode(object, on);
}

void Navigation::SetWaterMode(const ObjectPtr& object, bool on)
{
    ::SetWaterMode(object, on);
}
