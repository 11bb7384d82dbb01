// The cursor system: kinds loaded from the cast folders on first use and cached, the arrow as
// fallback, the previous kind, hiding through the display counter; the render cursor's cells,
// its quad, and its drawing only while the switch is set.
#include "game/graphics/tests/GraphicsTestSupport.h"

#include "game/graphics/CursorSystemImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/RenderCursor.h"

#include "engine/dx9/NiDX9Library.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiScreenGeometry.h"
#include "engine/main/NiScreenGeometryData.h"
#include "engine/main/NiScreenSpaceCamera.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/ScreenElement.h"
#include "platform/d3d9/RecordingDevice.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/MessageBox.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using namespace graphicstest;

// A 1 x 1 cursor file with its hot spot at (0, 0): 32 bits with alpha.
std::string CurFile()
{
    std::string f("\0\0\2\0\1\0\1\1\0\0\0\0\0\0", 14);
    const uint32_t imageBytes = 40 + 4 + 4;
    f += std::string(reinterpret_cast<const char*>(&imageBytes), 4);
    f += std::string("\x16\0\0\0", 4);
    std::string header(40, '\0');
    header[0] = 40;
    header[4] = 1;
    header[8] = 2;
    header[12] = 1;
    header[14] = 32;
    return f + header + std::string("\x10\x20\x30\xFF", 4) + std::string(4, '\0');
}

std::string AniFile()
{
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    const std::string cur = CurFile();
    std::string header = u32(36) + u32(1) + u32(1) + std::string(16, '\0') + u32(10) + u32(1);
    std::string frames = "fram" + std::string("icon") + u32(uint32_t(cur.size())) + cur;
    std::string body = "ACON" + std::string("anih") + u32(36) + header + "LIST" +
                       u32(uint32_t(frames.size())) + frames;
    return "RIFF" + u32(uint32_t(body.size())) + body;
}

class CursorSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SetHeadless(true);
        platform::ResetCursorState();
        RemoveTree("first");
        RemoveTree("second");
    }
    void TearDown() override
    {
        cursors.ReleaseAll();
        platform::ResetCursorState();
        RemoveTree("first");
        RemoveTree("second");
    }
    // The lines of the recorded calls that load a file, as "<folder>/<file> ok|failed".
    static std::vector<std::string> Loads()
    {
        std::vector<std::string> loads;
        for (const std::string& call : platform::CursorCalls())
            if (call.rfind("LoadImageW ", 0) == 0)
            {
                std::string text = call.substr(11);
                std::replace(text.begin(), text.end(), '\\', '/');
                loads.push_back(text);
            }
        return loads;
    }
    CursorSystemImpl cursors;
};

TEST_F(CursorSystemTest, InitializeShowsTheArrowAndClearsTheClassCursor)
{
    WriteFile("first/cursor/arrow.cur", CurFile());
    EXPECT_EQ(cursors.GetCurrentKind(), CursorSystemImpl::CURSOR_UNSET);
    ASSERT_TRUE(cursors.Initialize(reinterpret_cast<void*>(uintptr_t(0x10)), {"first", "second"}));
    EXPECT_EQ(cursors.GetCastFolders(), (std::vector<std::u16string>{u"first", u"second"}));
    EXPECT_EQ(cursors.GetCurrentKind(), CursorSystemImpl::CURSOR_ARROW);
    EXPECT_EQ(cursors.GetPreviousKind(), CursorSystemImpl::CURSOR_UNSET);
    ASSERT_NE(cursors.GetArrowHandle(), nullptr);
    EXPECT_EQ(platform::GetShownCursor(), cursors.GetArrowHandle());
    EXPECT_EQ(platform::CursorCalls().front(), "SetClassLongW -12 0");
    EXPECT_EQ(Loads(), std::vector<std::string>{"first/cursor/arrow.cur ok"});

    // A second initialisation destroys the cached handle and loads the arrow again only when
    // it is not shown already: here it is, so nothing is loaded.
    platform::ClearCursorCalls();
    ASSERT_TRUE(cursors.Initialize(nullptr, {"first"}));
    EXPECT_EQ(platform::CursorCalls(),
              (std::vector<std::string>{"DestroyCursor", "SetClassLongW -12 0"}));
    EXPECT_EQ(cursors.GetArrowHandle(), nullptr);
    EXPECT_EQ(cursors.GetCurrentKind(), CursorSystemImpl::CURSOR_ARROW);
}

TEST_F(CursorSystemTest, KindsLoadOnceFolderBeforeExtensionAndFallBackToTheArrow)
{
    WriteFile("first/cursor/arrow.cur", CurFile());
    WriteFile("first/cursor/rotate.ani", AniFile());
    WriteFile("second/cursor/rotate.cur", CurFile());
    WriteFile("second/cursor/wait.cur", "damaged");
    ASSERT_TRUE(cursors.Initialize(nullptr, {"first", "second"}));
    platform::ClearCursorCalls();

    cursors.SetCursor(CursorSystemImpl::CURSOR_ROTATE, 0);
    EXPECT_EQ(Loads(), (std::vector<std::string>{"first/cursor/rotate.cur failed",
                                                 "first/cursor/rotate.ani ok"}));
    void* rotate = platform::GetShownCursor();
    EXPECT_NE(rotate, cursors.GetArrowHandle());

    // Damaged and missing files: the arrow stands in and is cached for the kind.
    platform::ClearCursorCalls();
    cursors.SetCursor(CursorSystemImpl::CURSOR_WAIT, 0);
    EXPECT_EQ(Loads(), (std::vector<std::string>{
                           "first/cursor/wait.cur failed", "first/cursor/wait.ani failed",
                           "second/cursor/wait.cur failed", "second/cursor/wait.ani failed"}));
    EXPECT_EQ(cursors.GetCurrentKind(), CursorSystemImpl::CURSOR_WAIT);
    EXPECT_EQ(platform::GetShownCursor(), cursors.GetArrowHandle());

    // Cached: changing back is two platform calls and no file.
    platform::ClearCursorCalls();
    cursors.SetCursor(CursorSystemImpl::CURSOR_ROTATE, 0);
    cursors.SetCursor(CursorSystemImpl::CURSOR_WAIT, 0);
    EXPECT_TRUE(Loads().empty());
    EXPECT_EQ(platform::CursorCalls(),
              (std::vector<std::string>{"SetCursor", "ShowCursor 1", "SetCursor", "ShowCursor 1"}));
    EXPECT_EQ(cursors.GetCachedCount(), 3u);

    // The arrow's handle, shared with "wait", is destroyed once.
    platform::ClearCursorCalls();
    cursors.ReleaseAll();
    EXPECT_EQ(platform::CursorCalls().size(), 2u);
    EXPECT_EQ(cursors.GetCachedCount(), 0u);
    EXPECT_EQ(cursors.GetCurrentKind(), CursorSystemImpl::CURSOR_WAIT);
}

TEST_F(CursorSystemTest, PreviousKindHidingAndKindsWithoutFiles)
{
    // Without any cursor file and no arrow a request changes only the previous kind.
    ASSERT_TRUE(cursors.Initialize(nullptr, {"first"}));
    EXPECT_EQ(cursors.GetCurrentKind(), CursorSystemImpl::CURSOR_UNSET);
    cursors.SetCursor(CursorSystemImpl::CURSOR_ZOOM, 0);
    EXPECT_EQ(cursors.GetCurrentKind(), CursorSystemImpl::CURSOR_UNSET);
    EXPECT_EQ(cursors.GetCursor(), CursorSystemImpl::CURSOR_ZOOM);

    WriteFile("first/cursor/arrow.cur", CurFile());
    WriteFile("first/cursor/zoom.cur", CurFile());
    // Before any change the previous kind is "none chosen": restoring shows the arrow.
    cursors.RestorePreviousCursor();
    EXPECT_EQ(cursors.GetCurrentKind(), CursorSystemImpl::CURSOR_ARROW);
    cursors.SetCursor(CursorSystemImpl::CURSOR_ZOOM, 0);
    EXPECT_EQ(cursors.GetPreviousKind(), CursorSystemImpl::CURSOR_ARROW);
    // The current kind again changes nothing, not even the previous kind.
    cursors.SetCursor(CursorSystemImpl::CURSOR_ZOOM, 0);
    EXPECT_EQ(cursors.GetPreviousKind(), CursorSystemImpl::CURSOR_ARROW);
    // Kinds 1 and 13 have no file: the previous kind is recorded, nothing else changes.
    for (int32_t kind : {1, 13})
    {
        cursors.SetCursor(kind, 0);
        EXPECT_EQ(cursors.GetCurrentKind(), CursorSystemImpl::CURSOR_ZOOM) << kind;
        EXPECT_EQ(cursors.GetPreviousKind(), CursorSystemImpl::CURSOR_ZOOM) << kind;
        EXPECT_EQ(cursors.GetCursor(), CursorSystemImpl::CURSOR_ZOOM) << kind;
    }
    cursors.RestorePreviousCursor(); // previous is zoom, the current kind: nothing
    EXPECT_EQ(cursors.GetCurrentKind(), CursorSystemImpl::CURSOR_ZOOM);

    // Hidden: the counter goes below 0; only a forced request brings the cursor back.
    cursors.SetCursor(CursorSystemImpl::CURSOR_NONE, 0);
    EXPECT_EQ(platform::GetCursorDisplayCount(), -1);
    platform::ClearCursorCalls();
    EXPECT_EQ(cursors.GetCurrentKind(), CursorSystemImpl::CURSOR_NONE);
    cursors.SetCursor(CursorSystemImpl::CURSOR_ARROW, 0);
    EXPECT_EQ(cursors.GetCurrentKind(), CursorSystemImpl::CURSOR_NONE);
    EXPECT_EQ(platform::GetCursorDisplayCount(), -1);
    cursors.SetCursor(CursorSystemImpl::CURSOR_ARROW, 1);
    EXPECT_EQ(cursors.GetCurrentKind(), CursorSystemImpl::CURSOR_ARROW);
    EXPECT_EQ(platform::GetCursorDisplayCount(), 0);
    EXPECT_EQ(platform::CursorCalls(), (std::vector<std::string>{"SetCursor", "ShowCursor 1"}));
}

// A renderer on the recording device and the atlas "cursor" of the group "system".
class RenderCursorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        driver.Install();
        NiProperty::CreateDefaultProperties();
        NiDX9Initialize();
        NiDX9Renderer::CreationArguments k = graphicstest::RecordingRendererArguments();
        k.m_uiPresentationInterval = NiDX9Renderer::PRESENT_INTERVAL_ONE;
        renderer = NiDX9Renderer::Create(k);
        ASSERT_NE(renderer, nullptr);
        RemoveTree("cast");
        ClearLogs();
    }
    void TearDown() override
    {
        cursors.ReleaseAll();
        GRAPHICDATA().ClearAll();
        RemoveTree("cast");
        renderer = nullptr;
        NiDX9Shutdown();
        NiProperty::ReleaseDefaultProperties();
        EXPECT_EQ(driver.LiveObjectCount(), 0u) << "device objects left behind";
    }
    void Scan(bool withAtlas)
    {
        if (withAtlas)
            WriteFile("cast/system/cursor.tga", TgaImage(256, 64));
        WriteFile("cast/other/x.tga", TgaImage(1, 1));
        GRAPHICDATA().ClearAll();
        GRAPHICDATA().AddRootFolder("cast");
        ASSERT_TRUE(GRAPHICDATA().Initialize());
    }

    platform::RecordingDriver driver;
    NiDX9RendererPtr renderer;
    CursorSystemImpl cursors;
};

TEST_F(RenderCursorTest, MadeOnceFromTheAtlasWithTheCellOfKind13)
{
    Scan(true);
    ASSERT_TRUE(cursors.InitializeRenderCursor(renderer, 800, 600));
    Cursor* cursor = cursors.GetRenderCursor();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(Cursor::GetRenderCursor(), cursor);
    EXPECT_EQ(cursor->GetFlags(), 4u);
    EXPECT_EQ(cursor->GetRect().m_iRight, 800);
    EXPECT_EQ(cursor->GetRect().m_iBottom, 600);
    EXPECT_EQ(cursor->GetX(), 320);
    EXPECT_EQ(cursor->GetY(), 240);
    EXPECT_EQ(cursor->GetImageWidth(), 32u);
    EXPECT_EQ(cursor->GetKind(), 13);
    EXPECT_TRUE(cursor->GetRTTI()->IsDerivedFrom(&NiCursor::ms_RTTI));

    const ScreenElement* quad = cursor->GetScreenGeometry()->GetScreenData()->GetElement(0);
    ASSERT_NE(quad, nullptr);
    const NiPoint2* points = quad->GetPoints();
    const NiPoint2* uv = quad->GetTextures();
    EXPECT_FLOAT_EQ(points[0].x, -10.0f);
    EXPECT_FLOAT_EQ(points[0].y, -6.0f);
    EXPECT_FLOAT_EQ(points[2].x, 22.0f);
    EXPECT_FLOAT_EQ(points[2].y, 26.0f);
    EXPECT_FLOAT_EQ(uv[0].x, 160.0f / 256.0f);
    EXPECT_FLOAT_EQ(uv[0].y, 32.0f / 64.0f);
    EXPECT_FLOAT_EQ(uv[2].x, 192.0f / 256.0f);
    EXPECT_FLOAT_EQ(uv[2].y, 1.0f);

    // Kinds take their cells; kinds outside 0 to 13 change nothing.
    EXPECT_EQ(SetRenderCursorKind(11), cursor);
    EXPECT_EQ(cursor->SetKind(99), 11);
    EXPECT_EQ(cursor->GetHotSpotX(), 5u);
    EXPECT_FLOAT_EQ(points[0].x, -5.0f);
    EXPECT_FLOAT_EQ(points[0].y, -3.0f);
    EXPECT_FLOAT_EQ(uv[0].x, 96.0f / 256.0f);

    // The viewer strings begin with the class names.
    NiViewerStringsArray strings;
    cursor->AddViewerStrings(&strings);
    ASSERT_GE(strings.GetSize(), 3u);
    EXPECT_EQ(std::string(strings.GetAt(0)).find("NiCursor"), std::string::npos);
    EXPECT_NE(std::string(strings.GetAt(0)).find("Cursor"), std::string::npos);
    EXPECT_NE(std::string(strings.GetAt(1)).find("NiCursor"), std::string::npos);
    EXPECT_NE(std::string(strings.GetAt(2)).find("m_uiFlags"), std::string::npos);
    for (uint32_t i = 0; i < strings.GetSize(); ++i)
        delete[] strings.GetAt(i);

    // A second initialisation keeps the cursor and moves it back to (320, 240).
    cursor->SetPosition(0.0f, 10, 20);
    ASSERT_TRUE(cursors.InitializeRenderCursor(renderer, 1024, 768));
    EXPECT_EQ(cursors.GetRenderCursor(), cursor);
    EXPECT_EQ(cursor->GetRect().m_iRight, 800);
    EXPECT_EQ(cursor->GetX(), 320);

    cursors.ReleaseAll();
    EXPECT_EQ(Cursor::GetRenderCursor(), nullptr);
    EXPECT_FALSE(cursors.InitializeRenderCursor(nullptr, 800, 600));
}

TEST_F(RenderCursorTest, DrawnOnlyWithTheSwitchAndKeptInsideTheScreen)
{
    Scan(true);
    cursors.DrawRenderCursor(5, 5); // no render cursor yet: nothing
    ASSERT_TRUE(cursors.InitializeRenderCursor(renderer, 800, 600));
    Cursor* cursor = cursors.GetRenderCursor();
    cursors.DrawRenderCursor(100, 50);
    EXPECT_EQ(cursor->GetShowCount(), 0);
    EXPECT_EQ(cursor->GetX(), 320);

    cursors.m_bRenderCursor = true;
    cursors.DrawRenderCursor(100, 50);
    EXPECT_EQ(cursor->GetShowCount(), 1);
    EXPECT_EQ(cursor->GetX(), 100);
    EXPECT_EQ(cursor->GetY(), 50);
    // Outside the screen each coordinate keeps its last allowed value on its own.
    const struct
    {
        int32_t x, y, wantX, wantY;
    } cases[] = {{800, 70, 100, 70}, {30, 600, 30, 70}, {-1, -1, 30, 70}, {799, 599, 799, 599}};
    for (const auto& c : cases)
    {
        cursors.DrawRenderCursor(c.x, c.y);
        EXPECT_EQ(cursor->GetX(), c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(cursor->GetY(), c.wantY) << c.x << "," << c.y;
    }
    EXPECT_EQ(cursor->GetScreenGeometry()->GetParent(), cursor->GetCamera()->GetRoot());
}

TEST_F(RenderCursorTest, AMissingAtlasIsReportedAndLeavesNoCursor)
{
    Scan(false);
    EXPECT_FALSE(cursors.InitializeRenderCursor(renderer, 800, 600));
    EXPECT_EQ(Cursor::GetRenderCursor(), nullptr);
    EXPECT_NE(LogText("debug.log").find("graphic resource not found (cursor/system)"),
              std::string::npos)
        << LogText("debug.log");
}
} // namespace
