#include "game/graphics/GraphicSystemImpl.h"

#include "game/graphics/CBillboardSystem.h"
#include "game/graphics/GraphicFrameLists.h"
#include "game/graphics/GraphicFrameSiblings.h"
#include "game/graphics/GraphicObjectTable.h"
#include "game/graphics/GraphicSiblings.h"
#include "game/graphics/PostProcess.h"
#include "game/graphics/SpriteRepository.h"

#include "engine/main/FrameRateMeter.h"
#include "engine/main/NiAVObject.h"
#include "engine/main/NiAlphaAccumulator.h"
#include "engine/main/NiWireframeProperty.h"

TAMBER_DEFINE_SYSTEM(GRAPHICSYSTEM, GraphicSystemImpl)

GraphicSystemImpl::GraphicSystemImpl()
    : m_FrameSiblings(std::make_unique<GraphicFrameSiblings>()),
      m_RenderLists(std::make_unique<GraphicFrameLists>()),
      m_Objects(std::make_unique<GraphicObjectTable>())
{
}

// The application shuts the system down in order before the process ends, so at exit this
// finds nothing to terminate and the table only lets go of its references.
GraphicSystemImpl::~GraphicSystemImpl()
{
    Terminate();
}

void GraphicSystemImpl::OnCellsChanged(int32_t kind, const std::set<int32_t>&)
{
    if (kind == 1)
        ++m_HeightNotices;
}

void GraphicSystemImpl::ReleaseRenderLists()
{
    m_RenderLists = std::make_unique<GraphicFrameLists>();
}
