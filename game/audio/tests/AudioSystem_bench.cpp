// UpdateAllSounds with eight busy voices and 1,000 looping requests waiting out of hearing range
// among 3,000 game objects, on the recording sound device.
#include "game/audio/tests/AudioTestSupport.h"

#include "game/graphics/CameraSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "platform/win32/MessageBox.h"

#include <benchmark/benchmark.h>

namespace
{
std::shared_ptr<GameObject> Object(uint32_t id, float x)
{
    auto object = std::make_shared<GameObject>();
    object->SetId(id);
    object->AddVec3Variable("translation", std::vector<float>{x, 0.0f, 0.0f});
    GAMEOBJECTMANAGER().AddObject(object);
    return object;
}

void UpdateAllSounds(benchmark::State& state)
{
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    const std::filesystem::path folder = audiotest::ScratchFolder("tamber_audio_bench");
    // 44100 bytes of 16-bit mono at 22050 Hz are one second of sound.
    audiotest::WriteFile(folder / "sound" / "moo.wav", audiotest::Wave(1, 44100));
    {
        // Lives in its own block so that the audio system is shut down before the folder under it
        // is removed.
        audiotest::RecordingAudio audio(folder);
        audio.runtime.LogCalls(false);
        CAudioSystemImpl& system = AUDIOSYSTEM();
        if (!system.Initialize())
            state.SkipWithError("no audio system");
        // The id lies above the 3000 used in the loop, so the camera shares no id with them.
        auto camera = Object(100000, 0.0f);
        camera->AddBoolVariable("camera", true);
        CAMERASYSTEM().AddCamera(camera);
        CAMERASYSTEM().SetMaster(100000);
        system.UpdateMusicAndCam(EventData{});
        for (uint32_t id = 1; id <= 3000; ++id)
        {
            // Eight objects near the listener, the rest far beyond hearing range.
            auto object = Object(id, id <= 8 ? 10.0f * id : 10000.0f + id);
            // Ids 1 to 8 stand at x = 10 to 80 and ids 9 to 1008 at 10009 to 11008, which makes
            // the 1000 waiting requests. The other 1992 objects have no sound and just fill the
            // object manager.
            if (id > 1008)
                continue;
            const int32_t sound = system.CreateSound("moo", "sound", 49);
            system.PlayObjectSound(object, sound, true);
        }
        // A different count would time another load. An error set before the loop makes the loop
        // run no iterations.
        if (system.GetPendingRequests().size() != 1000)
            state.SkipWithError("pending requests not set up");
        for (auto _ : state)
            benchmark::DoNotOptimize(system.UpdateAllSounds(EventData{}));
        // Read after the timed loop, so the report shows whether the requests were still waiting
        // at the end.
        state.counters["pending"] = static_cast<double>(system.GetPendingRequests().size());
        // The library may call this function several times to settle the iteration count, and
        // these global managers outlive the block, so they are cleared for the next set-up.
        GAMEOBJECTMANAGER().Reset();
        CAMERASYSTEM().SetMaster(0);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(UpdateAllSounds)->Unit(benchmark::kMicrosecond);
} // namespace
