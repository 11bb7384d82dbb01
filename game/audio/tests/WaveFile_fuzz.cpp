// libFuzzer target: a wave file ("input.wav" in a scratch folder) loaded as a 2D and as a 3D
// sound on the recording sound device, then played, paused, resumed and stopped.
#include "game/audio/CSound.h"
#include "platform/dsound/DSound.h"
#include "platform/dsound/RecordingSoundDevice.h"
#include "platform/win32/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
struct Setup
{
    platform::RecordingSoundRuntime runtime;
    platform::IDirectSound8* device = nullptr;
    std::string path;

    Setup()
    {
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        std::string folder =
            (std::filesystem::temp_directory_path() / "tamber_wave_XXXXXX").string();
        if (!::mkdtemp(folder.data()))
            std::abort();
        std::filesystem::current_path(folder); // no "Logging/": log entries are dropped
        path = folder + "/input.wav";
        runtime.LogCalls(false);
        platform::SetDirectSoundRuntime(&runtime);
        if (platform::DirectSoundCreate8(nullptr, &device, nullptr) != platform::DS_OK ||
            device->SetCooperativeLevel(reinterpret_cast<void*>(1), platform::DSSCL_PRIORITY) !=
                platform::DS_OK)
            std::abort();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    platform::ClearShownMessageBoxes();
    FILE* file = std::fopen(setup.path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    for (int32_t flags : {16, 51})
    {
        CSound sound(setup.device);
        if (!sound.Load(setup.path, flags))
            continue;
        sound.Play(true, false);
        setup.runtime.Advance(7);
        sound.Pause(true);
        sound.Pause(false);
        sound.SetFrequency(sound.GetFrequency() / 2);
        sound.Stop();
        (void)sound.GetMemoryUsage();
    }
    return 0;
}
