// Trees grown from a description: geometry, levels of detail, wind, instances and clones.
#include "platform/speedtree/CSpeedTreeRT.h"
#include "platform/speedtree/tests/TreeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace treetest;

// Checks CSpeedTreeRT through its public calls, on small trees from the test support. The tests
// grow trees, set camera, wind or limits, and read GetGeometry, whose result points into a tree's
// arrays; values needed after a later change are therefore copied out first. Flatten and
// Everything turn those arrays into vectors that compare with a single ==. Camera, wind matrices,
// texture flip and the billboard switch belong to the library rather than to one tree, so the
// fixture calls ResetLibrary before and after each test.
class TreeTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetLibrary(); }
    void TearDown() override { ResetLibrary(); }

    // The camera stands on the x axis at this distance from the origin; the direction is +x, from
    // the origin towards the camera.
    static void PlaceCamera(float distance)
    {
        const float position[3] = {distance, 0, 0};
        const float direction[3] = {1, 0, 0};
        CSpeedTreeRT::SetCamera(position, direction);
    }
};

// Every array of one kind and level, flattened for comparison.
std::vector<float> Flatten(const CSpeedTreeRT::Indexed& g)
{
    std::vector<float> all;
    // A null array counts as nothing and is skipped instead of read.
    auto add = [&all](const float* p, size_t n)
    {
        if (p)
            all.insert(all.end(), p, p + n);
    };
    const size_t v = g.vertexCount;
    add(g.positions, 3 * v);
    add(g.normals, 3 * v);
    add(g.binormals, 3 * v);
    add(g.tangents, 3 * v);
    add(g.diffuseCoords, 2 * v);
    add(g.selfShadowCoords, 2 * v);
    add(g.windWeights, v);
    // Strip indices are 16-bit and so convert to float without loss.
    for (uint32_t s = 0; s < g.stripCount; ++s)
        for (uint16_t i = 0; i < g.stripLengths[s]; ++i)
            all.push_back(g.strips[s][i]);
    return all;
}

std::vector<float> Flatten(const CSpeedTreeRT::Leaves& g)
{
    std::vector<float> all;
    const size_t n = g.leafCount;
    // Without leaves the function ends before it touches the array pointers.
    if (n == 0)
        return all;
    all.insert(all.end(), g.centres, g.centres + 3 * n);
    all.insert(all.end(), g.normals, g.normals + 3 * n);
    all.insert(all.end(), g.cornerOffsets, g.cornerOffsets + 16 * n);
    all.insert(all.end(), g.texCoords, g.texCoords + 8 * n);
    all.insert(all.end(), g.clusterIndices, g.clusterIndices + n);
    all.insert(all.end(), g.windWeights, g.windWeights + n);
    return all;
}

// All geometry of every level of a tree.
std::vector<std::vector<float>> Everything(const CSpeedTreeRT& tree)
{
    // Each call asks for one kind with its level given, so the result covers all levels, not just
    // the one the camera would choose.
    std::vector<std::vector<float>> all;
    CSpeedTreeRT::Geometry g;
    for (int32_t lod = 0; lod < tree.GetNumBranchLodLevels(); ++lod)
    {
        tree.GetGeometry(g, CSpeedTreeRT::GEOMETRY_BRANCHES, lod);
        all.push_back(Flatten(g.branches));
    }
    for (int32_t lod = 0; lod < tree.GetNumFrondLodLevels(); ++lod)
    {
        tree.GetGeometry(g, CSpeedTreeRT::GEOMETRY_FRONDS, -1, lod);
        all.push_back(Flatten(g.fronds));
    }
    for (int32_t lod = 0; lod < tree.GetNumLeafLodLevels(); ++lod)
    {
        tree.GetGeometry(g, CSpeedTreeRT::GEOMETRY_LEAVES, -1, -1, lod);
        all.push_back(Flatten(g.leaves[0]));
    }
    return all;
}

TEST_F(TreeTest, OneDescriptionAndSeedGiveOneTreeAndAnotherSeedATreeOfTheSameKind)
{
    auto first = ComputedSmallTree(7);
    auto again = ComputedSmallTree(7);
    auto other = ComputedSmallTree(8);
    ASSERT_TRUE(first && again && other);
    // The comparison is exact: two trees from one seed must agree in every value, which holds only
    // while growing draws its random numbers in a fixed order.
    const auto a = Everything(*first);
    EXPECT_EQ(a, Everything(*again));
    const auto b = Everything(*other);
    EXPECT_NE(a, b);
    // The same kind: the same levels and counts, a height within the variance.
    ASSERT_EQ(a.size(), b.size());
    CSpeedTreeRT::Geometry g1, g2;
    for (int32_t lod = 0; lod < 3; ++lod)
    {
        // The small tree has three branch and leaf levels but two frond levels, so the fronds take
        // lod % 2: 0, 1 and 0 again.
        first->GetGeometry(g1, CSpeedTreeRT::GEOMETRY_ALL, lod, lod % 2, lod);
        other->GetGeometry(g2, CSpeedTreeRT::GEOMETRY_ALL, lod, lod % 2, lod);
        // Counts follow from the description alone, from its segments, sides and numbers per
        // branch. The seed moves and scales things but adds none.
        EXPECT_EQ(g1.branches.vertexCount, g2.branches.vertexCount);
        EXPECT_EQ(g1.fronds.vertexCount, g2.fronds.vertexCount);
        EXPECT_EQ(g1.leaves[0].leafCount, g2.leaves[0].leafCount);
    }
    float box1[6], box2[6];
    first->GetBoundingBox(box1);
    other->GetBoundingBox(box2);
    // The top of the box follows the random height, so two seeds should differ here.
    EXPECT_NE(box1[5], box2[5]);
    for (const float* box : {box1, box2})
    {
        EXPECT_GT(box[5], 6.0f);
        EXPECT_LT(box[5], 10.0f + 2.0f); // the height and a leaf
    }
    // A size set on the tree replaces the description's.
    auto big = LoadSmallTree();
    // A variance of 0 takes the random part out of the height. The limit of 29 below leaves room
    // for a trunk that bends and so ends a little lower than its length.
    big->SetTreeSize(30.0f, 0.0f);
    ASSERT_TRUE(big->Compute(nullptr, 7, true));
    float box3[6];
    big->GetBoundingBox(box3);
    EXPECT_GT(box3[5], 29.0f);
}

TEST_F(TreeTest, EveryIndexLiesInsideItsArraysAndTheBoxHoldsEveryVertex)
{
    auto tree = ComputedSmallTree(3);
    ASSERT_TRUE(tree);
    float box[6];
    tree->GetBoundingBox(box);
    // The tolerance allows for rounding, as when a leaf's centre and corner offset are added.
    auto inside = [&box](const float* p)
    {
        for (int c = 0; c < 3; ++c)
            if (p[c] < box[c] - 1e-4f || p[c] > box[3 + c] + 1e-4f)
                return false;
        return true;
    };
    uint32_t tableCount = 0;
    tree->GetLeafBillboardTable(tableCount);
    // Six clusters, each with four corners of four floats.
    EXPECT_EQ(tableCount, 6u * 16u);
    CSpeedTreeRT::Geometry g;
    for (int32_t lod = 0; lod < 3; ++lod)
    {
        tree->GetGeometry(g, CSpeedTreeRT::GEOMETRY_ALL, lod, std::min(lod, 1), lod);
        for (const CSpeedTreeRT::Indexed* kind : {&g.branches, &g.fronds})
        {
            ASSERT_GT(kind->vertexCount, 0u) << lod;
            // All tubes or ribbons of a level are joined into one strip by degenerate triangles.
            ASSERT_EQ(kind->stripCount, 1u);
            EXPECT_GT(kind->stripLengths[0], 2u);
            for (uint16_t i = 0; i < kind->stripLengths[0]; ++i)
                ASSERT_LT(kind->strips[0][i], kind->vertexCount);
            for (uint32_t v = 0; v < kind->vertexCount; ++v)
            {
                ASSERT_TRUE(inside(kind->positions + 3 * v)) << lod << " vertex " << v;
                // However many limbs the tree has, their groups are folded onto four matrices.
                ASSERT_LT(kind->windMatrixIndices[v], 4u);
                ASSERT_GE(kind->windWeights[v], 0.0f);
                ASSERT_LE(kind->windWeights[v], 1.0f);
                ASSERT_NEAR(std::hypot(kind->normals[3 * v], kind->normals[3 * v + 1],
                                       kind->normals[3 * v + 2]),
                            1.0f, 1e-3f);
            }
        }
        const CSpeedTreeRT::Leaves& leaves = g.leaves[0];
        ASSERT_GT(leaves.leafCount, 0u);
        for (uint32_t i = 0; i < leaves.leafCount; ++i)
        {
            // A cluster takes 16 floats, so its first entry has to lie before the end of the
            // table.
            ASSERT_LT(leaves.clusterIndices[i] * 16u, tableCount);
            ASSERT_LT(leaves.windMatrixIndices[i], 4u);
            for (int c = 0; c < 4; ++c)
            {
                // The corners are already turned to a view, yet the box must hold them: GrowTree
                // widens it around each leaf centre by the farthest corner, scaled for the level.
                const float* offset = leaves.cornerOffsets + 16 * i + 4 * c;
                const float corner[3] = {leaves.centres[3 * i] + offset[0],
                                         leaves.centres[3 * i + 1] + offset[1],
                                         leaves.centres[3 * i + 2] + offset[2]};
                ASSERT_TRUE(inside(corner)) << "leaf " << i << " of level " << lod;
            }
        }
    }
    // Lower levels hold less, leaves by the reduction with growing leaves.
    CSpeedTreeRT::Geometry near, far;
    tree->GetGeometry(near, CSpeedTreeRT::GEOMETRY_ALL, 0, 0, 0);
    tree->GetGeometry(far, CSpeedTreeRT::GEOMETRY_ALL, 2, 1, 2);
    EXPECT_LT(far.branches.vertexCount, near.branches.vertexCount);
    EXPECT_LT(far.fronds.vertexCount, near.fronds.vertexCount);
    // A reduction of 0.5 applied twice leaves a quarter of the leaves, rounded down, and 1 /
    // sqrt(0.25) = 2 makes each twice as large.
    EXPECT_EQ(far.leaves[0].leafCount, near.leaves[0].leafCount / 4);
    EXPECT_FLOAT_EQ(tree->GetLeafLodSizeAdjustments()[2], 2.0f);
}

TEST_F(TreeTest, TexturesMaterialsAndCoordinatesFollowTheDescription)
{
    auto tree = ComputedSmallTree();
    const CSpeedTreeRT::Textures& textures = tree->GetTextures();
    EXPECT_EQ(textures.branch, "bark.dds");
    EXPECT_EQ(textures.leaves, (std::vector<std::string>{"leaf1.dds", "leaf2.dds"}));
    EXPECT_EQ(textures.fronds, std::vector<std::string>{"frond.dds"});
    EXPECT_EQ(textures.compositeLeaf, "composite.dds");
    EXPECT_EQ(textures.selfShadow, "shadow.dds");
    EXPECT_FLOAT_EQ(tree->GetBranchMaterial()[1], 0.2f);
    EXPECT_FLOAT_EQ(tree->GetLeafMaterial()[0], 1.0f);

    // Composite coordinates lie in each texture's place; the flip turns v over.
    CSpeedTreeRT::Geometry g;
    tree->GetGeometry(g, CSpeedTreeRT::GEOMETRY_FRONDS | CSpeedTreeRT::GEOMETRY_LEAVES, -1, 0, 0);
    // The frond texture's place has u up to 0.5 and v from 0.5; the places of the leaf textures
    // have v up to 0.5.
    for (uint32_t v = 0; v < g.fronds.vertexCount; ++v)
    {
        EXPECT_LE(g.fronds.diffuseCoords[2 * v], 0.5f);
        EXPECT_GE(g.fronds.diffuseCoords[2 * v + 1], 0.5f);
    }
    for (uint32_t c = 0; c < 8 * g.leaves[0].leafCount; c += 2)
        EXPECT_LE(g.leaves[0].texCoords[c + 1], 0.5f);
    // These two values are kept because g is filled again from the second tree. The flip takes
    // effect while coordinates are grown, so it is set before that tree is computed; the same seed
    // makes vertex 0 comparable.
    const float frondV = g.fronds.diffuseCoords[1];
    const float shadowV = g.fronds.selfShadowCoords[1];
    CSpeedTreeRT::SetTextureFlip(true);
    auto flipped = ComputedSmallTree();
    flipped->GetGeometry(g, CSpeedTreeRT::GEOMETRY_FRONDS, -1, 0);
    EXPECT_FLOAT_EQ(g.fronds.diffuseCoords[1], 1.0f - frondV);
    EXPECT_FLOAT_EQ(g.fronds.selfShadowCoords[1], 1.0f - shadowV);
    // Without the composite map the coordinates cover each texture whole.
    auto own = LoadSmallTree();
    ASSERT_TRUE(own->Compute(nullptr, 1, false));
    own->GetGeometry(g, CSpeedTreeRT::GEOMETRY_FRONDS, -1, 0);
    // Element 2 is the u of the second vertex, the far edge of the first ribbon, which reaches 1
    // when the texture is used whole.
    EXPECT_FLOAT_EQ(g.fronds.diffuseCoords[2], 1.0f);
}

TEST_F(TreeTest, ATransformMovesTheGrownTree)
{
    // The translation stands in elements 12 to 14: 5 along x and 100 up. Both trees use seed 4, so
    // the move is the only difference between their boxes.
    const float lift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 100, 1};
    auto plain = ComputedSmallTree(4);
    auto moved = LoadSmallTree();
    ASSERT_TRUE(moved->Compute(lift, 4, true));
    float a[6], b[6];
    plain->GetBoundingBox(a);
    moved->GetBoundingBox(b);
    EXPECT_NEAR(b[0], a[0] + 5.0f, 1e-3f);
    EXPECT_NEAR(b[5], a[5] + 100.0f, 1e-3f);
}

TEST_F(TreeTest, FullGeometryNearBillboardsOnlyBeyondTheFarLimit)
{
    auto tree = ComputedSmallTree();
    // Closer than 10 the level is 1, and beyond 100 it is 0; the two camera distances below, 5 and
    // 150, lie on either side of the range.
    tree->SetLodLimits(10.0f, 100.0f);
    CSpeedTreeRT::Geometry g;

    PlaceCamera(5.0f);
    tree->ComputeLodLevel();
    EXPECT_FLOAT_EQ(tree->GetLodLevel(), 1.0f);
    tree->GetGeometry(g);
    EXPECT_EQ(g.branches.lod, 0);
    EXPECT_EQ(g.fronds.lod, 0);
    // An alpha test value of 84 goes with a part that is fully shown. The second leaf slot and the
    // billboards stay inactive, as nothing is blending at this distance.
    EXPECT_FLOAT_EQ(g.branches.alphaTest, 84.0f);
    EXPECT_TRUE(g.leaves[0].active);
    EXPECT_EQ(g.leaves[0].lod, 0);
    EXPECT_FLOAT_EQ(g.leaves[0].alphaTest, 84.0f);
    EXPECT_FALSE(g.leaves[1].active);
    EXPECT_FALSE(g.billboards[0].active);
    EXPECT_FALSE(g.billboards[1].active);

    PlaceCamera(150.0f);
    tree->ComputeLodLevel();
    EXPECT_FLOAT_EQ(tree->GetLodLevel(), 0.0f);
    tree->GetGeometry(g);
    // A level of -1 means that no mesh of this kind is drawn, which the vertex counts of 0
    // confirm.
    EXPECT_EQ(tree->GetDiscreteBranchLodLevel(0.0f), -1);
    EXPECT_EQ(tree->GetDiscreteFrondLodLevel(0.0f), -1);
    EXPECT_EQ(g.branches.vertexCount, 0u);
    EXPECT_EQ(g.fronds.vertexCount, 0u);
    EXPECT_FALSE(g.leaves[0].active);
    EXPECT_FALSE(g.leaves[1].active);
    // Camera on the x axis: image 0 faces it, whole.
    EXPECT_TRUE(g.billboards[0].active);
    EXPECT_FLOAT_EQ(g.billboards[0].alphaTest, 84.0f);
    EXPECT_FALSE(g.billboards[1].active);
    // Image 0 covers a quarter of the width, u from 0 to 0.25. Its v runs from 1 at the first
    // corner, the bottom, to 0.5 at the third, the top.
    EXPECT_FLOAT_EQ(g.billboards[0].texCoords[0], 0.0f);
    EXPECT_FLOAT_EQ(g.billboards[0].texCoords[2], 0.25f);
    EXPECT_FLOAT_EQ(g.billboards[0].texCoords[1], 1.0f);
    EXPECT_FLOAT_EQ(g.billboards[0].texCoords[5], 0.5f);
    // The billboard spans the box: from its bottom to its top, as wide as the tree.
    float box[6];
    tree->GetBoundingBox(box);
    // Corners have three floats each: element 2 is the height of the first corner, 8 that of the
    // third, and 3 is the x of the second.
    EXPECT_FLOAT_EQ(g.billboards[0].corners[2], box[2]);
    EXPECT_FLOAT_EQ(g.billboards[0].corners[8], box[5]);
    EXPECT_FLOAT_EQ(g.billboards[0].corners[1], 0.0f);
    EXPECT_GE(g.billboards[0].corners[3], box[3]);

    // Without dropping to billboards the lowest level stays.
    CSpeedTreeRT::SetDropToBillboard(false);
    // The tree's level is still 0. Only the shared switch has changed, and now the last level of
    // detail is drawn in place of the billboard.
    tree->GetGeometry(g);
    EXPECT_EQ(g.branches.lod, 2);
    EXPECT_TRUE(g.leaves[0].active);
    EXPECT_EQ(g.leaves[0].lod, 2);
    EXPECT_FALSE(g.billboards[0].active);
}

TEST_F(TreeTest, DiscreteLevelsStepDownWithDistanceAndLeafLevelsCrossFade)
{
    auto tree = ComputedSmallTree();
    tree->SetLodLimits(0.0f, 300.0f);
    int32_t lastBranch = 0, lastFrond = 0;
    int32_t fades = 0, billboardFades = 0;
    // Steps of 2 are fine enough to land inside the fades, and the walk ends past the far limit of
    // 300.
    for (float distance = 0.0f; distance <= 320.0f; distance += 2.0f)
    {
        PlaceCamera(distance);
        tree->ComputeLodLevel();
        const float level = tree->GetLodLevel();
        const int32_t branch = tree->GetDiscreteBranchLodLevel(level);
        const int32_t frond = tree->GetDiscreteFrondLodLevel(level);
        if (distance < 300.0f)
        {
            // Level numbers may stay or rise with distance but not fall back; lastBranch and
            // lastFrond carry them from one step to the next.
            EXPECT_GE(branch, lastBranch) << distance;
            EXPECT_GE(frond, lastFrond) << distance;
            lastBranch = branch;
            lastFrond = frond;
        }
        else
            EXPECT_EQ(branch, -1) << distance;
        CSpeedTreeRT::Geometry g;
        tree->GetGeometry(g);
        if (g.leaves[0].active && g.leaves[1].active)
        {
            ++fades;
            // The outgoing level fades out as the next one fades in.
            EXPECT_EQ(g.leaves[1].lod, g.leaves[0].lod + 1);
            EXPECT_GT(g.leaves[0].alphaTest, 84.0f);
            EXPECT_LT(g.leaves[1].alphaTest, 255.0f);
            // The two values sum to 339 throughout a fade: with the outgoing level at 150 the
            // incoming one stands at 189.
            EXPECT_NEAR(g.leaves[0].alphaTest + g.leaves[1].alphaTest, 84.0f + 255.0f, 1e-3f);
        }
        if (g.leaves[0].active && g.billboards[0].active)
        {
            // The last leaf level gives way to the billboard, and the branches fade along with it.
            ++billboardFades;
            EXPECT_EQ(g.leaves[0].lod, 2);
            EXPECT_GT(g.branches.alphaTest, 84.0f);
        }
    }
    EXPECT_EQ(lastBranch, 2);
    EXPECT_EQ(lastFrond, 1);
    // The checks inside the conditions above prove nothing if no fade ever occurs, so the steps
    // spent fading are counted too.
    EXPECT_GT(fades, 4);
    EXPECT_GT(billboardFades, 4);

    // Set by hand the level is kept within 0 and 1.
    tree->SetLodLevel(3.0f);
    EXPECT_FLOAT_EQ(tree->GetLodLevel(), 1.0f);
    tree->SetLodLevel(-1.0f);
    EXPECT_FLOAT_EQ(tree->GetLodLevel(), 0.0f);
}

TEST_F(TreeTest, NonFiniteCamerasAndLevelsGiveTheLowestLevel)
{
    auto tree = ComputedSmallTree();
    tree->SetLodLimits(10.0f, 100.0f);
    // NaN fails every ordered comparison, so it can slip through a plain clamp or distance test.
    // The level must still come out as 0.
    const float nowhere[3] = {NAN, 0.0f, INFINITY};
    CSpeedTreeRT::SetCamera(nowhere, nowhere);
    tree->ComputeLodLevel();
    EXPECT_FLOAT_EQ(tree->GetLodLevel(), 0.0f);
    CSpeedTreeRT::Geometry g;
    tree->GetGeometry(g);
    EXPECT_TRUE(g.billboards[0].active);
    EXPECT_EQ(tree->GetDiscreteBranchLodLevel(NAN), -1);
    tree->SetLodLevel(NAN);
    EXPECT_FLOAT_EQ(tree->GetLodLevel(), 0.0f);
    CSpeedTreeRT::SetDropToBillboard(false);
    // With billboards switched off a NaN level still has to name a mesh, and the last frond level
    // is 1.
    EXPECT_EQ(tree->GetDiscreteFrondLodLevel(NAN), 1);
}

TEST_F(TreeTest, BetweenTwoBillboardImagesBothShowWithComplementaryShares)
{
    auto tree = ComputedSmallTree();
    // The camera is about 141 units away, well past the far limit of 20, so the tree is shown by
    // billboards.
    tree->SetLodLimits(10.0f, 20.0f);
    // Four images: the camera halfway between image 0 (x axis) and image 1 (y axis).
    const float position[3] = {100.0f, 100.0f, 0.0f};
    const float direction[3] = {1.0f, 1.0f, 0.0f};
    CSpeedTreeRT::SetCamera(position, direction);
    tree->ComputeLodLevel();
    CSpeedTreeRT::Geometry g;
    tree->GetGeometry(g, CSpeedTreeRT::GEOMETRY_BILLBOARDS);
    ASSERT_TRUE(g.billboards[0].active && g.billboards[1].active);
    // At 45 degrees neither image is nearer, so both get the same share. The second image starts a
    // quarter of the way across the texture.
    EXPECT_NEAR(g.billboards[0].alphaTest, g.billboards[1].alphaTest, 1e-3f);
    EXPECT_FLOAT_EQ(g.billboards[0].texCoords[0], 0.0f);
    EXPECT_FLOAT_EQ(g.billboards[1].texCoords[0], 0.25f);
}

TEST_F(TreeTest, SoftwareWindMovesEachVertexByItsWeightedMatrix)
{
    auto tree = ComputedSmallTree();
    tree->SetBranchWindMethod(CSpeedTreeRT::WIND_CPU);
    tree->SetFrondWindMethod(CSpeedTreeRT::WIND_CPU);
    tree->SetLeafWindMethod(CSpeedTreeRT::WIND_CPU);
    CSpeedTreeRT::Geometry g;
    tree->GetGeometry(g, CSpeedTreeRT::GEOMETRY_ALL, 0, 0, 0);
    // Software wind writes into the arrays that g points to, so the rest positions have to be
    // copied before the first call.
    const std::vector<float> rest(g.branches.positions,
                                  g.branches.positions + 3 * g.branches.vertexCount);
    const std::vector<float> restCentres(g.leaves[0].centres,
                                         g.leaves[0].centres + 3 * g.leaves[0].leafCount);

    // Identity matrices leave everything in place.
    tree->ComputeWindEffects(true, true, true);
    tree->GetGeometry(g, CSpeedTreeRT::GEOMETRY_ALL, 0, 0, 0);
    // The comparison is exact: with identity matrices not even rounding may move a vertex.
    EXPECT_EQ(std::vector<float>(g.branches.positions, g.branches.positions + rest.size()), rest);

    // Matrix 1 turns by 30 degrees about z; the others stay the identity.
    const float c = std::cos(0.5236f), s = std::sin(0.5236f);
    // The matrix acts on row vectors, so x becomes x * c - y * s and y becomes x * s + y * c, as
    // in the expected values below.
    const float turn[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    CSpeedTreeRT::SetWindMatrix(1, turn);
    tree->ComputeWindEffects(true, true, true);
    tree->GetGeometry(g, CSpeedTreeRT::GEOMETRY_ALL, 0, 0, 0);
    int moved = 0;
    for (uint32_t v = 0; v < g.branches.vertexCount; ++v)
    {
        const float* p = &rest[3 * v];
        const float w = g.branches.windWeights[v];
        float expected[3] = {p[0], p[1], p[2]};
        if (g.branches.windMatrixIndices[v] == 1)
        {
            // A vertex goes the share w of the way from its rest place to its fully turned place:
            // with w = 0.25 it covers a quarter of the move.
            expected[0] = p[0] + w * ((p[0] * c - p[1] * s) - p[0]);
            expected[1] = p[1] + w * ((p[0] * s + p[1] * c) - p[1]);
            // Only vertices with a noticeable weight are counted, and more than 10 are required,
            // so the test cannot pass on a tree where nothing on matrix 1 could move.
            if (w > 0.1f)
                ++moved;
        }
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(g.branches.positions[3 * v + k], expected[k], 1e-4f) << v;
    }
    EXPECT_GT(moved, 10);
    bool leafMoved = false;
    for (uint32_t i = 0; i < g.leaves[0].leafCount; ++i)
        if (g.leaves[0].windMatrixIndices[i] == 1 &&
            std::fabs(g.leaves[0].centres[3 * i] - restCentres[3 * i]) > 1e-3f)
            leafMoved = true;
    EXPECT_TRUE(leafMoved);

    // Only the kinds asked for move: fronds stay when not asked.
    auto calm = ComputedSmallTree();
    // Matrix 1 is still turned and the fronds are in software mode, so only the last argument of
    // ComputeWindEffects, which stands for the fronds, keeps them in place.
    calm->SetFrondWindMethod(CSpeedTreeRT::WIND_CPU);
    CSpeedTreeRT::Geometry before, after;
    calm->GetGeometry(before, CSpeedTreeRT::GEOMETRY_FRONDS, -1, 0);
    const std::vector<float> fronds = Flatten(before.fronds);
    calm->ComputeWindEffects(true, true, false);
    calm->GetGeometry(after, CSpeedTreeRT::GEOMETRY_FRONDS, -1, 0);
    EXPECT_EQ(Flatten(after.fronds), fronds);
}

TEST_F(TreeTest, TheOtherWindModesNeverTouchTheBuiltVertices)
{
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    const float turn[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (auto method : {CSpeedTreeRT::WIND_GPU, CSpeedTreeRT::WIND_NONE})
    {
        // The matrices are shared by all trees, so without a reset those set in the first round
        // would still be there in the second.
        ResetLibrary();
        auto tree = ComputedSmallTree();
        tree->SetBranchWindMethod(method);
        tree->SetFrondWindMethod(method);
        tree->SetLeafWindMethod(method);
        tree->SetLeafRockingState(true);
        const auto before = Everything(*tree);
        for (uint32_t i = 0; i < 4; ++i)
            CSpeedTreeRT::SetWindMatrix(i, turn);
        const float angles[6] = {10, 20, 30, 40, 50, 60};
        // With strength, leaf angles and turned matrices all set, only the wind method can keep
        // the vertices as they were.
        tree->SetWindStrengthAndLeafAngles(0.8f, angles, angles, 6);
        tree->ComputeWindEffects(true, true, true);
        EXPECT_EQ(Everything(*tree), before) << method;
    }
}

TEST_F(TreeTest, LeafAnglesTurnTheLeafCornersInSoftwareMode)
{
    auto tree = ComputedSmallTree();
    tree->SetLeafWindMethod(CSpeedTreeRT::WIND_CPU);
    tree->SetLeafRockingState(true);
    CSpeedTreeRT::Geometry g;
    // The first call comes before any angles are given and yields the unturned corners that the
    // later ones are measured against.
    tree->ComputeWindEffects(false, true, false);
    tree->GetGeometry(g, CSpeedTreeRT::GEOMETRY_LEAVES, -1, -1, 0);
    const std::vector<float> still(g.leaves[0].cornerOffsets, g.leaves[0].cornerOffsets + 16);

    // Every entry 20 degrees of rocking and 10 of rustling: the first leaf's corners turn by
    // 30 degrees in the camera's plane (x-z, for a camera on the y axis).
    const float rock[3] = {20, 20, 20};
    const float rustle[3] = {10, 10, 10};
    // The strength of 0.5 does not scale the angles: the corners are expected to turn by the full
    // 20 + 10 degrees.
    tree->SetWindStrengthAndLeafAngles(0.5f, rock, rustle, 3);
    EXPECT_FLOAT_EQ(tree->GetWindStrength(), 0.5f);
    tree->ComputeWindEffects(false, true, false);
    tree->GetGeometry(g, CSpeedTreeRT::GEOMETRY_LEAVES, -1, -1, 0);
    const float* turned = g.leaves[0].cornerOffsets;
    for (int k = 0; k < 4; ++k)
    {
        const float* a = &still[4 * k];
        const float* b = turned + 4 * k;
        // A turn keeps each corner's distance from the leaf's centre. The y parts are exactly 0
        // because right and up both lie in the x-z plane for this view.
        EXPECT_NEAR(std::hypot(a[0], a[2]), std::hypot(b[0], b[2]), 1e-4f);
        EXPECT_FLOAT_EQ(a[1], 0.0f);
        EXPECT_FLOAT_EQ(b[1], 0.0f);
        // The remainder folds the difference into -pi to pi, since two atan2 results on either
        // side of the jump at pi would otherwise differ by nearly a full turn. The sign depends on
        // the side the plane is seen from, so only the size, 0.5236 or 30 degrees, is checked.
        const float angle = std::atan2(b[2], b[0]) - std::atan2(a[2], a[0]);
        EXPECT_NEAR(std::fabs(std::remainder(angle, 2.0f * 3.14159265f)), 0.5236f, 1e-3f) << k;
    }
    // Without rocking the corners face the camera untouched.
    tree->SetLeafRockingState(false);
    tree->ComputeWindEffects(false, true, false);
    tree->GetGeometry(g, CSpeedTreeRT::GEOMETRY_LEAVES, -1, -1, 0);
    EXPECT_EQ(std::vector<float>(g.leaves[0].cornerOffsets, g.leaves[0].cornerOffsets + 16), still);
}

TEST_F(TreeTest, InstancesShareTheArraysAndClonesGrowTreesOfTheirOwn)
{
    auto tree = ComputedSmallTree();
    tree->SetBranchWindMethod(CSpeedTreeRT::WIND_CPU);
    auto instance = tree->MakeInstance();
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->InstanceOf(), tree.get());
    EXPECT_EQ(tree->InstanceOf(), nullptr);
    // An instance made from an instance belongs to the original tree directly, so instances do not
    // form chains.
    auto second = instance->MakeInstance();
    EXPECT_EQ(second->InstanceOf(), tree.get());

    CSpeedTreeRT::Geometry a, b;
    tree->GetGeometry(a, CSpeedTreeRT::GEOMETRY_ALL, 0, 0, 0);
    instance->GetGeometry(b, CSpeedTreeRT::GEOMETRY_ALL, 0, 0, 0);
    // These compare pointers, not contents: instance and tree hand out the same memory.
    EXPECT_EQ(a.branches.positions, b.branches.positions);
    EXPECT_EQ(a.fronds.strips[0], b.fronds.strips[0]);
    EXPECT_EQ(a.leaves[0].centres, b.leaves[0].centres);
    uint32_t n1 = 0, n2 = 0;
    EXPECT_EQ(tree->GetLeafBillboardTable(n1), instance->GetLeafBillboardTable(n2));
    // An instance cannot grow; its wind is its tree's.
    EXPECT_FALSE(instance->Compute(nullptr, 2, true));
    // A quarter turn about z, large enough to show in any vertex of group 0 that has weight and
    // stands off the axis.
    const float turn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    CSpeedTreeRT::SetWindMatrix(0, turn);
    const std::vector<float> before = Flatten(a.branches);
    instance->ComputeWindEffects(true, true, true);
    EXPECT_EQ(Flatten(a.branches), before);
    // Moving the tree shows in b, the geometry fetched from the instance, because both read the
    // same arrays. The instance's own call just before left them alone.
    tree->ComputeWindEffects(true, true, true);
    EXPECT_NE(Flatten(b.branches), before);

    // Clones: new trees of the same description, apart from their source, even with its seed.
    auto clone = tree->Clone(1, 2, 3);
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->InstanceOf(), nullptr);
    EXPECT_FLOAT_EQ(clone->GetTreePosition()[2], 3.0f);
    // Unlike an instance, a clone can be computed, and it then holds arrays of its own.
    ASSERT_TRUE(clone->Compute(nullptr, 1, true));
    CSpeedTreeRT::Geometry c;
    clone->GetGeometry(c, CSpeedTreeRT::GEOMETRY_ALL, 0, 0, 0);
    EXPECT_NE(c.branches.positions, a.branches.positions);
    EXPECT_EQ(c.branches.vertexCount, a.branches.vertexCount);
    EXPECT_NE(Flatten(c.branches), Flatten(a.branches));
    // A clone with a seed of its own is reproducible.
    auto seeded1 = tree->Clone(0, 0, 0, 99);
    auto seeded2 = tree->Clone(0, 0, 0, 99);
    seeded1->Compute(nullptr, 1, true);
    seeded2->Compute(nullptr, 1, true);
    EXPECT_EQ(Everything(*seeded1), Everything(*seeded2));

    // Geometry made before a tree is computed gives nothing to share.
    auto fresh = LoadSmallTree();
    EXPECT_EQ(fresh->MakeInstance(), nullptr);
    EXPECT_NE(std::string(CSpeedTreeRT::GetCurrentError()), "");
}

TEST_F(TreeTest, DroppingDataKeepsWhatIsStillNeeded)
{
    auto tree = ComputedSmallTree();
    EXPECT_TRUE(tree->HasTransientData());
    const auto before = Everything(*tree);
    tree->DeleteTransientData();
    EXPECT_FALSE(tree->HasTransientData());
    // Dropping the transient data must leave every array that GetGeometry hands out as it was.
    EXPECT_EQ(Everything(*tree), before);
    tree->DeleteBranchGeometry();
    CSpeedTreeRT::Geometry g;
    tree->GetGeometry(g, CSpeedTreeRT::GEOMETRY_ALL, 0, 0, 0);
    EXPECT_EQ(g.branches.vertexCount, 0u);
    EXPECT_EQ(g.branches.stripCount, 0u);
    EXPECT_GT(g.fronds.vertexCount, 0u);
    // No result is checked here: the call only has to run through with the branch arrays gone.
    tree->ComputeWindEffects(true, true, true);
}

TEST_F(TreeTest, ATreeWithoutFrondsOrLeavesHasEmptyLevels)
{
    // The description names neither fronds nor leaves, and its size is enough to get a trunk. The
    // frond and leaf levels still exist and can be asked for, but they hold nothing.
    auto tree = ComputedSmallTree(1, "size 5 0\nlods 2 2 1\n");
    ASSERT_TRUE(tree);
    CSpeedTreeRT::Geometry g;
    tree->GetGeometry(g, CSpeedTreeRT::GEOMETRY_ALL, 0, 0, 0);
    EXPECT_GT(g.branches.vertexCount, 0u);
    EXPECT_EQ(g.fronds.vertexCount, 0u);
    EXPECT_EQ(g.fronds.stripCount, 0u);
    EXPECT_EQ(g.leaves[0].leafCount, 0u);
    uint32_t count = 1;
    tree->GetLeafBillboardTable(count);
    EXPECT_EQ(count, 8u * 16u); // the default clusters, all of size 0
}

TEST_F(TreeTest, TheSharedWindMatrixCountBoundsTheMatrices)
{
    CSpeedTreeRT::SetNumWindMatrices(2);
    EXPECT_EQ(CSpeedTreeRT::GetNumWindMatrices(), 2u);
    const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    CSpeedTreeRT::SetWindMatrix(3, scale); // past the end: ignored
    auto tree = ComputedSmallTree();
    tree->SetBranchWindMethod(CSpeedTreeRT::WIND_CPU);
    // Matrices 0 and 1 are still the identity, while the tree's indices run up to 3. A scale that
    // had been stored for matrix 3, or a read past the two matrices, could show up as a difference
    // from this copy.
    const auto before = Everything(*tree);
    // Vertices of groups 2 and 3 have no matrix: they stay.
    tree->ComputeWindEffects(true, false, false);
    EXPECT_EQ(Everything(*tree), before);
}
} // namespace
