/*
 * Turns movement orders into navigation variables and a path on the object, and reads the same
 * variables back to report how the order is going. A walking order chooses a collision context,
 * has the collision system find a path, gives that path to the object, smooths it if asked, and
 * then stores target and interactor. Later ticks compare TARGETPOS, TARGETDIR and TARGETANIM with
 * POSITION, ROTATION and ANIMATION to tell busy, missed and arrived apart. The interactor's place
 * and heading are copied when the order is given, so a later test can tell whether it has moved
 * since. Nothing here is kept outside the object and the systems it calls.
 */
#include "game/ai/NavigationRequests.h"

#include "game/ai/AIInteract.h"
#include "game/ai/AnimTables.h"
#include "game/ai/MoveBlending.h"
#include "game/ai/NavigationVariables.h"
#include "game/ai/Steering.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "platform/pathengine/PathEngine.h"

#include <cmath>

namespace
{
using namespace navvar;
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr float kQuarterPi = 0.785398163397f;
constexpr int32_t kStand = 110;

// The cell is ignored: two positions with equal x and y are the same place even if their cells
// differ.
bool SamePlace(const cPosition& a, const cPosition& b)
{
    return a.x == b.x && a.y == b.y;
}

bool HasPosition(const cPosition& p)
{
    return p.cell != -1;
}

// INTERACTORID is cleared first, so a null interactor leaves id 0, which readers take as none. The
// other three variables then keep their old values, which does no harm because they are read only
// for a nonzero id. With an interactor they hold its place and heading at this moment, the
// reference for IsInteractorInPlace.
void StoreInteractor(GameObject& o, const ObjectPtr& interactor, int32_t interactorDiff)
{
    SetObjectId(o, INTERACTORID, 0);
    if (!interactor)
        return;
    SetPos(o, INTERACTORPOS, GetPos(*interactor, POSITION));
    SetFloat(o, INTERACTORDIR, GetVec3(*interactor, ROTATION).z);
    SetLong(o, INTERACTORDIFF, interactorDiff);
    SetObjectId(o, INTERACTORID, static_cast<int32_t>(interactor->GetId()));
}

void StoreTarget(GameObject& o, const cPosition& target, float targetDir, int32_t targetAnim)
{
    SetPos(o, TARGETPOS, target);
    SetFloat(o, TARGETDIR, targetDir);
    SetAnim(o, TARGETANIM, targetAnim);
}

// Eating animations and their "high" variants, and the water variants, count as the target.
bool IsEquivalentAnim(int32_t target, int32_t anim)
{
    // Each pair works one way only: target 110 is met by playing 130, but target 130 is not met by
    // 110.
    static constexpr int32_t kPairs[][2] = {{110, 130}, {117, 228}, {200, 226},
                                            {201, 227}, {218, 223}, {219, 224}};
    for (const auto& pair : kPairs)
        if (pair[0] == target && pair[1] == anim)
            return true;
    // Even codes from 170 to 198 are also met by the next odd code: target 172 accepts 173, while
    // target 173 accepts only itself.
    return target >= 170 && target <= 198 && target % 2 == 0 && anim == target + 1;
}
} // namespace

NavigationContext ChooseNavigationContext(const GameObject& o, bool testIndoor, bool testWay,
                                          bool testJump)
{
    // Starts as "none", with a null Kind() and no own context, and the early return below hands
    // back just that. Kind() points into the name held by this struct, so a caller must keep the
    // context alive while it uses the pointer.
    NavigationContext context;
    if ((testIndoor && GetBool(o, INDOOR)) ||
        (testJump && AnimTables::GetAnimType(GetAnim(o, ANIMATION)) == ANIMTYPE_JUMP))
        return context;
    context.none = false;
    if (testWay && GetBool(o, WAYMODE))
        context.name = "wvisitor";
    else if (GetBool(o, WATERMODE))
        context.name = "wanimal";
    else
        context.name = GetString(o, COLLISIONTYPE);
    context.own = !GetBool(o, VISITOR);
    return context;
}

// Takes no path argument and works on the one the object holds, so it has to come after SetPath.
void SmoothPath(const ObjectPtr& object, const NavigationContext& context)
{
    if (GetBool(*object, SMOOTHMODE))
        COLLISIONSYSTEM().SetObjectPathTo(object, true, context.Kind(), context.own, 20, 0.15f,
                                          0.15f);
}

void ClearPath(const ObjectPtr& object)
{
    if (object)
        object->SetPath(nullptr);
}

bool HasNavigationPath(const GameObject& object)
{
    const iPath* path = object.GetPath();
    return path && path->size() > 1;
}

// On the target already, the order needs no path, but heading, animation and interactor are still
// stored so that the object can turn and act there.
bool GoTo(const ObjectPtr& object, const cPosition& target, float targetDir, int32_t targetAnim,
          const ObjectPtr& interactor, int32_t interactorDiff, bool exact)
{
    if (!object)
        return false;
    GameObject& o = *object;
    const cPosition position = GetPos(o, POSITION);
    if (SamePlace(target, position))
        ClearPath(object);
    else
    {
        const NavigationContext context = ChooseNavigationContext(o, true, false, false);
        CollisionSystemImpl& collision = COLLISIONSYSTEM();
        // The target point itself is tested before the path search, so a blocked target is refused
        // even when exact is false.
        if (collision.TestCollisionAt(object, target, context.Kind(), false))
            return false;
        iPath* path = collision.FindPath(target, object, context.Kind(), context.own);
        if (!path)
            return false;
        bool found = false;
        const cPosition end = CollisionSystemImpl::GetPathEnd(path, found);
        // With exact the path must end on the target. Without it a path that stops short will do,
        // provided it leads away from the current position. From (0,0) to (100,0), an end at
        // (60,0) passes only without exact, and an end at (0,0) is refused either way.
        const bool accepted =
            found && (SamePlace(end, target) || (!exact && !SamePlace(end, position)));
        if (!accepted)
        {
            // Until SetPath the path belongs to this function, so a refused one must be destroyed
            // here.
            path->destroy();
            return false;
        }
        o.SetPath(path);
        SmoothPath(object, context);
    }
    // TARGETPOS gets the requested target even when the path ends short of it. Once such a path is
    // used up, IsTargetMissed becomes true and ReplanPath can search again.
    StoreTarget(o, target, targetDir, targetAnim);
    StoreInteractor(o, interactor, interactorDiff);
    return true;
}

bool GoToNearestFree(const ObjectPtr& object, cPosition target, float range, float targetDir,
                     int32_t targetAnim, bool exact)
{
    if (!object)
        return false;
    GameObject& o = *object;
    if (SamePlace(target, GetPos(o, POSITION)))
        ClearPath(object);
    else
    {
        const NavigationContext context = ChooseNavigationContext(o, true, false, false);
        CollisionSystemImpl& collision = COLLISIONSYSTEM();
        iAgent* agent = o.GetAgentHandle();
        iMesh* mesh = collision.GetPathfindingMesh();
        // The range is cast to a 32-bit integer below, so it must lie under 2^31. Written as a
        // negated test, the condition also turns away NaN.
        if (!agent || !mesh || !(range >= 0.0f && range < 2147483648.0f))
            return false;
        iCollisionContext* query = collision.GetObjectContext(object, context.Kind(), context.own);
        collision.ApplyQueryBounds(query, agent->getPosition());
        // The free point replaces the requested target from here on: the path search, the exact
        // test and the stored TARGETPOS all use it. A cell of -1 means no free point was found
        // within the range.
        target = mesh->findClosestUnobstructedPoint(agent->getShape(), query, target,
                                                    static_cast<int32_t>(range));
        collision.m_PathQueryFlag = true;
        if (target.cell == -1)
            return false;
        iPath* path = collision.FindPath(target, object, context.Kind(), context.own);
        if (!path)
            return false;
        bool found = false;
        const cPosition end = CollisionSystemImpl::GetPathEnd(path, found);
        if (!found || (exact && !SamePlace(end, target)))
        {
            path->destroy();
            return false;
        }
        o.SetPath(path);
        SmoothPath(object, context);
    }
    StoreTarget(o, target, targetDir, targetAnim);
    SetObjectId(o, INTERACTORID, 0);
    return true;
}

// Succeeds only when the threat is nearer than the distance and a path away exists; false can
// therefore also mean that the object is far enough already.
bool FleeFrom(const ObjectPtr& object, const cPosition& from, float distance)
{
    if (!object)
        return false;
    GameObject& o = *object;
    const cPosition p = GetPos(o, POSITION);
    const int64_t dx = static_cast<int64_t>(from.x) - p.x;
    const int64_t dy = static_cast<int64_t>(from.y) - p.y;
    const double limit = static_cast<double>(distance) * distance;
    // Squares are compared in 64 bits, and a limit too large for the cast is capped. With distance
    // 500 the limit is 250000: offsets 300 and 400 give exactly 250000, so there is no need to
    // flee, while 300 and 399 give 249201 and a path is asked for with 1.2 * 500 = 600.
    const int64_t limitSquared = limit < 9.2e18 ? static_cast<int64_t>(limit) : INT64_MAX;
    if (dx * dx + dy * dy >= limitSquared)
        return false;
    const NavigationContext context = ChooseNavigationContext(o, false, false, false);
    iPath* path =
        COLLISIONSYSTEM().FindPathAway(object, from, 1.2f * distance, context.Kind(), context.own);
    if (!path)
        return false;
    bool found = false;
    const cPosition end = CollisionSystemImpl::GetPathEnd(path, found);
    o.SetPath(path);
    SmoothPath(object, context);
    // The order names no destination, so the path's own end becomes the target. Heading -1 means
    // none to face, since the tests only heed a TARGETDIR of 0 or more.
    StoreTarget(o, end, -1.0f, kStand);
    SetObjectId(o, INTERACTORID, 0);
    return true;
}

void StopAt(const ObjectPtr& object, int32_t targetAnim, const ObjectPtr& interactor,
            int32_t interactorDiff)
{
    if (!object)
        return;
    ClearPath(object);
    StoreTarget(*object, cPosition{}, -1.0f, targetAnim);
    StoreInteractor(*object, interactor, interactorDiff);
}

void AIInteract(const ObjectPtr& object, int32_t value, const ObjectPtr& interactor,
                int32_t interactorDiff)
{
    StopAt(object, value, interactor, interactorDiff);
}

void StopMoving(const ObjectPtr& object)
{
    if (!object)
        return;
    ClearPath(object);
    StoreTarget(*object, cPosition{}, -1.0f, kStand);
    SetObjectId(*object, INTERACTORID, 0);
}

bool WalkInDirection(const ObjectPtr& object, float heading, int32_t anim,
                     const ObjectPtr& interactor, int32_t interactorDiff)
{
    if (!object)
        return false;
    // Wrapped before it is stored, because the heading is later compared with the rotation for
    // exact equality.
    WrapToPeriod(&heading);
    ClearPath(object);
    StoreTarget(*object, cPosition{}, heading, anim);
    StoreInteractor(*object, interactor, interactorDiff);
    // While the object still has to turn, the way ahead is not tried and the order counts as
    // accepted.
    if (GetVec3(*object, ROTATION).z != heading)
        return true;
    float newDirection = -1.0f;
    uint32_t blocker = 0;
    // Already facing the heading, the answer is that of a step of 8 units straight ahead. Target
    // and interactor are stored by now and stay whatever it returns.
    return MoveByStep(object, 8.0f, 0.0f, 0.0f, newDirection, blocker, true);
}

// True means either that no new path is needed (no target, already there, or a path still held) or
// that one was found. Heading, animation and interactor stay as the order stored them.
bool ReplanPath(const ObjectPtr& object)
{
    if (!object)
        return false;
    GameObject& o = *object;
    const cPosition target = GetPos(o, TARGETPOS);
    if (!HasPosition(target) || SamePlace(GetPos(o, POSITION), target) || HasNavigationPath(o))
        return true;
    const NavigationContext context = ChooseNavigationContext(o, true, true, true);
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    if (collision.TestCollisionAt(object, target, context.Kind(), false))
        return false;
    iPath* path = collision.FindPath(target, object, context.Kind(), context.own);
    if (!path)
        return false;
    bool found = false;
    const cPosition end = CollisionSystemImpl::GetPathEnd(path, found);
    // Stricter than GoTo without exact: only a path that reaches the target is taken.
    if (!found || !SamePlace(end, target))
    {
        path->destroy();
        return false;
    }
    o.SetPath(path);
    SetFloat(o, FINEPOSX, 0.0f);
    SetFloat(o, FINEPOSY, 0.0f);
    SmoothPath(object, context);
    return true;
}

bool IsAtTarget(const ObjectPtr& object)
{
    const cPosition target = GetPos(*object, TARGETPOS);
    return HasPosition(target) && SamePlace(target, GetPos(*object, POSITION));
}

// An object off its target without a path is not busy but missed, which IsTargetMissed reports. On
// the target it stays busy until its heading equals TARGETDIR exactly; without a target position,
// a pending turn or any remaining motion keeps it busy.
bool IsNavigating(const ObjectPtr& object)
{
    const GameObject& o = *object;
    if (GetBool(o, ANIMCONTROLLED) || HasNavigationPath(o))
        return true;
    const float targetDir = GetFloat(o, TARGETDIR);
    const float heading = GetVec3(o, ROTATION).z;
    const cPosition target = GetPos(o, TARGETPOS);
    if (HasPosition(target))
    {
        if (!SamePlace(target, GetPos(o, POSITION)))
            return false;
        return targetDir >= 0.0f && heading != targetDir;
    }
    if (targetDir >= 0.0f && heading != targetDir)
        return true;
    return IsInMotion(object);
}

bool IsTargetMissed(const ObjectPtr& object)
{
    const GameObject& o = *object;
    const cPosition target = GetPos(o, TARGETPOS);
    return !GetBool(o, ANIMCONTROLLED) && !HasNavigationPath(o) && HasPosition(target) &&
           !SamePlace(target, GetPos(o, POSITION));
}

bool HasArrived(const ObjectPtr& object)
{
    const GameObject& o = *object;
    if (GetBool(o, ANIMCONTROLLED) || HasNavigationPath(o))
        return false;
    const cPosition target = GetPos(o, TARGETPOS);
    if (HasPosition(target) && !SamePlace(target, GetPos(o, POSITION)))
        return false;
    if (IsInMotion(object))
        return false;
    const int32_t t = GetAnim(o, TARGETANIM);
    const int32_t a = GetAnim(o, ANIMATION);
    // A nonzero target animation decides alone, and the heading is not compared. With target 110,
    // playing 130 counts as arrived.
    if (t != 0)
        return a == t || IsEquivalentAnim(t, a);
    const float targetDir = GetFloat(o, TARGETDIR);
    return targetDir < 0.0f || GetVec3(o, ROTATION).z == targetDir;
}

int32_t InteractorIdToCellKind(int32_t id)
{
    static constexpr int32_t kKinds[] = {2, 3, 4, 5, 1, 6, 7};
    // The index is -id - 1, so id -5 reads entry 4 and gives kind 1. No entry is 0, which lets
    // callers use 0 to mean an ordinary object id.
    return id <= -1 && id >= -7 ? kKinds[-id - 1] : 0;
}

namespace
{
// The cell object of the kind in the cell of INTERACTORPOS (the collision system places it
// there and keeps it).
ObjectPtr CellInteractor(const GameObject& o, int32_t kind)
{
    // The cell comes from the place stored with the order, not from where the object stands now.
    const cPosition at = GetPos(o, INTERACTORPOS);
    const int32_t cell = WORLD().GetCellIndexOfGridPos(at.x, at.y);
    return COLLISIONSYSTEM().GetCellObjects(cell, kind);
}
} // namespace

std::shared_ptr<GameObject> GetInteractor(const ObjectPtr& object)
{
    const int32_t id = GetObjectId(*object, INTERACTORID);
    if (const int32_t kind = InteractorIdToCellKind(id))
        return CellInteractor(*object, kind);
    ObjectPtr interactor;
    if (id == 0 || !GAMEOBJECTMANAGER().GetObjectPtr(static_cast<uint32_t>(id), interactor))
        return nullptr;
    return interactor;
}

namespace
{
// The interactor of the id the object holds in INTERACTORID.
GameObject* PeekInteractor(const GameObject& o, int32_t id)
{
    // The temporary reference ends with this statement; the raw pointer stays usable because the
    // collision system keeps the cell object.
    if (const int32_t kind = InteractorIdToCellKind(id))
        return CellInteractor(o, kind).get();
    return id == 0 ? nullptr : GAMEOBJECTMANAGER().PeekObject(static_cast<uint32_t>(id));
}
} // namespace

GameObject* PeekInteractor(const GameObject& o)
{
    return PeekInteractor(o, GetObjectId(o, INTERACTORID));
}

bool IsInteractorInPlace(const ObjectPtr& object)
{
    const GameObject& o = *object;
    const int32_t id = GetObjectId(o, INTERACTORID);
    const GameObject* interactor = PeekInteractor(o, id);
    // Id 0 means the order has no interactor, so nothing can be out of place; any other id without
    // an object means it is gone.
    if (!interactor)
        return id == 0;
    const cPosition expected = GetPos(o, INTERACTORPOS);
    const cPosition actual = GetPos(*interactor, POSITION);
    const float expectedDir = GetFloat(o, INTERACTORDIR);
    const float actualDir = GetVec3(*interactor, ROTATION).z;
    if (SamePlace(expected, actual) && expectedDir == actualDir)
        return true;
    const int64_t diff = GetLong(o, INTERACTORDIFF);
    // A zero tolerance accepts only the exact place and heading tested above.
    if (diff == 0)
        return false;
    // In 64 bits: squared distances of far-apart points overflow 32 bits.
    const int64_t dx = static_cast<int64_t>(actual.x) - expected.x;
    const int64_t dy = static_cast<int64_t>(actual.y) - expected.y;
    const float d = actualDir - expectedDir;
    // With INTERACTORDIFF 50, a shift of (30,40) gives 2500 <= 2500 and passes. The heading may
    // differ by up to a quarter pi: a turn of 0.5 passes and one of 0.8 fails.
    return dx * dx + dy * dy <= diff * diff && d >= -kQuarterPi && d <= kQuarterPi;
}

bool IsNavigationTaskValid(const ObjectPtr& object)
{
    if (!IsInteractorInPlace(object))
        return false;
    const GameObject& o = *object;
    if (HasPosition(GetPos(o, TARGETPOS)))
        return true;
    const int32_t targetAnim = GetAnim(o, TARGETANIM);
    // Without a target position the task lasts only while its animation, other than stand, is
    // playing, or while an animation path drives the object. The codes must be equal here; the
    // variants HasArrived accepts do not count.
    return (targetAnim != kStand && GetAnim(o, ANIMATION) == targetAnim) ||
           GetBool(o, ANIMCONTROLLED);
}
