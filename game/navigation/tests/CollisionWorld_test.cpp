// Actors walking every tick on generated worlds full of obstacles.
#include "game/navigation/tests/CollisionTestSupport.h"

#include "game/shell/EventData.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/IntersectLineSurface.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "platform/pathengine/PathEngine.h"
#include "platform/win32/Random.h"

#include <string>
#include <vector>

using collisiontest::CollisionFixture;

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

// An actor with the kind string that Run passes to its collision queries. The pointer refers to a
// string literal, so it stays valid for as long as the actor is used.
struct Actor
{
    ObjectPtr object;
    const char* kind;
};

class WorldRunTest : public CollisionFixture
{
protected:
    // One run: obstacles and actors placed from the seed, then ticks of walking along paths
    // (and, for every third actor, direct steps). Returns every actor's position after each
    // tick; any overlap fails the test.
    std::vector<cPosition> Run(uint32_t seed, int32_t ticks)
    {
        // Each run starts without the objects of the one before, so a second run with the same
        // seed meets the same world and can be compared with the first.
        GAMEOBJECTMANAGER().DestroyAllObjects();
        MakeWorld(1, 33, 200);
        CollisionSystemImpl& c = collision();
        platform::CrtRandom random(seed);
        // Draws whole numbers from low up to high - 1. Each draw advances the one random sequence
        // of the run, so adding or removing a draw anywhere shifts everything placed or steered
        // after it.
        auto coordinate = [&](int32_t low, int32_t high) {
            return static_cast<float>(low + random.Next() % (high - low));
        };
        for (int32_t i = 0; i < 40; ++i)
        {
            ObjectPtr rock = Make("rock", "buildings", coordinate(300, 6100), coordinate(300, 6100),
                                  coordinate(30, 200), coordinate(30, 200));
            // 0 to 627 divided by 100 gives 0 to 6.27, just under a full turn in radians.
            rock->FindVec3Variable(ROTATION)->z = coordinate(0, 628) / 100.0f;
            EXPECT_TRUE(c.AddGameObject(rock));
            c.FixObject(rock);
        }
        const char* kinds[3][3] = {{"zebra", "animals", "animal"},
                                   {"keeper", "animals", "staff"},
                                   {"guest", "visitors", "visitor"}};
        std::vector<Actor> actors;
        for (int32_t i = 0; i < 24; ++i)
        {
            // The kinds repeat every three actors, so actor i - 3 is the previous one of the same
            // kind. With i / 3 odd the two form a pair: 3 lists 0 and 9 lists 6, while 6 starts a
            // new pair and lists nobody.
            const auto& k = kinds[i % 3];
            ObjectPtr o = Make(k[0], k[1], coordinate(200, 6200), coordinate(200, 6200), 20.0f,
                               coordinate(20, 60));
            // Pairs of actors of a kind meet each other through their own contexts.
            if (i >= 3)
            {
                const Actor& partner = actors[static_cast<size_t>(i - 3)];
                if ((i / 3) % 2 == 1)
                    o->FindIdListVariable(COLLIDERLIST)->push_back(partner.object->GetId());
            }
            EXPECT_TRUE(c.AddGameObject(o));
            cPosition free;
            // A free point is sought for an actor standing on an obstacle, and also for one whose
            // own context already holds agents, however far away they are.
            if (c.TestCollisionAtCurrentPosition(o, k[2], false) ||
                c.GetObjectContext(o, k[2], true)->getNumberOfAgents() > 0)
            {
                EXPECT_TRUE(c.FindClosestFreePoint(o, free, 3000.0f, k[2], false));
                c.SetAgentPosition(o, free);
            }
            actors.push_back({o, k[2]});
        }
        // Partners placed on top of each other move apart first.
        for (const Actor& a : actors)
        {
            // This pass needs all actors in place: an earlier actor's partner did not exist yet
            // when that actor was put down.
            iCollisionContext* own = c.GetObjectContext(a.object, a.kind, true);
            if (a.object->GetAgentHandle()->testCollisionAt(own, PositionOf(a.object)))
            {
                // The path is used only for its end point. It is not handed to the object as in
                // the tick loop, so it has to be destroyed here, after its end has been read.
                iPath* away = c.FindPathAway(a.object, PositionOf(a.object), 200.0f, a.kind, true);
                bool found = false;
                if (away)
                    c.SetAgentPosition(a.object, CollisionSystemImpl::GetPathEnd(away, found));
                if (away)
                    away->destroy();
            }
        }

        std::vector<cPosition> trace;
        // A tick moves the actors one after another, updates the system once and only then checks
        // them. The trace grows by 24 positions a tick in a fixed order, which the test below
        // relies on.
        for (int32_t tick = 0; tick < ticks; ++tick)
        {
            for (size_t i = 0; i < actors.size(); ++i)
            {
                const Actor& a = actors[i];
                uint32_t hit = 0;
                if (i % 3 == 2)
                {
                    float dx = 0.0f, dy = 0.0f;
                    const float sx = coordinate(-30, 30), sy = coordinate(-30, 30);
                    // When the step fails but leaves something in dx and dy, that remainder is
                    // tried once as a second step.
                    if (!c.MoveObstacle(a.object, sx, sy, dx, dy, hit, a.kind, true, false) &&
                        (dx != 0.0f || dy != 0.0f))
                        c.MoveObstacle(a.object, dx, dy, dx, dy, hit, a.kind, true, false);
                }
                else
                {
                    if (!GameObjectHasPath(a.object))
                    {
                        // The parameters are raised for this one query and put back to 0 right
                        // after it, so the actors that follow do not run under them.
                        c.SetUpdateParameters(1500.0f, cPosition{});
                        const cPosition target =
                            c.PositionAt(coordinate(100, 6300), coordinate(100, 6300));
                        a.object->SetPath(c.FindPath(target, a.object, a.kind, true));
                        c.SetUpdateParameters(0.0f, cPosition{});
                        if (a.object->GetPath())
                            c.SetObjectPathTo(a.object, true, a.kind, true, 20, 0.15f, 0.15f);
                    }
                    // Dropping a path that is no longer free makes the actor look for a new target
                    // on its next turn.
                    if (!c.TestPathFree(a.object, 25.0f, hit, a.kind, true))
                        a.object->SetPath(nullptr);
                }
            }
            c.Update(EventData{});
            for (const Actor& a : actors)
            {
                const cPosition p = PositionOf(a.object);
                trace.push_back(p);
                // The object and its agent each hold a position. They must agree exactly after
                // every update, without a tolerance.
                EXPECT_EQ(a.object->GetAgentHandle()->getPosition(), p);
                // Never inside an obstacle, never on a partner.
                EXPECT_FALSE(c.TestCollisionAtCurrentPosition(a.object, a.kind, false))
                    << "tick " << tick << " id " << a.object->GetId();
                iCollisionContext* own = a.object->GetContextHandle();
                EXPECT_FALSE(a.object->GetAgentHandle()->testCollisionAt(own, p))
                    << "tick " << tick << " id " << a.object->GetId();
            }
        }
        return trace;
    }
};
} // namespace

TEST_F(WorldRunTest, ActorsNeverOverlapObstaclesOrPartnersAndRunsRepeat)
{
    for (uint32_t seed : {7u, 1234u})
    {
        // Positions are compared exactly, so whatever varies between two runs of one seed, such as
        // an order taken from memory addresses, would fail here.
        const std::vector<cPosition> first = Run(seed, 60);
        const std::vector<cPosition> second = Run(seed, 60);
        EXPECT_EQ(first, second) << seed;
        // Something moved.
        size_t moved = 0;
        // Entry i - 24 is the same actor one tick earlier, so the first tick has nothing to
        // compare with. That leaves 59 x 24 = 1416 comparisons, of which more than 1440 / 4 = 360
        // must show a move.
        for (size_t i = 24; i < first.size(); ++i)
            moved += first[i] != first[i - 24] ? 1 : 0;
        EXPECT_GT(moved, first.size() / 4) << seed;
    }
}
