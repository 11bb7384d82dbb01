// The level tool: its source statements, refused lines with their numbers, and level files
// that the game's save game loads back with the map, the ground, the camera and the objects.
#include "tools/levelbuild/LevelBuilder.h"

#include "engine/main/NiCamera.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/system/EngineLibraryRegistry.h"
#include "game/construction/LinkedObjects.h"
#include "game/data/Conversions.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/environment/CExteriorAreaImpl.h"
#include "game/hud/FrontEndImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundSurfaceManager.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// The function-local static runs its initialiser on the first call, so one temporary folder is
// made per process and later calls return the same path. The first call also changes the current
// directory, which affects the whole process.
const std::string& WorkFolder()
{
    static const std::string folder = []
    {
        std::string pattern = (fs::temp_directory_path() / "tamber_levelbuild_XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and
        // afterwards pattern holds the real folder name. Without a folder no test could write its
        // level, hence the abort instead of a failed expectation.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        // Relative paths resolve inside the temporary folder from here on, so stray output does
        // not land in the folder the tests were started from.
        fs::current_path(pattern);
        return pattern;
    }();
    return folder;
}

// Googletest runs SetUp once before the first test and TearDown once after the last. The tests
// therefore share one set of initialised game systems, and what a test leaves in them is still
// there for the next one unless it is reset.
class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Called for its side effect: the current directory has to be the temporary folder before
        // the engine libraries and the game systems start. The library is registered before the
        // registry is initialised, and the game systems come last because they build on the
        // engine.
        WorkFolder();
        RegisterNiMainLibrary();
        InitializeEngineLibraries();
        levelbuild::PrepareGameSystems();
    }
    void TearDown() override
    {
        // The game objects go first, while the folder they may have been loaded from still exists.
        GAMEOBJECTMANAGER().Reset();
        std::error_code ec;
        // The process steps out of the work folder before deleting it, since some systems refuse
        // to remove a current directory. Both calls take an error_code, so a failed clean-up
        // throws nothing and does not turn a passed run into a failure.
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(WorkFolder(), ec);
    }
};
// The initialiser of this constant does the registration before main starts the tests; the pointer
// itself is not needed later. Googletest takes ownership of the environment and deletes it, so it
// must not be deleted here.
const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new Environment);

const std::string kData = std::string(TAMBER_SOURCE_DIR) + "/data";

// For sources that are meant to be valid. It uses EXPECT because ASSERT only works in functions
// returning void, so after a parse error the caller still goes on with whatever the source holds,
// and the parser's message is in the test output.
levelbuild::LevelSource Parse(const std::string& text)
{
    levelbuild::LevelSource source;
    std::string error;
    EXPECT_TRUE(levelbuild::ParseSource(text, source, error)) << error;
    return source;
}

TEST(LevelSource, StatementsAreRead)
{
    // The text mixes a CRLF ending, an empty line, a tab as separator and a comment, so the
    // reader's handling of each is covered along with the statements. The hill comes last, away
    // from the height line, to show that the two kinds still share one list.
    const levelbuild::LevelSource source = Parse("# a meadow\r\n\nmap 2 17 200\n"
                                                 "height 1 2 3 4 -25.5\n"
                                                 "surface\t0 0 32 32 Grass\n"
                                                 "water 1 1 31 2 -7.5\n"
                                                 "camera zoom=2 offset=-900,0,300\n"
                                                 "camera farplane=1000\n"
                                                 "object Animal menugoat translation=1,2,3 stop=1\n"
                                                 "object lamp lantern\n"
                                                 "hill 5 6 7 40\n");
    EXPECT_EQ(source.tiles, 2);
    EXPECT_EQ(source.cellsPerTileSide, 17);
    EXPECT_EQ(source.cellSize, 200.0f);
    // Neighbouring tiles share their border cells: (17 - 1) x 2 + 1 = 33. The highest cell index
    // is therefore 32, which the surface line above uses as its far corner.
    EXPECT_EQ(source.CellsPerSide(), 33);
    // Height and hill lines go into the same vector in source order, because each works on the
    // ground the earlier ones left. Separate lists would lose that order.
    ASSERT_EQ(source.heights.size(), 2u);
    EXPECT_EQ(source.heights[0].x0, 1);
    EXPECT_EQ(source.heights[0].y1, 4);
    EXPECT_EQ(source.heights[0].height, -25.5f);
    EXPECT_EQ(source.heights[0].radius, 0);
    // For a hill x0 and y0 hold the centre and radius is above 0; for the rectangle before it
    // radius stays 0, which is how a reader of the list tells them apart.
    EXPECT_EQ(source.heights[1].x0, 5);
    EXPECT_EQ(source.heights[1].y0, 6);
    EXPECT_EQ(source.heights[1].radius, 7);
    EXPECT_EQ(source.heights[1].height, 40.0f);
    ASSERT_EQ(source.surfaces.size(), 1u);
    // The source says "Grass": surface names are lower-cased while reading.
    EXPECT_EQ(source.surfaces[0].surface, "grass");
    ASSERT_EQ(source.waters.size(), 1u);
    EXPECT_EQ(source.waters[0].x1, 31);
    EXPECT_EQ(source.waters[0].y1, 2);
    EXPECT_EQ(source.waters[0].height, -7.5f);
    // Both camera lines add to one list: zoom and offset from the first, farplane from the second.
    // This is also why a key repeated on a later camera line counts as given twice.
    ASSERT_EQ(source.camera.size(), 3u);
    EXPECT_EQ(source.camera[1].key, "offset");
    // Values are split at the commas but stay text. Their type depends on the variable, which is
    // only looked up when the level is built.
    EXPECT_EQ(source.camera[1].values, (std::vector<std::string>{"-900", "0", "300"}));
    ASSERT_EQ(source.objects.size(), 2u);
    EXPECT_EQ(source.objects[0].folder, "animal");
    EXPECT_EQ(source.objects[0].line, 9);
    ASSERT_EQ(source.objects[0].variables.size(), 2u);
    EXPECT_EQ(source.objects[0].variables[1].key, "stop");
    EXPECT_TRUE(source.objects[1].variables.empty());
}

TEST(LevelSource, LinksSettingsAndObjectivesAreRead)
{
    // The link stands before both objects it names, so labels can only be resolved once the whole
    // source is read.
    const levelbuild::LevelSource source =
        Parse("map 1 5 100\n"
              "link @gate @home\n"
              "object service entrance @home translation=1,2,3\n"
              "object door door @gate\n"
              "setting message=1 usemoney=1 startmoney=-250\n"
              "objective Animals folder=animal object=zebra value=6\n"
              "objective Button object=missionbriefing>play value=1 visible=0\n"
              "setting\n"
              "objective Cash value=4294967295 enabled=0\n");
    ASSERT_EQ(source.objects.size(), 2u);
    EXPECT_EQ(source.objects[0].label, "home");
    // The label is taken out of the variables: "@home translation=1,2,3" leaves one variable, and
    // the door with only a label has none to set.
    ASSERT_EQ(source.objects[0].variables.size(), 1u);
    EXPECT_EQ(source.objects[1].label, "gate");
    ASSERT_EQ(source.links.size(), 1u);
    EXPECT_EQ(source.links[0].a, "gate");
    EXPECT_EQ(source.links[0].b, "home");
    EXPECT_EQ(source.links[0].line, 2);
    ASSERT_EQ(source.settings.size(), 2u);
    EXPECT_EQ(source.settings[0].line, 5);
    EXPECT_EQ(source.settings[0].keys.size(), 3u);
    ASSERT_EQ(source.settings[0].objectives.size(), 2u);
    // The kind keeps its capital letter, unlike keys, and enabled and visible keep their default
    // of true because the line does not give them.
    const levelbuild::LevelObjective& animals = source.settings[0].objectives[0];
    EXPECT_EQ(animals.kind, "Animals");
    EXPECT_EQ(animals.folder, "animal");
    EXPECT_EQ(animals.object, "zebra");
    EXPECT_EQ(animals.value, 6u);
    EXPECT_TRUE(animals.enabled && animals.visible);
    EXPECT_EQ(animals.line, 6);
    // A '>' is accepted in an objective's text, which is not held to the stricter rules for folder
    // and item names.
    EXPECT_EQ(source.settings[0].objectives[1].object, "missionbriefing>play");
    EXPECT_FALSE(source.settings[0].objectives[1].visible);
    // An objective belongs to the nearest setting line above it, so the Cash line goes to the
    // second stage although that setting has no keys.
    ASSERT_EQ(source.settings[1].objectives.size(), 1u);
    // This is the largest value of a uint32_t; reading it through a signed 32-bit number would
    // fail or wrap.
    EXPECT_EQ(source.settings[1].objectives[0].value, 4294967295u);
    EXPECT_FALSE(source.settings[1].objectives[0].enabled);
}

// Each row pairs a source with the exact message expected, so both the line number and the wording
// are fixed. A reworded message in the parser needs its row changed here.
TEST(LevelSource, BadLinesAreRefusedWithTheirNumber)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // The comment line has 5001 characters against a limit of 4096, which shows that length is
    // checked even on lines that are otherwise skipped. The string is a named local because the
    // table keeps only a pointer into it.
    const std::string longLine = "map 1 2 1\n#" + std::string(5000, 'x');
    // Most rows use one tile of 17 cells, so columns and rows run from 0 to 16: 17 is the first
    // index outside, and 0 and 16 are the border that water may not touch. Many texts have no
    // final newline, so an unfinished last line must be read too. Where a row has several lines,
    // the number shows which of them is blamed, for example a duplicate is reported at its second
    // use.
    const Case cases[] = {
        {"", "no map statement"},
        {"# only a comment\n", "no map statement"},
        {"height 0 0 0 0 1\nmap 1 2 1", "line 1: the map statement comes first"},
        {"map 1 2 1\nmap 1 2 1", "line 2: map given twice"},
        {"map 0 17 200", "line 1: tiles must be 1 to 8"},
        {"map 9 17 200", "line 1: tiles must be 1 to 8"},
        {"map 1 34 200", "line 1: cells per tile side must be 2 to 33"},
        {"map 1 17 0", "line 1: cell size must be above 0 and at most 10000"},
        {"map 1 17 nan", "line 1: cell size must be above 0 and at most 10000"},
        {"map 1 17 200x", "line 1: cell size must be above 0 and at most 10000"},
        {"map 1 17", "line 1: map needs tiles, cells per tile side and cell size"},
        {"map 1 17 200\nheight 0 0 17 0 5", "line 2: cell out of the map: 17"},
        {"map 1 17 200\nheight -1 0 1 0 5", "line 2: cell out of the map: -1"},
        {"map 1 17 200\nheight 2 0 1 0 5", "line 2: empty cell range"},
        {"map 1 17 200\nheight 0 0 1 1 1e9", "line 2: bad height: 1e9"},
        {"map 1 17 200\nheight 0 0 1 1", "line 2: height needs x0 y0 x1 y1 and a value"},
        {"map 1 17 200\nhill 17 0 3 5", "line 2: cell out of the map: 17"},
        {"map 1 17 200\nhill 0 -1 3 5", "line 2: cell out of the map: -1"},
        {"map 1 17 200\nhill 0 0 0 5", "line 2: hill radius must be 1 to 257: 0"},
        {"map 1 17 200\nhill 0 0 258 5", "line 2: hill radius must be 1 to 257: 258"},
        {"map 1 17 200\nhill 0 0 3 1e9", "line 2: bad height: 1e9"},
        {"map 1 17 200\nhill 0 0 3", "line 2: hill needs column, row, radius and height"},
        {"map 1 17 200\nsurface 0 0 1 1 gr@ss", "line 2: bad surface name: gr@ss"},
        {"map 1 17 200\nwater 1 1 2 2", "line 2: water needs x0 y0 x1 y1 and a value"},
        {"map 1 17 200\nwater 1 1 17 2 5", "line 2: cell out of the map: 17"},
        {"map 1 17 200\nwater 0 1 2 2 5", "line 2: water cannot lie on the map's border cells"},
        {"map 1 17 200\nwater 1 1 2 16 5", "line 2: water cannot lie on the map's border cells"},
        {"map 1 17 200\nwater 1 1 2 2 inf", "line 2: bad water level: inf"},
        {"map 1 17 200\nwater 1 1 2 2 -2e5", "line 2: bad water level: -2e5"},
        {"map 1 17 200\ncamera", "line 2: camera needs key=value"},
        {"map 1 17 200\ncamera zoom", "line 2: a variable needs key=value: zoom"},
        {"map 1 17 200\ncamera zoom=", "line 2: no value for zoom"},
        {"map 1 17 200\ncamera offset=1,,3", "line 2: empty value for offset"},
        {"map 1 17 200\ncamera zoom=1\ncamera zoom=2", "line 3: variable given twice: zoom"},
        {"map 1 17 200\nobject animal", "line 2: object needs a folder and an item"},
        {"map 1 17 200\nobject ../init goat", "line 2: bad folder: ../init"},
        {"map 1 17 200\nobject animal a/b", "line 2: bad item: a/b"},
        {"map 1 17 200\nobject a b =1", "line 2: bad variable name: "},
        {"map 1 17 200\nfence 0 0", "line 2: unknown statement: fence"},
        {"map 1 17 200\nobject a b @", "line 2: bad label: @"},
        {"map 1 17 200\nobject a b @x\nobject a c @x", "line 3: label given twice: @x"},
        {"map 1 17 200\nobject a b @x\nlink @x", "line 3: link needs two labels"},
        {"map 1 17 200\nobject a b @x\nlink @x y", "line 3: bad label: y"},
        {"map 1 17 200\nobject a b @x\nlink @x @x", "line 3: an object cannot be linked to itself"},
        {"map 1 17 200\nobject a b @x\nlink @x @gone\n", "line 3: no object labelled @gone"},
        {"map 1 17 200\nobjective Cash value=1", "line 2: an objective needs a setting before it"},
        {"map 1 17 200\nsetting message=2", "line 2: message must be 0 or 1"},
        {"map 1 17 200\nsetting startmoney=1.5", "line 2: startmoney must be a whole number: 1.5"},
        {"map 1 17 200\nsetting weather=1", "line 2: unknown setting key: weather"},
        {"map 1 17 200\nsetting\nobjective", "line 3: objective needs a kind"},
        {"map 1 17 200\nsetting\nobjective Cash value=4294967296",
         "line 3: value must be 0 to 4294967295: 4294967296"},
        {"map 1 17 200\nsetting\nobjective Cash value=-1", "line 3: value must be 0 to 4294967295: -1"},
        {"map 1 17 200\nsetting\nobjective Cash visible=yes", "line 3: visible must be 0 or 1"},
        {"map 1 17 200\nsetting\nobjective Cash colour=red", "line 3: unknown objective key: colour"},
        {"map 1 17 200\nsetting\nobjective Animals object=a,b",
         "line 3: one text of at most 256 characters for object"},
        {"map 1 17 200\noffer animal", "line 2: offer needs a folder and an item"},
        {"map 1 17 200\noffer animal zebra researchable=2",
         "line 2: offer takes researchable=0 or 1: researchable=2"},
        {"map 1 17 200\noffer animal zebra colour=1",
         "line 2: offer takes researchable=0 or 1: colour=1"},
        {"map 1 17 200\noffer animal zebra\noffer Animal Zebra",
         "line 3: item offered twice: Animal Zebra"},
        {"map 1 17 200\noffer ../animal zebra", "line 2: bad folder: ../animal"},
        {longLine.c_str(), "line 2: line too long"},
    };
    for (const Case& c : cases)
    {
        levelbuild::LevelSource source;
        // No row gives a map of 7 tiles, so a parser that filled the caller's source before
        // finding the error would show up in the check below.
        source.tiles = 7; // a refused source leaves the result alone
        std::string error;
        EXPECT_FALSE(levelbuild::ParseSource(c.text, source, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(source.tiles, 7);
    }
    std::string zero = "map 1 2 1\nobject a b";
    zero.push_back('\0');
    levelbuild::LevelSource source;
    std::string error;
    EXPECT_FALSE(levelbuild::ParseSource(zero, source, error));
    EXPECT_EQ(error, "line 2: a zero byte");
}

// Tests here build a level, clear the game, load the file and look at the result. The managers are
// process-wide, so TearDown clears the objects and the master camera after every test; a test that
// changes other global state has to undo that itself.
class LevelBuild : public ::testing::Test
{
protected:
    void TearDown() override
    {
        GAMEOBJECTMANAGER().Reset();
        // The camera system keeps its master as an object id, so the id is cleared along with the
        // objects; otherwise it would name an object that is gone.
        CAMERASYSTEM().SetMaster(0);
    }
    std::string Output(const char* name) { return WorkFolder() + "/" + name; }
    // The text goes through Parse first, so it has to be valid as a source. The error returned
    // here then comes from the build step, not from reading the statements.
    bool Build(const std::string& text, const std::string& file, std::string& error)
    {
        return levelbuild::Build(Parse(text), kData, file, true, error);
    }
    // The loader takes the file name and its folder as two separate wide strings, so the path is
    // split here. It returns the loader's result unchanged, and callers must check it before
    // reading the world.
    bool Load(const std::string& file)
    {
        const fs::path path(file);
        return XMLDOCUMENT().Load(NarrowToWide(path.filename().string()),
                                  NarrowToWide(path.parent_path().string()));
    }
    // Null entries are skipped. The result follows the manager's own order, so a caller that finds
    // several objects of one name must tell them apart by something else, such as their ids.
    std::vector<std::shared_ptr<GameObject>> ObjectsNamed(const std::string& name)
    {
        std::vector<std::shared_ptr<GameObject>> found;
        for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
            if (object && object->GetName() == name)
                found.push_back(object);
        return found;
    }
};

TEST_F(LevelBuild, TheLevelLoadsBackWithGroundCameraAndObjects)
{
    const std::string file = Output("meadow.krv");
    std::string error;
    ASSERT_TRUE(Build("map 2 5 100\n"
                      "height 1 1 2 2 50\nheight 2 2 2 2 75\n"
                      "surface 0 0 8 8 sand\nsurface 3 0 3 3 path\n"
                      "camera translation=400,300,200\n"
                      "object animal menugoat translation=100,150,10 rotation=0,0,1.5 stop=1\n"
                      "object lamp lantern translation=5,6,7\n",
                      file, error))
        << error;
    // The build leaves its objects and camera in the managers. They are cleared before loading, so
    // that what is found afterwards comes from the file and each object is counted once.
    GAMEOBJECTMANAGER().Reset();
    CAMERASYSTEM().SetMaster(0);
    ASSERT_TRUE(Load(file));

    World& world = WORLD();
    // (5 - 1) x 2 + 1 = 9 cells per side.
    ASSERT_EQ(world.GetNumCellsPerSide(), 9);
    EXPECT_EQ(world.GetCellSize(), 100.0f);
    // The surroundings do not build here (their models and textures are not found), so the
    // border cells stay as the source made them (built surroundings would give the two outermost
    // rows and columns their ground texture's surface).
    ASSERT_FALSE(EXTERIORAREA().IsInitialized());
    struct Cell
    {
        int32_t x, y;
        float height;
        std::string surface;
    };
    // Ground not named by a height line lies at 10. Cell (2, 2) is in both height ranges and gets
    // 75 from the later line, while (1, 1) keeps 50. The path surface covers column 3 in rows 0 to
    // 3 on top of the sand, so (3, 1) and (3, 3) are path at the untouched height.
    for (const Cell& c : {Cell{0, 0, 10.0f, "sand"}, Cell{1, 1, 50.0f, "sand"},
                          Cell{2, 2, 75.0f, "sand"}, Cell{3, 1, 10.0f, "path"},
                          Cell{3, 3, 10.0f, "path"}, Cell{6, 5, 10.0f, "sand"},
                          Cell{8, 8, 10.0f, "sand"}})
    {
        // Cells are stored row by row, nine to a row: (3, 1) is index 3 + 1 x 9 = 12.
        const int32_t index = c.x + c.y * 9;
        EXPECT_NEAR(world.GetGroundHeight(index), c.height, 0.001f) << c.x << "," << c.y;
        EXPECT_EQ(GROUNDSURFACEMANAGER().GetSurfaceName(
                      world.m_GroundGrid.GetCells()[static_cast<size_t>(index)].surface),
                  c.surface)
            << c.x << "," << c.y;
    }

    const auto cameras = ObjectsNamed("master");
    ASSERT_EQ(cameras.size(), 1u);
    // The master is recorded by id, so this checks that the loaded camera object took over the
    // role that was cleared before the load.
    EXPECT_EQ(CAMERASYSTEM().GetMaster(), cameras[0]->GetId());
    NiCamera* camera = CAMERASYSTEM().GetMasterCamera();
    ASSERT_NE(camera, nullptr);
    bool found = false;
    EXPECT_EQ(cameras[0]->FindVec3Variable(TRANSLATION, found), NiPoint3(400, 300, 200));
    // The frustum of the definition's ZOOM 1.2.
    EXPECT_FLOAT_EQ(camera->GetViewFrustum().m_fRight, 1.0f / 1.2f);

    const auto goats = ObjectsNamed("menugoat");
    ASSERT_EQ(goats.size(), 1u);
    EXPECT_EQ(goats[0]->FindVec3Variable(TRANSLATION, found), NiPoint3(100, 150, 10));
    EXPECT_EQ(goats[0]->FindVec3Variable(ROTATION, found), NiPoint3(0, 0, 1.5f));
    EXPECT_TRUE(goats[0]->GetBoolVariable(STOP));
    // The source line gives neither the cast nor the graphic flag, so these two values must have
    // come from the item's definition, next to the variables the level changed.
    EXPECT_EQ(goats[0]->FindStringVariable(CAST, found), "goat");
    EXPECT_TRUE(goats[0]->GetBoolVariable(GRAPHIC));
    const auto lamps = ObjectsNamed("lantern");
    ASSERT_EQ(lamps.size(), 1u);
    // A loaded light is raised above the scene by the light system.
    EXPECT_EQ(lamps[0]->FindVec3Variable(TRANSLATION, found).z, 100000.0f);
    // The colour is not in the source either and comes from the lantern's definition.
    EXPECT_EQ(lamps[0]->FindColorVariable(DIFFUSE, found), NiColor(1.0f, 0.8f, 0.5f));
}

TEST_F(LevelBuild, HillsRaiseTheGroundAlongACosineInLineOrder)
{
    // Ground at 10; a flat top set before the hill is raised by it, a later height line wins.
    const std::string file = Output("hill.krv");
    std::string error;
    ASSERT_TRUE(Build("map 2 5 100\n"
                      "height 0 0 1 1 30\n"
                      "hill 4 4 4 80\nhill 0 0 2 -20\n"
                      "height 8 8 8 8 5\n",
                      file, error))
        << error;
    GAMEOBJECTMANAGER().Reset();
    CAMERASYSTEM().SetMaster(0);
    // The world is shut down too, so the heights checked below are those of the loaded file and
    // not the ones the build left in memory.
    WORLD().Shutdown();
    ASSERT_TRUE(Load(file));
    World& world = WORLD();
    ASSERT_EQ(world.GetNumCellsPerSide(), 9);
    struct Cell
    {
        int32_t x, y;
        float height;
    };
    // The first hill adds 80 x (1 + cos(pi d / 4)) / 2. At its centre that is 80, giving 90; at
    // (6, 4), d = 2 gives half, 40, so 50; at (4, 8), d = 4 is not below the radius, so the ground
    // stays at 10. The hollow lowers (0, 0) from 30 by the full 20 to 10, and (1, 0) by half of it
    // to 20. At (3, 3), d is the square root of 2, which gives about 67.8.
    for (const Cell& c : {Cell{4, 4, 90.0f}, Cell{6, 4, 50.0f}, Cell{4, 8, 10.0f},
                          Cell{7, 7, 10.0f}, Cell{1, 0, 20.0f}, Cell{0, 0, 10.0f},
                          Cell{3, 3, 10.0f + 40.0f * (1.0f + std::cos(3.14159265f * std::sqrt(2.0f) / 4.0f))},
                          Cell{8, 8, 5.0f}})
        EXPECT_NEAR(world.GetGroundHeight(c.x + c.y * 9), c.height, 0.01f) << c.x << "," << c.y;
}

TEST_F(LevelBuild, WaterIsSavedAndLoadsBackAtItsLevel)
{
    // A hollow of two depths on a 9 x 9 map whose ground lies at 10; the second water line
    // lowers the level on the hollow's east column, and its west rim (ground 10) stays dry.
    const std::string file = Output("pond.krv");
    std::string error;
    ASSERT_TRUE(Build("map 2 5 100\n"
                      "height 3 3 6 6 -40\nheight 4 4 5 5 -90\n"
                      "water 2 3 6 6 -5\nwater 6 3 6 6 -25\n",
                      file, error))
        << error;
    GAMEOBJECTMANAGER().Reset();
    CAMERASYSTEM().SetMaster(0);
    WORLD().Shutdown();
    ASSERT_TRUE(Load(file));

    World& world = WORLD();
    ASSERT_EQ(world.GetNumCellsPerSide(), 9);
    struct Cell
    {
        int32_t x, y;
        float depth;
    };
    // Depth is the water level minus the ground. At (3, 3) that is -5 - (-40) = 35, at (4, 4) it
    // is -5 - (-90) = 85, and at (6, 4) the second line's level gives -25 - (-40) = 15. Cell (2,
    // 4) is in the water range but its ground at 10 is above the level; the last three cells are
    // outside the range.
    for (const Cell& c :
         {Cell{3, 3, 35.0f}, Cell{4, 4, 85.0f}, Cell{5, 5, 85.0f}, Cell{6, 4, 15.0f},
          Cell{2, 4, 0.0f}, Cell{7, 4, 0.0f}, Cell{4, 2, 0.0f}, Cell{4, 7, 0.0f}})
    {
        const int32_t index = c.x + c.y * 9;
        EXPECT_NEAR(world.GetWaterDepth(index), c.depth, 0.01f) << c.x << "," << c.y;
        // A cell counts as dry exactly when no water is expected in it, so the dry flag has to
        // agree with the depth after loading.
        EXPECT_EQ(world.IsCellDry(index), c.depth == 0.0f) << c.x << "," << c.y;
    }
    // Ground plus depth, -90 + 85, gives back the level of the source line.
    EXPECT_NEAR(world.GetWaterSurfaceHeight(4 + 4 * 9), -5.0f, 0.01f);
    // With cells 100 apart, 450 falls at or between columns and rows 4 and 5. Those four cells are
    // all 85 deep, so the result does not depend on how the position is assigned to a cell.
    EXPECT_NEAR(world.GetWaterDepthAt(450.0f, 450.0f, -90.0f), 85.0f, 0.01f);
}

// These texts are all valid statements; they fail because the content does not fit the game's
// data. Such mistakes can only be found while building, when definitions, surfaces and objective
// kinds are known.
TEST_F(LevelBuild, BadContentIsRefusedAndWritesNoFile)
{
    struct Case
    {
        const char* text;
        const char* file;
        const char* error;
    };
    // Messages for objects and objectives carry a line number, while those for the camera,
    // surfaces and water do not. In the water row the level equals the ground at -20, which leaves
    // no depth at all and so counts as dry everywhere.
    const Case cases[] = {
        {"map 1 5 100\nobject animal nosuchgoat", "a.krv", "line 2: no item animal\\nosuchgoat"},
        {"map 1 5 100\nobject animal menugoat nosuchkey=1", "b.krv",
         "line 2: the object has no variable nosuchkey that a level keeps"},
        {"map 1 5 100\nobject animal menugoat translation=1,2", "c.krv",
         "line 2: bad value for translation (vec3float)"},
        {"map 1 5 100\nobject lamp lantern dimmer=0.5", "d.krv",
         "line 2: dimmer comes from the object's definition, not from the level"},
        {"map 1 5 100\nobject lamp lantern stop=2", "e.krv", "line 2: bad value for stop (bool)"},
        {"map 1 5 100\ncamera zoom=2", "f.krv",
         "camera: zoom comes from the object's definition, not from the level"},
        {"map 1 5 100\nsurface 0 0 1 1 lava", "g.krv", "unknown surface lava"},
        {"map 1 5 100\nheight 1 1 3 3 -20\nwater 1 1 3 3 -20", "i.krv",
         "the water lies below the ground of every cell it is given"},
        {"map 1 5 100", "h.sav", "the output file must end in .krv"},
        {"map 1 5 100\nsetting\nobjective Cash value=1\nobjective Bananas value=1", "j.krv",
         "line 4: unknown objective kind: Bananas"},
    };
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_FALSE(Build(c.text, Output(c.file), error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // Each row has its own file name, so a file wrongly written by one row cannot be mistaken
        // for another's.
        EXPECT_FALSE(fs::exists(Output(c.file))) << c.text;
        // A refused build must also take back the objects it had already made, such as the goat
        // whose variable turned out to be wrong.
        EXPECT_EQ(GAMEOBJECTMANAGER().GetObjectCount(), 0u) << c.text;
    }
}

// Before the tests that load a stage's money and weather into the game: the committed levels
// were written by fresh processes.
TEST_F(LevelBuild, TheCommittedLevelsAreWhatTheirSourcesMake)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an
    // empty string instead of an error, which callers have to allow for.
    auto bytes = [](const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        // The extra parentheses around the first iterator keep the compiler from reading such a
        // line as a function declaration.
        return std::string((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    };
    fs::create_directories(Output("fresh"));
    // The levels without objective stages first: a level built after one whose stage sets the
    // money keeps that money here (the tool itself runs once per level).
    for (const std::string level : {"mainmenu", "meadow", "zoo", "openingday"})
    {
        // Adds the level's name to any failure inside the loop, since the same checks run for all
        // four levels.
        SCOPED_TRACE(level);
        const std::string text =
            bytes(std::string(TAMBER_SOURCE_DIR) + "/tools/levelbuild/" + level + ".txt");
        std::string error;
        ASSERT_TRUE(Build(text, Output(("fresh/" + level + ".krv").c_str()), error)) << error;
        const std::string made = bytes(Output(("fresh/" + level + ".krv").c_str()));
        // Two unreadable files would both read as empty and compare equal, so the made file is
        // checked first. The comparison after it uses EXPECT_TRUE so that a mismatch does not
        // print two binary files.
        EXPECT_FALSE(made.empty());
        // tools/make-levels writes it again when this fails.
        EXPECT_TRUE(made == bytes(kData + "/level/" + level + ".krv"));
    }
}

TEST_F(LevelBuild, LinksAndObjectiveStagesLoadBack)
{
    const std::string file = Output("stages.krv");
    std::string error;
    // The source has two doors of the same item, but only the first has a label and a link. The
    // second is there to show that links follow labels and not item names.
    ASSERT_TRUE(Build("map 1 5 100\n"
                      "object service entrance @home translation=100,100,0\n"
                      "object door door @door translation=200,100,0\n"
                      "object door door translation=300,100,0\n"
                      "link @door @home\n"
                      "setting message=1 usemoney=1 startmoney=50000\n"
                      "objective Visitors value=20\n"
                      "objective Animals folder=animal object=zebra value=6 visible=0\n"
                      "setting tutorial=1\n"
                      "objective Cash value=60000\n",
                      file, error))
        << error;
    GAMEOBJECTMANAGER().Reset();
    CAMERASYSTEM().SetMaster(0);
    // What the build left behind is not what the load reads back.
    GAMEOBJECTIVES().Reset(true);
    ASSERT_TRUE(Load(file));

    const auto homes = ObjectsNamed("entrance");
    const auto doors = ObjectsNamed("door");
    ASSERT_EQ(homes.size(), 1u);
    ASSERT_EQ(doors.size(), 2u);
    // Both doors have the same name, so they are told apart by id: the labelled one comes first in
    // the source and is expected to have the lower id after loading too.
    const auto& door = doors[0]->GetId() < doors[1]->GetId() ? doors[0] : doors[1];
    const auto& loose = doors[0]->GetId() < doors[1]->GetId() ? doors[1] : doors[0];
    // Linked both ways, the unlabelled door not at all.
    EXPECT_EQ(LinkedObjects::Size(homes[0]), 1);
    EXPECT_EQ(LinkedObjects::GetAt(homes[0], 0), door->GetId());
    EXPECT_EQ(LinkedObjects::Size(door), 1);
    EXPECT_EQ(LinkedObjects::GetAt(door, 0), homes[0]->GetId());
    EXPECT_EQ(LinkedObjects::Size(loose), 0);

    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    ASSERT_EQ(objectives.GetSettingCount(), 2);
    // Loading starts the level in its first stage, whatever the number of stages.
    EXPECT_EQ(objectives.GetSettingNr(), 0);
    const ObjectiveSetting& first = objectives.GetSetting(0);
    EXPECT_TRUE(first.message);
    EXPECT_FALSE(first.tutorial);
    EXPECT_TRUE(first.weather.usemoney);
    EXPECT_EQ(first.weather.startmoney, 50000);
    ASSERT_EQ(first.objectives.size(), 2u);
    EXPECT_EQ(first.objectives[0].objectiv, u"Visitors");
    EXPECT_EQ(first.objectives[0].value, 20u);
    EXPECT_EQ(first.objectives[1].objectiv, u"Animals");
    EXPECT_EQ(first.objectives[1].folder, u"animal");
    EXPECT_EQ(first.objectives[1].object, u"zebra");
    EXPECT_EQ(first.objectives[1].value, 6u);
    // visible=0 changes only the visible flag; enabled keeps its default, and an objective in a
    // new level has not been reached.
    EXPECT_TRUE(first.objectives[1].objectiveenabled);
    EXPECT_FALSE(first.objectives[1].objectivevisible);
    EXPECT_FALSE(first.objectives[1].reached);
    // The second stage starts as a new stage, not as a copy of the first: its own objective
    // only, the first's flags not taken over.
    const ObjectiveSetting& second = objectives.GetSetting(1);
    EXPECT_FALSE(second.message);
    EXPECT_TRUE(second.tutorial);
    EXPECT_FALSE(second.weather.usemoney);
    ASSERT_EQ(second.objectives.size(), 1u);
    EXPECT_EQ(second.objectives[0].objectiv, u"Cash");
    EXPECT_EQ(second.objectives[0].value, 60000u);
    // The fixture's TearDown does not touch the objectives, so this test clears the stages it
    // loaded before others run.
    objectives.Reset(false);
}
} // namespace

TEST_F(LevelBuild, OfferedItemsAreOpenInEveryStage)
{
    const std::string file = Output("offers.krv");
    std::string error;
    // The item is checked against the build menu's catalogue, not against the objects'
    // definitions. This refused build uses the same file name as the good one below, so the check
    // that no file exists has to come in between.
    EXPECT_FALSE(Build("map 1 5 100\nsetting\noffer animal lion\n", file, error));
    EXPECT_EQ(error, "line 3: the build menu has no item animal lion");
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(Build("map 1 5 100\n"
                      "offer animal zebra\n"
                      "offer decoration bench researchable=1\n"
                      "setting\nsetting\n",
                      file, error))
        << error;
    // What the tool held for the level is gone once it is written.
    EXPECT_TRUE(FRONTEND().GetBuildOptions().items.empty());

    // Only the build options are read here, straight from the file's sections, without loading the
    // whole level. The file has to be opened and its sections started before Load can find its
    // data.
    LoadSaveImpl& save = XMLDOCUMENT();
    ASSERT_TRUE(save.OpenFile(NarrowToWide(file)));
    save.StartSections(true);
    BuildOptions options;
    // The results are dropped: the calls are there for their effect on options before Load runs.
    // The rose is included as the item that the level does not offer.
    options.Get(u"animal", u"zebra");
    options.Get(u"decoration", u"bench");
    options.Get(u"plant", u"rose");
    // The source has two setting lines, and the same number of stages is passed here so that the
    // options are read with one bit per stage.
    EXPECT_TRUE(options.Load(LoadSaveImpl::kVersion, 2));
    save.ClearFileBuffer();
    // Each inner pair holds one bit per stage, and both stages are alike because an offer applies
    // to the whole level. The zebra has the first two pairs on and the third off; the bench, given
    // with researchable=1, has the second off and the third on instead.
    EXPECT_EQ(options.Get(u"animal", u"zebra"),
              (BuildItemOptions{{true, true}, {true, true}, {false, false}}));
    EXPECT_EQ(options.Get(u"decoration", u"bench"),
              (BuildItemOptions{{true, true}, {false, false}, {true, true}}));
    // An item the level does not offer is not in it: its options are left as they were.
    EXPECT_EQ(options.Get(u"plant", u"rose"), BuildItemOptions{});
    // The source names no build mode, yet every mode must be open in both stages.
    for (const BuildBits& mode : options.modes)
        EXPECT_EQ(mode, (BuildBits{true, true}));
}
