// The graphic system's services against a renderer on the recording device and recorded
// sibling systems: the staggered shadow refresh and its redraw after a device reset, the
// underwater light swap, the ground view, wind, decay, the background clear, the ground point
// and the memory estimate.
#include "game/graphics/GraphicSystemImpl.h"

#include "game/construction/TerraformSystemImpl.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/environment/CSpeedWind.h"
#include "game/environment/CWeatherSystemImpl.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/graphics/GraphicObject.h"
#include "game/graphics/GraphicSettings.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/graphics/tests/GraphicObjectFixture.h"
#include "game/graphics/tests/GraphicSiblingsRecorder.h"
#include "game/graphics/tests/GraphicsTestSupport.h"
#include "game/graphics/tests/GroundCastFolder.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "platform/pathengine/PathEngine.h"

#include "engine/dx9/tests/DX9TestSupport.h"
#include "engine/main/FrameRateMeter.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiScreenGeometry.h"
#include "engine/main/NiScreenGeometryData.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiWireframeProperty.h"

namespace
{
using graphicstest::ClearLogs;
using graphicstest::SiblingLog;
using graphicstest::SiblingsRecorder;

// These tests work on the global graphic system, so whatever a test switches must be put back,
// either by TearDown or by the test itself. Calls to the sibling systems go to a recorder that
// notes them in log and takes its answers from there.
class GraphicSystemServices : public dx9test::DX9Test
{
protected:
    void SetUp() override
    {
        DX9Test::SetUp();
        ClearLogs();
        GetGraphicSettings() = GraphicSettings{};
        GAMEOBJECTMANAGER().Reset();
        // The recorder is in place before the renderer is created and before a test calls
        // Initialize(), so start-up calls land in the log too. Tests that compare the whole log
        // after Initialize() clear it first.
        GRAPHICSYSTEM().SetSiblings(std::make_unique<SiblingsRecorder>(log));
        ASSERT_NE(Create(Windowed()), nullptr);
        camera = new NiCamera;
        camera->SetRenderer(renderer);
    }

    void TearDown() override
    {
        // The system and its objects are emptied while the renderer still exists.
        GRAPHICSYSTEM().Terminate();
        GRAPHICSYSTEM().RemoveAllObjects();
        // The recorder writes to log, a member of this fixture, so the global system must let go
        // of it before the fixture is destroyed.
        GRAPHICSYSTEM().SetSiblings(nullptr);
        GAMEOBJECTMANAGER().Reset();
        GetGraphicSettings() = GraphicSettings{};
        // The camera refers to the renderer and is dropped before the base class takes the device
        // down.
        camera = nullptr;
        DX9Test::TearDown();
    }

    // A registered game object with a graphic (its model is absent: no root) that counts as
    // visible, near and with shadows.
    GraphicObject* Object(uint32_t id)
    {
        auto object = std::make_shared<GameObject>("rock", "props", false);
        object->SetId(id);
        object->AddBoolVariable("graphic", true);
        object->AddFloatVariable("decay", 0.5f);
        GAMEOBJECTMANAGER().AddObject(object);
        EXPECT_TRUE(GRAPHICSYSTEM().AddObject(object));
        GraphicObject* graphic = GRAPHICSYSTEM().GetGraphicObject(id);
        if (graphic)
        {
            // The distance of 50 lies within the fourth distance of 100, so the object passes the
            // range check of the shadow refresh. Together with the two flags below, each test
            // needs to spoil only the one condition it is about.
            graphic->SetLodDistances(10.0f, 20.0f, 30.0f, 100.0f);
            graphic->m_CameraDistance = 50.0f;
            graphic->m_VisibleLastFrame = true;
            graphic->m_ShadowsEnabled = true;
        }
        return graphic;
    }

    SiblingLog log;
    NiPointer<NiCamera> camera;
};

TEST_F(GraphicSystemServices, EachObjectRefreshesItsShadowOnceEveryPeriodByItsId)
{
    // With a period of 4 an object's turn comes when the tick and its id leave the same remainder.
    // 10, 14 and 18 all leave 2, so the three share their turns and only visibility and distance
    // set them apart.
    GetGraphicSettings().shadowRefreshPeriod = 4;
    GraphicObject* tenth = Object(10);
    GraphicObject* hidden = Object(14); // same turn, but not seen last frame
    GraphicObject* far = Object(18);    // same turn, beyond its fourth distance
    ASSERT_TRUE(tenth && hidden && far);
    hidden->m_VisibleLastFrame = false;
    far->m_CameraDistance = 150.0f;

    std::vector<uint32_t> ticks;
    for (uint32_t tick = 0; tick < 12; ++tick)
    {
        // All shadows are made dirty before each tick, so a clean one afterwards can only have
        // been refreshed in this very tick.
        for (GraphicObject* graphic : {tenth, hidden, far})
            graphic->InvalidateShadows();
        // The timer count of the event system decides whose turn it is; RefreshShadows takes no
        // time of its own.
        EVENTSYSTEM().SetTimerCount(tick);
        GRAPHICSYSTEM().RefreshShadows(camera);
        if (!tenth->IsShadowDirty())
            ticks.push_back(tick);
        EXPECT_TRUE(hidden->IsShadowDirty());
        EXPECT_TRUE(far->IsShadowDirty());
    }
    // In twelve ticks the remainder 2 comes up at 2, 6 and 10, which is one refresh in each
    // period.
    EXPECT_EQ(ticks, (std::vector<uint32_t>{2, 6, 10}));

    // With the shadows off nothing is redrawn; without a camera nothing happens at all.
    GRAPHICSYSTEM().SetShadows(false);
    EXPECT_FALSE(tenth->m_ShadowsEnabled);
    // SetShadows(false) has also cleared the object's own flag. Setting it again leaves the
    // system's switch as the only thing that can hold the refresh back.
    tenth->m_ShadowsEnabled = true;
    tenth->InvalidateShadows();
    // Tick 2 is a turn of object 10, so its shadow staying dirty is due to the switch and, further
    // down, to the missing camera, not to the wrong tick.
    EVENTSYSTEM().SetTimerCount(2);
    GRAPHICSYSTEM().RefreshShadows(camera);
    EXPECT_TRUE(tenth->IsShadowDirty());
    GRAPHICSYSTEM().SetShadows(true);
    GRAPHICSYSTEM().RefreshShadows(nullptr);
    EXPECT_TRUE(tenth->IsShadowDirty());
    EVENTSYSTEM().SetTimerCount(0);
}

TEST_F(GraphicSystemServices, ShadowsAreRedrawnFromScratchOnlyAfterADeviceReset)
{
    GraphicObject* graphic = Object(7);
    ASSERT_NE(graphic, nullptr);
    GRAPHICSYSTEM().m_ShadowsSwitch = false; // only the reset check runs
    // The current counter is taken over by hand. Otherwise a count left from an earlier device
    // could look like a reset on the first refresh.
    GRAPHICSYSTEM().m_DeviceResetCount = renderer->GetResetCounter();
    // Drawing once clears the stale mark, which gives the test a finished shadow that only a reset
    // may spoil.
    graphic->RenderShadows(renderer);
    ASSERT_FALSE(graphic->IsShadowStale());

    // Frame after frame the drawn shadow stays.
    for (int frame = 0; frame < 3; ++frame)
    {
        // Full frames are drawn and shown to prove that ordinary presentation does not count as a
        // device reset.
        ASSERT_TRUE(renderer->BeginFrame());
        ASSERT_TRUE(renderer->EndFrame());
        ASSERT_TRUE(renderer->DisplayFrame());
        GRAPHICSYSTEM().RefreshShadows(camera);
        EXPECT_FALSE(graphic->IsShadowStale()) << frame;
    }

    ASSERT_TRUE(renderer->ResetDevice());
    GRAPHICSYSTEM().RefreshShadows(camera);
    EXPECT_TRUE(graphic->IsShadowStale());
    // The refresh stores the counter it has seen. Without that each later frame would find a
    // difference and mark the shadows stale again.
    EXPECT_EQ(GRAPHICSYSTEM().m_DeviceResetCount, renderer->GetResetCounter());
    GRAPHICSYSTEM().m_ShadowsSwitch = true;
}

TEST_F(GraphicSystemServices, UnderWaterTheMasterLightTakesTheWaterColourOnce)
{
    ASSERT_TRUE(LIGHTSYSTEM().Initialize());
    std::shared_ptr<GameObject> light = LIGHTSYSTEM().GetMasterLight();
    ASSERT_NE(light, nullptr);
    // The master light may come with or without these colours. Missing ones are added first, so
    // the two assignments below can write through the found pointers in either case.
    if (!light->HasColorVariable(AMBIENT))
    {
        ASSERT_TRUE(light->AddColorVariable("ambient", NiColor(0.1f, 0.2f, 0.3f)));
    }
    if (!light->HasColorVariable(DIFFUSE))
    {
        ASSERT_TRUE(light->AddColorVariable("diffuse", NiColor(0.4f, 0.5f, 0.6f)));
    }
    *light->FindColorVariable(AMBIENT) = NiColor(0.1f, 0.2f, 0.3f);
    *light->FindColorVariable(DIFFUSE) = NiColor(0.4f, 0.5f, 0.6f);

    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    // A positive value means under water and 0 means out of it. On going under, the light's own
    // colours are saved and replaced by the water's.
    graphics.UpdateUnderwater(5.0f);
    const NiColor water = *light->FindColorVariable(AMBIENT);
    EXPECT_NE(water.r, 0.1f);
    // A second call under water does not save the water colour over the saved light.
    graphics.UpdateUnderwater(8.0f);
    // Had the second call saved the colours again, it would have stored the water colour, and the
    // return to 0.1, 0.2, 0.3 below would fail.
    EXPECT_TRUE(graphics.IsUnderwater());
    graphics.UpdateUnderwater(0.0f);
    EXPECT_FALSE(graphics.IsUnderwater());
    const NiColor ambient = *light->FindColorVariable(AMBIENT);
    const NiColor diffuse = *light->FindColorVariable(DIFFUSE);
    EXPECT_FLOAT_EQ(ambient.r, 0.1f);
    EXPECT_FLOAT_EQ(ambient.b, 0.3f);
    EXPECT_FLOAT_EQ(diffuse.g, 0.5f);
    // Three updates give only two entries: the flags go off on entering the water and on again on
    // leaving it, while the second call under water hands on nothing.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"UNDERWATER_FLAGS off", "UNDERWATER_FLAGS on"}));
    LIGHTSYSTEM().Terminate();
}

TEST_F(GraphicSystemServices, GroundViewFogAndWireframeAreHandedOnOnlyWhenTheyChange)
{
    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    ASSERT_TRUE(graphics.Initialize());
    // Initialize() makes sibling calls of its own; they are dropped so that the comparison below
    // sees only the switches.
    log.calls.clear();
    graphics.SetGroundView(false); // the current value
    graphics.SetGroundView(true);
    graphics.SetGroundView(true);
    graphics.SetWireframe(false);
    graphics.SetWireframe(true);
    EXPECT_TRUE(graphics.IsWireframe());
    EXPECT_FALSE(graphics.ToggleFog());
    // Of the six calls above, three change something. Setting the ground view to false at the
    // start, repeating true and setting the wireframe to false match the current state and leave
    // no entry.
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"GROUND_VIEW on", "WIREFRAME on", "WEATHER_FOG off"}));
    // Fog and ground view are put back, as the system is shared with the other tests.
    graphics.ToggleFog();
    graphics.SetGroundView(false);
}

TEST_F(GraphicSystemServices, BackgroundClearWithWireframeOrWithoutGround)
{
    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    ASSERT_TRUE(graphics.Initialize());
    log.calls.clear();
    // A name in the failing list makes the recorder answer false to that call, here that the
    // surroundings need no clear.
    log.failing = {"EXTERIOR_NEEDS_CLEAR"};
    EXPECT_FALSE(graphics.NeedsBackgroundClear()); // the surroundings cover the screen
    // With the ground hidden, the answer is true whatever the surroundings say.
    graphics.ToggleGround();
    EXPECT_TRUE(graphics.NeedsBackgroundClear());
    graphics.ToggleGround();
    graphics.SetWireframe(true);
    EXPECT_TRUE(graphics.NeedsBackgroundClear());
    // Only the first query reached the surroundings. Hidden ground and wireframe are decided
    // before the sibling is asked.
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "EXTERIOR_NEEDS_CLEAR"), 1);
}

TEST_F(GraphicSystemServices, WindAndDecayReachEveryObject)
{
    GraphicObject* graphic = Object(3);
    ASSERT_NE(graphic, nullptr);
    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    // The value is copied into each graphic and marks its wind as dirty, so objects need not ask
    // the system for it.
    graphics.SetWindStrength(0.8f);
    EXPECT_FLOAT_EQ(graphic->m_WindStrength, 0.8f);
    EXPECT_TRUE(graphic->IsWindDirty());

    std::shared_ptr<GameObject> object;
    ASSERT_TRUE(GAMEOBJECTMANAGER().GetObjectById(3, object));
    struct Case
    {
        float from;
        bool up;
        float to;
    };
    // A step is 0.1 and the result is held between 0 and 1: 0.95 up would be 1.05 and becomes 1,
    // 0.05 down would be -0.05 and becomes 0. From the ends nothing moves further, and 0.3 goes
    // plainly to 0.4.
    for (const Case& c : {Case{0.95f, true, 1.0f}, Case{1.0f, true, 1.0f}, Case{0.05f, false, 0.0f},
                          Case{0.0f, false, 0.0f}, Case{0.3f, true, 0.4f}})
    {
        graphics.m_GlobalDecay = c.from;
        // The return value is false whether or not the decay moved, so it says nothing about a
        // change.
        EXPECT_FALSE(graphics.ChangeGlobalDecay(c.up));
        EXPECT_NEAR(graphics.m_GlobalDecay, c.to, 1e-6f) << c.from;
        // The object's own decay, 0.5 at the start, is overwritten with the global value and not
        // shifted by the step. The comparison allows for the rounding of 0.1.
        EXPECT_NEAR(*object->FindFloatVariable(DECAY), c.to, 1e-6f) << c.from;
    }
    graphics.m_GlobalDecay = 0.0f;
}

TEST_F(GraphicSystemServices, TheGroundPointUnderTheMouse)
{
    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    // Starts as true so that the false below must have been written by the call. Without a camera
    // the query ends early and no sibling is asked.
    bool hit = true;
    NiPoint3 point = graphics.GetGroundPoint(nullptr, 10, 10, hit);
    EXPECT_FALSE(hit);
    EXPECT_TRUE(log.calls.empty());

    log.groundHit = true;
    log.groundPoint = NiPoint3(100.0f, 200.0f, 3.0f);
    point = graphics.GetGroundPoint(camera, 320, 240, hit);
    EXPECT_TRUE(hit);
    EXPECT_FLOAT_EQ(point.y, 200.0f);

    log.groundHit = false;
    // The recorder still holds the point of the hit before, but a miss has to give back zero and
    // not a leftover position.
    point = graphics.GetGroundPoint(camera, 320, 240, hit);
    EXPECT_FALSE(hit);
    EXPECT_FLOAT_EQ(point.x, 0.0f);
}

TEST_F(GraphicSystemServices, TheWeathersWindReachesTheGraphicObjectsOnceTheWeatherRuns)
{
    GraphicObject* graphic = Object(5);
    ASSERT_NE(graphic, nullptr);
    CWeatherSystemImpl& weather = WEATHERSYSTEM();
    // The weather system is global and may already be running, in which case the part about the
    // time before its start cannot be tried and is passed over.
    if (!weather.IsInitialized())
    {
        weather.SetWindStrength(0.9f);
        // 0.5 is the strength a graphic has before any wind reaches it; the 0.9 set above was not
        // handed on.
        EXPECT_EQ(graphic->m_WindStrength, 0.5f) << "nothing before the weather starts";
        // Running without its settings item: the developer switch turns it on.
        weather.SetInitialized(true);
    }
    weather.SetWindStrength(0.25f);
    EXPECT_EQ(graphic->m_WindStrength, 0.25f);
    weather.SetInitialized(false);
}

TEST_F(GraphicSystemServices, MemoryEstimateCountsObjectsAndParts)
{
    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    // The plants' wind target is always counted.
    const auto wind = static_cast<uint32_t>(sizeof(CSpeedWind));
    EXPECT_EQ(graphics.EstimateMemory(), 320u + wind);
    ASSERT_TRUE(graphics.Initialize());
    ASSERT_NE(Object(5), nullptr);
    // object, picker, frame-rate counter, alpha accumulator, wireframe property
    EXPECT_EQ(graphics.EstimateMemory(), 556u + 432u + 164u + 52u + 32u + wind);

    GraphicSystemImpl::RenderStatistics statistics;
    graphics.GetRenderStatistics(statistics);
    EXPECT_EQ(statistics.objects, 1u);
}
} // namespace

TEST_F(GraphicSystemServices, ScreenRectanglesNeedAPositiveSize)
{
    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    // The arguments run left, right, top, bottom. The three refused rectangles have no width, a
    // negative width of -10 and no height; the accepted one is 10 wide and 45 high.
    EXPECT_EQ(graphics.CreateScreenRectangle(10.0f, 10.0f, 5.0f, 50.0f), nullptr);
    EXPECT_EQ(graphics.CreateScreenRectangle(20.0f, 10.0f, 5.0f, 50.0f), nullptr);
    EXPECT_EQ(graphics.CreateScreenRectangle(10.0f, 20.0f, 50.0f, 50.0f), nullptr);
    NiPointer<NiScreenGeometry> square = graphics.CreateScreenRectangle(10.0f, 20.0f, 5.0f, 50.0f);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->GetScreenData()->GetFilledCount(), 1u);
    // The static cast is sound only because the property was looked up by its type, so what comes
    // back is either an alpha property or null, and null is checked next.
    auto* alpha = static_cast<NiAlphaProperty*>(square->FindPropertyOfType(NiProperty::ALPHA));
    ASSERT_NE(alpha, nullptr);
    EXPECT_TRUE(alpha->GetAlphaBlending());
    EXPECT_NE(square->FindPropertyOfType(NiProperty::TEXTURING), nullptr);
}

TEST_F(GraphicSystemServices, TheFrameRateCounterShowsOnTheScreenCameraWhenToggled)
{
    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    // Before Initialize() there is no counter, and the shown flag must stay off too; otherwise the
    // first toggle after start-up would hide instead of show.
    EXPECT_FALSE(graphics.ToggleFrameRate()); // no counter: nothing
    EXPECT_FALSE(graphics.m_FrameRateShown);
    ASSERT_TRUE(graphics.Initialize());
    graphics.ToggleFrameRate();
    EXPECT_TRUE(graphics.m_FrameRateShown);
    graphics.ToggleFrameRate();
    EXPECT_FALSE(graphics.m_FrameRateShown);
    // Hiding takes the counter off its camera, so it does not just become invisible while still
    // attached.
    EXPECT_EQ(graphics.GetFrameRateMeter()->GetAttachedCamera(), nullptr);
}

// Services on objects with a model: a root node holding one named triangle.
class GraphicSystemModels : public graphicstest::GraphicObjectTest
{
protected:
    // The scene is written to disk before Scan() so that the model can be found when a crate is
    // added. The shape is named because node lookups go by name.
    void SetUp() override
    {
        GraphicObjectTest::SetUp();
        GAMEOBJECTMANAGER().Reset();
        NiNodePtr root = new NiNode;
        NiPointer<NiTriShape> lid = graphicstest::TexturedShape("crate.dds");
        lid->SetName("lid");
        root->AttachChild(lid);
        ASSERT_TRUE(graphicstest::SaveScene("cast/props/crate.nif", {root}));
        Scan();
        system.SetSiblings(std::make_unique<SiblingsRecorder>(log));
    }
    void TearDown() override
    {
        system.RemoveAllObjects();
        GAMEOBJECTMANAGER().Reset();
        GraphicObjectTest::TearDown();
    }
    // With managed set to false the system holds a graphic whose game object the manager does not
    // know, the state left when an object disappears before its graphic.
    std::shared_ptr<GameObject> Crate(uint32_t id, bool managed)
    {
        auto object = std::make_shared<GameObject>("crate", "props", false);
        object->SetId(id);
        object->AddBoolVariable("graphic", true);
        if (managed)
            GAMEOBJECTMANAGER().AddObject(object);
        EXPECT_TRUE(system.AddObject(object));
        return object;
    }

    // Members are destroyed in reverse order, so the system and the recorder it owns go first,
    // then the log the recorder writes to, and the device last.
    graphicstest::RecordingRenderer device;
    SiblingLog log;
    GraphicSystemImpl system;
};

TEST_F(GraphicSystemModels, NodeTransformsAndStatisticsComeFromTheModel)
{
    auto crate = Crate(4, true);
    ASSERT_NE(system.GetGraphicObject(4)->GetRoot(), nullptr);
    // The layout is nine floats of rotation, three of translation from index 9 and the scale at
    // index 12.
    float out[13] = {};
    ASSERT_TRUE(system.GetNodeWorldTransform(crate, "lid", out));
    EXPECT_FLOAT_EQ(out[0], 1.0f); // the rotation's diagonal
    EXPECT_FLOAT_EQ(out[4], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[12], 1.0f); // scale
    // A move of the game object shows at once: the graphic is brought up to date first.
    if (NiPoint3* translation = crate->FindVec3Variable(TRANSLATION))
        *translation = NiPoint3(30.0f, 40.0f, 5.0f);
    else
        ASSERT_TRUE(crate->AddVec3Variable("translation", NiPoint3(30.0f, 40.0f, 5.0f)));
    // Nobody updated the graphic after the move, so the call itself must do so. The lid sits at
    // the origin of its root, which is why its world position equals the object's translation.
    ASSERT_TRUE(system.GetNodeWorldTransform(crate, "lid", out));
    EXPECT_FLOAT_EQ(out[9], 30.0f);
    EXPECT_FLOAT_EQ(out[10], 40.0f);
    // The three refusals differ: a node name the model lacks, no object at all, and an object
    // without a graphic in this system.
    EXPECT_FALSE(system.GetNodeWorldTransform(crate, "hinge", out));
    EXPECT_FALSE(system.GetNodeWorldTransform(nullptr, "lid", out));
    auto absent = std::make_shared<GameObject>("crate", "props", false);
    absent->SetId(99);
    EXPECT_FALSE(system.GetNodeWorldTransform(absent, "lid", out));

    Crate(5, true);
    GraphicSystemImpl::RenderStatistics statistics;
    system.GetRenderStatistics(statistics);
    // Both crates come from the same one-triangle model, and each instance counts in full: two
    // triangles and six vertices.
    EXPECT_EQ(statistics.objects, 2u);
    EXPECT_EQ(statistics.triangles, 2u);
    EXPECT_EQ(statistics.vertices, 6u);
}

TEST_F(GraphicSystemModels, DebugDisplaysFollowTheSwitchForObjectsThatStillExist)
{
    Crate(4, true);
    Crate(5, false); // its game object is gone
    // The return value is false although the switch goes on, so the state has to be read from
    // m_DebugSwitch.
    EXPECT_FALSE(system.ToggleDebug());
    EXPECT_TRUE(system.m_DebugSwitch);
    EXPECT_NE(system.GetGraphicObject(4)->GetAxesNode(), nullptr);
    // The system looks each game object up in the manager before it builds the displays, so a
    // graphic left without its object is passed over.
    EXPECT_EQ(system.GetGraphicObject(5)->GetAxesNode(), nullptr);
    EXPECT_NE(system.GetDebugRoot(), nullptr); // the cell view came on with it
    system.ToggleDebug();
    EXPECT_EQ(system.GetDebugRoot(), nullptr);
    EXPECT_FALSE(system.m_DebugSwitch);
    EXPECT_EQ(system.GetGraphicObject(4)->GetAxesNode(), nullptr);
}

TEST_F(GraphicSystemModels, ADebugLineIsDrawnOnceForAnObjectWithAGraphic)
{
    auto crate = Crate(4, true);
    // The object is put on the camera's axis, inside the range of 1 to 100000 set below, so the
    // line has a visible end.
    system.GetGraphicObject(4)->SetPosition(500.0f, 0.0f, 0.0f);
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetRenderer(device.renderer);
    camera->AssignFrustum(ViewFrustum{-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 100000.0f, false});
    camera->Update(0.0f, true);
    ASSERT_TRUE(device.renderer->BeginFrame());
    // The log is cleared after the frame has begun so that only the line's own calls are counted.
    device.driver.ClearLog();
    system.DrawDebugLine(camera, 10, 10, 4, 255, 0, 0);
    // Adds up both kinds of draw call, so the test holds whichever one the line's geometry uses.
    const auto draws = [&]
    {
        return device.driver.CallCount("DrawPrimitive") +
               device.driver.CallCount("DrawIndexedPrimitive");
    };
    EXPECT_EQ(draws(), 1u);
    // No graphic of the id, no camera: nothing is drawn.
    device.driver.ClearLog();
    system.DrawDebugLine(camera, 10, 10, 99, 255, 0, 0);
    system.DrawDebugLine(nullptr, 10, 10, 4, 255, 0, 0);
    EXPECT_EQ(draws(), 0u);
    device.renderer->EndFrame();
}

TEST_F(GraphicSystemModels, WireframeReachesEveryObjectsRoot)
{
    ASSERT_TRUE(system.Initialize());
    Crate(4, true);
    GraphicObject* graphic = system.GetGraphicObject(4);
    system.SetWireframe(true);
    ASSERT_NE(graphic->GetWireframeProperty(), nullptr);
    EXPECT_TRUE(graphic->GetWireframeProperty()->GetWireframe());
    system.SetWireframe(false);
    // Switching off takes the property away from the object instead of leaving a disabled one
    // behind.
    EXPECT_EQ(graphic->GetWireframeProperty(), nullptr);
    system.Terminate();
    EXPECT_EQ(system.GetObjectCount(), 0u); // shut-down empties the table
}

TEST_F(GraphicSystemModels, ReassigningLightsRunsTheLightStartUpAgain)
{
    Crate(4, true);
    EXPECT_FALSE(system.ReassignLights());
    EXPECT_EQ(log.calls, (std::vector<std::string>{"LIGHTS_INITIALIZE"}));
}

TEST(GraphicSystemCells, ACellIsShownByItsFirstKindInTheOrderTwoFourThreeOne)
{
    struct Case
    {
        // A set of bits in which bit k stands for kind k. 1 << 1 | 1 << 3 holds kinds 1 and 3, and
        // 0x1E holds 1 to 4.
        uint32_t kinds;
        int32_t kind;
        float r, g, b;
    };
    // Kind 3 wins over 1, 4 over 3, and 2 over all the others. Kinds 2 and 4 share red. An empty
    // set and the unknown bit 5 both give kind 0.
    for (const Case& c : {Case{1u << 1 | 1u << 3, 3, 0, 1, 1}, Case{1u << 1, 1, 1, 0, 1},
                          Case{1u << 4 | 1u << 3, 4, 1, 0, 0}, Case{0x1Eu, 2, 1, 0, 0},
                          Case{0u, 0, 7, 7, 7}, Case{1u << 5, 0, 7, 7, 7}})
    {
        // Filled with a value that no kind writes, so the last two cases show that the colour is
        // left alone when there is no kind to show.
        float colour[3] = {7, 7, 7};
        EXPECT_EQ(GraphicSystemImpl::CellObjectKind(c.kinds, colour), c.kind) << c.kinds;
        EXPECT_EQ(colour[0], c.r) << c.kinds;
        EXPECT_EQ(colour[1], c.g) << c.kinds;
        EXPECT_EQ(colour[2], c.b) << c.kinds;
    }
}

TEST_F(GraphicSystemServices, TheCellViewUsesHighlightLayerOneAndTheDebugRoot)
{
    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    graphics.ShowCellObjects(true);
    EXPECT_NE(graphics.GetDebugRoot(), nullptr);
    // The cell view borrows highlight layer 1 of the ground, so turning it on sets the ground's
    // highlight mode as well as building the debug node.
    EXPECT_EQ(GROUNDVIEWER().GetHighlightMode(), 1);
    graphics.ShowCellObjects(false);
    EXPECT_EQ(graphics.GetDebugRoot(), nullptr);
    EXPECT_EQ(GROUNDVIEWER().GetHighlightMode(), GroundViewerImpl::kNoHighlight);
}

TEST_F(GraphicSystemServices, TheCellViewShowsAnArrowPerCellOfTheCollisionSystemsKinds)
{
    // A 9 x 9 point map from the collision tests' fixture: columns 0 to 2 locked give frontier
    // cells (kind 1); a path cell at (5, 5) gives way sides (kind 4) at (4, 5) and (5, 4).
    DATA() =
        ObjectDefinitionStore(std::string(TAMBER_SOURCE_DIR) + "/game/navigation/tests/fixtures");
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    ASSERT_TRUE(DATA().Init());
    gametest::UseGroundCastFolder(std::filesystem::path(graphicstest::WorkFolder()),
                                  {"grass", "rocksoutheast", "rockeast", "rocknortheast",
                                   "rocknorth", "snow", "sand", "lawn", "path", "earth", "water",
                                   "mud"});
    ASSERT_TRUE(WORLD().Initialize(1, 9, 200.0f));
    TERRAFORMSYSTEM().Reset(); // the highlight layers of the new map
    // Cells are numbered row by row: (5, 4) is 5 + 4 * 9 = 41.
    const auto At = [](int32_t column, int32_t row) { return column + row * 9; };
    std::vector<GroundCell>& cells = WORLD().m_GroundGrid.GetCells();
    for (int32_t index = 0; index < 81; ++index)
    {
        cells[size_t(index)].surface = 0;
        // The remainder by 9 is the column, so the three leftmost columns of each row are locked.
        // Surfaces and flags are in place before the collision system reads them in Init().
        cells[size_t(index)].flags = index % 9 < 3 ? GROUNDCELL_LOCKED : GROUNDCELL_UNLOCKED;
    }
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    collision.SetLibraryName("pathengine");
    collision.SetShapeParameters(8, 20.0f, 160.0f);
    ASSERT_TRUE(collision.Init(1, 9, 200));
    cells[size_t(At(5, 5))].surface = 8;
    // The path cell is changed after Init(), so the collision system must be told. The two
    // neighbours are passed along because the way sides arise there and not on the path cell
    // itself.
    collision.RefreshChangedCells(4, {At(4, 5), At(5, 4), At(5, 5)});
    ASSERT_TRUE(collision.HasEnvironment(At(4, 5), CollisionSystemImpl::ENV_WAYSIDE));

    // The cells that hold objects of kinds 1 to 4, as the view should show them.
    std::map<int32_t, NiColor> expected;
    for (int32_t cell = 0; cell < 81; ++cell)
    {
        // The way side is asked first because kind 4 comes before kind 1 in the order of the view;
        // a cell that holds both must be red. Only these two kinds are looked for, as they are
        // what the map was laid out to give.
        if (collision.HasEnvironment(cell, CollisionSystemImpl::ENV_WAYSIDE))
            expected[cell] = NiColor(1, 0, 0);
        else if (collision.HasEnvironment(cell, CollisionSystemImpl::ENV_FRONTIER))
            expected[cell] = NiColor(1, 0, 1);
    }
    // Makes sure that the expectation holds frontier cells at both edges of the locked strip, so
    // the comparisons below cannot pass on an empty map.
    ASSERT_TRUE(expected.count(At(2, 4)) && expected.count(At(0, 4)));

    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    graphics.ShowCellObjects(true);
    auto* root = NiDynamicCast(NiNode, graphics.GetDebugRoot());
    ASSERT_NE(root, nullptr);
    // One arrow for each cell, even where a cell holds several objects.
    ASSERT_EQ(root->GetChildCount(), expected.size());
    std::map<int32_t, NiNode*> arrows; // by the cell under each arrow
    for (uint32_t i = 0; i < root->GetChildCount(); ++i)
    {
        auto* arrow = NiDynamicCast(NiNode, root->GetChildAt(i));
        ASSERT_NE(arrow, nullptr);
        const NiPoint3 at = arrow->GetTranslate();
        // Arrows are matched to cells by where they stand, so the test does not depend on the
        // order of the children.
        arrows[WORLD().GetCellIndexAt(at.x, at.y)] = arrow;
    }
    for (const auto& [cell, colour] : expected)
    {
        ASSERT_EQ(arrows.count(cell), 1u) << cell;
        NiNode* arrow = arrows[cell];
        EXPECT_EQ(arrow->GetTranslate(), WORLD().GetGridPointPosition(cell)) << cell;
        auto* lines = NiDynamicCast(NiGeometry, arrow->GetChildAt(0));
        ASSERT_NE(lines, nullptr);
        // The arrow is a geometry under its own node and carries its colour in the vertices; the
        // first vertex stands for the whole. Alpha is left out of the comparison.
        const NiColorA c = lines->GetModelData()->GetColors()[0];
        EXPECT_EQ(NiColor(c.r, c.g, c.b), colour) << cell;
    }
    // Turned by the first object's ROTATION: the way side at (5, 4) faces 3/2 pi, the frontier
    // at (0, 4) pi, so the arrows' tips point to +y and to -x.
    const NiPoint3 waySide = arrows[At(5, 4)]->GetRotate() * NiPoint3(150, 0, 0);
    EXPECT_NEAR(waySide.x, 0.0f, 1e-2f);
    EXPECT_NEAR(waySide.y, 150.0f, 1e-2f);
    const NiPoint3 frontier = arrows[At(0, 4)]->GetRotate() * NiPoint3(150, 0, 0);
    EXPECT_NEAR(frontier.x, -150.0f, 1e-2f);
    EXPECT_NEAR(frontier.y, 0.0f, 1e-2f);

    // Highlight layer 1 holds exactly the cells with an arrow; off empties it.
    const TerraformSystemImpl::CellSet* layer = TERRAFORMSYSTEM().GetLayerSet(1);
    ASSERT_NE(layer, nullptr);
    std::set<int32_t> shown;
    for (const auto& entry : expected)
        shown.insert(entry.first);
    // Copied into an ordered set first, so only the members are compared and not the order in
    // which the layer keeps them.
    EXPECT_EQ(std::set<int32_t>(layer->begin(), layer->end()), shown);
    // The layer is kept twice, as a set of cells and as a weight in each cell, and both must
    // agree. Cell (7, 7) holds no object and stays at 0.
    EXPECT_EQ(cells[size_t(At(5, 4))].layer[1], 1.0f);
    EXPECT_EQ(cells[size_t(At(7, 7))].layer[1], 0.0f);
    graphics.ShowCellObjects(false);
    EXPECT_TRUE(TERRAFORMSYSTEM().GetLayerSet(1)->empty());
    EXPECT_EQ(cells[size_t(At(5, 4))].layer[1], 0.0f);

    // The collision system, the highlight layers and the game objects are global and would carry
    // this map into the next test.
    collision.Release();
    TERRAFORMSYSTEM().Shutdown();
    GAMEOBJECTMANAGER().DestroyAllObjects();
}

TEST_F(GraphicSystemServices, TheDebugSwitchShowsTheAgentsFootprintAndThePlacementLinesOfItsPath)
{
    DATA() =
        ObjectDefinitionStore(std::string(TAMBER_SOURCE_DIR) + "/game/navigation/tests/fixtures");
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    ASSERT_TRUE(DATA().Init());
    gametest::UseGroundCastFolder(std::filesystem::path(graphicstest::WorkFolder()),
                                  {"grass", "rocksoutheast", "rockeast", "rocknortheast",
                                   "rocknorth", "snow", "sand", "lawn", "path", "earth", "water",
                                   "mud"});
    // 17 points at a spacing of 200 reach to 3200, so both ends of the path, (600, 600) and (2400,
    // 1800), lie well inside. All cells are unlocked to keep the way between them open.
    ASSERT_TRUE(WORLD().Initialize(1, 17, 200.0f));
    for (GroundCell& cell : WORLD().m_GroundGrid.GetCells())
    {
        cell.surface = 0;
        cell.flags = GROUNDCELL_UNLOCKED;
    }
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    collision.SetLibraryName("pathengine");
    collision.SetShapeParameters(8, 20.0f, 160.0f);
    ASSERT_TRUE(collision.Init(1, 17, 200));
    std::shared_ptr<GameObject> zebra =
        GAMEOBJECTMANAGER().CreateObject("zebra", "animals", true, 0);
    ASSERT_NE(zebra, nullptr);
    *zebra->FindVec3Variable(DIMENSION) = NiPoint3(20.0f, 20.0f, 35.0f);
    *zebra->FindVec3Variable(TRANSLATION) = NiPoint3(600.0f, 600.0f, 0.0f);
    *zebra->FindCellVariable(POSITION) = collision.PositionAt(600.0f, 600.0f);
    // Size, translation and position are written before this call. After it the object has an
    // agent, whose outline is the measure for the footprint below.
    ASSERT_TRUE(collision.AddGameObject(zebra));
    const iShape* shape = zebra->GetAgentHandle()->getShape();
    ASSERT_NE(shape, nullptr);
    // The placement lines are drawn for the path the object holds, so it needs one before the
    // debug switch goes on.
    zebra->SetPath(
        collision.FindPath(collision.PositionAt(2400.0f, 1800.0f), zebra, "animal", false));
    ASSERT_NE(zebra->GetPath(), nullptr);
    // The variable may already come with the definition of the zebra; it is set if so and added if
    // not, since the graphic system expects it for an object with a graphic.
    if (bool* graphic = zebra->FindBoolVariable(GRAPHIC))
        *graphic = true;
    else
        zebra->AddBoolVariable("graphic", true);

    GraphicSystemImpl& graphics = GRAPHICSYSTEM();
    ASSERT_TRUE(graphics.AddObject(zebra));
    GraphicObject* graphic = graphics.GetGraphicObject(zebra->GetId());
    ASSERT_NE(graphic, nullptr);
    graphics.ToggleDebug();
    // The footprint is a fan from the origin over the agent's outline, point for point.
    auto* footprint = graphic->GetFootprintNode()
                          ? NiDynamicCast(NiGeometry, graphic->GetFootprintNode()->GetChildAt(0))
                          : nullptr;
    ASSERT_NE(footprint, nullptr);
    NiGeometryData* data = footprint->GetModelData();
    // The extra vertex is the centre of the fan at index 0, so an outline of 8 points needs 9
    // vertices and outline point i is found at index i + 1.
    ASSERT_EQ(data->GetVertexCount(), shape->size() + 1);
    for (int32_t i = 0; i < shape->size(); ++i)
    {
        int32_t x = 0, y = 0;
        shape->vertex(i, x, y);
        EXPECT_EQ(data->GetVertices()[i + 1], NiPoint3(float(x), float(y), 0.0f)) << i;
    }
    EXPECT_NE(graphic->GetPlacementLineNode(), nullptr);
    EXPECT_NE(graphic->GetAxesNode(), nullptr);
    graphics.ToggleDebug();
    EXPECT_EQ(graphic->GetFootprintNode(), nullptr);

    // An object added while the switch is on shows its footprint at once.
    graphics.RemoveObject(zebra->GetId());
    graphics.ToggleDebug();
    ASSERT_TRUE(graphics.AddObject(zebra));
    // Fetched again because the earlier pointer belonged to the graphic that was removed.
    graphic = graphics.GetGraphicObject(zebra->GetId());
    ASSERT_NE(graphic, nullptr);
    EXPECT_NE(graphic->GetFootprintNode(), nullptr);
    graphics.ToggleDebug();

    // The graphics go first, then the collision system and the game objects, so no debug display
    // outlives the agent and the path it was built from.
    graphics.RemoveAllObjects();
    collision.Release();
    GAMEOBJECTMANAGER().DestroyAllObjects();
}
