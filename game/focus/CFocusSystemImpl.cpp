#include "game/focus/CFocusSystemImpl.h"

#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <algorithm>

TAMBER_DEFINE_SYSTEM(FOCUSSYSTEM, CFocusSystemImpl)

void CFocusSystemImpl::FocusObject(const std::shared_ptr<GameObject>& object, bool)
{
    if (!object || object->GetId() == m_Focused)
        return;
    m_Focused = object->GetId();
    bool found = false;
    const NiPoint3& dimension = object->FindVec3Variable(DIMENSION, found);
    m_SizeX = std::max(dimension.x, 75.0f);
    m_SizeY = std::max(dimension.y, 75.0f);
}

void CFocusSystemImpl::ResetFocus()
{
    m_Focused = 0;
    m_Texture.clear();
}

void CFocusSystemImpl::ShowInfluence(const std::shared_ptr<GameObject>& object, float shade)
{
    m_BordersShown = object && shade != 0.0f;
}

void CFocusSystemImpl::UpdateInfluenceArea(const std::shared_ptr<GameObject>& object, bool)
{
    if (object)
        ++m_InfluenceUpdates;
}
