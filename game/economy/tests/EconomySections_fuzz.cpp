// libFuzzer target: the save sections of the economy ("ecosim"), the statistics ("monthdata")
// and the message system ("messagesystem") read from a document ("input.xml"), with the first
// input byte choosing the save game's version. With TAMBER_FUZZ_WRITE_SEEDS=<folder> the target
// writes its seed files there and ends.
#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/data/XmlDocument.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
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

namespace fs = std::filesystem;

namespace
{
void FreshState()
{
    ECOSIM().Reset();
    STATISTIC().Reset();
    MESSAGESYSTEM().ClearMessages();
    MESSAGESYSTEM().ClearObjectMessages();
    XMLDOCUMENT().ClearFileBuffer();
    platform::ClearShownMessageBoxes(); // headless boxes are kept in memory
}

// A seed: the version byte, then the document's text.
void WriteSeed(const std::string& path, uint8_t version)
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

void WriteSeeds(const std::string& folder)
{
    fs::create_directories(folder);
    EcoSimImpl& economy = ECOSIM();
    StatisticImpl& statistics = STATISTIC();
    MessageSystemImpl& messages = MESSAGESYSTEM();
    messages.SetAnnounce(false);
    economy.BookMarketing(500);
    economy.ConsumeFish(12.0f);
    for (int32_t month = 0; month < 3; ++month)
    {
        if (month > 0)
            statistics.CloseMonth(false);
        statistics.Recount();
    }
    auto lion = std::make_shared<GameObject>("lion", "animals", false);
    statistics.AddBirth(lion);
    messages.AddMessage(u"breakout", 7, false, u"Leo");
    messages.AddMessage(u"injured", 8, true, u"Zora");

    LoadSaveImpl& save = XMLDOCUMENT();
    save.ClearFileBuffer();
    save.StartSections(false);
    if (!economy.Save() || !statistics.Save() || !messages.Save())
        std::abort();
    WriteSeed(folder + "/all.xml", static_cast<uint8_t>(LoadSaveImpl::kVersion));
    WriteSeed(folder + "/old.xml", 38);

    FreshState();
    save.StartSections(false);
    if (!economy.Save() || !statistics.Save() || !messages.Save())
        std::abort();
    WriteSeed(folder + "/empty.xml", static_cast<uint8_t>(LoadSaveImpl::kVersion));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string folder = (fs::temp_directory_path() / "tamber_fuzz_XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    fs::create_directories(fs::path(folder) / "Logging");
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
    if (!WORLD().Initialize(1, 9, 200.0f))
        std::abort();
    FreshState();
    if (seeds)
    {
        WriteSeeds(seedFolder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (std::FILE* file = std::fopen("input.xml", "wb"))
    {
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    }
    const int32_t version = data[0];
    LoadSaveImpl& save = XMLDOCUMENT();
    save.ClearFileBuffer();
    if (save.GetDocument().LoadXMLFile(u"input.xml"))
    {
        save.StartSections(true);
        ECOSIM().Load(version);
        save.StartSections(true);
        STATISTIC().Load(version);
        save.StartSections(true);
        MESSAGESYSTEM().Load(version);
        // What was loaded saves again.
        save.ClearFileBuffer();
        save.StartSections(false);
        ECOSIM().Save();
        STATISTIC().Save();
        MESSAGESYSTEM().Save();
    }
    FreshState();
    return 0;
}
