#pragma once
// Keyboard, mouse and game-pad input with the interface the engine's input library reads:
// a DirectInput 8 object that enumerates and creates devices, and devices with a data format,
// a cooperative level, acquisition, buffered reads (GetDeviceData), state reads
// (GetDeviceState) and action maps, with DirectInput's result codes. It stands on SDL2: the
// devices collect SDL's events through an event watch, so they see every event whoever polls
// the queue, and headless runs feed them by pushing scripted SDL events.
//
// The system mouse and keyboard are always present; game pads are SDL's game controllers
// (virtual ones included). A device set to the foreground cooperative level loses its
// acquisition when a window loses the focus and cannot be acquired again until one gains it.
#include "platform/win32/WindowMessages.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::dinput
{
using HRESULT = int32_t;
constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }

enum : HRESULT
{
    DI_OK = 0,
    DI_NOEFFECT = 1,       // S_FALSE: already acquired, nothing to poll
    DI_BUFFEROVERFLOW = 1, // S_FALSE: buffered data were lost
    DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005),
    DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000C),
    DIERR_NOTINITIALIZED = static_cast<HRESULT>(0x80070015),
    DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001E),
    DIERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057),
    DIERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001),
    DIERR_GENERIC = static_cast<HRESULT>(0x80004005),
    DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154),
    DIERR_UNPLUGGED = static_cast<HRESULT>(0x80040209),
    DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AA),
};

constexpr uint32_t DIRECTINPUT_VERSION = 0x0800;

// Device types (low byte of the device type word).
enum : uint32_t
{
    DI8DEVTYPE_DEVICE = 0x11,
    DI8DEVTYPE_MOUSE = 0x12,
    DI8DEVTYPE_KEYBOARD = 0x13,
    DI8DEVTYPE_JOYSTICK = 0x14,
    DI8DEVTYPE_GAMEPAD = 0x15,
    DI8DEVTYPE_DRIVING = 0x16,
    DI8DEVTYPE_FLIGHT = 0x17,
    DI8DEVTYPE_1STPERSON = 0x18,
    DI8DEVTYPE_SCREENPOINTER = 0x1A,
    DI8DEVTYPE_SUPPLEMENTAL = 0x1C,
};
enum : uint32_t
{
    DI8DEVCLASS_ALL = 0,
    DIEDFL_ALLDEVICES = 0,
    DIEDFL_ATTACHEDONLY = 1,
};
// Cooperative levels.
enum : uint32_t
{
    DISCL_EXCLUSIVE = 0x1,
    DISCL_NONEXCLUSIVE = 0x2,
    DISCL_FOREGROUND = 0x4,
    DISCL_BACKGROUND = 0x8,
};
// Object kinds of EnumObjects.
enum : uint32_t
{
    DIDFT_RELAXIS = 0x01,
    DIDFT_ABSAXIS = 0x02,
    DIDFT_PSHBUTTON = 0x04,
    DIDFT_TGLBUTTON = 0x08,
    DIDFT_POV = 0x10,
};
// Mouse data offsets (relative axes and eight buttons).
enum : uint32_t
{
    DIMOFS_X = 0,
    DIMOFS_Y = 4,
    DIMOFS_Z = 8,
    DIMOFS_BUTTON0 = 12,
};
// How an action was mapped by BuildActionMap.
enum : uint32_t
{
    DIAH_UNMAPPED = 0x00,
    DIAH_DEFAULT = 0x20,
};
constexpr uint32_t kPovCentred = 0xFFFFFFFFu;
constexpr uint32_t kInfinite = 0xFFFFFFFFu; // GetDeviceData: every entry

enum class DataFormat
{
    None,
    Mouse2,   // relative X, Y, wheel and eight buttons (20 bytes)
    Keyboard, // 256 key bytes
    GamePad,  // read through an action map
};

struct Guid
{
    std::array<uint8_t, 16> bytes{};
    bool operator==(const Guid&) const = default;
};
extern const Guid GUID_SysMouse;
extern const Guid GUID_SysKeyboard;

struct DeviceInstance
{
    Guid guidInstance;
    Guid guidProduct;
    uint32_t devType = 0;
    std::string instanceName;
    std::string productName;
};

enum class ObjectKind
{
    XAxis,
    YAxis,
    ZAxis,
    RxAxis,
    RyAxis,
    RzAxis,
    Slider,
    Button,
    Key,
    Pov,
    Unknown,
};

struct DeviceObjectInstance
{
    ObjectKind kind = ObjectKind::Unknown;
    uint32_t offset = 0;
    uint32_t type = 0; // DIDFT_ bits
    std::string name;
};

struct DeviceObjectData
{
    uint32_t offset = 0;
    uint32_t data = 0;
    uint32_t timeStamp = 0;
    uint32_t sequence = 0;
    uintptr_t appData = 0; // the action's application value (devices with an action map)
};

struct ActionEntry
{
    uintptr_t appData = 0;
    uint32_t semantic = 0;
    uint32_t flags = 0;
    std::string name;
    Guid instance;
    uint32_t objectId = 0;
    uint32_t how = DIAH_UNMAPPED;
};

struct ActionFormat
{
    uint32_t size = 0;
    uint32_t actionSize = 0;
    uint32_t dataSize = 0;
    std::vector<ActionEntry> actions;
    Guid actionMap;
    uint32_t genre = 0;
    uint32_t bufferSize = 0;
    int32_t axisMin = 0;
    int32_t axisMax = 0;
    std::string mapName;
};

class Device
{
public:
    virtual ~Device();

    const DeviceInstance& GetInstance() const { return m_instance; }
    uint32_t Type() const { return m_instance.devType & 0xFF; }

    HRESULT SetDataFormat(DataFormat format);
    HRESULT SetCooperativeLevel(HWND window, uint32_t flags);
    // Properties: buffer size (entries), dead zone (of 10000) and axis range.
    HRESULT SetBufferSize(uint32_t entries);
    HRESULT SetDeadZone(uint32_t deadZone);
    HRESULT SetRange(int32_t minimum, int32_t maximum);

    HRESULT Acquire();
    HRESULT Unacquire();
    HRESULT Poll();
    // Takes up to `count` buffered entries (data null: discards them); count becomes the
    // number taken. DI_BUFFEROVERFLOW when entries were lost since the last read.
    HRESULT GetDeviceData(DeviceObjectData* data, uint32_t& count);
    HRESULT GetDeviceState(uint32_t size, void* state);

    HRESULT EnumObjects(const std::function<bool(const DeviceObjectInstance&)>& callback) const;

    HRESULT BuildActionMap(ActionFormat& format);
    HRESULT SetActionMap(const ActionFormat& format);

    bool IsAcquired() const;

    class Impl;
    explicit Device(std::unique_ptr<Impl> impl, DeviceInstance instance);
    Impl& GetImpl() { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
    DeviceInstance m_instance;
};
using DevicePtr = std::shared_ptr<Device>;

class DirectInput
{
public:
    // DirectInput8Create: needs the module instance (any non-null token) and version 0x0800.
    static HRESULT Create(void* instance, uint32_t version, std::unique_ptr<DirectInput>& out);
    ~DirectInput();

    HRESULT EnumDevices(uint32_t deviceClass,
                        const std::function<bool(const DeviceInstance&)>& callback,
                        uint32_t flags);
    // Offers every device with the action format; game pads come with the device created.
    HRESULT EnumDevicesBySemantics(
        const char* userName, ActionFormat& format,
        const std::function<bool(const DeviceInstance&, const DevicePtr&)>& callback,
        uint32_t flags);
    HRESULT CreateDevice(const Guid& instance, DevicePtr& out);
    // The device configuration dialog: there is none on this platform; the mapping stays.
    HRESULT ConfigureDevices(HWND owner, ActionFormat& format);

private:
    DirectInput() = default;
};
} // namespace platform::dinput
