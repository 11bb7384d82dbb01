// libFuzzer target: the weather's settings item "weather" and its precipitation item "rain" of
// the object file "particle", of any text (the input holds the two files separated by "#@@#"),
// read with the game's typed keys. A read without the item's list refuses; the flash
// probability never leaves 0 to 100; a slot is filled only where a particle model could be
// made (none here: the store holds no models).
// With TAMBER_FUZZ_WRITE_SEEDS=<folder> the target writes its seed files there and ends.
#include "game/environment/CWeatherSystemImpl.h"

#include "game/environment/tests/SettingsFuzzStore.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{
using fuzztest::WriteBytes;
using fuzztest::ReadBytes;

constexpr char kSeparator[] = "#@@#";

void WriteSeeds(const std::string& folder)
{
    const fs::path out(folder);
    const fs::path init = fs::path(TAMBER_SOURCE_DIR) / "data/init";
    WriteBytes(out / "shipped", ReadBytes(init / "weather.ini") + kSeparator +
                                    ReadBytes(init / "particle/rain.ini"));
    WriteBytes(out / "nil", std::string("weather=nil,rain,,snow,hail\r\nflashprobability=250\r\n") +
                                kSeparator + "numpps=-1\r\nlifespan=nan\r\n");
    WriteBytes(out / "nolist", std::string("flashprobability=7\r\n") + kSeparator);
}

bool Initialize()
{
    fuzztest::EnterSettingsWork("tamber_weathersettings_fuzz", WriteSeeds);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = Initialize();
    (void)ready;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t at = input.find(kSeparator);
    fuzztest::UseSettingsStore(
        {{"weather.ini", input.substr(0, at)},
         {"particle/rain.ini", at == std::string::npos ? std::string() : input.substr(at + 4)}});

    CWeatherSystemImpl weather;
    const bool read = weather.ReadIniData();
    if (weather.GetFlashProbability() > 100)
        std::abort();
    // Keys are matched without regard to case.
    std::string settings = input.substr(0, at);
    for (char& c : settings)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (settings.find("weather") == std::string::npos && read)
        std::abort();
    for (int32_t slot = 0; slot < CWeatherSystemImpl::kSlotCount; ++slot)
        if (weather.GetParticleSystem(slot))
            std::abort();
    return 0;
}
