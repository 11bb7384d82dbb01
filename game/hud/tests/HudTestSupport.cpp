/*
 * Builds a repeatable setting for main-GUI tests out of process-wide singletons, and puts those
 * back afterwards. SetUp installs a layout loader, a recording host and a load/save screen
 * factory, all of them lambdas that write into the fixture's own members. InitMainGUI and
 * StartIngame then drive the real GUI code, which calls back into those lambdas. Tests judge the
 * outcome from `loaded`, `hostCalls`, `screen` and the shown message boxes. TearDown has to detach
 * the lambdas before the fixture dies, because they hold its `this`.
 */
#include "game/hud/tests/HudTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/data/LogFiles.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/editor/LeveleditorImpl.h"
// The developer tools' accessor has the name of the test macro.
#pragma push_macro("TEST")
#undef TEST
#include "game/devtools/TestImpl.h"
#pragma pop_macro("TEST")
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/LayoutSource.h"
#include "game/hud/GUIMainImpl.h"
#include "game/menus/GUICreditsImpl.h"
#include "game/shell/Application.h"
#include "game/shell/DefinitionFiles.h"
#include "game/shell/EventSystemImpl.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/MessageBox.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace hudtest
{
bool ScriptedLoadSaveScreen::Build()
{
    // A null layer makes Build report failure. Open and Close test the pointer too, so their
    // counters still rise when there is no layout to show or hide.
    layer = gui::LoadLayout("loadsavemenu.txt", "init\\menu");
    return layer != nullptr;
}

void ScriptedLoadSaveScreen::Open()
{
    ++opens;
    if (layer)
        layer->SetVisible(true);
}

void ScriptedLoadSaveScreen::Close()
{
    ++closes;
    if (layer)
        layer->SetVisible(false);
}

void ScriptedLoadSaveScreen::SetFolders(const std::u16string& save, const std::u16string& level)
{
    saveFolder = save;
    levelFolder = level;
}

std::u16string ScriptedLoadSaveScreen::GetCurrentFolder() const
{
    // Depends on the same flag as GetCurrentExtension, so folder and extension always match: the
    // level folder goes with "krv", the save folder with "sav".
    return levelChosen ? levelFolder : saveFolder;
}

std::u16string ScriptedLoadSaveScreen::GetFileNameWithExtension() const
{
    const std::u16string extension = GetCurrentExtension();
    // Looks for the extension anywhere in the name, not just at its end. In save mode "town"
    // becomes "town.sav" and "town.sav" stays; with the level folder chosen, "town.sav" becomes
    // "town.sav.krv".
    if (enteredName.find(u"." + extension) != std::u16string::npos)
        return enteredName;
    return enteredName + u"." + extension;
}

int DeselectCount()
{
    // The parentheses keep gtest's function-like TEST macro from expanding, since such a macro
    // needs an opening parenthesis right after its name. This way the accessor function is called.
    return (TEST)().m_DeselectCount;
}

void HudTest::SetUp()
{
    MenuLayoutTest::SetUp();
    m_Folder = guitest::WorkFolder();
    for (const char* sub : {"save", "level"})
        guitest::FreshFolder(sub);
    guitest::ResetLogs();

    platform::SetHeadless(true);
    platform::SetMessageBoxLogSink([](std::string_view) {});
    platform::ClearShownMessageBoxes();
    platform::SetMessageBoxScript({});
    platform::ClearQuitRequest();
    LOGFILES().SetVerbose(true);

    shell::DefinitionValues& definition = shell::GetDefinitionValues();
    definition.saveFolders = {"save"};
    definition.levelFolders = {"level"};

    gui::SetLayoutLoader(
        [this](const std::string& fileName, const std::string& folder) -> Layer*
        {
            // Recorded before the checks below, so a load that fails through `missing` is listed
            // as well. `missing` is tested before `real`, so a test can make a real layout fail
            // without taking it out of `real`.
            loaded.push_back(fileName);
            if (missing.count(fileName))
                return nullptr;
            if (real.count(fileName))
                return GUI().LoadLayer(fileName, folder);
            // "loadbar.txt" gives a layer named "loadbar". A name without a dot is kept whole,
            // because rfind then returns npos.
            const std::string name = fileName.substr(0, fileName.rfind('.'));
            Layer* layer = GUI().GetLayers().CreateWidget(platform::Cp1252ToUtf16(name), nullptr);
            layer->SetVisible(false); // as the layout loader leaves it
            // The loading bar's layouts with the widgets it looks up.
            if (fileName == "loadbar.txt" || fileName == "loadscreen.txt")
            {
                const bool bar = fileName == "loadbar.txt";
                layer->CreatePicture(bar ? u"loadbarback" : u"loadscreenbar_empty");
                layer->CreatePicture(bar ? u"loadbar" : u"loadscreenbar");
                layer->CreateText(u"loadingtext");
            }
            // The main menu's buttons and texts.
            if (fileName == "mainmenue.txt")
            {
                for (const char16_t* button : {u"continue", u"load", u"campainmode",
                                               u"freeplaymode", u"options", u"credits",
                                               u"exitgame"})
                    layer->CreateGraphicButton(button);
                for (const char16_t* text :
                     {u"continuelastgame", u"loadbuttontext", u"campainmodebuttontext",
                      u"freeplaymodebuttontext", u"optionsbuttontext", u"creditsbuttontext",
                      u"exitgamebuttontext", u"versiontext"})
                    layer->CreateText(text);
            }
            return layer;
        });
    EVENTSYSTEM().Clear();
    EVENTSYSTEM().Start(0.0f);
    AISYSTEM().SetGameSpeed(1);
    LEVELEDITOR().SetActive(false);
    shell::InGame() = false;
    // A level whose first stage has a message: the briefing opens when a game starts.
    GAMEOBJECTIVES().GetSettings().assign(1, ObjectiveSetting());
    GAMEOBJECTIVES().GetSettings()[0].message = true;

    GUIMainImpl& main = GUIMAIN();
    GUIMainImpl::Host host;
    host.initializeIngame = []
    {
        // The game GUI is built only when no game is running. If it fails, the in-game flag stays
        // false, and that flag is what StartIngame returns.
        if (shell::InGame() || !GUIMAIN().InitGameGUI())
            return false;
        shell::InGame() = true;
        return true;
    };
    host.exitIngame = [this]
    {
        hostCalls.push_back(u"exit");
        GUIMAIN().ExitGameGUI();
        shell::InGame() = false;
    };
    host.loadGame = [this](const std::u16string& name, const std::u16string& folder)
    {
        hostCalls.push_back(u"load " + name + u"|" + folder);
        // Read through `this` at the time of the call, so a test may change loadResult after SetUp
        // to play a failing load. saveResult works the same way.
        return loadResult;
    };
    host.saveGame = [this](const std::u16string& name, const std::u16string& folder)
    {
        hostCalls.push_back(u"save " + name + u"|" + folder);
        return saveResult;
    };
    main.SetHost(host);
    main.SetLoadSaveScreenFactory(
        [this]
        {
            auto made = std::make_unique<ScriptedLoadSaveScreen>();
            // The GUI receives ownership; the fixture keeps a plain pointer for inspection, which
            // is good only as long as the GUI holds the screen.
            screen = made.get();
            return made;
        });
}

void HudTest::TearDown()
{
    GUIMainImpl& main = GUIMAIN();
    // The GUI is shut down while the host and the factory are still installed; they are replaced
    // only after it has let go of its screens.
    main.ExitGameGUI();
    main.ShutdownMainGUI();
    CREDITS().Exit(); // its layer stays for the whole run, not past the test
    main.SetHost(GUIMainImpl::Host());
    main.SetLoadSaveScreenFactory(nullptr);
    screen = nullptr;
    shell::InGame() = false;
    LEVELEDITOR().SetActive(false);
    GAMEOBJECTIVES().GetSettings().clear();
    AISYSTEM().SetGameSpeed(1);
    GUIImpl::DeleteAllLayers(GUI().GetLayers());
    // Runs after DeleteAllLayers so that widgets waiting in the deletion queue go as well, and
    // none reaches the next test.
    GUI().DeleteQueuedWidgets();
    gui::SetLayoutLoader(nullptr);
    EVENTSYSTEM().Clear();
    platform::SetMessageBoxScript({});
    platform::ClearShownMessageBoxes();
    platform::ClearQuitRequest();
    MenuLayoutTest::TearDown();
}

std::u16string HudTest::WideFolder(const std::string& sub) const
{
    return platform::Cp1252ToUtf16(m_Folder + "/" + sub);
}

void HudTest::WriteFile(const std::string& relative, const std::string& bytes) const
{
    // Binary mode keeps line ends and other bytes exactly as given. An existing file is replaced,
    // but its folder must already exist, as a stream does not create one.
    std::ofstream out(fs::path(m_Folder) / relative, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool HudTest::Exists(const std::string& relative) const
{
    return fs::exists(fs::path(m_Folder) / relative);
}

std::string HudTest::LogText(const std::string& file) const
{
    return guitest::LogText(file);
}

std::vector<std::string> HudTest::TakeBoxes()
{
    const std::deque<std::string>& shown = platform::ShownMessageBoxes();
    // Copied before the clear, since `shown` refers to the platform's own list and would be empty
    // afterwards.
    std::vector<std::string> boxes(shown.begin(), shown.end());
    platform::ClearShownMessageBoxes();
    return boxes;
}

void HudTest::AnswerBoxes(std::deque<int> answers)
{
    platform::SetMessageBoxScript(std::move(answers));
}

void HudTest::PressKey(int32_t key)
{
    EventSystemImpl& events = EVENTSYSTEM();
    events.QueueEvent(EventData{evtKeyPress, key});
    // Press and release each get their own update, so the press is processed before the release is
    // even queued.
    events.Update(0.04f);
    events.QueueEvent(EventData{evtKeyRelease, key});
    events.Update(0.04f);
}

bool HudTest::InitMainGUI()
{
    if (!GUIMAIN().InitMainGUI())
        return false;
    // Possible only now: `screen` is set by the factory, which runs while the main GUI is being
    // built.
    screen->SetFolders(WideFolder("save"), WideFolder("level"));
    return true;
}

bool HudTest::StartIngame()
{
    GUIMAIN().StartGame();
    return shell::InGame();
}
} // namespace hudtest
