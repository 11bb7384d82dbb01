#pragma once
// Exact integer geometry of the path-finding library: convex polygons (clockwise with y up),
// their Minkowski sums, point and segment tests against open polygons, and the rasterisation
// of a polygon onto a square grid. Internal to platform/pathengine.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace platform::pathengine
{
constexpr int32_t kMaxShapeCoordinate = 1 << 20;
constexpr int32_t kMaxMeshCoordinate = 1 << 24;
constexpr int32_t kMaxShapeVertices = 64;

struct Point
{
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Point&) const = default;
};

struct Box
{
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};

inline int64_t Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by)
{
    return ax * by - ay * bx;
}

// A parameter along a segment as the fraction num / den (den > 0).
struct Fraction
{
    int64_t num = 0;
    int64_t den = 1;
};
// -1, 0 or 1 as a < b, a == b, a > b.
int CompareFractions(const Fraction& a, const Fraction& b);

// Convex polygon, vertices clockwise (interior on the right of each edge), no three collinear.
struct Polygon
{
    std::vector<Point> v;
    Box box; // of the vertices
    // The lowest and highest vertices, leftmost and rightmost of each when two share the height.
    int32_t bottomLeft = 0, topLeft = 0, bottomRight = 0, topRight = 0;
};

// Strictly convex, clockwise, 3 to kMaxShapeVertices vertices within kMaxShapeCoordinate.
bool IsValidConvexShape(const int32_t* coordinates, int32_t count);
Polygon MakePolygon(const int32_t* coordinates, int32_t count);
void UpdateBox(Polygon& polygon); // also the extreme vertices
// obstacle (+) (-query): the points where the query shape's origin overlaps the obstacle.
Polygon MinkowskiExpand(const Polygon& obstacle, const Polygon& query);

// Point relative to the polygon's frame strictly inside.
bool PointInsideOpen(const Polygon& polygon, int64_t x, int64_t y);

// The segment a -> b (in the polygon's frame) meets the open interior. On a hit, enter is the
// first parameter of the segment's closure in the polygon and edge the polygon edge crossed
// there (-1 when a itself lies inside).
bool SegmentEntersOpen(const Polygon& polygon, int64_t ax, int64_t ay, int64_t bx, int64_t by,
                       Fraction* enter, int* edge);

// The edge nearest to an inside point (largest signed distance, first on ties).
int NearestEdgeFromInside(const Polygon& polygon, int64_t x, int64_t y);

inline int64_t FloorDiv(int64_t a, int64_t b) // b > 0
{
    int64_t q = a / b;
    if ((a % b != 0) && (a < 0))
        --q;
    return q;
}
inline int64_t CeilDiv(int64_t a, int64_t b) // b > 0
{
    return -FloorDiv(-a, b);
}

// Square grid: square (i, j) covers [ox + i·g, ox + (i+1)·g] × [oy + j·g, oy + (j+1)·g].
struct GridFrame
{
    int32_t ox = 0, oy = 0, g = 1, w = 0, h = 0;
};

// Grid squares as bits, a line of 64-bit words per row with a border of one square around the
// grid: square (x, y) is bit x + 1 of line y + 1. Each line has a spare word at either end, so
// that scans may look one word past the squares.
struct BitRows
{
    size_t words = 0; // per line, spare words included
    std::vector<uint64_t> bits;

    void Reset(int32_t lines, int32_t bitsPerLine, bool value)
    {
        words = size_t(bitsPerLine + 2 + 63) / 64 + 2;
        bits.assign(words * size_t(lines + 2), value ? ~0ULL : 0ULL);
    }
    uint64_t* Line(int32_t paddedLine) { return bits.data() + size_t(paddedLine) * words + 1; }
    const uint64_t* Line(int32_t paddedLine) const
    {
        return bits.data() + size_t(paddedLine) * words + 1;
    }
    bool Test(int32_t x, int32_t y) const
    {
        const int32_t b = x + 1;
        return (Line(y + 1)[b >> 6] >> (b & 63)) & 1;
    }
    void Set(int32_t x, int32_t y)
    {
        const int32_t b = x + 1;
        Line(y + 1)[b >> 6] |= 1ULL << (b & 63);
    }
    void Clear(int32_t x, int32_t y)
    {
        const int32_t b = x + 1;
        Line(y + 1)[b >> 6] &= ~(1ULL << (b & 63));
    }
    // Squares x0 to x1 of row y.
    void SetRange(int32_t y, int32_t x0, int32_t x1)
    {
        uint64_t* line = Line(y + 1);
        const int32_t a = x0 + 1, b = x1 + 1;
        const int32_t ka = a >> 6, kb = b >> 6;
        const uint64_t from = ~0ULL << (a & 63);
        const uint64_t to = (b & 63) == 63 ? ~0ULL : ((1ULL << ((b & 63) + 1)) - 1);
        if (ka == kb)
        {
            line[ka] |= from & to;
            return;
        }
        line[ka] |= from;
        for (int32_t k = ka + 1; k < kb; ++k)
            line[k] = ~0ULL;
        line[kb] |= to;
    }
};

// Calls visit(row, firstColumn, lastColumn) for every run of grid squares, within the window of
// squares [wx0, wx1] × [wy0, wy1], whose closed square meets the open interior of polygon + (dx, dy).
template <class Visit>
void RasterizePolygon(const Polygon& polygon, int64_t dx, int64_t dy, const GridFrame& grid,
                      int32_t wx0, int32_t wy0, int32_t wx1, int32_t wy1, Visit&& visit)
{
    const int64_t g = grid.g;
    const int64_t minY = polygon.box.minY + dy, maxY = polygon.box.maxY + dy;
    // Rows whose closed slab meets the open vertical extent (minY, maxY).
    int64_t j0 = FloorDiv(minY - grid.oy, g), j1 = CeilDiv(maxY - grid.oy, g) - 1;
    if (j0 < wy0)
        j0 = wy0;
    if (j1 > wy1)
        j1 = wy1;
    if (j0 > j1)
        return;
    // The left chain runs clockwise from the lowest (leftmost) vertex up to the highest
    // (leftmost) one, the right chain on from the highest (rightmost) down to the lowest
    // (rightmost); both are walked upwards, one edge pointer each.
    const int n = int(polygon.v.size());
    int64_t xs[2 * 2 * kMaxShapeVertices], ys[2 * 2 * kMaxShapeVertices]; // twice round
    const int m = std::min(n, 2 * kMaxShapeVertices);
    for (int k = 0; k < m; ++k)
    {
        xs[k] = xs[k + m] = polygon.v[std::size_t(k)].x + dx;
        ys[k] = ys[k + m] = polygon.v[std::size_t(k)].y + dy;
    }
    auto vx = [&](int k) { return xs[k]; };
    auto vy = [&](int k) { return ys[k]; };
    const int bottomLeft = polygon.bottomLeft, topLeft = polygon.topLeft;
    const int bottomRight = polygon.bottomRight, topRight = polygon.topRight;
    const int leftEnd = topLeft >= bottomLeft ? topLeft : topLeft + n; // vertex index range
    const int rightEnd = topRight <= bottomRight ? bottomRight : bottomRight + n;
    int left = bottomLeft;  // left edge: left -> left + 1 (upwards)
    int right = rightEnd;   // right edge: right -> right - 1 (upwards)
    const int64_t gx = grid.ox;
    auto floorCell = [&](int64_t p, int64_t q) { return FloorDiv(p - gx * q, q * g); };
    auto ceilCell = [&](int64_t p, int64_t q) { return CeilDiv(p - gx * q, q * g) - 1; };
    // x on the edge a -> b at height y (a and b differ in height) as p / q.
    auto at = [&](int a, int b, int64_t y, int64_t* p, int64_t* q)
    {
        int64_t qq = vy(b) - vy(a), pp = vx(a) * qq + (y - vy(a)) * (vx(b) - vx(a));
        if (qq < 0)
        {
            qq = -qq;
            pp = -pp;
        }
        *p = pp;
        *q = qq;
    };
    for (int64_t j = j0; j <= j1; ++j)
    {
        const int64_t ya = std::max(grid.oy + j * g, minY), yb = std::min(grid.oy + (j + 1) * g, maxY);
        int64_t lo = INT64_MAX, hi = INT64_MIN, p, q;
        // Left chain: the ends of the slab and the vertices within it.
        while (left + 1 < leftEnd && vy(left + 1) <= ya)
            ++left;
        if (left < leftEnd)
        {
            at(left, left + 1, ya, &p, &q);
            lo = std::min(lo, floorCell(p, q));
        }
        else
        {
            lo = std::min(lo, floorCell(vx(left), 1));
        }
        int k = left;
        while (k + 1 <= leftEnd && vy(k + 1) < yb)
        {
            ++k;
            lo = std::min(lo, floorCell(vx(k), 1));
        }
        if (k < leftEnd)
        {
            at(k, k + 1, yb, &p, &q);
            lo = std::min(lo, floorCell(p, q));
        }
        else
        {
            lo = std::min(lo, floorCell(vx(k), 1));
        }
        // Right chain, walked upwards from the lowest vertex.
        while (right - 1 > topRight && vy(right - 1) <= ya)
            --right;
        if (right > topRight)
        {
            at(right, right - 1, ya, &p, &q);
            hi = std::max(hi, ceilCell(p, q));
        }
        else
        {
            hi = std::max(hi, ceilCell(vx(right), 1));
        }
        k = right;
        while (k - 1 >= topRight && vy(k - 1) < yb)
        {
            --k;
            hi = std::max(hi, ceilCell(vx(k), 1));
        }
        if (k > topRight)
        {
            at(k, k - 1, yb, &p, &q);
            hi = std::max(hi, ceilCell(p, q));
        }
        else
        {
            hi = std::max(hi, ceilCell(vx(k), 1));
        }
        if (lo < wx0)
            lo = wx0;
        if (hi > wx1)
            hi = wx1;
        if (lo <= hi)
            visit(int32_t(j), int32_t(lo), int32_t(hi));
    }
}

} // namespace platform::pathengine
