#pragma once
// The main GUI: builds the screens that are always there (InitMainGUI), starts and ends the
// in-game screens (InitGameGUI, ExitGameGUI), starts a game behind the load screen, owns the
// load/save screen for save games and level files, registers the game's shortcut keys
// (Escape, F2, F3, F4), closes every in-game screen on request and is the one place through
// which screens pause, resume and change the game speed. Its construction fills the four
// file-name indexes (MenuFileIndex and the others) from the definition file's paths.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct EventData;
class LoadSaveScreen;

namespace platform
{
struct LocalDateTime;
}

class GUIMainImpl
{
public:
    GUIMainImpl();
    virtual ~GUIMainImpl();

    // ---- lifecycle ---------------------------------------------------------------------------
    // The load/save screen, the main menu, the options, the loading bar and the in-game menu,
    // all of them whatever each returns; true when all succeeded (then once only).
    bool InitMainGUI();
    // The shortcut keys and every in-game screen; false before a successful InitMainGUI, true
    // at once while active.
    bool InitGameGUI();
    // Closes the level editor; when active, removes the keys and releases the in-game screens.
    void ExitGameGUI();
    // Releases the in-game menu, the loading bar, the options, the main menu and the load/save
    // screen.
    void ShutdownMainGUI();
    // Starts a game behind the full load screen (nothing while a game runs).
    void StartGame();
    bool IsMainGUIInitialized() const { return m_MainGUIInitialized; }
    bool IsGameGUIActive() const { return m_GameGUIActive; }
    // The save game's tests mark the in-game GUI as running without its screens.
    void SetGameGUIActive(bool active) { m_GameGUIActive = active; }

    // ---- screens -----------------------------------------------------------------------------
    // Hides every in-game screen; with the flag, the level editor's screens first.
    void HideAllScreens(bool closeEditorScreens);
    // The build menu and the news menu (the developer tools' level shots).
    void ShowHUD();
    void HideHUD();
    bool IsLoadSaveScreenVisible() const;
    LoadSaveScreen* GetLoadSaveScreen() const { return m_LoadSaveScreen.get(); }

    // ---- game speed --------------------------------------------------------------------------
    // Keeps the AI's game speed and sets it to 0 (nothing while paused).
    void PauseGame();
    // The kept speed again while paused; nothing while the level editor is on.
    void ResumeGame();
    bool IsPaused() const;
    // Ignored while the level editor is on; 0 pauses.
    void SetGameSpeed(int32_t speed);
    int32_t GetGameSpeed() const;
    int32_t GetKeptGameSpeed() const { return m_KeptGameSpeed; }

    // ---- saving and loading ------------------------------------------------------------------
    void OpenLoadScreen();
    void OpenSaveScreen();
    // Saves at once as "<day>_<month>_<year>_<hour>_<minute>_<second>.sav" in the program's
    // "save" folder; false.
    bool QuickSave();
    // The load/save screen's events 14 and 15.
    void OnLoadSaveAccepted();
    void OnLoadSaveCancelled();

    // ---- key handlers ("GUIMainImpl::..."); each returns false --------------------------------
    bool EscapePressed(const EventData& event);
    bool LoadGamePressed(const EventData& event);
    bool SaveGamePressed(const EventData& event);
    bool SaveGameQuickPressed(const EventData& event);

    // ---- helpers -----------------------------------------------------------------------------
    // The program's folder (narrow, without trailing separator).
    static std::string GetExecutableFolder();
    // Whether folder (a backslash added when missing) + name opens for reading.
    static bool FileExists(const std::u16string& folder, const std::u16string& name);
    // The quick save's file name for a local time.
    static std::u16string QuickSaveName(const platform::LocalDateTime& time);
    // A name as the name box takes it: every character its special-character filter refuses
    // (those with a meaning in paths among them) left out.
    static std::u16string FilterSaveName(const std::u16string& name);
    // Whether a name (with extension) stays inside its folder: not empty, no separator, no
    // drive colon, no control character, not "." or "..".
    static bool IsPlainFileName(const std::u16string& name);

    // ---- what the main GUI asks of the rest of the program -------------------------------------
    // The running application and save game by default; tests put their own. An empty member
    // keeps the default.
    struct Host
    {
        std::function<bool()> initializeIngame; // Application::InitializeIngame
        std::function<void()> exitIngame;       // Application::ExitIngame
        std::function<bool(const std::u16string& name, const std::u16string& folder)> loadGame;
        std::function<bool(const std::u16string& name, const std::u16string& folder)> saveGame;
        std::function<platform::LocalDateTime()> localTime;
    };
    void SetHost(Host host);
    const Host& GetHost() const { return m_Host; }
    // Makes the load/save screen that InitMainGUI builds (a factory that makes none fails
    // InitMainGUI); null: the game's own screen (GUILoadSaveDialog) again.
    using LoadSaveScreenFactory = std::function<std::unique_ptr<LoadSaveScreen>()>;
    void SetLoadSaveScreenFactory(LoadSaveScreenFactory factory);

private:
    void RegisterKeys();
    void UnregisterKeys();
    int32_t ShowFileMessage(const char16_t* label, const std::u16string& name,
                            int32_t buttons) const;
    void AcceptLoad(const std::u16string& folder, const std::u16string& name);
    void AcceptSave(const std::u16string& folder, const std::u16string& name);

    std::unique_ptr<LoadSaveScreen> m_LoadSaveScreen;
    bool m_MainGUIInitialized = false;
    bool m_GameGUIActive = false;
    int32_t m_KeptGameSpeed = 1;
    Host m_Host;
    LoadSaveScreenFactory m_LoadSaveScreenFactory;
};

TAMBER_DECLARE_SYSTEM(GUIMAIN, GUIMainImpl)
