// Files with the particle controllers: older emitter controllers whose keys become
// interpolators, damaged controller records, the full registration order, and a system with
// emitter, forces, a field, a collider and colour and size changes that runs the same once
// saved and loaded.
#include "PSysTestSupport.h"

#include "engine/animation/AnimationKeys.h"
#include "engine/animation/NiBoolInterpolator.h"
#include "engine/animation/NiBoolTimelineInterpolator.h"
#include "engine/animation/NiColorData.h"
#include "engine/animation/NiFloatInterpolator.h"
#include "engine/main/NiNode.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysAgeDeathModifier.h"
#include "engine/particle/NiPSysBoxEmitter.h"
#include "engine/particle/NiPSysColliderManager.h"
#include "engine/particle/NiPSysColorModifier.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysEmitterCtlr.h"
#include "engine/particle/NiPSysGravityModifier.h"
#include "engine/particle/NiPSysGrowFadeModifier.h"
#include "engine/particle/NiPSysModifierCtlr.h"
#include "engine/particle/NiPSysPlanarCollider.h"
#include "engine/particle/NiPSysPositionModifier.h"
#include "engine/particle/NiPSysUpdateCtlr.h"
#include "engine/particle/NiPSysVortexFieldModifier.h"
#include "engine/particle/NiParticleLibrary.h"
#include "engine/particle/NiParticleSystem.h"
#include "platform/win32/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using psystest::Bytes;

// The hand-made files below carry this version, in which a controller links to a separate key data
// object instead of holding interpolators.
constexpr uint32_t kOld = NifStream::MakeVersion(10, 1, 0, 0);
// The link value for no object; links are otherwise indices into the file's object list.
constexpr uint32_t kParticleFilesNone = 0xFFFFFFFFu;

// An emitter controller of an older file: the time-controller fields, the modifier name and
// the link to its key data.
Bytes& OldEmitterCtlr(Bytes& b, const std::string& kName)
{
    // Both links are empty, so the controller is loaded with neither a following controller nor a
    // target, and the file needs no particle system.
    b.Object(kOld).U32(kParticleFilesNone).U16(0x0C).F32s({1, 0, 0, 2}).U32(kParticleFilesNone);
    // The name is a length followed by its bare characters without a terminator, so "box" takes 4
    // + 3 bytes.
    b.U32(static_cast<uint32_t>(kName.size()));
    b.Raw(kName.data(), kName.size());
    // Link 1 is the second object of the file, so callers must write the key data directly after
    // this controller. The builder is returned to let them go on.
    return b.U32(1);
}

TEST(ParticleFilesTest, OlderEmitterControllerKeysBecomeInterpolators)
{
    psystest::EnsureParticleClasses();
    Bytes b;
    // The last list gives each object's class by index into the names: object 0 is the controller,
    // object 1 its key data.
    b.Header(kOld, {"NiPSysEmitterCtlr", "NiPSysEmitterCtlrData"}, {0, 1});
    OldEmitterCtlr(b, "box");
    // The rate keys come first: a count of 2, the key type, then time and value pairs, 5 at time 0
    // and 10 at time 2. The switch keys follow as on at 0 and off at 1.
    b.Object(kOld)
        .U32(2)
        .U32(AnimationKeys::LINKEY)
        .F32s({0, 5, 2, 10})
        .U32(2) // switch keys: no key type in these files, step keys implied
        .F32(0)
        .U8(1)
        .F32(1)
        .U8(0);
    // The controller is the one root, so one object comes back although the file holds two; the
    // key data is reached through its link.
    b.Roots({0});
    std::string kError;
    const std::vector<NiObjectPtr> kLoaded = psystest::LoadBytes(b.m_k, &kError);
    ASSERT_EQ(kLoaded.size(), 1u) << kError;
    NiPSysEmitterCtlr* pk = NiDynamicCast(NiPSysEmitterCtlr, static_cast<NiObject*>(kLoaded[0]));
    ASSERT_NE(pk, nullptr);
    EXPECT_STREQ(pk->GetModifierName(), "box");
    // Interpolator 0 carries the birth rate and interpolator 1 the on/off switch. The Fountain
    // below fills the same two places.
    NiFloatInterpolator* pkRate = NiDynamicCast(NiFloatInterpolator, pk->GetInterpolator(0));
    NiBoolInterpolator* pkSwitch = NiDynamicCast(NiBoolInterpolator, pk->GetInterpolator(1));
    ASSERT_NE(pkRate, nullptr);
    ASSERT_NE(pkSwitch, nullptr);
    uint32_t uiCount = 0;
    uint32_t uiType = 0;
    uint8_t ucStride = 0;
    pkRate->GetKeys(uiCount, uiType, ucStride);
    EXPECT_EQ(uiCount, 2u);
    EXPECT_EQ(uiType, AnimationKeys::LINKEY);
    float fRate = 0.0f;
    // Time 1 is halfway between the keys at 0 and 2, so linear interpolation gives 5 + 0.5 x (10 -
    // 5) = 7.5.
    ASSERT_TRUE(pkRate->UpdateFloat(1.0f, nullptr, fRate));
    EXPECT_FLOAT_EQ(fRate, 7.5f);
    pkSwitch->GetKeys(uiCount, uiType, ucStride);
    EXPECT_EQ(uiCount, 2u);
    EXPECT_EQ(uiType, AnimationKeys::STEPKEY);
    bool bOn = false;
    // A step key holds its value until the next one. At 1.5 the last key passed is the one at time
    // 1, which is off.
    ASSERT_TRUE(pkSwitch->UpdateBool(1.5f, nullptr, bOn));
    EXPECT_FALSE(bOn);
}

TEST(ParticleFilesTest, OlderModifierControllersGetInterpolatorsOverTheirKeyData)
{
    psystest::EnsureParticleClasses();
    struct Case
    {
        const char* pcClass;
        const RuntimeType* pkInterpolator;
    };
    // Neither file has key data, yet an interpolator of the kind the class needs must be there
    // after loading: a float one for a magnitude, a bool timeline one for the active state.
    for (const Case& kCase :
         {Case{"NiPSysFieldMagnitudeCtlr", &NiFloatInterpolator::ms_RTTI},
          Case{"NiPSysModifierActiveCtlr", &NiBoolTimelineInterpolator::ms_RTTI}})
    {
        Bytes b;
        b.Header(kOld, {kCase.pcClass}, {0});
        b.Object(kOld).U32(kParticleFilesNone).U16(0x0C).F32s({1, 0, 0, 2}).U32(kParticleFilesNone);
        b.Str("swirl").U32(kParticleFilesNone); // no key data
        b.Roots({0});
        std::string kError;
        const std::vector<NiObjectPtr> kLoaded = psystest::LoadBytes(b.m_k, &kError);
        ASSERT_EQ(kLoaded.size(), 1u) << kError;
        NiPSysModifierCtlr* pk =
            NiDynamicCast(NiPSysModifierCtlr, static_cast<NiObject*>(kLoaded[0]));
        ASSERT_NE(pk, nullptr);
        EXPECT_STREQ(pk->GetModifierName(), "swirl");
        ASSERT_NE(pk->GetInterpolator(0), nullptr) << kCase.pcClass;
        // The exact type is compared, not the kind, so that another bool interpolator in place of
        // the timeline one would fail.
        EXPECT_EQ(pk->GetInterpolator(0)->GetRTTI(), kCase.pkInterpolator) << kCase.pcClass;
    }
}

TEST(ParticleFilesTest, DamagedControllerRecordsAreRefused)
{
    psystest::EnsureParticleClasses();
    // Counted after the libraries are set up, so that the objects they keep for good are in the
    // number from the start.
    const int32_t iLiveBefore = NiRefObject::GetTotalObjectCount();
    struct Case
    {
        const char* pcWhat;
        uint32_t uiNameLength;
        uint32_t uiSwitchCount;
    };
    // Each case damages one number and keeps the other sound, so the refusal can be put down to
    // that number.
    for (const Case& kCase : {Case{"a modifier name longer than the file", 0x7FFFFFF0u, 1},
                              Case{"more switch keys than bytes", 3, 0x10000000u}})
    {
        Bytes b;
        b.Header(kOld, {"NiPSysEmitterCtlr", "NiPSysEmitterCtlrData"}, {0, 1});
        b.Object(kOld).U32(kParticleFilesNone).U16(0x0C).F32s({1, 0, 0, 2}).U32(kParticleFilesNone);
        // Three characters are written whatever length is claimed. In the first case the reader is
        // told to expect about two billion.
        b.U32(kCase.uiNameLength).Raw("box", 3).U32(1);
        // No rate keys, hence no key type after the zero. One switch key of 5 bytes follows, while
        // the second case claims 0x10000000 of them, over 1.3 billion bytes.
        b.Object(kOld).U32(0).U32(kCase.uiSwitchCount).F32(0).U8(1);
        b.Roots({0});
        // The stream is used directly because the test reads its error code and object count after
        // the failed load. It ends with each pass of the loop, before the final count of live
        // objects.
        NifStream kIn;
        EXPECT_FALSE(kIn.LoadFromMemory(b.m_k.data(), static_cast<uint32_t>(b.m_k.size())))
            << kCase.pcWhat;
        EXPECT_EQ(kIn.GetLastError(), NifStream::kErrorBadData) << kCase.pcWhat;
        EXPECT_EQ(kIn.GetObjectCount(), 0u);
    }
    // Both streams are gone by now, so a higher count means that a refused load left objects
    // behind.
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iLiveBefore) << "objects leaked";
}

TEST(ParticleFilesTest, AllClassesAreRegisteredInOrder)
{
    psystest::EnsureParticleClasses();
    // The list follows the registration order, which is not quite alphabetical: the gravity
    // modifier stands before the gravity field modifier. Sorting it would break the comparison by
    // index.
    const std::vector<std::string> kOrder = {"NiMeshParticleSystem",
                                             "NiMeshPSysData",
                                             "NiParticleSystem",
                                             "NiPSysAirFieldAirFrictionCtlr",
                                             "NiPSysAirFieldInheritVelocityCtlr",
                                             "NiPSysAirFieldModifier",
                                             "NiPSysAirFieldSpreadCtlr",
                                             "NiPSysAgeDeathModifier",
                                             "NiPSysBombModifier",
                                             "NiPSysBoundUpdateModifier",
                                             "NiPSysBoxEmitter",
                                             "NiPSysColliderManager",
                                             "NiPSysColorModifier",
                                             "NiPSysCylinderEmitter",
                                             "NiPSysData",
                                             "NiPSysDragFieldModifier",
                                             "NiPSysDragModifier",
                                             "NiPSysEmitterCtlr",
                                             "NiPSysEmitterCtlrData",
                                             "NiPSysEmitterDeclinationCtlr",
                                             "NiPSysEmitterInitialRadiusCtlr",
                                             "NiPSysEmitterLifeSpanCtlr",
                                             "NiPSysEmitterPlanarAngleCtlr",
                                             "NiPSysEmitterSpeedCtlr",
                                             "NiPSysFieldAttenuationCtlr",
                                             "NiPSysFieldMagnitudeCtlr",
                                             "NiPSysFieldMaxDistanceCtlr",
                                             "NiPSysGravityModifier",
                                             "NiPSysGravityFieldModifier",
                                             "NiPSysGravityStrengthCtlr",
                                             "NiPSysGrowFadeModifier",
                                             "NiPSysMeshEmitter",
                                             "NiPSysMeshUpdateModifier",
                                             "NiPSysModifierActiveCtlr",
                                             "NiPSysPlanarCollider",
                                             "NiPSysPositionModifier",
                                             "NiPSysRadialFieldModifier",
                                             "NiPSysResetOnLoopCtlr",
                                             "NiPSysRotationModifier",
                                             "NiPSysSpawnModifier",
                                             "NiPSysSphereEmitter",
                                             "NiPSysSphericalCollider",
                                             "NiPSysTurbulenceFieldModifier",
                                             "NiPSysUpdateCtlr",
                                             "NiPSysVortexFieldModifier"};
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(ParticleLibrary::GetClassNameCount(), kOrder.size());
    for (uint32_t i = 0; i < kOrder.size(); ++i)
    {
        EXPECT_EQ(kOrder[i], ParticleLibrary::GetClassName(i));
        // Creating the object by name and asking it for its type name shows that the factory under
        // a name builds that very class. The object is released at the end of each pass.
        NiObjectPtr sp = CreateObjectByName(kOrder[i].c_str());
        ASSERT_NE(sp, nullptr) << kOrder[i];
        EXPECT_STREQ(sp->GetRTTI()->GetName(), kOrder[i].c_str());
    }
}

NiPointer<NiColorData> Fade()
{
    NiPointer<NiColorData> sp = new NiColorData;
    // The lookup returns a creation function for this key type, which is then called for 2 keys.
    AnimationKey* pkKeys =
        AnimationKeys::GetCreateKeyArray(AnimationKeys::COLORKEY, AnimationKeys::LINKEY)(2);
    // The elements are larger than the base AnimationKey, so plain indexing through pkKeys would
    // land inside a key. GetKeyAt steps by this size instead.
    const uint8_t ucStride =
        AnimationKeys::GetKeySize(AnimationKeys::COLORKEY, AnimationKeys::LINKEY);
    static_cast<ColorKey*>(AnimationKeys::GetKeyAt(pkKeys, 0, ucStride))->m_kValue =
        NiColorA(1, 1, 0, 1);
    ColorKey* pkEnd = static_cast<ColorKey*>(AnimationKeys::GetKeyAt(pkKeys, 1, ucStride));
    // The colour runs from opaque yellow in the first key to fully transparent red at time 1.
    pkEnd->m_fTime = 1.0f;
    pkEnd->m_kValue = NiColorA(1, 0, 0, 0);
    // The array is handed to the colour data and not freed here.
    sp->ReplaceKeys(pkKeys, 2, AnimationKeys::LINKEY);
    return sp;
}

// A fountain in a node: box emitter at a rate of 40 a second, gravity, a vortex, a floor,
// colour and size changes, ageing.
NiNodePtr Fountain()
{
    NiNodePtr spRoot = new NiNode;
    NiNode* pkSpout = new NiNode;
    pkSpout->SetName("spout");
    // The spout sits one unit above the floor node at the origin. Gravity points down -z, so the
    // particles fall towards the collider's plane.
    pkSpout->SetTranslate(NiPoint3(0, 0, 1));
    spRoot->AttachChild(pkSpout);
    NiNode* pkFloor = new NiNode;
    pkFloor->SetName("floor");
    spRoot->AttachChild(pkFloor);

    // At 40 births a second the three seconds of the test make about 120 particles, so a pool of
    // 200 does not fill even if none died.
    NiParticleSystemPtr spSystem = psystest::MakeSystem(200);
    spSystem->SetName("fountain");
    // The system is the third child, after spout and floor. SystemOf relies on that position.
    spRoot->AttachChild(spSystem);
    // The system sorts modifiers by their order values as they are added, so the sequence of these
    // calls is not the sequence in which they run.
    spSystem->AddModifier(new NiPSysAgeDeathModifier("age", false, nullptr));
    spSystem->AddModifier(new NiPSysBoxEmitter("box", pkSpout, 0.5f, 0.5f, 0.5f, 3.0f, 0.5f, 0.3f,
                                               0.2f, 0.0f, 6.28f, NiColorA(1, 1, 1, 1), 0.1f, 2.0f,
                                               0.5f));
    spSystem->AddModifier(new NiPSysGrowFadeModifier("grow", 0.2f, 0, 0.3f, 0));
    spSystem->AddModifier(new NiPSysColorModifier("tint", Fade()));
    spSystem->AddModifier(new NiPSysGravityModifier("gravity", pkFloor, NiPoint3(0, 0, -1), 0.0f,
                                                    2.0f, NiPSysGravityModifier::FORCE_PLANAR, 0.1f,
                                                    1.0f));
    spSystem->AddModifier(
        new NiPSysVortexFieldModifier("swirl", pkSpout, 1.5f, 0.0f, true, 3.0f, NiPoint3(0, 0, 1)));
    spSystem->AddModifier(new NiPSysColliderManager(
        "colliders", new NiPSysPlanarCollider(0.5f, false, false, nullptr, pkFloor, 10.0f, 10.0f,
                                              NiPoint3(1, 0, 0), NiPoint3(0, 1, 0))));
    spSystem->AddModifier(new NiPSysPositionModifier("move"));

    // The controller refers to its emitter by name, so this must match the name given to the box
    // emitter above.
    NiPSysEmitterCtlr* pkEmit = new NiPSysEmitterCtlr("box");
    pkEmit->SetInterpolator(new NiFloatInterpolator(40.0f), 0);
    pkEmit->SetInterpolator(new NiBoolInterpolator(true), 1);
    // The emitter controller is attached before the update controller. The test below expects them
    // in this order in the list, also after loading.
    pkEmit->SetTarget(spSystem);
    pkEmit->SetLoKeyTime(0.0f);
    // The key range reaches far past the three seconds that are run, so its end plays no part in
    // the comparison.
    pkEmit->SetHiKeyTime(1000.0f);
    NiPSysUpdateCtlr* pkUpdate = new NiPSysUpdateCtlr;
    pkUpdate->SetTarget(spSystem);
    return spRoot;
}

NiParticleSystem* SystemOf(NiNode* pkRoot)
{
    // Index 2 is the place Fountain gives the system. The cast yields null if a loaded tree has
    // something else there.
    return NiDynamicCast(NiParticleSystem, pkRoot->GetChildAt(2));
}

TEST(ParticleFilesTest, ASavedAndLoadedSystemRunsTheSameFrameByFrame)
{
    psystest::EnsureParticleClasses();
    NiNodePtr spBuilt = Fountain();
    const std::vector<NiObjectPtr> kLoaded = psystest::RoundTrip({spBuilt});
    ASSERT_EQ(kLoaded.size(), 1u);
    NiNodePtr spLoaded = NiDynamicCast(NiNode, static_cast<NiObject*>(kLoaded[0]));
    ASSERT_NE(spLoaded, nullptr);
    NiParticleSystem* pkBuilt = SystemOf(spBuilt);
    NiParticleSystem* pkLoaded = SystemOf(spLoaded);
    ASSERT_NE(pkLoaded, nullptr);
    // The second controller must still be the one that updates the system; without it the loaded
    // copy would stand still.
    ASSERT_TRUE(NiIsKindOf(NiPSysUpdateCtlr, pkLoaded->GetControllers()->GetNext()));

    uint16_t usMost = 0;
    // Ninety frames of 1/30 second cover three seconds, longer than the nominal life of 2, so that
    // births, collisions and deaths all have time to occur.
    for (int iFrame = 1; iFrame <= 90; ++iFrame)
    {
        const float fTime = iFrame / 30.0f;
        // Both systems draw from the same random generator. It is seeded again before each of the
        // two updates; otherwise the second system would go on from where the first one stopped
        // and emit different particles.
        platform::CrtSrand(static_cast<uint32_t>(iFrame));
        spBuilt->Update(fTime);
        platform::CrtSrand(static_cast<uint32_t>(iFrame));
        spLoaded->Update(fTime);
        const NiPSysData* pkA = pkBuilt->GetPSysData();
        const NiPSysData* pkB = pkLoaded->GetPSysData();
        // The counts are compared first because the loop below indexes both sets of arrays up to
        // the built system's count.
        ASSERT_EQ(pkA->GetActiveVertexCount(), pkB->GetActiveVertexCount()) << iFrame;
        usMost = std::max(usMost, pkA->GetActiveVertexCount());
        for (uint16_t i = 0; i < pkA->GetActiveVertexCount(); ++i)
        {
            // The values must match exactly, without a tolerance, since both sides do the same
            // arithmetic on the same input. The first difference ends the test, as later frames
            // would build on it.
            ASSERT_EQ(pkA->GetVertices()[i], pkB->GetVertices()[i]) << iFrame << " " << i;
            ASSERT_EQ(pkA->GetParticleRecords()[i].m_kVelocity,
                      pkB->GetParticleRecords()[i].m_kVelocity);
            ASSERT_EQ(pkA->GetColors()[i], pkB->GetColors()[i]);
            // The size array is optional, so it is compared only where the built system has one.
            if (pkA->GetSizes())
            {
                ASSERT_EQ(pkA->GetSizes()[i], pkB->GetSizes()[i]);
            }
        }
    }
    // Two empty systems would pass all the comparisons above. A rate of 40 and a life near 2
    // seconds keep about 80 particles alive, so 50 leaves room for the variation in life span.
    EXPECT_GT(usMost, 50); // the emitter ran through its controller
}
} // namespace
