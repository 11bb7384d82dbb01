#pragma once
// The build tools: placing and removing objects the way the player does.
// TODO: only the removal that the AI controllers call and the ground tools' settings records
// (one per item of the folders "terraform" and "ground"). Child objects, door and entrance links,
// cell lists, collision and the camera focus are not yet taken care of; creation, placement and
// the drag tools come with the build tools.
#include <cstdint>
#include <string>

class TerraformToolSettings;

class BuildTools
{
public:
    // Removes the object from the world and destroys it through the object manager; nothing
    // for an id that does not exist.
    static void DeleteObject(uint32_t objectId, bool flag);

    // Makes one settings record per item of the object folders "terraform" and "ground" and the
    // bulldozer, replacing the old ones; false when "terraform" holds no item or the ground
    // surface list is empty.
    static bool LoadToolSettings();
    static void ClearToolSettings();
    // The record of a tool name, or null.
    static const TerraformToolSettings* FindSettings(const std::string& name);
    // The price of the first record (in name order) that paints the surface; 0 when none.
    static int32_t FindSettingsValue(int32_t surface);
};
