#pragma once
// One month of the zoo's statistics: a snapshot of the current values of the statistics and of
// the economy's accounts and monthly consumptions. The key of each field in the save section
// "monthdata" is its name. A new record has every field 0.
#include <cstdint>

struct StatisticMonthRecord
{
    float animalsatisfaction = 0.0f;
    float visitorsatisfaction = 0.0f;
    float staffsatisfaction = 0.0f;
    float plantsatisfaction = 0.0f;
    uint32_t visitors = 0;
    uint32_t staffs = 0;
    uint32_t animals = 0;
    uint32_t buildings = 0;
    uint32_t plants = 0;
    uint32_t devices = 0;
    double parkvalue = 0.0;
    // The economy's fifteen money accounts, in their order (EcoSimImpl::Account).
    int64_t moneyaccount = 0;
    int64_t buildcostsaccount = 0;
    int64_t entrymoneyaccount = 0;
    int64_t backrefundingaccount = 0;
    int64_t conversionaccount = 0;
    int64_t donationsaccount = 0;
    int64_t animalcostsaccount = 0;
    int64_t animalsellaccount = 0;
    int64_t forageacquisitionaccount = 0;
    int64_t watercostsaccount = 0;
    int64_t garbagecostsaccount = 0;
    int64_t maintenancecostsaccount = 0;
    int64_t landacquisitionaccount = 0;
    int64_t surplusaccount = 0;
    int64_t marketingaccount = 0;
    // The economy's monthly consumption of each good, in their order (EcoSimImpl::Good).
    double monthlyforage = 0.0;
    double monthlyfruit = 0.0;
    double monthlyvegetable = 0.0;
    double monthlygrain = 0.0;
    double monthlyflesh = 0.0;
    double monthlyfish = 0.0;
    double monthlygene = 0.0;
    double monthlywater = 0.0;
    double monthlybamboo = 0.0;
    double monthlyeucalyptus = 0.0;
    // Whole 30-day months since the start of the game when the record was written.
    uint16_t monthcounter = 0;
    uint16_t year = 0;
    uint16_t month = 0;
};
