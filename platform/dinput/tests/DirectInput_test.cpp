/*
 * Feeds keyboard, mouse and game-pad devices with scripted input and checks the entries, states
 * and result codes they return. The fixture makes a new DirectInput object for each of its tests,
 * and its helpers build a mouse, push SDL events and drain a device's buffer. The devices collect
 * through an event watch, which SDL runs inside SDL_PushEvent, so a pushed mouse or key event can
 * be read at once without pumping the queue. The order matters: format and level are set first,
 * then the device is acquired, and only then does input count.
 */
#include "platform/dinput/DirectInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <map>

using namespace platform::dinput;

namespace
{
struct DirectInputTest : ::testing::Test
{
    std::unique_ptr<DirectInput> di;
    int token = 0;

    void SetUp() override
    {
        // Has to be set before SDL starts its video side, because SDL picks the driver then; the
        // final 1 overrides a value already in the environment.
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(DirectInput::Create(&token, DIRECTINPUT_VERSION, di), DI_OK);
    }
    void TearDown() override { di.reset(); }

    // Returns the mouse configured but not acquired, so a test decides when input starts to count.
    // The checks are EXPECT_ because gtest's ASSERT_ macros cannot be used in a function that
    // returns a value.
    DevicePtr Mouse(uint32_t buffer = 64, uint32_t coop = DISCL_FOREGROUND | DISCL_NONEXCLUSIVE)
    {
        DevicePtr d;
        EXPECT_EQ(di->CreateDevice(GUID_SysMouse, d), DI_OK);
        EXPECT_EQ(d->SetDataFormat(DataFormat::Mouse2), DI_OK);
        EXPECT_EQ(d->SetCooperativeLevel(nullptr, coop), DI_OK);
        EXPECT_EQ(d->SetBufferSize(buffer), DI_OK);
        return d;
    }
    static void Motion(int dx, int dy)
    {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_MOUSEMOTION;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        SDL_PushEvent(&e);
    }
    static void Focus(bool gained)
    {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_WINDOWEVENT;
        e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        SDL_PushEvent(&e);
    }
    // n goes in as the room in the array and comes back as the number of entries taken, which
    // trims the vector. Tests that expect a failure look at hr and ignore the entries.
    static std::vector<DeviceObjectData> ReadAll(Device& d, HRESULT* hr = nullptr)
    {
        std::vector<DeviceObjectData> data(256);
        uint32_t n = 256;
        const HRESULT r = d.GetDeviceData(data.data(), n);
        if (hr)
            *hr = r;
        data.resize(n);
        return data;
    }
};
} // namespace

TEST(DirectInputCreate, NeedsAnInstanceAndVersion8)
{
    std::unique_ptr<DirectInput> di;
    int token = 0;
    EXPECT_EQ(DirectInput::Create(nullptr, DIRECTINPUT_VERSION, di), DIERR_INVALIDPARAM);
    // Any version but 0x0800 in this position is the case under test; the refused calls must also
    // leave di null.
    EXPECT_EQ(DirectInput::Create(&token, 0x0700, di), DIERR_INVALIDPARAM);
    EXPECT_EQ(di, nullptr);
}

TEST_F(DirectInputTest, SystemMouseAndKeyboardAreAlwaysListed)
{
    std::vector<uint32_t> types;
    di->EnumDevices(DI8DEVCLASS_ALL, [&](const DeviceInstance& d) { types.push_back(d.devType & 0xFF); return true; },
                    DIEDFL_ATTACHEDONLY);
    // An assertion, since the indexing below needs two elements; it is "at least" because game
    // pads attached to the machine may be listed too.
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[0], DI8DEVTYPE_MOUSE);
    EXPECT_EQ(types[1], DI8DEVTYPE_KEYBOARD);
    DevicePtr none;
    EXPECT_EQ(di->CreateDevice(Guid{}, none), DIERR_DEVICENOTREG);
}

TEST_F(DirectInputTest, MouseBuffersRelativeMotionWheelAndButtonsOnlyWhileAcquired)
{
    DevicePtr mouse = Mouse();
    Motion(5, 0); // not acquired: lost
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    // Acquiring twice is harmless: DI_NOEFFECT is 1, which still counts as success.
    EXPECT_EQ(mouse->Acquire(), DI_NOEFFECT);
    Motion(3, -2);
    SDL_Event wheel;
    SDL_zero(wheel);
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    SDL_PushEvent(&wheel);
    SDL_Event button;
    SDL_zero(button);
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&button);

    const auto data = ReadAll(*mouse);
    // One motion gives an entry for X and one for Y, then come wheel and button: 2 + 1 + 1 = 4.
    // The motion of 5 sent before Acquire must not appear.
    ASSERT_EQ(data.size(), 4u);
    EXPECT_EQ(data[0].offset, DIMOFS_X);
    EXPECT_EQ(static_cast<int32_t>(data[0].data), 3);
    EXPECT_EQ(data[1].offset, DIMOFS_Y);
    EXPECT_EQ(static_cast<int32_t>(data[1].data), -2);
    EXPECT_EQ(data[2].offset, DIMOFS_Z);
    // SDL counts wheel notches, DirectInput counts 120 per notch.
    EXPECT_EQ(static_cast<int32_t>(data[2].data), 120);
    // SDL numbers the right button 3 and the middle one 2, so the index is not simply SDL's number
    // minus one; the expected offset is 12 + 1 = 13.
    EXPECT_EQ(data[3].offset, DIMOFS_BUTTON0 + 1); // right is DirectInput's second button
    EXPECT_EQ(data[3].data, 0x80u);
    EXPECT_LT(data[0].sequence, data[3].sequence);
}

TEST_F(DirectInputTest, FullBufferLosesEntriesAndReportsOverflowOnce)
{
    DevicePtr mouse = Mouse(4);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    // Six motions meet room for four entries, so the read yields 4 and reports the loss; the
    // second read finds the overflow flag already cleared.
    for (int i = 0; i < 6; ++i)
        Motion(1, 0);
    HRESULT hr;
    EXPECT_EQ(ReadAll(*mouse, &hr).size(), 4u);
    EXPECT_EQ(hr, DI_BUFFEROVERFLOW);
    ReadAll(*mouse, &hr);
    EXPECT_EQ(hr, DI_OK);
}

TEST_F(DirectInputTest, ForegroundDeviceIsLostWithTheFocusAndRefusedUntilItReturns)
{
    DevicePtr fg = Mouse();
    DevicePtr bg = Mouse(64, DISCL_BACKGROUND | DISCL_NONEXCLUSIVE);
    ASSERT_EQ(fg->Acquire(), DI_OK);
    ASSERT_EQ(bg->Acquire(), DI_OK);
    Focus(false);
    HRESULT hr;
    // The first read after the loss says INPUTLOST, later ones NOTACQUIRED, so a caller learns of
    // the loss just once.
    ReadAll(*fg, &hr);
    EXPECT_EQ(hr, DIERR_INPUTLOST);
    ReadAll(*fg, &hr);
    EXPECT_EQ(hr, DIERR_NOTACQUIRED);
    EXPECT_EQ(fg->Acquire(), DIERR_OTHERAPPHASPRIO);
    Motion(1, 1);
    EXPECT_EQ(ReadAll(*bg, &hr).size(), 2u); // background devices read on
    Focus(true);
    // DI_OK rather than DI_NOEFFECT shows that the returning focus does not reacquire the device
    // by itself; the caller must do it.
    EXPECT_EQ(fg->Acquire(), DI_OK);
}

TEST_F(DirectInputTest, KeyboardStateFollowsKeysWhileAcquired)
{
    DevicePtr kb;
    ASSERT_EQ(di->CreateDevice(GUID_SysKeyboard, kb), DI_OK);
    kb->SetDataFormat(DataFormat::Keyboard);
    kb->SetCooperativeLevel(nullptr, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE);
    uint8_t state[256];
    EXPECT_EQ(kb->GetDeviceState(256, state), DIERR_NOTACQUIRED);
    ASSERT_EQ(kb->Acquire(), DI_OK);
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_RCTRL;
    SDL_PushEvent(&e);
    ASSERT_EQ(kb->GetDeviceState(256, state), DI_OK);
    // The state is indexed by DirectInput key codes, not SDL scancodes. Right Ctrl is left Ctrl's
    // 0x1D plus 0x80, so the neighbouring check proves the two are kept apart.
    EXPECT_EQ(state[0x9D], 0x80);
    EXPECT_EQ(state[0x1D], 0);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
    kb->GetDeviceState(256, state);
    EXPECT_EQ(state[0x9D], 0);
    // The size must match the keyboard format's 256 bytes; 20 is the mouse format's size.
    EXPECT_EQ(kb->GetDeviceState(20, state), DIERR_INVALIDPARAM);
}

TEST_F(DirectInputTest, GamePadReadsThroughItsActionMap)
{
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Virtual Pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();

    ActionFormat format;
    format.bufferSize = 21;
    format.axisMin = -100;
    format.axisMax = 100;
    // Each pair is an application value and the semantic it asks for. The application value comes
    // back as appData in the entries and is the key used in the checks below.
    for (auto [app, semantic] : {std::pair<uintptr_t, uint32_t>{0, 0x09024204}, {8, 0x09004601},
                                 {19, 0xFF00440A}, {7, 0xFF004204}})
    {
        ActionEntry a;
        a.appData = app;
        a.semantic = semantic;
        format.actions.push_back(a);
    }
    DevicePtr pad;
    di->EnumDevicesBySemantics(nullptr, format, [&](const DeviceInstance& d, const DevicePtr& dev) {
        if ((d.devType & 0xFF) == DI8DEVTYPE_GAMEPAD)
            pad = dev;
        return true;
    }, 0);
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(pad->BuildActionMap(format), DI_OK);
    EXPECT_EQ(format.actions[0].how, DIAH_DEFAULT);
    EXPECT_EQ(format.actions[3].how, DIAH_UNMAPPED); // stick 4 has no control here
    ASSERT_EQ(pad->SetActionMap(format), DI_OK);
    ASSERT_EQ(pad->SetDeadZone(2500), DI_OK);
    ASSERT_EQ(pad->Acquire(), DI_OK);

    // The attach call returned a device index, while this lookup needs an instance id. It finds
    // only joysticks that are already open, so it relies on the pad device having opened this one.
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_LEFTSTICK, 1);
    // SDL applies virtual axis and button values at its next joystick update, so without this poll
    // the read would come too early.
    pad->Poll();
    const auto data = ReadAll(*pad);
    std::map<uintptr_t, uint32_t> byAction;
    for (const auto& d : data)
        byAction[d.appData] = d.data;
    // Full deflection of 32767 must reach axisMax, 100, even with a dead zone of 2500 out of
    // 10000.
    EXPECT_EQ(static_cast<int32_t>(byAction[0]), 100);
    // A hat reports an angle, and up is 0; a centred hat would be kPovCentred.
    EXPECT_EQ(byAction[8], 0u); // hat up
    EXPECT_EQ(byAction[19], 0x80u);

    SDL_JoystickDetachVirtual(index);
    SDL_PumpEvents();
    pad->Poll();
    // Released first so that the next Acquire is a fresh attempt, which must notice that the pad
    // is gone.
    pad->Unacquire();
    EXPECT_EQ(pad->Acquire(), DIERR_UNPLUGGED);
}
