/*
 * Turns a triangle mesh into tables for fast whole-number queries, and answers where a point lies,
 * whether a shape can stand or move there and what stops it. Create checks the content, links the
 * faces and builds the tables; after that the faces stay as they are while agents and contexts
 * come and go. A query settles its start on a face, walks the line through the mesh, then tests
 * the agents of its context against obstacles expanded by the query shape, so that the shape
 * itself shrinks to a point. Agents are kept in buckets by their boxes, and these must follow each
 * placement, move and removal. The mesh owns its contexts and agents until destroy takes them
 * down.
 */
#include "platform/pathengine/Mesh.h"

#include "platform/pathengine/Agent.h"
#include "platform/pathengine/CollisionContext.h"
#include "platform/pathengine/Path.h"
#include "platform/pathengine/QueryMemo.h"
#include "platform/pathengine/Root.h"
#include "platform/pathengine/Search.h"
#include "platform/pathengine/Shape.h"
#include "platform/win32/Random.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace platform::pathengine
{
namespace
{
// The longer side of the mesh is divided into at most this many grid squares; larger meshes get
// larger squares, not more of them.
constexpr int32_t kMaxGridSide = 512;
constexpr int32_t kMinGridSquare = 16;
constexpr size_t kMaxFaces = size_t(1) << 21;
constexpr size_t kMaxVertices = size_t(1) << 22;
constexpr size_t kSmallContext = 16; // scanned agent by agent, without the buckets

bool Overlap(const Box& a, const Box& b)
{
    // The boxes are closed: two that share just a side or a corner overlap, and the exact tests
    // that follow decide.
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}
} // namespace

Mesh::Mesh(Root* root, MeshContent content, bool allowCollisionWithoutPreprocess)
    : m_root(root),
      m_vertices(std::move(content.vertices)),
      m_heights(std::move(content.heights)),
      m_faces(std::move(content.faces)),
      m_allowCollisionWithoutPreprocess(allowCollisionWithoutPreprocess)
{
}

Mesh::~Mesh() = default;

// Returns null with the reason in error when the content is refused, and the half-built mesh is
// freed on the way out. On success the caller gets a mesh that is ended with destroy.
Mesh* Mesh::Create(Root* root, MeshContent content, bool allowCollisionWithoutPreprocess,
                   std::string* error)
{
    // Read before the content is moved into the constructor.
    const bool given = content.connectionsGiven;
    std::unique_ptr<Mesh> mesh(new Mesh(root, std::move(content), allowCollisionWithoutPreprocess));
    // Goes first, since the steps below index vertices by the numbers in the faces without testing
    // them again.
    if (!mesh->Check(error))
        return nullptr;
    // No two faces may run along the same edge in the same direction (they would overlap).
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> edges; // a, b, face, edge
    edges.reserve(mesh->m_faces.size() * 3);
    for (size_t f = 0; f < mesh->m_faces.size(); ++f)
    {
        // Edge k of a face runs from corner k to corner (k + 1) % 3, the numbering used for
        // connections throughout.
        for (int32_t k = 0; k < 3; ++k)
            edges.emplace_back(mesh->m_faces[f].v[k], mesh->m_faces[f].v[(k + 1) % 3], int32_t(f), k);
    }
    std::sort(edges.begin(), edges.end());
    for (size_t i = 0; i + 1 < edges.size(); ++i)
    {
        // Sorting has put equal edges side by side, so comparing neighbours finds every pair.
        // Faces (0, 1, 2) and (0, 1, 3) both give the edge 0 to 1 and are refused.
        if (std::get<0>(edges[i + 1]) == std::get<0>(edges[i]) &&
            std::get<1>(edges[i + 1]) == std::get<1>(edges[i]))
        {
            *error = "Two faces run along the same edge in the same direction.";
            return nullptr;
        }
    }
    if (!given)
    {
        // Faces that share an edge (the same two vertices, opposite directions) are connected.
        for (size_t i = 0; i < edges.size(); ++i)
        {
            const auto [a, b, f, k] = edges[i];
            // The smallest face and edge numbers make the search land on the first record of the
            // reversed edge, if there is one. When face 0 has the edge 3 to 5 and face 1 the edge
            // 5 to 3, the search for (5, 3) finds face 1. The other half of the link is set when
            // the loop reaches the other record.
            const auto it = std::lower_bound(edges.begin(), edges.end(),
                                             std::make_tuple(b, a, INT32_MIN, INT32_MIN));
            if (it != edges.end() && std::get<0>(*it) == b && std::get<1>(*it) == a)
                mesh->m_faces[size_t(f)].conn[k] = std::get<2>(*it);
        }
    }
    else
    {
        // Given connections must join the two faces of a shared edge; they are made mutual.
        std::vector<Face>& faces = mesh->m_faces;
        // The given numbers are read from this copy, because the loop clears and rewrites the
        // connections on both sides of an edge as it goes.
        std::vector<Face> given2 = faces;
        for (Face& f : faces)
            f.conn[0] = f.conn[1] = f.conn[2] = -1;
        for (size_t f = 0; f < faces.size(); ++f)
        {
            for (int32_t k = 0; k < 3; ++k)
            {
                const int32_t n = given2[f].conn[k];
                if (n == -1)
                    continue;
                // Besides numbers out of range this refuses a face that names itself; -1 was
                // passed over above as no connection.
                if (n < 0 || size_t(n) >= faces.size() || size_t(n) == f)
                {
                    *error = "A face connection names no other face.";
                    return nullptr;
                }
                const int32_t a = faces[f].v[k], b = faces[f].v[(k + 1) % 3];
                int32_t m = -1;
                // Neighbours of the same winding run along their shared edge in opposite
                // directions, so the match is the edge of n from b to a.
                for (int32_t j = 0; j < 3; ++j)
                {
                    if (faces[size_t(n)].v[j] == b && faces[size_t(n)].v[(j + 1) % 3] == a)
                        m = j;
                }
                if (m < 0)
                {
                    *error = "A face connection does not join a shared edge.";
                    return nullptr;
                }
                if ((faces[f].conn[k] != -1 && faces[f].conn[k] != n) ||
                    (faces[size_t(n)].conn[m] != -1 && faces[size_t(n)].conn[m] != int32_t(f)))
                {
                    *error = "Face connections disagree.";
                    return nullptr;
                }
                // Both sides are written, so a link given on one side is enough: if face 4 names 7
                // and face 7 has -1 there, each ends up naming the other.
                faces[f].conn[k] = n;
                faces[size_t(n)].conn[m] = int32_t(f);
            }
        }
    }
    // The order matters: BuildGrid reads the box, the corner copies and the mesh edge that
    // BuildLookup makes, and the mesh edge in turn needs the final connections.
    mesh->BuildLookup();
    mesh->BuildGrid();
    return mesh.release();
}

// Besides checking, this brings the heights to one per vertex. The first fault found ends it.
bool Mesh::Check(std::string* error)
{
    if (m_vertices.size() < 3 || m_vertices.size() > kMaxVertices)
    {
        *error = "The mesh needs 3 to 4194304 vertices.";
        return false;
    }
    if (m_faces.empty() || m_faces.size() > kMaxFaces)
    {
        *error = "The mesh needs 1 to 2097152 faces.";
        return false;
    }
    // Missing heights become 0 and surplus ones are cut off, so a height can be read by any valid
    // vertex number.
    if (m_heights.size() != m_vertices.size())
        m_heights.resize(m_vertices.size(), 0);
    for (const Point& p : m_vertices)
    {
        // With coordinates within 2^24 either way, a difference is at most 2^25 and a cross
        // product of two edges at most 2^51, so the 64-bit arithmetic on mesh points cannot
        // overflow.
        if (std::abs(p.x) > kMaxMeshCoordinate || std::abs(p.y) > kMaxMeshCoordinate)
        {
            *error = "A mesh vertex lies outside +-16777216.";
            return false;
        }
    }
    for (const Face& f : m_faces)
    {
        for (int32_t k = 0; k < 3; ++k)
        {
            // Must pass for all three corners before the vertices are looked up below.
            if (f.v[k] < 0 || size_t(f.v[k]) >= m_vertices.size())
            {
                *error = "A face names a vertex that does not exist.";
                return false;
            }
        }
        const Point& a = m_vertices[size_t(f.v[0])];
        const Point& b = m_vertices[size_t(f.v[1])];
        const Point& c = m_vertices[size_t(f.v[2])];
        // A negative cross product of two successive edges means clockwise with y upwards. Corners
        // (0, 0), (0, 10), (10, 0) give 0 * -10 - 10 * 10 = -100 and pass; the reverse order gives
        // a positive value and corners on one line give 0. The containment tests rely on this
        // sign, and FaceHeight divides by this area.
        if (Cross(int64_t(b.x) - a.x, int64_t(b.y) - a.y, int64_t(c.x) - b.x, int64_t(c.y) - b.y) >= 0)
        {
            *error = "A face is degenerate or not clockwise.";
            return false;
        }
    }
    return true;
}

// Derives the box, the faces around each vertex, the mesh edge, the convexity flag and the face
// buckets from the checked faces and their connections.
void Mesh::BuildLookup()
{
    // Starts inside out, so that the first vertex sets all four sides.
    m_box = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const Point& p : m_vertices)
    {
        m_box.minX = std::min(m_box.minX, p.x);
        m_box.minY = std::min(m_box.minY, p.y);
        m_box.maxX = std::max(m_box.maxX, p.x);
        m_box.maxY = std::max(m_box.maxY, p.y);
    }
    // The corners are copied per face so that a containment test reads them in one place instead
    // of going through vertex numbers.
    m_faceCorners.resize(m_faces.size());
    for (size_t f = 0; f < m_faces.size(); ++f)
        for (int32_t k = 0; k < 3; ++k)
            m_faceCorners[f].v[k] = m_vertices[size_t(m_faces[f].v[k])];
    // Faces around each vertex.
    m_vertexFaceStart.assign(m_vertices.size() + 1, 0);
    // Counts go one slot past their vertex, so that the running sum below turns slot v into the
    // start of vertex v and slot v + 1 into its end. Vertices used by 2 and 3 faces give the
    // starts 0, 2, 5.
    for (const Face& f : m_faces)
        for (int32_t k = 0; k < 3; ++k)
            ++m_vertexFaceStart[size_t(f.v[k]) + 1];
    for (size_t i = 1; i < m_vertexFaceStart.size(); ++i)
        m_vertexFaceStart[i] += m_vertexFaceStart[i - 1];
    m_vertexFaces.assign(size_t(m_vertexFaceStart.back()), 0);
    {
        // A separate write position for each vertex; the starts themselves must stay unchanged for
        // WalkLine.
        std::vector<int32_t> fill(m_vertexFaceStart.begin(), m_vertexFaceStart.end() - 1);
        for (size_t f = 0; f < m_faces.size(); ++f)
            for (int32_t k = 0; k < 3; ++k)
                m_vertexFaces[size_t(fill[size_t(m_faces[f].v[k])]++)] = int32_t(f);
    }
    // The mesh edge, and whether the walkable area is convex: every vertex lies on the inner
    // side of every edge of the mesh edge (too large a mesh is treated as not convex).
    m_boundary.clear();
    // An edge without a neighbour belongs to the mesh edge; it is kept as its face and edge
    // number.
    for (size_t f = 0; f < m_faces.size(); ++f)
        for (int32_t k = 0; k < 3; ++k)
            if (m_faces[f].conn[k] < 0)
                m_boundary.emplace_back(int32_t(f), k);
    // The convexity test compares each edge of the mesh edge with each vertex, so its cost is the
    // product: 10000 edges with 5000 vertices are still tested, more are not. A mesh wrongly taken
    // as not convex would cost WalkLine time, not correctness.
    m_convex = m_boundary.size() * m_vertices.size() <= 50000000;
    for (size_t i = 0; m_convex && i < m_boundary.size(); ++i)
    {
        const Face& f = m_faces[size_t(m_boundary[i].first)];
        const int32_t k = m_boundary[i].second;
        const Point& a = m_vertices[size_t(f.v[k])];
        const Point& b = m_vertices[size_t(f.v[(k + 1) % 3])];
        for (const Point& v : m_vertices)
        {
            // A positive value puts the vertex on the outer side. Vertices in line with the edge
            // give 0 and leave the mesh convex.
            if (Cross(int64_t(b.x) - a.x, int64_t(b.y) - a.y, int64_t(v.x) - a.x, int64_t(v.y) - a.y) > 0)
            {
                m_convex = false;
                break;
            }
        }
    }
    // Face buckets: about four buckets per face (a bucket lies mostly within one or two faces),
    // at most 512 a side.
    const int64_t width = int64_t(m_box.maxX) - m_box.minX, height = int64_t(m_box.maxY) - m_box.minY;
    // Four buckets per face means sqrt(4 * faces) a side: 100 faces give 20, and from 65536 faces
    // on it stays at 512.
    const int64_t side = std::clamp<int64_t>(int64_t(std::sqrt(4.0 * double(m_faces.size()))), 1, 512);
    m_faceGrid.ox = m_box.minX;
    m_faceGrid.oy = m_box.minY;
    // The + 1 keeps the largest coordinate within the wanted number of columns. For a width of
    // 1000 and 20 a side the bucket is 51 units and 1000 / 51 + 1 makes 20 columns; with 50 units
    // there would be 21.
    m_faceGrid.g = int32_t(std::max<int64_t>(1, CeilDiv(std::max(width, height) + 1, side)));
    m_faceGrid.w = int32_t(FloorDiv(width, m_faceGrid.g) + 1);
    m_faceGrid.h = int32_t(FloorDiv(height, m_faceGrid.g) + 1);
    const size_t buckets = size_t(m_faceGrid.w) * size_t(m_faceGrid.h);
    std::vector<int32_t> count(buckets + 1, 0);
    // Gives the inclusive range of buckets that the face's box touches; meets then thins it out.
    auto faceRange = [&](const Face& f, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1)
    {
        int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
        for (int32_t k = 0; k < 3; ++k)
        {
            const Point& p = m_vertices[size_t(f.v[k])];
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        *x0 = int32_t(FloorDiv(int64_t(minX) - m_faceGrid.ox, m_faceGrid.g));
        *x1 = int32_t(FloorDiv(int64_t(maxX) - m_faceGrid.ox, m_faceGrid.g));
        *y0 = int32_t(FloorDiv(int64_t(minY) - m_faceGrid.oy, m_faceGrid.g));
        *y1 = int32_t(FloorDiv(int64_t(maxY) - m_faceGrid.oy, m_faceGrid.g));
    };
    // A face goes into the buckets whose closed square it meets, not into every bucket of its
    // box: the square and the face are apart when all four corners of the square lie outside
    // one of the face's edges (the face's box meets the square already).
    auto meets = [&](const Face& f, int32_t i, int32_t j)
    {
        // The far sides belong to the square as well, so a face that just touches a bucket from
        // the next one is entered in both.
        const int64_t sx0 = m_faceGrid.ox + int64_t(i) * m_faceGrid.g, sx1 = sx0 + m_faceGrid.g;
        const int64_t sy0 = m_faceGrid.oy + int64_t(j) * m_faceGrid.g, sy1 = sy0 + m_faceGrid.g;
        for (int32_t k = 0; k < 3; ++k)
        {
            const Point& a = m_vertices[size_t(f.v[k])];
            const Point& b = m_vertices[size_t(f.v[(k + 1) % 3])];
            const int64_t ex = int64_t(b.x) - a.x, ey = int64_t(b.y) - a.y;
            // Strictly outside: a corner of the square on the line of the edge does not count,
            // which keeps a face that only touches the square.
            auto outside = [&](int64_t x, int64_t y) { return Cross(ex, ey, x - a.x, y - a.y) > 0; };
            if (outside(sx0, sy0) && outside(sx1, sy0) && outside(sx0, sy1) && outside(sx1, sy1))
                return false;
        }
        return true;
    };
    // First pass: count the faces of each bucket, again one slot ahead, so that the sums become
    // bucket starts.
    for (const Face& f : m_faces)
    {
        int32_t x0, y0, x1, y1;
        faceRange(f, &x0, &y0, &x1, &y1);
        for (int32_t j = y0; j <= y1; ++j)
            for (int32_t i = x0; i <= x1; ++i)
                if (meets(f, i, j))
                    ++count[size_t(j) * size_t(m_faceGrid.w) + size_t(i) + 1];
    }
    for (size_t i = 1; i < count.size(); ++i)
        count[i] += count[i - 1];
    // Copied before the second pass, which uses count as the write positions and moves every start
    // to the end of its bucket.
    m_faceBucketStart = count;
    m_faceBucketFaces.assign(size_t(count.back()), BucketFace{});
    for (size_t f = 0; f < m_faces.size(); ++f)
    {
        int32_t x0, y0, x1, y1;
        faceRange(m_faces[f], &x0, &y0, &x1, &y1);
        // The same entry goes into each bucket of the face. It carries the corners and the highest
        // corner height, so a look-up can usually decide without reading the face and vertex
        // tables.
        BucketFace entry{int32_t(f), {}, INT32_MIN};
        for (int32_t k = 0; k < 3; ++k)
        {
            entry.v[k] = m_vertices[size_t(m_faces[f].v[k])];
            entry.top = std::max(entry.top, m_heights[size_t(m_faces[f].v[k])]);
        }
        // Must choose exactly the buckets of the counting pass, or entries would run into the next
        // bucket's slots. Faces are entered in ascending order, and LocateFace takes the first
        // that fits.
        for (int32_t j = y0; j <= y1; ++j)
            for (int32_t i = x0; i <= x1; ++i)
                if (meets(m_faces[f], i, j))
                    m_faceBucketFaces[size_t(count[size_t(j) * size_t(m_faceGrid.w) + size_t(i)]++)] = entry;
    }
}

// Builds the square grid, with a face and a blocked bit for each square, and the empty agent
// buckets. The bit is set where no face lies under the square's centre or the mesh edge passes
// through.
void Mesh::BuildGrid()
{
    const int64_t width = int64_t(m_box.maxX) - m_box.minX, height = int64_t(m_box.maxY) - m_box.minY;
    // The side is at least 16 units and large enough for 512 squares to span the mesh. A width of
    // 8400 gives 8400 / 512 rounded up, 17, which the next line makes 18, and so 467 columns.
    int64_t g = std::max<int64_t>(kMinGridSquare, CeilDiv(std::max(width, height), kMaxGridSide));
    g += g & 1; // even, so that square centres are whole units
    m_grid.g = int32_t(g);
    m_grid.ox = m_box.minX;
    m_grid.oy = m_box.minY;
    m_grid.w = int32_t(std::max<int64_t>(1, CeilDiv(width, g)));
    m_grid.h = int32_t(std::max<int64_t>(1, CeilDiv(height, g)));
    const size_t cells = size_t(m_grid.w) * size_t(m_grid.h);
    m_gridFace.assign(cells, -1);
    const int64_t half = g / 2;
    // The face under each square's centre (the first face in order).
    for (size_t f = 0; f < m_faces.size(); ++f)
    {
        int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
        for (int32_t k = 0; k < 3; ++k)
        {
            const Point& p = m_vertices[size_t(m_faces[f].v[k])];
            minX = std::min<int64_t>(minX, p.x);
            minY = std::min<int64_t>(minY, p.y);
            maxX = std::max<int64_t>(maxX, p.x);
            maxY = std::max<int64_t>(maxY, p.y);
        }
        // The range holds just the squares whose centres lie within the face's box. With squares
        // of 16 and a face from 10 to 40 along x, squares 1 and 2 remain, with centres at 24 and
        // 40.
        const int64_t i0 = std::max<int64_t>(0, CeilDiv(minX - m_grid.ox - half, g));
        const int64_t i1 = std::min<int64_t>(m_grid.w - 1, FloorDiv(maxX - m_grid.ox - half, g));
        const int64_t j0 = std::max<int64_t>(0, CeilDiv(minY - m_grid.oy - half, g));
        const int64_t j1 = std::min<int64_t>(m_grid.h - 1, FloorDiv(maxY - m_grid.oy - half, g));
        for (int64_t j = j0; j <= j1; ++j)
        {
            for (int64_t i = i0; i <= i1; ++i)
            {
                // A square that already has a face keeps it, so where faces lie over each other
                // the lowest number stays.
                int32_t& cf = m_gridFace[size_t(j) * size_t(m_grid.w) + size_t(i)];
                if (cf < 0 && FaceContains(int32_t(f), m_grid.ox + i * g + half, m_grid.oy + j * g + half))
                    cf = int32_t(f);
            }
        }
    }
    // The squares start out blocked and are opened where a centre has a face; those crossed by the
    // mesh edge are blocked again below.
    m_gridBlocked.Reset(m_grid.h, m_grid.w, true);
    for (int32_t j = 0; j < m_grid.h; ++j)
        for (int32_t i = 0; i < m_grid.w; ++i)
            if (m_gridFace[size_t(j) * size_t(m_grid.w) + size_t(i)] >= 0)
                m_gridBlocked.Clear(i, j);
    // Squares that the mesh edge passes through.
    Polygon square;
    // One square at the origin serves for all: the segment is shifted by the square's corner
    // instead of making a polygon for each square.
    square.v = {{0, 0}, {0, int32_t(g)}, {int32_t(g), int32_t(g)}, {int32_t(g), 0}};
    UpdateBox(square);
    for (const auto& [face, edge] : m_boundary)
    {
        const Point& a = m_vertices[size_t(m_faces[size_t(face)].v[edge])];
        const Point& b = m_vertices[size_t(m_faces[size_t(face)].v[(edge + 1) % 3])];
        // One row more on either side, so that an edge lying exactly on a row border is tried
        // against both rows.
        const int64_t j0 = std::max<int64_t>(0, FloorDiv(int64_t(std::min(a.y, b.y)) - m_grid.oy, g) - 1);
        const int64_t j1 = std::min<int64_t>(m_grid.h - 1, FloorDiv(int64_t(std::max(a.y, b.y)) - m_grid.oy, g) + 1);
        for (int64_t j = j0; j <= j1; ++j)
        {
            // Columns the segment can reach within the row (with a margin of one square).
            const double y0 = double(m_grid.oy + j * g), y1 = y0 + double(g);
            double xa = a.x, xb = b.x;
            if (a.y != b.y)
            {
                // The two fractions mark where the segment meets the row's lower and upper border,
                // held to its ends. Without them a long slanting edge would be tested against its
                // whole box of squares. A segment along x has no such fractions and keeps its full
                // extent.
                const double ta = std::clamp((y0 - a.y) / double(b.y - a.y), 0.0, 1.0);
                const double tb = std::clamp((y1 - a.y) / double(b.y - a.y), 0.0, 1.0);
                xa = a.x + ta * (b.x - a.x);
                xb = a.x + tb * (b.x - a.x);
            }
            const int64_t i0 = std::max<int64_t>(0, int64_t(std::floor((std::min(xa, xb) - m_grid.ox) / double(g))) - 1);
            const int64_t i1 = std::min<int64_t>(m_grid.w - 1, int64_t(std::floor((std::max(xa, xb) - m_grid.ox) / double(g))) + 1);
            for (int64_t i = i0; i <= i1; ++i)
            {
                // Already blocked, so the exact test could change nothing.
                if (m_gridBlocked.Test(int32_t(i), int32_t(j)))
                    continue;
                const int64_t sx = m_grid.ox + i * g, sy = m_grid.oy + j * g;
                if (SegmentEntersOpen(square, a.x - sx, a.y - sy, b.x - sx, b.y - sy, nullptr, nullptr))
                    m_gridBlocked.Set(int32_t(i), int32_t(j));
            }
        }
    }
    // Agent buckets.
    m_agentGrid.g = int32_t(std::max<int64_t>(64, 4 * g));
    // This is 2^64 / side rounded up, and BucketRange multiplies by it instead of dividing. It
    // must be set again whenever the side changes. For a side of 64 it is 2^58, and an offset of
    // 130 gives 130 / 64, cut to bucket 2.
    m_agentInverse = UINT64_MAX / uint64_t(m_agentGrid.g) + 1;
    m_agentGrid.ox = m_box.minX;
    m_agentGrid.oy = m_box.minY;
    m_agentGrid.w = int32_t(FloorDiv(width, m_agentGrid.g) + 1);
    m_agentGrid.h = int32_t(FloorDiv(height, m_agentGrid.g) + 1);
    // This empties the buckets, so it has to happen before the first agent is placed.
    m_agentBuckets.assign(size_t(m_agentGrid.w) * size_t(m_agentGrid.h), {});
}

// --- faces and positions ---------------------------------------------------------------

bool Mesh::FaceContains(int32_t face, int64_t x, int64_t y) const
{
    // The face number is not checked here; callers pass a valid one.
    return TriangleContains(m_faceCorners[size_t(face)].v, x, y);
}

// The triangle must be clockwise. Its edges and corners belong to it, so a point on a shared edge
// lies in both faces and there is no gap between neighbours.
bool Mesh::TriangleContains(const Point* v, int64_t x, int64_t y)
{
    for (int32_t k = 0; k < 3; ++k)
    {
        const Point& a = v[k];
        const Point& b = v[(k + 1) % 3];
        if (Cross(int64_t(b.x) - a.x, int64_t(b.y) - a.y, x - a.x, y - a.y) > 0)
            return false;
    }
    return true;
}

// The height of the face's plane at the point, from weights for corners b and c. With corners (0,
// 0), (0, 10), (10, 0) of heights 0, 10, 20, the point (2, 3) gets weights 0.3 and 0.2 and the
// height 7. A point outside the face gets the plane's height carried on beyond it.
float Mesh::FaceHeight(int32_t face, double x, double y) const
{
    const Face& f = m_faces[size_t(face)];
    const Point& a = m_vertices[size_t(f.v[0])];
    const Point& b = m_vertices[size_t(f.v[1])];
    const Point& c = m_vertices[size_t(f.v[2])];
    const double za = m_heights[size_t(f.v[0])], zb = m_heights[size_t(f.v[1])],
                 zc = m_heights[size_t(f.v[2])];
    const double abx = double(b.x) - a.x, aby = double(b.y) - a.y;
    const double acx = double(c.x) - a.x, acy = double(c.y) - a.y;
    const double px = x - a.x, py = y - a.y;
    // Not 0, because Check refuses faces without area.
    const double d = abx * acy - aby * acx;
    const double wb = (px * acy - py * acx) / d;
    const double wc = (abx * py - aby * px) / d;
    return static_cast<float>(za + wb * (zb - za) + wc * (zc - za));
}

// Returns the lowest-numbered face that holds the point, or -1 off the mesh. Heights play no part,
// so where floors lie over each other the caller's own cell, or a look-up with z, has to choose
// between them.
int32_t Mesh::LocateFace(int64_t x, int64_t y) const
{
    if (x < m_box.minX || x > m_box.maxX || y < m_box.minY || y > m_box.maxY)
        return -1;
    const int64_t i = std::min<int64_t>(m_faceGrid.w - 1, FloorDiv(x - m_faceGrid.ox, m_faceGrid.g));
    const int64_t j = std::min<int64_t>(m_faceGrid.h - 1, FloorDiv(y - m_faceGrid.oy, m_faceGrid.g));
    const size_t b = size_t(j) * size_t(m_faceGrid.w) + size_t(i);
    for (int32_t k = m_faceBucketStart[b]; k < m_faceBucketStart[b + 1]; ++k)
    {
        const BucketFace& entry = m_faceBucketFaces[size_t(k)];
        if (TriangleContains(entry.v, x, y))
            return entry.face;
    }
    return -1;
}

// Makes the position's cell valid for its coordinates. A cell that already holds the point is
// kept, which preserves the caller's floor where faces overlap; otherwise LocateFace picks one.
// The cell is left at -1 on failure. The position is changed in place, so the queries pass a copy.
bool Mesh::Settle(cPosition& position) const
{
    if (position.cell >= 0 && size_t(position.cell) < m_faces.size() &&
        FaceContains(position.cell, position.x, position.y))
        return true;
    position.cell = LocateFace(position.x, position.y);
    return position.cell >= 0;
}

int32_t Mesh::getNumberOf3DFaces() const
{
    return int32_t(m_faces.size());
}

// The answer -1 means either an edge of the mesh or a face or edge number out of range.
int32_t Mesh::get3DFaceConnection(int32_t face, int32_t edge) const
{
    if (face < 0 || size_t(face) >= m_faces.size() || edge < 0 || edge > 2)
        return -1;
    return m_faces[size_t(face)].conn[edge];
}

cPosition Mesh::get3DFaceVertex(int32_t face, int32_t vertexInFace, int32_t& z) const
{
    // Set first, so that z is defined when the numbers are out of range too.
    z = 0;
    if (face < 0 || size_t(face) >= m_faces.size() || vertexInFace < 0 || vertexInFace > 2)
        return cPosition{};
    const int32_t v = m_faces[size_t(face)].v[vertexInFace];
    z = m_heights[size_t(v)];
    return {m_vertices[size_t(v)].x, m_vertices[size_t(v)].y, face};
}

// Finds the highest face at or below z under the point. The coordinates come back unchanged, with
// cell -1 when the point is off the mesh or every face there lies above z.
cPosition Mesh::positionFor3DPoint(int32_t x, int32_t y, int32_t z) const
{
    cPosition result{x, y, -1};
    if (x < m_box.minX || x > m_box.maxX || y < m_box.minY || y > m_box.maxY)
        return result;
    const int64_t i = std::min<int64_t>(m_faceGrid.w - 1, FloorDiv(int64_t(x) - m_faceGrid.ox, m_faceGrid.g));
    const int64_t j = std::min<int64_t>(m_faceGrid.h - 1, FloorDiv(int64_t(y) - m_faceGrid.oy, m_faceGrid.g));
    const size_t b = size_t(j) * size_t(m_faceGrid.w) + size_t(i);
    const int32_t begin = m_faceBucketStart[b], end = m_faceBucketStart[b + 1];
    // Mostly one face holds the point, and the point lies above its highest corner: the face is
    // the answer without its height at the point. That height is a mean of the corners' heights
    // weighted by the point's barycentric coordinates (none below 0 in the closed face), so it
    // does not exceed the highest corner but by the rounding of the arithmetic, far below 1
    // for heights within 32 bits: with the highest corner below z it is not above z either.
    int32_t holder = -1;
    // First pass: holder ends as -1 for no face, -2 for several, or the bucket slot of the single
    // one.
    for (int32_t k = begin; k < end; ++k)
    {
        if (!TriangleContains(m_faceBucketFaces[size_t(k)].v, x, y))
            continue;
        if (holder >= 0)
        {
            holder = -2; // two faces or more: the highest below z is found by their heights
            break;
        }
        holder = k;
    }
    if (holder == -1)
        return result;
    // Strictly below z: when the highest corner is level with z, the height is worked out and
    // compared instead.
    if (holder >= 0 && m_faceBucketFaces[size_t(holder)].top < z)
    {
        result.cell = m_faceBucketFaces[size_t(holder)].face;
        return result;
    }
    float best = 0.0f;
    for (int32_t k = begin; k < end; ++k)
    {
        const BucketFace& entry = m_faceBucketFaces[size_t(k)];
        if (!TriangleContains(entry.v, x, y))
            continue;
        const int32_t f = entry.face;
        const float h = FaceHeight(f, x, y);
        // With floors at heights 0 and 300, z = 250 gives the lower and z = 300 the upper. Of two
        // equal heights the face met first stays.
        if (h <= float(z) && (result.cell < 0 || h > best))
        {
            result.cell = f;
            best = h;
        }
    }
    return result;
}

// Tries the point itself, then whole-unit points beside the mesh edge, and returns the closest
// whose height is within verticalRange of z. Cell -1 means none was found.
cPosition Mesh::positionNear3DPoint(int32_t x, int32_t y, int32_t z, int32_t horizontalRange,
                                    int32_t verticalRange) const
{
    if (horizontalRange < 0 || verticalRange < 0)
        return cPosition{x, y, -1};
    auto heightFits = [&](int32_t face, double px, double py)
    { return std::fabs(double(FaceHeight(face, px, py)) - z) <= double(verticalRange); };
    const int32_t here = LocateFace(x, y);
    if (here >= 0 && heightFits(here, x, y))
        return {x, y, here};
    cPosition best{x, y, -1};
    int64_t bestD = INT64_MAX;
    auto consider = [&](int64_t cx, int64_t cy)
    {
        const int64_t dx = cx - x, dy = cy - y;
        // The range is a limit per axis, so a square and not a circle, though the closest point is
        // chosen by true distance. It also holds both differences within 32 bits, so the sum of
        // their squares fits in 64.
        if (std::abs(dx) > horizontalRange || std::abs(dy) > horizontalRange)
            return;
        const int64_t d = dx * dx + dy * dy;
        // Compared before the face look-up, which costs more; at equal distance the earlier point
        // stays.
        if (d >= bestD)
            return;
        const int32_t f = LocateFace(cx, cy);
        if (f < 0 || !heightFits(f, double(cx), double(cy)))
            return;
        bestD = d;
        best = {int32_t(cx), int32_t(cy), f};
    };
    for (const auto& [face, edge] : m_boundary)
    {
        const Point& a = m_vertices[size_t(m_faces[size_t(face)].v[edge])];
        const Point& b = m_vertices[size_t(m_faces[size_t(face)].v[(edge + 1) % 3])];
        const double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
        // The place along the edge closest to the point, as a fraction held to its ends below. For
        // the edge (0, 0) to (0, 10) and the point (-3, 4) it is 0.4, which is (0, 4). The divisor
        // is not 0, since an edge of a face with area has length.
        double t = ((double(x) - a.x) * ex + (double(y) - a.y) * ey) / (ex * ex + ey * ey);
        t = std::clamp(t, 0.0, 1.0);
        const double px = a.x + t * ex, py = a.y + t * ey;
        const int64_t fx = int64_t(std::floor(px)), fy = int64_t(std::floor(py));
        // The closest place may lie between whole units, and rounding it one way could step off
        // the mesh, so the four whole points around it are tried.
        for (int64_t cy = fy; cy <= fy + 1; ++cy)
            for (int64_t cx = fx; cx <= fx + 1; ++cx)
                consider(cx, cy);
        // A corner is a whole point certain to lie on the mesh, for slanting edges where all four
        // rounded points miss it. The edge's other end is the start of another edge of the mesh
        // edge.
        consider(a.x, a.y);
    }
    return best;
}

cPosition Mesh::generateRandomPosition() const
{
    const int64_t width = int64_t(m_box.maxX) - m_box.minX + 1;
    const int64_t height = int64_t(m_box.maxY) - m_box.minY + 1;
    for (int32_t attempt = 0; attempt < 1000; ++attempt)
    {
        // Two draws of 15 bits make a number of 30, since one alone would not reach across a mesh
        // of up to 2^25 units. Each attempt takes four draws, x before y, and that order decides
        // which positions a given seed yields.
        const int64_t rx = (int64_t(CrtRand()) << 15) | CrtRand();
        const int64_t ry = (int64_t(CrtRand()) << 15) | CrtRand();
        const int64_t x = m_box.minX + rx % width, y = m_box.minY + ry % height;
        const int32_t f = LocateFace(x, y);
        if (f >= 0)
            return {int32_t(x), int32_t(y), f};
    }
    // After 1000 misses, as on a thin mesh in a large box, a corner of the first face serves, so
    // the result is on the mesh in any case.
    const Point& v = m_vertices[size_t(m_faces[0].v[0])];
    return {v.x, v.y, 0};
}

// Gives 0 off the mesh, which a caller cannot tell from a real height of 0.
float Mesh::heightAtPosition(const cPosition& position) const
{
    cPosition p = position;
    if (!Settle(p))
        return 0.0f;
    return FaceHeight(p.cell, p.x, p.y);
}

// The face under the end of the line when the line stays on the mesh, else -1. Agents are not
// considered.
int32_t Mesh::getCellForEndOfLine(const cPosition& start, int32_t x, int32_t y) const
{
    cPosition s = start;
    if (!Settle(s))
        return -1;
    const Walk w = WalkLine(s, x, y);
    return w.leaves ? -1 : w.endCell;
}

// Follows the line face by face from start.cell, which must hold the start, so callers settle it
// first. The result has either the face under the end, or leaves set with the fraction, face and
// edge where the line goes off the mesh. Crossings are compared as exact fractions, so no rounding
// can put the line on the wrong side of an edge.
Mesh::Walk Mesh::WalkLine(const cPosition& start, int64_t bx, int64_t by) const
{
    Walk w;
    const int64_t ax = start.x, ay = start.y;
    int32_t face = start.cell;
    // A line between two points of a convex area stays within it, so only the face under the end
    // is needed. An end off the mesh still takes the walk below, which finds where the line
    // leaves.
    if (m_convex)
    {
        const int32_t f = (ax == bx && ay == by) ? face : LocateFace(bx, by);
        if (f >= 0)
        {
            w.endCell = f;
            return w;
        }
    }
    const int64_t dx = bx - ax, dy = by - ay;
    // Bounds the walk, so that faces which do not fit together cannot keep it going round for
    // ever.
    const size_t limit = 2 * m_faces.size() + 16;
    auto leave = [&](const Fraction& t, int32_t f, int32_t edge)
    {
        w.leaves = true;
        w.t = t;
        w.face = f;
        w.edge = edge;
        return w;
    };
    Fraction t{0, 1};
    for (size_t step = 0; step < limit; ++step)
    {
        const Face& F = m_faces[size_t(face)];
        int64_t fa[3], fb[3];
        bool inside = true;
        for (int32_t k = 0; k < 3; ++k)
        {
            const Point& p = m_vertices[size_t(F.v[k])];
            const Point& q = m_vertices[size_t(F.v[(k + 1) % 3])];
            const int64_t ex = int64_t(q.x) - p.x, ey = int64_t(q.y) - p.y;
            // The sides of the line's start and end relative to this edge, above 0 being outside.
            // If the end is outside none of the three edges, the walk is over.
            fa[k] = Cross(ex, ey, ax - p.x, ay - p.y);
            fb[k] = Cross(ex, ey, bx - p.x, by - p.y);
            if (fb[k] > 0)
                inside = false;
        }
        if (inside)
        {
            w.endCell = face;
            return w;
        }
        int32_t exits[3];
        int32_t count = 0;
        Fraction tex;
        for (int32_t k = 0; k < 3; ++k)
        {
            if (fb[k] <= 0)
                continue;
            if (fa[k] > 0) // the line never was inside this face: inconsistent mesh
                return leave(t, face, k);
            // The fraction of the line at which the edge is crossed: for fa = -30 and fb = 10 it
            // is 30 / 40. Here fa is at most 0 and fb above 0, so the divisor is positive and the
            // fraction at least 0 and below 1.
            const Fraction tk{-fa[k], fb[k] - fa[k]};
            // The smallest fraction is where the line first leaves the face. Equal ones are
            // collected, for two edges crossed at the same place meet in a corner.
            const int c = count == 0 ? -1 : CompareFractions(tk, tex);
            if (c < 0)
            {
                tex = tk;
                exits[0] = k;
                count = 1;
            }
            else if (c == 0)
            {
                exits[count++] = k;
            }
        }
        // Does the line leave through a corner?
        int32_t corner = -1;
        if (count >= 2)
        {
            // Picks the corner that the two edges share. Edges 0 and 1 meet at corner 1; for edges
            // 0 and 2 the test fails and corner 0 is taken, where edge 2 ends.
            corner = (exits[0] + 1) % 3 == exits[1] ? exits[1] : exits[0];
        }
        else
        {
            // A line can leave through one edge exactly at its end, as when it runs along another
            // edge of the face, so both ends are compared with the crossing.
            for (int32_t c : {exits[0], (exits[0] + 1) % 3})
            {
                const Point& v = m_vertices[size_t(F.v[c])];
                // Both sides are multiplied by the divisor instead of dividing, which keeps the
                // comparison exact; the products can exceed 64 bits.
                const __int128 px = static_cast<__int128>(ax) * tex.den + static_cast<__int128>(tex.num) * dx;
                const __int128 py = static_cast<__int128>(ay) * tex.den + static_cast<__int128>(tex.num) * dy;
                if (px == static_cast<__int128>(v.x) * tex.den && py == static_cast<__int128>(v.y) * tex.den)
                    corner = c;
            }
        }
        if (corner < 0)
        {
            // An ordinary crossing inside the edge: go on in the neighbour, or leave the mesh if
            // there is none.
            const int32_t next = F.conn[exits[0]];
            if (next < 0)
                return leave(tex, face, exits[0]);
            face = next;
            t = tex;
            continue;
        }
        // Through a corner: on into the face around it that holds the rest of the line.
        const int32_t vi = F.v[corner];
        const Point& v = m_vertices[size_t(vi)];
        // What remains of the line, from the corner to its end. It is not empty, since an end at
        // the corner would have counted as inside the face.
        const int64_t ddx = bx - v.x, ddy = by - v.y;
        int32_t next = -1;
        for (int32_t k = m_vertexFaceStart[size_t(vi)]; k < m_vertexFaceStart[size_t(vi) + 1]; ++k)
        {
            const int32_t g = m_vertexFaces[size_t(k)];
            // The line is leaving this face, and taking it again would not advance the walk.
            if (g == face)
                continue;
            const Face& G = m_faces[size_t(g)];
            const int32_t m = G.v[0] == vi ? 0 : (G.v[1] == vi ? 1 : 2);
            const Point& before = m_vertices[size_t(G.v[(m + 2) % 3])];
            const Point& after = m_vertices[size_t(G.v[(m + 1) % 3])];
            // The face holds the direction when it lies on the inner side of both edges that meet
            // at the corner, the one coming in from before and the one going out to after. Zero
            // counts as inside, so a line along an edge finds a face.
            if (Cross(int64_t(v.x) - before.x, int64_t(v.y) - before.y, ddx, ddy) <= 0 &&
                Cross(int64_t(after.x) - v.x, int64_t(after.y) - v.y, ddx, ddy) <= 0)
            {
                next = g;
                break;
            }
        }
        // No face around the corner goes on in this direction, so the line leaves the mesh at the
        // corner, reported by one of the edges that meet there.
        if (next < 0)
            return leave(tex, face, exits[0]);
        face = next;
        t = tex;
    }
    // The step limit was reached: the walk ends as if the line left at the last crossing, so the
    // queries treat it as blocked.
    return leave(t, face, 0);
}

// --- collision queries -----------------------------------------------------------------

bool Mesh::CollisionAllowed(const Shape& shape) const
{
    // Bit 1 of the flags stands for collision and bit 2 for path finding. This setting lifts the
    // requirement for collision queries; PathfindAllowed has no such exception.
    if (m_allowCollisionWithoutPreprocess)
        return true;
    for (const auto& [id, flags] : m_preprocess)
        if (id == shape.id())
            return (flags & 1) != 0;
    m_root->Report("Collision query for a shape without collision preprocess.");
    return false;
}

bool Mesh::PathfindAllowed(const Shape& shape) const
{
    // Refuses without a report, so path queries on an unprepared shape return null quietly.
    for (const auto& [id, flags] : m_preprocess)
        if (id == shape.id())
            return (flags & 2) != 0;
    return false;
}

// The shape's box moved to the agent's position. Buckets are found and refreshed by this box, so
// it must match the position the agent was last entered with.
Box Mesh::AgentBox(const Agent& agent) const
{
    const Box& b = agent.shape().polygon().box;
    const cPosition& p = agent.position();
    return {b.minX + p.x, b.minY + p.y, b.maxX + p.x, b.maxY + p.y};
}

// Inlined where it is used (every collision query and every move of an agent asks for it):
// the call cost about as much as the arithmetic.
__attribute__((always_inline)) inline Mesh::BucketSpan Mesh::BucketRange(const Box& box) const
{
    // Floor division of a coordinate's offset by the side, as a multiplication: with the
    // inverse rounded up, n · inverse / 2^64 lies above n / side by less than n / 2^64, which
    // stays below 1 / side while n · side < 2^64 (offsets of 32-bit coordinates, sides below
    // 2^31), so the floor is the quotient's.
    const GridFrame& g = m_agentGrid;
    const uint64_t inverse = m_agentInverse;
    auto cell = [inverse](int64_t offset, int32_t last)
    {
        // Offsets before the grid go to the first bucket and those past it to the last, for agents
        // and queries alike, so boxes that overlap outside the grid still share a bucket. With a
        // side of 64 and 10 columns, offsets -5 to 700 become buckets 0 to 9.
        if (offset <= 0)
            return int32_t(0);
        const uint64_t q = uint64_t((static_cast<unsigned __int128>(uint64_t(offset)) * inverse) >> 64);
        return int32_t(std::min<uint64_t>(q, uint64_t(last)));
    };
    return {cell(int64_t(box.minX) - g.ox, g.w - 1), cell(int64_t(box.minY) - g.oy, g.h - 1),
            cell(int64_t(box.maxX) - g.ox, g.w - 1), cell(int64_t(box.maxY) - g.oy, g.h - 1)};
}

void Mesh::AddToBuckets(Agent* agent)
{
    const Box box = AgentBox(*agent);
    AddToBuckets(agent, box, BucketRange(box));
}

// Enters the agent, with a copy of its box, in every bucket of the span. The span must be the one
// BucketRange gives for that box, since removal computes it again.
void Mesh::AddToBuckets(Agent* agent, const Box& box, const BucketSpan& span)
{
    const auto [x0, y0, x1, y1] = span;
    for (int32_t j = y0; j <= y1; ++j)
    {
        for (int32_t i = x0; i <= x1; ++i)
        {
            auto& bucket = m_agentBuckets[size_t(j) * size_t(m_agentGrid.w) + size_t(i)];
            // A bucket without storage takes that of one that emptied; buckets grow in large
            // steps: agents walk in and out of them all the time, and a bucket that has held
            // many soon holds as many again.
            if (bucket.capacity() == 0 && !m_spareBuckets.empty())
            {
                bucket.swap(m_spareBuckets.back());
                m_spareBuckets.pop_back();
            }
            // Room grows from 16 entries to 32, 64 and so on.
            if (bucket.size() == bucket.capacity())
                bucket.reserve(std::max<size_t>(16, 2 * bucket.capacity()));
            bucket.push_back({agent, box});
        }
    }
}

// The box must be the one the agent was entered with, not one for a newer position, or entries
// would stay behind in the old buckets.
void Mesh::RemoveFromBuckets(Agent* agent, const Box& box)
{
    RemoveFromBuckets(agent, BucketRange(box));
}

void Mesh::RemoveFromBuckets(Agent* agent, const BucketSpan& span)
{
    const auto [x0, y0, x1, y1] = span;
    for (int32_t j = y0; j <= y1; ++j)
    {
        for (int32_t i = x0; i <= x1; ++i)
        {
            auto& bucket = m_agentBuckets[size_t(j) * size_t(m_agentGrid.w) + size_t(i)];
            const auto it = std::find_if(bucket.begin(), bucket.end(),
                                         [agent](const BucketEntry& e) { return e.agent == agent; });
            // An agent missing from a bucket is passed over without complaint.
            if (it != bucket.end())
                bucket.erase(it);
            // The storage of a bucket that empties goes to the next bucket an agent enters
            // for the first time (the agents wander into parts of the mesh they never were).
            if (bucket.empty() && bucket.capacity() != 0)
            {
                m_spareBuckets.emplace_back();
                m_spareBuckets.back().swap(bucket);
            }
        }
    }
}

// For a move that stays in the same buckets. Without the new box, queries would go on rejecting or
// accepting the agent by its old place.
void Mesh::RefreshBucketBoxes(const Agent* agent, const Box& box, const BucketSpan& span)
{
    const auto [x0, y0, x1, y1] = span;
    for (int32_t j = y0; j <= y1; ++j)
    {
        for (int32_t i = x0; i <= x1; ++i)
        {
            for (BucketEntry& e : m_agentBuckets[size_t(j) * size_t(m_agentGrid.w) + size_t(i)])
            {
                // An agent has at most one entry in a bucket, so the search ends at the first.
                if (e.agent == agent)
                {
                    e.box = box;
                    break;
                }
            }
        }
    }
}

// Hands out a new stamp for each look-up; an agent carrying it has been visited already. This
// changes the mesh and its agents even in const queries. A look-up begun from inside another's
// visit would overwrite stamps, and the outer one could meet an agent twice.
uint32_t Mesh::NextVisit() const
{
    if (++m_visit == 0)
    {
        // After 4294967295 the counter wraps to 0. The old stamps are cleared then, or an agent
        // still marked 1 from long ago would be skipped by the next look-up.
        for (Agent* a : m_agents)
            a->visit = 0;
        m_visit = 1;
    }
    return m_visit;
}

// Calls visit once for each agent, except scope.self, whose box could meet the query shape on its
// way from a to b, and stops when visit returns true; the result says whether it stopped. Visit
// makes the exact test, as some agents passed to it may not touch the line. With kWholeBox the two
// points are opposite corners of a box of positions, and nothing is narrowed to the line between
// them.
template <bool kWholeBox, class Visit>
bool Mesh::ForEachCandidate(const QueryScope& scope, int64_t ax, int64_t ay, int64_t bx,
                            int64_t by, Visit&& visit) const
{
    // Without a context there are no agents to meet, and just the mesh can block.
    if (!scope.context)
        return false;
    const Box& q = scope.shape->polygon().box;
    // The area the query shape sweeps. The sums are formed in 64 bits and then held to the 32-bit
    // range, so a line to a far point does not wrap round.
    const Box region{int32_t(std::clamp<int64_t>(std::min(ax, bx) + q.minX, INT32_MIN, INT32_MAX)),
                     int32_t(std::clamp<int64_t>(std::min(ay, by) + q.minY, INT32_MIN, INT32_MAX)),
                     int32_t(std::clamp<int64_t>(std::max(ax, bx) + q.maxX, INT32_MIN, INT32_MAX)),
                     int32_t(std::clamp<int64_t>(std::max(ay, by) + q.maxY, INT32_MIN, INT32_MAX))};
    // One stamp covers the context and those it includes, so an agent that belongs to several is
    // visited once.
    const uint32_t stamp = NextVisit();
    // A line passes over an agent whose expanded obstacle lies on one side of it: that
    // obstacle is within the agent's box grown by the query shape, so the line is tested
    // against the corners of that box that lie farthest to either side. Only a slanting line
    // well longer than the query shape leaves many boxes of its region aside; for others the
    // region is about as tight, and the test is not made.
    const int64_t dx = bx - ax, dy = by - ay;
    const int64_t span = 2 * std::max(int64_t(q.maxX) - q.minX, int64_t(q.maxY) - q.minY);
    // For a shape 40 units across the span is 80: a line of 300 by 100 is tested against the
    // boxes, one of 300 by 50 is not.
    const bool line = !kWholeBox && std::min(std::abs(dx), std::abs(dy)) > span;
    auto aside = [&](const Box& b)
    {
        // The cross product of the line with a corner grows with y when dx > 0 and falls with
        // x when dy > 0.
        const int64_t xl = int64_t(b.minX) - q.maxX, xh = int64_t(b.maxX) - q.minX;
        const int64_t yl = int64_t(b.minY) - q.maxY, yh = int64_t(b.maxY) - q.minY;
        const int64_t most = dx * ((dx >= 0 ? yh : yl) - ay) - dy * ((dy >= 0 ? xl : xh) - ax);
        const int64_t least = dx * ((dx >= 0 ? yl : yh) - ay) - dy * ((dy >= 0 ? xh : xl) - ax);
        // If even the largest value is not above 0, or the smallest not below 0, the whole grown
        // box lies on one side. A line that merely touches it is passed over too, since obstacles
        // are tested by their open inside.
        return most <= 0 || least >= 0;
    };
    auto scan = [&](const CollisionContext* context) -> bool
    {
        const std::vector<Agent*>& agents = context->agents();
        // Few agents are quicker to go through directly than the buckets, which hold the agents of
        // all contexts.
        if (agents.size() <= kSmallContext)
        {
            for (const Agent* a : agents)
            {
                if (a == scope.self || a->visit == stamp)
                    continue;
                a->visit = stamp;
                const Box box = AgentBox(*a);
                if (Overlap(box, region) && !(line && aside(box)) && visit(*a))
                    return true;
            }
            return false;
        }
        const auto [x0, y0, x1, y1] = BucketRange(region);
        const GridFrame& g = m_agentGrid;
        // A point or a line along an axis reaches every bucket of its region when the region
        // holds the start (settled on the mesh, so within the grid): only a slanting line is
        // cut to the part of it that each row of buckets can see.
        const bool holdsStart = q.minX <= 0 && q.maxX >= 0 && q.minY <= 0 && q.maxY >= 0;
        const bool cut = !kWholeBox && ((ax != bx && ay != by) || !holdsStart);
        for (int32_t j = y0; j <= y1; ++j)
        {
            int64_t i0 = x0, i1 = x1;
            if (cut)
            {
                // The part of the line whose swept shape can reach this row of buckets.
                const double rowLo = double(g.oy) + double(j) * g.g - q.maxY;
                const double rowHi = double(g.oy) + double(j + 1) * g.g - q.minY;
                double sx0, sx1;
                if (ay == by)
                {
                    // A line along x has the same y throughout, so the row is either in reach of
                    // all of it or of none; the division below would be by 0.
                    if (double(ay) < rowLo || double(ay) > rowHi)
                        continue;
                    sx0 = double(std::min(ax, bx));
                    sx1 = double(std::max(ax, bx));
                }
                else
                {
                    double t0 = (rowLo - double(ay)) / double(by - ay);
                    double t1 = (rowHi - double(ay)) / double(by - ay);
                    if (t0 > t1)
                        std::swap(t0, t1);
                    // Held to the line's ends; if nothing remains between the two, the line misses
                    // this row.
                    t0 = std::max(t0, 0.0);
                    t1 = std::min(t1, 1.0);
                    if (t0 > t1)
                        continue;
                    const double xa = double(ax) + t0 * double(bx - ax);
                    const double xb = double(ax) + t1 * double(bx - ax);
                    sx0 = std::min(xa, xb);
                    sx1 = std::max(xa, xb);
                }
                // One unit more on either side makes up for rounding in the floating-point
                // crossing, which could otherwise lose a bucket at the border.
                i0 = std::max<int64_t>(x0, int64_t(std::floor((sx0 - 1.0 + q.minX - g.ox) / g.g)));
                i1 = std::min<int64_t>(x1, int64_t(std::floor((sx1 + 1.0 + q.maxX - g.ox) / g.g)));
            }
            for (int64_t i = i0; i <= i1; ++i)
            {
                for (const BucketEntry& e : m_agentBuckets[size_t(j) * size_t(g.w) + size_t(i)])
                {
                    // An agent out of the region is passed over wherever it is met, so it
                    // needs no stamp.
                    if (!Overlap(e.box, region) || (line && aside(e.box)))
                        continue;
                    const Agent* a = e.agent;
                    // The buckets hold every agent of the mesh, so membership in the context is
                    // tested here.
                    if (a == scope.self || a->visit == stamp || !a->InContext(context))
                        continue;
                    // Stamped only after the membership test: an agent outside this context may
                    // belong to an included one, which is scanned next under the same stamp.
                    a->visit = stamp;
                    if (visit(*a))
                        return true;
                }
            }
        }
        return false;
    };
    if (scan(scope.context))
        return true;
    // Goes through the contexts that included() lists, without asking those for their own.
    for (const CollisionContext* c : scope.context->included())
    {
        if (scan(c))
            return true;
    }
    return false;
}

// Whether an agent's obstacle holds the point. The mesh itself is not tested, so the caller
// settles the position first.
bool Mesh::PointCollides(const QueryScope& scope, int32_t x, int32_t y) const
{
    return ForEachCandidate(scope, x, y, x, y,
                            [&](const Agent& a)
                            {
                                // The agent's shape expanded by the query shape reduces the
                                // question to a point in a polygon, taken relative to the agent's
                                // position.
                                const Polygon& m = a.shape().Expanded(*scope.shape);
                                return PointInsideOpen(m, int64_t(x) - a.position().x,
                                                       int64_t(y) - a.position().y);
                            });
}

void Mesh::ObstaclesHolding(const QueryScope& scope, int32_t x, int32_t y,
                            std::vector<std::pair<const Polygon*, cPosition>>* out) const
{
    ForEachCandidate(scope, x, y, x, y,
                     [&](const Agent& a)
                     {
                         const Polygon& m = a.shape().Expanded(*scope.shape);
                         if (PointInsideOpen(m, int64_t(x) - a.position().x, int64_t(y) - a.position().y))
                             out->emplace_back(&m, a.position());
                         // Returning false keeps the look-up going, so all the obstacles are
                         // gathered. They are added to what out already holds.
                         return false;
                     });
}

// Tests the mesh first, then the agents. Without first, any obstacle ends the test; with it, all
// candidates are compared to find the earliest hit. endCell tells of the mesh alone: it names the
// face under the end even when an agent stops the line.
bool Mesh::LineCollides(const QueryScope& scope, const cPosition& start, int32_t x, int32_t y,
                        int32_t* endCell, LineHit* first) const
{
    cPosition s = start;
    if (!Settle(s))
    {
        if (endCell)
            *endCell = -1;
        // A start off the mesh counts as a collision at the start itself, with no agent and an
        // edge of no length.
        if (first)
            *first = {Fraction{}, nullptr, {s.x, s.y}, {s.x, s.y}};
        return true;
    }
    const Walk w = WalkLine(s, x, y);
    if (endCell)
        *endCell = w.leaves ? -1 : w.endCell;
    bool hit = false;
    LineHit best;
    if (w.leaves)
    {
        // Leaving the mesh settles the answer when no details are wanted; otherwise an agent may
        // still be met earlier on the line.
        if (!first)
            return true;
        const Face& f = m_faces[size_t(w.face)];
        hit = true;
        // The mesh edge is given from its end to its start. In a face the walkable side has cross
        // products of at most 0, so along the reversed edge it has those of at least 0.
        best = {w.t, nullptr, m_vertices[size_t(f.v[(w.edge + 1) % 3])], m_vertices[size_t(f.v[w.edge])]};
    }
    const bool stopped = ForEachCandidate(
        scope, s.x, s.y, x, y,
        [&](const Agent& a)
        {
            const Polygon& m = a.shape().Expanded(*scope.shape);
            const int64_t px = a.position().x, py = a.position().y;
            Fraction t;
            int edge = -1;
            if (!SegmentEntersOpen(m, s.x - px, s.y - py, x - px, y - py, &t, &edge))
                return false;
            if (!first)
                return true;
            // The earliest hit wins. At the same fraction an agent goes before the mesh edge and
            // the lower id before the higher, so the answer does not depend on the order in which
            // the buckets yield the agents.
            const int c = hit ? CompareFractions(t, best.t) : -1;
            if (c < 0 || (c == 0 && (!best.agent || a.id() < best.agent->id())))
            {
                // No edge was crossed on the way in, so the edge nearest to the start stands for
                // the hit.
                if (edge < 0)
                    edge = NearestEdgeFromInside(m, s.x - px, s.y - py);
                const Point& p0 = m.v[size_t(edge)];
                const Point& p1 = m.v[(size_t(edge) + 1) % m.v.size()];
                // The polygon is relative to its agent, so the position is added to bring the edge
                // into mesh coordinates.
                best = {t, &a, {int32_t(p0.x + px), int32_t(p0.y + py)}, {int32_t(p1.x + px), int32_t(p1.y + py)}};
                hit = true;
            }
            return false;
        });
    if (stopped)
        return true;
    if (hit && first)
        *first = best;
    return hit;
}

// Gathers the agents that the shape could touch from any position in the box, for many short tests
// with LineCollidesAmong. The box is one of positions; the look-up adds the shape's own extent.
void Mesh::CandidatesInBox(const QueryScope& scope, const Box& box,
                           std::vector<const Agent*>* out) const
{
    out->clear();
    ForEachCandidate<true>(scope, box.minX, box.minY, box.maxX, box.maxY,
                           [&](const Agent& a)
                           {
                               out->push_back(&a);
                               return false;
                           });
}

// The candidates must come from a box that holds the whole line, with the same scope, and no agent
// may have moved since; otherwise an obstacle could be missed.
bool Mesh::LineCollidesAmong(const QueryScope& scope, const cPosition& start, int32_t x,
                             int32_t y, const std::vector<const Agent*>& candidates) const
{
    // LineCollides without its look-up: every agent it would test is among the candidates,
    // and one it would pass over is not entered by the line either.
    cPosition s = start;
    // A start off the mesh or a line that leaves it is blocked, as in LineCollides.
    if (!Settle(s) || WalkLine(s, x, y).leaves)
        return true;
    for (const Agent* a : candidates)
    {
        const Polygon& m = a->shape().Expanded(*scope.shape);
        const int64_t px = a->position().x, py = a->position().y;
        if (SegmentEntersOpen(m, s.x - px, s.y - py, x - px, y - py, nullptr, nullptr))
            return true;
    }
    return false;
}

iCollisionInfo* Mesh::MakeCollisionInfo(const LineHit& hit) const
{
    // A hit without an agent passes null, which stands for the mesh edge or a refused start. The
    // cast is needed because hits keep their agents const.
    return m_root->NewCollisionInfo(hit.from.x, hit.from.y, hit.to.x, hit.to.y,
                                    const_cast<Agent*>(hit.agent));
}

namespace
{
// The context as given, or false (after a report) when it belongs to another mesh.
bool SameMesh(const Mesh* mesh, iCollisionContext* context)
{
    // A null context passes: it means no agents. Another mesh's context must be refused, as its
    // agents are not in this mesh's buckets.
    if (context && AsContext(context)->mesh() != mesh)
    {
        mesh->root()->Report("The collision context belongs to another mesh.");
        return false;
    }
    return true;
}
} // namespace

bool Mesh::testPointCollision(iShape* shape, iCollisionContext* context,
                              const cPosition& position) const
{
    const Shape* s = AsShape(shape);
    cPosition p = position;
    // Anything that prevents the test answers true, so a caller takes the place as blocked. The
    // shape is tested first because CollisionAllowed needs it.
    if (!s || !SameMesh(this, context) || !CollisionAllowed(*s) || !Settle(p))
        return true;
    return PointCollides({s, nullptr, AsContext(context)}, p.x, p.y);
}

bool Mesh::testLineCollision(iShape* shape, iCollisionContext* context, const cPosition& start,
                             const cPosition& end) const
{
    int32_t endCell = -1;
    return testLineCollision_XY(shape, context, start, end.x, end.y, endCell);
}

bool Mesh::testLineCollision_XY(iShape* shape, iCollisionContext* context,
                                const cPosition& start, int32_t x, int32_t y,
                                int32_t& endCell) const
{
    // Set before the refusals below, so that the caller gets -1 and not an old value.
    endCell = -1;
    const Shape* s = AsShape(shape);
    if (!s || !SameMesh(this, context) || !CollisionAllowed(*s))
        return true;
    return LineCollides({s, nullptr, AsContext(context)}, start, x, y, &endCell, nullptr);
}

// Returns null when the line is free. A query that cannot be made gives a collision at the start
// with no agent, so null is not mistaken for a refusal.
iCollisionInfo* Mesh::firstCollision(iShape* shape, iCollisionContext* context,
                                     const cPosition& start, int32_t x, int32_t y,
                                     int32_t& endCell) const
{
    endCell = -1;
    const Shape* s = AsShape(shape);
    if (!s || !SameMesh(this, context) || !CollisionAllowed(*s))
        return MakeCollisionInfo({Fraction{}, nullptr, {start.x, start.y}, {start.x, start.y}});
    LineHit hit;
    if (!LineCollides({s, nullptr, AsContext(context)}, start, x, y, &endCell, &hit))
        return nullptr;
    return MakeCollisionInfo(hit);
}

// Null can mean a refused query as well as the outcome of the search; only a foreign context is
// reported here. This needs the path-finding flag, which the collision setting does not replace.
iPath* Mesh::findShortestPath(iShape* shape, iCollisionContext* context, const cPosition& start,
                              const cPosition& goal, iQueryCallBack* callBack) const
{
    const Shape* s = AsShape(shape);
    if (!s || !SameMesh(this, context) || !PathfindAllowed(*s))
        return nullptr;
    return PathQuery({s, nullptr, AsContext(context)}, start, goal, callBack);
}

iPath* Mesh::findPathAway(iShape* shape, iCollisionContext* context, const cPosition& start,
                          const cPosition& awayFrom, int32_t distance,
                          iQueryCallBack* callBack) const
{
    const Shape* s = AsShape(shape);
    if (!s || !SameMesh(this, context) || !PathfindAllowed(*s))
        return nullptr;
    return FindPathAway({s, nullptr, AsContext(context)}, start, awayFrom, distance, callBack);
}

cPosition Mesh::findClosestUnobstructedPoint(iShape* shape, iCollisionContext* context,
                                             const cPosition& position,
                                             int32_t maximumDistance) const
{
    const Shape* s = AsShape(shape);
    if (!s || !SameMesh(this, context) || !CollisionAllowed(*s))
        return cPosition{position.x, position.y, -1};
    return FindClosestFree({s, nullptr, AsContext(context)}, position, maximumDistance);
}

// --- objects -----------------------------------------------------------------------------

iCollisionContext* Mesh::newContext()
{
    auto* context = new CollisionContext(this);
    m_contexts.push_back(context);
    // The context remembers its place in the list, so that UnlinkContext can take it out without a
    // search.
    context->entry = std::prev(m_contexts.end());
    return context;
}

iAgent* Mesh::placeAgent(iShape* shape, const cPosition& position)
{
    Shape* s = AsShape(shape);
    cPosition p = position;
    // The settled copy is what the agent gets, so its cell holds its point from the beginning.
    if (!s || !Settle(p))
    {
        m_root->Report("placeAgent: no shape, or the position is not on the mesh.");
        return nullptr;
    }
    return NewAgent(s, p);
}

Agent* Mesh::NewAgent(Shape* shape, const cPosition& position)
{
    // Expects a shape that is not null and a settled position; placeAgent has seen to both. The
    // agent must be in the list and in the buckets before any query or move.
    auto* agent = new Agent(this, shape, position, m_root->NextId());
    m_agents.push_back(agent);
    agent->entry = std::prev(m_agents.end());
    AddToBuckets(agent);
    return agent;
}

void Mesh::UnlinkAgent(Agent* agent)
{
    // Comes first, while the agent's shape and position still give the box it was entered with.
    // The agent itself is not deleted here.
    RemoveFromBuckets(agent, AgentBox(*agent));
    m_agents.erase(agent->entry);
    if (agent->stored)
        m_stored.erase(std::find(m_stored.begin(), m_stored.end(), agent));
}

// Called after the agent has taken its new position; from is the one before, which gives the box
// that its buckets still hold.
void Mesh::AgentMoved(Agent& agent, const cPosition& from)
{
    const Box& b = agent.shape().polygon().box;
    const Box old{b.minX + from.x, b.minY + from.y, b.maxX + from.x, b.maxY + from.y};
    // Each box's buckets are found once: a move within the same buckets refreshes the boxes
    // there, any other leaves the old buckets for the new.
    const BucketSpan a = BucketRange(old);
    const Box now = AgentBox(agent);
    const BucketSpan c = BucketRange(now);
    // With buckets of 64, a box from 10 to 30 that moves to 20 to 40 stays in bucket 0 and has its
    // box refreshed; moved to 50 to 70 it also reaches bucket 1 and is entered anew.
    if (a == c)
    {
        RefreshBucketBoxes(&agent, now, c);
        return;
    }
    RemoveFromBuckets(&agent, a);
    AddToBuckets(&agent, now, c);
}

void Mesh::UnlinkContext(CollisionContext* context)
{
    m_contexts.erase(context->entry);
}

// Drops what is kept for a shape: the rasters in the contexts that use it, then its preprocess
// flags. A shape that has neither causes no layout change.
void Mesh::ForgetShape(uint64_t shapeId)
{
    if (const auto users = m_shapeUsers.find(shapeId); users != m_shapeUsers.end())
    {
        m_root->NoteLayoutChange();
        // The list is taken out and its entry erased before the loop, so a DropShapeUse call
        // during it finds no list to alter.
        const std::vector<CollisionContext*> contexts = std::move(users->second);
        m_shapeUsers.erase(users);
        for (CollisionContext* c : contexts)
            c->DropRaster(shapeId);
    }
    for (size_t i = 0; i < m_preprocess.size(); ++i)
    {
        // A shape has at most one entry, as generateCollisionPreprocessFor adds one only after
        // finding none.
        if (m_preprocess[i].first == shapeId)
        {
            m_root->NoteLayoutChange();
            m_preprocess.erase(m_preprocess.begin() + std::ptrdiff_t(i));
            break;
        }
    }
}

// Does not look for an earlier entry; DropShapeUse takes out one entry per call, so the two have
// to be called in pairs.
void Mesh::NoteShapeUse(uint64_t shapeId, CollisionContext* context)
{
    m_shapeUsers[shapeId].push_back(context);
}

void Mesh::DropShapeUse(uint64_t shapeId, CollisionContext* context)
{
    const auto users = m_shapeUsers.find(shapeId);
    if (users == m_shapeUsers.end())
        return;
    std::vector<CollisionContext*>& contexts = users->second;
    const auto at = std::find(contexts.begin(), contexts.end(), context);
    if (at == contexts.end())
        return;
    *at = contexts.back(); // the order of the list means nothing
    contexts.pop_back();
    // An empty list is removed, so that ForgetShape does not announce a change for a shape nobody
    // uses.
    if (contexts.empty())
        m_shapeUsers.erase(users);
}

void Mesh::generateCollisionPreprocessFor(iShape* shape, const char* const*)
{
    const Shape* s = AsShape(shape);
    if (!s)
        return;
    for (auto& [id, flags] : m_preprocess)
    {
        if (id == s->id())
        {
            // A layout change is noted only when the flag is new, so repeating the call has no
            // effect.
            if (!(flags & 1))
                m_root->NoteLayoutChange();
            flags |= 1;
            return;
        }
    }
    m_root->NoteLayoutChange();
    m_preprocess.emplace_back(s->id(), uint8_t(1));
}

// Adds the path-finding flag to an existing entry and does not make one, so
// generateCollisionPreprocessFor has to come first; otherwise this just reports.
void Mesh::generatePathfindPreprocessFor(iShape* shape, const char* const*)
{
    const Shape* s = AsShape(shape);
    if (!s)
        return;
    for (auto& [id, flags] : m_preprocess)
    {
        if (id == s->id())
        {
            if (!(flags & 2))
                m_root->NoteLayoutChange();
            flags |= 2;
            return;
        }
    }
    m_root->Report("generatePathfindPreprocessFor: the shape has no collision preprocess.");
}

void Mesh::releaseAllPreprocessFor(iShape* shape)
{
    if (const Shape* s = AsShape(shape))
        ForgetShape(s->id());
}

bool Mesh::shapeCanCollide(iShape* shape) const
{
    // Answers by the preprocess flag alone. When collision without preprocess is allowed, this can
    // be false for a shape whose queries are still answered.
    const Shape* s = AsShape(shape);
    for (const auto& [id, flags] : m_preprocess)
        if (s && id == s->id())
            return (flags & 1) != 0;
    return false;
}

bool Mesh::shapeCanPathfind(iShape* shape) const
{
    const Shape* s = AsShape(shape);
    return s && PathfindAllowed(*s);
}

void Mesh::storeNamedAgent(iAgent* agent, const char* name)
{
    Agent* a = AsAgent(agent);
    if (!a || &a->mesh() != this || !name)
    {
        m_root->Report("storeNamedAgent: the agent is null or belongs to another mesh.");
        return;
    }
    // Storing an agent again changes its name but not its place, so it is listed once.
    a->storedName = name;
    if (!a->stored)
    {
        a->stored = true;
        m_stored.push_back(a);
    }
}

int32_t Mesh::getNumberOfStoredAgents() const
{
    return int32_t(m_stored.size());
}

// Indexes follow the order of storing. When a stored agent is unlinked, those after it move down
// by one.
iAgent* Mesh::getStoredAgent(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_stored.size())
        return nullptr;
    return m_stored[size_t(index)];
}

// Takes down everything the mesh owns, then the mesh itself; no pointer to it, its contexts or its
// agents may be used afterwards.
void Mesh::destroy()
{
    m_root->RemoveMesh(this);
    m_shapeUsers.clear(); // every context goes: none need be taken from the lists one by one
    while (!m_contexts.empty())
    {
        CollisionContext* c = m_contexts.front();
        m_contexts.pop_front();
        // The context is already off the list and is detached before it is deleted.
        c->Detach();
        delete c;
    }
    while (!m_agents.empty())
    {
        Agent* a = m_agents.front();
        // Taken off the list before it is destroyed, so the loop advances without UnlinkAgent. The
        // contexts are gone by now.
        m_agents.pop_front();
        a->DestroyDetached();
    }
    delete this;
}
} // namespace platform::pathengine
