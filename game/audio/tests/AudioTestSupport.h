#pragma once
// Shared by the tests that run the audio system: wave files made in the test, and the audio
// system initialised on the recording sound device and the scripted music player over a
// scratch audio folder.
#include "game/audio/CAudioSystemImpl.h"
#include "game/shell/Application.h"
#include "platform/dshow/ScriptedMedia.h"
#include "platform/dsound/RecordingSoundDevice.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace audiotest
{
struct Chunk
{
    std::string tag;
    std::vector<uint8_t> bytes;
    uint32_t declaredSize = UINT32_MAX; // the size written (default: the bytes' size)
};

inline void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline std::vector<uint8_t> FormatChunk(uint16_t channels, uint32_t rate = 22050,
                                        uint16_t bits = 16, uint32_t size = 16)
{
    std::vector<uint8_t> f;
    const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
    PutU16(f, 1);
    PutU16(f, channels);
    PutU32(f, rate);
    PutU32(f, rate * block);
    PutU16(f, block);
    PutU16(f, bits);
    f.resize(size, 0);
    return f;
}

// A RIFF/WAVE file of the chunks (each odd-sized chunk followed by its pad byte).
inline std::vector<uint8_t> Riff(const std::vector<Chunk>& chunks, const char* form = "WAVE")
{
    std::vector<uint8_t> body(form, form + 4);
    for (const Chunk& c : chunks)
    {
        body.insert(body.end(), c.tag.begin(), c.tag.end());
        PutU32(body, c.declaredSize == UINT32_MAX ? static_cast<uint32_t>(c.bytes.size())
                                                  : c.declaredSize);
        body.insert(body.end(), c.bytes.begin(), c.bytes.end());
        if (c.bytes.size() & 1)
            body.push_back(0);
    }
    std::vector<uint8_t> file{'R', 'I', 'F', 'F'};
    PutU32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// A PCM wave file of the given length of silence-like samples.
inline std::vector<uint8_t> Wave(uint16_t channels, uint32_t bytes, uint32_t rate = 22050)
{
    return Riff({{"fmt ", FormatChunk(channels, rate)}, {"data", std::vector<uint8_t>(bytes, 7)}});
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A fresh scratch folder below the system's temporary folder.
inline std::filesystem::path ScratchFolder(const char* stem)
{
    std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + "_XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

// The audio system on the recording device over an audio folder (absolute path), as the
// start-up brings it up; everything is taken down again on destruction.
class RecordingAudio
{
public:
    platform::RecordingSoundRuntime runtime;
    platform::ScriptedMediaRuntime media;

    explicit RecordingAudio(const std::filesystem::path& audioFolder)
    {
        platform::SetDirectSoundRuntime(&runtime);
        platform::SetMediaRuntime(&media);
        shell::PublishedWindowHandle() = reinterpret_cast<platform::HWND>(0x1234);
        CAudioSystemImpl::AudioFolders() = {audioFolder.string()};
        AUDIOSYSTEM().SetSoundVolume(1.0f);
        AUDIOSYSTEM().SetSpeechVolume(1.0f);
    }
    ~RecordingAudio()
    {
        AUDIOSYSTEM().Shutdown();
        AUDIOSYSTEM().SetSoundVolume(0.0f);
        AUDIOSYSTEM().SetSpeechVolume(0.0f);
        CAudioSystemImpl::AudioFolders().clear();
        shell::PublishedWindowHandle() = nullptr;
        platform::SetDirectSoundRuntime(nullptr);
        platform::SetMediaRuntime(nullptr);
    }
    RecordingAudio(const RecordingAudio&) = delete;
    RecordingAudio& operator=(const RecordingAudio&) = delete;
};
} // namespace audiotest
