// libFuzzer target: a layout file of any content stands in for the listings' and the lexicon's
// layouts; each screen is built from it (or refuses it) and, built or not, shown, refreshed,
// sorted, paged, pressed and ended.
#include "game/data/FileNameIndex.h"
#include "game/data/LogFiles.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/TextButton.h"
#include "game/menus/GUILexiconImpl.h"
#include "game/menus/GUIListingsImpl.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "platform/gdi/FontLocator.h"
#include "platform/win32/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
const char* const kLayouts[] = {"listings.txt", "lexicon.txt"};

std::string ClimbingPath(const fs::path& absolute)
{
    std::string path;
    for (const fs::path& from : {fs::current_path(), fs::path(shell::ExecutableFolder())})
        for (const auto& part : from)
            if (part != from.root_path())
                path += "..\\";
    return path + absolute.relative_path().string();
}

void Write(const char* path, const uint8_t* data, size_t size)
{
    if (FILE* file = std::fopen(path, "wb"))
    {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string folder = (fs::temp_directory_path() / "tamber_fuzz_XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    fs::current_path(folder);
    fs::create_directories("init/menu");
    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    platform::SetMessageBoxScript({});
    LOGFILES().SetVerbose(false);
    // fontconfig reads its configuration at the first font look-up and keeps it to the end:
    // made here, that is not counted against the first input that names a font.
    platform::FontLocator::Find("Arial");
    for (const char* name : kLayouts)
        Write((std::string("init/menu/") + name).c_str(), nullptr, 0);
    MenuFileIndex().AddDirectory(ClimbingPath(fs::current_path() / "init" / "menu"));
    MenuFileIndex().Rebuild();
    // A few animals for the lines.
    for (uint32_t id = 1; id <= 20; ++id)
    {
        auto animal = std::make_shared<GameObject>("zebra", "animal", false);
        animal->SetId(id);
        animal->AddBoolVariable("animal", true);
        animal->AddWStringVariable("objectname", u"Zebra");
        animal->AddFloatVariable("satisfaction", 0.05f * float(id));
        GAMEOBJECTMANAGER().AddObject(animal);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const char* name : kLayouts)
        Write((std::string("init/menu/") + name).c_str(), data, size);

    GUIListingsImpl listings;
    listings.Init();
    for (uint8_t kind = 0; kind < 5; ++kind)
    {
        listings.SetListKind(kind);
        listings.Show();
        listings.SortPressed(kind);
        listings.RefreshTimed();
    }
    listings.SetListKind(GUIListingsImpl::kAnimals);
    listings.Refresh();
    for (size_t line = 0; line < listings.GetLineCount(); ++line)
        listings.LinePressed(listings.GetLine(line));
    listings.CloseAllPressed();
    listings.UncheckAllLines();
    listings.Hide();
    listings.Close();

    GUILexiconImpl lexicon;
    lexicon.Init();
    lexicon.Toggle();
    lexicon.PlantListPressed();
    lexicon.AnimalListPressed();
    lexicon.FillList();
    for (const auto& row : lexicon.GetCells())
        for (TextButton* cell : row)
            lexicon.EntryPressed(cell);
    lexicon.DescriptionScrolled();
    lexicon.HideDescription();
    lexicon.Toggle();
    lexicon.Shutdown();

    while (GUI().GetLayers().GetCount() > 0)
        GUI().RemoveLayer(GUI().GetLayers().GetAt(0));
    GUI().Update();
    platform::ClearShownMessageBoxes();
    return 0;
}
