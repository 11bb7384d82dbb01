/*
 * Keeps, for each map cell, the ids of the objects standing there and the object describing its
 * surface, and lets the ground grow wetter or drier over time. Initialize registers a timer
 * handler and calls ReInit, which must succeed before irrigation runs. On each timer event
 * MapTraversal takes the next batch of cells from a shuffled order and updates irrigation and snow
 * for that batch alone, so the cost of a full pass is spread out. The ground values themselves
 * live in the world's ground grid; this system writes surface, irrigation and one flag there and
 * tells the world which cells changed. Objects are filed by AddObject and RemoveObject, and the
 * queries at the end read those lists.
 */
#include "game/navigation/CCellPartitionSystemImpl.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/construction/GroundArea.h"
#include "game/construction/TerraformSystemImpl.h"
#include "game/data/ConfigObject.h"
#include "game/data/LogFiles.h"
#include "game/economy/GlobalNames.h"
#include "game/environment/CWeatherSystemImpl.h"
#include "game/navigation/SurfaceBandList.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundSurfaceManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "platform/win32/DebugOutput.h"

#include <algorithm>
#include <cmath>
#include <string>

TAMBER_DEFINE_SYSTEM(CELLPARTITIONSYSTEM, CCellPartitionSystemImpl)

namespace
{
// Initialize uses the same name to unregister and to register, so both must refer to this one
// constant.
constexpr char kHandlerName[] = "CCellPartitionSystemImpl::MapTraversal";
constexpr char16_t kSourceFile[] = u"Source/CellPartitionSystem";
// Marks ground whose surface was changed by wetting. Only such ground is turned back by drying,
// and the flag goes when its irrigation reaches 0.
constexpr uint32_t kFlagIrrigated = 4;
// UpdateIrrigation passes over cells with this flag: neither their irrigation nor their surface
// changes.
constexpr uint32_t kFlagLocked = 8;
constexpr uint8_t kWetSurface = 9;
constexpr uint8_t kWetterSurface = 11;
constexpr uint8_t kDrySurface = 5;

void LogDebug(std::u16string_view text, uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = kSourceFile;
    log.m_Line = line;
    log.LogDebug(false, text);
}

// The fallback stands in only for a missing variable; a stored 0 comes back as 0.
float FloatOf(const GameObject& object, int32_t id, float fallback)
{
    bool found = false;
    const float value = object.FindFloatVariable(id, found);
    return found ? value : fallback;
}

// The cells of the whole map, 0 .. count - 1.
CCellPartitionSystemImpl::CellSet AllCells(int32_t count)
{
    CCellPartitionSystemImpl::CellSet cells;
    // The numbers rise, so the end is the right hint for each insertion.
    for (int32_t i = 0; i < count; ++i)
        cells.insert(cells.end(), i);
    return cells;
}
} // namespace

// Trial division up to the square root. For 0 and 1 there is no divisor to try, so both return
// true; negative numbers return false.
bool IsPrime(int32_t x)
{
    if (x < 0)
        return false;
    const int32_t limit = static_cast<int32_t>(std::sqrt(static_cast<double>(x)));
    for (int32_t d = 2; d <= limit; ++d)
        if (x % d == 0)
            return false;
    return true;
}

// Tries odd numbers only, starting at x itself: 8 becomes 9, which 3 divides, then 11 is returned.
// An odd prime returns itself, and 2 gives 3 because even input is raised first.
int32_t NextPrime(int32_t x)
{
    if (x < 0)
        x = 0;
    if (x % 2 == 0)
        ++x;
    while (!IsPrime(x))
        x += 2;
    return x;
}

CCellPartitionSystemImpl::CCellPartitionSystemImpl() = default;

CCellPartitionSystemImpl::~CCellPartitionSystemImpl()
{
    Clear();
}

// Set-up ---------------------------------------------------------------------------------------

bool CCellPartitionSystemImpl::Initialize()
{
    // The present value is passed as the fallback, so the item needs to name only what differs.
    if (ConfigObject::ItemExists("watersteam", names::FolderParticle))
    {
        ConfigObject steam("watersteam", names::FolderParticle);
        bool found = false;
        m_SteamAttractiveness =
            Config::GetFloat(steam, "attractiveness", found, m_SteamAttractiveness);
    }
    EventSystemImpl& events = EVENTSYSTEM();
    // Unregistering first keeps a second Initialize from leaving two handlers, which would walk
    // the map twice as fast.
    events.UnregisterHandler(kHandlerName, evtTimer);
    events.RegisterHandler(
        kHandlerName, [this](EventData event) { return MapTraversal(event); }, evtTimer, 0, 0,
        m_TraversalPeriod, 1);
    return ReInit(true);
}

// Forgets cells, order, surface kinds and all filed ids, but keeps the rates read from the
// configuration. Objects filed before must be added again afterwards, since ReInit starts from
// here and does not refile them.
void CCellPartitionSystemImpl::Clear()
{
    m_Cells.clear();
    m_Cells.shrink_to_fit();
    m_SurfaceKinds.clear();
    m_WetBands.reset();
    m_DryBands.reset();
    m_SurfaceKindCount = 0;
    m_CellCount = 0;
    m_Cursor = 0;
    m_CellsPerStep = 0;
    m_Order.clear();
    m_Influencers.clear();
    m_HeatRadiators.clear();
    m_CoolingUnits.clear();
    m_Entered.clear();
    // Without cells the irrigation must leave the ground alone until a ReInit succeeds.
    m_Built = false;
}

// The steps depend on each other: the surface kinds must be filled before the starting irrigation
// and the surface objects are derived from them, and the cells must exist before they are
// refreshed. On an early return m_Built stays false, so UpdateIrrigation does nothing.
bool CCellPartitionSystemImpl::ReInit(bool initialIrrigation)
{
    Clear();
    if (!BuildTraversalOrder())
        return false;
    World& world = WORLD();
    const int32_t n = world.GetNumCellsPerSide();
    const int32_t count = n * n;
    // Without this item m_CellsPerStep keeps the 0 from Clear, and TakeBatch then hands out no
    // cells.
    if (ConfigObject::ItemExists("world", "."))
    {
        ConfigObject settings("world", ".");
        bool found = false;
        m_WaterLeakage = Config::GetFloat(settings, "waterleakage", found, m_WaterLeakage);
        m_RainIrrigation = Config::GetFloat(settings, "rainirrigation", found, m_RainIrrigation);
        m_SnowIrrigation = Config::GetFloat(settings, "snowirrigation", found, m_SnowIrrigation);
        m_WaterCellIrrigation =
            Config::GetFloat(settings, "watercellirrigation", found, m_WaterCellIrrigation);
        float seconds = Config::GetFloat(settings, "secondsperfullmaptraversal", found, 1.0f);
        // Written as a negated comparison so that NaN is caught as well; the second test catches
        // infinity. The value divides below, so it has to be above 0.
        if (!(seconds > 0.0f) || !std::isfinite(seconds))
        {
            LogDebug(u"secondsperfullmaptraversal is not above 0: 1.0 is used", __LINE__);
            seconds = 1.0f;
        }
        m_TraversalRate = 1.0f / seconds;
        // The cells due in one tick, rounded down, plus one so that a batch is never empty on a
        // map with cells. With 16384 cells, 0.1 seconds a tick and 60 seconds a pass, 27.3 becomes
        // 27 and then 28.
        const double perStep =
            std::trunc(static_cast<double>(AISYSTEM().GetSecondsPerTick()) * count / seconds) + 1.0;
        // A batch never takes more than the whole map.
        m_CellsPerStep = static_cast<int32_t>(std::min<double>(perStep, count));
    }
    GroundSurfaceManager& surfaces = GROUNDSURFACEMANAGER();
    // The count is kept modulo 256 to fit its byte; a result of 0 ends the set-up.
    m_SurfaceKindCount = static_cast<uint8_t>(surfaces.GetSurfaceCount() % 256);
    if (m_SurfaceKindCount == 0)
        return false;
    m_SurfaceKinds.assign(m_SurfaceKindCount, SurfaceKind{});
    for (int32_t i = 0; i < m_SurfaceKindCount; ++i)
    {
        const std::string name = surfaces.GetSurfaceName(i);
        auto object = std::make_shared<GameObject>(name, names::FolderGround, true);
        // The kind is stored under the index the manager finds for the name, which need not be i.
        // An entry that no name leads to keeps the defaults of SurfaceKind.
        const int32_t index = surfaces.FindSurfaceIndex(name);
        if (index < 0 || index >= m_SurfaceKindCount)
            continue;
        SurfaceKind& kind = m_SurfaceKinds[static_cast<size_t>(index)];
        kind.surfaceObject = object;
        kind.soluble = object->GetBoolVariable(SOLUBLE);
        bool found = false;
        const int32_t hardness = object->FindLongVariable(HARDNESS, found);
        // Hardness is stored in percent: 70 becomes 0.7. A surface without it gets 0.5, the value
        // GetSurfaceHardness also gives for an unknown surface.
        kind.hardness = found ? static_cast<float>(hardness) * 0.01f : 0.5f;
        kind.leakage = FloatOf(*object, WATERLEAKAGE, 0.5f);
    }
    // UpdateIrrigation asks the wet list when a cell gains water and the dry list when it loses
    // water. Both start from the same surface and differ in the flag and the second band.
    m_WetBands = std::make_unique<SurfaceBandList>(kWetSurface, true);
    m_WetBands->AddBand(kWetterSurface);
    m_DryBands = std::make_unique<SurfaceBandList>(kWetSurface, false);
    m_DryBands->AddBand(kDrySurface);
    std::vector<GroundCell>& records = world.m_GroundGrid.GetCells();
    const IAPGrid2D<int32_t>& grid = world.GetGrid();
    // Without the flag the ground keeps the irrigation it already has, so a rebuild need not reset
    // it.
    if (initialIrrigation)
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j)
            {
                const int32_t index = j + i * grid.width;
                if (!grid.IsValidIndex(index) || static_cast<size_t>(index) >= records.size())
                    continue;
                GroundCell& cell = records[static_cast<size_t>(index)];
                // Softer ground starts wetter: hardness 0.4 leaves 0.6, of which a third gives
                // about 0.2.
                cell.irrigation = (1.0f - GetSurfaceHardness(cell.surface)) * 0.33333f;
            }
    m_CellCount = count;
    m_Cells.assign(static_cast<size_t>(count), PartitionCell{});
    const CellSet all = AllCells(count);
    RefreshCells(1, all);
    RefreshCells(0, all);
    // Set last, so that irrigation starts only when every step above has succeeded.
    m_Built = true;
    return true;
}

namespace
{
// The cells under the object's footprint, in the order the ground tool finds them (a cell may
// come more than once); false when the tool finds none to give.
bool CollectFootprint(const GameObject& object, AreaCellList& area)
{
    bool found = false;
    const NiPoint3 dimension = object.FindVec3Variable(DIMENSION, found);
    const NiPoint3 translation = object.FindVec3Variable(TRANSLATION, found);
    const NiPoint3 rotation = object.FindVec3Variable(ROTATION, found);
    // The brush is borrowed and given back as it was (a copy on the stack, not on the heap).
    TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    TerraformToolSettings& brush = terraform.GetSettings();
    // The settings belong to the terraform tool and are shared with it, so every field changed
    // below must be restored before returning.
    const TerraformToolSettings saved = brush;
    brush.m_Rectangle = true;
    brush.SetSize(dimension.x, dimension.y);
    brush.m_CenterX = translation.x;
    brush.m_CenterY = translation.y;
    brush.m_Angle = rotation.z;
    const bool result = terraform.CollectAreaCells(area, 0, false, true, true);
    brush = saved;
    return result;
}

// The working list of the footprints that objects entering and leaving the cells are filed
// under: kept from call to call (each fills it anew), so that filing allocates nothing.
AreaCellList& FootprintScratch()
{
    // One list for each thread. Its contents last only until the next footprint is collected on
    // the same thread, so no caller may hold on to them across another such call.
    thread_local AreaCellList area;
    return area;
}
} // namespace

// Objects --------------------------------------------------------------------------------------

bool CCellPartitionSystemImpl::AddObject(const ObjectPtr& object)
{
    return object && FileObject(object, object->GetId(), true);
}

// The object must still be known to the object manager, since its variables tell which cells and
// lists to clear; remove it here before destroying it.
bool CCellPartitionSystemImpl::RemoveObject(uint32_t id)
{
    ObjectPtr object;
    if (!GAMEOBJECTMANAGER().GetObjectPtr(id, object) || !object)
        return false;
    return FileObject(object, id, false);
}

// Entering and leaving share one path so that both touch the same sets. The cells are worked out
// afresh from the object's present position, size and flags, so these must be the same on leaving
// as on entering; an object moved in between would leave its id behind in the old cells.
bool CCellPartitionSystemImpl::FileObject(const ObjectPtr& object, uint32_t id, bool enter)
{
    const auto file = [id, enter](auto& set)
    {
        if (enter)
            set.insert(id);
        else
            set.erase(id);
    };
    const bool obstacle = object->GetBoolVariable(OBSTACLE);
    // Something that is neither an obstacle nor an actor is not filed at all.
    if (!obstacle && !object->GetBoolVariable(ACTOR))
        return false;
    if (obstacle)
    {
        // Straight from the tool's list: a cell met twice is filed twice, which changes nothing.
        AreaCellList& footprint = FootprintScratch();
        // Tested before anything is filed, so a failure here leaves all sets as they were.
        if (!CollectFootprint(*object, footprint))
            return false;
        for (const AreaCellList::Entry& e : footprint.GetEntries())
            if (ValidCell(e.cell))
                file(m_Cells[static_cast<size_t>(e.cell)].obstacles);
    }
    // The occupant entry goes into the one cell under the object's position, while the obstacle
    // entries cover the whole footprint. A building over six cells is thus an obstacle in six and
    // an occupant in one.
    const int32_t cell = GetPositionCell(object);
    if (ValidCell(cell))
        file(m_Cells[static_cast<size_t>(cell)].occupants);
    // An object with an influence radius goes into exactly one of three lists. The heat test comes
    // first, so an object with both flags is filed as a heat radiator only.
    if (object->HasFloatVariable(MAXINFLUENCERADIUS))
    {
        if (object->GetBoolVariable(HEATRADIATOR))
            file(m_HeatRadiators);
        else if (object->GetBoolVariable(COOLINGUNIT))
            file(m_CoolingUnits);
        else
            file(m_Influencers);
    }
    file(m_Entered);
    return true;
}

// Changes the occupants of this cell alone; the obstacle sets, the climate lists and m_Entered are
// not touched. Adding an id twice changes nothing.
void CCellPartitionSystemImpl::AddOccupant(int32_t cell, uint32_t id)
{
    if (ValidCell(cell))
        m_Cells[static_cast<size_t>(cell)].occupants.insert(id);
}

void CCellPartitionSystemImpl::RemoveOccupant(int32_t cell, uint32_t id)
{
    if (ValidCell(cell))
        m_Cells[static_cast<size_t>(cell)].occupants.erase(id);
}

bool CCellPartitionSystemImpl::HasOccupant(int32_t cell, uint32_t id) const
{
    return ValidCell(cell) && m_Cells[static_cast<size_t>(cell)].occupants.count(id) != 0;
}

// Adds to the set without emptying it first. The indices go in as the ground tool gives them,
// without the ValidCell test that FileObject makes.
bool CCellPartitionSystemImpl::GetFootprintCells(const ObjectPtr& object, CellSet& cells) const
{
    if (!object)
        return false;
    AreaCellList& area = FootprintScratch();
    if (!CollectFootprint(*object, area))
        return false;
    for (const AreaCellList::Entry& e : area.GetEntries())
        cells.insert(e.cell);
    return true;
}

// A null object gives -1. Callers test the result with ValidCell before using it as an index, as
// FileObject does.
int32_t CCellPartitionSystemImpl::GetPositionCell(const ObjectPtr& object) const
{
    if (!object)
        return -1;
    bool found = false;
    const NiPoint3 translation = object->FindVec3Variable(TRANSLATION, found);
    return WORLD().GetCellIndexAt(translation.x, translation.y);
}

// True for each cell of an obstacle's footprint, whereas IsCellOccupied looks only at objects
// whose position lies in the cell. The outer cells of a large building can therefore have an
// obstacle and yet no occupant.
bool CCellPartitionSystemImpl::HasObstacle(int32_t cell) const
{
    return ValidCell(cell) && !m_Cells[static_cast<size_t>(cell)].obstacles.empty();
}

bool CCellPartitionSystemImpl::IsCellOccupied(int32_t cell) const
{
    return ValidCell(cell) && !m_Cells[static_cast<size_t>(cell)].occupants.empty();
}

// Adds to ids without emptying it; an obstacle met in several cells appears once. The second pass
// has to look each occupant up, because the occupant sets hold obstacles as well as actors and
// store ids only. Ids the manager no longer knows are passed over there.
void CCellPartitionSystemImpl::CollectObjectsInCells(const CellSet& cells, IdSet& ids,
                                                     bool withActors) const
{
    for (int32_t cell : cells)
        if (ValidCell(cell))
        {
            const IdSet& obstacles = m_Cells[static_cast<size_t>(cell)].obstacles;
            ids.insert(obstacles.begin(), obstacles.end());
        }
    if (!withActors)
        return;
    GameObjectManager& manager = GAMEOBJECTMANAGER();
    for (int32_t cell : cells)
    {
        if (!ValidCell(cell))
            continue;
        for (uint32_t id : m_Cells[static_cast<size_t>(cell)].occupants)
        {
            ObjectPtr object;
            if (manager.GetObjectPtr(id, object) && object && object->GetBoolVariable(ACTOR))
                ids.insert(id);
        }
    }
}

// The object returned is shared by all cells of the same surface. This cell's irrigation and decay
// are written into it just before it is handed out, so read them before asking for another cell,
// which may overwrite them.
CCellPartitionSystemImpl::ObjectPtr
CCellPartitionSystemImpl::GetCellDistanceFactor(int32_t cell) const
{
    if (!ValidCell(cell))
        return nullptr;
    const ObjectPtr& object = m_Cells[static_cast<size_t>(cell)].surfaceObject;
    if (!object)
        return nullptr;
    const std::vector<GroundCell>& records = WORLD().m_GroundGrid.GetCells();
    if (static_cast<size_t>(cell) < records.size())
    {
        const GroundCell& ground = records[static_cast<size_t>(cell)];
        // Only variables the surface object already has are written; none are added.
        if (float* irrigation = object->FindFloatVariable(IRRIGATION))
            *irrigation = ground.irrigation;
        if (float* decay = object->FindFloatVariable(DECAY))
            *decay = ground.decay;
    }
    return object;
}

// Heat wins when both flags are set, and with neither the remaining influencers are given. The
// reference is to the live list, which changes as objects are filed and is emptied by Clear.
const CCellPartitionSystemImpl::IdSet&
CCellPartitionSystemImpl::GetClimateSourceList(bool heat, bool cold) const
{
    if (heat)
        return m_HeatRadiators;
    if (cold)
        return m_CoolingUnits;
    return m_Influencers;
}

// The pointer is good only until Clear or ReInit replaces the cells.
const CCellPartitionSystemImpl::PartitionCell* CCellPartitionSystemImpl::GetCell(int32_t cell) const
{
    return ValidCell(cell) ? &m_Cells[static_cast<size_t>(cell)] : nullptr;
}

const CCellPartitionSystemImpl::SurfaceKind*
CCellPartitionSystemImpl::GetSurfaceKind(int32_t surface) const
{
    if (surface < 0 || static_cast<size_t>(surface) >= m_SurfaceKinds.size())
        return nullptr;
    return &m_SurfaceKinds[static_cast<size_t>(surface)];
}

float CCellPartitionSystemImpl::GetSurfaceHardness(int32_t surface) const
{
    const SurfaceKind* kind = GetSurfaceKind(surface);
    return kind ? kind->hardness : 0.5f;
}

// Cell notices ---------------------------------------------------------------------------------

bool CCellPartitionSystemImpl::RefreshCells(int32_t kind, const CellSet& cells)
{
    // Kind 0 renews the surface objects after the ground changed, kind 1 seats obstacles on the
    // ground again; any other kind does nothing. The result is true in every case.
    if (kind == 0)
    {
        const std::vector<GroundCell>& records = WORLD().m_GroundGrid.GetCells();
        for (int32_t cell : cells)
        {
            if (!ValidCell(cell) || static_cast<size_t>(cell) >= records.size())
                continue;
            // A surface number outside the known kinds leaves the cell with a null surface object,
            // which GetCellDistanceFactor checks for.
            const SurfaceKind* surface = GetSurfaceKind(records[static_cast<size_t>(cell)].surface);
            m_Cells[static_cast<size_t>(cell)].surfaceObject =
                surface ? surface->surfaceObject : nullptr;
        }
    }
    else if (kind == 1)
    {
        GameObjectManager& manager = GAMEOBJECTMANAGER();
        // Occupants are walked instead of obstacles: an obstacle is filed as occupant in its
        // position cell only, so a wide one is not seated again for each cell it covers.
        for (int32_t cell : cells)
        {
            if (!ValidCell(cell))
                continue;
            // A copy: seating never changes the sets, but the ids are walked in order.
            const SortedIdList occupants = m_Cells[static_cast<size_t>(cell)].occupants;
            for (uint32_t id : occupants)
            {
                ObjectPtr object;
                if (!manager.GetObjectPtr(id, object) || !object)
                    continue;
                // Jambs, fences and doors are obstacles too, but keep the height and turn they
                // have.
                if (!object->GetBoolVariable(OBSTACLE) || object->GetBoolVariable(JAMB) ||
                    object->GetBoolVariable(FENCE) || object->GetBoolVariable(DOOR))
                    continue;
                SeatObstacle(*object);
            }
        }
    }
    return true;
}

// Works on a copy of the position and writes it back at the end, so x and y stay and only the
// height changes. The tilt is written straight into the rotation when the object has one; the turn
// about z is never changed.
void CCellPartitionSystemImpl::SeatObstacle(GameObject& object) const
{
    NiPoint3* translation = object.FindVec3Variable(TRANSLATION);
    if (!translation)
        return;
    const World& world = WORLD();
    NiPoint3 p = *translation;
    NiPoint3* rotation = object.FindVec3Variable(ROTATION);
    const NiPoint3 turn = rotation ? *rotation : NiPoint3(0.0f, 0.0f, 0.0f);
    if (const NiPoint3* space = object.FindVec3Variable(STANDSPACE))
    {
        if (object.GetBoolVariable(ENROOTED))
        {
            // An enrooted object stands upright on the lowest ground under its footprint, so that
            // no edge hangs in the air on a slope.
            p.z = world.GetFootprintMinHeight(p, turn, space->x, space->y);
            if (rotation)
                rotation->x = rotation->y = 0.0f;
        }
        else
        {
            float tiltY = 0.0f, tiltX = 0.0f;
            // Other objects lean with the ground. Note the order of the two results: the y tilt
            // comes before the x tilt.
            p.z = world.InterpolateHeight(p, turn, space->x, space->y, tiltY, tiltX);
            if (rotation)
            {
                rotation->x = tiltX;
                rotation->y = tiltY;
            }
        }
    }
    else
        world.GetHeightAt(p.x, p.y, p.z);
    // Added to the ground height found above: ground at 12.0 with an entrance height of 0.5 puts
    // the object at 12.5.
    p.z += FloatOf(object, ENTRANCEHEIGHT, 0.0f);
    *translation = p;
    object.GetHelperRecord();
}

void CCellPartitionSystemImpl::SetBorderSurface(int32_t surface)
{
    World& world = WORLD();
    const int32_t n = world.GetNumCellsPerSide();
    const IAPGrid2D<int32_t>& grid = world.GetGrid();
    std::vector<GroundCell>& records = world.m_GroundGrid.GetCells();
    CellSet cells;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j)
        {
            // Only the outer two rows and columns pass. On a side of 10 these are 0, 1, 8 and 9,
            // which makes 64 of the 100 cells; on a side of 4 or less it is the whole map.
            if (!(i < 2 || i >= n - 2 || j < 2 || j >= n - 2))
                continue;
            const int32_t index = j + i * grid.width;
            if (!grid.IsValidIndex(index) || static_cast<size_t>(index) >= records.size())
                continue;
            records[static_cast<size_t>(index)].surface = surface;
            cells.insert(index);
        }
    // This system's own surface objects are renewed before the world is told of the change.
    RefreshCells(0, cells);
    world.NotifyCellChanged(0, cells);
}

void CCellPartitionSystemImpl::AddCellAndNeighbours(CellSet& cells, int32_t cell) const
{
    cells.insert(cell);
    std::vector<int32_t> neighbours;
    WORLD().GetGrid().GetNeighbourIndices(cell, neighbours);
    cells.insert(neighbours.begin(), neighbours.end());
}

// An estimate, not a count: the set sizes of the first cell stand for all cells. The sum is kept
// in 64 bits and cut to the largest 32-bit value at the end.
int32_t CCellPartitionSystemImpl::EstimateMemory() const
{
    int64_t bytes = sizeof(*this);
    bytes += 4 * static_cast<int64_t>(m_Influencers.size() + m_HeatRadiators.size() +
                                      m_CoolingUnits.size() + m_Order.size());
    int64_t perCell = sizeof(PartitionCell) + sizeof(GameObject);
    if (!m_Cells.empty())
        perCell +=
            4 * static_cast<int64_t>(m_Cells[0].obstacles.size() + m_Cells[0].occupants.size());
    bytes += perCell * m_CellCount;
    bytes += static_cast<int64_t>(m_SurfaceKindCount) * (sizeof(SurfaceKind) + sizeof(GameObject));
    int64_t bands = 0;
    for (const SurfaceBandList* list : {m_WetBands.get(), m_DryBands.get()})
        for (const SurfaceBandList* band = list; band; band = band->GetNext())
            ++bands;
    bytes += bands * static_cast<int64_t>(sizeof(SurfaceBandList));
    return static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
}

// The traversal --------------------------------------------------------------------------------

bool CCellPartitionSystemImpl::BuildTraversalOrder()
{
    // Fills m_Order with each cell once, then shuffles it. Both primes are larger than n, so they
    // share no factor with n * n, and the multiples of their product modulo count meet every cell
    // exactly once. For n = 10, r is 11 and the primes are 11 and 17; 187 modulo 100 is 87, so the
    // order starts 0, 87, 74, 61.
    World& world = WORLD();
    const int32_t n = world.GetNumCellsPerSide();
    const int32_t count = n * n;
    m_Order.clear();
    // An empty map is no failure: the order stays empty and TakeBatch returns no cells.
    if (count <= 0)
        return true;
    const int32_t r = static_cast<int32_t>(std::sqrt(static_cast<double>(count)) + 1.0);
    const int64_t p1 = NextPrime(r);
    const int64_t p2 = NextPrime((3 * r) / 2);
    m_Order.reserve(static_cast<size_t>(count));
    std::vector<uint8_t> used(static_cast<size_t>(count), 0);
    // The counter is 64 bits wide because i * p1 * p2 outgrows 32 bits on larger maps.
    for (int64_t i = 0; i < count; ++i)
    {
        const int32_t c = static_cast<int32_t>((i * p1 * p2) % count);
        m_Order.push_back(c);
        // A cell met twice would mean another is missing, so the whole order is given up and
        // ReInit fails.
        if (used[static_cast<size_t>(c)])
        {
            platform::OutputDebugString("Doppelbelegung - Idx/Zelle: " + std::to_string(i) + "/" +
                                        std::to_string(c));
            m_Order.clear();
            return false;
        }
        used[static_cast<size_t>(c)] = 1;
    }
    // The shuffle: swaps only, so the order stays a permutation.
    const IAPGrid2D<int32_t>& grid = world.GetGrid();
    const int32_t w = grid.width;
    // The tick count seeds the shuffle, so the order can differ from one build to the next.
    uint32_t seed = static_cast<uint32_t>(AISYSTEM().GetTickCount());
    int32_t k = 0;
    // With a grid 10 wide and seed 1000, place 1 holds cell 87, row 8 and column 7. Then t is 112
    // modulo 100 = 12, in row 1; the divisor is 11 / 3 = 3 and q is 7 / 3 = 2. The product 2000
    // shifted by 2 is 500, modulo 100 is 0, so places 1 and 0 are swapped.
    while (k < count)
    {
        const int32_t c = m_Order[static_cast<size_t>(k)];
        int32_t column, row;
        grid.GetCell(c, column, row);
        const int32_t t = static_cast<int32_t>((static_cast<int64_t>(row) * column * 2) % count);
        const int32_t trow = grid.IsValidIndex(t) ? t / w : -1;
        // (row + 3) div 3 is 0 only for a cell off the grid: such a cell divides by 1.
        int32_t divisor = (row + 3) / 3;
        if (divisor == 0)
            divisor = 1;
        const int32_t q = static_cast<int32_t>(static_cast<int64_t>(trow) * column / divisor);
        // Unsigned on purpose: q is negative when trow is -1, and the product may overflow; both
        // simply wrap, and j still lands within the order.
        const uint32_t product = static_cast<uint32_t>(q) * seed;
        const int32_t j = static_cast<int32_t>((product >> 2) % static_cast<uint32_t>(count));
        if (j % 2 == 1)
            ++seed;
        std::swap(m_Order[static_cast<size_t>(k)], m_Order[static_cast<size_t>(j)]);
        // The seed just raised by an odd j already counts here. An odd seed leaves out the next
        // place, and since k grows by at least 1 the loop ends.
        k += (seed % 2 == 1) ? 2 : 1;
    }
    return true;
}

// Hands out the next cells and wraps at the end of the order. With 10 cells, 4 a step and the
// cursor at 8, end is 12: places 8 and 9 are taken, then 0 and 1, and the cursor stays at 2.
void CCellPartitionSystemImpl::TakeBatch(std::vector<int32_t>& batch)
{
    batch.clear();
    const size_t size = m_Order.size();
    if (size == 0 || m_CellsPerStep <= 0)
        return;
    // Limited to the size of the order, so no cell comes twice in one batch.
    const size_t per = std::min(static_cast<size_t>(m_CellsPerStep), size);
    const size_t end = m_Cursor + per;
    while (m_Cursor < end && m_Cursor < size)
        batch.push_back(m_Order[m_Cursor++]);
    // Also entered when the batch ends exactly at the last place: rest is then 0 and the cursor
    // merely returns to the start.
    if (end >= size)
    {
        const size_t rest = end - size;
        m_Cursor = 0;
        while (m_Cursor < rest)
            batch.push_back(m_Order[m_Cursor++]);
    }
}

bool CCellPartitionSystemImpl::MapTraversal(const EventData&)
{
    if (!m_UpdateEnabled)
        return false;
    std::vector<int32_t> batch;
    // Taken before the speed is tested, so the cursor moves on at speed 0 too, though those cells
    // are not updated. With updates disabled it stays where it is.
    TakeBatch(batch);
    AISystemImpl& ai = AISYSTEM();
    if (ai.GetGameSpeed() != 0)
    {
        const int64_t ticksPerDay = GLOBALDATE().GetTicksPerDay();
        // The part of a day between two timer events: a period of 5 in a day of 1000 ticks gives
        // 0.005. A day without ticks gives 0, so no water is gained or lost.
        const float dayFraction = ticksPerDay > 0 ? static_cast<float>(m_TraversalPeriod) /
                                                        static_cast<float>(ticksPerDay)
                                                  : 0.0f;
        UpdateIrrigation(batch, dayFraction);
        WEATHERSYSTEM().UpdateSnowCover(batch, m_TraversalRate);
    }
    return false;
}

// Reads the present rain and temperature and passes them on; the other overload takes them as
// arguments and does the work.
void CCellPartitionSystemImpl::UpdateIrrigation(const std::vector<int32_t>& batch,
                                                float dayFraction)
{
    const CAIWeatherSystemImpl& weather = AIWEATHERSYSTEM();
    UpdateIrrigation(batch, dayFraction, weather.GetRain(), weather.GetTemperature());
}

void CCellPartitionSystemImpl::UpdateIrrigation(const std::vector<int32_t>& batch,
                                                float dayFraction, float precipitation,
                                                float temperature)
{
    if (!m_Built || !m_WetBands || !m_DryBands)
        return;
    // The daily rates scaled to this step; each cell below uses them as they are.
    const float leak = dayFraction * m_WaterLeakage;
    const float wet = dayFraction * m_WaterCellIrrigation;
    const float snow = dayFraction * m_SnowIrrigation;
    const float rain = dayFraction * m_RainIrrigation;
    World& world = WORLD();
    std::vector<GroundCell>& records = world.m_GroundGrid.GetCells();
    CellSet changed;
    // Changes the ground record and this system's surface object together, so the two agree. The
    // cell and its neighbours are only gathered here, and the world is told once after the loop.
    const auto resurface = [&](int32_t cell, GroundCell& ground, uint8_t surface)
    {
        const SurfaceKind* kind = GetSurfaceKind(surface);
        ground.surface = surface;
        m_Cells[static_cast<size_t>(cell)].surfaceObject = kind ? kind->surfaceObject : nullptr;
        AddCellAndNeighbours(changed, cell);
    };
    for (int32_t h : batch)
    {
        if (!ValidCell(h) || static_cast<size_t>(h) >= records.size())
            continue;
        GroundCell& g = records[static_cast<size_t>(h)];
        if (g.flags & kFlagLocked)
            continue;
        // Looked up before any resurfacing, so the whole step uses the properties of the surface
        // the cell had at its start.
        const SurfaceKind* kind = GetSurfaceKind(g.surface);
        if (!kind)
            continue;
        // A wet cell gains water at any temperature. A dry one gains it from precipitation or from
        // a first layer that is not 0, and otherwise loses it, but both only above 0 degrees; at
        // or below that it is left as it is.
        const bool wetCell = !world.IsCellDry(h);
        bool irrigate;
        if (wetCell)
            irrigate = true;
        else if (precipitation != 0.0f || g.layer[0] != 0.0f)
        {
            if (!(temperature > 0.0f))
                continue;
            irrigate = true;
        }
        else
        {
            if (!(temperature > 0.0f))
                continue;
            irrigate = false;
        }
        if (!irrigate)
        {
            if (g.irrigation == 0.0f)
                continue;
            // With a step leak of 0.01 and a surface leakage of 0.5, irrigation 0.2 falls to
            // 0.195. The result never goes below 0.
            float v = g.irrigation - leak * kind->leakage;
            if (!(v > 0.0f))
                v = 0.0f;
            // Only ground that wetting had changed is turned back; a surface that was there from
            // the start stays however dry it gets.
            if (kind->soluble && (g.flags & kFlagIrrigated))
            {
                const uint8_t s = m_DryBands->Lookup(v);
                if (s != SurfaceBandList::kNone && s != g.surface)
                    resurface(h, g, s);
                // Cleared after the lookup, so the step that reaches 0 can still change the
                // surface.
                if (v == 0.0f)
                    g.flags &= ~kFlagIrrigated;
            }
            g.irrigation = v;
            continue;
        }
        // A full cell has nothing to gain, so the steps below, including the limit by hardness, do
        // not reach it.
        if (g.irrigation >= 1.0f)
            continue;
        float v;
        if (wetCell)
            v = g.irrigation + wet;
        else
            v = g.irrigation + (g.layer[0] != 0.0f ? snow : 0.0f) +
                (precipitation != 0.0f ? rain : 0.0f);
        // Negated so that NaN also ends up as 1.
        if (!(v < 1.0f))
            v = 1.0f;
        // Only a wet cell of a soluble surface may fill up to 1 and change its surface. Any other
        // is limited to 1 minus its hardness: at hardness 0.7 it holds at most 0.3, and a higher
        // value is brought down to that.
        if (kind->soluble && wetCell)
        {
            const uint8_t s = m_WetBands->Lookup(v);
            if (s != SurfaceBandList::kNone && s != g.surface)
            {
                // Set along with the surface, since the drying branch relies on it to know that
                // this ground may be turned back.
                g.flags |= kFlagIrrigated;
                resurface(h, g, s);
            }
            g.irrigation = v;
        }
        else
            g.irrigation = std::min(v, 1.0f - kind->hardness);
    }
    // One notice for the whole batch, sent after all its records are written.
    if (!changed.empty())
        world.NotifyCellChanged(0, changed);
}

// The environment query ----------------------------------------------------------------------

bool CCellPartitionSystemImpl::CollectCellsInRange(const float* position, float range,
                                                   EnvironmentQuery& query) const
{
    // On either early return the query's results are left untouched. Later on every result is set
    // to 0 first, so one that was not asked for reads 0.
    if (!position)
        return false;
    std::vector<int32_t> cells;
    if (!GroundArea::CollectCellsInRect(cells, position[0], position[1], range, range))
        return false;
    query.plantValue = query.animalValue = query.decorationValue = 0.0f;
    query.hilliness = query.dirt = query.freeShare = 0.0f;
    const World& world = WORLD();
    const IAPGrid2D<int32_t>& grid = world.GetGrid();
    const std::vector<float>& heights = world.m_GroundGrid.GetHeights();
    // When hilliness is the only wish, the loop can leave out the waterfalls and the objects in
    // each cell.
    const bool onlyHilliness = query.wantHilliness && !query.wantPlants && !query.wantAnimals &&
                               !query.wantDecoration && !query.wantDirt && !query.wantFreeShare;
    const bool wantObjects = query.wantPlants || query.wantAnimals || query.wantDecoration ||
                             query.wantDirt || query.wantFreeShare;
    // Direction 0 five times, then 1, 3 and 2.
    static constexpr int32_t kDirections[8] = {0, 0, 0, 0, 1, 0, 3, 2};
    bool haveReference = false;
    float reference = 0.0f;
    double sum = 0.0;
    int32_t counter = 0;
    int32_t occupied = 0;
    GameObjectManager& manager = GAMEOBJECTMANAGER();
    for (int32_t c : cells)
    {
        if (query.wantHilliness)
        {
            for (int32_t d : kDirections)
            {
                const int32_t nb = GridCellToIndex(grid, c, d);
                if (nb < 0 || nb >= grid.cellCount || static_cast<size_t>(nb) >= heights.size())
                    continue;
                // The first dry height met becomes the reference for the whole area, and later dry
                // ones add their distance from it. Samples that are not dry add nothing but are
                // still counted, so water lowers the mean.
                if (world.IsCellDry(nb))
                {
                    const float h = heights[static_cast<size_t>(nb)];
                    if (!haveReference)
                    {
                        reference = h;
                        haveReference = true;
                    }
                    else
                        sum += std::fabs(reference - h);
                }
                ++counter;
            }
            if (onlyHilliness)
                continue;
        }
        if (!wantObjects)
            continue;
        // Stands before the occupant tests, so a waterfall counts in a cell where no object
        // stands.
        if (query.wantDecoration && world.GetWaterFall(c) >= 1.0f)
            query.decorationValue += m_SteamAttractiveness;
        if (!ValidCell(c))
            continue;
        const SortedIdList& occupants = m_Cells[static_cast<size_t>(c)].occupants;
        if (occupants.empty())
            continue;
        // Counts cells, not objects, and comes before the objects are looked at, so a cell holding
        // only a closed building is not free.
        if (query.wantFreeShare)
            ++occupied;
        for (uint32_t id : occupants)
        {
            ObjectPtr object;
            if (!manager.GetObjectPtr(id, object) || !object)
                continue;
            const GameObject& o = *object;
            // An object with a maintenance value that is not open adds neither value nor dirt.
            if (o.HasLongVariable(MAINTENANCE) && !o.GetBoolVariable(OPEN))
                continue;
            bool found = false;
            const float attractiveness = o.FindFloatVariable(ATTRACTIVENESS, found);
            if (found)
            {
                // Satisfaction weighs plants and animals: attractiveness 10 at 0.5 adds 5. Without
                // the variable the weight is 1. The three tests are independent, so one object may
                // add to several sums.
                const float weight = FloatOf(o, SATISFACTION, 1.0f);
                if (query.wantPlants && (o.GetBoolVariable(PLANT) || o.GetBoolVariable(PLANTHOUSE)))
                    query.plantValue += weight * attractiveness;
                if (query.wantAnimals &&
                    (o.GetBoolVariable(ANIMAL) || o.GetBoolVariable(ANIMALHOUSE)))
                    query.animalValue += weight * attractiveness;
                if (query.wantDecoration &&
                    (o.GetBoolVariable(WATERSOURCE) || o.GetBoolVariable(DECORATION)))
                {
                    bool hasDecay = false;
                    const float decay = o.FindFloatVariable(DECAY, hasDecay);
                    // Decoration is weighed by decay instead of satisfaction: attractiveness 10 at
                    // decay 0.3 adds 7.
                    query.decorationValue +=
                        hasDecay ? attractiveness * (1.0f - decay) : attractiveness;
                }
            }
            // Outside the attractiveness test, so objects without that variable still add dirt.
            if (query.wantDirt)
            {
                // The share left after decay scales both amounts: at decay 0.25, an OFFERROTTEN of
                // 4 adds 3.
                const float fresh = 1.0f - FloatOf(o, DECAY, 0.0f);
                bool has = false;
                const float rotten = o.FindFloatVariable(OFFERROTTEN, has);
                if (has)
                    query.dirt += fresh * rotten;
                const float dung = o.FindFloatVariable(OFFERDUNG, has);
                if (has)
                    query.dirt += fresh * dung;
            }
        }
    }
    if (query.wantHilliness && counter > 0)
    {
        // The mean height difference times a quarter of the range, at most 1. Range 4, sum 20 and
        // 80 samples give 0.25.
        const float value = static_cast<float>(range * 0.25 * sum / counter);
        query.hilliness = value < 1.0f ? value : 1.0f;
    }
    if (query.wantFreeShare)
    {
        // All collected cells count, and those that fail ValidCell count as free: 5 occupied of 20
        // give 0.75.
        const float total = static_cast<float>(cells.size());
        query.freeShare = (total - static_cast<float>(occupied)) / total;
    }
    return true;
}
