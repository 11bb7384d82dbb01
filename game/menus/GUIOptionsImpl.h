#pragma once
// The user options: the option table read from "init\options.ini" (one section per option:
// tab, default, allowed values, widget kind, range, sort index, restart flag), the user's
// values in an options file named by "config.ini" (settings folder, else the shipped default
// folder), the presets ("*.cfg" of the default folder plus "custom.def" of the settings folder),
// the hand-over of each value to the system it controls, and the options screen
// ("optionssetting.txt") with its three tabs of rows, presets, load/save dialog and OK/cancel.
//
// The table and the stored values are complete as soon as the singleton exists (the start-up
// reads the graphics options from it before the renderer comes up); nothing is applied before
// ApplyAtStart. Files are read relative to the working folder, which is the program's folder
// when the game runs.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class GUILoadSaveDialog;
class GraphicButton;
class Picture;
class PopUpList;
class ScrollBar;
class Text;
struct ResolutionEntry;

struct OptionEntry
{
    std::string name;
    std::string tab; // "gfx", "sound", "interface", "none" (hidden) or any text (every tab)
    std::string value;
    std::string committedValue;
    std::vector<std::string> values;
    std::string guiElement; // "Scrollbar", "On/Off" or "Inc/Dec"
    int32_t rangeMin = 0;
    int32_t rangeMax = 0;
    int32_t sortIndex = 0;
    // Index into the application's display-mode list; -1 for none ("ScreenResolution" only).
    int32_t selectedResolution = -1;
    bool needRestart = false;
};

// What an option is handed to. ApplyOption converts the value and passes it with the target;
// the game's receiver calls the systems, a test may record the calls instead.
enum class OptionTarget
{
    MusicVolume,
    SoundVolume,
    SpeechVolume,
    TextureFilter,     // number: the filter kind (0 none, 1 bilinear, 2 trilinear)
    AnisotropicFilter, // number: the anisotropy
    WeatherParticles,
    Grass,
    GrassAnimation,
    Shadows,
    DeepSeaBubbles,
    DeepSeaVolumes,
    DeepSeaEffect,
    Billows,
    WaterBumpMap,
    WaterfallParticles,
    RadarMap,
    ObjectRenderTexture,
    ToolTipsHidden,
    ToolTipDelay, // seconds
    ScrollSpeed,
    LodFarDistance,
    LodHideDistance,
    Clouds,
    Panorama,
    Skydome,
    LensFlare,
    ExteriorGround,
    Logging,
};

class OptionReceiver
{
public:
    virtual ~OptionReceiver() = default;
    // number carries levels, delays, distances and kinds; flag carries switches.
    virtual void Receive(OptionTarget target, float number, bool flag) = 0;
};

// The game's receiver: the audio system, the graphic system and its settings, the environment
// systems, the radar, the object panel, the GUI's tool tips, the camera and the log.
class SystemOptionReceiver : public OptionReceiver
{
public:
    void Receive(OptionTarget target, float number, bool flag) override;
};

class GUIOptionsImpl : public GUIScreen
{
public:
    // Reads the screen-music table, the option table and the user's values (first start: the
    // shipped values are copied into the settings folder).
    GUIOptionsImpl();
    ~GUIOptionsImpl() override;

    // ---- option table --------------------------------------------------------------------------
    void ReadOptionTable();
    OptionEntry* FindOption(std::string_view name);
    // A copy of the option's value; empty for a name not in the table.
    std::string GetOptionValue(std::string_view name);
    const std::vector<OptionEntry>& GetOptions() const { return m_Options; }
    void FillResolutionValues();
    void FillAnisotropyValues();
    void FillAntialiasingValues();

    // ---- stored values and presets -------------------------------------------------------------
    std::string LocateOptionsFile();
    bool LoadOptionValues(const std::string& file, const std::string& folder);
    bool SaveOptionValues(const std::string& file, const std::string& folder);
    void WriteConfigIni(const std::string& file);
    void Commit();
    bool HasChanges() const;
    void FillPresetList();
    void ChoosePreset();
    void Accept();
    void Cancel();
    void ApplyAtStart();
    const std::string& GetCurrentOptionsFile() const { return m_CurrentOptionsFile; }
    const std::vector<std::string>& GetPresetNames() const { return m_PresetNames; }
    bool IsPresetChosen() const { return m_PresetChosen; }
    bool IsRestartPending() const { return m_RestartPending; }

    // ---- applying ------------------------------------------------------------------------------
    void ApplyOption(std::string_view name);
    void ApplyAll();
    // Null restores the game's receiver.
    void SetReceiver(std::shared_ptr<OptionReceiver> receiver);

    // ---- screen --------------------------------------------------------------------------------
    // Builds the screen; false when the layout, a named widget, a grid (or a cell its rows
    // use), the preset list or the dialog is missing.
    bool Init();
    // Opens the screen, or refreshes it when open.
    void Show();
    void Close();
    // The main GUI's closing of every screen: Close while the screen is open.
    void Hide()
    {
        if (IsOpen())
            Close();
    }
    void FillRows();
    void Reset();
    void Release();

    // Tabs and row handlers (the widgets' events call them).
    void ShowGraphicsTab();
    void ShowAudioTab();
    void ShowInterfaceTab();
    void OnScrollValue(GUIBase* sender);
    void OnStep(GUIBase* sender, int32_t direction);
    void OnSwitch(GUIBase* sender, bool on);
    void OnReapply(GUIBase* sender);
    void OnDialogConfirmed();

    // Widgets for the owner's callers and the tests.
    PopUpList* GetPresetList() const { return m_PresetList.get(); }
    GUILoadSaveDialog* GetDialog() const { return m_Dialog.get(); }
    // Slots in order: block by block, line by line.
    struct Slot
    {
        Text* name = nullptr;
        Text* value = nullptr;
        GraphicButton* decrease = nullptr;
        GraphicButton* increase = nullptr;
        GraphicButton* disabled = nullptr;
        GraphicButton* enabled = nullptr;
        GraphicButton* popup = nullptr;
        ScrollBar* scroll = nullptr;
    };
    const std::vector<Slot>& GetSlots() const { return m_Slots; }
    // The option a row widget stands for (its user data), or null.
    OptionEntry* OptionOf(const GUIBase* widget);

private:
    bool BindWidgets();
    bool CollectSlots();
    void ShowTab(const char* tab);
    void ShowRestartQuestion();
    bool IsListed(const OptionEntry& option, bool gfx, bool sound, bool interface) const;
    static bool IsAvailable(const OptionEntry& option);
    void SetSettingName(const std::string& file);

    std::vector<OptionEntry> m_Options;
    std::string m_CurrentOptionsFile;
    std::vector<std::string> m_PresetNames;
    bool m_PresetChosen = false;
    bool m_RestartPending = false;
    std::shared_ptr<OptionReceiver> m_Receiver;

    Picture* m_Background = nullptr;
    GraphicButton* m_AudioTab = nullptr;
    GraphicButton* m_Exit = nullptr;
    GraphicButton* m_GraphicsTab = nullptr;
    GraphicButton* m_InterfaceTab = nullptr;
    GraphicButton* m_PresetButton = nullptr;
    ScrollBar* m_Scroll = nullptr;
    Text* m_Caption = nullptr;
    Text* m_SettingCaption = nullptr;
    Text* m_SettingName = nullptr;
    GraphicButton* m_Ok = nullptr;
    GraphicButton* m_Cancel = nullptr;
    GraphicButton* m_Load = nullptr;
    GraphicButton* m_Save = nullptr;
    Text* m_OkText = nullptr;
    Text* m_CancelText = nullptr;
    Text* m_LoadText = nullptr;
    Text* m_SaveText = nullptr;
    std::vector<Slot> m_Slots;
    size_t m_PageLines = 0; // lines of block 0
    std::unique_ptr<PopUpList> m_PresetList;
    std::unique_ptr<GUILoadSaveDialog> m_Dialog;
};

TAMBER_DECLARE_SYSTEM(GUIOPTIONS, GUIOptionsImpl)

// The feature name of a graphics feature bit (1 "Icons", 2 "Grass", 4 "Grassanimation",
// 32 "NormalMapping", 64 "Blooming"; empty for any other).
std::string GraphicFeatureName(uint32_t bit);
