// The running sample zoo's plants and icons as a player sees them: the lindens swaying over the
// grass with their leaves and fronds, the roses and tulips along the way, and an icon over an
// unhappy zebra by the pond. A picture against golden/zoo_scenery.png.
#include "game/shell/tests/GameRunSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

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

namespace
{
struct RaysState
{
    int volumes = 0;
    float depth = 0.0f;
};

std::vector<RaysState> RaysStates(const std::string& log)
{
    std::vector<RaysState> states;
    const std::regex line("test rays: volumes ([0-9]+) depth (-?[0-9.]+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
         ++it)
        states.push_back({std::stoi((*it)[1].str()), std::stof((*it)[2].str())});
    return states;
}
} // namespace

// Light rays shine in the enclosure's pond once the camera dives into it. The shipped rays are
// faint (an alpha factor of 0.1) and few (at most 10, one spawn attempt a frame, and the pond
// is 9 of the map's 1,089 cells), so the copy's settings show them plainly: alpha factor 1 and
// at most 100 rays, ten attempts a frame (the item's lines are rewritten: the first line of a key
// counts). Above the water no ray is spawned; under it they are.
// The rays draw from their own generator, so that their picture is the same in every run: a
// picture against golden/zoo_light_rays.png.
TEST_F(GameRun, LightRaysAreSpawnedOnceTheCameraIsUnderThePond)
{
    {
        const fs::path file = folder / "init" / "deepseavolumes.ini";
        std::string text = ReadAll(file);
        text = std::regex_replace(text, std::regex("alphafactor=[^\r\n]*"), "alphafactor=1");
        text = std::regex_replace(text, std::regex("maxnumvolumes=[^\r\n]*"), "maxnumvolumes=100");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    environment = {{"TAMBER_TEST_INPUT", IntoTheSampleZoo() +
                                             "250 rays; "
                                             "255 eye 4700 3000 -110 10; "
                                             "260 rays; 440 rays; "
                                             "445 shot zoo_light_rays; 455 close"}};
    const std::string text = RunToTheEnd({}, 5.0);
    EXPECT_EQ(text.find("test input:"), std::string::npos) << "every step was understood\n"
                                                           << text;

    const std::vector<RaysState> s = RaysStates(text);
    ASSERT_EQ(s.size(), 3u) << text;
    // Above the pond: no depth, no rays.
    EXPECT_EQ(s[0].depth, 0.0f);
    EXPECT_EQ(s[0].volumes, 0);
    // Under it, looking up a little at the water surface: the camera's depth, and rays alive
    // once some frames have passed there.
    EXPECT_NEAR(s[1].depth, 50.0f, 1.0f);
    EXPECT_NEAR(s[2].depth, 50.0f, 1.0f);
    EXPECT_GT(s[2].volumes, 0);

    const e2e::Picture shot = Shot("zoo_light_rays");
    ASSERT_FALSE(shot.pixels.empty()) << text;
    // The zebras seen through the surface walk as the simulation's timing lets them (about 2% of
    // the pixels from run to run); the rays and the pond are compared as usual.
    ExpectLike(shot, Golden("zoo_light_rays"), "zoo_light_rays", 0.04);
}
