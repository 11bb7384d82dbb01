#pragma once
// The recording sound device: every rule of the layer (DSound.h), no output. It writes each
// call as a line to a log ("Buffer#3.SetVolume(-1129)", "CreateSoundBuffer(flags=16, bytes=8)
// = Buffer#2", a failed call ending in " -> 0x80070057"), fails any call on demand
// ("DirectSoundCreate8", "SetCooperativeLevel", "CreateSoundBuffer", "DuplicateSoundBuffer",
// "Buffer.<Method>" for buffer, 3D buffer and listener methods), and moves play cursors only
// when the test advances time. Tests install it with SetDirectSoundRuntime.
#include "platform/dsound/DSound.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform
{
struct SoundDeviceShared;
class RecordingSoundBackend;

// What the recording backend holds for one voice.
struct RecordingVoice
{
    bool is3D = false;
    bool playing = false;
    bool looping = false;
    uint32_t cursor = 0;
    uint32_t bytes = 0;
    uint32_t bytesPerSecond = 0;
    uint32_t blockAlign = 1;
    float gain = 1.0f;
    float pitch = 1.0f;
    float pan = 0.0f;
    float rolloff = 1.0f;
    D3DVECTOR position{0.0f, 0.0f, 0.0f};
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
};

class RecordingSoundRuntime final : public DirectSoundRuntime
{
public:
    RecordingSoundRuntime();
    ~RecordingSoundRuntime() override;

    DSRESULT CreateDevice(IDirectSound8** device) override;

    // Makes the named call answer the result from now on (DS_OK takes the failure back). Also
    // applies to devices made later.
    void Fail(const std::string& call, DSRESULT result);
    void LogCalls(bool on);
    // The call log of the latest device (empty before one exists).
    const std::vector<std::string>& Log() const;
    void ClearLog();
    // Lines of the log that contain the text.
    std::vector<std::string> LogLines(const std::string& text) const;

    // Moves every playing voice on by the time at its pitch: a voice that reaches its end
    // stops with the cursor at 0, a looping one wraps.
    void Advance(uint32_t milliseconds);
    // Voices in creation order (also those of released buffers: check "live").
    uint32_t VoiceCount() const;
    const RecordingVoice* Voice(uint32_t voice) const; // handles count from 1
    bool VoiceLive(uint32_t voice) const;
    // The listener values in force (committed).
    D3DVECTOR ListenerPosition() const;
    float ListenerDistanceFactor() const;
    uint32_t LiveSampleSets() const;
    uint32_t DevicesCreated() const { return m_devices; }

private:
    std::shared_ptr<SoundDeviceShared> m_shared; // of the latest device
    std::map<std::string, DSRESULT> m_failures;
    bool m_log = true;
    uint32_t m_devices = 0;
};
} // namespace platform
