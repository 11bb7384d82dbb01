/*
 * Tests geometry objects and their data blocks: triangle lists and strips, skins, screen elements,
 * lines and particles. Small builder functions allocate plain arrays, hand them to a data object
 * and return it as a raw pointer; the conformance rows and the tests both draw on them, so their
 * numbers reappear in many expected values. The rows come first, each pairing a lambda that builds
 * an object with one that changes it. The GeometryTest cases then check computed results, damaged
 * saves and object lifetimes.
 */
#include "Conformance.h"
#include "RecordingRenderer.h"
#include "SceneTestSupport.h"

#include "engine/main/DynamicEffectSet.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiTimeController.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiLines.h"
#include "engine/main/NiLinesData.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiParticleMeshes.h"
#include "engine/main/NiParticleMeshesData.h"
#include "engine/main/NiParticles.h"
#include "engine/main/NiParticlesData.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiPointLight.h"
#include "engine/main/NiScreenGeometry.h"
#include "engine/main/NiScreenGeometryData.h"
#include "engine/main/NiShader.h"
#include "engine/main/NiSkinData.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/NiSkinPartition.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/NiTriShapeDynamicData.h"
#include "engine/main/NiTriStrips.h"
#include "engine/main/NiTriStripsData.h"
#include "engine/main/Quaternion.h"
#include "engine/main/ScreenElement.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

using conformance::Objects;

namespace
{
// Puts the listed values in a new[] array that belongs to whoever receives the pointer. An empty
// list still gives a non-null pointer, to an array of length zero, as happens for the unweighted
// bone in FourBoneSkin.
template <class T> T* Copy(std::initializer_list<T> kValues)
{
    T* p = new T[kValues.size()];
    std::copy(kValues.begin(), kValues.end(), p);
    return p;
}

// Four points of a unit square in the z = 0 plane.
NiPoint3* SquarePoints()
{
    return Copy<NiPoint3>({NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(1, 1, 0),
                           NiPoint3(0, 1, 0)});
}

// Triangles 0,1,2 and 0,2,3 share the diagonal and wind counter-clockwise seen from +z, so
// computed normals point to +z. Tests also count on the single texture set, the four vertices (4
// is the first bad index) and the STATIC consistency, so a change here shifts expected values
// elsewhere.
NiTriShapeData* MakeSquareData()
{
    NiTriShapeData* pkData = new NiTriShapeData(
        4, SquarePoints(), nullptr,
        Copy<NiColorA>({NiColorA(1, 0, 0, 1), NiColorA(0, 1, 0, 1), NiColorA(0, 0, 1, 1),
                        NiColorA(1, 1, 1, 1)}),
        Copy<NiPoint2>({NiPoint2(0, 0), NiPoint2(1, 0), NiPoint2(1, 1), NiPoint2(0, 1)}), 1, 0,
        2, Copy<uint16_t>({0, 1, 2, 0, 2, 3}));
    pkData->SetKeepFlags(0x33);
    pkData->SetConsistency(NiGeometryData::CONSISTENCY_STATIC);
    return pkData;
}

// Five indices give 5 - 2 = 3 triangles and two give 0, hence the triangle count of 3; the index
// array holds 5 + 2 = 7 entries, one strip after the other. Keep these numbers in step, because
// the damaged-file test works out its byte offsets from them.
NiTriStripsData* MakeStripData()
{
    // One strip of five indices and one of two (no triangle).
    return new NiTriStripsData(
        5, Copy<NiPoint3>({NiPoint3(0, 0, 0), NiPoint3(0, 1, 0), NiPoint3(1, 0, 0),
                           NiPoint3(1, 1, 0), NiPoint3(2, 0, 0)}),
        nullptr, nullptr, nullptr, 0, 0, 3, 2, Copy<uint16_t>({5, 2}),
        Copy<uint16_t>({0, 1, 2, 3, 4, 4, 0}));
}

// Vertex 0 hangs on bone 0, vertex 2 on bone 1, and vertex 1 is split half and half, so the
// weights of each vertex sum to 1. Bone 1 also has a skin-to-bone offset of +1 in z, which a
// caller that wants an undeformed result has to cancel with the bone's own translation.
NiSkinData* MakeSkinData(const NiPoint3* pkVertices)
{
    NiSkinData::SkinBoneData* pkBones = new NiSkinData::SkinBoneData[2];
    pkBones[0].m_pkWeights = new NiSkinData::SkinWeight[2]{{0, 1.0f}, {1, 0.5f}};
    pkBones[0].m_usVerts = 2;
    pkBones[1].m_kSkinToBone.m_Translate = NiPoint3(0.0f, 0.0f, 1.0f);
    pkBones[1].m_pkWeights = new NiSkinData::SkinWeight[2]{{1, 0.5f}, {2, 1.0f}};
    pkBones[1].m_usVerts = 2;
    return new NiSkinData(2, pkBones, SpatialTransform(), pkVertices);
}

// ---- conformance rows ------------------------------------------------------------------------

TAMBER_CONFORMANCE_ROW(
    NiTriShapeData,
    []
    {
        NiTriShapeDataPtr sp = MakeSquareData();
        sp->SetSharedNormal(0, 2);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiTriShapeData*>(p)->GetTriList()[5] = 1; });

TAMBER_CONFORMANCE_ROW(
    NiTriShapeDynamicData,
    []
    {
        NiTriShapeDynamicDataPtr sp = new NiTriShapeDynamicData(
            4, SquarePoints(), nullptr, nullptr, nullptr, 0, 0, 2,
            Copy<uint16_t>({0, 1, 2, 0, 2, 3}), 3, 1);
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiTriShapeDynamicData*>(p)->SetActiveTriangleCount(2); });

TAMBER_CONFORMANCE_ROW(
    NiTriStripsData, [] { return Objects{NiObjectPtr(MakeStripData())}; },
    [](NiObject* p) { static_cast<NiTriStripsData*>(p)->SetKeepFlags(1); });

TAMBER_CONFORMANCE_ROW(
    NiTriShape,
    []
    {
        NiTriShapePtr sp = new NiTriShape(MakeSquareData());
        sp->SetName("square");
        sp->SetShader(new NiShader("Water", 2));
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiTriShape*>(p)->SetTranslate(NiPoint3(0, 0, 1)); });

TAMBER_CONFORMANCE_ROW(
    NiTriStrips,
    []
    {
        NiTriStripsPtr sp = new NiTriStrips(MakeStripData());
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiTriStrips*>(p)->SetTranslate(NiPoint3(0, 0, 1)); });

TAMBER_CONFORMANCE_ROW(
    NiSkinData,
    []
    {
        // The points live on the stack and are gone when the lambda returns, so the skin data may
        // read them only while it is being built.
        NiPoint3 akPoints[3] = {NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0)};
        return Objects{NiObjectPtr(MakeSkinData(akPoints))};
    },
    [](NiObject* p) { static_cast<NiSkinData*>(p)->GetBoneData()[1].m_pkWeights[0].m_fWeight = 0.25f; });

NiTriShapeData* MakeSkinnedMeshData()
{
    return new NiTriShapeData(
        3, Copy<NiPoint3>({NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0)}), nullptr,
        nullptr, nullptr, 0, 0, 1, Copy<uint16_t>({0, 1, 2}));
}

TAMBER_CONFORMANCE_ROW(
    NiSkinPartition,
    []
    {
        NiTriShapeDataPtr spMesh = MakeSkinnedMeshData();
        NiSkinDataPtr spSkin = MakeSkinData(spMesh->GetVertices());
        NiSkinPartitionPtr sp = new NiSkinPartition;
        EXPECT_TRUE(sp->MakePartitions(spMesh, spSkin, 4, 2, true));
        return Objects{sp};
    },
    [](NiObject* p) { static_cast<NiSkinPartition*>(p)->GetPartitions()[0].m_pfWeights[0] = 0.5f; });

TAMBER_CONFORMANCE_ROW(
    NiSkinInstance,
    []
    {
        NiTriShapeDataPtr spMesh = MakeSkinnedMeshData();
        NiNodePtr spRoot = new NiNode;
        spRoot->SetName("skeleton");
        NiNode* pkBone0 = new NiNode;
        pkBone0->SetName("bone0");
        NiNode* pkBone1 = new NiNode;
        pkBone1->SetName("bone1");
        spRoot->AttachChild(pkBone0);
        spRoot->AttachChild(pkBone1);
        NiSkinInstancePtr sp = new NiSkinInstance;
        sp->SetSkinData(MakeSkinData(spMesh->GetVertices()));
        sp->SetRootParent(spRoot);
        sp->SetBone(0, pkBone0);
        sp->SetBone(1, pkBone1);
        NiSkinPartition* pkPartition = new NiSkinPartition;
        pkPartition->MakePartitions(spMesh, sp->GetSkinData(), 4, 4, false);
        sp->SetSkinPartition(pkPartition);
        // The root is returned as well so that the tree, and with it the two bone nodes, stays
        // alive next to the skin instance.
        return Objects{sp, spRoot};
    },
    [](NiObject* p) { static_cast<NiSkinInstance*>(p)->SetSkinPartition(nullptr); });

// Holds a bare rectangle and a triangle with colours and texture coordinates, so both null and
// filled attribute arrays occur. Elements reach the vertex and triangle arrays through
// RebuildArrays, so that call must follow the last insertion.
NiScreenGeometryData* MakeScreenData()
{
    NiScreenGeometryData* pkData = new NiScreenGeometryData(true);
    pkData->InsertRectangleElement(10, 20, 30, 40, nullptr, nullptr, 0);
    pkData->InsertPolygonElement(
        3, Copy<NiPoint2>({NiPoint2(0, 0), NiPoint2(5, 0), NiPoint2(0, 5)}),
        Copy<NiColorA>({NiColorA(1, 0, 0, 1), NiColorA(0, 1, 0, 1), NiColorA(0, 0, 1, 1)}),
        Copy<NiPoint2>({NiPoint2(0, 0), NiPoint2(1, 0), NiPoint2(0, 1)}), 1);
    pkData->RebuildArrays();
    return pkData;
}

TAMBER_CONFORMANCE_ROW(
    NiScreenGeometryData, [] { return Objects{NiObjectPtr(MakeScreenData())}; },
    [](NiObject* p) { static_cast<NiScreenGeometryData*>(p)->SetPixelAccurate(false); });

TAMBER_CONFORMANCE_ROW(
    NiScreenGeometry, [] { return Objects{NiObjectPtr(new NiScreenGeometry(MakeScreenData()))}; },
    [](NiObject* p) { static_cast<NiScreenGeometry*>(p)->SetTranslate(NiPoint3(0, 0, 1)); });

NiLinesData* MakeLinesData()
{
    return new NiLinesData(5, Copy<NiPoint3>({NiPoint3(0, 0, 0), NiPoint3(1, 0, 0),
                                              NiPoint3(2, 0, 0), NiPoint3(3, 0, 0),
                                              NiPoint3(4, 0, 0)}),
                           nullptr, nullptr, 0, 0, nullptr);
}

TAMBER_CONFORMANCE_ROW(
    NiLinesData, [] { return Objects{NiObjectPtr(MakeLinesData())}; },
    [](NiObject* p) { static_cast<NiLinesData*>(p)->GetFlags()[0] = 0; });

TAMBER_CONFORMANCE_ROW(
    NiLines, [] { return Objects{NiObjectPtr(new NiLines(MakeLinesData()))}; },
    [](NiObject* p) { static_cast<NiLines*>(p)->SetTranslate(NiPoint3(0, 0, 1)); });

// bMeshes picks the class that is created, though the return type is the base; a caller's
// static_cast to NiParticleMeshesData is valid only if it passed true. Two of the three particles
// are active, so slot 1, which gets radius 2, is the last active one.
NiParticlesData* MakeParticlesData(bool bMeshes = false)
{
    NiPoint3* pkPoints = Copy<NiPoint3>({NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(2, 0, 0)});
    Quaternion* pkRotations = Copy<Quaternion>({Quaternion(1, 0, 0, 0), Quaternion(0, 1, 0, 0),
                                               Quaternion(0, 0, 1, 0)});
    NiParticlesData* pkData =
        bMeshes ? new NiParticleMeshesData(3, pkPoints, nullptr, nullptr, pkRotations)
                : new NiParticlesData(3, pkPoints, nullptr, nullptr, pkRotations);
    pkData->GetRadii()[1] = 2.0f;
    pkData->SetActiveVertexCount(2);
    return pkData;
}

TAMBER_CONFORMANCE_ROW(
    NiParticlesData, [] { return Objects{NiObjectPtr(MakeParticlesData())}; },
    [](NiObject* p) { static_cast<NiParticlesData*>(p)->GetSizes()[0] = 3.0f; });

TAMBER_CONFORMANCE_ROW(
    NiParticles, [] { return Objects{NiObjectPtr(new NiParticles(MakeParticlesData()))}; },
    [](NiObject* p) { static_cast<NiParticles*>(p)->SetTranslate(NiPoint3(0, 0, 1)); });

TAMBER_CONFORMANCE_ROW(
    NiParticleMeshesData,
    []
    {
        NiParticleMeshesData* pkData = static_cast<NiParticleMeshesData*>(MakeParticlesData(true));
        NiNode* pkMesh = new NiNode;
        pkMesh->SetName("mesh");
        // The second lambda renames this node and leaves the data block alone, so the change sits
        // in an object reached through the data.
        pkData->SetMesh(0, pkMesh);
        return Objects{NiObjectPtr(pkData)};
    },
    [](NiObject* p) { static_cast<NiParticleMeshesData*>(p)->GetMesh(0)->SetName("other"); });

TAMBER_CONFORMANCE_ROW(
    NiParticleMeshes,
    []
    {
        return Objects{NiObjectPtr(new NiParticleMeshes(
            static_cast<NiParticleMeshesData*>(MakeParticlesData(true))))};
    },
    [](NiObject* p) { static_cast<NiParticleMeshes*>(p)->SetTranslate(NiPoint3(0, 0, 1)); });

class GeometryTest : public ::testing::Test
{
protected:
    void SetUp() override { scenetest::EnsureSceneClasses(); }
};

// ---- geometry data -----------------------------------------------------------------------

TEST_F(GeometryTest, DataArraysBoundsAndTextureSets)
{
    NiTriShapeDataPtr spData = MakeSquareData();
    EXPECT_EQ(spData->GetTextureSetCount(), 1);
    EXPECT_NE(spData->GetTextureSet(0), nullptr);
    EXPECT_EQ(spData->GetTextureSet(1), nullptr) << "n equal to the set count";
    // Half the diagonal of the unit square is about 0.707, so a sphere around all four corners
    // cannot have a radius below 0.7.
    EXPECT_GT(spData->GetBound().GetRadius(), 0.7f);

    const NiPoint2 akSet[4] = {NiPoint2(9, 9), NiPoint2(8, 8), NiPoint2(7, 7), NiPoint2(6, 6)};
    spData->AppendTextureSet(akSet);
    ASSERT_EQ(spData->GetTextureSetCount(), 2);
    EXPECT_EQ(spData->GetTextureSet(0)[1], NiPoint2(1, 0)) << "the first set kept";
    EXPECT_EQ(spData->GetTextureSet(1)[3], NiPoint2(6, 6));

    // Changes are flagged in the low bits; the consistency lives in the high four.
    spData->FlagAsChanged(0xFFFF);
    // The request sets all sixteen bits; the top four are masked off, leaving 0x0FFF, and the
    // STATIC value kept there survives.
    EXPECT_EQ(spData->GetChangeFlags(), 0x0FFF);
    EXPECT_EQ(spData->GetConsistency(), NiGeometryData::CONSISTENCY_STATIC);

    // No positions: a zero bound; ids differ per object.
    NiGeometryDataPtr spEmpty = new NiTriShapeData;
    EXPECT_EQ(spEmpty->GetBound(), BoundingSphere());
    EXPECT_NE(spEmpty->GetDataID(), spData->GetDataID());

    // Switching to three vectors per vertex keeps the normals, clears the rest.
    spData->CalculateNormals();
    spData->ChangeNormalBinormalTangentMethod(1);
    EXPECT_EQ(spData->GetNormalVectorsPerVertex(), 3u);
    EXPECT_NEAR(spData->GetNormals()[0].z, 1.0f, 0.01f);
    // Four vertices with three vectors each make twelve entries. The first four stay the normals,
    // so index 4 is the first cleared one.
    EXPECT_EQ(spData->GetNormals()[4], NiPoint3::ZERO);
}

TEST_F(GeometryTest, SortVerticesOrdersByPositionAndGivesTheInverse)
{
    // Sorting goes by x, then y: vertex 2 at (0,0,5) comes first, the equal points 1 and 3 follow,
    // and vertex 0 at (2,0,0) is last. The order inside the equal pair is left unchecked. kOrder
    // maps a sorted place to a vertex and kPosition a vertex to its place, so one undoes the
    // other.
    NiTriShapeDataPtr spData = new NiTriShapeData(
        4, Copy<NiPoint3>({NiPoint3(2, 0, 0), NiPoint3(0, 1, 0), NiPoint3(0, 0, 5), NiPoint3(0, 1, 0)}),
        nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
    std::array<uint32_t, 4> kOrder{}, kPosition{};
    spData->SortVertices(0x1, kOrder.data(), kPosition.data());
    EXPECT_EQ(kOrder[0], 2u);
    EXPECT_EQ(kOrder[3], 0u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(kOrder[kPosition[i]], i);
}

TEST_F(GeometryTest, SharedDataAndTheHandOffToTheRenderer)
{
    RecordingRenderer kRenderer;
    NiTriShapeDataPtr spData = MakeSquareData();
    NiTriShapePtr spA = new NiTriShape(spData);
    NiTriShapePtr spB = new NiTriShape(spData);
    spA->SetModelData(nullptr);
    EXPECT_EQ(spA->GetModelData(), spData) << "null is ignored";
    NiTriShapePtr spClone = static_cast<NiTriShape*>(spA->Clone());
    EXPECT_EQ(spClone->GetModelData(), spData) << "clones share the data";
    EXPECT_EQ(spB->GetModelData(), spData);

    // Consistency from controllers and the renderer's skinning capability.
    spA->SetConsistencyFromControllers(false);
    EXPECT_EQ(spData->GetConsistency(), NiGeometryData::CONSISTENCY_STATIC);
    // Without a skin, false left the data STATIC. A skin instance together with true makes it
    // VOLATILE, and because the data object is shared, the change counts for spB and spClone too.
    spA->SetSkinInstance(new NiSkinInstance);
    spA->SetConsistencyFromControllers(true);
    EXPECT_EQ(spData->GetConsistency(), NiGeometryData::CONSISTENCY_VOLATILE);
}

TEST_F(GeometryTest, ApplyTransformBakesIntoTheData)
{
    NiTriShapePtr spShape = new NiTriShape(MakeSquareData());
    spShape->CalculateNormals();
    Matrix33 kRotate;
    // A quarter turn takes (1,0,0) to (0,1,0) or (0,-1,0), depending on the turning sense, and the
    // translation then gives x = 10; fabs accepts both senses. In the same way the bound's centre
    // lands at x = 9.5 or 10.5, hence the tolerance of 0.51.
    kRotate.MakeZRotation(1.5707964f);
    spShape->ApplyTransform(kRotate, NiPoint3(10, 0, 0), false);
    const NiPoint3& kP = spShape->GetModelData()->GetVertices()[1]; // (1, 0, 0)
    EXPECT_NEAR(kP.x, 10.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(kP.y), 1.0f, 1e-5f);
    EXPECT_NEAR(spShape->GetModelData()->GetNormals()[0].z, 1.0f, 1e-3f);
    EXPECT_NEAR(spShape->GetModelData()->GetBound().GetCenter().x, 10.0f, 0.51f);
}

// ---- triangles and strips ------------------------------------------------------------------

TEST_F(GeometryTest, StripTrianglesKeepTheirWindingAndSkipShortStrips)
{
    NiTriStripsDataPtr spA = MakeStripData();
    NiTriStripsDataPtr spB = MakeStripData();
    // Odd triangles swap their first two indices to keep the winding: entries 1,2,3 of the first
    // strip read as 2,1,3. The second strip adds no triangle.
    const std::array<std::array<uint16_t, 3>, 3> kExpected = {
        {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}};
    // In order, backwards and alternating between two objects (the cursor cache resets).
    for (int iPass = 0; iPass < 3; ++iPass)
    {
        for (uint16_t t = 0; t < 3; ++t)
        {
            // Pass 0 counts 0,1,2 and pass 1 counts 2,1,0, both leaving the inner loop after spA.
            // Pass 2 asks both objects for the same triangle in turn, so a position remembered for
            // one must not answer for the other.
            const uint16_t usT = iPass == 1 ? static_cast<uint16_t>(2 - t) : t;
            for (NiTriStripsData* pkData : {static_cast<NiTriStripsData*>(spA), static_cast<NiTriStripsData*>(spB)})
            {
                uint16_t a, b, c;
                pkData->GetTriangleIndices(usT, a, b, c);
                EXPECT_EQ((std::array<uint16_t, 3>{a, b, c}), kExpected[usT]) << usT;
                if (iPass != 2)
                    break;
            }
        }
    }
    uint16_t usStrips;
    const uint16_t* pusLengths;
    const uint16_t* pusIndices;
    uint32_t uiCount;
    spA->GetStripData(usStrips, pusLengths, pusIndices, uiCount);
    EXPECT_EQ(usStrips, 2);
    EXPECT_EQ(uiCount, 7u);

    NiTriStripsPtr spStrips = new NiTriStrips(spA);
    // Triangle 1 is 2,1,3, so p0 is vertex 2 at (1,0,0) and p1 is vertex 1 at (0,1,0). Valid
    // numbers run from 0 to 2, so asking for 3 returns false.
    NiPoint3 *p0, *p1, *p2;
    ASSERT_TRUE(spStrips->GetTriangleVertices(1, p0, p1, p2));
    EXPECT_EQ(*p0, NiPoint3(1, 0, 0));
    EXPECT_EQ(*p1, NiPoint3(0, 1, 0));
    EXPECT_FALSE(spStrips->GetTriangleVertices(3, p0, p1, p2));
}

TEST_F(GeometryTest, NormalsOfListsAndStripsSkipDegenerateTriangles)
{
    // A square plus a degenerate triangle that repeats an index and points elsewhere.
    NiTriShapeDataPtr spData = new NiTriShapeData(
        5, Copy<NiPoint3>({NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(1, 1, 0),
                           NiPoint3(0, 1, 0), NiPoint3(0, 0, 7)}),
        nullptr, nullptr, nullptr, 0, 0, 3, Copy<uint16_t>({0, 1, 2, 0, 2, 3, 4, 4, 1}));
    // Triangle 4,4,1 has no area and so no direction: vertex 4, used by it alone, keeps a zero
    // normal, and vertex 1 keeps the square's +z.
    spData->CalculateNormals();
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(spData->GetNormals()[i].z, 1.0f, 0.01f) << i;
    EXPECT_EQ(spData->GetNormals()[4], NiPoint3::ZERO);
    EXPECT_TRUE(spData->GetChangeFlags() & NiGeometryData::NORMAL_MASK);

    NiTriStripsDataPtr spStrips = MakeStripData();
    // These triangles wind clockwise seen from +z, so the raw z may be negative; only its size and
    // common sign are checked. Without the swap on odd triangles, neighbouring normals could
    // cancel out.
    spStrips->CalculateNormals();
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(std::fabs(spStrips->GetNormals()[i].z), 1.0f, 0.01f) << i;
    // Every strip triangle winds the same way: the normals agree in sign.
    EXPECT_GT(spStrips->GetNormals()[0].z * spStrips->GetNormals()[4].z, 0.0f);
}

TEST_F(GeometryTest, SharedNormalsWeldAcrossSeams)
{
    NiTriShapeDataPtr spData = MakeSquareData();
    const uint16_t* pus = nullptr;
    spData->SetSharedNormal(3, 3);
    EXPECT_EQ(spData->GetSharedNormalTableSize(), 0) << "a = b changes nothing";
    // Welding 1 to 2 and then 2 to 3 also joins 1 and 3, so the three vertices form one group and
    // each lists the other two. The lists are sorted before comparing, so their order does not
    // matter.
    spData->SetSharedNormal(1, 2);
    spData->SetSharedNormal(2, 3);
    for (uint16_t v : {1, 2, 3})
    {
        ASSERT_EQ(spData->GetSharedNormals(v, pus), 2) << v;
        std::vector<uint16_t> kList(pus, pus + 2);
        std::sort(kList.begin(), kList.end());
        std::vector<uint16_t> kExpected;
        for (uint16_t w : {1, 2, 3})
            if (w != v)
                kExpected.push_back(w);
        EXPECT_EQ(kList, kExpected) << v;
    }
    // Repeating a pair changes nothing.
    spData->SetSharedNormal(3, 1);
    EXPECT_EQ(spData->GetSharedNormals(3, pus), 2);
    EXPECT_EQ(spData->GetSharedNormals(0, pus), 0);

    // Many welds over few vertices: the pool grows chunk by chunk and every list stays whole.
    NiTriShapeDataPtr spWide = new NiTriShapeData(
        8, new NiPoint3[8], nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
    // Welding 0 to each of 1 to 7 puts all eight vertices in one group, so each list ends with 8 -
    // 1 = 7 entries.
    for (uint16_t v = 1; v < 8; ++v)
        spWide->SetSharedNormal(0, v);
    for (uint16_t v = 0; v < 8; ++v)
        EXPECT_EQ(spWide->GetSharedNormals(v, pus), 7) << v;
}

// The bytes of a saved object with its trailing top-level list (count 1, id 0) split off.
std::vector<uint8_t> Saved(NiObject* pkObject)
{
    std::vector<uint8_t> kBytes;
    // The stream is returned whole, with the 8-byte top-level list still at its end, so callers
    // subtract 8 before they work back to a field.
    scenetest::RoundTrip({pkObject}, &kBytes);
    return kBytes;
}

// Overwrites two bytes in the host's byte order. memcpy also works at an unaligned offset, but
// there is no range check: uiOffset + 2 must not exceed the size.
void PutU16(std::vector<uint8_t>& kBytes, size_t uiOffset, uint16_t usValue)
{
    std::memcpy(kBytes.data() + uiOffset, &usValue, 2);
}

TEST_F(GeometryTest, DamagedTriangleFilesAreRefused)
{
    // Triangle list: the last index sits before the shared-normal count and the top list.
    {
        NiTriShapeDataPtr spData = MakeSquareData();
        std::vector<uint8_t> kBytes = Saved(spData);
        ASSERT_FALSE(scenetest::LoadFile(kBytes).empty());
        // Counted back from the end: 8 bytes of top-level list, 2 for the shared-normal count and
        // 2 for the last index itself. Writing 4 there goes one past 3, the highest valid index
        // for four vertices.
        const size_t uiLastIndex = kBytes.size() - 8 - 2 - 2;
        PutU16(kBytes, uiLastIndex, 4);
        std::string kError;
        EXPECT_TRUE(scenetest::LoadFile(kBytes, &kError).empty());
        EXPECT_NE(kError.find("vertex count"), std::string::npos) << kError;
    }
    // Strips: a length of 1, an index beyond the vertices, lengths that do not add up.
    NiTriStripsDataPtr spStrips = MakeStripData();
    const std::vector<uint8_t> kGood = Saved(spStrips);
    ASSERT_FALSE(scenetest::LoadFile(kGood).empty());
    // Seven 2-byte indices end the strip data, with one byte before them and the two 2-byte
    // lengths before that. The patches below change the second length from 2 to 1, the fourth
    // index from 3 to 5 (0 to 4 are valid), and the first length from 5 to 4, which gives 2
    // triangles where the file says 3.
    const size_t uiLists = kGood.size() - 8 - 7 * 2;
    const size_t uiLengths = uiLists - 1 - 2 * 2;
    struct Case
    {
        size_t m_uiOffset;
        uint16_t m_usValue;
        const char* m_pcWhy;
    };
    for (const Case& kCase : {Case{uiLengths + 2, 1, "fewer than two"},
                              Case{uiLists + 6, 5, "vertex count"},
                              Case{uiLengths, 4, "triangle count"}})
    {
        // Each case starts from a fresh copy of the good bytes, so one patch cannot cause the
        // failure of the next.
        std::vector<uint8_t> kBytes = kGood;
        PutU16(kBytes, kCase.m_uiOffset, kCase.m_usValue);
        std::string kError;
        EXPECT_TRUE(scenetest::LoadFile(kBytes, &kError).empty()) << kCase.m_pcWhy;
        EXPECT_NE(kError.find(kCase.m_pcWhy), std::string::npos) << kError;
    }
}

TEST_F(GeometryTest, LoadedSharedNormalSetLargerThanTwiceTheFirstChunkFits)
{
    // One set of three indices: the first chunk holds one index (the set count), so the new
    // chunk must be sized by the request.
    NiTriShapeDataPtr spData = MakeSquareData();
    std::vector<uint8_t> kBytes = Saved(spData);
    // The set count is the last 2-byte field before the 8-byte tail. Five values replace it: 1
    // set, of length 3, holding 1, 2 and 3. The file thus grows by 10 - 2 = 8 bytes, and the set
    // is read back as that of vertex 0.
    const size_t uiSets = kBytes.size() - 8 - 2;
    const uint16_t ausSet[5] = {1, 3, 1, 2, 3};
    kBytes.erase(kBytes.begin() + uiSets, kBytes.begin() + uiSets + 2);
    kBytes.insert(kBytes.begin() + uiSets, reinterpret_cast<const uint8_t*>(ausSet),
                  reinterpret_cast<const uint8_t*>(ausSet) + sizeof(ausSet));
    const auto kObjects = scenetest::LoadFile(kBytes);
    ASSERT_EQ(kObjects.size(), 1u);
    NiTriShapeData* pkLoaded = NiDynamicCast(NiTriShapeData, static_cast<NiObject*>(kObjects[0]));
    ASSERT_NE(pkLoaded, nullptr);
    const uint16_t* pus = nullptr;
    ASSERT_EQ(pkLoaded->GetSharedNormals(0, pus), 3);
    EXPECT_EQ(pus[2], 3);
}

// ---- skinning -----------------------------------------------------------------------------

TEST_F(GeometryTest, DeformWithAStrideLeavesTheGapsAlone)
{
    NiPoint3 akSource[3] = {NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0)};
    NiPoint3 akNormals[3] = {NiPoint3(0, 0, 1), NiPoint3(0, 0, 1), NiPoint3(0, 0, 1)};
    NiNodePtr spRoot = new NiNode;
    NiNode* pkBone0 = new NiNode;
    NiNode* pkBone1 = new NiNode;
    spRoot->AttachChild(pkBone0);
    spRoot->AttachChild(pkBone1);
    pkBone1->SetTranslate(NiPoint3(0, 0, -1)); // undoes the bone's skin-to-bone offset
    // Update has to run after the bone is moved and before Deform, so that the world transforms
    // include the new translation.
    spRoot->Update(0.0f);
    NiSkinInstancePtr spSkin = new NiSkinInstance;
    spSkin->SetSkinData(MakeSkinData(akSource));
    spSkin->SetRootParent(spRoot);
    spSkin->SetBone(0, pkBone0);
    spSkin->SetBone(1, pkBone1);

    struct Vertex
    {
        NiPoint3 m_kPosition;
        NiPoint3 m_kNormal;
        float m_afGap[2];
    };
    static_assert(sizeof(Vertex) == 32);
    Vertex akOut[3];
    for (Vertex& k : akOut)
        k.m_afGap[0] = k.m_afGap[1] = 42.0f;
    // Each vertex should come back where it started: bone 1's translation cancels its offset, and
    // for vertex 1 the two halves 0.5 * (1,0,0) add up to (1,0,0). The stride is in bytes, from
    // one Vertex to the next, and serves positions and normals alike.
    spSkin->Deform(akSource, akNormals, 3, &akOut[0].m_kPosition, &akOut[0].m_kNormal, nullptr,
                   nullptr, sizeof(Vertex));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR((akOut[i].m_kPosition - akSource[i]).Length(), 0.0f, 1e-5f) << i;
        EXPECT_NEAR(akOut[i].m_kNormal.z, 1.0f, 0.01f) << i;
        EXPECT_EQ(akOut[i].m_afGap[0], 42.0f);
        EXPECT_EQ(akOut[i].m_afGap[1], 42.0f);
    }

    BoundingSphere kBound;
    ASSERT_TRUE(spSkin->UpdateModelBound(kBound));
    EXPECT_GT(kBound.GetRadius(), 0.4f);
}

// Vertices 0..5: triangle (0,1,2) uses bones {1,2}, triangle (3,4,5) bones {2,3}.
NiTriShapeData* TwoTriangleMesh()
{
    return new NiTriShapeData(
        6, Copy<NiPoint3>({NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0), NiPoint3(5, 0, 0),
                           NiPoint3(6, 0, 0), NiPoint3(5, 1, 0)}),
        nullptr, nullptr, nullptr, 0, 0, 2, Copy<uint16_t>({0, 1, 2, 3, 4, 5}));
}

// Bone 0 has no weights and a count of 0. Vertex 1 is split between bones 1 and 2, vertex 3 has
// 0.25 on bone 2 and 0.75 on bone 3, and the others hang on a single bone, so each vertex sums to
// 1.
NiSkinData* FourBoneSkin()
{
    NiSkinData::SkinBoneData* pkBones = new NiSkinData::SkinBoneData[4];
    auto kSet = [&](int b, std::initializer_list<NiSkinData::SkinWeight> kW)
    {
        pkBones[b].m_pkWeights = Copy<NiSkinData::SkinWeight>(kW);
        pkBones[b].m_usVerts = static_cast<uint16_t>(kW.size());
    };
    kSet(0, {});
    kSet(1, {{0, 1.0f}, {1, 0.5f}});
    kSet(2, {{1, 0.5f}, {2, 1.0f}, {3, 0.25f}});
    kSet(3, {{3, 0.75f}, {4, 1.0f}, {5, 1.0f}});
    return new NiSkinData(4, pkBones, SpatialTransform(), nullptr);
}

TEST_F(GeometryTest, PartitionsMergeWhenTheUnionFits)
{
    NiTriShapeDataPtr spMesh = TwoTriangleMesh();
    NiSkinDataPtr spSkin = FourBoneSkin();

    NiSkinPartitionPtr spMerged = new NiSkinPartition;
    // The two numbers limit the bones per partition and per vertex. The triangles need {1,2} and
    // {2,3}; their union has three bones and fits the limit of 3, so one partition with 3 + 3 = 6
    // vertices remains. Under the limit of 2 used below it does not fit, and the two stay apart.
    ASSERT_TRUE(spMerged->MakePartitions(spMesh, spSkin, 3, 3, false));
    ASSERT_EQ(spMerged->GetPartitionCount(), 1u);
    const NiSkinPartition::SkinPartitionRecord& kOne = spMerged->GetPartitions()[0];
    EXPECT_EQ(kOne.m_usBones, 3);
    EXPECT_EQ(kOne.m_usVertices, 6);
    EXPECT_EQ(kOne.m_usBonesPerVertex, 3) << "palette mode";
    // Vertex 1: bones 1 and 2 half each, bone 3 zero.
    EXPECT_FLOAT_EQ(kOne.m_pfWeights[1 * 3 + 0], 0.5f);
    // Weights lie vertex by vertex, m_usBonesPerVertex values each, so vertex 1 starts at 1 * 3 =
    // 3 and its third slot is index 5.
    EXPECT_FLOAT_EQ(kOne.m_pfWeights[1 * 3 + 2], 0.0f);

    NiSkinPartitionPtr spApart = new NiSkinPartition;
    ASSERT_TRUE(spApart->MakePartitions(spMesh, spSkin, 2, 1, false));
    ASSERT_EQ(spApart->GetPartitionCount(), 2u);
    // Per-vertex mode: one weight per vertex, the heaviest, renormalised to 1.
    const NiSkinPartition::SkinPartitionRecord& kFirst = spApart->GetPartitions()[0];
    EXPECT_EQ(kFirst.m_usBonesPerVertex, 1);
    ASSERT_NE(kFirst.m_pucBonePalette, nullptr);
    EXPECT_FLOAT_EQ(kFirst.m_pfWeights[0], 1.0f);
    EXPECT_EQ(kFirst.m_usBones, 2);
}

// ---- screen geometry ---------------------------------------------------------------------

TEST_F(GeometryTest, ScreenRectanglesBecomeFansOfTriangles)
{
    NiScreenGeometryDataPtr spData = new NiScreenGeometryData(true);
    // The arguments are left, top, width and height, so the far corner is (10 + 30, 20 + 40) =
    // (40, 60). The second rectangle starts at vertex 4, and its fan is the first one's indices
    // plus 4.
    EXPECT_EQ(spData->InsertRectangleElement(10, 20, 30, 40, nullptr, nullptr, 0), 0u);
    EXPECT_EQ(spData->InsertRectangleElement(0, 0, 1, 1, nullptr, nullptr, 0), 1u);
    spData->RebuildArrays();
    ASSERT_EQ(spData->GetActiveVertexCount(), 8);
    const NiPoint3* pk = spData->GetVertices();
    EXPECT_EQ(pk[0], NiPoint3(10, 20, 0));
    EXPECT_EQ(pk[1], NiPoint3(10, 60, 0));
    EXPECT_EQ(pk[2], NiPoint3(40, 60, 0));
    EXPECT_EQ(pk[3], NiPoint3(40, 20, 0));
    ASSERT_EQ(spData->GetTriangleCount(), 4);
    const std::vector<uint16_t> kList(spData->GetTriList(), spData->GetTriList() + 12);
    EXPECT_EQ(kList, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));

    // A two-point element adds no triangle and takes no index from its neighbours.
    spData->InsertPolygonElement(2, Copy<NiPoint2>({NiPoint2(0, 0), NiPoint2(1, 1)}), nullptr,
                                 nullptr, 0);
    spData->InsertRectangleElement(100, 100, 1, 1, nullptr, nullptr, 0);
    spData->RebuildArrays();
    // Vertices: 4 + 4 + 2 + 4 = 14. Triangles: 2 + 2 + 0 + 2 = 6. The last rectangle starts at
    // vertex 10, so its second triangle, number 5, is 10,12,13.
    EXPECT_EQ(spData->GetActiveVertexCount(), 14);
    ASSERT_EQ(spData->GetTriangleCount(), 6);
    uint16_t a, b, c;
    spData->GetTriangleIndices(5, a, b, c);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(c, 13);

    // Removing keeps the larger arrays; fill holes reuses the empty slot.
    EXPECT_TRUE(spData->RemoveElement(1));
    EXPECT_FALSE(spData->RemoveElement(1));
    // Without element 1 there are 14 - 4 = 10 active vertices and 6 - 2 = 4 triangles.
    // GetVertexCount still gives the array size, so readers must go by the active count.
    spData->RebuildArrays();
    EXPECT_EQ(spData->GetVertexCount(), 14);
    EXPECT_EQ(spData->GetActiveVertexCount(), 10);
    EXPECT_EQ(spData->GetTriangleCount(), 4);
    spData->SetFillHoles(true);
    EXPECT_EQ(spData->InsertRectangleElement(0, 0, 1, 1, nullptr, nullptr, 0), 1u);
}

TEST_F(GeometryTest, ScreenFractionsScaleToTheRenderTarget)
{
    // Coordinates are fractions of the render target here: 0.5 * 800 = 400 and 0.5 * 600 = 300.
    // The renderer is made first because its size has to be known when RebuildArrays turns
    // fractions into pixels.
    RecordingRenderer kRenderer(800, 600);
    NiScreenGeometryDataPtr spData = new NiScreenGeometryData(false);
    spData->InsertPolygonElement(
        3, Copy<NiPoint2>({NiPoint2(0.5f, 0.5f), NiPoint2(1, 0.5f), NiPoint2(1, 1)}), nullptr,
        nullptr, 0);
    spData->RebuildArrays();
    EXPECT_EQ(spData->GetVertices()[0], NiPoint3(400, 300, 0));
}

TEST_F(GeometryTest, ScreenElementPoolGrowsInDoublingBlocks)
{
    // The pool is shared, so it is destroyed and created anew; otherwise growth caused by other
    // tests would change the counts below.
    ScreenElementPool::Destroy();
    ScreenElementPool::Create();
    ScreenElementPool& kPool = ScreenElementPool::Get();
    std::vector<ScreenElement*> kTaken;
    for (int i = 0; i < 9; ++i)
        kTaken.push_back(kPool.Take());
    // The first block covers eight elements. The ninth comes from a new block of 16, which leaves
    // 16 - 1 = 15 free, and the next block would hold 32.
    EXPECT_EQ(kPool.GetFreeCount(), 15u) << "the ninth made a block of 16";
    EXPECT_EQ(kPool.GetChunkSize(), 32u);
    kPool.GiveBack(kTaken[0]);
    kPool.GiveBack(kTaken[0]);
    EXPECT_EQ(kPool.GetFreeCount(), 16u) << "given back once";
    for (size_t i = 1; i < kTaken.size(); ++i)
        kPool.GiveBack(kTaken[i]);
}

// ---- lines and particles ------------------------------------------------------------------

TEST_F(GeometryTest, LinesJoinEvenVerticesByDefault)
{
    NiLinesDataPtr spData = MakeLinesData();
    EXPECT_EQ(std::vector<uint8_t>(spData->GetFlags(), spData->GetFlags() + 5),
              (std::vector<uint8_t>{1, 0, 1, 0, 1}))
        << "vertex 4 has no successor to join";
}

TEST_F(GeometryTest, ParticlesActiveCountAndRemoval)
{
    NiParticlesDataPtr spData = new NiParticlesData(
        5, Copy<NiPoint3>({NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(2, 0, 0),
                           NiPoint3(3, 0, 0), NiPoint3(4, 0, 0)}),
        nullptr, nullptr, nullptr);
    EXPECT_EQ(spData->GetConsistency(), NiGeometryData::CONSISTENCY_VOLATILE);
    spData->SetActiveVertexCount(1000);
    EXPECT_EQ(spData->GetActiveVertexCount(), 5);
    spData->GetRadii()[4] = 9.0f;
    // The last active particle fills the gap: vertex 4 moves to slot 2 with its radius of 9, and
    // the count drops to 4. Removal thus changes the order, so an index kept from before it may
    // mean another particle.
    spData->RemoveParticle(2);
    EXPECT_EQ(spData->GetActiveVertexCount(), 4);
    EXPECT_EQ(spData->GetVertices()[2], NiPoint3(4, 0, 0));
    EXPECT_EQ(spData->GetRadii()[2], 9.0f);
}

TEST_F(GeometryTest, LinesAndParticlesKeepOnlyTheLights)
{
    // In spite of the variable's name the set holds a point light and nothing else, so LightsOnly
    // has nothing to drop.
    DynamicEffectSet* pkMixed = new DynamicEffectSet;
    NiPointLightPtr spLight = new NiPointLight;
    pkMixed->Add(spLight);
    NiPointer<DynamicEffectSet> spMixed = pkMixed;
    // Lights only: the set itself is shared.
    EXPECT_EQ(NiLines::LightsOnly(spMixed), static_cast<DynamicEffectSet*>(spMixed));
    EXPECT_EQ(NiLines::LightsOnly(nullptr), nullptr);
}

TEST_F(GeometryTest, ParticleMeshesFollowTheirParticles)
{
    NiParticleMeshesDataPtr spData =
        static_cast<NiParticleMeshesData*>(MakeParticlesData(true));
    NiNode* pkMesh = new NiNode;
    // Slot 1 is active and has position (1,0,0) and radius 2, which UpdateMeshTransforms passes on
    // to the node as translation and scale.
    spData->SetMesh(1, pkMesh);
    spData->UpdateMeshTransforms();
    EXPECT_EQ(pkMesh->GetTranslate(), NiPoint3(1, 0, 0));
    EXPECT_FLOAT_EQ(pkMesh->GetScale(), 2.0f);
    EXPECT_TRUE(spData->GetMeshesChanged());
}

TEST_F(GeometryTest, ParticleMeshesInsideTheirOwnMeshNodeAreRefused)
{
    const int32_t iLive = NiRefObject::GetTotalObjectCount();
    std::vector<uint8_t> kBytes;
    {
        NiParticleMeshesData* pkData = static_cast<NiParticleMeshesData*>(MakeParticlesData(true));
        NiPointer<NiParticleMeshes> spParticles = new NiParticleMeshes(pkData);
        NiNode* pkMesh = new NiNode;
        pkMesh->AttachChild(spParticles); // one level below the mesh node
        pkData->SetMesh(0, pkMesh);
        // Saving works; the load refuses the file and frees what it made.
        EXPECT_TRUE(filetest::RoundTrip({spParticles}, &kBytes).empty());
        // The particles hold the data, the data holds the mesh node and the node holds the
        // particles. Reference counts cannot free such a ring, so the child is detached before the
        // scope ends; without this the count check below would fail.
        pkMesh->DetachChild(spParticles);
    }
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iLive);
    ASSERT_FALSE(kBytes.empty());
    std::string kError;
    EXPECT_TRUE(filetest::LoadBytes(kBytes, &kError).empty());
    EXPECT_NE(kError.find("a particle mesh node leads back to its own data"), std::string::npos)
        << kError;
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iLive);
}
} // namespace

namespace
{
TEST_F(GeometryTest, AnimationsStartAndStopThroughPropertiesAndChildren)
{
    NiNodePtr spRoot = new NiNode;
    NiTriShape* pkShape = new NiTriShape(MakeSquareData());
    spRoot->AttachChild(pkShape);
    NiAlphaProperty* pkAlpha = new NiAlphaProperty;
    pkShape->AddProperty(pkAlpha);
    scenetest::CountingController* pkOnShape = new scenetest::CountingController;
    pkOnShape->SetTarget(pkShape);
    scenetest::CountingController* pkOnProperty = new scenetest::CountingController;
    pkOnProperty->SetTarget(pkAlpha);
    // Both controllers are stopped first, so that being active later shows the effect of
    // StartAnimations. That call gets just the root and must reach one controller through the
    // child and the other through the child's property.
    pkOnShape->Stop();
    pkOnProperty->Stop();

    NiTimeController::StartAnimations(spRoot, 0.0f);
    EXPECT_TRUE(pkOnShape->GetActive());
    EXPECT_TRUE(pkOnProperty->GetActive());
    NiTimeController::StopAnimations(spRoot);
    EXPECT_FALSE(pkOnShape->GetActive());
    EXPECT_FALSE(pkOnProperty->GetActive());
}
} // namespace
