/*
 * Carries out one rendering pass: it sends the pass's render states, texture stages, shader
 * programs and constants to the device through the shared render-state manager. For each draw,
 * SetupPassStates() applies states and stages, SetupShaderPrograms() binds the programs or a
 * fixed-function vertex format, and PostProcessPass() restores the render states. The device, the
 * manager and the stage limits are static and shared by the passes, so they must be set before a
 * pass is used. Passes come from AcquirePass() and end in ReleasePass(), which recycles or deletes
 * them.
 */
#include "engine/dx9/NiD3DShaderPass.h"

#include "engine/dx9/NiD3DPixelShader.h"
#include "engine/dx9/NiD3DShaderConstantMap.h"
#include "engine/dx9/NiD3DStageStateSet.h"
#include "engine/dx9/NiD3DStateGroup.h"
#include "engine/dx9/NiD3DTextureStageSetup.h"
#include "engine/dx9/NiD3DVertexShader.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/NiGeometryBufferData.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/RenderPropertyState.h"
#include "platform/d3d9/D3D9.h"

#include <cstring>

using namespace platform;

NiDX9Renderer* NiD3DShaderPass::ms_pkRenderer = nullptr;
IDirect3DDevice9* NiD3DShaderPass::ms_pkDevice = nullptr;
NiDX9RenderStateManager* NiD3DShaderPass::ms_pkRenderState = nullptr;
// The three limits start at 2 and bound the stage slots: CanAddStages() tests against the first
// two, SetStage() against the sampler limit.
uint32_t NiD3DShaderPass::ms_uiMaxTextureStages = 2;
uint32_t NiD3DShaderPass::ms_uiMaxTextures = 2;
uint32_t NiD3DShaderPass::ms_uiMaxSamplers = 2;
NiD3DObjectPool<NiD3DShaderPass>* NiD3DShaderPass::ms_pkPool = nullptr;

NiD3DShaderPass::NiD3DShaderPass() = default;

NiD3DShaderPass::~NiD3DShaderPass()
{
    Reset();
}

void NiD3DShaderPass::SetRenderer(NiDX9Renderer* pkRenderer)
{
    ms_pkRenderer = pkRenderer;
}

// The shared device is counted, unlike the renderer and the manager. The new one is referenced
// first, so setting the same device again cannot release its last reference.
void NiD3DShaderPass::SetD3DDevice(IDirect3DDevice9* pkDevice)
{
    if (pkDevice)
        pkDevice->AddRef();
    if (ms_pkDevice)
        ms_pkDevice->Release();
    ms_pkDevice = pkDevice;
}

void NiD3DShaderPass::SetRenderStateManager(NiDX9RenderStateManager* pkManager)
{
    ms_pkRenderState = pkManager;
}

void NiD3DShaderPass::CreatePool()
{
    if (!ms_pkPool)
        ms_pkPool = new NiD3DObjectPool<NiD3DShaderPass>(8);
}

void NiD3DShaderPass::DestroyPool()
{
    delete ms_pkPool;
    ms_pkPool = nullptr;
}

// Works with or without a pool and hands the pass out with one reference, owned by the caller.
NiD3DShaderPass* NiD3DShaderPass::AcquirePass()
{
    NiD3DShaderPass* pkPass = ms_pkPool ? ms_pkPool->Acquire() : new NiD3DShaderPass;
    // Records where the pass came from, because the pool may be created later. A pass made with
    // new before CreatePool() is then still deleted by ReleasePass() and not put into the pool.
    pkPass->m_bPooled = ms_pkPool != nullptr;
    pkPass->m_uiRefCount = 1;
    return pkPass;
}

// Brings the pass back to an empty state for reuse. It runs both when a pooled pass is returned
// and in the destructor, so it has to work on a pass that is already empty. The pool flag and the
// reference count are left alone; AcquirePass() sets them.
void NiD3DShaderPass::Reset()
{
    m_spPixelConstantMap = nullptr;
    m_spPixelShader = nullptr;
    m_spVertexConstantMap = nullptr;
    m_spVertexShader = nullptr;
    NiD3DStateGroup::ReleaseStateGroup(m_pkRenderStates);
    // Cleared at once so that a second Reset() does not release the same group again.
    m_pkRenderStates = nullptr;
    m_pcPixelFile.reset();
    m_pcPixelEntry.reset();
    m_pcPixelTarget.reset();
    m_pcVertexFile.reset();
    m_pcVertexEntry.reset();
    m_pcVertexTarget.reset();
    m_kStages.clear();
    m_uiNextStageIndex = 0;
    m_uiStageCount = 0;
    m_uiTextureCount = 0;
    m_bSoftwareVertexProcessing = false;
}

void NiD3DShaderPass::ReleasePass(NiD3DShaderPass* pkPass)
{
    if (!pkPass)
        return;
    if (!pkPass->m_bPooled)
    {
        delete pkPass;
        return;
    }
    // Done before the return, so that a pass waiting in the pool holds no shaders, textures or
    // state group alive.
    pkPass->Reset();
    if (ms_pkPool)
        ms_pkPool->Return(pkPass);
}

// Null and empty text both end up as a null pointer, so a reader has a single "not set" case to
// test.
void NiD3DShaderPass::Copy(std::unique_ptr<char[]>& rpcText, const char* pcText)
{
    rpcText.reset();
    if (!pcText || !*pcText)
        return;
    const size_t uiLen = std::strlen(pcText);
    rpcText.reset(new char[uiLen + 1]);
    std::memcpy(rpcText.get(), pcText, uiLen + 1);
}

// Tests whether more stages fit behind the contiguous ones. The last condition applies the texture
// limit to slot positions as well as to the count. With limits of 8 stages and 4 textures, next
// index 3 and 1 texture, asking for 2 stages with 2 textures passes the first two tests (5 <= 8, 3
// <= 4) but fails the third (5 <= 4).
bool NiD3DShaderPass::CanAddStages(uint32_t uiStages, uint32_t uiTextures) const
{
    return m_uiNextStageIndex + uiStages <= ms_uiMaxTextureStages &&
           m_uiTextureCount + uiTextures <= ms_uiMaxTextures &&
           m_uiNextStageIndex + uiTextures <= ms_uiMaxTextures;
}

// Returns 0 on success and 1 when the index is beyond the sampler limit, in which case nothing
// changes. Gaps are allowed: index 3 on an empty pass makes four slots, three of them null, and
// the next index stays 0.
uint32_t NiD3DShaderPass::SetStage(uint32_t uiIndex, NiD3DTextureStageSetup* pkStage)
{
    if (uiIndex >= ms_uiMaxSamplers)
        return 1;
    if (m_kStages.size() <= uiIndex)
        m_kStages.resize(uiIndex + 1);
    // The old stage is taken out of the counts before the new one is added, so putting the same
    // stage back leaves them unchanged. Textures are counted as they are at the time of the call,
    // so a stage should have its texture before it is placed.
    if (NiD3DTextureStageSetup* pkOld = m_kStages[uiIndex])
    {
        --m_uiStageCount;
        if (pkOld->GetTexture())
            --m_uiTextureCount;
    }
    NiD3DTextureStageSetupPtr spKeep = pkStage; // the old one may be the same
    m_kStages[uiIndex] = pkStage;
    if (pkStage)
    {
        pkStage->SetStage(uiIndex);
        // Advances only when the slot directly behind the contiguous run is filled; replacing an
        // earlier stage leaves it where it is.
        if (uiIndex == m_uiNextStageIndex)
            m_uiNextStageIndex = uiIndex + 1;
        ++m_uiStageCount;
        if (pkStage->GetTexture())
            ++m_uiTextureCount;
    }
    return 0;
}

NiD3DTextureStageSetup* NiD3DShaderPass::GetStage(uint32_t uiIndex) const
{
    // A slot beyond the vector reads as null, so callers may loop up to the device limit without
    // checking the size.
    return uiIndex < m_kStages.size() ? static_cast<NiD3DTextureStageSetup*>(m_kStages[uiIndex])
                                      : nullptr;
}

// The pass takes over the caller's group and releases it in Reset() or on replacement. The early
// return matters: without it, setting the current group again would release the group that is
// being kept.
void NiD3DShaderPass::SetRenderStateGroup(NiD3DStateGroup* pkGroup)
{
    if (pkGroup == m_pkRenderStates)
        return;
    NiD3DStateGroup::ReleaseStateGroup(m_pkRenderStates);
    m_pkRenderStates = pkGroup;
}

NiD3DPixelShader* NiD3DShaderPass::GetPixelShader() const
{
    return m_spPixelShader;
}
void NiD3DShaderPass::SetPixelShader(NiD3DPixelShader* pkShader)
{
    m_spPixelShader = pkShader;
}
NiD3DVertexShader* NiD3DShaderPass::GetVertexShader() const
{
    return m_spVertexShader;
}
void NiD3DShaderPass::SetVertexShader(NiD3DVertexShader* pkShader)
{
    m_spVertexShader = pkShader;
}
NiD3DShaderConstantMap* NiD3DShaderPass::GetPixelConstantMap() const
{
    return m_spPixelConstantMap;
}
void NiD3DShaderPass::SetPixelConstantMap(NiD3DShaderConstantMap* pkMap)
{
    m_spPixelConstantMap = pkMap;
}
NiD3DShaderConstantMap* NiD3DShaderPass::GetVertexConstantMap() const
{
    return m_spVertexConstantMap;
}
void NiD3DShaderPass::SetVertexConstantMap(NiD3DShaderConstantMap* pkMap)
{
    m_spVertexConstantMap = pkMap;
}

bool NiD3DShaderPass::SetupPassStates(NiGeometry*, NiSkinInstance*, NiGeometryBufferData*,
                                      const RenderPropertyState* pkState, const DynamicEffectSet*,
                                      const SpatialTransform&, const BoundingSphere&, bool)
{
    if (!ms_pkRenderState)
        return false;
    // 1. Software vertex processing.
    ms_pkRenderState->SetSoftwareVertexProcessing(
        m_spVertexShader ? m_spVertexShader->GetSoftwareVertexProcessing()
                         : m_bSoftwareVertexProcessing);
    // 2. Render states.
    if (m_pkRenderStates)
        m_pkRenderStates->Apply();
    // 3. Stages in index order up to the first empty slot.
    const NiTexturingProperty* pkTexturing =
        pkState
            ? static_cast<const NiTexturingProperty*>(pkState->GetProperty(NiProperty::TEXTURING))
            : nullptr;
    // The result is that of the last stage applied, and false when slot 0 is empty. A stage behind
    // a gap is not reached: with slots 0 and 2 filled, only slot 0 is applied and disabling starts
    // at 1.
    bool bResult = false;
    uint32_t uiStage = 0;
    for (; uiStage < m_kStages.size() && m_kStages[uiStage]; ++uiStage)
        bResult = m_kStages[uiStage]->ApplyStage(this, pkTexturing);
    // 4. Everything above is switched off.
    NiD3DTextureStageSetup::DisableStagesFrom(uiStage);
    return bResult;
}

// Returns 0 on each path, also when there is no manager, so the result does not tell whether
// anything was bound.
uint32_t NiD3DShaderPass::SetupShaderPrograms(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                              const Partition* pkPartition,
                                              NiGeometryBufferData* pkData,
                                              const RenderPropertyState* pkState,
                                              const DynamicEffectSet* pkEffects,
                                              const SpatialTransform& kWorld,
                                              const BoundingSphere& kBound, uint32_t uiPass)
{
    if (!ms_pkRenderState)
        return 0;
    // 1. Pixel program.
    if (m_spPixelShader)
    {
        // The program is bound before its constants are sent. The other branch binds null, because
        // the device would otherwise go on using the pixel program of an earlier pass.
        ms_pkRenderState->SetPixelShader(m_spPixelShader->GetShaderHandle(), false);
        if (m_spPixelConstantMap)
            m_spPixelConstantMap->SetShaderConstants(m_spPixelShader, pkGeometry, pkSkin,
                                                     pkPartition, pkData, pkState, pkEffects,
                                                     kWorld, kBound, uiPass, false);
    }
    else
        ms_pkRenderState->SetPixelShader(nullptr, false);

    // 2. Fixed-function vertex processing: the vertex format of the renderer data.
    if (!m_spVertexShader)
    {
        ms_pkRenderState->SetVertexShader(nullptr, false);
        // The most specific source wins: the buffer data passed in, then the partition's renderer
        // data, then that of the geometry's model data. If all are null, the vertex format on the
        // device stays as it was.
        NiGeometryBufferData* pkFormat = pkData;
        if (!pkFormat && pkPartition)
            pkFormat = static_cast<NiGeometryBufferData*>(pkPartition->m_pvRendererData);
        if (!pkFormat && pkGeometry && pkGeometry->GetModelData())
            pkFormat =
                static_cast<NiGeometryBufferData*>(pkGeometry->GetModelData()->GetRendererData());
        if (pkFormat)
        {
            // A nonzero FVF code describes the format by itself; zero means the layout is held in
            // a vertex declaration.
            if (pkFormat->GetFVF())
                ms_pkRenderState->SetFVF(pkFormat->GetFVF(), false);
            else
                ms_pkRenderState->SetDeclaration(pkFormat->GetVertexDeclaration(), false);
        }
        // Leaves before the coordinate set-up below, so the coordinate indices and transform flags
        // set by the stages stay in force for fixed-function processing.
        return 0;
    }

    // 3. Vertex program: each stage reads its own coordinate set, at most projected.
    ms_pkRenderState->SetVertexShader(m_spVertexShader->GetShaderHandle(), false);
    if (m_spVertexConstantMap)
        m_spVertexConstantMap->SetShaderConstants(m_spVertexShader, pkGeometry, pkSkin,
                                                  pkPartition, pkData, pkState, pkEffects, kWorld,
                                                  kBound, uiPass, false);
    // Covers the stages up to the device limit, not just those of this pass, so no index or flag
    // from an earlier pass remains. This has to follow SetupPassStates(), whose stages may have
    // set other values.
    for (uint32_t uiStage = 0; uiStage < ms_uiMaxTextureStages; ++uiStage)
    {
        ms_pkRenderState->SetTextureStageState(uiStage, D3DTSS_TEXCOORDINDEX, uiStage, false);
        uint32_t uiFlags = 0;
        bool bRestore = false;
        NiD3DTextureStageSetup* pkStage = GetStage(uiStage);
        // Keeps the projection bit and drops the coordinate count, as the vertex program writes
        // the coordinates itself. D3DTTFF_COUNT3 | D3DTTFF_PROJECTED (3 + 256 = 259) becomes 256,
        // while D3DTTFF_COUNT2 alone becomes 0, which disables the transform.
        if (pkStage &&
            pkStage->GetStates()->GetStageState(D3DTSS_TEXTURETRANSFORMFLAGS, uiFlags, bRestore) &&
            (uiFlags & D3DTTFF_PROJECTED))
            uiFlags = D3DTTFF_PROJECTED;
        else
            uiFlags = 0;
        ms_pkRenderState->SetTextureStageState(uiStage, D3DTSS_TEXTURETRANSFORMFLAGS, uiFlags,
                                               false);
    }
    return 0;
}

// Counterpart of the Apply() call in SetupPassStates(). Only the render-state group is restored
// here; stages and programs stay set until a later pass replaces them.
uint32_t NiD3DShaderPass::PostProcessPass(uint32_t)
{
    if (m_pkRenderStates)
        m_pkRenderStates->Restore();
    return 0;
}
