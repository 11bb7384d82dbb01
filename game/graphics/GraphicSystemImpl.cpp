#include "game/graphics/GraphicSystemImpl.h"

#include "game/graphics/GraphicObjectTable.h"

TAMBER_DEFINE_SYSTEM(GRAPHICSYSTEM, GraphicSystemImpl)

GraphicSystemImpl::GraphicSystemImpl() : m_Objects(std::make_unique<GraphicObjectTable>()) {}

GraphicSystemImpl::~GraphicSystemImpl()
{
    RemoveAllObjects();
}

void GraphicSystemImpl::OnCellsChanged(int32_t kind, const std::set<int32_t>&)
{
    if (kind == 1)
        ++m_HeightNotices;
}
