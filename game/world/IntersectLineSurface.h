#pragma once
// Two small free-standing operations beside the world: where a line meets a flat surface (the
// world's height query uses it), and whether a game object is following a path (an operation
// of the collision system that the AI controllers and the collision code use).
#include "engine/main/NiPoint3.h"

#include <memory>

class GameObject;
class Plane;

// The point origin + t x direction on the surface (normal . p = constant). False, writing
// nothing, when the line runs parallel to the surface. t may be negative: the whole line
// counts.
bool IntersectLineSurface(const NiPoint3& origin, const NiPoint3& direction, const Plane& surface,
                          NiPoint3& point, float* t = nullptr);

// True when the object has a current path of at least two points.
bool GameObjectHasPath(std::shared_ptr<GameObject> object);
