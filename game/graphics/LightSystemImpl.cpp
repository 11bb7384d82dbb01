#include "game/graphics/LightSystemImpl.h"

#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

TAMBER_DEFINE_SYSTEM(LIGHTSYSTEM, LightSystemImpl)

bool LightSystemImpl::Initialize()
{
    for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
        AddLight(object);
    return true;
}

void LightSystemImpl::AddLight(const std::shared_ptr<GameObject>& object)
{
    if (object && object->GetBoolVariable(LIGHT))
        m_Lights.insert(object->GetId());
}

bool LightSystemImpl::RemoveLight(uint32_t id)
{
    return m_Lights.erase(id) != 0;
}
