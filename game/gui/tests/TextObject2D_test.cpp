/*
 * Tests TextObject2D, which draws its text into a texture and shows it on a screen quad, against a
 * test driver that logs calls and counts live objects. Setters store values; Update then redraws,
 * moves the quad, or does nothing, and the tests tell these apart by the textures created, the
 * quad's update count and the revision of the pixels. Drawing needs a renderer, so the fixture's
 * tests call Screen first, while the last test covers the state without one.
 */
#include "game/gui/TextObject2D.h"

#include "engine/dx9/NiDX9Direct3DTexture.h"
#include "engine/dx9/tests/DX9TestSupport.h"
#include "engine/main/NiTexture.h"
#include "game/graphics/GraphicObject2D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace platform;

namespace
{
class TextObjects : public dx9test::DX9Test
{
protected:
    NiDX9Renderer* Screen(uint32_t width, uint32_t height)
    {
        // The held renderer is let go before the next one is created, so a test can ask for
        // several screen sizes in turn.
        renderer = nullptr;
        return Create(FullScreen(width, height, 60));
    }
    size_t LiveTextures() const { return driver.LiveObjectCount("Texture"); }
    // Counts textures created, including those freed since, so growth means a redraw; LiveTextures
    // tells what is still held.
    size_t TexturesMade() const { return LinesWith("CreateTexture").size(); }

    // The pixels of the object's texture, rows of 0xAARRGGBB.
    static std::vector<uint32_t> Pixels(const TextObject2D& text)
    {
        std::vector<uint32_t> pixels;
        IDirect3DTexture9* texture = text.GetD3DTexture();
        IDirect3DSurface9* surface = nullptr;
        // Without a texture the result is empty, so its size has to be checked before indexing.
        if (!texture || texture->GetSurfaceLevel(0, &surface) != D3D_OK)
            return pixels;
        D3DSURFACE_DESC desc{};
        surface->GetDesc(&desc);
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
        D3DLOCKED_RECT locked{};
        if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK)
        {
            pixels.resize(size_t(desc.Width) * desc.Height);
            // Rows are copied one by one because the pitch may be larger than width times 4.
            for (uint32_t y = 0; y < desc.Height; ++y)
                std::memcpy(&pixels[size_t(y) * desc.Width],
                            static_cast<const uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch,
                            size_t(desc.Width) * 4);
            surface->UnlockRect();
        }
        // GetSurfaceLevel added a reference, which has to be given back or the surface would stay
        // alive.
        surface->Release();
        return pixels;
    }
};
} // namespace

TEST_F(TextObjects, PowerOfTwoTexturesFromScreenAndRelativeSizes)
{
    // Pixels are screen size times relative size, the texture is the next power of two, and the
    // extent is their ratio: 768 * 0.05 = 38.4 gives 38 pixels in a texture of 64, and 38 / 64 =
    // 0.59375. A size that is already a power of two, like 512, stays.
    const struct
    {
        uint32_t screenWidth, screenHeight;
        float width, height;
        uint16_t pixelWidth, pixelHeight, textureWidth, textureHeight;
        float extentU, extentV;
    } cases[] = {
        {1024, 768, 0.5f, 0.05f, 512, 38, 512, 64, 1.0f, 0.59375f},
        {800, 600, 0.3f, 0.1f, 240, 60, 256, 64, 0.9375f, 0.9375f},
        {800, 600, 1.0f, 1.0f, 800, 600, 1024, 1024, 0.78125f, 0.5859375f},
    };
    for (const auto& c : cases)
    {
        ASSERT_NE(Screen(c.screenWidth, c.screenHeight), nullptr);
        // Declared inside the loop so that it is destroyed before the next Screen call replaces
        // the renderer.
        TextObject2D text;
        text.SetText(u"Zoo");
        text.SetFont("DejaVu Sans", "Font");
        text.SetSize(c.width, c.height);
        ASSERT_TRUE(text.Update());
        EXPECT_EQ(text.GetPixelWidth(), c.pixelWidth);
        EXPECT_EQ(text.GetPixelHeight(), c.pixelHeight);
        EXPECT_EQ(text.GetTextureWidth(), c.textureWidth);
        EXPECT_EQ(text.GetTextureHeight(), c.textureHeight);
        GraphicObject2D& quad = *text.GetScreenObject();
        ASSERT_NE(quad.GetTexture(), nullptr);
        EXPECT_EQ(quad.GetTexture()->GetWidth(), c.textureWidth);
        EXPECT_EQ(quad.GetTexture()->GetHeight(), c.textureHeight);
        // The quad shows only the text's part of the texture.
        EXPECT_FLOAT_EQ(quad.GetTextureScale()[0], c.extentU);
        EXPECT_FLOAT_EQ(quad.GetTextureScale()[1], c.extentV);
        EXPECT_FLOAT_EQ(quad.GetRelativeSize()[0], c.width);
        EXPECT_TRUE(quad.GetAlphaBlending());
    }
}

// The revision the text gave its texture's pixels (0: none, or no texture).
uint64_t TextRevision(const GraphicObject2D& quad)
{
    const auto* texture = NiDynamicCast(NiDX9Direct3DTexture, quad.GetTexture());
    return texture ? texture->GetOwnerRevision() : 0;
}

TEST_F(TextObjects, RedrawsOnlyOnAChangeAndWaitsWhileHidden)
{
    ASSERT_NE(Screen(800, 600), nullptr);
    TextObject2D text;
    text.SetSize(0.25f, 0.05f);
    text.SetText(u"Entrance");
    ASSERT_TRUE(text.Update());
    const size_t made = TexturesMade();
    GraphicObject2D& quad = *text.GetScreenObject();
    const uint32_t quadUpdates = quad.GetUpdateCount();
    uint64_t revision = TextRevision(quad);
    EXPECT_NE(revision, 0u);

    // Nothing changed, or the same values again: no redraw, no quad update.
    text.SetText(u"Entrance");
    text.SetSize(0.25f, 0.05f);
    // This colour and the face below are the defaults, so setting them is no change.
    text.SetColor(255, 255, 0, 255);
    text.SetFont("Comic Sans MS", "Font");
    text.Update();
    EXPECT_EQ(TexturesMade(), made);
    EXPECT_EQ(quad.GetUpdateCount(), quadUpdates);
    EXPECT_EQ(TextRevision(quad), revision);

    // A move updates the quad only.
    text.SetPosition(0.5f, 0.25f);
    text.Update();
    EXPECT_EQ(TexturesMade(), made);
    EXPECT_EQ(quad.GetUpdateCount(), quadUpdates + 1);
    EXPECT_FLOAT_EQ(quad.GetRelativePosition()[0], 0.5f);

    // Each of text, font, colour and alignment redraws.
    size_t before = TexturesMade();
    for (int step = 0; step < 4; ++step)
    {
        switch (step)
        {
        case 0:
            text.SetText(u"Exit");
            break;
        case 1:
            text.SetFontSize(15, 20);
            break;
        case 2:
            text.SetColor(1, 2, 3, 255);
            break;
        case 3:
            text.SetAlignment(15);
            break;
        }
        text.Update();
        EXPECT_GT(TexturesMade(), before) << step;
        before = TexturesMade();
        // Every drawing gives the pixels a revision none before had.
        EXPECT_GT(TextRevision(quad), revision) << step;
        revision = TextRevision(quad);
    }

    // Hidden: changes are kept and drawn once it shows again.
    text.SetVisible(false);
    // Update hides the quad. From here the new text and position are only stored: the quad stays
    // at 0.5 until SetVisible(true) and another Update.
    text.Update();
    EXPECT_FALSE(quad.IsVisible());
    text.SetText(u"Closed");
    text.SetPosition(0.1f, 0.1f);
    text.Update();
    EXPECT_EQ(TexturesMade(), before);
    EXPECT_FLOAT_EQ(quad.GetRelativePosition()[0], 0.5f);
    text.SetVisible(true);
    text.Update();
    EXPECT_TRUE(quad.IsVisible());
    EXPECT_GT(TexturesMade(), before);
    EXPECT_FLOAT_EQ(quad.GetRelativePosition()[0], 0.1f);
    EXPECT_EQ(text.GetText(), u"Closed");
}

TEST_F(TextObjects, EmptyTextOrZeroSizeFreesTheTexture)
{
    ASSERT_NE(Screen(800, 600), nullptr);
    // Taken after Screen, so textures that the renderer itself may hold do not count.
    const size_t baseline = LiveTextures();
    TextObject2D text;
    text.SetSize(0.2f, 0.05f);
    text.SetText(u"Hello");
    text.Update();
    EXPECT_EQ(LiveTextures(), baseline + 1); // the keyed copy only
    GraphicObject2D& quad = *text.GetScreenObject();
    // The quad's alpha acts as the switch: 1 with a texture, 0 without one.
    EXPECT_FLOAT_EQ(quad.GetColor()[3], 1.0f);

    text.SetText(u"");
    text.Update();
    EXPECT_EQ(LiveTextures(), baseline);
    EXPECT_EQ(quad.GetTexture(), nullptr);
    EXPECT_EQ(text.GetD3DTexture(), nullptr);
    EXPECT_FLOAT_EQ(quad.GetColor()[3], 0.0f);

    text.SetText(u"Again");
    text.Update();
    EXPECT_EQ(LiveTextures(), baseline + 1);
    EXPECT_FLOAT_EQ(quad.GetColor()[3], 1.0f);

    // One dimension is 0 at a time. Restoring the size alone brings the texture back, since the
    // text was kept all along.
    for (const auto& [w, h] : {std::pair{0.0f, 0.05f}, std::pair{0.2f, 0.0f}})
    {
        text.SetSize(w, h);
        text.Update();
        EXPECT_EQ(LiveTextures(), baseline);
        EXPECT_EQ(quad.GetTexture(), nullptr);
        EXPECT_FLOAT_EQ(quad.GetColor()[3], 0.0f); // hidden, though the text is not empty
        text.SetSize(0.2f, 0.05f);
        text.Update();
        EXPECT_EQ(LiveTextures(), baseline + 1);
    }
    // Release frees it as well.
    text.Release();
    EXPECT_EQ(LiveTextures(), baseline);
}

TEST_F(TextObjects, BlackBackgroundTransparentTextCentredInItsColour)
{
    ASSERT_NE(Screen(800, 600), nullptr);
    TextObject2D text;
    text.SetFont("DejaVu Sans", "Font");
    text.SetFontSize(20, 20);
    text.SetSize(0.3f, 0.1f); // 240 x 60 in 256 x 64
    text.SetColor(0, 255, 0, 255);
    text.SetAlignment(15);
    text.SetText(u"Mid");
    ASSERT_TRUE(text.Update());
    const std::vector<uint32_t> pixels = Pixels(text);
    ASSERT_EQ(pixels.size(), 256u * 64u);
    // Bounds of the drawn pixels, started inside out. If nothing were drawn, left 256 and right -1
    // would give a centre of 127.5, outside the 3 pixels allowed around 119.5.
    int left = 256, right = -1, top = 64, bottom = -1;
    bool full = false;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x)
        {
            const uint32_t pixel = pixels[size_t(y) * 256 + x];
            // Alpha is either 0 or 0xFF: a smoothed edge may only show as darker green at full
            // alpha, and a clear pixel must be 0 in all channels.
            if ((pixel >> 24) == 0)
            {
                EXPECT_EQ(pixel, 0u);
                continue;
            }
            EXPECT_EQ(pixel >> 24, 0xFFu);
            EXPECT_EQ(pixel & 0x00FF00FFu, 0u) << std::hex << pixel; // green only
            full = full || pixel == 0xFF00FF00u;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    EXPECT_TRUE(full);
    EXPECT_EQ(pixels[0], 0u);
    // Centred both ways in the 240 x 60 rectangle.
    EXPECT_NEAR((left + right) / 2.0, 119.5, 3.0);
    // Columns 0 to 239 have their middle at 119.5 and rows 0 to 59 at 29.5; the slack is needed
    // because glyphs do not fill their cells evenly.
    EXPECT_NEAR((top + bottom) / 2.0, 29.5, 4.0);

    // The colour's alpha does not change the drawing.
    text.SetColor(0, 255, 0, 7);
    text.Update();
    EXPECT_EQ(Pixels(text), pixels);
}

TEST(TextObject2DState, DefaultsAndFontPath)
{
    TextObject2D text;
    EXPECT_EQ(text.GetFaceName(), "Comic Sans MS");
    EXPECT_EQ(text.GetFontPath(), "Cast\\Font\\Comic Sans MS");
    text.SetFont("Arial", "Fonts\\");
    // The closing backslash of the folder is not doubled.
    EXPECT_EQ(text.GetFontPath(), "Cast\\Fonts\\Arial");
    uint16_t width = 0, height = 0;
    text.GetFontSize(width, height);
    EXPECT_EQ(height, 15);
    uint8_t r, g, b, a;
    text.GetColor(r, g, b, a);
    EXPECT_EQ(r + g + b + a, 255 + 255 + 0 + 255);
    EXPECT_EQ(text.GetAlignment(), 5);
    // Without a renderer a text cannot be drawn; an empty one needs nothing.
    EXPECT_TRUE(text.Redraw());
    text.SetText(u"x");
    // Redraw reports the failure, but Update returns true and leaves the quad without a texture,
    // so Update's result does not tell whether the text was drawn.
    EXPECT_FALSE(text.Redraw());
    EXPECT_TRUE(text.Update());
    EXPECT_EQ(text.GetScreenObject()->GetTexture(), nullptr);
}
