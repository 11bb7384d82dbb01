// The help screen on its real layout in a started game: Init's refusal of a layout without the
// 22 lines, the lines of an animal and of a plant from their variables, the template help only
// for animals and plants, an unknown object, and the need-code classes.
#include "game/menus/GUIHelpImpl.h"

#include "game/panels/tests/PanelTestSupport.h"

#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/LayoutSource.h"
#include "game/gui/Picture.h"
#include "game/gui/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using paneltest::PanelUtf8;
using paneltest::Texts;

class HelpTest : public paneltest::PanelTest
{
protected:
    static GUIHelpImpl& Help() { return GUIHELP(); }
    static bool Open() { return Help().GetLayer() && Help().GetLayer()->IsVisible(); }
    // Every line as "label|value".
    static std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        for (size_t n = 0; n < GUIHelpImpl::kLines; ++n)
            lines.push_back(PanelUtf8(Help().GetLabel(n)->GetSourceText()) + "|" +
                            PanelUtf8(Help().GetValue(n)->GetSourceText()));
        return lines;
    }
};

TEST_F(HelpTest, InitNeedsEveryWidgetAndTheTwentyTwoLines)
{
    Start();
    ASSERT_TRUE(Help().IsInitialised());
    // A layout made in code with the given number of label and value columns.
    struct Case
    {
        size_t labels, values;
        bool caption;
        bool initialised;
    } cases[] = {{22, 22, true, true}, {21, 22, true, false}, {22, 21, true, false},
                 {22, 22, false, false}};
    for (const Case& c : cases)
    {
        gui::SetLayoutLoader(
            [&c](const std::string&, const std::string&) -> Layer*
            {
                Layer* layer = GUI().GetLayers().CreateWidget(u"help", nullptr);
                layer->SetVisible(false); // as the layout loader leaves it
                for (const char16_t* name :
                     {u"helpback", u"helpbackanimal", u"negscale", u"negstars", u"posscale",
                      u"posstars", u"scaleback", u"starsback"})
                    layer->CreatePicture(name);
                layer->CreateGraphicButton(u"exithelp");
                layer->CreateScrollBar(u"helpscroll");
                if (c.caption)
                    layer->CreateText(u"captionhelptext");
                for (size_t n = 0; n < 22; ++n)
                {
                    const std::u16string column = u"_0_" + GUIScreen::Decimal(n);
                    if (n < c.labels)
                        layer->CreateText(u"arguement" + column);
                    if (n < c.values)
                        layer->CreateText(u"valuea" + column);
                    layer->CreateText(u"valueb" + column);
                }
                return layer;
            });
        SCOPED_TRACE(std::to_string(c.labels) + " " + std::to_string(c.values));
        EXPECT_EQ(Help().Init(), c.initialised);
        EXPECT_EQ(Help().IsInitialised(), c.initialised);
        // Refused: showing does nothing and reaches no widget.
        Help().ShowObjectHelp(0);
        EXPECT_EQ(Open(), c.initialised);
        Help().Hide();
        EXPECT_FALSE(Open());
    }
}

TEST_F(HelpTest, AnAnimalShowsItsNeedsHabitatAndSocialLines)
{
    Define("animal", "okapi",
           "animal=1\nusewater=4\nuseforage=2.5\nneedfruit=1\nusevegetable=0.75\n"
           "usegrain=3\nuseflesh=1\nneedrun=1\nneedjump=1.5\nneedclimb=2\nneedswim=0.5\n"
           "needplay=1\nneeddive=1\nmingroundhardness=2\nmaxgroundhardness=5\n"
           "mintemperature=-5.5\nmaxtemperature=30\nswimdepth=40\nagedead=20\nageability=1\n"
           "minherdsize=1\nneedcleanother=1\nminbirth=2\nmaxbirth=4\ndurationgestation=1\n");
    Start();
    Help().ShowTemplateHelp("okapi", "animal");
    ASSERT_TRUE(Open());
    EXPECT_TRUE(Help().GetAnimalBack()->IsVisible());
    EXPECT_FALSE(Help().GetBack()->IsVisible());
    const std::vector<std::string> expected = {
        "{Food}|",
        "{Water}|4 {Liter}/{Day}",
        // The first three foods by code; fruit has the need but no use: no value.
        "{need:Forage}|2.5 {kg}/{Day}",
        "{need:Fruit}|",
        "{need:Vegetable}|0.75 {kg}/{Day}",
        "{Movement}|",
        // The first four movement needs by code; diving is not listed, play is the fifth.
        "{need:Run}|1 {Hour}/{Day}",
        "{need:Jump}|1.5 {Hours}/{Day}",
        "{need:Climb}|2 {Hours}/{Day}",
        "{need:Swim}|0.5 {Hours}/{Day}",
        "{Environment}|",
        // Diving makes it a shore animal.
        "{Seaside}|",
        "{Groundhardness}|2 {help:To} 5",
        "{Temperature}|-5.5{Celsius} {help:To} 30{Celsius}",
        "{Swimdepth}|40 {Centimeter}",
        "{Social}|",
        "{MaxAge}|20 {Years}",
        "{Ageability}|1 {Years}",
        "{MinHerdsize}|1 {Animal}",
        "{need:Cleanother}|1 {Hour}/{Day}",
        "{MinMaxBirth}|2 {help:To} 4",
        "{DurationGestation}|1 {Month}",
    };
    EXPECT_EQ(Lines(), Texts(expected));
}

TEST_F(HelpTest, APlantShowsOnlyItsHabitatAndOtherThingsOpenNothing)
{
    Define("plant", "palm", "plant=1\nminhillyness=0.1\nswimdepth=2\nuseforage=3\nagedead=9\n");
    Define("animal", "seal", "animal=1\nwaternavigator=1\nneeddive=1\nminhillyness=1\n"
                             "minbirth=2\nmaxbirth=2\nminherdsize=3\ndurationgestation=11\n");
    Define("animal", "mole", "animal=1\nminhillyness=0\n");
    Define("decoration", "bench", "price=5\n");
    Start();

    Help().ShowTemplateHelp("palm", "plant");
    ASSERT_TRUE(Open());
    EXPECT_TRUE(Help().GetBack()->IsVisible());
    EXPECT_FALSE(Help().GetAnimalBack()->IsVisible());
    std::vector<std::string> expected(GUIHelpImpl::kLines, "|");
    expected[10] = "{Environment}|";
    expected[11] = "{Highland}|";
    expected[14] = "{Swimdepth}|2 {Centimeter}";
    EXPECT_EQ(Lines(), Texts(expected));

    // The sea wins over the shore and the hills; equal birth counts show one number.
    Help().ShowTemplateHelp("seal", "animal");
    EXPECT_EQ(Lines()[11], Texts("{Sea}|"));
    EXPECT_EQ(Lines()[18], Texts("{MinHerdsize}|3 {Animals}"));
    EXPECT_EQ(Lines()[20], Texts("{MinMaxBirth}|2"));
    EXPECT_EQ(Lines()[21], Texts("{DurationGestation}|11 {Months}"));
    EXPECT_EQ(Lines()[1], "|"); // no water use
    Help().ShowTemplateHelp("mole", "animal");
    EXPECT_EQ(Lines()[11], Texts("{Lowland}|"));

    // Neither animal nor plant: nothing opens, but the template is held.
    Help().Hide();
    Help().ShowTemplateHelp("bench", "decoration");
    EXPECT_FALSE(Open());
    ASSERT_NE(Help().GetShownObject(), nullptr);
    EXPECT_EQ(Help().GetShownObject()->GetName(), "bench");
}

TEST_F(HelpTest, APlacedObjectIsHeldAndAnUnknownIdShowsEmptyLines)
{
    Start();
    const auto zebra = Place(40, "zebra", "animal");
    zebra->AddBoolVariable("animal", true);
    zebra->AddLongVariable("agedead", 25);
    Help().ShowObjectHelp(40);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(Help().IsShowing());
    EXPECT_EQ(Lines()[16], Texts("{MaxAge}|25 {Years}"));
    // The help keeps the object alive while it shows it.
    GAMEOBJECTMANAGER().DestroyAllObjects();
    EXPECT_EQ(Help().GetShownObject().get(), zebra.get());

    Help().ShowObjectHelp(999);
    EXPECT_TRUE(Open());
    EXPECT_FALSE(Help().IsShowing());
    EXPECT_EQ(Lines(), std::vector<std::string>(GUIHelpImpl::kLines, "|"));
    Help().Hide();
    EXPECT_FALSE(Open());
}

TEST(NeedClasses, CoverTheirCodeRangesOnly)
{
    for (int32_t code = -2; code <= 60; ++code)
    {
        EXPECT_EQ(IsMovementNeed(code), code >= 1 && code <= 8) << code;
        EXPECT_EQ(IsBodyCareNeed(code), code >= 11 && code <= 15) << code;
        EXPECT_EQ(IsFoodNeed(code), code >= 16 && code <= 32) << code;
    }
}
} // namespace
