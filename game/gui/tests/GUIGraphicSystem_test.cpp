// The GUI graphics system: slot lists of screen polygons and screen textures (first empty slot,
// bring to front, compaction at the draw) and one draw through the screen-space camera on a
// renderer over the recording device: polygons, then the screen-space scene, then textures.
#include "game/gui/GUIGraphicSystemImpl.h"

#include "engine/dx9/NiDX9Direct3DTexture.h"
#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiScreenPolygon.h"
#include "engine/main/NiScreenSpaceCamera.h"
#include "engine/main/NiScreenTexture.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/PixelFormatDesc.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "platform/d3d9/RecordingDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// A polygon of n vertices: drawn as a fan of n - 2 triangles, which tells the draws apart.
NiPointer<NiScreenPolygon> Polygon(uint16_t n)
{
    std::vector<NiPoint3> vertices(n);
    for (uint16_t i = 0; i < n; ++i)
        vertices[i] = NiPoint3(0.1f * i, 0.05f * i * i, 0.0f);
    return new NiScreenPolygon(n, vertices.data(), nullptr, nullptr);
}

std::vector<NiScreenPolygon*> Slots(const GUIGraphicSystemImpl& system)
{
    std::vector<NiScreenPolygon*> slots;
    for (const NiPointer<NiScreenPolygon>& polygon : system.GetScreenPolygons())
        slots.push_back(polygon);
    return slots;
}

class GUIGraphicSystem : public ::testing::Test
{
protected:
    void TearDown() override { system.Terminate(); }
    GUIGraphicSystemImpl system;
};

TEST_F(GUIGraphicSystem, PolygonsTakeTheFirstEmptySlotAndCompactAtTheDraw)
{
    NiPointer<NiScreenPolygon> a = Polygon(3), b = Polygon(3), c = Polygon(3);
    EXPECT_TRUE(system.AddScreenPolygon(a));
    EXPECT_EQ(a->GetRevisionID() & NiScreenPolygon::REVISION_CHANGED,
              NiScreenPolygon::REVISION_CHANGED);
    system.AddScreenPolygon(b);
    EXPECT_TRUE(system.RemoveScreenPolygon(a));
    EXPECT_EQ(Slots(system), (std::vector<NiScreenPolygon*>{nullptr, b}));
    system.AddScreenPolygon(c);
    EXPECT_EQ(Slots(system), (std::vector<NiScreenPolygon*>{c, b}));
    system.BringScreenPolygonToFront(c);
    EXPECT_EQ(Slots(system), (std::vector<NiScreenPolygon*>{nullptr, b, c}));
    system.Draw(); // no renderer: the lists are compacted all the same
    EXPECT_EQ(Slots(system), (std::vector<NiScreenPolygon*>{b, c}));

    // The same polygon twice: one removal empties the first slot only.
    system.AddScreenPolygon(b);
    system.RemoveScreenPolygon(b);
    EXPECT_EQ(Slots(system), (std::vector<NiScreenPolygon*>{nullptr, c, b}));
    // Removing one that is not there, and null everywhere, changes nothing.
    system.RemoveScreenPolygon(a);
    EXPECT_TRUE(system.AddScreenPolygon(nullptr));
    EXPECT_TRUE(system.RemoveScreenPolygon(nullptr));
    system.BringScreenPolygonToFront(nullptr);
    EXPECT_EQ(Slots(system), (std::vector<NiScreenPolygon*>{nullptr, c, b}));
    // Bringing to front behind trailing empty slots fills the first of them.
    system.RemoveScreenPolygon(b);
    system.BringScreenPolygonToFront(a);
    EXPECT_EQ(Slots(system), (std::vector<NiScreenPolygon*>{nullptr, c, a}));

    // The list holds its own reference.
    NiScreenPolygon* held = c;
    c = nullptr;
    EXPECT_EQ(held->GetRefCount(), 1u);
    system.RemoveScreenPolygon(held);
}

// The slot rules written out plainly, one walk per call, to hold the system's index against.
struct SlotModel
{
    std::vector<NiScreenPolygon*> slots;

    void Add(NiScreenPolygon* p)
    {
        for (NiScreenPolygon*& slot : slots)
            if (!slot)
            {
                slot = p;
                return;
            }
        slots.push_back(p);
    }
    void Remove(NiScreenPolygon* p)
    {
        for (NiScreenPolygon*& slot : slots)
            if (slot == p)
            {
                slot = nullptr;
                return;
            }
    }
    void Front(NiScreenPolygon* p)
    {
        Remove(p);
        size_t end = slots.size();
        while (end > 0 && !slots[end - 1])
            --end;
        if (end < slots.size())
            slots[end] = p;
        else
            slots.push_back(p);
    }
    void Compact() { std::erase(slots, nullptr); }
};

TEST_F(GUIGraphicSystem, LongMixedSequencesKeepTheSlotRules)
{
    std::vector<NiPointer<NiScreenPolygon>> polygons;
    for (int i = 0; i < 6; ++i)
        polygons.push_back(Polygon(3));
    SlotModel model;
    uint32_t state = 12345;
    auto next = [&state](uint32_t n)
    {
        state = state * 214013u + 2531011u;
        return ((state >> 16) & 0x7FFF) % n;
    };
    uint64_t revision = system.GetPolygonRevision();
    for (int step = 0; step < 3000; ++step)
    {
        NiScreenPolygon* p = polygons[next(6)];
        const uint32_t op = next(10);
        const std::vector<NiScreenPolygon*> before = Slots(system);
        if (op < 4)
        {
            system.AddScreenPolygon(p); // now and then a second slot for the same polygon
            model.Add(p);
        }
        else if (op < 7)
        {
            system.RemoveScreenPolygon(p);
            model.Remove(p);
        }
        else if (op < 9)
        {
            system.BringScreenPolygonToFront(p);
            model.Front(p);
        }
        else
        {
            system.Draw();
            model.Compact();
        }
        ASSERT_EQ(Slots(system), model.slots) << "step " << step;
        const auto first = std::find(model.slots.begin(), model.slots.end(), p);
        size_t slot = 0;
        ASSERT_EQ(system.FindScreenPolygonSlot(p, slot), first != model.slots.end());
        if (first != model.slots.end())
            EXPECT_EQ(slot, size_t(first - model.slots.begin()));
        // Every change of the slots is counted (the 2D objects' screen list relies on it).
        if (Slots(system) != before)
            EXPECT_NE(system.GetPolygonRevision(), revision) << "step " << step;
        revision = system.GetPolygonRevision();
    }
    system.Terminate();
    size_t slot = 0;
    EXPECT_FALSE(system.FindScreenPolygonSlot(polygons[0], slot));
    EXPECT_GT(system.GetPolygonRevision(), revision);
}

TEST_F(GUIGraphicSystem, TexturesKeepTheSameSlotRules)
{
    NiPointer<NiScreenTexture> a = new NiScreenTexture(nullptr), b = new NiScreenTexture(nullptr);
    system.AddScreenTexture(a);
    system.AddScreenTexture(b);
    system.BringScreenTextureToFront(a);
    ASSERT_EQ(system.GetScreenTextures().size(), 3u);
    system.Draw();
    ASSERT_EQ(system.GetScreenTextures().size(), 2u);
    EXPECT_EQ(system.GetScreenTextures()[0], b);
    EXPECT_EQ(system.GetScreenTextures()[1], a);
    // A draw without removals keeps the list's array.
    const NiPointer<NiScreenTexture>* storage = system.GetScreenTextures().data();
    system.Draw();
    EXPECT_EQ(system.GetScreenTextures().data(), storage);
    EXPECT_TRUE(system.Terminate());
    EXPECT_TRUE(system.GetScreenTextures().empty());
    EXPECT_EQ(system.GetCamera(), nullptr);
}

// The draw itself, on a renderer over the recording device.
class GUIGraphicDraw : public GUIGraphicSystem
{
protected:
    void SetUp() override
    {
        driver.Install();
        driver.SetLogging(true);
        NiProperty::CreateDefaultProperties();
        NiDX9Initialize();
        NiDX9Renderer::CreationArguments k;
        k.m_kDeviceWindow = reinterpret_cast<platform::HWND>(uintptr_t(0x100));
        k.m_kFocusWindow = k.m_kDeviceWindow;
        k.m_uiDeviceType = NiDX9Renderer::DEVDESC_PURE;
        k.m_uiSwapEffect = NiDX9Renderer::SWAPEFFECT_DISCARD;
        k.m_uiBackBufferCount = 1;
        renderer = NiDX9Renderer::Create(k);
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override
    {
        GUIGraphicSystem::TearDown();
        renderer = nullptr;
        NiDX9Shutdown();
        NiProperty::ReleaseDefaultProperties();
        EXPECT_EQ(driver.LiveObjectCount(), 0u) << "device objects left behind";
    }
    // The draw calls of one frame, each with its primitive count.
    std::vector<std::string> Frame()
    {
        driver.ClearLog();
        EXPECT_TRUE(renderer->BeginFrame());
        system.Draw();
        renderer->EndFrame();
        // "DrawPrimitive(type, start, count)" and the indexed form end in the primitive count.
        std::vector<std::string> draws;
        for (const std::string& line : driver.Log())
        {
            const size_t open = line.find('(');
            const std::string name = line.substr(0, open);
            if (name != "DrawPrimitive" && name != "DrawIndexedPrimitive")
                continue;
            const size_t close = line.find(')');
            const size_t last = line.rfind(", ", close);
            draws.push_back(name + " " + line.substr(last + 2, close - last - 2));
        }
        return draws;
    }

    platform::RecordingDriver driver;
    NiDX9RendererPtr renderer;
};

TEST_F(GUIGraphicDraw, TheCameraCoversTheTargetInPixels)
{
    ASSERT_TRUE(system.Initialize());
    NiScreenSpaceCamera* camera = system.GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetRenderer(), static_cast<NiRenderer*>(renderer));
    const ViewFrustum& f = camera->GetViewFrustum();
    EXPECT_EQ(f.m_fLeft, 0.5f);
    EXPECT_EQ(f.m_fRight, static_cast<float>(renderer->GetBufferWidth()) + 0.5f);
    EXPECT_EQ(f.m_fTop, static_cast<float>(renderer->GetBufferHeight()) - 0.5f);
    EXPECT_EQ(f.m_fBottom, -0.5f);
    EXPECT_EQ(f.m_fNear, 1.0f);
    EXPECT_TRUE(f.m_bOrtho);
    // Initialising again replaces (and releases) the camera.
    NiPointer<NiScreenSpaceCamera> first = camera;
    ASSERT_TRUE(system.Initialize());
    EXPECT_NE(system.GetCamera(), first);
    EXPECT_EQ(first->GetRefCount(), 1u);
}

TEST_F(GUIGraphicDraw, PolygonsThenTheSceneThenTexturesInSlotOrder)
{
    ASSERT_TRUE(system.Initialize());
    NiPointer<NiScreenPolygon> three = Polygon(3), four = Polygon(4), five = Polygon(5);
    system.AddScreenPolygon(four);
    system.AddScreenPolygon(three);
    system.AddScreenPolygon(five);
    system.RemoveScreenPolygon(three);
    NiPointer<NiScreenTexture> one = new NiScreenTexture(nullptr);
    one->AddNewScreenRect(0, 0, 8, 8, 0, 0, NiColorA(1, 1, 1, 1));
    NiPointer<NiScreenTexture> two = new NiScreenTexture(nullptr);
    two->AddNewScreenRect(0, 0, 8, 8, 0, 0, NiColorA(1, 1, 1, 1));
    two->AddNewScreenRect(0, 8, 8, 8, 0, 0, NiColorA(1, 1, 1, 1));
    system.AddScreenTexture(two);
    system.AddScreenTexture(one);
    // A scene object of one triangle under the screen-space root.
    auto* points = new NiPoint3[3]{NiPoint3(10, 10, 0), NiPoint3(60, 10, 0), NiPoint3(10, 60, 0)};
    auto* triangles = new uint16_t[3]{0, 1, 2};
    NiPointer<NiTriShape> shape = new NiTriShape(
        new NiTriShapeData(3, points, nullptr, nullptr, nullptr, 0, 0, 1, triangles));
    EXPECT_TRUE(system.AttachScreenObject(shape));
    system.GetCamera()->GetRoot()->Update(0.0f);

    const std::vector<std::string> draws = Frame();
    ASSERT_EQ(draws.size(), 5u) << ::testing::PrintToString(driver.Log());
    EXPECT_EQ(draws[0], "DrawPrimitive 2"); // the four-vertex polygon, then the five
    EXPECT_EQ(draws[1], "DrawPrimitive 3");
    EXPECT_EQ(draws[2], "DrawIndexedPrimitive 1"); // the scene's triangle
    EXPECT_EQ(draws[3], "DrawIndexedPrimitive 4"); // the texture of two rectangles, then one
    EXPECT_EQ(draws[4], "DrawIndexedPrimitive 2");

    // Detached, the scene draws nothing more; the camera gone, nothing is drawn at all.
    EXPECT_TRUE(system.DetachScreenObject(shape));
    system.GetCamera()->GetRoot()->Update(0.0f);
    EXPECT_EQ(Frame().size(), 4u);
    system.Terminate();
    EXPECT_TRUE(Frame().empty());
}
} // namespace

namespace
{
// A texture the device draws into: no pixels of its own.
class DeviceTexture : public NiTexture
{
public:
    uint32_t GetWidth() const override { return 4; }
    uint32_t GetHeight() const override { return 4; }
};

// A device texture as a text makes it: the device texture itself is not needed here.
class TextTexture : public NiDX9Direct3DTexture
{
public:
    TextTexture() = default;
};

NiPointer<NiSourceTexture> PixelTexture()
{
    auto* pixels = new NiPixelData(4, 4, PixelFormatDesc::RGBA32(), 1);
    std::memset(pixels->GetPixels(0), 0, pixels->GetSizeInBytes(0));
    return NiSourceTexture::CreateFromPixelData(pixels, TextureFormatPrefs());
}
} // namespace

TEST_F(GUIGraphicSystem, TheContentHashFollowsEveryChangeOfWhatIsDrawn)
{
    bool live = true;
    const uint64_t empty = system.ContentHash(live);
    EXPECT_FALSE(live);
    EXPECT_EQ(system.ContentHash(live), empty);

    const NiPoint3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const NiColorA white[3] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    NiPointer<NiScreenPolygon> polygon = new NiScreenPolygon(3, corners, nullptr, white);
    NiPointer<NiTexturingProperty> texturing = new NiTexturingProperty;
    NiPointer<NiSourceTexture> texture = PixelTexture();
    texturing->SetBaseTexture(texture);
    polygon->AttachProperty(texturing);
    system.AddScreenPolygon(polygon);
    const uint64_t one = system.ContentHash(live);
    EXPECT_NE(one, empty);
    EXPECT_EQ(system.ContentHash(live), one); // nothing changed, nothing drawn anew
    EXPECT_FALSE(live);

    // Each change, made and then undone: the hash moves and comes back.
    const std::vector<std::pair<const char*, std::function<void(bool)>>> changes = {
        {"a vertex moved", [&](bool on) { polygon->GetVertexArray()[1].x = on ? 0.5f : 1.0f; }},
        {"a colour faded", [&](bool on) { polygon->GetColorArray()[2].a = on ? 0.5f : 1.0f; }},
        {"another texture",
         [&, other = PixelTexture()](bool on) { texturing->SetBaseTexture(on ? other : texture); }},
        {"the filter", [&, filter = texturing->GetBaseMap()->GetFilterMode()](bool on) {
             texturing->SetBaseFilterMode(on ? filter + 1 : filter);
         }},
    };
    for (const auto& [what, change] : changes)
    {
        SCOPED_TRACE(what);
        const uint64_t before = system.ContentHash(live);
        change(true);
        EXPECT_NE(system.ContentHash(live), before);
        change(false);
        EXPECT_EQ(system.ContentHash(live), before);
    }

    // New pixels in the same texture (a text drawn again) change the hash as well.
    const uint64_t before = system.ContentHash(live);
    texture->GetSourcePixelData()->RaiseRevision();
    EXPECT_NE(system.ContentHash(live), before);

    // A screen texture's rectangles count too.
    NiPointer<NiScreenTexture> screen = new NiScreenTexture(PixelTexture());
    system.AddScreenTexture(screen);
    const uint64_t withScreen = system.ContentHash(live);
    screen->AddNewScreenRect(10, 20, 30, 40, 0, 0, NiColorA(1, 1, 1, 1));
    const uint64_t withRect = system.ContentHash(live);
    EXPECT_NE(withRect, withScreen);
    screen->GetScreenRect(0)->m_sPixLeft = 21;
    EXPECT_NE(system.ContentHash(live), withRect);
    EXPECT_FALSE(live);

    // A device texture only its owner writes (a text) counts by the revision the owner gives
    // each drawing; without one it is drawn into by the device, like a render target.
    NiPointer<TextTexture> text = new TextTexture;
    texturing->SetBaseTexture(text);
    text->SetOwnerRevision(7);
    const uint64_t textDrawn = system.ContentHash(live);
    EXPECT_FALSE(live);
    EXPECT_EQ(system.ContentHash(live), textDrawn);
    text->SetOwnerRevision(8);
    EXPECT_NE(system.ContentHash(live), textDrawn);
    EXPECT_FALSE(live);
    text->SetOwnerRevision(0);
    system.ContentHash(live);
    EXPECT_TRUE(live);

    // What the device draws into cannot be hashed: the content is live.
    texturing->SetBaseTexture(new DeviceTexture);
    system.ContentHash(live);
    EXPECT_TRUE(live);
    system.RemoveScreenPolygon(polygon);
    system.RemoveScreenTexture(screen);
}
