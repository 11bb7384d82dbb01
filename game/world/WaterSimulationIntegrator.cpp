/*
 * Moves water between the cells of a square grid on a separate thread, one step per request. Init
 * builds cells and a suspended thread, the first RequestStep resumes it, and Stop wakes and joins
 * it. Within DoStep, ground changes, additions and source inflow come first, ApplyLeakage commits
 * the collected deltas, and ComputeFlow and ClampSources fill the deltas for the following step.
 * The two threads meet at the owner's water lock and at a few atomics: the pending count, the hold
 * and the stop flag decide whether the thread runs, and two counters wake whichever side sleeps.
 */
#include "game/world/WaterSimulationIntegrator.h"

#include "game/data/ConfigObject.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include "platform/win32/Thread.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace
{
constexpr char kIntegratorSettingsItem[] = "watersimulationintegrator";
constexpr char kIntegratorSettingsFolder[] = ".";
} // namespace

// IntegratorCell ------------------------------------------------------------------------------

void IntegratorCell::Commit()
{
    volume += delta;
    // The negated comparison also catches a NaN, which "volume <= 0" would let through and
    // ComputeFlow would then spread to the neighbours.
    if (!(volume > 0.0f))
        volume = 0.0f;
    delta = 0.0f;
    fall = 0.0f;
    fallIntoWater = false;
    dryIsolated = false;
    shore = false;
    dryNeighbours = 0.0f;
}

void IntegratorCell::SetGround(float groundVolume)
{
    // With ground 2 and volume 3 the surface is 5; new ground 4 leaves volume 1. Ground 6 gives
    // -1, which the commit in ApplyLeakage turns into 0 before any flow is computed. A dry cell is
    // left out, or sinking ground would fill it with water.
    if (volume != 0.0f)
        volume -= groundVolume - ground;
    ground = groundVolume;
}

float IntegratorCell::GetMinLevel() const
{
    float level = ground + volume;
    for (const IntegratorCell* n : allNeighbours)
        level = std::min(level, n->ground + n->volume);
    return level;
}

// WaterSource ---------------------------------------------------------------------------------

WaterSource::WaterSource(const std::shared_ptr<GameObject>& object) : m_Object(object)
{
    if (!object)
        return;
    bool found = false;
    const float maxHeight = object->FindFloatVariableByName("maxmediaheight", found);
    // The height becomes a volume with the factor in force now. World::Initialize sets that factor
    // from the cell size, so a source made earlier keeps the value of the earlier map.
    if (found)
        m_MaxMediaHeight = maxHeight * WaterVolumePerHeight;
    const float inflow = object->FindFloatVariableByName("maxinflowpersec", found);
    m_MaxInflowPerSec = found ? inflow : 0.0f;
}

int32_t WaterSource::GetCellIndex() const
{
    // The shared pointer keeps the object alive until the return, and with it the translation that
    // is held by reference below.
    const std::shared_ptr<GameObject> object = m_Object.lock();
    if (!object)
        return -1;
    bool found = false;
    const NiPoint3& translation = object->FindVec3Variable(TRANSLATION, found);
    return WORLD().GetCellIndexAt(translation.x, translation.y);
}

float WaterSource::GetInflow(float dt) const
{
    const std::shared_ptr<GameObject> object = m_Object.lock();
    if (!object || !object->GetBoolVariable(OPEN))
        return 0.0f;
    // A rate of 5 per second and a dt of 0.2 give 1 unit of volume for the step.
    return m_MaxInflowPerSec * dt;
}

void WaterSource::SetMaxMediaHeight(float height)
{
    m_MaxMediaHeight = height * WaterVolumePerHeight;
}

// WaterSimulationIntegrator -------------------------------------------------------------------

WaterSimulationIntegrator::WaterSimulationIntegrator(WaterSimulation* owner)
    : CellGrid<IntegratorCell>(IntegratorCell{}), m_Owner(owner)
{
}

// The thread's function holds this object's address, so the thread must be joined before the
// members are destroyed.
WaterSimulationIntegrator::~WaterSimulationIntegrator()
{
    Stop();
}

bool WaterSimulationIntegrator::Init(int32_t n)
{
    // An old thread still works on the cells and flags, so it must be gone before they are reset.
    // Stop also leaves m_Stop true, which is why the flag is cleared after it.
    Stop();
    // With the step that the first RequestStep adds, two steps run before that call returns, so
    // the flows computed in the first are already committed by the second.
    m_PendingSteps = 1;
    m_StepsDone = 0;
    m_Hold = false;
    m_Stop = false;
    m_Stepping = false;
    m_Started = false;
    if (!LoadSettings())
        return false;
    // The neighbour table holds addresses of cells, so it is built after the resize and must be
    // rebuilt after any other.
    Resize(n, n, IntegratorCell{});
    BuildNeighbours();
    m_Thread = std::make_unique<platform::Thread>([this] { return ThreadMain(); }, true);
    m_ThreadTime = 0;
    m_LoadStart = SystemTime();
    m_LoadUserTime = 0;
    return m_Thread != nullptr;
}

void WaterSimulationIntegrator::Stop()
{
    if (m_Thread)
    {
        // The flag is set before the wake, so the woken thread sees it. Resume is needed for a
        // thread that was never started: still suspended, it could not reach its loop and Wait
        // would not return. A running step is finished first, and as it needs the water lock, the
        // caller must not hold that lock here.
        m_Stop = true;
        WakeThread();
        m_Thread->Resume();
        m_Thread->Wait();
        m_Thread.reset();
    }
    m_Sources.clear();
}

bool WaterSimulationIntegrator::LoadSettings()
{
    ConfigObject config(kIntegratorSettingsItem, kIntegratorSettingsFolder);
    bool ok = false;
    m_MinFlowQuantity = config.GetValue<float>("minflowquantity", ok, m_MinFlowQuantity);
    m_WaterfallBias = config.GetValue<float>("waterfallbias", ok, m_WaterfallBias);
    m_MaxNormFlowPC = config.GetValue<float>("maxnormflowpc", ok, m_MaxNormFlowPC);
    m_LeakagePerCell = config.GetValue<float>("leakagepercell", ok, m_LeakagePerCell);
    return ok;
}

void WaterSimulationIntegrator::BuildNeighbours()
{
    const int32_t count = static_cast<int32_t>(m_Cells.size());
    constexpr int32_t kFlowDirections[] = {0, 1, 2, 3, 4, 6};
    // At most 6 + 8 a cell: one allocation for all, so that the spans never move.
    m_Neighbours.clear();
    m_Neighbours.reserve(static_cast<size_t>(count) * 14);
    for (int32_t i = 0; i < count; ++i)
    {
        IntegratorCell& cell = m_Cells[static_cast<size_t>(i)];
        const int32_t column = i % m_Grid.width;
        const int32_t row = i / m_Grid.width;
        // The four sides and one diagonal: a mesh of triangles, six neighbours inside.
        const size_t flowStart = m_Neighbours.size();
        for (int32_t direction : kFlowDirections)
        {
            // A negative index means there is no cell on that side, so spans at the border are
            // shorter: the corner at column 0, row 0 gets three flow neighbours, two sides and the
            // (+1, +1) diagonal. Loops must go by the span's size.
            const int32_t n = m_Grid.GetNeighbourIndex(column, row, direction);
            if (n >= 0)
                m_Neighbours.push_back(&m_Cells[static_cast<size_t>(n)]);
        }
        const size_t allStart = m_Neighbours.size();
        for (int32_t direction = 0; direction < 8; ++direction)
        {
            const int32_t n = m_Grid.GetNeighbourIndex(column, row, direction);
            if (n >= 0)
                m_Neighbours.push_back(&m_Cells[static_cast<size_t>(n)]);
        }
        IntegratorCell** base = m_Neighbours.data();
        cell.flowNeighbours = std::span<IntegratorCell*>(base + flowStart, allStart - flowStart);
        cell.allNeighbours =
            std::span<IntegratorCell*>(base + allStart, m_Neighbours.size() - allStart);
    }
}

void WaterSimulationIntegrator::RequestStep()
{
    m_PendingSteps.fetch_add(1);
    WakeThread();
    if (!m_Thread || m_Started)
        return;
    m_Started = true;
    m_Thread->Resume();
    for (;;)
    {
        // The counter is read before the conditions. A step that finishes between the test and the
        // wait has changed it by then, so the wait returns at once and no wake-up is lost.
        const uint32_t steps = m_StepCount.load();
        if (m_PendingSteps.load() == 0 && CopyToVisual(*m_Owner))
            break;
        m_StepCount.wait(steps);
    }
}

void WaterSimulationIntegrator::WaitUntilIdle() const
{
    if (!m_Thread || !m_Started)
        return;
    for (;;)
    {
        const uint32_t steps = m_StepCount.load();
        // Both tests are needed, since DoStep lowers the pending count while m_Stepping is still
        // true. With steps pending under a hold, this waits until the hold is lifted.
        if (m_PendingSteps.load() == 0 && !m_Stepping.load())
            return;
        m_StepCount.wait(steps);
    }
}

void WaterSimulationIntegrator::SetHold(bool hold)
{
    // A step already running is not interrupted; the thread looks at the hold before it begins the
    // next one. Lifting the hold needs a wake because the thread may be asleep on it.
    m_Hold.store(hold);
    if (!hold)
        WakeThread();
}

void WaterSimulationIntegrator::WakeThread()
{
    // The value must change before the notification: an atomic wait that finds the old value goes
    // back to sleep.
    m_WakeCount.fetch_add(1);
    m_WakeCount.notify_one();
}

bool WaterSimulationIntegrator::CopyToVisual(WaterSimulation& owner)
{
    // The flag merely spares the caller a wait for a running step. If a step begins right after
    // this test, the lock below still keeps the copy and the step apart.
    if (m_Stepping.load())
        return false;
    platform::ScopedLock lock(owner.GetLock());
    // The owner's own cells (not GetCells, which would give up its wet map), and their bits of
    // the wet map with them.
    std::vector<WaterCell>& cells = owner.m_Cells;
    const size_t count = std::min(cells.size(), m_Cells.size());
    const float heightPerVolume = owner.GetHeightPerVolume();
    for (size_t i = 0; i < count; ++i)
    {
        cells[i].CopyFrom(m_Cells[i], heightPerVolume);
        owner.KeepWetBit(i);
    }
    // Copying ends a hold as well, so a thread kept back until its results were fetched goes on
    // with the pending steps.
    m_Hold = false;
    WakeThread();
    return true;
}

uint32_t WaterSimulationIntegrator::ThreadMain()
{
    while (!m_Stop.load())
    {
        // A change made after this load makes the wait below return at once.
        const uint32_t wake = m_WakeCount.load();
        // Pending steps stay counted during a hold. The second test of m_Stop closes the gap in
        // which Stop has raised the flag and changed the counter before the load above; without it
        // the thread could sleep through its own end.
        if (!m_Hold.load() && m_PendingSteps.load() > 0)
            DoStep();
        else if (!m_Stop.load())
            m_WakeCount.wait(wake);
    }
    return 0;
}

void WaterSimulationIntegrator::TakeSources(
    std::map<uint32_t, std::shared_ptr<WaterSource>>& inbox, float dt,
    std::vector<WaterSimulation::SourceSample>& samples)
{
    // A request under a known id replaces the old source, and a null one is erased by the next
    // loop. The inbox is not emptied here.
    for (auto& [id, source] : inbox)
        m_Sources[id] = source;
    for (auto it = m_Sources.begin(); it != m_Sources.end();)
    {
        if (!it->second || !it->second->IsAlive())
            it = m_Sources.erase(it);
        else
            ++it;
    }
    samples.clear();
    for (const auto& [id, source] : m_Sources)
    {
        // An entry under the largest id is no source ("Invalid water source detected.").
        if (id == kInvalidSourceId)
            continue;
        WaterSimulation::SourceSample sample;
        sample.id = id;
        // A source off the map is sampled too, with cell -1; ApplySources and ClampSources pass
        // over it.
        sample.cell = source->GetCellIndex();
        sample.inflow = source->GetInflow(dt);
        sample.maxVolume = source->GetMaxMediaHeight();
        samples.push_back(sample);
    }
}

void WaterSimulationIntegrator::DoStep()
{
    // The lock is held for the whole step, so the owner's cells cannot be copied from a
    // half-finished state.
    platform::ScopedLock lock(m_Owner->GetLock());
    m_Stepping = true;
    // Without a package of its own (an integrator stepped directly), the step keeps the
    // sources of the last one and takes nothing else.
    WaterSimulation::HandOverPackage package;
    if (m_Owner->HandOver(package))
        m_Package = std::move(package);
    else
    {
        // Left in place, the previous additions would pour the same water in a second time.
        m_Package.groundLevels.clear();
        m_Package.additions.clear();
    }
    ApplyGroundChanges(m_Package.groundLevels);
    ApplyPendingAdditions(m_Package.additions);
    ApplySources(m_Package.sources);
    ApplyLeakage(m_Package.dt);
    ComputeFlow();
    ClampSources(m_Package.sources);
    m_ThreadTime = ThreadUserTime();
    // The count is lowered by compare and exchange so that it stops at 0. A step called directly
    // with nothing pending would otherwise wrap it to 4294967295. A failed exchange reloads the
    // value for the next try.
    uint32_t pending = m_PendingSteps.load();
    while (pending > 0 && !m_PendingSteps.compare_exchange_weak(pending, pending - 1))
    {
    }
    m_StepsDone.fetch_add(1);
    // The flag falls before the counter changes, so a waiter woken by the counter finds the step
    // over.
    m_Stepping = false;
    m_StepCount.fetch_add(1);
    m_StepCount.notify_all();
}

void WaterSimulationIntegrator::ApplyGroundChanges(const std::map<int32_t, float>& groundLevels)
{
    for (const auto& [cell, level] : groundLevels)
        if (IsValidCell(cell))
            m_Cells[static_cast<size_t>(cell)].SetGround(level);
}

void WaterSimulationIntegrator::ApplyPendingAdditions(const std::map<int32_t, float>& additions)
{
    for (const auto& [cell, volume] : additions)
        if (IsValidCell(cell))
            m_Cells[static_cast<size_t>(cell)].delta += volume;
}

void WaterSimulationIntegrator::ApplySources(
    const std::vector<WaterSimulation::SourceSample>& sources)
{
    for (const WaterSimulation::SourceSample& source : sources)
        if (IsValidCell(source.cell))
            m_Cells[static_cast<size_t>(source.cell)].delta += source.inflow;
}

void WaterSimulationIntegrator::ApplyLeakage(float dt)
{
    // This pass holds the step's one Commit per cell, so it is needed even with no leakage. With
    // dt 0.2 and 0.5 per cell the leak is 0.1; a cell holding 0.05 and gaining nothing ends at 0.
    const float leak = dt * m_LeakagePerCell;
    for (IntegratorCell& cell : m_Cells)
    {
        cell.delta -= leak;
        cell.Commit();
    }
}

void WaterSimulationIntegrator::ComputeFlow()
{
    // Volumes and ground are just read here while flows go to the deltas, so the order of the
    // cells does not affect the amounts moved. A cell above 0 but not above m_MinFlowQuantity
    // takes neither branch: it gives no water, yet counts as wet for its neighbours.
    for (IntegratorCell& c : m_Cells)
    {
        if (c.volume > m_MinFlowQuantity)
        {
            const float level = c.volume + c.ground;
            float drops[6];
            const size_t count = std::min<size_t>(c.flowNeighbours.size(), 6);
            IntegratorCell* steepest = nullptr;
            float steepestDrop = 0.0f;
            bool waterfall = false;
            for (size_t i = 0; i < count; ++i)
            {
                IntegratorCell& n = *c.flowNeighbours[i];
                drops[i] = level - (n.volume + n.ground);
                // One drop above the bias switches the cell to waterfall mode, in which the
                // steepest neighbour receives all of the outflow. All neighbours beyond the bias
                // are still marked as falls.
                if (drops[i] > m_WaterfallBias)
                {
                    waterfall = true;
                    n.fall = std::max(n.fall, 1.0f);
                    n.fallIntoWater = n.volume > 0.0f;
                    if (drops[i] > steepestDrop)
                    {
                        steepestDrop = drops[i];
                        steepest = &n;
                    }
                }
            }
            if (waterfall)
            {
                c.fall = std::max(c.fall, 1.0f);
                if (steepest)
                {
                    const float q = std::min(steepestDrop, c.volume) * m_MaxNormFlowPC;
                    steepest->delta += q;
                    c.delta -= q;
                }
            }
            else
            {
                for (size_t i = 0; i < count; ++i)
                {
                    if (!(drops[i] > 0.0f))
                        continue;
                    // For volume 2, a drop of 3 and a factor of 0.1, the share is min(3, 2) x 0.1
                    // = 0.2. Shares are taken from the unchanged volume, so with six lower
                    // neighbours a factor up to 1/6 keeps the outflow within what the cell holds.
                    const float q = std::min(drops[i], c.volume) * m_MaxNormFlowPC;
                    c.flowNeighbours[i]->delta += q;
                    c.delta -= q;
                }
            }
        }
        else if (!(c.volume > 0.0f))
        {
            bool wetNeighbour = false;
            for (IntegratorCell* n : c.allNeighbours)
            {
                if (n->volume > 0.0f)
                {
                    n->shore = true;
                    n->dryNeighbours += 1.0f;
                    wetNeighbour = true;
                }
            }
            c.dryIsolated = !wetNeighbour;
        }
    }
}

void WaterSimulationIntegrator::ClampSources(
    const std::vector<WaterSimulation::SourceSample>& sources)
{
    for (const WaterSimulation::SourceSample& source : sources)
    {
        if (!IsValidCell(source.cell))
            continue;
        IntegratorCell& cell = m_Cells[static_cast<size_t>(source.cell)];
        // The committed volume is compared, and the excess goes at the next commit: volume 12
        // under a limit of 10 puts -2 into the delta.
        if (cell.volume > source.maxVolume)
            cell.delta -= cell.volume - source.maxVolume;
    }
}

int64_t WaterSimulationIntegrator::SystemTime()
{
    using namespace std::chrono;
    // One second is 10000000 units. This is the wall clock, which can be set back; LoadShare
    // answers 0 for the negative span that may follow.
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
}

int64_t WaterSimulationIntegrator::ThreadUserTime() const
{
    timespec ts{};
    // The clock belongs to the calling thread, so DoStep has to read it on the thread whose load
    // is measured.
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0)
        return 0;
    return static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
}

float WaterSimulationIntegrator::GetLoad() const
{
    if (!m_Thread)
        return 0.0f;
    return LoadShare(m_ThreadTime.load() - m_LoadUserTime, SystemTime() - m_LoadStart);
}

float WaterSimulationIntegrator::LoadShare(int64_t used, int64_t elapsed)
{
    // Both in 100 ns units: 32 bits of them wrap after about seven minutes, so the whole
    // 64-bit differences are divided.
    if (elapsed <= 0 || used <= 0)
        return 0.0f;
    // For example, 5000000 units used out of 20000000 give 0.25.
    return static_cast<float>(static_cast<double>(used) / static_cast<double>(elapsed));
}

void WaterSimulationIntegrator::ResetLoad()
{
    if (!m_Thread)
        return;
    // The base is the time published by the last finished step, so a step running now counts
    // wholly towards the new period.
    m_LoadUserTime = m_ThreadTime.load();
    m_LoadStart = SystemTime();
}
