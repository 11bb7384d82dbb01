#pragma once
// A shader made of an ordered array of passes, shader-wide render states and constant maps and
// an optional vertex declaration: it implements the per-geometry steps of the shader interface
// on top of its passes. The fixed-function default shader and the file-based shaders derive
// from it.
#include "engine/dx9/NiD3DShaderInterface.h"

#include <vector>

class NiD3DShaderConstantMap;
class NiD3DShaderPass;
class NiD3DStateGroup;

class NiD3DShader : public NiD3DShaderInterface
{
    NiDeclareRTTI;

public:
    NiD3DShader();
    ~NiD3DShader() override;

    bool SetupGeometry(NiGeometry* pkGeometry) override;
    // False for a null renderer.
    bool Initialize(NiDX9Renderer* pkRenderer) override;
    uint32_t PreProcessPipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                NiGeometryBufferData* pkData, const RenderPropertyState* pkState,
                                const DynamicEffectSet* pkEffects, const SpatialTransform& kWorld,
                                const BoundingSphere& kBound) override;
    uint32_t SetupPassStates(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                             NiGeometryBufferData* pkData, const RenderPropertyState* pkState,
                             const DynamicEffectSet* pkEffects, const SpatialTransform& kWorld,
                             const BoundingSphere& kBound) override;
    uint32_t SetupTransformations(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                  const Partition* pkPartition, NiGeometryBufferData* pkData,
                                  const RenderPropertyState* pkState,
                                  const DynamicEffectSet* pkEffects, const SpatialTransform& kWorld,
                                  const BoundingSphere& kBound) override;
    uint32_t SetupShaderPrograms(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                 const Partition* pkPartition, NiGeometryBufferData* pkData,
                                 const RenderPropertyState* pkState,
                                 const DynamicEffectSet* pkEffects, const SpatialTransform& kWorld,
                                 const BoundingSphere& kBound) override;
    NiGeometryBufferData* PrepareGeometry(NiGeometry* pkGeometry, const Partition* pkPartition,
                                          NiGeometryBufferData* pkData,
                                          const RenderPropertyState* pkState) override;
    uint32_t PostProcessPipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                 NiGeometryBufferData* pkData, const RenderPropertyState* pkState,
                                 const DynamicEffectSet* pkEffects, const SpatialTransform& kWorld,
                                 const BoundingSphere& kBound) override;
    uint32_t FirstPass() override;
    uint32_t NextPass() override;
    NiD3DShaderDeclaration* GetShaderDeclaration() const override;
    void SetShaderDeclaration(NiD3DShaderDeclaration* pkDeclaration) override;
    void ReleaseDeviceObjects() override;
    void RestoreDeviceObjects() override;
    bool AllPassesHaveVertexShader() const override;
    bool AnyPassHasVertexShader() const override;
    bool AllPassesHavePixelShader() const override;
    bool AnyPassHasPixelShader() const override;
    void ClearPasses();

    // Building.
    void SetUsesNiRenderState(bool bUses) { m_bUsesNiRenderState = bUses; }
    bool GetUsesNiRenderState() const { return m_bUsesNiRenderState; }
    void SetUsesNiLightState(bool bUses) { m_bUsesNiLightState = bUses; }
    bool GetUsesNiLightState() const { return m_bUsesNiLightState; }
    NiD3DStateGroup* GetRenderStateGroup() const { return m_pkRenderStates; }
    void SetRenderStateGroup(NiD3DStateGroup* pkGroup); // the old one goes back to its pool
    void SetPixelConstantMap(NiD3DShaderConstantMap* pkMap);
    void SetVertexConstantMap(NiD3DShaderConstantMap* pkMap);
    // Stores the pass at the index (growing the array) and counts the passes up to it.
    void SetPass(uint32_t uiIndex, NiD3DShaderPass* pkPass);
    NiD3DShaderPass* GetPass(uint32_t uiIndex) const;
    uint32_t GetPassCount() const { return m_uiPassCount; }
    uint32_t GetCurrentPassIndex() const { return m_uiCurrentPass; }
    NiD3DShaderPass* GetCurrentPass() const;

protected:
    // Hands the effects and the state's texturing and vertex-colour properties to the
    // renderer's light manager, when there is one.
    void SetLightState(const RenderPropertyState* pkState, const DynamicEffectSet* pkEffects);

    bool m_bUsesNiRenderState = false;
    bool m_bUsesNiLightState = false;
    NiPointer<NiD3DShaderDeclaration> m_spDeclaration;
    NiD3DStateGroup* m_pkRenderStates = nullptr;
    NiPointer<NiD3DShaderConstantMap> m_spPixelConstantMap;
    NiPointer<NiD3DShaderConstantMap> m_spVertexConstantMap;
    uint32_t m_uiCurrentPass = 0;
    uint32_t m_uiPassCount = 0;
    NiPointer<NiD3DShaderPass> m_spCurrentPass;
    std::vector<NiPointer<NiD3DShaderPass>> m_kPasses;
};

typedef NiPointer<NiD3DShader> NiD3DShaderPtr;
