// The frame's input step: reading the devices by mode, re-acquiring lost ones, the default quit
// keys, Tab and the game pads' START with SELECT. Keys and pads come as SDL events through the
// platform input layer.
#include "engine/app/NiApplication.h"
#include "engine/app/NiDI8InputSystem.h"
#include "engine/app/NiInputAction.h"
#include "engine/app/NiInputDevice.h"
#include "platform/win32/WindowMessageQueue.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace
{
int g_window = 0;

class InputApplication : public NiApplication
{
public:
    InputApplication() : NiApplication("input", 64, 48) {}
    // There is no window in these tests; the input system only needs a handle.
    std::unique_ptr<NiInputSystem::CreateParams> GetInputSystemCreateParams() override
    {
        std::unique_ptr<NiInputSystem::CreateParams> params =
            NiApplication::GetInputSystemCreateParams();
        static_cast<NiDI8InputSystem::DI8CreateParams*>(params.get())->m_hWnd = &g_window;
        return params;
    }
    void ToggleInputMode() override
    {
        ++toggles;
        NiApplication::ToggleInputMode();
    }
    int toggles = 0;
};

struct ApplicationInputTest : ::testing::Test
{
    void SetUp() override
    {
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
        platform::ClearMessageQueue();
    }
    void TearDown() override { platform::ClearMessageQueue(); }

    static void Key(Uint32 type, SDL_Scancode code)
    {
        SDL_Event e;
        SDL_zero(e);
        e.type = type;
        e.key.keysym.scancode = code;
        SDL_PushEvent(&e);
    }
    static void Focus(Uint8 event)
    {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        SDL_PushEvent(&e);
    }
    // One input step of the frame; the number of WM_DESTROY messages it posted.
    static int Step(NiApplication& app)
    {
        app.UpdateInput();
        app.ProcessInput();
        int destroys = 0;
        platform::WindowMessage message;
        while (platform::PeekMessage(&message, true))
            if (message.message == platform::WM_DESTROY)
                ++destroys;
        return destroys;
    }
};

struct VirtualPad
{
    SDL_Joystick* joystick = nullptr;
    VirtualPad()
    {
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Virtual Pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
        if (!joystick)
            joystick = SDL_JoystickOpen(index);
    }
    ~VirtualPad()
    {
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    void Button(SDL_GameControllerButton button, bool down)
    {
        SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0);
    }
};
} // namespace

TEST_F(ApplicationInputTest, QuitKeysCloseTheWindowOnceAndTabTogglesTheMode)
{
    InputApplication app;
    ASSERT_TRUE(app.CreateInputSystem());
    ASSERT_NE(app.GetInputSystem()->GetKeyboard(), nullptr);
    EXPECT_EQ(app.GetInputSystem()->GetKeyboardUsage(), 0x90000000u);
    EXPECT_EQ(app.GetInputSystem()->GetMouseUsage(), 0x90000000u);

    struct Case
    {
        SDL_Scancode key;
        int destroys;
        int toggles;
    };
    const Case cases[] = {{SDL_SCANCODE_Q, 1, 0},
                          {SDL_SCANCODE_ESCAPE, 1, 0},
                          {SDL_SCANCODE_TAB, 0, 1},
                          {SDL_SCANCODE_W, 0, 0}};
    for (const Case& c : cases)
    {
        app.toggles = 0;
        Key(SDL_KEYDOWN, c.key);
        EXPECT_EQ(Step(app), c.destroys) << c.key;
        EXPECT_EQ(app.toggles, c.toggles) << c.key;
        // Held down, the key does not count again.
        EXPECT_EQ(Step(app), 0) << c.key;
        EXPECT_EQ(app.toggles, c.toggles) << c.key;
        Key(SDL_KEYUP, c.key);
        EXPECT_EQ(Step(app), 0) << c.key;
    }

    // Q and Tab together: the window closes and the mode stays.
    Key(SDL_KEYDOWN, SDL_SCANCODE_TAB);
    Key(SDL_KEYDOWN, SDL_SCANCODE_Q);
    app.toggles = 0;
    EXPECT_EQ(Step(app), 1);
    EXPECT_EQ(app.toggles, 0);
}

TEST_F(ApplicationInputTest, ReadsFollowTheModeAndTabLeavesMappedMode)
{
    InputApplication app;
    ASSERT_TRUE(app.CreateInputSystem());
    NiInputSystem* input = app.GetInputSystem();
    EXPECT_EQ(input->ToggleMode(), NIIERR_NOACTIONMAP); // no map: stays immediate
    EXPECT_EQ(input->GetMode(), NiInputSystem::IMMEDIATE);

    NiPointer<InputActionMap> map = new InputActionMap("keys", 0);
    map->AddAction("Fire", 7, NIIS_KEYBOARD | 57 /* space */, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(input->AssignActionMap(map), NIIERR_MAPPED);
    Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    Step(app);
    EXPECT_EQ(input->GetActionDataCount(), 1u); // a mapped read

    Key(SDL_KEYDOWN, SDL_SCANCODE_TAB);
    Step(app);
    EXPECT_EQ(app.toggles, 1);
    EXPECT_EQ(input->GetMode(), NiInputSystem::IMMEDIATE);
    EXPECT_EQ(input->GetActionDataCount(), 0u); // the queue went back to the pool
    Key(SDL_KEYUP, SDL_SCANCODE_SPACE);
    Step(app);
    EXPECT_EQ(input->GetActionDataCount(), 0u); // immediate reads queue nothing
    EXPECT_TRUE(input->GetKeyboard()->KeyWasReleased(57));

    EXPECT_EQ(input->ToggleMode(), NIIERR_OK);
    EXPECT_EQ(input->GetMode(), NiInputSystem::MAPPED);
    Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    Step(app);
    EXPECT_EQ(input->GetActionDataCount(), 1u);
    input->ReleaseActionData();
}

TEST_F(ApplicationInputTest, LostDevicesAreAcquiredAgainByTheInputStep)
{
    InputApplication app;
    ASSERT_TRUE(app.CreateInputSystem());
    Focus(SDL_WINDOWEVENT_FOCUS_LOST);
    Step(app);
    Focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    Step(app); // the read finds the devices lost; the step acquires them again
    Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(Step(app), 1);
    EXPECT_EQ(app.GetInputSystem()->GetKeyboard()->GetStatus(), NIIERR_OK);
}

TEST_F(ApplicationInputTest, StartWhileSelectIsHeldClosesTheWindow)
{
    VirtualPad pad;
    ASSERT_NE(pad.joystick, nullptr);
    InputApplication app;
    ASSERT_TRUE(app.CreateInputSystem());
    ASSERT_NE(app.GetInputSystem()->GetGamePad(0), nullptr);

    pad.Button(SDL_CONTROLLER_BUTTON_START, true); // START alone
    EXPECT_EQ(Step(app), 0);
    pad.Button(SDL_CONTROLLER_BUTTON_BACK, true); // SELECT after START: START did not go down
    EXPECT_EQ(Step(app), 0);
    pad.Button(SDL_CONTROLLER_BUTTON_START, false);
    EXPECT_EQ(Step(app), 0);
    pad.Button(SDL_CONTROLLER_BUTTON_START, true); // START while SELECT is held
    EXPECT_EQ(Step(app), 1);
    EXPECT_EQ(Step(app), 0);
}

TEST_F(ApplicationInputTest, EscapeEndsTheMainLoop)
{
    InputApplication app;
    ASSERT_TRUE(app.CreateInputSystem());
    Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    app.UpdateInput();
    app.ProcessInput();
    // The key's own messages, then the window's destruction and the quit message.
    int steps = 0;
    while (steps < 10 && app.RunFrameStep())
        ++steps;
    EXPECT_LT(steps, 10);
    EXPECT_EQ(platform::PendingMessageCount(), 0u);
}
