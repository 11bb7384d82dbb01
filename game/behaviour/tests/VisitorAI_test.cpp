// The visitor machine's states and transitions: which events each state handles, the start,
// the end of the visit, rioters leaving, injuries with their news, the interrupts that never
// reach a visitor on a bridge or its stairs, the stroll's stretches and sway, and decay.
#include "game/behaviour/tests/VisitorAITestSupport.h"

#include "game/ai/AnimTables.h"
#include "game/ai/NavigationServices.h"
#include "game/world/World.h"

#include <cmath>
#include <string>

namespace
{
using namespace visitortest;

// Adds one helper to the shared visitor fixture. No test in this class sets the machine's offered
// action, so FindObjectAction keeps answering ANIM_NONE with score 0 and what a visitor does here
// comes from its own variables, its orders and the clock.
class VisitorAITest : public VisitorTest
{
protected:
    // An animal in the zoo with the satisfaction, counted by the statistics.
    void AddAnimal(uint32_t id, float satisfaction)
    {
        // Recount runs last, once the flags, satisfaction, cell and state are all on the animal,
        // so that the next Tick judges an average that includes it.
        ObjectPtr animal = aitest::MakeObject(id);
        animal->AddBoolVariable("animal", true);
        animal->AddFloatVariable("satisfaction", satisfaction);
        animal->AddIntVariable("cell", 40);                     // inside the zoo
        animal->AddLongVariable("aistate", VisitorState::Roam); // alive
        STATISTIC().Recount();
    }
};

// ProcessState is called directly, so the return value of a single handler is seen and no
// transitions run between the cases. Global must take the tick and message code 3. The states up
// to Dead, together with Ride and Dismount, take only the tick, and the remaining numbers up to 22
// take nothing.
TEST_F(VisitorAITest, EachStateHandlesOnlyItsOwnEvents)
{
    struct Case
    {
        StateEvent event;
        int32_t code; // message code, 0 without a message
    };
    // Two message codes are tried so that a state accepting messages regardless of their code is
    // noticed: code 4 must be refused everywhere, even by Global.
    const Case kEvents[] = {{StateEvent::Tick, 0},
                            {StateEvent::Enter, 0},
                            {StateEvent::Leave, 0},
                            {StateEvent::Message, 3},
                            {StateEvent::Message, 4}};
    for (int32_t state = 0; state <= 22; ++state)
    {
        for (const Case& c : kEvents)
        {
            SCOPED_TRACE("state " + std::to_string(state) + " event " +
                         std::to_string(static_cast<int32_t>(c.event)) + " code " +
                         std::to_string(c.code));
            AIMessage message;
            message.code = c.code;
            // A message is handed over only with the Message event; the other events get a null
            // pointer, so a handler may not look at the message before it has checked the event.
            AIMessage* m = c.event == StateEvent::Message ? &message : nullptr;
            *visitor->FindLongVariable(AISTATE) = state;
            // In the Global branch code 3 needs no check of the event, because in the table it
            // occurs only together with StateEvent::Message.
            bool expected = false;
            if (state == VisitorState::Global)
                expected = c.event == StateEvent::Tick || c.code == 3;
            else if (state <= VisitorState::Dead || state == VisitorState::Ride ||
                     state == VisitorState::Dismount)
                expected = c.event == StateEvent::Tick;
            EXPECT_EQ(machine->ProcessState(visitor, c.event, m, state), expected);
            // The remaining cases go on using this same visitor, so the test has to stop at once
            // if a handler deletes it.
            ASSERT_TRUE(GAMEOBJECTMANAGER().HasObject(visitor->GetId()));
        }
    }
}

// The handler and the transitions are called separately, and the state goes in as an argument, not
// through AISTATE. In the second round the visitor still stands in Inside from the first, yet
// Start must send it to Roam.
TEST_F(VisitorAITest, StartSendsTheVisitorIndoorsOrOutdoorsWithGravityAndSmoothing)
{
    for (const bool indoor : {true, false})
    {
        SCOPED_TRACE(indoor);
        *visitor->FindBoolVariable(INDOOR) = indoor;
        // Both modes are switched off first, so that finding them on afterwards proves that the
        // start switched them on.
        SetGravityMode(visitor, false);
        SetSmoothMode(visitor, false);
        machine->ProcessState(visitor, StateEvent::Tick, nullptr, VisitorState::Start);
        machine->RunTransitions(visitor);
        EXPECT_EQ(GetAIState(*visitor), indoor ? VisitorState::Inside : VisitorState::Roam);
        EXPECT_TRUE(GetGravityMode(visitor));
        EXPECT_TRUE(GetSmoothMode(visitor));
    }
}

// The limit is tested on both sides: after 5250 ticks the visitor stays, after 5251 it may go.
// CREATIONTIME has to be written after SetTickCount, because that call overwrites it; in the
// opposite order the age would not be the one intended.
TEST_F(VisitorAITest, TheVisitEndsWhenItsTimeIsUpAndOnlyWithGravity)
{
    // One month of 30 days of 175 ticks: 5250 ticks.
    *visitor->FindLongVariable(DURATIONVISIT) = 1;
    SetGravityMode(visitor, true);
    AISYSTEM().SetTickCount(100 + 5250); // sets every creation time
    *visitor->FindInt64Variable(CREATIONTIME) = 100;
    // The age is 5350 - 100 = 5250, exactly one month, which is not yet too long. Only the
    // deletion is ruled out, since the visitor may well change to another state.
    EXPECT_NE(Tick(VisitorState::Roam), -1);
    AISYSTEM().SetTickCount(100 + 5251);
    *visitor->FindInt64Variable(CREATIONTIME) = 100;
    // The visitor is one tick over its time, but without gravity it is neither deleted nor moved
    // out of Roam.
    SetGravityMode(visitor, false);
    EXPECT_EQ(Tick(VisitorState::Roam), VisitorState::Roam);
    // Clock and creation time are unchanged from the tick before, so gravity alone makes the
    // difference between staying and being deleted.
    SetGravityMode(visitor, true);
    EXPECT_EQ(Tick(VisitorState::Roam), -1);
}

// Each tick but the last lacks exactly one condition: first there are no animals, then their
// average is too low, then the visitor is no rioter. The last tick has them all and deletes the
// visitor.
TEST_F(VisitorAITest, ARioterLeavesOnceTheZooHasContentAnimals)
{
    visitor->AddBoolVariable("rioter", true);
    SetGravityMode(visitor, true);
    // Brings the statistics in line with this test's world before the first tick, which must see
    // no animals.
    STATISTIC().Recount();
    EXPECT_NE(Tick(VisitorState::Roam), -1) << "no animals";
    AddAnimal(500, 0.4f);
    EXPECT_NE(Tick(VisitorState::Roam), -1) << "unhappy animals";
    *visitor->FindBoolVariable(RIOTER) = false;
    // The average becomes (0.4 + 0.6) / 2 = 0.5, and the last tick shows that 0.5 itself is
    // enough.
    AddAnimal(501, 0.6f); // average 0.5
    EXPECT_NE(Tick(VisitorState::Roam), -1) << "no rioter";
    *visitor->FindBoolVariable(RIOTER) = true;
    EXPECT_EQ(Tick(VisitorState::Roam), -1);
}

// Follows one injury from 0.6 through 0.3 to 0. Entering the state sends the message, staying in
// it sends nothing more, and only the value 0 leads back to Roam with animation 110.
TEST_F(VisitorAITest, AnInjuryIsNewsOnceAndTheVisitorRecoversIntoRoam)
{
    SetGravityMode(visitor, true);
    *visitor->FindWStringVariable(OBJECTNAME) = u"Guest 7";
    *visitor->FindFloatVariable(INJURY) = 0.6f;
    EXPECT_EQ(Tick(VisitorState::Roam), VisitorState::Injured);
    ASSERT_EQ(NewsCount(u"injured"), 1u);
    // The reference points into the message system's data, so it is read completely before the
    // next Tick, which may add or remove messages.
    const NewsMessage& news = MESSAGESYSTEM().GetMessages().front();
    EXPECT_EQ(news.objectId, visitor->GetId());
    EXPECT_FALSE(news.cameraJump);
    ASSERT_EQ(news.parameters.size(), 1u);
    EXPECT_EQ(news.parameters[0], u"Guest 7");
    EXPECT_EQ(Anim(visitor, TARGETANIM), 400);
    EXPECT_FALSE(GetRunMode(visitor));

    *visitor->FindFloatVariable(INJURY) = 0.3f;
    // Tick without an argument continues from the state the visitor is in. Passing Roam again
    // would start the injury afresh, and a second message would then be no surprise.
    EXPECT_EQ(Tick(), VisitorState::Injured);
    EXPECT_EQ(NewsCount(u"injured"), 1u);
    *visitor->FindFloatVariable(INJURY) = 0.0f;
    EXPECT_EQ(Tick(), VisitorState::Roam);
    EXPECT_EQ(Anim(visitor, TARGETANIM), 110);
    EXPECT_EQ(NewsCount(u"injured"), 1u);
}

// The first three cases have gravity and are blocked by their state alone; the last is in Roam,
// where an injury does interrupt, and is blocked by the missing gravity alone.
TEST_F(VisitorAITest, NoInterruptOnABridgeItsStairsOrWithoutGravity)
{
    struct Case
    {
        int32_t state;
        bool gravity;
    };
    for (const Case c : {Case{VisitorState::OnBridge, true}, Case{VisitorState::ClimbStairs, true},
                         Case{VisitorState::DescendStairs, true}, Case{VisitorState::Roam, false}})
    {
        SCOPED_TRACE(c.state);
        SetGravityMode(visitor, c.gravity);
        *visitor->FindFloatVariable(INJURY) = 0.9f;
        // The next state is left open, because a visitor on a bridge or its stairs may move on by
        // its own rules. The test only demands that it is not Injured and that no message was
        // sent.
        EXPECT_NE(Tick(c.state), VisitorState::Injured);
        EXPECT_EQ(NewsCount(u"injured"), 0u);
    }
}

// A cell with surface 8 counts as a way. The first tick on cell 40 stores it; the second, on lawn
// cell 41, must leave it alone, so the variable holds the last way cell and not merely the last
// cell.
TEST_F(VisitorAITest, TheGlobalTickRemembersTheLastWayCell)
{
    constexpr int32_t kWay = 40;
    constexpr int32_t kLawn = 41;
    WORLD().m_GroundGrid.GetCells()[kWay].surface = 8;
    *visitor->FindIntVariable(CELL) = kWay;
    Tick(VisitorState::Interact);
    // LASTWAYCELL may not exist before the tick, so a null pointer is read as 0, which makes the
    // comparison fail instead of crashing.
    EXPECT_EQ(visitor->FindIntVariable(LASTWAYCELL) ? *visitor->FindIntVariable(LASTWAYCELL) : 0,
              kWay);
    *visitor->FindIntVariable(CELL) = kLawn;
    Tick(VisitorState::Interact);
    EXPECT_EQ(*visitor->FindIntVariable(LASTWAYCELL), kWay);
}

// The tick is divided by 173 in whole numbers, so the decision holds for 173 ticks at a time and
// differs between neighbouring positions. Here x + y is 2001, so an even quotient makes the sum
// odd and the stroll goes on, while an odd one ends it.
TEST_F(VisitorAITest, OnTheWayTheStrollGoesOnWhileTheSumIsOddAndSwaysWhenItStops)
{
    constexpr int32_t kWay = 40;
    WORLD().m_GroundGrid.GetCells()[kWay].surface = 8;
    *visitor->FindIntVariable(CELL) = kWay;
    *visitor->FindCellVariable(POSITION) = cPosition{1000, 1001, 5};
    SetAnimation(visitor, ANIMATION, 300); // walking
    // (tick / 173 + x + y): 2001 + 5 and 2001 + 7 are even, 2001 + 6 odd.
    for (const int64_t tick : {int64_t{5 * 173}, int64_t{7 * 173 + 172}})
    {
        SCOPED_TRACE(tick);
        // The two ticks are 865, the first with quotient 5, and 1383, the last with quotient 7.
        // Together they show that the division rounds down: 1383 / 173 is 7.99 but still counts as
        // 7.
        AISYSTEM().SetTickCount(tick);
        *visitor->FindFloatVariable(PREFERREDDIRECTION) = 6.2f;
        EXPECT_EQ(Tick(VisitorState::Stroll), VisitorState::Roam);
        const float sway =
            static_cast<float>(std::sin(static_cast<double>(tick) * 0.01)) * 1.5707964f * 0.65f;
        // A full turn is added before fmod because fmod keeps the sign of its argument and the
        // result must lie in 0 to 2 pi. At tick 865 the sway is about 0.71, so 6.2 + 0.71 passes
        // the full turn and wraps to about 0.63.
        const float expected = std::fmod(6.2f + sway + 6.2831855f, 6.2831855f);
        EXPECT_NEAR(*visitor->FindFloatVariable(PREFERREDDIRECTION), expected, 1e-4f);
    }
    // The quotient is 6 and the sum 2007 is odd, so the stroll goes on. The direction is compared
    // exactly because it must not be touched at all.
    AISYSTEM().SetTickCount(6 * 173);
    *visitor->FindFloatVariable(PREFERREDDIRECTION) = 6.2f;
    EXPECT_EQ(Tick(VisitorState::Stroll), VisitorState::Stroll);
    EXPECT_EQ(*visitor->FindFloatVariable(PREFERREDDIRECTION), 6.2f);
    // No preference: nothing to sway.
    AISYSTEM().SetTickCount(5 * 173);
    *visitor->FindFloatVariable(PREFERREDDIRECTION) = -1.0f;
    EXPECT_EQ(Tick(VisitorState::Stroll), VisitorState::Roam);
    // A negative direction means no preference. Swaying it would turn it into a real heading, so
    // -1 has to survive even though the stroll stops.
    EXPECT_EQ(*visitor->FindFloatVariable(PREFERREDDIRECTION), -1.0f);
}

TEST_F(VisitorAITest, OffTheWayOrStandingTheStrollStopsAtOnce)
{
    *visitor->FindIntVariable(CELL) = 41; // lawn
    *visitor->FindCellVariable(POSITION) = cPosition{1000, 1001, 5};
    SetAnimation(visitor, ANIMATION, 300);
    // The sum is 2001 + 6 = 2007, which would let the stroll go on, so the stop can only come from
    // the lawn.
    AISYSTEM().SetTickCount(6 * 173); // odd
    EXPECT_EQ(Tick(VisitorState::Stroll), VisitorState::Roam);
    // The same cell becomes a way and the sum is still odd; now only the standing animation 110 is
    // left to stop the stroll.
    WORLD().m_GroundGrid.GetCells()[41].surface = 8;
    SetAnimation(visitor, ANIMATION, 110);
    EXPECT_EQ(Tick(VisitorState::Stroll), VisitorState::Roam);
}

// The interaction has no time limit here. It goes on as long as the object named in INTERACTORID
// is still placed as it was when StopAt gave the order.
TEST_F(VisitorAITest, AnInteractionLastsWhileItsInteractorIsInPlace)
{
    ObjectPtr bench = Thing(600, 1100.0f, 1000.0f);
    StopAt(visitor, 110, bench, 0);
    EXPECT_EQ(Tick(VisitorState::Interact), VisitorState::Interact);
    bench->FindVec3Variable(ROTATION)->z = 1.0f; // turned: no longer where the visitor expects
    EXPECT_EQ(Tick(VisitorState::Interact), VisitorState::Roam);
    // Takes the interactor away from the visitor, so that the last tick tests an interaction with
    // nobody to interact with.
    StopMoving(visitor);
    EXPECT_EQ(Tick(VisitorState::Interact), VisitorState::Roam) << "no interactor";
}

TEST_F(VisitorAITest, WalkToTargetEndsInTheNeedOrBackOutdoors)
{
    // A need whose animation stands still, so that the visitor can have arrived.
    int32_t need = 0;
    // The need is looked up in the tables instead of being fixed, so the test survives changes to
    // them. Its animation must lead back to the same need, because the state has only the
    // animation to tell which need is served.
    for (int32_t n = 1; n < NeedCodes::kCount && need == 0; ++n)
    {
        const int32_t a = NeedTables::GetNeedAnimation(n);
        if (a != 0 && NeedTables::GetAnimationNeed(a) == n &&
            AnimTables::GetAnimType(a) == ANIMTYPE_REST)
            need = n;
    }
    ASSERT_NE(need, 0);
    const int32_t animation = NeedTables::GetNeedAnimation(need);
    // The ordered and the current animation are made equal and there is no interactor to approach,
    // so the visitor counts as having arrived and goes on to perform the need.
    StopAt(visitor, animation, nullptr, 0);
    SetAnimation(visitor, ANIMATION, animation);
    EXPECT_EQ(Tick(VisitorState::WalkToTarget), VisitorState::PerformNeed);
    // Standing at its own place: no need to serve.
    SetAnimation(visitor, ANIMATION, 110);
    const cPosition here = *visitor->FindCellVariable(POSITION);
    for (const bool indoor : {false, true})
    {
        *visitor->FindBoolVariable(INDOOR) = indoor;
        // The target is the visitor's own position, so the walk is over at once. Animation 110
        // serves no need, which leaves INDOOR to choose between Inside and Roam.
        ASSERT_TRUE(GoTo(visitor, here, -1.0f, 110, nullptr, 0, true));
        EXPECT_EQ(Tick(VisitorState::WalkToTarget),
                  indoor ? VisitorState::Inside : VisitorState::Roam);
    }
    // A target that vanished: back to Roam.
    StopAt(visitor, 110, nullptr, 0);
    EXPECT_EQ(Tick(VisitorState::WalkToTarget), VisitorState::Roam);
}

TEST_F(VisitorAITest, ANeedIsPerformedUntilItIsMetOrTheWasteContainerIsEmpty)
{
    // A need the visitor does not have yet, whose animation stands still.
    int32_t need = 0;
    // Works like the search in the walking test, but also passes over needs for which the visitor
    // already has a satisfaction. The fixture adds some of those, and the first check below needs
    // the variable to be missing.
    for (int32_t n = 1; n < NeedCodes::kCount && need == 0; ++n)
    {
        const int32_t a = NeedTables::GetNeedAnimation(n);
        if (a != 0 && NeedTables::GetAnimationNeed(a) == n &&
            AnimTables::GetAnimType(a) == ANIMTYPE_REST &&
            !visitor->HasFloatVariableByName(SatName(n)))
            need = n;
    }
    ASSERT_NE(need, 0);
    const int32_t animation = NeedTables::GetNeedAnimation(need);
    ObjectPtr bin = Thing(600, 1100.0f, 1000.0f);
    // Sets up order, interactor and animation anew before each tick, because a tick that ends in
    // Roam can clear the interactor and set the target animation to 110.
    const auto perform = [&]
    {
        StopAt(visitor, animation, bin, 0);
        SetAnimation(visitor, ANIMATION, animation);
        return Tick(VisitorState::PerformNeed);
    };
    EXPECT_EQ(perform(), VisitorState::PerformNeed) << "no satisfaction to wait for";
    visitor->AddFloatVariable(SatName(need), 0.5f);
    EXPECT_EQ(perform(), VisitorState::PerformNeed);

    // An empty waste container ends it early.
    bin->AddBoolVariable("wastecontainer", true);
    bin->AddFloatVariable("decay", 0.1f);
    // A decay of 0.1 means that the container still holds something, so the visitor carries on;
    // exactly 0 ends it although the need is still at 0.5.
    EXPECT_EQ(perform(), VisitorState::PerformNeed);
    *bin->FindFloatVariable(DECAY) = 0.0f;
    EXPECT_EQ(perform(), VisitorState::Roam);
    EXPECT_EQ(InteractorId(visitor), 0u);
    EXPECT_EQ(Anim(visitor, TARGETANIM), 110);
    *bin->FindFloatVariable(DECAY) = 0.1f;

    // Met: outdoors the visitor lets go of the object, indoors it stays at its interactor.
    *visitor->FindFloatVariableByName(SatName(need)) = 1.0f;
    for (const bool indoor : {false, true})
    {
        SCOPED_TRACE(indoor);
        *visitor->FindBoolVariable(INDOOR) = indoor;
        EXPECT_EQ(perform(), indoor ? VisitorState::Inside : VisitorState::Roam);
        EXPECT_EQ(InteractorId(visitor), indoor ? 600u : 0u);
        EXPECT_EQ(Anim(visitor, TARGETANIM), 110);
    }

    // Not yet playing the animation: back to deciding, the order kept.
    *visitor->FindBoolVariable(INDOOR) = false;
    *visitor->FindFloatVariableByName(SatName(need)) = 0.5f;
    // The order asks for the need's animation while the visitor still plays 110. It falls back to
    // Roam, but TARGETANIM must keep the order, unlike in the cases that end the need.
    StopAt(visitor, animation, bin, 0);
    SetAnimation(visitor, ANIMATION, 110);
    EXPECT_EQ(Tick(VisitorState::PerformNeed), VisitorState::Roam);
    EXPECT_EQ(Anim(visitor, TARGETANIM), animation);
    // The object moved away: stop.
    StopAt(visitor, animation, bin, 0);
    SetAnimation(visitor, ANIMATION, animation);
    bin->FindVec3Variable(ROTATION)->z = 1.0f;
    EXPECT_EQ(Tick(VisitorState::PerformNeed), VisitorState::Roam);
    EXPECT_EQ(Anim(visitor, TARGETANIM), 110);
}

// The door's own INDOOR flag decides where it leads, and its INTERACTORID names the building
// behind it. After entering, the visitor's interactor is the hall 600 and no longer the door 601.
TEST_F(VisitorAITest, PassingADoorLeadsInsideOrBackOutdoors)
{
    ObjectPtr hall = Thing(600, 1400.0f, 1000.0f);
    hall->AddBoolVariable("building", true);
    ObjectPtr door = Thing(601, 1100.0f, 1000.0f);
    door->AddBoolVariable("indoor", true);
    door->AddULongVariable("interactorid", 600);
    *visitor->FindBoolVariable(INDOOR) = true;
    SetAnimation(visitor, ANIMATION, 110);
    ASSERT_TRUE(GoTo(visitor, *visitor->FindCellVariable(POSITION), -1.0f, 110, door, 0, true));
    EXPECT_EQ(Tick(VisitorState::EnterBuilding), VisitorState::Inside);
    EXPECT_EQ(InteractorId(visitor), 600u);
    // A door that leads out.
    *door->FindBoolVariable(INDOOR) = false;
    ASSERT_TRUE(GoTo(visitor, *visitor->FindCellVariable(POSITION), -1.0f, 110, door, 0, true));
    EXPECT_EQ(Tick(VisitorState::EnterBuilding), VisitorState::Roam);
    // The visitor's flag was true until now, so this shows that walking out through the door
    // clears it.
    EXPECT_FALSE(*visitor->FindBoolVariable(INDOOR));
}

TEST_F(VisitorAITest, ADeadVisitorDecaysUntilItIsRemoved)
{
    visitor->AddFloatVariable("decay", 0.5f);
    visitor->AddFloatVariable("decayspeed", 87.5f); // half a unit per day, a day per tick
    visitor->AddFloatVariable("maxdecay", 2.0f);
    EXPECT_EQ(Tick(VisitorState::Dead), VisitorState::Dead);
    // The step is 87.5 / 175 = 0.5 for one tick, which takes the decay from 0.5 to 1.0, still
    // below the maximum of 2.
    EXPECT_FLOAT_EQ(*visitor->FindFloatVariable(DECAY), 1.0f);
    *visitor->FindFloatVariable(DECAYSPEED) = 1000.0f;
    // At 1000 / 175, about 5.7 per tick, the decay jumps well past 2 and the visitor is deleted
    // within the same tick.
    EXPECT_EQ(Tick(), -1);
}
} // namespace
