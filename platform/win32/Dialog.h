#pragma once
// Modeless dialogs built from templates of our own: frames, static texts, trackbars with
// ranges, number fields, radio and push buttons. A dialog runs its procedure with the messages
// a dialog procedure reads: WM_INITDIALOG once it is built, WM_NOTIFY when a trackbar moves,
// WM_COMMAND (control id in the low word) for a button, WM_SYSCOMMAND SC_CLOSE for the close
// box, WM_TIMER for a running timer, and WM_CLOSE and WM_DESTROY as it goes. The model holds
// the controls' state; a user's actions (MoveTrackbar, Click, PressCloseBox, RunTimers) come
// from the game's input or from tests. An ended dialog delivers nothing more.
// Every live window is listed: the program's frame runs their timers (RunDialogTimers) as
// the system's timer messages would.
// The colour chooser is a small modal dialog of the same kind (three sliders, OK, Cancel);
// the program puts its on-screen form in (SetColorChooser); without one (headless) the answer
// comes from SetColorChooserAnswer.
#include "platform/win32/WindowMessages.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform
{
// The dialog messages beside those of WindowMessages.h.
enum : uint32_t
{
    WM_NOTIFY = 0x004E,
    WM_INITDIALOG = 0x0110,
    WM_COMMAND = 0x0111,
    SC_CLOSE = 0xF060,
};

enum class ControlKind
{
    Frame,
    Static,
    Trackbar,
    NumberField,
    RadioButton,
    PushButton,
};

struct DialogControl
{
    int32_t id = -1; // -1: a label that nothing addresses
    ControlKind kind = ControlKind::Static;
    std::u16string text;
    bool firstOfGroup = false; // starts a set of radio buttons
    bool isDefault = false;    // the default push button
};

struct DialogTemplate
{
    int32_t id = 0;
    std::u16string title;
    std::vector<DialogControl> controls;
};

class DialogWindow;
// Answers 1 for a handled message, else 0.
using DialogProcedure =
    std::function<intptr_t(DialogWindow& dialog, uint32_t message, WPARAM wParam, LPARAM lParam)>;

class DialogWindow
{
public:
    DialogWindow(const DialogTemplate& dialogTemplate, HWND owner, DialogProcedure procedure);
    ~DialogWindow();
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

    const DialogTemplate& GetTemplate() const { return m_Template; }
    HWND GetOwner() const { return m_Owner; }
    bool HasControl(int32_t id) const;

    // ---- what a dialog procedure calls -----------------------------------------------------
    void SetTrackbarRange(int32_t id, int32_t minimum, int32_t maximum, bool redraw);
    // Clamped into the range.
    void SetTrackbarPos(int32_t id, int32_t position, bool redraw);
    int32_t GetTrackbarPos(int32_t id) const;
    void GetTrackbarRange(int32_t id, int32_t& minimum, int32_t& maximum) const;
    void SetItemText(int32_t id, const std::u16string& text);
    std::u16string GetItemText(int32_t id) const;
    void SetItemNumber(int32_t id, uint32_t value);
    // Checks `id` and unchecks the other radio buttons from first to last.
    void CheckRadioButton(int32_t first, int32_t last, int32_t id);
    bool IsButtonChecked(int32_t id) const;
    void SetTimer(uint32_t id, uint32_t periodMs);
    void KillTimer(uint32_t id);
    bool HasTimer(uint32_t id) const;
    // Ends the dialog: WM_CLOSE is not sent; WM_DESTROY is, then nothing more is delivered.
    void End(intptr_t result);
    bool IsEnded() const { return m_Ended; }
    intptr_t GetResult() const { return m_Result; }
    // The swatch colour last painted into a control (0x00BBGGRR), if any.
    std::optional<uint32_t> GetPaintedColor(int32_t id) const;
    void PaintColor(int32_t id, uint32_t color);
    // Told the control's id after each PaintColor (what draws the window repaints it).
    void SetPaintListener(std::function<void(int32_t id)> listener) { m_PaintListener = std::move(listener); }

    // ---- the window ------------------------------------------------------------------------
    // Shown without taking the focus from the owner.
    void ShowWithoutActivating() { m_Visible = true; }
    bool IsVisible() const { return m_Visible && !m_Ended; }

    // ---- a user's actions ------------------------------------------------------------------
    // The thumb to a position (clamped), then WM_NOTIFY with the control's id.
    void MoveTrackbar(int32_t id, int32_t position);
    // A radio button is checked in its set first; then WM_COMMAND with the id.
    void Click(int32_t id);
    void PressCloseBox();
    // Delivers WM_TIMER for every running timer whose period has passed in `elapsedMs`. The
    // procedure may end or even destroy the window meanwhile: nothing more is delivered then.
    void RunTimers(uint32_t elapsedMs);
    // The same for a time in seconds: whole milliseconds go on, the rest waits for the next
    // call.
    void AdvanceTime(double elapsedSeconds);

    // Delivers one message to the procedure (nothing once ended). Answers its result.
    intptr_t Send(uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);

private:
    struct ControlState
    {
        DialogControl control;
        int32_t minimum = 0, maximum = 100, position = 0;
        bool checked = false;
        std::optional<uint32_t> painted;
    };
    ControlState* Find(int32_t id);
    const ControlState* Find(int32_t id) const;

    DialogTemplate m_Template;
    HWND m_Owner = nullptr;
    DialogProcedure m_Procedure;
    std::vector<ControlState> m_Controls;
    struct Timer
    {
        uint32_t period = 0;
        uint32_t elapsed = 0;
    };
    std::map<uint32_t, Timer> m_Timers;
    bool m_Visible = false;
    bool m_Ended = false;
    intptr_t m_Result = 0;
    double m_CarriedMs = 0.0;
    std::function<void(int32_t)> m_PaintListener;
    // Expires with the window.
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

// The timers of every live window that has not ended, for a frame of `elapsedSeconds`
// (AdvanceTime). A window made or destroyed by a timer's procedure is left out or skipped.
void RunDialogTimers(double elapsedSeconds);
// How many windows are alive.
size_t CountDialogWindows();

// Makes the dialog from the template and sends WM_INITDIALOG; null for a template without
// controls. The window is not visible until shown.
std::unique_ptr<DialogWindow> CreateDialogWindow(const DialogTemplate& dialogTemplate, HWND owner,
                                                 DialogProcedure procedure);

// The colour chooser: opens with `initial` (0x00BBGGRR) and the sixteen custom colours (kept
// by the caller between uses); answers the chosen colour, or nothing on Cancel.
std::optional<uint32_t> ChooseColor(HWND owner, uint32_t initial, uint32_t (&custom)[16]);
// Headless answer of the next ChooseColor calls: a colour (OK) or nothing (Cancel, the default).
void SetColorChooserAnswer(std::optional<uint32_t> answer);
// The on-screen chooser ChooseColor runs while one is set (null: the headless answer). It
// returns when the player has chosen or cancelled.
using ColorChooser =
    std::function<std::optional<uint32_t>(HWND owner, uint32_t initial, uint32_t (&custom)[16])>;
void SetColorChooser(ColorChooser chooser);
// How many times the chooser opened, and with which initial colour last.
int GetColorChooserOpenCount();
uint32_t GetColorChooserLastInitial();
} // namespace platform
