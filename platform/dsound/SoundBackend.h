#pragma once
// What a device of the sound layer does underneath. SoundDevice.cpp keeps every rule of the
// device interface (capabilities, ranges, deferred 3D values, reference counts, the call log
// and injected failures) and hands a backend only values that are already checked and already
// in force: a gain, a pitch, a position. The OpenAL backend plays them; the recording backend
// keeps them for tests.
#include "platform/dsound/DSound.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform
{
// The 3D values of one buffer as they are in force (already committed), in the layer's
// left-handed coordinates (x right, y up, z forward).
struct SoundVoice3D
{
    D3DVECTOR position{0.0f, 0.0f, 0.0f};
    D3DVECTOR velocity{0.0f, 0.0f, 0.0f};
    float minDistance = DS3D_DEFAULTMINDISTANCE;
    float maxDistance = DS3D_DEFAULTMAXDISTANCE;
};

struct SoundListener3D
{
    D3DVECTOR position{0.0f, 0.0f, 0.0f};
    D3DVECTOR velocity{0.0f, 0.0f, 0.0f};
    D3DVECTOR front{0.0f, 0.0f, 1.0f};
    D3DVECTOR top{0.0f, 1.0f, 0.0f};
    float distanceFactor = DS3D_DEFAULTDISTANCEFACTOR;
    float dopplerFactor = DS3D_DEFAULTDOPPLERFACTOR;
    float rolloffFactor = DS3D_DEFAULTROLLOFFFACTOR;
};

class SoundBackend
{
public:
    virtual ~SoundBackend() = default;

    // Sample storage, shared by a buffer and its duplicates. Handles are never 0.
    virtual uint32_t CreateSamples() = 0;
    virtual void DestroySamples(uint32_t samples) = 0;
    virtual bool UploadSamples(uint32_t samples, const WAVEFORMATEX& format, const uint8_t* data,
                               uint32_t bytes) = 0;

    // One playing voice per secondary buffer; is3D: positioned in the world, else
    // listener-relative.
    virtual uint32_t CreateVoice(uint32_t samples, const WAVEFORMATEX& format, uint32_t bytes,
                                 bool is3D) = 0;
    virtual void DestroyVoice(uint32_t voice) = 0;
    virtual void Play(uint32_t voice, bool loop) = 0;
    virtual void Stop(uint32_t voice) = 0; // keeps the cursor
    virtual bool IsPlaying(uint32_t voice) = 0;
    virtual uint32_t GetCursor(uint32_t voice) = 0;
    virtual void SetCursor(uint32_t voice, uint32_t bytes) = 0;
    virtual void SetGain(uint32_t voice, float gain) = 0;
    virtual void SetPitch(uint32_t voice, float pitch) = 0;
    // -1 left .. 1 right, for listener-relative voices.
    virtual void SetPan(uint32_t voice, float pan) = 0;
    virtual void Set3D(uint32_t voice, const SoundVoice3D& values, float rolloff) = 0;
    virtual void SetListener(const SoundListener3D& values) = 0;

    // Everything between the two applies at once.
    virtual void BeginBatch() {}
    virtual void EndBatch() {}
};

// The rules' side of a device, shared by its buffers so that a buffer released after its
// device still works on a valid backend.
struct SoundDeviceShared
{
    std::unique_ptr<SoundBackend> backend;
    std::string name; // "Device#1"
    // Call log and injected failures (both empty unless a test fills them).
    bool logCalls = false;
    std::vector<std::string> log;
    std::map<std::string, DSRESULT> failures;
    uint32_t nextId = 1;
    SoundListener3D listener;                      // in force
    std::vector<class SoundBufferObject*> buffers; // live secondary buffers

    // The injected result for a call name, or DS_OK.
    DSRESULT Injected(const std::string& call) const;
    void Log(const std::string& line);
};

// A device over a backend (one reference).
IDirectSound8* CreateSoundDevice(std::unique_ptr<SoundBackend> backend,
                                 std::shared_ptr<SoundDeviceShared>* shared = nullptr);
} // namespace platform
