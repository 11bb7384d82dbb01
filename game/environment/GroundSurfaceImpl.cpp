/*
 * Answers where a ray meets the ground, first by picking the ground's triangles and then, for a
 * ray that misses them, by cutting it with a horizontal plane. SetGround must run before triangles
 * can be hit; until then, and after ReleasePicker, Intersect has only the plane.
 */
#include "game/environment/GroundSurfaceImpl.h"

#include "engine/collision/RayPicker.h"
#include "game/world/World.h"

TAMBER_DEFINE_SYSTEM(GROUNDSURFACE, GroundSurfaceImpl)

namespace
{
// Rays flatter than this never reach a fall-back level.
constexpr float kMinDownward = -0.01f;
} // namespace

GroundSurfaceImpl::GroundSurfaceImpl() = default;

GroundSurfaceImpl::~GroundSurfaceImpl() = default;

bool GroundSurfaceImpl::SetGround(NiAVObject* root)
{
    m_Picker = std::make_unique<RayPicker>();
    m_Picker->m_ePickType = RayPicker::FIND_FIRST;
    m_Picker->m_eSortType = RayPicker::SORT;
    m_Picker->m_eIntersectType = RayPicker::TRIANGLE_INTERSECT;
    // Hits come back in the picked object's own space. Intersect adds just the object's world
    // translation, so ground objects must not be rotated or scaled.
    m_Picker->m_eCoordinateType = RayPicker::MODEL_COORDINATES;
    m_Picker->m_bFrontOnly = true;
    m_Picker->m_bObserveAppCullFlag = true;
    m_Picker->m_bReturnTexture = false;
    m_Picker->m_bReturnNormal = false;
    m_Picker->m_bReturnSmoothNormal = false;
    m_Picker->m_bReturnColor = false;
    if (root)
        root->UpdateAndPropagate(0.0f, true);
    m_Ground = root;
    m_Picker->SetTarget(root);
    return true;
}

NiPoint3& GroundSurfaceImpl::Intersect(NiPoint3& point, const NiPoint3& origin,
                                       const NiPoint3& direction, bool& hit)
{
    if (m_Ground && m_Picker && m_Picker->PickObjects(origin, direction))
    {
        const RayPickResult* result = m_Picker->GetResultAt(0);
        if (result && result->GetObject())
        {
            point = result->GetObject()->GetWorldTranslate() + result->GetIntersection();
            hit = true;
            return point;
        }
    }
    // The limit also keeps the division below away from zero. From z = 50 with direction (0.6, 0,
    // -0.8) and level 10, t = -40 / -0.8 = 50 and the point lies 30 further along x.
    if (direction.z < kMinDownward)
    {
        const float level = m_Ground ? WORLD().m_DefaultWorldHeight : 0.0f;
        const float t = (level - origin.z) / direction.z;
        point = NiPoint3(origin.x + t * direction.x, origin.y + t * direction.y, level);
        hit = true;
        return point;
    }
    point = NiPoint3(0.0f, 0.0f, 0.0f);
    hit = false;
    return point;
}

void GroundSurfaceImpl::ReleasePicker()
{
    m_Picker.reset();
}
