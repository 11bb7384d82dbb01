/*
 * Each step works out a transform from the object's variables and writes it back through
 * PlaceAgent and ROTATION, while next carries the animation to play. Animation-controlled motion
 * turns scaled move time into a path sample or a straight blend, optionally bends it towards the
 * interaction target, and hands over to the target animation once the time is exceeded. Mounted
 * motion has no clock: it copies the transform computed from the ridden object until a dismount is
 * asked for. In both, the interaction transform is computed before the TARGET variables are read.
 */
#include "game/ai/InteractionMotion.h"

#include "game/ai/InteractionPlacement.h"
#include "game/ai/NavigationController.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NavigationVariables.h"
#include "game/graphics/PathInterpolator.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include "engine/main/Matrix33.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
using namespace navvar;
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr float kPi = 3.14159265359f;
constexpr float kTwoPi = 6.28318530718f;
constexpr int32_t kStand = 110;
constexpr int32_t kWatch = 414;
// A relative path is sampled this much behind the move clock.
constexpr float kRelativePathDelay = 0.12f;

// The angle brought into (-pi, pi].
float WrapSigned(float a)
{
    // After fmod the angle lies within one turn either side of zero, so a single correction is
    // enough: 3.5 becomes about -2.78, and -4 becomes about 2.28.
    a = std::fmod(a, kTwoPi);
    if (a > kPi)
        a -= kTwoPi;
    else if (a <= -kPi)
        a += kTwoPi;
    return a;
}

void SetRotationInRange(GameObject& o, const NiPoint3& r)
{
    SetVec3(o, ROTATION, NiPoint3(WrapSigned(r.x), WrapSigned(r.y), WrappedToPeriod(r.z)));
}

void PlaceAtTarget(const ObjectPtr& object)
{
    const NiPoint3 t = GetVec3(*object, TARGETTRANSLATION);
    PlaceAgent(object, t.x, t.y, t.z);
}

// The share of a path's way along one axis: by the path's progress when it moves more than the
// threshold along it, else by time.
float Share(float p, float p0, float p1, float threshold, float k)
{
    // Going from 0 to 200 with p at 50 gives 0.25. The threshold keeps a nearly motionless axis
    // from dividing by a tiny distance.
    const float d = p1 - p0;
    return std::fabs(d) > threshold ? (p - p0) / d : k;
}

// The motion is over: the target animation starts; "stand" and "watch" end exactly in the
// target transform at the interactor.
void FinishAnimControlled(const ObjectPtr& object, int32_t& next)
{
    GameObject& o = *object;
    // A relative path leaves its last angles in the pivot, so they are cleared even when no target
    // animation follows.
    SetVec3(o, PIVOTROTATION, NiPoint3(0.0f, 0.0f, 0.0f));
    const int32_t targetAnim = GetAnim(o, TARGETANIM);
    if (targetAnim == 0)
        return;
    next = targetAnim;
    // Preparation runs only on a change of animation; with target 0 the function has already
    // returned and next keeps the current one.
    if (next != GetAnim(o, ANIMATION))
        PrepareInteraction(object, next);
    if (targetAnim != kStand && targetAnim != kWatch)
        return;
    // Without an interactor there is no target transform to end in.
    const ObjectPtr interactor = GetInteractor(object);
    if (!interactor)
        return;
    ComputeInteractionTransform(object, interactor, targetAnim);
    PlaceAtTarget(object);
    SetRotationInRange(o, GetVec3(o, TARGETROTATION));
}
} // namespace

void PlaceAgent(const ObjectPtr& object, float x, float y, float z)
{
    COLLISIONSYSTEM().PlaceObjectAgent(object, x, y, z);
    GameObject& o = *object;
    // The collision test is skipped for an actor already marked, and this function only ever sets
    // the mark, never clears it.
    if (!GetBool(o, ACTOR) || GetBool(o, COLLIDING) || !o.GetAgentHandle())
        return;
    const std::string kind = GetString(o, COLLISIONTYPE);
    if (COLLISIONSYSTEM().TestCollisionAtCurrentPosition(object, kind.c_str(), false))
        SetBool(o, COLLIDING, true);
}

void NavigateAnimControlled(const ObjectPtr& object, int32_t& next)
{
    GameObject& o = *object;
    next = GetAnim(o, ANIMATION);
    PathInterpolator* path = o.GetPathInterpolator();
    const bool relative = path && path->GetFlag() != 0;
    float t = GetFloat(o, MOVETIME) * GetFloat(o, TIMESCALE);
    if (relative)
        t = std::max(t - kRelativePathDelay, 0.0f);
    const float animTime = GetFloat(o, ANIMTIME);
    // The delay is already taken off here, so a relative path with ANIMTIME 2 ends only after 2.12
    // seconds of scaled time. Exact equality still plays a last sample with k at 1.
    if (t > animTime)
    {
        FinishAnimControlled(object, next);
        return;
    }

    // The target is refreshed on each step so that it follows the interactor; without one, the
    // stored target values stay in use.
    if (const ObjectPtr interactor = GetInteractor(object))
        ComputeInteractionTransform(object, interactor, GetAnim(o, TARGETANIM));
    const NiPoint3 target = GetVec3(o, TARGETTRANSLATION);
    const NiPoint3 targetRotation = GetVec3(o, TARGETROTATION);
    // Reached with a zero duration at time zero; it must come before the division by animTime.
    if (animTime <= 0.0f)
    {
        PlaceAgent(object, target.x, target.y, target.z);
        SetVec3(o, ROTATION, targetRotation);
        return;
    }

    const float k = t / animTime;
    const bool adjust = NavigationController::GetAdjustAnimTargetDeviation();
    const NiPoint3 base = GetVec3(o, BASETRANSLATION);
    const NiPoint3 baseRotation = GetVec3(o, BASEROTATION);
    NiPoint3 translation = base;
    NiPoint3 rotation = baseRotation;
    if (!path)
    {
        if (adjust)
        {
            translation += (target - base) * k;
            // Wrapping the difference turns the short way: from 6.1 to 0.2 it is about +0.38, not
            // -5.9. The sum may pass a full turn, which SetRotationInRange brings back.
            rotation.z += k * WrapSigned(targetRotation.z - baseRotation.z);
        }
    }
    else
    {
        path->Update(t);
        NiPoint3 p0 = path->GetStartPosition();
        NiPoint3 p1 = path->GetEndPosition();
        NiPoint3 p = path->GetPosition();
        if (relative)
        {
            // Start, end and current point all get the same quarter turn, so their differences
            // stay consistent.
            Matrix33 turn;
            turn.MakeZRotation(-kPi / 2.0f);
            p0 = turn * p0;
            p1 = turn * p1;
            p = turn * p;
        }
        Matrix33 m;
        m.FromEulerAnglesXYZ(baseRotation.x, baseRotation.y, baseRotation.z);
        // Only the displacement from the path's start counts, turned into the base orientation, so
        // a path need not begin at its origin.
        translation += m * (p - p0);
        const NiPoint3& r0 = path->GetStartAngles();
        const NiPoint3& r1 = path->GetEndAngles();
        const NiPoint3& r = path->GetAngles();
        if (relative)
            SetVec3(o, PIVOTROTATION, r);
        else
            rotation.z = baseRotation.z + r.z + kPi / 2.0f;
        if (adjust)
        {
            // This is the gap between where the path would end and the target. It is spread over
            // the motion by shares that reach 1 at the path's end, so the correction is gradual
            // and the end meets the target.
            const NiPoint3 dT = target - (base + m * (p1 - p0));
            translation.x += dT.x * Share(p.x, p0.x, p1.x, 1.0f, k);
            translation.y += dT.y * Share(p.y, p0.y, p1.y, 1.0f, k);
            translation.z += dT.z * Share(p.z, p0.z, p1.z, 1.0f, k);
            const float dR = WrapSigned(targetRotation.z - (baseRotation.z + (r1.z - r0.z)));
            rotation.z += dR * Share(r.z, r0.z, r1.z, 0.1f, k);
        }
    }
    PlaceAgent(object, translation.x, translation.y, translation.z);
    SetRotationInRange(o, rotation);
}

void NavigateMounted(const ObjectPtr& object, int32_t& next)
{
    GameObject& o = *object;
    next = GetAnim(o, ANIMATION);
    const ObjectPtr ridden = GetInteractor(object);
    // The current animation is already in next, so it simply continues.
    if (!ridden)
        return; // the ridden object is gone: the rider waits where it is
    if (GetAnim(o, TARGETANIM) == kStand)
    {
        ComputeInteractionTransform(object, ridden, kStand);
        // The dismount code comes from object data: one outside the tables (or none) sets the
        // rider down at once.
        if (const int32_t dismount = GetStoredAnimCode(ridden, ANIMDISMOUNT); dismount != 0)
            next = dismount;
        else
        {
            next = kStand;
            PlaceAtTarget(object);
            SetRotationInRange(o, GetVec3(o, TARGETROTATION));
        }
        // Clearing this applies to both ways down, with a dismount animation or at once.
        SetBool(o, MOUNTED, false);
        return;
    }
    ComputeInteractionTransform(object, ridden, next);
    PlaceAtTarget(object);
    SetRotationInRange(o, GetVec3(o, TARGETROTATION));
}
