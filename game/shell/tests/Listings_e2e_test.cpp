// The listings and the lexicon in the running sample zoo, replayed through the program's test
// input: the top bar's animal list opens the listings with the zoo's zebras and their
// satisfaction bars (the zoo runs on), the name button (the current sort) lists them the other
// way round, a line press selects its zebra, the resource list shows the food stocks, and the
// build menu's info button opens the lexicon (the zoo pauses) on the zebra's description and
// preview. The screens are compared with their golden pictures.
#include "game/shell/tests/GameRunSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace e2e;

namespace
{
constexpr const char* kAnimalList = "360 51";   // top bar: the animal list
constexpr const char* kResourceList = "472 51"; // top bar: the resource list
constexpr const char* kSortByName = "320 92";   // listings: the name column's sort button
constexpr const char* kFirstLine = "320 124";   // listings: line 0
constexpr const char* kInfo = "660 720";        // build menu: the lexicon
constexpr const char* kFirstEntry = "120 151";  // lexicon: the first entry
} // namespace

TEST_F(GameRun, ListingsListTheZoosAnimalsAndTheLexiconDescribesThem)
{
    environment = {
        {"TAMBER_TEST_INPUT",
         IntoTheSampleZoo() + Click(250, kAnimalList) +
             "270 state animal/zebra; 275 shot listings; " + Click(280, kSortByName) +
             "305 shot listings_sorted; " + Click(310, kFirstLine) + "330 state animal/zebra; " +
             Click(340, kResourceList) + "360 shot listings_resources; " + Click(370, kInfo) +
             Click(390, kFirstEntry) + "420 state animal/zebra; 425 shot lexicon; 440 close"}};
    const std::string text = RunToTheEnd();

    // The listings leave the zoo running; the line press selects a zebra; the lexicon pauses.
    const std::vector<TestState> states = TestStates(text);
    ASSERT_EQ(states.size(), 3u) << text;
    EXPECT_EQ(states[0].paused, 0);
    EXPECT_NE(states[1].focused, states[0].focused) << text;
    EXPECT_NE(states[1].focused.find("zebra"), std::string::npos) << text;
    EXPECT_EQ(states[1].paused, 0);
    EXPECT_EQ(states[2].paused, 1);
    ExpectShotsLikeGoldens({"listings", "listings_sorted", "listings_resources", "lexicon"}, text);
}
