/*
 * Presents mouse, keyboard and game controllers through DirectInput-style devices, with SDL as the
 * source of input. An SDL event watch takes g_mutex, updates the shared key table and offers each
 * event to the registered devices, which turn it into queued records while they are acquired.
 * GetDeviceData drains that queue, and GetDeviceState copies the key table instead. A device needs
 * a data format before Acquire succeeds; for a pad, SetActionMap supplies the format, buffer size
 * and mapping together. DirectInput objects and devices are both counted as users of the watch:
 * the first installs it, the last removes it.
 */
#include "platform/dinput/DirectInput.h"

#include "platform/win32/KeyCodes.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>

namespace platform::dinput
{
namespace
{
// Builds an identifier from at most 12 bytes of tag and the number in the last four bytes, lowest
// byte first: number 3 gives 3, 0, 0, 0. Equal tag and number give equal identifiers, which
// CreateDevice relies on to find a pad again.
Guid MakeGuid(const char* tag, uint32_t number)
{
    Guid g;
    std::memcpy(g.bytes.data(), tag, std::min<size_t>(std::strlen(tag), 12));
    for (int i = 0; i < 4; ++i)
        g.bytes[12 + i] = static_cast<uint8_t>(number >> (8 * i));
    return g;
}

// Elements of a game controller that an action can be mapped to.
enum class PadElement
{
    None,
    Axis,          // an SDL controller axis as a DirectInput axis
    Pov,           // the d-pad as a point-of-view hat
    Button,        // an SDL controller button
    TriggerButton, // an SDL trigger axis read as a button
};

// Ties an action semantic to a control. The meaning of index depends on element: an SDL axis for
// Axis and TriggerButton, an SDL button for Button, and 0 for the single Pov. A trigger can appear
// twice, once as an axis and once as a button.
struct SemanticMapping
{
    uint32_t semantic;
    PadElement element;
    int index;
};

// The controls this platform gives the semantics of the default game-pad format.
constexpr SemanticMapping kSemantics[] = {
    {0x09024204, PadElement::Axis, SDL_CONTROLLER_AXIS_LEFTX},
    {0x09010202, PadElement::Axis, SDL_CONTROLLER_AXIS_LEFTY},
    {0x09008201, PadElement::Axis, SDL_CONTROLLER_AXIS_RIGHTX},
    {0x09018203, PadElement::Axis, SDL_CONTROLLER_AXIS_RIGHTY},
    {0xFF004201, PadElement::Axis, SDL_CONTROLLER_AXIS_TRIGGERLEFT},
    {0xFF004202, PadElement::Axis, SDL_CONTROLLER_AXIS_TRIGGERRIGHT},
    {0x09004601, PadElement::Pov, 0},
    {0xFF004400, PadElement::Button, SDL_CONTROLLER_BUTTON_Y},
    {0xFF004401, PadElement::Button, SDL_CONTROLLER_BUTTON_A},
    {0xFF004402, PadElement::Button, SDL_CONTROLLER_BUTTON_X},
    {0xFF004403, PadElement::Button, SDL_CONTROLLER_BUTTON_B},
    {0xFF004404, PadElement::Button, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {0xFF004405, PadElement::Button, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {0xFF004406, PadElement::Button, SDL_CONTROLLER_BUTTON_START},
    {0xFF004407, PadElement::Button, SDL_CONTROLLER_BUTTON_BACK},
    {0xFF004408, PadElement::TriggerButton, SDL_CONTROLLER_AXIS_TRIGGERLEFT},
    {0xFF004409, PadElement::TriggerButton, SDL_CONTROLLER_AXIS_TRIGGERRIGHT},
    {0xFF00440A, PadElement::Button, SDL_CONTROLLER_BUTTON_LEFTSTICK},
    {0xFF00440B, PadElement::Button, SDL_CONTROLLER_BUTTON_RIGHTSTICK},
};

// About half of a trigger's travel of 0 to 32767. The comparison is strict, so 16384 is still
// released and 16385 is pressed.
constexpr int kTriggerPressed = 16384;

std::recursive_mutex g_mutex;
// State shared by all devices and guarded by g_mutex. The device pointers are not owned: each Impl
// adds itself when built and removes itself when destroyed. The sequence number runs across
// devices, so records from a mouse and a keyboard can be put in one order.
struct Hub
{
    int users = 0;
    bool focused = true; // a program without a window counts as in the foreground
    std::vector<Device::Impl*> devices;
    std::array<uint8_t, 256> keys{};
    uint32_t sequence = 0;
};
Hub g_hub;

// Declared ahead because AddUser and RemoveUser need its address, while its body needs the
// complete Device::Impl.
int SDLCALL Watch(void*, SDL_Event* event);

// The watch is added and removed outside the lock: SDL calls it under its own lock.
void AddUser()
{
    bool first;
    {
        std::lock_guard lock(g_mutex);
        // The count before the increment decides: only the step from 0 to 1 installs the watch.
        first = g_hub.users++ == 0;
    }
    if (first)
        SDL_AddEventWatch(Watch, nullptr);
}
void RemoveUser()
{
    bool last;
    {
        std::lock_guard lock(g_mutex);
        last = --g_hub.users == 0;
    }
    if (!last)
        return;
    // Once this returns, SDL no longer calls Watch, so the hub can be reset without events
    // arriving from it.
    SDL_DelEventWatch(Watch, nullptr);
    std::lock_guard lock(g_mutex);
    // The lock was released after the count reached zero, so a new user may have registered
    // meanwhile. Its device pointer must not be wiped, hence the second look at the count.
    if (g_hub.users == 0)
        g_hub = Hub{};
}
} // namespace

const Guid GUID_SysMouse = MakeGuid("SysMouse", 0);
const Guid GUID_SysKeyboard = MakeGuid("SysKeyboard", 0);

// The state and event handling behind a Device. The event methods run from Watch with g_mutex held
// and take no lock themselves; Device's methods lock before touching the fields that events
// change.
class Device::Impl
{
public:
    enum class Kind
    {
        Mouse,
        Keyboard,
        GamePad
    };

    explicit Impl(Kind kind) : m_kind(kind)
    {
        // Runs before the lock is taken, since AddUser may call into SDL, which must not happen
        // while this thread holds g_mutex.
        AddUser();
        std::lock_guard lock(g_mutex);
        g_hub.devices.push_back(this);
    }
    ~Impl()
    {
        {
            // Leaves the hub first, so that Watch cannot reach the object while the rest of it is
            // torn down.
            std::lock_guard lock(g_mutex);
            auto& d = g_hub.devices;
            d.erase(std::remove(d.begin(), d.end(), this), d.end());
        }
        // The controller is set only after OpenController succeeded, so this quit pairs with the
        // one subsystem reference still held.
        if (m_controller)
        {
            SDL_GameControllerClose(m_controller);
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        }
        RemoveUser();
    }

    // Takes its own reference on the controller subsystem, so an open pad keeps working after the
    // DirectInput object that created it is gone. A failed open gives the reference back.
    bool OpenController(int joystickIndex)
    {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            return false;
        m_controller = SDL_GameControllerOpen(joystickIndex);
        if (!m_controller)
        {
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
            return false;
        }
        // Controller events carry the instance id, not the joystick index, and the index can shift
        // as pads come and go.
        m_joystickId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(m_controller));
        return true;
    }

    // Queues one record if the device is acquired and has a buffer. When the queue is full the new
    // record is dropped, the older ones stay, and the overflow is remembered for GetDeviceData.
    // Dropped records use up no sequence number. Requires g_mutex, as the sequence counter is
    // shared.
    void Push(uint32_t offset, uint32_t data, uintptr_t appData, uint32_t timeStamp)
    {
        if (!m_acquired || m_bufferSize == 0)
            return;
        if (m_buffer.size() >= m_bufferSize)
        {
            m_overflow = true;
            return;
        }
        m_buffer.push_back(DeviceObjectData{offset, data, timeStamp, ++g_hub.sequence, appData});
    }

    // Losing focus ends acquisition only for devices with the foreground flag; background devices
    // carry on. Gaining focus does not acquire again: the program must call Acquire, usually after
    // it has seen DIERR_INPUTLOST.
    void OnFocus(bool gained)
    {
        if (!gained && m_acquired && (m_cooperative & DISCL_FOREGROUND))
        {
            m_acquired = false;
            m_lost = true;
            m_buffer.clear();
        }
    }

    void OnEvent(const SDL_Event& e)
    {
        switch (m_kind)
        {
        case Kind::Mouse:
            OnMouseEvent(e);
            break;
        case Kind::Keyboard:
            // Auto-repeat is filtered out, so a held key yields one press record and one release
            // record.
            if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && !e.key.repeat)
            {
                const uint8_t dik = KeyCodesFromSdlScancode(e.key.keysym.scancode).directInputKey;
                // Zero means the scancode has no DirectInput key.
                if (dik)
                    Push(dik, e.type == SDL_KEYDOWN ? 0x80 : 0, 0, e.key.timestamp);
            }
            break;
        case Kind::GamePad:
            OnPadEvent(e);
            break;
        }
    }

    void OnMouseEvent(const SDL_Event& e)
    {
        switch (e.type)
        {
        case SDL_MOUSEMOTION:
            // Motion that SDL synthesises from touch is ignored here, and so are the matching
            // button events below.
            if (e.motion.which == SDL_TOUCH_MOUSEID)
                break;
            // Each axis gets its own record, and an axis that did not move gets none. Negative
            // movement is stored as its two's complement, so -3 becomes 0xFFFFFFFD and readers
            // must cast back to a signed type.
            if (e.motion.xrel)
                Push(DIMOFS_X, static_cast<uint32_t>(e.motion.xrel), 0, e.motion.timestamp);
            if (e.motion.yrel)
                Push(DIMOFS_Y, static_cast<uint32_t>(e.motion.yrel), 0, e.motion.timestamp);
            break;
        case SDL_MOUSEWHEEL:
        {
            // SDL marks reversed scrolling with a flag and leaves the sign as it came, so it is
            // undone here to give one direction on every system.
            int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            if (steps)
                Push(DIMOFS_Z, static_cast<uint32_t>(steps * WHEEL_DELTA), 0, e.wheel.timestamp);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            // DirectInput's order: left, right, middle, then the extra buttons.
            static constexpr int kOrder[] = {-1, 0, 2, 1, 3, 4, 5, 6, 7};
            // SDL numbers buttons from 1, so slot 0 holds -1. Middle is SDL button 2 and becomes
            // index 2, right is 3 and becomes 1. Buttons from 9 up have no slot and are dropped.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button >= std::size(kOrder))
                break;
            const int index = kOrder[e.button.button];
            if (index >= 0)
                Push(DIMOFS_BUTTON0 + static_cast<uint32_t>(index),
                     e.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0, 0, e.button.timestamp);
            break;
        }
        default:
            break;
        }
    }

    // Maps a raw SDL axis value to the configured range by way of -1 to 1. A stick at 0 with the
    // default range 0 to 65535 gives 32767.5, rounded to 32768. A released trigger starts at -1
    // and so reports the range minimum.
    int32_t ScaleAxis(int axis, int value) const
    {
        double v;
        if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
            v = std::clamp(value / 32767.0, 0.0, 1.0) * 2.0 - 1.0;
        else
            v = std::clamp(value / 32767.0, -1.0, 1.0);
        // The dead zone is in ten-thousandths. What remains outside it is stretched so that output
        // starts from the centre without a jump: with 2000, a deflection of 0.6 becomes (0.6 -
        // 0.2) / 0.8 = 0.5, or 49151 in the default range. At 10000 the stretch is skipped, which
        // avoids dividing by zero.
        const double dz = m_deadZone / 10000.0;
        if (std::fabs(v) < dz)
            v = 0.0;
        else if (dz > 0.0 && dz < 1.0)
            v = (v < 0 ? -1.0 : 1.0) * (std::fabs(v) - dz) / (1.0 - dz);
        // The subtraction is done in double, so a range such as INT32_MIN to INT32_MAX does not
        // overflow.
        const double out = m_rangeMin + (v + 1.0) * 0.5 * (double(m_rangeMax) - m_rangeMin);
        return static_cast<int32_t>(std::lround(out));
    }

    // Gives the hat direction in hundredths of a degree, clockwise from up. Diagonals are tested
    // first, since a single-direction test would also match them. With opposite directions held
    // alone, up wins over down and right over left.
    uint32_t Pov() const
    {
        const bool up = m_dpad[0], down = m_dpad[1], left = m_dpad[2], right = m_dpad[3];
        if (up && right)
            return 4500;
        if (down && right)
            return 13500;
        if (down && left)
            return 22500;
        if (up && left)
            return 31500;
        if (up)
            return 0;
        if (right)
            return 9000;
        if (down)
            return 18000;
        if (left)
            return 27000;
        return kPovCentred;
    }

    // Sends a control's change to every mapped action that uses it, so two actions with the same
    // semantic get a record each. The offset is the action's position in the map times four: the
    // third action reports 8. The entry's own appData goes along for the program to recognise it
    // by.
    void PushMapped(PadElement element, int index, uint32_t data, uint32_t timeStamp)
    {
        for (const ActionEntry& a : m_actions)
        {
            const SemanticMapping* m = Find(a.semantic);
            if (m && m->element == element && m->index == index && a.how != DIAH_UNMAPPED)
                Push(static_cast<uint32_t>(&a - m_actions.data()) * 4, data, a.appData, timeStamp);
        }
    }

    void OnPadEvent(const SDL_Event& e)
    {
        switch (e.type)
        {
        case SDL_CONTROLLERAXISMOTION:
        {
            if (e.caxis.which != m_joystickId)
                break;
            const int axis = e.caxis.axis;
            PushMapped(PadElement::Axis, axis, static_cast<uint32_t>(ScaleAxis(axis, e.caxis.value)),
                       e.caxis.timestamp);
            // A trigger serves two purposes: its position goes out above as an axis, and crossing
            // the threshold also counts as a button. The last state is kept because motion events
            // arrive continuously, while a button record is due only on a change.
            if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
            {
                bool& pressed = m_trigger[axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT];
                const bool now = e.caxis.value > kTriggerPressed;
                if (now != pressed)
                {
                    pressed = now;
                    PushMapped(PadElement::TriggerButton, axis, now ? 0x80 : 0, e.caxis.timestamp);
                }
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        {
            if (e.cbutton.which != m_joystickId)
                break;
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            const int b = e.cbutton.button;
            if (b >= SDL_CONTROLLER_BUTTON_DPAD_UP && b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT)
            {
                // SDL numbers the d-pad buttons up, down, left, right, which is the order Pov
                // reads. Each change sends the combined direction, so releasing right while up is
                // held reports 0, not centred.
                m_dpad[b - SDL_CONTROLLER_BUTTON_DPAD_UP] = down;
                PushMapped(PadElement::Pov, 0, Pov(), e.cbutton.timestamp);
            }
            else
                PushMapped(PadElement::Button, b, down ? 0x80 : 0, e.cbutton.timestamp);
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED:
            if (e.cdevice.which == m_joystickId)
            {
                // Nothing clears this flag, so Acquire keeps returning DIERR_UNPLUGGED and a
                // reconnected pad needs a new device.
                m_unplugged = true;
                if (m_acquired)
                {
                    m_acquired = false;
                    m_lost = true;
                }
            }
            break;
        default:
            break;
        }
    }

    static const SemanticMapping* Find(uint32_t semantic)
    {
        for (const SemanticMapping& m : kSemantics)
            if (m.semantic == semantic)
                return &m;
        return nullptr;
    }

    Kind m_kind;
    DataFormat m_format = DataFormat::None;
    uint32_t m_cooperative = 0;
    HWND m_window = nullptr;
    bool m_acquired = false;
    // Set when acquisition ended through focus loss or unplugging, not through Unacquire. The next
    // read reports it once as DIERR_INPUTLOST and clears it.
    bool m_lost = false;
    uint32_t m_bufferSize = 0;
    std::deque<DeviceObjectData> m_buffer;
    bool m_overflow = false;
    uint32_t m_deadZone = 0;
    int32_t m_rangeMin = 0;
    int32_t m_rangeMax = 65535;
    SDL_GameController* m_controller = nullptr;
    SDL_JoystickID m_joystickId = -1;
    bool m_unplugged = false;
    std::vector<ActionEntry> m_actions;
    bool m_dpad[4] = {};
    bool m_trigger[2] = {};
};

namespace
{
// SDL calls this as events are added to its queue, possibly from another thread, which is why all
// shared state sits behind g_mutex. Focus changes go to OnFocus only; everything else is offered
// to each device.
int SDLCALL Watch(void*, SDL_Event* event)
{
    std::lock_guard lock(g_mutex);
    if (event->type == SDL_WINDOWEVENT && (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                                           event->window.event == SDL_WINDOWEVENT_FOCUS_LOST))
    {
        g_hub.focused = event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        for (Device::Impl* d : g_hub.devices)
            d->OnFocus(g_hub.focused);
        return 0;
    }
    if ((event->type == SDL_KEYDOWN || event->type == SDL_KEYUP))
    {
        // The key table is kept whether or not a keyboard is acquired, so a key pressed before
        // Acquire already shows as down in the next GetDeviceState.
        const uint8_t dik = KeyCodesFromSdlScancode(event->key.keysym.scancode).directInputKey;
        if (dik)
            g_hub.keys[dik] = event->type == SDL_KEYDOWN ? 0x80 : 0;
    }
    for (Device::Impl* d : g_hub.devices)
        d->OnEvent(*event);
    return 0;
}

DeviceInstance MouseInstance()
{
    return DeviceInstance{GUID_SysMouse, GUID_SysMouse, DI8DEVTYPE_MOUSE | 0x100, "Mouse", "Mouse"};
}
DeviceInstance KeyboardInstance()
{
    return DeviceInstance{GUID_SysKeyboard, GUID_SysKeyboard, DI8DEVTYPE_KEYBOARD | 0x400,
                          "Keyboard", "Keyboard"};
}
// Describes the pad at a joystick index. The instance identifier comes from SDL's instance id,
// which changes when the pad is plugged in again, so it is not fit for saving. The product
// identifier is SDL's 16-byte joystick GUID.
DeviceInstance PadInstance(int joystickIndex)
{
    DeviceInstance d;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(joystickIndex);
    d.guidInstance = MakeGuid("GamePad", static_cast<uint32_t>(id));
    const SDL_JoystickGUID g = SDL_JoystickGetDeviceGUID(joystickIndex);
    std::memcpy(d.guidProduct.bytes.data(), g.data, 16);
    d.devType = DI8DEVTYPE_GAMEPAD | 0x100;
    const char* name = SDL_GameControllerNameForIndex(joystickIndex);
    d.productName = name ? name : "Game Pad";
    d.instanceName = d.productName;
    return d;
}

bool PadsAvailable() { return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0; }
} // namespace

Device::Device(std::unique_ptr<Impl> impl, DeviceInstance instance)
    : m_impl(std::move(impl)), m_instance(std::move(instance))
{
}
Device::~Device() = default;

HRESULT Device::SetDataFormat(DataFormat format)
{
    std::lock_guard lock(g_mutex);
    if (m_impl->m_acquired)
        return DIERR_ACQUIRED;
    m_impl->m_format = format;
    return DI_OK;
}

HRESULT Device::SetCooperativeLevel(HWND window, uint32_t flags)
{
    std::lock_guard lock(g_mutex);
    const bool fg = flags & DISCL_FOREGROUND, bg = flags & DISCL_BACKGROUND;
    const bool ex = flags & DISCL_EXCLUSIVE, nex = flags & DISCL_NONEXCLUSIVE;
    // Exactly one flag of each pair must be given; both or neither is refused, and the earlier
    // level then stays in place.
    if (fg == bg || ex == nex)
        return DIERR_INVALIDPARAM;
    m_impl->m_cooperative = flags;
    m_impl->m_window = window;
    return DI_OK;
}

HRESULT Device::SetBufferSize(uint32_t entries)
{
    // The size counts records, not bytes. Zero, the initial value, means nothing is queued.
    std::lock_guard lock(g_mutex);
    if (m_impl->m_acquired)
        return DIERR_ACQUIRED;
    m_impl->m_bufferSize = entries;
    return DI_OK;
}

HRESULT Device::SetDeadZone(uint32_t deadZone)
{
    std::lock_guard lock(g_mutex);
    if (deadZone > 10000)
        return DIERR_INVALIDPARAM;
    m_impl->m_deadZone = deadZone;
    return DI_OK;
}

HRESULT Device::SetRange(int32_t minimum, int32_t maximum)
{
    std::lock_guard lock(g_mutex);
    if (minimum >= maximum)
        return DIERR_INVALIDPARAM;
    m_impl->m_rangeMin = minimum;
    m_impl->m_rangeMax = maximum;
    return DI_OK;
}

// Starts delivery with an empty queue, so the program never reads records from an earlier
// acquisition. It needs a data format, a pad that is still connected and, for a foreground device,
// focus. Acquiring twice changes nothing and keeps the queue.
HRESULT Device::Acquire()
{
    std::lock_guard lock(g_mutex);
    Impl& d = *m_impl;
    if (d.m_format == DataFormat::None)
        return DIERR_INVALIDPARAM;
    if (d.m_unplugged)
        return DIERR_UNPLUGGED;
    if (d.m_acquired)
        return DI_NOEFFECT;
    if ((d.m_cooperative & DISCL_FOREGROUND) && !g_hub.focused)
        return DIERR_OTHERAPPHASPRIO;
    d.m_acquired = true;
    d.m_lost = false;
    d.m_overflow = false;
    d.m_buffer.clear();
    return DI_OK;
}

HRESULT Device::Unacquire()
{
    std::lock_guard lock(g_mutex);
    if (!m_impl->m_acquired)
        return DI_NOEFFECT;
    m_impl->m_acquired = false;
    m_impl->m_buffer.clear();
    return DI_OK;
}

bool Device::IsAcquired() const
{
    std::lock_guard lock(g_mutex);
    return m_impl->m_acquired;
}

// Only pads are pumped here; their changes reach the queue through the watch, not through this
// call's result. The kind is read without the lock because it does not change after construction.
HRESULT Device::Poll()
{
    if (m_impl->m_kind == Impl::Kind::GamePad && PadsAvailable())
        SDL_GameControllerUpdate(); // may deliver events to the watch: outside the lock
    std::lock_guard lock(g_mutex);
    if (!m_impl->m_acquired)
        return DIERR_NOTACQUIRED;
    return DI_NOEFFECT;
}

// On entry count is the number of records wanted, on return the number removed: asking for 16 with
// 5 queued gives 5. A null data pointer removes records without copying them, which flushes the
// queue. DI_BUFFEROVERFLOW still comes with valid records and is reported once.
HRESULT Device::GetDeviceData(DeviceObjectData* data, uint32_t& count)
{
    std::lock_guard lock(g_mutex);
    Impl& d = *m_impl;
    if (!d.m_acquired)
    {
        count = 0;
        if (d.m_lost)
        {
            d.m_lost = false;
            return DIERR_INPUTLOST;
        }
        return DIERR_NOTACQUIRED;
    }
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, d.m_buffer.size()));
    for (uint32_t i = 0; i < n; ++i)
    {
        if (data)
            data[i] = d.m_buffer.front();
        d.m_buffer.pop_front();
    }
    count = n;
    if (d.m_overflow)
    {
        d.m_overflow = false;
        return DI_BUFFEROVERFLOW;
    }
    return DI_OK;
}

// Works only with the keyboard format and a 256-byte buffer, one byte per DirectInput key, 0x80
// when down. A lost acquisition is reported by whichever read comes first, this one or
// GetDeviceData.
HRESULT Device::GetDeviceState(uint32_t size, void* state)
{
    std::lock_guard lock(g_mutex);
    Impl& d = *m_impl;
    if (d.m_format != DataFormat::Keyboard || size != 256 || !state)
        return DIERR_INVALIDPARAM;
    if (!d.m_acquired)
    {
        if (d.m_lost)
        {
            d.m_lost = false;
            return DIERR_INPUTLOST;
        }
        return DIERR_NOTACQUIRED;
    }
    std::memcpy(state, g_hub.keys.data(), 256);
    return DI_OK;
}

// Gathers the full list first, then passes it to the callback until that returns false. Stopping
// early still counts as success.
HRESULT Device::EnumObjects(const std::function<bool(const DeviceObjectInstance&)>& callback) const
{
    std::vector<DeviceObjectInstance> objects;
    switch (m_impl->m_kind)
    {
    case Impl::Kind::Mouse:
        objects.push_back({ObjectKind::XAxis, DIMOFS_X, DIDFT_RELAXIS, "X-axis"});
        objects.push_back({ObjectKind::YAxis, DIMOFS_Y, DIDFT_RELAXIS, "Y-axis"});
        objects.push_back({ObjectKind::ZAxis, DIMOFS_Z, DIDFT_RELAXIS, "Wheel"});
        for (uint32_t b = 0; b < 8; ++b)
            objects.push_back({ObjectKind::Button, DIMOFS_BUTTON0 + b, DIDFT_PSHBUTTON,
                               "Button " + std::to_string(b)});
        break;
    case Impl::Kind::Keyboard:
        // Starts at 1 because key 0 stands for no key.
        for (uint32_t k = 1; k < 256; ++k)
            if (SdlScancodeFromDirectInputKey(static_cast<uint8_t>(k)))
                objects.push_back({ObjectKind::Key, k, DIDFT_PSHBUTTON, "Key"});
        break;
    case Impl::Kind::GamePad:
    {
        // Follows SDL's axis numbering: left stick, right stick as Rx and Ry, then the left and
        // right triggers as Z and Rz.
        const ObjectKind axes[] = {ObjectKind::XAxis,  ObjectKind::YAxis,  ObjectKind::RxAxis,
                                   ObjectKind::RyAxis, ObjectKind::ZAxis, ObjectKind::RzAxis};
        for (uint32_t a = 0; a < 6; ++a)
            objects.push_back({axes[a], a * 4, DIDFT_ABSAXIS, "Axis " + std::to_string(a)});
        // The d-pad buttons come after these in SDL's numbering and are reported as the hat
        // instead.
        for (uint32_t b = 0; b < SDL_CONTROLLER_BUTTON_DPAD_UP; ++b)
            objects.push_back({ObjectKind::Button, 48 + b, DIDFT_PSHBUTTON,
                               "Button " + std::to_string(b)});
        objects.push_back({ObjectKind::Pov, 32, DIDFT_POV, "Hat"});
        break;
    }
    }
    for (const DeviceObjectInstance& o : objects)
        if (!callback(o))
            break;
    return DI_OK;
}

// Fills in the caller's format only; events start using the mapping once it is passed to
// SetActionMap. The objectId is a row number in kSemantics, and as 0 is also a real row, how must
// be checked to tell an unmapped action.
HRESULT Device::BuildActionMap(ActionFormat& format)
{
    if (m_impl->m_kind != Impl::Kind::GamePad)
        return DIERR_UNSUPPORTED;
    for (ActionEntry& a : format.actions)
    {
        const SemanticMapping* m = Impl::Find(a.semantic);
        a.how = m ? DIAH_DEFAULT : DIAH_UNMAPPED;
        a.instance = m_instance.guidInstance;
        a.objectId = m ? static_cast<uint32_t>(m - kSemantics) : 0;
    }
    return DI_OK;
}

HRESULT Device::SetActionMap(const ActionFormat& format)
{
    std::lock_guard lock(g_mutex);
    Impl& d = *m_impl;
    if (d.m_kind != Impl::Kind::GamePad)
        return DIERR_UNSUPPORTED;
    if (d.m_acquired)
        return DIERR_ACQUIRED;
    d.m_actions = format.actions;
    d.m_format = DataFormat::GamePad;
    d.m_bufferSize = format.bufferSize;
    // An empty or reversed range, such as 0 to 0, leaves the current range unchanged.
    if (format.axisMin < format.axisMax)
    {
        d.m_rangeMin = format.axisMin;
        d.m_rangeMax = format.axisMax;
    }
    return DI_OK;
}

HRESULT DirectInput::Create(void* instance, uint32_t version, std::unique_ptr<DirectInput>& out)
{
    out.reset();
    if (!instance || version != DIRECTINPUT_VERSION)
        return DIERR_INVALIDPARAM;
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
        return DIERR_GENERIC;
    // PadsAvailable later tells whether this worked, so mouse and keyboard remain usable without
    // controller support.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER); // without game pads when it fails
    out.reset(new DirectInput);
    AddUser();
    return DI_OK;
}

DirectInput::~DirectInput()
{
    // The watch goes before the subsystems are released. The controller subsystem is released only
    // if it is running, as its start in Create may have failed.
    RemoveUser();
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

HRESULT DirectInput::EnumDevices(uint32_t deviceClass,
                                 const std::function<bool(const DeviceInstance&)>& callback,
                                 uint32_t)
{
    if (deviceClass != DI8DEVCLASS_ALL)
        return DIERR_INVALIDPARAM;
    // The list is complete before the first callback, so pads that come or go meanwhile do not
    // disturb the loop.
    std::vector<DeviceInstance> list{MouseInstance(), KeyboardInstance()};
    if (PadsAvailable())
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_IsGameController(i))
                list.push_back(PadInstance(i));
    for (const DeviceInstance& d : list)
        if (!callback(d))
            break;
    return DI_OK;
}

HRESULT DirectInput::EnumDevicesBySemantics(
    const char*, ActionFormat&,
    const std::function<bool(const DeviceInstance&, const DevicePtr&)>& callback, uint32_t)
{
    std::vector<DeviceInstance> list{MouseInstance(), KeyboardInstance()};
    if (PadsAvailable())
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_IsGameController(i))
                list.push_back(PadInstance(i));
    for (const DeviceInstance& d : list)
    {
        // Each device is created before the callback sees it and is released after the call unless
        // the callback keeps a copy of the pointer. One that cannot be opened is skipped and the
        // rest still follow.
        DevicePtr device;
        if (CreateDevice(d.guidInstance, device) != DI_OK)
            continue;
        if (!callback(d, device))
            break;
    }
    return DI_OK;
}

// Clears out first, so a failure leaves it empty. Pads are found by rebuilding the identifier for
// every connected one, since the joystick index from an earlier enumeration may have shifted. A
// pad unplugged since then gives DIERR_DEVICENOTREG.
HRESULT DirectInput::CreateDevice(const Guid& instance, DevicePtr& out)
{
    out.reset();
    if (instance == GUID_SysMouse)
    {
        out = std::make_shared<Device>(std::make_unique<Device::Impl>(Device::Impl::Kind::Mouse),
                                       MouseInstance());
        return DI_OK;
    }
    if (instance == GUID_SysKeyboard)
    {
        out = std::make_shared<Device>(
            std::make_unique<Device::Impl>(Device::Impl::Kind::Keyboard), KeyboardInstance());
        return DI_OK;
    }
    if (!PadsAvailable())
        return DIERR_DEVICENOTREG;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
    {
        if (!SDL_IsGameController(i))
            continue;
        DeviceInstance d = PadInstance(i);
        if (!(d.guidInstance == instance))
            continue;
        auto impl = std::make_unique<Device::Impl>(Device::Impl::Kind::GamePad);
        // On failure impl is destroyed on return, which also takes it out of the hub.
        if (!impl->OpenController(i))
            return DIERR_DEVICENOTREG;
        out = std::make_shared<Device>(std::move(impl), d);
        return DI_OK;
    }
    return DIERR_DEVICENOTREG;
}

HRESULT DirectInput::ConfigureDevices(HWND, ActionFormat&) { return DI_OK; }
} // namespace platform::dinput
