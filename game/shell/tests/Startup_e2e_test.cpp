// The program itself, headless on a copy of the sample data tree: start-up, close on SIGTERM,
// shutdown, leak report; a second instance; a damaged checked file. Players' runs: mouse and
// keys pushed into SDL's event queue by the program's test hook (TAMBER_TEST_INPUT), so they
// reach the game through its own input layers, and, where Xvfb and xdotool are installed, a
// run on a virtual display driven from outside.
#include "game/shell/DefinitionFiles.h"
#include "game/shell/IntegrityCheck.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <link.h>
#include <regex>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// How long a step of the program may take before it counts as stuck. A sanitised build on a
// loaded two-core machine starts far slower than a desktop (the OpenGL driver on llvmpipe
// included); the waits end as soon as the step is seen, so a generous bound costs nothing
// when all is well.
constexpr double kPatience = 120.0;

fs::path FindProgram()
{
    const fs::path self = fs::read_symlink("/proc/self/exe").parent_path();
    for (const fs::path& candidate : {self / "tamberlund2", self.parent_path() / "tamberlund2",
                                      self.parent_path() / "game" / "tamberlund2"})
        if (fs::exists(candidate))
            return candidate;
    return {};
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Picture
{
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels; // RGB rows
};

// Empty pixels when the file cannot be read as PNG.
Picture ReadPicture(const fs::path& path)
{
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.pixels = std::move(pixels);
    return picture;
}

void WritePicture(const fs::path& path, const Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGB;
    png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr);
}

// A loose comparison: another driver may rasterise edges and blend a little differently, so a
// pixel counts as different only beyond a small tolerance, and a few such pixels are allowed.
// On a failure the actual picture and an amplified difference are written beside the tests.
void ExpectLike(const Picture& actual, const Picture& golden, const std::string& name)
{
    const fs::path out = fs::read_symlink("/proc/self/exe").parent_path();
    if (std::getenv("TAMBER_WRITE_GOLDEN") && !actual.pixels.empty())
    {
        WritePicture(fs::path(TAMBER_SOURCE_DIR) / "game/shell/tests/golden" / (name + ".png"),
                     actual);
        return;
    }
    if (golden.pixels.empty())
    {
        WritePicture(out / (name + "_actual.png"), actual);
        FAIL() << "golden image " << name << " is missing; see "
               << (out / (name + "_actual.png")).string();
    }
    constexpr int kTolerance = 24;
    constexpr double kAllowedShare = 0.01;
    bool alike = actual.width == golden.width && actual.height == golden.height;
    size_t different = 0;
    Picture difference = golden;
    if (alike)
    {
        for (size_t i = 0; i < actual.pixels.size(); i += 3)
        {
            int worst = 0;
            for (size_t c = 0; c < 3; ++c)
            {
                const int d = std::abs(int(actual.pixels[i + c]) - int(golden.pixels[i + c]));
                worst = std::max(worst, d);
                difference.pixels[i + c] = static_cast<uint8_t>(std::min(255, d * 4));
            }
            if (worst > kTolerance)
                ++different;
        }
        alike = different <= size_t(double(actual.pixels.size() / 3) * kAllowedShare);
    }
    if (alike)
        return;
    WritePicture(out / (name + "_actual.png"), actual);
    if (actual.width == golden.width && actual.height == golden.height)
        WritePicture(out / (name + "_difference.png"), difference);
    ADD_FAILURE() << name << ": " << actual.width << "x" << actual.height << " against "
                  << golden.width << "x" << golden.height << ", " << different
                  << " pixels differ; see " << (out / (name + "_actual.png")).string();
}

Picture Golden(const std::string& name)
{
    return ReadPicture(fs::path(TAMBER_SOURCE_DIR) / "game/shell/tests/golden" / (name + ".png"));
}

// The shared library a sanitised program must load first ("" when this build has none).
std::string SanitizerRuntime()
{
    std::string found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("libasan.so") != std::string::npos)
                *static_cast<std::string*>(data) = name;
            return 0;
        },
        &found);
    return found;
}

// An X server of its own (Xvfb picks a free display number) for the runs with a display.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        if (!fs::exists("/usr/bin/Xvfb"))
            return;
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0)
        {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0",
                    "1280x1024x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(90);
        }
        ::close(fds[1]);
        char text[16] = {};
        const ssize_t got = ::read(fds[0], text, sizeof text - 1);
        ::close(fds[0]);
        if (got > 0)
            m_name = ":" + std::to_string(std::atoi(text));
    }
    ~VirtualDisplay()
    {
        if (m_pid > 0)
        {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // ":N", or empty without Xvfb.
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

// Runs a command with DISPLAY set; its exit status.
int RunOnDisplay(const std::string& display, const std::string& command)
{
    return std::system(("DISPLAY=" + display + " " + command + " >/dev/null 2>&1").c_str());
}

// A copy of data/ with the program beside it, and a private lock folder.
class GameRun : public ::testing::Test
{
protected:
    fs::path folder;
    fs::path lockFolder;
    // Set in the program's environment besides the usual variables.
    std::vector<std::pair<std::string, std::string>> environment;
    // The X display to run on (":N"); empty: headless.
    std::string display;

    void SetUp() override
    {
        const fs::path program = FindProgram();
        ASSERT_FALSE(program.empty()) << "tamberlund2 is not built next to the tests";
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = fs::temp_directory_path() / ("tamber_e2e_" + std::to_string(::getpid()) + name);
        lockFolder = folder.string() + "_locks";
        fs::remove_all(folder);
        fs::remove_all(lockFolder);
        fs::create_directories(lockFolder);
        fs::copy(fs::path(TAMBER_SOURCE_DIR) / "data", folder, fs::copy_options::recursive);
        // scripts/play leaves its own build of the program in data/: this build replaces it.
        fs::copy_file(program, folder / "tamberlund2", fs::copy_options::overwrite_existing);
        // One save game for the load screen to list (the background level, saved as a game).
        fs::create_directories(folder / "save");
        fs::copy_file(folder / "level" / "mainmenu.krv", folder / "save" / "Zoo 1.sav");
    }
    void TearDown() override
    {
        fs::remove_all(folder);
        fs::remove_all(lockFolder);
    }

    // Starts the program; its standard error goes to `log`.
    pid_t Start(const std::string& log)
    {
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            if (::chdir(folder.c_str()) != 0)
                ::_exit(90);
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 2);
            ::dup2(fd, 1);
            ::setenv("XDG_RUNTIME_DIR", lockFolder.c_str(), 1);
            ::setenv("ASAN_OPTIONS", "detect_leaks=1", 0);
            if (display.empty())
            {
                ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
                // Mesa's OpenGL drivers keep allocations of their own until the process ends.
                ::setenv("LSAN_OPTIONS",
                         "suppressions=" TAMBER_SOURCE_DIR "/platform/d3d9/tests/mesa-leaks.supp",
                         0);
            }
            else
            {
                ::unsetenv("SDL_VIDEODRIVER");
                ::setenv("DISPLAY", display.c_str(), 1);
                // On a display the window's OpenGL driver is unloaded before the leak report,
                // which would then name none of its allocations: it stays loaded, so that the
                // suppressions (Mesa's and the session bus library's) find it.
                ::setenv("LSAN_OPTIONS",
                         "suppressions=" TAMBER_SOURCE_DIR "/game/shell/tests/display-leaks.supp",
                         1);
                const std::string runtime = SanitizerRuntime();
                if (!runtime.empty())
                    ::setenv("LD_PRELOAD",
                             (runtime + " /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so").c_str(),
                             1);
            }
            ::setenv("TAMBER_TEST_SCREENSHOT", (folder / "screenshot.png").c_str(), 1);
            ::setenv("TAMBER_TEST_SCREENSHOT_FRAME", "60", 1);
            for (const auto& [name, value] : environment)
                ::setenv(name.c_str(), value.c_str(), 1);
            ::execl("./tamberlund2", "./tamberlund2", static_cast<char*>(nullptr));
            ::_exit(91);
        }
        return pid;
    }

    // Waits up to `seconds` for the text in the log; false when it never came.
    bool WaitFor(const std::string& log, const std::string& text, double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end)
        {
            if (ReadAll(log).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The exit status, or -1 after killing a program that did not end within `seconds`.
    int Finish(pid_t pid, double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (std::chrono::steady_clock::now() < end)
        {
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }

    // A screenshot the run took (the writer's own format, see data/init/screenshot.ini).
    Picture Shot(const std::string& name) const { return ReadPicture(folder / (name + ".png")); }

    // The start-up and every level load went without a message box or an error entry: the
    // run's log names every box a headless run answers, the logs every error and debug entry
    // (each of which shows a box on a display).
    // `asked` is a box the player's own action opened (headless runs answer it at once with
    // its first button, which the test relies on).
    void ExpectNoBoxesOrErrors(std::string text, const std::string& asked = {}) const
    {
        if (!asked.empty())
            for (size_t at; (at = text.find("[message box] " + asked)) != std::string::npos;)
                text.erase(at, asked.size() + 14);
        EXPECT_EQ(text.find("[message box]"), std::string::npos) << text;
        EXPECT_EQ(text.find("ERROR!"), std::string::npos) << text;
        EXPECT_EQ(ReadAll(folder / "Logging" / "error.log"), "");
        EXPECT_EQ(ReadAll(folder / "Logging" / "debug.log"), "");
    }

    // Waits for the kept screenshot (at most the patience), then a few frames more.
    void WaitForScreenshot() const
    {
        const auto shown =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
        while (!fs::exists(folder / "screenshot.png") && std::chrono::steady_clock::now() < shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
};
} // namespace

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
    const Picture shot = ReadPicture(folder / "screenshot.png");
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
        const Picture shot = ReadPicture(folder / "screenshot.png");
        ASSERT_FALSE(shot.pixels.empty()) << text;
        EXPECT_EQ(shot.width, large ? 1280u : 1024u);
        const std::string name = large ? "mainmenu_gui_1280" : "mainmenu_gui";
        ExpectLike(shot, Golden(name), name);
    }
}

// Window points of the screens' widgets (data/init/menu, 1024 x 768).
namespace point
{
constexpr const char* kLoad = "512 272";     // main menu: Load game
constexpr const char* kCampaign = "512 328"; // main menu: Campaign
constexpr const char* kFreePlay = "512 384";
constexpr const char* kOptions = "512 440";
constexpr const char* kCredits = "512 496";
constexpr const char* kQuit = "512 552";
constexpr const char* kFirstFile = "482 178";  // load screen: the first file of the list
constexpr const char* kAccept = "352 616";     // load screen: Load
constexpr const char* kIngameQuit = "512 560"; // in-game menu: Quit game
constexpr const char* kYes = "382 464";        // the small message box: Yes
constexpr const char* kCreditsBack = "512 650";
constexpr const char* kLevelNext = "812 664";   // level and map selection: Start
constexpr const char* kLevelBack = "212 664";   // level and map selection: Back
constexpr const char* kBriefingPlay = "512 610"; // mission briefing: Play
constexpr const char* kIngameMainMenu = "512 504"; // in-game menu: Main menu
constexpr const char* kOptionsCancel = "742 658"; // options screen: Cancel
} // namespace point

std::string Click(int frame, const char* at)
{
    return std::to_string(frame) + " click " + at + "; ";
}

// The quit question (a box: headless it is answered at once with its first button, Yes).
constexpr char kQuitQuestion[] = "Warning: Do you really want to quit Tamberlund 2?";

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
        const Picture shot = Shot(name);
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
    const Picture options = Shot("options");
    ASSERT_FALSE(options.pixels.empty()) << text;
    ExpectLike(options, Golden("options"), "options");
    // Still the main menu after the clicks and the options' cancel, as at its first frame.
    ExpectLike(Shot("disabled"), Golden("mainmenu"), "disabled");
    const Picture credits = Shot("credits");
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
        const Picture shot = Shot(name);
        ASSERT_FALSE(shot.pixels.empty()) << name << "\n" << text;
        ExpectLike(shot, Golden(name), name);
    }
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
    VirtualDisplay screen;
    if (screen.Name().empty() || !fs::exists("/usr/bin/xdotool"))
        GTEST_SKIP() << "Xvfb and xdotool are not installed (scripts/setup installs them)";
    display = screen.Name();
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
        const Picture shot = ReadPicture(folder / "screenshot.png");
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
