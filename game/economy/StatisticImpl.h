#pragma once
// The zoo's statistics: the current values (counts, average satisfactions and training level,
// zoo value), recomputed once per game day by Recount; the per-name counts the objectives ask
// for; the running totals of the objects that entered the zoo and the births per name; and one
// month record per game month, the last being the running month's, refreshed by every recount
// and closed by the calendar's month change (CloseMonth: maintenance, final record, monthly
// reset of the economy, new record).
//
// Environment animals and objects outside the zoo (on a cell locked for building) are never
// counted. The records, the totals, the birth counters and `maxvisitors` are saved in the
// section "monthdata". Main thread only.
#include "game/economy/StatisticMonthRecord.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class GameObject;

class StatisticImpl
{
public:
    using ObjectPtr = std::shared_ptr<GameObject>;
    using CountMap = std::unordered_map<std::string, uint32_t>;

    // Limits for what a save game may declare.
    static constexpr int32_t kMaxMonthRecords = 65535;
    static constexpr int32_t kMaxBirthCounters = 65536;

    StatisticImpl();
    virtual ~StatisticImpl();
    StatisticImpl(const StatisticImpl&) = delete;
    StatisticImpl& operator=(const StatisticImpl&) = delete;

    // Reads the weightings and the ceiling of the zoo value from the settings item "statistic"
    // of the object file "."; false when the item is missing.
    bool Init();
    // Clears the current values, the totals, the maps and the month records; the settings and
    // `maxvisitors` stay.
    void Reset();
    // Recomputes the current values from the game objects, then refreshes the running month's
    // record.
    void Recount();
    // refreshOnly: fills the running month's record (made when there is none). Otherwise the
    // month close: books the maintenance of every open object, writes the ending month's
    // record, resets the economy's monthly accounts and starts the new month's record.
    void CloseMonth(bool refreshOnly);

    // Counts the object in the running totals (then tells the objectives), or takes it out.
    void AddToTotals(const ObjectPtr& object);
    void RemoveFromTotals(const ObjectPtr& object);
    // Totals 0; the year and month stamps from the calendar.
    void ResetTotals();
    // One more birth of the object's name.
    void AddBirth(const ObjectPtr& object);

    // Per-name counts; 0 for a name (or folder) never counted.
    uint32_t GetObjectCount(const std::string& name, const std::string& folder) const;
    uint32_t GetPregnancyCount(const std::string& name) const;
    int32_t GetBirthCount(const std::string& name) const;
    int32_t GetTrainLevel(const std::u16string& name) const;

    // The zoo value capped at `maxparkvalue`; 0 while that is 0.
    double GetRating() const { return RatingOf(m_ParkValue); }
    double RatingOf(double value) const;
    float GetMaxParkValue() const { return m_MaxParkValue; }
    int32_t GetMaxVisitors() const { return m_MaxVisitors; }
    void SetMaxVisitors(int32_t value) { m_MaxVisitors = value; }

    float GetAnimalSatisfaction() const { return m_AnimalSatisfaction; }
    float GetVisitorSatisfaction() const { return m_VisitorSatisfaction; }
    float GetStaffSatisfaction() const { return m_StaffSatisfaction; }
    float GetPlantSatisfaction() const { return m_PlantSatisfaction; }
    uint32_t GetVisitorCount() const { return m_Visitors; }
    uint32_t GetAnimalCount() const { return m_Animals; }
    uint32_t GetAverageTrainLevel() const { return m_AverageTrainLevel; }
    int32_t GetTotalAnimals() const { return m_TotalAnimals; }
    int32_t GetTotalVisitors() const { return m_TotalVisitors; }
    int32_t GetTotalStaff() const { return m_TotalHiredStuff; }
    int32_t GetTotalBuildingsAndDevices() const { return m_TotalBuildingsAndDevices; }
    int32_t GetTotalPlants() const { return m_TotalPlants; }

    // Month records -------------------------------------------------------------------------
    uint32_t GetMonthDataSize() const { return static_cast<uint32_t>(m_MonthData.size()); }
    // Replaces the month records and the ceiling of the zoo value (a made history: the
    // statistics screen's tests).
    void SetMonthData(std::vector<StatisticMonthRecord> records) { m_MonthData = std::move(records); }
    void SetMaxParkValue(float value) { m_MaxParkValue = value; }
    // The record at the index; past the end an empty record, after a debug-log entry.
    const StatisticMonthRecord& GetMonthData(uint32_t index) const;
    // The average of a good's monthly consumption (EcoSimImpl::Good) over at most three closed
    // months before the running one; 0 with fewer than two records.
    double GetAverageMonthly(int32_t good) const;
    double GetAverageMonthlyForage() const { return GetAverageMonthly(0); }
    double GetAverageMonthlyFruit() const { return GetAverageMonthly(1); }
    double GetAverageMonthlyVegetable() const { return GetAverageMonthly(2); }
    double GetAverageMonthlyGrain() const { return GetAverageMonthly(3); }
    double GetAverageMonthlyFlesh() const { return GetAverageMonthly(4); }
    double GetAverageMonthlyFish() const { return GetAverageMonthly(5); }
    double GetAverageMonthlyGene() const { return GetAverageMonthly(6); }
    double GetAverageMonthlyWater() const { return GetAverageMonthly(7); }
    double GetAverageMonthlyBamboo() const { return GetAverageMonthly(8); }
    double GetAverageMonthlyEucalyptus() const { return GetAverageMonthly(9); }

    // The section "monthdata". Save returns false at the first value or section it cannot
    // write. Load reads by the save game's version; a damaged section (a missing value, a
    // count that is negative, too large or beyond what the file holds) is refused with a log
    // entry and leaves the statistics as they were.
    bool Save(int32_t version = 0);
    bool Load(int32_t version);

    // The names other parts of the game use for the same operations.
    void MonthlyUpdate(int32_t refreshOnly) { CloseMonth(refreshOnly != 0); }
    void DailyUpdate() { Recount(); }
    void UpdateCurrentValues() { Recount(); }
    void ClearTotals() { ResetTotals(); }
    double GetScore() const { return GetRating(); }
    double CapParkValue(double value) const { return RatingOf(value); }
    int32_t GetTotalHiredStaff() const { return GetTotalStaff(); }
    double GetAverageForageConsumption() const { return GetAverageMonthlyForage(); }
    double GetAverageFruitConsumption() const { return GetAverageMonthlyFruit(); }
    double GetAverageVegetableConsumption() const { return GetAverageMonthlyVegetable(); }
    double GetAverageGrainConsumption() const { return GetAverageMonthlyGrain(); }
    double GetAverageFleshConsumption() const { return GetAverageMonthlyFlesh(); }
    double GetAverageFishConsumption() const { return GetAverageMonthlyFish(); }
    double GetAverageGeneConsumption() const { return GetAverageMonthlyGene(); }
    double GetAverageWaterConsumption() const { return GetAverageMonthlyWater(); }
    double GetAverageBambooConsumption() const { return GetAverageMonthlyBamboo(); }

private:
    // Adds (+1) or takes back (-1) the object in the totals; false when it is not counted.
    bool CountInTotals(const GameObject& object, int32_t step);
    void FillLastRecord();
    void StampDate();
    // The id of the build system's preview object, never counted; 0 when there is none.
    static uint32_t PreviewObjectId();

    std::unordered_map<std::string, CountMap> m_ObjectCounts;
    CountMap m_PregnancyCounts;
    std::unordered_map<std::string, int32_t> m_BirthCounter;
    std::unordered_map<std::u16string, int32_t> m_TrainLevels;
    float m_AttractivenessWeighting = 0.0f;
    float m_SellValueWeighting = 0.0f;
    float m_VisitorWeighting = 0.0f;
    float m_MaxParkValue = 0.0f;
    float m_AnimalSatisfaction = 0.0f;
    float m_VisitorSatisfaction = 0.0f;
    float m_StaffSatisfaction = 0.0f;
    float m_PlantSatisfaction = 0.0f;
    uint32_t m_Visitors = 0;
    uint32_t m_Staffs = 0;
    uint32_t m_Animals = 0;
    uint32_t m_Buildings = 0;
    uint32_t m_Plants = 0;
    uint32_t m_Devices = 0;
    double m_ParkValue = 0.0;
    std::vector<StatisticMonthRecord> m_MonthData;
    int32_t m_MaxVisitors = 100;
    uint32_t m_AverageTrainLevel = 0;
    int32_t m_TotalAnimals = 0;
    int32_t m_TotalVisitors = 0;
    int32_t m_TotalHiredStuff = 0;
    int32_t m_TotalBuildingsAndDevices = 0;
    int32_t m_TotalPlants = 0;
    uint16_t m_CurrentYear = 0;
    uint16_t m_CurrentMonth = 0;
};

TAMBER_DECLARE_SYSTEM(STATISTIC, StatisticImpl)
