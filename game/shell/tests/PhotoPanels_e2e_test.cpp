// The pie menu and the photo album in the running sample zoo, replayed through the program's test
// input. One run: the player pauses, clicks a zebra (the ring of its actions opens with its bars
// around the zebra) and keeps a photo with F12 for the album. The next (kept short, as every run
// starts from the main menu): with such a photo in "screenshots", the player opens the album from
// the build menu, takes the pin tool and pins the photo's thumbnail to the board; then saves the
// board under a typed name, and, in a run of its own, loads a saved board back.
#include "game/shell/tests/GameRunSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
constexpr const char* kBoardLoad = "84 734";       // pin board: load
constexpr const char* kBoardSave = "216 734";      // pin board: save
} // namespace e2e::point

// The photo F12 left in the first run: a screen-sized PNG named as the writer names them.
constexpr char kPhoto[] = "KRV2_261216_010203.png";

void KeepAPhoto(const fs::path& folder)
{
    fs::copy_file(fs::path(TAMBER_SOURCE_DIR) / "game/shell/tests/golden/ring.png",
                  folder / "screenshots" / kPhoto);
}

TEST_F(GameRun, PlayerPinsAPhotoFromTheAlbumToTheBoard)
{
    KeepAPhoto(folder);
    environment = {{"TAMBER_TEST_INPUT",
                    IntoTheSampleZoo() + Click(260, point::kAlbum) + "300 shot album; " +
                        Click(320, point::kPinTool) + Click(340, point::kFirstThumbnail) +
                        "370 shot pinned; 390 close"}};
    const std::string text = RunToTheEnd();
    // The album shows the photo's thumbnail and its tools; the pinned photo lies on the board.
    ExpectShotsLikeGoldens({"album", "pinned"}, text);
}

// The board with its pinned photo saved under a typed name into the boards' folder.
TEST_F(GameRun, PlayerSavesThePinBoard)
{
    KeepAPhoto(folder);
    environment = {{"TAMBER_TEST_INPUT",
                    IntoTheSampleZoo() + Click(260, point::kAlbum) + Click(300, point::kPinTool) +
                        Click(320, point::kFirstThumbnail) + Click(350, point::kBoardSave) +
                        "380 type myboard; 390 shot boardsave; " + Click(400, point::kAccept) +
                        "430 close"}};
    const std::string text = RunToTheEnd();
    const std::string board = ReadAll(folder / "init" / "pinboard" / "myboard.ini");
    EXPECT_NE(board.find(std::string("[screenshots/") + kPhoto + "]"), std::string::npos)
        << board << text;
    for (const char* key : {"PosX=", "PosY=", "SizeX=", "SizeY="})
        EXPECT_NE(board.find(key), std::string::npos) << key << "\n" << board;
    // The save screen over the board, the typed name in its box.
    ExpectShotsLikeGoldens({"boardsave"}, text);
}

// A saved board loaded through the board's load screen: the photo at its saved place and size.
TEST_F(GameRun, PlayerLoadsAPinBoard)
{
    KeepAPhoto(folder);
    std::ofstream(folder / "init" / "pinboard" / "myboard.ini")
        << "[screenshots/" << kPhoto << "]\nPosX=0.5\nPosY=0.6\nSizeX=0.25\nSizeY=0.25\n";
    environment = {{"TAMBER_TEST_INPUT",
                    IntoTheSampleZoo() + Click(260, point::kAlbum) + Click(300, point::kBoardLoad) +
                        Click(330, point::kFirstFile) + Click(350, point::kAccept) +
                        "380 shot reloaded; 400 close"}};
    const std::string text = RunToTheEnd();
    ExpectShotsLikeGoldens({"reloaded"}, text);
}
