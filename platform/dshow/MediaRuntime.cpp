/*
 * Keeps the event queue shared by players and video graphs, and chooses which runtime makes them.
 * PostEvent stores the event before it posts the message, under one lock, so a window reacting to
 * the message can fetch the event with GetEvent.
 */
#include "platform/dshow/DShow.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessageQueue.h"

namespace platform
{
void MediaEvents::SetNotifyWindow(HWND window, uint32_t message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_window = window;
    m_message = message;
}

bool MediaEvents::GetEvent(uint32_t& code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_events.empty())
        return false;
    code = m_events.front();
    m_events.pop_front();
    return true;
}

void MediaEvents::PostEvent(uint32_t code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(code);
    // With no window or a message of 0 the event just waits in the queue.
    if (m_window && m_message)
        PostMessage(m_window, m_message, 0, 0);
}

void MediaEvents::ClearEvents()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.clear();
}

namespace
{
class RealRuntime final : public MediaRuntime
{
public:
    std::unique_ptr<MusicPlayer> CreateMusicPlayer() override
    {
        return CreateStreamingMusicPlayer();
    }
    std::unique_ptr<VideoOutput> CreateVideoOutput(HWND window) override
    {
        if (!window || IsOffscreenVideo())
            return CreateNullVideoOutput();
        std::unique_ptr<VideoOutput> output = CreateWindowVideoOutput(window);
        // A presenter that cannot be made falls back to the null output, where videos end at once.
        return output ? std::move(output) : CreateNullVideoOutput();
    }
};

RealRuntime g_real;
MediaRuntime* g_runtime = nullptr;
} // namespace

void SetMediaRuntime(MediaRuntime* runtime)
{
    g_runtime = runtime;
}

MediaRuntime& GetMediaRuntime()
{
    // An installed runtime is borrowed, so it must outlive its use here or be reset with null.
    return g_runtime ? *g_runtime : g_real;
}
} // namespace platform
