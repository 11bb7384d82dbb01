// The cell partition: its build for the world, objects in cells, surface objects, seating on
// changed ground and the border surface.
#include "game/construction/tests/GroundTestSupport.h"
#include "game/navigation/SurfaceBandList.h"
#include "game/world/ParameterKeys.h"
#include "game/world/WaterSimulation.h"

namespace
{
using groundtest::GroundFixture;

// Drives the partition on the fixture's grid of 9 by 9 cells, 100 units each, so that (120, 230)
// lies in column 1, row 2. The tests change objects or the ground first and then either call the
// partition directly or send a world notice, because the partition keeps its own view of each cell
// until it is told of a change.
class CellPartitionTest : public GroundFixture
{
protected:
    static CCellPartitionSystemImpl& partition() { return CELLPARTITIONSYSTEM(); }
    static std::shared_ptr<GameObject> Obstacle(float x, float y, float length, float width)
    {
        auto object = Make({"obstacle"}, x, y);
        object->AddVec3Variable("dimension", NiPoint3(length, width, 10.0f));
        return object;
    }
    // Looks only at the obstacle set, not at the occupants; the cell must lie on the grid, since
    // its entry is used without a check.
    static bool InObstacles(int32_t cell, uint32_t id)
    {
        return partition().GetCell(cell)->obstacles.count(id) != 0;
    }
};

// Checks the state right after the fixture's build, then builds again to show which ground values
// survive.
TEST_F(CellPartitionTest, ReInitBuildsCellsSurfaceKindsAndBandsForTheWorld)
{
    CCellPartitionSystemImpl& p = partition();
    EXPECT_TRUE(p.IsBuilt());
    EXPECT_EQ(p.GetCellCount(), 81);
    EXPECT_EQ(p.GetSurfaceKindCount(), 12);
    struct Case
    {
        int32_t surface;
        float hardness, leakage;
        bool soluble;
    };
    // The hardness, leakage and solubility differ from row to row, so a kind filled from the wrong
    // surface shows up; sand stands for a surface without item values of its own.
    for (const Case& c :
         {Case{groundtest::Grass, 0.4f, 0.5f, true},
          Case{groundtest::Sand, 0.5f, 0.5f, false}, // no item values
          Case{groundtest::Gravel, 0.6f, 0.7f, false}, Case{groundtest::Swamp, 0.05f, 0.1f, true}})
    {
        const auto* kind = p.GetSurfaceKind(c.surface);
        ASSERT_TRUE(kind) << c.surface;
        EXPECT_FLOAT_EQ(kind->hardness, c.hardness) << c.surface;
        EXPECT_FLOAT_EQ(kind->leakage, c.leakage) << c.surface;
        EXPECT_EQ(kind->soluble, c.soluble) << c.surface;
        EXPECT_EQ(kind->surfaceObject->GetName(), groundtest::kSurfaces[c.surface]);
    }
    // Twelve kinds are numbered 0 to 11, so 12 is the first number without one.
    EXPECT_FALSE(p.GetSurfaceKind(12));
    // Every cell shows its surface's object; the first irrigation follows the hardness.
    EXPECT_EQ(p.GetCell(Cell(4, 4))->surfaceObject,
              p.GetSurfaceKind(groundtest::Grass)->surfaceObject);
    // 0.6 is what grass's hardness of 0.4 leaves of 1, so the starting irrigation is about 0.2.
    EXPECT_FLOAT_EQ(Ground(Cell(4, 4)).irrigation, 0.6f * 0.33333f);
    // The fixture's "world" settings; one pass a second: trunc(0.04 x 81) + 1 cells a tick.
    EXPECT_FLOAT_EQ(p.m_WaterLeakage, 0.2f);
    EXPECT_FLOAT_EQ(p.m_WaterCellIrrigation, 0.5f);
    // 0.04 x 81 = 3.24, cut to 3, plus 1 gives 4.
    EXPECT_EQ(p.GetCellsPerStep(), 4);
    EXPECT_FLOAT_EQ(p.GetTraversalRate(), 1.0f);
    EXPECT_EQ(p.GetTraversalOrder().size(), 81u);

    // A later ReInit without initial irrigation keeps the ground's irrigation.
    Ground(Cell(4, 4)).irrigation = 0.9f;
    // The 0.9 set above differs from the starting value of about 0.2, so a build that irrigated
    // again would be noticed.
    ASSERT_TRUE(p.ReInit(false));
    EXPECT_FLOAT_EQ(Ground(Cell(4, 4)).irrigation, 0.9f);
}

TEST_F(CellPartitionTest, AFailedReInitLeavesTheGroundAlone)
{
    CCellPartitionSystemImpl& p = partition();
    auto actor = Make({"actor"}, 420.0f, 410.0f);
    ASSERT_TRUE(p.AddObject(actor));
    // Without surface names the build cannot succeed. An actor was filed beforehand, so the checks
    // below also show that the failure empties what the earlier build held.
    GROUNDSURFACEMANAGER().m_SurfaceNames.clear();
    EXPECT_FALSE(p.ReInit(true));
    EXPECT_FALSE(p.IsBuilt());
    EXPECT_EQ(p.GetCellCount(), 0);
    EXPECT_EQ(p.GetSurfaceKindCount(), 0);
    EXPECT_FALSE(p.HasObject(actor->GetId()));
    EXPECT_FALSE(p.IsCellOccupied(Cell(4, 4)));
    // Cells per step were read before the failure; a batch still comes but changes nothing.
    EXPECT_EQ(p.GetCellsPerStep(), 4);
    // Water in the cell gives the update something to soak in, so an unchanged irrigation means
    // that the batch was really skipped.
    WORLD().GetWaterSimulation()->GetCells()[static_cast<size_t>(Cell(4, 4))].volume = 1.0f;
    const float before = Ground(Cell(4, 4)).irrigation;
    p.UpdateIrrigation({Cell(4, 4)}, 1.0f, 0.0f, 10.0f);
    EXPECT_EQ(Ground(Cell(4, 4)).irrigation, before);
    // Grass had 0.4 while the partition was built; with no kinds left the answer is the fallback
    // 0.5.
    EXPECT_FLOAT_EQ(p.GetSurfaceHardness(groundtest::Grass), 0.5f);
}

// Follows objects through filing, collecting and removal. The ids are looked up per cell, so both
// the position and the footprint decide where an object is found.
TEST_F(CellPartitionTest, ActorsAndObstaclesAreFiledByFootprintAndPosition)
{
    CCellPartitionSystemImpl& p = partition();
    const auto wall = Obstacle(400.0f, 410.0f, 200.0f, 100.0f);
    const auto both = Make({"actor", "obstacle"}, 120.0f, 230.0f);
    both->AddVec3Variable("dimension", NiPoint3(10.0f, 10.0f, 10.0f));
    const auto walker = Make({"actor"}, 120.0f, 230.0f);
    const auto stone = Make({"decoration"}, 120.0f, 230.0f);
    const auto away = Make({"actor"}, -900.0f, 230.0f);

    ASSERT_TRUE(p.AddObject(wall));
    ASSERT_TRUE(p.AddObject(both));
    ASSERT_TRUE(p.AddObject(walker));
    // A decoration is neither actor nor obstacle, so it is refused; the actor off the grid is
    // accepted, which tells a refusal apart from an object without a cell.
    EXPECT_FALSE(p.AddObject(stone));
    EXPECT_TRUE(p.AddObject(away)); // off the grid: no cell, still true
    EXPECT_TRUE(p.HasObject(away->GetId()));
    EXPECT_FALSE(p.HasObject(stone->GetId()));

    // The wall's footprint: columns 2..6 and rows 3..5 around (400, 410).
    int32_t covered = 0;
    for (int32_t cell = 0; cell < 81; ++cell)
        covered += InObstacles(cell, wall->GetId());
    // Five columns by three rows make 15; the two corners checked next rule out another block of
    // the same size.
    EXPECT_EQ(covered, 15);
    EXPECT_TRUE(InObstacles(Cell(2, 3), wall->GetId()));
    EXPECT_TRUE(InObstacles(Cell(6, 5), wall->GetId()));
    EXPECT_TRUE(p.HasObstacle(Cell(2, 3)));
    EXPECT_FALSE(p.HasObstacle(Cell(7, 3)));
    EXPECT_FALSE(p.HasObstacle(-1));
    EXPECT_FALSE(p.HasObstacle(81));
    // The wall is no actor, so HasOccupant must look through the obstacles as well.
    EXPECT_TRUE(p.HasOccupant(Cell(4, 4), wall->GetId()));
    // An actor that is an obstacle too is entered once in each kind of set.
    const auto& occupants = p.GetCell(Cell(1, 2))->occupants;
    // Comparing as vectors checks the order and the absence of duplicates, not just membership.
    EXPECT_EQ(std::vector<uint32_t>(occupants.begin(), occupants.end()),
              (std::vector<uint32_t>{both->GetId(), walker->GetId()}));
    EXPECT_TRUE(InObstacles(Cell(1, 2), both->GetId()));
    EXPECT_FALSE(InObstacles(Cell(1, 2), walker->GetId()));
    EXPECT_TRUE(p.IsCellOccupied(Cell(1, 2)));
    EXPECT_FALSE(p.IsCellOccupied(Cell(0, 0)));
    EXPECT_FALSE(p.IsCellOccupied(1000));

    CCellPartitionSystemImpl::IdSet ids;
    // With the flag false only obstacles are collected: walker shares the cell with both but is
    // left out.
    p.CollectObjectsInCells({Cell(1, 2), Cell(4, 4)}, ids, false);
    EXPECT_EQ(ids, (CCellPartitionSystemImpl::IdSet{wall->GetId(), both->GetId()}));
    // The set is added to, not cleared: wall stays from the first call, both is there already and
    // walker is the third. The cell -5 is skipped.
    p.CollectObjectsInCells({Cell(1, 2), -5}, ids, true);
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_TRUE(ids.count(walker->GetId()));

    // Removal goes by the current variables: a moved object keeps its old entries.
    EXPECT_FALSE(p.RemoveObject(999999));
    EXPECT_FALSE(p.RemoveObject(stone->GetId()));
    // At x = 700 the removal looks in column 7, so the entry in column 1 stays although the object
    // itself is forgotten. An object must therefore be taken out before its position changes.
    walker->FindVec3Variable(TRANSLATION)->x = 700.0f;
    EXPECT_TRUE(p.RemoveObject(walker->GetId()));
    EXPECT_TRUE(p.HasOccupant(Cell(1, 2), walker->GetId()));
    EXPECT_FALSE(p.HasObject(walker->GetId()));
    EXPECT_TRUE(p.RemoveObject(wall->GetId()));
    EXPECT_FALSE(p.HasObstacle(Cell(6, 5)));
    EXPECT_FALSE(p.HasOccupant(Cell(4, 4), wall->GetId()));
    // The brush the footprint borrowed is back.
    EXPECT_EQ(TerraformSettingsStackSize(), 0);
    // The stack size alone would not show that the settings in use are the former ones again.
    EXPECT_FALSE(TERRAFORMSYSTEM().GetSettings().m_Rectangle);
}

// Each list is compared as a whole set, so an object filed in a second list would fail the test
// too.
TEST_F(CellPartitionTest, InfluencersAreSortedIntoTheClimateSources)
{
    CCellPartitionSystemImpl& p = partition();
    // Carries both tags and is expected among the heat sources only: the heat radiator tag goes
    // before the cooling one.
    const auto stove = Make({"actor", "heatradiator", "coolingunit"}, 100.0f, 100.0f);
    const auto fridge = Make({"actor", "coolingunit"}, 100.0f, 100.0f);
    const auto statue = Make({"actor"}, 100.0f, 100.0f);
    // An actor without an influence radius is still added, but appears in none of the three lists.
    const auto plain = Make({"actor", "heatradiator"}, 100.0f, 100.0f); // no radius
    for (const auto& o : {stove, fridge, statue})
        o->AddFloatVariable("maxinfluenceradius", 300.0f);
    for (const auto& o : {stove, fridge, statue, plain})
        ASSERT_TRUE(p.AddObject(o));
    EXPECT_EQ(p.GetClimateSourceList(true, true),
              (CCellPartitionSystemImpl::IdSet{stove->GetId()}));
    EXPECT_EQ(p.GetClimateSourceList(false, true),
              (CCellPartitionSystemImpl::IdSet{fridge->GetId()}));
    EXPECT_EQ(p.GetClimateSourceList(false, false),
              (CCellPartitionSystemImpl::IdSet{statue->GetId()}));
    EXPECT_TRUE(p.RemoveObject(fridge->GetId()));
    EXPECT_TRUE(p.GetClimateSourceList(false, true).empty());
}

TEST_F(CellPartitionTest, SurfaceObjectsFollowTheGroundAndCarryItsValues)
{
    CCellPartitionSystemImpl& p = partition();
    const int32_t cell = Cell(3, 3);
    Ground(cell).surface = groundtest::Mud;
    Ground(cell).irrigation = 0.7f;
    Ground(cell).decay = 0.2f;
    // Until the notice the cell shows its old surface.
    EXPECT_EQ(p.GetCellObject(cell)->GetName(), "grass");
    // Kind 0 is the notice that makes the partition take over a changed surface; writing to the
    // ground alone does not reach it.
    WORLD().NotifyCellChanged(0, {cell});
    const auto mud = p.GetCellDistanceFactor(cell);
    ASSERT_TRUE(mud);
    EXPECT_EQ(mud->GetName(), "mud");
    bool found = false;
    EXPECT_FLOAT_EQ(mud->FindFloatVariable(IRRIGATION, found), 0.7f);
    EXPECT_FLOAT_EQ(mud->FindFloatVariable(DECAY, found), 0.2f);
    // Grass has neither variable: nothing is added.
    const auto grass = p.GetCellDistanceFactor(Cell(0, 0));
    EXPECT_FALSE(grass->HasFloatVariable(IRRIGATION));
    EXPECT_FALSE(p.GetCellDistanceFactor(-1));
    EXPECT_FALSE(p.GetCellDistanceFactor(81));
    // Other kinds change nothing.
    Ground(cell).surface = groundtest::Sand;
    // The call succeeds, yet kind 4 leaves the surface alone: the ground says sand while the cell
    // goes on showing mud.
    EXPECT_TRUE(p.RefreshCells(4, {cell}));
    EXPECT_EQ(p.GetCellObject(cell)->GetName(), "mud");
}

// The four obstacles share one spot and differ in tags and variables only, so each difference in
// the result comes from those.
TEST_F(CellPartitionTest, ObstaclesAreSeatedOnChangedGround)
{
    CCellPartitionSystemImpl& p = partition();
    const auto hut = Make({"obstacle"}, 400.0f, 400.0f);
    hut->AddFloatVariable("entranceheight", 5.0f);
    const auto fence = Make({"obstacle", "fence"}, 400.0f, 400.0f);
    const auto tree = Make({"obstacle", "enrooted"}, 400.0f, 400.0f);
    tree->AddVec3Variable("standspace", NiPoint3(100.0f, 100.0f, 0.0f));
    // A tilt is set beforehand, so that the zero expected later proves that the rotation was reset
    // and not just left alone.
    tree->FindVec3Variable(ROTATION)->x = 0.3f;
    const auto tilted = Make({"obstacle"}, 400.0f, 400.0f);
    tilted->AddVec3Variable("standspace", NiPoint3(100.0f, 100.0f, 0.0f));
    for (const auto& o : {hut, fence, tree, tilted})
    {
        o->AddVec3Variable("dimension", NiPoint3(50.0f, 50.0f, 10.0f));
        ASSERT_TRUE(p.AddObject(o));
    }
    // Ground rising along x: 100 units per cell.
    for (int32_t row = 0; row < 9; ++row)
        for (int32_t column = 0; column < 9; ++column)
            SetHeight(Cell(column, row), 100.0f * static_cast<float>(column));
    // The objects were added on the ground as it was before; the notice of kind 1 for their cell
    // is what seats them again.
    WORLD().NotifyCellChanged(1, {Cell(4, 4)});
    bool found = false;
    // Column 4 is 400 high, and the entrance height of 5 is added on top.
    EXPECT_FLOAT_EQ(hut->FindVec3Variable(TRANSLATION, found).z, 405.0f);
    EXPECT_FLOAT_EQ(fence->FindVec3Variable(TRANSLATION, found).z, 0.0f);
    // An enrooted object is raised to the ground but stands upright on the slope; the one with the
    // same stand space and no such tag is tilted.
    EXPECT_EQ(tree->FindVec3Variable(ROTATION, found).x, 0.0f);
    EXPECT_EQ(tree->FindVec3Variable(ROTATION, found).y, 0.0f);
    EXPECT_NE(tree->FindVec3Variable(TRANSLATION, found).z, 0.0f);
    // The ground climbs along x, so the tilt shows in the rotation about y.
    EXPECT_NE(tilted->FindVec3Variable(ROTATION, found).y, 0.0f);
}

TEST_F(CellPartitionTest, TheBorderGetsItsSurfaceTwoCellsDeep)
{
    partition().SetBorderSurface(groundtest::Gravel);
    int32_t gravel = 0;
    for (int32_t cell = 0; cell < 81; ++cell)
        gravel += Ground(cell).surface == groundtest::Gravel;
    // Two cells off each side of 9 leave an inner square of 5 by 5, so 81 - 25 = 56 cells change.
    EXPECT_EQ(gravel, 81 - 25);
    EXPECT_EQ(Ground(Cell(1, 4)).surface, groundtest::Gravel);
    EXPECT_EQ(Ground(Cell(2, 4)).surface, groundtest::Grass);
    EXPECT_EQ(partition().GetCellObject(Cell(7, 7))->GetName(), "gravel");
    // The whole border goes out as one notice of kind 0, not as one notice for each cell.
    ASSERT_EQ(m_Notices.size(), 1u);
    EXPECT_EQ(m_Notices[0].first, 0);
    EXPECT_EQ(m_Notices[0].second.size(), 56u);
    EXPECT_GT(partition().EstimateMemory(), 81 * static_cast<int32_t>(sizeof(GameObject)));
}
} // namespace
