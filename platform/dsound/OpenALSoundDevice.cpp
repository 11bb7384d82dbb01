// The default device: OpenAL Soft. A secondary buffer is one source, its samples one OpenAL
// buffer shared by duplicates. Volumes become gains (10^(mB/2000)), frequencies pitches
// (frequency / the samples' rate). 3D buffers use the inverse-distance-clamped model with the
// buffer's minimum distance as reference distance; sounds without 3D control are
// listener-relative. The layer's coordinates are left-handed (z forward), OpenAL's
// right-handed: z is negated on the way. Headless runs use OpenAL Soft's null output
// (ALSOFT_DRIVERS=null).
#include "platform/dsound/SoundBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

namespace platform
{
namespace
{
// Owns one OpenAL device and context. Public calls that reach OpenAL go through Use() first,
// because the library works on whichever context is current and two devices may exist at once.
// Voice and sample handles are OpenAL's own source and buffer names, with 0 standing for a failed
// creation; apart from DestroyVoice, the voice methods ignore a 0 handle.
class OpenALBackend final : public SoundBackend
{
public:
    // May stop halfway, with the device open and no context. Nothing is undone here: the
    // destructor tests the two pointers separately and frees what exists.
    bool Open()
    {
        m_device = alcOpenDevice(nullptr);
        if (!m_device)
            return false;
        m_context = alcCreateContext(m_device, nullptr);
        if (!m_context)
            return false;
        Use();
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        // Without the extension both pointers stay null, and BeginBatch and EndBatch then change
        // nothing, so each setting applies as it is made.
        if (alIsExtensionPresent("AL_SOFT_deferred_updates"))
        {
            m_defer =
                reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
            m_process =
                reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
        }
        return true;
    }

    ~OpenALBackend() override
    {
        if (m_context)
        {
            // Sources belong to the context, so they are deleted while it is current. The context
            // is then released before it is destroyed, and the device closes last, since a device
            // with a live context cannot be closed.
            Use();
            for (const auto& [source, buffer] : m_sources)
                alDeleteSources(1, &source);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(m_context);
        }
        if (m_device)
            alcCloseDevice(m_device);
    }

    uint32_t CreateSamples() override
    {
        Use();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        return alGetError() == AL_NO_ERROR ? buffer : 0;
    }
    void DestroySamples(uint32_t samples) override
    {
        Use();
        ALuint buffer = samples;
        if (buffer)
            alDeleteBuffers(1, &buffer);
    }
    // Fills the OpenAL buffer that the voices share. The format must have passed the layer's
    // format check: a block size of 0 would divide by zero, and a width other than 8 bits is taken
    // as 16.
    bool UploadSamples(uint32_t samples, const WAVEFORMATEX& format, const uint8_t* data,
                       uint32_t bytes) override
    {
        if (!samples)
            return false;
        Use();
        const bool mono = format.nChannels == 1;
        const ALenum alFormat = format.wBitsPerSample == 8
                                    ? (mono ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8)
                                    : (mono ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16);
        // With 4-byte frames, 1002 bytes become 1000; OpenAL refuses a size that splits a frame.
        const uint32_t whole = bytes - bytes % format.nBlockAlign; // whole frames only
        // Clears an older error, so that the test below speaks for this upload alone.
        alGetError();
        alBufferData(samples, alFormat, data, static_cast<ALsizei>(whole),
                     static_cast<ALsizei>(format.nSamplesPerSec));
        return alGetError() == AL_NO_ERROR;
    }

    // Makes a source without attaching the samples. OpenAL refuses to refill a buffer that is
    // attached to a source, so m_sources only remembers the pairing until Play or SetCursor needs
    // it.
    uint32_t CreateVoice(uint32_t samples, const WAVEFORMATEX&, uint32_t, bool is3D) override
    {
        Use();
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR || source == 0)
            return 0;
        alSourcei(source, AL_SOURCE_RELATIVE, is3D ? AL_FALSE : AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        m_sources[source] = samples;
        return source;
    }
    void DestroyVoice(uint32_t voice) override
    {
        Use();
        ALuint source = voice;
        // Detaching matters for the samples too: OpenAL does not delete a buffer that a source
        // still uses, and DestroySamples may follow directly.
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        alDeleteSources(1, &source);
        m_sources.erase(voice);
    }
    // Attaches the samples on first use. After Stop the source is paused, so playing resumes at
    // the kept position.
    void Play(uint32_t voice, bool loop) override
    {
        if (!voice)
            return;
        Use();
        ALint attached = 0;
        alGetSourcei(voice, AL_BUFFER, &attached);
        if (attached == 0)
            alSourcei(voice, AL_BUFFER, static_cast<ALint>(m_sources[voice]));
        alSourcei(voice, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcePlay(voice);
    }
    // Pauses instead of stopping, because a stopped source loses its offset and the interface
    // promises that the cursor stays. A source that is not playing is left as it is.
    void Stop(uint32_t voice) override
    {
        if (!voice)
            return;
        Use();
        ALint state = 0;
        alGetSourcei(voice, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING)
            alSourcePause(voice);
    }
    bool IsPlaying(uint32_t voice) override
    {
        if (!voice)
            return false;
        Use();
        ALint state = 0;
        alGetSourcei(voice, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }
    uint32_t GetCursor(uint32_t voice) override
    {
        if (!voice)
            return 0;
        Use();
        ALint offset = 0;
        alGetSourcei(voice, AL_BYTE_OFFSET, &offset);
        return offset > 0 ? static_cast<uint32_t>(offset) : 0;
    }
    void SetCursor(uint32_t voice, uint32_t bytes) override
    {
        if (!voice)
            return;
        Use();
        // A byte offset has meaning only with a buffer attached, so a position set before the
        // first Play attaches it here.
        ALint attached = 0;
        alGetSourcei(voice, AL_BUFFER, &attached);
        if (attached == 0)
            alSourcei(voice, AL_BUFFER, static_cast<ALint>(m_sources[voice]));
        alSourcei(voice, AL_BYTE_OFFSET, static_cast<ALint>(bytes));
        // Drops a possible error from the offset. CreateSamples and CreateVoice read the flag
        // without clearing it first and would take it for their own failure.
        alGetError();
    }
    void SetGain(uint32_t voice, float gain) override
    {
        if (!voice)
            return;
        Use();
        alSourcef(voice, AL_GAIN, gain);
    }
    void SetPitch(uint32_t voice, float pitch) override
    {
        if (!voice)
            return;
        Use();
        alSourcef(voice, AL_PITCH, pitch);
    }
    // Places the source on a half circle of radius 1 in front of the listener: pan 0.6 gives x 0.6
    // and z -0.8. The distance stays 1, OpenAL's default reference distance, so panning does not
    // change loudness through the distance model. The max keeps a rounding error at full pan from
    // reaching the square root as a negative number.
    void SetPan(uint32_t voice, float pan) override
    {
        if (!voice)
            return;
        Use();
        alSource3f(voice, AL_POSITION, pan, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - pan * pan)));
    }
    void Set3D(uint32_t voice, const SoundVoice3D& v, float rolloff) override
    {
        if (!voice)
            return;
        Use();
        alSource3f(voice, AL_POSITION, v.position.x, v.position.y, -v.position.z);
        alSource3f(voice, AL_VELOCITY, v.velocity.x, v.velocity.y, -v.velocity.z);
        alSourcef(voice, AL_REFERENCE_DISTANCE, v.minDistance);
        alSourcef(voice, AL_MAX_DISTANCE, v.maxDistance);
        // Rolloff is a source property in OpenAL but a listener value in the layer, so the caller
        // passes it along with every position.
        alSourcef(voice, AL_ROLLOFF_FACTOR, rolloff);
        alGetError();
    }
    // Sends the whole listener state at once. Speed of sound is given in world units: a distance
    // factor of 0.5 metres per unit makes it 686.6 units per second.
    void SetListener(const SoundListener3D& l) override
    {
        Use();
        alListener3f(AL_POSITION, l.position.x, l.position.y, -l.position.z);
        alListener3f(AL_VELOCITY, l.velocity.x, l.velocity.y, -l.velocity.z);
        // OpenAL takes one array of six values, the front vector first and the up vector after it.
        const ALfloat orientation[6] = {l.front.x, l.front.y, -l.front.z,
                                        l.top.x,   l.top.y,   -l.top.z};
        alListenerfv(AL_ORIENTATION, orientation);
        alDopplerFactor(l.dopplerFactor);
        // The distance factor is metres per unit: sound travels 343.3 m/s.
        alSpeedOfSound(343.3f / l.distanceFactor);
        alGetError();
    }
    void BeginBatch() override
    {
        Use();
        if (m_defer)
            m_defer();
    }
    void EndBatch() override
    {
        Use();
        if (m_process)
            m_process();
    }

private:
    // Switches only when another context is current, which keeps the usual single-device case down
    // to one comparison.
    void Use()
    {
        if (m_context && alcGetCurrentContext() != m_context)
            alcMakeContextCurrent(m_context);
    }

    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    LPALDEFERUPDATESSOFT m_defer = nullptr;
    LPALPROCESSUPDATESSOFT m_process = nullptr;
    // Remembers the samples of a voice until they are attached, and lets the destructor find
    // sources that are still there.
    std::map<uint32_t, uint32_t> m_sources; // source -> samples
};

class OpenALRuntime final : public DirectSoundRuntime
{
public:
    // Each call opens its own backend. On failure the backend is destroyed on return, which closes
    // whatever was opened, and the output pointer is left alone; DirectSoundCreate8 has already
    // set it to null.
    DSRESULT CreateDevice(IDirectSound8** device) override
    {
        // Headless (SDL's dummy audio driver): OpenAL Soft's null output, unless the
        // environment chose an output itself. Read once, before the library's first call.
        const char* sdlAudio = std::getenv("SDL_AUDIODRIVER");
        if (sdlAudio && std::strcmp(sdlAudio, "dummy") == 0)
            setenv("ALSOFT_DRIVERS", "null", 0);
        auto backend = std::make_unique<OpenALBackend>();
        if (!backend->Open())
            return DSERR_NODRIVER;
        *device = CreateSoundDevice(std::move(backend));
        return DS_OK;
    }
};

// Null selects the OpenAL runtime. The pointer is not owned: whoever installs a runtime keeps it
// alive until another one, or null, replaces it.
DirectSoundRuntime* g_runtime = nullptr;
} // namespace

void SetDirectSoundRuntime(DirectSoundRuntime* runtime)
{
    g_runtime = runtime;
}

// Accepts only the default device and no outer object; both pointers must be null. The output is
// cleared before these checks, so a refused call leaves null behind.
DSRESULT DirectSoundCreate8(const void* device, IDirectSound8** out, void* outer)
{
    if (!out)
        return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (device || outer)
        return DSERR_INVALIDPARAM;
    // Built on the first call that passes the checks, and cheap even when an installed runtime is
    // used, since it opens no output until CreateDevice.
    static OpenALRuntime openAL;
    DirectSoundRuntime* runtime = g_runtime ? g_runtime : &openAL;
    return runtime->CreateDevice(out);
}
} // namespace platform
