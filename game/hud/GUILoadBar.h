#pragma once
// The loading bar: progress while the program starts, a game starts or a save game loads. Two
// layouts, one shown at a time: a small bar over the running game ("loadbar.txt", bar mode) and
// the full load screen ("loadscreen.txt"). Each step of a long operation calls Update with its
// label; the bar grows by one step and a frame is drawn at once, because the main loop does not
// run while the operation blocks it. Hide drains the window messages that piled up meanwhile.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <string>

class Layer;
class Picture;
class Text;

class GUILoadBar
{
public:
    // What the bar needs of the running program: drawing one frame of the GUI and taking the
    // pending window messages. The default host is the application (nothing without one).
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual void DrawFrame() = 0;
        // Takes one pending message; false when none was left. quit: it was the quit message.
        virtual bool PumpMessage(bool& quit) = 0;
        virtual void RequestQuit() = 0;
    };

    GUILoadBar();
    virtual ~GUILoadBar();

    // Loads "loadbar.txt" from "init\menu" and "loadscreen.txt" from its folder in the menu file
    // index, looks up their widgets and ends hidden; false on a missing layout or widget.
    bool Init();
    // Removes both root layers from the GUI and returns every field to its constructed value.
    void ReleaseLayouts();

    void Reset();
    void SetMaximum(float maximum) { m_Maximum = maximum; }
    // true: the small bar over the game; false: the full load screen. Shows that layout only.
    void SetLoadScreen(bool barMode);
    // The current layout's root layer is visible.
    bool IsShown() const;
    // Shows the label's text of the "LoadBar" folder (empty for an empty label) and advances
    // the progress by one step.
    void Update(const std::u16string& label);
    // Sizes the current layout's bar to progress / maximum of its full width (no clamping) and
    // draws a frame.
    void UpdateBar();
    // Drains the pending window messages and hides both layouts. A quit message found among them
    // is passed on and leaves the layouts as they are.
    void Hide();

    float GetProgress() const { return m_Progress; }
    float GetMaximum() const { return m_Maximum; }
    bool IsBarMode() const { return m_BarMode; }
    Layer* GetBarLayout() const { return m_BarLayout; }
    Layer* GetScreenLayout() const { return m_ScreenLayout; }
    Picture* GetBar() const { return m_Bar; }
    Picture* GetScreenBar() const { return m_ScreenBar; }
    Text* GetBarText() const { return m_BarText; }
    Text* GetScreenText() const { return m_ScreenText; }

    // null: the application again. The host is not owned.
    void SetHost(Host* host) { m_Host = host; }

private:
    void Clear();
    Host& GetHost() const;

    Layer* m_BarLayout = nullptr;
    Picture* m_BarBackground = nullptr;
    Picture* m_Bar = nullptr;
    Text* m_BarText = nullptr;
    float m_BarFullWidth = 0.0f;
    float m_BarFullTextureScale = 0.0f;
    Layer* m_ScreenLayout = nullptr;
    Picture* m_ScreenEmptyBar = nullptr;
    Picture* m_ScreenBar = nullptr;
    Text* m_ScreenText = nullptr;
    float m_ScreenFullWidth = 0.0f;
    float m_ScreenFullTextureScale = 0.0f;
    float m_Progress = 0.0f;
    float m_Maximum = 1.0f;
    bool m_BarMode = true;
    Host* m_Host = nullptr;
};

TAMBER_DECLARE_SYSTEM(GUILOADBAR, GUILoadBar)
