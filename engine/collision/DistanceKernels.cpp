/*
 * Computes squared distances between points, segments, triangles, parallelograms and
 * parallelepipeds, together with the parameters of the nearest points. Shapes are an origin plus
 * edge vectors of full length, so parameters run from 0 to 1. The small kernels minimise a
 * quadratic directly; the larger ones build on them, offer candidate pairs of edges, faces and end
 * points to a Best record and keep the nearest. There the output parameters are written only
 * beside an accepted offer, so they belong to the distance returned. Several kernels have a
 * fallback for shapes too short, thin or flat to divide by their determinant.
 */
#include "engine/collision/DistanceKernels.h"

#include <cmath>

namespace
{
inline float Clamp01(float fValue)
{
    return fValue < 0.0f ? 0.0f : (fValue > 1.0f ? 1.0f : fValue);
}

// The minimiser of a * x^2 + 2 * b * x over [0, 1] (a >= 0).
inline float ClampedMinimiser(float fA, float fB)
{
    // Without curvature only 2 * b * x is left: a falling slope ends at 1, a flat or rising one
    // stays at 0.
    if (fA <= 0.0f)
        return fB < 0.0f ? 1.0f : 0.0f;
    // With a = 4 and b = -2 the result is 0.5; with b = -6 the free minimiser 1.5 is cut back to
    // 1.
    return Clamp01(-fB / fA);
}

// Keeps the first candidate and replaces it only by a strictly nearer one.
struct Best
{
    float fDistance = 0.0f;
    bool bSet = false;

    // True tells the caller to store the parameters that go with the candidate. A tie returns
    // false, so the order of the offers decides between equal distances.
    bool Offer(float fCandidate)
    {
        if (!bSet || fCandidate < fDistance)
        {
            fDistance = fCandidate;
            bSet = true;
            return true;
        }
        return false;
    }
};

// Cofactor solve of the 3x3 Gram system G * x = rhs: the numerators (x scaled by det G) and
// det G itself.
struct GramSolve
{
    float afNumerator[3];
    float fDet;
};

// Finds the coordinates of kDelta along three edges that need not be at right angles. The
// determinant is the square of the box volume, 576 for right-angled edges of 2, 3 and 4, and falls
// to 0 when the edges lie in one plane. Nothing is divided here, so callers can compare the
// numerators with the determinant first.
GramSolve SolveGram(const NiPoint3& kE0, const NiPoint3& kE1, const NiPoint3& kE2,
                    const NiPoint3& kDelta)
{
    const float g00 = kE0.Dot(kE0), g01 = kE0.Dot(kE1), g02 = kE0.Dot(kE2);
    const float g11 = kE1.Dot(kE1), g12 = kE1.Dot(kE2), g22 = kE2.Dot(kE2);
    const float b0 = kE0.Dot(kDelta), b1 = kE1.Dot(kDelta), b2 = kE2.Dot(kDelta);

    // Cofactors of the symmetric matrix.
    const float c00 = g11 * g22 - g12 * g12;
    const float c01 = g02 * g12 - g01 * g22;
    const float c02 = g01 * g12 - g02 * g11;
    const float c11 = g00 * g22 - g02 * g02;
    const float c12 = g01 * g02 - g00 * g12;
    const float c22 = g00 * g11 - g01 * g01;

    GramSolve kResult;
    kResult.fDet = g00 * c00 + g01 * c01 + g02 * c02;
    kResult.afNumerator[0] = c00 * b0 + c01 * b1 + c02 * b2;
    kResult.afNumerator[1] = c01 * b0 + c11 * b1 + c12 * b2;
    kResult.afNumerator[2] = c02 * b0 + c12 * b1 + c22 * b2;
    return kResult;
}

// Whether a segment lies parallel to the plane of two edges: only |N . D| clearly above
// |N| |D| 1e-5 counts as crossing it.
inline bool IsParallelToPlane(const NiPoint3& kNormal, const NiPoint3& kDirection)
{
    // The negated less-than matters: for a zero normal or a zero direction both sides are 0, which
    // then counts as parallel and keeps callers from the division in LinePlaneCrossing.
    return !(kNormal.Length() * kDirection.Length() * 1e-5f < NiAbs(kNormal.Dot(kDirection)));
}

// Where the line of the segment meets the plane origin + s * E0 + t * E1 (N = E0 x E1, N . D
// not 0): the segment parameter and the plane coordinates.
void LinePlaneCrossing(const Segment& kSegment, const NiPoint3& kOrigin, const NiPoint3& kE0,
                       const NiPoint3& kE1, const NiPoint3& kNormal, float& fU, float& fS,
                       float& fT)
{
    // The parameter is not clamped; callers compare it with 0 and 1.
    fU = kNormal.Dot(kOrigin - kSegment.m_kOrigin) / kNormal.Dot(kSegment.m_kDirection);
    const NiPoint3 kRel = PointOnSegment(kSegment, fU) - kOrigin;
    const float fNN = kNormal.Dot(kNormal);
    // With kRel = s * E0 + t * E1, the product kRel x E1 is s * N, so its dot with N over N . N
    // gives s even for skewed edges. The next line gets t from E0 x kRel in the same way.
    fS = kRel.Cross(kE1).Dot(kNormal) / fNN;
    fT = kE0.Cross(kRel).Dot(kNormal) / fNN;
}
} // namespace

NiPoint3 PointOnSegment(const Segment& kSegment, float fU)
{
    // The direction carries the full length, so fU = 1 is the far end; values outside 0 to 1 give
    // points on the line beyond the segment.
    return kSegment.m_kOrigin + kSegment.m_kDirection * fU;
}

// Projects the point on the line and compares before it divides. For a segment from the origin
// along (4, 0, 0) and the point (1, 2, 0), fW is 4 and the squared length 16, so fU is 0.25 and
// the result 4.
float PointSegmentDistanceSquared(const NiPoint3& kPoint, const Segment& kSegment, float& fU)
{
    const NiPoint3 kDiff = kPoint - kSegment.m_kOrigin;
    const float fW = kDiff.Dot(kSegment.m_kDirection);
    // A zero-length segment gives fW = 0 and leaves here, which keeps a 0 out of the division
    // below.
    if (fW <= 0.0f)
    {
        fU = 0.0f;
        return kDiff.SquaredLength();
    }
    const float fLengthSquared = kSegment.m_kDirection.SquaredLength();
    if (fW >= fLengthSquared)
    {
        fU = 1.0f;
        return (kDiff - kSegment.m_kDirection).SquaredLength();
    }
    fU = fW / fLengthSquared;
    return (kPoint - PointOnSegment(kSegment, fU)).SquaredLength();
}

// Minimises |diff + s * D0 - t * D1|^2, which expands to a s^2 + 2 b s t + c t^2 + 2 d s + 2 e t
// plus a constant. Three cases follow: directions that clearly differ, parallel ones, and segments
// too short to tell.
float SegmentSegmentDistanceSquared(const Segment& kA, const Segment& kB, float& fUA, float& fUB)
{
    const NiPoint3& kD0 = kA.m_kDirection;
    const NiPoint3& kD1 = kB.m_kDirection;
    const NiPoint3 kDiff = kA.m_kOrigin - kB.m_kOrigin;
    const float a = kD0.Dot(kD0);
    const float b = -kD0.Dot(kD1);
    const float c = kD1.Dot(kD1);
    const float d = kD0.Dot(kDiff);
    const float e = -kD1.Dot(kDiff);

    auto Distance = [&](float fS, float fT)
    { return (kDiff + kD0 * fS - kD1 * fT).SquaredLength(); };

    const float fCrossSquared = kD0.Cross(kD1).SquaredLength();
    if (fCrossSquared > 1e-6f)
    {
        const float fDet = NiAbs(a * c - b * b);
        // Both values are still scaled by fDet. A segment from the origin along (2, 0, 0) and one
        // from (1, -1, 1) along (0, 2, 0) give fDet = 16 and s = t = 8, so both parameters are 0.5
        // and the squared distance is 1.
        float s = b * e - c * d;
        float t = b * d - a * e;
        if (s >= 0.0f && s <= fDet && t >= 0.0f && t <= fDet)
        {
            const float fInv = 1.0f / fDet;
            fUA = s * fInv;
            fUB = t * fInv;
            return Distance(fUA, fUB);
        }

        // The minimum lies on an edge of the parameter square; the quadratic is strictly
        // convex, so the best edge minimum is the constrained minimum.
        Best kBest;
        t = ClampedMinimiser(c, e); // s = 0
        if (kBest.Offer(Distance(0.0f, t)))
            fUA = 0.0f, fUB = t;
        // Fixing one parameter at 1 adds b to the linear term of the other: b + e here, b + d for
        // t = 1 below.
        t = ClampedMinimiser(c, b + e); // s = 1
        if (kBest.Offer(Distance(1.0f, t)))
            fUA = 1.0f, fUB = t;
        s = ClampedMinimiser(a, d); // t = 0
        if (kBest.Offer(Distance(s, 0.0f)))
            fUA = s, fUB = 0.0f;
        s = ClampedMinimiser(a, b + d); // t = 1
        if (kBest.Offer(Distance(s, 1.0f)))
            fUA = s, fUB = 1.0f;
        return kBest.fDistance;
    }

    // Counted as parallel. The formulas below follow the common direction of two segments; a
    // zero-length or very short segment has no direction of its own (it passes the absolute
    // threshold above whatever its direction), so it is measured by the end points instead.
    if (a > 0.0f && c > 0.0f && fCrossSquared <= 1e-6f * a * c)
    {
        // b is the negated dot product of the directions, so a positive b means that they run
        // against each other.
        if (b > 0.0f)
        {
            // Opposed directions.
            if (d >= 0.0f)
            {
                // B starts level with A's start or behind it and runs further back, so the two
                // origins are nearest.
                fUA = 0.0f;
                fUB = 0.0f;
            }
            else if (-d <= a)
            {
                // B's origin projects onto A itself, and that foot is the nearest point.
                fUA = -d / a;
                fUB = 0.0f;
            }
            else
            {
                // B starts beyond A's end and runs back towards it. With A from the origin along
                // (2, 0, 0) and B from (6, 1, 0) along (-5, 0, 0), m is -8 and b is 10, so fUB is
                // 0.8, the point of B beside A's end. A B that stops short of that gets 1.
                fUA = 1.0f;
                const float m = a + d;
                fUB = (b <= -m) ? 1.0f : -m / b;
            }
        }
        else
        {
            if (-d >= a)
            {
                // Both run the same way and B starts at or past A's end, so B only leads away from
                // it.
                fUA = 1.0f;
                fUB = 0.0f;
            }
            else if (d <= 0.0f)
            {
                fUA = -d / a;
                fUB = 0.0f;
            }
            else
            {
                // B starts behind A's start; fUB is the point of B level with that start, or 1
                // when B ends before it.
                fUA = 0.0f;
                fUB = (d >= -b) ? 1.0f : -d / b;
            }
        }
        return Distance(fUA, fUB);
    }

    // For parallel or zero-length segments some nearest pair includes an end point of one of them,
    // so these four offers cover it.
    Best kBest;
    float fU = 0.0f;
    if (kBest.Offer(PointSegmentDistanceSquared(kA.m_kOrigin, kB, fU)))
        fUA = 0.0f, fUB = fU;
    if (kBest.Offer(PointSegmentDistanceSquared(kA.GetEnd(), kB, fU)))
        fUA = 1.0f, fUB = fU;
    if (kBest.Offer(PointSegmentDistanceSquared(kB.m_kOrigin, kA, fU)))
        fUA = fU, fUB = 0.0f;
    if (kBest.Offer(PointSegmentDistanceSquared(kB.GetEnd(), kA, fU)))
        fUA = fU, fUB = 1.0f;
    return kBest.fDistance;
}

// Minimises |kD + s * E0 + t * E1|^2 under s >= 0, t >= 0 and s + t <= 1. Where the free minimum
// falls outside, its signs and sum pick the edges to search.
float PointTriangleDistanceSquared(const NiPoint3& kPoint, const Triangle& kTriangle, float& fS,
                                   float& fT)
{
    const NiPoint3& kE0 = kTriangle.m_kEdge0;
    const NiPoint3& kE1 = kTriangle.m_kEdge1;
    const NiPoint3 kD = kTriangle.m_kOrigin - kPoint;
    const float a = kE0.Dot(kE0);
    const float b = kE0.Dot(kE1);
    const float c = kE1.Dot(kE1);
    const float d = kE0.Dot(kD);
    const float e = kE1.Dot(kD);
    const float fDet = NiAbs(a * c - b * b);

    auto Distance = [&](float fSS, float fTT)
    { return (kD + kE0 * fSS + kE1 * fTT).SquaredLength(); };

    // A triangle whose edges are parallel (or of zero length) has no inside: measure it by its
    // three edges. The bound is relative, so that rounding of a * c - b * b for collinear
    // edges is caught as well as an exact 0.
    if (fDet <= 1e-6f * a * c)
    {
        Best kBest;
        float fU = 0.0f;
        const Segment kEdge0{kTriangle.m_kOrigin, kE0};
        const Segment kEdge1{kTriangle.m_kOrigin, kE1};
        const Segment kEdge2{kTriangle.m_kOrigin + kE0, kE1 - kE0};
        if (kBest.Offer(PointSegmentDistanceSquared(kPoint, kEdge0, fU)))
            fS = fU, fT = 0.0f;
        if (kBest.Offer(PointSegmentDistanceSquared(kPoint, kEdge1, fU)))
            fS = 0.0f, fT = fU;
        // The third edge runs from the end of E0 to the end of E1, so its parameter u stands for s
        // = 1 - u and t = u.
        if (kBest.Offer(PointSegmentDistanceSquared(kPoint, kEdge2, fU)))
            fS = 1.0f - fU, fT = fU;
        return kBest.fDistance;
    }

    // Both values are scaled by fDet. For edges (4, 0, 0) and (0, 4, 0) at the origin and the
    // point (1, 1, 3), fDet is 256 and s = t = 64, so the foot lies inside at 0.25 and 0.25 and
    // the squared distance is 9.
    float s = b * e - c * d;
    float t = b * d - a * e;

    if (s + t <= fDet)
    {
        if (s >= 0.0f && t >= 0.0f)
        {
            const float fInv = 1.0f / fDet;
            s *= fInv;
            t *= fInv;
        }
        else if (s >= 0.0f) // t < 0
        {
            t = 0.0f;
            // Along the edge t = 0 the half slope is d at s = 0 and a + d at s = 1. A first slope
            // not below 0 keeps the corner, a second one not above 0 gives the far end, and
            // otherwise the minimum is at -d / a.
            if (d >= 0.0f)
                s = 0.0f;
            else if (a <= -d)
                s = 1.0f;
            else
                s = -d / a;
        }
        else if (t < 0.0f && d < 0.0f)
        {
            // Outside both edges at the origin corner: d < 0 means that the distance still falls
            // along E0, so the minimum is on that edge.
            t = 0.0f;
            if (a <= -d)
                s = 1.0f;
            else
                s = -d / a;
        }
        else
        {
            // What remains is searched on the edge s = 0, including the origin corner when moving
            // along E0 brings nothing.
            s = 0.0f;
            if (e >= 0.0f)
                t = 0.0f;
            else if (c <= -e)
                t = 1.0f;
            else
                t = -e / c;
        }
    }
    else if (s < 0.0f)
    {
        // Outside near the end of E1. m1 > m0 means that the distance falls when leaving this
        // corner along the third edge; otherwise the edge s = 0 is searched.
        const float m0 = b + d;
        const float m1 = c + e;
        if (m1 > m0)
        {
            const float n = m1 - m0;
            // q is the squared length of E1 - E0, so n / q is the position along the third edge
            // counted from the end of E1, held to 1 by the test below.
            const float q = a - 2.0f * b + c;
            if (q <= n)
            {
                s = 1.0f;
                t = 0.0f;
            }
            else
            {
                s = n / q;
                t = 1.0f - s;
            }
        }
        else
        {
            s = 0.0f;
            // m1 is the half slope at t = 1 on this edge; if it is not positive, the distance
            // falls all the way to the end of E1.
            if (m1 <= 0.0f)
                t = 1.0f;
            else if (e >= 0.0f)
                t = 0.0f;
            else
                t = -e / c;
        }
    }
    else if (t < 0.0f)
    {
        // The mirror case near the end of E0, with the roles of s and t exchanged; n / q now
        // counts from that end.
        const float m0 = b + e;
        const float m1 = a + d;
        if (m1 > m0)
        {
            const float n = m1 - m0;
            const float q = a - 2.0f * b + c;
            if (q <= n)
            {
                t = 1.0f;
                s = 0.0f;
            }
            else
            {
                t = n / q;
                s = 1.0f - t;
            }
        }
        else
        {
            t = 0.0f;
            if (m1 <= 0.0f)
                s = 1.0f;
            else if (d >= 0.0f)
                s = 0.0f;
            else
                s = -d / a;
        }
    }
    else
    {
        // Only the third edge is left. For edges (4, 0, 0) and (0, 4, 0) at the origin and the
        // point (3, 3, 0), n is 16 and q is 32, which gives s = t = 0.5 and a squared distance of
        // 2.
        const float n = (c + e) - (b + d);
        if (n <= 0.0f)
        {
            s = 0.0f;
            t = 1.0f;
        }
        else
        {
            const float q = a - 2.0f * b + c;
            if (n >= q)
            {
                s = 1.0f;
                t = 0.0f;
            }
            else
            {
                s = n / q;
                t = 1.0f - s;
            }
        }
    }

    fS = s;
    fT = t;
    return Distance(s, t);
}

float SegmentTriangleDistanceSquared(const Segment& kSegment, const Triangle& kTriangle, float& fU,
                                     float& fS, float& fT)
{
    const NiPoint3& kE0 = kTriangle.m_kEdge0;
    const NiPoint3& kE1 = kTriangle.m_kEdge1;
    const NiPoint3 kNormal = kE0.Cross(kE1);

    // A triangle without area has a zero normal and counts as parallel, so it goes straight to the
    // edge tests.
    const bool bParallel = IsParallelToPlane(kNormal, kSegment.m_kDirection);
    if (!bParallel)
    {
        float u, s, t;
        LinePlaneCrossing(kSegment, kTriangle.m_kOrigin, kE0, kE1, kNormal, u, s, t);
        // The crossing counts only within both the segment and the triangle, borders included.
        if (u >= 0.0f && u <= 1.0f && s >= 0.0f && t >= 0.0f && s + t <= 1.0f)
        {
            fU = u;
            fS = s;
            fT = t;
            return 0.0f;
        }
    }

    // The minimum lies where the segment meets the triangle's edges or at an end point. For a
    // segment that crosses the plane the minimum is unique; for a parallel one the edges come
    // first, so that an edge wins a tie.
    Best kBest;
    float fA = 0.0f, fB = 0.0f;
    const Segment kEdge0{kTriangle.m_kOrigin, kE0};
    const Segment kEdge1{kTriangle.m_kOrigin, kE1};
    const Segment kEdge2{kTriangle.m_kOrigin + kE0, kE1 - kE0};
    if (kBest.Offer(SegmentSegmentDistanceSquared(kSegment, kEdge0, fA, fB)))
        fU = fA, fS = fB, fT = 0.0f;
    if (kBest.Offer(SegmentSegmentDistanceSquared(kSegment, kEdge1, fA, fB)))
        fU = fA, fS = 0.0f, fT = fB;
    if (kBest.Offer(SegmentSegmentDistanceSquared(kSegment, kEdge2, fA, fB)))
        fU = fA, fS = 1.0f - fB, fT = fB;
    // The end points matter when the segment stops short above the inside of the triangle, where
    // no edge is nearest.
    if (kBest.Offer(PointTriangleDistanceSquared(kSegment.m_kOrigin, kTriangle, fA, fB)))
        fU = 0.0f, fS = fA, fT = fB;
    if (kBest.Offer(PointTriangleDistanceSquared(kSegment.GetEnd(), kTriangle, fA, fB)))
        fU = 1.0f, fS = fA, fT = fB;
    return kBest.fDistance;
}

float PointParallelogramDistanceSquared(const NiPoint3& kPoint, const Parallelogram& kRect,
                                        float& fS, float& fT)
{
    const NiPoint3& kE0 = kRect.m_kEdge0;
    const NiPoint3& kE1 = kRect.m_kEdge1;
    const NiPoint3 kD = kRect.m_kOrigin - kPoint;
    const float a = kE0.Dot(kE0);
    const float b = kE0.Dot(kE1);
    const float c = kE1.Dot(kE1);
    const float d = kE0.Dot(kD);
    const float e = kE1.Dot(kD);
    const float fDet = NiAbs(a * c - b * b);

    // fDet is the squared area, and the limit is absolute, not relative to the edge lengths as in
    // the triangle kernel.
    if (fDet < 1e-5f)
    {
        // Too thin to have an inside: the longer edge stands for it.
        float fU = 0.0f;
        float fDistance;
        // Equal lengths go to E0; the parameter of the edge left out is 0.
        if (c <= a)
        {
            fDistance = PointSegmentDistanceSquared(kPoint, Segment{kRect.m_kOrigin, kE0}, fU);
            fS = fU;
            fT = 0.0f;
        }
        else
        {
            fDistance = PointSegmentDistanceSquared(kPoint, Segment{kRect.m_kOrigin, kE1}, fU);
            fS = 0.0f;
            fT = fU;
        }
        return fDistance;
    }

    auto Distance = [&](float fSS, float fTT)
    { return (kD + kE0 * fSS + kE1 * fTT).SquaredLength(); };

    float s = b * e - c * d;
    float t = b * d - a * e;
    // Unlike in a triangle, s and t are bounded independently, so each is compared with fDet on
    // its own.
    if (s >= 0.0f && s <= fDet && t >= 0.0f && t <= fDet)
    {
        const float fInv = 1.0f / fDet;
        fS = s * fInv;
        fT = t * fInv;
        return Distance(fS, fT);
    }

    // On an edge of the square; the quadratic is strictly convex, so the best edge minimum is
    // the constrained minimum.
    Best kBest;
    s = ClampedMinimiser(a, d); // t = 0
    if (kBest.Offer(Distance(s, 0.0f)))
        fS = s, fT = 0.0f;
    t = ClampedMinimiser(c, e); // s = 0
    if (kBest.Offer(Distance(0.0f, t)))
        fS = 0.0f, fT = t;
    s = ClampedMinimiser(a, b + d); // t = 1
    if (kBest.Offer(Distance(s, 1.0f)))
        fS = s, fT = 1.0f;
    t = ClampedMinimiser(c, b + e); // s = 1
    if (kBest.Offer(Distance(1.0f, t)))
        fS = 1.0f, fT = t;
    return kBest.fDistance;
}

float SegmentParallelogramDistanceSquared(const Segment& kSegment, const Parallelogram& kRect,
                                          float& fU, float& fS, float& fT)
{
    const NiPoint3& kE0 = kRect.m_kEdge0;
    const NiPoint3& kE1 = kRect.m_kEdge1;
    const NiPoint3 kNormal = kE0.Cross(kE1);

    // A crossing whose 3x3 determinant (D . (E0 x E1)) is tiny counts as parallel.
    const bool bParallel = IsParallelToPlane(kNormal, kSegment.m_kDirection) ||
                           NiAbs(kNormal.Dot(kSegment.m_kDirection)) < 1e-5f;
    if (!bParallel)
    {
        float u, s, t;
        LinePlaneCrossing(kSegment, kRect.m_kOrigin, kE0, kE1, kNormal, u, s, t);
        if (u >= 0.0f && u <= 1.0f && s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f)
        {
            fU = u;
            fS = s;
            fT = t;
            return 0.0f;
        }
    }

    Best kBest;
    float fA = 0.0f, fB = 0.0f;
    // Edges 0 and 2 run along E0 with t at 0 and 1, edges 1 and 3 along E1 with s at 0 and 1. The
    // assignments below depend on this order.
    const Segment kEdges[4] = {{kRect.m_kOrigin, kE0},
                               {kRect.m_kOrigin, kE1},
                               {kRect.m_kOrigin + kE1, kE0},
                               {kRect.m_kOrigin + kE0, kE1}};
    if (kBest.Offer(SegmentSegmentDistanceSquared(kSegment, kEdges[0], fA, fB)))
        fU = fA, fS = fB, fT = 0.0f;
    if (kBest.Offer(SegmentSegmentDistanceSquared(kSegment, kEdges[1], fA, fB)))
        fU = fA, fS = 0.0f, fT = fB;
    if (kBest.Offer(SegmentSegmentDistanceSquared(kSegment, kEdges[2], fA, fB)))
        fU = fA, fS = fB, fT = 1.0f;
    if (kBest.Offer(SegmentSegmentDistanceSquared(kSegment, kEdges[3], fA, fB)))
        fU = fA, fS = 1.0f, fT = fB;
    // An end point above the inside of the parallelogram can be nearer than anything on its edges.
    if (kBest.Offer(PointParallelogramDistanceSquared(kSegment.m_kOrigin, kRect, fA, fB)))
        fU = 0.0f, fS = fA, fT = fB;
    if (kBest.Offer(PointParallelogramDistanceSquared(kSegment.GetEnd(), kRect, fA, fB)))
        fU = 1.0f, fS = fA, fT = fB;
    return kBest.fDistance;
}

// If two flat convex shapes meet, an edge of one meets the other; if they do not, some nearest
// pair has a point on an edge of one of them. Testing the edges of each shape against the other
// therefore covers both cases.
float TriangleParallelogramDistanceSquared(const Triangle& kTriangle, const Parallelogram& kRect,
                                           float& fTriS, float& fTriT, float& fRectS, float& fRectT)
{
    Best kBest;
    float u, s, t;

    // The triangle's edges against the parallelogram.
    const Segment kTriEdges[3] = {
        {kTriangle.m_kOrigin, kTriangle.m_kEdge0},
        {kTriangle.m_kOrigin, kTriangle.m_kEdge1},
        {kTriangle.m_kOrigin + kTriangle.m_kEdge0, kTriangle.m_kEdge1 - kTriangle.m_kEdge0}};
    for (int i = 0; i < 3; ++i)
    {
        if (!kBest.Offer(SegmentParallelogramDistanceSquared(kTriEdges[i], kRect, u, s, t)))
            continue;
        fRectS = s;
        fRectT = t;
        // Edge 0 keeps t at 0, edge 1 keeps s at 0, and on edge 2 the parameter u stands for s = 1
        // - u and t = u.
        fTriS = (i == 0) ? u : (i == 1 ? 0.0f : 1.0f - u);
        fTriT = (i == 0) ? 0.0f : u;
        // No squared distance is below 0, so a contact ends the search.
        if (kBest.fDistance == 0.0f)
            return 0.0f;
    }

    // The parallelogram's edges against the triangle.
    const Segment kRectEdges[4] = {{kRect.m_kOrigin, kRect.m_kEdge0},
                                   {kRect.m_kOrigin, kRect.m_kEdge1},
                                   {kRect.m_kOrigin + kRect.m_kEdge1, kRect.m_kEdge0},
                                   {kRect.m_kOrigin + kRect.m_kEdge0, kRect.m_kEdge1}};
    // The value that stays fixed along each edge of the parallelogram: t for edges 0 and 2, s for
    // edges 1 and 3.
    static const float afFixed[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
    {
        if (!kBest.Offer(SegmentTriangleDistanceSquared(kRectEdges[i], kTriangle, u, s, t)))
            continue;
        fTriS = s;
        fTriT = t;
        if (i == 0 || i == 2)
        {
            fRectS = u;
            fRectT = afFixed[i];
        }
        else
        {
            fRectS = afFixed[i];
            fRectT = u;
        }
        if (kBest.fDistance == 0.0f)
            return 0.0f;
    }
    return kBest.fDistance;
}

// A point whose three box coordinates all lie in 0 to 1 is inside and has distance 0; otherwise
// only the faces on its side of the box are searched.
float PointParallelepipedDistanceSquared(const NiPoint3& kPoint, const Parallelepiped& kBox,
                                         float& fP, float& fQ, float& fR)
{
    const NiPoint3& kE0 = kBox.m_kEdge0;
    const NiPoint3& kE1 = kBox.m_kEdge1;
    const NiPoint3& kE2 = kBox.m_kEdge2;
    const GramSolve kSolve = SolveGram(kE0, kE1, kE2, kPoint - kBox.m_kOrigin);
    const float fDet = NiAbs(kSolve.fDet);

    if (fDet < 1e-5f)
    {
        // Flat: the face spanned by the two edges that enclose the largest area stands for it.
        const float fG12 =
            NiAbs(kE1.SquaredLength() * kE2.SquaredLength() - kE1.Dot(kE2) * kE1.Dot(kE2));
        const float fG01 =
            NiAbs(kE0.SquaredLength() * kE1.SquaredLength() - kE0.Dot(kE1) * kE0.Dot(kE1));
        const float fG02 =
            NiAbs(kE0.SquaredLength() * kE2.SquaredLength() - kE0.Dot(kE2) * kE0.Dot(kE2));
        float s = 0.0f, t = 0.0f;
        // The compared values are squared areas. The edge that is left out gets the parameter 0.
        if (fG12 >= fG01 && fG12 >= fG02)
        {
            const float fDistance = PointParallelogramDistanceSquared(
                kPoint, Parallelogram{kBox.m_kOrigin, kE1, kE2}, s, t);
            fP = 0.0f, fQ = s, fR = t;
            return fDistance;
        }
        if (fG01 >= fG02)
        {
            const float fDistance = PointParallelogramDistanceSquared(
                kPoint, Parallelogram{kBox.m_kOrigin, kE0, kE1}, s, t);
            fP = s, fQ = t, fR = 0.0f;
            return fDistance;
        }
        const float fDistance = PointParallelogramDistanceSquared(
            kPoint, Parallelogram{kBox.m_kOrigin, kE0, kE2}, s, t);
        fP = s, fQ = 0.0f, fR = t;
        return fDistance;
    }

    // The true determinant is not negative, but rounding can make it so; flipping the numerators
    // with it keeps the comparisons with fDet valid.
    const float fSign = kSolve.fDet < 0.0f ? -1.0f : 1.0f;
    float afCoord[3];
    int aiClass[3];
    for (int i = 0; i < 3; ++i)
    {
        afCoord[i] = kSolve.afNumerator[i] * fSign;
        // Class 0 is below the range, 1 within it and 2 above; comparing with fDet puts off the
        // division until it is needed.
        aiClass[i] = afCoord[i] < 0.0f ? 0 : (afCoord[i] <= fDet ? 1 : 2);
    }
    if (aiClass[0] == 1 && aiClass[1] == 1 && aiClass[2] == 1)
    {
        const float fInv = 1.0f / fDet;
        fP = afCoord[0] * fInv;
        fQ = afCoord[1] * fInv;
        fR = afCoord[2] * fInv;
        return 0.0f;
    }

    // The faces on the violated side of each coordinate out of range, in the order p, q, r.
    const NiPoint3* apkEdge[3] = {&kE0, &kE1, &kE2};
    Best kBest;
    for (int i = 0; i < 3; ++i)
    {
        if (aiClass[i] == 1)
            continue;
        // j and k are the other two axes in rising order: 0 and 2 for i = 1.
        const int j = (i == 0) ? 1 : 0;
        const int k = (i == 2) ? 1 : 2;
        const float fFixed = aiClass[i] == 0 ? 0.0f : 1.0f;
        // For edges of 2, 3 and 4 along the axes from the origin and the point (3, 1, 5), p and r
        // are above the range. The faces p = 1 and r = 1 both give the squared distance 2, and the
        // tie keeps the first, with p, q, r at 1, 1/3 and 1.
        const Parallelogram kFace{kBox.m_kOrigin + *apkEdge[i] * fFixed, *apkEdge[j], *apkEdge[k]};
        float s = 0.0f, t = 0.0f;
        if (kBest.Offer(PointParallelogramDistanceSquared(kPoint, kFace, s, t)))
        {
            float afResult[3];
            afResult[i] = fFixed;
            afResult[j] = s;
            afResult[k] = t;
            fP = afResult[0];
            fQ = afResult[1];
            fR = afResult[2];
        }
    }
    return kBest.fDistance;
}

float SegmentParallelepipedDistanceSquared(const Segment& kSegment, const Parallelepiped& kBox,
                                           float& fU, float& fP, float& fQ, float& fR)
{
    const NiPoint3& kE0 = kBox.m_kEdge0;
    const NiPoint3& kE1 = kBox.m_kEdge1;
    const NiPoint3& kE2 = kBox.m_kEdge2;
    // Faces 3 to 5 start from this opposite corner with reversed edges, so their parameters are
    // turned back with 1 - s and 1 - t.
    const NiPoint3 kFar = kBox.m_kOrigin + kE0 + kE1 + kE2;

    Best kBest;
    float u, s, t;
    // Face 0..5 and how its (s, t) map to (p, q, r).
    for (int iFace = 0; iFace < 6; ++iFace)
    {
        Parallelogram kFace;
        switch (iFace)
        {
        case 0:
            kFace = {kBox.m_kOrigin, kE0, kE1};
            break;
        case 1:
            kFace = {kBox.m_kOrigin, kE0, kE2};
            break;
        case 2:
            kFace = {kBox.m_kOrigin, kE1, kE2};
            break;
        case 3:
            kFace = {kFar, -kE0, -kE1};
            break;
        case 4:
            kFace = {kFar, -kE0, -kE2};
            break;
        default:
            kFace = {kFar, -kE1, -kE2};
            break;
        }
        // The first face is always taken, so fU has a value when it is used after the loop.
        if (!kBest.Offer(SegmentParallelogramDistanceSquared(kSegment, kFace, u, s, t)))
            continue;
        fU = u;
        switch (iFace)
        {
        case 0:
            fP = s, fQ = t, fR = 0.0f;
            break;
        case 1:
            fP = s, fQ = 0.0f, fR = t;
            break;
        case 2:
            fP = 0.0f, fQ = s, fR = t;
            break;
        case 3:
            fP = 1.0f - s, fQ = 1.0f - t, fR = 1.0f;
            break;
        case 4:
            fP = 1.0f - s, fQ = 1.0f, fR = 1.0f - t;
            break;
        default:
            fP = 1.0f, fQ = 1.0f - s, fR = 1.0f - t;
            break;
        }
        if (kBest.fDistance == 0.0f)
            return 0.0f;
    }

    // No face is touched: the segment is either outside or wholly inside.
    const GramSolve kSolve =
        SolveGram(kE0, kE1, kE2, PointOnSegment(kSegment, fU) - kBox.m_kOrigin);
    const float fDet = NiAbs(kSolve.fDet);
    const float fSign = kSolve.fDet < 0.0f ? -1.0f : 1.0f;
    // With no face touched the whole segment lies on one side of the surface, so a single point of
    // it, the one at fU, settles the question.
    bool bInside = true;
    for (int i = 0; i < 3; ++i)
    {
        const float fCoord = kSolve.afNumerator[i] * fSign;
        if (fCoord < 0.0f || fCoord > fDet)
            bInside = false;
    }
    // For a segment wholly inside, the distance is 0 while fU, fP, fQ and fR still name the
    // nearest pair between the segment and a face.
    return bInside ? 0.0f : kBest.fDistance;
}
