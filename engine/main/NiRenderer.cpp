#include "engine/main/NiRenderer.h"

#include "engine/main/NiAVObject.h"
#include "engine/main/NiAccumulator.h"
#include "engine/main/NiViewerStrings.h"

#include <atomic>

NiImplementRTTI(NiRenderer, NiObject);

namespace
{
// Objects die on the background loader's thread too, so the pointer is read atomically.
std::atomic<NiRenderer*> s_pkCurrentRenderer{nullptr};
} // namespace

NiRenderer::NiRenderer()
{
    s_pkCurrentRenderer.store(this);
}

NiRenderer::~NiRenderer()
{
    s_pkCurrentRenderer.store(nullptr);
    m_spSorter = nullptr;
}

NiRenderer* NiRenderer::GetRenderer()
{
    return s_pkCurrentRenderer.load();
}

void NiRenderer::ClearCurrentRenderer()
{
    s_pkCurrentRenderer.store(nullptr);
}

// ---- announcements -------------------------------------------------------------------------

void NiRenderer::RemoveGeometryData(NiGeometryData* pkData)
{
    if (NiRenderer* pkRenderer = GetRenderer())
        pkRenderer->PurgeGeometryData(pkData);
}

void NiRenderer::RemoveMaterial(NiMaterialProperty* pkMaterial)
{
    if (NiRenderer* pkRenderer = GetRenderer())
        pkRenderer->PurgeMaterial(pkMaterial);
}

void NiRenderer::RemoveEffect(NiDynamicEffect* pkEffect)
{
    if (NiRenderer* pkRenderer = GetRenderer())
        pkRenderer->PurgeEffect(pkEffect);
}

void NiRenderer::RemoveScreenTexture(NiScreenTexture* pkTexture)
{
    if (NiRenderer* pkRenderer = GetRenderer())
        pkRenderer->PurgeScreenTextureData(pkTexture);
}

void NiRenderer::RemoveSkinPartition(NiSkinPartition* pkPartition)
{
    if (NiRenderer* pkRenderer = GetRenderer())
        pkRenderer->PurgeSkinPartitionData(pkPartition);
}

void NiRenderer::RemoveSkinInstance(NiSkinInstance* pkSkin)
{
    if (NiRenderer* pkRenderer = GetRenderer())
        pkRenderer->PurgeSkinInstanceData(pkSkin);
}

void NiRenderer::RemoveScreenPolygon(NiScreenPolygon* pkPolygon)
{
    if (NiRenderer* pkRenderer = GetRenderer())
        pkRenderer->PurgeScreenPolygonData(pkPolygon);
}

// ---- state ---------------------------------------------------------------------------------

NiAccumulator* NiRenderer::GetSorter() const
{
    return m_spSorter;
}

void NiRenderer::SetSorter(NiAccumulator* pkSorter)
{
    m_spSorter = pkSorter;
}

void NiRenderer::PurgeAllRendererData(NiAVObject* pkScene)
{
    PurgeAllTextures(true);
    if (pkScene)
        pkScene->PurgeRendererData(this);
}

uint8_t NiRenderer::UnwrappedTextureSetMask(NiTexturingProperty*)
{
    // TODO: clear the bit of each map's texture-coordinate set (modulo 32) whose clamp mode is
    // not WRAP_S_WRAP_T or which has a texture transform, once the texturing property has its
    // maps. A property without maps leaves every bit set.
    return 0xFF;
}

bool NiRenderer::PixelToViewport(uint32_t uiX, uint32_t uiY, float& fX, float& fY)
{
    const uint32_t uiWidth = GetBufferWidth();
    const uint32_t uiHeight = GetBufferHeight();
    if (uiWidth == 0 || uiHeight == 0)
        return false;
    fX = static_cast<float>(uiX) / static_cast<float>(uiWidth);
    fY = 1.0f - static_cast<float>(uiY) / static_cast<float>(uiHeight);
    return true;
}

// ---- base behaviour of the interface -------------------------------------------------------

bool NiRenderer::GetRenderStateFlag() const
{
    return false;
}

bool NiRenderer::SetRenderStateFlag(bool)
{
    return false;
}

bool NiRenderer::SetGatedRenderStateFlag(bool bOn)
{
    return !bOn;
}

float NiRenderer::GetStateValue() const
{
    return 1.0f;
}

void NiRenderer::SetStateValue(float) {}

bool NiRenderer::QueryOption(uint32_t, uint32_t) const
{
    return false;
}

bool NiRenderer::QueryResource(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) const
{
    return false;
}

int32_t NiRenderer::GetOptionValue() const
{
    return 0;
}

bool NiRenderer::BatchRenderShape(NiTriShape*, uint32_t, NiObject*, uint32_t, uint32_t)
{
    return false;
}

void NiRenderer::QueryValue(uint32_t, uint32_t& uiValue) const
{
    uiValue = 0;
}

void NiRenderer::BeginBatch(RenderPropertyState* pkState, DynamicEffectSet* pkEffects)
{
    m_bBatching = true;
    m_pkCurrProp = pkState;
    m_pkCurrEffects = pkEffects;
}

void NiRenderer::EndBatch()
{
    m_bBatching = false;
}

void NiRenderer::RenderShape(NiTriShape* pkShape)
{
    // TODO: make the shape's property and effect states current first, once triangle shapes
    // exist.
    DoRenderShape(pkShape);
}

void NiRenderer::RenderTristrips(NiTriStrips* pkStrips)
{
    // TODO: make the strips' property and effect states current first, once triangle strips
    // exist.
    DoRenderTristrips(pkStrips);
}

bool NiRenderer::BeginFrame()
{
    return true;
}

bool NiRenderer::EndFrame()
{
    return true;
}

bool NiRenderer::IsOptionSupported(uint32_t) const
{
    return true;
}

void NiRenderer::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    pkStrings->Add(FormatViewerTitle(NiRenderer::ms_RTTI.GetName()));
}
