// One AI tick's collision load on a 129 x 129-cell world with 2,000 obstacles: 500 actors
// stepping along their paths or by direct steps, 50 path queries under the start-up budget
// (frequency 5, limit 10), and the environment sweep.
#include "game/ai/AnimCodes.h"
#include "game/ai/NeedCodes.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/navigation/tests/CollisionTestSupport.h"
#include "game/shell/EventData.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "game/graphics/tests/GroundCastFolder.h"
#include "platform/pathengine/PathEngine.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Random.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

// The state both benchmarks share. The random sequence runs on from the set-up through the
// iterations, so successive ticks draw different steps and targets.
struct Game
{
    std::vector<ObjectPtr> actors;
    platform::CrtRandom random{99};
    float Coordinate(int32_t low, int32_t high)
    {
        return static_cast<float>(low + random.Next() % (high - low));
    }
};

// Creates an object and gives it its size and position, but does not register it for collision;
// the caller does that after any further changes such as a rotation. Aborts if no object comes
// back, so that no times are reported for an incomplete world.
ObjectPtr Place(const char* name, const char* folder, float x, float y, float dx, float dy)
{
    ObjectPtr o = GAMEOBJECTMANAGER().CreateObject(name, folder, true, 0);
    if (!o)
        std::abort();
    *o->FindVec3Variable(DIMENSION) = NiPoint3(dx, dy, 100.0f);
    *o->FindCellVariable(POSITION) = COLLISIONSYSTEM().PositionAt(x, y);
    return o;
}

// Builds the world inside the initialiser of a static, so the work is done on the first call and
// later calls return the same game. The steps depend on each other: data before objects, world and
// collision system before anything is placed.
Game& SetUpGame()
{
    static Game game = [] {
        std::string pattern = (fs::temp_directory_path() / "tamber_collision_bench_XXXXXX").string();
        // mkdtemp writes the real name over the X's, so pattern holds the folder's path from here
        // on.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        fs::create_directories(fs::path(pattern) / "Logging");
        // Relative paths resolve inside the temporary folder from here on.
        fs::current_path(pattern);
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        shell::RegisterVariantNames();
        AnimCodes::_Initialize();
        NeedCodes::SetUpTables();
        DATA() = ObjectDefinitionStore(std::string(TAMBER_TEST_DIR) + "/fixtures");
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        DATA().Init();
        gametest::UseGroundCastFolder(pattern, collisiontest::kCollisionSurfaces);
        World& world = WORLD();
        // The same 4, 33 and 200 go to the collision system's Init below. They give 4 x 32 + 1 =
        // 129 cells a side, the row length used in the loop that follows, so a change of size has
        // to be made in all these places.
        if (!world.Initialize(4, 33, 200.0f))
            std::abort();
        // Way cells every eighth row, so that way sides exist.
        for (size_t i = 0; i < world.m_GroundGrid.GetCells().size(); ++i)
            world.m_GroundGrid.GetCells()[i].surface = (i / 129) % 8 == 0 ? 8 : 0;
        CollisionSystemImpl& c = COLLISIONSYSTEM();
        c.SetShapeParameters(8, 20.0f, 160.0f);
        c.SetCallBackParameters(5, 10);
        if (!c.Init(4, 33, 200))
            std::abort();
        Game g;
        for (int32_t i = 0; i < 2000; ++i)
        {
            ObjectPtr rock = Place("rock", "buildings", g.Coordinate(200, 25400),
                                   g.Coordinate(200, 25400), g.Coordinate(20, 120),
                                   g.Coordinate(20, 120));
            rock->FindVec3Variable(ROTATION)->z = g.Coordinate(0, 628) / 100.0f;
            c.AddGameObject(rock);
            c.FixObject(rock);
        }
        const char* kinds[3][2] = {{"zebra", "animals"}, {"keeper", "animals"}, {"guest", "visitors"}};
        for (int32_t i = 0; i < 500; ++i)
        {
            // Actors are placed without a search for a free point, so one may start on top of a
            // rock.
            ObjectPtr o = Place(kinds[i % 3][0], kinds[i % 3][1], g.Coordinate(200, 25400),
                                g.Coordinate(200, 25400), 20.0f, 30.0f);
            c.AddGameObject(o);
            g.actors.push_back(o);
        }
        return g;
    }();
    return game;
}

// The order must match the names in SetUpGame: both take the index modulo 3, so actor 4, a keeper,
// is queried as staff.
const char* KindOf(size_t i)
{
    static const char* const kinds[3] = {"animal", "staff", "visitor"};
    return kinds[i % 3];
}

// Times whole ticks with the set-up kept out of the loop. Actors keep their positions and paths
// from one iteration to the next, so an iteration continues the game instead of repeating the same
// tick.
void BM_CollisionTick(benchmark::State& state)
{
    Game& g = SetUpGame();
    CollisionSystemImpl& c = COLLISIONSYSTEM();
    for (auto _ : state)
    {
        // Counts this tick's path queries. On a first tick none of the 250 even-numbered actors
        // has had a path set here, so 50 are served and the others wait for later ticks, lower
        // numbers first.
        int32_t queries = 0;
        for (size_t i = 0; i < g.actors.size(); ++i)
        {
            const ObjectPtr& a = g.actors[i];
            uint32_t hit = 0;
            if (i % 2 == 1)
            {
                float dx = 0.0f, dy = 0.0f;
                c.MoveObstacle(a, g.Coordinate(-20, 20), g.Coordinate(-20, 20), dx, dy, hit,
                               KindOf(i), false, false);
                continue;
            }
            iPath* path = a->GetPath();
            // A path of one point or none leaves nowhere to go and is replaced like a missing one.
            if ((!path || path->size() <= 1) && queries < 50)
            {
                ++queries;
                c.SetUpdateParameters(1500.0f, cPosition{});
                a->SetPath(c.FindPath(c.PositionAt(g.Coordinate(200, 25400), g.Coordinate(200, 25400)),
                                      a, KindOf(i), false));
                c.SetUpdateParameters(0.0f, cPosition{});
            }
            // A blocked path is dropped here, which makes the actor a candidate for one of the
            // next tick's queries.
            if (!c.TestPathFree(a, 8.0f, hit, KindOf(i), false))
                a->SetPath(nullptr);
        }
        // The update is part of the measured time, together with the moves and queries before it.
        c.Update(EventData{});
        benchmark::DoNotOptimize(queries);
    }
}
BENCHMARK(BM_CollisionTick)->Unit(benchmark::kMillisecond);

// Times the collision system's Init on the populated world. Objects are added back only after the
// loop, so that work is not measured, and of the three runs only the first finds them registered.
void BM_CollisionInit(benchmark::State& state)
{
    SetUpGame();
    for (auto _ : state)
    {
        // A fresh world's collision set-up (the objects give their agents up).
        COLLISIONSYSTEM().Init(4, 33, 200);
    }
    // Put the agents back for later benchmarks.
    for (const auto& [id, o] : GAMEOBJECTMANAGER().GetObjects())
        COLLISIONSYSTEM().AddGameObject(o);
}
// The count is fixed because the library would otherwise choose the number of repeats itself.
BENCHMARK(BM_CollisionInit)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
