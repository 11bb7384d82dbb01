#pragma once
// The world the ground and water benchmarks run on: 129 x 129 cells (8 x 8 tiles of 17 x 17
// vertices, 100 units a cell) over the world test fixtures' object definitions, headless, in a
// scratch working folder of its own. Made once per process, whichever benchmark comes first.
#include "engine/main/NiMainLibrary.h"
#include "engine/particle/NiParticleLibrary.h"
#include "engine/system/EngineLibraryRegistry.h"
#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/tests/GroundCastFolder.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/World.h"
#include "platform/win32/MessageBox.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace benchworld
{
inline void SetUp()
{
    static const bool ready = []
    {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "tamber_env_bench_XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        fs::create_directories(fs::path(pattern) / "Logging");
        fs::current_path(pattern);
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        RegisterNiMainLibrary();
        RegisterNiParticleLibrary();
        InitializeEngineLibraries();
        shell::RegisterVariantNames();
        AnimCodes::_Initialize();
        NeedCodes::SetUpTables();
        DATA() =
            ObjectDefinitionStore(std::string(TAMBER_SOURCE_DIR) + "/game/world/tests/fixtures");
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        DATA().Init();
        gametest::UseGroundCastFolder(pattern);
        if (!WORLD().Initialize(8, 17, 100.0f) || WORLD().GetNumCellsPerSide() != 129)
            std::abort();
        return true;
    }();
    (void)ready;
}
} // namespace benchworld
