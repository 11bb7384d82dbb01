// The level editor's environment panel in the running sample zoo, replayed through the
// program's test input with the developer groups on: the environment icon opens the panel, the
// sky's green and blue set to 0 turn the sky red at once, the maximum temperature is lowered
// (it waits for Save) and Cancel closes the panel. The panel is compared with its golden
// picture. Then Shift+F12 takes the level shot (cast/levelshots/zoo.png, square) and the player
// goes back to the campaign's level selection, which shows the new picture as its preview
// right of the wind row.
// Then the developer's colour dialog (Shift+K with the "Debug" setting on) floats over
// the zoo: a click on its red slider's track moves the slider, its chooser opens as a modal
// layer, and both are closed again.
#include "game/shell/tests/GameRunSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace e2e;

namespace
{
constexpr const char* kEnvironmentIcon = "80 265";
constexpr const char* kSkyGreen = "402 219";     // row 3's green pop-up button
constexpr const char* kGreenFirst = "304 241";   // its list's first entry, "0"
constexpr const char* kSkyBlue = "474 219";
constexpr const char* kBlueFirst = "376 241";
constexpr const char* kMaxTempDown = "864 129";
constexpr const char* kCancel = "802 629";
// The colour dialog floats at (560, 40), 440 wide; the chooser in the middle of the screen.
constexpr const char* kColourRedTrack = "860 95";     // right of the red slider's thumb
constexpr const char* kColourOpenChooser = "620 160"; // "Open Color-Dialog"
constexpr const char* kChooserRedTrack = "592 311";   // right of the chooser's red thumb
constexpr const char* kChooserOk = "330 377";
constexpr const char* kColourDialogExit = "990 50";

// The developer setting on, as the player's saved settings of the copy (the delivered ones
// are checked files): the tuning dialogs open only with it.
void SetDebugSetting(const fs::path& folder)
{
    const fs::path delivered = folder / "init" / "config" / "default.cfg";
    std::ifstream in(delivered);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t at = text.find("debug=0");
    ASSERT_NE(at, std::string::npos) << delivered;
    text.replace(at, 7, "debug=1");
    fs::create_directories(folder / "settings");
    std::ofstream(folder / "settings" / "default.cfg") << text;
}
} // namespace

TEST_F(GameRun, PlayerSetsTheZoosEnvironmentInTheEditor)
{
    // Both developer groups: the editor's key and the level shot's.
    std::ofstream(folder / "init" / "custom.def") << "marlovy\ntobra41\n";
    const fs::path levelShot = folder / "cast" / "levelshots" / "zoo.png";
    fs::remove(levelShot);
    environment = {{"TAMBER_TEST_INPUT",
                    Click(50, point::kCampaign) + Click(90, point::kLevelNext) +
                        Click(210, point::kBriefingPlay) + "240 key f9; " +
                        Click(260, kEnvironmentIcon) + Click(280, kSkyGreen) +
                        Click(290, kGreenFirst) + Click(300, kSkyBlue) + Click(310, kBlueFirst) +
                        Click(320, kMaxTempDown) + "340 shot editor_environment; " +
                        Click(350, kCancel) + "370 key shift+f12; " +
                        // The shot leaves the editor on: off again, then to the main menu.
                        "390 key f9; 410 key escape; " + Click(430, point::kIngameMainMenu) +
                        Click(490, point::kCampaign) + "530 shot levelselection_levelshot; " +
                        "540 close"}};
    const std::string log = (folder / "environment.txt").string();
    const pid_t pid = Start(log);
    EXPECT_EQ(Finish(pid, 8 * kPatience), 0) << ReadAll(log);
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("Application has no object leaks."), std::string::npos) << text;
    ExpectNoBoxesOrErrors(text);
    const e2e::Picture shot = Shot("editor_environment");
    ASSERT_FALSE(shot.pixels.empty()) << text;
    ExpectLike(shot, Golden("editor_environment"), "editor_environment");
    // The square picture of the level, under the level's name.
    const e2e::Picture picture = ReadPicture(levelShot);
    ASSERT_FALSE(picture.pixels.empty()) << text;
    EXPECT_EQ(picture.width, picture.height);
    const e2e::Picture selection = Shot("levelselection_levelshot");
    ASSERT_FALSE(selection.pixels.empty()) << text;
    ExpectLike(selection, Golden("levelselection_levelshot"), "levelselection_levelshot");
}

TEST_F(GameRun, PlayerTunesTheLightWithTheColourDialog)
{
    std::ofstream(folder / "init" / "custom.def") << "marlovy\n";
    SetDebugSetting(folder);
    environment = {{"TAMBER_TEST_INPUT",
                    Click(50, point::kCampaign) + Click(90, point::kLevelNext) +
                        Click(210, point::kBriefingPlay) + "240 key shift+k; " +
                        Click(260, kColourRedTrack) + "280 shot colourdialog; " +
                        Click(290, kColourOpenChooser) + Click(310, kChooserRedTrack) +
                        "330 shot colourchooser; " + Click(340, kChooserOk) +
                        Click(360, kColourDialogExit) + "380 shot colourdialog_closed; " +
                        "390 close"}};
    const std::string log = (folder / "colourdialog.txt").string();
    const pid_t pid = Start(log);
    EXPECT_EQ(Finish(pid, 8 * kPatience), 0) << ReadAll(log);
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("Application has no object leaks."), std::string::npos) << text;
    // The developer setting asks for the display device at start-up (answered by its first
    // button); no other box.
    ExpectNoBoxesOrErrors(text, "Select DX9 Display Device");
    for (const char* name : {"colourdialog", "colourchooser", "colourdialog_closed"})
    {
        const e2e::Picture shot = Shot(name);
        ASSERT_FALSE(shot.pixels.empty()) << name << "\n" << text;
        ExpectLike(shot, Golden(name), name);
    }
}
