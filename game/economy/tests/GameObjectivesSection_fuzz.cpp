// libFuzzer target: the objectives' save section ("objectives") read from a document
// ("input.xml"), with the first input byte choosing the save game's version; what loads is
// evaluated once and saved again. With TAMBER_FUZZ_WRITE_SEEDS=<folder> the target writes its
// seed files there and ends.
#include "game/economy/EcoSimImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/economy/tests/SectionFuzzWorld.h"
#include "game/world/LoadSaveImpl.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{
void FreshState()
{
    GAMEOBJECTIVES().Reset(false);
    ECOSIM().Reset();
    STATISTIC().Reset();
    XMLDOCUMENT().ClearFileBuffer();
    platform::ClearShownMessageBoxes(); // headless boxes are kept in memory
}

void SaveObjectives()
{
    LoadSaveImpl& save = XMLDOCUMENT();
    save.ClearFileBuffer();
    save.StartSections(false);
    if (!GAMEOBJECTIVES().Save(0))
        std::abort();
}

void WriteSeeds(const std::string& folder)
{
    fs::create_directories(folder);
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    objectives.Reset(true);
    SaveObjectives();
    sectionfuzz::WriteSeed(folder + "/default.xml", static_cast<uint8_t>(LoadSaveImpl::kVersion));

    objectives.GetSettings().resize(3);
    ObjectiveSetting& stage = objectives.GetSettings()[1];
    stage.tutorial = stage.arrow = stage.fotomode = true;
    stage.arrowname = "arrow_left.tga";
    stage.weather.usemoney = stage.weather.useweather = true;
    stage.weather.startmoney = 25000;
    Objective fence;
    fence.objectiv = u"Fence";
    fence.object = u"wood";
    fence.value = 10;
    Objective photo;
    photo.objectiv = u"AnimalPhoto";
    photo.object = u"lion";
    photo.parameter = u"swim";
    photo.value = 2;
    stage.objectives = {fence, photo};
    objectives.GetSettings()[2].objectives = {fence};
    objectives.SwitchSetting(1, true);
    SaveObjectives();
    sectionfuzz::WriteSeed(folder + "/stages.xml", static_cast<uint8_t>(LoadSaveImpl::kVersion));
    sectionfuzz::WriteSeed(folder + "/old.xml", 22);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string seedFolder = sectionfuzz::EnterWorld();
    GAMEOBJECTIVES().BuildKindTable();
    FreshState();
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
        save.StartSections(true);
        GameObjectivesImpl& objectives = GAMEOBJECTIVES();
        objectives.Load(version, true);
        // What was loaded is evaluated and saves again.
        objectives.Evaluate();
        save.ClearFileBuffer();
        save.StartSections(false);
        objectives.Save(0);
    }
    FreshState();
    return 0;
}
