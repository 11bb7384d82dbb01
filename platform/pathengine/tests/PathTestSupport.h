#pragma once
// Helpers shared by the path-finding library's tests: a root with a recording error handler,
// shapes and meshes as the collision system makes them, and brute-force checks that do not go
// through the library's own lookups.
#include "platform/pathengine/Geometry.h"
#include "platform/pathengine/PartitionedSquare.h"
#include "platform/pathengine/PathEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace pathtest
{
struct RecordingHandler : iErrorHandler
{
    std::vector<std::string> entries; // "type: description"
    int32_t handle(const char* type, const char* description, const char* const*) override
    {
        entries.push_back(std::string(type) + ": " + description);
        return 0;
    }
};

struct StringStream : iOutputStream
{
    std::string text;
    void put(const char* data, uint32_t size) override { text.append(data, size); }
};

// A call-back that aborts after limit calls (the game's countdown) and counts its calls.
struct CountdownCallBack : iQueryCallBack
{
    int32_t frequency = 5;
    int32_t limit = 10;
    int32_t countdown = 0;
    int32_t calls = 0;
    int32_t desiredCallBackFrequency() override { return frequency; }
    bool abort() override
    {
        ++calls;
        if (countdown <= 0)
            return false;
        return --countdown == 0;
    }
};

// Every test starts from an empty library and leaves it empty.
class PathEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { root = DllExport_GetIPathEngine(&errors); }
    void TearDown() override
    {
        root->deleteAllObjects();
        root->setErrorHandler(nullptr);
    }

    // The collision system's octagon for an agent size.
    iShape* Octagon(float size)
    {
        const int32_t q = int32_t(size) / 10;
        const int32_t v[] = {4, 10, 10, 4, 10, -4, 4, -10, -4, -10, -10, -4, -10, 4, -4, 10};
        int32_t c[16];
        for (int i = 0; i < 16; ++i)
            c[i] = v[i] * q;
        return root->newShape(8, c);
    }
    // The collision system's obstacle footprint: (c, d), (c, -d), (-c, -d), (-c, d) turned.
    iShape* Box(double c, double d, double angle)
    {
        const double corners[4][2] = {{c, d}, {c, -d}, {-c, -d}, {-c, d}};
        int32_t v[8];
        for (int k = 0; k < 4; ++k)
        {
            v[2 * k] = int32_t(corners[k][0] * std::cos(angle) - corners[k][1] * std::sin(angle));
            v[2 * k + 1] = int32_t(corners[k][0] * std::sin(angle) + corners[k][1] * std::cos(angle));
        }
        return root->newShape(4, v);
    }
    // A square world of n × n partitions of the given spacing, with the start-up options.
    iMesh* Square(int32_t spacing, int32_t n)
    {
        cPartitionedSquare square(0, 0, spacing, n);
        const iFaceVertexMesh* content[] = {&square};
        const char* options[] = {"allowCollisionWithoutPreprocess", "true", "useIdentityMapping", "true", nullptr};
        return root->buildMeshFromContent(content, 1, options);
    }
    cPosition At(iMesh* mesh, int32_t x, int32_t y) { return mesh->positionFor3DPoint(x, y, 10000000); }
    void Prepare(iMesh* mesh, iShape* shape)
    {
        mesh->generateCollisionPreprocessFor(shape, nullptr);
        mesh->generatePathfindPreprocessFor(shape, nullptr);
    }
    // A 400 × 400 square prepared for an octagon of size 20, with one such agent standing at
    // (x, y) in a context of its own.
    struct WallScene
    {
        iMesh* mesh;
        iShape* shape;
        iAgent* wall;
        iCollisionContext* context;
    };
    WallScene WallAt(int32_t x, int32_t y)
    {
        iMesh* mesh = Square(100, 4);
        iShape* shape = Octagon(20);
        Prepare(mesh, shape);
        iAgent* wall = mesh->placeAgent(shape, At(mesh, x, y));
        iCollisionContext* context = mesh->newContext();
        context->addAgent(wall);
        return {mesh, shape, wall, context};
    }

    RecordingHandler errors;
    iPathEngine* root = nullptr;
};

// --- brute force --------------------------------------------------------------------------

inline platform::pathengine::Polygon PolygonOf(iShape* shape)
{
    std::vector<int32_t> c;
    for (int32_t i = 0; i < shape->size(); ++i)
    {
        int32_t x, y;
        shape->vertex(i, x, y);
        c.push_back(x);
        c.push_back(y);
    }
    return platform::pathengine::MakePolygon(c.data(), shape->size());
}

// Whether two convex polygons (clockwise) overlap with positive area: no axis of either
// separates them, touching counting as separated. b is taken moved by (dx, dy).
inline bool OverlapOpen(const std::vector<platform::pathengine::Point>& a,
                        const std::vector<platform::pathengine::Point>& b, int64_t dx = 0,
                        int64_t dy = 0)
{
    for (int which = 0; which < 2; ++which)
    {
        const auto& poly = which == 0 ? a : b;
        const size_t n = poly.size();
        for (size_t i = 0; i < n; ++i)
        {
            const auto& p = poly[i];
            const auto& q = poly[(i + 1) % n];
            const int64_t nx = int64_t(q.y) - p.y, ny = -(int64_t(q.x) - p.x); // an edge normal
            int64_t amin = INT64_MAX, amax = INT64_MIN, bmin = INT64_MAX, bmax = INT64_MIN;
            for (const auto& v : a)
            {
                const int64_t d = nx * v.x + ny * v.y;
                amin = std::min(amin, d);
                amax = std::max(amax, d);
            }
            for (const auto& v : b)
            {
                const int64_t d = nx * (v.x + dx) + ny * (v.y + dy);
                bmin = std::min(bmin, d);
                bmax = std::max(bmax, d);
            }
            if (amax <= bmin || bmax <= amin)
                return false;
        }
    }
    return true;
}

// An obstacle as the brute force sees it: its shape's polygon at its position.
struct Obstacle
{
    platform::pathengine::Polygon shape;
    cPosition at;
    const iAgent* agent = nullptr;
};

// The obstacles of a context (and those it includes) for one query shape.
struct Scene
{
    std::vector<Obstacle> obstacles;
    platform::pathengine::Polygon query;
    std::vector<platform::pathengine::Polygon> expanded; // each obstacle by the query shape
};

inline Scene SceneOf(iCollisionContext* context, iShape* query, const iAgent* except = nullptr,
                     bool withIncluded = true)
{
    Scene scene;
    scene.query = PolygonOf(query);
    auto add = [&](iCollisionContext* c)
    {
        for (int32_t i = 0; i < c->getNumberOfAgents(); ++i)
        {
            iAgent* a = c->getAgent(i);
            if (a == except)
                continue;
            scene.obstacles.push_back({PolygonOf(a->getShape()), a->getPosition(), a});
            scene.expanded.push_back(
                platform::pathengine::MinkowskiExpand(scene.obstacles.back().shape, scene.query));
        }
    };
    if (context)
    {
        add(context);
        for (int32_t i = 0; withIncluded && i < context->getNumberOfIncludedContexts(); ++i)
            add(context->getIncludedContext(i));
    }
    return scene;
}

// Both scenes' obstacles (for the same query shape).
inline Scene Merged(Scene a, const Scene& b)
{
    a.obstacles.insert(a.obstacles.end(), b.obstacles.begin(), b.obstacles.end());
    a.expanded.insert(a.expanded.end(), b.expanded.begin(), b.expanded.end());
    return a;
}

// The query shape at (x, y) overlaps an obstacle (positive area), by separating axes.
inline bool PointBlocked(const Scene& scene, int32_t x, int32_t y)
{
    for (const Obstacle& o : scene.obstacles)
    {
        if (OverlapOpen(o.shape.v, scene.query.v, int64_t(x) - o.at.x, int64_t(y) - o.at.y))
            return true;
    }
    return false;
}

// The query shape moved from a to b enters an obstacle expanded by it.
inline bool SegmentBlocked(const Scene& scene, const cPosition& a, const cPosition& b)
{
    for (size_t i = 0; i < scene.obstacles.size(); ++i)
    {
        const cPosition& at = scene.obstacles[i].at;
        if (platform::pathengine::SegmentEntersOpen(scene.expanded[i], int64_t(a.x) - at.x,
                                                    int64_t(a.y) - at.y, int64_t(b.x) - at.x,
                                                    int64_t(b.y) - at.y, nullptr, nullptr))
            return true;
    }
    return false;
}

inline double Length(const iPath* path)
{
    double l = 0;
    for (int32_t i = 1; i < path->size(); ++i)
        l += std::hypot(double(path->position(i).x - path->position(i - 1).x),
                        double(path->position(i).y - path->position(i - 1).y));
    return l;
}
} // namespace pathtest
