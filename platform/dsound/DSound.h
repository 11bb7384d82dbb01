#pragma once
// The sound device layer: a device, its primary buffer with the one 3D listener, secondary
// buffers with their capability bits, duplicates that share their samples, and 3D buffers.
// Numbers, flags and result codes keep DirectSound 8's values, because the audio system stores
// and compares them (play flags, capability bits, volumes in hundredths of a decibel).
//
// Rules every device of the layer enforces (the audio system relies on them):
//  - a control works only on a buffer created with its capability bit (DSBCAPS_CTRLVOLUME,
//    _CTRLPAN, _CTRLFREQUENCY, _CTRL3D); otherwise DSERR_CONTROLUNAVAIL;
//  - volume is -10000..0, pan -10000..10000, frequency 100..200000 or 0 (the buffer's own
//    rate); a value outside is refused with DSERR_INVALIDPARAM and the old one stays;
//  - a 3D buffer must be mono: a stereo format with DSBCAPS_CTRL3D is refused at creation;
//  - a secondary buffer needs a PCM format (8 or 16 bits, 1 or 2 channels, 100..200000 Hz,
//    consistent block size and byte rate) and 4..0x0FFFFFFF bytes;
//  - Stop keeps the play cursor (Play continues from it); a buffer that plays to its end stops
//    with the cursor back at 0;
//  - 3D values set with DS3D_DEFERRED are returned by the getters at once but reach the output
//    only when the listener commits them (CommitDeferredSettings); DS3D_IMMEDIATE applies now.
//
// Two devices: the OpenAL device (OpenALSoundDevice.h), the default, and the recording device
// (RecordingSoundDevice.h) that tests install, with a call log, injectable failures and a
// play cursor that moves only when the test advances it.
#include <cstdint>

namespace platform
{
using DSRESULT = int32_t;
using DSHWND = void*; // the application's window (the SDL window, or any non-null value)

constexpr DSRESULT DS_OK = 0;
constexpr DSRESULT DSERR_GENERIC = static_cast<DSRESULT>(0x80004005u);
constexpr DSRESULT DSERR_NOINTERFACE = static_cast<DSRESULT>(0x80004002u);
constexpr DSRESULT DSERR_OUTOFMEMORY = static_cast<DSRESULT>(0x8007000Eu);
constexpr DSRESULT DSERR_INVALIDPARAM = static_cast<DSRESULT>(0x80070057u);
constexpr DSRESULT DSERR_ALLOCATED = static_cast<DSRESULT>(0x8878000Au);
constexpr DSRESULT DSERR_CONTROLUNAVAIL = static_cast<DSRESULT>(0x8878001Eu);
constexpr DSRESULT DSERR_INVALIDCALL = static_cast<DSRESULT>(0x88780032u);
constexpr DSRESULT DSERR_BADFORMAT = static_cast<DSRESULT>(0x88780064u);
constexpr DSRESULT DSERR_NODRIVER = static_cast<DSRESULT>(0x88780078u);
constexpr DSRESULT DSERR_BUFFERLOST = static_cast<DSRESULT>(0x88780096u);

inline bool DSFailed(DSRESULT r)
{
    return r < 0;
}

// Cooperative levels.
constexpr uint32_t DSSCL_NORMAL = 1;
constexpr uint32_t DSSCL_PRIORITY = 2;
constexpr uint32_t DSSCL_EXCLUSIVE = 3;
constexpr uint32_t DSSCL_WRITEPRIMARY = 4;

// Buffer capability bits.
constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x00000001;
constexpr uint32_t DSBCAPS_STATIC = 0x00000002;
constexpr uint32_t DSBCAPS_LOCHARDWARE = 0x00000004;
constexpr uint32_t DSBCAPS_LOCSOFTWARE = 0x00000008;
constexpr uint32_t DSBCAPS_CTRL3D = 0x00000010;
constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x00000020;
constexpr uint32_t DSBCAPS_CTRLPAN = 0x00000040;
constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x00000080;
constexpr uint32_t DSBCAPS_CTRLPOSITIONNOTIFY = 0x00000100;
constexpr uint32_t DSBCAPS_CTRLFX = 0x00000200;
constexpr uint32_t DSBCAPS_STICKYFOCUS = 0x00004000;
constexpr uint32_t DSBCAPS_GLOBALFOCUS = 0x00008000;
constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;
constexpr uint32_t DSBCAPS_MUTE3DATMAXDISTANCE = 0x00020000;
constexpr uint32_t DSBCAPS_LOCDEFER = 0x00040000;

// Play flags.
constexpr uint32_t DSBPLAY_LOOPING = 0x00000001;
constexpr uint32_t DSBPLAY_TERMINATEBY_DISTANCE = 0x00000010;

// Status bits.
constexpr uint32_t DSBSTATUS_PLAYING = 0x00000001;
constexpr uint32_t DSBSTATUS_BUFFERLOST = 0x00000002;
constexpr uint32_t DSBSTATUS_LOOPING = 0x00000004;

constexpr uint32_t DSBLOCK_FROMWRITECURSOR = 0x00000001;
constexpr uint32_t DSBLOCK_ENTIREBUFFER = 0x00000002;

constexpr int32_t DSBVOLUME_MIN = -10000;
constexpr int32_t DSBVOLUME_MAX = 0;
constexpr int32_t DSBPAN_LEFT = -10000;
constexpr int32_t DSBPAN_RIGHT = 10000;
constexpr uint32_t DSBFREQUENCY_ORIGINAL = 0;
constexpr uint32_t DSBFREQUENCY_MIN = 100;
constexpr uint32_t DSBFREQUENCY_MAX = 200000;
constexpr uint32_t DSBSIZE_MIN = 4;
constexpr uint32_t DSBSIZE_MAX = 0x0FFFFFFF;

// 3D apply modes.
constexpr uint32_t DS3D_IMMEDIATE = 0;
constexpr uint32_t DS3D_DEFERRED = 1;

constexpr float DS3D_DEFAULTMINDISTANCE = 1.0f;
constexpr float DS3D_DEFAULTMAXDISTANCE = 1.0e9f;
constexpr float DS3D_DEFAULTDISTANCEFACTOR = 1.0f;
constexpr float DS3D_DEFAULTROLLOFFFACTOR = 1.0f;
constexpr float DS3D_DEFAULTDOPPLERFACTOR = 1.0f;
constexpr float DS3D_MINDISTANCEFACTOR = 1.17549435e-38f;
constexpr float DS3D_MAXDISTANCEFACTOR = 3.40282347e+38f;
constexpr float DS3D_MAXROLLOFFFACTOR = 10.0f;
constexpr float DS3D_MAXDOPPLERFACTOR = 10.0f;

// 3D algorithms of a buffer description (the layer mixes every one the same way).
enum DS3DALG : uint32_t
{
    DS3DALG_DEFAULT = 0,
    DS3DALG_NO_VIRTUALIZATION = 1,
    DS3DALG_HRTF_FULL = 2,
    DS3DALG_HRTF_LIGHT = 3,
};

// Interfaces a buffer can be asked for.
enum class DSInterface : uint32_t
{
    Buffer3D,   // IDirectSound3DBuffer of a DSBCAPS_CTRL3D secondary buffer
    Listener3D, // IDirectSound3DListener of a DSBCAPS_CTRL3D primary buffer
};

constexpr uint16_t WAVE_FORMAT_PCM = 1;

#pragma pack(push, 1)
// The 18-byte wave format record as a file stores it.
struct WAVEFORMATEX
{
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

struct DSBUFFERDESC
{
    uint32_t dwSize; // 36
    uint32_t dwFlags;
    uint32_t dwBufferBytes;
    uint32_t dwReserved;
    const WAVEFORMATEX* lpwfxFormat;
    DS3DALG guid3DAlgorithm;
};
constexpr uint32_t kDSBufferDescSize = 36;

struct DSBCAPS
{
    uint32_t dwSize; // 20
    uint32_t dwFlags;
    uint32_t dwBufferBytes;
    uint32_t dwUnlockTransferRate;
    uint32_t dwPlayCpuOverhead;
};
static_assert(sizeof(DSBCAPS) == 20);

struct DSCAPS
{
    uint32_t dwSize; // sizeof(DSCAPS)
    uint32_t dwFlags;
    uint32_t dwMinSecondarySampleRate;
    uint32_t dwMaxSecondarySampleRate;
    uint32_t dwMaxHwMixingAllBuffers;
    uint32_t dwFreeHwMixingAllBuffers;
};

struct D3DVECTOR
{
    float x, y, z;
};

class IDirectSoundBuffer;

class IDirectSound8
{
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual DSRESULT SetCooperativeLevel(DSHWND window, uint32_t level) = 0;
    virtual DSRESULT GetCaps(DSCAPS* caps) = 0;
    virtual DSRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer,
                                       void* outer) = 0;
    // A new buffer over the same samples, with the same capabilities, format, volume, pan and
    // frequency; stopped at cursor 0.
    virtual DSRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original,
                                          IDirectSoundBuffer** duplicate) = 0;

protected:
    virtual ~IDirectSound8() = default;
};

class IDirectSoundBuffer
{
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    // The other interface adds a reference to the same object.
    virtual DSRESULT QueryInterface(DSInterface which, void** object) = 0;
    virtual DSRESULT GetCaps(DSBCAPS* caps) = 0;
    virtual DSRESULT GetCurrentPosition(uint32_t* playCursor, uint32_t* writeCursor) = 0;
    virtual DSRESULT SetCurrentPosition(uint32_t position) = 0;
    virtual DSRESULT GetStatus(uint32_t* status) = 0;
    virtual DSRESULT Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1,
                          void** part2, uint32_t* bytes2, uint32_t flags) = 0;
    virtual DSRESULT Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) = 0;
    virtual DSRESULT Play(uint32_t reserved, uint32_t priority, uint32_t flags) = 0;
    virtual DSRESULT Stop() = 0;
    virtual DSRESULT SetVolume(int32_t volume) = 0;
    virtual DSRESULT GetVolume(int32_t* volume) = 0;
    virtual DSRESULT SetPan(int32_t pan) = 0;
    virtual DSRESULT GetPan(int32_t* pan) = 0;
    virtual DSRESULT SetFrequency(uint32_t frequency) = 0;
    virtual DSRESULT GetFrequency(uint32_t* frequency) = 0;

protected:
    virtual ~IDirectSoundBuffer() = default;
};

class IDirectSound3DBuffer
{
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual DSRESULT SetPosition(float x, float y, float z, uint32_t apply) = 0;
    virtual DSRESULT GetPosition(D3DVECTOR* position) = 0;
    virtual DSRESULT SetVelocity(float x, float y, float z, uint32_t apply) = 0;
    virtual DSRESULT GetVelocity(D3DVECTOR* velocity) = 0;
    virtual DSRESULT SetMinDistance(float distance, uint32_t apply) = 0;
    virtual DSRESULT GetMinDistance(float* distance) = 0;
    virtual DSRESULT SetMaxDistance(float distance, uint32_t apply) = 0;
    virtual DSRESULT GetMaxDistance(float* distance) = 0;

protected:
    virtual ~IDirectSound3DBuffer() = default;
};

class IDirectSound3DListener
{
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual DSRESULT SetPosition(float x, float y, float z, uint32_t apply) = 0;
    virtual DSRESULT GetPosition(D3DVECTOR* position) = 0;
    virtual DSRESULT SetVelocity(float x, float y, float z, uint32_t apply) = 0;
    virtual DSRESULT GetVelocity(D3DVECTOR* velocity) = 0;
    // Front and top vectors; neither may be zero, and they may not be parallel.
    virtual DSRESULT SetOrientation(float frontX, float frontY, float frontZ, float topX,
                                    float topY, float topZ, uint32_t apply) = 0;
    virtual DSRESULT GetOrientation(D3DVECTOR* front, D3DVECTOR* top) = 0;
    virtual DSRESULT SetDistanceFactor(float factor, uint32_t apply) = 0;
    virtual DSRESULT GetDistanceFactor(float* factor) = 0;
    virtual DSRESULT SetDopplerFactor(float factor, uint32_t apply) = 0;
    virtual DSRESULT GetDopplerFactor(float* factor) = 0;
    virtual DSRESULT SetRolloffFactor(float factor, uint32_t apply) = 0;
    virtual DSRESULT GetRolloffFactor(float* factor) = 0;
    virtual DSRESULT CommitDeferredSettings() = 0;

protected:
    virtual ~IDirectSound3DListener() = default;
};

// What makes devices: the OpenAL device unless a test installs another one.
class DirectSoundRuntime
{
public:
    virtual ~DirectSoundRuntime() = default;
    virtual DSRESULT CreateDevice(IDirectSound8** device) = 0;
};

// Installs a runtime (null: back to the OpenAL device). The caller keeps ownership.
void SetDirectSoundRuntime(DirectSoundRuntime* runtime);

// The entry point: device null is the default playback device (the only one there is).
DSRESULT DirectSoundCreate8(const void* device, IDirectSound8** out, void* outer);

// The output gain of an attenuation in hundredths of a decibel: 10^(mB / 2000).
float AttenuationToGain(int32_t millibels);
} // namespace platform
