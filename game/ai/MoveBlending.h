#pragma once
// Animation switching and move blending. Every animation of a moving object carries a move per
// AI step: a translation step (x along the heading, y sideways, z up) and a rotation step (z =
// heading change), read from the object's variable "move" + the animation's name. A new
// animation's move is blended in from the move the object shows, over the blend time the
// object gives for leaving or entering "stand", with a step, linear or quadratic curve.
#include "engine/main/NiPoint3.h"

#include <cstdint>
#include <memory>

class GameObject;

// Switches the object's animation to the code, playing its sound and starting the blend to
// its move; nothing when the object already plays it.
void SetAnimation(const std::shared_ptr<GameObject>& object, int32_t code);
// The move of the animation for this object; zero without its move variable.
void GetAnimationMove(const std::shared_ptr<GameObject>& object, int32_t code,
                      NiPoint3& translation, NiPoint3& rotation);
// Adds the animation's move variable, when the object has it, to the rotation (turns) or to
// the translation (all others).
void AddAnimationMove(const std::shared_ptr<GameObject>& object, int32_t code,
                      NiPoint3& translation, NiPoint3& rotation);
// The move of this step: between LASTMOVE... and MOVE... by MOVETIME, BLENDTIME and the curve.
void GetBlendedMove(const std::shared_ptr<GameObject>& object, NiPoint3& translation,
                    NiPoint3& rotation);
// The same as one value, for a navigation step that works it out once and hands it to each of
// its parts that reads it.
struct BlendedMove
{
    NiPoint3 translation;
    NiPoint3 rotation;
};
BlendedMove GetBlendedMove(const std::shared_ptr<GameObject>& object);
// Starts a blend from the move shown now to the new one; MOVETIME starts again at 0.
void StartMoveBlend(const std::shared_ptr<GameObject>& object, const NiPoint3& translation,
                    const NiPoint3& rotation, float blendTime, int32_t interpolation);
float GetMoveTime(const std::shared_ptr<GameObject>& object);
// 1 while MOVETIME < BLENDTIME, else 0.
float IsMoveBlending(const std::shared_ptr<GameObject>& object);
// Whether the object moves or is about to: false only when neither its animation nor its
// target animation is a moving kind and its blended move is zero.
bool IsInMotion(const std::shared_ptr<GameObject>& object);
