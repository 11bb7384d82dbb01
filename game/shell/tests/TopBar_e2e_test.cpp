// The top bar in the running sample zoo, replayed through the program's test input: the
// faster button speeds the zoo up, the money button opens the statistics screen (the zoo
// pauses) and its exit button closes it (the zoo runs on), the park-value button opens the
// park-ranking graph. The screens are compared with their golden pictures.
#include "game/shell/tests/GameRunSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using namespace e2e;

namespace
{
constexpr const char* kFaster = "786 18";     // top bar: the faster button
constexpr const char* kMoney = "466 18";      // top bar: the money button
constexpr const char* kParkValue = "506 51";  // top bar: the park-value button
constexpr const char* kStatisticsExit = "892 84";

std::vector<int> PausedStates(const std::string& log)
{
    std::vector<int> paused;
    const std::regex line("test state: focused \\S+ money -?[0-9]+ paused ([01])");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
         ++it)
        paused.push_back(std::stoi((*it)[1].str()));
    return paused;
}
} // namespace

TEST_F(GameRun, TopBarOpensTheStatisticsAndFollowsTheSpeed)
{
    environment = {{"TAMBER_TEST_INPUT",
                    Click(50, point::kCampaign) + Click(90, point::kLevelNext) +
                        Click(210, point::kBriefingPlay) + Click(250, kFaster) +
                        "270 state animal/zebra; 275 shot topbar; " + Click(280, kMoney) +
                        "300 state animal/zebra; 305 shot statistics; " +
                        Click(310, kStatisticsExit) + "330 state animal/zebra; " +
                        Click(340, kParkValue) + "360 state animal/zebra; "
                        "365 shot statistics_graph; 380 close"}};
    const std::string log = (folder / "run.txt").string();
    const pid_t pid = Start(log);
    EXPECT_EQ(Finish(pid, 4 * kPatience), 0) << ReadAll(log);
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("Application has no object leaks."), std::string::npos) << text;
    ExpectNoBoxesOrErrors(text);

    // Running, paused under the statistics, running again, paused under the graph.
    EXPECT_EQ(PausedStates(text), (std::vector<int>{0, 1, 0, 1})) << text;
    for (const char* name : {"topbar", "statistics", "statistics_graph"})
    {
        const e2e::Picture shot = Shot(name);
        ASSERT_FALSE(shot.pixels.empty()) << name << "\n" << text;
        ExpectLike(shot, Golden(name), name);
    }
}
