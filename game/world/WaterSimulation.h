#pragma once
// The water of the world: one water cell per world cell, each holding a volume of water that
// flows downhill to its neighbours, fed by water sources and drained by leakage. The flow is
// computed by a WaterSimulationIntegrator on a thread of its own; the main thread never writes
// the integrator's cells. It queues its requests (ground changes with the new ground levels,
// added water, added and removed sources) in inboxes, which each requested step takes over as
// one hand-over package, and receives the results as a copy of the integrator's cells into its
// own WaterCell array at the slower visual rate. Each copy keeps the previous values beside the
// new ones so that the water viewer can blend between two copies.
//
// Determinism: a step always works on the requests made before it was requested, and a copy
// of results waits until every requested step is done, so the water depends only on the calls
// made on the main thread, never on the timing of the two threads.
//
// Units: volumes per cell; a water column of height h on one cell is h x WaterVolumePerHeight.
#include "game/world/CellGrid.h"
#include "game/world/FixedStepTimer.h"
#include "game/world/GroundGrid.h"

#include "platform/win32/CriticalSection.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class GameObject;
struct IntegratorCell;
class WaterSimulationIntegrator;
class WaterSource;

// Set by World::Initialize before the simulation is initialised: the volume of a water column
// of height 1 on one cell, and its reciprocal (both 1 for fewer than 2 cells per side).
extern float WaterVolumePerHeight;
extern float WaterHeightPerVolume;
// Setting "EmptyCellBelowSurfaceDelta": how far below its neighbours' lowest level a dry
// cell's surface is drawn.
extern float EmptyCellBelowSurfaceDelta;

// The main thread's view of one water cell.
struct WaterCell
{
    int32_t index = -1;
    float x = 0.0f; // column / (width - 1)
    float y = 0.0f; // row / (height - 1)
    float prevFall = 0.0f;
    float prevVolume = 0.0f;
    float prevSurface = 0.0f;
    float fall = 0.0f;
    float volume = 0.0f;
    float surface = 0.0f;
    bool fallIntoWater = false;
    bool shore = false;
    float prevShoreEdge = 0.0f;
    float shoreEdge = 0.0f;
    float prevShoreFraction = 0.0f;
    float shoreFraction = 0.0f;

    // Takes the integrator cell's results, keeping the current values as the previous ones.
    void CopyFrom(const IntegratorCell& cell, float heightPerVolume);
};

class WaterSimulation : public FixedStepTimer, public CellGrid<WaterCell>
{
public:
    // A water source as one step sees it, sampled on the main thread when the step is
    // requested.
    struct SourceSample
    {
        uint32_t id = 0;
        int32_t cell = -1;
        float inflow = 0.0f;    // volume poured in during the step
        float maxVolume = 0.0f; // volume the source cell keeps at most
    };
    // Everything one integrator step takes over from the main thread.
    struct HandOverPackage
    {
        std::map<int32_t, float> groundLevels; // changed cell -> its ground level as a volume
        std::map<int32_t, float> additions;    // cell -> added volume
        std::vector<SourceSample> sources;     // in ascending id order
        float dt = 0.0f;                       // the step's length
    };

    // Whether a cell holds no more than a film of water (a volume of 0.01 or less): the dry
    // test of the world's water queries.
    static bool IsDryVolume(float volume) { return volume <= 0.01f; }

    WaterSimulation();
    ~WaterSimulation() override;
    WaterSimulation(const WaterSimulation&) = delete;
    WaterSimulation& operator=(const WaterSimulation&) = delete;

    // (Re)builds the simulation for n x n cells with a new integrator whose thread waits for
    // the first step; false when the integrator cannot be set up.
    bool Init(int32_t n);
    // Releases the integrator (stopping its thread) and empties the changed-cell and source
    // inboxes and the queued packages; the pending additions stay.
    void Reset();
    // Reads the item "watersimulation"; always true.
    bool LoadSettings();

    // One fixed step: requests an integrator step and, once per visual interval, copies the
    // results into the water cells. The first step after Init returns when the integrator has
    // done both steps pending then.
    void Step() override;

    // Kinds 1, 2 and 3 queue the cells (with their ground levels as now) for the next step;
    // other kinds are ignored.
    void NotifyCellsChanged(int32_t kind, const CellSet& cells);
    void NotifyAllCellsChanged(int32_t kind);

    // Used while a world loads, before the first step.
    void ResetSurfaceHeights();
    // Whether the cell is dry (IsDryVolume of its volume); true for a number outside the grid.
    // Answered from the wet map while it is kept, without reading the cell.
    bool IsDryCell(int32_t cell) const
    {
        if (!IsValidCell(cell))
            return true;
        const size_t at = static_cast<size_t>(cell);
        if (m_WetMapKept)
            return ((m_WetMap[at >> 6] >> (at & 63)) & 1) == 0;
        return IsDryVolume(m_Cells[at].volume);
    }
    // The cells. Whoever takes them writable may change any cell at any time after: the wet map
    // is given up for good then, and the dry test reads the cells.
    std::vector<WaterCell>& GetCells()
    {
        m_WetMapKept = false;
        return m_Cells;
    }
    const std::vector<WaterCell>& GetCells() const { return m_Cells; }
    void AddWater(int32_t cell, float volume);
    // Volume added to the cell that no step has taken yet; 0 for other numbers.
    float GetPendingAddition(int32_t cell) const;
    // The integrator's volume of the cell (read under the water lock); 0 without integrator or
    // for a number outside the grid.
    float GetCellVolume(int32_t cell) const;
    // For every cell: its volume once every requested step is done, plus what is still
    // pending. The world's save uses it.
    void GetSavedVolumes(std::vector<float>& volumes);

    void AddWaterSource(const std::shared_ptr<GameObject>& object);
    void RemoveWaterSource(uint32_t id);

    // Called by the integrator at the start of each step, holding the water lock: moves the
    // oldest queued package into `package`; false when none is queued.
    bool HandOver(HandOverPackage& package);

    float GetIntegratorLoad() const;
    void ResetIntegratorLoad();
    float GetThreadLoad() const { return GetIntegratorLoad(); }
    void ResetThreadLoad() { ResetIntegratorLoad(); }
    // (time - m_LastVisualUpdate) / m_VisualUpdateInterval.
    float GetVisualBlend(float time) const;

    platform::CriticalSection& GetLock() const { return m_Lock; }
    WaterSimulationIntegrator* GetIntegrator() const { return m_Integrator.get(); }
    float GetVolumePerHeight() const { return m_VolumePerHeight; }
    float GetHeightPerVolume() const { return m_HeightPerVolume; }
    size_t GetSourceInboxSize() const { return m_SourceInbox.size(); }
    size_t GetChangedCellCount() const { return m_ChangedCells.size(); }

    std::shared_ptr<WaterSimulationIntegrator> m_Integrator;
    int32_t m_CellsPerSide = 0;
    std::map<int32_t, float> m_PendingAdditions;
    std::map<uint32_t, std::shared_ptr<WaterSource>> m_SourceInbox;
    std::map<int32_t, float> m_ChangedCells; // cell -> ground level as a volume
    float m_LastVisualUpdate = 0.0f;
    float m_IntegrationInterval = 0.5f;
    float m_VisualUpdateInterval = 1.0f;

private:
    friend class WaterSimulationIntegrator;
    // Moves the inboxes into a new package at the back of the queue (the main thread, when it
    // requests a step); `twice` also queues a second package with the same sources, for the
    // step pending since Init.
    void QueuePackage(bool twice);
    void InitCells();
    // Sets the cell's bit of the wet map from its volume (the cell's writers call it after
    // every change of a volume).
    void KeepWetBit(size_t cell)
    {
        const uint64_t bit = uint64_t{1} << (cell & 63);
        uint64_t& word = m_WetMap[cell >> 6];
        word = IsDryVolume(m_Cells[cell].volume) ? word & ~bit : word | bit;
    }
    // Resizing from outside would change the cells behind the wet map's back.
    using CellGrid<WaterCell>::Resize;

    // The water lock: guards the inboxes, the queued packages, the integrator's cells while a
    // step runs and the copy of results. Recursive.
    mutable platform::CriticalSection m_Lock;
    std::deque<HandOverPackage> m_Packages;
    // The conversion factors of the world this simulation was initialised for.
    float m_VolumePerHeight = 1.0f;
    float m_HeightPerVolume = 1.0f;
    // One bit per cell, set for a wet one (not IsDryVolume): most of a zoo is dry ground, and
    // the dry test of a cell then reads this small map instead of the cell's own cache line.
    // The cells' volumes change only in this class (Init, AddWater) and in the integrator's
    // copy of its results, which all set the bits of what they change; a caller that takes
    // the cells writable turns the map off for the simulation's life (m_WetMapKept false), so
    // that no bit can be left behind a volume. A loaded game builds its water by AddWater, so
    // the map never outlives what it was made from.
    std::vector<uint64_t> m_WetMap;
    bool m_WetMapKept = true;
};
