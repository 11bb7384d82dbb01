/*
 * Reads keyboard, mouse and game pads through DirectInput 8 and turns their data into the engine's
 * key codes, axes and buttons. Create stores the module instance and window in file-wide globals,
 * initializes the system and enumerates once: pads are opened at that point, while mice and
 * keyboards are just described until OpenMouse or OpenKeyboard creates them. Pads work through one
 * shared action format, whose entry index comes back with each input record and selects the axis,
 * hat or button in HandleAction. Each device class then supplies Acquire, Unacquire and ReadState,
 * which latch old state, apply new data and report losses as status codes.
 */
#include "engine/app/NiDI8InputSystem.h"

#include "engine/app/NiInputAction.h"
#include "engine/dx9/NiDX9OnscreenTarget.h"
#include "engine/dx9/NiDX9Renderer.h"

#include <array>
#include <cstring>

using namespace platform::dinput;

NiImplementRTTI(NiDI8InputSystem::DI8CreateParams, NiInputSystem::CreateParams);

namespace
{
// Process-wide, not per system: Create overwrites both globals, and Initialize, SetUpDevice and
// ShowDeviceConfiguration read them. They must be set before any of those run.
void* g_pvInstance = nullptr;
platform::HWND g_hWnd = nullptr;

// Pairs a DirectInput scan code with its symbolic name. The entry's place in kKeys matters as much
// as its contents, because the engine key code comes from it.
struct KeyName
{
    uint8_t code;
    const char* name;
};
// The DirectInput key codes in ascending order; the engine key code is the position + 1.
constexpr KeyName kKeys[] = {
    {0x01, "DIK_ESCAPE"},     {0x02, "DIK_1"},           {0x03, "DIK_2"},
    {0x04, "DIK_3"},          {0x05, "DIK_4"},           {0x06, "DIK_5"},
    {0x07, "DIK_6"},          {0x08, "DIK_7"},           {0x09, "DIK_8"},
    {0x0A, "DIK_9"},          {0x0B, "DIK_0"},           {0x0C, "DIK_MINUS"},
    {0x0D, "DIK_EQUALS"},     {0x0E, "DIK_BACK"},        {0x0F, "DIK_TAB"},
    {0x10, "DIK_Q"},          {0x11, "DIK_W"},           {0x12, "DIK_E"},
    {0x13, "DIK_R"},          {0x14, "DIK_T"},           {0x15, "DIK_Y"},
    {0x16, "DIK_U"},          {0x17, "DIK_I"},           {0x18, "DIK_O"},
    {0x19, "DIK_P"},          {0x1A, "DIK_LBRACKET"},    {0x1B, "DIK_RBRACKET"},
    {0x1C, "DIK_RETURN"},     {0x1D, "DIK_LCONTROL"},    {0x1E, "DIK_A"},
    {0x1F, "DIK_S"},          {0x20, "DIK_D"},           {0x21, "DIK_F"},
    {0x22, "DIK_G"},          {0x23, "DIK_H"},           {0x24, "DIK_J"},
    {0x25, "DIK_K"},          {0x26, "DIK_L"},           {0x27, "DIK_SEMICOLON"},
    {0x28, "DIK_APOSTROPHE"}, {0x29, "DIK_GRAVE"},       {0x2A, "DIK_LSHIFT"},
    {0x2B, "DIK_BACKSLASH"},  {0x2C, "DIK_Z"},           {0x2D, "DIK_X"},
    {0x2E, "DIK_C"},          {0x2F, "DIK_V"},           {0x30, "DIK_B"},
    {0x31, "DIK_N"},          {0x32, "DIK_M"},           {0x33, "DIK_COMMA"},
    {0x34, "DIK_PERIOD"},     {0x35, "DIK_SLASH"},       {0x36, "DIK_RSHIFT"},
    {0x37, "DIK_MULTIPLY"},   {0x38, "DIK_LMENU"},       {0x39, "DIK_SPACE"},
    {0x3A, "DIK_CAPITAL"},    {0x3B, "DIK_F1"},          {0x3C, "DIK_F2"},
    {0x3D, "DIK_F3"},         {0x3E, "DIK_F4"},          {0x3F, "DIK_F5"},
    {0x40, "DIK_F6"},         {0x41, "DIK_F7"},          {0x42, "DIK_F8"},
    {0x43, "DIK_F9"},         {0x44, "DIK_F10"},         {0x45, "DIK_NUMLOCK"},
    {0x46, "DIK_SCROLL"},     {0x47, "DIK_NUMPAD7"},     {0x48, "DIK_NUMPAD8"},
    {0x49, "DIK_NUMPAD9"},    {0x4A, "DIK_SUBTRACT"},    {0x4B, "DIK_NUMPAD4"},
    {0x4C, "DIK_NUMPAD5"},    {0x4D, "DIK_NUMPAD6"},     {0x4E, "DIK_ADD"},
    {0x4F, "DIK_NUMPAD1"},    {0x50, "DIK_NUMPAD2"},     {0x51, "DIK_NUMPAD3"},
    {0x52, "DIK_NUMPAD0"},    {0x53, "DIK_DECIMAL"},     {0x56, "DIK_OEM_102"},
    {0x57, "DIK_F11"},        {0x58, "DIK_F12"},         {0x64, "DIK_F13"},
    {0x65, "DIK_F14"},        {0x66, "DIK_F15"},         {0x70, "DIK_KANA"},
    {0x73, "DIK_ABNT_C1"},    {0x79, "DIK_CONVERT"},     {0x7B, "DIK_NOCONVERT"},
    {0x7D, "DIK_YEN"},        {0x7E, "DIK_ABNT_C2"},     {0x8D, "DIK_NUMPADEQUALS"},
    {0x90, "DIK_PREVTRACK"},  {0x91, "DIK_AT"},          {0x92, "DIK_COLON"},
    {0x93, "DIK_UNDERLINE"},  {0x94, "DIK_KANJI"},       {0x95, "DIK_STOP"},
    {0x96, "DIK_AX"},         {0x97, "DIK_UNLABELED"},   {0x99, "DIK_NEXTTRACK"},
    {0x9C, "DIK_NUMPADENTER"},{0x9D, "DIK_RCONTROL"},    {0xA0, "DIK_MUTE"},
    {0xA1, "DIK_CALCULATOR"}, {0xA2, "DIK_PLAYPAUSE"},   {0xA4, "DIK_MEDIASTOP"},
    {0xAE, "DIK_VOLUMEDOWN"}, {0xB0, "DIK_VOLUMEUP"},    {0xB2, "DIK_WEBHOME"},
    {0xB3, "DIK_NUMPADCOMMA"},{0xB5, "DIK_DIVIDE"},      {0xB7, "DIK_SYSRQ"},
    {0xB8, "DIK_RMENU"},      {0xC5, "DIK_PAUSE"},       {0xC7, "DIK_HOME"},
    {0xC8, "DIK_UP"},         {0xC9, "DIK_PRIOR"},       {0xCB, "DIK_LEFT"},
    {0xCD, "DIK_RIGHT"},      {0xCF, "DIK_END"},         {0xD0, "DIK_DOWN"},
    {0xD1, "DIK_NEXT"},       {0xD2, "DIK_INSERT"},      {0xD3, "DIK_DELETE"},
    {0xDB, "DIK_LWIN"},       {0xDC, "DIK_RWIN"},        {0xDD, "DIK_APPS"},
    {0xDE, "DIK_POWER"},      {0xDF, "DIK_SLEEP"},       {0xE3, "DIK_WAKE"},
    {0xE5, "DIK_WEBSEARCH"},  {0xE6, "DIK_WEBFAVORITES"},{0xE7, "DIK_WEBREFRESH"},
    {0xE8, "DIK_WEBSTOP"},    {0xE9, "DIK_WEBFORWARD"},  {0xEA, "DIK_WEBBACK"},
    {0xEB, "DIK_MYCOMPUTER"}, {0xEC, "DIK_MAIL"},        {0xED, "DIK_MEDIASELECT"},
};
// Inserting or removing an entry shifts the engine code of every later key. The count must also
// stay below 256, since codes are stored in a uint8_t and 0 means no key.
static_assert(std::size(kKeys) == 144, "144 DirectInput key codes");

// Two direct lookup tables indexed by the DirectInput code, so a key needs no search. Codes
// missing from kKeys keep engine code 0 and a null name.
struct KeyTable
{
    std::array<uint8_t, 256> engine{};
    std::array<const char*, 256> names{};
    KeyTable()
    {
        for (size_t i = 0; i < std::size(kKeys); ++i)
        {
            // The gaps in the DirectInput codes close up here: 0x53 is entry 82 and becomes 83,
            // and the next listed code, 0x56, is entry 83 and becomes 84.
            engine[kKeys[i].code] = static_cast<uint8_t>(i + 1);
            names[kKeys[i].code] = kKeys[i].name;
        }
    }
};
// The table is built on the first call and shared afterwards; the language makes that first
// construction thread-safe.
const KeyTable& Keys()
{
    static const KeyTable table;
    return table;
}

// A semantic tells DirectInput which kind of control an action wants; the name is the default
// label, used when the creation parameters give none.
struct DefaultAction
{
    uint32_t semantic;
    const char* name;
};
// The order is a contract with NiInputDI8GamePad::HandleAction: entries 0 to 7 are axes, 8 is the
// hat and 9 to 20 are buttons. Moving an entry here without changing HandleAction sends its input
// to the wrong control.
constexpr DefaultAction kDefaultActions[NiDI8InputSystem::DEFAULT_ACTION_COUNT] = {
    {0x09024204, "Stick 1 Horz"}, {0x09010202, "Stick 1 Vert"},
    {0x09008201, "Stick 2 Horz"}, {0x09018203, "Stick 2 Vert"},
    {0xFF004201, "Stick 3 Horz"}, {0xFF004202, "Stick 3 Vert"},
    {0xFF004203, "Stick 4 Horz"}, {0xFF004204, "Stick 4 Vert"},
    {0x09004601, "D-Pad (LUP/DOWN/LEFT/RIGHT)"},
    {0xFF004400, "R UP"},  {0xFF004401, "R DOWN"}, {0xFF004402, "R LEFT"},
    {0xFF004403, "R RIGHT"}, {0xFF004404, "L1"},   {0xFF004405, "R1"},
    {0xFF004406, "START"}, {0xFF004407, "SELECT"}, {0xFF004408, "L2"},
    {0xFF004409, "R2"},    {0xFF00440A, "A"},      {0xFF00440B, "B"},
};

// {C0619DE4-8481-4211-8829-B8F5E2CDEF93}
const Guid kDefaultMapGuid = {{0xE4, 0x9D, 0x61, 0xC0, 0x81, 0x84, 0x11, 0x42, 0x88, 0x29, 0xB8,
                               0xF5, 0xE2, 0xCD, 0xEF, 0x93}};

// Translates each usage bit on its own and does not check combinations, so a contradictory set
// such as exclusive plus non-exclusive reaches SetCooperativeLevel as it is. The mouse and the
// keyboard get their levels this way.
uint32_t CooperativeFlags(uint32_t uiUsage)
{
    uint32_t f = 0;
    if (uiUsage & NIIUSAGE_FOREGROUND)
        f |= DISCL_FOREGROUND;
    if (uiUsage & NIIUSAGE_BACKGROUND)
        f |= DISCL_BACKGROUND;
    if (uiUsage & NIIUSAGE_EXCLUSIVE)
        f |= DISCL_EXCLUSIVE;
    if (uiUsage & NIIUSAGE_NONEXCLUSIVE)
        f |= DISCL_NONEXCLUSIVE;
    return f;
}

// These failures mean that access is gone for now and a later Acquire may succeed, so callers
// report a lost device instead of a read failure.
bool IsLost(HRESULT hr)
{
    return hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED || hr == DIERR_OTHERAPPHASPRIO;
}

// Shared by mouse and keyboard, and by the pad's constructor. Acquiring a device that is already
// acquired is a success code in DirectInput, so repeated calls still give NIIERR_OK.
uint32_t AcquireResult(Device& kDevice)
{
    const HRESULT hr = kDevice.Acquire();
    if (Succeeded(hr))
        return NIIERR_OK;
    return IsLost(hr) ? NIIERR_DEVICELOST : NIIERR_READFAILED;
}

// Data format, cooperative level, the device's own properties, then acquisition.
template <class Properties>
uint32_t SetUpDevice(Device& kDevice, DataFormat eFormat, uint32_t uiUsage, Properties properties)
{
    // The order matters: DirectInput wants the data format before acquisition and refuses to
    // change format, cooperative level or buffer size on an acquired device. The first failing
    // step stops the chain and leaves the device unacquired.
    if (!Succeeded(kDevice.SetDataFormat(eFormat)) ||
        !Succeeded(kDevice.SetCooperativeLevel(g_hWnd, CooperativeFlags(uiUsage))) ||
        !properties())
        return NIIERR_DEVICESETUPFAILED;
    // A failure here means just that the device is not available yet, for example because a
    // foreground device's window is not in front. It is reported as lost, so that
    // HandleLostDevices can acquire it later.
    return Succeeded(kDevice.Acquire()) ? NIIERR_OK : NIIERR_DEVICELOST;
}

// Expects the main device type alone, so callers mask devType with 0xFF first. Mice, keyboards and
// screen pointers fall to the default case and are left to the second pass of EnumerateDevices.
bool IsPadType(uint32_t uiType)
{
    switch (uiType)
    {
    case DI8DEVTYPE_JOYSTICK:
    case DI8DEVTYPE_GAMEPAD:
    case DI8DEVTYPE_DRIVING:
    case DI8DEVTYPE_FLIGHT:
    case DI8DEVTYPE_1STPERSON:
    case DI8DEVTYPE_SUPPLEMENTAL:
        return true;
    default:
        return false;
    }
}
} // namespace

// Keeps its own copy of the text, so the caller's buffer may go away. A null name removes the
// override and still returns true; false means the index is out of range.
bool NiDI8InputSystem::DI8CreateParams::SetActionName(uint32_t uiIndex, const char* pcName)
{
    if (uiIndex >= DEFAULT_ACTION_COUNT)
        return false;
    m_akNames[uiIndex] = pcName ? std::make_unique<std::string>(pcName) : nullptr;
    return true;
}

// Null means either an index out of range or no override. Create copies just the names that are
// not null, and the others fall back to the defaults in kDefaultActions.
const char* NiDI8InputSystem::DI8CreateParams::GetActionName(uint32_t uiIndex) const
{
    return uiIndex < DEFAULT_ACTION_COUNT && m_akNames[uiIndex] ? m_akNames[uiIndex]->c_str()
                                                                : nullptr;
}

// Returns 0 for a code that has no key, which NiInputDI8Keyboard::ReadState uses to skip it. The
// uint8_t argument cannot run past the 256 entries.
uint8_t NiDI8InputSystem::EngineKeyCode(uint8_t ucDirectInputKey)
{
    return Keys().engine[ucDirectInputKey];
}

// Never returns null: codes without an entry give the placeholder text.
const char* NiDI8InputSystem::DirectInputKeyName(uint8_t ucDirectInputKey)
{
    const char* name = Keys().names[ucDirectInputKey];
    return name ? name : "*** UNKNOWN ***";
}

void* NiDI8InputSystem::GetInstanceHandle() { return g_pvInstance; }
platform::HWND NiDI8InputSystem::GetWindowHandle() { return g_hWnd; }

// Returns null when the parameters are not DI8CreateParams or when Initialize fails. A failed
// enumeration still returns the system, so the caller has to ask CheckEnumeration.
NiInputSystem* NiDI8InputSystem::Create(CreateParams* pkParams)
{
    auto* pkParams8 = NiDynamicCast(DI8CreateParams, pkParams);
    if (!pkParams8)
        return nullptr;
    auto* pkSystem = new NiDI8InputSystem;
    // The names must be in place before EnumerateDevices below, because BuildDefaultActionFormat
    // reads them there through GetActionName.
    for (uint32_t i = 0; i < DEFAULT_ACTION_COUNT; ++i)
        if (const char* name = pkParams8->GetActionName(i))
            pkSystem->m_akNames[i] = std::make_unique<std::string>(name);
    // Initialize rejects a null instance or window, so both globals are set before it is called.
    g_pvInstance = pkParams8->m_pvInstance;
    g_hWnd = pkParams8->m_hWnd;
    if (pkSystem->Initialize(pkParams) != NIIERR_OK)
    {
        delete pkSystem; // not yet referenced by anyone
        return nullptr;
    }
    pkSystem->EnumerateDevices(); // CheckEnumeration tells how it went
    return pkSystem;
}

NiDI8InputSystem::NiDI8InputSystem() = default;

// Inside a destructor the call resolves to this class's Shutdown, so the DirectInput object and
// the devices go even if nobody shut the system down before.
NiDI8InputSystem::~NiDI8InputSystem() { Shutdown(); }

// Prefers the name given at creation and otherwise returns the built-in one; null is returned just
// for an index out of range.
const char* NiDI8InputSystem::GetActionName(uint32_t uiIndex) const
{
    if (uiIndex >= DEFAULT_ACTION_COUNT)
        return nullptr;
    return m_akNames[uiIndex] ? m_akNames[uiIndex]->c_str() : kDefaultActions[uiIndex].name;
}

// The base class takes the parameters first, and its error is passed on. DirectInput is created
// last, so after any failure m_pkDirectInput has not been set by this call and the guards in the
// other methods hold.
uint32_t NiDI8InputSystem::Initialize(CreateParams* pkParams)
{
    const uint32_t r = NiInputSystem::Initialize(pkParams);
    if (r != NIIERR_OK)
        return r;
    if (!g_pvInstance || !g_hWnd)
        return SetError(NIIERR_INVALIDPARAMS);
    if (DirectInput::Create(g_pvInstance, DIRECTINPUT_VERSION, m_pkDirectInput) != DI_OK)
        return SetError(NIIERR_CREATEFAILED);
    return SetError(NIIERR_OK);
}

uint32_t NiDI8InputSystem::Shutdown()
{
    for (auto& name : m_akNames)
        name.reset();
    m_kFormat.actions.clear();
    // Devices have to go before the DirectInput object that created them, hence the reset on the
    // following line.
    NiInputSystem::Shutdown(); // releases the devices, which unacquire and release their own
    m_pkDirectInput.reset();
    return NIIERR_OK;
}

// Builds the format that is used for finding pads, for mapping each of them and for the
// configuration dialog. It runs once, from EnumerateDevices, after the names and the axis range
// are known.
void NiDI8InputSystem::BuildDefaultActionFormat()
{
    ActionFormat& f = m_kFormat;
    // Starts from an empty format, so the push_back calls below cannot add to older actions.
    f = ActionFormat{};
    f.size = 328;
    f.actionSize = 40;
    f.dataSize = 4 * DEFAULT_ACTION_COUNT;
    for (uint32_t i = 0; i < DEFAULT_ACTION_COUNT; ++i)
    {
        ActionEntry a;
        // DirectInput hands this value back with every record of the action. It is the sole link
        // between a record and its meaning: entry 9, "R UP", arrives in HandleAction as 9.
        a.appData = i;
        a.semantic = kDefaultActions[i].semantic;
        a.name = GetActionName(i);
        f.actions.push_back(a);
    }
    f.actionMap = kDefaultMapGuid;
    f.genre = 0x09000000;
    f.bufferSize = DEFAULT_ACTION_COUNT;
    f.axisMin = m_iAxisRangeLow;
    f.axisMax = m_iAxisRangeHigh;
    f.mapName = "NiInput Default";
}

// An action map cannot be set on an acquired device, so the device is released first. After a
// mapping failure it stays unacquired. The result of the final Acquire is not reported, as the
// pad's ReadState acquires again on each read.
uint32_t NiDI8InputSystem::ApplyFormat(Device& kDevice)
{
    kDevice.Unacquire();
    if (!Succeeded(kDevice.BuildActionMap(m_kFormat)) ||
        !Succeeded(kDevice.SetActionMap(m_kFormat)))
        return NIIERR_ACTIONMAPFAILED;
    kDevice.Acquire();
    return NIIERR_OK;
}

// Returns a new description that the caller must hand to a smart pointer or the device list. It
// has to be added to the list before the next one is made, since the port is the current list
// length.
InputDeviceDescription* NiDI8InputSystem::MakeDescription(const DeviceInstance& kInstance,
                                                          const Device& kDevice)
{
    auto* d = new InputDeviceDescription;
    d->m_uiPort = GetAvailableDeviceCount();
    d->m_uiSlot = 0;
    // CreateFreeDevice later rebuilds the GUID from these 16 bytes to create the device.
    std::memcpy(d->m_aucInstanceGuid, kInstance.guidInstance.bytes.data(), 16);
    d->SetProductName(kInstance.productName);
    d->SetInstanceName(kInstance.instanceName);
    // The low byte of devType holds the main type and the next byte the subtype, which plays no
    // part here.
    const uint32_t uiType = kInstance.devType & 0xFF;
    d->m_eType = uiType == DI8DEVTYPE_KEYBOARD ? InputDeviceDescription::NIID_KEYBOARD
                 : (uiType == DI8DEVTYPE_MOUSE || uiType == DI8DEVTYPE_SCREENPOINTER)
                     ? InputDeviceDescription::NIID_MOUSE
                     : InputDeviceDescription::NIID_GAMEPAD;
    kDevice.EnumObjects([d](const DeviceObjectInstance& o) {
        switch (o.kind)
        {
        case ObjectKind::XAxis:
        case ObjectKind::YAxis:
        case ObjectKind::ZAxis:
        case ObjectKind::RxAxis:
        case ObjectKind::RyAxis:
        case ObjectKind::RzAxis:
        case ObjectKind::Slider:
            d->AddControl(o.name, InputControlDescription::AXIS, 0x12, o.type);
            ++d->m_uiAxisCount;
            break;
        case ObjectKind::Button:
            d->AddControl(o.name, InputControlDescription::BUTTON, 0x11, o.type);
            ++d->m_uiButtonCount;
            break;
        // Keys raise the button count but get no control entry of their own, unlike buttons, axes
        // and hats.
        case ObjectKind::Key:
            ++d->m_uiButtonCount;
            break;
        case ObjectKind::Pov:
            d->AddControl(o.name, InputControlDescription::HAT, 0x11, o.type);
            ++d->m_uiHatCount;
            break;
        default:
            break;
        }
        // Returning true asks for the next object; the lambda never ends the enumeration early.
        return true;
    });
    return d;
}

// Runs once per system; a second call gives NIIERR_ENUM_COMPLETE. Pads come first and so take the
// lowest ports: with two mapped pads, a keyboard and a mouse, the pads get ports 0 and 1 and the
// other two get 2 and 3.
uint32_t NiDI8InputSystem::EnumerateDevices()
{
    if (!m_pkDirectInput)
        return SetError(NIIERR_INVALIDPARAMS);
    if (m_bEnumerated)
        return SetError(NIIERR_ENUM_COMPLETE);
    m_bEnumerated = true;
    BuildDefaultActionFormat();

    const HRESULT hrSemantics = m_pkDirectInput->EnumDevicesBySemantics(
        nullptr, m_kFormat,
        [this](const DeviceInstance& kInstance, const DevicePtr& spDevice) {
            if (!IsPadType(kInstance.devType & 0xFF))
                return true; // mice, keyboards and screen pointers come below
            // Finds the first empty slot, with MAX_GAMEPADS standing for none. With slot 0 taken
            // and slot 1 empty the pad goes to slot 1.
            uint32_t uiSlot = MAX_GAMEPADS;
            for (uint32_t i = 0; i < MAX_GAMEPADS; ++i)
                if (!m_aspGamePads[i])
                {
                    uiSlot = i;
                    break;
                }
            if (uiSlot == MAX_GAMEPADS)
            {
                // A surplus pad is recorded as an error but does not stop the enumeration, so the
                // remaining devices are still offered.
                SetError(NIIERR_ALLSLOTSUSED);
                return true;
            }
            // The mapping comes before the description is made, so a pad that cannot be mapped
            // uses up neither a port nor a slot.
            if (ApplyFormat(*spDevice) != NIIERR_OK)
            {
                SetError(NIIERR_ACTIONMAPFAILED);
                return true;
            }
            InputDeviceDescriptionPtr spDescription = MakeDescription(kInstance, *spDevice);
            AddAvailableDevice(spDescription);
            auto* pkPad = new NiInputDI8GamePad(spDescription, spDevice, uiSlot, m_iAxisRangeLow,
                                               m_iAxisRangeHigh);
            spDescription->m_bInUse = true;
            pkPad->SetActionMapped(true);
            pkPad->SetState(NiInputDevice::READY);
            m_aspGamePads[uiSlot] = pkPad;
            // In other modes the pad is opened but not bound to actions here. OpenMouse and
            // OpenKeyboard follow the same rule.
            if (m_eMode == MAPPED)
                BindDevice(pkPad);
            return true;
        },
        0);

    const HRESULT hrDevices = m_pkDirectInput->EnumDevices(
        DI8DEVCLASS_ALL,
        [this](const DeviceInstance& kInstance) {
            // This device exists just to list its controls. The open methods create a second one
            // from the stored GUID when the device is really wanted.
            DevicePtr spDevice;
            if (m_pkDirectInput->CreateDevice(kInstance.guidInstance, spDevice) != DI_OK)
                return true;
            const uint32_t uiType = kInstance.devType & 0xFF;
            // Pad types are passed over, because the first pass has already described the usable
            // ones and a second entry would duplicate them.
            if (uiType == DI8DEVTYPE_MOUSE || uiType == DI8DEVTYPE_KEYBOARD ||
                uiType == DI8DEVTYPE_SCREENPOINTER)
                AddAvailableDevice(MakeDescription(kInstance, *spDevice));
            return true; // the created device is released again
        },
        DIEDFL_ATTACHEDONLY);

    if (hrSemantics == DI_OK && hrDevices == DI_OK)
    {
        m_bEnumerationComplete = true;
        return NIIERR_OK;
    }
    return SetError(NIIERR_CREATEFAILED);
}

// Reports a completed enumeration once: the first call after success gives NIIERR_OK and clears
// the flag, so the next call gives NIIERR_ENUM_NOTCOMPLETE.
uint32_t NiDI8InputSystem::CheckEnumeration()
{
    if (!m_bEnumerationComplete)
        return SetError(NIIERR_ENUM_NOTCOMPLETE);
    m_bEnumerationComplete = false;
    return SetError(NIIERR_OK);
}

// Takes the first unused description of the type and creates its device into spDevice. The
// returned pointer belongs to m_kAvailableDevices. A creation failure ends the search without
// trying the next match.
InputDeviceDescription* NiDI8InputSystem::CreateFreeDevice(InputDeviceDescription::Type eType,
                                                           DevicePtr& spDevice)
{
    for (const InputDeviceDescriptionPtr& d : m_kAvailableDevices)
    {
        if (d->m_eType != eType || d->m_bInUse)
            continue;
        Guid guid;
        std::memcpy(guid.bytes.data(), d->m_aucInstanceGuid, 16);
        if (m_pkDirectInput->CreateDevice(guid, spDevice) != DI_OK)
        {
            SetError(NIIERR_DEVICECREATEFAILED);
            return nullptr;
        }
        // Marked after the device exists, so a failed creation leaves the description free for
        // another attempt.
        d->m_bInUse = true;
        return d;
    }
    SetError(NIIERR_NODEVICE);
    return nullptr;
}

// Opens one mouse per system: later calls return the same object. Null comes with an error code,
// either for a missing DirectInput object or from CreateFreeDevice.
NiInputMouse* NiDI8InputSystem::OpenMouse()
{
    if (!m_pkDirectInput)
    {
        SetError(NIIERR_INVALIDPARAMS);
        return nullptr;
    }
    if (m_spMouse)
        return m_spMouse;
    DevicePtr spDevice;
    InputDeviceDescription* pkDescription =
        CreateFreeDevice(InputDeviceDescription::NIID_MOUSE, spDevice);
    if (!pkDescription)
        return nullptr;
    auto* pkMouse = new NiInputDI8Mouse(pkDescription, spDevice, m_uiMouseUsage);
    pkMouse->SetState(NiInputDevice::READY);
    m_spMouse = pkMouse;
    if (m_eMode == MAPPED)
        BindDevice(pkMouse);
    return pkMouse;
}

NiInputKeyboard* NiDI8InputSystem::OpenKeyboard()
{
    if (!m_pkDirectInput)
    {
        SetError(NIIERR_INVALIDPARAMS);
        return nullptr;
    }
    if (m_spKeyboard)
        return m_spKeyboard;
    DevicePtr spDevice;
    InputDeviceDescription* pkDescription =
        CreateFreeDevice(InputDeviceDescription::NIID_KEYBOARD, spDevice);
    if (!pkDescription)
        return nullptr;
    auto* pkKeyboard = new NiInputDI8Keyboard(pkDescription, spDevice, m_uiKeyboardUsage);
    pkKeyboard->SetState(NiInputDevice::READY);
    m_spKeyboard = pkKeyboard;
    if (m_eMode == MAPPED)
        BindDevice(pkKeyboard);
    return pkKeyboard;
}

// Creates nothing: the pads were opened by EnumerateDevices, and this looks one up by port. A port
// above 7 matches the first pad present, whatever its own port is. The second argument is ignored.
NiInputGamePad* NiDI8InputSystem::OpenGamePad(uint32_t uiPort, uint32_t)
{
    if (!m_pkDirectInput)
    {
        SetError(NIIERR_INVALIDPARAMS);
        return nullptr;
    }
    for (const NiInputGamePadPtr& pad : m_aspGamePads)
    {
        if (!pad)
            continue;
        if (uiPort > 7 || (pad->GetDescription() && pad->GetDescription()->m_uiPort == uiPort))
            return pad;
    }
    SetError(NIIERR_NODEVICE);
    return nullptr;
}

// Tries every open device even after one has failed and stores each result as that device's
// status. The return value covers them all: one lost device is enough for NIIERR_DEVICELOST.
uint32_t NiDI8InputSystem::HandleLostDevices()
{
    bool bLost = false;
    auto Reacquire = [&](NiInputDevice* pkDevice) {
        if (!pkDevice)
            return;
        const uint32_t r = pkDevice->Acquire();
        pkDevice->SetStatus(r);
        // Two codes are tested because pads report a loss as NIIERR_GAMEPADLOST, while mouse and
        // keyboard use NIIERR_DEVICELOST.
        if (r == NIIERR_DEVICELOST || r == NIIERR_GAMEPADLOST)
            bLost = true;
    };
    Reacquire(m_spKeyboard);
    Reacquire(m_spMouse);
    for (NiInputGamePadPtr& pad : m_aspGamePads)
        Reacquire(pad);
    return SetError(bLost ? NIIERR_DEVICELOST : NIIERR_OK);
}

uint32_t NiDI8InputSystem::ShowDeviceConfiguration()
{
    if (!m_pkDirectInput)
        return NIIERR_OK;
    // A full-screen renderer becomes a 640 x 480 window while the dialog is open and is made
    // full screen again at its former size afterwards.
    NiDX9Renderer* pkRenderer = NiDynamicCast(NiDX9Renderer, m_spRenderer);
    NiDX9OnscreenTarget* pkTarget = pkRenderer ? pkRenderer->GetBackBufferTarget() : nullptr;
    const bool bFullscreen = pkTarget && !pkTarget->GetPresentParameters().Windowed;
    NiDX9Renderer::CreationArguments kArgs;
    uint32_t uiWidth = 0;
    uint32_t uiHeight = 0;
    uint32_t uiRefreshRate = 0;
    // Captures by reference, so kArgs may be filled after this definition but must be filled
    // before the first call.
    auto Recreate = [&](uint32_t uiW, uint32_t uiH, uint32_t uiFlags, uint32_t uiRefresh)
    {
        pkRenderer->Recreate(uiW, uiH, uiFlags, kArgs.m_kDeviceWindow, kArgs.m_uiFrameBufferFormat,
                             kArgs.m_uiDepthStencilFormat, kArgs.m_uiPresentationInterval,
                             kArgs.m_uiSwapEffect, kArgs.m_uiMultisample, kArgs.m_uiBackBufferCount,
                             uiRefresh);
    };
    if (bFullscreen)
    {
        pkRenderer->GetCreationArguments(kArgs);
        // A reference into the target, so size and refresh rate are copied out before Recreate
        // replaces the mode they describe.
        const platform::D3DPRESENT_PARAMETERS& kParams = pkTarget->GetPresentParameters();
        uiWidth = kParams.BackBufferWidth;
        uiHeight = kParams.BackBufferHeight;
        uiRefreshRate = kParams.FullScreen_RefreshRateInHz;
        // A refresh rate of 0 is what Direct3D 9 requires for a windowed device.
        Recreate(640, 480, kArgs.m_uiUseFlags & ~NiDX9Renderer::USE_FULLSCREEN, 0);
    }
    const bool bConfigured = Succeeded(m_pkDirectInput->ConfigureDevices(g_hWnd, m_kFormat));
    // Runs whether or not the dialog succeeded; otherwise a failed dialog would leave the game in
    // the small window.
    if (bFullscreen)
        Recreate(uiWidth, uiHeight, kArgs.m_uiUseFlags | NiDX9Renderer::USE_FULLSCREEN,
                 uiRefreshRate);
    if (bConfigured)
    {
        // The dialog may have changed the mapping, so each pad gets its action map again before
        // anything is acquired and read. The downcast relies on EnumerateDevices filling these
        // slots with NiInputDI8GamePad objects.
        for (NiInputGamePadPtr& pad : m_aspGamePads)
            if (pad)
                ApplyFormat(*static_cast<NiInputDI8GamePad*>(static_cast<NiInputGamePad*>(pad))->GetDevice());
        for (NiInputGamePadPtr& pad : m_aspGamePads)
            if (pad)
                pad->Acquire();
        if (m_spKeyboard)
            m_spKeyboard->Acquire();
        if (m_spMouse)
            m_spMouse->Acquire();
        ReadAllDevices();
    }
    return NIIERR_OK;
}

// Mouse.
NiInputDI8Mouse::NiInputDI8Mouse(InputDeviceDescription* pkDescription, DevicePtr spDevice,
                                 uint32_t uiUsage)
    : NiInputMouse(pkDescription), m_spDevice(std::move(spDevice))
{
    for (uint32_t a = 0; a < NIM_AXIS_COUNT; ++a)
    {
        m_akAxes[a].m_iRawMin = 0;
        m_akAxes[a].m_iRawMax = 255;
        m_akAxes[a].m_iLow = -1;
        m_akAxes[a].m_iHigh = 1;
    }
    // The buffer size is set because ReadState takes buffered records, and DirectInput buffers
    // nothing by default. The lambda uses m_spDevice, as the constructor argument has already been
    // moved from.
    m_uiStatus = SetUpDevice(*m_spDevice, DataFormat::Mouse2, uiUsage,
                             [this] { return Succeeded(m_spDevice->SetBufferSize(BUFFER_SIZE)); });
}

NiInputDI8Mouse::~NiInputDI8Mouse()
{
    if (m_spDevice)
        m_spDevice->Unacquire();
}

uint32_t NiInputDI8Mouse::Acquire()
{
    if (!m_spDevice)
        return NIIERR_INVALIDDEVICE;
    return AcquireResult(*m_spDevice);
}

void NiInputDI8Mouse::Unacquire()
{
    if (m_spDevice)
        m_spDevice->Unacquire();
}

// Drains the buffered records one at a time, adding up movement and applying button changes in
// order. For example, X moves of 3 and 4 and a press of button 0 give an X value of 7 and a
// changed mask of 1. Without movement the axes read 0.
uint32_t NiInputDI8Mouse::ReadState()
{
    if (!m_spDevice)
        return m_uiStatus = NIIERR_INVALIDDEVICE;
    m_uiButtonsChanged = 0;
    int32_t aiSums[NIM_AXIS_COUNT] = {0, 0, 0};
    uint32_t uiStatus = NIIERR_OK;
    while (true)
    {
        m_spDevice->Acquire();
        DeviceObjectData kData;
        uint32_t uiCount = 1;
        const HRESULT hr = m_spDevice->GetDeviceData(&kData, uiCount);
        if (Succeeded(hr) && uiCount == 1)
        {
            // The offsets of X, Y and Z are 0, 4 and 8, so dividing by 4 gives the axis index. The
            // cast restores the sign of the movement: 0xFFFFFFFF counts as -1.
            if (kData.offset == DIMOFS_X || kData.offset == DIMOFS_Y || kData.offset == DIMOFS_Z)
                aiSums[kData.offset / 4] += static_cast<int32_t>(kData.data);
            else if (kData.offset >= DIMOFS_BUTTON0 && kData.offset < DIMOFS_BUTTON0 + BUTTON_COUNT)
            {
                const uint32_t b = kData.offset - DIMOFS_BUTTON0;
                m_uiButtonsChanged |= 1u << b;
                // DirectInput signals a pressed button in the high bit of the low byte.
                if (kData.data & 0x80)
                    ButtonPressed(b);
                else
                    ButtonReleased(b);
            }
        }
        // Tests for DI_OK exactly, because DI_BUFFEROVERFLOW is a success code too. An overflow
        // therefore ends the loop after its record has been applied, and reports a failed read.
        if (hr == DI_OK && uiCount == 1)
            continue;
        if (hr == DI_OK)
            uiStatus = NIIERR_OK; // nothing left
        else if (hr == DI_BUFFEROVERFLOW)
            uiStatus = NIIERR_READFAILED;
        else if (IsLost(hr))
            uiStatus = NIIERR_DEVICELOST;
        else
            uiStatus = NIIERR_READFAILED;
        break;
    }
    for (uint32_t a = 0; a < NIM_AXIS_COUNT; ++a)
    {
        m_akAxes[a].Latch();
        m_akAxes[a].m_iValue = aiSums[a];
    }
    // Buttons that had an event were already updated above; the rest are latched here so that they
    // do not keep showing an old change.
    for (uint32_t b = 0; b < BUTTON_COUNT; ++b)
        if (!(m_uiButtonsChanged & (1u << b)))
            m_akButtons[b].Latch();
    uint32_t uiAll = kInfinite;
    m_spDevice->GetDeviceData(nullptr, uiAll); // whatever is still buffered is discarded
    return m_uiStatus = uiStatus;
}

// Keyboard.
NiInputDI8Keyboard::NiInputDI8Keyboard(InputDeviceDescription* pkDescription, DevicePtr spDevice,
                                       uint32_t uiUsage)
    : NiInputKeyboard(pkDescription), m_spDevice(std::move(spDevice))
{
    m_uiStatus = SetUpDevice(*m_spDevice, DataFormat::Keyboard, uiUsage, [] { return true; });
}

NiInputDI8Keyboard::~NiInputDI8Keyboard()
{
    if (m_spDevice)
        m_spDevice->Unacquire();
}

uint32_t NiInputDI8Keyboard::Acquire()
{
    if (!m_spDevice)
        return NIIERR_INVALIDDEVICE;
    return AcquireResult(*m_spDevice);
}

void NiInputDI8Keyboard::Unacquire()
{
    if (m_spDevice)
        m_spDevice->Unacquire();
}

// Latches first, so that the presses and releases below are judged against the previous read. When
// the device is lost no key is touched, and the keys keep their last state.
uint32_t NiInputDI8Keyboard::ReadState()
{
    LatchState();
    if (!m_spDevice)
        return m_uiStatus = NIIERR_INVALIDDEVICE;
    uint8_t aucState[256];
    const HRESULT hr = m_spDevice->GetDeviceState(sizeof(aucState), aucState);
    if (Succeeded(hr))
    {
        for (uint32_t dik = 0; dik < 256; ++dik)
        {
            // Example: DirectInput code 0x56 becomes engine key 84, while 0x54 is not in the
            // table, gives 0 and is skipped.
            const uint8_t key = NiDI8InputSystem::EngineKeyCode(static_cast<uint8_t>(dik));
            if (key == 0)
                continue; // codes without a key
            if (aucState[dik])
                KeyPressed(key);
            else
                KeyReleased(key);
        }
        return m_uiStatus = NIIERR_OK;
    }
    if (IsLost(hr))
    {
        // Tries to regain the keyboard for the next read; this read still reports the loss, since
        // it brought no data.
        m_spDevice->Acquire();
        return m_uiStatus = NIIERR_DEVICELOST;
    }
    return m_uiStatus = NIIERR_OK;
}

// Game pad.
NiInputDI8GamePad::NiInputDI8GamePad(InputDeviceDescription* pkDescription, DevicePtr spDevice,
                                     uint32_t uiSlot, int32_t iLow, int32_t iHigh)
    : NiInputGamePad(pkDescription, iLow, iHigh), m_spDevice(std::move(spDevice)), m_uiSlot(uiSlot)
{
    // DirectInput counts the dead zone in ten-thousandths of the range from the centre, so 2500
    // ignores the inner quarter of the travel.
    if (Succeeded(m_spDevice->SetDeadZone(2500)))
        m_uiStatus = AcquireResult(*m_spDevice);
    else
    {
        m_spDevice->Unacquire();
        m_uiStatus = NIIERR_DEVICELOST; // opens, but is not acquired
    }
    m_spDevice->SetRange(iLow, iHigh);
    for (NiInputAxis& a : m_akAxes)
    {
        a.m_iRawMin = iLow;
        a.m_iRawMax = iHigh;
        a.m_iLow = iLow;
        a.m_iHigh = iHigh;
    }
}

NiInputDI8GamePad::~NiInputDI8GamePad()
{
    if (m_spDevice)
        m_spDevice->Unacquire();
}

// Also keeps m_eState in step: READY on success, LOST when the pad is gone. Its list of loss codes
// differs from IsLost, as it includes an unplugged pad; other failures leave the state alone and
// give NIIERR_INVALIDDEVICE.
uint32_t NiInputDI8GamePad::Acquire()
{
    if (!m_spDevice)
        return NIIERR_INVALIDDEVICE;
    const HRESULT hr = m_spDevice->Acquire();
    if (Succeeded(hr))
    {
        m_eState = READY;
        return NIIERR_OK;
    }
    if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED || hr == DIERR_UNPLUGGED)
    {
        m_eState = LOST;
        return NIIERR_GAMEPADLOST;
    }
    return NIIERR_INVALIDDEVICE;
}

void NiInputDI8GamePad::Unacquire()
{
    if (m_spDevice)
        m_spDevice->Unacquire();
}

uint32_t NiInputDI8GamePad::ReadState()
{
    ClearWentDown();
    if (!m_spDevice)
        return m_uiStatus = NIIERR_INVALIDDEVICE;
    // Acquires on each read, so a pad that was plugged in again recovers without a call to
    // HandleLostDevices.
    const uint32_t uiAcquire = Acquire();
    if (uiAcquire != NIIERR_OK)
        return m_uiStatus = uiAcquire;
    if (!Succeeded(m_spDevice->Poll()))
        return m_uiStatus;
    DeviceObjectData akData[17];
    // Goes in as the capacity of akData and comes back as the number of records written.
    uint32_t uiCount = 17;
    m_spDevice->GetDeviceData(akData, uiCount);
    // No records means that nothing changed, not that the controls were released: held buttons and
    // axis positions stay and are just latched.
    if (uiCount == 0)
    {
        LatchState();
        return m_uiStatus = NIIERR_OK;
    }
    // The masks must be empty before HandleAction marks controls in them, because the two loops
    // below latch exactly the controls left unmarked.
    ClearChanged();
    for (uint32_t i = 0; i < uiCount; ++i)
        HandleAction(akData[i].appData, akData[i].data);
    for (uint32_t b = 0; b < NIGP_NUMBUTTONS; ++b)
        if (!(m_uiButtonsChanged & (1u << b)))
            m_akButtons[b].Latch();
    for (uint32_t a = 0; a < AXIS_COUNT; ++a)
        if (!(m_uiAxesChanged & (1u << a)))
            m_akAxes[a].Latch();
    return m_uiStatus = NIIERR_OK;
}

// Sorts a record by the action index that BuildDefaultActionFormat stored: below 8 an axis, 8 the
// hat, 9 to 20 a button. Higher values are ignored.
void NiInputDI8GamePad::HandleAction(uintptr_t uiAppData, uint32_t uiData)
{
    if (uiAppData < 8)
    {
        SetAxis(static_cast<uint32_t>(uiAppData), static_cast<int32_t>(uiData));
        MarkAxisChanged(static_cast<uint32_t>(uiAppData));
        return;
    }
    if (uiAppData == 8)
    {
        // The hat in hundredths of degrees: up, down, left and right as pad buttons 0 to 3.
        for (uint32_t b = NIGP_LUP; b <= NIGP_LRIGHT; ++b)
            MarkButtonChanged(b);
        bool up, down, left, right;
        // Only the eight exact directions and the centre are known; 31500, for example, is 315
        // degrees and presses up and left together.
        switch (uiData)
        {
        case 0: up = true, down = false, left = false, right = false; break;
        case 4500: up = true, down = false, left = false, right = true; break;
        case 9000: up = false, down = false, left = false, right = true; break;
        case 13500: up = false, down = true, left = false, right = true; break;
        case 18000: up = false, down = true, left = false, right = false; break;
        case 22500: up = false, down = true, left = true, right = false; break;
        case 27000: up = false, down = false, left = true, right = false; break;
        case 31500: up = true, down = false, left = true, right = false; break;
        case kPovCentred: up = down = left = right = false; break;
        default: return; // the buttons stay as they are
        }
        SetButton(NIGP_LUP, up ? 255 : 0);
        SetButton(NIGP_LDOWN, down ? 255 : 0);
        SetButton(NIGP_LLEFT, left ? 255 : 0);
        SetButton(NIGP_LRIGHT, right ? 255 : 0);
        return;
    }
    // Listed in the order of entries 9 to 20 of kDefaultActions: index 9 picks NIGP_RUP, index 20
    // picks NIGP_B.
    static constexpr uint32_t kButtons[] = {NIGP_RUP, NIGP_RDOWN, NIGP_RLEFT, NIGP_RRIGHT,
                                            NIGP_L1,  NIGP_R1,    NIGP_START, NIGP_SELECT,
                                            NIGP_L2,  NIGP_R2,    NIGP_A,     NIGP_B};
    if (uiAppData >= 9 && uiAppData <= 20)
    {
        const uint32_t b = kButtons[uiAppData - 9];
        // Pad buttons hold a pressure value, so a digital press is stored as full pressure, 255.
        SetButton(b, uiData ? 255 : 0);
        MarkButtonChanged(b);
    }
}
