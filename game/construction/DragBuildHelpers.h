#pragma once
// Small helpers shared by the drag-build controllers (fences, rails, bridges, catwalks):
// object lookup, variable access with defaults, headings, the route's points, the debug log's
// missing-item line and the cut of a stretch at the first locked cell.
#include "game/world/VariableTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GameObject;
class iPath;

namespace dragbuild
{
using ObjectPtr = std::shared_ptr<GameObject>;

inline constexpr float kPi = 3.14159265358979f;
inline constexpr const char* kFenceFolder = "fence";

// The object of the id in the game-object manager; null for 0 or an id it does not know.
ObjectPtr Resolve(uint32_t id);
uint32_t IdOf(const ObjectPtr& object);
NiPoint3 Vec3(const GameObject& object, int32_t id);
// Writes the vector variable, adding it by its key's name when the object lacks it.
void SetVec3(GameObject& object, int32_t id, const NiPoint3& value);
// The float variable, or the fallback when the object lacks it.
float FloatOr(const GameObject& object, int32_t id, float fallback);
inline float Float(const GameObject& object, int32_t id)
{
    return FloatOr(object, id, 0.0f);
}
void SetFloat(GameObject& object, int32_t id, float value);
cPosition PositionOf(const GameObject& object);
// The heading of a step: atan2(dx, dy) - pi / 2.
float HeadingOf(const NiPoint3& step);
// The angle brought into [0, 2 pi) (non-finite angles give 0).
float Wrap(float angle);
int32_t RouteSize(const iPath* route);
cPosition RoutePoint(const iPath* route, int32_t index);
// "# in # not found" in the debug log with the item and the folder "fence".
void LogNotFound(const char16_t* source, int32_t line, const std::string& item);
// The piece of the fence folder's item that follows the mouse: made, placed at the mouse's
// ground point (sunk by its DEEPNESS when asked) and filed with the collision system, with the
// fence snapper's drag target and end cleared. Null when the item is missing (logged) or
// there is no ground point (the piece is removed again).
ObjectPtr CreateCursorPiece(const std::string& item, bool sunk, const char16_t* source,
                            int32_t line);
// Drops the points from the first one whose cell is closed to building on.
void CutAtLockedCell(std::vector<NiPoint3>& points);
} // namespace dragbuild
