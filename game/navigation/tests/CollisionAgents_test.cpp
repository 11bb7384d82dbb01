/*
 * Exercises the life of game objects in the collision system: joining and leaving, fixed and loose
 * obstacles, contexts of their own, stepping, turning and placing. The tests go through the
 * system's calls and then compare what must agree afterwards: the object's variables, its agent
 * and shape in the path library, the contexts that hold the agent, and the cell partition. An
 * object is prepared before it is added, because its size, rotation and collider list are read at
 * that moment.
 */
#include "game/navigation/tests/CollisionTestSupport.h"

#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "platform/pathengine/PathEngine.h"
#include "platform/pathengine/Root.h"

#include <cmath>

using collisiontest::CollisionFixture;

namespace
{
// Gives each test a fresh mesh of its own on top of the base fixture. InLoose and InFixed ask
// whether a kind's context holds the object's agent directly, so they make sense only while the
// object has an agent.
class AgentTest : public CollisionFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up before a world can be made in it.
        CollisionFixture::SetUp();
        MakeWorld(1, 33, 200); // 6400 units, 33 points a side
    }

    bool InLoose(const std::shared_ptr<GameObject>& o, const char* kind)
    {
        return collision().GetContext(kind, true)->includes(o->GetAgentHandle());
    }
    bool InFixed(const std::shared_ptr<GameObject>& o, const char* kind)
    {
        return collision().GetContext(kind, false)->includes(o->GetAgentHandle());
    }
};

// The found flag is dropped, so the caller cannot tell a missing variable from its value.
float Fine(const GameObject& o, int32_t id)
{
    bool found = false;
    return o.FindFloatVariable(id, found);
}
} // namespace

// Goes through the reasons for a refusal one by one, each with an object that differs from an
// accepted one in a single respect where possible.
TEST_F(AgentTest, AddRefusesWhatCannotBecomeAnAgent)
{
    CollisionSystemImpl& c = collision();
    auto zebra = Make("zebra", "animals", 1000.0f, 1000.0f, 20.0f, 35.0f);
    ASSERT_TRUE(c.AddGameObject(zebra));
    ASSERT_TRUE(zebra->GetAgentHandle());
    EXPECT_FLOAT_EQ(zebra->GetAgentRadius(), 23.0f);
    EXPECT_EQ(zebra->GetAgentHandle()->getUserData(), zebra->GetId());
    EXPECT_TRUE(c.HasGameObject(zebra->GetId()));
    // A second add is refused.
    EXPECT_FALSE(c.AddGameObject(zebra));

    auto small = Make("zebra", "animals", 1500.0f, 1000.0f, 20.0f, 10.0f);
    ASSERT_TRUE(c.AddGameObject(small));
    // The last size went from 35 to 10 and the radius stayed 23, so the radius does not follow
    // that size; only a size of 0, tried further down, is refused.
    EXPECT_FLOAT_EQ(small->GetAgentRadius(), 23.0f);

    // Cameras join only with gravity mode.
    auto camera = Make("zebra", "animals", 2000.0f, 1000.0f, 20.0f, 35.0f);
    camera->AddBoolVariable("camera", true);
    EXPECT_FALSE(c.AddGameObject(camera));
    *camera->FindBoolVariable(GRAVITYMODE) = true;
    // The same object is accepted once the flag is set, so a refusal leaves nothing behind that
    // blocks another try.
    EXPECT_TRUE(c.AddGameObject(camera));

    auto door = Make("door", "buildings", 2500.0f, 1000.0f, 20.0f, 35.0f);
    EXPECT_FALSE(c.AddGameObject(door)); // neither actor nor obstacle
    // The mesh ends at 6400, so there is no position under x = 9000.
    auto offMesh = Make("zebra", "animals", 9000.0f, 1000.0f, 20.0f, 35.0f);
    EXPECT_FALSE(c.AddGameObject(offMesh));
    auto flat = Make("zebra", "animals", 3000.0f, 1000.0f, 20.0f, 0.0f);
    EXPECT_FALSE(c.AddGameObject(flat));
    EXPECT_FALSE(c.AddGameObject(nullptr));

    // Shape corners are whole units: 0.5 is cut to 0 and the footprint has no width left.
    auto pebble = Make("rock", "buildings", 3500.0f, 1000.0f, 0.5f, 40.0f);
    // The log's length is taken first, so that only text written by this add is searched.
    const size_t before = collisiontest::LogText("console.log").size();
    EXPECT_FALSE(c.AddGameObject(pebble));
    EXPECT_NE(collisiontest::LogText("console.log")
                  .substr(before)
                  .find("collision system add failed: gameobject (rock/buildings) got no "
                        "bounding volume"),
              std::string::npos);
    EXPECT_FALSE(pebble->GetAgentHandle());
    EXPECT_FALSE(pebble->GetObstacleHandle());

    EXPECT_FALSE(c.RemoveGameObject(999999));

    // A refused obstacle keeps no shape alive in the library.
    auto* root = static_cast<platform::pathengine::Root*>(DllExport_GetIPathEngine(nullptr));
    // Counted before the add: the obstacle lies off the mesh, and whatever was made for it must be
    // released again when it is refused.
    const uint64_t live = root->LiveObjectCount();
    auto stray = Make("rock", "buildings", 9000.0f, 1000.0f, 40.0f, 40.0f);
    EXPECT_FALSE(c.AddGameObject(stray));
    EXPECT_EQ(root->LiveObjectCount(), live);
}

TEST_F(AgentTest, ObstacleShapeIsTheTurnedFootprintAndFixingMovesItBetweenFamilies)
{
    CollisionSystemImpl& c = collision();
    auto rock = Make("rock", "buildings", 2000.0f, 2000.0f, 100.0f, 50.0f);
    // Set before the add, since the shape is built from the rotation the object has then.
    rock->FindVec3Variable(ROTATION)->z = HALF_PI_TEST;
    ASSERT_TRUE(c.AddGameObject(rock));
    iShape* shape = rock->GetObstacleHandle();
    ASSERT_TRUE(shape);
    int32_t x = 0, y = 0;
    // A positive rotation turns (x, y) into (y, -x) at a quarter. Truncation can cost a unit,
    // hence the tolerance of 1.
    shape->vertex(0, x, y); // (100, 50) turned by a quarter: (50, -100), truncated
    EXPECT_NEAR(x, 50, 1);
    EXPECT_NEAR(y, -100, 1);
    for (const char* kind : {"animal", "visitor", "staff"})
    {
        EXPECT_TRUE(InLoose(rock, kind)) << kind;
        EXPECT_FALSE(InFixed(rock, kind)) << kind;
    }
    // The rock joins the three kinds above but not this one, so an obstacle does not enter each
    // kind's context.
    EXPECT_FALSE(InLoose(rock, "wanimal"));
    EXPECT_TRUE(CELLPARTITIONSYSTEM().HasObject(rock->GetId()));

    c.FixObject(rock);
    EXPECT_TRUE(rock->GetBoolVariable(GROUNDFIXED));
    EXPECT_TRUE(InFixed(rock, "animal"));
    // A fixed context is included by its loose one, but does not hold the agent itself.
    EXPECT_FALSE(c.GetContext("animal", true)->includes(rock->GetAgentHandle()));
    c.UnfixObject(rock);
    EXPECT_FALSE(rock->GetBoolVariable(GROUNDFIXED));
    EXPECT_TRUE(InLoose(rock, "animal"));
    EXPECT_FALSE(InFixed(rock, "animal"));

    // Fetched while the rock is still in it; the rock was its one agent, so the count must drop to
    // 0.
    iCollisionContext* loose = c.GetContext("animal", true);
    EXPECT_TRUE(c.RemoveGameObject(rock->GetId()));
    EXPECT_EQ(loose->getNumberOfAgents(), 0);
    EXPECT_FALSE(rock->GetAgentHandle());
    EXPECT_FALSE(rock->GetObstacleHandle());
    EXPECT_FALSE(CELLPARTITIONSYSTEM().HasObject(rock->GetId()));
}

TEST_F(AgentTest, OwnContextsAndColliderListsStaySymmetric)
{
    CollisionSystemImpl& c = collision();
    auto a = Make("zebra", "animals", 1000.0f, 1000.0f, 20.0f, 35.0f);
    auto b = Make("zebra", "animals", 1200.0f, 1000.0f, 20.0f, 35.0f);
    auto d = Make("zebra", "animals", 1400.0f, 1000.0f, 20.0f, 35.0f);
    // The partners are added first, so their agents and contexts exist when a's list is worked
    // through.
    ASSERT_TRUE(c.AddGameObject(b));
    ASSERT_TRUE(c.AddGameObject(d));
    ASSERT_TRUE(b->GetContextHandle());
    // The last id belongs to no object: it must neither stop the add nor keep the other two from
    // being linked.
    a->FindIdListVariable(COLLIDERLIST)->assign({b->GetId(), d->GetId(), 424242});
    ASSERT_TRUE(c.AddGameObject(a));
    for (const auto& other : {b, d})
    {
        EXPECT_TRUE(c.IsInObjectContext(a, other));
        EXPECT_TRUE(c.IsInObjectContext(other, a));
        // The partners started with empty lists; adding a wrote its id into theirs, so the link
        // can be found from either side.
        EXPECT_EQ(*other->FindIdListVariable(COLLIDERLIST), (std::vector<uint32_t>{a->GetId()}));
    }
    // Sharing a partner does not link the two with each other.
    EXPECT_FALSE(c.IsInObjectContext(b, d));
    // A query in a's own context meets b; a's own agent never.
    const cPosition atB = PositionOf(b);
    iCollisionContext* own = c.GetObjectContext(a, "animal", true);
    ASSERT_EQ(own, a->GetContextHandle());
    // The object's own context includes the kind's fixed context, although the loose one was asked
    // for: loose agents count only when they are linked.
    EXPECT_EQ(own->getIncludedContext(0), c.GetContext("animal", false));
    EXPECT_TRUE(a->GetAgentHandle()->testCollisionAt(own, atB));

    c.UnlinkObjectContexts(a, d);
    EXPECT_FALSE(c.IsInObjectContext(a, d));
    c.LinkObjectContexts(a, d);
    EXPECT_TRUE(c.IsInObjectContext(d, a));

    // Removing a empties its list and takes it out of its partners' lists and contexts.
    EXPECT_TRUE(c.RemoveGameObject(a->GetId()));
    EXPECT_TRUE(a->FindIdListVariable(COLLIDERLIST)->empty());
    for (const auto& other : {b, d})
    {
        EXPECT_TRUE(other->FindIdListVariable(COLLIDERLIST)->empty());
        EXPECT_EQ(other->GetContextHandle()->getNumberOfAgents(), 0);
    }
}

TEST_F(AgentTest, MoveObstacleStepsSlidesOnceAndKeepsTheCellInStep)
{
    CollisionSystemImpl& c = collision();
    auto zebra = Make("zebra", "animals", 1000.0f, 1000.0f, 20.0f, 35.0f);
    ASSERT_TRUE(c.AddGameObject(zebra));
    // The odd starting values show that the call itself clears the outputs.
    float dx = 9.0f, dy = 9.0f;
    uint32_t hit = 7;
    // Below one unit: nothing moves.
    EXPECT_TRUE(c.MoveObstacle(zebra, 0.4f, -0.7f, dx, dy, hit, "animal", false, false));
    EXPECT_EQ(PositionOf(zebra).x, 1000);
    EXPECT_EQ(dx, 0.0f);
    EXPECT_EQ(hit, 0u);

    // A free step: whole units to POSITION, the rest to the fine offsets.
    EXPECT_TRUE(c.MoveObstacle(zebra, 150.5f, 0.25f, dx, dy, hit, "animal", false, false));
    EXPECT_EQ(PositionOf(zebra).x, 1150);
    EXPECT_EQ(PositionOf(zebra).y, 1000);
    EXPECT_FLOAT_EQ(Fine(*zebra, FINEPOSX), 0.5f);
    EXPECT_FLOAT_EQ(Fine(*zebra, FINEPOSY), 0.25f);
    bool found = false;
    // The whole and fine parts add up again: 1150 + 0.5.
    EXPECT_FLOAT_EQ(zebra->FindVec3Variable(TRANSLATION, found).x, 1150.5f);
    const int32_t cell = zebra->FindIntVariable(CELL, found);
    EXPECT_EQ(cell, WORLD().GetCellIndexOfGridPos(1150, 1000));
    EXPECT_TRUE(CELLPARTITIONSYSTEM().HasOccupant(cell, zebra->GetId()));
    EXPECT_EQ(zebra->GetAgentHandle()->getPosition().x, 1150);
    // A test step changes nothing.
    EXPECT_TRUE(c.MoveObstacle(zebra, 100.0f, 0.0f, dx, dy, hit, "animal", false, true));
    EXPECT_EQ(PositionOf(zebra).x, 1150);

    // A wall in the way: the step slides along it once and reports the slid step.
    // (Without an own context a step meets the kind's fixed obstacles.)
    auto wall = Make("rock", "buildings", 1400.0f, 1000.0f, 50.0f, 400.0f);
    ASSERT_TRUE(c.AddGameObject(wall));
    // The wall reaches from x = 1350 to 1450, right where the step ends, but it is still loose and
    // the step passes. Fixing it next is what makes the same step fail.
    EXPECT_TRUE(c.MoveObstacle(zebra, 300.0f, 100.0f, dx, dy, hit, "animal", false, true));
    c.FixObject(wall);
    // The call fails without moving the object, and dx and dy now hold the slide for the caller to
    // try. The wall's face runs along y, so of (300, 100) nearly all of the 100 remains.
    EXPECT_FALSE(c.MoveObstacle(zebra, 300.0f, 100.0f, dx, dy, hit, "animal", false, false));
    EXPECT_EQ(hit, wall->GetId());
    EXPECT_EQ(PositionOf(zebra).x, 1150); // not moved
    // The blocked step clears the fine offsets left by the free step, 0.5 and 0.25.
    EXPECT_EQ(Fine(*zebra, FINEPOSX), 0.0f);
    EXPECT_EQ(Fine(*zebra, FINEPOSY), 0.0f);
    EXPECT_LT(std::fabs(dx), 10.0f); // almost all of the step runs along the wall
    EXPECT_GT(dy, 90.0f);
    // The slid step goes through.
    EXPECT_TRUE(c.MoveObstacle(zebra, dx, dy, dx, dy, hit, "animal", false, false));
    EXPECT_GT(PositionOf(zebra).y, 1090);
    EXPECT_FALSE(c.TestCollisionAtCurrentPosition(zebra, "animal", true));
    // Head-on: the step is blocked and its slide is nothing.
    EXPECT_FALSE(c.MoveObstacle(zebra, 300.0f, 0.0f, dx, dy, hit, "animal", false, false));
    EXPECT_FALSE(c.TestCollisionAtCurrentPosition(zebra, "animal", true));
}

TEST_F(AgentTest, RefreshTurnsObstaclesAndPutsThemBackIntoThePartitionAtOnce)
{
    CollisionSystemImpl& c = collision();
    auto loose = Make("rock", "buildings", 2000.0f, 2000.0f, 100.0f, 50.0f);
    auto fixed = Make("rock", "buildings", 3000.0f, 2000.0f, 100.0f, 50.0f);
    auto zebra = Make("zebra", "animals", 1000.0f, 1000.0f, 20.0f, 35.0f);
    ASSERT_TRUE(c.AddGameObject(loose));
    ASSERT_TRUE(c.AddGameObject(fixed));
    ASSERT_TRUE(c.AddGameObject(zebra));
    c.FixObject(fixed);
    // Makes sure the object was filed before the refresh, so that the later check speaks for the
    // refresh.
    ASSERT_TRUE(CELLPARTITIONSYSTEM().HasObject(fixed->GetId()));

    c.RefreshGameObject(loose, HALF_PI_TEST);
    int32_t x = 0, y = 0;
    loose->GetObstacleHandle()->vertex(0, x, y);
    // The same quarter turn as for an obstacle added with that rotation gives the same corner, so
    // the shape was built anew.
    EXPECT_NEAR(x, 50, 1);
    EXPECT_NEAR(y, -100, 1);
    EXPECT_TRUE(CELLPARTITIONSYSTEM().HasObject(loose->GetId()));
    EXPECT_TRUE(InLoose(loose, "animal"));

    iShape* before = fixed->GetObstacleHandle();
    c.RefreshGameObject(fixed, 1.0f);
    EXPECT_EQ(fixed->GetObstacleHandle(), before); // a fixed obstacle keeps its agent
    EXPECT_TRUE(CELLPARTITIONSYSTEM().HasObject(fixed->GetId()));
    bool found = false;
    // The new heading is stored for a fixed obstacle too, even though its shape stays the same.
    EXPECT_FLOAT_EQ(fixed->FindVec3Variable(ROTATION, found).z, 1.0f);

    c.RefreshGameObject(zebra, -HALF_PI_TEST);
    // Minus a quarter turn is stored as three quarters: a full turn is added to bring it out of
    // the negative.
    EXPECT_NEAR(zebra->FindVec3Variable(ROTATION, found).z, 3.0f * HALF_PI_TEST, 1e-5f);
}

TEST_F(AgentTest, PlaceObjectAgentMovesAgentsAndPlacesObjectsWithout)
{
    CollisionSystemImpl& c = collision();
    auto zebra = Make("zebra", "animals", 1000.0f, 1000.0f, 20.0f, 35.0f);
    ASSERT_TRUE(c.AddGameObject(zebra));
    // The coordinates are cut to whole units, 2000 and 2100, before the mesh position is looked
    // up; the height is taken as given.
    EXPECT_TRUE(c.PlaceObjectAgent(zebra, 2000.7f, 2100.2f, 55.0f));
    EXPECT_EQ(PositionOf(zebra), c.PositionAt(2000.0f, 2100.0f));
    EXPECT_EQ(zebra->GetAgentHandle()->getPosition().x, 2000);
    bool found = false;
    EXPECT_FLOAT_EQ(zebra->FindVec3Variable(TRANSLATION, found).z, 55.0f);
    // There is no mesh at a negative x, so the placement is refused.
    EXPECT_FALSE(c.PlaceObjectAgent(zebra, -500.0f, 2100.0f, 0.0f));

    auto door = Make("door", "buildings", 0.0f, 0.0f, 20.0f, 20.0f);
    // The door was never added and has no agent, yet its position and translation are written all
    // the same.
    EXPECT_TRUE(c.PlaceObjectAgent(door, 3000.0f, 3100.0f, 7.0f));
    EXPECT_EQ(PositionOf(door).x, 3000);
    EXPECT_EQ(door->FindVec3Variable(TRANSLATION, found).y, 3100.0f);
}
