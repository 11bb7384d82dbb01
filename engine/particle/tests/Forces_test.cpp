// Gravity along an axis and towards a point, drag with its range, and the bomb's symmetries and
// decays, each following its scene object.
#include "PSysTestSupport.h"

#include "engine/main/NiNode.h"
#include "engine/particle/NiPSysBombModifier.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysDragModifier.h"
#include "engine/particle/NiPSysGravityModifier.h"
#include "engine/particle/NiParticleSystem.h"
#include "platform/win32/Random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using psystest::AddParticle;
using psystest::Near;

class ForceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        psystest::EnsureParticleClasses();
        m_spSystem = psystest::MakeSystem(8);
        m_pkData = m_spSystem->GetPSysData();
        m_spObject = new NiNode;
        m_spObject->Update(0.0f);
    }
    // A live particle integrated up to time 0.
    uint16_t Live(const NiPoint3& kPosition, const NiPoint3& kVelocity = NiPoint3())
    {
        const uint16_t us = AddParticle(m_pkData, kPosition, kVelocity);
        m_pkData->CommitAddedParticles();
        return us;
    }
    const NiPoint3& Velocity(uint16_t i) const
    {
        return m_pkData->GetParticleRecords()[i].m_kVelocity;
    }
    void Place(const NiPoint3& kAt)
    {
        m_spObject->SetTranslate(kAt);
        m_spObject->Update(0.0f);
    }

    NiParticleSystemPtr m_spSystem;
    NiPSysData* m_pkData = nullptr;
    NiNodePtr m_spObject;
};

TEST_F(ForceTest, GravityAlongAnAxisAndTowardsAPoint)
{
    NiPSysGravityModifierPtr spGravity =
        new NiPSysGravityModifier("gravity", m_spObject, NiPoint3(0, 0, -2), 0.0f, 1.0f,
                                  NiPSysGravityModifier::FORCE_PLANAR, 0.0f, 1.0f);
    m_spSystem->AddModifier(spGravity);
    Live(NiPoint3(0, 0, 5));
    Live(NiPoint3(0, 0, -5));
    spGravity->Update(0.5f, m_pkData);
    EXPECT_TRUE(Near(Velocity(0), NiPoint3(0, 0, -0.8f)));
    EXPECT_TRUE(Near(Velocity(1), NiPoint3(0, 0, -0.8f)));

    // With decay, weaker with distance from the plane, same direction on both sides.
    spGravity->SetDecay(1.0f);
    m_pkData->ResetParticles();
    Live(NiPoint3(0, 0, 1));
    Live(NiPoint3(0, 0, -2));
    spGravity->Update(1.0f, m_pkData);
    EXPECT_NEAR(Velocity(0).z, -1.6f * std::exp(-1.0f), 1e-5f);
    EXPECT_NEAR(Velocity(1).z, -1.6f * std::exp(-2.0f), 1e-5f);

    // Spherical: towards the object, which the force follows.
    spGravity->SetDecay(0.0f);
    spGravity->SetForceType(NiPSysGravityModifier::FORCE_SPHERICAL);
    Place(NiPoint3(3, 0, 0));
    m_pkData->ResetParticles();
    Live(NiPoint3(0, 0, 0));
    Live(NiPoint3(3, 0, 0)); // at the centre: no direction, no push
    spGravity->Update(1.0f, m_pkData);
    EXPECT_TRUE(Near(Velocity(0), NiPoint3(1.6f, 0, 0)));
    EXPECT_EQ(Velocity(1), NiPoint3(0, 0, 0));

    // Other force types and a missing object leave velocities alone.
    spGravity->SetForceType(7);
    spGravity->Update(2.0f, m_pkData);
    spGravity->SetForceType(NiPSysGravityModifier::FORCE_SPHERICAL);
    spGravity->SetGravityObj(nullptr);
    spGravity->Update(2.0f, m_pkData);
    EXPECT_TRUE(Near(Velocity(0), NiPoint3(1.6f, 0, 0)));
}

TEST_F(ForceTest, GravityTurbulenceRepeatsWithTheSeed)
{
    NiPSysGravityModifierPtr spGravity =
        new NiPSysGravityModifier("gravity", m_spObject, NiPoint3(0, 0, 1), 0.0f, 0.0f,
                                  NiPSysGravityModifier::FORCE_PLANAR, 0.1f, 2.0f);
    m_spSystem->AddModifier(spGravity);
    auto kRun = [&]
    {
        platform::CrtSrand(5);
        m_pkData->ResetParticles();
        Live(NiPoint3());
        spGravity->Update(0.01f, m_pkData);
        return Velocity(0);
    };
    const NiPoint3 kFirst = kRun();
    EXPECT_EQ(kFirst, kRun());
    // Amplitude turbulence x scale x 500 per second, each axis within it.
    EXPECT_GT(kFirst.Length(), 0.0f);
    EXPECT_LE(std::fabs(kFirst.x), 1.0f + 1e-5f);
}

TEST_F(ForceTest, DragRemovesTheComponentAlongItsAxisWithinItsRange)
{
    NiPSysDragModifierPtr spDrag = new NiPSysDragModifier("drag", m_spObject, NiPoint3(1, 0, 0),
                                                          0.05f, 3.4028235e38f, 3.4028235e38f);
    m_spSystem->AddModifier(spDrag);
    Live(NiPoint3(1000, 0, 0), NiPoint3(4, 2, 0));
    // dt 1: 0.05 x 30 > 1, the whole component goes.
    spDrag->Update(1.0f, m_pkData);
    EXPECT_TRUE(Near(Velocity(0), NiPoint3(0, 2, 0)));

    const struct
    {
        float fX;
        float fExpectedVx;       // from 4 over 0.5 s: k = 15
    } akCases[] = {{1.0f, 1.0f}, // within the range: 4 - 0.05 x 15 x 4
                   {3.0f, 2.5f}, // half way to the falloff: 4 - 0.025 x 15 x 4
                   {5.0f, 4.0f}, // beyond the falloff
                   {9.0f, 4.0f}};
    spDrag->SetRange(2.0f);
    spDrag->SetRangeFalloff(4.0f);
    for (const auto& kCase : akCases)
    {
        m_pkData->ResetParticles();
        Live(NiPoint3(kCase.fX, 0, 0), NiPoint3(4, 0, 0));
        spDrag->Update(0.5f, m_pkData);
        EXPECT_NEAR(Velocity(0).x, kCase.fExpectedVx, 1e-4f) << kCase.fX;
    }

    // A drag axis of zero length has no component to remove (and gives no NaN).
    spDrag->SetDragAxis(NiPoint3(0, 0, 0));
    m_pkData->ResetParticles();
    Live(NiPoint3(), NiPoint3(4, 0, 0));
    spDrag->Update(1.0f, m_pkData);
    EXPECT_EQ(Velocity(0), NiPoint3(4, 0, 0));
    spDrag->SetDragAxis(NiPoint3(1, 0, 0));

    // A percentage of 0 does nothing.
    spDrag->SetPercentage(0.0f);
    m_pkData->ResetParticles();
    Live(NiPoint3(), NiPoint3(4, 0, 0));
    spDrag->Update(1.0f, m_pkData);
    EXPECT_EQ(Velocity(0), NiPoint3(4, 0, 0));
}

TEST_F(ForceTest, BombPushesAwayByItsSymmetryAndDecay)
{
    NiPSysBombModifierPtr spBomb =
        new NiPSysBombModifier("bomb", m_spObject, NiPoint3(0, 0, 1), 2.0f, 3.0f,
                               NiPSysBombModifier::NONE, NiPSysBombModifier::SPHERICAL);
    m_spSystem->AddModifier(spBomb);
    Live(NiPoint3(100, 0, 0));
    Live(NiPoint3(0, 0, 0)); // exactly at the centre: no push
    spBomb->Update(1.0f, m_pkData);
    EXPECT_TRUE(Near(Velocity(0), NiPoint3(3, 0, 0)));
    EXPECT_EQ(Velocity(1), NiPoint3(0, 0, 0));
    EXPECT_FALSE(std::isnan(Velocity(1).x));

    // Linear decay: none at exactly the decay distance, skipped beyond it.
    spBomb->SetDecayType(NiPSysBombModifier::LINEAR);
    m_pkData->ResetParticles();
    Live(NiPoint3(0, 1, 0));
    Live(NiPoint3(0, 2, 0));
    Live(NiPoint3(0, 3, 0));
    spBomb->Update(1.0f, m_pkData);
    EXPECT_TRUE(Near(Velocity(0), NiPoint3(0, 1.5f, 0)));
    EXPECT_EQ(Velocity(1), NiPoint3(0, 0, 0));
    EXPECT_EQ(Velocity(2), NiPoint3(0, 0, 0));

    // Planar: away from the plane on both sides; cylindrical: away from the axis.
    spBomb->SetDecayType(NiPSysBombModifier::EXPONENTIAL);
    spBomb->SetDecay(100.0f);
    spBomb->SetSymmType(NiPSysBombModifier::PLANAR);
    m_pkData->ResetParticles();
    Live(NiPoint3(5, 0, 1));
    Live(NiPoint3(5, 0, -1));
    spBomb->Update(1.0f, m_pkData);
    EXPECT_NEAR(Velocity(0).z, 3.0f * std::exp(-0.01f), 1e-5f);
    EXPECT_NEAR(Velocity(1).z, -3.0f * std::exp(-0.01f), 1e-5f);
    EXPECT_EQ(Velocity(0).x, 0.0f);

    spBomb->SetDecayType(NiPSysBombModifier::NONE);
    spBomb->SetSymmType(NiPSysBombModifier::CYLINDRICAL);
    m_pkData->ResetParticles();
    Live(NiPoint3(0, 2, 7));
    spBomb->Update(1.0f, m_pkData);
    EXPECT_TRUE(Near(Velocity(0), NiPoint3(0, 3, 0)));

    // A decaying bomb with a decay distance of 0 reaches nothing, not even its centre.
    spBomb->SetDecay(0.0f);
    spBomb->SetDecayType(NiPSysBombModifier::LINEAR);
    m_pkData->ResetParticles();
    Live(NiPoint3(0, 0, 0));
    spBomb->Update(1.0f, m_pkData);
    EXPECT_EQ(Velocity(0), NiPoint3(0, 0, 0));
    spBomb->SetDecayType(NiPSysBombModifier::NONE);

    // It follows its object; a particle already integrated up to the time is left alone.
    Place(NiPoint3(0, 4, 0));
    m_pkData->ResetParticles();
    Live(NiPoint3(0, 2, 7));
    Live(NiPoint3(0, 2, 7));
    m_pkData->GetParticleRecords()[1].m_fLastUpdate = 1.0f;
    spBomb->Update(1.0f, m_pkData);
    EXPECT_TRUE(Near(Velocity(0), NiPoint3(0, -3, 0)));
    EXPECT_EQ(Velocity(1), NiPoint3(0, 0, 0));
}
} // namespace
