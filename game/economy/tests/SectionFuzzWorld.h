#pragma once
// What the economy's save-section fuzz targets share: a scratch work folder with an initialised
// world, seeds written as a version byte and a document, and the input read back as the save
// document.
#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/data/XmlDocument.h"
#include "game/graphics/tests/GroundCastFolder.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/World.h"
#include "platform/win32/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace sectionfuzz
{
// Enters a scratch work folder (logs, the distance settings, ground casts) with the fixtures'
// object files and a small world. Answers the folder TAMBER_FUZZ_WRITE_SEEDS names, or empty.
inline std::string EnterWorld()
{
    namespace fs = std::filesystem;
    std::string folder = (fs::temp_directory_path() / "tamber_fuzz_XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    fs::create_directories(fs::path(folder) / "Logging");
    fs::create_directories(fs::path(folder) / "init");
    fs::copy_file(fs::path(TAMBER_TEST_DIR) / "fixtures" / "init" / "distance.ini",
                  fs::path(folder) / "init" / "distance.ini");
    const char* seeds = std::getenv("TAMBER_FUZZ_WRITE_SEEDS");
    const std::string seedFolder = seeds ? fs::absolute(seeds).string() : std::string();
    fs::current_path(folder);
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    shell::RegisterVariantNames();
    AnimCodes::_Initialize();
    NeedCodes::SetUpTables();
    DATA() = ObjectDefinitionStore(std::string(TAMBER_TEST_DIR) + "/fixtures");
    DATA().AddObjectDirectory("init");
    DATA().AddDataTypeDirectory("init");
    DATA().Init();
    gametest::UseGroundCastFolder(fs::current_path());
    if (!WORLD().Initialize(1, 9, 200.0f))
        std::abort();
    return seedFolder;
}

// A seed: the version byte, then the save document's text.
inline void WriteSeed(const std::string& path, uint8_t version)
{
    XmlDocument& document = XMLDOCUMENT().GetDocument();
    document.SetCompression(false);
    if (!document.SaveXMLFile(u"seed.xml"))
        std::abort();
    std::FILE* in = std::fopen("seed.xml", "rb");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!in || !out)
        std::abort();
    std::fputc(version, out);
    for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in))
        std::fputc(c, out);
    std::fclose(in);
    std::fclose(out);
}

// The input as the save document ("input.xml"): its first byte is the save game's version.
// False when there is no document to read sections from.
inline bool LoadInput(const uint8_t* data, size_t size, int32_t& version)
{
    if (size < 1)
        return false;
    if (std::FILE* file = std::fopen("input.xml", "wb"))
    {
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    }
    version = data[0];
    LoadSaveImpl& save = XMLDOCUMENT();
    save.ClearFileBuffer();
    return save.GetDocument().LoadXMLFile(u"input.xml");
}
} // namespace sectionfuzz
