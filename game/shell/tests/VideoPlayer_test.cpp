// The video player: files found by base name, pictures on the window timer, skipping, a clip
// encoded in the test played on the recording output, undecodable entries skipped.
#include "game/shell/VideoPlayer.h"
#include "game/shell/tests/ShellTestSupport.h"
#include "platform/dshow/ScriptedMedia.h"
#include "platform/dshow/tests/TestClip.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessageQueue.h"

#include <SDL.h>

namespace fs = std::filesystem;
using namespace platform;

namespace
{
// Each test writes its media into a temporary folder, hands the player a playlist of base names
// and calls PlayAll. Messages taken during playback reach Route, which turns them into the
// player's event codes. The scripted runtime records pictures, frames and target areas, and the
// manual clock tells how much playing time went by. SetUp installs runtime and clock globally, so
// TearDown has to take them out again before the fixture's members die.
class VideoPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitializeVideo());
        window = CreateMainWindow("video", 320, 240, false);
        ASSERT_NE(window, nullptr);
        SetMediaRuntime(&media);
        SetClockSource(&clock);
        // Messages left over from window creation or an earlier test would be counted in routed
        // and could skip an entry.
        ClearMessageQueue();
        // Ten frames of 64x48 at 10 a second last one second; short.avi's four last 0.4 s. The
        // differing widths show which clip a recorded frame came from.
        ASSERT_TRUE(mediatest::WriteClip(Path("introextro/movie.avi"), 10, 64, 48, 10));
        ASSERT_TRUE(mediatest::WriteClip(Path("introextro/short.avi"), 4, 32, 16, 10));
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 24, SDL_PIXELFORMAT_RGB24);
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(SDL_SaveBMP(surface, Path("introextro/Logo.BMP").c_str()), 0);
        SDL_FreeSurface(surface);
        // The extension lets the file be found by name, but its content is no clip, so it fails
        // only when played.
        work.Write("introextro/broken.avi", std::string(3000, 'z'));
        player.SetDispatcher([this](const WindowMessage& m) { Route(m); });
    }
    void TearDown() override
    {
        // The player lets go first, while its window, clock and media runtime are still in place.
        player.Release();
        ClearMessageQueue();
        SetClockSource(nullptr);
        SetMediaRuntime(nullptr);
        DestroyWindow(window);
    }
    std::string Path(const std::string& relative) const
    {
        // The parent folder must exist before a writer such as SDL_SaveBMP can create the file.
        fs::create_directories((work.folder / relative).parent_path());
        return (work.folder / relative).string();
    }
    std::string Folder() const { return (work.folder / "introextro").string(); }
    // The application's routing while a sequence plays.
    void Route(const WindowMessage& m)
    {
        // Counts every dispatched message, also those that match no branch below.
        ++routed;
        if (m.message == WM_KEYUP || m.message == WM_LBUTTONUP)
            player.OnEvent(1);
        else if (m.message == WM_TIMER && m.wParam == player.GetTimerId())
            player.OnEvent(2);
        else if (m.message == VideoPlayer::kNotifyMessage)
            player.OnEvent(0);
    }
    // The clock is built with 1000 ticks a second, so a counter of 20900 reads as 20.9 s.
    double Seconds() { return static_cast<double>(clock.Counter()) / 1000.0; }

    TempWorkingFolder work;
    ScriptedMediaRuntime media;
    ManualClock clock{1000};
    HWND window = nullptr;
    VideoPlayer player;
    int routed = 0;
};
} // namespace

TEST_F(VideoPlayerTest, FilesAreFoundByBaseNameWithoutCaseAndInSubFolders)
{
    // Only the last extension is dropped: "clip.final" has to match Clip.Final.AVI.
    work.Write("introextro/sub/deeper/Clip.Final.AVI", "x");
    fs::create_directories(work.folder / "introextro" / "movie2"); // a folder is no file
    const std::string deep(300, 'd');                                 // no 260-character limit
    work.Write("introextro/" + deep.substr(0, 200) + "/" + deep.substr(0, 100) + "/far.avi", "x");
    const struct
    {
        const char* name;
        const char* found; // below the folder, "" for none
    } cases[] = {
        {"logo", "/Logo.BMP"},
        {"MOVIE", "/movie.avi"},
        {"sub\\deeper\\clip.final", "/sub/deeper/Clip.Final.AVI"},
        {"Logo.BMP", ""},
        {"movie2", ""},
        {"nothing", ""},
    };
    // Sub-folders are joined as written; the path resolves on the file system.
    for (const auto& c : cases)
        EXPECT_EQ(NormalisePath(VideoPlayer::FindFile(c.name, Folder())),
                  *c.found ? Folder() + c.found : std::string())
            << c.name;
    const std::string far = VideoPlayer::FindFile(
        deep.substr(0, 200) + "\\" + deep.substr(0, 100) + "\\FAR", Folder());
    EXPECT_GT(far.size(), 300u);
    EXPECT_TRUE(fs::exists(NormalisePath(far)));

    // Names without a file are dropped when the list is set; the others keep their order.
    player.SetPlaylist({"nothing", "movie", "logo", "gone"}, Folder());
    EXPECT_EQ(player.GetPlaylist(),
              (std::vector<std::string>{Folder() + "/movie.avi", Folder() + "/Logo.BMP"}));
}

TEST_F(VideoPlayerTest, FullScreenShowsThePictureForTwentySecondsThenPlaysTheClip)
{
    ASSERT_TRUE(player.Init(window, 800, 600, true));
    player.SetPlaylist({"logo", "broken", "movie"}, Folder());
    // The broken clip still counts here, because its file exists.
    ASSERT_EQ(player.GetPlaylist().size(), 3u);
    EXPECT_TRUE(player.PlayAll());
    ASSERT_EQ(media.video.pictures.size(), 1u);
    EXPECT_EQ(media.video.pictures[0], Folder() + "/Logo.BMP 800x600");
    ASSERT_EQ(media.video.frames.size(), 10u); // the broken entry was skipped
    EXPECT_EQ(media.video.frames[0].width, 64);
    // The area is the size given to Init, not the window's 320x240.
    EXPECT_EQ(media.video.areas, (std::vector<std::string>{"0,0,800,600"}));
    EXPECT_GE(Seconds(), 20.9); // 20 s of picture and the clip's second
    EXPECT_LT(Seconds(), 21.5);
    EXPECT_FALSE(player.IsRunning());
    EXPECT_FALSE(player.IsPictureShown());
    player.Release();
    EXPECT_EQ(player.GetWindow(), nullptr);
}

TEST_F(VideoPlayerTest, InAWindowPicturesAreSkippedAndVideosFillTheClientArea)
{
    ASSERT_TRUE(player.Init(window, 800, 600, false));
    player.SetPlaylist({"logo", "movie"}, Folder());
    player.PlayAll();
    EXPECT_TRUE(media.video.pictures.empty());
    EXPECT_EQ(media.video.frames.size(), 10u);
    EXPECT_EQ(media.video.areas, (std::vector<std::string>{"0,0,320,240"}));
    EXPECT_LT(Seconds(), 1.5);
}

TEST_F(VideoPlayerTest, ReleasesSkipTheCurrentEntry)
{
    ASSERT_TRUE(player.Init(window, 800, 600, true));
    // A key release skips the movie before its first frame, a button release the picture.
    player.SetPlaylist({"movie", "logo", "short"}, Folder());
    // Both releases wait in the queue before playback starts, and each one ends a single entry, so
    // the third plays in full.
    PostMessage(window, WM_KEYUP, 0x20, 0);
    PostMessage(window, WM_LBUTTONUP, 0, 0);
    player.PlayAll();
    EXPECT_EQ(media.video.pictures.size(), 1u);
    // Four frames, all 32 wide, can only be short.avi's: the movie delivered none.
    ASSERT_EQ(media.video.frames.size(), 4u);
    EXPECT_EQ(media.video.frames[0].width, 32);
    EXPECT_LT(Seconds(), 1.0); // the picture's 20 s did not run
    EXPECT_GE(routed, 3);
}

TEST_F(VideoPlayerTest, NothingPlaysWithoutWindowOrEntries)
{
    EXPECT_FALSE(player.Init(nullptr, 800, 600, true));
    ASSERT_TRUE(player.Init(window, 800, 600, true));
    player.SetPlaylist({"broken", "nothing"}, Folder());
    // Running through the list counts as success even when no entry could be played.
    EXPECT_TRUE(player.PlayAll());
    EXPECT_TRUE(media.video.frames.empty());
    EXPECT_TRUE(media.video.pictures.empty());
    EXPECT_EQ(routed, 0);
    EXPECT_EQ(PendingMessageCount(), 0u);
}
