/*
 * Keeps a set of agents for collision queries and, per query shape, a raster of the grid cells
 * they cover. A raster counts the agents over a cell, so one can be taken out without drawing the
 * others again. Joining, leaving and moving raise m_version and go to the rasters through Change,
 * which applies them or marks a raster stale; RasterFor then rebuilds it or gives it up. Links to
 * agents and to included contexts are stored on both sides, and Detach undoes them before a
 * context goes.
 */
#include "platform/pathengine/CollisionContext.h"

#include "platform/pathengine/Agent.h"
#include "platform/pathengine/Mesh.h"
#include "platform/pathengine/Root.h"
#include "platform/pathengine/Shape.h"

#include <algorithm>

namespace platform::pathengine
{
namespace
{
// The agents of a context and the contexts of an agent are mostly an actor's neighbours, a few
// dozen that join one by one: their lists start with room for that many instead of growing
// through every smaller size.
template <class T> void ReserveFirst(std::vector<T>& list)
{
    // Tests the capacity and not the size, so a list that was emptied keeps the room it has.
    if (list.capacity() == 0)
        list.reserve(32);
}
} // namespace

CollisionContext::CollisionContext(Mesh* mesh) : m_mesh(mesh), m_serial(mesh->NewContextSerial())
{
}

// Adding a member again changes nothing and is not reported, unlike a null agent or one of another
// mesh.
void CollisionContext::addAgent(iAgent* agent)
{
    Agent* a = AsAgent(agent);
    if (!a || &a->mesh() != m_mesh)
    {
        m_mesh->root()->Report("addAgent: the agent is null or belongs to another mesh.");
        return;
    }
    if (a->InContext(this))
        return;
    ReserveFirst(m_agents);
    ReserveFirst(a->contexts());
    m_agents.push_back(a);
    a->contexts().push_back(this);
    m_lastChange = m_mesh->root()->NoteChange();
    // Counts moves too, while m_membership counts just joins and leaves, since a move needs no new
    // expansions. It must be raised before the rasters are told, as Change compares it with the
    // version of their last use.
    ++m_version;
    ++m_membership;
    for (auto& raster : m_rasters)
        Change(*raster, *a, nullptr, &a->position());
}

// The index must be valid and the agent must list this context, or the erase of the found entry
// would have no entry to erase.
void CollisionContext::RemoveAt(size_t index)
{
    Agent* a = m_agents[index];
    m_agents.erase(m_agents.begin() + static_cast<std::ptrdiff_t>(index));
    auto& list = a->contexts();
    list.erase(std::find(list.begin(), list.end(), this));
    m_lastChange = m_mesh->root()->NoteChange();
    ++m_version;
    ++m_membership;
    // The agent has not moved, so its position is still the place where its outline was counted.
    for (auto& raster : m_rasters)
        Change(*raster, *a, &a->position(), nullptr);
}

// An agent that is not in the list, null included, is passed over without a report.
void CollisionContext::removeAgent(iAgent* agent)
{
    const auto it = std::find(m_agents.begin(), m_agents.end(), AsAgent(agent));
    if (it != m_agents.end())
        RemoveAt(static_cast<size_t>(it - m_agents.begin()));
}

void CollisionContext::DropAgent(Agent* agent)
{
    removeAgent(agent);
}

bool CollisionContext::includes(iAgent* agent) const
{
    Agent* a = AsAgent(agent);
    return a && a->InContext(this);
}

int32_t CollisionContext::getNumberOfAgents() const
{
    return static_cast<int32_t>(m_agents.size());
}

iAgent* CollisionContext::getAgent(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_agents.size())
        return nullptr;
    return m_agents[static_cast<size_t>(index)];
}

void CollisionContext::updateCollisionPreprocessFor(iShape* shape)
{
    const Shape* q = AsShape(shape);
    if (!q)
        return;
    // An agent's shape never changes and its expansions are only forgotten with the query
    // shape, so the walk is needed once per query shape until the agents change.
    auto mark = std::find_if(m_preprocessed.begin(), m_preprocessed.end(),
                             [&](const auto& entry) { return entry.first == q->id(); });
    if (mark != m_preprocessed.end() && mark->second == m_membership)
        return;
    // The polygons returned are not needed here; the calls have them worked out ahead of the
    // queries.
    for (Agent* a : m_agents)
        a->shape().Expanded(*q);
    if (mark != m_preprocessed.end())
        mark->second = m_membership;
    else
    {
        // A shape is noted with the mesh once, whether a raster or this list came first; RasterFor
        // makes the matching check.
        if (!KeepsRaster(q->id()))
            m_mesh->NoteShapeUse(q->id(), this);
        m_preprocessed.emplace_back(q->id(), m_membership);
    }
}

void CollisionContext::updatePathfindingPreprocessFor(iShape* shape)
{
    const Shape* q = AsShape(shape);
    if (!q)
        return;
    // With few agents no raster is made, but one that exists is still brought up to date.
    RasterFor(*q, m_agents.size() >= kRasterThreshold);
}

void CollisionContext::setQueryBounds(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY)
{
    // The corners may come in either order: (50, 0, 10, 20) is stored as 10, 0, 50, 20.
    m_hasBounds = true;
    m_bounds = {std::min(minX, maxX), std::min(minY, maxY), std::max(minX, maxX),
                std::max(minY, maxY)};
}

void CollisionContext::clearQueryBounds()
{
    m_hasBounds = false;
}

void CollisionContext::addIncludedContext(iCollisionContext* context)
{
    CollisionContext* c = AsContext(context);
    if (!c || c == this || c->m_mesh != m_mesh)
    {
        m_mesh->root()->Report(
            "addIncludedContext: the context is null, itself or belongs to another mesh.");
        return;
    }
    if (std::find(m_included.begin(), m_included.end(), c) != m_included.end())
        return;
    m_included.push_back(c);
    // The link back lets an included context take itself out of its includers when it is
    // destroyed.
    c->m_includedBy.push_back(this);
    m_mesh->root()->NoteLayoutChange();
    // Read after the note, so that it holds the count with this change in it.
    m_lastChange = m_mesh->root()->Changes();
}

void CollisionContext::removeIncludedContext(iCollisionContext* context)
{
    CollisionContext* c = AsContext(context);
    const auto it = std::find(m_included.begin(), m_included.end(), c);
    if (it == m_included.end())
        return;
    m_included.erase(it);
    c->m_includedBy.erase(std::find(c->m_includedBy.begin(), c->m_includedBy.end(), this));
    m_mesh->root()->NoteLayoutChange();
    m_lastChange = m_mesh->root()->Changes();
}

int32_t CollisionContext::getNumberOfIncludedContexts() const
{
    return static_cast<int32_t>(m_included.size());
}

iCollisionContext* CollisionContext::getIncludedContext(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_included.size())
        return nullptr;
    return m_included[static_cast<size_t>(index)];
}

// Edits the agents' lists directly instead of calling RemoveAt, because the rasters are thrown
// away and need no update.
void CollisionContext::Detach()
{
    for (Agent* a : m_agents)
    {
        auto& list = a->contexts();
        list.erase(std::find(list.begin(), list.end(), this));
    }
    m_agents.clear();
    for (const auto& [shapeId, membership] : m_preprocessed)
        m_mesh->DropShapeUse(shapeId, this);
    for (const auto& raster : m_rasters)
        m_mesh->DropShapeUse(raster->shapeId, this);
    // Cleared after the loops above, which still read the shape ids.
    m_rasters.clear();
    m_preprocessed.clear();
    // Each call shortens the list, so the loop takes the last entry until none is left instead of
    // iterating over it.
    while (!m_included.empty())
        removeIncludedContext(m_included.back());
    // The includer does the removing, which also erases its entry from m_includedBy here.
    while (!m_includedBy.empty())
        m_includedBy.back()->removeIncludedContext(this);
}

void CollisionContext::destroy()
{
    Detach();
    m_mesh->UnlinkContext(this);
    delete this;
}

// Gives the raster for the query shape, or null when the search has to do without one. create
// permits making a new raster or refilling one given up earlier; a raster still in use is returned
// either way.
const Raster* CollisionContext::RasterFor(const Shape& query, bool create) const
{
    Raster* raster = nullptr;
    for (auto& r : m_rasters)
        if (r->shapeId == query.id())
            raster = r.get();
    if (!raster)
    {
        if (!create)
            return nullptr;
        if (std::none_of(m_preprocessed.begin(), m_preprocessed.end(),
                         [&](const auto& entry) { return entry.first == query.id(); }))
            m_mesh->NoteShapeUse(query.id(), const_cast<CollisionContext*>(this));
        m_rasters.push_back(std::make_unique<Raster>());
        raster = m_rasters.back().get();
        raster->shapeId = query.id();
        // The raster keeps the shape's address, so DropRaster has to come before the shape goes.
        raster->query = &query;
        raster->version = m_version;
        Rebuild(*raster);
        return raster;
    }
    // Few enough changes since the last request. Worked out before the next line overwrites the
    // version it depends on.
    const bool calm = m_version - raster->version <= ChangeLimit();
    // Stamped even if null is returned below, so that a later request after a quiet time finds it
    // calm and can refill the raster.
    raster->version = m_version;
    // Empty counts mark a raster that was given up; its entry stays to remember the last request.
    if (raster->counts.empty())
    {
        if (!calm || !create)
            return nullptr;
        Rebuild(*raster);
        return raster;
    }
    if (raster->stale)
    {
        if (!calm)
        {
            raster->counts = {}; // too busy to keep: searches lay the agents themselves
            raster->bits = {};
            raster->stale = false;
            return nullptr;
        }
        Rebuild(*raster);
    }
    return raster;
}

void CollisionContext::Rasterize(Raster& raster, const Agent& agent, const cPosition& at,
                                 int delta) const
{
    if (raster.stale)
        return; // rebuilt from scratch before its next use
    // The agent's shape expanded by the query shape turns the query into a point, so a covered
    // cell is one where that point would meet the agent.
    const Polygon& m = agent.shape().Expanded(*raster.query);
    const GridFrame& g = m_mesh->grid();
    RasterizePolygon(m, at.x, at.y, g, 0, 0, g.w - 1, g.h - 1,
                     [&](int32_t row, int32_t c0, int32_t c1)
                     {
                         uint8_t* n = raster.counts.data() + static_cast<size_t>(row) * g.w;
                         for (int32_t c = c0; c <= c1; ++c)
                         {
                             if (delta > 0)
                             {
                                 // A byte holds no more than 255, so further agents go uncounted
                                 // and the flag remembers that the count is no longer exact. The
                                 // bit changes only between 0 and 1: with two agents over a cell,
                                 // one leaving makes the count 1 and the bit stays.
                                 if (n[c] == 255)
                                     raster.saturated = true;
                                 else if (n[c]++ == 0)
                                     raster.bits.Set(c, row);
                             }
                             else if (raster.saturated)
                             {
                                 // Counting down from a capped value would free the cell too
                                 // early: with 300 agents counted as 255, it would read 0 after
                                 // 255 had left and 45 remained.
                                 raster.stale = true;
                             }
                             else if (n[c] > 0 && --n[c] == 0)
                             {
                                 raster.bits.Clear(c, row);
                             }
                         }
                     });
}

// A null from means that the agent joins, a null to that it leaves; a move passes both.
void CollisionContext::Change(Raster& raster, const Agent& agent, const cPosition* from,
                              const cPosition* to) const
{
    if (raster.counts.empty() || raster.stale)
        return;
    // Too many changes since the raster was last asked for: following them costs more than one
    // rebuild, should it be asked for again.
    if (m_version - raster.version > ChangeLimit())
    {
        raster.stale = true;
        return;
    }
    // The old place comes out first. If that makes the raster stale, the second call returns at
    // once.
    if (from)
        Rasterize(raster, agent, *from, -1);
    if (to)
        Rasterize(raster, agent, *to, +1);
}

void CollisionContext::Rebuild(Raster& raster) const
{
    const GridFrame& g = m_mesh->grid();
    raster.counts.assign(size_t(g.w) * size_t(g.h), 0);
    raster.bits.Reset(g.h, g.w, false);
    raster.saturated = false;
    // Must be cleared before the loop, as Rasterize does nothing for a stale raster.
    raster.stale = false;
    for (const Agent* a : m_agents)
        Rasterize(raster, *a, a->position(), +1);
}

// Expects the agent to hold its new position already; from is where its outline was counted so
// far.
void CollisionContext::AgentMoved(const Agent& agent, const cPosition& from)
{
    m_lastChange = m_mesh->root()->NoteChange();
    ++m_version;
    for (auto& raster : m_rasters)
        Change(*raster, agent, &from, &agent.position());
}

bool CollisionContext::KeepsRaster(uint64_t shapeId) const
{
    return std::any_of(m_rasters.begin(), m_rasters.end(),
                       [&](const auto& raster) { return raster->shapeId == shapeId; });
}

// Forgets the shape in both lists without calling back to the mesh. RasterFor makes a raster only
// when it finds none for the shape, so there is one at most and the loop can stop there.
void CollisionContext::DropRaster(uint64_t shapeId)
{
    m_preprocessed.erase(std::remove_if(m_preprocessed.begin(), m_preprocessed.end(),
                                        [&](const auto& entry) { return entry.first == shapeId; }),
                         m_preprocessed.end());
    for (size_t i = 0; i < m_rasters.size(); ++i)
    {
        if (m_rasters[i]->shapeId == shapeId)
        {
            m_rasters.erase(m_rasters.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}
} // namespace platform::pathengine
