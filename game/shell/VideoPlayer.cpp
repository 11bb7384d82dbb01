/*
 * Plays videos and pictures one after another in a window, holding the caller in a message loop
 * until the list ends or a quit message arrives. Init must succeed before PlayAll plays anything,
 * and SetPlaylist turns names into paths beforehand. The loop itself only pumps the graph and
 * hands messages on. Moving to the next entry is left to OnEvent, which calls PlayNext and clears
 * m_Running once nothing more can be played, and that ends the loop.
 */
#include "game/shell/VideoPlayer.h"

#include "engine/app/NiApplication.h"
#include "platform/dshow/DShow.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessageQueue.h"

#include <algorithm>
#include <cctype>

TAMBER_DEFINE_SYSTEM(VIDEOPLAYER, VideoPlayer)

namespace
{
bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
} // namespace

VideoPlayer::VideoPlayer() = default;

VideoPlayer::~VideoPlayer()
{
    Release();
}

bool VideoPlayer::Init(platform::HWND window, int32_t width, int32_t height, bool givenSize)
{
    Release();
    if (!window)
        return false;
    m_Window = window;
    m_Width = width;
    m_Height = height;
    m_GivenSize = givenSize;
    m_Output = platform::GetMediaRuntime().CreateVideoOutput(window);
    if (!m_Output)
    {
        Release();
        return false;
    }
    // The graph is built on a reference to the output, so the output has to outlive it; Release
    // therefore drops the graph first.
    m_Graph = std::make_unique<platform::VideoGraph>(*m_Output);
    m_Output->Clear(); // the window's background is black while the list plays
    return true;
}

void VideoPlayer::SetPlaylist(const std::vector<std::string>& names, const std::string& folder)
{
    m_Playlist.clear();
    for (const std::string& name : names)
    {
        std::string path = FindFile(name, folder);
        if (!path.empty())
            m_Playlist.push_back(std::move(path));
    }
    m_NextIndex = 0;
}

std::string VideoPlayer::FindFile(const std::string& name, const std::string& folder)
{
    // For "intro\logo" in "video" the search goes on for "logo" in "video/intro". The cut is at
    // the last backslash, so the recursion is one level deep.
    const size_t backslash = name.rfind('\\');
    if (backslash != std::string::npos)
        return FindFile(name.substr(backslash + 1), folder + "/" + name.substr(0, backslash));
    for (const platform::FoundFile& entry : platform::FindFiles(folder, "*.*"))
    {
        if (entry.isDirectory)
            continue;
        // Only the file's last extension is cut, never the name's: "logo" matches both logo.avi
        // and logo.png, and the first one listed wins, while "logo.avi" does not match logo.avi.
        const size_t dot = entry.name.rfind('.');
        const std::string base = dot == std::string::npos ? entry.name : entry.name.substr(0, dot);
        if (EqualNoCase(base, name))
            return folder + "/" + entry.name;
    }
    return std::string();
}

bool VideoPlayer::PlayAll()
{
    if (m_Playlist.empty() || !m_Graph)
        return true;
    m_NextIndex = 0;
    if (!PlayNext())
        return true;
    m_Graph->SetNotifyWindow(m_Window, kNotifyMessage);
    m_Running = true;
    while (m_Running)
    {
        platform::WindowMessage message;
        if (platform::PeekMessage(&message, true))
        {
            if (message.message == platform::WM_QUIT)
            {
                // The queue has ended: the list stops, and the quit stays for the main loop.
                platform::PostMessage(nullptr, platform::WM_QUIT, message.wParam, 0);
                break;
            }
            Dispatch(message);
            continue;
        }
        // A picture leaves the graph stopped, so the loop then waits with a fixed 10; a 0 from
        // Pump goes straight back to the messages without a wait.
        const uint32_t due = m_Graph->IsRunning() ? m_Graph->Pump() : 10;
        if (due > 0)
            platform::WaitMessage(due);
    }
    m_Graph->SetNotifyWindow(nullptr, 0);
    m_Graph->Stop();
    if (m_Output)
        m_Output->Clear();
    return true;
}

bool VideoPlayer::OnEvent(int32_t code)
{
    if (!m_Graph)
        return false;
    if (code == 1 || code == 2)
    {
        // The old picture's timer has to go before PlayNext: the next picture uses the same timer
        // id, so killing it afterwards would leave that picture without its end.
        if (m_PictureShown)
            ReleasePainter();
        if (!PlayNext())
            m_Running = false;
        return true;
    }
    uint32_t event = 0;
    while (m_Graph->GetEvent(event))
        if (event == platform::EC_COMPLETE && !PlayNext())
        {
            m_Running = false;
            m_Graph->Stop();
        }
    return true;
}

bool VideoPlayer::PlayNext()
{
    if (m_Graph)
        m_Graph->Stop();
    // The index moves on before the entry is tried, so one that fails is passed over and not tried
    // again. With three entries and the second unreadable, the call after the first takes the
    // index from 1 to 3 and plays the third. Each path is tried as a video first, then as a
    // picture.
    while (m_NextIndex < m_Playlist.size())
    {
        const std::string path = m_Playlist[m_NextIndex++];
        if (OpenVideo(path))
        {
            ShowVideoWindow();
            m_Graph->Run();
            return true;
        }
        if (ShowPicture(path))
            return true;
    }
    return false;
}

bool VideoPlayer::OpenVideo(const std::string& path)
{
    return m_Graph && m_Graph->Open(platform::ResolvePath(path));
}

void VideoPlayer::ShowVideoWindow()
{
    if (m_GivenSize)
    {
        m_Output->SetArea(0, 0, m_Width, m_Height);
        return;
    }
    uint32_t width = 0, height = 0;
    platform::GetClientSize(m_Window, width, height);
    m_Output->SetArea(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
}

bool VideoPlayer::ShowPicture(const std::string& path)
{
    if (!m_GivenSize || !m_Output)
        return false;
    if (!m_Output->ShowPicture(platform::ResolvePath(path), m_Width, m_Height))
    {
        ReleasePainter();
        return false;
    }
    m_PictureShown = true;
    // The null output shows nothing: its pictures end at once.
    platform::SetTimer(m_Window, m_TimerId, m_Output->IsNull() ? 0 : kPictureMilliseconds);
    return true;
}

void VideoPlayer::ReleasePainter()
{
    if (m_PictureShown && m_Window)
        platform::KillTimer(m_Window, m_TimerId);
    m_PictureShown = false;
}

void VideoPlayer::Release()
{
    // Comes first because killing the timer needs m_Window, which is cleared below. The playlist
    // survives a Release.
    ReleasePainter();
    m_Graph.reset();
    m_Output.reset();
    m_Running = false;
    m_Window = nullptr;
}

void VideoPlayer::SetDispatcher(std::function<void(const platform::WindowMessage&)> dispatcher)
{
    m_Dispatcher = std::move(dispatcher);
}

void VideoPlayer::Dispatch(const platform::WindowMessage& message)
{
    // A set dispatcher replaces the application altogether; with neither of them the message is
    // dropped.
    if (m_Dispatcher)
        m_Dispatcher(message);
    else if (NiApplication::ms_pkApplication)
        NiApplication::ms_pkApplication->DispatchWindowMessage(message);
}
