// The program itself, headless on a copy of the sample data tree: start-up, close on SIGTERM,
// shutdown, leak report; a second instance; a damaged checked file.
#include "game/shell/DefinitionFiles.h"
#include "game/shell/IntegrityCheck.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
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

// A copy of data/ with the program beside it, and a private lock folder.
class GameRun : public ::testing::Test
{
protected:
    fs::path folder;
    fs::path lockFolder;
    // Set in the program's environment besides the usual variables.
    std::vector<std::pair<std::string, std::string>> environment;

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
            ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
            ::setenv("XDG_RUNTIME_DIR", lockFolder.c_str(), 1);
            ::setenv("ASAN_OPTIONS", "detect_leaks=1", 0);
            // Mesa's OpenGL drivers keep allocations of their own until the process ends.
            ::setenv("LSAN_OPTIONS",
                     "suppressions=" TAMBER_SOURCE_DIR "/platform/d3d9/tests/mesa-leaks.supp", 0);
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
    EXPECT_EQ(text.find("ERROR!"), std::string::npos) << text;
    // The sample data's items and levels load without a single warning box.
    EXPECT_EQ(text.find("[message box]"), std::string::npos) << text;
    EXPECT_EQ(ReadAll(folder / "Logging" / "error.log"), "");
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
    environment = {{"TAMBER_TEST_GUI", "The keepers have opened the gates."}};
    const std::string log = (folder / "run.txt").string();
    const pid_t pid = Start(log);
    ASSERT_TRUE(WaitFor(log, "startup: finished", kPatience)) << ReadAll(log);
    WaitForScreenshot();
    ::kill(pid, SIGTERM);
    EXPECT_EQ(Finish(pid, kPatience), 0);
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("Application has no object leaks."), std::string::npos) << text;
    const Picture shot = ReadPicture(folder / "screenshot.png");
    ASSERT_FALSE(shot.pixels.empty()) << text;
    ExpectLike(
        shot, ReadPicture(fs::path(TAMBER_SOURCE_DIR) / "game/shell/tests/golden/mainmenu_gui.png"),
        "mainmenu_gui");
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
