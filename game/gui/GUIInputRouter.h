#pragma once
// The GUI's input routing: turns the event system's input events into widget events. It keeps
// the widget under the pointer (the hover widget) and sends enter and leave, hands presses,
// releases and auto-repeats to the hover widget, a dragged widget every move, moves the tool
// tip, and gives keys and characters to the focused edit box.
//
// Its handlers are registered at priority 3 before any game system's, so a handler returning
// true (a press over a widget, a key for a focused edit box) keeps the event from the game.
//
// Repeat cadence: a held button or key is repeated by the event system every repeat event; the
// routing passes on the first one at once (keys) or the press (mouse), then the 20th repeat
// event after it, then every 3rd. One counter and one held flag serve mouse and keys.
#include <cstdint>

class GUIBase;
class GUIImpl;
class Layer;
template <class T> class GUIAdmin;
struct EventData;

class GUIInputRouter
{
public:
    explicit GUIInputRouter(GUIImpl& gui) : m_Gui(gui) {}

    // Registers the 15 handlers in their fixed order; Unregister removes them.
    void RegisterHandlers();
    void UnregisterHandlers();

    // Mouse buttons: 0 left, 1 middle, 2 right.
    bool MousePress(int button);
    bool MouseRelease(int button);
    bool MouseRepeat(int button);
    // Never consumes.
    bool MouseMove(const EventData& event);
    bool KeyPressChar(const EventData& event);
    bool KeyPress(const EventData& event);
    bool KeyPressRepeat(const EventData& event);
    bool KeyPressRelease(const EventData& event);

    void UpdateHover(int16_t x, int16_t y);
    // The widget under the point: front layer first, children before the layer itself.
    static GUIBase* HitTestLayers(GUIAdmin<Layer>& layers, int16_t x, int16_t y);
    // Leave to every visible layer of the list (and so to every widget it holds).
    static void SendLeaveToLayers(GUIAdmin<Layer>& layers);

    // The focused widget when it is an edit box visible with all its parents, else null.
    static GUIBase* FocusedVisibleEditBox();
    bool SendKeyToEditBox(char16_t code, bool isKeyCode);
    bool IsGameKeyDown(int32_t key) const;

    GUIBase* GetHoverWidget() const { return ms_Hover; }
    void SetHoverWidget(GUIBase* widget) { ms_Hover = widget; }
    // Forgets the hover widget when it is the widget.
    static void Forget(const GUIBase* widget);
    // Forgets the hover widget when it is the widget or lies inside it.
    void ForgetInside(const GUIBase* container);

    void GetMousePosition(int16_t& x, int16_t& y) const
    {
        x = m_Mouse[0];
        y = m_Mouse[1];
    }
    void SetMousePosition(int16_t x, int16_t y)
    {
        m_Mouse[0] = x;
        m_Mouse[1] = y;
    }
    bool IsHeld() const { return m_Held; }
    int16_t GetRepeatCounter() const { return m_RepeatCounter; }
    // Clears the held and pressed state (shutdown, tests).
    void Reset();

private:
    // Steps 1 and 2 of a press: true when a held repeat is still waiting (swallowed).
    bool CountRepeat();

    GUIImpl& m_Gui;
    static inline GUIBase* ms_Hover = nullptr;
    int16_t m_Mouse[2] = {0, 0};
    int16_t m_RepeatCounter = 0;
    bool m_Held = false;
    bool m_PressConsumed = false;
    bool m_Registered = false;
};
