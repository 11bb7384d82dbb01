#include "game/graphics/CameraSystemImpl.h"

#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

TAMBER_DEFINE_SYSTEM(CAMERASYSTEM, CameraSystemImpl)

bool CameraSystemImpl::Initialize()
{
    ++m_InitializeCount;
    m_Cameras.clear();
    bool masterFound = false;
    for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
    {
        if (!object || !object->GetBoolVariable(CAMERA))
            continue;
        m_Cameras.insert(id);
        if (!masterFound && object->GetBoolVariableByName("master"))
        {
            m_Master = id;
            masterFound = true;
        }
    }
    return true;
}

void CameraSystemImpl::AddCamera(const std::shared_ptr<GameObject>& object)
{
    if (object && object->GetBoolVariable(CAMERA))
        m_Cameras.insert(object->GetId());
}

bool CameraSystemImpl::RemoveCamera(uint32_t id)
{
    return m_Cameras.erase(id) != 0;
}

const uint32_t* CameraSystemImpl::GetMasterCamera() const
{
    auto it = m_Cameras.find(m_Master);
    return it == m_Cameras.end() ? nullptr : &*it;
}
