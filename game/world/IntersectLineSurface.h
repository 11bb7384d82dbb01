#pragma once
// Two small free-standing operations beside the world: where a line meets a flat surface (the
// world's height query uses it), and whether a game object is following a path (an operation
// of the collision system that the AI controllers and the collision code use).
#include "engine/main/NiPoint3.h"
#include "engine/main/Plane.h"

#include <memory>

class GameObject;

// The point origin + t x direction on the surface (normal . p = constant). False, writing
// nothing, when the line runs parallel to the surface. t may be negative: the whole line
// counts. Inline: the ground's height query asks it for every sample point.
inline bool IntersectLineSurface(const NiPoint3& origin, const NiPoint3& direction,
                                 const Plane& surface, NiPoint3& point, float* t = nullptr)
{
    const NiPoint3& normal = surface.m_Normal;
    const float denominator = direction.Dot(normal);
    if (denominator == 0.0f)
        return false;
    const float along = (surface.m_fConstant - origin.Dot(normal)) / denominator;
    point = NiPoint3(origin.x + along * direction.x, origin.y + along * direction.y,
                     origin.z + along * direction.z);
    if (t)
        *t = along;
    return true;
}

// True when the object has a current path of at least two points.
bool GameObjectHasPath(std::shared_ptr<GameObject> object);
