#pragma once
// The music graph: the filter graph that streams music tracks, with its four controls (media
// control, seeking, events, basic audio) and the window that receives its notifications.
// TODO: only creation, the notification window and release exist. Loading and playing tracks,
// seeking, the event pump, volume and the platform layer that streams music (platform/dshow)
// are not built yet; until then the graph plays nothing.
#include <cstdint>
#include <memory>

class MusicGraph
{
public:
    // A new graph with its four controls, or null when the graph cannot be made.
    static std::unique_ptr<MusicGraph> Create();

    bool HasMediaControl() const { return m_MediaControl; }
    bool HasMediaSeeking() const { return m_MediaSeeking; }
    bool HasMediaEvent() const { return m_MediaEvent; }
    bool HasBasicAudio() const { return m_BasicAudio; }
    // Messages of the graph go to the window as the given message.
    bool SetNotifyWindow(void* window, uint32_t message);
    void* GetNotifyWindow() const { return m_Window; }
    uint32_t GetNotifyMessage() const { return m_Message; }

    // For tests: creation fails, or the graph comes without its basic audio control.
    static void SetCreationFails(bool fails);
    static void SetBasicAudioMissing(bool missing);

private:
    bool m_MediaControl = true;
    bool m_MediaSeeking = true;
    bool m_MediaEvent = true;
    bool m_BasicAudio = true;
    void* m_Window = nullptr;
    uint32_t m_Message = 0;
};
