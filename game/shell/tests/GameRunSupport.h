#pragma once
// The end-to-end runs' fixture: the program built beside the tests, started headless (or on a
// virtual display) in a copy of data/, with its log, screenshots and golden images; the window
// points of the screens a player clicks through.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <link.h>
#include <regex>
#include <sstream>
#include <sys/prctl.h>
#include <system_error>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace e2e
{
namespace fs = std::filesystem;

// How long a step of the program may take before it counts as stuck. A sanitised build on a
// loaded two-core machine starts far slower than a desktop (the OpenGL driver on llvmpipe
// included); the waits end as soon as the step is seen, so a generous bound costs nothing
// when all is well.
constexpr double kPatience = 300.0;

inline fs::path FindProgram()
{
    const fs::path self = fs::read_symlink("/proc/self/exe").parent_path();
    for (const fs::path& candidate : {self / "tamberlund2", self.parent_path() / "tamberlund2",
                                      self.parent_path() / "game" / "tamberlund2"})
        if (fs::exists(candidate))
            return candidate;
    return {};
}

inline std::string ReadAll(const fs::path& path)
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
inline Picture ReadPicture(const fs::path& path)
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

inline void WritePicture(const fs::path& path, const Picture& picture)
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
// A picture with parts placed at random (falling drops) may allow a larger share.
inline void ExpectLike(const Picture& actual, const Picture& golden, const std::string& name,
                       double allowedShare = 0.01)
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
        alike = different <= size_t(double(actual.pixels.size() / 3) * allowedShare);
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

inline Picture Golden(const std::string& name)
{
    return ReadPicture(fs::path(TAMBER_SOURCE_DIR) / "game/shell/tests/golden" / (name + ".png"));
}

// The shared library a sanitised program must load first ("" when this build has none).
inline std::string SanitizerRuntime()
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

// In a child just forked from the test: the child is killed when the test process ends, so that
// a test stopped from outside (ctest's timeout, a kill) leaves no game or display server running.
inline void EndWithTheTest(pid_t test)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != test)
        ::_exit(92);
}

// An X server of its own (Xvfb picks a free display number) for the runs with a display; its
// messages go to the given file, so that a server that does not answer explains itself.
class VirtualDisplay
{
public:
    explicit VirtualDisplay(const fs::path& messages)
    {
        if (!fs::exists("/usr/bin/Xvfb"))
            return;
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        const pid_t test = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0)
        {
            EndWithTheTest(test);
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int log = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(log >= 0 ? log : ::open("/dev/null", O_WRONLY), 2);
            ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0",
                    "1280x1024x24", "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(90);
        }
        ::close(fds[1]);
        char text[16] = {};
        const ssize_t got = ::read(fds[0], text, sizeof text - 1);
        ::close(fds[0]);
        if (got > 0)
            m_name = ":" + std::to_string(std::atoi(text));
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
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
inline int RunOnDisplay(const std::string& display, const std::string& command,
                        const fs::path& output = "/dev/null")
{
    return std::system(
        ("DISPLAY=" + display + " " + command + " >'" + output.string() + "' 2>&1").c_str());
}

// The billboard pages a start-up builds (about a tenth of a sanitised start) are kept for the
// runs after it. The game loads its pages from settings/ when they are not older than the
// newest of the files they are made from; the work folders' copies of data/ keep the files'
// times, so a page set made on an unchanged copy passes that check on every other unchanged
// copy. Only such copies give and take pages: a run on a copy that a test has changed (a
// definition, a setting) builds its own as before. The kept set belongs to one build of the
// program and one state of data/.
namespace pages
{
// A file of the page set the game writes into settings/.
inline bool IsPageFile(const fs::path& relative)
{
    const std::string name = relative.filename().string();
    return relative.parent_path() == "settings" &&
           (name == "sprites.def" || name.rfind("bbtex_", 0) == 0);
}

// What a program left in data/ when it ran there (scripts/play): the page set and the binary
// shaders. None of it is copied, so that a run never starts with the leftovers of another build.
inline bool IsLeftover(const fs::path& relative)
{
    std::string extension = relative.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return IsPageFile(relative) || (relative.parent_path() == "shader" && extension == ".nsb");
}

struct Stamp
{
    uintmax_t size = 0;
    fs::file_time_type time;
};
using Manifest = std::vector<std::pair<std::string, Stamp>>;

// Every file of the source data/ that a work folder gets, sorted by its relative path.
inline const Manifest& SourceFiles()
{
    static const Manifest files = [] {
        Manifest list;
        const fs::path root = fs::path(TAMBER_SOURCE_DIR) / "data";
        for (const auto& entry : fs::recursive_directory_iterator(root))
        {
            const fs::path relative = entry.path().lexically_relative(root);
            if (entry.is_regular_file() && !IsLeftover(relative) && relative != "tamberlund2")
                list.push_back({relative.generic_string(), {entry.file_size(), entry.last_write_time()}});
        }
        std::sort(list.begin(), list.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        return list;
    }();
    return files;
}

// The copy of data/ into the work folder, each file with its source's time.
inline void CopyData(const fs::path& folder)
{
    const fs::path root = fs::path(TAMBER_SOURCE_DIR) / "data";
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_directory())
            fs::create_directories(folder / entry.path().lexically_relative(root));
    for (const auto& [relative, stamp] : SourceFiles())
    {
        fs::copy_file(root / relative, folder / relative, fs::copy_options::overwrite_existing);
        fs::last_write_time(folder / relative, stamp.time);
    }
}

// True when the work folder holds the copy of data/ unchanged: the same files with the same
// sizes and times, and nothing else but what the fixture adds (the program, the save game).
inline bool Unchanged(const fs::path& folder)
{
    const Manifest& source = SourceFiles();
    size_t matched = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
    {
        if (!entry.is_regular_file())
            continue;
        const std::string relative = entry.path().lexically_relative(folder).generic_string();
        if (relative == "tamberlund2" || relative == "save/Zoo 1.sav")
            continue;
        const auto it = std::lower_bound(
            source.begin(), source.end(), relative,
            [](const auto& file, const std::string& name) { return file.first < name; });
        if (it == source.end() || it->first != relative || it->second.size != entry.file_size() ||
            it->second.time != entry.last_write_time())
            return false;
        ++matched;
    }
    return matched == source.size();
}

// The folder of the kept page set for this build of the program (the one built beside the
// tests, not a work folder's copy) and this state of data/, beside the test program.
inline fs::path Store(const fs::path& program)
{
    std::string key = std::to_string(fs::file_size(program)) + " " +
                      std::to_string(fs::last_write_time(program).time_since_epoch().count());
    for (const auto& [relative, stamp] : SourceFiles())
        key += "\n" + relative + " " + std::to_string(stamp.size) + " " +
               std::to_string(stamp.time.time_since_epoch().count());
    std::ostringstream name;
    name << "pages_" << std::hex << std::hash<std::string>{}(key);
    return fs::read_symlink("/proc/self/exe").parent_path() / "e2e_pages" / name.str();
}

// Copies the kept page set into the work folder; false (and nothing left behind) without one.
inline bool Take(const fs::path& store, const fs::path& folder)
{
    std::error_code error;
    std::vector<fs::path> copied;
    for (const auto& entry : fs::directory_iterator(store, error))
    {
        const fs::path to = folder / "settings" / entry.path().filename();
        if (!fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing, error))
            break;
        copied.push_back(to);
    }
    if (!error && !copied.empty())
        return true;
    for (const fs::path& file : copied)
        fs::remove(file, error);
    return false;
}

// Keeps the page set of a run that started on an unchanged copy, unless one is kept already.
// The set goes in whole under its final name, so that no run ever sees half of one; sets of
// other builds are dropped.
inline void Give(const fs::path& folder, const fs::path& store)
{
    std::error_code error;
    if (fs::exists(store, error) || !fs::exists(folder / "settings" / "sprites.def", error))
        return;
    const fs::path staging = store.string() + "_" + std::to_string(::getpid());
    fs::remove_all(staging, error);
    fs::create_directories(staging, error);
    for (const auto& entry : fs::directory_iterator(folder / "settings", error))
        if (IsPageFile(fs::path("settings") / entry.path().filename()))
            fs::copy_file(entry.path(), staging / entry.path().filename(), error);
    if (error)
    {
        fs::remove_all(staging, error);
        return;
    }
    fs::rename(staging, store, error);
    if (error)
    {
        fs::remove_all(staging, error);
        return;
    }
    for (const auto& entry : fs::directory_iterator(store.parent_path(), error))
        if (entry.path() != store && entry.path().filename().string().find('_', 6) ==
                                          std::string::npos)
            fs::remove_all(entry.path(), error);
}
} // namespace pages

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
    // Whether a headless start on an unchanged copy of data/ gets the billboard pages kept from
    // an earlier run (and gives its own when none are kept); a test of the pages' building
    // turns it off.
    bool sharePages = true;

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
        pages::CopyData(folder);
        // scripts/play leaves its own build of the program in data/: this build replaces it.
        fs::copy_file(program, folder / "tamberlund2", fs::copy_options::overwrite_existing);
        // One save game for the load screen to list (the background level, saved as a game).
        fs::create_directories(folder / "save");
        fs::copy_file(folder / "level" / "mainmenu.krv", folder / "save" / "Zoo 1.sav");
    }
    void TearDown() override
    {
        // A failed run's logs stay beside the test program (the work folder goes), so that a
        // failure seen once, on a loaded machine say, can be explained afterwards.
        if (HasFailure())
        {
            const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            const fs::path out = fs::read_symlink("/proc/self/exe").parent_path();
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(folder, error))
                if (entry.is_regular_file() && entry.path().extension() == ".txt")
                    fs::copy_file(entry.path(), out / (test + "_" + entry.path().filename().string()),
                                  fs::copy_options::overwrite_existing, error);
        }
        fs::remove_all(folder);
        fs::remove_all(lockFolder);
    }

    // Starts the program; its standard error goes to `log`.
    pid_t Start(const std::string& log)
    {
        bool giver = false;
        if (sharePages && display.empty() && pages::Unchanged(folder))
            giver = !pages::Take(pages::Store(FindProgram()), folder);
        const pid_t test = ::getpid();
        const pid_t pid = ::fork();
        if (pid > 0 && giver)
            m_pageGiver = pid;
        if (pid == 0)
        {
            EndWithTheTest(test);
            if (::chdir(folder.c_str()) != 0)
                ::_exit(90);
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 2);
            ::dup2(fd, 1);
            ::setenv("XDG_RUNTIME_DIR", lockFolder.c_str(), 1);
            // This compiler's sanitizer runtime takes a thread-local block of a library that is
            // loaded at run time (the OpenGL driver's code generator has such blocks, allocated
            // when a thread first uses them) for an old C library's layout whenever the block
            // lands 16 bytes past a page boundary, and reads a bogus range from the bytes before
            // it: the leak check at the end then faults scanning that range ("Tracer caught
            // signal 11"), by chance of where the block landed. The blocks are ordinary heap
            // blocks reachable from the thread's own records, so the check loses nothing when the
            // runtime leaves them alone.
            const char* asan = std::getenv("ASAN_OPTIONS");
            const std::string options = asan && *asan ? asan : "detect_leaks=1";
            ::setenv("ASAN_OPTIONS", (options + ":intercept_tls_get_addr=0").c_str(), 1);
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
            // Headless runs go on the frame clock: a replay's frame N comes at the same game
            // time however loaded the machine is, and never waits for the frame-rate cap. On a
            // display the X server's own events come in real time.
            ::setenv("TAMBER_FRAME_CLOCK", display.empty() ? "1" : "0", 1);
            // Headless, only the frames a shot reads are drawn (the rest of every frame runs
            // as usual): drawing the others would cost most of a replay's time. Set from
            // outside, the variable is kept ("draw" draws every frame).
            if (display.empty())
                ::setenv("TAMBER_TEST_UNSEEN_FRAMES", "skip", 0);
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
            {
                const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                if (pid == m_pageGiver && code == 0)
                    pages::Give(folder, pages::Store(FindProgram()));
                return code;
            }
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

    // Runs the program to its end (at most `patiences` patiences, four unless a long replay asks
    // for more) and returns its log, having checked that it ended well, without object leaks,
    // message boxes (but the one `asked`, see ExpectNoBoxesOrErrors) or error entries.
    std::string RunToTheEnd(const std::string& asked = {}, double patiences = 4.0)
    {
        const std::string log = (folder / "run.txt").string();
        const pid_t pid = Start(log);
        EXPECT_EQ(Finish(pid, patiences * kPatience), 0) << ReadAll(log);
        const std::string text = ReadAll(log);
        EXPECT_NE(text.find("Application has no object leaks."), std::string::npos) << text;
        ExpectNoBoxesOrErrors(text, asked);
        return text;
    }

    // Each named screenshot of the run against its golden picture.
    void ExpectShotsLikeGoldens(std::initializer_list<const char*> names,
                                const std::string& log) const
    {
        for (const char* name : names)
        {
            const Picture shot = Shot(name);
            if (shot.pixels.empty())
                ADD_FAILURE() << "no screenshot " << name << "\n" << log;
            else
                ExpectLike(shot, Golden(name), name);
        }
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

private:
    // The run started on an unchanged copy without kept pages: it gives its own when it ends well.
    pid_t m_pageGiver = -1;
};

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
constexpr const char* kOptionsOk = "282 658";     // options screen: OK
constexpr const char* kAudioTab = "432 130";      // options screen: the audio tab
constexpr const char* kPresetButton = "676 170";  // options screen: the preset list's button
constexpr const char* kHighPreset = "580 216";    // the preset list's second entry, "high"
constexpr const char* kFirstSlider = "560 216";   // options screen: the first row's scroll bar
constexpr const char* kSummaryToggle = "194 662"; // mission end: the summary's switch
constexpr const char* kContinue = "562 660";      // mission end: Continue
constexpr const char* kAnimals = "204 720";       // build menu: the animal category
constexpr const char* kFirstItem = "42 598";      // build menu: the list's first item
constexpr const char* kUndo = "480 720";          // build menu: undo
constexpr const char* kMeadow = "600 420";        // the zoo's open ground, east of the way
} // namespace point

inline std::string Click(int frame, const char* at)
{
    return std::to_string(frame) + " click " + at + "; ";
}

// From the main menu into the sample zoo: the campaign, its first level, the briefing's play
// button. The zoo runs from about frame 250 on.
inline std::string IntoTheSampleZoo()
{
    return Click(50, point::kCampaign) + Click(90, point::kLevelNext) +
           Click(210, point::kBriefingPlay);
}

// The "test state:" lines of a run's log: the focused object ("-" for none) and whether the
// game was paused.
struct TestState
{
    std::string focused;
    int paused = 0;
};

inline std::vector<TestState> TestStates(const std::string& log)
{
    std::vector<TestState> states;
    const std::regex line("test state: focused (\\S+) money -?[0-9]+ paused ([01])");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
         ++it)
        states.push_back({(*it)[1].str(), std::stoi((*it)[2].str())});
    return states;
}

// The "state animal/zebra" lines: the selection, the money, the pause and the zebras.
struct PlayState
{
    std::string focused;
    long long money = 0;
    int paused = 0;
    int zebras = 0;
};

inline std::vector<PlayState> PlayStates(const std::string& log)
{
    std::vector<PlayState> states;
    const std::regex line("test state: focused (\\S+) money (-?[0-9]+) paused ([01]) "
                          "animal/zebra ([0-9]+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
         ++it)
        states.push_back({(*it)[1].str(), std::stoll((*it)[2].str()), std::stoi((*it)[3].str()),
                          std::stoi((*it)[4].str())});
    return states;
}

// The quit question (a box: headless it is answered at once with its first button, Yes).
constexpr char kQuitQuestion[] = "Warning: Do you really want to quit Tamberlund 2?";
} // namespace e2e
