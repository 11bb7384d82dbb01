/*
 * Tests the on-screen console and the profile line: where they are built, how printed text is
 * kept, how they take the pointer, and what remains after shutdown. Calls go mostly through GUI(),
 * and the results are read from the layers and texts of GUIConsoles. The GUI, the log and the
 * event system are global, so the fixture starts and shuts them down or clears them around each
 * test.
 */
#include "game/gui/GUIConsoles.h"

#include "game/data/LogFiles.h"
#include "game/gui/LanguageImpl.h"

#include "game/gui/GUIImpl.h"
#include "game/gui/GUIInputRouter.h"
#include "game/gui/Layer.h"
#include "game/gui/Text.h"
#include "game/gui/tests/WidgetTestSupport.h"
#include "game/shell/EventSystemImpl.h"

#include <gtest/gtest.h>

namespace
{
class Consoles : public guitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        renderer = nullptr;
        // The base fixture's renderer is dropped before one of 1024 x 768 is made; the expected
        // rectangles are worked out from that size.
        ASSERT_NE(Create(FullScreen(1024, 768, 60)), nullptr);
        EVENTSYSTEM().Clear();
        // Once the language tables exist (made by whichever test came first), the GUI's
        // start-up writes its time into the console; the console under test starts empty.
        LogFiles& log = LOGFILES();
        // The log is shared with other tests, so its verbose setting is restored once the GUI is
        // up.
        const bool verbose = log.IsVerbose();
        log.SetVerbose(false);
        GUI().Initialize();
        log.SetVerbose(verbose);
    }
    void TearDown() override
    {
        // The GUI goes down before the base fixture's own teardown, the reverse of the order in
        // SetUp.
        GUI().Shutdown();
        EVENTSYSTEM().Clear();
        WidgetTest::TearDown();
    }
    GUIConsoles& consoles() { return GUI().GetConsoles(); }
};

void ExpectRect(const GUIBase* widget, int16_t x, int16_t y, uint16_t w, uint16_t h)
{
    // A null widget ends only this helper, before it is dereferenced; the calling test carries on.
    ASSERT_NE(widget, nullptr);
    int16_t px, py;
    uint16_t pw, ph;
    widget->GetPixelPosition(px, py);
    widget->GetPixelSize(pw, ph);
    EXPECT_EQ(px, x);
    EXPECT_EQ(py, y);
    EXPECT_EQ(pw, w);
    EXPECT_EQ(ph, h);
}
} // namespace

TEST_F(Consoles, BuiltHiddenAtTheTopFifthAndTheBottomEdge)
{
    Layer* console = consoles().GetConsoleLayer();
    Layer* profile = consoles().GetProfileLayer();
    // A fifth of 768 is 153.6, cut to 153. The profile line is 15 high and starts at 768 - 15 =
    // 753. Both texts sit at (0, 0) because their positions are relative to their layer.
    ExpectRect(console, 0, 0, 1024, 153);
    ExpectRect(consoles().GetConsoleText(), 0, 0, 1024, 153);
    ExpectRect(profile, 0, 753, 1024, 15);
    ExpectRect(consoles().GetProfileText(), 0, 0, 1024, 15);
    EXPECT_EQ(console->GetName(), u"layer_console");
    EXPECT_EQ(profile->GetName(), u"layer_profileconsole");
    EXPECT_TRUE(console->UsesColorBackground());
    EXPECT_FLOAT_EQ(console->GetBackgroundAlpha(), 96.0f / 255.0f);
    EXPECT_TRUE(consoles().GetConsoleText()->IgnoresMouse());
    EXPECT_EQ(consoles().GetConsoleText()->GetTextFormatting(), 14);
    EXPECT_EQ(consoles().GetProfileText()->GetSourceText(), u"Profile:");
    EXPECT_FALSE(GUI().IsConsoleVisible());
    EXPECT_FALSE(GUI().IsProfileConsoleVisible());
    GUI().SetConsoleVisible(true);
    EXPECT_TRUE(GUI().IsConsoleVisible());
    GUI().SetProfileConsoleVisible(true);
    EXPECT_TRUE(GUI().IsProfileConsoleVisible());
    GUI().SetConsoleVisible(false);
    EXPECT_FALSE(GUI().IsConsoleVisible());
}

TEST_F(Consoles, PrintAppendsLinesAndKeepsOnlyTheRecentOnes)
{
    GUI().ConsolePrint(u"a");
    GUI().ConsolePrint(u"b");
    EXPECT_EQ(consoles().GetConsoleText()->GetSourceText(), u"Console:\na\nb\n");
    // Fifty more than the limit, so the heading and the earliest lines must drop out.
    for (uint32_t n = 0; n < GUIConsoles::kMaxLines + 50; ++n)
        GUI().ConsolePrint(u"line " + std::u16string(1, char16_t(u'0' + n % 10)));
    const std::u16string& text = consoles().GetConsoleText()->GetSourceText();
    EXPECT_EQ(static_cast<uint32_t>(std::count(text.begin(), text.end(), u'\n')),
              GUIConsoles::kMaxLines);
    EXPECT_EQ(text.find(u"Console:"), std::u16string::npos);
    // The last n is kMaxLines + 49, which ends in 9 only while kMaxLines is a multiple of ten.
    EXPECT_EQ(text.substr(text.size() - 7), u"line 9\n"); // the last one printed
    GUI().SetProfileText(u"fps 25");
    EXPECT_EQ(consoles().GetProfileText()->GetSourceText(), u"fps 25");
}

TEST_F(Consoles, AVisibleConsoleTakesThePointerOverItsBand)
{
    Layer* screen = GUI().GetLayers().CreateWidget(u"screen", nullptr);
    screen->SetPixelPosition(0, 0);
    screen->SetPixelSize(1024, 768);
    screen->SetUseColorBackground(true);
    GUI().SetConsoleVisible(true);
    GUI().Update();
    // The console wins although the screen layer was created after it and covers the same point;
    // row 152 lies in its band, row 400 below it.
    EXPECT_EQ(GUIInputRouter::HitTestLayers(GUI().GetLayers(), 10, 152),
              consoles().GetConsoleLayer());
    EXPECT_EQ(GUIInputRouter::HitTestLayers(GUI().GetLayers(), 10, 400), screen);
    GUI().SetConsoleVisible(false);
    EXPECT_EQ(GUIInputRouter::HitTestLayers(GUI().GetLayers(), 10, 152), screen);
}

TEST_F(Consoles, RemovedAtShutdownAndAbsentConsolesDoNothing)
{
    // TearDown shuts the GUI down again afterwards, so Shutdown has to bear a second call.
    GUI().Shutdown();
    EXPECT_EQ(consoles().GetConsoleLayer(), nullptr);
    EXPECT_EQ(GUI().GetLayers().GetCount(), 0u);
    GUI().ConsolePrint(u"x");
    GUI().SetConsoleVisible(true);
    EXPECT_FALSE(GUI().IsConsoleVisible());
}

TEST_F(Consoles, ConsoleAndProfileLogEntriesArePrinted)
{
    // This must come before the entries are written, or they would not reach the console.
    LANGUAGE(); // installs the log's front end
    LogFiles& log = LOGFILES();
    log.m_File = u"here";
    log.m_Line = 7;
    log.WriteConsoleEntry(u"hello");
    log.WriteProfileEntry(u"12 ms");
    // Profile entries land in the console text as well, not in the profile line.
    const std::u16string& text = consoles().GetConsoleText()->GetSourceText();
    EXPECT_NE(text.find(u"COMMENT: \"hello\"\n"), std::u16string::npos);
    EXPECT_NE(text.find(u"COMMENT: \"12 ms\"\n"), std::u16string::npos);
}
