#pragma once
// The navigation as the AI system's developer commands use it: the movement order GoTo, the
// mode flags, the placement in front of a door, and the collision system's queries for the
// mesh position under a point and for a free place next to an object.
//
// PositionAt and FindPlaceForObject answer through the collision system; GoTo and the mode
// setters are the navigation's own orders (game/ai/NavigationRequests.h, NavigationServices.h);
// FindDoorPassPosition is the interaction placement's (game/ai/InteractionPlacement.h). Install
// puts another navigation in place for every caller, through which callers are driven and
// watched.
#include "game/ai/AnimCodes.h"

#include "platform/pathengine/Position.h"

#include <cstdint>
#include <memory>
#include <string>

class GameObject;

class Navigation
{
public:
    using ObjectPtr = std::shared_ptr<GameObject>;

    Navigation() = default;
    virtual ~Navigation() = default;
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    // The navigation in use.
    static Navigation& Get();
    // Puts the navigation in place (null: the built-in one again) and returns the one it
    // replaces; the caller keeps ownership and restores the former one before it goes.
    static Navigation* Install(Navigation* navigation);

    // The collision system's mesh position under (x, y); cell -1 when there is none.
    virtual cPosition PositionAt(float x, float y);
    // The collision system's search for a free place of the actor next to the target, within
    // its search area, in the actor's collision context, with water-depth limits (negative:
    // none): true with the place and the heading that faces the target.
    virtual bool FindPlaceForObject(cPosition& position, float& heading, const ObjectPtr& actor,
                                    const ObjectPtr& target, const std::string& context,
                                    int32_t flag, float minDepth, float maxDepth);
    // The place in front of the door from which the object passes it (front side when front),
    // and the heading through the door; false when the door does not let the object pass.
    virtual bool FindDoorPassPosition(const ObjectPtr& object, const ObjectPtr& door,
                                      cPosition& position, float& heading, bool front);
    // The order to walk to the target and play targetAnim there, facing targetDir (negative:
    // any), with the interactor (may be null) at interactorDiff; with exact, a path that ends
    // short of the target is refused. False when the order is refused (nothing is stored).
    virtual bool GoTo(const ObjectPtr& object, const cPosition& target, float targetDir,
                      AnimCode targetAnim, const ObjectPtr& interactor, int32_t interactorDiff,
                      bool exact);

    // The mode flags RUNMODE, AVOIDMODE, WAYMODE and WATERMODE: written when the object has
    // the variable, an object without it is left unchanged.
    virtual void SetRunMode(const ObjectPtr& object, bool on);
    virtual void SetAvoidMode(const ObjectPtr& object, bool on);
    virtual void SetWayMode(const ObjectPtr& object, bool on);
    virtual void SetWaterMode(const ObjectPtr& object, bool on);
};
