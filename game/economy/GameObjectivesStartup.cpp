// The objectives' start-up, the objective sentences and value texts, and the in-game start and
// end.
#include "game/economy/GameObjectivesImpl.h"

#include "game/data/Conversions.h"
#include "game/data/LogFiles.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GUIMessageBoxBig.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace
{
// The file and line are members of the shared log object, so they are set before the call that
// writes the entry. The line is a fixed number given by the caller, not __LINE__, so it does not
// follow edits here.
void LogDebugAt(uint32_t line, std::u16string_view text)
{
    LogFiles& log = LOGFILES();
    log.m_File = u"Application\\Source\\GameObjectives";
    log.m_Line = line;
    log.LogDebug(false, text);
}

std::u16string Decimal(uint32_t value)
{
    return NarrowToWide(std::to_string(value));
}

// Shifts the letters A to Z only; umlauts and other characters stay as they are. The text is taken
// by value, so the caller's string does not change.
std::u16string LowerCase(std::u16string text)
{
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

// The label's text of the language folder, or the given fallback when the folder is missing.
std::u16string TextIn(const std::u16string& folder, const std::u16string& label, bool plural)
{
    LanguageImpl& language = LANGUAGE();
    // With the folder missing, a singular request gets the label itself, so a sentence still names
    // the object, while a plural request gets an empty text. A successful call leaves the folder
    // selected in the shared language object.
    if (!language.SelectFolder(folder))
        return plural ? std::u16string() : label;
    return plural ? language.GetTextPlural(label) : language.GetText(label);
}

// The layer named "messageboxbig": a root layer or a layer directly inside one.
Layer* FindBigBoxLayer()
{
    GUIAdmin<Layer>& roots = GUI().GetLayers();
    if (Layer* layer = roots.FindByName(u"messageboxbig"))
        return layer;
    for (size_t i = 0; i < roots.GetCount(); ++i)
        if (Layer* root = roots.GetAt(i))
            if (Layer* layer = root->FindChildLayer(u"messageboxbig"))
                return layer;
    return nullptr;
}

// Each argument replaces the first "#" after the text the previous one put in; surplus
// arguments are dropped.
std::u16string FillPlaceholders(std::u16string text, std::initializer_list<std::u16string> args)
{
    // "# x #" with "3" and "A#" first becomes "3 x #" with from = 1, then "3 x A#" with from = 6.
    // The "#" that came with the second argument is behind the search position and is never
    // filled.
    size_t from = 0;
    for (const std::u16string& argument : args)
    {
        const size_t at = text.find(u'#', from);
        if (at == std::u16string::npos)
            break;
        text.replace(at, 1, argument);
        from = at + argument.size();
    }
    return text;
}

// The caption of the widget a "Button" objective names by its path.
std::u16string ButtonCaption(const std::u16string& path)
{
    const size_t last = path.rfind(u'>');
    if (last == std::u16string::npos)
    {
        LanguageImpl& language = LANGUAGE();
        // A path without ">" names a label without folder.
        if (language.SelectFolder(u"") && language.HasText(path))
            return language.GetText(path);
        return path;
    }
    // Only the last two parts of the path count. For "A>B>C" last is 3 and before is 1, so the
    // label is "C" and the folder is "B"; for "B>C" there is no earlier ">" and the folder starts
    // at 0.
    const std::u16string label = path.substr(last + 1);
    // A path that starts with its only ">" needs the test for 0: last - 1 would wrap around and
    // the search would find the same ">" again. With the test the folder is empty.
    const size_t before = last == 0 ? std::u16string::npos : path.rfind(u'>', last - 1);
    const size_t start = before == std::u16string::npos ? 0 : before + 1;
    const std::u16string folder = path.substr(start, last - start);
    LanguageImpl& language = LANGUAGE();
    if (language.SelectFolder(folder))
    {
        // The text wins over the hint. A widget with neither is shown by its whole path.
        if (language.HasText(label))
            return language.GetText(label);
        if (language.HasHint(label))
            return language.GetHint(label);
    }
    return path;
}

// Whether the staff item produces food (a "Staff" objective then reads "StaffProduction").
bool IsFoodProducer(const std::u16string& object, const std::u16string& folder)
{
    const std::string item = WideToNarrow(object);
    const std::string itemFolder = WideToNarrow(folder);
    // The item is looked up first, so a GameObject is built only for an item the definitions hold.
    // An unknown item counts as no producer.
    if (!DATA().HasItem(item, itemFolder))
        return false;
    const GameObject staff(item, itemFolder, true);
    return staff.GetBoolVariable(FOODPRODUCTION);
}
} // namespace

// Fills the choice lists, makes sure there are settings and then connects widgets and timers. A
// false return leaves the earlier steps done, but the two timers come last and are not registered
// then.
bool GameObjectivesImpl::Init()
{
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"Objective");
    BuildKindTable();
    // An entry of m_KindNames belongs to the entry of m_DefaultFolders at the same index. A
    // difference in length is only logged; the loop below stops at the shorter list.
    if (m_KindNames.size() != m_DefaultFolders.size())
        LogDebugAt(271, u"Arrays-Size not even!");

    // Kinds with these default folders get no choices in this loop. The comparison uses the
    // spelling with capitals, so it has to come before LowerCase.
    static const std::u16string_view kBuiltOnRequest[] = {
        u"Selection",       u"Train",       u"OpenObject", u"AverageTrain",
        u"AnimalNarcotize", u"AnimalPhoto", u"Button"};
    ObjectDefinitionStore& store = DATA();
    for (size_t kind = 0; kind < m_KindNames.size() && kind < m_DefaultFolders.size(); ++kind)
    {
        const std::u16string& defaultFolder = m_DefaultFolders[kind];
        if (defaultFolder.empty() ||
            std::find(std::begin(kBuiltOnRequest), std::end(kBuiltOnRequest), defaultFolder) !=
                std::end(kBuiltOnRequest))
            continue;
        // The goods are a fixed list, not files of a folder, so this kind must leave the loop
        // before the files are counted.
        if (defaultFolder == u"ProduceFood")
        {
            BuildProduceFoodChoices();
            continue;
        }
        const std::u16string& name = m_KindNames[kind];
        const std::u16string folder = LowerCase(defaultFolder);
        const std::string narrowFolder = WideToNarrow(folder);
        // The three lists run in parallel: index i is the folder, the object and the shown text of
        // one choice. They are cleared and filled together, so that a repeated Init does not
        // double the choices.
        std::vector<std::u16string>& folders = m_FolderChoices[name];
        std::vector<std::u16string>& objects = m_ObjectChoices[name];
        std::vector<std::u16string>& texts = m_TextChoices[name];
        folders.clear();
        objects.clear();
        texts.clear();
        const uint32_t count = store.CountObjectFiles(narrowFolder);
        for (uint32_t i = 0; i < count; ++i)
        {
            const std::u16string file = NarrowToWide(store.GetObjectFileName(i, narrowFolder));
            folders.push_back(folder);
            objects.push_back(file);
            texts.push_back(TextIn(folder, file, false));
        }
    }

    // Settings that are already there are kept.
    if (m_Settings.empty())
        Reset(true);

    Layer* bigBox = FindBigBoxLayer();
    if (!bigBox)
        return false;
    // The handlers here and below capture this, so the objectives object has to outlive them.
    if (GraphicButton* next = bigBox->FindGraphicButton(u"nextbutton"))
        next->AddEventHandler(GUIBase::EventLeftClick, [this] { ForceCurrentSetting(); });

    // Arrow widgets that still exist are used again, handler included; only missing ones are
    // created.
    if (!ArrowWidgetsAlive())
    {
        m_ArrowLayer = GUI().GetLayers().CreateWidget(u"ArrowLayer", nullptr);
        if (!m_ArrowLayer)
            return false;
        m_ArrowLayer->SetPosition(0.0f, 0.0f);
        m_ArrowLayer->SetSize(1.0f, 1.0f);
        m_ArrowLayer->SetVisible(false);
        m_ArrowPicture = m_ArrowLayer->CreatePicture(u"Arrow");
        if (!m_ArrowPicture)
            return false;
        m_ArrowPicture->AddEventHandler(GUIBase::EventMoved, [this] { OnArrowMoved(); });
        m_ArrowLayer->Update();
    }

    // The replay button is optional: without the box or the button Init goes on, unlike with the
    // layer above.
    if (GUIMessageBoxBig* big = GUI().GetMessageBoxBig())
        if (GraphicButton* replay = big->GetSpeechReplayButton())
            replay->AddEventHandler(GUIBase::EventLeftClick, [this] { PlayStageSpeech(); });

    EventSystemImpl& events = EVENTSYSTEM();
    events.RegisterHandler(
        "GameObjectivesImpl::UpdateTimed", [this](EventData e) { return UpdateTimed(e); }, evtTimer,
        0, 0, kUpdatePeriod, 0);
    events.RegisterHandler(
        "GameObjectivesImpl::TimedFading", [this](EventData e) { return TimedFading(e); }, evtTimer,
        0, 0, kFadingPeriod, 0);
    return true;
}

void GameObjectivesImpl::BuildProduceFoodChoices()
{
    static const char16_t* const kGoods[] = {u"Fish",  u"Forage",    u"Fruit",
                                             u"Grain", u"Vegetable", u"Flesh",
                                             u"Water", u"Bamboo",    u"Eucalyptus"};
    // The choices are stored under this literal key, where Init uses the entry of m_KindNames for
    // the other kinds.
    const std::u16string kind = u"ProduceFood";
    std::vector<std::u16string>& folders = m_FolderChoices[kind];
    std::vector<std::u16string>& objects = m_ObjectChoices[kind];
    std::vector<std::u16string>& texts = m_TextChoices[kind];
    folders.clear();
    objects.clear();
    texts.clear();
    for (const char16_t* goods : kGoods)
    {
        folders.push_back(u"foodproduction");
        objects.push_back(goods);
        texts.push_back(TextIn(u"foodproduction", goods, false));
    }
}

// Chooses the sentence's arguments by the objective's kind. Their order matters, because the
// placeholders are filled from left to right: "Train" and "Marketing" put the name before the
// value, the default puts the value first.
std::u16string GameObjectivesImpl::GetObjectiveText(uint16_t setting, uint16_t objectiveIndex)
{
    // The setting is tested first, because the second test already indexes m_Settings with it.
    if (setting >= m_Settings.size() || objectiveIndex >= m_Settings[setting].objectives.size())
    {
        LogDebugAt(560, u"Out of Range!");
        return {};
    }
    const Objective& objective = m_Settings[setting].objectives[objectiveIndex];
    const std::u16string& kind = objective.objectiv;
    const std::u16string value = Decimal(objective.value);
    // Every value but 1 takes the plural, so 0 does too.
    const auto name = [&objective]
    { return TextIn(objective.folder, objective.object, objective.value != 1); };

    std::u16string label = kind;
    // The label is captured by reference, so the change to "StaffProduction" below reaches the
    // sentence. The arguments are evaluated before the body runs; their lookups select other
    // folders, which is why "Objective" is selected in here and not once at the top.
    const auto sentence = [&label](std::initializer_list<std::u16string> args)
    {
        LanguageImpl& language = LANGUAGE();
        if (!language.SelectFolder(u"Objective"))
            return label;
        return FillPlaceholders(language.GetText(label), args);
    };
    if (kind == u"Terraform" || kind == u"OpenObject" || kind == u"Selection")
        return sentence({TextIn(objective.folder, objective.object, false)});
    if (kind == u"Button")
        return sentence({ButtonCaption(objective.object)});
    if (kind == u"Train" || kind == u"Marketing")
        return sentence({name(), value});
    if (kind == u"Staff")
    {
        if (IsFoodProducer(objective.object, objective.folder))
            label = u"StaffProduction";
        return sentence({value, name()});
    }
    if (kind == u"AnimalPhoto")
        return sentence({name(), TextIn(u"animation", objective.parameter, false), value});
    return sentence({value, name()});
}

// Gives the counter reached so far, or an empty text for the kinds listed below, which show no
// number. An index out of range also gives an empty text, but without the log entry of
// GetObjectiveText.
std::u16string GameObjectivesImpl::GetCurrentValueText(uint16_t setting, uint16_t objective)
{
    if (setting >= m_Settings.size() || objective >= m_Settings[setting].objectives.size())
        return {};
    const Objective& entry = m_Settings[setting].objectives[objective];
    for (const char16_t* kind : {u"Button", u"Selection", u"Ground", u"Marketing", u"OpenObject"})
        if (entry.objectiv == kind)
            return {};
    return Decimal(entry.currentvalue);
}

// The choices for "Button" objectives are built here, as Init leaves that kind out.
bool GameObjectivesImpl::InitIngame()
{
    BuildButtonChoices();
    return true;
}

void GameObjectivesImpl::ExitIngame() {}
