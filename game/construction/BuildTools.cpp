#include "game/construction/BuildTools.h"

#include "game/world/GameObjectManager.h"

void BuildTools::DeleteObject(uint32_t objectId, bool)
{
    GameObjectManager& manager = GAMEOBJECTMANAGER();
    if (!manager.HasObject(objectId))
        return;
    // TODO: the object's child objects, door and entrance links, cell lists, collision and the
    // camera focus.
    manager.DestroyObject(objectId);
}
