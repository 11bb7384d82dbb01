#pragma once
// The mission of the loaded level: an ordered list of stages, each with its camera, weather and
// money presets, its tutorial flags and arrow and its objectives. One stage is current at a
// time; the level is played stage after stage until the last one is done (level finished) or an
// objective can no longer be met (level lost). The objectives are measured on a timer (every
// 25th event tick) and right after a few player actions; the save-game section "objectives"
// holds the whole mission state.
//
// The kind, folder, object and parameter names are wide text; where they meet the narrow names
// of game objects, build options, statistics or the marketing system they are converted with
// WideToNarrow and NarrowToWide.
//
// Main thread only.
#include "game/shell/Singleton.h"

#include "engine/main/NiPoint3.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class GUIBase;
class GameObject;
class Layer;
class Picture;
struct EventData;

// One objective of a stage.
struct Objective
{
    std::u16string objectiv;   // the kind: one of the kind names (GetKindName)
    std::u16string folder;     // object folder of the object (Button: the widget path)
    std::u16string object;     // object name, widget path, goods or campaign name, by kind
    std::u16string parameter;  // extra argument (AnimalPhoto: the behaviour name)
    uint32_t value = 0;        // target value
    uint32_t currentvalue = 0; // last measured value
    bool objectiveenabled = true;
    bool objectivevisible = true;
    bool reached = false;
    bool forcereached = false; // done for good, no longer evaluated

    bool operator==(const Objective&) const = default;
};

struct ObjectiveCamera
{
    NiPoint3 translation;
    NiPoint3 rotation;
    NiPoint3 offset;
    NiPoint3 heading;
    bool setcamera = false;
    bool enabled = false; // the block is applied to the master camera
    bool smooth = false;

    bool operator==(const ObjectiveCamera&) const = default;
};

struct ObjectiveWeather
{
    std::string lightname;
    int64_t startmoney = 0; // set as the balance when the stage becomes current and usemoney
    float mintemperatur = 0.0f;
    float maxtemperatur = 0.0f;
    float minwind = 0.0f;
    float maxwind = 0.0f;
    float minfog = 0.0f;
    float maxfog = 0.0f;
    float bestweather = 0.0f;
    float worstweather = 0.0f;
    bool useweather = false; // the eight floats go to the weather simulation
    bool usemoney = false;

    bool operator==(const ObjectiveWeather&) const = default;
};

// One stage of the mission.
struct ObjectiveSetting
{
    ObjectiveCamera camera;
    ObjectiveWeather weather;
    std::vector<Objective> objectives; // in display and evaluation order
    std::string arrowname;             // arrow texture in "Menu/Special"; empty: no arrow
    float arrowposx = 0.0f;            // relative screen position
    float arrowposy = 0.0f;
    bool arrowsticky = false; // the arrow follows its target widget
    bool takeover = true;
    bool trigger = false;
    bool enabled = true;   // a disabled stage is skipped when the stages advance
    bool message = false;  // the stage's text shows in the ordinary message box
    bool tutorial = false; // big message box, arrow and widget targets
    bool arrow = false;    // the tutorial arrow shows
    bool piemenu = true;
    bool zoom = true;
    bool bulldozer = true;
    bool fotomode = false;   // the photo overlay mode starts with the stage
    bool huntermode = false; // the hunter overlay mode starts with the stage

    // Every member, floats exactly and strings unit by unit.
    bool operator==(const ObjectiveSetting&) const = default;
};

class GameObjectivesImpl
{
public:
    // The stage and objective counts a save may declare.
    static constexpr int32_t kMaxSettings = 4096;
    static constexpr int32_t kMaxObjectives = 4096;
    // Event ticks between two timed evaluations.
    static constexpr uint16_t kUpdatePeriod = 25;
    // Event ticks between two blinks of the tutorial arrow.
    static constexpr uint16_t kFadingPeriod = 12;

    GameObjectivesImpl();
    virtual ~GameObjectivesImpl();
    GameObjectivesImpl(const GameObjectivesImpl&) = delete;
    GameObjectivesImpl& operator=(const GameObjectivesImpl&) = delete;

    // --- Stages ---
    std::vector<ObjectiveSetting>& GetSettings() { return m_Settings; }
    uint16_t GetSettingCount() const { return static_cast<uint16_t>(m_Settings.size()); }
    uint16_t GetSettingNr() const { return m_SettingNr; }
    // The stage at the index; out of range "Out of Range!" in the error log and a fresh stage
    // with the new-stage defaults (a copy of its own per call, so writing to it changes nothing).
    ObjectiveSetting& GetSetting(uint16_t index);
    // The objectives of a stage; out of range "Out of Range!" and an empty list.
    std::vector<Objective>& GetObjectives(uint16_t index);
    uint32_t GetObjectiveCount(uint16_t index);
    // Kind names, in kind-number order (empty until Init has built the table).
    std::u16string GetKindName(uint16_t index) const;
    int32_t GetKindCount() const { return static_cast<int32_t>(m_KindNames.size()); }
    const std::vector<std::u16string>& GetDefaultFolders() const { return m_DefaultFolders; }
    // The 31 kind names and their default folders, in kind-number order.
    static const std::vector<std::u16string>& KindNames();
    static const std::vector<std::u16string>& KindDefaultFolders();
    // Fills the kind table and the default folder list (Init's first step).
    void BuildKindTable();
    // A new objective: the first kind ("Animals") with the first folder and object of its
    // choice lists when they have any.
    Objective NewObjective();
    // The animation code of an AnimalPhoto behaviour name; -1 when it has none.
    static int32_t GetBehaviourCode(const std::u16string& name);
    static const std::map<std::u16string, int32_t>& BehaviourTable();

    bool IsLevelFinished() const { return m_LevelFinished; }
    bool IsLevelLost() const { return m_LevelLost; }
    int32_t GetSettingSeconds() const { return m_SettingSeconds; }

    // Makes a stage current: presets, selection highlight, build menu, arrow, speech, hunter
    // and photo modes; resetSeconds restarts the stage time.
    void SwitchSetting(uint16_t index, bool resetSeconds);
    // The stage's weather and money presets (nothing out of range).
    void ApplySetting(uint16_t index);
    // The stage's camera block to (when enabled) or from the master camera.
    void ApplySettingCamera(uint16_t index);
    void StoreSettingCamera(uint16_t index);
    // Starts the level's objectives again from stage 0, keeping the stages and targets.
    void Restart();
    // Clears the progress before a level file is written (the objectives start unreached).
    void ResetProgress() { Restart(); }
    // Empties everything; with createDefault, one stage whose objective is the mission
    // briefing's play button.
    void Reset(bool createDefault);
    // Registers the timers "GameObjectivesImpl::UpdateTimed" (every 25th tick) and
    // "GameObjectivesImpl::TimedFading" (every 12th) with the event system (Init's last step).
    bool RegisterTimers();
    // Removes the two timers from the event system.
    void Shutdown();

    // --- Save game: the section "objectives" ---
    bool Save(int32_t context);
    bool Load(int32_t version, bool resetFirst);

    // --- Evaluation ---
    // The timer "GameObjectivesImpl::UpdateTimed" (every 25th tick): evaluates, updates the
    // arrow and adds the AI's game speed to the stage time. Always false.
    bool UpdateTimed(const EventData& event);
    void Evaluate();
    // Player actions reported since the previous evaluation.
    void NotifyButtonPressed(GUIBase* widget);
    void NotifySelection(const std::u16string& name);
    void NotifyGround(const std::u16string& name);
    void NotifyTerraform(const std::u16string& name);
    void NotifyNarcotize(const std::u16string& name);
    void NotifyPhoto(const std::u16string& name, int32_t code);
    // The build system built count pieces of the object.
    void AddBuiltCount(const std::u16string& name, int32_t count);
    void AddBuiltCount(const std::string& name, int32_t count);
    int32_t GetBuiltCount(const std::u16string& name) const;
    int32_t GetBuiltCount(const std::string& name) const;
    // An object entered the zoo's totals: an open counting objective recounts and evaluates
    // 0.1 s later.
    void NotifyObjectAdded(const std::shared_ptr<GameObject>& object = nullptr);
    // The big message box's "nextbutton": the current stage's objectives count as done.
    void ForceCurrentSetting();
    void DelayedEvaluate(float interval, float gameTime, float realTime);
    // An enabled, visible, not force-reached objective of the kind in the current stage of a
    // level still running.
    bool HasOpenObjective(const std::u16string& kind) const;
    // Whether a game object of that name is open (OPEN set).
    bool IsObjectOpen(const std::u16string& name) const;
    // The event lists, for the level editor and tests.
    const std::vector<std::u16string>& GetPressedButtons() const { return m_PressedButtons; }
    const std::vector<std::u16string>& GetSelections() const { return m_Selections; }
    const std::vector<std::u16string>& GetGroundEvents() const { return m_GroundEvents; }
    const std::vector<std::u16string>& GetTerraformEvents() const { return m_TerraformEvents; }
    const std::vector<std::u16string>& GetNarcotized() const { return m_Narcotized; }
    const std::map<std::u16string, int32_t>& GetPhotos() const { return m_Photos; }

    // ===== Start-up, texts, stage messages, arrow, editing and choice lists =====
    // --- Start-up and objective texts ---
    bool Init();
    std::u16string GetObjectiveText(uint16_t setting, uint16_t objective);
    std::u16string GetCurrentValueText(uint16_t setting, uint16_t objective);
    void BuildProduceFoodChoices();

    // --- Stage messages, speech and the tutorial arrow ---
    void ShowStageMessage();
    void PlayStageSpeech();
    bool HasStageSpeech(uint16_t index);
    void UpdateArrow();
    void PositionStickyArrow();
    void SetArrowTarget(const std::u16string& path);
    bool TimedFading(const EventData& event);
    void OnArrowMoved();
    // The GUI is about to delete the widget: a tutorial arrow aimed at it forgets it.
    void OnWidgetDeleted(GUIBase* widget);
    void UpdateSelectionHighlight();
    void LoadArrowHotSpots();
    GUIBase* GetArrowTarget() const { return m_ArrowTarget; }
    Layer* GetArrowLayer() const { return m_ArrowLayer; }
    Picture* GetArrowPicture() const { return m_ArrowPicture; }
    bool IsArrowVisible() const { return m_ArrowVisible; }
    // The hot spot of an arrow texture, (0, 0) for one that init\arrowshotspot.ini does not
    // list.
    std::pair<float, float> GetArrowHotSpot(const std::string& arrowName) const;
    // Whether the arrow's layer and picture still exist; forgets them (and the target) when the
    // GUI has deleted them.
    bool ArrowWidgetsAlive();

    // --- Stage editing ---
    void AppendSetting();
    void InsertSetting(uint16_t index);
    void EraseSetting(uint16_t index);
    void CopySetting(uint16_t from, uint16_t to);
    void AddObjective(uint16_t setting);
    void EraseObjective(uint16_t setting, uint16_t objective);
    void StoreWorldSettings(uint16_t index);
    void BackupSettings();
    void RestoreSettingsBackup();
    void DiscardSettingsBackup();
    bool SettingsChanged();

    // --- Choice lists of the level editor ---
    uint32_t GetFolderChoiceCount(const std::u16string& kind);
    uint32_t GetObjectChoiceCount(const std::u16string& kind);
    uint32_t GetParameterChoiceCount(const std::u16string& kind);
    std::u16string GetFolderChoice(const std::u16string& kind, uint16_t index);
    std::u16string GetObjectChoice(const std::u16string& kind, uint16_t index);
    std::u16string GetTextChoice(const std::u16string& kind, uint16_t index);
    std::u16string GetParameterChoice(const std::u16string& kind, uint16_t index);
    std::u16string GetTextOfObjectChoice(const std::u16string& kind, const std::u16string& object);
    void BuildButtonChoices();
    void BuildSelectionChoices();
    void BuildTrainChoices();
    void BuildOpenObjectChoices();
    void BuildPhotoParameterChoices();
    // The lists of a kind built from the live game objects are made again (with parameters,
    // the photo behaviours as well).
    void RebuildLiveChoices(const std::u16string& kind, bool parameters);
    // The folder, object and text lists of a kind: every game object with the bool variable.
    void BuildFlaggedChoices(const std::u16string& kind, int32_t flag);

    // --- In-game start and end ---
    bool InitIngame();
    void ExitIngame();
    // ===== end of start-up, texts, messages, arrow and editing =====

private:
    // "Out of Range!" to the error log (error) or the debug log, from the given source line.
    static void LogOutOfRange(bool error, uint32_t line);
    // The current-stage index kept inside the stages (0 without stages).
    void ClampSettingNr();
    // One objective's measure; all is cleared when it blocks the stage.
    void EvaluateObjective(ObjectiveSetting& setting, Objective& objective, bool& all);
    void EvaluateCount(ObjectiveSetting& setting, Objective& objective, bool& all);
    void EvaluateTimeout(Objective& objective);
    // Aims the arrow at the object's build-menu button (tutorial stages with an arrow).
    void ArrowToBuildOption(const ObjectiveSetting& setting, const Objective& objective,
                            const std::string& buildFolder);
    // All objectives of the current stage reached: the next enabled stage, or the level won.
    void AdvanceSetting();
    bool IsSingleEmptyLevel() const;
    bool SaveSetting(const ObjectiveSetting& setting, uint32_t index);
    bool LoadSetting(ObjectiveSetting& setting, uint32_t index, int32_t version);
    static bool SaveObjective(const Objective& objective, uint32_t index);
    static bool LoadObjective(Objective& objective, uint32_t index, int32_t version);

    // Arrow layer and picture (owned by the GUI) and the arrow's target (not owned).
    Layer* m_ArrowLayer = nullptr;
    Picture* m_ArrowPicture = nullptr;
    GUIBase* m_ArrowTarget = nullptr;
    std::vector<std::u16string> m_KindNames;
    std::vector<std::u16string> m_DefaultFolders;
    std::vector<ObjectiveSetting> m_Settings;
    std::vector<ObjectiveSetting> m_SettingsBackup;
    // Filled between two evaluations, emptied at the end of every evaluation.
    std::vector<std::u16string> m_PressedButtons;
    std::vector<std::u16string> m_Selections;
    std::vector<std::u16string> m_GroundEvents;
    std::vector<std::u16string> m_TerraformEvents;
    std::vector<std::u16string> m_Narcotized;
    std::map<std::u16string, int32_t> m_Photos;
    // Kept until Restart or Reset.
    std::map<std::u16string, int32_t> m_BuiltCounts;
    uint16_t m_SettingNr = 0;
    bool m_MessageShown = false;
    bool m_LevelFinished = false;
    bool m_LevelLost = false;
    bool m_ArrowVisible = false;
    std::map<std::string, std::pair<float, float>> m_ArrowHotSpots;
    int32_t m_SettingSeconds = 0; // in AI steps of the game speed

    // Choice lists of the level editor, by kind name.
    std::map<std::u16string, std::vector<std::u16string>> m_FolderChoices;
    std::map<std::u16string, std::vector<std::u16string>> m_ObjectChoices;
    std::map<std::u16string, std::vector<std::u16string>> m_TextChoices;
    std::map<std::u16string, std::vector<std::u16string>> m_ParameterChoices;
};

TAMBER_DECLARE_SYSTEM(GAMEOBJECTIVES, GameObjectivesImpl)
