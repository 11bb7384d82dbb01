// The sound-file index and the sound registry: keys, extension priority, ids, duplicates.
#include "game/audio/tests/AudioTestEnvironment.h"

#include "game/audio/CSound.h"
#include "game/audio/SoundFileIndex.h"

using audiotest::AudioTest;
using audiotest::Wave;

namespace
{
// Checks the way from a name and folder to a file path, and from there to a registered sound with
// an integer id. Tests write their files before Start, because the index is built from what the
// audio folders hold then. CreateSound resolves the path and either loads the file or duplicates a
// sound already loaded with the same flags. Everything afterwards goes through the id, where 0
// means no sound and a stale id is harmless.
CAudioSystemImpl& SoundRegistryAudio()
{
    return AUDIOSYSTEM();
}
} // namespace

TEST_F(AudioTest, IndexKeysAndExtensionPriority)
{
    // Two pairs differ only in case and extension: wav wins over mp3 for rain, and mp3 wins over
    // ogg for wind. One byte is enough for the files that are resolved but never loaded.
    AddFile("sound/Rain.WAV", Wave(1, 100));
    AddFile("sound/rain.mp3", {1});
    AddFile("sound/Wind.ogg", {1});
    AddFile("sound/wind.mp3", {1});
    AddFile("Top.wav", Wave(1, 100));
    AddFile("sound/animals/Lion.wav", Wave(1, 100));
    ASSERT_TRUE(Start());
    const std::string root = audioFolder.string();
    // Resolved paths come back entirely in lower case, root folder included, so the expected paths
    // must be lowered too. The cast to unsigned char is needed because tolower is undefined for
    // negative values.
    auto lower = [](std::string s)
    {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    EXPECT_EQ(SoundRegistryAudio().ResolveSoundPath("RAIN", "Sound"), lower(root + "/sound/rain.wav"));
    EXPECT_EQ(SoundRegistryAudio().ResolveSoundPath("wind", "sound"), lower(root + "/sound/wind.mp3"));
    // Files directly in the audio folder are filed under the folder key ".".
    EXPECT_EQ(SoundRegistryAudio().ResolveSoundPath("top", "."), lower(root + "/top.wav"));
    EXPECT_TRUE(SoundRegistryAudio().IsSoundFileKnown("lion", "sound\\animals"));
    EXPECT_FALSE(SoundRegistryAudio().IsSoundFileKnown("lion", "sound/animals")); // lookups keep separators
    // A file in a subfolder is not found through its parent folder.
    EXPECT_FALSE(SoundRegistryAudio().IsSoundFileKnown("lion", "sound"));
    EXPECT_EQ(SoundRegistryAudio().ResolveSoundPath("none", "sound"), "");

    const int32_t rain = SoundRegistryAudio().CreateSound("RAIN", "Sound", 16);
    ASSERT_NE(rain, 0);
    EXPECT_EQ(SoundRegistryAudio().GetSound(rain)->GetName(), lower(root + "/sound/rain.wav"));
    EXPECT_EQ(SoundRegistryAudio().FindSoundByFile("rain", "sound"), rain);
    EXPECT_EQ(SoundRegistryAudio().CreateSound("none", "sound", 16), 0);

    // Add keeps the first entry of a pair; folder keys get backslashes.
    SoundFileIndex index;
    // "x/y" is stored as "x\y", so the second Add meets the same key, returns false and leaves
    // "p1" in place. Lookup ignores case but needs the backslash.
    EXPECT_TRUE(index.Add("a", "x/y", "wav", "p1"));
    EXPECT_FALSE(index.Add("a", "x\\y", "ogg", "p2"));
    ASSERT_NE(index.Lookup("A", "X\\Y"), nullptr);
    EXPECT_EQ(index.Lookup("A", "X\\Y")->path, "p1");
}

TEST_F(AudioTest, TheFirstAudioFolderWinsAndEmptyFoldersAddNothing)
{
    // The name matters: "zaudio" sorts after the fixture's folder although it is listed first
    // below. "moo" is in both folders and shows which one wins; "only" shows that the later folder
    // still adds names the first lacks.
    const std::filesystem::path second = audiotest::WorkFolder() / "zaudio";
    audiotest::WriteFile(second / "sound" / "moo.wav", Wave(1, 100));
    audiotest::WriteFile(second / "sound" / "only.wav", Wave(1, 100));
    AddFile("sound/moo.wav", Wave(1, 100));
    // The folder list has to be set before Start, which reads it to build the index.
    CAudioSystemImpl::AudioFolders() = {second.string(), audioFolder.string(), ""};
    ASSERT_TRUE(Start());
    // Folders are taken in their sorted order, not in the order given.
    std::string expected = audioFolder.string() + "/sound/moo.wav";
    for (char& c : expected)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(SoundRegistryAudio().ResolveSoundPath("moo", "sound"), expected);
    EXPECT_TRUE(SoundRegistryAudio().IsSoundFileKnown("only", "sound"));
    std::filesystem::remove_all(second);
}

TEST_F(AudioTest, IdsCountUpAndDuplicatesShareTheirSamples)
{
    AddFile("sound/moo.wav", Wave(1, 100));
    ASSERT_TRUE(Start());
    // Same file and same flags, so the second sound becomes a duplicate of the first and just one
    // set of samples stays alive.
    const int32_t a = SoundRegistryAudio().CreateSound("moo", "sound", 16);
    const int32_t b = SoundRegistryAudio().CreateSound("moo", "sound", 16);
    ASSERT_GT(a, 0);
    EXPECT_EQ(b, a + 1);
    EXPECT_FALSE(SoundRegistryAudio().GetSound(a)->IsDuplicate());
    EXPECT_TRUE(SoundRegistryAudio().GetSound(b)->IsDuplicate());
    EXPECT_EQ(audio->runtime.LiveSampleSets(), 1u);
    // Destroying the original must not take the shared samples away: the duplicate is started and
    // heard afterwards.
    SoundRegistryAudio().DestroySound(a);
    EXPECT_EQ(SoundRegistryAudio().GetSound(a), nullptr);
    SoundRegistryAudio().StartSoundById(b, false, true);
    EXPECT_FALSE(SoundRegistryAudio().IsSoundPlaying(b)); // no listener yet: started paused
    SoundRegistryAudio().PauseSound(b, false);
    EXPECT_TRUE(SoundRegistryAudio().IsSoundPlaying(b));
    // Ids are never handed out again.
    const int32_t c = SoundRegistryAudio().CreateSound("moo", "sound", 16);
    // The id freed by destroying the first sound is not reused; counting goes on from the highest
    // id given out.
    EXPECT_EQ(c, b + 1);
    // Neither 0 nor 9999 names a sound, so both calls are ignored and the two live sounds remain.
    SoundRegistryAudio().DestroySound(0);
    SoundRegistryAudio().DestroySound(9999);
    EXPECT_EQ(SoundRegistryAudio().GetSoundCount(), 2u);
    // Per-id operations on unknown ids do nothing.
    EXPECT_EQ(SoundRegistryAudio().GetSoundFlags(a), 0);
    EXPECT_FLOAT_EQ(SoundRegistryAudio().GetSoundVolumeById(a), 0.0f);
    EXPECT_FALSE(SoundRegistryAudio().IsSoundPlaying(0));
}

TEST_F(AudioTest, OnlySoundsOfTheSameFlagsAreDuplicated)
{
    AddFile("sound/moo.wav", Wave(1, 100));
    ASSERT_TRUE(Start());
    // Bit 0 of the flags asks for 3D: 49 and 51 are odd and get a 3D buffer, 16 and 20 are even
    // and get none. A duplicate takes over the kind of buffer of its source, so mixed flags must
    // load the file again.
    const struct
    {
        int32_t first, second;
        bool duplicate;
    } cases[] = {
        {16, 16, true},  {49, 49, true}, {51, 51, true},
        {16, 49, false}, // a 3D request after a 2D load loads the file and is heard in 3D
        {49, 16, false}, // a 2D request after a 3D load does not sit at the origin
        {20, 20, false}, // effects sounds are always loaded
    };
    for (const auto& c : cases)
    {
        // Clears the sounds of the previous case, which could otherwise serve as the source of a
        // duplicate.
        SoundRegistryAudio().ResetAll();
        const int32_t first = SoundRegistryAudio().CreateSound("moo", "sound", c.first);
        const int32_t second = SoundRegistryAudio().CreateSound("moo", "sound", c.second);
        ASSERT_NE(first, 0);
        ASSERT_NE(second, 0) << c.first << " then " << c.second;
        EXPECT_EQ(SoundRegistryAudio().GetSound(second)->IsDuplicate(), c.duplicate)
            << c.first << " " << c.second;
        // The second sound reports the flags it was asked for, whether it was loaded or
        // duplicated.
        EXPECT_EQ(SoundRegistryAudio().GetSoundFlags(second), c.second);
        EXPECT_EQ(SoundRegistryAudio().GetSound(second)->GetBuffer3D() != nullptr, (c.second & 1) != 0);
    }
}

TEST_F(AudioTest, PerIdOperationsReachTheSound)
{
    AddFile("sound/moo.wav", Wave(1, 4410));
    ASSERT_TRUE(Start());
    // 51 is 49 plus the bit for frequency control, which the frequency check below depends on.
    const int32_t id = SoundRegistryAudio().CreateSound("moo", "sound", 51);
    ASSERT_NE(id, 0);
    EXPECT_EQ(SoundRegistryAudio().GetSoundFlags(id), 51);
    SoundRegistryAudio().SetSoundVolumeById(id, 0.5f);
    // The volume passes through an attenuation value and back, hence the tolerance.
    EXPECT_NEAR(SoundRegistryAudio().GetSoundVolumeById(id), 0.5f, 0.001f);
    SoundRegistryAudio().SetSoundFrequency(id, 11025);
    EXPECT_EQ(SoundRegistryAudio().GetSoundFrequency(id), 11025u);
    // The last argument differs between these two calls, yet both getters return the new distance
    // right away.
    SoundRegistryAudio().SetSoundMinDistance(id, 50.0f, true);
    SoundRegistryAudio().SetSoundMaxDistance(id, 500.0f, false);
    EXPECT_FLOAT_EQ(SoundRegistryAudio().GetSoundMinDistance(id), 50.0f);
    EXPECT_FLOAT_EQ(SoundRegistryAudio().GetSoundMaxDistance(id), 500.0f);
    // The three components differ, so a mixed-up axis would be noticed.
    SoundRegistryAudio().SetSoundPosition(id, NiPoint3(1, 2, 3), true);
    EXPECT_FLOAT_EQ(SoundRegistryAudio().GetSoundPosition(id).y, 2.0f);
    SoundRegistryAudio().SetSoundVelocity(id, NiPoint3(4, 5, 6), true);
    EXPECT_FLOAT_EQ(SoundRegistryAudio().GetSoundVelocity(id).z, 6.0f);
    SoundRegistryAudio().SetSoundCursor(id, 100);
    EXPECT_EQ(SoundRegistryAudio().GetSound(id)->GetCurrentPosition(), 100u);
    // Pan needs its capability, which object sounds do not have.
    SoundRegistryAudio().SetSoundPan(id, 500);
    EXPECT_EQ(SoundRegistryAudio().GetSoundPan(id), 0);
}
