// The option table, the user's stored values and presets, and the hand-over of option values
// to their systems. The screen is in GUIOptionsScreen.cpp.
#include "game/menus/GUIOptionsImpl.h"

#include "game/audio/CAudioSystemImpl.h"
#include "game/audio/ScreenMusic.h"
#include "game/data/Conversions.h"
#include "game/data/IniDocument.h"
#include "game/data/LogFiles.h"
#include "game/environment/CExteriorAreaImpl.h"
#include "game/environment/CWeatherSystemImpl.h"
#include "game/environment/DeepSeaBubblesImpl.h"
#include "game/environment/DeepSeaVolumesImpl.h"
#include "game/environment/EnvironmentWaterViewerSSImpl.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/environment/PlantSystemImpl.h"
#include "game/graphics/CLensFlareImpl.h"
#include "game/graphics/CRadarMapImpl.h"
#include "game/graphics/DirectCameraControllerImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/PopUpList.h"
#include "game/gui/Text.h"
#include "game/hud/GUILoadSaveDialog.h"
#include "game/menus/LastGame.h"
#include "game/panels/ObjectInfoImpl.h"
#include "game/shell/Application.h"
#include "game/shell/ApplicationConfig.h"
#include "game/shell/ShellHelpers.h"

#include "platform/win32/Paths.h"

#include <algorithm>
#include <sstream>

// Keeps the game's options as a list of entries, filled first from the option table and then from
// the player's stored values, and hands them to the systems they control. An entry holds two
// values: value is what the screen edits, committedValue is what ApplyAll goes back to. Data
// therefore runs from a file into value, through Commit into committedValue, and through ApplyAll
// and ApplyOption to the receiver. Newly loaded values must be committed before ApplyAll, or it
// overwrites them. Accept stores and commits the edits, while Cancel returns to the committed
// values or, after a preset, to the file used before it.
TAMBER_DEFINE_SYSTEM(GUIOPTIONS, GUIOptionsImpl)

namespace
{
constexpr char kOptionTable[] = "init\\options.ini";
constexpr char kSettingsFolder[] = "settings";
constexpr char kDefaultFolder[] = "init\\config";
constexpr char kConfigFile[] = "config.ini";
constexpr char kCustomFile[] = "custom.def";
// Bits for the message box's buttons, 28 together. ShowRestartQuestion compares the answer with
// the single bit 8.
constexpr int32_t kButtonsYesNoCancel = 8 | 16 | 4;
constexpr int32_t kAnswerYes = 8;

// Lowers A to Z and leaves other bytes alone, so the result does not depend on the locale. Saving
// and loading both pass option names through here; if one side stopped, the stored keys would no
// longer be found.
std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Adds a backslash unless the folder is empty or already ends in a separator: "settings" and
// "config.ini" give "settings\config.ini", an empty folder gives the bare file name.
std::string InFolder(const std::string& folder, const std::string& file)
{
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/')
        return folder + file;
    return folder + "\\" + file;
}

// Cuts at the last dot, so "a.b.cfg" becomes "a.b"; a name without a dot comes back whole.
std::string WithoutExtension(const std::string& file)
{
    const size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// A level: the value over the range's top, 0 and below passed unchanged. A range top of 0 or
// less gives the value itself.
float Level(const OptionEntry& option)
{
    const float value = NarrowToValue(option.value);
    // The range check also keeps the division from a zero divisor. With a range top of 100, "50"
    // becomes 0.5; with a top of 0 it stays 50.
    if (value > 0.0f && option.rangeMax > 0)
        return value / static_cast<float>(option.rangeMax);
    return value;
}

bool Switch(const OptionEntry& option)
{
    return NarrowToBool(option.value);
}
} // namespace

// ---- receiver ---------------------------------------------------------------------------------

void SystemOptionReceiver::Receive(OptionTarget target, float number, bool flag)
{
    GraphicsSettings& graphics = GetGraphicsSettings();
    // Filter kind 2 stays 2, and 0 and 1 both become 1. The lambda reads the settings when it is
    // called, so a new filter kind must be stored before the call.
    const auto samplerKind = [&graphics] { return graphics.textureFilter == 2 ? 2u : 1u; };
    switch (target)
    {
    case OptionTarget::MusicVolume:
        AUDIOSYSTEM().SetMusicVolume(number);
        break;
    case OptionTarget::SoundVolume:
        AUDIOSYSTEM().SetSoundVolume(number);
        break;
    case OptionTarget::SpeechVolume:
        AUDIOSYSTEM().SetSpeechVolume(number);
        break;
    case OptionTarget::TextureFilter:
        graphics.textureFilter = static_cast<uint32_t>(number);
        // The graphic system takes filter kind and anisotropy together, so either option resends
        // the other's last stored value from the settings.
        GRAPHICSYSTEM().SetSamplerFilters(samplerKind(), graphics.anisotropy);
        break;
    case OptionTarget::AnisotropicFilter:
        // Negative numbers are raised to 0 first, because converting a negative float to an
        // unsigned integer is undefined.
        graphics.anisotropy = static_cast<uint32_t>(std::max(0.0f, number));
        GRAPHICSYSTEM().SetSamplerFilters(samplerKind(), graphics.anisotropy);
        break;
    case OptionTarget::WeatherParticles:
        WEATHERSYSTEM().SetParticlesEnabled(flag);
        break;
    case OptionTarget::Grass:
        PLANTSYSTEM().SetGrassEnabled(flag);
        break;
    case OptionTarget::GrassAnimation:
        PLANTSYSTEM().SetGrassAnimation(flag);
        break;
    case OptionTarget::Shadows:
        GRAPHICSYSTEM().SetShadows(flag);
        break;
    case OptionTarget::DeepSeaBubbles:
        DEEP_SEA_BUBBLES().SetEnabled(flag);
        break;
    case OptionTarget::DeepSeaVolumes:
        DEEP_SEA_VOLUMES().SetEnabled(flag);
        break;
    case OptionTarget::DeepSeaEffect:
        GROUNDVIEWER().SetDeepSeaEffectEnabled(flag);
        break;
    case OptionTarget::Billows:
        WATERVIEWER().SetBillowsEnabled(flag);
        break;
    case OptionTarget::WaterBumpMap:
        WATERVIEWER().SetBumpMapEnabled(flag);
        break;
    case OptionTarget::WaterfallParticles:
        WATERVIEWER().SetWaterfallsEnabled(flag);
        break;
    case OptionTarget::RadarMap:
        RADARMAP().SetEnabled(flag);
        break;
    case OptionTarget::ObjectRenderTexture:
        OBJECTINFO().SetObjectRenderTexture(flag);
        break;
    case OptionTarget::ToolTipsHidden:
        GUI().SetToolTipsDisabled(flag);
        break;
    case OptionTarget::ToolTipDelay:
        GUI().SetToolTipDelay(number);
        break;
    case OptionTarget::ScrollSpeed:
        DIRECTCAMERACONTROLLER().SetScrollSpeed(number);
        break;
    case OptionTarget::LodFarDistance:
        GRAPHICSYSTEM().m_FarDistanceFactor = number;
        break;
    case OptionTarget::LodHideDistance:
        GRAPHICSYSTEM().m_HideDistanceFactor = number;
        break;
    case OptionTarget::Clouds:
        EXTERIORAREA().SetCloudsEnabled(flag);
        break;
    case OptionTarget::Panorama:
        EXTERIORAREA().SetPanoramaEnabled(flag);
        break;
    case OptionTarget::Skydome:
        EXTERIORAREA().SetSkydomeEnabled(flag);
        break;
    case OptionTarget::LensFlare:
        LENSFLARE().SetEnabled(flag);
        break;
    case OptionTarget::ExteriorGround:
        EXTERIORAREA().SetGroundEnabled(flag);
        break;
    case OptionTarget::Logging:
        LOGFILES().SetVerbose(flag);
        break;
    }
}

// ---- construction -----------------------------------------------------------------------------

GUIOptionsImpl::GUIOptionsImpl()
    : GUIScreen("optionssetting.txt"), m_Receiver(std::make_shared<SystemOptionReceiver>())
{
    LoadScreenMusicTable();
    Reset();
    ReadOptionTable();
    // The stored values come after the table, because LoadOptionValues fills existing entries and
    // can add none. An option the file does not mention keeps its table default.
    m_CurrentOptionsFile = LocateOptionsFile();
    if (!LoadOptionValues(m_CurrentOptionsFile, kSettingsFolder))
    {
        // With no usable copy in the settings folder the shipped values are read and then written
        // there, so the next start finds them. The entries are not committed yet; ApplyAtStart
        // does that.
        LoadOptionValues(m_CurrentOptionsFile, kDefaultFolder);
        SaveOptionValues(m_CurrentOptionsFile, kSettingsFolder);
    }
}

GUIOptionsImpl::~GUIOptionsImpl() = default;

// ---- option table -----------------------------------------------------------------------------

void GUIOptionsImpl::ReadOptionTable()
{
    m_Options.clear();
    IniDocument file(kOptionTable, false, true);
    if (!file.IsLoaded())
        return;
    for (const auto& section : file.GetModel().sections)
    {
        if (section.key.empty())
            continue; // lines above the first section name no option
        OptionEntry option;
        option.name = section.key;
        for (const auto& key : section.value)
        {
            // Restarts with each key, so the first value of a "ValueRange" key is the lower end
            // and a later one the upper end. A key with a single value leaves rangeMax as it was,
            // 0 by default.
            bool rangeStarted = false;
            for (const std::string& value : key.value)
            {
                if (key.key == "Ordner")
                    option.tab = value;
                else if (key.key == "Defaultvalue")
                    option.value = option.committedValue = value;
                else if (key.key == "Values")
                    option.values.push_back(value);
                else if (key.key == "GUIElement")
                    option.guiElement = value;
                else if (key.key == "NeedRestart")
                    option.needRestart = option.needRestart || !value.empty();
                else if (key.key == "ValueRange")
                {
                    (rangeStarted ? option.rangeMax : option.rangeMin) = NarrowToInt(value);
                    rangeStarted = true;
                }
                else if (key.key == "SortIndex")
                    option.sortIndex = NarrowToInt(value);
            }
        }
        m_Options.push_back(std::move(option));
    }
    // Stable, so options with equal sort indices keep their order from the file. This order is
    // also the order of the rows on the screen, and the row widgets store positions in it; sorting
    // again later would make them point at other options.
    std::stable_sort(m_Options.begin(), m_Options.end(),
                     [](const OptionEntry& a, const OptionEntry& b)
                     { return a.sortIndex < b.sortIndex; });
}

// Compares names with their case, unlike the stored keys, which are lower case. The pointer leads
// into m_Options and is void once ReadOptionTable runs again.
OptionEntry* GUIOptionsImpl::FindOption(std::string_view name)
{
    for (OptionEntry& option : m_Options)
        if (option.name == name)
            return &option;
    return nullptr;
}

std::string GUIOptionsImpl::GetOptionValue(std::string_view name)
{
    const OptionEntry* option = FindOption(name);
    return option ? option->value : std::string();
}

// Replaces the allowed values with the display modes as "widthxheight". One text is added per
// mode, even for equal sizes, so a position in values is also a position in the mode list.
void GUIOptionsImpl::FillResolutionValues()
{
    OptionEntry* option = FindOption("ScreenResolution");
    if (!option)
        return;
    option->values.clear();
    const std::vector<ResolutionEntry>& modes = GetApplicationConfig().resolutions;
    for (size_t i = 0; i < modes.size(); ++i)
    {
        const std::string text =
            std::to_string(modes[i].width) + "x" + std::to_string(modes[i].height);
        option->values.push_back(text);
        // Among modes with the same text the last one wins. When none matches, selectedResolution
        // keeps its earlier value, -1 at first.
        if (text == option->value)
            option->selectedResolution = static_cast<int32_t>(i);
    }
}

void GUIOptionsImpl::FillAnisotropyValues()
{
    OptionEntry* option = FindOption("AnisotropicFilter");
    if (!option)
        return;
    option->values.clear();
    const uint32_t maximum = GetApplicationConfig().maxAnisotropy;
    // Doubles up to the supported maximum: 16 gives "1x", "2x", "4x", "8x" and "16x", and 0 gives
    // an empty list. The 64-bit counter matters for maxima from 2^31 on, where a 32-bit one would
    // wrap to 0 and the loop would not end.
    for (uint64_t step = 1; maximum != 0 && step <= maximum; step *= 2)
        option->values.push_back(std::to_string(step) + "x");
}

// The choices depend on the display mode, so this needs the selectedResolution that
// FillResolutionValues sets. Without a valid one the list ends up empty.
void GUIOptionsImpl::FillAntialiasingValues()
{
    OptionEntry* option = FindOption("Antialiasing");
    if (!option)
        return;
    option->values.clear();
    const OptionEntry* resolution = FindOption("ScreenResolution");
    const std::vector<ResolutionEntry>& modes = GetApplicationConfig().resolutions;
    if (!resolution || resolution->selectedResolution < 0 ||
        static_cast<size_t>(resolution->selectedResolution) >= modes.size())
        return;
    for (const uint32_t mode : modes[static_cast<size_t>(resolution->selectedResolution)]
                                   .multisampleValues)
        option->values.push_back(AntialiasingName(mode));
}

// ---- stored values ----------------------------------------------------------------------------

std::string GUIOptionsImpl::LocateOptionsFile()
{
    std::string folder;
    // The folder is settled by the file's existence alone: a config.ini in the settings folder
    // hides the shipped one even if it then fails to load, and the result is an empty name.
    if (shell::FileExists(kConfigFile, kSettingsFolder))
        folder = kSettingsFolder;
    else if (shell::FileExists(kConfigFile, kDefaultFolder))
        folder = kDefaultFolder;
    else
        return {};
    IniDocument config(InFolder(folder, kConfigFile), false, false);
    if (!config.IsLoaded())
        return {};
    const auto* values = config.GetModel().noSection.Find("config");
    return values && !values->empty() ? values->front() : std::string();
}

// Writes value and leaves committedValue alone, so the caller decides whether the loaded values
// are kept. False means that no option was touched.
bool GUIOptionsImpl::LoadOptionValues(const std::string& file, const std::string& folder)
{
    if (file.empty())
        return false;
    IniDocument document(InFolder(folder, file), false, false);
    if (!document.IsLoaded())
        return false;
    const auto& keys = document.GetModel().noSection;
    for (OptionEntry& option : m_Options)
        if (const auto* values = keys.Find(Lower(option.name)))
            option.value = values->empty() ? std::string() : values->front();
    return true;
}

// Stores the edited values, committed or not, and makes the file the current one. An empty name
// writes no values but still goes into config.ini. The result speaks for the values file alone.
bool GUIOptionsImpl::SaveOptionValues(const std::string& file, const std::string& folder)
{
    bool saved = false;
    if (!file.empty())
    {
        const std::string path = InFolder(folder, file);
        IniDocument document(false, false);
        // Loading the old file first keeps keys in it that belong to no option of the table.
        document.Load(path, false, false); // a new file starts empty
        for (const OptionEntry& option : m_Options)
        {
            document.FindOrAddKey(Lower(option.name));
            document.SetValue(option.value, 0);
        }
        // The folder has to exist before the save; on a first start it may not.
        platform::CreateDirectory(folder);
        saved = document.Save(path);
    }
    WriteConfigIni(file);
    return saved;
}

// Besides writing config.ini this changes m_CurrentOptionsFile and the name on the screen.
// ChoosePreset has to undo the change of m_CurrentOptionsFile for that reason.
void GUIOptionsImpl::WriteConfigIni(const std::string& file)
{
    const std::string path = InFolder(kSettingsFolder, kConfigFile);
    IniDocument config(false, false);
    config.Load(path, false, false);
    config.FindOrAddKey("config");
    config.SetValue(file, 0);
    platform::CreateDirectory(kSettingsFolder);
    config.Save(path);
    m_CurrentOptionsFile = file;
    SetSettingName(file);
}

void GUIOptionsImpl::SetSettingName(const std::string& file)
{
    // Before Init there is no widget for the name, as when the constructor saves the shipped
    // values; the language system is then not asked either.
    if (!m_SettingName)
        return;
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"optionssetting");
    m_SettingName->SetSourceText(language.GetText(NarrowToWide(WithoutExtension(file))));
    m_SettingName->Update();
}

void GUIOptionsImpl::Commit()
{
    for (OptionEntry& option : m_Options)
        option.committedValue = option.value;
}

bool GUIOptionsImpl::HasChanges() const
{
    // ChoosePreset commits the preset's values, so comparing the two values would find no
    // difference although nothing has been accepted yet.
    if (m_PresetChosen)
        return true;
    return std::any_of(m_Options.begin(), m_Options.end(), [](const OptionEntry& option)
                       { return option.value != option.committedValue; });
}

// ---- presets ----------------------------------------------------------------------------------

void GUIOptionsImpl::FillPresetList()
{
    m_PresetNames.clear();
    if (m_PresetList)
        m_PresetList->ClearEntries();
    LanguageImpl& language = LANGUAGE();
    // The entry's number is its position in m_PresetNames, taken after the push: the first name
    // gets 0. ChoosePreset uses it to get from the translated label back to the file name. The
    // names are collected even when there is no list widget.
    const auto addEntry = [this, &language](const std::string& name)
    {
        m_PresetNames.push_back(name);
        if (!m_PresetList)
            return;
        language.SelectFolder(u"optionssetting");
        const std::u16string label = NarrowToWide(name);
        m_PresetList->AddEntry(language.GetText(label), language.GetHint(label),
                               static_cast<int32_t>(m_PresetNames.size() - 1));
    };
    for (const platform::FoundFile& found : platform::FindFiles(kDefaultFolder, "*.cfg"))
        if (!found.isDirectory)
            addEntry(WithoutExtension(found.name));
    // The player's own settings come last, and appear once an accepted change has written them.
    if (shell::FileExists(kCustomFile, kSettingsFolder))
        addEntry("custom");
}

void GUIOptionsImpl::ChoosePreset()
{
    if (!m_PresetList)
        return;
    const std::u16string text = m_PresetList->GetSelectedText();
    if (m_SettingName)
        m_SettingName->SetSourceText(text);
    const int32_t index = m_PresetList->GetSelectedValue();
    // A negative or too large number means no usable selection; no preset is loaded then.
    if (index < 0 || static_cast<size_t>(index) >= m_PresetNames.size())
        return;
    const std::string& name = m_PresetNames[static_cast<size_t>(index)];
    const bool custom = text == u"custom";
    const std::string file = name + (custom ? ".def" : ".cfg");
    // Marks that the committed values come from a preset still to be accepted, which Accept and
    // Cancel both ask about.
    m_PresetChosen = true;
    std::string folder = kDefaultFolder;
    if (custom && shell::FileExists(file, kSettingsFolder))
        folder = kSettingsFolder;
    LoadOptionValues(file, folder);
    // config.ini names the preset from now on; Cancel still returns to the file before it.
    const std::string before = m_CurrentOptionsFile;
    WriteConfigIni(file);
    m_CurrentOptionsFile = before;
    // Has to come before ApplyAll, which copies committedValue over value and would otherwise
    // bring back the settings from before the preset. Since m_CurrentOptionsFile is restored
    // above, choosing a second preset still leaves Cancel the original file.
    Commit();
    ApplyAll();
    Show();
}

void GUIOptionsImpl::Accept()
{
    Close();
    // Asked before Commit, which makes the two values equal and would hide the edits.
    if (HasChanges())
    {
        // Accepted changes go to custom.def whichever file was current, so neither a shipped
        // preset nor a file saved by name is overwritten. The systems need no further call, as the
        // handlers apply edits when they are made.
        SaveOptionValues(kCustomFile, kSettingsFolder);
        WriteConfigIni(kCustomFile);
    }
    Commit();
    m_PresetChosen = false;
    if (!m_RestartPending)
        return;
    // Cleared before the question, so a player who declines is not asked again at the next OK
    // unless a restart option is applied again.
    m_RestartPending = false;
    ShowRestartQuestion();
}

void GUIOptionsImpl::ShowRestartQuestion()
{
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"Global");
    const std::u16string caption = language.GetText(u"Warning");
    const std::u16string text = language.GetText(u"restartbyoptionchanges");
    // Any other answer leaves the game running. The settings have already been stored by Accept,
    // so they are there at the next start.
    if (GUI().ShowMessageBox(caption, text, kButtonsYesNoCancel, false, 1) != kAnswerYes)
        return;
    // Quitting ends the running game, so its state is written first.
    if (shell::InGame())
        WriteLastGame(); // tells the player itself when the save fails
    Application::RequestQuit();
}

void GUIOptionsImpl::Cancel()
{
    Close();
    if (m_PresetChosen)
    {
        m_PresetChosen = false;
        // The file config.ini named before the preset: the one of the start unless an OK or
        // a save since then stored the values elsewhere (accepted settings stay).
        const std::string file = m_CurrentOptionsFile;
        // The settings folder goes first, as at the start; the fallback also finds files saved
        // through the dialog, which uses the default folder.
        if (shell::FileExists(file, kSettingsFolder))
            LoadOptionValues(file, kSettingsFolder);
        else
            LoadOptionValues(file, kDefaultFolder);
        WriteConfigIni(file);
        Commit();
    }
    // Without a preset this alone undoes the edits, because it puts committedValue back into value
    // and hands it out again.
    ApplyAll();
    // After ApplyAll, since ApplyOption sets the flag for restart options whether or not their
    // value differs.
    m_RestartPending = false;
}

void GUIOptionsImpl::ApplyAtStart()
{
    // Until now committedValue holds the table defaults. Without this step ApplyAll would replace
    // the values read from the user's file with them.
    Commit();
    ApplyAll();
    m_RestartPending = false;
}

// ---- applying ---------------------------------------------------------------------------------

void GUIOptionsImpl::SetReceiver(std::shared_ptr<OptionReceiver> receiver)
{
    // Keeps m_Receiver from being null, which ApplyOption relies on. The swap sends nothing; the
    // new receiver hears of a value when it is next applied.
    m_Receiver = receiver ? std::move(receiver) : std::make_shared<SystemOptionReceiver>();
}

void GUIOptionsImpl::ApplyOption(std::string_view name)
{
    OptionEntry* option = FindOption(name);
    if (!option)
        return;
    // Comes before the choice of target, so options without a receiver call can ask for a restart
    // too.
    if (option->needRestart)
        m_RestartPending = true;

    struct Rule
    {
        const char* name;
        OptionTarget target;
        enum Kind
        {
            LevelValue,
            SwitchValue,
            SwitchInverted,
            Scaled,
        } kind;
        float factor;
    };
    // Names must match the option table letter for letter, case included. Scaled factors turn
    // whole numbers into the target's unit: a "TooltipDelay" of 5 becomes 0.5 seconds, an
    // "LODFarDistance" of 150 becomes a factor of 1.5.
    static const Rule kRules[] = {
        {"Musicvolume", OptionTarget::MusicVolume, Rule::LevelValue, 1.0f},
        {"Soundvolume", OptionTarget::SoundVolume, Rule::LevelValue, 1.0f},
        {"Speechvolume", OptionTarget::SpeechVolume, Rule::LevelValue, 1.0f},
        {"WeatherParticle", OptionTarget::WeatherParticles, Rule::SwitchValue, 1.0f},
        {"Grass", OptionTarget::Grass, Rule::SwitchValue, 1.0f},
        {"Grassanimation", OptionTarget::GrassAnimation, Rule::SwitchValue, 1.0f},
        {"Shadow", OptionTarget::Shadows, Rule::SwitchValue, 1.0f},
        {"Deepseabubbles", OptionTarget::DeepSeaBubbles, Rule::SwitchValue, 1.0f},
        {"Deepseavolumes", OptionTarget::DeepSeaVolumes, Rule::SwitchValue, 1.0f},
        {"Deepseaeffect", OptionTarget::DeepSeaEffect, Rule::SwitchValue, 1.0f},
        {"Billows", OptionTarget::Billows, Rule::SwitchValue, 1.0f},
        {"Waterbumpmap", OptionTarget::WaterBumpMap, Rule::SwitchValue, 1.0f},
        {"WaterfallParticles", OptionTarget::WaterfallParticles, Rule::SwitchValue, 1.0f},
        {"Radarmap", OptionTarget::RadarMap, Rule::SwitchValue, 1.0f},
        {"ObjectRenderTexture", OptionTarget::ObjectRenderTexture, Rule::SwitchValue, 1.0f},
        {"Tooltip", OptionTarget::ToolTipsHidden, Rule::SwitchInverted, 1.0f},
        {"TooltipDelay", OptionTarget::ToolTipDelay, Rule::Scaled, 0.1f},
        {"ScrollSpeed", OptionTarget::ScrollSpeed, Rule::Scaled, 1.0f},
        {"LODFarDistance", OptionTarget::LodFarDistance, Rule::Scaled, 0.01f},
        {"LODHideDistance", OptionTarget::LodHideDistance, Rule::Scaled, 0.01f},
        {"Clouds", OptionTarget::Clouds, Rule::SwitchValue, 1.0f},
        {"Panorama", OptionTarget::Panorama, Rule::SwitchValue, 1.0f},
        {"Skydome", OptionTarget::Skydome, Rule::SwitchValue, 1.0f},
        {"LenseFlare", OptionTarget::LensFlare, Rule::SwitchValue, 1.0f},
        {"ExtAreaGroundEnabled", OptionTarget::ExteriorGround, Rule::SwitchValue, 1.0f},
        {"Logging", OptionTarget::Logging, Rule::SwitchValue, 1.0f},
    };

    if (name == "TextureFilter")
    {
        m_Receiver->Receive(OptionTarget::TextureFilter,
                            static_cast<float>(ParseTextureFilter(option->value)), false);
        return;
    }
    if (name == "AnisotropicFilter")
    {
        std::string text = option->value;
        // Undoes the form FillAnisotropyValues writes: "8x" becomes "8" and is passed on as 8.
        // Text without an x goes through unchanged.
        if (const size_t x = text.find('x'); x != std::string::npos)
            text.erase(x, 1);
        m_Receiver->Receive(OptionTarget::AnisotropicFilter,
                            static_cast<float>(NarrowToInt(text)), false);
        return;
    }
    if (name == "ScreenResolution")
    {
        FillAntialiasingValues();
        return;
    }
    for (const Rule& rule : kRules)
    {
        if (name != rule.name)
            continue;
        switch (rule.kind)
        {
        case Rule::LevelValue:
            m_Receiver->Receive(rule.target, Level(*option), false);
            break;
        case Rule::SwitchValue:
            m_Receiver->Receive(rule.target, 0.0f, Switch(*option));
            break;
        // The option says whether tool tips are shown, the target whether they are hidden.
        case Rule::SwitchInverted:
            m_Receiver->Receive(rule.target, 0.0f, !Switch(*option));
            break;
        case Rule::Scaled:
            m_Receiver->Receive(rule.target, NarrowToValue(option->value) * rule.factor, false);
            break;
        }
        return;
    }
    // "ShadowDetail", "Icons" and the options the start-up reads are handed nowhere.
}

void GUIOptionsImpl::ApplyAll()
{
    for (size_t i = 0; i < m_Options.size(); ++i)
    {
        // Drops edits that were not committed. Callers that want to keep them call Commit first.
        m_Options[i].value = m_Options[i].committedValue;
        const std::string name = m_Options[i].name;
        ApplyOption(name);
    }
}

// The names are those of options in the table; IsAvailable compares them to find options the
// graphics hardware settings rule out. A bit with an empty name restricts no option.
std::string GraphicFeatureName(uint32_t bit)
{
    switch (bit)
    {
    case 1:
        return "Icons";
    case 2:
        return "Grass";
    case 4:
        return "Grassanimation";
    case 32:
        return "NormalMapping";
    case 64:
        return "Blooming";
    default:
        return {};
    }
}
