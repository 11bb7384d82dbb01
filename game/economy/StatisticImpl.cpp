/*
 * Walks the game objects to compute counts, averages and a zoo value, and keeps them as a growing
 * list of month records that can be saved. Data flows from the object manager through Recount into
 * the current-value members, and from there, with the economy's accounts, through FillLastRecord
 * into the last record. CloseMonth relies on that last record being the running month's: it
 * finalises it, resets the economy and appends a blank one. The year and month stamps tie these
 * steps together, since they, not the calendar, label a record. Load checks the section in local
 * copies before it assigns them and recounts.
 */
#include "game/economy/StatisticImpl.h"

#include "game/ai/AILog.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/data/ConfigObject.h"
#include "game/data/Conversions.h"
#include "game/data/LogFiles.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/EconomyHelpers.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>
#include <string>

TAMBER_DEFINE_SYSTEM(STATISTIC, StatisticImpl)

namespace
{
constexpr char16_t kStatisticSourceFile[] = u".\\Source\\Statistic";
constexpr char kStatisticSettingsItem[] = "statistic";
constexpr char kStatisticSettingsFolder[] = ".";
constexpr char kStatisticSection[] = "monthdata";
constexpr char kBirthSection[] = "birthcounter";

// Save-game versions that added values to the section.
constexpr int32_t kStatisticFirstVersion = 27;
constexpr int32_t kVersionTotals = 37;
// Below this version Load starts with no birth counters, so those of the game played before do not
// carry over.
constexpr int32_t kVersionBirths = 39;
constexpr int32_t kStatisticVersionMarketing = 40;
constexpr int32_t kStatisticVersionMonthly = 41;
// Versions 41 to 44 hold the monthly goods without eucalyptus, which is why this good has a
// version of its own.
constexpr int32_t kStatisticVersionEucalyptus = 45;

// The number of closed months the average consumption looks back on.
constexpr uint32_t kAverageMonths = 3;

using Record = StatisticMonthRecord;

// The fields of a record with their keys, in save order.
struct FloatField
{
    const char* key;
    // A member pointer, applied as record.*field. SaveRecord and LoadRecord walk the same tables,
    // so a field added here is written and read at once, but older saves then lack its key and
    // need a version test in LoadRecord.
    float Record::*field;
};
struct CountField
{
    const char* key;
    uint32_t Record::*field;
};
struct DateField
{
    const char* key;
    uint16_t Record::*field;
};

// The keys are part of the save format: renaming one makes LoadRecord fail on existing saves.
const FloatField kSatisfactions[] = {
    {"animalsatisfaction", &Record::animalsatisfaction},
    {"visitorsatisfaction", &Record::visitorsatisfaction},
    {"staffsatisfaction", &Record::staffsatisfaction},
    {"plantsatisfaction", &Record::plantsatisfaction},
};
const CountField kCounts[] = {
    {"visitors", &Record::visitors},   {"staffs", &Record::staffs}, {"animals", &Record::animals},
    {"buildings", &Record::buildings}, {"plants", &Record::plants}, {"devices", &Record::devices},
};
// In the order of EcoSimImpl::Account; the keys are the economy's.
int64_t Record::*const kAccounts[EcoSimImpl::AccountCount] = {
    &Record::moneyaccount,
    &Record::buildcostsaccount,
    &Record::entrymoneyaccount,
    &Record::backrefundingaccount,
    &Record::conversionaccount,
    &Record::donationsaccount,
    &Record::animalcostsaccount,
    &Record::animalsellaccount,
    &Record::forageacquisitionaccount,
    &Record::watercostsaccount,
    &Record::garbagecostsaccount,
    &Record::maintenancecostsaccount,
    &Record::landacquisitionaccount,
    &Record::surplusaccount,
    &Record::marketingaccount,
};
// In the order of EcoSimImpl::Good; the keys are "monthly" and the good's name.
double Record::*const kMonthly[EcoSimImpl::GoodCount] = {
    &Record::monthlyforage,     &Record::monthlyfruit, &Record::monthlyvegetable,
    &Record::monthlygrain,      &Record::monthlyflesh, &Record::monthlyfish,
    &Record::monthlygene,       &Record::monthlywater, &Record::monthlybamboo,
    &Record::monthlyeucalyptus,
};
const DateField kDates[] = {
    {"monthcounter", &Record::monthcounter},
    {"year", &Record::year},
    {"month", &Record::month},
};

// Builds the key for both writing and reading, so a changed good name would break the loading of
// saves from version 41 on.
std::string MonthlyKey(int32_t good)
{
    return std::string("monthly") + EcoSimImpl::GoodName(static_cast<EcoSimImpl::Good>(good));
}

// Writes the newest layout whatever the version, and stops at the first failed write. The section
// of the record must already be open, because the keys carry no index of their own.
bool SaveRecord(LoadSaveImpl& save, const Record& record)
{
    for (const FloatField& f : kSatisfactions)
        if (!save.WriteFloat(f.key, record.*f.field))
            return false;
    for (const CountField& f : kCounts)
        if (!save.WriteInt(f.key, record.*f.field))
            return false;
    if (!save.WriteDouble("parkvalue", record.parkvalue))
        return false;
    // The enum value indexes kAccounts directly. An account added to the enum without an entry in
    // the table would leave a null member pointer here.
    for (int32_t a = 0; a < EcoSimImpl::AccountCount; ++a)
        if (!save.WriteInt64(EcoSimImpl::AccountKey(static_cast<EcoSimImpl::Account>(a)),
                             record.*kAccounts[a]))
            return false;
    for (int32_t g = 0; g < EcoSimImpl::GoodCount; ++g)
        if (!save.WriteDouble(MonthlyKey(g), record.*kMonthly[g]))
            return false;
    for (const DateField& f : kDates)
        if (!save.WriteUShort(f.key, record.*f.field))
            return false;
    return true;
}

// Reads the keys of a record that the version holds; false at the first one missing.
bool LoadRecord(LoadSaveImpl& save, int32_t version, Record& record)
{
    for (const FloatField& f : kSatisfactions)
        if (!save.ReadFloat(f.key, record.*f.field))
            return false;
    for (const CountField& f : kCounts)
        if (!save.ReadInt(f.key, record.*f.field))
            return false;
    if (!save.ReadDouble("parkvalue", record.parkvalue))
        return false;
    for (int32_t a = 0; a < EcoSimImpl::AccountCount; ++a)
    {
        // A skipped account keeps the value the record was constructed with. Asking for the key
        // instead would make each save older than 40 count as damaged.
        if (a == EcoSimImpl::Marketing && version < kStatisticVersionMarketing)
            continue;
        if (!save.ReadValue(EcoSimImpl::AccountKey(static_cast<EcoSimImpl::Account>(a)),
                            record.*kAccounts[a]))
            return false;
    }
    // Example: version 40 reads no goods at all, version 43 reads them without eucalyptus, and
    // version 45 reads the full set.
    if (version >= kStatisticVersionMonthly)
        for (int32_t g = 0; g < EcoSimImpl::GoodCount; ++g)
        {
            if (g == EcoSimImpl::GoodEucalyptus && version < kStatisticVersionEucalyptus)
                continue;
            if (!save.ReadDouble(MonthlyKey(g), record.*kMonthly[g]))
                return false;
        }
    for (const DateField& f : kDates)
        if (!save.ReadUShort(f.key, record.*f.field))
            return false;
    return true;
}

// A refused section: a console entry, and false.
bool RefuseStatistic(uint32_t line, std::u16string_view text, int64_t value)
{
    ai::LogConsoleNumber(kStatisticSourceFile, line, text, value);
    return false;
}

void Wrap(int32_t& counter, int32_t step)
{
    // Signed overflow is undefined, so the sum is formed unsigned and wraps. A step of -1 becomes
    // 4294967295, and 5 + 4294967295 wraps to 4, which is the wanted subtraction.
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(step));
}

const Record& EmptyRecord()
{
    // A function static, so the reference GetMonthData hands out for a bad index stays valid after
    // the call.
    static const Record empty;
    return empty;
}
} // namespace

StatisticImpl::StatisticImpl()
{
    // Reaches GLOBALDATE through ResetTotals and StampDate, so the calendar must be usable before
    // this object is constructed.
    Reset();
}

StatisticImpl::~StatisticImpl() = default;

bool StatisticImpl::Init()
{
    // Leaves before a weighting is touched, so a missing item keeps the values already held.
    if (!ConfigObject::ItemExists(kStatisticSettingsItem, kStatisticSettingsFolder))
        return false;
    ConfigObject config(kStatisticSettingsItem, kStatisticSettingsFolder);
    // Required by the calls but not examined afterwards: a single missing key does not make Init
    // fail.
    bool found = false;
    m_AttractivenessWeighting =
        Config::GetFloat(config, "attractivenessweighting", found, m_AttractivenessWeighting);
    m_SellValueWeighting =
        Config::GetFloat(config, "sellvalueweighting", found, m_SellValueWeighting);
    m_VisitorWeighting = Config::GetFloat(config, "visitorweighting", found, m_VisitorWeighting);
    m_MaxParkValue = Config::GetFloat(config, "maxparkvalue", found, m_MaxParkValue);
    return true;
}

void StatisticImpl::Reset()
{
    m_ParkValue = 0.0;
    m_AnimalSatisfaction = m_VisitorSatisfaction = m_StaffSatisfaction = m_PlantSatisfaction = 0.0f;
    m_Visitors = m_Staffs = m_Animals = m_Buildings = m_Plants = m_Devices = 0;
    m_AverageTrainLevel = 0;
    ResetTotals();
    m_ObjectCounts.clear();
    m_PregnancyCounts.clear();
    m_BirthCounter.clear();
    m_TrainLevels.clear();
    // No record is made here. The next refresh finds the list empty and creates the first one.
    m_MonthData.clear();
}

void StatisticImpl::ResetTotals()
{
    m_TotalAnimals = m_TotalVisitors = m_TotalHiredStuff = m_TotalBuildingsAndDevices =
        m_TotalPlants = 0;
    // Resetting the totals also moves the stamps. Done between a calendar change and CloseMonth,
    // it would label the ending month's record with the new month.
    StampDate();
}

void StatisticImpl::StampDate()
{
    // The stamps remember the month the statistics are working on, even after the calendar has
    // moved on. They are 16 bits wide to match the record's fields.
    const GlobalDateImpl& date = GLOBALDATE();
    m_CurrentYear = static_cast<uint16_t>(date.GetYear());
    m_CurrentMonth = static_cast<uint16_t>(date.GetMonth());
}

uint32_t StatisticImpl::PreviewObjectId()
{
    return BUILDSYSTEM().PreviewObject();
}

// Current values ----------------------------------------------------------------------------

void StatisticImpl::Recount()
{
    // The counts are set to zero but the names stay, so names seen again reuse their entries. A
    // lookup gives 0 for a zeroed name just as for an unknown one.
    for (auto& [folder, names] : m_ObjectCounts)
        for (auto& [name, count] : names)
            count = 0;
    for (auto& [name, count] : m_PregnancyCounts)
        count = 0;
    m_Visitors = m_Staffs = m_Animals = m_Buildings = m_Plants = m_Devices = 0;
    m_AverageTrainLevel = 0;
    // Sums are gathered in double and narrowed only after the division, which keeps rounding small
    // over many objects.
    double animalSum = 0.0, visitorSum = 0.0, staffSum = 0.0, plantSum = 0.0;
    double trainSum = 0.0, attractivenessSum = 0.0;
    int64_t sellSum = 0;

    // Fetched once before the loop. Because 0 means no preview, the test below must check for it
    // before comparing ids.
    const uint32_t preview = PreviewObjectId();
    for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
    {
        if (!object || (preview != 0 && id == preview) ||
            object->GetBoolVariable(ENVIRONMENTANIMAL) || economy::IsOutsideZoo(*object))
            continue;
        bool found = false;
        const float satisfaction = object->FindFloatVariable(SATISFACTION, found);
        // Taken now because found is reused by later lookups. An object without a satisfaction
        // adds 0 yet still counts in the divisor: two animals, one at 0.8 and one without a value,
        // average 0.4.
        const double present = found ? static_cast<double>(satisfaction) : 0.0;
        // The first matching flag decides the category, so an object flagged both plant and
        // building would count as a plant only.
        if (object->GetBoolVariable(ANIMAL))
        {
            // Skips the rest of the loop body too, so a dead animal adds neither sell value nor
            // attractiveness and is missing from the per-name counts.
            if (economy::IsDead(*object))
                continue;
            bool pregnant = false;
            const int64_t gestation = object->FindInt64Variable(GESTATIONCOUNT, pregnant);
            // Both tests are needed: the variable may be absent, and a present one holds -1 when
            // there is no pregnancy. A count of 0 is therefore a pregnancy.
            if (pregnant && gestation != -1)
                ++m_PregnancyCounts[object->GetName()];
            ++m_Animals;
            animalSum += present;
            const float level = object->FindFloatVariable(TRAINLEVEL, found);
            // These keys are wide strings, unlike those of the other maps, so the name is
            // converted before it is stored.
            m_TrainLevels[NarrowToWide(object->GetName())] = economy::TruncateToInt32(level);
            trainSum += static_cast<double>(level);
        }
        else if (object->GetBoolVariable(VISITOR))
        {
            ++m_Visitors;
            visitorSum += present;
        }
        else if (object->GetBoolVariable(STAFF))
        {
            ++m_Staffs;
            staffSum += present;
        }
        else if (object->GetBoolVariable(PLANT))
        {
            ++m_Plants;
            plantSum += present;
        }
        else if (object->GetBoolVariable(BUILDING))
            ++m_Buildings;
        else if (object->GetBoolVariable(DEVICE) && !object->GetBoolVariable(WASTE))
            ++m_Devices;

        // Reached by each object that was not skipped, including those that match no category
        // above.
        const float attractiveness = object->FindFloatVariable(ATTRACTIVENESS, found);
        if (found)
            attractivenessSum += static_cast<double>(attractiveness);
        sellSum += GetSellValue(object);
        // Both lookups create what is missing, starting at 0, so a first object of a name ends at
        // 1.
        ++m_ObjectCounts[object->GetFolder()][object->GetName()];
    }

    // An empty category gives 0 instead of dividing by zero, which would put a NaN into the month
    // record.
    auto average = [](double sum, uint32_t count)
    { return count == 0 ? 0.0f : static_cast<float>(sum / static_cast<double>(count)); };
    m_AnimalSatisfaction = average(animalSum, m_Animals);
    m_VisitorSatisfaction = average(visitorSum, m_Visitors);
    m_StaffSatisfaction = average(staffSum, m_Staffs);
    m_PlantSatisfaction = average(plantSum, m_Plants);
    // Truncates, so levels 3 and 4 average 3.5 and give 3. A negative sum is raised to 0 first,
    // because converting a negative double to an unsigned type is undefined.
    m_AverageTrainLevel =
        m_Animals == 0 ? 0u : static_cast<uint32_t>(std::max(0.0, trainSum / m_Animals));

    // Example: money 1000 and sell value 500 at weighting 0.5 give 750, attractiveness 20 at 2
    // gives 40, and a visitor satisfaction sum of 10 at 3 gives 30, together 820. The visitor term
    // uses the sum, not the average, so more satisfied visitors raise the value.
    const double money = static_cast<double>(ECOSIM().GetMoneyAccount());
    const double value = (money + static_cast<double>(sellSum)) * m_SellValueWeighting +
                         static_cast<double>(m_AttractivenessWeighting) * attractivenessSum +
                         static_cast<double>(m_VisitorWeighting) * visitorSum;
    // Debt can make the sum negative; the stored value then stops at 0.
    m_ParkValue = value > 0.0 ? value : 0.0;

    // Must come last, since it copies the members computed above into the running month's record.
    CloseMonth(true);
}

double StatisticImpl::RatingOf(double value) const
{
    // A ceiling of 0 means the settings have given none, and the rating is then 0 whatever the
    // value.
    if (m_MaxParkValue == 0.0f)
        return 0.0;
    // Only the top is limited: with a ceiling of 1000, 1200 becomes 1000, while a negative
    // argument passes through unchanged.
    return std::min(value, static_cast<double>(m_MaxParkValue));
}

uint32_t StatisticImpl::GetObjectCount(const std::string& name, const std::string& folder) const
{
    // Uses find on both levels, so asking for an unknown folder or name adds no entry.
    const auto names = m_ObjectCounts.find(folder);
    if (names == m_ObjectCounts.end())
        return 0;
    const auto it = names->second.find(name);
    return it == names->second.end() ? 0 : it->second;
}

uint32_t StatisticImpl::GetPregnancyCount(const std::string& name) const
{
    const auto it = m_PregnancyCounts.find(name);
    return it == m_PregnancyCounts.end() ? 0 : it->second;
}

int32_t StatisticImpl::GetBirthCount(const std::string& name) const
{
    const auto it = m_BirthCounter.find(name);
    return it == m_BirthCounter.end() ? 0 : it->second;
}

int32_t StatisticImpl::GetTrainLevel(const std::u16string& name) const
{
    const auto it = m_TrainLevels.find(name);
    return it == m_TrainLevels.end() ? 0 : it->second;
}

// Totals ------------------------------------------------------------------------------------

bool StatisticImpl::CountInTotals(const GameObject& object, int32_t step)
{
    // Objects left out here return false, which also keeps AddToTotals from notifying the
    // objectives.
    if (object.GetBoolVariable(ENVIRONMENTANIMAL) || economy::IsOutsideZoo(object))
        return false;
    if (object.GetBoolVariable(ANIMAL))
        Wrap(m_TotalAnimals, step);
    else if (object.GetBoolVariable(VISITOR))
        Wrap(m_TotalVisitors, step);
    else if (object.GetBoolVariable(STAFF))
        Wrap(m_TotalHiredStuff, step);
    else if (object.GetBoolVariable(PLANT))
        Wrap(m_TotalPlants, step);
    // A separate test, not part of the chain above, so an object can count in a category and here
    // as well. Waste devices are included, unlike in Recount's device count.
    if (object.GetBoolVariable(BUILDING) || object.GetBoolVariable(DEVICE))
        Wrap(m_TotalBuildingsAndDevices, step);
    // True means the object passed the filter, even when it matched no category.
    return true;
}

void StatisticImpl::AddToTotals(const ObjectPtr& object)
{
    // The total is raised before the notification, so an objective that reads it sees the new
    // object included.
    if (object && CountInTotals(*object, 1))
        GAMEOBJECTIVES().NotifyObjectAdded(object);
}

void StatisticImpl::RemoveFromTotals(const ObjectPtr& object)
{
    if (object)
        CountInTotals(*object, -1);
}

void StatisticImpl::AddBirth(const ObjectPtr& object)
{
    // A name seen for the first time gets an entry of 0, which the step raises to 1.
    if (object)
        Wrap(m_BirthCounter[object->GetName()], 1);
}

// Month records -----------------------------------------------------------------------------

void StatisticImpl::FillLastRecord()
{
    // Needs at least one record, as back() on an empty vector is undefined. CloseMonth makes sure
    // of that on both of its paths.
    Record& record = m_MonthData.back();
    record.animalsatisfaction = m_AnimalSatisfaction;
    record.visitorsatisfaction = m_VisitorSatisfaction;
    record.staffsatisfaction = m_StaffSatisfaction;
    record.plantsatisfaction = m_PlantSatisfaction;
    record.visitors = m_Visitors;
    record.staffs = m_Staffs;
    record.animals = m_Animals;
    record.buildings = m_Buildings;
    record.plants = m_Plants;
    record.devices = m_Devices;
    record.parkvalue = m_ParkValue;
    // The economy is read at this moment, so the caller must fill the record before resetting the
    // monthly accounts.
    const EcoSimImpl& economy = ECOSIM();
    for (int32_t a = 0; a < EcoSimImpl::AccountCount; ++a)
        record.*kAccounts[a] = economy.GetAccount(static_cast<EcoSimImpl::Account>(a));
    for (int32_t g = 0; g < EcoSimImpl::GoodCount; ++g)
        record.*kMonthly[g] = economy.GetMonthly(static_cast<EcoSimImpl::Good>(g));
    record.monthcounter = static_cast<uint16_t>(GLOBALDATE().GetMonthsElapsed());
    // Taken from the stamps rather than the calendar, so a month being closed keeps its own date
    // even if the calendar already shows the next.
    record.year = m_CurrentYear;
    record.month = m_CurrentMonth;
}

void StatisticImpl::CloseMonth(bool refreshOnly)
{
    if (refreshOnly)
    {
        if (m_MonthData.empty())
            m_MonthData.emplace_back();
        // The record takes the stamps left by the previous call, and only then do they move to the
        // calendar's date.
        FillLastRecord();
        StampDate();
        return;
    }

    // The running month's provisional record gives way to its final one.
    if (!m_MonthData.empty() && m_MonthData.back().year == m_CurrentYear &&
        m_MonthData.back().month == m_CurrentMonth)
        m_MonthData.pop_back();

    EcoSimImpl& economy = ECOSIM();
    const uint32_t preview = PreviewObjectId();
    for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
    {
        // Excludes the same objects as the start of Recount's loop, but dead animals are not
        // skipped here.
        if (!object || (preview != 0 && id == preview) ||
            object->GetBoolVariable(ENVIRONMENTANIMAL) || economy::IsOutsideZoo(*object))
            continue;
        // Both lookups give pointers to the object's own values, null when absent, so the writes
        // below change the object itself.
        int32_t* maintenance = object->FindLongVariable(MAINTENANCE);
        int64_t* total = object->FindInt64Variable(MAINTENANCETOTAL);
        if (object->GetBoolVariable(OPEN) && maintenance && total)
        {
            *total = static_cast<int64_t>(static_cast<uint64_t>(*total) +
                                          static_cast<uint64_t>(int64_t{*maintenance}));
            // Booked before the record is filled and the accounts are reset, so the cost belongs
            // to the ending month.
            economy.BookMaintenanceCosts(*maintenance);
        }
        // Income restarts for closed objects too, as this does not depend on the open test above.
        if (int32_t* income = object->FindLongVariable(INCOME))
            *income = 0;
    }

    // Example: with January final and February provisional, February was removed above. Its final
    // record is added here and a blank one follows, giving January, February and the new month.
    m_MonthData.emplace_back();
    FillLastRecord();
    // Has to stand between the two records: earlier, the ending month would be stored with cleared
    // accounts; later, it would still work only until the next refresh copied the old amounts into
    // the new month.
    economy.ResetMonthlyAccounts();
    // Keeps the last record reserved for the running month, which GetAverageMonthly relies on when
    // it leaves the last one out.
    m_MonthData.emplace_back();
    StampDate();
}

const StatisticMonthRecord& StatisticImpl::GetMonthData(uint32_t index) const
{
    // The reference points into the vector, so it must not be kept across a call that adds or
    // removes records, such as CloseMonth.
    if (index < m_MonthData.size())
        return m_MonthData[index];
    LogFiles& log = LOGFILES();
    log.m_File = u"Application\\Source\\Statistic";
    log.m_Line = 499;
    log.LogDebug(false, u"Monthnumber is Out of Range");
    return EmptyRecord();
}

double StatisticImpl::GetAverageMonthly(int32_t good) const
{
    // Also guards the subtraction below: with no records, the unsigned size minus 1 would wrap to
    // a huge number.
    if (good < 0 || good >= EcoSimImpl::GoodCount || m_MonthData.size() <= 1)
        return 0.0;
    // Example: six records give five closed ones, so indices 2, 3 and 4 are summed and divided by
    // 3. With two records only index 0 is used and the divisor is 1.
    const size_t closed = m_MonthData.size() - 1;
    const size_t count = std::min<size_t>(closed, kAverageMonths);
    double sum = 0.0;
    for (size_t i = closed - count; i < closed; ++i)
        sum += m_MonthData[i].*kMonthly[good];
    return sum / static_cast<double>(count);
}

// Save game ---------------------------------------------------------------------------------

bool StatisticImpl::Save(int32_t)
{
    // The version argument is ignored; the newest layout is written each time.
    LoadSaveImpl& save = XMLDOCUMENT();
    LoadSaveImpl::ScopedSection section(kStatisticSection);
    if (!section.IsOpen())
        return false;
    if (!save.WriteLong("totalanimals", m_TotalAnimals) ||
        !save.WriteLong("totalvisitors", m_TotalVisitors) ||
        !save.WriteLong("totalhiredstuff", m_TotalHiredStuff) ||
        !save.WriteLong("totalbuildingsanddevices", m_TotalBuildingsAndDevices) ||
        !save.WriteLong("totalplants", m_TotalPlants))
        return false;
    {
        // The enclosing braces end this section before maxvisitors is written, which puts that key
        // back in the outer section where Load looks for it.
        LoadSaveImpl::ScopedSection births(kBirthSection);
        if (!births.IsOpen() ||
            !save.WriteLong("size", static_cast<int32_t>(m_BirthCounter.size())))
            return false;
        // By name, so that the same counters always make the same file.
        std::vector<std::pair<std::string, int32_t>> entries(m_BirthCounter.begin(),
                                                             m_BirthCounter.end());
        std::sort(entries.begin(), entries.end());
        for (size_t i = 0; i < entries.size(); ++i)
        {
            // Entries are named by position from 0, and Load opens the same names by counting up
            // to the saved size.
            LoadSaveImpl::ScopedSection entry(std::to_string(i));
            if (!entry.IsOpen() || !save.WriteString("name", entries[i].first) ||
                !save.WriteLong("value", entries[i].second))
                return false;
        }
    }
    if (!save.WriteLong("maxvisitors", m_MaxVisitors) ||
        !save.WriteLong("monthdatasize", static_cast<int32_t>(m_MonthData.size())))
        return false;
    // The running month's provisional record is saved as well; Load refreshes it through Recount.
    for (size_t i = 0; i < m_MonthData.size(); ++i)
    {
        LoadSaveImpl::ScopedSection record(std::to_string(i));
        if (!record.IsOpen())
            continue;
        if (!SaveRecord(save, m_MonthData[i]))
            return false;
    }
    return true;
}

bool StatisticImpl::Load(int32_t version)
{
    // Such saves predate the section, so this counts as success. Only the month records are
    // cleared.
    if (version < kStatisticFirstVersion)
    {
        m_MonthData.clear();
        return true;
    }
    LoadSaveImpl& save = XMLDOCUMENT();
    LoadSaveImpl::ScopedSection section(kStatisticSection);
    if (!section.IsOpen())
    {
        m_MonthData.clear();
        return false;
    }

    // Everything is read into a copy first: a damaged section leaves the statistics alone.
    int32_t totals[5] = {};
    // The order must match the assignments from totals at the end of this method.
    const char* const totalKeys[5] = {"totalanimals", "totalvisitors", "totalhiredstuff",
                                      "totalbuildingsanddevices", "totalplants"};
    if (version >= kVersionTotals)
        for (int32_t i = 0; i < 5; ++i)
            if (!save.ReadValue(totalKeys[i], totals[i]))
                return RefuseStatistic(__LINE__, u"Statistic: a total is missing", i);

    // Stays empty for versions before 39, and moving it into the member then clears the old
    // counters.
    std::unordered_map<std::string, int32_t> births;
    if (version >= kVersionBirths)
    {
        LoadSaveImpl::ScopedSection birthSection(kBirthSection);
        int32_t size = 0;
        if (!birthSection.IsOpen() || !save.ReadValue("size", size))
            return RefuseStatistic(__LINE__, u"Statistic: the birth counters are missing", 0);
        // The sign is tested first, because -1 cast to unsigned would be 4294967295. A declared
        // size of 3 with only two indexed entries is refused before the loop starts.
        if (size < 0 || size > kMaxBirthCounters ||
            save.IndexedChildren(static_cast<uint32_t>(size)).size() < static_cast<size_t>(size))
            return RefuseStatistic(__LINE__, u"Statistic: invalid birth counter count #", size);
        for (int32_t i = 0; i < size; ++i)
        {
            LoadSaveImpl::ScopedSection entry(std::to_string(i));
            std::string name;
            int32_t value = 0;
            if (!entry.IsOpen() || !save.ReadValue("name", name) || !save.ReadValue("value", value))
                return RefuseStatistic(__LINE__, u"Statistic: birth counter # is damaged", i);
            births[name] = value;
        }
    }

    int32_t maxVisitors = 0, size = 0;
    if (!save.ReadValue("maxvisitors", maxVisitors) || !save.ReadValue("monthdatasize", size))
        return RefuseStatistic(__LINE__, u"Statistic: the month record count is missing", 0);
    // Unlike the birth counters, this list may lack up to kMaxMissingListEntries entries. The
    // comparison is made in 64 bits so that adding the allowance cannot overflow.
    if (size < 0 || size > kMaxMonthRecords ||
        static_cast<int64_t>(size) >
            static_cast<int64_t>(save.IndexedChildren(static_cast<uint32_t>(size)).size()) +
                LoadSaveImpl::kMaxMissingListEntries)
        return RefuseStatistic(__LINE__, u"Statistic: invalid month record count #", size);
    // Sized in advance so that each record keeps its index even when another one is missing.
    std::vector<Record> records(static_cast<size_t>(size));
    for (int32_t i = 0; i < size; ++i)
    {
        LoadSaveImpl::ScopedSection record(std::to_string(i));
        // A section that does not open leaves its record at the constructed values, while one that
        // opens but lacks a required key refuses the whole load.
        if (record.IsOpen() && !LoadRecord(save, version, records[static_cast<size_t>(i)]))
            return RefuseStatistic(__LINE__, u"Statistic: month record # is damaged", i);
    }

    // From here on nothing returns early, so the members are replaced together. Older saves have
    // no totals and start again at 0.
    if (version >= kVersionTotals)
    {
        m_TotalAnimals = totals[0];
        m_TotalVisitors = totals[1];
        m_TotalHiredStuff = totals[2];
        m_TotalBuildingsAndDevices = totals[3];
        m_TotalPlants = totals[4];
    }
    else
        ResetTotals();
    m_BirthCounter = std::move(births);
    m_MaxVisitors = maxVisitors;
    m_MonthData = std::move(records);
    // The running month is the loaded calendar's, not the one of the game played before.
    StampDate();
    // Runs after the records are in place, since it overwrites the last of them with values from
    // the present objects and economy, or creates one if the save held none.
    Recount();
    return true;
}
