/*
 * Checks the loading bar against layout files in a test folder, with a host that counts frames and
 * plays back window messages. Tests call Init, choose a maximum and one of the two layouts, then
 * call Update once per step and compare the picture's width with a full bar measured earlier in
 * the same test. Progress rises by one per Update, so the expected width is steps divided by
 * maximum. The later tests cover Hide's message loop, use without Init, and layouts that are
 * absent or broken.
 */
#include "game/graphics/GraphicObject2D.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/Text.h"
#include "game/hud/GUILoadBar.h"
#include "game/hud/tests/MenuLayoutFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <deque>

namespace
{
namespace fs = std::filesystem;

// Counts the frames and hands out scripted window messages (true: the quit message).
class ScriptedHost : public GUILoadBar::Host
{
public:
    void DrawFrame() override { ++frames; }
    bool PumpMessage(bool& quit) override
    {
        // An empty script ends the caller's loop and leaves `quit` untouched. Otherwise `quit` is
        // written for each message, so a false entry stands for an ordinary one.
        if (messages.empty())
            return false;
        quit = messages.front();
        messages.pop_front();
        return true;
    }
    // Only counted, so a test can carry on after a quit and look at the state the bar was left in.
    void RequestQuit() override { ++quitRequests; }

    int frames = 0;
    int quitRequests = 0;
    std::deque<bool> messages;
};

float Width(const Picture* picture)
{
    float x, y;
    picture->GetSize(x, y);
    return x;
}

float TextureScale(const Picture* picture)
{
    float x, y;
    picture->GetTextureScale(x, y);
    return x;
}

class LoadBar : public hudtest::MenuLayoutTest
{
protected:
    void SetUp() override
    {
        MenuLayoutTest::SetUp();
        bar.SetHost(&host);
    }
    void TearDown() override
    {
        // Comes before the base class clears up, so the bar gives back its layers first. It also
        // runs after tests that released already or never got through Init, so releasing has to
        // work with nothing loaded.
        bar.ReleaseLayouts();
        MenuLayoutTest::TearDown();
    }

    GUILoadBar bar;
    ScriptedHost host;
};
} // namespace

TEST_F(LoadBar, InitLoadsBothLayoutsHiddenWithTheirLook)
{
    ASSERT_TRUE(bar.Init());
    ASSERT_NE(bar.GetBarLayout(), nullptr);
    ASSERT_NE(bar.GetScreenLayout(), nullptr);
    EXPECT_EQ(bar.GetBarLayout()->GetName(), u"loadbar");
    EXPECT_EQ(bar.GetScreenLayout()->GetName(), u"loadscreen");
    EXPECT_FALSE(bar.GetBarLayout()->IsVisible());
    EXPECT_FALSE(bar.GetScreenLayout()->IsVisible());
    EXPECT_FALSE(bar.IsShown());
    for (Text* text : {bar.GetBarText(), bar.GetScreenText()})
    {
        EXPECT_EQ(text->GetSourceText(), u"");
        EXPECT_EQ(text->GetTextAlignment(), 7);
        uint8_t r, g, b, a;
        text->GetTextColor(r, g, b, a);
        // Widened to int so that a failed comparison prints numbers rather than characters.
        EXPECT_EQ(std::vector<int>({r, g, b, a}), std::vector<int>({255, 0, 0, 255}));
    }
    EXPECT_TRUE(bar.GetBarLayout()->UsesColorBackground());
    EXPECT_FLOAT_EQ(bar.GetBarLayout()->GetBackgroundAlpha(), 0.2f);
    EXPECT_FLOAT_EQ(bar.GetProgress(), 0.0f);
    EXPECT_FLOAT_EQ(bar.GetMaximum(), 1.0f);

    bar.ReleaseLayouts();
    EXPECT_EQ(bar.GetBarLayout(), nullptr);
    // Clearing the bar's pointers would not be enough: the GUI itself must hold no layer any more,
    // so both layouts have to be really removed.
    EXPECT_EQ(GUI().GetLayers().GetCount(), 0u);
}

TEST_F(LoadBar, EachStepGrowsTheShownLayoutsBarAndDrawsAFrame)
{
    ASSERT_TRUE(bar.Init());
    // One step of one is the full bar in either layout.
    bar.SetMaximum(1.0f);
    bar.SetLoadScreen(false);
    bar.Update(u"");
    // The full width is measured rather than written down, so the test does not depend on the
    // sizes in the layout file.
    const float screenFull = Width(bar.GetScreenBar());
    bar.Reset();
    bar.SetLoadScreen(true);
    bar.Update(u"");
    const float barFull = Width(bar.GetBar());
    const float barScale = TextureScale(bar.GetBar());
    ASSERT_GT(barFull, 0.0f);
    ASSERT_GT(screenFull, 0.0f);
    for (bool barMode : {true, false})
    {
        SCOPED_TRACE(barMode ? "bar" : "screen");
        bar.Reset();
        // Set again in each round, after Reset, so both layouts start from no progress out of 20.
        bar.SetMaximum(20.0f);
        bar.SetLoadScreen(barMode);
        EXPECT_TRUE(bar.IsShown());
        EXPECT_EQ(bar.GetBarLayout()->IsVisible(), barMode);
        EXPECT_EQ(bar.GetScreenLayout()->IsVisible(), !barMode);

        // The measuring steps above and the previous round have already drawn frames, so only the
        // difference is compared.
        const int frames = host.frames;
        for (int i = 0; i < 5; ++i)
            bar.Update(u"GameObjectManager");
        EXPECT_EQ(host.frames, frames + 5);
        Picture* shown = barMode ? bar.GetBar() : bar.GetScreenBar();
        // Five steps of 20 are 5/20, a quarter of the full width.
        EXPECT_FLOAT_EQ(Width(shown), (barMode ? barFull : screenFull) / 4.0f);
        if (barMode)
        {
            EXPECT_FLOAT_EQ(TextureScale(shown), barScale / 4.0f);
        }
        // Both texts receive the label whichever layout is shown, so the hidden one is checked
        // too.
        EXPECT_EQ(bar.GetBarText()->GetSourceText(), u"GameObjectManager");
        EXPECT_EQ(bar.GetScreenText()->GetSourceText(), u"GameObjectManager");
    }
}

// The load screen draws its growing bar over the empty bar, both over its background, and is in
// front of every other layer.
TEST_F(LoadBar, TheLoadScreenDrawsItsBarOverItsBackground)
{
    ASSERT_TRUE(bar.Init());
    bar.SetMaximum(4.0f);
    bar.SetLoadScreen(false);
    bar.Update(u"World");
    Layer* screen = bar.GetScreenLayout();
    EXPECT_EQ(GUI().GetLayers().GetBase(0), screen);
    const ptrdiff_t back = hudtest::DrawIndex(screen->FindPicture(u"loadscreenback"));
    const ptrdiff_t empty = hudtest::DrawIndex(screen->FindPicture(u"loadscreenbar_empty"));
    const ptrdiff_t grown = hudtest::DrawIndex(bar.GetScreenBar());
    // A negative index would mean the background is not drawn, and then both comparisons below
    // could pass without proving anything.
    ASSERT_GE(back, 0);
    EXPECT_GT(empty, back);
    EXPECT_GT(grown, back);
}

TEST_F(LoadBar, LabelsComeFromTheLoadBarFolderOrStandForThemselves)
{
    ASSERT_TRUE(bar.Init());
    LANGUAGE().SelectFolder(u"LoadBar");
    LANGUAGE().SetText(u"World", u"Welt", 0);
    // Another folder is selected before the update, so the label is found only if the bar looks in
    // "LoadBar" by itself instead of using the current selection.
    LANGUAGE().SelectFolder(u"Global");
    bar.SetLoadScreen(false);
    bar.Update(u"World");
    EXPECT_EQ(bar.GetScreenText()->GetSourceText(), u"Welt");
    bar.Update(u"NoSuchStep");
    EXPECT_EQ(bar.GetScreenText()->GetSourceText(), u"NoSuchStep");
    bar.Update(u"");
    EXPECT_EQ(bar.GetScreenText()->GetSourceText(), u"");
    // All three updates count, including the one with an unknown label and the one with an empty
    // label.
    EXPECT_FLOAT_EQ(bar.GetProgress(), 3.0f);
}

TEST_F(LoadBar, TheStartUpsTwentyOneStepsOverrunTheMaximum)
{
    ASSERT_TRUE(bar.Init());
    bar.SetLoadScreen(false);
    // No maximum has been set yet, so Init's value of 1 applies and this single step is the full
    // bar.
    bar.Update(u"");
    const float full = Width(bar.GetScreenBar());
    const float fullScale = TextureScale(bar.GetScreenBar());
    ASSERT_GT(full, 0.0f);
    // Drops the measuring step; with it the 21 labels would end at 22.
    bar.Reset();
    bar.SetMaximum(20.0f);
    bar.SetLoadScreen(false);
    for (const char16_t* label : {u"World",
                                  u"CellpartitionSystem",
                                  u"CollisionSystem",
                                  u"AISystem",
                                  u"GraphicSystem",
                                  u"AdvertSystem",
                                  u"GameObjectManager",
                                  u"WeatherSystem",
                                  u"Date",
                                  u"BuildSystem",
                                  u"BuildTools",
                                  u"AIWeatherSystem",
                                  u"AIGraphicSystemData",
                                  u"TerraformSystem",
                                  u"AIMarketingSystem",
                                  u"GameObjectives",
                                  u"Radarmap",
                                  u"EcoSim",
                                  u"Statistic",
                                  u"LoadLevel",
                                  u"Finished"})
        bar.Update(label);
    // 21 steps of 20 give 1.05 times the full width. The bar is not clamped at its maximum, and
    // the texture scale grows by the same ratio.
    EXPECT_FLOAT_EQ(Width(bar.GetScreenBar()), full * 21.0f / 20.0f);
    EXPECT_FLOAT_EQ(TextureScale(bar.GetScreenBar()), fullScale * 21.0f / 20.0f);
    bar.Hide();
    EXPECT_FALSE(bar.IsShown());
    EXPECT_FALSE(bar.GetScreenLayout()->IsVisible());
    EXPECT_EQ(bar.GetScreenText()->GetSourceText(), u"");
    // Hiding keeps the progress; every use resets first.
    EXPECT_FLOAT_EQ(bar.GetProgress(), 21.0f);
}

TEST_F(LoadBar, HideDrainsTheMessagesAndHonoursAQuitAmongThem)
{
    ASSERT_TRUE(bar.Init());
    bar.SetLoadScreen(true);
    bar.Update(u"World");
    // Three ordinary messages: Hide must take every one of them before it hides the layout and
    // clears the text.
    host.messages = {false, false, false};
    bar.Hide();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.quitRequests, 0);
    EXPECT_FALSE(bar.GetBarLayout()->IsVisible());
    EXPECT_EQ(bar.GetBarText()->GetSourceText(), u"");

    bar.SetLoadScreen(true);
    bar.Update(u"World");
    // The quit is second, so Hide takes two messages and stops. The third stays queued, and the
    // layout and its label remain as they were.
    host.messages = {false, true, false};
    bar.Hide();
    EXPECT_EQ(host.quitRequests, 1);
    EXPECT_EQ(host.messages.size(), 1u) << "the messages after the quit stay";
    EXPECT_TRUE(bar.IsShown()) << "the layouts are left as they are";
    EXPECT_EQ(bar.GetBarText()->GetSourceText(), u"World");
}

TEST_F(LoadBar, WithoutLayoutsTheBarOnlyCountsAndDrawsNothing)
{
    bar.Reset();
    bar.SetMaximum(15.0f);
    bar.SetLoadScreen(true);
    bar.Update(u"");
    // Redraws without counting: after one Update and this call the progress is still 1.
    bar.UpdateBar();
    bar.Hide();
    EXPECT_EQ(host.frames, 0);
    EXPECT_FALSE(bar.IsShown());
    EXPECT_FLOAT_EQ(bar.GetProgress(), 1.0f);
}

TEST_F(LoadBar, AMissingOrDamagedLayoutOrWidgetFailsInit)
{
    struct Case
    {
        const char* file;
        std::u16string text;
    };
    const std::u16string header = u"Type|Parent|Name|Texture|PixelPosX|PixelPosY|PixelSizeX|"
                                  u"PixelSizeY\r\n";
    // The first case lacks the "loadbar" picture and the second "loadscreenbar_empty", each with
    // its other widgets present. The third has no column names and the fourth is an empty file.
    const Case cases[] = {
        {"loadbar.txt", header + u"Picture||loadbarback||0|0|10|10\r\nText||loadingtext||0|0|9|9"},
        {"loadscreen.txt", header + u"Picture||loadscreenbar||0|0|10|10\r\n"
                                    u"Text||loadingtext||0|0|9|9"},
        {"loadscreen.txt", u"\xFEFF|||\r\n\x0001"},
        {"loadbar.txt", u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " case");
        WriteLayout(c.file, c.text);
        // A new bar for each case, so nothing is carried over from the one before and the
        // fixture's bar stays unused until the last check.
        GUILoadBar broken;
        broken.SetHost(&host);
        EXPECT_FALSE(broken.Init());
        // Holds for the "loadscreen.txt" cases too: a failed Init must not keep the bar of the
        // other, intact layout.
        EXPECT_EQ(broken.GetBar(), nullptr);
        EXPECT_FALSE(broken.IsShown());
        broken.Update(u"World"); // still harmless
        // Puts the good file back, so each case has just one broken layout and the last check
        // fails only because of the removed file.
        fs::copy_file(hudtest::kData + "/init/menu/" + c.file, menu / c.file,
                      fs::copy_options::overwrite_existing);
    }
    fs::remove(menu / "loadscreen.txt");
    EXPECT_FALSE(bar.Init());
    // The broken bars share this host, so this also shows that their updates drew nothing.
    EXPECT_EQ(host.frames, 0);
}
