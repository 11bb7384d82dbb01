/*
 * Both queries resolve the object's first linked object through one helper, then read that home's
 * variables afresh on each call, keeping no state between calls. Without a home they return a
 * default position or a zero radius.
 */
#include "game/ai/InfluenceArea.h"

#include "game/construction/LinkedObjects.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

namespace
{
std::shared_ptr<GameObject> FirstLinked(const std::shared_ptr<GameObject>& object)
{
    std::shared_ptr<GameObject> home;
    if (!object)
        return home;
    const uint32_t id = LinkedObjects::GetAt(object, 0);
    // Id 0 counts as no link, and a failed lookup clears the pointer, so callers need only a null
    // test.
    if (id == 0 || !GAMEOBJECTMANAGER().GetObjectPtr(id, home))
        home.reset();
    return home;
}
} // namespace

cPosition InfluenceArea::GetInfluencePosition(const std::shared_ptr<GameObject>& object)
{
    const std::shared_ptr<GameObject> home = FirstLinked(object);
    if (!home)
        return cPosition{};
    bool found = false;
    const cPosition position = home->FindPositionVariable(POSITION, found);
    // A missing offset counts as zero on both axes, leaving the home's own point; the offset's z
    // is not used.
    const NiPoint3 offset = home->FindVec3Variable(INFLUENCEOFFSET, found);
    const float x = static_cast<float>(position.x) + (found ? offset.x : 0.0f);
    const float y = static_cast<float>(position.y) + (found ? offset.y : 0.0f);
    return COLLISIONSYSTEM().PositionAt(x, y);
}

float InfluenceArea::GetInfluenceRadius(const std::shared_ptr<GameObject>& object)
{
    const std::shared_ptr<GameObject> home = FirstLinked(object);
    if (!home)
        return 0.0f;
    bool found = false;
    const float radius = home->FindFloatVariable(INFLUENCERADIUS, found);
    return found ? radius : 0.0f;
}
