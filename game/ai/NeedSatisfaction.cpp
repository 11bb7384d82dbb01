/*
 * Turns elapsed days into changes of object variables: satisfactions and training levels rise,
 * while DECAY, INJURY, MONEY and the wear of ground cells move with them. Serve first raises the
 * served need and uses the interactor, then picks at most one further effect by animation code;
 * its result names the need that counts as served. The variable ids come from NeedTables, whose
 * SetUp must have run before. UseFood and WearLawnByWalking both read a cell's old wear with
 * GetGroundWear, add their share and hand the sum to WearGroundCell.
 */
#include "game/ai/NeedSatisfaction.h"

#include "game/ai/AnimalAgeController.h"
#include "game/ai/AnimCodes.h"
#include "game/ai/AnimTables.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NeedCodes.h"
#include "game/ai/NeedTables.h"
#include "game/ai/SyncAnimController.h"
#include "game/construction/TerraformSystemImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GroundGrid.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <algorithm>
#include <vector>

namespace
{
// Need codes as NeedTables indexes them; a change of numbering there must be followed here.
constexpr int32_t kWater = 16;
constexpr int32_t kForage = 17;
constexpr int32_t kPerform = 9;
constexpr int32_t kRest = 10;
constexpr int32_t kWatch = 40;
constexpr uint32_t kLawnInteractor = static_cast<uint32_t>(-7);

float ReadFloat(const GameObject& object, int32_t id)
{
    // The flag is dropped, so callers that must tell a missing variable from a value look it up
    // themselves.
    bool found = false;
    return object.FindFloatVariable(id, found);
}

// Raises the value by the step, capped at 1.
void Raise(float& value, float step)
{
    value = std::min(1.0f, value + step);
}

// Raises the actor's satisfaction of the need (when it has one) by its speed.
void RaiseSatisfaction(GameObject& actor, int32_t need, float step)
{
    // The step is multiplied by the actor's own speed for this need, so the caller passes only
    // scale and days.
    if (float* sat = actor.FindFloatVariable(NeedTables::GetSatisfactionVariable(need)))
        Raise(*sat, step * ReadFloat(actor, NeedTables::GetSpeedVariable(need)));
}

bool IsEatingOrWatering(int32_t animation)
{
    return AnimCodes::IsEatAnim(animation) || animation == 204;
}

bool IsFight(int32_t animation)
{
    // NeedTables files 210 under the same need 8 as these two, but 210 injures nobody here.
    return animation == 117 || animation == 228;
}

void PostNews(const GameObject& object, const char16_t* label)
{
    bool found = false;
    const std::u16string& name = object.FindWStringVariable(OBJECTNAME, found);
    MESSAGESYSTEM().AddMessage(label, object.GetId(), false, name);
}

// Eating and watering: the grazed ground cell and the interactor's DECAY.
void UseFood(const NeedController::Settings& settings, GameObject& actor, GameObject& interactor,
             int32_t need, float days)
{
    const float use = ReadFloat(actor, NeedTables::GetUseVariable(need));
    const int32_t offerId = NeedTables::GetOfferVariable(need);
    bool found = false;
    // Only the special lawn id wears the ground; the DECAY part below runs for every interactor
    // that has the variable.
    if (actor.FindULongVariable(INTERACTORID, found) == kLawnInteractor && found)
    {
        const int32_t cell = interactor.FindIntVariable(CELL, found);
        const std::shared_ptr<GameObject> cellObject = CELLPARTITIONSYSTEM().GetCellObject(cell);
        // A cell outside the ground reads as 1, so the test below also drops invalid cells.
        const float wear = NeedSatisfaction::GetGroundWear(cell);
        if (cellObject && cellObject->HasFloatVariable(offerId) && wear < 1.0f)
        {
            // The offer divides, so it must be above 0. With scale 1, offer 50, use 10 and half a
            // day, the wear grows by 1 / 50 * 10 * 0.5 = 0.1.
            const float offer = ReadFloat(*cellObject, offerId);
            if (offer > 0.0f)
                NeedSatisfaction::WearGroundCell(cell,
                                                 settings.useScale / offer * use * days + wear);
        }
    }
    if (float* decay = interactor.FindFloatVariable(DECAY))
    {
        if (*decay >= 1.0f)
            return;
        float offer = ReadFloat(interactor, offerId);
        // Scales the offer by the object's size factor: an offer of 100 at scale 0.5 counts as 50,
        // and the object wears twice as fast.
        if (interactor.HasFloatVariable(MORPHSCALE))
            offer *= ReadFloat(interactor, MORPHSCALE);
        if (offer > 0.0f)
            Raise(*decay, settings.useScale / offer * use * days);
    }
}

void Train(const NeedController::Settings& settings, const std::shared_ptr<GameObject>& actor,
           const std::shared_ptr<GameObject>& interactor, float days)
{
    float* sat = actor->FindFloatVariable(NeedTables::GetSatisfactionVariable(kPerform));
    // Serve may just have filled this same satisfaction; a full one ends the training before the
    // effect, the level and the news.
    if (ReadFloat(*actor, NeedTables::GetSatisfactionVariable(kPerform)) >= 1.0f)
        return;
    StartObjectEffect(interactor, false);
    const float maxLevel = ReadFloat(*interactor, MAXTRAINLEVEL);
    // The interactor's limit decides whether anything is learnt; the satisfaction further down
    // rises even when the level cannot.
    if (float* level = actor->FindFloatVariable(TRAINLEVEL); level && *level < maxLevel)
    {
        *level += ReadFloat(*interactor, TRAINSPEED) * settings.trainScale * days;
        // Holding the level at the limit makes the test above fail next time, so the news is not
        // repeated while the level stays there.
        if (*level > maxLevel)
        {
            *level = maxLevel;
            PostNews(*actor, u"newtrainlevel");
        }
        // An actor without a limit of its own is held only by the trainer's.
        bool limited = false;
        const float ownMax = actor->FindFloatVariable(MAXTRAINLEVEL, limited);
        if (limited && *level > ownMax)
            *level = ownMax;
    }
    if (sat)
        Raise(*sat, settings.speedScale *
                        ReadFloat(*actor, NeedTables::GetSpeedVariable(kPerform)) * days);
}

void Fight(GameObject& actor, const std::shared_ptr<GameObject>& opponent)
{
    const float strength = ReadFloat(actor, STRENGTH);
    // Strength 0.5 against an opponent of strength 0.8 adds (1 - 0.8) * 0.5 = 0.1; an opponent of
    // strength 1 takes nothing. The amount is per call and does not depend on the days.
    if (float* injury = opponent->FindFloatVariable(INJURY))
    {
        *injury += (1.0f - ReadFloat(*opponent, STRENGTH)) * strength;
        // An animal still within its hatch duration is fully injured by the first blow, whatever
        // the strengths.
        if (opponent->GetBoolVariable(ANIMAL) &&
            AnimalAgeController::IsWithinHatchDuration(opponent))
            *injury = 1.0f;
        *injury = std::min(1.0f, *injury);
        // An opponent with INJURY never reaches the DECAY branch, even if it has STABILITY too.
        return;
    }
    if (!opponent->HasFloatVariable(STABILITY))
        return;
    if (float* decay = opponent->FindFloatVariable(DECAY))
    {
        // Strength 0.5 against stability 0.2 adds 0.5 * 0.8 * 0.1 = 0.04. The cap is the object's
        // own MAXDECAY when it has one, else 1.
        bool hasMax = false;
        const float maxDecay = opponent->FindFloatVariable(MAXDECAY, hasMax);
        *decay += strength * (1.0f - ReadFloat(*opponent, STABILITY)) * 0.1f;
        *decay = std::min(hasMax ? maxDecay : 1.0f, *decay);
    }
}

void Donate(const NeedController::Settings& settings, GameObject& actor,
            const std::shared_ptr<GameObject>& interactor)
{
    int64_t* money = actor.FindInt64Variable(MONEY);
    if (!money || *money <= 0)
        return;
    const int64_t m = *money;
    // Adding 0.5 before the cast rounds to the nearest unit: 10 at a factor of 0.25 gives 2.5 +
    // 0.5, so 3 is donated.
    int64_t amount =
        static_cast<int64_t>(static_cast<double>(m) * settings.donationFactor + 0.5);
    // Keeps the actor's money from falling below 0 when the factor exceeds 1.
    if (m <= amount)
        amount = m;
    // INCOME has 32 bits and takes the low half of the amount; the 64-bit INCOMETOTAL takes all of
    // it.
    if (int32_t* income = interactor->FindLongVariable(INCOME))
        *income += static_cast<int32_t>(static_cast<uint32_t>(amount));
    if (int64_t* total = interactor->FindInt64Variable(INCOMETOTAL))
        *total += amount;
    ECOSIM().AddDonation(amount);
    *money -= amount;
    StartObjectEffect(interactor, false);
}
} // namespace

float NeedSatisfaction::GetGroundWear(int32_t cell)
{
    const std::vector<GroundCell>& cells = WORLD().m_GroundGrid.GetCells();
    // Answering 1 makes both callers treat a cell outside the ground as fully worn and leave it
    // alone.
    if (cell < 0 || static_cast<size_t>(cell) >= cells.size())
        return 1.0f;
    return cells[static_cast<size_t>(cell)].decay;
}

bool NeedSatisfaction::WearGroundCell(int32_t cell, float newWear)
{
    World& world = WORLD();
    std::vector<GroundCell>& cells = world.m_GroundGrid.GetCells();
    if (cell < 0 || static_cast<size_t>(cell) >= cells.size())
        return false;
    GroundCell& ground = cells[static_cast<size_t>(cell)];
    // The value is the new total, not an increment. Below 1 it is only stored, and the world is
    // not notified.
    if (newWear < 1.0f)
    {
        ground.decay = newWear;
        return true;
    }
    TerraformSystemImpl::InitCellSurface(ground, kBareSurface);
    // Sent after the surface has changed, so that whoever reacts finds the new ground.
    world.NotifyCellChanged(0, CellSet{cell});
    return true;
}

int32_t NeedSatisfaction::Serve(const NeedController::Settings& settings, const ObjectPtr& actor,
                                float days, int32_t animation, int32_t served)
{
    GameObject& a = *actor;
    std::shared_ptr<GameObject> interactor;
    // A separate flag is needed because null is a valid answer: without it, a missing interactor
    // would be looked up again at each question.
    bool interactorRead = false;
    auto getInteractor = [&]() -> const std::shared_ptr<GameObject>& {
        if (!interactorRead)
        {
            interactor = GetInteractor(actor);
            interactorRead = true;
        }
        return interactor;
    };

    // Step A: the served need rises and its object is used.
    const int32_t satId = NeedTables::GetSatisfactionVariable(served);
    float* sat = served != NEED_NONE ? a.FindFloatVariable(satId) : nullptr;
    // A full need neither rises nor uses its object, so a sated actor stops wearing its food.
    if (sat && *sat < 1.0f)
    {
        Raise(*sat, settings.speedScale * ReadFloat(a, NeedTables::GetSpeedVariable(served)) *
                        days);
        if (const std::shared_ptr<GameObject>& used = getInteractor())
        {
            if (IsEatingOrWatering(animation))
                UseFood(settings, a, *used, served, days);
            else if (animation == 407)
            {
                // Here the use mends the object: DECAY falls by days / offer, down to 0 at most.
                // With 0.5, 0.2 days and an offer of 2 it becomes 0.4.
                const float offer = ReadFloat(*used, NeedTables::GetOfferVariable(served));
                float* decay = used->FindFloatVariable(DECAY);
                if (decay && *decay > 0.0f && offer > 0.0f)
                    *decay = std::max(0.0f, *decay - days / offer);
            }
        }
    }

    // Step B: by animation, the first case that matches.
    if (animation == 413 || animation == 409)
    {
        const std::shared_ptr<GameObject>& watched = getInteractor();
        if (watched)
        {
            // Watching satisfies only while the watched object itself plays an animation with a
            // type.
            bool found = false;
            const int32_t watchedAnim = watched->FindAnimCodeVariable(ANIMATION, found);
            if (AnimTables::GetAnimType(watchedAnim) != ANIMTYPE_NONE)
                RaiseSatisfaction(a, kWatch, settings.speedScale * days);
        }
        // Returned even when nothing was raised, so the watch need counts as served either way.
        return kWatch;
    }
    if (AnimCodes::IsShowAnim(animation))
    {
        const std::shared_ptr<GameObject>& trainer = getInteractor();
        // Without FEAT on the interactor nothing is trained and the caller's need stands.
        if (trainer && trainer->GetBoolVariable(FEAT))
        {
            Train(settings, actor, trainer, days);
            return kPerform;
        }
        return served;
    }
    if (IsFight(animation))
    {
        if (const std::shared_ptr<GameObject>& opponent = getInteractor())
            Fight(a, opponent);
        return served;
    }
    if (animation == 416)
    {
        if (const std::shared_ptr<GameObject>& box = getInteractor())
            Donate(settings, a, box);
        return served;
    }
    // These two add a second need to the one served: NeedTables files 134 under need 6 and 129
    // under need 38. Rest rises at half rate.
    if (animation == 134)
        RaiseSatisfaction(a, kWater, settings.speedScale * days);
    else if (animation == 129)
        RaiseSatisfaction(a, kRest, settings.speedScale * days * 0.5f);
    return served;
}

void NeedSatisfaction::WearLawnByWalking(const ObjectPtr& actor, float days, int32_t animation)
{
    if (AnimTables::GetAnimType(animation) != ANIMTYPE_WALK)
        return;
    bool found = false;
    const int32_t cell = actor->FindIntVariable(CELL, found);
    const std::shared_ptr<GameObject> cellObject = CELLPARTITIONSYSTEM().GetCellObject(cell);
    // Only cells whose object carries the forage offer can be worn by walking.
    if (!cellObject || !cellObject->HasFloatVariable(NeedTables::GetOfferVariable(kForage)))
        return;
    const float wear = GetGroundWear(cell);
    if (wear >= 1.0f)
        return;
    // Reuses the flag of the CELL look-up; an actor without OFFERFLESH leaves no wear.
    const float offerFlesh = actor->FindFloatVariable(OFFERFLESH, found);
    if (!found)
        return;
    // An OFFERFLESH of 500 over 0.1 days adds 500 * 0.1 * 0.0004 = 0.02 to the wear.
    WearGroundCell(cell, offerFlesh * days * 0.0004f + wear);
}
