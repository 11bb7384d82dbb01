#pragma once
// The path-finding library: a walkable mesh of triangles in the ground plane, convex agent
// shapes, agents placed on the mesh, collision contexts that group agents into obstacle sets,
// and collision and path queries for a shape in a context.
//
// Geometry
// - World units are integers. Shapes and mesh faces list their corners clockwise as seen with
//   y growing upwards (the interior lies on the right of every directed edge).
// - An agent of shape S at position p covers p + S. A query shape Q at point x collides with
//   that agent when x lies strictly inside p + (S (+) -Q) (the obstacle expanded by the query
//   shape). Touching the expanded outline is not a collision, so paths may run along it.
// - The walkable area is the union of the mesh faces (closed); a query point must lie on it
//   and a line must not leave it. The shape is not kept away from the mesh edge.
// - A query in a context meets the agents of that context and of the contexts it includes
//   directly. An agent never collides with itself.
//
// Searches
// - Paths are found on a square grid laid over the mesh (at most 512 squares a side, at least
//   16 units a square), whose squares are blocked where any expanded obstacle or the mesh edge
//   touches them (jump point search over the free squares), and are then straightened; every
//   segment of a returned path is tested exactly, so a path never enters an expanded obstacle
//   and never leaves the mesh. Paths are near-shortest, not exact; a gap narrower than about
//   one square beside the expanded obstacles may be missed.
// - A context's query bounds confine path searches and free-point searches (not the plain
//   collision tests) to the bounds' box.
// - A query call-back is asked whether to abort once every desiredCallBackFrequency() search
//   steps (a step is 1000 grid squares looked at). An aborted path search returns the path to
//   the square that came nearest to its goal; a search that runs out of squares returns null.
//   Without a call-back a search is bounded by the grid's size; its memory is allocated once
//   per mesh, in proportion to the grid.
// - Everything is deterministic: the same calls in the same order give the same results.
// - Main thread only: the library takes no locks.
//
// Ownership
// - Every object is released by its destroy(). Destroying a mesh destroys its agents and
//   contexts; paths and collision results stand alone and outlive their mesh. A shape may be
//   destroyed while agents still use it; its data lives until the last such agent goes.
//   iPathEngine::deleteAllObjects destroys every object the library still holds.
// - Errors of the caller (invalid shapes, damaged mesh buffers, positions off the mesh where a
//   position on it is required) go to the error handler as "NonFatal"; the call then returns
//   null, false or a position with cell -1 as documented.
#include "platform/pathengine/Position.h"

#include <cstdint>

class iAgent;
class iCollisionContext;
class iMesh;
class iPath;
class iShape;

// Supplied by the program: receives the library's error reports. Returns 0 to continue.
class iErrorHandler
{
public:
    virtual ~iErrorHandler() = default;
    // attributes: name/value text pairs ending with a null name, or null.
    virtual int32_t handle(const char* type, const char* description,
                           const char* const* attributes) = 0;
};

// Supplied by the program: takes the bytes the library writes, in order.
class iOutputStream
{
public:
    virtual ~iOutputStream() = default;
    virtual void put(const char* data, uint32_t dataSize) = 0;
};

// Supplied by the program: bounds the effort of a path search.
class iQueryCallBack
{
public:
    virtual ~iQueryCallBack() = default;
    // Search steps between two calls of abort(); values below 1 count as 1.
    virtual int32_t desiredCallBackFrequency() = 0;
    virtual bool abort() = 0;
};

// Supplied by the program: triangles to build a mesh from. Vertex indices run from 0 to
// vertices() - 1; each face lists three vertex indices clockwise. Face attributes are not
// given any meaning by this library (the program passes -1).
class iFaceVertexMesh
{
public:
    virtual ~iFaceVertexMesh() = default;
    virtual int32_t faces() const = 0;
    virtual int32_t vertices() const = 0;
    virtual int32_t vertexIndex(int32_t face, int32_t vertexInFace) const = 0;
    virtual int32_t vertexX(int32_t vertex) const = 0;
    virtual int32_t vertexY(int32_t vertex) const = 0;
    virtual float vertexZ(int32_t vertex) const = 0;
    virtual int32_t faceAttribute(int32_t face, int32_t attributeIndex) const = 0;
};

class iShape
{
public:
    virtual int32_t size() const = 0; // number of vertices
    virtual void vertex(int32_t index, int32_t& x, int32_t& y) const = 0;
    virtual void destroy() = 0;

protected:
    ~iShape() = default;
};

class iPath
{
public:
    virtual int32_t size() const = 0; // number of points
    virtual cPosition position(int32_t pointIndex) const = 0; // cell -1 outside 0..size()-1
    virtual uint32_t getLength() const = 0; // sum of the segment lengths, rounded
    virtual void destroy() = 0;

protected:
    ~iPath() = default;
};

// What a line met first: the edge of the expanded obstacle (or of the mesh) that it crossed,
// directed so that the blocked side lies on its right, and the agent, when an agent was met.
class iCollisionInfo
{
public:
    virtual void getCollidingLine(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const = 0;
    // Null for the mesh edge, and once the agent has been destroyed.
    virtual iAgent* getCollidingAgent() const = 0;
    virtual void destroy() = 0;

protected:
    ~iCollisionInfo() = default;
};

class iAgent
{
public:
    virtual iMesh* getMesh() const = 0;
    virtual iShape* getShape() const = 0;
    virtual cPosition getPosition() const = 0;
    // position must lie on the mesh; otherwise the agent stays where it is.
    virtual void moveTo(const cPosition& position) = 0;
    virtual bool isMoveable() const = 0;
    virtual void setUserData(int64_t value) = 0;
    virtual int64_t getUserData() const = 0; // 0 until set
    // Whether the mesh holds collision (path-finding) preprocess for the agent's shape.
    virtual bool canCollide() const = 0;
    virtual bool canPathfind() const = 0;

    // The agent's shape at position (true also for a position off the mesh).
    virtual bool testCollisionAt(iCollisionContext* context, const cPosition& position) const = 0;
    // The line from the agent's position to the target.
    virtual bool testCollisionTo(iCollisionContext* context, const cPosition& target) const = 0;
    // The same to a point; endCell receives the face at the end of the line (-1 off the mesh).
    virtual bool testCollisionTo_XY(iCollisionContext* context, int32_t x, int32_t y,
                                    int32_t& endCell) const = 0;
    // The first thing the line meets, or null when it is free (endCell as above).
    virtual iCollisionInfo* firstCollisionTo(iCollisionContext* context, int32_t x, int32_t y,
                                             int32_t& endCell) const = 0;
    // Whether the agent overlaps the given shape placed at position.
    virtual bool testCollisionAgainstShape(iShape* shape, const cPosition& position) const = 0;

    virtual iPath* findShortestPathTo(iCollisionContext* context, const cPosition& target,
                                      iQueryCallBack* callBack = nullptr) const = 0;
    virtual iPath* findPathAway(iCollisionContext* context, const cPosition& awayFrom,
                                int32_t distance, iQueryCallBack* callBack = nullptr) const = 0;
    virtual cPosition findClosestUnobstructedPoint(iCollisionContext* context,
                                                   int32_t maximumDistance) const = 0;
    // A path through the points of basePath whose corners are rounded: each corner's curve
    // starts turnRatio1 of the incoming segment before it and ends turnRatio2 of the outgoing
    // segment after it, sampled every sectionLength units. A non-zero start vector makes the
    // path leave its first point in that direction. A curve that would collide keeps its sharp
    // corner. basePath stays as it is; the result belongs to the caller.
    virtual iPath* generateCurvedPath(iPath* basePath, iCollisionContext* context,
                                      int32_t startVectorX, int32_t startVectorY,
                                      int32_t sectionLength, float turnRatio1,
                                      float turnRatio2) const = 0;
    // Moves the agent along path by distance. The exact position is the agent's position plus
    // (precisionX, precisionY), which carry the fraction from call to call. Passed points are
    // dropped and the path's first point becomes the agent's new position. When the way is
    // blocked nothing moves and the collision is returned.
    virtual iCollisionInfo* advanceAlongPath(iPath* path, float distance,
                                             iCollisionContext* context, float& precisionX,
                                             float& precisionY) = 0;
    virtual void destroy() = 0;

protected:
    ~iAgent() = default;
};

class iCollisionContext
{
public:
    virtual void addAgent(iAgent* agent) = 0;    // an agent already held is ignored
    virtual void removeAgent(iAgent* agent) = 0; // an agent not held is ignored
    virtual bool includes(iAgent* agent) const = 0;
    virtual int32_t getNumberOfAgents() const = 0;
    virtual iAgent* getAgent(int32_t index) const = 0; // in the order added; null outside
    // Prepares the context's data for queries with this shape (also done on demand).
    virtual void updateCollisionPreprocessFor(iShape* shape) = 0;
    virtual void updatePathfindingPreprocessFor(iShape* shape) = 0;
    virtual void setQueryBounds(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) = 0;
    virtual void clearQueryBounds() = 0;
    virtual void addIncludedContext(iCollisionContext* context) = 0;
    virtual void removeIncludedContext(iCollisionContext* context) = 0;
    virtual int32_t getNumberOfIncludedContexts() const = 0;
    virtual iCollisionContext* getIncludedContext(int32_t index) const = 0;
    virtual void destroy() = 0;

protected:
    ~iCollisionContext() = default;
};

class iMesh
{
public:
    virtual int32_t getNumberOf3DFaces() const = 0;
    // The face across edge (edge k runs from corner k to corner k + 1), -1 at the mesh edge.
    virtual int32_t get3DFaceConnection(int32_t face, int32_t edge) const = 0;
    // Corner of a face: x, y and the height; cell -1 for indexes outside the mesh.
    virtual cPosition get3DFaceVertex(int32_t face, int32_t vertexInFace, int32_t& z) const = 0;

    // The face under (x, y) whose ground lies highest at or below z; cell -1 when none.
    virtual cPosition positionFor3DPoint(int32_t x, int32_t y, int32_t z) const = 0;
    // The mesh position nearest to (x, y) within the horizontal range (on both axes) whose
    // ground height lies within the vertical range of z; cell -1 when none.
    virtual cPosition positionNear3DPoint(int32_t x, int32_t y, int32_t z,
                                          int32_t horizontalRange, int32_t verticalRange) const = 0;
    virtual cPosition generateRandomPosition() const = 0; // through platform::CrtRand()
    virtual float heightAtPosition(const cPosition& position) const = 0;
    // The face at the end of the line from start to (x, y), -1 when the line leaves the mesh.
    virtual int32_t getCellForEndOfLine(const cPosition& start, int32_t x, int32_t y) const = 0;

    virtual iCollisionContext* newContext() = 0;
    virtual iAgent* placeAgent(iShape* shape, const cPosition& position) = 0;

    // Preprocess: options are name/value pairs ending with a null name (none is known yet).
    // Path-finding preprocess needs the collision preprocess first.
    virtual void generateCollisionPreprocessFor(iShape* shape, const char* const* options) = 0;
    virtual void generatePathfindPreprocessFor(iShape* shape, const char* const* options) = 0;
    virtual void releaseAllPreprocessFor(iShape* shape) = 0;
    virtual bool shapeCanCollide(iShape* shape) const = 0;
    virtual bool shapeCanPathfind(iShape* shape) const = 0;

    // Queries for a shape (no agent is left out); context may be null.
    virtual bool testPointCollision(iShape* shape, iCollisionContext* context,
                                    const cPosition& position) const = 0;
    virtual bool testLineCollision(iShape* shape, iCollisionContext* context,
                                   const cPosition& start, const cPosition& end) const = 0;
    virtual bool testLineCollision_XY(iShape* shape, iCollisionContext* context,
                                      const cPosition& start, int32_t x, int32_t y,
                                      int32_t& endCell) const = 0;
    virtual iCollisionInfo* firstCollision(iShape* shape, iCollisionContext* context,
                                           const cPosition& start, int32_t x, int32_t y,
                                           int32_t& endCell) const = 0;
    virtual iPath* findShortestPath(iShape* shape, iCollisionContext* context,
                                    const cPosition& start, const cPosition& goal,
                                    iQueryCallBack* callBack = nullptr) const = 0;
    virtual iPath* findPathAway(iShape* shape, iCollisionContext* context, const cPosition& start,
                                const cPosition& awayFrom, int32_t distance,
                                iQueryCallBack* callBack = nullptr) const = 0;
    // The nearest point within maximumDistance (straight-line) at which the shape does not
    // collide: position itself when free; cell -1 when there is none.
    virtual cPosition findClosestUnobstructedPoint(iShape* shape, iCollisionContext* context,
                                                   const cPosition& position,
                                                   int32_t maximumDistance) const = 0;

    // The "xml" form: the mesh and its stored agents. Other formats are refused.
    virtual void saveGround(const char* format, iOutputStream* outputStream) const = 0;
    // Keeps the agent (with its shape and position) in the saved form under a name.
    virtual void storeNamedAgent(iAgent* agent, const char* name) = 0;
    virtual int32_t getNumberOfStoredAgents() const = 0;
    virtual iAgent* getStoredAgent(int32_t index) const = 0;
    // Paths as bytes: saved by savePath, made again by loadPath (null for damaged bytes).
    virtual void savePath(iPath* path, iOutputStream* outputStream) const = 0;
    virtual iPath* loadPath(const char* data, uint32_t dataSize) const = 0;
    virtual void destroy() = 0;

protected:
    ~iMesh() = default;
};

class iPathEngine
{
public:
    // Name/value text pairs ending with a null name: "release", "interface_major_version",
    // "interface_minor_version".
    virtual const char* const* getVersionAttributes() const = 0;
    virtual int32_t getInterfaceMajorVersion() const = 0;
    virtual int32_t getInterfaceMinorVersion() const = 0;
    virtual int32_t getReleaseNumber() const = 0;
    virtual void setErrorHandler(iErrorHandler* handler) = 0; // null: errors are dropped
    virtual iErrorHandler* getErrorHandler() const = 0;

    // coordinates: x, y pairs. Valid: 3 to 64 vertices, clockwise, strictly convex, each
    // coordinate within +-1048576.
    virtual bool shapeIsValid(int32_t numberOfPoints, const int32_t* coordinates) const = 0;
    virtual iShape* newShape(int32_t numberOfPoints, const int32_t* coordinates) = 0;
    virtual iMesh* loadMeshFromBuffer(const char* format, const char* data, uint32_t dataSize,
                                      const char* const* options) = 0;
    // Faces keep their order (face i of the first object is cell i, and so on). Options:
    // "allowCollisionWithoutPreprocess" ("true" lets collision queries run for shapes without
    // collision preprocess) and "useIdentityMapping" (faces always keep their order here).
    virtual iMesh* buildMeshFromContent(const iFaceVertexMesh* const* geometryObjects,
                                        int32_t numberOfGeometryObjects,
                                        const char* const* options) = 0;
    virtual void deleteAllObjects() = 0;

protected:
    ~iPathEngine() = default;
};

// The library's entry point: the process-wide root, given the error handler.
iPathEngine* DllExport_GetIPathEngine(iErrorHandler* handler);
