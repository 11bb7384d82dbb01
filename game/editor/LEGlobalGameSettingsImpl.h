#pragma once
// The level editor's environment panel: panorama, ground texture and music track of the level,
// the sky colour and the master light's ambient and diffuse colour, the stocks of eight goods,
// the calendar date and the precipitation frequency are handed to their systems the moment the
// author picks them; the weather bounds, the maximum visitors and the start money are held here
// and handed over only on Save (Cancel and the exit button drop them, the next Show reads them
// afresh). The panel keeps no file of its own: every value is saved by the system it edits.
// Layout "environmentsettings.txt"; Init refuses a layout whose grids are smaller than the rows
// they serve. Pop-up lists are kept in one table; a pop-up button's user word is its index there.
// Few of the sixty lists are ever opened: each is built from its layout when it is first opened
// or asked for, and then gets the entries it was given meanwhile; the first is built by Init,
// which so refuses a list layout that does not load.
#include "game/editor/LEPanel.h"
#include "game/editor/LEStageTables.h"
#include "game/shell/Singleton.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class GraphicButton;
class GUIBase;
class Layer;
class Picture;
class PopUpList;
class ScrollBar;
class Text;

class LEGlobalGameSettingsImpl
{
public:
    static constexpr size_t kRowCount = 14;
    enum RowKind
    {
        KindFile,
        KindGoods,
        KindColor
    };
    // Rows of the panel.
    static constexpr size_t kRowPanorama = 0, kRowGround = 1, kRowMusic = 2, kRowSky = 3,
                            kRowFirstGood = 4, kRowLastGood = 11, kRowAmbient = 12,
                            kRowDiffuse = 13;
    // Columns of the bound grids ("valueincrease", "valuedecrease").
    enum Bound
    {
        BoundTemperature,
        BoundWind,
        BoundFog,
        kBoundCount
    };
    // Limits and steps of the buffered values.
    static constexpr int64_t kMoneyMin = -100000, kMoneyMax = 10000000, kMoneyStep = 10000;
    static constexpr uint32_t kVisitorsMax = 10000, kVisitorsStep = 10;
    static constexpr float kTemperatureMin = -50.0f, kTemperatureMax = 60.0f;

    LEGlobalGameSettingsImpl();
    virtual ~LEGlobalGameSettingsImpl();
    LEGlobalGameSettingsImpl(const LEGlobalGameSettingsImpl&) = delete;
    LEGlobalGameSettingsImpl& operator=(const LEGlobalGameSettingsImpl&) = delete;

    bool Init();
    void Show();
    void Hide();
    bool IsShown() const { return m_Layers.IsShown(); }
    // Removes the layer and the pop-up lists, then Reset.
    void Destroy();
    Layer* GetLayer() const { return m_Layers.GetPanel(); }
    // The buffered values back to their defaults.
    void Reset();

    // Folder scans, pop-ups, texts and the buffered values read from the systems.
    void Refresh();
    void ReadSystemValues();
    void ApplySystemValues();

    // Handlers.
    void OnCancel();
    void OnSave();
    void OnValueIncrease(GUIBase* sender);
    void OnValueDecrease(GUIBase* sender);
    void OnValueIncrease2(GUIBase* sender);
    void OnValueDecrease2(GUIBase* sender);
    void OnWeatherSlider(GUIBase* sender);
    void OnGoodsButton(GUIBase* sender);
    void TogglePopUp(GUIBase* sender);
    void OnFileChosen(GUIBase* sender);
    void OnDayChosen(GUIBase* sender);
    void OnMonthChosen(GUIBase* sender);
    void OnYearChosen(GUIBase* sender);
    void OnRedChosen(GUIBase* sender) { OnComponentChosen(sender, 0); }
    void OnGreenChosen(GUIBase* sender) { OnComponentChosen(sender, 1); }
    void OnBlueChosen(GUIBase* sender) { OnComponentChosen(sender, 2); }
    void OnPrecipitationChosen(GUIBase* sender);

    // The names of the files of a folder below the program's folder: lower-cased, without
    // extension, names holding "nif" left out, folders never.
    static std::set<std::string> ScanFolder(const std::string& folder);
    // Folders scanned by Refresh (below the program's folder); tests point them elsewhere.
    void SetScanFolders(std::string panorama, std::string ground, std::string music);

    // The user word of a grid cell: row x 65536 + column x 256 (+ 1 on an increase button).
    static uint32_t CellWord(size_t row, size_t column, bool increase = false);

    // State for tests and the display.
    int64_t GetStartMoney() const { return m_StartMoney; }
    uint32_t GetMaxVisitors() const { return m_MaxVisitors; }
    // Minimum (0) or maximum (1) of a bound.
    float GetBound(Bound bound, int minmax) const { return m_Bounds[bound][minmax]; }
    float GetWeatherBound(int minmax) const { return m_Weather[minmax]; }
    const std::set<std::string>& GetPanoramas() const { return m_Panoramas; }
    const std::set<std::string>& GetGrounds() const { return m_Grounds; }
    const std::set<std::string>& GetMusic() const { return m_Music; }

    GraphicButton* GetValueButton(bool increase, int minmax, Bound bound) const;
    GraphicButton* GetValueButton2(bool increase, size_t column) const;
    GraphicButton* GetGoodsButton(bool increase, size_t row) const;
    GraphicButton* GetListButton(size_t row) const;
    // Component buttons and texts of a colour row (component 0 red, 1 green, 2 blue).
    GraphicButton* GetComponentButton(size_t component, size_t row) const;
    Text* GetComponentText(size_t component, size_t row) const;
    Text* GetRowLabel(size_t row) const;
    Text* GetRowValue(size_t row) const;
    ScrollBar* GetWeatherScroll(int minmax) const;
    GraphicButton* GetSaveButton() const { return m_Save; }
    GraphicButton* GetCancelButton() const { return m_Cancel; }
    GraphicButton* GetExitButton() const { return m_Exit; }
    Text* GetValueText(const char16_t* name) const;
    // The pop-up list behind a pop-up button (null for another widget), built when needed.
    PopUpList* GetPopUpOf(GUIBase* button);
    PopUpList* GetDayPopUp();
    PopUpList* GetMonthPopUp();
    PopUpList* GetYearPopUp();
    PopUpList* GetPrecipitationPopUp();
    GraphicButton* GetDayButton() const { return m_DayButton; }
    GraphicButton* GetPrecipitationButton() const { return m_PrecipitationButton; }

private:
    struct PopUpEntry
    {
        std::u16string text, label;
        int32_t value = 0;
    };
    struct PopUp
    {
        // Null until the list is first needed; the entries wait here until then.
        std::unique_ptr<PopUpList> list;
        GraphicButton* button = nullptr;
        uint32_t word = 0;
        void (LEGlobalGameSettingsImpl::*chosen)(GUIBase*) = nullptr;
        std::vector<PopUpEntry> entries;
    };

    bool FindWidgets(Layer& layer);
    void SetUpTexts();
    void SetRowKind(size_t row, RowKind kind);
    // A pop-up list under the button, in the table; its list layer will carry `word` and fire
    // `chosen` on a choice. Answers its index in the table.
    int32_t CreatePopUpList(GraphicButton& button, uint32_t word, void (LEGlobalGameSettingsImpl::*chosen)(GUIBase*));
    void CreatePopUpGrid(const editorpanel::Table<GraphicButton>& grid, std::vector<int32_t>& indexes,
                         void (LEGlobalGameSettingsImpl::*chosen)(GUIBase*));
    void FillColorPopUps(const std::vector<int32_t>& indexes);
    // The list's entries from now on: handed to the list, or kept until it is built.
    void SetEntries(int32_t index, std::vector<PopUpEntry> entries);
    size_t EntryCount(int32_t index) const;
    void FillFilePopUp(size_t row, const std::set<std::string>& names);
    void UpdateFileButtons();
    void UncheckPopUpButton(GraphicButton* button);
    void OnComponentChosen(GUIBase* sender, int component);
    // The list, built (placed under its button, closed, with its entries) when it is not yet;
    // null for an index out of the table or a list whose layout does not load.
    PopUpList* PopUpAt(int32_t index);

    void UpdateTemperature();
    void UpdateWind();
    void UpdateFog();
    void UpdateBound(Bound bound);
    void UpdateWeatherSliders();
    void UpdateMaxVisitors();
    void UpdateStartMoney();
    void UpdateGoods();
    void UpdateDate();
    void UpdateColors();
    void UpdatePrecipitation();

    LEPanelLayers m_Layers;
    Picture* m_Back = nullptr;
    GraphicButton* m_Exit = nullptr;
    GraphicButton* m_Save = nullptr;
    GraphicButton* m_Cancel = nullptr;
    Text* m_Caption = nullptr;
    Text* m_SaveText = nullptr;
    Text* m_CancelText = nullptr;
    std::array<Text*, 6> m_BoundLabels{};
    std::array<Text*, 2> m_WeatherLabels{};
    std::array<Text*, 6> m_BoundValues{};
    Text* m_MaxVisitorsLabel = nullptr;
    Text* m_MaxVisitorsValue = nullptr;
    Text* m_StartMoneyLabel = nullptr;
    Text* m_StartMoneyValue = nullptr;
    GraphicButton* m_DayButton = nullptr;
    GraphicButton* m_MonthButton = nullptr;
    GraphicButton* m_YearButton = nullptr;
    Text* m_DateLabel = nullptr;
    Text* m_DayText = nullptr;
    Text* m_MonthText = nullptr;
    Text* m_YearText = nullptr;
    GraphicButton* m_PrecipitationButton = nullptr;
    Text* m_PrecipitationLabel = nullptr;
    Text* m_PrecipitationValue = nullptr;

    editorpanel::Table<GraphicButton> m_ListPopUp, m_ValueIncrease, m_ValueDecrease,
        m_ValueIncrease2, m_ValueDecrease2, m_Decrease, m_Increase;
    std::array<editorpanel::Table<GraphicButton>, 3> m_ComponentButtons;
    std::array<editorpanel::Table<Text>, 3> m_ComponentTexts;
    editorpanel::Table<ScrollBar> m_Scroll, m_ValueScroll;
    editorpanel::Table<Text> m_PopUpText, m_PopUpValueText;

    std::vector<PopUp> m_PopUps;
    std::vector<int32_t> m_FilePopUps;
    std::array<std::vector<int32_t>, 3> m_ComponentPopUps;
    int32_t m_DayPopUp = -1, m_MonthPopUp = -1, m_YearPopUp = -1, m_PrecipitationPopUp = -1;

    int64_t m_StartMoney = 0;
    uint32_t m_MaxVisitors = 0;
    std::array<std::array<float, 2>, kBoundCount> m_Bounds{};
    std::array<float, 2> m_Weather{};

    std::set<std::string> m_Panoramas, m_Grounds, m_Music;
    std::string m_PanoramaFolder, m_GroundFolder, m_MusicFolder;
};

TAMBER_DECLARE_SYSTEM(LEGLOBALGAMESETTINGS, LEGlobalGameSettingsImpl)
