// The interactor list controller: filing the scan's finds into the need, actor, threat, herd,
// door and fence lists; re-rating one entry per refresh with the score, the reach test and
// the path discount; dropping what vanished, left the range or stopped serving; and the
// per-update limits of the path searches.
#include "game/ai/tests/NavigationTestSupport.h"
#include "game/ai/tests/ScriptedNeedMachine.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/CellListController.h"
#include "game/ai/InteractorListController.h"
#include "game/ai/ObjectScanController.h"
#include "game/construction/LinkedObjects.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/AIControllerPrototypes.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;
using Ids = std::vector<uint32_t>;
using aitest::GiveNeed;

// Need numbers in the form that GetNeedList and the scripted machine take; a test that writes
// NEEDLIST itself wraps them in NeedCode.
constexpr int32_t kFruit = 18, kVegetable = 19, kGrain = 20, kFlesh = 21;

// Gives each test a walker at (1000, 1000) with an urgent fruit need, a list controller whose
// methods the test calls directly, and a scripted machine that answers what an object is worth and
// whether it is in reach. The tests write the walker's list variables, run one step of the
// controller, then read the same variables and the questions the machine has recorded.
class InteractorListTest : public aitest::NavigationWorldTest
{
protected:
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        aitest::EnsureNeedTables();
        MakeWorld(); // 33 x 33 cells 200 apart
        machine = new aitest::ScriptedNeedMachine;
        AISYSTEM().RegisterController("animalai", machine);
        // The settings item "widelists" gives a range of 3000.
        lists = new InteractorListController;
        // The name selects the settings item, so it has to be set before the settings are read. A
        // name without an item would leave the range at 100 instead of 3000.
        lists->SetName("widelists");
        lists->ReadBaseSettings();
        lists->LoadSettings();
        // The distances in the tests below are chosen around this range, so a changed settings
        // item stops them here rather than in a puzzling list comparison.
        ASSERT_EQ(lists->GetMaxRange(), 3000.0f);
        actor = MakeActor("walker", 1000, 1000);
        ASSERT_TRUE(actor);
        ASSERT_TRUE(actor->AddFloatVariable("interactdistance", 40.0f));
        // A value of 0.1 is low enough for the need to search paths; the tests use 0.9 for a need
        // that is content.
        GiveNeed(*actor, kFruit, 0.1f);
    }
    void TearDown() override
    {
        // The fixture gives up its references before the base class tears down, so they do not
        // outlast the world the objects were made in.
        lists = nullptr;
        machine = nullptr;
        actor = nullptr;
        NavigationWorldTest::TearDown();
    }

    // A usable obstacle at (x, y).
    ObjectPtr Usable(float x, float y)
    {
        ObjectPtr object = MakeObstacle(x, y, 40, 40);
        EXPECT_TRUE(object && object->AddBoolVariable("interactorfront", true));
        return object;
    }
    // Replaces the whole list of finds, standing in for a scan. Like the accessors below, it
    // dereferences the variable unchecked, so the variable has to exist on the walker.
    void Find(const Ids& ids) { *actor->FindULongVectorVariable(NEWINTERACTORLIST) = ids; }
    Ids List(int32_t id) const { return *actor->FindULongVectorVariable(id); }
    std::vector<float> Values(int32_t id) const { return *actor->FindFloatVectorVariable(id); }
    // Returns a reference into the walker's own variable, so a test can place the cursor as well
    // as read it.
    uint32_t& Cursor(int32_t id) { return *actor->FindULongVariable(id); }
    // A CandidateList holds the keys of three variables: entries, values and cursor. Entries and
    // values run in parallel, so a test that writes one has to write the other at the same length.
    static CandidateList Fruit() { return InteractorListController::GetNeedList(kFruit); }
    static CandidateList Vegetables() { return InteractorListController::GetNeedList(kVegetable); }

    // The walker, content with vegetables, holds the apple as its one fruit entry and the stall
    // as its one vegetable entry; rating the apple for fruit does `effect` and scores 0.5.
    void AppleThenStall(const ObjectPtr& apple, const ObjectPtr& stall,
                        std::function<void()> effect)
    {
        GiveNeed(*actor, kVegetable, 0.9f);
        // The rule stays in the machine after this function returns. It copies the effect but
        // refers to the caller's apple pointer, which therefore has to live as long as the machine
        // can still be asked.
        machine->rule = [&apple, effect](const GameObject& object, int32_t need)
        {
            if (need != kFruit || object.GetId() != apple->GetId())
                return 0.0f;
            // Runs at every fruit question about the apple, and one update rates it twice, so an
            // effect has to give the same state when it is repeated. It takes place before the
            // score is returned, in the middle of the controller's update.
            effect();
            return 0.5f;
        };
        *actor->FindULongVectorVariable(Fruit().entries) = {apple->GetId()};
        *actor->FindFloatVectorVariable(Fruit().values) = {0.0f};
        *actor->FindULongVectorVariable(Vegetables().entries) = {stall->GetId()};
        *actor->FindFloatVectorVariable(Vegetables().values) = {0.0f};
    }

    NiPointer<aitest::ScriptedNeedMachine> machine;
    NiPointer<InteractorListController> lists;
    ObjectPtr actor;
};
} // namespace

// Checks that the registered prototypes have the expected types and pick up their ranges through
// Initialize, then that controllers whose name has no settings item fall back to 100 and keep the
// square in step with it.
TEST_F(InteractorListTest, PrototypesReadTheirRangeAndTakeHundredWithoutTheKey)
{
    AISystemImpl& ai = AISYSTEM();
    shell::RegisterControllerPrototypes(ai);
    ASSERT_TRUE(dynamic_cast<ObjectScanController*>(ai.GetController("objectscan")));
    auto* interactors = dynamic_cast<InteractorListController*>(ai.GetController("interactorlist"));
    auto* cells = dynamic_cast<CellListController*>(ai.GetController("celllist"));
    ASSERT_TRUE(interactors && cells);
    ASSERT_TRUE(ai.Initialize());
    EXPECT_EQ(interactors->GetMaxRange(), 3000.0f); // the fixture's settings items
    // The cell list is checked through its stored square: 3000 * 3000 = 9000000.
    EXPECT_EQ(cells->GetMaxRangeSquared(), 9000000.0f);
    ai.Stop();

    // No settings item: the default and its square.
    NiPointer<InteractorListController> plain = new InteractorListController;
    NiPointer<CellListController> plainCells = new CellListController;
    plain->SetName("nosettings");
    plainCells->SetName("nosettings");
    // The casts give the braced list one element type; plain and plainCells go on owning the
    // controllers.
    for (AIController* c :
         {static_cast<AIController*>(plain), static_cast<AIController*>(plainCells)})
    {
        c->ReadBaseSettings();
        c->LoadSettings();
    }
    EXPECT_EQ(plain->GetMaxRange(), 100.0f);
    EXPECT_EQ(plain->GetMaxRangeSquared(), 10000.0f);
    EXPECT_EQ(plainCells->GetMaxRange(), 100.0f);
    EXPECT_EQ(plainCells->GetMaxRangeSquared(), 10000.0f);
}

// The ranges of the game's data tree: both list controllers keep what the object scan finds out
// to its reach (its rings of the world's cells), and the test fixtures list with the same ranges.
TEST_F(InteractorListTest, TheGameListsAsFarAsItsScanReachesAndTheFixturesDoTheSame)
{
    const std::string data = std::string(TAMBER_AI_TEST_DIR) + "/../../../data";
    // Stays 0 if the file or the key is missing, which the assertion after the loop turns into a
    // failure instead of a comparison with a reach of 0.
    float cellSize = 0.0f;
    {
        std::ifstream world(data + "/init/world.ini");
        // Takes lines that begin with the key, so the text elsewhere in a line does not count;
        // substr(9) skips the nine characters of "cellsize=".
        for (std::string line; std::getline(world, line);)
            if (line.rfind("cellsize=", 0) == 0)
                cellSize = std::stof(line.substr(9));
    }
    ASSERT_GT(cellSize, 0.0f);
    // The scan's reach is its number of rings times the width of a cell. A change to either one
    // has to be followed by the ranges in both data trees.
    const float reach = static_cast<float>(ObjectScanController::kRings) * cellSize;

    // The ranges the controllers read from a data tree.
    const auto ranges = [](const std::string& root)
    {
        // Replaces the global store, so whatever was loaded before is gone. The fixtures are read
        // second, which leaves their data in place when the test ends.
        DATA() = ObjectDefinitionStore(root);
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        DATA().Init();
        NiPointer<InteractorListController> interactors = new InteractorListController;
        NiPointer<CellListController> cells = new CellListController;
        // The names under which the prototypes are registered, so these controllers read the same
        // settings items as the registered ones.
        interactors->SetName("interactorlist");
        cells->SetName("celllist");
        for (AIController* c :
             {static_cast<AIController*>(interactors), static_cast<AIController*>(cells)})
        {
            c->ReadBaseSettings();
            c->LoadSettings();
        }
        return std::pair(interactors->GetMaxRange(), cells->GetMaxRange());
    };
    const auto game = ranges(data);
    const auto fixtures = ranges(std::string(TAMBER_AI_TEST_DIR) + "/fixtures");
    EXPECT_EQ(game.first, reach);
    EXPECT_EQ(game.second, reach);
    EXPECT_EQ(fixtures, game);
}

TEST_F(InteractorListTest, FindsAreFiledOnceIntoTheListOfTheNeedTheyServe)
{
    const ObjectPtr apple = Usable(1400, 1000);
    const ObjectPtr stone = Usable(1000, 1400); // serves nothing
    machine->Serve(apple->GetId(), kFruit, 0.5f);
    // One good find among four that must not be filed: an id without an object, the walker itself,
    // a stone that serves nothing, and the apple a second time.
    Find({apple->GetId(), 424242, actor->GetId(), stone->GetId(), apple->GetId()});

    lists->FileNewFinds(actor);

    EXPECT_TRUE(List(NEWINTERACTORLIST).empty());
    EXPECT_EQ(List(Fruit().entries), Ids{apple->GetId()});
    // The entry is filed with 0 although the machine scores it 0.5: filing asks whether the object
    // serves the need, and the value has to wait for a refresh.
    EXPECT_EQ(Values(Fruit().values), std::vector<float>{0.0f});
}

TEST_F(InteractorListTest, AnAnimationOutsideTheTablesFilesNothing)
{
    const ObjectPtr apple = Usable(1400, 1000);
    machine->Serve(apple->GetId(), kFruit, 0.5f);
    // One value below zero and two large ones, to cover both ends of the table lookup.
    for (int32_t animation : {-7, 1000, 100000})
    {
        machine->animation = AnimCode(animation);
        // The finds are written afresh each round, so no round depends on what the one before did
        // with them.
        Find({apple->GetId()});
        lists->FileNewFinds(actor);
        EXPECT_TRUE(List(Fruit().entries).empty()) << animation;
    }
}

TEST_F(InteractorListTest, ANewNearEntryWithAPositiveValueIsRatedNext)
{
    struct Case
    {
        float x;
        float value;
        uint32_t cursor;
    };
    // The cursor starts at 7; the new entry is the third.
    const Case cases[] = {{1400, 0.5f, 2}, {1400, 0.0f, 7}, {2100, 0.5f, 7}};
    // The walker stands at x = 1000, so the objects are 400, 400 and 1100 away. The first moves
    // the cursor to its index 2; a value of 0 or the greater distance leaves the cursor at 7.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        *actor->FindULongVectorVariable(Fruit().entries) = {1, 2};
        *actor->FindFloatVectorVariable(Fruit().values) = {0.0f, 0.0f};
        // Beyond all three entries, so a cursor that was left alone cannot be mistaken for one
        // that was set to the new entry.
        Cursor(Fruit().cursor) = 7;
        const ObjectPtr apple = Usable(c.x, 1000);
        InteractorListController::AddCandidate(actor, Fruit(), apple->GetId(), c.value);
        EXPECT_EQ(List(Fruit().entries), (Ids{1, 2, apple->GetId()}));
        EXPECT_EQ(Values(Fruit().values).size(), 3u);
        EXPECT_EQ(Cursor(Fruit().cursor), c.cursor);
        // Clears the spot, since the first two cases put their object at the same place.
        GAMEOBJECTMANAGER().DestroyObject(apple->GetId());
    }
}

TEST_F(InteractorListTest, OtherActorsGoOnlyToTheActorThreatAndHerdLists)
{
    // The walker gets the entries, values and cursor of the flesh actor list by hand; the three
    // belong together, as in every candidate list.
    ASSERT_TRUE(actor->AddULongVectorVariable("listfleshactor", {}));
    ASSERT_TRUE(actor->AddFloatVectorVariable("listfleshactorvalue", {}));
    ASSERT_TRUE(actor->AddULongVariable("listfleshactorpos", 0));
    GiveNeed(*actor, kFlesh, 0.1f);
    const ObjectPtr prey = MakeActor("walker", 1300, 1000);
    machine->Serve(prey->GetId(), kFlesh, 0.7f);
    Find({prey->GetId()});

    lists->FileNewFinds(actor);

    EXPECT_EQ(List(LISTFLESHACTOR), Ids{prey->GetId()});
    EXPECT_EQ(List(LISTHERD), Ids{prey->GetId()}); // the same kind of animal
    EXPECT_TRUE(List(InteractorListController::GetNeedList(kFlesh).entries).empty());
    EXPECT_TRUE(List(LISTESCAPE).empty()); // not stronger
}

// The walker's strength is 0.5. A visitor of 0.6 is a threat if it is a carnivore and not
// otherwise, while 0.8 is enough without that. State 18 stands for a dead actor, and an actor with
// no state at all is not taken for a living one.
TEST_F(InteractorListTest, ThreatsAreStrongerLivingCarnivoresOrVeryStrongActors)
{
    struct Case
    {
        const char* what;
        float strength;
        bool carnivore;
        int32_t state; // -1: no AISTATE
        bool threat;
    };
    const Case cases[] = {{"stronger carnivore", 0.6f, true, 1, true},
                          {"stronger herbivore", 0.6f, false, 1, false},
                          {"very strong herbivore", 0.8f, false, 1, true},
                          {"dead carnivore", 0.9f, true, 18, false},
                          {"carnivore without a state", 0.9f, true, -1, false},
                          {"weaker carnivore", 0.4f, true, 1, false}};
    ASSERT_TRUE(actor->AddFloatVariable("strength", 0.5f));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ObjectPtr other = MakeActor("visitor", 1300, 1000);
        ASSERT_TRUE(other->AddFloatVariable("strength", c.strength));
        if (c.carnivore)
        {
            // Having the flesh need is what marks a carnivore here, even with a value as small as
            // 0.01.
            ASSERT_TRUE(other->AddFloatVariable("needflesh", 0.01f));
        }
        if (c.state < 0)
        {
            // MakeActor has already given the visitor a state, so the case without one has to take
            // it away.
            ASSERT_TRUE(other->RemoveLongVariable("aistate"));
        }
        else
            *other->FindLongVariable(AISTATE) = c.state;
        // Both lists are emptied together to keep them parallel, and so that the size checked
        // below counts this case's visitor alone.
        actor->FindULongVectorVariable(LISTESCAPE)->clear();
        actor->FindFloatVectorVariable(LISTESCAPEVALUE)->clear();
        Find({other->GetId()});
        lists->FileNewFinds(actor);
        EXPECT_EQ(List(LISTESCAPE).size(), c.threat ? 1u : 0u);
        GAMEOBJECTMANAGER().DestroyObject(other->GetId());
    }
}

TEST_F(InteractorListTest, LongFencesThatCanBreakGoToTheFenceList)
{
    // Puts the walker's y size between the two fence lengths, 20 and 200, so that one fence counts
    // as short for it and the other as long.
    actor->FindVec3Variable(DIMENSION)->y = 30.0f;
    const ObjectPtr longFence = MakeObstacle(1400, 1000, 200, 10);
    const ObjectPtr shortFence = MakeObstacle(1000, 1400, 20, 10);
    const ObjectPtr wall = MakeObstacle(1400, 1400, 200, 10); // no STABILITY
    for (const ObjectPtr& f : {longFence, shortFence, wall})
        ASSERT_TRUE(f->AddBoolVariable("fence", true));
    ASSERT_TRUE(longFence->AddFloatVariable("stability", 1.0f));
    ASSERT_TRUE(shortFence->AddFloatVariable("stability", 1.0f));
    Find({longFence->GetId(), shortFence->GetId(), wall->GetId()});

    lists->FileNewFinds(actor);

    EXPECT_EQ(List(LISTFENCE), Ids{longFence->GetId()});
}

TEST_F(InteractorListTest, OnlyAnActorBelowHalfSatisfiedRatesItsFencesTheOthersStepPast)
{
    const ObjectPtr fence = MakeObstacle(1400, 1000, 200, 10);
    actor->AddFloatVariable("satisfaction", 1.0f);
    // The results of adding the variable are not checked above; what the cases need is that it
    // exists, because they write through the pointer.
    ASSERT_TRUE(actor->FindFloatVariable(SATISFACTION));
    ASSERT_TRUE(actor->FindULongVariable(LISTFENCEPOS));
    struct Case
    {
        float satisfaction;
        bool rated;
    };
    // Pins the limit as strict: 0.5 is not below half and steps past the fence, 0.45 rates it.
    for (const Case c : {Case{0.5f, false}, Case{0.45f, true}})
    {
        SCOPED_TRACE(c.satisfaction);
        *actor->FindFloatVariable(SATISFACTION) = c.satisfaction;
        *actor->FindULongVectorVariable(LISTFENCE) = {fence->GetId()};
        *actor->FindFloatVectorVariable(LISTFENCEVALUE) = {0.0f};
        Cursor(LISTFENCEPOS) = 0;
        machine->reachQuestions = 0;
        lists->UpdateObject(actor);
        // A rating asks whether the fence is in reach; a plain step only moves the cursor.
        EXPECT_EQ(machine->reachQuestions > 0, c.rated);
        EXPECT_EQ(List(LISTFENCE), Ids{fence->GetId()});
        if (!c.rated)
        {
            // The step goes from 0 to 1, which is past the single entry; a later refresh would
            // start again at 0.
            EXPECT_EQ(Cursor(LISTFENCEPOS), 1u);
        }
        EXPECT_EQ(COLLISIONSYSTEM().GetSearchRadius(), 0);
    }
}

// The value falls in a straight line with the path: 0.8 * (1 - 1500 / 3000) = 0.4 and 1.0 * (1 -
// 600 / 3000) = 0.8. At 4500 the factor would be negative, so the result is held at 0.
TEST_F(InteractorListTest, ThePathDiscountReachesNothingAt3000)
{
    const float cases[][3] = {// value, path length, result
                              {0.8f, 1500.0f, 0.4f},
                              {0.8f, 3000.0f, 0.0f},
                              {0.8f, 4500.0f, 0.0f},
                              {1.0f, 600.0f, 0.8f},
                              {0.5f, 0.0f, 0.5f}};
    for (const auto& c : cases)
        EXPECT_NEAR(candidates::DiscountByPath(c[0], c[1]), c[2], 1e-6f) << c[1];
}

TEST_F(InteractorListTest, ARatedEntryMovesInFrontOfEveryEntryNotWorthMore)
{
    *actor->FindULongVectorVariable(Fruit().entries) = {1, 2, 3, 4};
    *actor->FindFloatVectorVariable(Fruit().values) = {0.5f, 0.3f, 0.2f, 0.0f};
    // Entry 4 gets 0.3 and passes entry 3 (0.2) and also entry 2, whose 0.3 is equal; it stops
    // behind 0.5. The call returns 3, the index it was given, and not the new index 1.
    EXPECT_EQ(candidates::StoreValueAndMove(*actor, Fruit(), 3, 0.3f), 3);
    EXPECT_EQ(List(Fruit().entries), (Ids{1, 4, 2, 3}));
    EXPECT_EQ(Values(Fruit().values), (std::vector<float>{0.5f, 0.3f, 0.3f, 0.2f}));
}

TEST_F(InteractorListTest, ARefreshRatesTheEntryByScoreAndPathAndMovesIt)
{
    const ObjectPtr far = Usable(2600, 1000);
    const ObjectPtr near = Usable(400, 1000); // its usable side faces the actor
    machine->Serve(near->GetId(), kFruit, 0.8f);
    *actor->FindULongVectorVariable(Fruit().entries) = {far->GetId(), near->GetId()};
    *actor->FindFloatVectorVariable(Fruit().values) = {0.1f, 0.0f};
    // Selects the second entry, so the refresh rates near and leaves far with its old value of
    // 0.1.
    Cursor(Fruit().cursor) = 1;
    float length = 0.0f;
    // Measures the path with the controller's own search, so the expected value does not rest on a
    // fixed length. A path of 600, for example, would give 0.8 * (1 - 600 / 3000) = 0.64, enough
    // to pass far.
    ASSERT_TRUE(InteractorListController::FindPathLength(actor, near, length));
    // A very short path would hardly lower the score, and the check could then not tell a
    // discounted value from a plain 0.8.
    ASSERT_GT(length, 100.0f);

    lists->RefreshList(actor, Fruit(), kFruit, 3);

    EXPECT_EQ(List(Fruit().entries), (Ids{near->GetId(), far->GetId()}));
    EXPECT_NEAR(Values(Fruit().values)[0], candidates::DiscountByPath(0.8f, length), 1e-5f);
    EXPECT_EQ(Values(Fruit().values)[1], 0.1f);
    EXPECT_EQ(Cursor(Fruit().cursor), 2u); // past the place the entry had
    ASSERT_FALSE(machine->asks.empty());
    EXPECT_EQ(machine->asks.back().effort, 3);
    EXPECT_EQ(COLLISIONSYSTEM().GetCallLimit(), 10); // the effort is put back
}

// An entry that still serves the need but is out of reach falls from 0.5 to 0 and keeps its place
// in the list, so a later refresh can rate it up again. Being dropped is for the cases in the next
// test.
TEST_F(InteractorListTest, AnEntryOutOfReachOrWithoutAPathIsWorthNothingButStays)
{
    const ObjectPtr near = Usable(1400, 1000);
    machine->Serve(near->GetId(), kFruit, 0.8f);
    machine->inReach = false;
    *actor->FindULongVectorVariable(Fruit().entries) = {near->GetId()};
    *actor->FindFloatVectorVariable(Fruit().values) = {0.5f};

    lists->RefreshList(actor, Fruit(), kFruit, 3);

    EXPECT_EQ(List(Fruit().entries), Ids{near->GetId()});
    EXPECT_EQ(Values(Fruit().values), std::vector<float>{0.0f});
    EXPECT_EQ(Cursor(Fruit().cursor), 1u);
}

TEST_F(InteractorListTest, EntriesThatVanishedLeftTheRangeOrStoppedServingAreDropped)
{
    const ObjectPtr gone = Usable(1400, 1000);
    const ObjectPtr distant = Usable(4000, 1000); // 3000 away: beyond the range
    const ObjectPtr spoilt = Usable(1000, 1400);  // the machine no longer wants it
    const ObjectPtr good = Usable(1400, 1400);
    machine->Serve(good->GetId(), kFruit, 0.5f);
    machine->Serve(distant->GetId(), kFruit, 0.5f);
    *actor->FindULongVectorVariable(Fruit().entries) = {gone->GetId(), distant->GetId(),
                                                        spoilt->GetId(), good->GetId()};
    *actor->FindFloatVectorVariable(Fruit().values) = {0.4f, 0.3f, 0.2f, 0.1f};
    *actor->FindCellVariable(POSITION) = At(999, 1000); // distant lies 3001 away
    // Destroyed after its id has been written to the list, so the first refresh meets an id that
    // no longer has an object.
    GAMEOBJECTMANAGER().DestroyObject(gone->GetId());

    // Each call drops the entry at index 0 and the next one slides into its place, so the cursor
    // must not advance or an entry would be skipped. Three calls use up the three bad entries.
    for (int i = 0; i < 3; ++i)
    {
        lists->RefreshList(actor, Fruit(), kFruit, 3);
        EXPECT_EQ(Cursor(Fruit().cursor), 0u) << i; // the cursor names the next entry
    }
    EXPECT_EQ(List(Fruit().entries), Ids{good->GetId()});
    // The good entry has not had its turn yet, so it still holds the 0.1 it was given rather than
    // a fresh rating.
    EXPECT_EQ(Values(Fruit().values), std::vector<float>{0.1f});
}

TEST_F(InteractorListTest, WithoutEffortARefreshOnlyMovesTheCursor)
{
    const ObjectPtr a = Usable(1400, 1000), b = Usable(1000, 1400);
    machine->Serve(a->GetId(), kFruit, 0.5f);
    machine->Serve(b->GetId(), kFruit, 0.5f);
    *actor->FindULongVectorVariable(Fruit().entries) = {a->GetId(), b->GetId()};
    *actor->FindFloatVectorVariable(Fruit().values) = {0.2f, 0.1f};
    Cursor(Fruit().cursor) = 5; // past the end: starts again at 0

    lists->RefreshList(actor, Fruit(), kFruit, 0);
    lists->RefreshList(actor, Fruit(), kFruit, 0);

    // The first call takes the cursor from 5 back to 0 and on to 1, the second to 2. The machine
    // is not asked, so neither entry can be rated or found to have stopped serving.
    EXPECT_EQ(Cursor(Fruit().cursor), 2u);
    EXPECT_TRUE(machine->asks.empty());
    EXPECT_EQ(Values(Fruit().values), (std::vector<float>{0.2f, 0.1f}));
}

TEST_F(InteractorListTest, OnlyTheTwoMostUrgentNeedsBelowTheirThresholdSearchPaths)
{
    GiveNeed(*actor, kVegetable, 0.9f); // content: no searches
    GiveNeed(*actor, kGrain, 0.1f);     // third in the list: no searches
    auto& needs = *actor->FindNeedListVariable(NEEDLIST);
    needs.push_back(NeedCode(99)); // a damaged entry is passed over
    std::vector<ObjectPtr> food;
    for (int32_t need : {kFruit, kFruit, kVegetable, kGrain})
    {
        // The size is read before the push, which places the four objects at x = 1200, 1400, 1600
        // and 1800.
        const ObjectPtr o = Usable(1000.0f + 200.0f * static_cast<float>(food.size() + 1), 1400);
        machine->Serve(o->GetId(), need, 0.5f);
        food.push_back(o);
    }
    Find({food[0]->GetId(), food[1]->GetId(), food[2]->GetId(), food[3]->GetId()});

    lists->UpdateObject(actor);

    // Filing asks with the effort as it was; the fruit list was rated twice (the walker's
    // gravity is off), the others not at all.
    int32_t rated = 0;
    // An effort of 3 tells a rating from the questions asked while filing, which carry the limit
    // that was in force before.
    for (const auto& ask : machine->asks)
        if (ask.effort == 3)
        {
            ++rated;
            EXPECT_EQ(ask.need, kFruit);
        }
    EXPECT_EQ(rated, 2);
    EXPECT_EQ(List(InteractorListController::GetNeedList(kVegetable).entries).size(), 1u);
    // Grain is as urgent as fruit but stands third, so its entry is filed and keeps the initial 0.
    EXPECT_EQ(Values(InteractorListController::GetNeedList(kGrain).values),
              std::vector<float>{0.0f});
    EXPECT_GT(Values(Fruit().values)[0], 0.0f);
    EXPECT_EQ(COLLISIONSYSTEM().GetSearchRadius(), 0);
    EXPECT_EQ(COLLISIONSYSTEM().GetCallLimit(), 10);
}

TEST_F(InteractorListTest, TheNeedsAreWalkedInTheOrderTheyHadBeforeAnyRating)
{
    // Rating the fruit puts the vegetables first in the walker's needs; the update still walks
    // fruit, then vegetables: the fruit is rated twice (once per repeat), and the content
    // vegetables' cursor steps past their one entry.
    const ObjectPtr apple = Usable(1400, 1000);
    const ObjectPtr stall = Usable(1000, 1400);
    AppleThenStall(apple, stall,
                   [this]
                   {
                       *actor->FindNeedListVariable(NEEDLIST) = {NeedCode(kVegetable),
                                                                 NeedCode(kFruit)};
                   });
    const CandidateList vegetables = Vegetables();

    lists->UpdateObject(actor);

    int32_t rated = 0;
    for (const auto& ask : machine->asks)
        rated += ask.need == kFruit && ask.effort == 3 ? 1 : 0;
    EXPECT_EQ(rated, 2);
    // A walk over the live list would find fruit again in second place once the rating had swapped
    // the two, and this cursor would stay at 0. The controller has to work from a copy of the
    // order.
    EXPECT_EQ(Cursor(vegetables.cursor), 1u);
    EXPECT_EQ(List(vegetables.entries), Ids{stall->GetId()});
}

TEST_F(InteractorListTest, TheRangeIsMeasuredFromWhereTheActorStandsAfterEachRating)
{
    // Rating the fruit moves the walker 200 to the west, which takes the vegetable stall
    // 2900 to its east out of the range of 3000; the vegetable list is refreshed after it.
    const ObjectPtr apple = Usable(1400, 1000);
    const ObjectPtr stall = Usable(3900, 1000);
    // Sets a fixed position instead of a shift, so the second rating leaves the walker at 800. The
    // stall is then 3900 - 800 = 3100 away.
    AppleThenStall(apple, stall, [this] { *actor->FindCellVariable(POSITION) = At(800, 1000); });
    const CandidateList vegetables = Vegetables();

    lists->UpdateObject(actor);

    EXPECT_EQ(List(Fruit().entries), Ids{apple->GetId()});
    // The content vegetables are not rated, yet their refresh still drops an entry beyond the
    // range. A position read once at the start of the update would give 2900 and keep it.
    EXPECT_TRUE(List(vegetables.entries).empty());
    EXPECT_TRUE(Values(vegetables.values).empty());
}

TEST_F(InteractorListTest, ACollidingActorIsLeftAlone)
{
    const ObjectPtr apple = Usable(1400, 1000);
    machine->Serve(apple->GetId(), kFruit, 0.5f);
    Find({apple->GetId()});
    *actor->FindBoolVariable(COLLIDING) = true;

    lists->UpdateObject(actor);

    // The find is left waiting in its list, so it can still be filed by an update after the
    // collision.
    EXPECT_EQ(List(NEWINTERACTORLIST), Ids{apple->GetId()});
    EXPECT_TRUE(List(Fruit().entries).empty());
}

TEST_F(InteractorListTest, StaffSearchHarderAroundTheirHomeOthersAroundThemselves)
{
    // The same machine answers under a second name, so the keeper's questions are recorded beside
    // the walker's.
    AISYSTEM().RegisterController("keeperai", machine);
    const ObjectPtr keeper = MakeActor("keeper", 1000, 1000);
    ASSERT_TRUE(keeper->AddFloatVariable("interactdistance", 40.0f));
    GiveNeed(*keeper, kFruit, 0.1f);
    const ObjectPtr home = Usable(2000, 2000);
    ASSERT_TRUE(home->AddFloatVariable("influenceradius", 800.0f));
    // The link is how the keeper's home is found; the radius of 800 is set on the home, while the
    // walker's 500 is set on itself.
    LinkedObjects::LinkBothById(keeper->GetId(), home->GetId());
    ASSERT_TRUE(actor->AddFloatVariable("influenceradius", 500.0f));
    const ObjectPtr apple = Usable(600, 1000);
    machine->Serve(apple->GetId(), kFruit, 0.5f);

    struct Case
    {
        ObjectPtr who;
        int32_t effort;
        int32_t radius;
    };
    // Both stand at the same point with the same apple 400 away, so the differences in effort (3
    // and 8) and radius (500 and 800) come from who is searching.
    for (const Case& c : {Case{actor, 3, 500}, Case{keeper, 8, 800}})
    {
        SCOPED_TRACE(c.who->GetName());
        *c.who->FindULongVectorVariable(Fruit().entries) = {apple->GetId()};
        *c.who->FindFloatVectorVariable(Fruit().values) = {0.0f};
        // Removes the questions of the case before, so that the first one recorded belongs to this
        // actor.
        machine->asks.clear();
        lists->UpdateObject(c.who);
        ASSERT_FALSE(machine->asks.empty());
        EXPECT_EQ(machine->asks.front().effort, c.effort);
        EXPECT_EQ(machine->asks.front().radius, c.radius);
    }
    // The radius holds for the length of an update; left set, it would narrow the searches of
    // whoever comes next.
    EXPECT_EQ(COLLISIONSYSTEM().GetSearchRadius(), 0);
}

TEST_F(InteractorListTest, ABuildingGivesItsDoorToTheDoorListAndItselfToItsNeeds)
{
    // Builds an object with its size and both forms of its place: the translation and the cell
    // position are separate variables and have to agree.
    auto make = [](const char* item, float x, float y, NiPoint3 size)
    {
        ObjectPtr o = GAMEOBJECTMANAGER().CreateObject(item, "buildings", true, 0);
        EXPECT_TRUE(o);
        *o->FindVec3Variable(DIMENSION) = size;
        *o->FindVec3Variable(TRANSLATION) = NiPoint3(x, y, 0.0f);
        *o->FindCellVariable(POSITION) = COLLISIONSYSTEM().PositionAt(x, y);
        return o;
    };
    const ObjectPtr hall = make("hall", 2200, 1000, NiPoint3(200, 200, 300));
    const ObjectPtr door = make("entrance", 1990, 1000, NiPoint3(20, 80, 200));
    const ObjectPtr low = make("hall", 2200, 2000, NiPoint3(200, 200, 300));
    const ObjectPtr lowDoor = make("entrance", 1990, 2000, NiPoint3(20, 80, 50));
    LinkedObjects::LinkBothById(hall->GetId(), door->GetId());
    LinkedObjects::LinkBothById(low->GetId(), lowDoor->GetId());
    machine->Serve(hall->GetId(), kFruit, 0.5f);
    // The doors are not among the finds; the controller reaches them through the links of their
    // buildings. The low hall serves no need and its door is refused, so it leaves nothing in
    // either list.
    Find({hall->GetId(), low->GetId()});

    lists->FileNewFinds(actor);

    EXPECT_EQ(List(LISTDOOR), Ids{door->GetId()}); // the low door is too low for the walker
    EXPECT_EQ(List(Fruit().entries), Ids{hall->GetId()});
}
