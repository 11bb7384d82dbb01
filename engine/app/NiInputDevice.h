/*
 * Keeps the current and previous state of input devices, so that callers can ask both what is held
 * and what has just changed. The base class holds the modifier word and the bound actions, and the
 * keyboard, mouse and pad classes add their own keys, buttons and axes. A reader derived from them
 * overrides ReadState and feeds its input through methods such as KeyPressed or SetAxis.
 * LatchState has to run before the new input of a read is stored, because the change tests and
 * ReadMapped compare the two copies.
 */
#pragma once
// Devices of the engine's input library: the readable state of a keyboard, a mouse and a game
// pad. The platform half (NiDI8InputSystem) derives the readers.
#include "engine/app/NiInputAction.h"
#include "engine/app/NiInputSystem.h"

#include <bitset>
#include <vector>

typedef NiPointer<InputAction> InputActionPtr;

// The value and the pressed flag are kept apart because a pad button with a small nonzero value
// still counts as up. The stamp holds the modifier word as it was when the button was set.
struct NiInputButton
{
    uint8_t m_ucValue = 0;
    bool m_bPressed = false;
    uint8_t m_ucPrevValue = 0;
    bool m_bPrevPressed = false;
    uint32_t m_uiStamp = 0;
    uint32_t m_uiPrevStamp = 0;

    // Copies all three fields together, so that the previous value, flag and stamp belong to the
    // same moment.
    void Latch()
    {
        m_ucPrevValue = m_ucValue;
        m_bPrevPressed = m_bPressed;
        m_uiPrevStamp = m_uiStamp;
    }
};

struct NiInputAxis
{
    int32_t m_iRawValue = 0;
    int32_t m_iValue = 0;
    int32_t m_iPrevRawValue = 0;
    int32_t m_iPrevValue = 0;
    // The raw limits describe what the device delivers, and the low and high limits below what
    // callers get; SetRaw maps the first range onto the second.
    int32_t m_iRawMin = 0;
    int32_t m_iRawMax = 255;
    int32_t m_iLow = -1;
    int32_t m_iHigh = 1;

    // A new raw value through the dead zone (0.2 of the range) into the output range.
    void SetRaw(int32_t iRaw, bool bInvert);
    void Latch()
    {
        m_iPrevRawValue = m_iRawValue;
        m_iPrevValue = m_iValue;
    }
};

// Acts as a device without controls: reading and acquiring succeed without effect, so a derived
// class overrides only what it supports.
class NiInputDevice : public NiRefObject
{
    NiDeclareRootRTTI
public:
    enum State : int32_t
    {
        NOT_OPENED = -1,
        READY = 0,
        LOST = 2
    };

    explicit NiInputDevice(InputDeviceDescription* pkDescription);
    ~NiInputDevice() override;

    virtual uint32_t ReadState() { return NIIERR_OK; }
    virtual uint32_t ReadMapped(NiInputSystem& kSystem);
    virtual void Unacquire() {}
    virtual uint32_t Acquire() { return NIIERR_OK; }
    virtual void LatchState() {}
    // Tells whether a control is already taken under the same modifier condition; null means that
    // another action may be bound to it.
    virtual InputAction* FindBoundAction(uint32_t uiControl, uint32_t uiSemantic,
                                         bool bModifierTest, uint32_t uiModifierMask);
    virtual uint32_t AddDeviceAction(InputAction* pkAction);

    InputDeviceDescription* GetDescription() const { return m_spDescription; }
    // A device without a description answers 0, and actions limited to a device id are compared
    // with that number.
    uint32_t GetDeviceID() const { return m_spDescription ? m_spDescription->GetDeviceID() : 0; }
    State GetState() const { return m_eState; }
    void SetState(State eState) { m_eState = eState; }
    uint32_t GetModifiers() const { return m_uiModifiers; }
    void SetModifiers(uint32_t uiModifiers) { m_uiModifiers = uiModifiers; }
    bool IsActionMapped() const { return m_bActionMapped; }
    void SetActionMapped(bool bMapped) { m_bActionMapped = bMapped; }
    uint32_t GetStatus() const { return m_uiStatus; }
    void SetStatus(uint32_t uiStatus) { m_uiStatus = uiStatus; }
    // Must not run while ReadMapped walks the list, as it would invalidate the loop's iterator.
    void ClearActions() { m_kActions.clear(); }
    const std::vector<InputActionPtr>& GetActions() const { return m_kActions; }

protected:
    // The reading of one control (by the control index that binding gave the action).
    struct ControlReading
    {
        bool m_bAxis = false;      // axes report their value, buttons a press or release
        bool m_bPadButton = false; // game-pad buttons carry analog values
        int32_t m_iValue = 0;
        int32_t m_iPrevValue = 0;
        bool m_bPressed = false;
        bool m_bPrevPressed = false;
        uint32_t m_uiModifierBit = 0; // the control's own bit in the modifier word
    };
    virtual bool ReadControl(uint32_t uiControl, ControlReading& kReading) const;

    InputDeviceDescriptionPtr m_spDescription;
    State m_eState = NOT_OPENED;
    // The meaning depends on the device: KMOD bits for a keyboard, one bit per button number for a
    // mouse or pad.
    uint32_t m_uiModifiers = 0;
    bool m_bActionMapped = false;
    std::vector<InputActionPtr> m_kActions;
    uint32_t m_uiStatus = NIIERR_OK;
};

class NiInputKeyboard : public NiInputDevice
{
    NiDeclareRTTI
public:
    // Modifier bits by engine key code.
    enum : uint32_t
    {
        KMOD_LCONTROL = 0x001,
        KMOD_RCONTROL = 0x002,
        KMOD_LMENU = 0x004,
        KMOD_RMENU = 0x008,
        KMOD_LWIN = 0x010,
        KMOD_RWIN = 0x020,
        KMOD_LSHIFT = 0x040,
        KMOD_RSHIFT = 0x080,
        // Follows the key being held, while the on or off state of the lock is in m_bCapsLock.
        KMOD_CAPS_LOCK = 0x100,
    };
    enum : uint8_t
    {
        KEY_ESCAPE = 1,
        KEY_Q = 16,
        KEY_TAB = 15,
        KEY_LCONTROL = 29,
        KEY_LSHIFT = 42,
        KEY_RSHIFT = 54,
        KEY_LMENU = 56,
        KEY_CAPITAL = 58,
        KEY_RCONTROL = 107,
        KEY_RMENU = 118,
        KEY_LWIN = 130,
        KEY_RWIN = 131,
    };
    static constexpr uint32_t KEY_TOTAL_COUNT = 256;
    static uint32_t ModifierOfKey(uint32_t uiKey);

    explicit NiInputKeyboard(InputDeviceDescription* pkDescription);

    void KeyPressed(uint32_t uiKey);
    void KeyReleased(uint32_t uiKey);
    bool KeyIsDown(uint32_t uiKey) const { return uiKey < KEY_TOTAL_COUNT && m_kDown[uiKey]; }
    // Compares with the copy made by the last LatchState, so the answer stays the same until new
    // input or the next latch, however often it is asked.
    bool KeyWasPressed(uint32_t uiKey) const
    {
        return uiKey < KEY_TOTAL_COUNT && m_kDown[uiKey] && !m_kPrevDown[uiKey];
    }
    // A key that goes down and up again between two latches shows in neither test, as both copies
    // then say it is up.
    bool KeyWasReleased(uint32_t uiKey) const
    {
        return uiKey < KEY_TOTAL_COUNT && !m_kDown[uiKey] && m_kPrevDown[uiKey];
    }
    bool GetCapsLock() const { return m_bCapsLock; }
    void LatchState() override { m_kPrevDown = m_kDown; }

protected:
    bool ReadControl(uint32_t uiControl, ControlReading& kReading) const override;

    std::bitset<KEY_TOTAL_COUNT> m_kDown;
    std::bitset<KEY_TOTAL_COUNT> m_kPrevDown;
    // Counts from the presses this object has seen, starting at off, and does not ask the system
    // for its lock state.
    bool m_bCapsLock = false;
};

class NiInputMouse : public NiInputDevice
{
    NiDeclareRTTI
public:
    enum Axis : uint32_t
    {
        NIM_AXIS_X = 0,
        NIM_AXIS_Y = 1,
        NIM_AXIS_Z = 2,
        NIM_AXIS_COUNT = 3
    };
    static constexpr uint32_t BUTTON_COUNT = 8;

    explicit NiInputMouse(InputDeviceDescription* pkDescription);

    // The motion of the last read.
    int32_t GetPositionDelta(uint32_t uiAxis) const
    {
        // An unknown axis reads as no motion instead of reaching past the array.
        return uiAxis < NIM_AXIS_COUNT ? m_akAxes[uiAxis].m_iValue : 0;
    }
    bool GetPositionDelta(int32_t& iX, int32_t& iY, int32_t& iZ) const;
    void ButtonPressed(uint32_t uiButton);
    void ButtonReleased(uint32_t uiButton);
    bool ButtonIsDown(uint32_t uiButton) const;
    // The index wraps instead of failing, so 9 returns button 1; callers that need a range check
    // have to make it themselves.
    const NiInputButton& GetButton(uint32_t uiButton) const { return m_akButtons[uiButton & 7]; }
    const NiInputAxis& GetAxis(uint32_t uiAxis) const { return m_akAxes[uiAxis % NIM_AXIS_COUNT]; }
    uint32_t GetButtonsChanged() const { return m_uiButtonsChanged; }
    void LatchState() override;

protected:
    bool ReadControl(uint32_t uiControl, ControlReading& kReading) const override;

    NiInputAxis m_akAxes[NIM_AXIS_COUNT];
    NiInputButton m_akButtons[BUTTON_COUNT];
    uint32_t m_uiButtonsChanged = 0;
};

// A button's state lives in its record, in the modifier word and in the down mask. SetButton and
// ClearButton change all three together, and writing one alone would let the queries disagree.
class NiInputGamePad : public NiInputDevice
{
    NiDeclareRTTI
public:
    enum Button : uint32_t
    {
        NIGP_LUP = 0,
        NIGP_LDOWN,
        NIGP_LLEFT,
        NIGP_LRIGHT,
        NIGP_L1,
        NIGP_L2,
        NIGP_R1,
        NIGP_R2,
        NIGP_RUP,
        NIGP_RDOWN,
        NIGP_RLEFT,
        NIGP_RRIGHT,
        NIGP_A,
        NIGP_B,
        NIGP_START,
        NIGP_SELECT,
        NIGP_NUMBUTTONS
    };
    static constexpr uint32_t AXIS_COUNT = 8; // sticks 1 to 4, horizontal then vertical

    NiInputGamePad(InputDeviceDescription* pkDescription, int32_t iLow, int32_t iHigh);

    void SetButton(uint32_t uiButton, uint8_t ucValue);
    void ClearButton(uint32_t uiButton);
    void SetAxis(uint32_t uiAxis, int32_t iRaw);
    const NiInputButton& GetButton(uint32_t uiButton) const { return m_akButtons[uiButton & 15]; }
    const NiInputAxis& GetAxis(uint32_t uiAxis) const { return m_akAxes[uiAxis & 7]; }
    // Gives write access to an axis, for instance to set its raw limits before SetAxis is used.
    // The index wraps, so 8 reaches axis 0.
    NiInputAxis& AxisRecord(uint32_t uiAxis) { return m_akAxes[uiAxis & 7]; }
    // The index is used as a shift count without a check, so it must be below 32; the same holds
    // for ButtonWentDown.
    bool ButtonIsDown(uint32_t uiButton) const { return (m_uiButtonsDown >> uiButton) & 1; }
    bool ButtonWentDown(uint32_t uiButton) const { return (m_uiButtonsWentDown >> uiButton) & 1; }
    // Returns the modifier word itself, so SetModifiers alters this answer but not that of
    // ButtonIsDown.
    uint32_t GetButtonsHeld() const { return m_uiModifiers; }
    uint32_t GetButtonsChanged() const { return m_uiButtonsChanged; }
    uint32_t GetAxesChanged() const { return m_uiAxesChanged; }
    void SetInvertMask(uint32_t uiMask) { m_uiInvertMask = uiMask; }
    void ClearWentDown() { m_uiButtonsWentDown = 0; }
    void ClearChanged()
    {
        m_uiButtonsChanged = 0;
        m_uiAxesChanged = 0;
    }
    // SetButton and SetAxis do not touch the changed masks. The reader has to mark each change,
    // and the marks add up until ClearChanged.
    void MarkButtonChanged(uint32_t uiButton) { m_uiButtonsChanged |= 1u << uiButton; }
    void MarkAxisChanged(uint32_t uiAxis) { m_uiAxesChanged |= 1u << uiAxis; }
    void LatchState() override;

protected:
    bool ReadControl(uint32_t uiControl, ControlReading& kReading) const override;

    NiInputButton m_akButtons[NIGP_NUMBUTTONS];
    NiInputAxis m_akAxes[AXIS_COUNT];
    uint32_t m_uiButtonsDown = 0;
    uint32_t m_uiButtonsWentDown = 0;
    uint32_t m_uiButtonsChanged = 0;
    uint32_t m_uiAxesChanged = 0;
    // Bit n mirrors axis n in SetAxis; a new mask affects later raw values, not those already
    // converted.
    uint32_t m_uiInvertMask = 0;
};
