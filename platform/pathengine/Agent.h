/*
 * Declares the class behind iAgent: a shape at a position on one mesh, with the links by which
 * contexts and mesh keep track of it. The public virtual calls serve the program, the plain
 * accessors the rest of the library. Mesh and shape are held as bare pointers and must outlive the
 * agent.
 */
#pragma once
// An agent: a shape placed on the mesh, with the program's user data. Internal.
#include "platform/pathengine/PathEngine.h"

#include <list>
#include <string>
#include <vector>

namespace platform::pathengine
{
class CollisionContext;
class Mesh;
class Shape;

class Agent final : public iAgent
{
public:
    Agent(Mesh* mesh, Shape* shape, const cPosition& position, uint64_t id);

    iMesh* getMesh() const override;
    iShape* getShape() const override;
    cPosition getPosition() const override;
    void moveTo(const cPosition& position) override;
    bool isMoveable() const override;
    void setUserData(int64_t value) override;
    int64_t getUserData() const override;
    bool canCollide() const override;
    bool canPathfind() const override;
    bool testCollisionAt(iCollisionContext* context, const cPosition& position) const override;
    bool testCollisionTo(iCollisionContext* context, const cPosition& target) const override;
    bool testCollisionTo_XY(iCollisionContext* context, int32_t x, int32_t y,
                            int32_t& endCell) const override;
    iCollisionInfo* firstCollisionTo(iCollisionContext* context, int32_t x, int32_t y,
                                     int32_t& endCell) const override;
    bool testCollisionAgainstShape(iShape* shape, const cPosition& position) const override;
    iPath* findShortestPathTo(iCollisionContext* context, const cPosition& target,
                              iQueryCallBack* callBack) const override;
    iPath* findPathAway(iCollisionContext* context, const cPosition& awayFrom, int32_t distance,
                        iQueryCallBack* callBack) const override;
    cPosition findClosestUnobstructedPoint(iCollisionContext* context,
                                           int32_t maximumDistance) const override;
    iPath* generateCurvedPath(iPath* basePath, iCollisionContext* context, int32_t startVectorX,
                              int32_t startVectorY, int32_t sectionLength, float turnRatio1,
                              float turnRatio2) const override;
    iCollisionInfo* advanceAlongPath(iPath* path, float distance, iCollisionContext* context,
                                     float& precisionX, float& precisionY) override;
    void destroy() override;

    Mesh& mesh() const { return *m_mesh; }
    const Shape& shape() const { return *m_shape; }
    const cPosition& position() const { return m_position; }
    uint64_t id() const { return m_id; }
    bool InContext(const CollisionContext* context) const;
    // Open to change because CollisionContext enters and removes itself here. Both lists must
    // change together: destroy loops until this one is empty and relies on the context knowing the
    // agent.
    std::vector<CollisionContext*>& contexts() { return m_contexts; }
    // Mesh teardown: free the agent without touching contexts or buckets.
    void DestroyDetached();

    // Mutable, so that a query can mark agents it sees as const.
    mutable uint32_t visit = 0; // query stamp of the mesh
    // A list iterator stays valid while other elements come and go.
    std::list<Agent*>::iterator entry;
    bool stored = false;
    std::string storedName;

private:
    // Private, so that an agent ends through destroy or DestroyDetached, which also give back the
    // use of the shape.
    ~Agent() = default;
    // The context as this agent's mesh knows it: false (after a report) for a foreign context.
    bool ContextUsable(const iCollisionContext* context) const;
    // Takes the position as it is; settling it on the mesh is up to the caller, as in moveTo.
    void SetPosition(const cPosition& position);

    Mesh* m_mesh;
    Shape* m_shape;
    // Whole coordinates; the fraction left by advanceAlongPath is kept by its caller.
    cPosition m_position;
    int64_t m_userData = 0;
    uint64_t m_id;
    // Holds a context once at most, as addAgent returns early for a member.
    std::vector<CollisionContext*> m_contexts;
};

// Null stays null. Nothing is checked at run time, so the pointer must really be an Agent.
inline Agent* AsAgent(iAgent* a) { return static_cast<Agent*>(a); }
} // namespace platform::pathengine
