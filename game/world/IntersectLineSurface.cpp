#include "game/world/IntersectLineSurface.h"

#include "game/world/GameObject.h"

#include "engine/main/Plane.h"
#include "platform/pathengine/PathEngine.h"

bool IntersectLineSurface(const NiPoint3& origin, const NiPoint3& direction, const Plane& surface,
                          NiPoint3& point, float* t)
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

bool GameObjectHasPath(std::shared_ptr<GameObject> object)
{
    if (!object)
        return false;
    const iPath* path = object->GetPath();
    return path && path->size() >= 2;
}
