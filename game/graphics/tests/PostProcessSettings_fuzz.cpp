// libFuzzer target: the bloom pass's "postprocess" settings item of any text, read into the
// settings block with the defaults of missing keys written back into the item. A read that
// succeeds leaves every key in the item.
// With TAMBER_FUZZ_WRITE_SEEDS=<folder> the target writes its seed files there and ends.
#include "game/graphics/PostProcess.h"

#include "engine/main/NiMainLibrary.h"
#include "engine/system/EngineLibraryRegistry.h"
#include "game/data/ConfigObject.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/tests/FuzzWorkFolder.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GameObject.h"
#include "platform/win32/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
using fuzztest::WriteBytes;

constexpr char kDataTypes[] = "contrast=float\r\nbrightness=float\r\nluminance=float\r\n"
                              "threshold=float\r\ncoloroffset=float\r\n";

void WriteSeeds(const std::string& folder)
{
    const fs::path out(folder);
    WriteBytes(out / "full", "contrast=1.02\r\nbrightness=0.38\r\nluminance=11.41\r\n"
                             "threshold=0.3\r\ncoloroffset=0.41\r\n");
    WriteBytes(out / "contrast-only", "contrast=2.5\r\n");
    WriteBytes(out / "odd", "luminance=abc\nthreshold=-1e40\r\ncoloroffset\r\n=\r\n");
}

bool Initialize()
{
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    RegisterNiMainLibrary();
    InitializeEngineLibraries();
    shell::RegisterVariantNames();
    fuzztest::EnterWorkFolder("tamber_postprocess_fuzz", WriteSeeds);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = Initialize();
    (void)ready;
    fs::remove_all("store");
    WriteBytes(fs::path("store") / "init" / "datatypes.ini", kDataTypes);
    WriteBytes(fs::path("store") / "init" / "postprocess.ini",
               std::string(reinterpret_cast<const char*>(data), size));
    DATA() = ObjectDefinitionStore("store");
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    DATA().Init();

    PostProcess pass;
    if (pass.ReadSettings())
    {
        ConfigObject config("postprocess", ".");
        GameObject* item = config.GetObject();
        if (!item)
            std::abort();
        for (const char* key : {"contrast", "brightness", "luminance", "threshold", "coloroffset"})
            if (!item->HasVariableByName(key))
                std::abort();
    }
    return 0;
}
