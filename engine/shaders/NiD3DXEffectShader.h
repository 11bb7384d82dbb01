/*
 * Declares a shader whose passes, states and programs come from an effect technique, so two of the
 * base class's pipeline steps are reduced to stubs that return 0. The technique, implementation
 * number, bone palette and vertex processing mode are configured through setters, and the
 * technique must be in place before Initialize, which reaches the effect through it. The effect
 * interface and technique handle exist only between restoring and releasing the device objects,
 * while the configured values survive a release.
 */
#pragma once
// The Direct3D shader that draws a geometry with one technique of an effect: the effect picks
// the passes, the technique's parameters get their values before each pass and every state the
// effect sets goes through the effect state manager into the renderer's caches. Its vertex
// declaration comes from the input semantics of the technique's vertex programs.
#include "engine/dx9/NiD3DShader.h"
#include "platform/d3dx9/D3DXShader.h"

namespace platform
{
class ID3DXBaseEffect;
class ID3DXEffect;
} // namespace platform
class NiD3DXEffectTechnique;

class NiD3DXEffectShader : public NiD3DShader
{
    NiDeclareRTTI;

public:
    NiD3DXEffectShader();
    ~NiD3DXEffectShader() override;

    bool SetupGeometry(NiGeometry* pkGeometry) override;
    bool Initialize(NiDX9Renderer* pkRenderer) override;
    // Besides the base class work this selects the technique on the effect, so it must come before
    // FirstPass.
    uint32_t PreProcessPipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                NiGeometryBufferData* pkData, const RenderPropertyState* pkState,
                                const DynamicEffectSet* pkEffects, const SpatialTransform& kWorld,
                                const BoundingSphere& kBound) override;
    // Nothing is prepared here, since the effect brings its own passes and states.
    uint32_t PreparePipeline(NiGeometry*, NiSkinInstance*, NiGeometryBufferData*,
                             const RenderPropertyState*, const DynamicEffectSet*,
                             const SpatialTransform&, const BoundingSphere&) override
    {
        return 0;
    }
    // The states of a pass are applied when SetupShaderPrograms begins that pass, so this step has
    // no work.
    uint32_t SetupPassStates(NiGeometry*, NiSkinInstance*, NiGeometryBufferData*,
                             const RenderPropertyState*, const DynamicEffectSet*,
                             const SpatialTransform&, const BoundingSphere&) override
    {
        return 0;
    }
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
    uint32_t PostRender(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                        const Partition* pkPartition, NiGeometryBufferData* pkData,
                        const RenderPropertyState* pkState, const DynamicEffectSet* pkEffects,
                        const SpatialTransform& kWorld, const BoundingSphere& kBound) override;
    uint32_t PostProcessPipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                 NiGeometryBufferData* pkData, const RenderPropertyState* pkState,
                                 const DynamicEffectSet* pkEffects, const SpatialTransform& kWorld,
                                 const BoundingSphere& kBound) override;
    // Returns the number of passes, and NextPass the number still to draw; 0 ends the loop in both
    // cases.
    uint32_t FirstPass() override;
    uint32_t NextPass() override;
    void HandleDeviceLost() override;
    void HandleDeviceReset() override;
    void ReleaseDeviceObjects() override;
    void RestoreDeviceObjects() override;
    bool AllPassesHaveVertexShader() const override;
    bool AnyPassHasVertexShader() const override;
    bool AllPassesHavePixelShader() const override;
    bool AnyPassHasPixelShader() const override;

    // Stores the pointer without fetching anything. The handle and interface follow only with the
    // next RestoreDeviceObjects.
    void SetTechnique(NiD3DXEffectTechnique* pkTechnique) { m_pkTechnique = pkTechnique; }
    NiD3DXEffectTechnique* GetTechnique() const { return m_pkTechnique; }
    // Null until the device objects are restored and again after they are released.
    platform::D3DXHANDLE GetTechniqueHandle() const { return m_hTechnique; }
    // The caller gets no reference of its own, and the pointer becomes null when the device
    // objects are released.
    platform::ID3DXEffect* GetEffectInterface() const { return m_pkEffectInterface; }
    // Takes part in the technique lookup of RestoreDeviceObjects, so a change has no effect on a
    // handle already fetched.
    void SetEffectImplementation(uint32_t uiImplementation)
    {
        m_uiEffectImplementation = uiImplementation;
    }
    uint32_t GetEffectImplementation() const { return m_uiEffectImplementation; }
    // Both values are handed to the renderer's bone matrix calculation in the first pass of a
    // skinned, partitioned draw whose pass has a vertex shader.
    void SetBonePalette(uint32_t uiRows, bool bWorldSpace)
    {
        m_uiPaletteRows = uiRows;
        m_bWorldSpacePalette = bWorldSpace;
    }
    uint32_t GetPaletteRows() const { return m_uiPaletteRows; }
    bool GetWorldSpacePalette() const { return m_bWorldSpacePalette; }
    // The render state receives this flag in every pass, but the declaration takes it only while
    // being built. It should therefore be set before the declaration exists.
    void SetSoftwareVertexProcessing(bool bSoftware) { m_bSoftwareVP = bSoftware; }
    bool GetSoftwareVertexProcessing() const { return m_bSoftwareVP; }

private:
    // Called from both SetupGeometry and RestoreDeviceObjects, because either may be the first
    // moment at which effect, handle and renderer are all present.
    void BuildDeclaration();

    NiD3DXEffectTechnique* m_pkTechnique = nullptr; // the technique holds the shader
    // Valid only for the effect it was fetched from, so it is cleared and fetched along with the
    // interface.
    platform::D3DXHANDLE m_hTechnique = nullptr;
    platform::ID3DXBaseEffect* m_pkEffect = nullptr;      // the file's
    platform::ID3DXEffect* m_pkEffectInterface = nullptr; // counted
    uint32_t m_uiEffectImplementation = 0;
    uint32_t m_uiPaletteRows = 0;
    bool m_bWorldSpacePalette = false;
    bool m_bSoftwareVP = false;
};

typedef NiPointer<NiD3DXEffectShader> NiD3DXEffectShaderPtr;
