// The sound slots and the one-shot sounds played by name.
#include "game/audio/tests/AudioTestEnvironment.h"

#include "game/ai/AISystemImpl.h"
#include "game/audio/CSound.h"

using audiotest::AudioTest;
using audiotest::Wave;

namespace
{
CAudioSystemImpl& Audio()
{
    return AUDIOSYSTEM();
}

class SlotsTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        for (int32_t i = 0; i < SOUNDSLOT_COUNT; ++i)
            AddFile(std::string("sound/") + CAudioSystemImpl::GetSlotName(i) + ".wav",
                    Wave(1, 4410));
        AddFile("speech/hello.wav", Wave(1, 44100));
        AddFile("speech/bye.wav", Wave(1, 44100));
        ASSERT_TRUE(Start());
        PlaceCamera(0, 0, 0);
        Tick();
    }
    void Pause(bool pause)
    {
        AISYSTEM().SetGameSpeed(pause ? 0 : 1);
        Tick();
    }
    int32_t Last() const { return Audio().GetOneShotSounds().back(); }
};
} // namespace

TEST(SoundSlotNames, ByIndex)
{
    EXPECT_STREQ(CAudioSystemImpl::GetSlotName(0), "rain");
    EXPECT_STREQ(CAudioSystemImpl::GetSlotName(3), "thunderaggressive");
    EXPECT_STREQ(CAudioSystemImpl::GetSlotName(10), "mouseclick");
    EXPECT_STREQ(CAudioSystemImpl::GetSlotName(11), "");
    EXPECT_STREQ(CAudioSystemImpl::GetSlotName(-1), "");
}

TEST_F(SlotsTest, SlotsPlayAtTheirVolumeFromTheStartAndOnlyWhenForcedDuringAPause)
{
    for (int32_t i = 0; i < SOUNDSLOT_COUNT; ++i)
        ASSERT_NE(Audio().GetSoundSlot(i), nullptr) << i;
    Audio().PlaySoundSlot(SOUNDSLOT_BUILDOBJECT, false, false, 0.65f);
    EXPECT_TRUE(Audio().IsSoundSlotPlaying(SOUNDSLOT_BUILDOBJECT));
    EXPECT_EQ(Audio().GetSoundSlot(SOUNDSLOT_BUILDOBJECT)->GetVolume(),
              CAudioSystemImpl::VolumeToAttenuation(0.65f));
    audio->runtime.Advance(50);
    Audio().PlaySoundSlot(SOUNDSLOT_BUILDOBJECT, false, false, 0.65f); // restarts
    EXPECT_EQ(Audio().GetSoundSlot(SOUNDSLOT_BUILDOBJECT)->GetCurrentPosition(), 0u);
    Audio().StopSoundSlot(SOUNDSLOT_BUILDOBJECT);
    EXPECT_FALSE(Audio().IsSoundSlotPlaying(SOUNDSLOT_BUILDOBJECT));
    Audio().PlaySoundSlot(SOUNDSLOT_COUNT, false, true, 1.0f); // no such slot: nothing

    Pause(true);
    Audio().PlaySoundSlot(SOUNDSLOT_PHOTO, false, false, 1.0f);
    EXPECT_FALSE(Audio().IsSoundSlotPlaying(SOUNDSLOT_PHOTO));
    Audio().PlaySoundSlot(SOUNDSLOT_PHOTO, false, true, 1.0f);
    EXPECT_TRUE(Audio().IsSoundSlotPlaying(SOUNDSLOT_PHOTO));
}

TEST_F(SlotsTest, OneShotSoundsDuckTheMusicUntilTheyAreRetired)
{
    ASSERT_TRUE(Audio().PlaySoundFile("hello", "speech", 2, 1.0f));
    Audio().ResetAll();
    const int32_t exclusive = Audio().GetExclusiveSound();
    // A missing file changes nothing.
    EXPECT_FALSE(Audio().PlaySoundFile("none", "speech", 1, 1.0f));
    EXPECT_FALSE(Audio().IsDucking());
    EXPECT_FLOAT_EQ(Audio().GetDuckTarget(), 0.5f);
    EXPECT_EQ(Audio().GetExclusiveSound(), exclusive);
    Tick();

    ASSERT_TRUE(Audio().PlaySoundFile("hello", "speech", 1, 1.0f));
    const int32_t full = Last();
    EXPECT_TRUE(Audio().IsDucking());
    EXPECT_FLOAT_EQ(Audio().GetDuckTarget(), 0.0f);
    EXPECT_EQ(Audio().GetSound(full)->GetVolume(), 0); // the sound volume setting (100 %)
    ASSERT_TRUE(Audio().PlaySoundFile("hello", "speech", 1, 0.4f));
    EXPECT_EQ(Audio().GetSound(Last())->GetVolume(), CAudioSystemImpl::VolumeToAttenuation(0.4f));
    EXPECT_TRUE(Audio().IsSoundPlaying(Last()));

    Audio().UpdateOneShotSounds(EventData{});
    EXPECT_EQ(Audio().GetOneShotSounds().size(), 2u); // still playing
    audio->runtime.Advance(1100);
    Audio().UpdateOneShotSounds(EventData{});
    EXPECT_TRUE(Audio().GetOneShotSounds().empty());
    EXPECT_FALSE(Audio().IsDucking());
    EXPECT_EQ(Audio().GetSound(full), nullptr);
}

TEST_F(SlotsTest, SpeechIsExclusiveFollowsItsVolumeAndPlaysDuringAPause)
{
    Audio().SetSpeechVolume(0.5f);
    Pause(true);
    ASSERT_TRUE(Audio().PlaySoundFile("hello", "speech", 2, 1.0f));
    const int32_t hello = Last();
    EXPECT_TRUE(Audio().IsSoundPlaying(hello));
    EXPECT_EQ(Audio().GetExclusiveSound(), hello);
    EXPECT_FLOAT_EQ(Audio().GetDuckTarget(), 0.5f);
    EXPECT_EQ(Audio().GetSound(hello)->GetVolume(), CAudioSystemImpl::VolumeToAttenuation(0.5f));
    ASSERT_TRUE(Audio().PlaySoundFile("bye", "speech", 2, 1.0f));
    EXPECT_FALSE(Audio().IsSoundPlaying(hello));
    EXPECT_TRUE(Audio().IsSoundPlaying(Last()));
    EXPECT_EQ(Audio().GetOneShotSounds().size(), 2u);
    Audio().SetSpeechVolume(0.25f);
    EXPECT_EQ(Audio().GetSound(Last())->GetVolume(), CAudioSystemImpl::VolumeToAttenuation(0.25f));
    Audio().UpdateOneShotSounds(EventData{});
    EXPECT_EQ(Audio().GetOneShotSounds().size(), 1u);
}

TEST_F(SlotsTest, AOneShotStartedDuringAPausePlaysWhenThePauseEnds)
{
    Pause(true);
    ASSERT_TRUE(Audio().PlaySoundFile("hello", "speech", 1, 1.0f));
    const int32_t hello = Last();
    EXPECT_FALSE(Audio().IsSoundPlaying(hello));
    EXPECT_TRUE(Audio().GetSound(hello)->IsPaused());
    Audio().UpdateOneShotSounds(EventData{});
    EXPECT_TRUE(Audio().IsDucking()); // waits, paused
    Pause(false);
    EXPECT_TRUE(Audio().IsSoundPlaying(hello));
    audio->runtime.Advance(1100);
    Audio().UpdateOneShotSounds(EventData{});
    EXPECT_FALSE(Audio().IsDucking());
}

TEST_F(SlotsTest, WithTheSoundVolumeAtZero)
{
    Audio().SetSoundVolume(0.0f);
    Audio().PlaySoundSlot(SOUNDSLOT_MOUSECLICK, false, true, 1.0f);
    EXPECT_FALSE(Audio().IsSoundSlotPlaying(SOUNDSLOT_MOUSECLICK));
    ASSERT_TRUE(Audio().PlaySoundFile("hello", "speech", 1, 1.0f));
    EXPECT_EQ(Audio().GetSound(Last())->GetVolume(), -10000);
    ASSERT_TRUE(Audio().PlaySoundFile("bye", "speech", 1, 0.4f));
    EXPECT_EQ(Audio().GetSound(Last())->GetVolume(), CAudioSystemImpl::VolumeToAttenuation(0.4f));
    EXPECT_TRUE(Audio().IsSoundPlaying(Last()));
}
