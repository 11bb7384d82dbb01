// Simulation ticks of the navigation on one core: a 129 x 129-cell world with 2,000 obstacles,
// 2,000 visitors, 300 animals and 100 staff, every one of them navigating, with a new order
// (a random target within 1,000 units under the start-up's path-search budget) whenever one has
// arrived or missed its target. One iteration is one tick: every actor's navigation update and the
// collision system's per-frame sweep. The second benchmark adds, every tick, the collider scan
// of every actor, the door controller of 200 gates that open for staff, the synchronised
// animation of 500 looping fountains and the velocity animation of every animal. The third
// measures the need controller (six needs each, falling and kept in urgency order, one of them
// served) and the need position controller for every actor, and the age controller for every
// animal, alone; the fourth adds them to the second.
#include "game/ai/tests/SimulationBench.h"

#include "cmake/BenchLength.h"

#include "game/ai/AIMarketingSystemImpl.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimTables.h"
#include "game/ai/AnimalAgeController.h"
#include "game/ai/CDoorController.h"
#include "game/ai/ColliderScanController.h"
#include "game/ai/GlobalDateImpl.h"
#include "game/ai/NavigationController.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NeedCodes.h"
#include "game/ai/NeedController.h"
#include "game/ai/NeedPositionController.h"
#include "game/ai/NeedTables.h"
#include "game/ai/SyncAnimController.h"
#include "game/ai/VelocityAnimController.h"
#include "game/ai/VisitorHomeController.h"
#include "game/behaviour/AnimalAIController.h"
#include "game/construction/BuildTools.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/economy/StatisticImpl.h"
#include "game/graphics/tests/GroundCastFolder.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/GroundGrid.h"
#include "game/world/ParameterKeys.h"
#include "game/world/VariableNodeStore.h"
#include "game/world/World.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Every heap allocation of the process is counted, so that a benchmark can tell what a tick
// allocates.
namespace
{
std::atomic<int64_t> g_allocations{0};

// Throws when memory runs out, as a plain operator new must. A size of 0 asks for 1 byte, because
// malloc(0) may return null and that would pass for a failure.
void* Allocate(std::size_t size)
{
    // Relaxed order is enough: only the total matters, and no other data is published through the
    // counter.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t align = static_cast<std::size_t>(alignment);
    void* p = nullptr;
    // posix_memalign takes no alignment below the size of a pointer, so with 8-byte pointers a
    // request for 4 is raised to 8. Its memory is released with free, like that of malloc.
    if (::posix_memalign(&p, align < sizeof(void*) ? sizeof(void*) : align, size ? size : 1) != 0)
        throw std::bad_alloc();
    return p;
}
} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// Counts and allocates by itself rather than through Allocate, whose exception would end the
// program in a noexcept function. The caller gets null on failure.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AllocateAligned(size, alignment);
}
// Every form of new above takes its memory from malloc or posix_memalign, so each form of delete
// can hand it to free and ignore size and alignment. Changing the source of one form means
// changing its delete as well.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace simbench
{
using ObjectPtr = std::shared_ptr<GameObject>;

// Ends the process when the item can't be created, since a benchmark with fewer objects would give
// figures that can't be compared. The object is registered but not fixed: the caller fixes the
// rocks, and the actors stay movable.
ObjectPtr Place(const char* item, const char* folder, float x, float y, float dx, float dy)
{
    ObjectPtr o = GAMEOBJECTMANAGER().CreateObject(item, folder, true, 0);
    if (!o)
        std::abort();
    *o->FindVec3Variable(DIMENSION) = NiPoint3(dx, dy, 100.0f);
    *o->FindVec3Variable(TRANSLATION) = NiPoint3(x, y, 0.0f);
    *o->FindCellVariable(POSITION) = COLLISIONSYSTEM().PositionAt(x, y);
    COLLISIONSYSTEM().AddGameObject(o);
    return o;
}

// A running total for the whole process, so only the difference between two calls says anything
// about the code between them.
int64_t Allocations()
{
    // The variables' node store hands out map nodes that would otherwise come from operator
    // new: counted alike, so that figures stay comparable across that change.
    return g_allocations.load(std::memory_order_relaxed) +
           static_cast<int64_t>(variable_nodes::TakenCount());
}

void Ticks(benchmark::internal::Benchmark* benchmark)
{
    tamber::IterationsOrMinTime(benchmark, 5.0);
}

// An actor dropped onto a rock goes to the closest free point, as the build tools place one.
void MoveOutOfRocks(const ObjectPtr& actor)
{
    CollisionSystemImpl& c = COLLISIONSYSTEM();
    bool found = false;
    const std::string kind = actor->FindStringVariable(COLLISIONTYPE, found);
    // A free actor keeps its place. The test uses the actor's own collision type, and so does the
    // search below, so both judge the point by the same rule.
    if (!c.TestCollisionAtCurrentPosition(actor, kind.c_str(), false))
        return;
    cPosition free;
    if (!c.FindClosestFreePoint(actor, free, 3000.0f, kind.c_str(), false))
        std::abort();
    // The place is kept twice, by the collision system's agent and in TRANSLATION, and both must
    // change together. The height stays as it was.
    c.SetAgentPosition(actor, free);
    NiPoint3& at = *actor->FindVec3Variable(TRANSLATION);
    at.x = static_cast<float>(free.x);
    at.y = static_cast<float>(free.y);
}

void MoveActor(const ObjectPtr& actor, float x, float y)
{
    // Stops first, so that an order given at the old place doesn't carry on from the new one.
    StopMoving(actor);
    CollisionSystemImpl& c = COLLISIONSYSTEM();
    c.SetAgentPosition(actor, c.PositionAt(x, y));
    NiPoint3& at = *actor->FindVec3Variable(TRANSLATION);
    at.x = x;
    at.y = y;
    // Comes last because it tests the new place and may overwrite the coordinates just set.
    MoveOutOfRocks(actor);
}

// Scales a count in proportion to the wished number of visitors. With TAMBER_BENCH_VISITORS at
// 500, the 300 walkers become 300 * 500 / 2000 = 75. The division rounds down, so with 10 visitors
// the 100 keepers become 0. The product is taken in 64 bits so that it can't overflow.
int32_t Scaled(int32_t count)
{
    static const int32_t visitors = []
    {
        // Read once, at the first call. A missing variable, a text that is no number, zero and a
        // negative number all give the default of 2000.
        const char* text = std::getenv("TAMBER_BENCH_VISITORS");
        const int32_t n = text ? std::atoi(text) : 0;
        return n > 0 ? n : 2000;
    }();
    return static_cast<int32_t>(static_cast<int64_t>(count) * visitors / 2000);
}

// The first call builds everything and later calls return the same Game. The benchmarks of a
// process therefore share one world, and each meets the actors where the one before left them.
Game& SetUpGame()
{
    static Game game = []
    {
        std::string pattern =
            (fs::temp_directory_path() / "tamber_navigation_bench_XXXXXX").string();
        // mkdtemp replaces the X characters in place, so from here on the pattern holds the path
        // of the new directory. It becomes the working directory of the whole process.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        fs::create_directories(fs::path(pattern) / "Logging");
        fs::current_path(pattern);
        platform::SetHeadless(true);
        platform::SetMessageBoxLogSink([](std::string_view) {});
        shell::RegisterVariantNames();
        AnimTables::SetUp();
        NeedCodes::SetUpTables();
        NeedTables::SetUp();
        DATA() = ObjectDefinitionStore(std::string(TAMBER_AI_TEST_DIR) + "/fixtures");
        DATA().AddObjectDirectory("init");
        DATA().AddDataTypeDirectory("init");
        DATA().Init();
        gametest::UseGroundCastFolder(pattern,
                                      {"grass", "rocksoutheast", "rockeast", "rocknortheast",
                                       "rocknorth", "snow", "sand", "lawn", "gravel", "bare"});
        World& world = WORLD();
        // Four tiles of 33 cells that share their edges give 4 * 32 + 1 = 129 cells a side, and
        // 128 steps of 200 units make 25,600. The coordinates 400 to 25,200 used below thus keep
        // 400 units away from each edge.
        if (!world.Initialize(4, 33, 200.0f))
            std::abort();
        for (GroundCell& cell : world.m_GroundGrid.GetCells())
        {
            cell.surface = 0;
            cell.flags = GROUNDCELL_UNLOCKED;
        }
        CELLPARTITIONSYSTEM().ReInit(false);
        CollisionSystemImpl& c = COLLISIONSYSTEM();
        c.SetShapeParameters(8, 20.0f, 160.0f);
        c.SetCallBackParameters(5, 10);
        if (!c.Init(4, 33, 200))
            std::abort();
        Game g;
        // The rocks are placed and fixed before the first actor, so that MoveOutOfRocks tests each
        // actor against all of them.
        for (int32_t i = 0; i < 2000; ++i)
        {
            ObjectPtr rock =
                Place("rock", "buildings", g.Coordinate(400, 25200), g.Coordinate(400, 25200),
                      g.Coordinate(20, 120), g.Coordinate(20, 120));
            c.FixObject(rock);
        }
        const struct
        {
            const char* item;
            int32_t count;
        } kinds[] = {{"visitor", 2000}, {"walker", 300}, {"keeper", 100}};
        // Only the actors are scaled. Rocks, gates and fountains keep their numbers, so a smaller
        // run has fewer movers in the same world.
        for (const auto& kind : kinds)
            for (int32_t i = 0; i < Scaled(kind.count); ++i)
            {
                g.actors.push_back(Place(kind.item, "animals", g.Coordinate(400, 25200),
                                         g.Coordinate(400, 25200), 30.0f, 30.0f));
                MoveOutOfRocks(g.actors.back());
                if (std::string(kind.item) == "walker")
                {
                    // Walkers get the variables of a looping animation that starts at time 0. They
                    // stand in both lists: actors for the navigation, animals for the velocity
                    // animation and the ages.
                    g.actors.back()->AddFloatVariable("maxtime", 2.0f);
                    g.actors.back()->AddBoolVariable("loop", true);
                    *g.actors.back()->FindFloatVariable(TIME) = 0.0f;
                    g.animals.push_back(g.actors.back());
                }
            }
        // Gates and fountains are no obstacles: the navigation meets the same world.
        const auto make = [&](const char* item, float size)
        {
            ObjectPtr o = GAMEOBJECTMANAGER().CreateObject(item, "buildings", true, 0);
            if (!o)
                std::abort();
            *o->FindVec3Variable(DIMENSION) = NiPoint3(size, size / 2.0f, 100.0f);
            *o->FindVec3Variable(TRANSLATION) =
                NiPoint3(g.Coordinate(400, 25200), g.Coordinate(400, 25200), 0.0f);
            *o->FindFloatVariable(TIME) = 0.0f;
            return o;
        };
        for (int32_t i = 0; i < 200; ++i)
            g.gates.push_back(make("gate", 40.0f));
        for (int32_t i = 0; i < 500; ++i)
            g.fountains.push_back(make("fountain", 50.0f));
        return g;
    }();
    return game;
}

// Membership is a flat array indexed by object id, so its size follows the highest id and not the
// number of actors. Inserting id 7 into an empty set makes 8 entries, with 0 to 6 left unset.
void Behaving::insert(const GameObject* actor)
{
    const size_t id = actor->GetId();
    if (id >= m_ById.size())
        m_ById.resize(id + 1, 0);
    m_ById[id] = 1;
}

void Behaving::erase(const GameObject* actor)
{
    const size_t id = actor->GetId();
    // An id beyond the array was not inserted, so there is nothing to clear. The array keeps its
    // size.
    if (id < m_ById.size())
        m_ById[id] = 0;
}

// One index and no allocation, which matters because NavigationTick asks this for every actor in
// every tick.
bool Behaving::count(const GameObject* actor) const
{
    const size_t id = actor->GetId();
    return id < m_ById.size() && m_ById[id] != 0;
}

// One tick of every actor's navigation, with a new order for each one that stands and is not
// behaving.
int64_t NavigationTick(Game& g, const Behaving* behaving)
{
    CollisionSystemImpl& c = COLLISIONSYSTEM();
    // Counts only the orders that GoTo accepted. An actor whose order was refused and that still
    // stands is given another target in the next tick.
    int64_t orders = 0;
    for (const ObjectPtr& actor : g.actors)
    {
        // A behaving actor takes its orders from its machine: only the others are asked
        // whether they still navigate.
        if (!(behaving && behaving->count(actor.get())) && !IsNavigating(actor))
        {
            // A target within 1,000 units, searched within the actor's area as the behaviours
            // search.
            const NiPoint3& at = *actor->FindVec3Variable(TRANSLATION);
            const cPosition target =
                c.PositionAt(at.x + g.Coordinate(-1000, 1000), at.y + g.Coordinate(-1000, 1000));
            // The limit of 1500 holds for this one search. It is set back to 0 right after GoTo,
            // so that the updates below and the other actors don't run under it.
            c.SetUpdateParameters(1500.0f, cPosition{});
            orders += GoTo(actor, target, -1.0f, 110, nullptr, 0, false) ? 1 : 0;
            c.SetUpdateParameters(0.0f, cPosition{});
        }
        // Runs for every actor, behaving or not, and also for one that got its order just now,
        // which is thus updated in the same tick.
        AdvanceMoveTime(actor);
        NavigateObject(actor);
    }
    return orders;
}

SimulationControllers::SimulationControllers()
    : colliders(new ColliderScanController), doors(new CDoorController),
      syncAnim(new SyncAnimController), velocityAnim(new VelocityAnimController)
{
    // The settings are loaded once here, so that the ticks measure the scan and not the loading.
    colliders->LoadSettings();
}

SimulationControllers::~SimulationControllers() = default;

// The navigation goes first, so the collider scan and the controllers after it work with this
// tick's places. The collision system's sweep closes the tick, as in BM_NavigationTick.
int64_t SimulationTick(Game& g, SimulationControllers& c, const Behaving* behaving)
{
    const int64_t orders = NavigationTick(g, behaving);
    // One walk of the collider scan, as the AI system runs it.
    c.colliders->BeginUpdate();
    // All actors must be passed between BeginUpdate and EndUpdate, which frame a single walk.
    for (const ObjectPtr& actor : g.actors)
        c.colliders->UpdateObject(actor);
    c.colliders->EndUpdate();
    for (const ObjectPtr& gate : g.gates)
        c.doors->UpdateObject(gate);
    for (const ObjectPtr& fountain : g.fountains)
        c.syncAnim->UpdateObject(fountain);
    for (const ObjectPtr& animal : g.animals)
        c.velocityAnim->UpdateObject(animal);
    COLLISIONSYSTEM().Update(EventData{});
    return orders;
}
// Orders are reported as a total over the run and allocations per tick: 2,400 allocations in 100
// ticks show as 24. A negative allocation count means that none were measured and leaves that
// counter out.
void Report(benchmark::State& state, int64_t orders, int64_t allocations)
{
    state.counters["orders"] = benchmark::Counter(static_cast<double>(orders));
    if (allocations >= 0 && state.iterations() > 0)
        state.counters["allocs/tick"] = benchmark::Counter(
            static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    // kIsRate makes the library divide the count by the elapsed time.
    state.counters["ticks/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace simbench

namespace
{
using namespace simbench;

void BM_NavigationTick(benchmark::State& state)
{
    // The world is built before the timed loop, so its cost doesn't enter the figures.
    Game& g = SetUpGame();
    int64_t orders = 0;
    for (auto _ : state)
    {
        orders += NavigationTick(g);
        COLLISIONSYSTEM().Update(EventData{});
    }
    Report(state, orders);
}
BENCHMARK(BM_NavigationTick)->Unit(benchmark::kMillisecond)->Apply(Ticks);

void BM_SimulationTick(benchmark::State& state)
{
    Game& g = SetUpGame();
    SimulationControllers controllers;
    int64_t orders = 0;
    // Read after the controllers are made, so that their own allocations aren't charged to the
    // ticks.
    const int64_t allocations = Allocations();
    for (auto _ : state)
        orders += SimulationTick(g, controllers);
    Report(state, orders, Allocations() - allocations);
}
BENCHMARK(BM_SimulationTick)->Unit(benchmark::kMillisecond)->Apply(Ticks);

} // namespace

namespace simbench
{
// Six needs for every actor (water, forage, fruit, rest, play and dry), each at its own rate and
// a different satisfaction; every third actor eats fruit. Animals get their age and an appearance.
void GiveNeeds(Game& g)
{
    // The actors are shared by the whole process, so their needs are added only once. They also
    // keep them, and a benchmark that runs later meets actors with needs even if it doesn't call
    // this.
    static bool given = false;
    if (given)
        return;
    given = true;
    GLOBALDATE().SetTicksPerDay(175);
    const int32_t codes[] = {16, 17, 18, 10, 8, 15};
    int32_t n = 0;
    for (const ObjectPtr& actor : g.actors)
    {
        std::vector<NeedCode>* list = actor->FindNeedListVariable(NEEDLIST);
        if (!list)
        {
            actor->AddNeedListVariable("needlist", {});
            list = actor->FindNeedListVariable(NEEDLIST);
        }
        for (int32_t i = 0; i < 6; ++i)
        {
            const int32_t code = codes[i];
            const std::string name = NeedCodes::GetName(code);
            // Spreads the values so that neighbouring actors differ: needs run from 1 to 7 and
            // satisfactions from 0.2 to 0.9. Actor 10 with need 3 has the sum 13, which gives 13 %
            // 7 + 1 = 7 and 0.2 + 0.1 * (13 % 8) = 0.7.
            actor->AddFloatVariable("need" + name, 1.0f + static_cast<float>((n + i) % 7));
            actor->AddFloatVariable("sat" + name, 0.2f + 0.1f * static_cast<float>((n + i) % 8));
            actor->AddFloatVariable("speed" + name, 0.5f);
            if (!NeedCodes::HasObjectList(code))
                actor->AddPositionVariable("pos" + name, cPosition{});
        }
        if (n % 3 == 0)
            *actor->FindAnimCodeVariable(ANIMATION) = AnimCode(172);
        // Every actor gets these three, though NeedControllers runs the age controller over the
        // animals only. The life counts go from 0 to 199,000 and repeat after 200 actors, so actor
        // 250 starts at 50,000.
        actor->AddLongVariable("ageability", 2);
        actor->AddLongVariable("agedead", 20);
        actor->AddInt64Variable("lifecount", 1000 * (n % 200));
        ++n;
    }
    // A second loop, so that the controller sees each actor only when all six needs and their
    // variables are there. This controller is released at the end of the function.
    const NiPointer<NeedController> need = new NeedController;
    for (const ObjectPtr& actor : g.actors)
        need->OnObjectAdded(actor);
}

NeedControllers::NeedControllers()
    : need(new NeedController), position(new NeedPositionController), age(new AnimalAgeController)
{
}

NeedControllers::~NeedControllers() = default;

void NeedControllers::Tick(Game& g)
{
    for (const ObjectPtr& actor : g.actors)
    {
        // The need controller goes first, so that the position controller works on the needs as
        // this tick left them.
        need->UpdateObject(actor);
        position->UpdateObject(actor);
    }
    for (const ObjectPtr& animal : g.animals)
        age->UpdateObject(animal);
}

void GiveAnimalStates(Game& g)
{
    // Called before the flag is tested. It has a flag of its own, so the order in which benchmarks
    // call the two functions doesn't matter.
    GiveNeeds(g);
    static bool given = false;
    if (given)
        return;
    given = true;
    for (const ObjectPtr& animal : g.animals)
    {
        GameObject& a = *animal;
        SetVariable(a, "aistate", AnimalState::Start);
        SetVariable(a, "aistatetarget", AnimalState::Start);
        SetVariable(a, "aistatechange", false);
        SetVariable(a, "gravitymode", true);
        SetVariable(a, "influenceradius", 1500.0f);
        SetVariable(a, "injury", 0.0f);
        // The type of the value chooses the overload and so the kind of variable. A plain -1 would
        // make a Long variable instead of an Int64 one.
        SetVariable(a, "gestationcount", int64_t{-1});
    }
}

// Find...ByName hands out the variable when the object has it; Add makes it otherwise.
#define SIMBENCH_SET_VARIABLE(Stem, Type)                                                          \
    void SetVariable(GameObject& object, std::string_view name, Type value)                        \
    {                                                                                              \
        if (auto* variable = object.Find##Stem##VariableByName(name))                              \
            *variable = value;                                                                     \
        else                                                                                       \
            object.Add##Stem##Variable(name, value);                                               \
    }
// Each use makes one overload of SetVariable. A new kind of variable needs one line here, with a
// value type that no other line uses.
SIMBENCH_SET_VARIABLE(Float, float)
SIMBENCH_SET_VARIABLE(Bool, bool)
SIMBENCH_SET_VARIABLE(Long, int32_t)
SIMBENCH_SET_VARIABLE(Int64, int64_t)
SIMBENCH_SET_VARIABLE(ULong, uint32_t)
SIMBENCH_SET_VARIABLE(ULongVector, const std::vector<uint32_t>&)
SIMBENCH_SET_VARIABLE(NeedList, const std::vector<NeedCode>&)
#undef SIMBENCH_SET_VARIABLE

} // namespace simbench

namespace
{
using namespace simbench;

void BM_NeedsTick(benchmark::State& state)
{
    Game& g = SetUpGame();
    GiveNeeds(g);
    // Made after GiveNeeds, and outside the timed loop like the rest of the preparation.
    NeedControllers controllers;
    for (auto _ : state)
        controllers.Tick(g);
    Report(state, 0);
}
BENCHMARK(BM_NeedsTick)->Unit(benchmark::kMillisecond)->Apply(Ticks);

void BM_SimulationWithNeedsTick(benchmark::State& state)
{
    Game& g = SetUpGame();
    // Does nothing if BM_NeedsTick has run before, but is needed when this benchmark runs alone.
    GiveNeeds(g);
    SimulationControllers simulation;
    NeedControllers controllers;
    int64_t orders = 0;
    for (auto _ : state)
    {
        orders += SimulationTick(g, simulation);
        controllers.Tick(g);
    }
    Report(state, orders);
}
BENCHMARK(BM_SimulationWithNeedsTick)->Unit(benchmark::kMillisecond)->Apply(Ticks);
} // namespace

namespace simbench
{
// Remembers how many actors the world had. Everything in the actor list from that index on counts
// as an arrival, so nothing else may add to or reorder the list while this object lives.
ZooEntrances::ZooEntrances(Game& g, Behaving* behaving)
    : m_Game(g), m_Behaving(behaving), m_WorldActors(g.actors.size()),
      m_Home(new VisitorHomeController)
{
    GLOBALDATE().SetTicksPerDay(kTicksPerDay);
    AIMARKETINGSYSTEM().StartMarketing("zooinabox");
    // Leaves room above the world's own visitors for twice the number of arrivals that are allowed
    // to stay.
    STATISTIC().SetMaxVisitors(Scaled(2000) + 2 * static_cast<int32_t>(kStayingArrivals));
    STATISTIC().Recount();
    m_Home->SetName("visitorhome");
    m_Home->ReadBaseSettings();
    m_Home->LoadSettings();
    for (size_t i = 0; i < kEntrances; ++i)
    {
        ObjectPtr entrance = GAMEOBJECTMANAGER().CreateObject("zooentrance", "buildings", true, 0);
        // Ends the constructor with the entrances made so far. The object is still complete, and
        // its destructor removes just those.
        if (!entrance)
            return;
        *entrance->FindVec3Variable(TRANSLATION) =
            NiPoint3(g.Coordinate(400, 25200), g.Coordinate(400, 25200), 0.0f);
        m_Home->AddObject(entrance->GetId());
        m_Entrances.push_back(entrance);
    }
}

ZooEntrances::~ZooEntrances()
{
    // Gives the shared Game back as it was: the arrivals leave first, then the entrances go, and
    // the marketing is cleared last.
    while (!m_Arrivals.empty())
    {
        Leave(m_Arrivals.front(), true);
        m_Arrivals.pop_front();
    }
    // Leave has already taken out each known arrival. This cuts off anything else beyond the
    // world's own actors.
    m_Game.actors.resize(m_WorldActors);
    m_Home->RemoveAllObjects();
    for (const ObjectPtr& entrance : m_Entrances)
        GAMEOBJECTMANAGER().DestroyObject(entrance->GetId());
    AIMARKETINGSYSTEM().Clear();
}

void ZooEntrances::Tick()
{
    // The clocks advance as the game's AI task advances them; the calendar recounts the
    // statistics at the start of each day.
    AISYSTEM().AdvanceClock();
    // New objects are found by their ids, which relies on ids that rise. If the highest id is 5000
    // before the update and 5003 after it, 5001 to 5003 are looked at. Those that are gone again
    // or are no visitors are passed over.
    const uint32_t before = GameObjectManager::GetMaxId();
    m_Home->Update();
    for (uint32_t id = before + 1; id <= GameObjectManager::GetMaxId(); ++id)
    {
        ObjectPtr visitor;
        if (!GAMEOBJECTMANAGER().GetObjectPtr(id, visitor) || !visitor->GetBoolVariable(VISITOR))
            continue;
        m_Game.actors.push_back(visitor);
        // Marks the visitor as behaving, so that NavigationTick leaves the orders to its machine.
        if (m_Behaving)
            m_Behaving->insert(visitor.get());
        m_Arrivals.push_back(id);
        ++m_Arrived;
    }
    // A behaving visitor may end its visit by itself.
    if (m_Behaving)
    {
        for (auto it = m_Arrivals.begin(); it != m_Arrivals.end();)
        {
            // The object is gone from the manager, but the actor list still holds a pointer to it.
            // Leave drops that pointer without deleting the object again, and erase returns the
            // next entry, so the iterator isn't advanced in that case.
            if (GAMEOBJECTMANAGER().HasObject(*it))
            {
                ++it;
                continue;
            }
            Leave(*it, false);
            it = m_Arrivals.erase(it);
        }
    }
    // Ids are appended as visitors arrive, so the front is the one that has stayed longest.
    // Sending it away keeps the number of actors bounded over a long run.
    while (m_Arrivals.size() > kStayingArrivals)
    {
        Leave(m_Arrivals.front(), true);
        m_Arrivals.pop_front();
    }
}

// Takes an arrival out of the actor list and, if asked, deletes its object too. The search starts
// behind the world's own actors, so none of those can be removed from the list.
void ZooEntrances::Leave(uint32_t id, bool deleteObject)
{
    const auto first = m_Game.actors.begin() + static_cast<std::ptrdiff_t>(m_WorldActors);
    const auto it = std::find_if(first, m_Game.actors.end(),
                                 [&](const ObjectPtr& actor) { return actor->GetId() == id; });
    if (it != m_Game.actors.end())
    {
        // Must come before the erase below, which may release the last reference to the actor
        // whose id is read here.
        if (m_Behaving)
            m_Behaving->erase(it->get());
        m_Game.actors.erase(it);
    }
    // Reached even if the id wasn't in the actor list, so the object is deleted in that case as
    // well.
    if (deleteObject)
        BuildTools::DeleteObject(id, false);
}
} // namespace simbench
