/*
 * Holds a level's stages of objectives, judges the current stage and moves the level on to the
 * next one, to victory or to defeat. UpdateTimed drives the regular pass: Evaluate measures the
 * open objectives against statistics, economy and events noted by methods such as NotifySelection,
 * then empties the event lists. When nothing holds the stage back, AdvanceSetting makes the next
 * enabled stage current through SwitchSetting, which applies its weather and money. Save writes
 * stages and objectives as nested numbered sections; Load reads them by version and resumes
 * through SwitchSetting. m_SettingNr names the current stage throughout.
 */
#include "game/economy/GameObjectivesImpl.h"

#include "game/ai/AIMarketingSystemImpl.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/data/Conversions.h"
#include "game/data/LogFiles.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/GlobalNames.h"
#include "game/economy/LevelDescription.h"
#include "game/economy/StatisticImpl.h"
#include "game/editor/LECameraImpl.h"
#include "game/editor/LEGlobalGameSettingsImpl.h"
#include "game/editor/LEObjectivesImpl.h"
#include "game/editor/LESettingsImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/gui/GUIBase.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GUIMessageBoxBig.h"
#include "game/gui/Layer.h"
#include "game/hud/Digits.h"
#include "game/hud/FrontEndImpl.h"
#include "game/menus/GUILevelSelectionImpl.h"
#include "game/menus/MissionbriefingImpl.h"
#include "game/menus/MissionendImpl.h"
#include "game/menus/NameTables.h"
#include "game/panels/GUIObjectivesImpl.h"
#include "game/panels/HuntermodeImpl.h"
#include "game/panels/ObjectInfoImpl.h"
#include "game/shell/Application.h"
#include "game/shell/EventSystemImpl.h"
#include "game/shell/TimerImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <iterator>

TAMBER_DEFINE_SYSTEM(GAMEOBJECTIVES, GameObjectivesImpl)

namespace
{
void LogLoadError(std::u16string_view text)
{
    // The file and position are set on the shared log beforehand, because LogError itself takes
    // only the flag and the text.
    LogFiles& log = LOGFILES();
    log.m_File = u"Application\\Source\\GameObjectives";
    log.m_Line = 0;
    log.LogError(false, text);
}

// Names the numbered sections of a save game: 's' and 3 give "s3". Saving and loading both use it,
// so the names agree.
std::string Indexed(char prefix, uint32_t index)
{
    return prefix + std::to_string(index);
}

bool Contains(const std::vector<std::u16string>& list, const std::u16string& entry)
{
    return std::find(list.begin(), list.end(), entry) != list.end();
}

// The event tick kind of the event system.
constexpr int32_t kTickEvent = 2;
// Registering and unregistering must use the same name, so both take it from here.
constexpr char kUpdateTimer[] = "GameObjectivesImpl::UpdateTimed";
constexpr char kFadingTimer[] = "GameObjectivesImpl::TimedFading";
} // namespace

GameObjectivesImpl::GameObjectivesImpl()
{
    LoadArrowHotSpots();
}

GameObjectivesImpl::~GameObjectivesImpl() = default;

// Marks a bad index in the log and does nothing more; the caller still has to return or hand out a
// substitute. The flag error chooses between an error entry and a debug entry.
void GameObjectivesImpl::LogOutOfRange(bool error, uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = u"Application\\Source\\GameObjectives";
    log.m_Line = line;
    if (error)
        log.LogError(false, u"Out of Range!");
    else
        log.LogDebug(false, u"Out of Range!");
}

// Built once on first use and then shared, so the returned reference stays valid. NewObjective
// takes the front entry, so the list must not be empty.
const std::vector<std::u16string>& GameObjectivesImpl::KindNames()
{
    // The kinds are the objective categories the menus name, in the same order.
    static const std::vector<std::u16string> names(std::begin(ObjectiveCategoryNames),
                                                   std::end(ObjectiveCategoryNames));
    return names;
}

// The position is all that ties a folder to a kind, as the list names no kinds; an empty text
// holds the place where there is no folder. An entry inserted in the middle shifts every folder
// after it.
const std::vector<std::u16string>& GameObjectivesImpl::KindDefaultFolders()
{
    static const std::vector<std::u16string> folders = {u"animal",
                                                        u"animal",
                                                        u"animal",
                                                        u"plant",
                                                        u"staffhome",
                                                        u"animaldevice",
                                                        u"service",
                                                        u"decoration",
                                                        u"",
                                                        u"",
                                                        u"",
                                                        u"",
                                                        u"",
                                                        u"",
                                                        u"",
                                                        u"Button",
                                                        u"",
                                                        u"fencetool",
                                                        u"ground",
                                                        u"",
                                                        u"terraform",
                                                        u"",
                                                        u"Selection",
                                                        u"Train",
                                                        u"",
                                                        u"marketing",
                                                        u"OpenObject",
                                                        u"ProduceFood",
                                                        u"AverageTrain",
                                                        u"animal",
                                                        u"animal"};
    return folders;
}

void GameObjectivesImpl::BuildKindTable()
{
    // GetKindName reads this copy, so until this method has run it treats every index as out of
    // range.
    m_KindNames = KindNames();
    m_DefaultFolders = KindDefaultFolders();
}

// Ties the behaviour names offered as photo parameters to the codes that photos are compared with.
// BuildPhotoParameterChoices lists the keys and GetBehaviourCode looks them up, so one new row
// serves both.
const std::map<std::u16string, int32_t>& GameObjectivesImpl::BehaviourTable()
{
    static const std::map<std::u16string, int32_t> table = {
        {u"fight", 117},         {u"run", 121},
        {u"sneak", 123},         {u"climb", 124},
        {u"swim", 134},          {u"overhand", 163},
        {u"higheatforage", 171}, {u"weatseafood", 183},
        {u"higheatbamboo", 189}, {u"higheateucalyptus", 191},
        {u"watering", 204},      {u"shit", 205},
        {u"preen", 206},         {u"cleanother", 208},
        {u"play", 210},          {u"scrape", 216},
        {u"wallow", 217},        {u"copulate", 218}};
    return table;
}

// An unknown or empty name gives -1, a value that no row of the table holds.
int32_t GameObjectivesImpl::GetBehaviourCode(const std::u16string& name)
{
    auto it = BehaviourTable().find(name);
    return it == BehaviourTable().end() ? -1 : it->second;
}

Objective GameObjectivesImpl::NewObjective()
{
    Objective objective;
    objective.objectiv = KindNames().front();
    // Both counts are checked first because GetFolderChoice and GetObjectChoice would log a
    // missing entry. Without choices, folder and object stay as the default constructor left them.
    if (GetFolderChoiceCount(objective.objectiv) != 0 &&
        GetObjectChoiceCount(objective.objectiv) != 0)
    {
        objective.folder = GetFolderChoice(objective.objectiv, 0);
        objective.object = GetObjectChoice(objective.objectiv, 0);
    }
    return objective;
}

// The reference points into m_Settings and may go stale when stages are added or erased. A bad
// index yields one shared fallback that is reset on each such call, so whatever a caller writes
// into it doesn't last.
ObjectiveSetting& GameObjectivesImpl::GetSetting(uint16_t index)
{
    if (index < m_Settings.size())
        return m_Settings[index];
    LogOutOfRange(true, 969);
    static ObjectiveSetting fallback;
    fallback = ObjectiveSetting();
    return fallback;
}

std::vector<Objective>& GameObjectivesImpl::GetObjectives(uint16_t index)
{
    return GetSetting(index).objectives;
}

uint32_t GameObjectivesImpl::GetObjectiveCount(uint16_t index)
{
    return static_cast<uint32_t>(GetObjectives(index).size());
}

std::u16string GameObjectivesImpl::GetKindName(uint16_t index) const
{
    if (index < m_KindNames.size())
        return m_KindNames[index];
    LogOutOfRange(false, 431);
    return {};
}

void GameObjectivesImpl::ClampSettingNr()
{
    // With 3 stages a number of 5 becomes 2. An empty list gives 0, which then names no stage, so
    // users of the number still have to compare it with the size.
    if (m_Settings.empty())
        m_SettingNr = 0;
    else if (m_SettingNr >= m_Settings.size())
        m_SettingNr = static_cast<uint16_t>(m_Settings.size() - 1);
}

// Makes a stage current and brings the game in line with it: weather and money first, then the
// displays, the arrow and the speech. resetSeconds is true when a stage begins; Load passes false,
// because it resumes a stage whose elapsed seconds it has just read.
void GameObjectivesImpl::SwitchSetting(uint16_t index, bool resetSeconds)
{
    // Without that stage there is nothing to make current; the current index stays valid.
    if (index >= m_Settings.size())
        return;
    m_SettingNr = index;
    ApplySetting(index);
    UpdateSelectionHighlight();
    FRONTEND().Show();
    UpdateArrow();
    PlayStageSpeech();
    if (resetSeconds)
        m_SettingSeconds = 0;

    HuntermodeImpl& hunter = HUNTERMODE();
    if (!hunter.IsPresent())
        return;
    // fotomode stages ask for mode 2 and huntermode stages for mode 1, and only if another mode is
    // active. While the editor is active neither is requested.
    const ObjectiveSetting& setting = m_Settings[index];
    const bool editor = LEVELEDITOR().IsActive();
    if (setting.fotomode && hunter.GetMode() != 2 && !editor)
        hunter.SetMode(2);
    if (setting.huntermode && hunter.GetMode() != 1 && !editor)
        hunter.SetMode(1);
    // Closes a mode still shown from the stage before when the new stage wants neither, and closes
    // it in any case while the editor is active.
    if ((hunter.IsShown() && !setting.fotomode && !setting.huntermode) || editor)
        hunter.Leave();
}

// Writes the stage's weather limits and start money into the world, each under its own flag, so a
// stage can change one and leave the other alone. The camera isn't part of this;
// ApplySettingCamera handles it.
void GameObjectivesImpl::ApplySetting(uint16_t index)
{
    if (index >= m_Settings.size())
        return;
    const ObjectiveWeather& weather = m_Settings[index].weather;
    if (weather.useweather)
    {
        CAIWeatherSystemImpl& system = AIWEATHERSYSTEM();
        system.GetSetting(names::WeatherMinTemp) = weather.mintemperatur;
        system.GetSetting(names::WeatherMaxTemp) = weather.maxtemperatur;
        system.GetSetting(names::WeatherMinWind) = weather.minwind;
        system.GetSetting(names::WeatherMaxWind) = weather.maxwind;
        system.GetSetting(names::WeatherMinFog) = weather.minfog;
        system.GetSetting(names::WeatherMaxFog) = weather.maxfog;
        system.GetSetting(names::WeatherMinWeather) = weather.bestweather;
        system.GetSetting(names::WeatherMaxWeather) = weather.worstweather;
    }
    if (weather.usemoney)
        ECOSIM().SetMoneyAccount(weather.startmoney);
    // The open environment panel shows the switched values (its Show reads them afresh).
    LEGlobalGameSettingsImpl& environment = LEGLOBALGAMESETTINGS();
    if (environment.IsShown())
        environment.Show();
}

namespace
{
std::shared_ptr<GameObject> MasterCamera()
{
    // The pointer starts out empty and the lookup's own result isn't used, so both callers test
    // the pointer before they use it.
    std::shared_ptr<GameObject> camera;
    GAMEOBJECTMANAGER().GetObjectPtr(CAMERASYSTEM().GetMaster(), camera);
    return camera;
}

// Overwrites the vector in place if the object has it and adds it otherwise. id and name must
// denote the same variable, since the lookup goes by the one and the adding by the other.
void SetVector(GameObject& object, int32_t id, const char* name, const NiPoint3& value)
{
    if (NiPoint3* variable = object.FindVec3Variable(id))
        *variable = value;
    else
        object.AddVec3Variable(name, value);
}

// Leaves value untouched when the object lacks the variable, so StoreSettingCamera then keeps the
// vector the stage had before.
void GetVector(const GameObject& object, int32_t id, NiPoint3& value)
{
    bool found = false;
    const NiPoint3& variable = object.FindVec3Variable(id, found);
    if (found)
        value = variable;
}
} // namespace

void GameObjectivesImpl::ApplySettingCamera(uint16_t index)
{
    if (index >= m_Settings.size())
    {
        LogOutOfRange(true, 969);
        return;
    }
    const ObjectiveCamera& camera = m_Settings[index].camera;
    // A stage whose camera isn't enabled leaves the present view alone, and this isn't an error.
    if (!camera.enabled)
        return;
    std::shared_ptr<GameObject> master = MasterCamera();
    if (!master)
        return;
    SetVector(*master, TRANSLATION, "translation", camera.translation);
    SetVector(*master, ROTATION, "rotation", camera.rotation);
    SetVector(*master, OFFSET, "offset", camera.offset);
    SetVector(*master, HEADING, "heading", camera.heading);
    // Comes last, so that the update sees all four new vectors and not a mixture of old and new
    // ones.
    CAMERASYSTEM().UpdateAllCameras();
}

void GameObjectivesImpl::StoreSettingCamera(uint16_t index)
{
    if (index >= m_Settings.size())
    {
        LogOutOfRange(true, 969);
        return;
    }
    std::shared_ptr<GameObject> master = MasterCamera();
    if (!master)
        return;
    // camera.enabled is neither checked nor set here: storing a view doesn't make
    // ApplySettingCamera use it.
    ObjectiveCamera& camera = m_Settings[index].camera;
    GetVector(*master, TRANSLATION, camera.translation);
    GetVector(*master, ROTATION, camera.rotation);
    GetVector(*master, OFFSET, camera.offset);
    GetVector(*master, HEADING, camera.heading);
}

void GameObjectivesImpl::Restart()
{
    // Wipes only the progress. The targets, the kinds and the enabled and visible flags stay, so
    // the same level can be played again without loading it.
    for (ObjectiveSetting& setting : m_Settings)
        for (Objective& objective : setting.objectives)
        {
            objective.reached = false;
            objective.forcereached = false;
            objective.currentvalue = 0;
        }
    m_LevelFinished = false;
    m_LevelLost = false;
    m_PressedButtons.clear();
    // Stage 0 is taken even if it isn't enabled, unlike in AdvanceSetting, which passes over
    // disabled stages.
    SwitchSetting(0, true);
    m_MessageShown = false;
    // Fence objectives take their progress from these counts, which outlast the single passes;
    // left in place, they would fulfil the objective again at once.
    m_BuiltCounts.clear();
    STATISTIC().Reset();
    if (GUIMessageBoxBig* big = GUI().GetMessageBoxBig())
    {
        big->SetNextButtonEnabled(false);
        big->Hide();
    }
    STATISTIC().Recount();
    FRONTEND().Show();
}

// Drops the stages, their backup and all noted events. With createDefault it then builds a minimal
// level: one stage whose single objective is a press of the briefing's play button.
void GameObjectivesImpl::Reset(bool createDefault)
{
    m_Settings.clear();
    m_SettingsBackup.clear();
    m_SettingNr = 0;
    m_LevelFinished = false;
    m_LevelLost = false;
    m_PressedButtons.clear();
    m_Selections.clear();
    m_GroundEvents.clear();
    m_TerraformEvents.clear();
    m_Narcotized.clear();
    m_Photos.clear();
    m_BuiltCounts.clear();
    m_SettingSeconds = 0;
    if (!createDefault)
        return;
    // m_SettingNr is 0 by now, so AppendSetting creates stage 0, has nothing to copy and makes it
    // current. The accesses to m_Settings[0] below rely on that.
    AppendSetting();
    AddObjective(0);
    Objective& objective = m_Settings[0].objectives.back();
    objective.objectiv = u"Button";
    objective.value = 1;
    // This must match the text that NotifyButtonPressed builds, layer and widget name joined by
    // ">", character for character.
    objective.object = u"missionbriefing>play";
    objective.folder = objective.object;
    m_Settings[0].message = true;
    // The editor's stage list shows the fresh stage.
    LESettingsImpl& stageList = LESETTINGS();
    if (stageList.GetLayer() && stageList.GetLayer()->IsVisibleInHierarchy())
        stageList.Refresh();
}

bool GameObjectivesImpl::RegisterTimers()
{
    // Both registrations run before their results are joined, so a failure of the first doesn't
    // keep the second from being tried. The handlers hold this, so Shutdown has to remove them
    // before the object goes away.
    EventSystemImpl& events = EVENTSYSTEM();
    const bool update = events.RegisterHandler(
        kUpdateTimer, [this](EventData event) { return UpdateTimed(event); }, kTickEvent, 0, 0,
        kUpdatePeriod);
    const bool fading = events.RegisterHandler(
        kFadingTimer, [this](EventData event) { return TimedFading(event); }, kTickEvent, 0, 0,
        kFadingPeriod);
    return update && fading;
}

void GameObjectivesImpl::Shutdown()
{
    EVENTSYSTEM().UnregisterHandler(kUpdateTimer, kTickEvent);
    EVENTSYSTEM().UnregisterHandler(kFadingTimer, kTickEvent);
}

// --- Save game ---------------------------------------------------------------------------

bool GameObjectivesImpl::SaveObjective(const Objective& objective, uint32_t index)
{
    // The chain stops at the first write that fails, and the method returns false. The names must
    // stay the same as those LoadObjective asks for.
    LoadSaveImpl& doc = XMLDOCUMENT();
    LoadSaveImpl::ScopedSection section(Indexed('o', index));
    return section.IsOpen() && doc.WriteWString("objectiv", objective.objectiv) &&
           doc.WriteWString("folder", objective.folder) &&
           doc.WriteWString("object", objective.object) &&
           doc.WriteWString("parameter", objective.parameter) &&
           doc.WriteLong("value", static_cast<int32_t>(objective.value)) &&
           doc.WriteLong("currentvalue", static_cast<int32_t>(objective.currentvalue)) &&
           doc.WriteBool("objectiveenabled", objective.objectiveenabled) &&
           doc.WriteBool("objectivevisible", objective.objectivevisible) &&
           doc.WriteBool("reached", objective.reached) &&
           doc.WriteBool("forcereached", objective.forcereached);
}

bool GameObjectivesImpl::SaveSetting(const ObjectiveSetting& setting, uint32_t index)
{
    // The section object lives until the method returns, so the objectives written at the end lie
    // inside it: "s0" holds "o0", "o1" and so on.
    LoadSaveImpl& doc = XMLDOCUMENT();
    LoadSaveImpl::ScopedSection section(Indexed('s', index));
    const ObjectiveCamera& c = setting.camera;
    const ObjectiveWeather& w = setting.weather;
    const bool ok =
        section.IsOpen() && doc.WriteBool("takeover", setting.takeover) &&
        doc.WriteBool("trigger", setting.trigger) && doc.WriteBool("enabled", setting.enabled) &&
        doc.WriteBool("message", setting.message) && doc.WriteBool("tutorial", setting.tutorial) &&
        doc.WriteBool("arrow", setting.arrow) && doc.WriteBool("piemenu", setting.piemenu) &&
        doc.WriteBool("zoom", setting.zoom) && doc.WriteBool("bulldozer", setting.bulldozer) &&
        doc.WriteString("arrowname", setting.arrowname) &&
        doc.WriteFloat("arrowposx", setting.arrowposx) &&
        doc.WriteFloat("arrowposy", setting.arrowposy) &&
        doc.WriteBool("arrowsticky", setting.arrowsticky) &&
        doc.WriteBool("fotomode", setting.fotomode) &&
        doc.WriteBool("huntermode", setting.huntermode) &&
        doc.WriteFloat("camera.translation.x", c.translation.x) &&
        doc.WriteFloat("camera.translation.y", c.translation.y) &&
        doc.WriteFloat("camera.translation.z", c.translation.z) &&
        doc.WriteFloat("camera.rotation.x", c.rotation.x) &&
        doc.WriteFloat("camera.rotation.y", c.rotation.y) &&
        doc.WriteFloat("camera.rotation.z", c.rotation.z) &&
        doc.WriteFloat("camera.offset.x", c.offset.x) &&
        doc.WriteFloat("camera.offset.y", c.offset.y) &&
        doc.WriteFloat("camera.offset.z", c.offset.z) &&
        doc.WriteFloat("camera.heading.x", c.heading.x) &&
        doc.WriteFloat("camera.heading.y", c.heading.y) &&
        doc.WriteFloat("camera.heading.z", c.heading.z) &&
        doc.WriteBool("camera.setcamera", c.setcamera) &&
        doc.WriteBool("camera.enabled", c.enabled) && doc.WriteBool("camera.smooth", c.smooth) &&
        doc.WriteString("weather.lightname", w.lightname) &&
        doc.WriteInt64("weather.startmoney", w.startmoney) &&
        doc.WriteFloat("weather.mintemperatur", w.mintemperatur) &&
        doc.WriteFloat("weather.maxtemperatur", w.maxtemperatur) &&
        doc.WriteFloat("weather.minwind", w.minwind) &&
        doc.WriteFloat("weather.maxwind", w.maxwind) &&
        doc.WriteFloat("weather.minfog", w.minfog) && doc.WriteFloat("weather.maxfog", w.maxfog) &&
        doc.WriteFloat("weather.bestweather", w.bestweather) &&
        doc.WriteFloat("weather.worstweather", w.worstweather) &&
        doc.WriteBool("weather.useweather", w.useweather) &&
        doc.WriteBool("weather.usemoney", w.usemoney) &&
        doc.WriteLong("objectivvecsize", static_cast<int32_t>(setting.objectives.size()));
    // The objective count is already written at this point, ahead of the objectives, because
    // LoadSetting has to size its list before it can read them.
    if (!ok)
        return false;
    for (uint32_t i = 0; i < setting.objectives.size(); ++i)
        if (!SaveObjective(setting.objectives[i], i))
            return false;
    return true;
}

// Writes the overall state and the stage count first, then one section per stage. The argument is
// ignored: all fields go out every time, which matches what Load expects from version 48 on.
bool GameObjectivesImpl::Save(int32_t)
{
    LoadSaveImpl& doc = XMLDOCUMENT();
    LoadSaveImpl::ScopedSection section("objectives");
    if (!section.IsOpen() || !doc.WriteBool("levelfinished", m_LevelFinished) ||
        !doc.WriteBool("levellost", m_LevelLost) || !doc.WriteUShort("settingnr", m_SettingNr) ||
        !doc.WriteLong("settingseconds", m_SettingSeconds) ||
        !doc.WriteLong("settingsvecsize", static_cast<int32_t>(m_Settings.size())))
        return false;
    for (uint32_t i = 0; i < m_Settings.size(); ++i)
        if (!SaveSetting(m_Settings[i], i))
            return false;
    return true;
}

// Reads what SaveObjective writes. Some fields are read only from a certain version on: folder
// from 38, parameter from 46, forcereached from 18. For an older file they are passed over and
// keep the value the objective already had.
bool GameObjectivesImpl::LoadObjective(Objective& objective, uint32_t index, int32_t version)
{
    LoadSaveImpl& doc = XMLDOCUMENT();
    LoadSaveImpl::ScopedSection section(Indexed('o', index));
    if (!section.IsOpen() || !doc.ReadWString("objectiv", objective.objectiv))
        return false;
    if (version >= 38 && !doc.ReadWString("folder", objective.folder))
        return false;
    if (!doc.ReadWString("object", objective.object))
        return false;
    if (version >= 46 && !doc.ReadWString("parameter", objective.parameter))
        return false;
    // The unsigned target and value are stored bit for bit as signed numbers.
    int32_t value = static_cast<int32_t>(objective.value);
    int32_t current = static_cast<int32_t>(objective.currentvalue);
    if (!doc.ReadValue("value", value) || !doc.ReadValue("currentvalue", current))
        return false;
    // The casts undo those in SaveObjective: 4294967295 is stored as -1 and becomes 4294967295
    // again here.
    objective.value = static_cast<uint32_t>(value);
    objective.currentvalue = static_cast<uint32_t>(current);
    if (!doc.ReadBool("objectiveenabled", objective.objectiveenabled) ||
        !doc.ReadBool("objectivevisible", objective.objectivevisible) ||
        !doc.ReadBool("reached", objective.reached))
        return false;
    // Version 17 succeeds here without a read; from version 18 on, the result is that of the read.
    return version < 18 || doc.ReadBool("forcereached", objective.forcereached);
}

bool GameObjectivesImpl::LoadSetting(ObjectiveSetting& setting, uint32_t index, int32_t version)
{
    LoadSaveImpl& doc = XMLDOCUMENT();
    LoadSaveImpl::ScopedSection section(Indexed('s', index));
    if (!section.IsOpen() || !doc.ReadBool("takeover", setting.takeover) ||
        !doc.ReadBool("trigger", setting.trigger) || !doc.ReadBool("enabled", setting.enabled))
        return false;
    // The stage flags' gates lie one inside the other.
    if (version >= 17)
    {
        if (!doc.ReadBool("message", setting.message) ||
            !doc.ReadBool("tutorial", setting.tutorial) || !doc.ReadBool("arrow", setting.arrow))
            return false;
        // A version 30 file passes the gates 17, 20 and 25 but not 36: it is read up to arrowposy,
        // while arrowsticky, fotomode and huntermode keep the values they had.
        if (version >= 20)
        {
            if (!doc.ReadBool("piemenu", setting.piemenu) || !doc.ReadBool("zoom", setting.zoom) ||
                !doc.ReadBool("bulldozer", setting.bulldozer))
                return false;
            if (version >= 25)
            {
                if (!doc.ReadValue("arrowname", setting.arrowname) ||
                    !doc.ReadFloat("arrowposx", setting.arrowposx) ||
                    !doc.ReadFloat("arrowposy", setting.arrowposy))
                    return false;
                if (version >= 36)
                {
                    if (!doc.ReadBool("arrowsticky", setting.arrowsticky))
                        return false;
                    if (version >= 48 && (!doc.ReadBool("fotomode", setting.fotomode) ||
                                          !doc.ReadBool("huntermode", setting.huntermode)))
                        return false;
                }
            }
        }
    }
    ObjectiveCamera& c = setting.camera;
    ObjectiveWeather& w = setting.weather;
    if (!doc.ReadFloat("camera.translation.x", c.translation.x) ||
        !doc.ReadFloat("camera.translation.y", c.translation.y) ||
        !doc.ReadFloat("camera.translation.z", c.translation.z) ||
        !doc.ReadFloat("camera.rotation.x", c.rotation.x) ||
        !doc.ReadFloat("camera.rotation.y", c.rotation.y) ||
        !doc.ReadFloat("camera.rotation.z", c.rotation.z) ||
        !doc.ReadFloat("camera.offset.x", c.offset.x) ||
        !doc.ReadFloat("camera.offset.y", c.offset.y) ||
        !doc.ReadFloat("camera.offset.z", c.offset.z) ||
        !doc.ReadFloat("camera.heading.x", c.heading.x) ||
        !doc.ReadFloat("camera.heading.y", c.heading.y) ||
        !doc.ReadFloat("camera.heading.z", c.heading.z) ||
        !doc.ReadBool("camera.setcamera", c.setcamera) ||
        !doc.ReadBool("camera.enabled", c.enabled) || !doc.ReadBool("camera.smooth", c.smooth))
        return false;
    // lightname has a gate of its own here, and so has usemoney further down, because both lie
    // outside the nested block above.
    if (version >= 28 && !doc.ReadValue("weather.lightname", w.lightname))
        return false;
    if (!doc.ReadValue("weather.startmoney", w.startmoney) ||
        !doc.ReadFloat("weather.mintemperatur", w.mintemperatur) ||
        !doc.ReadFloat("weather.maxtemperatur", w.maxtemperatur) ||
        !doc.ReadFloat("weather.minwind", w.minwind) ||
        !doc.ReadFloat("weather.maxwind", w.maxwind) ||
        !doc.ReadFloat("weather.minfog", w.minfog) || !doc.ReadFloat("weather.maxfog", w.maxfog) ||
        !doc.ReadFloat("weather.bestweather", w.bestweather) ||
        !doc.ReadFloat("weather.worstweather", w.worstweather) ||
        !doc.ReadBool("weather.useweather", w.useweather))
        return false;
    if (version >= 48 && !doc.ReadBool("weather.usemoney", w.usemoney))
        return false;
    int32_t count = 0;
    if (!doc.ReadValue("objectivvecsize", count))
        return false;
    // The count is checked before the resize, since a negative number cast to size_t would ask for
    // an enormous list. kMaxObjectives itself is still accepted.
    if (count < 0 || count > kMaxObjectives)
    {
        LogLoadError(u"Objectives: the objective count of a stage is out of range.");
        return false;
    }
    // Only objectives that the resize adds start out from NewObjective; those already in the list
    // stay and have their fields overwritten by the reads below.
    setting.objectives.resize(static_cast<size_t>(count), NewObjective());
    for (uint32_t i = 0; i < setting.objectives.size(); ++i)
        if (!LoadObjective(setting.objectives[i], i, version))
            return false;
    return true;
}

bool GameObjectivesImpl::Load(int32_t version, bool resetFirst)
{
    // The default stage is put in place only in a running game and only on request; otherwise
    // loading works on the stages that are there.
    if (resetFirst && shell::InGame())
        Reset(true);
    if (GUIMessageBoxBig* big = GUI().GetMessageBoxBig())
        big->Hide();
    // For versions up to 15 nothing is read and loading still succeeds. The stages stay as they
    // are, and the stage switch further down is left out as well.
    if (version <= 15)
        return true;
    {
        // The enclosing braces close the section before the calls that follow them, so none of
        // those run while "objectives" is open.
        LoadSaveImpl& doc = XMLDOCUMENT();
        LoadSaveImpl::ScopedSection section("objectives");
        if (section.IsOpen())
        {
            int32_t count = 0;
            // Each read stands behind its version check: version 30 reads settingnr, but not
            // levellost or settingseconds, which keep their values. A failure returns at once and
            // leaves in place what was read before it.
            if (!doc.ReadBool("levelfinished", m_LevelFinished) ||
                (version >= 32 && !doc.ReadBool("levellost", m_LevelLost)) ||
                (version >= 23 && !doc.ReadUShort("settingnr", m_SettingNr)) ||
                (version >= 47 && !doc.ReadValue("settingseconds", m_SettingSeconds)) ||
                !doc.ReadValue("settingsvecsize", count))
                return false;
            if (count < 0 || count > kMaxSettings)
            {
                LogLoadError(u"Objectives: the stage count is out of range.");
                return false;
            }
            // The list gets its final size before the first read, because LoadSetting fills the
            // stages in place.
            m_Settings.resize(static_cast<size_t>(count));
            for (uint32_t i = 0; i < m_Settings.size(); ++i)
                if (!LoadSetting(m_Settings[i], i, version))
                    return false;
        }
    }
    UpdateSelectionHighlight();
    LEVELDESCRIPTION().Load(WideToNarrow(XMLDOCUMENT().GetLevelName()), GetSettingCount());
    // A stored index past the stages names the last one; without stages nothing is switched.
    ClampSettingNr();
    if (!m_Settings.empty())
    {
        // A save game goes on with the money it was saved with: the stage's start money is
        // given when a level begins (a level file), never again when a saved game is loaded.
        const bool keepMoney = !XMLDOCUMENT().IsLoadingLevelFile();
        // The switch may set the account to the stage's start money, so the balance is taken
        // before it and put back after it. The account must therefore already hold the saved money
        // when this method runs.
        const int64_t money = ECOSIM().GetMoneyAccount();
        // The false keeps the elapsed seconds that were just read; true would start the stage's
        // clock again from 0.
        SwitchSetting(m_SettingNr, false);
        if (keepMoney)
            ECOSIM().SetMoneyAccount(money);
    }
    // The editor's panels that are open show the loaded stages.
    if (LEObjectivesImpl& editor = LEOBJECTIVES(); editor.GetLayer() && editor.GetLayer()->IsVisible())
        editor.Refresh();
    if (LESettingsImpl& stageList = LESETTINGS();
        stageList.GetLayer() && stageList.GetLayer()->IsVisibleInHierarchy())
        stageList.Refresh();
    if (LECameraImpl& cameraPath = LECAMERA();
        cameraPath.GetLayer() && cameraPath.GetLayer()->IsVisibleInHierarchy())
        cameraPath.Refresh();
    return true;
}

// --- Evaluation --------------------------------------------------------------------------

bool GameObjectivesImpl::UpdateTimed(const EventData&)
{
    Evaluate();
    UpdateArrow();
    // The stage's clock advances by the game speed: at speed 3 one pass adds 3. It runs after
    // Evaluate, so a stage that begins in this pass already has one step on its clock, and it goes
    // on even when Evaluate returned early.
    m_SettingSeconds += AISYSTEM().GetGameSpeed();
    return false;
}

// A level like this has nothing to achieve. It still counts as finished, but Evaluate and
// AdvanceSetting use this check to keep the mission end screen from opening.
bool GameObjectivesImpl::IsSingleEmptyLevel() const
{
    return m_Settings.size() == 1 && m_Settings[0].objectives.empty();
}

void GameObjectivesImpl::Evaluate()
{
    // This exit and the one for the briefing leave the event lists untouched, so an event noted in
    // the meantime waits for the first pass that gets through.
    if (LEVELEDITOR().IsActive() || m_LevelFinished || m_LevelLost || m_Settings.empty())
        return;
    // The timer runs on while the briefing holds the game: nothing is judged (and no stage
    // message or mission end opens over it) before the player has pressed "play".
    if (MISSIONBRIEFING().IsOpen())
        return;
    ClampSettingNr();
    // Starts as true, and the evaluations can only turn it to false. A stage without open
    // objectives therefore keeps it true and is left in the same pass.
    bool all = true;
    ShowStageMessage();
    // The open overview's list is rebuilt by UpdateObjectives below; opening it again as a
    // modal screen would pause the game and restart its music on every pass.
    ObjectiveSetting& setting = m_Settings[m_SettingNr];
    // Disabled and hidden objectives don't hold the stage back, and a forced one is already
    // settled, so none of these is evaluated.
    for (Objective& objective : setting.objectives)
        if (objective.objectiveenabled && objective.objectivevisible && !objective.forcereached)
            EvaluateObjective(setting, objective, all);
    // Each event serves for one pass; if it stayed, a single narcotized animal would be counted
    // again in the next one. m_BuiltCounts isn't cleared here, because fence counts add up over
    // the passes.
    m_PressedButtons.clear();
    m_Selections.clear();
    m_GroundEvents.clear();
    m_TerraformEvents.clear();
    m_Narcotized.clear();
    m_Photos.clear();
    GUIOBJECTIVES().UpdateObjectives();
    if (all)
        AdvanceSetting();
    else if (m_LevelLost)
    {
        HUNTERMODE().Leave();
        if (!IsSingleEmptyLevel())
            MISSIONEND().Show(false);
    }
}

void GameObjectivesImpl::AdvanceSetting()
{
    // From stage 0 with stage 1 disabled, the search lands on 2. The counter has 32 bits, so it
    // can go past the largest uint16_t without wrapping round to 0.
    uint32_t next = m_SettingNr + 1u;
    while (next < m_Settings.size() && !m_Settings[next].enabled)
        ++next;
    if (next < m_Settings.size())
    {
        SwitchSetting(static_cast<uint16_t>(next), true);
        // Cleared between the switch and ShowStageMessage, so that the new stage doesn't inherit
        // the mark its predecessor left.
        m_MessageShown = false;
        ShowStageMessage();
        if (GUIMessageBoxBig* big = GUI().GetMessageBoxBig())
            big->Relayout();
        SetArrowTarget(u"");
        return;
    }
    // No enabled stage follows: the index stays at the last stage, and the level is won.
    m_SettingNr = static_cast<uint16_t>(m_Settings.size() - 1);
    // From now on Evaluate returns at its first check, so the win is handled once and not on every
    // further pass.
    m_LevelFinished = true;
    if (IsSingleEmptyLevel())
        return;
    HUNTERMODE().Leave();
    LEVELSELECTION().SetLevelSolved();
    MISSIONEND().Show(true);
}

namespace
{
// The build-menu folder of a counting or building kind; empty for the others.
std::string BuildFolderOf(const std::u16string& kind)
{
    static const std::map<std::u16string, std::string> folders = {
        {u"Animals", "animal"},     {u"Deco", "decoration"},
        {u"Service", "service"},    {u"AnimalDevices", "animaldevice"},
        {u"Plants", "plant"},       {u"Staff", "staffhome"},
        {u"Fence", "fencetool"},    {u"Ground", "ground"},
        {u"Terraform", "terraform"}};
    auto it = folders.find(kind);
    return it == folders.end() ? std::string() : it->second;
}

// These six kinds are handled by EvaluateCount. NotifyObjectAdded names the same six, so another
// counting kind has to go into both lists and into BuildFolderOf.
bool IsCountingKind(const std::u16string& kind)
{
    return kind == u"Animals" || kind == u"Deco" || kind == u"Service" ||
           kind == u"AnimalDevices" || kind == u"Plants" || kind == u"Staff";
}

uint32_t Percent(float satisfaction)
{
    // Adding 0.5 rounds to the nearest percent: 0.756 gives 76.1 and so 76. Negative results are
    // turned into 0 first, because casting a float of -1 or less to an unsigned type is undefined.
    const float value = satisfaction * 100.0f + 0.5f;
    return value <= 0.0f ? 0u : static_cast<uint32_t>(value);
}

// A goods account by its name; false for any other name.
bool GoodsAccount(const std::u16string& name, double& amount)
{
    const EcoSimImpl& eco = ECOSIM();
    static const std::map<std::u16string, EcoSimImpl::Good> goods = {
        {u"Fish", EcoSimImpl::GoodFish},
        {u"Forage", EcoSimImpl::GoodForage},
        {u"Fruit", EcoSimImpl::GoodFruit},
        {u"Grain", EcoSimImpl::GoodGrain},
        {u"Vegetable", EcoSimImpl::GoodVegetable},
        {u"Flesh", EcoSimImpl::GoodFlesh},
        {u"Water", EcoSimImpl::GoodWater},
        {u"Bamboo", EcoSimImpl::GoodBamboo},
        {u"Eucalyptus", EcoSimImpl::GoodEucalyptus}};
    auto it = goods.find(name);
    // An unknown name leaves amount untouched, so the caller has to look at the result before
    // using it.
    if (it == goods.end())
        return false;
    amount = eco.GetStock(it->second);
    return true;
}

uint32_t Truncated(double value)
{
    // Written as a negation so that NaN, for which the comparison is false, gives 0 as well. The
    // next check keeps the cast within its range; in between, fractions are cut off, so 9.9
    // becomes 9.
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967295.0)
        return UINT32_MAX;
    return static_cast<uint32_t>(value);
}
} // namespace

void GameObjectivesImpl::ArrowToBuildOption(const ObjectiveSetting& setting,
                                            const Objective& objective,
                                            const std::string& buildFolder)
{
    if (!setting.tutorial || !setting.arrow)
        return;
    // The first build option found keeps the arrow: while m_ArrowTarget is set, no other objective
    // searches for one. As long as nothing is found, the search is repeated on every pass.
    if (!m_ArrowTarget)
        m_ArrowTarget = FRONTEND().FindBuildOption(WideToNarrow(objective.object), buildFolder);
    if (m_ArrowTarget)
        UpdateArrow();
}

// Takes the count afresh on every pass, so an objective that was met can be missed again later. It
// also decides on defeat: a shortfall that can no longer be made up loses the level.
void GameObjectivesImpl::EvaluateCount(ObjectiveSetting& setting, Objective& objective, bool& all)
{
    ArrowToBuildOption(setting, objective, BuildFolderOf(objective.objectiv));
    const std::string object = WideToNarrow(objective.object);
    std::string folder = WideToNarrow(objective.folder);
    // These two have the folder "service" in the objective but are counted under "fence". Only the
    // local copy changes; the availability checks further down still get the objective's own
    // folder.
    if (folder == "service" && (object == "entrance" || object == "jeepstation"))
        folder = "fence";
    StatisticImpl& statistic = STATISTIC();
    objective.currentvalue = statistic.GetObjectCount(object, folder);
    objective.reached = objective.currentvalue >= objective.value;
    all &= objective.reached;
    if (objective.reached)
        return;
    FrontEndImpl& frontEnd = FRONTEND();
    // While the item can still be built or researched, a shortfall isn't final and the level goes
    // on.
    if (frontEnd.IsItemAvailable(objective.object, objective.folder) ||
        frontEnd.IsItemResearchable(objective.object, objective.folder))
        return;
    // The stage lets nobody build or research more of it: only pregnancies may still help.
    if (objective.objectiv == u"Animals")
    {
        // With 3 animals and 2 pregnancies a target of 5 can still be reached, while a target of 6
        // loses the level. The sum is taken in 64 bits so that it can't wrap round.
        const uint64_t reachable =
            static_cast<uint64_t>(objective.currentvalue) + statistic.GetPregnancyCount(object);
        if (reachable < objective.value)
            m_LevelLost = true;
    }
    else
        m_LevelLost = true;
}

void GameObjectivesImpl::EvaluateTimeout(Objective& objective)
{
    // This target works the other way round: it holds as long as the recorded months don't exceed
    // the value. With a value of 12, the thirteenth month loses the level.
    objective.currentvalue = STATISTIC().GetMonthDataSize();
    objective.reached = objective.currentvalue <= objective.value;
    if (!objective.reached)
    {
        m_LevelLost = true;
        return;
    }
    // For a value of 12, 9 recorded months leave 2 and show no countdown; from 10 on it runs. The
    // value is widened to a signed type first, because the result can be negative: 12 recorded
    // months give -1.
    const int64_t left = static_cast<int64_t>(objective.value) - objective.currentvalue - 1;
    if (left > 1)
        return;
    // The last months: the countdown in seconds (25 AI ticks make one second).
    const int64_t limit = static_cast<int64_t>(objective.value) * GlobalDateImpl::kDaysPerMonth *
                          GLOBALDATE().GetTicksPerDay();
    // Held at 0, since a negative rest would turn into a huge number when it is cast for the
    // unsigned display.
    const int64_t remaining = std::max<int64_t>(limit - AISYSTEM().GetTickCount(), 0);
    // A speed of 0 counts as 1, which keeps the division below defined. 3000 remaining ticks at
    // speed 2 give 3000 / 25 / 2 = 60 seconds.
    const int64_t speed = std::max<int32_t>(AISYSTEM().GetGameSpeed(), 1);
    const int64_t seconds = remaining / 25 / speed;
    DIGITS().SetValue(static_cast<uint32_t>(std::min<int64_t>(seconds, UINT32_MAX)));
}

void GameObjectivesImpl::EvaluateObjective(ObjectiveSetting& setting, Objective& objective,
                                           bool& all)
{
    // The text of the kind picks the branch, and at most one runs. Kinds that measure a state are
    // judged anew on each pass, while those that wait for an event are settled by it. NextLevel is
    // met at once and never holds the stage back.
    const std::u16string& kind = objective.objectiv;
    StatisticImpl& statistic = STATISTIC();
    // For values that can fall again: reached follows the current number, so a target once met can
    // be missed in a later pass.
    auto compare = [&]()
    {
        objective.reached = objective.currentvalue >= objective.value;
        all &= objective.reached;
    };
    // For events: forcereached takes the objective out of all later passes. That is needed because
    // the event is gone from its list by then and couldn't be found a second time.
    auto force = [&]()
    {
        objective.reached = true;
        objective.forcereached = true;
    };
    if (IsCountingKind(kind))
        EvaluateCount(setting, objective, all);
    else if (kind == u"Pregnant")
    {
        objective.currentvalue = statistic.GetPregnancyCount(WideToNarrow(objective.object));
        compare();
    }
    else if (kind == u"AnimalBreeds")
    {
        // A negative count is raised to 0 first; the cast would otherwise turn it into a huge
        // unsigned number that meets almost any target.
        objective.currentvalue = static_cast<uint32_t>(
            std::max(statistic.GetBirthCount(WideToNarrow(objective.object)), 0));
        compare();
    }
    else if (kind == u"Visitors")
    {
        objective.currentvalue = statistic.GetVisitorCount();
        compare();
    }
    else if (kind == u"AnimalSatisfaction" || kind == u"VisitorSatisfaction" ||
             kind == u"StaffSatisfaction" || kind == u"PlantSatisfaction")
    {
        const float satisfaction =
            kind == u"AnimalSatisfaction"    ? statistic.GetAnimalSatisfaction()
            : kind == u"VisitorSatisfaction" ? statistic.GetVisitorSatisfaction()
            : kind == u"StaffSatisfaction"   ? statistic.GetStaffSatisfaction()
                                             : statistic.GetPlantSatisfaction();
        objective.currentvalue = Percent(satisfaction);
        compare();
    }
    else if (kind == u"Cash")
    {
        // The signed balance: a debt shows as 0 and never reaches a target; a balance beyond
        // 32 bits counts as the largest value.
        const int64_t balance = ECOSIM().GetMoneyAccount();
        objective.currentvalue = balance <= 0 ? 0u
                                 : balance >= static_cast<int64_t>(UINT32_MAX)
                                     ? UINT32_MAX
                                     : static_cast<uint32_t>(balance);
        // The balance itself is compared, not the displayed value: with a target of 0, a debt of 5
        // is shown as 0 but doesn't reach it.
        objective.reached = balance >= 0 && balance >= static_cast<int64_t>(objective.value);
        all &= objective.reached;
    }
    else if (kind == u"Rating")
    {
        // Adding 0.5 before the fraction is cut off rounds to the nearest number: 3.6 becomes 4.1
        // and then 4.
        objective.currentvalue = Truncated(statistic.GetRating() + 0.5);
        compare();
    }
    else if (kind == u"Button")
    {
        SetArrowTarget(objective.object);
        if (Contains(m_PressedButtons, objective.object))
            force();
        all &= objective.reached;
    }
    else if (kind == u"Fence")
    {
        ArrowToBuildOption(setting, objective, "fencetool");
        // The counts outlast the passes, so additions of 4 and 6 together meet a target of 10.
        // Meeting it is final, even if the count drops afterwards.
        auto it = m_BuiltCounts.find(objective.object);
        if (it != m_BuiltCounts.end())
        {
            objective.currentvalue = static_cast<uint32_t>(std::max(it->second, 0));
            if (objective.currentvalue >= objective.value)
                force();
        }
        all &= objective.reached;
    }
    else if (kind == u"Ground" || kind == u"Terraform")
    {
        const bool ground = kind == u"Ground";
        ArrowToBuildOption(setting, objective, ground ? "ground" : "terraform");
        // The objective's value plays no part here: a single event with the right name is enough.
        if (Contains(ground ? m_GroundEvents : m_TerraformEvents, objective.object))
            force();
        all &= objective.reached;
    }
    else if (kind == u"Timeout")
        EvaluateTimeout(objective);
    else if (kind == u"Selection")
    {
        if (Contains(m_Selections, objective.object))
            force();
        else
        {
            // Without an event the objective is also met if the object info already shows an
            // object of that name, for example one picked before the stage began.
            std::shared_ptr<GameObject> shown;
            if (GAMEOBJECTMANAGER().GetObjectPtr(OBJECTINFO().GetObject(), shown) && shown &&
                NarrowToWide(shown->GetName()) == objective.object)
                force();
        }
        all &= objective.reached;
    }
    else if (kind == u"Train")
    {
        objective.currentvalue =
            static_cast<uint32_t>(std::max(statistic.GetTrainLevel(objective.object), 0));
        compare();
    }
    else if (kind == u"NextLevel")
        objective.reached = true;
    else if (kind == u"Marketing")
    {
        // Follows the present state, so the objective is open again as soon as the campaign no
        // longer runs.
        objective.reached = AIMARKETINGSYSTEM().IsRunning(WideToNarrow(objective.object));
        all &= objective.reached;
    }
    else if (kind == u"OpenObject")
    {
        objective.reached = IsObjectOpen(objective.object);
        all &= objective.reached;
    }
    else if (kind == u"ProduceFood")
    {
        // An unknown goods name leaves the last value standing. Fractions don't count: a stock of
        // 9.9 doesn't meet a target of 10.
        double amount = 0.0;
        if (GoodsAccount(objective.object, amount))
            objective.currentvalue = Truncated(amount);
        compare();
    }
    else if (kind == u"AverageTrain")
    {
        objective.currentvalue = statistic.GetAverageTrainLevel();
        compare();
    }
    else if (kind == u"AnimalNarcotize")
    {
        // currentvalue is itself the running total here, because m_Narcotized is emptied after
        // each pass. Once the total meets the target, forcereached makes that final.
        if (Contains(m_Narcotized, objective.object))
            ++objective.currentvalue;
        objective.reached = objective.forcereached = objective.currentvalue >= objective.value;
        all &= objective.reached;
    }
    else if (kind == u"AnimalPhoto")
    {
        // The name and the behaviour must both fit: the photo counts only if its code is the one
        // the table gives for parameter. As above, currentvalue carries the total from pass to
        // pass.
        auto it = m_Photos.find(objective.object);
        if (it != m_Photos.end() && it->second == GetBehaviourCode(objective.parameter))
            ++objective.currentvalue;
        objective.reached = objective.forcereached = objective.currentvalue >= objective.value;
        all &= objective.reached;
    }
    // "Key", "Water" and any other text are not evaluated.
}

void GameObjectivesImpl::NotifyButtonPressed(GUIBase* widget)
{
    if (!widget)
        return;
    // Puts together up to three names from the widget upwards: grandparent>parent>widget. The text
    // has to equal a path from BuildButtonChoices, or the objective that uses that path never
    // matches.
    std::u16string path = widget->GetName();
    if (GUIBase* parent = widget->GetParent())
    {
        path = parent->GetName() + u">" + path;
        if (GUIBase* grandparent = parent->GetParent())
            path = grandparent->GetName() + u">" + path;
    }
    m_PressedButtons.push_back(path);
    // With a Button objective open the press is judged at once. Otherwise it stays in the list
    // until the next timed pass, which clears it.
    if (HasOpenObjective(u"Button"))
        Evaluate();
}

// Only takes note of the name; the next complete pass of Evaluate compares it and then drops it.
// The ground, terraform and narcotize methods that follow work the same way.
void GameObjectivesImpl::NotifySelection(const std::u16string& name)
{
    m_Selections.push_back(name);
}

void GameObjectivesImpl::NotifyGround(const std::u16string& name)
{
    m_GroundEvents.push_back(name);
}

void GameObjectivesImpl::NotifyTerraform(const std::u16string& name)
{
    m_TerraformEvents.push_back(name);
}

void GameObjectivesImpl::NotifyNarcotize(const std::u16string& name)
{
    m_Narcotized.push_back(name);
}

void GameObjectivesImpl::NotifyPhoto(const std::u16string& name, int32_t code)
{
    // There is one code per name: a second photo of the same animal name before the next pass
    // replaces the first.
    m_Photos[name] = code;
}

void GameObjectivesImpl::AddBuiltCount(const std::u16string& name, int32_t count)
{
    // A new name starts at 0 before the addition. count is signed, so a negative one lowers the
    // total.
    m_BuiltCounts[name] += count;
}

void GameObjectivesImpl::AddBuiltCount(const std::string& name, int32_t count)
{
    // Converting the name first lets both overloads work on the same entry.
    AddBuiltCount(NarrowToWide(name), count);
}

int32_t GameObjectivesImpl::GetBuiltCount(const std::u16string& name) const
{
    // Uses find because the method is const and a mere question must not create an entry; a name
    // never built gives 0.
    auto it = m_BuiltCounts.find(name);
    return it == m_BuiltCounts.end() ? 0 : it->second;
}

int32_t GameObjectivesImpl::GetBuiltCount(const std::string& name) const
{
    return GetBuiltCount(NarrowToWide(name));
}

void GameObjectivesImpl::NotifyObjectAdded(const std::shared_ptr<GameObject>&)
{
    // One open counting kind is enough: the first hit recounts, starts a single timer and returns,
    // so one added object doesn't cause several recounts.
    for (const char16_t* kind :
         {u"Animals", u"Deco", u"Service", u"AnimalDevices", u"Plants", u"Staff"})
        if (HasOpenObjective(kind))
        {
            STATISTIC().Recount();
            // The judging is left to a timer and doesn't happen inside the call that reports the
            // new object. The callback holds this, so the object must still exist when the timer
            // fires.
            TIMER().AddTimer(
                0.1f,
                [this](float interval, float gameTime, float realTime)
                { DelayedEvaluate(interval, gameTime, realTime); },
                false);
            return;
        }
}

void GameObjectivesImpl::ForceCurrentSetting()
{
    // Evaluate passes over forced objectives, so its result stays true and the stage is left. If
    // the briefing is still open, the marks stay and this happens on a later pass.
    if (m_SettingNr < m_Settings.size())
        for (Objective& objective : m_Settings[m_SettingNr].objectives)
            if (objective.objectiveenabled && objective.objectivevisible)
                objective.forcereached = true;
    Evaluate();
}

void GameObjectivesImpl::DelayedEvaluate(float, float, float)
{
    Evaluate();
}

bool GameObjectivesImpl::HasOpenObjective(const std::u16string& kind) const
{
    // Applies the same filter as Evaluate, so it tells whether a pass would look at an objective
    // of this kind. reached isn't considered: a counting objective that is met but not forced is
    // still open, because it can be missed again.
    if (m_LevelFinished || m_LevelLost || m_SettingNr >= m_Settings.size())
        return false;
    for (const Objective& objective : m_Settings[m_SettingNr].objectives)
        if (objective.objectiveenabled && objective.objectivevisible && !objective.forcereached &&
            objective.objectiv == kind)
            return true;
    return false;
}

bool GameObjectivesImpl::IsObjectOpen(const std::u16string& name) const
{
    const std::string narrow = WideToNarrow(name);
    // One open object of that name is enough, however many share it; if there is none, the answer
    // is false.
    for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
        if (object && object->GetName() == narrow && object->FindBoolVariable(OPEN))
            return true;
    return false;
}
