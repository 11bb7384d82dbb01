// Simulation ticks with the environment judgements, on the simulation benchmarks' world (2,000
// visitors, 300 animals, 100 staff, on one core). The animals are given a full set of
// tolerances (temperature, hilliness, free space, ground hardness, herd size) so that every
// step of the animal environment controller runs.
//   BM_SimulationTickWithEnvironment: the simulation tick of BM_SimulationTick plus the animal
//     environment controller's staggered update under its settings item (interval 25).
//   BM_AnimalEnvironmentEveryAnimal: the controller alone, every animal updated each iteration.
#include "game/ai/tests/SimulationBench.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimalEnvironmentController.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

namespace
{
using namespace simbench;
using ObjectPtr = std::shared_ptr<GameObject>;

// The world with the animals' tolerances and the controller with every animal attached.
NiPointer<AnimalEnvironmentController> SetUpEnvironment(Game& g)
{
    static bool declared = false;
    if (!declared)
    {
        for (const ObjectPtr& animal : g.animals)
        {
            animal->AddFloatVariable("mintemperature", 15.0f);
            animal->AddFloatVariable("maxtemperature", 35.0f);
            animal->AddFloatVariable("minhillyness", 0.1f);
            animal->AddFloatVariable("maxhillyness", 0.6f);
            animal->AddFloatVariable("satfreespace", 1.0f);
            animal->AddFloatVariable("minfreespace", 0.8f);
            animal->AddLongVariable("mingroundhardness", 20);
            animal->AddLongVariable("maxgroundhardness", 60);
            animal->AddLongVariable("minherdsize", 3);
        }
        declared = true;
    }
    NiPointer<AnimalEnvironmentController> controller = new AnimalEnvironmentController;
    controller->SetName("animalenvironment");
    controller->ReadBaseSettings();
    controller->LoadSettings();
    for (const ObjectPtr& animal : g.animals)
        controller->AddObject(animal->GetId());
    return controller;
}

void BM_SimulationTickWithEnvironment(benchmark::State& state)
{
    Game& g = SetUpGame();
    SimulationControllers controllers;
    const NiPointer<AnimalEnvironmentController> environment = SetUpEnvironment(g);
    AISystemImpl& ai = AISYSTEM();
    int64_t orders = 0;
    for (auto _ : state)
    {
        orders += SimulationTick(g, controllers);
        ai.SetTickCount(ai.GetTickCount() + 1);
        environment->Update();
    }
    Report(state, orders);
    state.counters["interval"] = benchmark::Counter(environment->GetInterval());
}
BENCHMARK(BM_SimulationTickWithEnvironment)->Unit(benchmark::kMillisecond)->MinTime(5.0);

void BM_AnimalEnvironmentEveryAnimal(benchmark::State& state)
{
    Game& g = SetUpGame();
    const NiPointer<AnimalEnvironmentController> environment = SetUpEnvironment(g);
    for (auto _ : state)
        for (const ObjectPtr& animal : g.animals)
            environment->UpdateObject(animal);
    Report(state, 0);
}
BENCHMARK(BM_AnimalEnvironmentEveryAnimal)->Unit(benchmark::kMillisecond)->MinTime(5.0);
} // namespace
