#pragma once
// The cell partition: one record per world cell (index = column + row x n) with the obstacles
// whose footprint covers the cell, the actors and obstacles standing in it and the game object
// of its ground surface; one record per ground surface type (hardness, leakage, solubility);
// the objects that radiate influence (heat radiators, cooling units, the others); the map
// traversal that irrigates and dries the ground a batch of cells per tick; and the environment
// query around a position that the AI controllers ask.
//
// Main thread only. The ground cells are the world's; every change the traversal makes is
// announced through the world's cell notices, and the water is read from the main thread's
// copy of the water cells, which the water integrator never writes.
#include "game/navigation/SortedIdList.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class GameObject;
class SurfaceBandList;
struct EventData;

// The environment questions around a position: the caller sets the want flags, the query
// writes the wanted results and zeroes the others.
struct EnvironmentQuery
{
    float plantValue = 0.0f;      // attractiveness of plants and plant houses
    float animalValue = 0.0f;     // attractiveness of animals and animal houses
    float decorationValue = 0.0f; // water sources and decorations, plus steaming water
    float hilliness = 0.0f;       // 0..1, how much the dry ground heights around differ
    float dirt = 0.0f;            // rotting food and dung
    float freeShare = 0.0f;       // share of the cells without occupants
    bool wantPlants = false;
    bool wantAnimals = false;
    bool wantDecoration = false;
    bool wantHilliness = false;
    bool wantDirt = false;
    bool wantFreeShare = false;
};
using CellRangeQuery = EnvironmentQuery;

class CCellPartitionSystemImpl
{
public:
    using ObjectPtr = std::shared_ptr<GameObject>;
    using IdSet = std::set<uint32_t>;
    using CellSet = std::set<int32_t>;

    struct PartitionCell
    {
        IdSet obstacles; // obstacles whose footprint covers the cell
        SortedIdList occupants; // actors and obstacles standing in the cell (in id order)
        ObjectPtr surfaceObject;
    };
    struct SurfaceKind
    {
        ObjectPtr surfaceObject;
        float hardness = 0.5f;
        float leakage = 0.5f;
        bool soluble = false;
    };

    CCellPartitionSystemImpl();
    ~CCellPartitionSystemImpl();
    CCellPartitionSystemImpl(const CCellPartitionSystemImpl&) = delete;
    CCellPartitionSystemImpl& operator=(const CCellPartitionSystemImpl&) = delete;

    // Start-up: the steam attractiveness, the tick handler, then ReInit(true).
    bool Initialize();
    // Rebuilds the partition for the current world; false (the partition cleared) when the
    // traversal order cannot be built or there are no ground surfaces.
    bool ReInit(bool initialIrrigation);
    // Frees cells, surface kinds and bands, empties the traversal and the object sets.
    void Clear();

    // Enters an actor or obstacle; false for other objects or a footprint that cannot be had.
    bool AddObject(const ObjectPtr& object);
    // Takes an object out as its variables place it now; false for an unknown id, an object
    // that is neither actor nor obstacle, or a footprint that cannot be had.
    bool RemoveObject(uint32_t id);
    // Whether the id was entered and not removed since.
    bool HasObject(uint32_t id) const { return m_Entered.count(id) != 0; }
    // The collision system moves occupants from cell to cell as they walk.
    void AddOccupant(int32_t cell, uint32_t id);
    void RemoveOccupant(int32_t cell, uint32_t id);
    bool HasOccupant(int32_t cell, uint32_t id) const;

    bool GetFootprintCells(const ObjectPtr& object, CellSet& cells) const;
    // The cell of the object's TRANSLATION, -1 outside the grid.
    int32_t GetPositionCell(const ObjectPtr& object) const;
    bool HasObstacle(int32_t cell) const;
    bool IsCellOccupied(int32_t cell) const;
    void CollectObjectsInCells(const CellSet& cells, IdSet& ids, bool withActors) const;
    // The cell's surface object with the cell's irrigation and decay written into it (where it
    // has those variables); null for an index outside the partition.
    ObjectPtr GetCellDistanceFactor(int32_t cell) const;
    ObjectPtr GetCellObject(int32_t cell) const { return GetCellDistanceFactor(cell); }
    // The heat radiators (heat), else the cooling units (cold), else the other influencers.
    const IdSet& GetClimateSourceList(bool heat, bool cold) const;
    // Kind 0: surface objects follow the surfaces; kind 1: obstacles are seated on the new
    // ground; other kinds are ignored. Always true.
    bool RefreshCells(int32_t kind, const CellSet& cells);
    void SetBorderSurface(int32_t surface);
    void AddCellAndNeighbours(CellSet& cells, int32_t cell) const;
    int32_t EstimateMemory() const;
    // The hardness of a surface type; 0.5 for a type without record.
    float GetSurfaceHardness(int32_t surface) const;

    // The traversal.
    bool MapTraversal(const EventData& event);
    bool BuildTraversalOrder();
    // The irrigation step under the simulated weather's precipitation and temperature.
    void UpdateIrrigation(const std::vector<int32_t>& batch, float dayFraction);
    void UpdateIrrigation(const std::vector<int32_t>& batch, float dayFraction, float precipitation,
                          float temperature);
    // The next batch of the traversal order (moves the cursor).
    void TakeBatch(std::vector<int32_t>& batch);

    // The environment query over the square of half side `range` around (x, y).
    bool CollectCellsInRange(const float* position, float range, EnvironmentQuery& query) const;

    int32_t GetCellCount() const { return m_CellCount; }
    const PartitionCell* GetCell(int32_t cell) const;
    const SurfaceKind* GetSurfaceKind(int32_t surface) const;
    int32_t GetSurfaceKindCount() const { return m_SurfaceKindCount; }
    const SurfaceBandList* GetWetBands() const { return m_WetBands.get(); }
    const SurfaceBandList* GetDryBands() const { return m_DryBands.get(); }
    const std::vector<int32_t>& GetTraversalOrder() const { return m_Order; }
    uint32_t GetCursor() const { return m_Cursor; }
    int32_t GetCellsPerStep() const { return m_CellsPerStep; }
    float GetTraversalRate() const { return m_TraversalRate; }
    float GetSteamAttractiveness() const { return m_SteamAttractiveness; }
    bool IsBuilt() const { return m_Built; }
    // The developer's detail switch: while off, the map traversal does nothing.
    void SetUpdateEnabled(bool on) { m_UpdateEnabled = on; }
    bool IsUpdateEnabled() const { return m_UpdateEnabled; }

    float m_WaterLeakage = 0.1f;
    float m_SnowIrrigation = 0.1f;
    float m_RainIrrigation = 0.1f;
    float m_WaterCellIrrigation = 0.1f;
    uint16_t m_TraversalPeriod = 1;

private:
    // Enters (or takes out) the object's footprint, cell and climate-source entries; false for
    // an object that is neither actor nor obstacle or a footprint that cannot be had.
    bool FileObject(const ObjectPtr& object, uint32_t id, bool enter);
    void SeatObstacle(GameObject& object) const;
    bool ValidCell(int32_t cell) const { return cell >= 0 && cell < m_CellCount; }

    std::vector<PartitionCell> m_Cells;
    int32_t m_CellCount = 0;
    IdSet m_Influencers;
    IdSet m_HeatRadiators;
    IdSet m_CoolingUnits;
    IdSet m_Entered;
    std::vector<SurfaceKind> m_SurfaceKinds;
    uint8_t m_SurfaceKindCount = 0;
    std::unique_ptr<SurfaceBandList> m_WetBands;
    std::unique_ptr<SurfaceBandList> m_DryBands;
    float m_TraversalRate = 2.0f;
    std::vector<int32_t> m_Order;
    uint32_t m_Cursor = 0;
    int32_t m_CellsPerStep = 0;
    float m_SteamAttractiveness = 0.0f;
    bool m_Built = false;
    bool m_UpdateEnabled = true;
};

// Helpers of the traversal order: whether no d in 2 .. trunc(sqrt(x)) divides x (so 0 and 1
// count), and the next such number from x on (an odd x that is one is returned unchanged).
bool IsPrime(int32_t x);
int32_t NextPrime(int32_t x);

TAMBER_DECLARE_SYSTEM(CELLPARTITIONSYSTEM, CCellPartitionSystemImpl)
