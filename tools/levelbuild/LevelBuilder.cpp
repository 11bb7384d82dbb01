/*
 * Turns a parsed LevelSource into a saved level by putting its content into the game's global
 * systems and letting the save game write them out. Build first replaces the definitions, objects,
 * economy and world, then lays ground, water, camera, objects, links, objectives and build offers
 * in that order, since later steps read what earlier ones left. PlaceObjects passes label-to-id
 * pairs on to LinkObjects in a map. A step that fails stores its reason in the shared error string
 * and ends the chain. PrepareGameSystems must have run before.
 */
#include "tools/levelbuild/LevelBuilder.h"

#include "engine/main/NiColor.h"
#include "engine/main/NiPoint3.h"
#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"
#include "game/data/Conversions.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/ai/AIMarketingSystemImpl.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/hud/FrontEndImpl.h"
#include "game/construction/LinkedObjects.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundSurfaceManager.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/SymbolTable.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"
#include "platform/win32/MessageBox.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>

namespace levelbuild
{
namespace
{
// Succeeds only when from_chars uses up the whole text, so "12x" and "+5" fail, and so does a
// number outside T's range, such as 300 for uint8_t. After a failure value may hold the part that
// was read (12 for "12x") and must not be used.
template <class T> bool ReadNumber(const std::string& text, T& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars also reads "inf" and "nan" into floating-point types; isfinite turns them away.
    if constexpr (std::is_floating_point_v<T>)
        return ec == std::errc() && ptr == end && std::isfinite(value);
    else
        return ec == std::errc() && ptr == end;
}

bool ReadBool(const std::string& text, bool& value)
{
    // The comma form assigns first and then returns the right-hand operand; the error returns
    // below work the same way.
    if (text == "1" || text == "true")
        return value = true, true;
    if (text == "0" || text == "false")
        return value = false, true;
    return false;
}

// The count must match exactly. A bad number leaves values partly filled, so the caller must drop
// them on false.
bool ReadFloats(const std::vector<std::string>& texts, size_t count, std::vector<float>& values)
{
    if (texts.size() != count)
        return false;
    values.resize(count);
    for (size_t i = 0; i < count; ++i)
        if (!ReadNumber(texts[i], values[i]))
            return false;
    return true;
}

// Writes the value over the object's variable of the kind.
template <VariableKind K>
bool Store(GameObject& object, const std::string& key, const VariableValue<K>& value)
{
    // Find gives null when the object has no variable of this kind; nothing is added then, and
    // SetVariable reports a bad value.
    VariableValue<K>* existing = object.Find<K>(SYMBOLTABLE().GetOrAddId(key));
    if (existing)
        *existing = value;
    return existing != nullptr;
}

// T is the type the text is parsed as. The 8-bit kinds are parsed as numbers too, so "65" means 65
// and not a character.
template <VariableKind K, class T> bool StoreScalar(GameObject& object, const Variable& variable)
{
    T value{};
    if (variable.values.size() != 1 || !ReadNumber(variable.values[0], value))
        return false;
    return Store<K>(object, variable.key, value);
}

// The data-type name of the kind of the object's variable of that id ("" without one).
template <VariableKind... Ks> std::string KindNameOf(const GameObject& object, int32_t id)
{
    // The fold below tries the kinds from left to right and keeps the first name found; the
    // remaining kinds then hand it back unchanged.
    std::string name;
    ((name = name.empty() && object.Has<Ks>(id) ? GetVariableKindName(Ks) : name), ...);
    return name;
}

// One variable of the source into the object. Only the object's run-time variables can be
// set: the save game keeps those, while every parameter the type table declares comes from the
// object's definition again when the level loads.
bool SetVariable(GameObject& object, const Variable& variable, std::string& error)
{
    using K = VariableKind;
    const std::string& key = variable.key;
    const std::vector<std::string>& values = variable.values;
    if (DATA().HasParameterType(key))
        return error = key + " comes from the object's definition, not from the level", false;
    // The source text carries no type, so the variable the object already has decides how it is
    // parsed. A kind added to this list also needs a branch below, or it ends in the "cannot be
    // set here" error.
    const std::string type =
        KindNameOf<K::Long, K::Short, K::Char, K::ULong, K::UShort, K::UChar, K::Float, K::Double,
                   K::String, K::Bool, K::Vec3, K::Color, K::ColorA, K::Int64>(object,
                                                                     SYMBOLTABLE().GetOrAddId(key));
    // In the branches below && puts parsing before Store, so a bad value leaves the object's
    // variable as it was.
    bool ok = false;
    std::vector<float> floats;
    if (type.empty())
        return error = "the object has no variable " + key + " that a level keeps", false;
    else if (type == "long")
        ok = StoreScalar<K::Long, int32_t>(object, variable);
    else if (type == "short")
        ok = StoreScalar<K::Short, int16_t>(object, variable);
    else if (type == "char")
        ok = StoreScalar<K::Char, int8_t>(object, variable);
    else if (type == "ulong")
        ok = StoreScalar<K::ULong, uint32_t>(object, variable);
    else if (type == "ushort")
        ok = StoreScalar<K::UShort, uint16_t>(object, variable);
    else if (type == "uchar")
        ok = StoreScalar<K::UChar, uint8_t>(object, variable);
    else if (type == "int64")
        ok = StoreScalar<K::Int64, int64_t>(object, variable);
    else if (type == "float")
        ok = StoreScalar<K::Float, float>(object, variable);
    else if (type == "double")
        ok = StoreScalar<K::Double, double>(object, variable);
    else if (type == "bool")
    {
        bool value = false;
        ok = values.size() == 1 && ReadBool(values[0], value) && Store<K::Bool>(object, key, value);
    }
    else if (type == "string")
        ok = values.size() == 1 && Store<K::String>(object, key, values[0]);
    else if (type == "vec3float")
        ok = ReadFloats(values, 3, floats) &&
             Store<K::Vec3>(object, key, NiPoint3(floats[0], floats[1], floats[2]));
    else if (type == "nicolor")
        ok = ReadFloats(values, 3, floats) &&
             Store<K::Color>(object, key, NiColor(floats[0], floats[1], floats[2]));
    else if (type == "nicolora")
        ok = ReadFloats(values, 4, floats) &&
             Store<K::ColorA>(object, key, NiColorA(floats[0], floats[1], floats[2], floats[3]));
    else
        return error = "the type " + type + " of " + key + " cannot be set here", false;
    if (!ok)
        error = "bad value for " + key + " (" + type + ")";
    return ok;
}

// Stops at the first variable that fails, with the earlier ones already written; the callers then
// give up the build.
bool SetVariables(GameObject& object, const std::vector<Variable>& variables, std::string& error)
{
    for (const Variable& variable : variables)
        if (!SetVariable(object, variable, error))
            return false;
    return true;
}

// Raises the cells around the hill's centre along a cosine bump, kept within the world's
// height limits (heights are stored divided by the side length).
void RaiseHill(const Area& hill, int32_t n, float scale, float minHeight, float maxHeight,
               std::vector<float>& heights)
{
    const float radius = static_cast<float>(hill.radius);
    // The square around the centre is cut to the map: centre column 2 with radius 5 covers columns
    // 0 to 7 if the map is that wide.
    const int32_t x0 = std::max(0, hill.x0 - hill.radius), x1 = std::min(n - 1, hill.x0 + hill.radius);
    const int32_t y0 = std::max(0, hill.y0 - hill.radius), y1 = std::min(n - 1, hill.y0 + hill.radius);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
        {
            const float d = std::hypot(static_cast<float>(x - hill.x0), static_cast<float>(y - hill.y0));
            // The bump has fallen to 0 at this distance, so leaving these cells out makes no step
            // in the ground.
            if (d >= radius)
                continue;
            // The cosine runs from 1 at the centre to -1 at the rim. A height of 100 with radius 4
            // raises by 100 at d = 0, 50 at d = 2 and about 14.6 at d = 3. A negative height digs
            // a hollow of the same shape.
            const float raise = hill.height * 0.5f * (1.0f + std::cos(3.14159265f * d / radius));
            float& stored = heights[static_cast<size_t>(x + y * n)];
            // Undoes the storage scale, adds and clamps in the units of the source, then scales
            // back. Overlapping hills therefore add up until a limit holds them.
            stored = std::clamp(stored / scale + raise, minHeight, maxHeight) * scale;
        }
}

// Height and hill lines share one list and are applied in source order: a height overwrites its
// cells, a hill adds to them. A height line after a hill flattens it, one before gives it its
// base.
bool ShapeGround(const LevelSource& source, std::string& error)
{
    World& world = WORLD();
    std::vector<float>& heights = world.m_GroundGrid.GetHeights();
    std::vector<GroundCell>& cells = world.m_GroundGrid.GetCells();
    const int32_t n = world.GetNumCellsPerSide();
    // The loops below index both arrays with cell numbers the parser checked against
    // source.CellsPerSide(), so the sizes must agree before anything is written.
    if (n != source.CellsPerSide() || heights.size() != static_cast<size_t>(n) * n ||
        cells.size() != heights.size())
        return error = "the world does not have the map's size", false;
    // Heights are kept divided by the side length.
    const float scale = 1.0f / world.GetWorldSize();
    for (const Area& area : source.heights)
    {
        // A radius above 0 marks a hill. For a plain height of 50 in a world of size 1000 the
        // cells get 0.05.
        if (area.radius > 0)
        {
            RaiseHill(area, n, scale, world.m_MinHeight, world.m_MaxHeight, heights);
            continue;
        }
        for (int32_t y = area.y0; y <= area.y1; ++y)
            for (int32_t x = area.x0; x <= area.x1; ++x)
                heights[static_cast<size_t>(x + y * n)] = area.height * scale;
    }
    for (const Area& area : source.surfaces)
    {
        GroundSurfaceManager& surfaces = GROUNDSURFACEMANAGER();
        const int32_t surface = surfaces.FindSurfaceIndex(area.surface);
        // The index is turned back into a name and compared, which catches an unknown surface
        // whatever index the search gives for it.
        if (surfaces.GetSurfaceName(surface) != area.surface)
            return error = "unknown surface " + area.surface, false;
        for (int32_t y = area.y0; y <= area.y1; ++y)
            for (int32_t x = area.x0; x <= area.x1; ++x)
            {
                GroundCell& cell = cells[static_cast<size_t>(x + y * n)];
                cell.surface = cell.shownSurface = surface;
            }
    }
    world.m_GroundGrid.UpdateDynamicData();
    return true;
}

// Fills the water areas as the game's own water is filled when a level loads: each cell gets
// the volume of the column between its ground and the level. The ground must be shaped first.
bool FillWater(const LevelSource& source, std::string& error)
{
    if (source.waters.empty())
        return true;
    World& world = WORLD();
    WaterSimulation* water = WaterSimulationOfWorld();
    const int32_t n = world.GetNumCellsPerSide();
    if (!water || water->m_CellsPerSide != n)
        return error = "the world has no water simulation for the map", false;
    // Later lines win: the last level given to each cell.
    std::vector<float> levels(static_cast<size_t>(n) * n, 0.0f);
    // A separate mark is needed because 0 is a valid water level and can't also mean "not given".
    std::vector<bool> given(levels.size(), false);
    // Levels are collected first and poured afterwards because AddWater adds: pouring line by line
    // would fill a cell twice where areas overlap.
    for (const Area& area : source.waters)
        for (int32_t y = area.y0; y <= area.y1; ++y)
            for (int32_t x = area.x0; x <= area.x1; ++x)
            {
                levels[static_cast<size_t>(x + y * n)] = area.height;
                given[static_cast<size_t>(x + y * n)] = true;
            }
    bool wet = false;
    for (int32_t cell = 0; cell < n * n; ++cell)
    {
        if (!given[static_cast<size_t>(cell)])
            continue;
        // A level of 5 over ground at 3 gives a depth of 2, so the cell gets twice the volume per
        // height. Cells whose ground reaches the level stay dry.
        const float depth = levels[static_cast<size_t>(cell)] - world.GetWaterGroundLevel(cell);
        if (depth > 0.0f)
        {
            water->AddWater(cell, depth * water->GetVolumePerHeight());
            wet = true;
        }
    }
    if (!wet)
        return error = "the water lies below the ground of every cell it is given", false;
    return true;
}

bool PlaceCamera(const LevelSource& source, std::string& error)
{
    CameraSystemImpl& cameras = CAMERASYSTEM();
    // Clearing the master first lets the test below tell whether Initialize set one; an id from an
    // earlier level could pass for it otherwise.
    cameras.SetMaster(0);
    cameras.Initialize();
    std::shared_ptr<GameObject> master;
    if (cameras.GetMaster() == 0 || !GAMEOBJECTMANAGER().GetObjectById(cameras.GetMaster(), master))
        return error = "the data has no master camera (init\\camera\\master.ini)", false;
    if (!SetVariables(*master, source.camera, error))
        return error = "camera: " + error, false;
    cameras.UpdateCamera(master);
    return true;
}

bool PlaceObjects(const LevelSource& source, std::map<std::string, uint32_t>& labelled,
                  std::string& error)
{
    for (const LevelObject& entry : source.objects)
    {
        const std::string where = "line " + std::to_string(entry.line) + ": ";
        if (!DATA().HasItem(entry.item, entry.folder))
            return error = where + "no item " + entry.folder + "\\" + entry.item, false;
        const std::shared_ptr<GameObject> object =
            GAMEOBJECTMANAGER().CreateObject(entry.item, entry.folder, true, 0);
        if (!object)
            return error = where + "the object cannot be made", false;
        // Must follow the creation, since SetVariable overwrites variables the object already has
        // and adds none.
        if (!SetVariables(*object, entry.variables, error))
            return error = where + error, false;
        object->ReadDistanceSettings();
        if (!entry.label.empty())
            labelled[entry.label] = object->GetId();
    }
    return true;
}

// Runs after the last object is made, since a link may name objects placed further down. The map
// turns the labels into the ids the objects got in this build.
bool LinkObjects(const LevelSource& source, const std::map<std::string, uint32_t>& labelled,
                 std::string& error)
{
    for (const Link& link : source.links)
    {
        const auto a = labelled.find(link.a), b = labelled.find(link.b);
        if (a == labelled.end() || b == labelled.end())
            return error = "line " + std::to_string(link.line) + ": no object labelled @" +
                           (a == labelled.end() ? link.a : link.b),
                   false;
        LinkedObjects::LinkBothById(a->second, b->second);
    }
    return true;
}

bool IsKind(const std::u16string& kind)
{
    const std::vector<std::u16string>& kinds = GameObjectivesImpl::KindNames();
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The stage's flags as a new stage has them, then as the source gives them; its money and
// weather are the world's (the stage was appended with them) unless given.
void ApplySettingKeys(const LevelSetting& entry, ObjectiveSetting& setting)
{
    // A default-constructed setting supplies the starting flags. The start money is not copied
    // from it, so the appended stage's amount stays unless a key replaces it.
    const ObjectiveSetting fresh;
    setting.arrowname = fresh.arrowname;
    setting.arrowposx = fresh.arrowposx;
    setting.arrowposy = fresh.arrowposy;
    setting.arrowsticky = fresh.arrowsticky;
    setting.takeover = fresh.takeover;
    setting.trigger = fresh.trigger;
    setting.enabled = fresh.enabled;
    setting.message = fresh.message;
    setting.tutorial = fresh.tutorial;
    setting.arrow = fresh.arrow;
    setting.piemenu = fresh.piemenu;
    setting.zoom = fresh.zoom;
    setting.bulldozer = fresh.bulldozer;
    setting.fotomode = fresh.fotomode;
    setting.huntermode = fresh.huntermode;
    setting.weather.useweather = fresh.weather.useweather;
    setting.weather.usemoney = fresh.weather.usemoney;
    setting.weather.lightname = fresh.weather.lightname;
    // Pointers into setting, used during this call. The names are the same as in kSettingFlags in
    // LevelSource.cpp; a flag added there but not here would pass the parser and then be ignored
    // by the loop below.
    const std::map<std::string, bool*> flags = {
        {"message", &setting.message},         {"tutorial", &setting.tutorial},
        {"enabled", &setting.enabled},         {"arrow", &setting.arrow},
        {"arrowsticky", &setting.arrowsticky}, {"takeover", &setting.takeover},
        {"trigger", &setting.trigger},         {"piemenu", &setting.piemenu},
        {"zoom", &setting.zoom},               {"bulldozer", &setting.bulldozer},
        {"fotomode", &setting.fotomode},       {"huntermode", &setting.huntermode},
        {"useweather", &setting.weather.useweather}, {"usemoney", &setting.weather.usemoney}};
    // The source's keys were checked when it was read.
    for (const Variable& key : entry.keys)
    {
        const std::string& value = key.values[0];
        if (const auto flag = flags.find(key.key); flag != flags.end())
            *flag->second = value == "1";
        else if (key.key == "startmoney")
            ReadNumber(value, setting.weather.startmoney);
        else if (key.key == "arrowname")
            setting.arrowname = value;
        else if (key.key == "lightname")
            setting.weather.lightname = value;
    }
}

// The stages and objectives through the objectives' own editing operations, as the level
// editor makes them: each stage appended, the objectives it took over from the current stage
// removed, the source's added.
bool BuildObjectives(const LevelSource& source, std::string& error)
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    objectives.Reset(false);
    if (source.settings.empty())
        return true;
    // Kinds are checked for the whole source before the first stage is appended. The match is
    // exact, so upper and lower case count.
    for (const LevelSetting& entry : source.settings)
        for (const LevelObjective& objective : entry.objectives)
            if (!IsKind(NarrowToWide(objective.kind)))
                return error = "line " + std::to_string(objective.line) +
                               ": unknown objective kind: " + objective.kind,
                       false;
    // A stage takes the world's weather ranges, and the level keeps them: those a new game
    // starts with, not the empty ranges of a weather simulation that never ran here.
    CAIWeatherSystemImpl& weather = AIWEATHERSYSTEM();
    // The first element spells out std::pair so that the braces after it build the same type.
    // GetSetting gives a reference, so this changes the weather system itself, and it has to
    // happen before the stages are appended.
    for (const auto& [name, value] :
         {std::pair{"mintemp", -10.0f}, {"maxtemp", 40.0f}, {"minweather", 0.0f},
          {"maxweather", 1.0f}, {"minwind", 0.0f}, {"maxwind", 1.0f}, {"minfog", 0.01f},
          {"maxfog", 0.01f}})
        weather.GetSetting(name) = value;
    for (const LevelSetting& entry : source.settings)
    {
        objectives.AppendSetting();
        // The new stage is the last one. The parser allows at most 4096 settings, so the index
        // fits 16 bits.
        const uint16_t index = static_cast<uint16_t>(objectives.GetSettingCount() - 1);
        while (objectives.GetObjectiveCount(index) > 0)
            objectives.EraseObjective(index, 0);
        ApplySettingKeys(entry, objectives.GetSetting(index));
        for (const LevelObjective& given : entry.objectives)
        {
            objectives.AddObjective(index);
            // The objective just added is the last one; the reference is fetched anew in each
            // round, after the list has grown.
            Objective& objective = objectives.GetObjectives(index).back();
            objective.objectiv = NarrowToWide(given.kind);
            objective.folder = NarrowToWide(given.folder);
            objective.object = NarrowToWide(given.object);
            objective.parameter = NarrowToWide(given.parameter);
            objective.value = given.value;
            objective.objectiveenabled = given.enabled;
            objective.objectivevisible = given.visible;
        }
    }
    // The level starts in its first stage with nothing reached.
    if (objectives.GetSettingCount() > 0)
        objectives.SwitchSetting(0, true);
    return true;
}

// The build options the level's game starts with: every build mode open and the offered items
// enabled and visible (or to be researched) in every stage.
bool BuildOffers(const LevelSource& source, std::string& error)
{
    BuildOptions& options = FRONTEND().GetBuildOptions();
    options.ClearItems();
    // Gives the length of the bit lists below, one bit per stage, hence BuildObjectives must run
    // first. With 3 stages a researchable offer is enabled 1 1 1, visible 0 0 0 and researchable 1
    // 1 1.
    const size_t stages = std::max<size_t>(1, GAMEOBJECTIVES().GetSettingCount());
    for (BuildBits& mode : options.modes)
        mode.assign(stages, true);
    for (const BuildOffer& offer : source.offers)
    {
        if (!DATA().HasItem(offer.item, "menu\\buildoptions\\" + offer.folder))
            return error = "line " + std::to_string(offer.line) +
                           ": the build menu has no item " + offer.folder + " " + offer.item,
                   false;
        BuildItemOptions& bits = options.Get(NarrowToWide(offer.folder), NarrowToWide(offer.item));
        bits.enabled.assign(stages, true);
        bits.visible.assign(stages, !offer.researchable);
        bits.researchable.assign(stages, offer.researchable);
    }
    return true;
}

void ForgetOffers()
{
    BuildOptions& options = FRONTEND().GetBuildOptions();
    options.ClearItems();
    for (BuildBits& mode : options.modes)
        mode.clear();
}
} // namespace

bool Build(const LevelSource& source, const std::string& dataFolder, const std::string& outputFile,
           bool plain, std::string& error)
{
    // Checked before a game system is touched. The comparison is case-sensitive, and a file called
    // just ".krv" is refused too, because std::filesystem sees a stem without extension in it.
    const std::filesystem::path output(outputFile);
    if (output.extension() != ".krv" || !output.has_stem())
        return error = "the output file must end in .krv", false;

    // A fresh store keeps definitions of another data folder from mixing in. Both directories are
    // named before Init, which reads them.
    DATA() = ObjectDefinitionStore(dataFolder);
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    if (!DATA().Init())
        return error = "cannot read the definitions below " + dataFolder, false;
    GraphicDataImpl& graphics = GRAPHICDATA();
    const std::string cast = (std::filesystem::path(dataFolder) / "cast").string();
    const std::vector<std::string>& roots = graphics.GetRootFolders();
    // Without the search, a second build from the same data folder would add the folder again.
    if (std::find(roots.begin(), roots.end(), cast) == roots.end())
        graphics.AddRootFolder(cast);
    graphics.Initialize();

    // With the old objects gone the ids can start over instead of going on from an earlier build.
    GAMEOBJECTMANAGER().Reset();
    GameObjectManager::SetMaxId(0);
    // A level starts with the economy's start values and no campaign, whatever a level loaded
    // before left.
    ECOSIM().Reset();
    AIMARKETINGSYSTEM().Clear();
    if (!WORLD().Initialize(source.tiles, source.cellsPerTileSide, source.cellSize))
        return error = "the world cannot be made (its settings or ground surfaces are missing)",
               false;
    // The path-finding mesh of the map, as a new map gets it: the camera's position is read
    // from it.
    if (!COLLISIONSYSTEM().Init(source.tiles, source.cellsPerTileSide,
                                static_cast<int32_t>(source.cellSize)))
        return error = "the collision system cannot be set up for the map", false;
    std::map<std::string, uint32_t> labelled;
    // && runs the steps from left to right and stops at the first failure. Water needs the shaped
    // ground, links need the objects' ids, and offers need the number of stages.
    const bool built = ShapeGround(source, error) && FillWater(source, error) &&
                       PlaceCamera(source, error) && PlaceObjects(source, labelled, error) &&
                       LinkObjects(source, labelled, error) && BuildObjectives(source, error) &&
                       BuildOffers(source, error);
    if (built)
    {
        LoadSaveImpl& saveGame = XMLDOCUMENT();
        saveGame.SetCompression(!plain);
        std::filesystem::path folder = output.parent_path();
        // A bare name such as "out.krv" has an empty parent path, while Save takes folder and name
        // apart, so the current folder is named.
        if (folder.empty())
            folder = ".";
        if (!saveGame.Save(NarrowToWide(output.filename().string()), NarrowToWide(folder.string())))
            error = "cannot write " + outputFile;
        else
        {
            GAMEOBJECTMANAGER().Reset();
            GAMEOBJECTIVES().Reset(false);
            ForgetOffers();
            return true;
        }
    }
    // Reached after a failed step and after a failed save. The unfinished objects, objectives and
    // offers are dropped here as they are after a success, so that the next build doesn't find
    // them.
    GAMEOBJECTMANAGER().Reset();
    GAMEOBJECTIVES().Reset(false);
    ForgetOffers();
    return false;
}
void PrepareGameSystems()
{
    // Comes first, so that a message raised by the set-up calls after it opens no window.
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    shell::RegisterVariantNames();
    AnimCodes::_Initialize();
    NeedCodes::SetUpTables();
}
} // namespace levelbuild
