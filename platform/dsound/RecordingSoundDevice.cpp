/*
 * Stands in for a sound output by keeping the state of each voice in memory and moving cursors by
 * arithmetic. The runtime builds a normal device over the recording backend and keeps a reference
 * to the state they share, so log, failures and voices can still be read after the device is
 * released. Failures and the log switch are held twice, in the runtime for later devices and in
 * the shared state for the current one. Queries go to the latest device and give empty or zero
 * results before there is one.
 */
#include "platform/dsound/RecordingSoundDevice.h"

#include "platform/dsound/SoundBackend.h"

namespace platform
{
// A voice handle is its index plus 1. Entries are never removed, so handles stay unique and a
// destroyed voice can still be inspected.
class RecordingSoundBackend final : public SoundBackend
{
public:
    uint32_t CreateSamples() override
    {
        // Counts sample sets apart from the handle numbers: the count falls again on destruction,
        // while handles are not reused.
        ++liveSamples;
        return ++nextSamples;
    }
    void DestroySamples(uint32_t) override { --liveSamples; }
    bool UploadSamples(uint32_t, const WAVEFORMATEX&, const uint8_t*, uint32_t) override
    {
        return true;
    }
    uint32_t CreateVoice(uint32_t, const WAVEFORMATEX& format, uint32_t bytes, bool is3D) override
    {
        RecordingVoice v;
        v.is3D = is3D;
        v.bytes = bytes;
        v.bytesPerSecond = format.nAvgBytesPerSec;
        // Advance takes a remainder by this value, so it must not be 0.
        v.blockAlign = format.nBlockAlign ? format.nBlockAlign : 1;
        voices.push_back(v);
        live.push_back(true);
        return static_cast<uint32_t>(voices.size());
    }
    void DestroyVoice(uint32_t voice) override { live[voice - 1] = false; }
    void Play(uint32_t voice, bool loop) override
    {
        At(voice).playing = true;
        At(voice).looping = loop;
    }
    void Stop(uint32_t voice) override { At(voice).playing = false; }
    bool IsPlaying(uint32_t voice) override { return At(voice).playing; }
    uint32_t GetCursor(uint32_t voice) override { return At(voice).cursor; }
    void SetCursor(uint32_t voice, uint32_t bytes) override { At(voice).cursor = bytes; }
    void SetGain(uint32_t voice, float gain) override { At(voice).gain = gain; }
    void SetPitch(uint32_t voice, float pitch) override { At(voice).pitch = pitch; }
    void SetPan(uint32_t voice, float pan) override { At(voice).pan = pan; }
    void Set3D(uint32_t voice, const SoundVoice3D& values, float rolloff) override
    {
        RecordingVoice& v = At(voice);
        v.position = values.position;
        v.minDistance = values.minDistance;
        v.maxDistance = values.maxDistance;
        v.rolloff = rolloff;
    }
    void SetListener(const SoundListener3D& values) override { listener = values; }

    // Moves the cursors of live, playing voices. The part of a frame that is cut off is not
    // carried over: at 44100 bytes per second and 2-byte frames, a hundred steps of 1 ms move 4400
    // bytes, one step of 100 ms moves 4410.
    void Advance(uint32_t ms)
    {
        for (size_t i = 0; i < voices.size(); ++i)
        {
            RecordingVoice& v = voices[i];
            if (!live[i] || !v.playing || v.bytes == 0)
                continue;
            // Whole sample frames only.
            uint64_t moved = static_cast<uint64_t>(static_cast<double>(v.bytesPerSecond) * v.pitch *
                                                   ms / 1000.0);
            // At 44100 bytes per second, 10 ms give 441 bytes; with 2-byte frames 440 remain.
            moved -= moved % v.blockAlign;
            const uint64_t end = v.cursor + moved;
            // Reaching the end exactly counts as finished. A looping voice of 1000 bytes at 900
            // that moves 440 lands on 340.
            if (end < v.bytes)
                v.cursor = static_cast<uint32_t>(end);
            else if (v.looping)
                v.cursor = static_cast<uint32_t>(end % v.bytes);
            else
            {
                v.cursor = 0;
                v.playing = false;
            }
        }
    }

    // Expects a handle from CreateVoice; 0 is not checked and would index before the first entry.
    RecordingVoice& At(uint32_t voice) { return voices[voice - 1]; }

    std::vector<RecordingVoice> voices;
    std::vector<bool> live;
    uint32_t nextSamples = 0;
    int32_t liveSamples = 0;
    SoundListener3D listener;
};

namespace
{
// The cast holds because m_shared is set only by CreateDevice below, which always puts a recording
// backend into it.
RecordingSoundBackend* Backend(const std::shared_ptr<SoundDeviceShared>& shared)
{
    return shared ? static_cast<RecordingSoundBackend*>(shared->backend.get()) : nullptr;
}
// Gives Log() something to return a reference to before the first device exists.
const std::vector<std::string> kNoLog;
} // namespace

RecordingSoundRuntime::RecordingSoundRuntime() = default;
RecordingSoundRuntime::~RecordingSoundRuntime() = default;

// An injected creation failure returns before anything is built, so the previous device stays the
// one that queries see. A stored DS_OK counts as no failure.
DSRESULT RecordingSoundRuntime::CreateDevice(IDirectSound8** device)
{
    if (auto it = m_failures.find("DirectSoundCreate8");
        it != m_failures.end() && it->second != DS_OK)
        return it->second;
    std::shared_ptr<SoundDeviceShared> shared;
    *device = CreateSoundDevice(std::make_unique<RecordingSoundBackend>(), &shared);
    shared->logCalls = m_log;
    // The new device gets its own copy, since Injected looks only at the shared state.
    for (const auto& [call, result] : m_failures)
        shared->failures[call] = result;
    m_shared = shared;
    ++m_devices;
    return DS_OK;
}

void RecordingSoundRuntime::Fail(const std::string& call, DSRESULT result)
{
    // Stored here even without a device, so a failure can be set up before the first creation.
    m_failures[call] = result;
    if (m_shared)
        m_shared->failures[call] = result;
}

void RecordingSoundRuntime::LogCalls(bool on)
{
    m_log = on;
    if (m_shared)
        m_shared->logCalls = on;
}

const std::vector<std::string>& RecordingSoundRuntime::Log() const
{
    return m_shared ? m_shared->log : kNoLog;
}

void RecordingSoundRuntime::ClearLog()
{
    if (m_shared)
        m_shared->log.clear();
}

std::vector<std::string> RecordingSoundRuntime::LogLines(const std::string& text) const
{
    std::vector<std::string> lines;
    for (const std::string& line : Log())
        if (line.find(text) != std::string::npos)
            lines.push_back(line);
    return lines;
}

void RecordingSoundRuntime::Advance(uint32_t milliseconds)
{
    if (RecordingSoundBackend* backend = Backend(m_shared))
        backend->Advance(milliseconds);
}

uint32_t RecordingSoundRuntime::VoiceCount() const
{
    const RecordingSoundBackend* backend = Backend(m_shared);
    return backend ? static_cast<uint32_t>(backend->voices.size()) : 0;
}

// Gives null for a handle out of range. The pointer is good only until another voice is created,
// as the vector may then move its entries.
const RecordingVoice* RecordingSoundRuntime::Voice(uint32_t voice) const
{
    const RecordingSoundBackend* backend = Backend(m_shared);
    if (!backend || voice == 0 || voice > backend->voices.size())
        return nullptr;
    return &backend->voices[voice - 1];
}

bool RecordingSoundRuntime::VoiceLive(uint32_t voice) const
{
    const RecordingSoundBackend* backend = Backend(m_shared);
    return backend && voice > 0 && voice <= backend->live.size() && backend->live[voice - 1];
}

D3DVECTOR RecordingSoundRuntime::ListenerPosition() const
{
    const RecordingSoundBackend* backend = Backend(m_shared);
    return backend ? backend->listener.position : D3DVECTOR{0.0f, 0.0f, 0.0f};
}

float RecordingSoundRuntime::ListenerDistanceFactor() const
{
    const RecordingSoundBackend* backend = Backend(m_shared);
    return backend ? backend->listener.distanceFactor : 0.0f;
}

// A buffer and its duplicates share one sample set and count once.
uint32_t RecordingSoundRuntime::LiveSampleSets() const
{
    const RecordingSoundBackend* backend = Backend(m_shared);
    return backend ? static_cast<uint32_t>(backend->liveSamples) : 0;
}
} // namespace platform
