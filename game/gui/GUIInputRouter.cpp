/*
 * Turns input events into calls on interface widgets and decides which events the game still gets
 * to see. Pointer moves pick the hover widget, and presses, repeats and releases go to that widget
 * without a fresh hit test. Keys take another path, through FocusedVisibleEditBox, which ignores
 * the pointer. A press leaves two marks: m_PressConsumed for its own release and repeats, and
 * m_Held with m_RepeatCounter for the cadence shared with the keys. A widget's handler may get
 * ms_Hover cleared through Forget, so it is read again after such calls.
 */
#include "game/gui/GUIInputRouter.h"

#include "game/gui/EditBox.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/ToolTip.h"

#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"

namespace
{
// Handlers run at priority 3, so a modal box (which holds lower priorities off) keeps them.
constexpr uint16_t kLevel = 3;
// Counts of repeat events: the first auto-repeat after a press, then the cadence.
constexpr int16_t kFirstRepeat = 20;
constexpr int16_t kNextRepeat = 3;
constexpr int32_t kModifierShift = 16;
// The nine keys whose repeats reach a focused edit box.
constexpr int32_t kEditKeys[] = {37, 39, 38, 40, 46, 36, 35, 13, 27};

const int32_t kButtons[3] = {KEY_MOUSE_LEFT, KEY_MOUSE_MIDDLE, KEY_MOUSE_RIGHT};

// The tool tip follows the hover widget.
void SetToolTipOwner(GUIImpl& gui, GUIBase* widget)
{
    // The GUI may have no tool tip, and then there is nothing to retarget. A null widget leaves
    // the tip without an owner.
    if (ToolTip* tip = gui.GetToolTip())
        tip->SetTarget(widget);
}
void MoveToolTip(GUIImpl& gui, int16_t x, int16_t y)
{
    if (ToolTip* tip = gui.GetToolTip())
        tip->SetPointerPosition(x, y);
}
} // namespace

void GUIInputRouter::RegisterHandlers()
{
    // Guards against a second set of registrations. The lambdas below capture this, so
    // UnregisterHandlers has to run before the router is destroyed.
    if (m_Registered)
        return;
    m_Registered = true;
    EventSystemImpl& events = EVENTSYSTEM();
    events.RegisterHandler("GUIImpl::MouseMove", [this](EventData e) { return MouseMove(e); },
                           evtMouseMove, 0, 0, 0, kLevel);
    static const char* const kPress[3] = {"GUIImpl::MousePressL", "GUIImpl::MousePressM",
                                          "GUIImpl::MousePressR"};
    static const char* const kRelease[3] = {"GUIImpl::MouseReleaseL", "GUIImpl::MouseReleaseM",
                                            "GUIImpl::MouseReleaseR"};
    static const char* const kRepeat[3] = {"GUIImpl::MouseRepeatL", "GUIImpl::MouseRepeatM",
                                           "GUIImpl::MouseRepeatR"};
    for (int b = 2; b >= 0; --b)
        events.RegisterHandler(kPress[b], [this, b](EventData) { return MousePress(b); },
                               evtKeyPress, kButtons[b], 0, 0, kLevel);
    for (int b = 2; b >= 0; --b)
        events.RegisterHandler(kRelease[b], [this, b](EventData) { return MouseRelease(b); },
                               evtKeyRelease, kButtons[b], 0, 0, kLevel);
    for (int b = 0; b < 3; ++b)
        events.RegisterHandler(kRepeat[b], [this, b](EventData) { return MouseRepeat(b); },
                               evtKeyRepeat, kButtons[b], 0, 0, kLevel);
    // Registered under one name with modifier 0 and again with shift; a single UnregisterHandler
    // call takes out both.
    for (int32_t modifier : {0, kModifierShift})
        events.RegisterHandler("GUIImpl::KeyPressChar",
                               [this](EventData e) { return KeyPressChar(e); }, evtChar, 0,
                               modifier, 0, kLevel);
    for (int32_t key : {46, 8})
        events.RegisterHandler("GUIImpl::KeyPress", [this](EventData e) { return KeyPress(e); },
                               evtKeyPress, key, 0, 0, kLevel);
    for (int32_t key : kEditKeys)
        events.RegisterHandler("GUIImpl::KeyPressRepeat",
                               [this](EventData e) { return KeyPressRepeat(e); }, evtKeyRepeat,
                               key, 0, 0, kLevel);
    for (int32_t key : kEditKeys)
        events.RegisterHandler("GUIImpl::KeyPressRelease",
                               [this](EventData e) { return KeyPressRelease(e); }, evtKeyRelease,
                               key, 0, 0, kLevel);
}

void GUIInputRouter::UnregisterHandlers()
{
    if (!m_Registered)
        return;
    m_Registered = false;
    EventSystemImpl& events = EVENTSYSTEM();
    // These names and kinds must match RegisterHandlers exactly. A registration left out here
    // would stay behind and keep calling this router through its captured pointer.
    const std::pair<const char*, int32_t> names[] = {
        {"GUIImpl::MouseMove", evtMouseMove},        {"GUIImpl::MousePressR", evtKeyPress},
        {"GUIImpl::MousePressM", evtKeyPress},       {"GUIImpl::MousePressL", evtKeyPress},
        {"GUIImpl::MouseReleaseR", evtKeyRelease},   {"GUIImpl::MouseReleaseM", evtKeyRelease},
        {"GUIImpl::MouseReleaseL", evtKeyRelease},   {"GUIImpl::MouseRepeatL", evtKeyRepeat},
        {"GUIImpl::MouseRepeatM", evtKeyRepeat},     {"GUIImpl::MouseRepeatR", evtKeyRepeat},
        {"GUIImpl::KeyPressChar", evtChar},          {"GUIImpl::KeyPress", evtKeyPress},
        {"GUIImpl::KeyPressRepeat", evtKeyRepeat},   {"GUIImpl::KeyPressRelease", evtKeyRelease},
    };
    // One call removes every registration of the name for the kind.
    for (const auto& [name, kind] : names)
        events.UnregisterHandler(name, kind);
}

void GUIInputRouter::Reset()
{
    // Leaves the pointer position and the registrations alone. ms_Hover is static, so it is
    // cleared for every router.
    m_RepeatCounter = 0;
    m_Held = false;
    m_PressConsumed = false;
    ms_Hover = nullptr;
}

// ---- hover -----------------------------------------------------------------------------------

bool GUIInputRouter::MouseMove(const EventData& event)
{
    // Stored before the hover work, so an enter or leave handler that asks for the pointer gets
    // the new place.
    SetMousePosition(event.MouseX(), event.MouseY());
    UpdateHover(event.MouseX(), event.MouseY());
    return false;
}

void GUIInputRouter::UpdateHover(int16_t x, int16_t y)
{
    // A dragged widget keeps the hover even when the pointer runs off it: no hit test, no leave
    // and no tool tip work until the drag ends.
    if (ms_Hover && ms_Hover->IsDragging())
    {
        ms_Hover->OnMouseMove(x, y);
        return;
    }
    GUIAdmin<Layer>& layers = m_Gui.GetLayers();
    GUIBase* hit = HitTestLayers(layers, x, y);
    if (hit)
    {
        if (ms_Hover == hit)
        {
            MoveToolTip(m_Gui, x, y);
            return;
        }
        // Recorded before the leave goes out, so that a leave handler which destroys the widget
        // clears ms_Hover through Forget and the test below notices. Otherwise hit could be a
        // dangling pointer when OnMouseEnter is called.
        ms_Hover = hit;
        SendLeaveToLayers(layers);
        SetToolTipOwner(m_Gui, nullptr);
        // A leave handler may have deleted or hidden the widget; it is then no longer known.
        if (ms_Hover != hit)
            return;
        hit->OnMouseEnter();
        MoveToolTip(m_Gui, x, y);
        // Passes ms_Hover instead of hit, because the enter handler may have had the widget
        // forgotten; the tip then gets no owner.
        SetToolTipOwner(m_Gui, ms_Hover);
    }
    else if (ms_Hover)
    {
        SendLeaveToLayers(layers);
        SetToolTipOwner(m_Gui, nullptr);
        ms_Hover = nullptr;
    }
}

GUIBase* GUIInputRouter::HitTestLayers(GUIAdmin<Layer>& layers, int16_t x, int16_t y)
{
    return layers.HitTest(x, y);
}

void GUIInputRouter::SendLeaveToLayers(GUIAdmin<Layer>& layers)
{
    layers.SendLeave();
}

void GUIInputRouter::Forget(const GUIBase* widget)
{
    // Compares addresses and calls nothing on the widget, which may already be partly destroyed.
    if (ms_Hover == widget)
        ms_Hover = nullptr;
}

void GUIInputRouter::ForgetInside(const GUIBase* container)
{
    // Climbs from the hover widget through its parents, so deleting a layer also drops a hover on
    // a button deep inside it. The tool tip's owner goes with it.
    for (const GUIBase* widget = ms_Hover; widget; widget = widget->GetParent())
        if (widget == container)
        {
            ms_Hover = nullptr;
            SetToolTipOwner(m_Gui, nullptr);
            return;
        }
}

// ---- mouse buttons ---------------------------------------------------------------------------

bool GUIInputRouter::CountRepeat()
{
    // Example: a press sets the counter to 20. The next 19 repeats count it down to 1 and are
    // swallowed, the 20th reaches 0, passes and sets it to 3, and from then on two are swallowed
    // for each one passed. With nothing held the value does not matter, as the next accepted press
    // or key overwrites it.
    --m_RepeatCounter;
    if (m_Held)
    {
        if (m_RepeatCounter != 0)
            return true;
        m_RepeatCounter = kNextRepeat;
    }
    return false;
}

bool GUIInputRouter::MousePress(int button)
{
    // While something is held, pressing another button falls under the same countdown and is
    // swallowed unless the counter has just run out.
    if (CountRepeat())
        return true;
    int16_t x, y;
    GetMousePosition(x, y);
    // Decided before the widget is called: its handler may delete the widget and clear ms_Hover,
    // yet the press still belonged to the interface.
    const bool consumed = ms_Hover != nullptr;
    if (consumed)
    {
        if (button == 0)
            ms_Hover->OnLeftPressed(x, y);
        else if (button == 1)
            ms_Hover->OnMiddlePressed(x, y);
        else
            ms_Hover->OnRightPressed(x, y);
    }
    m_PressConsumed = consumed;
    // Only a press that starts the hold sets the long first wait; one that slipped through during
    // a hold keeps the short cadence.
    if (consumed && !m_Held)
    {
        m_RepeatCounter = kFirstRepeat;
        m_Held = true;
    }
    return consumed;
}

bool GUIInputRouter::MouseRelease(int button)
{
    // The state is cleared before the widget hears of the release, so a handler that runs an event
    // loop of its own, such as a modal box, starts with nothing held.
    const bool consumed = m_PressConsumed;
    m_Held = false;
    m_PressConsumed = false;
    if (!consumed)
        return false;
    // The release goes to the widget under the pointer now, which need not be the one pressed.
    // With none there it is still consumed, since the game did not get the press either.
    if (ms_Hover)
    {
        if (button == 0)
            ms_Hover->OnLeftReleased();
        else if (button == 1)
            ms_Hover->OnMiddleReleased();
        else
            ms_Hover->OnRightReleased();
    }
    return true;
}

bool GUIInputRouter::MouseRepeat(int button)
{
    // A press that missed the interface belongs to the game, and so do its repeats; the counter is
    // not touched for them.
    if (!m_PressConsumed)
        return false;
    if (CountRepeat())
        return true;
    int16_t x, y;
    GetMousePosition(x, y);
    if (ms_Hover)
    {
        if (button == 0)
            ms_Hover->OnLeftRepeat(x, y);
        else if (button == 1)
            ms_Hover->OnMiddleRepeat(x, y);
        else
            ms_Hover->OnRightRepeat(x, y);
    }
    return false;
}

// ---- keys ------------------------------------------------------------------------------------

GUIBase* GUIInputRouter::FocusedVisibleEditBox()
{
    GUIBase* focused = GUIBase::GetFocusedWidget();
    // A hidden edit box can keep the focus, so focus alone is not enough: without the visibility
    // test it would go on taking keys from the game.
    if (!focused || !dynamic_cast<EditBox*>(focused))
        return nullptr;
    return focused->IsVisibleInHierarchy() ? focused : nullptr;
}

bool GUIInputRouter::SendKeyToEditBox(char16_t code, bool isKeyCode)
{
    GUIBase* box = FocusedVisibleEditBox();
    if (!box)
        return false;
    box->OnKeyChar(code, isKeyCode);
    return true;
}

bool GUIInputRouter::IsGameKeyDown(int32_t key) const
{
    if (FocusedVisibleEditBox())
        return false;
    return EVENTSYSTEM().IsKeyDown(key);
}

bool GUIInputRouter::KeyPressChar(const EventData& event)
{
    const char16_t c = static_cast<char16_t>(event.value);
    // Backspace (8) and carriage return (13) are marked as key codes, not text.
    // GUIMessageBoxBase::OnKey accepts Return only with that mark.
    if (c == 8 || c == 13)
        return SendKeyToEditBox(c, true);
    return SendKeyToEditBox(c, false);
}

bool GUIInputRouter::KeyPress(const EventData&)
{
    // Hands nothing to the box; it only keeps the press from the game while an edit box has the
    // focus.
    return FocusedVisibleEditBox() != nullptr;
}

bool GUIInputRouter::KeyPressRepeat(const EventData& event)
{
    // The first repeat of a key finds nothing held and passes at once; it then starts the 20-event
    // wait below.
    if (CountRepeat())
        return true;
    const bool given = SendKeyToEditBox(static_cast<char16_t>(event.key), true);
    if (given && !m_Held)
    {
        m_RepeatCounter = kFirstRepeat;
        m_Held = true;
    }
    return given;
}

bool GUIInputRouter::KeyPressRelease(const EventData&)
{
    m_Held = false;
    return false;
}
