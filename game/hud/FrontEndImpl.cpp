/*
 * Drives parts of the in-game HUD: the radar pictures, the build-menu catalogue and the build
 * options. ReadCatalogue fills one list per build mode and an option entry per item; the Fill
 * methods filter one of those lists by the current objective setting into m_CurrentList. Option
 * changes and queries pass on to m_Options, and saving and loading use one option set per setting,
 * but at least one. Exit ends the sub-screens and the base screen before Reset drops the widget
 * pointers.
 */
#include "game/hud/FrontEndImpl.h"

#include "game/graphics/CRadarMapImpl.h"
#include "game/hud/FrontMenuTopImpl.h"
#include "game/shell/EventData.h"
#include "game/shell/TimerImpl.h"
#include "game/graphics/DirectCameraControllerImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/panels/GUIObjectivesImpl.h"
#include "game/panels/GUIPhotoalbumImpl.h"
#include "game/world/LoadSaveImpl.h"

#include "game/data/Conversions.h"
#include "game/data/LogFiles.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/devtools/TestImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/panels/ObjectInfoImpl.h"
#include "game/world/SymbolTable.h"

#include "engine/main/NiTexture.h"

#include <algorithm>
#include <cctype>
#include <limits>

TAMBER_DEFINE_SYSTEM(FRONTEND, FrontEndImpl)

namespace
{
void SetSource(uint32_t line)
{
    LOGFILES().m_File = u"FrontEnd";
    LOGFILES().m_Line = line;
}

uint16_t CurrentSetting()
{
    return GAMEOBJECTIVES().GetSettingNr();
}
} // namespace

FrontEndImpl::FrontEndImpl() : GUIScreen("frontend.txt") {}

FrontEndImpl::~FrontEndImpl() = default;

// The zoom timer and the two handlers go first, so they are no longer registered while the screen
// is taken down. The sub-screens follow, then the base screen, and Reset clears the remaining
// state last.
void FrontEndImpl::Exit()
{
    if (m_ZoomTimer)
        TIMER().RemoveTimer(m_ZoomTimer);
    m_ZoomTimer = 0;
    UnregisterHandler("FrontEndImpl::RotationTimed", evtTimer);
    UnregisterHandler("FrontEndImpl::ExitKeyPressed", evtKeyPress);
    GUIPHOTOALBUM().Exit();
    GUIOBJECTIVES().Exit();
    FRONTMENUTOP().Exit();
    m_BuildList.Exit();
    // The pictures go with the layer.
    m_RadarMap = nullptr;
    // Reset does not touch the two radar pointers, so they are cleared here.
    m_RadarMapFov = nullptr;
    GUIScreen::Exit();
    Reset();
}

void FrontEndImpl::SetRadarMapTexture(NiTexture* texture, float uScale, float vScale)
{
    m_RadarTexture = texture;
    m_RadarScale[0] = uScale;
    m_RadarScale[1] = vScale;
    ShowRadarTexture();
}

void FrontEndImpl::SetRadarMapFovTexture(NiTexture* texture)
{
    m_RadarFovTexture = texture;
    ShowRadarFovTexture();
}

void FrontEndImpl::ShowRadarTexture()
{
    if (!GetLayer() || !m_RadarMap)
        return;
    m_RadarMap->SetLinkedWidget(m_RadarTexture);
    m_RadarMap->SetTextureScale(m_RadarScale[0], m_RadarScale[1]);
    m_RadarMap->Update();
}

void FrontEndImpl::ShowRadarFovTexture()
{
    if (!m_RadarMapFov)
        return;
    m_RadarMapFov->SetLinkedWidget(m_RadarFovTexture);
    m_RadarMapFov->Update();
}

// Turns the last click into texture coordinates of the radar picture and jumps there. A click for
// which GetTextureCoordinates fails, or one in gravity mode, does nothing.
void FrontEndImpl::RadarMapPressed()
{
    if (!m_RadarMap || DIRECTCAMERACONTROLLER().IsGravityMode())
        return;
    int16_t x = 0, y = 0;
    GUIBase::GetLastClickPosition(x, y);
    float u = 0.0f, v = 0.0f;
    if (m_RadarMap->GetTextureCoordinates(x, y, u, v))
        RADARMAP().JumpToRadarPoint(u, v);
}

void FrontEndImpl::UpdateRadarPictures()
{
    const bool shown = RADARMAP().IsEnabled();
    for (Picture* picture : {m_RadarMap, m_RadarMapFov})
        if (picture)
        {
            picture->SetVisible(shown);
            picture->Update();
        }
}

// Drops the widget pointers without deleting the widgets, and puts the lists back to their start
// state. The build-mode flags in m_Options survive, because ClearItems empties the item tables
// alone.
void FrontEndImpl::Reset()
{
    for (GraphicButton** button :
         {&m_OptionsButton, &m_BulldozerButton, &m_BulldozerEnabledButton,
          &m_BulldozerDisabledButton, &m_ExitButton, &m_OpenButton, &m_InfoButton,
          &m_PhotoAlbumButton, &m_ObjectivesButton, &m_ScreenshotButton, &m_UndoButton,
          &m_RedoButton, &m_ZoomInButton, &m_ZoomOutButton, &m_ZoomMaxInButton,
          &m_ZoomMaxOutButton, &m_TurnRightButton, &m_TurnLeftButton, &m_BuildListExitButton,
          &m_ObjectIconsOffButton, &m_ObjectIconsOnButton})
        *button = nullptr;
    std::fill(std::begin(m_CategoryButtons), std::end(m_CategoryButtons), nullptr);
    std::fill(std::begin(m_SortButtons), std::end(m_SortButtons), nullptr);
    std::fill(std::begin(m_WeatherIcons), std::end(m_WeatherIcons), nullptr);
    m_TemperatureText = nullptr;
    m_ScrollBar = nullptr;
    for (WidgetGrid<GraphicButton>* grid :
         {&m_ItemButtons, &m_EnabledButtons, &m_DisabledButtons, &m_VisibleButtons,
          &m_InvisibleButtons, &m_ModeEnabledButtons, &m_ModeDisabledButtons,
          &m_ResearchableButtons, &m_UnresearchableButtons, &m_MarketingButtons,
          &m_NotMarketingButtons})
        grid->clear();
    m_ItemTexts.clear();
    m_DigitTexts.clear();
    for (WidgetGrid<Picture>* grid :
         {&m_ActivePictures, &m_InactivePictures, &m_InProgressPictures, &m_PausedPictures,
          &m_DigitPictures, &m_BankruptPictures, &m_ProgressBackPictures, &m_ProgressPictures,
          &m_LockedPictures})
        grid->clear();
    m_ProgressSize[0] = m_ProgressSize[1] = 1.0f;
    m_ProgressTextureScale[0] = m_ProgressTextureScale[1] = 1.0f;
    m_Options.ClearItems();
    for (BuildItemList& list : m_Catalogue)
        list.clear();
    m_CurrentList.clear();
    m_SortKind = kSortPrice;
    m_CurrentBuildMode = 255;
}

namespace
{
std::string CatalogueFolder(const std::u16string& folder)
{
    return "menu\\buildoptions\\" + WideToNarrow(folder);
}

// The group of the items' icons in the graphic-resource table (cast folder
// menu/buildoptions/<folder>, where the build list's buttons load them from).
std::string IconGroup(const std::u16string& folder)
{
    return "menu/buildoptions/" + WideToNarrow(folder);
}

// On failure value stays untouched, so callers can preload a default. A negative id means the
// symbol table does not know the name.
bool FindFloat(GameObject& object, const char* name, float& value)
{
    const int32_t id = SYMBOLTABLE().FindId(name);
    if (id < 0)
        return false;
    // The comma operator stores the value and then returns true; without it the function would
    // return the value converted to bool, and a stored 0 would look missing.
    if (const float* v = object.FindFloatVariable(id))
        return value = *v, true;
    return false;
}

// Accepts long, short or float storage in that order; a float loses its fraction, so 12.9 is read
// as 12. value is unchanged when nothing is found.
bool FindInteger(GameObject& object, const char* name, int64_t& value)
{
    const int32_t id = SYMBOLTABLE().FindId(name);
    if (id < 0)
        return false;
    if (const int32_t* v = object.FindLongVariable(id))
        return value = *v, true;
    if (const int16_t* v = object.FindShortVariable(id))
        return value = *v, true;
    if (const float* v = object.FindFloatVariable(id))
        return value = static_cast<int64_t>(*v), true;
    return false;
}

bool HasVariable(GameObject& object, const char* name)
{
    return object.HasVariable(std::string_view(name));
}

// Limits the value before the narrowing cast, so 3000000000 becomes 2147483647 instead of
// wrapping.
int32_t ClampToInt32(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                            std::numeric_limits<int32_t>::max()));
}

// Builds a temporary object from the item's definition and copies out what the menu needs. A
// variable that is not found leaves the default from BuildItem, such as price 0. The caller checks
// with HasItem beforehand that the definition exists.
void ReadItemValues(BuildItem& item)
{
    const std::string name = WideToNarrow(item.name);
    const std::string folder = WideToNarrow(item.folder);
    GameObject object(name, folder, true);
    int64_t integer = 0;
    if (FindInteger(object, "price", integer))
        item.price = ClampToInt32(integer);
    // The float lookup must come first: FindInteger also accepts floats but would cut 0.5 down to
    // 0. It serves as the fallback for values stored as integers.
    if (!FindFloat(object, "maintenance", item.maintenance) &&
        FindInteger(object, "maintenance", integer))
        item.maintenance = static_cast<float>(integer);
    if (!FindFloat(object, "attractiveness", item.attractiveness) &&
        FindInteger(object, "attractiveness", integer))
        item.attractiveness = static_cast<float>(integer);
    if (FindInteger(object, "defaultfee", integer))
        item.defaultFee = ClampToInt32(integer);
    if (item.folder == u"foodproduction")
    {
        item.offersFish = HasVariable(object, "offerfish");
        item.offersForage = HasVariable(object, "offerforage");
        item.offersFruit = HasVariable(object, "offerfruit");
        item.offersGrain = HasVariable(object, "offergrain");
        item.offersVegetable = HasVariable(object, "offervegetable");
        item.offersFlesh = HasVariable(object, "offerflesh");
        item.offersBamboo = HasVariable(object, "offerbamboo");
        item.offersEucalyptus = HasVariable(object, "offereucalyptus");
        item.offersWater = HasVariable(object, "offerwater");
    }
    const int32_t roofing = SYMBOLTABLE().FindId("roofing");
    item.roofing = roofing >= 0 && object.GetBoolVariable(roofing);
    if (FindInteger(object, "buildindex", integer) && integer >= 0)
        item.buildIndex = static_cast<uint32_t>(std::min<int64_t>(integer, UINT32_MAX));
}
} // namespace

// Appends to m_Catalogue without clearing it, so the lists must be empty beforehand, as Reset
// leaves them; a second pass would list each item twice.
void FrontEndImpl::ReadCatalogue()
{
    ObjectDefinitionStore& store = DATA();
    const auto& table = BuildModeFolders();
    for (size_t mode = 0; mode < table.size(); ++mode)
        for (const std::u16string& tableFolder : table[mode])
        {
            const std::u16string folder = LowerFolder(tableFolder);
            // The bare subscript creates the folder's entry even when it has no items, so Save
            // writes a section for it too.
            m_Options.items[folder];
            const std::string path = CatalogueFolder(folder);
            // A build mode without items of this folder is no error.
            const uint32_t count = store.HasFolder(path) ? store.CountObjectFiles(path) : 0;
            for (uint32_t i = 0; i < count; ++i)
            {
                BuildItem item;
                item.folder = folder;
                item.name = NarrowToWide(store.GetObjectFileName(i, path));
                item.hasIcon =
                    GRAPHICDATA().FindEntry(WideToNarrow(item.name), IconGroup(folder)) != nullptr;
                if (store.HasItem(WideToNarrow(item.name), WideToNarrow(folder)))
                    ReadItemValues(item);
                BuildItemOptions& options = m_Options.Get(folder, item.name);
                // std::fill overwrites existing bits and never grows a list: an entry just created
                // by Get stays empty until a setting is added or a save game is loaded.
                std::fill(options.enabled.begin(), options.enabled.end(), true);
                std::fill(options.visible.begin(), options.visible.end(), false);
                m_Catalogue[mode].push_back(std::move(item));
            }
        }
}

// A mode outside 0 to 10 leaves the current list as it was. The check precedes the cast, which
// would turn -1 into a huge index.
void FrontEndImpl::FillCategoryList(int8_t mode)
{
    if (mode < 0 || mode >= kBuildModeCount)
        return;
    m_CurrentList = FilterCategory(m_Catalogue[static_cast<size_t>(mode)], m_Options,
                                   CurrentSetting(), LEVELEDITOR().IsActive(), m_SortKind);
}

// Row 4 of BuildModeFolders is the animal folder. The filter takes no sort kind, so m_SortKind has
// no effect here.
void FrontEndImpl::FillResearchList()
{
    m_CurrentList =
        FilterResearch(m_Catalogue[4], m_Options, CurrentSetting(), LEVELEDITOR().IsActive());
}

// Row 9 holds the marketing folder; like the research list, this one ignores m_SortKind.
void FrontEndImpl::FillMarketingList()
{
    m_CurrentList =
        FilterMarketing(m_Catalogue[9], m_Options, CurrentSetting(), LEVELEDITOR().IsActive());
}

// Lists food for the object that OBJECTINFO reports. The shared pointer keeps that object alive
// while the filter runs; id 0 or a failed lookup leaves it null, for which the filter lists
// nothing.
void FrontEndImpl::FillFoodProductionList()
{
    std::shared_ptr<GameObject> producer;
    const uint32_t id = OBJECTINFO().GetObject();
    if (id == 0 || !GAMEOBJECTMANAGER().GetObjectPtr(id, producer))
        producer.reset();
    // The filter names the registry's keys; the symbol table keeps variable names in lower case.
    const ProducesFunction produces = [](const void* object, const char* variable)
    {
        // ProducesFunction is a plain function pointer, so the lambda cannot capture the object
        // and gets it as an argument. "PRODFISH" is looked up as "prodfish".
        std::string name(variable);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return static_cast<const GameObject*>(object)->HasFloatVariableByName(name);
    };
    m_CurrentList = FilterFoodProduction(m_Catalogue[10], m_Options, CurrentSetting(),
                                         LEVELEDITOR().IsActive(), producer.get(), produces);
}

void FrontEndImpl::SetChosenItem(const std::u16string& folder, const std::u16string& name)
{
    m_ChosenItemFolder = folder;
    m_ChosenItemName = name;
}

// Sandbox mode, a missing definition or a missing price each count as affordable. Otherwise the
// account must cover the price in full, so 500 buys an item priced 500 and 499 does not.
bool FrontEndImpl::CanAfford(const std::u16string& name, const std::u16string& folder) const
{
    EcoSimImpl& eco = ECOSIM();
    if (eco.GetSandboxMode())
        return true;
    const std::string narrowName = WideToNarrow(name);
    const std::string narrowFolder = WideToNarrow(folder);
    if (!DATA().HasItem(narrowName, narrowFolder))
        return true;
    GameObject object(narrowName, narrowFolder, true);
    int64_t price = 0;
    if (!FindInteger(object, "price", price))
        return true;
    return eco.GetMoneyAccount() >= price;
}

void FrontEndImpl::AppendBuildOptionsSetting()
{
    m_Options.AppendSetting(CurrentSetting());
}

void FrontEndImpl::InsertBuildOptionsSetting(uint16_t index)
{
    m_Options.InsertSetting(index);
}

void FrontEndImpl::EraseBuildOptionsSetting(uint16_t index)
{
    m_Options.EraseSetting(index);
}

namespace
{
// The number of option sets a level keeps: one per objective setting, and one for a level
// without settings (free play), so that its build menu still offers what the level allows.
uint16_t OptionSets()
{
    return std::max<uint16_t>(1, GAMEOBJECTIVES().GetSettingCount());
}
} // namespace

bool FrontEndImpl::SaveBuildOptions(int32_t)
{
    return m_Options.Save(OptionSets());
}

bool FrontEndImpl::LoadBuildOptions(int32_t version)
{
    if (!GetLayer() || version < 5)
        return true;
    // Gives the existing bits a known start before Load: item flags that a save lacks stay
    // enabled, hidden and not researchable, and a version 5 save, which has no mode flags, leaves
    // the modes open.
    SetAllBuildOptions(1, 0, 0);
    const bool loaded = m_Options.Load(version, OptionSets());
    if (!loaded)
    {
        // Flags read before the failure are kept; the scroll reset and Show below are skipped.
        SetSource(__LINE__);
        LOGFILES().WriteConsoleEntry(u"Damaged buildoptions.");
        return false;
    }
    if (m_ScrollBar)
        m_ScrollBar->SetThumbPos(0);
    Show();
    return true;
}

// Nonzero counts as true. SetAll also opens every build mode, so the category buttons have to be
// refreshed afterwards.
void FrontEndImpl::SetAllBuildOptions(int32_t enabled, int32_t visible, int32_t researchable)
{
    m_Options.SetAll(enabled != 0, visible != 0, researchable != 0);
    UpdateCategoryButtons();
}

bool FrontEndImpl::IsItemAvailable(const std::u16string& name, const std::u16string& folder)
{
    return m_Options.IsAvailable(name, folder, CurrentSetting());
}

// Asks for the research flag alone; the build mode and the visible flag play no part.
bool FrontEndImpl::IsItemResearchable(const std::u16string& name, const std::u16string& folder)
{
    return m_Options.IsResearchable(name, folder, CurrentSetting());
}

