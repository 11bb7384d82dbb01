#pragma once
// Music and video playback. A music player streams one track at a time (wav, ogg, mp3 through
// libsndfile) into queued OpenAL buffers on the sound layer's device, fed by a thread of its
// own. A video graph decodes a video file (libavformat, libavcodec) into a video output: a
// presenter on the game window (an SDL renderer, with the sound track on an OpenAL context of
// the video's own), a null output that ends at once (headless runs) or a recording output
// (tests). Both report the end of their stream as an event read
// with GetEvent and as a message posted to the window message queue (0x8001 music, 0x8002
// video), so the end is handled on the main thread.
//
// Times are milliseconds; volumes are attenuations in hundredths of a decibel (0 full volume,
// -10000 silence).
#include "platform/win32/WindowMessages.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace platform
{
constexpr uint32_t EC_COMPLETE = 1;
constexpr int32_t kMediaVolumeMin = -10000;

// The events of a player and the message that tells the window about them. Thread-safe.
class MediaEvents
{
public:
    virtual ~MediaEvents() = default;
    // Events go to the window as the message (no window, no message: events are only queued).
    void SetNotifyWindow(HWND window, uint32_t message);
    // Takes the oldest event; false when none waits.
    bool GetEvent(uint32_t& code);
    // Queues an event and posts the message.
    void PostEvent(uint32_t code);
    void ClearEvents();

private:
    std::mutex m_mutex;
    std::deque<uint32_t> m_events;
    HWND m_window = nullptr;
    uint32_t m_message = 0;
};

class MusicPlayer : public MediaEvents
{
public:
    // Opens a track, replacing the previous one; false when the file cannot be decoded (the
    // player then holds no track).
    virtual bool Open(const std::string& path) = 0;
    virtual int64_t GetDuration() = 0;
    virtual int64_t GetPosition() = 0;
    virtual void Seek(int64_t milliseconds) = 0;
    virtual void Run() = 0;
    virtual void Stop() = 0; // keeps the position
    virtual bool IsRunning() = 0;
    virtual void SetVolume(int32_t attenuation) = 0;
    virtual int32_t GetVolume() = 0;
};

// Where a video graph shows its frames and pictures. Frames are RGBA, rows packed.
class VideoOutput
{
public:
    virtual ~VideoOutput() = default;
    // Null output: a video ends as soon as it runs and a picture's time is 0.
    virtual bool IsNull() const { return false; }
    // Whether videos play their sound track (on an OpenAL device of their own) with it.
    virtual bool WantsSound() const { return false; }
    // The area of the window the video or picture fills.
    virtual void SetArea(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual bool PresentFrame(const uint8_t* rgba, int32_t width, int32_t height) = 0;
    // Shows a bitmap file scaled to width x height at (0, 0); false when it does not load.
    virtual bool ShowPicture(const std::string& path, int32_t width, int32_t height) = 0;
    virtual void Clear() = 0;
};

// One video at a time. Pump decodes and shows the frames that are due on the clock; the main
// thread calls it between messages. A stream that breaks while playing ends like a finished one.
class VideoGraph : public MediaEvents
{
public:
    explicit VideoGraph(VideoOutput& output);
    ~VideoGraph() override;
    VideoGraph(const VideoGraph&) = delete;
    VideoGraph& operator=(const VideoGraph&) = delete;

    // False when the file holds no decodable video stream (still images are no videos).
    bool Open(const std::string& path);
    void Close();
    void Run();
    void Stop();
    bool IsRunning() const { return m_running; }
    int64_t GetDuration() const;
    // Shows what is due; returns the milliseconds until the next frame is due (0: call again).
    uint32_t Pump();
    int32_t FramesShown() const { return m_framesShown; }
    // Whether the open video plays a sound track.
    bool HasSound() const;

private:
    struct Decoder;
    VideoOutput& m_output;
    std::unique_ptr<Decoder> m_decoder;
    bool m_running = false;
    uint32_t m_startTime = 0;
    int32_t m_framesShown = 0;
};

// What makes players and outputs: the real ones unless a test installs another runtime.
class MediaRuntime
{
public:
    virtual ~MediaRuntime() = default;
    virtual std::unique_ptr<MusicPlayer> CreateMusicPlayer() = 0;
    // The presenter on the window (null output when the video is offscreen).
    virtual std::unique_ptr<VideoOutput> CreateVideoOutput(HWND window) = 0;
};

// Installs a runtime (null: back to the real one). The caller keeps ownership.
void SetMediaRuntime(MediaRuntime* runtime);
MediaRuntime& GetMediaRuntime();

// The real players and outputs.
std::unique_ptr<MusicPlayer> CreateStreamingMusicPlayer();
std::unique_ptr<VideoOutput> CreateWindowVideoOutput(HWND window);
std::unique_ptr<VideoOutput> CreateNullVideoOutput();
} // namespace platform
