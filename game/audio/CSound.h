#pragma once
// One playable sound: a secondary buffer of the sound device filled from a RIFF/WAVE file,
// optionally with its 3D interface, and the little play state the audio system needs to
// pause, resume and mute it. The sound registry of CAudioSystemImpl makes and owns sounds;
// game code keeps their ids.
//
// Wave files: "RIFF", size, "WAVE", then chunks of a four-character tag, a 32-bit
// little-endian size and the bytes, each odd-sized chunk followed by one pad byte. The "fmt "
// chunk (at most 18 bytes) gives the PCM format; the first "data" chunk gives the samples (its
// size is cut to the bytes the file really holds); every other chunk is skipped.
#include <cstdint>
#include <string>

namespace platform
{
class IDirectSound8;
class IDirectSoundBuffer;
class IDirectSound3DBuffer;
} // namespace platform

class NiPoint3;

// Creation flags of a sound (the audio system's own bits).
enum SoundFlags : int32_t
{
    SOUNDFLAG_3D = 1,
    SOUNDFLAG_FREQUENCY = 2,
    SOUNDFLAG_FX = 4, // never duplicated, always loaded from its file
    SOUNDFLAG_PAN = 8,
    SOUNDFLAG_VOLUME = 16,
    SOUNDFLAG_MUTEATMAXDISTANCE = 32,
};

class CSound
{
public:
    // Play flags of the last start.
    static constexpr int32_t PLAY_ONCE = 16; // terminate by distance
    static constexpr int32_t PLAY_LOOPING = 17;

    explicit CSound(platform::IDirectSound8* device);
    ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Loads the wave file (a Windows path) into a new buffer with the capabilities of the
    // flags; false after the loader's messages.
    bool Load(const std::string& path, int32_t flags);
    // Takes over a buffer duplicated from another sound (and, for 3D, its 3D interface); both
    // references pass to this sound.
    void Adopt(platform::IDirectSoundBuffer* buffer, platform::IDirectSound3DBuffer* buffer3D,
               const std::string& name, int32_t flags);

    void Play(bool loop, bool startPaused);
    void Stop();
    void Pause(bool pause);
    bool IsPlaying() const;
    bool IsLooping() const { return (m_PlayFlags & 1) != 0; }

    void SetVolume(int32_t attenuation);
    void SetPan(int32_t pan);
    void SetFrequency(uint32_t hz);
    void SetCurrentPosition(uint32_t offset);
    int32_t GetVolume() const;
    int32_t GetPan() const;
    uint32_t GetFrequency() const;
    uint32_t GetCurrentPosition() const;

    void SetPosition(const NiPoint3& position, bool immediate);
    void SetVelocity(const NiPoint3& velocity, bool immediate);
    void SetMinDistance(float distance, bool immediate);
    void SetMaxDistance(float distance, bool immediate);
    NiPoint3 GetPosition() const;
    NiPoint3 GetVelocity() const;
    float GetMinDistance() const;
    float GetMaxDistance() const;

    int32_t GetMemoryUsage() const;

    platform::IDirectSoundBuffer* GetBuffer() const { return m_Buffer; }
    platform::IDirectSound3DBuffer* GetBuffer3D() const { return m_Buffer3D; }
    const std::string& GetName() const { return m_Name; }
    int32_t GetCreationFlags() const { return m_CreationFlags; }
    int32_t GetPlayFlags() const { return m_PlayFlags; }
    uint32_t GetBaseFrequency() const { return m_BaseFrequency; }
    void SetBaseFrequency(uint32_t hz) { m_BaseFrequency = hz; }
    int32_t GetId() const { return m_Id; }
    void SetId(int32_t id) { m_Id = id; }
    bool IsAudible() const { return m_Audible; }
    void SetAudible(bool audible) { m_Audible = audible; }
    bool IsPaused() const { return m_Paused; }
    bool IsDuplicate() const { return m_Duplicate; }

private:
    bool LoadWave(const std::string& path);

    platform::IDirectSound8* m_Device;
    platform::IDirectSoundBuffer* m_Buffer = nullptr;
    platform::IDirectSound3DBuffer* m_Buffer3D = nullptr;
    std::string m_Name;
    int32_t m_CreationFlags = 0;
    int32_t m_PlayFlags = 0;
    uint32_t m_SavedPosition = 0;
    uint32_t m_BaseFrequency = 0;
    int32_t m_Id = 0;
    bool m_Audible = true;
    bool m_Paused = false;
    bool m_Duplicate = false;
};
