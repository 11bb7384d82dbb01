/*
 * Turns the maps, alpha and fog settings and texture effects of a geometry into a list of
 * fixed-function passes, each a row of texture stages with blend states. PreProcessPipeline brings
 * render and light state up to date, PreparePipeline drops the old passes and has
 * ConstructPipeline build new ones, and PostProcessPipeline puts the lighting state back. Building
 * works on one open pass at a time: BeginPass opens it and sets its stage and texture budget, the
 * Add methods spend that budget, and FinishPass closes and counts it. FogPasses runs last, because
 * it reworks the finished list.
 */
#include "engine/dx9/NiD3DDefaultShader.h"

#include "engine/dx9/NiD3DShaderPass.h"
#include "engine/dx9/NiD3DStageStateSet.h"
#include "engine/dx9/NiD3DStateGroup.h"
#include "engine/dx9/NiD3DTextureStageSetup.h"
#include "engine/dx9/NiDX9LightManager.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9TexturePreparer.h"
#include "engine/dx9/NiGeometryBufferData.h"
#include "engine/main/DynamicEffectSet.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiFogProperty.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/NiSkinPartition.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTextureEffect.h"
#include "engine/main/NiVertexColorProperty.h"
#include "engine/main/RenderPropertyState.h"
#include "platform/d3d9/D3D9.h"

#include <algorithm>
#include <bit>
#include <iterator>

using namespace platform;

NiImplementRTTI(NiD3DDefaultShader, NiD3DShader);

namespace
{
// The format count is one past the last valid index and so stands for a texture without a device
// format.
constexpr uint32_t kNoFormat = NiDX9Renderer::kFormatCount;

// The engine's alpha functions as device blend factors.
uint32_t BlendOf(uint32_t uiFunction)
{
    // Indexed by the engine's function number, so the order must follow the engine's enumeration:
    // index 6 gives D3DBLEND_SRCALPHA. A number past the end falls back to D3DBLEND_ONE.
    static constexpr uint32_t auiTable[] = {
        D3DBLEND_ONE,       D3DBLEND_ZERO,         D3DBLEND_SRCCOLOR,   D3DBLEND_INVSRCCOLOR,
        D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTCOLOR, D3DBLEND_SRCALPHA,   D3DBLEND_INVSRCALPHA,
        D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA, D3DBLEND_SRCALPHASAT};
    return uiFunction < std::size(auiTable) ? auiTable[uiFunction] : D3DBLEND_ONE;
}

bool IsAlphaBased(uint32_t uiFunction)
{
    // Works as a range test because the alpha functions lie next to each other, at positions 6 to
    // 10 of the table above.
    return uiFunction >= NiAlphaProperty::ALPHA_SRCALPHA &&
           uiFunction <= NiAlphaProperty::ALPHA_SRCALPHASAT;
}

const NiTexturingProperty::Map* Textured(const NiTexturingProperty::Map* pkMap)
{
    // Treats a map without a texture like a missing map, so later code needs just one null test.
    return pkMap && pkMap->GetTexture() ? pkMap : nullptr;
}
} // namespace

NiD3DDefaultShader::NiD3DDefaultShader()
{
    SetName("NiD3DDefaultShader");
}

NiD3DDefaultShader::~NiD3DDefaultShader()
{
    ClearEffectLists();
    m_kFogPassFlags.clear();
    ClearPasses();
}

bool NiD3DDefaultShader::Initialize(NiDX9Renderer* pkRenderer)
{
    // A repeated call for the same renderer keeps the capabilities already read; another renderer
    // has them read again.
    if (m_bInitialized && pkRenderer && pkRenderer == m_pkRenderer)
        return true;
    if (!NiD3DShader::Initialize(pkRenderer))
        return false;
    const D3DCAPS9& kCaps = pkRenderer->GetDeviceCaps();
    m_bSupportsBlendTextureAlpha = (kCaps.TextureOpCaps & D3DTEXOPCAPS_BLENDTEXTUREALPHA) != 0;
    // The luminance variant is preferred because it also uses the luma scale and offset that
    // AddBumpStage sets. The value 1 marks a device with neither operation, and ConstructPipeline
    // tests for it to leave the bump stage out.
    if (kCaps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAPLUMINANCE)
        m_uiBumpOp = D3DTOP_BUMPENVMAPLUMINANCE;
    else if (kCaps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP)
        m_uiBumpOp = D3DTOP_BUMPENVMAP;
    else
        m_uiBumpOp = 1;
    return true;
}

uint32_t NiD3DDefaultShader::PreProcessPipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                                NiGeometryBufferData* pkData,
                                                const RenderPropertyState* pkState,
                                                const DynamicEffectSet* pkEffects,
                                                const SpatialTransform& kWorld,
                                                const BoundingSphere& kBound)
{
    // The geometry's properties are applied before the lights and the base class step, which build
    // on that state.
    if (m_pkRenderState)
        m_pkRenderState->UpdateRenderState(pkState);
    SetLightState(pkState, pkEffects);
    const uint32_t uiResult = NiD3DShader::PreProcessPipeline(pkGeometry, pkSkin, pkData, pkState,
                                                              pkEffects, kWorld, kBound);
    // Read last, after the property, light and base class steps, so it is the value in force for
    // this geometry; PostProcessPipeline writes it back in case a pass changed it.
    if (m_pkRenderState)
        m_uiSavedLighting = m_pkRenderState->GetRenderState(D3DRS_LIGHTING);
    return uiResult;
}

uint32_t NiD3DDefaultShader::PreparePipeline(NiGeometry* pkGeometry, NiSkinInstance*,
                                             NiGeometryBufferData* pkData,
                                             const RenderPropertyState* pkState,
                                             const DynamicEffectSet* pkEffects,
                                             const SpatialTransform&, const BoundingSphere&)
{
    // ConstructPipeline reads a pass count of 0 as being in the first pass, so the passes of the
    // previous geometry must be gone before it starts.
    ClearPasses();
    return ConstructPipeline(pkGeometry, pkData, pkState, pkEffects);
}

uint32_t NiD3DDefaultShader::PostProcessPipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                                 NiGeometryBufferData* pkData,
                                                 const RenderPropertyState* pkState,
                                                 const DynamicEffectSet* pkEffects,
                                                 const SpatialTransform& kWorld,
                                                 const BoundingSphere& kBound)
{
    if (m_pkRenderState)
        m_pkRenderState->SetRenderState(D3DRS_LIGHTING, m_uiSavedLighting, false);
    return NiD3DShader::PostProcessPipeline(pkGeometry, pkSkin, pkData, pkState, pkEffects, kWorld,
                                            kBound);
}

void NiD3DDefaultShader::ClearEffectLists()
{
    for (auto& kList : m_akEffects)
        kList.clear();
    // Forgetting the last set makes ConstructPipeline fill the lists again for the next effect set
    // that is not null.
    m_pkLastEffectState = nullptr;
}

void NiD3DDefaultShader::FillEffectLists(const DynamicEffectSet* pkEffects)
{
    // The lists are emptied before the null test, so a geometry without effects does not inherit
    // those of the one before.
    for (auto& kList : m_akEffects)
        kList.clear();
    if (!pkEffects)
        return;
    NiDX9TexturePreparer* pkPreparer = m_pkRenderer ? m_pkRenderer->GetTexturePreparer() : nullptr;
    auto take = [&](NiDynamicEffect* pkDynamic)
    {
        // The type test comes first because it makes the cast below valid.
        if (!pkDynamic || pkDynamic->GetEffectType() != NiDynamicEffect::TEXTURE_EFFECT)
            return;
        auto* pkEffect = static_cast<NiTextureEffect*>(pkDynamic);
        NiTexture* pkTexture = pkEffect->GetEffectTexture();
        // An effect that is switched off, has no texture or whose texture has no device format is
        // left out here, so the pass counts in ConstructPipeline are not inflated by stages that
        // could not be drawn.
        if (!pkEffect->GetSwitch() || !pkTexture || !pkPreparer ||
            pkPreparer->GetTextureFormat(pkTexture) == kNoFormat)
            return;
        switch (pkEffect->GetTextureType())
        {
        case NiTextureEffect::PROJECTED_LIGHT:
            // Effects with a clipping plane get a list of their own because they take two stages,
            // the effect and its plane, and must start a pass.
            m_akEffects[pkEffect->GetClippingPlaneEnable() ? LIGHTS_CLIPPED : LIGHTS].push_back(
                pkEffect);
            break;
        case NiTextureEffect::PROJECTED_SHADOW:
            m_akEffects[pkEffect->GetClippingPlaneEnable() ? SHADOWS_CLIPPED : SHADOWS].push_back(
                pkEffect);
            break;
        case NiTextureEffect::ENVIRONMENT_MAP:
            m_akEffects[ENVIRONMENT_MAPS].push_back(pkEffect);
            break;
        case NiTextureEffect::FOG_MAP:
            m_akEffects[FOG_MAPS].push_back(pkEffect);
            break;
        default:
            break;
        }
    };
    for (NiDynamicEffect* pkEffect : pkEffects->GetProjectedLights())
        take(pkEffect);
    for (NiDynamicEffect* pkEffect : pkEffects->GetProjectedShadows())
        take(pkEffect);
    take(pkEffects->GetEnvironmentMap());
    take(pkEffects->GetFogMap());
}

uint32_t NiD3DDefaultShader::TexCoord(const Map* pkMap) const
{
    // A map may name a coordinate set the geometry lacks: with two sets the highest index is 1, so
    // a map asking for set 3 uses set 1. A null map gives 0.
    return std::min<uint32_t>(pkMap ? pkMap->GetTextureIndex() : 0, m_uiMaxTexCoordIndex);
}

bool NiD3DDefaultShader::BeginPass(uint32_t uiSrcBlend, uint32_t uiDstBlend, bool bReserve,
                                   bool bFirstStage)
{
    // With a pass already open the call changes nothing and its blend factors are ignored. Callers
    // use this to say "go on in the open pass, or start one like this".
    if (m_pkOpenPass)
        return false;
    NiD3DShaderPass* pkPass = NiD3DShaderPass::AcquirePass();
    // The open pass sits at index m_uiPassCount, one past the finished ones, until FinishPass
    // counts it.
    if (m_kPasses.size() <= m_uiPassCount)
        m_kPasses.resize(m_uiPassCount + 1);
    m_kPasses[m_uiPassCount] = pkPass;
    pkPass->DecRefCount(); // the array holds it now
    m_pkOpenPass = pkPass;
    m_uiOpenSrc = uiSrcBlend;
    m_uiOpenDst = uiDstBlend;
    // The first pass gets no blend state here and so draws with what the geometry's alpha property
    // has set. Later passes must say how they combine with the frame the earlier ones left.
    if (m_uiPassCount > 0)
    {
        NiD3DStateGroup* pkGroup = pkPass->GetRenderStateGroup();
        if (!pkGroup)
        {
            pkGroup = NiD3DStateGroup::AcquireStateGroup();
            pkPass->SetRenderStateGroup(pkGroup);
        }
        // One times source plus zero times frame is plain overwriting, so blending is switched off
        // instead of setting factors.
        if (uiSrcBlend == D3DBLEND_ONE && uiDstBlend == D3DBLEND_ZERO)
            pkGroup->SetState(D3DRS_ALPHABLENDENABLE, 0, true);
        else
        {
            pkGroup->SetState(D3DRS_SRCBLEND, uiSrcBlend, false);
            pkGroup->SetState(D3DRS_DESTBLEND, uiDstBlend, false);
            pkGroup->SetState(D3DRS_ALPHABLENDENABLE, 1, true);
        }
    }
    m_bReserveBaseStage = bReserve;
    m_bFirstStage = bFirstStage;
    // A reserved pass holds back one stage and one texture for the base map: with 8 stages, 7 can
    // be spent before FinishPass adds the last.
    m_uiStagesLeft = NiD3DShaderPass::GetMaxTextureStages() - (bReserve ? 1 : 0);
    m_uiTexturesLeft = NiD3DShaderPass::GetMaxSimultaneousTextures() - (bReserve ? 1 : 0);
    return true;
}

void NiD3DDefaultShader::FinishPass(const Map* pkBaseMap)
{
    // Without an open pass nothing happens, so callers may finish without testing first.
    if (!m_pkOpenPass)
        return;
    // The pass drew something other than the base map but still needs its alpha for blending or
    // testing. The added stage keeps the colour made so far (argument 2 is the current colour) and
    // sets alpha to base map alpha times diffuse alpha, so the pass covers the same pixels as the
    // base map.
    if (m_bReserveBaseStage && pkBaseMap)
    {
        ++m_uiStagesLeft; // the stage kept for it
        ++m_uiTexturesLeft;
        if (NiD3DTextureStageSetup* pkStage = AddMapStage(pkBaseMap, TexCoord(pkBaseMap)))
        {
            pkStage->SetStageState(D3DTSS_COLOROP, D3DTOP_SELECTARG2);
            pkStage->SetStageState(D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            pkStage->SetStageState(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        }
    }
    // The budget is zeroed along with the pointer, so no stage can be added between two passes.
    m_pkOpenPass = nullptr;
    m_uiStagesLeft = 0;
    m_uiTexturesLeft = 0;
    ++m_uiPassCount;
}

NiD3DTextureStageSetup* NiD3DDefaultShader::StoreStage(NiD3DTextureStageSetup* pkStage)
{
    // The smart pointer holds the stage while the pass takes it over. There must be an open pass
    // with a stage left; the Add methods check this with HasRoom before they come here.
    NiD3DTextureStageSetupPtr spStage = pkStage;
    --m_uiStagesLeft;
    m_pkOpenPass->SetStage(m_pkOpenPass->GetNextStageIndex(), pkStage);
    return pkStage;
}

void NiD3DDefaultShader::SetTexturedOps(NiD3DTextureStageSetup* pkStage)
{
    // Default for a textured stage: take the texture's colour and keep the alpha so far. Both
    // arguments are set even where the operation ignores one, so callers can switch to modulate or
    // add by changing the operation alone.
    pkStage->SetStageState(D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    pkStage->SetStageState(D3DTSS_COLORARG1, D3DTA_TEXTURE);
    pkStage->SetStageState(D3DTSS_COLORARG2, D3DTA_CURRENT);
    pkStage->SetStageState(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    pkStage->SetStageState(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // The pass's first stage takes alpha from the vertex or material colour when BeginPass asked
    // for it; the flag is used up by the first stage added.
    pkStage->SetStageState(D3DTSS_ALPHAARG2, m_bFirstStage ? D3DTA_DIFFUSE : D3DTA_CURRENT);
    m_bFirstStage = false;
}

NiD3DTextureStageSetup* NiD3DDefaultShader::AddMapStage(const Map* pkMap, uint32_t uiTexCoordSet)
{
    // Null tells the caller that the pass is full; nothing was added and no budget was spent.
    if (!HasRoom(1, pkMap ? 1 : 0))
        return nullptr;
    NiD3DTextureStageSetup* pkStage = NiD3DTextureStageSetup::AcquireTextureStage();
    pkStage->SetStageState(D3DTSS_RESULTARG, D3DTA_CURRENT);
    if (pkMap && pkMap->GetTexture())
    {
        pkStage->SetTexture(pkMap->GetTexture());
        pkStage->SetCoordinateIndex(uiTexCoordSet);
        SetTexturedOps(pkStage);
        pkStage->SetFilterMode(pkMap->GetFilterMode());
        pkStage->SetClampMode(pkMap->GetClampMode());
        if (NiTexturingProperty::TextureTransform* pkTransform = pkMap->GetTextureTransform())
        {
            // Direct3D multiplies a row vector by the matrix, so the first two rows of the
            // engine's matrix become columns. A 2D coordinate is extended to (u, v, 1), hence u' =
            // u m[0] + v m[1] + m[2]: an m[2] of 0.25 lands in the third row and shifts u by 0.25.
            const float* m = pkTransform->GetMatrix(); // 3 x 3, row-major
            D3DMATRIX kMatrix{};
            for (int r = 0; r < 3; ++r)
            {
                kMatrix.m[r][0] = m[r];
                kMatrix.m[r][1] = m[3 + r];
            }
            pkStage->SetMatrix(kMatrix);
            pkStage->SetTransformEnabled(true);
            pkStage->SetStageState(D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        }
        else
            pkStage->SetTransformEnabled(false);
        --m_uiTexturesLeft;
    }
    else
    {
        // Without a map the stage brings in the diffuse colour. Its alpha is diffuse as well when
        // this is the first stage and BeginPass asked for it; otherwise the alpha so far is kept.
        pkStage->SetStageState(D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pkStage->SetStageState(D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        pkStage->SetStageState(D3DTSS_COLORARG2, D3DTA_CURRENT);
        pkStage->SetStageState(D3DTSS_ALPHAOP,
                               m_bFirstStage ? D3DTOP_SELECTARG1 : D3DTOP_SELECTARG2);
        pkStage->SetStageState(D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        pkStage->SetStageState(D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        m_bFirstStage = false;
        // Such a stage counts against the texture budget too, but may still be added when that is
        // used up.
        if (m_uiTexturesLeft)
            --m_uiTexturesLeft;
    }
    return StoreStage(pkStage);
}

NiD3DTextureStageSetup* NiD3DDefaultShader::AddBumpStage(const NiTexturingProperty::BumpMap* pkBump,
                                                         uint32_t uiTexCoordSet)
{
    // The bump map must not be null: AddMapStage would accept it and make a diffuse stage, and the
    // matrix values below are read from the map.
    NiD3DTextureStageSetup* pkStage = AddMapStage(pkBump, uiTexCoordSet);
    if (!pkStage)
        return nullptr;
    // Stage states are 32-bit integers, so floats travel as their bit pattern: 1.0f is passed as
    // 0x3F800000, not as 1.
    auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    pkStage->SetStageState(D3DTSS_COLOROP, m_uiBumpOp);
    pkStage->SetStageState(D3DTSS_BUMPENVMAT00, bits(pkBump->m_fBumpMat00));
    pkStage->SetStageState(D3DTSS_BUMPENVMAT01, bits(pkBump->m_fBumpMat01));
    pkStage->SetStageState(D3DTSS_BUMPENVMAT10, bits(pkBump->m_fBumpMat10));
    pkStage->SetStageState(D3DTSS_BUMPENVMAT11, bits(pkBump->m_fBumpMat11));
    pkStage->SetStageState(D3DTSS_BUMPENVLSCALE, bits(pkBump->m_fLumaScale));
    pkStage->SetStageState(D3DTSS_BUMPENVLOFFSET, bits(pkBump->m_fLumaOffset));
    return pkStage;
}

void NiD3DDefaultShader::GenerateCoordinates(NiD3DTextureStageSetup* pkStage,
                                             const NiTextureEffect* pkEffect)
{
    const D3DMATRIX kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    // The inverse view matrix takes camera space to world space: its first three rows are the
    // camera's axes, its fourth the camera's position. It is needed because Direct3D generates
    // coordinates in camera space while the effect's projection is given in world space.
    const D3DMATRIX& C = m_pkRenderer ? m_pkRenderer->GetInvView() : kIdentity;
    const Matrix33& E = pkEffect->GetWorldProjectionMatrix();
    const NiPoint3& t = pkEffect->GetWorldProjectionTranslation();
    const uint32_t uiKind = pkEffect->GetTextureCoordGen();

    D3DMATRIX M{};
    // Rows 1-3: (E R) transposed, with R the camera's rotation (the rows of C are its axes).
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            M.m[r][c] = C.m[r][0] * E.GetEntry(c, 0) + C.m[r][1] * E.GetEntry(c, 1) +
                        C.m[r][2] * E.GetEntry(c, 2);
    const float afT[3] = {t.x, t.y, t.z};
    for (int c = 0; c < 3; ++c)
    {
        M.m[3][c] = afT[c];
        // The camera's position matters just for coordinates made from positions. Reflection
        // vectors and normals are directions, which do not change when the camera moves. The test
        // relies on the two world projections having the lowest kind numbers. With identity
        // matrices and t = (0.5, 0.5, 0), the point (1, 2, 3) maps to u = 1.5, v = 2.5.
        if (uiKind <= NiTextureEffect::WORLD_PERSPECTIVE)
            M.m[3][c] += E.GetEntry(c, 0) * C.m[3][0] + E.GetEntry(c, 1) * C.m[3][1] +
                         E.GetEntry(c, 2) * C.m[3][2];
    }

    uint32_t uiIndex = D3DTSS_TCI_CAMERASPACEPOSITION;
    uint32_t uiFlags = D3DTTFF_COUNT2;
    bool bOn = true;
    switch (uiKind)
    {
    case NiTextureEffect::WORLD_PARALLEL:
        break;
    case NiTextureEffect::WORLD_PERSPECTIVE:
        uiFlags = NiDX9Renderer::GetProjectedTextureFlags();
        // The transform is on only if the renderer's flags include a coordinate count; zero, or
        // the projected bit alone, leaves it off.
        bOn = uiFlags != 0 && uiFlags != D3DTTFF_PROJECTED;
        break;
    case NiTextureEffect::SPHERE_MAP:
        uiIndex = D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR;
        if (m_bAlternateSphereMap)
        {
            // Replaces the effect's own projection by u = 0.5 z + 0.5 and v = 0.5 y + 0.5 of the
            // reflection vector, which brings -1 to 1 into 0 to 1: the vector (0, 0, 1) gives (1,
            // 0.5).
            M = D3DMATRIX{};
            M.m[1][1] = 0.5f;
            M.m[2][0] = 0.5f;
            M.m[3][0] = 0.5f;
            M.m[3][1] = 0.5f;
        }
        break;
    case NiTextureEffect::SPECULAR_CUBE_MAP:
        uiIndex = D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR;
        // A cube map is looked up by direction, so three coordinates are passed on instead of two.
        uiFlags = D3DTTFF_COUNT3;
        break;
    default:
        uiIndex = D3DTSS_TCI_CAMERASPACENORMAL;
        uiFlags = D3DTTFF_COUNT3;
        break;
    }
    pkStage->SetCoordinateIndex(uiIndex);
    pkStage->SetStageState(D3DTSS_TEXTURETRANSFORMFLAGS, uiFlags);
    pkStage->SetMatrix(M);
    pkStage->SetTransformEnabled(bOn);
}

NiD3DTextureStageSetup* NiD3DDefaultShader::AddEffectStage(const NiTextureEffect* pkEffect)
{
    // Effects need a texture slot as well as a stage, unlike a diffuse stage.
    if (!pkEffect || !HasRoom(1, 1))
        return nullptr;
    NiD3DTextureStageSetup* pkStage = NiD3DTextureStageSetup::AcquireTextureStage();
    pkStage->SetStageState(D3DTSS_RESULTARG, D3DTA_CURRENT);
    pkStage->SetTexture(pkEffect->GetEffectTexture());
    pkStage->SetFilterMode(pkEffect->GetTextureFilter());
    pkStage->SetClampMode(pkEffect->GetTextureClamp());
    // The stage starts out replacing the colour so far; callers that want to add or multiply
    // change the colour operation on the returned stage.
    SetTexturedOps(pkStage);
    --m_uiTexturesLeft;
    GenerateCoordinates(pkStage, pkEffect);
    return StoreStage(pkStage);
}

NiD3DTextureStageSetup* NiD3DDefaultShader::AddClipPlaneStage(const NiTextureEffect* pkEffect)
{
    if (!pkEffect || !HasRoom(1, 1))
        return nullptr;
    NiD3DTextureStageSetup* pkStage = NiD3DTextureStageSetup::AcquireTextureStage();
    pkStage->SetStageState(D3DTSS_RESULTARG, D3DTA_CURRENT);
    // The clip works through a texture lookup: the distance from the plane becomes the coordinate
    // u in the renderer's default texture, and the looked-up colour is combined with the light or
    // shadow of the stage before.
    pkStage->SetTexture(m_pkRenderer ? static_cast<NiTexture*>(m_pkRenderer->GetDefaultTexture())
                                     : nullptr);
    pkStage->SetCoordinateIndex(D3DTSS_TCI_CAMERASPACEPOSITION);
    pkStage->SetStageState(D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    pkStage->SetStageState(D3DTSS_COLOROP, D3DTOP_MODULATE);
    pkStage->SetStageState(D3DTSS_COLORARG1, D3DTA_TEXTURE);
    pkStage->SetStageState(D3DTSS_COLORARG2, D3DTA_CURRENT);
    pkStage->SetStageState(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    pkStage->SetStageState(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    pkStage->SetStageState(D3DTSS_ALPHAARG2, m_bFirstStage ? D3DTA_DIFFUSE : D3DTA_CURRENT);
    m_bFirstStage = false;
    pkStage->SetFilterMode(0);
    pkStage->SetClampMode(0);

    // u = n . (R p + P) - d + 0.5 for a camera-space position p.
    const Plane& kPlane = pkEffect->GetWorldClippingPlane();
    // Shadows use the plane turned round, so u runs the opposite way across it than for lights.
    // This goes with the add operation ConstructPipeline sets for shadows in place of the multiply
    // used for lights.
    const float fSign =
        pkEffect->GetTextureType() == NiTextureEffect::PROJECTED_SHADOW ? -1.0f : 1.0f;
    const float n[3] = {fSign * kPlane.m_Normal.x, fSign * kPlane.m_Normal.y,
                        fSign * kPlane.m_Normal.z};
    const float d = fSign * kPlane.m_fConstant;
    const D3DMATRIX kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const D3DMATRIX& C = m_pkRenderer ? m_pkRenderer->GetInvView() : kIdentity;
    D3DMATRIX M{};
    // The fourth row is included, which brings in the camera's position. The second column stays
    // zero, so v is 0 throughout.
    for (int r = 0; r < 4; ++r)
        M.m[r][0] = C.m[r][0] * n[0] + C.m[r][1] * n[1] + C.m[r][2] * n[2];
    // Points on the plane get u = 0.5. For a light with normal (0, 0, 1) and constant 10, world z
    // = 10 gives 0.5, z = 10.5 gives 1 and z = 9.5 gives 0.
    M.m[3][0] += 0.5f - d;
    pkStage->SetMatrix(M);
    pkStage->SetTransformEnabled(true);
    --m_uiTexturesLeft;
    return StoreStage(pkStage);
}

uint32_t NiD3DDefaultShader::ConstructPipeline(NiGeometry* pkGeometry, NiGeometryBufferData* pkData,
                                               const RenderPropertyState* pkState,
                                               const DynamicEffectSet* pkEffects)
{
    // Works in fixed order: lights and dark map, base and detail, decals, shadows, environment
    // map, glow, fog maps. A step goes on in the pass the step before left open when the blending
    // and the remaining budget allow, and otherwise closes it and opens its own.
    if (pkGeometry && !pkData)
    {
        // A hardware-skinned geometry keeps its buffer data per partition.
        NiGeometryData* pkModel = pkGeometry->GetModelData();
        pkData = pkModel ? static_cast<NiGeometryBufferData*>(pkModel->GetRendererData()) : nullptr;
        NiSkinInstance* pkSkin = pkGeometry->GetSkinInstance();
        NiSkinPartition* pkPartition = pkSkin ? pkSkin->GetSkinPartition() : nullptr;
        if (!pkData && pkPartition && pkPartition->GetPartitionCount() &&
            pkPartition->GetPartitions())
            pkData = static_cast<NiGeometryBufferData*>(
                pkPartition->GetPartitions()[0].m_pvRendererData);
    }
    // Without a geometry the caller must supply both the property state and buffer data that holds
    // vertices. Otherwise nothing is built and the result is 0xFFFFFFFF; a finished build returns
    // 0.
    if (!pkData || (!pkGeometry && (!pkState || !pkData->ContainsVertexData())))
        return 0xFFFFFFFF;
    // Steps below read a non-null pointer as a pass to go on with, so one left from an earlier
    // build must not be seen.
    m_pkOpenPass = nullptr;

    // 1. Effect lists.
    if (pkEffects != m_pkLastEffectState)
    {
        // The lists depend on the effect set alone, so geometries drawn in a row with the same set
        // share them. Sets are compared by address.
        FillEffectLists(pkEffects);
        m_pkLastEffectState = pkEffects;
    }

    // 2. Texture-coordinate sets.
    NiGeometryData* pkModel = pkGeometry ? pkGeometry->GetModelData() : nullptr;
    // Data that may change is asked for its current count; for static data the count stored with
    // the buffers is used.
    uint32_t uiSets = (pkModel && pkModel->GetConsistency() != NiGeometryData::CONSISTENCY_STATIC)
                          ? pkModel->GetTextureSetCount()
                          : pkData->GetTextureSetCount();
    // Direct3D 9 has at most eight coordinate sets. With no set at all the highest index is 0, and
    // the lookup below then drops the maps altogether.
    uiSets = std::min<uint32_t>(uiSets, 8);
    m_uiMaxTexCoordIndex = uiSets ? uiSets - 1 : 0;

    // 3. Maps, apply mode, alpha.
    const auto* pkTexturing =
        pkState
            ? static_cast<const NiTexturingProperty*>(pkState->GetProperty(NiProperty::TEXTURING))
            : nullptr;
    auto map = [&](uint32_t uiSlot) -> const Map*
    { return uiSets && pkTexturing ? Textured(pkTexturing->GetMap(uiSlot)) : nullptr; };
    const Map* pkBase = map(NiTexturingProperty::BASE_INDEX);
    const Map* pkDark = map(NiTexturingProperty::DARK_INDEX);
    const Map* pkDetail = map(NiTexturingProperty::DETAIL_INDEX);
    const Map* pkGloss = map(NiTexturingProperty::GLOSS_INDEX);
    const Map* pkGlow = map(NiTexturingProperty::GLOW_INDEX);
    const auto* pkBump =
        static_cast<const NiTexturingProperty::BumpMap*>(map(NiTexturingProperty::BUMP_INDEX));
    std::vector<const Map*> kDecals;
    if (uiSets && pkTexturing)
        for (uint32_t i = 0; i < pkTexturing->GetDecalMapCount(); ++i)
            if (const Map* pkDecal = Textured(pkTexturing->GetDecalMap(i)))
                kDecals.push_back(pkDecal);
    const uint32_t uiApply = pkTexturing
                                 ? pkTexturing->GetApplyMode()
                                 : static_cast<uint32_t>(NiTexturingProperty::APPLY_MODULATE);

    const auto* pkAlpha =
        pkState ? static_cast<const NiAlphaProperty*>(pkState->GetProperty(NiProperty::ALPHA))
                : nullptr;
    // Blending counts here only if one of its factors reads alpha. Plain additive blending, one
    // and one, does not need the base map's alpha and so does not cost a reserved stage.
    const bool bAlphaBlend =
        pkAlpha && pkAlpha->GetAlphaBlending() &&
        (IsAlphaBased(pkAlpha->GetSrcBlendMode()) || IsAlphaBased(pkAlpha->GetDestBlendMode()));
    const bool bAlphaTest = pkAlpha && pkAlpha->GetAlphaTesting();
    const bool bAlphaUsed = bAlphaBlend || bAlphaTest;
    // Passes that do not draw the base map themselves must still carry its alpha; otherwise a
    // light or glow would also show where the base map is cut out.
    const bool bReserve = bAlphaUsed && pkBase && uiApply != NiTexturingProperty::APPLY_DECAL;
    const bool bFirstStageCond = bAlphaUsed && uiApply != NiTexturingProperty::APPLY_REPLACE;
    // Source factor for the passes that add light: the geometry's own when it is blended, so added
    // light fades with it, and one when it is opaque.
    const uint32_t uiAlphaSrc = bAlphaBlend ? BlendOf(pkAlpha->GetSrcBlendMode()) : D3DBLEND_ONE;
    const uint32_t uiMaxTextures = NiD3DShaderPass::GetMaxSimultaneousTextures();

    // 4. Lighting passes.
    const auto& kClipped = m_akEffects[LIGHTS_CLIPPED];
    const auto& kLights = m_akEffects[LIGHTS];
    const uint32_t L = static_cast<uint32_t>(kClipped.size());
    const uint32_t N = static_cast<uint32_t>(kLights.size());
    // R counts the textures still to place for lighting, a clipped light taking two, and S those
    // for base and detail. bPending says that the diffuse colour has not been worked in yet;
    // replace mode leaves it out.
    uint32_t R = N + 2 * L + (pkDark ? 1 : 0);
    uint32_t S = (pkBase ? 1 : 0) + (pkDetail ? 1 : 0);
    bool bPending = uiApply != NiTexturingProperty::APPLY_REPLACE;
    uint32_t uiClippedNext = 0, uiLightNext = 0;
    bool bDarkPlaced = false;
    // Lights are summed first and the sum is then multiplied by the base map. Example in modulate
    // mode with 4 textures at most, four plain lights and a base map, alpha unused: R = 4, S = 1,
    // X = 2, and 6 do not fit, so the first pass adds up the lights. Then R = 0 and X = 1 fits,
    // and the second pass multiplies the frame by base map times diffuse colour.
    while (bPending || R + S > 0)
    {
        // The diffuse colour needs an extra stage unless it can be multiplied into a lone light
        // or, with no light left, into the base or detail stage.
        const uint32_t X = S + ((bPending && (uiClippedNext < L || R > 1 || S == 0)) ? 1 : 0);
        // Base and detail may share the first pass with all lighting, or a later pass once no
        // lighting is left, since they must multiply the complete sum. With 8 textures, a dark
        // map, two lights, base and detail give R = 3, S = 2, X = 3, and 6 fit.
        const bool bFits = m_uiPassCount == 0 ? (L - uiClippedNext <= 1 && X + R <= uiMaxTextures)
                                              : (R == 0 && X <= uiMaxTextures);
        // With lighting left, the pass adds to the frame; with none left, it multiplies the frame
        // by its colour. A pass that fits everything draws the base map itself and needs no stage
        // kept back for it.
        const bool bFresh =
            R > 0 ? BeginPass(uiAlphaSrc, D3DBLEND_ONE, bFits ? false : bReserve,
                              bFits ? false : bFirstStageCond)
                  : BeginPass(D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, bFits ? false : bReserve,
                              bFits ? false : bFirstStageCond);
        bool bPlaced = false;

        // d. One clipped light.
        if (uiClippedNext < L && HasRoom(1, 1))
        {
            // The clip stage multiplies everything the pass has gathered so far. The clipped light
            // therefore goes in first, before other lights could be cut by its plane, and a pass
            // takes just one.
            NiTextureEffect* pkLight = kClipped[uiClippedNext++];
            if (AddEffectStage(pkLight))
                bPlaced = true;
            if (NiD3DTextureStageSetup* pkClip = AddClipPlaneStage(pkLight))
            {
                pkClip->SetStageState(D3DTSS_COLOROP, D3DTOP_MODULATE);
                pkClip->SetStageState(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            }
            R = R >= 2 ? R - 2 : 0;
        }

        // e. The dark map, then unclipped lights.
        auto lightStage = [&](NiD3DTextureStageSetup* pkStage, uint32_t uiRemaining)
        {
            if (!pkStage)
                return;
            bPlaced = true;
            // The stage is already stored, so an index above 1 means another stage precedes it and
            // the two are added. A pass's first stage has nothing to add to; if it is also the
            // last lighting texture (the count was taken before it was placed), it is multiplied
            // by the diffuse colour here, which saves a stage later.
            if (m_pkOpenPass->GetNextStageIndex() > 1)
                pkStage->SetStageState(D3DTSS_COLOROP, D3DTOP_ADD);
            else if (bPending && uiRemaining < 2)
            {
                pkStage->SetStageState(D3DTSS_COLOROP, D3DTOP_MODULATE);
                pkStage->SetStageState(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
                pkStage->SetStageState(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
                pkStage->SetStageState(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
                bPending = false;
            }
        };
        auto remaining = [&]()
        { return (L - uiClippedNext) + (N - uiLightNext) + (pkDark && !bDarkPlaced ? 1 : 0); };
        if (pkDark && !bDarkPlaced && HasRoom(1, 1))
        {
            // Counted before the dark map is marked as placed, so that it includes itself: 1 means
            // it is the only lighting texture left.
            const uint32_t uiLeft = remaining();
            bDarkPlaced = true;
            lightStage(AddMapStage(pkDark, TexCoord(pkDark)), uiLeft);
            R = R ? R - 1 : 0;
        }
        while (uiLightNext < N && HasRoom(1, 1))
        {
            const uint32_t uiLeft = remaining();
            lightStage(AddEffectStage(kLights[uiLightNext++]), uiLeft);
            R = R ? R - 1 : 0;
        }

        // f. Base, detail and the combination with the lit colour.
        if (bFits)
        {
            if (pkBase)
            {
                // Asked before the base stage is added, because adding it moves the index on.
                const bool bAfter = m_pkOpenPass && m_pkOpenPass->GetNextStageIndex() > 0;
                if (NiD3DTextureStageSetup* pkStage = AddMapStage(pkBase, TexCoord(pkBase)))
                {
                    bPlaced = true;
                    if (bAfter)
                    {
                        // The light gathered so far is multiplied by the base map. Diffuse alpha
                        // is multiplied in only if the diffuse colour was already used up by a
                        // light; if it is still pending, the separate diffuse stage below deals
                        // with it.
                        pkStage->SetStageState(D3DTSS_COLOROP, D3DTOP_MODULATE);
                        pkStage->SetStageState(D3DTSS_ALPHAOP, bFirstStageCond && !bPending
                                                                   ? D3DTOP_MODULATE
                                                                   : D3DTOP_SELECTARG1);
                    }
                    else if (bPending)
                    {
                        // With no light before it, the base stage takes in the diffuse colour
                        // itself.
                        pkStage->SetStageState(D3DTSS_COLOROP, D3DTOP_MODULATE);
                        pkStage->SetStageState(D3DTSS_ALPHAOP, D3DTOP_MODULATE);
                        pkStage->SetStageState(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
                        pkStage->SetStageState(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
                        bPending = false;
                    }
                    else
                    {
                        pkStage->SetStageState(D3DTSS_COLOROP, D3DTOP_SELECTARG1);
                        pkStage->SetStageState(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
                    }
                }
            }
            if (pkDetail)
            {
                const bool bFirst = m_pkOpenPass && m_pkOpenPass->GetNextStageIndex() == 0;
                if (NiD3DTextureStageSetup* pkStage = AddMapStage(pkDetail, TexCoord(pkDetail)))
                {
                    bPlaced = true;
                    // Doubling makes mid-grey neutral: a detail value of 0.5 gives 2 x 0.5 = 1 and
                    // leaves the colour as it was, darker values darken and brighter ones
                    // brighten.
                    pkStage->SetStageState(D3DTSS_COLOROP, D3DTOP_MODULATE2X);
                    if (bFirst)
                    {
                        pkStage->SetStageState(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
                        pkStage->SetStageState(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
                        pkStage->SetStageState(D3DTSS_ALPHAOP, D3DTOP_MODULATE2X);
                        bPending = false;
                    }
                }
            }
            if (bPending)
            {
                // The diffuse colour found no stage to join. After other stages in modulate mode
                // it multiplies their result; as the first stage it is the pass's colour.
                const bool bAfter = m_pkOpenPass && m_pkOpenPass->GetNextStageIndex() > 0;
                if (NiD3DTextureStageSetup* pkStage = AddMapStage(nullptr, 0))
                {
                    bPlaced = true;
                    const uint32_t uiOp = bAfter && uiApply == NiTexturingProperty::APPLY_MODULATE
                                              ? D3DTOP_MODULATE
                                              : D3DTOP_SELECTARG1;
                    pkStage->SetStageState(D3DTSS_COLOROP, uiOp);
                    pkStage->SetStageState(D3DTSS_ALPHAOP, uiOp);
                }
            }
            bPending = false;
            // The pass stays open on purpose, so that decals, shadows, glow or fog maps can still
            // join it.
            S = 0;
        }
        else
            FinishPass(pkBase);
        // Nothing placed in a fresh or finished pass: more passes would not place more.
        if (!bPlaced && (bFits || bFresh))
            break;
    }

    // 5. Decals.
    const bool bBlendTextureAlpha = m_bSupportsBlendTextureAlpha && m_bUseBlendTextureAlpha;
    size_t uiDecal = 0;
    if (!kDecals.empty())
    {
        // An opaque geometry in replace mode can take decals inside its first pass, each laid over
        // the colour so far by its own alpha. Otherwise the open pass is closed and decals are
        // blended over the frame in passes of their own.
        if (bBlendTextureAlpha && m_uiPassCount == 0 && !bAlphaUsed &&
            uiApply == NiTexturingProperty::APPLY_REPLACE)
        {
            while (uiDecal < kDecals.size() && HasRoom(1, 1))
            {
                NiD3DTextureStageSetup* pkStage =
                    AddMapStage(kDecals[uiDecal], TexCoord(kDecals[uiDecal]));
                ++uiDecal;
                if (pkStage)
                    pkStage->SetStageState(D3DTSS_COLOROP, D3DTOP_BLENDTEXTUREALPHA);
            }
            if (uiDecal < kDecals.size())
                FinishPass(nullptr);
        }
        else
            FinishPass(pkBase);
        while (uiDecal < kDecals.size())
        {
            BeginPass(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false, false);
            NiD3DTextureStageSetup* pkStage =
                AddMapStage(kDecals[uiDecal], TexCoord(kDecals[uiDecal]));
            ++uiDecal;
            if (!pkStage)
            {
                // A fresh pass without room for one decal means the next would have none either,
                // so the rest are given up.
                FinishPass(nullptr);
                break;
            }
            if (bBlendTextureAlpha && uiApply == NiTexturingProperty::APPLY_REPLACE)
            {
                // Several decals share this pass. The first one's colour is weighted by its own
                // alpha, later ones are blended over it and their alphas are added, so the frame
                // blend sees the joint coverage: alphas of 0.25 and 0.5 give 0.75.
                pkStage->SetStageState(D3DTSS_COLOROP, D3DTOP_MODULATE);
                pkStage->SetStageState(D3DTSS_COLORARG2, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE);
                pkStage->SetStageState(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
                while (uiDecal < kDecals.size() && HasRoom(1, 1))
                {
                    NiD3DTextureStageSetup* pkMore =
                        AddMapStage(kDecals[uiDecal], TexCoord(kDecals[uiDecal]));
                    ++uiDecal;
                    if (pkMore)
                    {
                        pkMore->SetStageState(D3DTSS_COLOROP, D3DTOP_BLENDTEXTUREALPHA);
                        pkMore->SetStageState(D3DTSS_ALPHAOP, D3DTOP_ADD);
                    }
                }
            }
            else if (uiApply != NiTexturingProperty::APPLY_REPLACE)
            {
                // Outside replace mode a decal is lit like the surface: colour and alpha are both
                // multiplied by the diffuse colour, and each decal has its own pass.
                pkStage->SetStageState(D3DTSS_COLOROP, D3DTOP_MODULATE);
                pkStage->SetStageState(D3DTSS_ALPHAOP, D3DTOP_MODULATE);
                pkStage->SetStageState(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
                pkStage->SetStageState(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
            }
            else
                pkStage->SetStageState(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            FinishPass(nullptr);
        }
    }

    // 6. Projected shadows.
    const auto& kClippedShadows = m_akEffects[SHADOWS_CLIPPED];
    const auto& kShadows = m_akEffects[SHADOWS];
    if (!kClippedShadows.empty() || !kShadows.empty())
    {
        // Shadows darken by multiplying. They may join the first pass, where that darkens the
        // whole result, or a pass that itself multiplies the frame. In an additive pass they would
        // darken just what that pass adds.
        const bool bBlendsShadow =
            !m_pkOpenPass || m_uiPassCount == 0 || OpenPassBlends(D3DBLEND_ZERO, D3DBLEND_SRCCOLOR);
        if (!kClippedShadows.empty() || !bBlendsShadow)
            FinishPass(pkBase);
        size_t uiClip = 0, uiFree = 0;
        while (uiClip < kClippedShadows.size() || uiFree < kShadows.size())
        {
            // Does nothing if the pass before was left open, and that is how unclipped shadows
            // join it.
            BeginPass(D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, bReserve, bFirstStageCond);
            bool bPlaced = false;
            if (uiClip < kClippedShadows.size())
            {
                NiTextureEffect* pkShadow = kClippedShadows[uiClip++];
                if (AddEffectStage(pkShadow))
                    bPlaced = true;
                // Added, not multiplied: where the clip texture is bright the sum goes towards
                // white, and multiplying the frame by white leaves it unshadowed. It changes the
                // whole pass so far, so a clipped shadow has to come first.
                if (NiD3DTextureStageSetup* pkClip = AddClipPlaneStage(pkShadow))
                    pkClip->SetStageState(D3DTSS_COLOROP, D3DTOP_ADD);
            }
            while (uiFree < kShadows.size() && HasRoom(1, 1))
            {
                const bool bAfter = m_pkOpenPass->GetNextStageIndex() > 0;
                if (NiD3DTextureStageSetup* pkStage = AddEffectStage(kShadows[uiFree]))
                {
                    bPlaced = true;
                    if (bAfter)
                        pkStage->SetStageState(D3DTSS_COLOROP, D3DTOP_MODULATE);
                }
                ++uiFree;
            }
            const bool bMore = uiClip < kClippedShadows.size() || uiFree < kShadows.size();
            // The last shadow pass is left open for the steps that follow.
            if (bMore)
                FinishPass(pkBase);
            if (!bPlaced && bMore)
                break;
        }
    }

    // 7. The environment map.
    if (!m_akEffects[ENVIRONMENT_MAPS].empty())
    {
        NiTextureEffect* pkEnv = m_akEffects[ENVIRONMENT_MAPS].front();
        bool bGloss = pkGloss != nullptr;
        bool bBump = pkBump && m_uiBumpOp != 1;
        // Stages needed in one pass: the environment map, its optional gloss and bump maps and the
        // one kept for the base map's alpha. If something has to go, gloss goes before bump.
        uint32_t uiNeeded = 1 + (bGloss ? 1 : 0) + (bBump ? 1 : 0) + (bReserve ? 1 : 0);
        while (uiNeeded > NiD3DShaderPass::GetMaxTextureStages() && uiNeeded > uiMaxTextures &&
               (bGloss || bBump))
        {
            if (bGloss)
                bGloss = false;
            else
                bBump = false;
            --uiNeeded;
        }
        // The gloss map multiplies all that its pass has gathered, so with gloss the environment
        // map needs a pass to itself. Without gloss it can join an open pass that adds to the
        // frame and has enough room.
        if (bGloss || (m_pkOpenPass && !OpenPassBlends(D3DBLEND_ONE, D3DBLEND_ONE)) ||
            (m_pkOpenPass && (m_uiStagesLeft < uiNeeded || m_uiTexturesLeft < uiNeeded)))
            FinishPass(pkBase);
        const bool bWasOpen = m_pkOpenPass != nullptr;
        BeginPass(uiAlphaSrc, D3DBLEND_ONE, bReserve, bFirstStageCond);
        // A bump stage shifts the coordinates of the stage after it, so the environment map must
        // follow directly, and bump is used only if there is room for both.
        if (bBump && m_uiStagesLeft > 1 && m_uiTexturesLeft > 1)
            AddBumpStage(pkBump, TexCoord(pkBump));
        // In a pass that was already open the reflection is added to its colours; in a new one it
        // is the first colour, or follows the bump stage.
        if (NiD3DTextureStageSetup* pkStage = AddEffectStage(pkEnv))
            if (bWasOpen)
                pkStage->SetStageState(D3DTSS_COLOROP, D3DTOP_ADD);
        if (bGloss)
            if (NiD3DTextureStageSetup* pkStage = AddMapStage(pkGloss, TexCoord(pkGloss)))
                pkStage->SetStageState(D3DTSS_COLOROP, D3DTOP_MODULATE);
    }

    // 8. The glow map.
    if (pkGlow)
    {
        // Glow is light added on top, so it can go into an open additive pass; otherwise it gets
        // its own additive pass with the glow colour alone.
        if (OpenPassBlends(D3DBLEND_ONE, D3DBLEND_ONE) && HasRoom(1, 1))
        {
            if (NiD3DTextureStageSetup* pkStage = AddMapStage(pkGlow, TexCoord(pkGlow)))
                pkStage->SetStageState(D3DTSS_COLOROP, D3DTOP_ADD);
        }
        else
        {
            FinishPass(pkBase);
            BeginPass(uiAlphaSrc, D3DBLEND_ONE, bReserve, bFirstStageCond);
            if (NiD3DTextureStageSetup* pkStage = AddMapStage(pkGlow, TexCoord(pkGlow)))
                pkStage->SetStageState(D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        }
    }

    // 9. Fog maps.
    const auto& kFogMaps = m_akEffects[FOG_MAPS];
    size_t uiFog = 0;
    // In the first pass a fog map can be blended over the colour by its own alpha, so it needs no
    // extra pass. Those left over are blended over the frame below, one per pass.
    if (m_bSupportsBlendTextureAlpha && m_uiPassCount == 0)
        while (uiFog < kFogMaps.size() && HasRoom(1, 1))
            if (NiD3DTextureStageSetup* pkStage = AddEffectStage(kFogMaps[uiFog++]))
                pkStage->SetStageState(D3DTSS_COLOROP, D3DTOP_BLENDTEXTUREALPHA);
    if (uiFog < kFogMaps.size())
    {
        if (!(OpenPassBlends(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA) && HasRoom(1, 1)))
            FinishPass(nullptr);
        while (uiFog < kFogMaps.size())
        {
            BeginPass(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, bReserve, bFirstStageCond);
            // Alpha comes from the fog map itself, because the frame blend uses it as the amount
            // of fog.
            if (NiD3DTextureStageSetup* pkStage = AddEffectStage(kFogMaps[uiFog]))
                pkStage->SetStageState(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            ++uiFog;
            FinishPass(nullptr);
        }
    }

    // 10.
    FinishPass(pkBase);
    // Replace mode without a usable base map (or without coordinate sets) would build no pass
    // at all and the geometry would vanish: it is drawn with its lit colour instead.
    if (m_uiPassCount == 0 && BeginPass(D3DBLEND_ONE, D3DBLEND_ZERO, false, true))
    {
        AddMapStage(nullptr, 0);
        FinishPass(nullptr);
    }
    // The fog step needs the final number of passes, so it comes after the last one has been
    // closed.
    FogPasses(pkState, pkBase, bAlphaUsed, uiApply);
    return 0;
}

void NiD3DDefaultShader::FogPasses(const RenderPropertyState* pkState, const Map* pkBaseMap,
                                   bool bAlphaUsed, uint32_t uiApplyMode)
{
    const auto* pkFog =
        pkState ? static_cast<const NiFogProperty*>(pkState->GetProperty(NiProperty::FOG))
                : nullptr;
    // A single pass is left to the device's normal fog. With several passes, fogging each to the
    // fog colour would add that colour more than once. So passes that add light fade to black
    // instead, and one last pass adds the fog colour. If a fraction 0.75 of the surface stays
    // visible, the passes give 0.75 of its colour and the last adds 0.25 of the fog colour, as
    // normal fog would.
    if (m_uiPassCount <= 1 || !pkFog || !pkFog->GetFog())
        return;
    const uint32_t uiFogColor = m_pkRenderState ? m_pkRenderState->GetFogColor() : 0xFF000000;

    // Which passes keep fog.
    if (m_kFogPassFlags.size() < m_uiPassCount)
        m_kFogPassFlags.resize(m_uiPassCount);
    std::fill(m_kFogPassFlags.begin(), m_kFogPassFlags.begin() + m_uiPassCount, true);
    // Starts at 1 because BeginPass stores no blend factors for the first pass. A pass without
    // stored factors reads as 0 for both and keeps its fog.
    for (uint32_t i = 1; i < m_uiPassCount; ++i)
    {
        NiD3DStateGroup* pkGroup = GetPass(i) ? GetPass(i)->GetRenderStateGroup() : nullptr;
        uint32_t uiSrc = 0, uiDst = 0;
        bool bRestore = false;
        if (pkGroup)
        {
            pkGroup->GetState(D3DRS_SRCBLEND, uiSrc, bRestore);
            pkGroup->GetState(D3DRS_DESTBLEND, uiDst, bRestore);
        }
        const bool bColourBased = uiSrc == D3DBLEND_SRCCOLOR || uiSrc == D3DBLEND_INVSRCCOLOR ||
                                  uiDst == D3DBLEND_INVSRCCOLOR || uiDst == D3DBLEND_DESTCOLOR;
        if (bColourBased)
            continue;
        // A pass that multiplies the frame must not be fogged: the frame has already faded with
        // distance, and a factor fading to black would darken it a second time.
        if (uiSrc == D3DBLEND_ZERO || uiSrc == D3DBLEND_DESTCOLOR)
            m_kFogPassFlags[i] = false;
        else if (uiDst == D3DBLEND_ZERO || uiDst == D3DBLEND_SRCCOLOR)
        {
            // This pass replaces or scales what is in the frame by its own output, so fog is taken
            // off all earlier passes and left to this one.
            for (uint32_t j = 0; j < i; ++j)
                m_kFogPassFlags[j] = false;
            m_kFogPassFlags[i] = true;
        }
    }
    for (uint32_t i = 0; i < m_uiPassCount; ++i)
    {
        NiD3DShaderPass* pkPass = GetPass(i);
        if (!pkPass)
            continue;
        NiD3DStateGroup* pkGroup = pkPass->GetRenderStateGroup();
        if (!pkGroup)
        {
            // The first pass in particular may have no state group yet, since BeginPass makes one
            // for later passes only.
            pkGroup = NiD3DStateGroup::AcquireStateGroup();
            pkPass->SetRenderStateGroup(pkGroup);
        }
        if (m_kFogPassFlags[i])
        {
            pkGroup->SetState(D3DRS_FOGENABLE, 1, true);
            // Black, so that the pass fades out with distance and the real fog colour is left to
            // the final pass.
            pkGroup->SetState(D3DRS_FOGCOLOR, 0xFF000000, true);
        }
        else
            pkGroup->SetState(D3DRS_FOGENABLE, 0, true);
    }

    // One more pass adds the fog colour.
    const auto* pkAlpha =
        pkState ? static_cast<const NiAlphaProperty*>(pkState->GetProperty(NiProperty::ALPHA))
                : nullptr;
    BeginPass(pkAlpha ? BlendOf(pkAlpha->GetSrcBlendMode()) : D3DBLEND_ONE, D3DBLEND_ONE, false,
              false);
    // The base map is used here for its alpha alone, so fog is added only where the surface is
    // visible.
    const Map* pkStageMap =
        bAlphaUsed && pkBaseMap && uiApplyMode != NiTexturingProperty::APPLY_DECAL ? pkBaseMap
                                                                                   : nullptr;
    if (NiD3DTextureStageSetup* pkStage = AddMapStage(pkStageMap, TexCoord(pkStageMap)))
    {
        // The colour is the constant texture factor, set to black below. Device fog then mixes in
        // the fog colour, and what the pass adds is the fog colour times the amount of fog.
        pkStage->SetStageState(D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pkStage->SetStageState(D3DTSS_COLORARG1, D3DTA_TFACTOR);
        if (bAlphaUsed && uiApplyMode != NiTexturingProperty::APPLY_REPLACE)
        {
            // With a map, alpha is map alpha times diffuse alpha; without one, diffuse alpha
            // alone.
            pkStage->SetStageState(D3DTSS_ALPHAOP,
                                   pkStageMap ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
            pkStage->SetStageState(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        }
        else
            pkStage->SetStageState(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    }
    if (m_pkOpenPass)
    {
        NiD3DStateGroup* pkGroup = m_pkOpenPass->GetRenderStateGroup();
        if (!pkGroup)
        {
            pkGroup = NiD3DStateGroup::AcquireStateGroup();
            m_pkOpenPass->SetRenderStateGroup(pkGroup);
        }
        pkGroup->SetState(D3DRS_TEXTUREFACTOR, 0xFF000000, true);
        pkGroup->SetState(D3DRS_FOGENABLE, 1, true);
        pkGroup->SetState(D3DRS_FOGCOLOR, uiFogColor, true);
    }
    // The final pass is still open and sits at index m_uiPassCount, so its flag is set before
    // FinishPass raises the count.
    if (m_kFogPassFlags.size() < m_uiPassCount + 1)
        m_kFogPassFlags.resize(m_uiPassCount + 1);
    m_kFogPassFlags[m_uiPassCount] = true;
    FinishPass(nullptr);
}
