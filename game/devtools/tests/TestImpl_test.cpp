// The accessor TEST() shares its name with the test macro: the header is read without it.
#pragma push_macro("TEST")
#undef TEST
#include "game/devtools/TestImpl.h"
#pragma pop_macro("TEST")

#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/devtools/PlayCommandTargets.h"
#include "game/devtools/tests/RecordingTargets.h"
#include "game/environment/CWeatherSystemImpl.h"
#include "game/graphics/CLensFlareImpl.h"
#include "game/graphics/CRadarMapImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/shell/DefinitionFiles.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
namespace fs = std::filesystem;
using Log = std::vector<std::string>;

// Windows virtual-key codes. In that scheme a letter key equals its uppercase ASCII code, which is
// why the tests can pass 'K' or 'Z' directly.
constexpr int32_t F1 = 0x70, F5 = 0x74, F9 = 0x78, F12 = 0x7B, ADD = 0x6B, DEL = 0x2E,
                  COMMA = 0xBC, PERIOD = 0xBE;
// Mouse buttons travel as key press and release events like the keyboard, so Stroke serves for
// clicks too.
constexpr int32_t SHIFT = KEY_SHIFT, CTRL = KEY_CONTROL, LEFT = KEY_MOUSE_LEFT,
                  RIGHT = KEY_MOUSE_RIGHT;

// A TestImpl with recording targets over a fresh, started event system, and an init folder
// whose "custom.def" each test writes.
struct Commands : ::testing::Test
{
    // Declared before test, so it is destroyed after it: the recorder inside the TestImpl holds a
    // pointer to this vector.
    Log log;
    // A view of the recorder that test owns. It is valid only while that recorder is installed, so
    // a test that calls SetTargets again must repoint it or stop using it.
    RecordingTargets* targets = nullptr;
    std::unique_ptr<TestImpl> test;
    fs::path folder;

    void SetUp() override
    {
        folder = fs::temp_directory_path() /
                 ("devtools_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left; a stale custom.def would switch groups on
        // in tests that expect no file.
        fs::remove_all(folder);
        fs::create_directories(folder);
        shell::GetDefinitionValues().initFolders = {folder.string()};
        // The event system is shared by the tests in this process, so its handlers, minimum level
        // and timer count are put into a known state before the TestImpl exists.
        EVENTSYSTEM().Clear();
        EVENTSYSTEM().SetMinimumLevel(0);
        EVENTSYSTEM().Start(0.0f);
        EVENTSYSTEM().SetTimerCount(0);
        test = std::make_unique<TestImpl>();
        auto recorder = std::make_unique<RecordingTargets>(&log);
        // The raw pointer has to be taken before the move below empties the unique_ptr.
        targets = recorder.get();
        test->SetTargets(std::move(recorder));
    }
    void TearDown() override
    {
        // The TestImpl goes while the event system is still populated. The Clear after it drops
        // what remains, including handlers a test registered itself, which may refer to locals of
        // a test body that has already returned.
        test.reset();
        EVENTSYSTEM().Clear();
        fs::remove_all(folder);
    }

    void WriteCustom(const std::string& text)
    {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before Initialize runs. Earlier content is replaced.
        std::ofstream(folder / "custom.def") << text;
    }
    // Runs both start-up phases. Null means no custom.def at all, while an empty string creates an
    // empty file. The file has to be there before Initialize. A failed assertion here leaves only
    // this helper; the calling test carries on.
    void Start(const std::string* custom = nullptr)
    {
        if (custom)
            WriteCustom(*custom);
        ASSERT_TRUE(test->Initialize());
        ASSERT_TRUE(test->InitializeAfterGUI());
    }
    // Queues one event and delivers it at once. The update passes zero time, so no tick command
    // runs and the log holds only what the event caused.
    void Send(int32_t type, int32_t key, int32_t value = 0)
    {
        EventData e;
        e.type = type;
        e.key = key;
        e.value = value;
        EVENTSYSTEM().QueueEvent(e);
        EVENTSYSTEM().Update(0.0f);
    }
    // Holds the modifiers, presses and releases the key, lets the modifiers go; the log of the
    // whole stroke.
    Log Stroke(std::vector<int32_t> modifiers, int32_t key)
    {
        log.clear();
        for (int32_t m : modifiers)
            Send(evtKeyPress, m);
        Send(evtKeyPress, key);
        // The key comes up while the modifiers are still down, so commands bound to a release,
        // such as the Shift+K dialog, still see their modifier.
        Send(evtKeyRelease, key);
        for (int32_t m : modifiers)
            Send(evtKeyRelease, m);
        return log;
    }
};

// Lists the matching bindings as name;name; in table order, the same form Registered returns, so
// one string comparison checks both membership and order.
std::string Names(const std::vector<TestImpl::Binding>& table, int32_t kind, uint16_t level,
                  size_t from = 0)
{
    std::string names;
    for (size_t i = from; i < table.size(); ++i)
        if (table[i].kind == kind && table[i].level == level)
            names += std::string(table[i].name) + ";";
    return names;
}

// The handler names of one kind and level in the order the event system keeps them.
std::string Registered(int32_t kind, uint16_t level)
{
    // Reads the order back from the event system's text report. A line such as "Level 2" opens a
    // section, and within the wanted one a line ending in a colon is a handler:
    // "TestImpl::Deselect:" becomes "TestImpl::Deselect;".
    std::istringstream text(EVENTSYSTEM().GetCallbackTimeLog(kind));
    std::string line, names;
    // No level equals -1, so lines ahead of the first level heading are never taken for handlers.
    int current = -1;
    while (std::getline(text, line))
    {
        if (line.rfind("Level ", 0) == 0)
            current = std::stoi(line.substr(6));
        else if (current == level && !line.empty() && line.back() == ':' && line[0] != '-')
            names += line.substr(0, line.size() - 1) + ";";
    }
    return names;
}

// The complete deselect, in order, as it runs with an empty info panel, which is the recorder's
// default. When the panel shows an object outside action mode, CloseAllCategories is missing from
// the sequence.
const Log kDeselectAll = {"ClosePhotoAlbum()", "CloseAllCategories()",   "EndBuildAction()",
                          "BrowserSetGameObject(0)", "EditorListSelectObject(0)",
                          "CloseSubMenus()",   "CloseObjectInfo()",      "ResetPieMenu()",
                          "UncheckListingLines()"};
// Takes the first log by value and extends that copy, so shared constants such as kDeselectAll
// stay unchanged.
Log Concat(Log a, const Log& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

TEST_F(Commands, TheThreeTablesAreRegisteredInOrderWithTheirKindsAndLevels)
{
    // The extra word nocompression stands first to show that an unrelated entry does not keep the
    // two group words from being found.
    const std::string both = "nocompression\nmarlovy\ntobra41\n";
    Start(&both);
    // A copy, because the other two tables are appended to it. The result is the expected
    // registration order: always-on, then developer, then editor.
    std::vector<TestImpl::Binding> all = TestImpl::AlwaysOnBindings();
    for (const auto* table : {&TestImpl::DeveloperBindings(), &TestImpl::EditorBindings()})
        all.insert(all.end(), table->begin(), table->end());
    for (int32_t kind : {evtChar, evtTimer, evtMouseMove, evtKeyPress, evtKeyRepeat, evtKeyRelease})
        for (uint16_t level : {0, 2})
        {
            SCOPED_TRACE(std::to_string(kind) + "/" + std::to_string(level));
            // Compares names per kind and level only; which key or modifier a binding uses is
            // checked by the stroke tests further down.
            EXPECT_EQ(Registered(kind, level), Names(all, kind, level));
        }
    // The two tick commands run on every tick; the printer-style divisor shows in the log.
    EXPECT_NE(EVENTSYSTEM().GetCallbackTimeLog(evtTimer).find("TestImpl::AnimateFocus:\n\t\t\t\t(interval = 1 ticks)"),
              std::string::npos);
    EXPECT_TRUE(test->IsDeveloperGroupOn());
    EXPECT_TRUE(test->IsEditorGroupOn());
}

TEST_F(Commands, InitializeBindsOnlyTheDeselect)
{
    // Only the first phase runs here, without InitializeAfterGUI. The right button already
    // deselects, while F12 does nothing because the always-on table is not bound yet.
    ASSERT_TRUE(test->Initialize());
    EXPECT_EQ(Registered(evtKeyPress, 0), "TestImpl::Deselect;");
    EXPECT_EQ(Registered(evtTimer, 0), "");
    EXPECT_EQ(Stroke({}, RIGHT), kDeselectAll);
    EXPECT_EQ(Stroke({}, F12), Log{});
}

TEST_F(Commands, CustomDefSwitchesTheGroupsOnByItsExactWordsBeforeAnySection)
{
    // The rows pin down the matching rules: a word must fill the whole key, in lower case, so
    // marlovyx and Marlovy fail; a value after it is ignored, so marlovy=1 counts; repeats do no
    // harm; and words after a section heading are not seen, so the last row turns on the editor
    // group alone.
    struct Case
    {
        const char* text; // null: no file
        bool developer, editor;
    } cases[] = {
        {nullptr, false, false},
        {"", false, false},
        {"marlovy\n", true, false},
        {"tobra41\n", false, true},
        {"tobra41\nnocompression\nmarlovy\nmarlovy\n", true, true},
        {"marlovy=1\n", true, false},
        {"Marlovy\nTOBRA41\n", false, false},
        {"marlovyx\nxtobra41\n", false, false},
        {"[devtools]\nmarlovy\ntobra41\n", false, false},
        {"tobra41\n[devtools]\nmarlovy\n", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        // Rebuilds the fixture by hand so each row gets an empty folder, a cleared event system
        // and a new TestImpl. The framework's own TearDown later cleans up after the last row.
        TearDown();
        SetUp();
        const std::string text = c.text ? c.text : "";
        Start(c.text ? &text : nullptr);
        EXPECT_EQ(test->IsDeveloperGroupOn(), c.developer);
        EXPECT_EQ(test->IsEditorGroupOn(), c.editor);
        // Checks the effect as well as the flag: without the developer group the stroke must log
        // nothing at all.
        EXPECT_EQ(Stroke({}, F1).empty(), !c.developer) << "F1 toggles the console";
        EXPECT_EQ(Stroke({CTRL}, 'L'), c.developer ? Log{"Reload()"} : Log{});
        EXPECT_EQ(Stroke({}, F9), c.editor ? Log{"ToggleLevelEditor()"} : Log{});
        // The always-on commands work with and without the groups.
        EXPECT_EQ(Stroke({}, F12), (Log{"RequestScreenshot(1)", "PlayPhotoSound()"}));
        EXPECT_EQ(Stroke({CTRL}, 'Z'), Log{"Undo()"});
    }
}

TEST_F(Commands, KeysReachTheirCommandsThroughTheEventSystem)
{
    const std::string both = "marlovy\ntobra41\n";
    Start(&both);
    // Each row gives the log of a whole stroke, press and release together. Rows with an empty log
    // show that modifiers must match exactly: Z needs Control, and Shift+F9 is not F9. Where
    // several commands share a stroke, as with Ctrl+M, their order is part of the check.
    struct Case
    {
        std::vector<int32_t> modifiers;
        int32_t key;
        Log expected;
    } cases[] = {
        {{}, F12, {"RequestScreenshot(1)", "PlayPhotoSound()"}},
        {{SHIFT}, F12, {"TakeLevelShot()", "ToggleWeatherAnim()"}},
        {{CTRL}, F12, {"InvokeFlash()"}},
        {{}, F5, {"ToggleWireframe()"}},
        {{SHIFT}, F5, {"ToggleDebug()"}},
        {{CTRL}, F5, {"UpdateLight()"}},
        {{}, F1, {"ToggleConsole()"}},
        {{SHIFT}, F1, {"ViewFramerate()"}},
        {{CTRL}, F1, {"ResetStatistics()", "ShowProfileConsole(1)"}},
        {{CTRL}, 'Z', {"Undo()"}},
        {{CTRL}, 'Y', {"Redo()"}},
        {{}, 'Z', {}},
        {{SHIFT}, 'Z', {}},
        {{}, ADD, {"ChangeBuildSize(1)"}},
        {{}, 0x6D, {"ChangeBuildSize(0)"}},
        {{CTRL}, ADD, {}},
        {{CTRL}, 'M', {"StopMusic()", "FlipPostProcessTargetSize()", "WriteMemoryLog(logging/mem.log)"}},
        {{CTRL}, 'N', {"PlayNextMusic()"}},
        {{CTRL}, 'D', {"ResetStatistics()"}},
        {{CTRL}, 'P', {"SetDetailStage(0)"}},
        {{CTRL}, 'A', {"IncGlobalFog()"}},
        {{CTRL}, 'S', {"DecGlobalFog()"}},
        {{SHIFT}, 0x75, {"IncGlobalLOD()"}},
        {{CTRL}, 0x75, {"DecGlobalLOD()"}},
        {{CTRL}, 'G', {"SaveGroundMesh()"}},
        {{CTRL}, 'B', {"Benchmark()"}},
        {{CTRL}, 'O', {"StressTest()"}},
        {{}, F9, {"ToggleLevelEditor()"}},
        {{SHIFT}, F9, {}},
        {{SHIFT}, RIGHT, {}},
        {{CTRL}, RIGHT, {}},
        {{}, DEL, Concat({"DeleteSelection()"}, kDeselectAll)},
    };
    // The rows share one TestImpl, so toggles keep their state from row to row. Ctrl+P logs
    // SetDetailStage(0) because it is the first press; a second such row would have to expect 1.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.key) + " with " + std::to_string(c.modifiers.size()));
        EXPECT_EQ(Stroke(c.modifiers, c.key), c.expected);
    }
}

// The game's own targets: Ctrl+P switches the detail systems together, Shift+F12 (no game
// running, so no level shot) flips the weather animation, Ctrl+F12 starts a flash.
TEST_F(Commands, TheGamesTargetsSwitchTheDetailSystemsAndTheWeather)
{
    const std::string group = "marlovy\n";
    Start(&group);
    // This replaces the recorder, so targets must not be used from here on, and the strokes below
    // are judged by the state of the systems instead of the log.
    test->SetTargets(std::make_unique<GamePlayCommandTargets>());
    // (The lens flare, the fourth, needs the renderer's graphic data to come on.)
    const auto detail = []
    {
        // One digit each for the radar map, the weather and the cell partition, so a failure shows
        // which one is out of step. The leading empty string is needed: without it the chars would
        // be added as integers.
        return std::string() + (RADARMAP().IsRedrawEnabled() ? '1' : '0') +
               (WEATHERSYSTEM().IsDrawEnabled() ? '1' : '0') +
               (CELLPARTITIONSYSTEM().IsUpdateEnabled() ? '1' : '0');
    };
    // Everything must be on beforehand, or the 000 after the first Ctrl+P would prove nothing.
    ASSERT_EQ(detail(), "111");
    Stroke({CTRL}, 'P');
    EXPECT_EQ(detail(), "000");
    EXPECT_FALSE(test->IsDetailStageOn());
    EXPECT_FALSE(LENSFLARE().IsEnabled());
    Stroke({CTRL}, 'P');
    EXPECT_EQ(detail(), "111");
    // Leaves the flare off whatever the second Ctrl+P did to it, since SetUp and TearDown do not
    // touch this system.
    LENSFLARE().SetEnabled(false);

    CAIWeatherSystemImpl& weather = AIWEATHERSYSTEM();
    weather.SetEnabled(true);
    weather.StepWeather(true);
    // The weather has to be above zero first, otherwise the check for calm after Shift+F12 would
    // pass without the command doing anything.
    ASSERT_GT(weather.GetWeather(), 0.0f);
    Stroke({SHIFT}, F12);
    EXPECT_FALSE(weather.IsEnabled());
    EXPECT_FLOAT_EQ(weather.GetWeather(), 0.0f); // calm again
    Stroke({SHIFT}, F12);
    EXPECT_TRUE(weather.IsEnabled());

    ASSERT_FALSE(weather.IsFlashing());
    Stroke({CTRL}, F12);
    EXPECT_TRUE(weather.IsFlashing());
    EXPECT_FLOAT_EQ(weather.GetFlashValue(), 1.0f);
    // The fixture does not reset the weather system either, so the test itself switches it off and
    // on again and leaves it enabled.
    weather.SetEnabled(false);
    weather.SetEnabled(true);
}

TEST_F(Commands, SpaceTogglesThePauseAlsoWithShiftHeld)
{
    Start();
    log.clear();
    // Characters arrive in the event's value with key 0. An ordinary letter must leave the pause
    // alone.
    Send(evtChar, 0, 'a');
    EXPECT_EQ(log, Log{});
    Send(evtChar, 0, ' ');
    // The recorder does not change paused when PauseGame is called, so the test plays the game's
    // part; the next space then resumes.
    targets->paused = true;
    Send(evtKeyPress, SHIFT);
    Send(evtChar, 0, ' ');
    EXPECT_EQ(log, (Log{"PauseGame()", "ResumeGame()"}));
}

TEST_F(Commands, TheProfileConsoleResetsTheStatisticsOnlyWhenOpenedInAGame)
{
    const std::string dev = "marlovy\n";
    Start(&dev);
    // Opening outside a game skips ResetStatistics. The second stroke closes the visible console
    // and must not reset either, although a game is running. Opening within a game is a row of the
    // key table test.
    targets->inGame = false;
    EXPECT_EQ(Stroke({CTRL}, F1), Log{"ShowProfileConsole(1)"});
    targets->profileVisible = true;
    targets->inGame = true;
    EXPECT_EQ(Stroke({CTRL}, F1), Log{"ShowProfileConsole(0)"});
}

TEST_F(Commands, DialogKeysOpenAndCloseOnReleaseAndAreConsumedWithoutDebug)
{
    const std::string dev = "marlovy\n";
    Start(&dev);
    int laterReleases = 0;
    // Registered after the TestImpl's own handlers, so it sees only the K releases they let
    // through. The comma expression counts the call and then returns false.
    EVENTSYSTEM().RegisterHandler("Later::K", [&](EventData) { return ++laterReleases, false; },
                                  evtKeyRelease, 'K');
    // With the debug option off the dialog stays closed, yet the release must still be consumed,
    // so the later handler's count stays at zero.
    targets->debugOption = false;
    Stroke({SHIFT}, 'K');
    EXPECT_EQ(test->GetColorDialog(), nullptr);
    EXPECT_EQ(laterReleases, 0) << "the release is consumed";

    targets->debugOption = true;
    Stroke({SHIFT}, 'K');
    ASSERT_NE(test->GetColorDialog(), nullptr);
    EXPECT_TRUE(test->GetColorDialog()->IsShown());
    Stroke({SHIFT}, 'K');
    EXPECT_EQ(test->GetColorDialog(), nullptr) << "a second Shift+K closes it";
    Stroke({SHIFT}, 'K');
    ASSERT_NE(test->GetColorDialog(), nullptr);
    // The dialog is destroyed by this call, so a pointer fetched earlier would dangle; the next
    // check asks the TestImpl again.
    test->GetColorDialog()->GetWindow()->PressCloseBox();
    EXPECT_EQ(test->GetColorDialog(), nullptr) << "closing the window destroys it";

    Stroke({SHIFT}, 'I');
    EXPECT_NE(test->GetPostProcessDialog(), nullptr);
    Stroke({SHIFT}, 0x76);
    EXPECT_NE(test->GetWaterDialog(), nullptr);
    EXPECT_EQ(laterReleases, 0);
    // The same key without Shift passes the dialog command by and reaches the later handler, which
    // proves that the handler was able to count all along.
    Stroke({}, 'K');
    EXPECT_EQ(laterReleases, 1) << "K without Shift is not a dialog key";
    // Both dialogs are still open at this point, so this shows that Terminate destroys them
    // without a closing keystroke.
    test->Terminate();
    EXPECT_EQ(test->GetPostProcessDialog(), nullptr);
    EXPECT_EQ(test->GetWaterDialog(), nullptr);
}

TEST_F(Commands, TerminateLeavesNoBindingAndMayRunTwice)
{
    const std::string both = "marlovy\ntobra41\n";
    Start(&both);
    test->Terminate();
    // The second call finds everything already removed and must do no harm.
    test->Terminate();
    EVENTSYSTEM().Update(0.0f); // compacts the lists
    for (int32_t kind = 0; kind < kEventKindCount; ++kind)
        EXPECT_EQ(EVENTSYSTEM().GetHandlerCount(kind), 0u) << kind;
    EXPECT_EQ(Stroke({}, F12), Log{});
    EXPECT_EQ(Stroke({}, RIGHT), Log{});
    // A full second of time passes, unlike the zero-time updates in Send, so a surviving tick
    // command would show up in the log, which the last Stroke left empty.
    EVENTSYSTEM().Update(1.0f);
    EXPECT_EQ(log, Log{}) << "no tick command is left";
}

TEST_F(Commands, DeselectStepsInOrder)
{
    // The rows follow the order of the checks. Build mode 2 wins over a carried object: that row
    // has object 7 in hand, not placeable, and still logs SetBuildMode(0) and nothing more. A
    // carried object blocks the deselect only while it cannot be set down, and build mode 1 does
    // not block it.
    struct Case
    {
        const char* name;
        bool gameGUI;
        int32_t mode;
        uint32_t carried;
        bool canSetDown, infoEmpty, actionMode;
        Log expected;
    } cases[] = {
        {"no game GUI", false, 0, 0, true, true, false, {}},
        {"build mode 2 only ends it", true, 2, 7, false, true, false, {"SetBuildMode(0)"}},
        {"carried object held", true, 0, 7, false, true, false, {}},
        {"carried object set down", true, 0, 7, true, true, false, kDeselectAll},
        {"empty info panel", true, 1, 0, true, true, false, kDeselectAll},
        {"info panel shows an object",
         true, 0, 0, true, false, false,
         {"ClosePhotoAlbum()", "EndBuildAction()", "BrowserSetGameObject(0)",
          "EditorListSelectObject(0)", "CloseSubMenus()", "CloseObjectInfo()", "ResetPieMenu()",
          "UncheckListingLines()"}},
        {"info panel in an action mode", true, 0, 0, true, false, true, kDeselectAll},
    };
    // One recorder serves all the rows, so every field the rows vary is assigned each time; one
    // left out would leak into the next row.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.clear();
        targets->gameGUI = c.gameGUI;
        targets->buildMode = c.mode;
        targets->carried = c.carried;
        targets->canSetDown = c.canSetDown;
        targets->infoEmpty = c.infoEmpty;
        targets->infoActionMode = c.actionMode;
        // Called directly, without Start or a key event. The result is false in every row,
        // including those where something was done.
        EXPECT_FALSE(test->Deselect(EventData()));
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(Commands, SelectObjectDeselectsThenFocusesAndShowsThePanels)
{
    targets->objects = {5};
    Log focus = {"OnObjectSelected(object5)", "FocusObject(5)", "SetFocusColor(0,1,1,0.6)",
                 "SetFocusedObject(5,1)", "SetFocusTexture(mselected)"};
    const Log deselect = kDeselectAll;

    // Object 9 is not in the set. The old selection is dropped before the new id is checked, so a
    // failed call still leaves nothing selected.
    EXPECT_FALSE(test->SelectObject(9, false));
    EXPECT_EQ(log, deselect) << "an absent object: only the deselect";
    log.clear();
    // With true as the second argument the selection stops after the focus calls; with false it
    // goes on to the info panel, the browser and the editor list.
    EXPECT_TRUE(test->SelectObject(5, true));
    EXPECT_EQ(log, Concat(deselect, focus));
    log.clear();
    EXPECT_TRUE(test->SelectObject(5, false));
    EXPECT_EQ(log, Concat(Concat(deselect, focus), {"ShowObjectInfo(5)", "BrowserSetGameObject(5)",
                                                    "EditorListSelectObject(5)"}));
}

TEST_F(Commands, LeftPressDecisions)
{
    const Log deselect = kDeselectAll;
    // Logged on each press that gets past the checks for a running game, build mode 2 and a
    // carried object. The LE mode follows the editor state, hence the second variant with 1.
    const Log prefix = {"SetLEMode(0)", "ResetGroundAction()"};
    const Log prefixEditor = {"SetLEMode(1)", "ResetGroundAction()"};
    const Log selected5 = {"OnObjectSelected(object5)", "FocusObject(5)", "SetFocusColor(0,1,1,0.6)",
                           "SetFocusedObject(5,1)", "SetFocusTexture(mselected)",
                           "ShowObjectInfo(5)", "BrowserSetGameObject(5)",
                           "EditorListSelectObject(5)"};
    // A ground click contains its own deselect. In the row where the picked object has vanished
    // the deselect therefore appears twice: once from the failed selection and once from here.
    const Log groundClick = Concat(deselect, {"SelectGroundCell(30,40)", "ShowCell(30,40)"});
    struct Case
    {
        const char* name;
        std::function<void(RecordingTargets&)> setup;
        Log expected;
        // Only the row with a successful interaction overrides this and expects true.
        bool result = false;
    } cases[] = {
        {"outside a game", [](RecordingTargets& t) { t.inGame = false; }, {}},
        {"build mode 2", [](RecordingTargets& t) { t.buildMode = 2; }, {"SetBuildMode(0)"}},
        {"carried object", [](RecordingTargets& t) { t.carried = 3; }, {"DropCarriedObject()"}},
        {"ground action with a ground point",
         [](RecordingTargets& t) { t.action = "terraform"; },
         Concat(prefix, {"SetReferenceHeight(7)", "BeginGroundStroke()"})},
        {"ground action without a ground point",
         [](RecordingTargets& t) { t.action = "ground"; t.ground.valid = false; },
         Concat(prefix, {"BeginGroundStroke()"})},
        {"build action without build object", [](RecordingTargets& t) { t.action = "bench"; },
         prefix},
        {"build action starts mode 1",
         [](RecordingTargets& t) { t.action = "bench"; t.buildObject = 8; t.tool = "objecttool"; },
         Concat(prefix, {"SetBuildMode(1)"})},
        {"fence tool without GATE",
         [](RecordingTargets& t) { t.action = "fence"; t.buildObject = 8; t.tool = "fencetool"; t.objects = {8}; },
         prefix},
        {"fence tool with GATE",
         [](RecordingTargets& t) {
             // The id must be in objects as well as in flags, because the recorder ignores flags
             // of objects that do not exist. The row before this one differs by the missing GATE
             // flag.
             t.action = "gate"; t.buildObject = 8; t.tool = "fencetool"; t.objects = {8};
             t.flags[8] = {GATE};
         },
         Concat(prefix, {"SetBuildMode(1)"})},
        {"click on an object selects it",
         [](RecordingTargets& t) { t.picked = 5; t.objects = {5}; },
         Concat(Concat(prefix, {"PickObject(11,12)"}), Concat(deselect, selected5))},
        {"editor on: focused actor interacts with the hit object",
         [](RecordingTargets& t) {
             // Object 6 is focused and 5 is hit, so the expected call is Interact(6,5), the
             // focused one first. Nothing is deselected or selected afterwards.
             t.picked = 5; t.focused = 6; t.objects = {5, 6}; t.editor = true;
             t.canInteract = true; t.interactResult = true;
         },
         Concat(prefixEditor, {"PickObject(11,12)", "Interact(6,5)"}), true},
        {"editor off: the hit object is selected, no interaction",
         [](RecordingTargets& t) {
             // Interaction would be allowed here, so the editor being off is what turns the click
             // into a selection.
             t.picked = 5; t.focused = 6; t.objects = {5, 6}; t.canInteract = true;
         },
         Concat(Concat(prefix, {"PickObject(11,12)"}), Concat(deselect, selected5))},
        {"hit object vanished: ground click",
         [](RecordingTargets& t) { t.picked = 5; },
         Concat(Concat(Concat(prefix, {"PickObject(11,12)"}), deselect), groundClick)},
        {"ground with nothing focused", [](RecordingTargets&) {},
         Concat(Concat(prefix, {"PickObject(11,12)"}), groundClick)},
        {"ground, editor on, outdoor actor focused: sent there",
         [](RecordingTargets& t) {
             t.focused = 6; t.objects = {6}; t.flags[6] = {ACTOR}; t.editor = true;
         },
         Concat(prefixEditor, {"PickObject(11,12)", "SendActorTo(6,30,40)"})},
        {"ground, editor off, actor focused: ground click",
         [](RecordingTargets& t) { t.focused = 6; t.objects = {6}; t.flags[6] = {ACTOR}; },
         Concat(Concat(prefix, {"PickObject(11,12)"}), groundClick)},
        {"ground, editor on, indoor actor: ground click",
         [](RecordingTargets& t) {
             // Differs from the row that sends the actor only by the INDOOR flag, which is enough
             // to make it a plain ground click.
             t.focused = 6; t.objects = {6}; t.flags[6] = {ACTOR, INDOOR}; t.editor = true;
         },
         Concat(Concat(prefixEditor, {"PickObject(11,12)"}), groundClick)},
        {"off the ground", [](RecordingTargets& t) { t.ground.valid = false; },
         Concat(prefix, {"PickObject(11,12)"})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.clear();
        // A new recorder per row restores the field defaults that earlier setups changed. The
        // TestImpl and the log are kept, so the log is cleared separately.
        auto fresh = std::make_unique<RecordingTargets>(&log);
        targets = fresh.get();
        // Valid, then x, y and height: 30 and 40 appear in the cell calls, 7 in
        // SetReferenceHeight. The cursor position 11,12 is what PickObject must receive.
        targets->ground = {true, 30.0f, 40.0f, 7.0f};
        targets->cursorX = 11;
        targets->cursorY = 12;
        c.setup(*targets);
        test->SetTargets(std::move(fresh));
        EXPECT_EQ(test->OnMouseLPress(EventData()), c.result);
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(Commands, LeftButtonThroughTheBindings)
{
    Start();
    targets->ground = {true, 30.0f, 40.0f, 7.0f};
    targets->action = "bench";
    targets->buildObject = 8;
    // The press gives the calls up to SetBuildMode(1) and the release the rest. The recorder keeps
    // buildMode at 0 throughout, so the release calls do not rely on reading back mode 1.
    EXPECT_EQ(Stroke({SHIFT}, LEFT),
              (Log{"SetLEMode(0)", "ResetGroundAction()", "SetBuildMode(1)", "CompleteBuildAction()",
                   "OnBuildActionCompleted()", "SetBuildMode(0)", "FinishToolAction()"}))
        << "Shift+click places like a plain click";
    EXPECT_EQ(Stroke({CTRL}, LEFT), (Log{"CompleteBuildAction()", "OnBuildActionCompleted()",
                                         "SetBuildMode(0)", "FinishToolAction()"}))
        << "with Control only the release is handled";
    targets->carried = 4;
    // Press and release each drop the object, since the recorder still reports 4 as carried after
    // the first call.
    EXPECT_EQ(Stroke({}, LEFT), (Log{"DropCarriedObject()", "DropCarriedObject()"}));
    targets->inGame = false;
    EXPECT_EQ(Stroke({}, LEFT), Log{});
}

TEST_F(Commands, RotationByMouseAndByTheRepeatKeys)
{
    Start();
    auto move = [&](int x, int y)
    {
        // Packs y into the upper and x into the lower 16 bits, so (11,75) becomes 75 * 65536 + 11
        // = 4915211. Both must lie between 0 and 65535; a negative x would overwrite the y half.
        Send(evtMouseMove, 0, static_cast<int32_t>((uint32_t(y) << 16) | uint32_t(x)));
    };
    targets->buildMode = 0;
    move(10, 100);
    EXPECT_EQ(log, Log{}) << "no rotation outside mode 1";
    targets->buildMode = 1;
    move(11, 100);
    EXPECT_EQ(log, Log{}) << "the first move only anchors";
    move(11, 75);
    move(12, 80);
    // Only the vertical movement counts, at 0.04 per pixel: 75 - 100 = -25 gives -1, and 80 - 75 =
    // 5 gives 0.2. The second value also shows that each move becomes the new anchor; measured
    // from 100 it would be -0.8.
    EXPECT_EQ(log, (Log{"RotateBuildObject(-1)", "RotateBuildObject(0.2)"}));
    log.clear();
    Send(evtKeyRelease, LEFT); // nothing was pressed: filtered out
    // Called directly to drop the anchor. The log is cleared afterwards because the release may
    // record calls of its own that do not matter here.
    test->OnMouseLRelease(EventData());
    EXPECT_FALSE(test->IsRotationAnchored());
    log.clear();
    move(12, 50);
    // With the old anchor at 80 this move would have logged a rotation of -1.2.
    EXPECT_EQ(log, Log{}) << "after a release the next move anchors again";

    // Held comma turns left once per key repeat (every 0.04 s); a modal level stops it.
    log.clear();
    Send(evtKeyPress, COMMA);
    targets->ground.valid = false;
    EVENTSYSTEM().Update(0.04f);
    EVENTSYSTEM().Update(0.04f);
    Log repeats;
    // Each update also logs AnimateFocus, so only entries that begin with Rotate are kept.
    for (const std::string& e : log)
        if (e.rfind("Rotate", 0) == 0)
            repeats.push_back(e);
    EXPECT_EQ(repeats, (Log{"RotateBuildObject(-0.075)", "RotateBuildObject(-0.075)"}));
    log.clear();
    // Nothing below level 3 runs now. The complete log is compared, without the filter, so the
    // tick commands are shown to stop along with the key repeat.
    EVENTSYSTEM().SetMinimumLevel(3);
    EVENTSYSTEM().Update(0.04f);
    EXPECT_EQ(log, Log{});
    // Lowered again before the comma is released, so that the release is delivered under normal
    // conditions.
    EVENTSYSTEM().SetMinimumLevel(0);
    Send(evtKeyRelease, COMMA);
    Send(evtKeyPress, PERIOD);
    log.clear();
    EVENTSYSTEM().Update(0.04f);
    repeats.clear();
    for (const std::string& e : log)
        if (e.rfind("Rotate", 0) == 0)
            repeats.push_back(e);
    // A single positive entry also proves that the released comma no longer repeats.
    EXPECT_EQ(repeats, Log{"RotateBuildObject(0.075)"});
}

TEST_F(Commands, TicksAnimateTheFocusAndMoveTheBuildObjectInModeZeroOnly)
{
    Start();
    targets->ground = {true, 3.0f, 4.0f, 0.0f};
    EVENTSYSTEM().Update(0.04f);
    // The log was not cleared after Start, so this also shows that start-up itself records no
    // calls. The focus is animated before the build object moves to the cursor's ground point.
    EXPECT_EQ(log, (Log{"AnimateFocus()", "MoveBuildObject(3,4)"}));
    log.clear();
    // In mode 1 the mouse turns the object, so its position has to stay put while the focus
    // animation carries on.
    targets->buildMode = 1;
    EVENTSYSTEM().Update(0.04f);
    EXPECT_EQ(log, Log{"AnimateFocus()"});
}
