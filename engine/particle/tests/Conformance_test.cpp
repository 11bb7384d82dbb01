// The particle classes in the engine's conformance table (save, load, compare both ways, save
// the same bytes again, clone, compare, change the clone, viewer title, no leaks), and the
// library's registration.
#include "PSysTestSupport.h"

#include "engine/main/tests/ConformanceRunner.h"

#include "engine/animation/AnimationKeys.h"
#include "engine/animation/NiColorData.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/Quaternion.h"
#include "engine/particle/NiMeshPSysData.h"
#include "engine/particle/NiMeshParticleSystem.h"
#include "engine/particle/NiPSysAgeDeathModifier.h"
#include "engine/particle/NiPSysBombModifier.h"
#include "engine/particle/NiPSysBoundUpdateModifier.h"
#include "engine/particle/NiPSysBoxEmitter.h"
#include "engine/particle/NiPSysColliderManager.h"
#include "engine/particle/NiPSysColorModifier.h"
#include "engine/particle/NiPSysCylinderEmitter.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysDragModifier.h"
#include "engine/particle/NiPSysGravityModifier.h"
#include "engine/particle/NiPSysGrowFadeModifier.h"
#include "engine/particle/NiPSysMeshEmitter.h"
#include "engine/particle/NiPSysMeshUpdateModifier.h"
#include "engine/particle/NiPSysPlanarCollider.h"
#include "engine/particle/NiPSysPositionModifier.h"
#include "engine/particle/NiPSysRotationModifier.h"
#include "engine/particle/NiPSysSpawnModifier.h"
#include "engine/particle/NiPSysSphereEmitter.h"
#include "engine/particle/NiPSysSphericalCollider.h"
#include "engine/particle/NiParticleLibrary.h"
#include "engine/system/EngineLibraryRegistry.h"

#include <gtest/gtest.h>

#include <set>

namespace conformance
{
std::vector<Row>& Rows()
{
    // The rows below are declared at namespace scope and may ask for the list before main runs. A
    // static inside the function is built at the first call, so they find it ready whatever the
    // order of initialization.
    static std::vector<Row> s_kRows;
    return s_kRows;
}
} // namespace conformance

namespace
{
using conformance::Objects;
using conformance::Row;
using psystest::Copy;

NiNodePtr NamedNode(const char* pcName, float fX)
{
    NiNodePtr spNode = new NiNode;
    spNode->SetName(pcName);
    // The x value differs between the nodes of a row that has more than one, so a link that came
    // back to the wrong node is told apart by more than its name.
    spNode->SetTranslate(NiPoint3(fX, 1.0f, 2.0f));
    return spNode;
}

// Four different channels, so that two swapped ones would show up in a comparison.
const NiColorA kTint(0.5f, 0.25f, 1.0f, 0.75f);

// Capacity 4: two live particles and one appended.
NiPSysDataPtr PopulatedData()
{
    // The arrays have four entries each, to match the capacity. This data has colours and
    // rotations, while PopulatedMeshData leaves both out, so the optional arrays are tested
    // present and absent.
    NiPSysDataPtr sp = new NiPSysData(
        4, Copy({NiPoint3(1, 2, 3), NiPoint3(4, 5, 6), NiPoint3(7, 8, 9), NiPoint3(0, 0, 0)}),
        Copy({kTint, kTint, kTint, kTint}),
        Copy({Quaternion(1, 0, 0, 0), Quaternion(0, 1, 0, 0), Quaternion(1, 0, 0, 0),
              Quaternion(1, 0, 0, 0)}),
        new NiPSysParticleRecord[4]);
    // The live count is set before the particle is added, because an added particle is placed
    // behind the live ones.
    sp->SetActiveVertexCount(2);
    NiPSysParticleRecord* pk = sp->GetParticleRecords();
    // Between them the two records give a value to velocity, age, life span, code, rotation axis,
    // generation and last update, so a field lost in saving or cloning leaves a difference.
    pk[0].m_kVelocity = NiPoint3(0, 0, 1);
    pk[0].m_fAge = 0.5f;
    pk[0].m_fLifeSpan = 2.0f;
    pk[0].m_usCode = 7;
    pk[1].m_kRotationAxis = NiPoint3(0, 1, 0);
    pk[1].m_usGeneration = 2;
    pk[1].m_fLastUpdate = 0.25f;
    // Left uncommitted, so the saved data has an added count other than zero.
    psystest::AddParticle(sp, NiPoint3(1, 1, 1), NiPoint3(0, 1, 0));
    sp->SetBound(BoundingSphere(NiPoint3(1, 1, 1), 5.0f));
    return sp;
}

NiPointer<NiMeshPSysData> PopulatedMeshData()
{
    NiPointer<NiMeshPSysData> sp = new NiMeshPSysData(
        3, Copy({NiPoint3(1, 2, 3), NiPoint3(4, 5, 6), NiPoint3(0, 0, 0)}), nullptr, nullptr,
        new NiPSysParticleRecord[3], 2, NiMeshPSysData::DEFAULT_POOL_SIZE_CAPACITY, true);
    sp->SetActiveVertexCount(2);
    // One mesh for each of the two pools asked for above; the index is the pool's.
    sp->SetParticleMesh(0, NamedNode("first", 1.0f));
    sp->SetParticleMesh(1, NamedNode("second", 2.0f));
    return sp;
}

NiPointer<NiColorData> ColorKeys()
{
    NiPointer<NiColorData> sp = new NiColorData;
    // The key type and the interpolation select a creating function, which is then called with the
    // number of keys.
    AnimationKey* pkKeys =
        AnimationKeys::GetCreateKeyArray(AnimationKeys::COLORKEY, AnimationKeys::LINKEY)(2);
    // Keys are reached through this size because the array is typed as the base class. Plain
    // indexing would step by the size of AnimationKey and miss the second colour key.
    const uint8_t ucStride =
        AnimationKeys::GetKeySize(AnimationKeys::COLORKEY, AnimationKeys::LINKEY);
    ColorKey* pk0 = static_cast<ColorKey*>(AnimationKeys::GetKeyAt(pkKeys, 0, ucStride));
    ColorKey* pk1 = static_cast<ColorKey*>(AnimationKeys::GetKeyAt(pkKeys, 1, ucStride));
    pk0->m_fTime = 0.0f;
    pk0->m_kValue = NiColorA(1, 0, 0, 1);
    pk1->m_fTime = 1.0f;
    pk1->m_kValue = NiColorA(0, 0, 1, 0);
    // The count and the interpolation must be those the array was made with. The data takes over
    // the array, so pkKeys is not freed here.
    sp->ReplaceKeys(pkKeys, 2, AnimationKeys::LINKEY);
    return sp;
}

// ---- systems and data ----------------------------------------------------------------------

TAMBER_CONFORMANCE_ROW(
    NiParticleSystem,
    []
    {
        NiParticleSystemPtr sp = new NiParticleSystem(PopulatedData(), false);
        sp->SetName("fountain");
        NiPSysSpawnModifier* pkSpawn =
            new NiPSysSpawnModifier("spawn", 2, 0.5f, 1, 3, 0.1f, 0.2f, 1, 0.5f);
        sp->AddModifier(new NiPSysBoundUpdateModifier("bound", 2));
        // The age modifier points at a spawn modifier that is added after it, so loading and
        // cloning have to resolve a link to a later modifier as well. Until the next line the
        // spawn modifier has no owner.
        sp->AddModifier(new NiPSysAgeDeathModifier("age", true, pkSpawn));
        sp->AddModifier(pkSpawn);
        sp->AddModifier(new NiPSysPositionModifier("move"));
        return Objects{sp};
    },
    [](NiObject* p)
    {
        NiParticleSystem* pk = static_cast<NiParticleSystem*>(p);
        // Changes a modifier inside the clone and not the system itself. The comparison must go
        // down into the modifiers to notice, and a clone that shared them with its source would
        // change both.
        static_cast<NiPSysSpawnModifier*>(pk->FindModifier("spawn"))->SetMaxNumToSpawn(9);
    });

TAMBER_CONFORMANCE_ROW(
    NiMeshParticleSystem,
    []
    {
        // Built in world space, so that turning it off in the second function is a real change.
        // The row has meshes in two places, the data's pools and the update modifier.
        NiMeshParticleSystemPtr sp = new NiMeshParticleSystem(PopulatedMeshData(), true);
        sp->SetName("stones");
        NiPSysMeshUpdateModifier* pkUpdate = new NiPSysMeshUpdateModifier("meshes");
        pkUpdate->SetMeshAt(0, NamedNode("stone", 0.0f));
        sp->AddModifier(pkUpdate);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiParticleSystem*>(p)->SetWorldSpace(false); });

// Record 1 is one of the two live particles, and its code was not set in PopulatedData, so 3 is a
// new value.
TAMBER_CONFORMANCE_ROW(
    NiPSysData, [] { return Objects{PopulatedData()}; },
    [](NiObject* p) { static_cast<NiPSysData*>(p)->GetParticleRecords()[1].m_usCode = 3; });

// The scale is changed on a mesh of the clone's pool 1, which differs from the source just if
// cloning copied the mesh nodes too.
TAMBER_CONFORMANCE_ROW(
    NiMeshPSysData, [] { return Objects{PopulatedMeshData()}; },
    [](NiObject* p) { static_cast<NiMeshPSysData*>(p)->GetParticleMesh(1)->SetScale(3.0f); });

// ---- modifiers -----------------------------------------------------------------------------

TAMBER_CONFORMANCE_ROW(
    NiPSysAgeDeathModifier,
    []
    {
        NiPSysSpawnModifierPtr spSpawn = new NiPSysSpawnModifier("spawn", 1, 1, 1, 1, 0, 0, 1, 0);
        // The object under test stands first, since the second function casts its clone. The spawn
        // modifier is listed as well because the age modifier points at it without owning it: the
        // list keeps it alive after this function returns.
        return Objects{NiObjectPtr(new NiPSysAgeDeathModifier("age", true, spSpawn)), spSpawn};
    },
    [](NiObject* p) { static_cast<NiPSysAgeDeathModifier*>(p)->SetSpawnOnDeath(false); });

TAMBER_CONFORMANCE_ROW(
    NiPSysSpawnModifier,
    []
    {
        return Objects{
            NiObjectPtr(new NiPSysSpawnModifier("spawn", 3, 0.75f, 2, 5, 0.5f, 0.25f, 2.0f, 1.0f))};
    },
    [](NiObject* p) { static_cast<NiPSysSpawnModifier*>(p)->SetSpawnDirChaos(0.5f); });

// This modifier streams nothing beyond the base fields, so the change is made to the active flag
// of the base class.
TAMBER_CONFORMANCE_ROW(
    NiPSysPositionModifier, [] { return Objects{NiObjectPtr(new NiPSysPositionModifier("move"))}; },
    [](NiObject* p) { static_cast<NiPSysModifier*>(p)->SetActive(false); });

TAMBER_CONFORMANCE_ROW(
    NiPSysRotationModifier,
    []
    {
        return Objects{
            NiObjectPtr(new NiPSysRotationModifier("spin", 1.5f, false, NiPoint3(0, 0, 1)))};
    },
    [](NiObject* p) { static_cast<NiPSysRotationModifier*>(p)->SetRotationSpeed(2.0f); });

TAMBER_CONFORMANCE_ROW(
    NiPSysGrowFadeModifier,
    [] { return Objects{NiObjectPtr(new NiPSysGrowFadeModifier("grow", 0.5f, 1, 0.25f, 2))}; },
    [](NiObject* p) { static_cast<NiPSysGrowFadeModifier*>(p)->SetFadeGeneration(0); });

// The change removes the colour data, so one side has keys and the other none. Two links are equal
// when both are absent or both present and equal, and this must count as different.
TAMBER_CONFORMANCE_ROW(
    NiPSysColorModifier,
    [] { return Objects{NiObjectPtr(new NiPSysColorModifier("tint", ColorKeys()))}; },
    [](NiObject* p) { static_cast<NiPSysColorModifier*>(p)->SetColorData(nullptr); });

TAMBER_CONFORMANCE_ROW(
    NiPSysBoundUpdateModifier,
    [] { return Objects{NiObjectPtr(new NiPSysBoundUpdateModifier("bound", -1))}; },
    [](NiObject* p) { static_cast<NiPSysBoundUpdateModifier*>(p)->SetUpdateSkip(3); });

TAMBER_CONFORMANCE_ROW(
    NiPSysMeshUpdateModifier,
    []
    {
        NiPSysMeshUpdateModifierPtr sp = new NiPSysMeshUpdateModifier("meshes");
        sp->SetMeshAt(0, NamedNode("small", 1.0f));
        sp->SetMeshAt(1, NamedNode("large", 2.0f));
        // The meshes need no place in the list, because this modifier holds them by counted
        // reference, unlike the nodes that gravity, drag and the emitters point at.
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiPSysMeshUpdateModifier*>(p)->GetMeshAt(1)->SetScale(5.0f); });

TAMBER_CONFORMANCE_ROW(
    NiPSysGravityModifier,
    []
    {
        NiNodePtr spNode = NamedNode("well", 3.0f);
        // The numbers differ from the default turbulence 0 and scale 1, so a loader that skipped
        // the two fields would be noticed.
        return Objects{NiObjectPtr(new NiPSysGravityModifier(
                           "gravity", spNode, NiPoint3(0, 0, -1), 0.5f, 2.0f,
                           NiPSysGravityModifier::FORCE_SPHERICAL, 0.25f, 2.0f)),
                       spNode};
    },
    [](NiObject* p) { static_cast<NiPSysGravityModifier*>(p)->SetTurbulenceScale(4.0f); });

TAMBER_CONFORMANCE_ROW(
    NiPSysDragModifier,
    []
    {
        NiNodePtr spNode = NamedNode("brake", 1.0f);
        return Objects{NiObjectPtr(new NiPSysDragModifier("drag", spNode, NiPoint3(0, 1, 0), 0.1f,
                                                          2.0f, 4.0f)),
                       spNode};
    },
    [](NiObject* p) { static_cast<NiPSysDragModifier*>(p)->SetRangeFalloff(8.0f); });

TAMBER_CONFORMANCE_ROW(
    NiPSysBombModifier,
    []
    {
        NiNodePtr spNode = NamedNode("bomb", -1.0f);
        // Decay and symmetry are two settings stored side by side; the change touches the symmetry
        // and leaves the decay as it is.
        return Objects{NiObjectPtr(new NiPSysBombModifier("bomb", spNode, NiPoint3(0, 0, 1), 3.0f,
                                                          5.0f, NiPSysBombModifier::LINEAR,
                                                          NiPSysBombModifier::CYLINDRICAL)),
                       spNode};
    },
    [](NiObject* p)
    { static_cast<NiPSysBombModifier*>(p)->SetSymmType(NiPSysBombModifier::PLANAR); });

// ---- emitters ------------------------------------------------------------------------------

TAMBER_CONFORMANCE_ROW(
    NiPSysBoxEmitter,
    []
    {
        NiNodePtr spNode = NamedNode("box", 2.0f);
        return Objects{NiObjectPtr(new NiPSysBoxEmitter("box", spNode, 1, 2, 3, 4, 0.5f, 0.1f, 0.2f,
                                                        0.3f, 0.4f, kTint, 0.5f, 2.0f, 1.0f)),
                       spNode};
    },
    [](NiObject* p) { static_cast<NiPSysBoxEmitter*>(p)->SetDepth(9.0f); });

TAMBER_CONFORMANCE_ROW(
    NiPSysCylinderEmitter,
    []
    {
        NiNodePtr spNode = NamedNode("pipe", 2.0f);
        return Objects{
            NiObjectPtr(new NiPSysCylinderEmitter("pipe", spNode, 1, 2, 4, 0.5f, 0.1f, 0.2f, 0.3f,
                                                  0.4f, kTint, 0.5f, 2.0f, 1.0f)),
            spNode};
    },
    [](NiObject* p)
    { static_cast<NiPSysCylinderEmitter*>(p)->SetInitialColor(NiColorA(0, 0, 0, 0)); });

TAMBER_CONFORMANCE_ROW(
    NiPSysSphereEmitter,
    []
    {
        // The emitter has no object here, so this row takes a null link through saving, loading
        // and cloning, where the box and cylinder rows have a real one.
        return Objects{NiObjectPtr(new NiPSysSphereEmitter("ball", nullptr, 3, 4, 0.5f, 0.1f, 0.2f,
                                                           0.3f, 0.4f, kTint, 0.5f, 2.0f, 1.0f))};
    },
    [](NiObject* p) { static_cast<NiPSysSphereEmitter*>(p)->SetRadius(1.0f); });

TAMBER_CONFORMANCE_ROW(
    NiPSysMeshEmitter,
    []
    {
        // One triangle in the xy plane with a +z normal for each corner, the smallest shape that
        // has a face to emit from.
        NiPointer<NiTriShape> spShape = psystest::MakeShape(
            "ground", {NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0)},
            {NiPoint3(0, 0, 1), NiPoint3(0, 0, 1), NiPoint3(0, 0, 1)}, {0, 1, 2});
        return Objects{NiObjectPtr(new NiPSysMeshEmitter(
                           "surface", spShape, NiPSysMeshEmitter::NI_EMIT_FROM_FACE_SURFACE,
                           NiPSysMeshEmitter::NI_VELOCITY_USE_DIRECTION, NiPoint3(0, 1, 0), 4, 0.5f,
                           0.1f, 0.2f, 0.3f, 0.4f, kTint, 0.5f, 2.0f, 1.0f)),
                       spShape};
    },
    [](NiObject* p) { static_cast<NiPSysMeshEmitter*>(p)->SetEmissionAxis(NiPoint3(1, 0, 0)); });

// ---- colliders -----------------------------------------------------------------------------

NiPSysColliderManagerPtr ColliderChain(NiNode* pkPlane, NiNode* pkBall,
                                       NiPSysSpawnModifier* pkSpawn)
{
    // The planar collider is the head of the chain and the sphere follows it. The rows below rely
    // on that order when they cast GetColliders() or take its GetNext(). The nodes and the spawn
    // modifier are not owned by the chain, so the caller must keep them.
    NiPSysColliderManagerPtr sp = new NiPSysColliderManager(
        "colliders", new NiPSysPlanarCollider(0.5f, true, false, pkSpawn, pkPlane, 2.0f, 3.0f,
                                              NiPoint3(1, 0, 0), NiPoint3(0, 0, 1)));
    sp->AddCollider(new NiPSysSphericalCollider(0.75f, false, true, nullptr, pkBall, 2.5f));
    return sp;
}

TAMBER_CONFORMANCE_ROW(
    NiPSysColliderManager,
    []
    {
        NiNodePtr spPlane = NamedNode("plane", 0.0f);
        NiNodePtr spBall = NamedNode("ball", 1.0f);
        NiPSysSpawnModifierPtr spSpawn = new NiPSysSpawnModifier("spawn", 1, 1, 1, 1, 0, 0, 1, 0);
        // Lists the two nodes and the spawn modifier after the manager, since the colliders just
        // point at them. The change below goes to the second collider, which shows that the clone
        // has a chain of its own beyond the head.
        return Objects{ColliderChain(spPlane, spBall, spSpawn), spPlane, spBall, spSpawn};
    },
    [](NiObject* p)
    { static_cast<NiPSysColliderManager*>(p)->GetColliders()->GetNext()->SetBounce(0.1f); });

TAMBER_CONFORMANCE_ROW(
    NiPSysPlanarCollider,
    []
    {
        NiNodePtr spPlane = NamedNode("plane", 0.0f);
        NiNodePtr spBall = NamedNode("ball", 1.0f);
        NiPSysColliderManagerPtr spManager = ColliderChain(spPlane, spBall, nullptr);
        // The collider is the object under test, and the cast to the planar class is right because
        // ColliderChain puts that one first. The manager is listed too, so the collider's links to
        // its manager and to the next collider have targets. This chain has no spawn modifier,
        // which tests the empty link.
        return Objects{NiObjectPtr(spManager->GetColliders()), spManager, spPlane, spBall};
    },
    [](NiObject* p) { static_cast<NiPSysPlanarCollider*>(p)->SetYAxis(NiPoint3(0, 1, 0)); });

TAMBER_CONFORMANCE_ROW(
    NiPSysSphericalCollider,
    []
    {
        NiNodePtr spBall = NamedNode("ball", 1.0f);
        // This collider belongs to no manager and has no next one, so its chain links are empty,
        // in contrast to the planar row.
        return Objects{
            NiObjectPtr(new NiPSysSphericalCollider(0.5f, true, true, nullptr, spBall, 3.0f)),
            spBall};
    },
    [](NiObject* p) { static_cast<NiPSysSphericalCollider*>(p)->SetRadius(4.0f); });

// ---- the runner ----------------------------------------------------------------------------

class ConformanceTest : public ::testing::TestWithParam<Row>
{
protected:
    // Done before each row because loading creates objects by class name, and the library test
    // below shuts the library down for a while.
    void SetUp() override { psystest::EnsureParticleClasses(); }
};

TEST_P(ConformanceTest, SaveLoadCompareCloneCompare)
{
    conformance::CheckRow(GetParam(), {});
}

// Google Test asks for the rows when it registers the parameterized tests in InitGoogleTest, after
// static initialization, so rows declared anywhere in the program are there by then.
INSTANTIATE_TEST_SUITE_P(Classes, ConformanceTest, ::testing::ValuesIn(conformance::Rows()),
                         conformance::RowName);

TEST(ParticleLibraryTest, EveryClassIsInTheTableAndShutDownRemovesThem)
{
    psystest::EnsureParticleClasses();
    std::set<std::string> kCovered;
    for (const Row& kRow : conformance::Rows())
        kCovered.insert(kRow.m_kClassName);
    // Every registered name has a row (the exact registration order is checked with the files).
    for (uint32_t i = 0; i < ParticleLibrary::GetClassNameCount(); ++i)
    {
        // The index must stay below the count: past the end GetClassName returns null, as checked
        // below, and a std::string must not be built from null.
        const std::string kName = ParticleLibrary::GetClassName(i);
        // Works in one direction: a registered class without a row fails, while a row for a class
        // that is not registered goes unnoticed here.
        EXPECT_TRUE(kCovered.count(kName)) << kName << " has no conformance row";
    }
    EXPECT_EQ(ParticleLibrary::GetClassName(ParticleLibrary::GetClassNameCount()), nullptr);

    // The engine's table gets the library once, however often the program registers it.
    const uint32_t uiBefore = GetEngineLibraryCount();
    RegisterNiParticleLibrary();
    RegisterNiParticleLibrary();
    EXPECT_EQ(GetEngineLibraryCount(), uiBefore + 1);

    ParticleLibrary::Shutdown();
    EXPECT_FALSE(ParticleLibrary::IsInitialized());
    EXPECT_EQ(CreateObjectByName("NiParticleSystem"), nullptr);
    // Brings the classes back for tests that run later in the same process, and the creation by
    // name below shows that the library can be started again after a shutdown.
    ParticleLibrary::Init();
    NiObjectPtr spBack = CreateObjectByName("NiParticleSystem");
    EXPECT_NE(spBack, nullptr);
}
} // namespace
