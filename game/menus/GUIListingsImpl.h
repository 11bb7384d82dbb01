#pragma once
// The listings screen: one line per animal, facility, visitor or plant of the zoo, or per food
// stock. Sort buttons order the lines (pressing the same one again reverses the order, for
// every list of the process at once), sell buttons sell the objects of the focused object's
// kind as one undo step, "closeall" and "openall" switch those objects closed or open. A line
// press moves the camera to the object and selects it. While the screen is visible it refreshes
// every 3 seconds. It opens over the running game (no pause); the help screen and the listings
// are never open together.
//
// The lines are seven grids of the layout, "<prefix>_0_<line>": the line's text button
// ("listelement1"), the shortcoming and the two value columns, and the three satisfaction bars.
#include "game/hud/GUIScreen.h"
#include "game/menus/MenuGrids.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GameObject;
class GraphicButton;
class GUIBase;
class Picture;
class ScrollBar;
class Text;
class TextButton;

class GUIListingsImpl : public GUIScreen
{
public:
    // The lists.
    enum ListKind : uint8_t
    {
        kAnimals = 0,
        kFacilities = 1,
        kVisitors = 2,
        kPlants = 3,
        kResources = 4,
    };
    // The sort keys.
    enum SortMode : uint8_t
    {
        kByName = 0,
        kBySatisfaction = 1,
        kByShortcoming = 2,
        kByAmount = 3,
        kByConsumption = 4,
        kByMaintenance = 5,
        kByProfit = 6,
    };
    // Which objects of the focused object's kind a sell button sells.
    enum class SellFilter
    {
        All,
        Females,
        Males,
        Offspring,
    };
    // A line of the resource list: the translated label, the stock in kilograms and the
    // average consumption in kilograms per month.
    struct FoodRow
    {
        std::u16string label;
        double amount = 0.0;
        double consumption = 0.0;
    };
    static constexpr float kRefreshSeconds = 3.0f;
    // A full satisfaction bar: its share of the screen's width and of its texture's width.
    static constexpr float kBarWidth = 0.0888672f;
    static constexpr float kBarTextureScale = 0.710938f;

    GUIListingsImpl();
    ~GUIListingsImpl() override;

    // Loads "listings.txt", finds the widgets and the seven grids, binds the handlers, hides
    // the screen and starts the refresh timer. False (the screen stays unusable) for a missing
    // layout or widget, or a grid that does not hold a cell for every line.
    bool Init();
    // The list the next Show lists; stored only.
    void SetListKind(uint8_t kind) { m_ListKind = kind; }
    uint8_t GetListKind() const { return m_ListKind; }
    // Closes the help screen, shows the listings and refreshes them.
    void Show();
    // Fires event 15 on the root layer (also when it is hidden already), then hides it.
    void Hide();
    // Rebuilds the entries of the current kind, sorts them, fits the scroll bar and fills the
    // lines from its position.
    void Refresh();
    // The nine resource rows, sorted by amount or consumption when asked, into the lines.
    void FillFoodProductionList();
    // Shows and enables the buttons that the current kind and the focus allow.
    void UpdateLayoutForKind();
    // Hides every line from this one on.
    void HideRowsFrom(size_t firstLine);
    // Every line loses its checked state (the selection was cleared).
    void UncheckAllLines();
    // Stops the timer, removes the layer and clears the screen.
    void Close();
    void Exit() { Close(); }
    // Every widget reference, kind, sort mode, grid, entry and resource row cleared.
    void Reset();

    // The handlers.
    void SortPressed(uint8_t mode);
    void SellPressed(SellFilter filter);
    void CloseAllPressed();
    void OpenAllPressed();
    void LinePressed(GUIBase* sender);
    void RefreshTimed();

    // The sort direction, one for every list and every sort key of the process.
    static bool& SortDescending();

    uint8_t GetSortMode() const { return m_SortMode; }
    size_t GetLineCount() const { return m_Lines.empty() ? 0 : m_Lines[0].size(); }
    const std::vector<std::shared_ptr<GameObject>>& GetEntries() const { return m_Entries; }
    const std::vector<FoodRow>& GetFoodRows() const { return m_FoodRows; }
    ScrollBar* GetScrollBar() const { return m_Scroll; }
    // The cells of a line (null outside the grids).
    TextButton* GetLine(size_t line) const { return GridCell(m_Lines, 0, line); }
    Text* GetShortcoming(size_t line) const { return GridCell(m_Deficiency, 0, line); }
    Text* GetValue1(size_t line) const { return GridCell(m_Value1, 0, line); }
    Text* GetValue2(size_t line) const { return GridCell(m_Value2, 0, line); }
    Picture* GetAverageBar(size_t line) const { return GridCell(m_AverageScale, 0, line); }
    Picture* GetFullBar(size_t line) const { return GridCell(m_PosScale, 0, line); }
    Picture* GetNegativeBar(size_t line) const { return GridCell(m_NegScale, 0, line); }
    // The buttons by layout name (null for another name or before Init).
    GraphicButton* GetButton(const std::u16string& name) const;

    // The shortcoming text of an object: its first message in the folder "Shortcoming"; empty
    // without messages and for a message with more than two parameters (logged).
    static std::u16string ShortcomingText(uint32_t objectId);
    // Whether the object belongs to the list of the kind.
    static bool IsOfKind(const GameObject& object, uint8_t kind);

private:
    // The objects with the focused object's name and object file (the focused one with them);
    // empty when nothing is focused or the focused object is gone.
    std::vector<std::shared_ptr<GameObject>> FocusedKind() const;
    void SellObjects(const std::vector<std::shared_ptr<GameObject>>& objects);
    void SetAllOpen(bool open);
    void Collect();
    void Sort();
    // Fits the scroll bar to the number of entries; the first entry shown.
    size_t FitScrollBar(size_t entries);
    void FillLine(size_t line, const GameObject& object);
    // Every cell of the line with the other numbers of the grids.
    void ForEachCell(const std::function<void(size_t, size_t)>& visit) const;
    // The thirteen list buttons in the order the layout pass updates them.
    std::vector<GraphicButton*> ListButtons() const;

    Picture* m_Back = nullptr;
    ScrollBar* m_Scroll = nullptr;
    GraphicButton* m_SortName = nullptr;
    GraphicButton* m_SortShortcoming = nullptr;
    GraphicButton* m_SortSatisfaction = nullptr;
    GraphicButton* m_SaleAll = nullptr;
    GraphicButton* m_SaleFemale = nullptr;
    GraphicButton* m_SaleMale = nullptr;
    GraphicButton* m_SaleOffspring = nullptr;
    GraphicButton* m_CloseAll = nullptr;
    GraphicButton* m_OpenAll = nullptr;
    GraphicButton* m_Exit = nullptr;
    GraphicButton* m_SortAmount = nullptr;
    GraphicButton* m_SortConsumption = nullptr;
    GraphicButton* m_SortMaintenance = nullptr;
    GraphicButton* m_SortRevenues = nullptr;

    WidgetGrid<Picture> m_NegScale;
    WidgetGrid<Picture> m_AverageScale;
    WidgetGrid<Picture> m_PosScale;
    WidgetGrid<Text> m_Deficiency;
    WidgetGrid<TextButton> m_Lines;
    WidgetGrid<Text> m_Value1;
    WidgetGrid<Text> m_Value2;

    uint8_t m_ListKind = kAnimals;
    uint8_t m_SortMode = kByName;
    std::vector<std::shared_ptr<GameObject>> m_Entries;
    std::vector<FoodRow> m_FoodRows;
    uint32_t m_TimerId = 0;
};

// Whether an animal is still young: its age in ticks (LIFECOUNT) is below half of the age at
// which it grows up (AGEABILITY years of 360 days).
bool IsOffspring(const GameObject& animal);

TAMBER_DECLARE_SYSTEM(GUILISTINGS, GUIListingsImpl)
