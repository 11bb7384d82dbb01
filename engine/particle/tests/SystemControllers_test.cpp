// The emitter, update and reset-on-loop controllers: birth counting over absolute controller
// times, spans of a keyed switch, loop wraps, the update controller's place at the end of the
// chain, one reset per wrap, older files' emitter data, and their conformance rows.
#include "PSysTestSupport.h"

#include "engine/main/tests/Conformance.h"

#include "engine/animation/AnimationKeys.h"
#include "engine/animation/NiBoolData.h"
#include "engine/animation/NiBoolInterpolator.h"
#include "engine/animation/NiFloatData.h"
#include "engine/animation/NiFloatInterpolator.h"
#include "engine/main/NiNode.h"
#include "engine/particle/NiPSysBoxEmitter.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysEmitterCtlr.h"
#include "engine/particle/NiPSysEmitterCtlrData.h"
#include "engine/particle/NiPSysFieldMagnitudeCtlr.h"
#include "engine/particle/NiPSysResetOnLoopCtlr.h"
#include "engine/particle/NiPSysUpdateCtlr.h"
#include "engine/particle/NiParticleSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{
using conformance::Objects;

// Keys of one family and type, filled by the caller through the returned array.
template <class K>
K* MakeKeys(uint32_t uiContent, uint32_t uiType, std::initializer_list<std::pair<float, float>> k,
            AnimationKey*& rpkArray)
{
    // The creation function is looked up by content and key type, so the array really holds the
    // key class that belongs to that pair. K must name that same class, because the casts below
    // are unchecked.
    rpkArray = AnimationKeys::GetCreateKeyArray(uiContent, uiType)(static_cast<uint32_t>(k.size()));
    const uint8_t ucStride = AnimationKeys::GetKeySize(uiContent, uiType);
    uint32_t i = 0;
    for (const auto& [fTime, fValue] : k)
    {
        // Steps through the array by the looked-up key size in bytes. Plain indexing on an
        // AnimationKey pointer would step by the size of the base class and land inside a key.
        K* pk = static_cast<K*>(AnimationKeys::GetKeyAt(rpkArray, i++, ucStride));
        pk->m_fTime = fTime;
        // The choice is made at compile time because the two key classes name their value member
        // differently; an ordinary if would not compile for either of them. For switches any
        // nonzero value is stored as 1.
        if constexpr (std::is_same_v<K, BoolKey>)
            pk->m_ucValue = fValue != 0.0f ? 1 : 0;
        else
            pk->m_fValue = fValue;
    }
    return static_cast<K*>(rpkArray);
}

// Builds a stepped on/off track: {{0, 1}, {1, 0}} is on from time 0 and off from time 1. Keys must
// be listed in rising time order, as nothing here sorts them.
NiBoolInterpolator* SwitchKeys(std::initializer_list<std::pair<float, float>> k)
{
    AnimationKey* pkKeys = nullptr;
    MakeKeys<BoolKey>(AnimationKeys::BOOLKEY, AnimationKeys::STEPKEY, k, pkKeys);
    NiBoolData* pkData = new NiBoolData;
    pkData->ReplaceKeys(pkKeys, static_cast<uint32_t>(k.size()), AnimationKeys::STEPKEY);
    return new NiBoolInterpolator(pkData);
}

// Builds a linear track of birth rates in particles per second. Unlike SwitchKeys, it hands the
// keys straight to the interpolator without creating a data object first.
NiFloatInterpolator* RateKeys(std::initializer_list<std::pair<float, float>> k)
{
    AnimationKey* pkKeys = nullptr;
    MakeKeys<FloatKey>(AnimationKeys::FLOATKEY, AnimationKeys::LINKEY, k, pkKeys);
    NiFloatInterpolator* pk = new NiFloatInterpolator;
    pk->ReplaceKeys(pkKeys, static_cast<uint32_t>(k.size()), AnimationKeys::LINKEY);
    return pk;
}

// The first function builds a controller with both slots filled, 0 for the rate and 1 for the
// switch. The second changes such an object by clearing its switch.
TAMBER_CONFORMANCE_ROW(
    NiPSysEmitterCtlr,
    []
    {
        NiPSysEmitterCtlrPtr sp = new NiPSysEmitterCtlr("box");
        sp->SetInterpolator(RateKeys({{0, 5}, {2, 10}}), 0);
        sp->SetInterpolator(SwitchKeys({{0, 1}, {1, 0}}), 1);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiPSysEmitterCtlr*>(p)->SetInterpolator(nullptr, 1); });

// The sample holds two rate keys and a single switch key, so the two arrays differ in length as
// well as in key class. The change drops the rate keys and leaves the switch key alone.
TAMBER_CONFORMANCE_ROW(
    NiPSysEmitterCtlrData,
    []
    {
        NiPSysEmitterCtlrDataPtr sp = new NiPSysEmitterCtlrData;
        AnimationKey* pkRate = nullptr;
        MakeKeys<FloatKey>(AnimationKeys::FLOATKEY, AnimationKeys::LINKEY, {{0, 5}, {1, 6}},
                           pkRate);
        sp->ReplaceBirthRateKeys(pkRate, 2, AnimationKeys::LINKEY);
        AnimationKey* pkSwitch = nullptr;
        MakeKeys<BoolKey>(AnimationKeys::BOOLKEY, AnimationKeys::STEPKEY, {{0, 1}}, pkSwitch);
        sp->ReplaceEmitterActiveKeys(pkSwitch, 1, AnimationKeys::STEPKEY);
        return Objects{sp};
    },
    [](NiObject* p)
    { static_cast<NiPSysEmitterCtlrData*>(p)->ReplaceBirthRateKeys(nullptr, 0, 0); });

TAMBER_CONFORMANCE_ROW(
    NiPSysUpdateCtlr, [] { return Objects{NiObjectPtr(new NiPSysUpdateCtlr)}; },
    [](NiObject* p) { static_cast<NiTimeController*>(p)->SetFrequency(2.0f); });

TAMBER_CONFORMANCE_ROW(
    NiPSysResetOnLoopCtlr, [] { return Objects{NiObjectPtr(new NiPSysResetOnLoopCtlr)}; },
    [](NiObject* p) { static_cast<NiTimeController*>(p)->SetPhase(0.5f); });

// An emitter that records what the controller asks of it.
class RecordingEmitter : public NiPSysBoxEmitter
{
public:
    // The name "box" has to equal the one given to the controllers in the tests, since they find
    // their emitter in the target system by that name.
    RecordingEmitter()
        : NiPSysBoxEmitter("box", nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, NiColorA(1, 1, 1, 1), 1,
                           100.0f, 0)
    {
    }
    // Copies the ages into a vector before forwarding, so the record stays valid after the
    // caller's array is gone. The base call still creates the particles, which the tests on active
    // vertices rely on.
    void Emit(float fTime, uint16_t usCount, const float* pfAges) override
    {
        m_kBatches.push_back({fTime, std::vector<float>(pfAges, pfAges + usCount)});
        NiPSysBoxEmitter::Emit(fTime, usCount, pfAges);
    }
    struct Batch
    {
        float fTime;
        std::vector<float> kAges;
    };
    std::vector<Batch> m_kBatches;
};

// Sets up a system with one recording emitter and a controller aimed at it, leaving both
// interpolators to the test. Tests call the controller's Update and then UpdateParticles by hand,
// in the order each case needs.
class EmitterCtlrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        psystest::EnsureParticleClasses();
        m_spSystem = psystest::MakeSystem(2000);
        m_pkEmitter = new RecordingEmitter;
        m_spSystem->AddModifier(m_pkEmitter);
        m_spCtlr = new NiPSysEmitterCtlr("box");
        m_spCtlr->SetTarget(m_spSystem);
        // Controller time = application time.
        m_spCtlr->SetLoKeyTime(0.0f);
        // The wide key range keeps even the latest time used, 7000.25, inside it, so nothing wraps
        // or clamps unless a test narrows the range.
        m_spCtlr->SetHiKeyTime(100000.0f);
    }
    // Lists the birth count of each Emit call in call order, so one comparison checks both the
    // number of batches and their sizes.
    std::vector<size_t> BatchSizes() const
    {
        std::vector<size_t> k;
        for (const auto& kBatch : m_pkEmitter->m_kBatches)
            k.push_back(kBatch.kAges.size());
        return k;
    }

    NiParticleSystemPtr m_spSystem;
    RecordingEmitter* m_pkEmitter = nullptr;
    NiPSysEmitterCtlrPtr m_spCtlr;
};

// At 10 births per second, 0.25 seconds gives 2.5 births: two are emitted and half a birth is left
// over. The next 0.25 seconds adds another 2.5, making three.
TEST_F(EmitterCtlrTest, ConstantRateCarriesFractionsOverAndAgesEachBirth)
{
    m_spCtlr->SetInterpolator(new NiFloatInterpolator(10.0f), 0);
    m_spCtlr->SetInterpolator(new NiBoolInterpolator(true), 1);
    m_spCtlr->Update(0.25f);
    ASSERT_EQ(BatchSizes(), (std::vector<size_t>{2}));
    // The first update has no last emission time: it emits at the evaluation time.
    EXPECT_FLOAT_EQ(m_pkEmitter->m_kBatches[0].fTime, 0.25f);
    // Births fall at 0.1 and 0.2, so at time 0.25 their ages are 0.15 and 0.05, oldest first.
    EXPECT_NEAR(m_pkEmitter->m_kBatches[0].kAges[0], 0.15f, 1e-6f);
    EXPECT_NEAR(m_pkEmitter->m_kBatches[0].kAges[1], 0.05f, 1e-6f);
    // Brings the system to the controller's time before the next emission, so the second batch
    // starts from a known last system time.
    m_spSystem->UpdateParticles(0.25f);
    m_spCtlr->Update(0.5f);
    EXPECT_EQ(BatchSizes(), (std::vector<size_t>{2, 3}));
    EXPECT_FLOAT_EQ(m_pkEmitter->m_kBatches[1].fTime, 0.5f);
    // Every particle born so far has a finite last update time, at its birth.
    m_spSystem->UpdateParticles(0.5f);
    const NiPSysData* pkData = m_spSystem->GetPSysData();
    ASSERT_EQ(pkData->GetActiveVertexCount(), 5);
    for (uint16_t i = 0; i < 5; ++i)
        EXPECT_TRUE(std::isfinite(pkData->GetVertices()[i].x));
}

TEST_F(EmitterCtlrTest, ARestartedSystemGetsParticlesOfFiniteAge)
{
    m_spCtlr->SetInterpolator(new NiFloatInterpolator(10.0f), 0);
    m_spCtlr->SetInterpolator(new NiBoolInterpolator(true), 1);
    m_spCtlr->Update(0.25f);
    m_spSystem->UpdateParticles(0.25f);
    m_spSystem->RestartSimulation(); // no last system time any more
    m_spCtlr->Update(0.5f);
    ASSERT_EQ(m_pkEmitter->m_kBatches.size(), 2u);
    // The batch must carry the evaluation time although the restart cleared the system's last
    // time. A time derived from the cleared value would give the new particles unusable ages.
    EXPECT_FLOAT_EQ(m_pkEmitter->m_kBatches[1].fTime, 0.5f);
}

TEST_F(EmitterCtlrTest, NoRateEmitsNothingButTimeGoesOn)
{
    m_spCtlr->SetInterpolator(new NiFloatInterpolator(0.0f), 0);
    m_spCtlr->SetInterpolator(new NiBoolInterpolator(true), 1);
    m_spCtlr->Update(1.0f);
    EXPECT_TRUE(m_pkEmitter->m_kBatches.empty());
    // The last emission time moves on even with nothing emitted, so the idle second is not counted
    // again later.
    EXPECT_FLOAT_EQ(m_spCtlr->GetLastEmissionTime(), 1.0f);
}

// The switch is on during 0 to 1 and 2 to 3. The update from 0.5 to 2.5 therefore covers the on
// spans 0.5 to 1 and 2 to 2.5, each worth 10 * 0.5 = 5 births in a batch of its own.
TEST_F(EmitterCtlrTest, KeyedSwitchEmitsSeveralSpansInOneUpdate)
{
    m_spCtlr->SetInterpolator(new NiFloatInterpolator(10.0f), 0);
    m_spCtlr->SetInterpolator(SwitchKeys({{0, 1}, {1, 0}, {2, 1}, {3, 0}}), 1);
    m_spCtlr->Update(0.5f); // only records the state
    EXPECT_TRUE(m_pkEmitter->m_kBatches.empty());
    m_spSystem->UpdateParticles(0.5f);
    m_spCtlr->Update(2.5f);
    ASSERT_EQ(BatchSizes(), (std::vector<size_t>{5, 5}));
    // The rest of the first span up to 1, aged up to 1; the second from 2, aged up to 2.5.
    EXPECT_NEAR(m_pkEmitter->m_kBatches[0].kAges[0], 0.4f, 1e-5f);
    // The first birth of the second span falls at 2.1, which is 0.4 before 2.5; the fifth falls at
    // 2.5 itself and has age 0.
    EXPECT_NEAR(m_pkEmitter->m_kBatches[1].kAges[0], 0.4f, 1e-5f);
    EXPECT_NEAR(m_pkEmitter->m_kBatches[1].kAges[4], 0.0f, 1e-5f);
}

// The switch turns on at 1 and no later key turns it off, so there is no closed span to emit. The
// expected count stays 0 even at time 3, well after the switch went on.
TEST_F(EmitterCtlrTest, ALastKeyThatSwitchesOnEndsTheSearch)
{
    m_spCtlr->SetInterpolator(new NiFloatInterpolator(10.0f), 0);
    m_spCtlr->SetInterpolator(SwitchKeys({{0, 0}, {1, 1}}), 1);
    m_spCtlr->Update(0.5f);
    m_spCtlr->Update(2.0f); // returns; nothing after the last key
    m_spCtlr->Update(3.0f);
    EXPECT_EQ(m_spSystem->GetPSysData()->GetAddedCount(), 0);
}

TEST_F(EmitterCtlrTest, AWrappedLoopEmitsTheTailAndTheHead)
{
    // Both keys hold 10, so the rate is constant but comes from a keyed track; the expected counts
    // need no averaging.
    m_spCtlr->SetInterpolator(RateKeys({{0, 10}, {1, 10}}), 0);
    m_spCtlr->SetInterpolator(new NiBoolInterpolator(true), 1);
    m_spCtlr->SetHiKeyTime(1.0f);
    m_spCtlr->SetCycleType(NiTimeController::LOOP);
    m_spCtlr->Update(0.8f);
    EXPECT_EQ(BatchSizes(), (std::vector<size_t>{8}));
    m_spSystem->UpdateParticles(0.8f);
    m_spCtlr->Update(1.2f);
    EXPECT_EQ(BatchSizes(), (std::vector<size_t>{8, 2, 2}));
}

TEST_F(EmitterCtlrTest, TheBatchCountIsSixteenBitButLongRunsKeepTheirAges)
{
    m_spCtlr->SetInterpolator(new NiFloatInterpolator(70000.0f), 0);
    m_spCtlr->SetInterpolator(new NiBoolInterpolator(true), 1);
    m_spCtlr->Update(1.0f);
    // The count passes through uint16_t, so 70,000 births become 70,000 - 65,536 = 4,464.
    EXPECT_EQ(BatchSizes(), (std::vector<size_t>{70000 - 65536}));

    NiPSysEmitterCtlrPtr spSlow = new NiPSysEmitterCtlr("box");
    spSlow->SetTarget(m_spSystem);
    spSlow->SetLoKeyTime(0.0f);
    spSlow->SetHiKeyTime(100000.0f);
    spSlow->SetInterpolator(new NiFloatInterpolator(10.0f), 0);
    spSlow->SetInterpolator(new NiBoolInterpolator(true), 1);
    // This first update also asks for a large batch, 10 * 7000 births, which only sets the
    // starting time. It is cleared from the record before the update under test.
    spSlow->Update(7000.0f);
    m_spSystem->UpdateParticles(7000.0f);
    m_pkEmitter->m_kBatches.clear();
    spSlow->Update(7000.25f);
    ASSERT_EQ(BatchSizes(), (std::vector<size_t>{2}));
    // Near 7000 neighbouring floats are about 0.0005 apart, so the ages are held to the length of
    // the step, 0 to 0.25, and not to exact values.
    for (float fAge : m_pkEmitter->m_kBatches[0].kAges)
    {
        EXPECT_GE(fAge, 0.0f);
        EXPECT_LE(fAge, 0.25f);
    }
}

// Slot names match without regard to case. Slot 0 accepts the float kind and slot 1 the bool kind,
// and an index past them yields null.
TEST_F(EmitterCtlrTest, InterpolatorSlotsByNameAndKind)
{
    EXPECT_EQ(m_spCtlr->GetInterpolatorCount(), 2);
    EXPECT_EQ(m_spCtlr->GetInterpolatorIndex("birthrate"), 0);
    EXPECT_EQ(m_spCtlr->GetInterpolatorIndex("EMITTERACTIVE"), 1);
    EXPECT_EQ(m_spCtlr->GetInterpolatorIndex("Speed"), NiInterpController::INVALID_INDEX);
    NiInterpolatorPtr spRate = m_spCtlr->CreatePoseInterpolator(0);
    NiInterpolatorPtr spSwitch = m_spCtlr->CreatePoseInterpolator(1);
    EXPECT_TRUE(m_spCtlr->IsCompatibleInterpolator(spRate, 0));
    EXPECT_FALSE(m_spCtlr->IsCompatibleInterpolator(spRate, 1));
    EXPECT_TRUE(m_spCtlr->IsCompatibleInterpolator(spSwitch, 1));
    EXPECT_EQ(m_spCtlr->CreatePoseInterpolator(2), nullptr);
    EXPECT_TRUE(m_spCtlr->TargetIsRequiredType());
    // No modifier in the system is called "nothing", so the target is refused even though it is a
    // particle system.
    NiPSysEmitterCtlrPtr spOther = new NiPSysEmitterCtlr("nothing");
    spOther->SetTarget(m_spSystem);
    EXPECT_FALSE(spOther->TargetIsRequiredType());
}

TEST(SystemCtlrTest, UpdateControllerStaysLastAndRunsTheSystem)
{
    psystest::EnsureParticleClasses();
    NiParticleSystemPtr spSystem = psystest::MakeSystem(4);
    NiPSysFieldMagnitudeCtlrPtr spFirst = new NiPSysFieldMagnitudeCtlr("a");
    spFirst->SetTarget(spSystem);
    NiPSysUpdateCtlrPtr spUpdate = new NiPSysUpdateCtlr;
    spUpdate->SetTarget(spSystem);
    NiPSysEmitterCtlrPtr spLater = new NiPSysEmitterCtlr("b");
    spLater->SetTarget(spSystem);
    std::vector<NiTimeController*> kChain;
    for (NiTimeController* pk = spSystem->GetControllers(); pk; pk = pk->GetNext())
        kChain.push_back(pk);
    // Ordinary controllers go to the front, so the later "b" precedes "a". The update controller
    // was attached after "a" yet stands behind it, and stays last when "b" arrives, so the system
    // runs after the other controllers have acted.
    EXPECT_EQ(kChain, (std::vector<NiTimeController*>{spLater, spFirst, spUpdate}));
    EXPECT_TRUE(spUpdate->TargetIsRequiredType());

    spUpdate->Update(3.5f);
    // The system receives 3.5 unchanged although both key times are 0, which shows that the key
    // range does not limit the time passed on.
    EXPECT_FLOAT_EQ(spSystem->GetLastTime(), 3.5f);
    EXPECT_FLOAT_EQ(spUpdate->GetLoKeyTime(), 0.0f);
    EXPECT_FLOAT_EQ(spUpdate->GetHiKeyTime(), 0.0f);
}

TEST(SystemCtlrTest, ResetOnLoopResetsOncePerWrapEvenWhenSetToClamp)
{
    psystest::EnsureParticleClasses();
    NiParticleSystemPtr spSystem = psystest::MakeSystem(4);
    NiPSysResetOnLoopCtlrPtr sp = new NiPSysResetOnLoopCtlr;
    sp->SetTarget(spSystem);
    sp->SetLoKeyTime(0.0f);
    sp->SetHiKeyTime(1.0f);
    // Sets clamping on purpose: under it 1.2 would stay at 1.0 and no wrap could be seen. After
    // updating, the controller reports LOOP.
    sp->SetCycleType(NiTimeController::CLAMP);
    sp->Update(0.5f);
    sp->Update(0.9f);
    EXPECT_FALSE(spSystem->GetResetPending());
    EXPECT_EQ(sp->GetCycleType(), NiTimeController::LOOP);
    // Scaled time goes from 0.9 to 0.2. This step backwards marks the wrap and requests the reset.
    sp->Update(1.2f);
    EXPECT_TRUE(spSystem->GetResetPending());
    // The system's own update consumes the pending reset; the controller only requests it. The
    // next step, 0.2 to 0.5, moves forwards and must not request another.
    spSystem->UpdateParticles(1.2f);
    EXPECT_FALSE(spSystem->GetResetPending());
    sp->Update(1.5f);
    EXPECT_FALSE(spSystem->GetResetPending());
}
} // namespace
