#pragma once
// The music graph: the player that streams music tracks (platform/dshow), seen through the four
// controls the audio system asks for (media control, seeking, events, basic audio), and the
// window that receives its notifications.
#include <cstdint>
#include <memory>
#include <string>

namespace platform
{
class MusicPlayer;
}

class MusicGraph
{
public:
    // A new graph with its four controls, or null when the graph cannot be made.
    static std::unique_ptr<MusicGraph> Create();
    ~MusicGraph();

    bool HasMediaControl() const { return m_Player != nullptr; }
    bool HasMediaSeeking() const { return m_Player != nullptr; }
    bool HasMediaEvent() const { return m_Player != nullptr; }
    bool HasBasicAudio() const { return m_Player && m_BasicAudio; }
    // Messages of the graph go to the window as the given message.
    bool SetNotifyWindow(void* window, uint32_t message);
    void* GetNotifyWindow() const { return m_Window; }
    uint32_t GetNotifyMessage() const { return m_Message; }

    // Stops the graph and opens a file in place of the current one, positioned at its start;
    // false when the file cannot be decoded.
    bool OpenFile(const std::string& path);
    int64_t GetDuration() const;   // milliseconds
    int64_t GetPosition() const;   // milliseconds
    void Seek(int64_t milliseconds);
    void Run();
    void Stop();
    bool IsRunning() const;
    // Attenuation in hundredths of a decibel; nothing without basic audio.
    void SetVolume(int32_t attenuation);
    int32_t GetVolume() const;
    // The next event of the graph; false when none waits.
    bool GetEvent(uint32_t& code);

    // For tests: creation fails, or the graph comes without its basic audio control.
    static void SetCreationFails(bool fails);
    static void SetBasicAudioMissing(bool missing);

private:
    MusicGraph() = default;

    std::unique_ptr<platform::MusicPlayer> m_Player;
    bool m_BasicAudio = true;
    void* m_Window = nullptr;
    uint32_t m_Message = 0;
};
