/*
 * Gives the drag-build controllers shared access to objects, variables and routes, plus two larger
 * steps: making the piece that follows the mouse and cutting a stretch at a locked cell. Objects
 * are looked up by id through the game object manager, so callers can keep plain ids and find out
 * at the moment of use that an object is gone. The setters write in place when the variable exists
 * and add it otherwise.
 */
#include "game/construction/DragBuildHelpers.h"

#include "game/construction/FenceSnapper.h"
#include "game/data/LogFiles.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/SymbolTable.h"
#include "game/world/World.h"
#include "platform/pathengine/PathEngine.h"
#include "platform/win32/CodePage.h"

#include <cmath>

namespace dragbuild
{
ObjectPtr Resolve(uint32_t id)
{
    ObjectPtr object;
    if (id != 0)
        GAMEOBJECTMANAGER().GetObjectById(id, object);
    return object;
}

uint32_t IdOf(const ObjectPtr& object)
{
    return object ? object->GetId() : 0;
}

NiPoint3 Vec3(const GameObject& object, int32_t id)
{
    bool found = false;
    return object.FindVec3Variable(id, found);
}

void SetVec3(GameObject& object, int32_t id, const NiPoint3& value)
{
    if (NiPoint3* v = object.FindVec3Variable(id))
        *v = value;
    else
        object.AddVec3Variable(SYMBOLTABLE().GetName(id), value);
}

float FloatOr(const GameObject& object, int32_t id, float fallback)
{
    bool found = false;
    const float value = object.FindFloatVariable(id, found);
    return found ? value : fallback;
}

void SetFloat(GameObject& object, int32_t id, float value)
{
    if (float* v = object.FindFloatVariable(id))
        *v = value;
    else
        object.AddFloatVariable(SYMBOLTABLE().GetName(id), value);
}

cPosition PositionOf(const GameObject& object)
{
    bool found = false;
    return object.FindPositionVariable(POSITION, found);
}

// The shift by pi / 2 makes heading 0 point along +x: a step of (1, 0) gives pi / 2 - pi / 2 = 0,
// a step of (0, 1) gives -pi / 2. Results can be negative; Wrap brings them into range.
float HeadingOf(const NiPoint3& step)
{
    return static_cast<float>(std::atan2(step.x, step.y)) - kPi * 0.5f;
}

float Wrap(float angle)
{
    return std::isfinite(angle) ? WrappedToPeriod(angle) : 0.0f;
}

int32_t RouteSize(const iPath* route)
{
    return route ? route->size() : 0;
}

cPosition RoutePoint(const iPath* route, int32_t index)
{
    return route ? route->position(index) : cPosition{};
}

void LogNotFound(const char16_t* source, int32_t line, const std::string& item)
{
    LogFiles& log = LOGFILES();
    log.m_File = source;
    log.m_Line = static_cast<uint32_t>(line);
    log.LogDebugArgs(false, u"# in # not found", platform::Cp1252ToUtf16(item), u"fence");
}

void CutAtLockedCell(std::vector<NiPoint3>& points)
{
    const CollisionSystemImpl& collision = COLLISIONSYSTEM();
    const World& world = WORLD();
    // Points beyond the locked one go too, even if their own cells are open, so the stretch stays
    // unbroken: with the third of five points locked two remain, and a locked first point leaves
    // none.
    for (size_t i = 0; i < points.size(); ++i)
    {
        const cPosition p = collision.PositionAt(points[i].x, points[i].y);
        if (world.IsCellLocked(world.GetCellIndexOfGridPos(p.x, p.y)))
        {
            points.resize(i);
            return;
        }
    }
}
ObjectPtr CreateCursorPiece(const std::string& item, bool sunk, const char16_t* source,
                            int32_t line)
{
    const ObjectPtr piece = GAMEOBJECTMANAGER().CreateObject(item, kFenceFolder, true, 0);
    if (!piece)
    {
        LogNotFound(source, line, item);
        return nullptr;
    }
    const GraphicSystemImpl::GroundPoint& pick = GRAPHICSYSTEM().m_MouseGroundPoint;
    if (!pick.valid)
    {
        // Without a ground point the piece would stay behind unplaced and unowned.
        GAMEOBJECTMANAGER().DestroyObject(piece->GetId());
        return nullptr;
    }
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    // A sunk piece picked at height 100 with a DEEPNESS of 20 is placed at 80.
    collision.PlaceObjectAgent(piece, pick.x, pick.y,
                               sunk ? pick.z - Float(*piece, DEEPNESS) : pick.z);
    collision.AddGameObject(piece);
    FenceSnapper& snapper = FENCESNAPPER();
    snapper.SetDragTarget(nullptr);
    snapper.SetDragEnd(0);
    return piece;
}
} // namespace dragbuild
