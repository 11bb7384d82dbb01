/*
 * Turns raw device input into current and previous control state, and that state into queued
 * action records. Methods such as KeyPressed, ButtonPressed, SetButton and SetAxis update keys,
 * buttons, axes and the modifier word. ReadMapped runs ReadState, asks ReadControl about the
 * control of each bound action, and queues a record when the state has changed in the way the
 * action's flags select, or at every read for continuous actions. The comparison relies on the
 * previous state being latched before the new input of a read is stored.
 */
#include "engine/app/NiInputDevice.h"

#include "engine/app/NiInputAction.h"

// FindBoundAction and ReadMapped choose the modifier word with NiIsKindOf, which depends on the
// parent links declared here.
NiImplementRootRTTI(NiInputDevice);
NiImplementRTTI(NiInputKeyboard, NiInputDevice);
NiImplementRTTI(NiInputMouse, NiInputDevice);
NiImplementRTTI(NiInputGamePad, NiInputDevice);

// Scales the raw value to a fraction e, flattens 0.4 to 0.6 to the centre, and stretches both
// sides so that the ends still reach the full output range. With raw limits 0 to 255 and output
// -100 to 100, raw 128 gives e of about 0.502, so t is 0.5 and the value 0, while raw 255 gives t
// = 1 and the value 100.
void NiInputAxis::SetRaw(int32_t iRaw, bool bInvert)
{
    // Must come before the writes, or the previous value would equal the new one and no change
    // would show. A second call within one read makes the first call's value the previous one.
    Latch();
    m_iRawValue = iRaw;
    int32_t r = iRaw;
    // Mirrors the value inside the raw limits: with 0 to 255, raw 55 becomes 200.
    if (bInvert)
        r = m_iRawMax + m_iRawMin - r;
    const float fRange = static_cast<float>(m_iRawMax - m_iRawMin);
    // Equal raw limits would mean a division by zero, so such an axis reads as centred.
    const float e = fRange != 0.0f ? static_cast<float>(r - m_iRawMin) / fRange : 0.5f;
    const float fDeadZone = 0.2f;
    const float h = fDeadZone / 2.0f;
    const float fUpper = h + 0.5f;
    float t;
    if (e > fUpper)
        t = 0.5f + (e - fUpper) * 0.5f / (1.0f - fUpper);
    else if (e < 0.5f - h)
        t = e / (0.5f - h) * 0.5f;
    else
        t = 0.5f;
    m_iValue = m_iLow + static_cast<int32_t>(t * static_cast<float>(m_iHigh - m_iLow));
}

NiInputDevice::NiInputDevice(InputDeviceDescription* pkDescription)
    : m_spDescription(pkDescription)
{
}
NiInputDevice::~NiInputDevice() = default;

// The modifier word is picked by device class, as one action carries separate words for keyboard,
// mouse and pad. Two actions can share a control if just one of them tests modifiers or if their
// words differ, such as 0x001 and 0x040 on the same key.
InputAction* NiInputDevice::FindBoundAction(uint32_t uiControl, uint32_t, bool bModifierTest,
                                            uint32_t uiModifierMask)
{
    // A control is taken when an action on it has the same modifier condition.
    for (const InputActionPtr& a : m_kActions)
    {
        if (a->m_uiControl != uiControl)
            continue;
        const bool bOther = (a->m_uiFlags & NIIAF_MODIFIERS) != 0;
        if (bOther != bModifierTest)
            continue;
        uint32_t uiOtherMask = 0;
        if (NiIsKindOf(NiInputKeyboard, this))
            uiOtherMask = a->m_uiKeyboardModifiers;
        else if (NiIsKindOf(NiInputMouse, this))
            uiOtherMask = a->m_uiMouseModifiers;
        else
            uiOtherMask = a->m_uiPadModifiers;
        if (!bModifierTest || uiOtherMask == uiModifierMask)
            return a;
    }
    return nullptr;
}

uint32_t NiInputDevice::AddDeviceAction(InputAction* pkAction)
{
    // Keeping null out of the list lets FindBoundAction and ReadMapped use the entries without a
    // test.
    if (!pkAction)
        return NIIERR_OUTOFMEMORY;
    m_kActions.push_back(pkAction);
    return NIIERR_OK;
}

// The base device has no controls, so its mapped reads queue nothing until a derived class
// overrides this.
bool NiInputDevice::ReadControl(uint32_t, ControlReading&) const { return false; }

uint32_t NiInputDevice::ReadMapped(NiInputSystem& kSystem)
{
    // The result is only passed back at the end. After a failed read the actions are still
    // evaluated, against whatever state the device then holds.
    const uint32_t uiResult = ReadState();
    uint32_t uiMaskKind = 0; // 0 keyboard, 1 mouse, 2 pad
    if (NiIsKindOf(NiInputMouse, this))
        uiMaskKind = 1;
    else if (NiIsKindOf(NiInputGamePad, this))
        uiMaskKind = 2;
    for (const InputActionPtr& spAction : m_kActions)
    {
        const InputAction& a = *spAction;
        if ((a.m_uiFlags & NIIAF_DEVICE) && a.m_uiDeviceID != GetDeviceID())
            continue;
        // Made anew for each action, so that kind flags and the modifier bit of one control cannot
        // leak into the next.
        ControlReading c;
        if (!ReadControl(a.m_uiControl, c))
            continue;
        if (a.m_uiFlags & NIIAF_MODIFIERS)
        {
            const uint32_t uiMask = uiMaskKind == 0   ? a.m_uiKeyboardModifiers
                                    : uiMaskKind == 1 ? a.m_uiMouseModifiers
                                                      : a.m_uiPadModifiers;
            // Pressing a control may set its own bit in the word, so the word is also accepted
            // with that bit added. An action on pad button 12 with word 0x10 matches 0x1010 while
            // the button is down and 0x10 once it is up. Any other extra modifier blocks the
            // action.
            if (m_uiModifiers != uiMask && m_uiModifiers != (uiMask | c.m_uiModifierBit))
                continue;
        }
        const bool bContinuous = (a.m_uiFlags & NIIAF_CONTINUOUS) != 0;
        const bool bRange = (a.m_uiFlags & NIIAF_RANGE) != 0;
        const bool bBool = (a.m_uiFlags & NIIAF_RETURN_BOOL) != 0;
        auto InRange = [&](int32_t v) { return v >= a.m_iRangeLow && v <= a.m_iRangeHigh; };
        bool bReport = false;
        uint32_t uiValue = 0;
        if (c.m_bAxis)
        {
            bool bFlag;
            if (bRange)
            {
                bFlag = InRange(c.m_iValue);
                // Reports entering or leaving the range, not movement inside it. For a range of 50
                // to 100, going from 40 to 60 reports and from 60 to 70 does not, unless the
                // action is continuous.
                bReport = bContinuous || bFlag != InRange(c.m_iPrevValue);
            }
            else
            {
                bFlag = c.m_iValue != 0;
                bReport = bContinuous || c.m_iValue != c.m_iPrevValue;
            }
            // A negative axis value keeps its bits in the unsigned record, so -5 is queued as
            // 0xFFFFFFFB and the receiver has to cast it back.
            uiValue = bBool ? uint32_t(bFlag) : static_cast<uint32_t>(c.m_iValue);
        }
        else if (c.m_bPadButton)
        {
            int32_t iValue = c.m_iValue;
            bool bFlag = c.m_bPressed;
            if (bRange)
            {
                bFlag = InRange(c.m_iValue);
                // Outside the range the queued value is 0, so leaving the range looks like a
                // release to the receiver.
                if (!bFlag)
                    iValue = 0;
                bReport = bContinuous || bFlag != InRange(c.m_iPrevValue);
            }
            else if (a.m_uiFlags & NIIAF_ANYCHANGE)
                bReport = bContinuous || c.m_iValue != c.m_iPrevValue;
            else
                bReport = bContinuous || c.m_bPressed != c.m_bPrevPressed;
            uiValue = bBool ? uint32_t(bFlag) : static_cast<uint32_t>(iValue);
        }
        else
        {
            // Keys and mouse buttons have only two states, so the range and any-change flags have
            // no effect on them.
            bReport = bContinuous || c.m_bPressed != c.m_bPrevPressed;
            uiValue = bBool ? uint32_t(c.m_bPressed) : static_cast<uint32_t>(c.m_iValue);
        }
        if (bReport)
            kSystem.QueueActionData(a.m_uiAppData, GetDeviceID(), uiValue, a.m_uiContext);
    }
    return uiResult;
}

// Keyboard.
uint32_t NiInputKeyboard::ModifierOfKey(uint32_t uiKey)
{
    // Ordinary keys give 0, so callers can set or clear the returned bits without testing for a
    // modifier first.
    switch (uiKey)
    {
    case KEY_LCONTROL:
        return KMOD_LCONTROL;
    case KEY_RCONTROL:
        return KMOD_RCONTROL;
    case KEY_LMENU:
        return KMOD_LMENU;
    case KEY_RMENU:
        return KMOD_RMENU;
    case KEY_LWIN:
        return KMOD_LWIN;
    case KEY_RWIN:
        return KMOD_RWIN;
    case KEY_LSHIFT:
        return KMOD_LSHIFT;
    case KEY_RSHIFT:
        return KMOD_RSHIFT;
    case KEY_CAPITAL:
        return KMOD_CAPS_LOCK;
    default:
        return 0;
    }
}

NiInputKeyboard::NiInputKeyboard(InputDeviceDescription* pkDescription)
    : NiInputDevice(pkDescription)
{
}

void NiInputKeyboard::KeyPressed(uint32_t uiKey)
{
    // A repeated press of a held key ends here, so the caps lock toggle below flips once for each
    // change from up to down. The range test has to come first because the bitset index operator
    // does not check it.
    if (uiKey >= KEY_TOTAL_COUNT || (uiKey != 0 && m_kDown[uiKey]))
        return;
    m_kDown.set(uiKey);
    m_uiModifiers |= ModifierOfKey(uiKey);
    if (uiKey == KEY_CAPITAL)
        m_bCapsLock = !m_bCapsLock;
}

void NiInputKeyboard::KeyReleased(uint32_t uiKey)
{
    if (uiKey >= KEY_TOTAL_COUNT || uiKey == 0 || !m_kDown[uiKey])
        return;
    m_kDown.reset(uiKey);
    m_uiModifiers &= ~ModifierOfKey(uiKey);
}

bool NiInputKeyboard::ReadControl(uint32_t uiControl, ControlReading& c) const
{
    // Engine key codes end at 144, so higher control numbers are refused although the bitset has
    // room for 256.
    if (uiControl > 144)
        return false;
    c.m_bPressed = m_kDown[uiControl];
    c.m_bPrevPressed = m_kPrevDown[uiControl];
    // A key has no analog value; 0 and 255 give it the same span as a button byte.
    c.m_iValue = c.m_bPressed ? 255 : 0;
    c.m_iPrevValue = c.m_bPrevPressed ? 255 : 0;
    c.m_uiModifierBit = ModifierOfKey(uiControl);
    return true;
}

// Mouse.
NiInputMouse::NiInputMouse(InputDeviceDescription* pkDescription) : NiInputDevice(pkDescription) {}

bool NiInputMouse::GetPositionDelta(int32_t& iX, int32_t& iY, int32_t& iZ) const
{
    iX = m_akAxes[NIM_AXIS_X].m_iValue;
    iY = m_akAxes[NIM_AXIS_Y].m_iValue;
    iZ = m_akAxes[NIM_AXIS_Z].m_iValue;
    return true;
}

void NiInputMouse::ButtonPressed(uint32_t uiButton)
{
    if (uiButton >= BUTTON_COUNT)
        return;
    NiInputButton& b = m_akButtons[uiButton];
    b.Latch();
    b.m_ucValue = 255;
    b.m_bPressed = true;
    // Taken before the button's own bit is set, so a fresh press records the buttons already held:
    // pressing button 0 while button 1 is down stamps 0x02.
    b.m_uiStamp = m_uiModifiers & 0xFF;
    m_uiModifiers |= 1u << uiButton;
}

void NiInputMouse::ButtonReleased(uint32_t uiButton)
{
    if (uiButton >= BUTTON_COUNT)
        return;
    // Nothing is latched on release, so the previous values remain those of the last latch.
    NiInputButton& b = m_akButtons[uiButton];
    b.m_ucValue = 0;
    b.m_bPressed = false;
    b.m_uiStamp = 0;
    m_uiModifiers &= ~(1u << uiButton);
}

bool NiInputMouse::ButtonIsDown(uint32_t uiButton) const
{
    return uiButton < BUTTON_COUNT && m_akButtons[uiButton].m_bPressed;
}

void NiInputMouse::LatchState()
{
    for (NiInputAxis& a : m_akAxes)
        a.Latch();
    for (NiInputButton& b : m_akButtons)
        b.Latch();
}

bool NiInputMouse::ReadControl(uint32_t uiControl, ControlReading& c) const
{
    // Controls 1 to 3 are the axes, shifted by one from the axis index, and 0x1000 to 0x1007 are
    // the buttons. Control 0x1002 therefore reads button 2, whose modifier bit is 0x04.
    if (uiControl >= 1 && uiControl <= NIM_AXIS_COUNT)
    {
        const NiInputAxis& a = m_akAxes[uiControl - 1];
        c.m_bAxis = true;
        c.m_iValue = a.m_iValue;
        c.m_iPrevValue = a.m_iPrevValue;
        return true;
    }
    if (uiControl >= 0x1000 && uiControl < 0x1000 + BUTTON_COUNT)
    {
        const NiInputButton& b = m_akButtons[uiControl - 0x1000];
        c.m_bPressed = b.m_bPressed;
        c.m_bPrevPressed = b.m_bPrevPressed;
        c.m_iValue = b.m_ucValue;
        c.m_iPrevValue = b.m_ucPrevValue;
        c.m_uiModifierBit = 1u << (uiControl - 0x1000);
        return true;
    }
    return false;
}

// Game pad.
NiInputGamePad::NiInputGamePad(InputDeviceDescription* pkDescription, int32_t iLow, int32_t iHigh)
    : NiInputDevice(pkDescription)
{
    // Only the output range is set here; the raw limits stay at 0 to 255 until changed through
    // AxisRecord.
    for (NiInputAxis& a : m_akAxes)
    {
        a.m_iLow = iLow;
        a.m_iHigh = iHigh;
    }
}

void NiInputGamePad::SetButton(uint32_t uiButton, uint8_t ucValue)
{
    if (uiButton >= NIGP_NUMBUTTONS)
        return;
    NiInputButton& b = m_akButtons[uiButton];
    b.Latch();
    b.m_uiStamp = m_uiModifiers;
    const uint32_t uiBit = 1u << uiButton;
    b.m_ucValue = ucValue;
    // Values below 32 count as up, so a light touch is no press: 31 is up and 32 is down. The byte
    // itself is stored either way.
    if (ucValue < 32)
    {
        b.m_bPressed = false;
        m_uiModifiers &= ~uiBit;
        m_uiButtonsDown &= ~uiBit;
    }
    else
    {
        b.m_bPressed = true;
        // Set only on the change from up to down and kept until ClearWentDown, so a short press is
        // still visible after the button is up again.
        if (!(m_uiButtonsDown & uiBit))
            m_uiButtonsWentDown |= uiBit;
        m_uiModifiers |= uiBit;
        m_uiButtonsDown |= uiBit;
    }
}

void NiInputGamePad::ClearButton(uint32_t uiButton)
{
    if (uiButton >= NIGP_NUMBUTTONS)
        return;
    NiInputButton& b = m_akButtons[uiButton];
    b.Latch();
    b.m_ucValue = 0;
    b.m_bPressed = false;
    b.m_uiStamp = 0;
    const uint32_t uiBit = 1u << uiButton;
    m_uiModifiers &= ~uiBit;
    m_uiButtonsDown &= ~uiBit;
    // The current stamps of the other buttons must drop this button too, or they would go on
    // listing it as held. Their previous stamps keep it.
    for (NiInputButton& other : m_akButtons)
        other.m_uiStamp &= ~uiBit;
}

void NiInputGamePad::SetAxis(uint32_t uiAxis, int32_t iRaw)
{
    if (uiAxis >= AXIS_COUNT)
        return;
    m_akAxes[uiAxis].SetRaw(iRaw, (m_uiInvertMask >> uiAxis) & 1);
}

void NiInputGamePad::LatchState()
{
    for (NiInputAxis& a : m_akAxes)
        a.Latch();
    for (NiInputButton& b : m_akButtons)
        b.Latch();
}

bool NiInputGamePad::ReadControl(uint32_t uiControl, ControlReading& c) const
{
    // Buttons are controls 0x100 to 0x10F, so 0x10C reads button 12 with modifier bit 0x1000.
    if (uiControl >= 0x100 && uiControl < 0x100 + NIGP_NUMBUTTONS)
    {
        const NiInputButton& b = m_akButtons[uiControl - 0x100];
        c.m_bPadButton = true;
        c.m_bPressed = b.m_bPressed;
        c.m_bPrevPressed = b.m_bPrevPressed;
        c.m_iValue = b.m_ucValue;
        c.m_iPrevValue = b.m_ucPrevValue;
        c.m_uiModifierBit = 1u << (uiControl - 0x100);
        return true;
    }
    // An axis control has a stick bit in its upper half and a direction in its lower half.
    // 0x00040002 selects the third stick, iStick 2, and direction 2, which gives index 2 * 2 + 1 =
    // 5, the vertical axis of that stick.
    const uint32_t uiStick = uiControl >> 16;
    const uint32_t uiDirection = uiControl & 0xFFFF;
    int iStick = -1;
    switch (uiStick)
    {
    case 1: iStick = 0; break;
    case 2: iStick = 1; break;
    case 4: iStick = 2; break;
    case 8: iStick = 3; break;
    default: return false;
    }
    if (uiDirection != 1 && uiDirection != 2)
        return false;
    const NiInputAxis& a = m_akAxes[iStick * 2 + (uiDirection - 1)];
    c.m_bAxis = true;
    c.m_iValue = a.m_iValue;
    c.m_iPrevValue = a.m_iPrevValue;
    return true;
}
