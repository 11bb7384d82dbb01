// libFuzzer target: the water's settings item "environmentwaterviewerss" of any text, read with
// the game's typed keys. The read keeps every key in the item (missing ones written back with
// their defaults), and what it took never breaks the bump frame's choice.
// With TAMBER_FUZZ_WRITE_SEEDS=<folder> the target writes its seed files there and ends.
#include "game/environment/EnvironmentWaterViewerSSImpl.h"

#include "game/data/ConfigObject.h"
#include "game/environment/tests/SettingsFuzzStore.h"
#include "game/world/GameObject.h"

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

void WriteSeeds(const std::string& folder)
{
    const fs::path out(folder);
    WriteBytes(out / "shipped",
               ReadBytes(fs::path(TAMBER_SOURCE_DIR) / "data/init/environmentwaterviewerss.ini"));
    WriteBytes(out / "few", "numnormalmaps=0\r\nnumbumploopspersec=-3\r\nenablebillows=1\r\n");
    WriteBytes(out / "odd", "numnormalmaps=99999999999\nwaveamplitude=nan\r\ninitialcolor=1,2\r\n"
                            "waterfallvolumepath=\r\n=\r\nlifespan\r\n");
}

bool Initialize()
{
    fuzztest::EnterSettingsWork("tamber_watersettings_fuzz", WriteSeeds);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = Initialize();
    (void)ready;
    fuzztest::UseSettingsStore(
        {{"environmentwaterviewerss.ini", std::string(reinterpret_cast<const char*>(data), size)}});

    EnvironmentWaterViewerSSImpl viewer;
    viewer.LoadSettings();
    ConfigObject config("environmentwaterviewerss", ".");
    GameObject* item = config.GetObject();
    if (!item)
        std::abort();
    for (const char* key : {"surfaceiterationsperunit", "numnormalmaps", "numbumploopspersec",
                            "enablebillows", "waterfallremoveartistemitters", "lifespanvar"})
        if (!item->HasVariableByName(key))
            std::abort();
    // No normal maps are loaded here: the bump frame stays off whatever the settings say.
    for (const float t : {0.0f, 1.5f, 1e30f})
        if (viewer.GetNormalMapIndex(t) != -1)
            std::abort();
    return 0;
}
