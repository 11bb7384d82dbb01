// libFuzzer target: the build options' save sections ("buildoptions", "buildmodeoptions") read
// from a document ("input.xml") whose first input byte is the save game's version, into a
// table of three items over three objective settings, then written again. With
// TAMBER_FUZZ_WRITE_SEEDS=<folder> the target writes its seed files there and ends.
#include "game/hud/BuildOptions.h"

#include "game/data/XmlDocument.h"
#include "game/world/LoadSaveImpl.h"
#include "platform/win32/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Both the load and the save get this count, and the check after loading uses it as the upper
// length of each bit list.
constexpr uint16_t kSettings = 3;

// Loading reads only the sections of items already in the table, so these entries decide which
// parts of an input are reached.
BuildOptions Table()
{
    BuildOptions options;
    options.Get(u"animal", u"zebra");
    options.Get(u"decoration", u"bench");
    options.Get(u"special", u"litter");
    return options;
}

// Saves the shared document to a scratch file in the current folder and copies it behind one
// version byte, the form that LLVMFuzzerTestOneInput takes apart.
void WriteSeed(const std::string& path, uint8_t version)
{
    XmlDocument& document = XMLDOCUMENT().GetDocument();
    // Uncompressed, the seed holds plain XML text that mutations can change directly.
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

void WriteSeeds(const std::string& folder)
{
    fs::create_directories(folder);
    LoadSaveImpl& save = XMLDOCUMENT();
    BuildOptions options = Table();
    options.Get(u"animal",
                u"zebra") = {{true, false, true}, {false, true, true}, {true, true, false}};
    options.Get(u"decoration", u"bench") = {{true, true, true}, {true, false, false}, {}};
    for (size_t mode = 0; mode < options.modes.size(); ++mode)
        options.modes[mode] = {mode % 2 == 0, true, false};
    // Saving fails if "buildoptions" already exists, so the document is emptied first.
    save.ClearFileBuffer();
    save.StartSections(false);
    if (!options.Save(kSettings))
        std::abort();
    // Both seeds hold the same document; only the version byte differs, and with it the way the
    // loader reads the sections.
    WriteSeed(folder + "/current.xml", static_cast<uint8_t>(LoadSaveImpl::kVersion));
    WriteSeed(folder + "/version13.xml", 13);

    // The layout before sizes and indexes: one bool per item and per build mode.
    save.ClearFileBuffer();
    // Built by hand, because Save writes sizes and indexes. Mode 3 is the only closed one.
    XmlDocument& document = save.GetDocument();
    XmlNode* zebra =
        document.AddChild("zebra", document.AddChild("animal", document.AddChild("buildoptions")));
    document.AddValue("enabled", true, zebra);
    document.AddValue("visible", false, zebra);
    XmlNode* modes = document.AddChild("buildmodeoptions");
    for (int mode = 0; mode < kBuildModeCount; ++mode)
        document.AddValue(std::to_string(mode), mode != 3, modes);
    WriteSeed(folder + "/version6.xml", 6);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string folder = (fs::temp_directory_path() / "tamber_fuzz_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the string then names the folder really
    // created.
    if (!::mkdtemp(folder.data()))
        std::abort();
    fs::create_directories(fs::path(folder) / "Logging");
    const char* seeds = std::getenv("TAMBER_FUZZ_WRITE_SEEDS");
    // A relative seed folder must be resolved before the current folder changes below.
    const std::string seedFolder = seeds ? fs::absolute(seeds).string() : std::string();
    fs::current_path(folder);
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    if (!seedFolder.empty())
    {
        WriteSeeds(seedFolder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Without a first byte there is no version to load with.
    if (size < 1)
        return 0;
    if (std::FILE* file = std::fopen("input.xml", "wb"))
    {
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    }
    LoadSaveImpl& save = XMLDOCUMENT();
    save.ClearFileBuffer();
    if (save.GetDocument().LoadXMLFile(u"input.xml"))
    {
        BuildOptions options = Table();
        save.StartSections(true);
        // The result is ignored, since damaged input may fail to load. What must hold either way
        // is the section depth and the list lengths checked below.
        options.Load(data[0], kSettings);
        if (save.GetStackDepth() != 0)
            std::abort(); // every section read is left again
        // A document can claim any size, for example 4000000000; no list may end up longer than
        // the three settings.
        for (const auto& [folder, items] : options.items)
            for (const auto& [name, bits] : items)
                if (bits.enabled.size() > kSettings || bits.visible.size() > kSettings ||
                    bits.researchable.size() > kSettings)
                    std::abort();
        // What was loaded saves again.
        save.ClearFileBuffer();
        save.StartSections(false);
        options.Save(kSettings);
        if (save.GetStackDepth() != 0)
            std::abort();
    }
    // The document and the recorded message boxes outlive this call, so both are emptied to keep
    // one input from affecting the next.
    save.ClearFileBuffer();
    platform::ClearShownMessageBoxes();
    return 0;
}
