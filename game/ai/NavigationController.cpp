#include "game/ai/NavigationController.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimTables.h"
#include "game/ai/GroundMotion.h"
#include "game/ai/InteractionMotion.h"
#include "game/ai/MoveBlending.h"
#include "game/ai/NavigationVariables.h"
#include "game/ai/Steering.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/PathInterpolator.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

namespace
{
using namespace navvar;
using ObjectPtr = std::shared_ptr<GameObject>;

constexpr int32_t kStand = 110;
constexpr int32_t kDead = 200;
constexpr int32_t kDeadInWater = 226;
constexpr int32_t kDiveUp = 143;
// The acceleration of gravity in world units (centimetres) per second squared.
constexpr float kGravity = 981.0f;

bool g_adjustAnimTargetDeviation = true;

// Applies the blended move as a vertical step too (jumps and rising from a dive).
void ApplyBlendedMove(const ObjectPtr& object)
{
    NiPoint3 t, r;
    GetBlendedMove(object, t, r);
    float newDirection = -1.0f;
    uint32_t blocker = 0;
    MoveByStep(object, t.x, t.y, t.z, newDirection, blocker, false);
}

// Asks memory, without waiting, for what every actor's navigation step reads first: the
// values that every step reads (each in a cache line of its own), its path and agent, and the
// world's water cell and ground heights under it (the water depth and the ground height and tilt
// that the outdoor motion reads at the end of the step). What only a moving actor reads (its
// collision context, its fine offset) is left to the move: finding it here would cost the standing
// majority lines they never use. Only the position is read, to find the world's addresses: nothing
// here changes what the step does.
void RequestNavigationStep(GameObject& o)
{
    __builtin_prefetch(o.FindAnimCodeVariable(ANIMATION));
    __builtin_prefetch(o.FindULongVariable(INTERACTORID));
    __builtin_prefetch(o.FindPositionVariable(TARGETPOS));
    __builtin_prefetch(o.FindVec3Variable(MOVETRANSLATION));
    __builtin_prefetch(o.FindFloatVariable(BLENDTIME));
    __builtin_prefetch(o.GetPath());
    __builtin_prefetch(o.GetAgentHandle());
    const NiPoint3* t = o.FindVec3Variable(TRANSLATION);
    if (!t)
        return;
    const World& world = WORLD();
    const float u = t->x * world.m_InvWorldSize, v = t->y * world.m_InvWorldSize;
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
        return;
    // The water cell only over water: the depth of a dry cell is answered without it.
    const int32_t index = world.m_Grid.GetIndex(u, v);
    if (!world.IsCellDry(index))
        __builtin_prefetch(world.GetWaterCellAt(u, v));
    // The rows of the lattice points around the actor: its footprint's corners read them.
    const std::vector<float>& heights = world.m_GroundGrid.GetHeights();
    const int32_t width = world.m_Grid.width;
    for (const int32_t at : {index - width, index, index + width})
        if (index >= 0 && at >= 0 && static_cast<size_t>(at) < heights.size())
            __builtin_prefetch(heights.data() + at);
}

} // namespace

bool NavigationController::LoadSettings()
{
    SetEventLevel(1);
    g_adjustAnimTargetDeviation = true;
    ReadSetting("adjustanimtargetdeviation", g_adjustAnimTargetDeviation);
    return true;
}

bool NavigationController::GetAdjustAnimTargetDeviation()
{
    return g_adjustAnimTargetDeviation;
}

void NavigationController::SetAdjustAnimTargetDeviation(bool on)
{
    g_adjustAnimTargetDeviation = on;
}

bool NavigationController::OnObjectAdded(const ObjectPtr& object)
{
    if (!object || !GetBool(*object, ANIMCONTROLLED))
        return true;
    PathInterpolator* path =
        GRAPHICDATA().GetPathInterpolator(static_cast<uint32_t>(GetAnim(*object, ANIMATION)),
                                          object->GetName(), object->GetFolderName());
    if (!path)
        return true;
    PathInterpolatorPtr own = new PathInterpolator(*path);
    object->SetPathInterpolator(own);
    own->Update(GetFloat(*object, TIMESCALE) * GetFloat(*object, MOVETIME));
    return true;
}

bool NavigationController::OnObjectRemoved(const ObjectPtr&)
{
    return true;
}

void NavigationController::UpdateObject(const ObjectPtr& object)
{
    AdvanceMoveTime(object);
    NavigateObject(object);
}

void AdvanceMoveTime(const ObjectPtr& object)
{
    // The step that follows the clock's advance is asked for first, so that the clock's miss
    // and the step's first misses overlap instead of coming one after the other.
    RequestNavigationStep(*object);
    if (float* moveTime = object->FindFloatVariable(MOVETIME))
        *moveTime += AISYSTEM().GetSecondsPerTick();
}

void NavigateObject(const ObjectPtr& object)
{
    GameObject& o = *object;
    // The step's first reads were asked for by AdvanceMoveTime, which comes right before.
    int32_t next = kStand;
    // The steering step and the outdoor motion after it both read the blended move: it is
    // worked out once and handed on, unless the steering step may have started a new blend.
    BlendedMove stepMove;
    bool moveKept = false;
    if (GetBool(o, ANIMCONTROLLED))
        NavigateAnimControlled(object, next);
    else if (GetBool(o, MOUNTED))
        NavigateMounted(object, next);
    else
    {
        const int32_t anim = GetAnim(o, ANIMATION);
        const AnimType type = AnimTables::GetAnimType(anim);
        if (anim == kDead || anim == kDeadInWater)
        {
            next = anim;
            const int32_t targetAnim = GetAnim(o, TARGETANIM);
            if (GetBool(o, CAMERA))
            {
                if (targetAnim != 0)
                    next = targetAnim;
            }
            else
                SetAnim(o, TARGETANIM, kDead);
        }
        else if (type == ANIMTYPE_JUMP)
        {
            if (GetBool(o, GRAVITYMODE))
            {
                next = anim;
                if (IsMoveBlending(object) == 0.0f)
                    if (NiPoint3* move = o.FindVec3Variable(MOVETRANSLATION))
                    {
                        const float step = AISYSTEM().GetSecondsPerTick();
                        move->z -= step * step * kGravity;
                    }
                ApplyBlendedMove(object);
            }
        }
        else if (anim == kDiveUp)
        {
            if (GetBool(o, GRAVITYMODE))
                ApplyBlendedMove(object);
        }
        else
        {
            stepMove = GetBlendedMove(object);
            moveKept = true;
            if (GetPos(o, TARGETPOS).cell != -1)
                NavigateToTarget(object, next, stepMove, moveKept);
            else
                NavigateWithoutTarget(object, next, stepMove, moveKept);
        }

        if (GetBool(o, INDOOR))
            NavigateIndoor(object, next);
        else
            NavigateOutdoor(object, next, moveKept ? &stepMove : nullptr);
    }
    SetAnimation(object, next);
    // The object's top point is not brought up to date here: everyone who reads it computes it
    // afresh from the translation and the dimension, so a step that refreshed it for nobody
    // would only read the dimension and the record for nothing.
}
