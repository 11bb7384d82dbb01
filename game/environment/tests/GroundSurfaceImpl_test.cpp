#include "game/environment/GroundSurfaceImpl.h"
#include "game/environment/tests/SceneTestSupport.h"

#include "engine/collision/RayPicker.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

using scenetest::FlatGrid;

namespace
{
struct Ray
{
    NiPoint3 origin, direction;
    bool hit;
    NiPoint3 point;
};

void Check(GroundSurfaceImpl& surface, const Ray& ray)
{
    NiPoint3 point(7, 7, 7);
    bool hit = !ray.hit;
    surface.Intersect(point, ray.origin, ray.direction, hit);
    EXPECT_EQ(hit, ray.hit);
    EXPECT_NEAR(point.x, ray.point.x, 1e-4f);
    EXPECT_NEAR(point.y, ray.point.y, 1e-4f);
    EXPECT_NEAR(point.z, ray.point.z, 1e-4f);
}

// A flat square of tiles from (0, 0) to (20, 20) at height 3, moved by the node's translation.
NiPointer<NiNode> GroundAt(const NiPoint3& translation)
{
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiNode> tile = new NiNode;
    tile->AttachChild(FlatGrid(0, 0, 20, 20, 3, 10));
    tile->SetTranslate(translation);
    root->AttachChild(tile);
    return root;
}
} // namespace

TEST(GroundSurface, BeforeAnyGroundTheLevelZeroAnswersDownwardRays)
{
    GroundSurfaceImpl surface;
    const Ray rays[] = {
        {{0, 0, 100}, {0.6f, 0, -0.8f}, true, {75, 0, 0}},
        {{0, 0, 100}, {1, 0, -0.005f}, false, {0, 0, 0}},
        {{0, 0, 100}, {0, 0, 1}, false, {0, 0, 0}},
    };
    for (const Ray& ray : rays)
        Check(surface, ray);
}

TEST(GroundSurface, PicksTheGroundAndFallsBackToTheDefaultWorldHeight)
{
    WORLD().m_DefaultWorldHeight = 10.0f;
    GroundSurfaceImpl surface;
    NiPointer<NiNode> ground = GroundAt(NiPoint3(100, 0, 1));
    EXPECT_TRUE(surface.SetGround(ground));
    ASSERT_NE(surface.GetPicker(), nullptr);
    EXPECT_EQ(surface.GetPicker()->m_ePickType, RayPicker::FIND_FIRST);
    EXPECT_EQ(surface.GetPicker()->m_eCoordinateType, RayPicker::MODEL_COORDINATES);
    EXPECT_TRUE(surface.GetPicker()->m_bObserveAppCullFlag);
    const Ray rays[] = {
        // A hit: the tile's translation plus the point in its own coordinates.
        {{105, 5, 100}, {0, 0, -1}, true, {105, 5, 4}},
        // Misses: the default height, or nothing for a flat ray.
        {{0, 0, 100}, {0.6f, 0, -0.8f}, true, {67.5f, 0, 10}},
        {{0, 0, 100}, {1, 0, -0.005f}, false, {0, 0, 0}},
        // From below the tiles are not hit; the ray points up and gets nothing.
        {{105, 5, -50}, {0, 0, 1}, false, {0, 0, 0}},
    };
    for (const Ray& ray : rays)
        Check(surface, ray);

    // A new root: the old one is no longer picked.
    NiPointer<NiNode> other = GroundAt(NiPoint3(-100, 0, 0));
    surface.SetGround(other);
    EXPECT_EQ(surface.GetPicker()->GetTarget(), other);
    Check(surface, {{105, 5, 100}, {0, 0, -1}, true, {105, 5, 10}});
    Check(surface, {{-95, 5, 100}, {0, 0, -1}, true, {-95, 5, 3}});

    // Without the picker only the fall-back remains.
    surface.ReleasePicker();
    EXPECT_EQ(surface.GetPicker(), nullptr);
    EXPECT_EQ(surface.GetGround(), other);
    Check(surface, {{-95, 5, 100}, {0, 0, -1}, true, {-95, 5, 10}});
}
