// The play controls in the running sample zoo, replayed through the program's test input: the
// player pauses, clicks a zebra (arrow and marker), sells it with Delete, takes the sale back and
// does it again with Ctrl+Z and Ctrl+Y, marks a ground cell with a click, deselects with the
// right button, resumes with space and keeps a picture with F12. The "test state" lines the
// program prints after each step give the selection, the money, the pause and the zebras.
#include "game/shell/tests/GameRunSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

using namespace e2e;

TEST_F(GameRun, PlayerSelectsSellsUndoesPausesAndKeepsAPicture)
{
    // Campaign -> Start -> Play: the sample zoo; then the play itself.
    environment = {{"TAMBER_TEST_INPUT",
                    IntoTheSampleZoo() +
                        "250 key space; 270 state animal/zebra; "
                        "280 clickon animal/zebra; 300 state animal/zebra; 305 shot selected; "
                        "310 key delete; 330 state animal/zebra; "
                        "340 key ctrl+z; 360 state animal/zebra; "
                        "370 key ctrl+y; 390 state animal/zebra; "
                        "400 click 600 600; 420 state animal/zebra; 425 shot cell; "
                        "430 rclick 600 600; 450 state animal/zebra; 455 shot deselected; "
                        "460 key space; 480 state animal/zebra; "
                        "490 key f12; 520 close"}};
    const std::string text = RunToTheEnd();
    EXPECT_NE(text.find("test input: aimed at animal/zebra"), std::string::npos) << text;

    const std::vector<PlayState> s = PlayStates(text);
    ASSERT_EQ(s.size(), 8u) << text;
    // Space paused the zoo: nothing earns or spends while the player works.
    EXPECT_EQ(s[0].focused, "-");
    EXPECT_EQ(s[0].paused, 1);
    EXPECT_EQ(s[0].zebras, 6);
    // The click on the zebra selected it.
    EXPECT_EQ(s[1].focused, "animal/zebra");
    EXPECT_EQ(s[1].money, s[0].money);
    // Delete sold it: one zebra fewer, its refund in the account, nothing selected.
    EXPECT_EQ(s[2].focused, "-");
    EXPECT_EQ(s[2].zebras, 5);
    EXPECT_GT(s[2].money, s[1].money);
    // Ctrl+Z brought it back and took the refund back; Ctrl+Y sold it again.
    EXPECT_EQ(s[3].zebras, 6);
    EXPECT_EQ(s[3].money, s[1].money);
    EXPECT_EQ(s[4].zebras, 5);
    EXPECT_EQ(s[4].money, s[2].money);
    // The ground click and the right button select no object; still paused throughout.
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(s[i].paused, 1) << i;
    EXPECT_EQ(s[5].focused, "-");
    EXPECT_EQ(s[6].focused, "-");
    EXPECT_EQ(s[6].money, s[4].money);
    // Space again: the zoo runs on.
    EXPECT_EQ(s[7].paused, 0);

    // F12 kept a picture of the whole window in "screenshots".
    std::vector<fs::path> pictures;
    if (fs::exists(folder / "screenshots"))
        for (const auto& entry : fs::directory_iterator(folder / "screenshots"))
            if (entry.path().filename() != ".keep") // the folder's placeholder in data/
                pictures.push_back(entry.path());
    ASSERT_EQ(pictures.size(), 1u) << text;
    EXPECT_EQ(pictures[0].extension(), ".png");
    const e2e::Picture picture = ReadPicture(pictures[0]);
    EXPECT_EQ(picture.width, 1024u);
    EXPECT_EQ(picture.height, 768u);

    // The selected zebra under its arrow with the marker at its feet; the marked ground cell;
    // after the right click neither.
    ExpectShotsLikeGoldens({"selected", "cell", "deselected"}, text);
}

// The object-information panel's two sub-panels in the running sample zoo: choosing the zebra
// in the build menu shows the build-object panel (sex, help and rotation buttons) beside the
// entry's picture; a click on a zebra shows the selection panel with the animal's tabs, its sex
// and its name field over the shortcoming list.
TEST_F(GameRun, PlayerSeesTheBuildAndSelectionPanelsInTheSampleZoo)
{
    environment = {{"TAMBER_TEST_INPUT",
                    IntoTheSampleZoo() + "250 key space; " +
                        Click(260, point::kAnimals) + Click(280, point::kFirstItem) +
                        "300 shot buildpanel; 310 rclick 600 600; "
                        "330 clickon animal/zebra; 350 shot selectpanel; "
                        "360 key escape; " + Click(380, point::kIngameQuit)}};
    const std::string text = RunToTheEnd(kQuitQuestion);
    ExpectShotsLikeGoldens({"buildpanel", "selectpanel"}, text);
}
