/*
 * Tells whether a game object has a path of two or more points; a null object counts as having
 * none.
 */
#include "game/world/IntersectLineSurface.h"

#include "game/world/GameObject.h"

#include "engine/main/Plane.h"
#include "platform/pathengine/PathEngine.h"

bool GameObjectHasPath(std::shared_ptr<GameObject> object)
{
    if (!object)
        return false;
    const iPath* path = object->GetPath();
    return path && path->size() >= 2;
}
