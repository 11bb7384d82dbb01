/*
 * Loads a wave file into a DirectSound buffer and drives its playback. Load hands over to
 * LoadWave, which reads the whole file into memory before it creates, locks and fills the buffer;
 * Adopt takes a finished buffer instead. One of the two is called once per sound, because both
 * overwrite the held pointers without releasing them. Play, Stop and Pause keep the flags and
 * saved position that let a paused sound resume. Without a buffer or 3D interface, the setters
 * that need it do nothing and the getters return zero.
 */
#include "game/audio/CSound.h"

#include "engine/main/NiPoint3.h"
#include "game/data/LogFiles.h"
#include "platform/dsound/DSound.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Paths.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace platform;

namespace
{
constexpr char16_t kSoundSource[] = u"Source\\Sound";

// The line is a fixed number chosen by the caller, not the position in this source. File and line
// go into the shared log object first, since the log call itself takes neither.
void DebugSound(uint32_t line, std::u16string_view text, const std::string& path)
{
    LOGFILES().m_File = kSoundSource;
    LOGFILES().m_Line = line;
    LOGFILES().LogDebugArgs(false, text, platform::Cp1252ToUtf16(path), u"");
}

// Only the file's bytes are raised to upper case, so the tag passed in must be upper case already:
// "fmt " in a file matches "FMT ".
bool TagIs(const char* bytes, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        if (std::toupper(static_cast<unsigned char>(bytes[i])) != tag[i])
            return false;
    return true;
}

// Builds the value byte by byte, so neither alignment nor the byte order of the machine matters:
// 2C 01 00 00 gives 300.
uint32_t ReadU32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct FileCloser
{
    void operator()(FILE* f) const { std::fclose(f); }
};

// Deferred 3D settings take effect only when the listener commits them, which lets several changes
// apply together.
uint32_t Apply(bool immediate)
{
    return immediate ? DS3D_IMMEDIATE : DS3D_DEFERRED;
}
} // namespace

// The device is kept as a plain pointer without a reference of its own, and must still exist when
// Load is called.
CSound::CSound(IDirectSound8* device) : m_Device(device) {}

CSound::~CSound()
{
    if (m_Buffer)
        m_Buffer->Release();
    if (m_Buffer3D)
        m_Buffer3D->Release();
    m_Name.clear();
}

bool CSound::Load(const std::string& path, int32_t flags)
{
    // Name and flags are stored before loading because LoadWave reads the flags; they stay set
    // when it fails.
    m_Name = path;
    m_CreationFlags = flags;
    if (LoadWave(path))
        return true;
    LOGFILES().m_File = kSoundSource;
    LOGFILES().m_Line = 65;
    LOGFILES().LogConsoleArg(false, u"WaveFile # couldn't be loaded", Cp1252ToUtf16(path));
    return false;
}

void CSound::Adopt(IDirectSoundBuffer* buffer, IDirectSound3DBuffer* buffer3D,
                   const std::string& name, int32_t flags)
{
    m_Buffer = buffer;
    m_Buffer3D = buffer3D;
    m_Name = name;
    m_CreationFlags = flags;
    // Makes GetMemoryUsage leave out the samples, which a duplicated buffer shares with its
    // original.
    m_Duplicate = true;
}

// Any failure after the buffer is created releases what was made and nulls the pointers, so a
// failed load leaves no half-made sound behind.
bool CSound::LoadWave(const std::string& path)
{
    std::unique_ptr<FILE, FileCloser> file(OpenFile(path, "rb"));
    if (!file)
        return false;
    FILE* f = file.get();
    if (std::fseek(f, 0, SEEK_END) != 0)
        return false;
    const long end = std::ftell(f);
    if (end < 0 || std::fseek(f, 0, SEEK_SET) != 0)
        return false;
    // Bytes between the read position and the end of the file; 0 if the position is unknown or
    // past the end.
    auto left = [&]() -> uint64_t
    {
        const long at = std::ftell(f);
        return at < 0 || at > end ? 0 : static_cast<uint64_t>(end - at);
    };

    char header[12];
    // The size field in bytes 4 to 7 is not used; the chunk walk relies on the real file length.
    if (std::fread(header, 1, 12, f) != 12 || !TagIs(header, "RIFF") || !TagIs(header + 8, "WAVE"))
        return false;

    DSBUFFERDESC desc{};
    desc.dwSize = kDSBufferDescSize;
    desc.dwFlags = DSBCAPS_LOCDEFER;
    // DirectSound fixes a buffer's controls at creation: without the matching flag here, later
    // calls such as SetPan or SetFrequency are refused.
    if (m_CreationFlags & SOUNDFLAG_3D)
        desc.dwFlags |= DSBCAPS_CTRL3D;
    if (m_CreationFlags & SOUNDFLAG_FREQUENCY)
        desc.dwFlags |= DSBCAPS_CTRLFREQUENCY;
    if (m_CreationFlags & SOUNDFLAG_FX)
        desc.dwFlags |= DSBCAPS_CTRLFX;
    if (m_CreationFlags & SOUNDFLAG_PAN)
        desc.dwFlags |= DSBCAPS_CTRLPAN;
    if (m_CreationFlags & SOUNDFLAG_VOLUME)
        desc.dwFlags |= DSBCAPS_CTRLVOLUME;
    if (m_CreationFlags & SOUNDFLAG_MUTEATMAXDISTANCE)
        desc.dwFlags |= DSBCAPS_MUTE3DATMAXDISTANCE;
    // DirectSound accepts an algorithm other than the default only together with the 3D control
    // flag.
    desc.guid3DAlgorithm = (m_CreationFlags & SOUNDFLAG_3D) ? DS3DALG_HRTF_LIGHT : DS3DALG_DEFAULT;

    WAVEFORMATEX format{};
    bool haveFormat = false;
    bool haveData = false;
    std::vector<uint8_t> samples;
    unsigned char chunk[8];
    // Leaving the loop with break keeps the format and samples gathered so far, while a return
    // gives up the file.
    while (std::fread(chunk, 1, 8, f) == 8)
    {
        const uint32_t size = ReadU32(chunk + 4);
        const uint32_t pad = size & 1u;
        const char* tag = reinterpret_cast<const char*>(chunk);
        if (TagIs(tag, "FMT "))
        {
            // Also bounds the read below, which goes straight into the structure.
            if (size > sizeof(WAVEFORMATEX))
            {
                DebugSound(113, u"Formatsize invalid (File: #)", path);
                return false;
            }
            // Zeroed first, because a 16-byte chunk does not reach the last field, cbSize. Reading
            // into a temporary keeps a cut-off chunk from damaging a format already read.
            WAVEFORMATEX read{};
            if (std::fread(&read, 1, size, f) != size)
                break; // the file ends inside the chunk
            format = read;
            haveFormat = true;
            if (format.nChannels == 2 && (m_CreationFlags & SOUNDFLAG_3D))
            {
                DebugSound(
                    124,
                    u"Can't create a Stereo Sound (2 Channels) as a 3D Sound - must be mono. "
                    u"(File: #)",
                    path);
                return false;
            }
        }
        else if (TagIs(tag, "DATA") && !haveData)
        {
            // A size beyond the end of the file is cut to the bytes that are there; samples
            // larger than any buffer are not read at all (the buffer cannot be made).
            const uint64_t bytes = std::min<uint64_t>(size, left());
            if (bytes > DSBSIZE_MAX)
                break;
            samples.resize(static_cast<size_t>(bytes));
            if (bytes && std::fread(samples.data(), 1, samples.size(), f) != samples.size())
                return false;
            haveData = true;
            if (bytes < size)
                break;
        }
        else if (static_cast<uint64_t>(size) + pad > left())
            break;
        else if (std::fseek(f, static_cast<long>(size), SEEK_CUR) != 0)
            break;
        // A chunk of 5 bytes is followed by one pad byte; a file that ends without it is accepted.
        if (pad && left() > 0 && std::fseek(f, 1, SEEK_CUR) != 0)
            break;
    }
    file.reset();

    // Without a complete format chunk no format is passed, and the result of the creation decides.
    desc.lpwfxFormat = haveFormat ? &format : nullptr;
    desc.dwBufferBytes = static_cast<uint32_t>(samples.size());
    IDirectSoundBuffer* buffer = nullptr;
    if (DSFailed(m_Device->CreateSoundBuffer(&desc, &buffer, nullptr)) || !buffer)
    {
        DebugSound(142, u"Secondary SoundBuffer couldn't be created!", path);
        return false;
    }
    m_Buffer = buffer;
    if (m_CreationFlags & SOUNDFLAG_3D)
    {
        if (DSFailed(m_Buffer->QueryInterface(DSInterface::Buffer3D,
                                              reinterpret_cast<void**>(&m_Buffer3D))) ||
            !m_Buffer3D)
        {
            m_Buffer3D = nullptr;
            DebugSound(151, u"3D SoundBuffer couldn't be created! Maybe it's not a mono sound?",
                       path);
            m_Buffer->Release();
            m_Buffer = nullptr;
            return false;
        }
    }
    void* part = nullptr;
    uint32_t partBytes = 0;
    // With the entire-buffer flag the size of 0 is ignored. The lock starts at offset 0 and cannot
    // wrap, so no second part is asked for.
    if (DSFailed(m_Buffer->Lock(0, 0, &part, &partBytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER)) ||
        !part)
    {
        DebugSound(161, u"SoundBuffer couldn't be locked!", path);
        if (m_Buffer3D)
            m_Buffer3D->Release();
        m_Buffer3D = nullptr;
        m_Buffer->Release();
        m_Buffer = nullptr;
        return false;
    }
    std::memcpy(part, samples.data(), std::min<size_t>(partBytes, samples.size()));
    if (DSFailed(m_Buffer->Unlock(part, partBytes, nullptr, 0)))
    {
        if (m_Buffer3D)
            m_Buffer3D->Release();
        m_Buffer3D = nullptr;
        m_Buffer->Release();
        m_Buffer = nullptr;
        return false;
    }
    return true;
}

// A paused or inaudible start only records the state and leaves the buffer silent. The recorded
// flags are what Pause(false) later starts the buffer with.
void CSound::Play(bool loop, bool startPaused)
{
    m_Paused = startPaused;
    m_PlayFlags = loop ? PLAY_LOOPING : PLAY_ONCE;
    if (!startPaused && m_Audible && m_Buffer)
        m_Buffer->Play(0, 0, static_cast<uint32_t>(m_PlayFlags));
}

// Clearing the paused mark means that a later Pause(false) does nothing; the sound has to be
// started again with Play.
void CSound::Stop()
{
    if (m_Buffer)
        m_Buffer->Stop();
    m_PlayFlags = 0;
    m_SavedPosition = 0;
    m_Paused = false;
}

void CSound::Pause(bool pause)
{
    if (!m_Buffer)
        return;
    if (pause && !m_Paused)
    {
        // Read before the buffer stops, so that resuming continues from this offset. Repeated
        // calls with the same value change nothing, which protects the saved position.
        m_SavedPosition = GetCurrentPosition();
        m_Buffer->Stop();
        m_Paused = true;
    }
    else if (!pause && m_Paused)
    {
        m_Buffer->SetCurrentPosition(m_SavedPosition);
        m_Buffer->Play(0, 0, static_cast<uint32_t>(m_PlayFlags));
        m_SavedPosition = 0;
        m_Paused = false;
    }
}

// Asks the device rather than the stored flags: a one-shot that has run out is no longer playing,
// though its play flags remain set until Stop.
bool CSound::IsPlaying() const
{
    uint32_t status = 0;
    return m_Buffer && !DSFailed(m_Buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

// Hundredths of a decibel, from 0 (full) down to -10000. The buffer must have been made with
// SOUNDFLAG_VOLUME.
void CSound::SetVolume(int32_t attenuation)
{
    if (m_Buffer)
        m_Buffer->SetVolume(attenuation);
}
void CSound::SetPan(int32_t pan)
{
    if (m_Buffer)
        m_Buffer->SetPan(pan);
}
void CSound::SetFrequency(uint32_t hz)
{
    if (m_Buffer)
        m_Buffer->SetFrequency(hz);
}
void CSound::SetCurrentPosition(uint32_t offset)
{
    if (m_Buffer)
        m_Buffer->SetCurrentPosition(offset);
}
// 0 is also full volume, so a missing buffer or failed call cannot be told from an unattenuated
// sound.
int32_t CSound::GetVolume() const
{
    int32_t v = 0;
    return m_Buffer && !DSFailed(m_Buffer->GetVolume(&v)) ? v : 0;
}
int32_t CSound::GetPan() const
{
    int32_t v = 0;
    return m_Buffer && !DSFailed(m_Buffer->GetPan(&v)) ? v : 0;
}
uint32_t CSound::GetFrequency() const
{
    uint32_t v = 0;
    return m_Buffer && !DSFailed(m_Buffer->GetFrequency(&v)) ? v : 0;
}
// A byte offset into the buffer, not a time; the write cursor is not needed and not requested.
uint32_t CSound::GetCurrentPosition() const
{
    uint32_t play = 0;
    return m_Buffer && !DSFailed(m_Buffer->GetCurrentPosition(&play, nullptr)) ? play : 0;
}

void CSound::SetPosition(const NiPoint3& p, bool immediate)
{
    if (m_Buffer3D)
        m_Buffer3D->SetPosition(p.x, p.y, p.z, Apply(immediate));
}
void CSound::SetVelocity(const NiPoint3& v, bool immediate)
{
    if (m_Buffer3D)
        m_Buffer3D->SetVelocity(v.x, v.y, v.z, Apply(immediate));
}
void CSound::SetMinDistance(float d, bool immediate)
{
    if (m_Buffer3D)
        m_Buffer3D->SetMinDistance(d, Apply(immediate));
}
void CSound::SetMaxDistance(float d, bool immediate)
{
    if (m_Buffer3D)
        m_Buffer3D->SetMaxDistance(d, Apply(immediate));
}
NiPoint3 CSound::GetPosition() const
{
    D3DVECTOR v{0.0f, 0.0f, 0.0f};
    // A failed call may have written part of the vector, so it is zeroed again.
    if (m_Buffer3D && DSFailed(m_Buffer3D->GetPosition(&v)))
        v = {0.0f, 0.0f, 0.0f};
    return NiPoint3(v.x, v.y, v.z);
}
NiPoint3 CSound::GetVelocity() const
{
    D3DVECTOR v{0.0f, 0.0f, 0.0f};
    if (m_Buffer3D && DSFailed(m_Buffer3D->GetVelocity(&v)))
        v = {0.0f, 0.0f, 0.0f};
    return NiPoint3(v.x, v.y, v.z);
}
float CSound::GetMinDistance() const
{
    float d = 0.0f;
    return m_Buffer3D && !DSFailed(m_Buffer3D->GetMinDistance(&d)) ? d : 0.0f;
}
float CSound::GetMaxDistance() const
{
    float d = 0.0f;
    return m_Buffer3D && !DSFailed(m_Buffer3D->GetMaxDistance(&d)) ? d : 0.0f;
}

// 64 is a flat charge per sound. One second of 16-bit mono at 22050 Hz comes to 64 + 44100 = 44164
// bytes.
int32_t CSound::GetMemoryUsage() const
{
    if (m_Duplicate)
        return 64;
    // GetCaps requires the structure's size to be filled in beforehand.
    DSBCAPS caps{sizeof(DSBCAPS), 0, 0, 0, 0};
    if (!m_Buffer || DSFailed(m_Buffer->GetCaps(&caps)))
        return 64;
    return 64 + static_cast<int32_t>(caps.dwBufferBytes);
}
