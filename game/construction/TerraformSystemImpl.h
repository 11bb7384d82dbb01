#pragma once
// The terraform system: the player's ground tools and the ground-cell services other systems
// borrow. While a tool is active and the left mouse button is held it works on the ground under
// the brush in fixed steps of 0.05 s (raise, lower, relax, roughen, the plateau family, surface
// and snow paint, the exterior area), charges surface work through the build system, records
// every change for undo and tells the world which cells changed.
//
// Heights, brush positions and distances are normalised inside: world units x 1 / the world's
// size, the unit the ground grid stores heights in. Main thread only; the ground grid it writes
// is the world's, and the water simulation learns of every change through the world's notices
// (its integrator never reads the ground grid).
#include "game/construction/TerraformToolSettings.h"
#include "game/shell/Singleton.h"
#include "game/world/FixedStepTimer.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

struct GroundCell;

// The unit of surface undo and of the surface preview.
struct CellValueEntry
{
    int32_t surface = 0;
    float snow = 0.0f;
    int32_t price = 0;
    bool charged = false;
};
using CellValueMap = std::map<int32_t, CellValueEntry>;

// The cells an area query found, in visiting order, with their distance from the brush centre.
class AreaCellList
{
public:
    struct Entry
    {
        int32_t cell;
        float distance;
    };
    AreaCellList() { m_Entries.reserve(64); }
    virtual ~AreaCellList() = default;
    void Clear() { m_Entries.clear(); }
    void Add(int32_t cell, float distance) { m_Entries.push_back(Entry{cell, distance}); }
    size_t GetCount() const { return m_Entries.size(); }
    bool IsEmpty() const { return m_Entries.empty(); }
    const std::vector<Entry>& GetEntries() const { return m_Entries; }

private:
    std::vector<Entry> m_Entries;
};

class TerraformSystemImpl : public FixedStepTimer
{
public:
    using CellSet = std::set<int32_t>;
    // Cell flags of the ground-cell record that the tools use.
    static constexpr uint32_t kFlagFree = 1;
    static constexpr uint32_t kFlagStroke = 2;
    static constexpr uint32_t kFlagIrrigated = 4;
    static constexpr uint32_t kFlagLocked = 8;
    static constexpr uint32_t kFlagExterior = 0x10;
    // Surface types with fixed roles: painting 4 sets snow, 8 (paths) is never repainted.
    static constexpr int32_t kSnowSurface = 4;
    static constexpr int32_t kPathSurface = 8;

    TerraformSystemImpl();
    ~TerraformSystemImpl() override;
    TerraformSystemImpl(const TerraformSystemImpl&) = delete;
    TerraformSystemImpl& operator=(const TerraformSystemImpl&) = delete;

    // Start-up: Reset; always true.
    bool Initialize();
    // Drops the saved settings, the changed cells and the layer sets, takes the height limits
    // from the world, makes four empty layer sets, fits the brush to the world's cell spacing,
    // turns locked cells exterior and announces every cell with code 4.
    void Reset();
    // The clearing part of Reset.
    void Shutdown();

    // Runs the missed 0.05 s steps up to the application time (all of them, no cap). Where the
    // clock is so far from zero that a step no longer moves it, it jumps to the time instead.
    void Advance(float time);
    // The time passed to the last Advance.
    float GetTargetTime() const { return m_Target; }
    // Whether the last step changed the terrain.
    bool HasChangedTerrain() const { return m_ChangedThisStep; }

    // A tool is in use (set by the build tools).
    void SetActive(bool active) { m_Active = active; }
    bool IsActive() const { return m_Active; }
    // The level-editor mode: exterior cells may be worked on.
    void SetLEMode(bool on) { m_LEMode = on; }
    bool GetLEMode() const { return m_LEMode; }
    TerraformToolSettings& GetSettings() { return m_Settings; }
    const TerraformToolSettings& GetSettings() const { return m_Settings; }
    // The plateau tools level to this height (world units).
    void SetPlateauHeight(float worldHeight);
    float GetPlateauHeight() const { return m_PlateauHeight; }
    // Ends a plateau stroke: edge targets and stroke marks go.
    void EndStroke();

    // The cells under the brush: see the cpp. True when the list is not empty.
    bool CollectAreaCells(AreaCellList& list, uint32_t mask, bool stopAtMismatch, bool anyFlags,
                          bool honourExterior) const;

    // The tools; each true when a cell changed.
    bool RaiseLower(float dt);
    bool Relax(float dt);
    bool Roughen(float dt);
    bool ApplyPlateau();
    bool PaintSurface();
    bool SetSnowCover();
    bool SetExteriorArea();
    // A new surface for a cell: irrigation from the surface's hardness, decay and snow 0, the
    // irrigation mark cleared.
    static void InitCellSurface(GroundCell& cell, int32_t surface);

    // Ground-cell services.
    void SetLayerCell(uint8_t layer, int32_t cell, bool withNeighbours);
    void ClearLayer(uint8_t layer);
    void NotifyChanges(bool changed, bool previewed);
    void LockGroundArea(bool release);
    bool CollectAreaCellsInto(CellSet& cells) const;
    bool ReplaceSurface(int32_t from, int32_t to);
    bool FlattenAt(float x, float y, float height);
    // The cell's record (null for an index outside the grid).
    GroundCell* PreviewCellSurface(int32_t cell, int32_t surface);
    void RestorePreview();
    int32_t CommitPreview();

    const CellSet& GetChangedCells() const { return m_ChangedCells; }
    void ClearChangedCells() { m_ChangedCells.clear(); }
    const CellSet* GetLayerSet(uint8_t layer) const;
    const CellValueMap& GetPreview() const { return m_Preview; }
    const std::map<int32_t, float>& GetEdgeTargets() const { return m_EdgeTargets; }
    const CellSet& GetStrokeCells() const { return m_StrokeCells; }

protected:
    // One fixed step of the active tool.
    void Step() override;

private:
    void AddWithNeighbours(int32_t cell);
    void SaveCellValues(const AreaCellList& area, CellValueMap& values) const;
    // Records the saved values of the cells that changed, each with what was booked for it.
    void RecordChangedCells(CellValueMap& values, const std::map<int32_t, int32_t>& booked) const;
    void RecordHeights(const AreaCellList& area) const;
    float Clamped(float height) const;

    TerraformToolSettings m_Settings;
    std::map<int32_t, float> m_EdgeTargets;
    CellSet m_StrokeCells;
    CellSet m_ChangedCells;
    std::unique_ptr<std::array<CellSet, 4>> m_Layers;
    CellValueMap m_Preview;
    float m_PlateauHeight = 0.0f;
    float m_MinHeight = 0.0f;
    float m_MaxHeight = 0.0f;
    bool m_Active = false;
    bool m_ChangedThisStep = false;
    bool m_LEMode = false;
};

TAMBER_DECLARE_SYSTEM(TERRAFORMSYSTEM, TerraformSystemImpl)
