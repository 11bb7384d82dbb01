#pragma once
// The build tools: the operations the AI and the state machines use to create, finish and
// delete objects (forwarded to the build system), the ground tools' settings records (one per
// item of the folders "terraform" and "ground") and the active drag tool.
// TODO: the drag tools themselves (the fence, path, rail, bridge and catwalk controllers, the
// ground and terraform brushes and the bulldozer's sweep) are not built yet: StartTool only
// remembers the tool, UpdateCursor, CommitStep and Bulldoze do nothing.
#include <cstdint>
#include <string>

class NiPoint3;
class TerraformToolSettings;

class BuildTools
{
public:
    // BUILDSYSTEM().CreateObject: the id of the new object, 0 when the item does not exist.
    static uint32_t CreateObject(const std::string& name, const std::string& folder,
                                 const NiPoint3& position, float heading, int16_t sex, bool adult,
                                 bool mutation);
    // BUILDSYSTEM().FinishPlacement.
    static bool FinishPlacement(uint32_t objectId, bool keepVariables);
    // Removes the object from the world the way the player's delete does (its child objects,
    // door and entrance links, cell lists, collision, camera focus), without refund, and
    // destroys it through the object manager; nothing for an id that does not exist.
    static void DeleteObject(uint32_t objectId, bool flag);
    // The build system's tool name; empty when no drag tool is selected.
    static std::string GetToolName();

    // The active drag tool.
    static bool StartTool(const std::string& tool, const std::string& folder,
                          const std::string& item);
    static void EndTool();
    static const std::string& GetActiveTool();
    static void UpdateCursor(const NiPoint3& point);
    // One step of the active drag tool; true when it placed something.
    static bool CommitStep(uint32_t preview);
    static void Bulldoze();
    static void SetBulldozing(bool on);
    static bool IsBulldozing();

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
