#pragma once
// The editor's tests over the shipped sample zoo: a fresh copy of data/ below the work folder,
// with the definitions and the graphic data read from it.
#include "engine/main/NiMainLibrary.h"
#include "engine/system/EngineLibraryRegistry.h"
#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/gui/tests/GuiTestSupport.h"
#include "game/shell/ShellHelpers.h"

#include <filesystem>
#include <string>

namespace editortest
{
// The engine's libraries and the name tables the zoo's items use, once a process.
inline void PrepareSampleZoo()
{
    static const bool prepared = []
    {
        RegisterNiMainLibrary();
        InitializeEngineLibraries();
        shell::RegisterVariantNames();
        AnimCodes::_Initialize();
        NeedCodes::SetUpTables();
        return true;
    }();
    (void)prepared;
}

// Copies data/ into a fresh folder named after `name`; returns the copy's data folder.
inline std::string CopySampleData(const std::string& name)
{
    const std::string data = guitest::WorkFolder() + "/" + guitest::FreshFolder(name) + "/data";
    std::filesystem::copy(std::string(TAMBER_SOURCE_DIR) + "/data", data,
                          std::filesystem::copy_options::recursive);
    return data;
}

// Reads the definitions and the graphic data from a data folder; false when the definitions
// do not load.
inline bool UseDataFolder(const std::string& data)
{
    DATA() = ObjectDefinitionStore(data);
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    if (!DATA().Init())
        return false;
    GRAPHICDATA().AddRootFolder(data + "/cast");
    GRAPHICDATA().Initialize();
    return true;
}
} // namespace editortest
