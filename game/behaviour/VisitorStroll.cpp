// The visitor's strolling along the ways and wandering off them, and the interrupts that take
// over from whatever it does: fleeing a threatening actor, shelter from bad weather, relieving
// itself, dropping litter; and the rioter that jumps over or breaks through fences.
#include "game/behaviour/ActorWalk.h"
#include "game/behaviour/VisitorAIController.h"
#include "game/behaviour/VisitorBehaviour.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NavigationVariables.h"
#include "game/behaviour/WeatherTests.h"
#include "game/construction/BuildTools.h"
#include "game/construction/LinkedObjects.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

// Moves a visitor about when no need leads it, and lets urgent matters interrupt that. Strolling
// keeps a heading in PREFERREDDIRECTION: ChooseWayDirection finds and stores one that can be
// walked, and StartStroll reads it back and sways around it. Fleeing, shelter and rioting first
// test whether they apply, then try the ids of one list in order until a walk starts. In those
// loops the collision system's m_PathQueryFlag is cleared before a try and read after a failure,
// so that a spent path search ends the call with false. Relieving and littering stop the visitor
// where it is.
constexpr AnimCode kAnimStand = AnimCode(110);
constexpr AnimCode kAnimWalk = AnimCode(114);
constexpr AnimCode kAnimFight = AnimCode(117);
constexpr AnimCode kAnimHurt = AnimCode(118);
constexpr AnimCode kAnimRun = AnimCode(121);
constexpr AnimCode kAnimJumpUp = AnimCode(146);
constexpr AnimCode kAnimOpenDoor = AnimCode(167);
constexpr AnimCode kAnimRelieve = AnimCode(406);
constexpr AnimCode kAnimLitter = AnimCode(407);
constexpr int32_t kWaysideKind = 4;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kHalfPi = kPi / 2.0f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kRiotSatisfaction = 0.5f;

ObjectPtr FindObject(uint32_t id)
{
    return id == 0 ? nullptr : GAMEOBJECTMANAGER().FindObject(id);
}

NiPoint3 Vec3Of(const GameObject& object, int32_t id)
{
    bool found = false;
    const NiPoint3& value = object.FindVec3Variable(id, found);
    return found ? value : NiPoint3(0.0f, 0.0f, 0.0f);
}

cPosition PositionOf(const GameObject& object)
{
    bool found = false;
    const cPosition& position = object.FindCellVariable(POSITION, found);
    return found ? position : cPosition{};
}

std::string ContextOf(const GameObject& object)
{
    bool found = false;
    return object.FindStringVariable(COLLISIONTYPE, found);
}

// Returned by value, so callers can loop over it while their tries change the visitor's own list.
std::vector<uint32_t> IdList(const GameObject& object, int32_t id)
{
    bool found = false;
    return object.FindIdListVariable(id, found);
}

double TickCount()
{
    return static_cast<double>(AISYSTEM().GetTickCount());
}

bool InReach(const ObjectPtr& visitor, const cPosition& position)
{
    return VisitorAIController::IsWithinInfluence(*visitor, position);
}

// PREFERREDDIRECTION := heading, when the visitor has the variable.
void SetPreferredDirection(GameObject& visitor, float heading)
{
    if (float* preferred = visitor.FindFloatVariable(PREFERREDDIRECTION))
        *preferred = heading;
}

// The place beside the target in the visitor's context and depth limits, and the walk there to
// play the animation with the target; `stop` is set when a failed attempt spent a path search.
bool WalkBeside(const ObjectPtr& visitor, const ObjectPtr& target, AnimCode animation,
                const ObjectPtr& interactor, float least, float greatest, bool& stop)
{
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    collision.m_PathQueryFlag = false;
    cPosition place;
    float heading = 0.0f, length = 0.0f;
    const std::string context = ContextOf(*visitor);
    if (collision.FindPlaceForObject(place, heading, length, visitor, target, context.c_str(), 1,
                                     least, greatest) &&
        GoTo(visitor, place, heading, animation, interactor, 0, true))
        return true;
    stop = collision.m_PathQueryFlag;
    return false;
}
} // namespace

namespace visitorai
{
bool ChooseWayDirection(const ObjectPtr& visitor)
{
    if (!visitor)
        return false;
    GameObject& v = *visitor;
    bool found = false;
    const float swimDepth = v.FindFloatVariable(SWIMDEPTH, found);
    // A fifth of the swim depth, scaled by MORPHSCALE: depth 1.5 at scale 1 gives 0.3. Without
    // SWIMDEPTH the limit is 0.
    const float depthLimit =
        found ? 0.2f * swimDepth * navvar::GetFloat(v, MORPHSCALE, 1.0f) : 0.0f;
    float base = navvar::GetFloat(v, PREFERREDDIRECTION);
    // A negative value stands for no direction yet, so a start is taken from the rotation and
    // stored.
    if (base < 0.0f)
    {
        base = WrappedToPeriod(std::fmod(Vec3Of(v, ROTATION).z, kHalfPi) * kHalfPi);
        SetPreferredDirection(v, base);
    }
    // Tried from straight on outwards, 45, 90 and 135 degrees to either side, with turning back
    // last, so the visitor keeps its direction when it can.
    static constexpr float kTurns[8] = {0.0f,     kPi / 4.0f,        -kPi / 4.0f,        kHalfPi,
                                        -kHalfPi, 3.0f * kPi / 4.0f, -3.0f * kPi / 4.0f, kPi};
    const std::string context = ContextOf(v);
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    for (size_t i = 0; i < std::size(kTurns); ++i)
    {
        const float heading = i == 0 ? base : WrappedToPeriod(base + kTurns[i]);
        // Stored before the test, so the heading that passes is already in place on return.
        SetPreferredDirection(v, heading);
        int32_t cell = -1;
        if (collision.TestStepInDirection(visitor, heading, cell, context.c_str(), -1.0f,
                                          depthLimit))
            return true;
    }
    // With all eight headings blocked, -1 makes StartStroll skip the swaying walk and the next
    // call start from the rotation again.
    SetPreferredDirection(v, -1.0f);
    return false;
}

bool StartStroll(const ObjectPtr& visitor)
{
    if (!visitor)
        return false;
    ChooseWayDirection(visitor);
    const double tick = TickCount();
    const float preferred = navvar::GetFloat(*visitor, PREFERREDDIRECTION);
    if (preferred >= 0.0f)
    {
        // Runs from -1 towards 1 as ticks pass, then starts over. At tick 500 it is 0.5, which
        // turns the heading by 0.5 * π/2 * 0.3, about 0.24 radians.
        const float sway = static_cast<float>(std::fmod(tick * 0.003, 2.0) - 1.0);
        const float heading = WrappedToPeriod(preferred + sway * kHalfPi * 0.3f);
        if (WalkInDirection(visitor, heading, kAnimWalk, nullptr, 0))
            return true;
    }
    const NiPoint3 at = Vec3Of(*visitor, TRANSLATION);
    // For a positive product the spread lies between 0 and 1.5π; less 0.75π, the heading falls
    // within 135 degrees to either side of the rotation.
    const float spread =
        static_cast<float>(std::fmod(tick * at.y * at.x * 0.01, 1.5 * std::numbers::pi));
    const float heading = WrappedToPeriod(spread + (Vec3Of(*visitor, ROTATION).z - 0.75f * kPi));
    WalkInDirection(visitor, heading, kAnimWalk, nullptr, 0);
    return true;
}

bool TryGoToWayside(const ObjectPtr& visitor)
{
    if (!visitor)
        return false;
    bool found = false;
    const std::vector<int32_t> cells = visitor->FindCellListVariable(LISTWAYSIDE, found);
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    const std::string context = ContextOf(*visitor);
    for (const int32_t cell : cells)
    {
        const ObjectPtr wayside = collision.GetCellObjects(cell, kWaysideKind);
        if (!wayside || !InReach(visitor, PositionOf(*wayside)))
            continue;
        float least = -1.0f, greatest = -1.0f;
        GetWaterDepthLimits(visitor, least, greatest);
        collision.m_PathQueryFlag = false;
        cPosition place;
        float heading = 0.0f, length = 0.0f;
        // The place must also be free of collisions for the visitor. The heading found with it is
        // not used; GoTo gets -1.
        if (collision.FindPlaceForObject(place, heading, length, visitor, wayside, context.c_str(),
                                         1, least, greatest) &&
            !collision.TestCollisionAt(visitor, place, context.c_str(), false) &&
            GoTo(visitor, place, -1.0f, kAnimStand, nullptr, 0, true))
            return true;
        // A failure without a path search was cheap, so the next cell may still be tried.
        if (collision.m_PathQueryFlag)
            return false;
    }
    return false;
}

bool WanderRandomly(const ObjectPtr& visitor)
{
    if (!visitor)
        return false;
    const cPosition position = PositionOf(*visitor);
    // The product wraps in 64 bits as two's complement (computed unsigned: no overflow fault).
    const uint64_t product = static_cast<uint64_t>(static_cast<int64_t>(position.x)) *
                             static_cast<uint64_t>(static_cast<int64_t>(position.y)) *
                             static_cast<uint64_t>(AISYSTEM().GetTickCount());
    const int64_t k = static_cast<int64_t>(product);
    // For a positive product the first part lies between 0 and π, so less π/2 the heading stays
    // within 90 degrees of the rotation.
    const float heading = WrappedToPeriod(
        static_cast<float>(std::fmod(static_cast<double>(k) * 0.1, std::numbers::pi)) +
        (Vec3Of(*visitor, ROTATION).z - kHalfPi));
    // The remainder keeps the sign of k, so the distance runs from 1 to 599: k = 725 gives 425, k
    // = -50 gives 250.
    const float distance = static_cast<float>(k % 300 + 300);
    const cPosition target = COLLISIONSYSTEM().PointAlongHeading(position, heading, distance);
    // If the walk to the point does not start, the visitor walks off in the same heading; the
    // answer is true either way, which settles TryRest's last resort.
    if (!GoTo(visitor, target, -1.0f, kAnimStand, nullptr, 0, true))
        WalkInDirection(visitor, heading, kAnimWalk, nullptr, 0);
    return true;
}

bool TryFlee(const ObjectPtr& visitor)
{
    if (!visitor)
        return false;
    // Most visitors have nothing to flee from: the list is looked at before anything else.
    bool listed = false;
    if (visitor->FindIdListVariable(LISTESCAPE, listed).empty())
        return false;
    if (!GetGravityMode(visitor) || visitor->GetBoolVariable(INDOOR))
        return false;
    bool found = false;
    const AnimCode animation = visitor->FindAnimCodeVariable(ANIMATION, found);
    // A visitor already running or hurt is left alone, so that animation is not cut short by a new
    // flight.
    if (animation == kAnimRun || animation == kAnimHurt)
        return false;
    const cPosition own = PositionOf(*visitor);
    const float distance = navvar::GetFloat(*visitor, ESCAPEDISTANCE);
    // Squared once for the comparison below; a threat exactly at ESCAPEDISTANCE still counts.
    const double limit = static_cast<double>(distance * distance);
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    for (const uint32_t id : IdList(*visitor, LISTESCAPE))
    {
        const ObjectPtr threat = FindObject(id);
        if (!threat)
            continue;
        const cPosition from = PositionOf(*threat);
        if (actorwalk::SquaredDistance(own, from) > limit)
            continue;
        collision.m_PathQueryFlag = false;
        if (FleeFrom(visitor, from, distance))
            return true;
        if (collision.m_PathQueryFlag)
            return false;
    }
    return false;
}

bool TrySeekShelter(const ObjectPtr& visitor)
{
    if (!visitor || visitor->GetBoolVariable(INDOOR) || !::IsInBadWeatherOutdoors(*visitor))
        return false;
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    for (const uint32_t door : IdList(*visitor, LISTDOOR))
    {
        // The list holds doors, while the roof belongs to the building. A door without one gives
        // id 0, which FindObject turns into null.
        const ObjectPtr building = FindObject(LinkedObjects::FindFirstById(door, BUILDING, 0));
        if (!building || !building->GetBoolVariable(ROOFING) ||
            !InReach(visitor, PositionOf(*building)))
            continue;
        collision.m_PathQueryFlag = false;
        if (GoToObject(visitor, building, kAnimOpenDoor))
            return true;
        if (collision.m_PathQueryFlag)
            return false;
    }
    return false;
}

bool TryRelieveOutdoors(const ObjectPtr& visitor)
{
    if (!visitor || visitor->GetBoolVariable(INDOOR))
        return false;
    bool found = false;
    const float satisfaction = visitor->FindFloatVariable(SATTOILET, found);
    // Only a need run down to 0 or below counts; a visitor without SATTOILET never gets past this.
    if (!found || satisfaction > 0.0f)
        return false;
    StopAt(visitor, kAnimRelieve, nullptr, 0);
    return true;
}

bool TryDropLitter(const ObjectPtr& visitor)
{
    if (!visitor || visitor->GetBoolVariable(INDOOR))
        return false;
    // Kept as a pointer, as the refill at the end writes through it; the variable must stay in
    // place through the calls between.
    float* garbage = visitor->FindFloatVariable(SATGARBAGE);
    if (!garbage || *garbage > 0.0f)
        return false;
    // Where CLEANNESS is already 0 no waste object is added, but the litter animation and the
    // refill still follow.
    if (navvar::GetFloat(*visitor, CLEANNESS) > 0.0f)
    {
        const NiPoint3 at = Vec3Of(*visitor, TRANSLATION);
        // Derived from the position, so the same spot gives the same heading: x 3 and y 4 give 12,
        // less 2π about 5.72.
        const float heading = WrappedToPeriod(std::fmod(at.x * at.y, kTwoPi));
        const uint32_t waste =
            BuildTools::CreateObject("waste", "special", at, heading, 0, false, false);
        if (waste != 0)
            BuildTools::FinishPlacement(waste, false);
    }
    StopAt(visitor, kAnimLitter, nullptr, 0);
    *garbage = 1.0f;
    return true;
}

bool IsInBadWeatherOutdoors(const ObjectPtr& visitor)
{
    return visitor && ::IsInBadWeatherOutdoors(*visitor);
}

bool TryRiot(const ObjectPtr& visitor)
{
    if (!visitor || !visitor->GetBoolVariable(RIOTER) ||
        !(navvar::GetFloat(*visitor, SATISFACTION) < kRiotSatisfaction))
        return false;
    float least = -1.0f, greatest = -1.0f;
    GetWaterDepthLimits(visitor, least, greatest);
    const float jumpHeight = navvar::GetFloat(*visitor, MAXJUMPHEIGHT);
    const float strength = navvar::GetFloat(*visitor, STRENGTH);
    for (const uint32_t id : IdList(*visitor, LISTFENCE))
    {
        const ObjectPtr fence = FindObject(id);
        if (!fence)
            continue;
        const float decay = navvar::GetFloat(*fence, DECAY);
        const float stability = navvar::GetFloat(*fence, STABILITY, 1.0f);
        const float height = Vec3Of(*fence, DIMENSION).z;
        const cPosition at = PositionOf(*fence);
        bool stop = false;
        // Decay lowers the fence: height 1 asks for a jump height of 2 when intact and of 1 at
        // decay 0.5.
        if ((1.0f - decay) * 2.0f * height <= jumpHeight && InReach(visitor, at))
        {
            if (WalkBeside(visitor, fence, kAnimJumpUp, fence, least, greatest, stop))
                return true;
            if (stop)
                return false;
        }
        // Reached when the jump was too high or failed without a path search. A fence of stability
        // 0.8 and decay 0.25 resists with 0.6, and the strength must exceed that.
        if ((1.0f - decay) * stability < strength && InReach(visitor, at))
        {
            if (WalkBeside(visitor, fence, kAnimFight, fence, least, greatest, stop))
                return true;
            if (stop)
                return false;
        }
    }
    return false;
}
} // namespace visitorai
