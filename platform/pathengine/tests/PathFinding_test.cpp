// Paths on generated maps: agents of several shapes and kinds, each in its own context that
// includes the fixed obstacles of its kind, walk every tick along paths they find; no segment of
// any path may enter an obstacle expanded by the walker's shape. Then determinism, query bounds,
// the call-back budget, paths away, free points, curved paths and walking along a path.
#include "PathTestSupport.h"

#include "platform/win32/Random.h"

#include <cstring>
#include <map>

using namespace pathtest;

namespace
{
// A path made of the given points (through the saved form of paths).
iPath* MakePath(iMesh* mesh, const std::vector<std::pair<int32_t, int32_t>>& points)
{
    std::string bytes;
    auto put = [&](int32_t v)
    {
        for (int k = 0; k < 4; ++k)
            bytes.push_back(char((uint32_t(v) >> (8 * k)) & 0xFF));
    };
    put(int32_t(points.size()));
    for (auto [x, y] : points)
    {
        put(x);
        put(y);
        put(-1);
    }
    return mesh->loadPath(bytes.data(), uint32_t(bytes.size()));
}

void ExpectFree(const Scene& scene, const iPath* path, const char* what)
{
    for (int32_t k = 1; k < path->size(); ++k)
        ASSERT_FALSE(SegmentBlocked(scene, path->position(k - 1), path->position(k)))
            << what << ": segment " << k << " (" << path->position(k - 1).x << ","
            << path->position(k - 1).y << ")-(" << path->position(k).x << "," << path->position(k).y << ")";
}

class GeneratedMap : public PathEngineTest
{
protected:
    int32_t r(int32_t n) { return random.Next() % n; }

    // 3200 × 3200 units: fences and buildings shared by both kinds, and some of each kind's own.
    void Build(uint32_t seed)
    {
        random.Seed(seed);
        mesh = Square(320, 10);
        for (int kind = 0; kind < 2; ++kind)
        {
            fixed[kind] = mesh->newContext();
            loose[kind] = mesh->newContext();
            loose[kind]->addIncludedContext(fixed[kind]);
        }
        for (int i = 0; i < 70; ++i)
        {
            const bool fence = i % 3 != 0;
            iShape* s = fence ? Box(6 + r(10), 60 + r(200), r(628) / 100.0) : Box(30 + r(90), 30 + r(90), r(628) / 100.0);
            iAgent* a = mesh->placeAgent(s, At(mesh, r(3201), r(3201)));
            s->destroy();
            a->setUserData(i + 1);
            if (i < 50 || i % 2 == 0)
                fixed[0]->addAgent(a);
            if (i < 50 || i % 2 == 1)
                fixed[1]->addAgent(a);
        }
        for (float size : {20.0f, 40.0f, 80.0f})
        {
            shapes.push_back(Octagon(size));
            Prepare(mesh, shapes.back());
        }
    }
    cPosition FreePoint(iShape* shape, iCollisionContext* context)
    {
        for (;;)
        {
            const cPosition p = At(mesh, r(3201), r(3201));
            if (!mesh->testPointCollision(shape, context, p))
                return p;
        }
    }
    cPosition FreePointNear(iShape* shape, iCollisionContext* context, const cPosition& around)
    {
        for (;;)
        {
            const cPosition p = At(mesh, around.x + r(1601) - 800, around.y + r(1601) - 800);
            if (p.cell >= 0 && !mesh->testPointCollision(shape, context, p))
                return p;
        }
    }

    platform::CrtRandom random{1};
    iMesh* mesh = nullptr;
    iCollisionContext* fixed[2] = {};
    iCollisionContext* loose[2] = {};
    std::vector<iShape*> shapes;
};
} // namespace

TEST_F(GeneratedMap, WalkersOfEveryShapeNeverEnterAnExpandedObstacle)
{
    Build(17);
    struct Walker
    {
        iAgent* agent;
        int kind;
        iCollisionContext* own;
        iPath* path = nullptr;
        float fx = 0, fy = 0;
    };
    std::vector<Walker> walkers;
    for (int i = 0; i < 18; ++i)
    {
        const int kind = i % 2;
        iShape* shape = shapes[size_t(i % 3)];
        iAgent* a = mesh->placeAgent(shape, FreePoint(shape, loose[kind]));
        a->setUserData(1000 + i);
        loose[kind]->addAgent(a);
        iCollisionContext* own = mesh->newContext();
        own->addIncludedContext(fixed[kind]);
        walkers.push_back({a, kind, own});
    }
    // Each walker's own context holds the next two walkers, as colliders do.
    for (size_t i = 0; i < walkers.size(); ++i)
        for (size_t k = 1; k <= 2; ++k)
            walkers[i].own->addAgent(walkers[(i + k) % walkers.size()].agent);

    // The fixed obstacles as each kind and shape meets them (they do not move).
    std::map<std::pair<int, iShape*>, Scene> still;
    for (int kind = 0; kind < 2; ++kind)
        for (iShape* shape : shapes)
            still[{kind, shape}] = SceneOf(fixed[kind], shape);

    CountdownCallBack budget;
    int found = 0, curved = 0, steps = 0, blocked = 0;
    for (int tick = 0; tick < 50; ++tick)
    {
        for (Walker& w : walkers)
        {
            iShape* shape = w.agent->getShape();
            const Scene scene = Merged(SceneOf(w.own, shape, w.agent, false), still[{w.kind, shape}]);
            const bool stuck = PointBlocked(scene, w.agent->getPosition().x, w.agent->getPosition().y);
            if (!w.path || w.path->size() < 2)
            {
                if (w.path)
                    w.path->destroy();
                w.path = nullptr;
                const cPosition target = FreePointNear(shape, fixed[w.kind], w.agent->getPosition());
                budget.countdown = budget.limit;
                iPath* path = w.agent->findShortestPathTo(w.own, target, &budget);
                if (!path)
                    continue;
                ++found;
                EXPECT_EQ(path->position(0), w.agent->getPosition());
                ExpectFree(scene, path, "shortest path");
                if (tick % 2 == 0)
                {
                    iPath* smooth = w.agent->generateCurvedPath(path, w.own, 100, 0, 20, 0.15f, 0.15f);
                    ASSERT_NE(smooth, nullptr);
                    EXPECT_EQ(smooth->position(0), path->position(0));
                    EXPECT_EQ(smooth->position(smooth->size() - 1), path->position(path->size() - 1));
                    ExpectFree(scene, smooth, "curved path");
                    path->destroy();
                    path = smooth;
                    ++curved;
                }
                w.path = path;
            }
            if (iCollisionInfo* info = w.agent->advanceAlongPath(w.path, 35.0f, w.own, w.fx, w.fy))
            {
                ++blocked; // a collider walked into the way: plan again next tick
                info->destroy();
                w.path->destroy();
                w.path = nullptr;
                continue;
            }
            ++steps;
            if (!stuck)
            {
                ASSERT_FALSE(PointBlocked(scene, w.agent->getPosition().x, w.agent->getPosition().y));
            }
        }
    }
    for (Walker& w : walkers)
        if (w.path)
            w.path->destroy();
    EXPECT_GT(found, 30);
    EXPECT_GT(curved, 10);
    EXPECT_GT(steps, 300);
    EXPECT_TRUE(errors.entries.empty());
}

TEST_F(GeneratedMap, LongPathsAroundObstaclesAreFreeAndNearlyShortest)
{
    Build(5);
    int found = 0;
    for (int i = 0; i < 30; ++i)
    {
        iShape* shape = shapes[size_t(i % 3)];
        iCollisionContext* context = loose[i % 2];
        const Scene scene = SceneOf(context, shape);
        const cPosition a = FreePoint(shape, context), b = FreePoint(shape, context);
        iPath* path = mesh->findShortestPath(shape, context, a, b);
        if (!path)
            continue;
        ++found;
        EXPECT_EQ(path->position(0), a);
        EXPECT_EQ(path->position(path->size() - 1), b);
        ExpectFree(scene, path, "path");
        const double straight = std::hypot(double(a.x - b.x), double(a.y - b.y));
        EXPECT_GE(Length(path) + 1e-6, straight);
        EXPECT_LE(Length(path), straight * 1.6 + 300) << "a detour far beyond the obstacles' sizes";
        EXPECT_NEAR(double(path->getLength()), Length(path), 1.0);
        path->destroy();
    }
    EXPECT_GT(found, 20);
}

TEST_F(GeneratedMap, TheSameCallsGiveTheSamePaths)
{
    auto run = [&](uint32_t seed)
    {
        Build(seed);
        std::vector<std::vector<cPosition>> paths;
        for (int i = 0; i < 12; ++i)
        {
            iShape* shape = shapes[size_t(i % 3)];
            const cPosition a = FreePoint(shape, loose[0]), b = FreePoint(shape, loose[0]);
            std::vector<cPosition> points;
            if (iPath* p = mesh->findShortestPath(shape, loose[0], a, b))
            {
                for (int32_t k = 0; k < p->size(); ++k)
                    points.push_back(p->position(k));
                p->destroy();
            }
            if (iPath* p = mesh->findPathAway(shape, loose[0], a, b, 700))
            {
                for (int32_t k = 0; k < p->size(); ++k)
                    points.push_back(p->position(k));
                p->destroy();
            }
            paths.push_back(points);
        }
        shapes.clear();
        return paths;
    };
    const auto first = run(9);
    const auto second = run(9); // a second mesh, built by the same calls
    EXPECT_EQ(first, second);
    size_t points = 0;
    for (const auto& p : first)
        points += p.size();
    EXPECT_GT(points, 40u);
}

// Every kind of search on a fixed world, as a digest of all the points found: a change made to
// speed the searches up must leave each path as it was, point for point. The world has a context
// large enough to keep rasters (the asking agent counted out of one of them), small contexts laid
// onto each search, bounds across the grid's words and call-backs that cut searches short.
TEST_F(GeneratedMap, EverySearchKeepsItsRecordedPaths)
{
    Build(41);
    std::vector<iAgent*> walkers;
    std::vector<iCollisionContext*> owns;
    for (int i = 0; i < 40; ++i)
    {
        iShape* shape = shapes[size_t(i % 3)];
        walkers.push_back(mesh->placeAgent(shape, FreePoint(shape, loose[0])));
        loose[0]->addAgent(walkers.back());
    }
    for (size_t i = 0; i < 8; ++i)
    {
        owns.push_back(mesh->newContext());
        owns.back()->addIncludedContext(fixed[0]);
        owns.back()->addAgent(walkers[i]);
        owns.back()->addAgent(walkers[i + 9]);
        owns.back()->addAgent(walkers[i + 17]);
    }
    uint64_t digest = 1469598103934665603ULL;
    auto mix = [&](int64_t v)
    {
        digest = (digest ^ uint64_t(v)) * 1099511628211ULL;
    };
    auto take = [&](iPath* p)
    {
        mix(p ? p->size() : -1);
        for (int32_t k = 0; p && k < p->size(); ++k)
        {
            mix(p->position(k).x);
            mix(p->position(k).y);
            mix(p->position(k).cell);
        }
        if (p)
            p->destroy();
        return p != nullptr;
    };
    CountdownCallBack budget;
    int paths = 0;
    for (int i = 0; i < 96; ++i)
    {
        iAgent* agent = walkers[size_t(i % 8)];
        const cPosition p = agent->getPosition();
        // Own context with its laid agents, or the large one with its raster.
        iCollisionContext* context = i % 3 == 2 ? loose[0] : owns[size_t(i % 8)];
        if (i % 2 == 1)
        {
            const int32_t h = 300 + r(1200);
            context->setQueryBounds(p.x - h + r(90), p.y - h + r(90), p.x + h - r(90), p.y + h - r(90));
        }
        budget.countdown = budget.limit;
        budget.frequency = 1 + r(3);
        iQueryCallBack* callBack = i % 4 < 2 ? &budget : nullptr;
        const cPosition target = i % 5 < 2 ? FreePoint(agent->getShape(), fixed[0])
                                           : At(mesh, p.x + r(1201) - 600, p.y + r(1201) - 600);
        if (target.cell >= 0)
            paths += take(agent->findShortestPathTo(context, target, callBack));
        budget.countdown = budget.limit;
        paths += take(agent->findPathAway(context, target.cell >= 0 ? target : p, 200 + r(900), callBack));
        const cPosition free = agent->findClosestUnobstructedPoint(context, 100 + r(600));
        mix(free.x);
        mix(free.y);
        mix(free.cell);
        // From a point that may lie in an obstacle, as the mesh is asked.
        const cPosition from = At(mesh, r(3201), r(3201));
        paths += take(mesh->findShortestPath(agent->getShape(), context, from, p, callBack));
        const cPosition out = mesh->findClosestUnobstructedPoint(agent->getShape(), context, from, 400);
        mix(out.x);
        mix(out.y);
        context->clearQueryBounds();
        // The walkers move on between the searches.
        for (size_t k = 0; k < walkers.size(); k += 3)
        {
            const cPosition w = walkers[k]->getPosition();
            const cPosition to = At(mesh, w.x + r(61) - 30, w.y + r(61) - 30);
            if (to.cell >= 0 && !walkers[k]->testCollisionTo(loose[0], to))
                walkers[k]->moveTo(to);
        }
    }
    EXPECT_GT(paths, 120);
    EXPECT_EQ(digest, 0x810C6C9D6A0153B2ULL) << std::hex << "digest 0x" << digest
                              << ": a search found other points than before";
    EXPECT_TRUE(errors.entries.empty());
}

TEST_F(GeneratedMap, QueryBoundsConfineTheSearch)
{
    Build(23);
    iShape* shape = shapes[0];
    int inside = 0;
    for (int i = 0; i < 20; ++i)
    {
        const cPosition a = FreePoint(shape, loose[0]);
        const cPosition b = At(mesh, a.x + r(801) - 400, a.y + r(801) - 400);
        if (b.cell < 0 || mesh->testPointCollision(shape, loose[0], b))
            continue;
        loose[0]->setQueryBounds(a.x - 500, a.y - 500, a.x + 500, a.y + 500);
        if (iPath* p = mesh->findShortestPath(shape, loose[0], a, b))
        {
            ++inside;
            for (int32_t k = 0; k < p->size(); ++k)
            {
                EXPECT_LE(std::abs(p->position(k).x - a.x), 500);
                EXPECT_LE(std::abs(p->position(k).y - a.y), 500);
            }
            p->destroy();
        }
        // A goal outside the bounds is not searched for.
        const cPosition far = At(mesh, a.x > 1600 ? a.x - 700 : a.x + 700, a.y);
        EXPECT_EQ(mesh->findShortestPath(shape, loose[0], a, far), nullptr);
        loose[0]->clearQueryBounds();
    }
    EXPECT_GT(inside, 8);
}

TEST_F(PathEngineTest, TheCallBackBoundsEverySearch)
{
    // A maze of long walls across a 3200-unit square, with gaps at alternate ends.
    iMesh* mesh = Square(320, 10);
    iCollisionContext* walls = mesh->newContext();
    for (int i = 1; i < 8; ++i)
    {
        iShape* wall = Box(1500, 10, 0.0); // x -100..2900 or 300..3300: one gap each
        walls->addAgent(mesh->placeAgent(wall, At(mesh, i % 2 ? 1400 : 1800, i * 400)));
        wall->destroy();
    }
    iShape* s = Octagon(20);
    Prepare(mesh, s);
    const cPosition a = At(mesh, 1600, 200), b = At(mesh, 1600, 3000);
    iPath* full = mesh->findShortestPath(s, walls, a, b);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->position(full->size() - 1), b);
    EXPECT_GT(Length(full), 6 * 2000.0); // it winds through every gap

    // Never aborting: the call-back is asked regularly, less often at a lower frequency.
    CountdownCallBack patient;
    patient.countdown = 0;
    patient.frequency = 1;
    iPath* same = mesh->findShortestPath(s, walls, a, b, &patient);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->size(), full->size());
    const int32_t often = patient.calls;
    EXPECT_GT(often, 4);
    patient.calls = 0;
    patient.frequency = 4;
    mesh->findShortestPath(s, walls, a, b, &patient)->destroy();
    EXPECT_LE(patient.calls, often / 4 + 1);
    EXPECT_GE(patient.calls, often / 4 - 1);

    // Aborting after two calls: a part of the way, still free of the walls.
    CountdownCallBack hasty;
    hasty.frequency = 1;
    hasty.countdown = hasty.limit = 2;
    iPath* part = mesh->findShortestPath(s, walls, a, b, &hasty);
    EXPECT_EQ(hasty.calls, 2);
    ASSERT_NE(part, nullptr);
    EXPECT_NE(part->position(part->size() - 1), b);
    EXPECT_EQ(part->position(0), a);
    ExpectFree(SceneOf(walls, s), part, "partial path");
    // The same budget for paths away.
    hasty.calls = 0;
    hasty.countdown = 2;
    iPath* away = mesh->findPathAway(s, walls, a, a, 2600, &hasty);
    EXPECT_EQ(hasty.calls, 2);
    if (away)
    {
        ExpectFree(SceneOf(walls, s), away, "partial path away");
    }
}

TEST_F(GeneratedMap, PathsAwayLeadFarEnough)
{
    Build(31);
    int found = 0;
    for (int i = 0; i < 20; ++i)
    {
        iShape* shape = shapes[size_t(i % 3)];
        const cPosition a = FreePoint(shape, loose[1]);
        const cPosition from = At(mesh, a.x + r(101) - 50, a.y + r(101) - 50);
        iPath* p = mesh->findPathAway(shape, loose[1], a, from, 600);
        if (!p)
            continue;
        ++found;
        const cPosition e = p->position(p->size() - 1);
        EXPECT_GE(std::hypot(double(e.x - from.x), double(e.y - from.y)), 600.0);
        EXPECT_EQ(p->position(0), a);
        ExpectFree(SceneOf(loose[1], shape), p, "path away");
        p->destroy();
    }
    EXPECT_GT(found, 15);
    // Already far enough: a path of the one point.
    const cPosition a = FreePoint(shapes[0], loose[1]);
    iPath* stay = mesh->findPathAway(shapes[0], loose[1], a, a, 0);
    ASSERT_NE(stay, nullptr);
    EXPECT_EQ(stay->size(), 1);
}

TEST_F(PathEngineTest, ClosestFreePointIsTheNearestOutsideTheObstacle)
{
    iMesh* mesh = Square(100, 10);
    iShape* box = Box(40, 15, 0.4);
    iShape* s = Octagon(20);
    iCollisionContext* context = mesh->newContext();
    context->addAgent(mesh->placeAgent(box, At(mesh, 500, 500)));
    const Scene scene = SceneOf(context, s);
    for (auto [x, y] : {std::pair{500, 500}, {510, 495}, {470, 520}, {530, 480}})
    {
        const cPosition p = At(mesh, x, y);
        ASSERT_TRUE(PointBlocked(scene, x, y));
        const cPosition c = mesh->findClosestUnobstructedPoint(s, context, p, 200);
        ASSERT_GE(c.cell, 0);
        EXPECT_FALSE(PointBlocked(scene, c.x, c.y));
        // No free point with whole coordinates lies nearer by more than the rounding.
        const double d = std::hypot(double(c.x - x), double(c.y - y)) - 2.0;
        for (int32_t v = y - 90; v <= y + 90; ++v)
        {
            for (int32_t u = x - 90; u <= x + 90; ++u)
            {
                if (std::hypot(double(u - x), double(v - y)) < d)
                {
                    ASSERT_TRUE(PointBlocked(scene, u, v)) << u << "," << v;
                }
            }
        }
    }
    // Free already: the point itself. Too far to reach a free point: none.
    EXPECT_EQ(mesh->findClosestUnobstructedPoint(s, context, At(mesh, 100, 100), 50), At(mesh, 100, 100));
    EXPECT_EQ(mesh->findClosestUnobstructedPoint(s, context, At(mesh, 500, 500), 10).cell, -1);
    // Within query bounds only.
    context->setQueryBounds(400, 400, 600, 510);
    const cPosition bounded = mesh->findClosestUnobstructedPoint(s, context, At(mesh, 500, 500), 300);
    ASSERT_GE(bounded.cell, 0);
    EXPECT_LE(bounded.y, 510);
}

TEST_F(PathEngineTest, CurvedPathsRoundTheirCornersWhereThereIsRoom)
{
    iMesh* mesh = Square(200, 10);
    iShape* s = Octagon(20);
    Prepare(mesh, s);
    iAgent* walker = mesh->placeAgent(s, At(mesh, 200, 200));
    iCollisionContext* context = mesh->newContext();
    iPath* base = MakePath(mesh, {{200, 200}, {200, 800}, {800, 800}, {800, 300}});
    ASSERT_NE(base, nullptr);
    iPath* curve = walker->generateCurvedPath(base, context, 100, 0, 20, 0.15f, 0.15f);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(base->size(), 4); // the base path is left as it was
    EXPECT_GT(curve->size(), 10);
    EXPECT_EQ(curve->position(0), base->position(0));
    EXPECT_EQ(curve->position(curve->size() - 1), base->position(3));
    EXPECT_LT(Length(curve), Length(base));
    EXPECT_GT(curve->position(1).x, 200); // it leaves along the start direction (x), not up
    bool hasCorner = false;
    for (int32_t k = 0; k < curve->size(); ++k)
        hasCorner = hasCorner || (curve->position(k).x == 200 && curve->position(k).y == 800);
    EXPECT_FALSE(hasCorner);

    // An obstacle hugging the first corner: that corner stays sharp, the rest is still free.
    iShape* post = Box(30, 30, 0.0);
    context->addAgent(mesh->placeAgent(post, At(mesh, 260, 740)));
    iPath* tight = walker->generateCurvedPath(base, context, 0, 0, 20, 0.15f, 0.15f);
    ASSERT_NE(tight, nullptr);
    hasCorner = false;
    for (int32_t k = 0; k < tight->size(); ++k)
        hasCorner = hasCorner || (tight->position(k).x == 200 && tight->position(k).y == 800);
    EXPECT_TRUE(hasCorner);
    ExpectFree(SceneOf(context, s, walker), tight, "curved path");
    EXPECT_GT(tight->size(), 6); // the other corners are still round
    // A call carries nothing over from the one before: after a different curve, the same call
    // gives the same points again.
    ASSERT_NE(walker->generateCurvedPath(base, context, 100, 0, 7, 0.4f, 0.3f), nullptr);
    iPath* again = walker->generateCurvedPath(base, context, 0, 0, 20, 0.15f, 0.15f);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->size(), tight->size());
    for (int32_t k = 0; k < tight->size(); ++k)
        EXPECT_EQ(again->position(k), tight->position(k)) << "point " << k;
    // Degenerate input: no path, or one point, comes back as it is.
    EXPECT_EQ(walker->generateCurvedPath(nullptr, context, 0, 0, 20, 0.15f, 0.15f), nullptr);
    iPath* single = MakePath(mesh, {{200, 200}});
    EXPECT_EQ(walker->generateCurvedPath(single, context, 0, 0, 20, 0.15f, 0.15f)->size(), 1);
}

TEST_F(PathEngineTest, AdvancingAlongAPathCarriesTheFraction)
{
    iMesh* mesh = Square(200, 10);
    iShape* s = Octagon(20);
    iAgent* walker = mesh->placeAgent(s, At(mesh, 100, 100));
    iCollisionContext* context = mesh->newContext();
    iPath* path = MakePath(mesh, {{100, 100}, {200, 100}, {200, 300}});
    float fx = 0.0f, fy = 0.0f;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(walker->advanceAlongPath(path, 0.3f, context, fx, fy), nullptr);
    EXPECT_EQ(walker->getPosition().x, 103);
    EXPECT_NEAR(walker->getPosition().x + fx, 103.0, 1e-4);
    EXPECT_EQ(path->position(0), walker->getPosition());
    EXPECT_EQ(path->size(), 3);
    // Round the corner: the passed point is dropped.
    EXPECT_EQ(walker->advanceAlongPath(path, 147.0f, context, fx, fy), nullptr);
    EXPECT_EQ(path->size(), 2);
    EXPECT_EQ(walker->getPosition(), At(mesh, 200, 150));
    EXPECT_NEAR(fy, 0.0f, 1e-3);

    // Something in the way: nothing moves and the obstacle is named.
    iShape* post = Box(20, 20, 0.0);
    iAgent* blocker = mesh->placeAgent(post, At(mesh, 200, 250));
    blocker->setUserData(77);
    context->addAgent(blocker);
    const cPosition before = walker->getPosition();
    iCollisionInfo* info = walker->advanceAlongPath(path, 100.0f, context, fx, fy);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->getCollidingAgent(), nullptr);
    EXPECT_EQ(info->getCollidingAgent()->getUserData(), 77);
    EXPECT_EQ(walker->getPosition(), before);
    EXPECT_EQ(path->size(), 2);
    EXPECT_EQ(path->position(0), before);
    // Cleared, the walk ends on the last point.
    context->removeAgent(blocker);
    EXPECT_EQ(walker->advanceAlongPath(path, 10000.0f, context, fx, fy), nullptr);
    EXPECT_EQ(walker->getPosition(), At(mesh, 200, 300));
    EXPECT_EQ(path->size(), 1);
    EXPECT_EQ(std::pair(fx, fy), std::pair(0.0f, 0.0f));
    EXPECT_EQ(walker->advanceAlongPath(path, 5.0f, context, fx, fy), nullptr); // nothing left
    EXPECT_EQ(walker->advanceAlongPath(nullptr, 5.0f, context, fx, fy), nullptr);
}
