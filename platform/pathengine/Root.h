#pragma once
// The library's root object: creates shapes and meshes, keeps every live object so that
// deleteAllObjects can free them, and passes errors to the program's handler. Internal.
#include "platform/pathengine/PathEngine.h"

#include <deque>
#include <list>
#include <vector>

namespace platform::pathengine
{
class Agent;
class CollisionInfo;
class Mesh;
class Path;
class Shape;

class Root final : public iPathEngine
{
public:
    Root();
    ~Root();
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;

    const char* const* getVersionAttributes() const override;
    int32_t getInterfaceMajorVersion() const override;
    int32_t getInterfaceMinorVersion() const override;
    int32_t getReleaseNumber() const override;
    void setErrorHandler(iErrorHandler* handler) override;
    iErrorHandler* getErrorHandler() const override;
    bool shapeIsValid(int32_t numberOfPoints, const int32_t* coordinates) const override;
    iShape* newShape(int32_t numberOfPoints, const int32_t* coordinates) override;
    iMesh* loadMeshFromBuffer(const char* format, const char* data, uint32_t dataSize,
                              const char* const* options) override;
    iMesh* buildMeshFromContent(const iFaceVertexMesh* const* geometryObjects,
                                int32_t numberOfGeometryObjects,
                                const char* const* options) override;
    void deleteAllObjects() override;
    // Meshes (with their agents and contexts), shapes, paths and collision results still held.
    uint64_t LiveObjectCount() const;

    // "NonFatal" report of a refused call or damaged input.
    void Report(const char* description) const;
    uint64_t NextId() { return m_nextId++; }
    // Changes of what the queries read take increasing counts: a context keeps the count of the
    // last change of its agents (joining, leaving, moving) and of the contexts it includes; a
    // change that can reach any query (a context included in another or let go, preprocess
    // given or taken) also moves the layout count.
    uint64_t NoteChange() { return ++m_changes; }
    void NoteLayoutChange() { m_layout = NoteChange(); }
    uint64_t Changes() const { return m_changes; }
    uint64_t Layout() const { return m_layout; }

    // A path of these points. A path given back is kept, with its array, for the next one,
    // so that a program that finds a path each tick stops allocating once enough are kept.
    Path* NewPath(const cPosition* points, size_t count);
    Path* NewPath(const std::vector<cPosition>& points) { return NewPath(points.data(), points.size()); }
    // A collision result; those given back are kept for the next ones, as the paths are.
    CollisionInfo* NewCollisionInfo(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Agent* agent);
    void DeletePath(Path* path);
    void DeleteCollisionInfo(CollisionInfo* info);
    void ForgetAgent(Agent* agent); // collision results stop naming it

    Mesh* AddMesh(Mesh* mesh);
    void RemoveMesh(Mesh* mesh); // from the list only
    // The shape's caller handle is gone: drop what was prepared for it as a query shape.
    void ForgetShape(Shape& shape);
    void DeleteShape(Shape* shape);

private:
    void ParseMeshOptions(const char* const* options, bool* allowCollisionWithoutPreprocess) const;

    iErrorHandler* m_handler = nullptr;
    std::list<Mesh*> m_meshes;
    std::list<Shape*> m_shapes;
    // Paths and collision results: every one made lies in the store, in place, for the root's
    // lifetime; the program holds those in held (each knows its slot there), the others wait in
    // spare for the next one.
    template <class T> struct Kept
    {
        std::deque<T> store;
        std::vector<T*> held, spare;
        T* Take(Root* root);
        void GiveBack(T* item);
    };
    Kept<Path> m_paths;
    Kept<CollisionInfo> m_infos;
    uint64_t m_nextId = 1;
    uint64_t m_changes = 0, m_layout = 0;
};
} // namespace platform::pathengine
