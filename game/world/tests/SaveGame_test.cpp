// The save game: round trips through ".sav" files (compressed and plain), the file's layout,
// the order of the systems, version migrations, level files, damaged files and the timed save.
#include "game/world/tests/WorldTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimalAgeController.h"
#include "game/construction/TerraformSystemImpl.h"
#include "game/data/Conversions.h"
#include "game/economy/StatisticImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/CursorSystemImpl.h"
#include "game/hud/GUILoadBar.h"
#include "game/hud/GUIMainImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/IntersectLineSurface.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/ParameterKeys.h"
#include "game/world/SymbolTable.h"
#include "game/world/WaterSimulation.h"

#include "platform/pathengine/PartitionedSquare.h"
#include "platform/pathengine/PathEngine.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

namespace
{
using worldtest::WorkFolder;
using worldtest::WorldFixture;

// The work folder in the UTF-16 form that Save, Load and SetTimedSave take. FileBytes and the
// std::filesystem calls below use the narrow WorkFolder() instead, so both spellings have to name
// the same folder.
std::u16string Folder()
{
    return NarrowToWide(WorkFolder());
}

// Reads in binary mode so that packed bytes and line ends come back unchanged. A file that cannot
// be opened gives an empty string and no error, so a caller that compares two reads has to check
// first that the text is not empty.
std::string FileBytes(const std::string& name)
{
    std::ifstream in(WorkFolder() + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A value as text, floats with the six digits the file keeps.
std::string Text(float v) { return conversion::FormatDouble(v); }
std::string Text(double v) { return conversion::FormatDouble(v); }
std::string Text(const std::string& v) { return v; }
std::string Text(const std::u16string& v) { return WideToNarrow(v); }
std::string Text(const NiPoint3& v) { return Text(v.x) + "," + Text(v.y) + "," + Text(v.z); }
// All three members go into the text, so a position that comes back with the right coordinates and
// a wrong cell still differs: cPosition{10, 20, 3} gives "10,20,3".
std::string Text(const cPosition& v)
{
    return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.cell);
}
// Row by row with a separator after each value, so a transposed matrix gives another text unless
// it is symmetric.
std::string Text(const NiMatrix3& v)
{
    std::string s;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            s += Text(v.m[r][c]) + ";";
    return s;
}
// Takes the integers, bool and the enums such as AnimCode and NeedCode. The plain float and double
// overloads win over this template, so fractions are not cut off here. The cast makes character
// types print as numbers and gives std::to_string a type it accepts for an enum.
template <class T>
    requires std::is_arithmetic_v<T> || std::is_enum_v<T>
std::string Text(T v)
{
    return std::to_string(static_cast<int64_t>(v));
}
// The cast to T matters for std::vector<bool>, whose elements may be read through a proxy object
// that would fit none of the overloads above. The list {4, 5, 6} becomes "[4 5 6 ]", and an empty
// list "[]", so lists of different length never look alike.
template <class T>
std::string Text(const std::vector<T>& values)
{
    std::string s = "[";
    for (const auto& v : values)
        s += Text(static_cast<T>(v)) + " ";
    return s + "]";
}

// One kind's variables as name and value text. Keying by the symbol's name instead of its id makes
// a failed comparison readable, and the sorted map takes the order of the object's own table out
// of the comparison.
template <VariableKind K>
std::map<std::string, std::string> TableText(const GameObject& object)
{
    std::map<std::string, std::string> text;
    for (const auto& [id, value] : object.GetTable<K>())
        text[SYMBOLTABLE().GetName(id)] = Text(value);
    return text;
}

// Compares whole maps, so a variable that exists on just one side fails as well as one with
// another value. The message names the kind and the object, since one call of
// ExpectSameSavedVariables runs through many kinds.
template <VariableKind K>
void ExpectSameTable(const GameObject& a, const GameObject& b)
{
    EXPECT_EQ(TableText<K>(a), TableText<K>(b)) << GetVariableKindName(K) << " of " << a.GetName();
}

// The fold runs ExpectSameTable once for each kind in the list. Those checks are EXPECTs, so a
// difference in one kind does not hide differences in the kinds after it.
template <VariableKind... Ks>
void ExpectSameVariables(const GameObject& a, const GameObject& b)
{
    (ExpectSameTable<Ks>(a, b), ...);
}

// The kinds a round trip is checked for. A kind left out of this list is not compared at all and
// its loss would go unnoticed, so a new saved kind has to be added here, along with a Text
// overload for its value type.
void ExpectSameSavedVariables(const GameObject& a, const GameObject& b)
{
    using K = VariableKind;
    ExpectSameVariables<K::Long, K::Short, K::Char, K::ULong, K::UShort, K::UChar, K::Float,
                        K::Double, K::String, K::WString, K::Bool, K::Int64, K::Position, K::Vec3,
                        K::Int, K::AnimCode, K::NeedCode, K::MorphState, K::Matrix3,
                        K::LongVector, K::ShortVector, K::CharVector, K::ULongVector,
                        K::UShortVector, K::UCharVector, K::FloatVector, K::DoubleVector,
                        K::StringList, K::WStringVector, K::BoolVector, K::CellList,
                        K::AnimCodeVector, K::NeedList>(a, b);
}

// The game's systems are process-wide singletons, so what one test sets is still there for the
// next. SetUp and TearDown put back the settings these tests change, BuildGame makes a game worth
// saving, and FreshState wipes it between a save and the load that has to bring it back.
class SaveGameTest : public WorldFixture
{
protected:
    // The base fixture goes first, and the save-game settings are put back on top of it. Several
    // tests turn compression off, set a level name or raise the name counters, and the message
    // boxes are cleared last so that a test counts just its own.
    void SetUp() override
    {
        WorldFixture::SetUp();
        LoadSaveImpl& saveGame = XMLDOCUMENT();
        saveGame.SetCompression(true);
        saveGame.SetLevelName(u"");
        GameObject::ClearObjectNameCounters();
        worldtest::ClearBoxes();
    }
    // The timed save hangs on a timer handler in the event system and would outlive the test, so
    // it is stopped here even if the test returned early at a failed ASSERT. The base teardown
    // runs last, the reverse of SetUp.
    void TearDown() override
    {
        XMLDOCUMENT().StopTimedSave();
        GUIMAIN().SetGameGUIActive(false);
        WorldFixture::TearDown();
    }

    // With id 0 the manager picks the id itself, and the tests read it back with GetId(). Objects
    // made one after another get rising ids, which the round trip relies on to find the camera.
    std::shared_ptr<GameObject> Create(const char* name, const char* folder, uint32_t id = 0)
    {
        return GAMEOBJECTMANAGER().CreateObject(name, folder, true, id);
    }

    // A running game: a bigger map with shaped ground, surfaces, flags and water, objects
    // with run-time variables, name counters and a high max id.
    void BuildGame()
    {
        // Nearly every value set below differs from what a new world or object has, because a load
        // that skipped an entry would otherwise pass unnoticed.
        World& world = WORLD();
        // Two tiles of 9 cells share their border cells, so a side has 2 * (9 - 1) + 1 = 17 cells,
        // and 16 steps of 100 make the size of 1600.
        ASSERT_TRUE(world.Initialize(2, 9, 100.0f)); // N = 17, S = 1600
        // The height depends on the column and the row in different ways, so swapped axes show up:
        // column 1 of row 0 is 5 high, column 0 of row 1 is 10.
        ShapeGround([](int32_t column, int32_t row) { return 5.0f * column + 10.0f * (row % 3); });
        // The cells are edited in place through this reference, which bypasses the world, hence
        // the NotifyAllCellsChanged call once the edits are done. Neighbouring cells get different
        // fields, so a value that lands in the wrong field or one cell off is caught.
        std::vector<GroundCell>& cells = world.m_GroundGrid.GetCells();
        cells[20].surface = 3;
        cells[21].flags |= GROUNDCELL_EXTERIOR;
        cells[21].layer[3] = 1.0f;
        cells[22].irrigation = 0.5f;
        cells[23].decay = 0.25f;
        cells[24].layer[0] = 0.75f;
        world.NotifyAllCellsChanged(0);
        world.GetWaterSimulation()->AddWater(100, 2.0f);
        world.GetWaterSimulation()->Advance(1.6f); // three steps, one copy after the first
        world.GetWaterSimulation()->AddWater(150, 0.5f); // still pending when saved

        // The built-in variables a new object has again (run-time additions are not restored).
        const auto lion = Create("lion", "animals");
        // Placed as the build tools place an animal: its appearance follows its life stage, as
        // a load brings it again.
        AnimalAgeController::UpdateMorphState(lion);
        *lion->FindVec3Variable(TRANSLATION) = NiPoint3(250.0f, 500.0f, 12.5f);
        *lion->FindFloatVariableByName("climbheight") = 2.5f;
        *lion->FindStringVariableByName("cast") = "spotted";
        *lion->FindULongVariableByName("parentid") = 42;
        *lion->FindULongVectorVariableByName("linkedobjects") = {4, 5, 6};
        *lion->FindPositionVariableByName("position") = cPosition{10, 20, 3};
        *lion->FindAnimCodeVariableByName("animation") = static_cast<AnimCode>(111);
        *lion->FindBoolVariableByName("stop") = true;
        *lion->FindCellListVariableByName("newcelllist") = {7, 8};
        lion->FindNeedListVariableByName("needlist")->push_back(static_cast<NeedCode>(3));
        const auto camera = Create("camera", "special");
        // The camera system refers to its master by object id, so this reference survives a load
        // only if the objects come back under their saved ids.
        CAMERASYSTEM().SetMaster(camera->GetId());
        const auto spring = Create("spring", "special");
        *spring->FindVec3Variable(TRANSLATION) = NiPoint3(800.0f, 800.0f, 0.0f);
        // The open spring's effect runs, as after its placement: a load starts the effects of
        // open objects, so a stopped one (TIME below 0) would not come back the same.
        *spring->FindFloatVariable(TIME) = 0.0f;
        // An obstacle, the one kind of these objects that the cell partition files.
        const auto rock = Create("rock", "special");
        *rock->FindVec3Variable(TRANSLATION) = NiPoint3(300.0f, 300.0f, 0.0f);
        // The fifth object is in the running game but must stay out of the file: SavedObjects
        // skips it, and the tests expect four objects after a load and a "size" of 4 in the file.
        const auto hidden = Create("lion", "animals");
        hidden->AddBoolVariable("nosave", true);
        // Two lions are made here and one of them is saved, so a counter of 3 after a load can
        // come only from the stored counters and not from counting the lions again.
        GameObject::GetObjectNameCounters()["lion"] = 3;
        // Set by hand and not reached by creating objects, so the loaded max id has to be read
        // from the file instead of being derived from the highest loaded id.
        GameObjectManager::SetMaxId(500);
        EVENTSYSTEM().SetTimerCount(4321);
        AISYSTEM().SetTickCount(77);
    }

    // The objects a save is expected to write, by id. The shared pointers keep them alive after
    // DestroyAllObjects, so their variables can still be compared with the loaded ones. The map is
    // sorted by id, so its first entry after BuildGame is the lion, the object made first.
    std::map<uint32_t, std::shared_ptr<GameObject>> SavedObjects() const
    {
        std::map<uint32_t, std::shared_ptr<GameObject>> objects;
        for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
            if (!object->GetBoolVariable(NOSAVE))
                objects[id] = object;
        return objects;
    }

    // Forgets the running game as a new process would have it.
    void FreshState()
    {
        // Each value cleared here is one the round trip expects back from the file. Without the
        // reset those checks would pass on what was left in memory.
        GAMEOBJECTMANAGER().DestroyAllObjects();
        GameObject::ClearObjectNameCounters();
        GameObjectManager::SetMaxId(0);
        EVENTSYSTEM().SetTimerCount(0);
        CAMERASYSTEM().SetMaster(0);
        XMLDOCUMENT().SetLevelName(u"");
        // A side of 9 cells with a size of 200 instead of 17 cells with a size of 100, so the load
        // has to rebuild the geometry from the file and cannot just fill the grid that is there.
        ASSERT_TRUE(WORLD().Initialize(1, 9, 200.0f));
    }
};

// The parameter is the compression switch: true writes the packed form, false the plain text.
class SaveGameRoundTrip : public SaveGameTest, public ::testing::WithParamInterface<bool>
{
};

// Runs in four stages: build a game and copy what will be compared, save it, wipe the running
// game, then load and compare. The copies have to be taken before FreshState, which replaces the
// world's grid and destroys the objects.
TEST_P(SaveGameRoundTrip, LoadsWhatWasSaved)
{
    BuildGame();
    World& world = WORLD();
    const auto objects = SavedObjects();
    ASSERT_EQ(objects.size(), 4u);
    // Copies, not references: the world's own vectors are rebuilt by FreshState and again by the
    // load.
    const std::vector<float> heights = world.m_GroundGrid.GetHeights();
    const std::vector<GroundCell> cells = world.m_GroundGrid.GetCells();
    std::vector<float> water;
    world.GetWaterSimulation()->GetSavedVolumes(water);
    // Cell 150 got 0.5 after the last water step, so the volume seen here shows that
    // GetSavedVolumes counts additions that are still pending. Without this check the comparison
    // after the load could pass with that water missing on both sides.
    ASSERT_GT(water[150], 0.4f);

    XMLDOCUMENT().SetCompression(GetParam());
    XMLDOCUMENT().SetLevelName(u"meadow.krv");
    ASSERT_TRUE(XMLDOCUMENT().Save(u"game.sav", Folder()));
    const std::string bytes = FileBytes("game.sav");
    // A compressed save starts with the four characters "COMP"; a plain one must not, or the
    // reader would take it for packed data.
    EXPECT_EQ(bytes.compare(0, 4, "COMP") == 0, GetParam());
    // The document is a member of the singleton, so a save has to empty it again or the next save
    // or load would start with these entries.
    EXPECT_TRUE(XMLDOCUMENT().GetDocument().GetRoot().IsEmpty());

    FreshState();
    ASSERT_TRUE(XMLDOCUMENT().Load(u"game.sav", Folder()));

    EXPECT_EQ(world.GetNumCellsPerSide(), 17);
    EXPECT_FLOAT_EQ(world.GetCellSize(), 100.0f);
    ASSERT_EQ(world.m_GroundGrid.GetHeights().size(), heights.size());
    for (size_t i = 0; i < heights.size(); ++i)
    {
        // Compared as text because the file keeps six digits, so the last bits of a float may
        // change on the way. The same holds for the water volumes further down.
        EXPECT_EQ(Text(world.m_GroundGrid.GetHeights()[i]), Text(heights[i])) << i;
        const GroundCell& a = cells[i];
        const GroundCell& b = world.m_GroundGrid.GetCells()[i];
        EXPECT_EQ(b.surface, a.surface) << i;
        EXPECT_EQ(b.shownSurface, a.shownSurface) << i;
        // A load sets GROUNDCELL_UNLOCKED in every cell on top of the saved flags, so the expected
        // value adds it instead of comparing the flags as they were.
        EXPECT_EQ(b.flags, a.flags | GROUNDCELL_UNLOCKED) << i;
        // Exact comparison works for this and the next fields because BuildGame gives them values
        // such as 0.75, 1, 0.5 and 0.25, which fit both a float and six decimal digits without
        // rounding.
        EXPECT_EQ(b.layer[0], a.layer[0]);
        EXPECT_EQ(b.layer[3], a.layer[3]);
        EXPECT_EQ(b.irrigation, a.irrigation);
        EXPECT_EQ(b.decay, a.decay);
    }
    std::vector<float> loadedWater;
    world.GetWaterSimulation()->GetSavedVolumes(loadedWater);
    ASSERT_EQ(loadedWater.size(), water.size());
    for (size_t i = 0; i < water.size(); ++i)
        EXPECT_EQ(Text(loadedWater[i]), Text(water[i])) << i;

    EXPECT_EQ(GAMEOBJECTMANAGER().GetObjectCount(), 4u);
    for (const auto& [id, before] : objects)
    {
        std::shared_ptr<GameObject> after;
        // Looked up by the saved id, so an object that comes back under a new id fails here. It is
        // an ASSERT because the comparisons below use the pointer.
        ASSERT_TRUE(GAMEOBJECTMANAGER().GetObjectById(id, after)) << id;
        EXPECT_EQ(after->GetName(), before->GetName());
        EXPECT_EQ(after->GetFolder(), before->GetFolder());
        ExpectSameSavedVariables(*before, *after);
    }
    EXPECT_EQ(GameObject::GetObjectNameCounters().at("lion"), 3);
    EXPECT_EQ(GameObjectManager::GetMaxId(), 500u);
    EXPECT_EQ(EVENTSYSTEM().GetTimerCount(), 4321u);
    EXPECT_EQ(AISYSTEM().GetTickCount(), 77);
    // BuildGame makes the camera right after the lion, so its id is the lowest saved id plus one.
    EXPECT_EQ(CAMERASYSTEM().GetMaster(), objects.begin()->first + 1); // the camera
    EXPECT_EQ(XMLDOCUMENT().GetLevelFileName(), u"meadow.krv");
    EXPECT_EQ(XMLDOCUMENT().GetLevelName(), u"meadow");
    // The spring is a water source again; only actors and obstacles (the rock) are filed in the
    // cell partition, and without a collision system nothing has a collision agent.
    ASSERT_EQ(world.GetWaterSimulation()->GetSourceInboxSize(), 1u);
    for (const auto& [id, before] : objects)
    {
        EXPECT_EQ(CELLPARTITIONSYSTEM().HasObject(id), before->GetName() == "rock") << id;
        EXPECT_FALSE(COLLISIONSYSTEM().HasGameObject(id)) << id;
    }
    // From here on the checks are about what a finished load leaves behind: an empty document, no
    // open section, the loading bar gone, the normal cursor back and the terraform system out of
    // LE mode. DamagedFilesAreRefusedAndTheGameStaysAsItWas expects much the same after a refused
    // load.
    EXPECT_TRUE(XMLDOCUMENT().GetDocument().GetRoot().IsEmpty());
    EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
    EXPECT_FALSE(GUILOADBAR().IsShown());
    EXPECT_EQ(CURSORSYSTEM().GetCursor(), CursorSystemImpl::CURSOR_ARROW);
    EXPECT_FALSE(TERRAFORMSYSTEM().GetLEMode());
}

// The name generator makes the two cases readable in the test list and usable in a filter, as in
// Forms/SaveGameRoundTrip.LoadsWhatWasSaved/Compressed, where the default would be the numbers 0
// and 1.
INSTANTIATE_TEST_SUITE_P(Forms, SaveGameRoundTrip, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Compressed" : "Plain"; });

// Checks the entries in the file itself, which a round trip cannot do: a name changed in both the
// writer and the reader would still round trip but would no longer read existing saves.
TEST_F(SaveGameTest, FileLayout)
{
    BuildGame();
    const auto lion = SavedObjects().begin()->second;
    // Variables of several kinds that the lion's object file does not declare. They are here for
    // the form in which each kind is written: a plain value, a matrix, typed vectors and a list of
    // strings.
    lion->AddLongVariable("mood", -7);
    lion->AddMatrix3Variable("orientation", Matrix33::IDENTITY);
    lion->AddULongVectorVariable("friends", {4, 5, 6});
    lion->AddBoolVectorVariable("bits", {true, false, true});
    lion->AddStringListVariable("words", {"ab", "cd"});
    lion->AddNeedListVariable("needs", {static_cast<NeedCode>(3), static_cast<NeedCode>(7)});
    lion->AddFloatVariable("offergene", 1.0f);
    lion->AddULongVariable("amount", 6);
    XMLDOCUMENT().SetCompression(false);
    // The folder ends in a separator here, unlike in the other tests. BuildPath must not add a
    // second one, and the file is then opened under the path with a single one.
    ASSERT_TRUE(XMLDOCUMENT().Save(u"layout.sav", Folder() + u"\\"));
    LoadSaveImpl& d = XMLDOCUMENT();
    // OpenFile only fills the document and leaves the running game alone, so the entries can be
    // read one by one. Nothing empties the document afterwards, which is why the test ends with
    // ClearFileBuffer.
    ASSERT_TRUE(d.OpenFile(Folder() + u"\\layout.sav"));
    XmlDocument& doc = d.GetDocument();
    std::string game;
    int32_t version = 0, numCells = 0, size = 0;
    uint32_t geneAmount = 0;
    EXPECT_TRUE(doc.ReadValue("game", game));
    EXPECT_EQ(game, "krv2");
    EXPECT_TRUE(doc.ReadValue("version", version));
    EXPECT_EQ(version, 49);
    EXPECT_TRUE(doc.ReadValue("numcells", numCells));
    // 17 cells a side give 17 * 17 = 289, the same count the "sflgs" vector must have at the end
    // of the test.
    EXPECT_EQ(numCells, 289);
    // (The systems not built yet write empty elements, which the text form does not keep.)
    for (const char* name : {"ground", "water", "world", "objects", "weatheroptions", "extarea",
                             "marketingsystem"})
        EXPECT_TRUE(doc.FindChild(name)) << name;
    XmlNode* objects = doc.FindChild("objects");
    ASSERT_TRUE(objects);
    EXPECT_TRUE(doc.ReadValue("size", size, objects));
    EXPECT_EQ(size, 4); // the object with NOSAVE takes no index
    EXPECT_TRUE(doc.FindChild("0", objects) && doc.FindChild("3", objects));
    EXPECT_FALSE(doc.FindChild("4", objects));
    EXPECT_TRUE(doc.ReadValue("geneamount", geneAmount, objects));
    // The lion carries both "offergene" and an "amount" of 6, and the total stored for the objects
    // is expected to be that 6.
    EXPECT_EQ(geneAmount, 6u);
    EXPECT_TRUE(doc.FindChild("objectcounter", objects));

    // The lion's entries.
    XmlNode* saved = nullptr;
    // The order in which the objects are numbered is not part of the layout, so the lion is
    // searched by its name. Just one can match, since the second lion has "nosave" and gets no
    // element.
    for (const char* index : {"0", "1", "2", "3"})
    {
        XmlNode* object = doc.FindChild(index, objects);
        std::string name;
        if (doc.ReadValue("name", name, object) && name == "lion")
            saved = object;
    }
    ASSERT_TRUE(saved);
    int32_t mood = 0;
    // Run-time variables are written even though, as BuildGame notes, a load does not restore
    // them. Their presence in the file says nothing about their coming back.
    EXPECT_TRUE(doc.ReadValue("mood", mood, saved));
    EXPECT_EQ(mood, -7);
    float health = 0.0f;
    EXPECT_FALSE(doc.ReadValue("health", health, saved)); // declared: comes from the object file
    XmlNode* matrix = doc.FindChild("orientation", saved);
    ASSERT_TRUE(matrix);
    for (const char* name : {"0x0", "0x1", "0x2", "1x0", "1x1", "1x2", "2x0", "2x1", "2x2"})
    {
        float value = -1.0f;
        EXPECT_TRUE(doc.ReadValue(name, value, matrix)) << name;
        // The name is the row digit, an "x" and the column digit, so equal first and third
        // characters mean the diagonal: "1x1" must be 1 and "0x2" must be 0. The start value of -1
        // keeps an entry that was not read from passing as a 0.
        EXPECT_EQ(value, name[0] == name[2] ? 1.0f : 0.0f) << name;
    }
    XmlNode* friends = doc.FindChild("friends", saved);
    ASSERT_TRUE(friends);
    // A list is an element with its "size" and one typed vector "btag". The vector has to be asked
    // for with the element type it was written with, here uint32_t, and bool for "bits" below.
    EXPECT_TRUE(doc.ReadValue("size", size, friends));
    EXPECT_EQ(size, 3);
    ASSERT_TRUE(doc.FindVector("btag", friends));
    EXPECT_EQ(*doc.FindVector("btag", friends)->GetVector<uint32_t>(),
              (std::vector<uint32_t>{4, 5, 6}));
    XmlNode* bits = doc.FindChild("bits", saved);
    ASSERT_TRUE(bits && doc.FindVector("btag", bits));
    EXPECT_EQ(*doc.FindVector("btag", bits)->GetVector<bool>(), (std::vector<bool>{1, 0, 1}));
    XmlNode* words = doc.FindChild("words", saved);
    std::string word;
    ASSERT_TRUE(words);
    // A list of strings has no "btag": each string is a value of its own, named by its index, so
    // "1" is the second word.
    EXPECT_TRUE(doc.ReadValue("1", word, words));
    EXPECT_EQ(word, "cd");
    XmlNode* needs = doc.FindChild("needs", saved);
    ASSERT_TRUE(needs && doc.FindVector("btag", needs));
    // Need codes are stored under the element type XmlInt, a type of its own next to int32_t, so
    // the check is that the vector can be fetched as exactly that.
    EXPECT_TRUE(doc.FindVector("btag", needs)->GetVector<XmlInt>());
    XmlNode* ground = doc.FindChild("ground");
    ASSERT_TRUE(ground);
    for (const char* name : {"gh", "st", "sw", "ir", "sflgs", "dec"})
        EXPECT_TRUE(doc.FindVector(name, ground)) << name;
    EXPECT_EQ(doc.FindVector("sflgs", ground)->GetVector<uint32_t>()->size(), 289u);
    d.ClearFileBuffer();
}

// Wraps each system step's save and load in a function that notes the step's name and then calls
// the original, so real saving and loading still happen and the order can be compared afterwards.
TEST_F(SaveGameTest, SystemsSaveAndLoadInTheirOrder)
{
    std::vector<std::string> saves, loads;
    std::vector<LoadSaveImpl::SystemStep>& steps = XMLDOCUMENT().SystemSteps();
    // A copy, since the steps are changed in place. The wrappers hold references to the local name
    // lists, so the originals are put back as soon as the save and the load are done.
    const std::vector<LoadSaveImpl::SystemStep> original = steps;
    for (LoadSaveImpl::SystemStep& step : steps)
    {
        const std::string name = WideToNarrow(step.logText);
        // The init-capture copies the old function before the assignment replaces it; a wrapper
        // that looked it up in the step at call time would call itself without end. Returning the
        // old result lets a failing system still fail the save. The version passed to each step is
        // the current one, 49.
        step.save = [&saves, name, save = step.save](int32_t v) {
            saves.push_back(name);
            EXPECT_EQ(v, 49);
            return save(v);
        };
        step.load = [&loads, name, load = step.load](int32_t v) {
            loads.push_back(name);
            return load(v);
        };
    }
    ASSERT_TRUE(XMLDOCUMENT().Save(u"order.sav", Folder()));
    ASSERT_TRUE(XMLDOCUMENT().Load(u"order.sav", Folder()));
    steps = original;
    // One list serves both directions, since a step has a single log text; that is why the names
    // noted during the save start with "Load:" too.
    const std::vector<std::string> expected = {
        "Load: AIWEATHERSYSTEM().Load", "Load: ECOSIM().Load",        "Load: EXTERIORAREA().Load",
        "Load: GAMEOBJECTIVES().Load",  "Load: FRONTEND().Load",      "Load: STATISTIC().Load",
        "Load: MESSAGESYSTEM().Load",   "Load: AUDIOSYSTEM().Load",   "Load: AIMARKETINGSYSTEM().Load",
        "Load: LEVELEDITOR().Load"};
    EXPECT_EQ(saves, expected);
    EXPECT_EQ(loads, expected);
    // The console log names each step in that order, and the loading bar counts fifteen.
    const std::string log = worldtest::LogText("console.log");
    // The log can hold earlier loads, so the search starts at the last StartLoading. Each
    // following search starts where the one before ended, which checks the order as well as the
    // presence; once one text is missing, the searches after it fail too.
    size_t at = log.rfind("Load: StartLoading");
    ASSERT_NE(at, std::string::npos);
    for (const char* text : {"Load: WORLD().Load", "Load: GameObjects loading",
                             "Load: AIWEATHERSYSTEM().Load", "Load: LEVELEDITOR().Load",
                             "Load: m_XML.ClearFileBuffer", "Load: finish"})
    {
        at = log.find(text, at);
        EXPECT_NE(at, std::string::npos) << text;
    }
    EXPECT_FLOAT_EQ(GUILOADBAR().GetProgress(), 15.0f);
}

// Crafted files ------------------------------------------------------------------------------

struct CraftedObject
{
    // The element's name inside "objects", normally the object's index as text. It is free text so
    // that tests can leave gaps or write forms such as "01".
    std::string element;
    // Without a value, Write gives the object an id counted from 100.
    std::optional<uint32_t> id;
    // An emptied name or folder leaves the entry out of the file altogether, which is not the same
    // as an empty text.
    std::optional<std::string> name = "lion";
    std::optional<std::string> folder = "animals";
    // Adds further entries to the object's element after the id, name and folder, for instance the
    // lists made by List.
    std::function<void(XmlDocument&, XmlNode*)> extra;
};

// Describes a save file by hand, for contents the game's own writer would not produce: old
// versions and damaged entries. The defaults give a valid file of the current version with no
// objects, on one tile of 9 cells a side (9 * 9 = 81 cells), so a test changes just what it is
// about. An empty optional leaves its entry out.
struct Crafted
{
    std::optional<std::string> game = "krv2";
    // Writes "game" as a number instead of a text and takes precedence over the field above.
    bool gameAsLong = false;
    // Also picks the forms that Write uses for the level name and the ground. If it is empty the
    // entry is missing, but the rest is written in the forms of version 49.
    std::optional<int32_t> version = 49;
    bool levelName = true;
    bool ground = true;
    std::optional<int32_t> numTiles = 1;
    int32_t cellsPerTileSide = 9;
    float cellSize = 200.0f;
    std::optional<int32_t> numCells = 81;
    bool water = true;
    // The water's cells along one side, a count separate from the ground's: 9 stands for the same
    // 81 cells, and the version 0 file below uses 2 for four cells.
    std::optional<int32_t> numEwCells = 9;
    std::vector<float> fq;
    bool objects = true;
    // The announced number of objects. Left empty it is the length of the list; set, it can
    // contradict the elements that are really there.
    std::optional<int32_t> size;
    std::vector<CraftedObject> objectList;
    std::function<void(XmlDocument&)> extra;

    // The version decides the forms: a wide level name from 42, a narrow one from 19 to 41 and
    // none before; the ground as cells per side and world size up to version 3, as tiles from 4.
    // ASSERT_TRUE returns from the function it stands in, so this must stay a void function, and a
    // failed write does not by itself stop the calling test.
    void Write(const std::string& file) const
    {
        XmlDocument doc;
        const int32_t v = version.value_or(49);
        // A type clash on purpose: the entry is there under the right name but cannot be read as a
        // text.
        if (gameAsLong)
            doc.AddValue("game", int32_t(2));
        else if (game)
            doc.AddValue("game", *game);
        if (version)
            doc.AddValue("version", *version);
        if (levelName && v >= 42)
            doc.AddValue("levelname", std::u16string(u"crafted.krv"));
        else if (levelName && v >= 19)
            doc.AddValue("levelname", std::string("crafted.krv"));
        if (ground)
        {
            XmlNode* g = doc.AddChild("ground");
            // In this old form the tile fields of the struct are not used, so a test for version 3
            // or below always gets 9 cells a side and a size of 1600.
            if (v <= 3)
            {
                doc.AddValue("numcellsperside", int32_t(9), g);
                doc.AddValue("absworldsize", 1600.0f, g);
            }
            else
            {
                if (numTiles)
                    doc.AddValue("numtiles", *numTiles, g);
                doc.AddValue("numcellspertileside", cellsPerTileSide, g);
                doc.AddValue("cellsize", cellSize, g);
            }
            if (numCells)
                doc.AddValue("numcells", *numCells, g);
        }
        if (water)
        {
            XmlNode* w = doc.AddChild("water");
            if (numEwCells)
                doc.AddValue("numewcells", *numEwCells, w);
            if (!fq.empty())
                *doc.AddVector<float>("fq", w)->GetVector<float>() = fq;
        }
        if (objects)
        {
            XmlNode* o = doc.AddChild("objects");
            doc.AddValue("size", size.value_or(static_cast<int32_t>(objectList.size())), o);
            uint32_t nextId = 100;
            for (const CraftedObject& object : objectList)
            {
                XmlNode* e = doc.AddChild(object.element, o);
                // The argument of value_or is evaluated even when the object has its own id, so
                // the counter moves on for every object: ids of none, 7 and none are written as
                // 100, 7 and 102.
                doc.AddValue("id", object.id.value_or(nextId++), e);
                if (object.name)
                    doc.AddValue("name", *object.name, e);
                if (object.folder)
                    doc.AddValue("folder", *object.folder, e);
                if (object.extra)
                    object.extra(doc, e);
            }
        }
        // Runs once the tree is complete, so it can find "ground" and "water" and add to them.
        if (extra)
            extra(doc);
        doc.SetCompression(false);
        ASSERT_TRUE(doc.SaveXMLFile(Folder() + u"\\" + NarrowToWide(file)));
    }
};

// An id of 0 means that none was asked for and Write picks one. A file that really has to contain
// id 0 sets the field itself, as the damaged-file case does.
CraftedObject Lion(const char* element, uint32_t id = 0)
{
    CraftedObject object;
    object.element = element;
    if (id)
        object.id = id;
    return object;
}

// A list variable's element with its "size" and a "btag" of so many long values.
std::function<void(XmlDocument&, XmlNode*)> List(const char* name, int32_t size, size_t values)
{
    // The size and the number of stored values are independent, so a test can make them disagree.
    // With 0 values the "btag" vector is left out entirely. The lambda copies its captures, since
    // it runs only later, inside Write.
    return [=](XmlDocument& doc, XmlNode* e) {
        XmlNode* list = doc.AddChild(name, e);
        doc.AddValue("size", size, list);
        if (values)
            doc.AddVector<int32_t>("btag", list)->GetVector<int32_t>()->assign(values, 8);
    };
}

// With a size of 3 the load asks for the elements "0", "1" and "2". "1" is missing and is passed
// over, "3" lies beyond the size, and "01" is not the same name as "1", so two of the four lions
// load.
TEST_F(SaveGameTest, ObjectElementsAreTakenByIndex)
{
    Crafted file;
    file.size = 3;
    file.objectList = {Lion("0"), Lion("2"), Lion("3"), Lion("01")};
    file.Write("indexes.sav");
    ASSERT_TRUE(XMLDOCUMENT().Load(u"indexes.sav", Folder()));
    EXPECT_EQ(GAMEOBJECTMANAGER().GetObjectCount(), 2u);

    // An item that has gone from the object files is dropped; the rest loads.
    file.size.reset();
    file.objectList = {Lion("0", 7), Lion("1", 8)};
    file.objectList[0].name = "unicorn";
    file.Write("gone.sav");
    ASSERT_TRUE(XMLDOCUMENT().Load(u"gone.sav", Folder()));
    // One object, not three: the lions of the first load are gone, so a load replaces the running
    // game's objects and does not add to them.
    EXPECT_EQ(GAMEOBJECTMANAGER().GetObjectCount(), 1u);
    EXPECT_TRUE(GAMEOBJECTMANAGER().ObjectExists(8));
}

// Each case stores one object under an old name and checks what it is called after the load. Up to
// version 44 the names move on by one step; from 45 they are taken as they stand.
TEST_F(SaveGameTest, VersionMigrations)
{
    struct Case
    {
        int32_t version;
        const char* savedName;
        const char* loadedName; // null: dropped
    };
    // The first two cases together show that a name is changed once and not in a chain:
    // "wfishstart_j" must stop at "wfish_j" and not run on to "wfishend_j". In version 45 the old
    // start name is no longer translated and has no object file, so it is dropped. Version 50
    // shows that a number above the current 49 still loads.
    for (const Case& c : {Case{44, "wfishstart_j", "wfish_j"}, Case{44, "wfish_j", "wfishend_j"},
                          Case{45, "wfish_j", "wfish_j"}, Case{45, "wfishstart_j", nullptr},
                          Case{50, "wfish_j", "wfish_j"}})
    {
        Crafted file;
        file.version = c.version;
        CraftedObject object = Lion("0", 9);
        object.name = c.savedName;
        object.folder = "special";
        file.objectList = {object};
        file.Write("versions.sav");
        ASSERT_TRUE(XMLDOCUMENT().Load(u"versions.sav", Folder())) << c.version;
        std::shared_ptr<GameObject> loaded;
        const bool found = GAMEOBJECTMANAGER().GetObjectById(9, loaded);
        EXPECT_EQ(found, c.loadedName != nullptr) << c.savedName;
        // The second condition keeps a failed expectation above from comparing against a null
        // name.
        if (found && c.loadedName)
        {
            EXPECT_EQ(loaded->GetName(), c.loadedName);
        }
    }

    // Version 43: a visitor's texture index from its id.
    Crafted old;
    old.version = 43;
    CraftedObject visitor = Lion("0", 10);
    visitor.name = "visitor";
    visitor.folder = "special";
    old.objectList = {visitor};
    old.Write("visitor.sav");
    ASSERT_TRUE(XMLDOCUMENT().Load(u"visitor.sav", Folder()));
    std::shared_ptr<GameObject> loaded;
    ASSERT_TRUE(GAMEOBJECTMANAGER().GetObjectById(10, loaded));
    bool found = false;
    EXPECT_EQ(loaded->FindLongVariable(TEXTUREINDEX, found), 1); // 10 mod 4 - 1
    // Version 43 is past the change at 42, so this level name was written as wide text; version 30
    // below covers the narrow form.
    EXPECT_EQ(XMLDOCUMENT().GetLevelFileName(), u"crafted.krv");

    // Version 1: the max id is raised to the loaded ids; no level name before 19.
    XMLDOCUMENT().SetLevelName(u"kept.krv");
    Crafted first;
    first.version = 1;
    first.objectList = {Lion("0", 600)};
    first.Write("first.sav");
    // Below the id in the file, so the 600 can come only from the loaded object.
    GameObjectManager::SetMaxId(5);
    ASSERT_TRUE(XMLDOCUMENT().Load(u"first.sav", Folder()));
    EXPECT_EQ(GameObjectManager::GetMaxId(), 600u);
    // Write leaves the level name out below version 19, and its absence must neither refuse the
    // file nor clear the name that is set. From 19 on a missing name is damage, as the
    // damaged-file cases show.
    EXPECT_EQ(XMLDOCUMENT().GetLevelFileName(), u"kept.krv");

    // Version 30: a narrow level name.
    Crafted narrow;
    narrow.version = 30;
    narrow.Write("narrow.sav");
    ASSERT_TRUE(XMLDOCUMENT().Load(u"narrow.sav", Folder()));
    EXPECT_EQ(XMLDOCUMENT().GetLevelFileName(), u"crafted.krv");
}

// Loads one file for each older form of the ground and the water and checks the cells where that
// form differs from the current one.
TEST_F(SaveGameTest, OldGroundAndWaterForms)
{
    World& world = WORLD();
    // Version 23: flag 4 from "scf" and a locked border.
    Crafted v23;
    // On 9 cells a side, cell 40 is row 4, column 4, the centre, and cell 0 is a corner. One
    // therefore stands for the inside and the other for the border.
    v23.version = 23;
    v23.extra = [](XmlDocument& doc) {
        std::vector<bool> scf(81, false);
        scf[40] = true;
        *doc.AddVector<bool>("scf", doc.FindChild("ground"))->GetVector<bool>() = scf;
    };
    v23.Write("v23.sav");
    ASSERT_TRUE(XMLDOCUMENT().Load(u"v23.sav", Folder()));
    EXPECT_NE(world.m_GroundGrid.GetCells()[40].flags & GROUNDCELL_OLDMARK, 0u);
    EXPECT_TRUE(world.IsCellLocked(0));
    EXPECT_FALSE(world.IsCellLocked(40));

    // Version 24: all flags from "sflgs", flag 1 set, no extra border lock.
    Crafted v24;
    v24.version = 24;
    v24.extra = [](XmlDocument& doc) {
        std::vector<uint32_t> flags(81, 0);
        flags[40] = GROUNDCELL_EXTERIOR;
        *doc.AddVector<uint32_t>("sflgs", doc.FindChild("ground"))->GetVector<uint32_t>() = flags;
    };
    v24.Write("v24.sav");
    ASSERT_TRUE(XMLDOCUMENT().Load(u"v24.sav", Folder()));
    // The file gave this cell the exterior flag alone; the load added the unlocked flag.
    // IsCellLocked still reports the cell as locked below, so the unlocked flag by itself does not
    // settle the answer.
    EXPECT_EQ(world.m_GroundGrid.GetCells()[40].flags, GROUNDCELL_EXTERIOR | GROUNDCELL_UNLOCKED);
    EXPECT_FLOAT_EQ(world.m_GroundGrid.GetCells()[40].layer[3], 1.0f);
    EXPECT_FALSE(world.IsCellLocked(0));
    EXPECT_TRUE(world.IsCellLocked(40));

    // Water of version 1 and above: only volumes above 0 are added; a short vector fills the
    // last cells.
    Crafted water;
    // Four values for 81 cells go to the cells from 81 - 4 = 77 on: 77 gets 0.5 and 80 gets 2,
    // while 78 and 79 stay at 0 because -1 and 0 are not added.
    water.fq = {0.5f, -1.0f, 0.0f, 2.0f};
    water.Write("water.sav");
    ASSERT_TRUE(XMLDOCUMENT().Load(u"water.sav", Folder()));
    WaterSimulation& simulation = *world.GetWaterSimulation();
    EXPECT_FLOAT_EQ(simulation.GetPendingAddition(80), 2.0f);
    EXPECT_FLOAT_EQ(simulation.GetPendingAddition(79), 0.0f);
    EXPECT_FLOAT_EQ(simulation.GetPendingAddition(78), 0.0f);
    EXPECT_FLOAT_EQ(simulation.GetPendingAddition(77), 0.5f);

    // Version 0: per-cell elements; a volume of 0 or below is passed on.
    Crafted v0;
    v0.version = 0;
    // Two water cells a side, which makes the four "idx" elements that the function below adds to
    // the water.
    v0.numEwCells = 2;
    v0.extra = [](XmlDocument& doc) {
        XmlNode* g = doc.FindChild("ground");
        for (int i = 0; i < 81; ++i)
        {
            XmlNode* e = doc.AddChild("idx" + std::to_string(i), g);
            doc.AddValue("gh", i == 10 ? 0.01f : 0.0f, e);
        }
        XmlNode* w = doc.FindChild("water");
        for (int i = 0; i < 4; ++i)
            doc.AddValue("fq", i == 1 ? -0.5f : 0.25f, doc.AddChild("idx" + std::to_string(i), w));
    };
    v0.Write("v0.sav");
    ASSERT_TRUE(XMLDOCUMENT().Load(u"v0.sav", Folder()));
    // The stored height is a fraction of the world size: 0.01 of 1600 is a height of 16.
    EXPECT_FLOAT_EQ(world.GetGroundHeight(10), 0.01f * world.GetWorldSize());
    // Unlike in the newer form above, where -1 was left out, the negative volume reaches the
    // simulation.
    EXPECT_FLOAT_EQ(world.GetWaterSimulation()->GetPendingAddition(1), -0.5f);

    // Version 3: the geometry as cells per side.
    Crafted v3;
    v3.version = 3;
    v3.Write("v3.sav");
    ASSERT_TRUE(XMLDOCUMENT().Load(u"v3.sav", Folder()));
    EXPECT_EQ(world.GetNumCellsPerSide(), 9);
    // The old form knows no tiles, so the load uses the smallest ones: 8 tiles of 2 cells give 8 *
    // (2 - 1) + 1 = 9 cells a side.
    EXPECT_EQ(world.m_NumCellsPerTileSide, 2);
    EXPECT_EQ(world.m_NumTiles, 8);
}

// Covers lists and composites whose stored parts are incomplete. Such gaps do not refuse the file;
// the object keeps its values from the object file where nothing was read.
TEST_F(SaveGameTest, SavedListsAndCompositesReadBack)
{
    Crafted file;
    CraftedObject lion = Lion("0", 20);
    lion.extra = [](XmlDocument& doc, XmlNode* e) {
        // "spots" (3, 1, 2 in the object file): size 5, two stored values fill from the end.
        XmlNode* spots = doc.AddChild("spots", e);
        doc.AddValue("size", int32_t(5), spots);
        *doc.AddVector<int32_t>("btag", spots)->GetVector<int32_t>() = {8, 9};
        // "size" lacks y: x is read, y and z stay, the next kinds load.
        XmlNode* size = doc.AddChild("size", e);
        doc.AddValue("x", 7.0f, size);
        doc.AddValue("z", 9.0f, size);
        XmlNode* tags = doc.AddChild("tags", e);
        doc.AddValue("size", int32_t(1), tags);
        doc.AddValue("0", std::string("claw"), tags);
    };
    file.objectList = {lion};
    file.Write("lists.sav");
    ASSERT_TRUE(XMLDOCUMENT().Load(u"lists.sav", Folder()));
    std::shared_ptr<GameObject> loaded;
    ASSERT_TRUE(GAMEOBJECTMANAGER().GetObjectById(20, loaded));
    bool found = false;
    // The list grows to the stored size of 5, and the two stored values take the last places, 5 -
    // 2 = 3 and 4. The first three are still those of the object file.
    EXPECT_EQ(loaded->FindLongVectorVariableByName("spots", found),
              (std::vector<int32_t>{3, 1, 2, 8, 9}));
    // The components are read in order and reading stops at the missing y, so the 9 stored for z
    // is not used and z keeps its 3.
    EXPECT_EQ(loaded->FindVec3VariableByName("size", found), NiPoint3(7.0f, 2.0f, 3.0f));
    EXPECT_EQ(loaded->FindStringListVariableByName("tags", found),
              (std::vector<std::string>{"claw"}));
}

// The stored size equals the list's own length, so the element type is the one thing that does not
// fit. The load succeeds, the list keeps its values, and the reader goes on with the next entries.
TEST_F(SaveGameTest, AListOfAnotherElementTypeKeepsItsValues)
{
    Crafted file;
    CraftedObject lion = Lion("0", 21);
    lion.extra = [](XmlDocument& doc, XmlNode* e) {
        // "spots" is a long list: three unsigned ids are not its values.
        XmlNode* spots = doc.AddChild("spots", e);
        doc.AddValue("size", int32_t(3), spots);
        *doc.AddVector<uint32_t>("btag", spots)->GetVector<uint32_t>() = {7, 8, 9};
        XmlNode* tags = doc.AddChild("tags", e);
        doc.AddValue("size", int32_t(1), tags);
        doc.AddValue("0", std::string("claw"), tags);
    };
    file.objectList = {lion};
    file.Write("lists.sav");
    ASSERT_TRUE(XMLDOCUMENT().Load(u"lists.sav", Folder()));
    std::shared_ptr<GameObject> loaded;
    ASSERT_TRUE(GAMEOBJECTMANAGER().GetObjectById(21, loaded));
    bool found = false;
    EXPECT_EQ(loaded->FindLongVectorVariableByName("spots", found),
              (std::vector<int32_t>{3, 1, 2}));
    // The lists after it are read.
    EXPECT_EQ(loaded->FindStringListVariableByName("tags", found),
              (std::vector<std::string>{"claw"}));
}

// Makes the same path twice, once on a mesh of its own and once on the collision system's mesh,
// and saves each. Only the second may reach the file, since a path can be loaded again only on a
// mesh the collision system holds.
TEST_F(SaveGameTest, PathsTravelAsHexadecimalBytes)
{
    std::string bytes;
    // Appends the number as four bytes, lowest first: 350 is 0x15E and becomes 5E 01 00 00. The
    // cast to unsigned before the shift gives -1 as four FF bytes.
    const auto put = [&](int32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF));
    };
    put(2);
    // The stream is a count of 2 followed by x, y and cell for each position, here (50, 50) and
    // (350, 250) with a cell of -1, 28 bytes in all.
    for (int32_t v : {50, 50, -1, 350, 250, -1})
        put(v);
    const auto lion = Create("lion", "animals");
    const uint32_t id = lion->GetId();

    // Without a mesh of the collision system no path is written: the path comes from a mesh
    // of its own.
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    collision.Release();
    ASSERT_FALSE(collision.GetPathfindingMesh());
    iPathEngine* root = DllExport_GetIPathEngine(CollisionSystemImpl::GetErrorHandler());
    cPartitionedSquare square(0, 0, 100, 4);
    const iFaceVertexMesh* content[] = {&square};
    iMesh* own = root->buildMeshFromContent(content, 1, nullptr);
    ASSERT_TRUE(own);
    lion->SetPath(own->loadPath(bytes.data(), static_cast<uint32_t>(bytes.size())));
    ASSERT_TRUE(lion->GetPath());
    EXPECT_TRUE(GameObjectHasPath(lion));
    // The save succeeds although the lion has a path: one that belongs to no mesh of the collision
    // system is left out and is not an error.
    ASSERT_TRUE(XMLDOCUMENT().Save(u"nomesh.sav", Folder()));

    // With the collision system's mesh (the own mesh goes with the library's objects at the
    // next rebuild).
    ASSERT_TRUE(collision.Init(WORLD().m_NumTiles, WORLD().m_NumCellsPerTileSide,
                               static_cast<int32_t>(WORLD().GetCellSize())));
    ASSERT_TRUE(collision.GetPathfindingMesh());
    lion->SetPath(collision.GetPathfindingMesh()->loadPath(bytes.data(),
                                                            static_cast<uint32_t>(bytes.size())));
    ASSERT_TRUE(lion->GetPath());
    ASSERT_TRUE(XMLDOCUMENT().Save(u"path.sav", Folder()));

    ASSERT_TRUE(XMLDOCUMENT().Load(u"path.sav", Folder()));
    std::shared_ptr<GameObject> loaded;
    ASSERT_TRUE(GAMEOBJECTMANAGER().GetObjectById(id, loaded));
    ASSERT_TRUE(loaded->GetPath());
    ASSERT_EQ(loaded->GetPath()->size(), 2);
    EXPECT_EQ(loaded->GetPath()->position(1).x, 350);
    EXPECT_TRUE(GameObjectHasPath(loaded));
    // The collision system has its mesh by now, so the missing path after this load is due to the
    // file: it was never written.
    ASSERT_TRUE(XMLDOCUMENT().Load(u"nomesh.sav", Folder()));
    ASSERT_TRUE(GAMEOBJECTMANAGER().GetObjectById(id, loaded));
    EXPECT_FALSE(loaded->GetPath());
    EXPECT_FALSE(GameObjectHasPath(loaded));
    EXPECT_FALSE(GameObjectHasPath(nullptr));
    loaded.reset();
    GAMEOBJECTMANAGER().DestroyAllObjects();
    collision.Release();
}

// Level files --------------------------------------------------------------------------------

TEST_F(SaveGameTest, FileNamesAndLevelFiles)
{
    EXPECT_EQ(LoadSaveImpl::GetExtension(u"zoo.krv"), u"krv");
    // The dot belongs to the folder, so it must not start an extension; the search has to stop at
    // the last separator.
    EXPECT_EQ(LoadSaveImpl::GetExtension(u"a.b\\zoo"), u"");
    EXPECT_EQ(LoadSaveImpl::GetExtension(u"dir\\"), u"");
    EXPECT_TRUE(LoadSaveImpl::IsLevelFile(u"zoo.krv"));
    EXPECT_FALSE(LoadSaveImpl::IsLevelFile(u"zoo.KRV"));
    EXPECT_EQ(LoadSaveImpl::BuildPath(u"c:\\games", u"a.sav"), u"c:\\games\\a.sav");
    EXPECT_EQ(LoadSaveImpl::BuildPath(u"c:\\games\\", u"a.sav"), u"c:\\games\\a.sav");
    // Only the last extension goes. This wide form returns the result, while the narrow one below
    // changes its argument and leaves a name without a dot as it is.
    EXPECT_EQ(RemoveExtension(std::u16string(u"a.b.c")), u"a.b");
    std::string narrow = "level";
    RemoveExtension(narrow);
    EXPECT_EQ(narrow, "level");

    // Saving a level stores tick 0 and reset statistics.
    AISYSTEM().SetTickCount(99);
    // Gives the statistics one month of data, so that the reset made by saving a level can be
    // seen.
    STATISTIC().Recount();
    ASSERT_EQ(STATISTIC().GetMonthDataSize(), 1u);
    const auto lion = Create("lion", "animals");
    // Only objects in the zoo count in the totals.
    ASSERT_TRUE(lion->FindIntVariable(CELL));
    *lion->FindIntVariable(CELL) = WORLD().GetCellIndexAt(900.0f, 900.0f);
    ASSERT_FALSE(WORLD().IsCellLocked(*lion->FindIntVariable(CELL)));
    // 9 tells the two loads below apart: loading the level empties the counters and counts its one
    // lion to 1, while the save game takes the stored 9.
    GameObject::GetObjectNameCounters()["lion"] = 9;
    ASSERT_TRUE(XMLDOCUMENT().Save(u"zoo.krv", Folder()));
    // Saving a level changes the running game too: it takes the file's name as its level name,
    // empties the statistics and sets the tick count to 0.
    EXPECT_EQ(XMLDOCUMENT().GetLevelFileName(), u"zoo.krv");
    EXPECT_EQ(STATISTIC().GetMonthDataSize(), 0u);
    EXPECT_EQ(AISYSTEM().GetTickCount(), 0);

    // Loading it gives fresh default names counted from emptied counters and counts totals.
    XMLDOCUMENT().SetLevelName(u"other.krv");
    ASSERT_TRUE(XMLDOCUMENT().Load(u"zoo.krv", Folder()));
    EXPECT_EQ(XMLDOCUMENT().GetLevelFileName(), u"zoo.krv");
    EXPECT_EQ(GameObject::GetObjectNameCounters().at("lion"), 1);
    EXPECT_EQ(STATISTIC().GetTotalAnimals(), 1);

    // A file named .KRV in capitals is a save game: its stored level name comes back.
    std::filesystem::copy_file(WorkFolder() + "/zoo.krv", WorkFolder() + "/copy.KRV",
                               std::filesystem::copy_options::overwrite_existing);
    // Neither the name set here nor the copy's own file name may win; the level name stored inside
    // the file does.
    XMLDOCUMENT().SetLevelName(u"other.krv");
    ASSERT_TRUE(XMLDOCUMENT().Load(u"copy.KRV", Folder()));
    EXPECT_EQ(XMLDOCUMENT().GetLevelFileName(), u"zoo.krv");
    EXPECT_EQ(GameObject::GetObjectNameCounters().at("lion"), 9);
}

// Damaged files ------------------------------------------------------------------------------

TEST_F(SaveGameTest, DamagedFilesAreRefusedAndTheGameStaysAsItWas)
{
    struct Case
    {
        const char* what;
        std::function<void(Crafted&)> damage;
    };
    const std::vector<Case> cases = {
        {"game of another type", [](Crafted& f) { f.gameAsLong = true; }},
        {"another game", [](Crafted& f) { f.game = "krv1"; }},
        {"no game", [](Crafted& f) { f.game.reset(); }},
        {"no version", [](Crafted& f) { f.version.reset(); }},
        {"no level name", [](Crafted& f) { f.levelName = false; }},
        {"no tile count", [](Crafted& f) { f.numTiles.reset(); }},
        {"negative tile count", [](Crafted& f) { f.numTiles = -5; }},
        {"huge tile side", [](Crafted& f) { f.cellsPerTileSide = 100000; }},
        {"cell count overflow",
         [](Crafted& f) {
             // 65536 tiles of 65537 cells give 65536 * 65536 + 1 cells a side, which is 1 once cut
             // to 32 bits. The product would then match the cell count of 1 below, so the check
             // has to notice the overflow and not just compare the counts.
             f.numTiles = 65536;
             f.cellsPerTileSide = 65537;
             f.numCells = 1;
         }},
        {"negative cell size", [](Crafted& f) { f.cellSize = -200.0f; }},
        {"wrong cell count", [](Crafted& f) { f.numCells = 80; }},
        {"no cell count", [](Crafted& f) { f.numCells.reset(); }},
        {"no water size",
         [](Crafted& f) {
             f.numEwCells.reset();
             f.fq = {1.0f}; // (an empty element is not kept in the file)
         }},
        {"negative water size", [](Crafted& f) { f.numEwCells = -3; }},
        {"huge water size", [](Crafted& f) { f.numEwCells = 1000000; }},
        {"negative object count", [](Crafted& f) { f.size = -1; }},
        {"object without name",
         [](Crafted& f) {
             f.objectList = {Lion("0")};
             f.objectList[0].name.reset();
         }},
        {"object without folder",
         [](Crafted& f) {
             f.objectList = {Lion("0")};
             f.objectList[0].folder.reset();
         }},
        {"object id 0",
         [](Crafted& f) {
             // The second lion is valid, so a single bad object is enough to refuse the whole
             // file.
             f.objectList = {Lion("0"), Lion("1")};
             f.objectList[0].id = 0u;
         }},
        {"duplicate ids", [](Crafted& f) { f.objectList = {Lion("0", 5), Lion("1", 5)}; }},
        {"negative list size", [](Crafted& f) { f.objectList[0].extra = List("spots", -1, 2); }},
        {"list size far beyond its values",
         [](Crafted& f) { f.objectList[0].extra = List("spots", 2147483647, 2); }},
        {"string list size far beyond its values",
         [](Crafted& f) { f.objectList[0].extra = List("tags", 1026, 0); }},
        {"version 0 without cells",
         [](Crafted& f) {
             // No cell elements are added, so the ground's cells and the water's are both missing
             // in the form that version 0 uses.
             f.version = 0;
             f.numEwCells = 0;
         }},
    };

    // The running game.
    World& world = WORLD();
    // Marks left in the running game and checked after every case: an object, one height, the
    // water simulation itself, the level name and the timer count. They are set once, before the
    // loop, so damage done by one case would also show in the cases after it.
    const auto lion = Create("lion", "animals");
    world.m_GroundGrid.GetHeights()[30] = 0.125f;
    const auto water = world.GetWaterSimulation();
    XMLDOCUMENT().SetLevelName(u"running.krv");
    EVENTSYSTEM().SetTimerCount(1234);

    for (const Case& c : cases)
    {
        Crafted file;
        // The list is filled before the damage is applied, because several cases change
        // objectList[0].
        file.objectList = {Lion("0", 3)};
        c.damage(file);
        file.Write("damaged.sav");
        EXPECT_FALSE(XMLDOCUMENT().Load(u"damaged.sav", Folder())) << c.what;
        EXPECT_TRUE(GAMEOBJECTMANAGER().ObjectExists(lion->GetId())) << c.what;
        EXPECT_EQ(GAMEOBJECTMANAGER().GetObjectCount(), 1u) << c.what;
        EXPECT_EQ(world.GetNumCellsPerSide(), 9) << c.what;
        EXPECT_FLOAT_EQ(world.m_GroundGrid.GetHeights()[30], 0.125f) << c.what;
        // Compares the simulation's identity, not its contents: a load that built a new world and
        // then gave up would have replaced it.
        EXPECT_EQ(world.GetWaterSimulation(), water) << c.what;
        EXPECT_EQ(XMLDOCUMENT().GetLevelFileName(), u"running.krv") << c.what;
        EXPECT_EQ(EVENTSYSTEM().GetTimerCount(), 1234u) << c.what;
        EXPECT_TRUE(XMLDOCUMENT().GetDocument().GetRoot().IsEmpty()) << c.what;
        EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u) << c.what;
        EXPECT_FALSE(GUILOADBAR().IsShown()) << c.what;
        EXPECT_FALSE(TERRAFORMSYSTEM().GetLEMode()) << c.what;
    }
    EXPECT_NE(worldtest::LogText("console.log").find("Load: damaged save game"), std::string::npos);

    // Files that are no save game at all.
    const auto write = [](const char* name, const std::string& bytes) {
        std::ofstream(WorkFolder() + "/" + name, std::ios::binary) << bytes;
    };
    write("garbage.sav", "\x01\x02 not xml <<<");
    write("empty.sav", "");
    // Starts with the mark of a compressed save but has only seven bytes after it, so the failure
    // has to come from unpacking.
    write("comp.sav", std::string("COMP\xff\xff\xff\x7f", 8) + "xyz");
    for (const char16_t* name : {u"garbage.sav", u"empty.sav", u"comp.sav", u"missing.sav"})
    {
        EXPECT_FALSE(XMLDOCUMENT().Load(name, Folder()));
        EXPECT_EQ(GAMEOBJECTMANAGER().GetObjectCount(), 1u);
        EXPECT_TRUE(XMLDOCUMENT().GetDocument().GetRoot().IsEmpty());
    }

    // After a refused file the next load starts from an empty document: nothing merges.
    Crafted good;
    // The damaged files used the same object id 3. Anything left over from them in the document
    // would clash with this object or add to the count.
    good.objectList = {Lion("0", 3)};
    good.Write("good.sav");
    ASSERT_TRUE(XMLDOCUMENT().Load(u"good.sav", Folder()));
    EXPECT_EQ(GAMEOBJECTMANAGER().GetObjectCount(), 1u);
    EXPECT_TRUE(GAMEOBJECTMANAGER().ObjectExists(3));
}

TEST_F(SaveGameTest, AFailedSaveKeepsThePreviousFile)
{
    const auto lion = Create("lion", "animals");
    ASSERT_TRUE(XMLDOCUMENT().Save(u"keep.sav", Folder()));
    const std::string before = FileBytes("keep.sav");
    ASSERT_FALSE(before.empty());
    // A variable named like an entry of the object's element makes the save fail.
    lion->AddLongVariable("folder", 1);
    // The object's element already has an entry "folder" for the object's own folder, and adding a
    // second one is refused. The save fails while the document is still being built, so the file
    // of the first save must not have been touched by then.
    EXPECT_FALSE(XMLDOCUMENT().Save(u"keep.sav", Folder()));
    EXPECT_EQ(FileBytes("keep.sav"), before);
    EXPECT_TRUE(XMLDOCUMENT().GetDocument().GetRoot().IsEmpty());
    EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
    EXPECT_EQ(CURSORSYSTEM().GetCursor(), CursorSystemImpl::CURSOR_ARROW);
    // A folder that does not exist: nothing is written, the result is false.
    lion->RemoveLongVariable("folder");
    // The clashing variable was removed just before, so the folder is the one reason left for this
    // save to fail.
    EXPECT_FALSE(XMLDOCUMENT().Save(u"keep.sav", Folder() + u"\\nowhere"));
}

TEST_F(SaveGameTest, TimedSavePeriodIsHeldIn32Bits)
{
    EventSystemImpl& events = EVENTSYSTEM();
    LoadSaveImpl& saveGame = XMLDOCUMENT();
    const size_t handlers = events.GetHandlerCount(evtTimer);
    saveGame.SetTimedSave(true, 10, u"timed.sav", Folder());
    // The period is 1500 timer counts for each unit of the setting: 10 gives 15000 and 50 gives
    // 75000. Cut to 16 bits, 75000 would be 9464 and the saves would come far too often.
    EXPECT_EQ(saveGame.GetTimedSavePeriod(), 15000u);
    saveGame.SetTimedSave(true, 50, u"timed.sav", Folder());
    EXPECT_EQ(saveGame.GetTimedSavePeriod(), 75000u); // beyond 16 bits
    EXPECT_TRUE(saveGame.IsTimedSaveOn());
    EXPECT_GE(events.GetHandlerCount(evtTimer), handlers + 1);

    std::filesystem::remove(WorkFolder() + "/timed.sav");
    // Ten counts past a full period, so this update must not save even though the game's GUI is
    // active.
    events.SetTimerCount(75000 + 10);
    GUIMAIN().SetGameGUIActive(true);
    EXPECT_FALSE(saveGame.UpdateTimed(EventData{}));
    EXPECT_FALSE(std::filesystem::exists(WorkFolder() + "/timed.sav"));
    // 150000 is exactly two periods. The update right after it runs with the GUI inactive and must
    // not save; the next one has the same count and an active GUI and must, so the GUI alone makes
    // the difference.
    events.SetTimerCount(150000);
    GUIMAIN().SetGameGUIActive(false);
    saveGame.UpdateTimed(EventData{});
    EXPECT_FALSE(std::filesystem::exists(WorkFolder() + "/timed.sav"));
    GUIMAIN().SetGameGUIActive(true);
    saveGame.UpdateTimed(EventData{});
    EXPECT_TRUE(std::filesystem::exists(WorkFolder() + "/timed.sav"));

    // A timed save that fails is shown to the player: the writer's debug entry with the file
    // and the reason, and the save-error box a save from the menu shows.
    worldtest::ClearBoxes();
    // Setting the timed save again replaces the folder and brings the period back to 15000, which
    // the timer count on the next line meets exactly.
    saveGame.SetTimedSave(true, 10, u"timed.sav", Folder() + u"\\nowhere");
    events.SetTimerCount(15000);
    saveGame.UpdateTimed(EventData{});
    EXPECT_EQ(worldtest::CountBoxes(""), 2);
    // The reason has to appear in one of the two boxes only; the other is the general save error.
    EXPECT_EQ(worldtest::CountBoxes("timed.sav\" failed: No such file or directory"), 1);
    EXPECT_NE(worldtest::LogText("debug.log").find("timed.sav\" failed: No such file or directory"),
              std::string::npos);

    saveGame.StopTimedSave();
    EXPECT_FALSE(saveGame.IsTimedSaveOn());
}
} // namespace
