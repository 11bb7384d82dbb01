/*
 * Holds the opened devices, the list of available ones, the action map and the queue of action
 * records; opening devices is left to derived classes, as the open calls here report
 * NIIERR_NOTIMPLEMENTED. AssignActionMap and ToggleMode tie the map's actions to open devices
 * through BindDevice. A mapped read then lets devices call QueueActionData, which fills a record
 * from the pool; the consumer pops it and hands it back with ReturnActionData. The queue has to be
 * emptied before the pool goes, since records return through the pool.
 */
#include "engine/app/NiInputSystem.h"

#include "engine/app/NiInputAction.h"
#include "engine/app/NiInputDevice.h"
#include "engine/main/NiRenderer.h"

NiImplementRootRTTI(NiInputSystem::CreateParams);

namespace
{
uint32_t g_uiActionSequence = 0; // process-wide sequence of action records
}

NiInputSystem::CreateParams::CreateParams() = default;
NiInputSystem::CreateParams::~CreateParams() = default;

void InputDeviceDescription::SetProductName(const std::string& name)
{
    m_pkProductName = name.empty() ? nullptr : std::make_unique<std::string>(name);
}

void InputDeviceDescription::SetInstanceName(const std::string& name)
{
    m_pkInstanceName = name.empty() ? nullptr : std::make_unique<std::string>(name);
}

void InputDeviceDescription::AddControl(const std::string& name,
                                        InputControlDescription::Kind kind, uint32_t flags,
                                        uint32_t platformType)
{
    // The platform type is not compared: a second control that differs only there is dropped, and
    // the first one keeps its type.
    for (const InputControlDescriptionPtr& c : m_kControls)
        if (c->m_kName == name && c->m_eKind == kind && c->m_uiFlags == flags)
            return;
    InputControlDescriptionPtr control = new InputControlDescription;
    control->m_uiIndex = static_cast<uint32_t>(m_kControls.size());
    control->m_kName = name;
    control->m_eKind = kind;
    control->m_uiFlags = flags;
    control->m_uiPlatformType = platformType;
    m_kControls.push_back(control);
}

// Starting at end() makes GetNextAvailableDevice return null until GetFirstAvailableDevice has
// been called. The list is declared before the iterator, so it is already built here.
NiInputSystem::NiInputSystem() : m_kAvailableIter(m_kAvailableDevices.end()) {}

NiInputSystem::~NiInputSystem()
{
    // Must come before the pool's reset: without a pool, ReturnActionData does nothing and the
    // queued records would not go back.
    ClearActionQueue();
    m_pkActionPool.reset();
    m_spKeyboard = nullptr;
    m_spMouse = nullptr;
    for (NiInputGamePadPtr& pad : m_aspGamePads)
        pad = nullptr;
    m_spActionMap = nullptr;
    m_spRenderer = nullptr;
}

uint32_t NiInputSystem::Initialize(CreateParams* pkParams)
{
    if (!pkParams)
        return SetError(NIIERR_INVALIDPARAMS);
    m_spRenderer = pkParams->m_spRenderer;
    m_uiKeyboardUsage = pkParams->m_uiKeyboardUsage;
    m_uiMouseUsage = pkParams->m_uiMouseUsage;
    m_uiGamePadCount = pkParams->m_uiGamePadCount;
    m_iAxisRangeLow = pkParams->m_iAxisRangeLow;
    m_iAxisRangeHigh = pkParams->m_iAxisRangeHigh;
    // Without a map the mode stays as it was. With one, mapped mode begins at once, but no device
    // is bound here.
    if (pkParams->m_spActionMap)
    {
        m_spActionMap = pkParams->m_spActionMap;
        m_eMode = MAPPED;
        if (!m_pkActionPool)
            m_pkActionPool = std::make_unique<InputPool<NiActionData>>();
    }
    return SetError(NIIERR_OK);
}

uint32_t NiInputSystem::Shutdown()
{
    m_spKeyboard = nullptr;
    m_spMouse = nullptr;
    for (NiInputGamePadPtr& pad : m_aspGamePads)
        pad = nullptr;
    // clear() invalidates an iterator that points at an element, so the walk position moves to
    // end() right after. The action map, pool and queued records survive a shutdown.
    m_kAvailableDevices.clear();
    m_kAvailableIter = m_kAvailableDevices.end();
    return NIIERR_OK;
}

NiInputKeyboard* NiInputSystem::OpenKeyboard()
{
    SetError(NIIERR_NOTIMPLEMENTED);
    return nullptr;
}
NiInputMouse* NiInputSystem::OpenMouse()
{
    SetError(NIIERR_NOTIMPLEMENTED);
    return nullptr;
}
NiInputGamePad* NiInputSystem::OpenGamePad(uint32_t, uint32_t)
{
    SetError(NIIERR_NOTIMPLEMENTED);
    return nullptr;
}
NiInputGamePad* NiInputSystem::OpenGamePad(InputDeviceDescription* pkDescription)
{
    if (!pkDescription)
    {
        SetError(NIIERR_INVALIDPARAMS);
        return nullptr;
    }
    return OpenGamePad(pkDescription->m_uiPort, pkDescription->m_uiSlot);
}

NiInputDevice* NiInputSystem::OpenDevice(uint32_t uiType, uint32_t uiPort, uint32_t uiSlot)
{
    switch (uiType)
    {
    case InputDeviceDescription::NIID_KEYBOARD:
        return OpenKeyboard();
    case InputDeviceDescription::NIID_MOUSE:
        return OpenMouse();
    case InputDeviceDescription::NIID_GAMEPAD:
        return OpenGamePad(uiPort, uiSlot);
    default:
        SetError(NIIERR_INVALIDDEVICE);
        return nullptr;
    }
}

uint32_t NiInputSystem::CloseDevice(NiInputDevice* pkDevice)
{
    // The null test keeps a null argument from matching an empty pointer. Closing only drops this
    // object's reference, and a device not held here still yields NIIERR_OK.
    if (pkDevice && m_spKeyboard == pkDevice)
        m_spKeyboard = nullptr;
    else if (pkDevice && m_spMouse == pkDevice)
        m_spMouse = nullptr;
    else
        for (NiInputGamePadPtr& pad : m_aspGamePads)
            if (pkDevice && pad == pkDevice)
                pad = nullptr;
    return NIIERR_OK;
}

NiInputGamePad* NiInputSystem::GetGamePad(uint32_t uiSlot) const
{
    return uiSlot < MAX_GAMEPADS ? static_cast<NiInputGamePad*>(m_aspGamePads[uiSlot]) : nullptr;
}

void NiInputSystem::HandModifiersToMouse()
{
    if (!m_spKeyboard || !m_spMouse)
        return;
    const uint32_t uiKeys = m_spKeyboard->GetModifiers();
    if (uiKeys == m_uiLastModifiers)
        return;
    // Keyboard modifier bits 1..256 become mouse bits 0x100..0x10000.
    uint32_t uiMouse = m_spMouse->GetModifiers() & ~0x1FF00u;
    // Mouse bits outside 0x1FF00 are kept. Keyboard modifiers 0x005, for example, become 0x500,
    // and the mask stops higher keyboard bits from spilling past 0x10000.
    uiMouse |= (uiKeys & 0x1FFu) << 8;
    m_spMouse->SetModifiers(uiMouse);
    m_uiLastModifiers = uiKeys;
}

// The keyboard is read first so that its modifiers reach the mouse before the mouse is read. A
// lost device does not stop the others from being read, and NIIERR_DEVICELOST is the only read
// result that changes the return value.
uint32_t NiInputSystem::ReadAllDevices()
{
    m_uiLastError = NIIERR_OK;
    bool bLost = false;
    if (m_spKeyboard)
    {
        const uint32_t r = m_spKeyboard->ReadState();
        if (r == NIIERR_DEVICELOST)
            bLost = true;
        else
            HandModifiersToMouse();
    }
    if (m_spMouse && m_spMouse->ReadState() == NIIERR_DEVICELOST)
        bLost = true;
    for (NiInputGamePadPtr& pad : m_aspGamePads)
        if (pad && pad->ReadState() == NIIERR_DEVICELOST)
            bLost = true;
    return bLost ? NIIERR_DEVICELOST : NIIERR_OK;
}

uint32_t NiInputSystem::ReadAllDevicesMapped()
{
    m_uiLastError = NIIERR_OK;
    bool bLost = false;
    if (m_spKeyboard)
    {
        // The device receives this object so that it can append records with QueueActionData while
        // it reads.
        const uint32_t r = m_spKeyboard->ReadMapped(*this);
        if (r == NIIERR_DEVICELOST)
            bLost = true;
        else
            HandModifiersToMouse();
    }
    if (m_spMouse && m_spMouse->ReadMapped(*this) == NIIERR_DEVICELOST)
        bLost = true;
    for (NiInputGamePadPtr& pad : m_aspGamePads)
        if (pad && pad->ReadMapped(*this) == NIIERR_DEVICELOST)
            bLost = true;
    return bLost ? NIIERR_DEVICELOST : NIIERR_OK;
}

uint32_t NiInputSystem::HandleLostDevices() { return NIIERR_OK; }

uint32_t NiInputSystem::ToggleMode()
{
    if (m_eMode == MAPPED)
    {
        // Records not yet popped are discarded. The pool stays, so records the consumer still
        // holds can be returned later.
        ClearActionQueue();
        m_eMode = IMMEDIATE;
        return SetError(NIIERR_OK);
    }
    if (!m_spActionMap)
        return SetError(NIIERR_NOACTIONMAP);
    if (!m_pkActionPool)
        m_pkActionPool = std::make_unique<InputPool<NiActionData>>();
    m_eMode = MAPPED;
    // Devices opened while the mode was immediate are bound now.
    auto Bind = [this](NiInputDevice* pkDevice) {
        // A device bound earlier keeps its bindings; BindDevice would clear and rebuild them.
        if (pkDevice && !pkDevice->IsActionMapped())
            BindDevice(pkDevice);
    };
    Bind(m_spKeyboard);
    Bind(m_spMouse);
    for (NiInputGamePadPtr& pad : m_aspGamePads)
        Bind(pad);
    return SetError(NIIERR_OK);
}
uint32_t NiInputSystem::CheckEnumeration() { return SetError(NIIERR_NOTIMPLEMENTED); }

// pkDevice must not be null once a map is set. Old bindings are dropped, then each action whose
// class bits match the device's type is turned into a control number and added. A failed action
// stores its error and the loop goes on, so one bad entry does not block the rest.
uint32_t NiInputSystem::BindDevice(NiInputDevice* pkDevice)
{
    if (!m_spActionMap)
        return SetError(NIIERR_NOACTIONMAP);
    pkDevice->ClearActions();
    uint32_t uiClass = 0;
    if (NiIsKindOf(NiInputKeyboard, pkDevice))
        uiClass = NIIS_KEYBOARD;
    else if (NiIsKindOf(NiInputMouse, pkDevice))
        uiClass = NIIS_MOUSE;
    else if (NiIsKindOf(NiInputGamePad, pkDevice))
        uiClass = NIIS_GAMEPAD;
    const bool bPad = uiClass == NIIS_GAMEPAD;
    for (uint32_t i = 0; i < m_spActionMap->GetActionCount(); ++i)
    {
        // Control and bind state are written into the map's own action, not a copy, so with
        // several pads open each pass writes the same objects again.
        InputAction* pkAction = m_spActionMap->GetAction(i);
        if (!pkAction || (pkAction->m_uiSemantic & NIIS_CLASS_MASK) != uiClass)
            continue;
        const uint32_t uiCode = pkAction->m_uiSemantic;
        if (bPad && ((uiCode >= 0x10000001 && uiCode <= 0x10000008) ||
                     (uiCode >= 0x10000100 && uiCode <= 0x1000010F)))
        {
            // Game-pad controls are added without the already-bound test or a state change.
            pkAction->m_uiControl = 0;
            // Codes up to 0x10000008 index the table: 0x10000003 gives entry 2, which is 0x20001.
            // The other range keeps its offset above 0x100, so 0x10000105 gives 0x105.
            if (uiCode <= 0x10000008)
            {
                static constexpr uint32_t kSticks[] = {0x10001, 0x10002, 0x20001, 0x20002,
                                                       0x40001, 0x40002, 0x80001, 0x80002};
                pkAction->m_uiControl = kSticks[uiCode - 0x10000001];
            }
            else
                pkAction->m_uiControl = 0x100 + (uiCode - 0x10000100);
            const uint32_t r = pkDevice->AddDeviceAction(pkAction);
            if (r != NIIERR_OK)
                SetError(r);
            continue;
        }
        // These actions are marked and skipped without storing an error.
        if ((uiCode & NIIS_NO_CONTROL) ||
            (bPad && uiCode >= 0x10001004 && uiCode <= 0x10001007))
        {
            pkAction->m_eBindState = InputAction::NOT_SUPPORTED;
            continue;
        }
        uint32_t uiControl = uiCode & ~NIIS_CLASS_MASK;
        if (uiClass == NIIS_MOUSE)
            uiControl = uiCode & 0xFFFF; // axes 1..3, buttons 0x1000 + n
        const bool bModifierTest = (pkAction->m_uiFlags & NIIAF_MODIFIERS) != 0;
        const uint32_t uiMask = uiClass == NIIS_KEYBOARD ? pkAction->m_uiKeyboardModifiers
                                : uiClass == NIIS_MOUSE  ? pkAction->m_uiMouseModifiers
                                                         : pkAction->m_uiPadModifiers;
        // A clash leaves the action's control and bind state as they were and stores
        // NIIERR_ALREADYBOUND. The map is walked in order, so the earlier action keeps the
        // control.
        if (pkDevice->FindBoundAction(uiControl, uiCode, bModifierTest, uiMask))
        {
            SetError(NIIERR_ALREADYBOUND);
            continue;
        }
        pkAction->m_uiControl = uiControl;
        const uint32_t r = pkDevice->AddDeviceAction(pkAction);
        if (r == NIIERR_OK)
            pkAction->m_eBindState = InputAction::BOUND;
        else
        {
            pkAction->m_eBindState = InputAction::NOT_STORED;
            SetError(r);
        }
    }
    // Set even when single actions failed, so ToggleMode does not bind this device again.
    pkDevice->SetActionMapped(true);
    return m_uiLastError;
}

uint32_t NiInputSystem::AssignActionMap(InputActionMap* pkMap)
{
    // Handing in the current map again changes nothing, not even the mode or the last error. A
    // null map passes this test and reaches the branch that removes the map.
    if (pkMap && pkMap == m_spActionMap)
        return NIIERR_OK;
    if (!pkMap)
    {
        if (m_eMode == MAPPED)
        {
            ClearActionQueue();
            if (m_spKeyboard)
                m_spKeyboard->ClearActions();
            if (m_spMouse)
                m_spMouse->ClearActions();
            for (NiInputGamePadPtr& pad : m_aspGamePads)
                if (pad)
                    pad->ClearActions();
            m_pkActionPool.reset();
            m_eMode = IMMEDIATE;
        }
        m_spActionMap = nullptr;
        return SetError(NIIERR_OK);
    }
    m_spActionMap = pkMap;
    m_eMode = MAPPED;
    if (!m_pkActionPool)
        m_pkActionPool = std::make_unique<InputPool<NiActionData>>();
    if (m_spKeyboard)
        BindDevice(m_spKeyboard);
    if (m_spMouse)
        BindDevice(m_spMouse);
    for (NiInputGamePadPtr& pad : m_aspGamePads)
        if (pad)
            BindDevice(pad);
    // NIIERR_MAPPED is the normal result of taking a new map, so callers can't treat every nonzero
    // code as a failure. It also replaces any error that BindDevice stored.
    return SetError(NIIERR_MAPPED);
}

void NiInputSystem::QueueActionData(uint32_t uiAppData, uint32_t uiDeviceID, uint32_t uiValue,
                                    uint32_t uiContext)
{
    if (!m_pkActionPool)
        return;
    NiActionData* pkData = m_pkActionPool->Take();
    pkData->m_uiAppData = uiAppData;
    pkData->m_uiDeviceID = uiDeviceID;
    pkData->m_uiValue = uiValue;
    pkData->m_uiContext = uiContext;
    // The counter is shared by all input systems in the process, so the numbers order records
    // across them. The first is 1, and after 0xFFFFFFFF it wraps to 0.
    pkData->m_uiSequence = ++g_uiActionSequence;
    m_kActionQueue.push_back(pkData);
}

NiActionData* NiInputSystem::PopActionData()
{
    if (m_kActionQueue.empty())
        return nullptr;
    NiActionData* pkData = m_kActionQueue.front();
    m_kActionQueue.pop_front();
    return pkData;
}

NiActionData* NiInputSystem::GetFirstActionData()
{
    m_uiActionIter = 0;
    return m_kActionQueue.empty() ? nullptr : m_kActionQueue.front();
}

NiActionData* NiInputSystem::GetNextActionData()
{
    // The walk uses a plain index, and popping shifts the queue under it. With records A, B and C,
    // popping A after GetFirstActionData makes this call return C.
    if (++m_uiActionIter >= m_kActionQueue.size())
        return nullptr;
    return m_kActionQueue[m_uiActionIter];
}

void NiInputSystem::ReturnActionData(NiActionData* pkData)
{
    if (m_pkActionPool)
        m_pkActionPool->Return(pkData);
}

void NiInputSystem::ReleaseActionData() { ClearActionQueue(); }

void NiInputSystem::ClearActionQueue()
{
    for (NiActionData* pkData : m_kActionQueue)
        ReturnActionData(pkData);
    m_kActionQueue.clear();
}

uint32_t NiInputSystem::AddAvailableDevice(InputDeviceDescription* pkDescription)
{
    // A null description is ignored and the count is returned either way. Entries with the same
    // port and slot are not filtered out.
    if (pkDescription)
        m_kAvailableDevices.push_back(pkDescription);
    return GetAvailableDeviceCount();
}

bool NiInputSystem::RemoveAvailableDevice(uint32_t uiPort, uint32_t uiSlot)
{
    for (auto it = m_kAvailableDevices.begin(); it != m_kAvailableDevices.end(); ++it)
    {
        if ((*it)->m_uiPort == uiPort && (*it)->m_uiSlot == uiSlot)
        {
            // erase() invalidates iterators to the removed element, so a walk position resting on
            // it has to move on first.
            if (m_kAvailableIter == it)
                ++m_kAvailableIter;
            m_kAvailableDevices.erase(it);
            return true;
        }
    }
    return false;
}

InputDeviceDescription* NiInputSystem::GetFirstAvailableDevice()
{
    m_kAvailableIter = m_kAvailableDevices.begin();
    return m_kAvailableIter == m_kAvailableDevices.end() ? nullptr
                                                         : static_cast<InputDeviceDescription*>(*m_kAvailableIter);
}

InputDeviceDescription* NiInputSystem::GetNextAvailableDevice()
{
    // The end is tested before the step because incrementing end() is undefined; calls after the
    // last device keep returning null.
    if (m_kAvailableIter == m_kAvailableDevices.end() ||
        ++m_kAvailableIter == m_kAvailableDevices.end())
        return nullptr;
    return *m_kAvailableIter;
}

InputDeviceDescription* NiInputSystem::FindAvailableDevice(uint32_t uiPort, uint32_t uiSlot) const
{
    for (const InputDeviceDescriptionPtr& d : m_kAvailableDevices)
        if (d->m_uiPort == uiPort && d->m_uiSlot == uiSlot)
            return d;
    return nullptr;
}
