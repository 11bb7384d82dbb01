// The sound slots and the one-shot sounds played by name.
#include "game/audio/tests/AudioTestEnvironment.h"

#include "game/ai/AISystemImpl.h"
#include "game/audio/CSound.h"

using audiotest::AudioTest;
using audiotest::Wave;

namespace
{
// Exercises the named sound slots and the one-shot sounds started by file name, both through the
// one global audio system. The fixture writes the wave files, starts the system, then places a
// camera and ticks, so that a listener is known before a test plays anything. Tests move the
// runtime's clock by hand and then call UpdateOneShotSounds themselves, which is the step that
// retires finished one-shots and ends the ducking.
CAudioSystemImpl& SlotsAudio()
{
    return AUDIOSYSTEM();
}

class SlotsTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        // Slot names double as file names, so each slot finds a file when the system starts. 4410
        // samples last 0.1 s, against 1 s for the two speech files.
        for (int32_t i = 0; i < SOUNDSLOT_COUNT; ++i)
            AddFile(std::string("sound/") + CAudioSystemImpl::GetSlotName(i) + ".wav",
                    Wave(1, 4410));
        AddFile("speech/hello.wav", Wave(1, 44100));
        AddFile("speech/bye.wav", Wave(1, 44100));
        ASSERT_TRUE(Start());
        // The tick is what reads the camera into the listener. Without a known listener, sounds
        // would be started paused and the IsSoundPlaying checks would fail.
        PlaceCamera(0, 0, 0);
        Tick();
    }
    void Pause(bool pause)
    {
        // A pause is simply game speed 0. The audio system notices the change on the next tick, so
        // the tick belongs to the switch.
        AISYSTEM().SetGameSpeed(pause ? 0 : 1);
        Tick();
    }
    // The newest one-shot is at the back of the list. Call this only after PlaySoundFile has
    // succeeded, because back() on an empty list is undefined.
    int32_t Last() const { return SlotsAudio().GetOneShotSounds().back(); }
};
} // namespace

TEST(SoundSlotNames, ByIndex)
{
    EXPECT_STREQ(CAudioSystemImpl::GetSlotName(0), "rain");
    EXPECT_STREQ(CAudioSystemImpl::GetSlotName(3), "thunderaggressive");
    EXPECT_STREQ(CAudioSystemImpl::GetSlotName(10), "mouseclick");
    // Indexes outside the table, on either side, give an empty string and not a null pointer.
    EXPECT_STREQ(CAudioSystemImpl::GetSlotName(11), "");
    EXPECT_STREQ(CAudioSystemImpl::GetSlotName(-1), "");
}

TEST_F(SlotsTest, SlotsPlayAtTheirVolumeFromTheStartAndOnlyWhenForcedDuringAPause)
{
    for (int32_t i = 0; i < SOUNDSLOT_COUNT; ++i)
        ASSERT_NE(SlotsAudio().GetSoundSlot(i), nullptr) << i;
    SlotsAudio().PlaySoundSlot(SOUNDSLOT_BUILDOBJECT, false, false, 0.65f);
    EXPECT_TRUE(SlotsAudio().IsSoundSlotPlaying(SOUNDSLOT_BUILDOBJECT));
    EXPECT_EQ(SlotsAudio().GetSoundSlot(SOUNDSLOT_BUILDOBJECT)->GetVolume(),
              CAudioSystemImpl::VolumeToAttenuation(0.65f));
    // 50 ms is halfway through the 100 ms sound, so a position of 0 after the next call can only
    // come from a restart.
    audio->runtime.Advance(50);
    SlotsAudio().PlaySoundSlot(SOUNDSLOT_BUILDOBJECT, false, false, 0.65f); // restarts
    EXPECT_EQ(SlotsAudio().GetSoundSlot(SOUNDSLOT_BUILDOBJECT)->GetCurrentPosition(), 0u);
    SlotsAudio().StopSoundSlot(SOUNDSLOT_BUILDOBJECT);
    EXPECT_FALSE(SlotsAudio().IsSoundSlotPlaying(SOUNDSLOT_BUILDOBJECT));
    SlotsAudio().PlaySoundSlot(SOUNDSLOT_COUNT, false, true, 1.0f); // no such slot: nothing

    Pause(true);
    // Without the force flag, the third argument, a request made during a pause is refused; the
    // same request with the flag plays at once.
    SlotsAudio().PlaySoundSlot(SOUNDSLOT_PHOTO, false, false, 1.0f);
    EXPECT_FALSE(SlotsAudio().IsSoundSlotPlaying(SOUNDSLOT_PHOTO));
    SlotsAudio().PlaySoundSlot(SOUNDSLOT_PHOTO, false, true, 1.0f);
    EXPECT_TRUE(SlotsAudio().IsSoundSlotPlaying(SOUNDSLOT_PHOTO));
}

TEST_F(SlotsTest, OneShotSoundsDuckTheMusicUntilTheyAreRetired)
{
    // Kind 2 sets the duck target to 0.5. ResetAll ends the ducking but leaves that target, so the
    // failing kind 1 request below would show up as 0.0 if it wrote its target before finding the
    // file.
    ASSERT_TRUE(SlotsAudio().PlaySoundFile("hello", "speech", 2, 1.0f));
    SlotsAudio().ResetAll();
    const int32_t exclusive = SlotsAudio().GetExclusiveSound();
    // A missing file changes nothing.
    EXPECT_FALSE(SlotsAudio().PlaySoundFile("none", "speech", 1, 1.0f));
    EXPECT_FALSE(SlotsAudio().IsDucking());
    EXPECT_FLOAT_EQ(SlotsAudio().GetDuckTarget(), 0.5f);
    EXPECT_EQ(SlotsAudio().GetExclusiveSound(), exclusive);
    Tick();

    ASSERT_TRUE(SlotsAudio().PlaySoundFile("hello", "speech", 1, 1.0f));
    // Keep the id now, since Last() will name the second sound after the next request.
    const int32_t full = Last();
    EXPECT_TRUE(SlotsAudio().IsDucking());
    EXPECT_FLOAT_EQ(SlotsAudio().GetDuckTarget(), 0.0f);
    EXPECT_EQ(SlotsAudio().GetSound(full)->GetVolume(), 0); // the sound volume setting (100 %)
    ASSERT_TRUE(SlotsAudio().PlaySoundFile("hello", "speech", 1, 0.4f));
    EXPECT_EQ(SlotsAudio().GetSound(Last())->GetVolume(), CAudioSystemImpl::VolumeToAttenuation(0.4f));
    EXPECT_TRUE(SlotsAudio().IsSoundPlaying(Last()));

    SlotsAudio().UpdateOneShotSounds(EventData{});
    EXPECT_EQ(SlotsAudio().GetOneShotSounds().size(), 2u); // still playing
    // 1100 ms takes both 1 s sounds past their end. The update then destroys them, which is why
    // the old id gives null.
    audio->runtime.Advance(1100);
    SlotsAudio().UpdateOneShotSounds(EventData{});
    EXPECT_TRUE(SlotsAudio().GetOneShotSounds().empty());
    EXPECT_FALSE(SlotsAudio().IsDucking());
    EXPECT_EQ(SlotsAudio().GetSound(full), nullptr);
}

TEST_F(SlotsTest, SpeechIsExclusiveFollowsItsVolumeAndPlaysDuringAPause)
{
    SlotsAudio().SetSpeechVolume(0.5f);
    Pause(true);
    ASSERT_TRUE(SlotsAudio().PlaySoundFile("hello", "speech", 2, 1.0f));
    const int32_t hello = Last();
    EXPECT_TRUE(SlotsAudio().IsSoundPlaying(hello));
    EXPECT_EQ(SlotsAudio().GetExclusiveSound(), hello);
    EXPECT_FLOAT_EQ(SlotsAudio().GetDuckTarget(), 0.5f);
    EXPECT_EQ(SlotsAudio().GetSound(hello)->GetVolume(), CAudioSystemImpl::VolumeToAttenuation(0.5f));
    // A second speech stops the first at once, but the stopped one stays in the list until the
    // next update. That is why the size is 2 here and 1 at the end.
    ASSERT_TRUE(SlotsAudio().PlaySoundFile("bye", "speech", 2, 1.0f));
    EXPECT_FALSE(SlotsAudio().IsSoundPlaying(hello));
    EXPECT_TRUE(SlotsAudio().IsSoundPlaying(Last()));
    EXPECT_EQ(SlotsAudio().GetOneShotSounds().size(), 2u);
    // A new speech volume reaches the speech that is already playing, not just later ones.
    SlotsAudio().SetSpeechVolume(0.25f);
    EXPECT_EQ(SlotsAudio().GetSound(Last())->GetVolume(), CAudioSystemImpl::VolumeToAttenuation(0.25f));
    SlotsAudio().UpdateOneShotSounds(EventData{});
    EXPECT_EQ(SlotsAudio().GetOneShotSounds().size(), 1u);
}

TEST_F(SlotsTest, AOneShotStartedDuringAPausePlaysWhenThePauseEnds)
{
    Pause(true);
    ASSERT_TRUE(SlotsAudio().PlaySoundFile("hello", "speech", 1, 1.0f));
    const int32_t hello = Last();
    // Not playing is not the same as finished: the sound is held paused, and the update must keep
    // it and its ducking.
    EXPECT_FALSE(SlotsAudio().IsSoundPlaying(hello));
    EXPECT_TRUE(SlotsAudio().GetSound(hello)->IsPaused());
    SlotsAudio().UpdateOneShotSounds(EventData{});
    EXPECT_TRUE(SlotsAudio().IsDucking()); // waits, paused
    Pause(false);
    EXPECT_TRUE(SlotsAudio().IsSoundPlaying(hello));
    audio->runtime.Advance(1100);
    SlotsAudio().UpdateOneShotSounds(EventData{});
    EXPECT_FALSE(SlotsAudio().IsDucking());
}

TEST_F(SlotsTest, WithTheSoundVolumeAtZero)
{
    SlotsAudio().SetSoundVolume(0.0f);
    // Even the force flag does not start a slot when the sound volume is zero.
    SlotsAudio().PlaySoundSlot(SOUNDSLOT_MOUSECLICK, false, true, 1.0f);
    EXPECT_FALSE(SlotsAudio().IsSoundSlotPlaying(SOUNDSLOT_MOUSECLICK));
    // A volume of 1.0 stands for the sound volume setting, here 0 and so -10000, which is silence.
    // Another value such as 0.4 is used as given, whatever the setting.
    ASSERT_TRUE(SlotsAudio().PlaySoundFile("hello", "speech", 1, 1.0f));
    EXPECT_EQ(SlotsAudio().GetSound(Last())->GetVolume(), -10000);
    ASSERT_TRUE(SlotsAudio().PlaySoundFile("bye", "speech", 1, 0.4f));
    EXPECT_EQ(SlotsAudio().GetSound(Last())->GetVolume(), CAudioSystemImpl::VolumeToAttenuation(0.4f));
    EXPECT_TRUE(SlotsAudio().IsSoundPlaying(Last()));
}
