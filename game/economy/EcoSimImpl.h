#pragma once
// The zoo's bookkeeping: the cash balance, fourteen monthly money accounts, ten stocks of goods
// (animal food, water and genetic material) with this month's consumption of each, the flop
// level (the five warning stages as the money runs out) and the sandbox flag.
//
// Nothing here runs on its own except the daily flop-level check: the build tools book
// purchases and sales, the AI controllers add and consume goods, visitors pay fees, marketing
// and the statistics' month close book their costs, the month close reads and then zeroes the
// monthly accounts (ResetMonthlyAccounts), and the save game stores everything in "ecosim".
//
// Money amounts are whole currency units in signed 64 bits, with no bound: the balance may go
// negative and bookings are never refused; callers that must not overspend ask the balance and
// the sandbox flag first. Outside sandbox mode a stock never goes below 0. Main thread only.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <string>

class GameObject;

// clang-format off
// The account stems in the order of their save keys after the balance ("moneyaccount").
#define TAMBER_ECOSIM_ACCOUNTS(X)                                                              \
    X(BuildCosts)                                                                              \
    X(EntryMoney)                                                                              \
    X(BackRefunding)                                                                           \
    X(Conversion)                                                                              \
    X(Donations)                                                                               \
    X(AnimalCosts)                                                                             \
    X(AnimalSell)                                                                              \
    X(ForageAcquisition)                                                                       \
    X(WaterCosts)                                                                              \
    X(GarbageCosts)                                                                            \
    X(MaintenanceCosts)                                                                        \
    X(LandAcquisition)                                                                         \
    X(Surplus)                                                                                 \
    X(Marketing)

// The goods in the order of their save keys.
#define TAMBER_ECOSIM_GOODS(X)                                                                 \
    X(Forage)                                                                                  \
    X(Fruit)                                                                                   \
    X(Vegetable)                                                                               \
    X(Grain)                                                                                   \
    X(Flesh)                                                                                   \
    X(Fish)                                                                                    \
    X(Gene)                                                                                    \
    X(Water)                                                                                   \
    X(Bamboo)                                                                                  \
    X(Eucalyptus)
// clang-format on

class EcoSimImpl
{
public:
    using ObjectPtr = std::shared_ptr<GameObject>;

    // The fifteen money accounts; Money is the balance.
    enum Account : int32_t
    {
        Money,
#define TAMBER_ECOSIM_ACCOUNT_ENUM(Stem) Stem,
        TAMBER_ECOSIM_ACCOUNTS(TAMBER_ECOSIM_ACCOUNT_ENUM)
#undef TAMBER_ECOSIM_ACCOUNT_ENUM
            AccountCount
    };
    enum Good : int32_t
    {
#define TAMBER_ECOSIM_GOOD_ENUM(Stem) Good##Stem,
        TAMBER_ECOSIM_GOODS(TAMBER_ECOSIM_GOOD_ENUM)
#undef TAMBER_ECOSIM_GOOD_ENUM
            GoodCount
    };
    static constexpr int32_t kFlopStages = 5;
    static constexpr int32_t kNoFlopLevel = -1;
    static constexpr int64_t kStartMoney = 100000;
    static constexpr double kStartStock = 100000.0;

    // "moneyaccount" ... "marketingaccount".
    static const char* AccountKey(Account account);
    // "forage" ... "eucalyptus".
    static const char* GoodName(Good good);

    EcoSimImpl();
    virtual ~EcoSimImpl();
    EcoSimImpl(const EcoSimImpl&) = delete;
    EcoSimImpl& operator=(const EcoSimImpl&) = delete;

    // Reads the flop thresholds and the egg sell factor from the settings item "ecosim" of the
    // object file "."; false when the item is missing.
    bool Init();
    // The section "ecosim"; false when it cannot be created. The version is not used.
    bool Save(int32_t version = 0);
    // Reset, then the section "ecosim" by the save game's version; absent keys keep their
    // reset values. Always true.
    bool Load(int32_t version);
    // Balance and stocks 100000 (gene 0), flop level -1, sandbox off, monthly accounts 0. The
    // flop thresholds stay.
    void Reset();
    // Zeroes accounts 2 to 15 and the monthly consumptions; the balance and the stocks stay.
    void ResetMonthlyAccounts();

    // Money ---------------------------------------------------------------------------------
    int64_t GetAccount(Account account) const { return m_Accounts[account]; }
    int64_t SetAccount(Account account, int64_t value) { return m_Accounts[account] = value; }
    int64_t GetMoneyAccount() const { return m_Accounts[Money]; }
    void SetMoneyAccount(int64_t value) { m_Accounts[Money] = value; }
    // clang-format off
#define TAMBER_ECOSIM_ACCOUNT_ACCESS(Stem)                                                     \
    int64_t Get##Stem##Account() const { return m_Accounts[Stem]; }                            \
    int64_t Set##Stem##Account(int64_t value) { return m_Accounts[Stem] = value; }
    TAMBER_ECOSIM_ACCOUNTS(TAMBER_ECOSIM_ACCOUNT_ACCESS)
#undef TAMBER_ECOSIM_ACCOUNT_ACCESS
    // clang-format on

    // A booking into an account (EntryMoney to Marketing): income raises the balance and the
    // surplus, costs lower them, forage acquisition also counts as maintenance, back refunding
    // and the surplus move only themselves. Unbook is the exact reverse.
    void Book(Account account, int64_t amount);
    void Unbook(Account account, int64_t amount);
    // clang-format off
#define TAMBER_ECOSIM_BOOKING(Stem)                                                            \
    void Book##Stem(int64_t amount) { Book(Stem, amount); }                                    \
    void Unbook##Stem(int64_t amount) { Unbook(Stem, amount); }
    TAMBER_ECOSIM_ACCOUNTS(TAMBER_ECOSIM_BOOKING)
#undef TAMBER_ECOSIM_BOOKING
    // clang-format on

    // A build purchase (buy) or sale of price x factor, rounded half up. A sale that takes back
    // a purchase (undo) lowers the build costs, any other sale counts as back refunding.
    // Nothing is booked while the level editor is on. Always true.
    bool BookBuild(int32_t price, float factor, bool buy, bool undo);
    // The purchase or sale of a priced object: the price when buy differs from undo, else its
    // sell value. Animals go to the animal accounts (no factor), everything else through
    // BookBuild. False when the object has no PRICE.
    bool BookObject(const ObjectPtr& object, float factor, bool buy, bool undo);
    // A visitor pays the object's FEE: out of its MONEY, into the object's INCOME and
    // INCOMETOTAL, into entry money at a GATE or conversion elsewhere, and the balance.
    void PayFee(const ObjectPtr& visitor, const ObjectPtr& object);
    // The fee exceeds what the visitor accepts (MAXFEE x SATISFACTION < FEE); never in sandbox
    // mode. A door is judged by its building.
    bool IsOverpriced(const ObjectPtr& visitor, const ObjectPtr& object) const;
    // The visitor may use the object: not overpriced (sandbox or not), and either the object
    // hands out money or the visitor has the fee. A door is judged by its building.
    bool CanVisitorPay(const ObjectPtr& visitor, const ObjectPtr& object) const;

    // Goods: Add… adds to the stock; Consume… takes from it and returns what it took (outside
    // sandbox mode never more than there is, the stock stopping at 0) and counts that as this
    // month's consumption.
    float Consume(Good good, float amount);
    void Add(Good good, float amount) { m_Stocks[good] += static_cast<double>(amount); }
    double GetStock(Good good) const { return m_Stocks[good]; }
    double GetMonthly(Good good) const { return m_Monthly[good]; }
    // clang-format off
#define TAMBER_ECOSIM_GOOD_ACCESS(Stem)                                                        \
    void Add##Stem(float amount) { Add(Good##Stem, amount); }                                  \
    float Consume##Stem(float amount) { return Consume(Good##Stem, amount); }                  \
    double Get##Stem##Account() const { return m_Stocks[Good##Stem]; }                         \
    double GetMonthly##Stem() const { return m_Monthly[Good##Stem]; }
    TAMBER_ECOSIM_GOODS(TAMBER_ECOSIM_GOOD_ACCESS)
#undef TAMBER_ECOSIM_GOOD_ACCESS
    // clang-format on

    // Sandbox mode: stocks may go negative, nothing is overpriced, no flop level is reached.
    void SetSandboxMode(bool on) { m_Sandbox = on; }
    bool GetSandboxMode() const { return m_Sandbox; }

    // Flop levels ---------------------------------------------------------------------------
    // The daily check: enters the deepest stage whose threshold the balance has fallen below
    // when it is deeper than the current one (sound, message box, marketing stopped from stage
    // 1 on, objects closed), keeps the level while the balance stays below threshold 0, and
    // returns silently to -1 otherwise or in sandbox mode.
    void UpdateFlopLevel();
    // True in sandbox mode or when the balance is at least threshold `stage` (0 to 4); false
    // for any other stage.
    bool IsAboveFlopLevel(int32_t stage) const;
    bool IsAboveFlopLevel0() const { return IsAboveFlopLevel(0); }
    bool IsAboveFlopLevel1() const { return IsAboveFlopLevel(1); }
    bool IsAboveFlopLevel2() const { return IsAboveFlopLevel(2); }
    bool IsAboveFlopLevel3() const { return IsAboveFlopLevel(3); }
    bool IsAboveFlopLevel4() const { return IsAboveFlopLevel(4); }
    int32_t GetFlopLevel() const { return m_FlopLevel; }
    int32_t GetFlopThreshold(int32_t stage) const;

    // The names the AI controllers use for the same operations.
    void PayMarketing(int64_t amount) { BookMarketing(amount); }
    void DailyUpdate() { UpdateFlopLevel(); }
    void AddDonation(int64_t amount) { BookDonations(amount); }
    void ChargeFoodProduction(int64_t cost) { BookForageAcquisition(cost); }
    void ChargeEntranceFee(const ObjectPtr& visitor, const ObjectPtr& entrance)
    {
        PayFee(visitor, entrance);
    }
    bool CanAfford(const ObjectPtr& visitor, const ObjectPtr& object) const
    {
        return CanVisitorPay(visitor, object);
    }

protected:
    // Plays a warning sound of the "." folder once at volume 0.4.
    virtual void PlaySound(const std::string& name);

private:
    void EnterFlopLevel(int32_t stage);

    int64_t m_Accounts[AccountCount] = {};
    double m_Stocks[GoodCount] = {};
    double m_Monthly[GoodCount] = {};
    int32_t m_FlopLevel = kNoFlopLevel;
    int32_t m_FlopThresholds[kFlopStages] = {};
    bool m_Sandbox = false;
};

TAMBER_DECLARE_SYSTEM(ECOSIM, EcoSimImpl)

// The money the object fetches when sold: half its PRICE, or PRICE x SATISFACTION, or
// (1 - DECAY) x PRICE, doubled for a mutant, raised by the training level; 0 without a PRICE
// and for a dead animal.
int32_t GetSellValue(const std::shared_ptr<GameObject>& object);
inline int32_t GetSaleValue(const std::shared_ptr<GameObject>& object)
{
    return GetSellValue(object);
}
// The process-wide setting "eggsellfactor" of the economy's settings (default 1.0); kept for
// the hatching, which does not use it yet.
float& EggSellFactor();
