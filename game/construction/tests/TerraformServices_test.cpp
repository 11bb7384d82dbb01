// The terraform system's ground-cell services: layers, ground locks, area cells, surface
// replacement, flattening and the surface preview.
#include "game/construction/BuildTools.h"
#include "game/construction/tests/GroundTestSupport.h"

namespace
{
using groundtest::GroundFixture;

// Runs the terraform system on a small grid and compares cells, money, undo records and the
// notices the fixture gathers. The area services take no area argument: they read the system's one
// settings record, so the brush has to be set before each call and stays in force for later ones.
// Locking, flattening and restoring a preview send their own notice, while layer changes and
// surface replacement leave that to the caller.
class TerraformServicesTest : public GroundFixture
{
protected:
    // A brush of the radius around the centre (world units).
    static void Brush(float x, float y, float radius)
    {
        TerraformToolSettings& settings = TERRAFORMSYSTEM().GetSettings();
        settings.m_CenterX = x;
        settings.m_CenterY = y;
        settings.SetSize(radius, radius);
    }
};

TEST_F(TerraformServicesTest, LayersCollectTheirCellsAndClearWithNeighbours)
{
    TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    terraform.ClearLayer(1); // empty: nothing changes
    EXPECT_TRUE(terraform.GetChangedCells().empty());
    // Setting one cell marks the 3 by 3 block around it, columns and rows 3 to 5. That is why (5,
    // 5) is set and (6, 6) is not.
    terraform.SetLayerCell(1, Cell(4, 4), true);
    EXPECT_EQ(terraform.GetLayerSet(1)->size(), 9u);
    EXPECT_EQ(Ground(Cell(5, 5)).layer[1], 1.0f);
    EXPECT_EQ(Ground(Cell(6, 6)).layer[1], 0.0f);
    terraform.SetLayerCell(255, Cell(0, 0), true); // no layer
    // Cell indexes outside the grid, below 0 or too high, are ignored rather than written.
    terraform.SetLayerCell(2, -1, false);
    terraform.SetLayerCell(2, 81, false);
    EXPECT_EQ(Ground(Cell(0, 0)).layer[0], 0.0f);
    EXPECT_TRUE(terraform.GetLayerSet(2)->empty());
    EXPECT_TRUE(m_Notices.empty()); // the caller notifies

    terraform.ClearLayer(1);
    EXPECT_EQ(Ground(Cell(4, 4)).layer[1], 0.0f);
    EXPECT_TRUE(terraform.GetLayerSet(1)->empty());
    // Clearing widens the block by one cell on each side, to columns and rows 2 to 6, which makes
    // 5 times 5 cells.
    EXPECT_EQ(terraform.GetChangedCells().size(), 25u); // the nine and their neighbours
    terraform.NotifyChanges(true, false);
    ASSERT_EQ(m_Notices.size(), 1u);
    EXPECT_EQ(m_Notices[0].first, 4);
    EXPECT_EQ(m_Notices[0].second.size(), 25u);
}

TEST_F(TerraformServicesTest, GroundLocksAreCounted)
{
    TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    // Cells lie 100 units apart, so this circle takes in (4, 4) and its four direct neighbours,
    // whose distance is exactly the radius. The diagonal ones, about 141 away, stay out.
    Brush(400.0f, 400.0f, 100.0f);
    // The argument is the state wanted: false locks, true unlocks. Two locks need two unlocks, so
    // the first true below leaves the cell locked and only the second sets the flag again.
    terraform.LockGroundArea(false);
    terraform.LockGroundArea(false);
    EXPECT_FALSE(Ground(Cell(4, 4)).flags & GROUNDCELL_UNLOCKED);
    EXPECT_EQ(NoticeKinds(), (std::vector<int32_t>{1, 1}));
    terraform.LockGroundArea(true);
    EXPECT_FALSE(Ground(Cell(4, 4)).flags & GROUNDCELL_UNLOCKED);
    terraform.LockGroundArea(true);
    EXPECT_TRUE(Ground(Cell(4, 4)).flags & GROUNDCELL_UNLOCKED);
    EXPECT_TRUE(Ground(Cell(4, 3)).flags & GROUNDCELL_UNLOCKED);
    EXPECT_TRUE(terraform.GetChangedCells().empty());
    // Locked cells take part in no area service.
    Ground(Cell(4, 4)).flags |= GROUNDCELL_LOCKED;
    CellSet cells;
    EXPECT_TRUE(terraform.CollectAreaCellsInto(cells));
    EXPECT_EQ(cells, (CellSet{Cell(4, 3), Cell(3, 4), Cell(5, 4), Cell(4, 5)}));
    Brush(-5000.0f, -5000.0f, 100.0f); // off the map
    cells.clear();
    EXPECT_FALSE(terraform.CollectAreaCellsInto(cells));
}

TEST_F(TerraformServicesTest, TurnedRectanglesCoverTheirCells)
{
    TerraformToolSettings& settings = TERRAFORMSYSTEM().GetSettings();
    settings.m_Rectangle = true;
    settings.m_CenterX = 400.0f;
    settings.m_CenterY = 400.0f;
    // These are half sizes, so the box runs from 160 to 640 in x and from 325 to 475 in y.
    // Rounding to the lattice gives columns 2 to 6 and rows 3 to 5, which takes in row 3 at y =
    // 300 although it lies outside the box.
    settings.SetSize(240.0f, 75.0f);
    CellSet cells;
    ASSERT_TRUE(TERRAFORMSYSTEM().CollectAreaCellsInto(cells));
    // Unturned, every cell of the box's lattice range counts: columns 2..6 and rows 3..5
    // (each corner rounded to its nearest lattice point).
    EXPECT_EQ(cells.size(), 15u);
    EXPECT_EQ(*cells.begin(), Cell(2, 3));
    EXPECT_EQ(*cells.rbegin(), Cell(6, 5));
    settings.m_Angle = 1.5707964f; // a quarter turn: along y
    cells.clear();
    ASSERT_TRUE(TERRAFORMSYSTEM().CollectAreaCellsInto(cells));
    // Once turned, a cell counts only if its own point is inside. The box now spans 325 to 475 in
    // x, so columns 3 and 5 at 300 and 500 drop out and five cells remain.
    EXPECT_EQ(cells, (CellSet{Cell(4, 2), Cell(4, 3), Cell(4, 4), Cell(4, 5), Cell(4, 6)}));
}

TEST_F(TerraformServicesTest, ReplaceSurfaceAndFlattenRecordForUndo)
{
    TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    Ground(Cell(4, 4)).surface = groundtest::Path;
    Ground(Cell(5, 4)).surface = groundtest::Path;
    Brush(400.0f, 400.0f, 100.0f);
    const int64_t balance = ECOSIM().GetMoneyAccount();
    EXPECT_TRUE(terraform.ReplaceSurface(groundtest::Path, groundtest::Grass));
    EXPECT_EQ(Ground(Cell(4, 4)).surface, groundtest::Grass);
    EXPECT_EQ(ECOSIM().GetMoneyAccount(), balance); // nothing booked
    // The brush covers five cells, but only the two that change are recorded, each with its old
    // surface.
    EXPECT_EQ(UNDOSYSTEM().GetRecordedCells().size(), 2u);
    EXPECT_EQ(UNDOSYSTEM().GetRecordedCells().at(Cell(5, 4)).surface, groundtest::Path);
    EXPECT_TRUE(m_Notices.empty()); // left to the caller
    // No path cell is left under the brush, and false reports that nothing was replaced.
    EXPECT_FALSE(terraform.ReplaceSurface(groundtest::Path, groundtest::Grass));

    // Flattening ignores the world's limits (maxheight 1000) and skips ground-locked cells.
    WORLD().m_LockCounter.Increment(Cell(4, 3));
    EXPECT_TRUE(terraform.FlattenAt(400.0f, 400.0f, 5000.0f));
    EXPECT_FLOAT_EQ(Height(Cell(4, 4)), 5000.0f);
    EXPECT_FLOAT_EQ(Height(Cell(4, 5)), 5000.0f);
    EXPECT_FLOAT_EQ(Height(Cell(4, 3)), 10.0f);
    EXPECT_EQ(terraform.GetSettings().m_Kind, TerraformToolSettings::Plateau);
    EXPECT_EQ(UNDOSYSTEM().GetRecordedHeights().size(), 4u);
    EXPECT_EQ(NoticeKinds(), std::vector<int32_t>{1});
    EXPECT_TRUE(terraform.GetChangedCells().empty());
    EXPECT_FALSE(terraform.FlattenAt(-5000.0f, 0.0f, 1.0f));
}

TEST_F(TerraformServicesTest, APreviewIsRestoredOrBoughtCellByCell)
{
    TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    ASSERT_TRUE(BUILDTOOLS().Initialize());
    Ground(Cell(2, 2)).surface = groundtest::Path;
    Ground(Cell(1, 1)).layer[0] = 0.25f;
    Ground(Cell(0, 0)).flags |= GROUNDCELL_LOCKED;
    // The call returns true even for a cell it leaves alone, so the result does not tell whether a
    // cell joined the preview. The preview's size does.
    for (int32_t cell : {Cell(1, 1), Cell(2, 1), Cell(2, 2), Cell(0, 0)})
        ASSERT_TRUE(terraform.PreviewCellSurface(cell, groundtest::Path));
    EXPECT_FALSE(terraform.PreviewCellSurface(-1, groundtest::Path));
    // The path cell and the locked cell are not previewed.
    EXPECT_EQ(terraform.GetPreview().size(), 2u);
    EXPECT_EQ(Ground(Cell(1, 1)).surface, groundtest::Path);
    EXPECT_EQ(Ground(Cell(1, 1)).layer[0], 0.0f);
    EXPECT_EQ(Ground(Cell(0, 0)).surface, groundtest::Grass);

    terraform.RestorePreview();
    EXPECT_EQ(Ground(Cell(1, 1)).surface, groundtest::Grass);
    EXPECT_EQ(Ground(Cell(1, 1)).layer[0], 0.25f);
    EXPECT_TRUE(terraform.GetPreview().empty());
    // The single notice comes from the restore; previewing the cells sent none.
    EXPECT_EQ(NoticeKinds(), std::vector<int32_t>{0});
    EXPECT_EQ(terraform.CommitPreview(), 0);

    // Three previewed cells are bought at the path's price and recorded as one undo step.
    UNDOSYSTEM().RecordHeights({Cell(7, 7)});
    // Cell (2, 2) is a path already, so four calls lead to three bought cells and a charge of 45.
    for (int32_t cell : {Cell(1, 1), Cell(2, 1), Cell(2, 2), Cell(3, 1)})
        terraform.PreviewCellSurface(cell, groundtest::Path);
    const int64_t balance = ECOSIM().GetMoneyAccount();
    EXPECT_EQ(terraform.CommitPreview(), 3);
    EXPECT_EQ(ECOSIM().GetMoneyAccount(), balance - 3 * 15);
    EXPECT_EQ(Ground(Cell(1, 1)).surface, groundtest::Path);
    EXPECT_EQ(Ground(Cell(1, 1)).layer[0], 0.0f);
    EXPECT_FLOAT_EQ(Ground(Cell(1, 1)).irrigation, (1.0f - 0.8f) * 0.33333f);
    const CellValueMap& undo = UNDOSYSTEM().GetRecordedCells();
    ASSERT_EQ(undo.size(), 3u);
    EXPECT_EQ(undo.at(Cell(1, 1)).surface, groundtest::Grass);
    // The preview had already set this layer to 0. The undo record holds the 0.25 from before the
    // preview, so it cannot be taken from the cell as it stands at the commit.
    EXPECT_EQ(undo.at(Cell(1, 1)).snow, 0.25f);
    EXPECT_EQ(undo.at(Cell(1, 1)).price, 15);
    EXPECT_TRUE(undo.at(Cell(1, 1)).charged);
    // The height recorded before the commit is still there: buying a preview adds cell records and
    // does not drop recorded heights.
    EXPECT_EQ(UNDOSYSTEM().GetRecordedHeights().size(), 1u);
    EXPECT_TRUE(terraform.GetPreview().empty());
}
} // namespace
