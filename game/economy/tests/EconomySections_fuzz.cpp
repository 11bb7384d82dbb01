// libFuzzer target: the save sections of the economy ("ecosim"), the statistics ("monthdata")
// and the message system ("messagesystem") read from a document ("input.xml"), with the first
// input byte choosing the save game's version. With TAMBER_FUZZ_WRITE_SEEDS=<folder> the target
// writes its seed files there and ends.
#include "game/economy/EcoSimImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/economy/tests/SectionFuzzWorld.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/LoadSaveImpl.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{
// The singletons live as long as the process, so they are reset after each input; otherwise a
// finding could depend on earlier inputs and would not repeat from its own.
void FreshState()
{
    ECOSIM().Reset();
    STATISTIC().Reset();
    MESSAGESYSTEM().ClearMessages();
    MESSAGESYSTEM().ClearObjectMessages();
    XMLDOCUMENT().ClearFileBuffer();
    platform::ClearShownMessageBoxes(); // headless boxes are kept in memory
}

// Writes three seeds: a filled document marked with the current version, the same one marked as
// version 38, and a document saved from the start state.
void WriteSeeds(const std::string& folder)
{
    fs::create_directories(folder);
    EcoSimImpl& economy = ECOSIM();
    StatisticImpl& statistics = STATISTIC();
    MessageSystemImpl& messages = MESSAGESYSTEM();
    messages.SetAnnounce(false);
    economy.BookMarketing(500);
    economy.ConsumeFish(12.0f);
    // The first pass only counts; the next two close the month before counting again. This leaves
    // two closed months and one counted but still open.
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
    sectionfuzz::WriteSeed(folder + "/all.xml", static_cast<uint8_t>(LoadSaveImpl::kVersion));
    // The content is unchanged, only the version byte differs, which leads the loaders down their
    // older paths.
    sectionfuzz::WriteSeed(folder + "/old.xml", 38);

    // Also empties the document, which is needed because Save refuses a section that already
    // exists.
    FreshState();
    save.StartSections(false);
    if (!economy.Save() || !statistics.Save() || !messages.Save())
        std::abort();
    sectionfuzz::WriteSeed(folder + "/empty.xml", static_cast<uint8_t>(LoadSaveImpl::kVersion));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string seedFolder = sectionfuzz::EnterWorld();
    FreshState();
    // A folder name means a run for seeds only, and the process ends before any fuzzing starts.
    if (!seedFolder.empty())
    {
        WriteSeeds(seedFolder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int32_t version = 0;
    LoadSaveImpl& save = XMLDOCUMENT();
    if (sectionfuzz::LoadInput(data, size, version))
    {
        // Restarted before each Load, so that a reader stopped by damaged data cannot leave the
        // next one at the wrong place.
        save.StartSections(true);
        ECOSIM().Load(version);
        save.StartSections(true);
        STATISTIC().Load(version);
        save.StartSections(true);
        MESSAGESYSTEM().Load(version);
        // What was loaded saves again.
        save.ClearFileBuffer();
        // The input's sections have been cleared by now, or the saves would be refused as
        // duplicates.
        save.StartSections(false);
        ECOSIM().Save();
        STATISTIC().Save();
        MESSAGESYSTEM().Save();
    }
    // Runs for rejected inputs as well.
    FreshState();
    return 0;
}
