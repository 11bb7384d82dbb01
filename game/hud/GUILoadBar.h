#pragma once
// The loading bar and the loading screen.
// TODO: only the progress bookkeeping the save game drives; the layouts, their texts and
// drawing come with the HUD.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <string>

class GUILoadBar
{
public:
    GUILoadBar() = default;
    virtual ~GUILoadBar() = default;

    // true: the loading-screen layout; false: the bar layout. Either is shown.
    void SetLoadScreen(bool loadScreen)
    {
        m_LoadScreen = loadScreen;
        m_Shown = true;
    }
    void SetMaximum(float maximum) { m_Maximum = maximum; }
    void Reset() { m_Progress = 0.0f; }
    // Shows the label's text and advances the progress by one step.
    void Update(const std::u16string& label)
    {
        m_Label = label;
        m_Progress += 1.0f;
    }
    bool IsShown() const { return m_Shown; }
    void Hide() { m_Shown = false; }

    float GetProgress() const { return m_Progress; }
    float GetMaximum() const { return m_Maximum; }
    bool IsLoadScreen() const { return m_LoadScreen; }

private:
    bool m_Shown = false;
    bool m_LoadScreen = false;
    float m_Maximum = 0.0f;
    float m_Progress = 0.0f;
    std::u16string m_Label;
};

TAMBER_DECLARE_SYSTEM(GUILOADBAR, GUILoadBar)
