// libFuzzer target: a layout file of any content stands in for the object-information panel's,
// its build-object and selection panels' and the help screen's layouts; each screen is built
// from it (or refuses it) and, when built, driven through its operations (show, refresh,
// ratings, bars, shortcomings, production buttons, tabs, name, actions, help lines) before its
// layer is removed.
#include "game/ai/NeedCodes.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/gui/tests/LayoutFuzzSupport.h"
#include "game/menus/GUIHelpImpl.h"
#include "game/panels/ObjectInfoImpl.h"
#include "game/panels/ObjectInfoSubPanels.h"
#include "game/shell/EventData.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"

#include <memory>

namespace
{
const std::initializer_list<const char*> kLayouts = {"objectinfo.txt", "help.txt",
                                                     "objectinfobuild.txt", "objectinfoselect.txt"};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    layoutfuzz::SetUpScratchMenu(kLayouts);
    NeedCodes::SetUpTables();
    // A placed animal with a few shortcomings, one of them with too many parameters.
    auto animal = std::make_shared<GameObject>("zebra", "animal", false);
    animal->SetId(5);
    animal->AddBoolVariable("animal", true);
    animal->AddFloatVariable("useforage", 2.0f);
    animal->AddLongVariable("minbirth", 1);
    animal->AddLongVariable("maxbirth", 3);
    GAMEOBJECTMANAGER().AddObject(animal);
    MessageSystemImpl& messages = MESSAGESYSTEM();
    messages.AddObjectMessage(u"nofood", 5);
    messages.AddObjectMessage2(u"riskdeadofsenility", 5, 9, u"Zebra");
    messages.AddObjectMessage(u"cold", 5);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    layoutfuzz::WriteLayouts(kLayouts, data, size);

    ObjectInfoImpl& info = OBJECTINFO();
    info.Init();
    info.ShowObject("zebra", "animal", false, 5);
    info.Refresh(false);
    info.RefreshTimed();
    for (uint8_t row = 0; row < 6; ++row)
    {
        info.ShowRating(row, row % 2 == 1, u"x", 3.0f, 6.0f, 100, true, 50);
        info.ShowScale(row, static_cast<uint8_t>(row * 40), 20, 80);
    }
    info.ShowShortcomings();
    ObjectInfoSelectImpl& select = OBJECTINFOSELECT();
    select.TabPressed();
    select.NameChanged();
    select.IncreasePressed();
    select.DecreasePressed();
    select.LexiconPressed();
    select.HelpClosed();
    ObjectInfoBuildImpl& build = OBJECTINFOBUILD();
    info.ShowObject("zebra", "animal", true, 0);
    build.MalePressed();
    build.FemalePressed();
    build.RotationTimed(EventData{evtTimer});
    build.LexiconPressed();
    info.StartResearchMode();
    build.StartPressed();
    build.PausePressed();
    build.CancelPressed();
    build.ProducerOpenChanged(5);
    info.StartFoodProductionMode(false);
    info.IncreasePressed(nullptr);
    info.DecreasePressed(nullptr);
    info.ShowCell(1.0e9f, -1.0e9f);
    info.SetFenceLength(3.0f);
    info.Close();
    build.Exit();
    select.Exit();
    info.Destroy();

    GUIHelpImpl& help = GUIHELP();
    help.Init();
    help.ShowObjectHelp(5);
    help.ShowObjectHelp(77);
    help.Hide();
    help.Shutdown();

    // Layers left by refused builds go too.
    layoutfuzz::ClearScreens();
    return 0;
}
