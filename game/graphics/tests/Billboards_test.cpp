// Billboards, object icons and objective tags in the graphic system: the four sprite sets
// built at start-up and cached for the next, the tag settings, the icon sprite table, objects
// registered with the billboard system, and the quads the per-tick update draws.
#include "game/graphics/tests/FrameTestSupport.h"

#include "engine/main/NiTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/CBillboardSystem.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/ColorPicker.h"
#include "game/graphics/SpriteRepository.h"
#include "game/graphics/tests/GraphicObjectFixture.h"
#include "game/world/ParameterKeys.h"
#include "platform/speedtree/CSpeedTreeRT.h"
#include "platform/win32/Random.h"
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/system/EngineMessageBox.h"
#include "game/graphics/GraphicUtil.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/graphics/ShaderHelper.h"
#include "platform/d3d9/OpenGLDevice.h"
#include "platform/d3dx9/D3DXTexture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

namespace
{
using namespace graphicstest;

// Runs the graphic system's billboard path from item files to queued quads. The fixtures write
// items, models and images into a work folder, scan them and load the data store;
// InitializeBillboards then builds four sprite sets (plants, object icons, light rays, other
// objects) or loads them from the cache. Objects are added after that, and UpdateFrame queues the
// quads that tests read back by set and page. The last fixtures bring in real plants and an OpenGL
// device, whose page texels are examined.
constexpr const char* kIcons[] = {"happy",  "unsatisfied", "danger",   "dead",
                                  "health", "closed",      "research", "production"};

// Holds a small world whose items test the choice of sets: the fern is a plant, the statue and the
// kiosk carry the "billboard" key, and the bench lacks it and gets no sprite. StartDevice is
// virtual so that a derived fixture can bring another device.
class Billboards : public FrameTest
{
protected:
    void SetUp() override
    {
        // The device comes up before the base fixture, and so before the textures that need it.
        StartDevice();
        FrameTest::SetUp();
        // A cache left by an earlier test would be loaded, and the pages would not be built.
        RemoveTree("settings");
        WriteFile("bbdata/init/datatypes.ini",
                  "texturelayer=string\r\nwidth=ulong\r\nheight=ulong\r\nalphafactor=float\r\n"
                  "billboard=bool\r\ngraphic=bool\r\n");
        WriteFile("bbdata/init/plant/fern.ini", "graphic=1\r\n");
        WriteFile("bbdata/init/decoration/statue.ini", "graphic=1\r\nbillboard=0\r\n");
        WriteFile("bbdata/init/decoration/bench.ini", "graphic=1\r\n");
        WriteFile("bbdata/init/service/kiosk.ini", "graphic=1\r\nbillboard=1\r\n");
        WriteFile("bbdata/init/props/crate.ini", "graphic=1\r\n");
        UseData();
        for (const char* model :
             {"plant/fern", "decoration/statue", "decoration/bench", "service/kiosk"})
        {
            NiNodePtr root = new NiNode;
            root->AttachChild(TexturedShape("crate.dds"));
            ASSERT_TRUE(SaveScene(std::string("cast/") + model + ".nif", {root}));
        }
        // Three of the eight icon names get an image, so entries 1, 3 and 8 of the icon table have
        // a sprite and the other five stay 0.
        for (const char* icon : {"happy", "danger", "production"})
            WriteFile(std::string("cast/objecticons/") + icon + ".tga", TgaImage(8, 8));
        WriteFile("cast/environment/lightray.tga", TgaImage(8, 8));
        // This image is not packed by itself: it joins the light rays' set once the objective
        // texture item names it.
        WriteFile("cast/environment/beam.tga", TgaImage(8, 8));
        // Scanned once the files are on disk; a fixture that adds files later has to scan again.
        Scan();
    }
    void TearDown() override
    {
        // The base fixture ends first, while the data store and the device are still there, and
        // the device goes last. Under the OpenGL fixture the optional is empty and its reset does
        // nothing.
        FrameTest::TearDown();
        DATA() = ObjectDefinitionStore(WorkFolder());
        RemoveTree("bbdata");
        RemoveTree("settings");
        device.reset();
    }
    virtual void StartDevice() { device.emplace(); }
    // Replaces the whole store, so a test that writes another item calls this again to have it
    // read. Both directories are registered before Init.
    static void UseData()
    {
        DATA() = ObjectDefinitionStore(WorkFolder() + "/bbdata");
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        ASSERT_TRUE(DATA().Init());
    }
    // Sorted, so that tests compare which sprites a set holds and not the order in which they were
    // packed.
    std::vector<std::string> Names(uint16_t set) const
    {
        std::vector<std::string> names;
        for (const SpriteInfo& info : system.GetSpriteRepository()->GetSprites())
            if (info.setIndex == set)
                names.push_back(info.name);
        std::sort(names.begin(), names.end());
        return names;
    }
    // Adds 1 for a DDS page and 0 for another file, such as sprites.def. The settings folder has
    // to exist, as the iterator throws otherwise.
    static size_t PageFiles()
    {
        size_t pages = 0;
        for (const auto& entry : std::filesystem::directory_iterator(WorkFolder() + "/settings"))
            pages += entry.path().extension() == ".dds";
        return pages;
    }

    std::optional<RecordingRenderer> device;
};

TEST_F(Billboards, WithoutTheBillboardFeatureThereAreNoBillboards)
{
    GetGraphicSettings().enabledFeatures &= ~0x10u;
    // Billboards that are switched off are not a failure: the call answers true and leaves both
    // pointers null.
    EXPECT_TRUE(system.InitializeBillboards());
    EXPECT_EQ(system.GetSpriteRepository(), nullptr);
    EXPECT_EQ(system.GetBillboardSystem(), nullptr);
    // The frame runs without them.
    auto crate = Crate(1, {100, 0, 0});
    *crate->FindULongVariable(OBJECTICON) = 1;
    system.UpdateFrame(camera, 0.0f);
    EXPECT_TRUE(Graphic(crate)->m_Visible);
}

TEST_F(Billboards, TheFourSetsAreBuiltCachedAndLoadedAtTheNextStart)
{
    // The log is cleared before a start is examined, so that a message found in it comes from that
    // start.
    ClearLogs();
    ASSERT_TRUE(system.InitializeBillboards());
    SpriteRepository* sprites = system.GetSpriteRepository();
    ASSERT_NE(sprites, nullptr);
    ASSERT_EQ(sprites->GetSetCount(), 4);
    struct Expected
    {
        int32_t type;
        uint32_t shader;
        uint8_t stages;
        std::vector<std::string> names;
    };
    // In set order: plants, icons, light rays, other objects. Sets of type 1 are rendered from
    // models and use shader 17; sets of type 0 copy images and use shader 18. The bench has no
    // "billboard" key and appears in no set.
    const Expected expected[4] = {
        {1, 17, 4, {"fern"}},
        {0, 18, 1, {"danger", "happy", "production"}},
        {0, 18, 1, {"lightray"}},
        // Only the presence of "billboard" counts, not its value.
        {1, 17, 1, {"kiosk", "statue"}},
    };
    for (uint16_t s = 0; s < 4; ++s)
    {
        SCOPED_TRACE(s);
        const SpriteTextureSet& set = *sprites->GetSet(s);
        EXPECT_EQ(set.type, expected[s].type);
        EXPECT_EQ(set.shaderIndex, expected[s].shader);
        EXPECT_EQ(set.stages, expected[s].stages);
        EXPECT_EQ(Names(s), expected[s].names);
        EXPECT_EQ(set.textures.size(), 1u);
    }
    EXPECT_NE(LogText("console.log").find("billboard pages built"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(WorkFolder() + "/settings/sprites.def"));
    EXPECT_EQ(PageFiles(), 4u);
    // A copy and not a reference, because the list has to outlive the repository, which
    // TerminateBillboards gives up.
    const std::vector<SpriteInfo> built = sprites->GetSprites();
    const uint32_t iconPageWidth = sprites->GetTexture(1, 0)->GetWidth();
    EXPECT_EQ(iconPageWidth, 3u * 8u); // packed tightly: three 8-pixel icons in a row

    // The next start loads the pages instead of building them.
    system.TerminateBillboards();
    ClearLogs();
    ASSERT_TRUE(system.InitializeBillboards());
    // Fetched anew, since the pointer taken before the termination no longer holds.
    sprites = system.GetSpriteRepository();
    EXPECT_NE(LogText("console.log").find("billboard pages loaded from the cache"),
              std::string::npos);
    EXPECT_EQ(LogText("console.log").find("billboard pages built"), std::string::npos);
    // Order counts as well as content: the icon table and the tag setting keep sprites by index,
    // so the cache has to give back the same positions.
    ASSERT_EQ(sprites->GetSprites().size(), built.size());
    for (size_t i = 0; i < built.size(); ++i)
    {
        EXPECT_EQ(sprites->GetSprites()[i].name, built[i].name);
        EXPECT_EQ(sprites->GetSprites()[i].offsetX, built[i].offsetX);
    }
    ASSERT_NE(sprites->GetTexture(1, 0), nullptr);
    EXPECT_EQ(sprites->GetTexture(1, 0)->GetWidth(), iconPageWidth);
    EXPECT_EQ(PageFiles(), 4u);
}

// Rendering the plant pictures sways the wind, which draws from the process-wide generator: a
// start that builds the pages must leave it where one that loads them does, or everything the
// start-up draws after them (grass blades, wind, light rays) would differ between the two.
TEST_F(Billboards, BuildingOrLoadingThePagesLeavesTheRandomSequenceAsItWas)
{
    // The first pass builds, as SetUp removed the cache; it leaves its files behind, so the second
    // pass loads them.
    for (const char* start : {"built", "loaded from the cache"})
    {
        SCOPED_TRACE(start);
        ClearLogs();
        // Seeded anew for each pass. A state equal to the seed after the start means that whatever
        // was drawn from the generator has been undone.
        platform::CrtSrand(4711);
        ASSERT_TRUE(system.InitializeBillboards());
        EXPECT_NE(LogText("console.log").find(std::string("billboard pages ") + start),
                  std::string::npos);
        EXPECT_EQ(platform::GlobalRandom().State(), 4711u);
        system.TerminateBillboards();
    }
}

TEST_F(Billboards, AStaleCacheIsRebuilt)
{
    ASSERT_TRUE(system.InitializeBillboards());
    system.TerminateBillboards();
    // A newer object file makes the cache stale.
    WriteFile("bbdata/init/plant/oak.ini", "graphic=1\r\n");
    // Set an hour ahead, so that the file is newer than the time in the cache even if both were
    // written within one tick of the file clock.
    std::filesystem::last_write_time(WorkFolder() + "/bbdata/init/plant/oak.ini",
                                     std::filesystem::file_time_type::clock::now() +
                                         std::chrono::hours(1));
    UseData();
    ClearLogs();
    ASSERT_TRUE(system.InitializeBillboards());
    EXPECT_NE(LogText("console.log").find("billboard pages built"), std::string::npos);
}

TEST_F(Billboards, ThreeStagesStillGivePlantSprites)
{
    // Three stages of 128 pixels need 384 rows. AddTextureSet takes nothing but powers of two, so
    // without the rounding to 512 the plants would have no set.
    system.m_AlphaSteps = 3;
    ASSERT_TRUE(system.InitializeBillboards());
    const SpriteTextureSet& plants = *system.GetSpriteRepository()->GetSet(0);
    EXPECT_EQ(plants.stages, 3);
    EXPECT_EQ(plants.atlasHeight, 512); // 384 rounded up
    EXPECT_EQ(Names(0), std::vector<std::string>{"fern"});
}

TEST_F(Billboards, TheMemoryEstimateTakesInTheRepositoryTheBillboardsAndTheIconTable)
{
    const uint32_t without = system.EstimateMemory();
    ASSERT_TRUE(system.InitializeBillboards());
    const SpriteRepository* sprites = system.GetSpriteRepository();
    const CBillboardSystem* billboards = system.GetBillboardSystem();
    ASSERT_TRUE(sprites && billboards);
    EXPECT_GT(sprites->EstimateMemory(),
              sizeof(SpriteRepository) + 4 * sizeof(SpriteTextureSet) + 7 * sizeof(SpriteInfo));
    EXPECT_GE(billboards->EstimateMemory(), sizeof(CBillboardSystem));
    // The icon table adds nine 16-bit entries, 18 bytes: index 0 and the eight icons.
    EXPECT_EQ(system.EstimateMemory(), without + sprites->EstimateMemory() + 92u +
                                           billboards->EstimateMemory() + 60u +
                                           (std::size(kIcons) + 1) * sizeof(uint16_t));
    // A registered object counts.
    const uint32_t before = billboards->EstimateMemory();
    ASSERT_TRUE(system.GetBillboardSystem()->AddObjectBillboard(1, "kiosk", "service"));
    EXPECT_GT(billboards->EstimateMemory(), before);
    system.TerminateBillboards();
    EXPECT_EQ(system.EstimateMemory(), without);
}

TEST_F(Billboards, TheTagSettingsComeFromTheObjectiveTextureItem)
{
    // The item gives neither width nor alphafactor, to show what they become: 0 for the width,
    // 0.75 for the alpha.
    WriteFile("bbdata/init/objectivetexture.ini", "texturelayer=beam\r\nheight=500\r\n");
    UseData();
    ASSERT_TRUE(system.InitializeBillboards());
    EXPECT_EQ(Names(2), (std::vector<std::string>{"beam", "lightray"}));
    uint16_t beam = 0;
    ASSERT_TRUE(system.GetSpriteRepository()->FindSprite("beam", "environment", beam));
    EXPECT_EQ(system.m_TagSprite, beam + 1); // the table holds the index plus one
    EXPECT_EQ(system.m_TagWidth, 0.0f);      // a missing width is 0
    EXPECT_EQ(system.m_TagHeight, 500.0f);
    EXPECT_EQ(system.m_TagAlpha, 0.75f);
}

TEST_F(Billboards, EachIconIndexHasItsSpriteAndIndexZeroNone)
{
    ASSERT_TRUE(system.InitializeBillboards());
    const std::vector<uint16_t>& table = system.GetIconSprites();
    ASSERT_EQ(table.size(), 9u);
    EXPECT_EQ(table[0], 0);
    const SpriteRepository& sprites = *system.GetSpriteRepository();
    // Icon i is named by kIcons[i - 1], so index 3 is "danger". An entry holds the sprite index
    // plus one, which leaves 0 free to say that there is no sprite.
    for (size_t i = 1; i < 9; ++i)
    {
        uint16_t index = 0;
        const bool found = sprites.FindSprite(kIcons[i - 1], "ObjectIcons", index); // any case
        EXPECT_EQ(table[i], found ? index + 1 : 0) << i;
    }
    EXPECT_EQ(sprites.GetSprites()[table[1] - 1].name, "happy");
    EXPECT_EQ(table[2], 0); // no image "unsatisfied"
    EXPECT_EQ(sprites.GetSprites()[table[8] - 1].name, "production");
}

// Starts the billboards before a test adds its objects, because an object is registered with the
// billboard system as it is added to the graphic system.
class DrawnBillboards : public Billboards
{
protected:
    void SetUp() override
    {
        Billboards::SetUp();
        ASSERT_TRUE(system.InitializeBillboards());
        billboards = system.GetBillboardSystem();
    }
    CBillboardSystem* billboards = nullptr;
};

TEST_F(DrawnBillboards, IconsShowByIndexSizeAndFade)
{
    // The sizes follow distance x 2 / 45 with a minimum of 25: 562.5 gives exactly 25, 720 gives
    // 32 and 900 gives 40. The alpha of 0.5 at 900 fits a fade from 800 to a cull distance of
    // 1000: (1000 - 900) / 200.
    struct Case
    {
        const char* what;
        uint32_t icon;
        float distance;
        bool shown;
        float size, alpha;
    };
    for (const Case& c : {
             Case{"index 0 never shows", 0, 100.0f, false, 0, 0},
             Case{"near: the smallest size", 1, 100.0f, true, 25.0f, 1.0f},
             Case{"just below 562.5 still 25", 8, 562.0f, true, 25.0f, 1.0f},
             Case{"grows with the distance", 3, 720.0f, true, 32.0f, 1.0f},
             Case{"fading past 80 % of the cull distance", 1, 900.0f, true, 40.0f, 0.5f},
             Case{"an icon without an image", 2, 100.0f, false, 0, 0},
             Case{"index 9 is past the table", 9, 100.0f, false, 0, 0},
             Case{"a huge index too", 0xFFFFFFFFu, 100.0f, false, 0, 0},
         })
    {
        SCOPED_TRACE(c.what);
        auto crate = Crate(1, {c.distance, 0, 0});
        *crate->FindULongVariable(OBJECTICON) = c.icon;
        system.UpdateFrame(camera, 0.0f); // makes the graphic's cull distance current
        // This update draws with that distance. It does not double the icon, because the batches
        // start empty in each frame.
        system.UpdateFrame(camera, 0.0f);
        const auto icons = Quads(*billboards, 1, 0);
        ASSERT_EQ(icons.size(), c.shown ? 1u : 0u);
        if (c.shown)
        {
            EXPECT_NEAR(icons[0].Width(), c.size, 1e-3f);
            EXPECT_NEAR(icons[0].Height(), c.size, 1e-3f);
            EXPECT_NEAR(icons[0].color.a, c.alpha, 1e-5f);
            // 2.25 times the dimension's z (2) above the object.
            EXPECT_NEAR((icons[0].Foot() - NiPoint3(c.distance, 0, 4.5f)).Length(), 0.0f, 1e-3f);
        }
        // Taken out of both the graphic system and the object manager, so that the next case can
        // make a crate with id 1 again.
        system.RemoveObject(1);
        GAMEOBJECTMANAGER().DestroyObject(1);
    }
}

TEST_F(DrawnBillboards, IconsNeedTheIconFeatureAndTheDisplayFlag)
{
    auto crate = Crate(1, {100, 0, 0});
    *crate->FindULongVariable(OBJECTICON) = 1;
    const uint32_t features = GetGraphicSettings().enabledFeatures;
    struct Case
    {
        bool feature, flag, shown;
    };
    // Both switches on, then one of them off at a time: either is enough to hide the icon.
    for (const Case& c :
         {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}})
    {
        SCOPED_TRACE(::testing::Message() << "feature " << c.feature << ", flag " << c.flag);
        GetGraphicSettings().enabledFeatures = c.feature ? (features | 0x01u) : (features & ~0x01u);
        system.m_DisplayFlags = c.flag ? GraphicSystemImpl::kDisplayObjectIcons : 0u;
        system.UpdateFrame(camera, 0.0f);
        system.UpdateFrame(camera, 0.0f);
        EXPECT_EQ(Quads(*billboards, 1, 0).size(), c.shown ? 1u : 0u);
    }
    // The features live in settings outside the fixture, so they are put back for the tests that
    // follow.
    GetGraphicSettings().enabledFeatures = features;
}

TEST_F(DrawnBillboards, ObjectsWithASpriteAreDrawnAsBillboardsPastTheirFarDistance)
{
    // At 600 the kiosk lies past its far distance of 500 and within its hide distance of 1000, the
    // range in which the billboard is drawn for the model.
    auto kiosk = std::make_shared<GameObject>("kiosk", "service", false);
    kiosk->SetId(7);
    Bool(*kiosk, "graphic", true);
    *kiosk->FindVec3VariableByName("translation") = NiPoint3{600, 0, 0};
    kiosk->AddFloatVariable("hidedistance", 1000.0f);
    kiosk->AddFloatVariable("fardistance", 500.0f);
    kiosk->AddFloatVariable("decay", 1.0f);
    // Has to follow the variables added above, since it reads them, and comes before the graphic
    // system gets the object.
    kiosk->ReadDistanceSettings();
    ASSERT_TRUE(GAMEOBJECTMANAGER().AddObject(kiosk));
    ASSERT_TRUE(system.AddObject(kiosk));
    // The kiosk has a sprite in set 3 and is registered under its object id; the crate from
    // "props" has no sprite and is not.
    EXPECT_TRUE(billboards->HasObjectBillboard(7));
    EXPECT_TRUE(system.GetGraphicObject(7)->m_Billboard);
    auto crate = Crate(1, {100, 0, 0});
    EXPECT_FALSE(billboards->HasObjectBillboard(1));

    system.UpdateFrame(camera, 0.0f);
    const auto quads = Quads(*billboards, 3, 0);
    ASSERT_EQ(quads.size(), 1u);
    uint16_t sprite = 0;
    ASSERT_TRUE(system.GetSpriteRepository()->FindSprite("kiosk", "service", sprite));
    const float kioskSize = system.GetSpriteRepository()->GetObjectSize(sprite);
    EXPECT_GT(kioskSize, 0.0f);
    // Standing at the object, as wide and high as the object, facing the camera at the origin.
    EXPECT_NEAR((quads[0].Foot() - NiPoint3(600, 0, 0)).Length(), 0.0f, 1e-3f);
    EXPECT_NEAR(quads[0].Width(), kioskSize, 1e-3f);
    EXPECT_NEAR(quads[0].Height(), kioskSize, 1e-3f);
    // With the camera on the x axis the width runs along y, so the corner keeps the object's x.
    EXPECT_NEAR(quads[0].corners[0].x, 600.0f, 1e-3f);
    EXPECT_EQ(quads[0].color.a, 1.0f);

    // Within the far distance the object is drawn, not its billboard.
    *kiosk->FindVec3VariableByName("translation") = NiPoint3{300, 0, 0};
    *kiosk->FindFloatVariableByName("decay") = 0.5f;
    // At 300 the kiosk is nearer than 500. The batch filled by the frame before is empty again
    // after this update.
    system.UpdateFrame(camera, 0.0f);
    EXPECT_TRUE(Quads(*billboards, 3, 0).empty());

    system.RemoveObject(7);
    EXPECT_FALSE(billboards->HasObjectBillboard(7));
}

TEST_F(DrawnBillboards, AnObjectShownAsABillboardIsPickedThroughItsQuad)
{
    auto kiosk = std::make_shared<GameObject>("kiosk", "service", false);
    kiosk->SetId(7);
    Bool(*kiosk, "graphic", true);
    *kiosk->FindVec3VariableByName("translation") = NiPoint3{600, 0, 0};
    kiosk->AddFloatVariable("hidedistance", 1000.0f);
    kiosk->AddFloatVariable("fardistance", 500.0f);
    kiosk->ReadDistanceSettings();
    ASSERT_TRUE(GAMEOBJECTMANAGER().AddObject(kiosk));
    ASSERT_TRUE(system.AddObject(kiosk));
    // The master camera stands where the frame's camera does: at the origin, along +x.
    auto master = std::make_shared<GameObject>("master", "camera", false);
    master->SetId(1);
    master->AddBoolVariable("camera", true);
    master->AddFloatVariable("zoom", 1.0f);
    master->AddFloatVariable("nearplane", 1.0f);
    master->AddFloatVariable("farplane", 100000.0f);
    ASSERT_TRUE(GAMEOBJECTMANAGER().AddObject(master));
    CAMERASYSTEM().RemoveAllCameras();
    // A guard and not plain code at the end, because a failed ASSERT returns at once and would
    // leave the hook, cameras and captures to later tests. The hook also refers to local variables
    // of this test and must not be called after them.
    struct Restore
    {
        GraphicSystemImpl& system;
        ~Restore()
        {
            ColorPicker::SetDrawnHook(nullptr);
            CAMERASYSTEM().RemoveAllCameras();
            CAMERASYSTEM().SetMaster(0);
            system.ReleaseCaptures();
        }
    } restore{system};
    ASSERT_TRUE(CAMERASYSTEM().AddCamera(master));
    CAMERASYSTEM().SetMaster(1);
    ASSERT_TRUE(system.CreateColorPicker());

    // The frame runs before the pick: it chooses the billboard for the kiosk and queues the quad
    // that the pick takes over.
    system.UpdateFrame(camera, 0.0f);
    GraphicObject* graphic = system.GetGraphicObject(7);
    ASSERT_TRUE(graphic->IsBillboardShown());
    const auto quads = Quads(*billboards, 3, 0);
    ASSERT_EQ(quads.size(), 1u);

    // The pick draws the quad alone, in the kiosk's colour; the hook "reads" that colour back.
    platform::RecordingDevice* recorder = device->driver.LastDevice();
    ASSERT_NE(recorder, nullptr);
    const uint32_t drawsBefore = recorder->DrawCount();
    uint32_t drawsInPick = 0;
    ColorPicker::SetDrawnHook(
        [&](ColorPicker& picker)
        {
            drawsInPick = recorder->DrawCount() - drawsBefore;
            // The recording device makes no pixels, so the hook writes the answer itself: the
            // kiosk's number as a colour with full alpha, at column 16 of row 16, four bytes a
            // pixel.
            const uint32_t pixel = 0xFF000000u | picker.FindNumber(graphic->GetRoot());
            auto* texture = dynamic_cast<platform::RecordingTexture*>(picker.GetTargetTexture());
            ASSERT_NE(texture, nullptr);
            platform::RecordingSurface* level = texture->Level(0);
            std::memcpy(level->Bytes().data() + 16 * level->Pitch() + 16 * 4, &pixel, 4);
        });
    const ColorPicker& picker = *system.GetColorPicker();
    const uint32_t picked =
        system.PickObject(picker.GetScreenWidth() / 2, picker.GetScreenHeight() / 2);
    EXPECT_EQ(picked, 7u);
    // A single draw means that the pick drew the quad without the kiosk's model.
    EXPECT_EQ(drawsInPick, 1u);
    NiTriShape* pick = billboards->GetPickShape();
    ASSERT_NE(pick, nullptr);
    // The pick quad has the corners queued in the frame, so what is picked is what was shown.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR((pick->GetModelData()->GetVertices()[i] - quads[0].corners[i]).Length(), 0.0f,
                    1e-4f)
            << i;
    uint16_t sprite = 0;
    ASSERT_TRUE(system.GetSpriteRepository()->FindSprite("kiosk", "service", sprite));
    auto* texturing =
        static_cast<NiTexturingProperty*>(pick->FindPropertyOfType(NiProperty::TEXTURING));
    ASSERT_NE(texturing, nullptr);
    ASSERT_NE(texturing->GetShaderMap(0), nullptr);
    EXPECT_EQ(texturing->GetShaderMap(0)->GetTexture(),
              system.GetSpriteRepository()->GetTextureForSprite(sprite));
}
// Two lindens (trees of the library) and two tulips (models) among the plants, the camera moved
// along them: only the objects past their far distance queue a quad, each at its own size and on
// its own cell of the plant page.
class PlantBillboards : public Billboards
{
protected:
    // The base fixture makes its folders and items first; the files added here then need a scan
    // and a data load of their own before the billboards are built.
    void SetUp() override
    {
        Billboards::SetUp();
        // The sample zoo's linden (a tree of the library) and tulip (a model).
        for (const char* item : {"linden", "tulip"})
            WriteFile(std::string("bbdata/init/plant/") + item + ".ini", "graphic=1\r\n");
        const std::filesystem::path from =
            std::filesystem::path(TAMBER_SOURCE_DIR) / "data/cast/plant";
        for (const auto& file : std::filesystem::directory_iterator(from))
        {
            const std::filesystem::path to =
                std::filesystem::path(WorkFolder()) / "cast/plant" / file.path().filename();
            std::filesystem::copy_file(file.path(), to,
                                       std::filesystem::copy_options::overwrite_existing);
            // Remembered for TearDown, since the base fixture removes bbdata and settings but not
            // the files under cast.
            copied.push_back(to);
        }
        Scan();
        UseData();
        CSpeedTreeRT::SetDropToBillboard(true); // as the plant system sets the library up
        BeforeBillboards();
        ASSERT_TRUE(system.InitializeBillboards());
        billboards = system.GetBillboardSystem();
    }
    void TearDown() override
    {
        // The tree library keeps the switch and the camera in static state, so both are put back
        // for later tests.
        CSpeedTreeRT::SetDropToBillboard(false);
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        const float down[3] = {0.0f, -1.0f, 0.0f};
        CSpeedTreeRT::SetCamera(origin, down);
        Billboards::TearDown();
        for (const std::filesystem::path& file : copied)
            std::filesystem::remove(file);
    }
    // A derived fixture sets up shaders and lights here, after the data is loaded and before the
    // plant pictures are rendered.
    virtual void BeforeBillboards() {}
    // Makes a plant with a far distance of 1000 and a hide distance of 50000, farther than the
    // cameras here ever stand. It uses EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    std::shared_ptr<GameObject> Plant(uint32_t id, const char* name, const NiPoint3& at)
    {
        auto object = std::make_shared<GameObject>(name, "plant", false);
        object->SetId(id);
        Bool(*object, "graphic", true);
        *object->FindVec3VariableByName("translation") = at;
        object->AddFloatVariable("hidedistance", 50000.0f);
        object->AddFloatVariable("neardistance", 100.0f);
        object->AddFloatVariable("fardistance", 1000.0f);
        object->ReadDistanceSettings();
        EXPECT_TRUE(GAMEOBJECTMANAGER().AddObject(object));
        EXPECT_TRUE(system.AddObject(object));
        return object;
    }
    CBillboardSystem* billboards = nullptr;
    std::vector<std::filesystem::path> copied;
};

TEST_F(PlantBillboards, OnlyFarPlantsQueueTheirOwnCellAtTheirOwnSize)
{
    SpriteRepository& sprites = *system.GetSpriteRepository();
    uint16_t lindenSprite = 0, tulipSprite = 0;
    ASSERT_TRUE(sprites.FindSprite("linden", "plant", lindenSprite));
    ASSERT_TRUE(sprites.FindSprite("tulip", "plant", tulipSprite));
    const float lindenSize = sprites.GetObjectSize(lindenSprite);
    const float tulipSize = sprites.GetObjectSize(tulipSprite);
    ASSERT_GT(lindenSize, 0.0f);
    ASSERT_GT(tulipSize, 0.0f);
    Plant(7, "linden", {300, 0, 0});
    Plant(8, "linden", {3400, 100, 0});
    Plant(9, "tulip", {200, -50, 0});
    Plant(10, "tulip", {2500, -100, 0});
    for (uint32_t id = 7; id <= 10; ++id)
        EXPECT_TRUE(system.GetGraphicObject(id)->m_Billboard) << id;

    // From the origin, 7 and 9 are within 1000, while 8 and 10 are beyond it. From x = -2000 all
    // four are beyond. From x = 2000, 7 and 9 lie behind the camera and 10 is about 510 away,
    // which leaves 8 at about 1404.
    struct Case
    {
        const char* what;
        float cameraX;
        std::vector<uint32_t> far; // the ids drawn as billboards, far to near
    };
    // The camera looks along +x: plants behind it are not drawn at all.
    for (const Case& c : {Case{"from the origin", 0.0f, {8, 10}},
                          Case{"moved back", -2000.0f, {8, 10, 7, 9}},
                          Case{"moved past the near ones", 2000.0f, {8}}})
    {
        SCOPED_TRACE(c.what);
        camera->SetTranslate(NiPoint3(c.cameraX, 0.0f, 0.0f));
        camera->Update(0.0f, true);
        // The tree library has a camera of its own that has to move with the frame's. The vector
        // handed to it is -x, while the view runs along +x.
        const float eye[3] = {c.cameraX, 0.0f, 0.0f};
        const float along[3] = {-1.0f, 0.0f, 0.0f};
        CSpeedTreeRT::SetCamera(eye, along);
        system.UpdateFrame(camera, 0.0f);
        system.UpdateFrame(camera, 0.0f);

        const CBillboardSystem::BillboardBatch* batch = billboards->GetBatch(0, 0);
        ASSERT_NE(batch, nullptr);
        const auto quads = Quads(*billboards, 0, 0);
        // Collected by ascending id, while the cases list ids from far to near, so a sorted copy
        // is compared.
        std::vector<uint32_t> drawn;
        for (uint32_t id = 7; id <= 10; ++id)
            if (system.GetGraphicObject(id)->m_Visible &&
                system.GetGraphicObject(id)->IsBillboardShown())
                drawn.push_back(id);
        std::vector<uint32_t> expected = c.far;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(drawn, expected);
        ASSERT_EQ(quads.size(), c.far.size());
        // Quad q owns four vertices from 4 * q on, in the order bottom left, bottom right, top
        // right, top left.
        const NiPoint2* uvs = batch->shape->GetModelData()->GetTextures();
        for (size_t q = 0; q < quads.size(); ++q)
        {
            // Quad q has to belong to entry q of the list from far to near, so the loop checks the
            // drawing order too.
            const uint32_t id = c.far[q];
            SCOPED_TRACE(id);
            const bool linden = id <= 8;
            const float size = linden ? lindenSize : tulipSize;
            const NiPoint3 at =
                *GAMEOBJECTMANAGER().FindObject(id)->FindVec3VariableByName("translation");
            EXPECT_NEAR((quads[q].Foot() - at).Length(), 0.0f, 1e-2f);
            // Facing the camera (the heading is an approximation): the width runs across the line
            // of sight.
            const NiPoint3 across = quads[q].corners[1] - quads[q].corners[0];
            // The dot product of perpendicular lines is 0, and x and y are enough because the quad
            // stands upright. The bound grows with both lengths, so it limits the cosine of the
            // angle to 0.02.
            const NiPoint3 sight = NiPoint3(c.cameraX, 0.0f, 0.0f) - at;
            EXPECT_NEAR(across.x * sight.x + across.y * sight.y, 0.0f,
                        0.02f * across.Length() * sight.Length()); // within about a degree
            EXPECT_NEAR(quads[q].Height(), size, 1e-2f);
            EXPECT_NEAR(quads[q].Width(), size, 1e-2f);
            float umin = 0, vmin = 0, umax = 0, vmax = 0;
            // Coordinates of stage 0. The stages of a sprite lie below one another, so u is the
            // same for all of them and can be compared; for v the test compares just the height of
            // a cell.
            ASSERT_TRUE(sprites.GetSpriteTexCoords(linden ? lindenSprite : tulipSprite, 0, 0, umin, vmin,
                                                   umax, vmax));
            NiTexture* page = sprites.GetTexture(0, 0);
            // One cell wide and high, whatever stage the plant is in.
            EXPECT_NEAR(uvs[4 * q + 1].x - uvs[4 * q].x, 128.0f / float(page->GetWidth()), 1e-5f);
            EXPECT_NEAR(uvs[4 * q].x, umin, 1e-5f);
            EXPECT_NEAR(uvs[4 * q + 1].x, umax, 1e-5f);
            EXPECT_NEAR(uvs[4 * q].y - uvs[4 * q + 3].y, 128.0f / float(page->GetHeight()), 1e-5f);
        }
    }
}

// The plant page as the start-up builds it, drawn on the headless OpenGL device with the game's
// shaders (data/shader) and the light system's lights: the linden's pictures carry its bark and
// leaf colours, and the tulip's cell holds its picture.
class PlantPicturesOnOpenGL : public PlantBillboards
{
protected:
    // Builds the renderer on the OpenGL driver and leaves the recording device empty. The message
    // box is replaced first, so that an error during the start cannot halt the run.
    void StartDevice() override
    {
        oldBox = EngineMessageBox;
        EngineMessageBox = &graphicstest::SilentBox;
        CopyShippedShaders();
        driver.Install();
        renderer = graphicstest::CreateImmediateRenderer(64, 64);
        ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
    }
    void BeforeBillboards() override
    {
        // The game's shaders in place of the scripted ones, compiled as at start-up.
        NiD3DShaderFactory::MakeActive();
        ShaderHelper helper;
        ASSERT_TRUE(helper.Initialize(""));
        ASSERT_TRUE(SHADERSYSTEM().Initialize());
        // Written over the base fixture's file, so it repeats those keys and adds the types of the
        // light's keys.
        WriteFile("bbdata/init/datatypes.ini",
                  "texturelayer=string\r\nwidth=ulong\r\nheight=ulong\r\nalphafactor=float\r\n"
                  "billboard=bool\r\ngraphic=bool\r\nlight=bool\r\nambient=nicolor\r\n"
                  "diffuse=nicolor\r\nspecular=nicolor\r\ndimmer=float\r\n"
                  "startdirection=float\r\nstartpitch=float\r\n");
        WriteFile("bbdata/init/light/master.ini",
                  "light=1\r\nambient=0.45,0.45,0.5\r\ndiffuse=0.9,0.88,0.8\r\n"
                  "specular=0.3,0.3,0.3\r\ndimmer=1\r\nstartdirection=135\r\nstartpitch=-50\r\n");
        UseData();
        ASSERT_TRUE(LIGHTSYSTEM().Initialize());
    }
    void TearDown() override
    {
        // The base part lets go of pages and objects while the renderer still lives; lights and
        // shaders follow, and then the renderer. The message box comes back last, so the silent
        // one covers the shutdown as well.
        PlantBillboards::TearDown();
        LIGHTSYSTEM().Terminate();
        SHADERSYSTEM().ReleaseShaders();
        ShutDownRenderer(renderer);
        RemoveTree("shader");
        EngineMessageBox = oldBox;
    }

    // The page's texels as ARGB, top row first.
    static std::vector<uint32_t> PageTexels(NiTexture* page, uint32_t& width, uint32_t& height)
    {
        std::vector<uint32_t> argb;
        platform::IDirect3DTexture9* texture = GetD3DTexture(page);
        platform::IDirect3DSurface9* surface = nullptr;
        if (!texture || platform::FAILED(texture->GetSurfaceLevel(0, &surface)) || !surface)
            return argb;
        if (platform::FAILED(
                platform::D3DXReadSurfaceTexels(surface, nullptr, width, height, argb)))
            argb.clear();
        surface->Release();
        return argb;
    }

    platform::OpenGLDriver driver{platform::OpenGLPresentation::Headless};
    NiDX9RendererPtr renderer;
    decltype(EngineMessageBox) oldBox = nullptr;
};

TEST_F(PlantPicturesOnOpenGL, TheLindenIsPicturedInColourAndTheTulipIsPictured)
{
    SpriteRepository& sprites = *system.GetSpriteRepository();
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> texels = PageTexels(sprites.GetTexture(0, 0), width, height);
    ASSERT_EQ(texels.size(), size_t(width) * height);
    // Most drawn texels coloured (the linden's green and brown, the tulip card's red), not the
    // near-black of a model lit from below or drawn from its maps' smallest levels.
    for (const char* name : {"linden", "tulip"})
    {
        SCOPED_TRACE(name);
        uint16_t sprite = 0;
        ASSERT_TRUE(sprites.FindSprite(name, "plant", sprite));
        const SpriteInfo& info = sprites.GetSprites()[sprite];
        // The first stage (the plant in full leaf), first view.
        uint32_t drawn = 0, colouredTexels = 0;
        // Walks one cell from the block's top-left corner, cut off at the edge of the page.
        for (uint32_t y = info.offsetY; y < info.offsetY + info.cellSize && y < height; ++y)
            for (uint32_t x = info.offsetX; x < info.offsetX + info.cellSize && x < width; ++x)
            {
                const uint32_t c = texels[size_t(y) * width + x];
                if ((c >> 24) < 128)
                    continue;
                ++drawn;
                const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
                // Coloured means bright enough, with red or green more than 8 above blue: (90, 70,
                // 40) counts, (20, 20, 20) is too dark, and the grey (100, 100, 100) has no
                // colour.
                colouredTexels += r + g > 60 && (g > b + 8 || r > b + 8);
            }
        // Keeps the share of coloured texels from being judged on a nearly empty cell.
        EXPECT_GT(drawn, 40u);
        EXPECT_GT(colouredTexels, drawn / 2);
    }
}
} // namespace
