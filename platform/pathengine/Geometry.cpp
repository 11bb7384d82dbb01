/*
 * Exact predicates and constructions on convex polygons whose vertices run clockwise. The sign of
 * Cross tells the side of an edge: negative is the interior side, zero is on the edge's line, and
 * the tests treat zero as outside, so shapes that only touch do not collide. A collision query
 * becomes a point or segment test by growing the obstacle with MinkowskiExpand and then asking
 * PointInsideOpen or SegmentEntersOpen about the query's origin. Both tests reject by the bounding
 * box first, so UpdateBox must run after a polygon's vertices change.
 */
#include "platform/pathengine/Geometry.h"

#include <algorithm>
#include <cmath>

namespace platform::pathengine
{
int CompareFractions(const Fraction& a, const Fraction& b)
{
    // Cross-multiplying keeps the order only because both denominators are positive. The products
    // of two 64-bit values need 128 bits. For 1/2 and 2/3 it compares 3 with 4 and gives -1.
    const __int128 l = static_cast<__int128>(a.num) * b.den;
    const __int128 r = static_cast<__int128>(b.num) * a.den;
    return l < r ? -1 : (l > r ? 1 : 0);
}

bool IsValidConvexShape(const int32_t* coordinates, int32_t count)
{
    // The null and count checks come first, since the loops below read 2 * count values.
    if (!coordinates || count < 3 || count > kMaxShapeVertices)
        return false;
    for (int32_t i = 0; i < 2 * count; ++i)
    {
        if (coordinates[i] < -kMaxShapeCoordinate || coordinates[i] > kMaxShapeCoordinate)
            return false;
    }
    // Every other vertex strictly on the right of every edge: convex, clockwise, simple.
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t n = (i + 1) % count;
        const int64_t ax = coordinates[2 * i], ay = coordinates[2 * i + 1];
        const int64_t ex = coordinates[2 * n] - ax, ey = coordinates[2 * n + 1] - ay;
        for (int32_t k = 0; k < count; ++k)
        {
            if (k == i || k == n)
                continue;
            // Zero is refused as well, which rules out collinear vertices and repeated points: an
            // edge of length zero gives a cross product of 0 with every other vertex.
            if (Cross(ex, ey, coordinates[2 * k] - ax, coordinates[2 * k + 1] - ay) >= 0)
                return false;
        }
    }
    return true;
}

void UpdateBox(Polygon& polygon)
{
    // The box starts inverted, so the first vertex sets all four sides. With no vertices it stays
    // inverted, and the box tests then reject every point and segment.
    Box b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const Point& p : polygon.v)
    {
        b.minX = std::min(b.minX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxX = std::max(b.maxX, p.x);
        b.maxY = std::max(b.maxY, p.y);
    }
    polygon.box = b;
    const std::vector<Point>& v = polygon.v;
    // Ties in height are settled by x, so a flat bottom or top yields two different indices. The
    // square (-10,-10), (-10,10), (10,10), (10,-10) gives bottomLeft 0, topLeft 1, topRight 2 and
    // bottomRight 3.
    int32_t bl = 0, tl = 0, br = 0, tr = 0;
    for (int32_t k = 1; k < int32_t(v.size()); ++k)
    {
        if (v[k].y < v[bl].y || (v[k].y == v[bl].y && v[k].x < v[bl].x))
            bl = k;
        if (v[k].y > v[tl].y || (v[k].y == v[tl].y && v[k].x < v[tl].x))
            tl = k;
        if (v[k].y < v[br].y || (v[k].y == v[br].y && v[k].x > v[br].x))
            br = k;
        if (v[k].y > v[tr].y || (v[k].y == v[tr].y && v[k].x > v[tr].x))
            tr = k;
    }
    polygon.bottomLeft = bl;
    polygon.topLeft = tl;
    polygon.bottomRight = br;
    polygon.topRight = tr;
}

Polygon MakePolygon(const int32_t* coordinates, int32_t count)
{
    Polygon p;
    p.v.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        p.v.push_back({coordinates[2 * i], coordinates[2 * i + 1]});
    UpdateBox(p);
    return p;
}

namespace
{
// Counter-clockwise copy starting at the lowest (then leftmost) vertex.
std::vector<Point> CounterClockwiseFromLowest(const std::vector<Point>& clockwise, bool negate)
{
    // Reversing the order turns clockwise into counter-clockwise. Negating both coordinates is a
    // half turn and keeps that direction, but it moves the lowest vertex, so the search for it has
    // to come afterwards.
    std::vector<Point> r(clockwise.rbegin(), clockwise.rend());
    if (negate)
    {
        for (Point& p : r)
            p = {-p.x, -p.y};
    }
    size_t lowest = 0;
    for (size_t i = 1; i < r.size(); ++i)
    {
        if (r[i].y < r[lowest].y || (r[i].y == r[lowest].y && r[i].x < r[lowest].x))
            lowest = i;
    }
    std::rotate(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(lowest), r.end());
    return r;
}
} // namespace

Polygon MinkowskiExpand(const Polygon& obstacle, const Polygon& query)
{
    // Starting both outlines at their lowest vertex puts their edges in order of rising angle, so
    // the sum's outline is a merge of the two edge lists, in n + m steps at most.
    const std::vector<Point> a = CounterClockwiseFromLowest(obstacle.v, false);
    const std::vector<Point> b = CounterClockwiseFromLowest(query.v, true);
    const size_t n = a.size(), m = b.size();
    std::vector<Point> sum;
    sum.reserve(n + m);
    size_t i = 0, j = 0;
    while (i < n || j < m)
    {
        sum.push_back({a[i % n].x + b[j % m].x, a[i % n].y + b[j % m].y});
        const Point& a0 = a[i % n];
        const Point& a1 = a[(i + 1) % n];
        const Point& b0 = b[j % m];
        const Point& b1 = b[(j + 1) % m];
        const int64_t c = Cross(a1.x - a0.x, a1.y - a0.y, b1.x - b0.x, b1.y - b0.y);
        // The edge with the smaller angle is taken next. Parallel edges (c == 0) advance both
        // lists and become one edge: two squares of half width 10 give a square of half width 20
        // with 4 vertices, not 8. Once one list is used up, only the other advances.
        const bool stepA = i < n && (j >= m || c >= 0);
        const bool stepB = j < m && (i >= n || c <= 0);
        if (stepA)
            ++i;
        if (stepB)
            ++j;
    }
    // Drop collinear vertices (none should be left, but keep the polygon strictly convex).
    std::vector<Point> clean;
    for (size_t k = 0; k < sum.size(); ++k)
    {
        const Point& p = sum[(k + sum.size() - 1) % sum.size()];
        const Point& q = sum[k];
        const Point& r = sum[(k + 1) % sum.size()];
        if (Cross(q.x - p.x, q.y - p.y, r.x - q.x, r.y - q.y) != 0)
            clean.push_back(q);
    }
    Polygon result;
    result.v.assign(clean.rbegin(), clean.rend()); // back to clockwise
    UpdateBox(result);
    return result;
}

bool PointInsideOpen(const Polygon& polygon, int64_t x, int64_t y)
{
    if (x <= polygon.box.minX || x >= polygon.box.maxX || y <= polygon.box.minY ||
        y >= polygon.box.maxY)
        return false;
    const size_t n = polygon.v.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Point& a = polygon.v[i];
        const Point& b = polygon.v[(i + 1) % n];
        // A point on an edge gives 0 and counts as outside.
        if (Cross(int64_t(b.x) - a.x, int64_t(b.y) - a.y, x - a.x, y - a.y) >= 0)
            return false;
    }
    return true;
}

bool SegmentEntersOpen(const Polygon& polygon, int64_t ax, int64_t ay, int64_t bx, int64_t by,
                       Fraction* enter, int* edge)
{
    if (std::max(ax, bx) <= polygon.box.minX || std::min(ax, bx) >= polygon.box.maxX ||
        std::max(ay, by) <= polygon.box.minY || std::min(ay, by) >= polygon.box.maxY)
        return false;
    // The segment is clipped against each edge in turn; (lower, upper) is the stretch still inside
    // all edges seen so far. A bound is strict once an edge has set it, because the polygon is
    // open there.
    Fraction lower{0, 1}, upper{1, 1};
    bool lowerStrict = false, upperStrict = false;
    int lowerEdge = -1;
    const size_t n = polygon.v.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Point& p = polygon.v[i];
        const Point& q = polygon.v[(i + 1) % n];
        const int64_t ex = int64_t(q.x) - p.x, ey = int64_t(q.y) - p.y;
        const int64_t fa = Cross(ex, ey, ax - p.x, ay - p.y);
        const int64_t fb = Cross(ex, ey, bx - p.x, by - p.y);
        // Neither end is strictly inside this edge, so the whole segment lies outside or along it.
        if (fa >= 0 && fb >= 0)
            return false;
        if (fa < 0 && fb < 0)
            continue;
        if (fa >= 0)
        {
            // The signed value runs linearly from fa to fb and is zero at fa / (fa - fb). The
            // signs differ here, so the denominator is positive. With fa = 1200 and fb = -2800 the
            // crossing is at 1200/4000, or 0.3 of the way.
            const Fraction t{fa, fa - fb}; // inside for parameters above t
            const int c = CompareFractions(t, lower);
            // A start exactly on the edge gives t = 0, equal to the initial lower bound; accepting
            // that tie once records the edge instead of leaving -1. On later ties the first edge
            // found stays.
            if (c > 0 || (c == 0 && !lowerStrict))
            {
                lower = t;
                lowerStrict = true;
                lowerEdge = static_cast<int>(i);
            }
        }
        else
        {
            const Fraction t{-fa, fb - fa}; // inside for parameters below t
            const int c = CompareFractions(t, upper);
            if (c < 0 || (c == 0 && !upperStrict))
            {
                upper = t;
                upperStrict = true;
            }
        }
    }
    // A segment that only grazes a corner has lower equal to upper with strict bounds and is no
    // hit. The outputs are written only on a hit, and either pointer may be null.
    const int c = CompareFractions(lower, upper);
    if (!(c < 0 || (c == 0 && !lowerStrict && !upperStrict)))
        return false;
    if (enter)
        *enter = lower;
    if (edge)
        *edge = lowerEdge;
    return true;
}

int NearestEdgeFromInside(const Polygon& polygon, int64_t x, int64_t y)
{
    int best = 0;
    double bestValue = -1e300;
    const size_t n = polygon.v.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Point& a = polygon.v[i];
        const Point& b = polygon.v[(i + 1) % n];
        const double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
        // Dividing by the edge length turns the cross product into a signed distance, negative
        // inside, so the largest value is the nearest edge. In a square of half width 20, the
        // point (5, 0) is at -15 from the right edge and -25 from the left, and the right edge
        // wins.
        const double f = double(Cross(int64_t(b.x) - a.x, int64_t(b.y) - a.y, x - a.x, y - a.y)) /
                         std::sqrt(ex * ex + ey * ey);
        if (f > bestValue)
        {
            bestValue = f;
            best = static_cast<int>(i);
        }
    }
    return best;
}
} // namespace platform::pathengine
