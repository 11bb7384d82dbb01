// The device, buffer, 3D buffer and listener objects of the sound layer over a backend.
#include "platform/dsound/SoundBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace platform
{
// A stored DS_OK reads the same as no entry, which is how a failure is taken back.
DSRESULT SoundDeviceShared::Injected(const std::string& call) const
{
    auto it = failures.find(call);
    return it == failures.end() ? DS_OK : it->second;
}

// Drops further lines once 100000 are held, so a long run cannot grow the log without limit.
void SoundDeviceShared::Log(const std::string& line)
{
    if (logCalls && log.size() < 100000)
        log.push_back(line);
}

// Hundredths of a decibel to a linear factor: 0 gives 1, -600 about 0.5, -2000 gives 0.1 and
// -10000 gives 0.00001.
float AttenuationToGain(int32_t millibels)
{
    return static_cast<float>(std::pow(10.0, millibels / 2000.0));
}

namespace
{
std::string Hex(DSRESULT r)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(r));
    return text;
}

// Uses the short form with up to six significant digits, so 1.0 is logged as "1" and 0.25 as
// "0.25". Tests that compare log lines depend on this form.
std::string Num(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Accepts 8- or 16-bit PCM, mono or stereo, in the allowed frequency range. The two derived fields
// must agree with the others: stereo, 16 bits at 22050 Hz needs a block of 4 and 88200 bytes per
// second. Later code divides by the block size and the rate and relies on this check.
bool ValidFormat(const WAVEFORMATEX& f)
{
    if (f.wFormatTag != WAVE_FORMAT_PCM || f.nChannels < 1 || f.nChannels > 2)
        return false;
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16)
        return false;
    if (f.nSamplesPerSec < DSBFREQUENCY_MIN || f.nSamplesPerSec > DSBFREQUENCY_MAX)
        return false;
    const uint32_t block = f.nChannels * f.wBitsPerSample / 8u;
    return f.nBlockAlign == block && f.nAvgBytesPerSec == f.nSamplesPerSec * block;
}

bool Finite(float v)
{
    return std::isfinite(v);
}

// The memory copy of the sound data and the backend's handle for it, owned jointly by a buffer and
// its duplicates. The last owner to go destroys the handle; the shared pointer held here keeps the
// backend alive until that is done.
struct Samples
{
    std::shared_ptr<SoundDeviceShared> shared;
    uint32_t handle = 0;
    std::vector<uint8_t> bytes;
    ~Samples()
    {
        if (handle)
            shared->backend->DestroySamples(handle);
    }
};
} // namespace

// One class serves both kinds of buffer. A secondary buffer has samples and a voice and can act as
// a 3D buffer; the primary one has neither and acts as the listener. Setters follow one pattern:
// check kind, capability and injected failure, check the range, store the value, pass it to the
// backend, and log the call with its result. Value getters answer from the stored values and write
// no log line.
class SoundBufferObject final : public IDirectSoundBuffer,
                                public IDirectSound3DBuffer,
                                public IDirectSound3DListener
{
public:
    SoundBufferObject(std::shared_ptr<SoundDeviceShared> shared, uint32_t flags, bool primary)
        : m_shared(std::move(shared)), m_flags(flags), m_primary(primary)
    {
        // Devices and buffers draw from the same counter. The device takes 1, so the first buffer
        // is number 2.
        m_name = std::string(primary ? "Primary#" : "Buffer#") + std::to_string(m_shared->nextId++);
        // The list holds plain pointers and adds no reference; the destructor takes the entry out
        // again. The primary buffer stays out of it, since the list is walked to update voices.
        if (!primary)
            m_shared->buffers.push_back(this);
    }

    // A secondary buffer over (new or shared) samples.
    void Attach(std::shared_ptr<Samples> samples, const WAVEFORMATEX& format, uint32_t bytes)
    {
        m_samples = std::move(samples);
        m_format = format;
        m_bytes = bytes;
        // The voice must exist before the two calls below, which do nothing without one. Volume
        // and 3D values stored before Attach are sent by them, and DuplicateSoundBuffer relies on
        // that.
        m_voice = m_shared->backend->CreateVoice(m_samples->handle, format, bytes, Is3D());
        ApplyGain();
        Apply3D();
    }

    const std::string& Name() const { return m_name; }
    bool Is3D() const { return (m_flags & DSBCAPS_CTRL3D) != 0; }

    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override
    {
        // The count starts at 1 for the creator. The 3D and listener interfaces share it, so the
        // object lives until references of every kind are gone.
        const uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    // The 3D buffer interface needs a secondary buffer and the listener interface a primary one,
    // both created with 3D control. A successful query adds a reference that the caller must
    // release.
    DSRESULT QueryInterface(DSInterface which, void** object) override
    {
        if (!object)
            return DSERR_INVALIDPARAM;
        *object = nullptr;
        DSRESULT r = Check("QueryInterface");
        if (r == DS_OK)
        {
            if (which == DSInterface::Buffer3D && !m_primary && Is3D())
                *object = static_cast<IDirectSound3DBuffer*>(this);
            else if (which == DSInterface::Listener3D && m_primary && Is3D())
                *object = static_cast<IDirectSound3DListener*>(this);
            else
                r = DSERR_NOINTERFACE;
        }
        if (*object)
            AddRef();
        return Done(std::string("QueryInterface(") +
                        (which == DSInterface::Buffer3D ? "Buffer3D" : "Listener3D") + ")",
                    r);
    }

    DSRESULT GetCaps(DSBCAPS* caps) override
    {
        if (!caps || caps->dwSize != sizeof(DSBCAPS))
            return DSERR_INVALIDPARAM;
        DSRESULT r = Check("GetCaps");
        if (r == DS_OK)
        {
            caps->dwFlags = m_flags;
            caps->dwBufferBytes = m_bytes;
            caps->dwUnlockTransferRate = 0;
            caps->dwPlayCpuOverhead = 0;
        }
        return r;
    }

    // The backend knows one position, so play and write cursor are reported as equal. The
    // remainder turns a cursor at the very end into 0, and the lower bound of 1 avoids a division
    // by zero.
    DSRESULT GetCurrentPosition(uint32_t* play, uint32_t* write) override
    {
        if (m_primary)
            return DSERR_INVALIDCALL;
        DSRESULT r = Check("GetCurrentPosition");
        if (r != DS_OK)
            return r;
        const uint32_t cursor = m_shared->backend->GetCursor(m_voice) % std::max(m_bytes, 1u);
        if (play)
            *play = cursor;
        if (write)
            *write = cursor;
        return DS_OK;
    }

    DSRESULT SetCurrentPosition(uint32_t position) override
    {
        DSRESULT r =
            m_primary || position >= m_bytes ? DSERR_INVALIDPARAM : Check("SetCurrentPosition");
        // Rounds down to a whole frame: with 4-byte frames, position 1002 becomes 1000. Starting
        // inside a frame would mix up the bytes of its samples.
        if (r == DS_OK)
            m_shared->backend->SetCursor(m_voice, position - position % m_format.nBlockAlign);
        return Done("SetCurrentPosition(" + std::to_string(position) + ")", r);
    }

    DSRESULT GetStatus(uint32_t* status) override
    {
        if (!status)
            return DSERR_INVALIDPARAM;
        *status = 0;
        DSRESULT r = Check("GetStatus");
        if (r != DS_OK)
            return r;
        // Looping is reported only while the voice plays, so Stop and a natural end need not reset
        // m_looping.
        if (!m_primary && m_shared->backend->IsPlaying(m_voice))
            *status = DSBSTATUS_PLAYING | (m_looping ? DSBSTATUS_LOOPING : 0u);
        return DS_OK;
    }

    // Hands out pointers into the memory copy; the backend sees the changes only at Unlock. A
    // range past the end continues at the start: in a buffer of 1000 bytes, offset 900 and length
    // 300 give a first part of 100 bytes and a second of 200 from offset 0. Only one lock per
    // buffer object can be open.
    DSRESULT Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                  uint32_t* bytes2, uint32_t flags) override
    {
        DSRESULT r = Check("Lock");
        if (r == DS_OK && (m_primary || !part1 || !bytes1 || m_locked))
            r = DSERR_INVALIDPARAM;
        if (r == DS_OK)
        {
            // Replaces the arguments themselves, so the log shows the range really locked.
            if (flags & DSBLOCK_ENTIREBUFFER)
            {
                offset = 0;
                bytes = m_bytes;
            }
            if (offset >= m_bytes || bytes == 0 || bytes > m_bytes)
                r = DSERR_INVALIDPARAM;
        }
        if (r == DS_OK)
        {
            const uint32_t first = std::min(bytes, m_bytes - offset);
            *part1 = m_samples->bytes.data() + offset;
            *bytes1 = first;
            if (part2)
                *part2 = first < bytes ? m_samples->bytes.data() : nullptr;
            // Reported separately from the second pointer, so a caller that passes only the count
            // still learns how much did not fit.
            if (bytes2)
                *bytes2 = bytes - first;
            m_locked = true;
        }
        return Done("Lock(" + std::to_string(offset) + ", " + std::to_string(bytes) + ", " +
                        std::to_string(flags) + ")",
                    r);
    }

    // Ignores the ranges passed back and uploads the whole buffer. An injected failure also ends
    // the lock but skips the upload; the edits stay in memory and go out with the next successful
    // Unlock.
    DSRESULT Unlock(void*, uint32_t, void*, uint32_t) override
    {
        DSRESULT r = m_locked ? Check("Unlock") : DSERR_INVALIDPARAM;
        if (m_locked)
        {
            m_locked = false;
            if (r == DS_OK && !m_shared->backend->UploadSamples(m_samples->handle, m_format,
                                                                m_samples->bytes.data(), m_bytes))
                r = DSERR_GENERIC;
        }
        return Done("Unlock()", r);
    }

    // The first two arguments are ignored. The loop flag is kept here because GetStatus needs it
    // and the backend interface has no query for it.
    DSRESULT Play(uint32_t, uint32_t, uint32_t flags) override
    {
        DSRESULT r = m_primary ? DSERR_INVALIDCALL : Check("Play");
        if (r == DS_OK)
        {
            m_looping = (flags & DSBPLAY_LOOPING) != 0;
            m_shared->backend->Play(m_voice, m_looping);
        }
        return Done("Play(" + std::to_string(flags) + ")", r);
    }

    DSRESULT Stop() override
    {
        DSRESULT r = m_primary ? DSERR_INVALIDCALL : Check("Stop");
        if (r == DS_OK)
            m_shared->backend->Stop(m_voice);
        return Done("Stop()", r);
    }

    DSRESULT SetVolume(int32_t volume) override
    {
        DSRESULT r = Control(DSBCAPS_CTRLVOLUME, "SetVolume");
        if (r == DS_OK && (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX))
            r = DSERR_INVALIDPARAM;
        if (r == DS_OK)
        {
            m_volume = volume;
            // Goes through ApplyGain and not straight to the backend, so that a sound muted by
            // distance stays silent when its volume changes.
            ApplyGain();
        }
        return Done("SetVolume(" + std::to_string(volume) + ")", r);
    }
    DSRESULT GetVolume(int32_t* volume) override
    {
        if (!volume)
            return DSERR_INVALIDPARAM;
        DSRESULT r = Control(DSBCAPS_CTRLVOLUME, "GetVolume");
        if (r == DS_OK)
            *volume = m_volume;
        return r;
    }

    DSRESULT SetPan(int32_t pan) override
    {
        DSRESULT r = Control(DSBCAPS_CTRLPAN, "SetPan");
        if (r == DS_OK && (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT))
            r = DSERR_INVALIDPARAM;
        if (r == DS_OK)
        {
            m_pan = pan;
            // The backend expects -1 to 1, so -5000 becomes -0.5. A 3D voice uses its position in
            // the world, which a pan would overwrite.
            if (!Is3D())
                m_shared->backend->SetPan(m_voice, pan / 10000.0f);
        }
        return Done("SetPan(" + std::to_string(pan) + ")", r);
    }
    DSRESULT GetPan(int32_t* pan) override
    {
        if (!pan)
            return DSERR_INVALIDPARAM;
        DSRESULT r = Control(DSBCAPS_CTRLPAN, "GetPan");
        if (r == DS_OK)
            *pan = m_pan;
        return r;
    }

    DSRESULT SetFrequency(uint32_t frequency) override
    {
        DSRESULT r = Control(DSBCAPS_CTRLFREQUENCY, "SetFrequency");
        if (r == DS_OK && frequency != DSBFREQUENCY_ORIGINAL &&
            (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
            r = DSERR_INVALIDPARAM;
        if (r == DS_OK)
        {
            // The resolved rate is stored, not the special value, so GetFrequency reports real
            // hertz. The pitch is relative to the samples: 44100 on samples of 22050 Hz gives 2.
            m_frequency = frequency == DSBFREQUENCY_ORIGINAL ? m_format.nSamplesPerSec : frequency;
            m_shared->backend->SetPitch(m_voice, static_cast<float>(m_frequency) /
                                                     static_cast<float>(m_format.nSamplesPerSec));
        }
        return Done("SetFrequency(" + std::to_string(frequency) + ")", r);
    }
    DSRESULT GetFrequency(uint32_t* frequency) override
    {
        if (!frequency)
            return DSERR_INVALIDPARAM;
        DSRESULT r = Control(DSBCAPS_CTRLFREQUENCY, "GetFrequency");
        // Zero means no frequency was set, and the samples' own rate is the answer.
        if (r == DS_OK)
            *frequency = m_frequency ? m_frequency : m_format.nSamplesPerSec;
        return r;
    }

    // ---- 3D buffer and listener (one object, as the interfaces are one object's) ----------
    DSRESULT SetPosition(float x, float y, float z, uint32_t apply) override
    {
        return SetVector(m_primary ? m_listener.position : m_set.position, x, y, z, apply,
                         "SetPosition");
    }
    DSRESULT GetPosition(D3DVECTOR* v) override
    {
        return GetVector(v, m_primary ? m_listener.position : m_set.position);
    }
    DSRESULT SetVelocity(float x, float y, float z, uint32_t apply) override
    {
        return SetVector(m_primary ? m_listener.velocity : m_set.velocity, x, y, z, apply,
                         "SetVelocity");
    }
    DSRESULT GetVelocity(D3DVECTOR* v) override
    {
        return GetVector(v, m_primary ? m_listener.velocity : m_set.velocity);
    }
    // Only for secondary buffers. The comparison is also false for a NaN, which is thereby refused
    // along with zero and negative distances.
    DSRESULT SetMinDistance(float d, uint32_t apply) override
    {
        return SetFloat(m_set.minDistance, d, d > 0.0f, apply, "SetMinDistance");
    }
    DSRESULT GetMinDistance(float* d) override { return GetFloat(d, m_set.minDistance); }
    DSRESULT SetMaxDistance(float d, uint32_t apply) override
    {
        return SetFloat(m_set.maxDistance, d, d > 0.0f, apply, "SetMaxDistance");
    }
    DSRESULT GetMaxDistance(float* d) override { return GetFloat(d, m_set.maxDistance); }

    DSRESULT SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz,
                            uint32_t apply) override
    {
        // Built before the checks so that refused calls are logged with their arguments too.
        const std::string call = "SetOrientation(" + Num(fx) + ", " + Num(fy) + ", " + Num(fz) +
                                 ", " + Num(tx) + ", " + Num(ty) + ", " + Num(tz) + ", " +
                                 std::to_string(apply) + ")";
        DSRESULT r = m_primary ? Check("SetOrientation") : DSERR_INVALIDCALL;
        // Zero or parallel vectors give no orientation.
        const float cx = fy * tz - fz * ty, cy = fz * tx - fx * tz, cz = fx * ty - fy * tx;
        // The squared length of the cross product is 0 when the vectors are parallel or one is
        // zero. Front (0,0,1) with top (0,1,0) gives 1 and passes; (0,0,1) with (0,0,2) gives 0
        // and is refused. The vectors are stored as given, neither normalised nor made
        // perpendicular.
        if (r == DS_OK &&
            (!Finite(fx) || !Finite(fy) || !Finite(fz) || !Finite(tx) || !Finite(ty) ||
             !Finite(tz) || cx * cx + cy * cy + cz * cz <= 0.0f || apply > DS3D_DEFERRED))
            r = DSERR_INVALIDPARAM;
        if (r == DS_OK)
        {
            m_listener.front = {fx, fy, fz};
            m_listener.top = {tx, ty, tz};
            Changed(apply);
        }
        return Done(call, r);
    }
    DSRESULT GetOrientation(D3DVECTOR* front, D3DVECTOR* top) override
    {
        if (!m_primary || !front || !top)
            return DSERR_INVALIDPARAM;
        *front = m_listener.front;
        *top = m_listener.top;
        return DS_OK;
    }
    // The listener's scalar setters differ only in target and range; SetListenerFloat does the
    // rest and refuses secondary buffers.
    DSRESULT SetDistanceFactor(float f, uint32_t apply) override
    {
        return SetListenerFloat(m_listener.distanceFactor, f,
                                f >= DS3D_MINDISTANCEFACTOR && f <= DS3D_MAXDISTANCEFACTOR, apply,
                                "SetDistanceFactor");
    }
    DSRESULT GetDistanceFactor(float* f) override
    {
        return m_primary ? GetFloat(f, m_listener.distanceFactor) : DSERR_INVALIDCALL;
    }
    DSRESULT SetDopplerFactor(float f, uint32_t apply) override
    {
        return SetListenerFloat(m_listener.dopplerFactor, f,
                                f >= 0.0f && f <= DS3D_MAXDOPPLERFACTOR, apply, "SetDopplerFactor");
    }
    DSRESULT GetDopplerFactor(float* f) override
    {
        return m_primary ? GetFloat(f, m_listener.dopplerFactor) : DSERR_INVALIDCALL;
    }
    DSRESULT SetRolloffFactor(float f, uint32_t apply) override
    {
        return SetListenerFloat(m_listener.rolloffFactor, f,
                                f >= 0.0f && f <= DS3D_MAXROLLOFFFACTOR, apply, "SetRolloffFactor");
    }
    DSRESULT GetRolloffFactor(float* f) override
    {
        return m_primary ? GetFloat(f, m_listener.rolloffFactor) : DSERR_INVALIDCALL;
    }

    // Puts the waiting listener and buffer values in force as one batch. It belongs to the
    // listener but covers every secondary buffer of the device.
    DSRESULT CommitDeferredSettings() override
    {
        DSRESULT r = m_primary ? Check("CommitDeferredSettings") : DSERR_INVALIDCALL;
        if (r == DS_OK)
        {
            SoundBackend& backend = *m_shared->backend;
            backend.BeginBatch();
            // The listener goes first, because Apply3D sends the rolloff factor in force and the
            // distance mute measures from the listener position in force.
            if (m_listenerDeferred)
                ApplyListener();
            for (SoundBufferObject* buffer : m_shared->buffers)
                if (buffer->m_deferred)
                {
                    buffer->m_deferred = false;
                    buffer->Apply3D();
                }
            backend.EndBatch();
        }
        return Done("CommitDeferredSettings()", r);
    }

private:
    // Private, so an object ends only through Release.
    ~SoundBufferObject() override
    {
        // The voice goes before the samples, which are released with the members after this body;
        // a backend may refuse to free samples that a voice still uses.
        if (m_voice)
            m_shared->backend->DestroyVoice(m_voice);
        auto& list = m_shared->buffers;
        // Without this, the next commit or listener change would follow a pointer to a deleted
        // buffer.
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }

    // Buffer, 3D buffer and listener methods share the "Buffer." prefix, so one injected name
    // covers a method on every buffer of the device.
    DSRESULT Check(const char* call) const
    {
        return m_shared->Injected(std::string("Buffer.") + call);
    }
    // For settings that need a capability flag from creation. The primary buffer is refused
    // whatever its flags, and a missing capability takes precedence over an injected failure.
    DSRESULT Control(uint32_t capability, const char* call) const
    {
        if (m_primary || !(m_flags & capability))
            return DSERR_CONTROLUNAVAIL;
        return Check(call);
    }
    // Logs the call, with the error code only if it failed, and passes the result through, so
    // setters can end with it.
    DSRESULT Done(const std::string& call, DSRESULT r)
    {
        m_shared->Log(m_name + "." + call + (r == DS_OK ? "" : " -> " + Hex(r)));
        return r;
    }

    DSRESULT Check3D(const char* call) const
    {
        if (!Is3D())
            return DSERR_INVALIDCALL;
        return Check(call);
    }
    // Runs after the new value is stored, since the apply methods read the stored state. A
    // deferred change only raises a flag for CommitDeferredSettings. Callers have already refused
    // values above DS3D_DEFERRED.
    void Changed(uint32_t apply)
    {
        if (apply == DS3D_DEFERRED)
        {
            (m_primary ? m_listenerDeferred : m_deferred) = true;
            return;
        }
        if (m_primary)
            ApplyListener();
        else
            Apply3D();
    }
    DSRESULT SetVector(D3DVECTOR& target, float x, float y, float z, uint32_t apply,
                       const char* name)
    {
        DSRESULT r = Check3D(name);
        // A NaN or infinity would spoil the distance calculation in MutedByDistance, so it is
        // refused before the stored vector is touched.
        if (r == DS_OK && (!Finite(x) || !Finite(y) || !Finite(z) || apply > DS3D_DEFERRED))
            r = DSERR_INVALIDPARAM;
        if (r == DS_OK)
        {
            target = {x, y, z};
            Changed(apply);
        }
        return Done(std::string(name) + "(" + Num(x) + ", " + Num(y) + ", " + Num(z) + ", " +
                        std::to_string(apply) + ")",
                    r);
    }
    // Returns the value last set, which may still be waiting for a commit.
    DSRESULT GetVector(D3DVECTOR* v, const D3DVECTOR& value) const
    {
        if (!v || !Is3D())
            return DSERR_INVALIDPARAM;
        *v = value;
        return DS_OK;
    }
    // For the 3D buffer's own values. The caller works out the range test, because it differs per
    // setting, and a refused value leaves the target unchanged.
    DSRESULT SetFloat(float& target, float value, bool valid, uint32_t apply, const char* name)
    {
        DSRESULT r = m_primary ? DSERR_INVALIDCALL : Check3D(name);
        if (r == DS_OK && (!valid || !Finite(value) || apply > DS3D_DEFERRED))
            r = DSERR_INVALIDPARAM;
        if (r == DS_OK)
        {
            target = value;
            Changed(apply);
        }
        return Done(std::string(name) + "(" + Num(value) + ", " + std::to_string(apply) + ")", r);
    }
    // The counterpart of SetFloat for the primary buffer.
    DSRESULT SetListenerFloat(float& target, float value, bool valid, uint32_t apply,
                              const char* name)
    {
        DSRESULT r = m_primary ? Check3D(name) : DSERR_INVALIDCALL;
        if (r == DS_OK && (!valid || !Finite(value) || apply > DS3D_DEFERRED))
            r = DSERR_INVALIDPARAM;
        if (r == DS_OK)
        {
            target = value;
            Changed(apply);
        }
        return Done(std::string(name) + "(" + Num(value) + ", " + std::to_string(apply) + ")", r);
    }
    DSRESULT GetFloat(float* out, float value) const
    {
        if (!out || !Is3D())
            return DSERR_INVALIDPARAM;
        *out = value;
        return DS_OK;
    }

    // Sounds made to fall silent beyond their maximum distance are muted here: the output
    // library keeps playing them at the clamped gain otherwise.
    bool MutedByDistance() const
    {
        if (!Is3D() || !(m_flags & DSBCAPS_MUTE3DATMAXDISTANCE))
            return false;
        // Uses the values in force on both sides, not those last set, so a deferred move does not
        // mute or unmute early. A sound at (3,0,4) with the listener at the origin is 5 away: a
        // maximum of 5 leaves it audible, a maximum of 4 mutes it.
        const D3DVECTOR& l = m_shared->listener.position;
        const D3DVECTOR& p = m_applied.position;
        const double dx = p.x - l.x, dy = p.y - l.y, dz = p.z - l.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz) > m_applied.maxDistance;
    }
    // Always starts from the stored volume, so a muted sound gets its old loudness back once it is
    // in range again.
    void ApplyGain()
    {
        if (m_voice)
            m_shared->backend->SetGain(m_voice,
                                       MutedByDistance() ? 0.0f : AttenuationToGain(m_volume));
    }
    void Apply3D()
    {
        if (!m_voice || !Is3D())
            return;
        // Copies the whole set, so a value deferred earlier comes into force together with an
        // immediate change.
        m_applied = m_set;
        m_shared->backend->Set3D(m_voice, m_applied, m_shared->listener.rolloffFactor);
        // The new position or maximum distance may change whether the sound is muted.
        ApplyGain();
    }
    void ApplyListener()
    {
        // All listener values are sent together, so nothing is left waiting, even when an
        // immediate change led here.
        m_listenerDeferred = false;
        const float oldRolloff = m_shared->listener.rolloffFactor;
        // Must precede the loop, because ApplyGain measures distances from this shared copy. The
        // old rolloff is saved first, as this line overwrites it.
        m_shared->listener = m_listener;
        m_shared->backend->SetListener(m_listener);
        for (SoundBufferObject* buffer : m_shared->buffers)
        {
            // A backend takes rolloff per voice, so a change must be sent to each 3D voice. It is
            // sent with m_applied, so that positions still deferred on those buffers stay pending.
            if (oldRolloff != m_listener.rolloffFactor && buffer->Is3D() && buffer->m_voice)
                m_shared->backend->Set3D(buffer->m_voice, buffer->m_applied,
                                         m_listener.rolloffFactor);
            // Moving the listener changes the distance to every sound, even where nothing else
            // about the buffer changed.
            buffer->ApplyGain();
        }
    }

    // Lets DuplicateSoundBuffer copy the private state of its source.
    friend class SoundDeviceObject;

    // Declared before m_samples and therefore destroyed after it.
    std::shared_ptr<SoundDeviceShared> m_shared;
    std::string m_name;
    uint32_t m_refs = 1;
    uint32_t m_flags;
    bool m_primary;
    std::shared_ptr<Samples> m_samples;
    WAVEFORMATEX m_format{};
    uint32_t m_bytes = 0;
    // Zero on a primary buffer, or when the backend could not make a voice.
    uint32_t m_voice = 0;
    bool m_locked = false;
    bool m_looping = false;
    int32_t m_volume = 0;
    int32_t m_pan = 0;
    // In hertz; 0 until SetFrequency succeeds.
    uint32_t m_frequency = 0;
    SoundVoice3D m_set;     // as last set (getters)
    SoundVoice3D m_applied; // in force
    bool m_deferred = false;
    // Becomes the device's listener only through ApplyListener, which copies it into the shared
    // state.
    SoundListener3D m_listener; // primary buffer: as last set
    bool m_listenerDeferred = false;
};

// Creates buffers and checks their descriptions. It holds only one of the references to the shared
// state, so buffers go on working after the device is released.
class SoundDeviceObject final : public IDirectSound8
{
public:
    explicit SoundDeviceObject(std::shared_ptr<SoundDeviceShared> shared)
        : m_shared(std::move(shared))
    {
        m_shared->name = "Device#" + std::to_string(m_shared->nextId++);
    }

    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override
    {
        const uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    DSRESULT SetCooperativeLevel(DSHWND window, uint32_t level) override
    {
        // Needs a window and a level in range, but only remembers the level; the backend is not
        // told. CreateSoundBuffer refuses to work until this has succeeded once.
        DSRESULT r = m_shared->Injected("SetCooperativeLevel");
        if (r == DS_OK && (!window || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY))
            r = DSERR_INVALIDPARAM;
        if (r == DS_OK)
            m_level = level;
        return Done("SetCooperativeLevel(" + std::to_string(level) + ")", r);
    }

    DSRESULT GetCaps(DSCAPS* caps) override
    {
        if (!caps || caps->dwSize != sizeof(DSCAPS))
            return DSERR_INVALIDPARAM;
        caps->dwFlags = 0;
        caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
        caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
        caps->dwMaxHwMixingAllBuffers = 0;
        caps->dwFreeHwMixingAllBuffers = 0;
        // Looked up without the "Buffer." prefix, so it can fail independently of the buffer's
        // GetCaps. The fields are filled in even then.
        return m_shared->Injected("GetCaps");
    }

    // Checks run in a fixed order: injected failure, description, cooperative level, then the
    // rules for the kind of buffer. The first failure decides the result, and the output pointer
    // stays null.
    DSRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer,
                               void* outer) override
    {
        if (!buffer)
            return DSERR_INVALIDPARAM;
        *buffer = nullptr;
        DSRESULT r = m_shared->Injected("CreateSoundBuffer");
        if (r == DS_OK && (!desc || desc->dwSize != kDSBufferDescSize || outer))
            r = DSERR_INVALIDPARAM;
        if (r == DS_OK && m_level == 0)
            r = DSERR_INVALIDCALL; // no cooperative level yet
        // The description may be null on a failing path that still writes its log line.
        const uint32_t flags = desc ? desc->dwFlags : 0;
        if (r == DS_OK && (flags & DSBCAPS_PRIMARYBUFFER))
        {
            // A primary buffer takes its size and format from the device, so the caller must give
            // neither. It gets no samples and no voice.
            if (desc->dwBufferBytes != 0 || desc->lpwfxFormat ||
                (flags & (DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLFX | DSBCAPS_LOCDEFER)))
                r = DSERR_INVALIDPARAM;
            else
                *buffer = new SoundBufferObject(m_shared, flags, true);
        }
        else if (r == DS_OK)
        {
            const WAVEFORMATEX* f = desc->lpwfxFormat;
            // A missing format is a bad parameter, while one that is present but unsupported is a
            // bad format; callers can tell the two apart.
            if (!f || !ValidFormat(*f))
                r = f ? DSERR_BADFORMAT : DSERR_INVALIDPARAM;
            else if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX)
                r = DSERR_INVALIDPARAM;
            else if ((flags & DSBCAPS_CTRL3D) && f->nChannels != 1)
                r = DSERR_INVALIDPARAM; // 3D sounds are mono
            else if ((flags & DSBCAPS_CTRL3D) && (flags & DSBCAPS_CTRLPAN))
                r = DSERR_INVALIDPARAM;
            else
            {
                auto samples = std::make_shared<Samples>();
                samples->shared = m_shared;
                try
                {
                    // Fills the buffer with silence. 8-bit PCM is unsigned with its middle at
                    // 0x80, 16-bit PCM is signed with its middle at 0.
                    samples->bytes.assign(desc->dwBufferBytes, f->wBitsPerSample == 8 ? 0x80 : 0);
                }
                catch (const std::bad_alloc&)
                {
                    r = DSERR_OUTOFMEMORY;
                }
                if (r == DS_OK)
                {
                    // Taken only after the memory is there. If the allocation failed, the handle
                    // is still 0 and the Samples destructor leaves the backend alone.
                    samples->handle = m_shared->backend->CreateSamples();
                    auto* object = new SoundBufferObject(m_shared, flags, false);
                    object->Attach(samples, *f, desc->dwBufferBytes);
                    *buffer = object;
                }
            }
        }
        std::string call = "CreateSoundBuffer(flags=" + std::to_string(flags) +
                           ", bytes=" + std::to_string(desc ? desc->dwBufferBytes : 0) + ")";
        // The name appears only on success, which lets a log reader link later lines to this call.
        if (*buffer)
            call += " = " + static_cast<SoundBufferObject*>(*buffer)->Name();
        return Done(call, r);
    }

    // Makes a second voice over the same samples, so data written through one buffer reaches the
    // other. Volume, pan, frequency and 3D values are copied; play state, cursor and an open lock
    // are not.
    DSRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original,
                                  IDirectSoundBuffer** duplicate) override
    {
        if (!original || !duplicate)
            return DSERR_INVALIDPARAM;
        *duplicate = nullptr;
        auto* source = static_cast<SoundBufferObject*>(original);
        DSRESULT r = m_shared->Injected("DuplicateSoundBuffer");
        // A buffer of another device is refused, because its sample handle means something only to
        // its own backend.
        if (r == DS_OK && (source->m_primary || source->m_shared != m_shared))
            r = DSERR_INVALIDPARAM;
        if (r == DS_OK)
        {
            auto* object = new SoundBufferObject(m_shared, source->m_flags, false);
            // These values are set before Attach, which sends volume and 3D values to the new
            // voice.
            object->m_volume = source->m_volume;
            object->m_pan = source->m_pan;
            object->m_set = source->m_set;
            object->Attach(source->m_samples, source->m_format, source->m_bytes);
            // Has to follow Attach, as it needs both the voice and the sample rate. Being a normal
            // call, it writes a log line of its own ahead of the one for the duplication.
            if (source->m_frequency)
                object->SetFrequency(source->m_frequency);
            // Attach does not send the pan, so it goes to the new voice here, scaled as in SetPan.
            if (source->m_pan && !object->Is3D())
                m_shared->backend->SetPan(object->m_voice, source->m_pan / 10000.0f);
            *duplicate = object;
        }
        std::string call = "DuplicateSoundBuffer(" + source->Name() + ")";
        if (*duplicate)
            call += " = " + static_cast<SoundBufferObject*>(*duplicate)->Name();
        return Done(call, r);
    }

private:
    ~SoundDeviceObject() override = default;
    DSRESULT Done(const std::string& call, DSRESULT r)
    {
        m_shared->Log(call + (r == DS_OK ? "" : " -> " + Hex(r)));
        return r;
    }

    std::shared_ptr<SoundDeviceShared> m_shared;
    uint32_t m_refs = 1;
    // Zero until a cooperative level has been set.
    uint32_t m_level = 0;
};

// Returns a device holding one reference, which the caller must release. The optional output gives
// access to the state behind it, which is how the recording runtime reaches the log, the failures
// and its backend.
IDirectSound8* CreateSoundDevice(std::unique_ptr<SoundBackend> backend,
                                 std::shared_ptr<SoundDeviceShared>* sharedOut)
{
    auto shared = std::make_shared<SoundDeviceShared>();
    shared->backend = std::move(backend);
    if (sharedOut)
        *sharedOut = shared;
    return new SoundDeviceObject(shared);
}
} // namespace platform
