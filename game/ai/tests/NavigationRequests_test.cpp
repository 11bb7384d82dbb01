// Movement orders and their progress tests: what an order stores or refuses, and how the tests
// read an order's state.
#include "game/ai/tests/NavigationTestSupport.h"

#include "game/ai/NavigationRequests.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "platform/pathengine/PathEngine.h"

#include <cmath>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr float kNavigationRequestsPi = 3.14159265359f;

// Returns a copy, so a position kept before an order can be compared with the one after it.
cPosition Pos(const ObjectPtr& o, int32_t id)
{
    bool found = false;
    return o->FindCellVariable(id, found);
}
float NavigationRequestsFloat(const ObjectPtr& o, int32_t id)
{
    bool found = false;
    return o->FindFloatVariable(id, found);
}
int32_t NavigationRequestsAnim(const ObjectPtr& o, int32_t id)
{
    bool found = false;
    return o->FindAnimCodeVariable(id, found);
}
// The id is stored unsigned but read as signed, because negative ids stand for kinds of cell
// objects, as the last test shows.
int32_t Interactor(const ObjectPtr& o)
{
    bool found = false;
    return static_cast<int32_t>(o->FindULongVariable(INTERACTORID, found));
}

class RequestTest : public aitest::WalkerTest
{
protected:
    // A standing order to compare against after a refusal.
    void OldOrder()
    {
        *walker->FindCellVariable(TARGETPOS) = cPosition{7, 8, 9};
        *walker->FindFloatVariable(TARGETDIR) = 0.5f;
        *walker->FindAnimCodeVariable(TARGETANIM) = AnimCode(117);
    }
    // The old values differ from those of the refused orders, so a field written before the
    // refusal shows up. A path must not be left behind either.
    void ExpectOldOrder()
    {
        EXPECT_EQ(Pos(walker, TARGETPOS), (cPosition{7, 8, 9}));
        EXPECT_EQ(NavigationRequestsFloat(walker, TARGETDIR), 0.5f);
        EXPECT_EQ(NavigationRequestsAnim(walker, TARGETANIM), 117);
        EXPECT_FALSE(HasNavigationPath(*walker));
    }
};

TEST_F(RequestTest, GoToStoresTargetPathAndInteractor)
{
    // At its own place: no path, the order stands.
    EXPECT_TRUE(GoTo(walker, Pos(walker, POSITION), 1.5f, 170, nullptr, 0, true));
    // No path is needed where target and position are the same, yet direction and animation are
    // stored, as they are still to be reached.
    EXPECT_FALSE(HasNavigationPath(*walker));
    EXPECT_EQ(Pos(walker, TARGETPOS), Pos(walker, POSITION));
    EXPECT_EQ(NavigationRequestsFloat(walker, TARGETDIR), 1.5f);
    EXPECT_EQ(NavigationRequestsAnim(walker, TARGETANIM), 170);
    EXPECT_TRUE(IsAtTarget(walker));

    // The other actor gets a heading of its own, 0.7, so that the copy stored with the order can
    // be told from a default.
    ObjectPtr other = MakeActor("walker", 3000.0f, 3000.0f, 0.7f);
    const cPosition target = At(2000.0f, 1400.0f);
    // A direction of -1 means that any heading will do on arrival.
    ASSERT_TRUE(GoTo(walker, target, -1.0f, 110, other, 25, true));
    ASSERT_TRUE(HasNavigationPath(*walker));
    bool found = false;
    // The path has to end exactly on the target that was asked for, not merely close to it.
    EXPECT_EQ(CollisionSystemImpl::GetPathEnd(walker->GetPath(), found), target);
    EXPECT_EQ(Pos(walker, TARGETPOS), target);
    EXPECT_EQ(Interactor(walker), static_cast<int32_t>(other->GetId()));
    // Position and heading of the interactor are copied when the order is given.
    // IsInteractorInPlace later compares against this copy to notice that the interactor has
    // moved.
    EXPECT_EQ(Pos(walker, INTERACTORPOS), Pos(other, POSITION));
    EXPECT_FLOAT_EQ(NavigationRequestsFloat(walker, INTERACTORDIR), 0.7f);
    EXPECT_EQ(*walker->FindLongVariable(INTERACTORDIFF), 25);
    EXPECT_TRUE(IsNavigating(walker));
    EXPECT_FALSE(IsTargetMissed(walker));
    EXPECT_FALSE(HasArrived(walker));

    // The next order without an interactor clears it.
    ASSERT_TRUE(GoTo(walker, At(1400.0f, 2000.0f), -1.0f, 110, nullptr, 0, false));
    // An id of 0 means no interactor.
    EXPECT_EQ(Interactor(walker), 0);
}

TEST_F(RequestTest, RefusedOrdersStoreNothing)
{
    MakeObstacle(2000.0f, 1000.0f, 300.0f, 300.0f);
    // Set once for the whole series: each refusal is checked against the same order, so a change
    // made by one of them shows at the check right after it.
    OldOrder();
    // The target is occupied.
    EXPECT_FALSE(GoTo(walker, At(2000.0f, 1000.0f), -1.0f, 110, nullptr, 0, false));
    ExpectOldOrder();
    // Off the mesh: no path.
    EXPECT_FALSE(GoTo(walker, cPosition{-500, -500, -1}, -1.0f, 110, nullptr, 0, false));
    ExpectOldOrder();
    // No free place within the range.
    EXPECT_FALSE(GoToNearestFree(walker, At(2000.0f, 1000.0f), 10.0f, -1.0f, 110, true));
    ExpectOldOrder();
    // Far enough already.
    EXPECT_FALSE(FleeFrom(walker, At(1000.0f, 1500.0f), 400.0f));
    ExpectOldOrder();
    // Without an agent nothing can be found.
    ObjectPtr loose = MakeActor("walker", 500.0f, 500.0f);
    // The actor itself still exists; only its entry in the collision system is removed, and that
    // is enough for the order to fail.
    COLLISIONSYSTEM().RemoveGameObject(loose->GetId());
    EXPECT_FALSE(GoTo(loose, At(900.0f, 500.0f), -1.0f, 110, nullptr, 0, false));
}

TEST_F(RequestTest, NearestFreeAndFleeTargetsAreTheAdjustedOnes)
{
    MakeObstacle(2000.0f, 1000.0f, 300.0f, 300.0f);
    const cPosition occupied = At(2000.0f, 1000.0f);
    // The occupied place is a valid request here, as a range of 400 reaches beyond the obstacle.
    // In the refusal test a range of 10 did not.
    ASSERT_TRUE(GoToNearestFree(walker, occupied, 400.0f, 2.0f, 114, true));
    const cPosition target = Pos(walker, TARGETPOS);
    EXPECT_NE(target, occupied);
    // The stored target must be free for this walker and within the range asked for. Keeping the
    // requested place would fail the first check.
    EXPECT_FALSE(COLLISIONSYSTEM().TestCollisionAt(walker, target, "animal", false));
    EXPECT_LE(std::hypot(target.x - occupied.x, target.y - occupied.y), 400.0);
    EXPECT_EQ(NavigationRequestsFloat(walker, TARGETDIR), 2.0f);
    EXPECT_TRUE(HasNavigationPath(*walker));

    const cPosition from = At(1100.0f, 1000.0f);
    // Fleeing stores a place at least 300 from the given point. The caller passes neither
    // direction nor animation, so the order takes -1 for any heading and 110 for stand.
    ASSERT_TRUE(FleeFrom(walker, from, 300.0f));
    const cPosition end = Pos(walker, TARGETPOS);
    EXPECT_GE(std::hypot(end.x - from.x, end.y - from.y), 300.0);
    EXPECT_EQ(NavigationRequestsFloat(walker, TARGETDIR), -1.0f);
    EXPECT_EQ(NavigationRequestsAnim(walker, TARGETANIM), 110);
    EXPECT_TRUE(HasNavigationPath(*walker));
}

TEST_F(RequestTest, StopsAndFreeWalksClearThePath)
{
    ObjectPtr other = MakeActor("walker", 3000.0f, 3000.0f, 0.3f);
    ASSERT_TRUE(GoTo(walker, At(2000.0f, 1000.0f), -1.0f, 110, nullptr, 0, true));
    // StopAt gives up the place and the direction but keeps the animation and the interactor, so
    // the object can still act on something where it stands.
    StopAt(walker, 117, other, 40);
    EXPECT_FALSE(HasNavigationPath(*walker));
    EXPECT_EQ(Pos(walker, TARGETPOS).cell, -1);
    EXPECT_EQ(NavigationRequestsFloat(walker, TARGETDIR), -1.0f);
    EXPECT_EQ(NavigationRequestsAnim(walker, TARGETANIM), 117);
    EXPECT_EQ(Interactor(walker), static_cast<int32_t>(other->GetId()));

    ASSERT_TRUE(GoTo(walker, At(2000.0f, 1000.0f), -1.0f, 170, other, 0, true));
    // Unlike StopAt, this also drops the interactor and replaces the ordered 170 by stand.
    StopMoving(walker);
    EXPECT_FALSE(HasNavigationPath(*walker));
    EXPECT_EQ(NavigationRequestsAnim(walker, TARGETANIM), 110);
    EXPECT_EQ(Interactor(walker), 0);

    // A heading not yet faced: the order stands, the object turns first.
    EXPECT_TRUE(WalkInDirection(walker, -0.5f, 114, nullptr, 0));
    // The heading is brought into one turn before it is stored: -0.5 becomes about 5.783.
    EXPECT_NEAR(NavigationRequestsFloat(walker, TARGETDIR), 2.0f * kNavigationRequestsPi - 0.5f, 1e-5f);
    EXPECT_EQ(NavigationRequestsAnim(walker, TARGETANIM), 114);
    // Faced: one probe step ahead, which changes nothing.
    const cPosition before = Pos(walker, POSITION);
    EXPECT_TRUE(WalkInDirection(walker, 0.0f, 114, nullptr, 0));
    EXPECT_EQ(Pos(walker, POSITION), before);
    // A thin wall a little ahead along x, the way heading 0 points. The probe step now runs into
    // it and the order is refused, again without moving the walker.
    MakeObstacle(1040.0f, 1000.0f, 20.0f, 300.0f);
    EXPECT_FALSE(WalkInDirection(walker, 0.0f, 114, nullptr, 0));
    EXPECT_EQ(Pos(walker, POSITION), before);
}

TEST_F(RequestTest, ReplanFindsAWholePathOnly)
{
    // Without a target there is nothing to plan, which counts as success and not as failure.
    EXPECT_TRUE(ReplanPath(walker)); // no target
    *walker->FindCellVariable(TARGETPOS) = At(2600.0f, 1000.0f);
    *walker->FindFloatVariable(FINEPOSX) = 0.5f;
    ASSERT_TRUE(ReplanPath(walker));
    EXPECT_TRUE(HasNavigationPath(*walker));
    // The leftover fraction of a position belongs to the old movement, so a new path starts with
    // it cleared.
    EXPECT_EQ(NavigationRequestsFloat(walker, FINEPOSX), 0.0f);
    EXPECT_TRUE(ReplanPath(walker)); // has a path: nothing to do
    // The path has to go first, since an object that still has one returns early and would not
    // notice the obstacle.
    walker->SetPath(nullptr);
    MakeObstacle(2600.0f, 1000.0f, 200.0f, 200.0f);
    EXPECT_FALSE(ReplanPath(walker)); // occupied target
    EXPECT_FALSE(HasNavigationPath(*walker));
}

// The tests over hand-set order states.
TEST_F(RequestTest, ProgressTestsReadTheOrder)
{
    // The first group of flags and values sets up the order, and the last four are the expected
    // answers of the four progress tests.
    struct Case
    {
        const char* what;
        bool target, there, path, animControlled;
        float targetDir, heading;
        int32_t anim, targetAnim;
        bool atTarget, navigating, missed, arrived;
    };
    // Being at the target is about the place alone: the wrong eating animation is at its target
    // but has not arrived. Arrival also needs the heading and a fitting animation. The rows "path
    // used up short" and "path animation" differ only in animation control, which turns a missed
    // target into one still being approached. Without a target, an open heading or a walking
    // animation keeps the object navigating.
    const Case cases[] = {
        {"on its way", true, false, true, false, -1.0f, 0.0f, 114, 110, false, true, false, false},
        {"path used up short", true, false, false, false, -1.0f, 0.0f, 110, 110, false, false, true,
         false},
        {"there, any heading", true, true, false, false, -1.0f, 0.0f, 110, 110, true, false, false,
         true},
        {"there, still turning", true, true, false, false, 1.0f, 0.2f, 112, 0, true, true, false,
         false},
        {"there, facing", true, true, false, false, 1.0f, 1.0f, 110, 0, true, false, false, true},
        {"there, eating high", true, true, false, false, -1.0f, 0.0f, 171, 170, true, false, false,
         true},
        {"there, wrong eating", true, true, false, false, -1.0f, 0.0f, 169, 170, true, false, false,
         false},
        {"no target, turning", false, false, false, false, 2.0f, 0.0f, 110, 0, false, true, false,
         false},
        {"no target, walking", false, false, false, false, -1.0f, 0.0f, 114, 114, false, true,
         false, false},
        {"no target, resting", false, false, false, false, -1.0f, 0.0f, 110, 110, false, false,
         false, true},
        {"path animation", true, false, false, true, -1.0f, 0.0f, 110, 110, false, true, false,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Nothing steps the walker in this loop, so each case starts from the same place. The far
        // target lies 300 units away along x.
        const cPosition here = Pos(walker, POSITION);
        *walker->FindCellVariable(TARGETPOS) = !c.target ? cPosition{}
                                               : c.there ? here
                                                         : cPosition{here.x + 300, here.y, 1};
        // Cleared before replanning, because ReplanPath leaves an existing path as it is and the
        // one from an earlier case would stay.
        walker->SetPath(nullptr);
        if (c.path)
        {
            // Plans to the TARGETPOS written above, so the target must be set before this call.
            ASSERT_TRUE(ReplanPath(walker));
        }
        *walker->FindBoolVariable(ANIMCONTROLLED) = c.animControlled;
        *walker->FindFloatVariable(TARGETDIR) = c.targetDir;
        walker->FindVec3Variable(ROTATION)->z = c.heading;
        *walker->FindAnimCodeVariable(ANIMATION) = AnimCode(c.anim);
        *walker->FindAnimCodeVariable(TARGETANIM) = AnimCode(c.targetAnim);
        *walker->FindFloatVariable(BLENDTIME) = 0.0f;
        *walker->FindVec3Variable(MOVETRANSLATION) = NiPoint3();
        *walker->FindVec3Variable(MOVEROTATION) = NiPoint3();
        // Blend time and both moves are zero by now, so no leftover motion plays into the four
        // answers.
        EXPECT_EQ(IsAtTarget(walker), c.atTarget);
        EXPECT_EQ(IsNavigating(walker), c.navigating);
        EXPECT_EQ(IsTargetMissed(walker), c.missed);
        EXPECT_EQ(HasArrived(walker), c.arrived);
    }
}

TEST_F(RequestTest, ArrivalAcceptsTheEquivalentAnimations)
{
    struct Case
    {
        int32_t target, anim;
        bool arrived;
    };
    // The match works in one direction: a target of 110 accepts 130, but a target of 130 does not
    // accept 110. Each target has its own partner, so 200 accepts 226 and refuses 201, and 170
    // accepting 171 does not make 171 accept 172.
    const Case cases[] = {{110, 130, true},  {117, 228, true},  {200, 226, true}, {201, 227, true},
                          {218, 223, true},  {219, 224, true},  {170, 171, true}, {198, 199, true},
                          {171, 172, false}, {130, 110, false}, {200, 201, false}};
    *walker->FindFloatVariable(BLENDTIME) = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.target << " " << c.anim);
        *walker->FindAnimCodeVariable(ANIMATION) = AnimCode(c.anim);
        *walker->FindAnimCodeVariable(TARGETANIM) = AnimCode(c.target);
        EXPECT_EQ(HasArrived(walker), c.arrived);
    }
}

TEST_F(RequestTest, InteractorInPlaceWithinItsAllowance)
{
    ObjectPtr other = MakeActor("walker", 3000.0f, 3000.0f, 1.0f);
    struct Case
    {
        int32_t dx;
        float turn;
        int32_t diff;
        bool inPlace;
    };
    // With an allowance of 0 the match must be exact, and a turn of 0.01 is already too much. With
    // 40, a shift of 30 and a turn of 0.5 pass, while a turn of 0.9 or a shift of 50 does not. In
    // the last row 50000 squared is 2500000000, more than a signed 32-bit integer holds, so the
    // distance test needs a wider type.
    const Case cases[] = {
        {0, 0.0f, 0, true},         {0, 0.01f, 0, false},  {30, 0.0f, 0, false},
        {30, 0.5f, 40, true},       {30, 0.9f, 40, false}, {50, 0.0f, 40, false},
        {40000, 0.0f, 50000, true}, // squares beyond 32 bits
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.turn << " " << c.diff);
        // Stores a fresh copy of the interactor's position and heading, so the shifts of the cases
        // do not add up.
        StopAt(walker, 117, other, c.diff);
        // The stored copy is shifted instead of the actor; the difference between the two is the
        // same.
        walker->FindCellVariable(INTERACTORPOS)->x -= c.dx;
        *walker->FindFloatVariable(INTERACTORDIR) -= c.turn;
        EXPECT_EQ(PeekInteractor(*walker), other.get());
        EXPECT_EQ(IsInteractorInPlace(walker), c.inPlace);
        // A valid task needs the interactor in place and the walker already in the ordered
        // animation 117.
        EXPECT_EQ(IsNavigationTaskValid(walker), c.inPlace && NavigationRequestsAnim(walker, ANIMATION) == 117);
    }
    // Gone.
    StopAt(walker, 117, other, 0);
    *walker->FindULongVariable(INTERACTORID) = 999;
    // No object has the id 999. An interactor that was named but is gone counts as not in place.
    EXPECT_FALSE(GetInteractor(walker));
    EXPECT_EQ(PeekInteractor(*walker), nullptr);
    EXPECT_FALSE(IsInteractorInPlace(walker));
    StopMoving(walker);
    EXPECT_EQ(PeekInteractor(*walker), nullptr);
    // With no interactor named at all, nothing can be out of place, so the answer is true although
    // the lookup also gives null.
    EXPECT_TRUE(IsInteractorInPlace(walker));
}

TEST_F(RequestTest, CellObjectInteractorsByKind)
{
    // The expected kinds for ids 0, -1, -2 and so on, found by the negated id. They do not simply
    // count up: -4 gives 5 and -5 gives 1. The last entry, for -8, is past the known ids and gives
    // 0, as does a positive id.
    const int32_t kinds[] = {0, 2, 3, 4, 5, 1, 6, 7, 0};
    for (int32_t id = 0; id >= -8; --id)
        EXPECT_EQ(InteractorIdToCellKind(id), kinds[-id]) << id;
    EXPECT_EQ(InteractorIdToCellKind(3), 0);

    // Grid point 175, ten points into the sixth row of a grid 33 points wide.
    const int32_t wet = 10 + 5 * 33;
    SetWater(wet, 80.0f);
    ASSERT_TRUE(COLLISIONSYSTEM().Init(1, 33, 200));
    // A negative id names just a kind, so the object is looked up by the stored interactor
    // position as well. The point's coordinates are cut to whole units for that.
    const NiPoint3 point = WORLD().GetGridPointPosition(wet);
    *walker->FindCellVariable(INTERACTORPOS) =
        cPosition{static_cast<int32_t>(point.x), static_cast<int32_t>(point.y), 1};
    *walker->FindULongVariable(INTERACTORID) = static_cast<uint32_t>(-4); // water
    const ObjectPtr water = GetInteractor(walker);
    ASSERT_TRUE(water);
    EXPECT_TRUE(water->GetBoolVariable(CELLWATER));
    // Both lookups must give the very same object, not two that look alike.
    EXPECT_EQ(PeekInteractor(*walker), water.get());
    *walker->FindULongVariable(INTERACTORID) = static_cast<uint32_t>(-1); // rock side
    // The same place holds water but no rock side, so the kind decides and nothing is found. This
    // counts as a missing interactor, not as none, and so it is not in place.
    EXPECT_FALSE(GetInteractor(walker));
    EXPECT_EQ(PeekInteractor(*walker), nullptr);
    EXPECT_FALSE(IsInteractorInPlace(walker));
}
} // namespace
