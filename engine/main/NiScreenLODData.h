#pragma once
// Level of detail by projected size: the bound's size on screen (its radius over its distance,
// scaled by the camera's LOD adjust and frustum scale) is compared with a descending list of
// proportions; a camera inside the bound gets level 0.
#include "engine/main/BoundingSphere.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiLODData.h"

#include <vector>

class NiScreenLODData : public NiLODData
{
    NiDeclareRTTI NiDeclareStream

        public : NiScreenLODData();
    ~NiScreenLODData() override;

    void SetBound(const BoundingSphere& kBound) { m_kBound = kBound; }
    const BoundingSphere& GetBound() const { return m_kBound; }
    void SetWorldBound(const BoundingSphere& kBound) { m_kWorldBound = kBound; }
    const BoundingSphere& GetWorldBound() const { return m_kWorldBound; }
    void SetNumProportions(uint32_t uiCount) { m_kProportions.resize(uiCount, 0.0f); }
    uint32_t GetNumProportions() const { return static_cast<uint32_t>(m_kProportions.size()); }
    // Ignored for an index out of range.
    void SetProportion(uint32_t uiIndex, float fProportion);
    float GetProportion(uint32_t uiIndex) const { return m_kProportions[uiIndex]; }

    int32_t GetLODLevel(const NiCamera& kCamera, NiLODNode* pkNode) override;
    // Without a model bound, the bound is built from the node's children first.
    void UpdateWorldData(NiLODNode* pkNode) override;
    NiLODData* Duplicate() const override;
    int32_t GetLODIndex(int32_t iLevel) const override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiScreenLODData* pkDest, CloningProcess& kCloning);

private:
    BoundingSphere m_kBound;
    BoundingSphere m_kWorldBound;
    std::vector<float> m_kProportions;
};

typedef NiPointer<NiScreenLODData> NiScreenLODDataPtr;
