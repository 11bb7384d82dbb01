/*
 * Turns an object's arrival at its interactor into the start of an interaction. PrepareInteraction
 * looks up the interactor and hands the code to PrepareWithInteractor, which chooses by code and
 * by the interactor's flags whether to stop, mount or charge the object, give it a move or engage
 * the partner. The code is an in-out parameter, so the caller must use its value after the call
 * whatever the result. PassDoor and the Find functions work out places and headings for doors,
 * passages and stairs. Apart from the replaceable node lookup, results go into the objects'
 * variables.
 */
#include "game/ai/InteractionPlacement.h"

#include "game/ai/AILog.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimCodes.h"
#include "game/ai/AnimTables.h"
#include "game/ai/GroundMotion.h"
#include "game/ai/MoveBlending.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationServices.h"
#include "game/ai/NavigationVariables.h"
#include "game/ai/SyncAnimController.h"
#include "game/behaviour/StateMachine.h"
#include "game/construction/LinkedObjects.h"
#include "game/economy/EcoSimImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include "engine/main/Matrix33.h"
#include "engine/main/NiMath.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace navvar;
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr int32_t kStand = 110;
constexpr int32_t kFight = 117;
constexpr int32_t kHurt = 118;
constexpr int32_t kClimb = 124;
constexpr int32_t kSwim = 134;
constexpr int32_t kJumpUp = 146;
constexpr int32_t kOverhand = 163;
constexpr int32_t kStairUp = 165;
constexpr int32_t kStairDown = 166;
constexpr int32_t kOpenDoor = 167;
constexpr int32_t kEatForage = 170;
constexpr int32_t kPlay = 210;
constexpr int32_t kImpress = 211;
constexpr int32_t kCopulate = 218;
constexpr int32_t kPerform = 249;
constexpr int32_t kCannotPay = 405;
constexpr int32_t kJump = 404;
constexpr int32_t kWatchClown = 401;
constexpr int32_t kWatch = 414;
constexpr int32_t kFillPurse = 415;
constexpr int32_t kStaffShow = 311;
// Compared with AISTATE, unlike the animation codes above.
constexpr int32_t kDeadState = 18;
// 2 / 981, the time factor of a fall under gravity.
constexpr float kTwoOverGravity = 0.0020387359f;
// Must agree with kTwoOverGravity: sqrt(h * 2/g) is the time to fall h, and that time multiplied
// by g is the speed needed to rise h. For h = 10 this gives about 0.143 s and 140 units per
// second.
constexpr float kGravity = 981.0f;
// The heading variables and the stair angles hold degrees while ROTATION holds radians, so each
// use of them goes through this factor.
constexpr float kDegrees = PI / 180.0f;

bool DefaultNodeLookup(const ObjectPtr& object, const char* name, float out[13])
{
    return GRAPHICSYSTEM().GetNodeWorldTransform(object, name, out);
}

// Null stands for DefaultNodeLookup. The fallback is applied at the point of use, so a null
// returned by InstallNodeTransformLookup can be handed back to it to restore the default.
NodeTransformLookup g_nodeLookup = nullptr;

NiPoint3 RotatedAboutZ(const NiPoint3& v, float angle)
{
    Matrix33 rotation;
    rotation.MakeZRotation(angle);
    return rotation.MultiplyVector(v);
}

// The vector variable the table names, when the object has it.
bool FindTableVec3(const GameObject& o, int32_t variable, NiPoint3& value)
{
    // On false the value is left as it was, so a caller that tries several variables in turn must
    // test the result before using it.
    if (variable == AnimTables::kNoVariable || !o.HasVec3Variable(variable))
        return false;
    value = GetVec3(o, variable);
    return true;
}

bool HasObjectIdVariable(const GameObject& o, int32_t variable)
{
    return o.HasULongVariable(variable);
}

bool IsInWater(const ObjectPtr& object)
{
    const float ground = GetGroundHeightUnder(object);
    const float swim = GetSwimHeight(object, ground);
    // Both must hold: the swim height lies above the ground, and the object is not above the swim
    // height. With ground 0 and swim height 50, an object at 50 is in the water and one at 51 is
    // not.
    return swim > ground && !(GetVec3(*object, TRANSLATION).z > swim);
}

// The blend into the code from "stand": its own time, else the object's, else 0.
void StartFromStand(const ObjectPtr& object, int32_t code, const NiPoint3& translation,
                    const NiPoint3& rotation)
{
    const GameObject& o = *object;
    const int32_t own = AnimTables::GetBlendInTimeVariable(code);
    const float blend = own != AnimTables::kNoVariable && o.HasFloatVariable(own)
                            ? GetFloat(o, own)
                            : GetFloat(o, TIMESTAND2);
    StartMoveBlend(object, translation, rotation, blend, AnimTables::GetBlendFromStand(code));
}

void Mount(const ObjectPtr& object, const ObjectPtr& interactor, int32_t code, int32_t& next)
{
    // Callers may pass the same variable as code and next: code is a copy, so the write to next at
    // the end does not affect it.
    StopAt(object, code, interactor, 0);
    if (!HasObjectIdVariable(*interactor, ANIMMOUNT))
        return;
    // The transform is computed for the code found in TARGETANIM after StopAt, not for the code
    // parameter.
    ComputeInteractionTransform(object, interactor, GetAnim(*object, TARGETANIM));
    // 0 covers both no stored code and one outside the tables; next then keeps the caller's value.
    if (const int32_t mount = GetStoredAnimCode(interactor, ANIMMOUNT); mount != 0)
        next = mount;
}

// Mounts the object on the interactor unless it rides already; whether it mounted.
bool MountUnlessMounted(const ObjectPtr& object, const ObjectPtr& interactor, int32_t code,
                        int32_t& next)
{
    GameObject& o = *object;
    if (GetBool(o, MOUNTED))
        return false;
    // Set before mounting, so that another call for the same rider ends at the check above.
    SetBool(o, MOUNTED, true);
    SetBool(o, INDOOR, true);
    Mount(object, interactor, code, next);
    return true;
}

// The partner takes part: it plays the animation facing the object, in the interaction state.
void EngagePartner(const ObjectPtr& partner, int32_t code, const ObjectPtr& object)
{
    // The roles are swapped here: the partner is the one stopped, and the object is passed as its
    // interactor.
    StopAt(partner, code, object, 0);
    ChangeAIState(*partner, AIStates::Interaction);
}

void Stairs(const ObjectPtr& object, const ObjectPtr& stairs, int32_t next)
{
    GameObject& o = *object;
    const GameObject& s = *stairs;
    StopAt(object, next, stairs, 0);
    const float spiral = GetFloat(s, STAIRSPIRALHEIGHT);
    const float width = GetFloat(s, STAIRWIDTH);
    const float side = GetVec3(o, DIMENSION).y;
    // The walking line is the middle of the steps. When the stairs are at least four times
    // DIMENSION.y wide, climbers shift outwards and descenders inwards, so they keep apart. With
    // radius 100, width 80 and side 20 the middle is 140, up runs at 160 and down at 120.
    // FindStairsPosition uses the same rule and must stay in step with this one.
    float r = GetFloat(s, STAIRRADIUS) + width * 0.5f;
    if (4.0f * side <= width)
        r += next == kStairUp ? side : -side;

    NiPoint3 move;
    FindTableVec3(o, AnimTables::GetMoveVariable(kStairUp), move);
    float turn = 0.0f;
    if (r > 0.0f)
    {
        // Each step covers move.x of a circle 2 * PI * r long and sinks by the same share of the
        // height of one full turn. With move.x 10, spiral height 300 and r 160 that is 10 * 300 /
        // 1005, about 2.98 down. The test for r > 0 keeps the divisions valid.
        move.z = -move.x * spiral / (TWO_PI * r);
        turn = NiASin(move.x / r);
        if (turn > 0.0f && turn < HALF_PI)
            move.y = move.x / std::sin(turn) - r;
    }
    // The values above describe the way down; climbing turns the other way and rises instead of
    // sinking.
    if (next == kStairUp)
    {
        turn = -turn;
        move.z = -move.z;
    }
    StartMoveBlend(object, move, NiPoint3(0.0f, 0.0f, turn), 0.0f, 0);

    const NiPoint3 at = GetVec3(o, TRANSLATION);
    NiPoint3 normal;
    const float h = GetRampHeight(stairs, at.x, at.y, at.z, normal);
    const float entrance = GetFloat(s, ENTRANCEHEIGHT);
    // DIMENSION is doubled because it holds half sizes, so the fallback is the full height of the
    // stairs.
    const float height =
        s.HasFloatVariable(STAIRHEIGHT) ? GetFloat(s, STAIRHEIGHT) : 2.0f * GetVec3(s, DIMENSION).z;
    // The goal height builds on the ramp height at the object's present position. Going up adds
    // the full stair height as well as the entrance height; going down adds the entrance height
    // alone.
    SetFloat(o, CLIMBHEIGHT, next == kStairUp ? h + height + entrance : h + entrance);
}

// Takes the interactor's fee and lets it show; a linked staff member performs.
void UsePaidObject(const ObjectPtr& object, const ObjectPtr& interactor, int32_t next)
{
    GameObject& o = *object;
    // The purse is filled before the fee is charged below, so the fee comes out of the full
    // amount.
    if (next == kFillPurse)
        if (int64_t* money = o.FindInt64Variable(MONEY))
        {
            bool found = false;
            *money = o.FindInt64Variable(MAXMONEY, found);
        }
    // next is a copy here: the clown code goes to StopAt, while the caller's next stays kWatch.
    if (next == kWatch && interactor->GetName() == "clownstage")
        StopAt(object, kWatchClown, interactor, 0);
    ECOSIM().ChargeEntranceFee(object, interactor);
    StartObjectEffect(interactor, false);
    ObjectPtr staff;
    // Just the first linked staff member performs. Without one, the interactor's own effect runs
    // alone.
    if (const uint32_t id = LinkedObjects::FindFirst(interactor, STAFF, 0);
        id != 0 && GAMEOBJECTMANAGER().GetObjectPtr(id, staff) && staff)
    {
        StopAt(staff, kStaffShow, interactor, 0);
        SetFloat(*staff, MOVETIME, 0.0f);
    }
}

bool IsEatingCode(int32_t code)
{
    // Even codes are the base forms, and the odd code after each is its variant for high food. A
    // code already raised by one is odd, so it is not raised a second time. 178, 180 and 182 are
    // left out because the switch in PrepareWithInteractor handles them by water instead.
    return code % 2 == 0 && ((code >= 170 && code <= 176) || (code >= 184 && code <= 198));
}

bool IsShowCode(int32_t code)
{
    // kCannotPay is not in this group, so playing the refusal does not lead to another charge.
    switch (code)
    {
    case 201:
    case 203:
    case 401:
    case 406:
    case 410:
    case 414:
    case 415:
    case 417:
        return true;
    default:
        return false;
    }
}

bool PlayWith(const ObjectPtr& object, const ObjectPtr& i)
{
    // Things start their effect and animals answer with kImpress; any other actor is left alone
    // and the interaction counts as not handled.
    const GameObject& partner = *i;
    if (!GetBool(partner, ACTOR))
    {
        StartObjectEffect(i, false);
        return true;
    }
    if (GetBool(partner, ANIMAL))
    {
        EngagePartner(i, kImpress, object);
        return true;
    }
    return false;
}

// The eating and show groups return before the switch, so their codes never reach a case below.
// False does not mean that nothing happened: a paid show has been charged and started by then, and
// next may have changed.
bool PrepareWithInteractor(const ObjectPtr& object, const ObjectPtr& i, int32_t& next)
{
    GameObject& o = *object;
    const GameObject& partner = *i;
    const bool mountable = GetBool(partner, MOUNTABLE);
    const bool mounted = GetBool(o, MOUNTED);

    if (IsEatingCode(next))
    {
        // Half way between the interactor's full height and its lowest feeding height. With
        // DIMENSION.z 60 and MINFEEDHEIGHT 40 this is (120 + 40) / 2 = 80: an object with
        // DIMENSION.z 70 changes from 172 to 173, one with 90 keeps 172. Equal heights count as
        // high food.
        const float reach =
            (2.0f * GetVec3(partner, DIMENSION).z + GetFloat(partner, MINFEEDHEIGHT)) * 0.5f;
        if (!(reach < GetVec3(o, DIMENSION).z))
            next += 1;
        return mountable && MountUnlessMounted(object, i, next, next);
    }
    if (IsShowCode(next))
    {
        // No fee is taken on this path. The kClimb group below charges when the object mounts, and
        // turns kClimb into kWatch.
        if (mountable)
            return MountUnlessMounted(object, i, next, next);
        if (GetBool(partner, BUILDING))
        {
            StartObjectEffect(i, false);
            return false;
        }
        // Asked before UsePaidObject, which charges without checking. The refusal is played
        // without an interactor.
        if (!ECOSIM().CanAfford(object, i))
        {
            StopAt(object, kCannotPay, nullptr, 0);
            return false;
        }
        UsePaidObject(object, i, next);
        return false;
    }

    switch (next)
    {
    case kFight:
        if (IsInWater(object))
            next = 228;
        // A visitor in the dead state is not engaged, which would put it back into the interaction
        // state. The attack itself counts as handled either way.
        if (GetBool(partner, ANIMAL) ||
            (GetBool(partner, VISITOR) && GetLong(partner, AISTATE) != kDeadState))
            EngagePartner(i, kHurt, object);
        return true;
    case 119:
        if (!GetBool(partner, ANIMAL))
            return false;
        EngagePartner(i, kEatForage, object);
        return true;
    case kClimb:
    case 409:
    case 411:
    case 413:
        // An object that already rides is turned away here, before the fee, so it does not pay
        // twice for one ride.
        if (!mountable || mounted)
            return false;
        if (!ECOSIM().CanAfford(object, i))
        {
            StopAt(object, kCannotPay, nullptr, 0);
            return false;
        }
        SetBool(o, MOUNTED, true);
        ECOSIM().ChargeEntranceFee(object, i);
        SetBool(o, INDOOR, true);
        // Changed before Mount, so that StopAt already receives kWatch; a mount code stored on the
        // interactor may still replace it afterwards.
        if (next == kClimb)
            next = kWatch;
        Mount(object, i, next, next);
        return true;
    case kSwim:
        if (!GetBool(partner, CELLWATER))
            return false;
        StopAt(object, kSwim, nullptr, 0);
        return true;
    case kJumpUp:
        // The rider is stopped with kJump, while next stays kJumpUp unless the interactor stores a
        // mount code.
        if (mountable)
            return MountUnlessMounted(object, i, kJump, next);
        // Over an actor that is no rock side, the object gets a fixed upward move without any
        // blend.
        if (GetBool(partner, ACTOR) && !GetBool(partner, CELLROCKSIDE))
        {
            StartMoveBlend(object, NiPoint3(0.0f, 0.0f, 6.0f), NiPoint3(0.0f, 0.0f, 0.0f), 0.0f, 0);
            return true;
        }
        {
            // For a real obstacle the object first stands, then takes off with a move worked out
            // from the obstacle. A height of zero or less means there is no jump, and standing
            // becomes the next code.
            StopAt(object, kStand, i, 0);
            const float h = GetJumpHeightOver(object, i);
            if (h <= 0.0f)
                next = kStand;
            else
                StartFromStand(object, kJumpUp, ComputeJumpMove(object, i, h),
                               NiPoint3(0.0f, 0.0f, 0.0f));
        }
        return true;
    case kOverhand:
        if (GetBool(partner, ACTOR))
            return false;
        StartObjectEffect(i, false);
        return true;
    case kStairUp:
    case kStairDown:
        if (!GetBool(partner, BUILDING))
            return false;
        Stairs(object, i, next);
        return true;
    case kOpenDoor:
        if (!GetBool(partner, DOOR))
            return PlayWith(object, i);
        PassDoor(object, i);
        // PassDoor gives the object its own way to go, so nothing is left to play at the door
        // itself.
        next = kStand;
        return true;
    case 178:
    case 180:
    case 182:
        // The odd code is the form for water, such as 181 for 180. The result stays false although
        // next has changed.
        if (IsInWater(object))
            next += 1;
        return false;
    case 208:
    case 412:
        if (!GetBool(partner, ANIMAL))
            return false;
        EngagePartner(i, 209, object);
        return true;
    case kPlay:
        return PlayWith(object, i);
    case kCopulate:
        if (IsInWater(object))
            next = 223;
        if (GetBool(partner, ANIMAL))
            EngagePartner(i, 219, object);
        return true;
    case 219:
        if (IsInWater(object))
            next = 224;
        return true;
    case kPerform:
    {
        if (!GetBool(partner, FEAT))
            return false;
        const int32_t trick = AnimCodes::GetTrainingAnim(GetFloat(partner, MINTRAINLEVEL));
        // The target is the object's own POSITION, so it does not travel; the trick is passed to
        // GoTo instead of being returned through next.
        GoTo(object, GetPos(o, POSITION), -1.0f, trick, i, 0, true);
        StartObjectEffect(i, false);
        // Must come before the mounting, which may put the interactor's mount code into next; set
        // afterwards, it would wipe that code out.
        next = kStand;
        if (mountable)
            MountUnlessMounted(object, i, trick, next);
        return true;
    }
    case 303:
        // An animal that already has an interactor is not drawn into a second performance.
        if (!GetBool(partner, ANIMAL) || GetObjectId(partner, INTERACTORID) != 0)
            return false;
        EngagePartner(i, AnimCodes::GetPerformAnim(GetFloat(partner, TRAINLEVEL)), object);
        return true;
    default:
        return false;
    }
}

// In the calls below, side 0 is the front and 2 the back, while n is 1 for the middle and 0 or 2
// for a place off the centre.
bool FindFree(const ObjectPtr& object, const ObjectPtr& target, cPosition& position, float& heading,
              int32_t side, int32_t n, float m)
{
    return COLLISIONSYSTEM().FindFreePosition(position, heading, object, target, side, n, m);
}
} // namespace

int32_t GetStoredAnimCode(const ObjectPtr& object, int32_t variable)
{
    if (!object)
        return 0;
    bool found = false;
    const uint32_t value = object->FindULongVariable(variable, found);
    if (!found)
        return 0;
    // Compared unsigned before the cast: a value such as 0xFFFFFFFF would otherwise become -1 and
    // slip past an upper limit.
    if (value >= static_cast<uint32_t>(AnimCodes::kTableSize))
    {
        ai::LogConsoleNumber(u"InteractionPlacement.cpp", __LINE__,
                             u"interaction: stored animation code # out of range, taken as 0",
                             static_cast<int64_t>(value));
        return 0;
    }
    return static_cast<int32_t>(value);
}

NodeTransformLookup InstallNodeTransformLookup(NodeTransformLookup lookup)
{
    const NodeTransformLookup former = g_nodeLookup;
    g_nodeLookup = lookup;
    return former;
}

void ComputeInteractionTransform(const ObjectPtr& object, const ObjectPtr& interactor, int32_t code)
{
    if (!object || !interactor)
        return;
    GameObject& o = *object;
    const GameObject& i = *interactor;
    const NiPoint3 interactorRotation = GetVec3(i, ROTATION);
    // The interactor's own transform is the starting point, and it stays in use when the code has
    // no name or the graphic has no such node.
    NiPoint3 translation = GetVec3(i, TRANSLATION);
    NiPoint3 rotation = interactorRotation;

    const char* name = AnimTables::IsValidAnimCode(code) ? AnimCodes::GetName(code) : nullptr;
    if (name)
    {
        float node[13] = {};
        const NodeTransformLookup lookup = g_nodeLookup ? g_nodeLookup : DefaultNodeLookup;
        if (lookup(interactor, name, node))
        {
            translation = NiPoint3(node[9], node[10], node[11]);
            const Matrix33 m(node[0], node[1], node[2], node[3], node[4], node[5], node[6], node[7],
                             node[8]);
            // Just the turn about z is taken from the node. The tilt about x comes from the
            // interactor and y is cleared, so a node leaning sideways does not tip the object
            // over.
            m.ToEulerAnglesXYZ(rotation.x, rotation.y, rotation.z);
            rotation.x = interactorRotation.x;
            rotation.y = 0.0f;
        }
    }

    NiPoint3 value;
    // The object's offset is turned by the node's heading, the interactor's offset by the
    // interactor's own. Both are applied before the heading variables are added, which would
    // otherwise swing the object's offset round as well.
    if (FindTableVec3(o, AnimTables::GetOffsetVariable(code), value))
        translation += RotatedAboutZ(value, rotation.z);
    if (FindTableVec3(i, AnimTables::GetInteractorOffsetVariable(code), value))
        translation += RotatedAboutZ(value, interactorRotation.z);
    // The two headings add up: 90 on the object and 45 on the interactor turn it by 135 degrees.
    if (FindTableVec3(o, AnimTables::GetHeadingVariable(code), value))
        rotation.z += kDegrees * value.z;
    if (FindTableVec3(i, AnimTables::GetInteractorHeadingVariable(code), value))
        rotation.z += kDegrees * value.z;

    SetVec3(o, TARGETTRANSLATION, translation);
    SetVec3(o, TARGETROTATION, rotation);
    SetPos(o, INTERACTORPOS, GetPos(i, POSITION));
    SetFloat(o, INTERACTORDIR, interactorRotation.z);
}

NiPoint3 ComputeJumpMove(const ObjectPtr& jumper, const ObjectPtr& obstacle, float jumpHeight)
{
    if (!jumper || !obstacle)
        return NiPoint3(0.0f, 0.0f, 0.0f);
    const GameObject& j = *jumper;
    const GameObject& b = *obstacle;
    const NiPoint3 at = GetVec3(j, TRANSLATION);
    const float heading = GetVec3(j, ROTATION).z;
    // Taking both headings modulo PI makes approaches from either end of the obstacle count as the
    // same axis. Headings 3.2 and 0.05 leave 0.058 - 0.05, well within 0.1, so the obstacle's x
    // size is crossed; otherwise it is y.
    const float d = std::fmod(heading, PI) - std::fmod(GetVec3(b, ROTATION).z, PI);
    const NiPoint3 obstacleSize = GetVec3(b, DIMENSION);
    const float s = d > -0.1f && d < 0.1f ? obstacleSize.x : obstacleSize.y;
    // Covers the full size of both bodies plus a margin of 20: half sizes 30 and 40 give 2 * 70 +
    // 20 = 160.
    const float length = std::max(2.0f * (s + GetVec3(j, DIMENSION).x) + 20.0f, 10.0f);

    float g0 = 0.0f, gL = 0.0f;
    WORLD().GetHeightAt(at.x, at.y, g0);
    // The landing point lies length ahead; y takes the negative sine because a growing heading
    // turns towards negative y.
    WORLD().GetHeightAt(at.x + std::cos(heading) * length, at.y - std::sin(heading) * length, gL);
    // The rise is measured from the ground at take-off, so it includes the height of the
    // obstacle's base and any higher ground at the landing.
    float rise = jumpHeight + (GetVec3(b, TRANSLATION).z - g0);
    if (gL > g0)
        rise += gL - g0;
    rise = std::max(rise, 10.0f);
    // The fall runs from the top to the landing ground, so a lower landing lengthens it. The
    // minimum of 10 for rise and fall keeps the roots valid and the flight time above zero.
    const float fall = std::max(rise + g0 - gL, 10.0f);

    // On level ground with rise and fall 100 and length 160, the upward speed is about 443, the
    // flight lasts 0.90 s and the forward speed is about 177. At 0.04 s per tick the move is about
    // 7.1 forward and 17.7 up.
    const float up = std::sqrt(rise * kTwoOverGravity) * kGravity;
    const float time = std::sqrt(fall * kTwoOverGravity) + std::sqrt(rise * kTwoOverGravity);
    const float forward = length / time;
    const float step = AISYSTEM().GetSecondsPerTick();
    return NiPoint3(forward * step, 0.0f, up * step);
}

bool PrepareInteraction(const ObjectPtr& object, int32_t& next)
{
    if (!object)
        return false;
    const ObjectPtr i = GetInteractor(object);
    if (!i)
    {
        // Without an interactor a jump on the spot is the one code that can be prepared.
        if (next != kJumpUp)
            return false;
        StopAt(object, kStand, nullptr, 0);
        NiPoint3 translation, rotation;
        GetBlendedMove(object, translation, rotation);
        // The blended move keeps its horizontal part and just the upward part is replaced: a
        // MAXJUMPHEIGHT of 60 gives 6 per step.
        translation.z = 0.1f * GetFloat(*object, MAXJUMPHEIGHT);
        StartFromStand(object, kJumpUp, translation, NiPoint3(0.0f, 0.0f, 0.0f));
        return true;
    }
    return PrepareWithInteractor(object, i, next);
}

void PassDoor(const ObjectPtr& object, const ObjectPtr& door)
{
    if (!object || !door)
        return;
    GameObject& o = *object;
    const float targetDir = GetFloat(o, TARGETDIR);
    // A negative TARGETDIR asks for no particular direction. Otherwise the heading must equal it
    // exactly; being close is not enough.
    if (!IsAtTarget(object) || (targetDir >= 0.0f && GetVec3(o, ROTATION).z != targetDir))
        return;
    const int32_t state = GetLong(o, AISTATE);
    cPosition position;
    float heading = -1.0f;
    if (state == AIStates::ToDoor && !GetBool(o, INDOOR))
    {
        ObjectPtr building;
        if (const uint32_t id = LinkedObjects::FindFirst(door, BUILDING, 0); id != 0)
            GAMEOBJECTMANAGER().GetObjectPtr(id, building);
        // A building without the OPEN variable counts as open.
        const bool closed =
            building && building->HasBoolVariable(OPEN) && !GetBool(*building, OPEN);
        if (closed || !ECOSIM().CanAfford(object, building))
        {
            StopAt(object, kStand, nullptr, 0);
            return;
        }
        // The fee is taken only once the visitor is on its way in: one that finds no way
        // through the door keeps its money.
        if (!FindDoorExitPosition(object, door, position, heading, true))
            return;
        // Set ahead of GoTo and taken back if it fails, so a visitor that cannot start walking is
        // still outside and can try again.
        SetBool(o, INDOOR, true);
        if (!GoTo(object, position, heading, kStand, door, 0, true))
        {
            SetBool(o, INDOOR, false);
            return;
        }
        ECOSIM().ChargeEntranceFee(object, building);
        return;
    }
    // Leaving costs nothing, and INDOOR stays set here.
    if (state == AIStates::PassDoor && GetBool(o, INDOOR) &&
        FindDoorExitPosition(object, door, position, heading, false))
        GoTo(object, position, heading, kStand, door, 0, true);
}

bool FindDoorPassPosition(const ObjectPtr& object, const ObjectPtr& door, cPosition& position,
                          float& heading, bool front)
{
    if (!object || !door)
        return false;
    const NiPoint3 size = GetVec3(*object, DIMENSION);
    const NiPoint3 opening = GetVec3(*door, DIMENSION);
    if (opening.z < size.z || opening.y < size.y)
        return false;
    // Both are half sizes, so the ratio holds for the full widths: an object with y 30 is
    // off-centre from an opening y of 60 upwards and in the middle below that.
    const bool wide = 2.0f * size.y <= opening.y;
    if (front)
        return FindFree(object, door, position, heading, 0, wide ? 2 : 1, 0.0f);
    return FindFree(object, door, position, heading, 2, wide ? 0 : 1, 0.0f);
}

bool FindDoorExitPosition(const ObjectPtr& object, const ObjectPtr& door, cPosition& position,
                          float& heading, bool front)
{
    if (!FindDoorPassPosition(object, door, position, heading, front))
        return false;
    // Reached just on success, so after a failure the heading has not been turned.
    heading = WrappedToPeriod(heading + PI);
    return true;
}

namespace
{
// Whether the object fits through the passage's opening (DIMENSION y against y); wide: it
// fits twice.
bool PassageFits(const ObjectPtr& object, const ObjectPtr& passage, bool& wide)
{
    if (!object || !passage)
        return false;
    // Just the width is compared; unlike a door, a passage does not test the object's height.
    const float width = GetVec3(*object, DIMENSION).y;
    const float opening = GetVec3(*passage, DIMENSION).y;
    wide = 2.0f * width <= opening;
    return opening >= width;
}
} // namespace

bool FindPassagePosition(const ObjectPtr& object, const ObjectPtr& passage, cPosition& position,
                         float& heading)
{
    bool wide = false;
    if (!PassageFits(object, passage, wide))
        return false;
    // The object enters on the side where it stands now, so the answer changes once it has
    // crossed.
    if (COLLISIONSYSTEM().IsInFront(passage, object))
        return FindFree(object, passage, position, heading, 0, wide ? 2 : 1, 2.0f);
    return FindFree(object, passage, position, heading, 2, wide ? 0 : 1, 2.0f);
}

bool FindPassageExit(const ObjectPtr& object, const ObjectPtr& passage, cPosition& position,
                     float& heading)
{
    bool wide = false;
    if (!PassageFits(object, passage, wide))
        return false;
    // The exit is on the opposite side, but n still follows the side the object is on: a narrow
    // enough object in front enters at side 0 and leaves at side 2, both with n 2.
    const bool found = COLLISIONSYSTEM().IsInFront(passage, object)
                           ? FindFree(object, passage, position, heading, 2, wide ? 2 : 1, 2.0f)
                           : FindFree(object, passage, position, heading, 0, wide ? 0 : 1, 2.0f);
    // Turned even when no place was found, so the heading means something only together with a
    // true result.
    heading = WrappedToPeriod(heading + PI);
    return found;
}

bool FindStairsPosition(const ObjectPtr& object, const ObjectPtr& stairs, cPosition& position,
                        float& heading, bool up)
{
    // Cleared first, so that an early return does not leave the caller with an old place.
    position = cPosition{};
    if (!object || !stairs)
        return false;
    const GameObject& s = *stairs;
    const NiPoint3 size = GetVec3(*object, DIMENSION);
    const float width = GetFloat(s, STAIRWIDTH);
    if (width < size.z)
        return false;
    float x = GetFloat(s, STAIRRADIUS) + width * 0.5f;
    // The same lane rule as in Stairs, so the object starts on the line it will then walk.
    if (!(width < 4.0f * size.y))
        x += up ? size.y : -size.y;
    const float a =
        GetVec3(s, ROTATION).z + kDegrees * GetFloat(s, up ? STAIRUPANGLE : STAIRDOWNANGLE);
    // The steps run at right angles to the radius, a quarter turn one way for up and the other way
    // for down: an angle of 2.0 gives about 0.43 up and 3.57 down.
    heading = WrappedToPeriod(up ? a - HALF_PI : a + HALF_PI);
    const NiPoint3 point = GetVec3(s, TRANSLATION) + RotatedAboutZ(NiPoint3(x, 0.0f, 0.0f), a);
    position = COLLISIONSYSTEM().PositionAt(point.x, point.y);
    return position.cell != -1;
}
