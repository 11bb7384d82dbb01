// The weather over the running sample zoo, set through the program's test input: rain falls in
// front of the camera over the enclosure's pond (a picture against golden/weather_rain.png),
// then frost turns it into snow that settles on the ground, and a thaw stops the snowfall (the
// melting over a whole round of the ground is SampleZooScenario's, in game/ai/tests).
// The "test weather" lines the program prints give what falls, the particles the camera shows
// and the ground cells under snow.
#include "game/shell/tests/GameRunSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using namespace e2e;

namespace
{
struct WeatherState
{
    float temperature = 0.0f;
    std::string falling;
    int particles = 0, inView = 0, snowCells = 0;
};

std::vector<WeatherState> WeatherStates(const std::string& log)
{
    std::vector<WeatherState> states;
    const std::regex line("test weather: temperature (-?[0-9.]+) falling (\\S+) particles "
                          "([0-9]+) inview ([0-9]+) snowcells ([0-9]+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
         ++it)
        states.push_back({std::stof((*it)[1].str()), (*it)[2].str(), std::stoi((*it)[3].str()),
                          std::stoi((*it)[4].str()), std::stoi((*it)[5].str())});
    return states;
}
} // namespace

TEST_F(GameRun, RainFallsOverThePondThenSnowSettlesInTheFrost)
{
    // Campaign -> Start -> Play: the sample zoo; then the weather.
    environment = {{"TAMBER_TEST_INPUT",
                    Click(50, point::kCampaign) + Click(90, point::kLevelNext) +
                        Click(210, point::kBriefingPlay) +
                        "240 weather state; 250 weather rain; 330 weather state; "
                        "335 shot weather_rain; "
                        "340 weather frost; 460 weather state; "
                        "470 weather thaw; 520 weather state; 530 close"}};
    const std::string log = (folder / "run.txt").string();
    const pid_t pid = Start(log);
    // About 530 frames: a loaded machine draws one a second or slower.
    EXPECT_EQ(Finish(pid, 6 * kPatience), 0) << ReadAll(log);
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("Application has no object leaks."), std::string::npos) << text;
    ExpectNoBoxesOrErrors(text);

    const std::vector<WeatherState> s = WeatherStates(text);
    ASSERT_EQ(s.size(), 4u) << text;
    // The zoo opens dry, without snow.
    EXPECT_EQ(s[0].falling, "none");
    EXPECT_EQ(s[0].snowCells, 0);
    // Rain: drops fall, and the camera shows most of them.
    EXPECT_EQ(s[1].falling, "rain");
    EXPECT_FLOAT_EQ(s[1].temperature, 10.0f);
    EXPECT_GT(s[1].particles, 100);
    EXPECT_GT(s[1].inView, s[1].particles / 2);
    EXPECT_EQ(s[1].snowCells, 0);
    // Frost: snow falls in view and settles on the cells the ground's round has passed.
    EXPECT_EQ(s[2].falling, "snow");
    EXPECT_FLOAT_EQ(s[2].temperature, -10.0f);
    EXPECT_GT(s[2].inView, 0);
    EXPECT_GT(s[2].snowCells, 0);
    // Thaw: nothing falls any more.
    EXPECT_EQ(s[3].falling, "none");
    EXPECT_FLOAT_EQ(s[3].temperature, 10.0f);

    const e2e::Picture shot = Shot("weather_rain");
    ASSERT_FALSE(shot.pixels.empty()) << text;
    // The drops are placed at random and the generator is shared with the drawing, whose share of
    // it follows the frame times: their places differ from run to run (about 2% of the pixels;
    // their number is checked from the states above). The scene under them is compared as usual.
    ExpectLike(shot, Golden("weather_rain"), "weather_rain", 0.04);
}
