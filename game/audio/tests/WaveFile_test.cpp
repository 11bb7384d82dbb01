// Sounds loaded from wave files made here, on the recording sound device: the loader's checks
// and messages, and the play state of a sound.
#include "game/audio/tests/AudioTestEnvironment.h"

#include "game/audio/CSound.h"
#include "platform/dsound/DSound.h"

#include <cstring>

using audiotest::Chunk;
using audiotest::FormatChunk;
using audiotest::LogText;
using audiotest::Riff;

namespace
{
// Makes one device per test and turns byte vectors into loaded sounds by way of a real file. The
// sounds are built on the bare device pointer, so they must be gone before TearDown releases it;
// locals of a test body are, because the body ends first.
class WaveFileTest : public audiotest::AudioTest
{
protected:
    void SetUp() override
    {
        // The base environment goes up before the device is created and comes down after it is
        // released, so the device lives wholly inside it.
        AudioTest::SetUp();
        ASSERT_EQ(platform::DirectSoundCreate8(nullptr, &device, nullptr), platform::DS_OK);
        ASSERT_EQ(device->SetCooperativeLevel(reinterpret_cast<void*>(1), platform::DSSCL_PRIORITY),
                  platform::DS_OK);
    }
    void TearDown() override
    {
        device->Release();
        AudioTest::TearDown();
    }
    // The sound of the bytes (a file of this name), loaded with the flags.
    std::unique_ptr<CSound> Load(const std::vector<uint8_t>& bytes, int32_t flags, bool& ok)
    {
        AddFile("w.wav", bytes);
        auto sound = std::make_unique<CSound>(device);
        ok = sound->Load(Path(), flags);
        return sound;
    }
    std::string Path() const { return (audioFolder / "w.wav").string(); }
    // The bytes in the sound's buffer.
    static std::vector<uint8_t> Samples(CSound& sound)
    {
        void* p = nullptr;
        uint32_t n = 0;
        // DSBLOCK_ENTIREBUFFER makes the lock ignore the size of 0. Starting at 0, the locked
        // range does not wrap, which is why the second pointer can be null.
        EXPECT_EQ(
            sound.GetBuffer()->Lock(0, 0, &p, &n, nullptr, nullptr, platform::DSBLOCK_ENTIREBUFFER),
            platform::DS_OK);
        // Copied before Unlock, since the locked pointer is good only until then.
        std::vector<uint8_t> bytes(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n);
        sound.GetBuffer()->Unlock(p, n, nullptr, 0);
        return bytes;
    }

    platform::IDirectSound8* device = nullptr;
};

// The loader's line of each message.
std::string LineOf(const std::string& message)
{
    if (message.starts_with("Formatsize"))
        return "113";
    if (message.starts_with("Can't create a Stereo"))
        return "124";
    return "142";
}

// Counts up from first and wraps at 256, so Bytes(8, 1) is 1 to 8. Different starts give data that
// can be told apart.
std::vector<uint8_t> Bytes(size_t n, uint8_t first)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}
} // namespace

TEST_F(WaveFileTest, FilesLoadOrAreRefusedWithTheirMessages)
{
    const std::vector<uint8_t> data = Bytes(8, 1);
    std::vector<uint8_t> shortHeader = Riff({{"fmt ", FormatChunk(1)}});
    // Ten bytes end inside the 12-byte RIFF header, before the form type is complete.
    shortHeader.resize(10);
    std::vector<uint8_t> cutInFormat = Riff({{"fmt ", FormatChunk(1)}});
    // The format chunk is the last one, so losing four bytes cuts into its body.
    cutInFormat.resize(cutInFormat.size() - 4);
    const struct
    {
        const char* name;
        std::vector<uint8_t> file;
        int32_t flags;
        bool loads;
        const char* debug; // the debug entry's text ("" for none); "#" is the path
    } cases[] = {
        {"mono 2D", Riff({{"fmt ", FormatChunk(1)}, {"data", data}}), 16, true, ""},
        {"mono 3D", Riff({{"fmt ", FormatChunk(1)}, {"data", data}}), 49, true, ""},
        {"stereo 2D", Riff({{"fmt ", FormatChunk(2)}, {"data", data}}), 16, true, ""},
        {"stereo 3D", Riff({{"fmt ", FormatChunk(2)}, {"data", data}}), 49, false,
         "Can't create a Stereo Sound (2 Channels) as a 3D Sound - must be mono. (File: #)"},
        {"format of 18", Riff({{"fmt ", FormatChunk(1, 22050, 16, 18)}, {"data", data}}), 16, true,
         ""},
        {"format of 20", Riff({{"fmt ", FormatChunk(1, 22050, 16, 20)}, {"data", data}}), 16, false,
         "Formatsize invalid (File: #)"},
        {"lower-case tags", Riff({{"FMT ", FormatChunk(1)}, {"DATA", data}}, "wave"), 16, true, ""},
        {"no data", Riff({{"fmt ", FormatChunk(1)}}), 16, false,
         "Secondary SoundBuffer couldn't be created!"},
        {"no format", Riff({{"data", data}}), 16, false,
         "Secondary SoundBuffer couldn't be created!"},
        {"cut in the format", cutInFormat, 16, false, "Secondary SoundBuffer couldn't be created!"},
        {"short header", shortHeader, 16, false, ""},
        {"not WAVE", Riff({{"fmt ", FormatChunk(1)}, {"data", data}}, "AVI "), 16, false, ""},
        {"24-bit samples", Riff({{"fmt ", FormatChunk(1, 22050, 24)}, {"data", data}}), 16, false,
         "Secondary SoundBuffer couldn't be created!"},
    };
    for (const auto& c : cases)
    {
        // The checks below read whole logs; an entry left by the case before would break the ones
        // that expect an empty debug log.
        audiotest::ClearLogs();
        bool ok = false;
        auto sound = Load(c.file, c.flags, ok);
        EXPECT_EQ(ok, c.loads) << c.name;
        EXPECT_EQ(sound->GetName(), Path()) << c.name;
        EXPECT_EQ(sound->GetCreationFlags(), c.flags) << c.name;
        std::string expected = c.debug;
        // The path is known only at run time, so the table holds a # that is swapped for it here.
        if (const size_t hash = expected.find('#'); hash != std::string::npos)
            expected.replace(hash, 1, Path());
        const std::string debug = LogText("debug.log");
        if (expected.empty())
            EXPECT_EQ(debug, "") << c.name;
        else
            EXPECT_NE(debug.find("FILE: \"Source\\Sound\", LINE: " + LineOf(expected) +
                                 ", COMMENT: \"" + expected + "\""),
                      std::string::npos)
                << c.name << ": " << debug;
        const std::string console = LogText("console.log");
        // The general console entry must appear exactly when the load fails, also for the short
        // header and the foreign form type, which leave no debug text.
        EXPECT_EQ(console.find("LINE: 65, COMMENT: \"WaveFile " + Path() +
                               " couldn't be loaded\"") != std::string::npos,
                  !c.loads)
            << c.name;
        if (ok)
        {
            EXPECT_EQ(Samples(*sound), data) << c.name;
            // Bit 0 of the flags asks for the 3D buffer: 49 is 32 + 16 + 1 and has it, 16 does
            // not.
            EXPECT_EQ(sound->GetBuffer3D() != nullptr, (c.flags & 1) != 0) << c.name;
        }
    }
    bool ok = true;
    auto missing = std::make_unique<CSound>(device);
    // Loaded directly, because the fixture's Load would first write the file that has to be
    // absent.
    EXPECT_FALSE(missing->Load((audioFolder / "none.wav").string(), 16));
    (void)ok;
}

TEST_F(WaveFileTest, ChunksArePaddedSkippedAndCutToTheFile)
{
    const std::vector<uint8_t> first = Bytes(6, 10), second = Bytes(6, 50);
    bool ok = false;
    // Odd-sized chunks before and after the data are skipped with their pad byte.
    auto sound = Load(Riff({{"LIST", Bytes(5, 0)},
                            {"fmt ", FormatChunk(1)},
                            {"junk", Bytes(3, 0)},
                            {"data", first},
                            {"LIST", Bytes(9, 0)}}),
                      16, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Samples(*sound), first);

    // Only the first data chunk counts.
    sound = Load(Riff({{"fmt ", FormatChunk(1)}, {"data", first}, {"data", second}}), 16, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Samples(*sound), first);

    // A data size beyond the end of the file is cut to the bytes that are there.
    Chunk oversized{"data", first, 0x7FFFFFF0u};
    sound = Load(Riff({{"fmt ", FormatChunk(1)}, oversized}), 16, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Samples(*sound), first);
    // 64 plus the six bytes kept makes 70; the claimed 0x7FFFFFF0 does not show in the usage.
    EXPECT_EQ(sound->GetMemoryUsage(), 64 + 6);

    // A skipped chunk claiming more than the file holds ends the walk.
    Chunk huge{"LIST", Bytes(4, 0), 0xFFFFFFF0u};
    // Format and data were both read before the walk ends here, so the sound still loads.
    sound = Load(Riff({{"fmt ", FormatChunk(1)}, {"data", first}, huge}), 16, ok);
    EXPECT_TRUE(ok);
    // Here the walk ends before the data chunk is reached. A size like this would wrap if added to
    // a 32-bit offset: 0x24 + 0xFFFFFFF0 gives 0x14, back inside the file.
    sound = Load(Riff({{"fmt ", FormatChunk(1)}, huge, {"data", first}}), 16, ok);
    EXPECT_FALSE(ok);
}

TEST_F(WaveFileTest, PauseResumesAtTheSameCursorAndMutedSoundsOnlyRecordTheirFlags)
{
    bool ok = false;
    // 22050 Hz mono 16 bits: 4410 bytes are 100 ms.
    auto sound = Load(Riff({{"fmt ", FormatChunk(1)}, {"data", Bytes(4410, 0)}}), 16, ok);
    ASSERT_TRUE(ok);
    sound->Play(true, false);
    EXPECT_EQ(sound->GetPlayFlags(), CSound::PLAY_LOOPING);
    audio->runtime.Advance(50);
    sound->Pause(true);
    EXPECT_TRUE(sound->IsPaused());
    EXPECT_FALSE(sound->IsPlaying());
    const uint32_t cursor = sound->GetCurrentPosition();
    // One second is 44100 bytes, so 50 ms are 2205; the cursor stands on a whole 2-byte sample,
    // hence 2204.
    EXPECT_EQ(cursor, 2204u);
    sound->Pause(true); // nothing more
    // Time passing during the pause must not move the cursor; 30 ms of play would be 1323 bytes.
    audio->runtime.Advance(30);
    sound->Pause(false);
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_TRUE(sound->IsLooping());
    EXPECT_EQ(sound->GetCurrentPosition(), cursor);
    sound->Pause(false); // nothing more
    sound->Stop();
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_FALSE(sound->IsLooping());

    sound->SetAudible(false);
    sound->Play(true, false);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_TRUE(sound->IsLooping());
    sound->SetAudible(true);
    sound->Play(false, false);
    // The new call replaces the looping flag recorded while muted.
    EXPECT_EQ(sound->GetPlayFlags(), CSound::PLAY_ONCE);
    // Twice the sound's 100 ms, so a sound played once ends without a call to Stop.
    audio->runtime.Advance(200);
    EXPECT_FALSE(sound->IsPlaying());
}
