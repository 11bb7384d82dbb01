// The map traversal: the visiting order, its batches, the bands and the irrigation step.
#include "game/ai/AISystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/construction/tests/GroundTestSupport.h"
#include "game/environment/CWeatherSystemImpl.h"
#include "game/navigation/SurfaceBandList.h"
#include "game/shell/EventData.h"
#include "game/world/WaterSimulation.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>

namespace
{
using groundtest::GroundFixture;

// The first irrigation of grass (hardness 0.4).
constexpr float kGrassStart = 0.6f * 0.33333f;

// Runs the traversal on the base fixture's map of 9 x 9 = 81 cells, which is grass at kGrassStart
// unless a test changes it. The helpers work on the global systems, so a test sets what it needs
// before it calls them.
class MapTraversalTest : public GroundFixture
{
protected:
    // The game speed is global and one test pauses the game, so it is put back before the base
    // fixture is torn down.
    void TearDown() override
    {
        AISYSTEM().SetGameSpeed(1);
        GroundFixture::TearDown();
    }
    static CCellPartitionSystemImpl& partition() { return CELLPARTITIONSYSTEM(); }
    // Sets the water volume directly, without a step of the simulation.
    static void Flood(int32_t cell, float volume)
    {
        WORLD().GetWaterSimulation()->GetCells()[static_cast<size_t>(cell)].volume = volume;
    }
    // One batch of the given cells with the whole day's rates.
    static void Irrigate(std::vector<int32_t> cells, float precipitation = 0.0f,
                         float temperature = 10.0f)
    {
        // With 1.0 as the share of a day, the changes expected in the tests are full daily
        // amounts, such as + 0.5 under water.
        partition().UpdateIrrigation(cells, 1.0f, precipitation, temperature);
    }
    // The fixture's store with other "world" settings, as a copy in the working folder.
    static void UseTraversalSetting(const char* seconds)
    {
        namespace fs = std::filesystem;
        // The old copy has to go first: a recursive copy without an overwrite option fails on
        // files that already exist.
        const fs::path copy = fs::current_path() / "traversal";
        fs::remove_all(copy);
        fs::copy(fs::path(TAMBER_SOURCE_DIR) / "game/construction/tests/fixtures", copy,
                 fs::copy_options::recursive);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the store reads it. Opening it empties the copied file, which is why
        // the other settings are written again too.
        std::ofstream(copy / "init" / "world.ini")
            << "minheight = -500\nmaxheight = 1000\nplateaustepheight = 50\n"
            << "secondsperfullmaptraversal = " << seconds << "\n";
        // This replaces only the store. The traversal takes the new setting when the test calls
        // ReInit.
        DATA() = ObjectDefinitionStore(copy.string());
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        DATA().Init();
    }
};

TEST_F(MapTraversalTest, PrimesOfTheOrder)
{
    struct Case
    {
        int32_t x, next;
    };
    // A prime is returned as it is, otherwise the next one above: 385 = 5 x 7 x 11, and 386 to 388
    // are not prime either, so 389. 0 and 1 count as primes here and come back unchanged.
    for (const Case& c : {Case{257, 257}, Case{385, 389}, Case{2, 3}, Case{10, 11}, Case{9, 11},
                          Case{1, 1}, Case{0, 1}})
        EXPECT_EQ(NextPrime(c.x), c.next) << c.x;
    EXPECT_TRUE(IsPrime(0));
    EXPECT_TRUE(IsPrime(1));
    EXPECT_FALSE(IsPrime(4));
    EXPECT_FALSE(IsPrime(-7));
}

// Sorting the order and comparing it with 0 to 80 shows a missing cell as well as a repeated one,
// which a check of the length alone would not.
TEST_F(MapTraversalTest, TheOrderVisitsEveryCellOnceWhateverTheTickCount)
{
    for (int64_t ticks : {int64_t{0}, int64_t{1}, int64_t{77}, int64_t{123456789}})
    {
        // The tick count is set before the order is built, so each build runs under a different
        // count.
        AISYSTEM().SetTickCount(ticks);
        ASSERT_TRUE(partition().BuildTraversalOrder());
        std::vector<int32_t> order = partition().GetTraversalOrder();
        std::sort(order.begin(), order.end());
        std::vector<int32_t> all(81);
        std::iota(all.begin(), all.end(), 0);
        EXPECT_EQ(order, all) << ticks;
    }
    // The tick count is global, so it is put back for the tests that follow.
    AISYSTEM().SetTickCount(0);
}

TEST_F(MapTraversalTest, BatchesWrapAroundTheOrder)
{
    CCellPartitionSystemImpl& p = partition();
    const std::vector<int32_t> order = p.GetTraversalOrder();
    std::vector<int32_t> batch;
    for (int32_t i = 0; i < 20; ++i)
        p.TakeBatch(batch); // 80 of 81 cells
    // A batch is trunc(0.04 x 81) + 1 = 4 cells, so twenty batches leave one cell of the pass
    // over. The next batch takes that cell and fills up with the first three of the order, which
    // leaves the cursor at 3.
    EXPECT_EQ(p.GetCursor(), 80u);
    p.TakeBatch(batch);
    EXPECT_EQ(batch, (std::vector<int32_t>{order[80], order[0], order[1], order[2]}));
    EXPECT_EQ(p.GetCursor(), 3u);
}

TEST_F(MapTraversalTest, ThePeriodSettingGivesTheBatchSize)
{
    CCellPartitionSystemImpl& p = partition();
    // 16641 cells, one pass a second: trunc(0.04 x 16641) + 1.
    ASSERT_TRUE(WORLD().Initialize(4, 33, 200.0f));
    // ReInit works the batch size out again from the new map and the setting: 0.04 x 16641 =
    // 665.64, cut to 665, plus 1.
    ASSERT_TRUE(p.ReInit(false));
    EXPECT_EQ(p.GetCellsPerStep(), 666);
    // Shorter than a tick: never more than the whole map in one batch.
    UseTraversalSetting("0.001");
    ASSERT_TRUE(p.ReInit(false));
    // 0.04 / 0.001 would be 40 passes in one tick. The cap at the cell count keeps a cell from
    // appearing twice in a batch.
    EXPECT_EQ(p.GetCellsPerStep(), 16641);
    std::vector<int32_t> batch;
    p.TakeBatch(batch);
    EXPECT_EQ(batch.size(), 16641u);
    // 0 or below counts as one second, with a log entry.
    for (const char* seconds : {"0", "-5"})
    {
        UseTraversalSetting(seconds);
        ASSERT_TRUE(p.ReInit(false)) << seconds;
        EXPECT_EQ(p.GetCellsPerStep(), 666) << seconds;
        EXPECT_FLOAT_EQ(p.GetTraversalRate(), 1.0f) << seconds;
    }
}

TEST_F(MapTraversalTest, BandsSplitTheUpperHalf)
{
    const SurfaceBandList* wet = partition().GetWetBands();
    const SurfaceBandList* dry = partition().GetDryBands();
    ASSERT_TRUE(wet && dry);
    // Two bands divide the range from 0.5 to 1 in steps of 0.5 / 3, about 0.1667. The wet bands
    // are the upper two steps and run upwards, the dry bands are the lower two and run downwards,
    // so both lists have the middle step as their first band.
    EXPECT_EQ(wet->GetBandCount(), 2);
    EXPECT_NEAR(wet->GetLow(), 0.6667f, 1e-4f);
    EXPECT_NEAR(wet->GetHigh(), 0.8333f, 1e-4f);
    EXPECT_NEAR(wet->GetNext()->GetLow(), 0.8333f, 1e-4f);
    EXPECT_EQ(wet->GetNext()->GetHigh(), 1.0f);
    EXPECT_NEAR(dry->GetNext()->GetHigh(), 0.6667f, 1e-4f);
    EXPECT_EQ(dry->GetNext()->GetLow(), 0.5f);
    struct Case
    {
        // The expected result for a value in each list, where 255 means that no band holds it. 0.7
        // lies in the middle step and is found in both lists, 0.55 only in the dry one and 0.9
        // only in the wet one.
        float value;
        uint8_t wet, dry;
    };
    for (const Case& c : {Case{0.3f, 255, 255}, Case{0.55f, 255, 5}, Case{0.7f, 9, 9},
                          Case{0.9f, 11, 255}, Case{1.0f, 11, 255}, Case{1.5f, 255, 255}})
    {
        EXPECT_EQ(wet->Lookup(c.value), c.wet) << c.value;
        EXPECT_EQ(dry->Lookup(c.value), c.dry) << c.value;
    }
    // A bound two bands share selects the earlier band.
    EXPECT_EQ(wet->GetHigh(), wet->GetNext()->GetLow());
    // The bound is read from the band and not written as a number, because only the exact float
    // lies on both bands.
    EXPECT_EQ(wet->Lookup(wet->GetHigh()), 9);
    EXPECT_EQ(dry->GetLow(), dry->GetNext()->GetHigh());
    EXPECT_EQ(dry->Lookup(dry->GetLow()), 9);
    // A third band re-divides: width 0.5 / 4.
    SurfaceBandList list(1, true);
    // The bounds of bands already in the list move when one is added: with three bands the first
    // starts at 0.5 + 0.125 = 0.625 and the second at 0.75.
    list.AddBand(2);
    list.AddBand(3);
    EXPECT_EQ(list.GetBandCount(), 3);
    EXPECT_FLOAT_EQ(list.GetLow(), 0.625f);
    EXPECT_FLOAT_EQ(list.GetNext()->GetLow(), 0.75f);
    EXPECT_EQ(list.GetNext()->GetNext()->GetHigh(), 1.0f);
}

TEST_F(MapTraversalTest, WaterTurnsSolubleGroundWetAndHardGroundOnlyMoist)
{
    const int32_t grass = Cell(2, 2), gravel = Cell(6, 6);
    Ground(gravel).surface = groundtest::Gravel;
    Ground(gravel).irrigation = 0.0f;
    Flood(grass, 1.0f);
    Flood(gravel, 1.0f);
    Irrigate({grass, gravel});                        // + 0.5 each
    // 0.4 lies below the lowest band, so the gravel keeps its surface even under water.
    EXPECT_FLOAT_EQ(Ground(gravel).irrigation, 0.4f); // at most 1 - hardness 0.6
    // Grass starts at about 0.2 and reaches 0.7. That is above the 0.6 it can hold without water
    // on it, and inside the first wet band, so it turns to mud.
    EXPECT_FLOAT_EQ(Ground(grass).irrigation, kGrassStart + 0.5f);
    EXPECT_EQ(Ground(grass).surface, groundtest::Mud);
    EXPECT_TRUE(Ground(grass).flags & TerraformSystemImpl::kFlagIrrigated);
    EXPECT_EQ(partition().GetCellObject(grass)->GetName(), "mud");
    // Both cells got wetter but there is one notice, because only the grass changed its surface.
    ASSERT_EQ(m_Notices.size(), 1u);
    EXPECT_EQ(m_Notices[0].first, 0);
    EXPECT_EQ(m_Notices[0].second.size(), 9u);
    Irrigate({grass});
    // 0.7 + 0.5 stops at 1.0, the top of the last wet band, which gives swamp. This second change
    // brings the second notice, and the step after it adds none.
    EXPECT_EQ(Ground(grass).irrigation, 1.0f);
    EXPECT_EQ(Ground(grass).surface, groundtest::Swamp);
    Irrigate({grass}); // full: nothing more
    EXPECT_EQ(Ground(grass).surface, groundtest::Swamp);
    EXPECT_EQ(m_Notices.size(), 2u);
}

TEST_F(MapTraversalTest, TurnedGroundDriesBackThroughTheBands)
{
    const int32_t cell = Cell(3, 3);
    GroundCell& g = Ground(cell);
    g.surface = groundtest::Swamp;
    // The flag marks ground that water has turned. Without it the cell would not change back while
    // drying, as the end of this test shows.
    g.flags |= TerraformSystemImpl::kFlagIrrigated;
    g.irrigation = 0.75f;
    Irrigate({cell}); // swamp leaks 0.2 x 0.1
    // 0.75 - 0.02 = 0.73 lies in the first dry band, so the swamp becomes mud. Below, mud at 0.6
    // loses 0.04, and 0.56 falls into the second dry band, which gives grass.
    EXPECT_FLOAT_EQ(g.irrigation, 0.73f);
    EXPECT_EQ(g.surface, groundtest::Mud);
    g.irrigation = 0.6f;
    Irrigate({cell}); // mud leaks 0.2 x 0.2
    EXPECT_EQ(g.surface, groundtest::Grass);
    g.irrigation = 0.3f;
    Irrigate({cell}); // grass below the bands stays grass
    EXPECT_EQ(g.surface, groundtest::Grass);
    // Grass loses 0.2 x 0.5 = 0.1 a day. The flag stays as long as some water is left in the
    // ground.
    EXPECT_FLOAT_EQ(g.irrigation, 0.2f);
    EXPECT_TRUE(g.flags & TerraformSystemImpl::kFlagIrrigated);
    g.irrigation = 0.05f;
    Irrigate({cell});
    // 0.05 - 0.1 stops at 0, and reaching 0 clears the flag.
    EXPECT_EQ(g.irrigation, 0.0f);
    EXPECT_FALSE(g.flags & TerraformSystemImpl::kFlagIrrigated);
    // Ground that water did not turn keeps its surface while drying.
    g.surface = groundtest::Mud;
    // The flag was cleared by the step before. The value falls to 0.56 as it did above, but this
    // time the mud stays mud.
    g.irrigation = 0.6f;
    Irrigate({cell});
    EXPECT_EQ(g.surface, groundtest::Mud);
}

TEST_F(MapTraversalTest, WeatherFrostAndLocksDecide)
{
    // A full day of rain adds 0.3 and half a unit of snow adds 0.25 as it melts; together they
    // would give 0.75, cut to the 0.6 grass can hold. A temperature of exactly 0 already counts as
    // frost, which stops both gain and loss.
    struct Case
    {
        const char* what;
        float precipitation, temperature, snow;
        bool locked;
        float irrigation;
    };
    // Grass (hardness 0.4) without water on it holds at most 0.6.
    for (const Case& c : {Case{"rain", 1.0f, 10.0f, 0.0f, false, 0.2f + 0.3f},
                          Case{"melting snow", 0.0f, 10.0f, 0.5f, false, 0.2f + 0.25f},
                          Case{"rain on snow", 1.0f, 10.0f, 0.5f, false, 0.6f},
                          Case{"frost, dry", 0.0f, 0.0f, 0.0f, false, 0.2f},
                          Case{"frost, snowing", 1.0f, -3.0f, 0.0f, false, 0.2f},
                          Case{"dry and warm", 0.0f, 10.0f, 0.0f, false, 0.2f - 0.2f * 0.5f},
                          Case{"locked", 1.0f, 10.0f, 0.0f, true, 0.2f}})
    {
        // The cases share one cell, so irrigation, snow and the lock are set anew for each, and
        // the lock is also cleared explicitly. Otherwise a case would depend on the one before it.
        const int32_t cell = Cell(4, 4);
        GroundCell& g = Ground(cell);
        g.irrigation = 0.2f;
        g.layer[0] = c.snow;
        g.flags = c.locked ? (g.flags | GROUNDCELL_LOCKED) : (g.flags & ~GROUNDCELL_LOCKED);
        Irrigate({cell}, c.precipitation, c.temperature);
        EXPECT_NEAR(g.irrigation, c.irrigation, 1e-6f) << c.what;
        // Even the wettest case ends at 0.6, below the first wet band at 0.6667, so the grass
        // never turns.
        EXPECT_EQ(g.surface, groundtest::Grass) << c.what;
    }
}

TEST_F(MapTraversalTest, IrrigationReadsTheWaterWhileItsThreadRuns)
{
    World& world = WORLD();
    world.GetWaterSimulation()->AddWater(Cell(4, 4), 50.0f);
    std::vector<int32_t> all(81);
    std::iota(all.begin(), all.end(), 0);
    for (int32_t i = 0; i < 6; ++i)
    {
        // Six rounds of a quarter day make one and a half days. Irrigation is updated straight
        // after each advance, without waiting for the simulation.
        world.AdvanceSimulation(world.m_Time + 1.01f);
        partition().UpdateIrrigation(all, 0.25f, 0.0f, 10.0f);
    }
    // The flooded cell got wetter, a far dry one dried out.
    EXPECT_FALSE(world.IsCellDry(Cell(4, 4)));
    // Only the direction is checked, not an amount, because the added water can spread from the
    // cell while the simulation runs.
    EXPECT_GT(Ground(Cell(4, 4)).irrigation, kGrassStart);
    EXPECT_TRUE(world.IsCellDry(Cell(8, 8)));
    EXPECT_LT(Ground(Cell(8, 8)).irrigation, kGrassStart);
}

TEST_F(MapTraversalTest, EachTickTakesABatchAndIrrigatesOnlyWhileRunning)
{
    CCellPartitionSystemImpl& p = partition();
    ASSERT_TRUE(p.Initialize());
    EXPECT_FLOAT_EQ(p.GetSteamAttractiveness(), 2.5f);
    CWeatherSystemImpl& weather = WEATHERSYSTEM();
    // With water on the whole map, whichever cells a batch takes would gain if they were
    // irrigated, so an unchanged value proves that the step was skipped.
    for (int32_t cell = 0; cell < 81; ++cell)
        Flood(cell, 1.0f);
    const int64_t updates = weather.GetSnowUpdateCount();
    GLOBALDATE().SetTicksPerDay(175);
    // The paused tick still uses up a batch: the cursor goes from 0 to 4 and those four cells are
    // passed over.
    AISYSTEM().SetGameSpeed(0); // paused: the cursor moves, nothing else
    p.MapTraversal(EventData{});
    EXPECT_EQ(p.GetCursor(), 4u);
    EXPECT_EQ(weather.GetSnowUpdateCount(), updates);
    EXPECT_FLOAT_EQ(Ground(p.GetTraversalOrder()[0]).irrigation, kGrassStart);
    AISYSTEM().SetGameSpeed(1);
    EXPECT_FALSE(p.MapTraversal(EventData{}));
    EXPECT_EQ(weather.GetSnowUpdateCount(), updates + 1);
    // The batch's cells got a 175th of a day's water; the others wait.
    EXPECT_FLOAT_EQ(Ground(p.GetTraversalOrder()[4]).irrigation, kGrassStart + 0.5f / 175.0f);
    // The first cell's turn came while the game was paused. It is not made up for, so the cell has
    // to wait for the next pass.
    EXPECT_FLOAT_EQ(Ground(p.GetTraversalOrder()[0]).irrigation, kGrassStart);
}
} // namespace
