#include "game/economy/GameObjectivesImpl.h"

#include "game/data/Conversions.h"
#include "game/data/LogFiles.h"
#include "game/world/LoadSaveImpl.h"

TAMBER_DEFINE_SYSTEM(GAMEOBJECTIVES, GameObjectivesImpl)

namespace
{
void LogOutOfRange(bool error, uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = u"Application\\Source\\GameObjectives";
    log.m_Line = line;
    if (error)
        log.LogError(false, u"Out of Range!");
    else
        log.LogDebug(false, u"Out of Range!");
}
} // namespace

GameObjectivesImpl::GameObjectivesImpl() { LoadArrowHotSpots(); }

GameObjectivesImpl::~GameObjectivesImpl() = default;

const std::vector<std::u16string>& GameObjectivesImpl::KindNames()
{
    static const std::vector<std::u16string> names = {
        u"Animals",       u"Pregnant",           u"AnimalBreeds",        u"Plants",
        u"Staff",         u"AnimalDevices",      u"Service",             u"Deco",
        u"Visitors",      u"AnimalSatisfaction", u"VisitorSatisfaction", u"StaffSatisfaction",
        u"PlantSatisfaction", u"Cash",           u"Rating",              u"Button",
        u"Key",           u"Fence",              u"Ground",              u"Water",
        u"Terraform",     u"Timeout",            u"Selection",           u"Train",
        u"NextLevel",     u"Marketing",          u"OpenObject",          u"ProduceFood",
        u"AverageTrain",  u"AnimalNarcotize",    u"AnimalPhoto"};
    return names;
}

const std::vector<std::u16string>& GameObjectivesImpl::KindDefaultFolders()
{
    static const std::vector<std::u16string> folders = {
        u"animal",     u"animal",     u"animal",       u"plant",       u"staffhome",
        u"animaldevice", u"service",  u"decoration",   u"",            u"",
        u"",           u"",           u"",             u"",            u"",
        u"Button",     u"",           u"fencetool",    u"ground",      u"",
        u"terraform",  u"",           u"Selection",    u"Train",       u"",
        u"marketing",  u"OpenObject", u"ProduceFood",  u"AverageTrain", u"animal",
        u"animal"};
    return folders;
}

void GameObjectivesImpl::BuildKindTable()
{
    m_KindNames = KindNames();
    m_DefaultFolders = KindDefaultFolders();
}

const std::map<std::u16string, int32_t>& GameObjectivesImpl::BehaviourTable()
{
    static const std::map<std::u16string, int32_t> table = {
        {u"fight", 117},         {u"run", 121},           {u"sneak", 123},
        {u"climb", 124},         {u"swim", 134},          {u"overhand", 163},
        {u"higheatforage", 171}, {u"weatseafood", 183},   {u"higheatbamboo", 189},
        {u"higheateucalyptus", 191}, {u"watering", 204},  {u"shit", 205},
        {u"preen", 206},         {u"cleanother", 208},    {u"play", 210},
        {u"scrape", 216},        {u"wallow", 217},        {u"copulate", 218}};
    return table;
}

int32_t GameObjectivesImpl::GetBehaviourCode(const std::u16string& name)
{
    auto it = BehaviourTable().find(name);
    return it == BehaviourTable().end() ? -1 : it->second;
}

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
    if (m_Settings.empty())
        m_SettingNr = 0;
    else if (m_SettingNr >= m_Settings.size())
        m_SettingNr = static_cast<uint16_t>(m_Settings.size() - 1);
}

void GameObjectivesImpl::SwitchSetting(uint16_t index, bool resetSeconds)
{
    m_SettingNr = index;
    ApplySetting(index);
    UpdateSelectionHighlight();
    UpdateArrow();
    PlayStageSpeech();
    if (resetSeconds)
        m_SettingSeconds = 0;
}

void GameObjectivesImpl::ApplySetting(uint16_t) {}
void GameObjectivesImpl::ApplySettingCamera(uint16_t) {}
void GameObjectivesImpl::StoreSettingCamera(uint16_t) {}

void GameObjectivesImpl::Restart()
{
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
    SwitchSetting(0, true);
    m_MessageShown = false;
    m_BuiltCounts.clear();
}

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
    m_BuiltCounts.clear();
    m_SettingSeconds = 0;
    if (!createDefault)
        return;
    AppendSetting();
    AddObjective(0);
    Objective& objective = m_Settings[0].objectives.back();
    objective.objectiv = u"Button";
    objective.value = 1;
    objective.object = u"missionbriefing>play";
    objective.folder = objective.object;
    m_Settings[0].message = true;
}

void GameObjectivesImpl::Shutdown() {}

bool GameObjectivesImpl::Save(int32_t) { return true; }
bool GameObjectivesImpl::Load(int32_t, bool) { return true; }

bool GameObjectivesImpl::UpdateTimed(const EventData&) { return false; }
void GameObjectivesImpl::Evaluate() {}
void GameObjectivesImpl::NotifyButtonPressed(GUIBase*) {}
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
    m_Photos[name] = code;
}
void GameObjectivesImpl::AddBuiltCount(const std::u16string& name, int32_t count)
{
    m_BuiltCounts[name] += count;
}
void GameObjectivesImpl::AddBuiltCount(const std::string& name, int32_t count)
{
    AddBuiltCount(NarrowToWide(name), count);
}
int32_t GameObjectivesImpl::GetBuiltCount(const std::u16string& name) const
{
    auto it = m_BuiltCounts.find(name);
    return it == m_BuiltCounts.end() ? 0 : it->second;
}
int32_t GameObjectivesImpl::GetBuiltCount(const std::string& name) const
{
    return GetBuiltCount(NarrowToWide(name));
}
void GameObjectivesImpl::NotifyObjectAdded(const std::shared_ptr<GameObject>&) {}
void GameObjectivesImpl::ForceCurrentSetting() {}
void GameObjectivesImpl::DelayedEvaluate(float, float, float) {}
bool GameObjectivesImpl::HasOpenObjective(const std::u16string&) const { return false; }
bool GameObjectivesImpl::IsObjectOpen(const std::u16string&) const { return false; }
void GameObjectivesImpl::EvaluateObjective(ObjectiveSetting&, Objective&, bool&) {}
void GameObjectivesImpl::EvaluateCount(ObjectiveSetting&, Objective&, bool&) {}
void GameObjectivesImpl::EvaluateTimeout(Objective&) {}
void GameObjectivesImpl::ArrowToBuildOption(const ObjectiveSetting&, const Objective&,
                                            const std::string&)
{
}
void GameObjectivesImpl::AdvanceSetting() {}
bool GameObjectivesImpl::IsSingleEmptyLevel() const { return false; }
