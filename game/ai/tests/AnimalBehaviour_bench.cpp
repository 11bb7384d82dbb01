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

#include "game/ai/AnimalAgeController.h"
#include "game/ai/CDoorController.h"
#include "game/ai/ColliderScanController.h"
#include "game/ai/NavigationController.h"
#include "game/ai/NavigationRequests.h"
#include "game/ai/NeedController.h"
#include "game/ai/NeedPositionController.h"
#include "game/ai/SyncAnimController.h"
#include "game/ai/VelocityAnimController.h"
#include "game/behaviour/AnimalAIController.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <chrono>
#include <unordered_set>

namespace
{
using namespace simbench;
using ObjectPtr = std::shared_ptr<GameObject>;
using Clock = std::chrono::steady_clock;

// Every animal starts in the machine's start state, standing on the ground.
NiPointer<AnimalAIController> SetUpAnimals(Game& g)
{
    GiveNeeds(g);
    static bool given = false;
    if (!given)
    {
        given = true;
        for (const ObjectPtr& animal : g.animals)
        {
            bool created = false;
            animal->CreateLongVariable("aistate", created) = AnimalState::Start;
            animal->CreateLongVariable("aistatetarget", created) = AnimalState::Start;
            animal->CreateBoolVariable("aistatechange", created) = false;
            animal->CreateBoolVariable("gravitymode", created) = true;
            animal->CreateFloatVariable("influenceradius", created) = 1500.0f;
            animal->CreateFloatVariable("injury", created) = 0.0f;
            animal->CreateInt64Variable("gestationcount", created) = -1;
        }
    }
    NiPointer<AnimalAIController> machine = new AnimalAIController;
    machine->SetName("animalai");
    return machine;
}

struct AnimalTick
{
    SimulationControllers simulation;
    NiPointer<NeedController> need = new NeedController;
    NiPointer<NeedPositionController> position = new NeedPositionController;
    NiPointer<AnimalAgeController> age = new AnimalAgeController;
    NiPointer<AnimalAIController> machine;
    std::unordered_set<const GameObject*> animals;
    Clock::duration machineTime{};

    explicit AnimalTick(Game& g) : machine(SetUpAnimals(g))
    {
        for (const ObjectPtr& animal : g.animals)
            animals.insert(animal.get());
    }

    int64_t Run(Game& g)
    {
        CollisionSystemImpl& c = COLLISIONSYSTEM();
        int64_t orders = 0;
        for (const ObjectPtr& actor : g.actors)
        {
            if (!animals.count(actor.get()) && !IsNavigating(actor))
            {
                const NiPoint3& at = *actor->FindVec3Variable(TRANSLATION);
                const cPosition target = c.PositionAt(at.x + g.Coordinate(-1000, 1000),
                                                      at.y + g.Coordinate(-1000, 1000));
                c.SetUpdateParameters(1500.0f, cPosition{});
                orders += GoTo(actor, target, -1.0f, 110, nullptr, 0, false) ? 1 : 0;
                c.SetUpdateParameters(0.0f, cPosition{});
            }
            AdvanceMoveTime(actor);
            NavigateObject(actor);
        }
        for (const ObjectPtr& actor : g.actors)
            simulation.colliders->UpdateObject(actor);
        for (const ObjectPtr& gate : g.gates)
            simulation.doors->UpdateObject(gate);
        for (const ObjectPtr& fountain : g.fountains)
            simulation.syncAnim->UpdateObject(fountain);
        for (const ObjectPtr& animal : g.animals)
            simulation.velocityAnim->UpdateObject(animal);
        for (const ObjectPtr& actor : g.actors)
        {
            need->UpdateObject(actor);
            position->UpdateObject(actor);
        }
        for (const ObjectPtr& animal : g.animals)
            age->UpdateObject(animal);
        const Clock::time_point start = Clock::now();
        for (const ObjectPtr& animal : g.animals)
            machine->UpdateObject(animal);
        machineTime += Clock::now() - start;
        c.Update(EventData{});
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
BENCHMARK(BM_SimulationWithAnimalBehaviourTick)->Unit(benchmark::kMillisecond)->MinTime(5.0);

void BM_AnimalMachineEveryAnimal(benchmark::State& state)
{
    Game& g = SetUpGame();
    NiPointer<AnimalAIController> machine = SetUpAnimals(g);
    for (auto _ : state)
        for (const ObjectPtr& animal : g.animals)
            machine->UpdateObject(animal);
    Report(state, 0);
}
BENCHMARK(BM_AnimalMachineEveryAnimal)->Unit(benchmark::kMillisecond)->MinTime(5.0);
} // namespace
