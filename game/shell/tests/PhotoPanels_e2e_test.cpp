// The pie menu, the photo album and the pin board in the running sample zoo, replayed through
// the program's test input: the player pauses, clicks a zebra (the ring of its actions opens
// with its bars around the zebra) and keeps a photo with F12; opens the album from the build
// menu, takes the pin tool and pins the new photo to the board, saves the board under a name
// of their own, closes the album, opens it again and loads the board back.
#include "game/shell/tests/GameRunSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace e2e;

namespace
{
// The album and the board (their layouts in data/init/menu).
constexpr const char* kAlbumButton = "704 720";   // build menu: the photo album
constexpr const char* kPinTool = "930 216";       // album: the pin tool
constexpr const char* kFirstThumbnail = "124 169";
constexpr const char* kBoardSave = "216 734";     // board: save
constexpr const char* kBoardLoad = "84 734";      // board: load
constexpr const char* kBoardExit = "996 314";     // board: close (closes the album too)
constexpr const char* kNameBox = "510 488";       // load/save screen: the name box
constexpr const char* kDialogAccept = "352 616";  // load/save screen: save or load
} // namespace

TEST_F(GameRun, PlayerOpensTheRingKeepsAPhotoAndPinsItFromTheAlbum)
{
    environment = {
        {"TAMBER_TEST_INPUT",
         Click(50, point::kCampaign) + Click(90, point::kLevelNext) +
             Click(210, point::kBriefingPlay) +
             "250 key space; 280 clickon animal/zebra; 300 state animal/zebra; "
             "305 shot ring; 320 key f12; " +
             Click(360, kAlbumButton) + "390 shot album; " + Click(400, kPinTool) +
             Click(420, kFirstThumbnail) + "440 shot pinned; " +
             // Saved as "zoo1", closed, opened again and loaded back.
             Click(460, kBoardSave) + Click(480, kNameBox) + "490 type zoo1; " +
             Click(510, kDialogAccept) + Click(540, kBoardExit) + Click(570, kAlbumButton) +
             "600 shot emptied; " + Click(610, kBoardLoad) + Click(630, point::kFirstFile) +
             Click(650, kDialogAccept) + "680 shot reloaded; 700 close"}};
    const std::string log = (folder / "run.txt").string();
    const pid_t pid = Start(log);
    EXPECT_EQ(Finish(pid, 4 * kPatience), 0) << ReadAll(log);
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("Application has no object leaks."), std::string::npos) << text;
    ExpectNoBoxesOrErrors(text);
    EXPECT_NE(text.find("test state: focused animal/zebra"), std::string::npos) << text;

    // F12 kept the photo the album then listed.
    std::vector<fs::path> pictures;
    if (fs::exists(folder / "screenshots"))
        for (const auto& entry : fs::directory_iterator(folder / "screenshots"))
            if (entry.path().extension() == ".png")
                pictures.push_back(entry.path());
    ASSERT_EQ(pictures.size(), 1u) << text;

    // The board file names the pinned photo.
    const std::string board = ReadAll(folder / "init" / "pinboard" / "zoo1.ini");
    EXPECT_NE(board.find(pictures[0].stem().string()), std::string::npos) << board;

    // The ring around the zebra; the album with the photo's thumbnail over the empty board;
    // the photo pinned on the board; the board empty after the album was closed and opened
    // again; the photo back on the board from the file.
    for (const char* name : {"ring", "album", "pinned", "emptied", "reloaded"})
    {
        const e2e::Picture shot = Shot(name);
        ASSERT_FALSE(shot.pixels.empty()) << name << "\n" << text;
        ExpectLike(shot, Golden(name), name);
    }
}
