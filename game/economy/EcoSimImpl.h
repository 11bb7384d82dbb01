#pragma once
// The economy: the zoo's money and its accounts.
// TODO: only the calls of the calendar and the marketing campaigns: the marketing charge on the
// money account, the current period's balance and the marketing expenses, and the save game's
// calls: the element "ecosim" is written empty and read without values, the monthly reset
// zeroes the period's balance and the marketing expenses. The other accounts, the daily
// book-keeping, the stocks of goods, fees and the accounts' save-game values come with the
// economy.
#include "game/shell/Singleton.h"

#include <cstdint>

class EcoSimImpl
{
public:
    EcoSimImpl() = default;
    virtual ~EcoSimImpl() = default;

    // Takes the amount from the money account and the current period's balance and adds it to
    // the marketing expenses.
    void PayMarketing(int64_t amount);
    // The economy's book-keeping at a new game day.
    void DailyUpdate();

    int64_t GetMoney() const { return m_Money; }
    int64_t GetPeriodBalance() const { return m_PeriodBalance; }
    int64_t GetMarketingExpenses() const { return m_MarketingExpenses; }

    // The element "ecosim" of the save game.
    bool Save(int32_t version);
    bool Load(int32_t version);
    // Zeroes every account except the money balance.
    void ResetMonthlyAccounts();
    // Sets the accounts to their starting values.
    void Reset();

private:
    int64_t m_Money = 0;
    int64_t m_PeriodBalance = 0;
    int64_t m_MarketingExpenses = 0;
};

TAMBER_DECLARE_SYSTEM(ECOSIM, EcoSimImpl)
