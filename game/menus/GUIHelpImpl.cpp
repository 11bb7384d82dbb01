/*
 * Fills a fixed sheet of label and value lines with the needs and habitat limits of one animal or
 * plant. The subject is either a live object found by its id or a temporary one built from a
 * template; both ways store it in m_Object and go through Open, which has ComposeText write the
 * sheet before the layer is shown. Each fact has its own line number, and a fact the object lacks
 * leaves its line blank. Texts come from the shared language object, whose selected folder is
 * "Global" between lookups.
 */
#include "game/menus/GUIHelpImpl.h"

#include "game/ai/NeedCodes.h"
#include "game/ai/NeedTables.h"
#include "game/data/Conversions.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/menus/GUIListingsImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <sstream>

TAMBER_DEFINE_SYSTEM(GUIHELP, GUIHelpImpl)

bool IsMovementNeed(int32_t code)
{
    return code >= 1 && code <= 8;
}

bool IsBodyCareNeed(int32_t code)
{
    // Codes 9 and 10 belong neither here nor to the movement range, which is how the loop over 1
    // to 15 in ComposeText leaves them out.
    return code >= 11 && code <= 15;
}

bool IsFoodNeed(int32_t code)
{
    // 16 is water, which ComposeText writes on a line of its own; its food loop therefore starts
    // at 17.
    return code >= 16 && code <= 32;
}

namespace
{
constexpr uint8_t kLeftMiddle = 13;
constexpr uint8_t kRightMiddle = 14;
constexpr size_t kFoodLines = 3;
constexpr size_t kMovementLines = 4;

std::u16string Float(double value)
{
    std::ostringstream stream;
    stream << value;
    return NarrowToWide(stream.str());
}

std::u16string Int(int64_t value)
{
    return NarrowToWide(std::to_string(value));
}

// Looks in whichever folder is selected at the moment, so callers depend on "Global" being the
// current one.
std::u16string Word(std::u16string_view label)
{
    return LANGUAGE().GetText(label);
}

// Switches the folder for one lookup. It goes back to "Global" and not to the folder selected
// before, so it suits only callers that work in "Global".
std::u16string FromFolder(std::u16string_view folder, std::u16string_view label)
{
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(folder);
    std::u16string text = language.GetText(label);
    language.SelectFolder(u"Global");
    return text;
}

// The need's name with its first letter upper-cased, looked up in the folder "need".
std::u16string NeedLabel(const std::string& name)
{
    std::string label = name;
    if (!label.empty() && label[0] >= 'a' && label[0] <= 'z')
        label[0] = static_cast<char>(label[0] - 'a' + 'A');
    return FromFolder(u"need", NarrowToWide(label));
}

// A need without a name is left out even if the table lists it, since there would be no label to
// show.
bool Listed(int32_t code)
{
    return NeedTables::IsListedInPanels(code) && !NeedCodes::GetName(code).empty();
}

// Exactly 1 takes the singular, as in "1 Hour/Day"; other values, fractions included, take the
// plural, as in "2.5 Hours/Day".
std::u16string PerDay(float hours)
{
    return Float(hours) + u" " + Word(hours == 1.0f ? u"Hour" : u"Hours") + u"/" + Word(u"Day");
}
} // namespace

GUIHelpImpl::GUIHelpImpl() : GUIScreen("help.txt") {}

GUIHelpImpl::~GUIHelpImpl() = default;

void GUIHelpImpl::Reset()
{
    m_Back = m_AnimalBack = nullptr;
    for (Picture*& picture : m_Hidden)
        picture = nullptr;
    m_Exit = nullptr;
    m_Scroll = nullptr;
    m_Caption = nullptr;
    m_Labels.clear();
    m_Values.clear();
    m_ValuesB.clear();
    m_Showing = false;
}

// The layer goes first, then the pointers and grids that refer to its widgets.
void GUIHelpImpl::Shutdown()
{
    Exit();
    Reset();
}

bool GUIHelpImpl::Init()
{
    // Starting from a clean state allows Init to be called again, for example after a failed
    // attempt.
    Shutdown();
    if (!LoadLayout())
        return false;
    Layer* layer = GetLayer();
    m_Labels = CollectWidgetGrid(layer->GetTexts(), u"arguement");
    m_Values = CollectWidgetGrid(layer->GetTexts(), u"valuea");
    m_ValuesB = CollectWidgetGrid(layer->GetTexts(), u"valueb");
    // The three checks for empty grids belong to this condition so that the next test can index
    // row 0: it stops at a false result before touching the grids.
    const bool found =
        Find(m_Back, u"helpback") && Find(m_AnimalBack, u"helpbackanimal") &&
        Find(m_Hidden[0], u"negscale") && Find(m_Hidden[1], u"negstars") &&
        Find(m_Hidden[2], u"posscale") && Find(m_Hidden[3], u"posstars") &&
        Find(m_Hidden[4], u"scaleback") && Find(m_Hidden[5], u"starsback") &&
        Find(m_Exit, u"exithelp") && Find(m_Scroll, u"helpscroll") &&
        Find(m_Caption, u"captionhelptext") && !m_Labels.empty() && !m_Values.empty() &&
        !m_ValuesB.empty();
    // Every line needs its label and its value.
    if (!found || m_Labels[0].size() < kLines || m_Values[0].size() < kLines)
    {
        // The layout did load, so the flag is taken back by hand. Open and Hide test it and then
        // do nothing on a half-equipped screen.
        SetInitialised(false);
        return false;
    }
    // These six pictures must exist in the layout although they are looked up here only to be
    // hidden.
    for (Picture* picture : m_Hidden)
        picture->SetVisible(false);
    m_Scroll->SetVisible(false);

    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"help");
    m_Caption->SetSourceText(language.GetText(u"Captionhelptext"));
    language.SelectFolder(u"Global");
    m_Caption->SetTextAlignment(kLeftMiddle);
    for (const WidgetGrid<Text>* grid : {&m_Labels, &m_Values, &m_ValuesB})
        for (const auto& row : *grid)
            for (Text* text : row)
                text->SetTextAlignment(grid == &m_Labels ? kLeftMiddle : kRightMiddle);
    m_Exit->AddEventHandler(GUIBase::EventLeftClick, [this] { Hide(); });
    Hide();
    return true;
}

void GUIHelpImpl::ShowObjectHelp(uint32_t id)
{
    std::shared_ptr<GameObject> object;
    GAMEOBJECTMANAGER().GetObjectPtr(id, object);
    // Holding the shared pointer keeps the object alive for as long as the sheet refers to it,
    // even if the manager lets it go.
    m_Object = object;
    m_Showing = object != nullptr;
    Open();
}

// Builds a temporary object from the template, so that help is available for something that does
// not stand in the park. A template that is neither animal nor plant does not open the screen.
void GUIHelpImpl::ShowTemplateHelp(const std::string& name, const std::string& folder)
{
    m_Object = std::make_shared<GameObject>(name, folder, true);
    m_Showing = true;
    if (m_Object->GetBoolVariable(ANIMAL) || m_Object->GetBoolVariable(PLANT))
        Open();
}

void GUIHelpImpl::Open()
{
    if (!IsInitialised())
        return;
    // The listings give way first, and the layer is raised last so that the sheet ends up in
    // front.
    GUILISTINGS().Hide();
    ComposeText();
    Layer* layer = GetLayer();
    layer->SetVisible(true);
    layer->Update();
    RaiseLayer(layer);
}

// Does the closing without asking whether the screen is initialised. Hide puts that check in
// front, and ComposeText calls it directly.
void GUIHelpImpl::CloseLayer()
{
    Layer* layer = GetLayer();
    layer->SetVisible(false);
    layer->Update();
    layer->FireEvent(GUIBase::EventCancel);
    m_Showing = false;
}

void GUIHelpImpl::Hide()
{
    if (!IsInitialised())
        return;
    CloseLayer();
}

void GUIHelpImpl::ComposeText()
{
    // All lines are emptied first, because the code below writes only the facts it finds;
    // otherwise lines of the previous subject would remain.
    for (const WidgetGrid<Text>* grid : {&m_Labels, &m_Values, &m_ValuesB})
        for (const auto& row : *grid)
            for (Text* text : row)
                text->SetSourceText(u"");
    // Shared by both ways out, so that the emptied texts are updated as well when there is no
    // subject.
    const auto finish = [&]
    {
        for (const WidgetGrid<Text>* grid : {&m_Labels, &m_Values, &m_ValuesB})
            for (const auto& row : *grid)
                for (Text* text : row)
                    text->Update();
    };
    if (!m_Showing || !m_Object)
    {
        CloseLayer();
        finish();
        return;
    }
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"Global");
    const GameObject& object = *m_Object;
    // Addresses a line by its fixed number and skips a label or value widget that does not exist.
    const auto line = [&](size_t n, const std::u16string& label, const std::u16string& value)
    {
        if (Text* text = GetLabel(n))
            text->SetSourceText(label);
        if (Text* text = GetValue(n))
            text->SetSourceText(value);
    };
    // Reused by nearly every lookup below, so each result has to be tested before the next lookup
    // overwrites it.
    bool found = false;
    const bool animal = object.GetBoolVariable(ANIMAL);
    m_AnimalBack->SetVisible(animal);
    m_Back->SetVisible(!animal);
    m_AnimalBack->Update();
    m_Back->Update();

    if (animal)
    {
        line(0, Word(u"Food"), u"");
        const float water = object.FindFloatVariable(NeedTables::GetUseVariable(16), found);
        if (found)
            line(1, Word(u"Water"),
                 Float(water) + u" " + Word(u"Liter") + u"/" + Word(u"Day"));
        // Foods take the next free line in order of their code, so with five listed foods only the
        // three with the lowest codes appear.
        size_t next = 2;
        for (int32_t code = 17; code <= 32 && next < 2 + kFoodLines; ++code)
        {
            if (!Listed(code))
                continue;
            // A known daily amount gives label and amount. Without one, a food the object still
            // has a need for gets its label alone; with neither, no line is used up.
            const float use = object.FindFloatVariable(NeedTables::GetUseVariable(code), found);
            const std::u16string label = NeedLabel(NeedCodes::GetName(code));
            if (found)
                line(next++, label, Float(use) + u" " + Word(u"kg") + u"/" + Word(u"Day"));
            else if (object.HasFloatVariable(NeedCodes::GetNeedVariable(code)))
                line(next++, label, u"");
        }
        line(5, Word(u"Movement"), u"");
        next = 6;
        for (int32_t code = 1; code <= 15 && next < 6 + kMovementLines; ++code)
        {
            if (!(IsMovementNeed(code) || IsBodyCareNeed(code)) || !Listed(code))
                continue;
            const float need = object.FindFloatVariable(NeedCodes::GetNeedVariable(code), found);
            if (found)
                line(next++, NeedLabel(NeedCodes::GetName(code)), PerDay(need));
        }
    }

    line(10, Word(u"Environment"), u"");
    // The first match wins: swimmers get "Sea", then the mere presence of the variable for need 7
    // gives "Seaside", whatever its value. Only after that does the minimum hilliness decide, with
    // anything above 0 counting as highland.
    if (object.GetBoolVariable(WATERNAVIGATOR))
        line(11, Word(u"Sea"), u"");
    else if (object.HasFloatVariable(NeedCodes::GetNeedVariable(7)))
        line(11, Word(u"Seaside"), u"");
    else
    {
        const float hillyness = object.FindFloatVariable(MINHILLYNESS, found);
        if (found)
            line(11, Word(hillyness > 0.0f ? u"Highland" : u"Lowland"), u"");
    }
    // Fetched once for the three ranges below. The word lives in the folder "help", so it cannot
    // come from Word.
    const std::u16string to = FromFolder(u"help", u"To");
    bool foundMax = false;
    const int32_t minHardness = object.FindLongVariable(MINGROUNDHARDNESS, found);
    const int32_t maxHardness = object.FindLongVariable(MAXGROUNDHARDNESS, foundMax);
    // A range needs both ends; with only one of them known the line stays blank. Limits of 2 and 5
    // read "2 to 5" in English.
    if (found && foundMax)
        line(12, Word(u"Groundhardness"),
             Int(minHardness) + u" " + to + u" " + Int(maxHardness));
    const float minTemperature = object.FindFloatVariable(MINTEMPERATURE, found);
    const float maxTemperature = object.FindFloatVariable(MAXTEMPERATURE, foundMax);
    if (found && foundMax)
    {
        const std::u16string celsius = Word(u"Celsius");
        line(13, Word(u"Temperature"),
             Float(minTemperature) + celsius + u" " + to + u" " + Float(maxTemperature) + celsius);
    }
    const float depth = object.FindFloatVariable(SWIMDEPTH, found);
    if (found)
        line(14, Word(u"Swimdepth"), Float(depth) + u" " + Word(u"Centimeter"));

    if (animal)
    {
        line(15, Word(u"Social"), u"");
        const int32_t ageDead = object.FindLongVariable(AGEDEAD, found);
        if (found)
            line(16, Word(u"MaxAge"), Int(ageDead) + u" " + Word(u"Years"));
        const int32_t ageAbility = object.FindLongVariable(AGEABILITY, found);
        if (found)
            line(17, Word(u"Ageability"), Int(ageAbility) + u" " + Word(u"Years"));
        const int32_t herd = object.FindLongVariable(MINHERDSIZE, found);
        if (found)
            line(18, Word(u"MinHerdsize"),
                 Int(herd) + u" " + Word(herd == 1 ? u"Animal" : u"Animals"));
        // This need is fetched by the name of its variable and not through a need code, and its
        // label is fixed as well.
        const float clean = object.FindFloatVariableByName("needcleanother", found);
        if (found)
            line(19, FromFolder(u"need", u"Cleanother"), PerDay(clean));
        const int32_t minBirth = object.FindLongVariable(MINBIRTH, found);
        const int32_t maxBirth = object.FindLongVariable(MAXBIRTH, foundMax);
        // Equal limits collapse into one number: 2 and 2 give "2", while 1 and 3 give "1 to 3".
        if (found && foundMax)
            line(20, Word(u"MinMaxBirth"),
                 minBirth == maxBirth ? Int(minBirth)
                                      : Int(minBirth) + u" " + to + u" " + Int(maxBirth));
        const int32_t gestation = object.FindLongVariable(DURATIONGESTATION, found);
        if (found)
            line(21, Word(u"DurationGestation"),
                 Int(gestation) + u" " + Word(gestation == 1 ? u"Month" : u"Months"));
    }
    language.SelectFolder(u"Global");
    finish();
}
