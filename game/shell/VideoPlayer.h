#pragma once
// The video player: plays a list of videos and still pictures in the game window, found by
// name in a folder, each skipped by any key or mouse-button release; a picture stands for 20 s
// on the window timer. It runs its own message loop while the list plays, handing each message
// to the application's window procedure, which routes releases, the picture timer and the
// video's end back to OnEvent.
#include "game/shell/Singleton.h"
#include "platform/win32/WindowMessages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform
{
class VideoGraph;
class VideoOutput;
} // namespace platform

class VideoPlayer
{
public:
    static constexpr uint32_t kNotifyMessage = 0x8002; // WM_APP + 2
    static constexpr uint32_t kPictureMilliseconds = 20000;

    VideoPlayer();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // With given size, videos fill (0, 0, width, height) and pictures are shown; without, videos
    // fill the client area and pictures are skipped. False without window or output.
    bool Init(platform::HWND window, int32_t width, int32_t height, bool givenSize);
    // Finds each name's file in the folder (names without a file are dropped).
    void SetPlaylist(const std::vector<std::string>& names, const std::string& folder);
    // Plays the list to its end; always true.
    bool PlayAll();
    // 1: a key or button release (skip); 2: the picture timer; 0: the video's events.
    bool OnEvent(int32_t code);
    void Release();

    // The file of a name without extension, compared without case; a name with backslashes
    // is looked for in the sub-folders they name. Empty when there is none.
    static std::string FindFile(const std::string& name, const std::string& folder);

    const std::vector<std::string>& GetPlaylist() const { return m_Playlist; }
    uint32_t GetTimerId() const { return m_TimerId; }
    bool IsRunning() const { return m_Running; }
    bool IsPictureShown() const { return m_PictureShown; }
    platform::HWND GetWindow() const { return m_Window; }
    // Where the loop hands messages; by default the running application's window procedure.
    void SetDispatcher(std::function<void(const platform::WindowMessage&)> dispatcher);

private:
    bool PlayNext();
    bool OpenVideo(const std::string& path);
    void ShowVideoWindow();
    bool ShowPicture(const std::string& path);
    void ReleasePainter();
    void Dispatch(const platform::WindowMessage& message);

    platform::HWND m_Window = nullptr;
    std::unique_ptr<platform::VideoOutput> m_Output;
    std::unique_ptr<platform::VideoGraph> m_Graph;
    std::vector<std::string> m_Playlist;
    uint32_t m_NextIndex = 0;
    uint32_t m_TimerId = 1;
    bool m_PictureShown = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    bool m_GivenSize = false;
    bool m_Running = false;
    std::function<void(const platform::WindowMessage&)> m_Dispatcher;
};

TAMBER_DECLARE_SYSTEM(VIDEOPLAYER, VideoPlayer)
