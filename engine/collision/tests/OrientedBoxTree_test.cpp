// Oriented-box trees: their shape by bin size, lazy world boxes, tree-against-tree tests and
// finds with depth limits, box and triangle contacts, and the callbacks' answers.
#include "engine/collision/tests/CollisionTestSupport.h"

#include "engine/collision/NiCollisionData.h"
#include "engine/collision/OrientedBoxTree.h"
#include "engine/collision/RayPicker.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriStrips.h"

#include <gtest/gtest.h>

namespace
{
using CD = NiCollisionData;

// A missing node counts as 0, and so does a branch that keeps its triangles without children: it
// is no leaf, and both of its sides are null. The sum therefore equals the triangle count only for
// a tree split down to single triangles.
int CountLeaves(const OrientedBoxNode* pkNode)
{
    if (!pkNode)
        return 0;
    if (pkNode->IsLeaf())
        return 1;
    return CountLeaves(pkNode->m_spLeft.get()) + CountLeaves(pkNode->m_spRight.get());
}

// A mesh with collision data in USE_OBB mode, placed and updated.
struct Mesh
{
    NiTriShapePtr m_spShape;
    NiCollisionDataPtr m_spData;

    // Takes the raw shape into a smart pointer first, then builds the data from it; the members
    // are declared in that order, so the shape is owned before the data is made.
    Mesh(NiTriShape* pkShape, const NiPoint3& kAt, int32_t iBinSize = 1)
        : m_spShape(pkShape), m_spData(new NiCollisionData(pkShape))
    {
        m_spData->SetCollisionMode(CD::USE_OBB);
        m_spData->SetPropagationMode(CD::PROPAGATE_ALWAYS);
        m_spShape->SetTranslate(kAt);
        // Has to follow SetTranslate, since the world transform takes in the new position only on
        // an update.
        m_spShape->Update(0.0f);
        m_spData->CreateOBBTree(iBinSize);
    }
    OrientedBoxTree* Tree() const { return m_spData->GetOBBTree(); }
};

class OrientedBoxTreeTest : public ::testing::Test
{
protected:
    void SetUp() override { colltest::EnsureCollisionLibrary(); }
};

TEST_F(OrientedBoxTreeTest, ShapeByTriangleCountAndBinSize)
{
    const std::vector<NiPoint3> kPoints = {NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0),
                                           NiPoint3(5, 0, 0), NiPoint3(6, 0, 0), NiPoint3(5, 1, 0)};
    // The index list decides what exists: only the triangle near the origin is built here,
    // although all six points are passed.
    Mesh kOne(colltest::MakeTriShape(kPoints, {0, 1, 2}), NiPoint3::ZERO);
    ASSERT_NE(kOne.Tree(), nullptr);
    EXPECT_TRUE(kOne.Tree()->GetRoot()->IsLeaf());

    Mesh kTwo(colltest::MakeTriShape(kPoints, {0, 1, 2, 3, 4, 5}), NiPoint3::ZERO);
    const OrientedBoxNode* pkRoot = kTwo.Tree()->GetRoot();
    ASSERT_FALSE(pkRoot->IsLeaf());
    ASSERT_TRUE(pkRoot->m_spLeft && pkRoot->m_spRight);
    EXPECT_TRUE(pkRoot->m_spLeft->IsLeaf());
    EXPECT_TRUE(pkRoot->m_spRight->IsLeaf());
    // The root box holds both triangles.
    EXPECT_NEAR(pkRoot->m_kBox.m_kModel.m_kCenter.x, 3.0f, 1e-4f);

    // A 2 x 2 grid has 8 triangles: bin size 8 keeps the root childless, bin size 1 reaches
    // one leaf per triangle, strips build the same.
    Mesh kBinned(colltest::MakeGridMesh(2, 1.0f, 0, 0, 0), NiPoint3::ZERO, 8);
    // Looks at the child pointer instead of IsLeaf(), because a branch without children does not
    // report itself as a leaf. Eight triangles fit a bin of 8, while the bin of 4 below forces a
    // split.
    EXPECT_FALSE(kBinned.Tree()->GetRoot()->m_spLeft);
    Mesh kFour(colltest::MakeGridMesh(2, 1.0f, 0, 0, 0), NiPoint3::ZERO, 4);
    EXPECT_TRUE(kFour.Tree()->GetRoot()->m_spLeft);
    Mesh kFine(colltest::MakeGridMesh(2, 1.0f, 0, 0, 0), NiPoint3::ZERO, 1);
    EXPECT_EQ(CountLeaves(kFine.Tree()->GetRoot()), 8);

    // A strip forms a triangle from each run of three indices: 0 1 2, 1 2 2, 2 2 3 and 2 3 4. The
    // doubled 2 joins two real triangles through two without area, which must not become leaves.
    NiTriStripsPtr spStrip =
        colltest::MakeTriStrip({NiPoint3(0, 0, 0), NiPoint3(0, 1, 0), NiPoint3(1, 0, 0),
                                NiPoint3(1, 1, 0), NiPoint3(2, 0, 0)},
                               {0, 1, 2, 2, 3, 4});
    NiCollisionDataPtr spStripData = new NiCollisionData(spStrip);
    spStripData->CreateOBBTree(1);
    ASSERT_NE(spStripData->GetOBBTree(), nullptr);
    // Two of the four strip triangles repeat index 2.
    EXPECT_EQ(CountLeaves(spStripData->GetOBBTree()->GetRoot()), 2);
}

TEST_F(OrientedBoxTreeTest, WorldBoxesFollowOnlyChangedTransforms)
{
    Mesh kMesh(colltest::MakeBoxMesh(NiPoint3::ZERO, 1.0f), NiPoint3::ZERO);
    OrientedBoxTree& kTree = *kMesh.Tree();
    // Kept as a starting value, because building the tree may already have moved the counter; the
    // checks below compare against it and not against a fixed number.
    const uint32_t uiCounter = kTree.GetChangeCounter();
    // The mesh stands at the origin, so this default transform changes nothing and must not make
    // the boxes count as outdated.
    kTree.SetWorldTransform(SpatialTransform());
    EXPECT_EQ(kTree.GetChangeCounter(), uiCounter);
    SpatialTransform kMoved;
    kMoved.m_Translate = NiPoint3(10, 0, 0);
    kMoved.m_fScale = 2.0f;
    kTree.SetWorldTransform(kMoved);
    // Translation and scale both changed, yet one call counts as one change.
    EXPECT_EQ(kTree.GetChangeCounter(), uiCounter + 1);

    OrientedBoxNode& kRoot = const_cast<OrientedBoxNode&>(*kTree.GetRoot());
    // Setting the transform only moves the counter; the node's world box is brought up to date
    // here, and its stamp then matches the tree's counter. With this transform a model x of c
    // lands at 10 + 2c, and extents double.
    kRoot.Refresh(kTree);
    EXPECT_EQ(kRoot.m_uiStamp, kTree.GetChangeCounter());
    EXPECT_POINT_NEAR(kRoot.m_kBox.m_kWorld.m_kCenter, kMoved * kRoot.m_kBox.m_kModel.m_kCenter,
                      1e-5f);
    EXPECT_FLOAT_EQ(kRoot.m_kBox.m_kWorld.m_afExtent[0],
                    2.0f * kRoot.m_kBox.m_kModel.m_afExtent[0]);
}

TEST_F(OrientedBoxTreeTest, SelfTestsAndDistantTreesNeverMeet)
{
    Mesh kA(colltest::MakeBoxMesh(NiPoint3::ZERO, 1.0f), NiPoint3::ZERO);
    bool bCollided = false;
    // A tree tested against itself coincides with itself everywhere, yet the answer has to be no,
    // from the test and the find alike.
    EXPECT_FALSE(kA.Tree()->TestIntersect(kA.Tree(), nullptr, nullptr, -1, -1));
    EXPECT_EQ(
        kA.Tree()->FindIntersect(kA.Tree(), nullptr, nullptr, nullptr, nullptr, -1, -1, bCollided),
        0);
    Mesh kFar(colltest::MakeBoxMesh(NiPoint3::ZERO, 1.0f), NiPoint3(5, 0, 0));
    EXPECT_FALSE(kA.m_spData->TestOBBTrees(1.0f, kFar.m_spData, -1, -1));
    // Moving towards each other, they meet within the step.
    kFar.m_spData->SetWorldVelocity(NiPoint3(-4, 0, 0));
    EXPECT_TRUE(kA.m_spData->TestOBBTrees(1.0f, kFar.m_spData, -1, -1));
    // The velocity set above still holds. Half a unit of time covers 2 of the 5 units between the
    // centres, which leaves them 3 apart; the full step covers 4 and leaves them 1 apart.
    EXPECT_FALSE(kA.m_spData->TestOBBTrees(0.5f, kFar.m_spData, -1, -1));
}

TEST_F(OrientedBoxTreeTest, DepthZeroReportsOneBoxContactMidwayBetweenStillBoxes)
{
    Mesh kA(colltest::MakeGridMesh(4, 1.0f, 0, 0, 0), NiPoint3::ZERO);
    Mesh kB(colltest::MakeGridMesh(4, 1.0f, 0, 0, 0), NiPoint3(1, 1, 0));
    std::vector<ContactRecord> kContacts;
    // Answering 0 lets the search go on, so a second contact would also be recorded and break the
    // count below. The record is copied, as the callback receives only a reference.
    kA.m_spData->SetContactCallback(
        [&](ContactRecord& r)
        {
            kContacts.push_back(r);
            return 0;
        });
    bool bCollided = false;
    // Limits of 0 on both sides stop the descent at the roots, so the contact comes from two boxes
    // and its triangle pointers stay null.
    EXPECT_EQ(
        kA.m_spData->FindOBBTrees(1.0f, kB.m_spData, kA.m_spShape, kB.m_spShape, 0, 0, bCollided),
        0);
    EXPECT_TRUE(bCollided);
    ASSERT_EQ(kContacts.size(), 1u);
    const ContactRecord& r = kContacts[0];
    EXPECT_EQ(r.m_fTime, 0.0f);
    const BoxShape& kBoxA = kA.Tree()->GetRoot()->m_kBox.m_kWorld;
    const BoxShape& kBoxB = kB.Tree()->GetRoot()->m_kBox.m_kWorld;
    // The meshes are equal and shifted by (1, 1, 0), so the point lies half a unit in x and y from
    // either centre.
    EXPECT_POINT_NEAR(r.m_kPoint, (kBoxA.m_kCenter + kBoxB.m_kCenter) * 0.5f, 1e-5f);
    EXPECT_EQ(r.m_apkTriangleA[0], nullptr);
    EXPECT_EQ(r.m_pkObjectA, static_cast<NiAVObject*>(kA.m_spShape));
    // Flat grids: the normal is the flat axis.
    EXPECT_NEAR(NiAbs(r.m_kNormalA.z), 1.0f, 1e-5f);
}

TEST_F(OrientedBoxTreeTest, FullDepthFindsTriangleContactsOfMovingMeshes)
{
    // A small grid falls onto a larger one from half a unit above.
    Mesh kFloor(colltest::MakeGridMesh(4, 1.0f, 0, 0, 0), NiPoint3::ZERO);
    Mesh kTile(colltest::MakeGridMesh(1, 0.5f, 0, 0, 0), NiPoint3(1.2f, 1.3f, 0.5f));
    // Falling 0.5 units at speed 1 puts the contact at time 0.5 and height 0, the values checked
    // for each record below.
    kTile.m_spData->SetWorldVelocity(NiPoint3(0, 0, -1));

    std::vector<ContactRecord> kContacts;
    kFloor.m_spData->SetContactCallback(
        [&](ContactRecord& r)
        {
            kContacts.push_back(r);
            return 0;
        });
    int iTileCalls = 0;
    kTile.m_spData->SetContactCallback(
        [&](ContactRecord& r)
        {
            ++iTileCalls;
            // Each callback sees its own object as A, so the record reaches this side with the two
            // roles exchanged.
            EXPECT_EQ(r.m_pkObjectA, static_cast<NiAVObject*>(kTile.m_spShape));
            return 0;
        });
    bool bCollided = false;
    EXPECT_EQ(kFloor.m_spData->FindOBBTrees(1.0f, kTile.m_spData, kFloor.m_spShape, kTile.m_spShape,
                                            -1, -1, bCollided),
              0);
    ASSERT_FALSE(kContacts.empty());
    EXPECT_EQ(iTileCalls, static_cast<int>(kContacts.size()));
    // The contacts' triangle corners point into this world vertex array. The range check below
    // proves that side A names the floor's vertices and not the tile's.
    const NiPoint3* pkFloorVertices = kFloor.m_spData->GetWorldVertices();
    for (const ContactRecord& r : kContacts)
    {
        EXPECT_NEAR(r.m_fTime, 0.5f, 1e-5f);
        EXPECT_NEAR(r.m_kPoint.z, 0.0f, 1e-5f);
        ASSERT_NE(r.m_apkTriangleA[0], nullptr);
        ASSERT_NE(r.m_apkTriangleB[0], nullptr);
        EXPECT_GE(r.m_apkTriangleA[0], pkFloorVertices);
        EXPECT_LT(r.m_apkTriangleA[0], pkFloorVertices + kFloor.m_spData->GetWorldVertexCount());
    }

    // Too short a step: no contact.
    kContacts.clear();
    bCollided = false;
    // After 0.4 the tile is still 0.1 above the floor.
    kFloor.m_spData->FindOBBTrees(0.4f, kTile.m_spData, kFloor.m_spShape, kTile.m_spShape, -1, -1,
                                  bCollided);
    EXPECT_FALSE(bCollided);
    EXPECT_TRUE(kContacts.empty());
}

TEST_F(OrientedBoxTreeTest, AnAnswerOfTwoStillCallsTheOtherSideAndStopsTheSearch)
{
    Mesh kA(colltest::MakeGridMesh(4, 1.0f, 0, 0, 0), NiPoint3::ZERO);
    Mesh kB(colltest::MakeGridMesh(4, 1.0f, 0, 0, 0), NiPoint3(0.5f, 0.5f, 0));
    int iCallsA = 0, iCallsB = 0;
    // The comma expression counts the call and then answers 2. The overlapping grids offer many
    // contacts, so a count of one on each side shows that the search ended, and B's answer of 0
    // does not override the 2.
    kA.m_spData->SetContactCallback([&](ContactRecord&) { return ++iCallsA, 2; });
    kB.m_spData->SetContactCallback([&](ContactRecord&) { return ++iCallsB, 0; });
    bool bCollided = false;
    EXPECT_EQ(
        kA.m_spData->FindOBBTrees(1.0f, kB.m_spData, kA.m_spShape, kB.m_spShape, 2, 2, bCollided),
        2);
    EXPECT_EQ(iCallsA, 1);
    EXPECT_EQ(iCallsB, 1);
}

TEST_F(OrientedBoxTreeTest, ABranchStandingForItsTrianglesStillMeetsAFinerTree)
{
    // B's root keeps no children (bin size above its triangle count).
    Mesh kA(colltest::MakeGridMesh(4, 1.0f, 0, 0, 0), NiPoint3::ZERO, 1);
    Mesh kB(colltest::MakeGridMesh(1, 1.0f, 0, 0, 0), NiPoint3(1.5f, 1.5f, 0), 8);
    ASSERT_FALSE(kB.Tree()->GetRoot()->IsLeaf());
    ASSERT_FALSE(kB.Tree()->GetRoot()->m_spLeft);
    // Run in both orders, so that the childless branch is met once as the other tree and once as
    // the calling one.
    EXPECT_TRUE(kA.m_spData->TestOBBTrees(1.0f, kB.m_spData, -1, -1));
    EXPECT_TRUE(kB.m_spData->TestOBBTrees(1.0f, kA.m_spData, -1, -1));
}

TEST_F(OrientedBoxTreeTest, ContactNormalOfABox)
{
    BoxShape kFlat;
    kFlat.m_afExtent[0] = 1.0f;
    kFlat.m_afExtent[1] = 1.0f;
    kFlat.m_afExtent[2] = 0.0f;
    // The point lies within the flat rectangle, where the axis of zero extent gives the normal;
    // the tolerance of 0 demands it exactly.
    EXPECT_POINT_NEAR(OrientedBoxTree::BoxContactNormal(kFlat, NiPoint3(0.5f, 0, 0)),
                      NiPoint3::UNIT_Z, 0.0f);
    BoxShape kBox;
    kBox.m_afExtent[0] = 2.0f;
    // This point sits on the face at x = 2, so the outward x axis is expected.
    EXPECT_POINT_NEAR(OrientedBoxTree::BoxContactNormal(kBox, NiPoint3(2, 0, 0)), NiPoint3::UNIT_X,
                      1e-6f);
}
} // namespace

namespace
{
TEST_F(OrientedBoxTreeTest, PickCollectsEveryTriangleTheRayHits)
{
    // Two parallel grids, one above the other; a ray straight down hits one triangle of each.
    Mesh kLow(colltest::MakeGridMesh(4, 1.0f, 0, 0, 0), NiPoint3::ZERO);
    Mesh kHigh(colltest::MakeGridMesh(4, 1.0f, 0, 0, 0), NiPoint3(0, 0, 2));
    RayPicker kPicker;
    kPicker.m_bReturnNormal = true;
    bool bHit = false;
    // The tree is picked directly, so the test hands it the raised grid's world transform itself;
    // the lower grid stands at the origin.
    kHigh.Tree()->SetWorldTransform(kHigh.m_spShape->GetWorldTransform());
    EXPECT_EQ(kHigh.Tree()->Pick(NiPoint3(1.3f, 2.6f, 5), NiPoint3(0, 0, -1), kPicker, bHit,
                                 kHigh.m_spShape),
              0);
    EXPECT_EQ(kLow.Tree()->Pick(NiPoint3(1.3f, 2.6f, 5), NiPoint3(0, 0, -1), kPicker, bHit,
                                kLow.m_spShape),
              0);
    // Both picks add to the same picker, in call order: the upper grid gives 5 - 2 = 3, the lower
    // one 5 - 0 = 5. The results must be cleared before the next pick is counted.
    ASSERT_EQ(kPicker.GetSize(), 2u);
    EXPECT_FLOAT_EQ(kPicker.GetResultAt(0)->GetDistance(), 3.0f);
    EXPECT_FLOAT_EQ(kPicker.GetResultAt(1)->GetDistance(), 5.0f);
    EXPECT_POINT_NEAR(kPicker.GetResultAt(1)->GetIntersection(), NiPoint3(1.3f, 2.6f, 0), 1e-5f);
    EXPECT_POINT_NEAR(kPicker.GetResultAt(1)->GetNormal(), NiPoint3::UNIT_Z, 1e-6f);

    // Beside the grids: nothing.
    kPicker.ClearResults();
    kLow.Tree()->Pick(NiPoint3(10, 10, 5), NiPoint3(0, 0, -1), kPicker, bHit, kLow.m_spShape);
    EXPECT_EQ(kPicker.GetSize(), 0u);
}
} // namespace
