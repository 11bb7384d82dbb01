#pragma once
// Searches on the mesh's square grid: which squares a query may use, the A* search over them,
// and the straightening of the squares found into a path. Internal.
#include "platform/pathengine/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

namespace platform::pathengine
{
struct Raster;
class Agent;

// Transposes a 64 × 64 bit matrix in place (a is 16-byte aligned): bit c of a[r] becomes bit r
// of a[c]. The searches turn the blocked rows into columns with it.
void Transpose64(uint64_t a[64]);

// A square a search starts from (or ends at) and the cost of the leg to it.
struct SearchSeed
{
    int32_t square;
    int32_t cost;
};

// Per-mesh working memory of the searches, one entry per grid square; entries belong to the
// current query when their stamp equals the query's.
struct SearchScratch
{
    SearchScratch(int32_t width, int32_t height);
    uint32_t Next(); // a new query stamp (all entries cleared on wrap-around)

    uint32_t stamp = 0;
    // What a search knows of a square, in one record so that looking at a square touches one
    // place in memory; it belongs to the current query when its stamp equals the query's.
    struct Node
    {
        uint32_t stamp = 0;
        int32_t cost = 0;
        int32_t parent = -1;
        int32_t estimate = 0;
        uint8_t closed = 0;
        int8_t direction = -1; // of the move that reached the square, -1 for a seed
    };
    std::vector<Node> nodes;
    std::vector<uint32_t> goalMark;
    // The blocked squares of the current window, with a frame of blocked squares around it, by
    // row (rows) and by column (columns: line x + 1 holds bit y + 1 for square (x, y)).
    BitRows rows, columns;
    // The columns are turned from the rows in blocks of 64 × 64 squares when a search first
    // reads them: a block belongs to the current query when its stamp equals the query's.
    int32_t blocksPerBand = 0; // blocks across the padded columns
    std::vector<uint32_t> columnBlocks;
    // The open list: squares by f = cost + estimate, in a ring of buckets (f only grows while a
    // search runs, by less than the ring's size per step); last in, first out within a bucket.
    // A bucket is a chain through one shared entry list: its head is the entry filed last, and
    // each entry names the one filed before it in the same bucket (-1 at the end).
    struct OpenEntry
    {
        int32_t square;
        int32_t next;
    };
    std::vector<int32_t> bucketHead;    // per bucket, its last entry or -1
    std::vector<OpenEntry> openEntries; // emptied by each search
    std::vector<uint64_t> bucketBits;   // the buckets that hold squares
    // The words of bucketBits that a search has set since they were last 0 (a word may be
    // listed more than once): only these need emptying when the search ends.
    std::vector<uint32_t> bucketWordsUsed;
    // Bit k: word k of bucketBits is not 0 (the next bucket is found without reading the empty
    // words between).
    std::vector<uint64_t> bucketWordBits;

    // Buffers of the queries, kept from one query to the next so that a search allocates
    // nothing once they have grown (only the path it hands out is new).
    struct RasterUse
    {
        const Raster* raster;
        bool self; // the querying agent is counted in it
    };
    std::vector<RasterUse> rasters;
    std::vector<const Agent*> laid;
    std::vector<SearchSeed> seeds, goals;
    std::vector<int32_t> near;            // squares around a seed point
    std::vector<const Agent*> candidates; // agents the lines to them may meet
    // Open-list entries whose f lies beyond the ring: (f, order of arrival, square).
    std::vector<std::tuple<int64_t, int64_t, int32_t>> later;
    std::vector<int32_t> chain;
    std::vector<cPosition> points;
    std::vector<bool> exact;
    std::vector<size_t> corners, pulled;
    std::vector<bool> tested; // per pulled corner: the segment to it was found free by a line test
    std::vector<cPosition> path; // the straightened path, copied into the path handed out
};

class Search
{
public:
    // window: the world box that squares' centres must lie in (null: the whole grid).
    Search(const Mesh& mesh, const QueryScope& scope, const Box* window);

    bool Empty() const { return m_wx0 > m_wx1 || m_wy0 > m_wy1; }
    bool InWindow(int64_t i, int64_t j) const
    {
        return i >= m_wx0 && i <= m_wx1 && j >= m_wy0 && j <= m_wy1;
    }
    bool Blocked(int32_t square) const
    {
        return BlockedAt(square % m_grid.w, square / m_grid.w);
    }
    bool BlockedAt(int32_t i, int32_t j) const { return m_s.rows.Test(i, j); }
    int32_t SquareOf(int64_t x, int64_t y) const; // clamped to the grid
    cPosition Centre(int32_t square) const;

    using Seed = SearchSeed;
    // Fills `seeds` with the free squares near the point joined to it by a free line (from the
    // point when outward).
    void Seeds(const cPosition& point, bool outward, std::vector<Seed>& seeds);
    void MarkGoals(const std::vector<Seed>& goals);
    bool IsGoal(int32_t square) const { return m_s.goalMark[size_t(square)] == m_qid; }

    // A*: returns the goal square reached (isGoal(square, x, y) is asked with the square's
    // column and row), or -1; partial receives, after an abort, the square
    // nearest to the goal (the lowest heuristic), and -1 when the squares ran out. rayGoal (x, y,
    // dx, dy) gives the steps to the first goal square on a straight line, INT32_MAX for none.
    template <class GoalTest, class RayGoal, class Estimate>
    int32_t Run(const std::vector<Seed>& seeds, GoalTest&& isGoal, RayGoal&& rayGoal,
                Estimate&& heuristic, iQueryCallBack* callBack, int32_t* partial);
    // The start point, the centres of the squares from the first to `last` and, when given,
    // the goal point, as the scratch's points (exact: the two points, not a square's centre).
    void ChainPoints(const cPosition& start, int32_t last, const cPosition* goal);

    // Straightens the scratch's points into the scratch's path (returned), each segment
    // tested; empty when a segment does not hold (which the grid rules out).
    std::vector<cPosition>& Straighten();

    SearchScratch& Scratch() const { return m_s; }

    int32_t LegCost(const cPosition& a, const cPosition& b) const;

private:
    bool GridLineFree(int32_t a, int32_t b);
    // Makes the columns' word `word` of the padded columns in block column bi hold this query's
    // squares (nothing outside the window and its frame).
    void NeedColumns(int32_t bi, int32_t word)
    {
        if (bi < m_bi0 || bi > m_bi1 || word < m_bj0 || word > m_bj1)
            return;
        uint32_t& stamp = m_s.columnBlocks[size_t(word) * size_t(m_s.blocksPerBand) + size_t(bi)];
        if (stamp != m_qid)
        {
            stamp = m_qid;
            TurnBlock(bi, word);
        }
    }
    void TurnBlock(int32_t bi, int32_t bj);
    const uint64_t* RowLine(int32_t paddedRow) const { return m_s.rows.Line(paddedRow); }
    const uint64_t* ColumnLine(int32_t paddedColumn) const { return m_s.columns.Line(paddedColumn); }

    const Mesh& m_mesh;
    QueryScope m_scope;
    SearchScratch& m_s;
    const GridFrame& m_grid;
    uint32_t m_qid;
    int32_t m_wx0 = 0, m_wy0 = 0, m_wx1 = -1, m_wy1 = -1;
    // The blocks of the window and its frame: block columns and bands (words of a column).
    int32_t m_bi0 = 0, m_bi1 = -1, m_bj0 = 0, m_bj1 = -1;
};
} // namespace platform::pathengine
