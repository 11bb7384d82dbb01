// The cell list controller: filing the scan's ground cells into the lists of the needs the
// actor has (way sides for visitors only), re-rating one cell per refresh through the cell's
// object of the list's kind, dropping cells that lost that ground, and the limits of the
// updates (the satisfaction threshold of 0.6, no way-side refresh on a path).
#include "game/ai/tests/NavigationTestSupport.h"
#include "game/ai/tests/ScriptedNeedMachine.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/CellListController.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GroundGrid.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;
using Cells = std::vector<int32_t>;
using aitest::GiveNeed;
using Collision = CollisionSystemImpl;

constexpr int32_t kForage = 17, kWallow = 14;

class CellListTest : public aitest::NavigationWorldTest
{
protected:
    // The surfaces are written straight into the ground grid, so RefreshEnvironment has to follow
    // before the collision system is asked for lawn, mud or way sides. The asserts then make sure
    // that the three cells the tests lean on really have their ground; without them an empty list
    // could pass for the wrong reason.
    void SetUp() override
    {
        NavigationWorldTest::SetUp();
        aitest::EnsureNeedTables();
        MakeWorld(); // 33 x 33 cells 200 apart
        // A lawn of 3 x 3 cells around (8, 5), a mud pit of 3 x 3 around (12, 5) and a path
        // along row 10.
        SetSurface(7, 4, 9, 6, 7);
        SetSurface(11, 4, 13, 6, 11);
        SetSurface(0, 10, 32, 10, 8);
        COLLISIONSYSTEM().RefreshEnvironment();
        for (int32_t kind : {Collision::ENV_LAWN, Collision::ENV_MUD, Collision::ENV_WAYSIDE})
            ASSERT_TRUE(COLLISIONSYSTEM().GetEnvironmentObject(kind)->AddBoolVariable(
                "interactorfront", true));
        ASSERT_TRUE(COLLISIONSYSTEM().HasEnvironment(Cell(8, 5), Collision::ENV_LAWN));
        ASSERT_TRUE(COLLISIONSYSTEM().HasEnvironment(Cell(12, 5), Collision::ENV_MUD));
        // A way side is a cell beside the path, not on it: (5, 9) is one row off row 10.
        ASSERT_TRUE(COLLISIONSYSTEM().HasEnvironment(Cell(5, 9), Collision::ENV_WAYSIDE));

        // One scripted machine answers for both the animal and the visitor controller name, so
        // ratings set with ServeCell and the recorded asks cover walkers and visitors alike.
        machine = new aitest::ScriptedNeedMachine;
        AISYSTEM().RegisterController("animalai", machine);
        AISYSTEM().RegisterController("visitorai", machine);
        lists = new CellListController;
        // The name is set before ReadBaseSettings because the settings are looked up by it.
        lists->SetName("widelists"); // a range of 3000
        lists->ReadBaseSettings();
        lists->LoadSettings();
        actor = MakeActor("walker", 1000, 1400); // cell (5, 7)
        ASSERT_TRUE(actor);
        // Forage is the only need given to an actor in these tests; wallow stays absent on
        // purpose.
        GiveNeed(*actor, kForage, 0.1f);
    }
    void TearDown() override
    {
        lists = nullptr;
        machine = nullptr;
        actor = nullptr;
        NavigationWorldTest::TearDown();
    }

    // Cells are numbered row by row with 33 to a row: Cell(8, 5) = 8 + 5 * 33 = 173.
    static int32_t Cell(int32_t column, int32_t row) { return column + row * 33; }
    // Both corners are included, so (7, 4) to (9, 6) covers nine cells. Only the raw grid changes
    // here; call RefreshEnvironment afterwards.
    static void SetSurface(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t surface)
    {
        for (int32_t row = y0; row <= y1; ++row)
            for (int32_t column = x0; column <= x1; ++column)
                WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(Cell(column, row))].surface =
                    surface;
    }
    // Returns a copy, so take it again after an update. The variable must already exist on the
    // object, since the result of the search is dereferenced unchecked.
    static Cells List(const ObjectPtr& o, int32_t id) { return *o->FindCellListVariable(id); }
    static std::vector<float> Values(const ObjectPtr& o, int32_t id)
    {
        return *o->FindFloatVectorVariable(id);
    }
    static const CellListController::CellListKind& Lawn()
    {
        return *CellListController::FindCellList(kForage);
    }

    NiPointer<aitest::ScriptedNeedMachine> machine;
    NiPointer<CellListController> lists;
    ObjectPtr actor;
};
} // namespace

TEST_F(CellListTest, CellsAreFiledOnceForTheNeedsTheActorHas)
{
    machine->ServeCell(Cell(8, 5), kForage, 0.6f);
    machine->ServeCell(Cell(12, 5), kWallow, 0.6f); // but the actor has no wallow need
    // The mud and way-side lists are added empty so that a wrongly filed cell would have a place
    // to land and show up below.
    ASSERT_TRUE(actor->AddCellListVariable("listmud", {}));
    ASSERT_TRUE(actor->AddFloatVectorVariable("listmudvalue", {}));
    ASSERT_TRUE(actor->AddCellListVariable("listwayside", {})); // not a visitor
    ASSERT_TRUE(actor->AddFloatVectorVariable("listwaysidevalue", {}));
    *actor->FindCellListVariable(NEWCELLLIST) = {Cell(8, 5), Cell(12, 5), Cell(7, 4), Cell(5, 9),
                                                 Cell(8, 5)};

    // Five entries go in and one is filed: (8, 5) counts once although listed twice, (12, 5)
    // serves a need the actor lacks, (7, 4) is lawn but has no rating, and (5, 9) is for visitors
    // only. The rejected cells leave the new list as well, so they are not looked at again.
    lists->FileNewCells(actor);

    EXPECT_TRUE(List(actor, NEWCELLLIST).empty());
    EXPECT_EQ(List(actor, LISTLAWN), Cells{Cell(8, 5)}); // (7, 4) is rated 0
    // A filed cell starts at 0, not at the machine's 0.6; its real value comes from a later
    // refresh, which includes the path.
    EXPECT_EQ(Values(actor, LISTLAWNVALUE), std::vector<float>{0.0f});
    EXPECT_TRUE(List(actor, LISTMUD).empty());
    EXPECT_TRUE(List(actor, LISTWAYSIDE).empty());

    const ObjectPtr visitor = MakeActor("visitor", 1000, 1400);
    *visitor->FindCellListVariable(NEWCELLLIST) = {Cell(5, 9), Cell(8, 5)};
    lists->FileNewCells(visitor);
    // The way side is filed although no ServeCell names it, unlike the lawn cell (7, 4) above.
    EXPECT_EQ(List(visitor, LISTWAYSIDE), Cells{Cell(5, 9)});
}

TEST_F(CellListTest, ARefreshRatesTheCellByPathAndDropsOneThatLostItsGround)
{
    machine->ServeCell(Cell(8, 5), kForage, 1.0f);
    machine->ServeCell(Cell(7, 6), kForage, 1.0f);
    *actor->FindCellListVariable(LISTLAWN) = {Cell(7, 6), Cell(8, 5)};
    *actor->FindFloatVectorVariable(LISTLAWNVALUE) = {0.0f, 0.0f};
    *actor->FindULongVariable(LISTLAWNPOS) = 1;
    // The path length is measured apart from the refresh, so the expected value can be worked out
    // here and compared with the one the refresh stores.
    float length = 0.0f;
    ASSERT_TRUE(CellListController::FindPathLengthToCell(
        actor, COLLISIONSYSTEM().GetCellObjects(Cell(8, 5), Collision::ENV_LAWN), length));
    ASSERT_GT(length, 100.0f);

    // Position 1 selects (8, 5), the second entry. Its new value is above the 0 of (7, 6), so it
    // moves to the front, its value moves with it, and the position advances to 2.
    lists->RefreshCellList(actor, Lawn(), 3);

    EXPECT_EQ(List(actor, LISTLAWN), (Cells{Cell(8, 5), Cell(7, 6)}));
    EXPECT_NEAR(Values(actor, LISTLAWNVALUE)[0], candidates::DiscountByPath(1.0f, length), 1e-5f);
    EXPECT_EQ(*actor->FindULongVariable(LISTLAWNPOS), 2u);

    // The lawn at (7, 6) is dug up; its turn drops it.
    SetSurface(7, 6, 7, 6, 0);
    COLLISIONSYSTEM().RefreshEnvironment();
    // Position 2 is past the end of a list of two, so the turn wraps to the first entry, (8, 5).
    // The next call reaches (7, 6), which goes because its lawn is gone: the machine still rates
    // it 1.0.
    lists->RefreshCellList(actor, Lawn(), 3); // (8, 5) again
    lists->RefreshCellList(actor, Lawn(), 3);
    EXPECT_EQ(List(actor, LISTLAWN), Cells{Cell(8, 5)});
}

TEST_F(CellListTest, ACellNoLongerWantedIsDropped)
{
    *actor->FindCellListVariable(LISTLAWN) = {Cell(8, 5)};
    *actor->FindFloatVectorVariable(LISTLAWNVALUE) = {0.5f};
    // The ground is still lawn; only the rating is missing. The value must go with the cell,
    // because the two lists are matched by index.
    lists->RefreshCellList(actor, Lawn(), 3); // the machine rates it 0 now
    EXPECT_TRUE(List(actor, LISTLAWN).empty());
    EXPECT_TRUE(Values(actor, LISTLAWNVALUE).empty());
}

TEST_F(CellListTest, CellNeedsSearchPathsOnlyBelowASatisfactionOf06)
{
    machine->ServeCell(Cell(8, 5), kForage, 1.0f);
    struct Case
    {
        float satisfaction;
        bool rated;
    };
    for (const Case c : {Case{0.61f, false}, Case{0.59f, true}})
    {
        SCOPED_TRACE(c.satisfaction);
        *actor->FindFloatVariableByName("satforage") = c.satisfaction;
        *actor->FindCellListVariable(LISTLAWN) = {Cell(8, 5)};
        *actor->FindFloatVectorVariable(LISTLAWNVALUE) = {0.0f};
        // Asks from the case before would otherwise count for this one.
        machine->asks.clear();
        lists->UpdateObject(actor);
        bool rated = false;
        // Asks of another effort may be recorded too, so the loop looks for effort 3 instead of
        // testing whether the record is empty.
        for (const auto& ask : machine->asks)
            rated = rated || ask.effort == 3;
        EXPECT_EQ(rated, c.rated);
        EXPECT_EQ(Values(actor, LISTLAWNVALUE)[0] > 0.0f, c.rated);
        // The collision system is shared, so whatever limits an update sets for its searches, they
        // must stand at 0 and 10 afterwards, whether or not a cell was rated.
        EXPECT_EQ(COLLISIONSYSTEM().GetSearchRadius(), 0);
        EXPECT_EQ(COLLISIONSYSTEM().GetCallLimit(), 10);
    }
}

TEST_F(CellListTest, AVisitorOnAPathLeavesItsWaySidesAlone)
{
    struct Case
    {
        float y;
        bool refreshed;
    };
    for (const Case c : {Case{2000.0f, false}, Case{1400.0f, true}}) // row 10 is the path
    {
        SCOPED_TRACE(c.y);
        // Each case gets a new visitor, so no list or position carries over. With cells of 200, y
        // = 2000 is row 10, on the path, and y = 1400 is row 7, away from it.
        const ObjectPtr visitor = MakeActor("visitor", 1000, c.y);
        // A cell that is no way side: a refresh drops it.
        *visitor->FindCellListVariable(LISTWAYSIDE) = {Cell(20, 20)};
        *visitor->FindFloatVectorVariable(LISTWAYSIDEVALUE) = {0.0f};
        lists->UpdateObject(visitor);
        EXPECT_EQ(List(visitor, LISTWAYSIDE).empty(), c.refreshed);
    }
}
