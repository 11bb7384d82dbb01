/*
 * Holds the state of dialog controls in memory and turns user actions and passing time into
 * messages for the dialog's procedure, with Send as the one way to it. User actions change the
 * controls first and then send, so the procedure reads the new state. Each window lists itself
 * while it exists, and RunDialogTimers goes from that list through AdvanceTime and RunTimers to
 * WM_TIMER. Because a procedure may end or destroy its window, both timer loops check again before
 * each delivery. The colour chooser at the end is separate and keeps its state in globals.
 */
#include "platform/win32/Dialog.h"

#include <algorithm>
#include <cmath>

namespace platform
{
namespace
{
// The pointers do not own the windows; the constructor adds each one and the destructor removes
// it.
std::vector<DialogWindow*>& LiveWindows()
{
    static std::vector<DialogWindow*> windows;
    return windows;
}
} // namespace

DialogWindow::DialogWindow(const DialogTemplate& dialogTemplate, HWND owner,
                           DialogProcedure procedure)
    : m_Template(dialogTemplate), m_Owner(owner), m_Procedure(std::move(procedure))
{
    // Every control starts with the range 0 to 100, position 0, unchecked and unpainted, whatever
    // its kind.
    for (const DialogControl& control : m_Template.controls)
        m_Controls.push_back(ControlState{control, 0, 100, 0, false, std::nullopt});
    LiveWindows().push_back(this);
}

DialogWindow::~DialogWindow()
{
    std::vector<DialogWindow*>& windows = LiveWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

void RunDialogTimers(double elapsedSeconds)
{
    // Written as a negation so that NaN is turned away too, along with zero and negative times.
    if (!(elapsedSeconds > 0.0))
        return;
    // A copy: a procedure may make or destroy windows; each is looked up again before it runs.
    const std::vector<DialogWindow*> windows = LiveWindows();
    for (DialogWindow* window : windows)
    {
        const std::vector<DialogWindow*>& live = LiveWindows();
        if (std::find(live.begin(), live.end(), window) != live.end() && !window->IsEnded())
            window->AdvanceTime(elapsedSeconds);
    }
}

void DialogWindow::AdvanceTime(double elapsedSeconds)
{
    // Carries the fraction over: two frames of 16.7 ms deliver 16 and then 17, with 0.4 left. The
    // cap of 60 seconds keeps the whole part well within uint32_t. The remainder is stored before
    // RunTimers, as the procedure may destroy this window.
    m_CarriedMs += std::min(elapsedSeconds, 60.0) * 1000.0;
    const double whole = std::floor(m_CarriedMs);
    m_CarriedMs -= whole;
    if (whole >= 1.0)
        RunTimers(static_cast<uint32_t>(whole));
}

size_t CountDialogWindows()
{
    return LiveWindows().size();
}

// Negative ids match nothing, since labels share -1. If an id occurs twice, the first control in
// template order is found.
DialogWindow::ControlState* DialogWindow::Find(int32_t id)
{
    if (id < 0)
        return nullptr;
    for (ControlState& state : m_Controls)
        if (state.control.id == id)
            return &state;
    return nullptr;
}

const DialogWindow::ControlState* DialogWindow::Find(int32_t id) const
{
    return const_cast<DialogWindow*>(this)->Find(id);
}

bool DialogWindow::HasControl(int32_t id) const
{
    return Find(id) != nullptr;
}

void DialogWindow::SetTrackbarRange(int32_t id, int32_t minimum, int32_t maximum, bool)
{
    ControlState* state = Find(id);
    if (!state || state->control.kind != ControlKind::Trackbar)
        return;
    // Bounds given in reverse are swapped, because std::clamp needs them in order. The position
    // follows the new range: 0 becomes 10 when the range is set to 10..200.
    state->minimum = std::min(minimum, maximum);
    state->maximum = std::max(minimum, maximum);
    state->position = std::clamp(state->position, state->minimum, state->maximum);
}

void DialogWindow::SetTrackbarPos(int32_t id, int32_t position, bool)
{
    ControlState* state = Find(id);
    if (state && state->control.kind == ControlKind::Trackbar)
        state->position = std::clamp(position, state->minimum, state->maximum);
}

int32_t DialogWindow::GetTrackbarPos(int32_t id) const
{
    const ControlState* state = Find(id);
    return state ? state->position : 0;
}

void DialogWindow::GetTrackbarRange(int32_t id, int32_t& minimum, int32_t& maximum) const
{
    const ControlState* state = Find(id);
    minimum = state ? state->minimum : 0;
    maximum = state ? state->maximum : 0;
}

void DialogWindow::SetItemText(int32_t id, const std::u16string& text)
{
    if (ControlState* state = Find(id))
        state->control.text = text;
}

std::u16string DialogWindow::GetItemText(int32_t id) const
{
    const ControlState* state = Find(id);
    return state ? state->control.text : std::u16string();
}

void DialogWindow::SetItemNumber(int32_t id, uint32_t value)
{
    const std::string digits = std::to_string(value);
    SetItemText(id, std::u16string(digits.begin(), digits.end()));
}

// Goes by id range, not by firstOfGroup as Click does. An `id` outside first..last leaves every
// radio button in that range unchecked.
void DialogWindow::CheckRadioButton(int32_t first, int32_t last, int32_t id)
{
    for (ControlState& state : m_Controls)
        if (state.control.kind == ControlKind::RadioButton && state.control.id >= first &&
            state.control.id <= last)
            state.checked = state.control.id == id;
}

bool DialogWindow::IsButtonChecked(int32_t id) const
{
    const ControlState* state = Find(id);
    return state && state->checked;
}

void DialogWindow::SetTimer(uint32_t id, uint32_t periodMs)
{
    // Setting a timer again replaces its period and restarts its count. A period of 0 becomes 1,
    // since RunTimers divides by it.
    m_Timers[id] = Timer{std::max(periodMs, 1u), 0};
}

void DialogWindow::KillTimer(uint32_t id)
{
    m_Timers.erase(id);
}

bool DialogWindow::HasTimer(uint32_t id) const
{
    return m_Timers.count(id) != 0;
}

void DialogWindow::End(intptr_t result)
{
    if (m_Ended)
        return;
    m_Result = result;
    // Sent before m_Ended is set, because Send delivers nothing afterwards; the procedure can
    // already read the result.
    Send(WM_DESTROY);
    m_Ended = true;
    m_Visible = false;
    m_Timers.clear();
}

std::optional<uint32_t> DialogWindow::GetPaintedColor(int32_t id) const
{
    const ControlState* state = Find(id);
    return state ? state->painted : std::nullopt;
}

void DialogWindow::PaintColor(int32_t id, uint32_t color)
{
    ControlState* state = Find(id);
    if (!state)
        return;
    state->painted = color;
    if (m_PaintListener)
    {
        // A copy: the listener may replace itself.
        const std::function<void(int32_t)> listener = m_PaintListener;
        listener(id);
    }
}

void DialogWindow::MoveTrackbar(int32_t id, int32_t position)
{
    if (m_Ended)
        return;
    SetTrackbarPos(id, position, true);
    Send(WM_NOTIFY, static_cast<WPARAM>(id));
}

void DialogWindow::Click(int32_t id)
{
    if (m_Ended)
        return;
    ControlState* state = Find(id);
    if (state && state->control.kind == ControlKind::RadioButton)
    {
        // The set runs from its first button to the next set's first or the end.
        auto self = std::find_if(m_Controls.begin(), m_Controls.end(),
                                 [&](const ControlState& s) { return &s == state; });
        auto begin = self;
        // With radio buttons A (first of group), B, C (first of group) and D, a click on B walks
        // back to A and then forward up to C: A is cleared, B checked, C and D untouched.
        while (begin != m_Controls.begin() && !begin->control.firstOfGroup)
            --begin;
        for (auto it = begin; it != m_Controls.end(); ++it)
        {
            if (it != begin && it->control.firstOfGroup)
                break;
            if (it->control.kind == ControlKind::RadioButton)
                it->checked = it == self;
        }
    }
    // Only the low 16 bits of the id are sent, so the high word is 0 and an id of -1 arrives as
    // 65535.
    Send(WM_COMMAND, static_cast<WPARAM>(static_cast<uint16_t>(id)));
}

void DialogWindow::PressCloseBox()
{
    Send(WM_SYSCOMMAND, SC_CLOSE);
}

void DialogWindow::RunTimers(uint32_t elapsedMs)
{
    // A copy: the procedure may kill timers.
    std::vector<uint32_t> due;
    for (auto& [id, timer] : m_Timers)
    {
        timer.elapsed += elapsedMs;
        if (timer.elapsed >= timer.period)
        {
            // A timer fires at most once per call: with a period of 50 and 120 ms gone, one
            // message is sent and 20 ms stay counted.
            timer.elapsed %= timer.period;
            due.push_back(id);
        }
    }
    // The weak pointer lives on the stack, so it can still be asked after the procedure has
    // destroyed this window; members must not be touched before that test.
    const std::weak_ptr<bool> alive = m_Alive;
    for (const uint32_t id : due)
    {
        if (alive.expired())
            return;
        // A timer killed by an earlier message of this round is skipped; End clears them all,
        // which stops the rest too.
        if (HasTimer(id))
            Send(WM_TIMER, id);
    }
}

intptr_t DialogWindow::Send(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (m_Ended || !m_Procedure)
        return 0;
    // The procedure may end this dialog: it runs from a copy.
    const DialogProcedure procedure = m_Procedure;
    return procedure(*this, message, wParam, lParam);
}

std::unique_ptr<DialogWindow> CreateDialogWindow(const DialogTemplate& dialogTemplate, HWND owner,
                                                 DialogProcedure procedure)
{
    if (dialogTemplate.controls.empty())
        return nullptr;
    auto dialog = std::make_unique<DialogWindow>(dialogTemplate, owner, std::move(procedure));
    // Sent only once the window is complete, so the procedure can already use all its controls.
    dialog->Send(WM_INITDIALOG);
    return dialog;
}

namespace
{
ColorChooser g_Chooser;
std::optional<uint32_t> g_ChooserAnswer;
int g_ChooserOpened = 0;
uint32_t g_ChooserInitial = 0;
} // namespace

std::optional<uint32_t> ChooseColor(HWND owner, uint32_t initial, uint32_t (&custom)[16])
{
    ++g_ChooserOpened;
    g_ChooserInitial = initial;
    if (g_Chooser)
    {
        // A copy: the chooser may be replaced while it runs.
        const ColorChooser chooser = g_Chooser;
        // `custom` goes by reference, so the chooser can change the caller's sixteen colours.
        return chooser(owner, initial, custom);
    }
    // The answer is not used up: later calls get it too until it is replaced.
    return g_ChooserAnswer;
}

void SetColorChooser(ColorChooser chooser)
{
    g_Chooser = std::move(chooser);
}

void SetColorChooserAnswer(std::optional<uint32_t> answer)
{
    g_ChooserAnswer = answer;
}

int GetColorChooserOpenCount()
{
    return g_ChooserOpened;
}

uint32_t GetColorChooserLastInitial()
{
    return g_ChooserInitial;
}
} // namespace platform
