/*
 * Turns mouse moves and clicks into a previewed and then built stretch of a structure. Begin seeds
 * the start position from the build object, and Start's answer decides whether later moves and
 * clicks do anything. Hover runs PreviewStep, which writes target and route into the build object
 * before the derived Preview sees it, and Click relies on the target flag that was left behind.
 */
#include "game/construction/BuildController.h"

#include "game/construction/BuildSystemImpl.h"
#include "game/construction/FenceSnapper.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "platform/pathengine/PathEngine.h"

#include <cmath>
#include <string>

namespace
{
const double kHalfPi = 2.0 * std::atan(1.0);
constexpr float kDegrees = 0.017453292f;
// The query bounds of the shared preview step: around the querying agent.
constexpr float kPreviewQueryHalfSize = 6000.0f;
constexpr float kDefaultMaxZAngle = 90.0f;
constexpr float kDefaultMaxLength = 400.0f;

float ControllerFloatOr(const GameObject& object, int32_t id, float fallback)
{
    bool found = false;
    const float value = object.FindFloatVariable(id, found);
    return found ? value : fallback;
}
} // namespace

bool BuildController::Start(ObjectPtr)
{
    return false;
}

bool BuildController::Commit(ObjectPtr)
{
    return false;
}

void BuildController::TrackTarget(ObjectPtr buildObject)
{
    if (!buildObject)
        return;
    bool found = false;
    const cPosition end = CollisionSystemImpl::GetPathEnd(buildObject->GetPath(), found);
    if (found)
        m_Position = end;
}

bool BuildController::Begin(ObjectPtr buildObject)
{
    if (m_Active)
        return false;
    bool found = false;
    // Set before Start runs, so that an override can already read the start position.
    m_Position = buildObject ? buildObject->FindCellVariable(POSITION, found) : cPosition{};
    m_Active = Start(buildObject);
    m_RouteFlag = false;
    return true;
}

bool BuildController::Deactivate()
{
    if (!m_Active)
        return false;
    const bool stopped = Stop();
    m_Active = false;
    return stopped;
}

bool BuildController::Click(ObjectPtr buildObject)
{
    if (!m_Active)
        return false;
    if (m_TargetValid)
    {
        // The position moves on before Commit runs, so a failed Commit has to restore it, or the
        // next stretch would start where nothing was built.
        const cPosition before = m_Position;
        TrackTarget(buildObject);
        if (!Commit(buildObject))
            m_Position = before;
    }
    m_RouteFlag = false;
    return true;
}

bool BuildController::Hover(ObjectPtr buildObject)
{
    if (!m_Active)
        return false;
    const char* texture = "mfree";
    // Preview can clear the target flag even when it answers true, so both are checked.
    if (!PreviewStep(buildObject) || !m_TargetValid)
        texture = "mlocked";
    BUILDSYSTEM().SetFocusTexture(texture);
    return true;
}

bool BuildController::PreviewStep(ObjectPtr buildObject)
{
    const GraphicSystemImpl::GroundPoint pick = GRAPHICSYSTEM().m_MouseGroundPoint;
    if (!pick.valid || !buildObject)
        return false;
    GameObject& object = *buildObject;
    m_PickX = pick.x;
    m_PickY = pick.y;
    if (NiPoint3* translation = object.FindVec3Variable(TRANSLATION))
        translation->z = pick.z;
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    collision.SetAgentPosition(buildObject, m_Position);

    const cPosition target = collision.PositionAt(pick.x, pick.y);
    m_TargetValid = target.cell != -1;
    if (!m_TargetValid)
        return false;
    if (cPosition* stored = object.FindCellVariable(TARGETPOS))
        *stored = target;
    else
        object.AddPositionVariable("targetpos", target);

    // While a snap target exists, the object's heading is left alone. The angle counts from the x
    // axis: a target along +x gives pi/2 - pi/2 = 0, one along +y gives 0 - pi/2.
    if (!FENCESNAPPER().GetSnapTarget())
    {
        const double heading = std::atan2(static_cast<double>(target.x) - m_Position.x,
                                          static_cast<double>(target.y) - m_Position.y) -
                               kHalfPi;
        collision.RefreshGameObject(buildObject, static_cast<float>(heading));
    }

    // These bounds are state of the shared collision system, so they are set to 0 again once test
    // and search are done.
    collision.SetUpdateParameters(kPreviewQueryHalfSize, cPosition{});
    bool found = false;
    const std::string kind =
        m_CollisionTypeSource == 1 ? object.FindStringVariable(COLLISIONTYPE, found) : "";
    const char* context = m_CollisionTypeSource == 1 ? kind.c_str() : nullptr;
    // When something is hit at the target, no search runs and the path the object already has
    // stays in place.
    if (!collision.TestCollisionAt(buildObject, target, context, false))
    {
        object.SetPath(collision.FindPath(target, buildObject, context, false));
        if (object.GetBoolVariable(SMOOTHPATH))
        {
            // With the default of 90 degrees the limit is 89.9 x 0.017453292, about 1.569 radians,
            // and the last argument lies 0.01 below it.
            const float turn =
                (ControllerFloatOr(object, MAXZANGLE, kDefaultMaxZAngle) - 0.1f) * kDegrees;
            const float length = ControllerFloatOr(object, MAXLENGTH, kDefaultMaxLength);
            collision.SetObjectPathTo(buildObject, true, context, false,
                                      static_cast<int32_t>(length), turn, turn - 0.01f);
        }
    }
    collision.SetUpdateParameters(0.0f, cPosition{});
    m_RouteFlag = object.GetPath() != nullptr && object.GetPath()->size() > 0;
    return Preview(buildObject);
}
