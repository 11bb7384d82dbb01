// The graphic system's frame: visibility by hide distance, "HIDEONSTOP" with "STOP" and the
// view's side faces; the variable copy; the frozen update; the ground point under the mouse;
// the render order with its variants (under water, preview, late trees).
#include "game/graphics/tests/FrameTestSupport.h"

#include "engine/main/NiAlphaAccumulator.h"
#include "engine/main/NiGeometryData.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/environment/EnvironmentWaterViewerSSImpl.h"
#include "game/graphics/CBillboardSystem.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/graphics/tests/GraphicObjectFixture.h"
#include "game/graphics/tests/GroundCastFolder.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <algorithm>
#include <filesystem>

namespace
{
using namespace graphicstest;

using FrameUpdate = FrameTest;

// The crate stands in plain view at 100 units, so its flag would go up if the update did any work.
// The empty log shows that no sibling system was called either.
TEST_F(FrameUpdate, WithoutACameraNothingHappens)
{
    auto crate = Crate(1, {100, 0, 0});
    EXPECT_FALSE(system.UpdateFrame(nullptr, 1.0f));
    system.Render(nullptr, false);
    // A camera without a renderer draws nothing either.
    system.Render(camera, false);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(Graphic(crate)->m_Visible);
}

TEST_F(FrameUpdate, VisibilityFollowsHideDistanceStopAndTheSideFaces)
{
    struct Case
    {
        const char* what;
        NiPoint3 at;
        bool hideOnStop, stop;
        bool visible;
    };
    // Raised before each use, so every case gets an object with a new id, starting at 11.
    uint32_t id = 10;
    for (const Case& c : {
             Case{"in front, in range", {500, 0, 0}, false, false, true},
             Case{"exactly at the hide distance", {1000, 0, 0}, false, false, false},
             Case{"beyond the hide distance", {1500, 0, 0}, false, false, false},
             Case{"hide on stop and stopped", {100, 0, 0}, true, true, false},
             Case{"hide on stop, running", {100, 0, 0}, true, false, true},
             Case{"stopped, not hidden on stop", {100, 0, 0}, false, true, true},
             Case{"off to the side", {100, 400, 0}, false, false, false},
             Case{"before the near plane, which is not tested", {0.5f, 0, 0}, false, false, true},
         })
    {
        SCOPED_TRACE(c.what);
        auto object = Crate(++id, c.at);
        Bool(*object, "hideonstop", c.hideOnStop);
        Bool(*object, "stop", c.stop);
        GraphicObject* graphic = Graphic(object);
        ASSERT_NE(graphic, nullptr);
        // Set to the opposite of the expected result. The check after the update then proves that
        // the flag was written, and the former value must turn up as last frame's visibility.
        graphic->m_Visible = !c.visible;
        system.UpdateFrame(camera, 0.0f);
        EXPECT_EQ(graphic->m_Visible, c.visible);
        EXPECT_EQ(graphic->m_VisibleLastFrame, !c.visible);
        const auto& list = system.GetVisibleList();
        EXPECT_EQ(std::count_if(list.begin(), list.end(),
                                [&](const auto& e) { return e.object == graphic; }),
                  c.visible ? 1 : 0);
        // The distance is taken over x and y and is kept for hidden objects too. The crate at
        // (100, 400) is about 412 units away, well within 1000, so it is the side face of the view
        // that hides it.
        EXPECT_FLOAT_EQ(graphic->m_CameraDistance, std::sqrt(c.at.x * c.at.x + c.at.y * c.at.y));
        // Taken out of both the graphic system and the object manager, so the next case starts
        // with neither.
        system.RemoveObject(object->GetId());
        GAMEOBJECTMANAGER().DestroyObject(object->GetId());
    }
}

TEST_F(FrameUpdate, TheHideDistanceFactorScalesTheRange)
{
    auto crate = Crate(1, {1500, 0, 0});
    // The fixture's hide distance of 1000 becomes 2000, which brings the crate at 1500 into range.
    system.m_HideDistanceFactor = 2.0f;
    system.UpdateFrame(camera, 0.0f);
    EXPECT_TRUE(Graphic(crate)->m_Visible);
    EXPECT_FLOAT_EQ(Graphic(crate)->GetCullDistance(), 2000.0f);
}

TEST_F(FrameUpdate, VisibleObjectsTakeTheirVariablesAndAreListedFarFirst)
{
    auto nearer = Crate(1, {100, 0, 0});
    auto farther = Crate(2, {300, 0, 0});
    auto middle = Crate(3, {200, 10, 0});
    *nearer->FindVec3VariableByName("translation") = NiPoint3{120, 5, 0};
    *nearer->FindFloatVariableByName("scale") = 2.0f;
    *nearer->FindULongVariable(OBJECTICON) = 4;
    // Multiplied with the object's own scale: 2 times 1.5 gives the 3 expected below.
    system.m_GlobalScale = 1.5f;
    system.UpdateFrame(camera, 0.0f);

    GraphicObject* graphic = Graphic(nearer);
    EXPECT_EQ(graphic->GetPosition(), NiPoint3(120, 5, 0));
    EXPECT_FLOAT_EQ(graphic->GetScale(), 3.0f);
    // The distances are 300, about 200.2 and about 120.1, so the order runs from far to near and
    // not by id. The nearest crate is sorted by the position its variable holds now, not the one
    // it was created with.
    const auto& list = system.GetVisibleList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].object, Graphic(farther));
    EXPECT_EQ(list[1].object, Graphic(middle));
    EXPECT_EQ(list[2].object, graphic);
    EXPECT_EQ(list[2].icon, 4u);
}

// The list grows with the visible objects instead of stopping at a fixed length.
TEST_F(FrameUpdate, MoreVisibleObjectsThanTheOldListLengthAreAllListed)
{
    constexpr uint32_t count = 10000;
    for (uint32_t id = 1; id <= count; ++id)
    {
        auto object = std::make_shared<GameObject>("crate", "props", false);
        object->SetId(id);
        Bool(*object, "graphic", true);
        *object->FindVec3VariableByName("translation") = NiPoint3{100.0f + float(id % 500), 0, 0};
        // The crates stand between 100 and 599 units away, so not one of them is lost to the hide
        // distance.
        object->AddFloatVariable("hidedistance", 1000.0f);
        object->ReadDistanceSettings();
        ASSERT_TRUE(GAMEOBJECTMANAGER().AddObject(object));
        ASSERT_TRUE(system.AddObject(object));
    }
    system.UpdateFrame(camera, 0.0f);
    EXPECT_EQ(system.GetVisibleList().size(), count);
}

// The switch governs two things: the visibility flags, and the making of graphics for objects that
// have none. The test drops the graphic by hand to see the second and then moves the object out of
// range to see the first.
TEST_F(FrameUpdate, WithTheUpdateSwitchOffVisibilityIsFrozenAndNothingIsCreated)
{
    auto crate = Crate(1, {100, 0, 0});
    system.UpdateFrame(camera, 0.0f);
    ASSERT_TRUE(Graphic(crate)->m_Visible);

    system.m_UpdateSwitch = false;
    *crate->FindVec3VariableByName("translation") = NiPoint3{5000, 0, 0};
    system.DropGraphic(1);
    system.UpdateFrame(camera, 0.0f);
    EXPECT_EQ(Graphic(crate), nullptr);

    system.m_UpdateSwitch = true;
    system.UpdateFrame(camera, 0.0f); // out of range: no graphic is made
    EXPECT_EQ(Graphic(crate), nullptr);
    *crate->FindVec3VariableByName("translation") = NiPoint3{100, 0, 0};
    system.UpdateFrame(camera, 0.0f); // made here, handled from the next pass on
    ASSERT_NE(Graphic(crate), nullptr);
    // The update that makes a graphic does not list it yet, so the object shows up one update
    // later.
    EXPECT_TRUE(system.GetVisibleList().empty());
    system.UpdateFrame(camera, 0.0f);
    EXPECT_TRUE(Graphic(crate)->m_Visible);

    // Frozen: the flag stays while the object moves out of range.
    system.m_UpdateSwitch = false;
    *crate->FindVec3VariableByName("translation") = NiPoint3{5000, 0, 0};
    // The sixth update of the test. The plants are counted below over all six, including the two
    // made with the switch off.
    system.UpdateFrame(camera, 0.0f);
    EXPECT_TRUE(Graphic(crate)->m_Visible);
    // The plants and the ground point still run.
    EXPECT_EQ(std::count(log.begin(), log.end(), "plants"), 6);
}

TEST_F(FrameUpdate, TheTagStandsOverObjectsOfTheTagNameOnOpenCells)
{
    // A small map from the world's own fixture: its cells are open. (Kept after the camera
    // tests, which expect no map.)
    DATA() = ObjectDefinitionStore(std::string(TAMBER_SOURCE_DIR) + "/game/world/tests/fixtures");
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    ASSERT_TRUE(DATA().Init());
    // The world is initialized from this folder, so it must be filled first.
    gametest::UseGroundCastFolder(std::filesystem::path(WorkFolder()));
    ASSERT_TRUE(WORLD().Initialize(1, 9, 100.0f));
    // The tag stands on the sprite of the light ray here, leaning with a sun straight above.
    RecordingRenderer device;
    RemoveTree("settings");
    WriteFile("cast/environment/lightray.tga", TgaImage(8, 8));
    Scan();
    ASSERT_TRUE(system.InitializeBillboards());
    CBillboardSystem* billboards = system.GetBillboardSystem();
    ASSERT_NE(billboards, nullptr);
    billboards->SetSunDirection(NiPoint3(0, 0, -1));
    // The system stores the sprite's index plus one, so the billboard system's index 0 is held
    // here as 1.
    system.m_TagSprite = uint16_t(billboards->AddSprite("lightray", "environment") + 1);
    // Evaluated anew at each call, because every update builds the tags afresh.
    const auto Tags = [&] { return Quads(*billboards, 2, 0); };
    auto crate = Crate(1, {150, 0, 0});
    auto other = Crate(2, {200, 0, 0});
    *crate->FindIntVariable(CELL) = 1;
    *other->FindIntVariable(CELL) = 2;
    system.SetTagName(u"crate");
    system.UpdateFrame(camera, 0.0f);
    auto tags = Tags();
    ASSERT_EQ(tags.size(), 2u); // both are crates
    // The foot of the tag stands at the crate's x and y, 4 units above the ground.
    EXPECT_NEAR((tags[0].Foot() - NiPoint3(150, 0, 4.0f)).Length(), 0.0f, 1e-3f);
    EXPECT_NEAR(tags[0].Width(), 80.0f, 1e-3f);
    EXPECT_NEAR(tags[0].Height(), 3000.0f, 1e-2f);
    EXPECT_EQ(tags[0].color.a, 0.75f);

    // An empty tag name or another name: no tags.
    system.SetTagName(u"");
    system.UpdateFrame(camera, 0.0f);
    EXPECT_TRUE(Tags().empty());
    system.SetTagName(u"bench");
    system.UpdateFrame(camera, 0.0f);
    EXPECT_TRUE(Tags().empty());

    // A cell the world reports locked (off the map here) shows none.
    system.SetTagName(u"crate");
    *crate->FindIntVariable(CELL) = -1;
    system.UpdateFrame(camera, 0.0f);
    // The crate in cell -1 has lost its tag; the one that remains belongs to the other crate in
    // cell 2.
    EXPECT_EQ(Tags().size(), 1u);
    // Done while the device, a local of this test, still exists.
    system.TerminateBillboards();
    RemoveTree("settings");
}

TEST_F(FrameUpdate, TheDebugArrowIsFiveSegmentsPlacedAndTurned)
{
    NiPointer<NiNode> parent = new NiNode;
    system.AddDebugArrow(nullptr, NiPoint3(1, 2, 3), 0.0f, NiColor(1, 1, 1)); // no parent: nothing
    system.AddDebugArrow(parent, NiPoint3(10, 20, 30), 1.5707964f, NiColor(1.0f, 0.5f, 0.25f));
    ASSERT_EQ(parent->GetChildCount(), 1u);
    auto* node = NiDynamicCast(NiNode, parent->GetChildAt(0));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetTranslate(), NiPoint3(10, 20, 30));
    // A quarter turn about z the way objects turn by their ROTATION: x goes to -y.
    const NiPoint3 tip = node->GetRotate() * NiPoint3(150, 0, 0);
    // The tip at (150, 0) ends at (0, -150): a positive angle turns clockwise when seen from
    // above, against the usual mathematical sense.
    EXPECT_NEAR(tip.x, 0.0f, 1e-3f);
    EXPECT_NEAR(tip.y, -150.0f, 1e-3f);
    auto* lines = NiDynamicCast(NiGeometry, node->GetChildAt(0));
    ASSERT_NE(lines, nullptr);
    const NiGeometryData* data = lines->GetModelData();
    // Five separate segments with two end points each, so shared corners are stored twice.
    ASSERT_EQ(data->GetVertexCount(), 10);
    // The shaft runs 150 along x at height 4, and the two barbs go back 45 and out 30 from its
    // tip. The last two segments cross at the origin, each 45 long: 4 - 22.5 = -18.5 to 4 + 22.5 =
    // 26.5 in height, and -22.5 to 22.5 in y.
    const NiPoint3 expected[10] = {{0, 0, 4},      {150, 0, 4},   {150, 0, 4},    {105, 30, 4},
                                   {150, 0, 4},    {105, -30, 4}, {0, 0, -18.5f}, {0, 0, 26.5f},
                                   {0, -22.5f, 4}, {0, 22.5f, 4}};
    for (size_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ(data->GetVertices()[i], expected[i]) << i;
        EXPECT_EQ(data->GetColors()[i].g, 0.5f);
        // The vertices take the three colour parts from the argument, but their alpha is 0.
        EXPECT_EQ(data->GetColors()[i].a, 0.0f);
    }
}

// ---- render order -------------------------------------------------------------------------------

class FrameRender : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ASSERT_NE(device.renderer, nullptr);
        // The update tests do without this step, and a camera without a renderer draws nothing.
        camera->SetRenderer(device.renderer);
    }
    void TearDown() override
    {
        // The renderer and the camera let go of each other before the base class clears up; the
        // device member itself goes last, with the fixture.
        device.renderer->SetSorter(nullptr);
        camera->SetRenderer(nullptr);
        FrameTest::TearDown();
    }
    std::vector<std::string> Render(bool preview)
    {
        // Cleared first, so the returned list holds this one draw and no calls from updates before
        // it.
        log.clear();
        system.Render(camera, preview);
        return log;
    }
    RecordingRenderer device;
};

TEST_F(FrameRender, TheGroundPointUnderTheMouseIsFoundOrCleared)
{
    // Starts with a valid point, so the miss below has to clear it and cannot pass by leaving it
    // alone.
    system.m_MouseGroundPoint = {true, 1, 2, 3};
    siblings->groundHit = false;
    system.UpdateFrame(camera, 0.0f);
    EXPECT_FALSE(system.m_MouseGroundPoint.valid);
    EXPECT_EQ(system.m_MouseGroundPoint.x, 0.0f);
    EXPECT_EQ(system.m_MouseGroundPoint.z, 0.0f);

    siblings->groundHit = true;
    system.UpdateFrame(camera, 0.0f);
    EXPECT_TRUE(system.m_MouseGroundPoint.valid);
    // This height comes from the sibling's answer and shows that the reported hit is what gets
    // stored.
    EXPECT_EQ(system.m_MouseGroundPoint.z, -7.0f);
    // The ray runs from the camera into the view.
    EXPECT_GT(system.m_MouseGroundPoint.x, 0.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"plant camera", "plant pass", "plants", "pick ground",
                                             "focus update", "plant camera", "plant pass", "plants",
                                             "pick ground", "focus update"}));
}

TEST_F(FrameRender, TheWorldIsDrawnInItsFixedOrder)
{
    using Log = std::vector<std::string>;
    EXPECT_EQ(Render(false),
              (Log{"fog on", "sky dome", "terrain", "trees", "focus 0", "focus 1", "focus 2",
                   "fog off", "bubbles", "fog on", "water", "fog off", "water final", "weather"}));
    // A preview draws no weather; the switches leave out fog, terrain and water.
    system.m_FogSwitch = system.m_GroundSwitch = system.m_WaterSwitch = false;
    // With this switch off the plain sky takes the place of the sky dome; a sky is drawn either
    // way.
    system.m_SkydomeSwitch = false;
    // Without the fog switch the opening "fog on" is gone, but the pair around the bubbles
    // remains. The final water step runs even with the water switched off.
    EXPECT_EQ(Render(true), (Log{"sky", "trees", "focus 0", "focus 1", "focus 2", "fog off",
                                 "bubbles", "fog on", "water final"}));
    // Late trees: after the water, and never with the debug switch.
    system.m_WaterSwitch = true;
    // This feature bit moves the trees from their place before the focus passes to the one behind
    // the water.
    GetGraphicSettings().enabledFeatures |= 0x08;
    EXPECT_EQ(Render(false), (Log{"sky", "focus 0", "focus 1", "focus 2", "fog off", "bubbles",
                                  "fog on", "water", "trees", "water final", "weather"}));
    // The late tree pass is skipped in this mode, and as the bit above has already taken out the
    // early one, no trees appear at all.
    system.m_DebugSwitch = true;
    EXPECT_EQ(Render(false), (Log{"sky", "focus 0", "focus 1", "focus 2", "fog off", "bubbles",
                                  "fog on", "water", "water final", "weather"}));
    // Without the update switch the frame still draws; the sorter is left unset.
    EXPECT_EQ(device.renderer->GetSorter(), nullptr);
}

TEST_F(FrameRender, UnderWaterTheLightTakesTheWaterColourAndComingUpRestoresIt)
{
    LightSystemImpl& lights = LIGHTSYSTEM();
    ASSERT_TRUE(lights.Initialize());
    const std::shared_ptr<GameObject> master = lights.GetMasterLight();
    ASSERT_NE(master, nullptr);
    // The test needs both colours on the master light and adds whichever is not there.
    for (const char* name : {"ambient", "diffuse"})
    {
        if (!master->FindColorVariableByName(name))
        {
            ASSERT_TRUE(master->AddColorVariable(name, NiColor(0, 0, 0)));
        }
    }
    *master->FindColorVariable(AMBIENT) = NiColor(0.25f, 0.5f, 0.75f);
    *master->FindColorVariable(DIFFUSE) = NiColor(0.9f, 0.8f, 0.7f);
    GetGraphicSettings().enabledFeatures |= 0x08;

    // The water viewer is shared by the whole process, so its colour is kept here and put back at
    // the end.
    const NiColorA formerWater = WATERVIEWER().GetWaterColor();
    WATERVIEWER().SetWaterColor(0.1f, 0.2f, 0.3f);
    // A depth just above 0 already counts as under water; the 0 further down counts as above.
    system.m_CameraWaterDepth = 0.01f;
    const std::vector<std::string> below = Render(false);
    EXPECT_TRUE(system.IsUnderwater());
    // Under water the late pass comes before the water, which is drawn whatever the switch.
    const auto trees = std::find(below.begin(), below.end(), "trees");
    const auto water = std::find(below.begin(), below.end(), "water");
    EXPECT_LT(trees, water);
    EXPECT_EQ(*master->FindColorVariable(AMBIENT), NiColor(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(*master->FindColorVariable(DIFFUSE), NiColor(0.1f, 0.2f, 0.3f));
    // Staying below keeps the saved light colours.
    Render(false);
    // The second draw below must not save the colours again. By then the light holds the water
    // colour, and that is what would come back on surfacing.
    EXPECT_TRUE(system.IsUnderwater());

    system.m_CameraWaterDepth = 0.0f;
    const std::vector<std::string> above = Render(false);
    EXPECT_FALSE(system.IsUnderwater());
    EXPECT_EQ(*master->FindColorVariable(AMBIENT), NiColor(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(*master->FindColorVariable(DIFFUSE), NiColor(0.9f, 0.8f, 0.7f));
    // Above water the late trees are behind the water again, the reverse of the order checked
    // below it.
    EXPECT_LT(std::find(above.begin(), above.end(), "water"),
              std::find(above.begin(), above.end(), "trees"));
    WATERVIEWER().SetWaterColor(formerWater.r, formerWater.g, formerWater.b);
    lights.Terminate();
}

TEST_F(FrameRender, OnlyVisibleObjectsAreDrawnAndRenderModeSixtyAfterTheTransparentOnes)
{
    auto shown = Crate(1, {100, 0, 0});
    auto hidden = Crate(2, {5000, 0, 0});
    system.UpdateFrame(camera, 0.0f);
    ASSERT_TRUE(Graphic(shown)->m_Visible);
    ASSERT_FALSE(Graphic(hidden)->m_Visible);

    device.renderer->BeginFrame();
    // The frame is opened beforehand and the driver's log emptied here, so the count covers the
    // draws of this one Render.
    device.driver.ClearLog();
    Render(false);
    const uint32_t one = device.driver.CallCount("DrawIndexedPrimitive");
    EXPECT_GT(one, 0u);

    // Both drawn: twice the draws.
    Graphic(hidden)->m_Visible = true;
    device.driver.ClearLog();
    Render(false);
    // The flag was raised by hand with no update in between, so the draw goes by the flag and not
    // by the distance of 5000. Two equal crates must cost twice the calls of one.
    EXPECT_EQ(device.driver.CallCount("DrawIndexedPrimitive"), 2 * one);

    // Hidden again, the shown one drawn last of all: still one object's draws.
    Graphic(hidden)->m_Visible = false;
    Graphic(shown)->m_DrawLast = true;
    device.driver.ClearLog();
    Render(false);
    // An object marked to be drawn last moves to another pass. An equal count shows that it is
    // neither dropped nor drawn in both.
    EXPECT_EQ(device.driver.CallCount("DrawIndexedPrimitive"), one);
    device.renderer->EndFrame();
}

} // namespace
