#pragma once
// The fence building tool.
// TODO: only the save game's call, which counts the fences handed to it; snapping a fence to
// the ground and placing its agent come with the construction tools.
#include "game/world/VariableTypes.h"

#include <cstdint>
#include <memory>

class GameObject;

class FenceBuildController
{
public:
    // Snaps the fence to the ground between the two points and places its agent.
    static void SnapToGround(const std::shared_ptr<GameObject>& fence, const NiPoint3& front,
                             const NiPoint3& back, int32_t, int32_t);
    static int32_t GetSnapCount();
};
