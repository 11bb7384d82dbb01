#pragma once
// The level editor's stage list: one row per objective setting (stage) of the level, from the
// rows' scroll bar on. A row shows the stage's number (checked on the current stage), its
// enable switch and eight flags (take-over, message, tutorial, weather, arrow, pie menu, zoom,
// sticky arrow), each with its letter; below are new, insert and delete. Every change is
// written at once into the stages of the objectives system, and the camera path and the
// objectives editor are refreshed after it; the panel keeps no stage data of its own.
// The layout "SettingsLayer.txt" holds the inner layer "Settings" with the tables
// Setting_<column>_<row>_0 and the single widgets; Init refuses a layout whose tables have
// fewer rows than the number buttons.
#include "game/editor/LEStageTables.h"
#include "game/shell/Singleton.h"

#include <array>
#include <cstdint>

class GUIBase;
class Layer;
class ScrollBar;
class Text;
class TextButton;
struct ObjectiveSetting;

class LESettingsImpl
{
public:
    // The flag columns in the order of their tables.
    enum Flag
    {
        FlagEnable,
        FlagTakeOver,
        FlagMessage,
        FlagTutorial,
        FlagWeather,
        FlagArrow,
        FlagPiemenu,
        FlagZoom,
        FlagArrowSticky,
        kFlagCount
    };

    LESettingsImpl();
    virtual ~LESettingsImpl();
    LESettingsImpl(const LESettingsImpl&) = delete;
    LESettingsImpl& operator=(const LESettingsImpl&) = delete;

    bool Init();
    void Show();
    void Hide();
    // The scroll bar, then the rows, from the objectives system.
    void Refresh();
    Layer* GetLayer() const { return m_SettingsLayer; }
    bool IsShown() const;
    void Shutdown();
    void Reset();

    void UpdateScrollBar();
    void RefreshRows();

    // Handlers.
    void NrPressed(GUIBase* sender);
    void EnablePressed(GUIBase* sender) { FlagPressed(sender, FlagEnable); }
    void TakeOverPressed(GUIBase* sender) { FlagPressed(sender, FlagTakeOver); }
    void MessagePressed(GUIBase* sender) { FlagPressed(sender, FlagMessage); }
    void TutorialPressed(GUIBase* sender) { FlagPressed(sender, FlagTutorial); }
    void WeatherPressed(GUIBase* sender) { FlagPressed(sender, FlagWeather); }
    void ArrowPressed(GUIBase* sender) { FlagPressed(sender, FlagArrow); }
    void PiemenuPressed(GUIBase* sender) { FlagPressed(sender, FlagPiemenu); }
    void ZoomPressed(GUIBase* sender) { FlagPressed(sender, FlagZoom); }
    void ArrowStickyPressed(GUIBase* sender) { FlagPressed(sender, FlagArrowSticky); }
    void ScrollBarMoved();
    void NewPressed();
    void InsertPressed();
    void DeletePressed();

    // The stage's flag of a column.
    static bool& FlagOf(ObjectiveSetting& setting, Flag flag);

    Layer* GetLayoutLayer() const { return m_LayoutLayer; }
    size_t GetRowCount() const { return m_Numbers.size(); }
    TextButton* GetNumberButton(size_t row) const;
    TextButton* GetFlagButton(Flag flag, size_t row) const;
    // The letter of a flag column's row (none for the enable column).
    Text* GetFlagIcon(Flag flag, size_t row) const;
    ScrollBar* GetScrollBar() const { return m_ScrollBar; }
    TextButton* GetNewButton() const { return m_New; }
    TextButton* GetInsertButton() const { return m_Insert; }
    TextButton* GetDeleteButton() const { return m_Delete; }
    Text* GetTitle() const { return m_Title; }

private:
    void FlagPressed(GUIBase* sender, Flag flag);
    // The stage list, the camera path and the objectives editor after a change of stages.
    void RefreshAll();
    void RefreshOthers();
    uint16_t FirstRow() const;

    Layer* m_LayoutLayer = nullptr;
    Layer* m_SettingsLayer = nullptr;
    editorpanel::Table<TextButton> m_Numbers;
    std::array<editorpanel::Table<TextButton>, kFlagCount> m_FlagButtons;
    std::array<editorpanel::Table<Text>, kFlagCount> m_FlagIcons; // none for FlagEnable
    ScrollBar* m_ScrollBar = nullptr;
    TextButton* m_New = nullptr;
    TextButton* m_Insert = nullptr;
    TextButton* m_Delete = nullptr;
    Text* m_Title = nullptr;
};

TAMBER_DECLARE_SYSTEM(LESETTINGS, LESettingsImpl)
