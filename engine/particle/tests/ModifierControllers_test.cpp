// The modifier controllers: finding their modifier by name, clamping, writing through the
// modifier, following blend interpolators, and their conformance rows.
#include "PSysTestSupport.h"

#include "engine/main/tests/Conformance.h"

#include "engine/animation/NiBlendFloatInterpolator.h"
#include "engine/animation/NiBoolInterpolator.h"
#include "engine/animation/NiFloatInterpolator.h"
#include "engine/main/NiNode.h"
#include "engine/particle/NiPSysAirFieldAirFrictionCtlr.h"
#include "engine/particle/NiPSysAirFieldInheritVelocityCtlr.h"
#include "engine/particle/NiPSysAirFieldModifier.h"
#include "engine/particle/NiPSysAirFieldSpreadCtlr.h"
#include "engine/particle/NiPSysBoxEmitter.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysEmitterDeclinationCtlr.h"
#include "engine/particle/NiPSysEmitterInitialRadiusCtlr.h"
#include "engine/particle/NiPSysEmitterLifeSpanCtlr.h"
#include "engine/particle/NiPSysEmitterPlanarAngleCtlr.h"
#include "engine/particle/NiPSysEmitterSpeedCtlr.h"
#include "engine/particle/NiPSysFieldAttenuationCtlr.h"
#include "engine/particle/NiPSysFieldMagnitudeCtlr.h"
#include "engine/particle/NiPSysFieldMaxDistanceCtlr.h"
#include "engine/particle/NiPSysGravityFieldModifier.h"
#include "engine/particle/NiPSysGravityModifier.h"
#include "engine/particle/NiPSysGravityStrengthCtlr.h"
#include "engine/particle/NiPSysModifierActiveCtlr.h"
#include "engine/particle/NiPSysPositionModifier.h"
#include "engine/particle/NiParticleSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using conformance::Objects;

// Checks controllers that write one setting of a particle modifier, picked by the modifier's name.
// The first part hands the conformance macro a builder and a change for each controller class. The
// tests then run controllers against a small particle system: a controller gets an interpolator,
// takes the system as its target, finds the named modifier there, and its Update carries the
// interpolator's value into that modifier, where the test reads it back. The fixture adds its
// modifiers in SetUp, so they are in place before a test sets the target.
template <class C> Objects FloatRow(const char* pcName, float fValue)
{
    // The smart pointer holds the controller before anything else touches it, and the returned
    // list shares that ownership. No target is set, so the object consists of its name and a
    // constant value alone.
    NiPointer<C> sp = new C(pcName);
    sp->SetInterpolator(new NiFloatInterpolator(fValue));
    return Objects{sp};
}

// The cast is unchecked, so this may be paired only with rows whose object is a
// NiPSysModifierCtlr. "other" differs from every name the builders use, so the call is a real
// change in each row.
void Rename(NiObject* p)
{
    static_cast<NiPSysModifierCtlr*>(p)->AssignModifierName("other");
}

TAMBER_CONFORMANCE_ROW(
    NiPSysModifierActiveCtlr,
    []
    {
        NiPSysModifierActiveCtlrPtr sp = new NiPSysModifierActiveCtlr("spin");
        // Written out instead of using FloatRow because this controller is driven by a bool
        // interpolator.
        sp->SetInterpolator(new NiBoolInterpolator(true));
        return Objects{sp};
    },
    Rename);
TAMBER_CONFORMANCE_ROW(
    NiPSysGravityStrengthCtlr, [] { return FloatRow<NiPSysGravityStrengthCtlr>("gravity", 2.0f); },
    Rename);
TAMBER_CONFORMANCE_ROW(
    NiPSysFieldMagnitudeCtlr, [] { return FloatRow<NiPSysFieldMagnitudeCtlr>("field", 3.0f); },
    Rename);
TAMBER_CONFORMANCE_ROW(
    NiPSysFieldAttenuationCtlr, [] { return FloatRow<NiPSysFieldAttenuationCtlr>("field", 0.5f); },
    Rename);
TAMBER_CONFORMANCE_ROW(
    NiPSysFieldMaxDistanceCtlr, [] { return FloatRow<NiPSysFieldMaxDistanceCtlr>("field", 4.0f); },
    Rename);
TAMBER_CONFORMANCE_ROW(
    NiPSysEmitterSpeedCtlr, [] { return FloatRow<NiPSysEmitterSpeedCtlr>("emitter", 5.0f); },
    Rename);
TAMBER_CONFORMANCE_ROW(
    NiPSysEmitterDeclinationCtlr,
    [] { return FloatRow<NiPSysEmitterDeclinationCtlr>("emitter", 0.3f); }, Rename);
TAMBER_CONFORMANCE_ROW(
    NiPSysEmitterPlanarAngleCtlr,
    [] { return FloatRow<NiPSysEmitterPlanarAngleCtlr>("emitter", 1.2f); }, Rename);
TAMBER_CONFORMANCE_ROW(
    NiPSysEmitterInitialRadiusCtlr,
    [] { return FloatRow<NiPSysEmitterInitialRadiusCtlr>("emitter", 0.1f); }, Rename);
TAMBER_CONFORMANCE_ROW(
    NiPSysEmitterLifeSpanCtlr, [] { return FloatRow<NiPSysEmitterLifeSpanCtlr>("emitter", 7.0f); },
    Rename);
// The three air field rows use values between 0 and 1, which the clamping test further down shows
// are stored as given.
TAMBER_CONFORMANCE_ROW(
    NiPSysAirFieldAirFrictionCtlr,
    [] { return FloatRow<NiPSysAirFieldAirFrictionCtlr>("wind", 0.5f); }, Rename);
TAMBER_CONFORMANCE_ROW(
    NiPSysAirFieldInheritVelocityCtlr,
    [] { return FloatRow<NiPSysAirFieldInheritVelocityCtlr>("wind", 0.25f); }, Rename);
TAMBER_CONFORMANCE_ROW(
    NiPSysAirFieldSpreadCtlr, [] { return FloatRow<NiPSysAirFieldSpreadCtlr>("wind", 0.75f); },
    Rename);

// A modifier that counts how often it is switched.
class CountingModifier : public NiPSysPositionModifier
{
public:
    explicit CountingModifier(const char* pcName) : NiPSysPositionModifier(pcName) {}
    void SetActive(bool bActive) override
    {
        // Counts calls and not changes, so a redundant call with the state already in place shows
        // up too. The call is still forwarded, or GetActive would no longer follow it.
        ++m_iCalls;
        NiPSysPositionModifier::SetActive(bActive);
    }
    int m_iCalls = 0;
};

class ModifierCtlrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        psystest::EnsureParticleClasses();
        m_spSystem = psystest::MakeSystem(4);
        m_spNode = new NiNode;
        // The 0.5 arguments differ from the 1, 0 and 0.75 that the clamping test expects, so a
        // start value cannot pass for a written one.
        m_spAir = new NiPSysAirFieldModifier("wind", m_spNode, 1, 0, false, 0, NiPoint3(1, 0, 0),
                                             0.5f, 0.5f, false, false, false, 0.5f);
        m_spSystem->AddModifier(m_spAir);
        // Likewise 1 and 0 here differ from the 4, 3 and 0.25 that the tests write later.
        m_spField =
            new NiPSysGravityFieldModifier("down", m_spNode, 1, 0, true, 1.0f, NiPoint3(0, -1, 0));
        m_spSystem->AddModifier(m_spField);
    }
    // Attaches the controller with a constant interpolator and runs it once.
    void RunConstant(NiPSysModifierFloatCtlr* pkCtlr, float fValue, float fTime = 1.0f)
    {
        pkCtlr->SetInterpolator(new NiFloatInterpolator(fValue));
        // Follows SetInterpolator because the key times belong to the interpolator now in place.
        pkCtlr->ResetKeyTimeRange();
        // The modifier is looked up by name in this system, so a test that needs another modifier
        // must add it before calling this method.
        pkCtlr->SetTarget(m_spSystem);
        pkCtlr->Update(fTime);
    }

    NiParticleSystemPtr m_spSystem;
    NiNodePtr m_spNode;
    NiPSysAirFieldModifierPtr m_spAir;
    NiPSysGravityFieldModifierPtr m_spField;
};

TEST_F(ModifierCtlrTest, AirFieldControllersClampToTheUnitRange)
{
    struct Case
    {
        // Returns a new object through a raw pointer; the caller must put it into a smart pointer
        // at once.
        std::function<NiPSysModifierFloatCtlr*()> fnMake;
        std::function<float(const NiPSysAirFieldModifier*)> fnRead;
    };
    const Case kCases[] = {
        {[] { return new NiPSysAirFieldAirFrictionCtlr("wind"); },
         [](const NiPSysAirFieldModifier* p) { return p->GetAirFriction(); }},
        {[] { return new NiPSysAirFieldInheritVelocityCtlr("wind"); },
         [](const NiPSysAirFieldModifier* p) { return p->GetInheritVelocity(); }},
        {[] { return new NiPSysAirFieldSpreadCtlr("wind"); },
         [](const NiPSysAirFieldModifier* p) { return p->GetSpread(); }},
    };
    for (const Case& kCase : kCases)
    {
        // Pairs of written and stored value: 1.5 is cut to 1, -0.25 is raised to 0 and 0.75 passes
        // unchanged. Each pair gets a new controller, so nothing remembered from the previous
        // value can influence the result.
        for (const auto& [fWritten, fStored] :
             {std::pair{1.5f, 1.0f}, std::pair{-0.25f, 0.0f}, std::pair{0.75f, 0.75f}})
        {
            NiPSysModifierFloatCtlrPtr sp = kCase.fnMake();
            RunConstant(sp, fWritten);
            EXPECT_FLOAT_EQ(kCase.fnRead(m_spAir), fStored) << fWritten;
            // The system outlives the loop, so the controller is detached before the next one
            // drives the same modifier.
            sp->SetTarget(nullptr);
        }
    }
}

TEST_F(ModifierCtlrTest, MaxDistanceControllerKeepsTheSquare)
{
    NiPSysFieldMaxDistanceCtlrPtr sp = new NiPSysFieldMaxDistanceCtlr("down");
    RunConstant(sp, 4.0f);
    EXPECT_FLOAT_EQ(m_spField->GetMaxDistance(), 4.0f);
    // The square is held separately from the distance. Writing 4 must also turn it into 16, which
    // a write that bypassed the modifier's setter could miss.
    EXPECT_FLOAT_EQ(m_spField->GetMaxDistanceSqr(), 16.0f);
}

TEST_F(ModifierCtlrTest, ActiveControllerSwitchesOnlyOnAChange)
{
    // The raw pointer stays valid because the system holds the modifier from AddModifier on, and
    // the fixture keeps the system until the test ends.
    CountingModifier* pkCounting = new CountingModifier("move");
    m_spSystem->AddModifier(pkCounting);
    NiPSysModifierActiveCtlrPtr sp = new NiPSysModifierActiveCtlr("move");
    sp->SetInterpolator(new NiBoolInterpolator(true));
    sp->ResetKeyTimeRange();
    sp->SetTarget(m_spSystem);
    sp->Update(1.0f);
    // The modifier was active already, so writing true is no change and SetActive must not be
    // called.
    EXPECT_EQ(pkCounting->m_iCalls, 0);
    sp->SetInterpolator(new NiBoolInterpolator(false));
    // Forces the next update to evaluate the interpolator that has just been swapped in.
    sp->SetForceUpdate(true);
    sp->Update(2.0f);
    EXPECT_EQ(pkCounting->m_iCalls, 1);
    EXPECT_FALSE(pkCounting->GetActive());
}

TEST_F(ModifierCtlrTest, ControllerWithoutItsModifierFailsTheTargetTestAndWritesNothing)
{
    NiPSysGravityStrengthCtlrPtr spMissing = new NiPSysGravityStrengthCtlr("nothing");
    // Update runs here with no modifier found, so the test also covers that this does not crash.
    RunConstant(spMissing, 3.0f);
    EXPECT_EQ(spMissing->GetModifier(), nullptr);
    EXPECT_FALSE(spMissing->TargetIsRequiredType());

    // A modifier of that name but of the wrong kind.
    NiPSysGravityStrengthCtlrPtr spWrongKind = new NiPSysGravityStrengthCtlr("down");
    // The name "down" does find a modifier, but it is a gravity field and not the gravity modifier
    // this controller needs. A match by name alone must not pass the target test.
    spWrongKind->SetInterpolator(new NiFloatInterpolator(3.0f));
    spWrongKind->SetTarget(m_spSystem);
    EXPECT_FALSE(spWrongKind->TargetIsRequiredType());

    // The counterpart: the same name with a controller that suits the modifier passes, and the
    // magnitude goes from 1 to 3.
    NiPSysFieldMagnitudeCtlrPtr spRight = new NiPSysFieldMagnitudeCtlr("down");
    RunConstant(spRight, 3.0f);
    EXPECT_TRUE(spRight->TargetIsRequiredType());
    EXPECT_STREQ(spRight->GetControllerID(), "down");
    EXPECT_FLOAT_EQ(m_spField->GetMagnitude(), 3.0f);
}

TEST_F(ModifierCtlrTest, ManagerControlledWritesOnEveryUpdateThroughItsBlend)
{
    NiPSysFieldAttenuationCtlrPtr sp = new NiPSysFieldAttenuationCtlr("down");
    sp->SetTarget(m_spSystem);
    NiBlendInterpolator* pkBlend = sp->CreateBlendInterpolator(0, true, false, 0.0f, 2);
    ASSERT_TRUE(NiIsKindOf(NiBlendFloatInterpolator, pkBlend));
    // The only item in the blend, with weight 1, so the blended result is exactly 0.25. The
    // returned index is needed to give this item its time.
    const uint8_t ucItem = pkBlend->AddInterpInfo(new NiFloatInterpolator(0.25f), 1.0f);
    pkBlend->SetTime(0.5f, ucItem); // the time a sequence would give it
    sp->SetInterpolator(pkBlend);
    sp->SetManagerControlled(true);
    sp->SetActive(false);
    sp->Update(1.0f);
    EXPECT_FLOAT_EQ(m_spField->GetAttenuation(), 0.25f);
    // A value the interpolator never yields. Reading 0.25 again after an update at the same time
    // proves that the controller wrote once more and did not skip the repeated time.
    m_spField->SetAttenuation(9.0f);
    sp->Update(1.0f); // same time, inactive: still written
    EXPECT_FLOAT_EQ(m_spField->GetAttenuation(), 0.25f);
}

TEST_F(ModifierCtlrTest, PoseInterpolatorHoldsTheCurrentSetting)
{
    NiPSysEmitterSpeedCtlrPtr sp = new NiPSysEmitterSpeedCtlr("box");
    NiPSysBoxEmitter* pkBox = new NiPSysBoxEmitter;
    // The emitter is created without a name, so it gets one before the controller looks for "box"
    // in the system.
    pkBox->SetName("box");
    pkBox->SetSpeed(6.0f);
    m_spSystem->AddModifier(pkBox);
    sp->SetTarget(m_spSystem);
    // Taken after SetSpeed, so the interpolator must return the 6 in force at this moment.
    // Starting fValue at 0 makes a missing write visible.
    NiInterpolatorPtr spPose = sp->CreatePoseInterpolator(0);
    float fValue = 0.0f;
    ASSERT_TRUE(spPose->UpdateFloat(0.0f, m_spSystem, fValue));
    EXPECT_FLOAT_EQ(fValue, 6.0f);
    NiInterpolatorPtr spBool = new NiBoolInterpolator(true);
    // A float controller must refuse an interpolator that yields bools.
    EXPECT_FALSE(sp->IsCompatibleInterpolator(spBool, 0));
}

TEST_F(ModifierCtlrTest, LoadedControllerFindsItsModifierAfterLinking)
{
    NiPSysFieldMagnitudeCtlrPtr sp = new NiPSysFieldMagnitudeCtlr("down");
    sp->SetInterpolator(new NiFloatInterpolator(2.0f));
    sp->SetTarget(m_spSystem);
    // The node is passed as well because both modifiers refer to it. The loaded system is expected
    // at index 0, as in the list given.
    const std::vector<NiObjectPtr> kLoaded = psystest::RoundTrip({m_spSystem, m_spNode});
    ASSERT_FALSE(kLoaded.empty());
    NiParticleSystem* pkSystem = NiDynamicCast(NiParticleSystem, kLoaded[0]);
    ASSERT_NE(pkSystem, nullptr);
    // GetControllers gives the head of the list, which is this controller because the test
    // attached no other.
    NiPSysFieldMagnitudeCtlr* pkCtlr =
        NiDynamicCast(NiPSysFieldMagnitudeCtlr, pkSystem->GetControllers());
    ASSERT_NE(pkCtlr, nullptr);
    EXPECT_EQ(pkCtlr->GetModifier(), pkSystem->FindModifier("down"));
    // Needed besides the comparison above, which would also hold if both sides were null.
    EXPECT_NE(pkCtlr->GetModifier(), nullptr);
}

TEST_F(ModifierCtlrTest, CloneFollowsTheClonedModifier)
{
    NiPSysFieldMagnitudeCtlrPtr sp = new NiPSysFieldMagnitudeCtlr("down");
    sp->SetInterpolator(new NiFloatInterpolator(2.0f));
    sp->SetTarget(m_spSystem);
    NiObjectPtr spClone = m_spSystem->Clone();
    NiParticleSystem* pkSystem = NiDynamicCast(NiParticleSystem, spClone);
    ASSERT_NE(pkSystem, nullptr);
    NiPSysFieldMagnitudeCtlr* pkCtlr =
        NiDynamicCast(NiPSysFieldMagnitudeCtlr, pkSystem->GetControllers());
    ASSERT_NE(pkCtlr, nullptr);
    EXPECT_EQ(pkCtlr->GetModifier(), pkSystem->FindModifier("down"));
    // The clone must not keep pointing at the source system's modifier, or animating the copy
    // would alter the original.
    EXPECT_NE(pkCtlr->GetModifier(), static_cast<NiPSysModifier*>(m_spField));
}
} // namespace
