// libFuzzer target: the video file reader (libavformat and libavcodec behind VideoGraph) over
// any bytes, opened and played to its end, sound track included, on a manual clock.
#include "platform/dshow/DShow.h"
#include "platform/win32/Clock.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
class CountingOutput final : public platform::VideoOutput
{
public:
    void SetArea(int32_t, int32_t, int32_t, int32_t) override {}
    bool PresentFrame(const uint8_t* rgba, int32_t width, int32_t height) override
    {
        // Touch the corners: the frame must be as large as it says.
        m_sum += rgba[0] + rgba[static_cast<size_t>(width) * static_cast<size_t>(height) * 4 - 1];
        return true;
    }
    bool ShowPicture(const std::string&, int32_t, int32_t) override { return false; }
    // The sound track is decoded too (on OpenAL's null output: ALSOFT_DRIVERS=null).
    bool WantsSound() const override { return true; }
    void Clear() override {}
    uint32_t m_sum = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string kPath = "/tmp/tamber_videofuzz_" + std::to_string(::getpid());
    if (FILE* file = std::fopen(kPath.c_str(), "wb"))
    {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    platform::ManualClock clock(1000);
    platform::SetClockSource(&clock);
    {
        CountingOutput output;
        platform::VideoGraph graph(output);
        if (graph.Open(kPath))
        {
            graph.Run();
            for (int i = 0; i < 300 && graph.IsRunning(); ++i)
                clock.AdvanceCounts(std::max<uint32_t>(1, graph.Pump()));
        }
    }
    platform::SetClockSource(nullptr);
    std::remove(kPath.c_str());
    return 0;
}
