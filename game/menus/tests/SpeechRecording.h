#pragma once
// The audio system on the recording sound device over a scratch audio folder, for the menus'
// tests that watch a voice play and stop. Kept apart from the screens' test headers: the sound
// device layer's types cannot share a translation unit with the graphics device layer's.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace menutest
{
class SpeechRecording
{
public:
    SpeechRecording();
    ~SpeechRecording();

    // Writes a mono wave file of the given length below the audio folder ("speech/x.wav").
    void AddWave(const std::string& relative, uint32_t milliseconds) const;
    // The audio system brought up on the recording device, with a master camera for the
    // listener when there is none; false when it fails.
    bool Start();
    // The recording device's clock moves on.
    void Advance(uint32_t milliseconds);

private:
    struct Parts;
    std::filesystem::path m_Folder;
    std::unique_ptr<Parts> m_Parts;
    uint32_t m_PreviousMaster = 0;
};
} // namespace menutest
