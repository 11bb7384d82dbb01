#pragma once
// Every drawable leaf of the scene graph: a scene object with shared model data, the render
// state and the dynamic effects that the downward passes stored in it, and the frustum planes
// it still intersected when it was last found visible. When visible it is handed to the
// renderer's sorter, or drawn at once (RenderImmediate).
//
// TODO: only the scene-pass part exists so far. The skin instance, the shader binding,
// ApplyTransform, SetConsistencyFromControllers, CalculateNormals, the stream block and the
// viewer lines come with geometry; the concrete shapes add their draw calls there.
#include "engine/main/NiAVObject.h"

#include <cstdint>

class DynamicEffectSet;
class NiGeometryData;
class RenderPropertyState;

class NiGeometry : public NiAVObject
{
    NiDeclareRTTI

        public : ~NiGeometry() override;

    NiGeometryData* GetModelData() const;
    // Null is ignored. A collision object hears of the change first.
    virtual void SetModelData(NiGeometryData* pkData);

    RenderPropertyState* GetPropertyState() const;
    DynamicEffectSet* GetEffectState() const;
    uint32_t GetActivePlaneMask() const { return m_uiActivePlaneMask; }
    void SetActivePlaneMask(uint32_t uiMask) { m_uiActivePlaneMask = uiMask; }

    // The hand-off before a draw: the renderer's current property and effect state become
    // this object's, every controller's PreDisplay runs, and the active-plane mask is handed
    // over. Concrete classes call it, then their draw operation.
    virtual void RenderImmediate(NiRenderer* pkRenderer);

    void UpdatePropertiesDownward(RenderPropertyState* pkState) override;
    void UpdateEffectsDownward(DynamicEffectSet* pkEffects) override;
    // The model bound carried to world space.
    void UpdateWorldBound() override;
    // To the renderer's sorter, or drawn at once when there is none or it refuses.
    void OnVisible(NiCamera& kCamera) override;
    void PurgeRendererData(NiRenderer* pkRenderer) override;

    bool IsEqual(NiObject* pkObject) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    explicit NiGeometry(NiGeometryData* pkData = nullptr);
    // The clone shares the model data.
    void CopyMembers(NiGeometry* pkDest, CloningProcess& kCloning);

    NiPointer<RenderPropertyState> m_spPropertyState;
    NiPointer<DynamicEffectSet> m_spEffectState;
    NiPointer<NiGeometryData> m_spModelData;
    uint32_t m_uiActivePlaneMask = 0x3F;
};

typedef NiPointer<NiGeometry> NiGeometryPtr;
