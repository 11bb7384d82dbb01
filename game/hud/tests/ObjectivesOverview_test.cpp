// The objectives overview in a started game, built from data/'s "objectives.txt": the current
// stage's enabled and visible objectives with their pictures and states, the list's and the
// description's scroll ranges, the refresh by the objectives system while open, and the pause.
#include "game/panels/GUIObjectivesImpl.h"

#include "game/hud/tests/HudTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/economy/LevelDescription.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/hud/GUIMainImpl.h"

#include <algorithm>
#include <string>

namespace
{
// Cuts each UTF-16 unit down to a char, which is exact for the plain ASCII texts compared here.
std::string ObjectivesNarrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// The reached flag is passed in and not worked out from the two numbers. The enabled and visible
// flags keep their defaults, with which an objective is listed.
Objective Visitors(uint32_t target, uint32_t current, bool reached)
{
    Objective objective;
    objective.objectiv = u"Visitors";
    objective.value = target;
    objective.currentvalue = current;
    objective.reached = reached;
    return objective;
}

class ObjectivesOverviewTest : public hudtest::HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        ASSERT_TRUE(InitMainGUI());
        ASSERT_TRUE(StartIngame());
        ASSERT_TRUE(GUIOBJECTIVES().IsInitialised());
        // Replaces the stages of the started game with a single empty one, so that Objectives()
        // has an element 0 and each test begins with no objectives.
        GAMEOBJECTIVES().GetSettings().assign(1, ObjectiveSetting());
    }
    void TearDown() override
    {
        // Stages and abstract belong to global objects that outlive the test, so they are emptied
        // here for the next one.
        GAMEOBJECTIVES().GetSettings().clear();
        LEVELDESCRIPTION().Abstract().clear();
        HudTest::TearDown();
    }
    // Refers into stage 0, so it must not be used once a test has cleared the settings.
    static std::vector<Objective>& Objectives() { return GAMEOBJECTIVES().GetSettings()[0].objectives; }
    // Line k: "+text|state", "-text|state" (reached or not) or "" for an empty line.
    static std::string Line(size_t k)
    {
        GUIObjectivesImpl& overview = GUIOBJECTIVES();
        const bool reached = overview.GetReachedPictures()[0][k]->IsVisible();
        const bool unreached = overview.GetUnreachedPictures()[0][k]->IsVisible();
        const std::string text = ObjectivesNarrow(overview.GetObjectiveTexts()[0][k]->GetSourceText());
        const std::string state = ObjectivesNarrow(overview.GetStateTexts()[0][k]->GetSourceText());
        // Empty only when both pictures are hidden and both texts are blank; a leftover state
        // alone would show up as "|3".
        if (!reached && !unreached && text.empty() && state.empty())
            return "";
        // Both signs are written if both pictures are visible, so such a line matches no expected
        // text.
        return std::string(reached ? "+" : "") + (unreached ? "-" : "") + text + "|" + state;
    }
};
} // namespace

TEST_F(ObjectivesOverviewTest, ListsTheStagesShownObjectivesAndScrollsThem)
{
    GUIObjectivesImpl& overview = GUIOBJECTIVES();
    const size_t lines = overview.GetObjectiveTexts()[0].size();
    ASSERT_EQ(lines, 8u);
    Objectives() = {Visitors(10, 3, false), Visitors(20, 20, true)};
    Objectives().push_back(Visitors(30, 0, false));
    Objectives().back().objectivevisible = false;
    Objectives().push_back(Visitors(40, 0, false));
    Objectives().back().objectiveenabled = false;
    // A speed other than the usual start value of a pause check: closing the overview at the end
    // has to bring back exactly this 2.
    AISYSTEM().SetGameSpeed(2);
    overview.Open();
    EXPECT_TRUE(overview.IsOpen());
    EXPECT_TRUE(GUIMAIN().IsPaused());
    // The text names the target and the state shows the current value, here 10 and 3.
    EXPECT_EQ(Line(0), "-Welcome 10 visitors to your zoo.|3");
    EXPECT_EQ(Line(1), "+Welcome 20 visitors to your zoo.|20");
    EXPECT_EQ(Line(2), ""); // the hidden and the disabled objective take no line
    int32_t low = 1, high = 1;
    overview.GetListScroll()->GetThumbRange(low, high);
    // Two listed objectives fit on eight lines, so there is nothing to scroll. The variable starts
    // at 1 to show that the call really writes it.
    EXPECT_EQ(high, 0);

    // Eleven shown objectives on eight lines: the list scrolls over three.
    Objectives().clear();
    for (uint32_t i = 1; i <= 11; ++i)
        Objectives().push_back(Visitors(i, 0, false));
    overview.UpdateObjectives();
    overview.GetListScroll()->GetThumbRange(low, high);
    EXPECT_EQ(high, 3);
    overview.GetListScroll()->SetThumbPos(3);
    overview.GetListScroll()->FireEvent(GUIBase::EventMoved);
    EXPECT_EQ(Line(0), "-Welcome 4 visitors to your zoo.|0");
    EXPECT_EQ(Line(7), "-Welcome 11 visitors to your zoo.|0");
    // Fewer again: the position falls back to the new maximum.
    Objectives().resize(9);
    overview.UpdateObjectives();
    // Nine objectives on eight lines leave a maximum of 1, so the old position 3 is pulled back to
    // it.
    EXPECT_EQ(overview.GetListScroll()->GetThumbPos(), 1);

    overview.GetExitButton()->FireEvent(GUIBase::EventLeftClick);
    EXPECT_FALSE(overview.IsOpen());
    EXPECT_EQ(GUIMAIN().GetGameSpeed(), 2);
}

TEST_F(ObjectivesOverviewTest, TheObjectivesSystemRefreshesOnlyAnOpenOverview)
{
    GUIObjectivesImpl& overview = GUIOBJECTIVES();
    Objectives() = {Visitors(10, 3, false)};
    overview.UpdateObjectives();
    EXPECT_EQ(overview.GetObjectiveTexts()[0][0]->GetSourceText(), u""); // closed: not filled
    overview.Open();
    // Changes the data behind the open overview; the lines follow only with the next
    // UpdateObjectives.
    Objectives()[0].currentvalue = 10;
    Objectives()[0].reached = true;
    overview.UpdateObjectives();
    EXPECT_EQ(Line(0), "+Welcome 10 visitors to your zoo.|10");
    EXPECT_TRUE(overview.IsOpen()); // refreshed in place, not reopened

    // A stage number past the stages: an empty list.
    GAMEOBJECTIVES().GetSettings().clear();
    overview.UpdateObjectives();
    // The line filled before has to be blanked, not just left alone. Line reads only the widgets,
    // so it still works without a stage.
    EXPECT_EQ(Line(0), "");
}

TEST_F(ObjectivesOverviewTest, TheDescriptionJoinsAbstractAndStageAndScrolls)
{
    GUIObjectivesImpl& overview = GUIOBJECTIVES();
    LEVELDESCRIPTION().Abstract() = u"Build a zoo.";
    overview.Open();
    // The abstract is followed by two line breaks and then the stage's text, which is empty for
    // the default stage of the fixture.
    EXPECT_EQ(ObjectivesNarrow(overview.GetDescription()->GetSourceText()), "Build a zoo.\n\n");
    const int32_t lines = overview.GetDescription()->GetLineCount();
    int32_t low = 1, high = 0;
    overview.GetTextScroll()->GetThumbRange(low, high);
    // The range ends at the last line, so that it can be scrolled to the top: three lines would
    // give 2. The count is asked from the widget because it depends on how the text wraps.
    EXPECT_EQ(high, std::max(lines - 1, 0));
    overview.GetTextScroll()->SetThumbPos(5);
    overview.UpdateLevelDescription();
    // The requested position 5 is beyond this short text, so the thumb ends at the maximum.
    EXPECT_EQ(overview.GetTextScroll()->GetThumbPos(), std::max(lines - 1, 0));
}

TEST_F(ObjectivesOverviewTest, AFailedInitLeavesTheOverviewClosed)
{
    GUIObjectivesImpl& overview = GUIOBJECTIVES();
    // The overview was already set up when the game started; it is released so that Init reads the
    // layout written below.
    overview.Release();
    WriteLayout("objectives.txt",
                u"Type|Parent|Name|Texture|PixelPosX|PixelPosY|PixelSizeX|PixelSizeY\r\n"
                u"Picture||objectivemenueback||0|0|100|100\r\n"
                u"GraphicButton||exit||0|0|10|10\r\n");
    // The layout has the background and the exit button but none of the texts and scroll bars, so
    // Init refuses it.
    EXPECT_FALSE(overview.Init());
    AISYSTEM().SetGameSpeed(1);
    // Each of these calls has to do without widgets. Open must not pause the game either, as there
    // would be no exit button to resume it; the speed therefore stays 1.
    overview.Open();
    overview.UpdateObjectives();
    overview.UpdateLevelDescription();
    overview.Show();
    overview.Hide();
    EXPECT_FALSE(overview.IsOpen());
    EXPECT_EQ(GUIMAIN().GetGameSpeed(), 1);
}
