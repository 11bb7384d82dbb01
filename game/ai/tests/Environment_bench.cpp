// Simulation ticks with the environment judgements, on the simulation benchmarks' world (2,000
// visitors, 300 animals, 100 staff, on one core). The animals are given a full set of
// tolerances (temperature, hilliness, free space, ground hardness, herd size) so that every
// step of the animal environment controller runs.
//   BM_SimulationTickWithEnvironment: the simulation tick of BM_SimulationTick plus the animal
//     environment controller's staggered update under its settings item (interval 25).
//   BM_AnimalEnvironmentEveryAnimal: the controller alone, every animal updated each iteration.
// With 1,000 plants and 300 fence segments (each between two posts) added to the world, filed
// with the cell partition only (the navigation meets the same world):
//   BM_SimulationTickWithAllEnvironment: BM_SimulationTickWithEnvironment plus the visitor
//     environment of every visitor, the plant environment and decay and the fence decay, each
//     staggered under its settings item (interval 25).
//   BM_VisitorEnvironmentEveryVisitor: that controller alone, every visitor each iteration.
//   BM_PlantsAndFencesEveryObject: plant environment, plant decay and fence decay alone, every
//     plant and segment each iteration.
#include "game/ai/tests/SimulationBench.h"

#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimalEnvironmentController.h"
#include "game/ai/CPlantEnvironmentController.h"
#include "game/ai/FenceDecayController.h"
#include "game/ai/PlantDecayController.h"
#include "game/ai/VisitorEnvironmentController.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"

#include <cstdlib>
#include <vector>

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
BENCHMARK(BM_SimulationTickWithEnvironment)->Unit(benchmark::kMillisecond)->Apply(Ticks);

void BM_AnimalEnvironmentEveryAnimal(benchmark::State& state)
{
    Game& g = SetUpGame();
    const NiPointer<AnimalEnvironmentController> environment = SetUpEnvironment(g);
    for (auto _ : state)
        for (const ObjectPtr& animal : g.animals)
            environment->UpdateObject(animal);
    Report(state, 0);
}
BENCHMARK(BM_AnimalEnvironmentEveryAnimal)->Unit(benchmark::kMillisecond)->Apply(Ticks);

// Plants of a full set of tolerances and fence segments between two posts, made once.
struct Garden
{
    std::vector<ObjectPtr> plants, segments;
};

ObjectPtr Make(const char* item, const char* folder, float x, float y)
{
    ObjectPtr o = GAMEOBJECTMANAGER().CreateObject(item, folder, true, 0);
    if (!o)
        std::abort();
    *o->FindVec3Variable(TRANSLATION) = NiPoint3(x, y, 0.0f);
    *o->FindIntVariable(CELL) = WORLD().GetCellIndexAt(x, y);
    return o;
}

Garden& SetUpGarden(Game& g)
{
    static Garden garden = [&g]
    {
        Garden d;
        for (int32_t i = 0; i < 1000; ++i)
        {
            ObjectPtr rose =
                Make("rose", "plant", g.Coordinate(400, 25200), g.Coordinate(400, 25200));
            rose->AddFloatVariable("mintemperature", 10.0f);
            rose->AddFloatVariable("maxtemperature", 30.0f);
            rose->AddLongVariable("mingroundhardness", 20);
            rose->AddLongVariable("maxgroundhardness", 60);
            rose->AddFloatVariable("satwaterdepth", 1.0f);
            rose->AddFloatVariable("maxwaterdepth", 10.0f);
            rose->AddBoolVariable("highwaterdepth", false);
            CELLPARTITIONSYSTEM().AddObject(rose);
            d.plants.push_back(rose);
        }
        for (int32_t i = 0; i < 300; ++i)
        {
            const float x = g.Coordinate(400, 25000), y = g.Coordinate(400, 25200);
            ObjectPtr west = Make("wood_j", "fence", x, y);
            ObjectPtr east = Make("wood_j", "fence", x + 200.0f, y);
            ObjectPtr segment = Make("wood_f", "fence", x + 100.0f, y);
            *segment->FindVec3Variable(DIMENSION) = NiPoint3(200.0f, 5.0f, 50.0f);
            *segment->FindIdListVariable(LINKEDOBJECTS) = {west->GetId(), east->GetId()};
            d.segments.push_back(segment);
        }
        return d;
    }();
    return garden;
}

template <class Controller> NiPointer<Controller> Named(const char* name)
{
    NiPointer<Controller> controller = new Controller;
    controller->SetName(name);
    controller->ReadBaseSettings();
    controller->LoadSettings();
    return controller;
}

struct GardenControllers
{
    explicit GardenControllers(Game& g)
    {
        const Garden& garden = SetUpGarden(g);
        for (const ObjectPtr& actor : g.actors)
            if (actor->GetBoolVariable(VISITOR))
                visitors->AddObject(actor->GetId());
        for (const ObjectPtr& plant : garden.plants)
        {
            plantEnvironment->AddObject(plant->GetId());
            plantDecay->AddObject(plant->GetId());
        }
        for (const ObjectPtr& segment : garden.segments)
            fences->AddObject(segment->GetId());
    }
    void Update()
    {
        visitors->Update();
        plantEnvironment->Update();
        fences->Update();
        plantDecay->Update();
    }
    NiPointer<VisitorEnvironmentController> visitors =
        Named<VisitorEnvironmentController>("visitorenvironment");
    NiPointer<CPlantEnvironmentController> plantEnvironment =
        Named<CPlantEnvironmentController>("plantenvironment");
    NiPointer<PlantDecayController> plantDecay = Named<PlantDecayController>("plantdecay");
    NiPointer<FenceDecayController> fences = Named<FenceDecayController>("fencedecay");
};

void BM_SimulationTickWithAllEnvironment(benchmark::State& state)
{
    Game& g = SetUpGame();
    SimulationControllers controllers;
    const NiPointer<AnimalEnvironmentController> environment = SetUpEnvironment(g);
    GardenControllers garden(g);
    AISystemImpl& ai = AISYSTEM();
    int64_t orders = 0;
    for (auto _ : state)
    {
        orders += SimulationTick(g, controllers);
        ai.SetTickCount(ai.GetTickCount() + 1);
        environment->Update();
        garden.Update();
    }
    Report(state, orders);
}
BENCHMARK(BM_SimulationTickWithAllEnvironment)->Unit(benchmark::kMillisecond)->Apply(Ticks);

void BM_VisitorEnvironmentEveryVisitor(benchmark::State& state)
{
    Game& g = SetUpGame();
    GardenControllers garden(g);
    std::vector<ObjectPtr> visitors;
    for (const ObjectPtr& actor : g.actors)
        if (actor->GetBoolVariable(VISITOR))
            visitors.push_back(actor);
    for (auto _ : state)
        for (const ObjectPtr& visitor : visitors)
            garden.visitors->UpdateObject(visitor);
    Report(state, 0);
}
BENCHMARK(BM_VisitorEnvironmentEveryVisitor)->Unit(benchmark::kMillisecond)->Apply(Ticks);

void BM_PlantsAndFencesEveryObject(benchmark::State& state)
{
    Game& g = SetUpGame();
    GardenControllers garden(g);
    const Garden& objects = SetUpGarden(g);
    for (auto _ : state)
    {
        for (const ObjectPtr& plant : objects.plants)
        {
            garden.plantEnvironment->UpdateObject(plant);
            garden.plantDecay->UpdateObject(plant);
        }
        for (const ObjectPtr& segment : objects.segments)
            garden.fences->UpdateObject(segment);
    }
    Report(state, 0);
}
BENCHMARK(BM_PlantsAndFencesEveryObject)->Unit(benchmark::kMillisecond)->Apply(Ticks);
} // namespace
