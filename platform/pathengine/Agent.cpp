/*
 * Places a shape on a mesh and answers its movement questions: whether a spot or line collides,
 * which path leads somewhere, how far it can advance. The geometry is the mesh's work; the
 * collision and path queries hand it a scope of shape, agent and optional context. Every later
 * change of position goes through SetPosition, which tells the mesh and then the contexts holding
 * the agent, so that their records follow. The shape is counted as used from construction until
 * the agent is deleted.
 */
#include "platform/pathengine/Agent.h"

#include "platform/pathengine/CollisionContext.h"
#include "platform/pathengine/Mesh.h"
#include "platform/pathengine/Path.h"
#include "platform/pathengine/Root.h"
#include "platform/pathengine/Shape.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace platform::pathengine
{
Agent::Agent(Mesh* mesh, Shape* shape, const cPosition& position, uint64_t id)
    : m_mesh(mesh), m_shape(shape), m_position(position), m_id(id)
{
    // Given back by destroy or DestroyDetached, whichever ends the agent.
    m_shape->AddUser();
}

iMesh* Agent::getMesh() const
{
    return m_mesh;
}

iShape* Agent::getShape() const
{
    return m_shape;
}

cPosition Agent::getPosition() const
{
    return m_position;
}

// Stores the new position before telling anyone, because CollisionContext::AgentMoved reads the
// destination from the agent and gets only the origin passed in. An unchanged position is not
// announced, which spares the contexts a needless change.
void Agent::SetPosition(const cPosition& position)
{
    if (position == m_position)
        return;
    const cPosition from = m_position;
    m_position = position;
    m_mesh->AgentMoved(*this, from);
    for (CollisionContext* c : m_contexts)
        c->AgentMoved(*this, from);
}

void Agent::moveTo(const cPosition& position)
{
    // A copy, since Settle may adjust what it is given. If it fails, the agent stays where it was.
    cPosition p = position;
    if (!m_mesh->Settle(p))
    {
        m_mesh->root()->Report("moveTo: the position is not on the mesh.");
        return;
    }
    SetPosition(p);
}

bool Agent::isMoveable() const
{
    return true; // no agent of this library is fixed in place
}

void Agent::setUserData(int64_t value)
{
    m_userData = value;
}

int64_t Agent::getUserData() const
{
    return m_userData;
}

bool Agent::canCollide() const
{
    return m_mesh->shapeCanCollide(m_shape);
}

bool Agent::canPathfind() const
{
    return m_mesh->shapeCanPathfind(m_shape);
}

// Looks in the agent's own list, which CollisionContext keeps in step with its list of agents. The
// pointer is only compared, so null simply gives false.
bool Agent::InContext(const CollisionContext* context) const
{
    return std::find(m_contexts.begin(), m_contexts.end(), context) != m_contexts.end();
}

// Null is accepted and means a query without a context. The result is also false when the mesh
// does not allow collision queries for the shape, so callers need one check for both and answer as
// if blocked.
bool Agent::ContextUsable(const iCollisionContext* context) const
{
    if (context && AsContext(context)->mesh() != m_mesh)
    {
        m_mesh->root()->Report("The collision context belongs to another mesh.");
        return false;
    }
    return m_mesh->CollisionAllowed(*m_shape);
}

// Whatever prevents an answer counts as a collision: an unusable context, a shape not allowed, or
// a position that cannot be settled on the mesh.
bool Agent::testCollisionAt(iCollisionContext* context, const cPosition& position) const
{
    cPosition p = position;
    if (!ContextUsable(context) || !m_mesh->Settle(p))
        return true;
    return m_mesh->PointCollides({m_shape, this, AsContext(context)}, p.x, p.y);
}

bool Agent::testCollisionTo(iCollisionContext* context, const cPosition& target) const
{
    int32_t endCell = -1;
    return testCollisionTo_XY(context, target.x, target.y, endCell);
}

bool Agent::testCollisionTo_XY(iCollisionContext* context, int32_t x, int32_t y,
                               int32_t& endCell) const
{
    // Set before the check, so that a refused query does not leave the caller's old value behind.
    endCell = -1;
    if (!ContextUsable(context))
        return true;
    return m_mesh->LineCollides({m_shape, this, AsContext(context)}, m_position, x, y, &endCell,
                                nullptr);
}

// Null means that the way is free. A refused query therefore must not return null; it gives a hit
// at the agent's own position instead.
iCollisionInfo* Agent::firstCollisionTo(iCollisionContext* context, int32_t x, int32_t y,
                                        int32_t& endCell) const
{
    endCell = -1;
    if (!ContextUsable(context))
        return m_mesh->MakeCollisionInfo({Fraction{}, nullptr, {m_position.x, m_position.y},
                                          {m_position.x, m_position.y}});
    LineHit hit;
    if (!m_mesh->LineCollides({m_shape, this, AsContext(context)}, m_position, x, y, &endCell,
                              &hit))
        return nullptr;
    return m_mesh->MakeCollisionInfo(hit);
}

// Leaves mesh and contexts aside. Two shapes are tested as one point against one polygon: the
// other shape expanded by this one, and the agent's offset from the given position. The polygon
// counts as open, so shapes that merely touch do not collide. A null shape gives false.
bool Agent::testCollisionAgainstShape(iShape* shape, const cPosition& position) const
{
    const Shape* other = AsShape(shape);
    if (!other)
        return false;
    const Polygon& m = other->Expanded(*m_shape);
    // Widened before subtracting, as the difference of two far apart coordinates may not fit 32
    // bits.
    return PointInsideOpen(m, int64_t(m_position.x) - position.x,
                           int64_t(m_position.y) - position.y);
}

iPath* Agent::findShortestPathTo(iCollisionContext* context, const cPosition& target,
                                 iQueryCallBack* callBack) const
{
    // Asks for pathfinding rather than collision permission, so ContextUsable does not fit; a
    // context of another mesh gives null here without a report.
    if ((context && AsContext(context)->mesh() != m_mesh) || !m_mesh->PathfindAllowed(*m_shape))
        return nullptr;
    return m_mesh->PathQuery({m_shape, this, AsContext(context)}, m_position, target, callBack);
}

iPath* Agent::findPathAway(iCollisionContext* context, const cPosition& awayFrom,
                           int32_t distance, iQueryCallBack* callBack) const
{
    if ((context && AsContext(context)->mesh() != m_mesh) || !m_mesh->PathfindAllowed(*m_shape))
        return nullptr;
    return m_mesh->FindPathAway({m_shape, this, AsContext(context)}, m_position, awayFrom,
                                distance, callBack);
}

cPosition Agent::findClosestUnobstructedPoint(iCollisionContext* context,
                                              int32_t maximumDistance) const
{
    if (!ContextUsable(context))
        return cPosition{};
    return m_mesh->FindClosestFree({m_shape, this, AsContext(context)}, m_position,
                                   maximumDistance);
}

namespace
{
struct Vec
{
    double x, y;
};

// Rounds to the nearest whole number, halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
Point Round(const Vec& v)
{
    return {static_cast<int32_t>(std::lround(v.x)), static_cast<int32_t>(std::lround(v.y))};
}

Vec Bezier(const Vec& a, const Vec& c, const Vec& b, double t)
{
    const double u = 1.0 - t;
    return {u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y};
}

// Samples of the quadratic curve a -> b with control point c, about one per sectionLength.
void AppendCurve(const Vec& a, const Vec& c, const Vec& b, double sectionLength,
                 std::vector<Point>* chain)
{
    // The way over the control point is at least as long as the curve, so the count errs towards
    // more sections: two legs of 30 with a sectionLength of 25 give ceil(2.4) = 3.
    const double length = std::hypot(c.x - a.x, c.y - a.y) + std::hypot(b.x - c.x, b.y - c.y);
    int32_t sections = static_cast<int32_t>(std::ceil(length / sectionLength));
    // One section at least, so that b is added even for a curve of no length; 32 at most, which
    // bounds the collision tests per curve.
    sections = std::clamp(sections, 1, 32);
    chain->push_back(Round(a));
    for (int32_t k = 1; k <= sections; ++k)
        chain->push_back(Round(Bezier(a, c, b, double(k) / sections)));
}
} // namespace

// Leaves the base path as it is and builds a new one. A curve is taken whole or not at all: if it
// collides, the path goes straight to the corner, and if that is blocked too, the result is a
// plain copy of the base points.
iPath* Agent::generateCurvedPath(iPath* basePath, iCollisionContext* context,
                                 int32_t startVectorX, int32_t startVectorY,
                                 int32_t sectionLength, float turnRatio1, float turnRatio2) const
{
    const Path* base = AsPath(basePath);
    if (!base)
    {
        m_mesh->root()->Report("generateCurvedPath: no base path.");
        return nullptr;
    }
    const std::vector<cPosition>& pts = base->points();
    Root* root = m_mesh->root();
    if (pts.size() < 2 || !ContextUsable(context))
        return root->NewPath(pts);
    const QueryScope scope{m_shape, this, AsContext(context)};
    const double section = std::max(1, sectionLength);
    // Above 0.5 the curves of two neighbouring corners would overlap on the leg between them. So
    // 0.7 becomes 0.5, while zero, negative values and NaN become 0, which switches the rounding
    // off.
    auto ratio = [](float r) { return (r > 0.0f && r <= 0.5f) ? double(r) : (r > 0.5f ? 0.5 : 0.0); };
    const double r1 = ratio(turnRatio1), r2 = ratio(turnRatio2);

    // The points made so far and the curve being followed: working lists kept from call to
    // call (each call empties them first), so that a call allocates only the path it hands out.
    thread_local std::vector<cPosition> out;
    thread_local std::vector<Point> chain;
    out.assign(1, pts[0]);
    // Follows the points from the last point of out; false (out unchanged) when they collide.
    auto follow = [&](std::span<const Point> points) -> bool
    {
        // A collision halfway takes back the whole curve, so the next try starts where the last
        // accepted piece ended.
        const size_t before = out.size();
        cPosition cur = out.back();
        for (const Point& q : points)
        {
            // Rounding can put neighbouring samples on the same point, and a curve often starts
            // where out ends; such steps have no length.
            if (q.x == cur.x && q.y == cur.y)
                continue;
            int32_t endCell = -1;
            if (m_mesh->LineCollides(scope, cur, q.x, q.y, &endCell, nullptr))
            {
                out.resize(before);
                return false;
            }
            // The cell the line ended in is kept with the point, because the next line starts from
            // there.
            cur = {q.x, q.y, endCell};
            out.push_back(cur);
        }
        return true;
    };
    auto followTo = [&](const cPosition& p)
    {
        const Point point{p.x, p.y};
        return follow(std::span<const Point>(&point, 1));
    };
    auto vec = [](const cPosition& p) { return Vec{double(p.x), double(p.y)}; };

    // Leaving the first point along the start vector.
    if ((startVectorX != 0 || startVectorY != 0) && r1 > 0.0)
    {
        const Vec p0 = vec(pts[0]), p1 = vec(pts[1]);
        const double len = std::hypot(p1.x - p0.x, p1.y - p0.y);
        const double sLen = std::hypot(double(startVectorX), double(startVectorY));
        // Zero when the first two points coincide, which leaves no direction to divide out. sLen
        // cannot be zero here, as one component of the vector is not.
        if (len > 0.0)
        {
            const double reach = r1 * len;
            // The curve joins the leg at twice its reach but leaves the last r1 of the leg to the
            // next corner. With r1 = 0.4 and a leg of 100 it ends at 60 if a corner follows, else
            // at 80.
            const double endAt = std::min(2.0 * r1, pts.size() > 2 ? 1.0 - r1 : 1.0) * len;
            const Vec c{p0.x + startVectorX / sLen * reach, p0.y + startVectorY / sLen * reach};
            const Vec e{p0.x + (p1.x - p0.x) / len * endAt, p0.y + (p1.y - p0.y) / len * endAt};
            chain.clear();
            AppendCurve(p0, c, e, section, &chain);
            // The result is not needed: after a collision out still holds just the first point,
            // and the next piece starts from it.
            follow(chain);
        }
    }
    // Rounded corners.
    for (size_t i = 1; i + 1 < pts.size(); ++i)
    {
        const Vec a = vec(pts[i - 1]), p = vec(pts[i]), b = vec(pts[i + 1]);
        chain.clear();
        if (r1 > 0.0 && r2 > 0.0)
        {
            // The corner serves as control point, so the curve bends towards it. For (0, 0), (100,
            // 0), (100, 100) and both ratios 0.25 it runs from (75, 0) to (100, 25).
            const Vec e{p.x - (p.x - a.x) * r1, p.y - (p.y - a.y) * r1};
            const Vec x{p.x + (b.x - p.x) * r2, p.y + (b.y - p.y) * r2};
            AppendCurve(e, p, x, section, &chain);
        }
        if (!chain.empty() && follow(chain))
            continue;
        if (!followTo(pts[i]))
            return root->NewPath(pts);
    }
    if (!followTo(pts.back()))
        return root->NewPath(pts);
    // x and y are equal by now; this takes over the cell of the base path's end.
    out.back() = pts.back();
    return root->NewPath(out);
}

// Walks the path by distance and moves the agent only if the whole stretch is free. After a
// collision the agent, the path and the precision values are unchanged. Null means that nothing
// was hit, also when there was nothing to walk. The first path point is taken as the agent's
// place, so the walk heads for the second.
iCollisionInfo* Agent::advanceAlongPath(iPath* path, float distance, iCollisionContext* context,
                                        float& precisionX, float& precisionY)
{
    Path* p = AsPath(path);
    if (!p)
    {
        m_mesh->root()->Report("advanceAlongPath: no path.");
        return nullptr;
    }
    if (!ContextUsable(context))
        return m_mesh->MakeCollisionInfo({Fraction{}, nullptr, {m_position.x, m_position.y},
                                          {m_position.x, m_position.y}});
    std::vector<cPosition>& pts = p->points();
    // Written as a negation so that a NaN distance is refused too.
    if (pts.size() < 2 || !(distance > 0.0f))
        return nullptr;
    const double fx = std::isfinite(precisionX) ? precisionX : 0.0;
    const double fy = std::isfinite(precisionY) ? precisionY : 0.0;
    // Adds the fraction lost to rounding in the last call. With steps of 0.4 along x the exact
    // place goes 0.4, 0.8, 1.2 and the agent stands at 0, 1, 1; without it the agent would stay at
    // 0.
    double cx = m_position.x + fx, cy = m_position.y + fy;
    double remaining = distance;
    // The points to reach, in order: a working list kept from call to call, emptied by each.
    thread_local std::vector<Point> legs;
    legs.clear();
    size_t next = 1;
    while (next < pts.size())
    {
        const double dx = pts[next].x - cx, dy = pts[next].y - cy;
        const double d = std::hypot(dx, dy);
        // Repeated points have d = 0 and pass here, so the division below has a d above zero.
        if (remaining >= d)
        {
            remaining -= d;
            cx = pts[next].x;
            cy = pts[next].y;
            legs.push_back({pts[next].x, pts[next].y});
            ++next;
            continue;
        }
        cx += dx * (remaining / d);
        cy += dy * (remaining / d);
        legs.push_back(Round({cx, cy}));
        break;
    }
    const QueryScope scope{m_shape, this, AsContext(context)};
    cPosition cur = m_position;
    // The legs are tested one by one, since a straight line to the last point would cut the
    // corners.
    for (const Point& q : legs)
    {
        if (q.x == cur.x && q.y == cur.y)
            continue;
        LineHit hit;
        int32_t endCell = -1;
        if (m_mesh->LineCollides(scope, cur, q.x, q.y, &endCell, &hit))
            return m_mesh->MakeCollisionInfo(hit);
        cur = {q.x, q.y, endCell};
    }
    if (next >= pts.size())
    {
        cur = pts.back();
        precisionX = precisionY = 0.0f;
    }
    else
    {
        precisionX = static_cast<float>(cx - cur.x);
        precisionY = static_cast<float>(cy - cur.y);
    }
    SetPosition(cur);
    // Drops the points already passed and makes the agent's place the new front. With three points
    // and next = 2 one goes and two stay; at the end of the path a single point is left, and the
    // next call returns early.
    pts.erase(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(next - 1));
    pts[0] = cur;
    return nullptr;
}

// Leaves the contexts first, while shape and position can still be read, because their rasters
// take the agent's outline out again. DropAgent also removes the context from m_contexts, which is
// what ends the loop.
void Agent::destroy()
{
    Root* root = m_mesh->root();
    while (!m_contexts.empty())
        m_contexts.back()->DropAgent(this);
    m_mesh->UnlinkAgent(this);
    root->ForgetAgent(this);
    // Copied out, because members cannot be read once the object is deleted.
    Shape* shape = m_shape;
    delete this;
    shape->RemoveUser();
}

// Tells neither contexts nor mesh to unlink the agent, so it fits only when those records are
// being given up as well.
void Agent::DestroyDetached()
{
    m_mesh->root()->ForgetAgent(this);
    Shape* shape = m_shape;
    delete this;
    shape->RemoveUser();
}
} // namespace platform::pathengine
