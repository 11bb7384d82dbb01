// The pie menu and the photo album in the running sample zoo, replayed through the program's test
// input. One run: the player pauses, clicks a zebra (the ring of its actions opens with its bars
// around the zebra) and keeps a photo with F12 for the album. The next (kept short, as every run
// starts from the main menu): with such a photo in "screenshots", the player opens the album from
// the build menu, takes the pin tool and pins the photo's thumbnail to the board.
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

namespace e2e::point
{
constexpr const char* kAlbum = "704 720";          // build menu: the photo album
constexpr const char* kPinTool = "930 216";        // album: the pin tool
constexpr const char* kFirstThumbnail = "124 169"; // album: the first thumbnail
} // namespace e2e::point

TEST_F(GameRun, PlayerPinsAPhotoFromTheAlbumToTheBoard)
{
    // The photo F12 left in the first run: a screen-sized PNG named as the writer names them.
    fs::copy_file(fs::path(TAMBER_SOURCE_DIR) / "game/shell/tests/golden/ring.png",
                  folder / "screenshots" / "KRV2_261216_010203.png");
    environment = {{"TAMBER_TEST_INPUT",
                    IntoTheSampleZoo() + Click(260, point::kAlbum) + "300 shot album; " +
                        Click(320, point::kPinTool) + Click(340, point::kFirstThumbnail) +
                        "370 shot pinned; 390 close"}};
    const std::string text = RunToTheEnd();
    // The album shows the photo's thumbnail and its tools; the pinned photo lies on the board.
    ExpectShotsLikeGoldens({"album", "pinned"}, text);
}
