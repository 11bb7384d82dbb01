// Scenario "generated worlds": levels made from a seed, a meadow of 33 x 33 cells strewn with
// rocks of random size and turn, with walkers, keepers and visitors placed clear of them. Every
// actor that stands gets a new order to a point within 1000 units through the AI system's move
// command, and the navigation controller moves it every tick for a game day; the actors that
// meet are paired by the collider scan. On every tick no actor overlaps a rock or an actor it is
// paired with; the visitors carry out their orders as the other kinds do; two runs of one world
// give the same positions on every tick.
#include "game/ai/tests/ScenarioHarness.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/NavigationRequests.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "platform/pathengine/PathEngine.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

// Walkers and keepers move in contexts of their own; the visitors share one, enough of them to
// crowd it.
constexpr int32_t kRocks = 40, kActorsPerKind = 8, kVisitors = 40;
constexpr float kMapSize = 6400.0f;

struct Rock
{
    float x, y, halfX, halfY;
};

// A random number in [low, high) from the world's generator (std::minstd_rand is the same
// sequence everywhere).
float Draw(std::minstd_rand& random, int32_t low, int32_t high)
{
    return static_cast<float>(low +
                              static_cast<int32_t>(random() % static_cast<uint32_t>(high - low)));
}

// The level source of the world of the seed.
std::string GenerateWorld(uint32_t seed)
{
    std::minstd_rand random(seed);
    std::ostringstream text;
    text << "map 1 33 200\ncamera translation=3200,3200,300 offset=-900,0,300\n";
    std::vector<Rock> rocks;
    for (int32_t i = 0; i < kRocks; ++i)
    {
        const Rock r{Draw(random, 400, 6000), Draw(random, 400, 6000), Draw(random, 15, 100),
                     Draw(random, 15, 100)};
        const float turn = Draw(random, 0, 628) / 100.0f;
        rocks.push_back(r);
        text << "object buildings rock translation=" << r.x << "," << r.y
             << ",0 dimension=" << r.halfX << "," << r.halfY << ",100 groundfixed=1 rotation=0,0,"
             << turn << "\n";
    }
    // Actors clear of every rock (whatever its turn) and of each other.
    std::vector<std::pair<float, float>> placed;
    const auto clear = [&](float x, float y)
    {
        for (const Rock& r : rocks)
            if (std::hypot(x - r.x, y - r.y) < std::hypot(r.halfX, r.halfY) + 60.0f)
                return false;
        for (const auto& [px, py] : placed)
            if (std::hypot(x - px, y - py) < 80.0f)
                return false;
        return true;
    };
    for (const auto& [item, count] :
         {std::pair("roamingwalker", kActorsPerKind), std::pair("roamingkeeper", kActorsPerKind),
          std::pair("roamingvisitor", kVisitors)})
        for (int32_t i = 0; i < count; ++i)
        {
            float x = 0.0f, y = 0.0f;
            do
            {
                x = Draw(random, 300, 6100);
                y = Draw(random, 300, 6100);
            } while (!clear(x, y));
            placed.emplace_back(x, y);
            text << "object animals " << item << " translation=" << x << "," << y
                 << ",0 dimension=30,30,100\n";
        }
    return text.str();
}

class GeneratedWorldScenario : public aitest::ScenarioTest
{
protected:
    struct Run
    {
        std::vector<cPosition> trace; // every actor's position after each tick
        int32_t onRock = 0, onPartner = 0;
        int32_t pairedTicks = 0;                                // actor ticks with a partner
        std::map<std::string, int32_t> given, refused, arrived; // orders, by item
    };

    Run Day(uint32_t seed)
    {
        Run run;
        const std::string level =
            BuildLevelFromSource("world" + std::to_string(seed), GenerateWorld(seed));
        EXPECT_FALSE(level.empty());
        EXPECT_TRUE(Start(level, seed, "", ""));
        std::vector<ObjectPtr> actors = Actors();
        EXPECT_EQ(actors.size(), 2u * kActorsPerKind + kVisitors);
        std::minstd_rand orders(seed + 1);
        CollisionSystemImpl& collision = COLLISIONSYSTEM();
        AISystemImpl& ai = AISYSTEM();
        std::map<uint32_t, bool> underway;
        RunDays(1,
                [&](int64_t)
                {
                    for (const ObjectPtr& actor : actors)
                    {
                        const std::string item = actor->GetName();
                        if (underway[actor->GetId()] && !IsNavigating(actor))
                        {
                            run.arrived[item] += HasArrived(actor) ? 1 : 0;
                            underway[actor->GetId()] = false;
                        }
                        if (!IsNavigating(actor))
                        {
                            const NiPoint3 at = *actor->FindVec3Variable(TRANSLATION);
                            const float x = std::clamp(at.x + Draw(orders, -1000, 1000), 200.0f,
                                                       kMapSize - 200.0f);
                            const float y = std::clamp(at.y + Draw(orders, -1000, 1000), 200.0f,
                                                       kMapSize - 200.0f);
                            const bool taken = ai.MoveActorToPoint(actor, NiPoint3(x, y, 0.0f));
                            ++run.given[item];
                            run.refused[item] += taken ? 0 : 1;
                            underway[actor->GetId()] = taken;
                        }
                    }
                    for (const ObjectPtr& actor : actors)
                    {
                        bool found = false;
                        const std::string kind = actor->FindStringVariable(COLLISIONTYPE, found);
                        const cPosition p = *actor->FindCellVariable(POSITION);
                        run.trace.push_back(p);
                        // The rocks are the fixed context of every kind.
                        if (collision.TestCollisionAtCurrentPosition(actor, kind.c_str(), false))
                            ++run.onRock;
                        // The actor's own context holds the actors it is paired with.
                        iCollisionContext* own = actor->GetContextHandle();
                        if (own && own->getNumberOfAgents() > 0)
                        {
                            ++run.pairedTicks;
                            if (actor->GetAgentHandle()->testCollisionAt(own, p))
                                ++run.onPartner;
                        }
                    }
                });
        return run;
    }
};

TEST_F(GeneratedWorldScenario, ActorsKeepClearOfRocksAndPartnersCarryOutOrdersAndRunsRepeat)
{
    for (uint32_t seed : {33u, 4711u})
    {
        SCOPED_TRACE(seed);
        const Run first = Day(seed);
        EXPECT_EQ(first.onRock, 0);
        EXPECT_EQ(first.onPartner, 0);
        EXPECT_GT(first.pairedTicks, 0);
        // Every kind, the visitors as much as the others, takes most of its orders and gets
        // where it was sent.
        for (const char* item : {"roamingwalker", "roamingkeeper", "roamingvisitor"})
        {
            SCOPED_TRACE(item);
            const int32_t given = first.given.count(item) ? first.given.at(item) : 0;
            const int32_t refused = first.refused.count(item) ? first.refused.at(item) : 0;
            EXPECT_GE(given, kActorsPerKind);
            EXPECT_LT(refused * 4, given);
            EXPECT_GE(first.arrived.count(item) ? first.arrived.at(item) : 0, kActorsPerKind);
        }
        // Everyone moved.
        const size_t n = 2u * kActorsPerKind + kVisitors;
        ASSERT_GT(first.trace.size(), n);
        for (size_t i = 0; i < n; ++i)
            EXPECT_FALSE(first.trace[i] == first.trace[first.trace.size() - n + i]) << i;

        const Run second = Day(seed);
        EXPECT_TRUE(second.trace == first.trace);
    }
}
} // namespace

// Why a world that drops its actors anywhere sees many of their orders refused: an actor that
// stands inside a rock has no way out, so every order to it is refused (and a loop that renews the
// orders of standing actors tries again every tick), whether it walks in a context of its own or,
// as a visitor, in the visitors' shared one. Standing free, the same actors take the same orders.
TEST_F(GeneratedWorldScenario, AnActorStandingInARockTakesNoOrderUntilItStandsFree)
{
    const std::string level = BuildLevelFromSource(
        "rockbound", "map 1 33 200\n"
                     "camera translation=3200,3200,300 offset=-900,0,300\n"
                     "object buildings rock translation=2000,2000,0 dimension=100,100,100 "
                     "groundfixed=1\n"
                     "object buildings rock translation=4000,4000,0 dimension=100,100,100 "
                     "groundfixed=1\n"
                     "object animals roamingwalker translation=2000,2000,0 dimension=30,30,100\n"
                     "object animals roamingvisitor translation=4000,4000,0 dimension=30,30,100\n"
                     "object animals roamingvisitor translation=1000,4000,0 dimension=30,30,100\n");
    ASSERT_FALSE(level.empty());
    ASSERT_TRUE(Start(level, 1, "", ""));
    const ObjectPtr walker = Object("roamingwalker"), visitor = Object("roamingvisitor", 0),
                    apart = Object("roamingvisitor", 1);
    ASSERT_TRUE(walker && visitor && apart);
    AISystemImpl& ai = AISYSTEM();
    const auto order = [&](const ObjectPtr& actor)
    {
        const NiPoint3 at = *actor->FindVec3Variable(TRANSLATION);
        return ai.MoveActorToPoint(actor, NiPoint3(at.x + 600.0f, at.y - 600.0f, 0.0f));
    };
    EXPECT_FALSE(order(walker));
    EXPECT_FALSE(order(visitor));
    EXPECT_TRUE(order(apart));

    // Moved to the closest free place, as the build tools place a new actor, each takes it.
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    for (const ObjectPtr& actor : {walker, visitor})
    {
        bool found = false;
        const std::string kind = actor->FindStringVariable(COLLISIONTYPE, found);
        cPosition free;
        ASSERT_TRUE(collision.FindClosestFreePoint(actor, free, 3000.0f, kind.c_str(), true));
        collision.SetAgentPosition(actor, free);
        EXPECT_TRUE(order(actor)) << actor->GetName();
    }
}
