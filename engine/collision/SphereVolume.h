#pragma once
// Kind 0: a sphere (centre, radius). Default: centre (0, 0, 0), radius 1.
#include "engine/collision/BoundingVolume.h"

class SphereVolume : public BoundingVolume
{
public:
    SphereVolume() = default;
    SphereVolume(float fRadius, const NiPoint3& kCenter) : m_kCenter(kCenter), m_fRadius(fRadius) {}

    bool LoadBinary(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) const override;
    // The read-only kind-3 record: P0, P1, P2 (three floats each), F0, F1, F2; the sphere
    // takes centre P0 and radius F2, the rest is dropped.
    bool LoadLegacyRecord(NifStream& kStream);

    int32_t Type() const override { return SPHERE_BV; }
    void UpdateWorldData(const BoundingVolume& kModel, const SpatialTransform& kTransform) override;
    BoundingVolume* CreateDefault() const override;
    BoundingVolume* Clone() const override;
    void CopyFrom(const BoundingVolume& kOther) override;
    bool IsEqual(const BoundingVolume& kOther) const override;
    void AddViewerStrings(const char* pcLabel, NiViewerStringsArray* pkStrings) const override;

    const NiPoint3& GetCenter() const { return m_kCenter; }
    void SetCenter(const NiPoint3& kCenter) { m_kCenter = kCenter; }
    float GetRadius() const { return m_fRadius; }
    void SetRadius(float fRadius) { m_fRadius = fRadius; }

private:
    NiPoint3 m_kCenter;
    float m_fRadius = 1.0f;
};
