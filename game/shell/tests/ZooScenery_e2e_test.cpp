// The running sample zoo's plants and icons as a player sees them: the lindens swaying over the
// grass with their leaves and fronds, the roses and tulips along the way, and an icon over an
// unhappy zebra by the pond. A picture against golden/zoo_scenery.png.
#include "game/shell/tests/GameRunSupport.h"

#include <gtest/gtest.h>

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
