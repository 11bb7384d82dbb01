/*
 * Holds the process-wide current renderer and the default behaviour of the renderer interface.
 * Constructing a renderer makes it current, and the static Remove functions forward dying objects
 * to its purge operations. The draw entry points first make a shape's property and effect state
 * current, then call the concrete renderer's Do function. Most other defaults report that a
 * feature is absent.
 */
#include "engine/main/NiRenderer.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriStrips.h"
#include "engine/main/NiTriShape.h"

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
    // A renderer constructed later replaces the earlier one as current.
    s_pkCurrentRenderer.store(this);
}

NiRenderer::~NiRenderer()
{
    // Cleared before the sorter is released, so objects that die with the sorter find no current
    // renderer and do not call purge operations that the destroyed subclass implemented.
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
    // The pointer is loaded once, so the null test and the call use the same value even if another
    // thread changes it in between. The other Remove functions follow the same pattern.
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
    // Textures are purged even when no scene is given.
    PurgeAllTextures(true);
    if (pkScene)
        pkScene->PurgeRendererData(this);
}

uint8_t NiRenderer::UnwrappedTextureSetMask(NiTexturingProperty* pkProperty)
{
    // Every map that clamps or transforms its coordinates takes its texture set out of the
    // mask; sets above 7 fall off the 8-bit mask.
    uint8_t ucMask = 0xFF;
    // Without a property no map restricts anything, so all eight bits stay set.
    if (!pkProperty)
        return ucMask;
    const auto clear = [&ucMask](const NiTexturingProperty::Map* pkMap) {
        if (!pkMap)
            return;
        if (pkMap->GetClampMode() != NiTexturingProperty::WRAP_S_WRAP_T ||
            pkMap->GetTextureTransform())
        {
            // The remainder keeps the shift below 32. Set 2 turns 0xFF into 0xFB, set 9 changes
            // nothing, and set 33 counts as set 1.
            const uint32_t uiBit = pkMap->GetTextureIndex() % 32;
            if (uiBit < 8)
                ucMask = static_cast<uint8_t>(ucMask & ~(1u << uiBit));
        }
    };
    // Entries may be null; the lambda skips them.
    for (uint32_t i = 0; i < pkProperty->GetMapArraySize(); ++i)
        clear(pkProperty->GetMap(i));
    for (uint32_t i = 0; i < pkProperty->GetShaderMapCount(); ++i)
        clear(pkProperty->GetShaderMap(i));
    return ucMask;
}

bool NiRenderer::PixelToViewport(uint32_t uiX, uint32_t uiY, float& fX, float& fY)
{
    const uint32_t uiWidth = GetBufferWidth();
    const uint32_t uiHeight = GetBufferHeight();
    // Guards the divisions below; fX and fY are left unwritten on this path.
    if (uiWidth == 0 || uiHeight == 0)
        return false;
    // In an 800 by 600 target, pixel (200, 150) gives (0.25, 0.75). Row 0 maps to 1, the top edge.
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
    // The base flag is permanently off, so a request to turn it off succeeds and one to turn it on
    // is refused.
    return !bOn;
}

float NiRenderer::GetStateValue() const
{
    return 1.0f;
}

// The value is discarded, so GetStateValue stays at 1.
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
    // Writes a defined value even though the base knows no queries.
    uiValue = 0;
}

void NiRenderer::BeginBatch(RenderPropertyState* pkState, DynamicEffectSet* pkEffects)
{
    // The states are kept as plain pointers without a reference, so they must outlive their use as
    // current state.
    m_bBatching = true;
    m_pkCurrProp = pkState;
    m_pkCurrEffects = pkEffects;
}

void NiRenderer::EndBatch()
{
    // Only the flag is reset; the batch's property and effect state stay current until something
    // replaces them.
    m_bBatching = false;
}

void NiRenderer::RenderShape(NiTriShape* pkShape)
{
    // DoRenderShape is given only the shape, so the state must be current before the call. This
    // also replaces the state set by BeginBatch. The result of the draw is dropped.
    SetCurrentPropertyState(pkShape->GetPropertyState());
    SetCurrentEffectState(pkShape->GetEffectState());
    DoRenderShape(pkShape);
}

void NiRenderer::RenderTristrips(NiTriStrips* pkStrips)
{
    SetCurrentPropertyState(pkStrips->GetPropertyState());
    SetCurrentEffectState(pkStrips->GetEffectState());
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
    // Unlike QueryOption, the base answers yes here, so a renderer with limits has to override it.
    return true;
}

void NiRenderer::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    pkStrings->Add(FormatViewerTitle(NiRenderer::ms_RTTI.GetName()));
}
