// The animal's answers to the need-action questions: animation and score per kind of object and
// need, places for rest, reach, and the need and list controllers filling real lists with them.
#include "game/ai/tests/NavigationTestSupport.h"
#include "game/ai/tests/ScriptedNeedMachine.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/InteractorListController.h"
#include "game/ai/NeedTables.h"
#include "game/behaviour/AnimalAIController.h"
#include "game/behaviour/tests/BehaviourTestSupport.h"
#include "game/construction/LinkedObjects.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

// Need numbers. Wrapped in NeedCode they go to the controller; as plain numbers they look up the
// table animation and build the "offer" and "sat" variable names.
constexpr int32_t kJump = 2, kSwim = 6, kPerform = 9, kAnimalValuationRest = 10, kAnimalValuationPreen = 11, kDry = 15,
                  kAnimalValuationFruit = 18, kAnimalValuationFlesh = 21, kAnimalValuationCopulate = 34;
// Animation numbers, not needs. The fight and the rest in water are answers that differ from the
// need's own table entry, while kRestAnim is the table entry for rest, which the place test
// confirms.
constexpr int32_t kAnimalValuationFight = 117, kRestAnim = 202, kAnimalValuationRestInWater = 229;

// Gives a test a fresh controller and one animal at (1000, 1000) with fixed variables, so that an
// answer depends on the object or place the test adds. Tests change the animal's variables in
// place and ask the controller again.
class AnimalValuationTest : public aitest::NavigationWorldTest
{
protected:
    void SetUp() override
    {
        // The order matters: the base fixture comes first, and the world has to stand before an
        // actor can be placed in it.
        NavigationWorldTest::SetUp();
        NeedTables::SetUp();
        MakeWorld(); // 33 x 33 cells 200 apart
        machine = new AnimalAIController;
        animal = MakeActor("walker", 1000, 1000);
        ASSERT_TRUE(animal);
        Set(animal, "influenceradius", 1000.0f);
        // The mark the prey test measures against: a living animal of strength 4 is weaker, one of
        // strength 5 is not.
        Set(animal, "strength", 5.0f);
        Set(animal, "trainlevel", 0.0f);
        Set(animal, "morphscale", 1.0f);
        SetSex(animal, 1);
        // The list starts empty, so the Find... calls have no need to try until a test assigns
        // some.
        animal->AddNeedListVariable("needlist", {});
    }
    void TearDown() override
    {
        // The animal and this reference to the controller go before the base fixture takes down
        // the world they were used in.
        animal.reset();
        machine = nullptr;
        NavigationWorldTest::TearDown();
    }

    static void Set(const ObjectPtr& o, const std::string& name, float value)
    {
        behaviourtest::FloatVar(*o, name) = value;
    }
    static void SetSex(const ObjectPtr& o, int16_t sex)
    {
        behaviourtest::ShortVar(*o, "sex") = sex;
    }
    static std::string Offer(int32_t need) { return "offer" + NeedCodes::GetName(need); }
    // Expectations read the need table instead of repeating its numbers, so they follow a changed
    // table entry.
    static int32_t Animation(int32_t need) { return NeedTables::GetNeedAnimation(need); }

    // An object at (x, y) offering 2.0 of the need.
    ObjectPtr Offering(int32_t need, float x = 1400, float y = 1000)
    {
        ObjectPtr o = MakeObstacle(x, y, 40, 40);
        EXPECT_TRUE(o);
        Set(o, Offer(need), 2.0f);
        return o;
    }

    int32_t Value(const ObjectPtr& object, int32_t need, float& score)
    {
        // No expected score is negative, so a call that forgets to write the score fails the
        // comparison that follows.
        score = -1.0f;
        return machine->GetObjectAction(animal, object, NeedCode(need), score);
    }

    NiPointer<AnimalAIController> machine;
    ObjectPtr animal;
};
} // namespace

TEST_F(AnimalValuationTest, ObjectsAreValuedByOfferDecayFeeAndState)
{
    // One change to an object that already offers 2.0 of fruit, with the answer it must lead to.
    // Animation and score are separate results: an object can keep its animation and still be
    // worth 0.
    struct Case
    {
        const char* what;
        int32_t need;
        // Runs on the new object before it is valued; it may add state, add an offer or take the
        // fruit offer away.
        std::function<void(const ObjectPtr&)> prepare;
        int32_t animation; // -1: the need's own
        float score;
    };
    // Decay scales the offer by what is left: 2.0 x (1 - 0.75) = 0.5, and at 1.0 nothing is left.
    // Decayed, closed and indoor actor objects keep the need's animation with score 0, whereas a
    // fee, a missing offer or an unfit need gives animation 0 as well.
    const std::vector<Case> cases = {
        {"plain offer", kAnimalValuationFruit, [](const ObjectPtr&) {}, -1, 2.0f},
        {"decay 0.75", kAnimalValuationFruit, [](const ObjectPtr& o) { Set(o, "decay", 0.75f); }, -1, 0.5f},
        {"decay 1.0 keeps the animation", kAnimalValuationFruit, [](const ObjectPtr& o) { Set(o, "decay", 1.0f); },
         -1, 0.0f},
        {"a fee of 0 still bars animals", kAnimalValuationFruit,
         [](const ObjectPtr& o) { o->AddLongVariable("fee", 0); }, 0, 0.0f},
        {"closed", kAnimalValuationFruit, [](const ObjectPtr& o) { o->AddBoolVariable("open", false); }, -1, 0.0f},
        {"open", kAnimalValuationFruit, [](const ObjectPtr& o) { o->AddBoolVariable("open", true); }, -1, 2.0f},
        {"indoor actor", kAnimalValuationFruit,
         [](const ObjectPtr& o)
         {
             // Both flags are needed for the score to drop to 0; the next case sets "indoor" alone
             // and keeps the full 2.0.
             o->AddBoolVariable("actor", true);
             o->AddBoolVariable("indoor", true);
         },
         -1, 0.0f},
        {"indoor but no actor", kAnimalValuationFruit,
         [](const ObjectPtr& o) { o->AddBoolVariable("indoor", true); }, -1, 2.0f},
        {"offer of another need", kAnimalValuationFruit,
         [](const ObjectPtr& o) { o->RemoveFloatVariable(Offer(kAnimalValuationFruit)); }, 0, 0.0f},
        {"rest is no object need", kAnimalValuationRest, [](const ObjectPtr& o) { Set(o, Offer(kAnimalValuationRest), 2.0f); }, 0,
         0.0f},
        // Swimming depth 40 x morph scale 1: the water must be at least 40 deep.
        {"water too shallow", kSwim,
         [](const ObjectPtr& o)
         {
             // The object still offers fruit too, but the question is about swimming, so the fruit
             // offer plays no part in the answer.
             Set(o, Offer(kSwim), 2.0f);
             Set(o, "waterdepth", 39.0f);
         },
         0, 0.0f},
        {"water deep enough", kSwim,
         [](const ObjectPtr& o)
         {
             // Same offer as in the shallow case, so the depth alone makes the difference. The
             // score is 1.0 here, not the 2.0 offered.
             Set(o, Offer(kSwim), 2.0f);
             Set(o, "waterdepth", 50.0f);
         },
         -1, 1.0f},
        // The walker jumps 0 high: nothing can be jumped.
        {"too high to jump", kJump, [](const ObjectPtr& o) { Set(o, Offer(kJump), 2.0f); }, 0,
         0.0f},
    };
    for (const Case& c : cases)
    {
        // A new object for each case, because prepare leaves variables behind that would otherwise
        // carry over into the next one.
        const ObjectPtr o = Offering(kAnimalValuationFruit);
        c.prepare(o);
        float score = 0.0f;
        // Animation 0 is a real expectation (refused), which is why the marker for the need's own
        // animation is negative.
        const int32_t expected = c.animation < 0 ? Animation(c.need) : c.animation;
        EXPECT_EQ(Value(o, c.need, score), expected) << c.what;
        EXPECT_FLOAT_EQ(score, c.score) << c.what;
        // Removed so that the next object does not share its spot with this one.
        GAMEOBJECTMANAGER().DestroyObject(o->GetId());
    }
}

TEST_F(AnimalValuationTest, AJumpableObstacleIsValuedForJumping)
{
    // The height on z is a half extent: 20 there makes the rock 40 high, the figure the jump
    // height is compared with.
    const ObjectPtr rock = Offering(kJump);
    *rock->FindVec3Variable(DIMENSION) = NiPoint3(40, 40, 20); // stands 40 high
    // Exactly as high as the rock: the limit itself still counts as jumpable, and the score is the
    // plain offer.
    Set(animal, "maxjumpheight", 40.0f);
    float score = 0.0f;
    EXPECT_EQ(Value(rock, kJump, score), Animation(kJump));
    EXPECT_FLOAT_EQ(score, 2.0f);
    // One less than the rock's height, and both animation and score fall to 0.
    Set(animal, "maxjumpheight", 39.0f);
    EXPECT_EQ(Value(rock, kJump, score), 0);
    EXPECT_EQ(score, 0.0f);
}

// With an offer of 2.0 and levels 2 and 5, an animal below 2 gets 0, one from 2 up to but not
// including 5 gets ten times the offer (20.0), and one at 5 or above gets the plain 2.0. The
// animation stays the same throughout, so an untrained animal is told by its score alone.
TEST_F(AnimalValuationTest, TrainingPaysMostBetweenTheTwoLevels)
{
    const ObjectPtr stage = Offering(kPerform);
    Set(stage, "mintrainlevel", 2.0f);
    Set(stage, "maxtrainlevel", 5.0f);
    for (const auto& [level, score] : std::vector<std::pair<float, float>>{
             {1.0f, 0.0f}, {2.0f, 20.0f}, {3.0f, 20.0f}, {5.0f, 2.0f}, {7.0f, 2.0f}})
    {
        Set(animal, "trainlevel", level);
        // Value resets the score itself; the start value just keeps the variable defined.
        float got = -1.0f;
        EXPECT_EQ(Value(stage, kPerform, got), Animation(kPerform)) << level;
        EXPECT_FLOAT_EQ(got, score) << level;
    }
}

TEST_F(AnimalValuationTest, PreyIsFoughtWhenWeakerAndEatenWhenDead)
{
    // A kind of prey with its strength, state and injury. The answer is one of three: fight it,
    // eat it, or leave it alone (animation 0).
    struct Case
    {
        const char* kind;
        float strength;
        int32_t state;
        float injury;
        int32_t animation; // -1: eating
        float score;
    };
    // The animal has strength 5. Prey of strength 4 is fought; at 5 it is no longer weaker, so the
    // eating animation comes back with score 0. In state 18 strength no longer matters: an animal
    // of strength 9 is eaten for the full 2.0. A visitor is fought at injury 0.5 but left alone at
    // 1.0, in state 2 and in state 18 alike.
    const std::vector<Case> cases = {
        {"animal", 4.0f, 2, 0.0f, kAnimalValuationFight, 2.0f},  {"animal", 5.0f, 2, 0.0f, -1, 0.0f},
        {"animal", 9.0f, 18, 0.0f, -1, 2.0f},     {"staff", 1.0f, 2, 0.0f, kAnimalValuationFight, 2.0f},
        {"visitor", 1.0f, 2, 0.5f, kAnimalValuationFight, 2.0f}, {"visitor", 1.0f, 2, 1.0f, 0, 0.0f},
        {"visitor", 1.0f, 18, 1.0f, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        const ObjectPtr prey = Offering(kAnimalValuationFlesh);
        // The flag named by the case decides which rules apply; the last check below leaves it out
        // altogether.
        prey->AddBoolVariable(c.kind, true);
        Set(prey, "strength", c.strength);
        Set(prey, "injury", c.injury);
        prey->AddLongVariable("aistate", c.state);
        float score = -1.0f;
        // Names the case in a failure message, as the loop gives no other hint of which row
        // failed.
        const std::string what =
            std::string(c.kind) + " " + std::to_string(c.strength) + " " + std::to_string(c.state);
        EXPECT_EQ(Value(prey, kAnimalValuationFlesh, score), c.animation < 0 ? Animation(kAnimalValuationFlesh) : c.animation)
            << what;
        EXPECT_FLOAT_EQ(score, c.score) << what;
        GAMEOBJECTMANAGER().DestroyObject(prey->GetId());
    }
    // Meat that is no actor is simply eaten.
    float score = -1.0f;
    // No kind, strength or state is set here, so the flesh offer of 2.0 is taken as it stands.
    EXPECT_EQ(Value(Offering(kAnimalValuationFlesh), kAnimalValuationFlesh, score), Animation(kAnimalValuationFlesh));
    EXPECT_FLOAT_EQ(score, 2.0f);
}

// The first two rows are the valued ones; each later row breaks one condition: the animal's own
// sex, the other's sex, her age, or her satisfaction.
TEST_F(AnimalValuationTest, OnlyAMaleCourtsAnAdultFemaleWhoseNeedIsPressing)
{
    struct Case
    {
        int16_t own, other;
        int32_t otherAbility; // the age of ability in years; she is newborn
        float otherSatisfaction;
        bool valued;
    };
    // Satisfaction 0.5 still counts as pressing and 0.51 does not, so the limit lies at or just
    // above 0.5. An age of ability of 0 makes even a newborn adult, while 1 year does not.
    const std::vector<Case> cases = {
        {1, 0, 0, 0.5f, true},  {1, 0, 0, 0.2f, true},  {0, 0, 0, 0.2f, false},
        {1, 1, 0, 0.2f, false}, {1, 0, 1, 0.2f, false}, {1, 0, 0, 0.51f, false},
    };
    for (const Case& c : cases)
    {
        // The fixture's animal is shared by all rows, so its sex is set anew each time.
        SetSex(animal, c.own);
        const ObjectPtr female = MakeActor("walker", 1400, 1000);
        Set(female, Offer(kAnimalValuationCopulate), 1.0f);
        SetSex(female, c.other);
        // The actor may already have the variable. It is then written in place, since adding it a
        // second time would not change the existing one.
        if (int32_t* ability = female->FindLongVariable(AGEABILITY))
            *ability = c.otherAbility;
        else
            ASSERT_TRUE(female->AddLongVariable("ageability", c.otherAbility));
        // A life count of 0 fixes her age at newborn, which leaves the age of ability as the one
        // thing that decides whether she is adult.
        if (int64_t* life = female->FindInt64Variable(LIFECOUNT))
            *life = 0;
        else
            ASSERT_TRUE(female->AddInt64Variable("lifecount", 0));
        // Her own satisfaction is what counts; the animal's is never set in this test.
        Set(female, "sat" + NeedCodes::GetName(kAnimalValuationCopulate), c.otherSatisfaction);
        float score = -1.0f;
        const int32_t animation = Value(female, kAnimalValuationCopulate, score);
        EXPECT_EQ(animation, c.valued ? Animation(kAnimalValuationCopulate) : 0)
            << c.own << c.other << c.otherAbility << c.otherSatisfaction;
        // A valued female scores her offer of 1.0 unchanged.
        EXPECT_FLOAT_EQ(score, c.valued ? 1.0f : 0.0f);
        GAMEOBJECTMANAGER().DestroyObject(female->GetId());
    }
}

// A door is valued through the building linked to it, so the same door answers 0 before the link
// and with the building's offer after it.
TEST_F(AnimalValuationTest, ADoorStandsForItsBuilding)
{
    const ObjectPtr door = MakeObstacle(1400, 1000, 40, 40);
    door->AddBoolVariable("door", true);
    float score = -1.0f;
    // Rest is refused for a door just as for other objects, whether or not a building is linked.
    EXPECT_EQ(Value(door, kAnimalValuationRest, score), 0);
    EXPECT_EQ(Value(door, kAnimalValuationFruit, score), 0) << "no building behind it";
    EXPECT_EQ(score, 0.0f);
    // Deliberately different from the hall's 2.0, so the score below shows whose offer was read.
    Set(door, Offer(kAnimalValuationFruit), 5.0f); // the door's own offer does not count

    const ObjectPtr hall = Offering(kAnimalValuationFruit, 1800, 1000);
    hall->AddBoolVariable("building", true);
    // The link is made by object id in both directions, so the door can lead to the hall.
    LinkedObjects::LinkBothById(door->GetId(), hall->GetId());
    EXPECT_EQ(Value(door, kAnimalValuationFruit, score), Animation(kAnimalValuationFruit));
    EXPECT_FLOAT_EQ(score, 2.0f);
    // Called directly, not through Value, so the score still holds 2.0 from the hall: the 0 below
    // proves that a null object also resets it.
    EXPECT_EQ(machine->GetObjectAction(animal, nullptr, NeedCode(kAnimalValuationFruit), score), 0);
    EXPECT_EQ(score, 0.0f);
}

TEST_F(AnimalValuationTest, FindObjectActionTakesTheFirstNeedThatAnswers)
{
    const ObjectPtr o = Offering(kAnimalValuationFruit);
    float score = -1.0f;
    // With no needs to try the answer is 0, and the score is reset from -1 to 0 as well.
    EXPECT_EQ(machine->FindObjectAction(animal, o, score), 0) << "empty need list";
    EXPECT_EQ(score, 0.0f);
    // Order decides. Rest is no object need and the object has no swimming offer, so both answer 0
    // and the search moves on to fruit.
    animal->FindNeedListVariable(NEEDLIST)->assign(
        {NeedCode(kAnimalValuationRest), NeedCode(kSwim), NeedCode(kAnimalValuationFruit), NeedCode(kAnimalValuationFlesh)});
    // Flesh would score 3.0, more than the 2.0 for fruit, but it stands later in the list and is
    // not reached: the first answer wins, not the best.
    Set(o, Offer(kAnimalValuationFlesh), 3.0f);
    EXPECT_EQ(machine->FindObjectAction(animal, o, score), Animation(kAnimalValuationFruit));
    EXPECT_FLOAT_EQ(score, 2.0f);
}

// Places are judged by depth alone: the walker accepts water 1 deep and dry ground but refuses
// water 3 deep. For a water navigator the rule turns round.
TEST_F(AnimalValuationTest, PlacesForRestPreenAndDryFollowTheWaterDepth)
{
    // Water 3 deep, water 1 deep, dry ground.
    SetWater(WORLD().GetCellIndexAt(1100, 1100), 3.0f);
    SetWater(WORLD().GetCellIndexAt(1500, 1100), 1.0f);
    const cPosition deep = At(1100, 1100), shallow = At(1500, 1100), dry = At(3000, 3000);
    // Without a valid cell the checks on deep water would pass for the wrong reason, since a
    // position without a cell is refused anyway.
    ASSERT_NE(deep.cell, -1);
    float score = -1.0f;
    for (int32_t need : {kAnimalValuationRest, kAnimalValuationPreen, kDry})
    {
        EXPECT_EQ(machine->GetPlaceAction(animal, deep, NeedCode(need), score), 0) << need;
        EXPECT_EQ(score, 0.0f);
        // A suitable place scores a flat 1.0, as places make no offers.
        EXPECT_EQ(machine->GetPlaceAction(animal, shallow, NeedCode(need), score), Animation(need))
            << need;
        EXPECT_EQ(score, 1.0f);
        EXPECT_EQ(machine->GetPlaceAction(animal, dry, NeedCode(need), score), Animation(need));
    }
    // Same coordinates as the animal's own spot, but cell -1: a position without a cell is refused
    // whatever the ground is like.
    EXPECT_EQ(machine->GetPlaceAction(animal, cPosition{1000, 1000, -1}, NeedCode(kAnimalValuationRest), score),
              0);
    // Fruit is a need for objects, so no place answers it, not even one that suits resting.
    EXPECT_EQ(machine->GetPlaceAction(animal, dry, NeedCode(kAnimalValuationFruit), score), 0);
    EXPECT_EQ(score, 0.0f);

    // A water animal rests in deep water, with its own animation, and not on dry land.
    animal->AddBoolVariable("waternavigator", true);
    // Resting changes its animation in the water; preening, checked next, keeps the one from the
    // table.
    EXPECT_EQ(machine->GetPlaceAction(animal, deep, NeedCode(kAnimalValuationRest), score), kAnimalValuationRestInWater);
    EXPECT_EQ(machine->GetPlaceAction(animal, deep, NeedCode(kAnimalValuationPreen), score), Animation(kAnimalValuationPreen));
    EXPECT_EQ(machine->GetPlaceAction(animal, dry, NeedCode(kAnimalValuationRest), score), 0);
    EXPECT_EQ(Animation(kAnimalValuationRest), kRestAnim);

    // No place answers fruit, so the search goes past it to rest and returns the water animation.
    animal->FindNeedListVariable(NEEDLIST)->assign({NeedCode(kAnimalValuationFruit), NeedCode(kAnimalValuationRest)});
    EXPECT_EQ(machine->FindPlaceAction(animal, deep, score), kAnimalValuationRestInWater);
    EXPECT_EQ(score, 1.0f);
}

// While a SpotDepthScope lives, a spot's depth may be kept between questions. The answers must
// still match a direct query of the collision system, and a kept depth must not outlive its scope.
TEST_F(AnimalValuationTest, AKeptSpotDepthServesOnlyItsSpotWhileTheScopeLives)
{
    SetWater(WORLD().GetCellIndexAt(1100, 1100), 3.0f);
    SetWater(WORLD().GetCellIndexAt(1500, 1100), 1.0f);
    const cPosition deep = At(1100, 1100), shallow = At(1500, 1100), dry = At(3000, 3000);
    ASSERT_NE(deep.cell, -1);
    // Points off the world on either side.
    const cPosition before{-400, 1100, 0}, beyond{1000000, 1100, 0};
    const CollisionSystemImpl& collision = COLLISIONSYSTEM();
    struct Range
    {
        float least, greatest;
    };
    // A limit of -1 leaves that side open, so {-1, -1} accepts any depth and {0, -1} asks for
    // water of some depth. {1, 3} has the shallow and the deep spot exactly on its ends.
    const Range ranges[] = {{-1.0f, -1.0f}, {0.0f, -1.0f}, {-1.0f, 2.0f}, {1.0f, 3.0f},
                            {0.5f, 3.5f}};
    {
        // The inner block ends this scope before the water is changed below.
        const NeedActionInterface::SpotDepthScope scope;
        float score = -1.0f;
        // Asked through the controller first, so that its own calls and the direct ones below
        // share the scope.
        EXPECT_EQ(machine->GetPlaceAction(animal, deep, NeedCode(kAnimalValuationRest), score), 0);
        // Straight after the deep spot: were that depth reused here, rest would be refused.
        EXPECT_EQ(machine->GetPlaceAction(animal, dry, NeedCode(kAnimalValuationRest), score),
                  kRestAnim);
        // Spots asked for in turn, each range twice: every answer is the collision system's.
        // The deep spot comes last, so its depth is the one kept when the scope ends.
        for (const cPosition& spot : {deep, deep, shallow, dry, before, deep, beyond, dry, deep})
            for (const Range& r : ranges)
                for (int twice = 0; twice < 2; ++twice)
                    EXPECT_EQ(NeedActionInterface::IsWaterDepthInRange(spot, r.least, r.greatest),
                              collision.IsWaterDepthInRange(static_cast<float>(spot.x),
                                                            static_cast<float>(spot.y), 0.0f,
                                                            r.least, r.greatest))
                        << spot.x << " " << r.least << " " << r.greatest;
    }
    // The water drains after the scope: a later scope looks at the spot anew.
    SetWater(WORLD().GetCellIndexAt(1100, 1100), 0.0f);
    const NeedActionInterface::SpotDepthScope later;
    // The spot is now dry. A depth of 3 left over from the first scope would turn both this answer
    // and the next one round.
    EXPECT_TRUE(NeedActionInterface::IsWaterDepthInRange(deep, -1.0f, 2.0f));
    EXPECT_FALSE(NeedActionInterface::IsWaterDepthInRange(deep, 0.0f, -1.0f));
}

// The greatest depth is swim depth x morph scale x 0.8: 2.0 x 1.0 x 0.8 = 1.6 for the animal and
// 5.0 x 0.5 x 0.8 = 2.0 for the other. Within a scope these limits may be kept, but per actor.
TEST_F(AnimalValuationTest, KeptDepthLimitsBelongToTheirActorAndScope)
{
    Set(animal, "swimdepth", 2.0f);
    const ObjectPtr other = MakeActor("walker", 2000, 1000);
    ASSERT_TRUE(other);
    Set(other, "swimdepth", 5.0f);
    Set(other, "morphscale", 0.5f);
    // Also checks that the lower limit is open, as holds for actors that are no water navigators.
    const auto greatest = [](const ObjectPtr& actor)
    {
        float least = 0.0f, most = 0.0f;
        NeedActionInterface::GetPlaceDepthLimits(actor, least, most);
        EXPECT_EQ(least, -1.0f);
        return most;
    };
    {
        const NeedActionInterface::SpotDepthScope scope;
        // Each actor its own limits, asked in turn.
        EXPECT_FLOAT_EQ(greatest(animal), 1.6f);
        EXPECT_FLOAT_EQ(greatest(other), 2.0f);
        // Back to the first actor: the limits of the one asked in between must not answer for it.
        EXPECT_FLOAT_EQ(greatest(animal), 1.6f);
    }
    // The animal swims deeper after the scope: asked without a scope and in a later one, its
    // variables answer anew.
    Set(animal, "swimdepth", 3.0f);
    // 3.0 x 1.0 x 0.8 = 2.4; the 1.6 from the closed scope would show up here.
    EXPECT_FLOAT_EQ(greatest(animal), 2.4f);
    const NeedActionInterface::SpotDepthScope later;
    EXPECT_FLOAT_EQ(greatest(animal), 2.4f);
    // A scope opened after the animal became a water navigator starts afresh.
    animal->AddBoolVariable("waternavigator", true);
    // Opened while "later" is still alive and has already been asked about this animal, so a
    // nested scope must not take over the 2.4.
    const NeedActionInterface::SpotDepthScope inner;
    float least = 0.0f, most = 0.0f;
    NeedActionInterface::GetPlaceDepthLimits(animal, least, most);
    // The limits of a water navigator: some water is required and there is no greatest depth.
    EXPECT_EQ(least, 0.0f);
    EXPECT_EQ(most, -1.0f);
}

TEST_F(AnimalValuationTest, ReachIsTheInfluenceRadiusWithoutWrapping)
{
    Set(animal, "influenceradius", 500.0f);
    cPosition own = *animal->FindPositionVariable(POSITION);
    // Takes own by reference and offsets it, keeping the cell, so the distance is all that varies.
    const auto at = [&](int32_t dx, int32_t dy) {
        return machine->IsInReach(animal, cPosition{own.x + dx, own.y + dy, own.cell});
    };
    EXPECT_TRUE(at(0, 0));
    // 300² + 400² = 250000 = 500², so the radius itself is within reach. With 401 the sum is
    // 250801 and the spot is out.
    EXPECT_TRUE(at(300, -400)); // exactly 500 away
    EXPECT_TRUE(at(-500, 0));
    EXPECT_FALSE(at(300, 401));
    EXPECT_FALSE(at(501, 0));
    // 65536 squared is 2^32: in 32 bits it would come out as 0.
    EXPECT_FALSE(at(65536, 0));
    // Each square is 2147488281, just above the signed 32-bit maximum. Their sum, cut to 32 bits,
    // would be 9266, well below 250000, and the spot would seem near.
    EXPECT_FALSE(at(46341, 46341));
    // The two points lie 4000000000 apart on each axis, so the difference itself overflows 32 bits
    // before anything is squared.
    own = cPosition{-2000000000, 2000000000, 0};
    *animal->FindPositionVariable(POSITION) = own;
    EXPECT_FALSE(machine->IsInReach(animal, cPosition{2000000000, -2000000000, 0}));
    // Without an actor there is no reach, so the answer is false.
    EXPECT_FALSE(machine->IsInReach(nullptr, own));
}

// Runs new finds through filing and refreshing, and expects a list that holds just the usable
// troughs, the best one first.
TEST_F(AnimalValuationTest, TheListControllerFilesNearTroughsOrderedByValue)
{
    AISYSTEM().RegisterController("animalai", machine);
    NiPointer<InteractorListController> lists = new InteractorListController;
    lists->SetName("widelists");
    lists->ReadBaseSettings();
    lists->LoadSettings();
    aitest::GiveNeed(*animal, kAnimalValuationFruit, 0.1f);
    Set(animal, "interactdistance", 40.0f);

    // Poor and rich are both 400 away from the animal, so distance does not decide between them.
    // The rock offers nothing.
    const ObjectPtr poor = Offering(kAnimalValuationFruit, 1400, 1000), rich = Offering(kAnimalValuationFruit, 1000, 1400),
                    paid = Offering(kAnimalValuationFruit, 1400, 1400), rock = MakeObstacle(600, 600, 40, 40);
    // Three times the poor one's offer, although poor comes first in the list of finds: the order
    // must come from the value.
    Set(rich, Offer(kAnimalValuationFruit), 6.0f);
    // A fee bars animals, so this trough must not be in the list in spite of its offer.
    paid->AddLongVariable("fee", 2);
    for (const ObjectPtr& o : {poor, rich, paid})
        o->AddBoolVariable("interactorfront", true);
    *animal->FindULongVectorVariable(NEWINTERACTORLIST) = {poor->GetId(), rich->GetId(),
                                                           paid->GetId(), rock->GetId()};
    lists->FileNewFinds(animal);
    const CandidateList fruit = InteractorListController::GetNeedList(kAnimalValuationFruit);
    // The lists are judged after six refreshes, not after the first.
    for (int i = 0; i < 6; ++i)
        lists->RefreshList(animal, fruit, kAnimalValuationFruit, 10);
    // Ids and values are two parallel vectors: values[i] belongs to the object ids[i].
    const std::vector<uint32_t> ids = *animal->FindULongVectorVariable(fruit.entries);
    const std::vector<float> values = *animal->FindFloatVectorVariable(fruit.values);
    // An ASSERT, because the checks below index the first two entries.
    ASSERT_EQ(ids, (std::vector<uint32_t>{rich->GetId(), poor->GetId()}));
    EXPECT_GT(values[0], values[1]);
    EXPECT_GT(values[1], 0.0f);
}
