/*
 * Turns a dragged two-point route into a straight, level bridge deck, on top of the fence building
 * it inherits. SamplePath walks the object along the route, takes the highest ground met as the
 * deck height, hands back the two ends and raises the post the bridge starts from. Stop puts that
 * post back, while FinishPiece keeps its height and flattens the ground under a jamb. The saved
 * start height is valid only while its flag is set, and Start clears that flag for each new drag.
 */
#include "game/construction/BridgeBuildController.h"

#include "game/construction/BuildSystemImpl.h"
#include "game/construction/DragBuildHelpers.h"
#include "game/construction/FenceSnapper.h"
#include "game/construction/LinkedObjects.h"
#include "game/construction/TerraformSystemImpl.h"
#include "game/construction/TerraformToolSettings.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>

using namespace dragbuild;

namespace
{
// The unit vector of (x, y) in the ground plane; zero for a zero vector.
NiPoint3 Horizontal(float x, float y)
{
    const float length = std::sqrt(x * x + y * y);
    return length > 0.0f ? NiPoint3(x / length, y / length, 0.0f) : NiPoint3(0.0f, 0.0f, 0.0f);
}

float GroundAt(float x, float y)
{
    // Stays 0 where the world writes no height.
    float height = 0.0f;
    WORLD().GetHeightAt(x, y, height);
    return height;
}
} // namespace

BridgeBuildController::~BridgeBuildController() = default;

bool BridgeBuildController::Start(ObjectPtr buildObject)
{
    const bool started = FenceBuildController::Start(buildObject);
    m_CollisionTypeSource = 0;
    m_StartHeightSaved = false;
    return started;
}

bool BridgeBuildController::SamplePath(const ObjectPtr& buildObject,
                                       std::vector<NiPoint3>& points)
{
    points.clear();
    iPath* route = buildObject ? buildObject->GetPath() : nullptr;
    if (RouteSize(route) != 2)
        return false;
    const cPosition p0 = RoutePoint(route, 0), p1 = RoutePoint(route, 1);
    const World& world = WORLD();
    if (world.IsCellLocked(world.GetCellIndexOfGridPos(p1.x, p1.y)))
        return false;
    GameObject& o = *buildObject;
    const float length = Vec3(o, DIMENSION).x;
    // The ground is sampled every tenth of a piece, so a piece 400 long takes a sample each 40
    // units.
    const float step = 0.1f * length;
    // Without a length the walk would never advance.
    if (!(step > 0.0f) || !std::isfinite(step))
        return false;
    float top = -100000.0f;
    const NiPoint3 e = Horizontal(static_cast<float>(p1.x - p0.x), static_cast<float>(p1.y - p0.y));

    // A bridge may not leave its start over a segment already attached there.
    const FenceSnapper& snapper = FENCESNAPPER();
    const ObjectPtr start = Resolve(IdOf(snapper.GetSnapTarget()));
    if (start)
    {
        const int32_t count = LinkedObjects::Size(start);
        for (int32_t i = 0; i < count; ++i)
        {
            const ObjectPtr linked = Resolve(LinkedObjects::GetAt(start, i));
            if (!linked || !linked->GetBoolVariable(FENCE))
                continue;
            const NiPoint3 t = Vec3(*linked, TRANSLATION);
            const NiPoint3 v = Horizontal(static_cast<float>(p0.x) - t.x,
                                          static_cast<float>(p0.y) - t.y);
            // v points from the attached fence's centre to the start, e along the drag. With the
            // fence to the west v is (1, 0), so dragging west gives -1 and is refused, while a
            // right angle gives 0 and passes.
            if (v.x * e.x + v.y * e.y < 0.0f)
                m_TargetValid = false;
        }
    }

    // The walk: each advance's end point counts for the deck height. The number of advances is
    // bounded by the route's length, so a route that is never used up still ends.
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    bool found = false;
    const std::string kind = o.FindStringVariable(COLLISIONTYPE, found);
    const double routeLength = CollisionSystemImpl::GetPathLength(route);
    // A route of 1000 at step 40 allows 25 + 2 = 27 advances. The cap keeps the cast in range for
    // very long routes.
    int64_t advances = static_cast<int64_t>(std::min(routeLength / step, 1.0e6)) + 2;
    NiPoint3 v(static_cast<float>(p0.x), static_cast<float>(p0.y), 0.0f);
    bool reachedCursor = false;
    while (RouteSize(o.GetPath()) > 1 && advances-- > 0)
    {
        uint32_t hit = 0;
        const bool free = collision.TestPathFree(buildObject, step, hit, kind.c_str(), true);
        // Running into the post under the cursor is the wanted landing, so the end goes exactly to
        // the cursor point. Any other obstacle ends the bridge where the object came to a halt.
        if (!free && hit != 0 && hit == m_CursorPost)
        {
            v = NiPoint3(static_cast<float>(p1.x), static_cast<float>(p1.y), 0.0f);
            reachedCursor = true;
        }
        else
        {
            const cPosition at = PositionOf(o);
            v = NiPoint3(static_cast<float>(at.x), static_cast<float>(at.y), 0.0f);
        }
        top = std::max(top, GroundAt(v.x, v.y));
        if (!free)
            break;
    }
    if (reachedCursor)
    {
        BuildSystemImpl::IdSet overlapping;
        BUILDSYSTEM().FindOverlappingObjects(Resolve(m_CursorPost), overlapping, false);
        for (uint32_t id : overlapping)
        {
            const ObjectPtr other = Resolve(id);
            if (!other)
                continue;
            // A jamb met first ends the search, and the bridge is not lengthened.
            if (other->GetBoolVariable(JAMB))
                break;
            if (other->GetBoolVariable(FENCE))
            {
                // The bridge reaches over the fence it lands on.
                v = v + e * (2.0f * length);
                break;
            }
        }
    }
    points.emplace_back(static_cast<float>(p0.x), static_cast<float>(p0.y), top);
    points.emplace_back(v.x, v.y, top);
    // Lowered only after both end points took the full height, so this affects the start post and
    // not the deck.
    top -= Float(o, DEEPNESS);
    if (start)
    {
        // Saved once per drag: a later call would find the post already raised and store that
        // height instead.
        if (!m_StartHeightSaved)
        {
            m_StartHeight = Vec3(*start, TRANSLATION).z;
            m_StartHeightSaved = true;
        }
        NiPoint3 t = Vec3(*start, TRANSLATION);
        // The post is never sunk below its own height. With 200 saved, a top of 220 lifts it to
        // 220, and a top of 150 leaves it at 200.
        t.z = std::max(top, m_StartHeight);
        SetVec3(*start, TRANSLATION, t);
    }
    return true;
}

bool BridgeBuildController::Stop()
{
    if (const ObjectPtr start = Resolve(IdOf(FENCESNAPPER().GetSnapTarget()));
        start && m_StartHeightSaved)
    {
        NiPoint3 t = Vec3(*start, TRANSLATION);
        t.z = m_StartHeight;
        SetVec3(*start, TRANSLATION, t);
    }
    m_StartHeightSaved = false;
    return FenceBuildController::Stop();
}

void BridgeBuildController::FinishPiece(const ObjectPtr& piece)
{
    // With the flag cleared, a later Stop leaves the raised post as it is.
    m_StartHeightSaved = false;
    if (piece && piece->GetBoolVariable(JAMB))
    {
        // The settings are shared with the terraforming tool, so they are put aside here and
        // restored after the flattening.
        PushTerraformSettings();
        TerraformToolSettings& settings = TERRAFORMSYSTEM().GetSettings();
        settings.m_Angle = Vec3(*piece, ROTATION).z;
        settings.m_Rectangle = true;
        const NiPoint3 dimension = Vec3(*piece, DIMENSION);
        // A margin of 50 on each side: a jamb of 200 by 40 gets 300 by 140.
        settings.SetSize(dimension.x + 100.0f, dimension.y + 100.0f);
        const NiPoint3 t = Vec3(*piece, TRANSLATION);
        TERRAFORMSYSTEM().FlattenAt(t.x, t.y, GroundAt(t.x, t.y));
        PopTerraformSettings();
    }
    FenceBuildController::FinishPiece(piece);
}
