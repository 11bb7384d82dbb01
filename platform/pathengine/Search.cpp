#include "platform/pathengine/Search.h"

#include "platform/pathengine/Agent.h"
#include "platform/pathengine/CollisionContext.h"
#include "platform/pathengine/Path.h"
#include "platform/pathengine/Root.h"
#include "platform/pathengine/Shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::pathengine
{
namespace
{
constexpr int32_t kStraight = 1000; // cost of one square's step
constexpr int32_t kDiagonal = 1414;
constexpr int64_t kSquaresPerStep = 1000; // squares looked at in a search step
constexpr int64_t kBuckets = 1 << 15;     // ring of the open list
constexpr size_t kRingWords = size_t(kBuckets) / 64;
constexpr size_t kRingSummary = kRingWords / 64; // words of the summary
static_assert(kRingSummary * 64 == kRingWords && (kRingSummary & (kRingSummary - 1)) == 0,
              "the ring's words and the summary's are powers of two");

bool InBox(const Box& b, int64_t x, int64_t y)
{
    return x >= b.minX && x <= b.maxX && y >= b.minY && y <= b.maxY;
}
} // namespace

SearchScratch::SearchScratch(int32_t width, int32_t height)
    : nodes(size_t(width) * size_t(height)),
      goalMark(size_t(width) * size_t(height), 0),
      bucketHead(size_t(kBuckets), -1),
      bucketBits(kRingWords, 0),
      bucketWordBits(kRingSummary, 0)
{
    bucketWordsUsed.reserve(kRingWords);
    rows.Reset(height, width, true);
    columns.Reset(width, height, true);
    blocksPerBand = (width + 1) / 64 + 1;
    columnBlocks.assign(size_t(blocksPerBand) * size_t((height + 1) / 64 + 1), 0u);
}

uint32_t SearchScratch::Next()
{
    if (++stamp == 0)
    {
        for (Node& node : nodes)
            node.stamp = 0;
        std::fill(goalMark.begin(), goalMark.end(), 0u);
        std::fill(columnBlocks.begin(), columnBlocks.end(), 0u);
        stamp = 1;
    }
    return stamp;
}

SearchScratch& Mesh::Scratch() const
{
    if (!m_scratch)
        m_scratch = std::make_unique<SearchScratch>(m_grid.w, m_grid.h);
    return *m_scratch;
}

Search::Search(const Mesh& mesh, const QueryScope& scope, const Box* window)
    : m_mesh(mesh),
      m_scope(scope),
      m_s(mesh.Scratch()),
      m_grid(mesh.grid()),
      m_qid(m_s.Next())
{
    const int64_t g = m_grid.g, half = g / 2;
    m_wx0 = 0;
    m_wy0 = 0;
    m_wx1 = m_grid.w - 1;
    m_wy1 = m_grid.h - 1;
    if (window)
    {
        m_wx0 = int32_t(std::max<int64_t>(0, CeilDiv(int64_t(window->minX) - m_grid.ox - half, g)));
        m_wy0 = int32_t(std::max<int64_t>(0, CeilDiv(int64_t(window->minY) - m_grid.oy - half, g)));
        m_wx1 = int32_t(std::min<int64_t>(m_grid.w - 1, FloorDiv(int64_t(window->maxX) - m_grid.ox - half, g)));
        m_wy1 = int32_t(std::min<int64_t>(m_grid.h - 1, FloorDiv(int64_t(window->maxY) - m_grid.oy - half, g)));
    }
    if (Empty())
        return;
    // Which squares of the window are blocked: off the mesh, by a large context's raster or by
    // an agent of a small context laid on the window.
    using Use = SearchScratch::RasterUse;
    std::vector<Use>& rasters = m_s.rasters;
    std::vector<const Agent*>& laid = m_s.laid;
    rasters.clear();
    laid.clear();
    bool needExempt = false;
    auto prepare = [&](const CollisionContext* context)
    {
        const auto& agents = context->agents();
        if (agents.empty())
            return;
        if (const Raster* r = context->RasterFor(*scope.shape, agents.size() >= kRasterThreshold))
        {
            const bool self = scope.self && scope.self->InContext(context);
            rasters.push_back({r, self});
            needExempt = needExempt || self;
            return;
        }
        for (const Agent* a : agents)
            if (a != scope.self)
                laid.push_back(a);
    };
    if (scope.context)
    {
        prepare(scope.context);
        for (const CollisionContext* c : scope.context->included())
            prepare(c);
    }
    // Each row of the window: the mesh's blocked squares and those of the rasters, with the
    // squares outside the window (and the frame rows) blocked.
    BitRows& out = m_s.rows;
    const BitRows& base = m_mesh.m_gridBlocked;
    const int32_t r0 = m_wy0, r1 = m_wy1 + 2; // padded rows of the frame
    const int32_t k0 = m_wx0 >> 6, k1 = (m_wx1 + 2) >> 6;
    const int32_t first = m_wx0 + 1, last = m_wx1 + 1; // padded columns of the window
    const uint64_t before = (first & 63) == 0 ? 0 : ((1ULL << (first & 63)) - 1);
    const uint64_t after = (last & 63) == 63 ? 0 : (~0ULL << ((last & 63) + 1));
    for (int32_t r = r0; r <= r1; ++r)
    {
        uint64_t* line = out.Line(r);
        if (r == r0 || r == r1)
        {
            for (int32_t k = k0; k <= k1; ++k)
                line[k] = ~0ULL;
            continue;
        }
        const uint64_t* b = base.Line(r);
        for (int32_t k = k0; k <= k1; ++k)
            line[k] = b[k];
        for (const Use& u : rasters)
        {
            const uint64_t* rb = u.raster->bits.Line(r);
            for (int32_t k = k0; k <= k1; ++k)
                line[k] |= rb[k];
        }
        line[first >> 6] |= before;
        for (int32_t k = k0; k < (first >> 6); ++k)
            line[k] = ~0ULL;
        line[last >> 6] |= after;
        for (int32_t k = (last >> 6) + 1; k <= k1; ++k)
            line[k] = ~0ULL;
    }
    const size_t w = size_t(m_grid.w);
    if (needExempt)
    {
        // Where the querying agent lies in a raster, count it out again.
        const Polygon& m = scope.self->shape().Expanded(*scope.shape);
        RasterizePolygon(m, scope.self->position().x, scope.self->position().y, m_grid, m_wx0,
                         m_wy0, m_wx1, m_wy1,
                         [&](int32_t row, int32_t c0, int32_t c1)
                         {
                             for (int32_t c = c0; c <= c1; ++c)
                             {
                                 const size_t at = size_t(row) * w + size_t(c);
                                 bool b = base.Test(c, row);
                                 for (const Use& u : rasters)
                                 {
                                     const int n = u.raster->counts[at];
                                     b = b || n == 255 || n - (u.self ? 1 : 0) > 0;
                                 }
                                 if (b)
                                     out.Set(c, row);
                                 else
                                     out.Clear(c, row);
                             }
                         });
    }
    const Box view{m_grid.ox + m_wx0 * m_grid.g, m_grid.oy + m_wy0 * m_grid.g,
                   m_grid.ox + (m_wx1 + 1) * m_grid.g, m_grid.oy + (m_wy1 + 1) * m_grid.g};
    for (const Agent* a : laid)
    {
        const Polygon& m = a->shape().Expanded(*scope.shape);
        const cPosition& p = a->position();
        if (m.box.maxX + p.x < view.minX || m.box.minX + p.x > view.maxX ||
            m.box.maxY + p.y < view.minY || m.box.minY + p.y > view.maxY)
            continue;
        RasterizePolygon(m, p.x, p.y, m_grid, m_wx0, m_wy0, m_wx1, m_wy1,
                         [&](int32_t row, int32_t c0, int32_t c1) { out.SetRange(row, c0, c1); });
    }
    m_bi0 = k0;
    m_bi1 = k1;
    m_bj0 = r0 >> 6;
    m_bj1 = r1 >> 6;
}

namespace
{
// One step of the transposition: the j × j blocks off the diagonal of every 2j × 2j block are
// swapped (m: the bits of the lower halves).
template <int j>
inline void TransposeStep(uint64_t a[64], uint64_t m)
{
#if defined(__SSE2__)
    // Two rows at a time. For j ≥ 2 rows k, k + 1 pair with rows k + j, k + j + 1; for j = 1 the
    // rows of each four are regrouped so that one register holds rows 0 and 2, the other 1 and 3.
    const __m128i mask = _mm_set1_epi64x(static_cast<long long>(m));
    auto swap = [mask](__m128i& lo, __m128i& hi)
    {
        const __m128i t = _mm_and_si128(_mm_xor_si128(_mm_srli_epi64(lo, j), hi), mask);
        lo = _mm_xor_si128(lo, _mm_slli_epi64(t, j));
        hi = _mm_xor_si128(hi, t);
    };
    auto* v = reinterpret_cast<__m128i*>(a);
    if constexpr (j == 1)
    {
        for (int k = 0; k < 32; k += 2)
        {
            const __m128i v0 = _mm_load_si128(v + k), v1 = _mm_load_si128(v + k + 1);
            __m128i lo = _mm_unpacklo_epi64(v0, v1), hi = _mm_unpackhi_epi64(v0, v1);
            swap(lo, hi);
            _mm_store_si128(v + k, _mm_unpacklo_epi64(lo, hi));
            _mm_store_si128(v + k + 1, _mm_unpackhi_epi64(lo, hi));
        }
    }
    else
    {
        for (int run = 0; run < 64; run += 2 * j)
        {
            for (int k = run; k < run + j; k += 2)
            {
                __m128i lo = _mm_load_si128(v + k / 2), hi = _mm_load_si128(v + (k + j) / 2);
                swap(lo, hi);
                _mm_store_si128(v + k / 2, lo);
                _mm_store_si128(v + (k + j) / 2, hi);
            }
        }
    }
#else
    for (int run = 0; run < 64; run += 2 * j)
    {
        // Rows k and k + j, for every k with bit j clear: runs of j rows, 2j apart.
        for (int k = run; k < run + j; ++k)
        {
            const uint64_t t = ((a[k] >> j) ^ a[k + j]) & m;
            a[k] ^= t << j;
            a[k + j] ^= t;
        }
    }
#endif
}

} // namespace

// Transposes a 64 × 64 bit matrix (16-byte aligned): bit c of a[r] becomes bit r of a[c].
void Transpose64(uint64_t a[64])
{
    TransposeStep<32>(a, 0x00000000FFFFFFFFULL);
    TransposeStep<16>(a, 0x0000FFFF0000FFFFULL);
    TransposeStep<8>(a, 0x00FF00FF00FF00FFULL);
    TransposeStep<4>(a, 0x0F0F0F0F0F0F0F0FULL);
    TransposeStep<2>(a, 0x3333333333333333ULL);
    TransposeStep<1>(a, 0x5555555555555555ULL);
}

namespace
{
// Scans a line of bits from index from (exclusive) in direction dir (+1 or -1) for the first
// index that is blocked (-1 is returned) or that has a forced neighbour: a side line blocked
// there and free at the next index. The goal index (or -1) is returned when it comes first;
// stop receives where the scan ended. need(k) is called before word k of the lines and the
// word after it in the scan's direction are read.
template <class Need>
inline int32_t ScanLine(const uint64_t* line, const uint64_t* a, const uint64_t* b, int32_t from,
                        int dir, int32_t goal, int32_t* stop, Need&& need)
{
    if (dir > 0)
    {
        const int32_t p = from + 1;
        uint64_t mask = ~0ULL << (p & 63);
        for (int32_t k = p >> 6;; ++k, mask = ~0ULL)
        {
            need(k);
            const uint64_t an = (a[k] >> 1) | (a[k + 1] << 63);
            const uint64_t bn = (b[k] >> 1) | (b[k + 1] << 63);
            const uint64_t hits = (line[k] | (a[k] & ~an) | (b[k] & ~bn)) & mask;
            if (hits)
            {
                const int32_t pos = (k << 6) + __builtin_ctzll(hits);
                *stop = pos;
                if (goal >= p && goal <= pos)
                    return goal;
                return ((line[k] >> (pos & 63)) & 1) ? -1 : pos;
            }
        }
    }
    const int32_t p = from - 1;
    uint64_t mask = (p & 63) == 63 ? ~0ULL : ((1ULL << ((p & 63) + 1)) - 1);
    for (int32_t k = p >> 6;; --k, mask = ~0ULL)
    {
        need(k);
        const uint64_t ap = (a[k] << 1) | (a[k - 1] >> 63);
        const uint64_t bp = (b[k] << 1) | (b[k - 1] >> 63);
        const uint64_t hits = (line[k] | (a[k] & ~ap) | (b[k] & ~bp)) & mask;
        if (hits)
        {
            const int32_t pos = (k << 6) + 63 - __builtin_clzll(hits);
            *stop = pos;
            if (goal >= 0 && goal <= p && goal >= pos)
                return goal;
            return ((line[k] >> (pos & 63)) & 1) ? -1 : pos;
        }
    }
}
} // namespace

void Search::TurnBlock(int32_t bi, int32_t bj)
{
    // 64 rows' words bi, as the columns' words bj.
    const int32_t lines = m_grid.h + 2, columns = m_grid.w + 2;
    alignas(16) uint64_t block[64];
    const int32_t rows = std::min(64, lines - bj * 64);
    const uint64_t* from = RowLine(bj * 64) + bi;
    const size_t rowStride = m_s.rows.words;
    for (int32_t r = 0; r < rows; ++r, from += rowStride)
        block[r] = *from;
    for (int32_t r = rows; r < 64; ++r)
        block[r] = ~0ULL;
    Transpose64(block);
    const int32_t cols = std::min(64, columns - bi * 64);
    uint64_t* to = m_s.columns.Line(bi * 64) + bj;
    const size_t columnStride = m_s.columns.words;
    for (int32_t c = 0; c < cols; ++c, to += columnStride)
        *to = block[c];
}

int32_t Search::SquareOf(int64_t x, int64_t y) const
{
    const int64_t i = std::clamp<int64_t>(FloorDiv(x - m_grid.ox, m_grid.g), 0, m_grid.w - 1);
    const int64_t j = std::clamp<int64_t>(FloorDiv(y - m_grid.oy, m_grid.g), 0, m_grid.h - 1);
    return int32_t(j * m_grid.w + i);
}

cPosition Search::Centre(int32_t square) const
{
    const int32_t i = square % m_grid.w, j = square / m_grid.w;
    return {m_grid.ox + i * m_grid.g + m_grid.g / 2, m_grid.oy + j * m_grid.g + m_grid.g / 2,
            m_mesh.m_gridFace[size_t(square)]};
}

int32_t Search::LegCost(const cPosition& a, const cPosition& b) const
{
    const double d = std::hypot(double(a.x) - b.x, double(a.y) - b.y);
    return int32_t(std::lround(d * kStraight / m_grid.g));
}

void Search::Seeds(const cPosition& point, bool outward, std::vector<Seed>& seeds)
{
    seeds.clear();
    const int32_t home = SquareOf(point.x, point.y);
    const int32_t hi = home % m_grid.w, hj = home / m_grid.w;
    if (InWindow(hi, hj) && !Blocked(home))
    {
        // The point lies in the closed square, so the line to its centre stays in the square.
        seeds.push_back({home, LegCost(point, Centre(home))});
        return;
    }
    // The free squares around, each joined to the point by a line tested against the agents
    // that may meet any of these lines, looked up once in the box that holds them all.
    std::vector<int32_t>& near = m_s.near;
    near.clear();
    Box box{point.x, point.y, point.x, point.y};
    for (int32_t dj = -2; dj <= 2; ++dj)
    {
        for (int32_t di = -2; di <= 2; ++di)
        {
            const int32_t i = hi + di, j = hj + dj;
            if (!InWindow(i, j))
                continue;
            const int32_t sq = j * m_grid.w + i;
            if (Blocked(sq))
                continue;
            near.push_back(sq);
            const cPosition c = Centre(sq);
            box = {std::min(box.minX, c.x), std::min(box.minY, c.y), std::max(box.maxX, c.x),
                   std::max(box.maxY, c.y)};
        }
    }
    if (near.empty())
        return;
    std::vector<const Agent*>& candidates = m_s.candidates;
    m_mesh.CandidatesInBox(m_scope, box, &candidates);
    for (const int32_t sq : near)
    {
        const cPosition c = Centre(sq);
        const bool blocked =
            outward ? m_mesh.LineCollidesAmong(m_scope, point, c.x, c.y, candidates)
                    : m_mesh.LineCollidesAmong(m_scope, c, point.x, point.y, candidates);
        if (!blocked)
            seeds.push_back({sq, LegCost(point, c)});
    }
}

void Search::MarkGoals(const std::vector<Seed>& goals)
{
    for (const Seed& s : goals)
        m_s.goalMark[size_t(s.square)] = m_qid;
}

// Jump point search: A* over the squares where a shortest path may turn. Moves go to the eight
// neighbours (a diagonal move needs only its target square free: the line between two diagonal
// centres stays within their two squares); a square reached in direction d is expanded only in
// the directions that no other shortest path covers (its natural and forced neighbours), and each
// direction is followed until a square with a forced neighbour, a goal or a block.
template <class GoalTest, class RayGoal, class Estimate>
int32_t Search::Run(const std::vector<Seed>& seeds, GoalTest&& isGoal, RayGoal&& rayGoal,
                    Estimate&& heuristic, iQueryCallBack* callBack, int32_t* partial)
{
    *partial = -1;
    auto& heads = m_s.bucketHead;
    auto& entries = m_s.openEntries;
    auto& used = m_s.bucketBits;
    entries.clear();
    int64_t current = INT64_MAX; // f of the bucket being taken
    int64_t open = 0;            // entries in the ring
    // Entries whose f lies beyond the ring wait in a heap (f, order of arrival, square).
    auto& later = m_s.later;
    later.clear();
    int64_t arrivals = 0;
    auto& usedWords = m_s.bucketWordsUsed;
    auto& summary = m_s.bucketWordBits;
    struct Drain // leaves the ring empty for the next search, however this one ends
    {
        std::vector<int32_t>& heads;
        std::vector<uint64_t>& bits;
        std::vector<uint32_t>& words;
        std::vector<uint64_t>& summary;
        ~Drain()
        {
            for (const uint32_t k : words)
            {
                for (uint64_t v = bits[k]; v != 0; v &= v - 1)
                    heads[size_t(k) * 64 + size_t(__builtin_ctzll(v))] = -1;
                bits[k] = 0;
            }
            words.clear();
            std::fill(summary.begin(), summary.end(), 0);
        }
    } drain{heads, used, usedWords, summary};
    // Files the square in bucket b, ahead of the bucket's earlier entries.
    auto file = [&](size_t b, int32_t sq)
    {
        entries.push_back({sq, heads[b]});
        heads[b] = int32_t(entries.size() - 1);
        const size_t k = b >> 6;
        uint64_t& word = used[k];
        if (word == 0)
        {
            usedWords.push_back(uint32_t(k));
            summary[k >> 6] |= 1ULL << (k & 63);
        }
        word |= 1ULL << (b & 63);
        ++open;
    };
    // (offer and straight are inlined where they are called: they run for every square reached
    // and every step of a diagonal, where a call's set-up costs about as much as their work.)
    auto offer = [&](int32_t sq, int32_t cost, int32_t from, int8_t direction) __attribute__((always_inline))
    {
        SearchScratch::Node& node = m_s.nodes[size_t(sq)];
        if (node.stamp != m_qid)
        {
            node.stamp = m_qid;
            node.closed = 0;
            node.cost = INT32_MAX;
            node.estimate = heuristic(sq);
        }
        else if (node.closed || cost >= node.cost)
        {
            return;
        }
        node.cost = cost;
        node.parent = from;
        node.direction = direction;
        int64_t f = std::max(int64_t(cost) + node.estimate, current);
        if (f >= current + kBuckets)
        {
            later.emplace_back(f, arrivals++, sq);
            std::push_heap(later.begin(), later.end(), std::greater<>());
            return;
        }
        file(size_t(f & (kBuckets - 1)), sq);
    };
    // Moves the waiting entries that now fall within the ring into it.
    auto admit = [&]()
    {
        while (!later.empty() && std::get<0>(later.front()) < current + kBuckets)
        {
            const int64_t f = std::get<0>(later.front());
            const int32_t sq = std::get<2>(later.front());
            std::pop_heap(later.begin(), later.end(), std::greater<>());
            later.pop_back();
            if (m_s.nodes[size_t(sq)].closed)
                continue;
            file(size_t(f & (kBuckets - 1)), sq);
        }
    };
    // The next bucket holding squares, from current on round the ring.
    auto advance = [&]()
    {
        const size_t start = size_t(current & (kBuckets - 1));
        size_t k = start >> 6;
        uint64_t v = used[k] & (~0ULL << (start & 63));
        if (v == 0)
        {
            // The next word that holds buckets, after k round the ring (k itself last).
            const size_t from = (k + 1) & (kRingWords - 1);
            size_t s = from >> 6;
            uint64_t m = summary[s] & (~0ULL << (from & 63));
            for (size_t n = 0; m == 0 && n < kRingSummary; ++n)
            {
                s = (s + 1) & (kRingSummary - 1);
                m = summary[s];
            }
            k = s * 64 + size_t(__builtin_ctzll(m));
            v = used[k];
        }
        const size_t b = k * 64 + size_t(__builtin_ctzll(v));
        current += int64_t((b - start) & size_t(kBuckets - 1));
    };
    for (const Seed& s : seeds) // start at the lowest f of the seeds
        current = std::min<int64_t>(current, int64_t(s.cost) + heuristic(s.square));
    for (const Seed& s : seeds)
        offer(s.square, s.cost, -1, -1);

    const int32_t w = m_grid.w;
    static const int32_t kDirections[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1},
                                              {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    auto directionOf = [](int32_t dx, int32_t dy) -> int8_t
    {
        for (int8_t k = 0; k < 8; ++k)
            if (kDirections[k][0] == dx && kDirections[k][1] == dy)
                return k;
        return -1;
    };
    // The frame of blocked squares around the window keeps every scan inside it.
    auto free = [&](int32_t x, int32_t y) { return !BlockedAt(x, y); };
    const int64_t period =
        callBack ? kSquaresPerStep * std::max<int32_t>(1, callBack->desiredCallBackFrequency()) : 0;
    int64_t work = 0, nextCall = period;
    // Follows a straight direction from (x, y), a word of squares at a time; returns the jump
    // point or -1.
    auto straight = [&](int32_t x, int32_t y, int32_t dx, int32_t dy) __attribute__((always_inline)) -> int32_t
    {
        const int32_t k = rayGoal(x, y, dx, dy);
        int32_t stop = 0;
        if (dx != 0)
        {
            const int32_t goal = k == INT32_MAX ? -1 : x + 1 + k * dx;
            const int32_t at = ScanLine(RowLine(y + 1), RowLine(y + 2), RowLine(y), x + 1, dx, goal,
                                        &stop, [](int32_t) {});
            work += std::abs(stop - (x + 1));
            return at < 0 ? -1 : y * w + (at - 1);
        }
        const int32_t goal = k == INT32_MAX ? -1 : y + 1 + k * dy;
        // Padded columns x to x + 2 lie in one or two blocks across.
        const int32_t b0 = x >> 6, b1 = (x + 2) >> 6;
        const int32_t at = ScanLine(ColumnLine(x + 1), ColumnLine(x + 2), ColumnLine(x), y + 1, dy, goal,
                                    &stop,
                                    [&](int32_t k)
                                    {
                                        NeedColumns(b0, k);
                                        NeedColumns(b0, k + dy);
                                        if (b1 != b0)
                                        {
                                            NeedColumns(b1, k);
                                            NeedColumns(b1, k + dy);
                                        }
                                    });
        work += std::abs(stop - (y + 1));
        return at < 0 ? -1 : (at - 1) * w + x;
    };
    auto diagonal = [&](int32_t x, int32_t y, int32_t dx, int32_t dy) -> int32_t
    {
        for (;;)
        {
            x += dx;
            y += dy;
            ++work;
            if (!free(x, y))
                return -1;
            const int32_t sq = y * w + x;
            if (isGoal(sq, x, y))
                return sq;
            if ((!free(x - dx, y) && free(x - dx, y + dy)) || (!free(x, y - dy) && free(x + dx, y - dy)))
                return sq;
            if (straight(x, y, dx, 0) >= 0 || straight(x, y, 0, dy) >= 0)
                return sq;
        }
    };
    int32_t best = -1;
    for (;;)
    {
        if (open == 0)
        {
            if (later.empty())
                break;
            current = std::get<0>(later.front());
        }
        admit();
        if (open == 0)
            continue; // what waited was closed meanwhile
        advance();
        const size_t b = size_t(current & (kBuckets - 1));
        const SearchScratch::OpenEntry& top = entries[size_t(heads[b])];
        const int32_t c = top.square;
        heads[b] = top.next;
        if (heads[b] < 0)
        {
            const size_t k = b >> 6;
            used[k] &= ~(1ULL << (b & 63));
            if (used[k] == 0)
                summary[k >> 6] &= ~(1ULL << (k & 63));
        }
        --open;
        SearchScratch::Node& node = m_s.nodes[size_t(c)];
        if (node.closed)
            continue; // a stale entry: the square was reached more cheaply
        node.closed = 1;
        const int32_t x = c % w, y = c / w;
        if (isGoal(c, x, y))
            return c;
        ++work;
        if (period)
        {
            const SearchScratch::Node* held = best < 0 ? nullptr : &m_s.nodes[size_t(best)];
            if (!held || node.estimate < held->estimate ||
                (node.estimate == held->estimate && node.cost < held->cost))
                best = c;
            while (work >= nextCall)
            {
                nextCall += period;
                if (callBack->abort())
                {
                    *partial = best;
                    return -1;
                }
            }
        }
        // The directions to follow from here.
        int32_t dirs[8][2];
        int n = 0;
        const int8_t arrived = node.direction;
        if (arrived < 0)
        {
            for (const auto& d : kDirections)
            {
                dirs[n][0] = d[0];
                dirs[n++][1] = d[1];
            }
        }
        else
        {
            const int32_t dx = kDirections[arrived][0], dy = kDirections[arrived][1];
            auto add = [&](int32_t ax, int32_t ay)
            {
                dirs[n][0] = ax;
                dirs[n++][1] = ay;
            };
            if (dx != 0 && dy != 0)
            {
                add(dx, 0);
                add(0, dy);
                add(dx, dy);
                if (!free(x - dx, y))
                    add(-dx, dy);
                if (!free(x, y - dy))
                    add(dx, -dy);
            }
            else if (dx != 0)
            {
                add(dx, 0);
                if (!free(x, y + 1))
                    add(dx, 1);
                if (!free(x, y - 1))
                    add(dx, -1);
            }
            else
            {
                add(0, dy);
                if (!free(x + 1, y))
                    add(1, dy);
                if (!free(x - 1, y))
                    add(-1, dy);
            }
        }
        // The jump points first (they depend on the blocked squares alone), each one's record
        // fetched while the next ones are looked for; then each is offered in turn.
        const int32_t base = node.cost;
        int32_t jumps[8];
        for (int k = 0; k < n; ++k)
        {
            const int32_t dx = dirs[k][0], dy = dirs[k][1];
            jumps[k] = (dx != 0 && dy != 0) ? diagonal(x, y, dx, dy) : straight(x, y, dx, dy);
            if (jumps[k] >= 0)
                __builtin_prefetch(&m_s.nodes[size_t(jumps[k])]);
        }
        for (int k = 0; k < n; ++k)
        {
            const int32_t dx = dirs[k][0], dy = dirs[k][1];
            const int32_t j = jumps[k];
            if (j < 0 || (m_s.nodes[size_t(j)].stamp == m_qid && m_s.nodes[size_t(j)].closed))
                continue;
            const int32_t steps = std::max(std::abs(j % w - x), std::abs(j / w - y));
            offer(j, base + steps * ((dx != 0 && dy != 0) ? kDiagonal : kStraight), c, directionOf(dx, dy));
        }
    }
    return -1;
}

void Search::ChainPoints(const cPosition& start, int32_t last, const cPosition* goal)
{
    std::vector<int32_t>& chain = m_s.chain;
    chain.clear();
    for (int32_t c = last; c >= 0; c = m_s.nodes[size_t(c)].parent)
        chain.push_back(c);
    std::vector<cPosition>& points = m_s.points;
    std::vector<bool>& exact = m_s.exact;
    points.clear();
    exact.clear();
    points.push_back(start);
    exact.push_back(true);
    for (auto c = chain.rbegin(); c != chain.rend(); ++c)
    {
        points.push_back(Centre(*c));
        exact.push_back(false);
    }
    if (goal)
    {
        points.push_back(*goal);
        exact.push_back(true);
    }
}

bool Search::GridLineFree(int32_t a, int32_t b)
{
    const int32_t w = m_grid.w;
    int32_t x = a % w, y = a / w;
    const int32_t dx = b % w - x, dy = b / w - y;
    const int32_t sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    const int64_t nx = std::abs(dx), ny = std::abs(dy);
    int64_t ix = 0, iy = 0;
    while (ix < nx || iy < ny)
    {
        // Which square border does the line between the centres cross next?
        const int64_t d = (1 + 2 * ix) * ny - (1 + 2 * iy) * nx;
        if (d == 0) // through a corner: on into the diagonal square
        {
            x += sx;
            y += sy;
            ++ix;
            ++iy;
        }
        else if (d < 0)
        {
            x += sx;
            ++ix;
        }
        else
        {
            y += sy;
            ++iy;
        }
        if (BlockedAt(x, y))
            return false;
    }
    return true;
}

std::vector<cPosition>& Search::Straighten()
{
    const std::vector<cPosition>& points = m_s.points;
    const std::vector<bool>& exact = m_s.exact;
    // Keep only the corners of the chain (and no point twice in a row).
    std::vector<size_t>& keep = m_s.corners;
    keep.assign(1, 0);
    for (size_t k = 1; k + 1 < points.size(); ++k)
    {
        if (points[k].x == points[keep.back()].x && points[k].y == points[keep.back()].y)
            continue;
        const int64_t ax = int64_t(points[k].x) - points[k - 1].x, ay = int64_t(points[k].y) - points[k - 1].y;
        const int64_t bx = int64_t(points[k + 1].x) - points[k].x, by = int64_t(points[k + 1].y) - points[k].y;
        if (exact[k] || Cross(ax, ay, bx, by) != 0 || ax * bx + ay * by <= 0)
            keep.push_back(k);
    }
    if (points.size() > 1)
    {
        const cPosition& l = points.back();
        if (keep.size() > 1 && l.x == points[keep.back()].x && l.y == points[keep.back()].y)
            keep.back() = points.size() - 1;
        else if (keep.size() > 1 || l.x != points[0].x || l.y != points[0].y)
            keep.push_back(points.size() - 1);
    }
    auto visible = [&](size_t a, size_t b)
    {
        if (exact[a] || exact[b])
            return !m_mesh.LineCollides(m_scope, points[a], points[b].x, points[b].y, nullptr, nullptr);
        return GridLineFree(SquareOf(points[a].x, points[a].y), SquareOf(points[b].x, points[b].y));
    };
    // Pull the string: from each anchor on to the last corner in view. A segment found free
    // by the line test itself needs no second test below.
    std::vector<size_t>& out = m_s.pulled;
    std::vector<bool>& tested = m_s.tested;
    out.assign(1, keep[0]);
    tested.assign(1, false);
    size_t anchor = 0;
    while (anchor + 1 < keep.size())
    {
        size_t j = anchor + 1;
        while (j + 1 < keep.size() && visible(keep[anchor], keep[j + 1]))
            ++j;
        out.push_back(keep[j]);
        tested.push_back(j > anchor + 1 && (exact[keep[anchor]] || exact[keep[j]]));
        anchor = j;
    }
    std::vector<cPosition>& path = m_s.path;
    path.clear();
    path.push_back(points[out[0]]);
    for (size_t k = 1; k < out.size(); ++k)
    {
        const cPosition& a = points[out[k - 1]];
        const cPosition& b = points[out[k]];
        if (!tested[k] && m_mesh.LineCollides(m_scope, a, b.x, b.y, nullptr, nullptr))
        {
            path.clear();
            return path;
        }
        path.push_back(b);
    }
    return path;
}

// --- the queries --------------------------------------------------------------------------

iPath* Mesh::FindPath(const QueryScope& scope, const cPosition& start, const cPosition& goal,
                      iQueryCallBack* callBack) const
{
    cPosition s = start, t = goal;
    if (!scope.shape || !Settle(s) || !Settle(t))
        return nullptr;
    const Box* bounds = scope.context ? scope.context->bounds() : nullptr;
    if (bounds && (!InBox(*bounds, s.x, s.y) || !InBox(*bounds, t.x, t.y)))
        return nullptr;
    if (s.x == t.x && s.y == t.y)
        return m_root->NewPath(&s, 1);
    if (!LineCollides(scope, s, t.x, t.y, nullptr, nullptr))
    {
        const cPosition line[2] = {s, t};
        return m_root->NewPath(line, 2);
    }
    Search search(*this, scope, bounds);
    if (search.Empty())
        return nullptr;
    std::vector<Search::Seed>& seeds = search.Scratch().seeds;
    std::vector<Search::Seed>& goals = search.Scratch().goals;
    search.Seeds(s, true, seeds);
    search.Seeds(t, false, goals);
    if (seeds.empty() || goals.empty())
        return nullptr;
    search.MarkGoals(goals);
    const int32_t goalSquare = search.SquareOf(t.x, t.y);
    const int32_t gi = goalSquare % m_grid.w, gj = goalSquare / m_grid.w;
    const int32_t w = m_grid.w;
    int32_t partial = -1;
    int32_t gx0 = INT32_MAX, gy0 = INT32_MAX, gx1 = INT32_MIN, gy1 = INT32_MIN;
    for (const Search::Seed& g : goals)
    {
        gx0 = std::min(gx0, g.square % w);
        gx1 = std::max(gx1, g.square % w);
        gy0 = std::min(gy0, g.square / w);
        gy1 = std::max(gy1, g.square / w);
    }
    auto rayGoal = [&](int32_t x, int32_t y, int32_t dx, int32_t dy)
    {
        int32_t steps = INT32_MAX;
        if ((dx != 0 && (y < gy0 || y > gy1)) || (dy != 0 && (x < gx0 || x > gx1)))
            return steps;
        for (const Search::Seed& g : goals)
        {
            const int32_t gx = g.square % w, gy = g.square / w;
            const int32_t k = dx != 0 ? (gy == y ? (gx - x) * dx : 0) : (gx == x ? (gy - y) * dy : 0);
            if (k > 0 && k < steps)
                steps = k;
        }
        return steps;
    };
    const int32_t reached = search.Run(
        seeds,
        [&](int32_t c, int32_t x, int32_t y)
        {
            // The goals' box first: it spares most squares a look at the marks.
            return x >= gx0 && x <= gx1 && y >= gy0 && y <= gy1 && search.IsGoal(c);
        },
        rayGoal,
        [&](int32_t c)
        {
            const int32_t di = std::abs(c % w - gi), dj = std::abs(c / w - gj);
            return kStraight * std::max(di, dj) + (kDiagonal - kStraight) * std::min(di, dj);
        },
        callBack, &partial);
    const int32_t last = reached >= 0 ? reached : partial;
    if (last < 0)
        return nullptr;
    search.ChainPoints(s, last, reached >= 0 ? &t : nullptr);
    const std::vector<cPosition>& path = search.Straighten();
    if (path.size() < 2)
        return nullptr;
    return m_root->NewPath(path);
}

iPath* Mesh::FindPathAway(const QueryScope& scope, const cPosition& start,
                          const cPosition& awayFrom, int32_t distance,
                          iQueryCallBack* callBack) const
{
    cPosition s = start;
    if (!scope.shape || !Settle(s))
        return nullptr;
    const Box* bounds = scope.context ? scope.context->bounds() : nullptr;
    if (bounds && !InBox(*bounds, s.x, s.y))
        return nullptr;
    const int64_t d = std::max(distance, 0);
    auto far = [&](const cPosition& p)
    {
        const __int128 dx = int64_t(p.x) - awayFrom.x, dy = int64_t(p.y) - awayFrom.y;
        return dx * dx + dy * dy >= __int128(d) * d;
    };
    if (far(s))
        return m_root->NewPath(&s, 1);
    Search search(*this, scope, bounds);
    if (search.Empty())
        return nullptr;
    std::vector<Search::Seed>& seeds = search.Scratch().seeds;
    search.Seeds(s, true, seeds);
    if (seeds.empty())
        return nullptr;
    const double scale = double(kStraight) / m_grid.g;
    int32_t partial = -1;
    // The first square far enough on a straight line: the near squares of a line form one run.
    const int64_t g = m_grid.g;
    auto rayGoal = [&](int32_t x, int32_t y, int32_t dx, int32_t dy)
    {
        const cPosition c0 = search.Centre(y * m_grid.w + x);
        auto farAt = [&](int64_t k)
        {
            const __int128 ex = int64_t(c0.x) + k * dx * g - awayFrom.x;
            const __int128 ey = int64_t(c0.y) + k * dy * g - awayFrom.y;
            return ex * ex + ey * ey >= __int128(d) * d;
        };
        if (farAt(1))
            return int32_t(1);
        // Along the line, u = the coordinate that changes, v = the one that does not.
        const double u = dx != 0 ? double(c0.x) - awayFrom.x : double(c0.y) - awayFrom.y;
        const double v = dx != 0 ? double(c0.y) - awayFrom.y : double(c0.x) - awayFrom.x;
        const double r = std::sqrt(std::max(0.0, double(d) * double(d) - v * v));
        const int32_t sign = dx != 0 ? dx : dy;
        int64_t k = std::max<int64_t>(1, int64_t(std::ceil((r - sign * u) / double(g))) - 1);
        const int64_t limit = int64_t(std::max(m_grid.w, m_grid.h)) + 2;
        while (k <= limit && !farAt(k))
            ++k;
        return k > limit ? INT32_MAX : int32_t(k);
    };
    const int32_t reached = search.Run(
        seeds, [&](int32_t c, int32_t, int32_t) { return far(search.Centre(c)); }, rayGoal,
        [&](int32_t c)
        {
            const cPosition p = search.Centre(c);
            const double r = std::hypot(double(p.x) - awayFrom.x, double(p.y) - awayFrom.y);
            return r >= double(d) ? 0 : int32_t(std::min((double(d) - r) * scale, 1e9));
        },
        callBack, &partial);
    const int32_t last = reached >= 0 ? reached : partial;
    if (last < 0)
        return nullptr;
    search.ChainPoints(s, last, nullptr);
    const std::vector<cPosition>& path = search.Straighten();
    if (path.size() < 2)
        return nullptr;
    return m_root->NewPath(path);
}

cPosition Mesh::FindClosestFree(const QueryScope& scope, const cPosition& position,
                                int32_t maximumDistance) const
{
    cPosition p = position;
    if (!scope.shape || !Settle(p))
        return cPosition{position.x, position.y, -1};
    const int64_t range = std::max(maximumDistance, 0);
    const Box* bounds = scope.context ? scope.context->bounds() : nullptr;
    auto inBounds = [&](int64_t x, int64_t y) { return !bounds || InBox(*bounds, x, y); };
    if (inBounds(p.x, p.y) && !PointCollides(scope, p.x, p.y))
        return p;
    cPosition best{position.x, position.y, -1};
    int64_t bestD = range * range + 1;
    auto better = [&](int64_t x, int64_t y, int64_t dd)
    {
        return dd < bestD || (dd == bestD && (y < best.y || (y == best.y && x < best.x)));
    };
    // Points on the outlines of the expanded obstacles that hold the position (a working list
    // kept from call to call; each call empties it first).
    thread_local std::vector<std::pair<const Polygon*, cPosition>> holders;
    holders.clear();
    ObstaclesHolding(scope, p.x, p.y, &holders);
    for (const auto& [m, at] : holders)
    {
        const size_t n = m->v.size();
        for (size_t k = 0; k < n; ++k)
        {
            const double ax = double(m->v[k].x) + at.x, ay = double(m->v[k].y) + at.y;
            const double bx = double(m->v[(k + 1) % n].x) + at.x, by = double(m->v[(k + 1) % n].y) + at.y;
            const double ex = bx - ax, ey = by - ay;
            const double u = std::clamp(((p.x - ax) * ex + (p.y - ay) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
            const int64_t fx = int64_t(std::floor(ax + u * ex)), fy = int64_t(std::floor(ay + u * ey));
            for (int64_t cy = fy; cy <= fy + 1; ++cy)
            {
                for (int64_t cx = fx; cx <= fx + 1; ++cx)
                {
                    const int64_t dd = (cx - p.x) * (cx - p.x) + (cy - p.y) * (cy - p.y);
                    if (!better(cx, cy, dd) || !inBounds(cx, cy))
                        continue;
                    cPosition c{int32_t(cx), int32_t(cy), -1};
                    if (!Settle(c) || PointCollides(scope, c.x, c.y))
                        continue;
                    best = c;
                    bestD = dd;
                }
            }
        }
    }
    // Free squares around the position, ring by ring.
    Box window{int32_t(std::max<int64_t>(INT32_MIN, p.x - range)), int32_t(std::max<int64_t>(INT32_MIN, p.y - range)),
               int32_t(std::min<int64_t>(INT32_MAX, p.x + range)), int32_t(std::min<int64_t>(INT32_MAX, p.y + range))};
    if (bounds)
        window = {std::max(window.minX, bounds->minX), std::max(window.minY, bounds->minY),
                  std::min(window.maxX, bounds->maxX), std::min(window.maxY, bounds->maxY)};
    Search search(*this, scope, &window);
    if (search.Empty())
        return best;
    const int32_t home = search.SquareOf(p.x, p.y);
    const int32_t hi = home % m_grid.w, hj = home / m_grid.w;
    const int64_t g = m_grid.g;
    const int32_t rings = std::max(m_grid.w, m_grid.h);
    for (int32_t r = 0; r <= rings; ++r)
    {
        const int64_t nearest = std::max<int64_t>(0, r * g - g / 2); // of any centre in the ring
        if (nearest * nearest > bestD)
            break;
        for (int32_t j = hj - r; j <= hj + r; ++j)
        {
            const int32_t step = (j == hj - r || j == hj + r) ? 1 : 2 * r;
            for (int32_t i = hi - r; i <= hi + r; i += std::max(step, 1))
            {
                if (!search.InWindow(i, j))
                    continue;
                const int32_t sq = j * m_grid.w + i;
                const cPosition c = search.Centre(sq);
                const int64_t dd = (int64_t(c.x) - p.x) * (int64_t(c.x) - p.x) +
                                   (int64_t(c.y) - p.y) * (int64_t(c.y) - p.y);
                if (!better(c.x, c.y, dd) || search.Blocked(sq))
                    continue;
                best = c;
                bestD = dd;
            }
        }
    }
    return best;
}
} // namespace platform::pathengine
