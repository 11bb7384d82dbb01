// Ray picking on generated triangle-strip geometry: the ground query and a camera ray on a
// terrain, the hit modes, orderings, test depths and result frames, switch nodes, app-culled
// objects and appended results.
#include "engine/collision/RayPicker.h"
#include "engine/collision/tests/CollisionTestSupport.h"
#include "engine/collision/tests/PickTerrain.h"
#include "engine/main/NiSwitchNode.h"

#include <gtest/gtest.h>

#include <vector>

using colltest::StripGeometry;
using colltest::Terrain;

namespace
{
const NiPoint3 kDown(0, 0, -1);
// Above the stacked squares, off their diagonals (where both triangles of a square meet).
const NiPoint3 kAbove(0.3f, -0.2f, 20);

// A square of side 2 at height z around (x, y), facing up (one strip of two triangles).
NiAVObjectPtr Square(float x, float y, float z)
{
    StripGeometry::Arrays kArrays;
    kArrays.kVertices = {{-1, 1, 0}, {-1, -1, 0}, {1, 1, 0}, {1, -1, 0}};
    kArrays.kStripLengths = {4};
    kArrays.kStripIndices = {0, 1, 2, 3};
    NiAVObjectPtr spSquare = new StripGeometry(std::move(kArrays));
    spSquare->SetTranslate(NiPoint3(x, y, z));
    return spSquare;
}

// Three squares stacked under the point (0, 0), children in the order z = 5, 9, 1.
NiPointer<NiNode> Stack()
{
    NiPointer<NiNode> spRoot = new NiNode;
    spRoot->AttachChild(Square(0, 0, 5));
    spRoot->AttachChild(Square(0, 0, 9));
    spRoot->AttachChild(Square(0, 0, 1));
    spRoot->Update(0.0f);
    return spRoot;
}

std::vector<float> Heights(const RayPicker& kPicker)
{
    std::vector<float> kHeights;
    for (uint32_t i = 0; i < kPicker.GetSize(); ++i)
    {
        if (RayPickResult* pkResult = kPicker.GetResultAt(i))
            kHeights.push_back(pkResult->GetIntersection().z);
    }
    return kHeights;
}
} // namespace

TEST(RayPicker, Defaults)
{
    RayPicker kPicker;
    EXPECT_EQ(kPicker.m_ePickType, RayPicker::FIND_ALL);
    EXPECT_EQ(kPicker.m_eSortType, RayPicker::SORT);
    EXPECT_EQ(kPicker.m_eIntersectType, RayPicker::TRIANGLE_INTERSECT);
    EXPECT_EQ(kPicker.m_eCoordinateType, RayPicker::WORLD_COORDINATES);
    EXPECT_TRUE(kPicker.m_bFrontOnly);
    EXPECT_FALSE(kPicker.m_bObserveAppCullFlag);
    EXPECT_EQ(kPicker.GetResults().GetAllocatedSize(), 0u);
    // No target: nothing.
    EXPECT_FALSE(kPicker.PickObjects(NiPoint3(0, 0, 10), kDown));
    EXPECT_EQ(kPicker.GetSize(), 0u);
}

TEST(RayPicker, GroundHeightAndNormalOnATerrain)
{
    Terrain kTerrain;
    kTerrain.kOffset = NiPoint3(1000, 2000, 0);
    NiPointer<NiNode> spRoot = kTerrain.Build();

    // The game's ground query: straight down from 50000, first hit, sorted, model frame.
    RayPicker kPicker;
    kPicker.m_ePickType = RayPicker::FIND_FIRST;
    kPicker.m_eSortType = RayPicker::SORT;
    kPicker.m_eCoordinateType = RayPicker::MODEL_COORDINATES;
    kPicker.m_bObserveAppCullFlag = true;
    kPicker.m_bReturnNormal = true;
    kPicker.SetTarget(spRoot);

    colltest::Random kRandom(41);
    for (int n = 0; n < 200; ++n)
    {
        const float x = kRandom.Uniform(0.01f, kTerrain.Size() - 0.01f);
        const float y = kRandom.Uniform(0.01f, kTerrain.Size() - 0.01f);
        const NiPoint3 kOrigin(1000 + x, 2000 + y, 50000);
        ASSERT_TRUE(kPicker.PickObjects(kOrigin, kDown)) << x << " " << y;
        ASSERT_EQ(kPicker.GetSize(), 1u);
        const RayPickResult* pkResult = kPicker.GetResultAt(0);
        // In the model frame of the tile that was hit.
        const NiPoint3 kTileOrigin = pkResult->GetObject()->GetTranslate();
        const NiPoint3 kLocal = pkResult->GetIntersection() + kTileOrigin;
        EXPECT_NEAR(kLocal.x, x, 1e-3f);
        EXPECT_NEAR(kLocal.y, y, 1e-3f);
        // A ray from 50000 carries about 0.004 of float resolution into the height.
        EXPECT_NEAR(kLocal.z, kTerrain.GroundHeight(x, y), 0.02f);
        EXPECT_NEAR(pkResult->GetDistance(), 50000 - kLocal.z, 0.02f);
        EXPECT_POINT_NEAR(pkResult->GetNormal(), kTerrain.FaceNormal(x, y), 1e-4f);
    }

    // Beside the terrain: no ground.
    EXPECT_FALSE(kPicker.PickObjects(NiPoint3(1000 - 5, 2000 + 10, 50000), kDown));
    EXPECT_EQ(kPicker.GetSize(), 0u);
}

TEST(RayPicker, CameraRayWithTextureNormalAndColour)
{
    Terrain kTerrain;
    NiPointer<NiNode> spRoot = kTerrain.Build();

    // The game's camera: first hit in traversal order, unsorted, back faces too.
    RayPicker kPicker;
    kPicker.m_ePickType = RayPicker::FIND_FIRST;
    kPicker.m_eSortType = RayPicker::NO_SORT;
    kPicker.m_eCoordinateType = RayPicker::WORLD_COORDINATES;
    kPicker.m_bFrontOnly = false;
    kPicker.m_bObserveAppCullFlag = true;
    kPicker.m_bReturnTexture = true;
    kPicker.m_bReturnNormal = true;
    kPicker.m_bReturnSmoothNormal = true;
    kPicker.m_bReturnColor = true;
    kPicker.SetTarget(spRoot);

    const NiPoint3 kEye(-40, -30, 60);
    const NiPoint3 kLookAt(70, 50, 0);
    const NiPoint3 kDirection = kLookAt - kEye; // not unit length
    ASSERT_TRUE(kPicker.PickObjects(kEye, kDirection));
    ASSERT_EQ(kPicker.GetSize(), 1u);
    const RayPickResult& kHit = *kPicker.GetResultAt(0);
    const NiPoint3& kPoint = kHit.GetIntersection();
    // On the ray and on the ground.
    EXPECT_POINT_NEAR(kPoint, kEye + kDirection * kHit.GetDistance(), 1e-3f);
    EXPECT_NEAR(kPoint.z, kTerrain.GroundHeight(kPoint.x, kPoint.y), 1e-3f);
    // Texture coordinates and colours are linear in (x, y), so the interpolation is exact.
    EXPECT_NEAR(kHit.GetTextureU(), kPoint.x / kTerrain.Size(), 1e-5f);
    EXPECT_NEAR(kHit.GetTextureV(), kPoint.y / kTerrain.Size(), 1e-5f);
    EXPECT_NEAR(kHit.GetColor().r, kPoint.x / kTerrain.Size(), 1e-5f);
    EXPECT_NEAR(kHit.GetColor().g, kPoint.y / kTerrain.Size(), 1e-5f);
    EXPECT_NEAR(kHit.GetColor().b, 0.5f, 1e-6f);
    EXPECT_NEAR(kHit.GetColor().a, 1.0f, 1e-6f);
    // The smooth normal: the interpolated vertex normals, close to the surface's own.
    EXPECT_NEAR(kHit.GetNormal().Length(), 1.0f, 1e-5f);
    EXPECT_POINT_NEAR(kHit.GetNormal(), Terrain::SmoothNormal(kPoint.x, kPoint.y), 0.02f);
    uint16_t i0, i1, i2;
    kHit.GetVertexIndices(i0, i1, i2);
    EXPECT_TRUE(i0 != i1 && i1 != i2 && i0 != i2);

    // Without the requests: texture (0, 0), normal (0, 0, 0), colour (1, 1, 1, 1).
    kPicker.m_bReturnTexture = kPicker.m_bReturnNormal = kPicker.m_bReturnColor = false;
    ASSERT_TRUE(kPicker.PickObjects(kEye, kDirection));
    const RayPickResult& kPlain = *kPicker.GetResultAt(0);
    EXPECT_EQ(kPlain.GetTextureU(), 0.0f);
    EXPECT_EQ(kPlain.GetTextureV(), 0.0f);
    EXPECT_EQ(kPlain.GetNormal(), NiPoint3(0, 0, 0));
    EXPECT_EQ(kPlain.GetColor(), NiColorA(1, 1, 1, 1));
}

TEST(RayPicker, HitModesAndOrderings)
{
    NiPointer<NiNode> spRoot = Stack();
    RayPicker kPicker;
    kPicker.SetTarget(spRoot);
    const NiPoint3 kOrigin(0.3f, -0.2f, 20);

    // All hits, sorted by distance.
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kDown));
    EXPECT_EQ(Heights(kPicker), (std::vector<float>{9, 5, 1}));
    EXPECT_FLOAT_EQ(kPicker.GetResultAt(0)->GetDistance(), 11.0f);

    // All hits in traversal order (children in order).
    kPicker.m_eSortType = RayPicker::NO_SORT;
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kDown));
    EXPECT_EQ(Heights(kPicker), (std::vector<float>{5, 9, 1}));

    // First hit, sorted: everything is visited and only the nearest stays, at position 0.
    kPicker.m_ePickType = RayPicker::FIND_FIRST;
    kPicker.m_eSortType = RayPicker::SORT;
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kDown));
    EXPECT_EQ(Heights(kPicker), (std::vector<float>{9}));
    EXPECT_EQ(kPicker.GetLastResult(), kPicker.GetResultAt(0));

    // First hit, unsorted: the traversal stops at the first triangle hit.
    kPicker.m_eSortType = RayPicker::NO_SORT;
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kDown));
    EXPECT_EQ(Heights(kPicker), (std::vector<float>{5}));

    // A miss leaves nothing.
    EXPECT_FALSE(kPicker.PickObjects(NiPoint3(5, 5, 20), kDown));
    EXPECT_EQ(kPicker.GetSize(), 0u);
}

TEST(RayPicker, EqualDistancesKeepTheFirstFound)
{
    // Two squares at the same height: the first child's hit stays.
    NiPointer<NiNode> spRoot = new NiNode;
    NiAVObjectPtr spFirst = Square(0, 0, 3);
    NiAVObjectPtr spSecond = Square(0.5f, 0, 3);
    NiAVObject* pkFirst = spFirst;
    spRoot->AttachChild(spFirst);
    spRoot->AttachChild(spSecond);
    spRoot->Update(0.0f);
    RayPicker kPicker;
    kPicker.m_ePickType = RayPicker::FIND_FIRST;
    kPicker.SetTarget(spRoot);
    ASSERT_TRUE(kPicker.PickObjects(NiPoint3(0.2f, 0.1f, 10), kDown));
    ASSERT_EQ(kPicker.GetSize(), 1u);
    EXPECT_EQ(kPicker.GetResultAt(0)->GetObject(), pkFirst);

    kPicker.m_ePickType = RayPicker::FIND_ALL;
    ASSERT_TRUE(kPicker.PickObjects(NiPoint3(0.2f, 0.1f, 10), kDown));
    ASSERT_EQ(kPicker.GetSize(), 2u);
    EXPECT_EQ(kPicker.GetResultAt(0)->GetObject(), pkFirst);
}

TEST(RayPicker, BoundsOnly)
{
    NiPointer<NiNode> spRoot = Stack();
    RayPicker kPicker;
    kPicker.m_eIntersectType = RayPicker::BOUND_INTERSECT;
    kPicker.SetTarget(spRoot);

    // First hit: the first node whose bound is hit, without visiting its children.
    kPicker.m_ePickType = RayPicker::FIND_FIRST;
    ASSERT_TRUE(kPicker.PickObjects(kAbove, kDown));
    ASSERT_EQ(kPicker.GetSize(), 1u);
    const NiNode* pkRoot = spRoot;
    EXPECT_EQ(kPicker.GetResultAt(0)->GetObject(), pkRoot);
    EXPECT_EQ(kPicker.GetResultAt(0)->GetColor(), NiColorA(0, 0, 0, 0));

    // All hits: every geometry whose bound is hit, unsorted (traversal order).
    kPicker.m_ePickType = RayPicker::FIND_ALL;
    ASSERT_TRUE(kPicker.PickObjects(kAbove, kDown));
    ASSERT_EQ(kPicker.GetSize(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(kPicker.GetResultAt(i)->GetObject(), spRoot->GetChildAt(i));
    // A ray that misses the squares but crosses the root's bound: the root's bound is not
    // enough, the children's bounds decide.
    EXPECT_FALSE(kPicker.PickObjects(NiPoint3(2.5f, 2.5f, 20), kDown));
}

TEST(RayPicker, SwitchNodesAndAppCulledObjects)
{
    NiPointer<NiSwitchNode> spSwitch = new NiSwitchNode;
    spSwitch->AttachChild(Square(0, 0, 5));
    spSwitch->AttachChild(Square(0, 0, 9));
    spSwitch->UpdateOnlyActiveChild(false);
    spSwitch->Update(0.0f);
    RayPicker kPicker;
    kPicker.SetTarget(spSwitch);

    // Index -1: nothing.
    EXPECT_FALSE(kPicker.PickObjects(kAbove, kDown));
    // Only the active child is visited (the nearer one is not).
    spSwitch->SetIndex(0);
    spSwitch->Update(0.0f);
    ASSERT_TRUE(kPicker.PickObjects(kAbove, kDown));
    EXPECT_EQ(Heights(kPicker), (std::vector<float>{5}));
    spSwitch->SetIndex(7); // beyond the children
    spSwitch->Update(0.0f);
    EXPECT_FALSE(kPicker.PickObjects(kAbove, kDown));

    // App-culled objects are skipped with everything below them only when asked.
    NiPointer<NiNode> spRoot = Stack();
    NiPointer<NiNode> spCulled = new NiNode;
    spCulled->AttachChild(Square(0, 0, 15));
    spRoot->AttachChild(spCulled);
    spCulled->SetAppCulled(true);
    spRoot->Update(0.0f);
    kPicker.SetTarget(spRoot);
    kPicker.m_ePickType = RayPicker::FIND_FIRST;
    ASSERT_TRUE(kPicker.PickObjects(kAbove, kDown));
    EXPECT_EQ(Heights(kPicker), (std::vector<float>{15}));
    kPicker.m_bObserveAppCullFlag = true;
    ASSERT_TRUE(kPicker.PickObjects(kAbove, kDown));
    EXPECT_EQ(Heights(kPicker), (std::vector<float>{9}));
}

TEST(RayPicker, FrontFacesAndRaysFromInside)
{
    NiPointer<NiNode> spRoot = Stack();
    RayPicker kPicker;
    kPicker.SetTarget(spRoot);
    // From below, looking up: every square is seen from behind.
    EXPECT_FALSE(kPicker.PickObjects(NiPoint3(0.3f, -0.2f, -10), NiPoint3(0, 0, 2)));
    kPicker.m_bFrontOnly = false;
    ASSERT_TRUE(kPicker.PickObjects(NiPoint3(0.3f, -0.2f, -10), NiPoint3(0, 0, 2)));
    EXPECT_EQ(Heights(kPicker), (std::vector<float>{1, 5, 9}));
    EXPECT_FLOAT_EQ(kPicker.GetResultAt(0)->GetDistance(), 5.5f); // in direction lengths

    // A ray starting inside a bound, pointing away from its centre, still tests triangles.
    NiPointer<NiNode> spSingle = new NiNode;
    spSingle->AttachChild(Square(0, 0, 0));
    spSingle->Update(0.0f);
    kPicker.SetTarget(spSingle);
    ASSERT_TRUE(kPicker.PickObjects(NiPoint3(0.5f, 0.5f, 0.1f), NiPoint3(1, 1, -1)));
    EXPECT_NEAR(kPicker.GetResultAt(0)->GetDistance(), 0.1f, 1e-6f);
}

TEST(RayPicker, ResultFrames)
{
    // A square turned a quarter about z, scaled by 2 and moved: model and world frames differ;
    // the distance is the same.
    StripGeometry::Arrays kArrays;
    kArrays.kVertices = {{-1, 1, 0}, {-1, -1, 0}, {1, 1, 0}, {1, -1, 0}};
    kArrays.kStripLengths = {4};
    kArrays.kStripIndices = {0, 1, 2, 3};
    NiAVObjectPtr spSquare = new StripGeometry(std::move(kArrays));
    Matrix33 kTurn;
    kTurn.MakeRotation(0.7f, 1, 0, 0); // tilts the face
    spSquare->SetRotate(kTurn);
    spSquare->SetScale(2.0f);
    spSquare->SetTranslate(NiPoint3(10, 0, 3));
    NiPointer<NiNode> spRoot = new NiNode;
    spRoot->AttachChild(spSquare);
    spRoot->Update(0.0f);

    RayPicker kPicker;
    kPicker.m_bReturnNormal = true;
    kPicker.m_bFrontOnly = false;
    kPicker.SetTarget(spRoot);
    const NiPoint3 kOrigin(10.5f, 0.2f, 20);
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kDown));
    const RayPickResult& kWorld = *kPicker.GetResultAt(0);
    const float fWorldDistance = kWorld.GetDistance();
    const NiPoint3 kWorldPoint = kWorld.GetIntersection();
    const NiPoint3 kWorldNormal = kWorld.GetNormal();
    EXPECT_POINT_NEAR(kWorldPoint, kOrigin + kDown * fWorldDistance, 1e-4f);
    EXPECT_POINT_NEAR(kWorldNormal, kTurn * NiPoint3(0, 0, 1), 1e-5f);

    kPicker.m_eCoordinateType = RayPicker::MODEL_COORDINATES;
    ASSERT_TRUE(kPicker.PickObjects(kOrigin, kDown));
    const RayPickResult& kModel = *kPicker.GetResultAt(0);
    EXPECT_NEAR(kModel.GetDistance(), fWorldDistance, 1e-4f);
    EXPECT_NEAR(kModel.GetIntersection().z, 0.0f, 1e-5f);
    EXPECT_POINT_NEAR(kModel.GetNormal(), NiPoint3(0, 0, 1), 1e-6f);
    EXPECT_POINT_NEAR(spSquare->GetWorldTransform() * kModel.GetIntersection(), kWorldPoint, 1e-4f);
}

TEST(RayPicker, AppendedResults)
{
    NiPointer<NiNode> spRoot = Stack();
    RayPicker kPicker;
    kPicker.m_eSortType = RayPicker::SORT;
    kPicker.SetTarget(spRoot);
    ASSERT_TRUE(kPicker.PickObjects(NiPoint3(0.3f, -0.2f, 7), kDown)); // hits 5 and 1
    EXPECT_EQ(Heights(kPicker), (std::vector<float>{5, 1}));
    // The second pick adds to the first's results before sorting (by ray parameter).
    ASSERT_TRUE(kPicker.PickObjects(kAbove, kDown, true));
    EXPECT_EQ(Heights(kPicker), (std::vector<float>{5, 1, 9, 5, 1}));
    EXPECT_EQ(kPicker.GetSize(), 5u);
    // A miss with append keeps the earlier results but answers false.
    EXPECT_FALSE(kPicker.PickObjects(NiPoint3(50, 0, 20), kDown, true));
    EXPECT_EQ(kPicker.GetSize(), 5u);
    // Cleared: the array keeps its capacity.
    const uint32_t uiCapacity = kPicker.GetResults().GetAllocatedSize();
    kPicker.ClearResults();
    EXPECT_EQ(kPicker.GetSize(), 0u);
    EXPECT_EQ(kPicker.GetResults().GetAllocatedSize(), uiCapacity);
    EXPECT_EQ(kPicker.GetLastResult(), nullptr);
}

TEST(RayPicker, ResultsKeepTheirObjectsAlive)
{
    NiPointer<NiNode> spRoot = Stack();
    RayPicker kPicker;
    kPicker.m_ePickType = RayPicker::FIND_FIRST;
    kPicker.SetTarget(spRoot);
    ASSERT_TRUE(kPicker.PickObjects(kAbove, kDown));
    NiAVObject* pkHit = kPicker.GetResultAt(0)->GetObject();
    const uint32_t uiRefs = pkHit->GetRefCount();
    NiAVObjectPtr spDetached = spRoot->DetachChild(pkHit);
    spDetached = nullptr;
    kPicker.SetTarget(nullptr);
    spRoot = nullptr;
    // Still alive through the result.
    EXPECT_EQ(pkHit->GetRefCount(), uiRefs - 1);
    EXPECT_EQ(kPicker.GetResultAt(0)->GetObject(), pkHit);
}

TEST(RayPicker, DamagedGeometryIsSkipped)
{
    // Indices beyond the vertex array name no vertex; geometry without vertices has no
    // triangles to hit.
    StripGeometry::Arrays kBad;
    kBad.kVertices = {{-1, 1, 0}, {-1, -1, 0}, {1, 1, 0}, {1, -1, 0}};
    kBad.kStripLengths = {4};
    kBad.kStripIndices = {0, 1, 200, 3};
    StripGeometry::Arrays kEmpty;
    kEmpty.kStripLengths = {3};
    kEmpty.kStripIndices = {0, 1, 2};
    NiPointer<NiNode> spRoot = new NiNode;
    NiAVObjectPtr spBad = new StripGeometry(std::move(kBad));
    NiAVObjectPtr spEmpty = new StripGeometry(std::move(kEmpty));
    spEmpty->SetTranslate(NiPoint3(0, 0, 2));
    spRoot->AttachChild(spBad);
    spRoot->AttachChild(spEmpty);
    spRoot->Update(0.0f);
    RayPicker kPicker;
    kPicker.SetTarget(spRoot);
    // Both triangles of the bad strip use index 200: nothing there is hit.
    EXPECT_FALSE(kPicker.PickObjects(NiPoint3(0.5f, -0.5f, 10), kDown));
    EXPECT_FALSE(kPicker.PickObjects(NiPoint3(-0.5f, 0.5f, 10), kDown));
}
