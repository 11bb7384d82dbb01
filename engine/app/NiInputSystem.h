#pragma once
// The engine's input library, device-independent half: the descriptions of the devices that
// are present, the opened keyboard, mouse and up to eight game pads, the optional action map
// with its queue of action records, and the error codes. Every operation stores its code as
// the last error and returns it; nothing throws. The DirectInput 8 half is NiDI8InputSystem.
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"
#include "engine/main/RuntimeType.h"

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <vector>

class NiRenderer;
class NiInputDevice;
class NiInputKeyboard;
class NiInputMouse;
class NiInputGamePad;
class InputAction;
class InputActionMap;
class NiActionData;
template <class T> class InputPool;
typedef NiPointer<NiInputDevice> NiInputDevicePtr;
typedef NiPointer<NiInputKeyboard> NiInputKeyboardPtr;
typedef NiPointer<NiInputMouse> NiInputMousePtr;
typedef NiPointer<NiInputGamePad> NiInputGamePadPtr;
typedef NiPointer<InputActionMap> InputActionMapPtr;

enum NiInputErr : uint32_t
{
    NIIERR_OK = 0,
    NIIERR_NOTIMPLEMENTED = 0x80000001,
    NIIERR_INVALIDPARAMS = 0x80000002,
    NIIERR_CREATEFAILED = 0x80000003,
    NIIERR_INVALIDDEVICE = 0x80000004,
    NIIERR_NODEVICE = 0x80000005,
    NIIERR_DEVICELOST = 0x80000006,
    NIIERR_DEVICECREATEFAILED = 0x80000007,
    NIIERR_DEVICESETUPFAILED = 0x80000008,
    NIIERR_READFAILED = 0x80000009,
    NIIERR_GAMEPADLOST = 0x8000000a,
    NIIERR_ALLSLOTSUSED = 0x8000000b,
    NIIERR_ACTIONMAPFAILED = 0x8000000c,
    NIIERR_OUTOFMEMORY = 0x8000000d,
    NIIERR_ACTIONNOTFOUND = 0x8000000e,
    NIIERR_NOACTIONMAP = 0x8000000f,
    NIIERR_MAPPED = 0x80000010,
    NIIERR_BINDGAMEPADFAILED = 0x80000011,
    NIIERR_BINDKEYBOARDFAILED = 0x80000012,
    NIIERR_BINDMOUSEFAILED = 0x80000013,
    NIIERR_ALREADYBOUND = 0x80000014,
    NIIERR_ENUM_NOTCOMPLETE = 0x80000030,
    NIIERR_ENUM_COMPLETE = 0x80000031,
    NIIERR_ENUM_FAILED = 0x80000032,
};

// Usage flags of keyboard and mouse: only the four top bits count.
enum : uint32_t
{
    NIIUSAGE_FOREGROUND = 0x10000000,
    NIIUSAGE_BACKGROUND = 0x20000000,
    NIIUSAGE_EXCLUSIVE = 0x40000000,
    NIIUSAGE_NONEXCLUSIVE = 0x80000000,
};

class InputControlDescription : public NiRefObject
{
public:
    enum Kind : uint32_t
    {
        BUTTON = 0,
        AXIS = 1,
        HAT = 2
    };
    uint32_t m_uiIndex = 0;
    std::string m_kName;
    Kind m_eKind = BUTTON;
    uint32_t m_uiFlags = 0; // 0x12 axes, 0x11 buttons and hats
    uint32_t m_uiPlatformType = 0;
};
typedef NiPointer<InputControlDescription> InputControlDescriptionPtr;

class InputDeviceDescription : public NiRefObject
{
public:
    enum Type : uint32_t
    {
        NIID_NONE = 0,
        NIID_KEYBOARD = 1,
        NIID_MOUSE = 2,
        NIID_GAMEPAD = 3
    };
    Type m_eType = NIID_NONE;
    uint32_t m_uiPort = 0;
    uint32_t m_uiSlot = 0;
    bool m_bInUse = false;
    std::unique_ptr<std::string> m_pkProductName;  // none for an empty name
    std::unique_ptr<std::string> m_pkInstanceName; // none for an empty name
    std::vector<InputControlDescriptionPtr> m_kControls;
    uint32_t m_uiButtonCount = 0; // keys count as buttons
    uint32_t m_uiAxisCount = 0;
    uint32_t m_uiHatCount = 0;
    uint8_t m_aucInstanceGuid[16] = {};

    void SetProductName(const std::string& name);
    void SetInstanceName(const std::string& name);
    // Adds a control unless one with the same name, kind and flags is listed.
    void AddControl(const std::string& name, InputControlDescription::Kind kind, uint32_t flags,
                    uint32_t platformType);
    uint32_t GetDeviceID() const { return m_uiPort + m_uiSlot * 0x10000; }
};
typedef NiPointer<InputDeviceDescription> InputDeviceDescriptionPtr;

class NiInputSystem : public NiRefObject
{
public:
    enum Mode : uint32_t
    {
        IMMEDIATE = 0,
        MAPPED = 1
    };
    static constexpr uint32_t MAX_GAMEPADS = 8;

    class CreateParams
    {
        NiDeclareRootRTTI
    public:
        CreateParams();
        virtual ~CreateParams();
        InputActionMapPtr m_spActionMap;
        uint32_t m_uiKeyboardUsage = 0;
        uint32_t m_uiMouseUsage = 8;
        uint32_t m_uiGamePadCount = 8;
        int32_t m_iAxisRangeLow = -100;
        int32_t m_iAxisRangeHigh = 100;
        NiPointer<NiRenderer> m_spRenderer;
    };

    NiInputSystem();
    ~NiInputSystem() override;

    virtual uint32_t Initialize(CreateParams* pkParams);
    virtual uint32_t Shutdown();

    virtual NiInputKeyboard* OpenKeyboard();
    virtual NiInputMouse* OpenMouse();
    virtual NiInputGamePad* OpenGamePad(uint32_t uiPort, uint32_t uiSlot);
    virtual NiInputGamePad* OpenGamePad(InputDeviceDescription* pkDescription);
    NiInputDevice* OpenDevice(uint32_t uiType, uint32_t uiPort, uint32_t uiSlot);
    uint32_t CloseDevice(NiInputDevice* pkDevice);

    uint32_t ReadAllDevices();
    uint32_t ReadAllDevicesMapped();
    virtual uint32_t HandleLostDevices();
    virtual uint32_t CheckEnumeration();
    // Switches between immediate and mapped mode. Mapped mode needs an action map
    // (0x8000000f without one; the mode stays); leaving it returns the queued action records
    // to the pool and keeps the map and its bindings for the way back.
    uint32_t ToggleMode();

    InputActionMap* GetActionMap() const { return m_spActionMap; }
    uint32_t AssignActionMap(InputActionMap* pkMap);

    // Action records of mapped mode.
    uint32_t GetActionDataCount() const { return static_cast<uint32_t>(m_kActionQueue.size()); }
    NiActionData* PopActionData(); // the oldest; the caller returns it with ReturnActionData
    NiActionData* GetFirstActionData();
    NiActionData* GetNextActionData();
    void ReturnActionData(NiActionData* pkData);
    void ReleaseActionData();
    // Appends a record made from the values (used by the devices' mapped reads).
    void QueueActionData(uint32_t uiAppData, uint32_t uiDeviceID, uint32_t uiValue,
                         uint32_t uiContext);

    // Available devices.
    uint32_t AddAvailableDevice(InputDeviceDescription* pkDescription);
    bool RemoveAvailableDevice(uint32_t uiPort, uint32_t uiSlot);
    uint32_t GetAvailableDeviceCount() const
    {
        return static_cast<uint32_t>(m_kAvailableDevices.size());
    }
    InputDeviceDescription* GetFirstAvailableDevice();
    InputDeviceDescription* GetNextAvailableDevice();
    InputDeviceDescription* FindAvailableDevice(uint32_t uiPort, uint32_t uiSlot) const;

    uint32_t GetLastError() const { return m_uiLastError; }
    Mode GetMode() const { return m_eMode; }
    NiInputKeyboard* GetKeyboard() const { return m_spKeyboard; }
    NiInputMouse* GetMouse() const { return m_spMouse; }
    NiInputGamePad* GetGamePad(uint32_t uiSlot) const;
    int32_t GetAxisRangeLow() const { return m_iAxisRangeLow; }
    int32_t GetAxisRangeHigh() const { return m_iAxisRangeHigh; }
    uint32_t GetKeyboardUsage() const { return m_uiKeyboardUsage; }
    uint32_t GetMouseUsage() const { return m_uiMouseUsage; }
    NiRenderer* GetRenderer() const { return m_spRenderer; }

protected:
    uint32_t SetError(uint32_t uiCode) { return m_uiLastError = uiCode; }
    uint32_t BindDevice(NiInputDevice* pkDevice);
    void HandModifiersToMouse();
    void ClearActionQueue();

    uint32_t m_uiLastError = NIIERR_OK;
    NiPointer<NiRenderer> m_spRenderer;
    Mode m_eMode = IMMEDIATE;
    uint32_t m_uiKeyboardUsage = 0;
    uint32_t m_uiMouseUsage = 0;
    uint32_t m_uiGamePadCount = 0;
    int32_t m_iAxisRangeLow = -100;
    int32_t m_iAxisRangeHigh = 100;
    bool m_bEnumerationComplete = false;
    std::list<InputDeviceDescriptionPtr> m_kAvailableDevices;
    std::list<InputDeviceDescriptionPtr>::iterator m_kAvailableIter;
    NiInputKeyboardPtr m_spKeyboard;
    NiInputMousePtr m_spMouse;
    NiInputGamePadPtr m_aspGamePads[MAX_GAMEPADS];
    InputActionMapPtr m_spActionMap;
    std::deque<NiActionData*> m_kActionQueue;
    size_t m_uiActionIter = 0;
    std::unique_ptr<InputPool<NiActionData>> m_pkActionPool;
    uint32_t m_uiLastModifiers = 0;
};
typedef NiPointer<NiInputSystem> NiInputSystemPtr;
