#pragma once
// The build tools: placing and removing objects the way the player does.
// TODO: only the removal that the AI controllers call. Child objects, door and entrance links,
// cell lists, collision and the camera focus are not yet taken care of; creation and placement
// come with the construction tools.
#include <cstdint>

class BuildTools
{
public:
    // Removes the object from the world and destroys it through the object manager; nothing
    // for an id that does not exist.
    static void DeleteObject(uint32_t objectId, bool flag);
};
