// How an animal moves when no pressing need can be served: a water animal swims, an unhappy
// one jumps over or breaks through a fence, a herd animal joins its leader, any other wanders.
#include "game/behaviour/AnimalAIController.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NavigationVariables.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

constexpr int32_t kNeedSwim = 6;
constexpr int32_t kAnimJumpUp = 146;
constexpr int32_t kAnimFight = 117;
constexpr int32_t kAnimStand = 110;
constexpr int32_t kAnimWalk = 114;

// Both limits bound the work of a single call: only the front of each list is looked at, so an
// entry behind them is never tried, even when all before it fail.
constexpr size_t kSwimCellsTried = 3;
constexpr size_t kFencesTried = 4;
// Below this overall satisfaction an animal tries to get out of its enclosure.
constexpr float kBreakoutSatisfaction = 0.3f;

cPosition ReadPosition(const GameObject& object)
{
    bool found = false;
    return object.FindPositionVariable(POSITION, found);
}

int64_t ReadLifeCount(const GameObject& object)
{
    bool found = false;
    return object.FindInt64Variable(LIFECOUNT, found);
}

std::string ReadCollisionType(const GameObject& object)
{
    bool found = false;
    return object.FindStringVariable(COLLISIONTYPE, found);
}

void PostBreakout(const GameObject& animal)
{
    if (animal.GetBoolVariable(ENVIRONMENTANIMAL))
        return;
    bool found = false;
    const std::u16string& name = animal.FindWStringVariable(OBJECTNAME, found);
    MESSAGESYSTEM().AddMessage(u"breakout", animal.GetId(), false, name);
}

// The angle brought into [0, 2 pi).
float WrapHeading(float angle)
{
    float wrapped = std::fmod(angle, kTwoPi);
    // fmod keeps the sign of its input, so -1 stays -1 and becomes about 5.28 here.
    if (wrapped < 0.0f)
        wrapped += kTwoPi;
    // A tiny negative remainder plus 2 pi can round to exactly 2 pi, which lies outside the range.
    // The negated test also catches NaN, for which both comparisons are false.
    if (!(wrapped >= 0.0f && wrapped < kTwoPi))
        wrapped = 0.0f;
    return wrapped;
}
} // namespace

// The moves are tried in this order and the first that returns true ends the choice. A false also
// covers a move that gave up after a path search, so the next one still gets its turn. The helpers
// dereference the animal without a test of their own and rely on the null check here.
bool AnimalAIController::ChooseFreeMove(const ObjectPtr& animal)
{
    if (!animal)
        return false;
    float least = -1.0f;
    float greatest = -1.0f;
    GetWaterDepthLimits(animal, least, greatest);
    return SwimFreely(animal) || BreakOut(animal, least, greatest) || FollowHerd(animal, least) ||
           Wander(animal);
}

bool AnimalAIController::SwimFreely(const ObjectPtr& animal)
{
    const GameObject& a = *animal;
    bool found = false;
    const std::vector<int32_t>& cells = a.FindCellListVariable(LISTSWIMWATER, found);
    if (!a.GetBoolVariable(WATERNAVIGATOR) || !found)
        return false;
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    // The loop runs on its own copy, so a change to the animal's list during the calls below
    // cannot disturb it. Two cells give two tries, ten give three, an empty list none.
    const std::vector<int32_t> tried(cells.begin(),
                                     cells.begin() + std::min(cells.size(), kSwimCellsTried));
    for (int32_t cell : tried)
    {
        const ObjectPtr water = collision.GetCellObjects(cell, CollisionSystemImpl::ENV_WATER);
        if (!water)
            continue;
        float score = 0.0f;
        const AnimCode animation = GetObjectAction(animal, water, NeedCode(kNeedSwim), score);
        if (animation == ANIM_NONE || !(score > 0.0f) || !IsInReach(animal, ReadPosition(*water)))
            continue;
        // Cleared before each attempt, so that afterwards it speaks for this attempt alone and not
        // for an earlier search.
        collision.m_PathQueryFlag = false;
        bool moving = false;
        bool door = false;
        if (GoToObject(animal, water, animation, moving, door))
            return true;
        // A failed attempt that made a path search ends the whole move; one that failed without a
        // search lets the next cell be tried.
        if (collision.m_PathQueryFlag)
            return false;
    }
    return false;
}

bool AnimalAIController::BreakOut(const ObjectPtr& animal, float least, float greatest)
{
    const GameObject& a = *animal;
    // Negated so that a NaN satisfaction causes no breakout; exactly 0.3 causes none either.
    if (!(navvar::GetFloat(a, SATISFACTION) < kBreakoutSatisfaction))
        return false;
    bool found = false;
    // Taken by value because the list is cut below; the animal's own list keeps its full length.
    std::vector<uint32_t> fences = a.FindULongVectorVariable(LISTFENCE, found);
    if (fences.size() > kFencesTried)
        fences.resize(kFencesTried);
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    const std::string kind = ReadCollisionType(a);
    // A place beside the fence and the walk there with the animation; the query flag tells
    // whether a path search was made.
    auto attempt = [&](const ObjectPtr& fence, int32_t animation)
    {
        collision.m_PathQueryFlag = false;
        cPosition place;
        float heading = 0.0f;
        float length = 0.0f;
        if (!collision.FindPlaceForObject(place, heading, length, animal, fence, kind.c_str(), 1,
                                          least, greatest) ||
            !GoTo(animal, place, heading, animation, fence, 0, true))
            return false;
        // Posted once GoTo has accepted the walk, thus before the animal has crossed or broken the
        // fence.
        PostBreakout(a);
        return true;
    };
    for (uint32_t id : fences)
    {
        const ObjectPtr fence = GAMEOBJECTMANAGER().FindObject(id);
        if (!fence)
            continue;
        const GameObject& f = *fence;
        // Decay lowers both the height and the resistance of the fence. With decay 0.25, standing
        // is 0.75; a z of 100 then gives a height of 0.75 * 2 * 100 = 150.
        const float standing = 1.0f - navvar::GetFloat(f, DECAY);
        bool hasDimension = false;
        const float height = standing * 2.0f * f.FindVec3Variable(DIMENSION, hasDimension).z;
        const bool inReach = IsInReach(animal, ReadPosition(f));
        // Jumping comes before fighting, and a height equal to the animal's limit can still be
        // jumped. If the jump fails without a path search, the same fence may still be fought
        // below.
        if (height <= navvar::GetFloat(a, MAXJUMPHEIGHT) && inReach)
        {
            if (attempt(fence, kAnimJumpUp))
                return true;
            if (collision.m_PathQueryFlag)
                return false;
        }
        // Strength must exceed the remaining resistance: at standing 0.75 and stability 0.8 that
        // is 0.6, so a strength of 0.6 fails and 0.7 passes.
        if (standing * navvar::GetFloat(f, STABILITY, 1.0f) < navvar::GetFloat(a, STRENGTH) &&
            inReach)
        {
            if (attempt(fence, kAnimFight))
                return true;
            if (collision.m_PathQueryFlag)
                return false;
        }
    }
    return false;
}

bool AnimalAIController::FollowHerd(const ObjectPtr& animal, float least)
{
    const GameObject& a = *animal;
    bool found = false;
    if (a.FindLongVariable(MINHERDSIZE, found) <= 0)
        return false;
    const std::vector<uint32_t> herd = a.FindULongVectorVariable(LISTHERD, found);
    const std::vector<float> values = a.FindFloatVectorVariable(LISTHERDVALUE, found);
    const int64_t ownAge = ReadLifeCount(a);
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    const std::string kind = ReadCollisionType(a);
    // The two lists are read in parallel, member and value by index; the shorter one bounds the
    // loop.
    for (size_t i = 0; i < herd.size() && i < values.size(); ++i)
    {
        if (!(values[i] > 0.0f))
            continue;
        const ObjectPtr member = GAMEOBJECTMANAGER().FindObject(herd[i]);
        if (!member || member == animal)
            continue;
        // Older members lead; among equals the smaller id.
        const int64_t age = ReadLifeCount(*member);
        // This order is strict, so two animals never choose each other as leader: at equal age, id
        // 9 follows id 7 but not the reverse. The first suitable member in the list is taken, not
        // necessarily the oldest. An animal that finds no leader gets false.
        if (!(age > ownAge || (age == ownAge && a.GetId() > member->GetId())))
            continue;
        collision.m_PathQueryFlag = false;
        cPosition place;
        float heading = 0.0f;
        if (collision.FindRidingPlace(place, heading, animal, member, kind.c_str(), 1, least, -1.0f,
                                      2) &&
            GoTo(animal, place, -1.0f, kAnimStand, nullptr, 0, true))
            return true;
        if (collision.m_PathQueryFlag)
            return false;
    }
    return false;
}

bool AnimalAIController::Wander(const ObjectPtr& animal)
{
    const GameObject& a = *animal;
    const cPosition p = ReadPosition(a);
    // Deterministic and wrapping: the same position and tick always pick the same walk.
    const uint64_t product = static_cast<uint64_t>(static_cast<int64_t>(p.x) * p.y) *
                             static_cast<uint64_t>(AISYSTEM().GetTickCount());
    // Read back as signed, k can be negative, and fmod passes that sign on to the turn and the
    // distance below.
    const double k = static_cast<double>(static_cast<int64_t>(product));
    bool found = false;
    const float turn = static_cast<float>(std::fmod(k * 0.02, static_cast<double>(kPi)));
    const float heading = WrapHeading(a.FindVec3Variable(ROTATION, found).z - kPi * 0.5f + turn);
    // A k of 5000 gives fmod(500, 300) + 300 = 500, while -5000 gives -200 + 300 = 100. Positive
    // products thus lead 300 to 600 away, negative ones less than 300 or exactly 300.
    const float distance = static_cast<float>(std::fmod(k * 0.1, 300.0) + 300.0);
    const cPosition target = COLLISIONSYSTEM().PointAlongHeading(p, heading, distance);
    if (GoTo(animal, target, -1.0f, kAnimStand, nullptr, 0, true))
        return true;
    // When no walk to the target point can be started, the animal just walks along the same
    // heading.
    return WalkInDirection(animal, heading, kAnimWalk, nullptr, 0);
}
