// The staff job search and the approach to a job: the two passes over the needs, the first ten
// candidates of a list, the work area, the end of the search after a failed path search, the
// needs served at a place, the ways to a job object, the indoor jobs and the staff side of the
// need-action interface.
#include "game/behaviour/tests/StaffAITestSupport.h"

#include "game/ai/NavigationRequests.h"
#include "game/construction/LinkedObjects.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace
{
using namespace stafftest;

// Calls the job search and the approach methods directly, without ticking the state machine. The
// test trade notes the id of each object it is asked about, so the order of the search and the
// point where it ends can be read from that list. With its jobs cleared it offers no animation and
// the search runs on; with a job on offer the first reachable candidate becomes the partner.
// Results come back through need, run and door and through variables on the staff member.
constexpr NeedCode kStaffJobSearchNeedDive = NeedCode(7);  // not listed in the panels
constexpr NeedCode kNeedRest = NeedCode(10); // served at a place
constexpr NeedCode kNeedForage = NeedCode(17);

class StaffJobSearchTest : public StaffTest
{
protected:
    bool Find()
    {
        // The three results start with values that a search without success must not leave behind:
        // the tests expect run and door to come back false and need to name the need last tried.
        need = NEED_NONE;
        run = true;
        door = true;
        return trade->FindJob(staff, need, run, door);
    }

    // Four rocks round the staff member: every path search from it fails.
    void BoxIn()
    {
        // Taken as centre and size, the rocks leave a closed pocket from 1600 to 2000 in x and 800
        // to 1200 in y, with the staff member at (1800, 1000) in its middle. An assertion that
        // fails here leaves only this helper, not the calling test.
        for (const float y : {700.0f, 1300.0f})
            ASSERT_TRUE(MakeObstacle(1800.0f, y, 800.0f, 200.0f));
        for (const float x : {1500.0f, 2100.0f})
            ASSERT_TRUE(MakeObstacle(x, 1000.0f, 200.0f, 800.0f));
    }

    NeedCode need = NEED_NONE;
    bool run = false;
    bool door = false;
};

TEST_F(StaffJobSearchTest, ListedNeedsComeFirstAndSatisfiedNeedsAreSkipped)
{
    const ObjectPtr dive = Job(kStaffJobSearchNeedDive, 1400.0f, 1000.0f);
    const ObjectPtr forage = Job(kNeedForage, 1400.0f, 1200.0f);
    const ObjectPtr work = Job(kNeedWork, 1400.0f, 800.0f);
    trade->jobs.clear(); // nothing to do anywhere: every candidate is asked about
    // The dive need stands first but is asked about last, because needs outside the panels wait
    // for the second pass. The empty entry is passed over without ending the search.
    NeedsVar(*staff, "needlist") = {kStaffJobSearchNeedDive, NEED_NONE, kNeedForage, kNeedWork};
    SetSat(kStaffJobSearchNeedDive, 0.0f);
    SetSat(kNeedForage, 0.76f); // above its threshold of 0.75
    SetSat(kNeedWork, 1.0f);    // work is always due
    EXPECT_FALSE(Find());
    EXPECT_EQ(trade->asked, (std::vector<uint32_t>{work->GetId(), dive->GetId()}));
    EXPECT_FALSE(run);
    EXPECT_FALSE(door);

    // The threshold is inclusive: at exactly 0.75 the need is due, at 0.76 it was skipped.
    SetSat(kNeedForage, 0.75f);
    trade->asked.clear();
    EXPECT_FALSE(Find());
    EXPECT_EQ(trade->asked, (std::vector<uint32_t>{forage->GetId(), work->GetId(), dive->GetId()}));
}

TEST_F(StaffJobSearchTest, OnlyTheFirstTenOfEachListAreTried)
{
    NeedsVar(*staff, "needlist") = {kNeedWork};
    SetSat(kNeedWork, 1.0f);
    std::vector<uint32_t> expected;
    // The limit of ten holds for each list by itself, so 15 objects and 12 actors give 20
    // questions, the objects' list before the actors'.
    for (int i = 0; i < 15; ++i)
    {
        const uint32_t id = Job(kNeedWork, 1400.0f, 600.0f + 50.0f * i)->GetId();
        if (i < 10)
            expected.push_back(id);
    }
    std::vector<uint32_t>& actors = IdsVar(*staff, "listworkactor");
    for (int i = 0; i < 12; ++i)
    {
        const uint32_t id = Thing({}, 600.0f, 600.0f + 50.0f * i)->GetId();
        actors.push_back(id);
        if (i < 10)
            expected.push_back(id);
    }
    trade->jobs.clear();
    EXPECT_FALSE(Find());
    EXPECT_EQ(trade->asked, expected);
    // The need is reported even though no job was found.
    EXPECT_EQ(need, kNeedWork);
}

TEST_F(StaffJobSearchTest, ACandidateOutsideTheWorkAreaIsSkipped)
{
    NeedsVar(*staff, "needlist") = {kNeedWork};
    SetSat(kNeedWork, 1.0f);
    const ObjectPtr far = Job(kNeedWork, 2600.0f, 1000.0f); // 1600 from the centre
    EXPECT_FALSE(Find());
    // The trade is asked before the distance is checked, so the far object appears in the list
    // although no walk to it starts.
    EXPECT_EQ(trade->asked, std::vector<uint32_t>{far->GetId()});
    EXPECT_FALSE(IsNavigating(staff));

    // It stands behind the far object in the same list, 1400 from the centre, so finding it shows
    // that a candidate out of reach does not end the search.
    const ObjectPtr near = Job(kNeedWork, 2400.0f, 1000.0f);
    EXPECT_TRUE(Find());
    EXPECT_EQ(Partner(), near->GetId());
}

TEST_F(StaffJobSearchTest, AFailedPathSearchEndsTheSearchForTheTick)
{
    NeedsVar(*staff, "needlist") = {kNeedWork};
    SetSat(kNeedWork, 1.0f);
    // A building without a door fails before any path search: the next candidate is tried.
    const ObjectPtr doorless = Job(kNeedWork, 1000.0f, 1000.0f, {"building"});
    // Both places lie 600 from the home's centre, well inside the work area, so only the failing
    // path can stop the search, and the second is never asked about.
    const ObjectPtr first = Job(kNeedWork, 1000.0f, 400.0f);
    const ObjectPtr second = Job(kNeedWork, 1000.0f, 1600.0f);
    BoxIn();
    EXPECT_FALSE(Find());
    EXPECT_EQ(trade->asked, (std::vector<uint32_t>{doorless->GetId(), first->GetId()}));
}

TEST_F(StaffJobSearchTest, ANeedServedAtAPlaceEndsTheSearch)
{
    const ObjectPtr work = Job(kNeedWork, 1400.0f, 1000.0f);
    NeedsVar(*staff, "needlist") = {kNeedRest, kNeedWork};
    SetSat(kNeedRest, 0.1f);
    SetSat(kNeedWork, 1.0f);

    // No place kept: the search goes on to the work.
    PositionVar(*staff, "posrest") = cPosition{0, 0, -1};
    EXPECT_TRUE(Find());
    EXPECT_EQ(Partner(), work->GetId());

    // A place that cannot be reached ends the search all the same.
    StopMoving(staff);
    // Emptied so that the check below proves the work was not even asked about after the rest
    // place failed.
    trade->asked.clear();
    PositionVar(*staff, "posrest") = At(1000.0f, 400.0f);
    BoxIn();
    EXPECT_FALSE(Find());
    EXPECT_TRUE(trade->asked.empty());
    EXPECT_EQ(need, kNeedRest);
}

TEST_F(StaffJobSearchTest, ARestPlaceIsWalkedToWithTheRestAnimation)
{
    NeedsVar(*staff, "needlist") = {kNeedRest};
    SetSat(kNeedRest, 0.1f);
    PositionVar(*staff, "posrest") = At(1000.0f, 400.0f);
    EXPECT_TRUE(Find());
    EXPECT_EQ(Anim("targetanim"), NeedTables::GetNeedAnimation(kNeedRest));
    // A place is not an object, so the walk has no partner.
    EXPECT_EQ(Partner(), 0u);
}

TEST_F(StaffJobSearchTest, PlaceActionsNeedAPlaceOnTheMeshAndShallowWaterToRest)
{
    // The score starts at a value the method never returns here, which shows that a refusal writes
    // 0 instead of leaving it untouched.
    float score = 5.0f;
    EXPECT_EQ(trade->GetPlaceAction(staff, cPosition{0, 0, -1}, kNeedRest, score), ANIM_NONE);
    EXPECT_EQ(score, 0.0f);
    score = 5.0f;
    EXPECT_EQ(trade->GetPlaceAction(staff, At(1000.0f, 400.0f), kNeedWork, score), ANIM_NONE);
    EXPECT_EQ(score, 0.0f);
    EXPECT_EQ(trade->GetPlaceAction(staff, At(1000.0f, 400.0f), kNeedRest, score),
              NeedTables::GetNeedAnimation(kNeedRest));
    EXPECT_EQ(score, 1.0f);

    const cPosition wet = At(1000.0f, 400.0f);
    // A depth of 50 is more than the 32 the staff member wades, so the place that was accepted
    // just before is now refused.
    SetWater(WORLD().GetCellIndexAt(1000, 400), 50.0f);
    EXPECT_EQ(trade->GetPlaceAction(staff, wet, kNeedRest, score), ANIM_NONE);
    EXPECT_EQ(score, 0.0f);
}

TEST_F(StaffJobSearchTest, TheWorkAreaIsACircleAboutTheHomeWithoutOverflow)
{
    EXPECT_TRUE(trade->IsInReach(staff, cPosition{2500, 1000, 0})); // on the edge
    EXPECT_FALSE(trade->IsInReach(staff, cPosition{2501, 1000, 0}));
    // 1060 squared twice is 2,247,200, just under 1500 squared, 2,250,000. The -1 does not matter,
    // since only the distance counts.
    EXPECT_TRUE(trade->IsInReach(staff, cPosition{1000 + 1060, 1000 + 1060, -1}));
    // Far points whose squared distance does not fit 32 bits are far.
    EXPECT_FALSE(trade->IsInReach(staff, cPosition{INT_MAX, INT_MAX, 0}));
    // In 32 bits the x difference would wrap to 2147482648, whose square wraps to 1,000,000, and
    // 65536 squared wraps to 0. The sum would then be below 2,250,000 and the point would pass as
    // near.
    EXPECT_FALSE(trade->IsInReach(staff, cPosition{INT_MIN, 1000 + 65536, 0}));

    // Without a home there is no circle at all, so even its former centre is out of reach.
    IdsVar(*staff, "linkedobjects") = {};
    EXPECT_FALSE(trade->IsInReach(staff, cPosition{1000, 1000, 0}));
}

TEST_F(StaffJobSearchTest, AnimalsAreRunToAndFeedersWalkedTo)
{
    const ObjectPtr animal = Thing({"animal"}, 1400.0f, 1000.0f);
    const ObjectPtr feeder = Thing({"feeder"}, 1400.0f, 1400.0f);
    EXPECT_TRUE(trade->StartJobAt(staff, animal, kWork, run, door));
    EXPECT_TRUE(run);
    EXPECT_FALSE(door);
    EXPECT_EQ(LongVar(*staff, "interactordiff"), 50);
    EXPECT_EQ(Partner(), animal->GetId());

    // Started while the approach to the animal is still set, so partner, distance and run must all
    // be replaced, not just added to.
    EXPECT_TRUE(trade->StartJobAt(staff, feeder, kWork, run, door));
    EXPECT_FALSE(run);
    EXPECT_EQ(LongVar(*staff, "interactordiff"), 0);
    EXPECT_EQ(Partner(), feeder->GetId());

    EXPECT_FALSE(trade->StartJobAt(staff, nullptr, kWork, run, door));
}

TEST_F(StaffJobSearchTest, ACatwalkIsReachedOnlyFromInside)
{
    const ObjectPtr catwalk = Thing({"catwalk"}, 1400.0f, 1000.0f);
    const ObjectPtr catwalkDoor = Thing({"door"}, 1400.0f, 1300.0f);
    LinkedObjects::LinkBothById(catwalk->GetId(), catwalkDoor->GetId());
    EXPECT_FALSE(trade->StartJobAt(staff, catwalk, kWork, run, door));
    EXPECT_FALSE(IsNavigating(staff));

    // Only this flag changes between the two calls; the linked door alone does not help from
    // outside. The walk then leads to the door, which becomes the partner in place of the catwalk.
    BoolVar(*staff, "indoor") = true;
    EXPECT_TRUE(trade->StartJobAt(staff, catwalk, kWork, run, door));
    EXPECT_TRUE(door);
    EXPECT_FALSE(run);
    EXPECT_EQ(Partner(), catwalkDoor->GetId());
    EXPECT_EQ(Anim("targetanim"), 167);
}

TEST_F(StaffJobSearchTest, AFeederOnACatwalkIsReachedThroughTheBuildingsDoor)
{
    const ObjectPtr feeder = Thing({"feeder", "catwalk"}, 1400.0f, 1000.0f);
    const ObjectPtr fence = Thing({"fence"}, 1400.0f, 1100.0f);
    const ObjectPtr building = Thing({"building"}, 1000.0f, 600.0f);
    const ObjectPtr buildingDoor = Thing({"door"}, 1000.0f, 900.0f);
    // The way in is a chain of links: feeder to fence, fence to building, building to door. A
    // break at any link leaves no door to walk to.
    LinkedObjects::LinkBothById(feeder->GetId(), fence->GetId());
    LinkedObjects::LinkBothById(fence->GetId(), building->GetId());
    LinkedObjects::LinkBothById(building->GetId(), buildingDoor->GetId());

    // The fence must be a catwalk's.
    EXPECT_FALSE(trade->StartJobAt(staff, feeder, kWork, run, door));
    BoolVar(*fence, "catwalk") = true;
    EXPECT_TRUE(trade->StartJobAt(staff, feeder, kWork, run, door));
    EXPECT_TRUE(door);
    EXPECT_EQ(Partner(), buildingDoor->GetId());
    EXPECT_EQ(Anim("targetanim"), 167);
}

TEST_F(StaffJobSearchTest, AnIndoorJobFacesTheWayTheBuildingSays)
{
    // The job is done at the hall's centre.
    const ObjectPtr hall = Thing({"building", "interactindoorcenter"}, 1400.0f, 1000.0f);
    // A heading other than 0 is needed, or the reversed case, which negates it, could not be told
    // from the plain one.
    Vec3Var(*hall, "rotation").z = 1.0f;
    NeedsVar(*staff, "needlist") = {kNeedForage};
    trade->jobs[hall->GetId()] = {kWork, 1.0f};
    const float halfPi = 1.5707964f;
    const struct
    {
        const char* flag;
        float heading;
    } cases[] = {{nullptr, 1.0f},
                 {"interactindoorright", 1.0f + halfPi},
                 {"interactindoorleft", 1.0f + 3.0f * halfPi},
                 {"interactindoorreverse", -1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flag ? c.flag : "none");
        if (c.flag)
            BoolVar(*hall, c.flag) = true;
        EXPECT_TRUE(trade->StartIndoorJob(staff, hall));
        EXPECT_EQ(Partner(), hall->GetId());
        EXPECT_NEAR(FloatVar(*staff, "targetdir"), c.heading, 1e-4f);
        EXPECT_EQ(Anim("targetanim"), kWork);
    }

    // The job is only taken while the need it serves is due.
    SetSat(NeedTables::GetAnimationNeed(kWork), 0.9f);
    EXPECT_FALSE(trade->StartIndoorJob(staff, hall));
    // The need is made due again below, so this second refusal can only come from the trade having
    // no animation to offer.
    trade->jobs.clear();
    SetSat(NeedTables::GetAnimationNeed(kWork), 0.0f);
    EXPECT_FALSE(trade->StartIndoorJob(staff, hall));
}
} // namespace
