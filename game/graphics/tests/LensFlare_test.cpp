// The lens flare: sprites built in the GUI graphics layer with the flare textures that exist
// (a missing one logged), placed on the line from the light's screen point through the centre
// and brighter nearer the centre, hidden off screen and behind the eye, and removed together
// with the tick handler when switched off.
#include "game/graphics/CLensFlareImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/tests/GraphicsTestSupport.h"
#include "game/gui/GUIGraphicSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"

#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiScreenGeometry.h"
#include "engine/main/NiScreenSpaceCamera.h"
#include "platform/d3d9/RecordingDevice.h"

#include <cmath>

namespace
{
using namespace graphicstest;

uint32_t ScreenObjectCount()
{
    NiScreenSpaceCamera* camera = GUIGRAPHICSYSTEM().GetCamera();
    uint32_t count = 0;
    for (uint32_t i = 0; camera && i < camera->GetRoot()->GetChildCount(); ++i)
        count += camera->GetRoot()->GetChildAt(i) != nullptr;
    return count;
}

// A 640 x 480 recording renderer, the GUI graphics layer and a cast with two of the three
// flare textures.
class LensFlareTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        driver.Install();
        NiProperty::CreateDefaultProperties();
        NiDX9Initialize();
        NiDX9Renderer::CreationArguments k = RecordingRendererArguments();
        k.m_uiWidth = 640;
        k.m_uiHeight = 480;
        renderer = NiDX9Renderer::Create(k);
        ASSERT_NE(renderer, nullptr);
        ClearLogs();
        RemoveTree("cast");
        WriteFile("cast/environment/flare0.tga", TgaImage(4, 4));
        WriteFile("cast/environment/flare2.tga", TgaImage(4, 4));
        GRAPHICDATA().AddRootFolder("cast");
        ASSERT_TRUE(GRAPHICDATA().Initialize());
        ASSERT_TRUE(GUIGRAPHICSYSTEM().Initialize());
        EVENTSYSTEM().Clear();
        handlers = EVENTSYSTEM().GetHandlerCount(evtTimer);
    }
    void TearDown() override
    {
        LENSFLARE().SetEnabled(false);
        EVENTSYSTEM().Clear();
        GUIGRAPHICSYSTEM().Terminate();
        GRAPHICDATA().ClearAll();
        RemoveTree("cast");
        renderer = nullptr;
        NiDX9Shutdown();
        NiProperty::ReleaseDefaultProperties();
    }

    platform::RecordingDriver driver;
    NiDX9RendererPtr renderer;
    size_t handlers = 0;
};

TEST_F(LensFlareTest, SpritesEnterTheScreenSceneWithTheFlareTexturesThatExist)
{
    ASSERT_TRUE(LENSFLARE().Initialize());
    EXPECT_TRUE(LENSFLARE().IsEnabled());
    EXPECT_EQ(ScreenObjectCount(), CLensFlareImpl::SPRITE_COUNT);
    EXPECT_EQ(EVENTSYSTEM().GetHandlerCount(evtTimer), handlers + 1);
    // Flare1 is missing: the odd sprites go without a texture, the others have theirs.
    for (uint32_t i = 0; i < CLensFlareImpl::SPRITE_COUNT; ++i)
    {
        NiScreenGeometry* sprite = LENSFLARE().GetSprite(i);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->FindPropertyOfType(NiProperty::TEXTURING) != nullptr, i % 2 == 0) << i;
        EXPECT_EQ(sprite->FindPropertyOfType(NiProperty::MATERIAL), LENSFLARE().GetMaterial());
    }
    EXPECT_NE(LogText("console.log").find("load graphic data (Flare1/environment) failed"),
              std::string::npos)
        << LogText("console.log");
    EXPECT_EQ(LogText("console.log").find("Flare0"), std::string::npos);
}

TEST_F(LensFlareTest, SpritesLieOnTheLineThroughTheCentreAndBrightenTowardsIt)
{
    ASSERT_TRUE(LENSFLARE().Initialize());
    CLensFlareImpl& flare = LENSFLARE();
    const float halfDiagonal = std::sqrt(320.0f * 320.0f + 240.0f * 240.0f);

    // In the middle of the view every sprite sits within a pixel of the centre, at full
    // brightness less half a pixel's diagonal.
    flare.PlaceSprites(0.5f, 0.5f, 640, 480);
    const float centre = 1.0f - std::sqrt(0.5f) / halfDiagonal;
    EXPECT_NEAR(flare.GetMaterial()->GetEmittance().r, centre, 1e-5f);
    for (uint32_t i = 0; i < CLensFlareImpl::SPRITE_COUNT; ++i)
    {
        const NiScreenGeometry* sprite = flare.GetSprite(i);
        EXPECT_FALSE(sprite->GetAppCulled());
        EXPECT_LE(std::fabs(sprite->GetTranslate().x - 320.0f), 1.0f) << i;
        EXPECT_LE(std::fabs(sprite->GetTranslate().y - 240.0f), 1.0f) << i;
    }

    // Three quarters to the right: sprite 0 on the light, the others towards its mirror image
    // by their fractions, and dimmer than in the middle.
    flare.PlaceSprites(0.75f, 0.5f, 640, 480);
    const float ax = 639.0f * 0.25f, ay = 479.0f * 0.5f;
    const float bx = 640.0f - ax, by = 480.0f - ay;
    const float off = std::sqrt((ax - 320.0f) * (ax - 320.0f) + (ay - 240.0f) * (ay - 240.0f));
    EXPECT_NEAR(flare.GetMaterial()->GetEmittance().g, (halfDiagonal - off) / halfDiagonal, 1e-5f);
    EXPECT_LT(flare.GetMaterial()->GetEmittance().g, centre);
    for (uint32_t i = 0; i < CLensFlareImpl::SPRITE_COUNT; ++i)
    {
        const float t = CLensFlareImpl::SPRITES[i].position;
        const NiScreenGeometry* sprite = flare.GetSprite(i);
        EXPECT_NEAR(sprite->GetTranslate().x, (1 - t) * ax + t * bx, 1e-3f) << i;
        EXPECT_NEAR(sprite->GetTranslate().y, (1 - t) * ay + t * by, 1e-3f) << i;
        EXPECT_NEAR(sprite->GetScale() / flare.GetSprite(0)->GetScale(),
                    CLensFlareImpl::SPRITES[i].size, 1e-6f)
            << i;
    }
    EXPECT_NEAR(flare.GetSprite(0)->GetTranslate().x, 480.0f, 0.5f);

    // On the corner the light is a half-diagonal off centre: nothing is shown.
    flare.PlaceSprites(1.0f, 0.0f, 640, 480);
    for (uint32_t i = 0; i < CLensFlareImpl::SPRITE_COUNT; ++i)
        EXPECT_TRUE(flare.GetSprite(i)->GetAppCulled()) << i;
}

TEST_F(LensFlareTest, ALightBehindTheEyeOrWithoutCameraHidesTheFlare)
{
    ASSERT_TRUE(LENSFLARE().Initialize());
    CLensFlareImpl& flare = LENSFLARE();
    NiPointer<NiCamera> camera = new NiCamera; // looks along +x
    camera->AssignFrustum(ViewFrustum(-0.5f, 0.5f, 0.5f, -0.5f, 0.1f, 1000.0f, false));
    camera->Update(0.0f);

    // Shining along -x, the light stands straight ahead: the flare shows in the centre.
    flare.UpdateFor(camera, NiPoint3(-1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(flare.GetSprite(0)->GetAppCulled());
    EXPECT_NEAR(flare.GetSprite(0)->GetTranslate().x, 320.0f, 1.0f);
    EXPECT_GT(flare.GetMaterial()->GetEmittance().b, 0.99f);

    // Shining along +x, the light is behind the eye.
    flare.UpdateFor(camera, NiPoint3(1.0f, 0.0f, 0.0f));
    for (uint32_t i = 0; i < CLensFlareImpl::SPRITE_COUNT; ++i)
        EXPECT_TRUE(flare.GetSprite(i)->GetAppCulled()) << i;

    flare.UpdateFor(camera, NiPoint3(-1.0f, 0.0f, 0.0f));
    ASSERT_FALSE(flare.GetSprite(3)->GetAppCulled());
    flare.UpdateFor(nullptr, NiPoint3(-1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(flare.GetSprite(3)->GetAppCulled());
    // A zero light direction has no light point.
    flare.UpdateFor(camera, NiPoint3(-1.0f, 0.0f, 0.0f));
    flare.UpdateFor(camera, NiPoint3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(flare.GetSprite(3)->GetAppCulled());
}

TEST_F(LensFlareTest, SwitchingOffRemovesTheSpritesAndTheHandler)
{
    CLensFlareImpl& flare = LENSFLARE();
    flare.SetEnabled(true);
    ASSERT_EQ(ScreenObjectCount(), CLensFlareImpl::SPRITE_COUNT);
    NiScreenGeometry* first = flare.GetSprite(0);
    flare.SetEnabled(true); // on while on: nothing is rebuilt
    EXPECT_EQ(flare.GetSprite(0), first);
    EXPECT_EQ(ScreenObjectCount(), CLensFlareImpl::SPRITE_COUNT);

    flare.SetEnabled(false);
    EXPECT_FALSE(flare.IsEnabled());
    EXPECT_EQ(ScreenObjectCount(), 0u);
    EXPECT_EQ(flare.GetSprite(0), nullptr);
    EXPECT_EQ(flare.GetMaterial(), nullptr);
    EVENTSYSTEM().Update(0.0f); // drops the removed handlers
    EXPECT_EQ(EVENTSYSTEM().GetHandlerCount(evtTimer), handlers);
    flare.SetEnabled(false);
    EXPECT_EQ(EVENTSYSTEM().GetHandlerCount(evtTimer), handlers);
    // Its tick does nothing while off.
    EXPECT_FALSE(flare.Update(EventData{}));

    flare.SetEnabled(true);
    EXPECT_EQ(ScreenObjectCount(), CLensFlareImpl::SPRITE_COUNT);
    EXPECT_EQ(EVENTSYSTEM().GetHandlerCount(evtTimer), handlers + 1);
}
} // namespace
