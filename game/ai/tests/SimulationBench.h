#pragma once
// The world of the simulation benchmarks (defined in Navigation_bench.cpp, shared by the
// benchmarks of the same executable): a 129 x 129-cell world with 2,000 obstacles, 2,000
// visitors, 300 animals and 100 staff, 200 gates and 500 fountains, built once per process.
#include "game/ai/AIController.h"
#include "game/ai/NeedCodes.h"

#include "platform/pathengine/Position.h"
#include "platform/win32/Random.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

class AnimalAgeController;
class GameObject;
class NeedController;
class NeedPositionController;
class VisitorHomeController;

namespace simbench
{
struct Game
{
    std::vector<std::shared_ptr<GameObject>> actors;
    std::vector<std::shared_ptr<GameObject>> animals;
    std::vector<std::shared_ptr<GameObject>> gates;
    std::vector<std::shared_ptr<GameObject>> fountains;
    platform::CrtRandom random{57};
    float Coordinate(int32_t low, int32_t high)
    {
        return static_cast<float>(low + random.Next() % (high - low));
    }
};

// The actors whose orders come from their own state machine: the random orders of the
// navigation tick pass them over. A flag per object id: the tick asks for every actor, and the
// id lies in the line of the object that its navigation step reads first, where a hash set's
// node would cost a cache line of its own per actor (a look-up the game does not make).
class Behaving
{
public:
    void insert(const GameObject* actor);
    void erase(const GameObject* actor);
    bool count(const GameObject* actor) const;

private:
    std::vector<uint8_t> m_ById;
};

// The controllers of one simulation tick besides the navigation.
struct SimulationControllers
{
    SimulationControllers();
    ~SimulationControllers();
    AIControllerPtr colliders, doors, syncAnim, velocityAnim;
};

// The need controller and the need position controller for every actor, the age controller
// for every animal.
struct NeedControllers
{
    NeedControllers();
    ~NeedControllers();
    void Tick(Game& g);
    NiPointer<NeedController> need;
    NiPointer<NeedPositionController> position;
    NiPointer<AnimalAgeController> age;
};

// The length of a tick benchmark: at least five seconds or, with TAMBER_BENCH_TICKS=N in the
// environment, exactly N ticks (so that two builds can be compared count for count).
void Ticks(benchmark::internal::Benchmark* benchmark);
// A population of the 2,000-visitor world scaled to TAMBER_BENCH_VISITORS visitors (2,000 when
// unset): the animals, staff and the zoo's visitor limit grow alike.
int32_t Scaled(int32_t count);
// The number of heap allocations made so far by this process (operator new, and the map nodes
// the variables' node store handed out in its place).
int64_t Allocations();

// The world, made on the first call.
Game& SetUpGame();
// An object of the item standing at (x, y) with the size dx x dy, filed with the manager and the
// collision system; aborts when the fixture lacks the item.
std::shared_ptr<GameObject> Place(const char* item, const char* folder, float x, float y, float dx,
                                  float dy);
// The actor, stopped, standing at (x, y), or at the closest free point when an obstacle is there.
void MoveActor(const std::shared_ptr<GameObject>& actor, float x, float y);
// One tick of every actor's navigation, with a new order for each one that stands and is not
// behaving; the orders given.
int64_t NavigationTick(Game& g, const Behaving* behaving = nullptr);
// One simulation tick: the navigation, the collider scan of every actor, the doors, the
// fountains and the animals' velocity animation, then the collision system's sweep.
int64_t SimulationTick(Game& g, SimulationControllers& c, const Behaving* behaving = nullptr);
// The counters "orders" and "ticks/s", and "allocs/tick" when the allocations made during the
// ticks are given.
void Report(benchmark::State& state, int64_t orders, int64_t allocations = -1);
// Six needs for every actor and an age for every animal (once).
void GiveNeeds(Game& g);
// GiveNeeds, and every animal in the animal machine's start state, standing on the ground (once).
void GiveAnimalStates(Game& g);

// An object's variable of the name set to the value; made when the object has none.
void SetVariable(GameObject& object, std::string_view name, float value);
void SetVariable(GameObject& object, std::string_view name, bool value);
void SetVariable(GameObject& object, std::string_view name, int32_t value);
void SetVariable(GameObject& object, std::string_view name, int64_t value);
void SetVariable(GameObject& object, std::string_view name, uint32_t value);
void SetVariable(GameObject& object, std::string_view name, const std::vector<uint32_t>& value);
void SetVariable(GameObject& object, std::string_view name, const std::vector<NeedCode>& value);

// The zoo's entrances at work, for as long as the object lives: eight entrances of the visitor
// home let visitors in while a campaign runs, each arrival paying its fee and joining the
// world's actors until 200 newer ones have come, when it leaves (is deleted as a finished
// visit); the statistics recount once per game day of kTicksPerDay ticks, as the calendar has
// them. The world goes back to what it was when the object goes.
class ZooEntrances
{
public:
    static constexpr int64_t kTicksPerDay = 175;
    static constexpr size_t kEntrances = 8;
    static constexpr size_t kStayingArrivals = 200;

    // Arrivals that come while behaving is given are added to it, and taken out when they go.
    ZooEntrances(Game& g, Behaving* behaving = nullptr);
    ~ZooEntrances();
    ZooEntrances(const ZooEntrances&) = delete;
    ZooEntrances& operator=(const ZooEntrances&) = delete;

    // False when the fixture lacks the entrance's item.
    bool IsOpen() const { return m_Entrances.size() == kEntrances; }
    // One tick of the AI clock at the entrances: the tick count advances, the statistics
    // recount at the start of a day, new visitors arrive and the oldest leave. Arrivals whose
    // visit ended otherwise (deleted by their machine) are taken out of the world's actors.
    void Tick();
    int64_t Arrived() const { return m_Arrived; }
    // The arrivals in the zoo now.
    size_t Present() const { return m_Arrivals.size(); }

private:
    void Leave(uint32_t id, bool deleteObject);

    Game& m_Game;
    Behaving* m_Behaving;
    size_t m_WorldActors;
    NiPointer<VisitorHomeController> m_Home;
    std::vector<std::shared_ptr<GameObject>> m_Entrances;
    std::deque<uint32_t> m_Arrivals;
    int64_t m_Arrived = 0;
};
} // namespace simbench
