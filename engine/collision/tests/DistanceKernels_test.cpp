// The squared-distance kernels: tables of cases for the regions, the parallel branches and
// the degenerate inputs, and random configurations checked against a dense search of the
// parameter domains.
#include "engine/collision/DistanceKernels.h"
#include "engine/collision/tests/CollisionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using colltest::Random;

namespace
{
// The squared distance between the points the reported parameters name.
float DistanceAt(const NiPoint3& kA, const NiPoint3& kB)
{
    // Tests feed this the points rebuilt from the parameters a kernel reports, so a right distance
    // paired with wrong parameters still fails.
    return (kA - kB).SquaredLength();
}

// Minimum of f over a grid of [0,1]^n (n = 1..3), with triangle domains restricted to s + t <= 1.
float GridMin(int iSteps, int iDims, const std::function<float(const float*)>& f,
              bool bTriangleInLast2 = false)
{
    // Starting at infinity lets the first sample replace it. A NaN sample loses every comparison
    // and is passed over, so it never becomes the minimum.
    float fBest = INFINITY;
    float afX[3] = {0, 0, 0};
    // An unused dimension gets the upper bound 0, so its loop runs once with the coordinate fixed
    // at 0. The cost is (iSteps + 1)^iDims calls of f: 60 steps in three dimensions already take
    // 226981.
    const int iN0 = iSteps, iN1 = iDims > 1 ? iSteps : 0, iN2 = iDims > 2 ? iSteps : 0;
    for (int a = 0; a <= iN0; ++a)
        for (int b = 0; b <= iN1; ++b)
            for (int c = 0; c <= iN2; ++c)
            {
                // Dividing the counter, rather than adding up a step, makes the first and last
                // samples exactly 0 and 1, so minima on the ends of the domain are hit without
                // drift.
                afX[0] = float(a) / iSteps;
                afX[1] = iDims > 1 ? float(b) / iSteps : 0.0f;
                afX[2] = iDims > 2 ? float(c) / iSteps : 0.0f;
                // The triangle pair is always the last two coordinates: x[0], x[1] in two
                // dimensions, x[1], x[2] in three. The flag therefore needs iDims of at least 2.
                // Rounding of the sum may drop a sample on the hypotenuse, which can only raise
                // the grid minimum.
                if (bTriangleInLast2 && afX[iDims - 2] + afX[iDims - 1] > 1.0f)
                    continue;
                const float fValue = f(afX);
                fBest = fValue < fBest ? fValue : fBest;
            }
    return fBest;
}

// The bounds have no tolerance, so a kernel has to clamp its parameter and not merely come close.
// NaN fails both checks.
void ExpectInUnit(float fValue)
{
    EXPECT_GE(fValue, 0.0f);
    EXPECT_LE(fValue, 1.0f);
}
} // namespace

// ---- point and segment ------------------------------------------------------------------------

TEST(DistanceKernels, PointSegmentCases)
{
    struct Case
    {
        const char* pcName;
        NiPoint3 kPoint;
        Segment kSegment;
        float fDistance;
        float fU;
    };
    // For "inside" the parameter is (1,3,0).(4,0,0) / 16 = 0.25, so the nearest point is (1,0,0)
    // and the distance 9. For "beyond the end" it is 24 / 16 = 1.5, clamped to 1, which leaves
    // (2,0,2) and 8. The zero-length segment must report 0 rather than divide by its squared
    // length.
    const Case aCases[] = {
        {"zero-length direction", {3, 4, 0}, {{0, 0, 0}, {0, 0, 0}}, 25.0f, 0.0f},
        {"before the origin", {-2, 1, 0}, {{0, 0, 0}, {4, 0, 0}}, 5.0f, 0.0f},
        {"beyond the end", {6, 0, 2}, {{0, 0, 0}, {4, 0, 0}}, 8.0f, 1.0f},
        {"inside", {1, 3, 0}, {{0, 0, 0}, {4, 0, 0}}, 9.0f, 0.25f},
    };
    for (const Case& c : aCases)
    {
        // The start value -1 lies outside the valid range, so a path that forgets to write the
        // parameter cannot match an expected value.
        float fU = -1.0f;
        EXPECT_FLOAT_EQ(PointSegmentDistanceSquared(c.kPoint, c.kSegment, fU), c.fDistance)
            << c.pcName;
        EXPECT_FLOAT_EQ(fU, c.fU) << c.pcName;
    }
    // Origin plus half the direction: (1,1,1) + (1,0,-1) = (2,1,0). These values are exact in
    // float, which allows the plain equality.
    EXPECT_EQ(PointOnSegment({{1, 1, 1}, {2, 0, -2}}, 0.5f), NiPoint3(2, 1, 0));
}

TEST(DistanceKernels, SegmentSegmentCases)
{
    struct Case
    {
        const char* pcName;
        Segment kA, kB;
        float fDistance, fUA, fUB;
    };
    // Parallel segments can have many nearest pairs, so the expected parameters also pin down
    // which one is reported. In "opposed overlap" the segments share x from 0 to 2 and the pair at
    // x = 2 is wanted: s = 0.5 on A and t = 0 on B. In "tiny across" the expected s = 0 lies only
    // 2e-5 off B's line, which adds 4e-10 to the squared distance and vanishes in the tolerance.
    const Case aCases[] = {
        // Parallel, same direction, A's origin inside B: s = 0, t = A's origin on B.
        {"collinear overlap", {{1, 0, 0}, {4, 0, 0}}, {{0, 0, 0}, {2, 0, 0}}, 0.0f, 0.0f, 0.5f},
        // Parallel, opposed, no overlap on the near side (d >= 0).
        {"opposed apart", {{5, 1, 0}, {2, 0, 0}}, {{1, 0, 0}, {-2, 0, 0}}, 17.0f, 0.0f, 0.0f},
        // Parallel, opposed, overlapping: the first overlap point.
        {"opposed overlap", {{0, 1, 0}, {4, 0, 0}}, {{2, 0, 0}, {-4, 0, 0}}, 1.0f, 0.5f, 0.0f},
        // Parallel, same direction, B entirely ahead of A: A's end.
        {"same way, B ahead", {{0, 0, 0}, {1, 0, 0}}, {{3, 2, 0}, {1, 0, 0}}, 8.0f, 1.0f, 0.0f},
        {"crossing", {{-1, 0, 0}, {2, 0, 0}}, {{0, -1, 1}, {0, 2, 0}}, 1.0f, 0.5f, 0.5f},
        // The minimum at an end of each.
        {"corner", {{0, 0, 0}, {1, 0, 0}}, {{2, 1, 0}, {0, 1, 0}}, 2.0f, 1.0f, 0.0f},
        // A point (zero length) against a long segment: its projection on B.
        {"zero-length A", {{1, 1, 0}, {0, 0, 0}}, {{0, 0, 0}, {4, 0, 0}}, 1.0f, 0.0f, 0.25f},
        {"zero-length B", {{0, 0, 0}, {4, 0, 0}}, {{3, 0, 2}, {0, 0, 0}}, 4.0f, 0.75f, 0.0f},
        // Shorter than the absolute parallel threshold, across B's middle.
        {"tiny across", {{2, -2e-5f, 1}, {0, 4e-5f, 0}}, {{0, 0, 0}, {4, 0, 0}}, 1.0f, 0.0f, 0.5f},
    };
    for (const Case& c : aCases)
    {
        float fUA = -1.0f, fUB = -1.0f;
        // The argument order matters for the two parameters: the first one written belongs to kA,
        // the second to kB. The asymmetric rows, such as the two with zero length, would show a
        // swap.
        const float fDistance = SegmentSegmentDistanceSquared(c.kA, c.kB, fUA, fUB);
        EXPECT_NEAR(fDistance, c.fDistance, 1e-5f) << c.pcName;
        EXPECT_NEAR(fUA, c.fUA, 1e-5f) << c.pcName;
        EXPECT_NEAR(fUB, c.fUB, 1e-5f) << c.pcName;
    }
}

TEST(DistanceKernels, SegmentSegmentMatchesDenseSearch)
{
    Random kRandom(11);
    for (int n = 0; n < 60; ++n)
    {
        const Segment kA{kRandom.Point(2), kRandom.Point(2)};
        // Every fourth pair is nearly parallel.
        Segment kB{kRandom.Point(2), kRandom.Point(2)};
        // Scaling A's direction makes the pair parallel up to rounding. A negative factor gives
        // opposed directions and one near 0 a very short B, so the parallel branches see varied
        // input that independent random directions would hardly ever produce.
        if (n % 4 == 0)
            kB.m_kDirection = kA.m_kDirection * kRandom.Uniform(-1.5f, 1.5f);
        float fUA, fUB;
        const float fDistance = SegmentSegmentDistanceSquared(kA, kB, fUA, fUB);
        ExpectInUnit(fUA);
        ExpectInUnit(fUB);
        // The parameters need not be unique for parallel pairs, so they are not compared with the
        // grid's. They only have to name points that lie at the returned distance.
        EXPECT_NEAR(fDistance, DistanceAt(PointOnSegment(kA, fUA), PointOnSegment(kB, fUB)), 1e-4f);
        const float fGrid =
            GridMin(200, 2,
                    [&](const float* x)
                    { return DistanceAt(PointOnSegment(kA, x[0]), PointOnSegment(kB, x[1])); });
        // Every grid sample is a pair of points on the segments, so the true minimum cannot lie
        // above the grid's. The 1e-4 is for rounding only.
        EXPECT_LE(fDistance, fGrid + 1e-4f) << n;
        // The grid may step over the true minimum, so the kernel is allowed to be lower. The slack
        // of 0.05 covers samples spaced 1/200 of each segment apart.
        EXPECT_GE(fDistance, fGrid - 0.05f) << n;
    }
}

// ---- triangles ---------------------------------------------------------------------------------

TEST(DistanceKernels, PointTriangleRegions)
{
    // Right triangle (0,0,0), (2,0,0), (0,2,0); points 1 above the plane in each region.
    const Triangle kTri = Triangle::FromVertices({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    struct Case
    {
        const char* pcName;
        NiPoint3 kPoint;
        float fS, fT;
    };
    // The height of 1 adds the same amount to each candidate, so the regions are decided in the
    // plane. For "beyond the hypotenuse" the point (2,2) projects to (1,1), giving s = t = 0.5.
    // For "beyond V1 outside hypotenuse" the projection of (4,0.5) on the slanted edge falls
    // before V1, so the answer is the vertex itself, s = 1 and t = 0.
    const Case aCases[] = {
        {"inside", {0.5f, 0.5f, 1}, 0.25f, 0.25f},
        {"below edge E0", {1, -1, 1}, 0.5f, 0.0f},
        {"beyond V1 along E0", {3, -1, 1}, 1.0f, 0.0f},
        {"behind V0", {-1, -1, 1}, 0.0f, 0.0f},
        {"left of edge E1", {-1, 1, 1}, 0.0f, 0.5f},
        {"beyond V2", {-1, 3, 1}, 0.0f, 1.0f},
        {"beyond the hypotenuse", {2, 2, 1}, 0.5f, 0.5f},
        {"beyond V1 outside hypotenuse", {4, 0.5f, 1}, 1.0f, 0.0f},
        {"beyond V2 outside hypotenuse", {0.5f, 4, 1}, 0.0f, 1.0f},
    };
    for (const Case& c : aCases)
    {
        float fS = -1.0f, fT = -1.0f;
        const float fDistance = PointTriangleDistanceSquared(c.kPoint, kTri, fS, fT);
        EXPECT_NEAR(fS, c.fS, 1e-6f) << c.pcName;
        EXPECT_NEAR(fT, c.fT, 1e-6f) << c.pcName;
        // The expected distance is computed from the table's s and t, not from the reported ones,
        // so this check is independent of the two before it.
        EXPECT_NEAR(fDistance, DistanceAt(c.kPoint, kTri.GetPoint(c.fS, c.fT)), 1e-5f) << c.pcName;
    }
}

TEST(DistanceKernels, PointTriangleDegenerateTrianglesUseTheEdges)
{
    struct Case
    {
        const char* pcName;
        Triangle kTri;
        NiPoint3 kPoint;
        float fDistance;
    };
    // The nearest point is unique here but its parameters are not, so the table lists only
    // distances. In "collinear" the point (2,0,0) is reached by s = t = 0.5 as well as by s = 0, t
    // = 2/3. In "a point" any s and t will do.
    const Case aCases[] = {
        {"collinear", Triangle::FromVertices({0, 0, 0}, {1, 0, 0}, {3, 0, 0}), {2, 1, 0}, 1.0f},
        {"two equal vertices",
         Triangle::FromVertices({0, 0, 0}, {0, 0, 0}, {0, 4, 0}),
         {1, 2, 0},
         1.0f},
        {"a point", Triangle::FromVertices({1, 1, 1}, {1, 1, 1}, {1, 1, 1}), {1, 1, 3}, 4.0f},
    };
    for (const Case& c : aCases)
    {
        float fS = -1.0f, fT = -1.0f;
        const float fDistance = PointTriangleDistanceSquared(c.kPoint, c.kTri, fS, fT);
        // These triangles have no area, so a solution that divides by their determinant would give
        // infinity or NaN. Checking this first makes such a failure easy to tell from a merely
        // wrong distance.
        EXPECT_TRUE(std::isfinite(fDistance)) << c.pcName;
        EXPECT_NEAR(fDistance, c.fDistance, 1e-5f) << c.pcName;
        ExpectInUnit(fS);
        ExpectInUnit(fT);
        // Both parameters being in [0,1] is not enough for a triangle: s = t = 1 would name a
        // point outside it. The sum gets a small tolerance because it is rounded.
        EXPECT_LE(fS + fT, 1.0f + 1e-6f) << c.pcName;
        EXPECT_NEAR(fDistance, DistanceAt(c.kPoint, c.kTri.GetPoint(fS, fT)), 1e-5f) << c.pcName;
    }
}

TEST(DistanceKernels, PointTriangleMatchesDenseSearch)
{
    Random kRandom(7);
    for (int n = 0; n < 60; ++n)
    {
        const Triangle kTri =
            Triangle::FromVertices(kRandom.Point(2), kRandom.Point(2), kRandom.Point(2));
        const NiPoint3 kPoint = kRandom.Point(3);
        float fS, fT;
        const float fDistance = PointTriangleDistanceSquared(kPoint, kTri, fS, fT);
        // The last argument keeps the samples to s + t <= 1. Without it the grid would cover the
        // whole parallelogram spanned by the edges, could find nearer points outside the triangle,
        // and the upper bound below would fail for correct results.
        const float fGrid = GridMin(
            300, 2, [&](const float* x) { return DistanceAt(kPoint, kTri.GetPoint(x[0], x[1])); },
            true);
        EXPECT_LE(fDistance, fGrid + 1e-4f) << n;
        EXPECT_GE(fDistance, fGrid - 0.05f) << n;
        EXPECT_NEAR(fDistance, DistanceAt(kPoint, kTri.GetPoint(fS, fT)), 1e-4f) << n;
    }
}

TEST(DistanceKernels, SegmentTriangleCases)
{
    const Triangle kTri = Triangle::FromVertices({0, 0, 0}, {4, 0, 0}, {0, 4, 0});
    // These outputs are reused by each call below, so the parameter checks have to stay directly
    // behind the call they belong to.
    float fU, fS, fT;

    // Piercing: distance 0 at the crossing.
    EXPECT_EQ(SegmentTriangleDistanceSquared({{1, 1, -1}, {0, 0, 4}}, kTri, fU, fS, fT), 0.0f);
    // The segment climbs from z = -1 to z = 3 and meets the plane after a quarter of its length,
    // at (1,1,0). With edges of length 4 that is s = t = 0.25. The distance before it is compared
    // exactly, as a crossing must return a true 0 and not a rounding remainder.
    EXPECT_FLOAT_EQ(fU, 0.25f);
    EXPECT_FLOAT_EQ(fS, 0.25f);
    EXPECT_FLOAT_EQ(fT, 0.25f);

    // Above the plane, crossing it beyond the end: the end point is nearest.
    EXPECT_FLOAT_EQ(SegmentTriangleDistanceSquared({{1, 1, 5}, {0, 0, -3}}, kTri, fU, fS, fT),
                    4.0f);
    // The line would reach the plane at u = 5/3, outside the segment. The end point (1,1,2) lies
    // above the inside of the triangle, so the squared distance is 2 * 2 = 4.
    EXPECT_FLOAT_EQ(fU, 1.0f);

    // Lying in the plane across the triangle: the parallel branch, where the edge candidates
    // come first; the first edge it crosses gives 0.
    EXPECT_EQ(SegmentTriangleDistanceSquared({{1, -1, 0}, {0, 3, 0}}, kTri, fU, fS, fT), 0.0f);
    // Many points of this segment lie in the triangle and would all give 0. The one expected is
    // where y = -1 + 3u reaches 0, that is u = 1/3 at (1,0,0), hence s = 1/4.
    EXPECT_EQ(fT, 0.0f); // on the edge (V, E0)
    EXPECT_NEAR(fS, 0.25f, 1e-6f);
    EXPECT_NEAR(fU, 1.0f / 3.0f, 1e-6f);

    // Parallel above the inside: no edge is as near as the plane, the start point wins.
    EXPECT_FLOAT_EQ(SegmentTriangleDistanceSquared({{1, 1, 2}, {1, 0, 0}}, kTri, fU, fS, fT), 4.0f);
    // The whole segment runs at height 2 over the inside, so every u gives 4. The edges offer no
    // less than 4.5, reached at the end (2,1,2) against the hypotenuse, so the choice falls on the
    // start point.
    EXPECT_EQ(fU, 0.0f);
    EXPECT_FLOAT_EQ(fS, 0.25f);
    EXPECT_FLOAT_EQ(fT, 0.25f);
}

TEST(DistanceKernels, SegmentTriangleMatchesDenseSearch)
{
    Random kRandom(5);
    for (int n = 0; n < 30; ++n)
    {
        const Triangle kTri =
            Triangle::FromVertices(kRandom.Point(2), kRandom.Point(2), kRandom.Point(2));
        Segment kSeg{kRandom.Point(3), kRandom.Point(2)};
        // A combination of the two edges has no component along the triangle's normal, up to
        // rounding. Random directions would practically never be parallel, so every fifth round
        // forces the case.
        if (n % 5 == 0) // in a plane parallel to the triangle
            kSeg.m_kDirection = kTri.m_kEdge0 * 0.7f - kTri.m_kEdge1 * 0.4f;
        float fU, fS, fT;
        const float fDistance = SegmentTriangleDistanceSquared(kSeg, kTri, fU, fS, fT);
        ExpectInUnit(fU);
        EXPECT_LE(fS + fT, 1.0f + 1e-5f);
        EXPECT_NEAR(fDistance, DistanceAt(PointOnSegment(kSeg, fU), kTri.GetPoint(fS, fT)), 1e-3f)
            << n;
        // The coordinate x[0] runs along the segment, and x[1], x[2] form the restricted triangle
        // pair. Three dimensions allow only 60 steps, so the lower bound below is looser than the
        // 0.05 used with the finer grids.
        const float fGrid = GridMin(
            60, 3,
            [&](const float* x)
            { return DistanceAt(PointOnSegment(kSeg, x[0]), kTri.GetPoint(x[1], x[2])); },
            true);
        EXPECT_LE(fDistance, fGrid + 1e-4f) << n;
        EXPECT_GE(fDistance, fGrid - 0.2f) << n;
    }
}

// ---- parallelograms ----------------------------------------------------------------------------

TEST(DistanceKernels, PointParallelogramCases)
{
    const Parallelogram kRect{{0, 0, 0}, {2, 0, 0}, {0, 4, 0}};
    struct Case
    {
        const char* pcName;
        NiPoint3 kPoint;
        float fDistance, fS, fT;
    };
    // The edges are perpendicular, so s and t can be checked by clamping each by itself. For
    // "corner (1, 1)" the point (3,5,1) clamps to (2,4,0), leaving (1,1,1) and a squared distance
    // of 3.
    const Case aCases[] = {
        {"inside", {1, 1, 3}, 9.0f, 0.5f, 0.25f},
        {"beyond s = 1", {3, 2, 0}, 1.0f, 1.0f, 0.5f},
        {"below t = 0", {1, -2, 0}, 4.0f, 0.5f, 0.0f},
        {"corner (1, 1)", {3, 5, 1}, 3.0f, 1.0f, 1.0f},
        {"corner (0, 0)", {-1, -1, 0}, 2.0f, 0.0f, 0.0f},
    };
    for (const Case& c : aCases)
    {
        float fS = -1.0f, fT = -1.0f;
        EXPECT_NEAR(PointParallelogramDistanceSquared(c.kPoint, kRect, fS, fT), c.fDistance, 1e-5f)
            << c.pcName;
        EXPECT_NEAR(fS, c.fS, 1e-6f) << c.pcName;
        EXPECT_NEAR(fT, c.fT, 1e-6f) << c.pcName;
    }

    // Too thin to have an inside: the longer edge stands for it.
    const Parallelogram kThin{{0, 0, 0}, {0, 0, 1e-4f}, {0, 5, 0}};
    float fS = -1.0f, fT = -1.0f;
    EXPECT_NEAR(PointParallelogramDistanceSquared({1, 2, 0}, kThin, fS, fT), 1.0f, 1e-5f);
    // With the edge of length 5 in place of the face, only t varies and s stays exactly 0. The
    // point (1,2,0) projects to y = 2, which is t = 2 / 5 = 0.4 at distance 1.
    EXPECT_EQ(fS, 0.0f);
    EXPECT_NEAR(fT, 0.4f, 1e-6f);
}

TEST(DistanceKernels, SegmentAndTriangleAgainstParallelogramMatchDenseSearch)
{
    Random kRandom(3);
    for (int n = 0; n < 25; ++n)
    {
        // Random edges are generally not perpendicular, so clamping s and t separately would not
        // give the nearest point. The hand-made rectangles in the other tests cannot show that.
        const Parallelogram kRect{kRandom.Point(2), kRandom.Point(2), kRandom.Point(2)};
        const Segment kSeg{kRandom.Point(3), kRandom.Point(2)};
        float fU, fS, fT;
        const float fDistance = SegmentParallelogramDistanceSquared(kSeg, kRect, fU, fS, fT);
        EXPECT_NEAR(fDistance, DistanceAt(PointOnSegment(kSeg, fU), kRect.GetPoint(fS, fT)), 1e-3f);
        const float fGrid =
            GridMin(60, 3,
                    [&](const float* x)
                    { return DistanceAt(PointOnSegment(kSeg, x[0]), kRect.GetPoint(x[1], x[2])); });
        EXPECT_LE(fDistance, fGrid + 1e-4f) << n;
        EXPECT_GE(fDistance, fGrid - 0.2f) << n;

        const Triangle kTri =
            Triangle::FromVertices(kRandom.Point(3), kRandom.Point(3), kRandom.Point(3));
        float fTS, fTT, fRS, fRT;
        const float fTriDistance =
            TriangleParallelogramDistanceSquared(kTri, kRect, fTS, fTT, fRS, fRT);
        EXPECT_NEAR(fTriDistance, DistanceAt(kTri.GetPoint(fTS, fTT), kRect.GetPoint(fRS, fRT)),
                    1e-3f);
        // The triangle on a grid, the parallelogram minimised exactly.
        const float fTriGrid = GridMin(
            80, 2,
            [&](const float* x)
            {
                float s, t;
                return PointParallelogramDistanceSquared(kTri.GetPoint(x[0], x[1]), kRect, s, t);
            },
            true);
        EXPECT_LE(fTriDistance, fTriGrid + 1e-4f) << n;
        EXPECT_GE(fTriDistance, fTriGrid - 0.3f) << n;
    }
}

TEST(DistanceKernels, SegmentParallelogramPiercingAndParallel)
{
    const Parallelogram kRect{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    float fU, fS, fT;
    EXPECT_EQ(SegmentParallelogramDistanceSquared({{0.5f, 1.5f, 1}, {0, 0, -2}}, kRect, fU, fS, fT),
              0.0f);
    // From z = 1 with a direction of -2 the plane is reached at u = 0.5, at the point (0.5,1.5,0).
    // Divided by the edge length 2 this gives s = 0.25 and t = 0.75.
    EXPECT_FLOAT_EQ(fU, 0.5f);
    EXPECT_FLOAT_EQ(fS, 0.25f);
    EXPECT_FLOAT_EQ(fT, 0.75f);

    // Parallel above the face: the distance to the plane, found first on the edge s = 0 that
    // the segment passes over.
    EXPECT_FLOAT_EQ(SegmentParallelogramDistanceSquared({{-1, 1, 3}, {4, 0, 0}}, kRect, fU, fS, fT),
                    9.0f);
    // The segment is over the face from x = 0 to x = 2, so every u from 0.25 to 0.75 gives 9. The
    // expected values fix the entry point above (0,1,0): u = 1/4, s = 0 and t = 1/2.
    EXPECT_EQ(fS, 0.0f);
    EXPECT_FLOAT_EQ(fT, 0.5f);
    EXPECT_FLOAT_EQ(fU, 0.25f);
}

TEST(DistanceKernels, TriangleParallelogramCrossingIsZero)
{
    const Parallelogram kRect{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    const Triangle kTri = Triangle::FromVertices({1, 1, -1}, {3, 1, 1}, {1, 3, 1});
    float fTS, fTT, fRS, fRT;
    EXPECT_EQ(TriangleParallelogramDistanceSquared(kTri, kRect, fTS, fTT, fRS, fRT), 0.0f);
    // The plane z = 0 cuts the triangle in the line from (2,1,0) to (1,2,0), and any point on it
    // is a valid answer. So the test asks only that the reported point lies in the plane and that
    // both shapes name the same point.
    EXPECT_NEAR(kTri.GetPoint(fTS, fTT).z, 0.0f, 1e-6f);
    EXPECT_POINT_NEAR(kTri.GetPoint(fTS, fTT), kRect.GetPoint(fRS, fRT), 1e-5f);
}

// ---- parallelepipeds ---------------------------------------------------------------------------

TEST(DistanceKernels, PointParallelepipedCases)
{
    const Parallelepiped kBox{{0, 0, 0}, {2, 0, 0}, {0, 4, 0}, {0, 0, 8}};
    struct Case
    {
        const char* pcName;
        NiPoint3 kPoint;
        float fDistance, fP, fQ, fR;
    };
    // Each parameter is the coordinate divided by its edge length, 2, 4 or 8, then clamped. For
    // "beyond a corner" the point (3,-1,10) clamps to (2,0,8), which leaves 1 + 1 + 4 = 6.
    const Case aCases[] = {
        {"inside", {1, 1, 2}, 0.0f, 0.5f, 0.25f, 0.25f},
        {"beyond one face", {3, 2, 4}, 1.0f, 1.0f, 0.5f, 0.5f},
        {"beyond an edge", {-1, 5, 4}, 2.0f, 0.0f, 1.0f, 0.5f},
        {"beyond a corner", {3, -1, 10}, 6.0f, 1.0f, 0.0f, 1.0f},
    };
    for (const Case& c : aCases)
    {
        float fP = -1, fQ = -1, fR = -1;
        EXPECT_NEAR(PointParallelepipedDistanceSquared(c.kPoint, kBox, fP, fQ, fR), c.fDistance,
                    1e-5f)
            << c.pcName;
        EXPECT_NEAR(fP, c.fP, 1e-6f) << c.pcName;
        EXPECT_NEAR(fQ, c.fQ, 1e-6f) << c.pcName;
        EXPECT_NEAR(fR, c.fR, 1e-6f) << c.pcName;
    }

    // A skewed parallelepiped against a dense search.
    Random kRandom(19);
    // None of the edges are perpendicular here, so clamping p, q and r one by one would no longer
    // find the nearest point. This covers what the box table cannot.
    const Parallelepiped kSkew{{0, 0, 0}, {2, 0.5f, 0}, {0.3f, 2, 0.2f}, {0.1f, -0.4f, 2}};
    for (int n = 0; n < 20; ++n)
    {
        const NiPoint3 kPoint = kRandom.Point(4);
        float fP, fQ, fR;
        const float fDistance = PointParallelepipedDistanceSquared(kPoint, kSkew, fP, fQ, fR);
        EXPECT_NEAR(fDistance, DistanceAt(kPoint, kSkew.GetPoint(fP, fQ, fR)), 1e-3f);
        const float fGrid = GridMin(
            60, 3,
            [&](const float* x) { return DistanceAt(kPoint, kSkew.GetPoint(x[0], x[1], x[2])); });
        EXPECT_LE(fDistance, fGrid + 1e-4f) << n;
        EXPECT_GE(fDistance, fGrid - 0.2f) << n;
    }
}

TEST(DistanceKernels, FlatParallelepipedUsesItsLargestFace)
{
    // Thin along each edge in turn: the face of the two other edges stands for the box.
    struct Case
    {
        const char* pcName;
        Parallelepiped kBox;
        NiPoint3 kPoint;
        float fDistance;
    };
    const Case aCases[] = {
        {"thin along E2", {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 1e-4f}}, {3, 3, 2}, 4.0f},
        {"thin along E1", {{0, 0, 0}, {4, 0, 0}, {0, 1e-4f, 0}, {0, 0, 4}}, {3, 2, 3}, 4.0f},
        {"thin along E0", {{0, 0, 0}, {1e-4f, 0, 0}, {0, 4, 0}, {0, 0, 4}}, {2, 3, 3}, 4.0f},
    };
    for (const Case& c : aCases)
    {
        float fP, fQ, fR;
        const float fDistance = PointParallelepipedDistanceSquared(c.kPoint, c.kBox, fP, fQ, fR);
        // The tolerance has to admit either thin side as the answer. For "thin along E2" the face
        // at z = 0 gives 4, while the one at z = 1e-4 gives about 3.9996.
        EXPECT_NEAR(fDistance, c.fDistance, 1e-3f) << c.pcName;
        EXPECT_NEAR(fDistance, DistanceAt(c.kPoint, c.kBox.GetPoint(fP, fQ, fR)), 1e-3f)
            << c.pcName;
    }
}

TEST(DistanceKernels, SegmentParallelepipedCases)
{
    const Parallelepiped kBox{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    float fU, fP, fQ, fR;

    // Entirely inside: every face is apart, the final inside test gives 0.
    EXPECT_EQ(
        SegmentParallelepipedDistanceSquared({{0.5f, 0.5f, 0.5f}, {1, 1, 0}}, kBox, fU, fP, fQ, fR),
        0.0f);
    // Crossing a face.
    EXPECT_EQ(SegmentParallelepipedDistanceSquared({{1, 1, 3}, {0, 0, -2}}, kBox, fU, fP, fQ, fR),
              0.0f);
    // The segment goes down from z = 3 to z = 1 and stays inside from u = 0.5 on, so every later u
    // would also give 0. The expected one is where it enters the top face, at z = 2 and r = 1.
    EXPECT_FLOAT_EQ(fU, 0.5f);
    EXPECT_FLOAT_EQ(fR, 1.0f);
    // Outside beside an edge.
    EXPECT_NEAR(SegmentParallelepipedDistanceSquared({{3, 3, -1}, {0, 0, 4}}, kBox, fU, fP, fQ, fR),
                2.0f, 1e-5f);
    // The segment runs parallel to the box edge at x = y = 2, one unit away in both x and y. Any
    // height from 0 to 2 is equally near, so fU and fR are left unchecked.
    EXPECT_FLOAT_EQ(fP, 1.0f);
    EXPECT_FLOAT_EQ(fQ, 1.0f);

    Random kRandom(23);
    for (int n = 0; n < 20; ++n)
    {
        const Segment kSeg{kRandom.Point(4), kRandom.Point(3)};
        const float fDistance = SegmentParallelepipedDistanceSquared(kSeg, kBox, fU, fP, fQ, fR);
        // Only the segment is sampled; for each sample the point kernel finds the nearest point of
        // the box and its p, q, r are thrown away. One dimension makes 300 steps cheap, so the
        // tighter slack of 0.05 can be used below.
        const float fGrid = GridMin(300, 1,
                                    [&](const float* x)
                                    {
                                        float p, q, r;
                                        return PointParallelepipedDistanceSquared(
                                            PointOnSegment(kSeg, x[0]), kBox, p, q, r);
                                    });
        EXPECT_LE(fDistance, fGrid + 1e-4f) << n;
        EXPECT_GE(fDistance, fGrid - 0.05f) << n;
    }
}
