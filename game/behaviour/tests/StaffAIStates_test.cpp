// The staff machine's states on a flat open world: which events each state takes, a job from
// the search to the last working step, the idle walk about the home, injury and recovery,
// death and decay, and the free states a lost partner or building leads back to.
#include "game/behaviour/tests/StaffAITestSupport.h"

#include "game/ai/NavigationRequests.h"
#include "game/construction/LinkedObjects.h"
#include "game/navigation/CollisionSystemImpl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace stafftest;
namespace ST = StaffState;

// Drives the staff machine one update at a time and checks which state comes out. A typical test
// writes variables on the staff member, then Tick forces a state, sends one tick through
// HandleEvent and returns the state after the transitions, or -1 once the object is gone. Walks
// are not played out: GoTo starts one and Arrive stands in for its end by setting the partner and
// both animations. Since Tick overwrites the state, successive calls share the staff member's
// variables but not the state reached before.
TEST_F(StaffTest, OnlyTicksAreHandledAndTheGlobalStateAnswersCodeThree)
{
    AIMessage code3;
    code3.code = 3;
    AIMessage code5;
    code5.code = 5;
    // The range runs on to 22 so that numbers beyond 18, the last state that takes a tick, are
    // checked to refuse it like the gaps 4, 10, 11 and 14.
    for (int32_t state = 0; state <= 22; ++state)
    {
        SCOPED_TRACE(state);
        const bool handled = (state >= 1 && state <= 18 && state != 4 && state != 10 &&
                              state != 11 && state != 14) ||
                             state == 0;
        EXPECT_EQ(trade->ProcessState(staff, StateEvent::Tick, nullptr, state), handled);
        // Whatever the tick did, the staff member stays where the next check expects it.
        LongVar(*staff, "aistate") = ST::FreeOutdoors;
        BoolVar(*staff, "aistatechange") = false;
        EXPECT_FALSE(trade->ProcessState(staff, StateEvent::Enter, nullptr, state));
        EXPECT_FALSE(trade->ProcessState(staff, StateEvent::Leave, nullptr, state));
        // Code 3 is answered by state 0 alone, the global state; code 5 is refused everywhere, so
        // a message is not accepted merely for being one.
        EXPECT_EQ(trade->ProcessState(staff, StateEvent::Message, &code3, state), state == 0);
        EXPECT_FALSE(trade->ProcessState(staff, StateEvent::Message, &code5, state));
    }
}

TEST_F(StaffTest, StartSetsTheModesAndSettlesIndoorsOrOut)
{
    // The fixture switches gravity on, so it is cleared first; otherwise the check below would
    // pass even if Start left the flag alone.
    BoolVar(*staff, "gravitymode") = false;
    EXPECT_EQ(Tick(ST::Start), ST::FreeOutdoors);
    EXPECT_TRUE(Flag("gravitymode"));
    EXPECT_TRUE(Flag("smoothmode"));

    BoolVar(*staff, "indoor") = true;
    EXPECT_EQ(Tick(ST::Start), ST::FreeIndoors);
}

TEST_F(StaffTest, AJobIsWalkedToWorkedStepByStepAndLeft)
{
    const ObjectPtr feeder = Job(kNeedWork, 1400.0f, 1000.0f);
    NeedsVar(*staff, "needlist") = {kNeedWork};
    SetSat(kNeedWork, 1.0f); // work is always due
    // DoWork returns ++worked < steps, so with 3 steps the ticks give 1 < 3, 2 < 3 and 3 < 3: two
    // stay in Work and the third ends the job.
    trade->steps = 3;
    // The job depends on this: on arrival an animation that serves no need sends the staff member
    // back instead of to Work.
    ASSERT_EQ(NeedTables::GetAnimationNeed(kWork), NeedCode(44));

    EXPECT_EQ(Tick(ST::FreeOutdoors), ST::WalkToJob);
    EXPECT_EQ(Partner(), feeder->GetId());
    EXPECT_EQ(Anim("targetanim"), kWork);
    EXPECT_FALSE(Flag("runmode"));
    EXPECT_EQ(Tick(ST::WalkToJob), ST::WalkToJob); // on the way

    Arrive(kWork, feeder);
    EXPECT_EQ(Tick(ST::WalkToJob), ST::Work);
    EXPECT_EQ(Tick(ST::Work), ST::Work);
    EXPECT_EQ(Tick(ST::Work), ST::Work);
    EXPECT_EQ(Tick(ST::Work), ST::FreeOutdoors);
    EXPECT_EQ(trade->worked, 3);
    EXPECT_EQ(Anim("targetanim"), kStand);
    EXPECT_EQ(Partner(), 0u);

    // Indoors the staff member stays beside its partner and returns to the building.
    BoolVar(*staff, "indoor") = true;
    // The trade's counter runs on from job to job, so it is reset; with one step the first tick
    // gives 1 < 1 and the job ends at once.
    trade->worked = 0;
    trade->steps = 1;
    Arrive(kWork, feeder);
    EXPECT_EQ(Tick(ST::Work), ST::FreeIndoors);
    EXPECT_EQ(Partner(), feeder->GetId());
}

// Animation 440 belongs to no need, so reaching the bench gives nothing to work at. The indoor
// flag alone then picks which free state follows.
TEST_F(StaffTest, ArrivingWithoutAJobAnimationGoesBack)
{
    const ObjectPtr bench = Thing({}, 1400.0f, 1000.0f);
    ASSERT_EQ(NeedTables::GetAnimationNeed(440), NEED_NONE);
    Arrive(440, bench);
    EXPECT_EQ(Tick(ST::WalkToJob), ST::FreeOutdoors);
    BoolVar(*staff, "indoor") = true;
    Arrive(440, bench);
    EXPECT_EQ(Tick(ST::WalkToJob), ST::FreeIndoors);
}

TEST_F(StaffTest, AJobInsideAStaffHomeEndsTheWalk)
{
    const ObjectPtr feeder = Job(kNeedWork, 1400.0f, 1000.0f);
    // A real walk is needed here, because the first tick must show that the same job is kept as
    // long as the feeder has no link to a staff home.
    ASSERT_TRUE(GoTo(staff, At(1400.0f, 1100.0f), -1.0f, kWork, feeder, 0, true));
    EXPECT_EQ(Tick(ST::WalkToJob), ST::WalkToJob);

    const auto staffHome = std::make_shared<GameObject>("hall", "staffhome", false);
    staffHome->SetId(GameObjectManager::NewId());
    ASSERT_TRUE(GAMEOBJECTMANAGER().AddObject(staffHome));
    BoolVar(*staffHome, "building") = true;
    // Only the feeder's own list gets the link, so the home has to be found from the job's side.
    IdsVar(*feeder, "linkedobjects") = {staffHome->GetId()};
    EXPECT_EQ(Tick(ST::WalkToJob), ST::FreeOutdoors);
    EXPECT_EQ(Partner(), 0u);
}

TEST_F(StaffTest, AnAnimalIsRunToAndGivenUpWhenItWentIndoors)
{
    const ObjectPtr animal = Job(kNeedWork, 1400.0f, 1000.0f, {"animal"});
    NeedsVar(*staff, "needlist") = {kNeedWork};
    SetSat(kNeedWork, 1.0f);

    EXPECT_EQ(Tick(ST::FreeOutdoors), ST::RunToJob);
    EXPECT_TRUE(Flag("runmode"));
    // Running to an animal keeps a distance of 50 to the partner, where a feeder gets 0.
    EXPECT_EQ(LongVar(*staff, "interactordiff"), 50);

    Arrive(kWork, animal);
    EXPECT_EQ(Tick(ST::RunToJob), ST::Work);
    EXPECT_FALSE(Flag("runmode"));

    // Arrival has just cleared the run mode, so it is set again to show that giving up clears it
    // as well.
    BoolVar(*staff, "runmode") = true;
    BoolVar(*animal, "indoor") = true;
    Arrive(kWork, animal);
    EXPECT_EQ(Tick(ST::RunToJob), ST::FreeOutdoors);
    EXPECT_FALSE(Flag("runmode"));
    EXPECT_EQ(Partner(), 0u);
}

TEST_F(StaffTest, IdleStaffWalkAboutTheHomeAndAJobInterruptsTheWalk)
{
    EXPECT_EQ(Tick(ST::FreeOutdoors), ST::WalkIdle);
    // The path may already be there or the staff member may only count as navigating; either one
    // proves that a walk was started.
    EXPECT_TRUE(HasNavigationPath(*staff) || IsNavigating(staff));
    EXPECT_EQ(Anim("targetanim"), 110); // tick 2: 2 rad
    // The wider idle radius was only for the walk's own queries.
    EXPECT_EQ(COLLISIONSYSTEM().GetSearchRadius(), 0);

    Job(kNeedWork, 1400.0f, 1000.0f);
    NeedsVar(*staff, "needlist") = {kNeedWork};
    SetSat(kNeedWork, 1.0f);
    // A walk without a partner and with the standing animation is an idle one, so the job found
    // during the tick may replace it.
    ASSERT_TRUE(GoTo(staff, At(2500.0f, 1000.0f), -1.0f, kStand, nullptr, 0, true));
    EXPECT_EQ(Tick(ST::WalkIdle), ST::WalkToJob);

    // Without a path the idle walk is over.
    StopMoving(staff);
    // The job is still listed and due, yet a tick without a path only leads back to the free
    // state.
    EXPECT_EQ(Tick(ST::WalkIdle), ST::FreeOutdoors);
}

TEST_F(StaffTest, TheIdleAnimationFollowsTheTickCount)
{
    // Ticks 0 and 7 both give 441, but 1 gives 440 and 8 gives 110, so the choice is not a plain
    // remainder by seven.
    const struct
    {
        int64_t tick;
        int32_t animation;
    } cases[] = {{0, 441}, {1, 440}, {2, 110}, {6, 110}, {7, 441}, {8, 110}};
    for (const auto& c : cases)
        EXPECT_EQ(StaffAIController::IdleAnimation(c.tick), c.animation) << c.tick;
}

TEST_F(StaffTest, WithoutAHomeAnIdleStaffMemberStaysPut)
{
    IdsVar(*staff, "linkedobjects") = {};
    EXPECT_EQ(Tick(ST::FreeOutdoors), ST::FreeOutdoors);
    EXPECT_FALSE(IsNavigating(staff));
    // The idle radius comes from the linked home, so it is 0 without one. With the link back it is
    // the home's "maxinfluenceradius" of 2000, not the work area's 1500.
    EXPECT_EQ(StaffAIController::GetMaxInfluenceRadius(staff), 0.0f);
    IdsVar(*staff, "linkedobjects") = {home->GetId()};
    EXPECT_EQ(StaffAIController::GetMaxInfluenceRadius(staff), 2000.0f);
}

TEST_F(StaffTest, WithoutGravityTheFreeStateOnlyKeepsTheConditionCode)
{
    BoolVar(*staff, "gravitymode") = false;
    // With gravity this injury would lead to Injured and a news message; without it only the code
    // 5 is set, and neither news nor a walk follows.
    FloatVar(*staff, "injury") = 0.7f;
    EXPECT_EQ(Tick(ST::FreeOutdoors), ST::FreeOutdoors);
    EXPECT_EQ(staff->GetConditionCode(), 5);
    EXPECT_EQ(NewsCount(u"injured"), 0u);
    EXPECT_FALSE(IsNavigating(staff));
}

TEST_F(StaffTest, AnInjuryAboveHalfPutsTheStaffMemberOutOfAction)
{
    // The limit itself is still fit for duty: 0.5 goes on to the idle walk, 0.51 does not.
    FloatVar(*staff, "injury") = 0.5f;
    EXPECT_EQ(Tick(ST::FreeOutdoors), ST::WalkIdle);
    EXPECT_EQ(NewsCount(u"injured"), 0u);

    BoolVar(*staff, "runmode") = true;
    BoolVar(*staff, "waymode") = true;
    FloatVar(*staff, "injury") = 0.51f;
    EXPECT_EQ(Tick(ST::WalkIdle), ST::Injured);
    // Asserted rather than expected, because front() on an empty message list would be undefined.
    ASSERT_EQ(NewsCount(u"injured"), 1u);
    const NewsMessage& news = MESSAGESYSTEM().GetMessages().front();
    EXPECT_EQ(news.parameters, std::vector<std::u16string>{u"Hanna"});
    EXPECT_EQ(news.objectId, staff->GetId());
    EXPECT_EQ(Anim("targetanim"), 400);
    EXPECT_FALSE(Flag("runmode"));
    EXPECT_FALSE(Flag("waymode"));

    // No second injury while injured, dead or off a bridge.
    for (const int32_t state : {ST::Injured, ST::Dead, ST::OffBridge})
        EXPECT_EQ(Tick(state), state);
    EXPECT_EQ(NewsCount(u"injured"), 1u);

    FloatVar(*staff, "injury") = 0.0f;
    EXPECT_EQ(Tick(ST::Injured), ST::FreeOutdoors);
    EXPECT_EQ(Anim("targetanim"), kStand);
}

TEST_F(StaffTest, ADeadStaffMemberDecaysAwayInADay)
{
    FloatVar(*staff, "decay") = 0.0f;
    FloatVar(*staff, "decayspeed") = 1.0f;
    int ticks = 0;
    // The 400 only bounds the loop should the object never go. At 175 ticks a day and a speed of 1
    // the decay is full on about the 175th tick, which returns -1 and is not counted, hence 174
    // with one tick of rounding.
    while (Tick(ST::Dead) != -1 && ticks < 400)
        ++ticks;
    EXPECT_NEAR(ticks, 174, 1);
    // The test's own pointer keeps the object readable after its removal, and the decay must end
    // at exactly 1, without overshoot.
    EXPECT_EQ(FloatVar(*staff, "decay"), 1.0f);
}

TEST_F(StaffTest, ADeadStaffMemberWithoutDecaySpeedStays)
{
    FloatVar(*staff, "decay") = 0.2f;
    FloatVar(*staff, "decayspeed") = 0.0f;
    // 300 ticks are well beyond the 174 or so in which a speed of 1 uses up a whole body.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(Tick(ST::Dead), ST::Dead);
    EXPECT_EQ(FloatVar(*staff, "decay"), 0.2f);
}

TEST_F(StaffTest, ALostPartnerOrBuildingLeadsBackToAFreeState)
{
    // Walking, running, at a door, in a passage, at work or held: the partner disappears.
    for (const int32_t state : {ST::WalkToJob, ST::RunToJob, ST::DoorIn, ST::DoorOut, ST::PassageEntry,
                                ST::PassageWalk, ST::Work, ST::Held})
    {
        SCOPED_TRACE(state);
        const ObjectPtr partner = Thing({}, 1400.0f, 1000.0f);
        ASSERT_TRUE(GoTo(staff, At(1400.0f, 1100.0f), -1.0f, kWork, partner, 0, true));
        // The local pointer still holds the object; what is gone is its entry with the manager,
        // while the staff member keeps the stale partner id.
        GAMEOBJECTMANAGER().DestroyObject(partner->GetId());
        const int32_t next = Tick(state);
        EXPECT_TRUE(next == ST::FreeOutdoors || next == ST::FreeIndoors) << next;
        EXPECT_EQ(Anim("targetanim"), kStand);
    }

    // Held with no partner at all.
    ULongVar(*staff, "interactorid") = 0;
    EXPECT_EQ(Tick(ST::Held), ST::FreeOutdoors);

    // Indoors in a building that is gone: put outdoors.
    BoolVar(*staff, "indoor") = true;
    ULongVar(*staff, "interactorid") = 99999;
    EXPECT_EQ(Tick(ST::FreeIndoors), ST::FreeOutdoors);
    EXPECT_FALSE(Flag("indoor"));
}

TEST_F(StaffTest, AStaffMemberInItsHomeLeavesThroughTheDoor)
{
    const ObjectPtr door = Thing({"door"}, 1000.0f, 1300.0f);
    // The way out is found through the home's links, so the door must be linked before the tick.
    LinkedObjects::LinkBothById(home->GetId(), door->GetId());
    BoolVar(*staff, "indoor") = true;
    ULongVar(*staff, "interactorid") = home->GetId();
    EXPECT_EQ(Tick(ST::FreeIndoors), ST::DoorOut);
    EXPECT_EQ(Partner(), door->GetId());
    EXPECT_EQ(Anim("targetanim"), 167);

    // Through an outer door the staff member is outdoors.
    Arrive(167, door);
    EXPECT_EQ(Tick(ST::DoorOut), ST::FreeOutdoors);
    EXPECT_FALSE(Flag("indoor"));
}

TEST_F(StaffTest, ThroughADoorIntoTheBuildingItBelongsTo)
{
    const ObjectPtr door = Thing({"door"}, 1000.0f, 1300.0f);
    LinkedObjects::LinkBothById(home->GetId(), door->GetId());
    Arrive(167, door);
    // Not through yet: still outdoors.
    EXPECT_EQ(Tick(ST::DoorIn), ST::FreeOutdoors);

    Arrive(167, door);
    // DoorIn goes by this flag: with the same arrival and the flag unset it ended outdoors above.
    // Once inside, the partner changes from the door to the building.
    BoolVar(*staff, "indoor") = true;
    EXPECT_EQ(Tick(ST::DoorIn), ST::FreeIndoors);
    EXPECT_EQ(Partner(), home->GetId());
}

TEST_F(StaffTest, EveryWalkingStateConfinesItsQueriesToTheWorkArea)
{
    Job(kNeedWork, 1400.0f, 1000.0f);
    NeedsVar(*staff, "needlist") = {kNeedWork};
    SetSat(kNeedWork, 1.0f);
    ASSERT_TRUE(GoTo(staff, At(2500.0f, 1000.0f), -1.0f, kStand, nullptr, 0, true));
    EXPECT_EQ(Tick(ST::WalkIdle), ST::WalkToJob);
    // The trade notes the radius while it is being asked, so 1500 proves the limit held during the
    // search; the 0 afterwards shows it was lifted again for later queries.
    EXPECT_EQ(trade->askedRadius, 1500);
    EXPECT_EQ(COLLISIONSYSTEM().GetSearchRadius(), 0);
}
} // namespace
