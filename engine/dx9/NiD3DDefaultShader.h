#pragma once
// The fixed-function shader the renderer draws every geometry with that carries no shader of
// its own. For each geometry it rebuilds its passes from the texturing property (base, dark,
// detail, gloss, glow, bump and decal maps and the apply mode), the texture effects that reach
// the geometry (projected lights and shadows with or without clipping plane, environment and
// fog maps), the alpha property and the fog property, fitting as many maps into a pass as the
// device's stages allow and blending further passes into the frame buffer.
#include "engine/dx9/NiD3DShader.h"
#include "engine/main/NiTexturingProperty.h"

#include <vector>

class NiD3DTextureStageSetup;
class NiTextureEffect;

class NiD3DDefaultShader : public NiD3DShader
{
    NiDeclareRTTI;

public:
    NiD3DDefaultShader();
    ~NiD3DDefaultShader() override;

    bool Initialize(NiDX9Renderer* pkRenderer) override;
    uint32_t PreProcessPipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                NiGeometryBufferData* pkData, const RenderPropertyState* pkState,
                                const DynamicEffectSet* pkEffects, const SpatialTransform& kWorld,
                                const BoundingSphere& kBound) override;
    uint32_t PreparePipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                             NiGeometryBufferData* pkData, const RenderPropertyState* pkState,
                             const DynamicEffectSet* pkEffects, const SpatialTransform& kWorld,
                             const BoundingSphere& kBound) override;
    uint32_t PostProcessPipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                 NiGeometryBufferData* pkData, const RenderPropertyState* pkState,
                                 const DynamicEffectSet* pkEffects, const SpatialTransform& kWorld,
                                 const BoundingSphere& kBound) override;

    // At the start of every frame: the effect lists are refilled by the first geometry.
    void ClearEffectLists();
    // 0xFFFFFFFF (no passes) without usable geometry or renderer data; else 0.
    uint32_t ConstructPipeline(NiGeometry* pkGeometry, NiGeometryBufferData* pkData,
                               const RenderPropertyState* pkState,
                               const DynamicEffectSet* pkEffects);

    // Sphere maps: the camera-based generator (default) or the constant one.
    void SetUseAlternateSphereMap(bool bOn) { m_bAlternateSphereMap = bOn; }
    void SetUseBlendTextureAlpha(bool bOn) { m_bUseBlendTextureAlpha = bOn; }
    bool GetSupportsBlendTextureAlpha() const { return m_bSupportsBlendTextureAlpha; }
    uint32_t GetBumpOp() const { return m_uiBumpOp; }
    uint32_t GetMaxTexCoordIndex() const { return m_uiMaxTexCoordIndex; }
    // Fog of the pass after the multi-pass fog decision.
    bool GetFogPassFlag(uint32_t uiPass) const
    {
        return uiPass < m_kFogPassFlags.size() && m_kFogPassFlags[uiPass];
    }
    uint32_t GetEffectCount(uint32_t uiList) const
    {
        return uiList < LIST_COUNT ? static_cast<uint32_t>(m_akEffects[uiList].size()) : 0;
    }

    enum EffectList : uint32_t
    {
        LIGHTS_CLIPPED = 0,
        LIGHTS,
        SHADOWS_CLIPPED,
        SHADOWS,
        ENVIRONMENT_MAPS,
        FOG_MAPS,
        LIST_COUNT
    };

public:
    typedef NiTexturingProperty::Map Map;

private:
    void FillEffectLists(const DynamicEffectSet* pkEffects);
    bool BeginPass(uint32_t uiSrcBlend, uint32_t uiDstBlend, bool bReserve, bool bFirstStage);
    void FinishPass(const Map* pkBaseMap);
    NiD3DTextureStageSetup* AddMapStage(const Map* pkMap, uint32_t uiTexCoordSet);
    NiD3DTextureStageSetup* AddBumpStage(const NiTexturingProperty::BumpMap* pkBump,
                                         uint32_t uiTexCoordSet);
    NiD3DTextureStageSetup* AddEffectStage(const NiTextureEffect* pkEffect);
    NiD3DTextureStageSetup* AddClipPlaneStage(const NiTextureEffect* pkEffect);
    NiD3DTextureStageSetup* StoreStage(NiD3DTextureStageSetup* pkStage);
    void SetTexturedOps(NiD3DTextureStageSetup* pkStage);
    void GenerateCoordinates(NiD3DTextureStageSetup* pkStage, const NiTextureEffect* pkEffect);
    void FogPasses(const RenderPropertyState* pkState, const Map* pkBaseMap, bool bAlphaUsed,
                   uint32_t uiApplyMode);
    uint32_t TexCoord(const Map* pkMap) const;
    bool HasRoom(uint32_t uiStages, uint32_t uiTextures) const
    {
        return m_pkOpenPass && m_uiStagesLeft >= uiStages && m_uiTexturesLeft >= uiTextures;
    }
    bool OpenPassBlends(uint32_t uiSrc, uint32_t uiDst) const
    {
        return m_pkOpenPass && m_uiOpenSrc == uiSrc && m_uiOpenDst == uiDst;
    }

    std::vector<NiTextureEffect*> m_akEffects[LIST_COUNT];
    uint32_t m_uiMaxTexCoordIndex = 0;
    bool m_bReserveBaseStage = false;
    bool m_bFirstStage = false;
    uint32_t m_uiStagesLeft = 0;
    uint32_t m_uiTexturesLeft = 0;
    uint32_t m_uiSavedLighting = 0;
    std::vector<bool> m_kFogPassFlags;
    bool m_bSupportsBlendTextureAlpha = false;
    uint32_t m_uiBumpOp = 1;
    bool m_bUseBlendTextureAlpha = true;
    const DynamicEffectSet* m_pkLastEffectState = nullptr;
    bool m_bEffectListsValid = false;
    bool m_bAlternateSphereMap = false;

    // The pass being built.
    NiD3DShaderPass* m_pkOpenPass = nullptr;
    uint32_t m_uiOpenSrc = 0;
    uint32_t m_uiOpenDst = 0;
};

typedef NiPointer<NiD3DDefaultShader> NiD3DDefaultShaderPtr;
