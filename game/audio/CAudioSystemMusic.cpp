// The music of the audio system: the play list and named tracks on the music graph, the
// wall-clock fade-out, ducking and the camera-height volume.
#include "game/audio/CAudioSystemImpl.h"

#include "game/ai/AISystemImpl.h"
#include "game/audio/MusicGraph.h"
#include "game/audio/SoundFileIndex.h"
#include "platform/dshow/DShow.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Paths.h"

#include <algorithm>

bool CAudioSystemImpl::OpenMusicFile(const std::string& path)
{
    // Paths of any length are handed on whole, resolved on the file system as written.
    return m_MusicGraph && m_MusicGraph->OpenFile(platform::ResolvePath(path));
}

// The duration is cleared first, so a track that cannot be resolved or opened leaves 0 behind. An
// empty name succeeds without opening anything; StartTrack rejects empty names before it gets
// here.
bool CAudioSystemImpl::LoadTrack(const std::string& name, const std::string& folder)
{
    if (!m_Initialized)
        return false;
    m_TrackDuration = 0;
    if (name.empty())
        return true;
    const std::string path = ResolveSoundPath(name, folder);
    if (path.empty() || !OpenMusicFile(path))
        return false;
    m_TrackDuration = m_MusicGraph->GetDuration();
    return true;
}

void CAudioSystemImpl::SeekMusic(int64_t milliseconds)
{
    if (m_MusicGraph)
        m_MusicGraph->Seek(milliseconds);
}

int64_t CAudioSystemImpl::GetMusicPosition() const
{
    return m_MusicGraph ? m_MusicGraph->GetPosition() : 0;
}

// Returns 0 for a graph without basic audio too, so 0 does not prove that the music was turned
// down.
float CAudioSystemImpl::GetMusicVolume() const
{
    if (!m_MusicGraph || !m_MusicGraph->HasBasicAudio())
        return 0.0f;
    return AttenuationToVolume(m_MusicGraph->GetVolume());
}

bool CAudioSystemImpl::IsMusicRunning() const
{
    return m_MusicGraph && m_MusicGraph->IsRunning();
}

// With fadeFirst a playing track (state 1 or 2) only moves to the fading state 4, and true is
// returned before anything new starts; from the stopped state 0 the track starts at once. Mode 3,
// the named track, is kept, and StartTrack then ignores the index.
bool CAudioSystemImpl::PlayMusic(bool fadeFirst, bool continuous, uint32_t index)
{
    if (!m_Initialized ||
        !(m_MusicState == 0 || m_MusicState == 1 || m_MusicState == 2 || m_MusicState == 4))
        return false;
    if (m_MusicMode != 3)
        m_MusicMode = continuous ? 2 : 1;
    if (fadeFirst)
    {
        // The track that follows the fade comes from the mode, not from the index.
        if (m_MusicState == 1 || m_MusicState == 2)
            m_MusicState = 4;
        if (m_MusicState == 4)
            return true;
    }
    return StartTrack(index);
}

// Mode 3 takes the stored named track, the other modes the list entry at the index. An index past
// the list, an empty name or a file that fails to load drops both state and mode to 0.
bool CAudioSystemImpl::StartTrack(uint32_t index)
{
    std::string name, folder;
    if (m_MusicMode == 3)
    {
        name = m_NamedTrack;
        folder = m_NamedTrackFolder;
    }
    else
    {
        if (index >= m_MusicList.size())
        {
            m_MusicState = 0;
            m_MusicMode = 0;
            return false;
        }
        name = m_MusicList[index];
        folder = "music";
    }
    if (name.empty() || !LoadTrack(name, folder))
    {
        m_MusicState = 0;
        m_MusicMode = 0;
        return false;
    }
    if (!m_MusicGraph)
        return false;
    m_MusicGraph->Stop();
    SeekMusic(0);
    // The setting is a percentage: 80 gives 0.8, and a listener height of 2250 scales that by 0.75
    // to 0.6.
    float volume = static_cast<float>(s_MusicVolume) * 0.01f;
    if (m_HeightScaledMusic)
        volume *= HeightFactor(m_ListenerPosition.z, 1500.0f, 3000.0f);
    // Set before Run, so the track does not begin at the volume left by the previous one.
    ApplyMusicVolume(volume);
    m_MusicGraph->Run();
    platform::OutputDebugString("music: \"" + folder + "\\" + name + "\" playing\n");
    m_FadeTime = 1.0f;
    m_MusicState = m_MusicMode == 2 || m_MusicMode == 3 ? 2 : 1;
    return true;
}

// A fading stop only marks state 4 and leaves the graph running; mode 3 survives it, other modes
// are cleared. An immediate stop halts and rewinds the graph but leaves the mode as it was.
bool CAudioSystemImpl::StopMusic(bool fade)
{
    if (fade)
    {
        if (m_MusicMode != 3)
            m_MusicMode = 0;
        m_MusicState = 4;
        return true;
    }
    if (m_MusicGraph)
        m_MusicGraph->Stop();
    SeekMusic(0);
    m_MusicState = 0;
    m_FadeStartPending = true;
    return true;
}

uint32_t CAudioSystemImpl::NextMusicIndex()
{
    ++m_MusicIndex;
    if (m_MusicIndex >= m_MusicList.size())
        m_MusicIndex = 0;
    return m_MusicIndex;
}

// Wraps from the first entry to the last and pulls an index beyond the list back to the last: with
// three entries 0 gives 2, 2 gives 1 and 5 gives 2.
uint32_t CAudioSystemImpl::PrevMusicIndex()
{
    if (m_MusicList.empty())
        m_MusicIndex = 0;
    else if (m_MusicIndex == 0 || m_MusicIndex > m_MusicList.size())
        m_MusicIndex = static_cast<uint32_t>(m_MusicList.size() - 1);
    else
        --m_MusicIndex;
    return m_MusicIndex;
}

bool CAudioSystemImpl::PlayPreviousMusic(bool fadeFirst, bool continuous)
{
    if (!m_Initialized || m_MusicList.empty())
        return false;
    PlayMusic(fadeFirst, continuous, PrevMusicIndex());
    return true;
}

// Opens nothing itself: it stores the track and marks state 4 with mode 3, so the next StartTrack
// picks it up. Asking again for the named track while music runs changes nothing.
bool CAudioSystemImpl::PlayNamedTrack(const std::string& name, const std::string& folder)
{
    if (name.empty())
        return false;
    if (name == m_NamedTrack && folder == m_NamedTrackFolder && IsMusicRunning())
        return true;
    m_MusicMode = 3;
    m_MusicState = 4;
    m_NamedTrack = name;
    m_NamedTrackFolder = folder;
    m_FadeTime = 0.25f;
    return true;
}

void CAudioSystemImpl::FadeOutForNextTrack()
{
    if (m_MusicMode != 3)
        return;
    m_MusicState = 4;
    m_MusicMode = 2;
    // With the name gone, a later request for the same track counts as new instead of being taken
    // as already playing.
    m_NamedTrack.clear();
}

void CAudioSystemImpl::SetMusicList(const std::vector<std::string>& list)
{
    if (list.empty())
    {
        if (m_MusicMode != 3)
            m_MusicMode = 0;
        m_MusicState = 4;
        return;
    }
    // Copied before the list is replaced, because the old entry is needed for the comparison
    // below.
    const std::string current =
        m_MusicIndex < m_MusicList.size() ? m_MusicList[m_MusicIndex] : std::string();
    m_MusicList = list;
    if (m_MusicIndex < m_MusicList.size())
    {
        // The music plays on when the new list has the same track at the current index: at index
        // 1, going from {a, b} to {c, b} keeps b, while {b, c} starts c.
        if (m_MusicList[m_MusicIndex] != current)
            PlayMusic(false, false, m_MusicIndex);
    }
    else
    {
        m_MusicIndex = 0;
        PlayMusic(false, false, 0);
    }
}

std::string CAudioSystemImpl::GetCurrentMusicName() const
{
    return m_MusicIndex < m_MusicList.size() ? m_MusicList[m_MusicIndex] : std::string();
}

// Drains all waiting events and returns the last code, or 0 when there was none. The end of a
// track rewinds the graph and sets state 0 but keeps the mode.
uint32_t CAudioSystemImpl::ProcessMusicEvents()
{
    if (!m_MusicGraph)
        return 0;
    uint32_t last = 0;
    uint32_t code = 0;
    while (m_MusicGraph->GetEvent(code))
    {
        last = code;
        if (code == platform::EC_COMPLETE)
        {
            m_MusicGraph->Stop();
            SeekMusic(0);
            m_MusicState = 0;
            m_FadeStartPending = true;
        }
    }
    return last;
}

void CAudioSystemImpl::ApplyMusicVolume(float volume)
{
    if (!m_MusicGraph || !m_MusicGraph->HasBasicAudio())
        return;
    const float tick = AISYSTEM().GetSecondsPerTick();
    // Called once per tick, the level falls to the target in half a second and climbs back in one:
    // a target of 0.4 falls by 1.2 and rises by 0.6 per second. The clamps stop it from
    // overshooting either end.
    if (m_DuckingActive && m_DuckLevel > m_DuckTarget)
        m_DuckLevel = std::max(m_DuckTarget, m_DuckLevel - 2.0f * (1.0f - m_DuckTarget) * tick);
    if (!m_DuckingActive && m_DuckTarget < 1.0f)
        m_DuckLevel = std::min(1.0f, m_DuckLevel + (1.0f - m_DuckTarget) * tick);
    m_MusicGraph->SetVolume(VolumeToAttenuation(volume * m_DuckLevel));
}

float CAudioSystemImpl::HeightFactor(float z, float low, float high)
{
    if (z < low)
        return 0.5f;
    // Also catches low equal to high, which would otherwise divide by zero below. Between the
    // bounds the factor climbs evenly from 0.5 to 1.
    if (z - low >= high - low)
        return 1.0f;
    return ((z - low) / (high - low) + 1.0f) * 0.5f;
}
