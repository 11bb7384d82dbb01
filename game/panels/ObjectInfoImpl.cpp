/*
 * Fills an information panel of four rows (label, values, star or scale bars), captions and a
 * picture for a definition, a placed object or a map cell. The entry points store what is to be
 * shown in the members, then Refresh picks the sub-panel and rebuilds picture, layout, captions
 * and values from those members. A one-second timer repeats the rebuild while the panel is
 * visible, so object changes appear without an event. Init has to succeed first. The selected
 * language folder is state shared with the language system, so code that looks up texts selects
 * its folder beforehand.
 */
#include "game/panels/ObjectInfoImpl.h"

#include "game/ai/NeedCodes.h"
#include "game/ai/NeedTables.h"
#include "game/data/Conversions.h"
#include "game/data/LogFiles.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/devtools/TestImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/graphics/RenderTexture.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/hud/FrontEndImpl.h"
#include "game/menus/GUIHelpImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/panels/GUIPieMenuImpl.h"
#include "game/panels/ObjectInfoSubPanels.h"
#include "game/panels/PanelTexts.h"
#include "game/shell/EventData.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/SymbolTable.h"
#include "game/world/World.h"
#include "engine/main/NiRenderedTexture.h"

#include <algorithm>
#include <sstream>

TAMBER_DEFINE_SYSTEM(OBJECTINFO, ObjectInfoImpl)

namespace
{
using paneltext::Float;
using paneltext::Int;
using paneltext::Text16;

constexpr uint8_t kLeftMiddle = 13;
constexpr uint8_t kRightMiddle = 14;
constexpr uint8_t kLeftTop = 5;
constexpr float kPictureScaleY = 0.746032f;
// The rating that fills the star row over its whole width: a value of 3 takes half of it.
constexpr float kStarsMaximum = 6.0f;

// The kinds of food production, in the order the value rows test them; the production buttons
// walk them in kButtonOrder.
struct FoodKind
{
    const char* stem;
    // Variable ids. The offer is looked up on the chosen item's definition, the other four on the
    // placed producer.
    int32_t offer, perMonth, fee, feeTotal, size;
    // A pointer to the account getter, so that one table row also decides which stock is read.
    double (EcoSimImpl::*stock)() const;
    // A text label that goes through Text16 before it is shown, not the final text.
    const char16_t* unit;
};
// The order carries meaning twice. FoodProductionValues takes the first row whose offer the
// subject has, and kButtonOrder refers to the rows by index, so a moved or inserted row needs its
// indices there adjusted.
const FoodKind kFoodKinds[] = {
    {"fish", OFFERFISH, PRODFISHPERMONTH, FEEFISH, FEEFISHTOTAL, PRODFISHSIZE,
     &EcoSimImpl::GetFishAccount, u"kg"},
    {"forage", OFFERFORAGE, PRODFORAGEPERMONTH, FEEFORAGE, FEEFORAGETOTAL, PRODFORAGESIZE,
     &EcoSimImpl::GetForageAccount, u"kg"},
    {"fruit", OFFERFRUIT, PRODFRUITPERMONTH, FEEFRUIT, FEEFRUITTOTAL, PRODFRUITSIZE,
     &EcoSimImpl::GetFruitAccount, u"kg"},
    {"grain", OFFERGRAIN, PRODGRAINPERMONTH, FEEGRAIN, FEEGRAINTOTAL, PRODGRAINSIZE,
     &EcoSimImpl::GetGrainAccount, u"kg"},
    {"vegetable", OFFERVEGETABLE, PRODVEGETABLEPERMONTH, FEEVEGETABLE, FEEVEGETABLETOTAL,
     PRODVEGETABLESIZE, &EcoSimImpl::GetVegetableAccount, u"kg"},
    {"flesh", OFFERFLESH, PRODFLESHPERMONTH, FEEFLESH, FEEFLESHTOTAL, PRODFLESHSIZE,
     &EcoSimImpl::GetFleshAccount, u"kg"},
    {"bamboo", OFFERBAMBOO, PRODBAMBOOPERMONTH, FEEBAMBOO, FEEBAMBOOTOTAL, PRODBAMBOOSIZE,
     &EcoSimImpl::GetBambooAccount, u"kg"},
    {"eucalyptus", OFFEREUCALYPTUS, PRODEUCALYPTUSPERMONTH, FEEEUCALYPTUS, FEEEUCALYPTUSTOTAL,
     PRODEUCALYPTUSSIZE, &EcoSimImpl::GetEucalyptusAccount, u"kg"},
    {"water", OFFERWATER, PRODWATERPERMONTH, FEEWATER, FEEWATERTOTAL, PRODWATERSIZE,
     &EcoSimImpl::GetWaterAccount, u"Liter"},
};
// fish, bamboo, eucalyptus, flesh, forage, fruit, grain, vegetable, water
const size_t kButtonOrder[] = {0, 6, 7, 5, 1, 2, 4, 3, 8};

// The need's label: its name with the first letter upper-cased, from the folder "need".
std::u16string NeedLabel(const std::string& name)
{
    std::string label = name;
    // Changes only the plain letters a to z: "water" becomes "Water", while a name that starts
    // with anything else, or is empty, is looked up as it stands.
    if (!label.empty() && label[0] >= 'a' && label[0] <= 'z')
        label[0] = static_cast<char>(label[0] - 'a' + 'A');
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"need");
    std::u16string text = language.GetText(NarrowToWide(label));
    // UpdateValues selects "Global" once for all value rows. Without this step the texts looked up
    // after a need label would be searched in the folder "need".
    language.SelectFolder(u"Global");
    return text;
}

// The need codes 16 to 32, both included, are goods: OfferedNeeds writes them as amounts, the
// other codes as stars.
bool IsGood(int32_t code)
{
    return code >= 16 && code <= 32;
}

// A missing widget is ignored, so callers can pass pointers that are null before Init or after
// Reset.
void SetShownAndUpdate(GUIBase* widget, bool visible)
{
    if (!widget)
        return;
    widget->SetVisible(visible);
    widget->Update();
}
} // namespace

ObjectInfoImpl::ObjectInfoImpl() : GUIScreen("objectinfo.txt")
{
    Reset();
}

ObjectInfoImpl::~ObjectInfoImpl() = default;

// Forgets the widgets without deleting them, which is why Destroy calls it after Exit. The full
// bar sizes return to placeholders until Init measures them again.
void ObjectInfoImpl::Reset()
{
    m_Name.clear();
    m_Folder.clear();
    m_Object = 0;
    m_BuildOption = m_TabBackShown = m_PreviewShown = m_ObjectRenderTexture = true;
    m_CellMode = m_ResearchMode = m_MarketingMode = m_FoodProductionMode = false;
    m_CellX = m_CellY = m_FenceLength = 0.0f;
    m_FullScaleWidth = 0;
    m_FullScaleTextureWidth = m_FullStarsTextureWidth = m_FullTrainedTextureWidth = 0.0f;
    m_FullStarsWidth = m_FullTrainedWidth = 1.0f;
    m_Timer = 0;
    m_Exit = nullptr;
    m_Back = m_TabBack = m_PreviewBack = m_ObjectPicture = nullptr;
    m_Scroll = nullptr;
    m_Labels.fill(nullptr);
    m_ValuesA.fill(nullptr);
    m_ValuesB.fill(nullptr);
    m_Caption = m_Caption2 = m_ScrollText = nullptr;
    for (WidgetGrid<Picture>* grid :
         {&m_ScaleBack, &m_NegScale, &m_AverageScale, &m_PosScale, &m_StarsBack, &m_NegStars,
          &m_PosStars, &m_NegTrained, &m_PosTrained, &m_DefTrained})
        grid->clear();
    m_Increase.clear();
    m_Decrease.clear();
    m_Popup.clear();
}

// Can be called again, because it tears down the earlier panel first. A missing layout or widget
// ends it early with false. A failing sub-panel also gives false, but by then the handlers, the
// timer and the preview are set up all the same.
bool ObjectInfoImpl::Init()
{
    // The user's option survives the rebuild of the panel.
    const bool renderTexture = m_ObjectRenderTexture;
    Destroy();
    m_ObjectRenderTexture = renderTexture;
    if (!LoadLayout())
        return false;
    Layer* layer = GetLayer();
    // An empty grid counts as a missing widget. The measurements of cell [0][0] further down rely
    // on this check.
    auto pictures = [&](WidgetGrid<Picture>& grid, const char16_t* name)
    {
        grid = CollectWidgetGrid(layer->GetPictures(), name);
        return !grid.empty();
    };
    auto buttons = [&](WidgetGrid<GraphicButton>& grid, const char16_t* name)
    {
        grid = CollectWidgetGrid(layer->GetGraphicButtons(), name);
        return !grid.empty();
    };
    // prefix + number + suffix, the numbers 1 to 4.
    auto texts = [&](std::array<Text*, kRows>& row, const char16_t* prefix, const char16_t* suffix)
    {
        for (size_t i = 0; i < kRows; ++i)
        {
            if (!Find(row[i], prefix + Int(int64_t(i + 1)) + suffix))
                return false;
        }
        return true;
    };
    // The chain stops at the first widget that is missing, so the pointers after it stay null.
    bool found = Find(m_Exit, u"exitbuildoptions") && pictures(m_ScaleBack, u"scaleback") &&
                 pictures(m_AverageScale, u"averagescale") &&
                 pictures(m_StarsBack, u"starsback") && pictures(m_NegScale, u"negscale") &&
                 pictures(m_NegStars, u"negstars") && Find(m_Back, u"objectinfoback") &&
                 Find(m_TabBack, u"objectinfotabback") && pictures(m_PosScale, u"posscale") &&
                 pictures(m_PosStars, u"posstars") && Find(m_Scroll, u"scroll") &&
                 texts(m_Labels, u"arguement", u"") && Find(m_Caption, u"capture1") &&
                 Find(m_Caption2, u"capture2") && Find(m_ScrollText, u"scrolltext") &&
                 texts(m_ValuesA, u"value", u"a") && texts(m_ValuesB, u"value", u"b") &&
                 Find(m_PreviewBack, u"render2textureback") &&
                 Find(m_ObjectPicture, u"objectpic") && pictures(m_NegTrained, u"negtrained") &&
                 pictures(m_PosTrained, u"postrained") &&
                 pictures(m_DefTrained, u"deftrained") && buttons(m_Increase, u"increase") &&
                 buttons(m_Decrease, u"decrease") && buttons(m_Popup, u"popup");
    // Every increase cell needs its decrease and pop-up cells.
    for (size_t i = 0; found && i < m_Increase.size(); ++i)
        for (size_t j = 0; found && j < m_Increase[i].size(); ++j)
            found = GridCell(m_Decrease, i, j) && GridCell(m_Popup, i, j);
    // Some widget pointers may be null here. Clearing the flag is what keeps the methods that test
    // IsInitialised from using them.
    if (!found)
    {
        SetInitialised(false);
        return false;
    }

    uint16_t height = 0;
    float width = 0.0f, relativeHeight = 0.0f, scaleY = 0.0f;
    // The full lengths are measured once, before any bar is drawn. ShowScale and ShowRating resize
    // these same widgets to fractions of the full length, so measuring later would take an already
    // shortened bar as the full one.
    m_PosScale[0][0]->GetPixelSize(m_FullScaleWidth, height);
    m_PosStars[0][0]->GetSize(m_FullStarsWidth, relativeHeight);
    m_PosTrained[0][0]->GetSize(m_FullTrainedWidth, relativeHeight);
    m_PosScale[0][0]->GetTextureScale(m_FullScaleTextureWidth, scaleY);
    m_PosStars[0][0]->GetTextureScale(m_FullStarsTextureWidth, scaleY);
    m_PosTrained[0][0]->GetTextureScale(m_FullTrainedTextureWidth, scaleY);
    (void)width;

    for (size_t i = 0; i < kRows; ++i)
    {
        m_Labels[i]->SetTextAlignment(kLeftMiddle);
        m_ValuesA[i]->SetTextAlignment(kRightMiddle);
        m_ValuesB[i]->SetTextAlignment(kRightMiddle);
    }
    m_Caption->SetTextAlignment(kLeftMiddle);
    m_Caption2->SetTextAlignment(kLeftMiddle);
    m_ScrollText->SetTextAlignment(kLeftTop);

    for (size_t i = 0; i < m_Increase.size(); ++i)
        for (size_t j = 0; j < m_Increase[i].size(); ++j)
        {
            GraphicButton* increase = m_Increase[i][j];
            GraphicButton* decrease = m_Decrease[i][j];
            // The production buttons and pop-ups start hidden, and UpdateValues hides them again
            // on each rebuild. FoodProductionValues shows the first pair when there is something
            // to adjust.
            m_Popup[i][j]->SetVisible(false);
            for (GraphicButton* button : {increase, decrease})
            {
                button->SetVisible(false);
                button->SetUserData(static_cast<uint32_t>(j));
            }
            // Both the press and its repeat are handled, so holding a button keeps changing the
            // production in steps of 10.
            for (int32_t event : {GUIBase::EventLeftPressed, GUIBase::EventLeftRepeat})
            {
                increase->AddEventHandlerWithSender(
                    event, [this](GUIBase* sender) { IncreasePressed(sender); });
                decrease->AddEventHandlerWithSender(
                    event, [this](GUIBase* sender) { DecreasePressed(sender); });
            }
        }
    m_Exit->AddEventHandler(GUIBase::EventLeftClick, [this] { ExitPressed(); });
    // Scrolling only refills the text from the new thumb position; the rest of the panel stays as
    // it is.
    m_Scroll->AddEventHandler(GUIBase::EventMoved, [this] { ShowShortcomings(); });
    m_Scroll->SetArrowStep(1);
    m_Scroll->SetPageStep(5);

    // The single & is deliberate in its effect: both sub-panels are initialised even when the
    // first one fails, which && would skip.
    const bool panels = OBJECTINFOBUILD().Init() & OBJECTINFOSELECT().Init();
    // Comes after the sub-panels' Init because it hides them too. The preview does not exist yet
    // at this point, which ShowObject checks for.
    Close();
    // The timer also runs while the panel is closed; RefreshTimed tests the visibility itself.
    m_Timer = AddTimer(1.0f, [this] { RefreshTimed(); }, true);
    m_Preview = std::make_unique<RenderTexture>();
    // A preview that can't be created is not an error. With m_Preview null, UpdatePicture falls
    // back to picture files and RenderPreview does nothing.
    if (!m_Preview->Create(kPreviewSize, kPreviewSize))
    {
        m_Preview->Release();
        m_Preview.reset();
    }
    return panels;
}

// The preview may be null, on the first Init for example. Reset comes last and sets
// m_ObjectRenderTexture back to true, which is why Init saves that option around this call.
void ObjectInfoImpl::Destroy()
{
    if (m_Preview)
        m_Preview->Release();
    m_Preview.reset();
    Exit();
    Reset();
}

// The picture tables keep the panel's rows as columns of their first grid row, hence the index
// pair (0, row). An unknown table name gives null.
Picture* ObjectInfoImpl::GetTablePicture(const std::u16string& table, size_t row) const
{
    const WidgetGrid<Picture>* grid = PictureTable(table);
    return grid ? GridCell(*grid, 0, row) : nullptr;
}

// Matches the whole name, spelled as in Init, and gives null for any other. The list holds
// addresses of members, so it is built for this object on each call.
const WidgetGrid<Picture>* ObjectInfoImpl::PictureTable(const std::u16string& name) const
{
    const std::pair<const char16_t*, const WidgetGrid<Picture>*> tables[] = {
        {u"scaleback", &m_ScaleBack},   {u"negscale", &m_NegScale},
        {u"averagescale", &m_AverageScale}, {u"posscale", &m_PosScale},
        {u"starsback", &m_StarsBack},   {u"negstars", &m_NegStars},
        {u"posstars", &m_PosStars},     {u"negtrained", &m_NegTrained},
        {u"postrained", &m_PosTrained}, {u"deftrained", &m_DefTrained}};
    for (const auto& [tableName, grid] : tables)
        if (name == tableName)
            return grid;
    return nullptr;
}

// Visits the ten picture tables and the three button grids as plain widgets. UpdateValues uses it
// to hide everything before the rows are filled and to update everything afterwards; a new table
// has to be added here to take part in both.
template <class F>
void ObjectInfoImpl::ForEachTableCell(F&& f)
{
    for (WidgetGrid<Picture>* grid :
         {&m_ScaleBack, &m_NegScale, &m_AverageScale, &m_PosScale, &m_StarsBack, &m_NegStars,
          &m_PosStars, &m_NegTrained, &m_PosTrained, &m_DefTrained})
        for (auto& row : *grid)
            for (Picture* cell : row)
                f(static_cast<GUIBase*>(cell));
    for (WidgetGrid<GraphicButton>* grid : {&m_Increase, &m_Decrease, &m_Popup})
        for (auto& row : *grid)
            for (GraphicButton* cell : row)
                f(static_cast<GUIBase*>(cell));
}

// ---- showing ----------------------------------------------------------------------------------

void ObjectInfoImpl::ShowObject(const std::string& name, const std::string& folder,
                                bool buildOption, uint32_t id)
{
    // The whole state is replaced before anything is drawn, since Refresh and the timer read only
    // the members. Clearing the three modes makes a newly shown object start with its ordinary
    // values.
    m_CellMode = false;
    m_Name = name;
    m_Folder = folder;
    m_BuildOption = buildOption;
    m_Object = id;
    m_ResearchMode = m_MarketingMode = m_FoodProductionMode = false;
    // The all-empty call comes from Close. It has to leave before Refresh, which would make the
    // layer visible again.
    if (name.empty() && folder.empty() && id == 0)
    {
        if (m_Preview)
            m_Preview->ReleaseObject();
        return;
    }
    std::shared_ptr<GameObject> object;
    // Outside the level editor, an object with NOOBJECTINFO set ends the call without a refresh.
    // In the editor it is shown like the others.
    if (id != 0 && GAMEOBJECTMANAGER().GetObjectPtr(id, object) && object &&
        !LEVELEDITOR().IsActive() && object->GetBoolVariable(NOOBJECTINFO))
        return;
    // The tab is chosen before Refresh, because Refresh shows the selection panel and fills its
    // values.
    OBJECTINFOSELECT().SelectDefaultTab();
    Refresh(false);
    GUIHelpImpl& help = GUIHELP();
    // Help that is already open follows the new object; closed help stays closed. A complete name
    // and folder take precedence over the id.
    if (help.GetLayer() && help.GetLayer()->IsVisible())
    {
        if (!name.empty() && !folder.empty())
            help.ShowTemplateHelp(name, folder);
        else if (id != 0)
            help.ShowObjectHelp(id);
    }
}

void ObjectInfoImpl::ShowCell(float x, float y)
{
    // The coordinates are kept rather than the object, so that FindSubject looks the cell up anew
    // at every refresh and notices when its object has changed.
    m_CellX = x;
    m_CellY = y;
    m_BuildOption = false;
    m_Object = 0;
    m_CellMode = true;
    const int32_t cell = WORLD().GetCellIndexAt(x, y);
    // A position can give an index outside the map, so the index is tested at both ends before the
    // cell is read.
    if (cell >= 0 && cell < WORLD().GetCellCount())
        if (std::shared_ptr<GameObject> object = CELLPARTITIONSYSTEM().GetCellObject(cell))
        {
            m_Name = object->GetName();
            m_Folder = object->GetFolder();
        }
    Refresh(false);
}

// Does nothing before a successful Init. The layer and both sub-panels are hidden first and the
// state is cleared last.
void ObjectInfoImpl::Close()
{
    if (!IsInitialised())
        return;
    SetShownAndUpdate(GetLayer(), false);
    OBJECTINFOBUILD().Hide();
    OBJECTINFOSELECT().Hide();
    GUIHELP().Hide();
    // Forgets name, id and modes and drops the preview's object without showing the panel again.
    ShowObject("", "", true, 0);
}

// An untimed refresh also shows and raises the panel and chooses the sub-panel; a timed one only
// renews the contents, so it doesn't pull the panel to the front every second. Neither does
// anything while the front end is hidden.
void ObjectInfoImpl::Refresh(bool timed)
{
    Layer* frontEnd = FRONTEND().GetLayer();
    if (!IsInitialised() || !frontEnd || !frontEnd->IsVisibleInHierarchy())
        return;
    if (!timed)
    {
        SetShownAndUpdate(GetLayer(), true);
        RaiseLayer(GetLayer());
        SetShownAndUpdate(m_Back, true);
        // In action mode the build panel is used even for a placed object, because FindSubject
        // then takes its values from the definition.
        if (m_BuildOption || IsActionMode())
        {
            OBJECTINFOSELECT().Hide();
            // Hiding the selection panel closed the ring; an action keeps its object's ring.
            if (IsActionMode())
                PIEMENU().Show();
            OBJECTINFOBUILD().Show(false);
        }
        else
        {
            OBJECTINFOBUILD().Hide();
            OBJECTINFOSELECT().Show(false);
        }
    }
    // The order matters for the picture: UpdateLayout sets its visibility again after
    // UpdatePicture, from the two preview flags. The values come last because they select language
    // folders of their own.
    UpdatePicture();
    UpdateLayout();
    UpdateCaptions();
    UpdateValues();
}

// The initialised test stands first because the layer is used right after it.
void ObjectInfoImpl::RefreshTimed()
{
    if (IsInitialised() && GetLayer()->IsVisibleInHierarchy())
        Refresh(true);
}

// The three modes exclude one another: each start method sets its own and clears the other two,
// and ShowObject clears all three. While one is set, UpdateValues prefers it to the build option
// values.
void ObjectInfoImpl::StartResearchMode()
{
    m_ResearchMode = true;
    m_MarketingMode = m_FoodProductionMode = false;
    Refresh(false);
    FRONTEND().OpenBuildList();
}

void ObjectInfoImpl::StartMarketingMode()
{
    m_MarketingMode = true;
    m_ResearchMode = m_FoodProductionMode = false;
    Refresh(false);
    FRONTEND().OpenBuildList();
}

// With keep set, the mode changes but the panel isn't rebuilt at once; a visible panel picks up
// the new mode at the next timer refresh.
void ObjectInfoImpl::StartFoodProductionMode(bool keep)
{
    m_FoodProductionMode = true;
    m_ResearchMode = m_MarketingMode = false;
    if (!keep)
        Refresh(false);
    FRONTEND().OpenBuildList();
}

// The length is a factor of the total cost shown for fences. The timed form of Refresh renews that
// number without raising the panel or showing the sub-panel again.
void ObjectInfoImpl::SetFenceLength(float length)
{
    m_FenceLength = length;
    Refresh(true);
}

// Skips the rendering when there is no preview or nobody can see the picture, for instance because
// a parent widget is hidden.
void ObjectInfoImpl::RenderPreview()
{
    if (m_Preview && m_ObjectPicture && m_ObjectPicture->IsVisibleInHierarchy())
        m_Preview->Render();
}

// Chooses between a live preview, linked into the picture widget, and a picture file. A hidden
// picture is left alone, so no preview object is set for it.
void ObjectInfoImpl::UpdatePicture()
{
    if (!m_ObjectPicture || !GetLayer()->IsVisibleInHierarchy() || !m_ObjectPicture->IsVisible())
        return;
    std::shared_ptr<GameObject> object;
    const bool exists =
        m_Object != 0 && GAMEOBJECTMANAGER().GetObjectPtr(m_Object, object) && object;
    bool usePicture = false;
    if (m_Object == 0 && (m_Name.empty() || m_Folder.empty()))
    {
        // Nothing named: no picture to look for.
        if (m_Preview)
            m_Preview->ReleaseObject();
        m_ObjectPicture->SetLinkedWidget(nullptr);
        SetShownAndUpdate(m_ObjectPicture, false);
        return;
    }
    // The order of the tests counts: SetObject runs only with an existing preview and a known
    // definition. If it fails, the picture file is used instead.
    if (m_Object == 0)
        usePicture = !m_Preview || !DATA().HasItem(m_Name, m_Folder) ||
                     !m_Preview->SetObject(m_Name, m_Folder, 2);
    else if (exists && !object->GetBoolVariable(GRAPHIC))
        usePicture = true;
    else if (!m_Preview || !exists || !m_Preview->SetObjectById(m_Object))
        usePicture = true;
    bool visible = true;
    if (usePicture)
    {
        m_ObjectPicture->SetLinkedWidget(nullptr);
        // The file bears the object's name and lies in a directory named after its folder: an item
        // of the folder "plant" is searched in "menu/buildoptions/plant". When the file can't be
        // set, the widget is hidden.
        visible = m_ObjectPicture->SetTextureFile(m_Name, "menu/buildoptions/" + m_Folder);
        m_ObjectPicture->SetTextureScale(1.0f, kPictureScaleY);
    }
    else
    {
        // The same widget alternates between both sources, so each branch sets the link and the
        // texture scale. Otherwise a preview would keep the flattened scale of a picture file.
        m_ObjectPicture->SetLinkedWidget(m_Preview->GetTarget());
        m_ObjectPicture->SetTextureScale(1.0f, 1.0f);
    }
    SetShownAndUpdate(m_ObjectPicture, visible);
}

void ObjectInfoImpl::UpdateLayout()
{
    if (!IsInitialised())
        return;
    if (!m_BuildOption)
        OBJECTINFOSELECT().UpdateTabBack();
    // The tab background and the scroll bar exclude each other. Build options and cells get the
    // background whatever m_TabBackShown says, since they have no list to scroll.
    const bool tab = m_TabBackShown || m_BuildOption || m_CellMode;
    SetShownAndUpdate(m_TabBack, tab);
    SetShownAndUpdate(m_Scroll, !tab);
    SetShownAndUpdate(m_PreviewBack, m_PreviewShown);
    SetShownAndUpdate(m_Exit, m_PreviewShown);
    SetShownAndUpdate(m_ObjectPicture, m_PreviewShown && m_ObjectRenderTexture);
}

void ObjectInfoImpl::UpdateCaptions()
{
    if (!IsInitialised())
        return;
    LanguageImpl& language = LANGUAGE();
    // An object's display name is stored in the language folder named like the object's own
    // folder. The remaining captions are in "Global", so the folder is changed back right after
    // this lookup.
    language.SelectFolder(NarrowToWide(m_Folder));
    m_Caption->SetSourceText(language.GetText(NarrowToWide(m_Name)));
    m_Caption->Update();
    language.SelectFolder(u"Global");
    // Emptied first because the cases below fill it only under their conditions; otherwise the
    // previous object's text would remain.
    m_Caption2->SetSourceText(u"");
    if (m_BuildOption && !m_Folder.empty())
    {
        if (m_Folder == "terraform" || m_Folder == "ground")
            m_Caption2->SetSourceText(language.GetText(u"Range"));
        else if (m_Folder == "animal")
            m_Caption2->SetSourceText(language.GetText(u"Sex"));
    }
    std::shared_ptr<GameObject> object;
    // Only a placed object marked as a visitor shows its money, as in "Money: 250", and only when
    // it has that variable.
    if (!m_BuildOption && !m_CellMode && m_Object != 0 &&
        GAMEOBJECTMANAGER().GetObjectPtr(m_Object, object) && object &&
        object->GetBoolVariable(VISITOR))
    {
        bool found = false;
        const int64_t money = object->FindInt64Variable(MONEY, found);
        if (found)
            m_Caption2->SetSourceText(language.GetText(u"Money") + u": " + Int(money));
    }
    m_Caption2->Update();
}

// ---- ratings and bars -------------------------------------------------------------------------

void ObjectInfoImpl::ShowRating(uint8_t row, bool trained, const std::u16string& label,
                                float value, float maximum, uint8_t percent, bool visible,
                                uint8_t threshold)
{
    // The ratio is the value's share of the maximum and sets the background's width; the fill is
    // the part of it that the percentage covers. A value of 3 out of 6 at 50 percent gives a
    // background of 0.5 and a bar of 0.25 of the full width. The maximum must not be 0.
    const float ratio = value / maximum;
    const float fill = ratio * static_cast<float>(percent) / 100.0f;
    std::u16string hint;
    if (visible)
    {
        LanguageImpl& language = LANGUAGE();
        language.SelectFolder(u"Global");
        hint = label + u" " + Int(percent) + language.GetText(u"Percent");
    }
    Picture* back = GridCell(trained ? m_DefTrained : m_StarsBack, 0, row);
    Picture* positive = GridCell(trained ? m_PosTrained : m_PosStars, 0, row);
    Picture* negative = GridCell(trained ? m_NegTrained : m_NegStars, 0, row);
    const float fullWidth = trained ? m_FullTrainedWidth : m_FullStarsWidth;
    const float fullTexture = trained ? m_FullTrainedTextureWidth : m_FullStarsTextureWidth;
    auto draw = [&](Picture* picture, bool shown, float part)
    {
        if (!picture)
            return;
        picture->SetVisible(shown);
        if (shown)
        {
            float width = 0.0f, height = 0.0f, scaleX = 0.0f, scaleY = 0.0f;
            // Read for the height alone, which stays unchanged; the width is computed from the
            // full width, not from the current one.
            picture->GetSize(width, height);
            picture->SetSize(fullWidth * part, height);
            picture->GetTextureScale(scaleX, scaleY);
            // The texture shrinks by the same factor as the widget, so the stars are cut off at
            // the end instead of being squeezed together.
            picture->SetTextureScale(fullTexture * part, scaleY);
            picture->SetHintText(hint);
        }
        picture->Update();
    };
    // The background is drawn along with at most one of the two bars. Reaching the threshold
    // counts as positive: with a threshold of 50, 50 percent is positive and 49 negative. A
    // threshold of 0 makes every rating positive.
    draw(back, visible, ratio);
    draw(positive, visible && percent >= threshold, fill);
    draw(negative, visible && percent < threshold, fill);
}

// Shows one row's percentage as a bar coloured by range. A row without a background cell is
// skipped entirely.
void ObjectInfoImpl::ShowScale(uint8_t row, uint8_t value, uint8_t low, uint8_t high)
{
    Picture* back = GridCell(m_ScaleBack, 0, row);
    if (!back)
        return;
    back->SetVisible(true);
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"Global");
    const std::u16string hint = Int(value) + language.GetText(u"Percent");
    back->SetHintText(hint);
    back->Update();
    // A minimum of 3 percent keeps a short piece of the bar visible at low values. The hint still
    // names the true value.
    const uint32_t length = std::max<uint32_t>(value, 3);
    // Both limits belong to the outer ranges: with low 30 and high 70, 30 shows the negative bar,
    // 31 to 69 the average one and 70 the positive one.
    const struct
    {
        Picture* bar;
        bool shown;
    } bars[] = {{GridCell(m_NegScale, 0, row), value <= low},
                {GridCell(m_AverageScale, 0, row), low < value && value < high},
                {GridCell(m_PosScale, 0, row), value >= high}};
    for (const auto& [bar, shown] : bars)
    {
        if (!bar)
            continue;
        bar->SetVisible(shown);
        if (shown)
        {
            uint16_t width = 0, height = 0;
            bar->GetPixelSize(width, height);
            // Whole-number arithmetic: at a full width of 120 pixels a value of 40 gives 48, and a
            // value of 0, raised to 3, gives 3 because 3.6 is cut. The texture scale below keeps
            // its fraction.
            bar->SetPixelSize(static_cast<uint16_t>(length * m_FullScaleWidth / 100), height);
            float scaleX = 0.0f, scaleY = 0.0f;
            bar->GetTextureScale(scaleX, scaleY);
            bar->SetTextureScale(static_cast<float>(length * m_FullScaleTextureWidth / 100.0),
                                 scaleY);
            bar->SetHintText(hint);
        }
        bar->Update();
    }
}

// ---- shortcomings -----------------------------------------------------------------------------

void ObjectInfoImpl::ShowShortcomings()
{
    if (!IsInitialised())
        return;
    const MessageSystemImpl::ObjectMessages& messages =
        MESSAGESYSTEM().GetObjectMessages(m_Object);
    // The thumb position is the index of the first message shown. Five messages give the range 0
    // to 4; with none or one the range is 0 and the bar is disabled.
    const int32_t last = std::max<int32_t>(static_cast<int32_t>(messages.size()) - 1, 0);
    m_Scroll->SetThumbRange(0, last);
    m_Scroll->SetDisabled(last == 0);
    // The list may have become shorter since the last call, so the old position is pulled back
    // into the new range before it is used as an index.
    m_Scroll->SetThumbPos(std::clamp(m_Scroll->GetThumbPos(), 0, last));
    m_Scroll->Update();
    // UpdateValues hides this text at the start of each rebuild, so it has to be made visible here
    // again.
    m_ScrollText->SetVisible(true);
    m_ScrollText->SetSourceText(u"");
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"Shortcoming");
    // Lists everything from the thumb position to the end, one message a line: a position of 2
    // leaves out the first two.
    for (size_t i = static_cast<size_t>(m_Scroll->GetThumbPos()); i < messages.size(); ++i)
    {
        const ObjectMessage& message = messages[i];
        // The number of parameters selects the lookup that fills them into the text. A message
        // with more than two is logged and left out of the list.
        switch (message.parameters.size())
        {
        case 0:
            m_ScrollText->AppendSourceText(language.GetText(message.label) + u"\n");
            break;
        case 1:
            m_ScrollText->AppendSourceText(
                language.GetTextWithArgument(message.label, message.parameters[0]) + u"\n");
            break;
        case 2:
            m_ScrollText->AppendSourceText(
                language.GetTextWithTwoArguments(message.label, message.parameters[0],
                                                 message.parameters[1]) +
                u"\n");
            break;
        default:
        {
            LogFiles& log = LOGFILES();
            log.m_File = u".\\Application\\Source\\ObjectInfo.cpp";
            log.m_Line = __LINE__;
            log.LogDebug(false, u"Messagesystem has more than 2 Parameters!");
            // The log translates its text through the language tables: the following lines
            // need their folder again.
            language.SelectFolder(u"Shortcoming");
            break;
        }
        }
    }
    m_ScrollText->Update();
}

// ---- value rows -------------------------------------------------------------------------------

void ObjectInfoImpl::SetLabel(size_t row, const std::u16string& text)
{
    if (row < kRows && m_Labels[row])
        m_Labels[row]->SetSourceText(text);
}

void ObjectInfoImpl::SetValueA(size_t row, const std::u16string& text)
{
    if (row < kRows && m_ValuesA[row])
        m_ValuesA[row]->SetSourceText(text);
}

void ObjectInfoImpl::SetValueB(size_t row, const std::u16string& text)
{
    if (row < kRows && m_ValuesB[row])
        m_ValuesB[row]->SetSourceText(text);
}

// Finds the object whose variables the rows are filled from: the one in the cell, a definition, or
// the placed object. Null when there is none, which callers have to expect.
std::shared_ptr<GameObject> ObjectInfoImpl::FindSubject() const
{
    if (m_CellMode)
    {
        const int32_t cell = WORLD().GetCellIndexAt(m_CellX, m_CellY);
        if (cell < 0 || cell >= WORLD().GetCellCount())
            return nullptr;
        return CELLPARTITIONSYSTEM().GetCellObject(cell);
    }
    // In action mode the definition named by m_Name and m_Folder is described even though m_Object
    // is set.
    if (m_Object == 0 || IsActionMode())
    {
        if (!DATA().HasItem(m_Name, m_Folder))
            return nullptr;
        // A fresh object that belongs to the returned pointer alone. Changes to it would be lost
        // with it, so ChangeProduction writes to the placed producer instead.
        return std::make_shared<GameObject>(m_Name, m_Folder, true);
    }
    std::shared_ptr<GameObject> object;
    if (!GAMEOBJECTMANAGER().GetObjectPtr(m_Object, object))
        return nullptr;
    return object;
}

// Empties the panel, lets one method fill it, then updates all the widgets. The filling methods
// therefore set only what they have and needn't clear anything.
void ObjectInfoImpl::UpdateValues()
{
    if (!IsInitialised())
        return;
    m_ScrollText->SetVisible(false);
    m_ScrollText->Update();
    for (size_t i = 0; i < kRows; ++i)
    {
        SetLabel(i, u"");
        SetValueA(i, u"");
        SetValueB(i, u"");
    }
    // Without this, bars and buttons of the previous object would remain in rows that the new one
    // leaves empty.
    ForEachTableCell([](GUIBase* cell) { cell->SetVisible(false); });

    if (!m_Folder.empty() || m_Object != 0 || m_CellMode)
    {
        // The subject may be null here. The mode methods are called all the same and test it
        // themselves, since the research values include an account that needs no subject.
        const std::shared_ptr<GameObject> subject = FindSubject();
        LANGUAGE().SelectFolder(u"Global");
        // The modes are tested before the build option, so an active mode decides the rows even
        // when m_BuildOption is set.
        if (m_ResearchMode)
            ResearchValues(subject);
        else if (m_MarketingMode)
            MarketingValues(subject);
        else if (m_FoodProductionMode)
            FoodProductionValues(subject);
        else if (m_BuildOption)
            BuildOptionValues(subject);
        else if (subject)
            OBJECTINFOSELECT().ShowValues(subject);
    }

    // Texts, visibility and sizes were only set until now; this pass updates the widgets after all
    // the changes are made.
    for (size_t i = 0; i < kRows; ++i)
        for (Text* text : {m_Labels[i], m_ValuesA[i], m_ValuesB[i]})
            text->Update();
    m_Caption2->Update();
    ForEachTableCell([](GUIBase* cell) { cell->Update(); });
    m_Scroll->Update();
}

void ObjectInfoImpl::ResearchValues(const std::shared_ptr<GameObject>& subject)
{
    std::shared_ptr<GameObject> building;
    // Here m_Object is the building that does the research and the subject is the item looked at.
    // The requirement is read from the subject, the progress from the building.
    if (m_Object != 0 && GAMEOBJECTMANAGER().GetObjectPtr(m_Object, building) && building &&
        building->HasFloatVariable(GENE) && building->GetBoolVariable(BUILDING) && subject)
    {
        bool found = false;
        // The flag is shared and overwritten by each lookup, so it has to be tested before the
        // next one.
        const float attractiveness = subject->FindFloatVariable(ATTRACTIVENESS, found);
        if (found)
        {
            SetLabel(1, Text16(u"Attractiveness"));
            ShowRating(1, false, u"", attractiveness, kStarsMaximum, 100, true, 50);
        }
        const float required = subject->FindFloatVariable(GENEREQUIRED, found);
        if (found)
        {
            SetLabel(0, Text16(u"NeedGene"));
            SetValueA(0, Int(static_cast<int32_t>(required)));
            const float progress = building->FindFloatVariable(RESEARCHPROGRESS, found);
            // No bar for a requirement of 0 or below; the percentage stays within 0 to 100.
            if (found && required > 0.0f)
            {
                // The stored progress is treated as the amount still to do, so the bar grows as it
                // falls: with 200 required and 50 left, 100 - 25 gives 75 percent.
                const float percent = 100.0f - progress * 100.0f / required;
                SetLabel(3, Text16(u"Progress"));
                ShowScale(3, static_cast<uint8_t>(std::clamp(percent, 0.0f, 100.0f)), 0, 0);
            }
        }
    }
    // Stands outside the condition: the available amount is shown even without a subject or a
    // research building.
    SetLabel(2, Text16(u"AvailableGene"));
    SetValueA(2, Int(static_cast<int32_t>(ECOSIM().GetGeneAccount())));
}

// Each row depends on its own variable and stays empty when the subject lacks it.
void ObjectInfoImpl::MarketingValues(const std::shared_ptr<GameObject>& subject)
{
    if (!subject)
        return;
    bool found = false;
    const int32_t maintenance = subject->FindLongVariable(MAINTENANCE, found);
    if (found)
    {
        SetValueA(0, Int(maintenance));
        SetLabel(0, Text16(u"Maintenance"));
    }
    const uint32_t range = subject->FindULongVariable(MARKETINGRANGE, found);
    if (found)
    {
        SetValueA(1, Int(range));
        SetLabel(1, Text16(u"marketingrange"));
    }
    const uint32_t bracket = subject->FindULongVariable(MARKETINGBRACKET, found);
    if (found)
    {
        // The bracket is drawn as stars out of six; the threshold of 0 selects the positive stars.
        ShowRating(2, false, u"", static_cast<float>(bracket), kStarsMaximum, 100, true, 0);
        SetLabel(2, Text16(u"marketingbracket"));
    }
}

// Needs two objects: the placed producer, which holds production, fee and size, and the subject,
// whose offer tells the kind of food. Without either, the rows stay empty.
void ObjectInfoImpl::FoodProductionValues(const std::shared_ptr<GameObject>& subject)
{
    std::shared_ptr<GameObject> producer;
    if (m_Object == 0 || !GAMEOBJECTMANAGER().GetObjectPtr(m_Object, producer) || !producer ||
        !producer->GetBoolVariable(FOODPRODUCTION) || !subject)
        return;
    const FoodKind* kind = nullptr;
    // The first match wins, so a subject that offers several foods is shown with the one that
    // stands first in the table.
    for (const FoodKind& candidate : kFoodKinds)
        if (subject->HasFloatVariable(candidate.offer))
        {
            kind = &candidate;
            break;
        }
    if (!kind)
        return;
    bool found = false;
    const std::u16string unit = Text16(kind->unit);
    SetValueB(0, Float(producer->FindFloatVariable(kind->perMonth, found)));
    SetLabel(0, Text16(u"Production") + u"/" + Text16(u"Month"));
    // The buttons were hidden at the start of UpdateValues and are shown only once a producer and
    // a kind of food are known.
    for (GUIBase* button : {static_cast<GUIBase*>(GetIncrease(0)),
                            static_cast<GUIBase*>(GetDecrease(0))})
        if (button)
            button->SetVisible(true);
    const uint16_t price = producer->FindUShortVariable(kind->fee, found);
    if (found)
    {
        SetValueA(1, Int(price) + u"/" + unit);
        SetLabel(1, Text16(u"Cost"));
    }
    const int64_t total = producer->FindInt64Variable(kind->feeTotal, found);
    if (found)
    {
        SetValueA(2, Int(total));
        SetLabel(2, Text16(u"TotalCost"));
    }
    // Calls the account getter of the kind through its member pointer. The conversion cuts the
    // fraction, so a stock of 12.8 is shown as 12.
    SetValueA(3, Int(static_cast<int64_t>((ECOSIM().*(kind->stock))())) + u" " + unit);
    SetLabel(3, Text16(u"CurrentStock"));
}

void ObjectInfoImpl::OfferedNeeds(const GameObject& subject, int32_t first, int32_t last,
                                  size_t row, size_t lastRow, bool floatAmounts,
                                  bool performAsTraining)
{
    // Walks the need codes in rising order and gives each listed need the subject offers the next
    // row, until lastRow is filled. Starting at row 1 with lastRow 2 shows at most two needs; a
    // start beyond lastRow shows none.
    for (int32_t code = first; code <= last && row <= lastRow; ++code)
    {
        const std::string name = NeedCodes::GetName(code);
        if (!NeedTables::IsListedInPanels(code) || name.empty())
            continue;
        bool found = false;
        const float offer = subject.FindFloatVariable(NeedTables::GetOfferVariable(code), found);
        if (!found)
            continue;
        SetLabel(row, NeedLabel(name));
        if (IsGood(code))
        {
            // The goods 23 to 25 get their label but no amount.
            if (code < 23 || code > 25)
            {
                // Whole amounts are rounded by adding a half and cutting: 2.6 becomes 3. The float
                // form keeps the fraction.
                const std::u16string amount =
                    floatAmounts ? Float(offer)
                                 : Int(static_cast<int16_t>(static_cast<int32_t>(offer + 0.5f)));
                SetValueA(row, amount + Text16(u"kg"));
            }
        }
        else
            ShowRating(static_cast<uint8_t>(row), performAsTraining && code == 9, u"", offer,
                       kStarsMaximum, 100, true, 0);
        // Only a need that was shown uses up a row; skipped codes leave no gap.
        ++row;
    }
}

void ObjectInfoImpl::BuildOptionValues(const std::shared_ptr<GameObject>& subject)
{
    // Build options have no messages to scroll through, so the bar is hidden before the subject is
    // tested.
    SetShownAndUpdate(m_Scroll, false);
    if (!subject)
        return;
    const GameObject& s = *subject;
    bool found = false;
    // These helpers store the value and report whether the variable exists, so a row can be filled
    // in the same condition that tests for it.
    auto longValue = [&](int32_t id, int32_t& value)
    {
        value = s.FindLongVariable(id, found);
        return found;
    };
    auto floatValue = [&](int32_t id, float& value)
    {
        value = s.FindFloatVariable(id, found);
        return found;
    };
    auto stars = [&](size_t row, float value, uint8_t threshold)
    { ShowRating(static_cast<uint8_t>(row), false, u"", value, kStarsMaximum, 100, true, threshold); };
    int32_t price = 0, maintenance = 0, hardness = 0;
    float attractiveness = 0.0f;

    if (m_Folder == "terraform" || m_Folder == "ground")
    {
        if (longValue(HARDNESS, hardness))
        {
            SetValueA(0, Int(hardness));
            SetLabel(0, Text16(u"Hardness"));
        }
        // The needs may take rows 1 and 2 only, because row 3 belongs to the price.
        OfferedNeeds(s, 0, 53, 1, 2, false, false);
        if (longValue(PRICE, price))
        {
            SetValueA(3, Int(price));
            SetLabel(3, Text16(u"Price"));
        }
    }
    else if (m_Folder == "plant")
    {
        if (longValue(PRICE, price))
        {
            SetLabel(0, Text16(u"Price"));
            SetValueA(0, Int(price));
        }
        // Restricted to the goods and to the single row 2, with fractional amounts, since row 3 is
        // kept for the attractiveness.
        OfferedNeeds(s, 16, 32, 2, 2, true, false);
        if (floatValue(ATTRACTIVENESS, attractiveness))
        {
            SetLabel(3, Text16(u"Attractiveness"));
            stars(3, attractiveness, 0);
        }
    }
    else if (m_Folder == "fencetool")
    {
        const NiPoint3& dimension = s.FindVec3Variable(DIMENSION, found);
        if (found)
        {
            SetLabel(0, Text16(u"Size"));
            // The stored z is doubled for display: 0.75 is shown as 1.5.
            SetValueA(0, Float(2.0f * dimension.z));
        }
        if (longValue(PRICE, price))
        {
            SetLabel(1, Text16(u"Price"));
            SetValueA(1, Int(price));
            SetLabel(2, Text16(u"TotalCost"));
            // The price applies to one unit of length. At 15 a unit and a length of 4.5, 67.5 plus
            // the half is cut to 68.
            SetValueA(2, Int(static_cast<int32_t>(static_cast<float>(price) * m_FenceLength + 0.5f)));
        }
        float stability = 0.0f;
        if (floatValue(STABILITY, stability))
        {
            // Scales the stability to six stars and cuts it to whole ones: 0.7 times 6 is 4.2,
            // which shows 4.
            SetLabel(3, Text16(u"Stability"));
            stars(3, static_cast<float>(static_cast<uint8_t>(static_cast<int32_t>(stability * 6.0f))),
                  50);
        }
    }
    else if (s.GetBoolVariable(ANIMAL))
    {
        // This case is chosen by the ANIMAL variable, not by the folder. Both labels are set in
        // any case, even when a value is missing.
        SetLabel(0, Text16(u"Price"));
        SetLabel(1, Text16(u"Attractiveness"));
        if (longValue(PRICE, price))
            SetValueA(0, Int(price));
        if (floatValue(ATTRACTIVENESS, attractiveness))
            stars(1, attractiveness, 0);
    }
    else if (m_Folder == "animaldevice")
    {
        // The row moves on only past lines that exist, so the needs follow without a gap: from row
        // 2 when price and maintenance are both there, from row 0 when neither is.
        size_t row = 0;
        if (longValue(PRICE, price))
        {
            SetLabel(0, Text16(u"Price"));
            SetValueA(0, Int(price));
            row = 1;
        }
        if (longValue(MAINTENANCE, maintenance))
        {
            SetLabel(row, Text16(u"Maintenance"));
            SetValueA(row, Int(maintenance));
            ++row;
        }
        // The last argument makes need 9 use the separate trained pictures instead of the stars.
        OfferedNeeds(s, 0, 53, row, 3, false, true);
    }
    else if (m_Folder == "staffhome")
    {
        if (longValue(PRICE, price))
        {
            SetValueA(0, Int(price));
            SetLabel(0, Text16(u"Price"));
        }
        if (longValue(MAINTENANCE, maintenance))
        {
            SetValueA(1, Int(maintenance));
            SetLabel(1, Text16(u"Maintenance"));
        }
    }
    else if (m_Folder == "service")
    {
        size_t count = 0;
        if (longValue(PRICE, price))
        {
            SetLabel(0, Text16(u"Price"));
            SetValueA(0, Int(price));
            count = 1;
        }
        if (longValue(MAINTENANCE, maintenance))
        {
            SetLabel(1, Text16(u"Maintenance"));
            SetValueA(1, Int(maintenance));
            ++count;
        }
        if (floatValue(ATTRACTIVENESS, attractiveness))
        {
            SetLabel(3, Text16(u"Attractiveness"));
            stars(3, attractiveness, 0);
            ++count;
        }
        OfferedNeeds(s, 0, 53, count, 3, false, false);
    }
    else if (m_Folder == "decoration")
    {
        // The rows are fixed here: a missing price leaves row 0 empty and nothing moves up.
        if (longValue(PRICE, price))
        {
            SetValueA(0, Int(price));
            SetLabel(0, Text16(u"Price"));
        }
        if (floatValue(ATTRACTIVENESS, attractiveness))
        {
            stars(1, attractiveness, 0);
            SetLabel(1, Text16(u"Attractiveness"));
        }
        if (longValue(MAINTENANCE, maintenance))
        {
            SetValueA(2, Int(maintenance));
            SetLabel(2, Text16(u"Maintenance"));
        }
    }
}

// ---- handlers ---------------------------------------------------------------------------------

void ObjectInfoImpl::ChangeProduction(bool increase)
{
    std::shared_ptr<GameObject> producer;
    // Acts only in food production mode, on a placed food producer and with a known item;
    // otherwise the values are merely shown again.
    if (m_FoodProductionMode && m_Object != 0 &&
        GAMEOBJECTMANAGER().GetObjectPtr(m_Object, producer) && producer &&
        producer->GetBoolVariable(FOODPRODUCTION) && DATA().HasItem(m_Name, m_Folder))
    {
        // The definition only tells which foods the item offers. The amounts that are read and
        // changed belong to the producer.
        const GameObject definition(m_Name, m_Folder, true);
        // Unlike the value rows, this doesn't stop at the first match: an item that offers two
        // foods has both of them changed.
        for (size_t index : kButtonOrder)
        {
            const FoodKind& kind = kFoodKinds[index];
            if (!definition.HasFloatVariable(kind.offer))
                continue;
            // This form of the lookup returns a pointer, so the result is written straight into
            // the producer's variable. Null means that it has none.
            float* perMonth = producer->FindFloatVariable(kind.perMonth);
            if (!perMonth)
                continue;
            bool found = false;
            const float size = producer->FindFloatVariable(kind.size, found);
            if (!found)
                continue;
            // The amount is held to at least 10 first and to the size afterwards, so the size
            // wins. With a size of 25, 20 rises to 25, the next step down gives 15 and the one
            // after that 10. A size of 5 gives 5.
            const float step = increase ? 10.0f : -10.0f;
            *perMonth = std::min(size, std::max(*perMonth + step, 10.0f));
        }
    }
    // Shows the new amount at once instead of at the next timer refresh.
    UpdateValues();
}

// The sender isn't needed: the food to change follows from m_Name and m_Folder, not from the
// button.
void ObjectInfoImpl::IncreasePressed(GUIBase*)
{
    ChangeProduction(true);
}

void ObjectInfoImpl::DecreasePressed(GUIBase*)
{
    ChangeProduction(false);
}

void ObjectInfoImpl::ExitPressed()
{
    // The exit button passes an empty event to the deselection instead of calling Close itself.
    TEST().Deselect(EventData());
}
