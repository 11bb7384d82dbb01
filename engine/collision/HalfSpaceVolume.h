#pragma once
// Kind 5: the solid half-space n . x >= d on the side the unit normal points toward, with the
// point the plane was built through (kept for drawing).
#include "engine/collision/BoundingVolume.h"
#include "engine/main/Plane.h"

class HalfSpaceVolume : public BoundingVolume
{
public:
    // Point (0, 0, 0), normal (0, 1, 0).
    HalfSpaceVolume();
    // Through the point: d = normal . point, then normalised by SetPlane.
    HalfSpaceVolume(const NiPoint3& kPoint, const NiPoint3& kNormal);

    bool LoadBinary(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) const override;

    int32_t Type() const override { return HALFSPACE_BV; }
    void UpdateWorldData(const BoundingVolume& kModel, const SpatialTransform& kTransform) override;
    BoundingVolume* CreateDefault() const override;
    BoundingVolume* Clone() const override;
    void CopyFrom(const BoundingVolume& kOther) override;
    bool IsEqual(const BoundingVolume& kOther) const override;
    void AddViewerStrings(const char* pcLabel, NiViewerStringsArray* pkStrings) const override;

    const Plane& GetPlane() const { return m_kPlane; }
    // Normal and constant are both divided by the normal's length (a zero normal is kept as
    // it is). The reference point does not change.
    void SetPlane(const Plane& kPlane);
    const NiPoint3& GetPoint() const { return m_kPoint; }
    void SetPoint(const NiPoint3& kPoint) { m_kPoint = kPoint; }

    // n . x - d: positive inside the solid.
    float SignedDistance(const NiPoint3& kPoint) const { return m_kPlane.Distance(kPoint); }

private:
    Plane m_kPlane;
    NiPoint3 m_kPoint;
};
