// Shapes, agents and collision contexts: what makes them, what refuses them and how long
// each lives.
#include "PathTestSupport.h"

#include "platform/pathengine/CollisionContext.h"
#include "platform/pathengine/Shape.h"

using pathtest::PathEngineTest;

TEST_F(PathEngineTest, OctagonsBelowSizeTenAreInvalid)
{
    const struct
    {
        float size;
        bool valid;
        int32_t reach; // the octagon's largest coordinate
    } cases[] = {{0.0f, false, 0}, {5.0f, false, 0}, {9.9f, false, 0},  {10.0f, true, 10},
                 {19.0f, true, 10}, {20.0f, true, 20}, {35.0f, true, 30}, {160.0f, true, 160}};
    for (const auto& c : cases)
    {
        const size_t before = errors.entries.size();
        iShape* s = Octagon(c.size);
        EXPECT_EQ(s != nullptr, c.valid) << c.size;
        EXPECT_EQ(errors.entries.size(), before + (c.valid ? 0 : 1)) << c.size;
        if (!s)
            continue;
        ASSERT_EQ(s->size(), 8);
        int32_t x, y;
        s->vertex(1, x, y);
        EXPECT_EQ(x, c.reach) << c.size;
        s->vertex(8, x, y); // outside: zero
        EXPECT_EQ(std::pair(x, y), std::pair(0, 0));
    }
    EXPECT_EQ(errors.entries.back(), "NonFatal: newShape: the vertices do not make a valid shape.");
    const int32_t square[] = {-10, -10, -10, 10, 10, 10, 10, -10};
    EXPECT_TRUE(root->shapeIsValid(4, square));
    EXPECT_TRUE(root->shapeIsValid(3, square)); // its first three corners make a triangle
    const int32_t anticlockwise[] = {-10, -10, 10, -10, 10, 10, -10, 10};
    EXPECT_FALSE(root->shapeIsValid(4, anticlockwise));
}

TEST_F(PathEngineTest, AgentsCarryUserDataAndStayOnTheMesh)
{
    iMesh* mesh = Square(100, 4);
    iShape* s = Octagon(20);
    iAgent* a = mesh->placeAgent(s, At(mesh, 50, 50));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getUserData(), 0);
    a->setUserData(-5);
    EXPECT_EQ(a->getUserData(), -5);
    a->setUserData(4000000000LL); // object ids are unsigned 32-bit numbers
    EXPECT_EQ(a->getUserData(), 4000000000LL);
    EXPECT_EQ(a->getMesh(), mesh);
    EXPECT_EQ(a->getShape(), s);

    // Off the mesh: refused, reported, nothing changes.
    const size_t before = errors.entries.size();
    EXPECT_EQ(mesh->placeAgent(s, cPosition{500, 50, -1}), nullptr);
    a->moveTo(cPosition{-3, 50, 0});
    EXPECT_EQ(a->getPosition(), At(mesh, 50, 50));
    EXPECT_EQ(errors.entries.size(), before + 2);
    // A stale cell is found again from the point.
    a->moveTo(cPosition{350, 60, 0});
    EXPECT_EQ(a->getPosition(), At(mesh, 350, 60));
}

TEST_F(PathEngineTest, ShapeOutlivesItsHandleWhileAgentsUseIt)
{
    iMesh* mesh = Square(100, 4);
    iShape* box = Box(20, 20, 0.0);
    iShape* probe = Octagon(10);
    iAgent* obstacle = mesh->placeAgent(box, At(mesh, 200, 200));
    iCollisionContext* context = mesh->newContext();
    context->addAgent(obstacle);
    box->destroy(); // the program drops its handle; the agent keeps the shape
    EXPECT_TRUE(mesh->testPointCollision(probe, context, At(mesh, 200, 200)));
    EXPECT_FALSE(mesh->testPointCollision(probe, context, At(mesh, 200, 240)));
    box->destroy(); // a second destroy of the same handle does nothing
    obstacle->destroy(); // and with the last agent the shape goes
    EXPECT_FALSE(mesh->testPointCollision(probe, context, At(mesh, 200, 200)));
}

// A context of many agents keeps a raster per query shape; the shape's end takes its rasters
// and preprocess marks from every context that kept them, also when another such context went
// first, and the searches that follow in the same contexts find the same ways.
TEST_F(PathEngineTest, AQueryShapeThatGoesLeavesNoRasterBehind)
{
    using platform::pathengine::AsContext;
    using platform::pathengine::AsShape;
    using platform::pathengine::kRasterThreshold;
    iMesh* mesh = Square(100, 20);
    iShape* post = Octagon(20);
    iShape* walker = Octagon(10);
    iShape* other = Octagon(10);
    Prepare(mesh, post);
    Prepare(mesh, walker);
    Prepare(mesh, other);
    // Three contexts, each a wall of posts across the map with a gap at its own height.
    iCollisionContext* walls[3];
    for (int k = 0; k < 3; ++k)
    {
        walls[k] = mesh->newContext();
        for (size_t i = 0; i < kRasterThreshold + 4; ++i)
        {
            const int32_t y = 60 * int32_t(i);
            if (y >= 400 + 400 * k && y <= 480 + 400 * k)
                continue;
            walls[k]->addAgent(mesh->placeAgent(post, At(mesh, 1000, y)));
        }
    }
    const uint64_t gone = AsShape(walker)->id();
    const uint64_t kept = AsShape(other)->id();
    auto length = [&](iShape* shape, iCollisionContext* context)
    {
        iPath* path = mesh->findShortestPath(shape, context, At(mesh, 200, 1000),
                                             At(mesh, 1800, 1000), nullptr);
        const int32_t n = path ? path->size() : -1;
        if (path)
            path->destroy();
        return n;
    };
    int32_t before[3];
    for (int k = 0; k < 3; ++k)
    {
        walls[k]->updateCollisionPreprocessFor(walker);
        walls[k]->updatePathfindingPreprocessFor(walker);
        walls[k]->updatePathfindingPreprocessFor(other);
        ASSERT_TRUE(AsContext(walls[k])->KeepsRaster(gone)) << k;
        before[k] = length(other, walls[k]);
        EXPECT_GT(before[k], 2) << k; // round the wall through its gap
    }
    walls[1]->destroy();
    walker->destroy(); // no agent uses it: the shape goes
    for (int k : {0, 2})
    {
        EXPECT_FALSE(AsContext(walls[k])->KeepsRaster(gone)) << k;
        EXPECT_TRUE(AsContext(walls[k])->KeepsRaster(kept)) << k;
        // An agent moved after the shape went changes only the rasters still kept.
        walls[k]->getAgent(0)->moveTo(At(mesh, 1000, 20));
        EXPECT_EQ(length(other, walls[k]), before[k]) << k;
    }
    other->destroy();
    EXPECT_FALSE(AsContext(walls[0])->KeepsRaster(kept));
}

TEST_F(PathEngineTest, ContextsKeepTheirAgentsInOrderAndIncludeOtherContexts)
{
    iMesh* mesh = Square(100, 4);
    iShape* s = Octagon(20);
    iAgent* agents[4];
    for (int i = 0; i < 4; ++i)
        agents[i] = mesh->placeAgent(s, At(mesh, 50 + 90 * i, 50));
    iCollisionContext* fixed = mesh->newContext();
    iCollisionContext* loose = mesh->newContext();
    for (iAgent* a : agents)
        fixed->addAgent(a);
    fixed->addAgent(agents[1]); // already held: ignored
    EXPECT_EQ(fixed->getNumberOfAgents(), 4);
    fixed->removeAgent(agents[1]);
    EXPECT_EQ(fixed->getAgent(0), agents[0]);
    EXPECT_EQ(fixed->getAgent(1), agents[2]);
    EXPECT_EQ(fixed->getAgent(2), agents[3]);
    EXPECT_EQ(fixed->getAgent(3), nullptr);
    EXPECT_EQ(fixed->getAgent(-1), nullptr);
    fixed->removeAgent(agents[1]); // not held: ignored

    loose->addAgent(agents[1]);
    loose->addIncludedContext(fixed);
    loose->addIncludedContext(fixed); // once only
    EXPECT_EQ(loose->getNumberOfIncludedContexts(), 1);
    EXPECT_EQ(loose->getIncludedContext(0), fixed);
    EXPECT_EQ(loose->getIncludedContext(1), nullptr);
    EXPECT_FALSE(loose->includes(agents[0])); // inclusion does not make agents members
    // A query in the loose context meets both; one in the fixed context only its own.
    const cPosition near1 = At(mesh, 140, 60), near0 = At(mesh, 50, 60);
    EXPECT_TRUE(mesh->testPointCollision(s, loose, near1));
    EXPECT_TRUE(mesh->testPointCollision(s, loose, near0));
    EXPECT_FALSE(mesh->testPointCollision(s, fixed, near1));

    // A destroyed agent leaves every context; a destroyed context leaves those including it.
    agents[2]->destroy();
    EXPECT_EQ(fixed->getNumberOfAgents(), 2);
    fixed->destroy();
    EXPECT_EQ(loose->getNumberOfIncludedContexts(), 0);
    EXPECT_FALSE(mesh->testPointCollision(s, loose, near0));
    EXPECT_TRUE(mesh->testPointCollision(s, loose, near1));

    // Objects of another mesh are refused.
    iMesh* other = Square(100, 2);
    iCollisionContext* foreign = other->newContext();
    const size_t before = errors.entries.size();
    loose->addAgent(other->placeAgent(s, At(other, 50, 50)));
    loose->addIncludedContext(foreign);
    loose->addIncludedContext(loose);
    EXPECT_EQ(loose->getNumberOfAgents(), 1);
    EXPECT_EQ(loose->getNumberOfIncludedContexts(), 0);
    EXPECT_EQ(errors.entries.size(), before + 3);
    EXPECT_TRUE(agents[0]->testCollisionAt(foreign, At(mesh, 300, 300))); // refused: "collides"
}

TEST_F(PathEngineTest, ResultsOutliveWhatTheyName)
{
    const auto [mesh, s, wall, context] = WallAt(200, 200);
    int32_t cell;
    iCollisionInfo* info = mesh->firstCollision(s, context, At(mesh, 100, 200), 300, 200, cell);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getCollidingAgent(), wall);
    iPath* path = mesh->findShortestPath(s, context, At(mesh, 100, 200), At(mesh, 300, 200));
    ASSERT_NE(path, nullptr);
    wall->destroy();
    EXPECT_EQ(info->getCollidingAgent(), nullptr);
    mesh->destroy();
    EXPECT_GE(path->size(), 3); // a path is plain data: it stays readable
    EXPECT_EQ(path->position(0).x, 100);
    info->destroy();
    path->destroy();
    s->destroy();
    // deleteAllObjects (at the end of every test) frees whatever is still held.
    iMesh* again = Square(100, 2);
    again->placeAgent(Octagon(30), At(again, 50, 50));
    again->newContext()->addAgent(again->placeAgent(Octagon(20), At(again, 100, 100)));
}

TEST_F(PathEngineTest, CollisionQueriesNeedPreprocessUnlessTheMeshAllowsThem)
{
    cPartitionedSquare square(0, 0, 100, 4);
    const iFaceVertexMesh* content[] = {&square};
    iMesh* strict = root->buildMeshFromContent(content, 1, nullptr);
    iShape* s = Octagon(20);
    const cPosition p = At(strict, 200, 200);
    EXPECT_FALSE(strict->shapeCanCollide(s));
    const size_t before = errors.entries.size();
    EXPECT_TRUE(strict->testPointCollision(s, nullptr, p)); // refused: "collides"
    EXPECT_GT(errors.entries.size(), before);
    strict->generatePathfindPreprocessFor(s, nullptr); // needs the collision preprocess first
    EXPECT_FALSE(strict->shapeCanPathfind(s));
    strict->generateCollisionPreprocessFor(s, nullptr);
    EXPECT_FALSE(strict->testPointCollision(s, nullptr, p));
    EXPECT_EQ(strict->findShortestPath(s, nullptr, p, At(strict, 300, 300)), nullptr); // no path preprocess
    strict->generatePathfindPreprocessFor(s, nullptr);
    iPath* path = strict->findShortestPath(s, nullptr, p, At(strict, 300, 300));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->size(), 2);
    strict->releaseAllPreprocessFor(s);
    EXPECT_FALSE(strict->shapeCanCollide(s));
    EXPECT_FALSE(strict->shapeCanPathfind(s));
}

TEST_F(PathEngineTest, APathGivenBackLeavesNothingInTheNextOne)
{
    iMesh* mesh = Square(100, 4);
    iShape* s = Octagon(20);
    Prepare(mesh, s);
    iCollisionContext* context = mesh->newContext();
    context->addAgent(mesh->placeAgent(s, At(mesh, 200, 200)));
    iPath* around = mesh->findShortestPath(s, context, At(mesh, 100, 200), At(mesh, 300, 200));
    ASSERT_NE(around, nullptr);
    ASSERT_GE(around->size(), 3);
    around->destroy();
    iPath* straight = mesh->findShortestPath(s, context, At(mesh, 100, 50), At(mesh, 300, 60));
    ASSERT_NE(straight, nullptr);
    ASSERT_EQ(straight->size(), 2);
    EXPECT_EQ(straight->position(1).x, 300);
    EXPECT_EQ(straight->position(1).y, 60);
    EXPECT_EQ(straight->getLength(), 200u);
    iPath* still = mesh->findShortestPath(s, context, At(mesh, 100, 50), At(mesh, 100, 50));
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->size(), 1);
    EXPECT_EQ(straight->size(), 2); // two paths held at once stay apart
}

TEST_F(PathEngineTest, ACollisionResultGivenBackLeavesNothingInTheNextOne)
{
    const auto [mesh, s, wall, context] = WallAt(200, 200);
    int32_t cell = -1;
    iCollisionInfo* first = mesh->firstCollision(s, context, At(mesh, 100, 200), 300, 200, cell);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->getCollidingAgent(), wall);
    first->destroy();
    // The next result meets the mesh's edge: it names no agent, and its line is the edge.
    iCollisionInfo* edge = mesh->firstCollision(s, context, At(mesh, 100, 50), 100, -100, cell);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->getCollidingAgent(), nullptr);
    int32_t x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    edge->getCollidingLine(x0, y0, x1, y1);
    EXPECT_EQ(y0, 0);
    EXPECT_EQ(y1, 0);
    // Two results held at once stay apart; the agent's going reaches the one that names it.
    iCollisionInfo* again = mesh->firstCollision(s, context, At(mesh, 100, 200), 300, 200, cell);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getCollidingAgent(), wall);
    EXPECT_EQ(edge->getCollidingAgent(), nullptr);
    edge->destroy();
    wall->destroy();
    EXPECT_EQ(again->getCollidingAgent(), nullptr);
    again->destroy();
}

TEST_F(PathEngineTest, LineQueriesSeeAnAgentWhereItHasMovedTo)
{
    // Enough agents in the context for the queries to look them up by area.
    iMesh* mesh = Square(100, 8);
    iShape* s = Octagon(10);
    Prepare(mesh, s);
    iCollisionContext* context = mesh->newContext();
    for (int32_t k = 0; k < 20; ++k)
        context->addAgent(mesh->placeAgent(s, At(mesh, 700, 40 + 30 * k)));
    iAgent* mover = mesh->placeAgent(s, At(mesh, 200, 200));
    context->addAgent(mover);
    // Steps a little longer than the agent and the query shape reach together: most keep the
    // agent within the same part of the mesh.
    for (int32_t y = 100; y <= 400; y += 22)
    {
        mover->moveTo(At(mesh, 200, y));
        EXPECT_TRUE(mesh->testLineCollision(s, context, At(mesh, 100, y), At(mesh, 300, y))) << y;
        EXPECT_FALSE(mesh->testLineCollision(s, context, At(mesh, 100, y - 40), At(mesh, 300, y - 40)))
            << y;
    }
}
