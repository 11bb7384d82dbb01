#pragma once
// Players and outputs for tests. The scripted music player decodes nothing: a track opens when
// its file exists and is not marked undecodable, has the duration the test gives it, keeps its
// position until the test moves it, and ends when the test says so. Every call is written to a
// log ("Open(path)", "Run", "Stop", "Seek(0)", "Volume(-1200)"). The recording video output
// keeps the frames and pictures it is shown. The runtime hands both out while installed.
#include "platform/dshow/DShow.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace platform
{
class ScriptedMusicPlayer final : public MusicPlayer
{
public:
    struct Script
    {
        std::vector<std::string> log;
        std::set<std::string> undecodable; // paths that fail to open
        int64_t duration = 60000;
        std::string openPath; // the track open now ("" when none)
        bool running = false;
        int64_t position = 0;
        int32_t volume = 0;
        ScriptedMusicPlayer* player = nullptr; // the live player
    };

    explicit ScriptedMusicPlayer(Script& script);
    ~ScriptedMusicPlayer() override;

    bool Open(const std::string& path) override;
    int64_t GetDuration() override;
    int64_t GetPosition() override { return m_script.position; }
    void Seek(int64_t milliseconds) override;
    void Run() override;
    void Stop() override;
    bool IsRunning() override { return m_script.running; }
    void SetVolume(int32_t attenuation) override;
    int32_t GetVolume() override { return m_script.volume; }

    // The track reaches its end: the player stops and reports it.
    void Finish();

private:
    Script& m_script;
};

struct RecordedFrame
{
    int32_t width = 0;
    int32_t height = 0;
};

class RecordingVideoOutput final : public VideoOutput
{
public:
    struct Record
    {
        std::vector<RecordedFrame> frames;
        std::vector<std::string> pictures; // "path WxH"
        std::vector<std::string> areas;    // "x,y,w,h"
        int32_t clears = 0;
        bool sound = false; // videos play their sound track
    };
    explicit RecordingVideoOutput(Record& record) : m_record(record) {}
    bool WantsSound() const override { return m_record.sound; }
    void SetArea(int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool PresentFrame(const uint8_t* rgba, int32_t width, int32_t height) override;
    bool ShowPicture(const std::string& path, int32_t width, int32_t height) override;
    void Clear() override { ++m_record.clears; }

private:
    Record& m_record;
};

class ScriptedMediaRuntime final : public MediaRuntime
{
public:
    ScriptedMusicPlayer::Script music;
    RecordingVideoOutput::Record video;
    int32_t outputsMade = 0;

    std::unique_ptr<MusicPlayer> CreateMusicPlayer() override;
    std::unique_ptr<VideoOutput> CreateVideoOutput(HWND window) override;
};
} // namespace platform
