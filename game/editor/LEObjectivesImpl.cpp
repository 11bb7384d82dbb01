/*
 * Runs the level editor's panel for the objectives of the current stage and writes its edits
 * straight into the live data of GAMEOBJECTIVES. Init loads the layout, binds the handlers and
 * builds the pop-up lists, and has to succeed before Show. A row handler turns the sender's user
 * word and the scroll bar's position into an objective, changes it and then refreshes, which
 * redraws the rows and refills the lists from the live data. Adding, deleting and enabling refresh
 * the camera and settings panels as well. Release destroys the lists and the layer before Reset
 * forgets the pointers to them.
 */
#include "game/editor/LEObjectivesImpl.h"

#include "game/data/Conversions.h"
#include "game/data/FileNameIndex.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/economy/LevelDescription.h"
#include "game/editor/LECameraImpl.h"
#include "game/editor/LESettingsImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/PopUpList.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/hud/GUIScreen.h"
#include "game/shell/ShellHelpers.h"

#include "platform/win32/Paths.h"

#include <algorithm>
#include <cctype>

TAMBER_DEFINE_SYSTEM(LEOBJECTIVES, LEObjectivesImpl)

namespace
{
constexpr char kObjectivesLayoutFile[] = "objectivesettings.txt";
constexpr char kObjectivesPopupLayout[] = "popup.txt";
constexpr char kObjectivesPopupFolder[] = "init\\menu";
constexpr uint8_t kObjectivesCentred = 15;
constexpr uint8_t kObjectivesLeftCentred = 13;
constexpr uint8_t kObjectivesRightCentred = 14;
constexpr uint8_t kRowTextFormatting = 18;

// Indexed by the Family value, as is m_Buttons, so the order here must follow that enum; a swapped
// pair would bind handlers to the wrong buttons.
constexpr const char16_t* kFamilyNames[LEObjectivesImpl::kFamilyCount] = {
    u"deleteobjective", u"enabledobjective", u"disabledobjective",
    u"popup1",          u"popup2",           u"visibleobjective",
    u"unvisibleobjective", u"increase",      u"decrease"};
// Indexed by the TextFamily value in the same way: category, choice and value text must stay in
// the enum's order.
constexpr const char16_t* kTextFamilyNames[LEObjectivesImpl::kTextFamilyCount] = {
    u"popuptext1", u"popuptext2", u"valuetext"};

// The widget must not be null. Refresh may pass GetButton and GetText results unchecked because
// FindWidgets has refused a layout in which a family has fewer rows than the delete buttons.
void Shown(GUIBase* widget, bool visible)
{
    widget->SetVisible(visible);
}

// The current stage's objectives, or null without stages.
std::vector<Objective>* CurrentObjectives()
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    // With no stages both numbers can be 0, and 0 >= 0 gives null, so the index below is in range.
    // The pointer leads into the live settings and holds only until their vectors change.
    if (objectives.GetSettingNr() >= objectives.GetSettingCount())
        return nullptr;
    return &objectives.GetSettings()[objectives.GetSettingNr()].objectives;
}

// Both choice lists of a kind run in step: the shorter one counts.
uint32_t ChoiceCount(const std::u16string& kind)
{
    // With 5 folders and 3 objects this gives 3, so an index k below the count is valid for both
    // GetFolderChoice and GetObjectChoice.
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    return std::min(objectives.GetFolderChoiceCount(kind), objectives.GetObjectChoiceCount(kind));
}
} // namespace

LEObjectivesImpl::LEObjectivesImpl()
{
    Reset();
}

LEObjectivesImpl::~LEObjectivesImpl() = default;

// Brings the object back to the state before Init. It only forgets the layer and widget pointers
// and removes nothing from the GUI, so a loaded panel has to go through Release, which removes the
// layers first and ends here.
void LEObjectivesImpl::Reset()
{
    m_Layers.Forget();
    m_Layer = nullptr;
    m_Back = nullptr;
    m_Ok = m_Cancel = m_Exit = m_NewObjective = nullptr;
    m_OkText = m_CancelText = nullptr;
    m_ObjectivesScroll = m_TextScroll = nullptr;
    m_LevelText = nullptr;
    for (auto& family : m_Buttons)
        family.clear();
    for (auto& family : m_Texts)
        family.clear();
    // The lists' layers belong to the GUI: they stay there (Release removes them).
    m_CategoryLists.clear();
    m_ChoiceLists.clear();
    m_ArrowList.reset();
    m_ArrowBack = nullptr;
    m_ArrowButton = nullptr;
    m_ArrowText = nullptr;
    m_ArrowNames.clear();
    m_RowObjectives.clear();
}

// Looks up the widgets the panel works with and refuses the layout when one is absent. The other
// methods use these pointers mostly without a null test, so a widget added to the panel needs its
// check here too.
bool LEObjectivesImpl::FindWidgets()
{
    Layer& layer = *m_Layer;
    m_Back = layer.FindPicture(u"gameobjectivesetback");
    m_Ok = layer.FindGraphicButton(u"ok");
    m_Cancel = layer.FindGraphicButton(u"cancel");
    m_Exit = layer.FindGraphicButton(u"exit");
    m_NewObjective = layer.FindGraphicButton(u"newobjective");
    if (!m_Back || !m_Ok || !m_Cancel || !m_Exit || !m_NewObjective)
        return false;
    for (int family = 0; family < kFamilyCount; ++family)
    {
        CollectWidgetGrid(layer.GetGraphicButtons(), kFamilyNames[family], m_Buttons[family]);
        // Later code reads element [0] of a family directly, so an empty grid or an empty first
        // block must be refused here.
        if (m_Buttons[family].empty() || m_Buttons[family][0].empty())
            return false;
    }
    m_OkText = layer.FindText(u"ok");
    m_CancelText = layer.FindText(u"cancel");
    if (!m_OkText || !m_CancelText)
        return false;
    for (int family = 0; family < kTextFamilyCount; ++family)
    {
        CollectWidgetGrid(layer.GetTexts(), kTextFamilyNames[family], m_Texts[family]);
        if (m_Texts[family].empty() || m_Texts[family][0].empty())
            return false;
    }
    m_LevelText = layer.FindText(u"leveltext");
    m_ObjectivesScroll = layer.FindScrollBar(u"objectivesscroll");
    m_TextScroll = layer.FindScrollBar(u"textscroll");
    m_ArrowBack = layer.FindPicture(u"arrowselectionback");
    m_ArrowButton = layer.FindGraphicButton(u"arrowselectionpopup");
    m_ArrowText = layer.FindText(u"arrowselected");
    if (!m_LevelText || !m_ObjectivesScroll || !m_TextScroll || !m_ArrowBack || !m_ArrowButton ||
        !m_ArrowText)
        return false;
    // Every row of the delete buttons needs its widget in every family.
    const size_t rows = m_Buttons[Delete][0].size();
    // Refresh walks the rows of the first delete block and dereferences the widget of each family
    // at that row. With 8 delete buttons and 7 value texts, row 7 would yield a null text, so such
    // a layout fails. More widgets than delete buttons are accepted.
    for (const auto& family : m_Buttons)
        if (family[0].size() < rows)
            return false;
    for (const auto& family : m_Texts)
        if (family[0].size() < rows)
            return false;
    return true;
}

bool LEObjectivesImpl::PlaceList(PopUpList& list, GUIBase& button)
{
    return editorpanel::PlacePopUpList(list, button, kObjectivesPopupLayout,
                                       kObjectivesPopupFolder);
}

// Builds one pop-up list per button, so that lists[block][row] belongs to buttons[block][row]. The
// rows are appended, therefore `lists` must come in empty, which the Reset at the start of Init
// ensures. A list that cannot be placed ends the work with false and leaves the earlier ones in
// the table.
bool LEObjectivesImpl::CreateLists(Lists& lists, editorpanel::Table<GraphicButton>& buttons,
                                   bool category)
{
    lists.resize(buttons.size());
    for (size_t block = 0; block < buttons.size(); ++block)
        for (size_t row = 0; row < buttons[block].size(); ++row)
        {
            auto list = std::make_unique<PopUpList>();
            // Moving the unique_ptr into the table changes the owner and not the object's address,
            // so this pointer stays valid after the push.
            PopUpList* raw = list.get();
            lists[block].push_back(std::move(list));
            if (!PlaceList(*raw, *buttons[block][row]))
                return false;
            Layer* listLayer = raw->GetListLayer();
            // The list's layer carries the same code as its button. The selection handlers get the
            // layer as sender and find both the button and the list from that one word.
            listLayer->SetUserData(PopupCode(block, row));
            listLayer->AddEventHandlerWithSender(GUIBase::EventMoved,
                                                 [this, category](GUIBase* sender)
                                                 {
                                                     if (category)
                                                         Popup1Selected(sender);
                                                     else
                                                         Popup2Selected(sender);
                                                 });
        }
    return true;
}

// Order matters: widgets are found before they are used, and the button grids must be complete
// before CreateLists sizes the lists after them. A false answer means that the layout did not
// load, lacks a widget, or has a list that could not be placed.
bool LEObjectivesImpl::Init()
{
    Reset();
    if (!m_Layers.Load(kObjectivesLayoutFile))
        return false;
    m_Layer = m_Layers.GetPanel();
    if (!FindWidgets())
        return false;
    m_Layer->SetUseCaption(false);
    m_Layer->SetUseCaptionExit(false);
    m_Layer->Update();

    m_Cancel->AddEventHandler(GUIBase::EventLeftClick, [this] { CancelPressed(); });
    m_Exit->AddEventHandler(GUIBase::EventLeftClick, [this] { CancelPressed(); });
    m_Ok->AddEventHandler(GUIBase::EventLeftClick, [this] { OkPressed(); });
    m_NewObjective->AddEventHandler(GUIBase::EventLeftClick, [this] { NewObjectivePressed(); });
    m_ObjectivesScroll->AddEventHandler(GUIBase::EventMoved, [this] { ObjectivesScrolled(); });
    m_TextScroll->AddEventHandler(GUIBase::EventMoved, [this] { TextScrolled(); });

    LanguageImpl& language = LANGUAGE();
    // GetText reads from the folder selected last, so each selection must come before the texts
    // taken from it.
    language.SelectFolder(u"Global");
    m_OkText->SetSourceText(language.GetText(u"OK"));
    m_CancelText->SetSourceText(language.GetText(u"Cancel"));
    // The new-objective button's label, where the layout has one.
    Text* newLabel = m_Layer->FindText(u"newobjectivetext");
    // The label is optional. It keeps the layout's own text when the LevelEditor folder cannot be
    // selected.
    if (newLabel && language.SelectFolder(u"LevelEditor"))
        newLabel->SetSourceText(language.GetText(u"NewObjective"));
    // The label of the new-objective button may be null here, hence the test inside the loop.
    for (Text* label : {m_OkText, m_CancelText, newLabel})
    {
        if (!label)
            continue;
        label->SetTextAlignment(kObjectivesCentred);
        label->SetTextColor(0, 0, 0, 255);
        label->Update();
    }
    for (TextFamily family : {CategoryText, ChoiceText})
        for (const auto& block : m_Texts[family])
            for (Text* text : block)
            {
                // Empties the texts that came with the layout; Refresh writes the real ones for
                // rows that hold an objective.
                text->SetSourceText(u"");
                text->SetTextAlignment(kObjectivesLeftCentred);
                text->SetTextFormatting(kRowTextFormatting);
                text->Update();
            }
    for (const auto& block : m_Texts[ValueText])
        for (Text* text : block)
        {
            text->SetSourceText(u"Value");
            text->SetTextAlignment(kObjectivesRightCentred);
            text->Update();
        }

    // Gives a family's buttons their row as user word and one handler for the listed events. The
    // word is the bare row, without a block, because ObjectiveOf and DeleteObjectivePressed add it
    // directly to the first shown objective. The inner lambda copies `this` and `handler` since it
    // outlives this call.
    const auto bindRows = [&](Family family, std::initializer_list<int32_t> events,
                              void (LEObjectivesImpl::*handler)(GUIBase*))
    {
        for (const auto& block : m_Buttons[family])
            for (size_t row = 0; row < block.size(); ++row)
            {
                block[row]->SetUserData(static_cast<uint32_t>(row));
                for (const int32_t event : events)
                    block[row]->AddEventHandlerWithSender(
                        event, [this, handler](GUIBase* sender) { (this->*handler)(sender); });
            }
    };
    bindRows(Delete, {GUIBase::EventLeftClick}, &LEObjectivesImpl::DeleteObjectivePressed);
    bindRows(Enabled, {GUIBase::EventLeftClick}, &LEObjectivesImpl::EnabledObjectivePressed);
    bindRows(Disabled, {GUIBase::EventLeftClick}, &LEObjectivesImpl::DisabledObjectivePressed);
    bindRows(Visible, {GUIBase::EventLeftClick}, &LEObjectivesImpl::VisibleObjectivePressed);
    bindRows(Invisible, {GUIBase::EventLeftClick}, &LEObjectivesImpl::UnvisibleObjectivePressed);
    // Stepping hangs on the press and the repeat event instead of the click, so one handler serves
    // both the first step and the repeated ones.
    bindRows(Increase, {GUIBase::EventLeftRepeat, GUIBase::EventLeftPressed},
             &LEObjectivesImpl::IncreasePressed);
    bindRows(Decrease, {GUIBase::EventLeftRepeat, GUIBase::EventLeftPressed},
             &LEObjectivesImpl::DecreasePressed);
    for (Family family : {Category, Choice})
        for (size_t block = 0; block < m_Buttons[family].size(); ++block)
            for (size_t row = 0; row < m_Buttons[family][block].size(); ++row)
            {
                GraphicButton* button = m_Buttons[family][block][row];
                // These two families carry a code of block and row in place of the bare row,
                // because PopupPressed has to find the matching list in a table of blocks.
                button->SetUserData(PopupCode(block, row));
                button->AddEventHandlerWithSender(
                    GUIBase::EventLeftClick, [this, family](GUIBase* sender)
                    { PopupPressed(sender, family == Category); });
                // PopupPressed reads the checked state to choose between opening and closing,
                // which needs a toggle button.
                button->SetButtonType(ButtonBase::TypeToggle);
            }

    if (!CreateLists(m_CategoryLists, m_Buttons[Category], true) ||
        !CreateLists(m_ChoiceLists, m_Buttons[Choice], false))
        return false;

    m_ObjectivesScroll->SetThumbStep(1);
    m_ObjectivesScroll->SetArrowStep(1);
    // A page is as many objectives as the first block has rows. This has to follow CreateLists,
    // since m_ChoiceLists[0] does not exist before it.
    m_ObjectivesScroll->SetPageStep(static_cast<int32_t>(m_ChoiceLists[0].size()));
    m_TextScroll->SetPageStep(1);
    m_TextScroll->SetThumbStep(1);
    m_TextScroll->SetArrowStep(1);

    m_ArrowText->SetTextAlignment(kObjectivesLeftCentred);
    m_ArrowText->SetSourceText(u"");
    m_ArrowButton->AddEventHandler(GUIBase::EventLeftClick, [this] { ArrowSelectionPressed(); });
    m_ArrowButton->SetButtonType(ButtonBase::TypeToggle);

    m_ArrowList = std::make_unique<PopUpList>();
    if (!PlaceList(*m_ArrowList, *m_ArrowButton))
        return false;
    // There is one arrow list for the whole panel, so its handler needs neither a sender nor a
    // code.
    m_ArrowList->GetListLayer()->AddEventHandler(GUIBase::EventMoved, [this] { ArrowSelected(); });
    return true;
}

// Does nothing before the layout is loaded. Refresh runs first so that the rows are current, then
// the widgets are raised group by group: the texts follow the buttons, and the arrow selection
// comes last. A new widget has to be placed in this sequence according to what it must lie above.
void LEObjectivesImpl::Show()
{
    if (!m_Layer)
        return;
    m_Layers.SetShown(true);
    Refresh();
    for (GUIBase* widget : std::initializer_list<GUIBase*>{m_Ok, m_Cancel, m_Exit, m_NewObjective,
                                                           m_ObjectivesScroll, m_TextScroll,
                                                           m_LevelText})
        widget->BringToFront();
    for (const auto& family : m_Buttons)
        for (const auto& block : family)
            for (GraphicButton* button : block)
                button->BringToFront();
    m_OkText->BringToFront();
    m_CancelText->BringToFront();
    if (Text* newLabel = m_Layer->FindText(u"newobjectivetext"))
        newLabel->BringToFront();
    for (const auto& family : m_Texts)
        for (const auto& block : family)
            for (Text* text : block)
                text->BringToFront();
    for (Lists* lists : {&m_CategoryLists, &m_ChoiceLists})
        for (const auto& block : *lists)
            for (const auto& list : block)
                list->ShowAll();
    m_ArrowBack->BringToFront();
    m_ArrowButton->BringToFront();
    m_ArrowText->BringToFront();
    m_ArrowList->ShowAll();
}

// The category and choice lists have layers of their own, so they are closed separately from the
// panel's layer.
void LEObjectivesImpl::Hide()
{
    if (!m_Layer)
        return;
    m_Layers.SetShown(false);
    for (Lists* lists : {&m_CategoryLists, &m_ChoiceLists})
        for (const auto& block : *lists)
            for (const auto& list : block)
                list->Close();
}

bool LEObjectivesImpl::IsShown() const
{
    return m_Layers.IsShown();
}

// Destroy must be called on the lists while the tables still hold them; Reset would only drop the
// objects and leave their layers in the GUI. The null tests and the cleared tables allow a call on
// a panel that was never loaded or only partly built.
void LEObjectivesImpl::Release()
{
    for (Lists* lists : {&m_CategoryLists, &m_ChoiceLists})
    {
        for (auto& block : *lists)
            for (auto& list : block)
                if (list)
                {
                    list->Destroy();
                    list.reset();
                }
        lists->clear();
    }
    if (m_ArrowList)
    {
        m_ArrowList->Destroy();
        m_ArrowList.reset();
    }
    m_Layers.Remove();
    Reset();
}

// The first block of delete buttons sets the number of rows for the whole panel; 0 before the
// layout is loaded.
size_t LEObjectivesImpl::GetRowCount() const
{
    return m_Buttons[Delete].empty() ? 0 : m_Buttons[Delete][0].size();
}

// Looks in block 0, the one that shows objectives. Answers null for a row past its end or before
// the widgets are found.
GraphicButton* LEObjectivesImpl::GetButton(Family family, size_t row) const
{
    const auto& table = m_Buttons[family];
    return !table.empty() && row < table[0].size() ? table[0][row] : nullptr;
}

Text* LEObjectivesImpl::GetText(TextFamily family, size_t row) const
{
    const auto& table = m_Texts[family];
    return !table.empty() && row < table[0].size() ? table[0][row] : nullptr;
}

PopUpList* LEObjectivesImpl::GetCategoryList(size_t row) const
{
    return ListOfCode(m_CategoryLists, PopupCode(0, row));
}

PopUpList* LEObjectivesImpl::GetChoiceList(size_t row) const
{
    return ListOfCode(m_ChoiceLists, PopupCode(0, row));
}

// The index of the objective that the last Refresh put in this row, or -1 for an empty row or one
// out of range.
int32_t LEObjectivesImpl::GetRowObjective(size_t row) const
{
    return row < m_RowObjectives.size() ? m_RowObjectives[row] : -1;
}

PopUpList* LEObjectivesImpl::ListOfCode(const Lists& lists, uint32_t code) const
{
    // Takes a code apart: the block is in the units of 65536, the row in those of 256. For 66304 =
    // 65536 + 768 this gives block 1 and row 3. The remainder limits a block to 256
    // distinguishable rows, and the low byte is ignored.
    const size_t block = code / 65536, row = (code / 256) % 256;
    return block < lists.size() && row < lists[block].size() ? lists[block][row].get() : nullptr;
}

uint16_t LEObjectivesImpl::FirstObjective() const
{
    return editorpanel::FirstRow(m_ObjectivesScroll);
}

// Redraws the panel from the live objectives and is called after an edit. The rows come first
// because FillChoiceLists depends on what they leave behind: m_RowObjectives and the visibility of
// the choice buttons.
void LEObjectivesImpl::Refresh()
{
    if (!m_Layer)
        return;
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    m_NewObjective->SetDisabled(objectives.GetSettingCount() == 0);
    m_NewObjective->Update();

    const size_t rows = GetRowCount();
    std::vector<Objective>* list = CurrentObjectives();
    const size_t count = list ? list->size() : 0;
    // Limits the scroll bar so that the last page stays full: with 12 objectives and 8 rows the
    // furthest first objective is 4. After a deletion this also pulls back a position that has
    // become too large.
    const uint16_t first = static_cast<uint16_t>(
        editorpanel::ClampThumb(*m_ObjectivesScroll, static_cast<int32_t>(count) - static_cast<int32_t>(rows)));
    const uint16_t setting = objectives.GetSettingNr();
    // A non-null list means that the stage number is in range, so the settings may be indexed with
    // it. Without stages the name is empty.
    const std::u16string arrow =
        list ? NarrowToWide(objectives.GetSettings()[setting].arrowname) : std::u16string();
    // Starts with all rows empty; a row past the last objective keeps -1 and gets no choices in
    // FillChoiceLists.
    m_RowObjectives.assign(rows, -1);
    for (size_t row = 0; row < rows; ++row)
    {
        const uint16_t index = static_cast<uint16_t>(first + row);
        // With first = 4 and 6 objectives, rows 0 and 1 show objectives 4 and 5 and the remaining
        // rows are hidden.
        const bool has = index < count;
        if (has)
        {
            const Objective& objective = (*list)[index];
            m_RowObjectives[row] = index;
            // The enabled and disabled buttons form a pair of which exactly one is shown, and so
            // do the visible and invisible ones. A click on the shown one goes to its own handler.
            Shown(GetButton(Enabled, row), objective.objectiveenabled);
            Shown(GetButton(Disabled, row), !objective.objectiveenabled);
            Shown(GetButton(Visible, row), objective.objectivevisible);
            Shown(GetButton(Invisible, row), !objective.objectivevisible);
            // The target may be stepped below 0.
            GetText(ValueText, row)
                ->SetSourceText(NarrowToWide(std::to_string(static_cast<int32_t>(objective.value))));
            GetText(CategoryText, row)->SetSourceText(objectives.GetObjectiveText(setting, index));
            GetText(ChoiceText, row)->SetSourceText(objective.object);
        }
        else
            for (Family family : {Enabled, Disabled, Visible, Invisible})
                Shown(GetButton(family, row), false);
        for (Family family : {Delete, Increase, Decrease, Category, Choice})
            Shown(GetButton(family, row), has);
        for (int family = 0; family < kTextFamilyCount; ++family)
            Shown(GetText(TextFamily(family), row), has);
        // Buttons are raised before the texts of the same row, in the same order as in Show.
        for (int family = 0; family < kFamilyCount; ++family)
        {
            GetButton(Family(family), row)->Update();
            GetButton(Family(family), row)->BringToFront();
        }
        for (int family = 0; family < kTextFamilyCount; ++family)
        {
            GetText(TextFamily(family), row)->Update();
            GetText(TextFamily(family), row)->BringToFront();
        }
    }
    m_ArrowText->SetSourceText(arrow);
    m_ArrowText->Update();
    m_ArrowText->BringToFront();

    FillCategoryLists();
    FillChoiceLists();
    FillArrowList();
    FillLevelText();
}

// Offers the same kinds in every list, whatever the row holds. Without kinds the buttons are
// disabled.
void LEObjectivesImpl::FillCategoryLists()
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    const int32_t kinds = objectives.GetKindCount();
    for (size_t block = 0; block < m_CategoryLists.size(); ++block)
        for (size_t row = 0; row < m_CategoryLists[block].size(); ++row)
        {
            PopUpList& list = *m_CategoryLists[block][row];
            list.ClearEntries();
            GraphicButton* button = m_Buttons[Category][block][row];
            button->SetDisabled(kinds == 0);
            button->Update();
            // The entry's value stays 0 because Popup1Selected goes by the selected text.
            for (int32_t kind = 0; kind < kinds; ++kind)
                list.AddEntry(objectives.GetKindName(static_cast<uint16_t>(kind)), u"", 0);
        }
}

// Fills each shown row's list with the choices for the kind of its objective. It needs the row
// table and button visibility from the current Refresh; rows without an objective end up with an
// empty list.
void LEObjectivesImpl::FillChoiceLists()
{
    std::vector<Objective>* objectives = CurrentObjectives();
    for (size_t block = 0; block < m_ChoiceLists.size(); ++block)
        for (size_t row = 0; row < m_ChoiceLists[block].size(); ++row)
        {
            PopUpList& list = *m_ChoiceLists[block][row];
            list.ClearEntries();
            GraphicButton* button = m_Buttons[Choice][block][row];
            // Only block 0 shows objectives.
            const int32_t index = block == 0 ? GetRowObjective(row) : -1;
            // The size is tested again although the index comes from the row table, so an index
            // that no longer fits the live list is skipped and not read.
            if (!button->IsVisible() || index < 0 || !objectives ||
                size_t(index) >= objectives->size())
                continue;
            const std::u16string kind = (*objectives)[size_t(index)].objectiv;
            const uint32_t count = ChoiceCount(kind);
            button->SetDisabled(count == 0);
            button->Update();
            // The value of an entry is its position k, which Popup2Selected later uses to fetch
            // both folder and object.
            for (uint32_t k = 0; k < count; ++k)
                list.AddEntry(GAMEOBJECTIVES().GetObjectChoice(kind, static_cast<uint16_t>(k)), u"",
                              static_cast<int32_t>(k));
        }
}

std::string LEObjectivesImpl::ArrowFolder()
{
    return shell::ExecutableFolder() + "\\Cast\\Menu\\Special";
}

std::set<std::string> LEObjectivesImpl::CollectArrowNames(const std::string& folder)
{
    return editorpanel::ScanFolder(folder);
}

// The folder is scanned at each Refresh, so files added or removed meanwhile show up then. The
// names come as a set, so the entries are sorted and free of duplicates. A non-empty override
// replaces the default folder.
void LEObjectivesImpl::FillArrowList()
{
    if (!m_ArrowList)
        return;
    m_ArrowNames =
        CollectArrowNames(m_ArrowFolderOverride.empty() ? ArrowFolder() : m_ArrowFolderOverride);
    m_ArrowList->ClearEntries();
    m_ArrowButton->SetDisabled(m_ArrowNames.empty());
    m_ArrowButton->Update();
    for (const std::string& name : m_ArrowNames)
        m_ArrowList->AddEntry(NarrowToWide(name), u"", 0);
}

// Joins the level's description, a blank line and the current stage's description; without stages
// the last part is left out.
void LEObjectivesImpl::FillLevelText()
{
    if (!m_LevelText)
        return;
    LevelDescriptionImpl& description = LEVELDESCRIPTION();
    std::u16string text = description.GetDescription() + u"\n\n";
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    if (objectives.GetSettingNr() < objectives.GetSettingCount())
        text += description.GetSettingDescription(objectives.GetSettingNr());
    m_LevelText->SetSourceText(text);
    m_LevelText->Update();
    // The thumb position is the number of the top line, so 5 lines allow 0 to 4 and the last line
    // can be scrolled to the top.
    editorpanel::ClampThumb(*m_TextScroll, m_LevelText->GetLineCount() - 1);
}

// For changes that the camera and settings panels have to follow: an objective added, deleted,
// enabled or disabled. Edits of the other fields call Refresh alone.
void LEObjectivesImpl::RefreshAll()
{
    Refresh();
    LECAMERA().Refresh();
    LESETTINGS().Refresh();
}

// Edits already went into the live objectives when they were made, so nothing is stored here; the
// layer's listeners are only told of the confirmation.
void LEObjectivesImpl::OkPressed()
{
    if (m_Layer)
        m_Layer->FireEvent(GUIBase::EventConfirm);
}

// Serves both the cancel and the exit button, and only raises the event on the layer.
void LEObjectivesImpl::CancelPressed()
{
    if (m_Layer)
        m_Layer->FireEvent(GUIBase::EventCancel);
}

// Without a current stage nothing is added, but the panels are refreshed all the same.
void LEObjectivesImpl::NewObjectivePressed()
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    if (objectives.GetSettingNr() < objectives.GetSettingCount())
        objectives.AddObjective(objectives.GetSettingNr());
    RefreshAll();
}

// Adds the row to the scroll position: row 2 with first objective 4 is objective 6. Null without
// stages or past the end. The pointer leads into a vector, so it must not be kept across adding or
// erasing objectives.
Objective* LEObjectivesImpl::ObjectiveOfRow(size_t row)
{
    std::vector<Objective>* objectives = CurrentObjectives();
    const uint16_t index = static_cast<uint16_t>(row + FirstObjective());
    if (!objectives || index >= objectives->size())
        return nullptr;
    return &(*objectives)[index];
}

// For senders whose user word is the bare row. The category and choice buttons carry a block and
// row code and must not come through here.
Objective* LEObjectivesImpl::ObjectiveOf(GUIBase* sender)
{
    return sender ? ObjectiveOfRow(sender->GetUserData()) : nullptr;
}

// Works out the index as ObjectiveOfRow does. The refresh afterwards moves the later objectives up
// and limits the scroll position to the shorter list.
void LEObjectivesImpl::DeleteObjectivePressed(GUIBase* sender)
{
    if (!sender)
        return;
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    objectives.EraseObjective(objectives.GetSettingNr(),
                              static_cast<uint16_t>(sender->GetUserData() + FirstObjective()));
    RefreshAll();
}

void LEObjectivesImpl::SetEnabled(GUIBase* sender, bool enabled)
{
    Objective* objective = ObjectiveOf(sender);
    if (!objective)
        return;
    objective->objectiveenabled = enabled;
    RefreshAll();
}

void LEObjectivesImpl::SetVisibleFlag(GUIBase* sender, bool visible)
{
    Objective* objective = ObjectiveOf(sender);
    if (!objective)
        return;
    objective->objectivevisible = visible;
    Refresh();
}

void LEObjectivesImpl::Step(GUIBase* sender, int32_t step)
{
    Objective* objective = ObjectiveOf(sender);
    if (!objective)
        return;
    // No bounds: the stored word wraps, and the row reads it as signed.
    objective->value = static_cast<uint32_t>(objective->value + static_cast<uint32_t>(step));
    Refresh();
}

// Runs for both families; `category` picks the table, and the button's code picks the list in it.
// A null sender or one that is no button fails the cast and is ignored.
void LEObjectivesImpl::PopupPressed(GUIBase* sender, bool category)
{
    auto* button = dynamic_cast<ButtonBase*>(sender);
    if (!button)
        return;
    PopUpList* list = ListOfCode(category ? m_CategoryLists : m_ChoiceLists, button->GetUserData());
    if (!list)
        return;
    if (button->IsChecked())
        list->Open();
    else
        list->Close();
}

// The sender is the list's layer, whose code is that of its button. Choosing a kind also resets
// folder and object to the kind's first choice, or clears them when it has none, since the old
// choice belonged to the old kind.
void LEObjectivesImpl::Popup1Selected(GUIBase* sender)
{
    if (!sender)
        return;
    const uint32_t code = sender->GetUserData();
    const size_t block = code / 65536, row = (code / 256) % 256;
    if (block >= m_Buttons[Category].size() || row >= m_Buttons[Category][block].size())
        return;
    GraphicButton* button = m_Buttons[Category][block][row];
    // A choice ends the pop-up, so the toggle goes back to unchecked; left checked, the next click
    // would uncheck it and close the list instead of opening it. This comes before the tests
    // below, so it also happens when no objective is behind the row.
    button->SetChecked(false);
    button->Update();
    PopUpList* list = ListOfCode(m_CategoryLists, code);
    Objective* objective = block == 0 ? ObjectiveOfRow(row) : nullptr;
    if (!list || !objective)
        return;
    // The text must be read before Refresh, which clears the entries of this list.
    objective->objectiv = list->GetSelectedText();
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    if (ChoiceCount(objective->objectiv) != 0)
    {
        // The lookups may rebuild the live lists: the objective is found again afterwards.
        const std::u16string folder = objectives.GetFolderChoice(objective->objectiv, 0);
        const std::u16string object = objectives.GetObjectChoice(objective->objectiv, 0);
        objective->folder = folder;
        objective->object = object;
    }
    else
    {
        objective->folder.clear();
        objective->object.clear();
    }
    Refresh();
}

// Stores the folder and object that belong to the chosen entry. Like Popup1Selected it finds
// button and list from the layer's code, and only block 0 has an objective behind its rows.
void LEObjectivesImpl::Popup2Selected(GUIBase* sender)
{
    if (!sender)
        return;
    const uint32_t code = sender->GetUserData();
    const size_t block = code / 65536, row = (code / 256) % 256;
    if (block >= m_Buttons[Choice].size() || row >= m_Buttons[Choice][block].size())
        return;
    GraphicButton* button = m_Buttons[Choice][block][row];
    button->SetChecked(false);
    button->Update();
    PopUpList* list = ListOfCode(m_ChoiceLists, code);
    Objective* objective = block == 0 ? ObjectiveOfRow(row) : nullptr;
    if (!list || !objective)
        return;
    // Text and value are taken now because Refresh empties and refills the list they come from.
    const std::u16string chosen = list->GetSelectedText();
    const int32_t value = list->GetSelectedValue();
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    const std::u16string kind = objective->objectiv;
    // A negative value is raised to 0 first; cast directly, -1 would become index 65535.
    const uint16_t k = static_cast<uint16_t>(std::max(value, 0));
    const std::u16string folder = objectives.GetFolderChoice(kind, k);
    const std::u16string object = objectives.GetObjectChoice(kind, k);
    objective->folder = folder;
    objective->object = object;
    Refresh();
    // Refresh has just written the objective's object into this row, so the text chosen in the
    // list has to be put back after it, not before.
    if (Text* text = GetText(ChoiceText, row))
    {
        text->SetSourceText(chosen);
        text->Update();
    }
}

void LEObjectivesImpl::ArrowSelectionPressed()
{
    if (!m_ArrowButton || !m_ArrowList)
        return;
    if (m_ArrowButton->IsChecked())
        m_ArrowList->Open();
    else
        m_ArrowList->Close();
}

// Stores the chosen name with the current stage, not with a single objective. The name is read
// before Refresh rebuilds the list; without stages nothing is stored and only the button and the
// panel are brought up to date.
void LEObjectivesImpl::ArrowSelected()
{
    if (!m_ArrowButton || !m_ArrowList)
        return;
    m_ArrowButton->SetChecked(false);
    m_ArrowButton->Update();
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    if (objectives.GetSettingNr() < objectives.GetSettingCount())
        objectives.GetSettings()[objectives.GetSettingNr()].arrowname =
            WideToNarrow(m_ArrowList->GetSelectedText());
    Refresh();
}

// Moves the text to the line the thumb stands at; FillLevelText keeps the thumb within the number
// of lines.
void LEObjectivesImpl::TextScrolled()
{
    if (!m_LevelText || !m_TextScroll)
        return;
    m_LevelText->SetFirstLine(m_TextScroll->GetThumbPos());
    m_LevelText->Update();
}
