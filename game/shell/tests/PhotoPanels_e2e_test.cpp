// The pie menu, the photo album and the pin board in the running sample zoo, replayed through
// the program's test input: the player pauses, clicks a zebra (the ring of its actions opens
// with its bars and the line to it), keeps a picture with F12, opens the album from the build
// menu, takes the pin tool and pins the new photo to the board.
#include "game/shell/tests/GameRunSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace e2e;

TEST_F(GameRun, PlayerOpensTheRingKeepsAPhotoAndPinsItFromTheAlbum)
{
    environment = {{"TAMBER_TEST_INPUT",
                    Click(50, point::kCampaign) + Click(90, point::kLevelNext) +
                        Click(210, point::kBriefingPlay) +
                        "250 key space; 280 clickon animal/zebra; 300 state animal/zebra; "
                        "305 shot ring; 320 key f12; "
                        // The build menu's album button, then the pin tool and the first
                        // thumbnail.
                        "360 click 704 720; 390 shot album; 400 click 930 216; "
                        "420 click 124 169; 440 shot pinned; 460 close"}};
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

    // The ring around the zebra; the album with the photo's thumbnail over the board; the
    // photo pinned on the board.
    for (const char* name : {"ring", "album", "pinned"})
    {
        const e2e::Picture shot = Shot(name);
        ASSERT_FALSE(shot.pixels.empty()) << name << "\n" << text;
        ExpectLike(shot, Golden(name), name);
    }
}
