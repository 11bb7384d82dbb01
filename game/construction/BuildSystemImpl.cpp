#include "game/construction/BuildSystemImpl.h"

#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

TAMBER_DEFINE_SYSTEM(BUILDSYSTEM, BuildSystemImpl)

bool BuildSystemImpl::AddGroundObject(const std::shared_ptr<GameObject>& object)
{
    if (object && (object->GetBoolVariable(GROUNDLOCKER) || object->GetBoolVariable(TERRAFORMER)))
        m_GroundObjects.insert(object->GetId());
    return true;
}
