#include "game/graphics/GraphicSystemImpl.h"

#include "game/world/GameObject.h"

TAMBER_DEFINE_SYSTEM(GRAPHICSYSTEM, GraphicSystemImpl)

void GraphicSystemImpl::AddObject(const std::shared_ptr<GameObject>& object)
{
    if (object)
        m_Objects.insert(object->GetId());
}

bool GraphicSystemImpl::RemoveObject(uint32_t id)
{
    return m_Objects.erase(id) != 0;
}

void GraphicSystemImpl::OnCellsChanged(int32_t kind, const std::set<int32_t>&)
{
    if (kind == 1)
        ++m_HeightNotices;
}
