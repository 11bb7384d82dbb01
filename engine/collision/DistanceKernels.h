#pragma once
// The collision library's geometric records and its squared-distance kernels.
//
// Every kernel returns the squared distance between two convex pieces and writes the
// parameters of the two closest points through its out-arguments (which it never reads
// first). Parameters are always in the unit range of their record: u for a segment, (s, t) for
// a triangle or a parallelogram, (p, q, r) for a parallelepiped. Kernels allocate nothing and
// never fail: near-parallel and degenerate inputs fall back to lower-dimensional pieces.
#include "engine/main/NiPoint3.h"

// origin + u * direction, u in [0, 1]; the end point is origin + direction.
struct Segment
{
    NiPoint3 m_kOrigin;
    NiPoint3 m_kDirection;

    NiPoint3 GetEnd() const { return m_kOrigin + m_kDirection; }
    bool operator==(const Segment& kOther) const
    {
        return m_kOrigin == kOther.m_kOrigin && m_kDirection == kOther.m_kDirection;
    }
    bool operator!=(const Segment& kOther) const { return !(*this == kOther); }
};

// The points within the radius of the segment.
struct Capsule
{
    Segment m_kSegment;
    float m_fRadius = 0.0f;

    bool operator==(const Capsule& kOther) const
    {
        return m_kSegment == kOther.m_kSegment && m_fRadius == kOther.m_fRadius;
    }
    bool operator!=(const Capsule& kOther) const { return !(*this == kOther); }
};

// origin + s * edge0 + t * edge1 with s >= 0, t >= 0, s + t <= 1.
struct Triangle
{
    NiPoint3 m_kOrigin;
    NiPoint3 m_kEdge0;
    NiPoint3 m_kEdge1;

    Triangle() = default;
    Triangle(const NiPoint3& kOrigin, const NiPoint3& kEdge0, const NiPoint3& kEdge1)
        : m_kOrigin(kOrigin), m_kEdge0(kEdge0), m_kEdge1(kEdge1)
    {
    }
    // V = V0, E0 = V1 - V0, E1 = V2 - V0.
    static Triangle FromVertices(const NiPoint3& kV0, const NiPoint3& kV1, const NiPoint3& kV2)
    {
        return Triangle(kV0, kV1 - kV0, kV2 - kV0);
    }
    // Normalised E0 x E1; the zero vector when that cross product is not longer than 1e-6.
    NiPoint3 GetUnitNormal() const { return m_kEdge0.UnitCross(m_kEdge1); }
    NiPoint3 GetPoint(float fS, float fT) const
    {
        return m_kOrigin + m_kEdge0 * fS + m_kEdge1 * fT;
    }
};

// origin + s * edge0 + t * edge1 with s, t in [0, 1].
struct Parallelogram
{
    NiPoint3 m_kOrigin;
    NiPoint3 m_kEdge0;
    NiPoint3 m_kEdge1;

    NiPoint3 GetPoint(float fS, float fT) const
    {
        return m_kOrigin + m_kEdge0 * fS + m_kEdge1 * fT;
    }
};

// origin + p * edge0 + q * edge1 + r * edge2 with p, q, r in [0, 1].
struct Parallelepiped
{
    NiPoint3 m_kOrigin;
    NiPoint3 m_kEdge0;
    NiPoint3 m_kEdge1;
    NiPoint3 m_kEdge2;

    NiPoint3 GetPoint(float fP, float fQ, float fR) const
    {
        return m_kOrigin + m_kEdge0 * fP + m_kEdge1 * fQ + m_kEdge2 * fR;
    }
};

float PointSegmentDistanceSquared(const NiPoint3& kPoint, const Segment& kSegment, float& fU);
// origin + u * direction
NiPoint3 PointOnSegment(const Segment& kSegment, float fU);

float SegmentSegmentDistanceSquared(const Segment& kA, const Segment& kB, float& fUA, float& fUB);

// A degenerate triangle (its edges parallel or of zero length) is measured by its three
// edges.
float PointTriangleDistanceSquared(const NiPoint3& kPoint, const Triangle& kTriangle, float& fS,
                                   float& fT);
float SegmentTriangleDistanceSquared(const Segment& kSegment, const Triangle& kTriangle, float& fU,
                                     float& fS, float& fT);

float PointParallelogramDistanceSquared(const NiPoint3& kPoint, const Parallelogram& kRect,
                                        float& fS, float& fT);
float SegmentParallelogramDistanceSquared(const Segment& kSegment, const Parallelogram& kRect,
                                          float& fU, float& fS, float& fT);
float TriangleParallelogramDistanceSquared(const Triangle& kTriangle, const Parallelogram& kRect,
                                           float& fTriS, float& fTriT, float& fRectS,
                                           float& fRectT);

float PointParallelepipedDistanceSquared(const NiPoint3& kPoint, const Parallelepiped& kBox,
                                         float& fP, float& fQ, float& fR);
float SegmentParallelepipedDistanceSquared(const Segment& kSegment, const Parallelepiped& kBox,
                                           float& fU, float& fP, float& fQ, float& fR);
