/*
 * Carries out one navigation step for an object: it turns or moves the object and chooses the
 * animation to play next. With a stored path, the heading is compared with the path's direction,
 * and the object either turns on the spot or advances. At the target it first settles on TARGETDIR
 * and then lets the waiting target animation begin. Without a target, a blocked free step can
 * write TARGETDIR, which the following call reads as an order to turn before walking again.
 * Progress is kept in the object's own variables, so a turn, a walk and an arrival spread over
 * many calls.
 */
#include "game/ai/Steering.h"

#include "game/ai/AIController.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimTables.h"
#include "game/ai/GroundMotion.h"
#include "game/ai/InteractionPlacement.h"
#include "game/ai/MoveBlending.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NavigationVariables.h"
#include "game/behaviour/NeedActionInterface.h"
#include "game/behaviour/StateMachine.h"
#include "game/construction/LinkedObjects.h"
#include "game/graphics/GraphicUtil.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/navigation/Navigation.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace navvar;
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr float kPi = 3.14159265359f;
constexpr float kTwoPi = 6.28318530718f;
// Animation codes as held in ANIMATION and TARGETANIM and handed back through next. In TARGETANIM
// the value 0 means that nothing waits, so kStand is a real order and not the empty value.
constexpr int32_t kStand = 110;
constexpr int32_t kTurnLeft = 111;
constexpr int32_t kTurnRight = 112;
constexpr int32_t kWalk = 114;
constexpr int32_t kRun = 121;
constexpr int32_t kOpenDoor = 167;
// The search area of a single move and of an avoidance re-plan.
constexpr float kMoveSearchRadius = 50.0f;
constexpr float kReplanSearchRadius = 3000.0f;

void SetHeadingValue(GameObject& o, float heading)
{
    if (NiPoint3* rotation = o.FindVec3Variable(ROTATION))
        rotation->z = heading;
}

// Turns toward the goal heading by the turn animations: without a running turn (omega 0) the
// next animation is chosen (or, aligned, the heading snaps and the object stands); a running
// turn turns by its own step and snaps onto the goal instead of passing it. Returns true when
// a turn is running and the goal is reached (theta 0): the caller decides then.
bool TurnToward(GameObject& o, float goal, float theta, float omega, int32_t& next)
{
    // A positive theta is a right turn and raises the heading, a negative one a left turn. Omega
    // is the rotation the current animation gives in this step, so 0 means that no turn is running
    // yet.
    const float heading = GetVec3(o, ROTATION).z;
    if (omega == 0.0f)
    {
        if (theta > 0.0f)
            next = kTurnRight;
        else if (theta < 0.0f)
            next = kTurnLeft;
        else
        {
            SetHeadingValue(o, goal);
            next = kStand;
        }
        return false;
    }
    if (theta > 0.0f)
    {
        // With theta 0.3 and omega 0.1 the heading grows by 0.1; with theta 0.05 it takes the goal
        // itself. Storing the exact goal matters, because callers compare heading and goal with
        // ==. When omega has the opposite sign the heading stays, and the right turn is merely
        // requested.
        next = kTurnRight;
        if (omega > 0.0f)
            SetHeadingValue(o, theta < omega ? goal : WrappedToPeriod(heading + omega));
        return false;
    }
    if (theta < 0.0f)
    {
        next = kTurnLeft;
        if (omega < 0.0f)
            SetHeadingValue(o, theta > omega ? goal : WrappedToPeriod(heading + omega));
        return false;
    }
    return true;
}

// The end of an order: stand, unless the interactor is in place and a target animation waits.
// Preparing the interaction may start a new blend: moveKept turns false then.
void Arrive(const ObjectPtr& object, int32_t& next, bool& moveKept)
{
    GameObject& o = *object;
    // Standing is the answer for each early return below; it is replaced when a target animation
    // waits.
    next = kStand;
    if (!IsInteractorInPlace(object))
    {
        // The waiting animation is overwritten, so it cannot start later at a place where the
        // interactor does not stand.
        SetAnim(o, TARGETANIM, kStand);
        return;
    }
    const int32_t targetAnim = GetAnim(o, TARGETANIM);
    if (targetAnim == 0)
        return;
    next = targetAnim;
    // An animation that is already running goes on without being prepared again, which also leaves
    // the caller's blended move valid.
    if (targetAnim != GetAnim(o, ANIMATION))
    {
        moveKept = false;
        PrepareInteraction(object, next);
    }
}

// The turn from the heading to the direction, 0 when they are equal.
float TurnToDirection(const GameObject& o, float direction)
{
    const float heading = GetVec3(o, ROTATION).z;
    return heading == direction ? 0.0f : TurnBetween(heading, direction);
}

void NormaliseTargetDir(GameObject& o)
{
    // Negative values stay as they are because they mean that no direction is asked for. Wrapping
    // -1 would turn it into a real heading of about 5.28. A value of 7.0 becomes about 0.72.
    if (float* dir = o.FindFloatVariable(TARGETDIR); dir && *dir >= kTwoPi)
        WrapToPeriod(dir);
}

float WaterDepthUnder(const GameObject& o)
{
    const NiPoint3 ground = AIController::GetGroundPosition(GetVec3(o, TRANSLATION));
    return WORLD().GetWaterDepthAt(ground.x, ground.y, ground.z);
}

// A boat outdoors on a cell without water does not move over the ground.
bool IsStrandedBoat(const GameObject& o)
{
    // Written as not greater than zero, so a depth of exactly 0 counts as dry.
    return GetBool(o, WATERNAVIGATOR) && !GetBool(o, INDOOR) && !(WaterDepthUnder(o) > 0.0f);
}

void MarkCollidingIndoors(const ObjectPtr& object)
{
    GameObject& o = *object;
    // The flag is set here and never cleared, so an object already marked is spared another
    // collision test.
    if (GetBool(o, COLLIDING))
        return;
    const std::string kind = GetString(o, COLLISIONTYPE);
    if (COLLISIONSYSTEM().TestCollisionAtCurrentPosition(object, kind.c_str(), false))
        SetBool(o, COLLIDING, true);
}

// Resets the collision system's search area when it goes out of scope.
class SearchArea
{
public:
    explicit SearchArea(float radius)
    {
        COLLISIONSYSTEM().SetUpdateParameters(radius, cPosition{});
    }
    // The radius goes back to 0 and not to the value before, so two areas must not be nested: the
    // end of the inner one would take the radius from the outer one.
    ~SearchArea() { COLLISIONSYSTEM().SetUpdateParameters(0.0f, cPosition{}); }
    SearchArea(const SearchArea&) = delete;
    SearchArea& operator=(const SearchArea&) = delete;
};

bool Truncates(float x, float y)
{
    // The cast drops the fraction toward zero, so anything between -1 and 1 counts as no movement:
    // an offset of 0.7 plus a step of 0.4 passes with 1.1, while 0.7 plus 0.2 does not.
    return static_cast<int64_t>(x) != 0 || static_cast<int64_t>(y) != 0;
}

// One agent move through the collision system; a probe leaves the fine offsets as they were.
bool MoveAgent(const ObjectPtr& object, float x, float y, float& rx, float& ry, uint32_t& blocker,
               const NavigationContext& context, bool probe)
{
    GameObject& o = *object;
    const float fx = GetFloat(o, FINEPOSX), fy = GetFloat(o, FINEPOSY);
    uint32_t hit = 0;
    const bool moved = COLLISIONSYSTEM().MoveObstacle(object, x, y, rx, ry, hit, context.Kind(),
                                                      context.own, probe);
    // A call without a hit leaves the earlier id alone. After a slide the caller can therefore
    // still learn what stopped the first attempt.
    if (hit)
        blocker = hit;
    if (probe)
    {
        SetFloat(o, FINEPOSX, fx);
        SetFloat(o, FINEPOSY, fy);
    }
    return moved;
}
} // namespace

float TurnBetween(float heading, float goal)
{
    // From heading 6.0 to goal 0.2 the difference -5.8 wraps to about 0.48, a short right turn
    // across zero. The other way round, 5.8 becomes about -0.48. A difference of exactly pi stays
    // positive, so turning about goes to the right.
    float d = goal - heading;
    WrapToPeriod(&d);
    if (d > kPi)
        d -= kTwoPi;
    return d;
}

float GetTurnToTargetDirection(const ObjectPtr& object)
{
    const float targetDir = GetFloat(*object, TARGETDIR);
    // Without a direction the turn is 0, the same result as for an aligned object; callers that
    // must tell the two apart test TARGETDIR themselves.
    if (targetDir < 0.0f)
        return 0.0f;
    const float heading = GetVec3(*object, ROTATION).z;
    return heading == targetDir ? 0.0f : TurnBetween(heading, targetDir);
}

float GetTurnToPath(const ObjectPtr& object)
{
    return TurnToDirection(*object, COLLISIONSYSTEM().GetPathHeading(object));
}

void NavigateToTarget(const ObjectPtr& object, int32_t& next)
{
    // The flag is dropped here because the blended move is worked out for this one call and not
    // used after it.
    bool moveKept = true;
    NavigateToTarget(object, next, GetBlendedMove(object), moveKept);
}

void NavigateToTarget(const ObjectPtr& object, int32_t& next, const BlendedMove& move,
                      bool& moveKept)
{
    GameObject& o = *object;
    // Standing is the default, and the returns below that set nothing else rely on it.
    next = kStand;
    const NiPoint3& t = move.translation;
    const float omega = move.rotation.z;
    NormaliseTargetDir(o);

    if (HasNavigationPath(o))
    {
        // The direction of the path's next point depends on the path, the position and the fine
        // offsets only: it is read again only after a step that may have changed them (a step
        // of no distance changes nothing but the height).
        CollisionSystemImpl& collision = COLLISIONSYSTEM();
        float direction = collision.GetPathHeading(object);
        bool directionHolds = true;
        float theta = TurnToDirection(o, direction);
        // While a turn animation runs the object turns on the spot and takes no step along the
        // path. Walking is chosen in a later call, once the blend has no rotation left.
        if (omega != 0.0f)
        {
            if (TurnToward(o, direction, theta, omega, next))
                next = kStand;
            return;
        }
        if (std::fabs(theta) < 0.5f)
        {
            uint32_t blocker = 0;
            // A standing animation has no forward move, so waiting for distance would keep the
            // object standing for good. The walk is requested here, and the step carries just the
            // height. With no distance it cannot fail, so its result is not needed.
            if (t.x == 0.0f)
            {
                StepAlongPath(object, t.x, t.y, t.z, blocker);
                next = kWalk;
            }
            else
            {
                const bool stepped = StepAlongPath(object, t.x, t.y, t.z, blocker);
                // The step may have used up the path. Then the object stands, and the next call
                // takes the branch for an object at its target.
                next = stepped && HasNavigationPath(o) ? kWalk : kStand;
                if (stepped)
                {
                    // The object has moved, or has been given a new path, so the correction below
                    // must use the direction that holds now and not the one read before the step.
                    direction = collision.GetPathHeading(object);
                    theta = TurnToDirection(o, direction);
                }
                else
                    directionHolds = false; // a failed step may have planned a new path
            }
        }
        if (HasNavigationPath(o))
        {
            const auto pathDirection = [&]
            { return directionHolds ? direction : collision.GetPathHeading(object); };
            // The largest heading correction per step at the current speed.
            const float limit = std::asin(std::clamp(0.00625f * t.x, -1.0f, 1.0f));
            // A step of 16 gives a limit of asin(0.1), about 0.1 rad. The clamp keeps asin defined
            // for steps beyond 160. With no step the limit is 0, so an object that is not running
            // keeps its heading until it moves.
            const float heading = GetVec3(o, ROTATION).z;
            const bool running = GetAnim(o, ANIMATION) == kRun;
            // This replaces the walk chosen above when the path bends sharply after the step.
            // Smaller angles are corrected on the move: with a limit of 0.1, theta 0.3 adds 0.1 to
            // the heading, and theta 0.05 takes the path's direction at once. A running object
            // takes it for any angle below 0.5.
            if (theta >= 0.5f)
                next = kTurnRight;
            else if (theta <= -0.5f)
                next = kTurnLeft;
            else if (theta > 0.0f)
                SetHeadingValue(o, WrappedToPeriod(theta < limit || running ? pathDirection()
                                                                            : heading + limit));
            else if (theta < 0.0f)
                SetHeadingValue(o, WrappedToPeriod(theta > -limit || running ? pathDirection()
                                                                             : heading - limit));
        }
        return;
    }

    if (!IsAtTarget(object))
        return; // the order is missed: IsTargetMissed tells the behaviour

    uint32_t blocker = 0;
    // The step comes before the turn and the arrival so that the animation's rise or fall still
    // takes effect at the target. Its result does not change what follows.
    StepAlongPath(object, t.x, t.y, t.z, blocker);
    const float targetDir = GetFloat(o, TARGETDIR);
    // The exact comparison works because a finished turn stores targetDir itself and not a sum
    // with rounding. TARGETDIR keeps its value here, so later calls pass straight on to the
    // arrival.
    if (targetDir >= 0.0f && GetVec3(o, ROTATION).z != targetDir)
    {
        if (TurnToward(o, targetDir, GetTurnToTargetDirection(object), omega, next))
        {
            SetHeadingValue(o, targetDir);
            next = kStand;
        }
        return;
    }
    if (omega != 0.0f)
    {
        next = kStand; // the turn animation ends first
        return;
    }
    Arrive(object, next, moveKept);
}

void NavigateWithoutTarget(const ObjectPtr& object, int32_t& next)
{
    bool moveKept = true;
    NavigateWithoutTarget(object, next, GetBlendedMove(object), moveKept);
}

void NavigateWithoutTarget(const ObjectPtr& object, int32_t& next, const BlendedMove& move,
                           bool& moveKept)
{
    GameObject& o = *object;
    next = kStand;
    const NiPoint3& t = move.translation;
    const float omega = move.rotation.z;
    NormaliseTargetDir(o);

    const float targetDir = GetFloat(o, TARGETDIR);
    if (targetDir >= 0.0f)
    {
        // The turn ends over several calls. When the goal is reached with the turn still running,
        // the object is told to stand. A later call without rotation finds theta 0 and clears
        // TARGETDIR, and the call after that can walk.
        const float theta = GetTurnToTargetDirection(object);
        if (TurnToward(o, targetDir, theta, omega, next))
        {
            SetHeadingValue(o, targetDir);
            next = kStand;
        }
        else if (omega == 0.0f && theta == 0.0f)
            SetFloat(o, TARGETDIR, -1.0f);
        return;
    }

    float newDirection = -1.0f;
    uint32_t blocker = 0;
    if (MoveByStep(object, t.x, t.y, t.z, newDirection, blocker, false))
    {
        // The rotation is added after the move, so the step itself follows the old heading and a
        // curved walk bends from the next step on.
        SetHeadingValue(o, WrappedToPeriod(GetVec3(o, ROTATION).z + omega));
        Arrive(object, next, moveKept);
        return;
    }
    // A usable direction makes the next call turn before it tries to move again. Without one the
    // walk is given up by making standing the target animation.
    if (newDirection >= 0.0f)
        SetFloat(o, TARGETDIR, newDirection);
    else
        SetAnim(o, TARGETANIM, kStand);
    next = kStand;
    ObjectPtr blocking;
    if (blocker != 0)
        GAMEOBJECTMANAGER().GetObjectPtr(blocker, blocking);
    // Reported even when the bump leads nowhere, since the call below may give the visitor a new
    // order. A blocker that was not found stays null and is ignored there.
    moveKept = false;
    EnterBuildingOnBump(object, blocking);
}

bool StepAlongPath(const ObjectPtr& object, float distance, float, float up, uint32_t& blocker)
{
    GameObject& o = *object;
    blocker = 0;
    if (!(distance > 0.0f) && up == 0.0f)
    {
        // No step along the path and none up or down (an actor standing at its target): adding
        // the zero height step changes a height of -0 to +0 and nothing else, and not on a
        // stranded boat. Only that case needs the boat test.
        NiPoint3* translation = o.FindVec3Variable(TRANSLATION);
        if (translation && translation->z == 0.0f && std::signbit(translation->z) &&
            !std::signbit(up) && !IsStrandedBoat(o))
            translation->z += up;
        return true;
    }
    if (IsStrandedBoat(o))
        return true;
    bool failed = false;
    if (distance > 0.0f)
    {
        const NavigationContext context = ChooseNavigationContext(o, true, true, false);
        CollisionSystemImpl& collision = COLLISIONSYSTEM();
        bool advanced = false;
        {
            // The inner block closes this area before the re-plan opens its own; otherwise the
            // order of the resets would matter.
            SearchArea area(kMoveSearchRadius);
            advanced =
                collision.TestPathFree(object, distance, blocker, context.Kind(), context.own);
        }
        // A new path counts as success although the object has not advanced in this step; it sets
        // off along it in the next one.
        if (!advanced)
        {
            if (GetBool(o, AVOIDMODE))
            {
                const cPosition target = GetPos(o, TARGETPOS);
                // The target is tested before searching, since a path to a place the object cannot
                // occupy would be useless.
                if (collision.TestCollisionAt(object, target, context.Kind(), false))
                    failed = true;
                else
                {
                    {
                        SearchArea area(kReplanSearchRadius);
                        o.SetPath(collision.FindPath(target, object, context.Kind(), context.own));
                    }
                    if (HasNavigationPath(o))
                        SmoothPath(object, context);
                    else
                        failed = true;
                }
            }
            else
            {
                // Without a path and away from the target, the next call falls through to the test
                // for a missed order and leaves the object standing.
                ClearPath(object);
                failed = true;
            }
        }
        else if (context.none)
            MarkCollidingIndoors(object);
    }

    if (NiPoint3* translation = o.FindVec3Variable(TRANSLATION))
    {
        // The height changes even when the step along the path failed. A rise is capped by
        // MAXHEIGHT, a fall by the higher of ground and MINHEIGHT: from 2 with up -3, ground 0 and
        // MINHEIGHT 1, the object ends at 1. A level step is not clamped.
        translation->z += up;
        if (up > 0.0f && o.HasFloatVariable(MAXHEIGHT))
            translation->z = std::min(translation->z, GetFloat(o, MAXHEIGHT));
        if (up < 0.0f)
        {
            float floor = GetGroundHeightUnder(object);
            if (o.HasFloatVariable(MINHEIGHT))
                floor = std::max(floor, GetFloat(o, MINHEIGHT));
            translation->z = std::max(translation->z, floor);
        }
    }
    return !failed;
}

bool MoveByStep(const ObjectPtr& object, float forward, float side, float up, float& newDirection,
                uint32_t& blocker, bool probe)
{
    GameObject& o = *object;
    newDirection = -1.0f;
    blocker = 0;
    if (IsStrandedBoat(o))
    {
        // The boat keeps its place but still follows the animation's height, and the step counts
        // as unblocked so that no turn or bump follows.
        if (!probe)
            if (NiPoint3* translation = o.FindVec3Variable(TRANSLATION))
                translation->z += up;
        return true;
    }
    if (forward == 0.0f && side == 0.0f && up == 0.0f)
        return true;

    // Forward at heading 0 is +x, and a growing heading swings toward -y. A side step points where
    // forward would at heading plus pi/2, hence the two subtractions.
    const float h = GetVec3(o, ROTATION).z;
    float dx = std::cos(h) * forward;
    float dy = -std::sin(h) * forward;
    if (side != 0.0f)
    {
        dx -= std::sin(h) * side;
        dy -= std::cos(h) * side;
    }

    // Without an agent nothing can block the object. The factor k shortens the whole step and not
    // just its height, so the slope is kept: from 5 with up -4 and a floor of 3, k is 0.5 and the
    // object covers half the distance. GRAVITYMODE looks at the ground alone and ignores the
    // height variables.
    if (!o.GetAgentHandle())
    {
        NiPoint3* translation = o.FindVec3Variable(TRANSLATION);
        const float z = translation ? translation->z : 0.0f;
        float k = 1.0f;
        if (GetBool(o, GRAVITYMODE))
        {
            if (up < 0.0f)
            {
                const float g = GetGroundHeightUnder(object);
                if (z + up < g)
                    k = (g - z) / up;
            }
        }
        else if (up > 0.0f)
        {
            if (o.HasFloatVariable(MAXHEIGHT) && z + up > GetFloat(o, MAXHEIGHT))
                k = (GetFloat(o, MAXHEIGHT) - z) / up;
        }
        else if (up < 0.0f)
        {
            float floor = GetGroundHeightUnder(object);
            if (o.HasFloatVariable(MINHEIGHT))
                floor = std::max(floor, GetFloat(o, MINHEIGHT));
            if (z + up < floor)
                k = (floor - z) / up;
        }
        if (!probe && translation)
            *translation = *translation + NiPoint3(dx, dy, up) * k;
        return true;
    }

    // The collision context of a move.
    NavigationContext context;
    // Indoors and during a jump the context keeps its defaults. Otherwise WAYMODE is tested first
    // and wins over WATERMODE when both are set.
    if (!GetBool(o, INDOOR) && AnimTables::GetAnimType(GetAnim(o, ANIMATION)) != ANIMTYPE_JUMP)
    {
        context.none = false;
        if (GetBool(o, WAYMODE))
            context.name = "wvisitor";
        else if (GetBool(o, WATERMODE))
        {
            context.name = "wanimal";
            context.own = true;
        }
        else
        {
            context.name = GetString(o, COLLISIONTYPE);
            context.own = !GetBool(o, VISITOR);
        }
    }
    // An object without a cell is not moved at all, not even in height, and the step still counts
    // as unblocked.
    if (GetPos(o, POSITION).cell == -1)
        return true;

    bool blocked = false;
    const float x = GetFloat(o, FINEPOSX) + dx, y = GetFloat(o, FINEPOSY) + dy;
    // The collision system is asked when offset and step together reach a whole unit on either
    // axis.
    if (Truncates(x, y))
    {
        SearchArea area(kMoveSearchRadius);
        float rx = 0.0f, ry = 0.0f;
        bool moved = MoveAgent(object, x, y, rx, ry, blocker, context, probe);
        if (!moved)
        {
            // After a refused move, rx and ry hold what could be tried instead. Both zero means
            // that there is no way to slide and no direction to offer, so newDirection stays -1.
            if (rx == 0.0f && ry == 0.0f)
                blocked = true;
            else if (GetBool(o, SLIDEMODE))
            {
                float sx = 0.0f, sy = 0.0f;
                moved =
                    Truncates(rx, ry) && MoveAgent(object, rx, ry, sx, sy, blocker, context, probe);
                blocked = !moved;
            }
            else
            {
                // At heading 1.0, a direction of 1.3 differs by 0.3, less than pi/8 (about 0.39),
                // so the object slides and takes the new heading. At 1.5 it is blocked, and 1.5
                // goes back to the caller to turn to. The result is wrapped, so it cannot be
                // mistaken for the -1 that means none.
                newDirection = WrappedToPeriod(HeadingAngleFromDirection(ry, rx));
                const float d = h - newDirection;
                float sx = 0.0f, sy = 0.0f;
                if (d > -kPi / 8.0f && d < kPi / 8.0f && Truncates(rx, ry) &&
                    MoveAgent(object, rx, ry, sx, sy, blocker, context, probe))
                {
                    moved = true;
                    if (!probe)
                        SetHeadingValue(o, newDirection);
                }
                else
                    blocked = true;
            }
        }
        if (moved && context.none && !probe)
            MarkCollidingIndoors(object);
    }
    // The height is applied even if the ground move was blocked.
    if (!probe)
        if (NiPoint3* translation = o.FindVec3Variable(TRANSLATION))
            translation->z += up;
    return !blocked;
}

void EnterBuildingOnBump(const ObjectPtr& visitor, const ObjectPtr& blocker)
{
    // The plain flag tests come first, so the visitor AI is asked about its needs just for an
    // outdoor visitor at an open building of a suitable kind.
    if (!visitor || !blocker)
        return;
    const GameObject& b = *blocker;
    if (!GetBool(b, BUILDING) || !GetBool(b, OPEN))
        return;
    if (!GetBool(b, BRIDGE) && !GetBool(b, TUNNEL) && !GetBool(b, ANIMALHOUSE) &&
        !GetBool(b, PLANTHOUSE) && !GetBool(b, RAIL))
        return;
    if (!GetBool(*visitor, VISITOR) || GetBool(*visitor, INDOOR))
        return;
    // The cast gives null when the controller is missing or does not offer this interface, and the
    // bump then has no effect.
    auto* machine = dynamic_cast<NeedActionInterface*>(AISYSTEM().GetController("visitorai"));
    if (!machine)
        return;
    float score = 0.0f;
    // Both an action and a positive score are required; a score of 0 leaves the visitor outside.
    if (machine->FindObjectAction(visitor, blocker, score) == ANIM_NONE || !(score > 0.0f))
        return;
    ObjectPtr door;
    const uint32_t doorId = LinkedObjects::FindFirst(blocker, DOOR, 0);
    if (doorId == 0 || !GAMEOBJECTMANAGER().GetObjectPtr(doorId, door) || !door)
        return;
    Navigation& navigation = Navigation::Get();
    cPosition position;
    float heading = -1.0f;
    if (!navigation.FindDoorPassPosition(visitor, door, position, heading, true))
        return;
    if (!GoTo(visitor, position, heading, kOpenDoor, door, 0, true))
        return;
    SetWayMode(visitor, false);
    ChangeAIState(*visitor, AIStates::ToDoor);
}
