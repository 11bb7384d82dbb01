/*
 * Exercises a path-finding engine through its public interface on a small built-in mesh and
 * compares every answer with a value worked out by hand. RunLibrarySelfTest checks the version
 * attributes first, then makes shapes, a mesh, agents and contexts and queries them. The steps
 * build on each other: later ones reuse the agents, the context and the collision info of earlier
 * ones and rely on where those agents stand, so steps cannot be reordered freely. The first
 * mismatch is reported through the handler as NonFatal and ends the test, and Made then destroys
 * what was kept.
 */
#include "platform/pathengine/LibrarySelfTest.h"

#include "platform/pathengine/PathEngine.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The test mesh: the square (-100, -100)-(100, 100) as two triangles; the second (below the
// diagonal y = x) slopes down towards its corner (100, -100).
const char kTestMesh[] =
    "<mesh><mesh3D><verts>"
    "<vert x=\"-100\" y=\"100\" z=\"51\"/><vert x=\"100\" y=\"100\" z=\"51\"/>"
    "<vert x=\"-100\" y=\"-100\" z=\"51\"/><vert x=\"100\" y=\"-100\" z=\"45\"/>"
    "</verts><tris>"
    "<tri edge0StartVert=\"0\" edge1StartVert=\"1\" edge2StartVert=\"2\"/>"
    "<tri edge0StartVert=\"1\" edge1StartVert=\"3\" edge2StartVert=\"2\" edge2Connection=\"0\"/>"
    "</tris></mesh3D></mesh>";

// Without a handler the message is dropped, and the caller learns of the failure only from the
// returned false.
void Report(iErrorHandler* handler, const char* type, const char* message)
{
    if (handler)
        handler->handle(type, message, nullptr);
}

// What the self-test made; destroyed when the test ends, whatever the outcome.
struct Made
{
    std::vector<iCollisionInfo*> infos;
    std::vector<iPath*> paths;
    iMesh* mesh = nullptr; // with it go its agents and contexts
    std::vector<iShape*> shapes;

    // Results go first, then the mesh with its agents and contexts, and the shapes last, because
    // the agents were placed with those shapes.
    ~Made()
    {
        for (iCollisionInfo* i : infos)
            i->destroy();
        for (iPath* p : paths)
            p->destroy();
        if (mesh)
            mesh->destroy();
        for (iShape* s : shapes)
            s->destroy();
    }
    template <class T>
    T* Keep(T* object, std::vector<T*>& list)
    {
        // A null is passed through but not stored, so the caller can test the result and the
        // destructor never meets a null in the lists. Keep an object only once, or it would be
        // destroyed twice.
        if (object)
            list.push_back(object);
        return object;
    }
};

bool Same(const cPosition& a, int32_t x, int32_t y)
{
    // A position off the mesh has cell -1 and never matches, whatever its x and y. Which cell it
    // is goes unchecked, so callers that care compare it themselves.
    return a.cell >= 0 && a.x == x && a.y == y;
}
} // namespace

// Looks the name up in the engine's attribute list and compares its text, read as a decimal
// number, with the value the engine returns directly. The first entry of that name decides; a
// missing name fails too.
bool CheckVersionAttribute(iPathEngine* root, iErrorHandler* handler, const char* attributeName,
                           int32_t value)
{
    const char* const* attributes = root->getVersionAttributes();
    // The list alternates names and values and ends at a null name, hence the step of 2. A null
    // list counts as empty.
    for (const char* const* a = attributes; a && a[0]; a += 2)
    {
        if (std::strcmp(a[0], attributeName) != 0)
            continue;
        if (!a[1] || std::strtol(a[1], nullptr, 10) != value)
        {
            Report(handler, "NonFatal",
                   "The value for a version attribute does not agree with direct query.");
            return false;
        }
        return true;
    }
    Report(handler, "NonFatal", "Required version attribute was not found.");
    return false;
}

// Returns true only when every step has passed. The root must not be null, while the handler may
// be. From step 2 on the handler is also the engine's own error handler, and it stays set after
// the return.
bool RunLibrarySelfTest(iPathEngine* root, iErrorHandler* handler)
{
    // Always returns false, so that a check can report and leave in one statement.
    auto fail = [&](const char* message)
    {
        Report(handler, "NonFatal", message);
        return false;
    };
    // 1. Version attributes.
    if (!CheckVersionAttribute(root, handler, "release", root->getReleaseNumber()) ||
        !CheckVersionAttribute(root, handler, "interface_minor_version",
                               root->getInterfaceMinorVersion()) ||
        !CheckVersionAttribute(root, handler, "interface_major_version",
                               root->getInterfaceMajorVersion()))
        return false;

    // 2. A square shape.
    root->setErrorHandler(handler);
    // Declared before the first object is made, so every early return below cleans up.
    Made made;
    // Clockwise with y up, starting at the lower left corner. Vertex 3 is therefore (10, -10),
    // which step 4 relies on.
    const int32_t square[] = {-10, -10, -10, 10, 10, 10, 10, -10};
    iShape* shape = made.Keep(root->newShape(4, square), made.shapes);
    if (!shape)
        return fail("newShape() returned 0.");
    // Has the same vertices as the first shape but is never preprocessed. Step 6 uses it to show
    // that the preprocess flags belong to the shape object and not to its coordinates.
    iShape* unprepared = made.Keep(root->newShape(4, square), made.shapes);
    if (!unprepared)
        return fail("newShape() returned 0.");

    // 3. The test mesh.
    made.mesh = root->loadMeshFromBuffer("xml", kTestMesh, sizeof(kTestMesh) - 1, nullptr);
    iMesh* mesh = made.mesh;
    if (!mesh)
        return fail("loadMeshFromBuffer() returned 0.");

    // 4. Shape vertices.
    if (shape->size() != 4)
        return fail("shape->getVertices() does not agree.");
    int32_t vx = 0, vy = 0;
    shape->vertex(3, vx, vy);
    if (vx != 10 || vy != -10)
        return fail("shape->getVertex() does not agree.");

    // 5. Faces, their connections and corners.
    if (mesh->getNumberOf3DFaces() != 2)
        return fail("Bad result from cMesh::getNumberOf3DFaces().");
    // The two faces share the diagonal, which is edge 1 of face 0 and edge 2 of face 1. The mesh
    // text names the connection on face 1 only, so this also checks that the other direction was
    // filled in. Edge 0 of face 0 is on the border and gives -1.
    if (mesh->get3DFaceConnection(0, 1) != 1 || mesh->get3DFaceConnection(1, 2) != 0 ||
        mesh->get3DFaceConnection(0, 0) != -1)
        return fail("Bad result from cMesh::get3DFaceConnection().");
    int32_t z = 0;
    // Corner 1 of face 1 is the mesh's last vertex, the only one that is not at height 51.
    const cPosition corner = mesh->get3DFaceVertex(1, 1, z);
    if (corner.x != 100 || corner.y != -100 || z != 45)
        return fail("Bad result from cMesh::get3DFaceVertex().");

    // 6. Preprocess flags before, after and without preprocess.
    if (mesh->shapeCanCollide(shape) || mesh->shapeCanPathfind(shape))
        return fail("preprocess helpers incorrect.");
    // The two kinds of preprocess are requested one at a time, to see that the collision one does
    // not set the path-finding flag as well.
    mesh->generateCollisionPreprocessFor(shape, nullptr);
    if (!mesh->shapeCanCollide(shape) || mesh->shapeCanPathfind(shape))
        return fail("preprocess helpers incorrect.");
    mesh->generatePathfindPreprocessFor(shape, nullptr);
    if (!mesh->shapeCanCollide(shape) || !mesh->shapeCanPathfind(shape) ||
        mesh->shapeCanCollide(unprepared) || mesh->shapeCanPathfind(unprepared))
        return fail("preprocess helpers incorrect.");

    // 7. A point on the sloping face: found from above its ground, not from below it.
    const cPosition p1 = mesh->positionFor3DPoint(61, 60, 60);
    // The face falls by 0.03 per unit of x - y, so the ground at (61, 60) is 51 - 0.03 = 50.97. A
    // probe from 60 is above it, and one from 50 is just below it and must find nothing.
    if (!Same(p1, 61, 60) || p1.cell != 1 || mesh->positionFor3DPoint(61, 60, 50).cell != -1)
        return fail("Incorrect position from positionFor3DPoint().");

    // 8. A point on the level face.
    const cPosition p2 = mesh->positionFor3DPoint(-95, 0, 60);
    if (!Same(p2, -95, 0) || p2.cell != 0)
        return fail("Incorrect position from positionFor3DPoint().");
    // All corners of this face are at 51, a value a float holds exactly, so the comparison needs
    // no tolerance.
    if (mesh->heightAtPosition(p2) != 51.0f)
        return fail("heightAtPosition() is incorrect (horizontal face).");
    // The first line crosses the diagonal and ends on face 0. The second ends at y = 200, beyond
    // the border at 100, where there is no cell.
    if (mesh->getCellForEndOfLine(p1, -95, 0) != 0 || mesh->getCellForEndOfLine(p1, -95, 200) != -1)
        return fail("getCellForEndOfLine() is incorrect.");

    // 9. An agent and its user data.
    auto at = [&](int32_t x, int32_t y) { return mesh->positionFor3DPoint(x, y, 1000); };
    // This agent stays at the origin to the end of the test; the expected values of the collision
    // and path steps depend on it. Probing from height 1000 is above all of the mesh's ground.
    iAgent* agent = mesh->placeAgent(shape, at(0, 0));
    if (!agent)
        return fail("placeAgent() returned 0.");
    if (agent->getUserData() != 0)
        return fail("Agent userdata is not initially 0.");
    agent->setUserData(1);
    if (agent->getUserData() != 1)
        return fail("iAgent::getUserData() does not agree with value passed in to iAgent::setUserData().");

    // 10. A context holding the agent: it blocks the square (-20, -20)-(20, 20) for the shape.
    iCollisionContext* context = mesh->newContext();
    if (!context)
        return fail("newContext() returned 0.");
    // The agent joins before the preprocess is updated, so that the update covers it.
    context->addAgent(agent);
    context->updateCollisionPreprocessFor(shape);
    context->updatePathfindingPreprocessFor(shape);
    // Both squares have half width 10, so the query's origin is blocked within 20 of the agent on
    // each axis. At y = 19 it is blocked, at y = 20 the shapes only touch, which counts as free,
    // and at y = 30 they are apart.
    if (!mesh->testPointCollision(shape, context, at(0, 19)) ||
        mesh->testPointCollision(shape, context, at(0, 20)) ||
        mesh->testPointCollision(shape, context, at(0, 30)))
        return fail("testPointCollision() is incorrect.");
    if (!mesh->testLineCollision(shape, context, at(-50, 0), at(50, 0)) ||
        mesh->testLineCollision(shape, context, at(-50, 30), at(50, 30)))
        return fail("testLineCollision() is incorrect.");
    // Starts at -1 so that a call which leaves it unset is noticed.
    int32_t cell = -1;
    if (mesh->testLineCollision_XY(shape, context, at(-50, 30), 50, 30, cell))
        return fail("testLineCollision_XY() returnvalue is incorrect.");
    // The end (50, 30) has x greater than y, so it lies below the diagonal, on face 1.
    if (cell != 1)
        return fail("testLineCollision_XY() cell is incorrect.");
    iCollisionInfo* info =
        made.Keep(mesh->firstCollision(shape, context, at(-50, 0), 50, 0, cell), made.infos);
    if (!info)
        return fail("firstCollision() returnvalue is incorrect.");
    int32_t line[4];
    // Coming from the left, the line meets the blocked square's left side, x = -20. Its ends are
    // expected in clockwise order, which on that side means upwards.
    info->getCollidingLine(line[0], line[1], line[2], line[3]);
    if (line[0] != -20 || line[1] != -20 || line[2] != -20 || line[3] != 20)
        return fail("getCollidingLine() line coords are incorrect.");

    // 11. Closest unobstructed points.
    if (!Same(mesh->findClosestUnobstructedPoint(shape, context, at(5, 0), 100), 20, 0))
        return fail("iMesh::findClosestUnobstructedPoint() failed.");
    // Overlaps the first agent on purpose, to have a place to get out of. It is not added to the
    // context, so it does not block the queries made there, and step 15 uses it again.
    iAgent* other = mesh->placeAgent(shape, at(5, 0));
    if (!other)
        return fail("placeAgent() returned 0.");
    if (!Same(other->findClosestUnobstructedPoint(context, 100), 20, 0))
        return fail("iAgent::findClosestUnobstructedPoint() failed.");
    // With no context nothing obstructs, and the point itself comes back.
    if (!Same(mesh->findClosestUnobstructedPoint(shape, nullptr, at(5, 0), 100), 5, 0))
        return fail("iMesh::findClosestUnobstructedPoint() with null context failed.");

    // 12. Shortest paths: a free straight line, and a way around the agent.
    iPath* path = made.Keep(mesh->findShortestPath(shape, context, at(-50, 50), at(50, 80)), made.paths);
    if (!path)
        return fail("findShortestPath() returned 0.");
    if (path->size() != 2)
        return fail("size() incorrect.");
    if (!Same(path->position(0), -50, 50) || !Same(path->position(1), 50, 80))
        return fail("path positions are incorrect.");
    // The line is 100 across and 30 up, about 104.4 long, and the length is given as a whole
    // number.
    if (path->getLength() != 104)
        return fail("path length is incorrect.");
    iPath* around = made.Keep(mesh->findShortestPath(shape, context, at(-50, 0), at(50, 0)), made.paths);
    if (!around)
        return fail("findShortestPath() returned 0.");
    // The straight line runs through the agent, so at least one bend is needed between the two
    // ends.
    if (around->size() < 3)
        return fail("size() incorrect.");
    if (!Same(around->position(0), -50, 0) || !Same(around->position(around->size() - 1), 50, 0))
        return fail("path positions are incorrect.");
    for (int32_t i = 1; i < around->size(); ++i)
    {
        // Each leg is tested on its own. Legs that touch the blocked square's corners or run along
        // its sides pass, since its border is free.
        if (mesh->testLineCollision(shape, context, around->position(i - 1), around->position(i)))
            return fail("path positions are incorrect.");
    }
    // The shortest way bends at (-20, 20) and (20, 20), or at their mirror images below: 36.06 +
    // 40 + 36.06 = 112.1. The upper limit leaves room for a somewhat longer way round.
    if (around->getLength() < 112 || around->getLength() > 140)
        return fail("path length is incorrect.");

    // 13. A path away from a point.
    iPath* away = made.Keep(mesh->findPathAway(shape, context, at(-50, 60), at(-60, 60), 50), made.paths);
    if (!away)
        return fail("mesh->findPathAway() returned 0.");
    if (away->size() < 2)
        return fail("size() incorrect.");
    // The start is only 10 from the point to avoid, so the path has to move. Where it ends is left
    // open, as long as that is on the mesh and at least 50 from (-60, 60).
    const cPosition end = away->position(away->size() - 1);
    if (!Same(away->position(0), -50, 60) || end.cell < 0 ||
        std::hypot(double(end.x) + 60, double(end.y) - 60) < 50.0)
        return fail("path positions are incorrect.");

    // 14. The context's agents and the colliding agent.
    if (context->getNumberOfAgents() != 1)
        return fail("context->getNumberOfAgents() incorrect.");
    // Index 1 is one past the last agent and must give null.
    if (context->getAgent(0) != agent || context->getAgent(1) != nullptr)
        return fail("context->getAgent() incorrect.");
    // This is the collision info from step 10, so it has to stay alive until here.
    if (info->getCollidingAgent() != agent)
        return fail("getCollidingAgent() incorrect.");
    iAgent* third = mesh->placeAgent(shape, at(60, -60));
    if (!third)
        return fail("placeAgent() returned 0.");
    context->addAgent(third);
    if (context->getNumberOfAgents() != 2)
        return fail("context->getNumberOfAgents() incorrect.");
    // Destroying an agent must also take it out of the contexts that hold it. It is not removed by
    // hand first, as that would hide a failure.
    third->destroy();
    if (context->getNumberOfAgents() != 1)
        return fail("context->getNumberOfAgents() incorrect.");

    // 15. The agent's own queries (the second agent, outside the context).
    other->moveTo(at(-50, 0));
    // The position tested is the one passed in, not the agent's own, which is now (-50, 0).
    if (!other->testCollisionAt(context, at(0, 19)) || other->testCollisionAt(context, at(0, 30)))
        return fail("agent->testCollisionAt() incorrect.");
    // Here the line starts at the agent's own position and runs through the blocked square.
    if (!other->testCollisionTo(context, at(50, 0)))
        return fail("agent->testCollisionTo() incorrect.");
    // Straight up at x = -50 is clear of the square. The end has x less than y and so lies on face
    // 0.
    if (other->testCollisionTo_XY(context, -50, 60, cell))
        return fail("agent->testCollisionTo_XY() returnvalue incorrect.");
    if (cell != 0)
        return fail("agent->testCollisionTo_XY() cell incorrect.");
    if (!made.Keep(other->firstCollisionTo(context, 50, 0, cell), made.infos))
        return fail("agent->firstCollisionTo() returnvalue incorrect.");
    if (!made.Keep(other->findPathAway(context, at(-60, 0), 30), made.paths))
        return fail("agent->findPathAway() returned 0.");
    // At y = 30 the way to (50, 30) passes above the blocked square, which gives the walk below a
    // free straight line.
    other->moveTo(at(-50, 30));
    if (!Same(other->getPosition(), -50, 30))
        return fail("agent->moveTo() or agent->getPosition() failed.");
    iPath* walk = made.Keep(other->findShortestPathTo(context, at(50, 30)), made.paths);
    if (!walk)
        return fail("agent->findShortestPathTo() returned 0.");
    float fx = 0.0f, fy = 0.0f;
    // The path is 100 long, so a distance of 1000 reaches its end, and no collision may come back.
    // One that does is still kept and so destroyed.
    if (made.Keep(other->advanceAlongPath(walk, 1000.0f, context, fx, fy), made.infos))
        return fail("agent->advanceAlongPath() returnvalue incorrect.");
    // Advancing uses up the path: only its last point is left, and the agent stands on it.
    if (walk->size() != 1 || !Same(walk->position(0), 50, 30) || !Same(other->getPosition(), 50, 30))
        return fail("agent->advanceAlongPath() effected path incorrect.");
    // The agent is at (50, 30). Shapes of half width 10 overlap when less than 20 apart on both
    // axes: 10 apart at x = 60 collides, 21 apart at x = 71 does not.
    if (!other->testCollisionAgainstShape(shape, at(60, 30)) ||
        other->testCollisionAgainstShape(shape, at(71, 30)))
        return fail("agent->testCollisionAgainstShape() failed.");
    if (other->getMesh() != mesh || other->getShape() != shape || !other->isMoveable() ||
        !other->canCollide() || !other->canPathfind())
        return fail("agent helper function failed.");
    if (!context->includes(agent) || context->includes(other))
        return fail("context->includes() failed.");
    context->addAgent(other);
    if (!context->includes(other))
        return fail("context->includes() failed.");
    // Taken out again, so that the context holds only the first agent for the inclusion checks.
    context->removeAgent(other);
    iCollisionContext* outer = mesh->newContext();
    if (!outer)
        return fail("newContext() returned 0.");
    outer->addIncludedContext(context);
    // The outer context has no agents of its own, so a hit at (0, 19) can come only through the
    // included one.
    if (context->includes(other) || outer->getNumberOfIncludedContexts() != 1 ||
        outer->getIncludedContext(0) != context || !other->testCollisionAt(outer, at(0, 19)))
        return fail("context->includes() failed.");
    outer->removeIncludedContext(context);
    // The inner context still holds its agent; ending the inclusion alone must make (0, 19) free.
    if (outer->getNumberOfIncludedContexts() != 0 || other->testCollisionAt(outer, at(0, 19)))
        return fail("context->includes() failed.");
    return true;
}
