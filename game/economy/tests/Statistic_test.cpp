/*
 * Checks the zoo's statistics: counts and averages, running totals, month records and the save
 * section. Most tests place objects, call Recount and read the getters; a change to an object
 * shows in the counts only after the next Recount, while the running totals follow single add and
 * remove calls. The last record belongs to the running month and is provisional until
 * CloseMonth(false) makes it final and starts another. The loading tests first give the statistics
 * known marks, which show what a load replaced, reset or left alone.
 */
#include "game/economy/tests/EconomyTestSupport.h"

#include "game/ai/GlobalDateImpl.h"
#include "game/behaviour/StateMachine.h"
#include "game/data/XmlDocument.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <string>

using ecotest::MakeObject;

namespace
{
// Adds nothing to the base fixture, but the tests rely on the state it starts from: 100000 in the
// account and month 1 of the year 2000.
class StatisticTest : public ecotest::EconomyTest
{
};

// A free animal with the variables that the statistics read. The tests change some of them later
// through the pointers of the Find methods, which they dereference directly, so the variables must
// exist from the start. The object is counted even if the caller drops the returned pointer.
std::shared_ptr<GameObject> Animal(uint32_t id, float satisfaction, float trainLevel)
{
    auto animal = MakeObject(id);
    animal->AddBoolVariable("animal", true);
    animal->AddLongVariable("aistate", AIStates::Free);
    animal->AddFloatVariable("satisfaction", satisfaction);
    animal->AddFloatVariable("trainlevel", trainLevel);
    animal->AddInt64Variable("gestationcount", -1);
    return animal;
}

// An object with the given flags set to true; the flags decide what it is counted as. Flags that
// are not listed are not added by this function.
std::shared_ptr<GameObject> Of(uint32_t id, std::initializer_list<const char*> flags)
{
    auto object = MakeObject(id);
    for (const char* flag : flags)
        object->AddBoolVariable(flag, true);
    return object;
}

// An object with a name and a folder of its own, for the counts kept by name. It must be added to
// the object manager here, or Recount would not find it.
std::shared_ptr<GameObject> Named(const char* name, const char* folder, uint32_t id)
{
    auto object = std::make_shared<GameObject>(name, folder, false);
    object->SetId(id);
    // Objects outside the zoo are not counted, so the cell has to be one inside it. A cell
    // variable that already exists is overwritten, not added again.
    if (int32_t* cell = object->FindIntVariable(CELL))
        *cell = ecotest::ZooCell();
    else
        object->AddIntVariable("cell", ecotest::ZooCell());
    GAMEOBJECTMANAGER().AddObject(object);
    return object;
}
} // namespace

TEST_F(StatisticTest, RecountCountsAndAverages)
{
    StatisticImpl& s = STATISTIC();
    // With no objects there is nothing to divide by; the averages must be 0.
    s.Recount();
    EXPECT_EQ(s.GetAnimalCount(), 0u);
    EXPECT_EQ(s.GetAnimalSatisfaction(), 0.0f);
    EXPECT_EQ(s.GetAverageTrainLevel(), 0u);
    EXPECT_EQ(s.GetVisitorSatisfaction(), 0.0f);

    Animal(1, 0.5f, 1.0f);
    Animal(2, 1.0f, 2.9f);
    auto pregnant = Animal(3, 0.0f, 3.0f);
    *pregnant->FindInt64Variable(GESTATIONCOUNT) = 120;
    // A dead animal is left out of the count and of both averages. With it the satisfaction would
    // be 2.5 / 4 = 0.625 instead of 1.5 / 3 = 0.5, and the training level 15.9 / 4, truncated to 3
    // instead of 2.
    auto dead = Animal(4, 1.0f, 9.0f);
    *dead->FindLongVariable(AISTATE) = AIStates::Dead;
    dead->AddFloatVariable("attractiveness", 100.0f);
    auto visitor = Of(5, {"visitor"});
    visitor->AddFloatVariable("satisfaction", 0.25f);
    Of(6, {"visitor"}); // no satisfaction: counted, adds nothing to the sum
    Of(7, {"staff"})->AddFloatVariable("satisfaction", 0.75f);
    // Carries both flags but is counted as a plant only: the record below has one building, which
    // is the next object. The running totals treat the same flags differently and count both.
    Of(8, {"plant", "building"})->AddFloatVariable("satisfaction", 0.5f);
    Of(9, {"building"});
    Of(10, {"device"});
    Of(11, {"device", "waste"});
    // An animal of the environment is not one of the zoo's animals, even when it is free.
    Of(12, {"animal", "environmentanimal"})->AddLongVariable("aistate", AIStates::Free);
    // A visitor outside the zoo is not counted, which leaves the two with the ids 5 and 6.
    auto outside = Of(13, {"visitor"});
    *outside->FindIntVariable(CELL) = ecotest::OutsideCell();

    s.Recount();
    EXPECT_EQ(s.GetAnimalCount(), 3u);
    EXPECT_FLOAT_EQ(s.GetAnimalSatisfaction(), 0.5f);
    EXPECT_EQ(s.GetAverageTrainLevel(), 2u); // (1 + 2.9 + 3) / 3, truncated
    EXPECT_EQ(s.GetVisitorCount(), 2u);
    // The sum 0.25 is divided by both visitors, including the one without a satisfaction: 0.25 / 2
    // = 0.125.
    EXPECT_FLOAT_EQ(s.GetVisitorSatisfaction(), 0.125f);
    EXPECT_FLOAT_EQ(s.GetStaffSatisfaction(), 0.75f);
    EXPECT_FLOAT_EQ(s.GetPlantSatisfaction(), 0.5f);
    s.CloseMonth(true);
    // After CloseMonth(true) the last record holds the month's counts. After CloseMonth(false), as
    // the month test shows, the last record is a new one.
    const StatisticMonthRecord& record = s.GetMonthData(s.GetMonthDataSize() - 1);
    EXPECT_EQ(record.plants, 1u);
    EXPECT_EQ(record.buildings, 1u);
    EXPECT_EQ(record.devices, 1u); // the waste device is not a device here
    EXPECT_EQ(record.staffs, 1u);
}

TEST_F(StatisticTest, PerNameCounts)
{
    StatisticImpl& s = STATISTIC();
    auto lion = Named("lion", "animals", 1);
    lion->AddBoolVariable("animal", true);
    lion->AddLongVariable("aistate", AIStates::Free);
    lion->AddFloatVariable("trainlevel", 2.7f);
    lion->AddInt64Variable("gestationcount", 30);
    auto bin = Named("bin", "devices", 2);
    bin->AddBoolVariable("device", true);
    bin->AddBoolVariable("waste", true);
    Named("bin", "devices", 3)->AddBoolVariable("device", true);

    s.Recount();
    EXPECT_EQ(s.GetObjectCount("lion", "animals"), 1u);
    EXPECT_EQ(s.GetObjectCount("bin", "devices"), 2u); // waste devices count by name
    // Name and folder must both match: there are bins, but none in the folder "animals".
    EXPECT_EQ(s.GetObjectCount("bin", "animals"), 0u);
    EXPECT_EQ(s.GetObjectCount("lion", "plants"), 0u);
    EXPECT_EQ(s.GetPregnancyCount("lion"), 1u);
    // The level 2.7 is truncated to 2, not rounded to 3.
    EXPECT_EQ(s.GetTrainLevel(u"lion"), 2);

    // The lion dies: its counts go, its training level stays until the reset.
    *lion->FindLongVariable(AISTATE) = AIStates::Dead;
    s.Recount();
    EXPECT_EQ(s.GetObjectCount("lion", "animals"), 0u);
    EXPECT_EQ(s.GetPregnancyCount("lion"), 0u);
    EXPECT_EQ(s.GetTrainLevel(u"lion"), 2);

    // Births are counted per call under the object's name, so the same lion passed twice gives 2.
    // That it is dead by now makes no difference.
    s.AddBirth(lion);
    s.AddBirth(lion);
    EXPECT_EQ(s.GetBirthCount("lion"), 2);
    EXPECT_EQ(s.GetBirthCount("bin"), 0);
    // Reset clears what a recount leaves standing: the training levels and the births.
    s.Reset();
    EXPECT_EQ(s.GetTrainLevel(u"lion"), 0);
    EXPECT_EQ(s.GetBirthCount("lion"), 0);
}

TEST_F(StatisticTest, ZooValueAndRating)
{
    // Weightings of the fixture: attractiveness 2, sell value 0.5, visitors 10; ceiling 1e6.
    StatisticImpl& s = STATISTIC();
    ECOSIM().SetMoneyAccount(1000);
    auto statue = MakeObject(1);
    statue->AddFloatVariable("attractiveness", 30.0f);
    statue->AddLongVariable("price", 400); // sells for 200
    Of(2, {"visitor"})->AddFloatVariable("satisfaction", 0.5f);
    Of(3, {"visitor"})->AddFloatVariable("satisfaction", 1.0f);
    s.Recount();
    // Half of money and sell value, 600, plus 60 for the attractiveness and 15 for the visitors
    // gives 675. The visitors enter with the sum of their satisfactions, 0.5 + 1.0, not with the
    // average.
    const double expected = (1000 + 200) * 0.5 + 2 * 30.0 + 10 * 1.5;
    EXPECT_DOUBLE_EQ(s.GetMonthData(0).parkvalue, expected);
    EXPECT_DOUBLE_EQ(s.GetRating(), expected);
    // A value above the ceiling is cut to it: 2e6 gives 1e6.
    EXPECT_DOUBLE_EQ(s.RatingOf(2e6), 1e6);
    EXPECT_EQ(s.GetMaxParkValue(), 1e6f);

    // The formula now gives (-100000 + 200) * 0.5 + 60 + 15 = -49825, which is below zero.
    ECOSIM().SetMoneyAccount(-100000); // a negative value counts as 0
    s.Recount();
    EXPECT_EQ(s.GetRating(), 0.0);

    StatisticImpl unset; // no settings: no rating at all
    EXPECT_EQ(unset.RatingOf(500.0), 0.0);
}

TEST_F(StatisticTest, RunningTotals)
{
    StatisticImpl& s = STATISTIC();
    // The flags of one object and what it adds to each total. A plant that is also a building adds
    // to both totals, and a waste device adds to buildings and devices, although Recount leaves it
    // out of the record's devices.
    const struct
    {
        std::initializer_list<const char*> flags;
        int32_t animals, visitors, staff, plants, buildings;
    } cases[] = {
        {{"animal"}, 1, 0, 0, 0, 0},          {{"visitor"}, 0, 1, 0, 0, 0},
        {{"staff"}, 0, 0, 1, 0, 0},           {{"plant", "building"}, 0, 0, 0, 1, 1},
        {{"device", "waste"}, 0, 0, 0, 0, 1}, {{"animal", "environmentanimal"}, 0, 0, 0, 0, 0},
    };
    uint32_t id = 1;
    for (const auto& c : cases)
    {
        // AddToTotals goes by the object passed to it and not by the world, so the objects of
        // earlier cases do not matter. The reset keeps a wrong remainder of one case from spoiling
        // the next.
        s.ResetTotals();
        auto object = Of(id++, c.flags);
        s.AddToTotals(object);
        EXPECT_EQ(s.GetTotalAnimals(), c.animals);
        EXPECT_EQ(s.GetTotalVisitors(), c.visitors);
        EXPECT_EQ(s.GetTotalStaff(), c.staff);
        EXPECT_EQ(s.GetTotalPlants(), c.plants);
        EXPECT_EQ(s.GetTotalBuildingsAndDevices(), c.buildings);
        // Undoing a placement takes it back out.
        s.RemoveFromTotals(object);
        EXPECT_EQ(s.GetTotalAnimals() + s.GetTotalVisitors() + s.GetTotalStaff() +
                      s.GetTotalPlants() + s.GetTotalBuildingsAndDevices(),
                  0);
    }
    auto outside = Of(id++, {"animal"});
    *outside->FindIntVariable(CELL) = ecotest::OutsideCell();
    // An object outside the zoo is passed over here as well, as it is in Recount.
    s.AddToTotals(outside);
    EXPECT_EQ(s.GetTotalAnimals(), 0);
}

TEST_F(StatisticTest, MonthCloseBooksMaintenanceAndStartsANewRecord)
{
    StatisticImpl& s = STATISTIC();
    EcoSimImpl& e = ECOSIM();
    // The open object pays its maintenance at the month's close: 300 is booked and its total goes
    // from 1000 to 1300. The closed one pays nothing and its total stays at 0. The income of both
    // is set back to 0.
    auto open = MakeObject(1);
    open->AddBoolVariable("open", true);
    open->AddLongVariable("maintenance", 300);
    open->AddInt64Variable("maintenancetotal", 1000);
    open->AddLongVariable("income", 77);
    auto closed = MakeObject(2);
    closed->AddBoolVariable("open", false);
    closed->AddLongVariable("maintenance", 500);
    closed->AddInt64Variable("maintenancetotal", 0);
    closed->AddLongVariable("income", 12);

    EXPECT_EQ(s.GetMonthDataSize(), 0u);
    s.Recount(); // the running month's provisional record
    ASSERT_EQ(s.GetMonthDataSize(), 1u);
    // Booked after the recount on purpose: the closed record must contain the 50 all the same, so
    // CloseMonth has to take the accounts anew and cannot just keep the provisional record.
    e.BookDonations(50);
    e.ConsumeFruit(8.0f);

    s.CloseMonth(false);
    ASSERT_EQ(s.GetMonthDataSize(), 2u); // the final record replaced the provisional one
    const StatisticMonthRecord& month = s.GetMonthData(0);
    EXPECT_EQ(month.maintenancecostsaccount, 300);
    EXPECT_EQ(month.donationsaccount, 50);
    // Donations less maintenance: 50 - 300 = -250.
    EXPECT_EQ(month.surplusaccount, -250);
    EXPECT_EQ(month.moneyaccount, 100000 + 50 - 300);
    EXPECT_EQ(month.monthlyfruit, 8.0);
    EXPECT_EQ(month.year, 2000);
    EXPECT_EQ(month.month, 1);
    EXPECT_EQ(*open->FindInt64Variable(MAINTENANCETOTAL), 1300);
    EXPECT_EQ(*closed->FindInt64Variable(MAINTENANCETOTAL), 0);
    EXPECT_EQ(*open->FindLongVariable(INCOME), 0);
    EXPECT_EQ(*closed->FindLongVariable(INCOME), 0);
    // The economy starts the new month at 0; the new record is empty until the next recount.
    EXPECT_EQ(e.GetDonationsAccount(), 0);
    EXPECT_EQ(e.GetMonthlyFruit(), 0.0);
    EXPECT_EQ(s.GetMonthData(1).moneyaccount, 0);
}

TEST_F(StatisticTest, AverageConsumptionOverClosedMonths)
{
    StatisticImpl& s = STATISTIC();
    EcoSimImpl& e = ECOSIM();
    EXPECT_EQ(s.GetAverageMonthlyForage(), 0.0);
    // Months consuming 10, 20, 30, 40 forage, then the running month with 1000.
    const float consumed[] = {10.0f, 20.0f, 30.0f, 40.0f, 1000.0f};
    // The average covers the last three closed months at most and leaves out the running one. In
    // the third round it is (10 + 20) / 2 = 15, in the fourth 60 / 3 = 20. In the last it is (20 +
    // 30 + 40) / 3 = 30, where all four closed months would give 25 and the running month's 1000
    // does not count.
    const double expected[] = {0.0, 10.0, 15.0, 20.0, 30.0};
    for (size_t month = 0; month < 5; ++month)
    {
        if (month > 0)
        {
            // In the round with month 1 the date moves to month 2 of 2000, and then the month
            // before it is closed.
            GLOBALDATE().SetDate(1, static_cast<int32_t>(month) + 1, 2000);
            s.CloseMonth(false);
        }
        e.ConsumeForage(consumed[month]);
        e.ConsumeWater(1.0f);
        s.Recount();
        // A recount renews the running month's record and does not add another, so the number of
        // records grows by one per close.
        EXPECT_EQ(s.GetMonthDataSize(), month + 1);
        EXPECT_DOUBLE_EQ(s.GetAverageMonthlyForage(), expected[month]) << month;
    }
    EXPECT_DOUBLE_EQ(s.GetAverageForageConsumption(), 30.0);
    // One unit of water in each month gives an average of 1; eucalyptus was not consumed at all
    // and gives 0.
    EXPECT_DOUBLE_EQ(s.GetAverageMonthlyWater(), 1.0);
    EXPECT_EQ(s.GetAverageMonthlyEucalyptus(), 0.0);
}

TEST_F(StatisticTest, MonthDataPastTheEndIsAnEmptyRecord)
{
    StatisticImpl& s = STATISTIC();
    ECOSIM().SetMoneyAccount(4321);
    s.Recount();
    // The log so far is cut off below, so that only what the call for record 1 added is searched.
    const std::string before = ecotest::LogText("debug.log");
    // Only record 0 exists. Index 1 must give an empty record and not the last one, which the 4321
    // in the account would reveal.
    const StatisticMonthRecord& past = s.GetMonthData(1);
    EXPECT_EQ(past.moneyaccount, 0);
    EXPECT_EQ(past.year, 0);
    EXPECT_EQ(s.GetMonthData(0).moneyaccount, 4321);
    const std::string added = ecotest::LogText("debug.log").substr(before.size());
    EXPECT_NE(added.find("Monthnumber is Out of Range"), std::string::npos);
    EXPECT_NE(added.find("Statistic"), std::string::npos);
}

// The save section --------------------------------------------------------------------------

namespace
{
// Statistics with three records (two closed months and the running one), totals, birth
// counters and a visitor ceiling, saved into a new document.
void SaveSample()
{
    StatisticImpl& s = STATISTIC();
    EcoSimImpl& e = ECOSIM();
    auto lion = Named("lion", "animals", 1);
    // The loaded values are checked against these: marketing 100, 200 and 300, fish 2, 4 and 6,
    // and one eucalyptus a month. Closing comes before the bookings of the next round, so two
    // months end up closed and the third stays open.
    for (int32_t month = 0; month < 3; ++month)
    {
        if (month > 0)
            s.CloseMonth(false);
        e.BookMarketing(100 * (month + 1));
        e.ConsumeFish(2.0f * static_cast<float>(month + 1));
        e.ConsumeEucalyptus(1.0f);
        s.Recount();
    }
    s.AddToTotals(Of(2, {"visitor"}));
    s.AddToTotals(Of(3, {"staff"}));
    s.AddBirth(lion);
    s.AddBirth(Named("zebra", "animals", 4));
    s.SetMaxVisitors(250);
    s.Recount();
    ecotest::NewSaveDocument();
    // The ASSERT macros return without a value, so this helper has to be void; a failure ends the
    // helper but not the test that called it.
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
}

// Marks the statistics so that a load that changes nothing can be told apart.
void Mark()
{
    // Every mark differs from the saved sample: one record instead of three, a birth of "marker",
    // one animal in the totals instead of none, and 5 visitors at most instead of 250. Reset comes
    // first because it would wipe the birth again.
    StatisticImpl& s = STATISTIC();
    s.Reset();
    s.Recount();
    s.AddBirth(Named("marker", "animals", 99));
    s.AddToTotals(Of(98, {"animal"}));
    s.SetMaxVisitors(5);
}

bool IsMarked()
{
    const StatisticImpl& s = STATISTIC();
    // One mark from each part that a load can replace, so a load that got only halfway is noticed
    // too.
    return s.GetMonthDataSize() == 1 && s.GetBirthCount("marker") == 1 &&
           s.GetTotalAnimals() == 1 && s.GetMaxVisitors() == 5;
}
} // namespace

TEST_F(StatisticTest, SaveAndLoadRoundTrip)
{
    SaveSample();
    const std::string text = ecotest::DocumentText();
    // Overwrites the sample in memory, so the values checked after the load can only come from the
    // document.
    Mark();
    ecotest::ReadDocumentText(text);
    StatisticImpl& s = STATISTIC();
    ASSERT_TRUE(s.Load(LoadSaveImpl::kVersion));
    EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
    ASSERT_EQ(s.GetMonthDataSize(), 3u);
    EXPECT_EQ(s.GetMonthData(0).marketingaccount, 100);
    EXPECT_EQ(s.GetMonthData(1).marketingaccount, 200);
    EXPECT_EQ(s.GetMonthData(1).monthlyfish, 4.0);
    EXPECT_EQ(s.GetMonthData(1).monthlyeucalyptus, 1.0);
    // The marketing of the first month was paid from the starting money: 100000 - 100.
    EXPECT_EQ(s.GetMonthData(0).moneyaccount, 100000 - 100);
    EXPECT_EQ(s.GetMonthData(0).year, 2000);
    EXPECT_EQ(s.GetTotalVisitors(), 1);
    EXPECT_EQ(s.GetTotalStaff(), 1);
    EXPECT_EQ(s.GetTotalAnimals(), 0);
    EXPECT_EQ(s.GetBirthCount("lion"), 1);
    EXPECT_EQ(s.GetBirthCount("zebra"), 1);
    EXPECT_EQ(s.GetBirthCount("marker"), 0);
    EXPECT_EQ(s.GetMaxVisitors(), 250);

    // Saved again, the same text.
    ecotest::NewSaveDocument();
    // An equal text shows that the load restored everything the section holds, including values
    // not checked one by one above.
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(ecotest::DocumentText(), text);
}

TEST_F(StatisticTest, LoadByVersion)
{
    SaveSample();
    const std::string text = ecotest::DocumentText();
    // The document is the same in each case and holds all the values; the version passed to Load
    // decides which of them are read. Version 27 has the records but no totals, 38 has the totals
    // but no births, and so on up to 45, which has everything.
    const struct
    {
        int32_t version;
        bool records, totals, births, marketing, monthly, eucalyptus;
    } cases[] = {
        {26, false, false, false, false, false, false},
        {27, true, false, false, false, false, false},
        {38, true, true, false, false, false, false},
        {39, true, true, true, false, false, false},
        {40, true, true, true, true, false, false},
        {41, true, true, true, true, true, false},
        {45, true, true, true, true, true, true},
    };
    StatisticImpl& s = STATISTIC();
    for (const auto& c : cases)
    {
        Mark();
        ecotest::ReadDocumentText(text);
        ASSERT_TRUE(s.Load(c.version)) << c.version;
        EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
        if (!c.records)
        {
            // Nothing is read: the records go, everything else stays.
            EXPECT_EQ(s.GetMonthDataSize(), 0u);
            EXPECT_EQ(s.GetBirthCount("marker"), 1);
            EXPECT_EQ(s.GetTotalAnimals(), 1);
            EXPECT_EQ(s.GetMaxVisitors(), 5);
            continue;
        }
        ASSERT_EQ(s.GetMonthDataSize(), 3u) << c.version;
        EXPECT_EQ(s.GetMaxVisitors(), 250);
        // Where the version has no totals they become 0, and the marked ones do not survive.
        EXPECT_EQ(s.GetTotalVisitors(), c.totals ? 1 : 0) << c.version;
        EXPECT_EQ(s.GetTotalAnimals(), 0) << c.version; // reset when not saved
        EXPECT_EQ(s.GetBirthCount("lion"), c.births ? 1 : 0) << c.version;
        EXPECT_EQ(s.GetBirthCount("marker"), 0) << c.version;
        // A value that the version does not have stays at 0 in the record, although the document
        // contains it.
        EXPECT_EQ(s.GetMonthData(0).marketingaccount, c.marketing ? 100 : 0) << c.version;
        EXPECT_EQ(s.GetMonthData(0).monthlyfish, c.monthly ? 2.0 : 0.0) << c.version;
        EXPECT_EQ(s.GetMonthData(0).monthlyeucalyptus, c.eucalyptus ? 1.0 : 0.0) << c.version;
        EXPECT_EQ(s.GetMonthData(0).moneyaccount, 100000 - 100) << c.version;
    }
}

TEST_F(StatisticTest, ADamagedSectionLeavesTheStatisticsAsTheyWere)
{
    SaveSample();
    const std::string text = ecotest::DocumentText();
    const auto replace = [&](const std::string& from, const std::string& to)
    { return ecotest::Replaced(text, from, to); };
    // Each case damages one thing in a good document. The ending of an element's name gives the
    // type of its value, so maxvisitors written with .f is not found as an .l value.
    const struct
    {
        const char* what;
        std::string document;
        const char* logged;
    } cases[] = {
        {"negative record count", replace("<monthdatasize.l>3<", "<monthdatasize.l>-1<"),
         "invalid month record count -1"},
        {"huge record count", replace("<monthdatasize.l>3<", "<monthdatasize.l>2000000000<"),
         "invalid month record count 2000000000"},
        {"records beyond those held", replace("<monthdatasize.l>3<", "<monthdatasize.l>1028<"),
         "invalid month record count 1028"},
        {"negative birth count", replace("<size.l>2<", "<size.l>-5<"),
         "invalid birth counter count -5"},
        {"births beyond those held", replace("<size.l>2<", "<size.l>3<"),
         "invalid birth counter count 3"},
        {"a record's value missing", replace("<parkvalue.d>", "<parkvalu.d>"),
         "month record 0 is damaged"},
        {"a value of another type",
         replace("<maxvisitors.l>250</maxvisitors.l>", "<maxvisitors.f>250</maxvisitors.f>"),
         "month record count is missing"},
        {"a total missing", replace("<totalplants.l>", "<totalplant.l>"), "a total is missing"},
    };
    StatisticImpl& s = STATISTIC();
    for (const auto& c : cases)
    {
        Mark();
        ecotest::ReadDocumentText(c.document);
        const std::string before = ecotest::LogText("console.log");
        EXPECT_FALSE(s.Load(LoadSaveImpl::kVersion)) << c.what;
        // A failed load must not have changed anything, so Load may not alter the statistics
        // before the whole section has proved readable.
        EXPECT_TRUE(IsMarked()) << c.what;
        // The sections entered must be left on the failing paths too, or later reads would start
        // inside them.
        EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u) << c.what;
        EXPECT_NE(ecotest::LogText("console.log").substr(before.size()).find(c.logged),
                  std::string::npos)
            << c.what;
    }

    // Fewer record sections than declared, within what a file may leave out: the missing
    // ones stay new records.
    Mark();
    ecotest::ReadDocumentText(
        ecotest::Replaced(text, "<monthdatasize.l>3<", "<monthdatasize.l>5<"));
    ASSERT_TRUE(s.Load(LoadSaveImpl::kVersion));
    ASSERT_EQ(s.GetMonthDataSize(), 5u);
    // Index 3 is the first record that was declared but not held.
    EXPECT_EQ(s.GetMonthData(3).marketingaccount, 0);
    EXPECT_EQ(s.GetMonthData(0).marketingaccount, 100);

    // Without the section the records go and the load fails.
    Mark();
    ecotest::NewSaveDocument();
    ecotest::StartReading();
    EXPECT_FALSE(s.Load(LoadSaveImpl::kVersion));
    // Not the same as a damaged section, where the marked record stays.
    EXPECT_EQ(s.GetMonthDataSize(), 0u);
}

TEST_F(StatisticTest, SavingLeavesItsSectionsWhenAValueCannotBeWritten)
{
    StatisticImpl& s = STATISTIC();
    s.Recount();
    XmlDocument& document = ecotest::NewSaveDocument();
    // Set up by hand so that Save meets a value that is already there and fails while it is inside
    // the section.
    XmlNode* section = document.AddChild("monthdata");
    ASSERT_NE(document.AddValue("maxvisitors", int32_t{1}, section), nullptr);
    // The section exists: it is entered, and writing "maxvisitors" again fails.
    ASSERT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
    EXPECT_FALSE(s.Save());
    EXPECT_EQ(XMLDOCUMENT().GetStackDepth(), 0u);
    EXPECT_TRUE(XMLDOCUMENT().WriteLong("after", 1)); // written at the top again
    EXPECT_NE(document.GetRoot().GetEntries().count("after"), 0u);
}
