// libFuzzer target: a layout file of any content stands in for the listings' and the lexicon's
// layouts; each screen is built from it (or refuses it) and, built or not, shown, refreshed,
// sorted, paged, pressed and ended.
#include "game/gui/TextButton.h"
#include "game/gui/tests/LayoutFuzzSupport.h"
#include "game/menus/GUILexiconImpl.h"
#include "game/menus/GUIListingsImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"

#include <memory>

namespace
{
const std::initializer_list<const char*> kLayouts = {"listings.txt", "lexicon.txt"};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    layoutfuzz::SetUpScratchMenu(kLayouts);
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
    layoutfuzz::WriteLayouts(kLayouts, data, size);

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

    layoutfuzz::ClearScreens();
    return 0;
}
