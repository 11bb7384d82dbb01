// libFuzzer target: the focus system's settings item of any text, then the border walk of the
// influence display with those settings on a map of 64 x 64 cells. The input is four floats
// (time, centre x, centre y, half side), then the text of the "focus" item. The walk must end
// with at most 17 points, all on the map.
// With TAMBER_FUZZ_WRITE_SEEDS=<folder> the target writes its seed files there and ends.
#include "game/focus/CFocusSystemImpl.h"

#include "engine/main/NiMainLibrary.h"
#include "engine/system/EngineLibraryRegistry.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/tests/FuzzWorkFolder.h"
#include "game/graphics/tests/GroundCastFolder.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/World.h"
#include "platform/win32/MessageBox.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using fuzztest::WriteBytes;

constexpr const char* kSurfaces[] = {"rocksoutheast", "rockeast", "rocknortheast", "rocknorth",
                                     "snow",          "grass",    "sand",          "earth",
                                     "path",          "mud",      "gravel",        "swamp"};
constexpr char kDataTypes[] = "objectsperlength = float\nspeedfactor = float\nheightoffset = "
                              "float\n";

std::string Input(float time, float x, float y, float half, const std::string& text)
{
    std::string bytes;
    for (float value : {time, x, y, half})
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    return bytes + text;
}

void WriteSeeds(const std::string& folder)
{
    const fs::path out(folder);
    WriteBytes(out / "full", Input(0.5f, 3200.0f, 3200.0f, 1250.0f,
                                   "objectsperlength=0.001\nspeedfactor=1000\nheightoffset=100\n"));
    WriteBytes(out / "edge", Input(2.0f, 50.0f, 6300.0f, 900.0f,
                                   "objectsperlength=0.01\nspeedfactor=7\nheightoffset=-3\n"));
    WriteBytes(out / "missing", Input(0.0f, 100.0f, 100.0f, 0.0f, "objectsperlength=0.5\n"));
}

bool Initialize()
{
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    RegisterNiMainLibrary();
    InitializeEngineLibraries();
    shell::RegisterVariantNames();
    fuzztest::EnterWorkFolder("tamber_focus_fuzz", WriteSeeds);
    // The map comes from the focus tests' fixture store; the settings from the input.
    DATA() =
        ObjectDefinitionStore(std::string(TAMBER_SOURCE_DIR) + "/game/focus/tests/fixtures/full");
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    DATA().Init();
    gametest::UseGroundCastFolder(fs::current_path(), kSurfaces);
    if (!WORLD().Initialize(1, 65, 100.0f))
        std::abort();
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = Initialize();
    (void)ready;
    if (size < 16)
        return 0;
    float values[4];
    std::memcpy(values, data, sizeof values);
    const std::string text(reinterpret_cast<const char*>(data + 16), size - 16);
    fs::remove_all("store");
    WriteBytes(fs::path("store") / "init" / "datatypes.ini", kDataTypes);
    WriteBytes(fs::path("store") / "init" / "focus.ini", text);
    DATA() = ObjectDefinitionStore("store");
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    DATA().Init();

    CFocusSystemImpl focus;
    focus.ReadIniData();
    std::vector<NiPoint3> points;
    focus.BorderPoints(values[0], NiPoint3(values[1], values[2], 0.0f),
                       NiPoint3(values[3], values[3], 0.0f), points);
    if (points.size() > 17)
        std::abort();
    const float edge = WORLD().GetWorldSize() - 1.0f;
    for (const NiPoint3& p : points)
        if (!(p.x >= 0.0f && p.x <= edge && p.y >= 0.0f && p.y <= edge))
            std::abort();
    return 0;
}
