#include "game/environment/DeepSeaBubblesImpl.h"
#include "game/environment/EnvironmentModels.h"
#include "game/environment/WeatherParticles.h"
#include "game/environment/tests/EnvironmentTestSupport.h"

#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiParticleSystem.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicsQueries.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"
#include "platform/win32/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>
#include <string>

namespace
{
constexpr char kBubbleTypes[] =
    "isenabled=bool\nmaxnumbubblesources=long\nminbubblesourcelifetime=float\n"
    "maxbubblesourcelifetime=float\nminbubblewaterdepth=float\nminbubblespawndepth=float\n"
    "numbubblespersecond=float\nemitterradius=float\nbubblespeed=float\nbubbleradius=float\n"
    "hidedistance=float\n";

class DeepSeaBubblesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        envtest::UseStoreWith(
            {{"datatypes.ini", kBubbleTypes},
             {"deepseabubbles.ini",
              "isenabled=1\nmaxnumbubblesources=2\nminbubblesourcelifetime=1\n"
              "maxbubblesourcelifetime=1\nminbubblewaterdepth=5\nminbubblespawndepth=1\n"
              "numbubblespersecond=5\nbubblespeed=5\n"}});
        ASSERT_TRUE(WORLD().Initialize(1, 4, 100.0f));
        ParticleModelSpec model;
        model.ownEmitter = true; // taken out again
        ASSERT_TRUE(envtest::SaveCastModel("cast/environment/deepseabubbles.nif",
                                           MakeParticleModel(model)));
        SetDepth(10.0f);
        platform::CrtSrand(11);
    }
    void TearDown() override
    {
        DEEP_SEA_BUBBLES().Clear();
        DEEP_SEA_BUBBLES().SetEnabled(false);
        std::filesystem::remove_all(envtest::WorkFolder() + "/cast/environment");
        GRAPHICDATA().Initialize();
    }

    // Every cell under water of this depth.
    static void SetDepth(float depth)
    {
        World& world = WORLD();
        for (WaterCell& cell : WaterSimulationOfWorld()->GetCells())
        {
            cell.volume = depth * WaterVolumePerHeight;
            cell.surface = world.GetGroundHeight(cell.index) + depth;
        }
    }
};
} // namespace

TEST_F(DeepSeaBubblesTest, BubblesRiseAtTheirRateAndLiveUntilTheSurface)
{
    ParticleModelSpec model;
    model.ownEmitter = false;
    NiPointer<NiNode> root = MakeParticleModel(model);
    NiParticleSystem* system = FindParticleSystem(root);
    ASSERT_NE(system, nullptr);
    NiPointer<DeepSeaBubbleEmitter> emitter =
        new DeepSeaBubbleEmitter(5, 5.0f, 2.0f, 5.0f, NiColorA(0, 0, 0, 0), 1.0f);
    EXPECT_STREQ(emitter->GetName(), "DeepSeaBubbleEmitter");
    system->AddModifier(emitter);
    emitter->SetLastEmissionTime(0.0f);
    // 5 a second, updates 0.1 s apart: the time gathers to 0.2 s for each bubble.
    const uint32_t expected[] = {0, 1, 1, 2, 2, 3};
    float t = 0.0f;
    for (uint32_t count : expected)
    {
        t += 0.1f;
        system->UpdateParticles(t);
        EXPECT_EQ(system->GetPSysData()->GetActiveVertexCount(), count) << t;
    }
    // A depth of 10 at 5 units a second: two seconds of life.
    EXPECT_FLOAT_EQ(GetCellWaterDepth(5), 10.0f);
    EXPECT_FLOAT_EQ(emitter->GetLifeSpan(), 2.0f);
    // Each bubble starts within the emitter radius of the cell.
    const NiPoint3 cell = GetCellPosition(5);
    for (uint16_t i = 0; i < system->GetPSysData()->GetActiveVertexCount(); ++i)
    {
        const NiPoint3 p = system->GetPSysData()->GetVertices()[i];
        EXPECT_LE(std::hypot(p.x - cell.x, p.y - cell.y), 2.0f + 1e-3f);
    }
    // Stopped: the clock moves, nothing is born.
    emitter->SetEmitting(false);
    system->UpdateParticles(t + 0.5f);
    EXPECT_EQ(system->GetPSysData()->GetActiveVertexCount(), 3u);
    EXPECT_EQ(emitter->GetLastEmissionTime(), t + 0.5f);
}

TEST_F(DeepSeaBubblesTest, SourcesComeOneAtATimeUpToTheMaximumAndGoWithTheirBubbles)
{
    DeepSeaBubblesImpl& bubbles = DEEP_SEA_BUBBLES();
    ASSERT_TRUE(bubbles.Initialize());
    EXPECT_TRUE(bubbles.IsEnabled());
    EXPECT_EQ(bubbles.m_MaxSources, 2);
    EXPECT_EQ(bubbles.m_HideDistance, 5000.0f); // a missing key takes its default
    bubbles.Update(0.1f);
    EXPECT_EQ(bubbles.GetSources().size(), 1u);
    bubbles.Update(0.2f);
    bubbles.Update(0.3f);
    ASSERT_EQ(bubbles.GetSources().size(), 2u); // the maximum
    const DeepSeaBubbleSource& first = *bubbles.GetSources().front();
    EXPECT_EQ(first.GetLifetime(), 1.0f);
    EXPECT_NE(first.GetEmitter(), nullptr);
    EXPECT_EQ(first.GetParticleSystem()->FindModifier("ArtistEmitter"), nullptr);

    // Shallow water stops every source at once; once its last bubble has risen it is gone,
    // though the water stays shallow, and no new source finds water deep enough to stay.
    for (float t = 0.4f; t < 1.0f; t += 0.1f)
        bubbles.Update(t);
    ASSERT_GT(first.HasParticles(), 0u);
    SetDepth(2.0f);
    bubbles.Update(1.0f);
    for (const auto& source : bubbles.GetSources())
        EXPECT_FALSE(source->GetEmitter()->IsEmitting());
    // Held weakly, so that a new source can never take the place (and address) of a gone one.
    std::vector<std::weak_ptr<DeepSeaBubbleSource>> stopped;
    for (const auto& source : bubbles.GetSources())
        stopped.push_back(source);
    auto present = [&bubbles](const std::weak_ptr<DeepSeaBubbleSource>& wanted) {
        const std::shared_ptr<DeepSeaBubbleSource> held = wanted.lock();
        for (const auto& source : bubbles.GetSources())
            if (held && source == held)
                return true;
        return false;
    };
    float t = 1.0f;
    while (t < 6.0f && (present(stopped[0]) || present(stopped[1])))
    {
        t += 0.1f;
        bubbles.Update(t);
        for (const auto& source : bubbles.GetSources())
            EXPECT_FALSE(source->GetEmitter()->IsEmitting()) << t;
    }
    // Gone once their bubbles (two seconds of life at most) have risen.
    EXPECT_LT(t, 3.5f);

    // Switched off: no source, only the clock.
    bubbles.SetEnabled(false);
    EXPECT_TRUE(bubbles.GetSources().empty());
    bubbles.Update(9.0f);
    EXPECT_TRUE(bubbles.GetSources().empty());
    EXPECT_EQ(bubbles.GetLastUpdateTime(), 9.0f);
}
