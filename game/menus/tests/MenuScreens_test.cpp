/*
 * Checks how the map selection screen keeps its description text and scroll bar in step, and how a
 * file name loses its extension. The fixture builds a layer with the two widgets the screen looks
 * up and binds the screen to it; the tests feed in numbered lines and read back the thumb and the
 * text. Choosing a map sets the text and the scroll range at once, but the first visible line
 * follows only when DescriptionScrollChanged runs.
 */
#include "game/gui/Layer.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/tests/WidgetTestSupport.h"
#include "game/menus/GUIMapSelectionImpl.h"
#include "game/menus/tests/MenuTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using menutest::Lines;
using menutest::RangeMax;

// A multi-line text of five visible lines, as the screens' layouts make them.
Text* MultiLineText(Layer* layer, const std::u16string& name)
{
    Text* text = layer->CreateText(name);
    text->SetPixelPosition(100, 60);
    // 75 pixels of height over the font's 15 give the five visible lines.
    text->SetPixelSize(200, 75);
    text->SetFont(15, 15, "Arial", ".");
    text->SetTextFormatting(Text::FormatWrap);
    return text;
}

class MapDescription : public guitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        root = RootLayer(u"mapselection");
        root->CreateScrollBar(u"descriptionscroll");
        text = MultiLineText(root, u"mapdescription");
        ASSERT_TRUE(screen.FindDescriptionWidgets(root));
    }
    GUIMapSelectionImpl screen;
    Layer* root = nullptr;
    Text* text = nullptr;
};
} // namespace

TEST_F(MapDescription, TheScrollRangeFollowsTheSelectedMapsDescription)
{
    screen.SetMapDescriptions({u"", Lines(1), Lines(10), Lines(3)});
    ScrollBar* scroll = screen.GetDescriptionScroll();
    struct Case
    {
        int32_t map;
        int32_t thumbBefore;
        int32_t rangeMax;
        int32_t thumbAfter;
    };
    // The range ends at the line count minus one, or 0 for an empty text. Thumb 4 is set while map
    // 1's range still ends at 0 and has to survive, so the cut comes with the new range: three
    // lines end at 2, and thumb 6 falls to 2.
    const Case cases[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 4, 9, 4}, {3, 6, 2, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.map);
        scroll->SetThumbPos(c.thumbBefore);
        screen.ShowMapDescription(c.map);
        EXPECT_EQ(text->GetSourceText(), screen.GetMapDescriptions()[c.map]);
        EXPECT_EQ(RangeMax(scroll), c.rangeMax);
        EXPECT_EQ(scroll->GetThumbPos(), c.thumbAfter);
    }
}

TEST_F(MapDescription, OnlyTheScrollBarMovesTheText)
{
    screen.SetMapDescriptions({Lines(10), Lines(3)});
    screen.ShowMapDescription(0);
    screen.GetDescriptionScroll()->SetThumbPos(6);
    screen.DescriptionScrollChanged();
    EXPECT_EQ(text->GetFirstLine(), 6);
    screen.ShowMapDescription(1);
    EXPECT_EQ(screen.GetDescriptionScroll()->GetThumbPos(), 2);
    EXPECT_EQ(text->GetFirstLine(), 6) << "until the scroll bar is moved";
    screen.DescriptionScrollChanged();
    EXPECT_EQ(text->GetFirstLine(), 2);

    // An index outside the list changes nothing.
    screen.ShowMapDescription(2);
    screen.ShowMapDescription(-1);
    EXPECT_EQ(text->GetSourceText(), Lines(3));
}

TEST_F(MapDescription, WithoutItsWidgetsTheScreenRefusesToBind)
{
    // SetUp has already bound the fixture's screen, so a fresh one has to meet the incomplete
    // layer.
    root->RemoveWidget(root->FindText(u"mapdescription"));
    GUIMapSelectionImpl other;
    EXPECT_FALSE(other.FindDescriptionWidgets(root));
    EXPECT_FALSE(other.FindDescriptionWidgets(nullptr));
    other.SetMapDescriptions({Lines(2)});
    other.ShowMapDescription(0);
    EXPECT_EQ(other.GetDescriptionScroll(), nullptr);
}

TEST(StripFileExtension, CutsAtTheLastDot)
{
    const std::pair<std::string, std::string> cases[] = {{"map.old.txt", "map.old"},
                                                         {"meadow.krv", "meadow"},
                                                         {"nodot", "nodot"},
                                                         {".krv", ""},
                                                         {"", ""},
                                                         {"trailing.", "trailing"}};
    // The names are copied out of the const table because StripFileExtension edits its argument in
    // place.
    for (auto [name, stripped] : cases)
    {
        StripFileExtension(name);
        EXPECT_EQ(name, stripped);
    }
}
