/*
 * Implements the test doubles as thin fronts over plain structs owned by the runtime: players
 * write to its Script, outputs to its Record, both held by reference. A test sets up and reads
 * those structs directly, and their contents outlive the player or output that wrote them. The
 * runtime must therefore outlive what it hands out. A player also registers itself in its Script,
 * so a test can reach it to call Finish.
 */
#include "platform/dshow/ScriptedMedia.h"

#include <SDL.h>

#include <filesystem>

namespace platform
{
ScriptedMusicPlayer::ScriptedMusicPlayer(Script& script) : m_script(script)
{
    m_script.player = this;
}

ScriptedMusicPlayer::~ScriptedMusicPlayer()
{
    // A second player may have registered before the first is destroyed; its pointer must then
    // stay.
    if (m_script.player == this)
        m_script.player = nullptr;
}

bool ScriptedMusicPlayer::Open(const std::string& path)
{
    m_script.log.push_back("Open(" + path + ")");
    // Reset before the checks, so a failed open also leaves a stopped player at position 0.
    m_script.running = false;
    m_script.position = 0;
    std::error_code error;
    if (m_script.undecodable.count(path) || !std::filesystem::is_regular_file(path, error))
    {
        m_script.openPath.clear();
        return false;
    }
    m_script.openPath = path;
    return true;
}

int64_t ScriptedMusicPlayer::GetDuration()
{
    return m_script.openPath.empty() ? 0 : m_script.duration;
}

void ScriptedMusicPlayer::Seek(int64_t milliseconds)
{
    m_script.log.push_back("Seek(" + std::to_string(milliseconds) + ")");
    m_script.position = milliseconds;
}

void ScriptedMusicPlayer::Run()
{
    m_script.log.push_back("Run");
    m_script.running = !m_script.openPath.empty();
}

void ScriptedMusicPlayer::Stop()
{
    m_script.log.push_back("Stop");
    m_script.running = false;
}

void ScriptedMusicPlayer::SetVolume(int32_t attenuation)
{
    m_script.volume = attenuation;
}

void ScriptedMusicPlayer::Finish()
{
    // The state changes before the event is posted, so whoever reacts to it finds a stopped player
    // at its end.
    m_script.running = false;
    m_script.position = m_script.duration;
    PostEvent(EC_COMPLETE);
}

void RecordingVideoOutput::SetArea(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_record.areas.push_back(std::to_string(x) + "," + std::to_string(y) + "," +
                             std::to_string(width) + "," + std::to_string(height));
}

bool RecordingVideoOutput::PresentFrame(const uint8_t*, int32_t width, int32_t height)
{
    m_record.frames.push_back(RecordedFrame{width, height});
    return true;
}

bool RecordingVideoOutput::ShowPicture(const std::string& path, int32_t width, int32_t height)
{
    SDL_Surface* surface = SDL_LoadBMP(path.c_str());
    if (!surface)
        return false;
    // The bitmap is loaded only to prove that it can be read.
    SDL_FreeSurface(surface);
    m_record.pictures.push_back(path + " " + std::to_string(width) + "x" +
                                std::to_string(height));
    return true;
}

std::unique_ptr<MusicPlayer> ScriptedMediaRuntime::CreateMusicPlayer()
{
    return std::make_unique<ScriptedMusicPlayer>(music);
}

std::unique_ptr<VideoOutput> ScriptedMediaRuntime::CreateVideoOutput(HWND)
{
    ++outputsMade;
    return std::make_unique<RecordingVideoOutput>(video);
}
} // namespace platform
