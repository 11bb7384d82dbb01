/*
 * Couples the water that the main thread shows and queries to an integrator that computes the flow
 * on its own thread. Ground changes, added water and sources gather in inboxes; a step packs them
 * into a package, queues it and then requests the work, and the integrator takes packages from the
 * front. Once per visual interval the step waits for the integrator and copies its results into
 * the visual cells, which keep the previous values for blending. Inboxes and queue share one
 * recursive lock, and Init must succeed before stepping.
 */
#include "game/world/WaterSimulation.h"

#include "game/data/ConfigObject.h"
#include "game/environment/EnvironmentWaterViewerSSImpl.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/world/GameObject.h"
#include "game/world/WaterSimulationIntegrator.h"
#include "game/world/World.h"

float WaterVolumePerHeight = 1.0f;
float WaterHeightPerVolume = 1.0f;
float EmptyCellBelowSurfaceDelta = 0.0f;

namespace
{
constexpr char kSettingsItem[] = "watersimulation";
constexpr char kSettingsFolder[] = ".";
} // namespace

// The current values must move to the prev fields first, since everything after overwrites them.
// For a shore cell, 3 dry neighbours give a shoreFraction of 0.375; any other cell gets -1.
void WaterCell::CopyFrom(const IntegratorCell& c, float heightPerVolume)
{
    prevFall = fall;
    prevVolume = volume;
    prevSurface = surface;
    prevShoreEdge = shoreEdge;
    prevShoreFraction = shoreFraction;
    shore = c.shore;
    if (shore)
    {
        shoreEdge = EnvironmentWaterViewerSSImpl::GetBillowsInnerEdge();
        shoreFraction = c.dryNeighbours * 0.125f;
    }
    else
    {
        shoreEdge = 0.0f;
        shoreFraction = -1.0f;
    }
    if (!(c.volume > 0.0f))
    {
        surface = c.GetMinLevel() * heightPerVolume - EmptyCellBelowSurfaceDelta;
        fallIntoWater = false;
        if (c.dryIsolated)
            volume = 0.0f;
        else
        {
            // Still dry for IsDryVolume, whose limit includes 0.01, though not zero as for an
            // isolated cell.
            volume = 0.01f;
            shoreEdge = 1.0f;
            shoreFraction = 1.0f;
        }
    }
    else
    {
        // The ground level is held as a volume too, so both are added before the conversion to a
        // height.
        surface = (c.volume + c.ground) * heightPerVolume;
        volume = c.volume;
        fallIntoWater = c.fallIntoWater;
    }
    fall = c.fall;
}

// The word count rounds up: 65 cells need 2 words of 64 bits.
WaterSimulation::WaterSimulation()
    : FixedStepTimer(1.0f), CellGrid<WaterCell>(WaterCell{}), m_WetMap((m_Cells.size() + 63) / 64, 0)
{
}

// Members are destroyed in reverse order of declaration, which would end m_Lock before
// m_Integrator; hence the explicit reset.
WaterSimulation::~WaterSimulation()
{
    // The integrator's destructor joins its thread, which may hold the lock until then.
    m_Integrator.reset();
}

bool WaterSimulation::Init(int32_t n)
{
    Reset();
    m_Integrator = std::make_shared<WaterSimulationIntegrator>(this);
    m_CellsPerSide = n;
    m_VolumePerHeight = WaterVolumePerHeight;
    m_HeightPerVolume = WaterHeightPerVolume;
    if (!LoadSettings())
        return false;
    Resize(n, n, WaterCell{});
    // Every cell starts empty, dry.
    m_WetMap.assign((m_Cells.size() + 63) / 64, 0);
    if (!m_Integrator->Init(n))
        return false;
    // One interval in the past, so that a first step at time 0 already gives a ratio of 1 and
    // copies results.
    m_LastVisualUpdate = -m_VisualUpdateInterval;
    // Reset leaves these alone, so they are dropped here.
    m_PendingAdditions.clear();
    m_Step = m_IntegrationInterval;
    m_InvStep = 1.0f / m_Step;
    InitCells();
    return true;
}

// Cells are numbered row by row: in a grid 5 wide and 5 high, cell 7 is column 2, row 1, giving x
// 0.5 and y 0.25.
void WaterSimulation::InitCells()
{
    const int32_t count = static_cast<int32_t>(m_Cells.size());
    for (int32_t i = 0; i < count; ++i)
    {
        WaterCell& cell = m_Cells[static_cast<size_t>(i)];
        cell.index = i;
        cell.x = static_cast<float>(i % m_Grid.width) * m_Grid.invWidthMinusOne;
        cell.y = static_cast<float>(i / m_Grid.width) * m_Grid.invHeightMinusOne;
    }
}

void WaterSimulation::Reset()
{
    // Done before taking the lock: the thread being joined may need the lock to finish.
    m_Integrator.reset();
    platform::ScopedLock lock(m_Lock);
    m_ChangedCells.clear();
    m_SourceInbox.clear();
    m_Packages.clear();
}

bool WaterSimulation::LoadSettings()
{
    ConfigObject config(kSettingsItem, kSettingsFolder);
    bool ok = false;
    m_IntegrationInterval = config.GetValue<float>("integrationinterval", ok, m_IntegrationInterval);
    m_VisualUpdateInterval =
        config.GetValue<float>("visualupdateinterval", ok, m_VisualUpdateInterval);
    EmptyCellBelowSurfaceDelta = config.GetValue<float>("emptycellbelowsurfacedelta", ok, 0.0f);
    // A step that does not move the clock would never end an advance.
    if (!(m_IntegrationInterval > 0.0f))
        m_IntegrationInterval = 0.5f;
    // Step and GetVisualBlend divide by this interval.
    if (!(m_VisualUpdateInterval > 0.0f))
        m_VisualUpdateInterval = 1.0f;
    return true;
}

void WaterSimulation::QueuePackage(bool twice)
{
    platform::ScopedLock lock(m_Lock);
    HandOverPackage package;
    package.dt = m_Step;
    package.groundLevels.swap(m_ChangedCells);
    package.additions.swap(m_PendingAdditions);
    m_Integrator->TakeSources(m_SourceInbox, m_Step, package.sources);
    m_SourceInbox.clear();
    if (twice)
    {
        // The second package carries the sources only; repeating the additions would pour the same
        // water in twice. The sources are copied before the first package is moved away.
        HandOverPackage second;
        second.dt = m_Step;
        second.sources = package.sources;
        m_Packages.push_back(std::move(package));
        m_Packages.push_back(std::move(second));
    }
    else
        m_Packages.push_back(std::move(package));
}

bool WaterSimulation::HandOver(HandOverPackage& package)
{
    platform::ScopedLock lock(m_Lock);
    if (m_Packages.empty())
        return false;
    package = std::move(m_Packages.front());
    m_Packages.pop_front();
    return true;
}

void WaterSimulation::Step()
{
    if (!m_Integrator)
        return;
    WaterSimulationIntegrator& integrator = *m_Integrator;
    // The first request after Init also stands for the step pending since Init.
    QueuePackage(!integrator.WasStarted());
    integrator.RequestStep();
    if ((m_Time - m_LastVisualUpdate) / m_VisualUpdateInterval < 1.0f)
        return;
    // The copy shows the state after every step requested so far.
    integrator.WaitUntilIdle();
    integrator.SetHold(integrator.GetStepsDone() > 0);
    if (!integrator.CopyToVisual(*this))
        return;
    // Reached only after a successful copy; otherwise the ratio stays at 1 or more and the next
    // step tries again.
    m_LastVisualUpdate = m_Time;
    WATERVIEWER().SetAllTilesDirty();
    GROUNDVIEWER().FlagAllTilesDeepSeaDirty();
}

// The ground level is read now, not when the step runs; a later notice for the same cell replaces
// it.
void WaterSimulation::NotifyCellsChanged(int32_t kind, const CellSet& cells)
{
    if (kind < 1 || kind > 3)
        return;
    World& world = WORLD();
    platform::ScopedLock lock(m_Lock);
    // The cells come in ascending order: each entry goes in after the one before.
    auto next = m_ChangedCells.begin();
    for (int32_t cell : cells)
        if (IsValidCell(cell))
        {
            next = m_ChangedCells.insert_or_assign(
                next, cell, world.GetWaterGroundLevel(cell) * m_VolumePerHeight);
            ++next;
        }
}

void WaterSimulation::NotifyAllCellsChanged(int32_t kind)
{
    if (kind < 1 || kind > 3)
        return;
    World& world = WORLD();
    platform::ScopedLock lock(m_Lock);
    const int32_t count = static_cast<int32_t>(m_Cells.size());
    // In ascending order, each entry next to the one before: no search per cell.
    auto next = m_ChangedCells.begin();
    for (int32_t cell = 0; cell < count; ++cell)
    {
        next = m_ChangedCells.insert_or_assign(next, cell,
                                               world.GetWaterGroundLevel(cell) * m_VolumePerHeight);
        ++next;
    }
}

void WaterSimulation::ResetSurfaceHeights()
{
    World& world = WORLD();
    for (WaterCell& cell : m_Cells)
        cell.surface = cell.prevSurface = world.GetWaterGroundLevel(cell.index);
}

// The volume is queued for the integrator and also entered in the visual cell, so queries see it
// before the next copy. Repeated additions to a cell sum up in the queue: 2 and then 3 give 5.
void WaterSimulation::AddWater(int32_t cell, float volume)
{
    if (!IsValidCell(cell))
        return;
    {
        platform::ScopedLock lock(m_Lock);
        m_PendingAdditions[cell] += volume;
    }
    WaterCell& water = m_Cells[static_cast<size_t>(cell)];
    water.volume += volume;
    water.prevVolume += volume;
    // Must follow the volume change, because IsDryCell may answer from the bit alone.
    KeepWetBit(static_cast<size_t>(cell));
    water.surface = water.prevSurface =
        WORLD().GetWaterGroundLevel(cell) + volume * m_HeightPerVolume;
}

// Queued packages count as well, since QueuePackage empties the inbox before the integrator takes
// the water over.
float WaterSimulation::GetPendingAddition(int32_t cell) const
{
    platform::ScopedLock lock(m_Lock);
    float volume = 0.0f;
    auto it = m_PendingAdditions.find(cell);
    if (it != m_PendingAdditions.end())
        volume += it->second;
    for (const HandOverPackage& package : m_Packages)
    {
        auto queued = package.additions.find(cell);
        if (queued != package.additions.end())
            volume += queued->second;
    }
    return volume;
}

float WaterSimulation::GetCellVolume(int32_t cell) const
{
    if (!m_Integrator)
        return 0.0f;
    platform::ScopedLock lock(m_Lock);
    if (!m_Integrator->IsValidCell(cell))
        return 0.0f;
    return m_Integrator->GetCells()[static_cast<size_t>(cell)].volume;
}

void WaterSimulation::GetSavedVolumes(std::vector<float>& volumes)
{
    volumes.assign(m_Cells.size(), 0.0f);
    // Waits before locking: the integrator needs the lock for its steps, so waiting while holding
    // it could never end.
    if (m_Integrator)
        m_Integrator->WaitUntilIdle();
    // Held over the whole loop, so that no water moves from pending to integrated between the two
    // reads; the nested locking relies on the lock being recursive.
    platform::ScopedLock lock(m_Lock);
    for (size_t i = 0; i < volumes.size(); ++i)
    {
        const int32_t cell = static_cast<int32_t>(i);
        volumes[i] = GetCellVolume(cell) + GetPendingAddition(cell);
    }
}

void WaterSimulation::AddWaterSource(const std::shared_ptr<GameObject>& object)
{
    if (!object)
        return;
    platform::ScopedLock lock(m_Lock);
    m_SourceInbox[object->GetId()] = std::make_shared<WaterSource>(object);
}

void WaterSimulation::RemoveWaterSource(uint32_t id)
{
    platform::ScopedLock lock(m_Lock);
    // A null entry records the removal for the next package and replaces an addition still waiting
    // under this id. Erasing the entry instead would lose the removal of a source already taken
    // over.
    m_SourceInbox[id] = nullptr;
}

float WaterSimulation::GetIntegratorLoad() const
{
    return m_Integrator ? m_Integrator->GetLoad() : 0.0f;
}

void WaterSimulation::ResetIntegratorLoad()
{
    if (m_Integrator)
        m_Integrator->ResetLoad();
}

// 0 at the last copy and 1 one interval later; not clamped, so a later time gives more than 1.
float WaterSimulation::GetVisualBlend(float time) const
{
    return (time - m_LastVisualUpdate) / m_VisualUpdateInterval;
}
