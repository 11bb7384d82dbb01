// Damaged particle files are refused with the stream's error and keep nothing alive; older
// stream layouts still load.
#include "PSysTestSupport.h"

#include "engine/main/NiColor.h"
#include "engine/main/NiNode.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiMeshPSysData.h"
#include "engine/particle/NiMeshParticleSystem.h"
#include "engine/particle/NiPSysAgeDeathModifier.h"
#include "engine/particle/NiPSysBoundUpdateModifier.h"
#include "engine/particle/NiPSysBoxEmitter.h"
#include "engine/particle/NiPSysColliderManager.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysGravityModifier.h"
#include "engine/particle/NiPSysMeshUpdateModifier.h"
#include "engine/particle/NiPSysPlanarCollider.h"
#include "engine/particle/NiPSysPositionModifier.h"
#include "engine/particle/NiPSysSpawnModifier.h"
#include "engine/particle/NiPSysSphericalCollider.h"
#include "engine/particle/NiParticleSystem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using psystest::Bytes;

// Packs the four version parts into one number with NifStream::MakeVersion. The tests below
// compare such numbers with >=, so a later version has to give the larger value.
constexpr uint32_t V(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return NifStream::MakeVersion(a, b, c, d);
}
// The link value that stands for no object. Zero cannot do this job, because it is the index of
// the first block in a file.
constexpr uint32_t kNone = 0xFFFFFFFFu;

class BadInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registration comes before the count is taken, so objects that it may create belong to
        // the baseline and do not look like a leak of the first test.
        psystest::EnsureParticleClasses();
        m_iLiveBefore = NiRefObject::GetTotalObjectCount();
    }
    void TearDown() override
    {
        // A test's local pointers are gone by the time this runs, so a higher count means that a
        // refused load kept part of its objects or that a test left a reference cycle behind.
        EXPECT_EQ(NiRefObject::GetTotalObjectCount(), m_iLiveBefore) << "objects leaked";
    }

    // Expects the bytes to be refused as damaged.
    static void ExpectDamaged(const std::vector<uint8_t>& kBytes, const char* pcWhat)
    {
        // A fresh stream for each call, so neither an error nor an object of an earlier load can
        // satisfy the checks. The load has to fail with the bad-data code and its message, and the
        // stream must hold no objects afterwards.
        NifStream kIn;
        EXPECT_FALSE(kIn.LoadFromMemory(kBytes.data(), static_cast<uint32_t>(kBytes.size())))
            << pcWhat;
        EXPECT_EQ(kIn.GetLastError(), NifStream::kErrorBadData) << pcWhat;
        EXPECT_NE(kIn.GetLastErrorMessage().find("Damaged NIF file"), std::string::npos) << pcWhat;
        EXPECT_EQ(kIn.GetObjectCount(), 0u);
    }
    static std::vector<uint8_t> Saved(NiObject* pkObject)
    {
        std::vector<uint8_t> kBytes;
        // RoundTrip also loads the bytes again, but the loaded objects are dropped here; the
        // callers need just the bytes, which they then damage.
        psystest::RoundTrip({pkObject}, &kBytes);
        return kBytes;
    }
    template <class T> static void Put(std::vector<uint8_t>& kBytes, size_t uiOffset, T value)
    {
        // Overwrites sizeof(T) bytes in place, so callers name T to fix the field's width: a plain
        // 3 would otherwise be written as a four-byte int over two 16-bit fields. The copy goes
        // through memcpy because a field may lie at an odd offset. Nothing checks the offset,
        // which must leave room for T before the end.
        std::memcpy(kBytes.data() + uiOffset, &value, sizeof(T));
    }

    int32_t m_iLiveBefore = 0;
};

// A scene with a system that uses every kind of link the library streams.
NiNodePtr RichScene()
{
    NiParticleSystemPtr spSystem = psystest::MakeSystem(6);
    NiNodePtr spObject = new NiNode;
    spObject->SetName("emitter");
    spSystem->SetName("fountain");
    NiPSysSpawnModifier* pkSpawn = new NiPSysSpawnModifier("spawn", 1, 1, 1, 2, 0, 0, 1, 0);
    // The system takes charge of the spawn modifier here. The age modifier, the planar collider
    // and this function use the raw pointer afterwards, so the system has to outlive those uses.
    spSystem->AddModifier(pkSpawn);
    spSystem->AddModifier(new NiPSysAgeDeathModifier("age", true, pkSpawn));
    spSystem->AddModifier(new NiPSysBoxEmitter("box", spObject, 1, 1, 1, 1, 0, 0, 0, 0, 0,
                                               NiColorA(1, 1, 1, 1), 1, 1, 0));
    spSystem->AddModifier(new NiPSysGravityModifier("gravity", spObject, NiPoint3(0, 0, -1), 0, 1,
                                                    NiPSysGravityModifier::FORCE_PLANAR, 0, 1));
    NiPSysColliderManager* pkManager = new NiPSysColliderManager(
        "colliders", new NiPSysPlanarCollider(1, true, false, pkSpawn, spObject, 1, 1,
                                              NiPoint3(1, 0, 0), NiPoint3(0, 1, 0)));
    pkManager->AddCollider(new NiPSysSphericalCollider(1, false, true, nullptr, spObject, 2));
    spSystem->AddModifier(pkManager);
    spSystem->AddModifier(new NiPSysPositionModifier("move"));
    spSystem->AddModifier(new NiPSysBoundUpdateModifier("bound", -1));
    psystest::AddParticle(spSystem->GetPSysData(), NiPoint3(1, 2, 3), NiPoint3(0, 0, 1));
    spSystem->UpdateParticles(0.0f);
    NiNodePtr spRoot = new NiNode;
    // The system is attached first because the truncation test looks for it at child 0. The node
    // that the emitter, the gravity and the colliders point at becomes child 1, so those links
    // lead to an object of the same scene.
    spRoot->AttachChild(spSystem);
    spRoot->AttachChild(spObject);
    return spRoot;
}

TEST_F(BadInputTest, EveryTruncationOfASystemFileIsRefused)
{
    std::vector<uint8_t> kBytes;
    {
        NiNodePtr spRoot = RichScene();
        // The scene is released at the end of this block; from here on the test works from the
        // bytes alone.
        kBytes = Saved(spRoot);
    }
    ASSERT_FALSE(kBytes.empty());
    // The uncut bytes must load first. Otherwise a file that was broken from the start would let
    // the loop below pass without testing a single cut.
    std::vector<NiObjectPtr> kWhole = psystest::LoadBytes(kBytes);
    ASSERT_EQ(kWhole.size(), 1u);
    NiNode* pkRoot = NiDynamicCast(NiNode, static_cast<NiObject*>(kWhole[0]));
    ASSERT_NE(pkRoot, nullptr);
    NiParticleSystem* pkSystem = NiDynamicCast(NiParticleSystem, pkRoot->GetChildAt(0));
    ASSERT_NE(pkSystem, nullptr);
    // Spawn, age, box, gravity, colliders, move and bound make seven.
    EXPECT_EQ(pkSystem->GetModifierCount(), 7u);
    // Releases the loaded scene, so pkRoot and pkSystem must not be used after this.
    kWhole.clear();
    // Tries the lengths from 0, an empty file, up to one byte short of the whole. This costs one
    // load for each byte, so a larger scene makes the test slower in two ways: more loads, and
    // longer ones.
    for (size_t uiSize = 0; uiSize < kBytes.size(); ++uiSize)
    {
        const std::vector<uint8_t> kCut(kBytes.begin(),
                                        kBytes.begin() + static_cast<ptrdiff_t>(uiSize));
        std::string kError;
        EXPECT_TRUE(psystest::LoadBytes(kCut, &kError).empty()) << uiSize;
    }
}

TEST_F(BadInputTest, CountsBeyondTheCapacityOrTheBytesAreRefused)
{
    // The temporary system dies at the end of this statement; the smart pointer keeps its data
    // alive.
    NiPSysDataPtr spData = psystest::MakeSystem(4)->GetPSysData();
    std::vector<uint8_t> kBytes = Saved(spData);
    // ... added count, added base, then the top-level list (count, one link).
    const size_t uiAdded = kBytes.size() - 12;
    // Three added particles from base 2 would end at 2 + 3 = 5, beyond the capacity of 4. Both
    // numbers are below the capacity by themselves, so a check of their sum is needed to refuse
    // them.
    Put<uint16_t>(kBytes, uiAdded, 3);
    Put<uint16_t>(kBytes, uiAdded + 2, 2);
    ExpectDamaged(kBytes, "added particles beyond the capacity");

    NiMeshPSysDataPtr spMesh = new NiMeshPSysData(2, new NiPoint3[2], nullptr, nullptr,
                                                  new NiPSysParticleRecord[2], 0, 4, false);
    const std::vector<uint8_t> kMesh = Saved(spMesh);
    // ... pool size, fill flag, pool count (no pools), node link, top-level list.
    const size_t uiPoolCount = kMesh.size() - 16;
    std::vector<uint8_t> kBad = kMesh;
    Put<uint32_t>(kBad, uiPoolCount, 0x10000000);
    ExpectDamaged(kBad, "pool count beyond the bytes");
    // Starts again from the good bytes, so that the pool size is the one damaged field.
    kBad = kMesh;
    // The 32-bit pool size and the one-byte fill flag lie before the pool count, hence 5 bytes
    // back. The value is 1048576, while a particle count is stored in 16 bits and ends at 65535.
    Put<uint32_t>(kBad, uiPoolCount - 5, 0x00100000);
    ExpectDamaged(kBad, "pool size beyond any capacity");
}

// A spherical collider block of the current layout.
void Sphere(Bytes& b, uint32_t uiManager, uint32_t uiNext)
{
    // The fields are bounce, two flags, four links and the radius. Manager and next are the second
    // and third link; the other two stay empty. There is no Object(v) prefix as in the older
    // layouts below, so the block fits the version of the next test but not those.
    b.F32(1.0f).U8(0).U8(0).U32(kNone).U32(uiManager).U32(uiNext).U32(kNone).F32(2.0f);
}

TEST_F(BadInputTest, LinksToTheWrongClassAndColliderLoopsAreRefused)
{
    const uint32_t v = V(10, 2, 0, 0);
    {
        // A manager whose collider link names the manager itself.
        Bytes b;
        b.Header(v, {"NiPSysColliderManager"}, {0});
        // Link 0 is a valid block index, so a range check lets it through and the class of the
        // target has to be checked.
        b.Modifier("colliders", 5000).U32(0).Roots({0});
        ExpectDamaged(b.m_k, "a collider link to a manager");
    }
    {
        // An age/death modifier whose spawn modifier is a node.
        Bytes b;
        b.Header(v, {"NiPSysAgeDeathModifier", "NiPSysPositionModifier"}, {0, 1});
        // Block 1 exists and is a modifier too, but a position modifier, so it cannot serve as the
        // spawn modifier.
        b.Modifier("age", 0).U8(1).U32(1);
        b.Modifier("move", 6000).Roots({0});
        ExpectDamaged(b.m_k, "a spawn link to a position modifier");
    }
    {
        // Two colliders that name each other as the next one.
        Bytes b;
        b.Header(v, {"NiPSysSphericalCollider"}, {0, 0});
        // Both links are in range and name the right class; the fault is in the circle 0, 1, 0, on
        // which a walk along the chain would not end.
        Sphere(b, kNone, 1);
        Sphere(b, kNone, 0);
        b.Roots({0});
        ExpectDamaged(b.m_k, "a collider loop");
    }
}

TEST_F(BadInputTest, ReferencesLeadingBackToTheSystemAreRefused)
{
    std::vector<uint8_t> kBytes;
    {
        NiParticleSystemPtr spSystem = psystest::MakeSystem(2);
        NiPSysMeshUpdateModifier* pkUpdate = new NiPSysMeshUpdateModifier("meshes");
        spSystem->AddModifier(pkUpdate);
        pkUpdate->SetMeshAt(0, spSystem);
        kBytes = Saved(spSystem);
        // The modifier holds its meshes by counted reference, so system and modifier would keep
        // each other alive and fail the check in TearDown. The link is cut after saving, since the
        // bytes must contain it.
        pkUpdate->SetMeshAt(0, nullptr);
    }
    ExpectDamaged(kBytes, "a mesh that is the system itself");

    {
        NiMeshParticleSystemPtr spSystem = new NiMeshParticleSystem(
            2, new NiPoint3[2], nullptr, nullptr, new NiPSysParticleRecord[2], 1, 2, false, true);
        NiNode* pkNode = spSystem->GetMeshPSysData()->GetParticleMeshes();
        // The circle is longer here: system, mesh data, particle node and back to the system. It
        // too is cut once the bytes are taken.
        pkNode->SetAt(0, spSystem);
        kBytes = Saved(spSystem);
        pkNode->SetAt(0, nullptr);
    }
    ExpectDamaged(kBytes, "a particle node holding its own system");
}

// ---- older layouts -------------------------------------------------------------------------

TEST_F(BadInputTest, GravityBeforeTurbulenceKeepsItsDefaults)
{
    // The last version without the two turbulence floats and the first one with them.
    for (const uint32_t v : {V(10, 0, 1, 13), V(10, 0, 1, 14)})
    {
        Bytes b;
        b.Header(v, {"NiPSysGravityModifier"}, {0});
        b.Object(v)
            .Modifier("gravity", 4000)
            .U32(kNone)
            .F32s({0, 0, -1})
            .F32(0.5f)
            .F32(2.0f)
            .U32(1);
        // In the older layout the top-level list follows the force type directly, so a loader that
        // read the two floats anyway would eat into the list. The values 0.25 and 3 differ from
        // the defaults 0 and 1, which shows that they come from the file.
        if (v >= V(10, 0, 1, 14))
            b.F32s({0.25f, 3.0f});
        b.Roots({0});
        std::string kError;
        std::vector<NiObjectPtr> kLoaded = psystest::LoadBytes(b.m_k, &kError);
        ASSERT_EQ(kLoaded.size(), 1u) << kError;
        NiPSysGravityModifier* pk =
            NiDynamicCast(NiPSysGravityModifier, static_cast<NiObject*>(kLoaded[0]));
        ASSERT_NE(pk, nullptr);
        EXPECT_EQ(pk->GetStrength(), 2.0f);
        EXPECT_EQ(pk->GetForceType(), NiPSysGravityModifier::FORCE_SPHERICAL);
        EXPECT_EQ(pk->GetTurbulence(), v >= V(10, 0, 1, 14) ? 0.25f : 0.0f);
        EXPECT_EQ(pk->GetTurbulenceScale(), v >= V(10, 0, 1, 14) ? 3.0f : 1.0f);
    }
}

TEST_F(BadInputTest, SphereCollidersBeforeTheirRadiusHaveRadiusOne)
{
    for (const uint32_t v : {V(10, 0, 1, 18), V(10, 0, 1, 19)})
    {
        Bytes b;
        b.Header(v, {"NiPSysSphericalCollider"}, {0});
        b.Object(v).F32(0.5f).U8(1).U8(0).U32(kNone).U32(kNone).U32(kNone).U32(kNone);
        // The radius 4 differs from the default 1, so the two versions cannot be mistaken for each
        // other in the check below.
        if (v >= V(10, 0, 1, 19))
            b.F32(4.0f);
        b.Roots({0});
        std::string kError;
        std::vector<NiObjectPtr> kLoaded = psystest::LoadBytes(b.m_k, &kError);
        ASSERT_EQ(kLoaded.size(), 1u) << kError;
        NiPSysSphericalCollider* pk =
            NiDynamicCast(NiPSysSphericalCollider, static_cast<NiObject*>(kLoaded[0]));
        ASSERT_NE(pk, nullptr);
        EXPECT_EQ(pk->GetBounce(), 0.5f);
        EXPECT_TRUE(pk->GetSpawnOnCollide());
        EXPECT_EQ(pk->GetRadius(), v >= V(10, 0, 1, 19) ? 4.0f : 1.0f);
    }
}

TEST_F(BadInputTest, MeshParticleDataBeforePoolsGetsOnePoolOfTheCapacity)
{
    const uint32_t v = V(10, 1, 0, 0);
    Bytes b;
    b.Header(v, {"NiMeshPSysData"}, {0});
    b.Object(v);
    // Geometry data: two vertices, keep and compress flags, positions, flags, no normals,
    // bound, no colours, dirty flags.
    b.U16(2)
        .U8(0)
        .U8(0)
        .U8(1)
        .F32s({1, 2, 3, 4, 5, 6})
        .U16(0)
        .U8(0)
        .F32s({0, 0, 0, 5})
        .U8(0)
        .U16(0);
    // Particle data: no radii, two live, no sizes, no rotations.
    b.U8(0).U16(2).U8(0).U8(0);
    // A record is nine floats and two 16-bit values, 40 bytes. The last value is the code, which
    // the test reads back as 9 from record 1, so a wrong record size would show there.
    for (int i = 0; i < 2; ++i)
        b.F32s({0, 0, 1, 1, 0, 0, 0.5f, 2.0f, 0.0f}).U16(0).U16(9);
    // No added particles, with the base at the live count of 2.
    b.U16(0).U16(2);
    // The block ends with this link, without pool size, fill flag or pool count. The loader has to
    // supply them and takes the capacity of 2 for both the single pool and the default size.
    b.U32(kNone); // the particle node
    b.Roots({0});
    std::string kError;
    std::vector<NiObjectPtr> kLoaded = psystest::LoadBytes(b.m_k, &kError);
    ASSERT_EQ(kLoaded.size(), 1u) << kError;
    NiMeshPSysData* pk = NiDynamicCast(NiMeshPSysData, static_cast<NiObject*>(kLoaded[0]));
    ASSERT_NE(pk, nullptr);
    EXPECT_EQ(pk->GetActiveVertexCount(), 2);
    EXPECT_EQ(pk->GetParticleRecords()[1].m_usCode, 9);
    EXPECT_EQ(pk->GetPoolCount(), 1u);
    EXPECT_EQ(pk->GetPoolCapacity(0), 2u);
    EXPECT_EQ(pk->GetDefaultPoolSize(), 2u);

    // Saved again in the current layout; a pool of capacity 0 loads as no pool.
    std::vector<uint8_t> kBytes;
    std::vector<NiObjectPtr> kAgain = psystest::RoundTrip({pk}, &kBytes);
    ASSERT_EQ(kAgain.size(), 1u);
    EXPECT_EQ(static_cast<NiMeshPSysData*>(static_cast<NiObject*>(kAgain[0]))->GetPoolCapacity(0),
              2u);
    // With one pool, its capacity stands between the pool count and the node link. The last 16
    // bytes therefore start at the capacity here, and not at the count as in the test with no
    // pools.
    Put<uint32_t>(kBytes, kBytes.size() - 16, 0); // the only pool's capacity
    kAgain = psystest::LoadBytes(kBytes);
    ASSERT_EQ(kAgain.size(), 1u);
    NiMeshPSysData* pkNoPool = static_cast<NiMeshPSysData*>(static_cast<NiObject*>(kAgain[0]));
    // The pool keeps its place with capacity 0, so the count stays 1 and taking a mesh from it
    // gives null.
    EXPECT_EQ(pkNoPool->GetPoolCount(), 1u);
    EXPECT_EQ(pkNoPool->GetPoolCapacity(0), 0u);
    EXPECT_EQ(pkNoPool->TakeFromPool(0), nullptr);
}
} // namespace
