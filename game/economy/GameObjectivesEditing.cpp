// The level editor's operations on the objectives: stages and objectives added, copied and
// removed, the backup of a series of edits, the world's money and weather taken into a stage,
// and the choice lists per objective kind.
#include "game/economy/GameObjectivesImpl.h"

#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/data/Conversions.h"
#include "game/data/LogFiles.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/LevelDescription.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/hud/FrontEndImpl.h"
#include "game/panels/GUIPieMenuImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <set>

namespace
{
// The game objects in ascending id order.
std::vector<std::shared_ptr<GameObject>> ObjectsById()
{
    // The manager's list is copied and sorted, so the choice lists come out in the same order for
    // the same objects. Empty pointers are left out because the comparison reads the id through
    // them.
    std::vector<std::shared_ptr<GameObject>> objects;
    for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjectList())
        if (object)
            objects.push_back(object);
    std::sort(objects.begin(), objects.end(),
              [](const auto& a, const auto& b) { return a->GetId() < b->GetId(); });
    return objects;
}

// Looks the name up among the texts of the object's folder; when that folder can't be selected,
// the plain name stands in.
std::u16string TextOfName(const std::string& name, const std::string& folder)
{
    LanguageImpl& language = LANGUAGE();
    const std::u16string wide = NarrowToWide(name);
    if (!language.SelectFolder(NarrowToWide(folder)))
        return wide;
    return language.GetText(wide);
}

// Counts the entries of a kind without creating any: a kind missing from the map gives 0, which
// makes every index check against it fail.
size_t SizeOf(const std::map<std::u16string, std::vector<std::u16string>>& lists,
              const std::u16string& kind)
{
    const auto it = lists.find(kind);
    return it == lists.end() ? 0 : it->second.size();
}

// Needs an index already checked against SizeOf: at throws for an unknown kind, and the index
// itself isn't checked. The reference points into the list, so callers copy the text out before a
// rebuild clears it.
const std::u16string& EntryOf(const std::map<std::u16string, std::vector<std::u16string>>& lists,
                              const std::u16string& kind, size_t index)
{
    return lists.at(kind)[index];
}
} // namespace

// ---- stages and objectives -----------------------------------------------------------------

void GameObjectivesImpl::AppendSetting()
{
    // The list grows first, so that index names the new last stage: with three stages before, it
    // is 3.
    m_Settings.emplace_back();
    const uint16_t index = static_cast<uint16_t>(m_Settings.size() - 1);
    FrontEndImpl& frontEnd = FRONTEND();
    if (frontEnd.GetLayer())
        frontEnd.AppendBuildOptionsSetting();
    // The new stage takes over the contents of the current one. For the very first stage both
    // numbers are 0, and CopySetting returns without doing anything.
    if (m_SettingNr < m_Settings.size())
        CopySetting(m_SettingNr, index);
    LEVELDESCRIPTION().AddSetting();
    // The switch comes before the store: it may first put the copied weather and money into the
    // world, and StoreWorldSettings then reads the world's values back into the stage.
    SwitchSetting(index, true);
    StoreWorldSettings(index);
}

void GameObjectivesImpl::InsertSetting(uint16_t index)
{
    // An index equal to the size is allowed and adds the stage at the end; there is then no stage
    // behind it to copy from.
    if (index > m_Settings.size())
    {
        LogOutOfRange(true, 417);
        return;
    }
    m_Settings.insert(m_Settings.begin() + index, ObjectiveSetting());
    FRONTEND().InsertBuildOptionsSetting(index);
    // The new stage starts as a copy of the one it pushed back.
    if (index + 1u < m_Settings.size())
        CopySetting(static_cast<uint16_t>(index + 1), index);
    LEVELDESCRIPTION().InsertSetting(index);
    SwitchSetting(index, true);
    StoreWorldSettings(index);
}

void GameObjectivesImpl::EraseSetting(uint16_t index)
{
    // The last remaining stage can't be erased, so a level that has stages keeps at least one.
    // Unlike an index past the end, this isn't logged.
    if (index == 0 && m_Settings.size() == 1)
        return;
    if (index >= m_Settings.size())
    {
        LogOutOfRange(true, 417);
        return;
    }
    FRONTEND().EraseBuildOptionsSetting(index);
    m_Settings.erase(m_Settings.begin() + index);
    // The current stage stays a stage of the level.
    ClampSettingNr();
}

void GameObjectivesImpl::CopySetting(uint16_t from, uint16_t to)
{
    // Out-of-range numbers and a copy onto itself do nothing and leave no log entry. Both
    // references below stay valid because the assignment doesn't change the number of stages.
    if (from >= m_Settings.size() || to >= m_Settings.size() || from == to)
        return;
    const ObjectiveSetting& source = m_Settings[from];
    ObjectiveSetting& target = m_Settings[to];
    // Everything but the light setup's name and the sticky flag.
    const std::string lightname = target.weather.lightname;
    const bool sticky = target.arrowsticky;
    // The assignment overwrites the whole stage, including the objectives with their progress, so
    // the two kept values are saved before it and put back after it.
    target = source;
    target.weather.lightname = lightname;
    target.arrowsticky = sticky;
}

void GameObjectivesImpl::AddObjective(uint16_t setting)
{
    if (setting >= m_Settings.size())
    {
        LogOutOfRange(true, 1053);
        return;
    }
    // NewObjective fills in the first kind and, where choices exist, its first folder and object.
    m_Settings[setting].objectives.push_back(NewObjective());
}

void GameObjectivesImpl::EraseObjective(uint16_t setting, uint16_t objective)
{
    if (setting >= m_Settings.size() || objective >= m_Settings[setting].objectives.size())
    {
        LogOutOfRange(true, 1053);
        return;
    }
    // The objectives behind the erased one move down: erasing 1 out of 0 to 3 turns the old 2 into
    // 1, so a number held elsewhere names another objective afterwards.
    std::vector<Objective>& objectives = m_Settings[setting].objectives;
    objectives.erase(objectives.begin() + objective);
}

void GameObjectivesImpl::StoreWorldSettings(uint16_t index)
{
    if (index >= m_Settings.size())
        return;
    // The reverse of ApplySetting. The world's values are taken whether or not useweather and
    // usemoney are set; ApplySetting is where those flags are looked at.
    ObjectiveWeather& weather = m_Settings[index].weather;
    weather.startmoney = ECOSIM().GetMoneyAccount();
    CAIWeatherSystemImpl& simulation = AIWEATHERSYSTEM();
    weather.mintemperatur = simulation.GetSetting("mintemp");
    weather.maxtemperatur = simulation.GetSetting("maxtemp");
    weather.minwind = simulation.GetSetting("minwind");
    weather.maxwind = simulation.GetSetting("maxwind");
    weather.minfog = simulation.GetSetting("minfog");
    weather.maxfog = simulation.GetSetting("maxfog");
    // bestweather takes the lower weather limit and worstweather the upper one, the same pairing
    // ApplySetting uses when it writes them back.
    weather.bestweather = simulation.GetSetting("minweather");
    weather.worstweather = simulation.GetSetting("maxweather");
}

void GameObjectivesImpl::BackupSettings()
{
    // A full copy, so later edits of m_Settings leave it alone. The front end backs up its build
    // options at the same time, and restoring or discarding treats the two as a pair.
    m_SettingsBackup = m_Settings;
    FRONTEND().BackupBuildOptions();
}

void GameObjectivesImpl::RestoreSettingsBackup()
{
    // An empty backup means that none was taken or that it was used up, so the stages stay as they
    // are.
    if (m_SettingsBackup.empty())
        return;
    // A moved-from vector is in an unspecified state; the clear makes it empty for certain, which
    // the check above depends on. Clamping follows because the backup may hold fewer stages: with
    // 2 restored, a current number of 4 becomes 1.
    m_Settings = std::move(m_SettingsBackup);
    m_SettingsBackup.clear();
    ClampSettingNr();
    FRONTEND().RestoreBuildOptionsBackup();
}

void GameObjectivesImpl::DiscardSettingsBackup()
{
    m_SettingsBackup.clear();
    FRONTEND().DiscardBuildOptionsBackup();
}

// Compares the stages field by field with the backup. Without a backup the sizes differ as soon as
// the level has a stage, so the answer is true. A new field of a stage, its camera or its weather
// must be added to this comparison by hand, or its changes go unnoticed.
bool GameObjectivesImpl::SettingsChanged()
{
    if (m_SettingsBackup.size() != m_Settings.size())
        return true;
    for (size_t i = 0; i < m_Settings.size(); ++i)
    {
        const ObjectiveSetting& a = m_Settings[i];
        const ObjectiveSetting& b = m_SettingsBackup[i];
        const auto sameCamera = [](const ObjectiveCamera& x, const ObjectiveCamera& y)
        {
            return x.translation == y.translation && x.rotation == y.rotation &&
                   x.offset == y.offset && x.heading == y.heading && x.setcamera == y.setcamera &&
                   x.enabled == y.enabled && x.smooth == y.smooth;
        };
        const auto sameWeather = [](const ObjectiveWeather& x, const ObjectiveWeather& y)
        {
            return x.lightname == y.lightname && x.startmoney == y.startmoney &&
                   x.mintemperatur == y.mintemperatur && x.maxtemperatur == y.maxtemperatur &&
                   x.minwind == y.minwind && x.maxwind == y.maxwind && x.minfog == y.minfog &&
                   x.maxfog == y.maxfog && x.bestweather == y.bestweather &&
                   x.worstweather == y.worstweather && x.useweather == y.useweather &&
                   x.usemoney == y.usemoney;
        };
        // The first difference ends the search. The arrow position is compared exactly, without a
        // tolerance, so the smallest shift counts as a change.
        if (a.objectives.size() != b.objectives.size() || !sameCamera(a.camera, b.camera) ||
            !sameWeather(a.weather, b.weather) || a.arrowname != b.arrowname ||
            a.arrowposx != b.arrowposx || a.arrowposy != b.arrowposy ||
            a.arrowsticky != b.arrowsticky || a.takeover != b.takeover || a.trigger != b.trigger ||
            a.enabled != b.enabled || a.message != b.message || a.tutorial != b.tutorial ||
            a.arrow != b.arrow || a.piemenu != b.piemenu || a.zoom != b.zoom ||
            a.bulldozer != b.bulldozer || a.fotomode != b.fotomode ||
            a.huntermode != b.huntermode || a.objectives != b.objectives)
            return true;
    }
    // Reached only when all stages match; the build options are kept by the front end, which has
    // to answer for them.
    return FRONTEND().BuildOptionsChanged();
}

// ---- choice lists --------------------------------------------------------------------------

void GameObjectivesImpl::RebuildLiveChoices(const std::u16string& kind, bool parameters)
{
    // Selection, Train and OpenObject depend on the objects present, so their lists are built anew
    // on every query; a loop over the indexes therefore scans all objects once per entry. Kinds
    // not named here keep the list they have.
    if (kind == u"Selection")
        BuildSelectionChoices();
    else if (kind == u"Train")
        BuildTrainChoices();
    else if (kind == u"OpenObject")
        BuildOpenObjectChoices();
    else if (parameters && kind == u"AnimalPhoto")
        BuildPhotoParameterChoices();
}

uint32_t GameObjectivesImpl::GetFolderChoiceCount(const std::u16string& kind)
{
    RebuildLiveChoices(kind, false);
    return static_cast<uint32_t>(SizeOf(m_FolderChoices, kind));
}

uint32_t GameObjectivesImpl::GetObjectChoiceCount(const std::u16string& kind)
{
    RebuildLiveChoices(kind, false);
    return static_cast<uint32_t>(SizeOf(m_ObjectChoices, kind));
}

uint32_t GameObjectivesImpl::GetParameterChoiceCount(const std::u16string& kind)
{
    // Passing true lets AnimalPhoto refresh its parameter list too, which the folder, object and
    // text queries leave alone.
    RebuildLiveChoices(kind, true);
    return static_cast<uint32_t>(SizeOf(m_ParameterChoices, kind));
}

std::u16string GameObjectivesImpl::GetObjectChoice(const std::u16string& kind, uint16_t index)
{
    RebuildLiveChoices(kind, false);
    // The index must lie inside both lists, so that a folder and an object exist for it. Otherwise
    // the answer is an empty text and a debug entry in the log.
    if (index < SizeOf(m_FolderChoices, kind) && index < SizeOf(m_ObjectChoices, kind))
        return EntryOf(m_ObjectChoices, kind, index);
    LogOutOfRange(false, 609);
    return {};
}

std::u16string GameObjectivesImpl::GetTextChoice(const std::u16string& kind, uint16_t index)
{
    // BuildButtonChoices fills folders and objects but no texts, so for buttons the path itself
    // serves as the text.
    if (kind == u"Button")
        return GetObjectChoice(kind, index);
    RebuildLiveChoices(kind, false);
    if (index < SizeOf(m_FolderChoices, kind) && index < SizeOf(m_TextChoices, kind))
        return EntryOf(m_TextChoices, kind, index);
    LogOutOfRange(false, 645);
    return {};
}

std::u16string GameObjectivesImpl::GetFolderChoice(const std::u16string& kind, uint16_t index)
{
    RebuildLiveChoices(kind, false);
    if (index < SizeOf(m_FolderChoices, kind) && index < SizeOf(m_ObjectChoices, kind))
        return EntryOf(m_FolderChoices, kind, index);
    LogOutOfRange(false, 719);
    return {};
}

std::u16string GameObjectivesImpl::GetParameterChoice(const std::u16string& kind, uint16_t index)
{
    RebuildLiveChoices(kind, true);
    if (index < SizeOf(m_FolderChoices, kind) && index < SizeOf(m_ObjectChoices, kind) &&
        index < SizeOf(m_ParameterChoices, kind))
        return EntryOf(m_ParameterChoices, kind, index);
    LogOutOfRange(false, 755);
    return {};
}

// Searches the objects from the front and returns the text at the same position. The first match
// wins if a name stands there twice, and an unknown object gives an empty text without a log
// entry.
std::u16string GameObjectivesImpl::GetTextOfObjectChoice(const std::u16string& kind,
                                                         const std::u16string& object)
{
    RebuildLiveChoices(kind, false);
    const size_t count = std::min(SizeOf(m_ObjectChoices, kind), SizeOf(m_TextChoices, kind));
    for (size_t i = 0; i < count; ++i)
        if (EntryOf(m_ObjectChoices, kind, i) == object)
            return EntryOf(m_TextChoices, kind, i);
    return {};
}

// Enters each widget as a path of names joined by ">" and hooks its left click up to
// NotifyButtonPressed. That method builds its path from the widget's parents in the same format,
// so a change of the format here must be made there too.
void GameObjectivesImpl::BuildButtonChoices()
{
    std::vector<std::u16string>& folders = m_FolderChoices[u"Button"];
    std::vector<std::u16string>& objects = m_ObjectChoices[u"Button"];
    folders.clear();
    objects.clear();
    const auto add = [&](const std::u16string& path, GUIBase* widget)
    {
        folders.push_back(path);
        objects.push_back(path);
        // Pie menu entries arrive without a widget: they are listed but get no handler here. The
        // handler holds this, so this object must still exist whenever a click is delivered.
        if (widget)
            widget->AddEventHandlerWithSender(GUIBase::EventLeftClick, [this](GUIBase* sender)
                                              { NotifyButtonPressed(sender); });
    };
    // Every widget directly in a root layer or in one of its child layers.
    const auto widgetsOf = [](Layer& layer)
    {
        std::vector<GUIBase*> widgets;
        for (WidgetList* list : std::initializer_list<WidgetList*>{
                 &layer.GetGraphicButtons(), &layer.GetTextButtons(), &layer.GetPictures(),
                 &layer.GetTexts(), &layer.GetScrollBars(), &layer.GetEditBoxes(),
                 &layer.GetEditFields(), &layer.GetListBoxes(), &layer.GetPieMenus(),
                 &layer.GetLoadSaveDialogs()})
            for (size_t i = 0; i < list->GetCount(); ++i)
                widgets.push_back(list->GetBase(i));
        return widgets;
    };
    GUIAdmin<Layer>& roots = GUI().GetLayers();
    for (size_t r = 0; r < roots.GetCount(); ++r)
    {
        Layer* root = roots.GetAt(r);
        if (!root)
            continue;
        // A widget "play" in the root layer "missionbriefing" becomes "missionbriefing>play"; for
        // a widget one layer deeper the child layer's name stands in between.
        for (GUIBase* widget : widgetsOf(*root))
            add(root->GetName() + u">" + widget->GetName(), widget);
        GUIAdmin<Layer>& children = root->GetChildLayers();
        for (size_t c = 0; c < children.GetCount(); ++c)
            if (Layer* child = children.GetAt(c))
                for (GUIBase* widget : widgetsOf(*child))
                    add(root->GetName() + u">" + child->GetName() + u">" + widget->GetName(),
                        widget);
    }
    for (const std::string& name : GUIPIEMENU().GetButtonNames())
        add(NarrowToWide(name), nullptr);
}

void GameObjectivesImpl::BuildSelectionChoices()
{
    std::vector<std::u16string>& folders = m_FolderChoices[u"Selection"];
    std::vector<std::u16string>& objects = m_ObjectChoices[u"Selection"];
    std::vector<std::u16string>& texts = m_TextChoices[u"Selection"];
    folders.clear();
    objects.clear();
    texts.clear();
    // Several objects can share a name. The one with the lowest id comes first and supplies the
    // folder for all of them.
    std::set<std::string> seen;
    for (const auto& object : ObjectsById())
    {
        if (!seen.insert(object->GetName()).second)
            continue;
        folders.push_back(NarrowToWide(object->GetFolder()));
        objects.push_back(NarrowToWide(object->GetName()));
        texts.push_back(TextOfName(object->GetName(), object->GetFolder()));
    }
}

// Makes one entry per object whose flag variable is true, so objects sharing a name appear
// repeatedly, unlike in the Selection list. The three lists are filled together and share their
// index.
void GameObjectivesImpl::BuildFlaggedChoices(const std::u16string& kind, int32_t flag)
{
    std::vector<std::u16string>& folders = m_FolderChoices[kind];
    std::vector<std::u16string>& objects = m_ObjectChoices[kind];
    std::vector<std::u16string>& texts = m_TextChoices[kind];
    folders.clear();
    objects.clear();
    texts.clear();
    for (const auto& object : ObjectsById())
    {
        if (!object->GetBoolVariable(flag))
            continue;
        folders.push_back(NarrowToWide(object->GetFolder()));
        objects.push_back(NarrowToWide(object->GetName()));
        texts.push_back(TextOfName(object->GetName(), object->GetFolder()));
    }
}

void GameObjectivesImpl::BuildTrainChoices()
{
    BuildFlaggedChoices(u"Train", ANIMAL);
}

void GameObjectivesImpl::BuildOpenObjectChoices()
{
    BuildFlaggedChoices(u"OpenObject", OPEN);
}

void GameObjectivesImpl::BuildPhotoParameterChoices()
{
    std::vector<std::u16string>& parameters = m_ParameterChoices[u"AnimalPhoto"];
    parameters.clear();
    // The table is a std::map, so the names come out sorted, beginning with "cleanother".
    for (const auto& [name, code] : BehaviourTable())
        parameters.push_back(name);
}
