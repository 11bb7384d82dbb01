#include "game/navigation/tests/CollisionTestSupport.h"

#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "platform/pathengine/PathEngine.h"

#include <cmath>
#include <vector>

using collisiontest::CollisionFixture;

namespace
{
class QueryTest : public CollisionFixture
{
protected:
    void SetUp() override
    {
        CollisionFixture::SetUp();
        MakeWorld(1, 33, 200);
        zebra = Make("zebra", "animals", 1000.0f, 1000.0f, 20.0f, 35.0f);
        ASSERT_TRUE(collision().AddGameObject(zebra));
        // A wall between the zebra and (2000, 1000).
        wall = Make("rock", "buildings", 1500.0f, 1000.0f, 50.0f, 400.0f);
        ASSERT_TRUE(collision().AddGameObject(wall));
        collision().FixObject(wall);
    }

    std::shared_ptr<GameObject> zebra, wall;
};

// Whether every segment of the path keeps out of the agent's context obstacles.
bool PathKeepsClear(iAgent* agent, iCollisionContext* context, const iPath* path)
{
    for (int32_t i = 1; i < path->size(); ++i)
    {
        const cPosition from = path->position(i - 1), to = path->position(i);
        iMesh* mesh = agent->getMesh();
        if (mesh->testLineCollision(agent->getShape(), context, from, to))
            return false;
    }
    return true;
}
} // namespace

TEST_F(QueryTest, PathsGoAroundObstaclesWithinTheBudget)
{
    CollisionSystemImpl& c = collision();
    const cPosition target = c.PositionAt(2000.0f, 1000.0f);
    c.m_PathQueryFlag = false;
    iPath* path = c.FindPath(target, zebra, "animal", false);
    ASSERT_TRUE(path);
    EXPECT_TRUE(c.m_PathQueryFlag);
    EXPECT_GE(path->size(), 3);
    bool found = false;
    EXPECT_EQ(CollisionSystemImpl::GetPathEnd(path, found), target);
    EXPECT_TRUE(found);
    EXPECT_GT(CollisionSystemImpl::GetPathLength(path), 1000.0f);
    EXPECT_TRUE(PathKeepsClear(zebra->GetAgentHandle(), c.GetContext("animal", false), path));
    path->destroy();
    // The kind decides what stands in the way: the wall is not in the wanimal contexts.
    path = c.FindPath(target, zebra, "wanimal", false);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->size(), 2);
    path->destroy();

    // Call limit 0: no query at all; -1: unbounded.
    c.SetCallBackParameters(5, 0);
    c.m_PathQueryFlag = false;
    EXPECT_FALSE(c.FindPath(target, zebra, "animal", false));
    EXPECT_FALSE(c.FindPathAway(zebra, PositionOf(zebra), 300.0f, "animal", false));
    EXPECT_FALSE(c.m_PathQueryFlag);
    c.SetCallBackParameters(5, -1);
    path = c.FindPath(target, zebra, "animal", false);
    ASSERT_TRUE(path);
    path->destroy();
    // A budget of one question after one step stops the search short of the goal.
    c.SetCallBackParameters(1, 1);
    path = c.FindPath(target, zebra, "animal", false);
    if (path)
    {
        EXPECT_NE(CollisionSystemImpl::GetPathEnd(path, found), target);
        path->destroy();
    }
    // A target off the mesh, or no agent: null without asking.
    c.SetCallBackParameters(5, 10);
    c.m_PathQueryFlag = false;
    EXPECT_FALSE(c.FindPath(cPosition{2000, 1000, -1}, zebra, "animal", false));
    EXPECT_FALSE(c.FindPath(target, wall, "animal", false)); // obstacles cannot path-find
    EXPECT_FALSE(c.m_PathQueryFlag);
    // An own context without the flag set gives none.
    EXPECT_TRUE(c.GetObjectContext(zebra, "animal", true));
    EXPECT_FALSE(c.GetObjectContext(wall, "animal", true));
    EXPECT_FALSE(c.GetObjectContext(zebra, nullptr, true));
}

TEST_F(QueryTest, QueryBoundsConfineTheSearch)
{
    CollisionSystemImpl& c = collision();
    const cPosition target = c.PositionAt(2000.0f, 1000.0f);
    // Around the agent with half size 300 the way round the wall (which reaches 400 up and
    // down) lies outside the bounds: no full path.
    c.SetUpdateParameters(300.0f, cPosition{});
    iPath* path = c.FindPath(target, zebra, "animal", false);
    bool found = false;
    if (path)
    {
        EXPECT_NE(CollisionSystemImpl::GetPathEnd(path, found), target);
        path->destroy();
    }
    // A centre of its own: the bounds go round it.
    c.SetUpdateParameters(2000.0f, cPosition{1500, 1000, 0});
    path = c.FindPath(target, zebra, "animal", false);
    ASSERT_TRUE(path);
    EXPECT_EQ(CollisionSystemImpl::GetPathEnd(path, found), target);
    path->destroy();
    // Half size 0 clears the bounds again.
    c.SetUpdateParameters(0.0f, cPosition{});
    path = c.FindPath(target, zebra, "animal", false);
    ASSERT_TRUE(path);
    EXPECT_EQ(CollisionSystemImpl::GetPathEnd(path, found), target);
    path->destroy();
}

TEST_F(QueryTest, CollisionTestsNameTheirContext)
{
    CollisionSystemImpl& c = collision();
    const cPosition atWall = c.PositionAt(1480.0f, 1000.0f);
    EXPECT_TRUE(c.TestCollisionAt(zebra, atWall, "animal", false));
    EXPECT_TRUE(c.TestCollisionAt(zebra, atWall, "animal", true));
    EXPECT_FALSE(c.TestCollisionAt(zebra, atWall, "wanimal", true));
    EXPECT_FALSE(c.TestCollisionAt(zebra, atWall, "nothing", true));
    EXPECT_FALSE(c.TestCollisionAt(zebra, cPosition{1480, 1000, -1}, "animal", true));
    EXPECT_FALSE(c.TestCollisionAtCurrentPosition(zebra, "animal", true));
    // Against the wall's own shape, the wall being in the context.
    c.SetAgentPosition(zebra, c.PositionAt(1460.0f, 1000.0f));
    EXPECT_TRUE(c.TestCollisionAtCurrentPosition(zebra, "animal", false));
    EXPECT_TRUE(c.TestAgainstObstacleOf(zebra, wall, "animal", false));
    EXPECT_FALSE(c.TestAgainstObstacleOf(zebra, wall, "wanimal", false));
    EXPECT_TRUE(c.TestAgainstShape(wall, zebra->GetAgentHandle()->getShape(), PositionOf(zebra),
                                   "animal", false));
    EXPECT_FALSE(c.TestAgainstShape(wall, nullptr, PositionOf(zebra), "animal", false));
    // The closest free point lies just outside the expanded wall.
    cPosition free;
    ASSERT_TRUE(c.FindClosestFreePoint(zebra, free, 200.0f, "animal", false));
    EXPECT_EQ(free.x, 1430);
    EXPECT_EQ(free.y, 1000);
    EXPECT_FALSE(c.FindClosestFreePoint(zebra, free, 5.0f, "animal", false));
    EXPECT_EQ(free.cell, -1);
    // In front: along the heading.
    auto other = Make("zebra", "animals", 1700.0f, 1000.0f, 20.0f, 35.0f);
    *zebra->FindVec3Variable(TRANSLATION) = NiPoint3(1000.0f, 1000.0f, 0.0f);
    zebra->FindVec3Variable(ROTATION)->z = 0.0f;
    EXPECT_TRUE(c.IsInFront(zebra, other));
    zebra->FindVec3Variable(ROTATION)->z = 3.0f;
    EXPECT_FALSE(c.IsInFront(zebra, other));
    EXPECT_TRUE(c.IsInFront(zebra, zebra));
}

TEST_F(QueryTest, WalkingAlongAStoredPathCarriesTheFraction)
{
    CollisionSystemImpl& c = collision();
    const cPosition target = c.PositionAt(1000.0f, 2000.0f);
    uint32_t hit = 5;
    // Distance 0 touches nothing; no path is a free way.
    EXPECT_TRUE(c.TestPathFree(zebra, 0.0f, hit, "animal", false));
    EXPECT_EQ(hit, 5u);
    EXPECT_TRUE(c.TestPathFree(zebra, 10.0f, hit, "animal", false));
    EXPECT_EQ(hit, 0u);
    zebra->SetPath(c.FindPath(target, zebra, "animal", false));
    ASSERT_TRUE(zebra->GetPath());
    EXPECT_NEAR(c.GetPathHeading(zebra), 3.0f * HALF_PI_TEST, 1e-4f); // towards row + 1
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(c.TestPathFree(zebra, 10.25f, hit, "animal", false));
    EXPECT_EQ(PositionOf(zebra).y, 1041);
    bool found = false;
    EXPECT_NEAR(zebra->FindFloatVariable(FINEPOSY, found), 0.0f, 1e-3f);
    EXPECT_EQ(zebra->FindIntVariable(CELL, found), WORLD().GetCellIndexOfGridPos(1000, 1041));
    // Something steps into the way: blocked, with its id.
    auto blocker = Make("rock", "buildings", 1000.0f, 1300.0f, 100.0f, 50.0f);
    ASSERT_TRUE(c.AddGameObject(blocker));
    // A loose obstacle is not met through the own context, a fixed one is.
    EXPECT_TRUE(c.TestPathFree(zebra, 10.0f, hit, "animal", true));
    c.FixObject(blocker);
    EXPECT_FALSE(c.TestPathFree(zebra, 500.0f, hit, "animal", true));
    EXPECT_EQ(hit, blocker->GetId());
    EXPECT_EQ(PositionOf(zebra).y, 1051);

    // A curved path through the same points replaces the stored one (the search unbounded,
    // so that the way round the wall is found whole).
    c.RemoveGameObject(blocker->GetId());
    c.SetCallBackParameters(5, -1);
    zebra->SetPath(c.FindPath(c.PositionAt(2000.0f, 1000.0f), zebra, "animal", false));
    ASSERT_TRUE(zebra->GetPath());
    const int32_t corners = zebra->GetPath()->size();
    c.SetObjectPathTo(zebra, true, "animal", false, 20, 0.15f, 0.15f);
    ASSERT_TRUE(zebra->GetPath());
    EXPECT_GT(zebra->GetPath()->size(), corners);
    EXPECT_EQ(CollisionSystemImpl::GetPathEnd(zebra->GetPath(), found), c.PositionAt(2000.0f, 1000.0f));
}

TEST_F(QueryTest, PathAwayAndPointsAlongAHeading)
{
    CollisionSystemImpl& c = collision();
    iPath* away = c.FindPathAway(zebra, c.PositionAt(900.0f, 1000.0f), 300.0f, "animal", false);
    ASSERT_TRUE(away);
    bool found = false;
    const cPosition end = CollisionSystemImpl::GetPathEnd(away, found);
    EXPECT_GE(std::hypot(end.x - 900.0, end.y - 1000.0), 300.0);
    away->destroy();

    const cPosition start = PositionOf(zebra);
    EXPECT_EQ(c.PointAlongHeading(start, 1.0f, 0.5f), start);
    const cPosition ahead = c.PointAlongHeading(start, HALF_PI_TEST, 100.0f);
    EXPECT_EQ(ahead.x, 1000);
    EXPECT_EQ(ahead.y, 900);
    EXPECT_EQ(c.ClosestUnobstructedPoint(-50.0f, 1000.0f).x, 0);
    EXPECT_EQ(CollisionSystemImpl::GetPathEnd(nullptr, found).cell, -1);
    EXPECT_FALSE(found);
    EXPECT_EQ(CollisionSystemImpl::GetPathLength(nullptr), 0.0f);
}

TEST_F(QueryTest, GroundFollowingPointsAddBendsOnly)
{
    CollisionSystemImpl& c = collision();
    iPath* path = c.FindPath(c.PositionAt(1000.0f, 3000.0f), zebra, "wanimal", false);
    ASSERT_TRUE(path);
    ASSERT_EQ(path->size(), 2);
    std::vector<NiPoint3> points;
    // Flat ground: the two ends only.
    ASSERT_TRUE(c.TestGraphicObjectPlacement(path, points, 5.0f, 1.0f, 0.0f));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].y, 3000.0f);
    // With a long step every long step is sampled: 2000 / 500 = 4 pieces, the last ending on
    // the end point (left out), so 3 inner points.
    points.clear();
    ASSERT_TRUE(c.TestGraphicObjectPlacement(path, points, 5.0f, 1.0f, 500.0f));
    EXPECT_EQ(points.size(), 5u);
    EXPECT_FALSE(c.TestGraphicObjectPlacement(nullptr, points, 5.0f, 1.0f, 0.0f));
    EXPECT_FALSE(c.TestGraphicObjectPlacement(path, points, 5.0f, 0.0f, 0.0f));
    path->destroy();
}

namespace
{
TEST_F(QueryTest, MeshPositionBelowTruncatesTowardZeroAndAsksFromHighAbove)
{
    iMesh* mesh = collision().GetPathfindingMesh();
    ASSERT_NE(mesh, nullptr);
    struct Case
    {
        float x, y;
        int32_t ix, iy;
    };
    for (const Case& c : {Case{1010.7f, 1200.2f, 1010, 1200}, Case{10.7f, -3.2f, 10, -3},
                          Case{-0.9f, 500.9f, 0, 500}})
    {
        const cPosition below = collision().GetMeshPositionBelow(c.x, c.y);
        EXPECT_EQ(below, mesh->positionFor3DPoint(c.ix, c.iy, 10000000)) << c.x << "," << c.y;
    }
    EXPECT_GE(collision().GetMeshPositionBelow(1010.7f, 1200.2f).cell, 0);
    collision().Release();
    EXPECT_EQ(collision().GetMeshPositionBelow(1010.7f, 1200.2f).cell, -1);
}
} // namespace
