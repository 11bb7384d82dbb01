// 2D screen objects: the polygon's vertices, texture coordinates and colours, the glow of
// over-bright colours, textures from the resource table or handed over, hit tests with the
// per-texel transparency test, and the GUI graphics system's list while visible.
#include "game/graphics/tests/GraphicsTestSupport.h"

#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicObject2D.h"
#include "game/gui/GUIGraphicSystemImpl.h"

#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiScreenPolygon.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiWireframeProperty.h"
#include "engine/main/PixelFormatDesc.h"
#include "engine/main/RenderPropertyState.h"
#include "platform/d3d9/RecordingDevice.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

namespace
{
using namespace graphicstest;

// Textures made in memory, counting uses.
class Textures : public GraphicObject2D::TextureSource
{
public:
    NiTexture* Acquire(const std::string& name, const std::string& group) override
    {
        const auto it = textures.find(name + "/" + group);
        if (it == textures.end())
            return nullptr;
        ++uses;
        return it->second;
    }
    bool Ensure(const std::string& name, const std::string& group) override
    {
        return textures.count(name + "/" + group) != 0;
    }
    void Release(const std::string&, const std::string&) override { --uses; }

    // A w x h texture of the format; every texel 0xFF808080 except alpha 0 at index `clear`.
    void Add(const std::string& key, uint32_t w, uint32_t h, const PixelFormatDesc& format,
             int clear = -1)
    {
        NiPointer<NiPixelData> pixels = new NiPixelData(w, h, format);
        const uint32_t stride = pixels->GetPixelStride();
        for (uint32_t i = 0; i < w * h; ++i)
        {
            const uint32_t value = int(i) == clear ? 0x00808080u : 0xFF808080u;
            std::memcpy(pixels->GetPixels(0) + i * stride, &value, std::min(stride, 4u));
        }
        textures[key] = NiSourceTexture::CreateFromPixelData(pixels, TextureFormatPrefs());
    }

    std::map<std::string, NiPointer<NiSourceTexture>> textures;
    int uses = 0;
};

// A 640 x 480 renderer on the recording device.
class GraphicObject2DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        driver.Install();
        NiProperty::CreateDefaultProperties();
        NiDX9Initialize();
        NiDX9Renderer::CreationArguments k = graphicstest::RecordingRendererArguments();
        k.m_uiWidth = 640;
        k.m_uiHeight = 480;
        k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_ONE;
        renderer = NiDX9Renderer::Create(k);
        ASSERT_NE(renderer, nullptr);
        ASSERT_EQ(renderer->GetBufferWidth(), 640u);
        GraphicObject2D::SetTextureSource(&textures);
        ClearLogs();
    }
    void TearDown() override
    {
        GraphicObject2D::SetTextureSource(nullptr);
        textures.textures.clear();
        renderer = nullptr;
        NiDX9Shutdown();
        NiProperty::ReleaseDefaultProperties();
    }

    platform::RecordingDriver driver;
    NiDX9RendererPtr renderer;
    Textures textures;
};

void ExpectPoint(const NiPoint3& p, float x, float y, const char* what)
{
    EXPECT_NEAR(p.x, x, 1e-6f) << what;
    EXPECT_NEAR(p.y, y, 1e-6f) << what;
    EXPECT_EQ(p.z, 0.0f) << what;
}

TEST_F(GraphicObject2DTest, VerticesRunUpFromTheScreensBottomAndCoordinatesTurnAboutThePivot)
{
    GraphicObject2D object;
    const NiScreenPolygon* polygon = object.GetPolygon();
    ASSERT_NE(polygon, nullptr);
    ASSERT_EQ(polygon->GetVertexCount(), 4);
    // Position (0, 0), size (1, 1): the whole screen, vertex 0 at (0, 1).
    ExpectPoint(polygon->GetVertices()[0], 0.0f, 1.0f, "v0");
    ExpectPoint(polygon->GetVertices()[2], 1.0f, 0.0f, "v2");

    object.SetPosition(0.25f, 0.125f);
    object.SetSize(0.5f, 0.25f);
    ExpectPoint(polygon->GetVertices()[0], 0.25f, 0.875f, "v0");
    ExpectPoint(polygon->GetVertices()[1], 0.25f, 0.625f, "v1");
    ExpectPoint(polygon->GetVertices()[2], 0.75f, 0.625f, "v2");
    ExpectPoint(polygon->GetVertices()[3], 0.75f, 0.875f, "v3");
    EXPECT_TRUE(polygon->GetRevisionID() & NiScreenPolygon::REVISION_CHANGED);

    // A 16 x 8 texture: the far edges land on whole texels plus 0.375 of a screen pixel.
    textures.Add("pic/gui", 16, 8, PixelFormatDesc::RGBA32());
    ASSERT_TRUE(object.SetTextureFile("pic", "gui"));
    object.SetTextureOffset(0.25f, 0.0f);
    object.SetTextureScale(0.5f, 0.5f);
    object.Update();
    const NiPoint2* uv = polygon->GetTextures();
    EXPECT_FLOAT_EQ(uv[0].x, 0.25f);
    EXPECT_FLOAT_EQ(uv[0].y, 0.0f);
    EXPECT_FLOAT_EQ(uv[2].x, 0.75f + 0.375f / 640.0f);
    EXPECT_FLOAT_EQ(uv[2].y, 0.5f + 0.375f / 480.0f);
    EXPECT_FLOAT_EQ(uv[3].y, 0.0f);

    // A quarter turn about the centre: each corner takes the place of the next.
    object.SetTextureOffset(0.0f, 0.0f);
    object.SetTextureScale(1.0f, 1.0f);
    object.Update();
    const NiPoint2 before[4] = {uv[0], uv[1], uv[2], uv[3]};
    object.SetRotation(90.0f);
    EXPECT_NEAR(object.GetRotationDegrees(), 90.0f, 1e-4f);
    for (int i = 0; i < 4; ++i)
    {
        const float du = before[i].x - 0.5f, dv = before[i].y - 0.5f;
        EXPECT_NEAR(uv[i].x, 0.5f - dv, 1e-5f) << i;
        EXPECT_NEAR(uv[i].y, 0.5f + du, 1e-5f) << i;
    }
    // The rectangle stays where it was.
    ExpectPoint(polygon->GetVertices()[0], 0.25f, 0.875f, "v0 after the turn");
}

TEST_F(GraphicObject2DTest, ColoursAboveOneBecomeTheGlow)
{
    GraphicObject2D object;
    object.SetColor(1.5f, 1.0f, 0.25f, 0.5f);
    const NiColorA& colour = object.GetPolygon()->GetColors()[3];
    EXPECT_FLOAT_EQ(colour.r, 1.0f);
    EXPECT_FLOAT_EQ(colour.b, 0.25f);
    EXPECT_FLOAT_EQ(colour.a, 0.5f);
    EXPECT_FLOAT_EQ(object.GetRed(), 1.5f);
    EXPECT_EQ(object.GetGlowTexture(), nullptr); // no texturing property yet

    textures.Add("pic/gui", 4, 4, PixelFormatDesc::RGBA32());
    ASSERT_TRUE(object.SetTextureFile("pic", "gui")); // applies the colour
    NiSourceTexture* glow = object.GetGlowTexture();
    ASSERT_NE(glow, nullptr);
    const uint8_t* texel = glow->GetSourcePixelData()->GetPixels(0);
    EXPECT_EQ(texel[0], 127);
    EXPECT_EQ(texel[1], 0);
    EXPECT_EQ(texel[2], 0);
    const NiTexturingProperty::Map* map =
        object.GetTexturingProperty()->GetMap(NiTexturingProperty::GLOW_INDEX);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetTexture(), glow);

    // A new colour replaces the glow; components above 2 saturate.
    object.SetColor(3.0f, 1.2f, 1.0f, 1.0f);
    ASSERT_NE(object.GetGlowTexture(), glow);
    texel = object.GetGlowTexture()->GetSourcePixelData()->GetPixels(0);
    EXPECT_EQ(texel[0], 255);
    EXPECT_EQ(texel[1], 51);
    EXPECT_EQ(texel[2], 0);
}

TEST_F(GraphicObject2DTest, TexturesLoadOnceAndAFailedLoadIsTriedAgain)
{
    GraphicObject2D object;
    textures.Add("pic/gui", 16, 8, PixelFormatDesc::RGBA32());
    ASSERT_TRUE(object.SetTextureFile("pic", "gui"));
    ASSERT_TRUE(object.SetTextureFile("pic", "gui"));
    EXPECT_EQ(textures.uses, 1);
    uint16_t w = 0, h = 0;
    object.GetTextureSize(w, h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    ASSERT_NE(object.GetTexturingProperty(), nullptr);
    EXPECT_EQ(object.GetTexturingProperty()->GetApplyMode(), NiTexturingProperty::APPLY_MODULATE);
    EXPECT_EQ(object.GetPolygon()->GetPropertyState()->GetProperty(NiProperty::TEXTURING),
              object.GetTexturingProperty());

    // A missing texture: false, no texture shown, the names kept, and a retry asks again.
    EXPECT_FALSE(object.SetTextureFile("missing", "gui"));
    EXPECT_EQ(textures.uses, 0);
    EXPECT_EQ(object.GetTexture(), nullptr);
    EXPECT_EQ(object.GetTextureName(), "missing");
    textures.Add("missing/gui", 2, 2, PixelFormatDesc::RGBA32());
    EXPECT_TRUE(object.SetTextureFile("missing", "gui"));
    EXPECT_NE(object.GetTexture(), nullptr);

    // A texture handed over replaces it and gives the use back.
    NiPointer<NiSourceTexture> handed = NiSourceTexture::CreateFromPixelData(
        new NiPixelData(32, 4, PixelFormatDesc::RGBA32()), TextureFormatPrefs());
    EXPECT_TRUE(object.SetTexture(handed));
    EXPECT_EQ(textures.uses, 0);
    EXPECT_EQ(object.GetTextureName(), "");
    object.GetTextureSize(w, h);
    EXPECT_EQ(w, 32);
    object.SetFilter(true);
    EXPECT_EQ(object.GetTexturingProperty()->GetBaseMap()->GetFilterMode(),
              NiTexturingProperty::FILTER_BILERP);
    object.UnloadTexture();
    EXPECT_EQ(object.GetTexturingProperty(), nullptr);
    EXPECT_EQ(object.GetPolygon()->GetPropertyState()->GetProperty(NiProperty::TEXTURING),
              NiTexturingProperty::GetDefault());
}

TEST_F(GraphicObject2DTest, HitTestsAndTransparentTexels)
{
    GraphicObject2D object;
    object.SetPosition(0.25f, 0.25f); // (160, 120) to (480, 360)
    object.SetSize(0.5f, 0.5f);
    const struct
    {
        int32_t x, y;
        bool hit;
    } hits[] = {{160, 120, true},  {479, 359, true},  {480, 200, false},
                {200, 360, false}, {159, 200, false}, {200, 119, false}};
    for (const auto& c : hits)
    {
        float u = -1, v = -1;
        EXPECT_EQ(object.HitTest(c.x, c.y, u, v), c.hit) << c.x << "," << c.y;
    }
    float u = 0, v = 0;
    ASSERT_TRUE(object.HitTest(320, 180, u, v));
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(v, 0.25f);

    // 4 x 4 texels of 80 x 60 pixels; texel (1, 0) is clear. The texel is the nearest one.
    textures.Add("rgba/gui", 4, 4, PixelFormatDesc::RGBA32(), 1);
    ASSERT_TRUE(object.SetTextureFile("rgba", "gui"));
    const struct
    {
        uint16_t x, y;
        bool transparent;
    } texels[] = {
        {205, 125, true}, {275, 125, true}, {195, 125, false}, {205, 155, false}, {100, 100, true}};
    for (const auto& c : texels)
    {
        uint16_t x = c.x, y = c.y;
        EXPECT_EQ(object.IsTransparentAt(x, y), c.transparent) << c.x << "," << c.y;
    }
    // Images without alpha, textures handed over and formats without a conversion are opaque.
    textures.Add("rgb/gui", 4, 4, PixelFormatDesc::RGB24(), 1);
    ASSERT_TRUE(object.SetTextureFile("rgb", "gui"));
    uint16_t x = 205, y = 125;
    EXPECT_FALSE(object.IsTransparentAt(x, y));
    object.SetTexture(textures.textures["rgba/gui"]);
    EXPECT_FALSE(object.IsTransparentAt(x, y));
    textures.Add("bump/gui", 4, 4, PixelFormatDesc::BUMP16(), 1);
    ASSERT_TRUE(object.SetTextureFile("bump", "gui"));
    EXPECT_FALSE(object.IsTransparentAt(x, y));
    EXPECT_FALSE(object.IsTransparentAt(x, y));
    const std::string console = LogText("console.log");
    const size_t first = console.find("Pixelformat wird noch nicht unterst");
    ASSERT_NE(first, std::string::npos) << console;
    EXPECT_NE(console.find("Pixelformat wird noch nicht unterst", first + 1), std::string::npos);
}

TEST_F(GraphicObject2DTest, VisibleObjectsStayInTheGuiListInDrawingOrder)
{
    GUIGraphicSystemImpl& gui = GUIGRAPHICSYSTEM();
    auto slots = [&gui](const GraphicObject2D& o)
    {
        int n = 0;
        for (const auto& p : gui.GetScreenPolygons())
            n += p == o.GetPolygon();
        return n;
    };
    {
        GraphicObject2D a, b;
        EXPECT_TRUE(a.Update());
        EXPECT_TRUE(b.Update());
        EXPECT_TRUE(a.IsOnScreen());
        EXPECT_EQ(GraphicObject2D::GetScreenList(), (std::vector<const GraphicObject2D*>{&a, &b}));
        a.BringToFront();
        a.Update(); // not added a second time
        EXPECT_EQ(slots(a), 1);
        EXPECT_EQ(GraphicObject2D::GetScreenList().back(), &a);

        b.SetVisible(false);
        b.Update();
        EXPECT_FALSE(b.IsOnScreen());
        EXPECT_EQ(slots(b), 0);
        b.BringToFront(); // hidden: nothing
        EXPECT_EQ(slots(b), 0);

        // Wireframe comes and goes with the flag on the next update.
        a.SetWireframe(true);
        a.Update();
        const RenderPropertyState* state = a.GetPolygon()->GetPropertyState();
        EXPECT_NE(state->GetProperty(NiProperty::WIREFRAME), NiWireframeProperty::GetDefault());
        a.SetWireframe(false);
        a.Update();
        EXPECT_EQ(state->GetProperty(NiProperty::WIREFRAME), NiWireframeProperty::GetDefault());
        // Blending source alpha over inverse source alpha, testing off.
        const auto* alpha =
            static_cast<const NiAlphaProperty*>(state->GetProperty(NiProperty::ALPHA));
        EXPECT_TRUE(alpha->GetAlphaBlending());
        EXPECT_FALSE(alpha->GetAlphaTesting());
    }
    // Destroyed objects leave the list.
    EXPECT_TRUE(GraphicObject2D::GetScreenList().empty());
    gui.Draw(); // closes the gaps
    EXPECT_TRUE(gui.GetScreenPolygons().empty());
}

// The screen list as the slots give it, worked out here with a walk of its own.
std::vector<const GraphicObject2D*> ListFromSlots(const std::vector<std::unique_ptr<GraphicObject2D>>& objects)
{
    std::map<const NiScreenPolygon*, const GraphicObject2D*> owners;
    for (const auto& object : objects)
        owners[object->GetPolygon()] = object.get();
    std::vector<const GraphicObject2D*> list;
    for (const auto& polygon : GUIGRAPHICSYSTEM().GetScreenPolygons())
        if (polygon && owners.count(polygon))
            list.push_back(owners[polygon]);
    return list;
}

TEST_F(GraphicObject2DTest, ShowingManyObjectsCostsAboutOneLookUpEach)
{
    constexpr size_t n = 4096;
    std::vector<std::unique_ptr<GraphicObject2D>> objects;
    const uint64_t start = GraphicObject2D::GetOwnerLookups();
    for (size_t i = 0; i < n; ++i)
    {
        objects.push_back(std::make_unique<GraphicObject2D>());
        objects.back()->Update();
    }
    // Every seventh to the front, every fifth hidden: the list follows slot for slot.
    for (size_t i = 0; i < n; i += 7)
        objects[i]->BringToFront();
    for (size_t i = 0; i < n; i += 5)
    {
        objects[i]->SetVisible(false);
        objects[i]->Update();
    }
    EXPECT_EQ(GraphicObject2D::GetScreenList(), ListFromSlots(objects));
    // Shown again, objects take the first gaps: slot 0 (left by the first one brought to the
    // front), then slot 5, behind objects 1 to 4.
    objects[5]->SetVisible(true);
    objects[5]->Update();
    objects[10]->SetVisible(true);
    objects[10]->Update();
    EXPECT_EQ(GraphicObject2D::GetScreenList(), ListFromSlots(objects));
    EXPECT_EQ(GraphicObject2D::GetScreenList()[0], objects[5].get());
    EXPECT_EQ(GraphicObject2D::GetScreenList()[5], objects[10].get());
    // Not a walk of the whole list per change: the quadratic cost would be millions.
    EXPECT_LT(GraphicObject2D::GetOwnerLookups() - start, 4 * n);

    // Closing the gaps renumbers the slots; the order stays.
    GUIGRAPHICSYSTEM().Draw();
    objects[15]->SetVisible(true);
    objects[15]->Update();
    objects[1]->BringToFront();
    EXPECT_EQ(GraphicObject2D::GetScreenList(), ListFromSlots(objects));
    EXPECT_EQ(GraphicObject2D::GetScreenList().back(), objects[1].get());
    objects.erase(objects.begin() + 2); // released: it leaves the list
    EXPECT_EQ(GraphicObject2D::GetScreenList(), ListFromSlots(objects));
    objects.clear();
    EXPECT_TRUE(GraphicObject2D::GetScreenList().empty());
}
} // namespace
