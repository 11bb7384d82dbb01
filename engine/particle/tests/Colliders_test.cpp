// Plane and sphere colliders in one chain: the earliest hit, bounce and slide, spawning and
// dying on a hit, and the manager's hand-over to the position step.
#include "PSysTestSupport.h"

#include "engine/main/NiNode.h"
#include "engine/particle/NiPSysColliderManager.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysPlanarCollider.h"
#include "engine/particle/NiPSysPositionModifier.h"
#include "engine/particle/NiPSysSpawnModifier.h"
#include "engine/particle/NiPSysSphericalCollider.h"
#include "engine/particle/NiParticleSystem.h"

#include <gtest/gtest.h>

namespace
{
using psystest::AddParticle;
using psystest::Near;

// A horizontal floor (normal +y) of 4 x 4 around the origin.
NiPSysPlanarCollider* Floor(float fBounce, NiAVObject* pkObject = nullptr)
{
    // The order of the axes sets the side: z cross x is +y, and swapping them would turn the
    // normal down. The sizes are full widths, so the rectangle reaches from -2 to 2 and a particle
    // at x = 3 misses it.
    return new NiPSysPlanarCollider(fBounce, false, false, nullptr, pkObject, 4.0f, 4.0f,
                                    NiPoint3(0, 0, 1), NiPoint3(1, 0, 0));
}

// The system owns the data and the manager, so the two raw pointers are valid as long as
// m_spSystem is held. The tests call the manager's Update directly and so see its effect without
// the other modifiers.
class ColliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        psystest::EnsureParticleClasses();
        m_spSystem = psystest::MakeSystem(8);
        m_pkData = m_spSystem->GetPSysData();
        m_pkManager = new NiPSysColliderManager("colliders", nullptr);
        m_spSystem->AddModifier(m_pkManager);
        // The system's previous update was at time 1.
        m_spSystem->UpdateParticles(1.0f);
    }
    uint16_t Live(const NiPoint3& kPosition, const NiPoint3& kVelocity)
    {
        const uint16_t us = AddParticle(m_pkData, kPosition, kVelocity, 0.0f, 10.0f, 1.0f);
        // An added particle is not live until it is committed, and the tests want it to be
        // collided with at once. They then refer to particles by index, in the order of their Live
        // calls.
        m_pkData->CommitAddedParticles();
        return us;
    }
    const NiPSysParticleRecord& Record(uint16_t i) const
    {
        return m_pkData->GetParticleRecords()[i];
    }
    const NiPoint3& Position(uint16_t i) const { return m_pkData->GetVertices()[i]; }

    NiParticleSystemPtr m_spSystem;
    NiPSysData* m_pkData = nullptr;
    NiPSysColliderManager* m_pkManager = nullptr;
};

TEST_F(ColliderTest, AFallingParticleBouncesOffThePlaneAtTheHitTime)
{
    m_pkManager->AddCollider(Floor(0.5f));
    Live(NiPoint3(0, 1, 0), NiPoint3(0, -4, 0));
    Live(NiPoint3(3, 1, 0), NiPoint3(0, -4, 0)); // outside the rectangle: passes through
    // The first particle is 1 above the floor and falls at 4, so it hits after 0.25, at time 1.25.
    // The manager puts it at the hit point, turns 4 down into 2 up with the bounce of 0.5, and
    // stores the hit time as its last update. A particle without a hit keeps its position.
    m_pkManager->Update(1.5f, m_pkData);
    EXPECT_TRUE(Near(Position(0), NiPoint3(0, 0, 0)));
    EXPECT_TRUE(Near(Record(0).m_kVelocity, NiPoint3(0, 2, 0)));
    EXPECT_FLOAT_EQ(Record(0).m_fLastUpdate, 1.25f);
    EXPECT_EQ(Position(1), NiPoint3(3, 1, 0));
    EXPECT_EQ(Record(1).m_fLastUpdate, 1.0f);

    // The position step moves it for the rest of the update only.
    NiPSysPositionModifierPtr spMove = new NiPSysPositionModifier("move");
    // The step runs from each particle's last update to 1.5. The first has 0.25 left at speed 2
    // and rises to 0.5; the second has the full 0.5 at speed -4 and falls from 1 to -1.
    spMove->Update(1.5f, m_pkData);
    EXPECT_TRUE(Near(Position(0), NiPoint3(0, 0.5f, 0)));
    EXPECT_TRUE(Near(Position(1), NiPoint3(3, -1, 0)));
}

TEST_F(ColliderTest, TheEarliestHitWinsWhicheverComesFirstInTheChain)
{
    NiNodePtr spHigh = new NiNode;
    spHigh->SetTranslate(NiPoint3(0, -1, 0));
    // Update refreshes the node's world transform, from which the collider's place is worked out;
    // setting the translation alone would not be enough.
    spHigh->Update(0.0f);
    NiNodePtr spLow = new NiNode;
    spLow->SetTranslate(NiPoint3(0, -3, 0));
    spLow->Update(0.0f);
    // The lower floor goes first in the chain on purpose. It would be hit at time 2.0 and the
    // higher one at 1.5, both within the update, so taking the first collider with a hit would
    // give y = -3 and a speed of 4.
    m_pkManager->AddCollider(Floor(1.0f, spLow));
    m_pkManager->AddCollider(Floor(0.25f, spHigh));
    Live(NiPoint3(0, 1, 0), NiPoint3(0, -4, 0));
    m_pkManager->Update(2.0f, m_pkData);
    EXPECT_TRUE(Near(Position(0), NiPoint3(0, -1, 0)));
    EXPECT_TRUE(Near(Record(0).m_kVelocity, NiPoint3(0, 1, 0))); // the high floor's bounce
    EXPECT_FLOAT_EQ(Record(0).m_fLastUpdate, 1.5f);
}

TEST_F(ColliderTest, AParticleOnThePlaneIsHitAtOnceAndTheChainStops)
{
    NiPSysPlanarCollider* pkFloor = Floor(1.0f);
    m_pkManager->AddCollider(pkFloor);
    NiPSysSphericalCollider* pkBall =
        new NiPSysSphericalCollider(1.0f, false, false, nullptr, nullptr, 0.5f);
    m_pkManager->AddCollider(pkBall);
    EXPECT_EQ(pkFloor->GetNext(), pkBall);
    EXPECT_EQ(pkBall->GetManager(), m_pkManager);
    Live(NiPoint3(0.1f, 0.0f, 0), NiPoint3(0, -0.5f, 0));
    // Test takes the end time by reference and lowers it to the time of the hit, so that later
    // hits can no longer win.
    float fEnd = 2.0f;
    // Test is called here without the manager's Update, so the chain has to be prepared by hand
    // first.
    m_pkManager->GetColliders()->Prepare();
    // The particle starts on the plane, so the hit is at the start time 1.0. It is also inside the
    // ball and would leave it after about 0.98, still before 2.0, so the ball must not replace the
    // floor as the result.
    EXPECT_EQ(pkFloor->Test(1.0f, fEnd, m_pkData, 0), pkFloor);
    EXPECT_EQ(fEnd, 1.0f);
    EXPECT_EQ(pkFloor->GetCollisionTime(), 1.0f);
}

TEST_F(ColliderTest, ASphereReflectsParticlesEnteringAndLeavingIt)
{
    NiNodePtr spBall = new NiNode;
    spBall->SetTranslate(NiPoint3(10, 0, 0));
    spBall->Update(0.0f);
    m_pkManager->AddCollider(
        new NiPSysSphericalCollider(1.0f, false, false, nullptr, spBall, 2.0f));
    Live(NiPoint3(10, 0, 0), NiPoint3(4, 0, 0)); // inside: leaves at x = 12 after 0.5
    Live(NiPoint3(5, 0, 0), NiPoint3(4, 0, 0));  // outside: enters at x = 8 after 0.75
    Live(NiPoint3(5, 5, 0), NiPoint3(4, 0, 0));  // misses
    // The update covers times 1 to 2, so the hits after 0.5 and 0.75 fall at 1.5 and 1.75. With a
    // bounce of 1 both particles keep their speed of 4 and turn round. The third passes 5 from the
    // centre, outside the radius of 2.
    m_pkManager->Update(2.0f, m_pkData);
    EXPECT_TRUE(Near(Position(0), NiPoint3(12, 0, 0)));
    EXPECT_TRUE(Near(Record(0).m_kVelocity, NiPoint3(-4, 0, 0))); // inward again
    EXPECT_FLOAT_EQ(Record(0).m_fLastUpdate, 1.5f);
    EXPECT_TRUE(Near(Position(1), NiPoint3(8, 0, 0)));
    EXPECT_TRUE(Near(Record(1).m_kVelocity, NiPoint3(-4, 0, 0)));
    EXPECT_FLOAT_EQ(Record(1).m_fLastUpdate, 1.75f);
    EXPECT_EQ(Record(2).m_fLastUpdate, 1.0f);

    // A negative radius is not taken.
    NiPSysSphericalColliderPtr spOther =
        new NiPSysSphericalCollider(1.0f, false, false, nullptr, nullptr, -3.0f);
    // The constructor falls back to 1 for a negative radius, while the setter below leaves the
    // value it had.
    EXPECT_EQ(spOther->GetRadius(), 1.0f);
    spOther->SetRadius(2.0f);
    spOther->SetRadius(-1.0f);
    EXPECT_EQ(spOther->GetRadius(), 2.0f);
}

TEST_F(ColliderTest, DyingOnAHitHandsTheSlotAndTheHitTimeToTheLastParticle)
{
    NiPSysSpawnModifier* pkSpawn = new NiPSysSpawnModifier("spawn", 1, 1.0f, 1, 1, 0, 0, 3.0f, 0);
    // The collider just points at the spawn modifier; adding it to the system gives it an owner.
    m_spSystem->AddModifier(pkSpawn);
    NiPSysPlanarCollider* pkFloor = Floor(1.0f);
    pkFloor->SetDieOnCollide(true);
    pkFloor->SetSpawnOnCollide(true);
    pkFloor->SetSpawnModifier(pkSpawn);
    m_pkManager->AddCollider(pkFloor);
    Live(NiPoint3(0, 1, 0), NiPoint3(0, -4, 0));
    Live(NiPoint3(3, 1, 0), NiPoint3(0, -4, 0));
    // Particle 0 hits at 1.25, spawns and dies, and the last particle moves into its slot. The
    // slot then gets the hit time, although the particle now in it did not hit anything.
    m_pkManager->Update(1.5f, m_pkData);
    ASSERT_EQ(m_pkData->GetActiveVertexCount(), 1);
    EXPECT_EQ(Position(0), NiPoint3(3, 1, 0)); // the last particle, not tested in this update
    EXPECT_FLOAT_EQ(Record(0).m_fLastUpdate, 1.25f);
    // One particle spawned at the hit point, born at the hit time.
    ASSERT_EQ(m_pkData->GetAddedCount(), 1);
    // The spawned particle waits behind the single live one, so after the commit it is at index 1.
    // Its generation is one above the parent's 0.
    m_pkData->CommitAddedParticles();
    EXPECT_TRUE(Near(Position(1), NiPoint3(0, 0, 0)));
    EXPECT_FLOAT_EQ(Record(1).m_fLastUpdate, 1.25f);
    EXPECT_EQ(Record(1).m_usGeneration, 1);
}

TEST_F(ColliderTest, AManagerWithoutCollidersOnlyRewritesTheLastUpdateTime)
{
    Live(NiPoint3(0, 1, 0), NiPoint3(0, -4, 0));
    // A value that differs from the system's previous update time, so the rewrite can be seen. The
    // result is 1.0, from SetUp, and not the 1.5 passed to Update, which leaves the whole step to
    // the position modifier.
    m_pkData->GetParticleRecords()[0].m_fLastUpdate = 0.25f;
    m_pkManager->Update(1.5f, m_pkData);
    EXPECT_EQ(Record(0).m_fLastUpdate, 1.0f);
    EXPECT_EQ(Position(0), NiPoint3(0, 1, 0));
}

TEST_F(ColliderTest, TheChainFollowsItsObjectsAndRemovalRelinksIt)
{
    NiNodePtr spFloorObject = new NiNode;
    spFloorObject->Update(0.0f);
    NiPSysPlanarCollider* pkFloor = Floor(1.0f, spFloorObject);
    // Held by a smart pointer because the test still reads the ball after the manager has let it
    // go. pkSecond is a raw pointer and must not be used after its removal.
    NiPSysSphericalColliderPtr spBall =
        new NiPSysSphericalCollider(1.0f, false, false, nullptr, nullptr, 1.0f);
    NiPSysPlanarCollider* pkSecond = Floor(1.0f);
    m_pkManager->AddCollider(pkFloor);
    m_pkManager->AddCollider(spBall);
    m_pkManager->AddCollider(pkSecond);
    m_pkManager->RemoveCollider(spBall);
    EXPECT_EQ(pkFloor->GetNext(), pkSecond);
    EXPECT_EQ(spBall->GetManager(), nullptr);

    m_pkManager->RemoveCollider(pkSecond);
    spFloorObject->SetTranslate(NiPoint3(0, 5, 0));
    spFloorObject->Update(0.0f);
    Live(NiPoint3(0, 6, 0), NiPoint3(0, -4, 0));
    // The floor's object moved to y = 5 after the collider was added, so the plane has to be
    // worked out anew in the update. The particle then falls 1 at speed 4 and is stopped at 5.
    m_pkManager->Update(1.5f, m_pkData);
    EXPECT_TRUE(Near(Position(0), NiPoint3(0, 5, 0)));
    EXPECT_NEAR(pkFloor->GetPlane().m_fConstant, 5.0f, 1e-5f);
}
} // namespace
