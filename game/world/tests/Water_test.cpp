// The water simulation and its integrator: the flow rules on the integrator's cells, and the
// simulation's clock, inboxes, sources and copies of results with the integrator thread.
#include "game/world/tests/WorldTestSupport.h"

#include "game/environment/EnvironmentWaterViewerSSImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/WaterSimulation.h"
#include "game/world/WaterSimulationIntegrator.h"

#include <cmath>
#include <utility>
#include <vector>

namespace
{
using worldtest::WorldFixture;

class WaterTest : public WorldFixture
{
protected:
    WaterSimulation& Water() { return *WORLD().GetWaterSimulation(); }
};

// An integrator of 5 x 5 cells on flat dry ground; its thread is never started, so the test
// drives the step's parts itself.
class IntegratorTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        ASSERT_TRUE(m_Simulation.Init(5));
        m_Integrator = m_Simulation.GetIntegrator();
        m_Integrator->m_MinFlowQuantity = 0.0f;
        m_Integrator->m_WaterfallBias = 2.0f;
        m_Integrator->m_MaxNormFlowPC = 0.1f;
        m_Integrator->m_LeakagePerCell = 0.0f;
    }
    IntegratorCell& Cell(int32_t i) { return m_Integrator->GetCells()[static_cast<size_t>(i)]; }
    void Commit() { m_Integrator->ApplyLeakage(0.0f); }

    WaterSimulation m_Simulation;
    WaterSimulationIntegrator* m_Integrator = nullptr;
};

constexpr int32_t kCentre = 12; // column 2, row 2 of 5 x 5

TEST_F(IntegratorTest, WaterFlowsToTheSixFlowNeighbours)
{
    Cell(kCentre).volume = 1.0f;
    m_Integrator->ComputeFlow();
    EXPECT_TRUE(Cell(kCentre).shore);
    EXPECT_FLOAT_EQ(Cell(kCentre).dryNeighbours, 8.0f);
    EXPECT_TRUE(Cell(0).dryIsolated);
    EXPECT_FALSE(Cell(6).dryIsolated);
    Commit();
    for (int32_t n : {13, 17, 11, 7, 18, 6})
        EXPECT_FLOAT_EQ(Cell(n).volume, 0.1f) << n;
    for (int32_t n : {16, 8})
        EXPECT_FLOAT_EQ(Cell(n).volume, 0.0f) << n;
    EXPECT_NEAR(Cell(kCentre).volume, 0.4f, 1e-6f);
}

TEST_F(IntegratorTest, AWaterfallSendsAllFlowToTheSteepestNeighbour)
{
    m_Integrator->m_WaterfallBias = 0.5f;
    Cell(kCentre).volume = 1.0f;
    m_Integrator->ComputeFlow();
    EXPECT_FLOAT_EQ(Cell(kCentre).fall, 1.0f);
    for (int32_t n : {13, 17, 11, 7, 18, 6})
    {
        EXPECT_FLOAT_EQ(Cell(n).fall, 1.0f) << n;
        EXPECT_FALSE(Cell(n).fallIntoWater) << n;
    }
    Commit();
    EXPECT_FLOAT_EQ(Cell(13).volume, 0.1f);
    EXPECT_FLOAT_EQ(Cell(17).volume, 0.0f);
    EXPECT_FLOAT_EQ(Cell(kCentre).volume, 0.9f);
}

TEST_F(IntegratorTest, ThresholdsAreStrict)
{
    // A drop equal to the waterfall bias is no waterfall.
    m_Integrator->m_WaterfallBias = 1.0f;
    Cell(kCentre).volume = 1.0f;
    m_Integrator->ComputeFlow();
    EXPECT_FLOAT_EQ(Cell(13).fall, 0.0f);
    EXPECT_FLOAT_EQ(Cell(13).delta, 0.1f);
    Commit();
    // A volume equal to the minimum flow quantity does not flow.
    for (IntegratorCell& cell : m_Integrator->GetCells())
        cell.volume = 0.0f;
    Cell(kCentre).volume = 0.1f;
    m_Integrator->m_MinFlowQuantity = 0.1f;
    m_Integrator->ComputeFlow();
    EXPECT_FLOAT_EQ(Cell(13).delta, 0.0f);
    // Corner cells have three flow neighbours.
    EXPECT_EQ(Cell(0).flowNeighbours.size(), 3u);
    EXPECT_EQ(Cell(0).flowNeighbours[2], &Cell(6));
    EXPECT_EQ(Cell(0).allNeighbours.size(), 3u);
    EXPECT_EQ(Cell(kCentre).allNeighbours.size(), 8u);
}

TEST_F(IntegratorTest, GroundChangesKeepTheWaterSurface)
{
    Cell(1).volume = 1.0f;
    Cell(1).SetGround(0.3f);
    EXPECT_FLOAT_EQ(Cell(1).volume, 0.7f);
    Cell(1).SetGround(2.0f);
    Commit();
    EXPECT_FLOAT_EQ(Cell(1).volume, 0.0f);
    Cell(2).SetGround(5.0f);
    EXPECT_FLOAT_EQ(Cell(2).volume, 0.0f);
    // Not a number commits as 0.
    Cell(3).delta = std::nanf("");
    Commit();
    EXPECT_FLOAT_EQ(Cell(3).volume, 0.0f);
}

TEST_F(IntegratorTest, SourcesPourInAndAreCapped)
{
    std::vector<WaterSimulation::SourceSample> sources(1);
    sources[0].cell = kCentre;
    sources[0].inflow = 1.0f;
    sources[0].maxVolume = 0.2f;
    m_Integrator->ApplySources(sources);
    Commit();
    EXPECT_FLOAT_EQ(Cell(kCentre).volume, 1.0f);
    m_Integrator->ClampSources(sources);
    Commit();
    EXPECT_FLOAT_EQ(Cell(kCentre).volume, 0.2f);
    // A source outside the grid has no effect.
    sources[0].cell = 25;
    m_Integrator->ApplySources(sources);
    m_Integrator->ClampSources(sources);
}

TEST_F(IntegratorTest, CopiesDryCellsNextToWaterAsShallowShore)
{
    Cell(kCentre).volume = 1.0f;
    Cell(kCentre).ground = 2.0f;
    m_Integrator->ComputeFlow();
    WaterCell wet, dry, isolated;
    wet.CopyFrom(Cell(kCentre), 25.0f);
    dry.CopyFrom(Cell(13), 25.0f);
    isolated.CopyFrom(Cell(0), 25.0f);
    EXPECT_FLOAT_EQ(wet.volume, 1.0f);
    EXPECT_FLOAT_EQ(wet.surface, 75.0f);
    EXPECT_TRUE(wet.shore);
    EXPECT_FLOAT_EQ(wet.shoreFraction, 1.0f);
    EXPECT_FLOAT_EQ(wet.shoreEdge, EnvironmentWaterViewerSSImpl::GetBillowsInnerEdge());
    EXPECT_FLOAT_EQ(dry.volume, 0.01f);
    EXPECT_FLOAT_EQ(dry.shoreEdge, 1.0f);
    EXPECT_FLOAT_EQ(dry.shoreFraction, 1.0f);
    // Below the lowest level around it (its own ground, 0) by the fixture's delta.
    EXPECT_FLOAT_EQ(dry.surface, -EmptyCellBelowSurfaceDelta);
    EXPECT_FLOAT_EQ(EmptyCellBelowSurfaceDelta, 0.25f);
    EXPECT_FLOAT_EQ(isolated.volume, 0.0f);
    EXPECT_FLOAT_EQ(isolated.shoreFraction, -1.0f);
    // The previous values move along.
    wet.CopyFrom(Cell(kCentre), 25.0f);
    EXPECT_FLOAT_EQ(wet.prevVolume, 1.0f);
    EXPECT_FLOAT_EQ(wet.prevSurface, 75.0f);
}

TEST_F(WaterTest, FirstStepRunsTwoIntegratorStepsAndCopies)
{
    WaterSimulation& water = Water();
    const int32_t centre = 40; // column 4, row 4 of 9 x 9
    water.AddWater(centre, 1.0f);
    const int32_t invalidations = WATERVIEWER().m_Invalidations;
    EXPECT_TRUE(water.Advance(0.6f));
    EXPECT_EQ(water.GetIntegrator()->GetStepsDone(), 2);
    EXPECT_FLOAT_EQ(water.m_LastVisualUpdate, 0.5f);
    EXPECT_EQ(WATERVIEWER().m_Invalidations, invalidations + 1);
    // Step 1 poured the water in and let it flow, step 2 committed that flow.
    EXPECT_NEAR(water.GetCells()[centre].volume, 0.4f, 1e-5f);
    EXPECT_NEAR(water.GetCells()[centre + 1].volume, 0.1f, 1e-5f);
    EXPECT_FLOAT_EQ(water.GetPendingAddition(centre), 0.0f);
    // The ground the water stands on is the ground of the cell: 10 world units.
    EXPECT_NEAR(water.GetCells()[centre].surface, 10.0f + 0.4f * WaterHeightPerVolume, 1e-3f);
    EXPECT_FALSE(WORLD().IsCellDry(centre));
    EXPECT_NEAR(WORLD().GetWaterDepth(centre), 0.4f * WaterHeightPerVolume, 1e-3f);
    EXPECT_NEAR(WORLD().GetWaterDepthAt(800.0f, 800.0f, 12.0f), 8.0f, 1e-3f);
    EXPECT_TRUE(WORLD().IsShoreCell(centre));
}

// The dry test of the world's queries (answered from the simulation's wet map) agrees with the
// cells' volumes through additions, copies of results and writes to the cells from outside.
TEST_F(WaterTest, TheDryTestFollowsEveryChangeOfAVolume)
{
    WaterSimulation& water = Water();
    const std::vector<WaterCell>& cells = std::as_const(water).GetCells();
    const World& world = WORLD();
    const auto expectAgreement = [&](const char* when) {
        int32_t wet = 0;
        for (int32_t i = 0; i < static_cast<int32_t>(cells.size()); ++i)
        {
            const bool dry = cells[static_cast<size_t>(i)].volume <= 0.01f;
            EXPECT_EQ(world.IsCellDry(i), dry) << when << ", cell " << i;
            wet += dry ? 0 : 1;
        }
        return wet;
    };
    const int32_t centre = 40; // column 4, row 4 of 9 x 9, at (800, 800)
    water.AddWater(centre, 1.0f);
    EXPECT_EQ(expectAgreement("added"), 1);
    EXPECT_NEAR(world.GetWaterDepthOverGround(800.0f, 800.0f), 1.0f * WaterHeightPerVolume,
                1e-3f);
    water.AddWater(centre, -1.0f);
    EXPECT_EQ(expectAgreement("taken out"), 0);
    EXPECT_FLOAT_EQ(world.GetWaterDepthAt(800.0f, 800.0f, 0.0f), 0.0f);

    water.AddWater(centre, 1.0f);
    for (int step = 1; step <= 6; ++step)
        water.Advance(0.5f * static_cast<float>(step) + 0.1f);
    // The copies brought the flow to the neighbours.
    EXPECT_GT(expectAgreement("flowed"), 1);
    EXPECT_EQ(world.IsCellDry(-1), true);
    EXPECT_EQ(world.IsCellDry(static_cast<int32_t>(cells.size())), true);

    // Written from outside: the cells decide from then on.
    std::vector<WaterCell>& writable = water.GetCells();
    writable[0].volume = 5.0f;
    writable[centre].volume = 0.0f;
    expectAgreement("written");
    EXPECT_FALSE(world.IsCellDry(0));
    EXPECT_TRUE(world.IsCellDry(centre));
    water.Advance(10.1f);
    writable[1].volume = 5.0f;
    expectAgreement("written after a copy");
    EXPECT_FALSE(world.IsCellDry(1));
}

TEST_F(WaterTest, ResultsAreCopiedEverySecondStep)
{
    WaterSimulation& water = Water();
    EXPECT_TRUE(water.Advance(1.0f)); // 0 + 0.5 < 1.0, 0.5 + 0.5 is not
    EXPECT_FLOAT_EQ(water.m_Time, 0.5f);
    EXPECT_FLOAT_EQ(water.m_Blend, 1.0f);
    EXPECT_FALSE(water.Advance(1.0f));
    const int32_t invalidations = WATERVIEWER().m_Invalidations;
    EXPECT_TRUE(water.Advance(2.6f)); // steps at 1.0, 1.5, 2.0 and 2.5
    EXPECT_EQ(water.GetIntegrator()->GetStepsDone(), 6);
    EXPECT_FLOAT_EQ(water.m_LastVisualUpdate, 2.5f);
    EXPECT_EQ(WATERVIEWER().m_Invalidations, invalidations + 2);
    EXPECT_FLOAT_EQ(water.GetVisualBlend(2.5f), 0.0f);
    EXPECT_FLOAT_EQ(water.GetVisualBlend(3.5f), 1.0f);
}

TEST_F(WaterTest, TheSameCallsGiveTheSameWater)
{
    const auto run = [] {
        EXPECT_TRUE(WORLD().Initialize(1, 9, 200.0f));
        WaterSimulation& water = *WORLD().GetWaterSimulation();
        water.AddWater(40, 2.0f);
        std::vector<float> volumes;
        for (int step = 1; step <= 12; ++step)
        {
            water.Advance(0.5f * static_cast<float>(step) + 0.1f);
            if (step == 5)
                water.AddWater(30, 1.0f);
        }
        water.GetSavedVolumes(volumes);
        return volumes;
    };
    const std::vector<float> first = run();
    const std::vector<float> second = run();
    EXPECT_EQ(first, second);
    float total = 0.0f;
    for (float v : first)
        total += v;
    EXPECT_NEAR(total, 3.0f, 1e-4f); // no leakage in the fixture
}

TEST_F(WaterTest, InboxesTakeOnlyTheirKindsAndTheLastSourceRequest)
{
    WaterSimulation& water = Water();
    water.Advance(0.6f); // the thread runs; the inboxes are empty again
    water.NotifyCellsChanged(0, CellSet{10});
    water.NotifyCellsChanged(4, CellSet{11});
    EXPECT_EQ(water.GetChangedCellCount(), 0u);
    water.NotifyCellsChanged(3, CellSet{12, -1, 500});
    EXPECT_EQ(water.GetChangedCellCount(), 1u);

    water.AddWater(20, 1.0f);
    water.AddWater(20, 2.0f);
    EXPECT_FLOAT_EQ(water.GetPendingAddition(20), 3.0f);
    EXPECT_FLOAT_EQ(water.GetCells()[20].surface, 10.0f + 2.0f * WaterHeightPerVolume);
    water.AddWater(-1, 5.0f);
    water.AddWater(81, 5.0f);
    EXPECT_FLOAT_EQ(water.GetPendingAddition(81), 0.0f);

    GameObjectManager& manager = GAMEOBJECTMANAGER();
    const auto spring = manager.CreateObject("spring", "special", true, 0);
    water.AddWaterSource(spring);
    water.RemoveWaterSource(spring->GetId());
    water.RemoveWaterSource(9999);
    EXPECT_EQ(water.GetSourceInboxSize(), 2u);
    water.Advance(1.1f);
    EXPECT_EQ(water.GetSourceInboxSize(), 0u);
    EXPECT_TRUE(water.GetIntegrator()->GetSources().empty());
    water.GetIntegrator()->WaitUntilIdle();
    EXPECT_FLOAT_EQ(water.GetPendingAddition(20), 0.0f);
    EXPECT_FLOAT_EQ(water.GetCellVolume(20), 3.0f);
}

TEST_F(WaterTest, AnOpenSourcePoursUntilItsCap)
{
    WaterSimulation& water = Water();
    GameObjectManager& manager = GAMEOBJECTMANAGER();
    auto spring = manager.CreateObject("spring", "special", true, 0);
    NiPoint3* translation = spring->FindVec3Variable(TRANSLATION);
    ASSERT_TRUE(translation);
    *translation = NiPoint3(800.0f, 800.0f, 0.0f);
    WaterSource source(spring);
    EXPECT_FLOAT_EQ(source.GetMaxMediaHeight(), 5.0f * WaterVolumePerHeight);
    EXPECT_FLOAT_EQ(source.GetInflow(0.5f), 1.0f);
    EXPECT_EQ(source.GetCellIndex(), 40);

    water.AddWaterSource(spring);
    water.Advance(0.6f); // two steps: 1.0 poured in each, capped at 0.2 at each next commit
    EXPECT_EQ(water.GetIntegrator()->GetSources().size(), 1u);
    const float volume = water.GetCellVolume(40);
    EXPECT_GT(volume, 0.2f);
    EXPECT_LE(volume, 1.2f + 1e-5f);

    // Closed, the source pours nothing; destroyed, it is dropped.
    spring->SetOpen(false, false);
    EXPECT_FLOAT_EQ(source.GetInflow(0.5f), 0.0f);
    manager.DestroyObject(spring->GetId());
    spring.reset();
    EXPECT_FALSE(source.IsAlive());
    EXPECT_EQ(source.GetCellIndex(), -1);
    water.Advance(1.1f);
    EXPECT_TRUE(water.GetIntegrator()->GetSources().empty());

    // An object without "MaxMediaHeight" keeps no water at its cell.
    const auto lion = manager.CreateObject("lion", "animals", true, 0);
    EXPECT_FLOAT_EQ(WaterSource(lion).GetMaxMediaHeight(), 0.0f);
}

TEST_F(WaterTest, GroundLevelsAsTheWaterSeesThem)
{
    World& world = WORLD();
    EXPECT_FLOAT_EQ(world.GetWaterGroundLevel(40), 10.0f);
    for (int32_t i : {0, 4, 8, 9, 17, 72, 80, -1, 81})
        EXPECT_FLOAT_EQ(world.GetWaterGroundLevel(i), 11000.0f) << i;
}

TEST_F(WaterTest, AFreshSimulationReadsZero)
{
    WaterSimulation fresh;
    EXPECT_FLOAT_EQ(fresh.GetCellVolume(0), 0.0f);
    EXPECT_FLOAT_EQ(fresh.GetIntegratorLoad(), 0.0f);
    fresh.ResetIntegratorLoad();
    fresh.Step(); // no integrator: nothing happens
    WaterSimulation& water = Water();
    water.Advance(0.6f);
    water.ResetIntegratorLoad();
    const float load = water.GetIntegratorLoad();
    EXPECT_GE(load, 0.0f);
    EXPECT_TRUE(std::isfinite(load));
}
} // namespace

// The thread's load divides whole 64-bit spans (100 ns units): 32 bits of them wrap after about
// seven minutes of wall-clock time.
TEST(WaterThreadLoad, DividesTheWholeSpans)
{
    constexpr int64_t kEightMinutes = 8LL * 60 * 10000000; // past 2^32
    const struct
    {
        int64_t used, elapsed;
        float load;
    } cases[] = {
        {kEightMinutes / 2, kEightMinutes, 0.5f},
        {kEightMinutes / 4, kEightMinutes, 0.25f},
        {3LL * 3600 * 10000000, 10LL * 3600 * 10000000, 0.3f}, // ten hours
        {5000, 10000, 0.5f},
        {0, kEightMinutes, 0.0f},
        {100, 0, 0.0f},
        {100, -5, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(WaterSimulationIntegrator::LoadShare(c.used, c.elapsed), c.load)
            << c.used << " / " << c.elapsed;
}
