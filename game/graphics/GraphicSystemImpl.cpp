#include "game/graphics/GraphicSystemImpl.h"

#include "game/graphics/GraphicObjectTable.h"
#include "game/graphics/GraphicSiblings.h"

#include "engine/main/FrameRateMeter.h"
#include "engine/main/NiAlphaAccumulator.h"
#include "engine/main/NiAVObject.h"
#include "engine/main/NiWireframeProperty.h"

TAMBER_DEFINE_SYSTEM(GRAPHICSYSTEM, GraphicSystemImpl)

GraphicSystemImpl::GraphicSystemImpl() : m_Objects(std::make_unique<GraphicObjectTable>()) {}

// At process exit the sibling systems may be gone already: the table only lets go of its
// references here. Shutting down in order drops and removes every entry first.
GraphicSystemImpl::~GraphicSystemImpl() = default;

void GraphicSystemImpl::OnCellsChanged(int32_t kind, const std::set<int32_t>&)
{
    if (kind == 1)
        ++m_HeightNotices;
}
