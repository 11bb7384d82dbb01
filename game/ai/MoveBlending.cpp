/*
 * Turns an object's animation changes into a smooth change of its movement per animation. All
 * state lives in the object's own variables: the move being left (LASTMOVE...), the move being
 * entered (MOVE...), the blend length, the curve and the time since the change. SetAnimation picks
 * length and curve and hands the new animation's move to StartMoveBlend, which stores the current
 * mix as the new starting point. GetBlendedMove works out the mix from those variables on demand,
 * and IsInMotion builds on it. MOVETIME is only reset here, not advanced.
 */
#include "game/ai/MoveBlending.h"

#include "game/ai/AILog.h"
#include "game/ai/AnimTables.h"
#include "game/ai/NavigationVariables.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "platform/win32/Random.h"

#include <algorithm>

namespace navvar
{
// A missing variable gives ANIM_NONE silently, while an out-of-range code is logged first.
AnimCode GetAnim(const GameObject& o, int32_t id)
{
    bool found = false;
    const AnimCode code = o.FindAnimCodeVariable(id, found);
    if (!found)
        return ANIM_NONE;
    if (!AnimTables::IsValidAnimCode(code))
    {
        ai::LogConsoleNumber(u"MoveBlending.cpp", __LINE__,
                             u"navigation: animation code # out of range, taken as 0", code);
        return ANIM_NONE;
    }
    return code;
}
} // namespace navvar

namespace
{
using namespace navvar;

constexpr int32_t kStand = 110;

// Animation kinds that do not move the object by themselves.
bool IsRestingType(AnimType type)
{
    return type == ANIMTYPE_NONE || type == ANIMTYPE_WATERSURFACE || type == ANIMTYPE_REST ||
           type == ANIMTYPE_HANG;
}

// The exact comparison still works at the end of a fade to rest: with w = 1 the mix is lt + (0 -
// lt), which is exactly 0.
bool IsZero(const NiPoint3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

void PlayAnimationSound(const std::shared_ptr<GameObject>& object, int32_t code)
{
    // Standing is silent about half the time; other codes draw no random number.
    if (code == kStand && (platform::CrtRand() & 1) == 0)
        return;
    const int32_t variable = AnimTables::GetSoundVariable(code);
    if (variable <= 0)
        return;
    CAudioSystemImpl& audio = AUDIOSYSTEM();
    if (const int32_t sound = audio.GetObjectSound(object->GetId(), variable))
        audio.PlayObjectSound(object, sound, false);
}
} // namespace

void GetAnimationMove(const std::shared_ptr<GameObject>& object, int32_t code,
                      NiPoint3& translation, NiPoint3& rotation)
{
    translation = NiPoint3(0.0f, 0.0f, 0.0f);
    rotation = NiPoint3(0.0f, 0.0f, 0.0f);
    AddAnimationMove(object, code, translation, rotation);
}

// Adds to the caller's sums, so the moves of several animations can be collected. An animation has
// one move vector, which counts as rotation for a turn and as translation otherwise. Without an
// object or the variable, the sums stay as they are.
void AddAnimationMove(const std::shared_ptr<GameObject>& object, int32_t code,
                      NiPoint3& translation, NiPoint3& rotation)
{
    const int32_t variable = AnimTables::GetMoveVariable(code);
    if (!object || variable == AnimTables::kNoVariable || !object->HasVec3Variable(variable))
        return;
    const NiPoint3 move = GetVec3(*object, variable);
    if (AnimTables::IsTurn(code))
        rotation = rotation + move;
    else
        translation = translation + move;
}

void GetBlendedMove(const std::shared_ptr<GameObject>& object, NiPoint3& translation,
                    NiPoint3& rotation)
{
    const GameObject& o = *object;
    const NiPoint3 mt = GetVec3(o, MOVETRANSLATION), mr = GetVec3(o, MOVEROTATION);
    const float b = GetFloat(o, BLENDTIME);
    const float t = GetFloat(o, MOVETIME);
    translation = mt;
    rotation = mr;
    // Without a blend time the new move applies in full, which also avoids dividing by zero below.
    if (!(b > 0.0f))
        return;
    const NiPoint3 lt = GetVec3(o, LASTMOVETRANSLATION), lr = GetVec3(o, LASTMOVEROTATION);
    const int16_t curve = GetShort(o, MOVEINTERPOLATION);
    // Going from 2 to 6 with b = 0.5 and t = 0.25, w is 0.5 and the linear result 4; the quadratic
    // curve makes w 0.25 and the result 3.
    float w = std::min(t / b, 1.0f);
    if (curve == ANIMINTERP_QUADRATIC)
        w *= w;
    else if (curve != ANIMINTERP_LINEAR)
    {
        // The step curve (and any value the tables never produce).
        if (t < b)
        {
            translation = lt;
            rotation = lr;
        }
        return;
    }
    translation = lt + (mt - lt) * w;
    rotation = lr + (mr - lr) * w;
}

BlendedMove GetBlendedMove(const std::shared_ptr<GameObject>& object)
{
    BlendedMove move;
    GetBlendedMove(object, move.translation, move.rotation);
    return move;
}

void StartMoveBlend(const std::shared_ptr<GameObject>& object, const NiPoint3& translation,
                    const NiPoint3& rotation, float blendTime, int32_t interpolation)
{
    // The mix must be read before the writes below, since it is computed from the same variables.
    // A blend from 2 to 6 interrupted at 4 thus continues from 4.
    NiPoint3 ct, cr;
    GetBlendedMove(object, ct, cr);
    GameObject& o = *object;
    SetVec3(o, LASTMOVETRANSLATION, ct);
    SetVec3(o, LASTMOVEROTATION, cr);
    SetVec3(o, MOVETRANSLATION, translation);
    SetVec3(o, MOVEROTATION, rotation);
    SetFloat(o, BLENDTIME, blendTime);
    SetShort(o, MOVEINTERPOLATION, static_cast<int16_t>(interpolation));
    SetFloat(o, MOVETIME, 0.0f);
}

float GetMoveTime(const std::shared_ptr<GameObject>& object)
{
    return GetFloat(*object, MOVETIME);
}

float IsMoveBlending(const std::shared_ptr<GameObject>& object)
{
    return GetFloat(*object, MOVETIME) < GetFloat(*object, BLENDTIME) ? 1.0f : 0.0f;
}

// An object at rest still counts as moving while an earlier move fades out, or once its TARGETANIM
// is a moving kind.
bool IsInMotion(const std::shared_ptr<GameObject>& object)
{
    if (!IsRestingType(AnimTables::GetAnimType(GetAnim(*object, ANIMATION))))
        return true;
    NiPoint3 t, r;
    GetBlendedMove(object, t, r);
    if (!IsZero(t) || !IsZero(r))
        return true;
    return !IsRestingType(AnimTables::GetAnimType(GetAnim(*object, TARGETANIM)));
}

void SetAnimation(const std::shared_ptr<GameObject>& object, int32_t code)
{
    if (!object)
        return;
    GameObject& o = *object;
    const int32_t current = GetAnim(o, ANIMATION);
    // Asking again for the running animation must not restart its time, sound or blend.
    if (code == current)
        return;
    PlayAnimationSound(object, code);

    SetBool(o, ANIMCONTROLLED, false);
    SetFloat(o, ANIMTIME, 0.0f);
    o.SetPathInterpolator(nullptr);

    const AnimType type = AnimTables::GetAnimType(code);
    // Jumps and stairs leave the blend variables and the base pose untouched, so the next ordinary
    // change blends from the move stored before them.
    if (type == ANIMTYPE_JUMP || type == ANIMTYPE_STAIRS)
    {
        SetAnim(o, ANIMATION, code);
        return;
    }

    // Only changes from or to standing are blended; between two other animations the time stays 0
    // and the new move applies at once.
    float blend = 0.0f;
    int32_t curve = ANIMINTERP_SWITCH;
    if (current == kStand)
    {
        const int32_t own = AnimTables::GetBlendInTimeVariable(code);
        blend = own != AnimTables::kNoVariable && o.HasFloatVariable(own) ? GetFloat(o, own)
                                                                          : GetFloat(o, TIMESTAND2);
        curve = AnimTables::GetBlendFromStand(code);
    }
    else if (code == kStand)
    {
        const int32_t own = AnimTables::GetBlendOutTimeVariable(current);
        blend = own != AnimTables::kNoVariable && o.HasFloatVariable(own) ? GetFloat(o, own)
                                                                          : GetFloat(o, TIME2STAND);
        curve = AnimTables::GetBlendToStand(current);
    }

    NiPoint3 translation, rotation;
    GetAnimationMove(object, code, translation, rotation);
    StartMoveBlend(object, translation, rotation, blend, curve);

    SetVec3(o, BASETRANSLATION, GetVec3(o, TRANSLATION));
    SetVec3(o, BASEROTATION, GetVec3(o, ROTATION));
    SetAnim(o, ANIMATION, code);
}
