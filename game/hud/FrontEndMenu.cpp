// The build menu's widgets: the layout builder, the category, sort and item buttons, the build
// list's pages with their overlays, the level editor's toggles and the bar's commands.
#include "game/hud/FrontEndImpl.h"

#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/NeedCodes.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/construction/UndoSystemImpl.h"
#include "game/data/Conversions.h"
#include "game/ai/AIMarketingSystemImpl.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/devtools/TestImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/DirectCameraControllerImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/hud/FrontMenuTopImpl.h"
#include "game/hud/GUIMainImpl.h"
#include "game/menus/GUILexiconImpl.h"
#include "game/menus/IngameOptionsImpl.h"
#include "game/panels/GUIObjectivesImpl.h"
#include "game/panels/GUIPhotoalbumImpl.h"
#include "game/panels/GUIStatisticImpl.h"
#include "game/panels/HuntermodeImpl.h"
#include "game/panels/NewsMenuImpl.h"
#include "game/panels/ObjectInfoImpl.h"
#include "game/panels/ObjectInfoSubPanels.h"
#include "game/shell/EventData.h"
#include "game/shell/TimerImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/SymbolTable.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// No list can hold this many entries, so ItemOfButton's range test turns it into null. An item
// button carries it whenever its cell shows nothing.
constexpr uint32_t kNoItem = 0xFFFFFFFFu;
// The character code of Tab, handed to RegisterHandler as the key that ExitKeyPressed listens for.
constexpr int32_t kTabKey = 9;
// Radians the camera turns per rotation tick while a turn button is held.
constexpr float kTurnStep = 0.02f;

// Widget names in the bar's layout. The index ties three arrays together: entry 2, "plant", is
// m_CategoryButtons[2] and has kCategoryModes[2], which is build mode 6. Reordering one array
// means reordering the other as well.
const char16_t* const kCategoryNames[9] = {u"terraform", u"wayground", u"plant",
                                           u"fence",     u"animal",    u"device",
                                           u"staff",     u"service",   u"decoration"};
// The build mode of each category button, in the order above.
const uint32_t kCategoryModes[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
// Widget names of the sort buttons, parallel to kSortKinds: "sortprice" at index 3 stores sort
// kind 1 in its button.
const char16_t* const kSortNames[6] = {u"sortattractiveness", u"sortdefault",
                                       u"sortmaintenance",    u"sortprice",
                                       u"sortsellingprice",   u"sortseverity"};
// These values become the buttons' user data, and SortPressed copies them into m_SortKind, so they
// have to be the kinds the list sorting knows, in the order of kSortNames.
const uint32_t kSortKinds[6] = {4, 0, 3, 1, 2, 5};
// The order is the numbering WeatherIcon returns: its result 3 picks "lightsnow".
// UpdateWeatherPictures compares that result with the array index directly.
const char16_t* const kWeatherNames[8] = {u"clouds", u"cloudysun", u"lightrain", u"lightsnow",
                                          u"rain",   u"snow",      u"storm",     u"sun"};

// Sets one grey factor per button state. The parameters pair each look with its touched variant,
// while the state numbers run up, down, touched up, touched down, disabled, so the array below
// swaps the middle two.
void Colour(ButtonBase* button, float up, float upTouched, float down, float downTouched,
            float disabled)
{
    const float factors[5] = {up, down, upTouched, downTouched, disabled};
    for (int32_t state = 0; state < 5; ++state)
        button->SetStateVertexColor(state, factors[state], factors[state], factors[state], 1.0f);
}

// With these factors state 0 gets 1.0, state 1 gets 1.2, state 2 gets 1.1, state 3 gets 1.2 and
// state 4 gets 0.6: a pressed or checked look is brighter than the idle one, a disabled one
// darker.
void ToggleColours(ButtonBase* button)
{
    Colour(button, 1.0f, 1.1f, 1.2f, 1.2f, 0.6f);
}

// Collects the widgets of one name prefix into a grid of rows and columns and fails when the
// layout has none. The list argument is a pointer to the Layer getter, so one template serves
// buttons and pictures.
template <class T>
bool CollectRequired(Layer* layer, GUIAdmin<T>& (Layer::*list)(), const std::u16string& prefix,
                     WidgetGrid<T>& grid)
{
    // Init can run again on a newly loaded layout; without the clear, the grid would keep pointers
    // from the earlier one.
    grid.clear();
    CollectWidgetGrid((layer->*list)(), prefix, grid);
    return !grid.empty();
}

// Walks row by row and takes each row's own length, so rows may differ in width. The visitor gets
// the cell pointer as it is stored.
template <class Grid> void ForEachCell(const Grid& grid, const auto& visit)
{
    for (size_t row = 0; row < grid.size(); ++row)
        for (size_t column = 0; column < grid[row].size(); ++column)
            visit(row, column, grid[row][column]);
}

// Packs a cell into user data and leaves the low byte free for a flag: row 2, column 3 gives
// 0x20300, and with the flag set 0x20301. Readers mask both parts with 255, so a grid may have at
// most 256 rows and 256 columns.
uint32_t CellData(size_t row, size_t column)
{
    return static_cast<uint32_t>(row << 16 | column << 8);
}

bool HasVariable(GameObject& object, const std::string& name)
{
    return object.HasVariable(std::string_view(name));
}

// Looks for the price first as a 32-bit and then as a 16-bit variable, since a definition may hold
// either. On false the price argument is untouched, so callers must test the result.
bool FindPrice(GameObject& object, int64_t& price)
{
    const int32_t id = SYMBOLTABLE().FindId("price");
    if (id < 0)
        return false;
    // The comma expression stores the value first and then returns true.
    if (const int32_t* v = object.FindLongVariable(id))
        return price = *v, true;
    if (const int16_t* v = object.FindShortVariable(id))
        return price = *v, true;
    return false;
}

// A null layer counts as hidden, so callers can ask about screens whose layout has not been built.
bool LayerVisible(Layer* layer)
{
    return layer && layer->IsVisible();
}
} // namespace

// Searches kCategoryModes backwards, from mode to button. Modes without a category button, those
// above 8, give null; so does every mode before the layout has been built.
GraphicButton* FrontEndImpl::GetCategoryButton(size_t mode) const
{
    for (size_t i = 0; i < 9; ++i)
        if (kCategoryModes[i] == mode)
            return m_CategoryButtons[i];
    return nullptr;
}

// Accepts null, which lets callers pass a GridCell result or an optional layer without a test of
// their own. Update follows the change so that the widget takes over its new state.
void FrontEndImpl::ShowWidget(GUIBase* widget, bool visible)
{
    if (!widget)
        return;
    widget->SetVisible(visible);
    widget->Update();
}

// Returns a pointer to the live setting, not a copy: the bulldozer toggles write through it. Null
// means there are no objective settings, and the count is tested first because there would be
// nothing to index.
ObjectiveSetting* FrontEndImpl::CurrentStage() const
{
    GameObjectivesImpl& objectives = GAMEOBJECTIVES();
    if (objectives.GetSettingCount() == 0)
        return nullptr;
    return &objectives.GetSetting(objectives.GetSettingNr());
}

// ---- layout builder ---------------------------------------------------------------------------

bool FrontEndImpl::BuildWidgets()
{
    // Finds the bar's widgets first and attaches handlers only after the last lookup has
    // succeeded. One missing name makes the whole build, and with it Init, fail.
    for (size_t i = 0; i < 9; ++i)
        if (!Find(m_CategoryButtons[i], kCategoryNames[i]))
            return false;
    if (!Find(m_OptionsButton, u"options") || !Find(m_BulldozerButton, u"bulldozer") ||
        !Find(m_ExitButton, u"exitfrontend") || !Find(m_OpenButton, u"openfrontend") ||
        !Find(m_InfoButton, u"info") || !Find(m_PhotoAlbumButton, u"photoalbum") ||
        !Find(m_ObjectivesButton, u"objectives") || !Find(m_ScreenshotButton, u"screenshot"))
        return false;
    for (size_t i = 0; i < 6; ++i)
        if (!Find(m_SortButtons[i], kSortNames[i]))
            return false;
    if (!Find(m_UndoButton, u"undo") || !Find(m_RedoButton, u"redo") ||
        !Find(m_ZoomInButton, u"zoomin") || !Find(m_ZoomOutButton, u"zoomout") ||
        !Find(m_ZoomMaxInButton, u"zoommaxin") || !Find(m_ZoomMaxOutButton, u"zoommaxout"))
        return false;
    // These two locals only check that the layout has both pictures. The members stay null until
    // Init looks the pictures up again after the build list has been built.
    Picture* radar = nullptr;
    Picture* radarFov = nullptr;
    if (!Find(radar, u"radarmap") || !Find(radarFov, u"radarmapfov") ||
        !Find(m_TemperatureText, u"temperaturtext"))
        return false;
    Layer* root = GetLayer();
    if (!CollectRequired(root, &Layer::GetGraphicButtons, u"enabled", m_ModeEnabledButtons) ||
        !CollectRequired(root, &Layer::GetGraphicButtons, u"disabled", m_ModeDisabledButtons))
        return false;
    for (size_t i = 0; i < 8; ++i)
        if (!Find(m_WeatherIcons[i], kWeatherNames[i]))
            return false;
    if (!Find(m_ObjectIconsOffButton, u"objecticonsoff") ||
        !Find(m_ObjectIconsOnButton, u"objecticonson") || !Find(m_TurnRightButton, u"turnright") ||
        !Find(m_TurnLeftButton, u"turnleft"))
        return false;

    // Zooming listens for the press, not the click, because it goes on for as long as the button
    // is held; the other commands here act once per click.
    m_ZoomInButton->AddEventHandler(GUIBase::EventLeftPressed, [this] { ZoomInPressed(); });
    m_ZoomOutButton->AddEventHandler(GUIBase::EventLeftPressed, [this] { ZoomOutPressed(); });
    m_ScreenshotButton->AddEventHandler(GUIBase::EventLeftClick, [this] { ScreenshotPressed(); });
    m_OpenButton->AddEventHandler(GUIBase::EventLeftClick, [this] { OpenPressed(); });
    m_ExitButton->AddEventHandler(GUIBase::EventLeftClick, [this] { ExitPressed(); });
    m_ZoomMaxInButton->AddEventHandler(GUIBase::EventLeftClick, [this] { ZoomMaxInPressed(); });
    m_ZoomMaxOutButton->AddEventHandler(GUIBase::EventLeftClick, [this] { ZoomMaxOutPressed(); });
    m_UndoButton->AddEventHandler(GUIBase::EventLeftClick, [this] { UndoPressed(); });
    m_RedoButton->AddEventHandler(GUIBase::EventLeftClick, [this] { RedoPressed(); });
    m_BulldozerButton->AddEventHandler(GUIBase::EventLeftClick, [this] { BulldozerPressed(); });
    m_OptionsButton->AddEventHandler(GUIBase::EventLeftClick, [this] { OptionsPressed(); });
    m_ObjectivesButton->AddEventHandler(GUIBase::EventLeftClick, [this] { ObjectivesPressed(); });
    m_InfoButton->AddEventHandler(GUIBase::EventLeftClick, [this] { InfoPressed(); });
    m_PhotoAlbumButton->AddEventHandler(GUIBase::EventLeftClick, [this] { PhotoAlbumPressed(); });
    // The open button's visibility doubles as the record of whether the bar is collapsed: Show,
    // UpdateTimed and UpdateWeatherPictures read it. It starts hidden, so the bar counts as open.
    ShowWidget(m_OpenButton, false);

    // The user data is the flag value a click will set, not the state the button stands for: the
    // "off" button carries 1 and turns the icons on, the "on" button carries 0 and turns them off.
    m_ObjectIconsOffButton->SetUserData(1);
    m_ObjectIconsOnButton->SetUserData(0);
    for (GraphicButton* button : {m_ObjectIconsOffButton, m_ObjectIconsOnButton})
        button->AddEventHandlerWithSender(GUIBase::EventLeftClick,
                                          [this](GUIBase* sender) { ObjectIconsPressed(sender); });
    ShowWidget(m_ObjectIconsOffButton, false);

    RegisterHandler(
        "FrontEndImpl::ExitKeyPressed",
        [this](const EventData& event) { return ExitKeyPressed(event); }, evtKeyPress, kTabKey);

    for (size_t i = 0; i < 6; ++i)
    {
        // SortPressed narrows this to uint8_t, so a kind has to fit in one byte.
        m_SortButtons[i]->SetUserData(kSortKinds[i]);
        m_SortButtons[i]->AddEventHandlerWithSender(GUIBase::EventLeftClick, [this](GUIBase* sender)
                                                    { SortPressed(sender); });
    }

    m_BulldozerButton->SetButtonType(1);
    ToggleColours(m_BulldozerButton);
    for (size_t i = 0; i < 9; ++i)
    {
        GraphicButton* button = m_CategoryButtons[i];
        ToggleColours(button);
        button->SetButtonType(2);
        // CategoryPressed reads the mode back from here, so it needs no knowledge of the button
        // order.
        button->SetUserData(kCategoryModes[i]);
        button->AddEventHandlerWithSender(GUIBase::EventLeftClick,
                                          [this](GUIBase* sender) { CategoryPressed(sender); });
    }
    // Both mode grids store only the cell. No flag bit is needed, since each grid has its own
    // handler. The buttons stay hidden until UpdateBuildModeToggles shows one of each pair in the
    // level editor.
    ForEachCell(m_ModeEnabledButtons,
                [this](size_t row, size_t column, GraphicButton* button)
                {
                    button->SetUserData(CellData(row, column));
                    button->AddEventHandlerWithSender(GUIBase::EventLeftClick,
                                                      [this](GUIBase* sender)
                                                      { BuildModeEnabledPressed(sender); });
                    ShowWidget(button, false);
                });
    ForEachCell(m_ModeDisabledButtons,
                [this](size_t row, size_t column, GraphicButton* button)
                {
                    button->SetUserData(CellData(row, column));
                    button->AddEventHandlerWithSender(GUIBase::EventLeftClick,
                                                      [this](GUIBase* sender)
                                                      { BuildModeDisabledPressed(sender); });
                    ShowWidget(button, false);
                });
    return true;
}

bool FrontEndImpl::BuildListWidgets()
{
    // The build list is a screen with its own layout. This loads it, collects its grids, creates
    // the name texts and ends with the scroll bar; any required piece that is missing makes it
    // return false.
    if (!m_BuildList.LoadLayout())
        return false;
    Layer* list = m_BuildList.GetLayer();
    // Hidden until OpenBuildList shows it. ShowBuildList and UpdateBuildOptionIcons return at once
    // while it is hidden.
    list->SetVisible(false);
    const auto buttons = &Layer::GetGraphicButtons;
    const auto pictures = &Layer::GetPictures;
    if (!CollectRequired(list, buttons, u"object", m_ItemButtons) ||
        !CollectRequired(list, buttons, u"enabled", m_EnabledButtons) ||
        !CollectRequired(list, buttons, u"disabled", m_DisabledButtons) ||
        !CollectRequired(list, buttons, u"visible", m_VisibleButtons) ||
        !CollectRequired(list, buttons, u"invisible", m_InvisibleButtons) ||
        !CollectRequired(list, buttons, u"researchable", m_ResearchableButtons) ||
        !CollectRequired(list, buttons, u"unresearchable", m_UnresearchableButtons))
        return false;
    if (!m_BuildList.Find(m_BuildListExitButton, u"exitbuildoptions"))
        return false;
    // The digit texts and the two marketing grids are optional: they are cleared and collected
    // without a test for emptiness. Code that uses them goes through GridCell and ShowWidget, or
    // walks the grid, and so copes with a layout that lacks them.
    m_DigitTexts.clear();
    CollectWidgetGrid(list->GetTexts(), u"digit", m_DigitTexts);
    m_MarketingButtons.clear();
    m_NotMarketingButtons.clear();
    CollectWidgetGrid(list->GetGraphicButtons(), u"marketing", m_MarketingButtons);
    CollectWidgetGrid(list->GetGraphicButtons(), u"notmarketing", m_NotMarketingButtons);
    const std::pair<const char16_t*, WidgetGrid<Picture>*> pictureGrids[] = {
        {u"active", &m_ActivePictures},
        {u"inactive", &m_InactivePictures},
        {u"inprogress", &m_InProgressPictures},
        {u"paused", &m_PausedPictures},
        {u"digit", &m_DigitPictures},
        {u"bankrupt", &m_BankruptPictures},
        {u"progressscaleback", &m_ProgressBackPictures},
        {u"progressscale", &m_ProgressPictures},
        {u"locked", &m_LockedPictures},
    };
    for (const auto& [prefix, grid] : pictureGrids)
        if (!CollectRequired(list, pictures, prefix, *grid))
            return false;
    m_BuildListExitButton->AddEventHandler(GUIBase::EventLeftClick,
                                           [this] { BuildListExitPressed(); });

    // The texture the layout gives the first item button is kept as the picture for items without
    // an icon. It has to be read now, before PresentItem overwrites the button's textures. The
    // grid is known not to be empty at this point.
    m_ItemButtons[0][0]->GetStateTexture(0, m_DefaultItemTexture, m_DefaultItemFolder);
    // The names are created here, not collected from the layout, one for each item button and in
    // the same row and column order, so the same cell address finds both. The assign also drops
    // the pointers of an earlier call.
    m_ItemTexts.assign(m_ItemButtons.size(), {});
    for (size_t row = 0; row < m_ItemButtons.size(); ++row)
        for (GraphicButton* button : m_ItemButtons[row])
        {
            Text* text = list->CreateText(u"Text");
            if (!text)
                return false;
            m_ItemTexts[row].push_back(text);
            int16_t x = 0, y = 0;
            uint16_t width = 0, height = 0;
            // The text takes over the button's rectangle, so the name of an item without an icon
            // appears where its picture would be.
            button->GetPixelPosition(x, y);
            button->GetPixelSize(width, height);
            text->SetPixelPosition(x, y);
            text->SetPixelSize(width, height);
            button->SetVisible(false);
            text->SetVisible(false);
            // A fresh button stands for no item until PresentItem stores a list index in it.
            button->SetUserData(kNoItem);
            button->AddEventHandlerWithSender(GUIBase::EventLeftClick,
                                              [this](GUIBase* sender) { ItemPressed(sender); });
            text->SetBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
            text->SetTextAlignment(15);
            button->SetButtonType(2);
            ToggleColours(button);
            button->Update();
            text->Update();
        }

    // Prepares one toggle grid. The low bit tells ToggleOptionBit what a press does: 1 clears the
    // option bit, 0 sets it. The cell in the upper bytes leads back to the item button it belongs
    // to.
    const auto bindToggles = [this](const WidgetGrid<GraphicButton>& grid, uint32_t clear,
                                    void (FrontEndImpl::*handler)(GUIBase*))
    {
        ForEachCell(grid,
                    [&](size_t row, size_t column, GraphicButton* button)
                    {
                        button->SetUserData(CellData(row, column) | clear);
                        // The click handler copies this and the member pointer, because it runs
                        // long after bindToggles has returned and its parameters are gone.
                        // Capturing by reference is fine only for the outer lambda, which
                        // ForEachCell uses up at once.
                        button->AddEventHandlerWithSender(GUIBase::EventLeftClick,
                                                          [this, handler](GUIBase* sender)
                                                          { (this->*handler)(sender); });
                        button->SetVisible(false);
                    });
    };
    // A button that shows a set option gets 1 and its opposite gets 0. The "visible" button at row
    // 1, column 2 therefore carries 0x10201, and a press on it makes the item invisible.
    bindToggles(m_VisibleButtons, 1, &FrontEndImpl::VisibleTogglePressed);
    bindToggles(m_InvisibleButtons, 0, &FrontEndImpl::VisibleTogglePressed);
    bindToggles(m_EnabledButtons, 1, &FrontEndImpl::EnabledTogglePressed);
    bindToggles(m_DisabledButtons, 0, &FrontEndImpl::EnabledTogglePressed);
    bindToggles(m_ResearchableButtons, 1, &FrontEndImpl::ResearchableTogglePressed);
    bindToggles(m_UnresearchableButtons, 0, &FrontEndImpl::ResearchableTogglePressed);
    bindToggles(m_MarketingButtons, 1, &FrontEndImpl::MarketingTogglePressed);
    bindToggles(m_NotMarketingButtons, 0, &FrontEndImpl::MarketingTogglePressed);
    for (WidgetGrid<Picture>* grid :
         {&m_ActivePictures, &m_InactivePictures, &m_InProgressPictures, &m_PausedPictures,
          &m_DigitPictures, &m_ProgressBackPictures, &m_ProgressPictures, &m_LockedPictures})
        ForEachCell(*grid, [](size_t, size_t, Picture* picture) { picture->SetVisible(false); });

    if (!m_BuildList.Find(m_ScrollBar, u"scroll"))
        return false;
    m_ScrollBar->SetAdjustment(0);
    // Moving the thumb changes which items the cells stand for, so the page and the editor's
    // toggles both have to be redone. The toggles are registered second because they read the item
    // indices that ShowBuildList writes on the buttons.
    m_ScrollBar->AddEventHandler(GUIBase::EventMoved, [this] { ShowBuildList(); });
    m_ScrollBar->AddEventHandler(GUIBase::EventMoved, [this] { UpdateBuildOptionIcons(); });
    m_ScrollBar->SetArrowStep(1);
    m_ScrollBar->SetVisible(true);
    m_ScrollBar->Update();
    return true;
}

// Builds the front end in dependent steps: clear the old state, load both layouts, read the
// catalogue, hook up the radar, create the bulldozer toggles, start the panels, and only then
// close everything and begin the timed updates.
bool FrontEndImpl::Init()
{
    Reset();
    // Cleared before the layout loads, so that a failed Init leaves null here and not pointers
    // into an earlier layout.
    m_RadarMap = nullptr;
    m_RadarMapFov = nullptr;
    // The order matters: BuildWidgets searches the layer that LoadLayout creates. The first
    // failure stops the chain, before the catalogue is read or a timer is started.
    if (!LoadLayout() || !BuildWidgets() || !BuildListWidgets())
        return false;
    ReadCatalogue();

    // The results need no test, because BuildWidgets has already failed the whole Init if either
    // picture is missing.
    Find(m_RadarMap, u"radarmap");
    Find(m_RadarMapFov, u"radarmapfov");
    // Press and repeat share one handler, so holding the button keeps moving the camera to the
    // point under the mouse.
    m_RadarMap->AddEventHandler(GUIBase::EventLeftPressed, [this] { RadarMapPressed(); });
    m_RadarMap->AddEventHandler(GUIBase::EventLeftRepeat, [this] { RadarMapPressed(); });
    m_RadarMap->SetIgnoreMouse(false);
    // The outline must not take the mouse, as only the map picture has the handlers.
    m_RadarMapFov->SetIgnoreMouse(true);
    ShowRadarTexture();
    ShowRadarFovTexture();
    m_TemperatureText->SetTextAlignment(14);

    // The level editor's bulldozer toggles sit in the bulldozer button's lower right corner.
    Layer* root = GetLayer();
    // The first "enabled" button of the build list serves as the pattern: its size, texture offset
    // and texture scale are copied so that the bulldozer toggles look like the toggles on the
    // items.
    GraphicButton* firstEnabled = m_EnabledButtons[0][0];
    int16_t x = 0, y = 0;
    uint16_t width = 0, height = 0, toggleWidth = 0, toggleHeight = 0;
    m_BulldozerButton->GetPixelPosition(x, y);
    m_BulldozerButton->GetPixelSize(width, height);
    firstEnabled->GetPixelSize(toggleWidth, toggleHeight);
    float offsetX = 0.0f, offsetY = 0.0f, scaleX = 1.0f, scaleY = 1.0f;
    firstEnabled->GetStateTextureOffset(0, offsetX, offsetY);
    firstEnabled->GetStateTextureScale(0, scaleX, scaleY);
    const std::pair<GraphicButton**, const char16_t*> toggles[] = {
        {&m_BulldozerEnabledButton, u"BulldozerEnabled"},
        {&m_BulldozerDisabledButton, u"BulldozerDisabled"}};
    for (const auto& [field, name] : toggles)
    {
        // The member is assigned before the null test, so a failed creation leaves null there,
        // which ShowWidget accepts.
        GraphicButton* toggle = root->CreateGraphicButton(name);
        *field = toggle;
        if (!toggle)
            return false;
        toggle->SetUseVertexColor(true);
        // The corner is the button's far edge less the toggle's size: a button at x 100 that is 64
        // wide puts a toggle 16 wide at 148.
        toggle->SetPixelPosition(static_cast<int16_t>(x + width - toggleWidth),
                                 static_cast<int16_t>(y + height - toggleHeight));
        toggle->SetPixelSize(toggleWidth, toggleHeight);
        // The address of the member being filled tells the two passes of the loop apart.
        toggle->SetStateTexture(0,
                                field == &m_BulldozerEnabledButton ? "enabled_tgb" : "disabled_tgb",
                                "Menu/buildoptions");
        toggle->SetStateTextureOffset(0, offsetX, offsetY);
        toggle->SetStateTextureScale(0, scaleX, scaleY);
        Colour(toggle, 1.0f, 1.1f, 0.7f, 0.8f, 0.6f);
        toggle->SetVisible(false);
    }
    m_BulldozerEnabledButton->AddEventHandler(GUIBase::EventLeftClick,
                                              [this] { BulldozerEnabledPressed(); });
    m_BulldozerDisabledButton->AddEventHandler(GUIBase::EventLeftClick,
                                               [this] { BulldozerDisabledPressed(); });

    // PresentItem shortens the progress bars in place, so the full size and texture scale are
    // noted here once. They come from the first cell and are used for all cells.
    Picture* progress = m_ProgressPictures[0][0];
    progress->GetSize(m_ProgressSize[0], m_ProgressSize[1]);
    progress->GetTextureScale(m_ProgressTextureScale[0], m_ProgressTextureScale[1]);

    // The three panels are started separately and their results kept, so one that fails does not
    // stop the others from being started. The results are joined only in the return value, after
    // the bar's own setup is finished.
    const bool top = FRONTMENUTOP().Init();
    const bool objectives = GUIOBJECTIVES().Init();
    const bool album = GUIPHOTOALBUM().Init();
    // Opening the album collapses the bar, so the album's cancel event has to bring it back.
    if (Layer* albumLayer = GUIPHOTOALBUM().GetLayer())
        albumLayer->AddEventHandler(GUIBase::EventCancel, [this] { PhotoAlbumClosed(); });
    // The front end starts collapsed and without a category; Show makes it appear later.
    CloseAll();
    UpdateBuildOptionIcons();
    AddTimer(
        1.0f, [this] { UpdateTimed(); }, true);
    // Registered without a key, since RotationTimed checks the two turn buttons itself on each
    // timer event.
    RegisterHandler(
        "FrontEndImpl::RotationTimed",
        [this](const EventData& event) { return RotationTimed(event); }, evtTimer);
    return top && objectives && album;
}

// ---- categories and build modes ---------------------------------------------------------------

void FrontEndImpl::CloseAllCategories()
{
    // Leaves m_CurrentBuildMode alone, unlike CloseAll. After ExitPressed, which calls this, Show
    // can therefore still fill the list for the category that was open last.
    if (!GetLayer())
        return;
    for (GraphicButton* button : m_CategoryButtons)
        if (button)
        {
            button->SetChecked(false);
            button->Update();
        }
    if (Layer* list = m_BuildList.GetLayer())
        ShowWidget(list, false);
}

// Hides the top bar, the news and the whole bar, the open button with it. ExitPressed differs in
// that it keeps the root layer visible with only the open button on it.
void FrontEndImpl::CloseAll()
{
    FRONTMENUTOP().Hide();
    NEWSMENU().Hide();
    if (GetLayer())
        ShowWidget(GetLayer(), false);
    CloseAllCategories();
    // 255 stands for no category. It fails every test against kBuildModeCount, and cast to int8_t
    // it becomes -1, a mode for which FillCategoryList leaves the list unchanged.
    m_CurrentBuildMode = 255;
}

// Applies the current stage's build modes to the nine category buttons. The editor may use them
// all, whatever the stage says.
void FrontEndImpl::UpdateCategoryButtons()
{
    if (!GetLayer() || !m_CategoryButtons[0])
        return;
    const bool editor = LEVELEDITOR().IsActive();
    // Without an entry for any objective setting there is no bit to read, so the buttons keep
    // their state.
    if (m_Options.modes[0].empty())
        return;
    const uint16_t setting = GAMEOBJECTIVES().GetSettingNr();
    bool close = false;
    for (size_t i = 0; i < 9; ++i)
    {
        GraphicButton* button = m_CategoryButtons[i];
        button->SetDisabled(!editor && !ReadBuildBit(m_Options.modes[kCategoryModes[i]], setting));
        button->Update();
        // A category that is open while the new stage forbids it has to be closed. The flag delays
        // this until after the loop, so that every button is updated first.
        close |= button->IsChecked() && button->IsDisabled();
    }
    if (close)
        CloseAllCategories();
}

// Shows for each build mode one button of its pair, "enabled" while the stage opens the mode and
// "disabled" while it does not. Outside the editor, for cells past the last mode and for modes
// without bits, both are hidden.
void FrontEndImpl::UpdateBuildModeToggles()
{
    const bool editor = LEVELEDITOR().IsActive();
    const uint16_t setting = GAMEOBJECTIVES().GetSettingNr();
    // Modes are counted in walking order here, while the click handlers compute 3 * row + column.
    // The two agree only as long as the grid's rows hold three buttons each.
    size_t mode = 0;
    ForEachCell(m_ModeEnabledButtons,
                [&](size_t row, size_t column, GraphicButton* enabled)
                {
                    const bool shown =
                        editor && mode < kBuildModeCount && !m_Options.modes[mode].empty();
                    const bool open = shown && ReadBuildBit(m_Options.modes[mode], setting);
                    ShowWidget(enabled, shown && open);
                    ShowWidget(GridCell(m_ModeDisabledButtons, row, column), shown && !open);
                    ++mode;
                });
}

// The "enabled" button is the one on show while the mode is open, so pressing it closes the mode
// for the current stage. UpdateBuildModeToggles then swaps in its counterpart.
void FrontEndImpl::BuildModeEnabledPressed(GUIBase* sender)
{
    if (!sender)
        return;
    const uint32_t data = sender->GetUserData();
    // Undoes CellData for a grid three buttons wide: row 2, column 1 is mode 7. The range test
    // below drops cells that lie past the last mode.
    const size_t mode = 3 * (data >> 16 & 255) + (data >> 8 & 255);
    if (mode < kBuildModeCount)
    {
        BuildBits& bits = m_Options.modes[mode];
        const uint16_t setting = GAMEOBJECTIVES().GetSettingNr();
        // The bit list may be shorter than the stage number, for example when there are no
        // settings; such a press changes nothing.
        if (setting < bits.size())
            bits[setting] = false;
    }
    UpdateBuildModeToggles();
}

// Counterpart of BuildModeEnabledPressed, with the same cell decoding: the "disabled" button is on
// show while the mode is closed, and pressing it opens the mode.
void FrontEndImpl::BuildModeDisabledPressed(GUIBase* sender)
{
    if (!sender)
        return;
    const uint32_t data = sender->GetUserData();
    const size_t mode = 3 * (data >> 16 & 255) + (data >> 8 & 255);
    if (mode < kBuildModeCount)
    {
        BuildBits& bits = m_Options.modes[mode];
        const uint16_t setting = GAMEOBJECTIVES().GetSettingNr();
        if (setting < bits.size())
            bits[setting] = true;
    }
    UpdateBuildModeToggles();
}

// Switches the list to the sender's category and opens it. The calls before OpenBuildList redraw a
// list that is already open; on a hidden one the drawing steps return at once, and OpenBuildList
// does the work.
void FrontEndImpl::CategoryPressed(GUIBase* sender)
{
    if (!sender)
        return;
    m_CurrentBuildMode = static_cast<uint8_t>(sender->GetUserData());
    // ShowBuildList takes the first item from the thumb position, so a new category has to start
    // from the top.
    if (m_ScrollBar)
        m_ScrollBar->SetThumbPos(0);
    FillCategoryList(static_cast<int8_t>(m_CurrentBuildMode));
    ShowBuildList();
    UpdateBuildOptionIcons();
    OpenBuildList();
    // An item chosen in the previous category must not stay chosen, and its info panel closes with
    // it.
    ClearChosenItem();
}

// Refills the list of the open category in the new order. The thumb stays where it is, so the same
// rows are shown with whatever items the sorting has put there.
void FrontEndImpl::SortPressed(GUIBase* sender)
{
    if (!sender)
        return;
    m_SortKind = static_cast<uint8_t>(sender->GetUserData());
    FillCategoryList(static_cast<int8_t>(m_CurrentBuildMode));
    ShowBuildList();
    UpdateBuildOptionIcons();
}

void FrontEndImpl::OpenBuildList()
{
    Layer* list = m_BuildList.GetLayer();
    if (!list)
        return;
    // The layer must be visible before the list is filled and drawn, because ShowBuildList and
    // UpdateBuildOptionIcons do nothing on a hidden one.
    ShowWidget(list, true);
    ShowWidget(m_BuildListExitButton, true);
    // The object-info panel's pick modes list what the shown object can research, advertise
    // or produce; otherwise the open category.
    const ObjectInfoImpl& info = OBJECTINFO();
    if (info.IsResearchMode())
        FillResearchList();
    else if (info.IsMarketingMode())
        FillMarketingList();
    else if (info.IsFoodProductionMode())
        FillFoodProductionList();
    else
        FillCategoryList(static_cast<int8_t>(m_CurrentBuildMode));
    ShowBuildList();
    UpdateBuildOptionIcons();
}

// ---- the list's pages -------------------------------------------------------------------------

void FrontEndImpl::RaiseBuildList()
{
    // Each BringToFront puts its widget over those raised before, so the order of the calls is the
    // stacking order, with the names and digits on top. ShowBuildList and UpdateBuildOptionIcons
    // both end here when they have redrawn the cells.
    Layer* list = m_BuildList.GetLayer();
    if (!LayerVisible(list))
        return;
    // In front: the list's panel, then the item buttons, their state pictures, the editor's
    // toggles and the names.
    // Within the list only: raising the layer itself would put it over screens opened since.
    if (Picture* panel = list->FindPicture(u"buildoptionsback"))
        panel->BringToFront();
    for (GUIBase* widget :
         {static_cast<GUIBase*>(m_ScrollBar), static_cast<GUIBase*>(m_BuildListExitButton)})
        if (widget)
            widget->BringToFront();
    // The inner lambda takes the common base class, so the same helper raises grids of buttons,
    // pictures and texts.
    const auto raise = [](const auto& grid)
    { ForEachCell(grid, [](size_t, size_t, GUIBase* widget) { widget->BringToFront(); }); };
    raise(m_ItemButtons);
    for (const WidgetGrid<Picture>* grid :
         {&m_ActivePictures, &m_InactivePictures, &m_InProgressPictures, &m_PausedPictures,
          &m_DigitPictures, &m_BankruptPictures, &m_ProgressBackPictures, &m_ProgressPictures,
          &m_LockedPictures})
        raise(*grid);
    for (const WidgetGrid<GraphicButton>* grid :
         {&m_EnabledButtons, &m_DisabledButtons, &m_VisibleButtons, &m_InvisibleButtons,
          &m_ResearchableButtons, &m_UnresearchableButtons, &m_MarketingButtons,
          &m_NotMarketingButtons})
        raise(*grid);
    raise(m_ItemTexts);
    raise(m_DigitTexts);
}

// The pointer refers into m_CurrentList and is good only until the list is filled again. An index
// left over from a longer list gives null once it lies past the end.
const BuildItem* FrontEndImpl::ItemOfButton(const GUIBase* button) const
{
    if (!button)
        return nullptr;
    const uint32_t index = button->GetUserData();
    return index < m_CurrentList.size() ? &m_CurrentList[index] : nullptr;
}

// Draws the page at the scroll position: it applies the stage's bulldozer and zoom permissions,
// sets the scroll bar to the list's length, gives each cell its item through PresentItem, and
// finally redoes the checks and the stacking order.
void FrontEndImpl::ShowBuildList()
{
    Layer* list = m_BuildList.GetLayer();
    if (!LayerVisible(list) || m_ItemButtons.empty())
        return;
    if (const ObjectiveSetting* stage = CurrentStage())
    {
        m_BulldozerButton->SetDisabled(!stage->bulldozer);
        for (GraphicButton* zoom :
             {m_ZoomInButton, m_ZoomOutButton, m_ZoomMaxInButton, m_ZoomMaxOutButton})
            zoom->SetDisabled(!stage->zoom);
        for (GraphicButton* button : {m_BulldozerButton, m_ZoomInButton, m_ZoomOutButton,
                                      m_ZoomMaxInButton, m_ZoomMaxOutButton})
            button->Update();
    }
    const ObjectInfoImpl& info = OBJECTINFO();
    // In a pick mode the list holds research subjects, campaigns or products. It is then shown
    // even though no category may be open.
    const bool pickMode =
        info.IsResearchMode() || info.IsMarketingMode() || info.IsFoodProductionMode();
    if (m_CurrentBuildMode >= kBuildModeCount && !pickMode)
    {
        // No category and no pick mode: empty cells, without their names and overlays.
        ForEachCell(m_ItemButtons,
                    [this](size_t row, size_t column, GraphicButton* button)
                    {
                        button->SetUserData(kNoItem);
                        ShowWidget(button, false);
                        ShowWidget(GridCell(m_ItemTexts, row, column), false);
                        for (const WidgetGrid<Picture>* grid :
                             {&m_BankruptPictures, &m_LockedPictures, &m_InProgressPictures,
                              &m_ProgressBackPictures, &m_ProgressPictures})
                            ShowWidget(GridCell(*grid, row, column), false);
                    });
        m_ScrollBar->SetDisabled(true);
        m_ScrollBar->SetThumbPos(0);
        m_ScrollBar->Update();
        return;
    }
    // The first row's width counts for all rows, both for the paging and for the first index.
    const size_t columns = m_ItemButtons[0].size();
    const size_t rows = m_ItemButtons.size();
    const size_t count = m_CurrentList.size();
    // A list that does not fill the page needs no scrolling, and an empty list lands here too.
    // That keeps the count - 1 below from wrapping around at zero.
    if (count < columns * rows)
    {
        m_ScrollBar->SetDisabled(true);
        m_ScrollBar->SetThumbPos(0);
    }
    else
    {
        // Index of the last row that holds an item: 30 items in 4 columns give 29 / 4 = 7, so the
        // thumb runs from 0 to 7 and at 7 the last row stands at the top of the page.
        const int32_t last = static_cast<int32_t>((count - 1) / columns);
        m_ScrollBar->SetThumbRange(0, last);
        // A page step is one page of rows, but no longer than the whole range.
        m_ScrollBar->SetPageStep(std::min<int32_t>(last, static_cast<int32_t>(rows)));
        m_ScrollBar->SetThumbStep(1);
        // This happens only with a single-row grid that the items fill exactly, where there is no
        // second row to go to.
        m_ScrollBar->SetDisabled(last == 0);
    }
    m_ScrollBar->Update();
    // The thumb counts rows, not items: position 2 with 4 columns starts the page at item 8. A
    // negative position is taken as 0.
    size_t index = columns * static_cast<size_t>(std::max(0, m_ScrollBar->GetThumbPos()));
    ForEachCell(m_ItemButtons,
                [&](size_t row, size_t column, GraphicButton* button)
                {
                    const bool shown = index < count;
                    Picture* bankrupt = GridCell(m_BankruptPictures, row, column);
                    Picture* locked = GridCell(m_LockedPictures, row, column);
                    Text* text = GridCell(m_ItemTexts, row, column);
                    Picture* inProgress = GridCell(m_InProgressPictures, row, column);
                    Picture* progressBack = GridCell(m_ProgressBackPictures, row, column);
                    Picture* progress = GridCell(m_ProgressPictures, row, column);
                    // Everything in a filled cell is switched on first; PresentItem then hides
                    // what does not apply to the item. Cells past the end of the list are switched
                    // off completely.
                    button->SetVisible(shown);
                    for (GUIBase* widget : std::initializer_list<GUIBase*>{
                             bankrupt, text, inProgress, progressBack, progress, locked})
                        if (widget)
                            widget->SetVisible(shown);
                    // Cleared before PresentItem stores the index, so a cell left empty on the
                    // last page does not answer clicks with an item from the page before.
                    button->SetUserData(kNoItem);
                    if (shown)
                        PresentItem(index, row, column);
                    // Updates come last, when visibility, texture and disabled state are all
                    // settled for the cell.
                    for (GUIBase* widget : std::initializer_list<GUIBase*>{
                             button, locked, bankrupt, text, inProgress, progressBack, progress})
                        if (widget)
                            widget->Update();
                    ++index;
                });
    // Needs the indices, visibility and disabled states written by the loop above, so it cannot
    // run earlier.
    UpdateItemChecks();
    RaiseBuildList();
}

// Fills one cell from the item at the list index: icon or name, overlays, hint and the lock. The
// caller has switched the cell's widgets on and updates them afterwards.
void FrontEndImpl::PresentItem(size_t index, size_t row, size_t column)
{
    const BuildItem& item = m_CurrentList[index];
    GraphicButton* button = m_ItemButtons[row][column];
    Picture* bankrupt = GridCell(m_BankruptPictures, row, column);
    Picture* locked = GridCell(m_LockedPictures, row, column);
    Text* text = GridCell(m_ItemTexts, row, column);
    const uint16_t setting = GAMEOBJECTIVES().GetSettingNr();
    const BuildItemOptions& options = m_Options.Get(item.folder, item.name);
    const ObjectInfoImpl& info = OBJECTINFO();
    // In the marketing mode the enabled bit is not asked; there the price alone decides whether
    // the entry can be used.
    const bool enabled = ReadBuildBit(options.enabled, setting) || info.IsMarketingMode();
    const bool visible = ReadBuildBit(options.visible, setting);
    // Picking a research subject does not buy the item, so its price does not count in that mode.
    const bool affordable = info.IsResearchMode() || CanAfford(item.name, item.folder);
    const bool usable = enabled && affordable;
    if (bankrupt)
        bankrupt->SetVisible(!affordable);

    // Start from the layout's own picture; only an item with an icon replaces it with the texture
    // of its name from its folder.
    std::string textureName = m_DefaultItemTexture;
    std::string textureFolder = m_DefaultItemFolder;
    if (item.hasIcon)
    {
        textureName = WideToNarrow(item.name);
        textureFolder = "menu/buildoptions/" + WideToNarrow(item.folder);
    }
    // All five states get the same texture, so a button's states differ only in the vertex colours
    // set by ToggleColours.
    for (int32_t state : {0, 2, 1, 3, 4})
        button->SetStateTexture(state, textureName, textureFolder);
    // The name stands in for a missing icon; with an icon it would cover the picture.
    if (text)
        text->SetVisible(!item.hasIcon);
    // The pick modes' overlays: a running campaign, the research target with its progress, a
    // product in production.
    const ActionOverlay overlay = ItemOverlay(item);
    if (Picture* progress = GridCell(m_ProgressPictures, row, column);
        progress && overlay.researching && overlay.progress >= 0.0f)
    {
        // Width and texture scale shrink by the same factor, so the bar is cut off and not
        // squeezed: at progress 0.25 a full width of 0.2 becomes 0.05 and shows the first quarter
        // of the texture. The height stays as the layout set it.
        progress->SetSize(overlay.progress * m_ProgressSize[0], m_ProgressSize[1]);
        progress->SetTextureScale(overlay.progress * m_ProgressTextureScale[0],
                                  m_ProgressTextureScale[1]);
    }
    const bool busy = overlay.running || overlay.producing || overlay.researching;
    if (Picture* picture = GridCell(m_InProgressPictures, row, column))
        picture->SetVisible(busy);
    for (const WidgetGrid<Picture>* grid : {&m_ProgressBackPictures, &m_ProgressPictures})
        if (Picture* picture = GridCell(*grid, row, column))
            picture->SetVisible(overlay.researching);

    // The hint is set for every cell that shows an item, with an icon or without, since an icon
    // alone does not name the item.
    SetItemHint(row, column, item.name, item.folder);
    if (text)
        text->SetSourceText(item.name);
    // From here on ItemOfButton finds the item, which clicks, checks and the editor's toggles rely
    // on.
    button->SetUserData(static_cast<uint32_t>(index));
    // The editor shows and enables every item whatever its bits and price, because a hidden or
    // locked item must remain reachable for its toggles.
    if (LEVELEDITOR().IsActive())
    {
        button->SetDisabled(false);
        if (locked)
            locked->SetVisible(false);
        if (bankrupt)
            bankrupt->SetVisible(false);
        return;
    }
    // In the game the stage's visible bit has the last word. The name has to follow it, or it
    // would remain in the cell without its button.
    button->SetVisible(visible);
    if (text)
        text->SetVisible(visible && !item.hasIcon);
    // The lock covers both reasons for an unusable item, not enabled in the stage or too
    // expensive; the bankrupt picture set above marks only the second.
    button->SetDisabled(!usable);
    if (locked)
        locked->SetVisible(!usable);
}

// Works out what the object-info panel's action says about one item. A campaign is looked up by
// the item's name alone, while research and production depend on the object the panel shows;
// without that object the overlay stays as it was created.
FrontEndImpl::ActionOverlay FrontEndImpl::ItemOverlay(const BuildItem& item) const
{
    ActionOverlay overlay;
    const ObjectInfoImpl& info = OBJECTINFO();
    const std::string name = WideToNarrow(item.name);
    const std::string folder = WideToNarrow(item.folder);
    if (info.IsMarketingMode())
        overlay.running = AIMARKETINGSYSTEM().IsRunning(name);
    if (!info.IsResearchMode() && !info.IsFoodProductionMode())
        return overlay;
    std::shared_ptr<GameObject> shown;
    if (info.GetObject() == 0 || !GAMEOBJECTMANAGER().GetObjectPtr(info.GetObject(), shown) ||
        !shown)
        return overlay;
    const bool defined = DATA().HasItem(name, folder);
    bool found = false;
    if (info.IsResearchMode())
    {
        // The object's switch says that some research is running; for an item with a definition,
        // the stored name and folder must both match before it counts as the target.
        overlay.researching = shown->GetBoolVariable(RESEARCHACTIVATE);
        if (overlay.researching && defined)
            overlay.researching = shown->FindStringVariable(RESEARCHNAME, found) == name &&
                                  shown->FindStringVariable(RESEARCHFOLDER, found) == folder;
        if (overlay.researching && defined)
        {
            const GameObject definition(name, folder, true);
            bool hasRequired = false, hasProgress = false;
            // The object's progress value counts down from what the item's definition requires, so
            // the share done is one minus the quotient: 50 left of 200 gives 0.75.
            const float required = definition.FindFloatVariable(GENEREQUIRED, hasRequired);
            const float progress = shown->FindFloatVariable(RESEARCHPROGRESS, hasProgress);
            // A requirement of 0 or below, or progress past it, keeps the bar within 0..1.
            if (hasRequired && hasProgress)
                overlay.progress =
                    required > 0.0f ? std::clamp(1.0f - progress / required, 0.0f, 1.0f) : 0.0f;
        }
    }
    else if (shown->GetBoolVariable(FOODPRODUCTION) && defined)
    {
        // Pairs what a product offers, read from its definition, with the switch that tells
        // whether the shown object is making it. The first pair present on both sides decides, and
        // later ones are not looked at.
        static constexpr std::pair<int32_t, int32_t> kPairs[] = {
            {OFFERFISH, PRODFISHSTART},           {OFFERFORAGE, PRODFORAGESTART},
            {OFFERFRUIT, PRODFRUITSTART},         {OFFERGRAIN, PRODGRAINSTART},
            {OFFERVEGETABLE, PRODVEGETABLESTART}, {OFFERFLESH, PRODFLESHSTART},
            {OFFERBAMBOO, PRODBAMBOOSTART},       {OFFEREUCALYPTUS, PRODEUCALYPTUSSTART},
            {OFFERWATER, PRODWATERSTART}};
        const GameObject definition(name, folder, true);
        for (const auto& [offer, start] : kPairs)
            if (definition.HasFloatVariable(offer) && shown->HasBoolVariable(start))
            {
                overlay.producing = shown->GetBoolVariable(start);
                break;
            }
    }
    return overlay;
}

// The build-object panel is refreshed only if it is already open; calling Show without the test
// would open it.
void FrontEndImpl::RefreshBuildPanels()
{
    ShowBuildList();
    ObjectInfoBuildImpl& panel = OBJECTINFOBUILD();
    if (panel.IsShown())
        panel.Show(true);
}

// ---- level editor -----------------------------------------------------------------------------

void FrontEndImpl::UpdateBuildOptionIcons()
{
    // Gives each cell the toggles that match its item's bits in the current stage. It runs outside
    // the editor too, where editing is false for every cell and all toggles are hidden.
    if (!LayerVisible(m_BuildList.GetLayer()))
        return;
    const bool marketing = OBJECTINFO().IsMarketingMode();
    const bool editor = LEVELEDITOR().IsActive();
    const uint16_t setting = GAMEOBJECTIVES().GetSettingNr();
    ForEachCell(
        m_ItemButtons,
        [&](size_t row, size_t column, GraphicButton* button)
        {
            const BuildItem* item = ItemOfButton(button);
            // Empty cells and hidden buttons get no toggles, so a toggle on show belongs to an
            // item.
            const bool editing = editor && button->IsVisible() && item;
            bool enabled = false, visible = false, researchable = false;
            if (editing)
            {
                const BuildItemOptions& options = m_Options.Get(item->folder, item->name);
                enabled = ReadBuildBit(options.enabled, setting);
                visible = ReadBuildBit(options.visible, setting);
                researchable = ReadBuildBit(options.researchable, setting);
            }
            // The marketing mode uses its own pair of toggles in place of the usual ones. As an
            // example of the usual ones, an item that is visible, enabled and not researchable
            // shows "visible", "enabled" and "unresearchable".
            const bool plain = editing && !marketing;
            ShowWidget(GridCell(m_VisibleButtons, row, column), plain && visible && !researchable);
            ShowWidget(GridCell(m_InvisibleButtons, row, column),
                       plain && !visible && !researchable);
            ShowWidget(GridCell(m_EnabledButtons, row, column),
                       plain && enabled && visible && !researchable);
            ShowWidget(GridCell(m_DisabledButtons, row, column),
                       plain && !enabled && visible && !researchable);
            ShowWidget(GridCell(m_ResearchableButtons, row, column),
                       plain && researchable && visible);
            ShowWidget(GridCell(m_UnresearchableButtons, row, column),
                       plain && !researchable && visible);
            ShowWidget(GridCell(m_MarketingButtons, row, column), editing && marketing && visible);
            ShowWidget(GridCell(m_NotMarketingButtons, row, column),
                       editing && marketing && !visible);
            ShowWidget(GridCell(m_DigitTexts, row, column), false);
        });
    RaiseBuildList();
}

// Shared by the four toggle handlers; the member pointer names the bit list to change. The bit is
// written for the current stage only, and the icons are then redrawn so that the opposite button
// takes the sender's place.
void FrontEndImpl::ToggleOptionBit(GUIBase* sender, BuildBits BuildItemOptions::*list)
{
    if (!sender)
        return;
    const uint32_t data = sender->GetUserData();
    // The toggle knows only its cell. Going through the item button in that cell finds the right
    // item whichever page is shown.
    const BuildItem* item =
        ItemOfButton(GridCell(m_ItemButtons, data >> 16 & 255, data >> 8 & 255));
    if (item)
    {
        BuildBits& bits = m_Options.Get(item->folder, item->name).*list;
        const uint16_t setting = GAMEOBJECTIVES().GetSettingNr();
        // The low bit was given by bindToggles: 1 on a button that shows a set option, so the
        // press stores false, and 0 on its opposite, so the press stores true.
        if (setting < bits.size())
            bits[setting] = (data & 1) == 0;
    }
    UpdateBuildOptionIcons();
}

void FrontEndImpl::VisibleTogglePressed(GUIBase* sender)
{
    ToggleOptionBit(sender, &BuildItemOptions::visible);
}

// Edits the same visible bits as VisibleTogglePressed. Only the buttons differ, and
// UpdateBuildOptionIcons shows one pair or the other depending on the mode.
void FrontEndImpl::MarketingTogglePressed(GUIBase* sender)
{
    ToggleOptionBit(sender, &BuildItemOptions::visible);
}

void FrontEndImpl::EnabledTogglePressed(GUIBase* sender)
{
    ToggleOptionBit(sender, &BuildItemOptions::enabled);
}

void FrontEndImpl::ResearchableTogglePressed(GUIBase* sender)
{
    ToggleOptionBit(sender, &BuildItemOptions::researchable);
}

// Divides the bar between game and editor: the object-icon switch appears only outside the editor,
// the bulldozer permission only inside it, and the mode and item toggles are refreshed along with
// them.
void FrontEndImpl::UpdateEditorButtons()
{
    if (!GetLayer() || !m_ObjectIconsOffButton)
        return;
    const bool editor = LEVELEDITOR().IsActive();
    const bool icons = (GRAPHICSYSTEM().m_DisplayFlags & GraphicSystemImpl::kDisplayObjectIcons) != 0;
    // The button on show tells the present state, so "off" is visible while the flag is clear and
    // pressing it sets the flag.
    ShowWidget(m_ObjectIconsOffButton, !editor && !icons);
    ShowWidget(m_ObjectIconsOnButton, !editor && icons);
    UpdateBuildModeToggles();
    UpdateBuildOptionIcons();
    const ObjectiveSetting* stage = CurrentStage();
    // Without an objective setting there is no permission to edit, and both bulldozer toggles are
    // hidden.
    ShowWidget(m_BulldozerEnabledButton, editor && stage && stage->bulldozer);
    ShowWidget(m_BulldozerDisabledButton, editor && stage && !stage->bulldozer);
}

// The button shown while the stage allows the bulldozer takes the permission away. The bulldozer
// button itself follows when ShowBuildList next runs.
void FrontEndImpl::BulldozerEnabledPressed()
{
    if (ObjectiveSetting* stage = CurrentStage())
        stage->bulldozer = false;
    UpdateEditorButtons();
}

void FrontEndImpl::BulldozerDisabledPressed()
{
    if (ObjectiveSetting* stage = CurrentStage())
        stage->bulldozer = true;
    UpdateEditorButtons();
}

// ---- item buttons -----------------------------------------------------------------------------

void FrontEndImpl::ItemPressed(GUIBase* sender)
{
    // Null covers a missing sender as well as a button without an item. The pointer leads into the
    // current list, so name and folder are handed on before anything below can fill that list
    // again.
    const BuildItem* item = ItemOfButton(sender);
    if (!item)
        return;
    SetChosenItem(item->folder, item->name);
    // In an action of the object-info panel the entry is the action's subject: the panel shows
    // it for the acting object (which clears the action) and the action starts again.
    ObjectInfoImpl& info = OBJECTINFO();
    if (info.IsActionMode())
    {
        // Both modes are read before ShowObject, which clears the action; afterwards there would
        // be no telling which one to start again. If neither was set, the action was food
        // production.
        const bool research = info.IsResearchMode();
        const bool marketing = info.IsMarketingMode();
        info.ShowObject(WideToNarrow(item->name), WideToNarrow(item->folder), false,
                        info.GetObject());
        if (research)
            info.StartResearchMode();
        else if (marketing)
            info.StartMarketingMode();
        else
            info.StartFoodProductionMode(false);
        UpdateItemChecks();
        return;
    }
    SelectChosenItem();
    UpdateItemChecks();
}

// Hands the chosen item to the build system as the current tool. The folder goes first because
// SelectTool is given only a name, and ShowObject comes last because it needs the preview object
// of the tool just selected.
void FrontEndImpl::SelectChosenItem()
{
    BuildSystemImpl& build = BUILDSYSTEM();
    const std::string folder = WideToNarrow(m_ChosenItemFolder);
    const std::string name = WideToNarrow(m_ChosenItemName);
    build.SelectFolder(folder);
    // The build-object panel's sex buttons choose the sex of an animal: male unless "female"
    // is checked.
    build.SelectTool(name, 0.0f, OBJECTINFOBUILD().IsFemaleChecked() ? 0 : 1);
    // The object-info panel describes the entry being placed, with its build-object panel.
    OBJECTINFO().ShowObject(name, folder, true, build.PreviewObject());
}

// The names are cleared even before a layout exists; everything after the layer test needs the
// widgets. Besides the item buttons, the bulldozer button is released and the info panel is
// closed.
void FrontEndImpl::ClearChosenItem()
{
    m_ChosenItemFolder.clear();
    m_ChosenItemName.clear();
    if (!GetLayer())
        return;
    OBJECTINFO().Close();
    ForEachCell(m_ItemButtons,
                [](size_t, size_t, GraphicButton* button)
                {
                    button->SetChecked(false);
                    button->Update();
                });
    if (m_BulldozerButton)
    {
        m_BulldozerButton->SetChecked(false);
        m_BulldozerButton->Update();
    }
    UpdateItemChecks();
}

// Derives every check mark from the chosen item. ShowBuildList calls it for each page, so an item
// scrolled out of view gets its mark back when it returns.
void FrontEndImpl::UpdateItemChecks()
{
    const bool chosen = !m_ChosenItemFolder.empty() && !m_ChosenItemName.empty();
    ForEachCell(m_ItemButtons,
                [&](size_t, size_t, GraphicButton* button)
                {
                    const BuildItem* item = ItemOfButton(button);
                    // A hidden or disabled button is not checked even if it stands for the chosen
                    // item.
                    button->SetChecked(
                        chosen && item && button->IsVisible() && !button->IsDisabled() &&
                        item->folder == m_ChosenItemFolder && item->name == m_ChosenItemName);
                    button->Update();
                });
}

// Builds the tooltip from the item's translated hint, the need it serves and its price. An item
// without an object definition gets the hint alone.
void FrontEndImpl::SetItemHint(size_t row, size_t column, const std::u16string& name,
                               const std::u16string& folder)
{
    GraphicButton* button = GridCell(m_ItemButtons, row, column);
    if (!button)
        return;
    LanguageImpl& language = LANGUAGE();
    // The language object remembers one selected folder, so each lookup below has to select its
    // own folder first.
    language.SelectFolder(folder);
    std::u16string hint = language.GetHint(name);
    const std::string narrowName = WideToNarrow(name);
    const std::string narrowFolder = WideToNarrow(folder);
    if (DATA().HasItem(narrowName, narrowFolder))
    {
        GameObject object(narrowName, narrowFolder, true);
        const int32_t animal = SYMBOLTABLE().FindId("animal");
        std::u16string need;
        // For animals only the stroke need is named; for other objects the needs are tried in code
        // order, and the first one with a text ends the search.
        if (animal >= 0 && object.GetBoolVariable(animal))
        {
            if (HasVariable(object, "offerstroke"))
            {
                language.SelectFolder(u"need");
                need = language.GetText(u"stroke");
            }
        }
        else
            for (int32_t code = 0; code < NeedCodes::kCount && need.empty(); ++code)
            {
                const std::string needName = NeedCodes::GetName(code);
                if (!needName.empty() && HasVariable(object, "offer" + needName))
                {
                    std::u16string label = NarrowToWide(needName);
                    // The object's variable uses the need's name as it is spelled, while the
                    // language key is lower case. Adding 32 turns 'A' (65) into 'a' (97);
                    // characters outside A to Z are left alone.
                    std::transform(label.begin(), label.end(), label.begin(),
                                   [](char16_t c)
                                   { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; });
                    language.SelectFolder(u"need");
                    need = language.GetText(label);
                }
            }
        if (!need.empty())
            hint += u" (" + need + u")";
        int64_t price = 0;
        // An item without a price gets no price part. A price of 150 adds the translated word and
        // the number in brackets.
        if (FindPrice(object, price))
        {
            language.SelectFolder(u"Global");
            hint += u" (" + language.GetText(u"Price") + u" " +
                    NarrowToWide(std::to_string(price)) + u")";
        }
    }
    button->SetHintText(hint);
}

// Searches only the page on show: an item that is in the list but scrolled away is not found.
// Names are stored wide and compared in their narrow form.
GraphicButton* FrontEndImpl::FindItemButton(const std::string& folder,
                                            const std::string& name) const
{
    if (!LayerVisible(m_BuildList.GetLayer()))
        return nullptr;
    for (const auto& row : m_ItemButtons)
        for (GraphicButton* button : row)
        {
            const BuildItem* item = ItemOfButton(button);
            if (item && button->IsVisible() && !button->IsDisabled() &&
                WideToNarrow(item->folder) == folder && WideToNarrow(item->name) == name)
                return button;
        }
    return nullptr;
}

// Takes name before folder, the reverse of FindItemButton; both are plain strings, so the compiler
// would not notice a mix-up.
GUIBase* FrontEndImpl::FindBuildOption(const std::string& name, const std::string& folder) const
{
    return FindItemButton(folder, name);
}

// ---- showing, opening, keys and zoom ----------------------------------------------------------

void FrontEndImpl::Show()
{
    Layer* root = GetLayer();
    if (!root || !m_OpenButton || !GUIMAIN().IsGameGUIActive() || HUNTERMODE().GetMode() != 0)
        return;
    UpdateTemperature();
    UpdateWeatherPictures();
    UpdateUndoRedoButtons();
    // A collapsed bar keeps its top bar hidden too.
    if (!m_OpenButton->IsVisible())
        FRONTMENUTOP().Show();
    const bool editor = LEVELEDITOR().IsActive();
    for (GraphicButton* sort : m_SortButtons)
        sort->SetVisible(editor);
    ShowWidget(root, true);
    // The bar's buttons, pictures and texts in front of its panel (within the bar only: the
    // layer itself stays where it is among the screens).
    if (Picture* panel = root->FindPicture(u"frontendback"))
        panel->BringToFront();
    for (WidgetList* widgets : std::initializer_list<WidgetList*>{
             &root->GetPictures(), &root->GetGraphicButtons(), &root->GetTexts()})
    {
        // BringToFront changes the order of the very list being walked, so the widgets are copied
        // first and raised from the copy. Index 0 is the frontmost, and as it is raised last it
        // ends up in front again.
        std::vector<GUIBase*> all;
        // Back to front, so that each keeps its place among the others.
        for (size_t i = widgets->GetCount(); i-- > 0;)
            all.push_back(widgets->GetBase(i));
        for (GUIBase* widget : all)
            if (widget->GetName() != u"frontendback")
                widget->BringToFront();
    }
    // The editor keeps the list open at all times, even without a category, as the toggles on the
    // items are edited there.
    if (editor)
        OpenBuildList();
    else
    {
        FillCategoryList(static_cast<int8_t>(m_CurrentBuildMode));
        // The list the level editor keeps open goes with the editor unless a category is open.
        if (m_CurrentBuildMode >= kBuildModeCount)
            if (Layer* list = m_BuildList.GetLayer())
                ShowWidget(list, false);
    }
    // This comes before the list is drawn, because it closes the list when the stage no longer
    // allows the open category; ShowBuildList then finds it hidden and returns.
    UpdateCategoryButtons();
    ShowBuildList();
    UpdateEditorButtons();
}

// Undoes ExitPressed. The hunter mode has to be left first, since Show returns at once while a
// mode is running.
void FrontEndImpl::OpenPressed()
{
    if (HUNTERMODE().GetMode() != 0)
        HUNTERMODE().Leave();
    if (Layer* root = GetLayer())
        root->SetVisibleAll(true);
    // Showing all widgets has made the open button visible as well. It must be hidden before Show,
    // which would otherwise take the bar for collapsed and leave out the top bar.
    ShowWidget(m_OpenButton, false);
    Show();
}

void FrontEndImpl::ExitPressed()
{
    CloseAllCategories();
    FRONTMENUTOP().Hide();
    Layer* root = GetLayer();
    if (!root)
        return;
    // Hides every widget and then shows the layer again, because the open button lies on it and
    // could not appear on a hidden layer.
    root->SetVisibleAll(false);
    root->SetVisible(true);
    ShowWidget(m_OpenButton, true);
    root->Update();
    if (const ObjectiveSetting* stage = CurrentStage())
    {
        HuntermodeImpl& hunter = HUNTERMODE();
        // Mode 1 is the hunter mode and mode 2 the photo mode. Comparing with the current mode
        // avoids setting one that is already running.
        if (stage->huntermode && hunter.GetMode() != 1)
            hunter.SetMode(1);
        // A stage that asks for both modes gets the hunter mode.
        else if (stage->fotomode && !stage->huntermode && hunter.GetMode() != 2)
            hunter.SetMode(2);
    }
}

// One key works both ways. The test includes the button's parents, so an open button on a hidden
// bar does not count as a collapsed bar.
bool FrontEndImpl::ExitKeyPressed(const EventData&)
{
    if (m_OpenButton && m_OpenButton->IsVisibleInHierarchy())
        OpenPressed();
    else
        ExitPressed();
    return false;
}

// Only books the first tick; ZoomInTimed does the zooming and books the next one. The button's
// state is therefore checked again before every step.
void FrontEndImpl::ZoomInPressed()
{
    m_ZoomTimer = TIMER().AddTimer(
        0.01f, [this](float, float, float) { ZoomInTimed(); }, false);
}

void FrontEndImpl::ZoomOutPressed()
{
    m_ZoomTimer = TIMER().AddTimer(
        0.01f, [this](float, float, float) { ZoomOutTimed(); }, false);
}

void FrontEndImpl::ZoomInTimed()
{
    // Releasing the button ends the chain, because no further tick is booked. So does reaching the
    // limit: UpdateZoomButtons disables the button after the last possible step.
    if (!m_ZoomInButton || !m_ZoomInButton->IsLeftPressed() || m_ZoomInButton->IsDisabled())
        return;
    DIRECTCAMERACONTROLLER().ZoomIn(10.0f);
    // Both directions count upwards, so this is the number of steps taken and not a zoom position.
    ++m_ZoomSteps;
    UpdateZoomButtons();
    m_ZoomTimer = TIMER().AddTimer(
        0.01f, [this](float, float, float) { ZoomInTimed(); }, false);
}

// The outward twin of ZoomInTimed: it rebooks itself in the same way and stops when its button is
// released or disabled.
void FrontEndImpl::ZoomOutTimed()
{
    if (!m_ZoomOutButton || !m_ZoomOutButton->IsLeftPressed() || m_ZoomOutButton->IsDisabled())
        return;
    DIRECTCAMERACONTROLLER().ZoomOut(10.0f);
    ++m_ZoomSteps;
    UpdateZoomButtons();
    m_ZoomTimer = TIMER().AddTimer(
        0.01f, [this](float, float, float) { ZoomOutTimed(); }, false);
}

void FrontEndImpl::CheckSelectedItemAffordable()
{
    // The list is redrawn before any of the exits, because a changed balance alters the locks and
    // bankrupt pictures even when nothing is chosen.
    ShowBuildList();
    if (LEVELEDITOR().IsActive() || ECOSIM().GetSandboxMode() || m_ChosenItemName.empty())
        return;
    if (!CanAfford(m_ChosenItemName, m_ChosenItemFolder))
        TEST().Deselect(EventData{});
}

// ---- commands and refreshes -------------------------------------------------------------------

void FrontEndImpl::OptionsPressed()
{
    INGAMEOPTIONS().Show();
}

void FrontEndImpl::ObjectivesPressed()
{
    GUIOBJECTIVES().Open();
}

void FrontEndImpl::InfoPressed()
{
    GUILEXICON().Toggle();
}

// The album's cancel event leads back to Show. As CloseAll also resets the category, the bar
// returns without one.
void FrontEndImpl::PhotoAlbumPressed()
{
    CloseAll();
    GUIPHOTOALBUM().Open();
}

void FrontEndImpl::ScreenshotPressed()
{
    TEST().TakeScreenShot(EventData{});
}

// Selects the tool directly and not through the item list, with the same order as
// SelectChosenItem: the folder first, then the tool in it.
void FrontEndImpl::BulldozerPressed()
{
    BuildSystemImpl& build = BUILDSYSTEM();
    build.SelectFolder("terraform");
    build.SelectTool("bulldozer", 0.0f, 0);
}

// The buttons are refreshed at once, as the timed update could take up to a second to show that
// nothing is left to undo.
void FrontEndImpl::UndoPressed()
{
    BUILDSYSTEM().Undo();
    UpdateUndoRedoButtons();
}

void FrontEndImpl::RedoPressed()
{
    BUILDSYSTEM().Redo();
    UpdateUndoRedoButtons();
}

// A single step of 10000, where a held zoom button takes 10 per tick.
void FrontEndImpl::ZoomMaxInPressed()
{
    DIRECTCAMERACONTROLLER().ZoomIn(10000.0f);
    UpdateZoomButtons();
}

void FrontEndImpl::ZoomMaxOutPressed()
{
    DIRECTCAMERACONTROLLER().ZoomOut(10000.0f);
    UpdateZoomButtons();
}

// Closing the list also ends a placement in progress, so no item stays in hand without its list.
void FrontEndImpl::BuildListExitPressed()
{
    CloseAllCategories();
    TEST().Deselect(EventData{});
}

void FrontEndImpl::ObjectIconsPressed(GUIBase* sender)
{
    if (!sender)
        return;
    const uint32_t data = sender->GetUserData();
    // A reference to the graphic system's own flag word: the assignment below takes effect there,
    // and the mask leaves all its other bits as they are.
    uint32_t& flags = GRAPHICSYSTEM().m_DisplayFlags;
    flags = (flags & ~GraphicSystemImpl::kDisplayObjectIcons) |
            (data & GraphicSystemImpl::kDisplayObjectIcons);
    // The buttons swap places: after a press on "off", with data 1, the flag is set and "on" is
    // the one left visible.
    ShowWidget(m_ObjectIconsOffButton, data == 0);
    ShowWidget(m_ObjectIconsOnButton, data == 1);
}

void FrontEndImpl::UpdateTemperature()
{
    if (!m_TemperatureText)
        return;
    const int32_t degrees = DisplayedDegrees(AIWEATHERSYSTEM().GetTemperature());
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"Global");
    m_TemperatureText->SetSourceText(NarrowToWide(std::to_string(degrees)) +
                                     language.GetText(u"Celsius"));
    m_TemperatureText->Update();
}

// Shows exactly the picture WeatherIcon chooses and hides the other seven; with the bar collapsed
// all eight are hidden. While the lexicon or the photo album is up, nothing is touched.
void FrontEndImpl::UpdateWeatherPictures()
{
    if (!m_WeatherIcons[0] || LayerVisible(GUILEXICON().GetLayer()) ||
        LayerVisible(GUIPHOTOALBUM().GetLayer()))
        return;
    CAIWeatherSystemImpl& weather = AIWEATHERSYSTEM();
    const bool open = m_OpenButton && !m_OpenButton->IsVisible();
    const int32_t shown = WeatherIcon(weather.GetWeather(), weather.GetTemperature());
    for (int32_t i = 0; i < 8; ++i)
        ShowWidget(m_WeatherIcons[i], open && i == shown);
}

int32_t FrontEndImpl::DisplayedDegrees(float temperature)
{
    // The cast cuts toward zero after adding a half: 20.5 shows 21 and 20.4 shows 20, but -3.7
    // becomes -3.2 and shows -3, and -0.9 shows 0.
    return static_cast<int32_t>(temperature + 0.5f);
}

int32_t FrontEndImpl::WeatherIcon(float strength, float temperature)
{
    // Turns a strength of 0 to 1 into six steps, changing at about 0.1, 0.3, 0.5, 0.7 and 0.9. A
    // strength of 0.6 gives 3.5 and so kind 3: light snow at 0 degrees or below, light rain above.
    // Larger values are held at 5, the storm.
    const int32_t kind = std::min(5, static_cast<int32_t>(5.0f * strength + 0.5f));
    const bool freezing = temperature <= 0.0f;
    switch (kind)
    {
    case 0:
        return 7;
    case 1:
        return 1;
    case 2:
        return 0;
    case 3:
        return freezing ? 3 : 2;
    case 4:
        return freezing ? 5 : 4;
    default:
        return 6;
    }
}

void FrontEndImpl::UpdateUndoRedoButtons()
{
    if (!m_UndoButton || LayerVisible(GUIPHOTOALBUM().GetLayer()))
        return;
    const UndoSystemImpl& undo = UNDOSYSTEM();
    // Undone steps remain in the undo count, so undo is possible only while fewer have been undone
    // than recorded: with 5 recorded and 5 undone the button is disabled, and redo is enabled.
    m_UndoButton->SetDisabled(
        !(undo.GetUndoCount() > 0 && undo.GetUndoneCount() < undo.GetUndoCount()));
    m_RedoButton->SetDisabled(!(undo.GetUndoneCount() > 0));
    m_UndoButton->Update();
    m_RedoButton->Update();
}

// Enables zooming only if the stage allows it, the controller has room left in that direction and
// the camera is the one named "master". The editor ignores the stage's rule.
void FrontEndImpl::UpdateZoomButtons()
{
    if (!m_ZoomInButton || LayerVisible(GUIPHOTOALBUM().GetLayer()))
        return;
    const auto camera = GAMEOBJECTMANAGER().FindObject(CAMERASYSTEM().GetMaster());
    if (!camera)
        return;
    DirectCameraControllerImpl& controller = DIRECTCAMERACONTROLLER();
    const bool free = camera->GetName() == "master";
    bool allowed = true;
    if (!LEVELEDITOR().IsActive())
        if (const ObjectiveSetting* stage = CurrentStage())
            allowed = stage->zoom;
    // The controller is locked as well as the buttons, since disabling the buttons does not by
    // itself affect the controller.
    controller.SetZoomLock(!allowed);
    m_ZoomInButton->SetDisabled(!(allowed && controller.CanZoomIn() && free));
    // This button is hidden on every refresh, which also covers OpenPressed having made all
    // widgets visible.
    m_ZoomMaxInButton->SetVisible(false);
    const bool out = allowed && controller.CanZoomOut() && free;
    m_ZoomOutButton->SetDisabled(!out);
    m_ZoomMaxOutButton->SetDisabled(!out);
    for (GraphicButton* button :
         {m_ZoomInButton, m_ZoomOutButton, m_ZoomMaxInButton, m_ZoomMaxOutButton})
        button->Update();
}

// Runs every second from Init on, so it has to skip the times when the bar is hidden or collapsed
// or when another screen, such as the options, the album or the hunter overlay, is up.
void FrontEndImpl::UpdateTimed()
{
    Layer* root = GetLayer();
    if (!LayerVisible(root) || (m_OpenButton && m_OpenButton->IsVisible()) ||
        LayerVisible(INGAMEOPTIONS().GetLayer()) || LayerVisible(GUIPHOTOALBUM().GetLayer()) ||
        LayerVisible(GUIOBJECTIVES().GetLayer()) || LayerVisible(GUISTATISTIC().GetLayer()) ||
        GUIMAIN().IsLoadSaveScreenVisible() || LayerVisible(HUNTERMODE().GetLayer()))
        return;
    UpdateTemperature();
    UpdateWeatherPictures();
    UpdateUndoRedoButtons();
    UpdateZoomButtons();
    UpdateRadarPictures();
}

// Turns the camera by one step for each timer event while a turn button is held; 50 events make
// one radian. If both buttons are held, left wins.
bool FrontEndImpl::RotationTimed(const EventData&)
{
    if (!m_TurnLeftButton || !m_TurnRightButton)
        return false;
    const bool left = m_TurnLeftButton->IsLeftPressed();
    if (!left && !m_TurnRightButton->IsLeftPressed())
        return false;
    DirectCameraControllerImpl& camera = DIRECTCAMERACONTROLLER();
    // Each step is a complete rotation of its own, so nothing has to be finished when the button
    // is released.
    camera.BeginRotation();
    camera.Rotate(left ? -kTurnStep : kTurnStep);
    camera.EndRotation();
    return false;
}
