/*
 * Checks the GUI object behind GUI() from start-up to shutdown: the font settings it reads, the
 * order of its layers, its deferred work queues and its message boxes. The fixture moves the
 * process into a scratch folder, so the relative path of the ini file leads to whatever the test
 * wrote there. Tests then change state through GUI() and call Update(), which is where queued
 * deletions and text redraws are carried out. Start-up reads the ini file and the screen size, so
 * both have to be in place before Initialize().
 */
#include "game/gui/GUIImpl.h"

#include "game/gui/GUIConsoles.h"
#include "game/gui/GUIMessageBox.h"
#include "game/gui/GUIMessageBoxBig.h"
#include "game/gui/GUIMessageBoxMid.h"
#include "game/gui/LayoutSource.h"
#include "game/shell/Application.h"
#include "platform/win32/MessageBox.h"
#include "game/gui/Layer.h"
#include "game/gui/Text.h"
#include "game/gui/TextObject2D.h"
#include "game/gui/tests/WidgetTestSupport.h"
#include "game/shell/EventSystemImpl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace
{
// The GUI on the widget tests' screen, run in a scratch folder that may hold "init\gui.ini".
class GuiSystem : public guitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Saved before the working directory changes, because TearDown has to return to it.
        previous = std::filesystem::current_path();
        // The test's name is part of the path, so tests of this fixture do not share a folder.
        scratch = std::filesystem::temp_directory_path() /
                  ("tamber_gui_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(scratch / "init");
        std::filesystem::current_path(scratch);
        EVENTSYSTEM().Clear();
    }
    void TearDown() override
    {
        // Some tests never initialize the GUI and one has already shut it down by now, so
        // Shutdown() has to accept both.
        GUI().Shutdown();
        EVENTSYSTEM().Clear();
        // Leaves the scratch folder before deleting it, since Windows does not remove a directory
        // that is a process's current one.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(scratch);
        WidgetTest::TearDown();
    }
    void WriteIni(const std::string& text)
    {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before the caller goes on.
        std::ofstream(scratch / "init" / "gui.ini") << text;
    }
    void Screen(uint32_t width, uint32_t height)
    {
        // A window of any size; full screen takes only the adapter's modes.
        renderer = nullptr;
        NiDX9Renderer::CreationArguments k = Windowed();
        k.m_uiWidth = width;
        k.m_uiHeight = height;
        // A fatal assertion returns from this helper only; the calling test continues.
        ASSERT_NE(Create(k), nullptr);
    }

    std::filesystem::path previous, scratch;
};
} // namespace

TEST_F(GuiSystem, FontAndHeightComeFromGuiIniScaledToTheDisplay)
{
    // A height from the file scales with the width relative to 1024 and is rounded: 14 * 1280 /
    // 1024 = 17.5 gives 18, and 14 * 800 / 1024 = 10.9 gives 11. Without a value in the file the
    // height is 14, unscaled, at 1280 as at 800. Font and height fall back separately, as the last
    // case shows.
    const struct
    {
        const char* ini; // null: no file
        uint32_t width, height;
        const char* font;
        uint16_t fontHeight;
    } cases[] = {
        {nullptr, 1280, 1024, "Verdana", 14},
        {"DefaultFont=Arial\nDefaultFontHeight=14\n", 1280, 1024, "Arial", 18},
        {"DefaultFont=Arial\nDefaultFontHeight=14\n", 800, 600, "Arial", 11},
        {"DefaultFont=Arial\nDefaultFontHeight=14\n", 1024, 768, "Arial", 14},
        {"DefaultFont=\nDefaultFontHeight=\n", 800, 600, "Verdana", 14},
        {"DefaultFontHeight=20\n", 2048, 1536, "Verdana", 40},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + (c.ini ? c.ini : " (no file)"));
        // A case without a file must not find the one an earlier case wrote; removing a missing
        // file is no error.
        std::filesystem::remove(scratch / "init" / "gui.ini");
        if (c.ini)
            WriteIni(c.ini);
        Screen(c.width, c.height);
        ASSERT_TRUE(GUI().Initialize());
        EXPECT_TRUE(GUI().IsInitialized());
        EXPECT_EQ(GUI().GetDefaultFont(), c.font);
        EXPECT_EQ(GUI().GetFontHeight(), c.fontHeight);
        // The consoles take the font.
        EXPECT_EQ(GUI().GetConsoles().GetConsoleText()->GetFontName(), c.font);
        GUI().Shutdown();
        EXPECT_FALSE(GUI().IsInitialized());
    }
}

TEST_F(GuiSystem, ScalingIsNeededOffTheReferenceResolution)
{
    EXPECT_TRUE(GUI().NeedsScaling()); // 800 x 600
    GUI().SetReferenceResolution(800, 600);
    EXPECT_FALSE(GUI().NeedsScaling());
    // The reference differs from the 800 x 600 screen again, so the result below depends on
    // automatic scaling being off.
    GUI().SetReferenceResolution(1024, 768);
    GUI().SetAutoScale(false);
    EXPECT_FALSE(GUI().NeedsScaling());
}

TEST_F(GuiSystem, UpdateKeepsTheConsolesInFrontOfEveryLayer)
{
    GUI().Initialize();
    Layer* screen = RootLayer(u"screen");
    // Index 0 is the front; a new root layer starts there until Update() puts the two console
    // layers before it.
    EXPECT_EQ(GUI().GetLayers().GetAt(0), screen);
    GUI().Update();
    EXPECT_EQ(GUI().GetLayers().GetAt(0), GUI().GetConsoles().GetProfileLayer());
    EXPECT_EQ(GUI().GetLayers().GetAt(1), GUI().GetConsoles().GetConsoleLayer());
    EXPECT_EQ(GUI().GetLayers().GetAt(2), screen);
}

TEST_F(GuiSystem, DeferredDeletionForgetsTheHoverWidgetInsideADeletedLayer)
{
    Layer* screen = RootLayer(u"screen");
    Layer* panel = screen->CreateChildLayer(u"panel");
    GUIBase* inner = panel->CreateText(u"inner");
    GUI().SetHoverWidget(inner);
    // This already queues the layer, which makes the next call the duplicate.
    GUI().RemoveLayer(screen);
    GUI().DeleteLater(screen); // queued once however often it is asked
    EXPECT_EQ(GUI().GetQueuedWidgetCount(), 1u);
    // Deletion waits for Update(), so the widget is still alive and the pointer still valid here.
    EXPECT_EQ(GUI().GetHoverWidget(), inner);
    GUI().Update();
    EXPECT_EQ(GUI().GetQueuedWidgetCount(), 0u);
    EXPECT_EQ(GUI().GetHoverWidget(), nullptr);
    EXPECT_FALSE(GUI().IsMouseOverGUI());
}

TEST_F(GuiSystem, TextRedrawsRunOnceAtTheNextUpdateAndForgetDestroyedObjects)
{
    auto kept = std::make_unique<TextObject2D>();
    auto dropped = std::make_unique<TextObject2D>();
    GUI().QueueTextRedraw(kept.get());
    GUI().QueueTextRedraw(kept.get());
    GUI().QueueTextRedraw(dropped.get());
    EXPECT_EQ(GUI().GetQueuedTextRedrawCount(), 2u);
    // The queue was given a plain pointer, so the object has to take itself out before Update()
    // walks the queue.
    dropped.reset(); // leaves the queue with its destructor
    EXPECT_EQ(GUI().GetQueuedTextRedrawCount(), 1u);
    GUI().Update();
    EXPECT_EQ(GUI().GetQueuedTextRedrawCount(), 0u);
}

TEST_F(GuiSystem, ToolTipsDisabledForgetTheHoverWidget)
{
    Layer* screen = RootLayer(u"screen");
    GUI().SetHoverWidget(screen);
    GUI().SetToolTipsDisabled(false);
    EXPECT_EQ(GUI().GetHoverWidget(), screen);
    GUI().SetToolTipsDisabled(true);
    EXPECT_TRUE(GUI().AreToolTipsDisabled());
    EXPECT_EQ(GUI().GetHoverWidget(), nullptr);
    GUI().SetToolTipsDisabled(false);
}

TEST(GuiHelpers, PathsStringsAndSnapping)
{
    const struct
    {
        // The split is at the last backslash, and neither part keeps it.
        const char* path;
        const char* file;
        const char* folder;
    } paths[] = {
        {"init\\menu\\MessageBox.txt", "MessageBox.txt", "init\\menu"},
        {"MessageBox.txt", "MessageBox.txt", ""},
        {"init\\menu\\", "", "init\\menu"},
        {"", "", ""},
    };
    for (const auto& p : paths)
    {
        EXPECT_EQ(GetFileNamePart(p.path), p.file);
        EXPECT_EQ(GetFolderPart(p.path), p.folder);
    }
    // The two conversions are not inverses: byte 0x80 widens to the euro sign, but the euro sign
    // narrows to a question mark.
    EXPECT_EQ(NarrowString(u"M\u00e4rz\u20ac"), std::string("M\xe4rz?"));
    EXPECT_EQ(WidenString("M\xe4rz\x80"), u"M\u00e4rz\u20ac");

    // The expected values fit adding 0.5 to the pixel position and cutting the fraction: 0.126 *
    // 100 + 0.5 = 13.1 gives 13, while -12.6 + 0.5 = -12.1 gives -12. Positions stop at 32767
    // pixels, so 500 * 100 = 50000 is cut to that.
    const struct
    {
        float x, y;
        uint16_t width, height;
        float sx, sy;
    } snaps[] = {
        {0.1234f, 0.5f, 100, 10, 0.12f, 0.5f},
        {0.126f, 0.04f, 100, 10, 0.13f, 0.0f},
        {-0.126f, 0.3f, 100, 0, -0.12f, 0.3f}, // truncation toward 0; no height: unchanged
        {500.0f, 0.0f, 100, 10, 32767.0f / 100.0f, 0.0f},
    };
    for (const auto& s : snaps)
    {
        float x = s.x, y = s.y;
        SnapToPixels(x, y, s.width, s.height);
        EXPECT_FLOAT_EQ(x, s.sx);
        EXPECT_FLOAT_EQ(y, s.sy);
    }
}

TEST_F(GuiSystem, StartsOnTheGameDataWithEveryBoxReady)
{
    const std::string data = std::string(TAMBER_SOURCE_DIR) + "/data";
    std::filesystem::copy_file(data + "/init/gui.ini", scratch / "init" / "gui.ini");
    for (const auto& entry : std::filesystem::directory_iterator(data + "/cast/menu"))
        if (entry.path().extension() == ".png")
            textures.Add(entry.path().stem().string(), "menu", 8, 8);
    // The GUI asks for its layouts by a relative folder that the scratch directory lacks, so the
    // loader fetches them from the source tree. It has to be installed before Initialize(), which
    // loads the boxes.
    gui::SetLayoutLoader([data](const std::string& file, const std::string& folder) {
        EXPECT_EQ(folder, "init\\menu");
        return GUI().LoadLayer(file, data + "/init/menu");
    });
    ASSERT_TRUE(GUI().Initialize());
    gui::SetLayoutLoader(nullptr);
    EXPECT_EQ(GUI().GetDefaultFont(), "Liberation Sans");
    EXPECT_EQ(GUI().GetFontHeight(), 11); // 14 at 1024 x 768, here 800 x 600
    ASSERT_NE(GUI().GetToolTip(), nullptr);
    ASSERT_NE(GUI().GetMessageBox(), nullptr);
    EXPECT_TRUE(GUI().GetMessageBox()->IsReady());
    EXPECT_TRUE(GUI().GetMessageBoxMid()->IsReady());
    EXPECT_TRUE(GUI().GetMessageBoxBig()->IsReady());

    // Before the start-up has finished a box is the operating system's; after it the GUI's,
    // answered headless by pressing the scripted button.
    platform::SetHeadless(true);
    platform::ClearShownMessageBoxes();
    // One answer for each of the two calls below; both ways of showing the box turn IDNO into 16.
    platform::SetMessageBoxScript({platform::IDNO, platform::IDNO});
    // The caption tells which box was used, as the return value is the same for both.
    Text* caption = GUI().GetMessageBox()->GetLayer()->FindText(u"captiontext");
    ASSERT_NE(caption, nullptr);
    shell::StartupFinished() = false;
    EXPECT_EQ(GUI().ShowMessageBox(u"Frage", u"Speichern?", 24, false, 1), 16);
    EXPECT_EQ(caption->GetSourceText(), u""); // the game's box was not used
    shell::StartupFinished() = true;
    EXPECT_EQ(GUI().ShowMessageBox(u"Frage", u"Speichern?", 24, false, 1), 16);
    // The flag is global, so it is reset before the remaining checks.
    shell::StartupFinished() = false;
    EXPECT_EQ(caption->GetSourceText(), u"Frage");
    EXPECT_FALSE(GUI().GetMessageBox()->GetLayer()->IsVisible());
    platform::SetMessageBoxScript({});
    platform::ClearShownMessageBoxes();
}
