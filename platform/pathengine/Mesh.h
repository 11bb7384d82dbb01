#pragma once
// The walkable mesh: faces with their connections, the lookup of faces by point, the square
// grid used by the searches, the agents placed on it and the contexts made from it. Internal.
#include "platform/pathengine/Geometry.h"
#include "platform/pathengine/PathEngine.h"

#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::pathengine
{
class Agent;
class CollisionContext;
class CollisionInfo;
class Root;
class Shape;
struct SearchScratch;
struct QueryMemo;

struct Face
{
    int32_t v[3] = {0, 0, 0};       // vertex indices, clockwise
    int32_t conn[3] = {-1, -1, -1}; // face across edge k (corner k to corner k + 1)
};

// What a mesh is made of, before it is checked.
struct MeshContent
{
    std::vector<Point> vertices;
    std::vector<int32_t> heights;
    std::vector<Face> faces;
    bool connectionsGiven = false; // false: faces sharing an edge are connected
};

// Who asks: the query shape, the agent left out of the obstacles, and the context.
struct QueryScope
{
    const Shape* shape = nullptr;
    const Agent* self = nullptr;
    const CollisionContext* context = nullptr;
};

// The first thing a line meets: where (as a parameter of the line), what, and the edge crossed.
struct LineHit
{
    Fraction t;
    const Agent* agent = nullptr; // null: the mesh edge
    Point from, to;               // the colliding line, blocked side on its right
};

class Mesh final : public iMesh
{
public:
    // Checks the content; on failure returns null with the reason in error.
    static Mesh* Create(Root* root, MeshContent content, bool allowCollisionWithoutPreprocess,
                        std::string* error);
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    int32_t getNumberOf3DFaces() const override;
    int32_t get3DFaceConnection(int32_t face, int32_t edge) const override;
    cPosition get3DFaceVertex(int32_t face, int32_t vertexInFace, int32_t& z) const override;
    cPosition positionFor3DPoint(int32_t x, int32_t y, int32_t z) const override;
    cPosition positionNear3DPoint(int32_t x, int32_t y, int32_t z, int32_t horizontalRange,
                                  int32_t verticalRange) const override;
    cPosition generateRandomPosition() const override;
    float heightAtPosition(const cPosition& position) const override;
    int32_t getCellForEndOfLine(const cPosition& start, int32_t x, int32_t y) const override;
    iCollisionContext* newContext() override;
    iAgent* placeAgent(iShape* shape, const cPosition& position) override;
    void generateCollisionPreprocessFor(iShape* shape, const char* const* options) override;
    void generatePathfindPreprocessFor(iShape* shape, const char* const* options) override;
    void releaseAllPreprocessFor(iShape* shape) override;
    bool shapeCanCollide(iShape* shape) const override;
    bool shapeCanPathfind(iShape* shape) const override;
    bool testPointCollision(iShape* shape, iCollisionContext* context,
                            const cPosition& position) const override;
    bool testLineCollision(iShape* shape, iCollisionContext* context, const cPosition& start,
                           const cPosition& end) const override;
    bool testLineCollision_XY(iShape* shape, iCollisionContext* context, const cPosition& start,
                              int32_t x, int32_t y, int32_t& endCell) const override;
    iCollisionInfo* firstCollision(iShape* shape, iCollisionContext* context,
                                   const cPosition& start, int32_t x, int32_t y,
                                   int32_t& endCell) const override;
    iPath* findShortestPath(iShape* shape, iCollisionContext* context, const cPosition& start,
                            const cPosition& goal, iQueryCallBack* callBack) const override;
    iPath* findPathAway(iShape* shape, iCollisionContext* context, const cPosition& start,
                        const cPosition& awayFrom, int32_t distance,
                        iQueryCallBack* callBack) const override;
    cPosition findClosestUnobstructedPoint(iShape* shape, iCollisionContext* context,
                                           const cPosition& position,
                                           int32_t maximumDistance) const override;
    void saveGround(const char* format, iOutputStream* outputStream) const override;
    void storeNamedAgent(iAgent* agent, const char* name) override;
    int32_t getNumberOfStoredAgents() const override;
    iAgent* getStoredAgent(int32_t index) const override;
    void savePath(iPath* path, iOutputStream* outputStream) const override;
    iPath* loadPath(const char* data, uint32_t dataSize) const override;
    void destroy() override;

    // --- services for agents, contexts and the root ---
    Root* root() const { return m_root; }
    const GridFrame& grid() const { return m_grid; }
    int32_t LocateFace(int64_t x, int64_t y) const; // a face holding the point, -1 when none
    // A position on this mesh: its cell is checked (and found again when it does not hold the
    // point). False when the point is off the mesh.
    bool Settle(cPosition& position) const;
    // Whether a query with this shape may run (collision preprocess or the mesh option).
    bool CollisionAllowed(const Shape& shape) const;
    bool PathfindAllowed(const Shape& shape) const;

    bool PointCollides(const QueryScope& scope, int32_t x, int32_t y) const;
    // True when the line from start (settled) to (x, y) meets an obstacle or leaves the mesh.
    // endCell receives the face at the end (-1 off the mesh); first, when given, the first hit.
    bool LineCollides(const QueryScope& scope, const cPosition& start, int32_t x, int32_t y,
                      int32_t* endCell, LineHit* first) const;
    // Lines that all lie in one box: the agents any of them may meet are looked up once
    // (CandidatesInBox), and LineCollidesAmong then answers as LineCollides does for a line
    // within that box, with the same scope, while the agents stay where they are.
    void CandidatesInBox(const QueryScope& scope, const Box& box,
                         std::vector<const Agent*>* out) const;
    bool LineCollidesAmong(const QueryScope& scope, const cPosition& start, int32_t x, int32_t y,
                           const std::vector<const Agent*>& candidates) const;
    // The expanded obstacles (with their agents' positions) whose interior holds the point.
    void ObstaclesHolding(const QueryScope& scope, int32_t x, int32_t y,
                          std::vector<std::pair<const Polygon*, cPosition>>* out) const;
    iCollisionInfo* MakeCollisionInfo(const LineHit& hit) const;
    iPath* FindPath(const QueryScope& scope, const cPosition& start, const cPosition& goal,
                    iQueryCallBack* callBack) const;
    iPath* FindPathAway(const QueryScope& scope, const cPosition& start,
                        const cPosition& awayFrom, int32_t distance,
                        iQueryCallBack* callBack) const;
    cPosition FindClosestFree(const QueryScope& scope, const cPosition& position,
                              int32_t maximumDistance) const;

    Agent* NewAgent(Shape* shape, const cPosition& position);
    void UnlinkAgent(Agent* agent);                        // the agent is being destroyed
    void AgentMoved(Agent& agent, const cPosition& from); // buckets follow
    void UnlinkContext(CollisionContext* context);
    void ForgetShape(uint64_t shapeId); // rasters and preprocess flags of a query shape
    // A context keeps a raster or a preprocess mark of the query shape from now on (told once
    // per context and shape), or keeps none any more.
    void NoteShapeUse(uint64_t shapeId, CollisionContext* context);
    void DropShapeUse(uint64_t shapeId, CollisionContext* context);
    uint32_t NextVisit() const;
    uint64_t NewContextSerial() { return ++m_contextSerials; }
    // Whether the agents of the scope's contexts and the contexts it includes (and everything
    // that reaches every query) stayed as they were after the count.
    bool ContextsQuietSince(const QueryScope& scope, uint64_t count) const;
    // The path search of the programs' calls: a search repeated while nothing it reads has
    // changed is answered again without searching.
    iPath* PathQuery(const QueryScope& scope, const cPosition& start, const cPosition& goal,
                     iQueryCallBack* callBack) const;

    std::list<Mesh*>::iterator entry;

private:
    Mesh(Root* root, MeshContent content, bool allowCollisionWithoutPreprocess);
    bool Check(std::string* error);
    void BuildLookup();
    void BuildGrid();

    bool FaceContains(int32_t face, int64_t x, int64_t y) const;
    static bool TriangleContains(const Point* v, int64_t x, int64_t y);
    float FaceHeight(int32_t face, double x, double y) const;
    struct Walk
    {
        bool leaves = false;
        Fraction t;
        int32_t face = -1, edge = -1; // the face and edge left through
        int32_t endCell = -1;
    };
    Walk WalkLine(const cPosition& start, int64_t bx, int64_t by) const;

    Box AgentBox(const Agent& agent) const;
    // The buckets of a box: columns x0 to x1 of rows y0 to y1.
    struct BucketSpan
    {
        int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        bool operator==(const BucketSpan&) const = default;
    };
    BucketSpan BucketRange(const Box& box) const;
    void AddToBuckets(Agent* agent);
    // span: the box's buckets.
    void AddToBuckets(Agent* agent, const Box& box, const BucketSpan& span);
    void RemoveFromBuckets(Agent* agent, const Box& box);
    void RemoveFromBuckets(Agent* agent, const BucketSpan& span);
    // The agent's entries in the buckets of the box take the agent's box as it stands now.
    void RefreshBucketBoxes(const Agent* agent, const Box& box, const BucketSpan& span);
    // Calls visit(agent) for every agent of the scope's contexts (the agent left out excepted)
    // that may overlap the query shape swept from a to b; stops when visit returns true. With
    // kWholeBox, a and b are the corners of a box and every agent that may overlap the query
    // shape anywhere in it is visited (those of every line within the box).
    template <bool kWholeBox = false, class Visit>
    bool ForEachCandidate(const QueryScope& scope, int64_t ax, int64_t ay, int64_t bx, int64_t by,
                          Visit&& visit) const;

    SearchScratch& Scratch() const;
    friend class Search;

    Root* m_root;
    std::vector<Point> m_vertices;
    std::vector<int32_t> m_heights;
    std::vector<Face> m_faces;
    std::vector<int32_t> m_vertexFaceStart, m_vertexFaces; // faces around each vertex
    // Each face's corners in one place, for the check that a position's face holds it (made at
    // every query from a position): it reads one entry, not the face and then its vertices.
    struct alignas(32) FaceCorners
    {
        Point v[3];
    };
    std::vector<FaceCorners> m_faceCorners;
    std::vector<std::pair<int32_t, int32_t>> m_boundary;    // (face, edge) of the mesh edge
    Box m_box;
    bool m_convex = false;
    bool m_allowCollisionWithoutPreprocess = false;
    // Faces by point: buckets over the box.
    GridFrame m_faceGrid;
    // Each bucket's faces carry their corners and the height of the highest one, so that
    // finding the face under a point (from above, too, in the usual case) reads the bucket alone.
    struct BucketFace
    {
        int32_t face;
        Point v[3];
        int32_t top; // the highest corner's height
    };
    std::vector<int32_t> m_faceBucketStart;
    std::vector<BucketFace> m_faceBucketFaces;
    // The search grid.
    GridFrame m_grid;
    BitRows m_gridBlocked; // square not wholly on the mesh
    std::vector<int32_t> m_gridFace;    // face under the square's centre
    // Agents by area. Each entry carries the agent's box as it stands, so that a query passes
    // over the agents out of its way without reading the agents themselves.
    struct BucketEntry
    {
        Agent* agent;
        Box box;
    };
    GridFrame m_agentGrid;
    uint64_t m_agentInverse = 1; // 2^64 / side, rounded up (see BucketRange)
    std::vector<std::vector<BucketEntry>> m_agentBuckets;
    std::vector<std::vector<BucketEntry>> m_spareBuckets; // storage of buckets that emptied
    uint64_t m_contextSerials = 0;
    mutable std::unique_ptr<QueryMemo> m_memo;

    std::list<Agent*> m_agents;
    std::list<CollisionContext*> m_contexts;
    std::vector<Agent*> m_stored;
    std::vector<std::pair<uint64_t, uint8_t>> m_preprocess; // shape id, 1 collision | 2 path
    // By query shape, the contexts that keep something of it: a shape that goes is forgotten
    // by those alone, not by every context of the mesh.
    // (A list, not a set: its nodes are not allocated one by one as contexts come and go.)
    std::unordered_map<uint64_t, std::vector<CollisionContext*>> m_shapeUsers;
    mutable uint32_t m_visit = 0;
    mutable std::unique_ptr<SearchScratch> m_scratch;
};

inline Mesh* AsMesh(iMesh* m) { return static_cast<Mesh*>(m); }
} // namespace platform::pathengine
