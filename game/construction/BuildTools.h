#pragma once
// The build tools (BUILDTOOLS()): the drag tools of the build menu. Items whose object file
// names a "buildtool" are not placed with one click: the ground tools ("terraformtool",
// "groundtool") work with a brush that follows the mouse, the structure tools ("fencetool",
// "bridgetool", "catwalktool", "railtool", "waytool") build by clicking and dragging through
// the drag-build controllers. The build tools hold the ground tools' settings records (one per
// item of the folder "terraform" and one per ground surface), the brush sizes, the cursor post
// that follows the mouse, the bulldozer's brush shape and the controller manager.
//
// The static operations are the build system's calls that the AI and the state machines use.
#include "game/construction/TerraformToolSettings.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class BuildControllerManager;
class GameObject;
class NiPoint3;
class iShape;

class BuildTools
{
public:
    using ObjectPtr = std::shared_ptr<GameObject>;

    // Brush half sizes before and after Initialize.
    static constexpr float kInitialBrushSize = 200.0f;
    static constexpr float kBrushSize = 400.0f;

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

    BuildTools();
    virtual ~BuildTools();
    BuildTools(const BuildTools&) = delete;
    BuildTools& operator=(const BuildTools&) = delete;

    // Start-up: one settings record per item of "terraform" and per ground surface (and the
    // bulldozer), brush sizes 400, the controller manager. False when "terraform" holds no
    // item or the ground surface list is empty.
    bool Initialize();
    // Frees the settings records, the brush shape and the controller manager.
    void Shutdown();

    // Makes a drag tool active; the id of its first object (the build system's preview), or 0.
    uint32_t StartTool(const std::string& tool, const std::string& folder, const std::string& item);
    // The mouse moved to the ground point.
    void UpdateCursor(uint32_t preview, const NiPoint3& point);
    // A click; true when it started or continued a structure.
    bool CommitStep(uint32_t preview);
    // Grows or shrinks the brush of the "terraform" and "ground" tools by the minimum size,
    // within the tool's max size; true when a brush shape exists afterwards.
    bool ChangeBuildSize(bool grow);
    // Removes what lies under the bulldozer's brush; false without a brush shape.
    bool Bulldoze();
    // Ends the active drag tool.
    void EndTool();

    // Fence parts for gates and posts set into fences.
    uint32_t CreateFencePart(const std::string& item, const ObjectPtr& fence, const NiPoint3& point,
                             float offset);
    uint32_t CreateFenceEnd(const ObjectPtr& fence, const NiPoint3& point, bool front,
                            float offset);
    // Cuts the fence where the gate or post stands and links the parts.
    void FitGateJambs(const ObjectPtr& gate, const ObjectPtr& fence);

    // The record of a tool name, or null.
    const TerraformToolSettings* FindSettings(const std::string& name) const;
    // The price of the first record (in name order) that paints the surface; 0 when none.
    int32_t FindSettingsValue(int32_t surface) const;

    const std::string& GetFolder() const { return m_Folder; }
    const std::string& GetActiveTool() const { return m_Tool; }
    uint32_t GetCursorPost() const { return m_CursorPost; }
    iShape* GetBrushShape() const { return m_BrushShape; }
    BuildControllerManager* GetControllers() const { return m_Controllers.get(); }
    float GetGroundBrushX() const { return m_GroundBrushX; }
    float GetGroundBrushY() const { return m_GroundBrushY; }
    float GetTerraformBrushX() const { return m_TerraformBrushX; }
    float GetTerraformBrushY() const { return m_TerraformBrushY; }
    void SetBulldozing(bool on) { m_Bulldozing = on; }
    bool IsBulldozing() const { return m_Bulldozing; }

private:
    void ClearSettings();
    void ReplaceBrushShape(float size);
    void DestroyCursorPost();
    // Creates the object and logs "# in # not found" with the source line when it fails.
    uint32_t CreateLogged(const std::string& item, const std::string& folder, uint32_t line);
    bool CommitStructure(const ObjectPtr& preview, const NiPoint3& point);
    bool CommitGate(const ObjectPtr& post, const ObjectPtr& fence);

    std::map<std::string, std::unique_ptr<TerraformToolSettings>> m_Settings;
    std::string m_Folder;
    std::string m_Tool;
    std::unique_ptr<BuildControllerManager> m_Controllers;
    uint32_t m_CursorPost = 0;
    iShape* m_BrushShape = nullptr;
    float m_GroundBrushX = kInitialBrushSize;
    float m_GroundBrushY = kInitialBrushSize;
    float m_TerraformBrushX = kInitialBrushSize;
    float m_TerraformBrushY = kInitialBrushSize;
    bool m_Bulldozing = false;
};

TAMBER_DECLARE_SYSTEM(BUILDTOOLS, BuildTools)
