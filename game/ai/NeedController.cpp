#include "game/ai/NeedController.h"

#include "game/ai/AILog.h"
#include "game/ai/AnimalAgeController.h"
#include "game/ai/AnimTables.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NeedCodes.h"
#include "game/ai/NeedSatisfaction.h"
#include "game/ai/NeedTables.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr char16_t kSourceFile[] = u".\\Source\\NeedController";
constexpr int32_t kFirstNeed = 1;
constexpr int32_t kLastNeed = 53;
constexpr int32_t kDeadState = 18;

constexpr int32_t kRest = 10;
constexpr int32_t kDry = 15;
constexpr int32_t kWater = 16;
constexpr int32_t kMineral = 24;
constexpr int32_t kCopulate = 34;
constexpr int32_t kMoney = 43;
constexpr int32_t kFeedForage = 44;
constexpr int32_t kDonation = 52;

// The special lists of single needs, and the lists of no need, whose values are padded on
// attach, in this order.
constexpr const char* kPaddedLists[] = {
    "liststrokeactor", "listrideactor",  "listfeedforageactor", "listworkactor",
    "listfleshactor",  "listfishactor",  "listinsectactor",     "listdoor",
    "listescape",      "listfence",      "listherd",            "listrockside",
    "listwaterside",   "listswimwater",  "listmud",             "listlawn",
    "listwayside"};

// The special list of a need, or null.
const char* SpecialList(int32_t code)
{
    switch (code)
    {
    case 2: return "listrockside";
    case 6: return "listswimwater";
    case 14: return "listmud";
    case 16: return "listwaterside";
    case 17: return "listlawn";
    case 21: return "listfleshactor";
    case 22: return "listfishactor";
    case 25: return "listinsectactor";
    case 39: return "listrideactor";
    case 41: return "liststrokeactor";
    case 44: return "listfeedforageactor";
    case 53: return "listworkactor";
    default: return nullptr;
    }
}

bool IsNeedCode(int32_t code)
{
    return code >= kFirstNeed && code <= kLastNeed;
}

float ReadFloat(const GameObject& object, int32_t id)
{
    bool found = false;
    return object.FindFloatVariable(id, found);
}

// Removes a list and its companions "value" and "pos", whatever kind the list is.
void RemoveList(GameObject& object, const std::string& name)
{
    object.RemoveULongVectorVariable(name);
    object.RemoveCellListVariable(name);
    object.RemoveFloatVectorVariable(name + "value");
    object.RemoveULongVariable(name + "pos");
}

// The length of an id or cell list; false when the object has neither.
bool ListLength(const GameObject& object, const std::string& name, size_t& length)
{
    bool found = false;
    const std::vector<uint32_t>& ids = object.FindULongVectorVariableByName(name, found);
    if (found)
    {
        length = ids.size();
        return true;
    }
    const std::vector<int32_t>& cells = object.FindCellListVariableByName(name, found);
    length = cells.size();
    return found;
}

// Pads the list's values with 0 up to the list's length; a longer value list stays.
void PadValues(GameObject& object, const std::string& name)
{
    size_t length = 0;
    if (!ListLength(object, name, length))
        return;
    if (std::vector<float>* values = object.FindFloatVectorVariableByName(name + "value"))
        if (values->size() < length)
            values->resize(length, 0.0f);
}

void PostNews(const GameObject& object, const char16_t* label)
{
    bool found = false;
    const std::u16string& name = object.FindWStringVariable(OBJECTNAME, found);
    MESSAGESYSTEM().AddMessage(label, object.GetId(), false, name);
}

bool IsEndangeredAnimal(const GameObject& object)
{
    return object.GetBoolVariable(ANIMAL) && !object.GetBoolVariable(ENVIRONMENTANIMAL);
}

// Whether every nutrition need of the list but water and mineral is at 0.25 or below, with at
// least one of them present.
bool IsStarving(const GameObject& object, const std::vector<NeedCode>& list)
{
    int32_t count = 0;
    for (NeedCode code : list)
    {
        if (!NeedController::IsNutritionNeed(code) || code == kWater || code == kMineral)
            continue;
        ++count;
        if (NeedController::GetSatisfaction(object, code) > NeedController::kRiskLevel)
            return false;
    }
    return count > 0;
}

// Depth of the water over the ground at the object's position.
float WaterDepthUnder(const GameObject& object)
{
    bool found = false;
    const NiPoint3 position = object.FindVec3Variable(TRANSLATION, found);
    return WORLD().GetWaterDepthOverGround(position.x, position.y);
}
} // namespace

NeedController::Settings::Settings()
{
    scaleNeed.fill(1.0f);
    exertion.fill(1.0f);
}

float NeedController::Settings::GetScaleNeed(int32_t code) const
{
    return code >= 0 && code < kNeedTableSize ? scaleNeed[static_cast<size_t>(code)] : 1.0f;
}

float NeedController::Settings::GetExertion(int32_t animation) const
{
    return animation >= 0 && animation < kAnimTableSize ? exertion[static_cast<size_t>(animation)]
                                                        : 1.0f;
}

bool NeedController::LoadSettings()
{
    m_Settings = Settings();
    ReadSetting("needscale", m_Settings.needScale);
    ReadSetting("speedscale", m_Settings.speedScale);
    ReadSetting("trainscale", m_Settings.trainScale);
    ReadSetting("usescale", m_Settings.useScale);
    ReadSetting("donationfactor", m_Settings.donationFactor);
    for (int32_t code = kFirstNeed; code <= kLastNeed; ++code)
    {
        const std::string name = NeedCodes::GetName(code);
        if (!name.empty())
            ReadSetting("scaleneed" + name, m_Settings.scaleNeed[static_cast<size_t>(code)]);
    }
    for (int32_t code = 0; code < kAnimTableSize; ++code)
        if (const char* name = AnimCodes::GetName(code))
            ReadSetting(std::string("exertion") + name,
                        m_Settings.exertion[static_cast<size_t>(code)]);
    return true;
}

float NeedController::GetSatisfaction(const GameObject& object, int32_t code)
{
    return ReadFloat(object, NeedTables::GetSatisfactionVariable(code));
}

void NeedController::ReconcileNeeds(GameObject& object)
{
    if (std::vector<NeedCode>* list = object.FindNeedListVariable(NEEDLIST))
    {
        // Damaged entries from object or save data go first; 0 is no need at all.
        for (auto it = list->begin(); it != list->end();)
        {
            if (IsNeedCode(*it))
            {
                ++it;
                continue;
            }
            if (*it != NEED_NONE)
                ai::LogConsoleNumber(kSourceFile, 120,
                                     u"NeedController: invalid need code # dropped", *it);
            it = list->erase(it);
        }
        for (int32_t code = kFirstNeed; code <= kLastNeed; ++code)
            if (object.HasFloatVariable(NeedCodes::GetNeedVariable(code)) &&
                std::find(list->begin(), list->end(), NeedCode(code)) == list->end())
                list->push_back(NeedCode(code));
        for (int32_t code = kFirstNeed; code <= kLastNeed; ++code)
        {
            if (object.HasFloatVariable(NeedCodes::GetNeedVariable(code)) ||
                std::find(list->begin(), list->end(), NeedCode(code)) == list->end())
                continue;
            const std::string name = NeedCodes::GetName(code);
            object.RemoveFloatVariable("sat" + name);
            if (NeedCodes::HasObjectList(code))
                RemoveList(object, "list" + name);
            else
                object.RemovePositionVariable("pos" + name);
            if (const char* special = SpecialList(code))
                RemoveList(object, special);
            list->erase(std::remove(list->begin(), list->end(), NeedCode(code)), list->end());
        }
        for (NeedCode code : *list)
            if (NeedCodes::HasObjectList(code))
                PadValues(object, "list" + NeedCodes::GetName(code));
        for (const char* name : kPaddedLists)
            PadValues(object, name);
    }
    if (object.HasCellListVariableByName("listvictim"))
        RemoveList(object, "listvictim");
}

bool NeedController::OnObjectAdded(const ObjectPtr& object)
{
    ReconcileNeeds(*object);
    return true;
}

void NeedController::UpdateObject(const ObjectPtr& object)
{
    // The variables every update reads lie apart in memory, each read a cache miss of its own:
    // they are started together here so that the misses overlap instead of coming one after
    // another, and read through the pointers found (nothing before the reads adds or removes a
    // variable).
    GameObject& o = *object;
    const int32_t* state = o.FindLongVariable(AISTATE);
    const bool* animal = o.FindBoolVariable(ANIMAL);
    const AnimCode* animationVariable = o.FindAnimCodeVariable(ANIMATION);
    std::vector<NeedCode>* needs = o.FindNeedListVariable(NEEDLIST);
    __builtin_prefetch(state);
    __builtin_prefetch(animal);
    __builtin_prefetch(animationVariable);
    __builtin_prefetch(needs);
    if (state && *state == kDeadState)
        return;
    if (animal && *animal && AnimalAgeController::IsWithinHatchDuration(object))
        return;
    const float days = static_cast<float>(GetInterval()) /
                       static_cast<float>(std::max<int64_t>(1, GLOBALDATE().GetTicksPerDay()));
    int32_t animation = animationVariable ? *animationVariable : ANIM_NONE;
    if (!AnimTables::IsValidAnimCode(animation))
        animation = ANIM_NONE;
    int32_t served = NeedTables::GetAnimationNeed(animation);
    served = NeedSatisfaction::Serve(m_Settings, object, days, animation, served);
    // The serving neither adds nor removes the list: found once for the update.
    if (needs)
        FallAndOrder(object, *needs, days, animation, served);
    NeedSatisfaction::WearLawnByWalking(object, days, animation);
}

void NeedController::FallAndOrder(const ObjectPtr& object, std::vector<NeedCode>& needs,
                                  float days, int32_t animation, int32_t served)
{
    GameObject& o = *object;
    // Nothing below adds or removes entries of the list (the pass only swaps neighbours): its
    // length and entries are read once, not again after every call.
    NeedCode* const entries = needs.data();
    const size_t count = needs.size();
    bool found = false;
    // The object's overall satisfaction matters to two needs only: read when one is met.
    const auto satisfaction = [&o]() { return ReadFloat(o, SATISFACTION); };
    // The urgency of the entry before the current one (GetUrgency), valid with havePrevious.
    float previousUrgency = 0.0f;
    bool havePrevious = false;
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t code = entries[i];
        if (!IsNeedCode(code))
        {
            havePrevious = false;
            continue;
        }
        float* satVariable = o.FindFloatVariable(NeedTables::GetSatisfactionVariable(code));
        float sat = satVariable ? *satVariable : 0.0f;
        if (code != served)
        {
            const float before = sat;
            const float* rate = o.FindFloatVariable(NeedCodes::GetNeedVariable(code));
            const float fall = days * (rate ? *rate : 0.0f) *
                               m_Settings.GetScaleNeed(code) * m_Settings.needScale *
                               0.041666668f;
            bool direct = false;
            switch (code)
            {
            case kCopulate:
                if (AnimalAgeController::IsYoungerThanAgeAbility(object))
                {
                    sat = 1.0f;
                    direct = true;
                }
                else if (satisfaction() == 1.0f)
                {
                    if (AnimalAgeController::IsGestating(object))
                    {
                        sat = 1.0f;
                        direct = true;
                    }
                    else
                        sat -= fall;
                }
                break;
            case kDry:
            {
                const AnimType type = AnimTables::GetAnimType(animation);
                if (type == ANIMTYPE_WATERSURFACE || type == ANIMTYPE_SWIM ||
                    type == ANIMTYPE_DIVE)
                    sat -= fall;
                // Rain first: without it the indoor flag decides nothing.
                else if (AIWEATHERSYSTEM().GetRain() > 0.0f && !o.GetBoolVariable(INDOOR))
                    sat -= fall;
                break;
            }
            case kDonation:
                if (satisfaction() == 1.0f)
                    sat -= fall;
                break;
            case kMoney:
                if (o.FindInt64Variable(MONEY, found) < 10)
                    sat -= fall;
                break;
            case kRest:
            {
                float factor = m_Settings.GetExertion(animation);
                if (ReadFloat(o, HEALTH) < 1.0f)
                    factor *= 10.0f;
                if (ReadFloat(o, INJURY) > 0.0f)
                    factor *= 10.0f;
                if (o.GetBoolVariable(WATERNAVIGATOR) && WaterDepthUnder(o) <= 0.0f)
                    factor *= 50.0f;
                sat -= fall * factor;
                if (before >= kRiskLevel && sat < kRiskLevel && IsEndangeredAnimal(o))
                    PostNews(o, u"riskdieofdebility");
                break;
            }
            case kFeedForage:
                if (animation == 410)
                {
                    const std::shared_ptr<GameObject> interactor = GetInteractor(object);
                    if (interactor && interactor->GetBoolVariable(FEEDER))
                    {
                        sat = 0.0f;
                        direct = true;
                    }
                }
                break;
            default:
                sat -= fall;
                if (before >= kRiskLevel && sat < kRiskLevel && IsNutritionNeed(code) &&
                    code != kMineral && IsEndangeredAnimal(o))
                {
                    if (code == kWater)
                        PostNews(o, u"riskdieofthirst");
                    else
                    {
                        // The need's own value counts already fallen.
                        if (satVariable)
                            *satVariable = sat;
                        if (IsStarving(o, needs))
                            PostNews(o, u"riskdieofstarvation");
                    }
                }
                break;
            }
            if (!direct && sat < 0.0f)
                sat = 0.0f;
            if (satVariable)
                *satVariable = sat;
        }
        // After a swap the entry before the next one is the one before this one: its urgency
        // stays. At or above the tier (or NaN) the urgency is the satisfaction itself.
        const float urgency = sat < kUrgencyTier ? GetUrgency(code, sat) : sat;
        if (i >= 1 && havePrevious && urgency < previousUrgency)
            std::swap(entries[i - 1], entries[i]);
        else
            previousUrgency = urgency;
        havePrevious = true;
    }
}
