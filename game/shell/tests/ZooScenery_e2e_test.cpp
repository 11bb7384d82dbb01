// The running sample zoo's plants and icons as a player sees them: the lindens swaying over the
// grass with their leaves and fronds, the roses and tulips along the way, and an icon over an
// unhappy zebra by the pond. A picture against golden/zoo_scenery.png.
#include "game/shell/tests/GameRunSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace e2e;

TEST_F(GameRun, SampleZooShowsItsTreesAndAnIconOverAnUnhappyZebra)
{
    environment = {{"TAMBER_TEST_INPUT", IntoTheSampleZoo() +
                                             "240 icon 2 animal/zebra; "
                                             "300 shot zoo_scenery; 310 close"}};
    const std::string log = (folder / "run.txt").string();
    const pid_t pid = Start(log);
    EXPECT_EQ(Finish(pid, 4 * kPatience), 0) << ReadAll(log);
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("Application has no object leaks."), std::string::npos) << text;
    EXPECT_EQ(text.find("test input:"), std::string::npos) << "every step was understood\n"
                                                           << text;
    ExpectNoBoxesOrErrors(text);

    const e2e::Picture shot = Shot("zoo_scenery");
    ASSERT_FALSE(shot.pixels.empty()) << text;
    ExpectLike(shot, Golden("zoo_scenery"), "zoo_scenery");
}

// Far trees turn into billboards. The shipped lindens' far distance (about 33,000 units) lies
// beyond the whole zoo, so the copy's tree item brings it down to 3,500 units, the game's own
// "fardistance" of an item: from the zoo's start view the linden at the far fence (about 4,700
// units away) is drawn as its billboard, the one by the way (about 2,800 units) stays a tree.
// A picture against golden/zoo_far_trees.png.
TEST_F(GameRun, FarTreesTurnIntoBillboards)
{
    {
        std::ofstream item(folder / "init" / "plant" / "linden.ini", std::ios::app);
        item << "fardistance=3500\r\n";
    }
    environment = {
        {"TAMBER_TEST_INPUT", IntoTheSampleZoo() + "300 shot zoo_far_trees; 310 close"}};
    const std::string log = (folder / "run.txt").string();
    const pid_t pid = Start(log);
    EXPECT_EQ(Finish(pid, 4 * kPatience), 0) << ReadAll(log);
    const std::string text = ReadAll(log);
    EXPECT_EQ(text.find("test input:"), std::string::npos) << "every step was understood\n"
                                                           << text;
    ExpectNoBoxesOrErrors(text);

    const e2e::Picture shot = Shot("zoo_far_trees");
    ASSERT_FALSE(shot.pixels.empty()) << text;
    ExpectLike(shot, Golden("zoo_far_trees"), "zoo_far_trees");
}
