/*
 * Creates and tracks the library's objects: meshes and shapes in lists, paths and collision infos
 * in pools that reuse their items. Meshes come from XML or from caller-supplied faces, and both
 * routes end in Mesh::Create; a failure is reported to the error handler and gives null. Deletion
 * passes through here too, so that other objects drop what they hold about the one that goes. The
 * exported function at the end hands out one shared root.
 */
#include "platform/pathengine/Root.h"

#include "platform/pathengine/Agent.h"
#include "platform/pathengine/Geometry.h"
#include "platform/pathengine/Mesh.h"
#include "platform/pathengine/MeshXml.h"
#include "platform/pathengine/Path.h"
#include "platform/pathengine/Shape.h"

#include <cmath>
#include <cstring>
#include <string>

namespace platform::pathengine
{
namespace
{
constexpr int32_t kInterfaceMajorVersion = 2;
constexpr int32_t kInterfaceMinorVersion = 39;
constexpr int32_t kReleaseNumber = 1;

// Name and value pairs closed by a null; the values repeat the three constants above and have to
// change together with them.
const char* const kVersionAttributes[] = {"release", "1",
                                          "interface_major_version", "2",
                                          "interface_minor_version", "39",
                                          nullptr};
} // namespace

Root::Root() = default;

Root::~Root()
{
    deleteAllObjects();
}

const char* const* Root::getVersionAttributes() const
{
    return kVersionAttributes;
}

int32_t Root::getInterfaceMajorVersion() const
{
    return kInterfaceMajorVersion;
}

int32_t Root::getInterfaceMinorVersion() const
{
    return kInterfaceMinorVersion;
}

int32_t Root::getReleaseNumber() const
{
    return kReleaseNumber;
}

void Root::setErrorHandler(iErrorHandler* handler)
{
    m_handler = handler;
}

iErrorHandler* Root::getErrorHandler() const
{
    return m_handler;
}

// With no handler set the message is dropped, and a failed call shows only in its null result.
void Root::Report(const char* description) const
{
    if (m_handler)
        m_handler->handle("NonFatal", description, nullptr);
}

bool Root::shapeIsValid(int32_t numberOfPoints, const int32_t* coordinates) const
{
    return IsValidConvexShape(coordinates, numberOfPoints);
}

iShape* Root::newShape(int32_t numberOfPoints, const int32_t* coordinates)
{
    if (!IsValidConvexShape(coordinates, numberOfPoints))
    {
        Report("newShape: the vertices do not make a valid shape.");
        return nullptr;
    }
    auto* shape = new Shape(this, MakePolygon(coordinates, numberOfPoints), NextId());
    m_shapes.push_back(shape);
    // The shape keeps its own list position, so DeleteShape can erase it without a search. This
    // relies on positions staying valid while other shapes come and go.
    shape->entry = std::prev(m_shapes.end());
    return shape;
}

// Reads name and value pairs up to a null name. A null list leaves the default of false, and when
// a name is repeated the last valid value wins.
void Root::ParseMeshOptions(const char* const* options, bool* allowCollisionWithoutPreprocess) const
{
    *allowCollisionWithoutPreprocess = false;
    for (const char* const* o = options; o && o[0]; o += 2)
    {
        const char* value = o[1] ? o[1] : "";
        const bool isTrue = std::strcmp(value, "true") == 0;
        if (!isTrue && std::strcmp(value, "false") != 0)
        {
            Report("Mesh option values are \"true\" or \"false\"; the option is ignored.");
            continue;
        }
        // useIdentityMapping is accepted without a report but has no effect here.
        if (std::strcmp(o[0], "allowCollisionWithoutPreprocess") == 0)
            *allowCollisionWithoutPreprocess = isTrue;
        else if (std::strcmp(o[0], "useIdentityMapping") != 0)
            Report("Unknown mesh option ignored.");
        if (!o[1])
            break;
    }
}

iMesh* Root::loadMeshFromBuffer(const char* format, const char* data, uint32_t dataSize,
                                const char* const* options)
{
    if (!format || std::strcmp(format, "xml") != 0)
    {
        Report("loadMeshFromBuffer: only the \"xml\" format is read.");
        return nullptr;
    }
    bool allow = false;
    ParseMeshOptions(options, &allow);
    MeshContent content;
    std::vector<StoredAgentRecord> agents;
    std::string error;
    Mesh* mesh = nullptr;
    // Either step can fail and leave its reason in error; mesh then stays null and one report
    // covers both.
    if (ReadMeshXml(data, dataSize, &content, &agents, &error))
        mesh = Mesh::Create(this, std::move(content), allow, &error);
    if (!mesh)
    {
        Report(("loadMeshFromBuffer: " + error).c_str());
        return nullptr;
    }
    // Done before the agents are placed, because destroying the mesh over a bad agent needs its
    // list entry to be set.
    AddMesh(mesh);
    for (const StoredAgentRecord& r : agents)
    {
        // Coordinates are stored as x, y pairs, so 8 numbers make 4 points.
        const int32_t count = int32_t(r.shape.size() / 2);
        // The record carries no cell, so the position starts at -1 and Settle has to accept it.
        // One bad record fails the whole load.
        cPosition at{r.x, r.y, -1};
        if (!IsValidConvexShape(r.shape.data(), count) || !mesh->Settle(at))
        {
            mesh->destroy();
            Report("loadMeshFromBuffer: a stored agent has no valid shape or is not on the mesh.");
            return nullptr;
        }
        // Cannot be null here, as the same points passed the same validity check just above.
        auto* shape = AsShape(newShape(count, r.shape.data()));
        Agent* agent = mesh->NewAgent(shape, at);
        shape->destroy(); // lives on with the agent
        mesh->storeNamedAgent(agent, r.name.c_str());
    }
    return mesh;
}

iMesh* Root::buildMeshFromContent(const iFaceVertexMesh* const* geometryObjects,
                                  int32_t numberOfGeometryObjects, const char* const* options)
{
    bool allow = false;
    ParseMeshOptions(options, &allow);
    MeshContent content;
    content.connectionsGiven = false;
    std::string error;
    for (int32_t o = 0; o < numberOfGeometryObjects && error.empty(); ++o)
    {
        const iFaceVertexMesh* g = geometryObjects ? geometryObjects[o] : nullptr;
        if (!g)
        {
            error = "A geometry object is null.";
            break;
        }
        const int32_t faces = g->faces(), vertices = g->vertices();
        const size_t offset = content.vertices.size();
        // The limits hold for the running totals over the geometry objects: 2097152 faces and
        // 4194304 vertices. Negative counts are tested first, since the cast to size_t would turn
        // them into huge ones.
        if (faces < 0 || vertices < 0 || size_t(faces) + content.faces.size() > (size_t(1) << 21) ||
            size_t(vertices) + offset > (size_t(1) << 22))
        {
            error = "A geometry object has too many (or negative) faces or vertices.";
            break;
        }
        for (int32_t v = 0; v < vertices; ++v)
        {
            content.vertices.push_back({g->vertexX(v), g->vertexY(v)});
            const float z = g->vertexZ(v);
            // Each vertex gets a height, so both arrays share one index. NaN (the z != z test) and
            // values beyond 2e9 either way become 0, which keeps the result within int32_t; halves
            // round away from zero, so 2.5 gives 3.
            content.heights.push_back(z > 2e9f || z < -2e9f || z != z ? 0 : int32_t(std::lround(z)));
        }
        for (int32_t f = 0; f < faces; ++f)
        {
            Face face;
            for (int32_t k = 0; k < 3; ++k)
            {
                const int32_t v = g->vertexIndex(f, k);
                if (v < 0 || v >= vertices)
                {
                    // The break leaves only the corner loop. The object's other faces are still
                    // read, but the error stops the next object and keeps Mesh::Create from
                    // running.
                    error = "A face names a vertex that does not exist.";
                    break;
                }
                // Indices are local to their object: after a first object with 4 vertices, vertex
                // 1 of the second becomes 5.
                face.v[k] = int32_t(offset) + v;
            }
            content.faces.push_back(face);
        }
    }
    Mesh* mesh = nullptr;
    if (error.empty())
        mesh = Mesh::Create(this, std::move(content), allow, &error);
    if (!mesh)
    {
        Report(("buildMeshFromContent: " + error).c_str());
        return nullptr;
    }
    return AddMesh(mesh);
}

Mesh* Root::AddMesh(Mesh* mesh)
{
    m_meshes.push_back(mesh);
    mesh->entry = std::prev(m_meshes.end());
    return mesh;
}

void Root::RemoveMesh(Mesh* mesh)
{
    m_meshes.erase(mesh->entry);
}

// Spare pool items are left out, while a released shape that is still on the list counts.
uint64_t Root::LiveObjectCount() const
{
    return m_meshes.size() + m_shapes.size() + m_paths.held.size() + m_infos.held.size();
}

// Infos go first because they refer to agents, and meshes go before shapes because agents keep
// shapes alive. Each loop ends only because the call inside it removes an element.
void Root::deleteAllObjects()
{
    while (!m_infos.held.empty())
        DeleteCollisionInfo(m_infos.held.back());
    while (!m_paths.held.empty())
        DeletePath(m_paths.held.back());
    while (!m_meshes.empty())
        m_meshes.front()->destroy();
    while (!m_shapes.empty())
    {
        Shape* s = m_shapes.front();
        // A released shape has had its destroy call already, so it is deleted directly.
        if (!s->released())
            s->destroy(); // no agent is left, so this deletes it
        else
            DeleteShape(s);
    }
}

// Reuses a spare item before growing the store. Held and spare keep plain pointers into the store,
// so growing it must not move existing items.
template <class T> T* Root::Kept<T>::Take(Root* root)
{
    T* item = nullptr;
    if (spare.empty())
    {
        item = &store.emplace_back(root);
    }
    else
    {
        item = spare.back();
        spare.pop_back();
    }
    item->slot = held.size();
    held.push_back(item);
    return item;
}

// Removes in constant time by moving the last item into the gap. With A, B, C held, giving back A
// puts C in slot 0 and leaves C, B. The order is not kept, and the last item simply replaces
// itself.
template <class T> void Root::Kept<T>::GiveBack(T* item)
{
    T* last = held.back();
    held[item->slot] = last;
    last->slot = item->slot;
    held.pop_back();
    spare.push_back(item);
}

Path* Root::NewPath(const cPosition* points, size_t count)
{
    Path* path = m_paths.Take(this);
    path->Assign(points, count);
    return path;
}

CollisionInfo* Root::NewCollisionInfo(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Agent* agent)
{
    CollisionInfo* info = m_infos.Take(this);
    info->Set(x0, y0, x1, y1, agent);
    return info;
}

void Root::DeletePath(Path* path)
{
    m_paths.GiveBack(path);
}

void Root::DeleteCollisionInfo(CollisionInfo* info)
{
    // Cleared before the info becomes spare, so ForgetAgent(Agent*) needs to walk only the held
    // ones.
    info->ForgetAgent();
    m_infos.GiveBack(info);
}

void Root::ForgetAgent(Agent* agent)
{
    for (CollisionInfo* info : m_infos.held)
    {
        if (info->agent() == agent)
            info->ForgetAgent();
    }
}

void Root::ForgetShape(Shape& shape)
{
    for (Mesh* m : m_meshes)
        m->ForgetShape(shape.id());
    // Walking every shape for each one that goes would make destroying n agents' shapes take
    // n * n steps: only a shape used as a query shape has expansions to forget.
    if (shape.ExpandsOthers())
        for (Shape* s : m_shapes)
            s->ForgetExpansion(shape.id());
}

void Root::DeleteShape(Shape* shape)
{
    // Has to come before the delete, since it reads the shape's id and whether it expanded others.
    ForgetShape(*shape);
    m_shapes.erase(shape->entry);
    delete shape;
}
} // namespace platform::pathengine

iPathEngine* DllExport_GetIPathEngine(iErrorHandler* handler)
{
    // One root for the life of the process; it is never destroyed, so that objects still held
    // at exit (by singletons torn down later) stay valid.
    static platform::pathengine::Root* root = new platform::pathengine::Root();
    // Runs on each call, so a later caller's handler replaces the earlier one for everybody
    // sharing the root, and null turns reports off.
    root->setErrorHandler(handler);
    return root;
}
