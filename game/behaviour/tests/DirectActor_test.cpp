// The keyboard-steered actor: keys pressed as the window's SDL events pass the platform layer
// and the input translation into the event system's held-key list; each AI tick turns that
// list into an animation request for the actor the steered object points at.
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/PursuanceController.h"
#include "game/behaviour/ActorController.h"
#include "game/behaviour/DirectActorController.h"
#include "game/shell/AIControllerPrototypes.h"
#include "game/shell/EventSystemImpl.h"
#include "game/shell/InputSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include "platform/win32/WindowMessageQueue.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

// Animation numbers as they appear in the actor's target animation.
constexpr int32_t kDirectActorStand = 110, kDirectActorWalk = 114, kDead = 200, kDirectActorJumpUp = 146;

int32_t DirectActorAnim(const GameObject& o, int32_t id)
{
    bool found = false;
    return o.FindAnimCodeVariable(id, found);
}

// Sets up a chain of two objects: the controller knows the steered object, and that one's
// "interactorid" names the actor to move. Tests press keys, run ticks and read the result from the
// actor.
class DirectActorTest : public aitest::NavigationWorldTest
{
protected:
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        MakeWorld();
        // Messages left over from an earlier test would otherwise count as key presses in this
        // one.
        platform::ClearMessageQueue();
        INPUTSYSTEM().Enable();
        aitest::StartEvents();
        steering = new DirectActorController;
        steering->SetName("directactor");
        // Loading the settings also subscribes the controller to the timer; without it no tick
        // would reach it.
        ASSERT_TRUE(steering->LoadSettings());
        // The last argument is the starting heading, which the subscription test counts its turns
        // from.
        actor = MakeActor("walker", 1000.0f, 1000.0f, 1.0f);
        ASSERT_TRUE(actor);
        steered = Steer(actor);
    }
    void TearDown() override
    {
        // Keys are released while the input system is still enabled, so the releases get through
        // and no key stays held for the next test.
        ReleaseAll();
        INPUTSYSTEM().Disable();
        platform::ClearMessageQueue();
        steering = nullptr;
        actor.reset();
        steered.reset();
        NavigationWorldTest::TearDown();
    }

    // A plain object attached to the controller whose interaction partner is the target.
    ObjectPtr Steer(const ObjectPtr& target)
    {
        const ObjectPtr o = aitest::MakeObject(GameObjectManager::NewId());
        // A null target is stored as id 0, which lets a test attach an object that steers nobody.
        o->AddULongVariable("interactorid", target ? target->GetId() : 0);
        steering->AddObject(o->GetId());
        return o;
    }

    // The key goes down or up as the window reports it.
    void Key(SDL_Scancode key, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        // In SDL's event union this is the same storage as event.type, so both have to agree.
        event.key.type = event.type;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = key;
        std::vector<platform::WindowMessage> messages;
        // One SDL event may yield several window messages, or none, so the result is a list that
        // is passed on in order.
        platform::TranslateSdlEvent(event, messages);
        for (const platform::WindowMessage& message : messages)
            INPUTSYSTEM().ProcessMessage(message);
        // Just the presses are noted; ReleaseAll uses them to send the matching releases and then
        // empties the list.
        if (down)
            held.push_back(key);
    }
    void Hold(const std::vector<SDL_Scancode>& keys)
    {
        // Pressed in the order given, which matters: of two movement keys the later one wins.
        for (SDL_Scancode key : keys)
            Key(key, true);
    }
    void ReleaseAll()
    {
        for (SDL_Scancode key : std::vector<SDL_Scancode>(held))
            Key(key, false);
        held.clear();
        // The releases are only queued so far. An update of zero length delivers them without
        // moving the clock on.
        EVENTSYSTEM().Update(0.0f);
    }
    // One frame of the event clock: the queued keys, then one tick.
    void Tick(int n = 1)
    {
        // 0.04 is the length of one AI tick, so each update runs exactly one.
        for (int i = 0; i < n; ++i)
            EVENTSYSTEM().Update(0.04f);
    }
    float Heading() const { return actor->FindVec3Variable(ROTATION)->z; }

    NiPointer<DirectActorController> steering;
    ObjectPtr actor;
    ObjectPtr steered;
    std::vector<SDL_Scancode> held;
};

TEST_F(DirectActorTest, HeldKeysBecomeTheActorsAnimationRequest)
{
    // Held keys with the animation and run mode that a single tick must produce. Walking and
    // running share one animation and differ in the run mode alone.
    const struct
    {
        std::vector<SDL_Scancode> keys;
        int32_t animation;
        bool run;
    } cases[] = {
        {{}, kDirectActorStand, false},
        {{SDL_SCANCODE_KP_8}, kDirectActorWalk, true},
        {{SDL_SCANCODE_KP_5}, kDirectActorWalk, false},
        {{SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_5}, kDirectActorWalk, false}, // the later key wins
        {{SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_8}, kDirectActorWalk, true},
        {{SDL_SCANCODE_KP_2}, 116, false},
        {{SDL_SCANCODE_KP_0}, 127, false},
        {{SDL_SCANCODE_KP_PERIOD}, 128, false},
        {{SDL_SCANCODE_KP_1}, 111, false},
        {{SDL_SCANCODE_2}, 117, false},
        {{SDL_SCANCODE_9}, 218, false},
        {{SDL_SCANCODE_A}, kDirectActorStand, false}, // no animation for the key
        // A modifier selects a table of its own, which holds no animation.
        {{SDL_SCANCODE_LSHIFT, SDL_SCANCODE_KP_8}, kDirectActorStand, false},
        {{SDL_SCANCODE_LCTRL, SDL_SCANCODE_KP_8}, kDirectActorStand, false},
        {{SDL_SCANCODE_PERIOD, SDL_SCANCODE_KP_8}, kDirectActorStand, false},
        {{SDL_SCANCODE_KP_8, SDL_SCANCODE_RSHIFT}, kDirectActorStand, false},
    };
    for (const auto& c : cases)
    {
        *actor->FindAnimCodeVariable(TARGETANIM) = AnimCode(0);
        // Starts from the opposite mode, so the expected one can only come from the tick.
        SetRunMode(actor, !c.run);
        Hold(c.keys);
        Tick();
        // The distance from the start of the array gives the row number for the message.
        EXPECT_EQ(DirectActorAnim(*actor, TARGETANIM), c.animation) << "case " << (&c - cases);
        EXPECT_EQ(GetRunMode(actor), c.run) << "case " << (&c - cases);
        // Otherwise this row's keys would still be held in the next one.
        ReleaseAll();
    }
}

TEST_F(DirectActorTest, WalkingOrRunningSidewaysTurnsALittleEachTick)
{
    // Keypad 4 and 6 turn at a walk, 7 and 9 at a run; the left keys lower the heading and the
    // right keys raise it, by 0.03 a tick in both modes.
    const struct
    {
        SDL_Scancode key;
        float turn;
        bool run;
    } cases[] = {
        {SDL_SCANCODE_KP_4, -0.03f, false},
        {SDL_SCANCODE_KP_6, 0.03f, false},
        {SDL_SCANCODE_KP_7, -0.03f, true},
        {SDL_SCANCODE_KP_9, 0.03f, true},
    };
    for (const auto& c : cases)
    {
        // The heading adds up over ticks, so each row has to start from the same value.
        actor->FindVec3Variable(ROTATION)->z = 1.0f;
        Hold({c.key});
        // Three ticks with one press: the turn repeats as long as the key is held, for example 1.0
        // - 3 x 0.03 = 0.91.
        Tick(3);
        EXPECT_NEAR(Heading(), 1.0f + 3 * c.turn, 1e-5f) << c.key;
        EXPECT_EQ(DirectActorAnim(*actor, TARGETANIM), kDirectActorWalk) << c.key;
        EXPECT_EQ(GetRunMode(actor), c.run) << c.key;
        ReleaseAll();
    }
    // Straight on the heading stays.
    actor->FindVec3Variable(ROTATION)->z = 1.0f;
    Hold({SDL_SCANCODE_KP_8});
    Tick(2);
    EXPECT_FLOAT_EQ(Heading(), 1.0f);
}

// A jump is protected while it is the current animation; death is protected as soon as it is the
// target.
TEST_F(DirectActorTest, AJumpAndDeathAreNotInterrupted)
{
    *actor->FindAnimCodeVariable(ANIMATION) = AnimCode(kDirectActorJumpUp);
    *actor->FindAnimCodeVariable(TARGETANIM) = AnimCode(kDirectActorJumpUp);
    Hold({SDL_SCANCODE_KP_5});
    Tick();
    EXPECT_EQ(DirectActorAnim(*actor, TARGETANIM), kDirectActorJumpUp);
    *actor->FindAnimCodeVariable(ANIMATION) = AnimCode(kDirectActorStand); // the jump has ended
    // The key is still held and the target still says jump, yet the walk now replaces it, because
    // the current animation is no longer the jump.
    Tick();
    EXPECT_EQ(DirectActorAnim(*actor, TARGETANIM), kDirectActorWalk);

    *actor->FindAnimCodeVariable(TARGETANIM) = AnimCode(kDead);
    // The current animation is still standing here, so the target alone has to hold the walk back.
    Tick();
    EXPECT_EQ(DirectActorAnim(*actor, TARGETANIM), kDead);
}

TEST_F(DirectActorTest, NoKeyLeavesAnActorThatIsToStandOnItsWay)
{
    // The actor is on its way and is to stand on arrival, which is also what having no key held
    // asks for.
    ASSERT_TRUE(GoTo(actor, At(1600.0f, 1000.0f), -1.0f, kDirectActorStand, nullptr, 0, true));
    ASSERT_TRUE(HasNavigationPath(*actor));
    Tick();
    EXPECT_TRUE(HasNavigationPath(*actor)); // no new request was made
    // Walking differs from the standing already requested, so a new request is made and the old
    // path goes.
    Hold({SDL_SCANCODE_KP_5});
    Tick();
    EXPECT_FALSE(HasNavigationPath(*actor));
}

TEST_F(DirectActorTest, ARiderSteersItsMountAndOnlyActorsAreSteered)
{
    // The mount is not attached to the controller; it is reached through the rider, whose own
    // interaction partner it is.
    const ObjectPtr mount = MakeActor("walker", 1400.0f, 1000.0f);
    ASSERT_TRUE(mount);
    *actor->FindBoolVariable(MOUNTED) = true;
    *actor->FindULongVariable(INTERACTORID) = mount->GetId();
    // Has a target animation that could be written but is no actor, so the value must stay 0.
    const ObjectPtr thing = aitest::MakeObject(GameObjectManager::NewId());
    thing->AddAnimCodeVariable("targetanim", AnimCode(0));
    Steer(thing);
    // Partner id 0: the tick has to pass over this entry and still steer the others.
    Steer(nullptr);
    Hold({SDL_SCANCODE_KP_5});
    Tick();
    EXPECT_EQ(DirectActorAnim(*mount, TARGETANIM), kDirectActorWalk);
    // The request goes to the mount instead of the rider, not to both.
    EXPECT_NE(DirectActorAnim(*actor, TARGETANIM), kDirectActorWalk);
    EXPECT_EQ(DirectActorAnim(*thing, TARGETANIM), 0);
}

TEST_F(DirectActorTest, TicksAreSubscribedOnceAndEndWithStopOrDestruction)
{
    // Brings the event system up to date before the handlers are counted; the same is done after
    // the second reading of the settings.
    EVENTSYSTEM().Update(0.0f);
    // The baseline already includes this controller's own handler, so after Stop the count is
    // expected to be one lower.
    const size_t handlers = EVENTSYSTEM().GetHandlerCount(evtTimer);
    ASSERT_TRUE(steering->LoadSettings()); // settings read again
    EVENTSYSTEM().Update(0.0f);
    EXPECT_EQ(EVENTSYSTEM().GetHandlerCount(evtTimer), handlers);
    Hold({SDL_SCANCODE_KP_4});
    Tick();
    // A second subscription would turn the actor twice in one tick and give 0.94 instead of 0.97.
    EXPECT_NEAR(Heading(), 1.0f - 0.03f, 1e-5f); // one turn per tick, not one per reading

    steering->Stop();
    Tick();
    EXPECT_EQ(EVENTSYSTEM().GetHandlerCount(evtTimer), handlers - 1);
    // The key is still held, so an unchanged heading shows that the stopped controller no longer
    // steers.
    EXPECT_NEAR(Heading(), 1.0f - 0.03f, 1e-5f);

    NiPointer<DirectActorController> second = new DirectActorController;
    second->SetName("directactor2");
    second->LoadSettings();
    // Takes over the same steered object. The heading moves by one turn, to 0.94, so the stopped
    // controller adds none of its own.
    second->AddObject(steered->GetId());
    Tick();
    EXPECT_NEAR(Heading(), 1.0f - 0.06f, 1e-5f);
    // Drops the last reference without calling Stop: destruction alone has to end the
    // subscription.
    second = nullptr;
    Tick();
    EXPECT_EQ(EVENTSYSTEM().GetHandlerCount(evtTimer), handlers - 1);
    EXPECT_NEAR(Heading(), 1.0f - 0.06f, 1e-5f);
}

TEST_F(DirectActorTest, StartUpRegistersTheActorControllers)
{
    AISystemImpl& ai = AISYSTEM();
    shell::RegisterControllerPrototypes(ai);
    // The cast gives null both for a name that is not registered and for a controller of another
    // type, so one check covers both.
    EXPECT_NE(dynamic_cast<DirectActorController*>(ai.GetController("directactor")), nullptr);
    EXPECT_NE(dynamic_cast<ActorController*>(ai.GetController("actor")), nullptr);
    EXPECT_NE(dynamic_cast<PursuanceController*>(ai.GetController("pursue")), nullptr);
}
} // namespace
