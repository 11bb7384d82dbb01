#pragma once
// Level of detail by distance: range i is used while the camera's distance from the centre,
// along its viewing direction and scaled by its LOD adjust, lies in [near, far).
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiLODData.h"
#include "engine/main/NiPoint3.h"

#include <vector>

class NiRangeLODData : public NiLODData
{
    NiDeclareRTTI NiDeclareStream

        public : struct Range
    {
        float m_fNear = 0.0f;
        float m_fFar = 0.0f;
        float m_fWorldNear = 0.0f;
        float m_fWorldFar = 0.0f;
    };

    NiRangeLODData();
    ~NiRangeLODData() override;

    void SetCenter(const NiPoint3& kCenter) { m_kCenter = kCenter; }
    const NiPoint3& GetCenter() const { return m_kCenter; }
    const NiPoint3& GetWorldCenter() const { return m_kWorldCenter; }
    void SetNumRanges(uint32_t uiCount) { m_kRanges.resize(uiCount); }
    uint32_t GetNumRanges() const { return static_cast<uint32_t>(m_kRanges.size()); }
    // Ignored for an index out of range.
    void SetRange(uint32_t uiIndex, float fNear, float fFar);
    const Range& GetRange(uint32_t uiIndex) const { return m_kRanges[uiIndex]; }

    int32_t GetLODLevel(const NiCamera& kCamera, NiLODNode* pkNode) override;
    void UpdateWorldData(NiLODNode* pkNode) override;
    NiLODData* Duplicate() const override;
    // The range with the (level + 1)-th smallest near distance (ties in index order), the
    // level clamped to the ranges; -1 without ranges.
    int32_t GetLODIndex(int32_t iLevel) const override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiRangeLODData* pkDest, CloningProcess& kCloning);

private:
    NiPoint3 m_kCenter;
    NiPoint3 m_kWorldCenter;
    std::vector<Range> m_kRanges;
};

typedef NiPointer<NiRangeLODData> NiRangeLODDataPtr;
