/*
 * Passes the audio system's music calls on to one platform music player. Create returns a graph
 * only when it has a player, so the other methods use the player unchecked. Volume calls depend on
 * a flag fixed at creation, and OpenFile must succeed before Run can play the new track.
 */
#include "game/audio/MusicGraph.h"

#include "platform/dshow/DShow.h"

namespace
{
// Both switches are read only in Create; changing them leaves existing graphs as they are.
bool g_creationFails = false;
bool g_basicAudioMissing = false;
} // namespace

std::unique_ptr<MusicGraph> MusicGraph::Create()
{
    if (g_creationFails)
        return nullptr;
    std::unique_ptr<MusicGraph> graph(new MusicGraph);
    graph->m_Player = platform::GetMediaRuntime().CreateMusicPlayer();
    if (!graph->m_Player)
        return nullptr;
    graph->m_BasicAudio = !g_basicAudioMissing;
    return graph;
}

MusicGraph::~MusicGraph() = default;

bool MusicGraph::SetNotifyWindow(void* window, uint32_t message)
{
    m_Window = window;
    m_Message = message;
    m_Player->SetNotifyWindow(static_cast<platform::HWND>(window), message);
    return true;
}

bool MusicGraph::OpenFile(const std::string& path)
{
    m_Player->Stop();
    m_Player->ClearEvents(); // an end reported for the previous track is no end of this one
    // The previous track is already stopped by now, so a failed open does not leave it playing.
    if (!m_Player->Open(path))
        return false;
    m_Player->Seek(0);
    return true;
}

int64_t MusicGraph::GetDuration() const
{
    return m_Player->GetDuration();
}
int64_t MusicGraph::GetPosition() const
{
    return m_Player->GetPosition();
}
void MusicGraph::Seek(int64_t milliseconds)
{
    m_Player->Seek(milliseconds);
}
void MusicGraph::Run()
{
    m_Player->Run();
}
void MusicGraph::Stop()
{
    m_Player->Stop();
}
bool MusicGraph::IsRunning() const
{
    return m_Player->IsRunning();
}
void MusicGraph::SetVolume(int32_t attenuation)
{
    if (m_BasicAudio)
        m_Player->SetVolume(attenuation);
}
int32_t MusicGraph::GetVolume() const
{
    // Without basic audio the volume reads as the lowest level.
    return m_BasicAudio ? m_Player->GetVolume() : platform::kMediaVolumeMin;
}
bool MusicGraph::GetEvent(uint32_t& code)
{
    return m_Player->GetEvent(code);
}

void MusicGraph::SetCreationFails(bool fails)
{
    g_creationFails = fails;
}
void MusicGraph::SetBasicAudioMissing(bool missing)
{
    g_basicAudioMissing = missing;
}
