// Variable access by id over 10,000 objects, as the AI, collision and graphics systems do it
// every tick.
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/SymbolTable.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Used both to build the list and to report items processed, so the reported rate is per object
// access.
constexpr int kObjects = 10000;

// Objects shaped like actors: about 150 variables over several kinds, the hot ones among them.
const std::vector<std::unique_ptr<GameObject>>& Objects()
{
    // Built once, on the first call, and then shared by all benchmarks. They call Objects() before
    // their timed loop, so the building is not measured.
    static const std::vector<std::unique_ptr<GameObject>> objects = [] {
        std::vector<std::unique_ptr<GameObject>> list;
        list.reserve(kObjects);
        for (int i = 0; i < kObjects; ++i)
        {
            auto object = std::make_unique<GameObject>();
            object->AddFloatVariable("health", 1.0f);
            object->AddLongVariable("aistate", 1);
            object->AddVec3Variable("translation", NiPoint3{float(i), 0, 0});
            object->AddULongVectorVariable("newinteractorlist", {1, 2, 3});
            object->AddBoolVariable("animal", true);
            // The three filler loops add 100 + 30 + 15 = 145 variables, which with the five above
            // makes 150 per object.
            for (int v = 0; v < 100; ++v)
                object->AddFloatVariable("benchfloat" + std::to_string(v), float(v));
            for (int v = 0; v < 30; ++v)
                object->AddLongVariable("benchlong" + std::to_string(v), v);
            for (int v = 0; v < 15; ++v)
                object->AddVec3Variable("benchvec" + std::to_string(v), NiPoint3{});
            list.push_back(std::move(object));
        }
        return list;
    }();
    return objects;
}

void BM_FindFloatById(benchmark::State& state)
{
    const auto& objects = Objects();
    for (auto _ : state)
    {
        float sum = 0;
        bool found = false;
        for (const auto& object : objects)
            sum += object->FindFloatVariable(HEALTH, found);
        // Marks the sum as used; without it the compiler could drop the whole loop of reads.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_FindFloatById);

void BM_SetFloatById(benchmark::State& state)
{
    const auto& objects = Objects();
    float value = 0;
    for (auto _ : state)
    {
        // Changes on each pass so that the loop does not keep storing one constant.
        value += 0.5f;
        for (const auto& object : objects)
            if (float* health = object->FindFloatVariable(HEALTH))
                *health = value;
        // Makes the compiler treat the stores as visible, so it cannot merge or discard those of
        // successive passes.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_SetFloatById);

void BM_FindVec3ById(benchmark::State& state)
{
    const auto& objects = Objects();
    for (auto _ : state)
    {
        float sum = 0;
        bool found = false;
        // Adds only x, but the look-up of the whole vector is still carried out for each object.
        for (const auto& object : objects)
            sum += object->FindVec3Variable(TRANSLATION, found).x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_FindVec3ById);

void BM_GetBoolById(benchmark::State& state)
{
    const auto& objects = Objects();
    for (auto _ : state)
    {
        int count = 0;
        // A bool adds 0 or 1, and the flag is true on all objects, so a pass ends at 10000.
        for (const auto& object : objects)
            count += object->GetBoolVariable(ANIMAL);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_GetBoolById);

// Measures the miss: Objects() adds no variable for this id, so each read ends with the default
// value and found set to false.
void BM_FindAbsentById(benchmark::State& state)
{
    const auto& objects = Objects();
    for (auto _ : state)
    {
        float sum = 0;
        bool found = false;
        for (const auto& object : objects)
            sum += object->FindFloatVariable(MAXINFLUENCERADIUS, found);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_FindAbsentById);

void BM_AppendToListById(benchmark::State& state)
{
    const auto& objects = Objects();
    for (auto _ : state)
    {
        for (const auto& object : objects)
            if (auto* list = object->FindULongVectorVariable(NEWINTERACTORLIST))
            {
                // The pop undoes the push, so the list is back at three entries for the next pass.
                // Removing an element keeps a vector's capacity, so after the first growth no
                // further allocation is timed.
                list->push_back(7);
                list->pop_back();
            }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_AppendToListById);
} // namespace
