// The animal's choice of a need action: which needs count as pressing and in which pass, how
// many candidates are tried, the stop after a failed path search, drinking on the spot, the
// special lists (ground cells, herd, prey) and the walks to objects, doors and places.
#include "game/ai/tests/NavigationTestSupport.h"
#include "game/ai/tests/ScriptedNeedMachine.h"

#include "game/ai/NeedTables.h"
#include "game/behaviour/AnimalAIController.h"
#include "game/behaviour/tests/BehaviourTestSupport.h"
#include "game/construction/LinkedObjects.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundGrid.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <string>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;
using aitest::GiveNeed;

// Need codes. The names of the offer and list variables are built from them, and GiveNeed puts
// them on the animal's need list.
constexpr int32_t kAnimalActionChoiceRest = 10, kPreen = 11, kAnimalActionChoiceWater = 16, kForage = 17, kAnimalActionChoiceFruit = 18, kFlesh = 21,
                  kInsect = 25, kCleanOther = 33, kCopulate = 34;
// 167 is handed to GoToObject by the tests, while 204 is the animation the machine itself chooses
// when an animal drinks on the spot.
constexpr int32_t kOpenDoor = 167, kWatering = 204;

// Holds one animal at (1000, 1000). A test gives it needs and lists of known things, then calls
// the choice or one of the walks directly and reads the order from TARGETANIM and INTERACTORID, so
// the animal's states play no part.
class AnimalActionChoiceTest : public aitest::NavigationWorldTest
{
protected:
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        // Needed before any test names a need, since variable names, animations and thresholds are
        // looked up through these tables.
        aitest::EnsureNeedTables();
        MakeWorld();                                    // 33 x 33 cells 200 apart
        COLLISIONSYSTEM().SetCallBackParameters(5, -1); // searches run to the end
        machine = new AnimalAIController;
        animal = MakeActor("walker", 1000, 1000);
        ASSERT_TRUE(animal);
        Set(animal, "influenceradius", 3000.0f);
        Set(animal, "interactdistance", 40.0f);
        // Five times the strength that Member() gives, which makes the animal the stronger side
        // when it meets its prey.
        Set(animal, "strength", 5.0f);
        Set(animal, "morphscale", 1.0f);
        SetSex(animal, 1);
        // The helpers below dereference these three variables without a check. A fatal failure in
        // SetUp keeps the test body from running, so a missing one is reported here instead of
        // crashing later.
        ASSERT_TRUE(animal->FindNeedListVariable(NEEDLIST));
        ASSERT_TRUE(animal->FindAnimCodeVariable(TARGETANIM));
        ASSERT_TRUE(animal->FindULongVariable(INTERACTORID));
    }
    void TearDown() override
    {
        // The setting is global, so it is put back here in case a test stops between switching it
        // on and off.
        LEVELEDITOR().SetImmortal(false);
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
    static void SetIds(const ObjectPtr& o, const std::string& name, std::vector<uint32_t> ids)
    {
        behaviourtest::IdsVar(*o, name) = std::move(ids);
    }
    static void SetFlag(const ObjectPtr& o, const std::string& name, bool on)
    {
        behaviourtest::BoolVar(*o, name) = on;
    }
    // Need 18 gives "offerfruit", and List gives "listfruit" in the same way.
    static std::string Offer(int32_t need) { return "offer" + NeedCodes::GetName(need); }
    static std::string List(int32_t need) { return "list" + NeedCodes::GetName(need); }

    // A usable object at (x, y) offering the need.
    ObjectPtr Offering(int32_t need, float x, float y, float offer = 1.0f)
    {
        ObjectPtr o = MakeObstacle(x, y, 40, 40);
        EXPECT_TRUE(o && o->AddBoolVariable("interactorfront", true));
        Set(o, Offer(need), offer);
        return o;
    }
    // An animal at (x, y) offering the need.
    ObjectPtr Member(int32_t need, float x, float y)
    {
        ObjectPtr o = MakeActor("walker", x, y);
        EXPECT_TRUE(o && o->AddBoolVariable("interactorfront", true));
        Set(o, Offer(need), 1.0f);
        // Weaker than the fixture's animal with its 5, so a member used as prey can be fought.
        Set(o, "strength", 1.0f);
        return o;
    }
    // Four walls closing in the square of half side 200 around (x, y) (obstacle sizes are
    // half sizes).
    void Enclose(float x, float y)
    {
        // A half length of 220 carries each wall 20 past the corner at 200, so neighbouring walls
        // overlap and leave no gap for a path.
        MakeObstacle(x, y - 200, 220, 10);
        MakeObstacle(x, y + 200, 220, 10);
        MakeObstacle(x - 200, y, 10, 220);
        MakeObstacle(x + 200, y, 10, 220);
    }

    // The outcome of one ChooseNeedAction call: started is its return value, the rest are the
    // values it wrote. The need can be filled in although started is false, so check both.
    struct Choice
    {
        bool started;
        int32_t need;
        bool moving, door;
    };
    Choice Choose()
    {
        Choice c{};
        NeedCode need = NEED_NONE;
        c.moving = c.door = true; // must be cleared
        c.started = machine->ChooseNeedAction(animal, need, c.moving, c.door);
        c.need = need;
        return c;
    }
    // 0 means that no order was given; it is also what remains after Forget().
    int32_t TargetAnim() const { return *animal->FindAnimCodeVariable(TARGETANIM); }
    uint32_t Interactor() const { return *animal->FindULongVariable(INTERACTORID); }
    // Clears the last order so that a later check cannot pass on what an earlier choice left
    // behind. Needs and lists stay as they are.
    void Forget()
    {
        *animal->FindAnimCodeVariable(TARGETANIM) = ANIM_NONE;
        *animal->FindULongVariable(INTERACTORID) = 0;
    }

    NiPointer<AnimalAIController> machine;
    ObjectPtr animal;
};
} // namespace

TEST_F(AnimalActionChoiceTest, ANeedIsPressingUpToItsThreshold)
{
    // Just above the threshold, so the tree in reach must be ignored and no order written.
    GiveNeed(*animal, kAnimalActionChoiceFruit, 0.76f); // the threshold is 0.75
    const ObjectPtr tree = Offering(kAnimalActionChoiceFruit, 1400, 1000);
    SetIds(animal, List(kAnimalActionChoiceFruit), {tree->GetId()});

    Choice c = Choose();
    EXPECT_FALSE(c.started);
    EXPECT_FALSE(c.moving || c.door);
    EXPECT_EQ(TargetAnim(), 0);

    // Exactly on the threshold, which still counts as pressing.
    Set(animal, "satfruit", 0.75f);
    c = Choose();
    ASSERT_TRUE(c.started);
    EXPECT_EQ(c.need, kAnimalActionChoiceFruit);
    // A plain object that stands still sets neither flag, although Choose() starts with both set.
    EXPECT_FALSE(c.moving || c.door);
    EXPECT_EQ(TargetAnim(), NeedTables::GetNeedAnimation(kAnimalActionChoiceFruit));
    EXPECT_EQ(Interactor(), tree->GetId());
}

TEST_F(AnimalActionChoiceTest, PanelNeedsComeFirstWhateverTheListOrder)
{
    // Preening is not listed in the panels; it stands first in the need list.
    GiveNeed(*animal, kPreen, 0.0f);
    GiveNeed(*animal, kAnimalActionChoiceFruit, 0.0f);
    // The test rests on these two facts from the need tables, so it stops here if they change.
    ASSERT_FALSE(NeedTables::IsListedInPanels(kPreen));
    ASSERT_TRUE(animal->AddPositionVariable("pospreen", At(1600, 1600)));
    const ObjectPtr tree = Offering(kAnimalActionChoiceFruit, 1400, 1000);
    SetIds(animal, List(kAnimalActionChoiceFruit), {tree->GetId()});

    // Both needs are at 0 and equally pressing, and preening comes first in the list. Fruit is
    // still chosen, because needs shown in the panels get a pass of their own before the rest.
    Choice c = Choose();
    ASSERT_TRUE(c.started);
    EXPECT_EQ(c.need, kAnimalActionChoiceFruit);

    // Without fruit in reach the second pass preens at the remembered place.
    Forget();
    SetIds(animal, List(kAnimalActionChoiceFruit), {});
    c = Choose();
    ASSERT_TRUE(c.started);
    EXPECT_EQ(c.need, kPreen);
    EXPECT_EQ(TargetAnim(), NeedTables::GetNeedAnimation(kPreen));
    // A remembered place has no object behind it, so the interactor stays 0.
    EXPECT_EQ(Interactor(), 0u);
}

TEST_F(AnimalActionChoiceTest, OnlyTheFirstFourCandidatesAreTried)
{
    GiveNeed(*animal, kAnimalActionChoiceFruit, 0.1f);
    std::vector<uint32_t> ids;
    for (int i = 0; i < 4; ++i)
    {
        const ObjectPtr paid = Offering(kAnimalActionChoiceFruit, 1400, 600.0f + 200.0f * i);
        paid->AddLongVariable("fee", 1); // never for animals
        ids.push_back(paid->GetId());
    }
    ids.insert(ids.begin() + 1, 987654); // an id that no longer resolves counts as an entry
    // An offer of 9 against 1 for the others shows that a better offer does not lift a candidate
    // over the limit of four.
    const ObjectPtr good = Offering(kAnimalActionChoiceFruit, 600, 1000, 9.0f);
    ids.push_back(good->GetId());
    SetIds(animal, List(kAnimalActionChoiceFruit), ids);
    // The list is now a paid object, the unknown id, three more paid ones and the good one, which
    // therefore stands sixth.
    EXPECT_FALSE(Choose().started);

    ids.erase(ids.begin() + 1);
    SetIds(animal, List(kAnimalActionChoiceFruit), ids); // now the fifth entry ...
    // Without the unknown id the good object is fifth, still one place too late; the next removal
    // makes it fourth.
    EXPECT_FALSE(Choose().started);
    ids.erase(ids.begin());
    SetIds(animal, List(kAnimalActionChoiceFruit), ids); // ... and now the fourth
    EXPECT_TRUE(Choose().started);
    EXPECT_EQ(Interactor(), good->GetId());
}

TEST_F(AnimalActionChoiceTest, AFailedPathSearchEndsTheListForThisUpdate)
{
    GiveNeed(*animal, kAnimalActionChoiceFruit, 0.1f);
    // From the animal at (1000, 1000) the locked object is about 2828 away and the far one about
    // 4472. With an influence radius of 3000 only the far one is out of reach.
    const ObjectPtr locked = Offering(kAnimalActionChoiceFruit, 3000, 3000), far = Offering(kAnimalActionChoiceFruit, 5000, 3000),
                    open = Offering(kAnimalActionChoiceFruit, 1400, 1000);
    // The walls leave the locked object within reach but without a path, so a search is made for
    // it and fails.
    Enclose(3000, 3000);
    Set(animal, "influenceradius", 3000.0f); // the far one is out of reach: no search for it

    SetIds(animal, List(kAnimalActionChoiceFruit), {far->GetId(), open->GetId()});
    EXPECT_TRUE(Choose().started) << "a candidate out of reach costs no search";
    EXPECT_EQ(Interactor(), open->GetId());

    Forget();
    SetIds(animal, List(kAnimalActionChoiceFruit), {locked->GetId(), open->GetId()});
    // The open object is the same one that was accepted above. It is not tried now, because the
    // failed search for the entry before it ended the list.
    EXPECT_FALSE(Choose().started);
    EXPECT_TRUE(COLLISIONSYSTEM().m_PathQueryFlag);
    EXPECT_EQ(Interactor(), 0u);
}

TEST_F(AnimalActionChoiceTest, AThirstyAnimalDrinksWhereItStandsInWaterOfTheRightDepth)
{
    // Swimming depth 40: the water must be deeper than 2 and shallower than 30.
    GiveNeed(*animal, kAnimalActionChoiceWater, 0.1f);
    const int32_t cell = WORLD().GetCellIndexAt(1000, 1000);
    const cPosition own = *animal->FindPositionVariable(POSITION);
    struct Case
    {
        float depth;
        bool onTheSpot;
    };
    // 3 and 29 lie just inside the limits. 2 and 30 are the limits themselves and are refused, and
    // 0 is dry ground.
    for (const Case& c : {Case{3.0f, true}, Case{29.0f, true}, Case{2.0f, false},
                          Case{30.0f, false}, Case{0.0f, false}})
    {
        SetWater(cell, c.depth);
        // Without this the order from a depth that suited would still be there when the next depth
        // is refused.
        Forget();
        const Choice choice = Choose();
        EXPECT_EQ(choice.started, c.onTheSpot) << c.depth;
        EXPECT_FALSE(choice.moving || choice.door);
        EXPECT_EQ(TargetAnim(), c.onTheSpot ? kWatering : 0) << c.depth;
        if (c.onTheSpot)
        {
            EXPECT_EQ(choice.need, kAnimalActionChoiceWater);
            // The target is the animal's own position, so it drinks without taking a step.
            EXPECT_EQ(animal->FindPositionVariable(TARGETPOS)->x, own.x);
        }
    }
    // A trough in the list comes first.
    SetWater(cell, 3.0f);
    const ObjectPtr trough = Offering(kAnimalActionChoiceWater, 1400, 1000);
    SetIds(animal, List(kAnimalActionChoiceWater), {trough->GetId()});
    Forget();
    // The water underfoot is 3 deep and would do, as the first case showed, so the trough wins by
    // being on the list.
    ASSERT_TRUE(Choose().started);
    EXPECT_EQ(Interactor(), trough->GetId());
}

TEST_F(AnimalActionChoiceTest, GroundCellsServeTheirNeeds)
{
    // A lawn of 3 x 3 cells around (8, 5).
    for (int32_t row = 4; row <= 6; ++row)
        for (int32_t column = 7; column <= 9; ++column)
            WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(column + row * 33)].surface = 7;
    // The surfaces were changed directly in the grid, so the collision system has to take them in
    // before its lawn object is fetched.
    COLLISIONSYSTEM().RefreshEnvironment();
    // One object stands for all lawn cells, so the offer and the side it can be used from are set
    // on it and not on single cells.
    ObjectPtr lawn = COLLISIONSYSTEM().GetEnvironmentObject(CollisionSystemImpl::ENV_LAWN);
    ASSERT_TRUE(lawn && lawn->AddBoolVariable("interactorfront", true));
    Set(lawn, Offer(kForage), 1.0f);
    GiveNeed(*animal, kForage, 0.1f);
    *animal->FindCellListVariable(LISTLAWN) = {3 + 3 * 33, 8 + 5 * 33};

    // The list holds cell 3 + 3 * 33 = 102, which is not lawn, and cell 8 + 5 * 33 = 173, the
    // middle of the lawn. The first entry must not keep the second from being used.
    const Choice c = Choose();
    ASSERT_TRUE(c.started);
    EXPECT_EQ(c.need, kForage);
    EXPECT_EQ(TargetAnim(), NeedTables::GetNeedAnimation(kForage));
    // A cell has no object id, so surface 7 is stored as -7 in the unsigned variable and the cast
    // makes it readable again.
    EXPECT_EQ(static_cast<int32_t>(Interactor()), -7); // the lawn cell
}

TEST_F(AnimalActionChoiceTest, HerdMembersThatRunAreLeftAloneAndOnlyMalesCourt)
{
    GiveNeed(*animal, kCleanOther, 0.1f);
    const ObjectPtr runner = Member(kCleanOther, 1400, 1000), calm = Member(kCleanOther, 600, 1000);
    SetFlag(runner, "runmode", true);
    // The running member comes first, so choosing the calm one shows that the runner was passed
    // over and did not end the search.
    SetIds(animal, "listherd", {runner->GetId(), calm->GetId()});
    Choice c = Choose();
    ASSERT_TRUE(c.started);
    EXPECT_EQ(Interactor(), calm->GetId());
    EXPECT_TRUE(c.moving);

    // Courting: the female of the herd is adult and willing; a female animal never starts it.
    animal->FindNeedListVariable(NEEDLIST)->clear();
    GiveNeed(*animal, kCopulate, 0.1f);
    const ObjectPtr female = Member(kCopulate, 1000, 1400);
    SetSex(female, 0);
    // A low satisfaction is what makes the female willing.
    Set(female, "satcopulate", 0.1f);
    SetIds(animal, "listherd", {female->GetId()});
    Forget();
    // Only the animal's own sex changes between the two choices, from 0 to 1, so nothing else can
    // explain the different results.
    SetSex(animal, 0);
    EXPECT_FALSE(Choose().started);
    SetSex(animal, 1);
    c = Choose();
    ASSERT_TRUE(c.started);
    EXPECT_EQ(c.need, kCopulate);
    EXPECT_EQ(Interactor(), female->GetId());
}

TEST_F(AnimalActionChoiceTest, ImmortalityStopsTheHuntButNotTheInsectEaters)
{
    GiveNeed(*animal, kFlesh, 0.1f);
    const ObjectPtr prey = Member(kFlesh, 1400, 1000);
    SetIds(animal, "listfleshactor", {prey->GetId()});
    // Prey, need and list are the same for both choices; only this switch differs.
    LEVELEDITOR().SetImmortal(true);
    EXPECT_FALSE(Choose().started);
    LEVELEDITOR().SetImmortal(false);
    Choice c = Choose();
    ASSERT_TRUE(c.started);
    EXPECT_EQ(TargetAnim(), 117); // it is stronger: fight
    EXPECT_TRUE(c.moving);

    animal->FindNeedListVariable(NEEDLIST)->clear();
    GiveNeed(*animal, kInsect, 0.1f);
    const ObjectPtr beetle = Offering(kInsect, 600, 1000);
    SetIds(animal, "listinsectactor", {beetle->GetId()});
    // Set again for the insect eater, whose choice must succeed under the setting that stopped the
    // hunt.
    LEVELEDITOR().SetImmortal(true);
    Forget();
    c = Choose();
    ASSERT_TRUE(c.started);
    EXPECT_EQ(Interactor(), beetle->GetId());
    // The beetle is a plain object here and not an animal, so the walk does not count as one to a
    // moving target.
    EXPECT_FALSE(c.moving);
}

TEST_F(AnimalActionChoiceTest, TheFirstFourHuntCandidatesSpanTheFleshAndFishLists)
{
    GiveNeed(*animal, kFlesh, 0.1f);
    const ObjectPtr prey = Member(kFlesh, 1400, 1000);
    SetIds(animal, "listfishactor", {prey->GetId()});
    // Ids that no longer resolve count as entries: the prey is the fifth, then the fourth.
    SetIds(animal, "listfleshactor", {987651, 987652, 987653, 987654});
    // Four unknown ids on the flesh list use up the whole limit before the fish list is reached.
    // With three of them the prey is the fourth entry and is chosen, so one count runs across both
    // lists.
    EXPECT_FALSE(Choose().started);
    SetIds(animal, "listfleshactor", {987651, 987652, 987653});
    ASSERT_TRUE(Choose().started);
    EXPECT_EQ(Interactor(), prey->GetId());
}

TEST_F(AnimalActionChoiceTest, WalksToBuildingsAnimalsAndVisitorsSetTheFlags)
{
    // A hall whose door faces the animal.
    const ObjectPtr hall = MakeObstacle(2000, 1000, 200, 200);
    hall->AddBoolVariable("building", true);
    // The hall reaches from x = 1800 to 2200, since obstacle sizes are half sizes. The door goes
    // to x = 1790, just outside the wall on the animal's side.
    const ObjectPtr door = GAMEOBJECTMANAGER().CreateObject("entrance", "buildings", true, 0);
    ASSERT_TRUE(door);
    *door->FindVec3Variable(DIMENSION) = NiPoint3(20, 80, 200);
    *door->FindVec3Variable(TRANSLATION) = NiPoint3(1790, 1000, 0);
    door->FindVec3Variable(ROTATION)->z = 3.1415927f;
    *door->FindCellVariable(POSITION) = At(1790, 1000);
    // Starts as true so that the checks show the flag being cleared even when the walk is refused.
    bool moving = true, through = false;
    EXPECT_FALSE(machine->GoToObject(animal, hall, AnimCode(kOpenDoor), moving, through))
        << "no door yet";
    EXPECT_FALSE(moving || through);
    LinkedObjects::LinkBothById(door->GetId(), hall->GetId());

    // Naming the hall or its door must give the same order: the door becomes the interactor, and
    // through tells the caller that a passage follows.
    for (const ObjectPtr& target : {hall, door})
    {
        Forget();
        ASSERT_TRUE(machine->GoToObject(animal, target, AnimCode(kOpenDoor), moving, through));
        EXPECT_TRUE(through);
        EXPECT_FALSE(moving);
        EXPECT_EQ(TargetAnim(), kOpenDoor);
        EXPECT_EQ(Interactor(), door->GetId());
    }

    struct Case
    {
        const char* kind;
        int32_t state;
        bool moving;
    };
    // An animal counts as moving in state 2 but not in state 18. A visitor counts as moving and a
    // member of staff does not, both with state 0.
    for (const Case& c : {Case{"animal", 2, true}, Case{"animal", 18, false},
                          Case{"visitor", 0, true}, Case{"staff", 0, false}})
    {
        const ObjectPtr other = Offering(kAnimalActionChoiceFruit, 1000, 1400);
        SetFlag(other, c.kind, true);
        other->AddLongVariable("aistate", c.state);
        Forget();
        ASSERT_TRUE(machine->GoToObject(animal, other, AnimCode(208), moving, through)) << c.kind;
        EXPECT_EQ(moving, c.moving) << c.kind << c.state;
        EXPECT_FALSE(through);
        // A moving target is approached with an INTERACTORDIFF of 50, a standing one with 0.
        EXPECT_EQ(*animal->FindLongVariable(INTERACTORDIFF), c.moving ? 50 : 0);
        // The next object is placed on the same spot, so this one has to go first.
        GAMEOBJECTMANAGER().DestroyObject(other->GetId());
    }
    EXPECT_FALSE(machine->GoToObject(animal, nullptr, AnimCode(208), moving, through));
}

TEST_F(AnimalActionChoiceTest, RestIsTakenInABuildingBehindAKnownDoor)
{
    GiveNeed(*animal, kAnimalActionChoiceRest, 0.1f);
    const ObjectPtr hall = MakeObstacle(2000, 1000, 200, 200);
    hall->AddBoolVariable("building", true);
    const ObjectPtr door = GAMEOBJECTMANAGER().CreateObject("entrance", "buildings", true, 0);
    ASSERT_TRUE(door);
    *door->FindVec3Variable(DIMENSION) = NiPoint3(20, 80, 200);
    *door->FindVec3Variable(TRANSLATION) = NiPoint3(1790, 1000, 0);
    door->FindVec3Variable(ROTATION)->z = 3.1415927f;
    *door->FindCellVariable(POSITION) = At(1790, 1000);
    LinkedObjects::LinkBothById(door->GetId(), hall->GetId());
    // The animal's list names the door and not the hall; the link made above leads from one to the
    // other.
    SetIds(animal, "listdoor", {door->GetId()});

    EXPECT_FALSE(Choose().started) << "the hall offers no rest and there is no remembered place";
    // The offer belongs to the hall, yet the interactor checked below is the door, because that is
    // where the animal has to go first.
    Set(hall, Offer(kAnimalActionChoiceRest), 1.0f);
    const Choice c = Choose();
    ASSERT_TRUE(c.started);
    EXPECT_EQ(c.need, kAnimalActionChoiceRest);
    EXPECT_TRUE(c.door);
    EXPECT_EQ(Interactor(), door->GetId());
}

TEST_F(AnimalActionChoiceTest, ARememberedPlaceEndsTheChoiceWhetherOrNotTheWalkStarts)
{
    constexpr int32_t kDry = 15;
    GiveNeed(*animal, kPreen, 0.1f);
    GiveNeed(*animal, kDry, 0.1f);
    // The rock covers the remembered place for preening, so no walk to it can start.
    MakeObstacle(1600, 1600, 200, 200);
    ASSERT_TRUE(animal->AddPositionVariable("pospreen", At(1600, 1600))); // inside the rock
    ASSERT_TRUE(animal->AddPositionVariable("posdry", At(600, 1400)));
    Choice c = Choose();
    EXPECT_FALSE(c.started);
    // The need is reported although nothing started: the first need with a remembered place ends
    // the choice, and drying, which could have been served at (600, 1400), is not tried.
    EXPECT_EQ(c.need, kPreen);
    EXPECT_EQ(TargetAnim(), 0);

    *animal->FindPositionVariable(NeedTables::GetPositionVariable(kPreen)) = cPosition{};
    c = Choose();
    ASSERT_TRUE(c.started);
    // The place for preening was emptied just above. A need without a place is passed over, so the
    // choice now goes on to drying.
    EXPECT_EQ(c.need, kDry);
    EXPECT_EQ(TargetAnim(), NeedTables::GetNeedAnimation(kDry));

    // A place that no longer suits is not walked to.
    Forget();
    // Water 5 deep makes the place unfit for drying, so the walk is refused and no order is
    // written.
    SetWater(WORLD().GetCellIndexAt(600, 600), 5.0f);
    EXPECT_FALSE(machine->GoToPlaceAction(animal, At(600, 600), NeedCode(kDry)));
    EXPECT_EQ(TargetAnim(), 0);
    EXPECT_TRUE(machine->GoToPlaceAction(animal, At(600, 1400), NeedCode(kPreen)));
    EXPECT_EQ(TargetAnim(), NeedTables::GetNeedAnimation(kPreen));
}
