// The pie menu in the running sample zoo, replayed through the program's test input: the player
// pauses, clicks a zebra (the ring of its actions opens with its bars around the zebra) and keeps
// a photo with F12 for the album.
#include "game/shell/tests/GameRunSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace e2e;

TEST_F(GameRun, PlayerOpensTheRingAroundAZebraAndKeepsAPhoto)
{
    environment = {{"TAMBER_TEST_INPUT",
                    IntoTheSampleZoo() +
                        "250 key space; 280 clickon animal/zebra; 300 state animal/zebra; "
                        "305 shot ring; 320 key f12; 350 close"}};
    const std::string text = RunToTheEnd();
    EXPECT_NE(text.find("test state: focused animal/zebra"), std::string::npos) << text;

    // F12 kept the photo the album lists.
    std::vector<fs::path> pictures;
    if (fs::exists(folder / "screenshots"))
        for (const auto& entry : fs::directory_iterator(folder / "screenshots"))
            if (entry.path().extension() == ".png")
                pictures.push_back(entry.path());
    ASSERT_EQ(pictures.size(), 1u) << text;

    // The ring around the zebra.
    ExpectShotsLikeGoldens({"ring"}, text);
}
