// Music: the play list and named tracks on the scripted player, the fades on a manual clock,
// ducking, the camera-height volume, the "audiosys" save section; one track streamed for real.
#include "game/audio/tests/AudioTestEnvironment.h"

#include "game/audio/MusicGraph.h"
#include "game/audio/ScreenMusic.h"
#include "game/world/LoadSaveImpl.h"
#include "platform/dshow/tests/TestClip.h"
#include "platform/win32/Clock.h"
#include "platform/win32/WindowMessageQueue.h"

#include <chrono>
#include <fstream>
#include <thread>

using audiotest::AudioTest;
using audiotest::Wave;

namespace
{
CAudioSystemImpl& MusicAudio()
{
    return AUDIOSYSTEM();
}

class MusicTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        platform::SetClockSource(&clock);
        for (const char* name : {"music/a.wav", "music/b.wav", "music/c.wav", "menus/menu.wav",
                                 "menus/credits.wav"})
            AddFile(name, Wave(1, 100));
        AddFile("sound/click.wav", Wave(1, 100000));
        ASSERT_TRUE(Start());
        // A named track survives a shutdown: hand it back so every test starts on the list.
        MusicAudio().FadeOutForNextTrack();
        MusicAudio().StopMusic(false);
        MusicAudio().SetMusicVolume(1.0f);
        ASSERT_EQ(MusicAudio().GetMusicList(), (std::vector<std::string>{"a", "b", "c"}));
    }
    void TearDown() override
    {
        audio.reset();
        platform::SetClockSource(nullptr);
        platform::ClearMessageQueue();
        AudioTest::TearDown();
    }
    platform::ScriptedMusicPlayer::Script& Player() { return audio->media.music; }
    // The file name of the open track ("" when none).
    std::string Track()
    {
        const std::string& path = Player().openPath;
        return path.substr(path.find_last_of('/') + 1);
    }
    void Finish()
    {
        ASSERT_NE(Player().player, nullptr);
        Player().player->Finish();
        MusicAudio().ProcessMusicEvents();
    }
    // Frames of the music task, `seconds` apart.
    void Frames(int count, double seconds = 0.04)
    {
        for (int i = 0; i < count; ++i)
        {
            clock.AdvanceSeconds(seconds);
            MusicAudio().UpdateMusicAndCam(EventData{});
        }
    }
    platform::ManualClock clock{1000};
};
} // namespace

TEST_F(MusicTest, ContinuousListPlaysInOrderAndWraps)
{
    ASSERT_TRUE(MusicAudio().PlayMusic(false, true, 0));
    EXPECT_EQ(Track(), "a.wav");
    EXPECT_EQ(MusicAudio().GetMusicState(), 2);
    EXPECT_EQ(MusicAudio().GetMusicMode(), 2);
    EXPECT_TRUE(Player().running);
    EXPECT_EQ(MusicAudio().GetTrackDuration(), 60000);
    for (const char* next : {"b.wav", "c.wav", "a.wav"})
    {
        Finish();
        EXPECT_EQ(MusicAudio().GetMusicState(), 0);
        Frames(1);
        EXPECT_EQ(Track(), next);
        EXPECT_TRUE(Player().running);
    }
    EXPECT_EQ(MusicAudio().GetMusicIndex(), 0u);
    // A start without continuation is state 1 and goes on through the list alike.
    MusicAudio().StopMusic(false);
    ASSERT_TRUE(MusicAudio().PlayMusic(false, false, 2));
    EXPECT_EQ(MusicAudio().GetMusicState(), 1);
    EXPECT_EQ(MusicAudio().GetMusicMode(), 1);
    EXPECT_EQ(MusicAudio().GetMusicIndex(), 0u); // PlayMusic leaves the index alone
    EXPECT_EQ(MusicAudio().PrevMusicIndex(), 2u);
    EXPECT_EQ(MusicAudio().NextMusicIndex(), 0u);
}

TEST_F(MusicTest, FadeRunsOnTheWallClockThenTheModePicksTheNextTrack)
{
    ASSERT_TRUE(MusicAudio().PlayMusic(false, false, 0));
    ASSERT_TRUE(MusicAudio().PlayMusic(true, false, 5));
    EXPECT_EQ(MusicAudio().GetMusicState(), 4);
    EXPECT_TRUE(MusicAudio().PlayMusic(true, false, 5)); // fading already: no change
    Frames(1);                                      // the fade starts, full volume
    EXPECT_EQ(Player().volume, 0);
    Frames(1, 0.5);
    EXPECT_EQ(Player().volume, CAudioSystemImpl::VolumeToAttenuation(0.5f));
    EXPECT_EQ(Track(), "a.wav");
    // Frame rate does not matter: many short frames or one long one end it at 1 s.
    Frames(12, 0.04);
    EXPECT_EQ(Track(), "a.wav");
    EXPECT_EQ(MusicAudio().GetMusicState(), 4);
    Frames(1, 0.02);
    EXPECT_EQ(Track(), "b.wav"); // the one after the current, not index 5
    EXPECT_EQ(MusicAudio().GetMusicState(), 1);
    EXPECT_EQ(Player().volume, 0);
}

TEST_F(MusicTest, AFirstFadeFrameLaterThanTheFadeRestartsIt)
{
    ASSERT_TRUE(MusicAudio().PlayMusic(false, true, 0));
    MusicAudio().StopMusic(true);
    EXPECT_EQ(MusicAudio().GetMusicMode(), 0);
    Frames(1);      // armed: the fade starts now
    Frames(1, 3.0); // a long load: the fade starts again instead of cutting off
    EXPECT_EQ(MusicAudio().GetMusicState(), 4);
    EXPECT_EQ(Player().volume, 0);
    Frames(1, 0.0);
    Frames(1, 0.75);
    EXPECT_EQ(Player().volume, CAudioSystemImpl::VolumeToAttenuation(0.25f));
    Frames(1, 0.25);
    EXPECT_EQ(MusicAudio().GetMusicState(), 0); // mode 0: silence follows
    EXPECT_FALSE(Player().running);
    Frames(3);
    EXPECT_FALSE(Player().running);
}

TEST_F(MusicTest, NamedTrackRepeatsUntilHandedBack)
{
    ASSERT_TRUE(MusicAudio().PlayMusic(false, true, 0));
    EXPECT_FALSE(MusicAudio().PlayNamedTrack("", "menus"));
    ASSERT_TRUE(MusicAudio().PlayNamedTrack("menu", "menus"));
    EXPECT_EQ(MusicAudio().GetMusicMode(), 3);
    EXPECT_EQ(MusicAudio().GetMusicState(), 4);
    EXPECT_FLOAT_EQ(MusicAudio().GetFadeTime(), 0.25f);
    Frames(1);
    Frames(1, 0.2);
    EXPECT_EQ(Track(), "a.wav");
    Frames(1, 0.05);
    EXPECT_EQ(Track(), "menu.wav");
    EXPECT_EQ(MusicAudio().GetMusicState(), 2);

    // Asked again while it runs: nothing changes.
    const size_t calls = Player().log.size();
    EXPECT_TRUE(MusicAudio().PlayNamedTrack("menu", "menus"));
    EXPECT_EQ(MusicAudio().GetMusicState(), 2);
    EXPECT_EQ(Player().log.size(), calls);

    // At its end it starts again.
    Finish();
    Frames(1);
    EXPECT_EQ(Track(), "menu.wav");
    EXPECT_TRUE(Player().running);

    // Handed back: the list resumes with its next track after the fade.
    MusicAudio().FadeOutForNextTrack();
    EXPECT_EQ(MusicAudio().GetMusicMode(), 2);
    EXPECT_EQ(MusicAudio().GetNamedTrack(), "");
    EXPECT_EQ(MusicAudio().GetNamedTrackFolder(), "menus");
    Frames(1);
    Frames(1, 1.0);
    EXPECT_EQ(Track(), "b.wav");
    EXPECT_EQ(MusicAudio().GetMusicState(), 2);
    // Outside mode 3 it does nothing.
    MusicAudio().FadeOutForNextTrack();
    EXPECT_EQ(MusicAudio().GetMusicState(), 2);
    EXPECT_EQ(MusicAudio().GetMusicMode(), 2);
}

TEST_F(MusicTest, MissingOrUndecodableTracksStopTheMusic)
{
    // A name the index does not know.
    MusicAudio().SetMusicList({"a", "nothing"});
    ASSERT_TRUE(MusicAudio().PlayMusic(false, true, 0));
    EXPECT_FALSE(MusicAudio().PlayMusic(false, true, 1));
    EXPECT_EQ(MusicAudio().GetMusicState(), 0);
    EXPECT_EQ(MusicAudio().GetMusicMode(), 0);
    EXPECT_FALSE(MusicAudio().PlayMusic(false, true, 7)); // past the list
    // A file the player cannot decode: the list does not go on to the following tracks.
    Player().undecodable.insert(Player().openPath.substr(0, Player().openPath.rfind('/')) +
                                "/b.wav");
    MusicAudio().SetMusicList({"a", "b", "c"});
    MusicAudio().SetMusicIndex(0);
    ASSERT_TRUE(MusicAudio().PlayMusic(false, true, 0));
    Finish();
    Frames(1);
    EXPECT_EQ(MusicAudio().GetMusicState(), 0);
    EXPECT_EQ(MusicAudio().GetMusicMode(), 0);
    Frames(3);
    EXPECT_EQ(MusicAudio().GetMusicIndex(), 1u);
    EXPECT_FALSE(Player().running);
    // A named track that fails ends in silence as well.
    ASSERT_TRUE(MusicAudio().PlayNamedTrack("gone", "menus"));
    Frames(1);
    Frames(1, 0.2);
    Frames(1, 0.1);
    EXPECT_EQ(MusicAudio().GetMusicMode(), 0);
    EXPECT_EQ(MusicAudio().GetMusicState(), 0);
    EXPECT_FALSE(Player().running);
}

TEST_F(MusicTest, SetMusicListKeepsAnEqualTrackAndFadesOutForAnEmptyList)
{
    ASSERT_TRUE(MusicAudio().PlayMusic(false, true, 0));
    MusicAudio().SetMusicIndex(1);
    const size_t calls = Player().log.size();
    MusicAudio().SetMusicList({"c", "a"}); // index 1 stays "a"... but it held "b": it plays "a"
    EXPECT_EQ(Track(), "a.wav");
    EXPECT_GT(Player().log.size(), calls);
    const size_t after = Player().log.size();
    MusicAudio().SetMusicList({"b", "a", "c"}); // "a" at index 1 again: it plays on
    EXPECT_EQ(Player().log.size(), after);
    MusicAudio().SetMusicIndex(2);
    MusicAudio().SetMusicList({"b"}); // the index is past the end: back to the first
    EXPECT_EQ(MusicAudio().GetMusicIndex(), 0u);
    EXPECT_EQ(Track(), "b.wav");
    EXPECT_EQ(MusicAudio().GetCurrentMusicName(), "b");
    MusicAudio().SetMusicList({});
    EXPECT_EQ(MusicAudio().GetMusicList(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(MusicAudio().GetMusicState(), 4);
    EXPECT_EQ(MusicAudio().GetMusicMode(), 0);
    Frames(1);
    Frames(1, 1.0);
    EXPECT_EQ(MusicAudio().GetMusicState(), 0);
    EXPECT_FALSE(Player().running);
}

TEST_F(MusicTest, DuckingMovesAFixedStepPerFrame)
{
    ASSERT_TRUE(MusicAudio().PlayMusic(false, true, 0));
    ASSERT_TRUE(MusicAudio().PlaySoundFile("click", "sound", 1, 1.0f)); // target 0
    EXPECT_TRUE(MusicAudio().IsDucking());
    Frames(12);
    EXPECT_GT(MusicAudio().GetDuckLevel(), 0.0f);
    Frames(1);
    EXPECT_EQ(MusicAudio().GetDuckLevel(), 0.0f);
    EXPECT_EQ(Player().volume, platform::kMediaVolumeMin);
    MusicAudio().ReleaseAllSounds(); // the one-shot sound is gone
    Frames(24);
    EXPECT_LT(MusicAudio().GetDuckLevel(), 1.0f);
    Frames(1);
    EXPECT_EQ(MusicAudio().GetDuckLevel(), 1.0f);
    EXPECT_EQ(Player().volume, 0);
}

TEST_F(MusicTest, CameraHeightScalesTheMusicInGame)
{
    const struct
    {
        float z, factor;
    } heights[] = {{1000.0f, 0.5f}, {1500.0f, 0.5f}, {2250.0f, 0.75f}, {3000.0f, 1.0f},
                   {4000.0f, 1.0f}};
    for (const auto& h : heights)
        EXPECT_FLOAT_EQ(CAudioSystemImpl::HeightFactor(h.z, 1500.0f, 3000.0f), h.factor) << h.z;
    ASSERT_TRUE(MusicAudio().PlayMusic(false, true, 0));
    PlaceCamera(0.0f, 0.0f, 2250.0f);
    Frames(1);
    EXPECT_EQ(Player().volume, 0); // not in a game
    MusicAudio().SetInGame(true);
    Frames(1);
    EXPECT_EQ(Player().volume, CAudioSystemImpl::VolumeToAttenuation(0.75f));
    EXPECT_NEAR(MusicAudio().GetMusicVolume(), 0.75f, 0.01f);
    // At music volume 0 the graph still runs, silent.
    MusicAudio().SetMusicVolume(0.0f);
    Frames(1);
    EXPECT_EQ(Player().volume, -10000);
    EXPECT_TRUE(MusicAudio().IsMusicRunning());
}

TEST_F(MusicTest, SaveSectionRoundTripsWithBothVersionRulesAndRestartsTheMusic)
{
    LoadSaveImpl& save = XMLDOCUMENT();
    auto section = [&]() { return save.GetDocument().FindChild("audiosys"); };

    // An empty list writes no element.
    MusicAudio().ResetAll();
    save.ClearFileBuffer();
    save.StartSections(false);
    EXPECT_TRUE(MusicAudio().Save(60));
    EXPECT_EQ(section(), nullptr);

    MusicAudio().SetMusicList({"c", "a", "b"});
    save.ClearFileBuffer();
    save.StartSections(false);
    EXPECT_TRUE(MusicAudio().Save(60));
    EXPECT_EQ(save.GetStackDepth(), 0u);
    ASSERT_NE(section(), nullptr);
    std::string value;
    save.StartSections(true);
    ASSERT_TRUE(save.BeginSection("audiosys"));
    EXPECT_TRUE(save.ReadValue("musicentry2", value));
    EXPECT_EQ(value, "b");
    EXPECT_FALSE(save.ReadValue("musicentry3", value));
    save.EndSection();

    // Loaded after the world emptied the list: the same list, and the first entry plays.
    MusicAudio().StopMusic(false);
    MusicAudio().ResetAll();
    save.StartSections(true);
    EXPECT_TRUE(MusicAudio().Load(60));
    EXPECT_EQ(save.GetStackDepth(), 0u);
    EXPECT_EQ(MusicAudio().GetMusicList(), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(Track(), "c.wav");
    EXPECT_EQ(MusicAudio().GetMusicMode(), 1);
    EXPECT_EQ(MusicAudio().GetMusicState(), 1);
    // While a track plays, loading fades over to the mode's next track.
    save.StartSections(true);
    EXPECT_TRUE(MusicAudio().Load(60));
    EXPECT_EQ(MusicAudio().GetMusicState(), 4);

    // Version 48 and below: "curmusic" replaces the list; "musicentry" values are not read.
    XmlDocument& document = save.GetDocument();
    save.ClearFileBuffer();
    XmlNode* old = document.AddChild("audiosys");
    document.AddValue("curmusic", std::string("a"), old);
    document.AddValue("musicentry0", std::string("b"), old);
    MusicAudio().SetMusicList({"b", "c"});
    MusicAudio().StopMusic(false);
    save.StartSections(true);
    EXPECT_TRUE(MusicAudio().Load(48));
    EXPECT_EQ(MusicAudio().GetMusicList(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Track(), "a.wav");
    // Above 48 the entries are appended to what the list holds, skipping empty ones.
    save.ClearFileBuffer();
    XmlNode* entries = document.AddChild("audiosys");
    document.AddValue("musicentry0", std::string("b"), entries);
    document.AddValue("musicentry1", std::string(""), entries);
    document.AddValue("musicentry2", std::string("c"), entries);
    document.AddValue("musicentry4", std::string("a"), entries); // after a gap: not read
    save.StartSections(true);
    EXPECT_TRUE(MusicAudio().Load(49));
    EXPECT_EQ(MusicAudio().GetMusicList(), (std::vector<std::string>{"a", "b", "c"}));

    // A save without the element keeps the list the world load left: empty, and silence.
    MusicAudio().StopMusic(false);
    MusicAudio().ResetAll();
    save.ClearFileBuffer();
    save.StartSections(true);
    EXPECT_TRUE(MusicAudio().Load(60));
    EXPECT_EQ(save.GetStackDepth(), 0u);
    EXPECT_TRUE(MusicAudio().GetMusicList().empty());
    EXPECT_EQ(MusicAudio().GetMusicState(), 0);
    EXPECT_EQ(MusicAudio().GetMusicMode(), 0);
}

TEST_F(MusicTest, ScreensPlayTheirTrackFromTheTableAndHandTheMusicBack)
{
    const auto ini = audiotest::WorkFolder() / "init" / "audio.ini";
    std::filesystem::remove(ini);
    ResetScreenMusicTable();
    LoadScreenMusicTable(); // no file: nothing, and the next call looks again
    EXPECT_FALSE(IsScreenMusicTableLoaded());
    ASSERT_TRUE(MusicAudio().PlayMusic(false, true, 0));
    PlayScreenMusic(u"mainmenue.txt");
    EXPECT_EQ(MusicAudio().GetMusicMode(), 2);

    audiotest::WriteFile(ini, {});
    std::ofstream(ini, std::ios::binary) << "// menus\r\nmainmenue=menus\\menu\r\n"
                                            "options=credits\r\nmainmenue=menus\\credits\r\n"
                                            "[ingame]\r\nbuildmenu=menus\\credits\r\n";
    LoadScreenMusicTable();
    ASSERT_TRUE(IsScreenMusicTableLoaded());
    EXPECT_EQ(GetScreenMusic("mainmenue"), "menus\\menu"); // the first line counts
    EXPECT_EQ(GetScreenMusic("buildmenu"), "");             // other sections are not read

    // The layout's name without its extension finds the entry; the track fades in.
    PlayScreenMusic(u"mainmenue.txt");
    EXPECT_EQ(MusicAudio().GetNamedTrack(), "menu");
    EXPECT_EQ(MusicAudio().GetNamedTrackFolder(), "menus");
    Frames(1);
    Frames(1, 0.25);
    EXPECT_EQ(Track(), "menu.wav");
    // Shown again while it runs: the track goes on.
    const size_t calls = Player().log.size();
    PlayScreenMusic(u"mainmenue");
    EXPECT_EQ(Player().log.size(), calls);
    EXPECT_EQ(MusicAudio().GetMusicState(), 2);
    // Closed: the play list continues after the fade.
    FadeOutMusicForNextTrack();
    Frames(1);
    Frames(1, 1.0);
    EXPECT_EQ(Track(), "b.wav");
    // A screen without an entry changes nothing; a reference without a folder names a track
    // the index never holds, so the music stops.
    PlayScreenMusic(u"buildmenu.txt");
    EXPECT_EQ(MusicAudio().GetMusicMode(), 2);
    PlayScreenMusic(u"options.txt");
    EXPECT_EQ(MusicAudio().GetNamedTrackFolder(), "");
    Frames(1);
    Frames(1, 0.25);
    EXPECT_EQ(MusicAudio().GetMusicState(), 0);
    EXPECT_EQ(MusicAudio().GetMusicMode(), 0);
    EXPECT_FALSE(Player().running);
    ResetScreenMusicTable();
    std::filesystem::remove(ini);
}

TEST_F(AudioTest, AGeneratedTrackStreamsToItsEndAndTheNotificationBringsTheNext)
{
    platform::SetDirectSoundRuntime(nullptr);
    platform::SetMediaRuntime(nullptr);
    platform::ClearMessageQueue();
    std::filesystem::create_directories(audioFolder / "music");
    ASSERT_TRUE(mediatest::WriteTone((audioFolder / "music" / "one.wav").string(), 0.2));
    ASSERT_TRUE(mediatest::WriteTone((audioFolder / "music" / "two.wav").string(), 0.2));
    ASSERT_TRUE(Start()) << "no OpenAL output (headless runs set ALSOFT_DRIVERS=null)";
    AUDIOSYSTEM().SetMusicVolume(1.0f);
    ASSERT_TRUE(AUDIOSYSTEM().PlayMusic(false, true, 0));
    EXPECT_EQ(AUDIOSYSTEM().GetTrackDuration(), 200);
    platform::WindowMessage message;
    bool notified = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!notified && std::chrono::steady_clock::now() < deadline)
    {
        if (platform::PeekMessage(&message, true))
            notified = message.message == 0x8001;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(notified) << "the track did not end";
    EXPECT_EQ(AUDIOSYSTEM().ProcessMusicEvents(), platform::EC_COMPLETE);
    EXPECT_EQ(AUDIOSYSTEM().GetMusicState(), 0);
    Tick();
    EXPECT_EQ(AUDIOSYSTEM().GetCurrentMusicName(), "two");
    EXPECT_TRUE(AUDIOSYSTEM().IsMusicRunning());
    EXPECT_EQ(AUDIOSYSTEM().GetMusicState(), 2);
}
