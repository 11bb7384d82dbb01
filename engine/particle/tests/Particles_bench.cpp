// One frame of 20 particle systems of 2,000 particles each, every system running the field
// modifiers (vortex, turbulence, radial, gravity, drag and air fields) and the position step.
#include "engine/main/NiColor.h"
#include "engine/main/NiNode.h"
#include "engine/main/Quaternion.h"
#include "engine/particle/NiPSysAirFieldModifier.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysDragFieldModifier.h"
#include "engine/particle/NiPSysGravityFieldModifier.h"
#include "engine/particle/NiPSysParticleRecord.h"
#include "engine/particle/NiPSysPositionModifier.h"
#include "engine/particle/NiPSysRadialFieldModifier.h"
#include "engine/particle/NiPSysTurbulenceFieldModifier.h"
#include "engine/particle/NiPSysVortexFieldModifier.h"
#include "engine/particle/NiParticleSystem.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr int kSystems = 20;
constexpr uint16_t kParticles = 2000;

// Builds one system whose particle arrays are all filled before the system is constructed around
// them. The generator comes in by reference, so each call continues the random sequence and the
// systems start from different data.
NiParticleSystemPtr MakeSystem(NiNode* pkField, std::mt19937& kEngine)
{
    std::uniform_real_distribution<float> kCoordinate(-5.0f, 5.0f);
    NiPoint3* pkPositions = new NiPoint3[kParticles];
    NiPSysParticleRecord* pkRecords = new NiPSysParticleRecord[kParticles];
    for (uint16_t i = 0; i < kParticles; ++i)
    {
        pkPositions[i] = NiPoint3(kCoordinate(kEngine), kCoordinate(kEngine), kCoordinate(kEngine));
        // Y velocity starts at zero while X and Z lie within -5 to 5, so any Y motion has to come
        // from the field modifiers.
        pkRecords[i].m_kVelocity = NiPoint3(kCoordinate(kEngine), 0.0f, kCoordinate(kEngine));
        // A life of 1e9 dwarfs the 1/30 added per frame, so particles do not reach the end of
        // their life during a run and the load stays constant.
        pkRecords[i].m_fLifeSpan = 1e9f;
    }
    NiParticleSystemPtr sp = new NiParticleSystem(kParticles, pkPositions, new NiColorA[kParticles],
                                                  new Quaternion[kParticles], pkRecords, false);
    // Marks all 2,000 slots as active, so that the whole arrays take part in the update.
    sp->GetPSysData()->SetActiveVertexCount(kParticles);
    sp->AddModifier(new NiPSysVortexFieldModifier("vortex", pkField, 1.0f, 1.0f, true, 8.0f,
                                                  NiPoint3(0, 0, 1)));
    sp->AddModifier(
        new NiPSysTurbulenceFieldModifier("noise", pkField, 0.1f, 0.5f, false, 0.0f, 30.0f));
    sp->AddModifier(new NiPSysRadialFieldModifier("push", pkField, 0.2f, 2.0f, true, 10.0f, 0.5f));
    sp->AddModifier(new NiPSysGravityFieldModifier("down", pkField, 9.8f, 0.0f, false, 0.0f,
                                                   NiPoint3(0, 0, -1)));
    sp->AddModifier(new NiPSysDragFieldModifier("brake", pkField, 0.5f, 0.5f, true, 20.0f, true,
                                                NiPoint3(1, 0, 0)));
    sp->AddModifier(new NiPSysAirFieldModifier("wind", pkField, 3.0f, 1.0f, true, 12.0f,
                                               NiPoint3(1, 0, 0), 0.5f, 0.5f, false, false, true,
                                               0.5f));
    sp->AddModifier(new NiPSysPositionModifier("move"));
    // Runs the first update at time 0 here, during setup, so its cost stays outside the measured
    // loop.
    sp->Update(0.0f);
    return sp;
}

void BM_FieldFrame(benchmark::State& kState)
{
    // One node serves as the field object of all 20 systems, and is updated once before any
    // modifier uses it.
    NiNodePtr spField = new NiNode;
    spField->Update(0.0f);
    // The fixed seed repeats the same number sequence on every run, which keeps timings
    // comparable.
    std::mt19937 kEngine(11);
    std::vector<NiParticleSystemPtr> kAll;
    for (int i = 0; i < kSystems; ++i)
        kAll.push_back(MakeSystem(spField, kEngine));
    float fTime = 0.0f;
    for (auto _ : kState)
    {
        // Time keeps growing across iterations. Passing the same time twice would give the
        // modifiers no elapsed time to work on.
        fTime += 1.0f / 30.0f;
        for (NiParticleSystem* pkSystem : kAll)
            pkSystem->UpdateParticles(fTime);
    }
    // Each iteration counts 20 * 2,000 = 40,000 items, so the reported rate is particle updates
    // per second.
    kState.SetItemsProcessed(kState.iterations() * kSystems * kParticles);
}
BENCHMARK(BM_FieldFrame)->Unit(benchmark::kMillisecond);
} // namespace
