/*
 * Exercises the DirectSound-style layer through its COM-like interfaces, mostly against a
 * recording runtime whose clock the test moves by hand, and once against the OpenAL output. Each
 * test installs its runtime before it makes a Device, which opens the device and listener that the
 * sound buffers depend on. Calls go in through the interfaces, and the results are read back
 * either from their getters or from the voices, sample counts and log that the runtime keeps.
 * Buffers are released by the tests themselves, while Device releases the listener and the device
 * when it goes out of scope.
 */
#include "platform/dsound/DSound.h"
#include "platform/dsound/RecordingSoundDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

using namespace platform;

namespace
{
// Derives the block size and byte rate so that the format is consistent: mono 16 bits gives a
// block of 2 and, at 22050 Hz, 44100 bytes a second. Tests that need an inconsistent format fill
// in WAVEFORMATEX directly.
WAVEFORMATEX Pcm(uint16_t channels, uint32_t rate = 22050, uint16_t bits = 16)
{
    const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
    return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * block, block, bits, 0};
}

// A device with its primary buffer's listener, as the audio system makes it.
struct Device
{
    IDirectSound8* device = nullptr;
    IDirectSound3DListener* listener = nullptr;

    // The default window is a non-null dummy handle; no window is created. GoogleTest's ASSERT
    // macros cannot be used in a constructor, so a failure here leaves the pointers null, and a
    // test that depends on them has to check.
    explicit Device(DSHWND window = reinterpret_cast<DSHWND>(1))
    {
        EXPECT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), DS_OK);
        if (!device)
            return;
        EXPECT_EQ(device->SetCooperativeLevel(window, DSSCL_PRIORITY), DS_OK);
        // A primary buffer is described with zero bytes and no format, and it needs DSBCAPS_CTRL3D
        // to hand out the listener.
        DSBUFFERDESC desc{kDSBufferDescSize, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr,
                          DS3DALG_DEFAULT};
        IDirectSoundBuffer* primary = nullptr;
        EXPECT_EQ(device->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
        if (primary)
        {
            EXPECT_EQ(primary->QueryInterface(DSInterface::Listener3D,
                                              reinterpret_cast<void**>(&listener)),
                      DS_OK);
            // The listener holds its own reference, so it stays usable after the primary buffer's
            // pointer is given up.
            primary->Release();
        }
    }
    ~Device()
    {
        if (listener)
            listener->Release();
        if (device)
            device->Release();
    }
    // A filled buffer (null when refused; the result in *result).
    IDirectSoundBuffer* Buffer(uint32_t flags, const WAVEFORMATEX& format, uint32_t bytes,
                               DSRESULT* result = nullptr)
    {
        // The descriptor borrows the caller's format. A temporary such as Pcm(1) is enough, since
        // it lives until this call returns. DSBCAPS_LOCDEFER leaves the choice of voice until play
        // time, which the DSBPLAY_TERMINATEBY flags need.
        DSBUFFERDESC desc{kDSBufferDescSize, flags | DSBCAPS_LOCDEFER, bytes, 0,
                          &format,           DS3DALG_DEFAULT};
        IDirectSoundBuffer* buffer = nullptr;
        const DSRESULT r = device->CreateSoundBuffer(&desc, &buffer, nullptr);
        if (result)
            *result = r;
        if (buffer)
        {
            void* p = nullptr;
            uint32_t n = 0;
            // Locking the entire buffer ignores the zero offset and size and cannot wrap, so no
            // second region is asked for.
            EXPECT_EQ(buffer->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
            std::memset(p, 0x10, n);
            EXPECT_EQ(buffer->Unlock(p, n, nullptr, 0), DS_OK);
        }
        return buffer;
    }
};

// GoogleTest builds a new fixture for each test, so voices, log and injected failures start
// afresh. A Device local to the test body is destroyed before TearDown, while the recording
// runtime is still installed.
class RecordingTest : public ::testing::Test
{
protected:
    void SetUp() override { SetDirectSoundRuntime(&runtime); }
    void TearDown() override { SetDirectSoundRuntime(nullptr); }
    RecordingSoundRuntime runtime;
};
} // namespace

TEST_F(RecordingTest, BufferCreationChecksFormatSizeAndMonoFor3D)
{
    Device d;
    struct Case
    {
        const char* name;
        uint32_t flags;
        WAVEFORMATEX format;
        uint32_t bytes;
        // Bad sizes and stereo 3D give DSERR_INVALIDPARAM, whereas a malformed format gives
        // DSERR_BADFORMAT. In the last row the byte rate is right (22050 * 2 = 44100) but the
        // block is 4 where mono 16 bits needs 2.
        DSRESULT result;
    } cases[] = {
        {"mono 2D", DSBCAPS_CTRLVOLUME, Pcm(1), 64, DS_OK},
        {"mono 3D", DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME, Pcm(1), 64, DS_OK},
        {"stereo 2D", DSBCAPS_CTRLVOLUME, Pcm(2), 64, DS_OK},
        {"stereo 3D", DSBCAPS_CTRL3D, Pcm(2), 64, DSERR_INVALIDPARAM},
        {"no bytes", DSBCAPS_CTRLVOLUME, Pcm(1), 0, DSERR_INVALIDPARAM},
        {"too large", DSBCAPS_CTRLVOLUME, Pcm(1), DSBSIZE_MAX + 1, DSERR_INVALIDPARAM},
        {"24 bits", 0, Pcm(1, 22050, 24), 64, DSERR_BADFORMAT},
        {"rate 50", 0, Pcm(1, 50), 64, DSERR_BADFORMAT},
        {"not PCM", 0, WAVEFORMATEX{3, 1, 22050, 88200, 4, 32, 0}, 64, DSERR_BADFORMAT},
        {"block wrong", 0, WAVEFORMATEX{1, 1, 22050, 44100, 4, 16, 0}, 64, DSERR_BADFORMAT},
    };
    for (const Case& c : cases)
    {
        DSRESULT r = DS_OK;
        IDirectSoundBuffer* b = d.Buffer(c.flags, c.format, c.bytes, &r);
        EXPECT_EQ(r, c.result) << c.name;
        EXPECT_EQ(b != nullptr, c.result == DS_OK) << c.name;
        if (b)
            b->Release();
    }
    // No format at all.
    DSBUFFERDESC desc{kDSBufferDescSize, DSBCAPS_CTRLVOLUME, 64, 0, nullptr, DS3DALG_DEFAULT};
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(d.device->CreateSoundBuffer(&desc, &b, nullptr), DSERR_INVALIDPARAM);
    EXPECT_EQ(b, nullptr);
}

TEST_F(RecordingTest, ControlsNeedTheirCapabilityAndRefuseOutOfRangeValues)
{
    Device d;
    // Created first, so it takes voice 1 and the buffer under test becomes voice 2 in the checks
    // below.
    IDirectSoundBuffer* plain = d.Buffer(0, Pcm(1), 64);
    IDirectSoundBuffer* b =
        d.Buffer(DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY, Pcm(1), 64);
    ASSERT_TRUE(plain && b);
    EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetFrequency(11025), DSERR_CONTROLUNAVAIL);
    IDirectSound3DBuffer* b3 = nullptr;
    // Refused because the buffer was created without DSBCAPS_CTRL3D.
    EXPECT_EQ(b->QueryInterface(DSInterface::Buffer3D, reinterpret_cast<void**>(&b3)),
              DSERR_NOINTERFACE);

    EXPECT_EQ(b->SetVolume(-1129), DS_OK);
    EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    int32_t volume = 0;
    EXPECT_EQ(b->GetVolume(&volume), DS_OK);
    // The two refused values, one past either end of -10000 to 0, left the earlier volume in
    // place.
    EXPECT_EQ(volume, -1129);
    // Volume is in hundredths of a decibel, so the gain is 10^(volume / 2000): -11.29 dB gives
    // about 0.273.
    EXPECT_NEAR(runtime.Voice(2)->gain, std::pow(10.0, -1129 / 2000.0), 1e-6);

    EXPECT_EQ(b->SetPan(10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(-5000), DS_OK);
    // Pan runs from -10000 to 10000 and is scaled to -1 to 1, so -5000 becomes -0.5.
    EXPECT_FLOAT_EQ(runtime.Voice(2)->pan, -0.5f);

    EXPECT_EQ(b->SetFrequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetFrequency(11025), DS_OK);
    // Pitch is the frequency set over the format's own rate: 11025 / 22050 = 0.5.
    EXPECT_FLOAT_EQ(runtime.Voice(2)->pitch, 0.5f);
    uint32_t hz = 0;
    EXPECT_EQ(b->GetFrequency(&hz), DS_OK);
    EXPECT_EQ(hz, 11025u);
    // Returns to the rate in the buffer's format, 22050 Hz, not to the frequency set before.
    EXPECT_EQ(b->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    EXPECT_EQ(b->GetFrequency(&hz), DS_OK);
    EXPECT_EQ(hz, 22050u);

    DSBCAPS caps{sizeof(DSBCAPS), 0, 0, 0, 0};
    EXPECT_EQ(b->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwBufferBytes, 64u);
    EXPECT_EQ(caps.dwFlags & DSBCAPS_CTRLPAN, DSBCAPS_CTRLPAN);
    // The caller states the structure's size in dwSize, and a size that does not match is refused.
    caps.dwSize = 24;
    EXPECT_EQ(b->GetCaps(&caps), DSERR_INVALIDPARAM);
    plain->Release();
    b->Release();
}

TEST_F(RecordingTest, StopKeepsTheCursorAndTheEndRewinds)
{
    Device d;
    // 22050 Hz mono 16 bits: 44100 bytes a second, 4410 bytes are 100 ms.
    IDirectSoundBuffer* b = d.Buffer(DSBCAPS_CTRLVOLUME, Pcm(1), 4410);
    ASSERT_TRUE(b);
    uint32_t status = 0, cursor = 0;
    EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
    runtime.Advance(50);
    EXPECT_EQ(b->Stop(), DS_OK);
    EXPECT_EQ(b->GetCurrentPosition(&cursor, nullptr), DS_OK);
    // 50 ms is 1102.5 samples; the cursor stays on a whole sample, so 1102 * 2 = 2204 bytes.
    EXPECT_EQ(cursor, 2204u);
    EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING);
    // Playback resumed at about 50 ms, so 60 ms more passes the 100 ms end. Had Stop rewound the
    // cursor, the buffer would still be playing here.
    runtime.Advance(60);
    EXPECT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(b->GetCurrentPosition(&cursor, nullptr), DS_OK);
    EXPECT_EQ(cursor, 0u);

    EXPECT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    runtime.Advance(150);
    EXPECT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    EXPECT_EQ(b->GetCurrentPosition(&cursor, nullptr), DS_OK);
    // 150 ms is one full pass of 100 ms plus 50 ms, which wraps to the same 2204.
    EXPECT_EQ(cursor, 2204u);
    // Offsets run from 0 to below the size, so the size itself is already out of range.
    EXPECT_EQ(b->SetCurrentPosition(4410), DSERR_INVALIDPARAM);
    b->Release();
}

TEST_F(RecordingTest, DuplicatesShareSamplesAndLiveOnAfterTheOriginal)
{
    Device d;
    IDirectSoundBuffer* a = d.Buffer(DSBCAPS_CTRLVOLUME, Pcm(1), 64);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->SetVolume(-500), DS_OK);
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(d.device->DuplicateSoundBuffer(a, &b), DS_OK);
    ASSERT_TRUE(b);
    // One set for two buffers shows that the duplicate refers to the original's samples instead of
    // copying them. The set goes away with the last buffer that uses it.
    EXPECT_EQ(runtime.LiveSampleSets(), 1u);
    int32_t volume = 0;
    EXPECT_EQ(b->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, -500);
    a->Release();
    EXPECT_EQ(runtime.LiveSampleSets(), 1u);
    EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
    b->Release();
    EXPECT_EQ(runtime.LiveSampleSets(), 0u);
}

TEST_F(RecordingTest, DeferredValuesWaitForTheCommitAndFarSoundsAreMuted)
{
    Device d;
    ASSERT_TRUE(d.listener);
    IDirectSoundBuffer* b =
        d.Buffer(DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME | DSBCAPS_MUTE3DATMAXDISTANCE, Pcm(1), 64);
    ASSERT_TRUE(b);
    IDirectSound3DBuffer* b3 = nullptr;
    ASSERT_EQ(b->QueryInterface(DSInterface::Buffer3D, reinterpret_cast<void**>(&b3)), DS_OK);
    b->Release(); // the 3D interface keeps the object

    EXPECT_EQ(b3->SetMaxDistance(100.0f, DS3D_IMMEDIATE), DS_OK);
    EXPECT_EQ(b3->SetPosition(50.0f, 0.0f, 0.0f, DS3D_DEFERRED), DS_OK);
    D3DVECTOR p{};
    // The getter already reports the deferred position, although the voice has not moved yet.
    EXPECT_EQ(b3->GetPosition(&p), DS_OK);
    EXPECT_FLOAT_EQ(p.x, 50.0f);
    EXPECT_FLOAT_EQ(runtime.Voice(1)->position.x, 0.0f); // not yet in force
    EXPECT_EQ(d.listener->SetDistanceFactor(0.01f, DS3D_DEFERRED), DS_OK);
    EXPECT_FLOAT_EQ(runtime.ListenerDistanceFactor(), 1.0f);
    // One commit on the listener applies its own deferred values and those waiting on the buffers.
    EXPECT_EQ(d.listener->CommitDeferredSettings(), DS_OK);
    EXPECT_FLOAT_EQ(runtime.Voice(1)->position.x, 50.0f);
    EXPECT_FLOAT_EQ(runtime.ListenerDistanceFactor(), 0.01f);
    EXPECT_FLOAT_EQ(runtime.Voice(1)->gain, 1.0f);

    // Beyond the maximum distance the layer mutes; back inside the volume returns.
    EXPECT_EQ(d.listener->SetPosition(-60.0f, 0.0f, 0.0f, DS3D_IMMEDIATE), DS_OK);
    EXPECT_FLOAT_EQ(runtime.Voice(1)->gain, 0.0f);
    EXPECT_EQ(b3->SetPosition(30.0f, 0.0f, 0.0f, DS3D_IMMEDIATE), DS_OK);
    EXPECT_FLOAT_EQ(runtime.Voice(1)->gain, 1.0f);

    // A zero front vector has no direction, and in the next call front and top are parallel, so
    // they define no orientation.
    EXPECT_EQ(d.listener->SetOrientation(0, 0, 0, 0, 1, 0, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
    EXPECT_EQ(d.listener->SetOrientation(0, 1, 0, 0, 2, 0, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
    EXPECT_EQ(b3->SetMinDistance(0.0f, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
    b3->Release();
    EXPECT_FALSE(runtime.VoiceLive(1));
}

TEST_F(RecordingTest, InjectedFailuresAndTheCallLog)
{
    runtime.Fail("DirectSoundCreate8", DSERR_NODRIVER);
    IDirectSound8* device = nullptr;
    EXPECT_EQ(DirectSoundCreate8(nullptr, &device, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(device, nullptr);
    // Setting the result to DS_OK lifts the injected failure, so the Device below can be created.
    runtime.Fail("DirectSoundCreate8", DS_OK);
    runtime.Fail("Buffer.Lock", DSERR_BUFFERLOST);
    Device d;
    const WAVEFORMATEX f = Pcm(1);
    // Created directly because Device::Buffer locks the new buffer and expects that to succeed,
    // which the injected failure prevents.
    DSBUFFERDESC desc{kDSBufferDescSize, DSBCAPS_CTRLVOLUME, 64, 0, &f, DS3DALG_DEFAULT};
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(d.device->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    void* p = nullptr;
    uint32_t n = 0;
    EXPECT_EQ(b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DSERR_BUFFERLOST);
    EXPECT_EQ(b->SetVolume(-20000), DSERR_INVALIDPARAM);
    b->Release();
    EXPECT_EQ(runtime.LogLines("SetCooperativeLevel(2)").size(), 1u);
    // The log holds raw values: the flag 2 is DSBLOCK_ENTIREBUFFER and 0x88780096 is
    // DSERR_BUFFERLOST. The number after Buffer is not the voice number used in the other tests.
    EXPECT_EQ(runtime.LogLines("Buffer#3.Lock(0, 0, 2) -> 0x88780096").size(), 1u);
    EXPECT_EQ(runtime.LogLines("SetVolume(-20000) -> 0x80070057").size(), 1u);
}

TEST(OpenALDevice, PlaysABufferThroughTheOutputToItsEnd)
{
    // With no runtime set, the layer uses its OpenAL output, so this test runs in real time.
    SetDirectSoundRuntime(nullptr);
    Device d;
    ASSERT_NE(d.device, nullptr) << "no OpenAL output (headless runs set ALSOFT_DRIVERS=null)";
    ASSERT_NE(d.listener, nullptr);
    // 50 ms of mono 16-bit sound.
    IDirectSoundBuffer* b =
        d.Buffer(DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY, Pcm(1, 22050), 2206);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->SetVolume(-600), DS_OK);
    EXPECT_EQ(b->SetFrequency(44100), DS_OK);
    EXPECT_EQ(d.listener->SetDistanceFactor(0.01f, DS3D_DEFERRED), DS_OK);
    EXPECT_EQ(d.listener->CommitDeferredSettings(), DS_OK);
    EXPECT_EQ(b->Play(0, 0, DSBPLAY_TERMINATEBY_DISTANCE), DS_OK);
    uint32_t status = 0;
    EXPECT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status & DSBSTATUS_PLAYING, DSBSTATUS_PLAYING);
    // The deadline keeps a sound that never ends from hanging the run; the status then still says
    // playing and the check after the loop fails. A steady clock is not affected by changes to the
    // system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (status & DSBSTATUS_PLAYING && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(b->GetStatus(&status), DS_OK);
    }
    EXPECT_EQ(status, 0u) << "the sound did not end";
    b->Release();
}
