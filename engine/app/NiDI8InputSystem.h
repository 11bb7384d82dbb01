#pragma once
// The engine's input system on DirectInput 8: creates the DirectInput interface, enumerates the
// attached devices and the game pads that fit the default action format, and opens keyboard,
// mouse and game pads, which read their devices every time the system reads.
#include "engine/app/NiInputDevice.h"

#include "platform/dinput/DirectInput.h"

#include <memory>
#include <string>

class NiDI8InputSystem : public NiInputSystem
{
public:
    static constexpr uint32_t DEFAULT_ACTION_COUNT = 21;

    class DI8CreateParams : public CreateParams
    {
        NiDeclareRTTI
    public:
        void* m_pvInstance = nullptr;
        platform::HWND m_hWnd = nullptr;
        // Names of the default game-pad actions; an index above 20 is refused.
        bool SetActionName(uint32_t uiIndex, const char* pcName);
        const char* GetActionName(uint32_t uiIndex) const;

    private:
        std::unique_ptr<std::string> m_akNames[DEFAULT_ACTION_COUNT];
    };

    // The factory: null unless the parameters are DI8CreateParams and initialisation succeeds.
    static NiInputSystem* Create(CreateParams* pkParams);

    NiDI8InputSystem();
    ~NiDI8InputSystem() override;

    uint32_t Initialize(CreateParams* pkParams) override;
    uint32_t Shutdown() override;
    NiInputKeyboard* OpenKeyboard() override;
    NiInputMouse* OpenMouse() override;
    NiInputGamePad* OpenGamePad(uint32_t uiPort, uint32_t uiSlot) override;
    using NiInputSystem::OpenGamePad;
    uint32_t HandleLostDevices() override;
    uint32_t CheckEnumeration() override;
    uint32_t EnumerateDevices();
    uint32_t ShowDeviceConfiguration();

    platform::dinput::DirectInput* GetDirectInput() const { return m_pkDirectInput.get(); }
    const platform::dinput::ActionFormat& GetDefaultActionFormat() const { return m_kFormat; }
    const char* GetActionName(uint32_t uiIndex) const;

    // The key code table: DirectInput key code -> engine key code (1 to 144, 0 for none),
    // and the DIK_ name of a DirectInput key code.
    static uint8_t EngineKeyCode(uint8_t ucDirectInputKey);
    static const char* DirectInputKeyName(uint8_t ucDirectInputKey);

    // The process-wide module instance and window of the creation parameters.
    static void* GetInstanceHandle();
    static platform::HWND GetWindowHandle();

private:
    void BuildDefaultActionFormat();
    static platform::dinput::ActionFormat MakeDefaultFormat(const NiDI8InputSystem& kSystem);
    InputDeviceDescription* MakeDescription(const platform::dinput::DeviceInstance& kInstance,
                                            const platform::dinput::Device& kDevice);
    uint32_t ApplyFormat(platform::dinput::Device& kDevice);
    // The first free device of the type, created into spDevice; null (error set) when there is
    // none or it cannot be created.
    InputDeviceDescription* CreateFreeDevice(InputDeviceDescription::Type eType,
                                             platform::dinput::DevicePtr& spDevice);

    std::unique_ptr<platform::dinput::DirectInput> m_pkDirectInput;
    platform::dinput::ActionFormat m_kFormat;
    std::unique_ptr<std::string> m_akNames[DEFAULT_ACTION_COUNT];
    bool m_bEnumerated = false;
};

class NiInputDI8Mouse : public NiInputMouse
{
public:
    NiInputDI8Mouse(InputDeviceDescription* pkDescription, platform::dinput::DevicePtr spDevice,
                    uint32_t uiUsage);
    ~NiInputDI8Mouse() override;
    uint32_t ReadState() override;
    uint32_t Acquire() override;
    void Unacquire() override;
    static constexpr uint32_t BUFFER_SIZE = 64;

private:
    platform::dinput::DevicePtr m_spDevice;
};

class NiInputDI8Keyboard : public NiInputKeyboard
{
public:
    NiInputDI8Keyboard(InputDeviceDescription* pkDescription,
                       platform::dinput::DevicePtr spDevice, uint32_t uiUsage);
    ~NiInputDI8Keyboard() override;
    uint32_t ReadState() override;
    uint32_t Acquire() override;
    void Unacquire() override;

private:
    platform::dinput::DevicePtr m_spDevice;
};

class NiInputDI8GamePad : public NiInputGamePad
{
public:
    NiInputDI8GamePad(InputDeviceDescription* pkDescription, platform::dinput::DevicePtr spDevice,
                      uint32_t uiSlot, int32_t iLow, int32_t iHigh);
    ~NiInputDI8GamePad() override;
    uint32_t ReadState() override;
    uint32_t Acquire() override;
    void Unacquire() override;
    // One buffered entry of the default action format.
    void HandleAction(uintptr_t uiAppData, uint32_t uiData);
    uint32_t GetSlot() const { return m_uiSlot; }
    platform::dinput::Device* GetDevice() const { return m_spDevice.get(); }

private:
    platform::dinput::DevicePtr m_spDevice;
    uint32_t m_uiSlot = 0;
};
