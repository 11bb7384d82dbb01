// Path queries on a world of 129 × 129 grid points (cell size 200, so 25600 units a side) with
// 2000 turned obstacles (fences and buildings) in a fixed context and 500 octagon agents of the
// eight size classes that move every tick in a loose context including it. As in the game, an
// agent looks for its path in its own context: the fixed obstacles and the few agents it is
// linked with; the worst case looks in the loose context, among all 500 moving agents.
#include "platform/pathengine/PartitionedSquare.h"
#include "platform/pathengine/PathEngine.h"
#include "platform/win32/Random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int32_t kCellSize = 200;

struct CountdownCallBack : iQueryCallBack
{
    int32_t frequency = 5, limit = 10, countdown = 0;
    int32_t desiredCallBackFrequency() override { return frequency; }
    bool abort() override
    {
        if (countdown <= 0)
            return false;
        return --countdown == 0;
    }
};

struct World
{
    iPathEngine* root = nullptr;
    iMesh* mesh = nullptr;
    std::vector<iShape*> classes; // octagons of sizes 20, 40, ..., 160
    iCollisionContext* fixed = nullptr;
    iCollisionContext* loose = nullptr;
    std::vector<iAgent*> movers;
    std::vector<std::pair<double, double>> heading;
    std::vector<std::pair<cPosition, cPosition>> queries;
    std::vector<iShape*> queryShape;
    std::vector<iCollisionContext*> owns;
    platform::CrtRandom random{12345};

    iShape* Octagon(float size)
    {
        const int32_t q = int32_t(size) / 10;
        const int32_t v[] = {4, 10, 10, 4, 10, -4, 4, -10, -4, -10, -10, -4, -10, 4, -4, 10};
        int32_t c[16];
        for (int i = 0; i < 16; ++i)
            c[i] = v[i] * q;
        return root->newShape(8, c);
    }

    World()
    {
        root = DllExport_GetIPathEngine(nullptr);
        cPartitionedSquare square(0, 0, (kCellSize * 32) / 10, 40);
        const iFaceVertexMesh* content[] = {&square};
        const char* options[] = {"allowCollisionWithoutPreprocess", "true", "useIdentityMapping", "true", nullptr};
        mesh = root->buildMeshFromContent(content, 1, options);
        for (int i = 0; i < 8; ++i)
        {
            classes.push_back(Octagon(20.0f + 20.0f * i));
            mesh->generateCollisionPreprocessFor(classes.back(), nullptr);
            mesh->generatePathfindPreprocessFor(classes.back(), nullptr);
        }
        fixed = mesh->newContext();
        loose = mesh->newContext();
        loose->addIncludedContext(fixed);
        const int32_t side = 128 * kCellSize;
        auto r = [&](int32_t n) { return random.Next() % n; };
        // Obstacles: fences (half sizes 8..20 by 60..200) and buildings (40..150 by 40..150),
        // turned by a random angle.
        for (int i = 0; i < 2000; ++i)
        {
            const bool fence = i % 10 < 7;
            const double c = fence ? 8 + r(13) : 40 + r(111), d = fence ? 60 + r(141) : 40 + r(111);
            const double a = r(360) * 3.14159265 / 180;
            int32_t v[8];
            const double corners[4][2] = {{c, d}, {c, -d}, {-c, -d}, {-c, d}};
            for (int k = 0; k < 4; ++k)
            {
                v[2 * k] = int32_t(corners[k][0] * std::cos(a) - corners[k][1] * std::sin(a));
                v[2 * k + 1] = int32_t(corners[k][0] * std::sin(a) + corners[k][1] * std::cos(a));
            }
            iShape* s = root->newShape(4, v);
            if (!s)
                continue;
            iAgent* obstacle = mesh->placeAgent(s, mesh->positionFor3DPoint(r(side), r(side), 10000000));
            s->destroy();
            fixed->addAgent(obstacle);
        }
        for (int i = 0; i < 500; ++i)
        {
            iShape* shape = classes[size_t(i % 8)];
            for (;;)
            {
                const cPosition p = mesh->positionFor3DPoint(r(side), r(side), 10000000);
                if (!mesh->testPointCollision(shape, loose, p))
                {
                    movers.push_back(mesh->placeAgent(shape, p));
                    loose->addAgent(movers.back());
                    const double a = r(360) * 3.14159265 / 180;
                    heading.emplace_back(std::cos(a), std::sin(a));
                    break;
                }
            }
        }
        // The fixed obstacles' preprocess for every class, as the collision system prepares it.
        for (iShape* shape : classes)
        {
            fixed->updateCollisionPreprocessFor(shape);
            fixed->updatePathfindingPreprocessFor(shape);
        }
        // Own contexts of the first 100 movers: the fixed obstacles and three other movers.
        for (size_t i = 0; i < 100; ++i)
        {
            iCollisionContext* own = mesh->newContext();
            own->addIncludedContext(fixed);
            for (size_t k = 1; k <= 3; ++k)
                own->addAgent(movers[(i + 37 * k) % movers.size()]);
            owns.push_back(own);
        }
        // 1000 queries between free points 50 to 180 cells apart, for the smaller classes.
        while (queries.size() < 1000)
        {
            iShape* shape = classes[queries.size() % 4];
            const cPosition a = mesh->positionFor3DPoint(r(side), r(side), 10000000);
            const cPosition b = mesh->positionFor3DPoint(r(side), r(side), 10000000);
            const double d = std::hypot(double(a.x - b.x), double(a.y - b.y)) / kCellSize;
            if (d < 50 || d > 180 || mesh->testPointCollision(shape, loose, a) ||
                mesh->testPointCollision(shape, loose, b))
                continue;
            queries.emplace_back(a, b);
            queryShape.push_back(shape);
        }
    }

    ~World() { root->deleteAllObjects(); }

    // One tick: every mover steps 8 units along its heading, turning when blocked.
    void Tick()
    {
        for (size_t i = 0; i < movers.size(); ++i)
        {
            const cPosition p = movers[i]->getPosition();
            const int32_t x = p.x + int32_t(std::lround(8 * heading[i].first));
            const int32_t y = p.y + int32_t(std::lround(8 * heading[i].second));
            int32_t cell = -1;
            if (!movers[i]->testCollisionTo_XY(loose, x, y, cell) && cell >= 0)
            {
                movers[i]->moveTo({x, y, cell});
            }
            else
            {
                const double a = random.Next() % 360 * 3.14159265 / 180;
                heading[i] = {std::cos(a), std::sin(a)};
            }
        }
    }
};

World& TheWorld()
{
    static World* world = new World();
    return *world;
}

void Counters(benchmark::State& state, int64_t found, int64_t asked, double cells)
{
    state.counters["found%"] = asked ? 100.0 * double(found) / double(asked) : 0.0;
    state.counters["cells/path"] = found ? cells / double(found) : 0.0;
}

// One path query per iteration through the 1000 pairs; the agents take a tick every second
// query (outside the timing). Argument 0: no call-back; 1: the game's call-back (every 5 steps,
// 10 calls). The own-context form asks as a mover, from where it stands, in its own context.
void PathQueries(benchmark::State& state, bool own)
{
    World& w = TheWorld();
    CountdownCallBack callBack;
    size_t k = 0;
    int64_t found = 0, asked = 0;
    double cells = 0.0;
    for (auto _ : state)
    {
        const size_t q = k % w.queries.size();
        auto [a, b] = w.queries[q];
        callBack.countdown = callBack.limit;
        iQueryCallBack* budget = state.range(0) ? &callBack : nullptr;
        iPath* path = nullptr;
        if (own)
        {
            iAgent* agent = w.movers[q % w.owns.size()];
            path = agent->findShortestPathTo(w.owns[q % w.owns.size()], b, budget);
            a = agent->getPosition();
        }
        else
        {
            path = w.mesh->findShortestPath(w.queryShape[q], w.loose, a, b, budget);
        }
        ++asked;
        if (path)
        {
            const cPosition e = path->position(path->size() - 1);
            if (e.x == b.x && e.y == b.y)
            {
                ++found;
                cells += path->getLength() / double(kCellSize);
            }
            path->destroy();
        }
        if (++k % 2 == 0)
        {
            state.PauseTiming();
            w.Tick();
            state.ResumeTiming();
        }
    }
    Counters(state, found, asked, cells);
}

void BM_PathInOwnContext(benchmark::State& state)
{
    PathQueries(state, true);
}
BENCHMARK(BM_PathInOwnContext)->Arg(0)->Arg(1)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_PathAmongAllMovers(benchmark::State& state)
{
    PathQueries(state, false);
}
BENCHMARK(BM_PathAmongAllMovers)->Arg(0)->Arg(1)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// Local queries as the state machines make them: bounds of 2000 around the asking mover (its
// influence radius), a target up to 1500 away on each axis, the game's call-back.
void BM_LocalPathInOwnContext(benchmark::State& state)
{
    World& w = TheWorld();
    CountdownCallBack callBack;
    size_t k = 0;
    int64_t found = 0, asked = 0;
    double cells = 0.0;
    for (auto _ : state)
    {
        const size_t m = k % w.owns.size();
        iAgent* agent = w.movers[m];
        iCollisionContext* own = w.owns[m];
        const cPosition p = agent->getPosition();
        const cPosition target = w.mesh->positionFor3DPoint(
            p.x + int32_t(w.random.Next() % 3001) - 1500, p.y + int32_t(w.random.Next() % 3001) - 1500, 10000000);
        own->setQueryBounds(p.x - 2000, p.y - 2000, p.x + 2000, p.y + 2000);
        callBack.countdown = callBack.limit;
        iPath* path = target.cell >= 0 ? agent->findShortestPathTo(own, target, &callBack) : nullptr;
        ++asked;
        if (path)
        {
            const cPosition e = path->position(path->size() - 1);
            if (e.x == target.x && e.y == target.y)
            {
                ++found;
                cells += path->getLength() / double(kCellSize);
            }
            path->destroy();
        }
        own->clearQueryBounds();
        if (++k % 10 == 0)
        {
            state.PauseTiming();
            w.Tick();
            state.ResumeTiming();
        }
    }
    Counters(state, found, asked, cells);
}
BENCHMARK(BM_LocalPathInOwnContext)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// One tick of the 500 moving agents (a line test and a move each).
void BM_AgentTick(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
        w.Tick();
}
BENCHMARK(BM_AgentTick)->Unit(benchmark::kMillisecond);

// A tick of the AI's path-finding load: the agents' tick, then 10 movers ask for a path in their
// own contexts with the game's call-back, 5 of them bounded to an influence radius of 2000
// around themselves (targets up to 1500 away), 5 to one of the far targets.
void BM_AiLoadPerTick(benchmark::State& state)
{
    World& w = TheWorld();
    CountdownCallBack callBack;
    size_t k = 0;
    for (auto _ : state)
    {
        w.Tick();
        for (int q = 0; q < 10; ++q, ++k)
        {
            const size_t m = k % w.owns.size();
            iAgent* agent = w.movers[m];
            iCollisionContext* own = w.owns[m];
            const cPosition p = agent->getPosition();
            cPosition target = w.queries[k % w.queries.size()].second;
            if (q % 2 == 0)
            {
                own->setQueryBounds(p.x - 2000, p.y - 2000, p.x + 2000, p.y + 2000);
                target = w.mesh->positionFor3DPoint(p.x + int32_t(w.random.Next() % 3001) - 1500,
                                                    p.y + int32_t(w.random.Next() % 3001) - 1500, 10000000);
            }
            callBack.countdown = callBack.limit;
            if (target.cell >= 0)
            {
                if (iPath* path = agent->findShortestPathTo(own, target, &callBack))
                    path->destroy();
            }
            own->clearQueryBounds();
        }
    }
}
BENCHMARK(BM_AiLoadPerTick)->Unit(benchmark::kMillisecond);
} // namespace
