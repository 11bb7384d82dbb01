/*
 * Drives the drawing of a geometry through a D3DX effect, from fetching the effect interface to
 * ending its last pass. RestoreDeviceObjects takes the interface and technique handle from the
 * technique's file, and PreProcessPipeline calls it again when either is absent. A draw then has
 * to keep D3DX's nesting: FirstPass begins the effect, SetupTransformations and
 * SetupShaderPrograms fill and begin a pass, PostRender ends it, and NextPass ends the effect
 * after the last one. The current pass index is shared by these steps, and work needed once per
 * draw is done only while it is 0.
 */
#include "engine/shaders/NiD3DXEffectShader.h"

#include "engine/dx9/NiD3DShaderDeclaration.h"
#include "engine/dx9/NiD3DShaderPass.h"
#include "engine/dx9/NiD3DUtility.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiGeometryBufferData.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiNode.h"
#include "engine/shaders/NiD3DTimeSyncController.h"
#include "engine/shaders/NiD3DXEffectFactory.h"
#include "engine/shaders/NiD3DXEffectFile.h"
#include "engine/shaders/NiD3DXEffectParameter.h"
#include "engine/shaders/NiD3DXEffectStateManager.h"
#include "engine/shaders/NiD3DXEffectTechnique.h"
#include "platform/d3dx9/D3DXEffect.h"

#include <algorithm>
#include <vector>

using namespace platform;

NiImplementRTTI(NiD3DXEffectShader, NiD3DShader);

namespace
{
// Traces of the draw steps go nowhere; failures are only ever traced.
void DebugTrace(const char*, ...) {}
} // namespace

// The inherited pass slots are left empty, because the passes come from the effect and are counted
// by FirstPass and NextPass.
NiD3DXEffectShader::NiD3DXEffectShader()
{
    for (NiPointer<NiD3DShaderPass>& spPass : m_kPasses)
        spPass = nullptr;
}

NiD3DXEffectShader::~NiD3DXEffectShader()
{
    // The reference taken in RestoreDeviceObjects goes back with the shader.
    if (m_pkEffectInterface)
        m_pkEffectInterface->Release();
    m_pkEffectInterface = nullptr;
}

// Fails only on a null geometry before handing over to the base class, whose result is returned.
bool NiD3DXEffectShader::SetupGeometry(NiGeometry* pkGeometry)
{
    if (!pkGeometry)
        return false;
    // A technique that reads the time needs a controller on the geometry. The loop then sets the
    // selective update flag on the geometry and each ancestor, so the flag is unbroken from the
    // root down to the geometry.
    if (m_pkTechnique && m_pkTechnique->GetUsesTime())
    {
        NiD3DTimeSyncController* pkController = new NiD3DTimeSyncController;
        pkController->SetTarget(pkGeometry);
        for (NiAVObject* pkObject = pkGeometry; pkObject; pkObject = pkObject->GetParent())
            pkObject->SetSelectiveUpdate(true);
    }
    // Tried before the base class sets up the geometry. The call returns at once when a
    // declaration exists already or the effect is not loaded.
    BuildDeclaration();
    return NiD3DShader::SetupGeometry(pkGeometry);
}

// Succeeds only when both the effect interface and the technique handle were obtained. A shader
// already marked initialized returns true without touching the effect again.
bool NiD3DXEffectShader::Initialize(NiDX9Renderer* pkRenderer)
{
    if (m_bInitialized)
        return true;
    if (!pkRenderer || !NiD3DShaderInterface::Initialize(pkRenderer))
        return false;
    // The name is required because RestoreDeviceObjects looks up the technique in the effect file
    // by it.
    if (!GetName() || !*GetName())
        return false;
    RestoreDeviceObjects();
    return m_pkEffectInterface && m_hTechnique;
}

// Runs the base class step first and returns its result unchanged, so a failed effect load is
// traced but does not show in the return value.
uint32_t NiD3DXEffectShader::PreProcessPipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                                NiGeometryBufferData* pkData,
                                                const RenderPropertyState* pkState,
                                                const DynamicEffectSet* pkEffects,
                                                const SpatialTransform& kWorld,
                                                const BoundingSphere& kBound)
{
    const uint32_t uiResult = NiD3DShader::PreProcessPipeline(pkGeometry, pkSkin, pkData, pkState,
                                                              pkEffects, kWorld, kBound);
    // After ReleaseDeviceObjects both members are null, so the next draw loads the effect again
    // here.
    if (!m_pkEffectInterface || !m_hTechnique)
    {
        RestoreDeviceObjects();
        if (!m_pkEffect)
            DebugTrace("NiD3DXEffectShader::PreProcessPipeline - %s - Effect failed to load\n",
                       GetName());
    }
    if (m_pkEffectInterface)
        m_pkEffectInterface->SetTechnique(m_hTechnique);
    return uiResult;
}

// Begins the effect and returns its number of passes. Zero means there is nothing to draw: no
// interface, a failed Begin or a technique without passes.
uint32_t NiD3DXEffectShader::FirstPass()
{
    m_uiPassCount = 0;
    m_uiCurrentPass = 0;
    if (!m_pkEffectInterface)
        return 0;
    // The three flags stop D3DX from saving device state in Begin and putting it back in End. What
    // the passes set therefore stays on the device, and PostProcessPipeline clears the shaders
    // itself.
    if (FAILED(m_pkEffectInterface->Begin(&m_uiPassCount, D3DXFX_DONOTSAVESTATE |
                                                              D3DXFX_DONOTSAVESHADERSTATE |
                                                              D3DXFX_DONOTSAVESAMPLERSTATE)))
    {
        DebugTrace("NiD3DXEffectShader::FirstPass - %s - ID3DXEffect::Begin failed\n", GetName());
        m_uiPassCount = 0;
        return 0;
    }
    // Begin succeeded, so End must still follow. NextPass would not do it, since its counter is
    // already 1 when first compared with a count of 0.
    if (m_uiPassCount == 0)
        m_pkEffectInterface->End();
    return m_uiPassCount;
}

// Moves to the next pass and returns how many remain. With two passes the first call returns 1,
// and the second reaches the count, ends the effect and returns 0. PostRender must have ended the
// current pass before this, as D3DX wants EndPass ahead of End.
uint32_t NiD3DXEffectShader::NextPass()
{
    ++m_uiCurrentPass;
    if (m_uiCurrentPass == m_uiPassCount && m_pkEffectInterface)
        m_pkEffectInterface->End();
    return m_uiCurrentPass < m_uiPassCount ? m_uiPassCount - m_uiCurrentPass : 0;
}

// Prepares transforms for the current pass, then hands every technique parameter its value. The
// result is nonzero only if the base class path returned so; failed parameters are just traced.
uint32_t NiD3DXEffectShader::SetupTransformations(
    NiGeometry* pkGeometry, NiSkinInstance* pkSkin, const Partition* pkPartition,
    NiGeometryBufferData* pkData, const RenderPropertyState* pkState,
    const DynamicEffectSet* pkEffects, const SpatialTransform& kWorld, const BoundingSphere& kBound)
{
    uint32_t uiResult = 0;
    if (m_pkRenderState)
        m_pkRenderState->SetSoftwareVertexProcessing(m_bSoftwareVP);
    // A pass with its own vertex shader needs the bone matrices and model transform from the
    // renderer, where its parameters can draw on them. Other passes leave the transforms to the
    // base class.
    if (m_pkTechnique && m_pkTechnique->HasVertexShader(m_uiCurrentPass) && m_pkRenderer &&
        m_pkRenderState)
    {
        uint16_t usBones = 0;
        if (pkPartition)
        {
            // The palette is computed in the first pass only, and later passes of the draw reuse
            // it. A draw without a partition sets a bone count of 0.
            if (m_uiCurrentPass == 0 && pkSkin)
                m_pkRenderer->CalculateBoneMatrices(pkSkin, kWorld, true, m_uiPaletteRows,
                                                    m_bWorldSpacePalette);
            usBones = pkPartition->m_usBones;
        }
        m_pkRenderState->SetBoneCount(usBones);
        m_pkRenderer->SetModelTransform(kWorld, false);
    }
    else
    {
        uiResult = NiD3DShader::SetupTransformations(pkGeometry, pkSkin, pkPartition, pkData,
                                                     pkState, pkEffects, kWorld, kBound);
    }
    // This follows the transform step because the parameters may depend on the matrices just set,
    // and precedes BeginPass in SetupShaderPrograms. The pass index is passed along so that a
    // parameter can tell first and later passes apart.
    if (m_pkTechnique)
    {
        for (NiD3DXEffectParameter* pkParameter : m_pkTechnique->GetParameters())
        {
            if (!pkParameter->SetParameter(m_pkEffectInterface, pkGeometry, pkSkin, pkPartition,
                                           pkData, pkState, pkEffects, kWorld, kBound,
                                           m_uiCurrentPass))
                DebugTrace("NiD3DXEffectShader::SetupTransformations - %s - Parameter %s failed "
                           "to be set\n",
                           GetName(), pkParameter->GetName());
        }
    }
    return uiResult;
}

// Begins the current effect pass, clears textures on the stages above those it used and, in the
// first pass, binds the vertex format. Errors from the effect are traced and the result is 0 in
// every case.
uint32_t NiD3DXEffectShader::SetupShaderPrograms(NiGeometry* pkGeometry, NiSkinInstance*,
                                                 const Partition* pkPartition,
                                                 NiGeometryBufferData* pkData,
                                                 const RenderPropertyState*,
                                                 const DynamicEffectSet*, const SpatialTransform&,
                                                 const BoundingSphere&)
{
    if (!m_pkRenderState)
        return 0;
    // Gives each stage its own texture coordinate set and turns texture transforms off. It comes
    // before BeginPass, so states set by the effect's pass override these defaults.
    if (m_uiCurrentPass == 0)
    {
        for (uint32_t i = 0; i < NiD3DShaderPass::GetMaxTextureStages(); ++i)
        {
            m_pkRenderState->SetTextureStageState(i, D3DTSS_TEXCOORDINDEX, i, false);
            m_pkRenderState->SetTextureStageState(i, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE,
                                                  false);
        }
    }
    // The mark has to be reset before BeginPass, because the pass's states go through the manager
    // and raise it. Afterwards it tells which stages this pass used.
    NiD3DXEffectStateManager* pkManager = NiD3DXEffectStateManager::GetExisting();
    if (pkManager)
        pkManager->ResetHighestTextureStage();
    if (m_pkEffectInterface)
    {
        if (FAILED(m_pkEffectInterface->BeginPass(m_uiCurrentPass)))
            DebugTrace("NiD3DXEffectShader::SetupShaderPrograms - %s - ID3DXEffect::BeginPass "
                       "failed\n",
                       GetName());
        if (FAILED(m_pkEffectInterface->CommitChanges()))
            DebugTrace("NiD3DXEffectShader::SetupShaderPrograms - %s - ID3DXEffect::CommitChanges "
                       "failed\n",
                       GetName());
    }
    // Stages the effect left alone hold no texture of an earlier draw.
    const int32_t iHighest = pkManager ? pkManager->GetHighestTextureStage() : -1;
    // With a highest stage of 2 clearing starts at stage 3. The value -1, used when no manager
    // exists, becomes 0 and clears from the first stage.
    for (uint32_t i = uint32_t(iHighest + 1); i < NiD3DShaderPass::GetMaxSamplerStages(); ++i)
        m_pkRenderState->SetTexture(i, nullptr);

    // The vertex format is set once per draw. The buffer is taken from the argument, else from the
    // partition, else from the geometry's model data; if none has one, the current format stays.
    if (m_uiCurrentPass == 0)
    {
        NiGeometryBufferData* pkBuffer = pkData;
        if (!pkBuffer && pkPartition)
            pkBuffer = static_cast<NiGeometryBufferData*>(pkPartition->m_pvRendererData);
        if (!pkBuffer && pkGeometry && pkGeometry->GetModelData())
            pkBuffer =
                static_cast<NiGeometryBufferData*>(pkGeometry->GetModelData()->GetRendererData());
        if (pkBuffer)
        {
            // A nonzero FVF code describes the vertices by itself, and the vertex declaration is
            // used only when it is 0.
            if (pkBuffer->GetFVF())
                m_pkRenderState->SetFVF(pkBuffer->GetFVF(), false);
            else
                m_pkRenderState->SetDeclaration(pkBuffer->GetVertexDeclaration(), false);
        }
    }
    return 0;
}

uint32_t NiD3DXEffectShader::PostRender(NiGeometry*, NiSkinInstance*, const Partition*,
                                        NiGeometryBufferData*, const RenderPropertyState*,
                                        const DynamicEffectSet*, const SpatialTransform&,
                                        const BoundingSphere&)
{
    // Closes the pass opened by BeginPass in SetupShaderPrograms, and must run before NextPass
    // moves the index on.
    if (m_pkEffectInterface && FAILED(m_pkEffectInterface->EndPass()))
        DebugTrace("NiD3DXEffectShader::PostRender - %s - ID3DXEffect::EndPass failed\n",
                   GetName());
    return 0;
}

uint32_t NiD3DXEffectShader::PostProcessPipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                                 NiGeometryBufferData* pkData,
                                                 const RenderPropertyState* pkState,
                                                 const DynamicEffectSet* pkEffects,
                                                 const SpatialTransform& kWorld,
                                                 const BoundingSphere& kBound)
{
    if (m_pkRenderState)
    {
        // Each call passes the shader that the render state currently reports, so whatever the
        // last pass left bound is what gets cleared.
        m_pkRenderState->ClearPixelShader(m_pkRenderState->GetPixelShader());
        m_pkRenderState->ClearVertexShader(m_pkRenderState->GetVertexShader());
    }
    return NiD3DShader::PostProcessPipeline(pkGeometry, pkSkin, pkData, pkState, pkEffects, kWorld,
                                            kBound);
}

// The notice goes to the factory together with the renderer's reset counter, not to this shader's
// own interface. Without a renderer nothing happens.
void NiD3DXEffectShader::HandleDeviceLost()
{
    if (m_pkRenderer)
        NiD3DXEffectFactory::OnLostDevice(m_pkRenderer->GetResetCounter());
}

void NiD3DXEffectShader::HandleDeviceReset()
{
    if (m_pkRenderer)
        NiD3DXEffectFactory::OnResetDevice(m_pkRenderer->GetResetCounter());
}

// Drops the file's effect and this shader's own counted reference, then nulls all that came from
// them. The technique pointer stays, since RestoreDeviceObjects finds the file through it.
void NiD3DXEffectShader::ReleaseDeviceObjects()
{
    NiD3DXEffectFile* pkFile = m_pkTechnique ? m_pkTechnique->GetFile() : nullptr;
    if (pkFile)
        pkFile->ReleaseEffect();
    if (m_pkEffectInterface)
        m_pkEffectInterface->Release();
    m_pkEffectInterface = nullptr;
    m_pkEffect = nullptr;
    // Handles belong to the effect that gave them out, so this one must not outlive it.
    m_hTechnique = nullptr;
    m_spDeclaration = nullptr;
    m_bInitialized = false;
}

// Fetches the interface and technique handle, loading the file's effect if needed. Without a
// technique, a file or a loadable effect it returns early and leaves the members as they were.
void NiD3DXEffectShader::RestoreDeviceObjects()
{
    NiD3DXEffectFile* pkFile = m_pkTechnique ? m_pkTechnique->GetFile() : nullptr;
    if (!pkFile)
        return;
    if (!pkFile->GetEffect())
    {
        pkFile->PrepareEffect(m_pkRenderer);
        if (!pkFile->GetEffect())
            return;
    }
    m_pkEffect = pkFile->GetEffect();
    // This method can run repeatedly, so the reference from an earlier call is given back before
    // QueryInterface adds a new one.
    if (m_pkEffectInterface)
        m_pkEffectInterface->Release();
    void* pvEffect = nullptr;
    m_pkEffectInterface = SUCCEEDED(m_pkEffect->QueryInterface(IID_ID3DXEffect, &pvEffect))
                              ? static_cast<ID3DXEffect*>(pvEffect)
                              : nullptr;
    // The lookup uses both name and implementation number. If it finds nothing, the technique
    // already assigned supplies the handle.
    NiD3DXEffectTechnique* pkTechnique = pkFile->FindTechnique(GetName(), m_uiEffectImplementation);
    if (!pkTechnique)
        pkTechnique = m_pkTechnique;
    m_hTechnique = pkTechnique->GetHandle();
    BuildDeclaration();
}

// Merges the vertex inputs of all passes into one declaration, so a single vertex layout serves
// the whole technique. It does nothing if a declaration exists or the effect, handle or renderer
// is missing.
void NiD3DXEffectShader::BuildDeclaration()
{
    if (m_spDeclaration || !m_pkEffectInterface || !m_hTechnique || !m_pkRenderer)
        return;
    D3DXTECHNIQUE_DESC kTechnique{};
    if (FAILED(m_pkEffectInterface->GetTechniqueDesc(m_hTechnique, &kTechnique)))
        return;
    std::vector<D3DXSEMANTIC> kSemantics;
    for (uint32_t uiPass = 0; uiPass < kTechnique.Passes; ++uiPass)
    {
        D3DXPASS_DESC kPass{};
        D3DXHANDLE hPass = m_pkEffectInterface->GetPass(m_hTechnique, uiPass);
        // Passes without a vertex program have no inputs to add and are skipped, as are those
        // whose description cannot be read.
        if (!hPass || FAILED(m_pkEffectInterface->GetPassDesc(hPass, &kPass)) ||
            !kPass.pVertexShaderFunction)
            continue;
        const uint32_t uiSize = D3DXGetShaderSize(kPass.pVertexShaderFunction);
        uint32_t uiCount = 0;
        // The first call, with a null array, only asks for the count; the second fills an array of
        // that size.
        if (FAILED(D3DXGetShaderInputSemantics(kPass.pVertexShaderFunction, uiSize, nullptr,
                                               &uiCount)) ||
            uiCount == 0)
            continue;
        std::vector<D3DXSEMANTIC> kPassSemantics(uiCount);
        if (FAILED(D3DXGetShaderInputSemantics(kPass.pVertexShaderFunction, uiSize,
                                               kPassSemantics.data(), &uiCount)))
            continue;
        kPassSemantics.resize(std::min<size_t>(uiCount, kPassSemantics.size()));
        // A later pass's input that an earlier pass already reads is not entered again.
        const size_t uiEarlier = kSemantics.size();
        // Only entries from earlier passes are compared. If pass 0 reads position 0 and normal 0
        // and pass 1 reads position 0 and texture coordinate 0, the list ends with three entries.
        for (const D3DXSEMANTIC& kSemantic : kPassSemantics)
        {
            bool bSeen = false;
            for (size_t i = 0; i < uiEarlier && !bSeen; ++i)
                bSeen = kSemantics[i].Usage == kSemantic.Usage &&
                        kSemantics[i].UsageIndex == kSemantic.UsageIndex;
            if (!bSeen)
                kSemantics.push_back(kSemantic);
        }
    }
    // No declaration is set in this case, so a later SetupGeometry or restore tries again.
    if (kSemantics.empty())
        return;
    NiD3DShaderDeclaration* pkDeclaration =
        NiD3DShaderDeclaration::Create(m_pkRenderer, uint32_t(kSemantics.size()), 1);
    if (!pkDeclaration)
        return;
    // Holds a reference to the new declaration while its entries are filled in.
    NiPointer<NiD3DShaderDeclaration> spDeclaration = pkDeclaration;
    uint32_t uiEntry = 0;
    for (const D3DXSEMANTIC& kSemantic : kSemantics)
    {
        uint32_t uiParameter = 0, uiType = 0, uiUsage = 0, uiUsageIndex = 0;
        // A semantic without a default layout is skipped and does not advance uiEntry, so the
        // entries written stay consecutive from 0.
        if (!NiD3DShaderDeclaration::GetDefaultEntryLayout(
                kSemantic.Usage, kSemantic.UsageIndex, uiParameter, uiType, uiUsage, uiUsageIndex))
            continue;
        pkDeclaration->SetEntry(0, uiEntry, uiEntry, uiParameter, uiType, uiUsage, uiUsageIndex, 0);
        ++uiEntry;
    }
    pkDeclaration->SetSoftwareProcessing(m_bSoftwareVP);
    SetShaderDeclaration(pkDeclaration);
}

// This query and the three after it pass the question to the technique, and answer false when none
// is assigned.
bool NiD3DXEffectShader::AllPassesHaveVertexShader() const
{
    return m_pkTechnique && m_pkTechnique->AllPassesHaveVertexShader();
}

bool NiD3DXEffectShader::AnyPassHasVertexShader() const
{
    return m_pkTechnique && m_pkTechnique->AnyPassHasVertexShader();
}

bool NiD3DXEffectShader::AllPassesHavePixelShader() const
{
    return m_pkTechnique && m_pkTechnique->AllPassesHavePixelShader();
}

bool NiD3DXEffectShader::AnyPassHasPixelShader() const
{
    return m_pkTechnique && m_pkTechnique->AnyPassHasPixelShader();
}
