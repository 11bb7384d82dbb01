// Point, line and first-collision tests on a scene of random obstacles, checked against a
// brute force over every obstacle of the contexts (no buckets, no rasters).
#include "PathTestSupport.h"

#include "platform/pathengine/Agent.h"
#include "platform/pathengine/CollisionContext.h"
#include "platform/pathengine/Mesh.h"
#include "platform/pathengine/Shape.h"
#include "platform/win32/Random.h"

using namespace pathtest;
using platform::pathengine::CompareFractions;
using platform::pathengine::Fraction;
using platform::pathengine::MinkowskiExpand;
using platform::pathengine::SegmentEntersOpen;

namespace
{
class CollisionScene : public PathEngineTest
{
protected:
    void SetUp() override
    {
        PathEngineTest::SetUp();
        mesh = Square(200, 10); // (0, 0)-(2000, 2000)
        fixed = mesh->newContext();
        loose = mesh->newContext();
        loose->addIncludedContext(fixed);
        for (int i = 0; i < 40; ++i)
        {
            iShape* s = i % 4 == 3 ? Octagon(20.0f + 10 * r(8)) : Box(5 + r(60), 5 + r(60), r(628) / 100.0);
            iAgent* a = mesh->placeAgent(s, At(mesh, r(2001), r(2001)));
            a->setUserData(i + 1);
            fixed->addAgent(a);
        }
        for (int i = 0; i < 20; ++i)
        {
            iAgent* a = mesh->placeAgent(Octagon(20.0f + 20 * r(3)), At(mesh, r(2001), r(2001)));
            a->setUserData(100 + i);
            loose->addAgent(a);
        }
        queries = {Octagon(20), Octagon(40), Box(15, 30, 0.3)};
    }
    int32_t r(int32_t n) { return random.Next() % n; }

    platform::CrtRandom random{3};
    iMesh* mesh = nullptr;
    iCollisionContext* fixed = nullptr;
    iCollisionContext* loose = nullptr;
    std::vector<iShape*> queries;
};

bool OnSquare(int32_t x, int32_t y)
{
    return x >= 0 && x <= 2000 && y >= 0 && y <= 2000;
}
} // namespace

TEST_F(CollisionScene, PointTestsAgreeWithBruteForce)
{
    int hits = 0;
    for (iShape* q : queries)
    {
        const Scene scene = SceneOf(loose, q);
        for (int i = 0; i < 300; ++i)
        {
            const cPosition p = At(mesh, r(2001), r(2001));
            const bool blocked = PointBlocked(scene, p.x, p.y);
            ASSERT_EQ(mesh->testPointCollision(q, loose, p), blocked) << p.x << "," << p.y;
            hits += blocked;
        }
    }
    EXPECT_GT(hits, 30); // the scene is not empty
    EXPECT_TRUE(mesh->testPointCollision(queries[0], loose, cPosition{2100, 5, -1})); // off the mesh
}

TEST_F(CollisionScene, LineTestsAndFirstCollisionsAgreeWithBruteForce)
{
    int blockedCount = 0, offCount = 0;
    for (iShape* q : queries)
    {
        const Scene scene = SceneOf(loose, q);
        const auto& poly = scene.query;
        for (int i = 0; i < 250; ++i)
        {
            cPosition a = At(mesh, r(2001), r(2001));
            if (PointBlocked(scene, a.x, a.y) && i % 2 == 0)
                continue; // mostly lines that start free
            const int32_t bx = a.x + r(801) - 400, by = a.y + r(801) - 400;
            const cPosition b{bx, by, -1};
            const bool off = !OnSquare(bx, by);
            const bool expected = off || SegmentBlocked(scene, a, b);
            int32_t cell = 7;
            ASSERT_EQ(mesh->testLineCollision_XY(q, loose, a, bx, by, cell), expected) << i;
            EXPECT_EQ(cell >= 0, !off);
            blockedCount += expected;
            offCount += off;
            iCollisionInfo* info = mesh->firstCollision(q, loose, a, bx, by, cell);
            ASSERT_EQ(info != nullptr, expected);
            if (!info)
                continue;
            // The first contact of all: the mesh edge only when no obstacle comes as early.
            Fraction exit{2, 1};
            auto leave = [&](int64_t from, int64_t to, int64_t bound)
            {
                const Fraction t{bound - from, to - from}; // to differs from from here
                if (CompareFractions(t, exit) < 0)
                    exit = t;
            };
            if (bx > 2000)
                leave(a.x, bx, 2000);
            if (bx < 0)
                leave(-a.x, -bx, 0);
            if (by > 2000)
                leave(a.y, by, 2000);
            if (by < 0)
                leave(-a.y, -by, 0);
            Fraction first{2, 1};
            const Obstacle* firstHit = nullptr;
            for (size_t k = 0; k < scene.obstacles.size(); ++k)
            {
                const Obstacle& o = scene.obstacles[k];
                Fraction t;
                const auto& m = scene.expanded[k];
                if (SegmentEntersOpen(m, a.x - o.at.x, a.y - o.at.y, bx - o.at.x, by - o.at.y, &t, nullptr) &&
                    (CompareFractions(t, first) < 0 ||
                     (CompareFractions(t, first) == 0 && firstHit && o.agent->getUserData() < firstHit->agent->getUserData())))
                {
                    first = t;
                    firstHit = &o;
                }
            }
            int32_t x0, y0, x1, y1;
            info->getCollidingLine(x0, y0, x1, y1);
            iAgent* agent = info->getCollidingAgent();
            EXPECT_EQ(agent != nullptr, firstHit && CompareFractions(first, exit) <= 0);
            if (agent)
            {
                ASSERT_NE(firstHit, nullptr);
                EXPECT_EQ(agent->getUserData(), firstHit->agent->getUserData());
                // The line is an edge of the expanded obstacle, its inside on the right.
                const auto m = MinkowskiExpand(firstHit->shape, poly);
                const int64_t cx = (int64_t(m.box.minX) + m.box.maxX) / 2 + firstHit->at.x;
                const int64_t cy = (int64_t(m.box.minY) + m.box.maxY) / 2 + firstHit->at.y;
                EXPECT_LT((int64_t(x1) - x0) * (cy - y0) - (int64_t(y1) - y0) * (cx - x0), 0);
                bool edge = false;
                for (size_t k = 0; k < m.v.size(); ++k)
                {
                    const auto& p0 = m.v[k];
                    const auto& p1 = m.v[(k + 1) % m.v.size()];
                    edge = edge || (p0.x + firstHit->at.x == x0 && p0.y + firstHit->at.y == y0 &&
                                    p1.x + firstHit->at.x == x1 && p1.y + firstHit->at.y == y1);
                }
                EXPECT_TRUE(edge);
            }
            else
            {
                EXPECT_TRUE(off);
                // The mesh edge, the inside (the centre) on its left.
                EXPECT_GT((int64_t(x1) - x0) * (1000 - y0) - (int64_t(y1) - y0) * (1000 - x0), 0);
                EXPECT_TRUE(x0 == x1 ? (x0 == 0 || x0 == 2000) : (y0 == y1 && (y0 == 0 || y0 == 2000)));
            }
            info->destroy();
        }
    }
    EXPECT_GT(blockedCount, 100);
    EXPECT_GT(offCount, 20);
}

TEST_F(CollisionScene, AgentsLeaveThemselvesOutAndBoundsDoNotLimitTests)
{
    iAgent* self = loose->getAgent(0);
    const Scene others = SceneOf(loose, self->getShape(), self);
    const bool stuck = PointBlocked(others, self->getPosition().x, self->getPosition().y);
    EXPECT_EQ(self->testCollisionAt(loose, self->getPosition()), stuck);
    loose->setQueryBounds(0, 0, 10, 10); // far from most of the tests below
    for (int i = 0; i < 200; ++i)
    {
        const cPosition p = At(mesh, r(2001), r(2001));
        ASSERT_EQ(self->testCollisionAt(loose, p), PointBlocked(others, p.x, p.y));
        int32_t cell;
        ASSERT_EQ(self->testCollisionTo_XY(loose, p.x, p.y, cell), stuck || SegmentBlocked(others, self->getPosition(), p));
    }
    loose->clearQueryBounds();
    // Against a shape placed anywhere: whether the two overlap.
    iShape* box = Box(25, 8, 0.7);
    const auto boxPoly = PolygonOf(box);
    for (int i = 0; i < 200; ++i)
    {
        const cPosition p = At(mesh, self->getPosition().x + r(121) - 60, self->getPosition().y + r(121) - 60);
        EXPECT_EQ(self->testCollisionAgainstShape(box, p),
                  OverlapOpen(boxPoly.v, others.query.v, int64_t(self->getPosition().x) - p.x,
                              int64_t(self->getPosition().y) - p.y));
    }
    EXPECT_FALSE(self->testCollisionAgainstShape(nullptr, self->getPosition()));
}

TEST_F(CollisionScene, MovingAgentsAreFoundWhereTheyAre)
{
    // Move every loose agent several times (bucket and raster bookkeeping), then test again.
    iShape* q = queries[0];
    Prepare(mesh, q);
    for (int i = 0; i < 20; ++i) // enough agents for the loose context to keep a raster
        loose->addAgent(mesh->placeAgent(Octagon(30), At(mesh, r(2001), r(2001))));
    loose->updatePathfindingPreprocessFor(q);
    for (int round = 0; round < 8; ++round)
    {
        // A few moves are followed square by square; many make the raster step aside.
        const int32_t moved = round % 2 == 0 ? 4 : loose->getNumberOfAgents();
        for (int32_t i = 0; i < moved; ++i)
            loose->getAgent((i * 7 + round) % loose->getNumberOfAgents())->moveTo(At(mesh, r(2001), r(2001)));
        const Scene scene = SceneOf(loose, q);
        for (int i = 0; i < 100; ++i)
        {
            const cPosition p = At(mesh, r(2001), r(2001));
            ASSERT_EQ(mesh->testPointCollision(q, loose, p), PointBlocked(scene, p.x, p.y));
        }
        // A path in the loose context uses the raster and must avoid the moved agents.
        const cPosition a = At(mesh, r(2001), r(2001)), b = At(mesh, r(2001), r(2001));
        if (PointBlocked(scene, a.x, a.y) || PointBlocked(scene, b.x, b.y))
            continue;
        if (iPath* path = mesh->findShortestPath(q, loose, a, b))
        {
            for (int32_t k = 1; k < path->size(); ++k)
                ASSERT_FALSE(SegmentBlocked(scene, path->position(k - 1), path->position(k)));
            path->destroy();
        }
    }
}

TEST_F(CollisionScene, LinesGrazingAnObstacleAgreeWithBruteForce)
{
    // Lines through each corner of an expanded obstacle and one unit to either side of it, in
    // many directions, short and long (some a unit's turn off the diagonal, which pass a corner
    // of an upright obstacle by the least amount there is): a line that only touches an
    // obstacle passes, one that enters it does not, in a small context (agent by agent) and a
    // large one (by buckets).
    iCollisionContext* small = mesh->newContext();
    struct Placed
    {
        iShape* shape;
        int32_t x, y;
    };
    const Placed placed[] = {{Box(30, 12, 0.4), 1003, 997}, {Box(30, 12, 0.0), 1003, 1500}};
    for (const Placed& p : placed)
    {
        iAgent* obstacle = mesh->placeAgent(p.shape, At(mesh, p.x, p.y));
        small->addAgent(obstacle);
        fixed->addAgent(obstacle); // with 40 others: read by buckets
    }
    std::vector<iShape*> shapes = queries;
    shapes.push_back(Box(15, 15, 0.0));
    int touching = 0, entering = 0;
    for (iCollisionContext* context : {small, fixed})
    {
        for (iShape* q : shapes)
        {
            const Scene scene = SceneOf(context, q);
            for (const Placed& p : placed)
            {
                const auto m = MinkowskiExpand(PolygonOf(p.shape), PolygonOf(q));
                for (const auto& v : m.v)
                {
                    for (int32_t ox = -1; ox <= 1; ++ox)
                    {
                        for (int32_t oy = -1; oy <= 1; ++oy)
                        {
                            const int32_t px = p.x + v.x + ox, py = p.y + v.y + oy;
                            for (const auto& [dx, dy] :
                                 {std::pair{120, 0}, {0, 120}, {120, 120}, {120, -120}, {120, 35}, {-35, 120},
                                  {97, -13}, {1, 150}, {300, 200}, {-200, 300}, {260, -310}, {301, 300},
                                  {300, 301}, {300, -301}, {-301, 300}})
                            {
                                const cPosition a = At(mesh, px - dx, py - dy);
                                if (PointBlocked(scene, a.x, a.y))
                                    continue;
                                const cPosition b{px + dx, py + dy, -1};
                                const bool expected = SegmentBlocked(scene, a, b);
                                int32_t cell = -1;
                                ASSERT_EQ(mesh->testLineCollision_XY(q, context, a, b.x, b.y, cell), expected)
                                    << px << "," << py << " by " << dx << "," << dy;
                                (expected ? entering : touching) += 1;
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(touching, 100);
    EXPECT_GT(entering, 100);
}

TEST_F(CollisionScene, LinesWithinABoxMeetOnlyAgentsLookedUpForTheBox)
{
    // The agents looked up once for a box (long slanting boxes too, where the look-up of a
    // single line passes over the agents to either side of it) answer every line within the
    // box as the brute force does, for the query shapes and for an agent left out.
    namespace pe = platform::pathengine;
    pe::Mesh* m = pe::AsMesh(mesh);
    iAgent* self = loose->getAgent(0);
    std::vector<const pe::Agent*> candidates;
    int blockedCount = 0, freeCount = 0;
    for (size_t k = 0; k <= queries.size(); ++k)
    {
        iShape* q = k < queries.size() ? queries[k] : self->getShape();
        const iAgent* except = k < queries.size() ? nullptr : self;
        const Scene scene = SceneOf(loose, q, except);
        const pe::QueryScope scope{pe::AsShape(q), static_cast<const pe::Agent*>(except), pe::AsContext(loose)};
        for (int round = 0; round < 150; ++round)
        {
            const int32_t x0 = r(2001), y0 = r(2001);
            // Wide, tall, and large both ways.
            const int32_t x1 = std::min(2000, x0 + r(round % 3 != 1 ? 601 : 81));
            const int32_t y1 = std::min(2000, y0 + r(round % 3 != 0 ? 601 : 81));
            m->CandidatesInBox(scope, pe::Box{x0, y0, x1, y1}, &candidates);
            auto inside = [&] { return At(mesh, x0 + r(x1 - x0 + 1), y0 + r(y1 - y0 + 1)); };
            for (int i = 0; i < 6; ++i)
            {
                // Corner to corner (the box's own diagonals) first, then random points.
                const cPosition a = i == 0 ? At(mesh, x0, y0) : i == 1 ? At(mesh, x1, y0) : inside();
                const cPosition b = i == 0 ? At(mesh, x1, y1) : i == 1 ? At(mesh, x0, y1) : inside();
                const bool expected = SegmentBlocked(scene, a, b);
                ASSERT_EQ(m->LineCollidesAmong(scope, a, b.x, b.y, candidates), expected)
                    << "shape " << k << " round " << round << " line " << i;
                ASSERT_EQ(m->LineCollides(scope, a, b.x, b.y, nullptr, nullptr), expected);
                (expected ? blockedCount : freeCount) += 1;
            }
        }
    }
    EXPECT_GT(blockedCount, 200);
    EXPECT_GT(freeCount, 200);
}
