#pragma once
// The build system: how the player puts objects into the zoo and takes them out again, and the
// one road by which every built or spawned object is created, completed and removed.
//
// The player chooses a folder and an item; a preview of the item follows the mouse ground
// point, can be turned, and shows "mfree" or "mlocked" on the focus marker; the click books
// the price, finishes the placement, fits doors and shows the next preview turned like the
// last. Items with a drag tool ("buildtool") are handed to the build tools instead. The AI and
// the state machines use CreateObject, FinishPlacement and RemoveObject directly.
//
// State: the drag tool's name, the folder, the preview, the carried actor and the build mode
// (0 normal, 1 turning the preview, 2 moving an influence area). Every operation looks its ids
// up again and does nothing, or answers false, when the object is gone.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

class GameObject;
class NiPoint3;
class iShape;

class BuildSystemImpl
{
public:
    using ObjectPtr = std::shared_ptr<GameObject>;
    using IdSet = std::set<uint32_t>;

    BuildSystemImpl() = default;
    virtual ~BuildSystemImpl() = default;
    BuildSystemImpl(const BuildSystemImpl&) = delete;
    BuildSystemImpl& operator=(const BuildSystemImpl&) = delete;

    // Start-up and shutdown: nothing to do, always true.
    bool Initialize() { return true; }
    void Terminate() {}

    // State.
    const std::string& GetToolName() const { return m_ToolName; }
    const std::string& GetFolder() const { return m_Folder; }
    uint32_t PreviewObject() const { return m_PreviewObject; }
    // The drag tools hand over the object that follows the mouse.
    void SetPreviewObject(uint32_t id) { m_PreviewObject = id; }
    uint32_t CarriedObject() const { return m_CarriedObject; }
    // Whether the object is the preview or the carried actor: not yet (or no longer) standing
    // in the zoo, so the AI leaves it alone.
    bool HoldsForPlacement(uint32_t id) const
    {
        return id == m_PreviewObject || id == m_CarriedObject;
    }
    int32_t GetBuildMode() const { return m_BuildMode; }
    // Whether the tool name is one of the seven drag tools.
    static bool IsDragTool(const std::string& tool);

    // Placing ---------------------------------------------------------------------------------
    // Chooses the folder (the preview goes, the drag tool ends); false.
    bool SelectFolder(const std::string& folder);
    // Selects an item of the folder: a preview at the mouse ground point (angle 0: facing the
    // camera), or the item's drag tool. True when a preview stands or a drag tool is active.
    bool SelectTool(const std::string& item, float angle, int16_t sex);
    // The mouse ground point moved: moves the preview or the carried actor, or the drag
    // tool's cursor.
    bool OnMouseMove(const NiPoint3& point);
    // Moves the object and its children to the point; true when it may stand there.
    bool MovePreviewTo(const ObjectPtr& object, const NiPoint3& point);
    bool RotateBuildObject(float angle, bool absolute);
    bool CanPlaceObject(const ObjectPtr& object);
    bool CanPlaceObjectById(uint32_t id);
    // The click that places the preview (or commits one step of a drag tool).
    bool CommitPlacement();
    // Creates an object with the next free id at the nearest unobstructed point and registers
    // it with the collision system, the AI, the graphics and the sounds, in that order; 0 when
    // the folder holds no such item.
    uint32_t CreateObject(const std::string& name, const std::string& folder, float x, float y,
                          float z, float angle, int16_t sex, bool adult, bool mutation);
    // Completes a placement; without keepVariables the item's parameters are read again first.
    bool FinishPlacement(uint32_t id, bool keepVariables);
    void AddDoors(const ObjectPtr& building);
    void UpdateEntranceHeight(const ObjectPtr& object);
    void PlaceAgents(const ObjectPtr& object, const NiPoint3& position);
    bool PrepareGround(const ObjectPtr& object);
    void ShapeGroundUnderObject(const ObjectPtr& object, bool force);

    // Money -----------------------------------------------------------------------------------
    bool CanAffordObject(const ObjectPtr& object, float factor) const;
    // True in sandbox mode, else whether the balance is at least the amount.
    bool CanAfford(int64_t amount) const;
    // A build purchase (charge) or sale of the amount through the economy (factor 1).
    bool BookAmount(int32_t amount, bool charge, bool undo);
    void BookObjectPrice(const ObjectPtr& object, float factor, bool charge, bool undo);
    // The price factor of an object: its length in hundreds of units for a fence, bridge or
    // catwalk, else 1.
    static float PriceFactor(const GameObject& object);

    // Statistics and objectives -----------------------------------------------------------------
    void UpdateStatisticTotals(const ObjectPtr& object, bool add);
    void CountBuiltObject(const std::string& name, int32_t count);
    int32_t GetBuiltCount(const std::string& name) const;
    // A use of a ground tool (ground: the painted surface's name) for the objectives.
    void ReportToolUse(const std::string& name, bool ground);
    int32_t GetToolUseCount(const std::string& name, bool ground) const;

    // Focus marker ----------------------------------------------------------------------------
    bool ShowsInfluence(const ObjectPtr& object) const;
    void SetFocusTexture(const std::string& name);

    // Build modes and commands ------------------------------------------------------------------
    void SetBuildMode(int32_t mode);
    bool PickUpObject(uint32_t id);
    bool PutDownObject();
    bool EndBuild();
    bool LeaveTool(const std::string& tool);
    // Destroys the object and its child chain (last child first); with no object the preview,
    // and the drag tool ends.
    void DeletePreview(const ObjectPtr& object = nullptr);
    // Sells the focused object.
    void DeleteSelection();
    bool Undo();
    bool Redo();
    void ApplyBulldozer();
    void MarkCellAt(float x, float y);
    void ClearCellMarks();
    bool IsObjectCellLocked(const ObjectPtr& object) const;

    // Removing --------------------------------------------------------------------------------
    bool RemoveObject(uint32_t id, bool refund);
    void RemoveDoors(const ObjectPtr& object);
    void ReleaseGroundUnderObject(const ObjectPtr& object);
    bool FindOverlappingObjects(const ObjectPtr& object, IdSet& result, bool withActors);
    bool FindObjectsInRadius(iShape* shape, float radius, const NiPoint3& point, IdSet& result,
                             const std::string& context, bool withActors);

    // The save game's ground objects (GROUNDLOCKER or TERRAFORMER, remembered by id); true.
    bool AddGroundObject(const ObjectPtr& object);
    bool HasGroundObject(uint32_t id) const { return m_GroundObjects.count(id) != 0; }

private:
    // Sets the brush to the object's turned rectangle grown by the margin on each side.
    static void SetBrushToObject(const GameObject& object, float margin);
    static float GroundMargin(const GameObject& object);
    ObjectPtr Resolve(uint32_t id) const;

    std::string m_ToolName;
    std::string m_Folder;
    uint32_t m_PreviewObject = 0;
    uint32_t m_CarriedObject = 0;
    int32_t m_BuildMode = 0;

    std::set<uint32_t> m_GroundObjects;
    std::map<std::pair<std::string, bool>, int32_t> m_ToolUses;
};

TAMBER_DECLARE_SYSTEM(BUILDSYSTEM, BuildSystemImpl)
