/*
 * Reduces a drag to a level stretch between two route points and leaves posts, segments, price and
 * links to the fence controller it derives from. Start stores the build object's height, which
 * SamplePath then gives to both ends, so Start has to run before a preview is sampled.
 */
#include "game/construction/CatwalkBuildController.h"

#include "game/construction/BuildSystemImpl.h"
#include "game/construction/DragBuildHelpers.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

using namespace dragbuild;

CatwalkBuildController::~CatwalkBuildController() = default;

bool CatwalkBuildController::Start(ObjectPtr buildObject)
{
    const bool started = FenceBuildController::Start(buildObject);
    m_CollisionTypeSource = 0;
    if (buildObject)
        m_DeckHeight = Vec3(*buildObject, TRANSLATION).z;
    return started;
}

bool CatwalkBuildController::SamplePath(const ObjectPtr& buildObject,
                                        std::vector<NiPoint3>& points)
{
    points.clear();
    const iPath* route = buildObject ? buildObject->GetPath() : nullptr;
    if (RouteSize(route) != 2)
        return false;
    const cPosition p0 = RoutePoint(route, 0), p1 = RoutePoint(route, 1);
    const World& world = WORLD();
    if (world.IsCellLocked(world.GetCellIndexOfGridPos(p1.x, p1.y)))
        return false;
    points.emplace_back(static_cast<float>(p0.x), static_cast<float>(p0.y), m_DeckHeight);
    points.emplace_back(static_cast<float>(p1.x), static_cast<float>(p1.y), m_DeckHeight);
    return true;
}

bool CatwalkBuildController::Commit(ObjectPtr buildObject)
{
    // The fence commit also returns true when there are no pieces at all, so without the check for
    // posts a click with nothing drawn would end the drawing.
    if (m_Posts.empty() || !FenceBuildController::Commit(buildObject))
        return false;
    Deactivate();
    BUILDSYSTEM().EndBuild();
    return true;
}
