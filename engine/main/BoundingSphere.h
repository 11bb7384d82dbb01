#pragma once
// A bounding sphere: centre and radius. A radius of 0 means "no bound" to the scene passes.
#include "engine/main/NiPoint3.h"

#include <cstdint>

class Plane;
class SpatialTransform;

class BoundingSphere
{
public:
    NiPoint3 m_Center;
    float m_fRadius = 0.0f;

    // Stream form: centre (three f32), then radius (f32).
    static constexpr uint32_t STREAM_SIZE = 16;

    constexpr BoundingSphere() = default;
    constexpr BoundingSphere(const NiPoint3& kCenter, float fRadius)
        : m_Center(kCenter), m_fRadius(fRadius)
    {
    }

    const NiPoint3& GetCenter() const { return m_Center; }
    void SetCenter(const NiPoint3& kCenter) { m_Center = kCenter; }
    float GetRadius() const { return m_fRadius; }
    void SetRadius(float fRadius) { m_fRadius = fRadius; }

    // Centre of the axis-aligned box of the points, radius the largest distance from it;
    // no points give the zero sphere.
    void ComputeFromPoints(uint32_t uiCount, const NiPoint3* pkPoints);
    // The first sphere with the others merged into it in order; no spheres give the zero sphere.
    void ComputeFromSpheres(uint32_t uiCount, const BoundingSphere* pkSpheres);
    // Grows this sphere to contain kOther.
    void Merge(const BoundingSphere& kOther);

    // With a tolerance of 1e-4: this sphere contains kOther / kOther contains this sphere.
    bool Contains(const BoundingSphere& kOther) const;
    bool IsContainedBy(const BoundingSphere& kOther) const;

    // Centre rotate * (scale * centre) + translate, radius scale * radius.
    BoundingSphere Transformed(const SpatialTransform& kTransform) const;

    // Plane::NEGATIVE_SIDE when n.c - k <= -r, POSITIVE_SIDE when >= r, else NO_SIDE.
    int32_t WhichSide(const Plane& kPlane) const;

    bool operator==(const BoundingSphere& kB) const
    {
        return m_Center == kB.m_Center && m_fRadius == kB.m_fRadius;
    }
    bool operator!=(const BoundingSphere& kB) const { return !(*this == kB); }

    // Two spheres moving with constant velocities over the time span 0..fTime: do they meet?
    static bool TestIntersect(float fTime, const BoundingSphere& kS0, const NiPoint3& kVel0,
                              const BoundingSphere& kS1, const NiPoint3& kVel1);
    // As TestIntersect, also giving the first contact time, the contact point and, when asked,
    // the normals (normal0 from sphere 0 towards sphere 1, normal1 its opposite).
    static bool FindIntersect(float fTime, const BoundingSphere& kS0, const NiPoint3& kVel0,
                              const BoundingSphere& kS1, const NiPoint3& kVel1,
                              float& fIntersectTime, NiPoint3& kIntersectPoint, bool bCalcNormals,
                              NiPoint3& kNormal0, NiPoint3& kNormal1);

    void ReadFromBytes(const uint8_t* pIn);
    void WriteToBytes(uint8_t* pOut) const;

    // "<label> = (x, y, z) , radius" as a heap text (delete[] frees it).
    char* FormatViewerString(const char* pcLabel) const;
};
