// The particle system's modifier list and per-frame update, world space, the particle pool and
// the mesh particle system with its pools.
#include "PSysTestSupport.h"

#include "engine/main/NiNode.h"
#include "engine/particle/NiMeshPSysData.h"
#include "engine/particle/NiMeshParticleSystem.h"
#include "engine/particle/NiPSysAgeDeathModifier.h"
#include "engine/particle/NiPSysBoxEmitter.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysMeshUpdateModifier.h"
#include "engine/particle/NiPSysPositionModifier.h"
#include "engine/particle/NiParticleSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using psystest::AddParticle;
using psystest::MakeSystem;

// Records what the system asks of it into a shared log.
class RecordingModifier : public NiPSysModifier
{
public:
    // The log is borrowed, not owned: it has to outlive the modifier. Several modifiers write to
    // the same one, which makes their relative order visible.
    RecordingModifier(const char* pcName, uint32_t uiOrder, std::vector<std::string>* pkLog)
        : NiPSysModifier(pcName, uiOrder), m_pkLog(pkLog)
    {
    }
    void Update(float fTime, NiPSysData* pkData) override
    {
        m_pkLog->push_back(std::string(GetName()) + " update");
        // Keeps the system's own time as it stands during the update, apart from the time passed
        // in, so tests can see when the system adopts a new time. The modifier must have been
        // added to a system, or there is no target to ask.
        m_fSeenSystemTime = m_pkTarget->GetLastTime();
        m_usSeenActive = pkData->GetActiveVertexCount();
        m_fSeenTime = fTime;
    }
    void OnParticleBorn(NiPSysData*, uint16_t usSlot) override
    {
        m_pkLog->push_back(std::string(GetName()) + " born " + std::to_string(usSlot));
    }
    void OnSystemRestart() override { m_pkLog->push_back(std::string(GetName()) + " restart"); }

    std::vector<std::string>* m_pkLog;
    float m_fSeenSystemTime = 0.0f;
    float m_fSeenTime = 0.0f;
    uint16_t m_usSeenActive = 0;
};

class ParticleSystemTest : public ::testing::Test
{
protected:
    // Runs before each test, so the set-up has to bear being repeated.
    void SetUp() override { psystest::EnsureParticleClasses(); }
    std::vector<std::string> m_kLog;
};

TEST_F(ParticleSystemTest, ModifiersRunInOrderValueWithEqualValuesInInsertionOrder)
{
    NiParticleSystemPtr spSystem = MakeSystem(4);
    // Sorted by order value the list becomes d 0, b 1000, idle 2000, a 3000, c 3000 and the second
    // a. The last value, 0xFFFFFFF0, also shows that the comparison is unsigned: as a signed
    // number it would be -16 and run first.
    RecordingModifier* pkFirstA = new RecordingModifier("a", 3000, &m_kLog);
    spSystem->AddModifier(pkFirstA);
    spSystem->AddModifier(new RecordingModifier("b", 1000, &m_kLog));
    spSystem->AddModifier(new RecordingModifier("c", 3000, &m_kLog));
    spSystem->AddModifier(new RecordingModifier("d", 0, &m_kLog));
    RecordingModifier* pkSecondA = new RecordingModifier("a", 0xFFFFFFF0u, &m_kLog);
    spSystem->AddModifier(pkSecondA);
    RecordingModifier* pkIdle = new RecordingModifier("idle", 2000, &m_kLog);
    // An inactive modifier keeps its place in the list but gets no update, so it is absent from
    // the log below.
    pkIdle->SetActive(false);
    spSystem->AddModifier(pkIdle);

    spSystem->UpdateParticles(1.0f);
    EXPECT_EQ(m_kLog, (std::vector<std::string>{"d update", "b update", "a update", "c update",
                                                "a update"}));
    // Both modifiers named "a" run; the name finds the one added last.
    EXPECT_EQ(spSystem->FindModifier("a"), pkSecondA);
    EXPECT_EQ(pkFirstA->GetSystemPointer(), spSystem);
    EXPECT_EQ(spSystem->FindModifier("none"), nullptr);

    // Every modifier hears of a new particle and of a restart, active or not.
    m_kLog.clear();
    spSystem->AnnounceNewParticle(3);
    EXPECT_EQ(m_kLog.size(), 6u);
    // Index 2 is the place of the order value 2000 in the sorted list, between b and the first a.
    EXPECT_EQ(m_kLog[2], "idle born 3");
    m_kLog.clear();
    spSystem->RestartSimulation();
    EXPECT_EQ(m_kLog.size(), 6u);
    EXPECT_EQ(m_kLog[2], "idle restart");
}

TEST_F(ParticleSystemTest, UpdateCommitsAddsMarksDataAndKeepsTime)
{
    NiParticleSystemPtr spSystem = MakeSystem(4);
    NiPSysData* pkData = spSystem->GetPSysData();
    AddParticle(pkData, NiPoint3(0, 0, 0), NiPoint3(0, 0, 0));
    // Adding a particle may have marked the data already. Clearing the flags ensures that those
    // seen below come from the update.
    pkData->ClearChangeFlags(NiGeometryData::DIRTY_MASK);
    EXPECT_EQ(pkData->GetActiveVertexCount(), 0);

    // The particle added above is still pending; the update commits it, which takes the live count
    // from 0 to 1.
    spSystem->UpdateParticles(2.0f);
    EXPECT_EQ(pkData->GetActiveVertexCount(), 1);
    // The three low flags must all be set; the mask leaves the others out of the test.
    EXPECT_EQ(pkData->GetChangeFlags() & 7, 7);
    EXPECT_EQ(spSystem->GetLastTime(), 2.0f);
}

TEST_F(ParticleSystemTest, FirstUpdateAdoptsItsTimeAndTimeRunningBackwardsRestarts)
{
    NiParticleSystemPtr spSystem = MakeSystem(4);
    NiPSysData* pkData = spSystem->GetPSysData();
    RecordingModifier* pkModifier = new RecordingModifier("m", 0, &m_kLog);
    spSystem->AddModifier(pkModifier);
    // A marker value stands for the time until the first update, which is how the system tells
    // that update from later ones.
    EXPECT_EQ(spSystem->GetLastTime(), NiParticleSystem::NEVER_UPDATED);

    AddParticle(pkData, NiPoint3(0, 0, 0), NiPoint3(0, 0, 0));
    spSystem->UpdateParticles(5.0f);
    // The modifier already sees 5 as the system's time, so the first update spans no time instead
    // of a jump from the marker value.
    EXPECT_EQ(pkModifier->m_fSeenSystemTime, 5.0f);
    // The commit comes before the modifiers run, so they see the new particle in the same update.
    EXPECT_EQ(pkModifier->m_usSeenActive, 1);

    // Backwards: emptied and restarted before the modifiers run, then the time is adopted.
    AddParticle(pkData, NiPoint3(0, 0, 0), NiPoint3(0, 0, 0));
    m_kLog.clear();
    // Time 1 lies before the last time of 5. The live particle and the one still pending are both
    // dropped, hence the 0 seen by the modifier.
    spSystem->UpdateParticles(1.0f);
    EXPECT_EQ(m_kLog, (std::vector<std::string>{"m restart", "m update"}));
    EXPECT_EQ(pkModifier->m_usSeenActive, 0);
    EXPECT_EQ(pkModifier->m_fSeenSystemTime, 1.0f);
    EXPECT_EQ(pkData->GetActiveVertexCount(), 0);

    // A requested reset happens at the next update, once.
    AddParticle(pkData, NiPoint3(0, 0, 0), NiPoint3(0, 0, 0));
    spSystem->UpdateParticles(1.5f);
    // The request is kept as a flag. The update at 2.0 restarts the system and clears it, and the
    // one at 2.5 runs as usual.
    spSystem->RequestReset();
    m_kLog.clear();
    spSystem->UpdateParticles(2.0f);
    spSystem->UpdateParticles(2.5f);
    EXPECT_EQ(m_kLog, (std::vector<std::string>{"m restart", "m update", "m update"}));
    EXPECT_FALSE(spSystem->GetResetPending());
}

TEST_F(ParticleSystemTest, WorldSpaceParticlesStayWhenTheParentMoves)
{
    NiNodePtr spParent = new NiNode;
    NiParticleSystemPtr spWorld = MakeSystem(2);
    // The temporary system goes away at the end of this statement; the data lives on in the new
    // system, which is made with world space off.
    NiParticleSystemPtr spLocal = new NiParticleSystem(MakeSystem(2)->GetPSysData(), false);
    spParent->AttachChild(spWorld);
    spParent->AttachChild(spLocal);
    spWorld->GetPSysData()->SetBound(BoundingSphere(NiPoint3(1, 0, 0), 1.0f));
    spLocal->GetPSysData()->SetBound(BoundingSphere(NiPoint3(1, 0, 0), 1.0f));

    // The parent gets a translation, a rotation and a scale together, so each can be checked
    // separately on both systems.
    Matrix33 kTurn;
    kTurn.MakeZRotation(0.5f);
    spParent->SetTranslate(NiPoint3(10, 0, 0));
    spParent->SetRotate(kTurn);
    spParent->SetScale(2.0f);
    spParent->Update(0.0f);

    EXPECT_EQ(spWorld->GetWorldTranslate(), NiPoint3(0, 0, 0));
    EXPECT_EQ(spWorld->GetWorldRotate(), Matrix33::IDENTITY);
    // World space drops the parent's translation and rotation but keeps its scale. The bound at
    // (1, 0, 0) with radius 1 therefore becomes (2, 0, 0) with radius 2.
    EXPECT_EQ(spWorld->GetWorldScale(), 2.0f);
    EXPECT_EQ(spWorld->GetWorldBound(), BoundingSphere(NiPoint3(2, 0, 0), 2.0f));

    // The local system takes over the whole transform of the parent.
    EXPECT_EQ(spLocal->GetWorldTranslate(), NiPoint3(10, 0, 0));
    EXPECT_EQ(spLocal->GetWorldRotate(), kTurn);
    EXPECT_NEAR(spLocal->GetWorldBound().m_fRadius, 2.0f, 1e-5f);
}

TEST_F(ParticleSystemTest, LoadingSortsModifiersByOrderValue)
{
    NiParticleSystemPtr spSystem = MakeSystem(2);
    spSystem->AddModifier(new NiPSysPositionModifier("late"));
    NiPSysModifier* pkEarly = new NiPSysAgeDeathModifier("early", false, nullptr);
    spSystem->AddModifier(pkEarly);
    // Renumbered after adding: the list (and so the file) keeps the old order.
    pkEarly->SetOrder(7000);
    std::vector<NiObjectPtr> kLoaded = psystest::RoundTrip({spSystem});
    ASSERT_EQ(kLoaded.size(), 1u);
    NiParticleSystem* pkLoaded =
        NiDynamicCast(NiParticleSystem, static_cast<NiObject*>(kLoaded[0]));
    ASSERT_NE(pkLoaded, nullptr);
    const NiParticleSystem::ModifierList& kList = pkLoaded->GetModifiers();
    ASSERT_EQ(kList.GetSize(), 2u);
    EXPECT_STREQ(kList.GetHead()->GetName(), "late");
    EXPECT_STREQ(kList.GetTail()->GetName(), "early");
    // Changing the order value does not move a modifier that is already in a list. The built
    // system keeps its old sequence while the loaded one is sorted.
    EXPECT_STREQ(spSystem->GetModifiers().GetHead()->GetName(), "early");
    // The back pointer must lead to the loaded system, not to the one that was saved.
    EXPECT_EQ(kList.GetHead()->GetSystemPointer(), pkLoaded);
}

TEST_F(ParticleSystemTest, ClonesKeepTheirOwnModifiersAndData)
{
    NiParticleSystemPtr spSystem = MakeSystem(2);
    spSystem->AddModifier(new NiPSysPositionModifier("move"));
    AddParticle(spSystem->GetPSysData(), NiPoint3(1, 2, 3), NiPoint3(1, 0, 0));
    // Commits the particle at time 0 without moving it, so that the clone has a live particle to
    // copy.
    spSystem->UpdateParticles(0.0f);
    NiParticleSystemPtr spClone = static_cast<NiParticleSystem*>(spSystem->Clone());
    // Compared before either system runs on, while both still hold the same state.
    EXPECT_TRUE(spSystem->IsEqual(spClone));
    ASSERT_NE(spClone->FindModifier("move"), nullptr);
    EXPECT_NE(spClone->FindModifier("move"), spSystem->FindModifier("move"));
    EXPECT_EQ(spClone->FindModifier("move")->GetSystemPointer(), spClone);
    EXPECT_NE(spClone->GetPSysData(), spSystem->GetPSysData());
    // The clone's simulation runs on its own particles.
    spClone->UpdateParticles(1.0f);
    // One second at a velocity of 1 along x takes the clone's particle from x = 1 to x = 2, while
    // the original's stays where it was.
    EXPECT_EQ(spClone->GetPSysData()->GetVertices()[0], NiPoint3(2, 2, 3));
    EXPECT_EQ(spSystem->GetPSysData()->GetVertices()[0], NiPoint3(1, 2, 3));
    EXPECT_FALSE(spSystem->IsEqual(spClone));
}

// ---- the particle pool ---------------------------------------------------------------------

class ParticlePoolTest : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, as it registers the classes that the system needs.
        ParticleSystemTest::SetUp();
        m_spSystem = MakeSystem(5);
        m_pkData = m_spSystem->GetPSysData();
    }
    // Live particles tagged by their x coordinate.
    std::vector<float> LiveX() const
    {
        std::vector<float> k;
        // Stops at the live count, so particles that are added but not yet committed do not show
        // up.
        for (uint16_t i = 0; i < m_pkData->GetActiveVertexCount(); ++i)
            k.push_back(m_pkData->GetVertices()[i].x);
        return k;
    }
    NiParticleSystemPtr m_spSystem;
    // A plain pointer into m_spSystem's data, valid as long as that system holds it.
    NiPSysData* m_pkData = nullptr;
};

TEST_F(ParticlePoolTest, AFullPoolRefusesAndChangesNothing)
{
    // Slots are handed out in sequence from the live count, here 0 to 4.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(AddParticle(m_pkData, NiPoint3(float(i), 0, 0), NiPoint3()), i);
    // Pending particles take up capacity as well: with none live and five waiting the pool is
    // full, and the refused call leaves the count at 5.
    EXPECT_EQ(m_pkData->ReserveParticleSlot(), NiPSysData::INVALID_PARTICLE);
    EXPECT_EQ(m_pkData->GetAddedCount(), 5);
    m_pkData->CommitAddedParticles();
    EXPECT_EQ(m_pkData->GetActiveVertexCount(), 5);
    EXPECT_EQ(m_pkData->ReserveParticleSlot(), NiPSysData::INVALID_PARTICLE);
    EXPECT_EQ(m_pkData->GetAddedCount(), 0);
}

TEST_F(ParticlePoolTest, RemovalMovesTheLastLiveParticleAndCommitFillsTheGap)
{
    for (int i = 0; i < 2; ++i)
        AddParticle(m_pkData, NiPoint3(float(i), 0, 0), NiPoint3());
    m_pkData->CommitAddedParticles();
    // The velocity repeats the x value, so that the check further down can tell whether a record
    // moved along with its position.
    for (int i = 2; i < 5; ++i)
        AddParticle(m_pkData, NiPoint3(float(i), 0, 0), NiPoint3(float(i), 0, 0));
    m_pkData->RemoveParticleAt(0); // moves particle 1 into slot 0
    EXPECT_EQ(LiveX(), (std::vector<float>{1}));
    m_pkData->RemoveParticleAt(0); // the last live one: only the count drops
    EXPECT_EQ(m_pkData->GetActiveVertexCount(), 0);

    // Slots 0 and 1 are empty and particles 2, 3 and 4 wait in slots 2 to 4. The commit takes from
    // the end: 4 goes to slot 0, 3 to slot 1, and 2 stays in place. Two moves close the gap, at
    // the price of the order.
    m_pkData->CommitAddedParticles();
    EXPECT_EQ(LiveX(), (std::vector<float>{4, 3, 2}));
    // Arrays and records move together.
    EXPECT_EQ(m_pkData->GetParticleRecords()[0].m_kVelocity, NiPoint3(4, 0, 0));
    EXPECT_EQ(m_pkData->GetAddedCount(), 0);
    // The base is where the next added particle goes, directly behind the three live ones.
    EXPECT_EQ(m_pkData->GetAddedBase(), 3);

    // Nothing added: the count stays and the base follows it.
    m_pkData->RemoveParticleAt(1);
    m_pkData->CommitAddedParticles();
    EXPECT_EQ(LiveX(), (std::vector<float>{4, 2}));
    EXPECT_EQ(m_pkData->GetAddedBase(), 2);
}

// ---- mesh particles ------------------------------------------------------------------------

class MeshParticleTest : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        // Three particles at most, without colours or rotations, and one pool that can hold 2
        // spare objects. The pool is smaller than the particle count, and it is not filled on
        // loading.
        m_spSystem = new NiMeshParticleSystem(3, new NiPoint3[3], nullptr, nullptr,
                                              new NiPSysParticleRecord[3], 1, 2, false, true);
        m_pkData = m_spSystem->GetMeshPSysData();
        m_pkData->SetActiveVertexCount(0);
        m_spTemplate = new NiNode;
        m_spTemplate->SetName("stone");
        NiPSysMeshUpdateModifier* pkUpdate = new NiPSysMeshUpdateModifier("meshes");
        // Template 0 belongs to pool 0: it is the object that the particles' meshes are cloned
        // from.
        pkUpdate->SetMeshAt(0, m_spTemplate);
        m_spSystem->AddModifier(pkUpdate);
        m_spSystem->AddModifier(new NiPSysAgeDeathModifier("age", false, nullptr));
        m_spSystem->AddModifier(new NiPSysPositionModifier("move"));
        // Zero extents and variations take chance out of the emission: particles start at the
        // origin with speed 1 along +z, radius 0.5 and a life of exactly one second.
        m_spSystem->AddModifier(new NiPSysBoxEmitter("emit", nullptr, 0, 0, 0, 1.0f, 0, 0, 0, 0, 0,
                                                     NiColorA(1, 1, 1, 1), 0.5f, 1.0f, 0));
        // The lookup returns the base type; the cast holds because the modifier of that name was
        // added just above as a box emitter.
        m_pkEmitter = static_cast<NiPSysEmitter*>(m_spSystem->FindModifier("emit"));
    }
    NiMeshParticleSystemPtr m_spSystem;
    NiMeshPSysData* m_pkData = nullptr;
    NiNodePtr m_spTemplate;
    NiPSysEmitter* m_pkEmitter = nullptr;
};

TEST_F(MeshParticleTest, ParticlesGetObjectsThatFollowThemAndGoBackToThePool)
{
    const float afAges[2] = {0.0f, 0.0f};
    // Emitting hands out the objects at once, before the particles are committed, which is why
    // they can be checked without an update.
    m_pkEmitter->Emit(0.0f, 2, afAges);
    ASSERT_NE(m_pkData->GetParticleMesh(0), nullptr);
    EXPECT_TRUE(m_pkData->GetParticleMesh(0)->GetAppCulled()); // hidden until live
    EXPECT_NE(m_pkData->GetParticleMesh(0), m_spTemplate);

    m_spSystem->UpdateParticles(0.5f);
    NiAVObject* pkFirst = m_pkData->GetParticleMesh(0);
    NiAVObject* pkSecond = m_pkData->GetParticleMesh(1);
    EXPECT_FALSE(pkFirst->GetAppCulled());
    // Speed 1 along +z for half a second; scale = radius x size.
    EXPECT_TRUE(psystest::Near(pkFirst->GetTranslate(), NiPoint3(0, 0, 0.5f)));
    EXPECT_FLOAT_EQ(pkFirst->GetScale(), 0.5f);

    // Both outlive their second of life; the one that moved into the dead one's slot is aged
    // and removed one update later. Their objects go back to the pool of size 2.
    m_spSystem->UpdateParticles(1.5f);
    EXPECT_EQ(m_pkData->GetActiveVertexCount(), 1);
    EXPECT_EQ(m_pkData->GetPoolFill(0), 1u);
    m_spSystem->UpdateParticles(2.25f); // its age lags by the skipped step
    EXPECT_EQ(m_pkData->GetActiveVertexCount(), 0);
    EXPECT_EQ(m_pkData->GetPoolFill(0), 2u);
    // The object must also be out of the scene node; one that was merely back in the pool would
    // still be drawn.
    EXPECT_EQ(m_pkData->GetParticleMeshes()->GetChildAt(0), nullptr);

    // The next particle takes a spare object instead of a new clone.
    m_pkEmitter->Emit(3.0f, 1, afAges);
    EXPECT_EQ(m_pkData->GetPoolFill(0), 1u);
    NiAVObject* pkReused = m_pkData->GetParticleMesh(0);
    // The test leaves open which of the two spares is taken first.
    EXPECT_TRUE(pkReused == pkFirst || pkReused == pkSecond);
    // A reused object was visible in its earlier life, so it has to be hidden again until its new
    // particle is live.
    EXPECT_TRUE(pkReused->GetAppCulled());
}

TEST_F(MeshParticleTest, TheSystemTransformPlacesTheNodeAndItsBoundIsTheNodes)
{
    NiNodePtr spParent = new NiNode;
    spParent->AttachChild(m_spSystem);
    // A negative scale shows that the node receives the magnitude, 2.
    spParent->SetScale(-2.0f);
    spParent->SetTranslate(NiPoint3(0, 3, 0));
    // In world space the parent's translation would be dropped, so it is switched off to let the
    // transform reach the node.
    m_spSystem->SetWorldSpace(false);
    spParent->Update(0.0f);
    NiNode* pkNode = m_pkData->GetParticleMeshes();
    EXPECT_EQ(pkNode->GetTranslate(), NiPoint3(0, 3, 0));
    EXPECT_EQ(pkNode->GetScale(), 2.0f);
    EXPECT_EQ(pkNode->GetWorldTranslate(), NiPoint3(0, 3, 0));
    // A bound set by hand that no particle would produce, so the system can have it only from the
    // node.
    pkNode->SetWorldBound(BoundingSphere(NiPoint3(1, 1, 1), 4.0f));
    m_spSystem->UpdateWorldBound();
    EXPECT_EQ(m_spSystem->GetWorldBound(), BoundingSphere(NiPoint3(1, 1, 1), 4.0f));
}

TEST_F(MeshParticleTest, PoolsFillTakeAndRelease)
{
    EXPECT_EQ(m_pkData->GetPoolCount(), 1u);
    EXPECT_EQ(m_pkData->GetPoolCapacity(0), 2u);
    m_pkData->FillPool(0, m_spTemplate);
    EXPECT_EQ(m_pkData->GetPoolFill(0), 2u);
    EXPECT_NE(m_pkData->TakeFromPool(0), nullptr);
    EXPECT_EQ(m_pkData->TakeFromPool(1), nullptr); // no such pool
    // Pools added later take the capacity of the existing ones, here 2.
    m_pkData->SetPoolCount(3);
    EXPECT_EQ(m_pkData->GetPoolCapacity(2), 2u);
    m_pkData->SetPoolCount(0);
    EXPECT_EQ(m_pkData->TakeFromPool(0), nullptr);

    // Setting fewer live particles releases the objects above.
    const float afAges[3] = {0, 0, 0};
    // No pool is left at this point, yet the particles still get objects of their own.
    m_pkEmitter->Emit(0.0f, 3, afAges);
    // Committing directly makes the three live without running the modifiers, so none is aged or
    // moved.
    m_pkData->CommitAddedParticles();
    m_pkData->SetActiveVertexCount(1);
    EXPECT_NE(m_pkData->GetParticleMesh(0), nullptr);
    EXPECT_EQ(m_pkData->GetParticleMesh(1), nullptr);
    // A restart lets go of the objects of the particles it removes.
    m_spSystem->RestartSimulation();
    EXPECT_EQ(m_pkData->GetParticleMesh(0), nullptr);
}

TEST_F(MeshParticleTest, PoolSettingsSurviveSaving)
{
    NiMeshPSysDataPtr spData = new NiMeshPSysData(2, new NiPoint3[2], nullptr, nullptr,
                                                  new NiPSysParticleRecord[2], 0, 5, true);
    // The data starts with no pools and a capacity of 5 for each. Raising the count to 2 gives a
    // state in which count and capacity can be told apart after loading.
    spData->SetPoolCount(2);
    std::vector<NiObjectPtr> kLoaded = psystest::RoundTrip({spData});
    ASSERT_EQ(kLoaded.size(), 1u);
    NiMeshPSysData* pkLoaded = NiDynamicCast(NiMeshPSysData, static_cast<NiObject*>(kLoaded[0]));
    ASSERT_NE(pkLoaded, nullptr);
    EXPECT_EQ(pkLoaded->GetPoolCount(), 2u);
    EXPECT_EQ(pkLoaded->GetPoolCapacity(1), 5u);
    EXPECT_TRUE(pkLoaded->GetFillPoolsOnLoad());
}
} // namespace
