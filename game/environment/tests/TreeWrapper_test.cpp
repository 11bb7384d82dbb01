// The tree wrapper: geometry layouts in each wind mode, levels of detail from the bounding box,
// instances and clones, the warning boxes of badly exported trees (a scripted fake over the
// library's answers), the per-frame update and the hardware wind's shader constants.
#include "game/environment/CSpeedTreeWrapper.h"

#include "game/environment/tests/EnvironmentTestSupport.h"
#include "platform/speedtree/tests/TreeTestSupport.h"

#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/main/Matrix33.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiBillboardNode.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiStencilProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeDynamicData.h"
#include "engine/main/NiTriStrips.h"
#include "engine/main/NiTriStripsData.h"
#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// The wind mode, the script, the shared wind and the library's state are global, so the fixture
// puts them back around each test. The helpers build a tree for one mode and place the library's
// camera.
class TreeWrapperTest : public ::testing::Test
{
protected:
    // The small tree is written anew under the relative path that Loaded opens. The recorded
    // message boxes are cleared because tests count them from zero.
    void SetUp() override
    {
        treetest::ResetLibrary();
        envtest::WriteFile("trees/small.spt", treetest::kSmallTree);
        platform::ClearShownMessageBoxes();
        CSpeedTreeWrapper::ResetSharedWind();
    }
    // An assertion that fails leaves its test early and skips the cleanup written there, so the
    // mode and the script are put back here whatever the test did.
    void TearDown() override
    {
        g_TreeWindMode = TreeWindSoftware;
        CSpeedTreeWrapper::SetScript(nullptr);
        CSpeedTreeWrapper::ResetSharedWind();
        treetest::ResetLibrary();
    }
    // The mode and the normal map must be set before Setup, because the vertex layout is chosen
    // while the geometry is built. The mode stays in force after the return and also governs later
    // updates. The checks are EXPECTs, as an ASSERT can't be used in a function that returns a
    // value.
    static std::unique_ptr<CSpeedTreeWrapper> Loaded(ETreeWindMode mode, bool normalMap = false)
    {
        g_TreeWindMode = mode;
        auto tree = std::make_unique<CSpeedTreeWrapper>();
        EXPECT_TRUE(tree->LoadTree("trees/small.spt"));
        tree->SetBranchNormalMap(normalMap);
        EXPECT_TRUE(tree->Setup(1, -1.0f, -1.0f));
        return tree;
    }
    // Puts the camera on the negative y side of the origin at height 4. The library keeps one
    // camera for all trees, and a wrapper takes it into account at its next Update.
    static void CameraAt(float distance)
    {
        const float position[3] = {0.0f, -distance, 4.0f};
        const float direction[3] = {0.0f, -1.0f, 0.0f};
        CSpeedTreeRT::SetCamera(position, direction);
    }
    static NiGeometryData* Data(NiGeometry* geometry) { return geometry->GetModelData(); }
};

// Builds the same tree once per row and compares the engine's arrays with what the library answers
// for level 0. Most checks look at a late vertex, because a wrong stride or a copy that ends early
// shows there and not at vertex 0.
TEST_F(TreeWrapperTest, LayoutsFollowTheWindMode)
{
    struct Case
    {
        ETreeWindMode mode;
        bool normalMap;
        // indexedSets counts the texture sets of branches and fronds, leafSets those of the
        // leaves. nbt is the value expected in the top four bits of the data flags.
        uint16_t indexedSets, leafSets, nbt, branchConsistency;
        // True where the leaf corners are already spread out in the vertex data; otherwise all
        // four vertices of a leaf sit on its centre.
        bool cornersApplied;
    };
    // Hardware wind needs extra texture sets to carry its per-vertex inputs: one more for branches
    // and fronds, two more for leaves. Only software wind rewrites the branches on the CPU, so
    // only there are they volatile. A normal map changes nothing but the nbt bits.
    const Case cases[] = {
        {TreeWindNone, false, 2, 1, 0, NiGeometryData::CONSISTENCY_STATIC, false},
        {TreeWindSoftware, false, 2, 1, 0, NiGeometryData::CONSISTENCY_VOLATILE, true},
        {TreeWindHardware, false, 3, 3, 0, NiGeometryData::CONSISTENCY_STATIC, false},
        {TreeWindHardware, true, 3, 3, 3, NiGeometryData::CONSISTENCY_STATIC, false},
        {TreeWindSoftware, true, 2, 1, 3, NiGeometryData::CONSISTENCY_VOLATILE, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " normal map " << c.normalMap);
        std::unique_ptr<CSpeedTreeWrapper> wrapper = Loaded(c.mode, c.normalMap);
        CSpeedTreeRT& tree = *wrapper->GetSpeedTree();
        ASSERT_EQ(wrapper->GetBranchGeometry()->GetChildCount(), tree.GetNumBranchLodLevels());

        // Branches: the library's vertices and its first strip.
        CSpeedTreeRT::Geometry geometry;
        tree.GetGeometry(geometry, CSpeedTreeRT::GEOMETRY_BRANCHES, 0);
        auto* branch =
            NiDynamicCast(NiTriStrips, wrapper->GetLod(CSpeedTreeWrapper::PART_BRANCHES, 0));
        ASSERT_NE(branch, nullptr);
        auto* strips = static_cast<NiTriStripsData*>(branch->GetModelData());
        EXPECT_EQ(strips->GetVertexCount(), geometry.branches.vertexCount);
        EXPECT_EQ(strips->GetStripCount(), 1u);
        // A strip of n indices draws n - 2 triangles, since each index after the first two adds
        // one.
        EXPECT_EQ(strips->GetTriangleCount(), geometry.branches.stripLengths[0] - 2);
        EXPECT_EQ(strips->GetTextureSetCount(), c.indexedSets);
        // An nbt of 3 appears as 0x3000 once shifted into the masked bits.
        EXPECT_EQ(strips->GetDataFlags() & 0xF000, c.nbt << 12);
        EXPECT_EQ(strips->GetConsistency(), c.branchConsistency);
        const uint32_t last = geometry.branches.vertexCount - 1;
        EXPECT_FLOAT_EQ(strips->GetVertices()[last].z, geometry.branches.positions[last * 3 + 2]);
        // The self-shadow coordinates are in the last set in each mode: set 1 of two, or set 2 of
        // three when the wind data takes set 1.
        const uint16_t shadowSet = c.indexedSets - 1;
        EXPECT_FLOAT_EQ(strips->GetTextureSet(shadowSet)[last].x,
                        geometry.branches.selfShadowCoords[last * 2]);
        if (c.mode == TreeWindHardware)
        {
            // The shader reads the matrix index from x and the weight from y. The index is stored
            // as a float because texture sets hold nothing else.
            EXPECT_FLOAT_EQ(strips->GetTextureSet(1)[last].x,
                            float(geometry.branches.windMatrixIndices[last]));
            EXPECT_FLOAT_EQ(strips->GetTextureSet(1)[last].y, geometry.branches.windWeights[last]);
        }
        if (c.nbt)
        {
            // The normal array holds three blocks of one entry per vertex, and the tangents fill
            // the third. With 100 vertices the last tangent is entry 2 × 100 + 99 = 299.
            EXPECT_FLOAT_EQ(strips->GetNormals()[strips->GetVertexCount() * 2 + last].x,
                            geometry.branches.tangents[last * 3]);
        }
        auto* frondData = Data(wrapper->GetLod(CSpeedTreeWrapper::PART_FRONDS, 0));
        EXPECT_EQ(frondData->GetTextureSetCount(), c.indexedSets);
        EXPECT_EQ(frondData->GetDataFlags() & 0xF000, 0); // fronds never carry binormals

        // Leaves: four corners per leaf, triangles (0, 1, 3) and (3, 1, 2).
        tree.GetGeometry(geometry, CSpeedTreeRT::GEOMETRY_LEAVES, -1, -1, 0);
        const CSpeedTreeRT::Leaves& leaves = geometry.leaves[0];
        auto* leafData = static_cast<NiTriShapeDynamicData*>(
            Data(wrapper->GetLod(CSpeedTreeWrapper::PART_LEAVES, 0)));
        ASSERT_EQ(leafData->GetVertexCount(), leaves.leafCount * 4);
        EXPECT_EQ(leafData->GetTextureSetCount(), c.leafSets);
        // Leaves are volatile in each of the modes, even where the branches next to them are
        // static.
        EXPECT_EQ(leafData->GetConsistency(), NiGeometryData::CONSISTENCY_VOLATILE);
        const uint16_t* list = leafData->GetTriList();
        // The second leaf is checked because its indices need an offset of 4: (0, 1, 3) and (3, 1,
        // 2) become 4, 5, 7 and 7, 5, 6. The first leaf would look right even if the offset were
        // missing.
        EXPECT_EQ(std::vector<uint16_t>(list + 6, list + 12),
                  (std::vector<uint16_t>{4, 5, 7, 7, 5, 6}));
        const uint32_t leaf = 1, corner = 2;
        const NiPoint3 p = leafData->GetVertices()[leaf * 4 + corner];
        // The library gives four floats per corner and sixteen per leaf, so corner 2 of leaf 1
        // starts at 16 + 8 = 24.
        const float offset = c.cornersApplied ? leaves.cornerOffsets[leaf * 16 + corner * 4] : 0.0f;
        EXPECT_FLOAT_EQ(p.x, leaves.centres[leaf * 3] + offset);
        EXPECT_FLOAT_EQ(leafData->GetNormals()[leaf * 4 + corner].z, leaves.normals[leaf * 3 + 2]);
        // The bound holds every corner written, not the zeros the data was made from.
        const BoundingSphere& bound = leafData->GetBound();
        EXPECT_GT(bound.GetRadius(), 0.0f);
        // Each vertex must lie within the sphere. The slack of a tenth of a percent plus 0.001
        // only covers float rounding.
        for (uint32_t v = 0; v < leafData->GetVertexCount(); ++v)
            ASSERT_LE((leafData->GetVertices()[v] - bound.GetCenter()).Length(),
                      bound.GetRadius() * 1.001f + 1e-3f)
                << v;
        // Two floats per corner make eight per leaf, so the second coordinate of this corner is at
        // 8 + 4 + 1 = 13.
        EXPECT_FLOAT_EQ(leafData->GetTextures()[leaf * 4 + corner].y,
                        leaves.texCoords[leaf * 8 + corner * 2 + 1]);
        if (c.mode == TreeWindHardware)
        {
            const NiPoint2 wind = leafData->GetTextureSet(1)[leaf * 4 + corner];
            EXPECT_FLOAT_EQ(wind.x, float(leaves.windMatrixIndices[leaf]));
            const NiPoint2 cluster = leafData->GetTextureSet(2)[leaf * 4 + corner];
            // One number names both the cluster and the corner, four slots to a cluster: corner 2
            // of cluster 5 gives 5 × 4 + 2 = 22. The y value carries the size adjustment of leaf
            // level 0.
            EXPECT_FLOAT_EQ(cluster.x, float(leaves.clusterIndices[leaf] * 4 + corner));
            EXPECT_FLOAT_EQ(cluster.y, tree.GetLeafLodSizeAdjustments()[0]);
        }

        // Billboards: (x, z, 0) of the library's corners, white, two triangles, turned node.
        NiBillboardNode* node = wrapper->GetBillboardNode();
        EXPECT_EQ(node->GetMode(), NiBillboardNode::ROTATE_ABOUT_UP);
        // The boards start hidden, since a freshly built tree shows its level 0 geometry; an
        // update brings them up when the library says so.
        EXPECT_TRUE(node->GetAppCulled());
        Matrix33 turn;
        turn.MakeRotation(-3.14159265f / 2.0f, 1.0f, 0.0f, 0.0f);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(node->GetRotate().GetEntry(r, k), turn.GetEntry(r, k), 1e-6f);
        // Tests the expected matrix itself: a quarter turn about x has an entry of size 1 here,
        // which rules out the identity as the yardstick.
        EXPECT_NEAR(std::fabs(turn.GetEntry(1, 2)), 1.0f, 1e-6f);
        ASSERT_EQ(node->GetChildCount(), 2u);
        auto* board = static_cast<NiTriShapeDynamicData*>(
            Data(wrapper->GetLod(CSpeedTreeWrapper::PART_BILLBOARDS, 1)));
        tree.GetGeometry(geometry, CSpeedTreeRT::GEOMETRY_BILLBOARDS);
        // The corner's height, its third float, is stored in y and the depth is left at 0. The
        // board therefore lies flat in its own space, and the node's quarter turn stands it up.
        EXPECT_FLOAT_EQ(board->GetVertices()[2].y, geometry.billboards[1].corners[2 * 3 + 2]);
        EXPECT_FLOAT_EQ(board->GetVertices()[2].z, 0.0f);
        EXPECT_FLOAT_EQ(board->GetColors()[3].a, 1.0f);
        EXPECT_EQ(std::vector<uint16_t>(board->GetTriList(), board->GetTriList() + 6),
                  (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));

        // Every geometry its own alpha property; fronds drawn from both sides.
        NiAlphaProperty* alpha = wrapper->GetAlpha(CSpeedTreeWrapper::PART_FRONDS, 0);
        EXPECT_NE(alpha, wrapper->GetAlpha(CSpeedTreeWrapper::PART_LEAVES, 0));
        EXPECT_FALSE(alpha->GetAlphaBlending());
        EXPECT_TRUE(alpha->GetAlphaTesting());
        EXPECT_EQ(alpha->GetTestMode(), NiAlphaProperty::TEST_GREATER);
        EXPECT_EQ(alpha->GetTestRef(), 84);
        // The property is looked up on the parent of the frond levels, not on a single level.
        auto* stencil = static_cast<NiStencilProperty*>(
            wrapper->GetFrondGeometry()->FindPropertyOfType(NiProperty::STENCIL));
        ASSERT_NE(stencil, nullptr);
        EXPECT_EQ(stencil->GetDrawMode(), NiStencilProperty::DRAW_BOTH);
        // Only level 0 shows after building.
        EXPECT_FALSE(wrapper->GetLod(CSpeedTreeWrapper::PART_BRANCHES, 0)->GetAppCulled());
        EXPECT_TRUE(wrapper->GetLod(CSpeedTreeWrapper::PART_BRANCHES, 1)->GetAppCulled());

        // Levels of detail from the box's height.
        const float* box = wrapper->GetBoundingBox();
        float nearLimit = 0.0f, farLimit = 0.0f;
        tree.GetLodLimits(nearLimit, farLimit);
        EXPECT_FLOAT_EQ(nearLimit, 5.0f * (box[5] - box[2]));
        EXPECT_FLOAT_EQ(farLimit, 18.0f * (box[5] - box[2]));
    }
}

// An instance has its own scene objects and alpha properties but points at the base tree's vertex
// data. A clone shares neither the data nor the library tree.
TEST_F(TreeWrapperTest, InstancesShareTheDataAndClonesStandAlone)
{
    std::unique_ptr<CSpeedTreeWrapper> base = Loaded(TreeWindSoftware, true);
    std::unique_ptr<CSpeedTreeWrapper> instance = base->MakeInstance();
    ASSERT_NE(instance->GetSpeedTree(), nullptr);
    EXPECT_TRUE(instance->IsInstance());
    EXPECT_TRUE(instance->HasBranchNormalMap());
    EXPECT_EQ(instance->GetSpeedTree()->InstanceOf(), base->GetSpeedTree());
    // The geometry objects differ while the data behind them is the same pointer, so each placed
    // tree can be culled by itself without a second copy of the vertices.
    EXPECT_NE(instance->GetLod(CSpeedTreeWrapper::PART_BRANCHES, 0),
              base->GetLod(CSpeedTreeWrapper::PART_BRANCHES, 0));
    EXPECT_EQ(Data(instance->GetLod(CSpeedTreeWrapper::PART_BRANCHES, 0)),
              Data(base->GetLod(CSpeedTreeWrapper::PART_BRANCHES, 0)));
    EXPECT_EQ(Data(instance->GetLod(CSpeedTreeWrapper::PART_LEAVES, 1)),
              Data(base->GetLod(CSpeedTreeWrapper::PART_LEAVES, 1)));
    EXPECT_EQ(Data(instance->GetLod(CSpeedTreeWrapper::PART_BILLBOARDS, 0)),
              Data(base->GetLod(CSpeedTreeWrapper::PART_BILLBOARDS, 0)));
    // Two placed trees stand at different distances and fade at different moments, so the instance
    // needs alpha references of its own.
    EXPECT_NE(instance->GetAlpha(CSpeedTreeWrapper::PART_LEAVES, 0),
              base->GetAlpha(CSpeedTreeWrapper::PART_LEAVES, 0));

    std::unique_ptr<CSpeedTreeWrapper> clone = base->MakeClone(100.0f, 200.0f, 5.0f);
    ASSERT_NE(clone->GetSpeedTree(), nullptr);
    EXPECT_FALSE(clone->IsInstance());
    // A null answer means the library sees the clone as a full tree and not as an instance of the
    // base.
    EXPECT_EQ(clone->GetSpeedTree()->InstanceOf(), nullptr);
    EXPECT_NE(Data(clone->GetLod(CSpeedTreeWrapper::PART_BRANCHES, 0)),
              Data(base->GetLod(CSpeedTreeWrapper::PART_BRANCHES, 0)));
    EXPECT_EQ(clone->GetLeafGeometry()->GetTranslate(), NiPoint3(100.0f, 200.0f, 5.0f));
    EXPECT_FLOAT_EQ(clone->GetSpeedTree()->GetTreePosition()[1], 200.0f);
    float center[3];
    clone->GetCenter(center);
    // The box stays relative to the tree's foot: the centre is the position plus the middle of the
    // box, here along x.
    EXPECT_FLOAT_EQ(center[0],
                    100.0f + 0.5f * (clone->GetBoundingBox()[0] + clone->GetBoundingBox()[3]));
    // The instance's data outlive the base wrapper (counted references).
    const uint16_t vertices =
        Data(instance->GetLod(CSpeedTreeWrapper::PART_LEAVES, 0))->GetVertexCount();
    base.reset();
    EXPECT_EQ(Data(instance->GetLod(CSpeedTreeWrapper::PART_LEAVES, 0))->GetVertexCount(),
              vertices);

    // A wrapper without a loaded tree gives no instance, after a box.
    CSpeedTreeWrapper empty;
    // The wrapper returned is itself not null; only its tree is. Callers have to test GetSpeedTree
    // and not the pointer they get back.
    EXPECT_EQ(empty.MakeInstance()->GetSpeedTree(), nullptr);
    // Exactly one box also proves that the valid instance and clone above raised none, as the list
    // was last cleared in SetUp.
    EXPECT_EQ(platform::ShownMessageBoxes().size(), 1u);
}

// A script alters the library's answers while a tree is built. Each row states which kinds must
// then be missing and whether the user is told.
TEST_F(TreeWrapperTest, BadlyExportedTreesWarnAndLeaveTheirKindEmpty)
{
    struct Case
    {
        const char* name;
        // Receives the library's answer to change in place, the kinds that were asked for and the
        // level.
        std::function<void(CSpeedTreeRT::Geometry&, uint32_t, int32_t)> script;
        // The expected message without its common prefix, or null where the defect passes
        // silently.
        const char* box;
        bool branches, billboards;
        // The branch level expected to have no geometry, or -1 where no single level is singled
        // out.
        int32_t emptyBranchLod;
    };
    // A level without strips loses only itself, and silently. Missing self-shadow coordinates cost
    // the whole branch kind, and missing corners on the second board cost both boards, each with
    // one box however many levels are affected. The branch scripts compare the kind for equality,
    // so they act on requests for branches alone.
    const Case cases[] = {
        {"branch level 2 without strip",
         [](CSpeedTreeRT::Geometry& g, uint32_t kinds, int32_t lod)
         {
             if (kinds == CSpeedTreeRT::GEOMETRY_BRANCHES && lod == 2)
                 g.branches.stripCount = 0;
         },
         nullptr, true, true, 2},
        {"no self-shadow coordinates",
         [](CSpeedTreeRT::Geometry& g, uint32_t kinds, int32_t)
         {
             if (kinds == CSpeedTreeRT::GEOMETRY_BRANCHES)
                 g.branches.selfShadowCoords = nullptr;
         },
         CSpeedTreeWrapper::kNoSelfShadow, false, true, -1},
        {"no billboard corners",
         [](CSpeedTreeRT::Geometry& g, uint32_t, int32_t) { g.billboards[1].corners = nullptr; },
         CSpeedTreeWrapper::kNoBillboards, true, false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        platform::ClearShownMessageBoxes();
        CSpeedTreeWrapper::Script script;
        script.geometry = c.script;
        // Has to come before Loaded, because the altered answers matter while Setup builds the
        // geometry.
        CSpeedTreeWrapper::SetScript(&script);
        std::unique_ptr<CSpeedTreeWrapper> wrapper = Loaded(TreeWindSoftware);
        if (c.box)
        {
            ASSERT_EQ(platform::ShownMessageBoxes().size(), 1u);
            EXPECT_EQ(platform::ShownMessageBoxes()[0], std::string("SpeedTreeRT Error: ") + c.box);
        }
        else
            EXPECT_TRUE(platform::ShownMessageBoxes().empty());
        EXPECT_EQ(wrapper->GetLod(CSpeedTreeWrapper::PART_BRANCHES, 0) != nullptr, c.branches);
        EXPECT_EQ(wrapper->GetLod(CSpeedTreeWrapper::PART_BILLBOARDS, 0) != nullptr, c.billboards);
        // None of the scripts touches the fronds, so they must be there in each case: a defect in
        // one kind doesn't stop the others from being built.
        EXPECT_NE(wrapper->GetLod(CSpeedTreeWrapper::PART_FRONDS, 0), nullptr);
        if (c.emptyBranchLod >= 0)
        {
            EXPECT_EQ(wrapper->GetLod(CSpeedTreeWrapper::PART_BRANCHES, uint32_t(c.emptyBranchLod)),
                      nullptr);
            // The level before the empty one still exists, so a gap doesn't shift or drop its
            // neighbours.
            EXPECT_NE(wrapper->GetLod(CSpeedTreeWrapper::PART_BRANCHES, 1), nullptr);
            // At the far end of the range level 2 is the discrete level: nothing shows.
            wrapper->GetSpeedTree()->SetLodLimits(0.0f, 1000.0f);
            CameraAt(990.0f);
            wrapper->Update(nullptr);
            // Makes sure that the empty level really is the chosen one; otherwise the culling
            // checks below would prove nothing.
            ASSERT_EQ(wrapper->GetSpeedTree()->GetDiscreteBranchLodLevel(
                          wrapper->GetSpeedTree()->GetLodLevel()),
                      2);
            for (uint32_t lod = 0; lod < 3; ++lod)
            {
                // Asking for the empty level gives null, so only the levels that exist are
                // checked.
                if (NiGeometry* geometry = wrapper->GetLod(CSpeedTreeWrapper::PART_BRANCHES, lod))
                {
                    EXPECT_TRUE(geometry->GetAppCulled()) << lod;
                }
            }
        }
        // Every step of the update skips the kind that has no geometry.
        CameraAt(10.0f);
        wrapper->Update(nullptr);
        // The script is a local of this pass of the loop, so it is withdrawn before it goes out of
        // scope.
        CSpeedTreeWrapper::SetScript(nullptr);
    }
}

// After each update the wrapper's culling flags and alpha references are compared with what the
// library itself answers for the same camera, so no level numbers are written into the test.
TEST_F(TreeWrapperTest, TheUpdateShowsTheLibrarysLevelsAndAlphaReferences)
{
    std::unique_ptr<CSpeedTreeWrapper> wrapper = Loaded(TreeWindSoftware);
    CSpeedTreeRT& tree = *wrapper->GetSpeedTree();
    // Replaces the limits Setup took from the tree's height, so the distances below mean the same
    // for a tree of any size.
    tree.SetLodLimits(100.0f, 1000.0f);
    // The distances run from in front of the near limit, through the range between, to well past
    // the far limit.
    for (float distance : {10.0f, 420.0f, 590.0f, 880.0f, 2000.0f})
    {
        SCOPED_TRACE(distance);
        CameraAt(distance);
        wrapper->Update(nullptr);
        CSpeedTreeRT::Geometry geometry;
        tree.GetGeometry(geometry);
        for (uint32_t lod = 0; lod < tree.GetNumLeafLodLevels(); ++lod)
        {
            // The library answers in layers and not in levels, and two layers can be active during
            // a fade. A level must show exactly when an active layer names it.
            bool active = false;
            for (const CSpeedTreeRT::Leaves& layer : geometry.leaves)
                if (layer.active && layer.lod == int32_t(lod))
                {
                    active = true;
                    EXPECT_EQ(wrapper->GetAlpha(CSpeedTreeWrapper::PART_LEAVES, lod)->GetTestRef(),
                              uint8_t(layer.alphaTest));
                }
            EXPECT_EQ(wrapper->GetLod(CSpeedTreeWrapper::PART_LEAVES, lod)->GetAppCulled(), !active)
                << lod;
        }
        // The answer is negative when no branch level is to be drawn; no level equals it then, so
        // the check below expects them all to be culled.
        const int32_t branch = tree.GetDiscreteBranchLodLevel(tree.GetLodLevel());
        for (uint32_t lod = 0; lod < tree.GetNumBranchLodLevels(); ++lod)
            EXPECT_EQ(wrapper->GetLod(CSpeedTreeWrapper::PART_BRANCHES, lod)->GetAppCulled(),
                      int32_t(lod) != branch);
        if (branch >= 0)
        {
            EXPECT_EQ(
                wrapper->GetAlpha(CSpeedTreeWrapper::PART_BRANCHES, uint32_t(branch))->GetTestRef(),
                uint8_t(geometry.branches.alphaTest));
        }
        const bool boards = geometry.billboards[0].active || geometry.billboards[1].active;
        // The parent node is hidden only when neither board is active; the boards are then checked
        // one by one.
        EXPECT_EQ(wrapper->GetBillboardNode()->GetAppCulled(), !boards);
        for (uint32_t k = 0; k < 2; ++k)
            EXPECT_EQ(wrapper->GetLod(CSpeedTreeWrapper::PART_BILLBOARDS, k)->GetAppCulled(),
                      !geometry.billboards[k].active);
    }
    // Two leaf levels during a fade, each with its own reference.
    tree.SetLodLimits(100.0f, 1000.0f);
    // The distance at which a fade falls depends on the library, so it is searched for in steps of
    // 5 instead of being assumed.
    bool fading = false;
    for (float distance = 100.0f; distance < 1000.0f && !fading; distance += 5.0f)
    {
        CameraAt(distance);
        wrapper->Update(nullptr);
        fading = !wrapper->GetLod(CSpeedTreeWrapper::PART_LEAVES, 0)->GetAppCulled() &&
                 !wrapper->GetLod(CSpeedTreeWrapper::PART_LEAVES, 1)->GetAppCulled();
    }
    EXPECT_TRUE(fading);
    // Hidden leaves and branches stay culled whatever the library says.
    wrapper->ShowLeaves(false);
    wrapper->ShowBranches(false);
    CameraAt(10.0f);
    wrapper->Update(nullptr);
    for (uint32_t lod = 0; lod < tree.GetNumLeafLodLevels(); ++lod)
        EXPECT_TRUE(wrapper->GetLod(CSpeedTreeWrapper::PART_LEAVES, lod)->GetAppCulled());
    EXPECT_TRUE(wrapper->GetLod(CSpeedTreeWrapper::PART_BRANCHES, 0)->GetAppCulled());
}

// Base and instances use the same vertex data, so only the base may rewrite it; if the instances
// did so too, the work would be repeated for each placed tree.
TEST_F(TreeWrapperTest, SoftwareWindRewritesSharedDataOnceAndInstancesNothing)
{
    std::unique_ptr<CSpeedTreeWrapper> base = Loaded(TreeWindSoftware);
    std::unique_ptr<CSpeedTreeWrapper> instance = base->MakeInstance();
    CameraAt(10.0f);
    // A turn about the vertical with cosine 0.8 and sine 0.6; as 0.64 + 0.36 = 1, it keeps
    // lengths.
    const float bent[16] = {0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // All four matrices get the same turn, so the checked vertex moves whichever one it belongs
    // to.
    for (uint32_t i = 0; i < 4; ++i)
        CSpeedTreeRT::SetWindMatrix(i, bent);
    base->GetSpeedTree()->SetWindStrengthAndLeafAngles(1.0f, nullptr, nullptr, 0);

    CSpeedTreeWrapper::GeometrySet changed;
    instance->Update(&changed);
    EXPECT_TRUE(changed.empty());
    NiGeometryData* branchData = Data(base->GetLod(CSpeedTreeWrapper::PART_BRANCHES, 0));
    const NiPoint3 before = branchData->GetVertices()[branchData->GetVertexCount() - 1];
    // The flags left from building are cleared, so a flag seen afterwards can only come from the
    // update.
    branchData->ClearChangeFlags(NiGeometryData::DIRTY_MASK);
    base->Update(&changed);
    const size_t collected = changed.size();
    // A lower bound, since the frond levels may add their data to the count of branches and
    // leaves.
    EXPECT_GE(collected, size_t(base->GetSpeedTree()->GetNumBranchLodLevels() +
                                base->GetSpeedTree()->GetNumLeafLodLevels()));
    EXPECT_TRUE(changed.count(branchData));
    EXPECT_EQ(branchData->GetChangeFlags(), 0); // the collection's owner flags them
    EXPECT_FALSE(branchData->GetVertices()[branchData->GetVertexCount() - 1] == before);
    base->Update(&changed);
    // The second update meets data already in the collection. An unchanged size shows that several
    // trees can report into it within a frame without duplicates.
    EXPECT_EQ(changed.size(), collected); // each data held once
    // Without a collection the data are flagged at once.
    base->Update(nullptr);
    EXPECT_EQ(branchData->GetChangeFlags() & 0x01, 0x01);

    // In the other modes nothing is rewritten.
    std::unique_ptr<CSpeedTreeWrapper> still = Loaded(TreeWindHardware);
    CSpeedTreeWrapper::GeometrySet none;
    still->Update(&none);
    EXPECT_TRUE(none.empty());
}

// Constants are watched by overwriting them with a marker: a later upload replaces it, and a
// skipped one leaves it in place.
TEST_F(TreeWrapperTest, HardwareWindSetsItsConstantsOnlyWhenNeeded)
{
    // Sizes are given in bytes: 1024 floats fill the 4096 bytes of the cluster constant, and 256
    // bytes hold four matrices of sixteen floats.
    const std::vector<float> zero(1024, 0.0f);
    ASSERT_TRUE(
        NiD3DShaderFactory::RegisterGlobalShaderConstant("g_avLeafClusters", 0, 4096, zero.data()));
    ASSERT_TRUE(
        NiD3DShaderFactory::RegisterGlobalShaderConstant("g_amWindMatrices", 0, 256, zero.data()));
    // Reads back the first float of a constant. Use it only with a registered name, as the data
    // pointer is read without a check.
    auto first = [](const char* name)
    {
        uint32_t size = 0;
        const void* data = nullptr;
        NiD3DShaderFactory::GetGlobalShaderConstant(name, size, data);
        return static_cast<const float*>(data)[0];
    };
    // Writes 4 bytes, so only the first float changes. That is enough because first() looks at no
    // other.
    auto mark = [](const char* name)
    {
        const float sentinel = -12345.0f;
        NiD3DShaderFactory::UpdateGlobalShaderConstant(name, 4, &sentinel);
    };

    std::unique_ptr<CSpeedTreeWrapper> base = Loaded(TreeWindHardware);
    std::unique_ptr<CSpeedTreeWrapper> a = base->MakeInstance();
    std::unique_ptr<CSpeedTreeWrapper> b = base->MakeInstance();
    uint32_t count = 0;
    const float* table = base->GetSpeedTree()->GetLeafBillboardTable(count);
    ASSERT_GT(count, 0u);
    // The first upload sends the base tree's table, though it is asked for through an instance.
    a->UploadLeafClusters();
    EXPECT_EQ(first("g_avLeafClusters"), table[0]);
    mark("g_avLeafClusters");
    // The skip goes by the base tree and not by the wrapper, so a forest of one kind sets the
    // table once. The marker still standing below proves that neither call wrote.
    b->UploadLeafClusters(); // same base tree: not set again
    base->UploadLeafClusters();
    EXPECT_EQ(first("g_avLeafClusters"), -12345.0f);

    // SetWindMatrix beyond the end grows the table with copies; the upload sends four.
    const float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    // The table is empty after the reset in SetUp, so index 3 makes it four entries long, each
    // filled with this matrix.
    CSpeedTreeWrapper::SetWindMatrix(3, m);
    ASSERT_EQ(CSpeedTreeWrapper::GetWindMatrixTable().size(), 4u);
    for (const auto& entry : CSpeedTreeWrapper::GetWindMatrixTable())
        EXPECT_EQ(entry[0], 2.0f);
    CSpeedTreeWrapper::UploadWindMatrices();
    EXPECT_EQ(first("g_amWindMatrices"), 2.0f);
    // After the wind matrices the next tree drawn sets its clusters again.
    b->UploadLeafClusters();
    EXPECT_EQ(first("g_avLeafClusters"), table[0]);

    // The software mode keeps away from the shader constants.
    g_TreeWindMode = TreeWindSoftware;
    mark("g_amWindMatrices");
    // Index 5 would grow the table to six entries if the call had any effect; in software mode the
    // size stays at four and the marker survives the upload.
    CSpeedTreeWrapper::SetWindMatrix(5, m);
    CSpeedTreeWrapper::UploadWindMatrices();
    EXPECT_EQ(CSpeedTreeWrapper::GetWindMatrixTable().size(), 4u);
    EXPECT_EQ(first("g_amWindMatrices"), -12345.0f);
    // The constants are registered for the whole process, so they are released to keep them out of
    // later tests.
    NiD3DShaderFactory::ReleaseGlobalShaderConstant("g_avLeafClusters");
    NiD3DShaderFactory::ReleaseGlobalShaderConstant("g_amWindMatrices");
}
} // namespace

// The game's linden in software wind: the rewritten branch and frond data of every level move
// only by their own wind matrix and weight, and not at all while every matrix is the identity.
TEST_F(TreeWrapperTest, SoftwareWindMovesEachVertexByItsOwnMatrixOnly)
{
    g_TreeWindMode = TreeWindSoftware;
    auto base = std::make_unique<CSpeedTreeWrapper>();
    ASSERT_TRUE(base->LoadTree(std::string(TAMBER_SOURCE_DIR) + "/data/cast/plant/linden.spt"));
    ASSERT_TRUE(base->Setup(1, -1.0f, -1.0f));
    std::unique_ptr<CSpeedTreeWrapper> instance = base->MakeInstance();
    // The library picks at most one discrete branch level for a given camera, yet the data of each
    // level is checked below, shown or not.
    CameraAt(3000.0f);
    CSpeedTreeRT* tree = base->GetSpeedTree();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The identity in all four slots makes this update write the rest positions, which are then
    // taken as the reference.
    for (uint32_t i = 0; i < 4; ++i)
        CSpeedTreeRT::SetWindMatrix(i, identity);
    base->Update(nullptr);
    instance->Update(nullptr);

    // Pairs the wrapper's name for a kind with the library's flag for it and the number of its
    // levels.
    struct Part
    {
        CSpeedTreeWrapper::EPart part;
        uint32_t kind;
        uint16_t lods;
    };
    const Part parts[] = {
        {CSpeedTreeWrapper::PART_BRANCHES, CSpeedTreeRT::GEOMETRY_BRANCHES,
         tree->GetNumBranchLodLevels()},
        {CSpeedTreeWrapper::PART_FRONDS, CSpeedTreeRT::GEOMETRY_FRONDS,
         tree->GetNumFrondLodLevels()}};
    // Filled by part and then by level; the comparison at the end walks in the same order and
    // finds its entry by counting.
    std::vector<std::vector<NiPoint3>> still;
    for (const Part& part : parts)
        for (uint32_t lod = 0; lod < part.lods; ++lod)
        {
            NiGeometry* geometry = base->GetLod(part.part, lod);
            ASSERT_NE(geometry, nullptr);
            const NiGeometryData* data = Data(geometry);
            // The positions are copied by value, because the next updates overwrite the same
            // arrays.
            still.emplace_back(data->GetVertices(), data->GetVertices() + data->GetVertexCount());
        }

    // Four different bends: 8, 16, 24 and 32 degrees about axes around the vertical.
    float bends[4][16];
    for (uint32_t i = 0; i < 4; ++i)
    {
        // 0.14 radians is about 8 degrees, so the angles grow from 8 to 32. The axes lie 1.2
        // radians apart, so no two matrices move a vertex alike.
        const float angle = 0.14f * float(i + 1), heading = 1.2f * float(i);
        const float x = std::cos(heading), y = std::sin(heading);
        const float c = std::cos(angle), s = std::sin(angle), k = 1.0f - c;
        // The turn by an angle about the level axis (x, y, 0), laid out for row vectors: each row
        // is the image of one axis, and the fourth row would hold a translation, here zero.
        const float m[16] = {c + x * x * k, x * y * k, -y * s, 0, x * y * k, c + y * y * k, x * s,
                             0, y * s, -x * s, c, 0, 0, 0, 0, 1};
        std::copy(m, m + 16, bends[i]);
        CSpeedTreeRT::SetWindMatrix(i, bends[i]);
    }
    // Two frames with the same matrices must give the same result as one. If the second started
    // from vertices already bent, they would move twice and miss the expected place. The instance
    // is updated too, since it must not move the shared data again.
    for (int frame = 0; frame < 2; ++frame)
    {
        instance->Update(nullptr);
        base->Update(nullptr);
    }
    size_t level = 0;
    for (const Part& part : parts)
        for (uint32_t lod = 0; lod < part.lods; ++lod, ++level)
        {
            SCOPED_TRACE(::testing::Message() << "part " << part.part << ", level " << lod);
            CSpeedTreeRT::Geometry geometry;
            // Only the level of the kind being checked is named; the other levels are passed as
            // -1.
            tree->GetGeometry(geometry, part.kind,
                              part.part == CSpeedTreeWrapper::PART_BRANCHES ? int32_t(lod) : -1,
                              part.part == CSpeedTreeWrapper::PART_FRONDS ? int32_t(lod) : -1, -1);
            const CSpeedTreeRT::Indexed& source =
                part.part == CSpeedTreeWrapper::PART_BRANCHES ? geometry.branches : geometry.fronds;
            const NiGeometryData* data = Data(base->GetLod(part.part, lod));
            // The vertices must correspond one to one, because the library's indices and weights
            // are applied below to the positions kept by the wrapper.
            ASSERT_EQ(source.vertexCount, data->GetVertexCount());
            ASSERT_EQ(still[level].size(), data->GetVertexCount());
            ASSERT_TRUE(source.windMatrixIndices && source.windWeights);
            uint32_t wrong = 0;
            for (uint32_t v = 0; v < source.vertexCount; ++v)
            {
                const NiPoint3& p = still[level][v];
                const uint8_t index = source.windMatrixIndices[v];
                // Four matrices were made, so the index is checked before it is used to read the
                // array of bends.
                ASSERT_LT(index, 4u);
                const float* m = bends[index];
                // The vertex is multiplied as a row from the left, so x, y and z pick up rows of
                // the matrix and elements 12 to 14 add the translation.
                const NiPoint3 moved(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12],
                                     p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                                     p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
                // The weight blends between rest and full bend: 0 leaves the vertex in place and 1
                // moves it all the way. If x goes from 10 to 8 under the matrix, a weight of 0.25
                // gives 9.5.
                const NiPoint3 expected = p + (moved - p) * source.windWeights[v];
                // The allowance grows with the distance from the origin: 0.01 at the foot and 1
                // unit for a vertex 99 units away. Misses are counted, so a bad level reports one
                // failure and not one per vertex.
                if ((data->GetVertices()[v] - expected).Length() > 0.01f * (1.0f + p.Length()))
                    ++wrong;
            }
            EXPECT_EQ(wrong, 0u);
        }
}
