// Ground-height picks on a 129 x 129-cell terrain and the volume pair finds by kind pair.
#include "engine/collision/BoxVolume.h"
#include "engine/collision/CapsuleVolume.h"
#include "engine/collision/CollisionLibrary.h"
#include "engine/collision/HalfSpaceVolume.h"
#include "engine/collision/RayPicker.h"
#include "engine/collision/SphereVolume.h"
#include "engine/collision/UnionVolume.h"
#include "engine/collision/tests/PickTerrain.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
// Picks per iteration of the tiled run, passed as its second argument.
constexpr int kPicks = 100000;

// 100,000 ground queries (straight down from 50000, first hit, sorted, model frame) at
// random points of a 129 x 129-cell terrain cut into tiles of the given size (129: one mesh).
void BM_GroundHeightPicks(benchmark::State& kState)
{
    colltest::Terrain kTerrain;
    kTerrain.uiCells = 129;
    kTerrain.fCellSize = 4.0f;
    kTerrain.uiTileCells = static_cast<uint32_t>(kState.range(0));
    // Building the terrain and setting up the picker happen before the timed loop, so only the
    // picks are measured.
    NiPointer<NiNode> spRoot = kTerrain.Build();
    const int iPicks = static_cast<int>(kState.range(1));

    RayPicker kPicker;
    kPicker.m_ePickType = RayPicker::FIND_FIRST;
    kPicker.m_eSortType = RayPicker::SORT;
    kPicker.m_eCoordinateType = RayPicker::MODEL_COORDINATES;
    kPicker.m_bObserveAppCullFlag = true;
    kPicker.SetTarget(spRoot);

    // The fixed seed gives repeated runs of one build the same origins, and drawing them up front
    // keeps the generator out of the timing.
    std::mt19937 kEngine(7);
    std::uniform_real_distribution<float> kCoordinate(0.0f, kTerrain.Size());
    std::vector<NiPoint3> kOrigins(static_cast<size_t>(iPicks));
    for (NiPoint3& kOrigin : kOrigins)
        kOrigin = NiPoint3(kCoordinate(kEngine), kCoordinate(kEngine), 50000.0f);

    int64_t iHits = 0;
    for (auto _ : kState)
    {
        // One iteration replays the whole origin list, which is why the totals below multiply the
        // iteration count by iPicks.
        for (const NiPoint3& kOrigin : kOrigins)
            iHits += kPicker.PickObjects(kOrigin, NiPoint3(0, 0, -1)) ? 1 : 0;
    }
    benchmark::DoNotOptimize(iHits);
    kState.SetItemsProcessed(kState.iterations() * iPicks);
    // The share of rays that hit, from 0 to 1: 750 hits in one iteration of 1000 picks give 0.75.
    // A change here means the timings no longer measure the same work.
    kState.counters["hit ratio"] =
        static_cast<double>(iHits) / static_cast<double>(kState.iterations() * iPicks);
}
// Tiles of 16 x 16 cells (81 meshes of at most 512 triangles), and one mesh of 33282
// triangles (fewer picks: every pick walks all of them).
BENCHMARK(BM_GroundHeightPicks)
    ->Args({16, kPicks})
    ->Args({129, 1000})
    ->Unit(benchmark::kMillisecond);

// ---- pair finds -----------------------------------------------------------------------------

struct PairSetup
{
    const char* pcName;
    // Shared pointers let one struct hold any kind of volume and keep it alive when the setups are
    // copied out of the initializer list.
    std::shared_ptr<BoundingVolume> spA;
    NiPoint3 kVelocityA;
    std::shared_ptr<BoundingVolume> spB;
    NiPoint3 kVelocityB;
};

// The position of an entry is its benchmark argument, so inserting one renumbers those after it,
// and the range registered for BM_PairFind must cover the list.
std::vector<PairSetup> PairSetups()
{
    auto Sphere = [](NiPoint3 c) { return std::make_shared<SphereVolume>(1.0f, c); };
    auto Box = [](NiPoint3 c)
    {
        // The last three vectors are of unit length and mutually perpendicular, a turn about z, so
        // the box is not aligned with the world axes.
        return std::make_shared<BoxVolume>(NiPoint3(1, 1.5f, 0.5f), c, NiPoint3(0.8f, 0.6f, 0),
                                           NiPoint3(-0.6f, 0.8f, 0), NiPoint3(0, 0, 1));
    };
    auto Capsule = [](NiPoint3 c)
    { return std::make_shared<CapsuleVolume>(0.5f, 2.0f, c, NiPoint3(0, 0.6f, 0.8f)); };
    auto HalfSpace = [](NiPoint3 p)
    { return std::make_shared<HalfSpaceVolume>(p, NiPoint3(-1, 0.2f, 0)); };
    auto Union = [&](NiPoint3 c)
    {
        // Three children of different kinds are spread along y: the sphere at +4, the capsule at
        // -4 and the box at c itself.
        auto spUnion = std::make_shared<UnionVolume>();
        spUnion->AddChild(new SphereVolume(1.0f, c + NiPoint3(0, 4, 0)));
        spUnion->AddChild(new CapsuleVolume(0.5f, 2.0f, c + NiPoint3(0, -4, 0), NiPoint3(1, 0, 0)));
        BoxVolume* pkBox = new BoxVolume;
        pkBox->SetCenter(c);
        spUnion->AddChild(pkBox);
        return spUnion;
    };
    const NiPoint3 kStill(0, 0, 0);
    // Over the interval of 1 used by BM_PairFind, B travels from x = 6 to x = -2. For the two unit
    // spheres, the x distance falls to 2 at time 0.5, and the small y and z offsets delay the
    // contact to about 0.507.
    const NiPoint3 kApproach(-8, 0.5f, 0.3f);
    const NiPoint3 kFrom(6, 0.2f, -0.1f);
    return {
        {"sphere-sphere", Sphere({0, 0, 0}), kStill, Sphere(kFrom), kApproach},
        {"box-sphere", Box({0, 0, 0}), kStill, Sphere(kFrom), kApproach},
        {"box-box", Box({0, 0, 0}), kStill, Box(kFrom), kApproach},
        {"box-capsule", Box({0, 0, 0}), kStill, Capsule(kFrom), kApproach},
        {"capsule-sphere", Capsule({0, 0, 0}), kStill, Sphere(kFrom), kApproach},
        {"capsule-capsule", Capsule({0, 0, 0}), kStill, Capsule(kFrom), kApproach},
        {"halfspace-sphere", HalfSpace({-2, 0, 0}), kStill, Sphere({6, 0, 0}), kApproach},
        {"halfspace-box", HalfSpace({-2, 0, 0}), kStill, Box({6, 0, 0}), kApproach},
        {"halfspace-capsule", HalfSpace({-2, 0, 0}), kStill, Capsule({6, 0, 0}), kApproach},
        {"halfspace-halfspace", HalfSpace({-2, 0, 0}), kStill,
         std::make_shared<HalfSpaceVolume>(NiPoint3(3, 0, 0), NiPoint3(1, 0, 0)), kApproach},
        {"union-sphere", Union({0, 0, 0}), kStill, Sphere(kFrom), kApproach},
        {"union-union", Union({0, 0, 0}), kStill, Union(kFrom), kApproach},
        // Swapped cells: dispatched through the filled cell of the other order.
        {"sphere-box (swapped)", Sphere(kFrom), kApproach, Box({0, 0, 0}), kStill},
    };
}

void BM_PairFind(benchmark::State& kState)
{
    // Called in the benchmark itself, so that a filtered run of this one alone still has the
    // library set up.
    CollisionLibraryInit();
    const std::vector<PairSetup> kSetups = PairSetups();
    // Refers into kSetups, which therefore has to stay alive until the loop ends.
    const PairSetup& kSetup = kSetups[static_cast<size_t>(kState.range(0))];
    kState.SetLabel(kSetup.pcName);
    float fTime = 0.0f;
    NiPoint3 kPoint, kNA, kNB;
    int64_t iFound = 0;
    for (auto _ : kState)
    {
        // The inputs are the same in each iteration, so the found counter shows whether the timed
        // path ends in a contact or in a miss, which can differ greatly in cost.
        iFound += BoundingVolume::FindIntersect(1.0f, *kSetup.spA, kSetup.kVelocityA, *kSetup.spB,
                                                kSetup.kVelocityB, fTime, kPoint, true, kNA, kNB);
        // Makes the contact point count as used, so that the compiler cannot drop the work that
        // produces it.
        benchmark::DoNotOptimize(kPoint);
    }
    kState.counters["found"] =
        static_cast<double>(iFound) / static_cast<double>(kState.iterations());
}
// One run per entry of PairSetups, 13 in all; raise the upper bound when adding a pair.
BENCHMARK(BM_PairFind)->DenseRange(0, 12);

// Times a moving volume against a resting triangle. The argument picks the volume in the switch
// and, as an index, its label in apcNames, so the two must keep the same order.
void BM_TriangleFind(benchmark::State& kState)
{
    CollisionLibraryInit();
    std::shared_ptr<BoundingVolume> spVolume;
    switch (kState.range(0))
    {
    case 0:
        spVolume = std::make_shared<SphereVolume>(1.0f, NiPoint3(0, 0, 5));
        break;
    case 1:
        spVolume = std::make_shared<BoxVolume>(NiPoint3(1, 1, 1), NiPoint3(0, 0, 5),
                                               NiPoint3(0.8f, 0.6f, 0), NiPoint3(-0.6f, 0.8f, 0),
                                               NiPoint3(0, 0, 1));
        break;
    case 2:
        spVolume =
            std::make_shared<CapsuleVolume>(0.5f, 2.0f, NiPoint3(0, 0, 5), NiPoint3(1, 0, 0));
        break;
    // Takes argument 3, the last one registered; a further kind needs its own case, a name in
    // apcNames and a wider range.
    default:
        spVolume = std::make_shared<HalfSpaceVolume>(NiPoint3(0, 0, 5), NiPoint3(0, 0, -1));
        break;
    }
    static const char* const apcNames[] = {"sphere", "box", "capsule", "halfspace"};
    kState.SetLabel(apcNames[kState.range(0)]);
    // The corners lie at different heights, from -0.5 to 0.5, so the triangle is tilted against
    // the mostly vertical motion.
    const NiPoint3 V0(-3, -3, 0), V1(3, -2, 0.5f), V2(0, 3, -0.5f);
    float fTime = 0.0f;
    NiPoint3 kPoint, kNV, kNT;
    int64_t iFound = 0;
    for (auto _ : kState)
    {
        // The volume starts around z = 5 and moves by -8 in z over the interval of 1, so its
        // centre would end at z = -3, beyond the triangle. The zero vector after the corners
        // leaves the triangle at rest.
        iFound += BoundingVolume::FindTriangleIntersect(1.0f, *spVolume, NiPoint3(0.3f, 0, -8), V0,
                                                        V1, V2, NiPoint3(0, 0, 0), fTime, kPoint,
                                                        true, kNV, kNT);
        benchmark::DoNotOptimize(kPoint);
    }
    kState.counters["found"] =
        static_cast<double>(iFound) / static_cast<double>(kState.iterations());
}
BENCHMARK(BM_TriangleFind)->DenseRange(0, 3);
} // namespace
