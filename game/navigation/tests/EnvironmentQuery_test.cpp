// The environment query over the cells around a position.
#include "game/construction/tests/GroundTestSupport.h"
#include "game/world/WaterSimulation.h"

namespace
{
using groundtest::GroundFixture;

class EnvironmentQueryTest : public GroundFixture
{
protected:
    static EnvironmentQuery All()
    {
        EnvironmentQuery q;
        q.wantPlants = q.wantAnimals = q.wantDecoration = true;
        q.wantHilliness = q.wantDirt = q.wantFreeShare = true;
        return q;
    }
    static std::shared_ptr<GameObject> Filed(std::initializer_list<const char*> flags, float x,
                                             float y, float attractiveness)
    {
        auto object = Make(flags, x, y);
        object->AddBoolVariable("actor", true);
        object->AddFloatVariable("attractiveness", attractiveness);
        EXPECT_TRUE(CELLPARTITIONSYSTEM().AddObject(object));
        return object;
    }
    static constexpr float kCentre[2] = {400.0f, 400.0f};
};

TEST_F(EnvironmentQueryTest, OffTheMapTheRecordIsLeftAsItWas)
{
    EnvironmentQuery q = All();
    q.plantValue = 7.0f;
    q.freeShare = 3.0f;
    const float far[2] = {-5000.0f, -5000.0f};
    EXPECT_FALSE(CELLPARTITIONSYSTEM().CollectCellsInRange(far, 100.0f, q));
    EXPECT_FALSE(CELLPARTITIONSYSTEM().CollectCellsInRange(nullptr, 100.0f, q));
    EXPECT_EQ(q.plantValue, 7.0f);
    EXPECT_EQ(q.freeShare, 3.0f);
}

TEST_F(EnvironmentQueryTest, ObjectsAddWhatIsAskedFor)
{
    CCellPartitionSystemImpl& p = CELLPARTITIONSYSTEM();
    const auto rose = Filed({"plant"}, 400.0f, 400.0f, 2.0f);
    rose->AddFloatVariable("satisfaction", 0.5f);
    Filed({"animalhouse"}, 300.0f, 300.0f, 3.0f);
    Filed({"plant", "animal"}, 500.0f, 300.0f, 4.0f);
    const auto fountain = Filed({"watersource"}, 300.0f, 500.0f, 10.0f);
    fountain->AddFloatVariable("decay", 0.25f);
    const auto shop = Filed({"decoration"}, 500.0f, 500.0f, 6.0f);
    shop->AddLongVariable("maintenance", 1); // closed: counts for nothing
    const auto kiosk = Filed({"decoration"}, 400.0f, 300.0f, 1.0f);
    kiosk->AddLongVariable("maintenance", 1);
    kiosk->AddBoolVariable("open", true);
    const auto dung = Filed({}, 300.0f, 400.0f, 0.0f);
    dung->AddFloatVariable("offerdung", 2.0f);
    dung->AddFloatVariable("decay", 0.5f);
    const auto food = Filed({}, 300.0f, 400.0f, 0.0f);
    food->AddFloatVariable("offerrotten", 3.0f);
    Filed({"plant"}, 100.0f, 100.0f, 50.0f); // out of range

    EnvironmentQuery q = All();
    q.hilliness = 9.0f;
    ASSERT_TRUE(p.CollectCellsInRange(kCentre, 100.0f, q));
    EXPECT_FLOAT_EQ(q.plantValue, 0.5f * 2.0f + 4.0f);
    EXPECT_FLOAT_EQ(q.animalValue, 3.0f + 4.0f);
    EXPECT_FLOAT_EQ(q.decorationValue, 10.0f * 0.75f + 1.0f);
    EXPECT_FLOAT_EQ(q.dirt, 0.5f * 2.0f + 3.0f);
    EXPECT_FLOAT_EQ(q.hilliness, 0.0f); // flat ground
    // Seven of the nine cells hold objects (the dung and the food share one).
    EXPECT_FLOAT_EQ(q.freeShare, 2.0f / 9.0f);

    // Only what is wanted is computed; the rest comes back 0.
    EnvironmentQuery some;
    some.wantAnimals = true;
    some.plantValue = 5.0f;
    ASSERT_TRUE(p.CollectCellsInRange(kCentre, 100.0f, some));
    EXPECT_FLOAT_EQ(some.animalValue, 7.0f);
    EXPECT_EQ(some.plantValue, 0.0f);
    EXPECT_EQ(some.decorationValue, 0.0f);
    EXPECT_EQ(some.freeShare, 0.0f);

    // An empty square is all free.
    const float corner[2] = {800.0f, 0.0f};
    EnvironmentQuery free = All();
    ASSERT_TRUE(p.CollectCellsInRange(corner, 100.0f, free));
    EXPECT_EQ(free.freeShare, 1.0f);
    EXPECT_EQ(free.plantValue, 0.0f);
}

TEST_F(EnvironmentQueryTest, HillinessComparesDryNeighboursWithTheFirstOne)
{
    CCellPartitionSystemImpl& p = CELLPARTITIONSYSTEM();
    // The first neighbour visited is (4, 3), east of the first cell (3, 3): it is the
    // reference. 7 of the 72 visits reach it; the other 65 differ by 8 units.
    SetHeight(Cell(4, 3), 18.0f);
    Filed({"plant"}, 400.0f, 400.0f, 2.0f);
    EnvironmentQuery q;
    q.wantHilliness = true;
    ASSERT_TRUE(p.CollectCellsInRange(kCentre, 100.0f, q));
    const float expected = 100.0f * 0.25f * 65.0f * (8.0f / 800.0f) / 72.0f;
    EXPECT_NEAR(q.hilliness, expected, 1e-5f);
    EXPECT_EQ(q.plantValue, 0.0f); // not asked, not looked at
    // Steep: at most 1.
    SetHeight(Cell(4, 3), 800.0f);
    ASSERT_TRUE(p.CollectCellsInRange(kCentre, 100.0f, q));
    EXPECT_EQ(q.hilliness, 1.0f);
    // Wet neighbours are counted but never compared: all under water gives 0.
    for (WaterCell& cell : WORLD().GetWaterSimulation()->GetCells())
        cell.volume = 1.0f;
    ASSERT_TRUE(p.CollectCellsInRange(kCentre, 100.0f, q));
    EXPECT_EQ(q.hilliness, 0.0f);
}

TEST_F(EnvironmentQueryTest, SteamingWaterAddsToTheDecoration)
{
    CCellPartitionSystemImpl& p = CELLPARTITIONSYSTEM();
    ASSERT_TRUE(p.Initialize());
    auto& water = WORLD().GetWaterSimulation()->GetCells();
    water[static_cast<size_t>(Cell(4, 4))].fall = 1.0f;
    water[static_cast<size_t>(Cell(3, 4))].fall = 0.9f;
    water[static_cast<size_t>(Cell(0, 0))].fall = 5.0f; // out of range
    EnvironmentQuery q;
    q.wantDecoration = true;
    ASSERT_TRUE(p.CollectCellsInRange(kCentre, 100.0f, q));
    EXPECT_FLOAT_EQ(q.decorationValue, 2.5f);
}
} // namespace
