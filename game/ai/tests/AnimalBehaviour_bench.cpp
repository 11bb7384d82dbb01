// The simulation tick with the 300 animals behaving on one core: the animals take their orders
// from their own state machine ("animalai") instead of the random orders of the navigation
// benchmark, with their needs, remembered places and ages kept by the need, need position and
// age controllers. Visitors and staff still get a random order whenever they stand.
//   BM_SimulationWithAnimalBehaviourTick: the navigation of every actor, the collider scan,
//     doors, fountains and velocity animation of BM_SimulationTick, the need controllers of
//     BM_SimulationWithNeedsTick, and the animal machine for every animal. The counter
//     "animal share" is the animal machine's part of the tick's time.
//   BM_AnimalMachineEveryAnimal: the animal machine alone, every animal each iteration.
#include "game/ai/tests/SimulationBench.h"

#include "game/behaviour/AnimalAIController.h"
#include "game/world/GameObject.h"

#include <chrono>

namespace
{
using namespace simbench;
using ObjectPtr = std::shared_ptr<GameObject>;
using Clock = std::chrono::steady_clock;

// Every animal starts in the machine's start state, standing on the ground.
NiPointer<AnimalAIController> SetUpAnimals(Game& g)
{
    GiveAnimalStates(g);
    NiPointer<AnimalAIController> machine = new AnimalAIController;
    machine->SetName("animalai");
    return machine;
}

struct AnimalTick
{
    SimulationControllers simulation;
    NeedControllers needs;
    NiPointer<AnimalAIController> machine;
    Behaving animals;
    Clock::duration machineTime{};

    explicit AnimalTick(Game& g) : machine(SetUpAnimals(g))
    {
        for (const ObjectPtr& animal : g.animals)
            animals.insert(animal.get());
    }

    int64_t Run(Game& g)
    {
        const int64_t orders = SimulationTick(g, simulation, &animals);
        needs.Tick(g);
        const Clock::time_point start = Clock::now();
        for (const ObjectPtr& animal : g.animals)
            machine->UpdateObject(animal);
        machineTime += Clock::now() - start;
        return orders;
    }
};

void BM_SimulationWithAnimalBehaviourTick(benchmark::State& state)
{
    Game& g = SetUpGame();
    AnimalTick tick(g);
    int64_t orders = 0;
    const Clock::time_point start = Clock::now();
    for (auto _ : state)
        orders += tick.Run(g);
    const double total = std::chrono::duration<double>(Clock::now() - start).count();
    Report(state, orders);
    state.counters["animal share"] = benchmark::Counter(
        total > 0.0 ? std::chrono::duration<double>(tick.machineTime).count() / total : 0.0);
}
BENCHMARK(BM_SimulationWithAnimalBehaviourTick)->Unit(benchmark::kMillisecond)->Apply(Ticks);

void BM_AnimalMachineEveryAnimal(benchmark::State& state)
{
    Game& g = SetUpGame();
    NiPointer<AnimalAIController> machine = SetUpAnimals(g);
    for (auto _ : state)
        for (const ObjectPtr& animal : g.animals)
            machine->UpdateObject(animal);
    Report(state, 0);
}
BENCHMARK(BM_AnimalMachineEveryAnimal)->Unit(benchmark::kMillisecond)->Apply(Ticks);
} // namespace
