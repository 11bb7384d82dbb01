#pragma once
// The level editor's shell: a column of ten text buttons at the left edge ("MainIconLayer",
// built in code, hidden until the editor is switched on), the layer loader (a load dialog that
// loads any layout of the menu folder as a free layer), the active flag that the rest of the
// game reads, the immortality flag that the animals read, and the save game's element
// "leveleditor". It builds, shows, hides and removes the editor's seven panels: the browser
// and the object list (icon "GameObjectBrowser"), the new-map panel ("New Map"), the
// environment ("Environment") and the level settings, camera paths and objectives
// ("Objectives").
//
// Switching on pauses the game through the main GUI, which then refuses to resume or change
// the speed while the flag is set; switching off resumes at the kept speed. Toggle and Close
// act only while the in-game GUI runs. Each icon's click has flipped its checked state before
// its handler runs: panel icons show their panels when checked and hide them when not; a
// panel's accept or cancel event unchecks its icon. The three reset icons ask first and act
// only on Yes.
#include "game/shell/Singleton.h"

#include <array>
#include <cstdint>

class GUIBase;
class Layer;
class LoadSaveDialog;
class TextButton;

class LeveleditorImpl
{
public:
    static constexpr int kIconCount = 10;
    // The icons, from the top.
    enum Icon : int
    {
        IconNewMap = 0,
        IconEnvironment = 1,
        IconObjectives = 2,
        IconResetNames = 3,
        IconObjectBrowser = 4,
        IconLoadLayer = 5,
        IconResetObjectives = 6,
        IconSandboxMode = 7,
        IconImmortality = 8,
        IconResetAICount = 9,
    };
    // Save games older than this hold no immortality flag: it is off after loading them.
    static constexpr int32_t kImmortalityVersion = 35;

    LeveleditorImpl();
    virtual ~LeveleditorImpl();
    LeveleditorImpl(const LeveleditorImpl&) = delete;
    LeveleditorImpl& operator=(const LeveleditorImpl&) = delete;

    // Builds the icon column and the layer loader (hidden) and initialises the panels; false
    // as soon as a widget cannot be made or a panel's Init fails. Logs "leveleditor init in
    // # ms" to the profile log on success.
    bool Init();
    // Removes the panels and the column from the GUI and clears every member.
    void Shutdown();
    // Switches the editor on or off (by the column's visibility) while the in-game GUI runs;
    // hides the panels and closes the layer loader. Always false.
    bool Toggle(bool ignored);
    // Switches the editor off and closes every part of it (while the in-game GUI runs).
    void Close();
    bool IsActive() const { return m_Active; }
    // Sets only the flag, for callers and tests that need the game's reaction to it without
    // the editor's screens.
    void SetActive(bool active) { m_Active = active; }
    // Hides the seven panels; the icons and the layer loader stay as they are.
    void HidePanels();

    // Animals do not die while this is set.
    bool IsImmortal() const { return m_Immortality; }
    void SetImmortal(bool immortal) { m_Immortality = immortal; }

    // The element "leveleditor" of the save game with the bool "immortality".
    bool Save(int32_t version);
    bool Load(int32_t version);

    // Icon handlers (bound to event 5 of the icons).
    void OnNewMap(GUIBase* sender);
    void OnEnvironment(GUIBase* sender);
    void OnObjectives(GUIBase* sender);
    void OnObjectBrowser(GUIBase* sender);
    void OnLoadLayer(GUIBase* sender);
    void OnResetNames();
    void OnResetObjectives();
    void OnResetAICount();
    void OnSandboxMode();
    void OnImmortality();
    // Panel close handlers (events 14 and 15 of the panels' layers).
    void OnNewMapPanelClosed();
    void OnObjectBrowserPanelClosed();
    void OnObjectivesPanelClosed();
    void OnEnvironmentPanelClosed();
    // Icons 7 and 8 from the economy's sandbox flag and the immortality flag.
    void RefreshStateIcons();
    // Unchecks icon 5 and hides the loader.
    void CloseLayerLoader();
    // The loader's choice: the layout loads as a free captioned layer.
    void OnLayerChosen();

    Layer* GetIconLayer() const { return m_MainIconLayer; }
    TextButton* GetIcon(int index) const { return m_Icons[index]; }
    Layer* GetLayerLoadLayer() const { return m_LayerLoadLayer; }
    LoadSaveDialog* GetLayerLoadDialog() const { return m_LayerLoadDialog; }

private:
    void ClearMembers();
    // Shows the column or hides it with unchecked icons.
    void ShowColumn(bool shown);
    // The seven panels hidden, in the order of switching off.
    void HideAllPanels();
    // The Yes/No question of the reset icons; true on Yes.
    static bool Confirm(const char16_t* question);
    void UncheckIcon(int index);

    Layer* m_MainIconLayer = nullptr;
    std::array<TextButton*, kIconCount> m_Icons{};
    Layer* m_LayerLoadLayer = nullptr;
    LoadSaveDialog* m_LayerLoadDialog = nullptr;
    bool m_Active = false;
    bool m_Immortality = false;
};

TAMBER_DECLARE_SYSTEM(LEVELEDITOR, LeveleditorImpl)
