// The undo system: ten steps, dropping undone steps on a new commit, open empty steps, and
// placements, removals, heights and cells taken back and done again with their bookings.
#include "game/construction/UndoSystemImpl.h"
#include "game/construction/tests/BuildTestSupport.h"
#include "game/graphics/CursorSystemImpl.h"

#include <vector>

namespace
{
using buildtest::BuildFixture;
using buildtest::Find;
using buildtest::ObjectPtr;
using buildtest::Vec3;

// Recording and stepping are tested on UNDOSYSTEM() directly, purchases and sales through
// BUILDSYSTEM(), which also books the money. A step is BeginStep, at least one successful Record
// call, then Commit; the helpers bundle that order so that tests can count whole steps.
class UndoTest : public BuildFixture
{
protected:
    // One committed step that records the height of the cell.
    static void HeightStep(int32_t cell)
    {
        // A failed ASSERT returns only from this helper: the test is marked as failed, but a loop
        // calling it goes on.
        UndoSystemImpl& undo = UNDOSYSTEM();
        ASSERT_TRUE(undo.BeginStep());
        ASSERT_TRUE(undo.RecordHeights({cell}));
        ASSERT_TRUE(undo.Commit());
    }
    // A reference into the live grid, so tests change the ground directly, without a cell notice
    // or an undo record. The cell must lie within the grid.
    static float& Height(int32_t cell)
    {
        return WORLD().m_GroundGrid.GetHeights()[static_cast<size_t>(cell)];
    }
    static GroundCell& Record(int32_t cell)
    {
        return WORLD().m_GroundGrid.GetCells()[static_cast<size_t>(cell)];
    }
    // The player's road for one object of the folder at the point; the step is committed.
    static uint32_t Buy(const char* folder, const char* item, float x, float y)
    {
        BuildSystemImpl& build = BUILDSYSTEM();
        build.SelectFolder(folder);
        // The ground point has to be set before the tool is selected, because the object is placed
        // there.
        GRAPHICSYSTEM().m_MouseGroundPoint = {true, x, y, 0.0f};
        EXPECT_TRUE(build.SelectTool(item, 0.2f, 0));
        // Taken before the commit: the placed object keeps this id, and tests look it up by the id
        // after undo and redo.
        const uint32_t id = build.PreviewObject();
        EXPECT_TRUE(build.CommitPlacement());
        EXPECT_TRUE(build.EndBuild());
        return id;
    }
};

TEST_F(UndoTest, TenStepsAreKeptAndANewCommitDropsTheUndoneOnes)
{
    UndoSystemImpl& undo = UNDOSYSTEM();
    EXPECT_FALSE(undo.Undo());
    EXPECT_FALSE(undo.Redo());
    // Eleven commits against a limit of ten: the count stays at 10, ten undos succeed and the
    // eleventh is refused.
    for (int32_t i = 0; i < 11; ++i)
        HeightStep(i);
    EXPECT_EQ(undo.GetUndoCount(), 10u);
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_TRUE(undo.Undo()) << i;
    EXPECT_FALSE(undo.Undo());
    EXPECT_EQ(undo.GetRedoCount(), 10u);
    EXPECT_EQ(CURSORSYSTEM().GetCursor(), 2);

    undo.Reset();
    for (int32_t i = 0; i < 5; ++i)
        HeightStep(i);
    // Two back and one forward leave four steps done and one undone, so the next commit has
    // something to drop.
    ASSERT_TRUE(undo.Undo());
    ASSERT_TRUE(undo.Undo());
    ASSERT_TRUE(undo.Redo());
    EXPECT_EQ(undo.GetUndoneCount(), 1u);
    HeightStep(20);
    EXPECT_EQ(undo.GetUndoCount(), 5u); // one undone step dropped, the new one added
    EXPECT_EQ(undo.GetRedoCount(), 0u);
    EXPECT_EQ(undo.GetUndoneCount(), 0u);
}

TEST_F(UndoTest, AStepWithNothingRecordedStaysOpen)
{
    UndoSystemImpl& undo = UNDOSYSTEM();
    // Before BeginStep, Commit and the three Record calls are all refused.
    EXPECT_FALSE(undo.Commit());
    EXPECT_FALSE(undo.RecordHeights({1}));
    EXPECT_FALSE(undo.RecordCells({{1, CellValueEntry{}}}));
    EXPECT_FALSE(undo.RecordObject(Place("tree", "plants", 500, 500)));
    ASSERT_TRUE(undo.BeginStep());
    // Steps do not nest. The empty Commit fails as well but keeps the step, which is why recording
    // works below without another BeginStep.
    EXPECT_FALSE(undo.BeginStep());
    EXPECT_FALSE(undo.Commit());
    EXPECT_TRUE(undo.HasOpenStep());
    EXPECT_FALSE(undo.RecordHeights({}));
    EXPECT_TRUE(undo.RecordHeights({4}));
    EXPECT_TRUE(undo.Commit());
    EXPECT_FALSE(undo.HasOpenStep());
    EXPECT_EQ(undo.GetUndoCount(), 1u);
}

TEST_F(UndoTest, UndoAndRedoOfAPurchaseBookPriceBothWays)
{
    const int64_t start = Balance();
    const uint32_t tree = Buy("plants", "tree", 1000, 1000);
    EXPECT_EQ(Balance(), start - 50);
    EXPECT_EQ(STATISTIC().GetTotalPlants(), 1);
    UndoSystemImpl& undo = UNDOSYSTEM();
    // The second round shows that a redone step can be undone again. At a price of 50 the balance
    // alternates between start and start - 50; a booking missed or made twice would shift it.
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(BUILDSYSTEM().Undo());
        EXPECT_FALSE(Find(tree));
        EXPECT_EQ(Balance(), start) << round;
        EXPECT_EQ(STATISTIC().GetTotalPlants(), 0);
        EXPECT_EQ(undo.GetUndoCount(), 1u); // the step stays, marked undone
        ASSERT_TRUE(BUILDSYSTEM().Redo());
        const ObjectPtr again = Find(tree);
        ASSERT_TRUE(again) << round;
        EXPECT_EQ(Balance(), start - 50) << round;
        EXPECT_EQ(STATISTIC().GetTotalPlants(), 1);
        // Being found by id is not enough: the returned object must also be registered for
        // collision and in the cell partition.
        EXPECT_TRUE(COLLISIONSYSTEM().HasGameObject(tree));
        EXPECT_TRUE(CELLPARTITIONSYSTEM().HasObject(tree));
    }
    EXPECT_FALSE(BUILDSYSTEM().Redo());
}

TEST_F(UndoTest, UndoingASaleBringsTheCopyBackWithItsLinks)
{
    const ObjectPtr fence = Place("fence", "fence", 1600, 1600);
    const ObjectPtr jamb = Place("jamb", "fence", 1800, 1600);
    const ObjectPtr other = Place("fence", "fence", 2000, 1800, 1.5708f);
    // The jamb gets two links, one to each fence, so deleting the first fence must leave exactly
    // one.
    LinkedObjects::ForEach(fence, jamb);
    LinkedObjects::ForEach(other, jamb);
    const uint32_t id = fence->GetId();
    const int64_t start = Balance();
    FOCUSSYSTEM().SetFocus(fence, true);
    BUILDSYSTEM().DeleteSelection(); // the fence is 400 units long: 4 x the sell value 50
    EXPECT_EQ(Balance(), start + 200);
    EXPECT_FALSE(Find(id));
    EXPECT_EQ(LinkedObjects::Size(jamb), 1);

    ASSERT_TRUE(UNDOSYSTEM().Undo());
    const ObjectPtr back = Find(id);
    ASSERT_TRUE(back);
    EXPECT_NE(back, fence); // the copy
    EXPECT_EQ(Balance(), start);
    // The link is checked from both ends: the copy points to the jamb, and the jamb's fence count
    // is back from 1 to 2.
    EXPECT_EQ(LinkedObjects::FindFirst(back, JAMB, 0), jamb->GetId());
    EXPECT_EQ(LinkedObjects::Count(jamb, FENCE), 2);
    EXPECT_TRUE(COLLISIONSYSTEM().HasGameObject(id));
    EXPECT_FLOAT_EQ(Vec3(back, TRANSLATION).x, 1600.0f);

    ASSERT_TRUE(UNDOSYSTEM().Redo());
    EXPECT_FALSE(Find(id));
    EXPECT_EQ(Balance(), start + 200);
    EXPECT_EQ(LinkedObjects::Count(jamb, FENCE), 1);
}

TEST_F(UndoTest, HeightsAreRestoredAndAnnounced)
{
    std::vector<int32_t> kinds;
    auto& steps = WORLD().CellChangeSteps();
    steps.push_back([&kinds](int32_t kind, const CellSet&) { kinds.push_back(kind); });
    // The cell holds 0.25 at the first record, 0.5 at the second and 0.75 at the commit. Undo
    // returns to 0.25; redo returns to 0.75, which no Record call saw, so it has to be read from
    // the ground later.
    Height(40) = 0.25f;
    UNDOSYSTEM().BeginStep();
    UNDOSYSTEM().RecordHeights({40});
    Height(40) = 0.5f;
    UNDOSYSTEM().RecordHeights({40}); // the first value of a cell is kept
    Height(40) = 0.75f;
    UNDOSYSTEM().Commit();
    ASSERT_TRUE(UNDOSYSTEM().Undo());
    EXPECT_EQ(Height(40), 0.25f);
    ASSERT_TRUE(UNDOSYSTEM().Redo());
    EXPECT_EQ(Height(40), 0.75f);
    // The callback refers to the local vector, so it must leave the world's list before this
    // function returns.
    steps.pop_back();
    EXPECT_EQ(kinds, (std::vector<int32_t>{1, 1}));
}

// Taking back a purchase is a refund, which is always possible: a player short of money can
// still undo painting; doing it again is a charge and stops at the first unpaid cell.
TEST_F(UndoTest, SurfaceUndoNeedsMoneyOnlyForCharges)
{
    UndoSystemImpl& undo = UNDOSYSTEM();
    undo.BeginStep();
    CellValueMap saved;
    for (int32_t cell : {10, 11, 12})
    {
        // Each entry holds the old surface, no snow, the price 15 and the mark that it was
        // charged, so undoing three cells refunds 45.
        saved[cell] = CellValueEntry{groundtest::Grass, 0.0f, 15, true};
        Record(cell).surface = groundtest::Sand;
    }
    undo.RecordCells(saved);
    undo.Commit();
    ECOSIM().SetMoneyAccount(-100);
    ASSERT_TRUE(undo.Undo());
    for (int32_t cell : {10, 11, 12})
        EXPECT_EQ(Record(cell).surface, groundtest::Grass) << cell;
    EXPECT_EQ(Balance(), -100 + 45);

    // The first cell would cost 15 with -55 in the account, so no cell is repainted. Redo still
    // returns true: its result does not tell whether the cells changed.
    ASSERT_TRUE(undo.Redo());
    for (int32_t cell : {10, 11, 12})
        EXPECT_EQ(Record(cell).surface, groundtest::Grass) << cell;
    EXPECT_EQ(Balance(), -55);

    // Again, with money for one cell.
    undo.Reset();
    undo.BeginStep();
    for (int32_t cell : {10, 11, 12})
        Record(cell).surface = groundtest::Sand;
    undo.RecordCells(saved);
    undo.Commit();
    ASSERT_TRUE(undo.Undo());
    // Set after the undo, whose refund would otherwise add to it. 20 pays for cell 10 and leaves
    // 5, too little for cell 11, and cell 12 stays as it was too.
    ECOSIM().SetMoneyAccount(20);
    ASSERT_TRUE(undo.Redo());
    EXPECT_EQ(Record(10).surface, groundtest::Sand);
    EXPECT_EQ(Record(11).surface, groundtest::Grass);
    EXPECT_EQ(Record(12).surface, groundtest::Grass);
    EXPECT_EQ(Balance(), 5);
}
} // namespace
