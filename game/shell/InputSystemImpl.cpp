#include "game/shell/InputSystemImpl.h"

#include "game/shell/EventSystemImpl.h"

TAMBER_DEFINE_SYSTEM(INPUTSYSTEM, InputSystemImpl)

InputSystemImpl::InputSystemImpl() = default;
InputSystemImpl::~InputSystemImpl() = default;

bool InputSystemImpl::Initialize() { return true; }
void InputSystemImpl::Enable() { m_enabled = true; }
bool InputSystemImpl::Disable()
{
    m_enabled = false;
    return true;
}
void InputSystemImpl::Shutdown() {}

bool InputSystemImpl::ProcessMessage(const platform::WindowMessage& message)
{
    using namespace platform;
    if (!m_enabled)
        return false;
    EventData event;
    switch (message.message)
    {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Auto-repeat messages (the key was already down) are handled but queue nothing: held
        // keys repeat from the event system's own clock.
        if (static_cast<uint32_t>(message.lParam) & (1u << 30))
            return true;
        event.type = evtKeyPress;
        event.key = static_cast<int32_t>(message.wParam);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        event.type = evtKeyRelease;
        event.key = static_cast<int32_t>(message.wParam);
        break;
    case WM_CHAR:
        event.type = evtChar;
        event.value = static_cast<int32_t>(message.wParam);
        break;
    case WM_MOUSEMOVE:
        event.type = evtMouseMove;
        event.value = static_cast<int32_t>(static_cast<uint32_t>(message.lParam));
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        event.key = KEY_MOUSE_LEFT;
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
        event.key = KEY_MOUSE_RIGHT;
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        event.key = KEY_MOUSE_MIDDLE;
        break;
    case WM_MOUSEWHEEL:
        event.type = evtMouseWheel;
        event.value = SignedHiWord(message.wParam);
        break;
    default:
        return false;
    }
    if (message.message >= WM_LBUTTONDOWN && message.message <= WM_MBUTTONDBLCLK)
    {
        // Down, up and double click follow each other in steps of one for every button.
        static constexpr int32_t kButtonEvents[3] = {evtKeyPress, evtKeyRelease, evtDoubleClick};
        event.type = kButtonEvents[(message.message - WM_LBUTTONDOWN) % 3];
    }
    EVENTSYSTEM().QueueEvent(event);
    return true;
}
