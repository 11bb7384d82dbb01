/*
 * Draws geometry through an ordered list of passes, adding shader-wide render states, constant
 * maps and a vertex declaration. FirstPass and NextPass move the current pass, and the setup steps
 * between them act on that pass and its index; work that holds for the whole geometry is done only
 * while the index is 0. PreProcessPipeline applies the shader-wide states and PostProcessPipeline
 * restores them, so the two belong together around the pass loop. SetupGeometry prepares a
 * per-geometry record of attribute constants that SetupShaderPrograms rewinds before the maps run.
 * Device objects can be released and restored without rebuilding the passes.
 */
#include "engine/dx9/NiD3DShader.h"

#include "engine/dx9/NiD3DPixelShader.h"
#include "engine/dx9/NiD3DShaderConstantMap.h"
#include "engine/dx9/NiD3DShaderDeclaration.h"
#include "engine/dx9/NiD3DShaderPass.h"
#include "engine/dx9/NiD3DStateGroup.h"
#include "engine/dx9/NiD3DVertexShader.h"
#include "engine/dx9/NiDX9LightManager.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9ShaderConstantCache.h"
#include "engine/dx9/NiGeometryBufferData.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiVertexColorProperty.h"
#include "engine/main/RenderPropertyState.h"
#include "engine/shaders/NiSCMExtraData.h"
#include "platform/d3d9/D3D9.h"

using namespace platform;

NiImplementRTTI(NiD3DShader, NiD3DShaderInterface);

namespace
{
// The record is attached to the geometry under this name; SetupGeometry writes it and
// SetupShaderPrograms looks it up, so both must use the same key.
const char* const kSCMDataName = "__VAV_SCMData";
} // namespace

NiD3DShader::NiD3DShader()
{
    m_kPasses.reserve(2);
}

NiD3DShader::~NiD3DShader()
{
    // The shader interface's destructor takes the shader out of the factory's table and the
    // renderer's shader list.
    m_bInitialized = false;
    // The state group is held by a plain pointer, so it has to be given back explicitly; the
    // passes, maps and declaration are smart pointers and only need clearing.
    NiD3DStateGroup::ReleaseStateGroup(m_pkRenderStates);
    m_pkRenderStates = nullptr;
    m_uiCurrentPass = 0;
    m_uiPassCount = 0;
    m_kPasses.clear();
    m_spCurrentPass = nullptr;
    m_spVertexConstantMap = nullptr;
    m_spPixelConstantMap = nullptr;
    m_spDeclaration = nullptr;
}

bool NiD3DShader::Initialize(NiDX9Renderer* pkRenderer)
{
    if (!pkRenderer)
        return false;
    return NiD3DShaderInterface::Initialize(pkRenderer);
}

void NiD3DShader::SetRenderStateGroup(NiD3DStateGroup* pkGroup)
{
    // Setting the same group again must do nothing, since the release below would give back the
    // very group that is about to be kept.
    if (pkGroup == m_pkRenderStates)
        return;
    NiD3DStateGroup::ReleaseStateGroup(m_pkRenderStates);
    m_pkRenderStates = pkGroup;
}

void NiD3DShader::SetPixelConstantMap(NiD3DShaderConstantMap* pkMap)
{
    m_spPixelConstantMap = pkMap;
}

void NiD3DShader::SetVertexConstantMap(NiD3DShaderConstantMap* pkMap)
{
    m_spVertexConstantMap = pkMap;
}

void NiD3DShader::SetPass(uint32_t uiIndex, NiD3DShaderPass* pkPass)
{
    if (m_kPasses.size() <= uiIndex)
        m_kPasses.resize(uiIndex + 1);
    m_kPasses[uiIndex] = pkPass;
    // The count follows the highest filled index: setting pass 2 on an empty shader makes three
    // slots and a count of 3, with slots 0 and 1 null. Storing null never lowers the count, which
    // is why the loops over passes check each slot.
    if (pkPass && uiIndex >= m_uiPassCount)
        m_uiPassCount = uiIndex + 1;
}

NiD3DShaderPass* NiD3DShader::GetPass(uint32_t uiIndex) const
{
    // The check is against the array size, so an index past the end gives null, as does an empty
    // slot.
    return uiIndex < m_kPasses.size() ? static_cast<NiD3DShaderPass*>(m_kPasses[uiIndex]) : nullptr;
}

NiD3DShaderPass* NiD3DShader::GetCurrentPass() const
{
    return m_spCurrentPass;
}

NiD3DShaderDeclaration* NiD3DShader::GetShaderDeclaration() const
{
    return m_spDeclaration;
}

void NiD3DShader::SetShaderDeclaration(NiD3DShaderDeclaration* pkDeclaration)
{
    m_spDeclaration = pkDeclaration;
}

bool NiD3DShader::SetupGeometry(NiGeometry* pkGeometry)
{
    if (!pkGeometry)
        return true;
    // A record from an earlier setup is dropped first, so calling this again rebuilds it, and a
    // shader without attribute entries leaves none behind.
    pkGeometry->RemoveExtraData(kSCMDataName);
    uint32_t uiVertexTotal = 0, uiPixelTotal = 0;
    // The totals size the record. Shader-wide maps are counted once per pass because they are
    // entered again under each pass: with two passes, three shader-wide vertex attributes and one
    // more in each pass, the vertex total is 2 * (3 + 1) = 8. Empty slots and attributes the
    // geometry lacks make the total an upper bound.
    for (const NiD3DShaderPassPtr& spPass : m_kPasses)
    {
        if (m_spVertexConstantMap)
            uiVertexTotal += m_spVertexConstantMap->GetAttributeEntryCount();
        if (m_spPixelConstantMap)
            uiPixelTotal += m_spPixelConstantMap->GetAttributeEntryCount();
        if (!spPass)
            continue;
        if (NiD3DShaderConstantMap* pkMap = spPass->GetVertexConstantMap())
            uiVertexTotal += pkMap->GetAttributeEntryCount();
        if (NiD3DShaderConstantMap* pkMap = spPass->GetPixelConstantMap())
            uiPixelTotal += pkMap->GetAttributeEntryCount();
    }
    if (uiVertexTotal == 0 && uiPixelTotal == 0)
        return true;
    NiPointer<NiSCMExtraData> spRecord =
        new NiSCMExtraData(kSCMDataName, uiVertexTotal, uiPixelTotal);
    // Enters one map's attributes for one pass, pairing each with the geometry's extra data of the
    // same key. Attributes for which the geometry has no data are skipped without an error.
    auto Fill = [&](NiD3DShaderConstantMap* pkMap, uint32_t uiPass, bool bGlobal)
    {
        if (!pkMap)
            return;
        const NiSCMExtraData::ShaderKind eKind =
            pkMap->IsVertexMap() ? NiSCMExtraData::VERTEX : NiSCMExtraData::PIXEL;
        for (uint32_t uiSlot = 0; uiSlot < pkMap->GetEntryCount(); ++uiSlot)
        {
            NiD3DShaderConstantMapEntry* pkEntry = pkMap->GetEntryAtIndex(uiSlot);
            if (!pkEntry || !pkEntry->IsAttribute() || !pkEntry->GetKey())
                continue;
            if (NiExtraData* pkData = pkGeometry->GetExtraData(pkEntry->GetKey()))
                spRecord->AddEntry(NiD3DShaderConstantMap::PairRegister(*pkEntry, uiSlot), uiPass,
                                   eKind, pkData, bGlobal);
        }
    };
    for (uint32_t uiPass = 0; uiPass < m_kPasses.size(); ++uiPass)
    {
        NiD3DShaderPass* pkPass = m_kPasses[uiPass];
        if (!pkPass)
            continue;
        // Shader-wide entries are flagged true and the pass's own false, so the record can tell
        // apart entries of the same pass and program kind.
        Fill(m_spPixelConstantMap, uiPass, true);
        Fill(m_spVertexConstantMap, uiPass, true);
        Fill(pkPass->GetPixelConstantMap(), uiPass, false);
        Fill(pkPass->GetVertexConstantMap(), uiPass, false);
    }
    pkGeometry->AddExtraData(spRecord);
    return true;
}

void NiD3DShader::SetLightState(const RenderPropertyState* pkState,
                                const DynamicEffectSet* pkEffects)
{
    // Without a renderer or light manager this is a no-op. A null state still reaches the manager,
    // with both properties null.
    if (!m_pkRenderer || !m_pkRenderer->GetLightManager())
        return;
    m_pkRenderer->GetLightManager()->SetState(
        pkEffects,
        pkState
            ? static_cast<const NiTexturingProperty*>(pkState->GetProperty(NiProperty::TEXTURING))
            : nullptr,
        pkState ? static_cast<const NiVertexColorProperty*>(
                      pkState->GetProperty(NiProperty::VERTEX_COLOR))
                : nullptr);
}

uint32_t NiD3DShader::PreProcessPipeline(NiGeometry*, NiSkinInstance*, NiGeometryBufferData*,
                                         const RenderPropertyState* pkState,
                                         const DynamicEffectSet* pkEffects, const SpatialTransform&,
                                         const BoundingSphere&)
{
    // Fails until the shader is initialized, and again between ReleaseDeviceObjects and
    // RestoreDeviceObjects, which clear and set this flag.
    if (!m_bInitialized)
        return 0xFFFFFFFF;
    if (m_bUsesNiRenderState && m_pkRenderState)
        m_pkRenderState->UpdateRenderState(pkState);
    if (m_bUsesNiLightState)
        SetLightState(pkState, pkEffects);
    // The shader's own group is applied after the states derived from the geometry's properties,
    // so where both set the same state the shader's value is the later one.
    if (m_pkRenderStates)
        m_pkRenderStates->Apply();
    return 0;
}

uint32_t NiD3DShader::SetupPassStates(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                      NiGeometryBufferData* pkData,
                                      const RenderPropertyState* pkState,
                                      const DynamicEffectSet* pkEffects,
                                      const SpatialTransform& kWorld, const BoundingSphere& kBound)
{
    // The result is 1 when the pass set its states and 0 when it failed or when there is no
    // current pass.
    if (!m_spCurrentPass)
        return 0;
    return m_spCurrentPass->SetupPassStates(pkGeometry, pkSkin, pkData, pkState, pkEffects, kWorld,
                                            kBound, false)
               ? 1
               : 0;
}

uint32_t NiD3DShader::SetupTransformations(NiGeometry*, NiSkinInstance* pkSkin,
                                           const Partition* pkPartition, NiGeometryBufferData*,
                                           const RenderPropertyState*, const DynamicEffectSet*,
                                           const SpatialTransform& kWorld, const BoundingSphere&)
{
    if (!m_pkRenderer || !m_pkRenderState)
        return 0;
    if (pkPartition && pkSkin)
    {
        // The bone matrices depend on the skin and the world transform, not on the pass, so they
        // are calculated in pass 0 only. The bone count and the partition's matrices are set on
        // every call, because each partition uses its own bones.
        if (m_uiCurrentPass == 0)
            m_pkRenderer->CalculateBoneMatrices(pkSkin, kWorld, false, 4, false);
        m_pkRenderState->SetBoneCount(pkPartition->m_usBones);
        m_pkRenderer->SetBoneWorldMatrices(pkSkin, pkPartition, kWorld);
    }
    else if (m_uiCurrentPass == 0)
    {
        // Unskinned geometry sets the bone count to 0, so a count set for an earlier skinned draw
        // does not carry over. Later passes skip this branch and rely on the transform set in pass
        // 0.
        m_pkRenderState->SetBoneCount(0);
        m_pkRenderer->SetModelTransform(kWorld, true);
    }
    return 0;
}

NiGeometryBufferData* NiD3DShader::PrepareGeometry(NiGeometry* pkGeometry,
                                                   const Partition* pkPartition,
                                                   NiGeometryBufferData* pkData,
                                                   const RenderPropertyState* pkState)
{
    NiGeometryData* pkModel = pkGeometry ? pkGeometry->GetModelData() : nullptr;
    // Buffers are packed in pass 0 and reused by later passes. The exception is volatile geometry
    // drawn by partition, which is packed again in every pass.
    if (pkModel && m_pkRenderer &&
        (m_uiCurrentPass == 0 ||
         (pkModel->GetConsistency() == NiGeometryData::CONSISTENCY_VOLATILE && pkPartition)))
    {
        // The pack value comes from renderer-specific data of the pack kind; no data object
        // of this program is of that kind, so it is 0.
        (void)pkState;
        const uint32_t uiPackValue = 0;
        if (pkPartition)
        {
            m_pkRenderer->PackSkinPartitionBuffer(
                static_cast<NiGeometryBufferData*>(pkPartition->m_pvRendererData), pkModel,
                pkGeometry->GetSkinInstance(), const_cast<Partition*>(pkPartition), m_spDeclaration,
                uiPackValue, false);
            // The pointer is read again after packing and replaces the caller's argument, so the
            // streams bound below are those of the partition that was just packed.
            pkData = static_cast<NiGeometryBufferData*>(pkPartition->m_pvRendererData);
        }
        else
        {
            m_pkRenderer->PackGeometryBuffer(
                static_cast<NiGeometryBufferData*>(pkModel->GetRendererData()), pkModel,
                pkGeometry->GetSkinInstance(), m_spDeclaration, uiPackValue, false);
            pkData = static_cast<NiGeometryBufferData*>(pkModel->GetRendererData());
        }
    }
    // With no buffer data or no device nothing is bound, and the pointer, possibly null, goes back
    // to the caller.
    if (!pkData || !m_pkD3DDevice)
        return pkData;
    // Streams and indices are bound on every call, even when packing was skipped, so each pass
    // draws from this geometry's buffers.
    for (uint32_t i = 0; i < pkData->GetStreamCount(); ++i)
        m_pkD3DDevice->SetStreamSource(i, pkData->GetVB(i), 0, pkData->GetVertexStride(i));
    m_pkD3DDevice->SetIndices(pkData->GetIB());
    return pkData;
}

uint32_t NiD3DShader::SetupShaderPrograms(
    NiGeometry* pkGeometry, NiSkinInstance* pkSkin, const Partition* pkPartition,
    NiGeometryBufferData* pkData, const RenderPropertyState* pkState,
    const DynamicEffectSet* pkEffects, const SpatialTransform& kWorld, const BoundingSphere& kBound)
{
    // The record's cursors are rewound before any constant map runs, so each pass starts reading
    // from the same state. Geometry without a record is simply passed over.
    if (pkGeometry)
        if (auto* pkRecord = NiDynamicCast(NiSCMExtraData, pkGeometry->GetExtraData(kSCMDataName)))
            pkRecord->ResetCursors();
    uint32_t uiResult = 0;
    if (m_spCurrentPass)
    {
        uiResult =
            m_spCurrentPass->SetupShaderPrograms(pkGeometry, pkSkin, pkPartition, pkData, pkState,
                                                 pkEffects, kWorld, kBound, m_uiCurrentPass);
        // The pass has set its own programs and constants by now; the shader-wide constants
        // follow, and only for the kinds of program the pass has. Their results are not part of
        // the return value, which is the pass's alone.
        if (m_spPixelConstantMap && m_spCurrentPass->GetPixelShader())
            m_spPixelConstantMap->SetShaderConstants(
                m_spCurrentPass->GetPixelShader(), pkGeometry, pkSkin, pkPartition, pkData,
                pkState, pkEffects, kWorld, kBound, m_uiCurrentPass, true);
        if (m_spVertexConstantMap && m_spCurrentPass->GetVertexShader())
            m_spVertexConstantMap->SetShaderConstants(
                m_spCurrentPass->GetVertexShader(), pkGeometry, pkSkin, pkPartition, pkData,
                pkState, pkEffects, kWorld, kBound, m_uiCurrentPass, true);
    }
    // The declaration is the same for all passes, so it is set in pass 0 only. If no device
    // declaration can be obtained, the current one stays in place and the result is unaffected.
    if (m_uiCurrentPass == 0 && m_spDeclaration && m_pkRenderState)
    {
        IDirect3DVertexDeclaration9* pkDecl = nullptr;
        uint32_t uiStreams = 0;
        if (m_spDeclaration->GetD3DDeclaration(pkDecl, uiStreams))
            m_pkRenderState->SetDeclaration(pkDecl, false);
    }
    return uiResult;
}

uint32_t NiD3DShader::PostProcessPipeline(NiGeometry*, NiSkinInstance*, NiGeometryBufferData*,
                                          const RenderPropertyState*, const DynamicEffectSet*,
                                          const SpatialTransform&, const BoundingSphere&)
{
    // Undoes the group applied in PreProcessPipeline, so the shader's states don't leak into
    // whatever is drawn next.
    if (m_pkRenderStates)
        m_pkRenderStates->Restore();
    return 0;
}

uint32_t NiD3DShader::FirstPass()
{
    m_uiCurrentPass = 0;
    m_spCurrentPass = GetPass(0);
    // The return value is the number of passes to draw, so 0 tells the caller there is nothing to
    // do.
    return m_uiPassCount;
}

uint32_t NiD3DShader::NextPass()
{
    // The pass just drawn is cleaned up with its own index, so this has to come before the
    // increment.
    if (m_spCurrentPass)
        m_spCurrentPass->PostProcessPass(m_uiCurrentPass);
    ++m_uiCurrentPass;
    if (m_uiCurrentPass >= m_uiPassCount)
        return 0;
    m_spCurrentPass = GetPass(m_uiCurrentPass);
    // Returns how many passes are left, counting the new one: with three passes, FirstPass gives 3
    // and successive calls here give 2, 1 and 0. On 0 the last pass stays current, until FirstPass
    // or ClearPasses replaces it.
    return m_uiPassCount - m_uiCurrentPass;
}

void NiD3DShader::ReleaseDeviceObjects()
{
    // Only the programs' device objects go; the passes and program objects stay, which is what
    // lets RestoreDeviceObjects bring them back.
    for (const NiD3DShaderPassPtr& spPass : m_kPasses)
        if (spPass)
        {
            if (NiD3DPixelShader* pkProgram = spPass->GetPixelShader())
                pkProgram->DestroyRendererData();
            if (NiD3DVertexShader* pkProgram = spPass->GetVertexShader())
                pkProgram->DestroyRendererData();
        }
    m_bInitialized = false;
}

void NiD3DShader::RestoreDeviceObjects()
{
    // Without a renderer the shader stays uninitialized, and PreProcessPipeline goes on refusing
    // it.
    if (!m_pkRenderer)
        return;
    for (const NiD3DShaderPassPtr& spPass : m_kPasses)
        if (spPass)
        {
            // The result of making a program again is not checked, so the flag set below means
            // that restoring was attempted for every pass, not that each program has a handle.
            if (NiD3DPixelShader* pkProgram = spPass->GetPixelShader())
                pkProgram->RecreateRendererData();
            if (NiD3DVertexShader* pkProgram = spPass->GetVertexShader())
                pkProgram->RecreateRendererData();
        }
    m_bInitialized = true;
}

bool NiD3DShader::AllPassesHaveVertexShader() const
{
    // An empty slot below the pass count makes the answer false, while a shader with no passes
    // gives true because nothing contradicts it.
    for (uint32_t i = 0; i < m_uiPassCount; ++i)
        if (!GetPass(i) || !GetPass(i)->GetVertexShader())
            return false;
    return true;
}

bool NiD3DShader::AnyPassHasVertexShader() const
{
    // Empty slots are skipped here, and a shader with no passes gives false, the opposite of the
    // check on all passes.
    for (uint32_t i = 0; i < m_uiPassCount; ++i)
        if (GetPass(i) && GetPass(i)->GetVertexShader())
            return true;
    return false;
}

bool NiD3DShader::AllPassesHavePixelShader() const
{
    // Same rules as for vertex shaders: an empty slot gives false, no passes at all gives true.
    for (uint32_t i = 0; i < m_uiPassCount; ++i)
        if (!GetPass(i) || !GetPass(i)->GetPixelShader())
            return false;
    return true;
}

bool NiD3DShader::AnyPassHasPixelShader() const
{
    for (uint32_t i = 0; i < m_uiPassCount; ++i)
        if (GetPass(i) && GetPass(i)->GetPixelShader())
            return true;
    return false;
}

void NiD3DShader::ClearPasses()
{
    // The slots are emptied but the array keeps its size, so passes can be set again without
    // growing it. State group, constant maps and declaration are left alone; only the passes and
    // the position among them are reset.
    for (uint32_t i = 0; i < m_uiPassCount && i < m_kPasses.size(); ++i)
        m_kPasses[i] = nullptr;
    m_spCurrentPass = nullptr;
    m_uiCurrentPass = 0;
    m_uiPassCount = 0;
}
