/*
 * Follows a picture's settings through Update to the quad that is drawn, and checks when textures
 * are loaded and released. The fixture nests a picture in a layer, so screen positions include
 * both offsets, and it registers two small textures in a store that counts loads and releases.
 * Setters come first and Update passes them on to the quad. The later tests cover hiding, plain
 * colours, clear texels and a texture linked in place of a file.
 */
#include "game/graphics/GraphicObject2D.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/tests/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class Pictures : public guitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        root = RootLayer();
        layer = root->CreateChildLayer(u"layer");
        layer->SetPixelPosition(100, 50);
        layer->SetPixelSize(400, 300);
        picture = layer->CreatePicture(u"pic");
        picture->SetPixelPosition(20, 30);
        picture->SetPixelSize(200, 100);
        // The numbers are texel indices counted row by row: 17 is 1 * 16 + 1, which is texel (1,
        // 1) in a texture 16 wide.
        textures.Add("icon", "gui", 16, 8, {0, 17}); // texels (0, 0) and (1, 1) clear
        textures.Add("other", "gui", 8, 8);
    }
    Layer* root = nullptr;
    Layer* layer = nullptr;
    Picture* picture = nullptr;
};
} // namespace

TEST_F(Pictures, TheUpdateHandsEverythingToTheScreenObject)
{
    ASSERT_TRUE(picture->SetTextureFile("icon", "gui"));
    picture->SetTextureOffset(0.25f, 0.5f);
    picture->SetTextureScale(2.0f, 3.0f);
    picture->SetUseColorBackground(true);
    picture->SetBackgroundColor(0.1f, 0.2f, 0.3f, 0.4f);
    picture->SetRotation(90.0f);
    ASSERT_TRUE(picture->Update());

    // The reference is kept across the later updates, which relies on the picture holding on to
    // the same quad when its texture changes.
    const GraphicObject2D& quad = *picture->GetGraphicObject();
    EXPECT_TRUE(quad.IsVisible());
    EXPECT_TRUE(quad.IsOnScreen());
    EXPECT_EQ(quad.GetTextureFileName(), "icon");
    EXPECT_EQ(quad.GetTextureFolder(), "gui");
    uint16_t w, h;
    picture->GetTextureSize(w, h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    EXPECT_FLOAT_EQ(quad.GetTextureOffset()[1], 0.5f);
    EXPECT_FLOAT_EQ(quad.GetTextureScale()[0], 2.0f);
    EXPECT_FLOAT_EQ(quad.GetColor()[2], 0.3f);
    EXPECT_FLOAT_EQ(quad.GetColor()[3], 0.4f);
    // The picture takes degrees and the quad holds radians, so 90 becomes about 1.5708.
    EXPECT_FLOAT_EQ(quad.GetRotation(), 90.0f * 0.017453292f);
    // The quad works in fractions of the screen, with the layer's offset included: x is (100 + 20)
    // / 800 = 0.15 and y is (50 + 30) / 600.
    EXPECT_FLOAT_EQ(quad.GetRelativePosition()[0], 120.0f / 800.0f);
    EXPECT_FLOAT_EQ(quad.GetRelativePosition()[1], 80.0f / 600.0f);
    // Only the positions add the layer's values; the size is simply the picture's own pixels over
    // the screen size.
    EXPECT_FLOAT_EQ(quad.GetRelativeSize()[0], 200.0f / 800.0f);
    EXPECT_FLOAT_EQ(quad.GetRelativeSize()[1], 100.0f / 600.0f);
    // The screen (800 x 600) is not the reference size: textures are filtered.
    EXPECT_TRUE(quad.IsFiltered());
    EXPECT_EQ(textures.loads, 1);

    // The same file again loads nothing.
    ASSERT_TRUE(picture->SetTextureFile("icon", "gui"));
    picture->Update();
    EXPECT_EQ(textures.loads, 1);

    // Unknown textures are refused and the old one stays.
    EXPECT_FALSE(picture->SetTextureFile("missing", "gui"));
    EXPECT_FALSE(picture->SetTextureFile("", "gui"));
    // A refused name must not overwrite the stored one, or the next Update would lose the texture
    // that is still shown.
    EXPECT_EQ(picture->GetTextureFileName(), "icon");
    picture->Update();
    EXPECT_EQ(quad.GetTextureFileName(), "icon");

    // At the reference size nothing is filtered.
    GUI().SetReferenceResolution(800, 600);
    picture->SetTextureFile("other", "gui");
    picture->Update();
    EXPECT_FALSE(quad.IsFiltered());
    // Changing from "icon" to "other" released the old texture once; the refused names before
    // released nothing.
    EXPECT_EQ(textures.releases, 1);
}

TEST_F(Pictures, HiddenPicturesReleaseTheirTextureAndReloadItWhenShown)
{
    picture->SetTextureFile("icon", "gui");
    picture->Update();
    // Hiding the parent is enough: the picture itself is never switched off, yet its next Update
    // gives the texture back.
    layer->SetVisible(false);
    picture->Update();
    const GraphicObject2D& quad = *picture->GetGraphicObject();
    EXPECT_FALSE(quad.IsVisible());
    EXPECT_FALSE(quad.IsOnScreen());
    EXPECT_EQ(quad.GetTexture(), nullptr);
    // The quad forgets the file name as well, so the picture must remember it itself to load the
    // texture again later.
    EXPECT_EQ(quad.GetTextureFileName(), "");
    EXPECT_EQ(textures.releases, 1);

    layer->SetVisible(true);
    picture->Update();
    EXPECT_NE(quad.GetTexture(), nullptr);
    EXPECT_TRUE(quad.IsOnScreen());
    // Showing the layer again costs a second load, because the texture was released and not just
    // hidden.
    EXPECT_EQ(textures.loads, 2);
    uint16_t w, h;
    picture->GetTextureSize(w, h);
    EXPECT_EQ(w, 16);
}

TEST_F(Pictures, APlainColouredPictureNeedsNoTexture)
{
    picture->SetUseColorBackground(true);
    picture->SetBackgroundColor(1.0f, 0.5f, 0.0f, 1.0f);
    // With the colour background on, Update succeeds without a texture, and the store is never
    // asked for one.
    EXPECT_TRUE(picture->Update());
    const GraphicObject2D& quad = *picture->GetGraphicObject();
    EXPECT_EQ(quad.GetTexture(), nullptr);
    EXPECT_FLOAT_EQ(quad.GetColor()[1], 0.5f);
    EXPECT_EQ(textures.loads, 0);
}

TEST_F(Pictures, TransparentTexelsAndTheOutsideLetThePointerThrough)
{
    picture->SetTextureFile("icon", "gui");
    picture->Update();
    // The picture covers (120, 80) to (320, 180) on the screen: texels are 12.5 pixels square.
    struct
    {
        uint16_t x, y;
        bool transparent;
    } cases[] = {
        {125, 85, true},   // texel (0, 0), clear
        {175, 85, false},  // texel (4, 0)
        {135, 95, true},   // texel (1, 1), clear
        {135, 85, false},  // texel (1, 0)
        {315, 175, false}, // texel (15, 7)
        {119, 85, true},   // outside
        {321, 85, true},   // outside
    };
    for (auto c : cases)
    {
        uint16_t x = c.x, y = c.y;
        EXPECT_EQ(picture->IsTransparentAt(x, y), c.transparent) << c.x << "," << c.y;
    }
    float u = 0, v = 0;
    EXPECT_TRUE(picture->GetTextureCoordinates(170, 130, u, v));
    // The coordinates are fractions of the picture: (170 - 120) / 200 = 0.25 and (130 - 80) / 100
    // = 0.5.
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.5f);
    // A point outside is reported by the return value, so callers have to check it before using u
    // and v.
    EXPECT_FALSE(picture->GetTextureCoordinates(10, 10, u, v));

    // The hit test passes through the clear texel to the layer's background.
    layer->SetUseColorBackground(true);
    layer->Update();
    EXPECT_EQ(root->HitTestChildren(175, 85), picture);
    // Texel (0, 0) is clear, so the picture is skipped here and the layer behind it takes the hit.
    EXPECT_EQ(root->HitTestChildren(125, 85), layer);
}

TEST_F(Pictures, ALinkedTextureIsShownInsteadOfTheFile)
{
    picture->SetTextureFile("icon", "gui");
    picture->Update();
    // The smart pointer keeps the linked texture alive to the end of the test, so the last
    // comparison is not made against a freed address.
    NiPointer<NiTexture> linked = textures.Acquire("other", "gui");
    picture->SetLinkedWidget(linked);
    picture->Update();
    // The link wins over the file that was set before, and the quad takes its size from the linked
    // texture: 8 instead of 16.
    EXPECT_EQ(picture->GetGraphicObject()->GetTexture(), linked);
    uint16_t w, h;
    picture->GetGraphicObject()->GetTextureSize(w, h);
    EXPECT_EQ(w, 8);
    // Setting a file drops the link, even when the name is the one the picture had before.
    picture->SetTextureFile("icon", "gui");
    picture->Update();
    EXPECT_NE(picture->GetGraphicObject()->GetTexture(), linked);
    EXPECT_EQ(picture->GetLinkedTexture(), nullptr);
}
