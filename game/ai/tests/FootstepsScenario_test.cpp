// Scenario "footsteps": the audio system runs on OpenAL Soft's null output, as headless runs of
// the game do. A walker ordered off sets its walking animation, whose sound (a wave file made by
// the test) plays at the walker on one of the voices; the null output plays it through in real
// time, its play cursor moving on, until it has run to its end. A replay
// of the recorded events repeats every day's save game.
#include "game/ai/tests/ScenarioHarness.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimTables.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/audio/CSound.h"
#include "game/audio/tests/AudioTestSupport.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;
using Clock = std::chrono::steady_clock;

constexpr int32_t kWalk = 114;
constexpr int64_t kFootstepsScenarioGo = 5;
// Half a second of mono 16-bit samples at 22050 per second.
constexpr uint32_t kRate = 22050, kBytes = kRate; // 22050 bytes = 11025 samples
constexpr double kSeconds = 0.5;

class FootstepsScenario : public aitest::ScenarioTest
{
protected:
    void SetUp() override
    {
        ScenarioTest::SetUp();
        // OpenAL Soft reads its driver list when it opens its first device.
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        m_Folder = std::filesystem::current_path() / "footsteps_audio";
        audiotest::WriteFile(m_Folder / "sound" / "step.wav", audiotest::Wave(1, kBytes, kRate));
        platform::SetDirectSoundRuntime(nullptr); // the OpenAL device
        platform::SetMediaRuntime(&m_Media);
        shell::PublishedWindowHandle() = reinterpret_cast<platform::HWND>(0x1234);
        CAudioSystemImpl::AudioFolders() = {m_Folder.string()};
        AUDIOSYSTEM().SetSoundVolume(1.0f);
    }
    void TearDown() override
    {
        AUDIOSYSTEM().Shutdown();
        AUDIOSYSTEM().SetSoundVolume(0.0f);
        CAudioSystemImpl::AudioFolders().clear();
        shell::PublishedWindowHandle() = nullptr;
        platform::SetMediaRuntime(nullptr);
        std::filesystem::remove_all(m_Folder);
        ScenarioTest::TearDown();
    }

    struct Run
    {
        std::vector<uint64_t> digests;
        int32_t sound = 0;
        bool played = false, ended = false;
        uint32_t cursorMoves = 0;
        double secondsPlayed = 0.0;
        bool onWalkersVoice = false; // a voice held it for the walker while it played
    };

    Run Day(const std::string& level, const std::string& record, const std::string& replay)
    {
        Run run;
        AUDIOSYSTEM().Shutdown();
        EXPECT_TRUE(Start(level, 20, record, replay));
        const ObjectPtr walker = Object("noisywalker");
        EXPECT_TRUE(walker);
        if (!walker)
            return run;
        // The harness starts the event system afresh with the level: the audio system comes up
        // after it (registering its tasks there) and loads the walker's sounds as a load does.
        CAudioSystemImpl& audio = AUDIOSYSTEM();
        EXPECT_TRUE(audio.Initialize()) << "no OpenAL output";
        EXPECT_TRUE(audio.SetDistanceFactor(0.01f, false));
        EXPECT_TRUE(audio.LoadObjectSounds(walker));
        run.sound = audio.GetObjectSound(walker->GetId(), AnimTables::GetSoundVariable(kWalk));
        EXPECT_NE(run.sound, 0);

        Clock::time_point started;
        uint32_t cursor = 0;
        const auto watch = [&]
        {
            const bool playing = audio.IsSoundPlaying(run.sound);
            if (playing && !run.played)
            {
                run.played = true;
                started = Clock::now();
            }
            if (playing)
                for (const CAudioSystemImpl::Voice& v : audio.GetVoices())
                    run.onWalkersVoice = run.onWalkersVoice ||
                                         (v.sound == run.sound && v.objectId == walker->GetId());
            if (playing)
                if (const CSound* s = audio.GetSound(run.sound))
                {
                    const uint32_t now = s->GetCurrentPosition();
                    run.cursorMoves += now > cursor ? 1 : 0;
                    cursor = now;
                }
            if (run.played && !playing && !run.ended)
            {
                run.ended = true;
                run.secondsPlayed = std::chrono::duration<double>(Clock::now() - started).count();
            }
        };
        run.digests = RunDays(1,
                              [&](int64_t tick)
                              {
                                  if (tick == kFootstepsScenarioGo)
                                  {
                                      EXPECT_TRUE(AISYSTEM().MoveActorToPoint(
                                          walker, NiPoint3(2600.0f, 1400.0f, 0.0f)));
                                  }
                                  watch();
                              });
        // The day may end before the sound: the output goes on in real time.
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
        while (run.played && !run.ended && Clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            watch();
        }
        return run;
    }

private:
    std::filesystem::path m_Folder;
    platform::ScriptedMediaRuntime m_Media;
};

TEST_F(FootstepsScenario, TheWalkSoundPlaysThroughTheNullOutputToItsEnd)
{
    const std::string level = BuildLevel("footsteps");
    ASSERT_FALSE(level.empty());
    const Run run = Day(level, "footsteps.rec", "");

    // The walk's sound started on a voice at the walker, its cursor moved on while it played,
    // and it ended by itself no sooner than its length allows.
    EXPECT_TRUE(run.played);
    EXPECT_TRUE(run.onWalkersVoice);
    EXPECT_GT(run.cursorMoves, 0u);
    EXPECT_TRUE(run.ended);
    EXPECT_GE(run.secondsPlayed, 0.8 * kSeconds);

    const Run replayed = Day(level, "", "footsteps.rec");
    EXPECT_TRUE(replayed.played && replayed.ended);
    EXPECT_EQ(replayed.digests, run.digests);
    EXPECT_FALSE(run.digests.empty());
}
} // namespace
