// The audio system's core: start-up and its failures, the tasks, shutdown and reset, volumes,
// pause rules and the memory figure.
#include "game/audio/tests/AudioTestEnvironment.h"

#include "game/ai/AISystemImpl.h"
#include "game/audio/CSound.h"
#include "game/audio/MusicGraph.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"

#include <chrono>
#include <thread>

using audiotest::AudioTest;
using audiotest::LogText;
using audiotest::Wave;

namespace
{
CAudioSystemImpl& Audio()
{
    return AUDIOSYSTEM();
}

// Voice numbers start at 1, so the loop includes VoiceCount itself; a released voice adds 0.
size_t LiveVoices(const platform::RecordingSoundRuntime& runtime)
{
    size_t live = 0;
    for (uint32_t v = 1; v <= runtime.VoiceCount(); ++v)
        live += runtime.VoiceLive(v);
    return live;
}

// Whether everything the audio system answers is the "not initialised" answer.
void ExpectInert()
{
    EXPECT_FALSE(Audio().IsInitialized());
    EXPECT_EQ(Audio().CreateSound("rain", "sound", 16), 0);
    EXPECT_FALSE(Audio().PlaySoundFile("rain", "sound", 1, 1.0f));
    EXPECT_FALSE(Audio().IsSoundSlotPlaying(SOUNDSLOT_RAIN));
    EXPECT_FALSE(Audio().SetDistanceFactor(0.01f, false));
    EXPECT_FALSE(Audio().LoadObjectSounds(std::make_shared<GameObject>()));
    EXPECT_EQ(Audio().GetSoundCount(), 0u);
    // There is no result to check here; the call just has to return without a device behind it.
    Audio().PlaySoundSlot(SOUNDSLOT_RAIN, true, true, 1.0f);
    EXPECT_FALSE(Audio().UpdateAllSounds(EventData{}));
    EXPECT_EQ(EVENTSYSTEM().GetHandlerCount(evtTimer), 0u);
}
} // namespace

// Takes away one precondition at a time: first the window handle, then, with a handle back in
// place, the audio folders. The second failure can therefore come from the folders alone.
TEST_F(AudioTest, WithoutWindowOrAudioFolderInitializeFailsSilently)
{
    AddFile("sound/rain.wav", Wave(1, 100));
    shell::PublishedWindowHandle() = nullptr;
    EXPECT_FALSE(Start());
    shell::PublishedWindowHandle() = reinterpret_cast<platform::HWND>(1);
    CAudioSystemImpl::AudioFolders().clear();
    EXPECT_FALSE(Start());
    // No device was made in either attempt, so both conditions are checked before the sound device
    // is touched.
    EXPECT_EQ(audio->runtime.DevicesCreated(), 0u);
    EXPECT_EQ(LogText("debug.log"), "");
    ExpectInert();
}

// Runs one failing start for each case on a fresh recording device. The four device calls share
// one log entry and the two music faults another, so the entry tells which half of the start-up
// failed.
TEST_F(AudioTest, DeviceAndMusicFailuresAreLoggedAndLeaveEverythingInert)
{
    const struct
    {
        const char* call; // failing device call, or "graph" / "basic audio"
        const char* entry;
    } cases[] = {
        {"DirectSoundCreate8", "LINE: 129, COMMENT: \"Can't create AudioDevice (DirectAudio)!\""},
        {"SetCooperativeLevel", "LINE: 129, COMMENT: \"Can't create AudioDevice (DirectAudio)!\""},
        {"CreateSoundBuffer", "LINE: 129, COMMENT: \"Can't create AudioDevice (DirectAudio)!\""},
        {"Buffer.QueryInterface",
         "LINE: 129, COMMENT: \"Can't create AudioDevice (DirectAudio)!\""},
        {"graph", "LINE: 135, COMMENT: \"Can't create AudioDevice (DirectShow)!\""},
        {"basic audio", "LINE: 135, COMMENT: \"Can't create AudioDevice (DirectShow)!\""},
    };
    AddFile("sound/rain.wav", Wave(1, 100));
    for (const auto& c : cases)
    {
        // The old object has to go before the new one is built. Plain assignment would construct
        // the new one first, and the old destructor would then clear the runtimes, window handle
        // and audio folders just set.
        audio.reset();
        audio = std::make_unique<audiotest::RecordingAudio>(audioFolder);
        // Several cases expect the same text, so an entry left by the previous case would satisfy
        // the search below.
        audiotest::ClearLogs();
        const std::string call = c.call;
        if (call == "graph")
            MusicGraph::SetCreationFails(true);
        else if (call == "basic audio")
            MusicGraph::SetBasicAudioMissing(true);
        else
            audio->runtime.Fail(call, platform::DSERR_GENERIC);
        EXPECT_FALSE(Start()) << call;
        // These two switches are static and outlast the RecordingAudio, unlike a failure set on
        // its runtime. Left on, they would make the next case fail for the wrong reason.
        MusicGraph::SetCreationFails(false);
        MusicGraph::SetBasicAudioMissing(false);
        const std::string log = LogText("debug.log");
        EXPECT_NE(log.find("FILE: \"Source\\Audio\", " + std::string(c.entry)), std::string::npos)
            << call << ": " << log;
        ExpectInert();
        // A second shutdown releases nothing twice.
        Audio().Shutdown();
        ExpectInert();
    }
}

// Follows one full life of the system: two starts, the loaded slots and music list, then a
// shutdown that has to give back the voices, sample sets, device and tasks.
TEST_F(AudioTest, InitializeRegistersTheTasksOnceLoadsSlotsAndMusicAndShutdownReleasesAll)
{
    AddFile("sound/rain.wav", Wave(1, 100));
    AddFile("sound/photo.wav", Wave(1, 100));
    AddFile("music/zoo.ogg", {1, 2, 3});
    AddFile("music/Alpha.mp3", {1, 2, 3});
    ASSERT_TRUE(Start());
    // A repeated start succeeds without registering again: the count below stays at 3 instead of
    // 6.
    ASSERT_TRUE(Start());
    EventSystemImpl& events = EVENTSYSTEM();
    EXPECT_EQ(events.GetHandlerCount(evtTimer), 3u);
    const std::string timing = events.GetCallbackTimeLog(evtTimer);
    // The timing log groups tasks under level headings, so the place of a task's name in the text
    // shows its level: UpdateAllSounds under level 0, the other two after the level 3 heading.
    const size_t level0 = timing.find("Level 0:"), level3 = timing.find("Level 3:");
    const size_t sounds = timing.find("CAudioSystemImpl::UpdateAllSounds");
    const size_t oneShots = timing.find("CAudioSystemImpl::UpdateOneShotSounds");
    const size_t music = timing.find("CAudioSystemImpl::UpdateMusicAndCam");
    EXPECT_TRUE(level0 < sounds && sounds < level3) << timing;
    EXPECT_TRUE(level3 < music && level3 < oneShots) << timing;
    EXPECT_NE(timing.find("UpdateOneShotSounds:\n\t\t\t\t(interval = 13 ticks)"),
              std::string::npos);

    EXPECT_NE(Audio().GetSoundSlot(SOUNDSLOT_RAIN), nullptr);
    EXPECT_NE(Audio().GetSoundSlot(SOUNDSLOT_PHOTO), nullptr);
    // No storm file was added; a slot without its file stays empty and does not make the start
    // fail.
    EXPECT_EQ(Audio().GetSoundSlot(SOUNDSLOT_STORM), nullptr);
    // The names come out lower case and sorted, although zoo was added before Alpha.
    EXPECT_EQ(Audio().GetMusicList(), (std::vector<std::string>{"alpha", "zoo"}));
    EXPECT_EQ(Audio().GetVoices().size(), 8u);
    // One device voice for each of the two loaded slot sounds; the eight entries of GetVoices add
    // none while they are idle.
    EXPECT_EQ(LiveVoices(audio->runtime), 2u);

    Audio().Shutdown();
    EXPECT_FALSE(Audio().IsInitialized());
    EXPECT_EQ(LiveVoices(audio->runtime), 0u);
    EXPECT_EQ(audio->runtime.LiveSampleSets(), 0u);
    EXPECT_EQ(Audio().GetDevice(), nullptr);
    EXPECT_TRUE(Audio().GetMusicList().empty());
    // Runs one event update after the shutdown, so the count is taken as it stands in the next
    // frame.
    events.Start(0.0f);
    events.Update(0.04f);
    EXPECT_EQ(events.GetHandlerCount(evtTimer), 0u);
    ExpectInert();
}

// Fills every place that can hold a sound (an object's sound on a voice, a one-shot sound, a slot)
// and checks that the reset empties them and loads the slot again.
TEST_F(AudioTest, ResetAllDropsEverySoundAndReloadsTheSlots)
{
    AddFile("sound/rain.wav", Wave(1, 100));
    AddFile("sound/moo.wav", Wave(1, 100));
    ASSERT_TRUE(Start());
    PlaceCamera(0, 0, 0);
    auto cow = MakeObject(5, 10, 0, 0);
    cow->AddStringVariable("sound", "moo");
    ASSERT_TRUE(Audio().LoadObjectSounds(cow));
    const int32_t moo = Audio().GetObjectSound(5, 0);
    // The listener has to be placed at the camera before the sound is asked for; the cow is then
    // 10 units away, within hearing.
    Tick();
    EXPECT_TRUE(Audio().PlayObjectSound(cow, moo, true));
    Audio().PlaySoundFile("moo", "sound", 1, 1.0f);
    const CSound* oldRain = Audio().GetSoundSlot(SOUNDSLOT_RAIN);

    Audio().ResetAll();
    EXPECT_EQ(Audio().GetSound(moo), nullptr);
    EXPECT_FALSE(Audio().HasObjectSounds(5));
    EXPECT_TRUE(Audio().GetOneShotSounds().empty());
    EXPECT_FALSE(Audio().IsDucking());
    EXPECT_EQ(Audio().GetVoices().size(), 8u);
    for (const auto& voice : Audio().GetVoices())
        EXPECT_EQ(voice.sound, 0);
    EXPECT_FALSE(Audio().IsListenerKnown());
    // The far-off default position keeps object sounds out of hearing until the camera task places
    // the listener again.
    EXPECT_FLOAT_EQ(Audio().GetListenerPosition().x, -100000.0f);
    ASSERT_NE(Audio().GetSoundSlot(SOUNDSLOT_RAIN), nullptr);
    EXPECT_NE(Audio().GetSoundSlot(SOUNDSLOT_RAIN)->GetId(), 0);
    // The one sound left is the reloaded rain.
    EXPECT_EQ(Audio().GetSoundCount(), 1u);
    (void)oldRain;
    // The old rain's device voice must be gone as well; a leak would show here as 2.
    EXPECT_EQ(LiveVoices(audio->runtime), 1u);
}

// The expected values fit 3750 * log10(volume), limited to -10000. For 0.5 that is -1128.9,
// rounded to -1129; for 0.00011 it is about -14845, which the limit raises to -10000.
TEST(AudioVolume, AttenuationOfLinearVolumes)
{
    const struct
    {
        float volume;
        int32_t attenuation;
    } cases[] = {
        {-1.0f, -10000},   {0.0f, -10000},
        {0.0001f, -10000}, {0.00011f, -10000}, // below the device's range: silence, not a refusal
        {0.5f, -1129},     {1.0f, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAudioSystemImpl::VolumeToAttenuation(c.volume), c.attenuation) << c.volume;
    EXPECT_FLOAT_EQ(CAudioSystemImpl::AttenuationToVolume(0), 1.0f);
    // The reverse direction: -7500 / 3750 = -2, and 10 to the power of -2 is 0.01.
    EXPECT_NEAR(CAudioSystemImpl::AttenuationToVolume(-7500), 0.01f, 1e-6f);
    // The attenuation is a whole number, so the way back gives about 0.49996 and needs a
    // tolerance.
    EXPECT_NEAR(CAudioSystemImpl::AttenuationToVolume(CAudioSystemImpl::VolumeToAttenuation(0.5f)),
                0.5f, 0.001f);
}

// Volume 0 takes the looping object sound off its voice but keeps it as a pending request, so it
// comes back by itself. The slot is stopped without such a request and has to be played again.
TEST_F(AudioTest, SoundVolumeZeroMutesAndParksLoopsUntilItIsRaised)
{
    AddFile("sound/rain.wav", Wave(1, 4410));
    AddFile("sound/moo.wav", Wave(1, 4410));
    ASSERT_TRUE(Start());
    PlaceCamera(0, 0, 0);
    auto cow = MakeObject(5, 10, 0, 0);
    cow->AddStringVariable("sound", "moo");
    ASSERT_TRUE(Audio().LoadObjectSounds(cow));
    const int32_t moo = Audio().GetObjectSound(5, 0);
    Tick();
    ASSERT_TRUE(Audio().PlayObjectSound(cow, moo, true));
    Audio().PlaySoundSlot(SOUNDSLOT_RAIN, true, false, 0.35f);
    EXPECT_TRUE(Audio().IsSoundPlaying(moo));

    Audio().SetSoundVolume(0.0f);
    // The volume is read back in whole percent: 0.0 gives 0 here and 0.5 gives 50 further down.
    EXPECT_EQ(CAudioSystemImpl::GetSoundVolume(), 0u);
    EXPECT_FALSE(Audio().IsSoundPlaying(moo));
    EXPECT_FALSE(Audio().IsSoundSlotPlaying(SOUNDSLOT_RAIN));
    EXPECT_EQ(Audio().GetSound(moo)->GetVolume(), -10000);
    ASSERT_EQ(Audio().GetPendingRequests().size(), 1u);
    EXPECT_EQ(Audio().GetPendingRequests()[0].sound, moo);
    // A sound id of 0 marks a free voice.
    EXPECT_EQ(Audio().GetVoices()[0].sound, 0);
    Tick(); // nothing happens at volume 0
    EXPECT_EQ(Audio().GetPendingRequests().size(), 1u);
    // The slot does not start while muted.
    Audio().PlaySoundSlot(SOUNDSLOT_RAIN, true, false, 0.35f);
    EXPECT_FALSE(Audio().IsSoundSlotPlaying(SOUNDSLOT_RAIN));

    Audio().SetSoundVolume(0.5f);
    EXPECT_EQ(CAudioSystemImpl::GetSoundVolume(), 50u);
    Tick();
    EXPECT_TRUE(Audio().IsSoundPlaying(moo));
    EXPECT_TRUE(Audio().GetSound(moo)->IsLooping());
    // The restarted loop takes the new volume, not the one it had before the mute: 0.5 is -1129.
    EXPECT_EQ(Audio().GetSound(moo)->GetVolume(), -1129);
    EXPECT_FALSE(Audio().IsSoundSlotPlaying(SOUNDSLOT_RAIN)); // until its owner plays it again
}

// Compares three kinds of sound across a pause: a looping object sound is parked and restarted,
// one that plays once runs on, and a looping slot halts and resumes where it was.
TEST_F(AudioTest, PauseParksLoopingVoicesAndPausesLoopingSlots)
{
    AddFile("sound/rain.wav", Wave(1, 4410));
    AddFile("sound/moo.wav", Wave(1, 4410));
    // One second long, so the bark is still far from its end after the 50 ms played below.
    AddFile("sound/bark.wav", Wave(1, 44100));
    ASSERT_TRUE(Start());
    PlaceCamera(0, 0, 0);
    auto cow = MakeObject(5, 10, 0, 0);
    cow->AddStringVariable("sound", "moo");
    auto dog = MakeObject(6, 20, 0, 0);
    dog->AddStringVariable("sound", "bark");
    Audio().LoadObjectSounds(cow);
    Audio().LoadObjectSounds(dog);
    const int32_t moo = Audio().GetObjectSound(5, 0), bark = Audio().GetObjectSound(6, 0);
    Tick();
    ASSERT_TRUE(Audio().PlayObjectSound(cow, moo, true));
    ASSERT_TRUE(Audio().PlayObjectSound(dog, bark, false));
    Audio().PlaySoundSlot(SOUNDSLOT_RAIN, true, false, 0.35f);
    // Moves the play cursors off the start. Without this, a slot that restarts could not be told
    // from one that resumes.
    audio->runtime.Advance(50);

    // Game speed 0 is the pause; the audio system takes it up in the following tick.
    AISYSTEM().SetGameSpeed(0);
    Tick();
    EXPECT_TRUE(Audio().IsPaused());
    for (const auto& voice : Audio().GetVoices())
        EXPECT_EQ(voice.sound, 0);
    // The bark has lost its voice too but is not looping, so it leaves no request behind.
    ASSERT_EQ(Audio().GetPendingRequests().size(), 1u);
    EXPECT_EQ(Audio().GetPendingRequests()[0].sound, moo);
    EXPECT_FALSE(Audio().IsSoundPlaying(moo));
    EXPECT_TRUE(Audio().IsSoundPlaying(bark)); // plays on to its end without a voice
    EXPECT_FALSE(Audio().IsSoundSlotPlaying(SOUNDSLOT_RAIN));
    const uint32_t cursor = Audio().GetSoundSlot(SOUNDSLOT_RAIN)->GetCurrentPosition();
    // Slots are not started during the pause unless forced.
    Audio().PlaySoundSlot(SOUNDSLOT_RAIN, true, false, 1.0f);
    EXPECT_FALSE(Audio().IsSoundSlotPlaying(SOUNDSLOT_RAIN));

    AISYSTEM().SetGameSpeed(1);
    Tick();
    EXPECT_FALSE(Audio().IsPaused());
    EXPECT_TRUE(Audio().IsSoundSlotPlaying(SOUNDSLOT_RAIN));
    // The recording device was not advanced since the cursor was read, so an equal position means
    // the rain resumed; a restart would give 0.
    EXPECT_EQ(Audio().GetSoundSlot(SOUNDSLOT_RAIN)->GetCurrentPosition(), cursor);
    // The tick that ends the pause also puts the parked loop back on a voice, which empties the
    // pending list.
    EXPECT_TRUE(Audio().IsSoundPlaying(moo));
    EXPECT_TRUE(Audio().GetPendingRequests().empty());
}

// Each sound adds 8 + 64 bytes, while the 1000 sample bytes of a file count once. The figure goes
// from 376 to 1448 with the first sound and to 1520 with its duplicate.
TEST_F(AudioTest, MemoryFigureCountsDuplicatesAsTheirRecordOnly)
{
    AddFile("sound/moo.wav", Wave(1, 1000));
    ASSERT_TRUE(Start());
    const int32_t empty = Audio().GetMemoryUsage();
    EXPECT_EQ(empty, 376);
    Audio().CreateSound("moo", "sound", 16);
    EXPECT_EQ(Audio().GetMemoryUsage(), 376 + 8 + 64 + 1000);
    Audio().CreateSound("moo", "sound", 16);
    EXPECT_EQ(Audio().GetMemoryUsage(), 376 + 16 + 64 + 1000 + 64);
}

TEST_F(AudioTest, AGeneratedWaveFilePlaysThroughTheOpenALOutputToItsEnd)
{
    // Takes the recording device away again, before Start, because the system creates its device
    // while initialising.
    platform::SetDirectSoundRuntime(nullptr);
    AddFile("sound/beep.wav", Wave(1, 2205)); // 50 ms
    ASSERT_TRUE(Start()) << "no OpenAL output (headless runs set ALSOFT_DRIVERS=null)";
    ASSERT_TRUE(Audio().SetDistanceFactor(0.01f, false));
    PlaceCamera(0, 0, 100);
    Tick();
    ASSERT_TRUE(Audio().PlaySoundFile("beep", "sound", 1, 0.8f));
    const int32_t id = Audio().GetOneShotSounds().front();
    EXPECT_TRUE(Audio().IsSoundPlaying(id));
    // Real playback runs on the wall clock, so the end is polled for; the limit turns a sound that
    // hangs into a failed test instead of an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Audio().IsSoundPlaying(id) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(Audio().IsSoundPlaying(id)) << "the sound did not end";
    // A sound that has ended stays in the one-shot list until this task runs; the task then
    // removes it from the list and deletes the sound.
    Audio().UpdateOneShotSounds(EventData{});
    EXPECT_TRUE(Audio().GetOneShotSounds().empty());
    EXPECT_EQ(Audio().GetSound(id), nullptr);
}
