/*
 * Runs the music decoder, the streaming music player and the video graph over small files, most of
 * them generated into a temporary folder, and checks what comes out. Good files must give exact
 * frame counts, durations and end events; damaged, cut or missing ones must be refused or end
 * cleanly. The video tests that follow the pacing install a manual clock and move it by the wait
 * that Pump returns, so a second of video needs no real second.
 */
#include "platform/dshow/DShow.h"
#include "platform/dshow/MusicDecoder.h"
#include "platform/dshow/ScriptedMedia.h"
#include "platform/dshow/tests/TestClip.h"
#include "platform/win32/Clock.h"
#include "platform/win32/WindowMessageQueue.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace
{
// Gives each test its own temporary folder and an empty message queue; Path, Bytes and Write work
// inside that folder.
class MediaFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tamber_dshow_XXXXXX").string();
        // mkdtemp replaces the X characters in place, so folder is taken from pattern only after
        // the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        ClearMessageQueue();
    }
    void TearDown() override
    {
        ClearMessageQueue();
        // The manual clocks are locals of the tests, so none may stay installed once a test has
        // ended.
        SetClockSource(nullptr);
        fs::remove_all(folder);
    }
    std::string Path(const std::string& name) const { return (folder / name).string(); }
    std::vector<char> Bytes(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void Write(const std::string& name, const std::vector<char>& bytes) const
    {
        std::ofstream out(Path(name), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // The first message of the queue, or 0.
    static uint32_t NextMessage()
    {
        WindowMessage m;
        return PeekMessage(&m, true) ? m.message : 0;
    }
    fs::path folder;
};

using MusicFiles = MediaFiles;
using VideoFiles = MediaFiles;
} // namespace

TEST_F(MusicFiles, DecoderReadsToneFilesAndRefusesDamagedOnes)
{
    // Half a second at 22050 Hz is 11025 frames, which the 4000-frame reads below return as 4000,
    // 4000 and 3025 before a 0 ends the loop.
    ASSERT_TRUE(mediatest::WriteTone(Path("mono.wav"), 0.5, 22050, 1));
    ASSERT_TRUE(mediatest::WriteTone(Path("six.wav"), 0.25, 8000, 6));
    MusicDecoder decoder;
    ASSERT_TRUE(decoder.Open(Path("mono.wav")));
    EXPECT_EQ(decoder.GetRate(), 22050);
    EXPECT_EQ(decoder.GetChannels(), 1);
    EXPECT_EQ(decoder.GetDurationMs(), 500);
    std::vector<int16_t> pcm;
    int64_t total = 0;
    for (int64_t got; (got = decoder.Read(pcm, 4000)) > 0;)
        total += got;
    EXPECT_EQ(total, 11025); // the whole file, from its first frame
    ASSERT_TRUE(decoder.Open(Path("six.wav")));
    // Six channels come out as two, and Read counts frames: 10 frames are 20 samples.
    EXPECT_EQ(decoder.GetChannels(), 2);
    EXPECT_EQ(decoder.Read(pcm, 10), 10);
    EXPECT_EQ(pcm.size(), 20u);

    const std::vector<char> good = Bytes("mono.wav");
    // A plain PCM wave header is 44 bytes long, so this file has a header but no sound.
    Write("header.wav", {good.begin(), good.begin() + 44});
    Write("garbage.ogg", std::vector<char>(5000, 'x'));
    Write("empty.mp3", {});
    for (const char* name : {"header.wav", "garbage.ogg", "empty.mp3", "missing.wav"})
    {
        // The decoder still had six.wav open before the first of these, so a refused Open must
        // also drop the earlier file.
        EXPECT_FALSE(decoder.Open(Path(name))) << name;
        EXPECT_FALSE(decoder.IsOpen()) << name;
        EXPECT_EQ(decoder.Read(pcm, 10), 0) << name;
    }
}

TEST_F(MusicFiles, OggFilesDecodeAndDamagedVorbisHeadersAreRefusedWithoutLeaks)
{
    const std::string fixtures = TAMBER_SOURCE_DIR "/platform/dshow/tests/fixtures/";
    MusicDecoder decoder;
    ASSERT_TRUE(decoder.Open(fixtures + "tone.ogg"));
    EXPECT_EQ(decoder.GetRate(), 8000);
    EXPECT_EQ(decoder.GetChannels(), 1);
    // These 800 frames arrive below in reads of 300, 300 and 200.
    EXPECT_EQ(decoder.GetFrames(), 800);
    std::vector<int16_t> pcm;
    int64_t total = 0;
    for (int64_t got; (got = decoder.Read(pcm, 300)) > 0;)
        total += got;
    EXPECT_EQ(total, 800);
    // A seek drops what lies before the target.
    ASSERT_TRUE(decoder.SeekFrame(500));
    total = 0;
    for (int64_t got; (got = decoder.Read(pcm, 300)) > 0;)
        total += got;
    // Frames 500 to 799 are left after the seek.
    EXPECT_EQ(total, 300);
    // A Vorbis header cut short (the leak sanitizer checks nothing stays behind).
    EXPECT_FALSE(decoder.Open(fixtures + "damaged-vorbis.ogg"));
    // Bytes looks only in the temporary folder, so the fixture is read directly.
    const std::vector<char> good = [&] {
        std::ifstream in(fixtures + "tone.ogg", std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    }();
    Write("cut.ogg", {good.begin(), good.begin() + 100});
    EXPECT_FALSE(decoder.Open(Path("cut.ogg")));
}

TEST_F(MusicFiles, GeneratedTrackStreamsToItsEndOnTheNullOutput)
{
    ASSERT_TRUE(mediatest::WriteTone(Path("tone.wav"), 0.3, 22050, 2));
    std::unique_ptr<MusicPlayer> player = CreateStreamingMusicPlayer();
    // A made-up value, compared below with the window in the posted message.
    HWND window = reinterpret_cast<HWND>(0x77);
    player->SetNotifyWindow(window, 0x8001);
    EXPECT_FALSE(player->Open(Path("missing.ogg")));
    ASSERT_TRUE(player->Open(Path("tone.wav")));
    EXPECT_EQ(player->GetDuration(), 300);
    player->Seek(200);
    EXPECT_EQ(player->GetPosition(), 200);
    player->Seek(0);
    player->SetVolume(-2000);
    EXPECT_EQ(player->GetVolume(), -2000);
    player->Run();
    EXPECT_TRUE(player->IsRunning());
    uint32_t code = 0;
    // The player is waited for in real time, unlike the videos on a manual clock. If no event
    // comes, code stays 0 and the check after the loop fails instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!player->GetEvent(code) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_FALSE(player->IsRunning());
    EXPECT_EQ(player->GetPosition(), 300);
    WindowMessage m;
    // The end is announced twice: as an event for GetEvent and as a message to the window.
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, 0x8001u);
    EXPECT_EQ(m.hwnd, window);
    // The same track runs again after a seek to its start.
    player->Seek(0);
    player->Run();
    EXPECT_TRUE(player->IsRunning());
    player->Stop();
    EXPECT_FALSE(player->IsRunning());
}

TEST_F(VideoFiles, EncodedClipPlaysToItsEndPacedByTheClock)
{
    // Ten frames at 10 per second last 100 ms each, one second in all.
    ASSERT_TRUE(mediatest::WriteClip(Path("clip.avi"), 10, 64, 48, 10));
    ManualClock clock(1000);
    SetClockSource(&clock);
    RecordingVideoOutput::Record record;
    RecordingVideoOutput output(record);
    VideoGraph graph(output);
    graph.SetNotifyWindow(reinterpret_cast<HWND>(0x55), 0x8002);
    ASSERT_TRUE(graph.Open(Path("clip.avi")));
    EXPECT_NEAR(static_cast<double>(graph.GetDuration()), 1000.0, 100.0);
    graph.Run();
    EXPECT_EQ(graph.Pump(), 100u); // the first frame is shown, the second is due in 100 ms
    EXPECT_EQ(record.frames.size(), 1u);
    // With 60 of the 100 ms gone, Pump shows nothing new and returns the 40 that are left.
    clock.AdvanceCounts(60);
    EXPECT_EQ(graph.Pump(), 40u);
    EXPECT_EQ(record.frames.size(), 1u);
    clock.AdvanceCounts(40);
    graph.Pump();
    EXPECT_EQ(record.frames.size(), 2u);
    // Moves the clock by the wait Pump asks for, and by at least 1 so that a returned 0 cannot
    // stall it. The 100 rounds bound the loop if playback does not end.
    for (int i = 0; i < 100 && graph.IsRunning(); ++i)
        clock.AdvanceCounts(std::max<uint32_t>(1, graph.Pump()));
    EXPECT_FALSE(graph.IsRunning());
    ASSERT_EQ(record.frames.size(), 10u);
    EXPECT_EQ(record.frames.back().width, 64);
    EXPECT_EQ(record.frames.back().height, 48);
    uint32_t code = 0;
    EXPECT_TRUE(graph.GetEvent(code));
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(NextMessage(), 0x8002u);
}

TEST_F(VideoFiles, PicturesDamagedFilesAndBrokenStreams)
{
    ASSERT_TRUE(mediatest::WriteClip(Path("clip.avi"), 10));
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 24, SDL_PIXELFORMAT_RGB24);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(SDL_SaveBMP(surface, Path("logo.bmp").c_str()), 0);
    SDL_FreeSurface(surface);
    const std::vector<char> clip = Bytes("clip.avi");
    Write("head.avi", {clip.begin(), clip.begin() + 200});
    Write("garbage.avi", std::vector<char>(4000, '\x5a'));
    RecordingVideoOutput::Record record;
    RecordingVideoOutput output(record);
    VideoGraph graph(output);
    // The bitmap is a valid picture, yet it must be refused as a video just like the damaged
    // files.
    for (const char* name : {"logo.bmp", "head.avi", "garbage.avi", "missing.avi"})
        EXPECT_FALSE(graph.Open(Path(name))) << name;
    // Only local files are read.
    EXPECT_FALSE(graph.Open("http://127.0.0.1:1/clip.avi"));

    // A clip cut short in the middle of its frames plays what it has and then ends like a
    // finished one.
    const std::string text(clip.begin(), clip.end());
    const size_t movi = text.find("movi");
    const size_t index = text.find("idx1");
    ASSERT_TRUE(movi != std::string::npos && index != std::string::npos && index > movi);
    // In an AVI file movi marks the frame data and idx1 the index behind it. Cutting halfway, at
    // 600 for offsets 200 and 1000, keeps the headers but loses the later frames and the index.
    Write("cut.avi", {clip.begin(), clip.begin() + static_cast<long>((movi + index) / 2)});
    ManualClock clock(1000);
    SetClockSource(&clock);
    ASSERT_TRUE(graph.Open(Path("cut.avi")));
    graph.Run();
    for (int i = 0; i < 100 && graph.IsRunning(); ++i)
        clock.AdvanceCounts(std::max<uint32_t>(1, graph.Pump()));
    EXPECT_FALSE(graph.IsRunning());
    EXPECT_GT(record.frames.size(), 0u);
    EXPECT_LT(record.frames.size(), 10u);
    uint32_t code = 0;
    EXPECT_TRUE(graph.GetEvent(code));
}

TEST_F(VideoFiles, TheSoundTrackPlaysBesideThePictures)
{
    ASSERT_TRUE(mediatest::WriteClip(Path("talk.avi"), 10, 64, 48, 10, true));
    ManualClock clock(1000);
    SetClockSource(&clock);
    RecordingVideoOutput::Record record;
    RecordingVideoOutput output(record);
    VideoGraph graph(output);
    // Without sound wanted the track is not opened.
    ASSERT_TRUE(graph.Open(Path("talk.avi")));
    EXPECT_FALSE(graph.HasSound());
    // The flag changes after the output was built, and the next Open on the same graph must take
    // notice of it.
    record.sound = true;
    ASSERT_TRUE(graph.Open(Path("talk.avi")));
    ASSERT_TRUE(graph.HasSound()) << "no OpenAL output (headless runs set ALSOFT_DRIVERS=null)";
    graph.Run();
    for (int i = 0; i < 100 && graph.IsRunning(); ++i)
        clock.AdvanceCounts(std::max<uint32_t>(1, graph.Pump()));
    EXPECT_FALSE(graph.IsRunning());
    // Sound must not disturb the pacing: all ten pictures still appear.
    EXPECT_EQ(record.frames.size(), 10u);
    graph.Close();
    EXPECT_FALSE(graph.HasSound());
}

TEST_F(VideoFiles, TheNullOutputEndsAVideoAtOnce)
{
    ASSERT_TRUE(mediatest::WriteClip(Path("clip.avi"), 10));
    std::unique_ptr<VideoOutput> output = CreateNullVideoOutput();
    VideoGraph graph(*output);
    ASSERT_TRUE(graph.Open(Path("clip.avi")));
    graph.Run();
    // One Pump is enough, so no manual clock is needed. No frame is shown, but the end event is
    // still raised, so a caller waiting for it can go on.
    graph.Pump();
    EXPECT_FALSE(graph.IsRunning());
    EXPECT_EQ(graph.FramesShown(), 0);
    uint32_t code = 0;
    EXPECT_TRUE(graph.GetEvent(code));
}
