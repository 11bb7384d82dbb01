// 2D screen objects drawn on the headless OpenGL device through the GUI graphics system: a
// plain tinted rectangle, a textured one turned by 30 degrees, a half-transparent one and a
// glowing one, compared loosely with golden/graphic_objects_2d.png. Set TAMBER_WRITE_GOLDEN=1
// to write the image after a deliberate change (and look at it before keeping it); a
// mismatch writes graphic_objects_2d_actual.png and graphic_objects_2d_difference.png into
// the working folder.
#include "game/graphics/GraphicObject2D.h"
#include "game/graphics/tests/GraphicsTestSupport.h"
#include "game/gui/GUIGraphicSystemImpl.h"

#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDevImageConverter.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiImageConverter.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/PixelFormatDesc.h"
#include "platform/d3d9/OpenGLDevice.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// An 8 x 8 checker of two RGBA colours (0xAABBGGRR as stored bytes r, g, b, a).
NiSourceTexture* Checker(uint32_t a, uint32_t b)
{
    NiPixelData* pixels = new NiPixelData(8, 8, PixelFormatDesc::RGBA32());
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
        {
            const uint32_t texel = ((x / 2 + y / 2) & 1) ? a : b;
            std::memcpy(pixels->GetPixels(0) + (y * 8 + x) * 4, &texel, 4);
        }
    TextureFormatPrefs prefs;
    prefs.m_uiMipMapped = TextureFormatPrefs::NO;
    return NiSourceTexture::CreateFromPixelData(pixels, prefs);
}

class GraphicObject2DGolden : public ::testing::Test
{
protected:
    void SetUp() override
    {
        driver.Install();
        renderer = graphicstest::CreateImmediateRenderer(256, 192);
        ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
        ASSERT_TRUE(GUIGRAPHICSYSTEM().Initialize());
        previous = NiImageConverter::GetImageConverter();
        NiImageConverter::SetImageConverter(new NiDevImageConverter);
    }
    void TearDown() override
    {
        objects.clear();
        NiImageConverter::SetImageConverter(previous);
        previous = nullptr;
        GUIGRAPHICSYSTEM().Terminate();
        renderer = nullptr;
        NiDX9Shutdown();
        NiProperty::ReleaseDefaultProperties();
    }
    GraphicObject2D& Add(float x, float y, float w, float h)
    {
        objects.push_back(std::make_unique<GraphicObject2D>());
        GraphicObject2D& object = *objects.back();
        object.SetPosition(x, y);
        object.SetSize(w, h);
        return object;
    }

    platform::OpenGLDriver driver{platform::OpenGLPresentation::Headless};
    NiDX9RendererPtr renderer;
    NiPointer<NiImageConverter> previous;
    std::vector<std::unique_ptr<GraphicObject2D>> objects;
};

TEST_F(GraphicObject2DGolden, RotatedTintedGlowingAndTexturedObjectsMatchTheGoldenImage)
{
    // A plain orange rectangle (no texture) on the left.
    Add(0.05f, 0.1f, 0.25f, 0.35f).SetColor(1.0f, 0.5f, 0.0f, 1.0f);
    // A checker turned by 30 degrees about its centre.
    GraphicObject2D& turned = Add(0.4f, 0.1f, 0.25f, 0.35f);
    turned.SetTexture(Checker(0xFFFFFFFFu, 0xFF202020u));
    turned.SetRotation(30.0f);
    // The same checker tinted green and half transparent, over the orange one.
    GraphicObject2D& tinted = Add(0.15f, 0.3f, 0.3f, 0.4f);
    tinted.SetTexture(Checker(0xFFFFFFFFu, 0xFF808080u));
    tinted.SetColor(0.2f, 1.0f, 0.2f, 0.5f);
    // A dark checker made brighter in red by a colour above 1 (the glow).
    GraphicObject2D& glowing = Add(0.7f, 0.55f, 0.25f, 0.35f);
    glowing.SetTexture(Checker(0xFF404040u, 0xFF000000u));
    glowing.SetColor(1.6f, 1.0f, 1.0f, 1.0f);
    for (const auto& object : objects)
    {
        ASSERT_TRUE(object->Update());
    }

    renderer->SetBackgroundColor(NiColor(0.1f, 0.2f, 0.3f));
    ASSERT_TRUE(renderer->BeginFrame());
    ASSERT_TRUE(
        renderer->ClearBuffer(nullptr, NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER));
    GUIGRAPHICSYSTEM().Draw();
    renderer->EndFrame();
    renderer->DisplayFrame();

    NiPixelDataPtr shot = renderer->TakeScreenShot(nullptr);
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->GetPixelStride(), 4u);
    const uint32_t width = shot->GetWidth(0), height = shot->GetHeight(0);
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (size_t i = 0; i < size_t(width) * height; ++i)
        for (size_t c = 0; c < 3; ++c)
            rgb[i * 3 + c] = shot->GetPixels(0)[i * 4 + 2 - c];

    const std::string golden = std::string(TAMBER_TEST_DIR) + "/golden/graphic_objects_2d.png";
    if (const char* write = std::getenv("TAMBER_WRITE_GOLDEN"); write && *write == '1')
    {
        ASSERT_TRUE(graphicstest::WritePng(golden, width, height, rgb.data()));
        GTEST_SKIP() << "written " << golden;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, golden.c_str())) << golden;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> expected(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, expected.data(), 0, nullptr));
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    // Loose: a channel may differ by a few steps; a few pixels on edges may differ more.
    std::vector<uint8_t> difference(rgb.size());
    uint32_t wrongPixels = 0;
    for (size_t i = 0; i < size_t(width) * height; ++i)
    {
        bool wrong = false;
        for (size_t c = 0; c < 3; ++c)
        {
            const int d = std::abs(int(rgb[i * 3 + c]) - int(expected[i * 3 + c]));
            difference[i * 3 + c] = static_cast<uint8_t>(std::min(255, d * 8));
            wrong = wrong || d > 8;
        }
        wrongPixels += wrong;
    }
    if (wrongPixels > width * height / 200)
    {
        graphicstest::WritePng("graphic_objects_2d_actual.png", width, height, rgb.data());
        graphicstest::WritePng("graphic_objects_2d_difference.png", width, height,
                               difference.data());
        ADD_FAILURE() << wrongPixels << " pixels differ; see graphic_objects_2d_actual.png and "
                      << "graphic_objects_2d_difference.png in the working folder";
    }

    // The objects' own colours where nothing overlaps: the orange rectangle's top-left part.
    const uint8_t* orange =
        rgb.data() + (size_t(0.15f * height) * width + size_t(0.1f * width)) * 3;
    EXPECT_NEAR(orange[0], 255, 8);
    EXPECT_NEAR(orange[1], 128, 8);
    EXPECT_NEAR(orange[2], 0, 8);
}
} // namespace
