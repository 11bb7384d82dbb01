// The top bar in the running sample zoo, replayed through the program's test input.
// - The faster button speeds the zoo up, the money button opens the statistics screen (the zoo
//   pauses) and its exit button closes it (the zoo runs on), the park-value button opens the
//   park-ranking graph.
// - News messages posted through the message queue: the newest shows in the news line, the news
//   menu lists the older ones, a row click moves the camera to its object and selects it, a
//   row's delete button, the news line's delete button and "delete all" empty the queue; then
//   the build menu's objectives button opens the objectives overview (the zoo pauses).
// The screens are compared with their golden pictures.
#include "game/shell/tests/GameRunSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using namespace e2e;

namespace
{
constexpr const char* kNewsOpen = "20 18";    // top bar: the news menu's button
constexpr const char* kDeleteNews = "424 18"; // top bar: the news line's delete button
constexpr const char* kMoney = "466 18";      // top bar: the money button
constexpr const char* kFaster = "786 18";     // top bar: the faster button
constexpr const char* kParkValue = "506 51";  // top bar: the park-value button
constexpr const char* kStatisticsExit = "892 84";
constexpr const char* kFirstRow = "200 52";        // news menu: row 1
constexpr const char* kSecondRowDelete = "412 73"; // news menu: row 2's delete button
constexpr const char* kDeleteAll = "80 349";       // news menu: delete all
constexpr const char* kObjectives = "748 720";     // build menu: the objectives overview

std::vector<int> PausedStates(const std::string& log)
{
    std::vector<int> paused;
    for (const TestState& state : TestStates(log))
        paused.push_back(state.paused);
    return paused;
}

// The "test news:" lines: the queue's labels, newest first, one string per line.
std::vector<std::string> NewsLists(const std::string& log)
{
    std::vector<std::string> lists;
    const std::regex line("test news: [0-9]+([^\\n]*)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
         ++it)
        lists.push_back((*it)[1].str());
    return lists;
}
} // namespace

TEST_F(GameRun, TopBarOpensTheStatisticsAndFollowsTheSpeed)
{
    environment = {
        {"TAMBER_TEST_INPUT",
         IntoTheSampleZoo() + Click(250, kFaster) + "270 state animal/zebra; 275 shot topbar; " +
             Click(280, kMoney) + "300 state animal/zebra; 305 shot statistics; " +
             Click(310, kStatisticsExit) + "330 state animal/zebra; " + Click(340, kParkValue) +
             "360 state animal/zebra; "
             "365 shot statistics_graph; 380 close"}};
    const std::string text = RunToTheEnd();

    // Running, paused under the statistics, running again, paused under the graph.
    EXPECT_EQ(PausedStates(text), (std::vector<int>{0, 1, 0, 1})) << text;
    ExpectShotsLikeGoldens({"topbar", "statistics", "statistics_graph"}, text);
}

TEST_F(GameRun, NewsReachTheTopBarAndTheNewsMenuAndTheObjectivesButtonOpensTheOverview)
{
    // Three messages, oldest first: the snack stand's, a zebra's, the toilet's (the news line).
    environment = {{"TAMBER_TEST_INPUT",
                    IntoTheSampleZoo() +
                        "250 news decayed service/snackstand; 251 news pregnant animal/zebra; "
                        "252 news decayed service/toilet; 255 news list; " +
                        Click(260, kNewsOpen) + "290 shot newsmenu; " + Click(300, kFirstRow) +
                        "320 state animal/zebra; " + Click(330, kSecondRowDelete) +
                        "345 news list; " + Click(350, kDeleteNews) + "365 news list; " +
                        Click(370, kDeleteAll) + "385 news list; " + Click(390, kObjectives) +
                        "420 state animal/zebra; 425 shot objectives; 440 close"}};
    const std::string text = RunToTheEnd();

    // The row click selected the zebra of row 1; the zoo ran on until the overview opened.
    const std::vector<TestState> states = TestStates(text);
    ASSERT_EQ(states.size(), 2u) << text;
    EXPECT_EQ(states[0].focused, "animal/zebra") << text;
    EXPECT_EQ(states[0].paused, 0);
    EXPECT_EQ(states[1].paused, 1);
    // Row 2's delete takes the snack stand's message, the news line's the toilet's, then all go.
    EXPECT_EQ(NewsLists(text), (std::vector<std::string>{" decayed pregnant decayed",
                                                         " decayed pregnant", " pregnant", ""}))
        << text;
    ExpectShotsLikeGoldens({"newsmenu", "objectives"}, text);
}
