/*
 * Loads small layout files through the GUI's own loader and checks the tree of widgets that comes
 * out: names, parents, pixel and relative placement, textures, tints, hints, and what damaged or
 * oversized files leave behind. The tests share a fixture that loads from the test's layout folder
 * and resets the global language and debug mode afterwards. Most of them read the same
 * "screen.txt", each looking at another part of it. The last test needs no GUI and calls the
 * loader's path and number parsers directly.
 */
#include "game/gui/LayoutLoader.h"

#include "game/gui/EditBox.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/tests/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
const std::string kLayoutLoaderLayouts = std::string(TAMBER_TEST_DIR) + "/fixtures/layouts";

class Layouts : public guitest::WidgetTest
{
protected:
    // The language table and debug mode belong to global objects, so they would carry over into
    // the next test. Resetting them here rather than at the end of a test also covers a test that
    // a failed ASSERT leaves early.
    void TearDown() override
    {
        LANGUAGE().Clear();
        GUI().SetDebugMode(false);
        WidgetTest::TearDown();
    }
    Layer* Load(const std::string& file) { return GUI().LoadLayer(file, kLayoutLoaderLayouts); }
};

// Positions are those within the parent: the button "one" is expected at (5, 6) although its panel
// stands at (40, 30). The ASSERT on a null widget leaves only this helper, so the calling test
// still runs its remaining checks.
void ExpectPixels(const GUIBase* widget, int16_t x, int16_t y, uint16_t w, uint16_t h)
{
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

TEST_F(Layouts, RootLayerIsNamedAfterTheFileHiddenAndInFront)
{
    // A layer made beforehand shows that the new root goes in at index 0 and pushes the others
    // back; with an empty list the front and the end would look the same.
    Layer* before = RootLayer(u"before");
    Layer* root = Load("screen.txt");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), u"screen");
    EXPECT_FALSE(root->IsVisible());
    EXPECT_EQ(GUI().GetLayers().GetAt(0), root);
    EXPECT_EQ(GUI().GetLayers().GetAt(1), before);
    ExpectPixels(root, 0, 0, 800, 600);
}

TEST_F(Layouts, VectorRowsBuildGridsWithSuffixedNames)
{
    Layer* root = Load("screen.txt");
    ASSERT_NE(root, nullptr);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            // The column comes first in the suffix, then the row: x = 2, y = 1 gives "ok_2_1",
            // expected at (100 + 20, 50 + 20) = (120, 70). Swapping the two would still give six
            // buttons, but under the wrong names.
            const std::u16string name = u"ok_" + std::u16string(1, char16_t(u'0' + x)) + u"_" +
                                        std::u16string(1, char16_t(u'0' + y));
            SCOPED_TRACE(std::string(name.begin(), name.end()));
            ExpectPixels(root->FindGraphicButton(name), int16_t(100 + 10 * x),
                         int16_t(50 + 20 * y), 30, 15);
        }
    EXPECT_EQ(root->FindGraphicButton(u"ok"), nullptr);
    // A grid of 0 makes nothing; a single cell has no suffix.
    EXPECT_EQ(root->GetGraphicButtons().GetCount(), 6u);
    EXPECT_EQ(root->FindGraphicButton(u"none"), nullptr);
    EXPECT_NE(root->FindPicture(u"plain"), nullptr);
}

TEST_F(Layouts, StateRowsMakeOneButtonAndCompletionFillsTheOtherStates)
{
    Layer* root = Load("screen.txt");
    ASSERT_NE(root, nullptr);
    Layer* panel = root->FindChildLayer(u"panel");
    ASSERT_NE(panel, nullptr);
    GraphicButton* one = panel->FindGraphicButton(u"one");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(panel->GetGraphicButtons().GetCount(), 1u);
    ExpectPixels(one, 5, 6, 20, 10); // the "_down" row neither moves nor resizes it
    // Only two textures appear for five states. The touched and disabled states borrow the up or
    // down texture and differ by their tint, while alpha stays at 1 even for the disabled one.
    const struct
    {
        int32_t state;
        const char* file;
        float tint;
    } cases[] = {
        {ButtonBase::Up, "one_up", 1.0f},          {ButtonBase::UpTouched, "one_up", 1.1f},
        {ButtonBase::Down, "one_down", 1.0f},      {ButtonBase::DownTouched, "one_down", 0.8f},
        {ButtonBase::Disabled, "one_up", 0.6f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.state);
        std::string file, folder;
        one->GetStateTexture(c.state, file, folder);
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(folder, "menu");
        EXPECT_FLOAT_EQ(one->GetStateRed(c.state), c.tint);
        EXPECT_FLOAT_EQ(one->GetStateAlpha(c.state), 1.0f);
    }
    EXPECT_TRUE(one->UsesVertexColor());
}

TEST_F(Layouts, ParentsTexturesPlacementAndSkippedRows)
{
    textures.Add("arrow", "menu", 4, 4);
    Layer* root = Load("screen.txt");
    ASSERT_NE(root, nullptr);
    Layer* panel = root->FindChildLayer(u"panel");
    ASSERT_NE(panel, nullptr);
    ExpectPixels(panel, 40, 30, 400, 300);

    Picture* arrow = panel->FindPicture(u"arrow");
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->GetTextureFileName(), "arrow");
    EXPECT_EQ(arrow->GetTextureFolder(), "menu");
    float ox, oy;
    arrow->GetTextureOffset(ox, oy);
    EXPECT_FLOAT_EQ(ox, 0.25f);
    EXPECT_FLOAT_EQ(oy, 0.5f);

    // An unknown parent means the root; only one relative coordinate means pixels.
    EXPECT_NE(root->FindPicture(u"stray"), nullptr);
    ExpectPixels(root->FindPicture(u"plain"), 7, 8, 9, 10);
    // In the 800 x 600 root these pixels are the fractions (0.25, 0.5) for the position and (0.5,
    // 0.25) for the size.
    ExpectPixels(root->FindPicture(u"relative"), 200, 300, 400, 150);

    Text* title = panel->FindText(u"title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetFontName(), "Verdana");
    EXPECT_EQ(title->GetSourceText(), u""); // names show only in debug mode
    EXPECT_NE(panel->FindEditBox(u"entry"), nullptr);
    EXPECT_EQ(root->FindPicture(u"unknown"), nullptr);
}

TEST_F(Layouts, ScrollBarPartsAreMadeRelativeToTheBar)
{
    Layer* root = Load("screen.txt");
    ASSERT_NE(root, nullptr);
    ScrollBar* bar = root->FindChildLayer(u"panel")->FindScrollBar(u"scroll");
    ASSERT_NE(bar, nullptr);
    // The part rows are gathered into one bar instead of making a widget each.
    EXPECT_EQ(root->FindChildLayer(u"panel")->GetScrollBars().GetCount(), 1u);
    EXPECT_FALSE(bar->UsesColorBackground());
    EXPECT_FALSE(bar->GetAutoPosition());
    EXPECT_NE(bar->GetAdjustment(), 0); // "_top" and "_bottom" keep it vertical
    // The "_back" row places the bar: (0.5, 0.15), 0.05 x 0.2 of the panel.
    float x, y, w, h;
    bar->GetPosition(x, y);
    bar->GetSize(w, h);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, 0.15f);
    // Parts are measured in bar heights from the bar's top. The first starts at 0.1 of the panel
    // and the bar at 0.15, so (0.1 - 0.15) / 0.2 = -0.25: it sits above the bar. The "_bottom" one
    // gives (0.35 - 0.15) / 0.2 = 1, just below it. Each of these and the thumb is 0.05 / 0.2 =
    // 0.25 high.
    const struct
    {
        int32_t part;
        float x, y, w, h;
    } cases[] = {
        {ScrollBar::PartLeft, 0.0f, (0.1f - 0.15f) / 0.2f, 1.0f, 0.05f / 0.2f},
        {ScrollBar::PartBack, 0.0f, 0.0f, 1.0f, 1.0f},
        {ScrollBar::PartRight, 0.0f, (0.35f - 0.15f) / 0.2f, 1.0f, 0.05f / 0.2f},
        {ScrollBar::PartThumb, 0.0f, (0.2f - 0.15f) / 0.2f, 1.0f, 0.05f / 0.2f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.part);
        float px, py, pw, ph;
        bar->GetPartPosition(c.part, px, py);
        bar->GetPartSize(c.part, pw, ph);
        // A tolerance is needed because subtracting and dividing such fractions in float rounds
        // differently from the loader's own steps.
        EXPECT_NEAR(px, c.x, 1e-5f);
        EXPECT_NEAR(py, c.y, 1e-5f);
        EXPECT_NEAR(pw, c.w, 1e-5f);
        EXPECT_NEAR(ph, c.h, 1e-5f);
    }
    std::string file, folder;
    // The disabled state is asked for on purpose: the thumb's one texture has to serve that state
    // too.
    bar->GetPartTexture(ScrollBar::PartThumb, ButtonBase::Disabled, file, folder);
    EXPECT_EQ(file, "thumb");
}

TEST_F(Layouts, HintsComeFromTheParentsFolderAndDebugModeShowsNames)
{
    // The labels are loaded before the layout, so they are there when its widgets are built.
    ASSERT_TRUE(LANGUAGE().LoadFromDirectories("en", {kLayoutLoaderLayouts + "/lang"}));
    GUI().SetDebugMode(true);
    Layer* root = Load("screen.txt");
    ASSERT_NE(root, nullptr);
    Layer* panel = root->FindChildLayer(u"panel");
    EXPECT_EQ(panel->FindPicture(u"arrow")->GetHintText(), u"Points the way");
    EXPECT_EQ(panel->FindText(u"title")->GetSourceText(), u"title");
    // Without a label the hint is the label itself: shown in debug mode only.
    EXPECT_EQ(panel->FindGraphicButton(u"one")->GetHintText(), u"one_up");
    GUI().SetDebugMode(false);
    // The layout is built anew so that the check reads widgets made with debug mode off. The
    // earlier panel pointer belongs to the removed root and must not be used from here on.
    GUI().RemoveLayer(root);
    root = Load("screen.txt");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->FindChildLayer(u"panel")->FindGraphicButton(u"one")->GetHintText(), u"");
}

TEST_F(Layouts, DamagedFilesGiveNoLayer)
{
    for (const char* file : {"missing.txt", "nosize.txt", "nobom.txt"})
    {
        SCOPED_TRACE(file);
        EXPECT_EQ(Load(file), nullptr);
        EXPECT_EQ(GUI().GetLayers().GetCount(), 0u); // nothing created before the root
    }
    // A header only, or a last row cut in the middle of a character: what is there loads.
    Layer* empty = Load("empty.txt");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetPictures().GetCount(), 0u);
    Layer* odd = Load("odd.txt");
    ASSERT_NE(odd, nullptr);
    EXPECT_NE(odd->FindPicture(u"a"), nullptr);
}

TEST_F(Layouts, ALayoutOfTooManyWidgetsIsRefusedAndLeavesNothingBehind)
{
    // 5 grids of 64 x 64 cells: more widgets than a layout may make.
    EXPECT_EQ(Load("toomany.txt"), nullptr);
    // The grids ask for 5 x 64 x 64 = 20480 cells. The root is out of the layer list as soon as
    // the load returns null, but the queue is checked only after the update that clears it.
    EXPECT_EQ(GUI().GetLayers().GetCount(), 0u);
    GUI().Update(); // the half-built root goes with everything in it
    EXPECT_EQ(GUI().GetQueuedWidgetCount(), 0u);
}

TEST_F(Layouts, CellsThatDoNotParseReadAsZero)
{
    Layer* root = Load("badcells.txt");
    ASSERT_NE(root, nullptr);
    Picture* a = root->FindPicture(u"a");
    ASSERT_NE(a, nullptr);
    float x, y, w, h;
    a->GetPosition(x, y);
    a->GetSize(w, h);
    // A bad cell costs only its own value: x and h read as 0 while y and w of the same row keep
    // theirs.
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 0.5f);
    EXPECT_FLOAT_EQ(w, 0.25f);
    EXPECT_FLOAT_EQ(h, 0.0f);
    root->FindText(u"b")->GetPosition(x, y);
    EXPECT_FLOAT_EQ(x, 0.0f); // out of range
    root->FindPicture(u"c")->GetPosition(x, y);
    EXPECT_FLOAT_EQ(x, 0.5f); // trailing text ignored
}

TEST(LayoutCells, TexturePathsAndNumbers)
{
    // The folder loses its last part when that is "low", "medium" or "high", and nothing left
    // means "menu": "low\x.dds" gives "x" in "menu". The part must match whole, so "highway"
    // stays. Only the last extension goes, which turns "a.b.png" into "a.b".
    const struct
    {
        std::u16string cell;
        const char* file;
        const char* folder;
    } paths[] = {
        {u"menu\\high\\ok_up.tga", "ok_up", "menu"},
        {u"menu\\low\\arrow.dds", "arrow", "menu"},
        {u"cast\\menu\\medium\\a.b.png", "a.b", "cast/menu"},
        {u"cast\\highway\\x.png", "x", "cast/highway"},
        {u"", "", "menu"},
        {u"low\\x.dds", "x", "menu"},
        {u"menu\\", "", "menu"},
        {u"plain.tga", "plain", "menu"},
    };
    for (const auto& p : paths)
    {
        std::string file, folder;
        LayoutLoader::SplitTexturePath(p.cell, file, folder);
        EXPECT_EQ(file, p.file);
        EXPECT_EQ(folder, p.folder);
    }
    // Leading blanks and a sign are accepted, and reading stops at the first character that is no
    // digit.
    EXPECT_EQ(LayoutLoader::ParseShort(u" -12"), -12);
    EXPECT_EQ(LayoutLoader::ParseShort(u"+7px"), 7);
    // Too large a number stops at the end of the 16-bit range instead of wrapping; 40000 would
    // otherwise become -25536. The next value does not even fit 64 bits and still has to end at
    // the lower limit.
    EXPECT_EQ(LayoutLoader::ParseShort(u"40000"), 32767);
    EXPECT_EQ(LayoutLoader::ParseShort(u"-99999999999999999999"), -32768);
    EXPECT_EQ(LayoutLoader::ParseShort(u"x1"), 0);
    EXPECT_EQ(LayoutLoader::ParseUShort(u"65535"), 65535);
    // A wrapped -1 would be 65535, a huge size; it has to read as 0.
    EXPECT_EQ(LayoutLoader::ParseUShort(u"-1"), 0);
    EXPECT_FLOAT_EQ(LayoutLoader::ParseFloat(u"0.125"), 0.125f);
    // The standard C conversions accept the words "nan" and "inf". Here they count as text that
    // does not parse, which keeps non-finite numbers out of positions and sizes.
    EXPECT_FLOAT_EQ(LayoutLoader::ParseFloat(u"nan"), 0.0f);
    EXPECT_FLOAT_EQ(LayoutLoader::ParseFloat(u"inf"), 0.0f);
    EXPECT_FLOAT_EQ(LayoutLoader::ParseFloat(u"\u0661"), 0.0f); // not a basic digit
}
