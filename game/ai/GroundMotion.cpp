/*
 * Fits an actor to the surface it is on and replaces the animation code it asked for by one that
 * suits that surface. NavigateOutdoor sets height and tilt, through NavigateAirWater for actors
 * with GRAVITYMODE, and then picks a gait by slope; NavigateIndoor does the same against a
 * building's floors. The air and water step gathers its heights in an AirWater and passes it to
 * Rising, Sinking or Level by vertical speed. Those three change the object and `next` directly
 * and may clear its path. Ground heights come from a shared memo of recent footprints.
 */
#include "game/ai/GroundMotion.h"

#include "game/ai/AnimTables.h"
#include "game/ai/MoveBlending.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationVariables.h"
#include "game/graphics/GraphicUtil.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundGrid.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace
{
using namespace navvar;
using ObjectPtr = std::shared_ptr<GameObject>;

// Animation codes that the steps below compare with `next` or store in it. AnimTables gives the
// type of each, and the type decides whether a code fits ground or water.
constexpr int32_t kStand = 110;
constexpr int32_t kTurnLeft = 111;
constexpr int32_t kTurnRight = 112;
constexpr int32_t kWalk = 114;
constexpr int32_t kWalkBack = 116;
constexpr int32_t kRun = 121;
constexpr int32_t kSneak = 123;
constexpr int32_t kClimb = 124;
constexpr int32_t kWalkUp = 125;
constexpr int32_t kWalkDown = 126;
constexpr int32_t kSideWalkLeft = 127;
constexpr int32_t kSideWalkRight = 128;
constexpr int32_t kWaterStand = 130;
constexpr int32_t kWaterTurnLeft = 131;
constexpr int32_t kWaterTurnRight = 132;
constexpr int32_t kSwim = 134;
constexpr int32_t kDive = 141;
constexpr int32_t kDiveUp = 143;
constexpr int32_t kDiveDown = 144;
constexpr int32_t kJumpHorizontal = 145;
constexpr int32_t kJumpUp = 146;
constexpr int32_t kJumpDown = 147;
constexpr int32_t kFlyRising = 148;
constexpr int32_t kFlyTurnLeft = 149;
constexpr int32_t kFlyTurnRight = 150;
constexpr int32_t kFly = 152;
constexpr int32_t kFlyUp = 154;
constexpr int32_t kFlyDown = 155;
constexpr int32_t kDead = 200;
constexpr int32_t kDeadInWater = 226;

AnimType TypeOf(int32_t code)
{
    return AnimTables::GetAnimType(code);
}

// The air mapping of the four ground gaits; rising, stand becomes 148 and walk flyUp.
int32_t ToAir(int32_t next, bool rising, int32_t flyUp)
{
    switch (next)
    {
    case kStand:
        return rising ? kFlyRising : kFlyDown;
    case kTurnLeft:
        return kFlyTurnLeft;
    case kTurnRight:
        return kFlyTurnRight;
    case kWalk:
        return rising ? flyUp : kFly;
    // Other codes, kDead and the air codes among them, pass through unchanged, so mapping a result
    // again does no harm. Callers must deal with any ground code that is left.
    default:
        return next;
    }
}

// The caller chooses what walking becomes, depending on depth: kSwim, kDive, kDiveUp or kDiveDown.
// Codes without a counterpart, such as kRun, come back unchanged and meet the closing type check
// of the caller.
int32_t ToWater(int32_t next, int32_t walk)
{
    switch (next)
    {
    case kStand:
        return kWaterStand;
    case kTurnLeft:
        return kWaterTurnLeft;
    case kTurnRight:
        return kWaterTurnRight;
    case kWalk:
        return walk;
    default:
        return next;
    }
}

// Undoes ToWater for standing, turning and swimming once the actor is on dry ground. Diving codes
// are not mapped back.
int32_t BackToGround(int32_t next)
{
    switch (next)
    {
    case kWaterStand:
        return kStand;
    case kWaterTurnLeft:
        return kTurnLeft;
    case kWaterTurnRight:
        return kTurnRight;
    case kSwim:
        return kWalk;
    default:
        return next;
    }
}

void SetHeight(GameObject& o, float z)
{
    if (NiPoint3* translation = o.FindVec3Variable(TRANSLATION))
        translation->z = z;
}

// Leaves rotation->z, the heading, as it is. An object without ROTATION is skipped.
void SetTilt(GameObject& o, float pitch, float roll)
{
    if (NiPoint3* rotation = o.FindVec3Variable(ROTATION))
    {
        rotation->y = pitch;
        rotation->x = roll;
    }
}

// Path and gait go together: with the path kept, the actor would stand while still having a route
// to follow.
void Stop(const ObjectPtr& object, int32_t& next)
{
    ClearPath(object);
    next = kStand;
}

// The state of one air and water step.
struct AirWater
{
    // Both refer to the same object, the pointer for calls that need shared ownership and the
    // reference for variable access. The struct must not outlive the caller's pointer.
    const ObjectPtr& object;
    GameObject& o;
    // g is the ground height with its pitch and roll, s the height at which the actor floats, d
    // its dive depth, n the snap distance, z its current height and v the vertical part of its
    // blended move. NavigateAirWater fills them in.
    float g = 0.0f, pitch = 0.0f, roll = 0.0f, s = 0.0f, d = 0.0f, n = 0.0f, z = 0.0f, v = 0.0f;
    bool water = false, fly = false, canDive = false;

    // z is updated along with TRANSLATION, so that later tests in the same step see the new
    // height.
    void TiltToGround()
    {
        SetHeight(o, g);
        z = g;
        SetTilt(o, pitch, roll);
    }
    void LevelOut() { SetTilt(o, 0.0f, 0.0f); }
    bool AtTargetWithDry() { return IsAtTarget(object) && InteractorIsDryObject(object); }
    bool AtTargetWithActorOrWater()
    {
        // An actor or a water cell as interactor is reached at the surface, so Level sends the
        // actor up for it.
        return IsAtTarget(object) && InteractorIsActorOrWater(object);
    }
    // Diving downwards: 144 while above the dive depth, 141 below it.
    int32_t DiveWalk() const { return z > s - d ? kDiveDown : kDive; }
};

// Handles a vertical move above 4. Under the surface the actor dives up; at the surface or on land
// one that cannot fly jumps, or just stands in the water while the move is at most 10. A flyer
// climbs until it is FLYHEIGHT above the surface or ground: with FLYHEIGHT 200 and ground at 100,
// z = 250 still climbs and z = 320 flies level.
void Rising(AirWater& w, int32_t& next)
{
    w.LevelOut();
    const float flyHeight = GetFloat(w.o, FLYHEIGHT);
    if (w.water && w.z < w.s)
    {
        ClearPath(w.object);
        next = kDiveUp;
    }
    else if (w.water)
    {
        if (!w.fly)
        {
            if (w.v <= 10.0f)
                next = kWaterStand;
            else
            {
                ClearPath(w.object);
                next = kJumpUp;
            }
        }
        else
            next = ToAir(next, true, w.z - w.s < flyHeight ? kFlyUp : kFly);
    }
    else if (w.z <= w.g || !w.fly)
    {
        ClearPath(w.object);
        next = kJumpUp;
    }
    else
        next = ToAir(next, true, w.z - w.g < flyHeight ? kFlyUp : kFly);

    // The wrong kind of code for the surface ends the path: ground codes over water, water codes
    // over land.
    if (w.water ? IsGroundAnimType(next) : IsWaterAnimType(next))
        Stop(w.object, next);
}

// Falling or gliding down through the air.
void Descending(AirWater& w, int32_t& next)
{
    w.LevelOut();
    // Without FLYMODE this is a fall, and the path is dropped because the actor cannot steer along
    // it.
    if (!w.fly)
    {
        ClearPath(w.object);
        next = kJumpDown;
    }
    else
        next = ToAir(next, false, kFly);
}

// Handles a vertical move below -4. Over land the actor either lands or goes on falling. Over
// water it falls until it reaches the floating height, after which divers go on down and others
// stop in the water.
void Sinking(AirWater& w, int32_t& next)
{
    if (!w.water)
    {
        if (w.z <= w.g)
        {
            w.TiltToGround();
            next = kStand;
        }
        else
            Descending(w, next);
        if (IsWaterAnimType(next))
            Stop(w.object, next);
        return;
    }
    if (w.z <= w.s)
    {
        if (w.z <= w.g)
        {
            w.TiltToGround();
            // Tested before canDive, so that an actor which has reached a dry interactor keeps its
            // path even when it cannot dive.
            if (w.AtTargetWithDry())
                next = kWaterStand;
            else if (!w.canDive)
            {
                ClearPath(w.object);
                next = kWaterStand;
            }
            else
                next = ToWater(next, kDive);
        }
        else
        {
            w.LevelOut();
            if (w.AtTargetWithDry())
                next = kDiveDown;
            else if (!w.canDive)
            {
                ClearPath(w.object);
                next = kWaterStand;
            }
            else
                next = ToWater(next, w.DiveWalk());
        }
    }
    else
        Descending(w, next);
    // ToWater and ToAir pass codes such as kRun through; one that is still of a ground type here
    // must not be played over water.
    if (IsGroundAnimType(next))
        Stop(w.object, next);
}

// Handles vertical moves from -4 to 4, where the height alone decides whether the actor is on the
// ground, under water, at the surface or in the air. Close to the ground or the surface it is
// snapped to it, so that small height differences do not start a fall.
void Level(AirWater& w, int32_t& next)
{
    if (!w.water)
    {
        // With g at 10 and n at 5, an actor at 14 is set down on the ground, while one at 16
        // counts as being in the air.
        if (w.z <= w.g + w.n)
        {
            w.TiltToGround();
            if (w.v == 0.0f)
            {
                next = BackToGround(next);
                // A flyer that wants to walk takes off instead. It keeps kFly if it is flying
                // already and otherwise starts with kFlyUp.
                if (w.fly && TypeOf(next) == ANIMTYPE_WALK)
                    next = GetAnim(w.o, ANIMATION) == kFly ? kFly : kFlyUp;
            }
            else if (next != kDead)
                next = kStand;
        }
        else
        {
            w.LevelOut();
            if (!w.fly)
            {
                ClearPath(w.object);
                next = kJumpHorizontal;
            }
            else
            {
                next = ToAir(next, false, kFly);
                // Ground codes that ToAir does not know, such as kRun, make the flyer come down
                // instead of running in the air.
                if (IsGroundAnimType(next))
                    next = kFlyDown;
            }
        }
        if (IsWaterAnimType(next))
            Stop(w.object, next);
        return;
    }

    // Three bands over water: with s at 100 and n at 5, below 95 is under water, 95 to 105 is the
    // surface and above 105 is the air.
    if (w.z <= w.s + w.n)
    {
        if (w.z < w.s - w.n)
        {
            // Clear of the bottom. The interactor is looked at before the ability to dive: a dry
            // one draws the actor down, an actor or water cell draws it up. Without either, a
            // non-diver heads for the surface.
            if (w.z > w.g + w.n)
            {
                w.LevelOut();
                if (w.AtTargetWithDry())
                    next = kDiveDown;
                else if (w.AtTargetWithActorOrWater())
                    next = kDiveUp;
                else if (!w.canDive)
                    next = ToWater(next, kDiveUp);
                else
                    next = ToWater(next, w.DiveWalk());
            }
            else
            {
                w.TiltToGround();
                if (w.AtTargetWithActorOrWater())
                    next = kDiveUp;
                else
                {
                    next = ToWater(next, w.canDive ? kDive : kDiveUp);
                    // A kSwim that came in from an earlier step passes ToWater unchanged, but it
                    // belongs to the surface, so the actor is sent up first.
                    if (next == kSwim)
                        next = kDiveUp;
                }
            }
        }
        else
        {
            // Inside the surface band the actor is put exactly at the floating height, so it does
            // not bob between the bands.
            SetHeight(w.o, w.s);
            w.z = w.s;
            w.LevelOut();
            if (w.AtTargetWithDry())
                next = kDiveDown;
            else if (!w.canDive)
            {
                // A non-diver without vertical movement swims, or takes off if it can fly and
                // wants to walk. With some vertical movement left it stands in the water until
                // that has ended.
                if (w.v == 0.0f)
                    next = w.fly && next == kWalk ? kFly : ToWater(next, kSwim);
                else
                    next = next == kDead ? kDeadInWater : kWaterStand;
            }
            else
                next = ToWater(next, kDiveDown);
            // A dead diver gets here with kDead, which ToWater does not change; as a ground code
            // it would be turned into kStand by the check at the end.
            if (next == kDead)
                next = kDeadInWater;
        }
    }
    else
    {
        w.LevelOut();
        if (IsWaterAnimType(next))
            next = kFlyDown;
        else if (!w.fly)
        {
            ClearPath(w.object);
            next = kJumpHorizontal;
        }
        else
        {
            next = ToAir(next, false, kFly);
            if (next == kDead)
                next = kDeadInWater;
        }
    }
    if (IsGroundAnimType(next))
        Stop(w.object, next);
}
} // namespace

bool IsGroundAnimType(int32_t code)
{
    const AnimType type = TypeOf(code);
    // Codes of type ANIMTYPE_NONE count as ground codes, so they too end the path over water.
    return type == ANIMTYPE_NONE || type == ANIMTYPE_REST || type == ANIMTYPE_WALK;
}

bool IsWaterAnimType(int32_t code)
{
    const AnimType type = TypeOf(code);
    // ANIMTYPE_FLY is neither a water nor a ground type, so flight codes pass both closing checks.
    return type == ANIMTYPE_WATERSURFACE || type == ANIMTYPE_SWIM || type == ANIMTYPE_DIVE;
}

namespace
{
// MORPHSCALE, or null when the object has none (one look-up for both).
const float* FindMorphScale(const GameObject& o)
{
    bool found = false;
    const float& scale = o.FindFloatVariable(MORPHSCALE, found);
    return found ? &scale : nullptr;
}

// The ground height and tilt under an actor's footprint, remembered per actor with the exact
// inputs they came from: most actors stand, sit or queue with the same translation and heading
// from one tick to the next, and working the footprint out again is most of their ground
// motion.
//
// Why an answer cannot go stale: the world's answer is a pure function of the footprint's x, y,
// heading, length and width and of the world's ground, that is its heights, size, cell count
// and default height. An entry is used only when those five inputs match bit for bit and the
// ground is the one it was worked out on: every write of a height takes the writable heights
// from the ground grid, which advances GroundGrid::HeightChangeCount (so do a new map, a
// re-initialised one and a load), and the world itself, its size, cell count and default
// height are compared as well; any difference drops every entry. Nothing here is saved: after
// a load the entries are dropped and worked out again, giving the same bits. Entries are found
// by object id modulo the table size; objects sharing a slot only replace each other's entry,
// and an entry of another object with the very same inputs holds the very same answer.
class FootprintMemo
{
public:
    float HeightAndTilt(const World& world, uint32_t id, const NiPoint3& position,
                        const NiPoint3& rotation, float length, float width, float& pitch,
                        float& roll)
    {
        // The first call always lands here because m_World starts as null.
        if (GroundGrid::HeightChangeCount() != m_HeightChanges || &world != m_World ||
            Bits(world.m_WorldSize) != m_WorldSize ||
            Bits(world.m_InvWorldSize) != m_InvWorldSize ||
            Bits(world.m_DefaultWorldHeight) != m_DefaultHeight ||
            world.m_NumCellsPerSide != m_CellsPerSide)
            Reset(world);
        // The mask equals a modulo because kEntries is a power of two: with 16384 entries, id
        // 16389 uses slot 5, the same as id 5.
        const size_t slot = id & (kEntries - 1);
        const uint32_t key[5] = {Bits(position.x), Bits(position.y), Bits(rotation.z),
                                 Bits(length), Bits(width)};
        Entry& entry = m_Entries[slot];
        // One bit per slot: slot 130 is bit 2 of word 2.
        uint64_t& valid = m_Valid[slot / 64];
        const uint64_t bit = uint64_t{1} << (slot % 64);
        // The bit has to be tested as well, because an entry that was never filled has a key of
        // zeros and would match a footprint whose inputs are all zero.
        if ((valid & bit) && entry.key[0] == key[0] && entry.key[1] == key[1] &&
            entry.key[2] == key[2] && entry.key[3] == key[3] && entry.key[4] == key[4])
        {
            pitch = entry.pitch;
            roll = entry.roll;
            return entry.height;
        }
        // position.z and the old tilt are not part of the key, since the answer does not depend on
        // them. An actor that is only lifted or tilted keeps its entry.
        const float height =
            world.GetFootprintHeightAndTilt(position, rotation, length, width, pitch, roll);
        std::copy(std::begin(key), std::end(key), std::begin(entry.key));
        entry.height = height;
        entry.pitch = pitch;
        entry.roll = roll;
        valid |= bit;
        return height;
    }

private:
    // Must stay a power of two for the mask, and a multiple of 64 for the valid bits. The entries
    // take 16384 x 32 bytes, or 512 KiB.
    static constexpr size_t kEntries = size_t{1} << 14;

    // Inputs and answer of one footprint: 32 bytes, two to a cache line.
    struct alignas(32) Entry
    {
        uint32_t key[5];
        float height, pitch, roll;
    };

    // Bit patterns are stricter than a float comparison: 0.0 and -0.0 differ, and a NaN matches
    // itself instead of forcing a new calculation each time.
    static uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

    void Reset(const World& world)
    {
        // Clearing the 256 words of valid bits is enough; the old entries stay in place but are
        // not read until they are written again.
        m_Valid.fill(0);
        // Whatever HeightAndTilt compares has to be stored here. A value compared but not stored
        // would empty the table on each call.
        m_HeightChanges = GroundGrid::HeightChangeCount();
        m_World = &world;
        m_WorldSize = Bits(world.m_WorldSize);
        m_InvWorldSize = Bits(world.m_InvWorldSize);
        m_DefaultHeight = Bits(world.m_DefaultWorldHeight);
        m_CellsPerSide = world.m_NumCellsPerSide;
    }

    // The ground the entries were worked out on.
    uint64_t m_HeightChanges = ~uint64_t{0};
    // Only compared, never dereferenced.
    const World* m_World = nullptr;
    uint32_t m_WorldSize = 0, m_InvWorldSize = 0, m_DefaultHeight = 0;
    int32_t m_CellsPerSide = 0;
    std::array<uint64_t, kEntries / 64> m_Valid{};
    std::array<Entry, kEntries> m_Entries{};
};

// Shared by all actors and not locked, so these height queries have to stay on one thread.
FootprintMemo g_FootprintMemo;

// The two heights for a translation and a morph scale the caller has read already.
float GroundHeightAt(const GameObject& o, const NiPoint3& translation, const float* morph,
                     float& pitch, float& roll)
{
    // x is the length and y the width of the footprint, both growing with the morph scale.
    NiPoint3 space = GetVec3(o, STANDSPACE);
    if (morph)
        space = space * *morph;
    return g_FootprintMemo.HeightAndTilt(WORLD(), o.GetId(), translation, GetVec3(o, ROTATION),
                                         space.x, space.y, pitch, roll);
}

float SwimHeightAt(const GameObject& o, const NiPoint3& translation, const float* morph,
                   float ground)
{
    float swimDepth = GetFloat(o, SWIMDEPTH);
    if (morph)
        swimDepth *= *morph;
    const float w = WORLD().GetWaterDepthAt(translation.x, translation.y, ground);
    // Never below the ground: with ground at 10 and a swim depth of 30, water 80 deep gives 60,
    // while water 20 deep gives 10, and the actor wades. NavigateAirWater takes a result above the
    // ground as the sign of water.
    return std::max(ground, ground + w - swimDepth);
}
} // namespace

float GetGroundHeightUnder(const ObjectPtr& object, float& pitch, float& roll)
{
    const GameObject& o = *object;
    return GroundHeightAt(o, GetVec3(o, TRANSLATION), FindMorphScale(o), pitch, roll);
}

float GetGroundHeightUnder(const ObjectPtr& object)
{
    float pitch = 0.0f, roll = 0.0f;
    return GetGroundHeightUnder(object, pitch, roll);
}

float GetSwimHeight(const ObjectPtr& object, float ground)
{
    const GameObject& o = *object;
    return SwimHeightAt(o, GetVec3(o, TRANSLATION), FindMorphScale(o), ground);
}

// Treats the building as a plane through its TRANSLATION that slopes from back to front and is
// level across. With the back at (0, 0, 50), the front at (100, 0, 0) and the centre at (50, 0,
// 25), n is (5000, 0, 10000) and x = 80 gives 25 - 15 = 10.
float GetRampHeight(const ObjectPtr& building, float x, float y, float, NiPoint3& normal)
{
    // Upright unless the point lies on the slope, so the early returns describe a level floor.
    normal = NiPoint3(0.0f, 0.0f, 1.0f);
    const GameObject& b = *building;
    const NiPoint3 t = GetVec3(b, TRANSLATION);
    if (!b.HasVec3Variable(FRONTTRANSLATION))
        return t.z;
    const NiPoint3 f = GetVec3(b, FRONTTRANSLATION), back = GetVec3(b, BACKTRANSLATION);
    const NiPoint3 d = f - back;
    const NiPoint3 n(-d.z * d.x, -d.z * d.y, d.x * d.x + d.y * d.y);
    float height = t.z;
    // n.z is zero when front and back share x and y; the building's own height is kept then, as
    // the division would fail.
    if (n.z != 0.0f)
        height = t.z - (n.x * (x - t.x) + n.y * (y - t.y)) / n.z;
    const float low = std::min(f.z, back.z), high = std::max(f.z, back.z);
    // Past either end the floor goes on level: in the example above, x = 120 gives -10 and is
    // raised to 0.
    if (height < low || height > high)
        return std::clamp(height, low, high);
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length > 0.0f)
        normal = n / length;
    return height;
}

// Not the opposite of InteractorIsActorOrWater: without an interactor both are false, and for a
// boat this one is false whatever it interacts with.
bool InteractorIsDryObject(const ObjectPtr& object)
{
    const GameObject* interactor = PeekInteractor(*object);
    return interactor && !GetBool(*interactor, ACTOR) && !GetBool(*interactor, CELLWATER) &&
           !GetBool(*object, BOAT);
}

bool InteractorIsActorOrWater(const ObjectPtr& object)
{
    const GameObject* interactor = PeekInteractor(*object);
    return interactor && (GetBool(*interactor, ACTOR) || GetBool(*interactor, CELLWATER));
}

// The height step comes first because it may change both `next` and the tilt, and the gait below
// is chosen from them.
void NavigateOutdoor(const ObjectPtr& object, int32_t& next, const BlendedMove* move)
{
    GameObject& o = *object;
    if (GetBool(o, GRAVITYMODE))
        NavigateAirWater(object, next, move);
    else
    {
        float pitch = 0.0f, roll = 0.0f;
        const NiPoint3 translation = GetVec3(o, TRANSLATION);
        const float g = GroundHeightAt(o, translation, FindMorphScale(o), pitch, roll);
        // Without GRAVITYMODE the object is only lifted out of the ground, never lowered to it,
        // and keeps its tilt while it is above.
        if (translation.z < g)
        {
            SetHeight(o, g);
            SetTilt(o, pitch, roll);
        }
    }

    // Only a settled forward gait is adapted. Walking backwards or sideways keeps its code, and a
    // change during a blend would disturb the blend.
    if (TypeOf(next) != ANIMTYPE_WALK || next == kWalkBack || next == kSideWalkLeft ||
        next == kSideWalkRight || IsMoveBlending(object) != 0.0f)
        return;
    const float p = GetVec3(o, ROTATION).y;
    const bool run = GetBool(o, RUNMODE);
    // Pitch is positive uphill. At 0.5 the actor walks up, or runs in run mode; at 0.8 it climbs
    // in either case; at -0.5 it walks down or runs.
    if (p > -0.25f && p < 0.25f)
    {
        if (run && next == kRun)
            return;
        const float moveTime = GetFloat(o, MOVETIME);
        // A MOVETIME of 1 starts a run only while TARGETANIM is kStand; with another target the
        // actor has to wait until 2.
        if (run && (next == kWalk || next == kSneak) && moveTime >= 0.5f &&
            (moveTime >= 2.0f || GetAnim(o, TARGETANIM) == kStand))
            next = kRun;
        else
        {
            // Sneaking needs the object's own move vector for it; an actor without one walks.
            const int32_t sneakMove = AnimTables::GetMoveVariable(kSneak);
            next = GetLong(o, INTERACTORDIFF) > 0 && sneakMove != AnimTables::kNoVariable &&
                           o.HasVec3Variable(sneakMove)
                       ? kSneak
                       : kWalk;
        }
    }
    else if (p >= 0.25f)
        next = p > 0.7f ? kClimb : (run ? kRun : kWalkUp);
    else
        next = run ? kRun : kWalkDown;
}

void NavigateAirWater(const ObjectPtr& object, int32_t& next, const BlendedMove* move)
{
    GameObject& o = *object;
    AirWater w{object, o, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false, false, false};
    // Nothing below changes the object before the heights are compared: its translation and
    // scale are read once for all of them.
    const NiPoint3 translation = GetVec3(o, TRANSLATION);
    const float* morph = FindMorphScale(o);
    // The order matters: the floating height is built on the ground height, and the water test
    // compares the two.
    w.g = GroundHeightAt(o, translation, morph, w.pitch, w.roll);
    w.s = SwimHeightAt(o, translation, morph, w.g);
    w.water = w.s > w.g;
    w.n = GetFloat(o, TERRAINSNAPDISTANCE);
    w.z = translation.z;
    // A caller that has already blended the move passes it in, which saves doing it twice.
    w.v = (move ? *move : GetBlendedMove(object)).translation.z;
    w.fly = GetBool(o, FLYMODE);
    // The dive depth counts only for a diver (DiveWalk runs only when it can dive): the others
    // never read it.
    if (GetBool(o, DIVEMODE))
    {
        w.d = GetFloat(o, DIVEDEPTH, 50.0f);
        // The full dive depth has to fit above the ground: with s at 100 and d at 50, ground at 40
        // allows diving and ground at 60 does not.
        w.canDive = !(w.s - w.d < w.g);
    }
    if (w.v > 4.0f)
        Rising(w, next);
    else if (w.v < -4.0f)
        Sinking(w, next);
    else
        Level(w, next);
}

// Moves an actor inside the building named by INTERACTORID. If that is gone, the actor goes back
// to outdoor mode; otherwise it is either on a climb, when its animation moves it vertically, or
// is set on the floor level that fits its height. Vehicles and boats are then kept above ground
// and water in every case.
void NavigateIndoor(const ObjectPtr& object, int32_t& next)
{
    GameObject& o = *object;
    NiPoint3* rotation = o.FindVec3Variable(ROTATION);
    if (rotation)
        WrapToPeriod(&rotation->z);
    const bool vehicle = GetBool(o, VEHICLE) && !GetBool(o, ANIMAL);
    ObjectPtr building;
    const int32_t id = GetObjectId(o, INTERACTORID);
    // Clearing INDOOR lets the actor go on outdoors instead of looking for the missing building
    // again at each step.
    if (id <= 0 || !GAMEOBJECTMANAGER().GetObjectPtr(static_cast<uint32_t>(id), building) ||
        !building)
    {
        SetTilt(o, 0.0f, 0.0f);
        next = kStand;
        SetBool(o, INDOOR, false);
    }
    else if (GetBool(o, GRAVITYMODE) &&
             AnimTables::GetAnimType(GetAnim(o, ANIMATION)) != ANIMTYPE_FLY &&
             !GetBool(*building, VEHICLE))
    {
        NiPoint3 t, r;
        GetBlendedMove(object, t, r);
        const float c = GetFloat(o, CLIMBHEIGHT);
        const float z = GetVec3(o, TRANSLATION).z;
        const bool tilts = GetVec3(o, STANDSPACE).x > 0.0f;
        if (t.z != 0.0f)
        {
            // The climb ends once CLIMBHEIGHT is reached or passed in the direction of movement:
            // going up to 200, a z of 205 is set back to 200. TARGETANIM is set too, so that the
            // climb is not resumed.
            if (t.z > 0.0f ? z >= c : z <= c)
            {
                SetHeight(o, c);
                SetTilt(o, 0.0f, 0.0f);
                SetAnim(o, TARGETANIM, kStand);
                next = kStand;
            }
            else if (tilts)
                SetTilt(o, -HeadingAngleFromDirection(t.z, t.x), 0.0f);
        }
        else
        {
            const NiPoint3 position = GetVec3(o, TRANSLATION);
            NiPoint3 normal;
            float h = GetRampHeight(building, position.x, position.y, position.z, normal);
            if (vehicle)
                h -= 100.0f;
            const float n = GetFloat(o, TERRAINSNAPDISTANCE);
            const float dz = GetVec3(*building, DIMENSION).z;
            float e = 0.0f, s = 0.0f;
            // Other objects have neither entrance nor stairs, so e and s stay 0 and the lower two
            // candidates are both h.
            if (GetBool(*building, BUILDING))
            {
                e = GetFloat(*building, ENTRANCEHEIGHT);
                s = building->HasFloatVariable(STAIRHEIGHT) ? GetFloat(*building, STAIRHEIGHT)
                                                            : 2.0f * dz;
            }
            float level = h;
            // Takes the first level, from the top down, that is at most n above the actor. With h
            // = 0, e = 10, s = 150, dz = 150 and n = 20 the levels are 310, 160 and 10; an actor
            // at 150 gets 160. If even the lowest is too high, it is put at h.
            for (const float candidate : {h + e + 2.0f * dz, h + e + s, h + e})
                if (candidate <= z + n)
                {
                    level = candidate;
                    break;
                }
            SetHeight(o, level);
            float p = 0.0f;
            if (tilts)
            {
                // Slope of the floor along the actor's heading, so the same ramp counts as up or
                // down depending on where it is going.
                p = TiltAngle(normal, GetVec3(o, ROTATION).z);
                SetTilt(o, p, 0.0f);
            }
            // Same slope limits as outdoors, but without running or sneaking: any walking code
            // becomes one of these four.
            if (TypeOf(next) == ANIMTYPE_WALK)
                next = p > -0.25f && p < 0.25f ? kWalk
                       : p > 0.7f              ? kClimb
                       : p >= 0.25f            ? kWalkUp
                                               : kWalkDown;
        }
    }

    // Comes after the floor step, which may have put the vehicle below the ground.
    if (vehicle)
    {
        const float g = GetGroundHeightUnder(object);
        if (GetVec3(o, TRANSLATION).z < g)
            SetHeight(o, g);
    }
    // Last, so that the floating height wins over the levels set before.
    if (GetBool(o, BOAT))
    {
        const float s = GetSwimHeight(object, GetGroundHeightUnder(object));
        if (GetVec3(o, TRANSLATION).z < s)
            SetHeight(o, s);
    }
}
