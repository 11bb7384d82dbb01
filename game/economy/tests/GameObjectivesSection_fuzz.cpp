// libFuzzer target: the objectives' save section ("objectives") read from a document
// ("input.xml"), with the first input byte choosing the save game's version; what loads is
// evaluated once and saved again. With TAMBER_FUZZ_WRITE_SEEDS=<folder> the target writes its
// seed files there and ends.
#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/data/XmlDocument.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/economy/StatisticImpl.h"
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
    WriteSeed(folder + "/default.xml", static_cast<uint8_t>(LoadSaveImpl::kVersion));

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
    WriteSeed(folder + "/stages.xml", static_cast<uint8_t>(LoadSaveImpl::kVersion));
    WriteSeed(folder + "/old.xml", 22);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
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
    GAMEOBJECTIVES().BuildKindTable();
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
