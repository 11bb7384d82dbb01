#pragma once
// The map of the game: a square N x N lattice of cells m_CellSize world units apart, with the
// ground of every cell (GroundGrid), the lock counts, the water (WaterSimulation) and the
// fixed-step clock that drives the water. Cell index = column + row x N, the column along world
// x and the row along world y; world z is height. N = (cells per tile side - 1) x tiles + 1,
// the side length S = (N - 1) x m_CellSize. Ground heights are stored divided by S.
//
// Systems that change cells tell the world (NotifyCellsChanged with a change kind: 0 surfaces,
// 1 ground heights, 3 an object placed, 4 cell flags or layer values), which passes the notice
// on, in this order, to the ground grid, the water simulation, the collision system, the
// graphic system, the cell partition and the plant system.
#include "game/shell/Singleton.h"
#include "game/world/FixedStepTimer.h"
#include "game/world/GroundGrid.h"
#include "game/world/IAPGrid2D.h"
#include "game/world/VariableTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class WaterSimulation;
struct WaterCell;

class World : public FixedStepTimer
{
public:
    // One receiver of the change notices. Tests wrap them to watch the order.
    using CellChangeStep = std::function<void(int32_t kind, const CellSet& cells)>;

    // The largest map side accepted (cells). The level editor makes maps of up to 6 tiles and
    // the map sizes of level files are named up to 7 tiles, of 32 cells per tile side in the
    // "world" settings: 8 tiles of 33 cells leave room above those, and a damaged file cannot
    // make the game reserve more.
    static constexpr int32_t kMaxCellsPerSide = 257;

    World();
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // An empty flat map of tiles x tiles tiles of cellsPerTileSide cells; false when the
    // surfaces, the settings or the water cannot be set up or the geometry is impossible
    // (fewer than 1 tile, 2 cells per tile side or a cell size that is not positive, or more
    // than kMaxCellsPerSide cells per side).
    bool Initialize(int32_t tiles, int32_t cellsPerTileSide, float cellSize);
    bool Init(int32_t tiles, int32_t cellsPerTileSide, float cellSize)
    {
        return Initialize(tiles, cellsPerTileSide, cellSize);
    }
    // Reads the five settings of the item "world"; false without the item or at a failed read.
    bool LoadSettings();
    // Tiles and cells per tile side for N cells per side, cell size 200 (worldSize unused).
    bool InitializeFromCellsPerSide(int32_t cellsPerSide, float worldSize);
    // Empties the game and makes a new flat map; always true.
    bool CreateNewMap(int32_t tiles, int32_t cellsPerTileSide, float cellSize);
    // The world's part of the save game, through the save game's current element.
    bool Save(int32_t version);
    bool Load(int32_t version);
    // Whether Load would accept the world's part of the document (the save game's current
    // element); changes nothing. A failure is written to the console log.
    bool CheckSave(int32_t version) const;

    // One world step: advances the water to the world's time.
    void Step() override;
    bool AdvanceSimulation(float time) { return Advance(time); }
    // Sets the clocks of the world and of the water simulation (the AI's tick count changed).
    void SetSimulationTime(float time);
    std::shared_ptr<WaterSimulation> GetWaterSimulation() const { return m_WaterSimulation; }
    // Empties the lock counts and releases the water simulation.
    void Shutdown();

    // Cells and heights. Positions are world x, y.
    int32_t GetCellIndexAt(float x, float y) const;
    int32_t GetCellIndexAt(const NiPoint3& position) const
    {
        return GetCellIndexAt(position.x, position.y);
    }
    int32_t GetCellIndexOfGridPos(float x, float y, float) const { return GetCellIndexAt(x, y); }
    // The cell of a point in whole world units; -1 outside the grid.
    int32_t GetCellIndexOfGridPos(int32_t x, int32_t y) const
    {
        return GetCellIndexAt(static_cast<float>(x), static_cast<float>(y));
    }
    bool IsCellLocked(int32_t index) const;
    // Ground height (and normal) at any point; outside the map the default height and
    // (0, 0, 1). False only for a degenerate ground triangle (height unchanged).
    bool GetHeightAt(const NiPoint3& position, float& height, NiPoint3* normal = nullptr) const;
    bool GetHeightAt(float x, float y, float& height, NiPoint3* normal = nullptr) const
    {
        return GetHeightAt(NiPoint3(x, y, 0.0f), height, normal);
    }
    float GetGroundHeight(int32_t index) const;
    float GetGridHeight(int32_t index) const { return GetGroundHeight(index); }
    float GetCellGroundHeight(int32_t index) const { return GetGroundHeight(index); }
    // The world position of a cell: (column x cell size, row x cell size, ground height).
    NiPoint3 GetGridPointPosition(int32_t index) const;

    // Water. Indexes outside the water grid read as dry cells of no water.
    float GetWaterSurfaceHeight(int32_t index) const;
    float GetCellWaterValue(int32_t index) const { return GetWaterSurfaceHeight(index); }
    bool IsCellDry(int32_t index) const;
    float GetWaterDepth(int32_t index) const;
    float GetGridWaterDepth(int32_t index) const { return GetWaterDepth(index); }
    float GetWaterDepthAt(float x, float y, float height) const;
    // The depth of the water over the ground at (x, y): GetWaterDepthAt with the ground height
    // there, which is looked up only over water (off the map and on a dry cell the depth is 0
    // whatever the height).
    float GetWaterDepthOverGround(float x, float y) const;
    float GetWaterFall(int32_t index) const;
    bool IsShoreCell(int32_t index) const;
    // The ground level as the water sees it: the ground height of an inner cell, m_MaxHeight +
    // 1000 for the outermost ring and outside the map.
    float GetWaterGroundLevel(int32_t index) const;
    // The water cell at a normalised position, or null outside the map.
    const WaterCell* GetWaterCellAt(float u, float v) const;
    NiPoint3 GetWaterCellPosition(int32_t index) const;
    // A uniformly random water cell (the C run time's generator, or `draw` in its place: two
    // draws of 0..32767): its index, and its water height in `height`; -1 (height 0) when there
    // is no water cell.
    int32_t GetRandomWaterCell(float& height) const;
    int32_t GetRandomWaterCell(float& height, const std::function<int32_t()>& draw) const;

    // The height under a rectangular footprint (length along the heading, width across it) and
    // its two tilt angles. Only the third component of the rotation, the heading, is used.
    float GetFootprintHeightAndTilt(const NiPoint3& position, const NiPoint3& rotation,
                                    float length, float width, float& pitch, float& roll) const;
    float InterpolateHeight(const NiPoint3& position, const NiPoint3& rotation, float length,
                            float width, float& pitch, float& roll) const
    {
        return GetFootprintHeightAndTilt(position, rotation, length, width, pitch, roll);
    }
    float InterpolateHeight(const NiPoint3& position, const NiPoint3& rotation, float length,
                            float width) const
    {
        float pitch = 0.0f, roll = 0.0f;
        return GetFootprintHeightAndTilt(position, rotation, length, width, pitch, roll);
    }
    float GetFootprintMinHeight(const NiPoint3& position, const NiPoint3& rotation, float length,
                                float width) const;

    // Change notices.
    void NotifyCellsChanged(int32_t kind, const CellSet& cells);
    void NotifyCellChanged(int32_t kind, const CellSet& cells) { NotifyCellsChanged(kind, cells); }
    void NotifyAllCellsChanged(int32_t kind);
    void SetCellSurface(int32_t index, int32_t surface);
    void SetSurfaceAt(float u, float v, int32_t surface);
    void SetCellsSurface(const CellSet& cells, int32_t surface);
    // Closes the two outermost rings of cells.
    void LockBorder();
    std::vector<CellChangeStep>& CellChangeSteps() { return m_CellChangeSteps; }

    float GetWorldSize() const { return m_WorldSize; }
    float GetCellSize() const { return m_CellSize; }
    int32_t GetNumCellsPerSide() const { return m_NumCellsPerSide; }
    int32_t GetCellCount() const { return m_Grid.cellCount; }
    const IAPGrid2D<int32_t>& GetGrid() const { return m_Grid; }

    float m_WorldSize = 1.0f;
    float m_InvWorldSize = 1.0f;
    IAPGrid2D<int32_t> m_Grid{2, 2};
    GroundGrid m_GroundGrid;
    std::shared_ptr<WaterSimulation> m_WaterSimulation;
    int32_t m_NumCellsPerSide = 2;
    int32_t m_NumTiles = 0;
    int32_t m_NumCellsPerTileSide = 0;
    float m_CellSize = 0.0f;
    float m_AutoRockCosAngle = 0.7f;
    float m_DefaultWorldHeight = 10.0f;
    float m_MinHeight = -5000.0f;
    float m_MaxHeight = 10000.0f;
    float m_PlateauStepHeight = 200.0f;
    GroundLockCounter m_LockCounter;

private:
    bool CheckGround(int32_t version) const;
    bool CheckWater(int32_t version) const;
    bool LoadGround(int32_t version);
    bool LoadWater(int32_t version);
    void ReinitializeMapSystems();
    // The four footprint sample points and their heights.
    void SampleFootprint(const NiPoint3& position, float heading, float length, float width,
                         float heights[4]) const;
    const WaterCell* WaterCellOf(int32_t index) const;

    std::vector<CellChangeStep> m_CellChangeSteps;
};

TAMBER_DECLARE_SYSTEM(WORLD, World)

// The world's water simulation as a plain pointer (null when it has none); the world keeps it.
WaterSimulation* WaterSimulationOfWorld();

// (x + d cos heading, y - d sin heading, z).
NiPoint3 PointAtDistance(const NiPoint3& position, float distance, float heading);
// The engine's fast approximation of the angle of (x, y), by octant; in [-pi/4, 2 pi).
float PseudoAngle(float y, float x);
// 0, -pi/2 or pi/2 for an x near 0, else -PseudoAngle(y, x).
float HeadingAngle(float y, float x);
// Into (-pi, pi].
float WrapAngle(float angle);
