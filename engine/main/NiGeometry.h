#pragma once
// Every drawable leaf of the scene graph: a scene object with shared model data, an optional
// skin instance and shader record, the render state and the dynamic effects that the downward
// passes stored in it, and the frustum planes it still intersected when it was last found
// visible. When visible it is handed to the renderer's sorter, or drawn at once
// (RenderImmediate); the concrete shapes add their draw call.
#include "engine/main/NiAVObject.h"

#include <cstdint>

class DynamicEffectSet;
class NiGeometryData;
class NiShader;
class NiSkinInstance;
class RenderPropertyState;

class NiGeometry : public NiAVObject
{
    NiDeclareRTTI

        public : ~NiGeometry() override;

    NiGeometryData* GetModelData() const;
    // Null is ignored. A collision object hears of the change first.
    virtual void SetModelData(NiGeometryData* pkData);
    NiSkinInstance* GetSkinInstance() const;
    void SetSkinInstance(NiSkinInstance* pkSkin);
    NiShader* GetShader() const;
    void SetShader(NiShader* pkShader);

    RenderPropertyState* GetPropertyState() const;
    DynamicEffectSet* GetEffectState() const;
    uint32_t GetActivePlaneMask() const { return m_uiActivePlaneMask; }
    void SetActivePlaneMask(uint32_t uiMask) { m_uiActivePlaneMask = uiMask; }

    // The hand-off before a draw: the renderer's current property and effect state become
    // this object's, every controller's PreDisplay runs, and the active-plane mask is handed
    // over. Concrete classes call it, then their draw operation.
    virtual void RenderImmediate(NiRenderer* pkRenderer);
    // Forwards to the model data.
    virtual void CalculateNormals();
    // Static, volatile with a vertex controller or a skin that the renderer will not skin.
    virtual void SetConsistencyFromControllers(bool bIgnoreRendererCaps);

    // Bakes the transform into the model data's positions and normals.
    void ApplyTransform(const Matrix33& kRotate, const NiPoint3& kTranslate,
                        bool bOnContents) override;
    void SetSelectiveUpdateFlags(bool& bSelectiveUpdate, bool bSelectiveUpdateTransforms,
                                 bool& bRigid) override;
    void UpdatePropertiesDownward(RenderPropertyState* pkState) override;
    void UpdateEffectsDownward(DynamicEffectSet* pkEffects) override;
    // With a skin, the model bound from the bones first; then the model bound to world space.
    void UpdateWorldBound() override;
    // To the renderer's sorter, or drawn at once when there is none or it refuses.
    void OnVisible(NiCamera& kCamera) override;
    void PurgeRendererData(NiRenderer* pkRenderer) override;

    void LoadBinary(NifStream& kStream) override;
    void LinkObject(NifStream& kStream) override;
    // Has the shader factory bind the named shader to this geometry.
    void PostLinkObject(NifStream& kStream) override;
    bool RegisterStreamables(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) override;
    bool IsEqual(NiObject* pkObject) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    // The default constructor leaves the plane mask unset (streaming fills it in).
    NiGeometry();
    explicit NiGeometry(NiGeometryData* pkData);
    // The clone shares the model data.
    void CopyMembers(NiGeometry* pkDest, CloningProcess& kCloning);

    NiPointer<RenderPropertyState> m_spPropertyState;
    NiPointer<DynamicEffectSet> m_spEffectState;
    NiPointer<NiGeometryData> m_spModelData;
    NiPointer<NiSkinInstance> m_spSkinInstance;
    uint32_t m_uiActivePlaneMask = 0x3F;
    NiPointer<NiShader> m_spShader;
};

typedef NiPointer<NiGeometry> NiGeometryPtr;
