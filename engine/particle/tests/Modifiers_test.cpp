// Ageing and death, spawning, position, rotation, grow and fade, colour and bound updates.
#include "PSysTestSupport.h"

#include "engine/animation/AnimationKeys.h"
#include "engine/animation/NiColorData.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiNode.h"
#include "engine/main/Quaternion.h"
#include "engine/particle/NiPSysAgeDeathModifier.h"
#include "engine/particle/NiPSysBoundUpdateModifier.h"
#include "engine/particle/NiPSysColorModifier.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysGrowFadeModifier.h"
#include "engine/particle/NiPSysPositionModifier.h"
#include "engine/particle/NiPSysRotationModifier.h"
#include "engine/particle/NiPSysSpawnModifier.h"
#include "engine/particle/NiParticleSystem.h"
#include "platform/win32/Random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using psystest::AddParticle;
using psystest::Near;

// Tests single particle modifiers by calling them directly on hand-made particles, without running
// a whole system update. A test places particles with chosen age, life span and last update time,
// calls a modifier's Update or spawn method, and then reads the particle data. The time step of a
// particle is the update time minus its own last update time, so that field decides how far it
// ages, moves or turns. New particles first wait in an added range behind the live ones and become
// live when they are committed.
constexpr float kModifiersPi = 3.14159265f;

class ModifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        psystest::EnsureParticleClasses();
        // A fixed seed before each test makes the random parts of spawning and of the rotation
        // axis repeatable.
        platform::CrtSrand(7);
        // Capacity 8 matters to the test of the full pool, which counts the slots left.
        m_spSystem = psystest::MakeSystem(8);
        m_pkData = m_spSystem->GetPSysData();
    }
    // Appends and commits.
    uint16_t Live(const NiPoint3& kPosition, const NiPoint3& kVelocity, float fAge = 0.0f,
                  float fLifeSpan = 10.0f, float fLastUpdate = 0.0f)
    {
        // The default last update time of 0 makes the step equal to the time passed to Update.
        const uint16_t us =
            AddParticle(m_pkData, kPosition, kVelocity, fAge, fLifeSpan, fLastUpdate);
        m_pkData->CommitAddedParticles();
        return us;
    }
    // Addresses a slot and not a particle: after a death another particle may sit at the same
    // index. It also reaches added particles that are not committed yet.
    NiPSysParticleRecord& Record(uint16_t i) { return m_pkData->GetParticleRecords()[i]; }

    NiParticleSystemPtr m_spSystem;
    NiPSysData* m_pkData = nullptr;
};

// ---- age and death -------------------------------------------------------------------------

TEST_F(ModifierTest, ParticlesDieOnlyWhenOlderThanTheirLifeSpanAndTheMovedOneLags)
{
    NiPSysAgeDeathModifierPtr spAge = new NiPSysAgeDeathModifier("age", false, nullptr);
    m_spSystem->AddModifier(spAge);
    Live(NiPoint3(0, 0, 0), NiPoint3(), 0.0f, 1.0f);  // reaches exactly its span
    Live(NiPoint3(1, 0, 0), NiPoint3(), 0.5f, 1.0f);  // dies
    Live(NiPoint3(2, 0, 0), NiPoint3(), 0.75f, 1.0f); // dies, but moves into slot 1 first
    // The step is 1. Slot 0 reaches age 1, which is not more than its span of 1, and stays. Slot 1
    // reaches 1.5 and dies, and the last particle is moved into its place. The loop has then
    // passed slot 1, so the moved particle misses its ageing this time.
    spAge->Update(1.0f, m_pkData);
    ASSERT_EQ(m_pkData->GetActiveVertexCount(), 2);
    EXPECT_EQ(Record(0).m_fAge, 1.0f);
    EXPECT_EQ(m_pkData->GetVertices()[1], NiPoint3(2, 0, 0));
    EXPECT_EQ(Record(1).m_fAge, 0.75f); // not aged in this update
    // The position step would mark both integrated up to 1.
    Record(0).m_fLastUpdate = 1.0f;
    Record(1).m_fLastUpdate = 1.0f;
    spAge->Update(1.0f, m_pkData);
    EXPECT_EQ(m_pkData->GetActiveVertexCount(), 2); // dt 0: nothing changes
    // Gives slot 1 a step of 0.5, so its age goes from 0.75 to 1.25 and it dies. Slot 0 has a step
    // of 0 and remains at exactly its span.
    Record(1).m_fLastUpdate = 0.5f;
    spAge->Update(1.0f, m_pkData);
    EXPECT_EQ(m_pkData->GetActiveVertexCount(), 1);
}

TEST_F(ModifierTest, DyingParticlesSpawnAtTheMomentTheyExpired)
{
    // One generation, a share of 1, two children at least and at most, no chaos in speed or
    // direction, and a life span of 5 without variation, so the outcome does not depend on random
    // numbers.
    NiPSysSpawnModifier* pkSpawn = new NiPSysSpawnModifier("spawn", 1, 1.0f, 2, 2, 0, 0, 5.0f, 0);
    m_spSystem->AddModifier(pkSpawn);
    NiPSysAgeDeathModifierPtr spAge = new NiPSysAgeDeathModifier("age", true, pkSpawn);
    m_spSystem->AddModifier(spAge);
    Live(NiPoint3(3, 0, 0), NiPoint3(0, 0, 2), 0.5f, 1.0f);
    // The age goes from 0.5 to 1.5 against a span of 1. The overshoot of 0.5 is subtracted from
    // the update time 1 to get the moment of death.
    spAge->Update(1.0f, m_pkData); // expired at 0.5
    EXPECT_EQ(m_pkData->GetActiveVertexCount(), 0);
    // The children are only in the added range, so the live count is 0 until the commit.
    ASSERT_EQ(m_pkData->GetAddedCount(), 2);
    m_pkData->CommitAddedParticles();
    for (uint16_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Record(i).m_usGeneration, 1);
        // Born at 0.5, a child is already 0.5 old at time 1. Its last update is 0.5 as well, so a
        // following position step would carry it over the half second it has missed.
        EXPECT_FLOAT_EQ(Record(i).m_fAge, 0.5f);
        EXPECT_FLOAT_EQ(Record(i).m_fLastUpdate, 0.5f);
        EXPECT_EQ(Record(i).m_fLifeSpan, 5.0f);
        EXPECT_EQ(m_pkData->GetVertices()[i], NiPoint3(3, 0, 0));
        // No chaos: the parent's velocity.
        EXPECT_TRUE(Near(Record(i).m_kVelocity, NiPoint3(0, 0, 2)));
    }
    // The last generation spawns nothing when it dies.
    Record(0).m_fLifeSpan = 0.0f;
    // Slot 0 is now older than its span of 0 and dies, but as generation 1 it has reached the
    // limit of one generation. The other child is 2 old with a span of 5 and lives on.
    spAge->Update(2.0f, m_pkData);
    EXPECT_EQ(m_pkData->GetActiveVertexCount(), 1);
    EXPECT_EQ(m_pkData->GetAddedCount(), 0);
}

// ---- spawning ------------------------------------------------------------------------------

TEST_F(ModifierTest, SpawnedParticlesFollowTheParentsDirectionAndCount)
{
    NiPSysSpawnModifierPtr spSpawn = new NiPSysSpawnModifier("spawn", 3, 1.0f, 0, 0, 0, 0, 1.0f, 0);
    m_spSystem->AddModifier(spSpawn);
    // Parents along positive and negative axes, on a diagonal and at rest. The last one has no
    // direction to follow, and its child must be at rest too.
    const struct
    {
        NiPoint3 kParent;
    } akCases[] = {{NiPoint3(3, 0, 0)},
                   {NiPoint3(0, -2, 0)},
                   {NiPoint3(1, 1, 1)},
                   {NiPoint3(0, 0, -4)},
                   {NiPoint3(0, 0, 0)}};
    for (const auto& kCase : akCases)
    {
        m_pkData->ResetParticles();
        Live(NiPoint3(1, 2, 3), kCase.kParent);
        // Minimum = maximum = 0 still spawns one.
        spSpawn->SpawnFrom(1.0f, 1.0f, 0, m_spSystem);
        ASSERT_EQ(m_pkData->GetAddedCount(), 1);
        // The parent is in slot 0, so the uncommitted child is in slot 1.
        EXPECT_TRUE(Near(Record(1).m_kVelocity, kCase.kParent))
            << kCase.kParent.x << kCase.kParent.y;
    }
    // With full direction chaos the speed stays and the spread turns it.
    spSpawn->SetSpawnDirChaos(1.0f);
    // Equal minimum and maximum fix the count at 3 whatever the random numbers are.
    spSpawn->SetMinNumToSpawn(3);
    spSpawn->SetMaxNumToSpawn(3);
    m_pkData->ResetParticles();
    Live(NiPoint3(), NiPoint3(0, 2, 0));
    spSpawn->SpawnFrom(1.0f, 1.0f, 0, m_spSystem);
    ASSERT_EQ(m_pkData->GetAddedCount(), 3);
    for (uint16_t i = 1; i <= 3; ++i)
        EXPECT_NEAR(Record(i).m_kVelocity.Length(), 2.0f, 1e-4f);
}

TEST_F(ModifierTest, SpawningStopsAtTheLastGenerationTheShareAndAFullPool)
{
    NiPSysSpawnModifierPtr spSpawn =
        new NiPSysSpawnModifier("spawn", 1, 1.0f, 20, 20, 0, 0, 1.0f, 0);
    m_spSystem->AddModifier(spSpawn);
    Live(NiPoint3(), NiPoint3(1, 0, 0));
    // With a limit of one generation, a particle of generation 1 may not spawn.
    Record(0).m_usGeneration = 1;
    spSpawn->SpawnFrom(1.0f, 1.0f, 0, m_spSystem);
    EXPECT_EQ(m_pkData->GetAddedCount(), 0);
    Record(0).m_usGeneration = 0;
    // Below 0, so that the refusal does not hang on a random draw that happens to equal the share.
    spSpawn->SetPercentageSpawned(-1.0f);
    spSpawn->SpawnFrom(1.0f, 1.0f, 0, m_spSystem);
    EXPECT_EQ(m_pkData->GetAddedCount(), 0);
    spSpawn->SetPercentageSpawned(1.0f);
    spSpawn->SpawnFrom(1.0f, 1.0f, 0, m_spSystem);
    // Twenty are asked for, but only 8 - 1 = 7 slots are free; the surplus is dropped.
    EXPECT_EQ(m_pkData->GetAddedCount(), 7); // capacity 8, one live
}

TEST_F(ModifierTest, SpawningIntoAnotherSystemMapsPositionAndVelocity)
{
    NiNodePtr spRoot = new NiNode;
    NiParticleSystemPtr spSource = psystest::MakeSystem(2);
    // The source keeps its particles in its own space, so its rotation and translation must be
    // applied when a particle passes to the other system.
    spSource->SetWorldSpace(false);
    spRoot->AttachChild(spSource);
    spRoot->AttachChild(m_spSystem);
    Matrix33 kTurn;
    kTurn.MakeZRotation(kModifiersPi / 2);
    spSource->SetRotate(kTurn);
    spSource->SetTranslate(NiPoint3(10, 0, 0));
    // Computes the world transforms; without it the rotation and translation set above would not
    // have reached them.
    spRoot->Update(0.0f);
    AddParticle(spSource->GetPSysData(), NiPoint3(1, 0, 0), NiPoint3(2, 0, 0));
    spSource->GetPSysData()->CommitAddedParticles();

    NiPSysSpawnModifierPtr spSpawn = new NiPSysSpawnModifier("spawn", 1, 1.0f, 1, 1, 0, 0, 1.0f, 0);
    m_spSystem->AddModifier(spSpawn);
    // The child goes into the system that holds the modifier, while the parent is particle 0 of
    // the system passed in.
    spSpawn->SpawnOne(0.0f, 0.0f, 0, spSource);
    m_pkData->CommitAddedParticles();
    // The expected values use the matrix itself, so the test does not depend on which way a
    // positive angle turns. The position is rotated and then shifted by 10, while the velocity is
    // only rotated.
    EXPECT_TRUE(Near(m_pkData->GetVertices()[0], NiPoint3(10, 0, 0) + kTurn * NiPoint3(1, 0, 0)));
    EXPECT_TRUE(Near(Record(0).m_kVelocity, kTurn * NiPoint3(2, 0, 0)));
}

TEST_F(ModifierTest, ModifiersCompareByNameOrderAndActivity)
{
    NiPSysPositionModifierPtr spA = new NiPSysPositionModifier(nullptr);
    NiPSysPositionModifierPtr spB = new NiPSysPositionModifier(nullptr);
    EXPECT_TRUE(spA->IsEqual(spB)); // two unnamed modifiers are alike
    spB->SetName("move");
    EXPECT_FALSE(spA->IsEqual(spB));
    // Compared both ways round because only one of the two names is null, and either side may be
    // the null one.
    EXPECT_FALSE(spB->IsEqual(spA));
    spA->SetName("move");
    EXPECT_TRUE(spA->IsEqual(spB));
    spA->SetOrder(1);
    EXPECT_FALSE(spA->IsEqual(spB));
}

// ---- position, rotation, grow and fade -----------------------------------------------------

TEST_F(ModifierTest, PositionMovesByTheStepAndCommitsParticlesAddedBeforeIt)
{
    NiPSysPositionModifierPtr spMove = new NiPSysPositionModifier("move");
    Live(NiPoint3(1, 1, 1), NiPoint3(2, 0, -1), 0.0f, 10.0f, 1.0f);
    // Left uncommitted on purpose: Update has to commit it before moving it.
    AddParticle(m_pkData, NiPoint3(0, 0, 0), NiPoint3(0, 4, 0), 0.0f, 10.0f, 2.5f);
    spMove->Update(3.0f, m_pkData);
    ASSERT_EQ(m_pkData->GetActiveVertexCount(), 2);
    // The step is 3 - 1 = 2, so x = 1 + 2 x 2 = 5 and z = 1 - 2 = -1.
    EXPECT_EQ(m_pkData->GetVertices()[0], NiPoint3(5, 1, -1));
    // The step is 3 - 2.5 = 0.5, and 0.5 x 4 = 2.
    EXPECT_EQ(m_pkData->GetVertices()[1], NiPoint3(0, 2, 0));
    EXPECT_EQ(Record(0).m_fLastUpdate, 3.0f);
    EXPECT_EQ(Record(1).m_fLastUpdate, 3.0f);
}

TEST_F(ModifierTest, RotationWrapsItsAngle)
{
    NiPSysRotationModifierPtr spSpin =
        new NiPSysRotationModifier("spin", 1.0f, false, NiPoint3(0, 0, 1));
    m_spSystem->AddModifier(spSpin);
    Live(NiPoint3(), NiPoint3());
    // Announcing the particle lets the modifier set its start axis and an unturned rotation.
    m_spSystem->AnnounceNewParticle(0);
    EXPECT_EQ(Record(0).m_kRotationAxis, NiPoint3(0, 0, 1));
    EXPECT_EQ(m_pkData->GetRotations()[0], Quaternion(1, 0, 0, 0));

    // At speed 1 the angle equals the step. 12 loses one full turn and becomes about 5.72. 40 less
    // one turn is about 33.7, still more than a turn, and the expected result is then 0 and not
    // the remainder of 40. 6 is just under a full turn and stays.
    const struct
    {
        float fStep;
        float fAngle;
    } akCases[] = {{1.0f, 1.0f}, {12.0f, 12.0f - 2 * kModifiersPi}, {40.0f, 0.0f}, {6.0f, 6.0f}};
    for (const auto& kCase : akCases)
    {
        // Rotation and last update time are reset for each case, because the angle would otherwise
        // build on the case before.
        m_pkData->GetRotations()[0] = Quaternion(1, 0, 0, 0);
        Record(0).m_fLastUpdate = 0.0f;
        spSpin->Update(kCase.fStep, m_pkData);
        float fAngle = 0.0f;
        NiPoint3 kAxis;
        m_pkData->GetRotations()[0].ToAngleAxis(fAngle, kAxis);
        EXPECT_NEAR(fAngle, kCase.fAngle, 1e-3f) << kCase.fStep;
    }

    // A random axis has unit length; without rotations nothing is written.
    spSpin->SetRandomInitialAxis(true);
    m_spSystem->AnnounceNewParticle(0);
    EXPECT_NEAR(Record(0).m_kRotationAxis.Length(), 1.0f, 1e-4f);
    NiParticleSystemPtr spPlain = psystest::MakeSystem(2, true, false);
    AddParticle(spPlain->GetPSysData(), NiPoint3(), NiPoint3());
    spPlain->GetPSysData()->CommitAddedParticles();
    // Nothing is compared here: both calls only have to return without touching the rotations this
    // system does not have.
    spSpin->Update(1.0f, spPlain->GetPSysData());
    spSpin->OnParticleBorn(spPlain->GetPSysData(), 0);
}

TEST_F(ModifierTest, GrowAndFadeScaleTheirGenerations)
{
    // Generation 0 grows over 1 second and generation 1 fades over the last 2 seconds of its life.
    NiPSysGrowFadeModifierPtr spGrow = new NiPSysGrowFadeModifier("grow", 1.0f, 0, 2.0f, 1);
    const struct
    {
        float fAge;
        float fLifeSpan;
        uint16_t usGeneration;
        float fSize;
    } akCases[] = {
        {0.25f, 10.0f, 0, 0.25f},  // growing
        {0.25f, 10.0f, 1, 1.0f},   // another generation does not grow
        {9.5f, 10.0f, 1, 0.25f},   // fading
        {9.5f, 10.0f, 0, 1.0f},    // another generation does not fade
        {0.0f, 10.0f, 0, 0.0001f}, // never below the floor
        {12.0f, 10.0f, 1, 0.0001f},
    };
    for (const auto& kCase : akCases)
    {
        m_pkData->ResetParticles();
        Live(NiPoint3(), NiPoint3(), kCase.fAge, kCase.fLifeSpan);
        Record(0).m_usGeneration = kCase.usGeneration;
        // The size comes from age and life span, not from the step, so an update at time 0 is
        // enough. At age 9.5 of 10 the fade is 0.5 / 2 = 0.25; at age 12 it would be negative, and
        // the floor applies.
        spGrow->Update(0.0f, m_pkData);
        EXPECT_FLOAT_EQ(m_pkData->GetSizes()[0], kCase.fSize) << kCase.fAge;
    }
    // Grow time 0 leaves the grow factor at 1.
    spGrow->SetGrowTime(0.0f);
    m_pkData->ResetParticles();
    Live(NiPoint3(), NiPoint3(), 0.0f, 10.0f);
    // The age is 0 as well, so growing by age over time would divide 0 by 0.
    spGrow->Update(0.0f, m_pkData);
    EXPECT_FLOAT_EQ(m_pkData->GetSizes()[0], 1.0f);
}

// ---- colour --------------------------------------------------------------------------------

TEST_F(ModifierTest, ColourFollowsTheFractionOfLifeWithinTheKeys)
{
    NiPointer<NiColorData> spKeys = new NiColorData;
    AnimationKey* pkKeys =
        AnimationKeys::GetCreateKeyArray(AnimationKeys::COLORKEY, AnimationKeys::LINKEY)(2);
    // The key array is untyped at this level, so a key is found by its index times the byte size
    // for this content and key type.
    const uint8_t ucStride =
        AnimationKeys::GetKeySize(AnimationKeys::COLORKEY, AnimationKeys::LINKEY);
    static_cast<ColorKey*>(AnimationKeys::GetKeyAt(pkKeys, 0, ucStride))->m_fTime = 0.2f;
    static_cast<ColorKey*>(AnimationKeys::GetKeyAt(pkKeys, 0, ucStride))->m_kValue =
        NiColorA(1, 0, 0, 1);
    static_cast<ColorKey*>(AnimationKeys::GetKeyAt(pkKeys, 1, ucStride))->m_fTime = 0.6f;
    static_cast<ColorKey*>(AnimationKeys::GetKeyAt(pkKeys, 1, ucStride))->m_kValue =
        NiColorA(0, 0, 1, 0);
    // The key data takes over the array, so the test does not free it.
    spKeys->ReplaceKeys(pkKeys, 2, AnimationKeys::LINKEY);
    NiPSysColorModifierPtr spTint = new NiPSysColorModifier("tint", spKeys);

    // The key time is age / life span. Age 4 of 10 gives 0.4, half way between the keys at 0.2 and
    // 0.6, hence the even mix. Ages 0 and 9 fall outside the keys and take the colour of the
    // nearest one.
    const struct
    {
        float fAge;
        NiColorA kColor;
    } akCases[] = {{0.0f, NiColorA(1, 0, 0, 1)},
                   {4.0f, NiColorA(0.5f, 0, 0.5f, 0.5f)},
                   {9.0f, NiColorA(0, 0, 1, 0)}};
    for (const auto& kCase : akCases)
    {
        m_pkData->ResetParticles();
        Live(NiPoint3(), NiPoint3(), kCase.fAge, 10.0f);
        spTint->Update(0.0f, m_pkData);
        const NiColorA& k = m_pkData->GetColors()[0];
        EXPECT_NEAR(k.r, kCase.kColor.r, 1e-5f);
        EXPECT_NEAR(k.b, kCase.kColor.b, 1e-5f);
        EXPECT_NEAR(k.a, kCase.kColor.a, 1e-5f);
    }
    // Without colours nothing is written.
    NiParticleSystemPtr spPlain = psystest::MakeSystem(2, false, false);
    AddParticle(spPlain->GetPSysData(), NiPoint3(), NiPoint3());
    spPlain->GetPSysData()->CommitAddedParticles();
    spTint->Update(0.0f, spPlain->GetPSysData());
}

// ---- bound ---------------------------------------------------------------------------------

TEST_F(ModifierTest, BoundCoversEveryParticleWhenEachUpdateBoundsAll)
{
    NiParticleSystemPtr spSystem = psystest::MakeSystem(20);
    NiPSysData* pkData = spSystem->GetPSysData();
    NiPSysBoundUpdateModifierPtr spBound = new NiPSysBoundUpdateModifier("bound", 4);
    for (int i = 0; i < 10; ++i)
        AddParticle(pkData, NiPoint3(float(i), 0, 0), NiPoint3());
    pkData->CommitAddedParticles();
    spBound->Update(0.0f, pkData); // 10 / 50 + 1 = 1 subset: all at once
    const BoundingSphere& kBound = pkData->GetBound();
    // The 1 added to the distance is the particle's own extent, so the bound must enclose whole
    // particles and not just their centres.
    for (int i = 0; i < 10; ++i)
        EXPECT_LE((NiPoint3(float(i), 0, 0) - kBound.m_Center).Length() + 1.0f,
                  kBound.m_fRadius + 1e-4f);
    // Back at 0 after covering all particles, so the next update starts a new pass.
    EXPECT_EQ(spBound->GetUpdatePosition(), 0);

    // A single particle of zero extent: radius x size of particle 0.
    pkData->ResetParticles();
    AddParticle(pkData, NiPoint3(2, 2, 2), NiPoint3());
    pkData->CommitAddedParticles();
    pkData->GetRadii()[0] = 0.0f;
    spBound->Update(0.0f, pkData);
    EXPECT_EQ(pkData->GetBound().m_fRadius, 0.0f);

    // No live particles: an empty bound at the origin.
    pkData->ResetParticles();
    spBound->Update(0.0f, pkData);
    EXPECT_EQ(pkData->GetBound(), BoundingSphere(NiPoint3(0, 0, 0), 0.0f));
}

TEST_F(ModifierTest, AutomaticSkipBoundsOneSubsetPerUpdateUntilAllAreCovered)
{
    NiParticleSystemPtr spSystem = psystest::MakeSystem(300);
    NiPSysData* pkData = spSystem->GetPSysData();
    // A skip of -1 asks the modifier to work it out from the capacity: 300 / 50 + 1 = 7.
    NiPSysBoundUpdateModifierPtr spBound = new NiPSysBoundUpdateModifier("bound", -1);
    // The y values from 0 to 6 keep the points off a single line.
    for (int i = 0; i < 120; ++i)
        AddParticle(pkData, NiPoint3(float(i), float(i % 7), 0), NiPoint3());
    pkData->CommitAddedParticles();
    // Capacity 300: skip 7; 120 live: 3 subsets, bounded over three updates.
    for (int i = 0; i < 3; ++i)
        spBound->Update(0.0f, pkData);
    // Read after the updates, since the automatic value is worked out by them. The 120 live
    // particles give 120 / 50 + 1 = 3 subsets, which is why three updates are enough to cover them
    // all.
    EXPECT_EQ(spBound->GetUpdateSkip(), 7);
    const BoundingSphere& kBound = pkData->GetBound();
    // Unlike the test before, this one checks the centres alone, without the particles' own
    // extent.
    for (int i = 0; i < 120; ++i)
        EXPECT_LE((pkData->GetVertices()[i] - kBound.m_Center).Length(), kBound.m_fRadius + 1e-3f)
            << i;
}
} // namespace
