/*
 * Tests the input layer from its parts upwards: axis, keyboard, game pad and record pool are
 * driven directly, then whole input systems are fed through SDL. Events go from Push into SDL's
 * queue, and a later read turns them into device state or, in mapped mode, into queued action
 * records. So a test pushes first, reads next and looks last. SDL's queue and its virtual pads are
 * shared by the whole process. The last test adds a renderer on a recording driver to watch its
 * resets.
 */
#include "engine/app/NiDI8InputSystem.h"
#include "engine/app/NiInputAction.h"
#include "engine/app/NiInputDevice.h"
#include "engine/dx9/NiDX9OnscreenTarget.h"
#include "engine/dx9/tests/DX9TestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace
{
// Only the addresses of these two are used, as non-null instance and window handles.
int g_instance = 0;
int g_inputSystemWindow = 0;

// With a map the system starts in mapped mode, without one in immediate mode. The usage flags ask
// for foreground, nonexclusive access, so losing the focus loses the devices. The result is null
// when creation fails, which callers check first.
NiPointer<NiInputSystem> CreateSystem(InputActionMap* map = nullptr)
{
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    NiDI8InputSystem::DI8CreateParams params;
    params.m_uiKeyboardUsage = NIIUSAGE_FOREGROUND | NIIUSAGE_NONEXCLUSIVE;
    params.m_uiMouseUsage = NIIUSAGE_FOREGROUND | NIIUSAGE_NONEXCLUSIVE;
    params.m_pvInstance = &g_instance;
    params.m_hWnd = &g_inputSystemWindow;
    params.m_spActionMap = map;
    return NiDI8InputSystem::Create(&params);
}

// Queues one SDL event. The meaning of a and b depends on the type: relative x and y for motion,
// the vertical step for the wheel, a scancode for keys, the window event for window events. Other
// types use neither.
void Push(Uint32 type, int a = 0, int b = 0)
{
    SDL_Event e;
    // Fields not set below must be zero, not stack contents.
    SDL_zero(e);
    e.type = type;
    if (type == SDL_MOUSEMOTION)
    {
        e.motion.xrel = a;
        e.motion.yrel = b;
    }
    else if (type == SDL_MOUSEWHEEL)
        e.wheel.y = a;
    else if (type == SDL_KEYDOWN || type == SDL_KEYUP)
        e.key.keysym.scancode = static_cast<SDL_Scancode>(a);
    else if (type == SDL_WINDOWEVENT)
        e.window.event = static_cast<Uint8>(a);
    SDL_PushEvent(&e);
}

// Attaches the given number of virtual controllers for as long as it lives. It has to be made
// before the input system, which has its pads as soon as it is created.
struct VirtualPads
{
    std::vector<int> ids;
    explicit VirtualPads(int count)
    {
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        for (int i = 0; i < count; ++i)
        {
            SDL_VirtualJoystickDesc desc;
            SDL_zero(desc);
            desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            desc.name = "Virtual Pad";
            // Keeps the instance id, which stays with a pad, and not the device index, which
            // shifts when others go.
            ids.push_back(SDL_JoystickGetDeviceInstanceID(SDL_JoystickAttachVirtualEx(&desc)));
        }
    }
    ~VirtualPads()
    {
        // Counts down because detaching a pad moves the higher indices down, so counting up would
        // skip some.
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
};
} // namespace

TEST(InputAxis, DeadZoneAndOutputRange)
{
    NiInputAxis axis;
    axis.m_iRawMin = 0;
    axis.m_iRawMax = 255;
    axis.m_iLow = -100;
    axis.m_iHigh = 100;
    // Raw 102 to 154 is the dead zone and gives 0. Just outside it the output starts at -1 and 1
    // and reaches -100 and 100 at the ends, so there is no jump at the edge.
    const std::pair<int, int> cases[] = {{0, -100}, {1, -100}, {101, -1}, {102, 0},
                                         {128, 0},  {154, 0},  {155, 1},  {255, 100}};
    for (auto [raw, value] : cases)
    {
        axis.SetRaw(raw, false);
        EXPECT_EQ(axis.m_iValue, value) << "raw " << raw;
    }
    // The stored raw value stays 0, as read; only the output is inverted. The previous raw value
    // equals that of the loop's last case, 255.
    axis.SetRaw(0, true); // inverted: 0 reads as 255
    EXPECT_EQ(axis.m_iValue, 100);
    EXPECT_EQ(axis.m_iPrevRawValue, 255);
    EXPECT_EQ(axis.m_iRawValue, 0);
}

TEST(InputKeyboard, ModifiersAndCapsLock)
{
    // The keyboard gets by without an owning system here, as its state is changed only through
    // direct calls.
    NiPointer<NiInputKeyboard> kb = new NiInputKeyboard(nullptr);
    kb->KeyPressed(NiInputKeyboard::KEY_CAPITAL);
    EXPECT_TRUE(kb->GetCapsLock());
    // Two separate things: the lock flips on each new press and survives the release, while the
    // modifier bit only says that the key is held. At the end of this test the bit is set although
    // the lock is off.
    EXPECT_EQ(kb->GetModifiers(), NiInputKeyboard::KMOD_CAPS_LOCK);
    kb->KeyReleased(NiInputKeyboard::KEY_CAPITAL);
    EXPECT_EQ(kb->GetModifiers(), 0u);
    kb->KeyPressed(NiInputKeyboard::KEY_CAPITAL);
    EXPECT_FALSE(kb->GetCapsLock());
    kb->KeyPressed(NiInputKeyboard::KEY_CAPITAL); // already down: nothing
    EXPECT_FALSE(kb->GetCapsLock());
    kb->KeyPressed(NiInputKeyboard::KEY_RSHIFT);
    EXPECT_EQ(kb->GetModifiers(), NiInputKeyboard::KMOD_CAPS_LOCK | NiInputKeyboard::KMOD_RSHIFT);
}

TEST(InputGamePad, ButtonThresholdAndMasks)
{
    NiPointer<NiInputGamePad> pad = new NiInputGamePad(nullptr, -100, 100);
    // 32 is the lowest value that counts as pressed. A smaller one is still stored, but leaves the
    // button up.
    pad->SetButton(NiInputGamePad::NIGP_A, 31);
    EXPECT_FALSE(pad->GetButton(NiInputGamePad::NIGP_A).m_bPressed);
    EXPECT_EQ(pad->GetButton(NiInputGamePad::NIGP_A).m_ucValue, 31);
    pad->SetButton(NiInputGamePad::NIGP_A, 32);
    EXPECT_TRUE(pad->GetButton(NiInputGamePad::NIGP_A).m_bPressed);
    EXPECT_TRUE(pad->ButtonWentDown(NiInputGamePad::NIGP_A));
    EXPECT_EQ(pad->GetButtonsHeld(), 1u << NiInputGamePad::NIGP_A);
    pad->SetButton(NiInputGamePad::NIGP_B, 255);
    // The stamp is the mask of buttons already held when this one went down, here A alone.
    // Releasing A also takes its bit out of B's stamp.
    EXPECT_EQ(pad->GetButton(NiInputGamePad::NIGP_B).m_uiStamp, 1u << NiInputGamePad::NIGP_A);
    pad->ClearButton(NiInputGamePad::NIGP_A);
    EXPECT_EQ(pad->GetButton(NiInputGamePad::NIGP_B).m_uiStamp, 0u);
    EXPECT_EQ(pad->GetButtonsHeld(), 1u << NiInputGamePad::NIGP_B);
}

TEST(InputPool, BlocksDoubleAndReturningTwiceKeepsOneEntry)
{
    InputPool<NiActionData> pool;
    std::vector<NiActionData*> taken;
    for (int i = 0; i < 9; ++i)
        taken.push_back(pool.Take());
    // The ninth Take finds the first block of 8 used up and adds 16. That leaves 24 - 9 = 15 free,
    // and 16 after one return; returning the same record again must not raise it, or it could be
    // handed out twice.
    EXPECT_EQ(pool.GetTotalCount(), 24u); // 8 + 16
    pool.Return(taken[0]);
    pool.Return(taken[0]);
    EXPECT_EQ(pool.GetFreeCount(), 16u);
    // The pool did not create this record, so it refuses it; otherwise a later Take could hand out
    // a dead local.
    NiActionData outside;
    pool.Return(&outside);
    EXPECT_EQ(pool.GetFreeCount(), 16u);
}

TEST(DI8InputSystem, FactoryNeedsItsOwnParametersAndAWindow)
{
    // The base parameters lack what this factory needs, so it refuses them just as it does null,
    // and returns null.
    NiInputSystem::CreateParams plain;
    EXPECT_EQ(NiDI8InputSystem::Create(&plain), nullptr);
    EXPECT_EQ(NiDI8InputSystem::Create(nullptr), nullptr);
    NiDI8InputSystem::DI8CreateParams noWindow;
    noWindow.m_pvInstance = &g_instance;
    EXPECT_EQ(NiDI8InputSystem::Create(&noWindow), nullptr);
    // Indices up to 20 are accepted; 21 is the first one refused.
    EXPECT_FALSE(noWindow.SetActionName(21, "x"));
    EXPECT_TRUE(noWindow.SetActionName(20, "Jump"));
}

TEST(DI8InputSystem, KeyCodeTable)
{
    // The engine's codes close the gaps in DirectInput's. Up to 0x53 (83) they are equal here,
    // then 0x56 follows directly as 84. A code without a key, such as 0x54, gives 0.
    EXPECT_EQ(NiDI8InputSystem::EngineKeyCode(0x01), 1);
    EXPECT_EQ(NiDI8InputSystem::EngineKeyCode(0x53), 83);
    EXPECT_EQ(NiDI8InputSystem::EngineKeyCode(0x56), 84);
    EXPECT_EQ(NiDI8InputSystem::EngineKeyCode(0x58), 86);
    EXPECT_EQ(NiDI8InputSystem::EngineKeyCode(0x9D), 107);
    EXPECT_EQ(NiDI8InputSystem::EngineKeyCode(0xB8), 118);
    EXPECT_EQ(NiDI8InputSystem::EngineKeyCode(0xED), 144);
    EXPECT_EQ(NiDI8InputSystem::EngineKeyCode(0x54), 0);
    EXPECT_STREQ(NiDI8InputSystem::DirectInputKeyName(0x01), "DIK_ESCAPE");
    EXPECT_STREQ(NiDI8InputSystem::DirectInputKeyName(0x54), "*** UNKNOWN ***");
}

TEST(DI8InputSystem, MouseReadsSumTheMotionOfOneRead)
{
    NiPointer<NiInputSystem> system = CreateSystem();
    ASSERT_NE(system, nullptr);
    // The result of the enumeration is handed out once; asking again says that none is complete.
    EXPECT_EQ(system->CheckEnumeration(), NIIERR_OK);
    EXPECT_EQ(system->CheckEnumeration(), NIIERR_ENUM_NOTCOMPLETE);
    NiInputMouse* mouse = system->OpenMouse();
    ASSERT_NE(mouse, nullptr);
    // Opening an open mouse returns the same object.
    EXPECT_EQ(system->OpenMouse(), mouse);

    Push(SDL_MOUSEMOTION, 3, 0);
    Push(SDL_MOUSEMOTION, -5, 0);
    Push(SDL_MOUSEWHEEL, 1);
    EXPECT_EQ(system->ReadAllDevices(), NIIERR_OK);
    // The motions of one read are added up, 3 - 5 = -2, and one wheel step counts 120.
    EXPECT_EQ(mouse->GetPositionDelta(NiInputMouse::NIM_AXIS_X), -2);
    EXPECT_EQ(mouse->GetPositionDelta(NiInputMouse::NIM_AXIS_Y), 0);
    EXPECT_EQ(mouse->GetPositionDelta(NiInputMouse::NIM_AXIS_Z), 120);
    // Deltas belong to a single read, so one without new motion sets them back to 0.
    system->ReadAllDevices();
    EXPECT_EQ(mouse->GetPositionDelta(NiInputMouse::NIM_AXIS_X), 0);

    // 70 motions are more than one read can take, so the mouse reports a failed read.
    for (int i = 0; i < 70; ++i)
        Push(SDL_MOUSEMOTION, 1, 0);
    system->ReadAllDevices();
    EXPECT_EQ(mouse->GetStatus(), NIIERR_READFAILED);
    Push(SDL_MOUSEMOTION, 1, 0);
    system->ReadAllDevices();
    EXPECT_EQ(mouse->GetPositionDelta(NiInputMouse::NIM_AXIS_X), 1); // the rest was discarded
}

TEST(DI8InputSystem, LostMouseIsReportedAndAcquiredAgain)
{
    NiPointer<NiInputSystem> system = CreateSystem();
    ASSERT_NE(system, nullptr);
    NiInputMouse* mouse = system->OpenMouse();
    ASSERT_NE(mouse, nullptr);
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(system->ReadAllDevices(), NIIERR_DEVICELOST);
    // Acquiring again can't succeed while the focus is away. Once it is back, HandleLostDevices
    // works without a read in between.
    EXPECT_EQ(system->HandleLostDevices(), NIIERR_DEVICELOST);
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(system->HandleLostDevices(), NIIERR_OK);
    EXPECT_EQ(system->ReadAllDevices(), NIIERR_OK);
}

TEST(DI8InputSystem, KeyboardReadsKeysAndHandsModifiersToTheMouse)
{
    NiPointer<NiInputSystem> system = CreateSystem();
    ASSERT_NE(system, nullptr);
    NiInputKeyboard* kb = system->OpenKeyboard();
    NiInputMouse* mouse = system->OpenMouse();
    ASSERT_NE(kb, nullptr);
    ASSERT_NE(mouse, nullptr);
    Push(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT);
    Push(SDL_KEYDOWN, SDL_SCANCODE_Q);
    system->ReadAllDevices();
    EXPECT_TRUE(kb->KeyWasPressed(NiInputKeyboard::KEY_Q));
    // The keyboard's modifiers sit eight bits higher in the mouse's. They arrive in the same read
    // as the key and vanish in the read that sees it released.
    EXPECT_EQ(mouse->GetModifiers(), NiInputKeyboard::KMOD_LSHIFT << 8);
    Push(SDL_KEYUP, SDL_SCANCODE_Q);
    Push(SDL_KEYUP, SDL_SCANCODE_LSHIFT);
    system->ReadAllDevices();
    EXPECT_TRUE(kb->KeyWasReleased(NiInputKeyboard::KEY_Q));
    EXPECT_EQ(mouse->GetModifiers(), 0u);
}

TEST(DI8InputSystem, GamePadsFillEightSlotsAndTheHatDrivesTheFourPadButtons)
{
    VirtualPads pads(9);
    NiPointer<NiInputSystem> system = CreateSystem();
    ASSERT_NE(system, nullptr);
    // Nine pads meet eight slots. The system is still created with all slots filled, and only the
    // last error tells that one was left out.
    EXPECT_EQ(system->GetLastError(), NIIERR_ALLSLOTSUSED);
    for (uint32_t slot = 0; slot < 8; ++slot)
        EXPECT_NE(system->GetGamePad(slot), nullptr) << slot;
    auto* pad = static_cast<NiInputDI8GamePad*>(system->OpenGamePad(8, 0));
    ASSERT_NE(pad, nullptr);
    // Opening gives the pad already in slot 0, not a second object for it.
    EXPECT_EQ(pad, system->GetGamePad(0));

    // Control 8 is the hat, its value an angle in hundredths of a degree clockwise from up. 4500
    // is 45 degrees, so up and right are both down.
    pad->HandleAction(8, 4500);
    EXPECT_TRUE(pad->ButtonIsDown(NiInputGamePad::NIGP_LUP));
    EXPECT_TRUE(pad->ButtonIsDown(NiInputGamePad::NIGP_LRIGHT));
    EXPECT_FALSE(pad->ButtonIsDown(NiInputGamePad::NIGP_LDOWN));
    EXPECT_FALSE(pad->ButtonIsDown(NiInputGamePad::NIGP_LLEFT));
    pad->HandleAction(8, 1234); // not a direction: the buttons stay
    EXPECT_TRUE(pad->ButtonIsDown(NiInputGamePad::NIGP_LUP));
    // The hat's centred value, which releases the direction buttons.
    pad->HandleAction(8, 0xFFFFFFFFu);
    EXPECT_FALSE(pad->ButtonIsDown(NiInputGamePad::NIGP_LUP));
    pad->HandleAction(15, 1); // START
    EXPECT_TRUE(pad->ButtonIsDown(NiInputGamePad::NIGP_START));

    // A real button of the first pad through a read.
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(pads.ids[0]);
    ASSERT_NE(joystick, nullptr);
    // SDL's BACK arrives as SELECT, and the lowest stick value, -32768, as the axis's low end,
    // -100.
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_BACK, 1);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    system->ReadAllDevices();
    EXPECT_TRUE(pad->ButtonIsDown(NiInputGamePad::NIGP_SELECT));
    EXPECT_EQ(pad->GetAxis(0).m_iValue, -100);
}

TEST(DI8InputSystem, MappedModeQueuesActionRecordsInOrder)
{
    NiPointer<InputActionMap> map = new InputActionMap("test", 0);
    // The 7 and the 99 come back in each record as m_uiAppData and m_uiContext, so the receiver
    // can tell which action fired.
    map->AddAction("Fire", 7, NIIS_KEYBOARD | 57 /* space */, 0, 0, 0, 0, 99, 0, 0, 0);
    map->AddAction("Look", 8, NIIS_MOUSE | 1, 0, 0, 0, 0, 0, 0, 0, 0);
    // An action without a control stays in the map as entry 2, but is marked as not supported.
    map->AddAction("Nothing", 9, NIIS_KEYBOARD | NIIS_NO_CONTROL, 0, 0, 0, 0, 0, 0, 0, 0);
    NiPointer<NiInputSystem> system = CreateSystem(map);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetMode(), NiInputSystem::MAPPED);
    system->OpenKeyboard();
    system->OpenMouse();
    EXPECT_EQ(map->GetAction(2)->m_eBindState, InputAction::NOT_SUPPORTED);
    EXPECT_EQ(system->PopActionData(), nullptr);

    Push(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    Push(SDL_MOUSEMOTION, 4, 0);
    system->ReadAllDevicesMapped();
    ASSERT_EQ(system->GetActionDataCount(), 2u);
    NiActionData* first = system->PopActionData();
    NiActionData* second = system->PopActionData();
    // Records come out in the order they were queued, with rising sequence numbers. A pressed key
    // has the value 255, an axis its motion.
    EXPECT_EQ(first->m_uiAppData, 7u);
    EXPECT_EQ(first->m_uiValue, 255u);
    EXPECT_EQ(first->m_uiContext, 99u);
    EXPECT_EQ(second->m_uiAppData, 8u);
    EXPECT_EQ(second->m_uiValue, 4u);
    EXPECT_LT(first->m_uiSequence, second->m_uiSequence);
    // Popped records belong to the pool and go back to it one by one; ReleaseActionData below does
    // this for those still queued.
    system->ReturnActionData(first);
    system->ReturnActionData(second);

    system->ReadAllDevicesMapped(); // nothing changed: the key stays down, no motion
    ASSERT_EQ(system->GetActionDataCount(), 1u); // the mouse axis went back to 0
    EXPECT_EQ(system->GetFirstActionData()->m_uiAppData, 8u);
    system->ReleaseActionData();
    EXPECT_EQ(system->AssignActionMap(nullptr), NIIERR_OK);
    EXPECT_EQ(system->GetMode(), NiInputSystem::IMMEDIATE);
}

namespace
{
// Adds nothing to the fixture it gets its driver and renderer from; it only gives the test its own
// suite name.
struct DeviceDialogOpen : dx9test::DX9Test
{
};
} // namespace

TEST_F(DeviceDialogOpen, FullScreenRendererIsAWindowWhileTheDialogIsOpen)
{
    ASSERT_NE(Create(FullScreen(800, 600, 60)), nullptr) << NiDX9Renderer::GetLastErrorString();
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    NiDI8InputSystem::DI8CreateParams params;
    params.m_pvInstance = &g_instance;
    params.m_hWnd = &g_inputSystemWindow;
    params.m_spRenderer = static_cast<NiDX9Renderer*>(renderer);
    NiPointer<NiInputSystem> system = NiDI8InputSystem::Create(&params);
    ASSERT_NE(system, nullptr);
    // The log also holds earlier resets, so the checks start from this count.
    const size_t resetsBefore = driver.LogLines("Reset").size();
    // Takes system by reference, so the same lambda works on the second system assigned further
    // down.
    auto Dialog = [&system]
    {
        return static_cast<NiDI8InputSystem*>(static_cast<NiInputSystem*>(system))
            ->ShowDeviceConfiguration();
    };
    EXPECT_EQ(Dialog(), NIIERR_OK);
    const std::vector<std::string> resets = driver.LogLines("Reset");
    // One reset goes to a 640-wide window for the dialog, the other back to full screen. The
    // checks below show that size and refresh rate are restored as well.
    ASSERT_EQ(resets.size(), resetsBefore + 2);
    EXPECT_NE(resets[resetsBefore].find("640"), std::string::npos) << resets[resetsBefore];
    const platform::D3DPRESENT_PARAMETERS& params2 =
        renderer->GetBackBufferTarget()->GetPresentParameters();
    EXPECT_FALSE(params2.Windowed);
    EXPECT_EQ(params2.BackBufferWidth, 800u);
    EXPECT_EQ(params2.BackBufferHeight, 600u);
    EXPECT_EQ(params2.FullScreen_RefreshRateInHz, 60u);

    // A windowed renderer stays as it is.
    system = nullptr;
    // The system, the parameters and the fixture each refer to the old renderer; all three let go
    // before the next one is created.
    params.m_spRenderer = nullptr;
    renderer = nullptr;
    ASSERT_NE(Create(Windowed()), nullptr);
    params.m_spRenderer = static_cast<NiDX9Renderer*>(renderer);
    system = NiDI8InputSystem::Create(&params);
    ASSERT_NE(system, nullptr);
    const size_t windowedBefore = driver.LogLines("Reset").size();
    Dialog();
    // No new reset: a renderer that is already windowed needs no switch for the dialog.
    EXPECT_EQ(driver.LogLines("Reset").size(), windowedBefore);
    system = nullptr;
}
