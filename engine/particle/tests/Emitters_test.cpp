// Emission: life spans and ages, a full pool, the drawn velocity, the volume shapes around
// their emitter object, mesh vertices, faces and edges, and seeded runs.
#include "PSysTestSupport.h"

#include "engine/main/NiColor.h"
#include "engine/main/NiLines.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiSkinData.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/NiTriShape.h"
#include "engine/particle/NiPSysBoxEmitter.h"
#include "engine/particle/NiPSysCylinderEmitter.h"
#include "engine/particle/NiPSysData.h"
#include "engine/particle/NiPSysMeshEmitter.h"
#include "engine/particle/NiPSysRotationModifier.h"
#include "engine/particle/NiPSysSphereEmitter.h"
#include "engine/particle/NiParticleSystem.h"
#include "platform/win32/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using psystest::Near;

constexpr float kPi = 3.14159265f;
// Each channel is exactly representable as a float, so the colour can be compared with EXPECT_EQ
// instead of a tolerance.
const NiColorA kEmittersTint(0.25f, 0.5f, 0.75f, 1.0f);

// Holds a 64-particle system and its data. Emitted particles are read back by index without a
// commit, so index 0 is the first particle added since the last ResetParticles.
class EmitterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        psystest::EnsureParticleClasses();
        // The emitters draw from the global generator. Seeding it for each test keeps the draws
        // independent of which tests ran before.
        platform::CrtSrand(11);
        m_spSystem = psystest::MakeSystem(64);
        m_pkData = m_spSystem->GetPSysData();
    }
    // Adds the emitter and emits n particles of age 0 at time 1; returns how many were added.
    uint16_t Emit(NiPSysEmitter* pkEmitter, uint16_t usCount)
    {
        // A test may emit twice from one emitter. The system pointer is null until the emitter is
        // added, so a second call does not add it again.
        if (!pkEmitter->GetSystemPointer())
            m_spSystem->AddModifier(pkEmitter);
        // Emit reads one age per requested particle, so the array must hold usCount entries.
        std::vector<float> kAges(usCount, 0.0f);
        const uint16_t usBefore = m_pkData->GetAddedCount();
        pkEmitter->Emit(1.0f, usCount, kAges.data());
        // Taking the difference leaves out particles from earlier calls. The cast undoes the
        // promotion of the subtraction to int.
        return static_cast<uint16_t>(m_pkData->GetAddedCount() - usBefore);
    }
    const NiPoint3& Position(uint16_t i) const { return m_pkData->GetVertices()[i]; }
    const NiPSysParticleRecord& Record(uint16_t i) const
    {
        return m_pkData->GetParticleRecords()[i];
    }

    NiParticleSystemPtr m_spSystem;
    NiPSysData* m_pkData = nullptr;
};

NiPSysBoxEmitter* Box(NiAVObject* pkObject, float fWidth, float fHeight, float fDepth,
                      float fLifeSpan = 1.0f)
{
    // Speed is 2 and radius 0.5. The zeros give declination 0 and no random spread, so velocity
    // and life span can be checked as fixed values.
    return new NiPSysBoxEmitter("box", pkObject, fWidth, fHeight, fDepth, 2.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, kEmittersTint, 0.5f, fLifeSpan, 0.0f);
}

TEST_F(EmitterTest, NewParticlesTakeTheEmittersSettings)
{
    // The modifier must be in the system before Emit, because it sets the rotation axis when a
    // particle is born. The last expectation of this test reads that axis back.
    m_spSystem->AddModifier(new NiPSysRotationModifier("spin", 0, false, NiPoint3(0, 1, 0)));
    NiPSysEmitter* pkBox = Box(nullptr, 0, 0, 0, 3.0f);
    m_spSystem->AddModifier(pkBox);
    const float afAges[2] = {0.5f, 0.0f};
    // Called directly instead of through the fixture's Emit, which fixes the time at 1 and the
    // ages at 0.
    pkBox->Emit(4.0f, 2, afAges);
    ASSERT_EQ(m_pkData->GetAddedCount(), 2);
    EXPECT_EQ(Record(0).m_fAge, 0.5f);
    EXPECT_EQ(Record(0).m_fLifeSpan, 3.0f);
    // A particle counts as last updated at its birth, the emission time minus its age: 4.0 - 0.5 =
    // 3.5.
    EXPECT_EQ(Record(0).m_fLastUpdate, 3.5f);
    EXPECT_EQ(Record(0).m_usGeneration, 0);
    EXPECT_EQ(m_pkData->GetColors()[0], kEmittersTint);
    EXPECT_EQ(m_pkData->GetRadii()[0], 0.5f);
    // The size starts at 1 whatever the radius is; here the radius is 0.5.
    EXPECT_EQ(m_pkData->GetSizes()[0], 1.0f);
    // Declination 0: along +z at the speed.
    EXPECT_TRUE(Near(Record(1).m_kVelocity, NiPoint3(0, 0, 2)));
    // Every modifier heard of the birth.
    EXPECT_EQ(Record(1).m_kRotationAxis, NiPoint3(0, 1, 0));
}

TEST_F(EmitterTest, AgesBeyondTheLifeSpanAreSkippedAndAFullPoolStops)
{
    NiPSysEmitter* pkBox = Box(nullptr, 0, 0, 0, 0.0f);
    m_spSystem->AddModifier(pkBox);
    // With a life span of 0, age 0.1 is too old while both zeros are born. The third entry shows
    // that a skipped age does not end the loop.
    const float afAges[3] = {0.0f, 0.1f, 0.0f};
    pkBox->Emit(1.0f, 3, afAges); // age equal to the span is still born
    EXPECT_EQ(m_pkData->GetAddedCount(), 2);

    // Two slots for four requests: the first two particles fill the pool and the count stays at 2.
    NiParticleSystemPtr spSmall = psystest::MakeSystem(2);
    NiPSysEmitter* pkSmall = Box(nullptr, 0, 0, 0, 0.0f);
    spSmall->AddModifier(pkSmall);
    const float afMany[4] = {0.0f, 0.0f, 0.0f, 5.0f};
    pkSmall->Emit(1.0f, 4, afMany);
    EXPECT_EQ(spSmall->GetPSysData()->GetAddedCount(), 2);
}

TEST_F(EmitterTest, DeclinationAndPlanarAngleTurnTheVelocity)
{
    NiPSysBoxEmitter* pkBox = Box(nullptr, 0, 0, 0);
    pkBox->SetPlanarAngle(1.0f); // no effect at declination 0
    Emit(pkBox, 1);
    EXPECT_TRUE(Near(Record(0).m_kVelocity, NiPoint3(0, 0, 2)));
    // Declination tips the velocity away from +z and the planar angle turns it about z. With both
    // at 90 degrees, 2 * (sin 90 * cos 90, sin 90 * sin 90, cos 90) gives (0, 2, 0).
    pkBox->SetDeclination(kPi / 2);
    pkBox->SetPlanarAngle(kPi / 2);
    // There is no reset in between, so this particle lands at index 1 behind the first.
    Emit(pkBox, 1);
    EXPECT_TRUE(Near(Record(1).m_kVelocity, NiPoint3(0, 2, 0)));
}

TEST_F(EmitterTest, VolumesSitAroundTheirEmitterObjectInSystemSpace)
{
    // A box of width 2 and no height or depth: a line from -1 to 1 along x.
    Emit(Box(nullptr, 2, 0, 0), 20);
    // The positions are random, so x is checked against its bounds, while the two flat dimensions
    // must give exactly 0.
    for (uint16_t i = 0; i < 20; ++i)
    {
        EXPECT_LE(std::fabs(Position(i).x), 1.0f);
        EXPECT_EQ(Position(i).y, 0.0f);
        EXPECT_EQ(Position(i).z, 0.0f);
    }

    // An emitter object turned and moved: positions and velocities in its frame.
    NiNodePtr spObject = new NiNode;
    Matrix33 kTurn;
    kTurn.MakeXRotation(kPi / 2);
    spObject->SetRotate(kTurn);
    spObject->SetTranslate(NiPoint3(5, 0, 0));
    spObject->SetScale(2.0f);
    // Emission uses the object's world transform, which Update computes from the rotation,
    // translation and scale set above.
    spObject->Update(0.0f);
    m_pkData->ResetParticles();
    Emit(Box(spObject, 0, 0, 1), 1);
    // Depth 1 spans -0.5 to 0.5 along the object's z. Scale 2 stretches that to -1 to 1, and the
    // turn about x keeps the offset in the yz plane, so its x stays 0.
    const NiPoint3 kOffset = Position(0) - NiPoint3(5, 0, 0);
    EXPECT_NEAR(kOffset.x, 0.0f, 1e-5f);
    EXPECT_LE(kOffset.Length(), 1.0f + 1e-5f); // depth 1 scaled by 2
    // The velocity is turned with the object but not scaled: its length is still 2, not 4.
    EXPECT_TRUE(Near(Record(0).m_kVelocity, kTurn * NiPoint3(0, 0, 2)));

    m_pkData->ResetParticles();
    // Radius 2 and height 4, centred on the origin: at most 2 from the z axis and at most 2 above
    // or below the middle.
    Emit(new NiPSysCylinderEmitter("pipe", nullptr, 2.0f, 4.0f, 1, 0, 0, 0, 0, 0, kEmittersTint, 1, 1, 0),
         32);
    for (uint16_t i = 0; i < 32; ++i)
    {
        EXPECT_LE(std::hypot(Position(i).x, Position(i).y), 2.0f + 1e-5f);
        EXPECT_LE(std::fabs(Position(i).z), 2.0f);
    }
    m_pkData->ResetParticles();
    Emit(new NiPSysSphereEmitter("ball", nullptr, 3.0f, 1, 0, 0, 0, 0, 0, kEmittersTint, 1, 1, 0), 32);
    for (uint16_t i = 0; i < 32; ++i)
        EXPECT_LE(Position(i).Length(), 3.0f + 1e-5f);
}

TEST_F(EmitterTest, ASeededRunRepeatsExactly)
{
    // Returns five floats per particle, taken from position, velocity and life span, so that a
    // change in any of these draws shows up in the comparison.
    auto kRun = [this]
    {
        // Must happen inside the lambda. Otherwise the second run would continue the sequence
        // where the first one stopped.
        platform::CrtSrand(1234);
        m_pkData->ResetParticles();
        // A fresh emitter for each run, with nonzero spreads so that speed, angles and life span
        // depend on the draws.
        NiPSysSphereEmitter* pk = new NiPSysSphereEmitter("ball", nullptr, 3.0f, 1, 0.5f, 0.2f,
                                                          0.1f, 1, 0.5f, kEmittersTint, 1, 1, 0.5f);
        Emit(pk, 16);
        std::vector<float> k;
        for (uint16_t i = 0; i < 16; ++i)
        {
            k.insert(k.end(), {Position(i).x, Position(i).y, Position(i).z, Record(i).m_kVelocity.x,
                               Record(i).m_fLifeSpan});
        }
        return k;
    };
    const std::vector<float> kFirst = kRun();
    // Compared without a tolerance: the same seed has to give the same floats.
    EXPECT_EQ(kFirst, kRun());
}

// ---- mesh emitter --------------------------------------------------------------------------

class MeshEmitterTest : public EmitterTest
{
protected:
    void SetUp() override
    {
        // Must come first, since it creates the system that the tests of this class emit into.
        EmitterTest::SetUp();
        // A right triangle in the xy plane whose three normals point along +z.
        m_spShape = psystest::MakeShape(
            "ground", {NiPoint3(0, 0, 0), NiPoint3(2, 0, 0), NiPoint3(0, 2, 0)},
            {NiPoint3(0, 0, 1), NiPoint3(0, 0, 1), NiPoint3(0, 0, 1)}, {0, 1, 2});
        // The shape is raised by 10 so that a position left in the shape's own space, at z = 0,
        // differs from one in system space.
        m_spShape->SetTranslate(NiPoint3(0, 0, 10));
        m_spShape->Update(0.0f);
    }
    NiPSysMeshEmitter* Mesh(NiGeometry* pkGeometry, uint32_t eEmission, uint32_t eVelocity)
    {
        // Speed 3 at declination 0 draws the velocity (0, 0, 3). The axis (1, 0, 0) matters for
        // NI_VELOCITY_USE_DIRECTION. Modes are plain integers, so a test can pass a value outside
        // the enumerations.
        return new NiPSysMeshEmitter("mesh", pkGeometry, eEmission, eVelocity, NiPoint3(1, 0, 0),
                                     3.0f, 0, 0.0f, 0, 0, 0, kEmittersTint, 1, 1, 0);
    }
    NiPointer<NiTriShape> m_spShape;
};

TEST_F(MeshEmitterTest, VerticesFacesAndEdgesOfTriangles)
{
    // The expected points follow from the corners (0, 0), (2, 0) and (0, 2) at height 10. The face
    // centre is their mean, (0 + 2 + 0) / 3 = 2/3 in x and y, and the edge centres are the
    // midpoints of corner pairs.
    const struct
    {
        uint32_t eEmission;
        std::vector<NiPoint3> kAllowed; // empty: anywhere on the triangle
    } akCases[] = {
        {NiPSysMeshEmitter::NI_EMIT_FROM_VERTICES,
         {NiPoint3(0, 0, 10), NiPoint3(2, 0, 10), NiPoint3(0, 2, 10)}},
        {NiPSysMeshEmitter::NI_EMIT_FROM_FACE_CENTER, {NiPoint3(2.0f / 3, 2.0f / 3, 10)}},
        {NiPSysMeshEmitter::NI_EMIT_FROM_EDGE_CENTER,
         {NiPoint3(1, 0, 10), NiPoint3(1, 1, 10), NiPoint3(0, 1, 10)}},
        {NiPSysMeshEmitter::NI_EMIT_FROM_FACE_SURFACE, {}},
        {NiPSysMeshEmitter::NI_EMIT_FROM_EDGE_SURFACE, {}},
        {99, {NiPoint3(0, 0, 10), NiPoint3(2, 0, 10), NiPoint3(0, 2, 10)}}, // counts as vertices
    };
    for (const auto& kCase : akCases)
    {
        // Without the reset, six cases of 12 particles would need 72 slots, more than the pool's
        // 64, and the indices below would read the first case again.
        m_pkData->ResetParticles();
        ASSERT_EQ(
            Emit(Mesh(m_spShape, kCase.eEmission, NiPSysMeshEmitter::NI_VELOCITY_USE_NORMALS), 12),
            12);
        for (uint16_t i = 0; i < 12; ++i)
        {
            const NiPoint3& kP = Position(i);
            // Velocity along the normal, keeping the drawn speed.
            EXPECT_TRUE(Near(Record(i).m_kVelocity, NiPoint3(0, 0, 3))) << kCase.eEmission;
            // An empty list accepts any point here, which leaves the bounds below to decide.
            bool bAllowed = kCase.kAllowed.empty();
            for (const NiPoint3& k : kCase.kAllowed)
                bAllowed = bAllowed || Near(kP, k);
            EXPECT_TRUE(bAllowed) << kCase.eEmission << ": " << kP.x << " " << kP.y << " " << kP.z;
            EXPECT_NEAR(kP.z, 10.0f, 1e-5f);
            // The triangle is x >= 0, y >= 0 and x + y <= 2. The small slack covers rounding on
            // its edges.
            EXPECT_GE(kP.x, -1e-5f);
            EXPECT_GE(kP.y, -1e-5f);
            EXPECT_LE(kP.x + kP.y, 2.0f + 1e-5f);
        }
    }
}

TEST_F(MeshEmitterTest, RandomAndDirectedVelocities)
{
    Emit(Mesh(m_spShape, NiPSysMeshEmitter::NI_EMIT_FROM_VERTICES,
              NiPSysMeshEmitter::NI_VELOCITY_USE_RANDOM),
         8);
    // A random direction has no fixed expected vector, but its length must remain the drawn speed
    // of 3.
    for (uint16_t i = 0; i < 8; ++i)
        EXPECT_NEAR(Record(i).m_kVelocity.Length(), 3.0f, 1e-4f);

    NiNodePtr spTurned = new NiNode;
    Matrix33 kTurn;
    kTurn.MakeZRotation(kPi / 2);
    spTurned->SetRotate(kTurn);
    spTurned->AttachChild(m_spShape);
    // Update runs after the shape is attached, so the parent's turn reaches the shape's world
    // transform.
    spTurned->Update(0.0f);
    m_pkData->ResetParticles();
    Emit(Mesh(m_spShape, NiPSysMeshEmitter::NI_EMIT_FROM_VERTICES,
              NiPSysMeshEmitter::NI_VELOCITY_USE_DIRECTION),
         4);
    // The axis (1, 0, 0) times speed 3, turned with the mesh. Using kTurn itself keeps the check
    // independent of the sense in which MakeZRotation turns.
    for (uint16_t i = 0; i < 4; ++i)
        EXPECT_TRUE(Near(Record(i).m_kVelocity, kTurn * NiPoint3(3, 0, 0)));
}

TEST_F(MeshEmitterTest, DegenerateTrianglesAreSkippedForAtMostSixTries)
{
    // Seven triangles: six degenerate ones, then a good one.
    NiPointer<NiTriShape> spShape =
        psystest::MakeShape("rubble", {NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0)}, {},
                            {0, 0, 1, 1, 1, 2, 0, 0, 1, 1, 1, 2, 0, 0, 1, 0, 0, 1, 0, 1, 2});
    spShape->Update(0.0f);
    // A particle is still emitted when the tries run out, so the full 32 are expected.
    ASSERT_EQ(Emit(Mesh(spShape, NiPSysMeshEmitter::NI_EMIT_FROM_FACE_CENTER,
                        NiPSysMeshEmitter::NI_VELOCITY_USE_NORMALS),
                   32),
              32);
    bool bSawDegenerate = false;
    for (uint16_t i = 0; i < 32; ++i)
    {
        const NiPoint3& kP = Position(i);
        // The good triangle's centre is (1/3, 1/3, 0). The degenerate ones, which repeat an index,
        // have other centres: 0, 0, 1 gives (1/3, 0, 0) and 1, 1, 2 gives (2/3, 1/3, 0).
        const bool bGood = Near(kP, NiPoint3(1.0f / 3, 1.0f / 3, 0));
        bSawDegenerate = bSawDegenerate || !bGood;
        // Without normals the velocity keeps its drawn direction.
        EXPECT_TRUE(Near(Record(i).m_kVelocity, NiPoint3(0, 0, 3)));
    }
    // From the first triangle the good one is beyond six tries.
    EXPECT_TRUE(bSawDegenerate);
}

TEST_F(MeshEmitterTest, SkinnedMeshesEmitFromTheirPosedVertices)
{
    // One bone, raised by 5 and turned, carries every vertex with full weight.
    NiNodePtr spRoot = new NiNode;
    NiNodePtr spBone = new NiNode;
    Matrix33 kTurn;
    kTurn.MakeZRotation(kPi / 2);
    spBone->SetTranslate(NiPoint3(0, 0, 5));
    spBone->SetRotate(kTurn);
    spRoot->AttachChild(spBone);
    // Sets the bone's world transform, which posing the vertices depends on.
    spRoot->Update(0.0f);
    // Both arrays go into the NiSkinData below and are not deleted here.
    NiSkinData::SkinBoneData* pkBones = new NiSkinData::SkinBoneData[1];
    pkBones[0].m_usVerts = 3;
    pkBones[0].m_pkWeights = new NiSkinData::SkinWeight[3];
    for (uint16_t i = 0; i < 3; ++i)
        pkBones[0].m_pkWeights[i] = NiSkinData::SkinWeight{i, 1.0f};
    const NiPoint3 akVertices[3] = {NiPoint3(0, 0, 0), NiPoint3(2, 0, 0), NiPoint3(0, 2, 0)};
    NiSkinInstance* pkSkin = new NiSkinInstance;
    pkSkin->SetSkinData(new NiSkinData(1, pkBones, SpatialTransform(), akVertices));
    pkSkin->SetBone(0, spBone);
    pkSkin->SetRootParent(spRoot);
    // The normals lie along x, not across the triangle's face: a normal along z would look the
    // same after a turn about z.
    NiPointer<NiTriShape> spShape =
        psystest::MakeShape("skin", {akVertices[0], akVertices[1], akVertices[2]},
                            {NiPoint3(1, 0, 0), NiPoint3(1, 0, 0), NiPoint3(1, 0, 0)}, {0, 1, 2});
    spShape->SetSkinInstance(pkSkin);
    spShape->Update(0.0f);

    // The expected pose: turn, then lift by 5. The map is affine, so posing a face or edge centre
    // gives the same point as averaging the posed corners.
    auto kPosed = [&kTurn](const NiPoint3& k) { return kTurn * k + NiPoint3(0, 0, 5); };
    const struct
    {
        uint32_t eEmission;
        std::vector<NiPoint3> kAllowed;
    } akCases[] = {
        {NiPSysMeshEmitter::NI_EMIT_FROM_VERTICES,
         {kPosed(akVertices[0]), kPosed(akVertices[1]), kPosed(akVertices[2])}},
        {NiPSysMeshEmitter::NI_EMIT_FROM_FACE_CENTER, {kPosed(NiPoint3(2.0f / 3, 2.0f / 3, 0))}},
        {NiPSysMeshEmitter::NI_EMIT_FROM_EDGE_CENTER,
         {kPosed(NiPoint3(1, 0, 0)), kPosed(NiPoint3(1, 1, 0)), kPosed(NiPoint3(0, 1, 0))}},
    };
    for (const auto& kCase : akCases)
    {
        m_pkData->ResetParticles();
        ASSERT_EQ(
            Emit(Mesh(spShape, kCase.eEmission, NiPSysMeshEmitter::NI_VELOCITY_USE_NORMALS), 8), 8);
        for (uint16_t i = 0; i < 8; ++i)
        {
            bool bAllowed = false;
            for (const NiPoint3& k : kCase.kAllowed)
                bAllowed = bAllowed || Near(Position(i), k);
            EXPECT_TRUE(bAllowed) << kCase.eEmission << ": " << Position(i).x << " "
                                  << Position(i).y << " " << Position(i).z;
            // The normal turns with the bone.
            EXPECT_TRUE(Near(Record(i).m_kVelocity, kTurn * NiPoint3(3, 0, 0)));
        }
    }
}

TEST_F(MeshEmitterTest, LineEdgesStayInsideTheVertexArray)
{
    // The flags 1, 1, 0 start a segment at vertices 0 and 1, giving the edges 0-1 and 1-2. Vertex
    // 2 has no successor.
    NiPointer<NiLines> spLines =
        new NiLines(3, psystest::Copy({NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(1, 1, 0)}),
                    nullptr, nullptr, 0, 0, psystest::Copy<uint8_t>({1, 1, 0}));
    spLines->Update(0.0f);
    // A seed whose second draw is the generator's maximum: the edge pick of the first particle.
    uint32_t uiSeed = 0;
    for (;; ++uiSeed)
    {
        // A separate generator follows the sequence of each candidate seed, so the search leaves
        // the global one alone. Five draws are discarded and the sixth must equal kRandMax.
        platform::CrtRandom kProbe(uiSeed);
        for (int i = 0; i < 4; ++i)
            kProbe.Next(); // life span, speed, declination, planar angle
        kProbe.Next();     // mesh
        if (kProbe.Next() == platform::kRandMax)
            break;
    }
    NiPSysMeshEmitter* pkEmitter = Mesh(spLines, NiPSysMeshEmitter::NI_EMIT_FROM_EDGE_CENTER,
                                        NiPSysMeshEmitter::NI_VELOCITY_USE_NORMALS);
    m_spSystem->AddModifier(pkEmitter);
    // Seeded directly before Emit, so no other draw can shift the sequence the search relied on.
    platform::CrtSrand(uiSeed);
    const float fAge = 0.0f;
    pkEmitter->Emit(1.0f, 1, &fAge);
    ASSERT_EQ(m_pkData->GetAddedCount(), 1);
    // The highest draw must give the last edge, 1-2, whose midpoint is (1, 0.5, 0). An edge
    // starting at vertex 2 would need a vertex past the end of the array.
    EXPECT_TRUE(Near(Position(0), NiPoint3(1, 0.5f, 0)));

    // A mesh without vertices or emitter meshes leaves the position alone.
    m_pkData->ResetParticles();
    NiPSysMeshEmitter* pkEmpty = Mesh(nullptr, 0, 0);
    // Written after the reset into the slot the next particle will take. If the emitter leaves the
    // position alone, this marker survives.
    m_pkData->GetVertices()[0] = NiPoint3(7, 7, 7);
    Emit(pkEmpty, 1);
    EXPECT_EQ(Position(0), NiPoint3(7, 7, 7));
}
} // namespace
