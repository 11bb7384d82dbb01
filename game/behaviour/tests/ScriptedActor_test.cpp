// The scripted actors' machine on a flat open world: the states it handles, idling where other
// systems put the actor, an interaction that lasts while the partner stays in place, death
// under gravity outside the protected states, and the decay that ends with the removal.
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/behaviour/ActorController.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

// Animation codes the tests compare against: 202 is preset as every test actor's target, so a
// later 110 (an interaction ended) or 200 (death) shows that the machine itself changed it.
constexpr int32_t kScriptedActorStand = 110, kScriptedActorRest = 202, kDeadAnim = 200;

int32_t ScriptedActorAnim(const GameObject& o, int32_t id)
{
    bool found = false;
    return o.FindAnimCodeVariable(id, found);
}

// Asks the manager by id, because the tests' own shared pointers keep an actor readable even after
// it has left the world.
bool Exists(uint32_t id)
{
    ObjectPtr o;
    return GAMEOBJECTMANAGER().GetObjectById(id, o);
}

// Tests call the machine directly, one update at a time, so state changes come from its ticks and
// not from a running game loop.
class ScriptedActorTest : public aitest::NavigationWorldTest
{
protected:
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        MakeWorld();
        machine = new ActorController;
        AISYSTEM().RegisterController("actor", machine);
    }
    void TearDown() override
    {
        // The fixture's reference to the controller is dropped before the base class takes the
        // world down.
        machine = nullptr;
        NavigationWorldTest::TearDown();
    }

    // An actor standing at (x, y) in the state, not falling.
    ObjectPtr Actor(int32_t state, float x = 1000.0f, float y = 1000.0f)
    {
        const ObjectPtr a = MakeActor("walker", x, y);
        EXPECT_TRUE(a);
        *a->FindLongVariable(AISTATE) = state;
        *a->FindLongVariable(AISTATETARGET) = state;
        // With gravity mode on, an actor in state 2, 3 or 16 would go to 18 on its first tick, so
        // a test that wants a fall switches it on itself.
        SetGravityMode(a, false);
        *a->FindAnimCodeVariable(TARGETANIM) = AnimCode(kScriptedActorRest);
        return a;
    }
    void Tick(const ObjectPtr& a, int n = 1)
    {
        for (int i = 0; i < n; ++i)
            machine->UpdateObject(a);
    }
    // Overwrites the variable if the actor already has it and adds it otherwise, so the decay
    // tests need not know what the prototype brings along.
    static void SetFloat(GameObject& o, const char* name, float value)
    {
        if (float* p = o.FindFloatVariableByName(name))
            *p = value;
        else
            o.AddFloatVariable(name, value);
    }

    NiPointer<ActorController> machine;
};

TEST_F(ScriptedActorTest, EachStateTakesOnlyItsTicksAndTheGlobalStateMessageThree)
{
    AIMessage code3;
    code3.code = 3;
    AIMessage code5;
    code5.code = 5;
    for (int32_t state = 0; state <= 23; ++state)
    {
        // A fresh actor for each state, since a handled tick may change the actor and would blur
        // the result for the next state.
        const ObjectPtr a = Actor(state);
        const bool ticks = state <= 4 || state == 16 || state == 18;
        EXPECT_EQ(machine->ProcessState(a, StateEvent::Tick, nullptr, state), ticks) << state;
        EXPECT_EQ(machine->ProcessState(a, StateEvent::Message, &code3, state), state == 0)
            << state;
        EXPECT_FALSE(machine->ProcessState(a, StateEvent::Message, &code5, state)) << state;
        EXPECT_FALSE(machine->ProcessState(a, StateEvent::Enter, nullptr, state)) << state;
        EXPECT_FALSE(machine->ProcessState(a, StateEvent::Leave, nullptr, state)) << state;
        GAMEOBJECTMANAGER().DestroyObject(a->GetId());
    }
}

TEST_F(ScriptedActorTest, StartSettlesInTheFreeStateWhereActorsIdle)
{
    const ObjectPtr a = Actor(1);
    Tick(a);
    EXPECT_EQ(GetAIState(*a), 2);
    for (int32_t state : {2, 3, 4})
    {
        ChangeAIState(*a, state);
        Tick(a, 3);
        EXPECT_EQ(GetAIState(*a), state);
        EXPECT_EQ(ScriptedActorAnim(*a, TARGETANIM), kScriptedActorRest); // nothing is asked of an idle actor
    }
}

TEST_F(ScriptedActorTest, AnActorFallingOutsideTheProtectedStatesDies)
{
    for (int32_t state : {2, 3, 16, 4, 10, 11, 17, 22})
    {
        const ObjectPtr a = Actor(state);
        const ObjectPtr partner = MakeActor("walker", 1100.0f, 1000.0f);
        // The partner stands in place, so in state 16 the interaction has no reason of its own to
        // end and only the fall can move the actor on.
        StopAt(a, kScriptedActorRest, partner, 100);
        // Gravity mode is what triggers the death; the other four are switched on so that their
        // being off afterwards proves that dying cleared them.
        for (void (*mode)(const ObjectPtr&, bool) :
             {SetRunMode, SetDiveMode, SetFlyMode, SetAvoidMode, SetGravityMode})
            mode(a, true);
        Tick(a);
        // States 10, 11, 17 and 22 take no tick of their own, and 4 does, yet all five must keep
        // their state, target animation and modes.
        const bool dies = state == 2 || state == 3 || state == 16;
        EXPECT_EQ(GetAIState(*a), dies ? 18 : state) << state;
        EXPECT_EQ(ScriptedActorAnim(*a, TARGETANIM), dies ? kDeadAnim : kScriptedActorRest) << state;
        EXPECT_EQ(GetRunMode(a), !dies) << state;
        EXPECT_EQ(GetDiveMode(a), !dies) << state;
        EXPECT_EQ(GetFlyMode(a), !dies) << state;
        EXPECT_EQ(GetAvoidMode(a), !dies) << state;
    }
}

TEST_F(ScriptedActorTest, AnInteractionLastsWhileThePartnerStaysInPlace)
{
    // The cases bracket the limits without pinning them: a shift of 40 and a turn of 0.5 are
    // tolerated, 400 and 1.0 are not.
    const struct
    {
        const char* what;
        float dx;
        float turn;
        bool partnerGone;
        bool ends;
    } cases[] = {
        {"in place", 0.0f, 0.0f, false, false},
        {"within the allowed distance and angle", 40.0f, 0.5f, false, false},
        {"moved away", 400.0f, 0.0f, false, true},
        {"turned away", 0.0f, 1.0f, false, true},
        {"no partner", 0.0f, 0.0f, true, true},
    };
    for (const auto& c : cases)
    {
        const ObjectPtr a = Actor(16);
        const ObjectPtr partner = MakeActor("walker", 1100.0f, 1000.0f);
        StopAt(a, kScriptedActorRest, partner, 100);
        // A reference into the partner's own variable, so the shift below moves the partner; its
        // cell position is then recomputed to agree with it.
        NiPoint3& at = *partner->FindVec3Variable(TRANSLATION);
        at.x += c.dx;
        *partner->FindCellVariable(POSITION) = COLLISIONSYSTEM().PositionAt(at.x, at.y);
        partner->FindVec3Variable(ROTATION)->z += c.turn;
        // Only the actor's link is cleared; the partner object still exists.
        if (c.partnerGone)
            *a->FindULongVariable(INTERACTORID) = 0;
        // The second update checks that a lasting interaction holds and that an ended one stays in
        // state 2.
        Tick(a, 2);
        EXPECT_EQ(GetAIState(*a), c.ends ? 2 : 16) << c.what;
        EXPECT_EQ(ScriptedActorAnim(*a, TARGETANIM), c.ends ? kScriptedActorStand : kScriptedActorRest) << c.what;
    }
}

TEST_F(ScriptedActorTest, TheDeadDecayUntilTheyAreRemoved)
{
    GLOBALDATE().SetTicksPerDay(175);
    const ObjectPtr slow = Actor(18);
    SetFloat(*slow, "decay", 0.0f);
    SetFloat(*slow, "decayspeed", 1.0f);
    Tick(slow);
    // One tick adds decayspeed divided by the ticks per day, here 1/175, which has no exact binary
    // form, hence the tolerance.
    EXPECT_NEAR(*slow->FindFloatVariable(DECAY), 1.0f / 175.0f, 1e-7f);

    // Quarters add up exactly: the fourth tick reaches the maximum and removes the actor.
    GLOBALDATE().SetTicksPerDay(4);
    const ObjectPtr a = Actor(18);
    SetFloat(*a, "decay", 0.0f);
    SetFloat(*a, "decayspeed", 1.0f);
    Tick(a, 3);
    EXPECT_FLOAT_EQ(*a->FindFloatVariable(DECAY), 0.75f);
    EXPECT_TRUE(Exists(a->GetId()));
    Tick(a);
    EXPECT_FALSE(Exists(a->GetId()));
    // The test's pointer still holds the removed actor, so its final decay can be read.
    EXPECT_FLOAT_EQ(*a->FindFloatVariable(DECAY), 1.0f);

    // A maximum of its own is never passed.
    const ObjectPtr b = Actor(18);
    SetFloat(*b, "decay", 0.0f);
    SetFloat(*b, "decayspeed", 1.5f);
    SetFloat(*b, "maxdecay", 0.5f);
    // Still 4 ticks a day, so each tick adds 1.5 / 4 = 0.375: the first stays below 0.5, the
    // second would give 0.75 but is held at 0.5 and removes the actor.
    Tick(b);
    EXPECT_TRUE(Exists(b->GetId()));
    Tick(b);
    EXPECT_FALSE(Exists(b->GetId()));
    EXPECT_FLOAT_EQ(*b->FindFloatVariable(DECAY), 0.5f);
}
} // namespace
