// The deep-sea light rays: their settings, the fade with age and distance, spawning on deep
// cells, drifting and growing while the time moves, and their quads in the billboard batch.
#include "game/environment/DeepSeaVolumesImpl.h"
#include "game/environment/tests/EnvironmentTestSupport.h"

#include "engine/main/NiCamera.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiTriShape.h"
#include "game/data/ConfigObject.h"
#include "game/graphics/CBillboardSystem.h"
#include "game/graphics/GraphicUtil.h"
#include "game/graphics/SpriteRepository.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"
#include "platform/win32/Random.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
// Types for the settings' keys. UseStoreWith appends them to the fixture's datatypes.ini, so they
// are known even where a test's settings leave the key out.
constexpr char kVolumeTypes[] =
    "alphafactor=float\nfadeinoutfactor=float\nhidedistance=float\nisenabled=bool\n"
    "maxnumvolumes=long\nmaxvolumegrowfactor=float\nmaxvolumelifetime=float\n"
    "maxvolumevelocity=float\nmaxvolumewidth=float\nminvolumelifetime=float\n"
    "minvolumespawndepth=float\nminvolumewidth=float\nvariation=float\n";

// The rays live in one global object that outlasts each test, while renderer, sprites, billboards
// and camera are made anew. TearDown therefore clears and switches off the rays before it lets go
// of the rest.
class DeepSeaVolumesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store goes in before the world is built, because it also holds the world's own
        // items. Equal minimum and maximum lifetimes make each ray live exactly 10 s.
        UseSettings("isenabled=1\nmaxnumvolumes=10\nminvolumelifetime=10\nmaxvolumelifetime=10\n"
                    "fadeinoutfactor=0.5\nalphafactor=0.2\nhidedistance=1000\n");
        ASSERT_TRUE(WORLD().Initialize(1, 4, 100.0f));
        SetDepth(10.0f);
        platform::CrtSrand(7);
        // The renderer is made before the sprite texture and the batches, and TearDown drops it
        // after them, so that neither exists without a device.
        device.emplace();
        repository = std::make_unique<SpriteRepository>();
        // The only texture set has type 0; Drawn looks for the rays' quads in batch (0, 0).
        auto set = std::make_unique<SpriteTextureSet>();
        set->type = 0;
        set->spriteSize = 8;
        set->stages = 1;
        set->variations = 1;
        set->textures.push_back(CreateEngineTexture(8, 8, false, false));
        repository->AdoptTextureSet(std::move(set));
        repository->AddSpriteInfo({"icon", "objecticons", 0, 0, 0, 0, 0, 8, 0.0f});
        repository->AddSpriteInfo({"lightray", "environment", 0, 0, 0, 0, 0, 8, 0.0f});
        billboards = std::make_unique<CBillboardSystem>(repository.get());
        billboards->CreateBatches(nullptr);
        billboards->SetSunDirection(NiPoint3(0, 0, -1));
        camera = new NiCamera;
        camera->Update(0.0f, true);
    }
    void TearDown() override
    {
        DEEP_SEA_VOLUMES().Clear();
        DEEP_SEA_VOLUMES().SetEnabled(false);
        billboards.reset();
        repository.reset();
        camera = nullptr;
        device.reset();
    }
    static void UseSettings(const std::string& text)
    {
        envtest::UseStoreWith({{"datatypes.ini", kVolumeTypes}, {"deepseavolumes.ini", text}});
        ASSERT_TRUE(DEEP_SEA_VOLUMES().Initialize());
    }
    // Volume and surface are set together so that both describe the same depth: 10 gives 10 x
    // WaterVolumePerHeight and a surface 10 above the ground. The simulation itself is not
    // stepped.
    static void SetDepth(float depth)
    {
        World& world = WORLD();
        for (WaterCell& cell : WaterSimulationOfWorld()->GetCells())
        {
            cell.volume = depth * WaterVolumePerHeight;
            cell.surface = world.GetGroundHeight(cell.index) + depth;
        }
    }
    // A batch that does not exist counts as no quads.
    size_t Drawn() const
    {
        const CBillboardSystem::BillboardBatch* batch = billboards->GetBatch(0, 0);
        return batch ? batch->quadCount : 0;
    }
    // The batches are emptied first, so Drawn counts the quads of this frame alone. The time is
    // absolute, not a step.
    void Frame(float time)
    {
        billboards->ResetBatches();
        DEEP_SEA_VOLUMES().Render(camera, time, billboards.get());
    }

    std::optional<envtest::RecordingRenderer> device;
    std::unique_ptr<SpriteRepository> repository;
    std::unique_ptr<CBillboardSystem> billboards;
    NiPointer<NiCamera> camera;
};
} // namespace

TEST_F(DeepSeaVolumesTest, MissingSettingsAreWrittenBackWithTheirDefaults)
{
    // Replaces the settings from SetUp, so the hide distance goes from 1000 to its default of
    // 15000.
    UseSettings("isenabled=1\n");
    DeepSeaVolumesImpl& volumes = DEEP_SEA_VOLUMES();
    EXPECT_TRUE(volumes.IsEnabled());
    EXPECT_EQ(volumes.GetHideDistance(), 15000.0f);
    EXPECT_EQ(volumes.GetAlphaFactor(), 0.1f);
    EXPECT_EQ(volumes.GetMaxVolumes(), 10);
    ConfigObject item("deepseavolumes", ".");
    bool ok = false;
    // Read from the store rather than from the rays, with -1 as a fallback that would give away a
    // key that was not written back.
    EXPECT_EQ(item.GetValue<float>("maxvolumelifetime", ok, -1.0f), 100.0f);
    EXPECT_TRUE(ok);
}

TEST_F(DeepSeaVolumesTest, RaysFadeWithDistanceAndAge)
{
    struct Case
    {
        float distance, hide, weight;
    };
    // The weight is 1 up to 80 % of the hide distance and then falls evenly to 0: at 900 of 1000
    // it is 100 / 200 = 0.5. Beyond the hide distance it stays 0 and does not turn negative.
    for (const Case& c : {Case{0, 1000, 1}, Case{800, 1000, 1}, Case{900, 1000, 0.5f},
                          Case{1000, 1000, 0}, Case{5000, 1000, 0}})
        EXPECT_NEAR(DeepSeaVolumesImpl::DistanceWeight(c.distance, c.hide), c.weight, 1e-6f)
            << c.distance;
    struct Age
    {
        float a, fade, value;
    };
    // The values fit a / fade up to the peak and (1 - a) / (1 - fade) after it: 0.15 / 0.3 = 0.5.
    // Fades of 0 and 1 are the ends where one of these divisors would be zero.
    for (const Age& c : {Age{0, 0.5f, 0}, Age{0.25f, 0.5f, 0.5f}, Age{0.5f, 0.5f, 1},
                         Age{0.75f, 0.5f, 0.5f}, Age{1, 0.5f, 0}, Age{0.15f, 0.3f, 0.5f},
                         Age{0.5f, 0, 0.5f}, Age{0.5f, 1, 0.5f}})
        EXPECT_NEAR(DeepSeaVolumesImpl::AgeFade(c.a, c.fade), c.value, 1e-6f)
            << c.a << " " << c.fade;
}

TEST_F(DeepSeaVolumesTest, RaysSpawnOnDeepCellsAndAreDrawnUntilTheirLifeEnds)
{
    DeepSeaVolumesImpl& volumes = DEEP_SEA_VOLUMES();
    // One attempt a render (10 x 0.1 + 0.5).
    Frame(0.0f);
    ASSERT_EQ(volumes.GetVolumes().size(), 1u);
    EXPECT_EQ(Drawn(), 0u); // spawned after the draws
    // A copy, because the following frames change the list and the rays in it.
    const DeepSeaVolumesImpl::Volume first = volumes.GetVolumes().front();
    EXPECT_NEAR(first.height, 8.0f, 1e-4f); // 80 % of the depth
    // The settings name no widths, so these bounds are the defaults.
    EXPECT_GE(first.baseWidth, 10.0f);
    EXPECT_LE(first.baseWidth, 100.0f);
    Frame(0.0f);
    EXPECT_EQ(volumes.GetVolumes().size(), 2u);
    // Two rays exist, but only the one from the frame before has a quad.
    EXPECT_EQ(Drawn(), 1u);
    // Paused: neither moved nor grown.
    EXPECT_EQ(volumes.GetVolumes().front().position, first.position);
    EXPECT_EQ(volumes.GetVolumes().front().width, first.width);
    // At half the life the alpha peaks at the alpha factor times the distance weight.
    volumes.Volumes().resize(1);
    // With a single ray left, the front of the list and the first colour of the batch both belong
    // to it. A known origin and velocity give round numbers to check.
    volumes.Volumes().front().position = NiPoint3(0, 0, 0);
    volumes.Volumes().front().origin = NiPoint3(0, 0, 0);
    volumes.Volumes().front().velocity = NiPoint3(2, 0, 0);
    Frame(5.0f);
    const DeepSeaVolumesImpl::Volume& moved = volumes.GetVolumes().front();
    EXPECT_EQ(moved.position, NiPoint3(10, 0, 0)); // age 5 x velocity
    // The ray was spawned at time 0 and last rendered at time 0, so 5 is both its age and the step
    // since the last frame.
    EXPECT_FLOAT_EQ(moved.width, first.baseWidth * first.growFactor * 5.0f);
    // Age 5 of 10 is half the life, where a fade factor of 0.5 peaks at 1. The ray is 10 units
    // away, far inside 80 % of 1000, so the alpha is 1 x 1 x 0.2.
    EXPECT_NEAR(billboards->GetBatch(0, 0)->shape->GetModelData()->GetColors()[0].a, 0.2f, 1e-5f);
    // The drift is measured from the spawn point, not added up frame by frame: the rays stay
    // over their deep cells at any frame rate.
    Frame(5.5f);
    // 5.5 x 2 from the origin is 11; adding the whole age's drift to the last position would give
    // 21.
    EXPECT_EQ(volumes.GetVolumes().front().position, NiPoint3(11, 0, 0));
    // Its life over, it goes.
    volumes.Volumes().resize(1);
    // The rays spawned at 5 and 5.5 would still be drawn at 10, so they were dropped first.
    Frame(10.0f);
    EXPECT_EQ(Drawn(), 0u);
}

TEST_F(DeepSeaVolumesTest, NothingSpawnsOnShallowCellsOrWithTooSmallAMaximum)
{
    // No spawn depth is set, so the default decides, and 0.5 lies below it.
    SetDepth(0.5f);
    Frame(0.0f);
    Frame(1.0f);
    EXPECT_TRUE(DEEP_SEA_VOLUMES().GetVolumes().empty());
    SetDepth(10.0f);
    UseSettings("isenabled=1\nmaxnumvolumes=4\n"); // 0.4 + 0.5 truncated: no attempt
    // Each render works out 0.9 afresh; the fractions do not add up to an attempt over five
    // frames.
    for (int i = 0; i < 5; ++i)
        Frame(float(i));
    EXPECT_TRUE(DEEP_SEA_VOLUMES().GetVolumes().empty());
    // 5 x 0.1 + 0.5 is exactly 1, so 5 is the smallest maximum that gets an attempt.
    UseSettings("isenabled=1\nmaxnumvolumes=5\n");
    Frame(0.0f);
    EXPECT_EQ(DEEP_SEA_VOLUMES().GetVolumes().size(), 1u);
}

TEST_F(DeepSeaVolumesTest, SwitchedOffNothingIsSpawnedOrDrawn)
{
    Frame(0.0f);
    ASSERT_FALSE(DEEP_SEA_VOLUMES().GetVolumes().empty());
    // Switching off drops the existing rays at once, without waiting for a render.
    DEEP_SEA_VOLUMES().SetEnabled(false);
    EXPECT_TRUE(DEEP_SEA_VOLUMES().GetVolumes().empty());
    Frame(1.0f);
    EXPECT_TRUE(DEEP_SEA_VOLUMES().GetVolumes().empty());
    EXPECT_EQ(Drawn(), 0u);
    // Without a billboard system or camera nothing happens either.
    DEEP_SEA_VOLUMES().SetEnabled(true);
    // The list is empty at this point, so a ray spawned by either call would show.
    DEEP_SEA_VOLUMES().Render(camera, 2.0f, nullptr);
    DEEP_SEA_VOLUMES().Render(nullptr, 2.0f, billboards.get());
    EXPECT_TRUE(DEEP_SEA_VOLUMES().GetVolumes().empty());
}

// The rays' random draws come from their own generator, started anew by Clear: the same frames
// spawn the same rays whatever the game's generator holds and whatever else draws from it.
TEST_F(DeepSeaVolumesTest, TheSameFramesSpawnTheSameRays)
{
    // Returns six values for each ray, in the order of the list, after six frames from a cleared
    // state.
    const auto run = [this](uint32_t gameSeed)
    {
        DEEP_SEA_VOLUMES().Clear();
        platform::CrtSrand(gameSeed);
        std::vector<float> rays;
        for (int frame = 0; frame < 6; ++frame)
        {
            // The frames run from 0 to 2.5 s, well inside the 10 s of life, so no ray is gone when
            // they are read.
            Frame(0.5f * float(frame));
            platform::CrtRand();
        }
        for (const DeepSeaVolumesImpl::Volume& volume : DEEP_SEA_VOLUMES().GetVolumes())
            rays.insert(rays.end(), {volume.position.x, volume.position.y, volume.baseWidth,
                                     volume.lifetime, volume.growFactor, volume.velocity.x});
        return rays;
    };
    const std::vector<float> first = run(1);
    // Six rays of six values; the size must hold before the indexing below. Index 2 within a ray
    // is its base width.
    ASSERT_EQ(first.size(), 6u * 6u);
    EXPECT_EQ(run(4242), first);
    // The rays differ from one another: they do come from random draws.
    EXPECT_NE(first[0 * 6 + 2], first[1 * 6 + 2]);
}
