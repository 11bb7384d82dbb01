// The focus arrow, the focus marker and their settings.
#include "game/focus/CFocusSystemImpl.h"
#include "game/focus/tests/FocusTestSupport.h"

#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiVertexColorProperty.h"
#include "game/construction/TerraformSystemImpl.h"
#include "game/environment/CLayerGeometry.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicObject.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace focustest;

namespace
{
// Runs each test on the shared focus system, started afresh on the "full" settings and a small
// world, and takes everything down again so that no focus, object or texture reaches the next
// test.
class FocusSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearLogs();
        UseStore("full");
        MakeWorld(9);
        // UpdateFocus falls back to this point when nothing is focused, so a value left by an
        // earlier test would move the marker.
        GRAPHICSYSTEM().m_MouseGroundPoint = {};
        // The arrow's scene has to be on disk before Initialize loads it.
        WriteArrowScene();
        ASSERT_TRUE(Focus().Initialize());
    }
    void TearDown() override
    {
        // The focus system lets go of its focus and graphics before the objects and graphic data
        // they refer to are cleared.
        Focus().ResetFocus();
        Focus().Terminate();
        GAMEOBJECTMANAGER().DestroyAllObjects();
        GRAPHICDATA().ClearAll();
    }
    static CFocusSystemImpl& Focus() { return FOCUSSYSTEM(); }
    // The object has no influence area, which keeps the influence display out of these tests; its
    // size is written straight into DIMENSION.
    static std::shared_ptr<GameObject> Box(float x, float y, float width, float depth, float height)
    {
        std::shared_ptr<GameObject> object = MakeObject("box", NoInfluence, x, y, 0.0f);
        *object->FindVec3Variable(DIMENSION) = NiPoint3(width, depth, height);
        return object;
    }
    // Writes cast/cursor/<name>.tga and has the resource table scan the cast again.
    static void CursorTexture(const char* name)
    {
        WriteFile(std::string("cast/cursor/") + name + ".tga", TgaImage());
        // The texture is written after the start-up scan, so it is unknown until this second one.
        // A failed assertion here leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(GRAPHICDATA().Initialize());
    }
};

TEST_F(FocusSystemTest, StartUpReadsTheSettingsAndMakesAHiddenArrowAndAMarkerLayer)
{
    CFocusSystemImpl& focus = Focus();
    EXPECT_FLOAT_EQ(focus.GetObjectsPerLength(), 0.001f);
    EXPECT_FLOAT_EQ(focus.GetSpeedFactor(), 1000.0f);
    EXPECT_FLOAT_EQ(focus.GetHeightOffset(), 100.0f);
    ASSERT_NE(focus.GetArrow(), nullptr);
    // The member starts as true, so a false here comes from the start-up itself.
    EXPECT_FALSE(focus.IsArrowVisible());
    ASSERT_NE(focus.GetMarkerLayer(), nullptr);
    EXPECT_EQ(focus.GetMarkerLayer()->GetMaxTriangles(), 1024);
    EXPECT_TRUE(focus.GetFocusTexture().empty());
    EXPECT_EQ(LogText("error.log"), "");
}

TEST_F(FocusSystemTest, IncompleteSettingsFailTheStartUpWithTheirMessage)
{
    // TearDown terminates the shared system once more, so Terminate has to bear being called
    // twice.
    Focus().Terminate();
    UseStore("nospeed");
    // A new instance starts from the member defaults, which makes visible which fields the read
    // has touched: 0.002 is not the default 0.001, while 100 is the untouched default.
    CFocusSystemImpl focus;
    EXPECT_FALSE(focus.Initialize());
    // Read up to the missing key, which becomes 0; the key after it keeps its value.
    EXPECT_FLOAT_EQ(focus.GetObjectsPerLength(), 0.002f);
    EXPECT_FLOAT_EQ(focus.GetSpeedFactor(), 0.0f);
    EXPECT_FLOAT_EQ(focus.GetHeightOffset(), 100.0f);
    EXPECT_EQ(focus.GetMarkerLayer(), nullptr);
    EXPECT_NE(LogText("error.log").find("CFocusSystemImpl: ReadIniData() failed!"),
              std::string::npos);
    // Without the marker layer the marker operations do nothing.
    focus.SetFocusTexture("mfree");
    // The name is not even stored without a layer.
    EXPECT_TRUE(focus.GetFocusTexture().empty());
    focus.Terminate();

    // No "focus" item at all.
    UseStore("none");
    // Otherwise the message of the first failure would still be in the log and satisfy the search
    // below.
    ClearLogs();
    CFocusSystemImpl bare;
    EXPECT_FALSE(bare.Initialize());
    EXPECT_NE(LogText("error.log").find("ReadIniData() failed!"), std::string::npos);
    bare.Terminate();
}

TEST_F(FocusSystemTest, TheMarkerRadiusAndTheToolAreaFollowTheFocusedObjectsSize)
{
    // The radius is the one expected of the marker; areaX and areaY are the expected half sizes of
    // the terraform tool before its own minimum is applied.
    struct Case
    {
        float width, depth, height;
        float radius;
        float areaX, areaY;
    };
    // The radius is the diagonal of width and depth, at least 75: 50 x 60 gives about 78.1, while
    // 30 x 40 gives 50 and is raised. A width or depth of 0 gives 75 however long the other side
    // is, as 0 x 300 shows. The tool area is raised to 75 on each axis separately.
    const Case cases[] = {
        {50.0f, 60.0f, 10.0f, std::sqrt(50.0f * 50.0f + 60.0f * 60.0f), 75.0f, 75.0f},
        {0.0f, 300.0f, 10.0f, 75.0f, 75.0f, 300.0f},
        {120.0f, 0.0f, 10.0f, 75.0f, 120.0f, 75.0f},
        {30.0f, 40.0f, 10.0f, 75.0f, 75.0f, 75.0f},
        {200.0f, 90.0f, 10.0f, std::sqrt(200.0f * 200.0f + 90.0f * 90.0f), 200.0f, 90.0f},
    };
    CFocusSystemImpl& focus = Focus();
    float x = 100.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        std::shared_ptr<GameObject> object = Box(x, 200.0f, c.width, c.depth, c.height);
        // Every box stands somewhere else, so the position check cannot pass on the marker's place
        // from the case before.
        x += 50.0f;
        focus.SetFocus(object, true);
        EXPECT_EQ(focus.GetFocusedObject(), object->GetId());
        EXPECT_TRUE(focus.IsArrowVisible());
        const TerraformToolSettings& area = TERRAFORMSYSTEM().GetSettings();
        // The tool settings have a minimum of their own, which may lie above the expected 75.
        EXPECT_FLOAT_EQ(area.m_HalfSizeX, std::max(c.areaX, area.m_MinSize));
        EXPECT_FLOAT_EQ(area.m_HalfSizeY, std::max(c.areaY, area.m_MinSize));
        // Placing the marker has to work without a camera.
        focus.UpdateFocus(0.0f, nullptr);
        EXPECT_NEAR(focus.GetMarkerLayer()->GetRadius(), c.radius, 1e-3f);
        EXPECT_EQ(focus.GetMarkerLayer()->GetPosition(), *object->FindVec3Variable(TRANSLATION));
    }
}

TEST_F(FocusSystemTest, TheMarkerSitsDeeperByTheObjectsDeepness)
{
    std::shared_ptr<GameObject> object = Box(300.0f, 400.0f, 10.0f, 10.0f, 10.0f);
    *object->FindVec3Variable(TRANSLATION) = NiPoint3(300.0f, 400.0f, 50.0f);
    ASSERT_TRUE(object->AddFloatVariable("deepness", -20.0f));
    Focus().SetFocus(object, false);
    Focus().UpdateFocus(0.0f, nullptr);
    // The deepness is added to the height: 50 + (-20) = 30.
    EXPECT_EQ(Focus().GetMarkerLayer()->GetPosition(), NiPoint3(300.0f, 400.0f, 30.0f));
}

TEST_F(FocusSystemTest, TheArrowBobsAboveTheObjectAndTurns)
{
    std::shared_ptr<GameObject> object = Box(300.0f, 400.0f, 10.0f, 10.0f, 100.0f);
    *object->FindVec3Variable(TRANSLATION) = NiPoint3(300.0f, 400.0f, 20.0f);
    CFocusSystemImpl& focus = Focus();
    focus.SetFocus(object, true);
    GraphicObject* arrow = focus.GetArrow();

    // The lowest point of the bobbing, 20 + 233 = 253. At time 0 the sine is 0 and the arrow
    // stands at 286.
    const float base = 20.0f + 2.33f * 100.0f;
    focus.AnimateFocusArrow(0.0f);
    EXPECT_NEAR(arrow->GetPosition().z, base + 33.0f, 1e-3f);
    EXPECT_EQ(arrow->GetPosition().x, 300.0f);
    EXPECT_EQ(arrow->GetPosition().y, 400.0f);
    // A quarter of the bobbing period: 5t is then pi / 2, the sine is 1 and the arrow reaches its
    // highest point, 319.
    const float top = std::numbers::pi_v<float> / 10.0f;
    focus.AnimateFocusArrow(top);
    EXPECT_NEAR(arrow->GetPosition().z, base + 66.0f, 1e-3f);
    EXPECT_NEAR(arrow->GetRotation().z, 2.0f * top, 1e-5f);

    // Without a focused object the arrow stays where it is.
    focus.ResetFocus();
    EXPECT_FALSE(focus.IsArrowVisible());
    // With a focus, time 1 would put the arrow near 254.4, so an unchanged 319 shows that nothing
    // was animated.
    focus.AnimateFocusArrow(1.0f);
    EXPECT_NEAR(arrow->GetPosition().z, base + 66.0f, 1e-3f);
}

TEST_F(FocusSystemTest, TheArrowIsSeeThroughCyanAndTintedThroughItsMaterials)
{
    CFocusSystemImpl& focus = Focus();
    ASSERT_NE(focus.GetArrow()->GetRoot(), nullptr);
    std::vector<NiGeometry*> shapes;
    CollectGeometry(focus.GetArrow()->GetRoot(), shapes);
    ASSERT_EQ(shapes.size(), 1u);
    NiGeometry* shape = shapes[0];
    // The model's own alpha and vertex-colour properties are replaced by the arrow's.
    auto* alpha = static_cast<NiAlphaProperty*>(shape->FindPropertyOfType(NiProperty::ALPHA));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->GetFlags(), 0x00ED);
    auto* colors =
        static_cast<NiVertexColorProperty*>(shape->FindPropertyOfType(NiProperty::VERTEX_COLOR));
    ASSERT_NE(colors, nullptr);
    // With the vertex colours ignored, the tint depends on the material, which is what
    // SetArrowColor changes.
    EXPECT_EQ(colors->GetSourceMode(), NiVertexColorProperty::SOURCE_IGNORE);
    EXPECT_EQ(colors->GetLightingMode(), NiVertexColorProperty::LIGHTING_E_A_D);
    auto* material =
        static_cast<NiMaterialProperty*>(shape->FindPropertyOfType(NiProperty::MATERIAL));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetDiffuseColor(), NiColor(0.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(material->GetAlpha(), 0.6f);

    // The same material pointer is checked before and after, so the colours must change in place;
    // the higher revision marks that change.
    const uint32_t revision = material->GetRevisionID();
    focus.SetArrowColor(0.25f, 0.5f, 0.75f, 0.4f);
    EXPECT_EQ(material->GetDiffuseColor(), NiColor(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(material->GetAmbientColor(), NiColor(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(material->GetEmittance(), NiColor(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(material->GetAlpha(), 0.4f);
    EXPECT_GT(material->GetRevisionID(), revision);
}

TEST_F(FocusSystemTest, AMarkerTextureIsLoadedOnceAndHidesTheMarkerUntilItIsPlaced)
{
    CursorTexture("mfree");
    CFocusSystemImpl& focus = Focus();
    CLayerGeometry* layer = focus.GetMarkerLayer();
    focus.SetFocusTexture("mfree");
    EXPECT_EQ(focus.GetFocusTexture(), "mfree");
    EXPECT_TRUE(layer->IsEnabled());
    ASSERT_NE(layer->GetTexture(), nullptr);
    EXPECT_TRUE(focus.IsMarkerTextureChanged());
    // Taken after the first load; a second load under the same name would raise it.
    const uint32_t uses = GRAPHICDATA().FindEntry("mfree", "cursor")->GetUseCount();

    // Nothing is focused and the mouse is off the ground, yet this update clears the flag.
    focus.UpdateFocus(0.0f, nullptr);
    EXPECT_FALSE(focus.IsMarkerTextureChanged());
    // The same name again: no second load, and the marker stays shown.
    focus.SetFocusTexture("mfree");
    EXPECT_EQ(GRAPHICDATA().FindEntry("mfree", "cursor")->GetUseCount(), uses);
    EXPECT_FALSE(focus.IsMarkerTextureChanged());

    // The empty name: the layer stays, without texture.
    focus.SetFocusTexture("");
    EXPECT_TRUE(focus.GetFocusTexture().empty());
    EXPECT_FALSE(layer->IsEnabled());
    EXPECT_EQ(focus.GetMarkerLayer(), layer);
}

TEST_F(FocusSystemTest, AMissingMarkerTextureIsReportedOnce)
{
    CFocusSystemImpl& focus = Focus();
    focus.SetFocusTexture("nosuchmarker");
    // The name is kept although the load failed. That lets the second call see an unchanged name
    // and stay silent.
    EXPECT_EQ(focus.GetFocusTexture(), "nosuchmarker");
    EXPECT_FALSE(focus.GetMarkerLayer()->IsEnabled());
    const std::string log = LogText("debug.log");
    EXPECT_NE(log.find("SetFocusTexture (cursor/nosuchmarker) failed"), std::string::npos) << log;
    ClearLogs();
    focus.SetFocusTexture("nosuchmarker");
    EXPECT_EQ(LogText("debug.log"), "");
}

TEST_F(FocusSystemTest, WithoutAFocusTheMarkerFollowsTheMousesGroundPoint)
{
    CFocusSystemImpl& focus = Focus();
    // Focusing first makes sure that the reset really has an id and a visible arrow to clear.
    focus.SetFocus(Box(100.0f, 100.0f, 10.0f, 10.0f, 10.0f), true);
    focus.ResetFocus();
    EXPECT_EQ(focus.GetFocusedObject(), 0u);
    EXPECT_FALSE(focus.IsArrowVisible());
    ASSERT_NE(focus.GetMarkerLayer(), nullptr);

    // The two sizes differ so that the check can tell which one sets the radius: it is the second,
    // 140.
    TERRAFORMSYSTEM().GetSettings().SetSize(120.0f, 140.0f);
    GRAPHICSYSTEM().m_MouseGroundPoint = {true, 400.0f, 500.0f, 12.0f};
    focus.UpdateFocus(0.0f, nullptr);
    EXPECT_EQ(focus.GetMarkerLayer()->GetPosition(), NiPoint3(400.0f, 500.0f, 12.0f));
    EXPECT_FLOAT_EQ(focus.GetMarkerLayer()->GetRadius(),
                    TERRAFORMSYSTEM().GetSettings().m_HalfSizeY);

    // Off the ground the marker stays where it was.
    GRAPHICSYSTEM().m_MouseGroundPoint = {};
    focus.UpdateFocus(0.0f, nullptr);
    EXPECT_EQ(focus.GetMarkerLayer()->GetPosition(), NiPoint3(400.0f, 500.0f, 12.0f));
}

TEST_F(FocusSystemTest, AFocusOnAnObjectThatIsGoneChangesNothing)
{
    CFocusSystemImpl& focus = Focus();
    std::shared_ptr<GameObject> object = Box(100.0f, 100.0f, 10.0f, 10.0f, 10.0f);
    focus.SetFocus(object, true);
    // Puts the arrow at a known place above the object before the object goes.
    focus.AnimateFocusArrow(0.0f);
    const NiPoint3 arrowAt = focus.GetArrow()->GetPosition();
    GAMEOBJECTMANAGER().DestroyObject(object->GetId());
    // The test's own reference has to go as well, or the object would live on. The focus system
    // holds only the id and does not keep it alive.
    object.reset();
    GRAPHICSYSTEM().m_MouseGroundPoint = {true, 400.0f, 500.0f, 12.0f};
    focus.AnimateFocusArrow(1.0f);
    focus.UpdateFocus(1.0f, nullptr);
    EXPECT_EQ(focus.GetArrow()->GetPosition(), arrowAt);
    // The marker falls back to the mouse's ground point.
    EXPECT_EQ(focus.GetMarkerLayer()->GetPosition(), NiPoint3(400.0f, 500.0f, 12.0f));
}
} // namespace
