// Collision data: the conformance table (save, load, compare, clone, viewer, no leaks), older
// file layouts and their mode conversion, damaged volume records, test kinds, the combination
// of contact callbacks, kept geometry data and the world vertex arrays.
#include "engine/collision/tests/CollisionTestSupport.h"

#include "engine/main/tests/ConformanceRunner.h"

#include "engine/collision/BoxVolume.h"
#include "engine/collision/NiCollisionData.h"
#include "engine/collision/OrientedBoxTree.h"
#include "engine/collision/SphereVolume.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/NiTriStrips.h"
#include "engine/main/NifStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace conformance
{
// The table is a static inside the function, so it is built at the first call. Rows can then be
// added during static initialisation without depending on the order in which namespace-scope
// objects are constructed.
std::vector<Row>& Rows()
{
    static std::vector<Row> s_kRows;
    return s_kRows;
}
} // namespace conformance

namespace
{
using colltest::FileBytes;
using conformance::Objects;
using conformance::Row;
using CD = NiCollisionData;

constexpr uint32_t V(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return NifStream::MakeVersion(a, b, c, d);
}

// The first lambda builds the data with its node, the second changes one property, swapping the
// sphere for a box. PROPAGATE_ON_SUCCESS differs from the PROPAGATE_ALWAYS that new data starts
// with, so a mode lost on the way would be noticed.
TAMBER_CONFORMANCE_ROW(
    NiCollisionData,
    []
    {
        NiNodePtr spNode = new NiNode;
        spNode->SetName("holder");
        NiCollisionDataPtr sp = new NiCollisionData(spNode);
        sp->SetCollisionMode(CD::USE_ABV);
        sp->SetPropagationMode(CD::PROPAGATE_ON_SUCCESS);
        sp->SetModelABV(new SphereVolume(2.0f, NiPoint3(1, 2, 3)));
        // The data comes first, as the changing lambda casts its object to NiCollisionData. The
        // node goes out beside it so that both ends of their link are part of the row.
        return Objects{sp, spNode};
    },
    [](NiObject* p) { static_cast<NiCollisionData*>(p)->SetModelABV(new BoxVolume); });
// The second row attaches the data to a mesh instead of a node, with a triangle-based mode and no
// model volume. Its change touches only the collision mode.
TAMBER_CONFORMANCE_ROW(
    NiCollisionData,
    []
    {
        NiTriShapePtr spShape = colltest::MakeBoxMesh(NiPoint3::ZERO, 1.0f);
        NiCollisionDataPtr sp = new NiCollisionData(spShape);
        sp->SetCollisionMode(CD::USE_OBB);
        sp->SetPropagationMode(CD::PROPAGATE_NEVER);
        return Objects{sp, spShape};
    },
    [](NiObject* p) { static_cast<NiCollisionData*>(p)->SetCollisionMode(CD::USE_TRI); });

// A parameterised fixture: gtest makes a new instance and calls SetUp for each row of the table,
// so no row depends on another having run first.
class ConformanceTest : public ::testing::TestWithParam<Row>
{
protected:
    void SetUp() override { colltest::EnsureCollisionLibrary(); }
};

TEST_P(ConformanceTest, SaveLoadCompareCloneCompare)
{
    conformance::CheckRow(GetParam(), {});
}

INSTANTIATE_TEST_SUITE_P(Classes, ConformanceTest, ::testing::ValuesIn(conformance::Rows()),
                         conformance::RowName);

class CollisionDataTest : public ::testing::Test
{
protected:
    void SetUp() override { colltest::EnsureCollisionLibrary(); }
};

TEST_F(CollisionDataTest, ReadBackKeepsVolumeValuesAndTheWorldVolumeFollowsTheTransform)
{
    NiNodePtr spNode = new NiNode;
    NiCollisionDataPtr spData = new NiCollisionData(spNode);
    spData->SetCollisionMode(CD::USE_ABV);
    spData->SetModelABV(new SphereVolume(2.0f, NiPoint3(1, 0, 0)));

    // Only the node is passed in. The collision data has to be reached through the node's link,
    // saved with it and linked again on loading.
    const std::vector<NiObjectPtr> kLoaded = colltest::RoundTrip({spNode});
    ASSERT_EQ(kLoaded.size(), 1u);
    NiNode* pkNode = static_cast<NiNode*>(static_cast<NiObject*>(kLoaded[0]));
    CD* pkData = CD::Of(pkNode);
    ASSERT_NE(pkData, nullptr);
    // The original node is still alive here, so this also shows that the back link was set to the
    // loaded node and not left at the old one.
    EXPECT_EQ(pkData->GetSceneObject(), pkNode);
    ASSERT_NE(pkData->GetModelABV(), nullptr);
    const SphereVolume& kModel = static_cast<const SphereVolume&>(*pkData->GetModelABV());
    EXPECT_EQ(kModel.GetRadius(), 2.0f);
    EXPECT_POINT_NEAR(kModel.GetCenter(), NiPoint3(1, 0, 0), 0.0f);

    pkNode->SetTranslate(NiPoint3(0, 5, 0));
    pkNode->SetScale(3.0f);
    // The setters change only the local transform. Update carries it into the world transform and
    // from there into the world volume, so without this call the checks below would see old
    // values.
    pkNode->Update(0.0f);
    const SphereVolume& kWorld = static_cast<const SphereVolume&>(*pkData->GetWorldABV());
    // The scale applies to both the radius and the centre, and the translation comes after it: 2 *
    // 3 = 6, and 3 * (1,0,0) + (0,5,0) = (3,5,0).
    EXPECT_EQ(kWorld.GetRadius(), 6.0f);
    EXPECT_POINT_NEAR(kWorld.GetCenter(), NiPoint3(3, 5, 0), 1e-6f);
}

// A 10.0.1.5 file: a node whose collision data has the old propagation numbering and no
// collision-mode field.
std::vector<uint8_t> OldFile(int32_t iOldPropagation, bool bVolume)
{
    const uint32_t v = V(10, 0, 1, 5);
    FileBytes b;
    // The two names are the class table and {0, 1} gives each object its class, so the node is
    // object 0 and the collision data object 1. The links written below are these object indices.
    b.Header(v, {"NiNode", "NiCollisionData"}, {0, 1});
    // The value 0xFFFFFFFF stands for a null link, while the 0 before it is an empty list. Nothing
    // in the bytes marks the fields, so the order and width of every write must follow the layout
    // exactly.
    b.Object(v).Str("root").U32(0).U32(0xFFFFFFFF); // name, extra data, controller
    b.U16(0).F32(0).F32(0).F32(0);                  // flags, translation
    for (float f : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        b.F32(f);              // rotation
    b.F32(1.0f).U32(0).U32(1); // scale, properties, collision
    b.U32(0).U32(0);           // children, effects
    // The link 0 points back to the node. The old propagation number follows, then one byte that
    // says whether a volume record comes after it: kind 0 for a sphere, three floats for the
    // centre and the radius 1.5, 20 bytes in all.
    b.Object(v).U32(0).I32(iOldPropagation).U8(bVolume ? 1 : 0);
    if (bVolume)
        b.I32(0).F32(0).F32(0).F32(0).F32(1.5f);
    b.Roots({0});
    return b.m_k;
}

TEST_F(CollisionDataTest, OlderFilesConvertTheirPropagationModes)
{
    struct Case
    {
        int32_t iOld;
        bool bVolume;
        int32_t iPropagation;
        int32_t iMode;
    };
    // The old number carried both modes. Old 0 with a volume becomes USE_ABV and without one
    // USE_OBB, while 1 and 4 mean no test even when a volume is there. An unknown number such as 7
    // is kept as the propagation mode and also gets NOTEST.
    const Case akCases[] = {
        {0, false, CD::PROPAGATE_NEVER, CD::USE_OBB},
        {0, true, CD::PROPAGATE_NEVER, CD::USE_ABV},
        {1, true, CD::PROPAGATE_NEVER, CD::NOTEST},
        {2, true, CD::PROPAGATE_ON_SUCCESS, CD::USE_ABV},
        {3, false, CD::PROPAGATE_ALWAYS, CD::USE_OBB},
        {4, true, CD::PROPAGATE_ALWAYS, CD::NOTEST},
        {7, false, 7, CD::NOTEST},
    };
    for (const Case& k : akCases)
    {
        std::string kError;
        const std::vector<NiObjectPtr> kLoaded =
            colltest::LoadBytes(OldFile(k.iOld, k.bVolume), &kError);
        ASSERT_EQ(kLoaded.size(), 1u) << kError;
        CD* pkData = CD::Of(static_cast<NiAVObject*>(static_cast<NiObject*>(kLoaded[0])));
        ASSERT_NE(pkData, nullptr);
        EXPECT_EQ(pkData->GetPropagationMode(), k.iPropagation) << "old mode " << k.iOld;
        EXPECT_EQ(pkData->GetCollisionMode(), k.iMode) << "old mode " << k.iOld;
        // The volume has to survive even where the mode became NOTEST, as for the old modes 1 and
        // 4. Converting the mode must not throw it away.
        EXPECT_EQ(pkData->GetModelABV() != nullptr, k.bVolume);
    }
}

// A 5.0.0.6 file: the node's own record holds the old propagation mode in its flags and the
// bounding volume after its properties.
std::vector<uint8_t> OldestFile(uint16_t usOldPropagation, bool bVolume)
{
    const uint32_t v = V(5, 0, 0, 6);
    FileBytes b;
    b.Header(v, {"NiNode"}, {0});
    b.Object(v).Str("root").U32(0xFFFFFFFF).U32(0xFFFFFFFF); // name, extra data, controller
    // The propagation mode sits in the flags from bit 1 upwards, so mode 3 is stored as 6 and bit
    // 0 stays clear. The shift works on int, hence the cast back to 16 bits.
    b.U16(static_cast<uint16_t>(usOldPropagation << 1)).F32(0).F32(0).F32(0);
    for (float f : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        b.F32(f);
    b.F32(1.0f).F32(0).F32(0).F32(0).U32(0); // scale, velocity, properties
    b.U8(bVolume ? 1 : 0);
    if (bVolume)
        b.I32(0).F32(0).F32(0).F32(0).F32(1.5f);
    b.U32(0).U32(0); // children, effects
    b.Roots({0});
    return b.m_k;
}

TEST_F(CollisionDataTest, TheOldestFilesKeepTheirVolumeInTheSceneObject)
{
    struct Case
    {
        uint16_t usOld;
        bool bVolume;
        int32_t iPropagation;
        int32_t iMode;
    };
    const Case akCases[] = {
        {3, true, CD::PROPAGATE_ALWAYS, CD::USE_ABV},
        {1, false, CD::PROPAGATE_NEVER, CD::NOTEST},
        {0, true, CD::PROPAGATE_NEVER, CD::USE_ABV},
    };
    for (const Case& k : akCases)
    {
        std::string kError;
        const std::vector<NiObjectPtr> kLoaded =
            colltest::LoadBytes(OldestFile(k.usOld, k.bVolume), &kError);
        ASSERT_EQ(kLoaded.size(), 1u) << kError;
        NiAVObject* pkNode = static_cast<NiAVObject*>(static_cast<NiObject*>(kLoaded[0]));
        CD* pkData = CD::Of(pkNode);
        // The file contains no NiCollisionData object at all, so finding one here means that the
        // load made it from the node's own fields and attached it.
        ASSERT_NE(pkData, nullptr);
        EXPECT_EQ(pkData->GetSceneObject(), pkNode);
        EXPECT_EQ(pkData->GetPropagationMode(), k.iPropagation) << "old mode " << k.usOld;
        EXPECT_EQ(pkData->GetCollisionMode(), k.iMode) << "old mode " << k.usOld;
        ASSERT_EQ(pkData->GetModelABV() != nullptr, k.bVolume);
        if (k.bVolume)
        {
            EXPECT_EQ(static_cast<SphereVolume*>(pkData->GetModelABV())->GetRadius(), 1.5f);
        }
    }
    // A damaged old volume fails the load.
    std::vector<uint8_t> kDamaged = OldestFile(3, true);
    const int32_t iKind = 8;
    // Counted from the end: 8 bytes for the roots, 8 for the empty children and effects lists, and
    // the 20 bytes of the volume, whose first field is the kind. Any change to what OldestFile
    // writes after the volume flag moves this offset.
    std::memcpy(&kDamaged[kDamaged.size() - 8 - 8 - 20], &iKind, 4);
    EXPECT_TRUE(colltest::LoadBytes(kDamaged).empty());
}

TEST_F(CollisionDataTest, AVolumeOfUnknownKindFailsTheLoad)
{
    NiNodePtr spNode = new NiNode;
    NiCollisionDataPtr spData = new NiCollisionData(spNode);
    spData->SetModelABV(new SphereVolume(2.0f, NiPoint3::ZERO));
    std::vector<uint8_t> kBytes;
    // This both fills kBytes and proves that the undamaged file loads, so the failures below can
    // only come from the bytes changed there.
    ASSERT_EQ(colltest::RoundTrip({spNode}, &kBytes).size(), 1u);

    // The sphere record (kind 0, then 2.0) sits near the end; damage its kind.
    const uint8_t aucTwo[4] = {0x00, 0x00, 0x00, 0x40};
    auto it = std::search(kBytes.begin(), kBytes.end(), aucTwo, aucTwo + 4);
    ASSERT_NE(it, kBytes.end());
    // The match is the radius. Before it lie the centre with 12 bytes and the kind with 4, so the
    // kind starts 16 bytes back.
    const size_t uiKind = static_cast<size_t>(it - kBytes.begin()) - 16;
    for (int32_t iKind : {6, 9, -1})
    {
        // Each round damages a new copy, so one bad kind cannot hide behind the one before it.
        std::vector<uint8_t> kDamaged = kBytes;
        std::memcpy(&kDamaged[uiKind], &iKind, 4);
        std::string kError;
        EXPECT_TRUE(colltest::LoadBytes(kDamaged, &kError).empty()) << iKind;
        // An empty result alone could come from some other failure. The message shows that the
        // volume reader itself refused the record.
        EXPECT_NE(kError.find("Damaged"), std::string::npos) << kError;
    }
    // A record cut short.
    std::vector<uint8_t> kShort(kBytes.begin(), kBytes.begin() + static_cast<long>(uiKind) + 6);
    EXPECT_TRUE(colltest::LoadBytes(kShort).empty());
}

TEST_F(CollisionDataTest, PairTestKindsByModes)
{
    // The table is symmetric, so the order of the two modes makes no difference. Row and column 3
    // hold 10 throughout; the other pairs are numbered 0 to 9 along the upper half, for example
    // (1, 2) and (2, 1) are both 5.
    const int32_t aaiKind[5][5] = {{0, 1, 2, 10, 3},
                                   {1, 4, 5, 10, 6},
                                   {2, 5, 7, 10, 8},
                                   {10, 10, 10, 10, 10},
                                   {3, 6, 8, 10, 9}};
    for (int32_t a = 0; a < 5; ++a)
        for (int32_t b = 0; b < 5; ++b)
            EXPECT_EQ(CD::PairTestKind(a, b), aaiKind[a][b]) << a << ", " << b;
    EXPECT_EQ(CD::PairTestKind(8, 0), 0); // a key outside the table

    NiNodePtr spA = new NiNode;
    NiNodePtr spB = new NiNode;
    // Neither node has collision data, and the overload taking objects must answer NO_TEST for
    // that instead of reading modes that do not exist.
    EXPECT_EQ(CD::PairTestKind(spA, spB), CD::NO_TEST);
}

TEST_F(CollisionDataTest, ContactCallbacksCombineTheirAnswers)
{
    NiNodePtr spA = new NiNode;
    NiNodePtr spB = new NiNode;
    NiCollisionDataPtr spDataA = new NiCollisionData(spA);
    NiCollisionDataPtr spDataB = new NiCollisionData(spB);

    struct Case
    {
        int32_t iFirst, iSecond, iCombined;
    };
    // An answer of 1 from either side wins, then 2, and 0 is left only when both say 0. It is not
    // the larger number: 1 with 2 gives 1 in both orders.
    const Case akCases[] = {{0, 0, 0}, {1, 0, 1}, {1, 2, 1}, {2, 1, 1},
                            {2, 0, 2}, {0, 2, 2}, {0, 1, 1}, {2, 2, 2}};
    for (const Case& k : akCases)
    {
        std::vector<NiAVObject*> kSeen;
        // The lambdas hold references to k and kSeen of this round, so both callbacks are set
        // again in every round before they are invoked.
        spDataA->SetContactCallback(
            [&](ContactRecord& r)
            {
                kSeen.push_back(r.m_pkObjectA);
                return k.iFirst;
            });
        spDataB->SetContactCallback(
            [&](ContactRecord& r)
            {
                // The record is turned round for the second call, so each callback finds its own
                // object as A. That is why the second entry of kSeen is expected to be spB.
                kSeen.push_back(r.m_pkObjectA);
                return k.iSecond;
            });
        ContactRecord kRecord;
        kRecord.m_pkRootA = kRecord.m_pkObjectA = spA;
        kRecord.m_pkRootB = kRecord.m_pkObjectB = spB;
        EXPECT_EQ(CD::InvokeContactCallbacks(kRecord, CD::PROPAGATE_ALWAYS, CD::PROPAGATE_NEVER),
                  k.iCombined);
        // Both callbacks must run even when the first answers 1 and the result is already settled.
        // The assertion also guards the two element reads below.
        ASSERT_EQ(kSeen.size(), 2u);
        EXPECT_EQ(kSeen[0], static_cast<NiAVObject*>(spA));
        EXPECT_EQ(kSeen[1], static_cast<NiAVObject*>(spB));
        EXPECT_EQ(kRecord.m_pkObjectA, static_cast<NiAVObject*>(spA)) << "the record is restored";
    }

    // A propagation mode that descends: no callback runs.
    int iCalls = 0;
    // The comma expression counts the call and then answers 1, so iCalls shows whether the
    // callback ran at all, apart from what was returned.
    spDataA->SetContactCallback([&](ContactRecord&) { return ++iCalls, 1; });
    ContactRecord kRecord;
    kRecord.m_pkObjectA = spA;
    kRecord.m_pkObjectB = spB;
    EXPECT_EQ(CD::InvokeContactCallbacks(kRecord, CD::PROPAGATE_ON_SUCCESS, CD::PROPAGATE_ALWAYS),
              0);
    EXPECT_EQ(iCalls, 0);

    // Object data without a callback falls back to the root's.
    NiNodePtr spChild = new NiNode;
    NiCollisionDataPtr spChildData = new NiCollisionData(spChild);
    kRecord.m_pkRootA = spA;
    kRecord.m_pkObjectA = spChild;
    // B still has the callback from the last round of the loop, which refers to variables that no
    // longer exist. It has to be removed before the next call that really runs callbacks.
    spDataB->SetContactCallback(nullptr);
    // The child's data has no callback, so A's side uses the one on spA, the root. B adds nothing,
    // and the result is that callback's 1 after a single call.
    EXPECT_EQ(CD::InvokeContactCallbacks(kRecord, CD::PROPAGATE_ALWAYS, CD::PROPAGATE_ALWAYS), 1);
    EXPECT_EQ(iCalls, 1);
}

TEST_F(CollisionDataTest, TriangleModesKeepTheGeometryData)
{
    NiTriShapePtr spShape = colltest::MakeBoxMesh(NiPoint3::ZERO, 1.0f);
    NiCollisionDataPtr spData = new NiCollisionData(spShape);
    spData->SetCollisionMode(CD::USE_ABV);
    // In USE_ABV none of the four bits of 0x33 are set. Together with the check after the switch
    // to USE_TRI this shows that the mode change is what sets them.
    EXPECT_EQ(spShape->GetModelData()->GetKeepFlags() & 0x33, 0);
    spData->SetCollisionMode(CD::USE_TRI);
    EXPECT_EQ(spShape->GetModelData()->GetKeepFlags() & 0x33, 0x33);
    NiNodePtr spNode = new NiNode;
    // A plain node has no geometry, so there is nothing to keep and the answer is null even for a
    // triangle-based mode.
    EXPECT_EQ(CD::KeepGeometryDataForCollision(spNode, CD::USE_OBB), nullptr);
}

TEST_F(CollisionDataTest, WorldVerticesFollowTheTransformAndGrowWithTheGeometry)
{
    // Four vertices and two triangles. The second one, 0 0 3, uses an index twice and exists only
    // to be refused further down.
    NiTriShapePtr spShape = colltest::MakeTriShape(
        {NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0), NiPoint3(5, 5, 5)},
        {0, 1, 2, 0, 0, 3});
    NiCollisionDataPtr spData = new NiCollisionData(spShape);
    spShape->SetTranslate(NiPoint3(0, 0, 2));
    spShape->Update(0.0f);
    // The order counts: Update brings the translation into the world transform, this call makes
    // the array, and UpdateWorldVertices fills it with transformed points.
    spData->CreateWorldVertices();
    spData->UpdateWorldVertices();
    ASSERT_EQ(spData->GetWorldVertexCount(), 4);
    EXPECT_POINT_NEAR(spData->GetWorldVertices()[1], NiPoint3(1, 0, 2), 0.0f);
    EXPECT_FALSE(spData->AreWorldVerticesChanged());

    const NiPoint3 *p0, *p1, *p2;
    EXPECT_TRUE(spData->GetWorldTriangle(0, p0, p1, p2));
    // The results are pointers into the world vertex array and not copies, so they are valid only
    // as long as that array is. Remaking it below leaves p0, p1 and p2 useless.
    EXPECT_EQ(p2, spData->GetWorldVertices() + 2);
    EXPECT_FALSE(spData->GetWorldTriangle(1, p0, p1, p2)) << "repeats an index";
    // A refused triangle also clears the pointer, so the value of the successful call before it
    // cannot be used by mistake.
    EXPECT_EQ(p0, nullptr);

    spData->CreateOBBTree(1);
    ASSERT_NE(spData->GetOBBTree(), nullptr);

    // The geometry grows: the arrays are made again and the tree, which pointed into them,
    // goes.
    NiPoint3* pkMore = new NiPoint3[6];
    for (int i = 0; i < 6; ++i)
        pkMore[i] = NiPoint3(static_cast<float>(i), 0, 0);
    spShape->GetModelData()->ReplaceArrays(6, pkMore, nullptr, nullptr, nullptr, 0, 0);
    spShape->Update(0.0f);
    spData->UpdateWorldVertices();
    EXPECT_EQ(spData->GetWorldVertexCount(), 6);
    // The vertex (5,0,0) did not exist before the growth, and the translation by 2 along z set
    // earlier still applies to it.
    EXPECT_POINT_NEAR(spData->GetWorldVertices()[5], NiPoint3(5, 0, 2), 0.0f);
    EXPECT_EQ(spData->GetOBBTree(), nullptr);
}

TEST_F(CollisionDataTest, TreesRefuseIndicesPastTheVerticesAndEmptyStrips)
{
    // The second triangle names vertex 7 where only 0 to 2 exist. The first one is good, yet a
    // single bad index is enough for no tree to be made.
    NiTriShapePtr spShape = colltest::MakeTriShape(
        {NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0)}, {0, 1, 2, 0, 1, 7});
    NiCollisionDataPtr spData = new NiCollisionData(spShape);
    spData->CreateOBBTree(1);
    EXPECT_EQ(spData->GetOBBTree(), nullptr);

    // Every strip triangle repeats an index.
    NiTriStripsPtr spStrip = colltest::MakeTriStrip(
        {NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0)}, {0, 0, 1, 1, 2, 2});
    NiCollisionDataPtr spStripData = new NiCollisionData(spStrip);
    spStripData->CreateOBBTree(1);
    EXPECT_EQ(spStripData->GetOBBTree(), nullptr);
    // At this point neither side has a tree, and the test has to answer false rather than follow a
    // null tree.
    EXPECT_FALSE(spStripData->TestOBBTrees(1.0f, spData, -1, -1));
}

TEST_F(CollisionDataTest, CloneOfDataWithATreeBuildsItsOwnTree)
{
    NiNodePtr spRoot = new NiNode;
    NiTriShapePtr spShape = colltest::MakeBoxMesh(NiPoint3::ZERO, 1.0f);
    spRoot->AttachChild(spShape);
    NiCollisionDataPtr spData = new NiCollisionData(spShape);
    spData->SetCollisionMode(CD::USE_OBB);
    spData->CreateOBBTree(1);
    ASSERT_NE(spData->GetOBBTree(), nullptr);

    CloningProcess kCloning(CloningProcess::COPY_EXACT, '$');
    // Only the root is cloned. The shape and its collision data have to be copied along through
    // the links from it.
    NiNodePtr spCopy = static_cast<NiNode*>(spRoot->Clone(kCloning));
    CD* pkCopyData = CD::Of(spCopy->GetChildAt(0));
    ASSERT_NE(pkCopyData, nullptr);
    EXPECT_NE(pkCopyData, static_cast<CD*>(spData));
    EXPECT_EQ(pkCopyData->GetSceneObject(), spCopy->GetChildAt(0));
    ASSERT_NE(pkCopyData->GetOBBTree(), nullptr);
    // A tree points into the world vertices of its own data, so a shared one would tie the copy to
    // the original's arrays. The copy must have a tree of its own.
    EXPECT_NE(pkCopyData->GetOBBTree(), spData->GetOBBTree());
}

TEST_F(CollisionDataTest, ViewerNamesTheModes)
{
    NiCollisionDataPtr spData = new NiCollisionData;
    // The value 9 is none of the defined modes. It is stored without complaint, and the viewer has
    // to print a fallback text for it instead of reading past its names.
    spData->SetCollisionMode(9);
    spData->SetModelABV(new SphereVolume);
    const std::vector<std::string> kLines = colltest::ViewerLines(spData);
    auto Has = [&](const std::string& k)
    { return std::find(kLines.begin(), kLines.end(), k) != kLines.end(); };
    // The propagation mode was never set here, so this line also fixes the default of new data,
    // which has no scene object either.
    EXPECT_TRUE(Has("m_ePropagationMode = PROPAGATE_ALWAYS"));
    EXPECT_TRUE(Has("m_eCollisionMode = UNKNOWN!!!"));
    EXPECT_TRUE(Has("m_pkModelABV->Type = SPHERE_BV"));
}
} // namespace
