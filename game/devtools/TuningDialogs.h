#pragma once
// The developer tuning dialogs, opened and closed by the developer keys: the colour dialog
// (ambient and diffuse colour of the master light, sky, water and the ground under water), the
// post-processing dialog (the bright-pass and bloom parameters, the stage dump) and the water
// dialog (bump speed and radius, transparency). Every slider movement goes at once into the
// system that owns the value; the dialogs keep no settings of their own. They are modeless
// dialogs of platform/win32 built from templates 102, 103 and 104; while the game's GUI runs, an
// open dialog is also a floating layer of it that the mouse works (DialogLayer).
#include "game/devtools/DialogLayer.h"
#include "platform/win32/Dialog.h"

#include <cstdint>
#include <functional>
#include <memory>

class CDialog
{
public:
    CDialog() = default;
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Makes and shows the window (once), with its layer when the GUI runs; a second call keeps
    // the first callback. onClose runs when the dialog closes itself. False when no window
    // could be made.
    bool Show(platform::HWND owner, void* instance, std::function<void()> onClose);
    // Ends the window (result 1) and forgets it; nothing of it reaches the dialog afterwards.
    void Close();
    bool IsShown() const { return m_Window && m_Window->IsVisible(); }
    platform::DialogWindow* GetWindow() const { return m_Window.get(); }
    // Null without the GUI.
    DialogLayer* GetLayer() const { return m_Layer.get(); }

protected:
    // Creates the window from the class's template; null when it cannot be made.
    virtual std::unique_ptr<platform::DialogWindow> Create() = 0;
    // Close, then the close callback (from a copy: it may delete this dialog).
    void CloseAndNotify();
    // The close box closes and notifies; the window's own close and destroy messages are
    // taken; anything else is left to the caller (0).
    intptr_t HandleCloseBox(uint32_t message, platform::WPARAM wParam);

    std::unique_ptr<platform::DialogWindow> m_Window;
    // Declared after the window: it goes first.
    std::unique_ptr<DialogLayer> m_Layer;
    platform::HWND m_Owner = nullptr;
    bool m_Loading = false;
    std::function<void()> m_OnClose;
};

class CColorDialog : public CDialog
{
public:
    enum Target
    {
        Ambient,
        Diffuse,
        Sky,
        Water,
        WaterGround,
        kTargetCount
    };
    ~CColorDialog() override;
    intptr_t HandleMessage(platform::DialogWindow& window, uint32_t message, platform::WPARAM wParam);

    void SaveColors();
    void RestoreColors();
    // Apply: the sliders into the selected target; load: the target's colour onto the sliders.
    void TransferColor(platform::DialogWindow& window, bool apply);
    Target SelectedTarget(const platform::DialogWindow& window) const;
    uint8_t GetRed() const { return m_Red; }
    uint8_t GetGreen() const { return m_Green; }
    uint8_t GetBlue() const { return m_Blue; }

protected:
    std::unique_ptr<platform::DialogWindow> Create() override;

private:
    void LoadSliders(platform::DialogWindow& window);

    float m_Saved[kTargetCount][3] = {};
    uint32_t m_InitialColor = 0x00FFFFFF;
    uint32_t m_CustomColors[16] = {};
    uint8_t m_Red = 0, m_Green = 0, m_Blue = 0;
};

class CPostProcessDialog : public CDialog
{
public:
    ~CPostProcessDialog() override;
    intptr_t HandleMessage(platform::DialogWindow& window, uint32_t message, platform::WPARAM wParam);

protected:
    std::unique_ptr<platform::DialogWindow> Create() override;
};

class CWaterDialog : public CDialog
{
public:
    ~CWaterDialog() override;
    intptr_t HandleMessage(platform::DialogWindow& window, uint32_t message, platform::WPARAM wParam);

protected:
    std::unique_ptr<platform::DialogWindow> Create() override;

private:
    void LoadSliders(platform::DialogWindow& window);
    float m_Speed = 0.0f, m_Radius = 0.0f, m_Transparency = 0.0f;
};

// The dialog templates (102 colour, 103 post-processing, 104 water).
const platform::DialogTemplate& ColorDialogTemplate();
const platform::DialogTemplate& PostProcessDialogTemplate();
const platform::DialogTemplate& WaterDialogTemplate();
