// The field modifiers: vortex, turbulence, radial, gravity, drag and air fields acting on the
// particles around their field object, and their conformance rows.
#include "PSysTestSupport.h"

#include "engine/main/tests/Conformance.h"

#include "engine/main/NiNode.h"
#include "engine/particle/NiPSysAirFieldModifier.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysDragFieldModifier.h"
#include "engine/particle/NiPSysGravityFieldModifier.h"
#include "engine/particle/NiPSysRadialFieldModifier.h"
#include "engine/particle/NiPSysTurbulenceFieldModifier.h"
#include "engine/particle/NiPSysVortexFieldModifier.h"
#include "engine/particle/NiParticleSystem.h"
#include "platform/win32/Random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using conformance::Objects;
using psystest::AddParticle;
using psystest::Near;

// The nodes sit away from the origin so that their transform holds something other than zeros.
NiNodePtr FieldNode(const char* pcName)
{
    NiNodePtr spNode = new NiNode;
    spNode->SetName(pcName);
    spNode->SetTranslate(NiPoint3(1.0f, 2.0f, 3.0f));
    return spNode;
}

// Each row names a type, builds a sample modifier with its field node, and supplies a change to
// one property. The modifier comes first in the list, and the change casts its argument to the
// row's type or the field base class, so it must be given that modifier.
TAMBER_CONFORMANCE_ROW(
    NiPSysVortexFieldModifier,
    []
    {
        NiNodePtr spNode = FieldNode("vortex");
        return Objects{NiObjectPtr(new NiPSysVortexFieldModifier("vortex", spNode, 2.0f, 0.5f, true,
                                                                 4.0f, NiPoint3(0, 0, 1))),
                       spNode};
    },
    [](NiObject* p)
    { static_cast<NiPSysVortexFieldModifier*>(p)->SetDirection(NiPoint3(1, 0, 0)); });

// The range limit is off but a distance of 2 is still set, so the flag and the distance have to be
// kept as separate values.
TAMBER_CONFORMANCE_ROW(
    NiPSysTurbulenceFieldModifier,
    []
    {
        NiNodePtr spNode = FieldNode("noise");
        return Objects{NiObjectPtr(new NiPSysTurbulenceFieldModifier("noise", spNode, 3.0f, 0.0f,
                                                                     false, 2.0f, 4.0f)),
                       spNode};
    },
    [](NiObject* p) { static_cast<NiPSysTurbulenceFieldModifier*>(p)->SetFrequency(8.0f); });

// A radial type of 0.5 lies inside the accepted range, whose upper end is 1. The change goes
// through the shared field base class, from magnitude 1.5 to 9.
TAMBER_CONFORMANCE_ROW(
    NiPSysRadialFieldModifier,
    []
    {
        NiNodePtr spNode = FieldNode("push");
        return Objects{NiObjectPtr(new NiPSysRadialFieldModifier("push", spNode, 1.5f, 2.0f, true,
                                                                 6.0f, 0.5f)),
                       spNode};
    },
    [](NiObject* p) { static_cast<NiPSysFieldModifier*>(p)->SetMagnitude(9.0f); });

// The direction has length 2, so a copy that normalised it would differ from the original.
TAMBER_CONFORMANCE_ROW(
    NiPSysGravityFieldModifier,
    []
    {
        NiNodePtr spNode = FieldNode("down");
        return Objects{NiObjectPtr(new NiPSysGravityFieldModifier("down", spNode, 9.8f, 1.0f, false,
                                                                  0.0f, NiPoint3(0, 0, -2))),
                       spNode};
    },
    [](NiObject* p)
    { static_cast<NiPSysGravityFieldModifier*>(p)->SetDirection(NiPoint3(0, 1, 0)); });

// The change turns the direction off while the vector (1, 0, 0) itself stays set.
TAMBER_CONFORMANCE_ROW(
    NiPSysDragFieldModifier,
    []
    {
        NiNodePtr spNode = FieldNode("brake");
        return Objects{NiObjectPtr(new NiPSysDragFieldModifier("brake", spNode, 0.5f, 1.0f, true,
                                                               3.0f, true, NiPoint3(1, 0, 0))),
                       spNode};
    },
    [](NiObject* p) { static_cast<NiPSysDragFieldModifier*>(p)->SetUseDirection(false); });

// Friction 0.25, inherited share 0.5 and spread 0.75 lie between 0 and 1, so the clamping in the
// modifier leaves them as given. The wind (0, 3, 0) is deliberately not a unit vector.
TAMBER_CONFORMANCE_ROW(
    NiPSysAirFieldModifier,
    []
    {
        NiNodePtr spNode = FieldNode("wind");
        return Objects{NiObjectPtr(new NiPSysAirFieldModifier("wind", spNode, 2.0f, 0.5f, true,
                                                              5.0f, NiPoint3(0, 3, 0), 0.25f, 0.5f,
                                                              true, true, true, 0.75f)),
                       spNode};
    },
    [](NiObject* p) { static_cast<NiPSysFieldModifier*>(p)->SetMaxDistance(7.0f); });

// Holds a small system and a field object at the origin. Tests place particles with Live, apply a
// modifier through Run and read back the velocity, which shows the push of that modifier by
// itself.
class FieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        psystest::EnsureParticleClasses();
        m_spSystem = psystest::MakeSystem(8);
        m_pkData = m_spSystem->GetPSysData();
        m_spField = new NiNode;
        // Gives the node a valid world transform before a field reads it; tests that move or turn
        // it call Update again.
        m_spField->Update(0.0f);
    }
    // A live particle last updated at time 0.
    uint16_t Live(const NiPoint3& kPosition, const NiPoint3& kVelocity = NiPoint3(),
                  float fLastUpdate = 0.0f)
    {
        // Age 0 and life span 10 keep the particle alive for the times used here. Its last update
        // time sets the time step a field applies.
        const uint16_t us = AddParticle(m_pkData, kPosition, kVelocity, 0.0f, 10.0f, fLastUpdate);
        // Fields act on live particles, not on those still waiting as added, so each one is
        // committed at once. The returned index stays valid because nothing is removed.
        m_pkData->CommitAddedParticles();
        return us;
    }
    const NiPoint3& Velocity(uint16_t i) const
    {
        return m_pkData->GetParticleRecords()[i].m_kVelocity;
    }
    void Run(NiPSysModifier* pkField, float fTime)
    {
        m_spSystem->AddModifier(pkField);
        // Calls the one modifier directly instead of updating the whole system. The time step of a
        // particle is fTime minus its last update.
        pkField->Update(fTime, m_pkData);
    }

    NiParticleSystemPtr m_spSystem;
    NiPSysData* m_pkData = nullptr;
    NiNodePtr m_spField;
};

TEST_F(FieldTest, VortexSpinsAboutItsAxisAndLeavesTheAxisAlone)
{
    const uint16_t usOff = Live(NiPoint3(1, 0, 0));
    const uint16_t usOn = Live(NiPoint3(0, 0, 3));
    // Last updated at 0.5, the very time of the run, so its time step is 0.
    const uint16_t usNow = Live(NiPoint3(1, 0, 0), NiPoint3(), 0.5f);
    // The push runs along axis cross offset. For the first particle z cross x is y, and 2 * 0.5 s
    // = 1. For the one on the axis the cross product is zero, so there is no direction to push in.
    Run(new NiPSysVortexFieldModifier("v", m_spField, 2.0f, 0.0f, false, 0.0f, NiPoint3(0, 0, 1)),
        0.5f);
    EXPECT_TRUE(Near(Velocity(usOff), NiPoint3(0, 1, 0)));
    EXPECT_TRUE(Near(Velocity(usOn), NiPoint3(0, 0, 0)));
    EXPECT_TRUE(Near(Velocity(usNow), NiPoint3(0, 0, 0))); // no time has passed for it
}

TEST_F(FieldTest, VortexFollowsTheFieldObjectAndItsRange)
{
    m_spField->SetTranslate(NiPoint3(5, 0, 0));
    m_spField->Update(0.0f);
    // Measured from the field object at x = 5, this particle is 2 away and the next one 5 away,
    // beyond the range of 3. The expected push is 4 / 2 over one second, which is 2.
    const uint16_t usNear = Live(NiPoint3(7, 0, 0));
    const uint16_t usFar = Live(NiPoint3(0, 0, 0));
    // Attenuation 1: the push falls with the distance.
    Run(new NiPSysVortexFieldModifier("v", m_spField, 4.0f, 1.0f, true, 3.0f, NiPoint3(0, 0, 1)),
        1.0f);
    EXPECT_TRUE(Near(Velocity(usNear), NiPoint3(0, 2, 0)));
    EXPECT_TRUE(Near(Velocity(usFar), NiPoint3(0, 0, 0)));
}

TEST_F(FieldTest, TurbulenceKicksAtItsFrequencyWithoutTimeScaling)
{
    const uint16_t us = Live(NiPoint3(1, 0, 0));
    // Held by a smart pointer because the same modifier is updated several times and keeps the
    // time of its last kick between calls.
    NiPSysTurbulenceFieldModifierPtr sp =
        new NiPSysTurbulenceFieldModifier("t", m_spField, 1.0f, 0.0f, false, 0.0f, 4.0f);
    // The interval is one over the frequency: 1 / 4 = 0.25.
    EXPECT_FLOAT_EQ(sp->GetKickInterval(), 0.25f);
    platform::CrtSrand(7);
    Run(sp, 1.0f);
    const NiPoint3 kFirst = Velocity(us);
    EXPECT_GT(kFirst.SquaredLength(), 0.0f);
    // The kick is random, so with magnitude 1 the test checks a bound on a component, not a value.
    EXPECT_LE(std::fabs(kFirst.x), 1.0f);
    sp->Update(1.2f, m_pkData); // within the interval: no kick
    EXPECT_TRUE(Near(Velocity(us), kFirst));
    // 1.25 - 1.0 is exactly 0.25 in floating point, so a full interval is enough for the next
    // kick.
    sp->Update(1.25f, m_pkData);
    EXPECT_FALSE(Near(Velocity(us), kFirst));
    // 0.5 lies before the last kick at 1.25. Waiting for the clock to pass 1.25 again would leave
    // the field idle after a rewind.
    sp->Update(0.5f, m_pkData); // time ran backwards: kicks again
    EXPECT_FLOAT_EQ(sp->GetLastKickTime(), 0.5f);

    sp->SetFrequency(0.0f);
    // A frequency of 0 has no reciprocal, so a very long interval stands in for never kicking.
    EXPECT_FLOAT_EQ(sp->GetKickInterval(), 10000.0f);
}

TEST_F(FieldTest, TurbulenceOutsideItsRangeDrawsNothing)
{
    // The particle is 10 away and the range is 2, so it must be rejected before a random number is
    // drawn for it.
    const uint16_t us = Live(NiPoint3(10, 0, 0));
    platform::CrtSrand(3);
    Run(new NiPSysTurbulenceFieldModifier("t", m_spField, 1.0f, 0.0f, true, 2.0f, 4.0f), 1.0f);
    EXPECT_TRUE(Near(Velocity(us), NiPoint3(0, 0, 0)));
    // Taken before reseeding. It equals the first draw of seed 3 only if the run above consumed
    // none.
    const int32_t iNext = platform::CrtRand();
    platform::CrtSrand(3);
    EXPECT_EQ(platform::CrtRand(), iNext); // the sequence was not touched
}

TEST_F(FieldTest, RadialPushGrowsWithDistanceAndItsDivisorNeverDropsBelowOne)
{
    const uint16_t usFar = Live(NiPoint3(2, 0, 0));
    // Radial type 0 with attenuation 2: no falloff.
    Run(new NiPSysRadialFieldModifier("r", m_spField, 1.0f, 2.0f, false, 0.0f, 0.0f), 0.5f);
    EXPECT_TRUE(Near(Velocity(usFar), NiPoint3(1, 0, 0)));

    // A second system gives fresh particles at rest, untouched by the push above. It shares the
    // same field object.
    NiParticleSystemPtr spOther = psystest::MakeSystem(4);
    NiPSysData* pkData = spOther->GetPSysData();
    AddParticle(pkData, NiPoint3(2, 0, 0), NiPoint3());
    AddParticle(pkData, NiPoint3(0, 0.5f, 0), NiPoint3());
    pkData->CommitAddedParticles();
    // Radial type 1 applies the falloff in full, with the squared distance as divisor for
    // attenuation 2.
    NiPSysRadialFieldModifierPtr sp =
        new NiPSysRadialFieldModifier("r", m_spField, 1.0f, 2.0f, false, 0.0f, 1.0f);
    spOther->AddModifier(sp);
    sp->Update(1.0f, pkData);
    // d^2 = 4: divided by 4; d^2 = 0.25: divided by max(1, 0.25) = 1.
    EXPECT_TRUE(Near(pkData->GetParticleRecords()[0].m_kVelocity, NiPoint3(0.5f, 0, 0)));
    EXPECT_TRUE(Near(pkData->GetParticleRecords()[1].m_kVelocity, NiPoint3(0, 0.5f, 0)));
    // Values above 1 are clamped to 1.
    sp->SetRadialType(3.0f);
    EXPECT_FLOAT_EQ(sp->GetRadialType(), 1.0f);
}

TEST_F(FieldTest, GravityFieldRotatesWithItsObjectAndIsNotStrengthenedClose)
{
    Matrix33 kRotate;
    kRotate.MakeZRotation(1.5707964f);
    m_spField->SetRotate(kRotate);
    m_spField->Update(0.0f);
    // At distance 0.5 the square is 0.25. Dividing by it would raise the push from 2 to 8, so the
    // divisor is held at 1 or more.
    const uint16_t usClose = Live(NiPoint3(0.5f, 0, 0));
    const uint16_t usFar = Live(NiPoint3(0, 2, 0));
    const uint16_t usOut = Live(NiPoint3(0, 9, 0));
    Run(new NiPSysGravityFieldModifier("g", m_spField, 2.0f, 2.0f, true, 4.0f, NiPoint3(1, 0, 0)),
        1.0f);
    // Built from the same matrix as the field object, so the check does not depend on the turning
    // sense of MakeZRotation.
    const NiPoint3 kAxis = kRotate * NiPoint3(1, 0, 0);
    EXPECT_TRUE(Near(Velocity(usClose), kAxis * 2.0f));
    // Distance 2 with attenuation 2 gives 2 / 4 = 0.5. The third particle, 9 away, is beyond the
    // range of 4 and stays at rest.
    EXPECT_TRUE(Near(Velocity(usFar), kAxis * 0.5f));
    EXPECT_TRUE(Near(Velocity(usOut), NiPoint3(0, 0, 0)));
}

TEST_F(FieldTest, DragFieldSlowsStopsAndFollowsItsDirection)
{
    const uint16_t usSlow = Live(NiPoint3(1, 0, 0), NiPoint3(2, 0, 0));
    Run(new NiPSysDragFieldModifier("d", m_spField, 0.5f, 0.0f, false, 0.0f, false, NiPoint3()),
        1.0f);
    // Magnitude 0.5 over one second takes off half of the speed: 2 - 2 * 0.5 = 1.
    EXPECT_TRUE(Near(Velocity(usSlow), NiPoint3(1, 0, 0)));

    NiParticleSystemPtr spOther = psystest::MakeSystem(4);
    NiPSysData* pkData = spOther->GetPSysData();
    AddParticle(pkData, NiPoint3(1, 0, 0), NiPoint3(2, 0, 0));
    AddParticle(pkData, NiPoint3(1, 0, 0), NiPoint3(0, 2, 0));
    AddParticle(pkData, NiPoint3(1, 0, 0), NiPoint3(-2, 0, 0));
    pkData->CommitAddedParticles();
    // With a direction, the change runs along +x and is sized by the part of the velocity on that
    // axis. Half of 2 is 1, so 2 becomes 1, -2 becomes -3, and a velocity along y has no part to
    // act on.
    NiPSysDragFieldModifierPtr sp = new NiPSysDragFieldModifier("d", m_spField, 0.5f, 0.0f, false,
                                                                0.0f, true, NiPoint3(1, 0, 0));
    spOther->AddModifier(sp);
    sp->Update(1.0f, pkData);
    // Points into the particle data itself, so the check after the second Update sees the new
    // velocities through the same pointer.
    const NiPSysParticleRecord* pk = pkData->GetParticleRecords();
    EXPECT_TRUE(Near(pk[0].m_kVelocity, NiPoint3(1, 0, 0)));  // along: slowed
    EXPECT_TRUE(Near(pk[1].m_kVelocity, NiPoint3(0, 2, 0)));  // across: unchanged
    EXPECT_TRUE(Near(pk[2].m_kVelocity, NiPoint3(-3, 0, 0))); // against: sped up

    sp->SetUseDirection(false);
    sp->SetMagnitude(2.0f);
    // Taking off the speed times a factor of 1 or more would reverse the motion, so the velocity
    // is set to zero instead.
    sp->Update(2.0f, pkData); // dt * magnitude >= 1 stops them
    EXPECT_TRUE(Near(pk[0].m_kVelocity, NiPoint3(0, 0, 0)));
}

TEST_F(FieldTest, AirFieldBringsSlowParticlesUpToTheWindOnly)
{
    const uint16_t usSlow = Live(NiPoint3(1, 0, 0));
    const uint16_t usFast = Live(NiPoint3(1, 0, 0), NiPoint3(5, 0, 0));
    // The wind blows at 2 along x with friction 0.5. The slow particle gains half of the missing
    // speed in one second, (2 - 0) * 0.5 = 1. The fast one already moves at 5 and must not be
    // slowed to the wind.
    Run(new NiPSysAirFieldModifier("a", m_spField, 2.0f, 0.0f, false, 0.0f, NiPoint3(1, 0, 0), 0.5f,
                                   0.0f, false, false, false, 0.0f),
        1.0f);
    EXPECT_TRUE(Near(Velocity(usSlow), NiPoint3(1, 0, 0)));
    EXPECT_TRUE(Near(Velocity(usFast), NiPoint3(5, 0, 0)));
}

TEST_F(FieldTest, AirFieldSpreadsWithinItsConeAndInheritsTheFieldsVelocity)
{
    // A cone of zero width contains just its axis, so this particle has to lie exactly on the wind
    // direction. Friction 1 then brings it to the full wind speed of 2 in one second.
    const uint16_t usAlong = Live(NiPoint3(2, 0, 0));
    // Lies 45 degrees off the wind direction.
    const uint16_t usAside = Live(NiPoint3(1, 1, 0));
    NiPSysAirFieldModifierPtr sp =
        new NiPSysAirFieldModifier("a", m_spField, 2.0f, 0.0f, false, 0.0f, NiPoint3(1, 0, 0), 1.0f,
                                   0.0f, false, false, true, 0.0f);
    Run(sp, 1.0f);
    EXPECT_TRUE(Near(Velocity(usAlong), NiPoint3(2, 0, 0)));
    EXPECT_TRUE(Near(Velocity(usAside), NiPoint3(0, 0, 0))); // outside a cone of 0 degrees

    // No magnitude: the wind is the field object's own velocity times the inherited share.
    NiParticleSystemPtr spOther = psystest::MakeSystem(4);
    NiPSysData* pkData = spOther->GetPSysData();
    // Last updated at 1.0, so the first Update below has no time step for it, while the second one
    // has a step of 1.
    AddParticle(pkData, NiPoint3(0, 0, 5), NiPoint3(), 0.0f, 10.0f, 1.0f);
    pkData->CommitAddedParticles();
    NiPSysAirFieldModifierPtr spMoving =
        new NiPSysAirFieldModifier("m", m_spField, 0.0f, 0.0f, false, 0.0f, NiPoint3(1, 0, 0), 1.0f,
                                   0.5f, false, false, false, 0.0f);
    spOther->AddModifier(spMoving);
    spMoving->Update(1.0f, pkData); // records the field's position only
    EXPECT_TRUE(Near(pkData->GetParticleRecords()[0].m_kVelocity, NiPoint3(0, 0, 0)));
    // The field object moves 4 along y between the updates at times 1 and 2, a velocity of (0, 4,
    // 0). The share of 0.5 makes a wind of 2, which friction 1 passes on in full.
    m_spField->SetTranslate(NiPoint3(0, 4, 0));
    m_spField->Update(0.0f);
    spMoving->Update(2.0f, pkData);
    EXPECT_TRUE(Near(pkData->GetParticleRecords()[0].m_kVelocity, NiPoint3(0, 2, 0)));
}

TEST_F(FieldTest, AirFieldClampsItsSharesAndDerivesItsUnitDirection)
{
    // Friction 1.5, inherited share -0.25 and spread 2 lie outside 0 to 1 and must come back as 1,
    // 0 and 1.
    NiPSysAirFieldModifierPtr sp =
        new NiPSysAirFieldModifier("a", m_spField, 1.0f, 0.0f, false, 0.0f, NiPoint3(), 1.5f,
                                   -0.25f, false, false, false, 2.0f);
    EXPECT_FLOAT_EQ(sp->GetAirFriction(), 1.0f);
    EXPECT_FLOAT_EQ(sp->GetInheritVelocity(), 0.0f);
    EXPECT_FLOAT_EQ(sp->GetSpread(), 1.0f);
    // A zero direction cannot be normalised, so the unit direction falls back to +x.
    EXPECT_EQ(sp->GetUnitDirection(), NiPoint3(1, 0, 0));
    sp->SetDirection(NiPoint3(0, 0, -3));
    // Setting a direction renews the unit vector: (0, 0, -3) divided by its length 3.
    EXPECT_TRUE(Near(sp->GetUnitDirection(), NiPoint3(0, 0, -1)));
}

TEST_F(FieldTest, FieldsWithoutAnObjectDoNothing)
{
    // The particle is given a velocity so that drag, which cannot change a particle at rest, would
    // show as well.
    const uint16_t us = Live(NiPoint3(1, 0, 0), NiPoint3(1, 1, 1));
    // The magnitudes are 1 and the range limits are off, so the null field object is what keeps
    // these modifiers from acting.
    NiPSysModifierPtr kFields[] = {
        new NiPSysVortexFieldModifier("v", nullptr, 1, 0, false, 0, NiPoint3(0, 0, 1)),
        new NiPSysTurbulenceFieldModifier("t", nullptr, 1, 0, false, 0, 1),
        new NiPSysRadialFieldModifier("r", nullptr, 1, 0, false, 0, 0),
        new NiPSysGravityFieldModifier("g", nullptr, 1, 0, false, 0, NiPoint3(0, 1, 0)),
        new NiPSysDragFieldModifier("d", nullptr, 1, 0, false, 0, false, NiPoint3()),
        new NiPSysAirFieldModifier("a", nullptr, 1, 0, false, 0, NiPoint3(0, 1, 0), 1, 0, false,
                                   false, false, 0)};
    // The six fields act on the same particle one after another, so a push from any of them would
    // remain in the final velocity.
    for (NiPSysModifier* pk : kFields)
        Run(pk, 1.0f);
    EXPECT_TRUE(Near(Velocity(us), NiPoint3(1, 1, 1)));
}

TEST_F(FieldTest, MaxDistanceKeepsItsSquareThroughLoading)
{
    NiPSysGravityFieldModifierPtr sp =
        new NiPSysGravityFieldModifier("g", m_spField, 1, 0, true, 3.0f, NiPoint3(0, 1, 0));
    m_spSystem->AddModifier(sp);
    // The field is saved and loaded as part of its system, then found again by name.
    const std::vector<NiObjectPtr> kLoaded = psystest::RoundTrip({m_spSystem});
    // Stops the test here if nothing was loaded, since the next line reads element 0.
    ASSERT_FALSE(kLoaded.empty());
    NiParticleSystem* pkLoaded = NiDynamicCast(NiParticleSystem, kLoaded[0]);
    ASSERT_NE(pkLoaded, nullptr);
    auto* pkField = NiDynamicCast(NiPSysGravityFieldModifier, pkLoaded->FindModifier("g"));
    ASSERT_NE(pkField, nullptr);
    // The square is derived from the distance, 3 * 3 = 9, and must be right on the loaded object
    // too, although no setter is called on it here.
    EXPECT_FLOAT_EQ(pkField->GetMaxDistanceSqr(), 9.0f);
    EXPECT_EQ(pkField->GetOrder(), NiPSysModifier::ORDER_FORCE);
}
} // namespace
