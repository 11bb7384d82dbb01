#pragma once
// The scratch store of the settings fuzz targets: the engine's libraries registered once, a
// work folder of its own, and for each input a fresh store "store" with the shipped data types
// and the given files under "init", read by the game's object definitions.
#include "engine/main/NiMainLibrary.h"
#include "engine/particle/NiParticleLibrary.h"
#include "engine/system/EngineLibraryRegistry.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/tests/FuzzWorkFolder.h"
#include "game/shell/ShellHelpers.h"
#include "platform/win32/MessageBox.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

namespace fuzztest
{
inline const std::string& ShippedDataTypes()
{
    static const std::string types =
        ReadBytes(std::filesystem::path(TAMBER_SOURCE_DIR) / "data/init/datatypes.ini");
    return types;
}

// Headless, silent message boxes, the engine's libraries, then the work folder (or the seeds).
inline void EnterSettingsWork(const char* name, void (*writeSeeds)(const std::string& folder))
{
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    RegisterNiMainLibrary();
    RegisterNiParticleLibrary();
    InitializeEngineLibraries();
    shell::RegisterVariantNames();
    ShippedDataTypes();
    EnterWorkFolder(name, writeSeeds);
}

// A fresh store of the data types and these files (paths below "init"), made the game's store.
inline void UseSettingsStore(
    std::initializer_list<std::pair<const char*, std::string>> files)
{
    namespace fs = std::filesystem;
    fs::remove_all("store");
    WriteBytes(fs::path("store") / "init" / "datatypes.ini", ShippedDataTypes());
    for (const auto& [path, bytes] : files)
        WriteBytes(fs::path("store") / "init" / path, bytes);
    DATA() = ObjectDefinitionStore("store");
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    DATA().Init();
}
} // namespace fuzztest
