#pragma once
// The first half of the need controller's update: while an actor plays an animation that serves
// a need, that need's satisfaction rises and the object used (the interactor) is worn: food is
// eaten, grazed lawn turns bare, a trained animal learns, a visitor donates, a fighter injures
// its opponent or damages a building. After the fall of the needs, walking wears the lawn.
#include "game/ai/NeedController.h"

#include <cstdint>
#include <memory>

class GameObject;

class NeedSatisfaction
{
public:
    using ObjectPtr = std::shared_ptr<GameObject>;
    static constexpr int32_t kBareSurface = 9;

    // The served need and the effects of the animation on the interactor; answers the need that
    // is served and so does not fall (watching and performing replace the animation's own).
    static int32_t Serve(const NeedController::Settings& settings, const ObjectPtr& actor,
                         float days, int32_t animation, int32_t served);
    // Lawn worn by walking on it.
    static void WearLawnByWalking(const ObjectPtr& actor, float days, int32_t animation);
    // Stores the new wear of a ground cell: at 1 or more the cell turns bare instead
    // (its wear starts again at 0) and the world learns of the change. False when the cell is
    // outside the ground.
    static bool WearGroundCell(int32_t cell, float newWear);
    // The wear of the ground cell, 1 outside the ground.
    static float GetGroundWear(int32_t cell);
};
