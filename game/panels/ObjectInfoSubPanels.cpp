/*
 * Implements the two panels that share the area of the object-information panel: one for placing
 * things and running actions, one for a selected object. Both take the shown name, folder, object
 * id and mode from OBJECTINFO() and write texts, bars and stars back into its rows. Button presses
 * change variables of the shown object, the build tools or the marketing system, after which
 * buttons or rows are drawn again from that state. For a selected object, ShowValues sets the
 * visible widgets first, then FormatValues picks a rule by the subject's flags and folder. Both
 * panels need a successful Init before their widgets are used.
 */
#include "game/panels/ObjectInfoSubPanels.h"

#include "game/ai/AIMarketingSystemImpl.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimalAgeController.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NeedCodes.h"
#include "game/ai/NeedTables.h"
#include "game/ai/PlantDecayController.h"
#include "game/behaviour/AnimalAIController.h"
#include "game/behaviour/StaffAIController.h"
#include "game/behaviour/VisitorBehaviour.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/construction/BuildTools.h"
#include "game/construction/LinkedObjects.h"
#include "game/data/Conversions.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/economy/EcoSimImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/gui/EditBox.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/Text.h"
#include "game/hud/FrontEndImpl.h"
#include "game/menus/GUIHelpImpl.h"
#include "game/panels/GUIPieMenuImpl.h"
#include "game/panels/ObjectInfoImpl.h"
#include "game/panels/PanelTexts.h"
#include "game/shell/EventData.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>

TAMBER_DEFINE_SYSTEM(OBJECTINFOBUILD, ObjectInfoBuildImpl)
TAMBER_DEFINE_SYSTEM(OBJECTINFOSELECT, ObjectInfoSelectImpl)

namespace
{
using paneltext::Float;
using paneltext::Int;
using paneltext::Text16;

using ObjectPtr = std::shared_ptr<GameObject>;

// The value that fills a whole star row: an offer of 3.0 draws the star background at half its
// full length.
constexpr float kSubPanelStarsMaximum = 6.0f;

// The kinds of food production in the order the first offered kind is searched.
struct ProductionKind
{
    // offer is looked up as a float variable on the chosen item's definition; start and pause are
    // bool variables on the producer that makes the food.
    int32_t offer, start, pause;
};
// The order decides when an item offers several kinds: one offering both fish and water counts as
// fish. The buttons' state and the start, pause and cancel actions all use this order, so they
// agree on the kind.
constexpr std::array<ProductionKind, 9> kProductionKinds = {{
    {OFFERFISH, PRODFISHSTART, PRODFISHPAUSE},
    {OFFERFORAGE, PRODFORAGESTART, PRODFORAGEPAUSE},
    {OFFERFRUIT, PRODFRUITSTART, PRODFRUITPAUSE},
    {OFFERGRAIN, PRODGRAINSTART, PRODGRAINPAUSE},
    {OFFERVEGETABLE, PRODVEGETABLESTART, PRODVEGETABLEPAUSE},
    {OFFERFLESH, PRODFLESHSTART, PRODFLESHPAUSE},
    {OFFERBAMBOO, PRODBAMBOOSTART, PRODBAMBOOPAUSE},
    {OFFEREUCALYPTUS, PRODEUCALYPTUSSTART, PRODEUCALYPTUSPAUSE},
    {OFFERWATER, PRODWATERSTART, PRODWATERPAUSE},
}};

// The first kind the definition offers; null when it offers none.
const ProductionKind* FirstOfferedKind(const GameObject& definition)
{
    // Only the presence of the variable counts, so an offer of 0.0 still selects the kind.
    for (const ProductionKind& kind : kProductionKinds)
        if (definition.HasFloatVariable(kind.offer))
            return &kind;
    return nullptr;
}

// Id 0 means no object and is turned down before the manager is asked. The returned shared pointer
// keeps the object alive while the caller works on it.
ObjectPtr FindObject(uint32_t id)
{
    ObjectPtr object;
    if (id == 0 || !GAMEOBJECTMANAGER().GetObjectPtr(id, object))
        return nullptr;
    return object;
}

// The research building the panel works on, when it is not of the chosen item's own name and
// folder; null otherwise.
ObjectPtr ForeignResearchBuilding(const ObjectInfoImpl& info)
{
    const ObjectPtr building = FindObject(info.GetObject());
    // Name and folder both have to differ. A match in either one gives null, and StartPressed and
    // CancelPressed then leave the building as it is.
    if (building && building->GetName() != info.GetName() &&
        building->GetFolder() != info.GetFolder())
        return building;
    return nullptr;
}

// The producer the panel works on and the first kind of food the chosen item offers; null
// when either is missing (producer is then null too).
const ProductionKind* ChosenProduction(const ObjectInfoImpl& info, ObjectPtr& producer)
{
    // The item's existence is checked before a temporary definition is built from its name and
    // folder. The pointer handed back refers into kProductionKinds, so it stays valid after that
    // temporary is gone.
    producer = FindObject(info.GetObject());
    if (producer && DATA().HasItem(info.GetName(), info.GetFolder()))
        if (const ProductionKind* kind =
                FirstOfferedKind(GameObject(info.GetName(), info.GetFolder(), true)))
            return kind;
    producer = nullptr;
    return nullptr;
}

// Writes the variable, creating it on the object when it lacks it.
template <VariableKind K>
void Put(GameObject& object, int32_t id, const VariableValue<K>& value)
{
    if (VariableValue<K>* existing = object.Find<K>(id))
    {
        *existing = value;
        return;
    }
    // The symbol table knows the keys by their lower-case names.
    std::string name = kParameterKeyNames[id];
    // tolower takes an unsigned char here because a negative char value would be undefined
    // behaviour.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    bool created = false;
    object.Create<K>(name, created) = value;
}

// Accepts null, so Show and Hide can pass GetLayer() directly.
void SubPanelSetShownAndUpdate(GUIBase* widget, bool visible)
{
    if (!widget)
        return;
    widget->SetVisible(visible);
    widget->Update();
}

// Sets the flag without an Update. UpdateWidgets switches whole groups of widgets this way and
// then updates all of them in one pass.
void SubPanelSetVisible(GUIBase* widget, bool visible)
{
    if (widget)
        widget->SetVisible(visible);
}

// The help panel's button on either sub-panel: a shown help panel is hidden, else `show` opens
// it; the object panel's preview gives way to the help panel while it is shown.
template <typename Show>
void ToggleHelp(Show&& show)
{
    GUIHelpImpl& help = GUIHELP();
    Layer* helpLayer = help.GetLayer();
    if (!helpLayer)
        return;
    ObjectInfoImpl& info = OBJECTINFO();
    // The state is read before anything changes, because it decides both steps below. If the help
    // is visible now, it is about to be hidden and the preview may return, so SetPreviewShown gets
    // true; if it is hidden, the help is about to open and the preview gets false.
    const bool helpVisible = helpLayer->IsVisible();
    info.SetPreviewShown(helpVisible);
    // The timed form is used because the shown thing is still the same and only the preview flag
    // has changed.
    info.Refresh(true);
    if (helpVisible)
        help.Hide();
    else
        show(help, info);
}

// The need's label: its name with the first letter upper-cased, from the folder "need".
std::u16string SubPanelNeedLabel(const std::string& name)
{
    // The text key differs from the need's name in its first letter only: "rest" becomes "Rest".
    // An empty name, or one that does not start with a small letter from a to z, is used
    // unchanged.
    std::string label = name;
    if (!label.empty() && label[0] >= 'a' && label[0] <= 'z')
        label[0] = static_cast<char>(label[0] - 'a' + 'A');
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"need");
    std::u16string text = language.GetText(NarrowToWide(label));
    // The selected folder is state of the shared language object. It goes back to Global, the
    // folder FormatValues selects for its rules; otherwise their next lookup would search the
    // folder "need".
    language.SelectFolder(u"Global");
    return text;
}

// A gestation runs while the animal's GESTATIONCOUNT is there and not -1.
bool Gestating(const GameObject& animal)
{
    bool found = false;
    const int64_t count = animal.FindInt64Variable(GESTATIONCOUNT, found);
    return found && count != -1;
}

// The codes whose offers are shown as kilograms instead of stars. AnimalRule, PlantRule and
// DecayedOfferInRow2 walk the same range with bounds of their own, so a change here has to be made
// there too.
bool SubPanelIsGood(int32_t code)
{
    return code >= 16 && code <= 32;
}

// These codes lie inside the range of SubPanelIsGood but get only a label, without a figure behind
// it.
bool HasNoAmount(int32_t code)
{
    return code >= 23 && code <= 25;
}

// A need taking part in the panels' walks: listed and named.
bool Listed(int32_t code, std::string& name)
{
    // The name is written even when the result is false, so a caller may use it only after a true
    // result.
    name = NeedCodes::GetName(code);
    return NeedTables::IsListedInPanels(code) && !name.empty();
}

// The three setters write into the object-information panel's rows. Its getters return null for a
// row of 4 or more and before its Init, and the text is then dropped.
void SetLabel(size_t row, const std::u16string& text)
{
    if (Text* label = OBJECTINFO().GetLabel(row))
        label->SetSourceText(text);
}

void SetValueA(size_t row, const std::u16string& text)
{
    if (Text* value = OBJECTINFO().GetValueA(row))
        value->SetSourceText(text);
}

void SetValueB(size_t row, const std::u16string& text)
{
    if (Text* value = OBJECTINFO().GetValueB(row))
        value->SetSourceText(text);
}

// A percentage bar of the satisfaction x (1.0 = 100 %).
void Bar(size_t row, float x, uint8_t low, uint8_t high)
{
    // The cast cuts off the fraction, so 0.507 gives 50. The value goes into a uint8_t without a
    // clamp, so x has to lie between 0 and 2.55.
    OBJECTINFO().ShowScale(static_cast<uint8_t>(row),
                           static_cast<uint8_t>(static_cast<int32_t>(x * 100.0f)), low, high);
}

// A percentage of 100 against a threshold of 0 selects the positive part at the full length of its
// background, so only value sets how many stars appear. The label stays empty because the callers
// write the row's label themselves.
void Stars(size_t row, float value, bool trained = false)
{
    OBJECTINFO().ShowRating(static_cast<uint8_t>(row), trained, u"", value, kSubPanelStarsMaximum,
                            100, true, 0);
}

// A whole number of kilograms followed by the unit.
std::u16string Kilograms(float amount)
{
    // Adding 0.5 before the cast rounds amounts that are not negative to the nearest whole number:
    // 2.4 gives 2 and 2.5 gives 3. The uint16_t limits the range to 65535.
    return Int(static_cast<uint16_t>(static_cast<int32_t>(amount + 0.5f))) + Text16(u"kg");
}

// The fallback stands in only for a missing variable; a stored 0.0 is returned as it is.
float FloatOr(const GameObject& object, int32_t id, float fallback)
{
    bool found = false;
    const float value = object.FindFloatVariable(id, found);
    return found ? value : fallback;
}

// The offered needs of the codes 0 to 53 into rows row..3: whole kilograms, the label only or
// stars.
void OfferedNeedRows(const GameObject& subject, size_t row)
{
    // The row advances only for a need that is both listed and offered, so the rows fill without
    // gaps. Starting at row 2, two offered needs take rows 2 and 3, and the loop ends before it
    // looks at further codes.
    for (int32_t code = 0; code < NeedCodes::kCount && row <= 3; ++code)
    {
        std::string name;
        if (!Listed(code, name))
            continue;
        bool found = false;
        const float offer = subject.FindFloatVariable(NeedTables::GetOfferVariable(code), found);
        if (!found)
            continue;
        SetLabel(row, SubPanelNeedLabel(name));
        if (SubPanelIsGood(code))
        {
            if (!HasNoAmount(code))
                SetValueA(row, Kilograms(offer));
        }
        else
            Stars(row, offer);
        ++row;
    }
}
} // namespace

// ==== build-object panel ======================================================================

ObjectInfoBuildImpl::ObjectInfoBuildImpl() : GUIScreen("objectinfobuild.txt")
{
    Reset();
}

ObjectInfoBuildImpl::~ObjectInfoBuildImpl() = default;

// Only forgets the widgets; nothing is deleted here. IsFemaleChecked relies on a null pointer to
// mean that there is no button yet.
void ObjectInfoBuildImpl::Reset()
{
    m_Decrease = m_Increase = m_Female = m_Male = m_RotateLeft = m_RotateRight = m_Lexicon =
        m_Cancel = m_Pause = m_Start = nullptr;
}

bool ObjectInfoBuildImpl::Init()
{
    // Leaving first lets Init be called again: the pointers are null before the layout is loaded
    // anew.
    Exit();
    if (!LoadLayout())
        return false;
    // The chain stops at the first widget the layout lacks. That button and the ones after it stay
    // null, so Init has to fail before handlers are bound to them.
    if (!(Find(m_Decrease, u"decrease") && Find(m_Increase, u"increase") &&
          Find(m_Female, u"female") && Find(m_Male, u"male") &&
          Find(m_RotateLeft, u"rotateleft") && Find(m_RotateRight, u"rotateright") &&
          Find(m_Lexicon, u"lexicon") && Find(m_Cancel, u"cancel") && Find(m_Pause, u"pause") &&
          Find(m_Start, u"start")))
        return false;
    // Both the press and the repeat event are bound, so a button held down goes on changing the
    // size for as long as repeat events arrive.
    for (int32_t event : {GUIBase::EventLeftPressed, GUIBase::EventLeftRepeat})
        m_Increase->AddEventHandler(event, [this] { IncreasePressed(); });
    for (int32_t event : {GUIBase::EventLeftPressed, GUIBase::EventLeftRepeat})
        m_Decrease->AddEventHandler(event, [this] { DecreasePressed(); });
    m_Male->AddEventHandler(GUIBase::EventLeftClick, [this] { MalePressed(); });
    m_Female->AddEventHandler(GUIBase::EventLeftClick, [this] { FemalePressed(); });
    m_Start->AddEventHandler(GUIBase::EventLeftClick, [this] { StartPressed(); });
    m_Cancel->AddEventHandler(GUIBase::EventLeftClick, [this] { CancelPressed(); });
    m_Pause->AddEventHandler(GUIBase::EventLeftClick, [this] { PausePressed(); });
    m_Lexicon->AddEventHandler(GUIBase::EventLeftClick, [this] { LexiconPressed(); });

    // One factor for each button state from 0 to 4, used alike for the first three components
    // while the fourth stays at 1.0. The array has to keep as many entries as the loop below has
    // states.
    static constexpr float kFactors[] = {1.0f, 1.15f, 1.25f, 1.25f, 0.6f};
    for (GraphicButton* button : {m_Female, m_Male})
    {
        button->SetButtonType(1);
        for (int32_t state = 0; state < 5; ++state)
            button->SetStateVertexColor(state, kFactors[state], kFactors[state], kFactors[state],
                                        1.0f);
    }
    // Gives the pair a defined choice from the start. MalePressed and FemalePressed each write
    // both buttons, which keeps exactly one of them checked.
    m_Female->SetChecked(true);

    // The rotate buttons have no click handlers; they work only through this timer handler, which
    // polls them. Init therefore counts a failed registration as its own failure.
    if (!RegisterHandler(
            kRotationHandler, [this](const EventData& event) { return RotationTimed(event); },
            evtTimer))
    {
        // Show, UpdateButtons and RotationTimed test this mark first, so clearing it makes them do
        // nothing after the failure.
        SetInitialised(false);
        return false;
    }
    Hide();
    return true;
}

void ObjectInfoBuildImpl::Exit()
{
    // The pointers are dropped after the base class has left, so none of them goes on referring to
    // a widget of the old layout.
    GUIScreen::Exit();
    Reset();
}

bool ObjectInfoBuildImpl::IsShown() const
{
    return GetLayer() && GetLayer()->IsVisible();
}

// With keepLayer set, the layer's visibility and its place in the stack stay as they are, and only
// the buttons are brought up to date.
void ObjectInfoBuildImpl::Show(bool keepLayer)
{
    if (!IsInitialised())
        return;
    if (!keepLayer)
    {
        SubPanelSetShownAndUpdate(GetLayer(), true);
        // Over the object-information panel whose area it shares.
        RaiseLayer(GetLayer());
    }
    UpdateButtons();
    // UpdateButtons returns before its own update loop when there is neither a folder nor an
    // action, so the buttons are updated here in any case.
    for (GraphicButton* button : {m_Decrease, m_Increase, m_Female, m_Male, m_RotateLeft,
                                  m_RotateRight, m_Lexicon, m_Cancel, m_Pause, m_Start})
        button->Update();
}

void ObjectInfoBuildImpl::Hide()
{
    if (GetLayer())
        SubPanelSetShownAndUpdate(GetLayer(), false);
}

bool ObjectInfoBuildImpl::IsFemaleChecked() const
{
    return m_Female && m_Female->IsChecked();
}

// Works out the state of every button anew from the shown folder, the action mode and the
// variables of the building or producer. Nothing is remembered between calls, so it has to run
// after each change of those variables; AfterAction does this for the three action buttons.
void ObjectInfoBuildImpl::UpdateButtons()
{
    if (!IsInitialised())
        return;
    const ObjectInfoImpl& info = OBJECTINFO();
    const std::string& folder = info.GetFolder();
    const std::string& name = info.GetName();
    const bool research = info.IsResearchMode();
    const bool marketing = info.IsMarketingMode();
    const bool production = info.IsFoodProductionMode();
    const bool action = research || marketing || production;
    // An action can be open before an item is chosen for it, so an empty folder ends the update
    // only outside the three modes.
    if (folder.empty() && !action)
        return;

    const bool rotatable = folder != "plant" && folder != "ground" && folder != "terraform" &&
                           folder != "fencetool";
    const bool sized = folder == "terraform" || folder == "ground";
    // In research mode the sex buttons show whatever the folder is, because StartPressed reads the
    // male button to fill RESEARCHMALE.
    const bool sexed = folder == "animal" || research;
    const bool helped = folder == "plant" || folder == "animal" || research;

    m_Increase->SetVisible(sized);
    m_Decrease->SetVisible(sized);

    // The parameters say what is to be enabled, while SetDisabled takes the opposite, hence the
    // negations.
    auto enable = [this](bool start, bool cancel, bool pause)
    {
        m_Start->SetDisabled(!start);
        m_Cancel->SetDisabled(!cancel);
        m_Pause->SetDisabled(!pause);
    };
    if (research)
    {
        // Without a building the start, cancel and pause buttons keep the state they had.
        if (const ObjectPtr building = FindObject(info.GetObject()))
        {
            const bool open = building->GetBoolVariable(OPEN);
            const bool active = building->GetBoolVariable(RESEARCHACTIVATE);
            const bool stopped = building->GetBoolVariable(RESEARCHSTOP);
            const bool named = !name.empty();
            // Running means activated and not stopped. A pause clears RESEARCHACTIVATE and a
            // cancel sets RESEARCHSTOP; either one enables start again and disables cancel and
            // pause. With active and stopped both true, for example, only start is enabled.
            const bool running = open && named && active && !stopped;
            enable(open && named && (!active || stopped), running, running);
        }
    }
    else if (marketing)
    {
        const bool entry = folder == "marketing";
        const bool running = entry && AIMARKETINGSYSTEM().IsRunning(name);
        // The flop level holds back only the start, so a campaign that already runs can still be
        // cancelled below it.
        enable(entry && !running && ECOSIM().IsAboveFlopLevel1(), entry && running,
               entry && running);
    }
    else if (production)
    {
        const bool named = !name.empty();
        const ObjectPtr producer = FindObject(info.GetObject());
        // All three stay false when the producer is missing. While it is closed, the item unknown
        // or no kind offered, started and paused stay false as well.
        bool open = false, started = false, paused = false;
        if (producer)
        {
            open = producer->GetBoolVariable(OPEN);
            if (open && DATA().HasItem(name, folder))
            {
                const GameObject definition(name, folder, true);
                if (const ProductionKind* kind = FirstOfferedKind(definition))
                {
                    started = producer->GetBoolVariable(kind->start);
                    paused = producer->GetBoolVariable(kind->pause);
                }
            }
        }
        const bool usable = producer && open && named;
        // A paused production has both its start and its pause variable set. Start and cancel are
        // then enabled and pause is not, given an open producer and a sufficient flop level; that
        // level holds back the start alone.
        enable(usable && (!started || paused) && ECOSIM().IsAboveFlopLevel3(), usable && started,
               usable && started && !paused);
    }

    m_Male->SetVisible(sexed);
    m_Female->SetVisible(sexed);
    m_Lexicon->SetVisible(helped);
    // Rotating belongs to placing things, so these two buttons and the three action buttons are
    // never visible together.
    m_RotateLeft->SetVisible(rotatable && !action);
    m_RotateRight->SetVisible(rotatable && !action);
    m_Cancel->SetVisible(action);
    m_Pause->SetVisible(action);
    m_Start->SetVisible(action);
    for (GraphicButton* button : {m_Increase, m_Decrease, m_Male, m_Female, m_Lexicon,
                                  m_RotateLeft, m_RotateRight, m_Cancel, m_Pause, m_Start})
        button->Update();
}

// Ends the start, pause and cancel handlers, after they have written their variables, so that the
// build list and the buttons are drawn from the new state.
void ObjectInfoBuildImpl::AfterAction()
{
    FRONTEND().ShowBuildList();
    UpdateButtons();
}

void ObjectInfoBuildImpl::StartPressed()
{
    const ObjectInfoImpl& info = OBJECTINFO();
    const std::string& name = info.GetName();
    const std::string& folder = info.GetFolder();
    if (info.IsResearchMode())
    {
        if (const ObjectPtr building = ForeignResearchBuilding(info))
        {
            // Name and folder are stored before they are tested. An empty choice is therefore
            // written to the building too, but the handler then ends without activating anything
            // or redrawing.
            Put<VariableKind::String>(*building, RESEARCHNAME, name);
            Put<VariableKind::String>(*building, RESEARCHFOLDER, folder);
            if (name.empty() || folder.empty())
                return;
            // Only a stopped research gets a new amount and a new sex. After a pause RESEARCHSTOP
            // is false, so the research goes on with the RESEARCHPROGRESS and RESEARCHMALE already
            // stored.
            if (building->GetBoolVariable(RESEARCHSTOP))
            {
                // Stays 0 when the item is unknown or its definition has no GENEREQUIRED.
                float required = 0.0f;
                if (DATA().HasItem(name, folder))
                    required = FloatOr(GameObject(name, folder, true), GENEREQUIRED, 0.0f);
                Put<VariableKind::Float>(*building, RESEARCHPROGRESS, required);
                Put<VariableKind::Bool>(*building, RESEARCHMALE, m_Male && m_Male->IsChecked());
            }
            // Together these two writes give the state that UpdateButtons takes as running;
            // changing only one would leave a stopped research stopped or a paused one paused.
            Put<VariableKind::Bool>(*building, RESEARCHACTIVATE, true);
            Put<VariableKind::Bool>(*building, RESEARCHSTOP, false);
            // A pause does not touch the render mode, so the building keeps this look until
            // CancelPressed sets it back to 0.
            building->SetRenderMode(7);
        }
    }
    else if (info.IsMarketingMode())
        AIMARKETINGSYSTEM().StartMarketing(name);
    else if (info.IsFoodProductionMode())
    {
        ObjectPtr producer;
        if (const ProductionKind* kind = ChosenProduction(info, producer))
        {
            // Clearing the pause variable as well lets the same button begin a production and
            // resume a paused one.
            Put<VariableKind::Bool>(*producer, kind->start, true);
            Put<VariableKind::Bool>(*producer, kind->pause, false);
            producer->SetRenderMode(8);
        }
    }
    AfterAction();
}

void ObjectInfoBuildImpl::PausePressed()
{
    const ObjectInfoImpl& info = OBJECTINFO();
    const std::string& name = info.GetName();
    if (info.IsResearchMode())
    {
        // Unlike start and cancel, the pause looks the building up by its id alone and does not
        // compare its name and folder with the chosen item.
        if (const ObjectPtr building = FindObject(info.GetObject()))
        {
            // Clearing only the activation marks the research as paused. RESEARCHSTOP has to be
            // false, because StartPressed would otherwise reset the progress when it resumes.
            Put<VariableKind::Bool>(*building, RESEARCHACTIVATE, false);
            Put<VariableKind::Bool>(*building, RESEARCHSTOP, false);
        }
    }
    else if (info.IsMarketingMode())
    {
        // A campaign has no paused state: the marketing system only looks it up.
        AIMarketingSystemImpl::CampaignPtr campaign;
        AIMARKETINGSYSTEM().GetCampaign(name, campaign);
    }
    else if (info.IsFoodProductionMode())
    {
        ObjectPtr producer;
        // The start variable stays set, which is how UpdateButtons tells a paused production from
        // one that was never started.
        if (const ProductionKind* kind = ChosenProduction(info, producer))
            Put<VariableKind::Bool>(*producer, kind->pause, true);
    }
    AfterAction();
}

void ObjectInfoBuildImpl::CancelPressed()
{
    const ObjectInfoImpl& info = OBJECTINFO();
    const std::string& name = info.GetName();
    const std::string& folder = info.GetFolder();
    if (info.IsResearchMode())
    {
        if (const ObjectPtr building = ForeignResearchBuilding(info))
        {
            // RESEARCHACTIVATE may stay set, because the stop outweighs it in UpdateButtons.
            // StartPressed later takes the stop as the sign to load a fresh progress value.
            Put<VariableKind::Bool>(*building, RESEARCHSTOP, true);
            if (DATA().HasItem(name, folder))
            {
                const GameObject definition(name, folder, true);
                bool found = false;
                const float required = definition.FindFloatVariable(GENEREQUIRED, found);
                if (found)
                {
                    // Hands back the difference between the required amount and the stored
                    // progress: with 10 required and a progress of 4, AddGene receives 6. Right
                    // after StartPressed has restarted a stopped research the two are equal and
                    // the result is 0. The progress is cleared afterwards, since the sum needs its
                    // old value.
                    ECOSIM().AddGene(required - FloatOr(*building, RESEARCHPROGRESS, 0.0f));
                    Put<VariableKind::Float>(*building, RESEARCHPROGRESS, 0.0f);
                }
            }
            building->SetRenderMode(0);
        }
    }
    else if (info.IsMarketingMode())
        AIMARKETINGSYSTEM().StopMarketing(name);
    else if (info.IsFoodProductionMode())
    {
        ObjectPtr producer;
        if (const ProductionKind* kind = ChosenProduction(info, producer))
        {
            // This has to come before the search below, or the kind just cancelled would still
            // count as started.
            Put<VariableKind::Bool>(*producer, kind->start, false);
            // A producer can have several kinds started at once. If fish is cancelled while fruit
            // is still started, the render mode stays; it returns to 0 only when none of the kinds
            // in the table is started.
            const bool anyStarted =
                std::any_of(kProductionKinds.begin(), kProductionKinds.end(),
                            [&](const ProductionKind& k)
                            { return producer->GetBoolVariable(k.start); });
            if (!anyStarted)
                producer->SetRenderMode(0);
        }
    }
    AfterAction();
}

// To be called when a producer opens or closes. It acts only if that producer is the one shown; in
// food-production mode the chosen kind is cancelled, otherwise a visible panel only updates its
// buttons.
void ObjectInfoBuildImpl::ProducerOpenChanged(uint32_t producer)
{
    if (!IsInitialised())
        return;
    const ObjectInfoImpl& info = OBJECTINFO();
    if (producer == 0 || info.GetObject() != producer)
        return;
    if (info.IsFoodProductionMode())
    {
        // The cancel must not take the closed (or opened) look the open state just gave.
        const ObjectPtr object = FindObject(producer);
        // The look is taken before the cancel, which may set the render mode to 0, and the shared
        // pointer keeps the object for writing it back.
        const int32_t look = object ? object->GetRenderMode() : 0;
        CancelPressed();
        if (object)
            object->SetRenderMode(look);
    }
    else if (IsShown())
        UpdateButtons();
}

void ObjectInfoBuildImpl::MalePressed()
{
    if (!IsInitialised())
        return;
    m_Female->SetChecked(false);
    m_Female->Update();
    m_Male->SetChecked(true);
    m_Male->Update();
    // Outside research the chosen item is selected again, after both buttons have changed, so that
    // whatever runs from there finds the new sex in IsFemaleChecked. In research mode the choice
    // is read only when StartPressed stores it.
    if (!OBJECTINFO().IsResearchMode() && !FRONTEND().GetChosenItemName().empty())
        FRONTEND().SelectChosenItem();
}

void ObjectInfoBuildImpl::FemalePressed()
{
    if (!IsInitialised())
        return;
    m_Male->SetChecked(false);
    m_Male->Update();
    m_Female->SetChecked(true);
    m_Female->Update();
    // The same order as in MalePressed: the buttons first, then the selection that may depend on
    // them.
    if (!OBJECTINFO().IsResearchMode() && !FRONTEND().GetChosenItemName().empty())
        FRONTEND().SelectChosenItem();
}

void ObjectInfoBuildImpl::IncreasePressed()
{
    BUILDTOOLS().ChangeBuildSize(true);
}

void ObjectInfoBuildImpl::DecreasePressed()
{
    BUILDTOOLS().ChangeBuildSize(false);
}

void ObjectInfoBuildImpl::LexiconPressed()
{
    ToggleHelp(
        [](GUIHelpImpl& help, const ObjectInfoImpl& info)
        {
            // A name with a folder takes precedence over the object id, so an entry of the build
            // menu gets the help of its template even when an acting object is set as well.
            if (!info.GetName().empty() && !info.GetFolder().empty())
                help.ShowTemplateHelp(info.GetName(), info.GetFolder());
            else if (info.GetObject() != 0)
                help.ShowObjectHelp(info.GetObject());
        });
}

// Runs at each timer event and polls whether a rotate button is held, so one long press turns the
// object step by step. The left button is tested first and wins if both are held.
bool ObjectInfoBuildImpl::RotationTimed(const EventData&)
{
    if (!IsInitialised())
        return false;
    float angle = 0.0f;
    if (m_RotateLeft->IsLeftPressed())
        angle = -kRotationStep;
    else if (m_RotateRight->IsLeftPressed())
        angle = kRotationStep;
    if (angle != 0.0f)
    {
        // A rotator that has been set replaces the build system completely; the two are never both
        // turned for one event.
        if (m_Rotator)
            m_Rotator(angle);
        else
            BUILDSYSTEM().RotateBuildObject(angle, false);
    }
    return false;
}

// ==== selection panel =========================================================================

ObjectInfoSelectImpl::ObjectInfoSelectImpl() : GUIScreen("objectinfoselect.txt")
{
    Reset();
}

ObjectInfoSelectImpl::~ObjectInfoSelectImpl() = default;

void ObjectInfoSelectImpl::Reset()
{
    m_AnimalEnvironment = m_AnimalFood = m_AnimalLack = m_AnimalMotion = m_AnimalSocial =
        m_Lexicon = m_ObjectCosts = m_PlantEnvironment = m_PlantFood = m_PlantLack =
            m_StaffActivity = m_StaffLack = m_VisitorButtonName = m_VisitorInfo =
                m_VisitorLack = m_VisitorNeeds = m_VisitorActionNeeds = m_Decrease =
                    m_Increase = m_GeneralInfo = nullptr;
    m_AnimalFemale = m_AnimalMale = m_ObjectLocked = m_ObjectUnlocked = nullptr;
    m_Name = nullptr;
}

bool ObjectInfoSelectImpl::Init()
{
    // Takes down the pie menu along with the panel, so a repeated Init builds both again from the
    // beginning.
    Exit();
    if (!LoadLayout())
        return false;
    if (!(Find(m_AnimalEnvironment, u"animalenvironment") &&
          Find(m_AnimalFemale, u"animalfemale") && Find(m_AnimalFood, u"animalfood") &&
          Find(m_AnimalLack, u"animallack") && Find(m_AnimalMale, u"animalmale") &&
          Find(m_AnimalMotion, u"animalmotion") && Find(m_AnimalSocial, u"animalsocialbehav") &&
          Find(m_Lexicon, u"lexicon") && Find(m_ObjectCosts, u"objectcosts") &&
          Find(m_ObjectLocked, u"objectlocked") && Find(m_ObjectUnlocked, u"objectunlocked") &&
          Find(m_PlantEnvironment, u"plantenvironment") && Find(m_PlantFood, u"plantfood") &&
          Find(m_PlantLack, u"plantlack") && Find(m_StaffActivity, u"staffactivity") &&
          Find(m_StaffLack, u"stafflack") && Find(m_VisitorButtonName, u"visitorbuttonname") &&
          Find(m_VisitorInfo, u"visitorinfo") && Find(m_VisitorLack, u"visitorlack") &&
          Find(m_VisitorNeeds, u"visitorneeds") &&
          Find(m_VisitorActionNeeds, u"visitoractionneeds") && Find(m_Decrease, u"decrease") &&
          Find(m_Increase, u"increase") && Find(m_Name, u"name") &&
          Find(m_GeneralInfo, u"generalinfo")))
        return false;

    // The same scheme as for the sex buttons of the build-object panel, with slightly smaller
    // factors for states 1 to 3.
    static constexpr float kFactors[] = {1.0f, 1.1f, 1.2f, 1.2f, 0.6f};
    for (GraphicButton* tab :
         {m_AnimalEnvironment, m_AnimalLack, m_AnimalFood, m_AnimalMotion, m_AnimalSocial,
          m_PlantLack, m_PlantFood, m_PlantEnvironment, m_VisitorLack, m_VisitorInfo,
          m_VisitorNeeds, m_VisitorActionNeeds, m_VisitorButtonName, m_StaffLack,
          m_StaffActivity, m_ObjectCosts, m_GeneralInfo})
    {
        tab->SetButtonType(2);
        for (int32_t state = 0; state < 5; ++state)
            tab->SetStateVertexColor(state, kFactors[state], kFactors[state], kFactors[state],
                                     1.0f);
        // All tabs share one handler, because the formatter finds the active tab by its checked
        // state and not by the sender of the event.
        tab->AddEventHandler(GUIBase::EventLeftClick, [this] { TabPressed(); });
    }
    m_Lexicon->AddEventHandler(GUIBase::EventLeftClick, [this] { LexiconPressed(); });
    for (int32_t event : {GUIBase::EventLeftPressed, GUIBase::EventLeftRepeat})
    {
        m_Increase->AddEventHandler(event, [this] { IncreasePressed(); });
        m_Decrease->AddEventHandler(event, [this] { DecreasePressed(); });
    }
    m_Name->AddEventHandler(GUIBase::EventMoved, [this] { NameChanged(); });
    Hide();
    // The result is kept and returned at the end, so the handler on the help layer is bound even
    // when the pie menu could not be built.
    const bool pieMenu = InitPieMenu();
    // The help panel has to have its layer by now. Without one no handler is bound, and HelpClosed
    // is not called when the help is closed from its own side.
    if (Layer* helpLayer = GUIHELP().GetLayer())
        helpLayer->AddEventHandler(GUIBase::EventCancel, [this] { HelpClosed(); });
    return pieMenu;
}

void ObjectInfoSelectImpl::Exit()
{
    // Since Init begins with Exit, the pie menu's Exit also runs ahead of the very first Init.
    ExitPieMenu();
    GUIScreen::Exit();
    Reset();
}

// The ring of object actions is built, shown, hidden and taken down with the panel.
bool ObjectInfoSelectImpl::InitPieMenu()
{
    m_PieMenu = PIEMENU().Init();
    return m_PieMenu;
}

void ObjectInfoSelectImpl::ShowPieMenu()
{
    PIEMENU().Show();
}

void ObjectInfoSelectImpl::HidePieMenu()
{
    PIEMENU().Hide();
}

void ObjectInfoSelectImpl::ExitPieMenu()
{
    PIEMENU().Exit();
    m_PieMenu = false;
}

bool ObjectInfoSelectImpl::IsShown() const
{
    return GetLayer() && GetLayer()->IsVisible();
}

// Covers the buttons that get TabPressed in Init, under their layout names; the lexicon button,
// the amount buttons and the pictures are not found here. Before Init the result is null even for
// a known name.
GraphicButton* ObjectInfoSelectImpl::GetTab(const std::u16string& name) const
{
    const std::pair<const char16_t*, GraphicButton*> tabs[] = {
        {u"animalenvironment", m_AnimalEnvironment},
        {u"animalfood", m_AnimalFood},
        {u"animallack", m_AnimalLack},
        {u"animalmotion", m_AnimalMotion},
        {u"animalsocialbehav", m_AnimalSocial},
        {u"objectcosts", m_ObjectCosts},
        {u"plantenvironment", m_PlantEnvironment},
        {u"plantfood", m_PlantFood},
        {u"plantlack", m_PlantLack},
        {u"staffactivity", m_StaffActivity},
        {u"stafflack", m_StaffLack},
        {u"visitorbuttonname", m_VisitorButtonName},
        {u"visitorinfo", m_VisitorInfo},
        {u"visitorlack", m_VisitorLack},
        {u"visitorneeds", m_VisitorNeeds},
        {u"visitoractionneeds", m_VisitorActionNeeds},
        {u"generalinfo", m_GeneralInfo}};
    for (const auto& [tabName, tab] : tabs)
        if (name == tabName)
            return tab;
    return nullptr;
}

// A missing tab counts as not checked, so the formatting rules can ask for tabs before the layout
// is loaded and simply match none.
bool ObjectInfoSelectImpl::Checked(const GraphicButton* tab) const
{
    return tab && tab->IsChecked();
}

std::shared_ptr<GameObject> ObjectInfoSelectImpl::ShownObject() const
{
    return FindObject(OBJECTINFO().GetObject());
}

// Goes over tabs, pictures and the name box as plain GUIBase pointers; the element type is spelled
// out because the widgets are of different classes. Null entries are skipped. A widget added to
// the class has to be added here to be updated by UpdateWidgets.
template <class F>
void ObjectInfoSelectImpl::ForEachWidget(F&& f)
{
    for (GUIBase* widget : std::initializer_list<GUIBase*>{
             m_AnimalEnvironment, m_AnimalFemale, m_AnimalFood, m_AnimalLack, m_AnimalMale,
             m_AnimalMotion, m_AnimalSocial, m_Lexicon, m_ObjectCosts, m_ObjectLocked,
             m_ObjectUnlocked, m_PlantEnvironment, m_PlantFood, m_PlantLack, m_StaffActivity,
             m_StaffLack, m_VisitorButtonName, m_VisitorInfo, m_VisitorLack, m_VisitorNeeds,
             m_VisitorActionNeeds, m_Decrease, m_Increase, static_cast<GUIBase*>(m_Name),
             m_GeneralInfo})
        if (widget)
            f(widget);
}

void ObjectInfoSelectImpl::Show(bool timed)
{
    if (!IsInitialised())
        return;
    const ObjectInfoImpl& info = OBJECTINFO();
    // A map cell has neither actions nor a name to edit, so the pie menu and the name box go, and
    // the layer is neither shown nor raised.
    if (info.IsCellMode())
    {
        HidePieMenu();
        SubPanelSetShownAndUpdate(m_Name, false);
        return;
    }
    ShowPieMenu();
    SubPanelSetShownAndUpdate(m_Name, true);
    if (const ObjectPtr object = ShownObject())
    {
        bool found = false;
        // An object's own name comes first. A staff home shows the name of the first staff member
        // linked to it, if there is one, and an object without OBJECTNAME shows its definition
        // name, converted from code page 1252.
        const std::u16string& own = object->FindWStringVariable(OBJECTNAME, found);
        std::u16string text;
        if (found)
        {
            text = own;
            if (object->GetBoolVariable(BUILDING) && object->GetFolder() == "staffhome")
            {
                const ObjectPtr staff = FindObject(LinkedObjects::FindFirstById(object->GetId(), STAFF, 0));
                if (staff && staff->GetBoolVariable(STAFF))
                    text = staff->FindWStringVariable(OBJECTNAME, found);
            }
        }
        else
            text = platform::Cp1252ToUtf16(object->GetName());
        m_Name->SetSourceText(text);
        m_Name->Update();
    }
    // A timed call refreshes the name and the pie menu only, so it does not make a hidden layer
    // visible again.
    if (!timed)
    {
        SubPanelSetShownAndUpdate(GetLayer(), true);
        RaiseLayer(GetLayer());
    }
}

void ObjectInfoSelectImpl::Hide()
{
    // Comes before the test below, so the pie menu disappears even when the panel itself has no
    // layer or is not initialised.
    HidePieMenu();
    if (!GetLayer() || !IsInitialised())
        return;
    // Hiding the tabs group by group keeps those of one kind of object from showing when the layer
    // opens later for another kind.
    SetAnimalTabsVisible(false);
    SetPlantTabsVisible(false);
    SetVisitorTabsVisible(false);
    SetStaffTabsVisible(false);
    for (GUIBase* widget : std::initializer_list<GUIBase*>{
             m_ObjectLocked, m_ObjectUnlocked, m_ObjectCosts, m_Lexicon, m_Increase, m_Decrease})
        widget->SetVisible(false);
    GetLayer()->SetVisible(false);
    GetLayer()->Update();
}

void ObjectInfoSelectImpl::SelectDefaultTab()
{
    if (!IsInitialised())
        return;
    const ObjectPtr object = ShownObject();
    if (!object)
        return;
    const bool animal = object->GetBoolVariable(ANIMAL);
    const bool plant = object->GetBoolVariable(PLANT);
    const bool staff = object->GetBoolVariable(STAFF);
    const bool visitor = object->GetBoolVariable(VISITOR);
    for (GraphicButton* tab :
         {m_AnimalEnvironment, m_AnimalFood, m_AnimalMotion, m_AnimalSocial, m_PlantEnvironment,
          m_PlantFood, m_StaffActivity, m_VisitorButtonName, m_VisitorInfo, m_VisitorNeeds,
          m_VisitorActionNeeds, m_GeneralInfo, m_Lexicon})
        tab->SetChecked(false);
    // Each of these five gets true or false on every call, so a check mark left by the previously
    // shown object disappears. An object that is no animal, plant, staff or visitor starts on the
    // cost tab.
    m_AnimalLack->SetChecked(animal);
    m_PlantLack->SetChecked(plant);
    m_StaffLack->SetChecked(staff);
    m_VisitorLack->SetChecked(visitor);
    m_ObjectCosts->SetChecked(!animal && !visitor && !staff && !plant);
}

void ObjectInfoSelectImpl::UpdateTabBack()
{
    if (!IsInitialised())
        return;
    ObjectInfoImpl& info = OBJECTINFO();
    const bool lack = Checked(m_AnimalLack) || Checked(m_PlantLack) || Checked(m_VisitorLack) ||
                      Checked(m_StaffLack) || Checked(m_StaffActivity);
    // The background is left out only while a lack tab or the staff activity tab is checked. Cell
    // mode, the cost tab and the general tab each bring it back, even if a lack tab is still
    // checked.
    info.SetTabBackShown(!lack || info.IsCellMode() || Checked(m_ObjectCosts) ||
                         Checked(m_GeneralInfo));
}

void ObjectInfoSelectImpl::SetAnimalTabsVisible(bool visible)
{
    for (GUIBase* widget : std::initializer_list<GUIBase*>{
             m_AnimalEnvironment, m_AnimalLack, m_AnimalFood, m_AnimalMotion, m_AnimalSocial,
             m_AnimalMale, m_AnimalFemale})
        SubPanelSetVisible(widget, visible);
}

void ObjectInfoSelectImpl::SetPlantTabsVisible(bool visible)
{
    for (GUIBase* widget : std::initializer_list<GUIBase*>{m_PlantLack, m_PlantFood,
                                                           m_PlantEnvironment})
        SubPanelSetVisible(widget, visible);
}

void ObjectInfoSelectImpl::SetVisitorTabsVisible(bool visible)
{
    for (GUIBase* widget : std::initializer_list<GUIBase*>{
             m_VisitorLack, m_VisitorInfo, m_VisitorNeeds, m_VisitorActionNeeds,
             m_VisitorButtonName})
        SubPanelSetVisible(widget, visible);
}

void ObjectInfoSelectImpl::SetStaffTabsVisible(bool visible)
{
    SubPanelSetVisible(m_StaffLack, visible);
    // The activity tab stays hidden whatever is passed, so for staff the lack tab is the only one
    // that shows.
    SubPanelSetVisible(m_StaffActivity, false);
}

void ObjectInfoSelectImpl::SetCostWidgetsVisible(bool visible)
{
    for (GUIBase* widget :
         std::initializer_list<GUIBase*>{m_ObjectLocked, m_ObjectUnlocked, m_ObjectCosts})
        SubPanelSetVisible(widget, visible);
}

void ObjectInfoSelectImpl::SetAmountButtonsVisible(bool visible)
{
    SubPanelSetVisible(m_Increase, visible);
    SubPanelSetVisible(m_Decrease, visible);
}

// The widgets follow the object that OBJECTINFO() shows, while the values come from the subject
// passed in. A null subject still brings the widgets up to date but writes no rows.
void ObjectInfoSelectImpl::ShowValues(const std::shared_ptr<GameObject>& subject)
{
    UpdateWidgets();
    if (subject)
        FormatValues(subject);
}

void ObjectInfoSelectImpl::UpdateWidgets()
{
    if (!IsInitialised())
        return;
    const ObjectInfoImpl& info = OBJECTINFO();
    // A build-menu entry is not a selected object, so the widgets are left untouched.
    if (info.IsBuildOption())
        return;
    if (info.IsCellMode())
    {
        SetAnimalTabsVisible(false);
        SetPlantTabsVisible(false);
        SetVisitorTabsVisible(false);
        SetStaffTabsVisible(false);
        SetCostWidgetsVisible(false);
        SubPanelSetVisible(m_Lexicon, false);
        SubPanelSetVisible(m_GeneralInfo, false);
        SetAmountButtonsVisible(false);
    }
    else
    {
        if (info.GetObject() == 0)
            return;
        // If the object no longer exists, the flags stay as they are and the update and the
        // raising below still run.
        if (const ObjectPtr object = ShownObject())
        {
            const std::string& folder = object->GetFolder();
            const bool animal = object->GetBoolVariable(ANIMAL);
            // The groups are switched as a whole first; the lines further down then correct single
            // members of them, so they have to stay after these calls.
            SetAnimalTabsVisible(animal);
            SetPlantTabsVisible(folder == "plant");
            SetVisitorTabsVisible(object->GetBoolVariable(VISITOR));
            SetStaffTabsVisible(object->GetBoolVariable(STAFF));
            const bool costs = folder == "staffhome" || folder == "animalhome" ||
                               folder == "service" || folder == "animaldevice" ||
                               folder == "decoration" || folder == "fence";
            SetCostWidgetsVisible(costs);
            m_Lexicon->SetVisible(animal || folder == "plant");
            SetAmountButtonsVisible(LEVELEDITOR().IsActive() && folder == "special");
            m_GeneralInfo->SetVisible(folder == "service" ||
                                      (folder == "fence" && object->GetName() != "entrance"));

            // The animal group has just set both sex pictures alike. Now only the fitting one
            // remains: 1 shows the male picture and 0 the female one, while a missing or other
            // value shows neither.
            bool found = false;
            const int16_t sex = object->FindShortVariable(SEX, found);
            m_AnimalMale->SetVisible(found && sex == 1);
            m_AnimalFemale->SetVisible(found && sex == 0);

            const EcoSimImpl& eco = ECOSIM();
            // A chain of conditions that can only withdraw the permission, never restore it. Only
            // objects with OPEN begin with it; food producers also need flop level 3, objects with
            // MAXFEE level 2, and those with a maintenance other than 0 level 4.
            bool allowed = object->HasBoolVariable(OPEN);
            if (allowed && object->GetBoolVariable(FOODPRODUCTION))
                allowed = eco.IsAboveFlopLevel3();
            if (allowed && object->HasLongVariable(MAXFEE))
                allowed = eco.IsAboveFlopLevel2();
            bool maintained = false;
            const int32_t maintenance = object->FindLongVariable(MAINTENANCE, maintained);
            if (allowed && maintained && maintenance != 0)
                allowed = eco.IsAboveFlopLevel4();
            if (allowed)
            {
                const bool open = object->GetBoolVariable(OPEN);
                m_ObjectLocked->SetVisible(!open);
                m_ObjectUnlocked->SetVisible(open);
            }
            // Overrides what the cost group was given: the tab depends on the object having
            // MAINTENANCE at all, and a value of 0 is enough.
            m_ObjectCosts->SetVisible(maintained);
        }
    }
    // The setters above changed only flags, so one pass updates every widget, including those just
    // hidden.
    ForEachWidget(
        [](GUIBase* widget)
        {
            widget->Update();
        });
    // Tabs and pictures shown again come back behind the panel: the layer puts them in order.
    RaiseLayer(GetLayer());
}

void ObjectInfoSelectImpl::TabPressed()
{
    // A timed refresh is enough, since another tab shows another side of the same object.
    OBJECTINFO().Refresh(true);
}

void ObjectInfoSelectImpl::LexiconPressed()
{
    ToggleHelp([](GUIHelpImpl& help, const ObjectInfoImpl& info)
               { help.ShowObjectHelp(info.GetObject()); });
}

// Does for a help panel closed by its own cancel event what ToggleHelp does when the lexicon
// button closes it: the preview may be shown again.
void ObjectInfoSelectImpl::HelpClosed()
{
    ObjectInfoImpl& info = OBJECTINFO();
    info.SetPreviewShown(true);
    info.Refresh(true);
}

void ObjectInfoSelectImpl::IncreasePressed()
{
    // The pointer refers to the variable inside the object, so the change takes effect at once. An
    // object without AMOUNT is left alone, and the rows are redrawn either way.
    if (const ObjectPtr object = ShownObject())
        if (uint32_t* amount = object->FindULongVariable(AMOUNT))
            ++*amount;
    OBJECTINFO().UpdateValues();
}

void ObjectInfoSelectImpl::DecreasePressed()
{
    // The test for 0 keeps the unsigned amount from wrapping round to 4294967295.
    if (const ObjectPtr object = ShownObject())
        if (uint32_t* amount = object->FindULongVariable(AMOUNT); amount && *amount != 0)
            --*amount;
    OBJECTINFO().UpdateValues();
}

void ObjectInfoSelectImpl::NameChanged()
{
    if (!IsInitialised())
        return;
    const ObjectPtr object = ShownObject();
    if (!object)
        return;
    // An object that has no OBJECTNAME cannot be renamed here, because the panel is only showing
    // its definition name.
    std::u16string* own = object->FindWStringVariable(OBJECTNAME);
    const std::u16string& text = m_Name->GetSourceText();
    // Equal text is ignored, so an event that brings no change does not mark the name as set by
    // the user.
    if (!own || *own == text)
        return;
    if (object->GetBoolVariable(BUILDING))
    {
        // For a staff home Show displays the name of the linked staff member, so the edit goes to
        // that member and the building keeps its own name. A building without linked staff falls
        // through and is renamed itself.
        const ObjectPtr staff = FindObject(LinkedObjects::FindFirstById(object->GetId(), STAFF, 0));
        if (staff && staff->GetBoolVariable(STAFF))
        {
            Put<VariableKind::WString>(*staff, OBJECTNAME, text);
            return;
        }
    }
    *own = text;
    Put<VariableKind::Bool>(*object, OBJECTNAMEUSERDEFINED, true);
}

// ---- value formatter -------------------------------------------------------------------------

void ObjectInfoSelectImpl::FormatValues(const std::shared_ptr<GameObject>& subject)
{
    if (!subject)
        return;
    // A map cell has no tabs and no shortcoming list, so it gets its own rule and nothing else.
    if (OBJECTINFO().IsCellMode())
    {
        MapCellRule(*subject);
        return;
    }
    ShortcomingRule(subject);
    // Selected after the shortcomings and before the rules, so their texts come from this folder
    // whatever was selected before.
    LANGUAGE().SelectFolder(u"Global");
    const GameObject& s = *subject;
    const std::string& folder = s.GetFolder();
    const bool building = s.GetBoolVariable(BUILDING);
    // The first match wins, so the order decides for subjects with several flags. A building in
    // the folder "fence" is handled as a service before the fence rule is reached, and a building
    // in "animaldevice" without other matching flags ends at BuildingRule.
    if (s.GetBoolVariable(ANIMAL))
        AnimalRule(subject);
    else if (s.GetBoolVariable(DECORATION) || (folder == "animaldevice" && !building))
        DecorationRule(subject);
    else if (folder == "service" || (building && folder == "fence"))
        ServiceRule(subject);
    else if (s.GetBoolVariable(PLANT))
        PlantRule(subject);
    else if (s.GetBoolVariable(VISITOR))
        VisitorRule(s);
    else if (folder == "special")
        SpecialRule(s);
    else if (s.GetBoolVariable(STAFF))
        StaffRule(s);
    else if (building)
        BuildingRule(subject);
    else if (s.GetBoolVariable(FENCE) || s.GetBoolVariable(FENCETOOL) || s.GetBoolVariable(JAMB))
        FenceRule(subject);
}

void ObjectInfoSelectImpl::MapCellRule(GameObject& subject)
{
    // Counts the rows already used, so the offered needs follow directly: they start at row 2 when
    // the cell has both hardness and irrigation, and at row 0 when it has neither.
    size_t row = 0;
    bool found = false;
    const int32_t hardness = subject.FindLongVariable(HARDNESS, found);
    if (found)
    {
        SetLabel(0, Text16(u"Hardness"));
        SetValueA(0, Int(hardness));
        row = 1;
    }
    const float irrigation = subject.FindFloatVariable(IRRIGATION, found);
    if (found)
    {
        SetLabel(row, Text16(u"Irrigation"));
        // With the limits 0 and 1 the bar is low at 0 percent and high from 1 percent on; the
        // middle bar does not occur.
        Bar(row, irrigation, 0, 1);
        ++row;
    }
    OfferedNeedRows(subject, row);
}

// Lets the checker for the checked lack tab work on the subject before the list is drawn, so the
// panel shows current messages. With no lack tab checked it returns without touching the list.
void ObjectInfoSelectImpl::ShortcomingRule(const std::shared_ptr<GameObject>& subject)
{
    if (Checked(m_AnimalLack))
        AnimalAIController::GetAnimalConditionLabels(subject, 4);
    else if (Checked(m_VisitorLack))
        visitorai::GetVisitorConditionLabels(subject, 5);
    else if (Checked(m_PlantLack))
        GetPlantConditionLabels(subject, 4);
    else if (Checked(m_StaffLack))
        StaffAIController::GetStaffConditionLabels(subject, 4);
    else
        return;
    OBJECTINFO().ShowShortcomings();
}

void ObjectInfoSelectImpl::SaleValueCaption(const std::shared_ptr<GameObject>& subject)
{
    // Without a PRICE the second caption is not written at all.
    if (!subject->HasLongVariable(PRICE))
        return;
    if (Text* caption = OBJECTINFO().GetCaption2())
        caption->SetSourceText(Text16(u"SaleValue") + u" " + Int(GetSaleValue(subject)));
}

void ObjectInfoSelectImpl::AnimalRule(const std::shared_ptr<GameObject>& subject)
{
    SaleValueCaption(subject);
    const GameObject& s = *subject;
    bool found = false;
    if (Checked(m_AnimalEnvironment))
    {
        const float hilly = s.FindFloatVariable(SATHILLYNESS, found);
        bool minFound = false;
        const float minHilly = s.FindFloatVariable(MINHILLYNESS, minFound);
        // Row 0 needs both variables and is left out for animals that have WATERNAVIGATOR set. The
        // minimum only chooses the label: above 0 it reads highland, otherwise lowland.
        if (found && !s.GetBoolVariable(WATERNAVIGATOR) && minFound)
        {
            // With the limits 0 and 100 the end bars are reserved for the extremes: 0.42 becomes
            // 42 percent and takes the middle bar, and only 100 percent or more gives the high
            // one.
            Bar(0, hilly, 0, 100);
            SetLabel(0, Text16(minHilly > 0.0f ? u"highland" : u"lowland"));
        }
        const std::pair<int32_t, const char16_t*> rows[] = {
            {SATGROUND, u"Ground"}, {SATTEMPERATURE, u"Temperature"}, {SATFREESPACE, u"Freespace"}};
        // Each value has a fixed row here, so a missing one leaves its row unwritten and the
        // others do not move up.
        for (size_t i = 0; i < 3; ++i)
        {
            const float value = s.FindFloatVariable(rows[i].first, found);
            if (found)
            {
                Bar(i + 1, value, 0, 100);
                SetLabel(i + 1, Text16(rows[i].second));
            }
        }
    }
    else if (Checked(m_AnimalMotion))
    {
        size_t row = 0;
        for (int32_t code = 0; code < NeedCodes::kCount && row <= 3; ++code)
        {
            std::string name;
            // Two ranges, because codes 9 and 10 are not part of this tab; code 10 is read by
            // VisitorRule and StaffRule instead.
            const bool motion = (code >= 1 && code <= 8) || (code >= 11 && code <= 15);
            if (!motion || !Listed(code, name))
                continue;
            const float sat = s.FindFloatVariable(NeedTables::GetSatisfactionVariable(code), found);
            if (!found)
                continue;
            SetLabel(row, SubPanelNeedLabel(name));
            // With the limits 0 and 50 a satisfaction of half or more already counts as high, and
            // 1 to 49 percent takes the middle bar.
            Bar(row, sat, 0, 50);
            ++row;
        }
    }
    else if (Checked(m_AnimalFood))
    {
        size_t row = 0;
        for (int32_t code = 16; code <= 32 && row <= 3; ++code)
        {
            std::string name;
            if (!Listed(code, name))
                continue;
            const float sat = s.FindFloatVariable(NeedTables::GetSatisfactionVariable(code), found);
            if (!found)
                continue;
            SetLabel(row, SubPanelNeedLabel(name));
            // Equal limits leave no room for the middle bar: 49 percent is low and 51 percent is
            // high.
            Bar(row, sat, 50, 50);
            ++row;
        }
    }
    else if (Checked(m_AnimalSocial))
    {
        const int64_t life = s.FindInt64Variable(LIFECOUNT, found);
        const int64_t ticksPerDay = GLOBALDATE().GetTicksPerDay();
        // No age without a calendar that counts ticks.
        if (found && ticksPerDay > 0)
        {
            // Whole days are formed first, then years of 360 days. With 1000 ticks a day, a
            // LIFECOUNT of 900000 gives 900 days and so 2 years.
            const int64_t years = (life / ticksPerDay) / 360;
            SetValueA(0, Int(years) + u" " + Text16(u"Years"));
            SetLabel(0, Text16(u"Age"));
        }
        const float herd = s.FindFloatVariable(SATHERDSIZE, found);
        if (found)
        {
            Bar(1, herd, 0, 100);
            SetLabel(1, Text16(u"HerdSize"));
        }
        // Rows 0 and 1 belong to age and herd size even when those are missing, so these two needs
        // share rows 2 and 3. If the first is skipped, the second takes row 2.
        size_t row = 2;
        for (int32_t code : {33, 34})
        {
            if (row > 3)
                break;
            std::string name;
            if (!Listed(code, name))
                continue;
            const float sat = s.FindFloatVariable(NeedTables::GetSatisfactionVariable(code), found);
            if (!found)
                continue;
            // Code 33 is an ordinary bar. Code 34 has three forms: the days left until birth while
            // a gestation runs, the days left until hatching within the hatch duration, and
            // otherwise a bar. The gestation is tested first and wins.
            if (code == 33)
            {
                SetLabel(row, SubPanelNeedLabel(name));
                Bar(row, sat, 0, 50);
            }
            else if (Gestating(s))
            {
                LANGUAGE().SelectFolder(u"Global");
                SetLabel(row, LANGUAGE().GetTextWithArgument(
                                  u"Birth", Int(AnimalAgeController::GetGestationDaysLeft(subject))));
            }
            else if (AnimalAgeController::IsWithinHatchDuration(subject))
                SetLabel(row, LANGUAGE().GetTextWithArgument(
                                  u"Hatch", Int(AnimalAgeController::GetHatchDaysLeft(subject))));
            else
            {
                SetLabel(row, SubPanelNeedLabel(name));
                // The bar is turned round, so a satisfaction of 0.25 shows 75 percent. With both
                // limits at 0, any value from 1 percent on is drawn as high.
                Bar(row, 1.0f - sat, 0, 0);
            }
            ++row;
        }
    }
}

void ObjectInfoSelectImpl::PlantRule(const std::shared_ptr<GameObject>& subject)
{
    SaleValueCaption(subject);
    const GameObject& s = *subject;
    bool found = false;
    if (Checked(m_PlantEnvironment))
    {
        const std::pair<int32_t, const char16_t*> rows[] = {{SATTEMPERATURE, u"Temperature"},
                                                            {SATGROUND, u"Ground"},
                                                            {SATIRRIGATION, u"Irrigation"}};
        // Fixed rows as in the animal's environment tab: a missing value leaves its own row
        // unwritten.
        for (size_t i = 0; i < 3; ++i)
        {
            const float value = s.FindFloatVariable(rows[i].first, found);
            if (found)
            {
                Bar(i, value, 0, 100);
                SetLabel(i, Text16(rows[i].second));
            }
        }
    }
    else if (Checked(m_PlantFood))
    {
        const float decay = FloatOr(s, DECAY, 0.0f);
        // The undecayed share is cut down to tenths, so the shown amount moves in steps. A decay
        // of 0.37 leaves 0.63, which becomes 0.6, and an offer of 20 is shown as 12. A plant
        // without DECAY counts as undecayed.
        const float share = static_cast<float>(static_cast<int32_t>((1.0f - decay) * 10.0f)) / 10.0f;
        size_t row = 0;
        for (int32_t code = 16; code <= 32 && row <= 3; ++code)
        {
            std::string name;
            if (!Listed(code, name))
                continue;
            const float offer = s.FindFloatVariable(NeedTables::GetOfferVariable(code), found);
            if (!found)
                continue;
            SetLabel(row, SubPanelNeedLabel(name));
            // Some codes of this range carry no amount; they still take a row, with the label
            // alone.
            if (!HasNoAmount(code))
                SetValueA(row, Float(share * offer) + Text16(u"kg"));
            ++row;
        }
    }
}

void ObjectInfoSelectImpl::VisitorRule(const GameObject& s)
{
    bool found = false;
    if (Checked(m_VisitorButtonName))
    {
        const std::pair<int32_t, const char16_t*> rows[] = {{ANIMALWORLD, u"AnimalWorld"},
                                                            {SATDECORATION, u"Decoration"},
                                                            {SATPLANTS, u"Plants"},
                                                            {CLEANNESS, u"Cleanness"}};
        // Each value keeps its own row, so the four stand in the same place for every visitor.
        for (size_t i = 0; i < 4; ++i)
        {
            const float value = s.FindFloatVariable(rows[i].first, found);
            if (found)
            {
                Bar(i, value, 0, 100);
                SetLabel(i, Text16(rows[i].second));
            }
        }
    }
    else if (Checked(m_VisitorNeeds) || Checked(m_VisitorActionNeeds))
    {
        static constexpr int32_t kNeeds[] = {35, 36, 37, 38};
        // There are more actions than rows, so at most the first four that the visitor has a
        // satisfaction for are shown, in this order.
        static constexpr int32_t kActions[] = {5, 8, 39, 40, 41, 42};
        const bool needs = Checked(m_VisitorNeeds);
        const int32_t* codes = needs ? kNeeds : kActions;
        const size_t count = needs ? std::size(kNeeds) : std::size(kActions);
        size_t row = 0;
        for (size_t i = 0; i < count && row <= 3; ++i)
        {
            const int32_t code = codes[i];
            const std::string name = NeedCodes::GetName(code);
            // The needs must also be listed for the panels, while the actions only need a name.
            if (name.empty() || (needs && !NeedTables::IsListedInPanels(code)))
                continue;
            const float sat = s.FindFloatVariable(NeedTables::GetSatisfactionVariable(code), found);
            if (!found)
                continue;
            SetLabel(row, SubPanelNeedLabel(name));
            Bar(row, sat, 0, 50);
            ++row;
        }
    }
    else if (Checked(m_VisitorInfo))
    {
        bool durationFound = false, createdFound = false;
        const int32_t months = s.FindLongVariable(DURATIONVISIT, durationFound);
        const int64_t created = s.FindInt64Variable(CREATIONTIME, createdFound);
        // The planned length in ticks, at 30 days a month; 2 months at 1000 ticks a day give
        // 60000. The cast comes before the multiplication so that it is done in 64 bits.
        const int64_t divisor = static_cast<int64_t>(months) * 30 * GLOBALDATE().GetTicksPerDay();
        // A planned visit of no length (or a calendar without ticks) shows no bar.
        if (durationFound && createdFound && divisor > 0)
        {
            // Multiplied by 100 before the division, because whole numbers would otherwise give 0
            // until the visit is over. After 15000 of 60000 ticks the result is 25.
            const int64_t elapsed = (AISYSTEM().GetTickCount() - created) * 100 / divisor;
            // A visit longer than planned stays at 100 percent, and the clamp also keeps the value
            // within the range of the uint8_t.
            OBJECTINFO().ShowScale(0, static_cast<uint8_t>(std::clamp<int64_t>(elapsed, 0, 100)),
                                   0, 0);
            SetLabel(0, Text16(u"Duration"));
        }
        // The rest satisfaction, code 10, is drawn even when the duration is missing, and it keeps
        // row 1 in that case.
        const float rest = s.FindFloatVariable(NeedTables::GetSatisfactionVariable(10), found);
        if (found)
        {
            Bar(1, rest, 0, 50);
            LanguageImpl& language = LANGUAGE();
            language.SelectFolder(u"need");
            SetLabel(1, language.GetText(u"Rest"));
            language.SelectFolder(u"Global");
        }
    }
}

void ObjectInfoSelectImpl::SpecialRule(const GameObject& s)
{
    bool found = false;
    // The same variable the increase and decrease buttons change; they call UpdateValues
    // afterwards so that the new figure appears.
    const uint32_t amount = s.FindULongVariable(AMOUNT, found);
    if (!found)
        return;
    SetLabel(0, Text16(u"amount"));
    SetValueA(0, Int(amount));
}

void ObjectInfoSelectImpl::StaffRule(const GameObject& s)
{
    bool found = false;
    float work = s.FindFloatVariable(NeedTables::GetSatisfactionVariable(53), found);
    if (!found)
        return;
    // A missing rest value counts as 0, the most tired state, which adds a full 1.0 below.
    const float rest = FloatOr(s, NeedTables::GetSatisfactionVariable(10), 0.0f);
    // Lack of rest raises the workload by twice the amount by which rest falls short of one half.
    // A work value of 0.25 with a rest of 0.25 gives 0.75, shown as 75 percent; the cap below
    // holds the sum at 100.
    if (rest < 0.5f)
        work += 2.0f * (0.5f - rest);
    if (work > 1.0f)
        work = 1.0f;
    if (Text* caption = OBJECTINFO().GetCaption2())
        caption->SetSourceText(Text16(u"Workload") + u" " +
                               Int(static_cast<uint8_t>(static_cast<int32_t>(work * 100.0f))) +
                               Text16(u"Percent"));
}

// Fills rows 0 and 1: the headings, then the totals in the first value column and the monthly
// figure in the second. Without MAINTENANCE not even the headings are written.
void ObjectInfoSelectImpl::CostTable(const GameObject& s)
{
    bool found = false;
    const int32_t maintenance = s.FindLongVariable(MAINTENANCE, found);
    if (!found)
        return;
    SetValueA(0, Text16(u"Total"));
    SetValueB(0, Text16(u"Month"));
    SetLabel(1, Text16(u"Maintenance"));
    SetValueB(1, Int(maintenance));
    const int64_t total = s.FindInt64Variable(MAINTENANCETOTAL, found);
    if (found)
        SetValueA(1, Int(total));
}

// Shows only the offered need with the lowest code, since the method returns after the first hit.
// Code 9 is drawn as a training bar, other codes outside 16 to 32 as stars.
void ObjectInfoSelectImpl::OfferInRow2(const GameObject& object)
{
    for (int32_t code = 0; code < NeedCodes::kCount; ++code)
    {
        std::string name;
        if (!Listed(code, name))
            continue;
        bool found = false;
        const float offer = object.FindFloatVariable(NeedTables::GetOfferVariable(code), found);
        if (!found)
            continue;
        SetLabel(2, SubPanelNeedLabel(name));
        if (SubPanelIsGood(code))
        {
            if (!HasNoAmount(code))
                SetValueA(2, Kilograms(offer));
        }
        else
            Stars(2, offer, code == 9);
        return;
    }
}

void ObjectInfoSelectImpl::DecayedOfferInRow2(const GameObject& object, float decay)
{
    // Walks only the codes that stand for goods, so any other offer of an object with decay does
    // not appear in this row. As in OfferInRow2, the first hit ends the search.
    for (int32_t code = 16; code <= 32; ++code)
    {
        std::string name;
        if (!Listed(code, name))
            continue;
        bool found = false;
        const float offer = object.FindFloatVariable(NeedTables::GetOfferVariable(code), found);
        if (!found)
            continue;
        SetLabel(2, SubPanelNeedLabel(name));
        if (!HasNoAmount(code))
        {
            // Only the undecayed part is shown: a decay of 0.25 on an offer of 20 leaves 15
            // kilograms. The stored offer is not changed.
            const float left = (1.0f - decay) * offer;
            SetValueA(2, Kilograms(left));
        }
        return;
    }
}

void ObjectInfoSelectImpl::BuildingRule(const std::shared_ptr<GameObject>& subject)
{
    // The caption, rows 0 and 1 and row 2 are filled by separate helpers that do not overlap; row
    // 3 is not written.
    SaleValueCaption(subject);
    CostTable(*subject);
    OfferInRow2(*subject);
}

void ObjectInfoSelectImpl::FenceRule(const std::shared_ptr<GameObject>& subject)
{
    const GameObject& s = *subject;
    bool decayFound = false, stabilityFound = false;
    const float decay = s.FindFloatVariable(DECAY, decayFound);
    const float stability = s.FindFloatVariable(STABILITY, stabilityFound);
    // The row needs both values, because stability sets the length of the stars and decay how much
    // of them is filled.
    if (decayFound && stabilityFound)
    {
        SetLabel(0, Text16(u"Stability"));
        // Stability is cut down to whole stars: 0.7 times 6 is 4.2 and gives 4 of 6. The
        // percentage is what decay has left, so a decay of 0.75 gives 25, which is below the
        // threshold of 50 and draws the negative part.
        OBJECTINFO().ShowRating(
            0, false, u"",
            static_cast<float>(static_cast<uint8_t>(static_cast<int32_t>(stability * 6.0f))),
            kSubPanelStarsMaximum,
            static_cast<uint8_t>(static_cast<int32_t>((1.0f - decay) * 100.0f)), true, 50);
    }
    // What is offered at a fence comes from the first linked object with ACTOR, not from the fence
    // itself. Without such an object row 2 stays unwritten.
    const ObjectPtr actor = FindObject(LinkedObjects::FindFirst(subject, ACTOR, 0));
    if (!actor)
        return;
    bool found = false;
    const float actorDecay = actor->FindFloatVariable(DECAY, found);
    if (found)
        DecayedOfferInRow2(*actor, actorDecay);
    else
        OfferInRow2(*actor);
}

void ObjectInfoSelectImpl::ServiceRule(const std::shared_ptr<GameObject>& subject)
{
    SaleValueCaption(subject);
    // The general tab replaces the cost table with the list of offers; both would use the same
    // rows.
    if (Checked(m_GeneralInfo))
    {
        ShowOfferedNeeds(subject);
        return;
    }
    const GameObject& s = *subject;
    bool maintained = false, earning = false;
    const int32_t maintenance = s.FindLongVariable(MAINTENANCE, maintained);
    const int32_t income = s.FindLongVariable(INCOME, earning);
    // One of the two figures is enough for the headings; each figure then has its fixed row, 1 for
    // maintenance and 2 for income.
    if (maintained || earning)
    {
        SetValueA(0, Text16(u"Total"));
        SetValueB(0, Text16(u"Month"));
    }
    bool maintenanceTotalFound = false, incomeTotalFound = false;
    const int64_t maintenanceTotal = s.FindInt64Variable(MAINTENANCETOTAL, maintenanceTotalFound);
    const int64_t incomeTotal = s.FindInt64Variable(INCOMETOTAL, incomeTotalFound);
    if (maintained)
    {
        SetLabel(1, Text16(u"Maintenance"));
        SetValueB(1, Int(maintenance));
        if (maintenanceTotalFound)
            SetValueA(1, Int(maintenanceTotal));
    }
    if (earning)
    {
        SetLabel(2, Text16(u"Income"));
        SetValueB(2, Int(income));
        if (incomeTotalFound)
            SetValueA(2, Int(incomeTotal));
    }
    // A profit needs both monthly figures, and its total needs both totals as well.
    if (maintained && earning)
    {
        SetLabel(3, Text16(u"Profit"));
        // The subtraction is done unsigned because signed overflow would be undefined. An income
        // of 500 and a maintenance of 800 still come out as -300 after the cast back.
        SetValueB(3, Int(static_cast<int32_t>(static_cast<uint32_t>(income) -
                                              static_cast<uint32_t>(maintenance))));
        if (maintenanceTotalFound && incomeTotalFound)
            SetValueA(3, Int(static_cast<int64_t>(static_cast<uint64_t>(incomeTotal) -
                                                  static_cast<uint64_t>(maintenanceTotal))));
    }
}

void ObjectInfoSelectImpl::DecorationRule(const std::shared_ptr<GameObject>& subject)
{
    SaleValueCaption(subject);
    const GameObject& s = *subject;
    // The costs take rows 0 and 1, the offer row 2 and the attractiveness row 3, so the parts
    // cannot overwrite each other.
    CostTable(s);
    bool found = false;
    const float decay = s.FindFloatVariable(DECAY, found);
    // The presence of DECAY decides, not its value: with it row 2 is limited to goods, without it
    // any listed need may appear.
    if (found)
        DecayedOfferInRow2(s, decay);
    else
        OfferInRow2(s);
    const float attractiveness = s.FindFloatVariable(ATTRACTIVENESS, found);
    if (found)
    {
        SetLabel(3, Text16(u"Attractiveness"));
        Stars(3, attractiveness);
    }
}

// Starts at row 0, so the offers may use all four rows; ServiceRule therefore returns right after
// this call.
void ObjectInfoSelectImpl::ShowOfferedNeeds(const std::shared_ptr<GameObject>& subject)
{
    if (subject)
        OfferedNeedRows(*subject, 0);
}
