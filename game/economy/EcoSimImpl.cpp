/*
 * Keeps the zoo's cash balance, money accounts and stocks of goods, and warns the player in stages
 * as the balance sinks. Bookings arrive through Book, BookBuild, BookObject and PayFee, which
 * change the account concerned and, where the kind of booking calls for it, the balance and the
 * surplus with it. UpdateFlopLevel compares the balance with the thresholds read by Init, so Init
 * has to run before the first check; EnterFlopLevel then carries out the consequences of a new
 * stage. Save and Load share the key tables below, and Load starts from Reset so that values
 * absent from an older save keep their starting amounts.
 */
#include "game/economy/EcoSimImpl.h"

#include "game/ai/AILog.h"
#include "game/ai/AIMarketingSystemImpl.h"
#include "game/ai/NeedTables.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/construction/LinkedObjects.h"
#include "game/data/ConfigObject.h"
#include "game/data/Conversions.h"
#include "game/economy/EconomyHelpers.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/LanguageImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/ParameterKeys.h"

#include <string>

TAMBER_DEFINE_SYSTEM(ECOSIM, EcoSimImpl)

namespace
{
constexpr char16_t kSourceFile[] = u".\\Source\\EcoSim";
constexpr char kSettingsItem[] = "ecosim";
constexpr char kSettingsFolder[] = ".";
constexpr char kSection[] = "ecosim";
// The need "money": objects offering it hand money out instead of charging.
constexpr int32_t kNeedMoney = 43;

// Save-game versions that added values to the section.
constexpr int32_t kFirstVersion = 8;
constexpr int32_t kVersionStocks = 22;
constexpr int32_t kVersionMonthly = 26;
constexpr int32_t kVersionFlopLevel = 31;
constexpr int32_t kVersionMarketing = 40;
constexpr int32_t kVersionEucalyptus = 45;

// Indexed by Account and used as save keys, so order and spelling must stay in step with the enum.
// A changed string would orphan the value in existing saves, and a missing one would leave a null
// pointer at the end of the table without a compile error.
const char* const kAccountKeys[EcoSimImpl::AccountCount] = {
    "moneyaccount",           "buildcostsaccount",   "entrymoneyaccount",
    "backrefundingaccount",   "conversionaccount",   "donationsaccount",
    "animalcostsaccount",     "animalsellaccount",   "forageacquisitionaccount",
    "watercostsaccount",      "garbagecostsaccount", "maintenancecostsaccount",
    "landacquisitionaccount", "surplusaccount",      "marketingaccount",
};
// Each name yields two save keys: "forage" becomes "forageaccount" for the stock and
// "monthlyforage" for the consumption.
const char* const kGoodNames[EcoSimImpl::GoodCount] = {
    "forage", "fruit", "vegetable", "grain",  "flesh",
    "fish",   "gene",  "water",     "bamboo", "eucalyptus",
};

// How a booking into an account moves the balance and the surplus.
enum class BookingKind
{
    Income,  // account, balance and surplus rise
    Cost,    // account rises, balance and surplus fall
    Forage,  // a cost that also counts as maintenance
    OwnOnly, // only the account itself
};

// An account not listed here counts as a cost, which is also what a newly added one would become.
// BuildCosts and BackRefunding are OwnOnly because BookBuild moves the balance and the surplus
// beside them itself; booking them as cost or income would be a different operation.
BookingKind KindOf(EcoSimImpl::Account account)
{
    switch (account)
    {
    case EcoSimImpl::EntryMoney:
    case EcoSimImpl::Conversion:
    case EcoSimImpl::Donations:
    case EcoSimImpl::AnimalSell:
        return BookingKind::Income;
    case EcoSimImpl::ForageAcquisition:
        return BookingKind::Forage;
    case EcoSimImpl::BackRefunding:
    case EcoSimImpl::Surplus:
    case EcoSimImpl::Money:
    case EcoSimImpl::BuildCosts:
    case EcoSimImpl::AccountCount:
        return BookingKind::OwnOnly;
    default:
        return BookingKind::Cost;
    }
}

// Money has no bound: sums wrap rather than overflow, whatever a save game held.
void AddTo(int64_t& account, int64_t amount)
{
    // The addition runs in unsigned arithmetic, where wrapping is defined, while signed overflow
    // is not. The largest amount plus 1 becomes the smallest.
    account = static_cast<int64_t>(static_cast<uint64_t>(account) + static_cast<uint64_t>(amount));
}

int64_t Negated(int64_t amount)
{
    // Subtracting from 0 in unsigned form also covers the smallest 64-bit number, which has no
    // positive counterpart and simply stays itself.
    return static_cast<int64_t>(0 - static_cast<uint64_t>(amount));
}

float g_EggSellFactor = 1.0f;

// The object a fee check judges: a door stands for the first building linked to it.
std::shared_ptr<GameObject> FeeObject(const std::shared_ptr<GameObject>& object)
{
    if (!object || !object->GetBoolVariable(DOOR))
        return object;
    const uint32_t building = LinkedObjects::FindFirst(object, BUILDING, 0);
    std::shared_ptr<GameObject> found;
    // A link to an object that can no longer be found falls through, and the door is then judged
    // by its own variables.
    if (building != 0 && GAMEOBJECTMANAGER().GetObjectById(building, found) && found)
        return found;
    return object;
}

// Drops the found flag, so a missing variable and a stored 0 look alike. Callers for which the
// difference matters ask HasLongVariable first, as the fee and price checks do.
int32_t LongOf(const GameObject& object, int32_t variable)
{
    bool found = false;
    return object.FindLongVariable(variable, found);
}

// MAXFEE x SATISFACTION < FEE, in single precision; missing variables read as 0.
bool FeeAboveAccepted(const GameObject& visitor, const GameObject& object)
{
    bool found = false;
    const float satisfaction = visitor.FindFloatVariable(SATISFACTION, found);
    const float accepted = static_cast<float>(LongOf(object, MAXFEE)) * satisfaction;
    // The comparison is strict: with MAXFEE 20 and SATISFACTION 0.5 the visitor accepts 10, so a
    // fee of 10 passes and 11 is too much.
    return accepted < static_cast<float>(LongOf(object, FEE));
}
} // namespace

float& EggSellFactor()
{
    return g_EggSellFactor;
}

const char* EcoSimImpl::AccountKey(Account account)
{
    return account >= 0 && account < AccountCount ? kAccountKeys[account] : "";
}

const char* EcoSimImpl::GoodName(Good good)
{
    return good >= 0 && good < GoodCount ? kGoodNames[good] : "";
}

EcoSimImpl::EcoSimImpl()
{
    Reset();
}

EcoSimImpl::~EcoSimImpl() = default;

bool EcoSimImpl::Init()
{
    // A missing item leaves the thresholds and the egg factor as they were. Single missing keys
    // fall back to 0 and 1.0 instead and don't make Init fail.
    if (!ConfigObject::ItemExists(kSettingsItem, kSettingsFolder))
        return false;
    ConfigObject config(kSettingsItem, kSettingsFolder);
    bool found = false;
    for (int32_t stage = 0; stage < kFlopStages; ++stage)
        m_FlopThresholds[stage] =
            Config::GetInt(config, "floplevel" + std::to_string(stage), found, 0);
    g_EggSellFactor = Config::GetFloat(config, "eggsellfactor", found, 1.0f);
    return true;
}

void EcoSimImpl::Reset()
{
    // Set separately because ResetMonthlyAccounts, called at the end, leaves the balance alone.
    m_Accounts[Money] = kStartMoney;
    for (int32_t good = 0; good < GoodCount; ++good)
        m_Stocks[good] = good == GoodGene ? 0.0 : kStartStock;
    m_FlopLevel = kNoFlopLevel;
    m_Sandbox = false;
    ResetMonthlyAccounts();
}

void EcoSimImpl::ResetMonthlyAccounts()
{
    // Starting at BuildCosts skips Money, the first enumerator, so the month close can use this
    // without touching the cash.
    for (int32_t account = BuildCosts; account < AccountCount; ++account)
        m_Accounts[account] = 0;
    for (double& monthly : m_Monthly)
        monthly = 0.0;
}

// Save game -------------------------------------------------------------------------------

bool EcoSimImpl::Save(int32_t)
{
    LoadSaveImpl::ScopedSection section(kSection);
    if (!section.IsOpen())
        return false;
    LoadSaveImpl& save = XMLDOCUMENT();
    // Everything is written whatever version is passed in; sorting out which values a save
    // contains is left to Load.
    for (int32_t account = 0; account < AccountCount; ++account)
        save.WriteInt64(kAccountKeys[account], m_Accounts[account]);
    for (int32_t good = 0; good < GoodCount; ++good)
        save.WriteDouble(std::string(kGoodNames[good]) + "account", m_Stocks[good]);
    for (int32_t good = 0; good < GoodCount; ++good)
        save.WriteDouble(std::string("monthly") + kGoodNames[good], m_Monthly[good]);
    save.WriteLong("floplevel", m_FlopLevel);
    save.WriteBool("sandboxmode", m_Sandbox);
    return true;
}

bool EcoSimImpl::Load(int32_t version)
{
    // Comes before the version check, so a save that is too old or lacks the section gives a fresh
    // economy instead of the figures of the game played before.
    Reset();
    if (version < kFirstVersion)
        return true;
    LoadSaveImpl::ScopedSection section(kSection);
    if (!section.IsOpen())
        return true;
    LoadSaveImpl& save = XMLDOCUMENT();
    // Stops short of Marketing, which has a version check of its own. This relies on Marketing
    // being the last account.
    for (int32_t account = 0; account < Marketing; ++account)
        save.ReadValue(kAccountKeys[account], m_Accounts[account]);
    if (version >= kVersionMarketing)
        save.ReadValue(kAccountKeys[Marketing], m_Accounts[Marketing]);
    // The stocks and consumptions of the first nine goods; eucalyptus came later.
    if (version >= kVersionStocks)
        for (int32_t good = 0; good < GoodEucalyptus; ++good)
            save.ReadDouble(std::string(kGoodNames[good]) + "account", m_Stocks[good]);
    if (version >= kVersionMonthly)
        for (int32_t good = 0; good < GoodEucalyptus; ++good)
            save.ReadDouble(std::string("monthly") + kGoodNames[good], m_Monthly[good]);
    if (version >= kVersionFlopLevel)
    {
        int32_t level = kNoFlopLevel;
        if (save.ReadValue("floplevel", level))
        {
            // The number is checked before it is kept because UpdateFlopLevel enters only stages
            // deeper than the current one: a stored 7 would suppress every later warning. A
            // rejected level leaves the -1 set by Reset.
            if (level >= kNoFlopLevel && level < kFlopStages)
                m_FlopLevel = level;
            else
                ai::LogConsoleNumber(kSourceFile, __LINE__, u"EcoSim: invalid flop level # ignored",
                                     level);
        }
        save.ReadBool("sandboxmode", m_Sandbox);
    }
    if (version >= kVersionEucalyptus)
    {
        save.ReadDouble("eucalyptusaccount", m_Stocks[GoodEucalyptus]);
        save.ReadDouble("monthlyeucalyptus", m_Monthly[GoodEucalyptus]);
    }
    return true;
}

// Money -----------------------------------------------------------------------------------

void EcoSimImpl::Book(Account account, int64_t amount)
{
    // Money is refused as a target. Here the balance moves only as the consequence of a booking
    // into another account.
    if (account <= Money || account >= AccountCount)
        return;
    AddTo(m_Accounts[account], amount);
    switch (KindOf(account))
    {
    case BookingKind::Income:
        AddTo(m_Accounts[Money], amount);
        AddTo(m_Accounts[Surplus], amount);
        break;
    // Forage for 50 raises both forage acquisition and maintenance by 50, but the balance and the
    // surplus fall by 50 only once, through the shared cost step.
    case BookingKind::Forage:
        AddTo(m_Accounts[MaintenanceCosts], amount);
        [[fallthrough]];
    case BookingKind::Cost:
        AddTo(m_Accounts[Money], Negated(amount));
        AddTo(m_Accounts[Surplus], Negated(amount));
        break;
    case BookingKind::OwnOnly:
        break;
    }
}

void EcoSimImpl::Unbook(Account account, int64_t amount)
{
    // Booking the negated amount takes the same path through the kinds, so the balance, the
    // surplus and the maintenance share of forage are reversed along with the account.
    Book(account, Negated(amount));
}

bool EcoSimImpl::BookBuild(int32_t price, float factor, bool buy, bool undo)
{
    if (LEVELEDITOR().IsActive())
        return true;
    // Rounded once, before any account is touched, so an undo with the same price and factor takes
    // back exactly what the purchase booked.
    const int64_t cost = economy::RoundMoney(static_cast<float>(price) * factor);
    if (buy)
    {
        AddTo(m_Accounts[BuildCosts], cost);
        AddTo(m_Accounts[Money], Negated(cost));
        AddTo(m_Accounts[Surplus], Negated(cost));
        return true;
    }
    AddTo(m_Accounts[Money], cost);
    AddTo(m_Accounts[Surplus], cost);
    // After a purchase for 800, an undo brings the build costs back to where they were. A plain
    // sale at 800 leaves them standing and shows the 800 as back refunding; the cash is the same
    // either way.
    if (undo)
        AddTo(m_Accounts[BuildCosts], Negated(cost));
    else
        AddTo(m_Accounts[BackRefunding], cost);
    return true;
}

bool EcoSimImpl::BookObject(const ObjectPtr& object, float factor, bool buy, bool undo)
{
    // Checked before the object, so with the editor on even a null or unpriced object reports
    // success.
    if (LEVELEDITOR().IsActive())
        return true;
    if (!object || !object->HasLongVariable(PRICE))
        return false;
    // A purchase (buy) and its undo (undo alone) both use the full price, so they cancel out. A
    // plain sale (neither flag) and taking back a sale (both flags) use the sell value.
    const int32_t amount = buy != undo ? LongOf(*object, PRICE) : GetSellValue(object);
    // For animals, undo influences only the amount chosen above; the account depends on buy alone.
    if (object->GetBoolVariable(ANIMAL))
    {
        if (buy)
            BookAnimalCosts(amount);
        else
            BookAnimalSell(amount);
        return true;
    }
    return BookBuild(amount, factor, buy, undo);
}

void EcoSimImpl::PayFee(const ObjectPtr& visitor, const ObjectPtr& object)
{
    // Does not ask whether the visitor has enough: the fee is taken even if MONEY turns negative.
    // CanVisitorPay is the question to ask beforehand.
    if (!visitor || !object || !visitor->GetBoolVariable(VISITOR) || !object->HasLongVariable(FEE))
        return;
    const int32_t fee = LongOf(*object, FEE);
    if (int64_t* money = visitor->FindInt64Variable(MONEY))
        AddTo(*money, Negated(fee));
    // INCOME is only 32 bits wide and wraps through unsigned arithmetic, while INCOMETOTAL has 64.
    // Either may be missing, and the zoo's own accounts are credited all the same.
    if (int32_t* income = object->FindLongVariable(INCOME))
        *income = static_cast<int32_t>(static_cast<uint32_t>(*income) + static_cast<uint32_t>(fee));
    if (int64_t* total = object->FindInt64Variable(INCOMETOTAL))
        AddTo(*total, fee);
    AddTo(m_Accounts[object->GetBoolVariable(GATE) ? EntryMoney : Conversion], fee);
    AddTo(m_Accounts[Money], fee);
    AddTo(m_Accounts[Surplus], fee);
}

bool EcoSimImpl::IsOverpriced(const ObjectPtr& visitor, const ObjectPtr& judged) const
{
    const std::shared_ptr<GameObject> object = FeeObject(judged);
    // Objects without a FEE, and callers that are not visitors, are never overpriced. Sandbox mode
    // switches the judgement off here, but not in CanVisitorPay.
    if (!visitor || !object || !object->HasLongVariable(FEE) ||
        !visitor->GetBoolVariable(VISITOR) || m_Sandbox)
        return false;
    return FeeAboveAccepted(*visitor, *object);
}

bool EcoSimImpl::CanVisitorPay(const ObjectPtr& visitor, const ObjectPtr& judged) const
{
    const std::shared_ptr<GameObject> object = FeeObject(judged);
    // The missing cases answer the other way round from IsOverpriced: where no fee applies,
    // nothing stands in the way of using the object.
    if (!object || !object->HasLongVariable(FEE) || !visitor || !visitor->GetBoolVariable(VISITOR))
        return true;
    if (FeeAboveAccepted(*visitor, *object))
        return false;
    // An object that offers money, such as one handing out cash, is open to a visitor with an
    // empty purse. The price judgement above still applies to it.
    const int32_t offer = NeedTables::GetOfferVariable(kNeedMoney);
    if (offer != NeedTables::kNoVariable && object->HasFloatVariable(offer))
        return true;
    bool found = false;
    return static_cast<int64_t>(LongOf(*object, FEE)) <= visitor->FindInt64Variable(MONEY, found);
}

int32_t GetSellValue(const std::shared_ptr<GameObject>& object)
{
    if (!object || !object->HasLongVariable(PRICE))
        return 0;
    if (object->GetBoolVariable(ANIMAL) && economy::IsDead(*object))
        return 0;
    const float price = static_cast<float>(LongOf(*object, PRICE));
    // Half the price is only the fallback. SATISFACTION takes precedence over DECAY when an object
    // has both.
    int32_t value = economy::RoundMoney(price * 0.5f);
    bool found = false;
    if (object->HasFloatVariable(SATISFACTION))
        value = economy::RoundMoney(price * object->FindFloatVariable(SATISFACTION, found));
    else if (object->HasFloatVariable(DECAY))
        value = economy::RoundMoney((1.0f - object->FindFloatVariable(DECAY, found)) * price);
    // Doubled in 64 bits and then limited, because twice a large price no longer fits 32:
    // 1,500,000,000 would become 3,000,000,000.
    if (object->HasShortVariable(MUTATION) && object->FindShortVariable(MUTATION, found) >= 1)
        value = economy::ClampToInt32(2 * static_cast<int64_t>(value));
    if (object->HasFloatVariable(TRAINLEVEL))
    {
        const float level = object->FindFloatVariable(TRAINLEVEL, found);
        // A level of 2.5 doubles the value: price 1000 at satisfaction 0.8 gives 800, and 1600
        // with that training. Level 0 is skipped, which also spares large values the loss of
        // digits in single precision.
        if (level != 0.0f)
            value = economy::RoundMoney((level / 2.5f + 1.0f) * static_cast<float>(value));
    }
    return value;
}

// Goods -----------------------------------------------------------------------------------

float EcoSimImpl::Consume(Good good, float amount)
{
    if (good < 0 || good >= GoodCount)
        return 0.0f;
    double& stock = m_Stocks[good];
    stock -= static_cast<double>(amount);
    // Asking for 50 with 30 in stock first gives -20; the 20 are taken off the amount, so 30 is
    // returned and counted and the stock ends at 0. In sandbox mode the stock stays at -20 and the
    // full 50 counts.
    if (!m_Sandbox && stock < 0.0)
    {
        amount -= static_cast<float>(0.0 - stock);
        stock = 0.0;
    }
    m_Monthly[good] += static_cast<double>(amount);
    return amount;
}

// Flop levels -----------------------------------------------------------------------------

int32_t EcoSimImpl::GetFlopThreshold(int32_t stage) const
{
    return stage >= 0 && stage < kFlopStages ? m_FlopThresholds[stage] : 0;
}

bool EcoSimImpl::IsAboveFlopLevel(int32_t stage) const
{
    // An invalid stage answers false even in sandbox mode, because this check comes first.
    if (stage < 0 || stage >= kFlopStages)
        return false;
    return m_Sandbox || m_Accounts[Money] >= static_cast<int64_t>(m_FlopThresholds[stage]);
}

void EcoSimImpl::UpdateFlopLevel()
{
    const int64_t balance = m_Accounts[Money];
    // Strictly below: a balance equal to the threshold has not fallen through it, which matches
    // the >= in IsAboveFlopLevel.
    auto below = [&](int32_t stage)
    { return !m_Sandbox && balance < static_cast<int64_t>(m_FlopThresholds[stage]); };
    // The deepest stage first: a balance that falls through several thresholds at once enters
    // only the deepest of them.
    for (int32_t stage = kFlopStages - 1; stage >= 0; --stage)
    {
        // With thresholds 500, 400, 300, 200 and 100, a balance of 250 enters stage 2 directly.
        // The next day at 250 nothing happens, as the level is no longer less than 2; at 150 stage
        // 3 follows.
        if (m_FlopLevel < stage && below(stage))
        {
            m_FlopLevel = stage;
            EnterFlopLevel(stage);
            return;
        }
    }
    // In that example a recovery to 450 keeps level 2, so the milder stages are not announced
    // again. Only 500 or more, or sandbox mode, clears the level and lets the warnings start anew.
    if (!below(0))
        m_FlopLevel = kNoFlopLevel;
}

void EcoSimImpl::EnterFlopLevel(int32_t stage)
{
    // Stage 0 is a warning only; marketing is stopped from stage 1 and objects close from stage 2.
    if (stage >= 1)
        AIMARKETINGSYSTEM().Clear();
    LanguageImpl& language = LANGUAGE();
    // The folder is selected before the lookups by key that follow. The audio key is spelled
    // "Floplevel" and the text key "FlopLevel"; both must match the language data as written.
    language.SelectFolder(u"Global");
    const std::u16string digit = NarrowToWide(std::to_string(stage));
    const std::string sound = WideToNarrow(language.GetAudio(u"Floplevel" + digit));
    // A language without this sound still gets the message box.
    if (!sound.empty())
        PlaySound(sound);
    GUI().ShowMessageBox(language.GetText(u"FlopLevelCaption"),
                         language.GetText(u"FlopLevel" + digit), 1, false, 0);

    for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
    {
        if (!object || !object->GetBoolVariable(OPEN))
            continue;
        const bool maintenance = LongOf(*object, MAINTENANCE) != 0;
        // The rules build on each other: stage 2 closes fee-taking objects that cost maintenance,
        // stage 3 adds food production, and stage 4 anything with maintenance. Since the lower
        // rules use >=, a jump straight to stage 4 also closes what stages 2 and 3 would have
        // closed.
        const bool close = (stage == 4 && maintenance) ||
                           (stage >= 3 && object->GetBoolVariable(FOODPRODUCTION)) ||
                           (stage >= 2 && object->HasLongVariable(MAXFEE) && maintenance);
        if (close)
            object->SetVisibleFlag(false, false);
    }
}

void EcoSimImpl::PlaySound(const std::string& name)
{
    // EnterFlopLevel reaches the audio system only through this virtual method, so a derived class
    // can take over the sound.
    AUDIOSYSTEM().PlaySoundFile(name, ".", 1, 0.4f);
}
