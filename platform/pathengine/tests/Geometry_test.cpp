// The exact geometry under every query: shape validity, expansion of an obstacle by a query
// shape, point and segment tests against open polygons, and laying a polygon on the grid. Each
// is checked against a brute force on random small cases, where touching is frequent.
#include "PathTestSupport.h"

#include "platform/pathengine/Search.h"
#include "platform/win32/Random.h"

#include <algorithm>
#include <set>

using namespace platform::pathengine;
using pathtest::OverlapOpen;

namespace
{
// A random convex polygon, clockwise, from the hull of random points in [-r, r]².
std::vector<Point> RandomConvex(platform::CrtRandom& random, int32_t r)
{
    // Loops until a draw gives a hull that passes IsValidConvexShape, so callers get a valid shape
    // without a failure case. Each retry moves the generator on, and the fixed seeds in the tests
    // keep the sequence repeatable.
    for (;;)
    {
        std::vector<Point> pts;
        const int count = 3 + random.Next() % 6;
        for (int i = 0; i < count; ++i)
            pts.push_back({random.Next() % (2 * r + 1) - r, random.Next() % (2 * r + 1) - r});
        // The chain below needs points ordered by x, then y, with duplicates gone: a repeated
        // point has a zero cross product with its twin and says nothing about the turn.
        std::sort(pts.begin(), pts.end(), [](const Point& a, const Point& b)
                  { return a.x < b.x || (a.x == b.x && a.y < b.y); });
        pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
        if (pts.size() < 3)
            continue;
        // Monotone chain, keeping strict turns only; upper hull then lower hull is clockwise.
        std::vector<Point> hull;
        auto cross = [](const Point& o, const Point& a, const Point& b)
        { return Cross(a.x - o.x, a.y - o.y, b.x - o.x, b.y - o.y); };
        // The first pass walks left to right and the second right to left. Popping while the cross
        // product is zero or positive drops left turns and straight runs, so only right turns
        // stay.
        for (int pass = 0; pass < 2; ++pass)
        {
            // Marks where this pass begins. Popping stops at start + 2 points, so the second pass
            // cannot eat into the hull found by the first.
            const size_t start = hull.size();
            for (size_t i = 0; i < pts.size(); ++i)
            {
                const Point& p = pass == 0 ? pts[i] : pts[pts.size() - 1 - i];
                while (hull.size() >= start + 2 && cross(hull[hull.size() - 2], hull.back(), p) >= 0)
                    hull.pop_back();
                hull.push_back(p);
            }
            // The last point of a pass is the first of the other: the rightmost point is pushed
            // again by the second pass, and the leftmost is already hull[0].
            hull.pop_back();
        }
        std::vector<int32_t> c;
        for (const Point& p : hull)
        {
            c.push_back(p.x);
            c.push_back(p.y);
        }
        // Points all on one line leave a hull of two points, which is refused here and drawn
        // again.
        if (IsValidConvexShape(c.data(), int32_t(hull.size())))
            return hull;
    }
}

// Flattens the points to x, y pairs in their given order. MakePolygon takes the number of
// vertices, which is half the number of integers.
Polygon Make(const std::vector<Point>& v)
{
    std::vector<int32_t> c;
    for (const Point& p : v)
    {
        c.push_back(p.x);
        c.push_back(p.y);
    }
    return MakePolygon(c.data(), int32_t(v.size()));
}

// Negating both coordinates is a half turn, not a mirror image, so a clockwise polygon stays
// clockwise and the order needs no reversing.
std::vector<Point> Negated(const std::vector<Point>& v)
{
    std::vector<Point> r;
    for (const Point& p : v)
        r.push_back({-p.x, -p.y});
    return r;
}

// Whether some point of the segment lies strictly inside: the segment is cut at its crossings of
// the polygon's edge lines and the middle of every piece (and each end) is tested exactly.
bool SegmentInsideBrute(const std::vector<Point>& poly, Point a, Point b)
{
    std::vector<Fraction> cuts{{0, 1}, {1, 1}};
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Point& p = poly[i];
        const Point& q = poly[(i + 1) % n];
        // fa and fb tell on which side of the edge line the two ends lie. For the edge (-10, -10)
        // to (-10, 10) and the segment (-30, 0) to (30, 0) they are 400 and -800, so the cut is at
        // 400 / 1200 = 1/3.
        const int64_t fa = Cross(q.x - p.x, q.y - p.y, a.x - p.x, a.y - p.y);
        const int64_t fb = Cross(q.x - p.x, q.y - p.y, b.x - p.x, b.y - p.y);
        // Ends on the same side, or a segment parallel to the edge, give no cut. Opposite signs
        // also mean that fa - fb is not zero. An end lying on the line may be passed over, since
        // both ends are already in the list.
        if ((fa < 0) != (fb < 0) && fa != fb)
        {
            Fraction t{fa, fa - fb};
            // The range check below and the scaling in inside() need a positive denominator, as a
            // negative one would turn the comparisons round.
            if (t.den < 0)
                t = {-t.num, -t.den};
            if (t.num >= 0 && t.num <= t.den)
                cuts.push_back(t);
        }
    }
    // Once sorted, neighbouring cuts bound a piece that no edge line crosses within, so its middle
    // answers for the whole piece.
    std::sort(cuts.begin(), cuts.end(), [](const Fraction& x, const Fraction& y) { return CompareFractions(x, y) < 0; });
    // Works on the point times den, relative to p, which keeps it in whole numbers. As den is
    // positive, the sign of the cross product is unchanged.
    auto inside = [&](int64_t num, int64_t den) // the point a + num/den (b - a)
    {
        for (size_t i = 0; i < n; ++i)
        {
            const Point& p = poly[i];
            const Point& q = poly[(i + 1) % n];
            const int64_t x = a.x * den + num * (b.x - a.x) - int64_t(p.x) * den;
            const int64_t y = a.y * den + num * (b.y - a.y) - int64_t(p.y) * den;
            // The inside of a clockwise polygon is to the right of its edges, where the product is
            // negative. Zero is on the edge line, so the outline counts as outside.
            if (Cross(q.x - p.x, q.y - p.y, x, y) >= 0)
                return false;
        }
        return true;
    };
    for (size_t i = 0; i < cuts.size(); ++i)
    {
        if (inside(cuts[i].num, cuts[i].den))
            return true;
        if (i + 1 < cuts.size())
        {
            const Fraction& u = cuts[i];
            const Fraction& v = cuts[i + 1];
            // The mean of two fractions without dividing: 0/1 and 1/3 give (0 * 3 + 1 * 1) / (2 *
            // 1 * 3) = 1/6. Equal cuts just test the same point again.
            if (inside(u.num * v.den + v.num * u.den, 2 * u.den * v.den))
                return true;
        }
    }
    return false;
}
} // namespace

TEST(ShapeValidity, AcceptsOnlyStrictlyConvexClockwiseShapesWithinRange)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> c;
        bool valid;
    };
    const int32_t big = kMaxShapeCoordinate;
    const Case cases[] = {
        {"clockwise square", {-10, -10, -10, 10, 10, 10, 10, -10}, true},
        {"counter-clockwise square", {-10, -10, 10, -10, 10, 10, -10, 10}, false},
        {"triangle", {0, 0, 0, 5, 5, 0}, true},
        {"collinear triangle", {0, 0, 5, 5, 10, 10}, false},
        {"collinear vertex on an edge", {-10, -10, -10, 0, -10, 10, 10, 10, 10, -10}, false},
        {"two points", {0, 0, 5, 5}, false},
        {"repeated vertex", {-10, -10, -10, 10, -10, 10, 10, 10, 10, -10}, false},
        {"not convex", {0, 0, 0, 10, 3, 3, 10, 0}, false},
        {"bow tie", {-10, -10, 10, 10, 10, -10, -10, 10}, false},
        {"largest coordinates", {-big, -big, -big, big, big, big, big, -big}, true},
        {"coordinate beyond range", {-big - 1, -big, -big, big, big, big, big, -big}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidConvexShape(c.c.data(), int32_t(c.c.size() / 2)), c.valid) << c.name;
    EXPECT_FALSE(IsValidConvexShape(nullptr, 4));

    // A regular 64-gon is accepted, 65 vertices are too many.
    for (int n : {64, 65})
    {
        std::vector<int32_t> c;
        for (int i = 0; i < n; ++i)
        {
            // At this radius a vertex stands some 480 units off the line between its neighbours,
            // so rounding to whole numbers cannot flatten a turn. The polygon of 65 is therefore
            // refused for its count, not its form.
            const double a = -2 * 3.14159265358979 * i / n; // clockwise
            c.push_back(int32_t(std::lround(100000 * std::cos(a))));
            c.push_back(int32_t(std::lround(100000 * std::sin(a))));
        }
        EXPECT_EQ(IsValidConvexShape(c.data(), n), n == 64) << n;
    }
}

TEST(MinkowskiExpand, HoldsExactlyThePointsWhereTheShapesOverlap)
{
    platform::CrtRandom random(7);
    for (int round = 0; round < 80; ++round)
    {
        const std::vector<Point> s = RandomConvex(random, 12);
        const std::vector<Point> q = RandomConvex(random, 12);
        const Polygon m = MinkowskiExpand(Make(s), Make(q));
        std::vector<int32_t> c;
        for (const Point& p : m.v)
        {
            c.push_back(p.x);
            c.push_back(p.y);
        }
        // The expansion must itself be strictly convex and clockwise, so parallel edges of the two
        // shapes have to be joined into one without a vertex in between.
        ASSERT_TRUE(IsValidConvexShape(c.data(), int32_t(m.v.size()))) << round;
        // Tries each whole-number offset of q against s, with a margin of two around the box so
        // that offsets clear of the expansion are checked as well.
        for (int32_t y = m.box.minY - 2; y <= m.box.maxY + 2; ++y)
            for (int32_t x = m.box.minX - 2; x <= m.box.maxX + 2; ++x)
                ASSERT_EQ(PointInsideOpen(m, x, y), OverlapOpen(s, q, x, y))
                    << "round " << round << " at " << x << "," << y;
    }
    // The expansion is that of the reflected query: for symmetric shapes it is the plain sum.
    const std::vector<Point> square{{-10, -10}, {-10, 10}, {10, 10}, {10, -10}};
    const Polygon m = MinkowskiExpand(Make(square), Make(Negated(square)));
    // The eight edges of the two squares pair up by direction into four, and the half widths add
    // up: 10 + 10 = 20.
    EXPECT_EQ(m.v.size(), 4u);
    EXPECT_EQ(m.box.minX, -20);
    EXPECT_EQ(m.box.maxY, 20);
}

TEST(SegmentEntersOpen, TouchingIsNotEnteringAndTheEntryIsTheFirstContact)
{
    const Polygon sq = Make({{-10, -10}, {-10, 10}, {10, 10}, {10, -10}});
    struct Case
    {
        const char* name;
        Point a, b;
        bool hit;
        Fraction t; // entry, when hit
        // The index of the edge entered, where 0 is the left side from (-10, -10) to (-10, 10), or
        // -1 when the segment starts inside. Compared only for hits.
        int edge;
    };
    // The two corner cases differ by one unit. From (-11, 8) the line meets x = -10 at 1/3, at
    // height 9, and is inside until it leaves through the top at 2/3. From (-12, 9) it is above
    // the top from 1/3 on and passes x = -10 only at 2/3, so it misses.
    const Case cases[] = {
        {"through the middle", {-30, 0}, {30, 0}, true, {20, 60}, 0},
        {"along the top edge", {-30, 10}, {30, 10}, false, {}, 0},
        {"through a corner only", {-20, 0}, {0, 20}, false, {}, 0},
        {"ending on the outline", {-30, 0}, {-10, 0}, false, {}, 0},
        {"starting on the outline, going in", {-10, 0}, {0, 0}, true, {0, 1}, 0},
        {"starting inside", {0, 0}, {30, 0}, true, {0, 1}, -1},
        {"a point inside", {1, 1}, {1, 1}, true, {0, 1}, -1},
        {"a point on the outline", {10, 1}, {10, 1}, false, {}, 0},
        {"cutting a corner", {-11, 8}, {-8, 11}, true, {1, 3}, 0},
        {"passing the corner outside", {-12, 9}, {-9, 12}, false, {}, 0},
    };
    for (const Case& c : cases)
    {
        Fraction t{};
        int edge = 99;
        ASSERT_EQ(SegmentEntersOpen(sq, c.a.x, c.a.y, c.b.x, c.b.y, &t, &edge), c.hit) << c.name;
        if (!c.hit)
            continue;
        // Compared by value, so 20/60 and 1/3 count as the same entry.
        EXPECT_EQ(CompareFractions(t, c.t), 0) << c.name;
        EXPECT_EQ(edge, c.edge) << c.name;
    }
}

TEST(SegmentEntersOpen, AgreesWithCuttingTheSegmentAtTheEdgeLines)
{
    platform::CrtRandom random(11);
    for (int round = 0; round < 3000; ++round)
    {
        const std::vector<Point> poly = RandomConvex(random, 8);
        const Point a{random.Next() % 25 - 12, random.Next() % 25 - 12};
        // Every seventh round asks about a single point, where the segment has no direction and
        // the answer is whether that point is strictly inside.
        const Point b = round % 7 == 0 ? a : Point{random.Next() % 25 - 12, random.Next() % 25 - 12};
        Fraction t{};
        int edge = -2;
        const bool hit = SegmentEntersOpen(Make(poly), a.x, a.y, b.x, b.y, &t, &edge);
        ASSERT_EQ(hit, SegmentInsideBrute(poly, a, b)) << round;
        if (hit && edge >= 0)
        {
            // The entry lies on the named edge and the segment is outside (closed) before it.
            const Point& p = poly[size_t(edge)];
            // The edge number is used as an index into poly, so this relies on MakePolygon keeping
            // the vertices in the order given.
            const Point& q = poly[(size_t(edge) + 1) % poly.size()];
            const int64_t x = a.x * t.den + t.num * (b.x - a.x) - int64_t(p.x) * t.den;
            const int64_t y = a.y * t.den + t.num * (b.y - a.y) - int64_t(p.y) * t.den;
            EXPECT_EQ(Cross(q.x - p.x, q.y - p.y, x, y), 0) << round;
        }
    }
}

TEST(RasterizePolygon, MarksExactlyTheSquaresThePolygonOverlaps)
{
    platform::CrtRandom random(5);
    const GridFrame grid{-30, -20, 7, 12, 10}; // squares of 7 from (-30, -20), 12 × 10
    for (int round = 0; round < 300; ++round)
    {
        const std::vector<Point> poly = RandomConvex(random, 14);
        // Polygons reach from -29 to 29 once moved while the grid starts at y = -20, so some hang
        // over its lower border and must be clipped.
        const int32_t dx = random.Next() % 31 - 15, dy = random.Next() % 31 - 15;
        const bool window = round % 3 == 0;
        // The window bounds are inclusive: 11 and 9 are the last column and row of the 12 by 10
        // grid.
        const int32_t wx0 = window ? 2 : 0, wy0 = window ? 1 : 0, wx1 = window ? 8 : 11, wy1 = window ? 6 : 9;
        std::set<std::pair<int32_t, int32_t>> marked;
        int32_t lastRow = -1;
        RasterizePolygon(Make(poly), dx, dy, grid, wx0, wy0, wx1, wy1,
                         [&](int32_t row, int32_t c0, int32_t c1)
                         {
                             // Rows must come in strictly rising order, which also means at most
                             // one span of columns, both ends included, for a row.
                             EXPECT_GT(row, lastRow);
                             lastRow = row;
                             for (int32_t c = c0; c <= c1; ++c)
                                 marked.insert({c, row});
                         });
        for (int32_t j = wy0; j <= wy1; ++j)
        {
            for (int32_t i = wx0; i <= wx1; ++i)
            {
                const int32_t x0 = grid.ox + i * grid.g, y0 = grid.oy + j * grid.g;
                const std::vector<Point> square{{x0, y0}, {x0, y0 + grid.g}, {x0 + grid.g, y0 + grid.g}, {x0 + grid.g, y0}};
                ASSERT_EQ(marked.count({i, j}) == 1, OverlapOpen(square, poly, dx, dy))
                    << "round " << round << " square " << i << "," << j;
            }
        }
        // The loop above looks only within the window, so squares marked beyond it need this check
        // of their own.
        for (const auto& [i, j] : marked)
            ASSERT_TRUE(i >= wx0 && i <= wx1 && j >= wy0 && j <= wy1);
    }
}

TEST(Transpose64, EveryBitLandsAtItsMirrorPlace)
{
    // Random matrices, sparse and dense ones, and single bits, against a bit-by-bit transposition.
    platform::CrtRandom random(11);
    auto word = [&]
    {
        uint64_t v = 0;
        // Five draws give 75 bits. The surplus is shifted out at the top, which leaves all 64
        // places filled.
        for (int k = 0; k < 5; ++k) // 15 bits a draw
            v = (v << 15) ^ uint64_t(random.Next());
        return v;
    };
    for (int round = 0; round < 200; ++round)
    {
        alignas(16) uint64_t a[64];
        for (int r = 0; r < 64; ++r)
        {
            // One bit in row round, column round * 7 mod 64. As 7 is odd, the 64 rounds visit each
            // column once; round 10 sets column 6, which must come back as bit 10 of a[6].
            if (round < 64)
                a[r] = r == round ? 1ULL << ((round * 7) & 63) : 0;
            else if (round % 3 == 0)
                a[r] = word() & word() & word();
            else
                a[r] = word();
        }
        uint64_t expected[64] = {};
        // Worked out first, because Transpose64 overwrites its input.
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 64; ++c)
                expected[c] |= ((a[r] >> c) & 1) << r;
        Transpose64(a);
        for (int c = 0; c < 64; ++c)
            ASSERT_EQ(a[c], expected[c]) << "round " << round << " column " << c;
    }
}
