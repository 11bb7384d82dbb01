#pragma once
// The world of the simulation benchmarks (defined in Navigation_bench.cpp, shared by the
// benchmarks of the same executable): a 129 x 129-cell world with 2,000 obstacles, 2,000
// visitors, 300 animals and 100 staff, 200 gates and 500 fountains, built once per process.
#include "game/ai/AIController.h"

#include "platform/win32/Random.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

class GameObject;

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

// The controllers of one simulation tick besides the navigation.
struct SimulationControllers
{
    SimulationControllers();
    ~SimulationControllers();
    AIControllerPtr colliders, doors, syncAnim, velocityAnim;
};

// The world, made on the first call.
Game& SetUpGame();
// One tick of every actor's navigation, with a new order for each one that stands; the orders
// given.
int64_t NavigationTick(Game& g);
// One simulation tick: the navigation, the collider scan of every actor, the doors, the
// fountains and the animals' velocity animation, then the collision system's sweep.
int64_t SimulationTick(Game& g, SimulationControllers& c);
// The counters "orders" and "ticks/s".
void Report(benchmark::State& state, int64_t orders);
// Six needs for every actor and an age for every animal (once).
void GiveNeeds(Game& g);
} // namespace simbench
