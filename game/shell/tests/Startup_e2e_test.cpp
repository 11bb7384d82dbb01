// The program itself, headless on a copy of the sample data tree: start-up, close on SIGTERM,
// shutdown, leak report; a second instance; a damaged checked file. Players' runs: mouse and
// keys pushed into SDL's event queue by the program's test hook (TAMBER_TEST_INPUT), so they
// reach the game through its own input layers, and, where Xvfb and xdotool are installed, a
// run on a virtual display driven from outside.
#include "game/shell/DefinitionFiles.h"
#include "game/shell/IntegrityCheck.h"
#include "game/shell/tests/GameRunSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>

using namespace e2e;

TEST_F(GameRun, StartsRunsAndClosesOnTermination)
{
    const std::string log = (folder / "run.txt").string();
    const pid_t pid = Start(log);
    ASSERT_TRUE(WaitFor(log, "startup: finished", kPatience)) << ReadAll(log);
    // The first frame shown is kept as the screenshot; still running: the loop waits for the close.
    WaitForScreenshot();
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << ReadAll(log);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(Finish(pid, kPatience), 0);

    const std::string text = ReadAll(log);
    // Every caption of the loading bar, in order, then the shutdown and the leak report.
    size_t at = 0;
    for (const char* caption : {"World",
                                "CellpartitionSystem",
                                "CollisionSystem",
                                "AISystem",
                                "GraphicSystem",
                                "AdvertSystem",
                                "GameObjectManager",
                                "WeatherSystem",
                                "Date",
                                "BuildSystem",
                                "BuildTools",
                                "AIWeatherSystem",
                                "AIGraphicSystemData",
                                "TerraformSystem",
                                "AIMarketingSystem",
                                "GameObjectives",
                                "Radarmap",
                                "EcoSim",
                                "Statistic",
                                "LoadLevel",
                                "Finished"})
    {
        at = text.find(std::string("load bar \"") + caption + "\"", at);
        ASSERT_NE(at, std::string::npos) << caption << "\n" << text;
    }
    EXPECT_LT(at, text.find("startup: shutdown: done"));
    // The OpenGL device showed the main menu over its level under the master camera: the
    // column of buttons on its veiled panel and the version line over the terrain with the goats
    // and the visitor standing on it, textured and lit, as in the golden image.
    const e2e::Picture shot = ReadPicture(folder / "screenshot.png");
    ASSERT_FALSE(shot.pixels.empty()) << text;
    EXPECT_GE(shot.width, 640u);
    ExpectLike(shot,
               ReadPicture(fs::path(TAMBER_SOURCE_DIR) / "game/shell/tests/golden/mainmenu.png"),
               "mainmenu");
    // The window icon is data/krv2.ico (there is no "tamberlund2.ico" beside the program).
    EXPECT_NE(text.find("startup: window icon set"), std::string::npos) << text;
    // The start-up ended in the main menu, which loaded its level (data/level/mainmenu.krv)
    // behind it.
    EXPECT_NE(text.find("startup: main menu entered\n"), std::string::npos) << text;
    const std::string console = ReadAll(folder / "Logging" / "console.log");
    EXPECT_NE(console.find("level\\mainmenu.krv"), std::string::npos) << console;
    EXPECT_NE(console.find("Spielstand geladen"), std::string::npos) << console;
    // Every program of the shaders drawn here compiled: the shader libraries report each one
    // that does not to the console log.
    EXPECT_EQ(console.find("Shader: Failed to compile"), std::string::npos) << console;
    // The hardware report answered from the graphics device layer's description.
    EXPECT_NE(ReadAll(folder / "Logging" / "console.log").find("- GraphicsAdapter"),
              std::string::npos);
    EXPECT_NE(text.find("Application has no object leaks."), std::string::npos) << text;
    ExpectNoBoxesOrErrors(text);
    // Every timing of the profile log is a lap of its own step, not the time since boot.
    const std::string profile = ReadAll(folder / "Logging" / "profile.log");
    EXPECT_NE(profile.find("InitMainGUI in "), std::string::npos) << profile;
    const std::regex timing(" in ([0-9.e+]+) ms");
    for (auto it = std::sregex_iterator(profile.begin(), profile.end(), timing);
         it != std::sregex_iterator(); ++it)
        EXPECT_LT(std::stod((*it)[1].str()), 600000.0) << it->str();
    // The main menu's music (data/init/audio.ini) was opened and plays after the start-up.
    EXPECT_GT(text.find("music: \"music\\menu\" playing"), text.find("startup: finished"))
        << text;
    // The intro (logo and clip of data/introextro) played on the null output before the
    // renderer was made; the extro at the end.
    const size_t intro = text.find("startup: video sequence \"intro\" played (2 of 2 entries");
    EXPECT_NE(intro, std::string::npos) << text;
    EXPECT_LT(intro, text.find("stand-in: shader set-up")) << text;
    EXPECT_EQ(text.find("stand-in: PlaySequence"), std::string::npos) << text;
    EXPECT_GT(text.find("startup: video sequence \"extro\" played (1 of 1 entries"),
              text.find("startup: shutdown: begin"))
        << text;
    // The audio system started on OpenAL's null output: no stand-in, no sound switched off.
    EXPECT_EQ(text.find("stand-in: AUDIOSYSTEM"), std::string::npos) << text;
    EXPECT_EQ(text.find("noaudio"), std::string::npos) << text;
}

// The GUI drawn over the level: the console (its translucent band and the lines printed since
// the start) across the top and the big message box (background, caption bar, buttons, labels
// and text) in the middle, as in the golden image.
TEST_F(GameRun, DrawsTheGUIOverTheLevel)
{
    // Long enough to wrap over many lines of the box in the GUI's default font.
    std::string news = "The keepers have opened the gates. ";
    for (int i = 1; i <= 12; ++i)
        news += "Report " + std::to_string(i) +
                ": the animals wait in their enclosures, the visitors stream in. ";
    environment = {{"TAMBER_TEST_GUI", news}};
    // At the default 1024 x 768, then at 1280 x 1024 chosen in the player's settings.
    for (const bool large : {false, true})
    {
        if (large)
        {
            fs::create_directories(folder / "settings");
            std::ofstream(folder / "settings" / "config.ini") << "config=user.cfg\r\n";
            std::ofstream(folder / "settings" / "user.cfg")
                << "fullscreen=0\r\nscreenresolution=1280x1024\r\nlogging=1\r\n";
            fs::remove(folder / "screenshot.png");
        }
        const std::string log = (folder / (large ? "large.txt" : "run.txt")).string();
        const pid_t pid = Start(log);
        ASSERT_TRUE(WaitFor(log, "startup: finished", kPatience)) << ReadAll(log);
        WaitForScreenshot();
        ::kill(pid, SIGTERM);
        EXPECT_EQ(Finish(pid, kPatience), 0);
        const std::string text = ReadAll(log);
        EXPECT_NE(text.find("Application has no object leaks."), std::string::npos) << text;
        const e2e::Picture shot = ReadPicture(folder / "screenshot.png");
        ASSERT_FALSE(shot.pixels.empty()) << text;
        EXPECT_EQ(shot.width, large ? 1280u : 1024u);
        const std::string name = large ? "mainmenu_gui_1280" : "mainmenu_gui";
        ExpectLike(shot, Golden(name), name);
    }
}

// Window points of the screens' widgets (data/init/menu, 1024 x 768).

// The player opens the load screen from the main menu, picks the save game with the mouse and
// loads it, opens the in-game menu with Escape and quits through it: every screen takes the
// mouse on top of the one below and draws its faces, and the program ends cleanly.
TEST_F(GameRun, PlayerLoadsAGameAndQuitsThroughTheIngameMenu)
{
    environment = {{"TAMBER_TEST_INPUT",
                    Click(50, point::kLoad) + "80 shot loadsave; " + Click(90, point::kFirstFile) +
                        "100 shot loadsave_picked; " + Click(110, point::kAccept) +
                        "220 key escape; 250 shot ingame; " + Click(260, point::kIngameQuit)}};
    const std::string log = (folder / "run.txt").string();
    const pid_t pid = Start(log);
    EXPECT_EQ(Finish(pid, 3 * kPatience), 0) << ReadAll(log);
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("Application has no object leaks."), std::string::npos) << text;
    EXPECT_NE(text.find("startup: video sequence \"extro\" played"), std::string::npos) << text;
    ExpectNoBoxesOrErrors(text, kQuitQuestion);
    EXPECT_NE(text.find(kQuitQuestion), std::string::npos) << text;
    const std::string console = ReadAll(folder / "Logging" / "console.log");
    EXPECT_NE(console.find("Zoo 1.sav"), std::string::npos) << console;
    for (const char* name : {"loadsave", "loadsave_picked", "ingame"})
    {
        const e2e::Picture shot = Shot(name);
        ASSERT_FALSE(shot.pixels.empty()) << name << "\n" << text;
        ExpectLike(shot, Golden(name), name);
    }
}

// The options open over the menu and close with their cancel button; the credits open over
// the menu and close with their back button; Quit asks and ends the program.
TEST_F(GameRun, PlayerReadsTheCreditsAndQuitsFromTheMainMenu)
{
    environment = {{"TAMBER_TEST_INPUT",
                    Click(70, point::kOptions) + "80 shot options; " +
                        Click(85, point::kOptionsCancel) + "90 shot disabled; " +
                        Click(100, point::kCredits) + "130 shot credits; " +
                        Click(140, point::kCreditsBack) + Click(170, point::kQuit)}};
    const std::string log = (folder / "run.txt").string();
    const pid_t pid = Start(log);
    EXPECT_EQ(Finish(pid, 3 * kPatience), 0) << ReadAll(log);
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("Application has no object leaks."), std::string::npos) << text;
    EXPECT_NE(text.find(kQuitQuestion), std::string::npos) << text;
    ExpectNoBoxesOrErrors(text, kQuitQuestion);
    const e2e::Picture options = Shot("options");
    ASSERT_FALSE(options.pixels.empty()) << text;
    ExpectLike(options, Golden("options"), "options");
    // Still the main menu after the clicks and the options' cancel, as at its first frame.
    ExpectLike(Shot("disabled"), Golden("mainmenu"), "disabled");
    const e2e::Picture credits = Shot("credits");
    ASSERT_FALSE(credits.pixels.empty()) << text;
    ExpectLike(credits, Golden("credits"), "credits");
}

// The player opens the campaign, starts the sample zoo, reads its briefing and plays, goes back
// to the main menu through the in-game menu, looks at free play and quits: no box but the quit
// question, no error entry, and the screens as their golden images show them.
TEST_F(GameRun, PlayerStartsTheCampaignsZooAndReturnsToTheMainMenu)
{
    environment = {{"TAMBER_TEST_INPUT",
                    Click(50, point::kCampaign) + "80 shot levelselection; " +
                        Click(90, point::kLevelNext) + "200 shot briefing; " +
                        Click(210, point::kBriefingPlay) + "240 key escape; " +
                        Click(260, point::kIngameMainMenu) + Click(320, point::kFreePlay) +
                        "350 shot mapselection; " + Click(360, point::kLevelBack) +
                        Click(380, point::kQuit)}};
    const std::string log = (folder / "run.txt").string();
    const pid_t pid = Start(log);
    EXPECT_EQ(Finish(pid, 4 * kPatience), 0) << ReadAll(log);
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("Application has no object leaks."), std::string::npos) << text;
    EXPECT_NE(text.find(kQuitQuestion), std::string::npos) << text;
    ExpectNoBoxesOrErrors(text, kQuitQuestion);
    // The zoo was loaded from the level folder, and left for the main menu as the last game.
    const std::string console = ReadAll(folder / "Logging" / "console.log");
    EXPECT_TRUE(fs::exists(folder / "save" / "last.lst")) << console;
    for (const char* name : {"levelselection", "briefing", "mapselection"})
    {
        const e2e::Picture shot = Shot(name);
        ASSERT_FALSE(shot.pixels.empty()) << name << "\n" << text;
        ExpectLike(shot, Golden(name), name);
    }
}

// Window points of the level editor (1024 x 768): its icons, the object list's first folder and
// first object, the new-map panel's "+" of the map size and its OK.
namespace editorpoint
{
constexpr const char* kNewMapIcon = "80 241";
constexpr const char* kBrowserIcon = "80 333";
constexpr const char* kFirstFolder = "224 264";
constexpr const char* kFirstObject = "420 264";
constexpr const char* kSizeUp = "496 220";
constexpr const char* kNewMapOk = "282 364";
} // namespace editorpoint

constexpr char kNewMapQuestion[] =
    "Warning: Create a new empty map? The running level and all of its objects are lost.";

// In the sample zoo with the editor's word in init/custom.def: F9 shows the editor's icons over
// the paused game; the object list finds the zoo's folders, "animal" its zebras, a pick shows
// one in the browser; a new map of two tiles (asked, answered Yes) replaces the zoo; F9 again
// switches the editor off. On the plain data the same keys and clicks reach no editor.
TEST_F(GameRun, PlayerUsesTheLevelEditorInTheSampleZoo)
{
    using namespace editorpoint;
    const std::string play = Click(50, point::kCampaign) + Click(90, point::kLevelNext) +
                             Click(210, point::kBriefingPlay) + "240 key f9; 260 shot editor; " +
                             Click(280, kBrowserIcon) + Click(300, kFirstFolder) +
                             Click(330, kFirstObject) + "360 shot editor_pick; " +
                             Click(365, kBrowserIcon) + Click(370, kNewMapIcon) +
                             Click(380, kSizeUp) + Click(400, kNewMapOk) + "460 key f9; " +
                             "480 shot editor_off; 500 close";
    for (const bool editorWord : {true, false})
    {
        if (editorWord)
            std::ofstream(folder / "init" / "custom.def") << "tobra41\n";
        else
            fs::remove(folder / "init" / "custom.def");
        environment = {{"TAMBER_TEST_INPUT", play}};
        const std::string log = (folder / (editorWord ? "editor.txt" : "plain.txt")).string();
        const pid_t pid = Start(log);
        EXPECT_EQ(Finish(pid, 4 * kPatience), 0) << ReadAll(log);
        const std::string text = ReadAll(log);
        EXPECT_NE(text.find("Application has no object leaks."), std::string::npos) << text;
        if (!editorWord)
        {
            ExpectNoBoxesOrErrors(text);
            EXPECT_EQ(text.find(kNewMapQuestion), std::string::npos) << text;
            break;
        }
        ExpectNoBoxesOrErrors(text, kNewMapQuestion);
        EXPECT_NE(text.find(kNewMapQuestion), std::string::npos) << text;
        for (const char* name : {"editor", "editor_pick", "editor_off"})
        {
            const e2e::Picture shot = Shot(name);
            ASSERT_FALSE(shot.pixels.empty()) << name << "\n" << text;
            ExpectLike(shot, Golden(name), name);
        }
        for (const char* name : {"editor", "editor_pick", "editor_off"})
            fs::remove(folder / (std::string(name) + ".png"));
    }
}


// Window points of the editor's stage panels (1024 x 768): the objectives icon, the stage
// list's "New", the camera path's "Set" and the objectives editor's new-objective button.
namespace stagepoint
{
constexpr const char* kObjectivesIcon = "80 287";
constexpr const char* kStageNew = "208 259";
constexpr const char* kCameraSet = "794 259";
constexpr const char* kNewObjective = "436 637";

// The playing stage and the stage count of each "test state" line.
std::vector<std::pair<int, int>> Stages(const std::string& log)
{
    std::vector<std::pair<int, int>> stages;
    const std::regex line("test state: .* stage ([0-9]+) of ([0-9]+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
         ++it)
        stages.emplace_back(std::stoi((*it)[1].str()), std::stoi((*it)[2].str()));
    return stages;
}
} // namespace stagepoint

// In the sample zoo with the editor on, the objectives icon opens the stage list (the zoo's two
// stages), the camera path and the objectives editor; "New" adds a third stage (a copy of the
// current first one, with its message), "Set" captures the view into it, a new objective joins
// it. The
// quick save (F4, uncompressed) holds the three stages, the captured view and the objective; a
// second run loads it from the main menu and plays the third stage.
TEST_F(GameRun, PlayerEditsTheSampleZoosStagesInTheEditor)
{
    using namespace stagepoint;
    std::ofstream(folder / "init" / "custom.def") << "tobra41\nnocompression\n";
    environment = {{"TAMBER_TEST_INPUT",
                    Click(50, point::kCampaign) + Click(90, point::kLevelNext) +
                        Click(210, point::kBriefingPlay) + "240 key f9; " +
                        Click(260, kObjectivesIcon) + "280 shot editor_stages; " +
                        Click(290, kStageNew) + Click(300, kCameraSet) +
                        Click(310, kNewObjective) + "330 shot editor_stages_edit; " +
                        "340 key f4; 350 state animal/zebra; 360 close"}};
    const std::string log = (folder / "stages.txt").string();
    const pid_t pid = Start(log);
    EXPECT_EQ(Finish(pid, 4 * kPatience), 0) << ReadAll(log);
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("Application has no object leaks."), std::string::npos) << text;
    ExpectNoBoxesOrErrors(text);
    for (const char* name : {"editor_stages", "editor_stages_edit"})
    {
        const e2e::Picture shot = Shot(name);
        ASSERT_FALSE(shot.pixels.empty()) << name << "\n" << text;
        ExpectLike(shot, Golden(name), name);
    }
    EXPECT_EQ(Stages(text), (std::vector<std::pair<int, int>>{{3, 3}})) << text;

    // The quick save (named from the time, so it starts with a digit) and its objectives.
    std::string saved;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / "save"))
    {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".sav" && name[0] >= '0' && name[0] <= '9')
        {
            EXPECT_TRUE(saved.empty()) << name;
            saved = ReadAll(entry.path().string());
        }
    }
    ASSERT_FALSE(saved.empty()) << text;
    const size_t begin = saved.find("\n<objectives>");
    const size_t end = saved.find("\n</objectives>");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::string objectives = saved.substr(begin, end - begin);
    for (const char* expected : {"<settingsvecsize.l>3</settingsvecsize.l>",
                                 "<settingnr.us>2</settingnr.us>"})
        EXPECT_NE(objectives.find(expected), std::string::npos) << expected << "\n" << objectives;
    // The third stage: the captured view and, after the copied stage's objective, the new one
    // (the first category, "Animals", in UTF-16 digits).
    const size_t third = objectives.find("<s2>");
    ASSERT_NE(third, std::string::npos) << objectives;
    const std::string stage = objectives.substr(third, objectives.find("</s2>") - third);
    for (const char* expected : {"<camera.setcamera.b>1</camera.setcamera.b>",
                                 "<objectivvecsize.l>2</objectivvecsize.l>",
                                 "<objectiv.wst>41006e0069006d0061006c007300</objectiv.wst>"})
        EXPECT_NE(stage.find(expected), std::string::npos) << expected << "\n" << stage;

    // Loaded from the main menu, the game plays the third stage: its message (the new stage has
    // no text of its own) comes up.
    environment = {{"TAMBER_TEST_INPUT",
                    Click(50, point::kLoad) + Click(90, point::kFirstFile) +
                        Click(110, point::kAccept) + Click(220, point::kBriefingPlay) +
                        "260 state animal/zebra; 280 close"}};
    const std::string loadLog = (folder / "loaded.txt").string();
    EXPECT_EQ(Finish(Start(loadLog), 3 * kPatience), 0) << ReadAll(loadLog);
    const std::string loaded = ReadAll(loadLog);
    EXPECT_NE(loaded.find("[message box] Message: \n"), std::string::npos) << loaded;
    ExpectNoBoxesOrErrors(loaded, "Message: ");
    EXPECT_EQ(Stages(loaded), (std::vector<std::pair<int, int>>{{3, 3}})) << loaded;
}

// The short level "Opening Day" as the whole campaign: its one stage is met as soon as the game
// runs. The player starts it, plays past the briefing and sees the mission end with its summary,
// plays on and leaves through the in-game menu: the level counts as solved in the player's
// progress, the next level's button stays hidden after the last level, and the screens look as
// their golden images show them.
TEST_F(GameRun, PlayerWinsTheCampaignsLastLevelAndSeesTheMissionEnd)
{
    std::ofstream(folder / "init" / "Level.ini", std::ios::trunc) << "openingday.krv\r\n";
    std::ofstream(folder / "init" / "LevelAccess.ini", std::ios::trunc) << "openingday.krv=0\r\n";
    environment = {{"TAMBER_TEST_INPUT",
                    Click(50, point::kCampaign) + Click(90, point::kLevelNext) +
                        Click(210, point::kBriefingPlay) + "420 shot missionend; " +
                        Click(430, point::kSummaryToggle) + "450 shot missionend_summary; " +
                        Click(460, point::kContinue) + "490 key escape; " +
                        Click(510, point::kIngameMainMenu) + Click(570, point::kQuit)}};
    const std::string log = (folder / "run.txt").string();
    const pid_t pid = Start(log);
    EXPECT_EQ(Finish(pid, 4 * kPatience), 0) << ReadAll(log);
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("Application has no object leaks."), std::string::npos) << text;
    EXPECT_NE(text.find(kQuitQuestion), std::string::npos) << text;
    ExpectNoBoxesOrErrors(text, kQuitQuestion);
    // The win was stored as the player's progress, below the program's folder.
    EXPECT_NE(ReadAll(folder / "settings" / "LevelAccess.ini").find("openingday.krv=1"),
              std::string::npos)
        << ReadAll(folder / "settings" / "LevelAccess.ini");
    for (const char* name : {"missionend", "missionend_summary"})
    {
        const e2e::Picture shot = Shot(name);
        ASSERT_FALSE(shot.pixels.empty()) << name << "\n" << text;
        ExpectLike(shot, Golden(name), name);
    }
}

// The restart question after a preset (headless its first button, Yes, is the answer).
constexpr char kRestartQuestion[] =
    "Warning: Some of the changed options take effect only after a restart. Quit the game now?";

// The player opens the options, chooses the "high" preset, lowers the music volume with three
// clicks beside the slider's thumb and accepts: OK writes settings\custom.def and names it in
// config.ini, the restart question quits the program. The next start runs at the preset's
// resolution and its options screen shows the lowered music volume.
TEST_F(GameRun, PlayerChoosesAPresetAndFindsTheOptionsAtTheNextStart)
{
    environment = {{"TAMBER_TEST_INPUT",
                    Click(50, point::kOptions) + Click(70, point::kPresetButton) +
                        "80 shot options_presets; " + Click(90, point::kHighPreset) +
                        Click(110, point::kAudioTab) + Click(120, point::kFirstSlider) +
                        Click(130, point::kFirstSlider) + Click(140, point::kFirstSlider) +
                        "150 shot options_audio; " + Click(160, point::kOptionsOk)}};
    const std::string log = (folder / "run.txt").string();
    EXPECT_EQ(Finish(Start(log), 3 * kPatience), 0) << ReadAll(log);
    std::string text = ReadAll(log);
    EXPECT_NE(text.find(kRestartQuestion), std::string::npos) << text;
    ExpectNoBoxesOrErrors(text, kRestartQuestion);
    EXPECT_NE(text.find("startup: video sequence \"extro\" played"), std::string::npos) << text;
    // Not in a game: there is no game to keep for the next start.
    EXPECT_FALSE(fs::exists(folder / "save" / "last.lst"));
    const std::string custom = ReadAll(folder / "settings" / "custom.def");
    for (const char* line : {"screenresolution=1280x1024", "anisotropicfilter=4x", "musicvolume=77"})
        EXPECT_NE(custom.find(line), std::string::npos) << line << "\n" << custom;
    EXPECT_NE(ReadAll(folder / "settings" / "config.ini").find("config=custom.def"),
              std::string::npos);
    for (const char* name : {"options_presets", "options_audio"})
    {
        const e2e::Picture shot = Shot(name);
        ASSERT_FALSE(shot.pixels.empty()) << name << "\n" << text;
        ExpectLike(shot, Golden(name), name);
    }

    // The next start: the preset's resolution, and the audio tab with the lowered music.
    fs::remove(folder / "screenshot.png");
    fs::remove_all(folder / "Logging");
    environment = {{"TAMBER_TEST_INPUT", Click(50, point::kOptions) + Click(70, point::kAudioTab) +
                                             "90 shot options_found; " +
                                             Click(100, point::kOptionsCancel) +
                                             Click(120, point::kQuit)}};
    const std::string again = (folder / "again.txt").string();
    EXPECT_EQ(Finish(Start(again), 3 * kPatience), 0) << ReadAll(again);
    text = ReadAll(again);
    ExpectNoBoxesOrErrors(text, kQuitQuestion);
    EXPECT_EQ(ReadPicture(folder / "screenshot.png").width, 1280u) << text;
    const e2e::Picture found = Shot("options_found");
    ASSERT_FALSE(found.pixels.empty()) << text;
    ExpectLike(found, Golden("options_found"), "options_found");
}

// In the campaign's zoo the player opens the animal category of the build menu, chooses the
// zebra, places one on the meadow and takes it back with undo, then quits.
TEST_F(GameRun, PlayerBuildsFromTheBuildMenuInTheSampleZoo)
{
    environment = {{"TAMBER_TEST_INPUT",
                    Click(50, point::kCampaign) + Click(90, point::kLevelNext) +
                        Click(210, point::kBriefingPlay) + Click(300, point::kAnimals) +
                        "320 shot buildmenu; " + Click(330, point::kFirstItem) +
                        "340 move " + point::kMeadow + "; " + Click(350, point::kMeadow) +
                        "370 shot placed; " + Click(380, point::kUndo) + "400 shot undone; " +
                        "410 key escape; " + Click(430, point::kIngameQuit)}};
    const std::string log = (folder / "run.txt").string();
    const pid_t pid = Start(log);
    EXPECT_EQ(Finish(pid, 4 * kPatience), 0) << ReadAll(log);
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("Application has no object leaks."), std::string::npos) << text;
    ExpectNoBoxesOrErrors(text, kQuitQuestion);
    const e2e::Picture shot = Shot("buildmenu");
    ASSERT_FALSE(shot.pixels.empty()) << text;
    ExpectLike(shot, Golden("buildmenu"), "buildmenu");
}

// Closing the window ends the program as Quit does.
TEST_F(GameRun, ClosingTheWindowEndsTheProgram)
{
    environment = {{"TAMBER_TEST_INPUT", "60 close"}};
    const std::string log = (folder / "run.txt").string();
    const pid_t pid = Start(log);
    EXPECT_EQ(Finish(pid, 3 * kPatience), 0) << ReadAll(log);
    const std::string text = ReadAll(log);
    EXPECT_LT(text.find("startup: finished"), text.find("startup: shutdown: begin")) << text;
    EXPECT_NE(text.find("startup: video sequence \"extro\" played"), std::string::npos) << text;
    EXPECT_NE(text.find("Application has no object leaks."), std::string::npos) << text;
    EXPECT_EQ(text.find("ERROR: LeakSanitizer"), std::string::npos) << text;
}

// With a display (Xvfb, where setup installed it): the start-up draws its load screen and
// ends in the main menu as headless; the player clicks Quit with a real pointer (xdotool, from
// outside the program) and answers Yes, or the program is told to terminate while the question
// waits; either way the extro plays in the game's window before it closes: exit status 0, no
// X error, no leak.
TEST_F(GameRun, WithADisplayThePlayerQuitsWithTheMouse)
{
    if (!fs::exists("/usr/bin/Xvfb") || !fs::exists("/usr/bin/xdotool"))
        GTEST_SKIP() << "Xvfb and xdotool are not installed (scripts/setup installs them)";
    // The server answers before the game's first connection; one that does not within 10 s
    // is joined by a new one, up to three in all (kept running, so that each takes a display
    // number of its own), and the last one's messages are shown.
    std::vector<std::unique_ptr<VirtualDisplay>> screens;
    bool answers = false;
    for (int server = 0; server < 3 && !answers; ++server)
    {
        screens.push_back(std::make_unique<VirtualDisplay>(folder / "xvfb.txt"));
        display = screens.back()->Name();
        ASSERT_FALSE(display.empty()) << "Xvfb did not start: " << ReadAll(folder / "xvfb.txt");
        for (int tries = 0; tries < 50 && !answers; ++tries)
        {
            answers = RunOnDisplay(display, "xdotool getdisplaygeometry",
                                   folder / "xdotool.txt") == 0;
            if (!answers)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    ASSERT_TRUE(answers) << "the X server on " << display
                         << " does not answer: " << ReadAll(folder / "xdotool.txt")
                         << "\nXvfb: " << ReadAll(folder / "xvfb.txt");
    for (const bool answered : {true, false})
    {
        SCOPED_TRACE(answered ? "answered Yes" : "terminated during the question");
        fs::remove(folder / "screenshot.png");
        fs::remove_all(folder / "Logging");
        const std::string log = (folder / (answered ? "yes.txt" : "signal.txt")).string();
        const pid_t pid = Start(log);
        ASSERT_TRUE(WaitFor(log, "startup: finished", kPatience)) << ReadAll(log);
        WaitForScreenshot();
        const std::string window = "xdotool search --sync --name Tamberlund2 ";
        EXPECT_EQ(RunOnDisplay(display, window + "mousemove --window %1 " + point::kQuit +
                                            " sleep 0.3 click 1"),
                  0);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // The question waits for its answer.
        EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0);
        if (answered)
            EXPECT_EQ(RunOnDisplay(display, window + "mousemove --window %1 " + point::kYes +
                                                " sleep 0.3 click 1"),
                      0);
        else
            ::kill(pid, SIGTERM);
        EXPECT_EQ(Finish(pid, kPatience), 0) << ReadAll(log);
        const std::string text = ReadAll(log);
        EXPECT_EQ(text.find("X Error"), std::string::npos) << text;
        EXPECT_LT(text.find("load bar \"World\""), text.find("load bar \"Finished\"")) << text;
        EXPECT_NE(text.find("startup: video sequence \"extro\" played"), std::string::npos)
            << text;
        EXPECT_NE(text.find("Application has no object leaks."), std::string::npos) << text;
        EXPECT_EQ(text.find("ERROR: LeakSanitizer"), std::string::npos) << text;
        ExpectNoBoxesOrErrors(text);
        const e2e::Picture shot = ReadPicture(folder / "screenshot.png");
        ASSERT_FALSE(shot.pixels.empty()) << text;
        ExpectLike(shot, Golden("mainmenu"), "mainmenu_display");
    }
}

TEST_F(GameRun, SecondInstanceLeavesAtOnce)
{
    const std::string first = (folder / "first.txt").string();
    const pid_t pid = Start(first);
    ASSERT_TRUE(WaitFor(first, "startup: finished", kPatience)) << ReadAll(first);
    const std::string second = (folder / "second.txt").string();
    const pid_t other = Start(second);
    EXPECT_EQ(Finish(other, kPatience), 0);
    const std::string text = ReadAll(second);
    EXPECT_NE(text.find("Application active!: Tamberlund 2 is already running!"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("startup: begin"), std::string::npos) << text;
    ::kill(pid, SIGTERM);
    EXPECT_EQ(Finish(pid, kPatience), 0);
}

// The first start builds the billboard pages into "settings" beside their cache; the second
// loads them from there.
TEST_F(GameRun, BillboardPagesAreBuiltOnceAndLoadedAtTheNextStart)
{
    sharePages = false;
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        const std::string log = (folder / ("run" + std::to_string(run) + ".txt")).string();
        const pid_t pid = Start(log);
        ASSERT_TRUE(WaitFor(log, "startup: finished", kPatience)) << ReadAll(log);
        ::kill(pid, SIGTERM);
        EXPECT_EQ(Finish(pid, kPatience), 0);
        ExpectNoBoxesOrErrors(ReadAll(log));
        const std::string console = ReadAll(folder / "Logging" / "console.log");
        const size_t built = console.rfind("billboard pages built");
        const size_t loaded = console.rfind("billboard pages loaded from the cache");
        if (run == 0)
        {
            EXPECT_NE(built, std::string::npos) << console;
            EXPECT_EQ(loaded, std::string::npos) << console;
        }
        else
        {
            ASSERT_NE(loaded, std::string::npos) << console;
            EXPECT_TRUE(built == std::string::npos || built < loaded) << console;
        }
        EXPECT_TRUE(fs::exists(folder / "settings" / "sprites.def"));
        size_t pages = 0;
        for (const auto& entry : fs::directory_iterator(folder / "settings"))
            pages += entry.path().filename().string().rfind("bbtex_", 0) == 0;
        EXPECT_GE(pages, 3u); // plants, icons, light ray (and objects when any has one)
    }
}

TEST_F(GameRun, DamagedCheckedFileEndsTheStartUp)
{
    std::ofstream(folder / "init" / "world.ini", std::ios::app) << "cellsize=100\r\n";
    const std::string log = (folder / "run.txt").string();
    const pid_t pid = Start(log);
    EXPECT_EQ(Finish(pid, kPatience), 0);
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("Security check failed!"), std::string::npos) << text;
    EXPECT_EQ(text.find("load bar"), std::string::npos) << text;
    EXPECT_NE(text.find("startup: shutdown: done"), std::string::npos) << text;
}

// Without a sound output the audio system's failure is reported and the game runs on without
// sound.
TEST_F(GameRun, StartsWithoutSoundWhenThereIsNoSoundOutput)
{
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    const std::string kept = drivers ? drivers : "";
    ::setenv("ALSOFT_DRIVERS", "nosuchoutput", 1); // OpenAL Soft finds no output
    const std::string log = (folder / "run.txt").string();
    const pid_t pid = Start(log);
    if (drivers)
        ::setenv("ALSOFT_DRIVERS", kept.c_str(), 1);
    else
        ::unsetenv("ALSOFT_DRIVERS");
    ASSERT_TRUE(WaitFor(log, "startup: finished", kPatience)) << ReadAll(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << ReadAll(log);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(Finish(pid, kPatience), 0);
    const std::string errors = ReadAll(folder / "Logging" / "error.log");
    EXPECT_NE(errors.find("AUDIOSYSTEM().Initialize() failed!\nStarting without AudioSystem!"),
              std::string::npos)
        << errors;
    EXPECT_NE(ReadAll(folder / "Logging" / "debug.log")
                  .find("COMMENT: \"Can't create AudioDevice (DirectAudio)!\""),
              std::string::npos);
}

// The constant in the program agrees with the checked files of data/ (tools/data-digests
// rewrites it after a change).
TEST(DataFileDigests, MatchTheSampleDataTree)
{
    const fs::path previous = fs::current_path();
    fs::current_path(fs::path(TAMBER_SOURCE_DIR) / "data");
    shell::ResetDefinitionValues();
    const bool read = shell::ReadDefinitionFile("tamberlund2");
    const bool verified = shell::VerifyDataFiles(read);
    shell::ResetDefinitionValues();
    fs::current_path(previous);
    EXPECT_TRUE(read);
    EXPECT_TRUE(verified);
}

// The work folder's copy of data/ keeps the files' times, so that billboard pages made on one
// copy pass the game's age check on another; a copy that a test changed (a file rewritten, one
// added) is told apart and neither gets nor gives pages.
TEST(KeptBillboardPages, GoOnlyBetweenUnchangedCopies)
{
    const fs::path folder =
        fs::temp_directory_path() / ("tamber_pages_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    pages::CopyData(folder);
    const fs::path source = fs::path(TAMBER_SOURCE_DIR) / "data" / "init" / "world.ini";
    EXPECT_EQ(fs::last_write_time(folder / "init" / "world.ini"), fs::last_write_time(source));
    EXPECT_TRUE(pages::Unchanged(folder));
    // The program and the save game the fixture adds do not count as changes.
    std::ofstream(folder / "tamberlund2") << "program";
    std::ofstream(folder / "save" / "Zoo 1.sav") << "save";
    EXPECT_TRUE(pages::Unchanged(folder));

    // A page set goes from a run's folder into the store and from there into another copy.
    std::ofstream(folder / "settings" / "sprites.def") << "pages";
    std::ofstream(folder / "settings" / "bbtex_0_0_128x128.dds") << "page";
    std::ofstream(folder / "settings" / "config.ini") << "config=user.cfg\r\n";
    const fs::path store = folder.string() + "_store/pages_1";
    fs::create_directories(store.parent_path());
    pages::Give(folder, store);
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(store))
        kept.push_back(entry.path().filename().string());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"bbtex_0_0_128x128.dds", "sprites.def"}));
    const fs::path other = folder.string() + "_other";
    pages::CopyData(other);
    EXPECT_TRUE(pages::Take(store, other));
    EXPECT_EQ(ReadAll(other / "settings" / "sprites.def"), "pages");
    EXPECT_FALSE(pages::Take(store.string() + "_missing", other / "nowhere"));

    // A rewritten file (same size, new time) and an added file each make a changed copy.
    fs::remove_all(other);
    pages::CopyData(other);
    std::ofstream(other / "init" / "world.ini", std::ios::app) << "";
    fs::last_write_time(other / "init" / "world.ini",
                        fs::last_write_time(source) + std::chrono::seconds(5));
    EXPECT_FALSE(pages::Unchanged(other));
    fs::remove_all(other);
    pages::CopyData(other);
    std::ofstream(other / "init" / "custom.def") << "tobra41\n";
    EXPECT_FALSE(pages::Unchanged(other));
    fs::remove_all(other);
    fs::remove_all(folder);
    fs::remove_all(store.parent_path());
}
