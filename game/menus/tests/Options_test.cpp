/*
 * Covers the game options from the table in init/options.ini, through the value files in the
 * settings folder, to the receiver that passes them to the game's systems and the screen that
 * edits them. Tests write small INI files first, then build the object with Make or MakeScreen,
 * which attach a recorder as the receiver. An option has a current and a committed value: row
 * widgets change and apply the current one, Accept stores it in custom.def, and Cancel returns to
 * the committed one. Some options reach no receiver and only mark that a restart is needed.
 */
#include "game/data/Conversions.h"
#include "game/data/IniDocument.h"
#include "game/data/LogFiles.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/environment/CExteriorAreaImpl.h"
#include "game/environment/CWeatherSystemImpl.h"
#include "game/environment/DeepSeaBubblesImpl.h"
#include "game/environment/DeepSeaVolumesImpl.h"
#include "game/environment/EnvironmentWaterViewerSSImpl.h"
#include "game/environment/PlantSystemImpl.h"
#include "game/graphics/CRadarMapImpl.h"
#include "game/graphics/DirectCameraControllerImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/PopUpList.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/hud/GUILoadSaveDialog.h"
#include "game/hud/tests/HudTestSupport.h"
#include "game/menus/GUIOptionsImpl.h"
#include "game/menus/LastGame.h"
#include "game/menus/Utf16TextFile.h"
#include "game/panels/ObjectInfoImpl.h"
#include "game/shell/Application.h"
#include "game/shell/ApplicationConfig.h"

#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>

namespace
{
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// What the options handed over, in order.
struct Recorder : OptionReceiver
{
    struct Call
    {
        OptionTarget target;
        // Volumes, filters, distances and speeds arrive here with the flag false; switches arrive
        // in the flag with 0 here.
        float number;
        bool flag;
    };
    std::vector<Call> calls;
    void Receive(OptionTarget target, float number, bool flag) override
    {
        calls.push_back({target, number, flag});
    }
};

// An option section of init\options.ini.
std::string Section(const std::string& name, const std::string& tab, const std::string& value,
                    int sortIndex, const std::string& element = "",
                    const std::string& extra = "")
{
    std::string text = "[" + name + "]\nOrdner=" + tab + "\nSortIndex=" + std::to_string(sortIndex) +
                       "\n";
    // An empty argument leaves the key out altogether, which is not the same as a key without a
    // value.
    if (!value.empty())
        text += "Defaultvalue=" + value + "\n";
    if (!element.empty())
        text += "GUIElement=" + element + "\n";
    // The extra text is made of whole lines with their own line breaks, because the header of the
    // next section may follow directly.
    return text + extra;
}

// Gives each test an emptied settings folder and a default application configuration. Paths are
// relative to the working directory, so the tests' files land where the options look for them.
class Options : public hudtest::HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        guitest::FreshFolder("settings");
        fs::create_directories("init/config");
        // The configuration is one shared object. It is copied here and written back in TearDown,
        // so the display modes a test invents do not stay behind.
        saved = GetApplicationConfig();
        GetApplicationConfig() = ApplicationConfig();
    }
    void TearDown() override
    {
        // Tests that never call Make have nothing to release. The others let go of their options
        // before HudTest::TearDown runs, while what the base set up is still there.
        if (options)
            options->Release();
        options.reset();
        GetApplicationConfig() = saved;
        shell::InGame() = false;
        HudTest::TearDown();
    }
    static void Write(const std::string& path, const std::string& text)
    {
        // Creates the missing folders on the way; binary mode keeps the line breaks as written.
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The first value of a key of an INI file read without sections ("-" when absent).
    static std::string KeyOf(const std::string& path, const std::string& key)
    {
        // Keys are looked up as the files spell them, in lower case. A bare word such as
        // "nocompression" gives an empty string, "foo=bar,baz" gives "bar", and "-" is kept for a
        // key that is not there.
        IniDocument document(path, false, false);
        const auto* values = document.GetModel().noSection.Find(key);
        return values ? (values->empty() ? "" : values->front()) : "-";
    }
    // The INI files must be written before this call, since a new object answers from them at
    // once. The recorder is attached after construction, so it holds only what later calls hand
    // over. A second call replaces the first object, which the tests use to play the next start of
    // the game.
    GUIOptionsImpl& Make()
    {
        options = std::make_unique<GUIOptionsImpl>();
        recorder = std::make_shared<Recorder>();
        options->SetReceiver(recorder);
        return *options;
    }
    // Adds the widgets to what Make builds. Tests of the table and the files can do without them
    // and call Make alone.
    GUIOptionsImpl& MakeScreen()
    {
        GUIOptionsImpl& made = Make();
        EXPECT_TRUE(made.Init());
        return made;
    }
    static Strings Names(const std::vector<OptionEntry>& table)
    {
        Strings names;
        for (const OptionEntry& option : table)
            names.push_back(option.name);
        return names;
    }
    // The names of the options the visible rows show, in slot order.
    Strings Rows()
    {
        Strings rows;
        for (const GUIOptionsImpl::Slot& slot : options->GetSlots())
            if (slot.name->IsVisible())
                rows.push_back(options->OptionOf(slot.name)->name);
        return rows;
    }
    // Finds the visible row that shows the option. When there is none it fails the test and hands
    // back the first slot, so the caller still has a valid reference to go on with.
    const GUIOptionsImpl::Slot& SlotOf(const std::string& name)
    {
        for (const GUIOptionsImpl::Slot& slot : options->GetSlots())
            if (slot.name->IsVisible() && options->OptionOf(slot.name)->name == name)
                return slot;
        ADD_FAILURE() << name << " has no row";
        return options->GetSlots().front();
    }
    // The standard table of the flow tests: a volume and two restart options.
    static void WriteFlowTable()
    {
        // Musicvolume and Grass are handed to the receiver, while ScreenResolution only marks the
        // restart. The shipped default.cfg repeats the default values and low.cfg differs in all
        // three, so a test can tell which file was read.
        Write("init/options.ini",
              Section("Musicvolume", "sound", "80", 1, "Scrollbar", "ValueRange=0,100\n") +
                  Section("ScreenResolution", "gfx", "1024x768", 2, "Inc/Dec", "NeedRestart=1\n") +
                  Section("Grass", "gfx", "1", 3, "On/Off"));
        Write("init/config/config.ini", "config=default.cfg\n");
        Write("init/config/default.cfg", "musicvolume=80\nscreenresolution=1024x768\ngrass=1\n");
        Write("init/config/low.cfg", "musicvolume=20\nscreenresolution=800x600\ngrass=0\n");
    }
    // Picks a preset through the pop-up list, as a player would, so the screen must have been made
    // with MakeScreen. The names and the entry buttons share one order: with "default" and "low"
    // in the list, "low" is button 1.
    void ChoosePreset(const std::string& name)
    {
        // Filled anew so that files written since the last time are in the list.
        options->FillPresetList();
        const Strings& names = options->GetPresetNames();
        const auto found = std::find(names.begin(), names.end(), name);
        ASSERT_NE(found, names.end()) << name;
        PopUpList* list = options->GetPresetList();
        list->Open();
        list->OnEntryPressed(list->GetEntryButtons()[found - names.begin()]);
    }

    std::unique_ptr<GUIOptionsImpl> options;
    std::shared_ptr<Recorder> recorder;
    ApplicationConfig saved;
};
} // namespace

TEST_F(Options, TheTableFollowsTheKeyRulesAndSortIndex)
{
    // Each section tries a rule. NeedRestart counts by its presence, so even "=0" sets it. The
    // last GUIElement, Ordner and default word win, while Values lines add up. A range runs from
    // its first number to its last, here 0 to 50. Keys are case-sensitive, so "ordner" is ignored,
    // and numbers that cannot be read become 0.
    Write("init/options.ini",
          "// options\n"
          "[Restart]\nNeedRestart=0\nSortIndex=30\n"
          "[Range]\nValueRange=0,100,50\nSortIndex=20\nGUIElement=Inc/Dec\nGUIElement=Scrollbar\n"
          "[Steps]\nValues=low,medium\nValues=high\nDefaultvalue=a,medium\nSortIndex=10\n"
          "[Tabbed]\nOrdner=gfx,sound\nordner=interface\nSortIndex=5\n"
          "[Broken]\nSortIndex=x\nValueRange=y,z\n"
          "[Bare]\nSortIndex=40\n");
    GUIOptionsImpl& table = Make();
    // The order follows SortIndex, 0, 5, 10, 20, 30, 40, and not the file. "Broken" leads because
    // its "x" reads as 0.
    EXPECT_EQ(Names(table.GetOptions()), (Strings{"Broken", "Tabbed", "Steps", "Range", "Restart", "Bare"}));

    EXPECT_TRUE(table.FindOption("Restart")->needRestart);
    EXPECT_FALSE(table.FindOption("Bare")->needRestart);
    const OptionEntry& range = *table.FindOption("Range");
    EXPECT_EQ(range.rangeMin, 0);
    EXPECT_EQ(range.rangeMax, 50);
    EXPECT_EQ(range.guiElement, "Scrollbar");
    const OptionEntry& steps = *table.FindOption("Steps");
    EXPECT_EQ(steps.values, (Strings{"low", "medium", "high"}));
    EXPECT_EQ(steps.value, "medium");
    EXPECT_EQ(steps.committedValue, "medium");
    EXPECT_EQ(table.FindOption("Tabbed")->tab, "sound");
    const OptionEntry& broken = *table.FindOption("Broken");
    EXPECT_EQ(broken.sortIndex, 0);
    EXPECT_EQ(broken.rangeMin, 0);
    EXPECT_EQ(broken.rangeMax, 0);
    const OptionEntry& bare = *table.FindOption("Bare");
    EXPECT_EQ(bare.value, "");
    EXPECT_EQ(bare.tab, "");
    EXPECT_EQ(bare.guiElement, "");
    // -1 stands for no entry chosen in the resolution list.
    EXPECT_EQ(bare.selectedResolution, -1);

    // Names are case-sensitive too: the wrong case finds no entry and gives an empty value.
    EXPECT_EQ(table.FindOption("restart"), nullptr);
    EXPECT_EQ(table.GetOptionValue("Steps"), "medium");
    EXPECT_EQ(table.GetOptionValue("steps"), "");
}

TEST_F(Options, NoTableFileLeavesTheTableEmpty)
{
    GUIOptionsImpl& table = Make();
    EXPECT_TRUE(table.GetOptions().empty());
    EXPECT_EQ(table.FindOption("ScreenResolution"), nullptr);
    EXPECT_EQ(table.GetOptionValue("ScreenResolution"), "");
}

TEST_F(Options, ResolutionAnisotropyAndAntialiasingListsFollowTheHardware)
{
    Write("init/options.ini", Section("ScreenResolution", "gfx", "1024x768", 1) +
                                  Section("AnisotropicFilter", "gfx", "2x", 2) +
                                  Section("Antialiasing", "gfx", "none", 3));
    ApplicationConfig& config = GetApplicationConfig();
    // Each mode lists its antialiasing levels before its width and height, so the antialiasing
    // choices depend on the resolution.
    config.resolutions = {{{0, 2}, 800, 600}, {{0, 1, 2, 4, 17}, 1024, 768}, {{0}, 1280, 1024}};

    // The anisotropy list doubles from 1x while it stays within the limit: 6 gives 1x, 2x and 4x,
    // and 0 gives nothing. Level 0 is "none", 1 is "simple", and 17 also comes out as "none".
    // 640x480 is not among the modes, so nothing is selected and the antialiasing list is empty.
    const struct
    {
        const char* resolution;
        uint32_t maxAnisotropy;
        Strings resolutions, anisotropy, antialiasing;
        int32_t selected;
    } cases[] = {
        {"1024x768", 6, {"800x600", "1024x768", "1280x1024"}, {"1x", "2x", "4x"},
         {"none", "simple", "2x", "4x", "none"}, 1},
        {"800x600", 16, {"800x600", "1024x768", "1280x1024"}, {"1x", "2x", "4x", "8x", "16x"},
         {"none", "2x"}, 0},
        {"640x480", 0, {"800x600", "1024x768", "1280x1024"}, {}, {}, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.resolution);
        config.maxAnisotropy = c.maxAnisotropy;
        Write("init/config/config.ini", "config=x.cfg\n");
        Write("settings/x.cfg", std::string("screenresolution=") + c.resolution + "\n");
        // With a config.ini in the settings folder this counts as a later start, so the resolution
        // comes from settings/x.cfg.
        Write("settings/config.ini", "config=x.cfg\n");
        GUIOptionsImpl& table = Make();
        // The resolutions go first: this call finds the selected mode, and the antialiasing list
        // is built from that mode.
        table.FillResolutionValues();
        table.FillAnisotropyValues();
        table.FillAntialiasingValues();
        EXPECT_EQ(table.FindOption("ScreenResolution")->values, c.resolutions);
        EXPECT_EQ(table.FindOption("ScreenResolution")->selectedResolution, c.selected);
        EXPECT_EQ(table.FindOption("AnisotropicFilter")->values, c.anisotropy);
        EXPECT_EQ(table.FindOption("Antialiasing")->values, c.antialiasing);
    }
}

TEST_F(Options, FirstStartCopiesTheShippedValuesAndKeepsForeignKeys)
{
    Write("init/options.ini", Section("ScreenResolution", "gfx", "640x480", 1) +
                                  Section("Grass", "gfx", "1", 2) +
                                  Section("Musicvolume", "sound", "80", 3));
    Write("init/config/config.ini", "config=medium.cfg\n");
    // Holds the special cases of a shipped file: a bare word, a resolution with a second word that
    // is dropped on reading, and a key the table does not know.
    Write("init/config/medium.cfg",
          "nocompression\nscreenresolution=1024x768,32\ngrass=0\nfoo=bar,baz\n");
    GUIOptionsImpl& table = Make();
    EXPECT_EQ(table.GetCurrentOptionsFile(), "medium.cfg");
    EXPECT_EQ(table.GetOptionValue("ScreenResolution"), "1024x768");
    EXPECT_EQ(table.GetOptionValue("Grass"), "0");
    EXPECT_EQ(table.GetOptionValue("Musicvolume"), "80"); // not in the file: the default
    EXPECT_EQ(table.FindOption("Grass")->committedValue, "1"); // loading does not commit

    // The first start records the file name in the settings folder and writes the copy there,
    // including the default of Musicvolume, which the shipped file lacks.
    EXPECT_EQ(KeyOf("settings/config.ini", "config"), "medium.cfg");
    const std::string copied = "settings/medium.cfg";
    EXPECT_EQ(KeyOf(copied, "screenresolution"), "1024x768");
    EXPECT_EQ(KeyOf(copied, "grass"), "0");
    EXPECT_EQ(KeyOf(copied, "musicvolume"), "80");
    EXPECT_EQ(KeyOf("init/config/medium.cfg", "grass"), "0"); // the shipped file stays

    // The next start reads the settings folder's copy; saving it keeps its other keys and
    // words.
    Write(copied, "nocompression\nscreenresolution=800x600\nfoo=bar,baz\n");
    GUIOptionsImpl& next = Make();
    EXPECT_EQ(next.GetOptionValue("ScreenResolution"), "800x600");
    // The rewritten copy has no grass line, so the default 1 applies and not the 0 of the shipped
    // file.
    EXPECT_EQ(next.GetOptionValue("Grass"), "1");
    next.FindOption("Grass")->value = "0";
    EXPECT_TRUE(next.SaveOptionValues("medium.cfg", "settings"));
    EXPECT_EQ(KeyOf(copied, "grass"), "0");
    EXPECT_EQ(KeyOf(copied, "foo"), "bar");
    EXPECT_EQ(KeyOf(copied, "nocompression"), "");
    // KeyOf shows only the first word, so the raw text is searched to see that the second one
    // survived the saving.
    EXPECT_NE(Read(copied).find("foo=bar,baz"), std::string::npos);
}

TEST_F(Options, NoConfigIniKeepsTheDefaultsAndRecordsAnEmptyEntry)
{
    Write("init/options.ini", Section("Grass", "gfx", "1", 1));
    GUIOptionsImpl& table = Make();
    EXPECT_EQ(table.GetCurrentOptionsFile(), "");
    EXPECT_EQ(table.GetOptionValue("Grass"), "1");
    // The entry is there but has no value; "-" would mean that nothing was recorded.
    EXPECT_EQ(KeyOf("settings/config.ini", "config"), "");
    // The second start finds a config.ini that names no file, which must work like the first.
    GUIOptionsImpl& next = Make();
    EXPECT_EQ(next.GetCurrentOptionsFile(), "");
}

TEST_F(Options, ApplyOptionHandsEachOptionToItsReceiver)
{
    using T = OptionTarget;
    // Shows how the text becomes a number. Volumes and the two distances are divided by 100, so 50
    // gives 0.5 and 250 gives 2.5; TooltipDelay is divided by 10, so 15 gives 1.5. ScrollSpeed
    // stays as it is and "4x" gives 4. The texture filters count from none at 0 to trilinear at 2,
    // whatever the case. Tooltip is turned round, because its target hides the tips: "0" sends
    // true.
    const struct
    {
        const char* name;
        const char* value;
        T target;
        float number;
        bool flag;
    } cases[] = {
        {"Musicvolume", "50", T::MusicVolume, 0.5f, false},
        {"Musicvolume", "0", T::MusicVolume, 0.0f, false},
        {"Musicvolume", "loud", T::MusicVolume, 0.0f, false},
        {"Soundvolume", "100", T::SoundVolume, 1.0f, false},
        {"Speechvolume", "25", T::SpeechVolume, 0.25f, false},
        {"TextureFilter", "Trilinear", T::TextureFilter, 2.0f, false},
        {"TextureFilter", "none", T::TextureFilter, 0.0f, false},
        {"TextureFilter", "bilinear", T::TextureFilter, 1.0f, false},
        {"AnisotropicFilter", "4x", T::AnisotropicFilter, 4.0f, false},
        {"WeatherParticle", "1", T::WeatherParticles, 0.0f, true},
        {"Grass", "0", T::Grass, 0.0f, false},
        {"Grassanimation", "1", T::GrassAnimation, 0.0f, true},
        {"Shadow", "1", T::Shadows, 0.0f, true},
        {"Deepseabubbles", "1", T::DeepSeaBubbles, 0.0f, true},
        {"Deepseavolumes", "1", T::DeepSeaVolumes, 0.0f, true},
        {"Deepseaeffect", "1", T::DeepSeaEffect, 0.0f, true},
        {"Billows", "1", T::Billows, 0.0f, true},
        {"Waterbumpmap", "1", T::WaterBumpMap, 0.0f, true},
        {"WaterfallParticles", "1", T::WaterfallParticles, 0.0f, true},
        {"Radarmap", "0", T::RadarMap, 0.0f, false},
        {"ObjectRenderTexture", "1", T::ObjectRenderTexture, 0.0f, true},
        {"Tooltip", "0", T::ToolTipsHidden, 0.0f, true},
        {"Tooltip", "1", T::ToolTipsHidden, 0.0f, false},
        {"TooltipDelay", "15", T::ToolTipDelay, 1.5f, false},
        {"ScrollSpeed", "40", T::ScrollSpeed, 40.0f, false},
        {"LODFarDistance", "250", T::LodFarDistance, 2.5f, false},
        {"LODHideDistance", "50", T::LodHideDistance, 0.5f, false},
        {"Clouds", "1", T::Clouds, 0.0f, true},
        {"Panorama", "0", T::Panorama, 0.0f, false},
        {"Skydome", "1", T::Skydome, 0.0f, true},
        {"LenseFlare", "1", T::LensFlare, 0.0f, true},
        {"ExtAreaGroundEnabled", "1", T::ExteriorGround, 0.0f, true},
        {"Logging", "0", T::Logging, 0.0f, false},
    };
    std::string table;
    int sort = 0;
    for (const auto& c : cases)
        table += Section(c.name, "gfx", "", ++sort, "", "ValueRange=0,100\n");
    Write("init/options.ini", table);
    // This reference hides the fixture's pointer of the same name; the tests below do the same.
    GUIOptionsImpl& options = Make();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        // Emptied for each row, so the size check proves that one ApplyOption makes exactly one
        // call.
        recorder->calls.clear();
        options.FindOption(c.name)->value = c.value;
        options.ApplyOption(c.name);
        ASSERT_EQ(recorder->calls.size(), 1u);
        EXPECT_EQ(recorder->calls[0].target, c.target);
        EXPECT_FLOAT_EQ(recorder->calls[0].number, c.number);
        EXPECT_EQ(recorder->calls[0].flag, c.flag);
        EXPECT_EQ(options.FindOption(c.name)->value, c.value); // applying changes no value
    }
    // No section of this table has NeedRestart, so applying them all leaves no restart behind.
    EXPECT_FALSE(options.IsRestartPending());
}

TEST_F(Options, OptionsHandedNowhereOnlyMarkTheRestart)
{
    // ShadowDetail has nothing but its restart mark, Icons has no receiver and no mark, and
    // Antialiasing starts with a list that must be replaced.
    Write("init/options.ini",
          Section("ShadowDetail", "gfx", "High", 1, "", "NeedRestart=1\n") +
              Section("Icons", "interface", "1", 2) +
              Section("ScreenResolution", "gfx", "1024x768", 3, "", "NeedRestart=1\n") +
              Section("Antialiasing", "gfx", "none", 4, "", "Values=stale\n"));
    GetApplicationConfig().resolutions = {{{0, 4}, 1024, 768}};
    GUIOptionsImpl& options = Make();
    options.ApplyOption("Icons");
    // A name that is not in the table is passed over without a mark or a call.
    options.ApplyOption("Unknown");
    EXPECT_FALSE(options.IsRestartPending());
    options.ApplyOption("ShadowDetail");
    EXPECT_TRUE(options.IsRestartPending());

    // A resolution rebuilds the antialiasing list of the mode chosen when the list was made.
    EXPECT_EQ(options.FindOption("Antialiasing")->values, Strings{"stale"});
    // Finds 1024x768 among the modes. ApplyOption then rebuilds the antialiasing list from that
    // mode's levels 0 and 4, which gives "none" and "4x".
    options.FillResolutionValues();
    options.ApplyOption("ScreenResolution");
    EXPECT_EQ(options.FindOption("Antialiasing")->values, (Strings{"none", "4x"}));
    EXPECT_EQ(options.GetOptionValue("ScreenResolution"), "1024x768");
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(Options, TheGameReceiverReachesEverySystem)
{
    SystemOptionReceiver receiver;
    using T = OptionTarget;
    // Pairs each target with a question to the system behind it, so the check reads the system's
    // own state and not what was sent.
    const struct
    {
        T target;
        std::function<bool()> state;
    } switches[] = {
        {T::WeatherParticles, [] { return WEATHERSYSTEM().AreParticlesEnabled(); }},
        {T::Grass, [] { return PLANTSYSTEM().IsGrassEnabled(); }},
        {T::GrassAnimation, [] { return PLANTSYSTEM().IsGrassAnimated(); }},
        {T::DeepSeaBubbles, [] { return DEEP_SEA_BUBBLES().IsEnabled(); }},
        {T::DeepSeaVolumes, [] { return DEEP_SEA_VOLUMES().IsEnabled(); }},
        {T::Billows, [] { return WATERVIEWER().AreBillowsEnabled(); }},
        {T::WaterBumpMap, [] { return WATERVIEWER().IsBumpMapEnabled(); }},
        {T::WaterfallParticles, [] { return WATERVIEWER().AreWaterfallsEnabled(); }},
        {T::ObjectRenderTexture, [] { return OBJECTINFO().HasObjectRenderTexture(); }},
        {T::Clouds, [] { return EXTERIORAREA().AreCloudsEnabled(); }},
        {T::Panorama, [] { return EXTERIORAREA().IsPanoramaEnabled(); }},
        {T::Skydome, [] { return EXTERIORAREA().IsSkydomeEnabled(); }},
        {T::ExteriorGround, [] { return EXTERIORAREA().IsGroundEnabled(); }},
        {T::ToolTipsHidden, [] { return GUI().AreToolTipsDisabled(); }},
        {T::Logging, [] { return LOGFILES().IsVerbose(); }},
    };
    // Both positions are tried, because a single one could match by chance the state the system
    // already had.
    for (const bool on : {false, true})
        for (const auto& s : switches)
        {
            SCOPED_TRACE(static_cast<int>(s.target));
            receiver.Receive(s.target, 0.0f, on);
            EXPECT_EQ(s.state(), on);
        }
    // The loop ends with the switches on, which would leave the tool tips hidden for later tests.
    receiver.Receive(T::ToolTipsHidden, 0.0f, false);

    // The radar follows its switch only while it is initialised; the switch stays for later.
    receiver.Receive(T::RadarMap, 0.0f, true);
    EXPECT_EQ(RADARMAP().IsEnabled(), RADARMAP().IsInitialized());
    receiver.Receive(T::RadarMap, 0.0f, false);
    EXPECT_FALSE(RADARMAP().IsEnabled());
    receiver.Receive(T::RadarMap, 0.0f, true);

    GraphicsSettings& graphics = GetGraphicsSettings();
    // The graphics settings are shared, so a full copy is put back after the checks.
    const GraphicsSettings kept = graphics;
    receiver.Receive(T::TextureFilter, 2.0f, false);
    receiver.Receive(T::AnisotropicFilter, 8.0f, false);
    EXPECT_EQ(graphics.textureFilter, 2u);
    EXPECT_EQ(graphics.anisotropy, 8u);
    graphics = kept;

    GraphicSystemImpl& system = GRAPHICSYSTEM();
    receiver.Receive(T::LodFarDistance, 2.5f, false);
    receiver.Receive(T::LodHideDistance, 0.5f, false);
    EXPECT_FLOAT_EQ(system.m_FarDistanceFactor, 2.5f);
    EXPECT_FLOAT_EQ(system.m_HideDistanceFactor, 0.5f);
    // Puts both factors back to 1, as a changed factor would stay in the shared graphic system.
    system.m_FarDistanceFactor = system.m_HideDistanceFactor = 1.0f;

    receiver.Receive(T::ScrollSpeed, 40.0f, false);
    EXPECT_FLOAT_EQ(DIRECTCAMERACONTROLLER().GetScrollSpeed(), 40.0f);
    const float delay = GUI().GetToolTipDelay();
    receiver.Receive(T::ToolTipDelay, 1.5f, false);
    // The delay can be checked only while there is a tool tip. The call after it sends back the
    // value read before.
    if (GUI().GetToolTip())
    {
        EXPECT_FLOAT_EQ(GUI().GetToolTipDelay(), 1.5f);
    }
    receiver.Receive(T::ToolTipDelay, delay, false);
}

TEST_F(Options, ApplyAllReturnsToTheCommittedValues)
{
    WriteFlowTable();
    GUIOptionsImpl& options = Make();
    options.FindOption("Musicvolume")->value = "10";
    // Drops the uncommitted 10 for the committed 80 and hands over all the options. Two calls
    // arrive, for Musicvolume and Grass; ScreenResolution makes none but marks the restart.
    options.ApplyAll();
    EXPECT_EQ(options.GetOptionValue("Musicvolume"), "80");
    EXPECT_TRUE(options.IsRestartPending());
    ASSERT_EQ(recorder->calls.size(), 2u);
    EXPECT_FLOAT_EQ(recorder->calls[0].number, 0.8f);
    // At the start of the game the values take effect anyway, so this way of applying leaves no
    // restart pending.
    options.ApplyAtStart();
    EXPECT_FALSE(options.IsRestartPending());
}

TEST_F(Options, AcceptStoresChangesAndAsksForARestartWhenNeeded)
{
    WriteFlowTable();
    // An older custom.def with foreign content, which Accept has to keep while it adds the option
    // values.
    Write("settings/custom.def", "nocompression\nfoo=bar\n");
    // The empty answer list belongs to the row that must not ask. No and Cancel both store the
    // change and let the game go on; Yes requests the quit. Within a game, Yes also saves it as
    // last.lst first, which shows in the host calls.
    const struct
    {
        const char* name;
        const char* option;
        const char* value;
        std::deque<int> answers;
        bool inGame;
        bool asked, quits;
        std::vector<std::u16string> hostCalls;
    } cases[] = {
        {"volume only", "Musicvolume", "30", {}, false, false, false, {}},
        {"restart, No", "ScreenResolution", "800x600", {platform::IDNO}, false, true, false, {}},
        {"restart, Cancel", "ScreenResolution", "800x600", {platform::IDCANCEL}, false, true,
         false, {}},
        {"restart, Yes in the menu", "ScreenResolution", "800x600", {platform::IDYES}, false,
         true, true, {}},
        {"restart, Yes in a game", "ScreenResolution", "800x600", {platform::IDYES}, true, true,
         true, {u"save last.lst|" + LastGameFolderW()}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        shell::InGame() = c.inGame;
        hostCalls.clear();
        platform::ClearQuitRequest();
        TakeBoxes();
        GUIOptionsImpl& options = Make();
        // Changes and applies the value as a row widget would, but without a screen.
        options.FindOption(c.option)->value = c.value;
        options.ApplyOption(c.option);
        // The answers must be queued before Accept, which opens the box.
        AnswerBoxes(c.answers);
        options.Accept();
        EXPECT_EQ(TakeBoxes().size(), c.asked ? 1u : 0u);
        EXPECT_EQ(platform::IsQuitRequested(), c.quits);
        EXPECT_EQ(hostCalls, c.hostCalls);
        // The mark goes away whatever the answer was, so the same change does not ask twice.
        EXPECT_FALSE(options.IsRestartPending());
        EXPECT_FALSE(options.HasChanges());
        EXPECT_EQ(KeyOf("settings/config.ini", "config"), "custom.def");
        // The files hold the keys in lower case. The cast to unsigned char is needed because
        // tolower is undefined for negative values.
        std::string key = c.option;
        for (char& ch : key)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(KeyOf("settings/custom.def", key), c.value);
        EXPECT_EQ(KeyOf("settings/custom.def", "nocompression"), "");
        EXPECT_EQ(KeyOf("settings/custom.def", "foo"), "bar");
        EXPECT_EQ(options.GetCurrentOptionsFile(), "custom.def");
        // The next start reads the accepted values.
        EXPECT_EQ(GUIOptionsImpl().GetOptionValue(c.option), c.value);
        // Without this the next row would start from the values just accepted. Removing config.ini
        // makes it a first start again, and custom.def goes back to its foreign keys.
        fs::remove("settings/custom.def");
        fs::remove("settings/config.ini");
        Write("settings/custom.def", "nocompression\nfoo=bar\n");
    }
    platform::ClearQuitRequest();
}

TEST_F(Options, AcceptWithoutChangesWritesNothing)
{
    WriteFlowTable();
    GUIOptionsImpl& options = Make();
    // Make has just written this file as a first start. It is removed so that any writing by
    // Accept would show.
    fs::remove("settings/config.ini");
    options.Accept();
    EXPECT_FALSE(fs::exists("settings/custom.def"));
    EXPECT_FALSE(fs::exists("settings/config.ini"));
}

TEST_F(Options, PresetListHoldsTheCfgFilesAndCustom)
{
    WriteFlowTable();
    // "A.CFG" shows that the case of the extension does not matter. The text file and the folder
    // named like a preset must stay out of the list.
    Write("init/config/b.cfg", "");
    Write("init/config/A.CFG", "");
    Write("init/config/notes.txt", "");
    fs::create_directories("init/config/folder.cfg");
    GUIOptionsImpl& options = MakeScreen();
    options.FillPresetList();
    EXPECT_EQ(options.GetPresetNames(), (Strings{"A", "b", "default", "low"}));
    // The entry appears once custom.def exists in the settings folder. It stands last and is not
    // sorted in, or it would come before "default".
    Write("settings/custom.def", "");
    options.FillPresetList();
    EXPECT_EQ(options.GetPresetNames(), (Strings{"A", "b", "default", "low", "custom"}));
    ASSERT_EQ(options.GetPresetList()->GetEntryCount(), 5u);
}

TEST_F(Options, ChoosingAPresetAppliesItAndOkStoresIt)
{
    WriteFlowTable();
    GUIOptionsImpl& options = MakeScreen();
    options.Show();
    ChoosePreset("default"); // the values do not change, the choice counts all the same
    EXPECT_TRUE(options.IsPresetChosen());
    EXPECT_TRUE(options.HasChanges());
    EXPECT_TRUE(options.IsRestartPending());
    // Choosing a preset writes its name to config.ini at once, before OK; Accept then replaces it
    // by custom.def.
    EXPECT_EQ(KeyOf("settings/config.ini", "config"), "default.cfg");
    // The box comes because applying the preset went through ScreenResolution as well, which needs
    // a restart.
    AnswerBoxes({platform::IDNO});
    options.Accept();
    EXPECT_EQ(TakeBoxes().size(), 1u);
    EXPECT_EQ(KeyOf("settings/config.ini", "config"), "custom.def");
    EXPECT_EQ(KeyOf("settings/custom.def", "musicvolume"), "80");

    // The "custom" entry loads the settings folder's custom.def.
    options.Show();
    Write("settings/custom.def", "musicvolume=55\n");
    recorder->calls.clear();
    ChoosePreset("custom");
    EXPECT_EQ(options.GetOptionValue("Musicvolume"), "55");
    // A chosen preset commits its values, unlike the reading at the start, where the committed
    // value stays at the default.
    EXPECT_EQ(options.FindOption("Musicvolume")->committedValue, "55");
    // Musicvolume has the lowest SortIndex and is handed over first: 55 / 100.
    EXPECT_FLOAT_EQ(recorder->calls.front().number, 0.55f);
}

TEST_F(Options, CancelAfterAPresetReturnsToTheFileInUse)
{
    WriteFlowTable();
    GUIOptionsImpl& options = MakeScreen();
    // An accepted change first: from then on custom.def is the file in use.
    options.FindOption("Musicvolume")->value = "30";
    options.Accept();
    ASSERT_EQ(KeyOf("settings/config.ini", "config"), "custom.def");

    options.Show();
    // The preset changes the values and config.ini right away, so Cancel has to undo both. "low"
    // also sets 800x600, so the resolution checked below shows that the values came back as a
    // whole.
    ChoosePreset("low");
    EXPECT_EQ(options.GetOptionValue("Musicvolume"), "20");
    EXPECT_EQ(KeyOf("settings/config.ini", "config"), "low.cfg");
    options.Cancel();
    EXPECT_FALSE(options.IsPresetChosen());
    EXPECT_FALSE(options.IsRestartPending());
    EXPECT_EQ(options.GetOptionValue("Musicvolume"), "30");
    EXPECT_EQ(options.GetOptionValue("ScreenResolution"), "1024x768");
    EXPECT_EQ(KeyOf("settings/config.ini", "config"), "custom.def");
    EXPECT_FALSE(options.HasChanges());

    // Without a preset Cancel only returns to the committed values.
    options.Show();
    options.FindOption("Musicvolume")->value = "90";
    options.Cancel();
    EXPECT_EQ(options.GetOptionValue("Musicvolume"), "30");
}

TEST_F(Options, ValuesThatAreNotNumbersReadAsZero)
{
    Write("init/options.ini",
          Section("Musicvolume", "gfx", "80", 1, "Scrollbar", "ValueRange=0,100\n") +
              Section("TooltipDelay", "gfx", "5", 2, "Scrollbar", "ValueRange=0,30\n"));
    Write("init/config/config.ini", "config=bad.cfg\n");
    // A word in place of a number, and a lone comma, which leaves an empty first value.
    Write("init/config/bad.cfg", "musicvolume=loud\ntooltipdelay=,\n");
    GUIOptionsImpl& options = MakeScreen();
    options.ApplyAtStart();
    // The calls come in the order of SortIndex, the volume and then the delay, both as 0.
    ASSERT_EQ(recorder->calls.size(), 2u);
    EXPECT_FLOAT_EQ(recorder->calls[0].number, 0.0f);
    EXPECT_FLOAT_EQ(recorder->calls[1].number, 0.0f);
    options.Show();
    EXPECT_EQ(SlotOf("Musicvolume").scroll->GetThumbPos(), 0);
}

TEST_F(Options, TheScreenShowsTheRowsOfEachTab)
{
    // Tab "none" appears nowhere and "misc" on both tabs shown here. "Slider" holds 150 in a range
    // that ends at 100, and "Knob" names a kind of widget the screen does not have.
    Write("init/options.ini",
          Section("Hidden", "none", "1", 0, "On/Off") + Section("Everywhere", "misc", "1", 1, "On/Off") +
              Section("Switch", "gfx", "0", 10, "On/Off") +
              Section("Blooming", "gfx", "1", 20, "On/Off") +
              Section("Steps", "gfx", "b", 30, "Inc/Dec", "Values=a,b,c\n") +
              Section("Slider", "gfx", "150", 40, "Scrollbar", "ValueRange=0,100\n") +
              Section("Knob", "gfx", "1", 50, "Knob") +
              Section("Music", "sound", "10", 5, "Scrollbar", "ValueRange=0,100\n") +
              Section("Speech", "sound", "20", 6, "Scrollbar", "ValueRange=0,100\n"));
    GUIOptionsImpl& options = MakeScreen();
    TakeBoxes();
    ASSERT_EQ(options.GetSlots().size(), 10u);
    options.Show();
    EXPECT_TRUE(options.IsOpen());
    // Six options fill six of the ten slots in SortIndex order; the slots left over must be
    // hidden.
    EXPECT_EQ(Rows(), (Strings{"Everywhere", "Switch", "Blooming", "Steps", "Slider", "Knob"}));
    // The unknown kind of widget is logged, but its row stays with the name alone. The searched
    // text is cut short, so only the start of the message has to match.
    EXPECT_NE(LogText("debug.log").find("GUIElement wird noch nicht unterst"), std::string::npos);
    TakeBoxes();
    Layer* root = options.GetLayer();
    EXPECT_FALSE(root->FindGraphicButton(u"selectpreoptionsetting")->IsDisabled());
    EXPECT_FALSE(root->FindGraphicButton(u"load")->IsVisible());
    EXPECT_FALSE(root->FindGraphicButton(u"save")->IsVisible());

    // Widgets by kind: the unavailable "Blooming" shows off whatever its value.
    EXPECT_TRUE(SlotOf("Switch").disabled->IsVisible());
    EXPECT_FALSE(SlotOf("Switch").enabled->IsVisible());
    EXPECT_TRUE(SlotOf("Everywhere").enabled->IsVisible());
    EXPECT_TRUE(SlotOf("Blooming").disabled->IsVisible());
    EXPECT_FALSE(SlotOf("Blooming").enabled->IsVisible());
    // The thumb stops at the end of the range, so 150 shows as 100.
    EXPECT_EQ(SlotOf("Slider").scroll->GetThumbPos(), 100);
    EXPECT_TRUE(SlotOf("Steps").value->IsVisible());
    EXPECT_EQ(SlotOf("Steps").value->GetSourceText(), u"b");
    for (const char* name : {"Knob", "Switch"})
    {
        EXPECT_FALSE(SlotOf(name).scroll->IsVisible()) << name;
        EXPECT_FALSE(SlotOf(name).decrease->IsVisible()) << name;
    }
    EXPECT_FALSE(SlotOf("Knob").disabled->IsVisible());

    // The audio tab: its own options and the one of every tab, nothing to scroll.
    root->UncheckRadioButtons();
    root->FindGraphicButton(u"audiosettings")->SetChecked(true);
    options.ShowAudioTab();
    EXPECT_EQ(Rows(), (Strings{"Everywhere", "Music", "Speech"}));
    // The -1 shows if the range is never filled in. Three rows fit into ten slots, so it has to
    // end at 0.
    int32_t low = -1, high = -1;
    root->FindScrollBar(u"optionsscroll")->GetThumbRange(low, high);
    EXPECT_EQ(high, 0);
    EXPECT_TRUE(root->FindGraphicButton(u"selectpreoptionsetting")->IsDisabled());

    // The level editor shows load and save.
    LEVELEDITOR().SetActive(true);
    // The screen is shown again because the two buttons are expected to appear on opening, not at
    // the moment the editor becomes active.
    options.Show();
    EXPECT_TRUE(root->FindGraphicButton(u"load")->IsVisible());
    EXPECT_TRUE(root->FindText(u"save")->IsVisible());
    LEVELEDITOR().SetActive(false);
    options.Close();
    EXPECT_FALSE(options.IsOpen());
}

TEST_F(Options, RowWidgetsChangeAndApplyTheirOption)
{
    Write("init/options.ini",
          Section("Musicvolume", "gfx", "10", 1, "Scrollbar", "ValueRange=0,100\n") +
              Section("Grass", "gfx", "0", 2, "On/Off") +
              Section("Blooming", "gfx", "0", 3, "On/Off") +
              Section("TextureFilter", "gfx", "bilinear", 4, "Inc/Dec",
                      "Values=none,bilinear,trilinear\n") +
              Section("ShadowDetail", "gfx", "odd", 5, "Inc/Dec", "Values=Lo,Hi\nNeedRestart=1\n"));
    GUIOptionsImpl& options = MakeScreen();
    options.Show();

    ScrollBar* slider = SlotOf("Musicvolume").scroll;
    // Setting the thumb does not stand for a player's move, so the event that reports one is fired
    // after it.
    slider->SetThumbPos(40);
    slider->FireEvent(GUIBase::EventMoved);
    EXPECT_EQ(options.GetOptionValue("Musicvolume"), "40");
    ASSERT_FALSE(recorder->calls.empty());
    EXPECT_FLOAT_EQ(recorder->calls.back().number, 0.4f);

    // The widget named "disabled" is the button shown while the option is off. Clicking it turns
    // the option on and brings up "enabled" in its place, and the other way round.
    SlotOf("Grass").disabled->FireEvent(GUIBase::EventLeftClick);
    EXPECT_EQ(options.GetOptionValue("Grass"), "1");
    EXPECT_TRUE(SlotOf("Grass").enabled->IsVisible());
    EXPECT_TRUE(recorder->calls.back().flag);
    SlotOf("Grass").enabled->FireEvent(GUIBase::EventLeftClick);
    EXPECT_EQ(options.GetOptionValue("Grass"), "0");
    EXPECT_FALSE(recorder->calls.back().flag);

    // An unavailable switch takes the value but its row stays off.
    SlotOf("Blooming").disabled->FireEvent(GUIBase::EventLeftClick);
    EXPECT_TRUE(SlotOf("Blooming").disabled->IsVisible());

    // A press and the repeat of a held button step alike. The list does not wrap: trilinear stays
    // on the way up and none on the way down. "odd" is not in its list, and both directions lead
    // to "Hi", as if it stood just past the last entry.
    const struct
    {
        const char* option;
        const char* start;
        int32_t event;
        bool increase;
        const char* after;
    } steps[] = {
        {"TextureFilter", "bilinear", GUIBase::EventLeftPressed, true, "trilinear"},
        {"TextureFilter", "trilinear", GUIBase::EventLeftRepeat, true, "trilinear"},
        {"TextureFilter", "none", GUIBase::EventLeftPressed, false, "none"},
        {"TextureFilter", "trilinear", GUIBase::EventLeftRepeat, false, "bilinear"},
        {"ShadowDetail", "odd", GUIBase::EventLeftPressed, true, "Hi"},
        {"ShadowDetail", "odd", GUIBase::EventLeftPressed, false, "Hi"},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(std::string(s.option) + " " + s.start);
        // Set behind the screen's back; the click has to start from the option's value and not
        // from the text the row still shows.
        options.FindOption(s.option)->value = s.start;
        recorder->calls.clear();
        const GUIOptionsImpl::Slot& slot = SlotOf(s.option);
        (s.increase ? slot.increase : slot.decrease)->FireEvent(s.event);
        EXPECT_EQ(options.GetOptionValue(s.option), s.after);
        EXPECT_EQ(SlotOf(s.option).value->GetSourceText(), NarrowToWide(s.after));
    }
    // ShadowDetail carries NeedRestart, so its steps have left the mark.
    EXPECT_TRUE(options.IsRestartPending());
    options.Cancel();
}

namespace
{
// Screen rectangles of the widgets, in pixels.
struct OptionsRect
{
    // x1 and y1 lie one past the last pixel, so a width is x1 - x0 and neighbours that touch share
    // a number.
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Equal edges count as inside, so a part may fill its row up to the border.
    bool Holds(const OptionsRect& inner) const
    {
        return inner.x0 >= x0 && inner.y0 >= y0 && inner.x1 <= x1 && inner.y1 <= y1;
    }
};

// Works in absolute pixels, so widgets of different layers can be compared. The 16-bit position
// and size are added as int, so the sum does not wrap.
OptionsRect OptionsRectOf(const GUIBase& widget)
{
    int16_t x, y;
    uint16_t w, h;
    widget.GetAbsolutePixelPosition(x, y);
    widget.GetPixelSize(w, h);
    return OptionsRect{x, y, x + w, y + h};
}

// Lets the failure messages show a rectangle as "x0,y0..x1,y1".
std::ostream& operator<<(std::ostream& out, const OptionsRect& box)
{
    return out << box.x0 << "," << box.y0 << ".." << box.x1 << "," << box.y1;
}
} // namespace

TEST_F(Options, TheRowsSlidersLieInTheirRowsWithTheThumbAtTheValue)
{
    Write("init/options.ini",
          Section("Low", "gfx", "0", 1, "Scrollbar", "ValueRange=0,100\n") +
              Section("Half", "gfx", "50", 2, "Scrollbar", "ValueRange=0,100\n") +
              Section("High", "gfx", "100", 3, "Scrollbar", "ValueRange=0,100\n") +
              Section("Shifted", "gfx", "15", 4, "Scrollbar", "ValueRange=10,20\n") +
              Section("Switch", "gfx", "1", 5, "On/Off"));
    GUIOptionsImpl& options = MakeScreen();
    options.Show();
    const OptionsRect panel = OptionsRectOf(*options.GetLayer()->FindPicture(u"optionssettingback1"));

    // Thumb's left edge as a share of the free track between the two arrows.
    const std::pair<const char*, double> sliders[] = {
        {"Low", 0.0}, {"Half", 0.5}, {"High", 1.0}, {"Shifted", 0.5}};
    for (const auto& [name, share] : sliders)
    {
        SCOPED_TRACE(name);
        ScrollBar* bar = SlotOf(name).scroll;
        ASSERT_TRUE(bar->IsVisibleInHierarchy());
        const OptionsRect row = OptionsRectOf(*bar);
        // Wider than high: the bar lies along its row.
        EXPECT_GT(row.x1 - row.x0, row.y1 - row.y0) << row;
        EXPECT_TRUE(panel.Holds(row)) << row;
        OptionsRect parts[4];
        for (int32_t part = 0; part < 4; ++part)
        {
            ASSERT_NE(bar->GetPart(part), nullptr);
            parts[part] = OptionsRectOf(*bar->GetPart(part));
            EXPECT_TRUE(row.Holds(parts[part])) << part << ": " << parts[part] << " in " << row;
        }
        const OptionsRect& left = parts[ScrollBar::PartLeft];
        const OptionsRect& right = parts[ScrollBar::PartRight];
        const OptionsRect& thumb = parts[ScrollBar::PartThumb];
        EXPECT_EQ(left.x0, row.x0);
        EXPECT_EQ(right.x1, row.x1);
        // The thumb's left edge can travel the gap between the arrows less the thumb's own width.
        // With a gap of 100 and a thumb of 10 that is 90 pixels, so a share of 0.5 lies at 45.
        const double free = (right.x0 - left.x1) - (thumb.x1 - thumb.x0);
        // Also guards the division below against a track without room.
        ASSERT_GT(free, 0.0);
        // 1 / free is the share of one pixel, so the thumb may be off by one for rounding.
        EXPECT_NEAR((thumb.x0 - left.x1) / free, share, 1.0 / free) << thumb;
    }

    // The bars of rows without a slider, and of rows past the table, leave nothing on screen.
    for (const GUIOptionsImpl::Slot& slot : options.GetSlots())
    {
        if (slot.scroll->IsVisible())
            continue;
        // The check asks through the hierarchy, because a part can keep its own visible flag while
        // the bar above it is hidden. A bar may lack a part, hence the null test.
        for (int32_t part = 0; part < 4; ++part)
            if (ButtonBase* button = slot.scroll->GetPart(part))
            {
                EXPECT_FALSE(button->IsVisibleInHierarchy()) << OptionsRectOf(*slot.scroll);
            }
    }
}

TEST_F(Options, ThePresetListHangsUnderItsButtonOnABackgroundCoveringEveryEntry)
{
    WriteFlowTable();
    // A third preset between the others: the sorted list is default, high, low, so entry 1 must
    // read "high".
    Write("init/config/high.cfg", "musicvolume=90\n");
    GUIOptionsImpl& options = MakeScreen();
    options.Show();
    options.GetLayer()->FindGraphicButton(u"selectpreoptionsetting")
        ->FireEvent(GUIBase::EventLeftClick);
    PopUpList* list = options.GetPresetList();
    ASSERT_TRUE(list->GetListLayer()->IsVisible());
    const OptionsRect button = OptionsRectOf(*options.GetLayer()->FindGraphicButton(u"selectpreoptionsetting"));
    const OptionsRect back = OptionsRectOf(*list->GetListLayer()->FindPicture(u"popupbackmid"));
    // The list is flush with the button's right edge and starts where the button ends.
    EXPECT_EQ(back.x1, button.x1);
    EXPECT_EQ(back.y0, button.y1);
    for (TextButton* entry : list->GetEntryButtons())
        EXPECT_TRUE(back.Holds(OptionsRectOf(*entry))) << OptionsRectOf(*entry) << " on " << back;
    EXPECT_TRUE(back.Holds(OptionsRectOf(*list->GetScrollBar()))) << OptionsRectOf(*list->GetScrollBar());
    EXPECT_EQ(list->GetEntryButtons()[1]->GetSourceText(), u"high");
}

TEST_F(Options, LoadAndSaveGoThroughTheDialogsFolder)
{
    WriteFlowTable();
    GUIOptionsImpl& options = MakeScreen();
    GUILoadSaveDialog& dialog = *options.GetDialog();
    EXPECT_EQ(dialog.GetCurrentFolder(), u"init\\config");
    options.FindOption("Musicvolume")->value = "33";
    // False turns the dialog to saving. The name is given without an extension and the file
    // becomes mine.cfg, which config.ini then names as the file in use.
    dialog.SetLoadMode(false);
    dialog.SetFileName(u"mine");
    dialog.GetLayer()->FireEvent(GUIBase::EventConfirm);
    EXPECT_EQ(KeyOf("init/config/mine.cfg", "musicvolume"), "33");
    EXPECT_EQ(KeyOf("settings/config.ini", "config"), "mine.cfg");

    // A value that neither file holds, so the 20 read afterwards can only come from low.cfg.
    options.FindOption("Musicvolume")->value = "1";
    dialog.SetLoadMode(true);
    dialog.SetFileName(u"low");
    dialog.GetLayer()->FireEvent(GUIBase::EventConfirm);
    EXPECT_EQ(options.GetOptionValue("Musicvolume"), "20");
}

TEST_F(Options, InitFailsWhenAGridLacksCellsItsRowsUse)
{
    const std::string bytes = guitest::ReadBytes(hudtest::kData + "/init/menu/optionssetting.txt");
    std::u16string text =
        DecodeUtf16Text(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // The layout row that makes ten buttons, one for each of the ten option rows. The copy below
    // makes nine, so the last row lacks its cell.
    const std::u16string full = u"GraphicButton_Vector||popup|menu\\msgbox_button.png|760|204|24|24|1|10|0|40";
    const size_t at = text.find(full);
    // Stops here if the layout no longer has this exact row; otherwise the test would run on an
    // unchanged layout.
    ASSERT_NE(at, std::u16string::npos);
    text.replace(at, full.size(),
                 u"GraphicButton_Vector||popup|menu\\msgbox_button.png|760|204|24|24|1|9|0|40");
    WriteLayout("optionssetting.txt", text);
    GUIOptionsImpl& options = Make();
    EXPECT_FALSE(options.Init());
    EXPECT_FALSE(options.IsInitialised());
    // Both calls must cope with a screen whose Init failed and whose widgets are incomplete.
    options.Show(); // nothing reaches a widget
    options.Close();
}
