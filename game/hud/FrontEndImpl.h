#pragma once
// The in-game front end: the HUD bar with the build menu. It holds the catalogue of buildable
// items (one list per build mode), the build options of every objective setting with their
// save-game sections and the editor's backup, the filtered and sorted list the build-list
// panel shows, the chosen item, and the radar pictures of the bar.
// The radar hooks are whole: the pictures "radarmap" and "radarmapfov" are taken from the bar's
// layout when it has them.
// The bar ("frontend.txt") and the build list ("buildoptions.txt") come from their layouts; the
// object-icon switch sets bit 0 of the graphic system's display flag word and the held turn
// buttons turn the camera through the camera controller's rotation steps.
#include "game/hud/BuildList.h"
#include "game/hud/BuildOptions.h"
#include "game/hud/GUIScreen.h"
#include "game/menus/MenuGrids.h"
#include "game/shell/Singleton.h"

#include "engine/main/NiPointer.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct EventData;
class GUIBase;
class GraphicButton;
class Layer;
class NiTexture;
class Picture;
class ScrollBar;
struct ObjectiveSetting;
class Text;

class FrontEndImpl : public GUIScreen
{
public:
    FrontEndImpl();
    ~FrontEndImpl() override;

    // The bar's layout, the objectives overview and the photo album; false when the bar's
    // layout does not load.
    bool Init();
    void Exit();
    // Shows and refreshes the bar (not while the in-game GUI is inactive or the hunter
    // overlay runs a mode); in the level editor also the build list.
    void Show();
    // Collapses the HUD bar: top bar, news, the bar itself and every category; no category.
    void CloseAll();
    // Unchecks the categories and hides the build list.
    void CloseAllCategories();
    // Category buttons follow the current stage's build modes (all usable in the editor).
    void UpdateCategoryButtons();
    void UpdateBuildModeToggles();
    // The bar collapsed by "exitfrontend" and opened again by "openfrontend" or Tab.
    void ExitPressed();
    void OpenPressed();
    bool ExitKeyPressed(const EventData& event);
    // Opens the build list of a category / chooses the sort kind (the sender's user data).
    void CategoryPressed(GUIBase* sender);
    void SortPressed(GUIBase* sender);
    void OpenBuildList();
    // Puts the page of the current list chosen by the scroll bar on the item buttons.
    void ShowBuildList();
    // The level editor's toggles over the shown items.
    void UpdateBuildOptionIcons();
    void UpdateEditorButtons();
    void VisibleTogglePressed(GUIBase* sender);
    void EnabledTogglePressed(GUIBase* sender);
    void ResearchableTogglePressed(GUIBase* sender);
    void MarketingTogglePressed(GUIBase* sender);
    void BuildModeEnabledPressed(GUIBase* sender);
    void BuildModeDisabledPressed(GUIBase* sender);
    void BulldozerEnabledPressed();
    void BulldozerDisabledPressed();
    // An item button's click: the item becomes the chosen item and its placement starts.
    void ItemPressed(GUIBase* sender);
    void SelectChosenItem();
    // The chosen item's button is checked, every other one is not.
    void UpdateItemChecks();
    void SetItemHint(size_t row, size_t column, const std::u16string& name,
                     const std::u16string& folder);
    // The visible, enabled item button of the open list that shows the item; null otherwise.
    GraphicButton* FindItemButton(const std::string& folder, const std::string& name) const;
    // The item a shown item button stands for (its user data is the item's index in the
    // current list); null for a button that shows none.
    const BuildItem* ItemOfButton(const GUIBase* button) const;

    // The tool and panel buttons of the bar.
    void OptionsPressed();
    void ObjectivesPressed();
    void InfoPressed();
    void PhotoAlbumPressed();
    void PhotoAlbumClosed() { Show(); }
    void ScreenshotPressed();
    void BulldozerPressed();
    void UndoPressed();
    void RedoPressed();
    void ZoomMaxInPressed();
    void ZoomMaxOutPressed();
    void ZoomInPressed();
    void ZoomOutPressed();
    void ZoomInTimed();
    void ZoomOutTimed();
    void BuildListExitPressed();
    void ObjectIconsPressed(GUIBase* sender);
    // Refreshes of the bar.
    void UpdateTemperature();
    void UpdateWeatherPictures();
    void UpdateUndoRedoButtons();
    void UpdateZoomButtons();
    // The temperature shown for degrees Celsius (rounded half up, toward zero below), and the
    // weather icon for a weather strength and temperature: 0 clouds, 1 cloudysun, 2 lightrain,
    // 3 lightsnow, 4 rain, 5 snow, 6 storm, 7 sun.
    static int32_t DisplayedDegrees(float temperature);
    static int32_t WeatherIcon(float strength, float temperature);
    // Zoom steps taken by the held zoom buttons.
    int32_t GetZoomSteps() const { return m_ZoomSteps; }
    // The one-second update of the open bar and the camera turn buttons' per-frame handler.
    void UpdateTimed();
    bool RotationTimed(const EventData& event);

    Layer* GetBuildListLayer() const { return m_BuildList.GetLayer(); }
    const WidgetGrid<GraphicButton>& GetItemButtons() const { return m_ItemButtons; }
    const WidgetGrid<Text>& GetItemTexts() const { return m_ItemTexts; }
    GraphicButton* GetCategoryButton(size_t mode) const;
    GraphicButton* GetOpenButton() const { return m_OpenButton; }

    bool SaveBuildOptions(int32_t version);
    // Reads the options of a save game of that version (every item enabled, nothing visible
    // or researchable, every build mode open where the save game holds nothing); true and
    // nothing changed while the front end is not built or below version 5.
    bool LoadBuildOptions(int32_t version);
    // Sets the bits on every build option of every objective setting; every build mode opens.
    void SetAllBuildOptions(int32_t enabled, int32_t visible, int32_t researchable);
    // The build-menu button of an item of a build folder: the first visible, enabled item
    // button of the open build list that shows it; null when the list is closed or lacks it.
    GUIBase* FindBuildOption(const std::string& name, const std::string& folder) const;
    // Whether the current stage lets the player build (enabled and visible within an open
    // build mode) or research the item.
    bool IsItemAvailable(const std::u16string& name, const std::u16string& folder);
    bool IsItemResearchable(const std::u16string& name, const std::u16string& folder);

    // The options of every item and build mode, per objective setting.
    BuildOptions& GetBuildOptions() { return m_Options; }
    // The catalogue of every buildable item, one list per build mode, read by Init.
    std::array<BuildItemList, kBuildModeCount>& GetCatalogue() { return m_Catalogue; }
    // Reads the catalogue from the object definitions: the items of every build mode's
    // folders under "menu\buildoptions", their values from their object definitions; every
    // item gets an options entry with its enabled bits set and its visible bits cleared.
    void ReadCatalogue();

    // The list the build-list panel shows and how it is filled and sorted.
    const BuildItemList& GetCurrentList() const { return m_CurrentList; }
    // Fills the current list from a build mode's catalogue list; a mode outside 0 to 10
    // leaves it unchanged.
    void FillCategoryList(int8_t mode);
    void FillResearchList();
    void FillMarketingList();
    void SetSortKind(uint8_t kind) { m_SortKind = kind; }
    uint8_t GetSortKind() const { return m_SortKind; }
    void SetCurrentBuildMode(uint8_t mode) { m_CurrentBuildMode = mode; }
    uint8_t GetCurrentBuildMode() const { return m_CurrentBuildMode; }
    // The research and food-production controllers' refresh of the shown build list.
    void RefreshBuildPanels();
    // After a placement: building stops when the money no longer covers the chosen item
    // (outside the level editor and sandbox mode).
    void CheckSelectedItemAffordable();
    // The item the player chose to place (folder and name; empty when none).
    void SetChosenItem(const std::u16string& folder, const std::u16string& name);
    void ClearChosenItem();
    const std::u16string& GetChosenItemFolder() const { return m_ChosenItemFolder; }
    const std::u16string& GetChosenItemName() const { return m_ChosenItemName; }
    // True in sandbox mode, for items without an object definition or without a price, and
    // when the balance covers the price.
    bool CanAfford(const std::u16string& name, const std::u16string& folder) const;

    // The radar map's textures: the map with its texture-coordinate extent, shown by the
    // "radarmap" picture, and the view outline, shown by "radarmapfov". The front end keeps a
    // reference to each, so that its pictures never show a texture that is gone; a texture
    // handed over before the pictures exist reaches them when Init finds them.
    void SetRadarMapTexture(NiTexture* texture, float uScale, float vScale);
    void SetRadarMapFovTexture(NiTexture* texture);
    // A press (or held press) on the radar picture: moves the camera to the clicked point of
    // the map, unless the camera is in ground mode.
    void RadarMapPressed();
    // Shows both radar pictures while the radar map is enabled and hides them otherwise.
    void UpdateRadarPictures();
    Picture* GetRadarMap() const { return m_RadarMap; }
    Picture* GetRadarMapFov() const { return m_RadarMapFov; }
    NiTexture* GetRadarTexture() const { return m_RadarTexture; }
    NiTexture* GetRadarFovTexture() const { return m_RadarFovTexture; }

    // The build options of each objective setting follow the objectives' stage editing.
    void AppendBuildOptionsSetting();
    void InsertBuildOptionsSetting(uint16_t index);
    void EraseBuildOptionsSetting(uint16_t index);
    void CopyBuildOptionFlags(uint16_t from, uint16_t to) { m_Options.CopyFlags(from, to); }
    void BackupBuildOptions() { m_Options.MakeBackup(); }
    void RestoreBuildOptionsBackup() { m_Options.RestoreBackup(); }
    void DiscardBuildOptionsBackup() { m_Options.DiscardBackup(); }
    bool BuildOptionsChanged() { return m_Options.Changed(); }

private:
    void ShowRadarTexture();
    bool BuildWidgets();
    bool BuildListWidgets();
    void PresentItem(size_t index, size_t row, size_t column);
    // The list's panel at the back, then its item buttons, state pictures, toggles and names.
    void RaiseBuildList();
    void ToggleOptionBit(GUIBase* sender, BuildBits BuildItemOptions::*list);
    void ShowWidget(GUIBase* widget, bool visible);
    ObjectiveSetting* CurrentStage() const;
    // Clears the build menu's state: no category, price sort, empty lists and item tables.
    void Reset();
    BuildOptions m_Options;
    std::array<BuildItemList, kBuildModeCount> m_Catalogue;
    BuildItemList m_CurrentList;
    uint8_t m_SortKind = kSortPrice;
    uint8_t m_CurrentBuildMode = 255;
    std::u16string m_ChosenItemFolder;
    std::u16string m_ChosenItemName;

    GUIScreen m_BuildList{"buildoptions.txt"};
    GraphicButton* m_CategoryButtons[9] = {};
    GraphicButton* m_OptionsButton = nullptr;
    GraphicButton* m_BulldozerButton = nullptr;
    GraphicButton* m_BulldozerEnabledButton = nullptr;
    GraphicButton* m_BulldozerDisabledButton = nullptr;
    GraphicButton* m_ExitButton = nullptr;
    GraphicButton* m_OpenButton = nullptr;
    GraphicButton* m_InfoButton = nullptr;
    GraphicButton* m_PhotoAlbumButton = nullptr;
    GraphicButton* m_ObjectivesButton = nullptr;
    GraphicButton* m_ScreenshotButton = nullptr;
    GraphicButton* m_SortButtons[6] = {};
    GraphicButton* m_UndoButton = nullptr;
    GraphicButton* m_RedoButton = nullptr;
    GraphicButton* m_ZoomInButton = nullptr;
    GraphicButton* m_ZoomOutButton = nullptr;
    GraphicButton* m_ZoomMaxInButton = nullptr;
    GraphicButton* m_ZoomMaxOutButton = nullptr;
    Text* m_TemperatureText = nullptr;
    GraphicButton* m_TurnRightButton = nullptr;
    GraphicButton* m_TurnLeftButton = nullptr;
    ScrollBar* m_ScrollBar = nullptr;
    GraphicButton* m_BuildListExitButton = nullptr;
    GraphicButton* m_ObjectIconsOffButton = nullptr;
    GraphicButton* m_ObjectIconsOnButton = nullptr;
    Picture* m_WeatherIcons[8] = {};
    WidgetGrid<GraphicButton> m_ItemButtons, m_EnabledButtons, m_DisabledButtons,
        m_VisibleButtons, m_InvisibleButtons, m_ModeEnabledButtons, m_ModeDisabledButtons,
        m_ResearchableButtons, m_UnresearchableButtons, m_MarketingButtons, m_NotMarketingButtons;
    WidgetGrid<Text> m_ItemTexts, m_DigitTexts;
    WidgetGrid<Picture> m_ActivePictures, m_InactivePictures, m_InProgressPictures,
        m_PausedPictures, m_DigitPictures, m_BankruptPictures, m_ProgressBackPictures,
        m_ProgressPictures, m_LockedPictures;
    std::string m_DefaultItemTexture;
    std::string m_DefaultItemFolder;
    float m_ProgressSize[2] = {1.0f, 1.0f};
    float m_ProgressTextureScale[2] = {1.0f, 1.0f};
    uint32_t m_ZoomTimer = 0;
    int32_t m_ZoomSteps = 0;
    void ShowRadarFovTexture();

    Picture* m_RadarMap = nullptr;
    Picture* m_RadarMapFov = nullptr;
    NiPointer<NiTexture> m_RadarTexture;
    NiPointer<NiTexture> m_RadarFovTexture;
    float m_RadarScale[2] = {1.0f, 1.0f};
};

TAMBER_DECLARE_SYSTEM(FRONTEND, FrontEndImpl)
