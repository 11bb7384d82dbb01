// libFuzzer target: the wind parameter reader over any bytes, then a few wind steps with what
// it accepted. A refused file must leave the parameters in force; the tables never exceed the
// counts the reader allows.
#include "game/environment/CSpeedWind.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSpeedWind wind;
    const SpeedWindParams before = wind.GetParams();
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    if (!wind.Load(&stream))
    {
        if (!(wind.GetParams() == before) || wind.GetWarnings().empty())
            std::abort();
        return 0;
    }
    if (wind.GetNumMatrices() > CSpeedWind::kMaxMatrices ||
        wind.GetNumLeafAngles() > CSpeedWind::kMaxLeafAngles)
        std::abort();
    for (int step = 0; step < 8; ++step)
    {
        const float strength =
            wind.Advance(0.02f * static_cast<float>(step), 0.7f, 1.0f, 1.0f, 1.0f);
        if (!(strength >= 0.0f && strength <= 1.0f) && !std::isnan(strength))
            std::abort();
    }
    return 0;
}
