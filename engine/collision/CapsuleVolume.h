#pragma once
// Kind 2: a capsule given by its centre, unit axis, extent (half its length from cap tip to
// cap tip) and radius. Its segment is derived: with h = extent - radius, origin =
// centre - h * axis and direction = 2h * axis, recomputed whenever a value changes.
// Default: radius 1, extent 1, centre (0, 0, 0), axis (1, 0, 0): a zero-length segment.
#include "engine/collision/BoundingVolume.h"
#include "engine/collision/DistanceKernels.h"

class CapsuleVolume : public BoundingVolume
{
public:
    CapsuleVolume();
    CapsuleVolume(float fRadius, float fExtent, const NiPoint3& kCenter, const NiPoint3& kAxis);

    bool LoadBinary(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) const override;

    int32_t Type() const override { return CAPSULE_BV; }
    void UpdateWorldData(const BoundingVolume& kModel, const SpatialTransform& kTransform) override;
    BoundingVolume* CreateDefault() const override;
    BoundingVolume* Clone() const override;
    void CopyFrom(const BoundingVolume& kOther) override;
    bool IsEqual(const BoundingVolume& kOther) const override;
    void AddViewerStrings(const char* pcLabel, NiViewerStringsArray* pkStrings) const override;

    const Capsule& GetCapsule() const { return m_kCapsule; }
    const Segment& GetSegment() const { return m_kCapsule.m_kSegment; }
    const NiPoint3& GetCenter() const { return m_kCenter; }
    const NiPoint3& GetAxis() const { return m_kAxis; }
    float GetExtent() const { return m_fExtent; }
    float GetRadius() const { return m_kCapsule.m_fRadius; }
    void SetCenter(const NiPoint3& kCenter);
    void SetAxis(const NiPoint3& kAxis);
    void SetExtent(float fExtent);
    void SetRadius(float fRadius);

private:
    void UpdateSegment();

    NiPoint3 m_kCenter;
    NiPoint3 m_kAxis = NiPoint3::UNIT_X;
    float m_fExtent = 1.0f;
    Capsule m_kCapsule;
};
