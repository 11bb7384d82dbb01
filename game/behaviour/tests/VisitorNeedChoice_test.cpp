// The visitor's need choice: what an object or a place offers for a need, the reach test, the
// order in which pressing needs and their candidates are tried, fees, the stop after a failed
// path search, walks through doors, the interactor indoors and resting; and the list
// controllers that rate through the visitor machine.
#include "game/ai/tests/NavigationTestSupport.h"
#include "game/ai/tests/ScriptedNeedMachine.h"
#include "game/behaviour/tests/BehaviourTestSupport.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/InteractorListController.h"
#include "game/ai/NavigationVariables.h"
#include "game/ai/NeedPositionController.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/VisitorAIController.h"
#include "game/behaviour/VisitorBehaviour.h"
#include "game/construction/LinkedObjects.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;
using aitest::GiveNeed;
using behaviourtest::FloatVar;
using behaviourtest::IdsVar;
using behaviourtest::PositionVar;
using navvar::GetObjectId;
using navvar::GetPos;

// The first three names of the object variables are built from these codes, for example offereat,
// listeat and sateat, so they must agree with the need tables.
constexpr int32_t kVisitorNeedChoiceRest = 10, kVisitorNeedChoiceShit = 13, kVisitorNeedChoiceEat = 35, kVisitorNeedChoiceToilet = 37, kStroke = 41, kGarbage = 51;
constexpr AnimCode kAnimEat = AnimCode(201);
constexpr AnimCode kAnimStroke = AnimCode(412);
constexpr AnimCode kAnimLitter = AnimCode(407);
constexpr AnimCode kAnimOpenDoor = AnimCode(167);
constexpr AnimCode kAnimRest = AnimCode(202);
constexpr float kVisitorNeedChoicePi = std::numbers::pi_v<float>;

// Names the variable in which an object states how well it serves the need. An object without this
// variable does not serve the need at all.
std::string Offer(int32_t need)
{
    return "offer" + NeedCodes::GetName(need);
}

// The machine is used directly, without being registered, except in the last test. Most tests give
// needs and candidate lists, ask for one choice and read the order it leaves in the visitor's
// target variables.
class VisitorNeedChoiceTest : public aitest::NavigationWorldTest
{
protected:
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        aitest::EnsureNeedTables();
        MakeWorld();                                    // 33 x 33 cells 200 apart
        COLLISIONSYSTEM().SetCallBackParameters(5, -1); // path searches run to their end
        visitor = MakeActor("visitor", 1000.0f, 1000.0f);
        ASSERT_TRUE(visitor);
        behaviourtest::NeedsVar(*visitor, "needlist").clear();
        // With this much money and full satisfaction, fees are no obstacle unless a test makes
        // them one. The radius of 3000 decides which candidates are in reach.
        behaviourtest::Int64Var(*visitor, "money") = 100;
        FloatVar(*visitor, "influenceradius") = 3000.0f;
        FloatVar(*visitor, "satisfaction") = 1.0f;
        FloatVar(*visitor, "interactdistance") = 40.0f;
        // Wades up to 0.8 deep; without SWIMDEPTH no ground would be dry enough.
        FloatVar(*visitor, "swimdepth") = 1.0f;
    }
    void TearDown() override
    {
        visitor.reset();
        NavigationWorldTest::TearDown();
    }

    // A 40 x 40 object used from its front that offers the need.
    ObjectPtr Usable(float x, float y, int32_t need, float offer = 1.0f)
    {
        // Made as an obstacle so that it stands in the collision world: the visitor has to find a
        // free spot in front of it and a path to that spot.
        ObjectPtr object = MakeObstacle(x, y, 40.0f, 40.0f);
        EXPECT_TRUE(object);
        object->AddBoolVariable("interactorfront", true);
        object->AddFloatVariable(Offer(need), offer);
        return object;
    }
    // A plain object with the flags, known to the object manager only.
    static ObjectPtr Plain(std::initializer_list<const char*> flags)
    {
        // Gets a position and a heading but no body in the collision system, so it is fit for
        // rating and linking; a walk needs an object made by Usable or placed by hand.
        ObjectPtr object = aitest::MakeObject(GameObjectManager::NewId());
        PositionVar(*object, "position") = cPosition{};
        behaviourtest::Vec3Var(*object, "rotation") = NiPoint3(0.0f, 0.0f, 0.0f);
        for (const char* flag : flags)
            object->AddBoolVariable(flag, true);
        return object;
    }
    void Candidates(int32_t need, const std::vector<uint32_t>& ids)
    {
        *visitor->FindULongVectorVariableByName("list" + NeedCodes::GetName(need)) = ids;
    }
    bool Choose(NeedCode& need, bool& moving, bool& door)
    {
        return visitorai::ChooseNeedAction(visitor, need, moving, door);
    }
    // An id of 0 means that no object was ordered, which is how the tests recognise a choice that
    // came to nothing.
    uint32_t Target() const { return static_cast<uint32_t>(GetObjectId(*visitor, INTERACTORID)); }
    AnimCode TargetAnim() const
    {
        bool found = false;
        return visitor->FindAnimCodeVariable(TARGETANIM, found);
    }

    // The smart pointer owns the controller and the reference below only shortens access to it.
    // Members are initialised in the order of declaration, so the holder has to come first.
    NiPointer<VisitorAIController> holder = new VisitorAIController;
    VisitorAIController& machine = *holder;
    ObjectPtr visitor;
};

// Animation and score are separate answers: a closed or used-up object still names its animation
// but scores 0. ANIM_NONE appears only where the need cannot be served by an object or does not
// exist.
TEST_F(VisitorNeedChoiceTest, ObjectValuationByNeedKindOpenAndDecay)
{
    struct Case
    {
        const char* what;
        int32_t need;
        std::vector<const char*> flags; // true flags
        bool open, hasOpen;
        float decay; // negative: none
        AnimCode animation;
        float score;
    };
    const AnimCode eat = NeedTables::GetNeedAnimation(kVisitorNeedChoiceEat);
    ASSERT_EQ(eat, kAnimEat);
    // An intact object scores its offer of 0.8. Decay lowers that in proportion, 0.8 * (1 - 0.25)
    // = 0.6. For the garbage need it works the other way round, 0.8 * 0.5 = 0.4, and a decay of 0
    // leaves nothing.
    const Case cases[] = {
        {"plain", kVisitorNeedChoiceEat, {}, true, false, -1.0f, kAnimEat, 0.8f},
        {"open", kVisitorNeedChoiceEat, {}, true, true, -1.0f, kAnimEat, 0.8f},
        {"closed", kVisitorNeedChoiceEat, {}, false, true, -1.0f, kAnimEat, 0.0f},
        {"actor outdoors", kVisitorNeedChoiceEat, {"actor"}, true, false, -1.0f, kAnimEat, 0.8f},
        {"actor indoors", kVisitorNeedChoiceEat, {"actor", "indoor"}, true, false, -1.0f, kAnimEat, 0.0f},
        {"quarter decayed", kVisitorNeedChoiceEat, {}, true, false, 0.25f, kAnimEat, 0.6f},
        {"fully decayed", kVisitorNeedChoiceEat, {}, true, false, 1.0f, kAnimEat, 0.0f},
        {"empty bin", kGarbage, {}, true, false, 0.0f, kAnimLitter, 0.0f},
        {"half full bin", kGarbage, {}, true, false, 0.5f, kAnimLitter, 0.4f},
        {"place need", kVisitorNeedChoiceRest, {}, true, false, -1.0f, ANIM_NONE, 0.0f},
        {"no need", 0, {}, true, false, -1.0f, ANIM_NONE, 0.0f},
        {"outside the table", 54, {}, true, false, -1.0f, ANIM_NONE, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ObjectPtr object = Plain({});
        for (const char* flag : c.flags)
            object->AddBoolVariable(flag, true);
        // The variable is added only where the case asks for it, because a missing open flag must
        // count as open and a missing decay as none.
        if (c.hasOpen)
            object->AddBoolVariable("open", c.open);
        if (c.decay >= 0.0f)
            object->AddFloatVariable("decay", c.decay);
        // Codes 0 and 54 name no need, so no offer variable can be built for them; these two cases
        // only test that the machine copes with the code.
        if (c.need > 0 && c.need < NeedCodes::kCount)
            object->AddFloatVariable(Offer(c.need), 0.8f);
        // The start value lies outside the possible scores, so a score that is never written shows
        // up.
        float score = -1.0f;
        EXPECT_EQ(machine.GetObjectAction(visitor, object, NeedCode(c.need), score), c.animation);
        EXPECT_FLOAT_EQ(score, c.score);
    }

    // No offer for the need: nothing, score 0.
    float score = -1.0f;
    EXPECT_EQ(machine.GetObjectAction(visitor, Plain({}), NeedCode(kVisitorNeedChoiceEat), score), ANIM_NONE);
    EXPECT_EQ(score, 0.0f);
}

// For a door, the offer is read from the building linked to it. The loose door shows the reverse
// side: its own offer of 0.7 is ignored, and the score is reset from 1 to 0.
TEST_F(VisitorNeedChoiceTest, DoorsAreValuedByTheirBuilding)
{
    const ObjectPtr hall = Plain({"building"});
    hall->AddFloatVariable(Offer(kVisitorNeedChoiceToilet), 0.7f);
    const ObjectPtr door = Plain({"door"});
    LinkedObjects::LinkBothById(door->GetId(), hall->GetId());
    float score = 0.0f;
    EXPECT_EQ(machine.GetObjectAction(visitor, door, NeedCode(kVisitorNeedChoiceToilet), score), AnimCode(406));
    EXPECT_FLOAT_EQ(score, 0.7f);

    // A door that belongs to no building offers nothing, even with an offer of its own.
    const ObjectPtr loose = Plain({"door"});
    loose->AddFloatVariable(Offer(kVisitorNeedChoiceToilet), 0.7f);
    score = 1.0f;
    EXPECT_EQ(machine.GetObjectAction(visitor, loose, NeedCode(kVisitorNeedChoiceToilet), score), ANIM_NONE);
    EXPECT_EQ(score, 0.0f);

    // FindObjectAction goes through NEEDLIST and takes the first need served.
    GiveNeed(*visitor, kVisitorNeedChoiceEat, 0.1f);
    // The hall serves only the toilet need, so the search has to step over the empty entry put at
    // the front and over eat before it finds an answer.
    GiveNeed(*visitor, kVisitorNeedChoiceToilet, 0.1f);
    visitor->FindNeedListVariable(NEEDLIST)->insert(
        visitor->FindNeedListVariable(NEEDLIST)->begin(), NEED_NONE);
    EXPECT_EQ(machine.FindObjectAction(visitor, door, score), AnimCode(406));
    EXPECT_FLOAT_EQ(score, 0.7f);
    // The score still holds 0.7 from the call before; an object that serves none of the needs must
    // overwrite it with 0.
    EXPECT_EQ(machine.FindObjectAction(visitor, Plain({}), score), ANIM_NONE);
    EXPECT_EQ(score, 0.0f);
}

// Rest is served by a place and eat by an object, so the same dry spot is good for one and useless
// for the other. A position without a cell, marked by -1, serves nothing even for rest.
TEST_F(VisitorNeedChoiceTest, PlacesServeOnlyPlaceNeedsWithinTheWaterDepth)
{
    const cPosition dry = At(2000.0f, 2000.0f);
    ASSERT_GE(dry.cell, 0);
    float score = 0.0f;
    EXPECT_EQ(machine.GetPlaceAction(visitor, dry, NeedCode(kVisitorNeedChoiceRest), score), kAnimRest);
    EXPECT_EQ(score, 1.0f);
    EXPECT_EQ(machine.GetPlaceAction(visitor, dry, NeedCode(kVisitorNeedChoiceEat), score), ANIM_NONE);
    EXPECT_EQ(score, 0.0f);
    EXPECT_EQ(machine.GetPlaceAction(visitor, cPosition{2000, 2000, -1}, NeedCode(kVisitorNeedChoiceRest), score),
              ANIM_NONE);
    EXPECT_EQ(score, 0.0f);

    // Rest allows water below 2.0 deep, whatever the visitor's own limits.
    const int32_t x = 20, y = 20; // the cell of (4100, 4100)
    // Cells are stored row by row, 33 to a row and 200 wide: 4100 / 200 gives column and row 20,
    // so the index is 20 + 20 * 33 = 680. The depth of 1.5 is more than the visitor would wade
    // through, yet allowed here.
    SetWater(x + y * 33, 1.5f);
    float score2 = 0.0f;
    EXPECT_EQ(machine.GetPlaceAction(visitor, At(4100.0f, 4100.0f), NeedCode(kVisitorNeedChoiceRest), score2),
              kAnimRest);
    SetWater(x + y * 33, 2.5f);
    EXPECT_EQ(machine.GetPlaceAction(visitor, At(4100.0f, 4100.0f), NeedCode(kVisitorNeedChoiceRest), score2),
              ANIM_NONE);
    EXPECT_EQ(score2, 0.0f);
}

TEST_F(VisitorNeedChoiceTest, ReachComparesSquaredDistancesWithoutOverflow)
{
    *visitor->FindFloatVariableByName("influenceradius") = 500.0f;
    const cPosition own = GetPos(*visitor, POSITION);
    // 300 and 400 give 90000 + 160000 = 250000, exactly 500 squared, so the edge still belongs to
    // the reach. One unit further gives 250801 and is outside.
    EXPECT_TRUE(machine.IsInReach(visitor, cPosition{own.x + 300, own.y + 400, 0}));
    EXPECT_FALSE(machine.IsInReach(visitor, cPosition{own.x + 300, own.y + 401, 0}));
    // Coordinates far apart: their squared differences do not fit 64-bit integers.
    *visitor->FindCellVariable(POSITION) = cPosition{INT32_MIN, INT32_MIN, 0};
    // Each difference is 2^32 - 1 and its square almost 2^64, about twice what a signed 64-bit
    // integer holds. A wrapped sum could look small and pass as near, so the comparison must not
    // be done in such integers.
    EXPECT_FALSE(machine.IsInReach(visitor, cPosition{INT32_MAX, INT32_MAX, 0}));
    // With y equal, the square of the x difference alone is already too large.
    EXPECT_FALSE(machine.IsInReach(visitor, cPosition{INT32_MAX, INT32_MIN, 0}));
}

// Needs are tried in two passes, first those listed in the panels and then the rest. Within the
// first pass a need that is not pressing is skipped, so eat at 0.9 is left out and the toilet wins
// although it is last in the list.
TEST_F(VisitorNeedChoiceTest, PanelNeedsComeBeforeOthersWhateverTheirOrder)
{
    GiveNeed(*visitor, kVisitorNeedChoiceShit, 0.1f); // not listed in the panels, first in the list
    GiveNeed(*visitor, kVisitorNeedChoiceEat, 0.9f);  // listed, not pressing (threshold 0.85)
    GiveNeed(*visitor, kVisitorNeedChoiceToilet, 0.1f);
    const ObjectPtr heap = Usable(1400.0f, 1000.0f, kVisitorNeedChoiceShit);
    const ObjectPtr stand = Usable(1000.0f, 1400.0f, kVisitorNeedChoiceEat);
    const ObjectPtr toilet = Usable(600.0f, 1000.0f, kVisitorNeedChoiceToilet);
    Candidates(kVisitorNeedChoiceShit, {heap->GetId()});
    Candidates(kVisitorNeedChoiceEat, {stand->GetId()});
    Candidates(kVisitorNeedChoiceToilet, {toilet->GetId()});

    NeedCode need = NEED_NONE;
    // Both flags start as true, so the choice has to clear them itself when it settles on an
    // ordinary object standing in the open.
    bool moving = true, door = true;
    ASSERT_TRUE(Choose(need, moving, door));
    EXPECT_EQ(need, kVisitorNeedChoiceToilet);
    EXPECT_FALSE(moving);
    EXPECT_FALSE(door);
    EXPECT_EQ(Target(), toilet->GetId());
    EXPECT_EQ(TargetAnim(), AnimCode(406));

    // With the toilet gone, the need left for the second pass is served.
    Candidates(kVisitorNeedChoiceToilet, {});
    // The toilet need is as low as before, but without candidates it gives no result, and the
    // search moves on to the second pass.
    ASSERT_TRUE(Choose(need, moving, door));
    EXPECT_EQ(need, kVisitorNeedChoiceShit);
    EXPECT_EQ(Target(), heap->GetId());
}

// Four bad stands come before the good one, each ruled out by a different check. Rejected
// candidates use up tries as well, so the fifth is never looked at and the choice fails.
TEST_F(VisitorNeedChoiceTest, OnlyTheFirstFourAffordableCandidatesAreTried)
{
    GiveNeed(*visitor, kVisitorNeedChoiceEat, 0.1f);
    std::vector<ObjectPtr> stands;
    for (int i = 0; i < 5; ++i)
        stands.push_back(Usable(1400.0f + 300.0f * static_cast<float>(i), 1000.0f, kVisitorNeedChoiceEat));
    // 0 too dear for the money, 1 overpriced for the satisfaction, 2 closed, 3 out of reach.
    stands[0]->AddLongVariable("fee", 150);
    // The maximum of 1000 makes the fee of 150 acceptable in itself, so only the 100 in the
    // visitor's purse rules this stand out.
    stands[0]->AddLongVariable("maxfee", 1000);
    stands[1]->AddLongVariable("fee", 50);
    // Here the money would do, but 60 * 0.5 = 30 is the highest fee the visitor accepts, and the
    // stand asks 50.
    stands[1]->AddLongVariable("maxfee", 60);
    *visitor->FindFloatVariableByName("satisfaction") = 0.5f; // accepts 30 at stand 1
    // Free of charge and within reach, so only being closed rules it out. The stand after it is
    // moved about 7000 away, far beyond the radius of 3000.
    stands[2]->AddBoolVariable("open", false);
    *stands[3]->FindCellVariable(POSITION) = At(6000.0f, 6000.0f);
    std::vector<uint32_t> ids;
    for (const ObjectPtr& s : stands)
        ids.push_back(s->GetId());
    Candidates(kVisitorNeedChoiceEat, ids);

    NeedCode need = NEED_NONE;
    bool moving = false, door = false;
    EXPECT_FALSE(Choose(need, moving, door));
    EXPECT_EQ(Target(), 0u);

    // The same good stand fourth in the list is taken.
    std::swap(ids[3], ids[4]);
    Candidates(kVisitorNeedChoiceEat, ids);
    ASSERT_TRUE(Choose(need, moving, door));
    // The good stand is at (2600, 1000), 1600 away and free, and now has only three rejected ones
    // before it.
    EXPECT_EQ(Target(), stands[4]->GetId());
    EXPECT_EQ(TargetAnim(), kAnimEat);
}

// A candidate that fails a simple check is passed over, but one whose path search fails ends the
// choice, even with a good stand and another need waiting. That allows at most one failed search
// per choice.
TEST_F(VisitorNeedChoiceTest, AFailedPathSearchEndsTheChoiceForTheTick)
{
    GiveNeed(*visitor, kVisitorNeedChoiceEat, 0.1f);
    GiveNeed(*visitor, kVisitorNeedChoiceToilet, 0.1f);
    // A stand boxed in by walls: its front is free but cannot be reached.
    const ObjectPtr boxed = Usable(3000.0f, 3000.0f, kVisitorNeedChoiceEat);
    // The four walls overlap at their corners and close a ring around the stand. It lies about
    // 2830 from the visitor, inside the radius of 3000, so it passes the reach test and gets as
    // far as the path search.
    MakeObstacle(3000.0f, 2600.0f, 900.0f, 40.0f);
    MakeObstacle(3000.0f, 3400.0f, 900.0f, 40.0f);
    MakeObstacle(2600.0f, 3000.0f, 40.0f, 840.0f);
    MakeObstacle(3400.0f, 3000.0f, 40.0f, 840.0f);
    const ObjectPtr open = Usable(1400.0f, 1000.0f, kVisitorNeedChoiceEat);
    const ObjectPtr toilet = Usable(600.0f, 1000.0f, kVisitorNeedChoiceToilet);
    Candidates(kVisitorNeedChoiceEat, {boxed->GetId(), open->GetId()});
    Candidates(kVisitorNeedChoiceToilet, {toilet->GetId()});

    NeedCode need = NEED_NONE;
    bool moving = false, door = false;
    // Cleared beforehand, so that finding it set afterwards proves that a path was really searched
    // for.
    COLLISIONSYSTEM().m_PathQueryFlag = false;
    EXPECT_FALSE(Choose(need, moving, door));
    EXPECT_TRUE(COLLISIONSYSTEM().m_PathQueryFlag);
    // The need stays at the one being served when the search failed; the toilet was not tried.
    EXPECT_EQ(need, kVisitorNeedChoiceEat);
    EXPECT_EQ(Target(), 0u);

    // Without the boxed stand the open one is walked to.
    Candidates(kVisitorNeedChoiceEat, {open->GetId()});
    ASSERT_TRUE(Choose(need, moving, door));
    EXPECT_EQ(Target(), open->GetId());
}

// An unusable rest place is skipped like a poor candidate, while a usable one that cannot be
// walked to ends the choice. The three rounds change only posrest, so the difference comes from
// the place alone.
TEST_F(VisitorNeedChoiceTest, RestPlaceFallsThroughWhenUnusableAndEndsWhenTheWalkFails)
{
    GiveNeed(*visitor, kVisitorNeedChoiceRest, 0.1f);
    GiveNeed(*visitor, kVisitorNeedChoiceToilet, 0.1f);
    PositionVar(*visitor, "posrest") = cPosition{};
    const ObjectPtr toilet = Usable(600.0f, 1000.0f, kVisitorNeedChoiceToilet);
    Candidates(kVisitorNeedChoiceToilet, {toilet->GetId()});

    NeedCode need = NEED_NONE;
    bool moving = false, door = false;
    ASSERT_TRUE(Choose(need, moving, door)); // no rest place: the toilet
    EXPECT_EQ(need, kVisitorNeedChoiceToilet);

    // A rest place that a rock covers: the walk is refused and no other need is tried.
    MakeObstacle(3000.0f, 1000.0f, 400.0f, 400.0f);
    *visitor->FindPositionVariableByName("posrest") = At(3000.0f, 1000.0f);
    // The first choice left the toilet as interactor. It is cleared here, because otherwise the
    // check for 0 below could not tell an old order from a new one.
    navvar::SetObjectId(*visitor, INTERACTORID, 0);
    // The toilet is still available, as the first round showed, so a false result means that the
    // choice gave up after the rest place.
    EXPECT_FALSE(Choose(need, moving, door));
    EXPECT_EQ(need, kVisitorNeedChoiceRest);
    EXPECT_EQ(Target(), 0u);

    // A free rest place is walked to with the rest animation.
    *visitor->FindPositionVariableByName("posrest") = At(2000.0f, 2000.0f);
    ASSERT_TRUE(Choose(need, moving, door));
    EXPECT_EQ(need, kVisitorNeedChoiceRest);
    // A place has no interactor, so the order is recognised by its target position and its
    // animation.
    EXPECT_EQ(GetPos(*visitor, TARGETPOS), At(2000.0f, 2000.0f));
    EXPECT_EQ(TargetAnim(), kAnimRest);
}

// Actors are found through a list of their own, liststrokeactor. Since the target may walk away,
// the choice reports it through the moving flag, which must be set here and is clear for the
// standing objects in the other tests.
TEST_F(VisitorNeedChoiceTest, StrokingAnAnimalFromTheActorListSetsMoving)
{
    GiveNeed(*visitor, kStroke, 0.1f);
    const ObjectPtr pony = MakeActor("walker", 1600.0f, 1000.0f);
    ASSERT_TRUE(pony);
    pony->AddBoolVariable("animal", true);
    pony->AddBoolVariable("interactorfront", true);
    pony->AddFloatVariable(Offer(kStroke), 1.0f);
    // The fee is ten times the visitor's money and would rule out an ordinary candidate.
    pony->AddLongVariable("fee", 1000); // the actor list is not judged by fees
    IdsVar(*visitor, "liststrokeactor") = {pony->GetId()};

    NeedCode need = NEED_NONE;
    bool moving = false, door = false;
    ASSERT_TRUE(Choose(need, moving, door));
    EXPECT_EQ(need, kStroke);
    EXPECT_TRUE(moving);
    EXPECT_FALSE(door);
    EXPECT_EQ(Target(), pony->GetId());
    EXPECT_EQ(TargetAnim(), kAnimStroke);
    // The order also stores a distance of 50 to keep from the animal.
    EXPECT_EQ(navvar::GetLong(*visitor, INTERACTORDIFF), 50);
}

TEST_F(VisitorNeedChoiceTest, BuildingsAreEnteredThroughTheirDoor)
{
    const ObjectPtr hall = Plain({"building"});
    *hall->FindCellVariable(POSITION) = At(2000.0f, 1000.0f);
    bool moving = true, door = false;
    // Without a door the building cannot be visited.
    EXPECT_FALSE(visitorai::GoToObject(visitor, hall, kAnimEat, moving, door));
    EXPECT_FALSE(moving);
    EXPECT_FALSE(door);

    const ObjectPtr gate = GAMEOBJECTMANAGER().CreateObject("gate", "buildings", true, 0);
    ASSERT_TRUE(gate);
    *gate->FindVec3Variable(DIMENSION) = NiPoint3(200.0f, 40.0f, 300.0f);
    *gate->FindVec3Variable(TRANSLATION) = NiPoint3(2000.0f, 1000.0f, 0.0f);
    *gate->FindCellVariable(POSITION) = At(2000.0f, 1000.0f);
    // The link makes the gate the hall's door. From here on the same request succeeds, but the
    // order names the gate and the door-opening animation instead of the hall and the animation
    // asked for.
    LinkedObjects::LinkBothById(gate->GetId(), hall->GetId());
    ASSERT_TRUE(visitorai::GoToObject(visitor, hall, kAnimEat, moving, door));
    EXPECT_TRUE(door);
    EXPECT_FALSE(moving);
    EXPECT_EQ(Target(), gate->GetId());
    EXPECT_EQ(TargetAnim(), kAnimOpenDoor);
}

// The visitor normally stays where it is and only turns; the centre flag alone sends it to the
// interactor's position. Each heading is derived from the counter's own heading of 1.0.
TEST_F(VisitorNeedChoiceTest, IndoorInteractorTargetAndHeading)
{
    GiveNeed(*visitor, kVisitorNeedChoiceEat, 0.1f);
    const cPosition own = GetPos(*visitor, POSITION);
    const struct
    {
        const char* flag;
        float heading;
        bool centre;
    } cases[] = {
        {"", 1.0f, false},
        {"interactindoorreverse", -1.0f, false},
        {"interactindoorleft", 1.0f + 3.0f * kVisitorNeedChoicePi / 2.0f, false},
        {"interactindoorright", 1.0f + kVisitorNeedChoicePi / 2.0f, false},
        {"interactindoorcenter", 1.0f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flag);
        const ObjectPtr counter = Plain({});
        if (*c.flag)
            counter->AddBoolVariable(c.flag, true);
        counter->FindVec3Variable(ROTATION)->z = 1.0f;
        *counter->FindCellVariable(POSITION) = At(1400.0f, 1000.0f);
        counter->AddFloatVariable(Offer(kVisitorNeedChoiceEat), 1.0f);
        ASSERT_TRUE(visitorai::UseIndoorInteractor(visitor, counter));
        EXPECT_EQ(Target(), counter->GetId());
        EXPECT_EQ(TargetAnim(), kAnimEat);
        // The left flag adds three quarters of a turn, 1 + 4.71 = 5.71, and the right flag a
        // quarter, 1 + 1.57 = 2.57. The reverse flag negates the heading to -1 and does not turn
        // it by half a circle.
        EXPECT_FLOAT_EQ(navvar::GetFloat(*visitor, TARGETDIR), c.heading);
        EXPECT_EQ(GetPos(*visitor, TARGETPOS), c.centre ? At(1400.0f, 1000.0f) : own);
    }

    // A need that is not pressing, or an interactor that offers nothing, is not used.
    const ObjectPtr counter = Plain({});
    counter->AddFloatVariable(Offer(kVisitorNeedChoiceEat), 1.0f);
    *visitor->FindFloatVariableByName("sateat") = 0.9f;
    // The counter has an offer, so only the satisfaction of 0.9, above the threshold of 0.85, can
    // stop its use. In the last check the need is pressing again and the offer is missing.
    EXPECT_FALSE(visitorai::UseIndoorInteractor(visitor, counter));
    *visitor->FindFloatVariableByName("sateat") = 0.1f;
    EXPECT_FALSE(visitorai::UseIndoorInteractor(visitor, Plain({})));
}

TEST_F(VisitorNeedChoiceTest, TiredVisitorsRestWhereTheyStand)
{
    // The reference stays bound to the visitor's variable, so the assignments below change the
    // visitor directly.
    float& rest = FloatVar(*visitor, "satrest");
    rest = 0.3f;
    // A value of 0.3 is not yet tired enough and 0.2 is, a much lower limit than the 0.85 at which
    // needs count as pressing in the choice.
    EXPECT_FALSE(visitorai::TryRest(visitor));
    rest = 0.2f;
    ASSERT_TRUE(visitorai::TryRest(visitor));
    EXPECT_EQ(TargetAnim(), kAnimRest);
    EXPECT_EQ(GetPos(*visitor, TARGETPOS), GetPos(*visitor, POSITION));
    // Already resting: nothing new is asked, the answer stays true.
    *visitor->FindAnimCodeVariable(ANIMATION) = kAnimRest;
    // The target animation is set to 110 as a marker: a second order would replace it with the
    // rest animation, so finding 110 afterwards shows that nothing was ordered.
    navvar::SetAnim(*visitor, TARGETANIM, 110);
    EXPECT_TRUE(visitorai::TryRest(visitor));
    EXPECT_EQ(TargetAnim(), AnimCode(110));
}

// The two controllers are not handed the visitor machine; they look it up through the actor. It
// therefore has to be registered under visitorai first, and the check below confirms that the
// lookup finds this very object.
TEST_F(VisitorNeedChoiceTest, ListControllersRateThroughTheVisitorMachine)
{
    AISystemImpl& ai = AISYSTEM();
    NiPointer<VisitorAIController> registered = new VisitorAIController;
    ai.RegisterController("visitorai", registered);
    ASSERT_EQ(NeedActionInterface::ForActor(*visitor), registered);

    // The need-position controller keeps the visitor's own dry place for resting.
    GiveNeed(*visitor, kVisitorNeedChoiceRest, 0.1f);
    // The place starts out empty, so the position found afterwards must have been written by the
    // controller.
    PositionVar(*visitor, "posrest") = cPosition{};
    NiPointer<NeedPositionController> positions = new NeedPositionController;
    positions->UpdateObject(visitor);
    bool found = false;
    EXPECT_EQ(visitor->FindPositionVariableByName("posrest", found), GetPos(*visitor, POSITION));

    // The interactor list controller files a stand into the visitor's eat list.
    GiveNeed(*visitor, kVisitorNeedChoiceEat, 0.1f);
    const ObjectPtr stand = Usable(1400.0f, 1000.0f, kVisitorNeedChoiceEat);
    // The stone is a new find like the stand but offers nothing for eating, and its toilet offer
    // is set to 0, so it must not turn up in the eat list.
    const ObjectPtr stone = Usable(1000.0f, 1400.0f, kVisitorNeedChoiceToilet);
    *stone->FindFloatVariableByName(Offer(kVisitorNeedChoiceToilet)) = 0.0f;
    IdsVar(*visitor, "newinteractorlist") = {stand->GetId(), stone->GetId()};
    NiPointer<InteractorListController> lists = new InteractorListController;
    // The name has to be set before the settings are read, because it selects which settings the
    // controller gets.
    lists->SetName("widelists"); // the fixture's settings: a range of 3000
    lists->ReadBaseSettings();
    lists->LoadSettings();
    lists->FileNewFinds(visitor);
    EXPECT_EQ(*visitor->FindULongVectorVariableByName("listeat"),
              std::vector<uint32_t>{stand->GetId()});
    // Removes the registration at the end, so that later tests do not meet this test's machine in
    // the shared AI system.
    aitest::ResetAISystem();
}
} // namespace
