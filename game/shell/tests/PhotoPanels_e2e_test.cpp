// The pie menu and the photo album in the running sample zoo, replayed through the program's test
// input. One run: the player pauses, clicks a zebra (the ring of its actions opens with its bars
// around the zebra) and keeps a photo with F12 for the album. The next (kept short, as every run
// starts from the main menu): with such a photo in "screenshots", the player opens the album from
// the build menu, takes the pin tool and pins the photo's thumbnail to the board; then saves the
// board under a typed name, and, in a run of its own, loads a saved board back.
#include "game/shell/tests/GameRunSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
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

namespace
{
struct CameraLine
{
    std::string observing;
    float x = 0.0f, y = 0.0f;
    // How far from the middle of the view the camera shows the zebra (fractions of the view).
    float offCentre = 0.0f;
};

// The "camera animal/zebra" lines: what the camera observes, where the first zebra stands and
// where the camera shows it.
std::vector<CameraLine> CameraLines(const std::string& log)
{
    std::vector<CameraLine> lines;
    const std::regex line("test camera: observing (\\S+) animal/zebra at (-?[0-9.]+) (-?[0-9.]+) "
                          "on screen (-?[0-9.]+) (-?[0-9.]+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
         ++it)
        lines.push_back({(*it)[1].str(), std::stof((*it)[2].str()), std::stof((*it)[3].str()),
                         std::hypot(std::stof((*it)[4].str()) - 0.5f,
                                    std::stof((*it)[5].str()) - 0.5f)});
    return lines;
}
} // namespace

// The ring's "sell" sells the zebra clicked (one zebra fewer, its refund in the account); the
// ring's "observe" hands the camera to the next zebra, which it keeps following while the zoo
// runs. A quick save keeps the sale: loaded again, the zoo has the zebra fewer. Saving clears
// the selection first, and with it the observation, so the loaded camera observes nothing.
TEST_F(GameRun, PlayerSellsAZebraObservesAnotherThroughTheRingAndLoadsTheGameAgain)
{
    std::ofstream(folder / "init" / "custom.def") << "nocompression\n";
    environment = {{"TAMBER_TEST_INPUT",
                    IntoTheSampleZoo() +
                        "250 key space; 260 state animal/zebra; 262 camera animal/zebra; "
                        "270 clickon animal/zebra; 290 state animal/zebra; "
                        "300 clickon ring/sell; 320 state animal/zebra; "
                        "330 clickon animal/zebra; 350 clickon ring/observe; "
                        "380 camera animal/zebra; 385 shot observe; 390 key space; "
                        "490 camera animal/zebra; 495 shot observed; 500 key f4; 530 close"}};
    // A long replay: a loaded machine needs more than the usual bound for its 530 frames.
    const std::string text = RunToTheEnd({}, 8.0);
    EXPECT_NE(text.find("test input: aimed at ring/sell"), std::string::npos) << text;
    EXPECT_NE(text.find("test input: aimed at ring/observe"), std::string::npos) << text;

    const std::vector<PlayState> s = PlayStates(text);
    ASSERT_EQ(s.size(), 3u) << text;
    EXPECT_EQ(s[1].focused, "animal/zebra");
    EXPECT_EQ(s[1].zebras, s[0].zebras);
    EXPECT_EQ(s[2].focused, "-");
    EXPECT_EQ(s[2].zebras, s[0].zebras - 1);
    EXPECT_GT(s[2].money, s[1].money);

    const std::vector<CameraLine> c = CameraLines(text);
    ASSERT_EQ(c.size(), 3u) << text;
    // Before: the camera observes nothing and shows the zebras off the middle of the view.
    EXPECT_EQ(c[0].observing, "-");
    EXPECT_GT(c[0].offCentre, 0.08f);
    // Observed: the camera shows the zebra in the middle of the view, and keeps it there while
    // the zoo runs.
    for (size_t i : {1u, 2u})
    {
        EXPECT_EQ(c[i].observing, "animal/zebra") << i;
        EXPECT_LT(c[i].offCentre, 0.05f) << i;
    }
    ExpectShotsLikeGoldens({"observe", "observed"}, text);

    // The quick save (named from the time, so it starts with a digit), loaded from the main menu.
    bool saved = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / "save"))
    {
        const std::string name = entry.path().filename().string();
        saved = saved || (entry.path().extension() == ".sav" && name[0] >= '0' && name[0] <= '9');
    }
    ASSERT_TRUE(saved) << text;
    environment = {{"TAMBER_TEST_INPUT",
                    Click(50, point::kLoad) + Click(90, point::kFirstFile) +
                        Click(110, point::kAccept) + Click(220, point::kBriefingPlay) +
                        "260 key space; 270 state animal/zebra; 275 camera animal/zebra; "
                        "290 close"}};
    const std::string loaded = RunToTheEnd();
    const std::vector<PlayState> again = PlayStates(loaded);
    ASSERT_EQ(again.size(), 1u) << loaded;
    EXPECT_EQ(again[0].zebras, s[2].zebras);
    const std::vector<CameraLine> camera = CameraLines(loaded);
    ASSERT_EQ(camera.size(), 1u) << loaded;
    EXPECT_EQ(camera[0].observing, "-");
}

namespace e2e::point
{
constexpr const char* kAlbum = "704 720";          // build menu: the photo album
constexpr const char* kOverlayExit = "996 28";     // hunter and photo overlay: exit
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

// A stage that asks for the photo mode shows the overlay; the right button takes a photo into
// "screenshots". The player leaves the mode with the overlay's exit button and finds the photo's
// thumbnail in the album.
TEST_F(GameRun, PlayerTakesAPhotoInPhotoModeAndFindsItInTheAlbum)
{
    environment = {{"TAMBER_TEST_INPUT",
                    IntoTheSampleZoo() + "250 stage fotomode; 280 shot photomode; " +
                        "300 rclick 512 384; " + Click(330, point::kOverlayExit) + Click(360, point::kAlbum) +
                        "400 shot photoalbum; 420 close"}};
    const std::string text = RunToTheEnd();
    std::vector<fs::path> photos;
    for (const auto& entry : fs::directory_iterator(folder / "screenshots"))
        if (entry.path().filename() != ".keep")
            photos.push_back(entry.path());
    ASSERT_EQ(photos.size(), 1u) << text;
    EXPECT_EQ(photos[0].extension(), ".png");
    EXPECT_EQ(photos[0].filename().string().rfind("KRV2_", 0), 0u);
    // The overlay's frame and exit button; the album with the photo's thumbnail.
    ExpectShotsLikeGoldens({"photomode", "photoalbum"}, text);
}

// A stage that asks for the anaesthesia mode, with the camera on an observed zebra: the overlay's
// frame and the crosshair in the middle of the view (its "fail" picture: the camera looks at a
// point above the zebra's feet, and the zebra stands below the middle); the right button fires
// and, as everywhere in the zoo, clears the selection.
TEST_F(GameRun, PlayerAimsAtAnObservedZebraInTheAnaesthesiaMode)
{
    environment = {{"TAMBER_TEST_INPUT",
                    IntoTheSampleZoo() +
                        "250 key space; 260 clickon animal/zebra; 280 clickon ring/observe; "
                        "300 stage huntermode; 330 shot huntermode; 340 rclick 512 384; "
                        "390 shot anaesthetised; 400 close"}};
    const std::string text = RunToTheEnd();
    EXPECT_NE(text.find("test input: aimed at ring/observe"), std::string::npos) << text;
    ExpectShotsLikeGoldens({"huntermode", "anaesthetised"}, text);
}
