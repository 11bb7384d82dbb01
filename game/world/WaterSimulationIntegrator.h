#pragma once
// Computes the water of a WaterSimulation on a thread of its own. It keeps one IntegratorCell
// per world cell with the ground level and the water volume and the neighbours between which
// water moves. One step takes over the main thread's requests, lets the sources pour in, lets
// every cell leak, moves water from each cell to its lower neighbours and caps the water at
// each source; flows computed in one step are applied at the start of the next, so every
// cell's outflow is computed from the same state. The step also sets what the renderer needs:
// waterfalls, shore cells and dry cells next to water.
//
// Threads: the main thread requests steps one at a time and copies the results; the
// integrator thread runs the steps, each under the simulation's water lock. The thread never
// touches game objects or the world: the main thread samples the sources and the ground
// levels into each step's hand-over package.
#include "game/world/CellGrid.h"
#include "game/world/WaterSimulation.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace platform
{
class Thread;
}

struct IntegratorCell
{
    float ground = 0.0f; // ground level as a volume
    float delta = 0.0f;  // change collected during the step, applied by the next commit
    float volume = 0.0f;
    float fall = 0.0f;
    bool fallIntoWater = false;
    bool dryIsolated = false;
    bool shore = false;
    float dryNeighbours = 0.0f;
    // The neighbours, in the integrator's one table of them (BuildNeighbours).
    std::span<IntegratorCell*> flowNeighbours; // directions 0, 1, 2, 3, (+1, +1), (-1, -1)
    std::span<IntegratorCell*> allNeighbours;  // directions 0 to 7

    // volume += delta (0 when the sum is not above 0 or not a number); clears delta, fall,
    // the flags and dryNeighbours.
    void Commit();
    // Sets the ground level (a volume); wet water keeps its surface where it was.
    void SetGround(float groundVolume);
    // The lowest ground + volume of the cell and its neighbours.
    float GetMinLevel() const;
};

// A game object that pours water into the cell under it.
class WaterSource
{
public:
    // Reads "MaxMediaHeight" (as a volume) and "MaxInflowPerSec" of the object (0 when
    // missing); keeps a weak reference.
    explicit WaterSource(const std::shared_ptr<GameObject>& object);
    virtual ~WaterSource() = default;

    // The world cell under the object's TRANSLATION; -1 when gone or outside the world.
    int32_t GetCellIndex() const;
    // MaxInflowPerSec x dt while the object's OPEN is present and true, else 0.
    float GetInflow(float dt) const;
    bool IsAlive() const { return !m_Object.expired(); }
    float GetMaxMediaHeight() const { return m_MaxMediaHeight; }
    void SetMaxMediaHeight(float height);
    float GetMaxInflowPerSec() const { return m_MaxInflowPerSec; }
    void SetMaxInflowPerSec(float inflow) { m_MaxInflowPerSec = inflow; }

private:
    std::weak_ptr<GameObject> m_Object;
    float m_MaxMediaHeight = 0.0f;
    float m_MaxInflowPerSec = 0.0f;
};

class WaterSimulationIntegrator : public CellGrid<IntegratorCell>
{
public:
    static constexpr uint32_t kInvalidSourceId = 0xFFFFFFFFu;

    explicit WaterSimulationIntegrator(WaterSimulation* owner);
    ~WaterSimulationIntegrator() override;
    WaterSimulationIntegrator(const WaterSimulationIntegrator&) = delete;
    WaterSimulationIntegrator& operator=(const WaterSimulationIntegrator&) = delete;

    // (Re)starts for n x n cells with a suspended thread and one step pending; false when the
    // settings report a failure or the thread cannot be made.
    bool Init(int32_t n);
    // Ends and joins the thread, then forgets the sources.
    void Stop();
    // Reads "watersimulationintegrator"; the success of its last key, "LeakagePerCell".
    bool LoadSettings();
    void BuildNeighbours();

    // One more step. The first call after Init starts the thread and returns when every
    // pending step is done and its results are copied.
    void RequestStep();
    // Waits until every requested step is done; nothing when the thread never ran.
    void WaitUntilIdle() const;
    // Copies every cell into the owner's water cells unless a step is running.
    bool CopyToVisual(WaterSimulation& owner);

    // Share of the thread's processor time in the time since the last ResetLoad.
    float GetLoad() const;
    void ResetLoad();
    // The share used / elapsed of two spans in the same unit; 0 for an empty or negative span.
    static float LoadShare(int64_t used, int64_t elapsed);

    // Main thread: applies the source requests of the inbox (an empty pointer removes), drops
    // the sources whose objects are gone and samples the others for a step of length dt.
    void TakeSources(std::map<uint32_t, std::shared_ptr<WaterSource>>& inbox, float dt,
                     std::vector<WaterSimulation::SourceSample>& samples);
    const std::map<uint32_t, std::shared_ptr<WaterSource>>& GetSources() const { return m_Sources; }

    bool HasThread() const { return m_Thread != nullptr; }
    bool WasStarted() const { return m_Started; }
    int32_t GetStepsDone() const { return m_StepsDone.load(); }
    uint32_t GetPendingSteps() const { return m_PendingSteps.load(); }
    void SetHold(bool hold);
    bool GetHold() const { return m_Hold.load(); }
    bool IsStepping() const { return m_Stepping.load(); }

    // The step, on the integrator thread (tests call it directly on an integrator without
    // thread).
    void DoStep();
    void ApplyGroundChanges(const std::map<int32_t, float>& groundLevels);
    void ApplyPendingAdditions(const std::map<int32_t, float>& additions);
    void ApplySources(const std::vector<WaterSimulation::SourceSample>& sources);
    void ApplyLeakage(float dt);
    void ComputeFlow();
    void ClampSources(const std::vector<WaterSimulation::SourceSample>& sources);

    float m_MinFlowQuantity = 0.0f;
    float m_WaterfallBias = 0.0f;
    float m_MaxNormFlowPC = 0.0f;
    float m_LeakagePerCell = 0.0f;

private:
    uint32_t ThreadMain();
    // Wakes the thread after a change of what it waits for (a request, the hold, the stop).
    void WakeThread();
    static int64_t SystemTime();
    int64_t ThreadUserTime() const;

    WaterSimulation* const m_Owner;
    // Every cell's neighbours, cell after cell (the cells' spans point into it).
    std::vector<IntegratorCell*> m_Neighbours;
    std::unique_ptr<platform::Thread> m_Thread;
    bool m_Started = false; // the thread was resumed since Init
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_Hold{false};
    std::atomic<bool> m_Stepping{false};
    std::atomic<uint32_t> m_PendingSteps{0};
    std::atomic<int32_t> m_StepsDone{0};
    // Between steps the thread sleeps on m_WakeCount until the main thread changes it; the
    // main thread sleeps on m_StepCount, which every finished step changes.
    std::atomic<uint32_t> m_WakeCount{0};
    std::atomic<uint32_t> m_StepCount{0};
    // Main thread only.
    std::map<uint32_t, std::shared_ptr<WaterSource>> m_Sources;
    // Integrator thread only: the package of the running step.
    WaterSimulation::HandOverPackage m_Package;
    // Processor time of the thread (100-ns units), published after each step.
    std::atomic<int64_t> m_ThreadTime{0};
    int64_t m_LoadStart = 0;
    int64_t m_LoadUserTime = 0;
};
