// The front end's radar hooks: the two radar pictures of its bar (the game's layouts), the
// textures the radar map hands over (kept alive by the front end, and given to pictures that
// appear later), the pictures shown only while the radar map is enabled, and a press on the
// radar picture.
#include "game/hud/FrontEndImpl.h"

#include "game/hud/tests/HudTestSupport.h"

#include "engine/main/NiPixelData.h"
#include "engine/main/NiSourceTexture.h"
#include "game/graphics/CRadarMapImpl.h"
#include "game/graphics/GraphicUtil.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/LayoutSource.h"
#include "game/gui/Picture.h"

namespace
{
class FrontEndRadarTest : public hudtest::HudTest
{
protected:
    void TearDown() override
    {
        FRONTEND().Exit();
        RADARMAP().Terminate();
        FRONTEND().SetRadarMapTexture(nullptr, 1.0f, 1.0f);
        FRONTEND().SetRadarMapFovTexture(nullptr);
        HudTest::TearDown();
    }
    static NiPointer<NiSourceTexture> Texture()
    {
        NiPointer<NiPixelData> pixels = new NiPixelData(2, 2, PixelFormatDesc::RGBA32(), 1);
        return NiSourceTexture::CreateFromPixelData(pixels, TextureFormatPrefs());
    }
};

TEST_F(FrontEndRadarTest, TheRadarPicturesShowTheTexturesHandedOverBeforeAndAfterInit)
{
    FrontEndImpl& front = FRONTEND();
    NiPointer<NiSourceTexture> early = Texture();
    front.SetRadarMapTexture(early, 0.5f, 0.25f);
    ASSERT_TRUE(front.Init());
    ASSERT_NE(front.GetRadarMap(), nullptr);
    ASSERT_NE(front.GetRadarMapFov(), nullptr);
    EXPECT_EQ(front.GetRadarMap()->GetLinkedTexture(), early);
    float u = 0.0f, v = 0.0f;
    front.GetRadarMap()->GetTextureScale(u, v);
    EXPECT_EQ(u, 0.5f);
    EXPECT_EQ(v, 0.25f);
    EXPECT_TRUE(front.GetRadarMapFov()->IgnoresMouse());

    // The front end holds what it shows: the radar map may let its texture go.
    NiPointer<NiSourceTexture> fov = Texture();
    front.SetRadarMapFovTexture(fov);
    EXPECT_EQ(front.GetRadarMapFov()->GetLinkedTexture(), fov);
    fov = nullptr;
    ASSERT_NE(front.GetRadarFovTexture(), nullptr);
    EXPECT_GE(front.GetRadarFovTexture()->GetRefCount(), 1u); // alive, as ASan checks
    EXPECT_EQ(front.GetRadarMapFov()->GetLinkedTexture(), front.GetRadarFovTexture());
}

TEST_F(FrontEndRadarTest, TheRadarPicturesFollowTheRadarMapsEnabledFlag)
{
    FrontEndImpl& front = FRONTEND();
    ASSERT_TRUE(front.Init());
    front.GetRadarMap()->SetVisible(true);
    front.GetRadarMapFov()->SetVisible(true);
    front.UpdateRadarPictures();
    EXPECT_FALSE(front.GetRadarMap()->IsVisible());
    EXPECT_FALSE(front.GetRadarMapFov()->IsVisible());

    ASSERT_TRUE(RADARMAP().Initialize());
    // The map texture came with the radar's initialisation.
    EXPECT_EQ(front.GetRadarMap()->GetLinkedTexture(), RADARMAP().GetMapCanvas()->GetTexture());
    front.UpdateRadarPictures();
    EXPECT_TRUE(front.GetRadarMap()->IsVisible());
    EXPECT_TRUE(front.GetRadarMapFov()->IsVisible());
}

TEST_F(FrontEndRadarTest, WithoutTheRadarPicturesTheHooksKeepTheTexturesOnly)
{
    gui::SetLayoutLoader([](const std::string&, const std::string&) -> Layer*
                         { return GUI().GetLayers().CreateWidget(u"frontend", nullptr); });
    FrontEndImpl& front = FRONTEND();
    EXPECT_FALSE(front.Init()); // a bar without its widgets
    EXPECT_EQ(front.GetRadarMap(), nullptr);
    NiPointer<NiSourceTexture> texture = Texture();
    front.SetRadarMapTexture(texture, 1.0f, 1.0f);
    front.SetRadarMapFovTexture(texture);
    front.RadarMapPressed(); // no picture: nothing to press
    front.UpdateRadarPictures();
    EXPECT_EQ(front.GetRadarTexture(), texture);
    EXPECT_EQ(front.GetRadarFovTexture(), texture);
}
} // namespace
