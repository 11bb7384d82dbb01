// Growing the sample tree (data/cast/plant/linden.spt), and one frame of 500 trees: the level
// of detail from the camera and the software wind (branches, fronds and leaves moved by four
// wind matrices, leaves turned by their angles), either 500 trees of their own (clones) or 10
// trees with 49 instances each, which share their tree's vertices.
#include "platform/speedtree/CSpeedTreeRT.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Times two things with Google Benchmark: growing one sample tree, and the work of a frame for a
// field of 500. Both start from LoadSample, which sets the tree up for software wind and gives
// null when loading fails. The frame loop updates the shared wind matrices and camera before it
// visits the trees, which work from them.
const std::string kSampleTree = std::string(TAMBER_SOURCE_DIR) + "/data/cast/plant/linden.spt";

std::unique_ptr<CSpeedTreeRT> LoadSample()
{
    auto tree = std::make_unique<CSpeedTreeRT>();
    if (!tree->LoadTree(kSampleTree))
        return nullptr;
    tree->SetLocalMatrices(0, 4);
    tree->SetBranchWindMethod(CSpeedTreeRT::WIND_CPU);
    tree->SetFrondWindMethod(CSpeedTreeRT::WIND_CPU);
    tree->SetLeafWindMethod(CSpeedTreeRT::WIND_CPU);
    tree->SetLeafRockingState(true);
    tree->SetLodLimits(60.0f, 216.0f);
    return tree;
}

void ComputeSampleTree(benchmark::State& state)
{
    auto tree = LoadSample();
    if (!tree)
    {
        state.SkipWithError(CSpeedTreeRT::GetCurrentError());
        return;
    }
    // The seed changes with every iteration, so each one grows a different tree.
    uint32_t seed = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(tree->Compute(nullptr, seed++, true));
}
BENCHMARK(ComputeSampleTree)->Unit(benchmark::kMicrosecond);

void LodAndSoftwareWind500Trees(benchmark::State& state)
{
    const bool instances = state.range(0) != 0;
    CSpeedTreeRT::SetNumWindMatrices(4);
    CSpeedTreeRT::SetDropToBillboard(true);
    auto source = LoadSample();
    if (!source)
    {
        state.SkipWithError(CSpeedTreeRT::GetCurrentError());
        return;
    }
    std::vector<std::unique_ptr<CSpeedTreeRT>> trees;
    std::vector<CSpeedTreeRT*> bases;
    for (int i = 0; i < 500; ++i)
    {
        // A grid of 25 by 20 trees, 12 units apart.
        const float x = static_cast<float>(i % 25) * 12.0f, y = static_cast<float>(i / 25) * 12.0f;
        if (instances && i % 50 != 0)
        {
            // Index 0 always takes the other path, so bases is not empty here. Trees 1 to 49 are
            // instances of tree 0, 51 to 99 of tree 50. The raw pointers stay valid because trees
            // owns the objects until the end.
            trees.push_back(bases.back()->MakeInstance());
            const float position[3] = {x, y, 0.0f};
            trees.back()->SetTreePosition(position);
            continue;
        }
        trees.push_back(source->Clone(x, y, 0.0f, static_cast<uint32_t>(i + 1)));
        trees.back()->Compute(nullptr, 1, true);
        bases.push_back(trees.back().get());
    }
    const float rock[6] = {2, -3, 4, -1, 3, -2};
    const float rustle[6] = {1, 2, -1, 3, -2, 1};
    float time = 0.0f;
    for (auto _ : state)
    {
        time += 0.04f;
        for (uint32_t m = 0; m < 4; ++m)
        {
            // Each matrix rocks about the x axis by at most 0.05 radians, about 3 degrees, one
            // radian out of step with the next.
            const float a = 0.05f * std::sin(time + static_cast<float>(m));
            const float c = std::cos(a), s = std::sin(a);
            const float bend[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
            CSpeedTreeRT::SetWindMatrix(m, bend);
        }
        const float camera[3] = {150.0f + 100.0f * std::sin(time), -20.0f, 10.0f};
        const float direction[3] = {0.0f, -1.0f, 0.1f};
        CSpeedTreeRT::SetCamera(camera, direction);
        CSpeedTreeRT::Geometry g;
        for (auto& tree : trees)
        {
            // The geometry is fetched last, so that it reflects the level and wind of this frame.
            tree->SetWindStrengthAndLeafAngles(0.5f, rock, rustle, 6);
            tree->ComputeLodLevel();
            tree->ComputeWindEffects(true, true, true);
            tree->GetGeometry(g);
            benchmark::DoNotOptimize(g.branches.positions);
        }
    }
}
BENCHMARK(LodAndSoftwareWind500Trees)->Arg(0)->Arg(1)->ArgName("instances")
    ->Unit(benchmark::kMillisecond);
} // namespace
