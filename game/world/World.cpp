/*
 * Holds the map as a square lattice of ground heights and cell records, together with the cell
 * locks and the water simulation, all sized by Initialize. CreateNewMap and Load both pass through
 * Initialize, then bring the dependent systems in line and end with change notices for the whole
 * map. Save writes ground and water as sections of a shared document; CheckSave inspects such
 * sections without altering the world, and LoadGround and LoadWater take them in. The queries in
 * the later half turn positions or cell indices into ground heights, water depths and the tilt of
 * a footprint, with default answers outside the map.
 */
#include "game/world/World.h"

#include "engine/main/NiNode.h"
#include "game/ai/AIMarketingSystemImpl.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/construction/TerraformSystemImpl.h"
#include "game/construction/UndoSystemImpl.h"
#include "game/data/ConfigObject.h"
#include "game/data/LogFiles.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/environment/CExteriorAreaImpl.h"
#include "game/environment/PlantSystemImpl.h"
#include "game/focus/CFocusSystemImpl.h"
#include "game/graphics/CRadarMapImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/CursorSystemImpl.h"
#include "game/graphics/GraphicObject.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/hud/FrontEndImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/shell/FormattedLog.h"
#include "game/shell/Stopwatch.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundSurfaceManager.h"
#include "game/world/IntersectLineSurface.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/WaterSimulation.h"

#include "engine/main/NiMath.h"
#include "engine/main/Plane.h"
#include "platform/win32/Random.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

TAMBER_DEFINE_SYSTEM(WORLD, World)

namespace
{
constexpr char16_t kWorldSourceFile[] = u"Source/World";
constexpr char kWorldSettingsItem[] = "world";
constexpr char kWorldSettingsFolder[] = ".";
constexpr float kMaxCellSize = 1.0e6f;

void ProfileWorld(std::u16string_view text, float seconds, uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = kWorldSourceFile;
    log.m_Line = line;
    shell::WriteProfileFormatted(false, text, seconds);
}

void Console(std::u16string_view text, uint32_t line)
{
    // LogConsole is given the text alone, so the place of the message is stored in the log
    // beforehand.
    LogFiles& log = LOGFILES();
    log.m_File = kWorldSourceFile;
    log.m_Line = line;
    log.LogConsole(false, text);
}

// N for the geometry, or 0 when the geometry is impossible.
int32_t CellsPerSide(int32_t tiles, int32_t cellsPerTileSide, float cellSize)
{
    // The size tests are negated so that a NaN is refused too; infinity fails the second one.
    if (tiles < 1 || cellsPerTileSide < 2 || !(cellSize > 0.0f) || !(cellSize <= kMaxCellSize))
        return 0;
    // Neighbouring tiles share their border points, hence the minus one: 4 tiles of 32 points a
    // side give 31 x 4 + 1 = 125. The product is formed in 64 bits so that huge inputs reach the
    // limit test below without overflow.
    const int64_t n = static_cast<int64_t>(cellsPerTileSide - 1) * tiles + 1;
    if (n > World::kMaxCellsPerSide)
        return 0;
    return static_cast<int32_t>(n);
}

// Takes values from the end of the vector for the cells count - 1 down to 0 and removes them;
// cells left when the vector runs out keep their values. A missing vector, or one of another
// element type, changes nothing.
template <class T, class Assign>
void TakeVector(LoadSaveImpl& document, std::string_view name, size_t count, Assign assign)
{
    if (!document.SelectVector<T>(name))
        return;
    std::vector<T>* values = document.GetCurrentVector()->GetVector<T>();
    if (!values)
        return;
    // The last stored value belongs to the last cell. With 3 values for 5 cells, cells 4, 3 and 2
    // are set and cells 1 and 0 are left alone. Values are used up, so a vector can be taken once.
    for (size_t i = count; i-- > 0 && !values->empty();)
    {
        // A copy is needed before the pop; for a vector of bool, back() yields a proxy into the
        // storage, not a value.
        const T value = values->back();
        values->pop_back();
        assign(i, value);
    }
}

// Adds a vector with one value per cell; a vector that cannot be added is skipped.
template <class T, class Get>
void PutVector(LoadSaveImpl& document, std::string_view name, size_t count, Get get)
{
    if (!document.SelectVector<T>(name))
        return;
    std::vector<T>* values = document.GetCurrentVector()->GetVector<T>();
    if (!values)
        return;
    // Values go in by rising cell index, the order that TakeVector undoes from the end.
    values->reserve(count);
    for (size_t i = 0; i < count; ++i)
        values->push_back(get(i));
}
} // namespace

WaterSimulation* WaterSimulationOfWorld()
{
    const std::shared_ptr<WaterSimulation> water = WORLD().GetWaterSimulation();
    // The local shared pointer ends with this call, so the result keeps nothing alive. Callers
    // should fetch it anew after the map was set up again or shut down, and expect null without
    // water.
    return water.get();
}

// Angles and points ---------------------------------------------------------------------------

NiPoint3 PointAtDistance(const NiPoint3& position, float distance, float heading)
{
    // Headings turn towards negative y: from (0, 0), a distance of 10 at heading HALF_PI leads to
    // (0, -10). The z value is carried over unchanged.
    return NiPoint3(position.x + distance * std::cos(heading),
                    position.y - distance * std::sin(heading), position.z);
}

// Stands in for atan2 without trigonometry: t counts eighths of a turn and runs linearly within
// each. Multiples of 45 degrees come out exact, others approximate: y = 1, x = 2 gives 0.5 x PI /
// 4 = 0.393 where atan2 gives 0.464. Results lie above -PI / 4 and up to 7 PI / 4, negative just
// below the x axis, so callers that need a signed angle pass them through WrapAngle.
float PseudoAngle(float y, float x)
{
    if (x == 0.0f && y == 0.0f)
        return 0.0f;
    float t;
    if (x > 0.0f)
    {
        if (y > 0.0f)
            t = x > y ? y / x : 2.0f - x / y;
        else
            t = x > -y ? y / x : 6.0f - x / y;
    }
    else
    {
        if (y > 0.0f)
            t = -x > y ? 4.0f + y / x : 2.0f - x / y;
        else
            t = -x > -y ? 4.0f + y / x : 6.0f - x / y;
    }
    return PI * 0.25f * t;
}

float HeadingAngle(float y, float x)
{
    // Close to the y axis the answer is fixed at a quarter turn, which avoids a quotient with a
    // tiny x. Positive y gives -HALF_PI, matching the direction in which PointAtDistance turns.
    if (x > -0.0001f && x < 0.0001f)
    {
        if (y == 0.0f)
            return 0.0f;
        return y > 0.0f ? -HALF_PI : HALF_PI;
    }
    return -PseudoAngle(y, x);
}

float WrapAngle(float angle)
{
    // Infinity would keep the loops below running for ever, as subtracting a turn does not change
    // it.
    if (!std::isfinite(angle))
        return angle;
    // The result lies in (-PI, PI]: 7 PI / 4 becomes -PI / 4, and -PI itself becomes PI.
    while (angle > PI)
        angle -= TWO_PI;
    while (angle <= -PI)
        angle += TWO_PI;
    return angle;
}

// Set-up --------------------------------------------------------------------------------------

World::World() : FixedStepTimer(0.02f)
{
    // The reciprocal of the 0.02 step handed to the timer; the two must be changed together.
    m_InvStep = 50.0f;
    // NotifyCellsChanged runs these in list order, so the ground grid has handled a change before
    // water, collisions, graphics, cell partition and plants hear of it. The water step tests its
    // pointer because there is no simulation before Initialize or after Shutdown.
    m_CellChangeSteps = {
        [this](int32_t kind, const CellSet& cells) { m_GroundGrid.OnCellsChanged(kind, cells); },
        [this](int32_t kind, const CellSet& cells) {
            if (m_WaterSimulation)
                m_WaterSimulation->NotifyCellsChanged(kind, cells);
        },
        [](int32_t kind, const CellSet& cells) { COLLISIONSYSTEM().OnCellsChanged(kind, cells); },
        [](int32_t kind, const CellSet& cells) { GRAPHICSYSTEM().OnCellsChanged(kind, cells); },
        [](int32_t kind, const CellSet& cells) {
            CELLPARTITIONSYSTEM().RefreshCells(kind, cells);
        },
        [](int32_t kind, const CellSet& cells) { PLANTSYSTEM().OnCellsChanged(kind, cells); },
    };
}

World::~World()
{
    m_LockCounter.Clear();
    m_WaterSimulation.reset();
}

bool World::Initialize(int32_t tiles, int32_t cellsPerTileSide, float cellSize)
{
    Stopwatch watch;
    watch.Restart();
    // The geometry is tested before anything is torn down, so an impossible size leaves the
    // present map as it was. Failures further down have already given up the old water.
    const int32_t n = CellsPerSide(tiles, cellsPerTileSide, cellSize);
    if (n == 0)
    {
        Console(u"world init: impossible map size", __LINE__);
        return false;
    }
    m_LockCounter.Clear();
    m_WaterSimulation.reset();
    m_NumTiles = tiles;
    m_NumCellsPerTileSide = cellsPerTileSide;
    m_CellSize = cellSize;
    m_WaterSimulation = std::make_shared<WaterSimulation>();
    if (!GROUNDSURFACEMANAGER().Load("ground") || !LoadSettings())
    {
        m_WaterSimulation.reset();
        return false;
    }
    m_NumCellsPerSide = n;
    m_Grid = IAPGrid2D<int32_t>(n, n);
    // The distance from the first to the last lattice point: 4 tiles of 32 points with cells of
    // 200 make 124 x 200 = 24800.
    m_WorldSize = static_cast<float>((cellsPerTileSide - 1) * tiles) * cellSize;
    m_InvWorldSize = 1.0f / m_WorldSize;
    if (n > 1)
    {
        const float cells = static_cast<float>(n - 1);
        // The area of one cell times 0.000001: cells of 200 give 200 x 200 x 0.000001 = 0.04
        // volume per unit of height, and 25 the other way. Both factors are set before the water
        // is initialised below.
        WaterVolumePerHeight = m_WorldSize * m_WorldSize / (cells * cells) * 0.000001f;
        WaterHeightPerVolume = 1.0f / WaterVolumePerHeight;
    }
    else
        WaterVolumePerHeight = WaterHeightPerVolume = 1.0f;
    // Ground heights are kept as fractions of the world size, so the default height is scaled down
    // here and GetGroundHeight scales it up again. It comes from the settings, which therefore
    // have to be loaded first.
    if (!m_LockCounter.Init(n * n) ||
        !m_GroundGrid.Init(n, m_InvWorldSize * m_DefaultWorldHeight) ||
        !m_WaterSimulation->Init(n))
    {
        // No half-built water stays behind.
        m_WaterSimulation.reset();
        return false;
    }
    m_Time = 0.0f;
    m_WaterSimulation->NotifyAllCellsChanged(1);
    ProfileWorld(u"world init in # s", watch.Lap(), __LINE__);
    return true;
}

bool World::LoadSettings()
{
    // These defaults hold when the settings item is missing, but the call still reports failure
    // then, and Initialize gives up on it.
    m_AutoRockCosAngle = 0.7f;
    m_DefaultWorldHeight = 10.0f;
    m_MinHeight = -5000.0f;
    m_MaxHeight = 10000.0f;
    m_PlateauStepHeight = 200.0f;
    if (!ConfigObject::ItemExists(kWorldSettingsItem, kWorldSettingsFolder))
        return false;
    ConfigObject config(kWorldSettingsItem, kWorldSettingsFolder);
    struct Setting
    {
        const char* key;
        float* member;
    };
    // The first key that cannot be read ends the loop, and the members after it keep their
    // defaults. Initialize needs all five keys to succeed.
    for (const Setting& s : {Setting{"autorockcosangle", &m_AutoRockCosAngle},
                             Setting{"defaultworldheight", &m_DefaultWorldHeight},
                             Setting{"minheight", &m_MinHeight}, Setting{"maxheight", &m_MaxHeight},
                             Setting{"plateaustepheight", &m_PlateauStepHeight}})
    {
        bool ok = false;
        *s.member = config.GetValue<float>(s.key, ok, *s.member);
        if (!ok)
            return false;
    }
    return true;
}

bool World::InitializeFromCellsPerSide(int32_t cellsPerSide, float)
{
    if (cellsPerSide < 2 || cellsPerSide > kMaxCellsPerSide)
        return false;
    // Finds the largest tile side among 32, 16, 8, 4 and 2 that divides the map evenly. For 125
    // points, 124 / 31 gives 4 tiles of 32; for 106, 105 is no multiple of 31 but 105 / 15 gives 7
    // tiles of 16. A side of 2 fits any count. The cell size is 200 in each case; the second
    // argument is not used.
    for (int32_t c = 32; c >= 2; c /= 2)
    {
        if ((cellsPerSide - 1) % (c - 1) == 0)
            return Initialize((cellsPerSide - 1) / (c - 1), c, 200.0f);
    }
    return false;
}

void World::ReinitializeMapSystems()
{
    // Both CreateNewMap and Load call this after the new ground and the collision system are in
    // place. Plants are restarted if they were running already, not started for the first time.
    RADARMAP().Initialize();
    EXTERIORAREA().Initialize();
    TERRAFORMSYSTEM().Reset();
    UNDOSYSTEM().Reset();
    if (PLANTSYSTEM().IsInitialized())
        PLANTSYSTEM().Restart();
}

bool World::CreateNewMap(int32_t tiles, int32_t cellsPerTileSide, float cellSize)
{
    CURSORSYSTEM().SetCursor(CursorSystemImpl::CURSOR_WAIT, 0);
    STATISTIC().Reset();
    ECOSIM().Reset();
    GAMEOBJECTIVES().Reset(1);
    MESSAGESYSTEM().ClearQueue();
    MESSAGESYSTEM().ClearMap();
    AIMARKETINGSYSTEM().Clear();
    // Objects of the old map go before the grid and the water are replaced beneath them.
    GAMEOBJECTMANAGER().DestroyAllObjects();
    FRONTEND().SetAllBuildOptions(1, 1, 0);
    Initialize(tiles, cellsPerTileSide, cellSize);
    CAMERASYSTEM().Initialize();
    // The data derived from the heights is brought up to date before the graphics are told about
    // the new ground.
    m_GroundGrid.UpdateDynamicData();
    GRAPHICSYSTEM().NotifyNewGround();
    CELLPARTITIONSYSTEM().ReInit(true);
    COLLISIONSYSTEM().Init(m_NumTiles, m_NumCellsPerTileSide, static_cast<int32_t>(m_CellSize));
    // The lights are made anew: the graphic objects that remain and the focus arrow let go of
    // the old ones and take the new ones (their geometry keeps plain pointers to its lights).
    GraphicObject* arrow = FOCUSSYSTEM().GetArrow();
    NiNode* arrowRoot = arrow ? arrow->GetRoot() : nullptr;
    if (arrowRoot)
        LIGHTSYSTEM().DetachAffectedNode(arrowRoot);
    GRAPHICSYSTEM().ReassignLights();
    if (arrowRoot)
    {
        LIGHTSYSTEM().AttachAffectedNode(arrowRoot);
        arrowRoot->UpdateEffects();
    }
    ReinitializeMapSystems();
    AISystemImpl& ai = AISYSTEM();
    ai.SetTickCount(0);
    // With the tick count at 0 this sets the clocks of the world and of its new water to 0.
    SetSimulationTime(static_cast<float>(ai.GetTickCount()) * ai.GetSecondsPerTick());
    GLOBALDATE().SetDate(1, 6, 2000);
    AUDIOSYSTEM().ResetAll();
    AIWEATHERSYSTEM().UpdateWeather(EventData{});
    // The border is locked before the notices go out, so that receivers already see its flags.
    LockBorder();
    NotifyAllCellsChanged(1);
    NotifyAllCellsChanged(4);
    CURSORSYSTEM().SetCursor(CursorSystemImpl::CURSOR_ARROW, 0);
    return true;
}

void World::Step()
{
    if (m_WaterSimulation)
        m_WaterSimulation->Advance(m_Time);
}

void World::SetSimulationTime(float time)
{
    m_Time = time;
    // Step passes m_Time on to the water, so both clocks are set together and stay equal.
    if (m_WaterSimulation)
        m_WaterSimulation->m_Time = time;
}

void World::Shutdown()
{
    m_LockCounter.Clear();
    m_WaterSimulation.reset();
}

// Save and load -------------------------------------------------------------------------------

bool World::Save(int32_t)
{
    LoadSaveImpl& document = XMLDOCUMENT();
    // Written before any section is opened, at the level where Load reads it.
    if (!document.WriteInt64("aicount", AISYSTEM().GetTickCount()))
        return false;

    if (!document.BeginSection("ground"))
        return false;
    const size_t count = static_cast<size_t>(m_Grid.cellCount);
    if (!document.WriteLong("numtiles", m_NumTiles) ||
        !document.WriteLong("numcellspertileside", m_NumCellsPerTileSide) ||
        !document.WriteFloat("cellsize", m_CellSize) ||
        !document.WriteLong("numcells", m_Grid.cellCount))
        return false;
    const std::vector<float>& heights = std::as_const(m_GroundGrid).GetHeights();
    const std::vector<GroundCell>& cells = m_GroundGrid.GetCells();
    // The smallest of the three sizes bounds the indices, so the readers below stay inside both
    // vectors.
    const size_t stored = std::min({count, heights.size(), cells.size()});
    // The raw fractions of the world size are stored, not heights in world units; LoadGround puts
    // them back unscaled.
    PutVector<float>(document, "gh", stored, [&](size_t i) { return heights[i]; });
    PutVector<int32_t>(document, "st", stored, [&](size_t i) { return cells[i].surface; });
    PutVector<float>(document, "sw", stored, [&](size_t i) { return cells[i].layer[0]; });
    PutVector<float>(document, "ir", stored, [&](size_t i) { return cells[i].irrigation; });
    PutVector<uint32_t>(document, "sflgs", stored, [&](size_t i) { return cells[i].flags; });
    PutVector<float>(document, "dec", stored, [&](size_t i) { return cells[i].decay; });
    document.EndSection();

    if (!document.BeginSection("water"))
        return false;
    std::vector<float> volumes;
    // Without water the count stays 0 and the volume list empty, which CheckWater and LoadWater
    // accept as a map with no water cells.
    int32_t waterCellsPerSide = 0;
    if (m_WaterSimulation)
    {
        waterCellsPerSide = m_WaterSimulation->m_CellsPerSide;
        m_WaterSimulation->GetSavedVolumes(volumes);
    }
    if (!document.WriteLong("numewcells", waterCellsPerSide))
        return false;
    PutVector<float>(document, "fq", volumes.size(), [&](size_t i) { return volumes[i]; });
    document.EndSection();

    if (!document.WriteLong("numcells", m_Grid.cellCount))
        return false;

    if (!document.BeginSection("world"))
        return false;
    if (!document.WriteInt("maxid", GameObjectManager::GetMaxId()))
        return false;
    document.EndSection();

    int32_t day = 0, month = 0, year = 0;
    GLOBALDATE().GetStartDate(day, month, year);
    // Year, month and day are packed into one number: 1 June 2000 becomes 2000 x 65536 + 6 x 256 +
    // 1 = 131073537. Load takes it apart with the same factors.
    document.WriteInt("date", static_cast<uint32_t>(year) * 65536u +
                                  static_cast<uint32_t>(month) * 256u +
                                  static_cast<uint32_t>(day));
    return true;
}

bool World::CheckGround(int32_t version) const
{
    LoadSaveImpl& saveGame = XMLDOCUMENT();
    XmlDocument& document = saveGame.GetDocument();
    // A save without this section passes, since Load likewise goes on without one.
    XmlNode* ground = document.FindChild("ground", saveGame.GetCurrent());
    if (!ground)
        return true;
    int32_t n = 0;
    // Up to version 3 the cells per side are stored directly; from version 4 on they follow from
    // the tile geometry, by the same formula as in Initialize.
    if (version <= 3)
    {
        float worldSize = 0.0f;
        if (!document.ReadValue("numcellsperside", n, ground) ||
            !document.ReadValue("absworldsize", worldSize, ground))
            return false;
        if (n < 2 || n > kMaxCellsPerSide)
            return false;
    }
    else
    {
        int32_t tiles = 0, cellsPerTileSide = 0;
        float cellSize = 0.0f;
        if (!document.ReadValue("numtiles", tiles, ground) ||
            !document.ReadValue("numcellspertileside", cellsPerTileSide, ground) ||
            !document.ReadValue("cellsize", cellSize, ground))
            return false;
        n = CellsPerSide(tiles, cellsPerTileSide, cellSize);
        if (n == 0)
            return false;
    }
    int32_t cells = 0;
    // The stored total has to agree with the geometry: 125 cells a side need 15625.
    if (!document.ReadValue("numcells", cells, ground) || cells != n * n)
        return false;
    // Version 0 keeps one node per cell, and LoadGround gives up at the first one missing, so
    // their presence is tested here. Later versions use vectors, where TakeVector tolerates a
    // shortage.
    if (version == 0)
        for (int32_t i = 0; i < cells; ++i)
            if (!document.FindChild("idx" + std::to_string(i), ground))
                return false;
    return true;
}

bool World::CheckWater(int32_t version) const
{
    LoadSaveImpl& saveGame = XMLDOCUMENT();
    XmlDocument& document = saveGame.GetDocument();
    XmlNode* water = document.FindChild("water", saveGame.GetCurrent());
    if (!water)
        return true;
    int32_t e = 0;
    if (!document.ReadValue("numewcells", e, water) || e < 0 || e > kMaxCellsPerSide)
        return false;
    // In version 0 a cell must have both its node and its volume, the two things LoadWater insists
    // on. A count of 0 has nothing to test and passes.
    if (version == 0)
    {
        for (int32_t i = 0; i < e * e; ++i)
        {
            XmlNode* cell = document.FindChild("idx" + std::to_string(i), water);
            float volume = 0.0f;
            if (!cell || !document.ReadValue("fq", volume, cell))
                return false;
        }
    }
    return true;
}

bool World::CheckSave(int32_t version) const
{
    // Load begins by destroying all objects, while this just reads. Called beforehand, it lets a
    // damaged save be turned away with the present world still whole.
    if (!CheckGround(version))
    {
        Console(u"Load: damaged ground in the save game", __LINE__);
        return false;
    }
    if (!CheckWater(version))
    {
        Console(u"Load: damaged water in the save game", __LINE__);
        return false;
    }
    return true;
}

bool World::LoadGround(int32_t version)
{
    LoadSaveImpl& document = XMLDOCUMENT();
    Stopwatch watch;
    watch.Restart();
    // The section must have been opened by the caller; it is closed here after the cells are read.
    // Both branches read the geometry and set up a fresh map, so the values taken below overwrite
    // defaults.
    if (version <= 3)
    {
        int32_t n = 0;
        float worldSize = 0.0f;
        if (!document.ReadValue("numcellsperside", n) || !document.ReadValue("absworldsize", worldSize))
            return false;
        if (!InitializeFromCellsPerSide(n, worldSize))
            return false;
    }
    else
    {
        int32_t tiles = 0, cellsPerTileSide = 0;
        float cellSize = 0.0f;
        if (!document.ReadValue("numtiles", tiles) ||
            !document.ReadValue("numcellspertileside", cellsPerTileSide) ||
            !document.ReadValue("cellsize", cellSize))
            return false;
        // A map that cannot be set up fails the load: the water would be left half-built.
        if (!Initialize(tiles, cellsPerTileSide, cellSize))
            return false;
    }
    ProfileWorld(u"WORLD().Initialize: # s", watch.Lap(), __LINE__);

    int32_t cells = 0;
    // Compared with the grid that Initialize has just made, so that stored values and cells
    // correspond one to one.
    if (!document.ReadValue("numcells", cells) || cells != m_Grid.cellCount)
        return false;
    std::vector<float>& heights = m_GroundGrid.GetHeights();
    std::vector<GroundCell>& records = m_GroundGrid.GetCells();
    const size_t count = std::min({static_cast<size_t>(cells), heights.size(), records.size()});
    if (version == 0)
    {
        for (size_t i = 0; i < count; ++i)
        {
            if (!document.BeginSection("idx" + std::to_string(i)))
                return false;
            document.ReadValue("gh", heights[i]);
            int32_t surface = 0;
            // The shown surface is set along with the stored one, here and in the vector branch,
            // so that a loaded cell starts with both equal.
            if (document.ReadValue("st", surface))
                records[i].surface = records[i].shownSurface = surface;
            document.ReadValue("sw", records[i].layer[0]);
            document.EndSection();
        }
    }
    else
    {
        TakeVector<float>(document, "gh", count, [&](size_t i, float v) { heights[i] = v; });
        TakeVector<int32_t>(document, "st", count, [&](size_t i, int32_t v) {
            records[i].surface = records[i].shownSurface = v;
        });
        TakeVector<float>(document, "sw", count,
                          [&](size_t i, float v) { records[i].layer[0] = v; });
        if (version >= 11)
            TakeVector<float>(document, "ir", count,
                              [&](size_t i, float v) { records[i].irrigation = v; });
        // Versions 12 to 23 store a single mark per cell, which is added to the flags as a bit.
        // From version 24 the whole flag word is stored instead.
        if (version >= 12 && version < 24)
            TakeVector<bool>(document, "scf", count, [&](size_t i, bool v) {
                if (v)
                    records[i].flags |= GROUNDCELL_OLDMARK;
            });
        if (version >= 24)
        {
            TakeVector<uint32_t>(document, "sflgs", count, [&](size_t i, uint32_t v) {
                records[i].flags = v;
                // The fourth layer is not saved; it is derived from the exterior flag, to the same
                // value that LockBorder writes.
                if (v & GROUNDCELL_EXTERIOR)
                    records[i].layer[3] = 1.0f;
                records[i].flags |= GROUNDCELL_UNLOCKED;
            });
            TakeVector<float>(document, "dec", count,
                              [&](size_t i, float v) { records[i].decay = v; });
        }
    }
    document.EndSection();
    ProfileWorld(u"Bodenparameter setzen: # s", watch.Lap(), __LINE__);
    // Has to follow the heights, because it works on what was just loaded.
    m_GroundGrid.UpdateDynamicData();
    ProfileWorld(u"GROUNDGRID().UpdateDynamicData(): # s", watch.Lap(), __LINE__);
    return true;
}

bool World::LoadWater(int32_t version)
{
    LoadSaveImpl& document = XMLDOCUMENT();
    Stopwatch watch;
    watch.Restart();
    int32_t e = 0;
    if (!document.ReadValue("numewcells", e) || e < 0 || e > kMaxCellsPerSide)
        return false;
    WaterSimulation* water = m_WaterSimulation.get();
    // The surfaces are reset before water is added. The ground must be loaded by now as well,
    // since its Initialize replaces the simulation and would discard water added earlier.
    if (water)
        water->ResetSurfaceHeights();
    const int32_t count = e * e;
    if (version == 0)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            if (!document.BeginSection("idx" + std::to_string(i)))
                return false;
            float volume = 0.0f;
            const bool found = document.ReadValue("fq", volume);
            document.EndSection();
            if (!found)
                return false;
            if (water)
                water->AddWater(i, volume);
        }
    }
    else
    {
        // The test for more than 0 leaves out dry cells and also a NaN, so neither reaches the
        // simulation.
        TakeVector<float>(document, "fq", static_cast<size_t>(count), [&](size_t i, float v) {
            if (water && v > 0.0f)
                water->AddWater(static_cast<int32_t>(i), v);
        });
    }
    document.EndSection();
    ProfileWorld(u"Wasserparameter setzen: # s", watch.Lap(), __LINE__);
    return true;
}

bool World::Load(int32_t version)
{
    LoadSaveImpl& document = XMLDOCUMENT();
    Stopwatch watch;
    watch.Restart();
    GAMEOBJECTMANAGER().DestroyAllObjects();
    int64_t tickCount = 0;
    // A document without the value leaves the tick count at 0.
    document.ReadValue("aicount", tickCount);

    // A missing section is no error and is skipped; a section that is present but cannot be read
    // ends the load. Ground comes before water because LoadGround creates the simulation that
    // LoadWater fills.
    if (document.BeginSection("ground") && !LoadGround(version))
        return false;
    if (document.BeginSection("water") && !LoadWater(version))
        return false;
    if (document.BeginSection("world"))
    {
        // Starts from the current value and is written back only if the document holds one, so ids
        // keep counting on otherwise.
        uint32_t maxId = GameObjectManager::GetMaxId();
        if (document.ReadInt("maxid", maxId))
            GameObjectManager::SetMaxId(maxId);
        document.EndSection();
    }

    // The result is dropped on purpose of timing: it restarts the lap, so that the next message
    // covers the graphics call alone.
    watch.Lap();
    GRAPHICSYSTEM().NotifyNewGround();
    ProfileWorld(u"GRAPHICSYSTEM().NotifyNewGround(): # s", watch.Lap(), __LINE__);
    CELLPARTITIONSYSTEM().ReInit(false);
    ProfileWorld(u"CELLPARTITIONSYSTEM.ReInit(): # s", watch.Lap(), __LINE__);
    COLLISIONSYSTEM().Init(m_NumTiles, m_NumCellsPerTileSide, static_cast<int32_t>(m_CellSize));
    ProfileWorld(u"COLLISIONSYSTEMInitialize: # s", watch.Lap(), __LINE__);
    ReinitializeMapSystems();
    ProfileWorld(u"RADARMAP.ReInit+EXTERIORAREA.ReInit+TERRAFORMSYSTEM.Reset+UNDOSYSTEM.Reset+"
                 u"WEATHERSYSTEM.Reinit: # s",
                 watch.Lap(), __LINE__);

    AISYSTEM().SetTickCount(tickCount);
    uint32_t date = 0;
    // For 131073537 the remainder by 256 is day 1, the next eight bits are month 6 and the
    // quotient by 65536 is year 2000. Saves before version 34 have their date worked out by
    // Update, after the tick count was set above.
    if (version >= 34 && document.ReadInt("date", date))
        GLOBALDATE().SetDate(static_cast<int32_t>(date % 256), static_cast<int32_t>((date / 256) % 256),
                             static_cast<int32_t>(date / 65536));
    else
        GLOBALDATE().Update(true);
    AUDIOSYSTEM().ResetAll();
    AIWEATHERSYSTEM().UpdateWeather(EventData{});
    // Saves before version 24 carry no complete flags, so their border is locked here; later ones
    // bring the flags along and must not have it done again.
    if (version < 24)
        LockBorder();
    NotifyAllCellsChanged(1);
    NotifyAllCellsChanged(4);
    ProfileWorld(u"NotifyTerraformAll: # s", watch.Lap(), __LINE__);
    return true;
}

// Cells and heights ---------------------------------------------------------------------------

int32_t World::GetCellIndexAt(float x, float y) const
{
    return m_Grid.GetIndex(x * m_InvWorldSize, y * m_InvWorldSize);
}

bool World::IsCellLocked(int32_t index) const
{
    const std::vector<GroundCell>& cells = m_GroundGrid.GetCells();
    // An index outside the map counts as locked, so callers need no range test of their own before
    // changing a cell.
    if (index < 0 || index >= m_Grid.cellCount || static_cast<size_t>(index) >= cells.size())
        return true;
    const uint32_t flags = cells[static_cast<size_t>(index)].flags;
    if (flags & GROUNDCELL_LOCKED)
        return true;
    // The level editor may work on exterior cells, but a cell with the locked flag stays closed to
    // it too, since that flag is tested first.
    if (LEVELEDITOR().IsActive())
        return false;
    return (flags & GROUNDCELL_EXTERIOR) != 0;
}

float World::GetGroundHeight(int32_t index) const
{
    const std::vector<float>& heights = m_GroundGrid.GetHeights();
    if (index < 0 || static_cast<size_t>(index) >= heights.size())
        return m_DefaultWorldHeight;
    // With a world size of 24800 a stored 0.0004 is a height of 9.92.
    return m_WorldSize * heights[static_cast<size_t>(index)];
}

NiPoint3 World::GetGridPointPosition(int32_t index) const
{
    float x = 0.0f, y = 0.0f;
    m_Grid.GetPosition(index, x, y);
    return NiPoint3(x * m_WorldSize, y * m_WorldSize, GetGroundHeight(index));
}

namespace
{
// The ground triangle under a point: the lattice point at the lower corner of its cell and
// which of the cell's two triangles (split along the diagonal through that corner) holds it.
struct GroundTriangle
{
    int32_t column = -1;
    int32_t row = -1;
    // True for the half in which the point lies further from the corner along y than along x.
    bool upper = false;

    // Lets SampleFootprint see that two points share a triangle and so a plane.
    bool operator==(const GroundTriangle&) const = default;
};

// A lattice point of the ground (inside the grid), placed as m_Grid.GetPosition places it.
NiPoint3 GroundCorner(const World& world, int32_t column, int32_t row)
{
    const IAPGrid2D<int32_t>& grid = world.m_Grid;
    const float x = static_cast<float>(column) * grid.invWidthMinusOne;
    const float y = static_cast<float>(row) * grid.invHeightMinusOne;
    return NiPoint3(x * world.m_WorldSize, y * world.m_WorldSize,
                    world.GetGroundHeight(column + row * grid.width));
}

// What the search for the triangle under a point derives from the world's size and cell count:
// worked out once for all the points of one query.
struct GroundLattice
{
    // Keeps a reference to the world's grid, so it should live no longer than the query it is made
    // for.
    explicit GroundLattice(const World& world)
        : grid(world.m_Grid), size(world.m_WorldSize), inverse(world.m_InvWorldSize)
    {
        const int32_t n = world.m_NumCellsPerSide;
        const float c = n > 1 ? size / static_cast<float>(n - 1) : size;
        // One cell short of the world size: 24800 with cells of 200 gives 24600.
        limit = size - c;
        half = n > 1 ? 1.0f / (2.0f * static_cast<float>(n - 1)) : 0.0f;
    }

    const IAPGrid2D<int32_t>& grid;
    float size;
    float inverse;
    // The first coordinate past the ground (the last row and column of cells are off it).
    float limit = 0.0f;
    float half = 0.0f;
};

// The triangle under the point; false off the ground (the last row and column of cells
// included), where the default height holds.
bool FindGroundTriangle(const GroundLattice& lattice, float px, float py,
                        GroundTriangle& triangle)
{
    // The lower bounds are negated so that a NaN coordinate is answered as off the ground.
    if (!(px >= 0.0f) || px >= lattice.limit || !(py >= 0.0f) || py >= lattice.limit)
        return false;
    const IAPGrid2D<int32_t>& grid = lattice.grid;
    int32_t k = -1, r = -1;
    // Half a cell is taken off so that ToCell gives the lower corner rather than the nearest
    // lattice point. With cells of 200, x = 500 is 2.5 cells, less a half 2.0, so column 2 with
    // its corner at 400.
    grid.ToCell(px * lattice.inverse - lattice.half, py * lattice.inverse - lattice.half, k,
                r);
    if (k < 0 || r < 0 || k + 1 >= grid.width || r + 1 >= grid.height)
        return false;
    // Only the corner's place decides the triangle; its height is read with the plane's.
    const float ax = static_cast<float>(k) * grid.invWidthMinusOne * lattice.size;
    const float ay = static_cast<float>(r) * grid.invHeightMinusOne * lattice.size;
    // For the point (500, 450) and the corner (400, 400), 50 > 100 is false and the lower triangle
    // is chosen. A point on the diagonal also goes to the lower one; both planes contain that
    // edge, so the height is the same.
    triangle = GroundTriangle{k, r, py - ay > px - ax};
    return true;
}

// The plane through the triangle's three corners.
Plane GroundPlane(const World& world, const GroundTriangle& t)
{
    const NiPoint3 a = GroundCorner(world, t.column, t.row);
    const NiPoint3 d = GroundCorner(world, t.column + 1, t.row + 1);
    Plane plane;
    // Both triangles list their corners in the same turning direction, so their normals face the
    // same side. Swapping two points in one of them would flip the normal that GetHeightAt hands
    // out.
    if (t.upper)
        plane.FromPoints(a, GroundCorner(world, t.column, t.row + 1), d);
    else
        plane.FromPoints(a, d, GroundCorner(world, t.column + 1, t.row));
    return plane;
}

// The height of the plane at (x, y); false for a plane that holds no such point.
bool HeightOnPlane(const Plane& plane, float x, float y, float& height)
{
    NiPoint3 hit;
    // The line runs straight down from z = 50000, well above the default maximum height of 10000.
    if (!IntersectLineSurface(NiPoint3(x, y, 50000.0f), NiPoint3(0.0f, 0.0f, -1.0f), plane, hit))
        return false;
    height = hit.z;
    return true;
}

// The water cell under a point, for a prefetch: most callers of the ground height ask for the
// water depth at the same point next, and by then the cell is seldom cached. Null outside and
// for a dry cell, whose depth is answered without reading the cell.
// (The prefetch itself stays with the caller: the compiler drops calls of a function that
// only prefetches.)
const void* WaterCellToPrefetch(const World& world, float x, float y)
{
    const WaterSimulation* water = world.m_WaterSimulation.get();
    // Written as a test for being inside, so that a NaN coordinate ends up outside.
    if (!water || !(x >= 0.0f && x <= world.m_WorldSize && y >= 0.0f && y <= world.m_WorldSize))
        return nullptr;
    const int32_t index = world.GetCellIndexAt(x, y);
    return water->IsDryCell(index) ? nullptr
                                   : &water->GetCells()[static_cast<size_t>(index)].volume;
}

// The first of the two lattice rows of heights that the triangle's corners read.
const float* GroundRowToPrefetch(const World& world, const GroundTriangle& t)
{
    const std::vector<float>& heights = world.m_GroundGrid.GetHeights();
    const size_t at = static_cast<size_t>(t.column + t.row * world.m_Grid.width);
    return at < heights.size() ? &heights[at] : nullptr;
}
} // namespace

bool World::GetHeightAt(const NiPoint3& p, float& height, NiPoint3* normal) const
{
    if (const void* water = WaterCellToPrefetch(*this, p.x, p.y))
        __builtin_prefetch(water);
    GroundTriangle triangle;
    if (!FindGroundTriangle(GroundLattice(*this), p.x, p.y, triangle))
    {
        // Off the ground the query still succeeds, with the default height and an upright normal.
        // False therefore means that the plane gave no height, and then the caller's height is
        // left as it was, though the normal has been written.
        height = m_DefaultWorldHeight;
        if (normal)
            *normal = NiPoint3(0.0f, 0.0f, 1.0f);
        return true;
    }
    const Plane plane = GroundPlane(*this, triangle);
    if (normal)
        *normal = plane.m_Normal;
    return HeightOnPlane(plane, p.x, p.y, height);
}

// Water ---------------------------------------------------------------------------------------

const WaterCell* World::WaterCellOf(int32_t index) const
{
    const WaterSimulation* water = m_WaterSimulation.get();
    if (!water || !water->IsValidCell(index))
        return nullptr;
    return &water->GetCells()[static_cast<size_t>(index)];
}

float World::GetWaterSurfaceHeight(int32_t index) const
{
    const WaterCell* cell = WaterCellOf(index);
    return cell ? cell->surface : 0.0f;
}

bool World::IsCellDry(int32_t index) const
{
    // A cell holding no more than a film of water counts as dry (no cell: dry as well).
    const WaterSimulation* water = m_WaterSimulation.get();
    return !water || water->IsDryCell(index);
}

float World::GetWaterDepth(int32_t index) const
{
    // Goes first so that a thin film reads as depth 0 instead of a tiny positive number.
    if (IsCellDry(index))
        return 0.0f;
    return GetWaterSurfaceHeight(index) - GetGroundHeight(index);
}

namespace
{
// The water cell at (x, y) when it holds more than a film of water; null off the map and for
// a dry cell, which is answered without reading the cell.
const WaterCell* WetCellAt(const World& world, float x, float y)
{
    const WaterSimulation* water = world.m_WaterSimulation.get();
    if (!water ||
        !(x >= 0.0f && x <= world.m_WorldSize && y >= 0.0f && y <= world.m_WorldSize))
        return nullptr;
    const int32_t index =
        world.m_Grid.GetIndex(x * world.m_InvWorldSize, y * world.m_InvWorldSize);
    // A cell that is not dry is a valid one.
    return water->IsDryCell(index) ? nullptr : &water->GetCells()[static_cast<size_t>(index)];
}
} // namespace

float World::GetWaterDepthAt(float x, float y, float height) const
{
    const WaterCell* cell = WetCellAt(*this, x, y);
    // The depth at a given height, such as that of an object: a surface at 120 is 20 deep for a
    // height of 100 and 0 for one of 150.
    return cell ? std::max(0.0f, cell->surface - height) : 0.0f;
}

float World::GetWaterDepthOverGround(float x, float y) const
{
    // The water is looked up first, so that dry places skip the costlier ground query.
    const WaterCell* cell = WetCellAt(*this, x, y);
    if (!cell)
        return 0.0f;
    float height = 0.0f;
    GetHeightAt(x, y, height);
    // The surface belongs to a whole cell while the ground is interpolated at the point, so the
    // ground can lie above the surface near a slope; the depth is then 0.
    return std::max(0.0f, cell->surface - height);
}

float World::GetWaterFall(int32_t index) const
{
    const WaterCell* cell = WaterCellOf(index);
    return cell ? cell->fall : 0.0f;
}

bool World::IsShoreCell(int32_t index) const
{
    const WaterCell* cell = WaterCellOf(index);
    return cell && cell->shore;
}

float World::GetWaterGroundLevel(int32_t index) const
{
    const int32_t n = m_NumCellsPerSide;
    if (index >= 0 && index < n * n)
    {
        const int32_t row = index / n;
        const int32_t column = index % n;
        if (column > 0 && column < n - 1 && row > 0 && row < n - 1)
            return GetGroundHeight(index);
    }
    // Border cells and indices outside the map answer with a level above the highest ground, 11000
    // by default. Water moves to lower neighbours, so such a rim acts as a wall that keeps it on
    // the map.
    return m_MaxHeight + 1000.0f;
}

const WaterCell* World::GetWaterCellAt(float u, float v) const
{
    return WaterCellOf(m_Grid.GetIndex(u, v));
}

NiPoint3 World::GetWaterCellPosition(int32_t index) const
{
    const WaterCell* cell = WaterCellOf(index);
    if (!cell)
        return NiPoint3();
    return NiPoint3(cell->x * m_WorldSize, cell->y * m_WorldSize, cell->surface);
}

int32_t World::GetRandomWaterCell(float& height) const
{
    return GetRandomWaterCell(height, [] { return platform::CrtRand(); });
}

int32_t World::GetRandomWaterCell(float& height, const std::function<int32_t()>& draw) const
{
    // Draws from 0 to 32767 are scaled to 0 to 1, both ends included. The two draws stand in
    // separate statements, so u takes the first number and v the second, which matters to a caller
    // that supplies its own sequence.
    const float u = static_cast<float>(draw()) * (1.0f / 32767.0f);
    const float v = static_cast<float>(draw()) * (1.0f / 32767.0f);
    const WaterCell* cell = GetWaterCellAt(u, v);
    if (!cell)
    {
        height = 0.0f;
        return -1;
    }
    // The volume turned into a height of water above the ground. The cell is picked without regard
    // to wetness, so this can be 0 with a valid index.
    height = cell->volume * WaterHeightPerVolume;
    return cell->index;
}

// Footprints ----------------------------------------------------------------------------------

void World::SampleFootprint(const NiPoint3& p, float heading, float a, float b,
                            float heights[4]) const
{
    NiPoint3 points[4];
    // Reflects a point through the centre p, which gives the opposite corner of a rectangle
    // without another sine and cosine.
    const auto mirror = [&](const NiPoint3& q) {
        return NiPoint3(2.0f * p.x - q.x, 2.0f * p.y - q.y, 2.0f * p.z - q.z);
    };
    if (a > 0.0f && b > 0.0f)
    {
        // Half the diagonal of the a by b rectangle. For a = b = 200 at heading 0, r is 141.4 and
        // alpha is -PI / 4, so the points relative to p are (100, -100), (100, 100), (-100, -100)
        // and (-100, 100). Points 0 and 1 form the front edge, 2 and 3 the back; 0 and 2 lie on
        // one side, 1 and 3 on the other.
        const float r = std::sqrt(a * a / 4.0f + b * b / 4.0f);
        const float alpha = HeadingAngle(b, a);
        points[0] = PointAtDistance(p, r, heading - alpha);
        points[1] = PointAtDistance(p, r, heading + alpha);
        points[2] = mirror(points[1]);
        points[3] = mirror(points[0]);
    }
    else if (a == 0.0f)
    {
        // Without length the front and back points fall together, but the pairing of sides stays
        // as in the full rectangle: 1 and 3 on one, 0 and 2 on the other.
        const NiPoint3 q = PointAtDistance(p, std::fabs(b) / 2.0f, heading + HeadingAngle(b, 0.0f));
        points[1] = points[3] = q;
        points[0] = points[2] = mirror(q);
    }
    else if (b == 0.0f)
    {
        // Without width the two sides fall together: 0 and 1 become the front point, 2 and 3 the
        // back one.
        const NiPoint3 q = PointAtDistance(p, std::fabs(a) / 2.0f, heading - HeadingAngle(0.0f, a));
        points[0] = points[1] = q;
        points[2] = points[3] = mirror(q);
    }
    else
        points[0] = points[1] = points[2] = points[3] = p;
    if (const void* water = WaterCellToPrefetch(*this, p.x, p.y))
        __builtin_prefetch(water);
    // The triangles under the points first, asking for their corners' heights, so that the
    // reads overlap; the points of a footprint mostly share triangles, whose planes are built
    // once.
    const GroundLattice lattice(*this);
    GroundTriangle triangles[4];
    bool onGround[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        heights[i] = 0.0f;
        // Points 1 and 3 are not sampled when there is no width and their heights stay 0, so
        // callers must test b before they use them.
        if ((i == 1 || i == 3) && !(b > 0.0f))
            continue;
        onGround[i] = FindGroundTriangle(lattice, points[i].x, points[i].y, triangles[i]);
        if (!onGround[i])
            heights[i] = m_DefaultWorldHeight;
        else if (const float* row = GroundRowToPrefetch(*this, triangles[i]))
        {
            __builtin_prefetch(row);
            // The triangle's upper corners lie in the next lattice row, one grid width further on
            // in the height vector.
            __builtin_prefetch(row + m_Grid.width);
        }
    }
    Plane planes[4];
    for (int i = 0; i < 4; ++i)
    {
        if (!onGround[i])
            continue;
        // Looks for an earlier point on the same triangle. If there is none, the search stops at i
        // itself and the plane is built; otherwise the plane at the found index is used again.
        int at = 0;
        while (at < i && !(onGround[at] && triangles[at] == triangles[i]))
            ++at;
        // The first point on the triangle built its plane.
        if (at == i)
            planes[i] = GroundPlane(*this, triangles[i]);
        float h = 0.0f;
        if (HeightOnPlane(planes[at], points[i].x, points[i].y, h))
            heights[i] = h;
    }
}

float World::GetFootprintHeightAndTilt(const NiPoint3& position, const NiPoint3& rotation,
                                       float a, float b, float& pitch, float& roll) const
{
    float h[4];
    SampleFootprint(position, rotation.z, a, b, h);
    // The middle of one side, which is the answer when there is no width; with a width, the roll
    // below chooses another pair.
    float height = (h[0] + h[2]) / 2.0f;
    pitch = 0.0f;
    if (a > 0.0f)
        pitch = WrapAngle(PseudoAngle(h[0] - h[2], a));
    roll = 0.0f;
    if (b > 0.0f)
    {
        // The roll is measured at the back edge (u) and at the front edge (w), and the smaller
        // value is taken. The height is then the middle of a diagonal, for slopes under 45 degrees
        // the higher one. With heights 0, 40, 0, 0 and b = 200, u is 0 and w is -0.157, so the
        // roll is -0.157 and the height (0 + 40) / 2 = 20.
        const float u = -PseudoAngle(h[3] - h[2], b);
        const float w = -PseudoAngle(h[1] - h[0], b);
        if (w < u)
        {
            roll = w;
            height = (h[2] + h[1]) / 2.0f;
        }
        else
        {
            roll = u;
            height = (h[0] + h[3]) / 2.0f;
        }
        roll = WrapAngle(roll);
    }
    return height;
}

float World::GetFootprintMinHeight(const NiPoint3& position, const NiPoint3& rotation, float a,
                                   float b) const
{
    float h[4];
    SampleFootprint(position, rotation.z, a, b, h);
    float lowest = h[0];
    if (h[2] < lowest)
        lowest = h[2];
    // Without width the heights 1 and 3 are an unsampled 0, which would pass for the lowest point
    // on any ground above 0.
    if (b > 0.0f)
    {
        if (h[1] < lowest)
            lowest = h[1];
        if (h[3] < lowest)
            lowest = h[3];
    }
    return lowest;
}

// Change notices ------------------------------------------------------------------------------

void World::NotifyCellsChanged(int32_t kind, const CellSet& cells)
{
    // By index: a receiver may change the list.
    for (size_t i = 0; i < m_CellChangeSteps.size(); ++i)
        if (m_CellChangeSteps[i])
            m_CellChangeSteps[i](kind, cells);
}

void World::NotifyAllCellsChanged(int32_t kind)
{
    // The set is kept between calls, since filling it for a large map is costly. Cells past a
    // smaller map are cut off, and a larger one is filled up; the hint at the end makes appending
    // rising indices cheap. As the set is shared, calls must not overlap on several threads.
    static CellSet all;
    const int32_t count = m_NumCellsPerSide * m_NumCellsPerSide;
    all.erase(all.lower_bound(count), all.end());
    if (static_cast<int32_t>(all.size()) < count)
        for (int32_t i = 0; i < count; ++i)
            all.insert(all.end(), i);
    NotifyCellsChanged(kind, all);
}

void World::SetCellSurface(int32_t index, int32_t surface)
{
    std::vector<GroundCell>& cells = m_GroundGrid.GetCells();
    if (index < 0 || static_cast<size_t>(index) >= cells.size())
        return;
    cells[static_cast<size_t>(index)].surface = surface;
    // The set is reused from call to call, so a receiver must neither keep its address nor call
    // this method again from within the notice.
    static CellSet one;
    one.clear();
    one.insert(index);
    NotifyCellsChanged(0, one);
}

void World::SetSurfaceAt(float u, float v, int32_t surface)
{
    const int32_t index = m_Grid.GetIndex(u, v);
    if (index >= 0)
        SetCellSurface(index, surface);
}

void World::SetCellsSurface(const CellSet& cells, int32_t surface)
{
    // All cells are changed before a single notice goes out for the set, rather than one notice
    // per cell. Indices outside the map are skipped here but are still part of the set that
    // receivers get.
    std::vector<GroundCell>& records = m_GroundGrid.GetCells();
    for (int32_t index : cells)
        if (index >= 0 && static_cast<size_t>(index) < records.size())
            records[static_cast<size_t>(index)].surface = surface;
    NotifyCellsChanged(0, cells);
}

void World::LockBorder()
{
    const int32_t n = m_NumCellsPerSide;
    std::vector<GroundCell>& cells = m_GroundGrid.GetCells();
    // The border is two cells deep on each side: for n = 125 the rows and columns 0, 1, 123 and
    // 124, which makes 15625 - 14641 = 984 cells.
    const auto border = [n](int32_t v) { return v == 0 || v == 1 || v == n - 2 || v == n - 1; };
    for (int32_t row = 0; row < n; ++row)
    {
        for (int32_t column = 0; column < n; ++column)
        {
            if (!border(row) && !border(column))
                continue;
            const int32_t index = column + row * n;
            if (static_cast<size_t>(index) >= cells.size())
                continue;
            // The lock counter goes up with every call, while setting the flags again changes
            // nothing. The locked flag closes these cells to the level editor as well, which the
            // exterior flag alone would not do.
            m_LockCounter.Increment(index);
            cells[static_cast<size_t>(index)].flags |= GROUNDCELL_LOCKED | GROUNDCELL_EXTERIOR;
            cells[static_cast<size_t>(index)].layer[3] = 1.0f;
        }
    }
}
