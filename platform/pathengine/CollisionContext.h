#pragma once
// A collision context: an ordered set of agents, the contexts it includes, its query bounds and,
// per query shape, a raster of the grid squares its agents block. Internal.
#include "platform/pathengine/Geometry.h"
#include "platform/pathengine/PathEngine.h"

#include <algorithm>
#include <list>
#include <memory>
#include <utility>
#include <vector>

namespace platform::pathengine
{
class Agent;
class Mesh;
class Shape;

// How many of a context's agents block each grid square for one query shape (saturating at
// 255). Agents added, removed and moved are followed square by square until the changes since
// the raster's last use outnumber a quarter of the agents (or a saturated square would have to
// drop): then the raster stops following and is rebuilt at its next use, or, when the context
// keeps changing that fast, its counts are dropped and the searches lay its agents on their
// window themselves until it calms down.
struct Raster
{
    uint64_t shapeId = 0;
    const Shape* query = nullptr;
    std::vector<uint8_t> counts; // empty: not kept
    BitRows bits;                // the squares whose count is not 0
    uint64_t version = 0;        // of the context at the last use
    bool saturated = false;
    bool stale = false;
};

// Contexts with more agents than this keep a raster per query shape; smaller ones are laid
// onto the grid by each search.
constexpr size_t kRasterThreshold = 32;

class CollisionContext final : public iCollisionContext
{
public:
    explicit CollisionContext(Mesh* mesh);

    void addAgent(iAgent* agent) override;
    void removeAgent(iAgent* agent) override;
    bool includes(iAgent* agent) const override;
    int32_t getNumberOfAgents() const override;
    iAgent* getAgent(int32_t index) const override;
    void updateCollisionPreprocessFor(iShape* shape) override;
    void updatePathfindingPreprocessFor(iShape* shape) override;
    void setQueryBounds(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) override;
    void clearQueryBounds() override;
    void addIncludedContext(iCollisionContext* context) override;
    void removeIncludedContext(iCollisionContext* context) override;
    int32_t getNumberOfIncludedContexts() const override;
    iCollisionContext* getIncludedContext(int32_t index) const override;
    void destroy() override;

    Mesh* mesh() const { return m_mesh; }
    // Names this context among all the mesh has had: an answer remembered for a context is
    // never taken for a later one at the same address.
    uint64_t serial() const { return m_serial; }
    // The root's change count at the last change of the context's agents (joining, leaving,
    // moving) or of the contexts it includes.
    uint64_t lastChange() const { return m_lastChange; }
    const std::vector<Agent*>& agents() const { return m_agents; }
    const std::vector<CollisionContext*>& included() const { return m_included; }
    const Box* bounds() const { return m_hasBounds ? &m_bounds : nullptr; }

    // The raster for the query shape, brought up to date, or null when none is kept (made when
    // create is set, unless the context changes too fast for it).
    const Raster* RasterFor(const Shape& query, bool create) const;
    void AgentMoved(const Agent& agent, const cPosition& from);
    void DropAgent(Agent* agent); // the agent is being destroyed
    // Forgets the raster and the preprocess mark of the query shape (the mesh's list of the
    // shape's users is the mesh's to mend).
    void DropRaster(uint64_t shapeId);
    bool KeepsRaster(uint64_t shapeId) const;
    // Mesh teardown: unlink from everything without updating rasters.
    void Detach();

    std::list<CollisionContext*>::iterator entry;

private:
    void Rasterize(Raster& raster, const Agent& agent, const cPosition& at, int delta) const;
    // An agent leaves the square at from (when given) and takes the one at to (when given).
    void Change(Raster& raster, const Agent& agent, const cPosition* from, const cPosition* to) const;
    void Rebuild(Raster& raster) const;
    void RemoveAt(size_t index);
    size_t ChangeLimit() const { return std::max<size_t>(16, m_agents.size() / 4); }

    Mesh* m_mesh;
    uint64_t m_serial;
    uint64_t m_lastChange = 0;
    std::vector<Agent*> m_agents;
    std::vector<CollisionContext*> m_included;
    std::vector<CollisionContext*> m_includedBy;
    bool m_hasBounds = false;
    Box m_bounds;
    uint64_t m_version = 0; // counts the changes of agents and positions
    uint64_t m_membership = 0; // counts the agents joining and leaving
    // Query shapes whose expansions every agent of the context holds, with the membership count
    // at that time: the preprocess need not walk the agents again until one joins.
    std::vector<std::pair<uint64_t, uint64_t>> m_preprocessed;
    mutable std::vector<std::unique_ptr<Raster>> m_rasters;
};

inline CollisionContext* AsContext(iCollisionContext* c) { return static_cast<CollisionContext*>(c); }
inline const CollisionContext* AsContext(const iCollisionContext* c)
{
    return static_cast<const CollisionContext*>(c);
}
} // namespace platform::pathengine
