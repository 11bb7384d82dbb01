#pragma once
// Morphs a geometry: each morph target of its NiMorphData has a float interpolator for its
// weight, and just before the geometry is drawn (PreDisplay) the vertex positions become the
// weighted sum of the targets, optionally with recomputed normals. The update only marks the
// controller, so the vertices are rewritten at most once per drawn frame. The target names are
// the interpolator IDs, found without regard to case.
#include "engine/animation/NiInterpController.h"
#include "engine/animation/NiMorphData.h"

#include <vector>

class NiPoint3;

class NiGeomMorpherController : public NiInterpController
{
    NiDeclareRTTI
    NiDeclareStream

public:
    static constexpr uint16_t UPDATE_NORMALS_MASK = 0x0001;
    // Weights strictly between -WEIGHT_THRESHOLD and WEIGHT_THRESHOLD are left out.
    static constexpr float WEIGHT_THRESHOLD = 0.001f;

    NiGeomMorpherController();
    explicit NiGeomMorpherController(NiMorphData* pkData);
    ~NiGeomMorpherController() override;

    void Update(float fTime) override;
    // Only a geometry is taken; anything else leaves the controller without a target.
    void SetTarget(NiObjectNET* pkTarget) override;
    bool IsVertexController() const override { return true; }
    void PreDisplay() override;

    bool HasCompatibleTarget() const override;
    uint16_t GetInterpolatorCount() const override;
    const char* GetInterpolatorID(uint16_t usIndex) override;
    uint16_t GetInterpolatorIndex(const char* pcID) const override;
    NiInterpolator* GetInterpolator(uint16_t usIndex) const override;
    void SetInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) override;
    void ResetKeyTimeRange() override;
    NiInterpolator* CreatePoseInterpolator(uint16_t usIndex) override;
    void SyncPoseInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) override;
    NiBlendInterpolator* CreateBlendInterpolator(uint16_t usIndex, bool bManagerControlled,
                                                 bool bAccumulate, float fWeightThreshold,
                                                 uint8_t ucArraySize) override;
    void EnsureKeysAtRange(float fStart, float fEnd) override;
    bool IsCompatibleInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) const override;

    NiMorphData* GetMorphData() const { return m_spMorphData; }
    // Replaces the data and drops every interpolator (one empty slot per target).
    void SetMorphData(NiMorphData* pkData, bool bUpdateBound = true);
    // Creates the data when missing and gives it the targets.
    void SetMorphTargets(std::vector<NiMorphData::MorphTarget> kTargets, uint32_t uiVertices,
                         bool bUpdateBound = true);
    // The target geometry's model bound becomes the union of the targets' bounds.
    void UpdateBound();
    // The target geometry's positions; null without one.
    NiPoint3* GetTargetVertices() const;

    bool GetUpdateNormals() const { return (m_usMorphFlags & UPDATE_NORMALS_MASK) != 0; }
    void SetUpdateNormals(bool bUpdate);
    bool GetAlwaysUpdate() const { return m_bAlwaysUpdate; }
    void SetAlwaysUpdate(bool bAlways) { m_bAlwaysUpdate = bAlways; }
    bool IsUpdatePending() const { return m_bUpdatePending; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    uint16_t m_usMorphFlags = 0;
    NiMorphDataPtr m_spMorphData;
    std::vector<NiInterpolatorPtr> m_kInterpolators; // one per morph target
    bool m_bUpdatePending = false;
    bool m_bAlwaysUpdate = false;
};

typedef NiPointer<NiGeomMorpherController> NiGeomMorpherControllerPtr;
