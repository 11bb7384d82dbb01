#pragma once
// The seven staff trades. Each is the common staff machine with two answers of its own: which
// objects are jobs for it (with the working animation and how urgent the job is) and what one
// working step does to the job object. A trade works only while the staff member plays one of
// its job animations; any other animation ends the job at once.
//
//   keeper      300 refill a feeder (or hand out its device), 301 clear away dung
//   gardener    305 water a plant's ground cell
//   doctor      302 treat a patient (anything with HEALTH or INJURY)
//   workman     307 repair a fence
//   garbageman  301 pick up waste, 308 empty a waste container
//   trainer     303 train an animal
//   researcher  309 collect genes
#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"
#include "game/behaviour/StaffAIController.h"
#include "game/economy/EcoSimImpl.h"

#include <array>
#include <cstdint>
#include <memory>

class GameObject;

namespace stafftrades
{
// A good that feeders offer: the need it serves (its "offer" + need name variable on the
// feeder), the economy's stock it is taken from and the news label of its shortage.
struct FeederGood
{
    int32_t need;
    EcoSimImpl::Good good;
    const char16_t* shortageLabel;
};
// In the order in which a feeder's good is looked for.
inline constexpr std::array<FeederGood, 9> kFeederGoods = {{
    {16, EcoSimImpl::GoodWater, u"lowwater"},
    {17, EcoSimImpl::GoodForage, u"lowforage"},
    {18, EcoSimImpl::GoodFruit, u"lowfruit"},
    {19, EcoSimImpl::GoodVegetable, u"lowvegetable"},
    {20, EcoSimImpl::GoodGrain, u"lowgrain"},
    {21, EcoSimImpl::GoodFlesh, u"lowflesh"},
    {22, EcoSimImpl::GoodFish, u"lowfish"},
    {26, EcoSimImpl::GoodBamboo, u"lowbamboo"},
    {27, EcoSimImpl::GoodEucalyptus, u"loweucalyptus"},
}};

// The first good of kFeederGoods whose offer variable the object has, with that variable's
// value as the capacity; null (capacity 0) when it offers none of them.
const FeederGood* FindFeederGood(const GameObject& object, float& capacity);
// The animation the staff member is playing (its ANIMATION).
AnimCode WorkAnimation(const GameObject& staff);
// A news message about the object, its OBJECTNAME as the parameter.
void PostNews(const GameObject& object, const char16_t* label);
} // namespace stafftrades

class KeeperAIController : public StaffAIController
{
public:
    static constexpr int32_t kFillAnimation = 300;
    static constexpr int32_t kCleanAnimation = 301;

    AnimCode GetObjectAction(const ObjectPtr& staff, const ObjectPtr& target, NeedCode need,
                             float& score) override;
    bool DoWork(const ObjectPtr& staff, const ObjectPtr& target) override;

    // Fills the feeder from the stock of its good: the emptied part (DECAY x its capacity) is
    // taken from the economy. What the stock cannot give stays in DECAY and a shortage news
    // message is posted. Used by the keeper and when a feeder is placed.
    static void RefillFeeder(const ObjectPtr& feeder);
};

class GardenerAIController : public StaffAIController
{
public:
    static constexpr int32_t kWaterAnimation = 305;

    AnimCode GetObjectAction(const ObjectPtr& staff, const ObjectPtr& target, NeedCode need,
                             float& score) override;
    bool DoWork(const ObjectPtr& staff, const ObjectPtr& target) override;
};

class DoctorAIController : public StaffAIController
{
public:
    static constexpr int32_t kTreatAnimation = 302;

    AnimCode GetObjectAction(const ObjectPtr& staff, const ObjectPtr& target, NeedCode need,
                             float& score) override;
    bool DoWork(const ObjectPtr& staff, const ObjectPtr& target) override;
};

class WorkmanAIController : public StaffAIController
{
public:
    static constexpr int32_t kRepairAnimation = 307;

    AnimCode GetObjectAction(const ObjectPtr& staff, const ObjectPtr& target, NeedCode need,
                             float& score) override;
    bool DoWork(const ObjectPtr& staff, const ObjectPtr& target) override;
};

class GarbagemanAIController : public StaffAIController
{
public:
    static constexpr int32_t kPickUpAnimation = 301;
    static constexpr int32_t kEmptyAnimation = 308;

    AnimCode GetObjectAction(const ObjectPtr& staff, const ObjectPtr& target, NeedCode need,
                             float& score) override;
    bool DoWork(const ObjectPtr& staff, const ObjectPtr& target) override;
};

class TrainerAIController : public StaffAIController
{
public:
    static constexpr int32_t kTrainAnimation = 303;

    AnimCode GetObjectAction(const ObjectPtr& staff, const ObjectPtr& target, NeedCode need,
                             float& score) override;
    bool DoWork(const ObjectPtr& staff, const ObjectPtr& target) override;
};

class ResearcherAIController : public StaffAIController
{
public:
    static constexpr int32_t kCollectAnimation = 309;
    // The genes taken from the job object in one working step at most.
    static constexpr uint32_t kGenesPerStep = 10;

    AnimCode GetObjectAction(const ObjectPtr& staff, const ObjectPtr& target, NeedCode need,
                             float& score) override;
    bool DoWork(const ObjectPtr& staff, const ObjectPtr& target) override;
};
