#pragma once
// Kind 1: an oriented box. The axes are unit length and mutually perpendicular by convention
// (not enforced); a point belongs to the box when its coordinates along the axes, measured
// from the centre, lie within plus or minus the half extents.
#include "engine/collision/BoundingVolume.h"

struct Parallelepiped;

struct BoxShape
{
    NiPoint3 m_kCenter;
    NiPoint3 m_akAxis[3] = {NiPoint3::UNIT_X, NiPoint3::UNIT_Y, NiPoint3::UNIT_Z};
    float m_afExtent[3] = {1.0f, 1.0f, 1.0f};

    // origin c - sum e_i a_i, edges 2 e_i a_i.
    Parallelepiped ToParallelepiped() const;
};

class BoxVolume : public BoundingVolume
{
public:
    // Extents (1, 1, 1), centre (0, 0, 0), the coordinate axes.
    BoxVolume() = default;
    BoxVolume(const NiPoint3& kExtents, const NiPoint3& kCenter, const NiPoint3& kAxis0,
              const NiPoint3& kAxis1, const NiPoint3& kAxis2);

    bool LoadBinary(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) const override;

    int32_t Type() const override { return BOX_BV; }
    void UpdateWorldData(const BoundingVolume& kModel, const SpatialTransform& kTransform) override;
    BoundingVolume* CreateDefault() const override;
    BoundingVolume* Clone() const override;
    void CopyFrom(const BoundingVolume& kOther) override;
    bool IsEqual(const BoundingVolume& kOther) const override;
    void AddViewerStrings(const char* pcLabel, NiViewerStringsArray* pkStrings) const override;

    void SetBox(const BoxShape& kBox) { m_kBox = kBox; }
    const BoxShape& GetBox() const { return m_kBox; }
    const NiPoint3& GetCenter() const { return m_kBox.m_kCenter; }
    void SetCenter(const NiPoint3& kCenter) { m_kBox.m_kCenter = kCenter; }
    // i in 0..2.
    void SetAxis(uint32_t i, const NiPoint3& kAxis) { m_kBox.m_akAxis[i] = kAxis; }
    const NiPoint3& GetAxis(uint32_t i) const { return m_kBox.m_akAxis[i]; }
    const NiPoint3* GetAxes() const { return m_kBox.m_akAxis; }
    void SetExtent(uint32_t i, float fExtent) { m_kBox.m_afExtent[i] = fExtent; }
    float GetExtent(uint32_t i) const { return m_kBox.m_afExtent[i]; }
    const float* GetExtents() const { return m_kBox.m_afExtent; }

private:
    BoxShape m_kBox;
};
