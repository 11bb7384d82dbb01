// The graphic-resource table: the scan of the cast folders, lookups and their messages, and
// loading, counting and releasing resources of every kind.
#include "game/graphics/tests/GraphicsTestSupport.h"

#include "game/environment/CSpeedTreeWrapper.h"
#include "game/environment/PlantSystemImpl.h"
#include "game/graphics/GraphicDataImpl.h"

#include "engine/animation/ActorManager.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NifStream.h"
#include "platform/win32/FileTime.h"

#include <ctime>
#include <utime.h>

namespace
{
using namespace graphicstest;

// Each test works on real files in the working folder. A test writes its files first and then
// calls Scan, since a lookup only finds what Initialize has recorded. GoogleTest builds a new
// fixture for each test, so no table entries or use counts carry over.
class GraphicDataTest : public ::testing::Test
{
protected:
    // Folders are removed here as well as in TearDown, because a run that was broken off can leave
    // files behind that the next scan would pick up.
    void SetUp() override
    {
        RemoveTree("cast");
        RemoveTree("cast2");
        ClearLogs();
    }
    void TearDown() override
    {
        // The tree test hands over the address of a local Script, which no longer exists when
        // TearDown runs. Without this reset the wrapper would keep a dangling pointer into later
        // tests.
        CSpeedTreeWrapper::SetScript(nullptr);
        RemoveTree("cast");
        RemoveTree("cast2");
    }
    // A table over "cast" (and the further folders), scanned.
    void Scan(std::initializer_list<const char*> folders = {"cast"})
    {
        // The order of the folders matters: the first one gets root index 0, the next one 1, which
        // is what GetRootIndex reports.
        for (const char* folder : folders)
            data.AddRootFolder(folder);
        // An ASSERT inside a helper only leaves the helper, so after a failed scan the calling
        // test still runs on.
        ASSERT_TRUE(data.Initialize());
    }
    // The value for an unknown entry is the largest uint32_t, so that it cannot be mistaken for a
    // known entry with a count of 0.
    uint32_t UseCount(const char* name, const char* group)
    {
        GraphicDataEntry* entry = data.FindEntry(name, group);
        return entry ? entry->GetUseCount() : 0xFFFFFFFFu;
    }

    // A member outlives TearDown, so resources a test leaves loaded are still held while the
    // folders are being deleted.
    GraphicDataImpl data;
};

// Files that share a group and a name become one entry. Among images the lowest kind code wins:
// rock exists as DDS, TGA, PNG and BMP and is recorded as BMP (1), sand as PNG (2) rather than DDS
// (4). For models the order is the other way round: KFM (6) hides NIF (5).
TEST_F(GraphicDataTest, ScanRecordsEveryFileUnderItsGroupAndNameWithThePrecedenceOfKinds)
{
    // Upper-case folders and extensions are mixed in to show that the scan ignores case, and
    // readme.txt stands for a file of no known kind.
    for (const char* file :
         {"cast/animals/lion/lion.kfm", "cast/animals/lion/lion.nif", "cast/Menu/Icons/Tree.DDS",
          "cast/x/rock.dds", "cast/x/rock.png", "cast/x/rock.tga", "cast/x/rock.bmp",
          "cast/x/sand.dds", "cast/x/sand.png", "cast/sky.tga", "cast/a/b/oak.spt",
          "cast/a/b/walk.KF", "cast/x/readme.txt", "cast2/x/rock.dds", "cast2/x/extra.dds"})
        WriteFile(file, "x");
    Scan({"cast", "cast2"});
    struct Case
    {
        const char* name;
        const char* group;
        int32_t kind;
        const char* path;
        int32_t root;
    };
    // Paths come back in lower case whatever the case on disk: cast/Menu/Icons/Tree.DDS is
    // reported as cast/menu/icons/tree.dds. A file directly in a root folder belongs to the group
    // ".".
    for (const Case& c :
         {Case{"lion", "animals/lion", 6, "cast/animals/lion/lion.kfm", 0},
          Case{"LION", "Animals/Lion", 6, "cast/animals/lion/lion.kfm", 0},
          Case{"tree", "menu/icons", 4, "cast/menu/icons/tree.dds", 0},
          Case{"rock", "x", 1, "cast/x/rock.bmp", 0}, Case{"sand", "x", 2, "cast/x/sand.png", 0},
          Case{"sky", ".", 3, "cast/sky.tga", 0}, Case{"oak", "a/b", 8, "cast/a/b/oak.spt", 0},
          Case{"walk", "a/b", 7, "cast/a/b/walk.kf", 0},
          Case{"extra", "x", 4, "cast2/x/extra.dds", 1}})
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(data.Exists(c.name, c.group));
        EXPECT_EQ(data.GetKind(c.name, c.group), c.kind);
        EXPECT_EQ(data.GetPath(c.name, c.group), c.path);
        EXPECT_EQ(data.GetRootIndex(c.name, c.group), c.root);
    }
    EXPECT_FALSE(data.Exists("readme", "x"));
    EXPECT_EQ(data.GetGroupSize("animals/lion"), 1u); // the scene file is hidden by the model
    // Groups of the same name in different root folders are merged. The three entries are rock,
    // sand and extra; the further rock files and the text file add nothing.
    EXPECT_EQ(data.GetGroupSize("x"), 3u);
    // Hidden duplicates and skipped files are normal and must not produce messages.
    EXPECT_EQ(LogText("console.log"), "");
}

// The comparison is case-sensitive, so "dds" gives 0 although the scan accepts a file extension in
// either case. 0 stands for every unknown string.
TEST_F(GraphicDataTest, KindCodesComeFromTheExactKindString)
{
    struct Case
    {
        const char* kind;
        int32_t code;
    };
    for (const Case& c :
         {Case{"BMP", 1}, Case{"PNG", 2}, Case{"TGA", 3}, Case{"DDS", 4}, Case{"NIF", 5},
          Case{"KFM", 6}, Case{"KF", 7}, Case{"SPT", 8}, Case{"dds", 0}, Case{"JPG", 0}})
        EXPECT_EQ(GraphicDataImpl::KindFromString(c.kind), c.code) << c.kind;
}

TEST_F(GraphicDataTest, AMissInTheGroupIsLookedForInItsQualitySubfolder)
{
    WriteFile("cast/animals/lion/low/mane.dds", "x");
    WriteFile("cast/animals/lion/mane2.dds", "x");
    Scan();
    EXPECT_FALSE(data.Exists("mane", "animals/lion"));
    // The subfolder is set after the scan and works at once, so it is applied during the lookup: a
    // miss in animals/lion is tried again in animals/lion/low. No new scan is needed.
    data.SetTextureSubfolder("low");
    EXPECT_EQ(data.GetPath("Mane", "Animals/Lion"), "cast/animals/lion/low/mane.dds");
    // An entry in the group itself is still found while a subfolder is set.
    EXPECT_TRUE(data.Exists("mane2", "animals/lion"));
}

// The queries fall into two sorts. FindEntry, Exists, GetGroupSize and GetEntryName may be used to
// probe and stay silent on a miss, while GetKind, GetPath and GetRootIndex report it on the
// console and IsLoaded reports it in the debug log. Messages keep the spelling of the caller, here
// Grp/Missing.
TEST_F(GraphicDataTest, MissesWriteTheirMessagesWithGroupThenName)
{
    WriteFile("cast/x/rock.dds", "x");
    Scan();
    EXPECT_EQ(data.FindEntry("Missing", "Grp"), nullptr);
    EXPECT_FALSE(data.Exists("Missing", "Grp"));
    EXPECT_EQ(data.GetGroupSize("grp"), 0u);
    EXPECT_EQ(data.GetEntryName("grp", 0), "");
    EXPECT_FALSE(data.IsLoaded("rock", "x")); // known and never loaded: silent
    EXPECT_EQ(LogText("console.log") + LogText("debug.log"), "");

    EXPECT_EQ(data.GetKind("Missing", "Grp"), 0);
    EXPECT_EQ(data.GetPath("Missing", "Grp"), "");
    // 0 is also the index of the first root folder, so the result alone does not tell a miss from
    // a hit.
    EXPECT_EQ(data.GetRootIndex("Missing", "Grp"), 0);
    const std::string console = LogText("console.log");
    size_t count = 0;
    for (size_t at = console.find("graphicdata: no entry available (Grp/Missing)");
         at != std::string::npos;
         at = console.find("graphicdata: no entry available (Grp/Missing)", at + 1))
        ++count;
    // One message each from GetKind, GetPath and GetRootIndex. The silent queries above must not
    // add to it.
    EXPECT_EQ(count, 3u) << console;
    EXPECT_FALSE(data.IsLoaded("Missing", "Grp"));
    EXPECT_NE(LogText("debug.log").find("graphic resource not available (Grp/Missing)"),
              std::string::npos);
}

// These expectations depend on the hash function and on the bucket counts 11 and 101. Changing
// either one reorders the results although lookups by name would still work.
TEST_F(GraphicDataTest, IndexQueriesFollowTheHashOrderWithNewKeysFirstInTheirBucket)
{
    // Groups: "a" hashes to bucket 97 % 11 = 9, "b" to 10, "c" to 0. Names: "4b" and "a" share
    // bucket 97 of 101 ("4b" is scanned first, so "a" comes before it); "z" is in bucket 21.
    for (const char* file :
         {"cast/a/x.dds", "cast/b/x.dds", "cast/c/4b.dds", "cast/c/a.dds", "cast/c/z.dds"})
        WriteFile(file, "x");
    Scan();
    EXPECT_EQ(data.GetGroupName(0), "c");
    EXPECT_EQ(data.GetGroupName(1), "a");
    EXPECT_EQ(data.GetGroupName(2), "b");
    // With three groups, index 3 is one past the end and gives an empty name instead of failing.
    EXPECT_EQ(data.GetGroupName(3), "");
    EXPECT_EQ(data.GetEntryName("c", 0), "z");
    EXPECT_EQ(data.GetEntryName("c", 1), "a");
    EXPECT_EQ(data.GetEntryName("c", 2), "4b");
    EXPECT_EQ(data.GetEntryName("c", 3), ""); // index equal to the size
}

TEST_F(GraphicDataTest, EntryIdsContinueAcrossClearingAndTheNewestFileTimeIsKept)
{
    WriteFile("cast/x/old.dds", "x");
    WriteFile("cast/x/new.dds", "x");
    const std::time_t now = std::time(nullptr);
    // One file is set back by three days (3 * 86400 seconds). Written one right after the other,
    // the two could carry the same time, and the comparison would prove nothing.
    const struct utimbuf older = {now - 86400 * 3, now - 86400 * 3};
    ASSERT_EQ(::utime((WorkFolder() + "/cast/x/old.dds").c_str(), &older), 0);
    Scan();
    EXPECT_EQ(data.GetNewestFileTime(), platform::GetLocalFileTime("cast/x/new.dds"));
    EXPECT_GT(data.GetNewestFileTime(), platform::GetLocalFileTime("cast/x/old.dds"));
    // The larger of the two ids is taken because the order in which the scan meets the files is
    // not assumed.
    const uint32_t first =
        std::max(data.FindEntry("old", "x")->GetId(), data.FindEntry("new", "x")->GetId());
    // ClearAll drops the entries but keeps the root folders, so Initialize can scan again without
    // another AddRootFolder.
    data.ClearAll();
    EXPECT_FALSE(data.Exists("old", "x"));
    ASSERT_TRUE(data.Initialize());
    // Ids are not handed out again after clearing: both new ones must lie above the highest old
    // one, so an id remembered from before cannot match a new entry.
    EXPECT_GT(data.FindEntry("old", "x")->GetId(), first);
    EXPECT_GT(data.FindEntry("new", "x")->GetId(), first);
    EXPECT_NE(data.FindEntry("old", "x")->GetId(), data.FindEntry("new", "x")->GetId());

    // A table that finds no file of a known kind still initializes. Its newest time stays at -1,
    // and the time of the text file does not count.
    GraphicDataImpl empty;
    WriteFile("cast2/nothing/readme.txt", "x");
    empty.AddRootFolder("cast2");
    empty.AddRootFolder("");
    ASSERT_TRUE(empty.Initialize());
    EXPECT_EQ(empty.GetNewestFileTime(), -1);
    EXPECT_EQ(empty.GetGroupName(0), "");
}

// Each GetTexture adds a use. Two calls give a count of 2, the first release keeps the texture,
// the second drops it, and a third has nothing to give back and answers false.
TEST_F(GraphicDataTest, ImagesLoadOnceAndOneReleaseBalancesEachUse)
{
    // The content is a single byte and no image. The texture object is created all the same, so
    // this test does not depend on decoding pixels.
    WriteFile("cast/x/rock.dds", "x");
    Scan();
    NiTexture* texture = data.GetTexture("Rock", "X");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(data.GetTexture("rock", "x"), texture);
    EXPECT_EQ(UseCount("rock", "x"), 2u);
    EXPECT_TRUE(data.IsLoaded("rock", "x"));
    EXPECT_EQ(data.CountLoaded(), 1u);
    EXPECT_EQ(data.CountLoadedOfKind(4), 1u);
    EXPECT_EQ(data.CountLoadedOfKind(1), 0u);
    EXPECT_TRUE(data.ReleaseResource("rock", "x"));
    EXPECT_NE(data.FindEntry("rock", "x")->GetTexture(), nullptr);
    EXPECT_TRUE(data.ReleaseResource("rock", "x"));
    EXPECT_EQ(data.FindEntry("rock", "x")->GetTexture(), nullptr);
    EXPECT_FALSE(data.ReleaseResource("rock", "x"));
    // A release too many on a known entry is only answered with false; messages are kept for
    // unknown entries.
    EXPECT_EQ(LogText("console.log"), "");
    EXPECT_EQ(data.GetTexture("", "x"), nullptr);
    EXPECT_EQ(data.GetTexture("missing", "x"), nullptr);

    EXPECT_FALSE(data.LoadResource("Missing", "X"));
    EXPECT_FALSE(data.ReleaseResource("Missing", "X"));
    const std::string console = LogText("console.log");
    // The first and the last match differ only if the message occurs at least twice, once for the
    // load and once for the release. With no match at all both searches give npos, and the check
    // fails as well.
    EXPECT_NE(console.find("graphicdata: graphic resource not available (X/Missing)"),
              console.rfind("graphicdata: graphic resource not available (X/Missing)"))
        << console;
}

// A refused nested load takes no use, unlike a load that fails on its file. A caller must
// therefore not release after this refusal.
TEST_F(GraphicDataTest, ALoadInsideALoadIsRefusedWithoutCounting)
{
    WriteFile("cast/x/rock.dds", "x");
    Scan();
    // Entering a root folder by hand puts the table into the state it has during a load, so no
    // resource that loads another one is needed.
    data.EnterRootFolder("x", 0);
    EXPECT_TRUE(data.IsLoading());
    EXPECT_FALSE(data.LoadResource("rock", "x"));
    EXPECT_EQ(UseCount("rock", "x"), 0u);
    EXPECT_NE(LogText("console.log").find("graphicdata: recursion in load resource (x/rock)"),
              std::string::npos);
    data.LeaveRootFolder();
    EXPECT_FALSE(data.IsLoading());
    EXPECT_TRUE(data.LoadResource("rock", "x"));
}

// A load that fails on its file still counts as a use. The count goes 1, 2 for the damaged file
// and 3 for the good one, so the caller owes one release per attempt, whatever the load returned.
TEST_F(GraphicDataTest, ADamagedSceneFileFailsCleanlyAndALaterLoadTriesAgain)
{
    WriteFile("cast/objects/crate.nif", "Devazive File Format, Version 10.2.0.0\ngarbage");
    Scan();
    EXPECT_FALSE(data.LoadResource("crate", "objects"));
    EXPECT_EQ(UseCount("crate", "objects"), 1u);
    // The failed stream must not stay behind: the next load has to read the file again instead of
    // taking the entry as loaded.
    EXPECT_EQ(data.FindEntry("crate", "objects")->GetStream(), nullptr);
    // The loading state must also end on failure, otherwise every later load would be refused as a
    // recursion.
    EXPECT_FALSE(data.IsLoading());
    EXPECT_FALSE(data.LoadResource("crate", "objects")); // still damaged
    EXPECT_EQ(UseCount("crate", "objects"), 2u);

    NiNodePtr root = new NiNode;
    NiPointer<NiTriShape> shape = TexturedShape("crate.dds");
    root->AttachChild(shape);
    // The file is replaced on disk without a new scan. The entry keeps its path and reads whatever
    // is there at the next load.
    ASSERT_TRUE(SaveScene("cast/objects/crate.nif", {root}));
    EXPECT_TRUE(data.LoadResource("crate", "objects"));
    EXPECT_EQ(UseCount("crate", "objects"), 3u);
    NiAVObject* loaded = data.FindEntry("crate", "objects")->GetSceneRoot();
    ASSERT_NE(loaded, nullptr);
    auto* node = NiDynamicCast(NiNode, loaded);
    ASSERT_NE(node, nullptr);
    auto* material = static_cast<NiMaterialProperty*>(
        node->GetChildAt(0)->FindPropertyOfType(NiProperty::MATERIAL));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetAmbientColor(), NiColor(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(data.GetLoadedFraction("crate", "objects"), 1.0f);
    // Three releases balance the two failed attempts and the good one.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(data.ReleaseResource("crate", "objects"));
    EXPECT_EQ(data.FindEntry("crate", "objects")->GetStream(), nullptr);
    EXPECT_EQ(data.GetLoadedFraction("crate", "objects"), 0.0f);
}

// Map names are made from the file name of the base texture without folder and extension, and
// looked up in the group of the scene: textures/rock.dds leads to rock_n in ground. A normal map
// alone gives shader 11, a height map beside it 13. Without maps, or with normal mapping off, the
// shader is 0.
TEST_F(GraphicDataTest, SceneFilesGetNormalAndHeightMapsOfTheirBaseTextures)
{
    struct Case
    {
        bool normalMapping;
        std::vector<const char*> maps;
        int32_t shader;
    };
    for (const Case& c :
         {Case{true, {"rock_n", "sand_n", "sand_h"}, 13}, Case{true, {"rock_n"}, 11},
          Case{true, {}, 0}, Case{false, {"rock_n", "sand_n", "sand_h"}, 0}})
    {
        SCOPED_TRACE(c.shader);
        // Maps from the case before would otherwise be found again and change the shader.
        RemoveTree("cast");
        NiNodePtr root = new NiNode;
        NiPointer<NiTriShape> rock = TexturedShape("textures/rock.dds");
        NiPointer<NiTriShape> sand = TexturedShape("sand.dds");
        root->AttachChild(rock);
        root->AttachChild(sand);
        ASSERT_TRUE(SaveScene("cast/ground/hill.nif", {root}));
        for (const char* map : c.maps)
            WriteFile(std::string("cast/ground/") + map + ".dds", "x");
        // Each case has a table of its own, so neither the setting nor loaded maps carry over. The
        // setting is made before the load because it decides which maps the load looks for.
        GraphicDataImpl table;
        table.AddRootFolder("cast");
        table.SetNormalMapping(c.normalMapping);
        ASSERT_TRUE(table.Initialize());
        EXPECT_TRUE(table.LoadResource("hill", "ground"));
        EXPECT_EQ(table.FindEntry("hill", "ground")->GetShader(), c.shader);
        // Without maps there is no entry for rock_n, so only the cases that wrote one ask about
        // it.
        if (!c.maps.empty())
        {
            EXPECT_EQ(table.IsLoaded("rock_n", "ground"), c.normalMapping);
        }
        if (c.shader == 13)
        {
            auto* node = NiDynamicCast(NiNode, table.FindEntry("hill", "ground")->GetSceneRoot());
            ASSERT_NE(node, nullptr);
            // Child 1 is the sand shape, the one with a height map. The cast relies on having
            // asked for the TEXTURING type.
            auto* texturing = static_cast<NiTexturingProperty*>(
                node->GetChildAt(1)->FindPropertyOfType(NiProperty::TEXTURING));
            ASSERT_NE(texturing, nullptr);
            ASSERT_NE(texturing->GetShaderMap(1), nullptr);
            // GetTexture is used only to compare pointers, but it takes a use like any other call;
            // the release below gives it back.
            EXPECT_EQ(texturing->GetShaderMap(1)->GetTexture(),
                      table.GetTexture("sand_h", "ground"));
            table.ReleaseResource("sand_h", "ground");
        }
        EXPECT_TRUE(table.ReleaseResource("hill", "ground"));
    }
}

// Fur wins over the normal map: with fur, lion_f and lion_n present the shader is 60 and lion_n is
// not even loaded. lion_n alone gives 7, no maps give 1. Turning normal mapping off leads to 1
// too, even with the fur maps there, so the setting governs both.
TEST_F(GraphicDataTest, ModelsTakeTheirShaderFromTheFurAndNormalMapsOfTheirGroup)
{
    struct Case
    {
        bool normalMapping;
        std::vector<const char*> maps;
        int32_t shader;
        bool normalLoaded;
    };
    for (const Case& c :
         {Case{true, {"fur", "lion_f", "lion_n"}, 60, false}, Case{true, {"lion_n"}, 7, true},
          Case{true, {}, 1, false}, Case{false, {"fur", "lion_f", "lion_n"}, 1, false}})
    {
        SCOPED_TRACE(c.shader);
        RemoveTree("cast");
        ASSERT_TRUE(SaveModel("cast/animals/lion", "lion"));
        for (const char* map : c.maps)
            WriteFile(std::string("cast/animals/lion/") + map + ".dds", "x");
        GraphicDataImpl table;
        table.AddRootFolder("cast");
        table.SetNormalMapping(c.normalMapping);
        ASSERT_TRUE(table.Initialize());
        ASSERT_EQ(table.GetKind("lion", "animals/lion"), 6);
        EXPECT_TRUE(table.LoadResource("lion", "animals/lion"));
        GraphicDataEntry* entry = table.FindEntry("lion", "animals/lion");
        ASSERT_NE(entry->GetActorManager(), nullptr);
        EXPECT_EQ(entry->GetShader(), c.shader);
        if (!c.maps.empty())
        {
            EXPECT_EQ(table.IsLoaded("lion_n", "animals/lion"), c.normalLoaded);
        }
        // A second load only counts; two releases unload; a third answers false.
        ActorManager* manager = entry->GetActorManager();
        EXPECT_TRUE(table.LoadResource("lion", "animals/lion"));
        EXPECT_EQ(entry->GetActorManager(), manager);
        EXPECT_TRUE(table.ReleaseResource("lion", "animals/lion"));
        EXPECT_TRUE(table.ReleaseResource("lion", "animals/lion"));
        EXPECT_EQ(entry->GetActorManager(), nullptr);
        EXPECT_FALSE(table.ReleaseResource("lion", "animals/lion"));
    }
}

// As with scenes, the failed load counts as a use and leaves no manager behind. The good load
// after it brings the count to 2, not 1.
TEST_F(GraphicDataTest, ADamagedModelHoldsNothingAndIsTriedAgain)
{
    WriteFile("cast/animals/lion/lion.kfm", "not a model");
    Scan();
    EXPECT_FALSE(data.LoadResource("lion", "animals/lion"));
    EXPECT_EQ(data.FindEntry("lion", "animals/lion")->GetActorManager(), nullptr);
    EXPECT_EQ(UseCount("lion", "animals/lion"), 1u);
    EXPECT_FALSE(data.IsLoading());
    ASSERT_TRUE(SaveModel("cast/animals/lion", "lion"));
    EXPECT_TRUE(data.LoadResource("lion", "animals/lion"));
    EXPECT_NE(data.FindEntry("lion", "animals/lion")->GetActorManager(), nullptr);
    EXPECT_EQ(UseCount("lion", "animals/lion"), 2u);
}

TEST_F(GraphicDataTest, TreesJoinThePlantSystemWhileLoaded)
{
    WriteFile("cast/plants/oak.spt", "size 5 1\nbranchtexture textures/bark.dds\n");
    WriteFile("cast/plants/bark_n.dds", "x");
    // The script is passed by address, so it has to live until the loads below are done, and a
    // later change to it takes effect without setting it again.
    CSpeedTreeWrapper::Script script;
    CSpeedTreeWrapper::SetScript(&script);
    // The setting must be on before the load for the tree to get bark_n. The name comes from
    // textures/bark.dds, reduced to its file name and looked up in the group plants.
    data.SetNormalMapping(true);
    Scan();
    // The plant system is shared by the whole program and may already hold trees, so counts are
    // compared with this start value and not with 0.
    const size_t trees = PLANTSYSTEM().GetTreeCount();
    EXPECT_TRUE(data.LoadResource("oak", "plants"));
    CSpeedTreeWrapper* tree = data.FindEntry("oak", "plants")->GetTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->HasBranchNormalMap());
    EXPECT_TRUE(PLANTSYSTEM().HasTree(tree));
    // The release destroys the table's hold on the tree, so it must leave the plant system as
    // well; the local pointer is not used after this.
    EXPECT_TRUE(data.ReleaseResource("oak", "plants"));
    EXPECT_EQ(PLANTSYSTEM().GetTreeCount(), trees);
    EXPECT_EQ(data.FindEntry("oak", "plants")->GetTree(), nullptr);

    // A tree that does not compute is not kept.
    script.compute = [] { return false; };
    EXPECT_FALSE(data.LoadResource("oak", "plants"));
    EXPECT_EQ(data.FindEntry("oak", "plants")->GetTree(), nullptr);
    EXPECT_EQ(PLANTSYSTEM().GetTreeCount(), trees);
    // The failed load has counted a use, so this release succeeds although there is no tree to
    // free.
    EXPECT_TRUE(data.ReleaseResource("oak", "plants"));
}

// Dependencies are looked up in the group of the resource. A load without names leaves the list
// open, so a later load can still fill it, even though the scene is already loaded. After that the
// list is fixed: sand is neither added nor loaded.
TEST_F(GraphicDataTest, DependenciesAreTakenOnceFromTheFirstLoadThatNamesThem)
{
    NiNodePtr root = new NiNode;
    ASSERT_TRUE(SaveScene("cast/objects/crate.nif", {root}));
    WriteFile("cast/objects/rock.dds", "x");
    WriteFile("cast/objects/sand.dds", "x");
    Scan();
    EXPECT_TRUE(data.LoadResource("crate", "objects"));
    GraphicDataEntry* entry = data.FindEntry("crate", "objects");
    EXPECT_EQ(entry->GetDependencyCount(), 0u);
    EXPECT_TRUE(data.LoadResource("crate", "objects", {"rock", "missing"}));
    ASSERT_EQ(entry->GetDependencyCount(), 2u);
    EXPECT_EQ(entry->GetDependency(0), data.FindEntry("rock", "objects")->GetTexture());
    // A name that is not found keeps its place as null, so the indices still match the list of
    // names. An index past the end gives null too; only the count tells the two apart.
    EXPECT_EQ(entry->GetDependency(1), nullptr);
    EXPECT_EQ(entry->GetDependency(2), nullptr);
    EXPECT_TRUE(data.LoadResource("crate", "objects", {"sand"}));
    EXPECT_EQ(entry->GetDependencyCount(), 2u);
    EXPECT_FALSE(data.IsLoaded("sand", "objects"));
}

// The camera is a child of the root and its scene is that same root. Such a ring of counted
// references never reaches zero by itself, so the release has to break it. The total object count
// shows whether it did.
TEST_F(GraphicDataTest, ASceneWhoseCameraSitsInsideItIsFreedOnReleaseAndClear)
{
    {
        // The camera shows the scene it belongs to.
        NiNodePtr root = new NiNode;
        NiPointer<NiCamera> camera = new NiCamera;
        root->AttachChild(camera);
        camera->SetScene(root);
        // The result is stored first so that the ring is undone before an ASSERT can leave the
        // test; otherwise these objects would leak into the counts of later tests.
        const bool saved = SaveScene("cast/objects/view.nif", {root});
        camera->SetScene(nullptr);
        ASSERT_TRUE(saved);
    }
    Scan();
    // A counted pointer keeps the entry alive after ClearAll, so the test decides when it goes.
    GraphicDataEntryPtr entry = data.FindEntry("view", "objects");
    ASSERT_TRUE(entry);
    // Taken after the scan and before the load, the number includes the entry but nothing from the
    // scene file.
    const int32_t live = NiRefObject::GetTotalObjectCount();
    ASSERT_TRUE(data.LoadResource("view", "objects"));
    auto* root = NiDynamicCast(NiNode, entry->GetSceneRoot());
    ASSERT_NE(root, nullptr);
    auto* camera = NiDynamicCast(NiCamera, root->GetChildAt(0));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetScene(), root);
    // After this the raw root and camera pointers refer to freed objects and must not be used.
    EXPECT_TRUE(data.ReleaseResource("view", "objects"));
    EXPECT_EQ(entry->GetStream(), nullptr);
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), live);

    // Clearing the table frees it the same way, once the entry held here goes too.
    ASSERT_TRUE(data.LoadResource("view", "objects"));
    // Confirms that the load really created objects; otherwise the comparison after clearing would
    // say nothing.
    EXPECT_GT(NiRefObject::GetTotalObjectCount(), live);
    data.ClearAll();
    entry = nullptr;
    // One less than before, because the entry itself was part of the start value and is now gone
    // along with its scene.
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), live - 1);
}

TEST_F(GraphicDataTest, GroupsLoadAndStartBackgroundLoadsByName)
{
    NiNodePtr root = new NiNode;
    ASSERT_TRUE(SaveScene("cast/objects/crate.nif", {root}));
    ASSERT_TRUE(SaveScene("cast/objects/barrel.nif", {root}));
    WriteFile("cast/objects/rock.dds", "x");
    Scan();
    data.LoadGroup("nothing");
    EXPECT_EQ(data.CountLoaded(), 0u);

    // Only scene files start in the background here; the image in the same group is left for
    // LoadGroup.
    data.StartBackgroundLoadGroup("objects");
    GraphicDataEntry* crate = data.FindEntry("crate", "objects");
    EXPECT_TRUE(crate->IsBackgroundLoadPending());
    // A full fraction does not mean the resource is in use: the load is still pending and its use
    // count is 0 until a real load takes it over.
    EXPECT_EQ(data.GetLoadedFraction("crate", "objects"), 1.0f);
    EXPECT_FALSE(data.FindEntry("rock", "objects")->IsBackgroundLoadPending());
    EXPECT_EQ(UseCount("crate", "objects"), 0u);

    // A normal load takes over the pending background load, so the flag is cleared and the scene
    // is there when the call returns.
    data.LoadGroup("objects");
    EXPECT_FALSE(crate->IsBackgroundLoadPending());
    EXPECT_NE(crate->GetSceneRoot(), nullptr);
    EXPECT_NE(data.FindEntry("barrel", "objects")->GetSceneRoot(), nullptr);
    // The three are crate, barrel and rock; two of them are scene files (kind 5).
    EXPECT_EQ(data.CountLoadedInGroup("objects"), 3u);
    EXPECT_EQ(data.CountLoadedOfKindInGroup(5, "objects"), 2u);
    // Clearing a group removes its entries even while they are loaded. The raw crate pointer must
    // not be used from here on, so the checks ask by name.
    data.ClearGroup("objects");
    EXPECT_FALSE(data.Exists("crate", "objects"));
    EXPECT_EQ(data.GetLoadedFraction("crate", "objects"), 0.0f);
}

// These are the cases with nothing to find. Extraction needs a model, so an image is refused, and
// a lookup gives null for a known entry as well as for an unknown one.
TEST_F(GraphicDataTest, ExtractedPathInterpolatorsAreFoundByKey)
{
    WriteFile("cast/x/rock.dds", "x");
    Scan();
    EXPECT_EQ(data.GetPathInterpolator(3, "rock", "x"), nullptr);
    EXPECT_FALSE(data.ExtractPathInterpolator(3, "rock", "x", "Bip01", 0)); // no model
    EXPECT_EQ(data.GetPathInterpolator(3, "missing", "x"), nullptr);
}
} // namespace
