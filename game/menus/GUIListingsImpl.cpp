/*
 * Shows the world's objects of one kind, or the table of resource stocks, in a fixed set of text
 * lines with a scroll bar, and sorts, selects, sells, opens or closes them. Showing the panel, the
 * timer, the scroll bar and the sort buttons all lead to Refresh, which fits the buttons to the
 * kind, then collects, sorts and fills the lines, or hands over to the resource table. A line
 * stands for the entry at scroll position plus line number, which is how a press finds its object.
 * The sell and open buttons work on the species of the focused object, not on the listed entries.
 * Init has to succeed first, because the other steps return early or rely on widgets it has
 * checked.
 */
#include "game/menus/GUIListingsImpl.h"

#include "game/ai/GlobalDateImpl.h"
#include "game/ai/PlantDecayController.h"
#include "game/behaviour/AnimalAIController.h"
#include "game/behaviour/VisitorBehaviour.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/construction/UndoSystemImpl.h"
#include "game/data/LogFiles.h"
#include "game/devtools/TestImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/focus/CFocusSystemImpl.h"
#include "game/graphics/DirectCameraControllerImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/menus/GUIHelpImpl.h"
#include "game/panels/ObjectInfoImpl.h"
#include "game/shell/EventData.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <cmath>

TAMBER_DEFINE_SYSTEM(GUILISTINGS, GUIListingsImpl)

namespace
{
const char16_t* const kSource = u".\\Application\\Source\\GUIListings";

using ObjectPtr = std::shared_ptr<GameObject>;

// Decimal takes an unsigned number, so the sign is written apart: -42 becomes "-" and the text of
// 42.
std::u16string SignedDecimal(int64_t value)
{
    if (value >= 0)
        return GUIScreen::Decimal(static_cast<size_t>(value));
    // The magnitude as unsigned, so that the smallest value has one too.
    return u"-" + GUIScreen::Decimal(static_cast<size_t>(0 - static_cast<uint64_t>(value)));
}

// A stock or a consumption in whole kilograms, cut toward zero.
int64_t WholeKilograms(double value)
{
    // NaN and the infinities have no integer value and converting them is undefined, so they count
    // as 0.
    if (!std::isfinite(value))
        return 0;
    // The limits lie just inside the 64-bit range (about 9.22e18), which keeps the cast below
    // defined for huge values. 12.9 gives 12 and -0.5 gives 0.
    const double clamped = std::clamp(value, -9.2e18, 9.2e18);
    return static_cast<int64_t>(clamped);
}

// Only the float and int64_t forms below have a body. They drop the found flag, so a caller that
// must tell a missing variable from a stored one asks HasFloatVariable or HasInt64Variable first,
// as FillLine does.
template <class T> T Variable(const GameObject& object, int32_t id);
template <> float Variable<float>(const GameObject& object, int32_t id)
{
    bool found;
    return object.FindFloatVariable(id, found);
}
template <> int64_t Variable<int64_t>(const GameObject& object, int32_t id)
{
    bool found;
    return object.FindInt64Variable(id, found);
}
std::u16string Name(const GameObject& object)
{
    bool found;
    return object.FindWStringVariable(OBJECTNAME, found);
}
// Income total minus maintenance total. Both the profit sort and the facility lines use it, so the
// order agrees with the numbers on screen.
int64_t Profit(const GameObject& object)
{
    // Wraps like the 64-bit sum it is instead of overflowing.
    return static_cast<int64_t>(static_cast<uint64_t>(Variable<int64_t>(object, INCOMETOTAL)) -
                                static_cast<uint64_t>(Variable<int64_t>(object, MAINTENANCETOTAL)));
}
} // namespace

// An animal is offspring while its LIFECOUNT is below half of AGEABILITY * 360 * ticks per day.
// With AGEABILITY 4 and 100 ticks per day the limit is 72000: 71999 is still offspring, 72000 is
// not. The product is taken in long double so that large values cannot overflow an integer.
bool IsOffspring(const GameObject& animal)
{
    bool found;
    const int64_t age = animal.FindInt64Variable(LIFECOUNT, found);
    const int64_t grownUp = animal.FindLongVariable(AGEABILITY, found);
    const long double adultTicks =
        static_cast<long double>(grownUp) * 360.0L * GLOBALDATE().GetTicksPerDay() / 2.0L;
    return static_cast<long double>(age) < adultTicks;
}

GUIListingsImpl::GUIListingsImpl() : GUIScreen("listings.txt")
{
    Reset();
}

GUIListingsImpl::~GUIListingsImpl() = default;

// The direction lives in a function static, so it is shared by all sort modes and survives Reset,
// Close and a new Init, while the sort mode goes back to the name.
bool& GUIListingsImpl::SortDescending()
{
    static bool descending = false;
    return descending;
}

// Forgets the widgets without deleting them and lets go of the listed objects. The timer id is
// left alone on purpose: Init calls this before it removes the old timer and still needs the id.
void GUIListingsImpl::Reset()
{
    m_Back = nullptr;
    m_Scroll = nullptr;
    for (GraphicButton** button :
         {&m_SortName, &m_SortShortcoming, &m_SortSatisfaction, &m_SaleAll, &m_SaleFemale,
          &m_SaleMale, &m_SaleOffspring, &m_CloseAll, &m_OpenAll, &m_Exit, &m_SortAmount,
          &m_SortConsumption, &m_SortMaintenance, &m_SortRevenues})
        *button = nullptr;
    m_ListKind = kAnimals;
    m_SortMode = kByName;
    m_NegScale.clear();
    m_AverageScale.clear();
    m_PosScale.clear();
    m_Deficiency.clear();
    m_Lines.clear();
    m_Value1.clear();
    m_Value2.clear();
    m_Entries.clear();
    m_FoodRows.clear();
}

bool GUIListingsImpl::Init()
{
    Reset();
    // A repeated Init would otherwise leave the earlier timer running beside the new one.
    if (m_TimerId)
        RemoveTimer(m_TimerId);
    m_TimerId = 0;
    if (!LoadLayout())
        return false;
    Layer* layer = GetLayer();
    // Every grid needs a cell for each line of "listelement1" (the lines index all of them).
    const auto covers = [this](const auto& grid)
    { return !grid.empty() && !m_Lines.empty() && grid[0].size() >= m_Lines[0].size(); };
    m_NegScale = CollectWidgetGrid(layer->GetPictures(), u"negscale");
    m_AverageScale = CollectWidgetGrid(layer->GetPictures(), u"averagescale");
    m_PosScale = CollectWidgetGrid(layer->GetPictures(), u"posscale");
    layer->CollectCellTable(u"listelement1", m_Lines);
    m_Deficiency = CollectWidgetGrid(layer->GetTexts(), u"deficiency1");
    m_Value1 = CollectWidgetGrid(layer->GetTexts(), u"value1");
    m_Value2 = CollectWidgetGrid(layer->GetTexts(), u"value2");
    // The chain stops at the first missing widget and leaves the later pointers null, so none of
    // them may be used before the check below.
    const bool found =
        Find(m_Back, u"listingsback") && Find(m_SortName, u"sortalphabetic") &&
        Find(m_SortShortcoming, u"sortdeficiency") &&
        Find(m_SortSatisfaction, u"sortsatisfaction") && Find(m_SaleAll, u"saleall") &&
        Find(m_SaleFemale, u"salefemale") && Find(m_SaleMale, u"salemale") &&
        Find(m_SaleOffspring, u"saleoffspring") && Find(m_CloseAll, u"closeall") &&
        Find(m_OpenAll, u"openall") && Find(m_Exit, u"exitlistings") &&
        Find(m_SortAmount, u"sortamount") && Find(m_SortConsumption, u"sortconsumption") &&
        Find(m_SortMaintenance, u"sortmaintainance") && Find(m_SortRevenues, u"sortrevenues") &&
        Find(m_Scroll, u"listscroll");
    // FillLine, HideRowsFrom and the resource table index column 0 of all grids with the same line
    // number and no bounds check. A layout with a shorter grid therefore has to be refused here.
    // Further columns are not checked, so they are read through GridCell with a null test.
    if (!found || m_Lines.empty() || m_Lines[0].empty() || !covers(m_NegScale) ||
        !covers(m_AverageScale) || !covers(m_PosScale) || !covers(m_Deficiency) ||
        !covers(m_Value1) || !covers(m_Value2))
    {
        // Clearing the flag makes Show, Hide, Refresh and the button handlers return early instead
        // of touching null widgets.
        SetInitialised(false);
        return false;
    }

    m_Exit->AddEventHandler(GUIBase::EventLeftClick, [this] { Hide(); });
    m_Scroll->AddEventHandler(GUIBase::EventMoved, [this] { Refresh(); });
    const std::pair<GraphicButton*, SortMode> sorts[] = {
        {m_SortName, kByName},           {m_SortSatisfaction, kBySatisfaction},
        {m_SortShortcoming, kByShortcoming}, {m_SortAmount, kByAmount},
        {m_SortConsumption, kByConsumption}, {m_SortMaintenance, kByMaintenance},
        {m_SortRevenues, kByProfit}};
    // The handler runs long after this local table is gone, so it copies the mode. The explicit
    // "mode = mode" is needed because a lambda cannot capture a structured binding directly before
    // C++20.
    for (const auto& [button, mode] : sorts)
        button->AddEventHandler(GUIBase::EventLeftClick, [this, mode = mode] { SortPressed(mode); });
    const std::pair<GraphicButton*, SellFilter> sales[] = {{m_SaleAll, SellFilter::All},
                                                           {m_SaleFemale, SellFilter::Females},
                                                           {m_SaleMale, SellFilter::Males},
                                                           {m_SaleOffspring, SellFilter::Offspring}};
    for (const auto& [button, filter] : sales)
        button->AddEventHandler(GUIBase::EventLeftClick,
                                [this, filter = filter] { SellPressed(filter); });
    m_CloseAll->AddEventHandler(GUIBase::EventLeftClick, [this] { CloseAllPressed(); });
    m_OpenAll->AddEventHandler(GUIBase::EventLeftClick, [this] { OpenAllPressed(); });

    // A page is as many entries as there are lines, and one thumb step is one entry, so the thumb
    // position can serve directly as the index of the first entry shown.
    const int32_t lines = static_cast<int32_t>(GetLineCount());
    m_Scroll->SetPageStep(lines);
    m_Scroll->SetThumbStep(1);
    m_Scroll->SetArrowStep(1);

    for (size_t first = 0; first < m_Lines.size(); ++first)
        for (size_t line = 0; line < m_Lines[first].size(); ++line)
        {
            TextButton* cell = m_Lines[first][line];
            cell->SetBackgroundColor(0, 0, 0, 0);
            cell->SetButtonType(2);
            cell->AddEventHandlerWithSender(GUIBase::EventLeftPressed,
                                            [this](GUIBase* sender) { LinePressed(sender); });
            cell->SetUserData(static_cast<uint32_t>(first * 65536 + line * 256));
            cell->SetTextAlignment(13);
            // The resource table disables its cells, so this colour is the one meant for its rows.
            cell->SetDisabledColor(255, 255, 0, 255);
            cell->SetSelectColor(255, 0, 0, 255);
            cell->SetHighlightColor(0, 255, 0, 255);
            for (const WidgetGrid<Text>* values : {&m_Value1, &m_Value2})
                if (Text* value = GridCell(*values, first, line))
                    value->SetTextAlignment(14);
        }

    // Has to come before Hide, which does nothing on a panel that is not initialised.
    SetInitialised(true);
    Hide();
    // Started last, so an Init that fails leaves no timer behind.
    m_TimerId = AddTimer(
        kRefreshSeconds, [this] { RefreshTimed(); }, true);
    return true;
}

// Looks a button up by its layout name, spelled exactly as in Init ("sortmaintainance" included).
// An unknown name gives null, and so does a known one before the widgets are found.
GraphicButton* GUIListingsImpl::GetButton(const std::u16string& name) const
{
    const std::pair<const char16_t*, GraphicButton*> buttons[] = {
        {u"sortalphabetic", m_SortName},     {u"sortdeficiency", m_SortShortcoming},
        {u"sortsatisfaction", m_SortSatisfaction}, {u"saleall", m_SaleAll},
        {u"salefemale", m_SaleFemale},       {u"salemale", m_SaleMale},
        {u"saleoffspring", m_SaleOffspring}, {u"closeall", m_CloseAll},
        {u"openall", m_OpenAll},             {u"exitlistings", m_Exit},
        {u"sortamount", m_SortAmount},       {u"sortconsumption", m_SortConsumption},
        {u"sortmaintainance", m_SortMaintenance}, {u"sortrevenues", m_SortRevenues}};
    for (const auto& [buttonName, button] : buttons)
        if (name == buttonName)
            return button;
    return nullptr;
}

// The buttons whose visibility depends on the list kind. The exit button is left out because it
// belongs to every kind.
std::vector<GraphicButton*> GUIListingsImpl::ListButtons() const
{
    return {m_SaleFemale,      m_SaleMale,   m_SaleOffspring,    m_SaleAll,
            m_CloseAll,        m_OpenAll,    m_SortName,         m_SortShortcoming,
            m_SortSatisfaction, m_SortAmount, m_SortConsumption, m_SortMaintenance,
            m_SortRevenues};
}

// Walks the shape of m_Lines only. A visitor that reaches into another grid must use GridCell,
// since that grid may have fewer columns.
void GUIListingsImpl::ForEachCell(const std::function<void(size_t, size_t)>& visit) const
{
    for (size_t first = 0; first < m_Lines.size(); ++first)
        for (size_t line = 0; line < m_Lines[first].size(); ++line)
            visit(first, line);
}

void GUIListingsImpl::Show()
{
    if (!IsInitialised())
        return;
    GUIHELP().Hide();
    SetShown(true);
    m_Back->Update();
    for (GraphicButton* button :
         {m_SortName, m_SortShortcoming, m_SortSatisfaction, m_SaleAll, m_SaleFemale, m_SaleMale,
          m_SaleOffspring, m_CloseAll, m_OpenAll, m_Exit, m_SortAmount, m_SortConsumption,
          m_SortMaintenance, m_SortRevenues})
        button->Update();
    m_Scroll->Update();
    ForEachCell(
        [this](size_t first, size_t line)
        {
            m_Lines[first][line]->Update();
            for (const WidgetGrid<Text>* grid : {&m_Deficiency, &m_Value1, &m_Value2})
                if (Text* cell = GridCell(*grid, first, line))
                    cell->Update();
        });
    for (size_t first = 0; first < m_NegScale.size(); ++first)
        for (size_t line = 0; line < m_NegScale[first].size(); ++line)
            for (const WidgetGrid<Picture>* grid : {&m_AverageScale, &m_PosScale})
                if (Picture* cell = GridCell(*grid, first, line))
                    cell->Update();
    // Comes last because it decides which buttons, lines and bars are visible for the current
    // kind.
    Refresh();
}

void GUIListingsImpl::Hide()
{
    if (!IsInitialised())
        return;
    GetLayer()->FireEvent(GUIBase::EventCancel);
    SetShown(false);
}

void GUIListingsImpl::Close()
{
    // The timer goes first because its callback captures this panel and would work on widgets that
    // are about to be dropped.
    if (m_TimerId)
        RemoveTimer(m_TimerId);
    m_TimerId = 0;
    GUIScreen::Exit();
    Reset();
}

// The timer keeps running while the panel is closed. The test saves walking and sorting the
// world's objects for a list nobody sees.
void GUIListingsImpl::RefreshTimed()
{
    if (IsOpen())
        Refresh();
}

// The effect lasts until the next Refresh, where FillLine checks the line of the focused or
// inspected object again.
void GUIListingsImpl::UncheckAllLines()
{
    ForEachCell(
        [this](size_t first, size_t line)
        {
            m_Lines[first][line]->SetChecked(false);
            m_Lines[first][line]->Update();
        });
}

void GUIListingsImpl::UpdateLayoutForKind()
{
    if (!IsInitialised())
        return;
    const uint8_t k = m_ListKind;
    const bool resources = k == kResources;
    // One row per button, with the condition under which it shows. For plants this leaves sell all
    // and the sorts by name, shortcoming and satisfaction.
    const std::pair<GraphicButton*, bool> visible[] = {
        {m_SaleFemale, k == kAnimals},
        {m_SaleMale, k == kAnimals},
        {m_SaleOffspring, k == kAnimals},
        {m_SaleAll, !resources},
        {m_CloseAll, k == kFacilities},
        {m_OpenAll, k == kFacilities},
        {m_SortName, !resources},
        {m_SortShortcoming, k != kFacilities && !resources},
        {m_SortSatisfaction, k != kFacilities && !resources},
        {m_SortAmount, resources},
        {m_SortConsumption, resources},
        {m_SortMaintenance, false},
        {m_SortRevenues, k == kFacilities}};
    for (const auto& [button, shown] : visible)
        button->SetVisible(shown);
    // These buttons act on the species of the focused object. Without a focus FocusedKind returns
    // an empty list and a press would change nothing.
    const bool nothingFocused = FOCUSSYSTEM().GetFocusedObject() == 0;
    for (GraphicButton* button : {m_SaleFemale, m_SaleMale, m_SaleOffspring, m_CloseAll, m_OpenAll})
        button->SetDisabled(nothingFocused);
    for (GraphicButton* button : ListButtons())
        button->Update();
}

// Pressing the current mode again flips the direction; choosing another mode keeps it. From names
// ascending, a press on name gives names descending, and a press on satisfaction then sorts by
// satisfaction, still descending. As the mode starts as by name, the first press on that button
// already flips.
void GUIListingsImpl::SortPressed(uint8_t mode)
{
    if (!IsInitialised())
        return;
    if (m_SortMode == mode)
        SortDescending() = !SortDescending();
    else
        m_SortMode = mode;
    Refresh();
}

// ---- filling ---------------------------------------------------------------------------------

bool GUIListingsImpl::IsOfKind(const GameObject& object, uint8_t kind)
{
    // A facility is known by having a MAINTENANCE variable, whatever its value; the other kinds
    // are known by a flag that must be true. The resource kind falls to the default because its
    // rows are not objects.
    switch (kind)
    {
    case kAnimals:
        return object.GetBoolVariable(ANIMAL);
    case kFacilities:
        return object.HasIntVariable(MAINTENANCE);
    case kVisitors:
        return object.GetBoolVariable(VISITOR);
    case kPlants:
        return object.GetBoolVariable(PLANT);
    default:
        return false;
    }
}

// Builds the text of the object's first message, or an empty text when it has none. It leaves the
// shared language object on the "Shortcoming" folder, so a caller that wants another folder has to
// select it again afterwards.
std::u16string GUIListingsImpl::ShortcomingText(uint32_t objectId)
{
    const MessageSystemImpl::ObjectMessages& messages =
        MESSAGESYSTEM().GetObjectMessages(objectId);
    if (messages.empty())
        return {};
    const ObjectMessage& message = messages.front();
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"Shortcoming");
    // The number of parameters picks the lookup that fills as many places in the text. More than
    // two cannot be filled, so they are logged and give an empty text.
    switch (message.parameters.size())
    {
    case 0:
        return language.GetText(message.label);
    case 1:
        return language.GetTextWithArgument(message.label, message.parameters[0]);
    case 2:
        return language.GetTextWithTwoArguments(message.label, message.parameters[0],
                                                message.parameters[1]);
    default:
    {
        LogFiles& log = LOGFILES();
        log.m_File = kSource;
        log.m_Line = __LINE__;
        log.WriteDebugEntry(u"Messagesystem has more than 2 Parameters!");
        return {};
    }
    }
}

void GUIListingsImpl::Collect()
{
    m_Entries.clear();
    const bool editing = LEVELEDITOR().IsActive();
    for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
    {
        if (!object)
            continue;
        // In play, environment animals and objects on locked cells stay out of the list; the level
        // editor lists them too.
        if (!editing &&
            (object->GetBoolVariable(ENVIRONMENTANIMAL) || BUILDSYSTEM().IsObjectCellLocked(object)))
            continue;
        if (!IsOfKind(*object, m_ListKind))
            continue;
        // The shortcoming column shows the object's first current condition.
        if (m_ListKind == kAnimals)
            AnimalAIController::GetAnimalConditionLabels(object, 1);
        else if (m_ListKind == kVisitors)
            visitorai::GetVisitorConditionLabels(object, 1);
        else if (m_ListKind == kPlants)
            GetPlantConditionLabels(object, 1);
        // The entry shares ownership, so the object stays readable until the next Collect or Reset
        // even if the world has removed it meanwhile.
        m_Entries.push_back(object);
    }
}

void GUIListingsImpl::Sort()
{
    const bool descending = SortDescending();
    // Turns a key function into a comparison. Descending swaps the two sides instead of negating
    // the result, so equal keys still compare false both ways, as std::sort demands.
    const auto order = [descending](auto key)
    {
        return [descending, key](const ObjectPtr& a, const ObjectPtr& b)
        { return descending ? key(*b) < key(*a) : key(*a) < key(*b); };
    };
    switch (m_SortMode)
    {
    case kByName:
        // Names compare by their UTF-16 code units, not by locale: "Zebra" comes before "ape".
        std::sort(m_Entries.begin(), m_Entries.end(), order(Name));
        break;
    case kBySatisfaction:
        std::sort(m_Entries.begin(), m_Entries.end(),
                  order([](const GameObject& o) { return Variable<float>(o, SATISFACTION); }));
        break;
    case kByShortcoming:
        // Sorts by the displayed text, so objects without a message have an empty key and come
        // first when ascending. The text is looked up anew for each comparison.
        std::sort(m_Entries.begin(), m_Entries.end(),
                  order([](const GameObject& o) { return ShortcomingText(o.GetId()); }));
        break;
    case kByMaintenance:
        std::sort(m_Entries.begin(), m_Entries.end(),
                  order([](const GameObject& o) { return Variable<int64_t>(o, MAINTENANCETOTAL); }));
        break;
    case kByProfit:
        std::sort(m_Entries.begin(), m_Entries.end(), order(Profit));
        break;
    default: // the resource sorts leave the collected order
        break;
    }
}

// Sets the scroll range to the entries that do not fit and returns the index of the first one to
// show. With 30 entries and 12 lines the range is 0 to 18; an old position of 25 is pulled back to
// 18, which shows entries 18 to 29. When everything fits, the position is 0.
size_t GUIListingsImpl::FitScrollBar(size_t entries)
{
    const size_t lines = GetLineCount();
    const int32_t maximum =
        static_cast<int32_t>(std::min<size_t>(entries > lines ? entries - lines : 0, INT32_MAX));
    m_Scroll->SetThumbRange(0, maximum);
    const int32_t position = std::clamp(m_Scroll->GetThumbPos(), 0, maximum);
    m_Scroll->SetThumbPos(position);
    m_Scroll->Update();
    return static_cast<size_t>(position);
}

void GUIListingsImpl::Refresh()
{
    if (!IsInitialised())
        return;
    UpdateLayoutForKind();
    if (m_ListKind == kResources)
    {
        FillFoodProductionList();
        return;
    }
    Collect();
    Sort();
    size_t entry = FitScrollBar(m_Entries.size());
    size_t line = 0;
    // The line number advances only when a line is filled, so a skipped entry leaves no gap.
    for (; line < GetLineCount() && entry < m_Entries.size(); ++entry)
    {
        const GameObject& object = *m_Entries[entry];
        if (!IsOfKind(object, m_ListKind))
            continue;
        FillLine(line++, object);
    }
    // The lines below the last entry still hold what an earlier refresh wrote and have to be
    // hidden.
    HideRowsFrom(line);
    // Cells shown again come back behind the panel: the layer puts its widgets in order.
    RaiseLayer(GetLayer());
}

// Writes one object into the cells of column 0. The same cells serve all kinds, so visibility and
// state left by another kind must be set again here.
void GUIListingsImpl::FillLine(size_t line, const GameObject& object)
{
    TextButton* cell = m_Lines[0][line];
    Text* shortcoming = m_Deficiency[0][line];
    Text* value1 = m_Value1[0][line];
    Text* value2 = m_Value2[0][line];
    Picture* average = m_AverageScale[0][line];
    Picture* full = m_PosScale[0][line];
    Picture* negative = m_NegScale[0][line];
    LanguageImpl& language = LANGUAGE();

    bool named = false;
    const std::u16string& name = object.FindWStringVariable(OBJECTNAME, named);
    if (named)
        cell->SetSourceText(name);
    // An object without an OBJECTNAME hides its cell, so the old text left in it is not seen.
    cell->SetVisible(named);
    const uint32_t id = object.GetId();
    cell->SetChecked(id == FOCUSSYSTEM().GetFocusedObject() || id == OBJECTINFO().GetObject());
    // Undoes the disabling done by the resource table, which uses the same cells.
    cell->SetDisabled(false);

    const bool hasMessages = !MESSAGESYSTEM().GetObjectMessages(id).empty();
    shortcoming->SetVisible(hasMessages);
    if (hasMessages)
        shortcoming->SetSourceText(ShortcomingText(id));

    if (m_ListKind == kFacilities)
    {
        const bool totals =
            object.HasInt64Variable(MAINTENANCETOTAL) && object.HasInt64Variable(INCOMETOTAL);
        value1->SetVisible(totals);
        value2->SetVisible(totals);
        if (totals)
        {
            // Facilities show one number only: value1 stays blank, value2 takes the profit, and
            // the shortcoming text is reused as its label, replacing any message written above.
            value1->SetSourceText(u"");
            value2->SetSourceText(SignedDecimal(Profit(object)));
            shortcoming->SetVisible(true);
            // ShortcomingText may have switched the folder, so "Global" is selected again before
            // the label is read.
            language.SelectFolder(u"Global");
            shortcoming->SetSourceText(language.GetText(u"Profit"));
        }
        average->SetVisible(false);
        full->SetVisible(false);
    }
    else if (object.HasFloatVariable(SATISFACTION))
    {
        const float s = Variable<float>(object, SATISFACTION);
        // The percentage from the float in extended precision (a stored 0.29 gives 28), kept
        // to its low 8 bits.
        const long double scaled = static_cast<long double>(s) * 100.0L;
        // The finite test and the clamp keep the conversion to an integer defined; a value that is
        // not finite counts as 0.
        const int64_t whole =
            std::isfinite(static_cast<double>(scaled))
                ? static_cast<int64_t>(std::clamp(scaled, -9.0e18L, 9.0e18L))
                : 0;
        // A satisfaction from 0 to 1 gives 0 to 100 and passes through the mask unchanged.
        const uint8_t p = static_cast<uint8_t>(static_cast<uint64_t>(whole) & 0xFF);
        language.SelectFolder(u"Global");
        cell->SetHintText(language.GetText(u"Satisfaction") + u" " + GUIScreen::Decimal(p) +
                          language.GetText(u"Percent"));
        // Percentages below 4 are drawn as 3, so a sliver of the bar remains visible. 0 gives a
        // factor of 0.03, 50 gives 0.5 and so half of kBarWidth.
        const float f = (p < 4 ? 3 : p) * 0.01f;
        for (Picture* bar : {average, full})
        {
            float width, height;
            bar->GetSize(width, height);
            bar->SetSize(f * kBarWidth, height);
        }
        for (Picture* bar : {average, full})
        {
            float x, y;
            bar->GetTextureScale(x, y);
            // The texture shrinks by the same factor as the width, so its image is cut off rather
            // than squeezed as the bar gets shorter.
            bar->SetTextureScale(f * kBarTextureScale, y);
        }
        value1->SetVisible(false);
        value2->SetVisible(false);
        // The stored value decides here, not the percentage: 0.999 still shows the average bar,
        // and only exactly 1.0 brings up the full one.
        average->SetVisible(s < 1.0f);
        full->SetVisible(s == 1.0f);
    }
    else
    {
        average->SetVisible(false);
        full->SetVisible(false);
    }

    negative->SetVisible(false);
    negative->Update();
    average->Update();
    full->Update();
    shortcoming->Update();
    cell->Update();
    value1->Update();
    value2->Update();
}

// Takes the first unused line. When it equals the line count there is nothing left to hide and the
// loop does not run.
void GUIListingsImpl::HideRowsFrom(size_t firstLine)
{
    if (!IsInitialised())
        return;
    for (size_t line = firstLine; line < GetLineCount(); ++line)
        for (GUIBase* cell : std::initializer_list<GUIBase*>{
                 m_Lines[0][line], m_Deficiency[0][line], m_Value1[0][line], m_Value2[0][line],
                 m_NegScale[0][line], m_AverageScale[0][line], m_PosScale[0][line]})
        {
            cell->SetVisible(false);
            cell->Update();
        }
}

void GUIListingsImpl::FillFoodProductionList()
{
    if (!IsInitialised())
        return;
    EcoSimImpl& eco = ECOSIM();
    StatisticImpl& statistic = STATISTIC();
    LanguageImpl& language = LANGUAGE();
    m_FoodRows.clear();
    // The row helper reads its label from whichever folder is selected at that moment, so each
    // folder must be chosen before its rows are built.
    language.SelectFolder(u"foodproduction");
    const auto row = [&language](const char16_t* label, double amount, double consumption)
    { return FoodRow{language.GetText(label), amount, consumption}; };
    m_FoodRows = {
        row(u"Forage", double(eco.GetForageAccount()), statistic.GetAverageForageConsumption()),
        row(u"Fruit", double(eco.GetFruitAccount()), statistic.GetAverageFruitConsumption()),
        row(u"Vegetable", double(eco.GetVegetableAccount()),
            statistic.GetAverageVegetableConsumption()),
        row(u"Grain", double(eco.GetGrainAccount()), statistic.GetAverageGrainConsumption()),
        row(u"Flesh", double(eco.GetFleshAccount()), statistic.GetAverageFleshConsumption()),
        row(u"Fish", double(eco.GetFishAccount()), statistic.GetAverageFishConsumption()),
        row(u"Bamboo", double(eco.GetBambooAccount()), statistic.GetAverageBambooConsumption()),
        row(u"Water", double(eco.GetWaterAccount()), statistic.GetAverageWaterConsumption())};
    // The last row's label comes from "Global", and so do the unit and the words read further
    // down. Moving this line would break those lookups.
    language.SelectFolder(u"Global");
    m_FoodRows.push_back(
        row(u"AvailableGene", double(eco.GetGeneAccount()), statistic.GetAverageGeneConsumption()));

    const bool descending = SortDescending();
    const auto order = [descending](double FoodRow::*key)
    {
        return [descending, key](const FoodRow& a, const FoodRow& b)
        { return descending ? b.*key < a.*key : a.*key < b.*key; };
    };
    // Any other mode, such as one left over from an object list, keeps the order in which the rows
    // were built.
    if (m_SortMode == kByAmount)
        std::sort(m_FoodRows.begin(), m_FoodRows.end(), order(&FoodRow::amount));
    else if (m_SortMode == kByConsumption)
        std::sort(m_FoodRows.begin(), m_FoodRows.end(), order(&FoodRow::consumption));

    size_t row_ = FitScrollBar(m_FoodRows.size());
    const std::u16string kg = language.GetText(u"kg");
    const std::u16string consumption = language.GetText(u"Consumption");
    const std::u16string perMonth = kg + u"/" + language.GetText(u"Month");
    size_t line = 0;
    for (; line < GetLineCount() && row_ < m_FoodRows.size(); ++line, ++row_)
    {
        const FoodRow& food = m_FoodRows[row_];
        TextButton* cell = m_Lines[0][line];
        cell->SetSourceText(food.label);
        cell->SetVisible(true);
        cell->SetChecked(false);
        // These rows stand for no game object. LinePressed would look them up in m_Entries, which
        // this method does not fill.
        cell->SetDisabled(true);
        cell->Update();
        Text* label = m_Deficiency[0][line];
        label->SetSourceText(consumption);
        label->SetVisible(true);
        label->Update();
        Text* amount = m_Value1[0][line];
        // Fractions are cut, not rounded: a stock of 1234.9 reads 1234.
        amount->SetSourceText(SignedDecimal(WholeKilograms(food.amount)) + u" " + kg);
        amount->SetVisible(true);
        amount->Update();
        Text* used = m_Value2[0][line];
        used->SetSourceText(SignedDecimal(WholeKilograms(food.consumption)) + u" " + perMonth);
        used->SetVisible(true);
        used->Update();
        for (Picture* bar : {m_NegScale[0][line], m_AverageScale[0][line], m_PosScale[0][line]})
        {
            bar->SetVisible(false);
            bar->Update();
        }
    }
    HideRowsFrom(line);
    RaiseLayer(GetLayer());
}

// ---- the object buttons ----------------------------------------------------------------------

void GUIListingsImpl::LinePressed(GUIBase* sender)
{
    if (!sender || !IsInitialised())
        return;
    const size_t line = (sender->GetUserData() / 256) % 256;
    const size_t index = static_cast<size_t>(std::max(m_Scroll->GetThumbPos(), 0)) + line;
    // The list may hold fewer entries than there are lines, so a line past its end is ignored.
    if (index >= m_Entries.size())
        return;
    const ObjectPtr entry = m_Entries[index];
    const uint32_t id = entry->GetId();
    DirectCameraControllerImpl& camera = DIRECTCAMERACONTROLLER();
    // The object is looked up by id again because the entry may have left the world since the last
    // refresh. In that case the camera stays where it is.
    if (!camera.IsGravityMode())
        if (ObjectPtr object = GAMEOBJECTMANAGER().FindObject(id))
            camera.JumpToObject(object);
    if (!camera.IsZoomLocked())
        TEST().SelectObject(id, false);
    // The selection may have changed the focus, on which the sell, open and close buttons depend.
    UpdateLayoutForKind();
}

// Collects the objects that share name and folder with the focused one, itself included. It is
// empty when nothing is focused or the focused id no longer exists. It returns its own list, so
// callers can remove objects from the world while they walk it.
std::vector<ObjectPtr> GUIListingsImpl::FocusedKind() const
{
    std::vector<ObjectPtr> objects;
    GameObjectManager& manager = GAMEOBJECTMANAGER();
    ObjectPtr focused;
    const uint32_t id = FOCUSSYSTEM().GetFocusedObject();
    if (id == 0 || !manager.GetObjectPtr(id, focused) || !focused)
        return objects;
    for (const auto& [otherId, object] : manager.GetObjects())
        if (object && object->GetName() == focused->GetName() &&
            object->GetFolder() == focused->GetFolder())
            objects.push_back(object);
    return objects;
}

void GUIListingsImpl::SellPressed(SellFilter filter)
{
    if (!IsInitialised())
        return;
    std::vector<ObjectPtr> kept;
    for (const ObjectPtr& object : FocusedKind())
    {
        bool hasSex = false;
        const int16_t sex = object->FindShortVariable(SEX, hasSex);
        // Sex 0 passes as female and 1 as male. An object without a SEX variable matches neither,
        // but it can still pass as offspring, and All takes it in any case.
        const bool keep = filter == SellFilter::All ||
                          (filter == SellFilter::Females && hasSex && sex == 0) ||
                          (filter == SellFilter::Males && hasSex && sex == 1) ||
                          (filter == SellFilter::Offspring && IsOffspring(*object));
        if (keep)
            kept.push_back(object);
    }
    // With nothing to sell, the selection is kept and no empty undo step is made.
    if (!kept.empty())
        SellObjects(kept);
}

void GUIListingsImpl::SellObjects(const std::vector<ObjectPtr>& objects)
{
    // Deselects before the removal, so the selection does not stay on an object that is about to
    // go.
    TEST().Deselect(EventData());
    UndoSystemImpl& undo = UNDOSYSTEM();
    // All removals sit between BeginStep and Commit, so a sale of ten animals is one step to undo,
    // not ten.
    undo.BeginStep();
    for (const ObjectPtr& object : objects)
        BUILDSYSTEM().RemoveObject(object->GetId(), true);
    undo.Commit();
}

// Applies to all objects of the focused species, wherever they stand in the list. Without a focus
// the loop has nothing to do.
void GUIListingsImpl::SetAllOpen(bool open)
{
    if (!IsInitialised())
        return;
    for (const ObjectPtr& object : FocusedKind())
        object->SetOpen(open, true);
}

void GUIListingsImpl::CloseAllPressed()
{
    SetAllOpen(false);
}

void GUIListingsImpl::OpenAllPressed()
{
    SetAllOpen(true);
}
