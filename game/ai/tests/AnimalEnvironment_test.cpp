// The animal environment controller on a 9 x 9-cell ground (100 units apart, grass of hardness
// 40 everywhere): each partial satisfaction, the heat stress with its warnings and the overall
// satisfaction.
#include "game/ai/tests/AITestSupport.h"
#include "game/construction/tests/GroundTestSupport.h"

#include "game/ai/AnimalEnvironmentController.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NeedCodes.h"
#include "game/ai/NeedTables.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/world/ParameterKeys.h"
#include "game/world/WaterSimulation.h"

#include <string>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;
using groundtest::GroundFixture;

// Most of what these tests touch is process-wide: date, weather, message queue, partition cells,
// ground and water. SetUp and TearDown put the date, queue and weather back themselves, while a
// test that changes a cell's height, cover or water undoes that at its own end.
class AnimalEnvironmentTest : public GroundFixture
{
protected:
    void SetUp() override
    {
        GroundFixture::SetUp();
        // HoldWeather reads the day length and puts it back, so 175 is what stays in force for the
        // test.
        GLOBALDATE().SetTicksPerDay(175);
        MESSAGESYSTEM().ClearQueue();
        // 15 degrees and a weather value of 0 are the mild start. Tests that do not call
        // HoldWeather themselves rely on it.
        HoldWeather(15.0f, 0.0f);
        controller = new AnimalEnvironmentController;
    }
    void TearDown() override
    {
        // The queue and the weather outlive the fixture, so a warning or a frost left here would
        // reach the next test.
        MESSAGESYSTEM().ClearQueue();
        HoldWeather(15.0f, 0.0f);
        GroundFixture::TearDown();
        // Back to the AI tests' own object store.
        DATA() = ObjectDefinitionStore(std::string(TAMBER_TEST_DIR) + "/fixtures");
        // The assignment above replaced the whole store, so both directories have to be named
        // again before Init runs.
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        DATA().Init();
        gametest::UseGroundCastFolder(std::filesystem::current_path());
    }

    // The simulated weather held at a temperature and a weather value.
    static void HoldWeather(float temperature, float weather)
    {
        CAIWeatherSystemImpl& w = AIWEATHERSYSTEM();
        // GetSetting hands out a reference. With both ends set to the same value the range has no
        // width, which leaves the simulation a single value to settle on.
        w.GetSetting("mintemp") = w.GetSetting("maxtemp") = temperature;
        w.GetSetting("minweather") = w.GetSetting("maxweather") = weather;
        const int64_t ticksPerDay = GLOBALDATE().GetTicksPerDay();
        GLOBALDATE().SetTicksPerDay(1); // one update covers the whole way
        // The settling is done by repeated updates, and the two checks at the end confirm that it
        // got there.
        for (int i = 0; i < 20; ++i)
        {
            w.UpdateTemperature(EventData{});
            w.UpdateWeather(EventData{});
        }
        // This comes before the checks because a failing ASSERT returns at once and would leave a
        // day of one tick behind.
        GLOBALDATE().SetTicksPerDay(ticksPerDay);
        // ASSERT leaves only this helper, so the calling test runs on after a failure here, with
        // the wrong weather.
        ASSERT_NEAR(w.GetTemperature(), temperature, 1e-3f);
        ASSERT_NEAR(w.GetWeather(), weather, 1e-4f);
    }

    // An animal at (x, y) on the ground, 100 high, healthy, with a name.
    static ObjectPtr Animal(float x = 450.0f, float y = 450.0f)
    {
        ObjectPtr a = Make({"animal", "actor"}, x, y);
        *a->FindVec3Variable(TRANSLATION) = AIController::GetGroundPosition(x, y, 0.0f);
        // With a height of 100, a water depth reads directly as a percentage of the animal: 20
        // deep is a fifth, 100 deep covers it.
        a->AddVec3Variable("dimension", NiPoint3(50.0f, 50.0f, 100.0f));
        // The cell has to agree with the position, since the tests change the ground and water by
        // cell: 450 lies in cell 4 of its row and column, 150 in cell 1.
        a->AddIntVariable("cell", WORLD().GetCellIndexAt(x, y));
        // Declared although false, because tests later write through the pointer that
        // FindBoolVariable returns for it.
        a->AddBoolVariable("indoor", false);
        a->AddFloatVariable("health", 1.0f);
        a->AddFloatVariable("injury", 0.0f);
        // State 1 is a living animal; the satisfaction test switches it to 18, which counts as
        // dead.
        a->AddLongVariable("aistate", 1);
        a->AddWStringVariable("objectname", u"Zebra 1");
        return a;
    }
    // Declares a float variable with its value.
    static void Declare(const ObjectPtr& o, const char* name, float value)
    {
        // The controller writes only to variables that the animal already has, so a test must
        // declare each result it wants to read, preferably with a value the update should change.
        o->AddFloatVariable(name, value);
    }
    // The found flag is dropped and an absent variable reads as 0. A result of 0 therefore proves
    // a write only if the variable was declared with another value.
    static float Get(const ObjectPtr& o, int32_t id)
    {
        bool found = false;
        return o->FindFloatVariable(id, found);
    }
    static bool Flag(const ObjectPtr& o, int32_t id) { return o->GetBoolVariable(id); }
    // An egg: 1 month of hatching, just laid.
    static void MakeEgg(const ObjectPtr& o)
    {
        o->AddLongVariable("durationhatch", 1);
        o->AddInt64Variable("lifecount", 0);
    }
    // Makes an object and enters it in the partition system, a step that Animal does not take.
    // Dung and the occupants of the free space test are made this way.
    static ObjectPtr Filed(std::initializer_list<const char*> flags, float x, float y)
    {
        ObjectPtr o = Make(flags, x, y);
        o->AddBoolVariable("actor", true);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(CELLPARTITIONSYSTEM().AddObject(o));
        return o;
    }
    // Water of that depth over the cell's ground; depth 0 dries it.
    static void Flood(int32_t cell, float depth)
    {
        // The depth is the surface less the ground height, so a dry cell gets its surface level
        // with the ground as well as no volume. The index is not checked, so it must come from
        // Cell.
        WaterCell& w = WORLD().GetWaterSimulation()->GetCells()[static_cast<size_t>(cell)];
        w.volume = depth > 0.0f ? 1.0f : 0.0f;
        w.surface = Height(cell) + depth;
    }
    // A heat radiator or a cooling unit at (x, y) reaching `radius` around.
    static ObjectPtr ClimateSource(bool heat, float x, float y, float radius)
    {
        ObjectPtr o = Make({heat ? "heatradiator" : "coolingunit", "actor"}, x, y);
        // Both radii get the same value, so the reach does not depend on which of them is
        // consulted.
        o->AddFloatVariable("maxinfluenceradius", radius);
        o->AddFloatVariable("influenceradius", radius);
        EXPECT_TRUE(CELLPARTITIONSYSTEM().AddObject(o));
        return o;
    }
    // Labels in queue order, the newest message first: the heat stress test finds the sunstroke at
    // the front, ahead of two older frost warnings.
    std::vector<std::u16string> News() const
    {
        std::vector<std::u16string> labels;
        for (const NewsMessage& m : MESSAGESYSTEM().GetMessages())
            labels.push_back(m.label);
        return labels;
    }

    NiPointer<AnimalEnvironmentController> controller;
};

TEST_F(AnimalEnvironmentTest, DirtLowersCleannessAndHealth)
{
    // Cleanness follows 1.2 - dirt, cut to 0..1: dirt 0.5 gives 0.7, dirt 3 would give -1.8 and
    // becomes 0. Below a cleanness of 0.5 one update costs health 0.01 for each unit missing, so
    // at most 0.005.
    const struct
    {
        float dirt;
        bool egg;
        float cleanness, health;
    } cases[] = {
        {0.0f, false, 1.0f, 1.0f},   // 1.2 is cut to 1
        {0.5f, false, 0.7f, 1.0f},   // clean enough: no loss
        {1.1f, false, 0.1f, 0.996f}, // (0.5 - 0.1) x 0.01
        {3.0f, false, 0.0f, 0.995f}, // floor at 0, the largest loss
        {1.1f, true, 0.1f, 1.0f},    // an egg loses no health
    };
    for (const auto& k : cases)
    {
        // Dung from the previous case would add to this one's dirt, so both the objects and their
        // entries in the partition cells are cleared.
        GAMEOBJECTMANAGER().DestroyAllObjects();
        CELLPARTITIONSYSTEM().ReInit(false);
        const ObjectPtr zebra = Animal();
        // None of the expected values is 0.5, so an update that wrote nothing would fail in each
        // case.
        Declare(zebra, "cleanness", 0.5f);
        if (k.egg)
            MakeEgg(zebra);
        if (k.dirt > 0.0f)
        {
            const ObjectPtr dung = Filed({}, 450.0f, 450.0f);
            dung->AddFloatVariable("offerdung", k.dirt);
        }
        controller->UpdateCleanness(zebra);
        EXPECT_NEAR(Get(zebra, CLEANNESS), k.cleanness, 1e-5f) << k.dirt;
        EXPECT_NEAR(Get(zebra, HEALTH), k.health, 1e-6f) << k.dirt;
    }
    // A decorative animal is not judged.
    const ObjectPtr fish = Animal(150.0f, 150.0f);
    // The same dirt of 3 took the zebra to cleanness 0 and health 0.995, so unchanged values here
    // show that the fish was passed over.
    Declare(fish, "cleanness", 0.5f);
    fish->AddBoolVariable("environmentanimal", true);
    Filed({}, 150.0f, 150.0f)->AddFloatVariable("offerdung", 3.0f);
    controller->UpdateCleanness(fish);
    EXPECT_EQ(Get(fish, CLEANNESS), 0.5f);
    EXPECT_EQ(Get(fish, HEALTH), 1.0f);
}

TEST_F(AnimalEnvironmentTest, GroundHardnessOnlyWhereTheAnimalStandsOnDryGround)
{
    // Each point of hardness outside the range costs 0.01: 40 against a minimum of 50 gives 0.9,
    // against a maximum of 20 gives 0.8, and against -150 would give -0.9, cut to 0. The soft flag
    // is set only when the ground is below the minimum.
    const struct
    {
        int32_t min, max;
        const char* where; // "ground", "platform", "water", "egg", "indoor"
        float sat;
        bool soft;
    } cases[] = {
        {50, 70, "ground", 0.9f, true},  // grass is 40: 10 too soft
        {10, 20, "ground", 0.8f, false}, // 20 too hard
        {30, 60, "ground", 1.0f, false}, // fine
        {50, 70, "platform", 1.0f, false},   {50, 70, "water", 1.0f, false},
        {50, 70, "egg", 1.0f, false},        {50, 70, "indoor", 1.0f, false},
        {-200, -150, "ground", 0.0f, false}, // floor at 0
    };
    for (const auto& k : cases)
    {
        const ObjectPtr zebra = Animal();
        // Both results start out wrong for nearly all cases. An animal that is not judged by the
        // ground must still get 1 and a cleared flag, not keep its old values.
        Declare(zebra, "satground", 0.3f);
        zebra->AddBoolVariable("softground", true);
        zebra->AddLongVariable("mingroundhardness", k.min);
        zebra->AddLongVariable("maxgroundhardness", k.max);
        const std::string where = k.where;
        if (where == "platform")
            zebra->FindVec3Variable(TRANSLATION)->z = 50.0f;
        if (where == "egg")
            MakeEgg(zebra);
        if (where == "indoor")
            *zebra->FindBoolVariable(INDOOR) = true;
        if (where == "water")
            Flood(Cell(4, 4), 20.0f);
        controller->UpdateGround(zebra);
        EXPECT_NEAR(Get(zebra, SATGROUND), k.sat, 1e-5f) << k.min << " " << k.where;
        EXPECT_EQ(Flag(zebra, SOFTGROUND), k.soft) << k.min << " " << k.where;
        // The water belongs to the cell, not to the animal. Left standing, it would give the egg
        // and indoor cases their 1.0 for the wrong reason.
        Flood(Cell(4, 4), 0.0f);
    }
}

TEST_F(AnimalEnvironmentTest, HerdSizeAgainstTheWantedSize)
{
    // The animal counts itself: two others make a herd of 3, and 3 of 4 is 0.75. Three others with
    // a minimum of 2 would give 2, cut to 1. A minimum of 0 or less is met by any herd, with no
    // division by it.
    const struct
    {
        int32_t minimum, others;
        float sat;
    } cases[] = {{4, 2, 0.75f}, {2, 3, 1.0f}, {0, 0, 1.0f}, {-1, 0, 1.0f}};
    for (const auto& k : cases)
    {
        const ObjectPtr zebra = Animal();
        Declare(zebra, "satherdsize", 0.2f);
        zebra->AddLongVariable("minherdsize", k.minimum);
        // One id repeated is enough, as the expected value follows from the length of the list.
        zebra->AddULongVectorVariable("listherd", std::vector<uint32_t>(k.others, 7u));
        controller->UpdateHerdSize(zebra);
        EXPECT_FLOAT_EQ(Get(zebra, SATHERDSIZE), k.sat) << k.minimum;
    }
}

TEST_F(AnimalEnvironmentTest, TemperatureWithGroundCoverWaterAndClimateSources)
{
    // Tolerated 10 to 25 degrees.
    const struct
    {
        float air;
        const char* extra; // "", "cover", "cover+radiator", "radiator", "cooler", "water", "egg",
                           // "indoor", "far radiator"
        float sat;
        bool low;
    } cases[] = {
        {0.0f, "", 0.5f, true},   // 10 below
        {35.0f, "", 0.5f, false}, // 10 above
        {50.0f, "", 0.0f, false}, // floor at 0
        {15.0f, "", 1.0f, false},
        {15.0f, "cover", 0.8f, true}, // snow cover 0.8 chills a warmth-needing animal
        {15.0f, "cover+radiator", 1.0f, false},
        {0.0f, "radiator", 1.0f, false},
        {0.0f, "far radiator", 0.5f, true},
        {0.0f, "cooler", 0.5f, true}, // a cooling unit does not warm
        {35.0f, "cooler", 1.0f, false},
        {35.0f, "radiator", 0.5f, false},
        {35.0f, "water", 1.0f, false}, // 100 deep, the animal's height
        {35.0f, "egg", 1.0f, false},
        {0.0f, "indoor", 1.0f, false},
    };
    for (const auto& k : cases)
    {
        GAMEOBJECTMANAGER().DestroyAllObjects();
        CELLPARTITIONSYSTEM().ReInit(false);
        // Ground cover is kept in the ground cell and survives the destruction of the objects, so
        // it needs its own reset.
        Ground(Cell(4, 4)).layer[0] = 0.0f;
        HoldWeather(k.air, 0.0f);
        const ObjectPtr zebra = Animal();
        Declare(zebra, "sattemperature", 0.3f);
        zebra->AddBoolVariable("lowtemperature", true);
        Declare(zebra, "mintemperature", 10.0f);
        Declare(zebra, "maxtemperature", 25.0f);
        const std::string extra = k.extra;
        if (extra.find("cover") != std::string::npos)
            Ground(Cell(4, 4)).layer[0] = 0.8f;
        // Matching at position 0 takes "radiator" but leaves out "far radiator"; "cover+radiator"
        // does not begin with the word and is compared whole.
        if (extra.find("radiator") == 0 || extra == "cover+radiator")
            ClimateSource(true, 250.0f, 250.0f, 200.0f); // cells 0..4 (inclusive) in x and y
        if (extra == "far radiator")
            ClimateSource(true, 150.0f, 150.0f, 200.0f); // cells 0..3 in x and y: just short
        // At 650 with a radius of 200 the unit reaches from 450 to 850, so the animal's cell 4 is
        // the first one inside.
        if (extra == "cooler")
            ClimateSource(false, 650.0f, 650.0f, 200.0f);
        if (extra == "egg")
            MakeEgg(zebra);
        if (extra == "indoor")
            *zebra->FindBoolVariable(INDOOR) = true;
        if (extra == "water")
            Flood(Cell(4, 4), 100.0f);
        controller->UpdateTemperature(zebra);
        EXPECT_NEAR(Get(zebra, SATTEMPERATURE), k.sat, 1e-4f) << k.air << " " << k.extra;
        EXPECT_EQ(Flag(zebra, LOWTEMPERATURE), k.low) << k.air << " " << k.extra;
        Flood(Cell(4, 4), 0.0f);
    }
    Ground(Cell(4, 4)).layer[0] = 0.0f;
}

TEST_F(AnimalEnvironmentTest, AnimalWithoutWarmthNeedIgnoresGroundCover)
{
    // Full cover, more than the 0.8 that chilled the zebra, at the same 15 degrees. The bear
    // differs by its minimum of -20, and its flag starts set so that clearing it is seen.
    Ground(Cell(4, 4)).layer[0] = 1.0f;
    const ObjectPtr bear = Animal();
    Declare(bear, "sattemperature", 0.3f);
    bear->AddBoolVariable("lowtemperature", true);
    Declare(bear, "mintemperature", -20.0f);
    Declare(bear, "maxtemperature", 25.0f);
    controller->UpdateTemperature(bear);
    EXPECT_EQ(Get(bear, SATTEMPERATURE), 1.0f);
    EXPECT_FALSE(Flag(bear, LOWTEMPERATURE));
    Ground(Cell(4, 4)).layer[0] = 0.0f;
}

TEST_F(AnimalEnvironmentTest, HillinessAgainstTheToleratedRange)
{
    // Flat ground has hilliness 0; a steep cell in range makes it 1.
    const float flat = Height(Cell(4, 3));
    // The distance to the range is taken off 1: hilliness 0 against a minimum of 0.3 gives 0.7,
    // hilliness 1 against a maximum of 0.25 gives 0.25. The flag is set only for ground that is
    // too flat.
    const struct
    {
        float min, max;
        bool steep;
        float sat;
        bool low;
    } cases[] = {
        {0.3f, 0.8f, false, 0.7f, true},
        {0.0f, 0.5f, false, 1.0f, false},
        {0.0f, 0.25f, true, 0.25f, false},
        {0.0f, 1.0f, true, 1.0f, false},
    };
    for (const auto& k : cases)
    {
        // The raised cell is a neighbour of the animal's own cell (4, 4). The height is set in
        // both kinds of case, so a steep case does not carry over.
        SetHeight(Cell(4, 3), k.steep ? flat + 800.0f : flat);
        const ObjectPtr goat = Animal();
        Declare(goat, "sathillyness", 0.1f);
        goat->AddBoolVariable("lowhillyness", true);
        Declare(goat, "minhillyness", k.min);
        Declare(goat, "maxhillyness", k.max);
        controller->UpdateHilliness(goat);
        EXPECT_NEAR(Get(goat, SATHILLYNESS), k.sat, 1e-5f) << k.min << " " << k.max;
        EXPECT_EQ(Flag(goat, LOWHILLYNESS), k.low) << k.min << " " << k.max;
    }
    SetHeight(Cell(4, 3), flat);
}

TEST_F(AnimalEnvironmentTest, FreeSpaceAgainstTheWantedShare)
{
    // 27 of the 81 cells of the map (all within range 800) are occupied: 2/3 are free.
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 9; ++column)
            Filed({}, column * 100.0f, row * 100.0f);
    // The free share is divided by the wanted one and cut to 1: 2/3 against 1 stays 2/3, against
    // 0.5 it would be 1.33. A wish of 0 is met without dividing.
    const struct
    {
        float minimum, sat;
    } cases[] = {{1.0f, 2.0f / 3.0f}, {0.5f, 1.0f}, {0.0f, 1.0f}};
    for (const auto& k : cases)
    {
        const ObjectPtr cat = Animal();
        Declare(cat, "satfreespace", 0.1f);
        Declare(cat, "minfreespace", k.minimum);
        controller->UpdateFreeSpace(cat);
        EXPECT_NEAR(Get(cat, SATFREESPACE), k.sat, 1e-5f) << k.minimum;
    }
    const ObjectPtr egg = Animal();
    Declare(egg, "satfreespace", 0.1f);
    // A grown animal with this wish got 2/3 on the same map, so the 1 below comes from being an
    // egg.
    Declare(egg, "minfreespace", 1.0f);
    MakeEgg(egg);
    controller->UpdateFreeSpace(egg);
    EXPECT_EQ(Get(egg, SATFREESPACE), 1.0f);
}

TEST_F(AnimalEnvironmentTest, HeatStressWarnsOncePerCrossingAndWaterCools)
{
    // A warm-climate animal in 0 degrees: SATTEMPERATURE 0, HEAT falls by 0.01 an update.
    HoldWeather(0.0f, 0.0f);
    const ObjectPtr zebra = Animal();
    Declare(zebra, "sattemperature", 1.0f);
    zebra->AddBoolVariable("lowtemperature", false);
    Declare(zebra, "mintemperature", 20.0f);
    Declare(zebra, "maxtemperature", 30.0f);
    Declare(zebra, "heat", 0.0f);
    const auto update = [&]
    {
        // The order matters: UpdateHeat works from the satisfaction and the low flag that
        // UpdateTemperature has just written.
        controller->UpdateTemperature(zebra);
        controller->UpdateHeat(zebra);
    };
    // Stops at -0.49, just short of the warning threshold of -0.5.
    for (int i = 0; i < 49; ++i)
        update();
    EXPECT_NEAR(Get(zebra, HEAT), -0.49f, 1e-4f);
    EXPECT_TRUE(News().empty());
    update();
    // The first of the two updates lands on about -0.5, where rounding decides; the second reaches
    // -0.51, surely past it. Still only one warning may appear.
    update();
    // ASSERT, because front() on an empty queue below would be undefined.
    ASSERT_EQ(News(), std::vector<std::u16string>{u"riskdieoffreeze"});
    const NewsMessage& warning = MESSAGESYSTEM().GetMessages().front();
    EXPECT_EQ(warning.objectId, zebra->GetId());
    EXPECT_EQ(warning.parameters, std::vector<std::u16string>{u"Zebra 1"});
    EXPECT_FALSE(warning.cameraJump);
    // HEAT would run to about -1.51 and is held at -1. Staying beyond the threshold sends no
    // further warning.
    for (int i = 0; i < 100; ++i)
        update();
    EXPECT_EQ(Get(zebra, HEAT), -1.0f);
    EXPECT_EQ(News().size(), 1u);
    // Warm again: HEAT is 0; a new frost warns again.
    HoldWeather(25.0f, 0.0f);
    // A single update at a tolerated temperature clears the stress completely instead of working
    // it off in steps of 0.01.
    update();
    EXPECT_EQ(Get(zebra, HEAT), 0.0f);
    HoldWeather(0.0f, 0.0f);
    for (int i = 0; i < 55; ++i)
        update();
    EXPECT_EQ(News().size(), 2u);

    // Too hot: sunstroke after 50 updates; indoors it ends at once.
    HoldWeather(50.0f, 0.0f);
    *zebra->FindFloatVariable(HEAT) = 0.0f;
    // 50 degrees is 20 above the maximum, so the satisfaction is 0 and HEAT rises by the full 0.01
    // to about 0.51.
    for (int i = 0; i < 51; ++i)
        update();
    EXPECT_GT(Get(zebra, HEAT), 0.5f);
    EXPECT_EQ(News().front(), u"riskdieofsunstroke");
    // Standing 20 deep in water (a fifth of its height) cools by 0.2 x 0.3 an update, less the
    // update's heating of 0.01 x (1 - s).
    Flood(Cell(4, 4), 20.0f);
    const float before = Get(zebra, HEAT);
    update();
    // Read after the update, since the water changes the temperature satisfaction too and the
    // heating in that same update used the new value.
    const float s = Get(zebra, SATTEMPERATURE);
    EXPECT_NEAR(Get(zebra, HEAT), before + (1.0f - s) * 0.01f - 0.06f, 1e-5f);
    Flood(Cell(4, 4), 0.0f);
    *zebra->FindBoolVariable(INDOOR) = true;
    // Called without UpdateTemperature, so the stored satisfaction is still that of the heat and
    // the 0 can come only from being indoors.
    controller->UpdateHeat(zebra);
    EXPECT_EQ(Get(zebra, HEAT), 0.0f);
}

TEST_F(AnimalEnvironmentTest, HeatStressNeedsTheDirectionOfTheMisfit)
{
    // Frost, and an animal that lacks LOWTEMPERATURE: no stress either way, no warning.
    HoldWeather(-20.0f, 0.0f);
    const ObjectPtr zebra = Animal();
    Declare(zebra, "sattemperature", 1.0f);
    Declare(zebra, "mintemperature", 20.0f);
    Declare(zebra, "maxtemperature", 30.0f);
    // A start of -0.2 tells the outcomes apart: a reset would give 0, and 80 updates of frost
    // stress would reach -1 and send a warning.
    Declare(zebra, "heat", -0.2f);
    for (int i = 0; i < 80; ++i)
    {
        controller->UpdateTemperature(zebra);
        controller->UpdateHeat(zebra);
    }
    EXPECT_EQ(Get(zebra, SATTEMPERATURE), 0.0f);
    EXPECT_EQ(Get(zebra, HEAT), -0.2f);
    EXPECT_TRUE(News().empty());
}

TEST_F(AnimalEnvironmentTest, SatisfactionIsTheProductOfItsFactors)
{
    const ObjectPtr zebra = Animal();
    Declare(zebra, "satisfaction", 0.0f);
    zebra->AddNeedListVariable("needlist", {NeedCode(17), NeedCode(9), NeedCode(1), NeedCode(7)});
    const auto sat = [&](int32_t code, float value)
    { zebra->AddFloatVariable("sat" + NeedCodes::GetName(code), value); };
    // The two needs stand for opposite cases only while the tables list one and not the other, so
    // that is checked before the product is.
    ASSERT_TRUE(NeedTables::IsListedInPanels(1));
    ASSERT_FALSE(NeedTables::IsListedInPanels(7));
    sat(17, 0.25f);                         // a nutrition need: x 0.5
    sat(9, 0.0f);                           // "perform": no effect
    sat(1, 0.0f);                           // another need: x 0.9
    sat(7, 0.0f);                           // not in the panels: no effect
    Declare(zebra, "satherdsize", 0.5f);    // x 0.95
    Declare(zebra, "cleanness", 0.0f);      // x 0.9
    Declare(zebra, "sattemperature", 0.5f); // x 0.95
    Declare(zebra, "heat", -0.8f);          // x (1 - 0.8): the nearer to freezing, the worse
    *zebra->FindFloatVariable(HEALTH) = 0.8f;
    *zebra->FindFloatVariable(INJURY) = 0.25f;
    // About 0.0439. Herd size, cleanness, temperature and the plain need each weigh a tenth, as
    // 0.9 + 0.1 x value: 0.5 gives 0.95 and 0 gives 0.9. Health and injury count in full, as 0.8
    // and 1 - 0.25.
    float expected = 0.5f * 0.9f * 0.95f * 0.9f * 0.95f * 0.2f * 0.8f * 0.75f;
    controller->UpdateSatisfaction(zebra);
    EXPECT_NEAR(Get(zebra, SATISFACTION), expected, 1e-5f);

    // Out in bad weather without a roofed building among its doors: x 0.95.
    HoldWeather(15.0f, 0.95f);
    controller->UpdateSatisfaction(zebra);
    EXPECT_NEAR(Get(zebra, SATISFACTION), expected * 0.95f, 1e-5f);
    zebra->AddBoolVariable("weatherproof", true);
    controller->UpdateSatisfaction(zebra);
    EXPECT_NEAR(Get(zebra, SATISFACTION), expected, 1e-5f);

    // Heat stress counts only beyond the risk threshold, falling to 0 at either end.
    const ObjectPtr goat = Animal(250.0f, 250.0f);
    Declare(goat, "satisfaction", 0.0f);
    Declare(goat, "heat", 0.0f);
    goat->AddBoolVariable("weatherproof", true); // the weather is still bad
    // The factor is 1 up to and including 0.5 on either side and 1 - |heat| beyond it, so it drops
    // at the threshold from 1 straight to 0.4 at 0.6.
    const struct
    {
        float heat, sat;
    } stress[] = {{0.5f, 1.0f}, {-0.5f, 1.0f}, {0.6f, 0.4f}, {-0.9f, 0.1f},
                  {1.0f, 0.0f}, {-1.0f, 0.0f}, {-0.3f, 1.0f}};
    for (const auto& k : stress)
    {
        *goat->FindFloatVariable(HEAT) = k.heat;
        controller->UpdateSatisfaction(goat);
        EXPECT_NEAR(Get(goat, SATISFACTION), k.sat, 1e-6f) << k.heat;
    }

    // Dead, or a water animal on dry land: 0 whatever the rest.
    HoldWeather(15.0f, 0.0f);
    *zebra->FindLongVariable(AISTATE) = 18;
    // The other factors still give about 0.0439, so the 0 comes from the state alone.
    controller->UpdateSatisfaction(zebra);
    EXPECT_EQ(Get(zebra, SATISFACTION), 0.0f);
    const ObjectPtr seal = Animal(150.0f, 150.0f);
    // Starts at 0.5, which is neither the 0 expected on land nor the 1 expected in water, so both
    // updates must write.
    Declare(seal, "satisfaction", 0.5f);
    seal->AddBoolVariable("waternavigator", true);
    controller->UpdateSatisfaction(seal);
    EXPECT_EQ(Get(seal, SATISFACTION), 0.0f);
    Flood(Cell(1, 1), 30.0f);
    controller->UpdateSatisfaction(seal);
    EXPECT_EQ(Get(seal, SATISFACTION), 1.0f);
    Flood(Cell(1, 1), 0.0f);
}

TEST_F(AnimalEnvironmentTest, NothingIsWrittenToVariablesTheAnimalLacks)
{
    // An animal with none of the judged variables, in frost and dirt, with a wish for space.
    HoldWeather(-20.0f, 0.0f);
    Filed({}, 450.0f, 450.0f)->AddFloatVariable("offerdung", 3.0f);
    const ObjectPtr bare = Animal();
    // Each wish is missed on purpose, so that the partial results have something to report: 20
    // degrees against -20, a herd of 4 against a lone animal, a hardness of 90 against grass of
    // 40.
    Declare(bare, "mintemperature", 20.0f);
    Declare(bare, "maxtemperature", 30.0f);
    Declare(bare, "minfreespace", 1.0f);
    bare->AddLongVariable("minherdsize", 4);
    bare->AddLongVariable("mingroundhardness", 90);
    // The number of variables is compared as well as the names below, which also catches one added
    // under another name.
    const size_t before = bare->GetVariableIndex().size();
    // 60 updates are more than the 51 that bring a warning to an animal with a HEAT variable.
    for (int i = 0; i < 60; ++i)
        controller->UpdateObject(bare);
    EXPECT_EQ(bare->GetVariableIndex().size(), before);
    for (int32_t id : {CLEANNESS, SATGROUND, SATHERDSIZE, SATTEMPERATURE, SATHILLYNESS, HEAT,
                       SATFREESPACE, SATISFACTION})
        EXPECT_FALSE(bare->HasFloatVariable(id)) << id;
    EXPECT_TRUE(News().empty());
    // Absent variables of any object still read as 0.
    const ObjectPtr other = Animal(150.0f, 150.0f);
    EXPECT_EQ(Get(other, SATFREESPACE), 0.0f);
    EXPECT_EQ(Get(other, SATISFACTION), 0.0f);
    EXPECT_EQ(Get(other, HEAT), 0.0f);
    // Health still suffers from the dirt.
    EXPECT_LT(Get(bare, HEALTH), 1.0f);
}
} // namespace

namespace
{
// The settings need no ground or animal, so these tests use the AI systems' fixture and leave the
// ground fixture out.
class AnimalEnvironmentSettingsTest : public aitest::AISystemsTest
{
};

TEST_F(AnimalEnvironmentSettingsTest, SettingsFromTheItemOrOneWithALogEntry)
{
    NiPointer<AnimalEnvironmentController> c = new AnimalEnvironmentController;
    // The name picks the item whose settings are read, so it has to be set before
    // ReadBaseSettings, which in turn comes before LoadSettings.
    c->SetName("animalenvironment");
    c->ReadBaseSettings();
    std::string before = aitest::ConsoleLog();
    EXPECT_TRUE(c->LoadSettings());
    EXPECT_EQ(c->GetInterval(), 25);
    EXPECT_EQ(c->GetWeightCleanness(), 2.0f);
    EXPECT_EQ(c->GetRangeCleanness(), 150.0f);
    EXPECT_EQ(aitest::ConsoleLog(), before);

    // An item without the keys: both 1, each with a console entry.
    NiPointer<AnimalEnvironmentController> plain = new AnimalEnvironmentController;
    plain->SetName("decay5");
    plain->ReadBaseSettings();
    // Taken again after ReadBaseSettings, so that the text compared below holds only what
    // LoadSettings adds.
    before = aitest::ConsoleLog();
    // Missing keys are not a failure: the call still returns true and falls back to 1 for both.
    EXPECT_TRUE(plain->LoadSettings());
    EXPECT_EQ(plain->GetWeightCleanness(), 1.0f);
    EXPECT_EQ(plain->GetRangeCleanness(), 1.0f);
    const std::string added = aitest::ConsoleLog().substr(before.size());
    EXPECT_NE(added.find("weightcleanness not set, taken as 1"), std::string::npos) << added;
    EXPECT_NE(added.find("rangecleanness not set, taken as 1"), std::string::npos) << added;
}
} // namespace
